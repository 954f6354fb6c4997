#include "ixo_bookmark_store_search.h"

#include <set>
#include <string_view>

#include "ixo_sidebar_model_host.h"
#include "ixo_tab_rows.h"

namespace ixo_client {
namespace {

using FolderItems = std::vector<const LocalStoreItem*>;

std::string_view Or(const std::optional<std::string>& text) {
  return text ? std::string_view(*text) : std::string_view();
}

// The texts the listed row of the item would be matched on: a folder's
// stored address is only its placeholder, and panes count only for a split.
bool ItemMatches(const LocalStoreItem& item, const BookmarkSearchQuery& query) {
  if (query.FoundIn(item.title) || (item.type != kItemFolder && query.FoundIn(item.url)) ||
      query.FoundIn(Or(item.secondaryTitle)) || query.FoundIn(Or(item.secondaryUrl))) {
    return true;
  }
  if (Or(item.secondaryUrl).empty()) return false;
  for (const ExtraPane& pane : ParseExtraPanes(item.splitExtraPanes, RowFaviconForm::kNone)) {
    if (query.FoundIn(pane.title) || query.FoundIn(pane.url)) return true;
  }
  return false;
}

struct Frame {
  std::string_view folderId;
  const FolderItems* items = nullptr;
  size_t next = 0;
};

}  // namespace

void AppendStoredBookmarkMatches(const LocalStore& store, const std::string& profile_id,
                                 const std::string& space_id, const std::wstring& lowered_query,
                                 const StoredBookmarkDecorator& decorate,
                                 std::vector<BookmarkManagerRow>* out) {
  const std::map<std::string, FolderItems> tree = ListFolderTreeItems(store, profile_id, space_id);
  static const FolderItems kEmpty;
  auto children = [&tree](const std::string& folder) {
    const auto it = tree.find(folder);
    return it == tree.end() ? &kEmpty : &it->second;
  };
  const BookmarkSearchQuery query(lowered_query);
  // As the listed walk: every folder walked once (a loop from a damaged
  // store ends), on a stack of its own (chains thousands deep).
  std::set<std::string_view> walked{std::string_view()};
  std::vector<Frame> stack{Frame{std::string_view(), children(std::string()), 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next >= frame.items->size()) {
      stack.pop_back();
      continue;
    }
    const LocalStoreItem& item = *(*frame.items)[frame.next++];
    const std::string_view parent = frame.folderId;
    const bool folder = item.type == kItemFolder;
    const bool descend = folder && walked.insert(item.guid).second;
    const FolderItems* items = descend ? children(item.guid) : &kEmpty;
    if (ItemMatches(item, query)) {
      SidebarRow row =
          SidebarRowFromStoreRow(BookmarkRowFromItem(store, item, RowFaviconForm::kPixels));
      if (decorate) decorate(item, &row);
      out->push_back(BookmarkManagerRowFrom(std::move(row), std::string(parent), 0));
      if (folder) out->back().childCount = static_cast<int>(items->size());
    }
    if (descend) stack.push_back(Frame{item.guid, items, 0});
  }
}

}  // namespace ixo_client
