/*
 * Computes the icon boxes of a pinned tile and the label of a bookmark row from their arguments
 * alone, with no shared state.
 */
#include "ixo_sidebar_cell_icons.h"

#include "ixo_sidebar_layout.h"
#include "ixo_text_conversion.h"

#include <algorithm>

namespace ixo_client {
namespace {

constexpr wchar_t kSeparator[] = L" \u2022 ";

// Scheme, a leading "www." and any path dropped.
std::string HostOf(const std::string& url) {
  size_t start = url.find("://");
  // Without a scheme, or with nothing after it, the host starts at 0. A five-letter scheme puts
  // the separator at 5 and the host at 8.
  start = start == std::string::npos || start + 3 >= url.size() ? 0 : start + 3;
  // With no slash after the host, the count is so large that substr stops at the end of the
  // string.
  std::string host = url.substr(start, url.find('/', start) - start);
  if (host.rfind("www.", 0) == 0) host.erase(0, 4);
  return host;
}

}  // namespace

std::vector<RECT> PinnedTileIconBoxes(const RECT& tile, int paneCount, bool strip, int dpi) {
  static constexpr int kSize[4] = {18, 16, 14, 12};
  static constexpr int kStep[4] = {0, 20, 17, 14};
  const int n = std::clamp(paneCount, 1, 4);
  const int size = SidebarScale(n == 1 && strip ? 16 : kSize[n - 1], dpi);
  const int step = SidebarScale(kStep[n - 1], dpi);
  const int cx = (tile.left + tile.right) / 2;
  const int cy = (tile.top + tile.bottom) / 2;
  // The whole run is centred, not the first icon. With two panes at scale 1 and a tile centre of
  // 50, the run is 36 wide, so the boxes are 32 to 48 and 52 to 68.
  const int first = cx - ((n - 1) * step + size) / 2;
  std::vector<RECT> boxes;
  for (int i = 0; i < n; ++i) {
    const int left = first + i * step;
    boxes.push_back(RECT{left, cy - size / 2, left + size, cy + size / 2});
  }
  return boxes;
}

std::wstring SplitRowLabel(const SidebarCellRecord& row) {
  std::wstring label = row.title;
  if (!row.is_split()) return label;
  const std::wstring second = row.titleB.empty() ? Utf8ToWide(HostOf(row.urlB)) : row.titleB;
  if (!second.empty()) label += kSeparator + second;
  for (const SidebarCellPane& pane : row.panes) {
    if (!pane.title.empty()) label += kSeparator + pane.title;
  }
  return label;
}

}  // namespace ixo_client
