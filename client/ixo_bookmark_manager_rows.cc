/*
 * Turns the coordinator's folder listings into the flat rows of the bookmark manager and works out
 * their geometry and drop targets, without holding state between calls. Rows come either from a
 * walk of the expanded tree or from a search through all folders. LayoutBookmarkRows then gives
 * them their rectangles, which ComputeBookmarkDropTarget needs for its hit test, so layout has to
 * run first. The helpers for dragging rely on the order of the walk, in which a folder stands
 * before its contents.
 */
#include "ixo_bookmark_manager_rows.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <set>

#include "ixo_sidebar_model_host.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// Sizes at 96 dpi; the layout functions scale them before use.
constexpr int kHeader = 64;
constexpr int kMargin = 24;
constexpr int kRowHeight = 32;
constexpr int kExpander = 14;
constexpr int kIndent = 18;

// MulDiv rounds to the nearest whole number: at 120 dpi 32 becomes 40, and 14 becomes 18 from
// 17.5. A dpi of zero or less counts as 96.
int ScaleAt(int v, int dpi) { return MulDiv(v, dpi > 0 ? dpi : 96, 96); }

bool IsAscii(std::string_view text) {
  // Read as unsigned, since a signed char would make bytes from 0x80 up negative and let them pass
  // as ASCII.
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// towlower of an ASCII unit, without the library call.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Right and bottom edges are outside, so a point on the border of two rows hits just the lower
// one.
bool Inside(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

// Lowers one UTF-16 unit at a time, which keeps the length. Query and text must be lowered the
// same way to be comparable.
std::wstring LowerEachUnit(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(c));
  return out;
}

// Expects a query that is already lowered. A single unit from 0x80 up rules out the byte
// comparison in FoundIn.
BookmarkSearchQuery::BookmarkSearchQuery(const std::wstring& lowered_query)
    : lowered_(lowered_query) {
  for (wchar_t c : lowered_) ascii_ = ascii_ && c < 0x80;
}

bool BookmarkSearchQuery::FoundIn(std::string_view utf8) const {
  // Empty text matches nothing, and an empty query matches any other text. This also keeps
  // lowered_[0] below from reading an empty query.
  if (utf8.empty() || lowered_.empty()) return !utf8.empty() && lowered_.empty();
  // When both sides are ASCII, one byte is one character and the text is compared in place,
  // without a conversion or an allocation for each field.
  if (ascii_ && IsAscii(utf8)) {
    const size_t n = lowered_.size();
    if (n > utf8.size()) return false;
    const char first = static_cast<char>(lowered_[0]);
    // The bound is written as a sum, so nothing is subtracted from an unsigned size. Looking for
    // "mark" in "Bookmarks" allows starts 0 to 5 and succeeds at 4.
    for (size_t at = 0; at + n <= utf8.size(); ++at) {
      if (LowerAscii(utf8[at]) != first) continue;
      size_t k = 1;
      while (k < n && LowerAscii(utf8[at + k]) == static_cast<char>(lowered_[k])) ++k;
      if (k == n) return true;
    }
    return false;
  }
  return LowerEachUnit(Utf8ToWide(std::string(utf8))).find(lowered_) != std::wstring::npos;
}

// Each field is searched on its own, so a query cannot match across the end of a title and the
// start of an address.
bool BookmarkSearchQuery::Matches(const SidebarRow& item) const {
  // A folder's stored address is only its placeholder: it is found by its name, as the store finds it.
  if (item.isFolder) return FoundIn(item.title);
  if (FoundIn(item.title) || FoundIn(item.url) || FoundIn(item.secondaryTitle) ||
      FoundIn(item.secondaryUrl)) {
    return true;
  }
  for (const SidebarRowPane& pane : item.extraPanes) {
    if (FoundIn(pane.title) || FoundIn(pane.url)) return true;
  }
  return false;
}

// Takes the item by value and moves out of that copy, so the caller's listing stays whole.
// childCount and expanded are left for the caller to fill in.
BookmarkManagerRow BookmarkManagerRowFrom(SidebarRow item, const std::string& parent_id,
                                          int depth) {
  BookmarkManagerRow row;
  row.id = std::move(item.id);
  row.parentId = parent_id;
  // Has to come before the url is moved out below, because an untitled item shows its address.
  row.title = Utf8ToWide(item.title.empty() ? item.url : item.title);
  row.url = std::move(item.url);
  row.secondaryTitle = Utf8ToWide(item.secondaryTitle);
  row.secondaryUrl = std::move(item.secondaryUrl);
  row.iconName = std::move(item.icon);
  row.isFolder = item.isFolder;
  row.depth = depth;
  row.favicon = std::move(item.favicon);
  row.faviconWidth = item.faviconWidth;
  row.faviconHeight = item.faviconHeight;
  row.secondaryFavicon = std::move(item.secondaryFavicon);
  row.secondaryFaviconWidth = item.secondaryFaviconWidth;
  row.secondaryFaviconHeight = item.secondaryFaviconHeight;
  for (SidebarRowPane& pane : item.extraPanes) {
    row.extraPanes.push_back({std::move(pane.url), Utf8ToWide(pane.title), std::move(pane.favicon),
                              pane.faviconWidth, pane.faviconHeight});
  }
  return row;
}

// The walks below keep their own stack of folder listings: a chain of
// folders nested thousands deep (a store or sync can hold one) must not run
// the thread out of stack, and a folder met twice (a loop from a damaged
// store) is not walked again.
namespace {

// One level of a walk: the listing of a folder and the index of the item to visit next. folderId
// becomes the parentId of the rows made from it.
struct FolderFrame {
  std::string folderId;
  int depth = 0;
  std::vector<SidebarRow> items;
  size_t next = 0;
};

}  // namespace

// Appends the tree in display order: an expanded folder F holding a and b, followed by c, gives F,
// a, b, c at depths 0, 1, 1, 0. Collapsed folders are listed too, for their child count, but not
// entered.
void AppendBookmarkFolderRows(const BookmarkFolderListing& list, const std::string& folder_id,
                              int depth, const std::set<std::string>& expanded,
                              std::vector<BookmarkManagerRow>* out) {
  if (!list) return;
  // Starts with the folder itself, so a loop back to it yields a row but no second walk.
  std::set<std::string> walked{folder_id};
  std::vector<FolderFrame> stack;
  stack.push_back(FolderFrame{folder_id, depth, list(folder_id), 0});
  while (!stack.empty()) {
    // This reference holds only until the next push onto the stack, which may move the frames; the
    // push is therefore the last step of each turn.
    FolderFrame& frame = stack.back();
    if (frame.next >= frame.items.size()) {
      stack.pop_back();
      continue;
    }
    const SidebarRow& item = frame.items[frame.next++];
    BookmarkManagerRow row = BookmarkManagerRowFrom(item, frame.folderId, frame.depth);
    std::vector<SidebarRow> children;
    if (row.isFolder) {
      children = list(row.id);
      row.childCount = static_cast<int>(children.size());
      row.expanded = expanded.count(row.id) != 0;
    }
    const bool descend = row.isFolder && row.expanded && walked.insert(row.id).second;
    // Taken before the row is moved into the output.
    std::string id = row.id;
    const int childDepth = frame.depth + 1;
    out->push_back(std::move(row));
    if (descend) stack.push_back(FolderFrame{std::move(id), childDepth, std::move(children), 0});
  }
}

// Appends matches from the whole subtree at depth 0. Folders are entered whether or not they match
// or are expanded, and each match keeps its real parent.
void AppendBookmarkSearchMatches(const BookmarkFolderListing& list, const std::string& folder_id,
                                 const std::wstring& lowered_query,
                                 std::vector<BookmarkManagerRow>* out) {
  if (!list) return;
  const BookmarkSearchQuery query(lowered_query);
  // Each folder is listed once, for its count and its own search alike.
  std::set<std::string> walked{folder_id};
  std::vector<FolderFrame> stack;
  stack.push_back(FolderFrame{folder_id, 0, list(folder_id), 0});
  while (!stack.empty()) {
    FolderFrame& frame = stack.back();
    if (frame.next >= frame.items.size()) {
      stack.pop_back();
      continue;
    }
    const SidebarRow& item = frame.items[frame.next++];
    const bool matches = query.Matches(item);
    if (!item.isFolder) {
      if (matches) out->push_back(BookmarkManagerRowFrom(item, frame.folderId, 0));
      continue;
    }
    // A folder met again can still match, but is not listed again and so shows a count of 0.
    const bool descend = walked.insert(item.id).second;
    std::vector<SidebarRow> children = descend ? list(item.id) : std::vector<SidebarRow>{};
    if (matches) {
      BookmarkManagerRow row = BookmarkManagerRowFrom(item, frame.folderId, 0);
      row.childCount = static_cast<int>(children.size());
      out->push_back(std::move(row));
    }
    if (descend) stack.push_back(FolderFrame{item.id, 0, std::move(children), 0});
  }
}

// Places the controls from the right edge leftwards, each measured from the one before: search
// field, new folder, import.
BookmarkHeaderLayout ComputeBookmarkHeader(const RECT& client, int dpi) {
  auto S = [dpi](int v) { return ScaleAt(v, dpi); };
  BookmarkHeaderLayout h;
  const int centre = client.top + S(kHeader) / 2;
  h.title = RECT{client.left + S(kMargin), client.top, client.left + S(kMargin) + S(300),
                 client.top + S(kHeader)};
  const int searchRight = client.right - S(kMargin);
  h.searchBox = RECT{searchRight - S(260), centre - S(14), searchRight, centre - S(14) + S(28)};
  const int newRight = h.searchBox.left - S(12);
  h.newFolder = RECT{newRight - S(104), centre - S(14), newRight, centre + S(14)};
  const int importRight = h.newFolder.left - S(8);
  const int importLeft = importRight - S(104);
  // Import gets a rectangle only if it leaves room for the title. At 96 dpi, with the client
  // starting at 0, its left edge is the width less 512 and must reach 154, so it appears from a
  // width of 666.
  if (importLeft >= client.left + S(kMargin) + S(130)) {
    h.import = RECT{importLeft, centre - S(14), importRight, centre + S(14)};
  }
  h.divider = RECT{client.left + S(kMargin), client.top + S(kHeader) - 1,
                   client.right - S(kMargin), client.top + S(kHeader)};
  return h;
}

// Returns the offset it really used, for the caller to keep. Twenty rows at 96 dpi in a client 400
// high need 64 + 640, so an offset of 500 comes back as 304; if everything fits it is 0.
int LayoutBookmarkRows(std::vector<BookmarkManagerRow>* rows, const RECT& client, int offset,
                       int dpi) {
  auto S = [dpi](int v) { return ScaleAt(v, dpi); };
  const int count = static_cast<int>(rows->size());
  const int most =
      std::max<int>(0, S(kHeader) + S(kRowHeight) * count - (client.bottom - client.top));
  offset = std::clamp(offset, 0, most);
  // Scrolled rows get rectangles that reach under the header, so hit tests have to check the list
  // area as well.
  int y = client.top + S(kHeader) - offset;
  for (BookmarkManagerRow& row : *rows) {
    row.rowRect = RECT{client.left + S(kMargin), y, client.right - S(kMargin), y + S(kRowHeight)};
    const int left = row.rowRect.left + S(4) + S(kIndent) * row.depth;
    row.expanderRect = RECT{left, y + (S(kRowHeight) - S(kExpander)) / 2, left + S(kExpander),
                            y + (S(kRowHeight) + S(kExpander)) / 2};
    y += S(kRowHeight);
  }
  return offset;
}

// Keeps the topmost selected rows, in row order. With F selected, G inside it and a selected x
// inside G, F is a root, G is covered through F and x through G, so the result is F alone. This
// needs parents to come before their children.
std::vector<std::string> BookmarkDraggedRootIds(const std::vector<BookmarkManagerRow>& rows,
                                                const std::set<std::string>& selected) {
  std::vector<std::string> roots;
  std::set<std::string> covered;
  for (const BookmarkManagerRow& row : rows) {
    if (covered.count(row.parentId)) {
      if (row.isFolder) covered.insert(row.id);
      continue;
    }
    if (!selected.count(row.id)) continue;
    roots.push_back(row.id);
    if (row.isFolder) covered.insert(row.id);
  }
  return roots;
}

BookmarkManagerDropTarget ComputeBookmarkDropTarget(const std::vector<BookmarkManagerRow>& rows,
                                             POINT point, const RECT& list_area,
                                             const std::vector<std::string>& dragged) {
  BookmarkManagerDropTarget t;
  if (rows.empty()) return t;
  std::map<std::string, std::string> parents;
  for (const BookmarkManagerRow& row : rows) parents[row.id] = row.parentId;
  const std::set<std::string> carried(dragged.begin(), dragged.end());

  int hit = -1;
  // Rows scrolled under the header keep their rectangles, so the point must also lie in the list.
  if (Inside(list_area, point)) {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (Inside(rows[i].rowRect, point)) {
        hit = static_cast<int>(i);
        break;
      }
    }
  }
  if (hit >= 0) {
    const BookmarkManagerRow& row = rows[hit];
    const int h = row.rowRect.bottom - row.rowRect.top;
    const int y = point.y - row.rowRect.top;
    const int quarter = h / 4, half = h / 2;
    t.lineX = row.rowRect.left;
    // The middle half of a folder takes the drop inside. In a row 32 high, 0 to 7 is in front, 8
    // to 23 inside and 24 to 31 behind; a bookmark splits at 16.
    if (row.isFolder && y >= quarter && y < h - quarter) {
      t.parentId = row.id;
      t.intoRow = hit;
    } else if (y < half) {
      t.parentId = row.parentId;
      t.beforeId = row.id;
      t.lineY = row.rowRect.top;
    } else {
      t.parentId = row.parentId;
      t.lineY = row.rowRect.bottom;
      // Dropping behind a row means in front of its next sibling. Deeper rows are the contents of
      // an open folder and are skipped; a shallower one ends the parent, leaving beforeId empty
      // for the end.
      for (size_t k = static_cast<size_t>(hit) + 1; k < rows.size(); ++k) {
        if (rows[k].depth < row.depth) break;
        if (rows[k].depth == row.depth) {
          t.beforeId = rows[k].id;
          break;
        }
      }
    }
  } else if (point.y >= rows.back().rowRect.bottom) {
    // Below the last row both ids stay empty, which stands for the end of the top level.
    t.lineY = rows.back().rowRect.bottom;
    t.lineX = rows.front().rowRect.left;
  } else {
    return t;
  }

  // Neither the target folder nor any folder above it may be carried: a
  // folder dropped into its own subtree would detach it from the tree.
  std::set<std::string> seen;
  // Climbs from the target through the parents of the listed rows and stops at the top, at a
  // folder without a row, or at one already seen, so a loop cannot hang it. Carrying F and
  // pointing into its subfolder G climbs from G to F and refuses the drop.
  for (std::string at = t.parentId; !at.empty() && seen.insert(at).second;) {
    if (carried.count(at)) return BookmarkManagerDropTarget{};
    const auto up = parents.find(at);
    if (up == parents.end()) break;
    at = up->second;
  }
  // A carried row cannot serve as the anchor, since it moves itself. With siblings A, B, C, D and
  // B and C carried, a drop in front of B goes on to C and then to D; with no sibling left the
  // anchor is empty.
  while (!t.beforeId.empty() && carried.count(t.beforeId)) {
    auto it = std::find_if(rows.begin(), rows.end(),
                           [&](const BookmarkManagerRow& r) { return r.id == t.beforeId; });
    std::string next;
    if (it != rows.end()) {
      for (++it; it != rows.end(); ++it) {
        if (it->parentId == t.parentId) {
          next = it->id;
          break;
        }
      }
    }
    t.beforeId = next;
  }
  // Set last, so the early returns above hand back a target not marked valid here.
  t.valid = !dragged.empty();
  if (!t.valid) return BookmarkManagerDropTarget{};
  return t;
}

}  // namespace ixo_client
