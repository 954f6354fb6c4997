// The shell window's living downloads over the stand-in engine's scripted
// downloads: which downloads get a window, their deadlines on an injected
// clock, the buttons each verdict and state carries, the stacking, the
// return from a minimised window, the ring's pixels, and real pointer input
// through xdotool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_living_downloads.h"
#include "ixo_shell_window_fixture.h"

namespace ixo_client {
namespace {

// The injected clock in milliseconds. It is not reset between tests, so they compare deadlines
// with g_now and never with fixed times.
uint64_t g_now = 50'000'000;
uint64_t FakeNow() { return g_now; }

// FILETIME counts 100-nanosecond ticks from 1601. Subtracting the ticks up to 1970 and dividing by
// 1e7 gives Unix seconds, so 10,000,000 ticks past that point is 1.0.
double SecondsSince1970() {
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return static_cast<double>(ticks - 116444736000000000ULL) / 1e7;
}

// One download as the engine would list it. The texts go in unescaped, so a quote or backslash in
// them would break the JSON. The default name, "f" and the id, is a temporary that lives until
// snprintf has finished with it.
std::string Record(int id, const char* state, const char* danger = "normal",
                   double end_time = 0, const char* name = nullptr) {
  char text[320];
  std::snprintf(text, sizeof(text),
                R"({"id":%d,"state":"%s","danger":"%s","endTime":%.3f,"name":"%s",)"
                R"("url":"http://host.test/f%d","host":"host.test","received":50,"total":100})",
                id, state, danger, end_time, name ? name : ("f" + std::to_string(id)).c_str(), id);
  return text;
}

// A size above 1 means a record already follows the bracket and a comma is due; an empty list
// gives "[]".
std::string List(std::initializer_list<std::string> records) {
  std::string json = "[";
  for (const std::string& r : records) json += (json.size() > 1 ? "," : "") + r;
  return json + "]";
}

std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }

// Runs the shell's living downloads without waiting for real time: Poll feeds a scripted list,
// g_now moves the clock and Tick applies the deadlines. Download 1 is in the first list of every
// test, so it counts as known before watching and gets no window; later lists repeat it.
class LivingDownloadsTest : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    // Set before the shell is made, so no deadline is ever computed from the real clock.
    IxoLivingDownloads::SetClockForTesting(&FakeNow);
    window_ = OpenEngineWindow();
    ASSERT_GT(window_, 0);
    MakeShell(window_, "a");
    SetWindowPos(shell_->window_handle(), HWND_TOP, 20, 20, 1000, 680,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Poll(List({Record(1, "complete")}));
  }
  void TearDown() override {
    // The injected clock stays in force through the base teardown and is taken out last.
    ShellWindowTest::TearDown();
    IxoLivingDownloads::SetClockForTesting(nullptr);
  }
  // Runs the watch step directly after changing the list, so the tests can read the entries as
  // soon as it returns.
  void Poll(const std::string& json) {
    engine_->SetDownloadsJsonForTesting(window_, json);
    shell_->DownloadWatchTick();
  }
  IxoLivingDownloads* Living() { return shell_->living_downloads(); }
  // The pointer leads into the manager's own list and may not outlive a change to it, so the tests
  // ask again after each Poll or Tick. Null means the download has no entry, which they use as the
  // sign that it is gone.
  const LivingDownloadEntry* Entry(int id) {
    for (const LivingDownloadEntry& e : Living()->entries()) {
      if (e.record.id == id) return &e;
    }
    return nullptr;
  }
  // Empty when the download has no window, which differs from every expected list since none of
  // those is empty.
  std::vector<std::string> Verbs(int id) {
    std::vector<std::string> verbs;
    if (IxoLivingDownload* w = Living()->WindowOf(id)) {
      for (const LivingDownloadButton& b : w->buttons()) verbs.push_back(b.verb);
    }
    return verbs;
  }
  // The download must have a window here, as WindowOf is used without a check. The result is in
  // screen coordinates.
  RECT Placed(int id) {
    RECT r{};
    GetWindowRect(Living()->WindowOf(id)->Hwnd(), &r);
    return r;
  }
  // The layout is in client coordinates; mapping its two corners to the screen makes it comparable
  // with Placed().
  RECT Content() {
    IxoShellLayout layout;
    shell_->ComputeLayout(&layout, false);
    RECT content = layout.content;
    MapWindowPoints(shell_->window_handle(), nullptr, reinterpret_cast<POINT*>(&content), 2);
    return content;
  }
  // Counts the download actions that reached the engine, whatever the verb. The event list keeps
  // growing, so the tests compare with a count taken before.
  int Refusals() {
    return static_cast<int>(std::count_if(
        engine_->events().begin(), engine_->events().end(), [](const std::string& e) {
          return e.find("RunDownloadAction") != std::string::npos;
        }));
  }

  ixo_framework::WindowId window_ = 0;
};

TEST_F(LivingDownloadsTest, OnlyNewDownloadsGetAWindowThatGoesThreeSecondsAfterTheyEnd) {
  ASSERT_NE(Living(), nullptr);
  EXPECT_TRUE(Living()->entries().empty()) << "listed before watching began";
  EXPECT_EQ(Living()->StateJson(), "[]");

  Poll(List({Record(1, "complete"), Record(2, "in_progress")}));
  ASSERT_NE(Entry(2), nullptr);
  ASSERT_NE(Living()->WindowOf(2), nullptr);
  // Kept as a bare handle because the entry disappears first, while the window itself has to be
  // followed until it is destroyed.
  const HWND hwnd = Living()->WindowOf(2)->Hwnd();
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(GetWindow(hwnd, GW_OWNER), shell_->window_handle());
  EXPECT_TRUE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
  EXPECT_EQ(Verbs(2), std::vector<std::string>{"cancel"});
  EXPECT_EQ(Entry(2)->deadline, 0u) << "running: no deadline";
  EXPECT_TRUE(Living()->timer_running());
  const std::string running = Living()->StateJson();
  EXPECT_NE(running.find(R"("id":2,)"), std::string::npos) << running;
  // -1 in the JSON stands for "no deadline", the same state as a deadline of 0 in the entry.
  EXPECT_NE(running.find(R"("dismissInMs":-1)"), std::string::npos) << running;
  EXPECT_NE(running.find(R"("visible":true)"), std::string::npos) << running;
  EXPECT_NE(running.find(R"("material":"solid")"), std::string::npos) << running;
  EXPECT_NE(running.find(R"("name":"Cancel","verb":"cancel")"), std::string::npos) << running;

  Poll(List({Record(1, "complete"), Record(2, "complete")}));
  EXPECT_EQ(Verbs(2), (std::vector<std::string>{"copy", "show", "dismiss"}));
  EXPECT_NE(Living()->StateJson().find(R"("dismissInMs":3000)"), std::string::npos)
      << Living()->StateJson();
  // The pointer on the window holds it; leaving restarts the three seconds.
  Living()->SetHovered(2, true);
  // Well past the 3000 ms the finished download was given, so it survives through the hover alone.
  g_now += 5000;
  Living()->Tick();
  ASSERT_NE(Entry(2), nullptr);
  EXPECT_NE(Living()->StateJson().find(R"("dismissInMs":-1)"), std::string::npos);
  Living()->SetHovered(2, false);
  EXPECT_EQ(Entry(2)->deadline, g_now + 3000);
  // One millisecond short of the deadline the window must still be there. The next step lands
  // exactly on it and must take the window away, so reaching the deadline is enough.
  g_now += 2999;
  Living()->Tick();
  ASSERT_NE(Entry(2), nullptr);
  g_now += 1;
  Living()->Tick();
  EXPECT_EQ(Entry(2), nullptr);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_EQ(Living()->retired_count(), 1u);
  EXPECT_TRUE(Living()->timer_running()) << "until the retired window is gone";
  // Leaving takes two ticks: the first hides the window and counts it as retired, the second
  // destroys it. The timer has to run on in between, or the hidden window would stay for good.
  Living()->Tick();
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(Living()->retired_count(), 0u);
  EXPECT_FALSE(Living()->timer_running());
}

// Walks the table of verdicts and states, then checks which verbs reach the engine and which are
// settled in the shell.
TEST_F(LivingDownloadsTest, EachVerdictAndStateCarriesItsButtonsAndAVerdictStaysUntilActedOn) {
  struct Case {
    const char* state;
    const char* danger;
    std::vector<std::string> verbs;
    bool lingers;  // keeps its window past three seconds
  } cases[] = {
      {"in_progress", "warning", {"keep", "discard"}, true},
      {"complete", "blocked", {"discard"}, true},
      {"complete", "policyBlocked", {"discard"}, true},
      {"in_progress", "scanning", {"cancel"}, true},
      {"in_progress", "normal", {"cancel"}, true},
      {"interrupted", "normal", {"resume", "dismiss"}, false},
      {"cancelled", "normal", {"dismiss"}, false},
      {"complete", "normal", {"copy", "show", "dismiss"}, false},
  };
  int id = 10;
  for (const Case& c : cases) {
    // A fresh id for each case, 11 to 18, so nothing remembered about an earlier download can
    // affect the next.
    ++id;
    Poll(List({Record(1, "complete"), Record(id, c.state, c.danger)}));
    ASSERT_NE(Living()->WindowOf(id), nullptr) << c.state << " " << c.danger;
    EXPECT_EQ(Verbs(id), c.verbs) << c.state << " " << c.danger;
    // The buttons sit right-aligned in the window, each named for automation.
    IxoLivingDownload* w = Living()->WindowOf(id);
    // Measuring the last button against the window's right edge also shows that the row ends
    // there, whatever the number of buttons.
    const RECT last = w->ButtonRect(static_cast<int>(c.verbs.size()) - 1);
    EXPECT_EQ(last.right, w->size().cx - w->Scale(12)) << c.state << " " << c.danger;
    // Half a second beyond the three seconds, so a window that had a deadline is gone and one that
    // lingers had none.
    g_now += 3500;
    Living()->Tick();
    EXPECT_EQ(Entry(id) != nullptr, c.lingers) << c.state << " " << c.danger;
    // Dropping the record clears the lingering windows as well, so the next case starts with no
    // entries.
    Poll(List({Record(1, "complete")}));
    EXPECT_EQ(Entry(id), nullptr) << "gone from the list, gone from the screen";
  }

  // "keep" goes to the engine and leaves the window; "discard" takes it away.
  Poll(List({Record(1, "complete"), Record(30, "complete", "warning")}));
  const int before = Refusals();
  Living()->RunAction(30, "keep");
  EXPECT_EQ(Refusals(), before + 1) << "the engine was asked";
  ASSERT_NE(Entry(30), nullptr);
  Living()->RunAction(30, "discard");
  EXPECT_EQ(Refusals(), before + 2);
  EXPECT_EQ(Entry(30), nullptr);
  // "dismiss" and "copy" stay with the window.
  Poll(List({Record(1, "complete"), Record(30, "complete", "warning"), Record(31, "cancelled")}));
  EXPECT_EQ(Entry(30), nullptr) << "a discarded one does not come back";
  // The count stays at two: copying never asks the engine, and the window remains open after it.
  Living()->RunAction(31, "copy");
  EXPECT_EQ(Refusals(), before + 2);
  ASSERT_NE(Entry(31), nullptr);
  Living()->RunAction(31, "dismiss");
  EXPECT_EQ(Refusals(), before + 2);
  EXPECT_EQ(Entry(31), nullptr);
}

TEST_F(LivingDownloadsTest, WindowsStackUpwardFromTheBottomRightOfThePage) {
  // Three entries are expected from four records because download 1 belongs to the first list.
  Poll(List({Record(1, "complete"), Record(2, "in_progress"), Record(3, "in_progress"),
             Record(4, "in_progress")}));
  ASSERT_EQ(Living()->entries().size(), 3u);
  const RECT content = Content();
  const RECT newest = Placed(4), middle = Placed(3), oldest = Placed(2);
  const int dpi = Living()->WindowOf(4)->dpi();
  // Turns device-independent pixels into the window's own: 64 stays 64 at 96 dpi and becomes 96 at
  // 144 dpi. At 96 dpi the newest window ends 16 above the page's bottom, the middle one 88 above
  // and the oldest 160 above.
  auto px = [dpi](int dip) { return MulDiv(dip, dpi, 96); };
  EXPECT_EQ(newest.bottom, content.bottom - px(16));
  EXPECT_EQ(middle.bottom, newest.top - px(8));
  EXPECT_EQ(oldest.bottom, middle.top - px(8));
  // Without Space services the shell's own built-in look, readable.
  const IxoPalette& palette = Living()->WindowOf(4)->palette();
  EXPECT_NE(palette.text, palette.surface);
  EXPECT_FALSE(palette.dark);
  for (const RECT& r : {newest, middle, oldest}) {
    EXPECT_EQ(r.right, content.right - px(16));
    EXPECT_EQ(r.right - r.left, px(320));
    EXPECT_EQ(r.bottom - r.top, px(64));
  }
  // The middle one leaves: the oldest drops down beside the newest.
  Poll(List({Record(1, "complete"), Record(2, "in_progress"), Record(4, "in_progress")}));
  EXPECT_EQ(Placed(2).bottom, newest.top - px(8));
  // The shell moves: the windows follow.
  SetWindowPos(shell_->window_handle(), nullptr, 60, 40, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // No Poll or Tick comes between the move and this check, so the windows must follow the shell's
  // move itself.
  EXPECT_EQ(Placed(4).bottom, Content().bottom - px(16));
  EXPECT_EQ(Placed(4).right, Content().right - px(16));
  ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
  // On the screen, over the page: each window's own surface, and its name's ink on it.
  const COLORREF fill = Living()->WindowOf(4)->palette().popupBackground;
  // A COLORREF keeps red in its lowest byte, while the captured pixels have blue there, so the
  // bytes are reordered: RGB(0, 0x78, 0xD4) becomes 0x0078D4.
  const uint32_t shown = (GetRValue(fill) << 16) | (GetGValue(fill) << 8) | GetBValue(fill);
  for (int id : {2, 4}) {
    const RECT r = Placed(id);
    // Near the left edge at half height, where bare surface is expected. The ink count below uses
    // the same point as its background colour.
    const POINT ground{r.left + px(6), (r.top + r.bottom) / 2};
    // The screen may lag behind the window's state, so the pixel is awaited rather than read once.
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] {
          const std::vector<uint32_t> p =
              ixo_test::ScreenAreaPixels(RECT{ground.x, ground.y, ground.x + 1, ground.y + 1});
          return !p.empty() && p[0] == shown;
        },
        "living download " + std::to_string(id) + "'s surface on the screen"));
    const RECT name{r.left + px(64), r.top + px(12), r.left + px(160), r.top + px(30)};
    EXPECT_GT(ixo_test::InkPixels(name, ground, 120), 0) << "download " << id << "'s name";
  }
  RECT both = Placed(2);
  both.bottom = Placed(4).bottom;
  InflateRect(&both, 8, 8);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(both, nullptr,
                                          ixo_test::ExeDir() + L"\\living_downloads_stack.png"));
}

TEST_F(LivingDownloadsTest, BackFromMinimisedOnlyRecentOrdinaryDownloadsGetTheRestOfTheirTime) {
  ShowWindow(shell_->window_handle(), SW_MINIMIZE);
  // Read once so that both lists carry the same end times. These are real seconds, while the
  // deadlines they lead to are on the injected clock.
  const double now = SecondsSince1970();
  Poll(List({Record(1, "complete"), Record(2, "complete", "normal", now - 5),
             Record(3, "complete", "normal", now - 2), Record(4, "complete", "normal", now - 0.5),
             Record(5, "complete", "warning", now - 60), Record(6, "in_progress")}));
  EXPECT_TRUE(Living()->suspended());
  ShowWindow(shell_->window_handle(), SW_SHOWNOACTIVATE);
  Poll(List({Record(1, "complete"), Record(2, "complete", "normal", now - 5),
             Record(3, "complete", "normal", now - 2), Record(4, "complete", "normal", now - 0.5),
             Record(5, "complete", "warning", now - 60), Record(6, "in_progress")}));
  EXPECT_EQ(Entry(2), nullptr) << "ended long before";
  ASSERT_NE(Entry(3), nullptr);
  ASSERT_NE(Entry(4), nullptr);
  ASSERT_NE(Entry(5), nullptr) << "a verdict waits for the user";
  ASSERT_NE(Entry(6), nullptr);
  // Ended two seconds ago (one second of slack): two seconds left.
  EXPECT_NEAR(static_cast<double>(Entry(3)->deadline - g_now), 2000, 150);
  EXPECT_EQ(Entry(4)->deadline - g_now, 3000u);
  EXPECT_EQ(Entry(5)->deadline, 0u);
  EXPECT_EQ(Entry(6)->deadline, 0u);
  for (int id : {3, 4, 5, 6}) EXPECT_TRUE(IsWindowVisible(Living()->WindowOf(id)->Hwnd()));
  // Minimised again: out of sight, but the deadlines still run.
  ShowWindow(shell_->window_handle(), SW_MINIMIZE);
  // Hiding the windows is the work of the watch step, so it is run once after minimising.
  shell_->DownloadWatchTick();
  for (int id : {3, 4, 5, 6}) EXPECT_FALSE(IsWindowVisible(Living()->WindowOf(id)->Hwnd()));
  // Passes both the deadline about 2000 ms away and the one 3000 ms away. The download with a
  // verdict has none and stays.
  g_now += 3000;
  Living()->Tick();
  EXPECT_EQ(Entry(3), nullptr);
  EXPECT_EQ(Entry(4), nullptr);
  EXPECT_NE(Entry(5), nullptr);
}

TEST_F(LivingDownloadsTest, TheRingGrowsClockwiseFromTwelveOClock) {
  constexpr int n = 32;
  const COLORREF blue = RGB(0, 0x78, 0xD4);
  // Each pixel is 0xAARRGGBB in row order, so the top byte is its coverage.
  auto alpha = [](const std::vector<uint32_t>& px, int x, int y) { return px[y * n + x] >> 24; };
  const std::vector<uint32_t> none = ProgressRingPixels(n, 2.5, 0, blue);
  EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](uint32_t p) { return p == 0; }));
  // Half a turn runs from the top through the right side to the bottom and leaves the left side
  // untouched.
  const std::vector<uint32_t> half = ProgressRingPixels(n, 2.5, 0.5, blue);
  EXPECT_EQ(alpha(half, n - 1, n / 2), 255u) << "3 o'clock";
  EXPECT_GT(alpha(half, n / 2, 0), 0u) << "12 o'clock";
  EXPECT_GT(alpha(half, n / 2, n - 1), 0u) << "6 o'clock";
  EXPECT_EQ(alpha(half, 0, n / 2), 0u) << "9 o'clock is not reached";
  EXPECT_EQ(alpha(half, n / 2, n / 2), 0u) << "the centre stays empty";
  // Premultiplied: the colour scales with the coverage.
  const uint32_t edge = half[(n / 2) * n + n - 1];
  EXPECT_EQ(edge & 0xFF, static_cast<uint32_t>(GetBValue(blue)));
  EXPECT_EQ((edge >> 8) & 0xFF, static_cast<uint32_t>(GetGValue(blue)));
  const std::vector<uint32_t> full = ProgressRingPixels(n, 2.5, 1.5, blue);
  EXPECT_EQ(alpha(full, 0, n / 2), 255u) << "clamped to a whole turn";
}

TEST_F(LivingDownloadsTest, OverAcrylicTheSurfaceTurnsTranslucentAndWhatIsDrawnStaysOpaque) {
  const COLORREF surface = RGB(0xF3, 0xF3, 0xF3);
  // The surface, black text and the accent, as the window paints them.
  uint32_t pixels[3] = {0x00F3F3F3, 0x00000000, 0x000078D4};
  ComposeAcrylicPixels(pixels, 3, surface, /*dark=*/false);
  const uint32_t overlay = pixels[0] >> 24;
  EXPECT_LT(overlay, 255u) << "the blur shows through the surface";
  EXPECT_GT(pixels[1] >> 24, overlay);
  EXPECT_GT(pixels[2] >> 24, overlay);
  // Over white the translucent surface still reads as the surface colour.
  const uint32_t shown = (pixels[0] & 0xFF) + (255 - overlay);
  EXPECT_NEAR(static_cast<double>(shown), 0xF3, 2);

  // Wine offers no acrylic backdrop: asked for, the window stays solid.
  Poll(List({Record(1, "complete"), Record(2, "in_progress")}));
  IxoLivingDownload* w = Living()->WindowOf(2);
  ASSERT_NE(w, nullptr);
  w->SetMaterial(true);
  EXPECT_FALSE(w->acrylic());
  EXPECT_NE(Living()->StateJson().find(R"("material":"solid")"), std::string::npos);
}

TEST_F(LivingDownloadsTest, ADoubleClickOpensAFinishedFileAndTheHoverHoldsTheWindow) {
  // Real pointer input needs the window on the screen, in front. Its page
  // takes the keys there, and Wine then raises the window above the
  // downloads it shows (docs/wine.md): the ones clicked come after that.
  Poll(List({Record(1, "complete"), Record(2, "in_progress")}));
  ASSERT_NE(Living()->WindowOf(2), nullptr);
  const HWND shown_before = Living()->WindowOf(2)->Hwnd();
  const HWND page = shell_->host().presented_handle();
  ASSERT_NE(page, nullptr);
  SetForegroundWindow(shell_->window_handle());
  // Focus may sit in a child of the page rather than in the page itself; both count.
  ASSERT_TRUE(WaitFor([&] {
    const HWND focus = GetFocus();
    return GetForegroundWindow() == shell_->window_handle() &&
           (focus == page || IsChild(page, focus));
  })) << "the page did not take the keys";
  ASSERT_TRUE(WaitFor([&] {
    // GW_HWNDNEXT goes down the stacking order, so meeting the download on the way proves that it
    // lies below the shell window. Running off the end gives null and the wait goes on.
    HWND w = shell_->window_handle();
    while (w && w != shown_before) w = GetWindow(w, GW_HWNDNEXT);
    return w == shown_before;
  })) << "the window did not come above the download it showed";
  Poll(List({Record(1, "complete"), Record(2, "in_progress"), Record(3, "complete"),
             Record(4, "interrupted")}));
  ASSERT_NE(Living()->WindowOf(3), nullptr);
  ASSERT_NE(Living()->WindowOf(4), nullptr);
  const RECT finished = Placed(3);
  const RECT failed = Placed(4);
  // Toward the left of the window, since the buttons are aligned to the right and would take the
  // click.
  const POINT body{finished.left + 90, (finished.top + finished.bottom) / 2};
  const int before = Refusals();
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(body)));
  EXPECT_TRUE(Entry(3)->hovered);
  EXPECT_EQ(Entry(3)->deadline, 0u);
  // Two clicks 80 ms apart make a double click under the usual system setting.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"click --repeat 2 --delay 80 1"));
  // The open is posted rather than run inside the click, so the count is read after the posted
  // messages have been handled.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(Refusals(), before + 1) << "\"open\" went to the engine";
  // A failed download has nothing to open.
  ASSERT_TRUE(ixo_test::SendInputAndWait(
      L"mousemove " + At(POINT{failed.left + 90, (failed.top + failed.bottom) / 2}) +
      L" click --repeat 2 --delay 80 1"));
  // An open it asked for would be posted.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(Refusals(), before + 1);
  // Leaving the first window restarts its three seconds.
  EXPECT_FALSE(Entry(3)->hovered);
  // The pointer went to the failed download's window, and that move is what ended the hover here.
  // The clock has not moved, so the full 3000 ms are left.
  EXPECT_EQ(Entry(3)->deadline, g_now + 3000);
}

}  // namespace
}  // namespace ixo_client
