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

// Not owned; the view keeps them per DPI. Null fonts use the DC's font.
struct SidebarFonts {
  HFONT regular = nullptr;
  HFONT bold = nullptr;
  HFONT semibold = nullptr;
};

// 1 tab row, 2 pinned cell, 3 bookmark row, 4 Space root row, 5 group
// header, 8 new-tab row; 0 nothing hot.
struct SidebarHotItem {
  int kind = 0;
  int index = -1;
};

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
  // The favicon of the peek surface of a tab; unset or false: none.
  std::function<bool(int tabId, SidebarPixels* out)> surfaceFavicon;
};

void PaintSidebar(HDC dc, const SidebarPaintContext& context);
// The rectangle of an item for the focus ring, hit or reveal; empty when the
// key names nothing shown.
RECT SidebarKeyRect(const SidebarViewState& state, const SidebarItemKey& key);
// The favicon (premultiplied BGRA) scaled into the box; a lettered
// placeholder in `fallback` colour when there are no pixels.
void DrawFaviconBitmap(HDC dc, const RECT& box, const SidebarPixels& favicon,
                       const std::wstring& title, COLORREF fallback,
                       SidebarShapeCache* shapes = nullptr);

}  // namespace ixo_client
