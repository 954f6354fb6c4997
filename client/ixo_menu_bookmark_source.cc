/*
 * Turns the rows of two different stores into one plain row type, so that menu code need not know
 * where a window's bookmarks come from. One source reads a fixed Space of a local store, the other
 * asks the sidebar host by shell window id. The folder picker is built on the interface alone: it
 * feeds a source's children to the shared folder walk and turns the result into menu choices.
 */
#include "ixo_menu_bookmark_source.h"

#include <set>

#include "ixo_folder_choices.h"
#include "ixo_local_store.h"
#include "ixo_menu.h"
#include "ixo_menu_model.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_space_menus.h"
#include "ixo_tab_rows.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// A folder's url stays empty whatever the stored row holds, so callers may rely on that for both
// kinds of source.
IxoBookmarkRow RowOf(const SidebarRow& stored) {
  IxoBookmarkRow row;
  row.id = stored.id;
  row.title = stored.title;
  row.isFolder = stored.isFolder;
  if (!row.isFolder) row.url = stored.url;
  return row;
}

std::vector<IxoBookmarkRow> RowsOf(const std::vector<SidebarRow>& stored) {
  std::vector<IxoBookmarkRow> rows;
  rows.reserve(stored.size());
  for (const SidebarRow& row : stored) rows.push_back(RowOf(row));
  return rows;
}

IxoBookmarkRow RowOf(const LocalStoreTabRow& stored) {
  IxoBookmarkRow row;
  row.id = stored.id;
  row.title = stored.title;
  row.isFolder = stored.kind == kItemFolder;
  if (!row.isFolder) row.url = stored.url;
  return row;
}

}  // namespace

std::vector<IxoMenuChoice> BookmarkFolderChoices(IxoMenuBookmarkSource& source, int64_t shellId) {
  // The walk needs only id, title and kind, and calls this once per folder it lists. The source is
  // captured by reference, which holds because the function object does not outlive this call.
  const FolderChildrenSource children = [&source, shellId](const std::string& folderId) {
    std::vector<FolderTreeRow> rows;
    for (const IxoBookmarkRow& row : source.ListBookmarkChildren(shellId, folderId)) {
      rows.push_back({row.id, row.title, row.isFolder});
    }
    return rows;
  };
  std::vector<IxoMenuChoice> choices;
  // Every level walked into adds a choice, so the choice limit bounds the depth.
  const int depth = static_cast<int>(kMaxFolderChoices);
  // The qualified call picks the overload that takes a children function and a depth, not this
  // one. It returns a temporary that lives until the loop ends, so the ids can be moved out of it.
  for (FolderChoice& folder : ::ixo_client::BookmarkFolderChoices(children, depth)) {
    IxoMenuChoice choice;
    choice.value = std::move(folder.id);
    // Only the ampersands: a tab in a folder's title stays as the title has it.
    choice.label = EscapeMenuAmpersands(folder.label);
    choices.push_back(std::move(choice));
  }
  return choices;
}

IxoLocalStoreBookmarkSource::IxoLocalStoreBookmarkSource(LocalStore& store, std::string profileId,
                                                         std::string spaceId)
    : store_(store), profileId_(std::move(profileId)), spaceId_(std::move(spaceId)) {}

// The shell id is ignored, as the Space was fixed at construction; each call reads the store again
// and nothing is cached here. No favicon is requested because IxoBookmarkRow has no field to carry
// one.
std::vector<IxoBookmarkRow> IxoLocalStoreBookmarkSource::ListBookmarkChildren(
    int64_t /*shellId*/, const std::string& parentId) {
  std::vector<IxoBookmarkRow> rows;
  for (const LocalStoreTabRow& stored :
       ListFolderRows(store_, profileId_, spaceId_, parentId, RowFaviconForm::kNone)) {
    rows.push_back(RowOf(stored));
  }
  return rows;
}

std::vector<IxoBookmarkRow> IxoLocalStoreBookmarkSource::ListWindowPins(int64_t /*shellId*/) {
  std::vector<IxoBookmarkRow> rows;
  for (const LocalStoreTabRow& stored :
       ListPinnedRows(store_, profileId_, spaceId_, RowFaviconForm::kNone)) {
    rows.push_back(RowOf(stored));
  }
  return rows;
}

std::vector<IxoBookmarkRow> IxoSidebarModelBookmarkSource::ListBookmarkChildren(
    int64_t shellId, const std::string& parentId) {
  return RowsOf(host_.FolderRowsOfWindow(shellId, parentId));
}

std::vector<IxoBookmarkRow> IxoSidebarModelBookmarkSource::ListWindowPins(int64_t shellId) {
  return RowsOf(host_.PinnedRowsOfWindow(shellId));
}

}  // namespace ixo_client
