// The projection of local Spaces into Space records.
#include "ixo_space_records.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "ixo_sync_entity_text.h"
#include "ixo_sync_owners.h"
#include "ixo_sync_ranks.h"

namespace ixo_client::sync {

namespace {

// Fallback for a Space that RerankToOrder gives no rank and whose reconciled record holds no valid
// one.
constexpr char kFirstRank[] = "V";

// Thousandths, halves to even; -1 for none.
int64_t OpacityThousandths(const std::optional<double>& opacity) {
  if (!opacity) return -1;
  // For example 0.0625 gives 62.5 and so 62, while 0.1875 gives 187.5 and so 188. OpacityOf
  // divides by 1000 on the way back.
  return static_cast<int64_t>(std::nearbyint(*opacity * 1000.0));
}

// The reference points into `record`, or to one shared absent value that lives as long as the
// program, so callers need no null check of their own.
const OptionalSyncFieldValue& FieldOf(const SpaceEntity* record,
                                      OptionalSyncFieldValue SpaceEntity::*field) {
  static const OptionalSyncFieldValue kAbsent;
  return record ? record->*field : kAbsent;
}

const SpaceEntity* Find(const std::map<std::string, SpaceEntity>& records,
                        const std::string& uuid) {
  const auto it = records.find(uuid);
  return it == records.end() ? nullptr : &it->second;
}

}  // namespace

SyncFieldValue StampFieldValue(SyncFieldValue value, const OptionalSyncFieldValue& reconciled,
                               const OptionalSyncFieldValue& projected, int64_t stamp) {
  // Fields a newer client added to a value never make it look changed, and
  // an unchanged value keeps them.
  auto known = [](const SyncFieldValue& field) {
    SyncFieldValue copy = field;
    copy.unrecognised.clear();
    return copy.Encoded();
  };
  const std::string content = known(value);
  if (reconciled && known(*reconciled) == content) {
    // The reconciled value is tried first, so undoing a pending change also takes back its stamp:
    // reconciled "A" at 100 and projected "B" at 150, with "A" set locally again, gives "A" at
    // 100.
    return *reconciled;
  } else if (projected && known(*projected) == content) {
    // A change that is already pending keeps the stamp it got the first time, so projecting it
    // again does not make it newer.
    return *projected;
  } else {
    // The newest stamp the field had, the pending projection's first.
    const int64_t previous = projected    ? projected->updatedAtMs
                             : reconciled ? reconciled->updatedAtMs
                                          : 0;
    // The previous stamp guards against a clock that runs behind: after 500, a `stamp` of 400
    // loses to NextAfter(500).
    value.updatedAtMs = std::max(NextAfter(previous), stamp);
  }
  return value;
}

std::optional<std::string> ReconciledRankOf(const std::map<std::string, SpaceEntity>& reconciled,
                                            const std::string& uuid) {
  const SpaceEntity* record = Find(reconciled, uuid);
  if (!record) return std::nullopt;
  const std::string& rank = RegisterText(record->rank);
  // An invalid rank counts as no rank, the same as a missing record, so RerankToOrder is never
  // handed one it cannot order by.
  if (!IsValidRankKey(rank)) return std::nullopt;
  return rank;
}

std::optional<std::string> SpaceEntityThemeId(const SpaceEntity& record) {
  const std::string& theme = RegisterText(record.themeId);
  if (theme.empty()) return std::nullopt;
  return theme;
}

// Works in passes: pick the Spaces that take part, decode their earlier records, rank them all
// together, then build each record. Ranking needs the complete list, so it cannot be done while
// building. Entries of `out` for other uuids are left as they are.
void ProjectLocalSpaces(std::map<std::string, SpaceEntity>& out,
                        const std::vector<LocalSpace>& spaces, const SpaceSyncTable& table,
                        const SyncIdLookup& profile_uuid_of, const SyncIdLookup& space_uuid_of,
                        int64_t stamp) {
  // Holds pointers into `spaces` and `table`, so neither may change during the call.
  struct Selected {
    const LocalSpace* space;
    std::string uuid;
    const SpaceSyncRow* row;
  };
  std::vector<Selected> selected;
  for (const LocalSpace& space : spaces) {
    const std::optional<std::string> uuid = space_uuid_of ? space_uuid_of(space.id) : std::nullopt;
    if (!uuid) continue;
    const auto found = table.rows.find(*uuid);
    const SpaceSyncRow* row = found == table.rows.end() ? nullptr : &found->second;
    // A row in one of these states keeps its Space out of the records and of the ranking. A Space
    // with no row yet passes and is treated as new.
    if (row && (row->hidden || row->deletedAtMs || row->refusedAtMs || row->pendingApply)) {
      continue;
    }
    selected.push_back({&space, *uuid, row});
  }

  // A pending projection counts only beside a reconciled record it was
  // made against.
  std::map<std::string, SpaceEntity> reconciled_records;
  std::map<std::string, SpaceEntity> projected_records;
  for (const Selected& entry : selected) {
    if (!entry.row) continue;
    std::optional<SpaceEntity> reconciled = DecodeRowSpaceEntity(entry.row->reconciled);
    // A reconciled record that cannot be decoded also discards the pending projection, and the
    // Space is then stamped as if it had neither.
    if (!reconciled) continue;
    reconciled_records[entry.uuid] = std::move(*reconciled);
    if (std::optional<SpaceEntity> projected =
            DecodeRowSpaceEntity(entry.row->pendingProjection)) {
      projected_records[entry.uuid] = std::move(*projected);
    }
  }

  // The items follow the order of `spaces`, each with its last agreed rank. The code below reads a
  // uuid missing from the answer as a Space that keeps its rank.
  std::vector<RankedItem> ranked;
  for (const Selected& entry : selected) {
    ranked.push_back({entry.uuid, ReconciledRankOf(reconciled_records, entry.uuid)});
  }
  const std::map<std::string, std::string> new_ranks = RerankToOrder(ranked);

  for (const Selected& entry : selected) {
    const LocalSpace& space = *entry.space;
    const SpaceEntity* reconciled = Find(reconciled_records, entry.uuid);
    const SpaceEntity* projected = Find(projected_records, entry.uuid);
    SpaceEntity record;
    record.id = entry.uuid;
    // Record-level fields this client does not know are carried along, or writing the record would
    // lose them.
    if (reconciled) record.unrecognised = reconciled->unrecognised;
    auto set = [&](OptionalSyncFieldValue SpaceEntity::*field, SyncFieldValue value) {
      (record.*field)
          .EmplaceMove(StampFieldValue(std::move(value), FieldOf(reconciled, field),
                                       FieldOf(projected, field), stamp));
    };
    auto number = [](int64_t n) {
      SyncFieldValue value;
      value.SetInt64(n);
      return value;
    };
    set(&SpaceEntity::name, SyncFieldValue::FromString(space.name));
    set(&SpaceEntity::iconName, SyncFieldValue::FromString(space.iconName));
    set(&SpaceEntity::colorHex, SyncFieldValue::FromString(space.colorHex));

    const auto new_rank = new_ranks.find(entry.uuid);
    const bool moved = new_rank != new_ranks.end();
    SyncFieldValue rank = SyncFieldValue::FromString(
        moved ? new_rank->second
              : ReconciledRankOf(reconciled_records, entry.uuid).value_or(kFirstRank));
    // Rank does not go through `set`, as its stamp follows the move and not just the text. It is 0
    // without a reconciled record, the old one while the Space has not moved, the pending one
    // while the same move still waits, and a fresh one for a new move.
    if (!reconciled) {
      rank.updatedAtMs = 0;
    } else if (!moved && ReconciledRankOf(reconciled_records, entry.uuid)) {
      rank = *reconciled->rank;
    } else if (!moved) {
      // The reconciled rank was unusable and the fallback replaces it. Keeping the old stamp means
      // this repair does not count as a move.
      rank.updatedAtMs = reconciled->rank.ValueOrDefault().updatedAtMs;
    } else if (projected && projected->rank &&
               projected->rank->kind == SyncFieldKind::kString &&
               projected->rank->string_value == new_rank->second) {
      // The same new rank is already pending, so its stamp stays and repeated projections agree.
      rank.updatedAtMs = projected->rank->updatedAtMs;
    } else {
      const int64_t previous = projected ? projected->rank.ValueOrDefault().updatedAtMs
                                         : reconciled->rank.ValueOrDefault().updatedAtMs;
      rank.updatedAtMs = std::max(NextAfter(previous), stamp);
    }
    record.rank.EmplaceMove(std::move(rank));

    // The default Space travels without a profile and keeps its theme local.
    if (entry.uuid != kSyncDefaultSpaceId) {
      const SpaceSyncRow* row = entry.row;
      // The hold applies only while the Space is still in the local profile it was held for. Once
      // the user moves it to another one, the ids differ and the profile lookup below decides.
      if (row && row->heldForLocalProfileId == space.profileId && row->heldProfileUuid &&
          reconciled) {
        // The Space went to a profile this device lacks: report that one,
        // so the local profile is not pushed back.
        SyncFieldValue held = SyncFieldValue::FromString(*row->heldProfileUuid);
        // The reconciled stamp is reused, so reporting the held profile does not pass for a local
        // change.
        held.updatedAtMs = reconciled->profileUuid.ValueOrDefault().updatedAtMs;
        record.profileUuid.EmplaceMove(std::move(held));
      } else {
        const std::optional<std::string> profile =
            profile_uuid_of ? profile_uuid_of(space.profileId) : std::nullopt;
        // Leaving here drops the whole half-built record: `out` gets nothing for this uuid,
        // although the Space took part in the ranking.
        if (!profile) continue;  // a Space of an unpaired profile is not synced
        set(&SpaceEntity::profileUuid, SyncFieldValue::FromString(*profile));
      }
      set(&SpaceEntity::themeId, SyncFieldValue::FromString(space.themeId.value_or("")));
    }
    set(&SpaceEntity::lightOverlayOpacity, number(OpacityThousandths(space.lightOverlayOpacity)));
    set(&SpaceEntity::darkOverlayOpacity, number(OpacityThousandths(space.darkOverlayOpacity)));
    record.createdAtMs = space.createdDate;
    out[entry.uuid] = std::move(record);
  }
}

}  // namespace ixo_client::sync
