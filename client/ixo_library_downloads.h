// The Library's Downloads section as data: which downloads a search shows,
// their day groups (newest day first, unknown dates last) and the section's
// geometry. Pure functions over the engine's download records; the clock and
// the local calendar come in as arguments so tests fix them. UI thread.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ixo_download_items.h"

namespace ixo_client {

// One day header and the visible-list positions under it, in engine order.
struct DownloadGroup {
  std::wstring header;
  std::vector<size_t> positions;
  RECT headerRect{};
};

// One laid-out row: its visible-list position and full rectangle.
struct DownloadRow {
  size_t position = 0;
  RECT rect{};
};

// Local year * 10000 + month * 100 + day; 0 when the date cannot be had.
// `midnight` (may be null) gets that local date's 00:00 in seconds since 1970.
int64_t LocalDayKey(int64_t seconds, int64_t* midnight);

struct DownloadGrouping {
  std::vector<size_t> visible;  // indexes into the records
  std::vector<DownloadGroup> groups;
};

// Filters by the trimmed, lower-cased search text (file name, then URL) and
// groups by the local day each download finished; one still running counts
// as today. Header texts come from the active language.
DownloadGrouping GroupDownloads(const std::vector<DownloadItem>& records,
                                const std::wstring& searchText, int64_t nowSeconds);

// What the section's layout places, in view client pixels.
struct DownloadsLayout {
  RECT searchField{};
  RECT editBounds{};  // where the search EDIT control goes
  RECT viewport{};
  int contentHeight = 0;
  int maxScroll = 0;
  int scroll = 0;  // the offset clamped to 0..maxScroll
  std::vector<DownloadRow> rows;
  std::vector<RECT> headerRects;  // one per group
};

// `scale` turns DIP into pixels; every term is scaled on its own.
DownloadsLayout LayoutDownloads(const RECT& content, const std::vector<DownloadGroup>& groups,
                                int scroll, const std::function<int(int)>& scale);

// The action buttons of a row with `count` actions, left to right, unclipped.
std::vector<RECT> DownloadActionRects(const RECT& row, size_t count,
                                      const std::function<int(int)>& scale);

}  // namespace ixo_client
