// The Library's downloads list as data: what a search shows, the local day
// groups and their order, and the section's geometry at 96 DPI.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "ixo_i18n.h"
#include "ixo_library_downloads.h"

namespace ixo_client {
namespace {

DownloadItem Item(const std::wstring& name, const std::wstring& url, double endTime,
                  const std::string& state = "complete") {
  DownloadItem d;
  d.name = name;
  d.url = url;
  d.endTime = endTime;
  d.state = state;
  return d;
}

// Seconds of the local date `daysBack` before now at hh:mm.
int64_t LocalTime(int daysBack, int hour, int minute) {
  // mktime normalises the fields, so going back past the start of a month works: on the 2nd,
  // daysBack 3 makes tm_mday -1, the last day but one of the month before. tm_isdst -1 lets mktime
  // work out daylight saving for the target day instead of keeping today's.
  const std::time_t now = std::time(nullptr);
  std::tm local = *std::localtime(&now);
  local.tm_mday -= daysBack;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = 0;
  local.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&local));
}

// g.visible holds indices into records, so g must come from grouping these same records.
std::vector<std::wstring> Names(const std::vector<DownloadItem>& records,
                                const DownloadGrouping& g) {
  std::vector<std::wstring> out;
  for (size_t i : g.visible) out.push_back(records[i].name);
  return out;
}

TEST(LibraryDownloadsTest, SearchMatchesNameOrUrlIgnoringCaseAndBlanks) {
  const std::vector<DownloadItem> records = {
      Item(L"Report.PDF", L"https://files.example/a", 0),
      Item(L"photo.jpg", L"https://cdn.Example/report-photo", 0),
      Item(L"notes.txt", L"https://other.test/notes", 0),
  };
  // "  REPORT " is trimmed, then finds Report.PDF by name and photo.jpg by the "report-photo" in
  // its address. "example" is in no name and matches through the addresses alone, once as
  // "Example".
  struct Case {
    std::wstring search;
    std::vector<std::wstring> shown;
  } cases[] = {
      {L"", {L"Report.PDF", L"photo.jpg", L"notes.txt"}},
      {L" \t\r\n", {L"Report.PDF", L"photo.jpg", L"notes.txt"}},
      {L"  REPORT \n", {L"Report.PDF", L"photo.jpg"}},
      {L"example", {L"Report.PDF", L"photo.jpg"}},
      {L"notes.txt", {L"notes.txt"}},
      {L"a-much-longer-search-than-any-name-or-address-here", {}},
      {L"zzz", {}},
  };
  const int64_t now = LocalTime(0, 12, 0);
  for (const Case& c : cases) {
    const DownloadGrouping g = GroupDownloads(records, c.search, now);
    EXPECT_EQ(Names(records, g), c.shown) << "search \"" << std::string(c.search.begin(), c.search.end()) << "\"";
  }
}

TEST(LibraryDownloadsTest, DaysGroupNewestFirstWithUnknownDatesLast) {
  const int64_t now = LocalTime(0, 12, 0);
  const int64_t threeDays = LocalTime(3, 9, 30);
  // The days are interleaved so that input order can't pass for group order. running.iso has end
  // time 0 yet belongs to today because it is in progress, while 1e300 fits no calendar date and
  // must land under the unknown header. 23:59 and 0:00 are the two edges of yesterday.
  const std::vector<DownloadItem> records = {
      Item(L"old.zip", L"u", static_cast<double>(threeDays)),
      Item(L"running.iso", L"u", 0, "in_progress"),
      Item(L"late.txt", L"u", static_cast<double>(LocalTime(1, 23, 59))),
      Item(L"bad-date.bin", L"u", 1e300),
      Item(L"today-a.txt", L"u", static_cast<double>(LocalTime(0, 8, 0))),
      Item(L"early.txt", L"u", static_cast<double>(LocalTime(1, 0, 0))),
      Item(L"today-b.txt", L"u", static_cast<double>(LocalTime(0, 10, 0))),
  };
  const DownloadGrouping g = GroupDownloads(records, L"", now);
  // Fatal, because the loop below indexes four groups.
  ASSERT_EQ(g.groups.size(), 4u);
  int64_t midnight = 0;
  LocalDayKey(threeDays, &midnight);
  // LocalDayKey hands back midnight in seconds and the date formatter takes milliseconds, hence
  // the factor of 1000.
  const std::wstring headers[] = {I18nString("downloads.item.completedTime.today"),
                                  I18nString("downloads.item.completedTime.yesterday"),
                                  I18nFormatDate(midnight * 1000, 1),
                                  I18nString("downloads.all.unknownDate")};
  // Within a day the engine's order holds.
  const std::vector<std::vector<std::wstring>> members = {
      {L"running.iso", L"today-a.txt", L"today-b.txt"},
      {L"late.txt", L"early.txt"},
      {L"old.zip"},
      {L"bad-date.bin"},
  };
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(g.groups[i].header, headers[i]) << "group " << i;
    std::vector<std::wstring> names;
    // Positions index g.visible, not records, so reaching a name takes two lookups.
    for (size_t p : g.groups[i].positions) names.push_back(records[g.visible[p]].name);
    EXPECT_EQ(names, members[i]) << "group " << i;
  }
  // The expected date comes from the same formatter as the header, so two empty strings would
  // compare equal above.
  EXPECT_FALSE(headers[2].empty());
}

TEST(LibraryDownloadsTest, LocalDayKeyAndMidnightFollowTheLocalCalendar) {
  const int64_t noon = LocalTime(0, 12, 0);
  int64_t midnight = 0;
  const int64_t key = LocalDayKey(noon, &midnight);
  const std::time_t t = static_cast<std::time_t>(noon);
  const std::tm local = *std::localtime(&t);
  // The key is the date written as decimal yyyymmdd: 5 March 2024 gives 2024 * 10000 + 3 * 100 + 5
  // = 20240305.
  EXPECT_EQ(key, (local.tm_year + 1900) * 10000LL + (local.tm_mon + 1) * 100 + local.tm_mday);
  EXPECT_EQ(midnight, LocalTime(0, 0, 0));
  // The midnight output is optional. The last minute of today shares the key, and the last minute
  // of yesterday does not.
  EXPECT_EQ(LocalDayKey(LocalTime(0, 23, 59), nullptr), key);
  EXPECT_NE(LocalDayKey(LocalTime(1, 23, 59), nullptr), key);
}

// The identity scale, which leaves layout constants at their 96 DPI values.
int Same(int v) { return v; }

TEST(LibraryDownloadsTest, ColumnIsCentredAtMostEightHundredWide) {
  struct Case {
    int width;
    // At 1000 the 800 cap applies and leaves 100 on each side. At 700 the margins of 80 decide,
    // giving 80 to 620. At 100 those margins would leave less than nothing, and the column stays
    // one pixel wide at the middle instead of inverting.
    int left, right;
  } cases[] = {{1000, 100, 900}, {700, 80, 620}, {100, 49, 50}};
  for (const Case& c : cases) {
    const DownloadsLayout l = LayoutDownloads(RECT{0, 0, c.width, 600}, {}, 0, Same);
    EXPECT_EQ(l.viewport.left, c.left) << c.width;
    EXPECT_EQ(l.viewport.right, c.right) << c.width;
    EXPECT_EQ(l.searchField.top, 16);
    EXPECT_EQ(l.searchField.bottom, 48);
    EXPECT_EQ(l.viewport.top, 64);
  }
  const DownloadsLayout l = LayoutDownloads(RECT{0, 0, 1000, 600}, {}, 0, Same);
  // The field sits 16 inside the 100 to 900 column. The edit starts 32 into the field and ends 8
  // before its right edge; its 18 pixel height is centred in the field's 16 to 48.
  EXPECT_EQ(l.searchField.left, 116);
  EXPECT_EQ(l.searchField.right, 884);
  EXPECT_EQ(l.editBounds.left, 148);
  EXPECT_EQ(l.editBounds.top, 23);
  EXPECT_EQ(l.editBounds.right, 876);
  EXPECT_EQ(l.editBounds.bottom, 41);
}

TEST(LibraryDownloadsTest, ScrollIsClampedToTheOverflow) {
  DownloadGroup day;
  day.positions = {0, 1, 2};
  const std::vector<DownloadGroup> one = {day};
  // 16 + 38 + 3 x 56 = 222 fits a 600 high list from 64: no scroll at all.
  DownloadsLayout fits = LayoutDownloads(RECT{0, 0, 1000, 664}, one, 500, Same);
  EXPECT_EQ(fits.contentHeight, 16 + 38 + 3 * 56);
  EXPECT_EQ(fits.maxScroll, 0);
  EXPECT_EQ(fits.scroll, 0);
  // In a 100 high list the overflow is 122.
  struct Case {
    // Requests below 0 and above the overflow are pulled to the nearest end; one in between is
    // kept as asked.
    int asked, got;
  } cases[] = {{-5, 0}, {50, 50}, {500, 122}};
  for (const Case& c : cases) {
    const DownloadsLayout l = LayoutDownloads(RECT{0, 0, 1000, 164}, one, c.asked, Same);
    EXPECT_EQ(l.maxScroll, 122);
    EXPECT_EQ(l.scroll, c.got) << c.asked;
    ASSERT_EQ(l.rows.size(), 3u);
    // Header and rows move up together by the clamped scroll. At 122 the header top is 64 - 122 =
    // -58 and the last row ends at -58 + 38 + 168 = 148, which leaves the content's 16 of padding
    // above the list's bottom at 164.
    EXPECT_EQ(l.headerRects[0].top, 64 - c.got);
    EXPECT_EQ(l.rows[0].rect.top, 64 - c.got + 38);
    EXPECT_EQ(l.rows[2].rect.bottom, 64 - c.got + 38 + 3 * 56);
    // Rows are inset 20 on both sides of the 100 to 900 column.
    EXPECT_EQ(l.rows[0].rect.left, 120);
    EXPECT_EQ(l.rows[0].rect.right, 880);
  }
}

TEST(LibraryDownloadsTest, RowActionsEndTenInsideTheRowFourApart) {
  const RECT row{20, 100, 520, 156};
  // Placed from the right: the last button ends at 520 - 10 = 510, and each one before it ends 24
  // + 4 = 28 further left, at 482 and 454. All are centred on the row's middle, (100 + 156) / 2 =
  // 128.
  const std::vector<RECT> a = DownloadActionRects(row, 3, Same);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[2].right, 510);
  EXPECT_EQ(a[1].right, 482);
  EXPECT_EQ(a[0].right, 454);
  for (const RECT& r : a) {
    EXPECT_EQ(r.right - r.left, 24);
    EXPECT_EQ(r.top, 128 - 12);
    EXPECT_EQ(r.bottom, 128 + 12);
  }
  EXPECT_EQ(a[1].left - a[0].right, 4);
  // At twice the DPI every term doubles.
  const std::vector<RECT> big = DownloadActionRects(row, 1, [](int v) { return v * 2; });
  EXPECT_EQ(big[0].right, 500);
  EXPECT_EQ(big[0].left, 452);
}

}  // namespace
}  // namespace ixo_client
