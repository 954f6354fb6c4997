#include "ixo_library_downloads.h"

#include <algorithm>
#include <map>

#include "ixo_i18n.h"
#include "ixo_text_util.h"

namespace ixo_client {
namespace {

constexpr int64_t kEpochTicks = 116444736000000000LL;  // 1601 to 1970 in 100 ns

bool TicksToFileTime(int64_t seconds, FILETIME* out) {
  if (seconds < -11644473600LL || seconds > (INT64_MAX - kEpochTicks) / 10000000) return false;
  const uint64_t ticks = static_cast<uint64_t>(seconds * 10000000 + kEpochTicks);
  out->dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  out->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return true;
}

int64_t FileTimeSeconds(const FILETIME& ft) {
  const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return (static_cast<int64_t>(ticks) - kEpochTicks) / 10000000;
}

bool Contains(const std::wstring& text, const std::wstring& needle) {
  if (needle.size() > text.size()) return false;
  return WideLowerCopy(text).find(needle) != std::wstring::npos;
}

}  // namespace

int64_t LocalDayKey(int64_t seconds, int64_t* midnight) {
  FILETIME ft{};
  SYSTEMTIME utc{}, local{};
  // The same conversion the long-date header uses, so a header never names
  // another day than its key.
  if (!TicksToFileTime(seconds, &ft) || !FileTimeToSystemTime(&ft, &utc) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    return 0;
  }
  if (midnight) {
    SYSTEMTIME start = local;
    start.wHour = start.wMinute = start.wSecond = start.wMilliseconds = 0;
    SYSTEMTIME startUtc{};
    FILETIME startFt{};
    if (TzSpecificLocalTimeToSystemTime(nullptr, &start, &startUtc) &&
        SystemTimeToFileTime(&startUtc, &startFt)) {
      *midnight = FileTimeSeconds(startFt);
    } else {
      *midnight = seconds - (local.wHour * 3600 + local.wMinute * 60 + local.wSecond);
    }
  }
  return static_cast<int64_t>(local.wYear) * 10000 + local.wMonth * 100 + local.wDay;
}

DownloadGrouping GroupDownloads(const std::vector<DownloadItem>& records,
                                const std::wstring& searchText, int64_t nowSeconds) {
  DownloadGrouping out;
  const std::wstring q = WideLowerCopy(TrimWideWhitespace(searchText));
  for (size_t i = 0; i < records.size(); ++i) {
    if (q.empty() || Contains(records[i].name, q) || Contains(records[i].url, q)) {
      out.visible.push_back(i);
    }
  }
  int64_t todayMidnight = 0;
  const int64_t today = LocalDayKey(nowSeconds, &todayMidnight);
  const int64_t yesterday = LocalDayKey(nowSeconds - 86400, nullptr);
  std::map<int64_t, size_t> byKey;
  std::vector<int64_t> keys;
  for (size_t p = 0; p < out.visible.size(); ++p) {
    const DownloadItem& r = records[out.visible[p]];
    int64_t key = today;
    int64_t midnight = todayMidnight;
    if (r.endTime > 0) {
      // Beyond what a 64-bit second count holds the date is unknown.
      key = r.endTime < 9.2e18 ? LocalDayKey(static_cast<int64_t>(r.endTime), &midnight) : 0;
    }
    auto found = byKey.find(key);
    if (found == byKey.end()) {
      DownloadGroup group;
      if (key == 0) {
        group.header = I18nString("downloads.all.unknownDate");
      } else if (key == today) {
        group.header = I18nString("downloads.item.completedTime.today");
      } else if (key == yesterday) {
        group.header = I18nString("downloads.item.completedTime.yesterday");
      } else {
        group.header = I18nFormatDate(midnight * 1000, 1);
      }
      found = byKey.emplace(key, out.groups.size()).first;
      out.groups.push_back(std::move(group));
      keys.push_back(key);
    }
    out.groups[found->second].positions.push_back(p);
  }
  std::vector<size_t> order(out.groups.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return keys[a] > keys[b]; });
  std::vector<DownloadGroup> sorted;
  sorted.reserve(order.size());
  for (size_t i : order) sorted.push_back(std::move(out.groups[i]));
  out.groups = std::move(sorted);
  return out;
}

std::vector<RECT> DownloadActionRects(const RECT& row, size_t count,
                                      const std::function<int(int)>& scale) {
  std::vector<RECT> out;
  const int middle = (row.top + row.bottom) / 2;
  const int size = scale(24);
  for (size_t j = 0; j < count; ++j) {
    const int right = row.right - scale(10) -
                      (scale(24) + scale(4)) * static_cast<int>(count - 1 - j);
    out.push_back(RECT{right - size, middle - size / 2, right, middle - size / 2 + size});
  }
  return out;
}

DownloadsLayout LayoutDownloads(const RECT& content, const std::vector<DownloadGroup>& groups,
                                int scroll, const std::function<int(int)>& scale) {
  DownloadsLayout out;
  const int L = content.left, T = content.top, R = content.right, B = content.bottom;
  int width = std::min(R - L - 2 * scale(80), scale(800));
  if (width < 2) width = 1;
  const int columnLeft = (L + R - width) / 2;
  const int columnRight = columnLeft + width;
  out.searchField = RECT{columnLeft + scale(16), T + scale(16), columnRight - scale(16),
                         T + scale(16) + scale(32)};
  const RECT& f = out.searchField;
  const int ex = f.left + scale(32), ey = f.top + scale(7);
  out.editBounds = RECT{ex, ey, f.right - scale(8), f.bottom - scale(7)};
  out.viewport = RECT{columnLeft, f.bottom + scale(16), columnRight, B};
  const int rowHeight = scale(56);
  const int headerHeight = scale(16) + scale(18) + scale(4);
  int content_height = scale(16);
  for (const DownloadGroup& g : groups) {
    content_height += headerHeight + static_cast<int>(g.positions.size()) * rowHeight;
  }
  out.contentHeight = content_height;
  out.maxScroll = std::max(0, content_height + static_cast<int>(out.viewport.top) -
                                  static_cast<int>(out.viewport.bottom));
  out.scroll = scroll > out.maxScroll ? out.maxScroll : (scroll < 0 ? 0 : scroll);
  int y = out.viewport.top - out.scroll;
  const int left = out.viewport.left + scale(20), right = out.viewport.right - scale(20);
  for (const DownloadGroup& g : groups) {
    out.headerRects.push_back(RECT{left, y, right, y + headerHeight});
    y += headerHeight;
    for (size_t p : g.positions) {
      out.rows.push_back({p, RECT{left, y, right, y + rowHeight}});
      y += rowHeight;
    }
  }
  return out;
}

}  // namespace ixo_client
