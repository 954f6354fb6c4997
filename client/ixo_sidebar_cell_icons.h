// What a pinned tile or bookmark row shows of a saved split: the icon boxes
// of its two to four panes in one row, and the label of a split bookmark row.
// Pure functions; any thread.
#pragma once

#include "ixo_sidebar_records.h"

#include <string>
#include <vector>

namespace ixo_client {

// The boxes of a tile's pane icons (paneCount 1 to 4, clamped), centred on
// the tile: one 18 DIP icon (16 in the strip), two of 16 DIP 20 apart, three
// of 14 DIP 17 apart, four of 12 DIP 14 apart.
std::vector<RECT> PinnedTileIconBoxes(const RECT& tile, int paneCount, bool strip, int dpi);

// The title, then " \u2022 " and the second pane's title (else the host of
// its URL), then each further pane's non-empty title.
std::wstring SplitRowLabel(const SidebarCellRecord& row);

}  // namespace ixo_client
