// Arriving Space records applied to the local Space model through the Space
// access: create or update one Space, its theme state and its profile.
#include <limits>

#include "ixo_space_records.h"
#include "ixo_sync_entity_text.h"
#include "ixo_sync_owners.h"

namespace ixo_client::sync {

namespace {

// A record's opacity: thousandths when it holds an integer (none when
// negative); 0.0 when it holds none.
std::optional<double> OpacityOf(const OptionalSyncFieldValue& field) {
  // The first two exits differ on purpose: a field without an integer means fully transparent,
  // while a negative one means no opacity is set at all. A field of 350 becomes 0.35, undoing the
  // thousandths that ProjectLocalSpaces writes.
  if (!field || field->kind != SyncFieldKind::kInt64) return 0.0;
  if (field->int64_value < 0) return std::nullopt;
  return static_cast<double>(field->int64_value) / 1000.0;
}

// An unset answer tells Update to leave that field as it is, so only real differences are passed
// on.
template <typename T>
std::optional<T> IfChanged(const T& wanted, const T& have) {
  if (wanted == have) return std::nullopt;
  return wanted;
}

}  // namespace

// Answers the Space's local id on success and nothing as soon as a step cannot be done; the steps
// after it are then not run. Without `current` the Space is created, otherwise it is compared with
// `current` and updated.
std::optional<std::string> ApplySpaceEntity(const SpaceEntity& merged,
                                            const std::optional<LocalSpace>& current,
                                            const std::optional<std::string>& local_id,
                                            const std::optional<std::string>& local_profile,
                                            IxoSyncSpaceAccess& access,
                                            const std::function<std::string()>& new_id,
                                            int64_t now_ms) {
  const bool is_default = merged.id == kSyncDefaultSpaceId;
  // A record that carries no positive creation time takes the current time instead.
  const int64_t created = merged.createdAtMs > 0 ? merged.createdAtMs : now_ms;
  const std::optional<double> light = OpacityOf(merged.lightOverlayOpacity);
  const std::optional<double> dark = OpacityOf(merged.darkOverlayOpacity);
  const std::string& name = RegisterText(merged.name);
  const std::string& color = RegisterText(merged.colorHex);
  const std::string& icon = RegisterText(merged.iconName);

  if (!current) {
    // A new Space must belong to a local profile, so nothing is created until the record's profile
    // has one.
    if (!local_profile) return std::nullopt;
    LocalSpace space;
    // An id already paired with the record wins, and new_id is called only without one. An empty
    // id stops here, before anything is created.
    space.id = local_id ? *local_id : (new_id ? new_id() : std::string());
    if (space.id.empty()) return std::nullopt;
    space.profileId = *local_profile;
    space.name = name;
    space.colorHex = color;
    space.iconName = icon;
    // The record's rank is not read in this function: a new Space takes the largest 32-bit order
    // whatever its rank.
    space.order = std::numeric_limits<int32_t>::max();
    space.createdDate = created;
    if (!is_default) space.themeId = SpaceEntityThemeId(merged);
    space.lightOverlayOpacity = light;
    space.darkOverlayOpacity = dark;
    if (!access.Create(space)) return std::nullopt;
    if (is_default) return space.id;
    // Creating takes no opacities; the theme state brings them.
    if (!access.ApplyThemeState(space.id, SpaceEntityThemeId(merged), light, dark)) {
      return std::nullopt;
    }
    return space.id;
  }

  const std::string id = local_id ? *local_id : current->id;
  if (is_default) {
    // The default Space keeps its own theme; only differing opacities follow.
    if (light != current->lightOverlayOpacity || dark != current->darkOverlayOpacity) {
      if (!access.ApplyThemeState(id, current->themeId, light, dark)) return std::nullopt;
    }
  } else {
    if (!access.ApplyThemeState(id, SpaceEntityThemeId(merged), light, dark)) return std::nullopt;
    // Without a known local profile the Space stays in the one it has. Rebind runs only for a
    // different profile, and after the theme state has been accepted.
    if (local_profile && *local_profile != current->profileId &&
        !access.Rebind(id, *local_profile)) {
      return std::nullopt;
    }
  }
  const std::optional<std::string> new_name = IfChanged(name, current->name);
  const std::optional<std::string> new_color = IfChanged(color, current->colorHex);
  const std::optional<std::string> new_icon = IfChanged(icon, current->iconName);
  const std::optional<int64_t> new_created = IfChanged(created, current->createdDate);
  // Nothing left to write is still a success, so the id goes back without an Update call.
  if (!new_name && !new_color && !new_icon && !new_created) return id;
  if (!access.Update(id, new_name, new_color, new_icon, new_created)) return std::nullopt;
  return id;
}

}  // namespace ixo_client::sync
