// Painting of the sidebar from the records of the last refresh pass: the
// pinned tiles, the Space root row and bookmark rows under the upper clip, the
// separator and new-tab rows, group containers and headers, tab rows with
// their split panes, the strip's tabs and chips, and the keyboard focus ring.
// Reads the state and changes nothing; UI thread.
#pragma once

#include "ixo_sidebar_layout.h"
#include "ixo_sidebar_shape_cache.h"
#include "ixo_theme.h"

#include <functional>

namespace ixo_client {

// Not owned: the first three the view keeps per DPI, the last two are the
// shell's. Null fonts use the DC's font; titles are drawn in the DC's font.
struct SidebarFonts {
  HFONT regular = nullptr;
  HFONT bold = nullptr;
  HFONT semibold = nullptr;
  HFONT groupTitle = nullptr;
  // Its height is the size of the glyphs drawn as icon-font text.
  HFONT icon = nullptr;
};

// 1 tab row, 2 pinned cell, 3 bookmark row, 4 Space root row, 5 group
// header, 8 new-tab row; 0 nothing hot.
struct SidebarHotItem {
  int kind = 0;
  int index = -1;
};

// What painting reads of a running drag; all unset without one.
struct SidebarPaintDrag {
  bool active = false;
  // 2 over the pinned grid, 3 over the bookmarks, else another band.
  int band = 0;
  // The bookmark folder the drop would enter; empty when none.
  std::string folderGuid;
  // The drop would enter the collapsed Space root.
  bool intoSpaceRoot = false;
  // The gap the drop would fill in the bookmark rows; -1 when none.
  int gapIndex = -1;
  // How far everything below the pinned grid has moved down (vertical).
  int bandOffset = 0;
  // The dragged item in its list: 1 a tab row, 2 a pinned cell, 3 a bookmark
  // row (the last two in the vertical layout only); 0 none. The drag picture
  // shows it, so it is painted only in a capture pass, after its list.
  int liftedKind = 0;
  int liftedIndex = -1;
  // The pass paints the picture the drag takes of the lifted item: no
  // scrollbars, strip bottom line or focus ring.
  bool capture = false;
};

inline constexpr int kAgentDotWorking = 1;
inline constexpr int kAgentDotLeased = 2;

struct SidebarPaintContext {
  const SidebarViewState& state;
  const SidebarLayoutRects& rects;
  const IxoPalette& palette;
  int dpi = 96;
  SidebarFonts fonts;
  SidebarHotItem hot;
  // Not owned; may be null (shapes are then drawn directly).
  SidebarShapeCache* shapes = nullptr;
  // Of the overlay scrollbar thumbs, 0 (hidden) to 1.
  double scrollbarVisibility = 0.0;
  // The outgoing Space's pass of a Space switch: no active-tab arrow.
  bool snapshotPass = false;
  // The pointer is on the hot item's surface badge.
  bool badgeHovered = false;
  // The separator's clear-tabs button (empty: hidden) and its sweep phase,
  // 0 to 1 while the sweep plays, else negative.
  RECT clearTabsButton{};
  double clearTabsPhase = -1.0;
  SidebarPaintDrag drag;
  // Site activity of a URL: its kind (1 and 4 show a dot on a pinned tile)
  // and the line shown under a bookmark's title. Unset: none.
  std::function<int(const std::string& url)> siteActivityKind;
  std::function<std::wstring(const std::string& url)> siteActivityLabel;
  // The dot of a tab an agent works in: 0 none, kAgentDotWorking, or
  // kAgentDotLeased for a tab held on a long lease. Unset: none.
  std::function<int(int tabId)> agentDot;
  // The favicon of the peek surface of a tab; unset or false: none.
  std::function<bool(int tabId, SidebarPixels* out)> surfaceFavicon;
  // Not owned; may be null. The strip's active tab is filled and lettered
  // with it: the page's colours.
  const IxoPalette* activeTabPalette = nullptr;
  // Not owned; may be null (then the pass's palette). Surface badges take
  // the window's colours, also in the outgoing Space's pass of a switch.
  const IxoPalette* badgePalette = nullptr;
  // The preferences: a bar under open items, faded icons of unloaded tabs.
  bool openIndicators = false;
  bool dimUnloaded = true;
};

void PaintSidebar(HDC dc, const SidebarPaintContext& context);
// The rectangle of an item for the focus ring, hit or reveal; empty when the
// key names nothing shown.
// A rounded hint: filled and outlined in accent while highlighted, else
// dashed; the glyph above the label (stacked) or left of it.
void PaintHintTile(HDC dc, const RECT& rect, bool highlighted, const wchar_t* glyph,
                   int glyphSize, const std::wstring& label, bool stacked,
                   const IxoPalette& palette, int dpi, HFONT font = nullptr);
RECT SidebarKeyRect(const SidebarViewState& state, const SidebarItemKey& key);
// The favicon (premultiplied BGRA) in the box; without Direct2D composed
// over `background`. A lettered placeholder in `fallback` colour when there
// are no pixels.
void DrawFaviconBitmap(HDC dc, const RECT& box, const SidebarPixels& favicon,
                       const std::wstring& title, COLORREF fallback, COLORREF background,
                       SidebarShapeCache* shapes = nullptr, float opacity = 1.0f);

}  // namespace ixo_client
