// Changes that sync brings (create, update, re-bind, theme state, order, hide,
// purge, the default Space, the hidden set) and the rows sync reads. Every one
// runs with applyingSyncChange set, so nothing is reported back to sync.
#include "ixo_space_manager.h"

#include <algorithm>
#include <utility>

#include "ixo_account_storage.h"
#include "ixo_emoji.h"
#include "ixo_json_value.h"
#include "ixo_local_store.h"
#include "ixo_space_kinds.h"

namespace ixo_client {

namespace {

constexpr char kOverlayOpacitiesKey[] = "spaceOverlayOpacities";

// Records the Space's overlay opacities in the account defaults; none at all
// removes its entry.
void StoreOverlayOpacities(IxoAccountStorage& account, const std::string& id,
                           const std::optional<double>& light, const std::optional<double>& dark) {
  const base::DictValue* stored = account.Find(kOverlayOpacitiesKey);
  base::DictValue overlays = stored ? stored->Clone() : base::DictValue();
  if (light || dark) {
    base::DictValue member;
    if (light) member.Set("light", *light);
    if (dark) member.Set("dark", *dark);
    overlays.Set(id, std::move(member));
  } else {
    overlays.Remove(id);
  }
  account.Set(kOverlayOpacitiesKey, std::move(overlays));
}

}  // namespace

void IxoSpaceManager::SetHiddenSpaceIds(const std::set<std::string>& ids) {
  if (ids == hiddenSpaceIds) return;
  const SyncScope scope(*this);
  const std::set<std::string> old = std::exchange(hiddenSpaceIds, ids);
  for (const std::string& id : ids) {
    if (old.count(id) || !FindSpace(id)) continue;
    if (spaces.size() >= 2) {
      HandOffDefaultRole(id);
    } else {
      hiddenSpaceIds.erase(id);
    }
  }
  ApplyHiddenSpaces();
  RebuildPalettes();
  Notify(kSpacesChanged);
}

void IxoSpaceManager::SetDefaultSpaceId(const std::string& id) {
  if (!FindSpace(id) || defaultSpaceId == id) return;
  const SyncScope scope(*this);
  defaultSpaceId = id;
  RequestSave();
  Notify(kSpacesChanged);
}

std::vector<SpaceSyncRow> IxoSpaceManager::SpaceSyncRows() const {
  std::vector<SpaceSyncRow> out;
  if (!store_.is_open()) return out;
  const base::DictValue* overlays = account_.Find(kOverlayOpacitiesKey);
  auto add = [&](const IxoSpace& space, bool hidden) {
    const LocalStoreSpace* row = store_.FindSpace(space.id);
    if (!row) return;
    SpaceSyncRow entry;
    entry.spaceId = space.id;
    entry.profileId = row->profileId;
    entry.name = row->name;
    entry.colorHex = row->colorHex;
    entry.iconName = row->iconName;
    entry.themeId = space.themeId;
    if (const base::DictValue* member = overlays ? overlays->FindDict(space.id) : nullptr) {
      entry.lightOverlayOpacity = member->FindDouble("light");
      entry.darkOverlayOpacity = member->FindDouble("dark");
    }
    entry.createdDate = row->createdDate;
    entry.hidden = hidden;
    out.push_back(std::move(entry));
  };
  for (const IxoSpace& space : spaces) add(space, false);
  for (const IxoSpace& space : hiddenSpaces) add(space, true);
  return out;
}

bool IxoSpaceManager::ApplySyncCreate(const LocalSpace& remote) {
  const SyncScope scope(*this);
  if (!store_.is_open() || remote.id.empty() || remote.profileId.empty() ||
      FindSpace(remote.id) || IsAgentSpaceId(remote.id)) {
    return false;
  }
  const std::string colour = remote.colorHex.empty() ? kDefaultSpaceAccent : remote.colorHex;
  const std::optional<int64_t> created =
      remote.createdDate >= 1 ? std::optional(remote.createdDate) : std::nullopt;
  if (!store_.AddSpace(remote.id, remote.profileId, remote.name, colour, remote.iconName,
                       created)) {
    return false;
  }
  IxoSpace space;
  space.id = remote.id;
  space.name = remote.name;
  space.profileId = remote.profileId;
  space.iconName = IsValidIconRef(remote.iconName) ? remote.iconName : kDefaultSpaceIcon;
  space.themeId = remote.themeId.value_or(std::string());
  space.colorHex = colour;
  spaces.push_back(std::move(space));
  removedSpaceIds_.erase(remote.id);
  RequestSave();
  RebuildPalettes();
  Notify(kSpacesChanged);
  return true;
}

bool IxoSpaceManager::ApplySyncUpdate(const std::string& id,
                                      const std::optional<std::string>& name,
                                      const std::optional<std::string>& color_hex,
                                      const std::optional<std::string>& icon_name,
                                      const std::optional<int64_t>& created_date) {
  const SyncScope scope(*this);
  if (!FindVisibleOrHidden(id) || !store_.is_open()) return false;
  if (!store_.UpdateSpace(id, name, color_hex, icon_name, created_date)) return false;
  IxoSpace* space = FindVisibleOrHidden(id);
  if (name) space->name = *name;
  if (color_hex) space->colorHex = *color_hex;
  if (icon_name) space->iconName = IsValidIconRef(*icon_name) ? *icon_name : kDefaultSpaceIcon;
  RequestSave();
  Notify(kSpacesChanged);
  return true;
}

bool IxoSpaceManager::ApplySyncRebind(const std::string& id, const std::string& profile_id) {
  const SyncScope scope(*this);
  const IxoSpace* space = FindSpace(id);
  if (!space) return false;
  if (space->profileId == profile_id) return true;
  if (!RebindToProfile(id, profile_id)) return false;
  const LocalStoreSpace* row = store_.FindSpace(id);
  if (row && row->profileId != profile_id) return store_.RebindSpaceProfile(id, profile_id);
  return true;
}

bool IxoSpaceManager::ApplySyncThemeState(const std::string& id,
                                          const std::optional<std::string>& theme_id,
                                          const std::optional<double>& light,
                                          const std::optional<double>& dark) {
  const SyncScope scope(*this);
  IxoSpace* space = FindVisibleOrHidden(id);
  if (!space) return false;
  space->themeId = theme_id.value_or(std::string());
  StoreOverlayOpacities(account_, id, light, dark);
  RequestSave();
  RebuildPalettes();
  Notify(kSpaceThemeChanged);
  return true;
}

bool IxoSpaceManager::ApplySyncOrder(const std::vector<std::string>& ids) {
  const SyncScope scope(*this);
  std::vector<IxoSpace> ordered;
  for (const std::string& id : ids) {
    if (const IxoSpace* space = FindSpace(id)) ordered.push_back(*space);
  }
  if (ordered.size() != spaces.size()) return false;
  if (ordered != spaces) {
    spaces = std::move(ordered);
    RequestSave();
    Notify(kSpacesReordered);
  }
  return true;
}

bool IxoSpaceManager::ApplySyncHide(const std::string& id) {
  const SyncScope scope(*this);
  if (hiddenSpaceIds.count(id)) return true;
  if (!FindSpace(id) || spaces.size() < 2) return false;
  hiddenSpaceIds.insert(id);
  HandOffDefaultRole(id);
  ApplyHiddenSpaces();
  RequestSave();
  RebuildPalettes();
  Notify(kSpacesChanged);
  return true;
}

bool IxoSpaceManager::ApplySyncPurge(const std::string& id) {
  const SyncScope scope(*this);
  if (!store_.is_open()) return false;
  const bool visible = FindVisible(id) != nullptr;
  if (visible && spaces.size() < 2) return false;
  // The database goes first: a failed delete leaves model and rows as they
  // were, so sync can retry instead of a later Save deleting the row as a
  // local deletion.
  if (store_.FindSpace(id) && !store_.DeleteSpace(id, /*tombstoneRules=*/false)) return false;
  if (visible) {
    HandOffDefaultRole(id);
    spaces.erase(std::remove_if(spaces.begin(), spaces.end(),
                                [&id](const IxoSpace& space) { return space.id == id; }),
                 spaces.end());
  }
  hiddenSpaces.erase(std::remove_if(hiddenSpaces.begin(), hiddenSpaces.end(),
                                    [&id](const IxoSpace& space) { return space.id == id; }),
                     hiddenSpaces.end());
  hiddenSpaceIds.erase(id);
  removedSpaceIds_.erase(id);
  RequestSave();
  RebuildPalettes();
  Notify(kSpacesChanged);
  return true;
}

}  // namespace ixo_client
