// Icons the sidebar paints on its rows: a bookmark folder's icon (its chosen
// built-in icon, else the plain folder, open or closed) and the badge that
// marks an item with a side surface (peek or reader). Drawing only; UI thread.
#pragma once

#include "ixo_sidebar_records.h"
#include "ixo_sidebar_shape_cache.h"
#include "ixo_theme.h"

#include <string>

namespace ixo_client {

// The icon as a square of the rectangle's shorter side, centred; a name that
// is no folder icon draws the plain folder.
void DrawSidebarFolderIcon(HDC dc, const RECT& rect, const std::string& iconName,
                           COLORREF colour, bool open);

struct SidebarBadge {
  // kSurfacePeek or kSurfaceReader; kSurfaceNone draws nothing.
  int kind = kSurfaceNone;
  // The pointer is on it: it shows the close glyph.
  bool hovered = false;
  // What the badge sits on, for its shadow.
  COLORREF under = 0;
  // The peek surface's favicon; null or empty for the peek glyph.
  const SidebarPixels* favicon = nullptr;
  int sizeDip = 20;
};

// A rounded square of the badge size centred in the box.
void PaintSurfaceBadge(HDC dc, const RECT& box, const SidebarBadge& badge,
                       const IxoPalette& palette, int dpi, SidebarShapeCache* shapes);

}  // namespace ixo_client
