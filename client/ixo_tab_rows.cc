#include "ixo_tab_rows.h"

#include <set>
#include <utility>

#include "ixo_json_reader.h"
#include "ixo_json_writer.h"

namespace ixo_client {

namespace {

constexpr size_t kPanesDepthLimit = 8;
constexpr char kDefaultIcon[] = "default";

std::vector<TabRowPane> ParsePanes(const std::optional<std::string>& json) {
  std::vector<TabRowPane> panes;
  if (!json || json->empty()) return panes;
  std::optional<base::Value> value = ParseJson(*json, 0, kPanesDepthLimit);
  const base::ListValue* list = value ? value->GetIfList() : nullptr;
  if (!list) return panes;
  for (const base::Value& entry : *list) {
    const base::DictValue* dict = entry.GetIfDict();
    if (!dict) continue;
    TabRowPane pane;
    if (const std::string* s = dict->FindString("url")) pane.url = *s;
    if (const std::string* s = dict->FindString("title")) pane.title = *s;
    if (const std::string* s = dict->FindString("favicon")) pane.favicon = *s;
    pane.faviconWidth = dict->FindInt("faviconWidth").value_or(0);
    pane.faviconHeight = dict->FindInt("faviconHeight").value_or(0);
    panes.push_back(std::move(pane));
  }
  return panes;
}

std::optional<std::string> PanesJson(const std::vector<TabRowPane>& panes) {
  if (panes.empty()) return std::nullopt;
  base::ListValue list;
  for (const TabRowPane& pane : panes) {
    base::DictValue dict;
    dict.Set("url", pane.url);
    dict.Set("title", pane.title);
    dict.Set("favicon", pane.favicon);
    dict.Set("faviconWidth", pane.faviconWidth);
    dict.Set("faviconHeight", pane.faviconHeight);
    list.Append(std::move(dict));
  }
  return WriteJsonToString(base::ValueView(list), kPanesDepthLimit);
}

bool IsTreeKind(int32_t kind) { return kind == kItemBookmark || kind == kItemFolder; }

LocalStoreTabRow ToTabRow(LocalStore& store, const LocalStoreItem& item) {
  LocalStoreTabRow row;
  row.guid = item.guid;
  row.kind = item.type;
  row.title = item.title;
  row.url = item.type == kItemFolder ? std::string() : item.url;
  row.index = item.idx;
  row.profileId = item.profileId.value_or("");
  row.spaceId = item.spaceId.value_or("");
  row.favicon = item.favicon;
  row.faviconWidth = item.faviconWidth;
  row.faviconHeight = item.faviconHeight;
  row.layout = item.layout.value_or("");
  row.icon = item.icon == kDefaultIcon ? std::string() : item.icon;
  if (IsTreeKind(item.type)) {
    // The Space's hidden root folder reads as the top level.
    if (item.parentGuid && store.FindItem(*item.parentGuid) &&
        !store.IsBookmarkRoot(*item.parentGuid)) {
      row.parentGuid = *item.parentGuid;
    }
    row.secondaryUrl = item.secondaryUrl.value_or("");
    row.secondaryTitle = item.secondaryTitle.value_or("");
    row.secondaryFavicon = item.secondaryFavicon;
    row.secondaryFaviconWidth = item.secondaryFaviconWidth;
    row.secondaryFaviconHeight = item.secondaryFaviconHeight;
    row.panes = ParsePanes(item.splitExtraPanes);
  } else if (item.splitPartnerGuid) {
    if (const LocalStoreItem* partner = store.FindItem(*item.splitPartnerGuid)) {
      row.secondaryUrl = partner->url;
      row.secondaryTitle = partner->title;
      row.secondaryFavicon = partner->favicon;
      row.secondaryFaviconWidth = partner->faviconWidth;
      row.secondaryFaviconHeight = partner->faviconHeight;
      row.icon.clear();
      if (row.layout.empty()) row.layout = partner->layout.value_or("");
      row.panes = ParsePanes(item.splitExtraPanes);
    }
  }
  return row;
}

std::vector<LocalStoreTabRow> ToTabRows(LocalStore& store, const std::vector<LocalStoreItem*>& items) {
  std::vector<LocalStoreTabRow> rows;
  rows.reserve(items.size());
  for (const LocalStoreItem* item : items) rows.push_back(ToTabRow(store, *item));
  return rows;
}

// A pinned split keeps its second pane in a linked pinned row of the same
// list; an empty secondary URL unlinks it again.
bool MakePinnedSplit(LocalStore& store, const LocalStoreItem& item, const TabRowSplit& split) {
  const std::string rowId = item.guid;
  const std::optional<std::string> partnerId = item.splitPartnerGuid;
  if (split.secondaryUrl.empty()) return store.ClearSplit(rowId);
  if (partnerId && store.FindItem(*partnerId)) {
    return store.UpdatePinnedRow(*partnerId, split.secondaryUrl, split.secondaryTitle) &&
           (split.secondaryFavicon.empty() ||
            store.SetItemFavicon(*partnerId, /*secondaryPane=*/false, split.secondaryFavicon,
                                 split.secondaryFaviconWidth, split.secondaryFaviconHeight));
  }
  NewPinnedRow request;
  request.url = split.secondaryUrl;
  request.title = split.secondaryTitle;
  request.profileId = item.profileId.value_or("");
  request.spaceId = item.spaceId.value_or(kDefaultSpaceId);
  request.index = item.idx + 1;
  request.favicon = split.secondaryFavicon;
  request.faviconWidth = split.secondaryFaviconWidth;
  request.faviconHeight = split.secondaryFaviconHeight;
  const std::string partner = store.CreatePinnedRow(request);
  if (partner.empty()) return false;
  if (store.LinkSplitPair(rowId, partner, item.layout.value_or("vertical"))) return true;
  (void)store.DeletePinnedEntry(partner);
  return false;
}

}  // namespace

std::vector<LocalStoreTabRow> ListPinnedRows(LocalStore& store, const std::string& profileId,
                                             const std::string& spaceId) {
  return ToTabRows(store, store.PinnedRows(profileId, spaceId));
}

std::vector<LocalStoreTabRow> ListSpaceBookmarkRows(LocalStore& store,
                                                    const std::string& profileId,
                                                    const std::string& spaceId) {
  std::vector<LocalStoreTabRow> rows;
  for (const auto& [guid, item] : store.items()) {
    if (!IsTreeKind(item.type) || item.spaceId != spaceId || item.profileId != profileId ||
        store.IsBookmarkRoot(guid)) {
      continue;
    }
    rows.push_back(ToTabRow(store, item));
  }
  return rows;
}

std::vector<LocalStoreTabRow> ListFolderRows(LocalStore& store, const std::string& profileId,
                                             const std::string& spaceId,
                                             const std::string& folderId) {
  const std::string folder =
      folderId.empty() ? store.BookmarkRootGuidForSpace(profileId, spaceId) : folderId;
  if (folder.empty()) return {};
  return ToTabRows(store, store.ChildrenOf(folder));
}

std::optional<LocalStoreTabRow> GetRow(LocalStore& store, const std::string& rowId) {
  const LocalStoreItem* item = rowId.empty() ? nullptr : store.FindItem(rowId);
  if (!item) return std::nullopt;
  return ToTabRow(store, *item);
}

bool RowIsLive(LocalStore& store, const std::string& rowId) {
  return !rowId.empty() && store.FindItem(rowId) != nullptr;
}

std::string AddPinnedRow(LocalStore& store, const std::string& profileId,
                         const std::string& spaceId, const std::string& title,
                         const std::string& url, const std::string& favicon,
                         int32_t faviconWidth, int32_t faviconHeight) {
  NewPinnedRow request;
  request.url = url;
  request.title = title;
  request.profileId = profileId;
  request.spaceId = spaceId;
  request.favicon = favicon;
  request.faviconWidth = faviconWidth;
  request.faviconHeight = faviconHeight;
  return store.CreatePinnedRow(request);
}

std::string AddBookmarkRow(LocalStore& store, const std::string& profileId,
                           const std::string& spaceId, const std::string& parentId,
                           const std::string& title, const std::string& url, bool isFolder,
                           const std::string& favicon, int32_t faviconWidth,
                           int32_t faviconHeight) {
  const std::optional<std::string> parent =
      parentId.empty() ? std::nullopt : std::optional<std::string>(parentId);
  if (isFolder) {
    return store.AddFolder(profileId, spaceId, parent, std::nullopt, title, std::string(),
                           /*source=*/0);
  }
  BookmarkAddRequest request;
  request.profileId = profileId;
  request.spaceId = spaceId;
  request.parentGuid = parent;
  request.title = title;
  request.url = url;
  request.favicon = favicon;
  request.faviconWidth = faviconWidth;
  request.faviconHeight = faviconHeight;
  return store.AddBookmark(request);
}

bool MakeSplitRow(LocalStore& store, const std::string& rowId, const TabRowSplit& split) {
  const LocalStoreItem* item = store.FindItem(rowId);
  if (item && item->type == kItemPinnedTab) return MakePinnedSplit(store, *item, split);
  if (!item || item->type != kItemBookmark) return false;
  ItemEdit edit;
  edit.setSecondaryUrl = true;
  if (!split.secondaryUrl.empty()) edit.secondaryUrl = split.secondaryUrl;
  edit.setSecondaryTitle = true;
  edit.secondaryTitle = split.secondaryTitle;
  if (!store.EditItem(rowId, edit)) return false;
  if (split.secondaryFavicon.empty()) return true;
  return store.SetItemFavicon(rowId, /*secondaryPane=*/true, split.secondaryFavicon,
                              split.secondaryFaviconWidth, split.secondaryFaviconHeight);
}

bool SetRowExtraPanes(LocalStore& store, const std::string& rowId,
                      const std::vector<TabRowPane>& panes) {
  const LocalStoreItem* item = store.FindItem(rowId);
  if (item && item->type == kItemPinnedTab && !item->splitPartnerGuid) return panes.empty();
  if (!item || (item->type != kItemBookmark && item->type != kItemPinnedTab)) return false;
  return store.SetSplitExtraPanes(rowId, PanesJson(panes));
}

bool DeleteRow(LocalStore& store, const std::string& rowId) {
  const LocalStoreItem* item = rowId.empty() ? nullptr : store.FindItem(rowId);
  if (!item) return false;
  return item->type == kItemPinnedTab ? store.DeletePinnedEntry(rowId) : store.DeleteItem(rowId);
}

bool SetRowTitle(LocalStore& store, const std::string& rowId, const std::string& title) {
  const LocalStoreItem* item = store.FindItem(rowId);
  if (!item) return false;
  if (item->type == kItemPinnedTab) return store.UpdatePinnedRow(rowId, std::nullopt, title);
  ItemEdit edit;
  edit.title = title;
  edit.allowEmptyTitle = item->type == kItemFolder;
  return store.EditItem(rowId, edit);
}

bool SetRowUrl(LocalStore& store, const std::string& rowId, const std::string& url) {
  const LocalStoreItem* item = store.FindItem(rowId);
  if (!item || item->type == kItemFolder) return false;
  if (item->type == kItemPinnedTab) return store.UpdatePinnedRow(rowId, url, std::nullopt);
  ItemEdit edit;
  edit.url = url;
  return store.EditItem(rowId, edit);
}

bool SetRowIcon(LocalStore& store, const std::string& rowId, const std::string& icon) {
  const LocalStoreItem* item = store.FindItem(rowId);
  if (!item) return false;
  const std::string stored = icon.empty() ? std::string(kDefaultIcon) : icon;
  if (item->icon == stored) return true;
  if (item->type == kItemPinnedTab) return store.SetPinnedRowIcon(rowId, stored);
  ItemEdit edit;
  edit.icon = stored;
  return store.EditItem(rowId, edit);
}

bool SetRowLayout(LocalStore& store, const std::string& rowId, const std::string& layout) {
  const LocalStoreItem* item = store.FindItem(rowId);
  if (!item) return false;
  if (item->type == kItemPinnedTab) {
    return item->splitPartnerGuid && store.SetSplitLayout(rowId, *item->splitPartnerGuid, layout);
  }
  return store.SetItemLayout(rowId, layout);
}

bool MoveRowToIndex(LocalStore& store, const std::string& rowId, int32_t index) {
  return store.MovePinnedEntry(rowId, index);
}

bool MoveRowToFolder(LocalStore& store, const std::string& rowId, const std::string& folderId,
                     int32_t index) {
  const LocalStoreItem* item = store.FindItem(rowId);
  if (!item || !IsTreeKind(item->type)) return false;
  const std::optional<std::string> parent =
      folderId.empty() ? std::nullopt : std::optional<std::string>(folderId);
  return store.MoveItem(rowId, item->profileId.value_or(""), parent, index);
}

bool IsRowDescendantOf(LocalStore& store, const std::string& ancestorId,
                       const std::string& rowId) {
  const LocalStoreItem* item = rowId.empty() ? nullptr : store.FindItem(rowId);
  if (!item || ancestorId.empty()) return false;
  return store.HasAncestorIn(*item, {ancestorId});
}

namespace {

// The copy of one row with its split data, layout and icon; "" on failure.
std::string CopyOneRow(LocalStore& store, const LocalStoreTabRow& row, const std::string& profileId,
                       const std::string& spaceId, const std::string& parentId) {
  const std::string id =
      AddBookmarkRow(store, profileId, spaceId, parentId, row.title, row.url,
                     /*isFolder=*/row.kind == kItemFolder, row.favicon, row.faviconWidth,
                     row.faviconHeight);
  if (id.empty()) return id;
  if (!row.secondaryUrl.empty()) {
    (void)MakeSplitRow(store, id,
                       {row.secondaryUrl, row.secondaryTitle, row.secondaryFavicon,
                        row.secondaryFaviconWidth, row.secondaryFaviconHeight});
    (void)SetRowExtraPanes(store, id, row.panes);
  }
  if (!row.layout.empty()) (void)SetRowLayout(store, id, row.layout);
  if (!row.icon.empty()) (void)SetRowIcon(store, id, row.icon);
  return id;
}

}  // namespace

std::string CopyBookmarkTree(LocalStore& store, const LocalStoreTabRow& row,
                             const std::string& profileId, const std::string& spaceId,
                             const std::string& parentId) {
  const std::string top = CopyOneRow(store, row, profileId, spaceId, parentId);
  if (top.empty() || row.kind != kItemFolder) return top;
  // Depth first in list order, without recursion: a deep or looping tree can
  // neither exhaust the stack nor run forever.
  struct Pending {
    LocalStoreTabRow source;
    std::string copyParent;
  };
  std::set<std::string> visited{row.guid, top};
  std::vector<Pending> stack;
  auto push_children = [&](const LocalStoreTabRow& folder, const std::string& copy) {
    std::vector<LocalStoreTabRow> children =
        ListFolderRows(store, folder.profileId, folder.spaceId, folder.guid);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      stack.push_back({std::move(*it), copy});
    }
  };
  push_children(row, top);
  while (!stack.empty()) {
    Pending next = std::move(stack.back());
    stack.pop_back();
    if (!visited.insert(next.source.guid).second) continue;
    const std::string copy =
        CopyOneRow(store, next.source, profileId, spaceId, next.copyParent);
    if (copy.empty()) continue;
    visited.insert(copy);
    if (next.source.kind == kItemFolder) push_children(next.source, copy);
  }
  return top;
}

}  // namespace ixo_client
