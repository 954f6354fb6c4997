/*
 * Turns the store's items into flat LocalStoreTabRow records and carries edits by row id back into
 * the store. Reads go through PinnedRowFromItems or BookmarkRowFromItem, which share
 * ConvertRowFavicon and ParseExtraPanes. Row edits look the item up and then branch on its type,
 * since a pinned split spans two linked items while a split bookmark keeps both panes in one.
 * Favicons of the first two panes arrive as Base64 text and are decoded before they reach the
 * store. Nothing is kept here between calls; the store holds all the state.
 */
#include "ixo_tab_rows.h"

#include <algorithm>
#include <climits>
#include <set>
#include <utility>

#include "ixo_encoding.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"

namespace ixo_client {

namespace {

constexpr size_t kPanesDepthLimit = 200;
constexpr size_t kMaxExtraPanes = 2;
// The stored name for "no icon of its own": SetRowIcon writes it for an empty name and IconOf
// turns it back into an empty one.
constexpr char kDefaultIcon[] = "default";

bool IsTreeKind(int32_t kind) { return kind == kItemBookmark || kind == kItemFolder; }

// Favicon text from callers; undecodable text is no favicon.
std::string DecodeFavicon(const std::string& text) {
  std::string bytes;
  if (text.empty() || !Base64Decode(text, &bytes)) return {};
  return bytes;
}

std::optional<std::string> PresentIfNotEmpty(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

std::string IconOf(const LocalStoreItem& item) {
  return item.icon == kDefaultIcon ? std::string() : item.icon.str();
}

// Favicons are written as the text they came in, so the panes must already carry Base64, as a
// kText read gives. With no pane written the result is absent rather than an empty list, which
// clears the stored value.
std::optional<std::string> ExtraPanesJson(const std::vector<ExtraPane>& panes) {
  base::ListValue list;
  size_t written = 0;
  for (const ExtraPane& pane : panes) {
    // The cap counts written panes, not the ones looked at: for urls "", a, b, c the first is
    // skipped, a and b are written and c is dropped.
    if (written == kMaxExtraPanes) break;
    if (pane.url.empty()) continue;
    base::DictValue dict;
    dict.Set("url", pane.url);
    if (!pane.title.empty()) dict.Set("title", pane.title);
    if (!pane.favicon.empty() && pane.faviconWidth > 0 && pane.faviconHeight > 0) {
      dict.Set("favicon", pane.favicon);
      dict.Set("faviconWidth", static_cast<int>(pane.faviconWidth));
      dict.Set("faviconHeight", static_cast<int>(pane.faviconHeight));
    }
    list.Append(base::Value(std::move(dict)));
    ++written;
  }
  if (written == 0) return std::nullopt;
  return WriteJsonToString(base::ValueView(list), kPanesDepthLimit);
}

}  // namespace

// --- Reads ---------------------------------------------------------------------------

void ConvertRowFavicon(const std::string& bytes, int32_t width, int32_t height,
                       RowFaviconForm form, std::string* text, std::vector<uint8_t>* pixels,
                       int32_t* out_width, int32_t* out_height) {
  switch (form) {
    case RowFaviconForm::kPixels:
      // The size must match exactly: 16 x 16 needs 1024 bytes. Both sides are known to be above 0
      // before the cast to unsigned, and in 64 bits even two INT32_MAX sides times 4 do not
      // overflow. On a mismatch no output is touched.
      if (width < 1 || height < 1 || bytes.empty() ||
          bytes.size() != static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4) {
        return;
      }
      pixels->assign(bytes.begin(), bytes.end());
      *out_width = width;
      *out_height = height;
      return;
    // The size is passed on even when there are no bytes, so a nonzero width does not prove that
    // there is a favicon.
    case RowFaviconForm::kText:
      *text = bytes.empty() ? std::string() : Base64Encode(bytes);
      *out_width = width;
      *out_height = height;
      return;
    default:
      return;
  }
}

std::vector<ExtraPane> ParseExtraPanes(const std::optional<std::string>& json,
                                       RowFaviconForm form) {
  std::vector<ExtraPane> panes;
  if (!json || json->empty()) return panes;
  const std::optional<base::Value> value = ParseJson(*json, 0, kPanesDepthLimit);
  const base::ListValue* list = value ? value->GetIfList() : nullptr;
  if (!list) return panes;
  for (const base::Value& entry : *list) {
    const base::DictValue* dict = entry.GetIfDict();
    const std::string* url = dict ? dict->FindString("url") : nullptr;
    // One bad pane makes the whole list untrustworthy.
    if (!url || url->empty()) return {};
    ExtraPane pane;
    pane.url = *url;
    if (const std::string* title = dict->FindString("title")) pane.title = *title;
    if (const std::string* favicon = dict->FindString("favicon")) {
      std::string bytes;
      // A favicon that does not decode costs the pane its icon only; the pane and the list stay.
      if (!Base64Decode(*favicon, &bytes)) bytes.clear();
      ConvertRowFavicon(bytes, dict->FindInt("faviconWidth").value_or(0),
                        dict->FindInt("faviconHeight").value_or(0), form, &pane.favicon,
                        &pane.faviconPixels, &pane.faviconWidth, &pane.faviconHeight);
    }
    panes.push_back(std::move(pane));
    // Entries past the second are not looked at, so a malformed third one does not void the two
    // already read, while a malformed second one does.
    if (panes.size() == kMaxExtraPanes) break;
  }
  return panes;
}

// The root's guid becomes "", the value ListFolderRows and MoveRowToFolder take for the root, so a
// row's parentId can be passed back to them as it is.
std::string VisibleParentId(const LocalStore& store, const LocalStoreItem& item) {
  if (!item.parentGuid || store.IsBookmarkRoot(*item.parentGuid)) return {};
  return *item.parentGuid;
}

// `item` gives the row its id, title and first pane; `partner` is null for a plain pinned row. The
// caller passes the index because a pair takes one place in the entry list, which the item's own
// idx need not match.
LocalStoreTabRow PinnedRowFromItems(const LocalStore& store, const LocalStoreItem& item,
                                    const LocalStoreItem* partner, int32_t index,
                                    RowFaviconForm form) {
  (void)store;
  LocalStoreTabRow row;
  row.id = item.guid;
  row.kind = kItemPinnedTab;
  row.title = item.title;
  row.url = item.url;
  row.index = index;
  row.profileId = item.profileId.value_or("");
  row.spaceId = item.spaceId.value_or("");
  ConvertRowFavicon(item.favicon, item.faviconWidth, item.faviconHeight, form, &row.favicon,
                    &row.faviconPixels, &row.faviconWidth, &row.faviconHeight);
  row.pinLineageId = item.pinLineageId.value_or(item.guid);
  row.layout = item.layout.value_or("");
  if (!partner) {
    row.icon = IconOf(item);
    return row;
  }
  row.secondaryUrl = partner->url;
  row.secondaryTitle = partner->title;
  ConvertRowFavicon(partner->favicon, partner->faviconWidth, partner->faviconHeight, form,
                    &row.secondaryFavicon, &row.secondaryFaviconPixels,
                    &row.secondaryFaviconWidth, &row.secondaryFaviconHeight);
  row.splitPartnerId = partner->guid;
  // The row's own half wins and the partner's value is only a fallback. SetRowExtraPanes may have
  // been given either half's id, so the panes can sit on either item.
  if (row.layout.empty()) row.layout = partner->layout.value_or("");
  row.extraPanes = ParseExtraPanes(item.splitExtraPanes, form);
  if (row.extraPanes.empty()) row.extraPanes = ParseExtraPanes(partner->splitExtraPanes, form);
  return row;
}

// Both panes come from this one item, unlike a pinned pair. Any type other than folder reads as a
// bookmark, so pinned items must go to PinnedRowFromItems instead.
LocalStoreTabRow BookmarkRowFromItem(const LocalStore& store, const LocalStoreItem& item,
                                     RowFaviconForm form) {
  LocalStoreTabRow row;
  row.id = item.guid;
  row.kind = item.type == kItemFolder ? kItemFolder : kItemBookmark;
  row.title = item.title;
  row.url = item.url;
  row.index = item.idx;
  row.profileId = item.profileId.value_or("");
  row.spaceId = item.spaceId.value_or("");
  row.parentId = VisibleParentId(store, item);
  ConvertRowFavicon(item.favicon, item.faviconWidth, item.faviconHeight, form, &row.favicon,
                    &row.faviconPixels, &row.faviconWidth, &row.faviconHeight);
  row.secondaryUrl = item.secondaryUrl.value_or("");
  row.secondaryTitle = item.secondaryTitle.value_or("");
  ConvertRowFavicon(item.secondaryFavicon, item.secondaryFaviconWidth,
                    item.secondaryFaviconHeight, form, &row.secondaryFavicon,
                    &row.secondaryFaviconPixels, &row.secondaryFaviconWidth,
                    &row.secondaryFaviconHeight);
  row.icon = IconOf(item);
  row.layout = item.layout.value_or("");
  if (!row.secondaryUrl.empty()) row.extraPanes = ParseExtraPanes(item.splitExtraPanes, form);
  return row;
}

// A pinned id is looked up through its scope's entries rather than read directly, so that either
// half of a pair gives the same row. With A and B paired at place 2, asking for B returns a row
// with id A, index 2 and splitPartnerId B; callers must not assume that the returned id equals
// rowId.
std::optional<LocalStoreTabRow> GetRow(LocalStore& store, const std::string& rowId) {
  const LocalStoreItem* item = rowId.empty() ? nullptr : store.FindItem(rowId);
  if (!item || store.IsBookmarkRoot(rowId)) return std::nullopt;
  if (item->type != kItemPinnedTab) return BookmarkRowFromItem(store, *item, RowFaviconForm::kText);
  const std::vector<PinnedEntry> entries =
      store.PinnedEntries(item->profileId.value_or(""), item->spaceId.value_or(""));
  for (size_t i = 0; i < entries.size(); ++i) {
    const PinnedEntry& entry = entries[i];
    if (entry.primary->guid == rowId || (entry.partner && entry.partner->guid == rowId)) {
      return PinnedRowFromItems(store, *entry.primary, entry.partner, static_cast<int32_t>(i),
                                RowFaviconForm::kText);
    }
  }
  // An item of another scope's shape reads on its own.
  return PinnedRowFromItems(store, *item, nullptr, item->idx, RowFaviconForm::kText);
}

bool RowIsLive(LocalStore& store, const std::string& rowId) {
  return !rowId.empty() && store.FindItem(rowId) != nullptr && !store.IsBookmarkRoot(rowId);
}

// --- Pinned scope and pinned rows ----------------------------------------------------

const char* PinnedScopeName(PinnedScope scope) { return PinnedTabScopeName(scope); }

bool ParsePinnedScope(const std::string& text, PinnedScope& out) {
  return ParsePinnedTabScope(text, out);
}

bool SetPinnedScope(LocalStore& store, PinnedScope scope, const std::string& profileId,
                    const std::string& spaceId) {
  return store.SetPinnedScope(scope, profileId, spaceId);
}

std::vector<LocalStoreTabRow> ListPinnedRows(LocalStore& store, const std::string& profileId,
                                             const std::string& spaceId, RowFaviconForm form) {
  const std::vector<PinnedEntry> entries = store.PinnedEntries(profileId, spaceId);
  std::vector<LocalStoreTabRow> rows;
  rows.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    rows.push_back(PinnedRowFromItems(store, *entries[i].primary, entries[i].partner,
                                      static_cast<int32_t>(i), form));
  }
  return rows;
}

std::string AddPinnedRow(LocalStore& store, const std::string& profileId,
                         const std::string& spaceId, const std::string& title,
                         const std::string& url, const std::string& favicon,
                         int32_t faviconWidth, int32_t faviconHeight,
                         const std::string& requestedId) {
  NewPinnedRow request;
  request.guid = requestedId;
  request.url = url;
  request.title = title;
  request.profileId = profileId;
  request.spaceId = spaceId;
  request.favicon = DecodeFavicon(favicon);
  if (!request.favicon.empty()) {
    request.faviconWidth = faviconWidth;
    request.faviconHeight = faviconHeight;
  }
  return store.CreatePinnedRow(request);
}

// --- Bookmark and folder rows --------------------------------------------------------

std::vector<LocalStoreTabRow> ListFolderRows(LocalStore& store, const std::string& profileId,
                                             const std::string& spaceId,
                                             const std::string& folderId, RowFaviconForm form) {
  const std::string folder =
      folderId.empty() ? store.BookmarkRootGuidForSpace(profileId, spaceId) : folderId;
  if (folder.empty()) return {};
  std::vector<LocalStoreTabRow> rows;
  for (const LocalStoreItem* child : store.ChildrenOf(folder)) {
    // profileId and spaceId are optionals, and an absent one differs from any string, even an
    // empty one. An item with no profile or Space set is therefore left out here, although its row
    // would show "" for it.
    if (!IsTreeKind(child->type) || child->profileId != profileId || child->spaceId != spaceId) {
      continue;
    }
    rows.push_back(BookmarkRowFromItem(store, *child, form));
  }
  return rows;
}

std::map<std::string, std::vector<const LocalStoreItem*>> ListFolderTreeItems(
    const LocalStore& store, const std::string& profileId, const std::string& spaceId) {
  std::map<std::string, std::vector<const LocalStoreItem*>> children;
  const std::string root = store.BookmarkRootGuidForSpace(profileId, spaceId);
  if (root.empty()) return children;
  const std::string top;
  for (const auto& [guid, item] : store.items()) {
    if (!item.parentGuid || !IsTreeKind(item.type) || item.profileId != profileId ||
        item.spaceId != spaceId) {
      continue;
    }
    const std::string& folder = *item.parentGuid == root ? top : *item.parentGuid;
    auto it = children.find(folder);
    if (it == children.end()) it = children.emplace(folder, std::vector<const LocalStoreItem*>{}).first;
    it->second.push_back(&item);
  }
  // The walk meets items in the store's order, not in list order, so each folder's list is sorted
  // once at the end. PinnedRowLess, despite its name, orders bookmarks and folders here.
  for (auto& [folder, items] : children) std::sort(items.begin(), items.end(), PinnedRowLess);
  return children;
}

// Rows follow the store's own walk, not list order, and a child can come before its folder; build
// a tree from parentId and index once all rows are in.
std::vector<LocalStoreTabRow> ListSpaceBookmarkRows(LocalStore& store,
                                                    const std::string& profileId,
                                                    const std::string& spaceId,
                                                    RowFaviconForm form) {
  std::vector<LocalStoreTabRow> rows;
  for (const auto& [guid, item] : store.items()) {
    if (!IsTreeKind(item.type) || item.profileId != profileId || item.spaceId != spaceId ||
        !item.parentGuid || store.IsBookmarkRoot(guid)) {
      continue;
    }
    rows.push_back(BookmarkRowFromItem(store, item, form));
  }
  return rows;
}

std::string AddBookmarkRow(LocalStore& store, const std::string& profileId,
                           const std::string& spaceId, const std::string& parentId,
                           const std::string& title, const std::string& url, bool isFolder,
                           const std::string& favicon, int32_t faviconWidth,
                           int32_t faviconHeight, int32_t source,
                           const std::string& requestedId, std::optional<int32_t> index) {
  const std::optional<std::string> parent = PresentIfNotEmpty(parentId);
  // For a folder the url and favicon arguments are ignored.
  if (isFolder) {
    return store.AddFolder(profileId, spaceId, parent, index, title, requestedId, source);
  }
  BookmarkAddRequest request;
  request.profileId = profileId;
  request.spaceId = spaceId;
  request.parentGuid = parent;
  request.index = index;
  request.guid = requestedId;
  request.title = title;
  request.url = url;
  request.source = source;
  request.favicon = DecodeFavicon(favicon);
  if (!request.favicon.empty()) {
    request.faviconWidth = faviconWidth;
    request.faviconHeight = faviconHeight;
  }
  return store.AddBookmark(request);
}

// --- Edits, moves and deletes --------------------------------------------------------

bool SetRowTitle(LocalStore& store, const std::string& rowId, const std::string& title) {
  const LocalStoreItem* item = store.FindItem(rowId);
  if (!item) return false;
  if (item->type == kItemPinnedTab) return store.UpdatePinnedRow(rowId, std::nullopt, title);
  ItemEdit edit;
  edit.title = title;
  // A folder has no page address to name it: an empty name stays empty.
  edit.allowEmptyTitle = item->type == kItemFolder;
  return store.EditItem(rowId, edit);
}

bool SetRowIcon(LocalStore& store, const std::string& rowId, const std::string& icon) {
  const std::string name = icon.empty() ? std::string(kDefaultIcon) : icon;
  const LocalStoreItem* item = store.FindItem(rowId);
  if (!item) return false;
  if (item->type == kItemFolder) {
    // The stored name is compared, so setting "" on a folder that already has the default icon
    // returns false. For a pinned row the store's own answer is returned instead.
    if (item->icon == name) return false;
    ItemEdit edit;
    edit.icon = name;
    return store.EditItem(rowId, edit);
  }
  if (item->type == kItemPinnedTab) return store.SetPinnedRowIcon(rowId, name);
  return false;
}

bool SetRowUrl(LocalStore& store, const std::string& rowId, const std::string& url) {
  const LocalStoreItem* item = store.FindItem(rowId);
  if (!item || url.empty() || item->type == kItemFolder) return false;
  // Both branches return before the favicon is dropped, so a refused address keeps its old icon.
  // Once the address is set, the result is true whatever the favicon call returns.
  if (item->type == kItemPinnedTab) {
    if (!store.UpdatePinnedRow(rowId, url, std::nullopt)) return false;
  } else {
    ItemEdit edit;
    edit.url = url;
    if (!store.EditItem(rowId, edit)) return false;
  }
  // The old page's favicon does not belong to the new address.
  (void)store.SetItemFavicon(rowId, /*secondaryPane=*/false, std::string(), 0, 0);
  return true;
}

bool SetRowPaneFavicon(LocalStore& store, const std::string& rowId, bool secondPane,
                       const std::string& favicon, int32_t width, int32_t height) {
  const LocalStoreItem* item = store.FindItem(rowId);
  if (!item) return false;
  // Text that does not decode becomes empty bytes, the same value SetRowUrl passes to drop a
  // favicon, so bad input is not rejected here.
  const std::string bytes = DecodeFavicon(favicon);
  if (item->type == kItemPinnedTab && secondPane) {
    // The partner row holds the second pane as its own first pane.
    if (!item->splitPartnerGuid) return false;
    return store.SetItemFavicon(*item->splitPartnerGuid, /*secondaryPane=*/false, bytes, width,
                                height);
  }
  return store.SetItemFavicon(rowId, secondPane, bytes, width, height);
}

bool MoveRowToIndex(LocalStore& store, const std::string& rowId, int32_t index) {
  const LocalStoreItem* item = store.FindItem(rowId);
  if (!item) return false;
  if (item->type == kItemPinnedTab) return store.MovePinnedEntry(rowId, index);
  return store.MoveItem(rowId, item->profileId.value_or(""), item->parentGuid, index);
}

bool MoveRowToFolder(LocalStore& store, const std::string& rowId, const std::string& folderId,
                     int32_t index) {
  const LocalStoreItem* item = store.FindItem(rowId);
  if (!item || !IsTreeKind(item->type)) return false;
  // Left absent for an empty folderId, which asks the store for the root. A named folder has to
  // share the item's profile and Space, so a row cannot be moved into another Space's folder;
  // CopyBookmarkTree is the way across.
  std::optional<std::string> parent;
  if (!folderId.empty()) {
    const LocalStoreItem* folder = store.FindItem(folderId);
    if (!folder || folder->type != kItemFolder || folder->profileId != item->profileId ||
        folder->spaceId != item->spaceId) {
      return false;
    }
    parent = folderId;
  }
  // INT_MAX stands for the end of the list: an index of -1 goes out as 2147483647, past the last
  // sibling.
  return store.MoveItem(rowId, item->profileId.value_or(""), parent, index < 0 ? INT_MAX : index);
}

bool DeleteRow(LocalStore& store, const std::string& rowId) {
  const LocalStoreItem* item = rowId.empty() ? nullptr : store.FindItem(rowId);
  if (!item) return false;
  return item->type == kItemPinnedTab ? store.DeletePinnedEntry(rowId) : store.DeleteItem(rowId);
}

bool DeleteSpaceRows(LocalStore& store, const std::string& spaceId) {
  return store.DeleteSpace(spaceId, /*tombstoneRules=*/true);
}

bool RebindSpaceRows(LocalStore& store, const std::string& spaceId, const std::string& profileId) {
  return store.RebindSpaceProfile(spaceId, profileId);
}

// --- Split rows ----------------------------------------------------------------------

namespace {

// A partner id alone is not enough, as the item it names may be gone. Such a stale link counts as
// no partner, so MakePinnedSplit links another row instead of editing one that does not exist.
bool HasLivePartner(LocalStore& store, const LocalStoreItem& item) {
  return item.splitPartnerGuid && !item.splitPartnerGuid->empty() &&
         store.FindItem(*item.splitPartnerGuid);
}

// Whether `partnerId` is the free pinned row right after the row in its list.
bool IsFreeNextPinnedRow(LocalStore& store, const std::string& rowId,
                         const std::string& partnerId, const std::string& profile,
                         const std::string& space) {
  const std::vector<LocalStoreItem*> list = store.PinnedRows(profile, space);
  for (size_t i = 0; i + 1 < list.size(); ++i) {
    if (list[i]->guid == rowId && list[i + 1]->guid == partnerId) {
      return !list[i + 1]->splitPartnerGuid;
    }
  }
  return false;
}

// Four cases, tried in order: an empty url2 undoes the split; a live partner is edited in place
// and partnerId is ignored; a free row right after this one is edited and linked; otherwise a new
// row is created and linked. The live partner must be checked before any linking, or the row would
// get a second partner while the first still exists.
bool MakePinnedSplit(LocalStore& store, const LocalStoreItem& item, const std::string& url2,
                     const std::string& title2, const std::string& favicon2, int32_t width,
                     int32_t height, const std::string& partnerId) {
  // Copies, because `item` refers to the store's own record and the calls below change the store;
  // the ids must stay good after them.
  const std::string rowId = item.guid;
  const std::string profile = item.profileId.value_or("");
  const std::string space = item.spaceId.value_or("");
  const bool live_partner = HasLivePartner(store, item);
  const std::string partner = live_partner ? *item.splitPartnerGuid : std::string();
  if (url2.empty()) {
    if (!live_partner) return store.ClearSplit(rowId);
    // The partner goes first, and the link is cleared only when that worked, so a refused delete
    // does not go on to break the link.
    return store.DeletePinnedRow(partner, profile, space) && store.ClearSplit(rowId);
  }
  const std::string bytes = DecodeFavicon(favicon2);
  if (live_partner) {
    const bool edited = store.UpdatePinnedRow(partner, url2, title2);
    (void)store.SetItemFavicon(partner, /*secondaryPane=*/false, bytes, width, height);
    return edited;
  }
  const std::string layout = item.layout.value_or("vertical");
  if (!partnerId.empty() && partnerId != rowId && store.FindItem(partnerId) &&
      IsFreeNextPinnedRow(store, rowId, partnerId, profile, space)) {
    const bool edited = store.UpdatePinnedRow(partnerId, url2, title2);
    (void)store.SetItemFavicon(partnerId, /*secondaryPane=*/false, bytes, width, height);
    return store.LinkSplitPair(rowId, partnerId, layout) && edited;
  }
  const std::vector<LocalStoreItem*> list = store.PinnedRows(profile, space);
  // Falls back to the end of the list; when the row is found, the slot right after it is used. In
  // a list of 5 with the row at 2, the new partner goes to 3, so the halves are neighbours.
  int32_t position = static_cast<int32_t>(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i]->guid == rowId) position = static_cast<int32_t>(i) + 1;
  }
  NewPinnedRow request;
  request.guid = partnerId;
  request.url = url2;
  request.title = title2;
  request.profileId = profile;
  request.spaceId = space;
  request.index = position;
  request.favicon = bytes;
  if (!bytes.empty()) {
    request.faviconWidth = width;
    request.faviconHeight = height;
  }
  const std::string added = store.CreatePinnedRow(request);
  return !added.empty() && store.LinkSplitPair(rowId, added, layout);
}

}  // namespace

bool MakeSplitRow(LocalStore& store, const std::string& rowId, const std::string& secondUrl,
                  const std::string& secondTitle, const std::string& secondFavicon,
                  int32_t faviconWidth, int32_t faviconHeight, const std::string& partnerId) {
  const LocalStoreItem* item = store.FindItem(rowId);
  if (!item) return false;
  if (item->type == kItemPinnedTab) {
    return MakePinnedSplit(store, *item, secondUrl, secondTitle, secondFavicon, faviconWidth,
                           faviconHeight, partnerId);
  }
  ItemEdit edit;
  edit.setSecondaryUrl = true;
  // The flag is set with no url in the edit, which clears the second pane; the flag is what tells
  // this apart from an edit that leaves the pane alone.
  if (secondUrl.empty()) return store.EditItem(rowId, edit);
  edit.secondaryUrl = secondUrl;
  edit.setSecondaryTitle = true;
  edit.secondaryTitle = PresentIfNotEmpty(secondTitle);
  // The favicon is set only once the pane exists, and its result does not count: the split stands
  // without an icon.
  if (!store.EditItem(rowId, edit)) return false;
  (void)store.SetItemFavicon(rowId, /*secondaryPane=*/true, DecodeFavicon(secondFavicon),
                             faviconWidth, faviconHeight);
  return true;
}

bool SetRowExtraPanes(LocalStore& store, const std::string& rowId,
                      const std::vector<ExtraPane>& panes) {
  const LocalStoreItem* item = store.FindItem(rowId);
  if (!item) return false;
  const bool pinned = item->type == kItemPinnedTab;
  // A row without a second pane cannot hold a third. An empty list still succeeds, since there is
  // nothing to clear, but a non-empty one is refused.
  if (pinned ? !item->splitPartnerGuid : !item->secondaryUrl) return panes.empty();
  // The panes live on the named row only.
  if (pinned) (void)store.SetSplitExtraPanes(*item->splitPartnerGuid, std::nullopt);
  // The partner's list was cleared just before because PinnedRowFromItems falls back to it: if it
  // stayed, passing no panes would empty this row's list and the old panes would show up again
  // from the other half.
  return store.SetSplitExtraPanes(rowId, ExtraPanesJson(panes));
}

bool SetRowLayout(LocalStore& store, const std::string& rowId, const std::string& layout) {
  const LocalStoreItem* item = store.FindItem(rowId);
  if (!item || item->layout == layout) return false;
  if (item->type == kItemPinnedTab) {
    return item->splitPartnerGuid && store.SetSplitLayout(rowId, *item->splitPartnerGuid, layout);
  }
  return store.SetItemLayout(rowId, layout);
}

std::string SwapRowPanes(LocalStore& store, const std::string& rowId) {
  const LocalStoreItem* item = store.FindItem(rowId);
  if (!item) return {};
  if (item->type != kItemPinnedTab) return store.SwapItemPanes(rowId) ? rowId : std::string();
  if (!store.SwapSplitPair(rowId)) return {};
  // The pair may be listed under either half after the swap, so the id is read back instead of
  // assumed: if B now leads the pair A and B, GetRow(A) gives B.
  const std::optional<LocalStoreTabRow> row = GetRow(store, rowId);
  return row ? row->id : std::string();
}

// --- Tree helpers --------------------------------------------------------------------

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
  // Only this step decides failure: once the row exists its id is returned, and the split, layout
  // and icon calls are best effort. A kind other than folder is added as a bookmark. With no index
  // given, the copy goes last under parentId, which CopyBookmarkTree counts on for order.
  const std::string id =
      AddBookmarkRow(store, profileId, spaceId, parentId, row.title, row.url,
                     /*isFolder=*/row.kind == kItemFolder, row.favicon, row.faviconWidth,
                     row.faviconHeight);
  if (id.empty()) return id;
  // The second pane has to be made before the extra ones, because SetRowExtraPanes refuses panes
  // for an item without a second url.
  if (!row.secondaryUrl.empty()) {
    (void)MakeSplitRow(store, id, row.secondaryUrl, row.secondaryTitle, row.secondaryFavicon,
                       row.secondaryFaviconWidth, row.secondaryFaviconHeight);
    (void)SetRowExtraPanes(store, id, row.extraPanes);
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
  // The ids of the copies are recorded as well, because the target may lie inside the source.
  // Copying folder F into its child G puts F2 in G; G is then copied to G2, and the listing of G
  // contains F2, which is skipped. Without that the copy would be copied in turn.
  std::set<std::string> visited{row.id, top};
  std::vector<Pending> stack;
  auto push_children = [&](const LocalStoreTabRow& folder, const std::string& copy) {
    // The rows are copies, so adding items to the store does not disturb those still waiting. They
    // are read as text because AddBookmarkRow decodes Base64; kPixels would leave the favicon
    // field empty.
    std::vector<LocalStoreTabRow> children = ListFolderRows(
        store, folder.profileId, folder.spaceId, folder.id, RowFaviconForm::kText);
    // Pushed last to first so that the first child is popped first: a, b, c go on as c, b, a, come
    // off as a, b, c, and each is appended in turn, which keeps the order.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      stack.push_back({std::move(*it), copy});
    }
  };
  push_children(row, top);
  while (!stack.empty()) {
    // Moved out before the pop and held by value: push_children grows the stack and could move its
    // elements while `next` is still in use.
    Pending next = std::move(stack.back());
    stack.pop_back();
    if (!visited.insert(next.source.id).second) continue;
    const std::string copy =
        CopyOneRow(store, next.source, profileId, spaceId, next.copyParent);
    // A folder that could not be copied is dropped with all that is inside it, as its children are
    // pushed only after its copy exists. Its siblings still go on.
    if (copy.empty()) continue;
    visited.insert(copy);
    if (next.source.kind == kItemFolder) push_children(next.source, copy);
  }
  return top;
}

}  // namespace ixo_client
