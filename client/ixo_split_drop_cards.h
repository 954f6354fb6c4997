// The overlay a tab dragged over the page content shows: a row of small
// split-layout cards at the top of the content and the part of it where the
// tab would land, highlighted. One process-wide click-through layered child
// of the shell window under the drag, repainted only when the state the drag
// sends changes. UI thread only.
#pragma once

#include "ixo_drag_image.h"
#include "ixo_sidebar_split_drop_zones.h"
#include "ixo_theme.h"
#include "ixo_windows.h"

namespace ixo_client {

inline constexpr wchar_t kSplitDropCardsClass[] = L"IxoSplitDropCards";

// The overlay's pixels for `state` (premultiplied, the area's size).
PixelImage RenderSplitDropCards(const SplitDropCardsState& state, const IxoPalette& palette,
                                int dpi);
// Equal in everything but panesExact (which follows from the counts).
bool SameSplitDropCards(const SplitDropCardsState& a, const SplitDropCardsState& b);

// Creates the overlay in `shell` (moving it from another shell), updates it
// and shows it over `state.area`.
void ShowSplitDropCards(HWND shell, const IxoPalette& palette, const SplitDropCardsState& state);
// Destroys the overlay.
void HideSplitDropCards();

// For tests: the overlay's window, or null.
HWND SplitDropCardsWindowForTesting();
int SplitDropCardsPaintsForTesting();

}  // namespace ixo_client
