#include "ixo_menu_bookmark_source.h"

#include <set>

#include "ixo_local_store.h"
#include "ixo_menu.h"
#include "ixo_menu_model.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

constexpr size_t kMaxFolderChoices = 99;

void AppendFolderChoices(IxoMenuBookmarkSource& source, int64_t shellId,
                         const std::string& parentId, int depth, std::set<std::string>* visited,
                         std::vector<IxoMenuChoice>* out) {
  if (depth >= kMaxBookmarkFolderDepth) return;
  for (const IxoBookmarkRow& row : source.ListBookmarkChildren(shellId, parentId)) {
    if (!row.isFolder || out->size() >= kMaxFolderChoices) continue;
    if (!visited->insert(row.id).second) continue;
    IxoMenuChoice choice;
    choice.value = row.id;
    choice.label.assign(static_cast<size_t>(depth) * 2, L' ');
    choice.label +=
        row.title.empty() ? std::wstring(L"Untitled") : EscapeMenuText(Utf8ToWide(row.title));
    out->push_back(std::move(choice));
    AppendFolderChoices(source, shellId, row.id, depth + 1, visited, out);
  }
}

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

IxoBookmarkRow RowOf(const LocalStoreItem& item) {
  IxoBookmarkRow row;
  row.id = item.guid;
  row.title = item.title;
  row.isFolder = item.type == kItemFolder;
  if (!row.isFolder) row.url = item.url;
  return row;
}

}  // namespace

std::vector<IxoMenuChoice> BookmarkFolderChoices(IxoMenuBookmarkSource& source, int64_t shellId) {
  std::vector<IxoMenuChoice> choices;
  std::set<std::string> visited;
  AppendFolderChoices(source, shellId, std::string(), 0, &visited, &choices);
  return choices;
}

IxoLocalStoreBookmarkSource::IxoLocalStoreBookmarkSource(LocalStore& store, std::string profileId,
                                                         std::string spaceId)
    : store_(store), profileId_(std::move(profileId)), spaceId_(std::move(spaceId)) {}

std::vector<IxoBookmarkRow> IxoLocalStoreBookmarkSource::ListBookmarkChildren(
    int64_t /*shellId*/, const std::string& parentId) {
  std::string parent = parentId;
  if (parent.empty()) parent = store_.BookmarkRootGuidForSpace(profileId_, spaceId_);
  std::vector<IxoBookmarkRow> rows;
  if (parent.empty()) return rows;
  for (const LocalStoreItem* item : store_.ChildrenOf(parent)) {
    if (item->type == kItemBookmark || item->type == kItemFolder) rows.push_back(RowOf(*item));
  }
  return rows;
}

std::vector<IxoBookmarkRow> IxoLocalStoreBookmarkSource::ListWindowPins(int64_t /*shellId*/) {
  std::vector<IxoBookmarkRow> rows;
  for (const PinnedEntry& entry : store_.PinnedEntries(profileId_, spaceId_)) {
    if (entry.primary) rows.push_back(RowOf(*entry.primary));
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
