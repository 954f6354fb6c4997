// Undo entries that are not a recorded change: an opened tab (undo closes it
// through the tab clearing, redo reopens it from that record) and a deleted
// Space (undo creates it again with its place, rules, pinned tabs and
// bookmarks; redo deletes it again).
#include "ixo_json_reader.h"
#include "ixo_logging.h"
#include "ixo_new_tab_url.h"
#include "ixo_space_undo.h"
#include "ixo_string_util.h"

namespace ixo_client {

bool IxoSpaceUndo::UndoOpenedTab(SpaceUndoSnapshot& entry, SpaceUndoIdMap& ids) {
  if (!host_.UndoFramework()) return false;
  Refresh(entry.windowId);
  const int32_t live = ids.ResolveTabId(entry.openedTabId);
  const ixo_framework::WindowSnapshot* window = cache_.Find(entry.windowId);
  if (!window) return false;
  const ixo_framework::WindowSnapshotTab* tab = nullptr;
  for (const ixo_framework::WindowSnapshotTab& t : window->tabs) {
    if (t.tab_id == live) tab = &t;
  }
  if (!tab || tab->reader_surface) return false;
  // A tab in the middle of a navigation, or one that went elsewhere, is the
  // user's page now and not the tab that was opened.
  if (!tab->text6.empty() && tab->text6 != tab->url) return false;
  if (entry.openedTabUrl.empty() ? !IsNewTabPageUrl(tab->url) : tab->url != entry.openedTabUrl) {
    return false;
  }
  // Closed as the tab clearing closes chosen tabs, so its redo reopens it
  // from that record.
  entry.clearedAll = false;
  entry.reopenedTabIds = {live};
  if (!host_.RedoClearRecord(entry)) {
    entry.reopenedTabIds.clear();
    return false;
  }
  return true;
}

bool IxoSpaceUndo::RedoOpenedTab(SpaceUndoSnapshot& entry, SpaceUndoIdMap& ids) {
  if (entry.clearRecordId == 0 || !host_.UndoClearRecord(entry, ids)) return false;
  // The entry is an opened tab again, found under its new id through `ids`.
  entry.clearRecordId = 0;
  entry.reopenedTabIds.clear();
  return true;
}

bool IxoSpaceUndo::UndoDeleteSpace(int64_t shell, SpaceUndoSnapshot& entry, SpaceUndoIdMap& ids) {
  if (!entry.deletedSpace) return false;
  const SpaceRestoreRecord& space = *entry.deletedSpace;
  NewSpaceFields fields;
  fields.name = space.name;
  fields.profile_id = space.profileId;
  fields.icon_name = space.iconName;
  fields.theme_id = space.themeId;
  fields.saturation = space.saturation;
  if (space.themeJson) {
    if (std::optional<base::DictValue> stored = ParseJsonDict(*space.themeJson, 0, 200)) {
      fields.palette = SpaceThemeFromStored(*stored);
    }
  }
  fields.color_hex = space.colorHex;
  const std::string id = host_.CreateSpaceInBackground(shell, fields);
  if (id.empty()) return false;
  // The last place is where a new Space goes anyway.
  if (entry.spaceIndex >= 0 && entry.spaceIndex < spaces_.SpaceCount() - 1) {
    (void)spaces_.MoveSpace(id, entry.spaceIndex);
  }
  for (const SpaceUrlRuleRecord& rule : entry.spaceRules) host_.AddUrlRule(id, rule);
  SpaceUndoIdSets rows;
  for (const auto& [guid, row] : entry.change.rowsBefore) {
    if (!row) continue;
    LocalStoreTabRow copy = *row;
    copy.spaceId = id;
    copy.profileId = space.profileId;
    rows.rowsBefore[guid] = std::move(copy);
    rows.rowsAfter[guid] = std::nullopt;
  }
  const SpaceUndoCounts counts = ApplyChange(rows, /*redo=*/false, ids);
  if (counts.missed > 0) {
    LOG(WARNING) << "[IxoClient] undo: Space restored without " << counts.missed << " of its rows";
  }
  entry.restoredSpaceId = id;
  host_.SpacesRecreated();
  return true;
}

bool IxoSpaceUndo::RedoDeleteSpace(SpaceUndoSnapshot& entry) {
  if (entry.restoredSpaceId.empty() || !spaces_.CanDeleteSpace(entry.restoredSpaceId)) {
    return false;
  }
  std::optional<SpaceUndoSnapshot> fresh = MakeDeleteSpaceUndo(entry.restoredSpaceId);
  if (!fresh) return false;
  if (!spaces_.DeleteSpace(entry.restoredSpaceId)) return false;
  fresh->spaceId = entry.spaceId;
  fresh->windowId = entry.windowId;
  entry = std::move(*fresh);
  return true;
}

bool IxoSpaceUndo::DeleteSpaceRecorded(const std::string& space_id) {
  std::optional<SpaceUndoSnapshot> entry = MakeDeleteSpaceUndo(space_id);
  if (!spaces_.DeleteSpace(space_id)) return false;
  if (entry) PushDeleteSpaceUndo(std::move(*entry));
  return true;
}

}  // namespace ixo_client
