// Tab rows as the undo of Space edits reads and writes them: the converted
// form of one pinned, bookmark or folder row of the account's LocalStore, and
// row operations over that store, made of LocalStore row operations (each all
// or nothing, saved by the store). UI thread; a closed store answers empty
// lists, absent rows, empty ids and false.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ixo_local_store.h"

namespace ixo_client {

// One extra pane of a split bookmark row.
struct TabRowPane {
  std::string url;
  std::string title;
  std::string favicon;
  int32_t faviconWidth = 0;
  int32_t faviconHeight = 0;
  bool operator==(const TabRowPane&) const = default;
};

// The split data that travels with a row unchanged.
struct TabRowSplit {
  std::string secondaryUrl;
  std::string secondaryTitle;
  std::string secondaryFavicon;
  int32_t secondaryFaviconWidth = 0;
  int32_t secondaryFaviconHeight = 0;
};

struct LocalStoreTabRow {
  std::string guid;
  int32_t kind = kItemBookmark;
  std::string title;
  // Empty for a folder.
  std::string url;
  // Position among its siblings.
  int32_t index = 0;
  std::string profileId;
  std::string spaceId;
  // Empty at a Space's root, for pinned rows and when the parent is missing.
  std::string parentGuid;
  std::string secondaryUrl;
  std::string secondaryTitle;
  std::vector<TabRowPane> panes;
  // Empty for the default icon.
  std::string icon;
  std::string layout;
  std::string favicon;
  int32_t faviconWidth = 0;
  int32_t faviconHeight = 0;
  std::string secondaryFavicon;
  int32_t secondaryFaviconWidth = 0;
  int32_t secondaryFaviconHeight = 0;
};

// The pinned rows of the store's current scope for that profile and Space.
std::vector<LocalStoreTabRow> ListPinnedRows(LocalStore& store, const std::string& profileId,
                                             const std::string& spaceId);
// Every bookmark and folder row of the Space (its hidden root excluded), flat.
std::vector<LocalStoreTabRow> ListSpaceBookmarkRows(LocalStore& store,
                                                    const std::string& profileId,
                                                    const std::string& spaceId);
// The rows directly inside a folder ("" : the Space's root), in list order.
std::vector<LocalStoreTabRow> ListFolderRows(LocalStore& store, const std::string& profileId,
                                             const std::string& spaceId,
                                             const std::string& folderId);
std::optional<LocalStoreTabRow> GetRow(LocalStore& store, const std::string& rowId);
bool RowIsLive(LocalStore& store, const std::string& rowId);

// New row ids; empty on failure.
std::string AddPinnedRow(LocalStore& store, const std::string& profileId,
                         const std::string& spaceId, const std::string& title,
                         const std::string& url, const std::string& favicon,
                         int32_t faviconWidth, int32_t faviconHeight);
// `parentId` "" is the Space's root.
std::string AddBookmarkRow(LocalStore& store, const std::string& profileId,
                           const std::string& spaceId, const std::string& parentId,
                           const std::string& title, const std::string& url, bool isFolder,
                           const std::string& favicon, int32_t faviconWidth,
                           int32_t faviconHeight);

// A split row keeps its panes beside the primary URL (a pinned row in a
// linked pinned row of its list); an empty secondary URL makes the row a plain
// one again.
bool MakeSplitRow(LocalStore& store, const std::string& rowId, const TabRowSplit& split);
// Panes 2 and 3 of a split row; a pinned row without its linked row takes
// only an empty list.
bool SetRowExtraPanes(LocalStore& store, const std::string& rowId,
                      const std::vector<TabRowPane>& panes);
// A pinned row with its linked row, or a bookmark or folder with everything
// inside it; false when missing.
bool DeleteRow(LocalStore& store, const std::string& rowId);
bool SetRowTitle(LocalStore& store, const std::string& rowId, const std::string& title);
bool SetRowUrl(LocalStore& store, const std::string& rowId, const std::string& url);
// "" restores the default icon.
bool SetRowIcon(LocalStore& store, const std::string& rowId, const std::string& icon);
bool SetRowLayout(LocalStore& store, const std::string& rowId, const std::string& layout);
// A pinned row to an index of its list.
bool MoveRowToIndex(LocalStore& store, const std::string& rowId, int32_t index);
// A bookmark or folder row into the folder ("" : its Space's root) at the index.
bool MoveRowToFolder(LocalStore& store, const std::string& rowId, const std::string& folderId,
                     int32_t index);

// Whether `ancestorId` is a folder above the row. Uses the store's bounded
// ancestor walk, which also ends on a parent chain that loops.
bool IsRowDescendantOf(LocalStore& store, const std::string& ancestorId, const std::string& rowId);
// Copies a bookmark or a folder with everything inside it, children in list
// order, under `parentId` ("" : the Space's root) of another profile and
// Space. Each row is copied once, so a looping tree ends. The new id of the
// top copy; "" when that could not be made (children that fail are skipped).
std::string CopyBookmarkTree(LocalStore& store, const LocalStoreTabRow& row,
                             const std::string& profileId, const std::string& spaceId,
                             const std::string& parentId);

}  // namespace ixo_client
