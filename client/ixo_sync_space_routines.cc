// The Space routines between synced entities and the local Space model:
// applying a merged entity through the Space access, the order that ranks
// ask for, and the projection of local Spaces into stamped entities.
#include <algorithm>
#include <cmath>
#include <utility>

#include "ixo_sync_engine.h"
#include "ixo_sync_entity_text.h"
#include "ixo_sync_owners.h"
#include "ixo_sync_ranks.h"

namespace ixo_client::sync {

namespace {

// Thousandths, halves to even; -1 for none.
int64_t OpacityThousandths(const std::optional<double>& opacity) {
  if (!opacity) return -1;
  return static_cast<int64_t>(std::nearbyint(*opacity * 1000.0));
}

// An absent field means 0.0; a negative one means none.
std::optional<double> OpacityOf(const OptionalSyncFieldValue& field) {
  if (!field.has_value()) return 0.0;
  const int64_t thousandths = field->kind == SyncFieldKind::kInt64 ? field->int64_value : 0;
  if (thousandths < 0) return std::nullopt;
  return static_cast<double>(thousandths) / 1000.0;
}

bool SameOpacity(const std::optional<double>& a, const std::optional<double>& b) {
  return OpacityThousandths(a) == OpacityThousandths(b);
}

std::optional<std::string> NonEmpty(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// The stamp of a projected field: kept from the pending projection or the
// reconciled entity while the value is theirs, else above both and at
// least `stamp`.
int64_t ProjectedStamp(const SyncFieldValue& value, const OptionalSyncFieldValue* projected,
                       const OptionalSyncFieldValue* reconciled, int64_t stamp) {
  const std::string content = value.Encoded();
  if (projected && projected->has_value() && (*projected)->Encoded() == content) {
    return (*projected)->updatedAtMs;
  }
  if (reconciled && reconciled->has_value() && (*reconciled)->Encoded() == content) {
    return (*reconciled)->updatedAtMs;
  }
  int64_t base = 0;
  if (reconciled && reconciled->has_value()) {
    base = (*reconciled)->updatedAtMs;
  } else if (projected && projected->has_value()) {
    base = (*projected)->updatedAtMs;
  }
  return std::max(NextAfter(base), stamp);
}

}  // namespace

std::optional<SpaceEntity> DecodeRowSpaceEntity(const std::optional<std::string>& bytes) {
  if (!bytes) return std::nullopt;
  SpaceEntity entity;
  if (!SpaceEntityDecode(*bytes, entity)) return std::nullopt;
  return entity;
}

std::optional<std::string> ApplySpaceEntity(const SpaceEntity& merged,
                                            const std::optional<LocalSpace>& current,
                                            const std::optional<std::string>& local_id,
                                            const std::optional<std::string>& local_profile,
                                            IxoSyncSpaceAccess& access,
                                            const std::function<std::string()>& new_id,
                                            int64_t now_ms) {
  const std::optional<std::string> theme = NonEmpty(RegisterText(merged.themeId));
  const std::optional<double> light = OpacityOf(merged.lightOverlayOpacity);
  const std::optional<double> dark = OpacityOf(merged.darkOverlayOpacity);
  if (!current) {
    if (!local_profile) return std::nullopt;
    LocalSpace space;
    space.id = local_id ? *local_id : (new_id ? new_id() : std::string());
    if (space.id.empty()) return std::nullopt;
    space.profileId = *local_profile;
    space.name = RegisterText(merged.name);
    space.colorHex = RegisterText(merged.colorHex);
    space.iconName = RegisterText(merged.iconName);
    space.createdDate = merged.createdAtMs > 0 ? merged.createdAtMs : now_ms;
    space.themeId = theme;
    space.lightOverlayOpacity = light;
    space.darkOverlayOpacity = dark;
    if (!access.Create(space)) return std::nullopt;
    return space.id;
  }

  const bool is_default = current->id == kSyncDefaultSpaceId;
  // The default Space keeps its local theme; only the opacities follow.
  const std::optional<std::string> wanted_theme = is_default ? current->themeId : theme;
  if (wanted_theme != current->themeId || !SameOpacity(light, current->lightOverlayOpacity) ||
      !SameOpacity(dark, current->darkOverlayOpacity)) {
    if (!access.ApplyThemeState(current->id, wanted_theme, light, dark)) return std::nullopt;
  }
  if (!is_default && local_profile && *local_profile != current->profileId) {
    if (!access.Rebind(current->id, *local_profile)) return std::nullopt;
  }
  auto changed = [](const std::string& wanted, const std::string& have) {
    return wanted != have ? std::optional<std::string>(wanted) : std::nullopt;
  };
  const std::optional<std::string> name = changed(RegisterText(merged.name), current->name);
  const std::optional<std::string> color =
      changed(RegisterText(merged.colorHex), current->colorHex);
  const std::optional<std::string> icon =
      changed(RegisterText(merged.iconName), current->iconName);
  const std::optional<int64_t> created =
      merged.createdAtMs > 0 && merged.createdAtMs != current->createdDate
          ? std::optional<int64_t>(merged.createdAtMs)
          : std::nullopt;
  if ((name || color || icon || created) &&
      !access.Update(current->id, name, color, icon, created)) {
    return std::nullopt;
  }
  return current->id;
}

std::vector<std::string> ComputeSpaceOrder(
    const std::vector<LocalSpace>& current,
    const std::map<std::string, std::pair<std::string, std::string>>& ranked) {
  std::vector<std::string> order;
  std::vector<size_t> slots;
  std::vector<std::string> movers;
  for (const LocalSpace& space : current) {
    if (ranked.count(space.id)) {
      slots.push_back(order.size());
      movers.push_back(space.id);
    }
    order.push_back(space.id);
  }
  std::stable_sort(movers.begin(), movers.end(), [&ranked](const std::string& a, const std::string& b) {
    return ranked.at(a) < ranked.at(b);
  });
  for (size_t i = 0; i < slots.size(); ++i) order[slots[i]] = movers[i];
  return order;
}

void ProjectLocalSpaces(std::map<std::string, SpaceEntity>& out,
                        const std::vector<LocalSpace>& spaces, const SpaceSyncTable& table,
                        const SyncIdLookup& profile_uuid_of, const SyncIdLookup& space_uuid_of,
                        int64_t stamp) {
  struct Eligible {
    const LocalSpace* space;
    std::string uuid;
    const SpaceSyncRow* row;
    std::optional<SpaceEntity> reconciled;
    std::optional<SpaceEntity> projected;
  };
  std::vector<Eligible> eligible;
  for (const LocalSpace& space : spaces) {
    const std::optional<std::string> uuid = space_uuid_of ? space_uuid_of(space.id) : std::nullopt;
    if (!uuid || uuid->empty()) continue;
    const auto found = table.rows.find(*uuid);
    const SpaceSyncRow* row = found == table.rows.end() ? nullptr : &found->second;
    if (row && (row->hidden || row->deletedAtMs || row->refusedAtMs || row->pendingApply)) {
      continue;
    }
    Eligible entry{&space, *uuid, row, std::nullopt, std::nullopt};
    if (row) {
      entry.reconciled = DecodeRowSpaceEntity(row->reconciled);
      entry.projected = DecodeRowSpaceEntity(row->pendingProjection);
    }
    eligible.push_back(std::move(entry));
  }

  std::vector<RankedItem> ranked;
  for (const Eligible& entry : eligible) {
    std::optional<std::string> rank;
    if (entry.reconciled && IsValidRankKey(RegisterText(entry.reconciled->rank))) {
      rank = RegisterText(entry.reconciled->rank);
    }
    ranked.push_back({entry.uuid, rank});
  }
  const std::map<std::string, std::string> moved = RerankToOrder(ranked);

  for (size_t i = 0; i < eligible.size(); ++i) {
    const Eligible& entry = eligible[i];
    const LocalSpace& space = *entry.space;
    const SpaceEntity* reconciled = entry.reconciled ? &*entry.reconciled : nullptr;
    const SpaceEntity* projected = entry.projected ? &*entry.projected : nullptr;
    SpaceEntity entity;
    entity.id = entry.uuid;
    auto set = [&](OptionalSyncFieldValue SpaceEntity::*field, SyncFieldValue value) {
      value.updatedAtMs = ProjectedStamp(value, projected ? &(projected->*field) : nullptr,
                                         reconciled ? &(reconciled->*field) : nullptr, stamp);
      (entity.*field).EmplaceMove(std::move(value));
    };
    auto text = [](const std::string& s) { return SyncFieldValue::FromString(s); };
    auto number = [](int64_t n) {
      SyncFieldValue value;
      value.SetInt64(n);
      return value;
    };
    set(&SpaceEntity::name, text(space.name));
    set(&SpaceEntity::iconName, text(space.iconName));
    set(&SpaceEntity::colorHex, text(space.colorHex));
    const auto new_rank = moved.find(entry.uuid);
    set(&SpaceEntity::rank,
        text(new_rank != moved.end() ? new_rank->second : ranked[i].rank.value_or("")));
    const bool is_default = space.id == kSyncDefaultSpaceId;
    const bool held = entry.row && entry.row->heldProfileUuid && reconciled &&
                      entry.row->heldForLocalProfileId == space.profileId;
    if (!is_default && held) {
      // The server moved the Space to a profile this device lacks: report
      // that profile, so the local one is not pushed back.
      SyncFieldValue value = text(*entry.row->heldProfileUuid);
      value.updatedAtMs = reconciled->profileUuid.ValueOrDefault().updatedAtMs;
      entity.profileUuid.EmplaceMove(std::move(value));
    } else if (!is_default) {
      if (std::optional<std::string> profile =
              profile_uuid_of ? profile_uuid_of(space.profileId) : std::nullopt) {
        set(&SpaceEntity::profileUuid, text(*profile));
      }
    }
    set(&SpaceEntity::themeId, text(space.themeId.value_or("")));
    set(&SpaceEntity::lightOverlayOpacity, number(OpacityThousandths(space.lightOverlayOpacity)));
    set(&SpaceEntity::darkOverlayOpacity, number(OpacityThousandths(space.darkOverlayOpacity)));
    entity.createdAtMs = space.createdDate;
    out[entry.uuid] = std::move(entity);
  }
}

}  // namespace ixo_client::sync
