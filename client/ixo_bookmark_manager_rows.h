// The bookmark manager's rows: the Space's bookmark tree flattened with
// collapsed folders left out, or the flat list of search matches, each read
// through a folder lister; the row and header geometry; the items a drag
// carries and where they would land. Pure functions; UI thread callers.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ixo_client {

struct SidebarRow;

struct BookmarkManagerPane {
  std::string url;
  std::wstring title;
  std::vector<uint8_t> favicon;
  int32_t width = 0;
  int32_t height = 0;
};

struct BookmarkManagerRow {
  std::string id;
  std::string parentId;  // "" the Space's bookmark root.
  std::wstring title;    // The URL when the item has no title.
  std::string url;       // "" for folders.
  std::wstring secondaryTitle;
  std::string secondaryUrl;  // "" unless a split bookmark.
  std::string iconName;
  bool isFolder = false;
  int depth = 0;
  bool expanded = false;
  int childCount = 0;
  std::vector<uint8_t> favicon;
  int32_t faviconWidth = 0;
  int32_t faviconHeight = 0;
  std::vector<uint8_t> secondaryFavicon;
  int32_t secondaryFaviconWidth = 0;
  int32_t secondaryFaviconHeight = 0;
  std::vector<BookmarkManagerPane> extraPanes;
  RECT rowRect{};
  RECT expanderRect{};
};

struct BookmarkManagerDropTarget {
  bool valid = false;
  std::string parentId;
  std::string beforeId;  // "" at the end of the parent.
  int intoRow = -1;      // The folder row a drop goes into, -1 none.
  int lineY = 0;
  int lineX = 0;
};

using BookmarkFolderListing = std::function<std::vector<SidebarRow>(const std::string& folder_id)>;

// Depth-first pre-order of the tree below `folder_id`; only expanded
// folders show their contents.
void AppendBookmarkFolderRows(const BookmarkFolderListing& list, const std::string& folder_id,
                              int depth, const std::set<std::string>& expanded,
                              std::vector<BookmarkManagerRow>* out);
// Every item below `folder_id` whose title, URL or pane texts contain
// `lowered_query` (already lower-cased per unit), flat, in tree order. The
// query is plain text: no character has a special meaning.
void AppendBookmarkSearchMatches(const BookmarkFolderListing& list, const std::string& folder_id,
                                 const std::wstring& lowered_query,
                                 std::vector<BookmarkManagerRow>* out);
// Every UTF-16 unit through towlower.
std::wstring LowerEachUnit(std::wstring_view text);

// A search text, lower-cased per unit, looked for in UTF-8 titles and
// addresses; plain ASCII texts are compared where they lie, without a copy.
class BookmarkSearchQuery {
 public:
  explicit BookmarkSearchQuery(const std::wstring& lowered_query);
  // An empty query is found in every non-empty text.
  bool FoundIn(std::string_view utf8) const;
  // The item's title, URL or any pane's texts; a folder's title only.
  bool Matches(const SidebarRow& item) const;

 private:
  std::wstring lowered_;
  bool ascii_ = true;
};

// The manager's row of a listed item, its texts and pixels taken over.
BookmarkManagerRow BookmarkManagerRowFrom(SidebarRow item, const std::string& parent_id,
                                          int depth);

// The header's parts for a client rectangle at `dpi`; the import button is
// empty when it would come closer than 24 + 130 to the left edge.
struct BookmarkHeaderLayout {
  RECT title{};
  RECT searchBox{};
  RECT newFolder{};
  RECT import{};
  RECT divider{};
};
BookmarkHeaderLayout ComputeBookmarkHeader(const RECT& client, int dpi);

// Clamps the scroll offset for the rows and gives each its rectangles;
// returns the clamped offset.
int LayoutBookmarkRows(std::vector<BookmarkManagerRow>* rows, const RECT& client, int offset,
                       int dpi);

// The selected rows that lie inside no other selected folder, display order.
std::vector<std::string> BookmarkDraggedRootIds(const std::vector<BookmarkManagerRow>& rows,
                                                const std::set<std::string>& selected);
// Where the dragged items would land for a point (client coordinates); a
// folder can never go into itself or below itself.
BookmarkManagerDropTarget ComputeBookmarkDropTarget(const std::vector<BookmarkManagerRow>& rows,
                                             POINT point, const RECT& list_area,
                                             const std::vector<std::string>& dragged);

}  // namespace ixo_client
