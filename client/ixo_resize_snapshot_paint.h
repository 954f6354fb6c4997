// Paints the page picture taken when a sidebar-width drag began, stretched
// into the current content rectangle of the shell window's back buffer and
// made opaque there, so the backdrop pass leaves it alone. UI thread; paints
// nothing without a snapshot DC.
#pragma once

#include "ixo_layer_window.h"
#include "ixo_windows.h"

namespace ixo_client {

// `buffer` is the window's 32-bit top-down back buffer; `content` the layout's
// content rectangle; `snapshot`/`source` the drag-start picture.
// Stretches `source` of `from` onto `target` of `to` with HALFTONE, leaving the
// DC's stretch mode and brush origin as they were.
void StretchHalftone(HDC to, const RECT& target, HDC from, const RECT& source);
void PaintResizeSnapshot(DibCanvas* buffer, const RECT& content, HDC snapshot,
                         const RECT& source);

}  // namespace ixo_client
