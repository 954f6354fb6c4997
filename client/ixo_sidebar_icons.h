// Small icons the sidebar draws itself: the three-bar list glyph of the
// reader. Drawing only; UI thread.
#pragma once

#include "ixo_windows.h"

namespace ixo_client {

// An outlined box holding three bars, sized from the rectangle's shorter
// side; nothing in a rectangle too small to show the box.
void DrawListGlyph(HDC dc, const RECT& rect, COLORREF colour, int dpi);

}  // namespace ixo_client
