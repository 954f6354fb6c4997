// Sidebar rows: pinned tabs, bookmarks and folders of the account's
// LocalStore as one caller-facing record, and the row operations every other
// part of the client reads and edits them through. Each operation takes the
// open store for the length of the call and hands back copies; every accepted
// change is one LocalStore operation (all or nothing, saved by the store).
// UI thread; a closed store answers empty lists, absent rows, empty ids and
// false.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ixo_local_store.h"

namespace ixo_client {

// How a favicon leaves the store.
enum class RowFaviconForm : int32_t {
  // Base64 text of the stored bytes (`favicon` fields).
  kText = 0,
  // The stored bytes, only when they are exactly width x height x 4 bytes of
  // 32-bit pixels (`faviconPixels` fields).
  kPixels = 1,
  // No favicon field filled, for callers that only match ids and urls.
  kNone = 2,
};

// The third or fourth pane of a split row.
struct ExtraPane {
  std::string url;
  std::string title;
  std::string favicon;
  std::vector<uint8_t> faviconPixels;
  int32_t faviconWidth = 0;
  int32_t faviconHeight = 0;
  bool operator==(const ExtraPane&) const = default;
};

struct LocalStoreTabRow {
  std::string id;
  // kItemPinnedTab, kItemBookmark or kItemFolder.
  int32_t kind = kItemBookmark;
  std::string title;
  // A folder carries BookmarkRootFolderUrl.
  std::string url;
  // Pinned: the entry's place in its scope's list (a split pair counts once);
  // bookmarks and folders: the place among their siblings.
  int32_t index = 0;
  std::string profileId;
  std::string spaceId;
  // Empty for pinned rows and rows directly under the Space's root.
  std::string parentId;
  std::string favicon;
  std::vector<uint8_t> faviconPixels;
  int32_t faviconWidth = 0;
  int32_t faviconHeight = 0;
  // Pinned rows only.
  std::string pinLineageId;
  std::string secondaryUrl;
  std::string secondaryTitle;
  std::string secondaryFavicon;
  std::vector<uint8_t> secondaryFaviconPixels;
  int32_t secondaryFaviconWidth = 0;
  int32_t secondaryFaviconHeight = 0;
  // Pinned rows only: the item holding the second pane.
  std::string splitPartnerId;
  std::vector<ExtraPane> extraPanes;
  // Empty for the default icon and for split pinned rows.
  std::string icon;
  std::string layout;
};

// --- Reads.
// Fills the text or pixel field and the size of one pane's favicon.
void ConvertRowFavicon(const std::string& bytes, int32_t width, int32_t height,
                       RowFaviconForm form, std::string* text, std::vector<uint8_t>* pixels,
                       int32_t* out_width, int32_t* out_height);
// At most two panes; anything malformed gives none.
std::vector<ExtraPane> ParseExtraPanes(const std::optional<std::string>& json,
                                       RowFaviconForm form);
std::string VisibleParentId(const LocalStore& store, const LocalStoreItem& item);
LocalStoreTabRow PinnedRowFromItems(const LocalStore& store, const LocalStoreItem& item,
                                    const LocalStoreItem* partner, int32_t index,
                                    RowFaviconForm form);
LocalStoreTabRow BookmarkRowFromItem(const LocalStore& store, const LocalStoreItem& item,
                                     RowFaviconForm form);
// Favicons as text. The partner half of a split pinned pair reads as the pair.
std::optional<LocalStoreTabRow> GetRow(LocalStore& store, const std::string& rowId);
// Bookmark roots never count as rows.
bool RowIsLive(LocalStore& store, const std::string& rowId);

// --- Pinned scope and pinned rows.
const char* PinnedScopeName(PinnedScope scope);
// Exactly "space", "profile" or "app"; `out` is untouched otherwise.
bool ParsePinnedScope(const std::string& text, PinnedScope& out);
// Re-scopes the pinned rows around the given profile and Space; false when
// closed, unchanged or not saved.
bool SetPinnedScope(LocalStore& store, PinnedScope scope, const std::string& profileId,
                    const std::string& spaceId);
// The scope's entries in order; a split pair is one row.
std::vector<LocalStoreTabRow> ListPinnedRows(LocalStore& store, const std::string& profileId,
                                             const std::string& spaceId, RowFaviconForm form);
// Appended at the end of its scope's list. The new id; empty on failure.
std::string AddPinnedRow(LocalStore& store, const std::string& profileId,
                         const std::string& spaceId, const std::string& title,
                         const std::string& url, const std::string& favicon,
                         int32_t faviconWidth, int32_t faviconHeight,
                         const std::string& requestedId = std::string());

// --- Bookmark and folder rows.
// The direct children of a folder ("" : the Space's root), in list order.
std::vector<LocalStoreTabRow> ListFolderRows(LocalStore& store, const std::string& profileId,
                                             const std::string& spaceId,
                                             const std::string& folderId, RowFaviconForm form);
// Every folder's direct children at once, by the folder's id ("" : the
// Space's root), each list the items ListFolderRows makes its rows of, in
// its order: one pass over the store for a reader that visits the whole
// tree. The items are the store's own, valid until it next changes.
std::map<std::string, std::vector<const LocalStoreItem*>> ListFolderTreeItems(
    const LocalStore& store, const std::string& profileId, const std::string& spaceId);
// Every bookmark and folder of the Space (its root excluded), flat, by id.
std::vector<LocalStoreTabRow> ListSpaceBookmarkRows(LocalStore& store,
                                                    const std::string& profileId,
                                                    const std::string& spaceId,
                                                    RowFaviconForm form);
// The last child of `parentId` ("" or not a folder: the Space's root), or
// the child at `index` when one is given. The new id; empty on failure.
std::string AddBookmarkRow(LocalStore& store, const std::string& profileId,
                           const std::string& spaceId, const std::string& parentId,
                           const std::string& title, const std::string& url, bool isFolder,
                           const std::string& favicon, int32_t faviconWidth,
                           int32_t faviconHeight, int32_t source = 0,
                           const std::string& requestedId = std::string(),
                           std::optional<int32_t> index = std::nullopt);

// --- Edits, moves and deletes.
bool SetRowTitle(LocalStore& store, const std::string& rowId, const std::string& title);
// Folders and pinned rows; "" is the default icon. False when unchanged.
bool SetRowIcon(LocalStore& store, const std::string& rowId, const std::string& icon);
// Drops the old page's favicon.
bool SetRowUrl(LocalStore& store, const std::string& rowId, const std::string& url);
bool SetRowPaneFavicon(LocalStore& store, const std::string& rowId, bool secondPane,
                       const std::string& favicon, int32_t width, int32_t height);
// Pinned rows within their list, bookmarks and folders within their folder.
bool MoveRowToIndex(LocalStore& store, const std::string& rowId, int32_t index);
// A bookmark or folder into a folder of its own Space ("" : the root); a
// negative index appends.
bool MoveRowToFolder(LocalStore& store, const std::string& rowId, const std::string& folderId,
                     int32_t index);
// A pinned row with its split partner, a folder with everything inside it.
bool DeleteRow(LocalStore& store, const std::string& rowId);
// Every row of the Space with the Space itself; its URL rules are kept as
// deleted.
bool DeleteSpaceRows(LocalStore& store, const std::string& spaceId);
// The Space and its rows move to the profile.
bool RebindSpaceRows(LocalStore& store, const std::string& spaceId, const std::string& profileId);

// --- Split rows.
// A non-empty second url sets the second pane, an empty one removes it. A
// pinned row keeps the second pane in a partner row: `partnerId` is the id a
// new partner takes, or the free pinned row right after this one to reuse.
bool MakeSplitRow(LocalStore& store, const std::string& rowId, const std::string& secondUrl,
                  const std::string& secondTitle, const std::string& secondFavicon,
                  int32_t faviconWidth, int32_t faviconHeight,
                  const std::string& partnerId = std::string());
// The third and fourth panes; panes without url are skipped.
bool SetRowExtraPanes(LocalStore& store, const std::string& rowId,
                      const std::vector<ExtraPane>& panes);
// False when unchanged or the row is no split.
bool SetRowLayout(LocalStore& store, const std::string& rowId, const std::string& layout);
// Exchanges the first two panes; the id the row is listed under afterwards,
// empty on failure.
std::string SwapRowPanes(LocalStore& store, const std::string& rowId);

// --- Tree helpers.
// Whether `ancestorId` is a folder above the row. Uses the store's bounded
// ancestor walk, which also ends on a parent chain that loops.
bool IsRowDescendantOf(LocalStore& store, const std::string& ancestorId, const std::string& rowId);
// Copies a bookmark or a folder with everything inside it, children in list
// order, under `parentId` ("" : the Space's root) of another profile and
// Space. Each row is copied once, so a looping tree ends. The new id of the
// top copy; "" when that could not be made (children that fail are skipped).
// `row` must carry its favicons as text.
std::string CopyBookmarkTree(LocalStore& store, const LocalStoreTabRow& row,
                             const std::string& profileId, const std::string& spaceId,
                             const std::string& parentId);

}  // namespace ixo_client
