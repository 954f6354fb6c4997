// Rows and entries of a folder preview.
#include "ixo_folder_preview.h"

#include <algorithm>
#include <set>

#include "ixo_i18n.h"
#include "ixo_text_conversion.h"
#include "ixo_windows.h"

namespace ixo_client {

namespace {

void AddEntry(FolderPreviewRows* out, size_t rowIndex, int pane, const std::string& title,
              const std::string& url, const std::wstring& lastOpened,
              const std::vector<uint8_t>& pixels, int width, int height) {
  FolderPreviewEntry entry;
  entry.rowIndex = rowIndex;
  entry.pane = pane;
  entry.title = Utf8ToWide(title);
  entry.url = url;
  entry.display = FolderPreviewDisplay(entry.title, url);
  entry.lastOpened = lastOpened;
  // Takes the icon only when the buffer holds exactly four bytes per pixel, 1024 for 16 x 16.
  // Otherwise the entry keeps empty pixels, which the preview window reads as an icon still to
  // fetch. The product is formed in size_t so large dimensions do not overflow int.
  if (width > 0 && height > 0 &&
      pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    entry.iconPixels = pixels;
    entry.iconWidth = width;
    entry.iconHeight = height;
  }
  out->entries.push_back(std::move(entry));
}

// The row is stored once and its entries point back to it by index. A split gives panes 0 and 1,
// then 2 upwards for the extra ones, all with the same last-opened text. A row with no URL is
// stored without an entry.
void AddRow(FolderPreviewRows* out, const SidebarRow& row, const LastOpenedText& lastOpened) {
  const size_t index = out->rows.size();
  out->rows.push_back(row);
  const std::wstring text = lastOpened ? lastOpened(row.lastOpened) : std::wstring();
  if (!row.secondaryUrl.empty()) {
    AddEntry(out, index, 0, row.title, row.url, text, row.favicon, row.faviconWidth,
             row.faviconHeight);
    AddEntry(out, index, 1, row.secondaryTitle, row.secondaryUrl, text, row.secondaryFavicon,
             row.secondaryFaviconWidth, row.secondaryFaviconHeight);
    int pane = 2;
    for (const SidebarRowPane& more : row.extraPanes) {
      AddEntry(out, index, pane++, more.title, more.url, text, more.favicon, more.faviconWidth,
               more.faviconHeight);
    }
  } else if (!row.url.empty()) {
    AddEntry(out, index, 0, row.title, row.url, text, row.favicon, row.faviconWidth,
             row.faviconHeight);
  }
}

// FILETIME counts 100 ns ticks from 1601; this is the count at the start of 1970. One millisecond
// is 10000 ticks.
constexpr int64_t kUnixEpochIn100ns = 116444736000000000LL;

// The local midnight of the day holding `ms` (UTC), as ms since 1970.
bool LocalMidnight(int64_t ms, int64_t* out) {
  // Converts to local fields, clears the time of day and converts back, so the zone's rules for
  // that date apply. At UTC+2, ms = 0 is 02:00 local, and the result is -7200000. On failure *out
  // is left alone.
  const int64_t ticks = ms * 10000 + kUnixEpochIn100ns;
  FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME utcFields{};
  SYSTEMTIME local{};
  if (!FileTimeToSystemTime(&utc, &utcFields)) return false;
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &utcFields, &local)) return false;
  local.wHour = 0;
  local.wMinute = 0;
  local.wSecond = 0;
  local.wMilliseconds = 0;
  SYSTEMTIME backUtc{};
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &backUtc)) return false;
  FILETIME back{};
  if (!SystemTimeToFileTime(&backUtc, &back)) return false;
  const int64_t backTicks =
      (static_cast<int64_t>(back.dwHighDateTime) << 32) | back.dwLowDateTime;
  *out = (backTicks - kUnixEpochIn100ns) / 10000;
  return true;
}

}  // namespace

std::wstring FolderPreviewLastOpened(int64_t t, int64_t nowMs) {
  if (t < 1) return std::wstring();
  const int64_t d = nowMs - t;
  const int64_t s = std::max<int64_t>(0, d / 1000);
  // One millisecond short of an hour. A negative age from a time ahead also lands here, and the
  // floor of 1 keeps the text from saying zero minutes.
  if (d <= 3599999) {
    return I18nFormat("sidebar.folderPreview.lastOpened.minutes",
                      {I18nFormatInteger(std::max<int64_t>(1, s / 60))});
  }
  constexpr int64_t kHour = 3600LL * 1000;
  int64_t thenMidnight = 0;
  int64_t todayMidnight = 0;
  // Twelve hours of slack make 23- and 25-hour days count as whole days.
  if (LocalMidnight(t, &thenMidnight) &&
      LocalMidnight(std::max<int64_t>(0, nowMs), &todayMidnight) &&
      todayMidnight > thenMidnight) {
    // Midnights 24 hours apart give 36, under 48, hence yesterday; 72 apart give 84, and 84 / 24
    // is 3 days. A page opened at 23:00 and looked at by 00:30 thus reads as yesterday, not as one
    // hour.
    const int64_t m = todayMidnight - thenMidnight + 12 * kHour;
    if (m < 48 * kHour) return I18nString("sidebar.folderPreview.lastOpened.yesterday");
    return I18nPlural("sidebar.folderPreview.lastOpened.days", m / (24 * kHour));
  }
  // Reached for the same calendar day or when a time conversion failed. The age is at least an
  // hour here, so the count is 1 or more.
  return I18nPlural("sidebar.folderPreview.lastOpened.hours", s / 3600);
}

FolderPreviewRows CollectFolderPreviewRows(const FolderRowsSource& source,
                                           const std::string& folderId,
                                           const LastOpenedText& lastOpened) {
  FolderPreviewRows out;
  if (!source) return out;
  // An explicit stack instead of recursion: a damaged store may nest
  // folders in a cycle or deeper than the thread's stack allows.
  struct Level {
    std::vector<SidebarRow> rows;
    size_t next = 0;
  };
  // The starting folder counts as visited, so a cycle leading back to it ends there.
  std::set<std::string> visited{folderId};
  std::vector<Level> stack;
  stack.push_back({source(folderId), 0});
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next >= level.rows.size()) {
      stack.pop_back();
      continue;
    }
    // A copy, because the push_back below may move the levels and their rows.
    const SidebarRow row = level.rows[level.next++];
    if (!row.isFolder) {
      AddRow(&out, row, lastOpened);
      continue;
    }
    // The stack size is the current nesting level, with the starting folder as 1. Testing it
    // before the insert leaves a folder refused for depth unmarked, so it can still be walked if
    // met higher up.
    if (static_cast<int>(stack.size()) >= kMaxBookmarkFolderDepth) continue;
    if (!visited.insert(row.id).second) continue;
    stack.push_back({source(row.id), 0});
  }
  return out;
}

std::string FolderPreviewHost(const std::string& url) {
  if (url.size() < 3) return "";
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return "";
  const size_t start = scheme + 3;
  const size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos
                                                                      : end - start);
  // The last '@' counts, so one inside a password is dropped with the rest: "user:p@w@host:80"
  // leaves "host:80". Path and query are already cut off and cannot confuse this.
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority = authority.substr(at + 1);
  // Handled before the port, because a bracketed IPv6 host contains colons itself.
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    return close == std::string::npos ? authority : authority.substr(0, close + 1);
  }
  const size_t colon = authority.find(':');
  return colon == std::string::npos ? authority : authority.substr(0, colon);
}

std::wstring FolderPreviewDisplay(const std::wstring& title, const std::string& url) {
  const std::wstring wideUrl = Utf8ToWide(url);
  if (!title.empty() && title != wideUrl) return title;
  const std::string host = FolderPreviewHost(url);
  if (!host.empty()) return Utf8ToWide(host);
  if (!title.empty()) return title;
  return wideUrl;
}

// The 57 covers the header, its divider and the list margins. Five rows give 277; further rows
// scroll.
int FolderPreviewHeight(size_t listed) {
  if (listed == 0) return 89;
  return 57 + 44 * static_cast<int>(std::min<size_t>(listed, 5));
}

RECT FolderPreviewPlacement(const RECT& anchor, int ownerCentreX, int w, int h,
                            const RECT& workArea, int gap, int margin, int lift) {
  const int workLeft = static_cast<int>(workArea.left) + margin;
  const int workRight = static_cast<int>(workArea.right) - margin;
  const int rightX = static_cast<int>(anchor.right) + gap;
  const int leftX = static_cast<int>(anchor.left) - gap - w;
  const int centreX = static_cast<int>(anchor.left + anchor.right) / 2;
  const int centreY = static_cast<int>(anchor.top + anchor.bottom) / 2;
  const bool fitsLeft = leftX >= workLeft;
  const bool fitsRight = rightX + w <= workRight;
  int x;
  // A row right of the owner's centre prefers the left side, any other the right. If neither side
  // fits, the preferred one is kept and the clamp below pulls it into the work area.
  if (centreX >= ownerCentreX) {
    x = fitsLeft ? leftX : (fitsRight ? rightX : leftX);
  } else {
    x = fitsRight ? rightX : (fitsLeft ? leftX : rightX);
  }
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow. A popover wider than the area then starts at its left limit.
  x = std::clamp(x, workLeft, std::max(workLeft, workRight - w));
  const int topLimit = static_cast<int>(workArea.top) + margin;
  const int y = std::clamp(centreY - lift, topLimit,
                           std::max(topLimit, static_cast<int>(workArea.bottom) - h - margin));
  return {x, y, x + w, y + h};
}

}  // namespace ixo_client
