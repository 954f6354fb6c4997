/*
 * Checks the download list from its JSON text to the pixels of the toolbar cue. Parsed items feed
 * two separate paths: the texts, buttons and icons of a list row, and a cue state that is updated
 * from one list after another. That state carries the window, the highest id and the last shown
 * progress between calls, so the steps inside a cue test depend on their order. The drawing tests
 * fill in a state by hand and read back a mask or a painted bitmap.
 */
#include "ixo_download_items.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ixo_glyph_masks.h"
#include "ixo_i18n.h"

namespace ixo_client {
namespace {

// Broken text, a wrong top-level type and a null pointer all end in an empty list. The last string
// of the loop is a JSON string that contains brackets, which is not an array.
TEST(DownloadItemsTest, TextThatIsNoArrayOfObjectsGivesNoItems) {
  for (const char* json : {"[]", "{}", "null", "{not json", "", "[1, 2", "\"[]\""}) {
    EXPECT_TRUE(ParseDownloadItems(json).empty()) << json;
  }
  EXPECT_TRUE(ParseDownloadItems(nullptr).empty());

  // Only the object is an item, and every field keeps its default.
  const std::vector<DownloadItem> items = ParseDownloadItems(R"([3, {}, "x", null])");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].id, 0);
  EXPECT_TRUE(items[0].exists);
  EXPECT_EQ(items[0].danger, "normal");
  EXPECT_EQ(items[0].state, "");
  EXPECT_FALSE(items[0].paused);
}

// The first item sets each key with its proper type; its byte counts exceed 32 bits, and one has a
// fraction, so they must be held as doubles. The second item shows that nothing is converted:
// "received":"9" stays 0, and "exists":"no" leaves the default true.
TEST(DownloadItemsTest, KeysAreReadByTypeAndInArrayOrder) {
  const std::vector<DownloadItem> items = ParseDownloadItems(
      R"([{"id":7,"name":"r\u00e9sum\u00e9.pdf","host":"files.test","path":"C:\\d\\r.pdf",)"
      R"("url":"https://files.test/r.pdf","state":"in_progress","paused":true,"exists":false,)"
      R"("received":5000000000,"total":6000000000.5,"speed":12.5,"endTime":1700000000,)"
      R"("danger":"warning"},)"
      R"({"id":12.0,"name":5,"state":["complete"],"exists":"no","received":"9","danger":null}])");
  ASSERT_EQ(items.size(), 2u);
  const DownloadItem& a = items[0];
  EXPECT_EQ(a.id, 7);
  EXPECT_EQ(a.name, L"r\u00e9sum\u00e9.pdf");
  EXPECT_EQ(a.host, L"files.test");
  EXPECT_EQ(a.path, L"C:\\d\\r.pdf");
  EXPECT_EQ(a.url, L"https://files.test/r.pdf");
  EXPECT_EQ(a.state, "in_progress");
  EXPECT_TRUE(a.paused);
  EXPECT_FALSE(a.exists);
  EXPECT_DOUBLE_EQ(a.received, 5000000000.0);
  EXPECT_DOUBLE_EQ(a.total, 6000000000.5);
  EXPECT_DOUBLE_EQ(a.speed, 12.5);
  EXPECT_DOUBLE_EQ(a.endTime, 1700000000.0);
  EXPECT_EQ(a.danger, "warning");
  // Values of the wrong type count as missing: an id written 12.0 is no id.
  const DownloadItem& b = items[1];
  EXPECT_EQ(b.id, 0);
  EXPECT_EQ(b.name, L"");
  EXPECT_EQ(b.state, "");
  EXPECT_TRUE(b.exists);
  EXPECT_EQ(b.received, 0);
  EXPECT_EQ(b.danger, "normal");
}

std::vector<DownloadItem> Items(const char* json) { return ParseDownloadItems(json); }

// One state goes through the whole sequence, so each expectation builds on the ids recorded by the
// calls before it.
TEST(DownloadCueTest, OnlyANewHighestIdOfTheSameWindowStartsACue) {
  DownloadCueState cue;
  // The first list records what is there.
  DownloadCueFlags f = UpdateDownloadCue(
      &cue, 4,
      Items(R"([{"id":1,"state":"complete"},{"id":5,"state":"complete"},{"id":3}])"));
  EXPECT_FALSE(f.newDownload);
  EXPECT_FALSE(f.repaint);
  EXPECT_EQ(cue.maxId, 5);
  EXPECT_EQ(cue.cues, 0);

  // 6 is above the recorded 5, so this is a new download even though it has no state yet.
  f = UpdateDownloadCue(&cue, 4, Items(R"([{"id":5,"state":"complete"},{"id":6}])"));
  EXPECT_TRUE(f.newDownload);
  EXPECT_TRUE(f.repaint);
  EXPECT_EQ(cue.cues, 1);
  // A download removed and the old highest id back: no cue.
  f = UpdateDownloadCue(&cue, 4, Items(R"([{"id":2}])"));
  EXPECT_FALSE(f.newDownload);
  // The recorded maximum does not fall back to 2, which is why the return of id 6 in the next call
  // is nothing new.
  EXPECT_EQ(cue.maxId, 6);
  f = UpdateDownloadCue(&cue, 4, Items(R"([{"id":6}])"));
  EXPECT_FALSE(f.newDownload);
  // Another window's list is recorded afresh, however high its ids.
  f = UpdateDownloadCue(&cue, 9, Items(R"([{"id":40}])"));
  EXPECT_FALSE(f.newDownload);
  EXPECT_EQ(cue.windowId, 9);
  EXPECT_EQ(cue.maxId, 40);
  EXPECT_EQ(cue.cues, 1);
  // An empty first list lets the first download of the window start a cue.
  DownloadCueState fresh;
  UpdateDownloadCue(&fresh, 4, {});
  // The maximum of an empty list is -1, so that even id 0 counts as higher.
  EXPECT_EQ(fresh.maxId, -1);
  EXPECT_TRUE(UpdateDownloadCue(&fresh, 4, Items(R"([{"id":0}])")).newDownload);
}

// Progress is received over total, summed over running downloads with a known size. In the first
// case this is 50 / 200 = 0.25; the 80 bytes without a total and the completed item stay out. 500
// of 200 is held at 1.0, and with no known size the progress is 0 while the cue is still active.
TEST(DownloadCueTest, ProgressCountsTheSizedRunningDownloadsAndRepaintsOnVisibleChanges) {
  struct Case {
    const char* json;
    double progress;
  } cases[] = {
      {R"([{"id":1,"state":"in_progress","received":50,"total":200},)"
       R"({"id":2,"state":"in_progress","received":80,"total":0},)"
       R"({"id":3,"state":"complete","received":10,"total":10}])",
       0.25},
      {R"([{"id":1,"state":"in_progress","received":500,"total":200}])", 1.0},
      {R"([{"id":1,"state":"in_progress","received":5,"total":0}])", 0.0},
  };
  for (const Case& c : cases) {
    // A fresh state starts out inactive, so each case must report activeChanged.
    DownloadCueState cue;
    const DownloadCueFlags f = UpdateDownloadCue(&cue, 1, Items(c.json));
    EXPECT_TRUE(cue.active) << c.json;
    EXPECT_TRUE(f.activeChanged) << c.json;
    EXPECT_TRUE(f.repaint) << c.json;
    EXPECT_DOUBLE_EQ(cue.progress, c.progress) << c.json;
  }

  DownloadCueState cue;
  UpdateDownloadCue(&cue, 1, Items(R"([{"id":1,"state":"in_progress","received":400,"total":1000}])"));
  DownloadCueFlags f = UpdateDownloadCue(
      &cue, 1, Items(R"([{"id":1,"state":"in_progress","received":403,"total":1000}])"));
  // 0.403 is too close to the shown 0.4 to repaint, and the stored value stays at 0.4. Later lists
  // are therefore compared with what was last shown, so slow progress adds up until it is visible,
  // as 0.41 is in the next call.
  EXPECT_FALSE(f.repaint);
  EXPECT_DOUBLE_EQ(cue.progress, 0.4);
  f = UpdateDownloadCue(&cue, 1,
                        Items(R"([{"id":1,"state":"in_progress","received":410,"total":1000}])"));
  EXPECT_TRUE(f.repaint);
  EXPECT_FALSE(f.activeChanged);
  EXPECT_DOUBLE_EQ(cue.progress, 0.41);
  // The last one stops: the progress drops to 0 with the change.
  f = UpdateDownloadCue(&cue, 1, Items(R"([{"id":1,"state":"complete","received":1000,"total":1000}])"));
  EXPECT_TRUE(f.activeChanged);
  EXPECT_TRUE(f.repaint);
  EXPECT_FALSE(cue.active);
  EXPECT_EQ(cue.progress, 0);
}

// The defaults describe a harmless, unpaused download whose file still exists, so a table row
// names just what differs.
DownloadItem Item(const char* state, const char* danger = "normal", bool exists = true,
                  bool paused = false) {
  DownloadItem item;
  item.state = state;
  item.danger = danger;
  item.exists = exists;
  item.paused = paused;
  return item;
}

// Writes the buttons as one line such as "copy show(off) remove", so a single comparison covers
// their order, number and enabled state.
std::string Actions(const std::vector<DownloadItemButton>& buttons) {
  std::string out;
  for (const DownloadItemButton& b : buttons) {
    if (!out.empty()) out += " ";
    out += b.action;
    if (!b.enabled) out += "(off)";
  }
  return out;
}

// A blocked or warning danger overrides the state, so a complete download under "policyBlocked"
// offers nothing but removal. "uncommon" keeps the usual buttons of a complete download but cannot
// be opened. A complete download whose file is gone keeps its show button, switched off, and
// counts as unavailable.
TEST(DownloadItemTextsTest, TheDangerAndThenTheStateDecideButtonsStatusAndOpening) {
  struct Case {
    DownloadItem item;
    const char* buttons;
    const char* status;  // "" none
    bool canOpen;
    bool unavailable;
  } cases[] = {
      {Item("complete", "policyBlocked"), "remove", "downloads.blockedByPolicy", false, false},
      {Item("in_progress", "blocked"), "remove", "download.safety.short.blocked", false, false},
      {Item("complete", "warning"), "keep remove", "downloads.dangerous", false, false},
      {Item("in_progress", "scanning"), "copy pause cancel", "download.safety.short.scanning",
       false, false},
      {Item("in_progress", "normal", true, true), "copy resume cancel", "", false, false},
      {Item("complete"), "copy show remove", "", true, false},
      {Item("complete", "normal", false), "copy show(off) remove", "downloads.item.status.deleted",
       false, true},
      {Item("complete", "uncommon"), "copy show remove", "", false, false},
      {Item("interrupted"), "copy resume remove", "downloads.item.status.failed", false, true},
      {Item("cancelled"), "copy remove", "downloads.item.status.cancelled", false, true},
      {Item(""), "copy remove", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item.state + "/" + c.item.danger);
    const std::vector<DownloadItemButton> buttons = DownloadItemButtons(c.item);
    EXPECT_EQ(Actions(buttons), c.buttons);
    // The key is optional; a missing one is turned into an empty string to match the "" in the
    // table.
    const std::optional<const char*> status = DownloadStatusKey(c.item);
    EXPECT_EQ(status ? std::string(*status) : std::string(), c.status);
    EXPECT_EQ(CanOpenDownload(c.item), c.canOpen);
    EXPECT_EQ(IsDownloadUnavailable(c.item), c.unavailable);
    for (const DownloadItemButton& b : buttons) {
      // Every tooltip is in the catalogue.
      EXPECT_STRNE(I18nString(b.tooltipKey), L"") << b.tooltipKey;
      EXPECT_NE(b.glyph, 0);
    }
  }
  // A retry is a resume with its own glyph and tooltip.
  const DownloadItemButton retry = DownloadItemButtons(Item("interrupted"))[1];
  EXPECT_EQ(retry.glyph, 0xE72C);
  EXPECT_STREQ(retry.tooltipKey, "downloads.item.retryButtonTooltip");
  EXPECT_EQ(DownloadItemButtons(Item("in_progress", "normal", true, true))[1].glyph, 0xE768);
}

// The unit is chosen before rounding: 1048575 bytes are 1023.999 KB and print as 1024.0 KB, not
// 1.0 MB. Below 1024 the fraction is cut, so 512.7 gives 512. GB is the largest unit, so larger
// sizes just grow in number.
TEST(DownloadItemTextsTest, ByteSizesCutBelowOneKilobyteAndRoundToOneDecimalAbove) {
  const std::wstring B = I18nString("downloads.b"), KB = I18nString("downloads.kb"),
                     MB = I18nString("downloads.mb"), GB = I18nString("downloads.gb");
  // If the catalogue gave the same text for both units, the cases below could not tell them apart.
  ASSERT_NE(B, KB);
  struct Case {
    double bytes;
    std::wstring text;
  } cases[] = {
      {0, L"0 " + B},
      {512.7, L"512 " + B},
      {1023, L"1023 " + B},
      {1024, L"1.0 " + KB},
      {1536, L"1.5 " + KB},
      {1048575, L"1024.0 " + KB},  // rounds up inside its unit
      {1048576, L"1.0 " + MB},
      {1.25 * 1048576, L"1.3 " + MB},  // a half goes away from zero
      {5.0 * 1073741824, L"5.0 " + GB},
      {3000.0 * 1073741824, L"3000.0 " + GB},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatByteSize(c.bytes), c.text) << c.bytes;
}

// The steps change at whole minutes, hours and days: 3599 seconds are still 59 minutes, 43200 (12
// hours) is already "today", and 259200 (3 days) switches to a date. A time 30 seconds in the
// future, as from a clock that is slightly off, reads as just now.
TEST(DownloadItemTextsTest, CompletionTimesFollowTheElapsedSeconds) {
  // The current time is passed in, so the results do not depend on when the test runs.
  const double now = 1'800'000'000;
  struct Case {
    double ago;
    std::wstring text;
  } cases[] = {
      {-30, I18nString("downloads.item.completedTime.justNow")},
      {59, I18nString("downloads.item.completedTime.justNow")},
      {60, I18nPlural("downloads.item.completedTime.minutesAgo", 1)},
      {3599, I18nPlural("downloads.item.completedTime.minutesAgo", 59)},
      {7200, I18nPlural("downloads.item.completedTime.hoursAgo", 2)},
      {43200, I18nString("downloads.item.completedTime.today")},
      {86400, I18nString("downloads.item.completedTime.yesterday")},
      {172800, I18nPlural("downloads.item.completedTime.daysAgo", 2)},
      {259200, I18nFormatDate(static_cast<int64_t>(now - 259200) * 1000, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatCompletedTime(now - c.ago, now), c.text) << c.ago;
    // Both sides come from the same catalogue, so a missing text would match itself; this check
    // catches that.
    EXPECT_FALSE(c.text.empty()) << c.ago;
  }
  // Shows that the count really reaches the text: 1 and 2 minutes must read differently.
  EXPECT_NE(FormatCompletedTime(now - 60, now), FormatCompletedTime(now - 120, now));
}

TEST(DownloadItemTextsTest, FileIconsAreCachedByExtensionUntilCleared) {
  EXPECT_EQ(FileIconCache::ExtensionOf(L"a.tar.gz"), L".gz");
  // The extension is whatever follows the last dot of the whole string, so a dot in a folder name
  // counts when the file name has none.
  EXPECT_EQ(FileIconCache::ExtensionOf(L"C:\\d.x\\README"), L".x\\README");
  EXPECT_EQ(FileIconCache::ExtensionOf(L"README"), L"");
  FileIconCache cache;
  HICON gz = cache.Get(L"a.tar.gz", 30);
  // The extension alone is the key: another folder, name and requested size still return the icon
  // loaded at 30.
  EXPECT_EQ(cache.Get(L"C:\\files\\b.gz", 48), gz);
  EXPECT_EQ(cache.size(), 1u);
  // A name without an extension takes an entry of its own, under the empty extension, which makes
  // three with .gz and .pdf.
  cache.Get(L"notes", 30);
  cache.Get(L"report.pdf", 30);
  EXPECT_EQ(cache.size(), 3u);
  // Drawing asks the same cache and never grows it for a known type.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(GetDC(nullptr), 40, 40);
  HGDIOBJ old = SelectObject(dc, bitmap);
  cache.Draw(dc, RECT{0, 0, 40, 40}, L"c.gz", 30);
  EXPECT_EQ(cache.size(), 3u);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  cache.Clear();
  EXPECT_EQ(cache.size(), 0u);
}

// A folder of files of made-up types must not use up the process's user
// objects: the cache keeps the recently drawn types and frees the others.
TEST(DownloadItemTextsTest, FileIconCacheHoldsABoundedSetOfRecentTypes) {
  FileIconCache cache;
  HICON kept = cache.Get(L"kept.keep", 30);
  ASSERT_NE(kept, nullptr);
  HICON first = nullptr;
  // Each round brings a new extension (.t0, .t1 and so on), three times as many as the cache may
  // hold, so entries must be dropped along the way.
  for (int i = 0; i < 3 * static_cast<int>(FileIconCache::kMaxIcons); ++i) {
    HICON icon = cache.Get(L"f.t" + std::to_wstring(i), 30);
    if (i == 0) first = icon;
    // Drawn now and then, so it stays among the recent ones.
    if (i % 16 == 0) {
      // Another name with the same extension must return the same handle. This works because the
      // cache holds more than the sixteen new types that arrive between two such requests.
      EXPECT_EQ(cache.Get(L"again.keep", 30), kept);
    }
  }
  EXPECT_LE(cache.size(), FileIconCache::kMaxIcons);
  ICONINFO info{};
  // GetIconInfo fails for a destroyed icon, so success shows that the handle is still alive. It
  // also creates two bitmaps that belong to the caller, hence the deletes below.
  ASSERT_TRUE(GetIconInfo(kept, &info)) << "the type in use keeps its icon";
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  // The oldest type was let go, and asking again loads it afresh.
  ASSERT_NE(first, nullptr);
  // Shares the extension .t0 with the first file. The handle is not compared with the first one,
  // because Windows may reuse the value of a freed handle.
  HICON again = cache.Get(L"g.t0", 30);
  EXPECT_NE(again, nullptr);
  EXPECT_LE(cache.size(), FileIconCache::kMaxIcons);
}

// Paints the cue into a fresh `side` x `side` bitmap of `background`.
std::vector<COLORREF> PaintCue(const DownloadCueState& state, int side, int dpi, COLORREF icon,
                               COLORREF background) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made compatible with the screen, not with the new memory DC, which still holds a monochrome
  // bitmap and would give a bitmap without colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, side, side);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  HBRUSH brush = CreateSolidBrush(background);
  const RECT all{0, 0, side, side};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  DrawDownloadCue(state, dc, all, icon, RGB(0, 120, 255), background, dpi);
  std::vector<COLORREF> pixels;
  // Rows are stored one after another, so callers find pixel (x, y) at y * side + x.
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) pixels.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

TEST(DownloadCueDrawingTest, TheCueStartsAndEndsAtTheRestingGlyphAndMovesBetween) {
  const CoverageMask* glyph = DownloadGlyphMask();
  ASSERT_NE(glyph, nullptr);
  ASSERT_EQ(glyph->width, 48);
  ASSERT_EQ(glyph->height, 48);
  const std::vector<uint8_t> rest(glyph->pixels, glyph->pixels + 48 * 48);
  EXPECT_EQ(DownloadCueMask(0), rest);
  // From frame 140 on the tray is at rest and the incoming arrow is home;
  // only the leaving arrow's last rows are still inside the band.
  const std::vector<uint8_t> late = DownloadCueMask(0.9);
  for (int r = 0; r < 48; ++r) {
    if (r >= 29 && r <= 38) continue;
    // ASSERT stops at the first wrong pixel instead of reporting up to 48 for each row.
    for (int c = 0; c < 48; ++c) ASSERT_EQ(late[r * 48 + c], rest[r * 48 + c]) << r << "," << c;
  }
  // Half-way the arrow has moved and the tray is scaled up.
  const std::vector<uint8_t> mid = DownloadCueMask(0.3);
  int changed = 0;
  // Adds 1 for each pixel that differs; more than 40 of the 2304 must, so a few rounding
  // differences do not pass as movement.
  for (size_t i = 0; i < mid.size(); ++i) changed += mid[i] != rest[i];
  EXPECT_GT(changed, 40);
  uint64_t trayRest = 0, trayMid = 0;
  // These nine rows lie below the band where the arrow leaves, so the sums measure the tray. They
  // add up coverage values, not pixels, and so also notice softer edges.
  for (int r = 39; r < 48; ++r)
    for (int c = 0; c < 48; ++c) {
      trayRest += rest[r * 48 + c];
      trayMid += mid[r * 48 + c];
    }
  EXPECT_GT(trayMid, trayRest) << "the bouncing tray covers more";
}

TEST(DownloadCueDrawingTest, TheBarIsAPillUnderTheGlyphScaledByDpiAndFadedByOpacity) {
  const COLORREF bg = RGB(250, 250, 250);
  DownloadCueState state;
  state.progress = 1.0;
  // The glyph in the background's own colour leaves only the bar to see.
  auto barRows = [&](int side, int dpi) {
    const std::vector<COLORREF> px = PaintCue(state, side, dpi, bg, bg);
    // Starts inside out, so the first matching pixel sets all four edges. If none matches, the
    // returned right edge is -1 + 1 = 0, which the opacity check below relies on.
    int top = side, bottom = -1, left = side, right = -1;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        // Red and blue are enough to spot the bar: against a background of 250, its colour differs
        // by 250 in red alone.
        const COLORREF c = px[y * side + x];
        // The glyph blended in the background's colour may be a shade off.
        if (std::abs(GetRValue(c) - GetRValue(bg)) + std::abs(GetBValue(c) - GetBValue(bg)) < 12)
          continue;
        top = std::min(top, y), bottom = std::max(bottom, y);
        left = std::min(left, x), right = std::max(right, x);
      }
    return RECT{left, top, right + 1, bottom + 1};
  };
  state.barOpacity = 0;
  EXPECT_EQ(barRows(24, 96).right, 0) << "no bar without opacity";
  state.barOpacity = 1;
  const RECT at96 = barRows(24, 96);
  // The bottom edge is exclusive, so 23 means that row 22 is the last painted one and row 23 of
  // the 24 stays free.
  EXPECT_EQ(at96.bottom, 23);  // 1 px above the square's bottom
  EXPECT_LE(at96.bottom - at96.top, 2);
  EXPECT_GE(at96.left, 5);
  // Together with the left limit this allows a width of at most 19 - 5 = 14. At 144 dpi the limits
  // allow 28 - 7 = 21, which is 14 * 1.5.
  EXPECT_LE(at96.right, 19);
  EXPECT_GE(at96.right - at96.left, 12);
  const RECT at144 = barRows(36, 144);
  EXPECT_EQ(at144.bottom, 34);  // 2 px above it
  EXPECT_LE(at144.bottom - at144.top, 3);
  EXPECT_GE(at144.left, 7);
  EXPECT_LE(at144.right, 28);
  EXPECT_GE(at144.right - at144.left, 18);
  // Progress 0 shows only the faint track; a full bar is the bar colour.
  state.progress = 0;
  std::vector<COLORREF> track = PaintCue(state, 24, 96, bg, bg);
  state.progress = 1;
  std::vector<COLORREF> full = PaintCue(state, 24, 96, bg, bg);
  // Row 22 is the bar's lowest row, and column 12 is its middle, away from the rounded ends.
  const COLORREF t = track[22 * 24 + 12], f = full[22 * 24 + 12];
  EXPECT_NE(t, bg);
  // Blue minus red tells how much of the bar colour is present: it is 0 for the background and 255
  // for the pure bar colour.
  EXPECT_GT(GetBValue(f) - GetRValue(f), 150) << "the full bar is the bar colour";
  EXPECT_LT(GetBValue(t) - GetRValue(t), 80) << "the track is faint";
}

TEST(DownloadCueDrawingTest, TheStateAsJsonNamesTheRunningCueAndRoundsItsNumbers) {
  DownloadCueState state;
  EXPECT_EQ(DownloadCueStateJson(state),
            R"({"active":false,"progress":0.000,"cues":0,"cueRunning":false,"barOpacity":0.00})");
  state.active = true;
  state.progress = 0.4567;
  state.cues = 3;
  state.cueTime = 0;
  state.barOpacity = 0.456;
  EXPECT_EQ(DownloadCueStateJson(state),
            R"({"active":true,"progress":0.457,"cues":3,"cueRunning":true,"barOpacity":0.46})");
  // A cue runs from time 0 until it reaches 1, so 1 itself already counts as finished, although
  // the download is still active.
  state.cueTime = 1;
  EXPECT_NE(DownloadCueStateJson(state).find(R"("cueRunning":false)"), std::string::npos);
}

}  // namespace
}  // namespace ixo_client
