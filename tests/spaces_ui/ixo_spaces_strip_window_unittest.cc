// The strip in a real window under the X server, driven by the real pointer
// through xdotool: the hover card opens after the pointer rests, a click
// switches Spaces through the slide and the swap-finished message, the wheel
// scrolls, and screenshots of the compact and expanded rows are written into
// the build tree beside the test program.
#include "ixo_glyphs.h"
#include "ixo_json_reader.h"
#include "ixo_menus_screenshot.h"
#include "ixo_spaces_strip_fixture.h"
#include "ixo_text_conversion.h"

#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ixo_client {
namespace {

using ixo_test::FakeStripHost;

// Runs xdotool to its end: the handles Wine gives for a Unix program cannot
// be waited on.
bool RunXdotool(const std::wstring& args) { return ixo_test::RunXdotool(args); }

// Pumps this thread's messages until `done` holds, at most `ms`.
bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
  return FakeStripHost::PumpUntil(done, ms);
}

std::wstring Glyph(size_t row) {
  return std::wstring(1, GlyphTable::Get()[row].codePoint);
}

class SpacesStripWindowTest : public ::testing::Test, public ixo_test::StripTestBed {
 protected:
  SpacesStripWindowTest() : strip(&host, &spaces, &appearance, &agents) { host.strip = &strip; }
  ~SpacesStripWindowTest() override { host.DestroyTestWindow(); }

  void AddSpaces(int n) {
    for (int i = 0; i < n; ++i) {
      const std::string number = std::to_string(i);
      spaces.Add(std::string("s").append(number), std::string("Space ").append(number),
                 WideToUtf8(Glyph(static_cast<size_t>(i * 7 % 100))));
    }
  }

  void Open(int sidebarWidth, bool atBottom, int height = 320) {
    ASSERT_TRUE(host.CreateWindowAt(200, 150, 420, height));
    host.SetSidebar(sidebarWidth, atBottom ? height - 44 : 8, atBottom);
    strip.Rebuild();
    InvalidateRect(host.hwnd, nullptr, FALSE);
    // In front with the strip painted: what the pointer then meets.
    ASSERT_TRUE(ixo_test::WaitForForeground(host.hwnd));
    ASSERT_TRUE(ixo_test::WaitForPainted(host.hwnd));
  }

  // Moves the real pointer to a client point of the test window.
  bool PointAt(POINT client) {
    ClientToScreen(host.hwnd, &client);
    return PointAtScreen(client);
  }

  // Moves the real pointer to a screen point.
  static bool PointAtScreen(POINT client) {
    if (!RunXdotool(L"mousemove " + std::to_wstring(client.x) + L" " +
                    std::to_wstring(client.y))) {
      return false;
    }
    // On a loaded machine the pointer can land after xdotool has returned;
    // the timings that follow count from its arrival.
    const ULONGLONG end = GetTickCount64() + 3000;
    POINT at{};
    while (!GetCursorPos(&at) || at.x != client.x || at.y != client.y) {
      if (GetTickCount64() > end) return false;
      Sleep(5);
    }
    return true;
  }

  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

  RECT WindowArea() const {
    RECT r{};
    GetWindowRect(host.hwnd, &r);
    r.bottom += 60;  // Room for a hover card below the strip.
    return r;
  }

  static std::wstring Picture(const wchar_t* name) { return ixo_test::ExeDir() + L"\\" + name; }

  IxoSpacesStrip strip;
};

TEST_F(SpacesStripWindowTest, CompactRowShowsTheHoverCardAndSwitchesOnAClick) {
  AddSpaces(5);
  agents.Add("agentspace-1", /*state=*/0, L"Claw", 2);
  host.current = "s0";
  Open(/*sidebarWidth=*/300, /*atBottom=*/false);
  ASSERT_EQ(strip.pips().size(), 6u);

  // Resting on the third pip opens its card after 300 ms.
  ASSERT_TRUE(PointAt(Centre(strip.pips()[2].rect)));
  EXPECT_TRUE(PumpUntil([&] { return host.hoveredPip == 2; })) << "the pointer's arrival";
  EXPECT_EQ(host.hoveredPip, 2);
  EXPECT_EQ(strip.pendingId(), "s2");
  EXPECT_TRUE(PumpUntil([&] { return !strip.shownId().empty(); })) << "the card opened";
  ASSERT_EQ(strip.shownId(), "s2");
  ASSERT_NE(strip.card_hwnd(), nullptr);
  EXPECT_TRUE(IsWindowVisible(strip.card_hwnd()));
  const LONG_PTR ex = GetWindowLongPtrW(strip.card_hwnd(), GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
  EXPECT_TRUE(ex & WS_EX_TRANSPARENT);
  EXPECT_EQ(GetForegroundWindow(), host.hwnd);  // The card never takes activation.
  std::optional<base::DictValue> card = ParseJsonDict(strip.HoverCardJson(), 0, 10);
  ASSERT_TRUE(card);
  EXPECT_EQ(*card->FindString("spaceId"), "s2");
  EXPECT_EQ(*card->FindString("keycap"), "Ctrl+3");
  EXPECT_EQ(card->FindInt("rows"), 1);
  RECT cardRect = strip.card_rect();
  POINT cursor{};
  GetCursorPos(&cursor);
  EXPECT_EQ(cardRect.left, cursor.x + 10);
  EXPECT_EQ(cardRect.top, cursor.y + 22);
  // The add button has faded in while the pointer is over the strip.
  EXPECT_EQ(strip.AddButtonAlpha(), 255);
  EXPECT_TRUE(ixo_test::SaveScreenRectPngWithLayered(
      WindowArea(), Picture(L"spaces_strip_compact.png"), strip.card_hwnd()));

  // A click dismisses the card and switches through the slide.
  ASSERT_TRUE(RunXdotool(L"click 1"));
  EXPECT_TRUE(PumpUntil([&] { return !host.switchedTo.empty(); })) << "the click switched";
  EXPECT_EQ(host.switchedTo, std::vector<std::string>{"s2"});
  EXPECT_TRUE(strip.shownId().empty());
  EXPECT_EQ(strip.suppressedId(), "s2");
  EXPECT_FALSE(IsWindowVisible(strip.card_hwnd()));
  EXPECT_TRUE(PumpUntil([&] { return host.swapMessages > 0; })) << "the slide finished";
  EXPECT_EQ(host.swapMessages, 1);
  EXPECT_FALSE(strip.commitPending());
  EXPECT_EQ(strip.swapStart(), 0u);
  EXPECT_TRUE(strip.pendingId().empty());  // Still suppressed on that pip.

  // Moving the pointer off the window fades the add button out.
  ASSERT_TRUE(PointAt(POINT{-100, -100}));
  // The leave reaches the window when Wine notices the pointer left it.
  EXPECT_TRUE(PumpUntil([&] { return strip.AddButtonAlpha() == 0; })) << "the button faded out";
  EXPECT_EQ(strip.AddButtonAlpha(), 0);
}

// The card moving to another pip comes up over a popup of the window that
// had covered it.
TEST_F(SpacesStripWindowTest, AMovedCardComesUpOverTheWindowsOtherPopups) {
  AddSpaces(5);
  host.current = "s0";
  Open(/*sidebarWidth=*/300, /*atBottom=*/false);
  ASSERT_TRUE(PointAt(Centre(strip.pips()[1].rect)));
  ASSERT_TRUE(PumpUntil([&] { return strip.shownId() == "s1" && strip.card_hwnd() &&
                                     IsWindowVisible(strip.card_hwnd()); }));
  const RECT first = strip.card_rect();
  HWND cover = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, L"STATIC", L"",
                               WS_POPUP, first.left - 20, first.top - 20, 400, 120, host.hwnd,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(cover, nullptr);
  SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // Which of the two lies higher in the z-order.
  auto cardOnTop = [&] {
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
      if (w == strip.card_hwnd()) return true;
      if (w == cover) return false;
    }
    return false;
  };
  ASSERT_FALSE(cardOnTop());
  ASSERT_TRUE(PointAt(Centre(strip.pips()[2].rect)));
  ASSERT_TRUE(PumpUntil([&] {
    return strip.shownId() == "s2" && strip.card_rect().left != first.left;
  })) << "the card moved";
  EXPECT_TRUE(cardOnTop());
  DestroyWindow(cover);
}

TEST_F(SpacesStripWindowTest, WheelOverAnOverflowingRowScrollsOnePip) {
  AddSpaces(12);
  host.current = "s0";
  Open(/*sidebarWidth=*/220, /*atBottom=*/false);
  ASSERT_TRUE(strip.overflow());
  ASSERT_TRUE(PointAt(Centre(strip.pips()[1].rect)));
  ASSERT_TRUE(PumpUntil([&] { return host.hoveredPip == 1; })) << "the pointer's arrival";
  ASSERT_TRUE(RunXdotool(L"click 5"));  // One notch toward the user.
  EXPECT_TRUE(PumpUntil([&] { return strip.scrollIndex() != 0; }));
  EXPECT_EQ(strip.scrollIndex(), 1);
  ASSERT_TRUE(RunXdotool(L"click 4"));
  EXPECT_TRUE(PumpUntil([&] { return strip.scrollIndex() != 1; }));
  EXPECT_EQ(strip.scrollIndex(), 0);
}

TEST_F(SpacesStripWindowTest, ExpandedRowOpensTheHoveredDotAndIsPictured) {
  AddSpaces(6);
  host.current = "s1";
  Open(/*sidebarWidth=*/260, /*atBottom=*/true);
  ASSERT_TRUE(strip.expanded());
  ASSERT_FALSE(strip.dots());
  ASSERT_TRUE(PointAt(Centre(strip.pips()[4].rect)));
  EXPECT_TRUE(PumpUntil([&] { return host.hoveredPip == 4; })) << "the pointer's arrival";
  EXPECT_EQ(host.hoveredPip, 4);
  ASSERT_TRUE(ixo_test::WaitForPainted(host.hwnd));  // The hovered icon.
  EXPECT_TRUE(ixo_test::SaveScreenRectPng(WindowArea(),
                                          Picture(L"spaces_strip_expanded_icons.png")));
  host.DestroyTestWindow();
  ASSERT_TRUE(PointAtScreen(POINT{20, 20}));  // Away from where the next row opens.
  host.hoveredPip = -1;

  for (int i = 6; i < 24; ++i) spaces.Add("s" + std::to_string(i), "Space " + std::to_string(i));
  host.current = "s20";
  Open(/*sidebarWidth=*/260, /*atBottom=*/true);
  ASSERT_TRUE(strip.dots());
  EXPECT_EQ(strip.expandedDotIndex(), 20);
  ASSERT_TRUE(PointAt(Centre(strip.pips()[12].rect)));
  EXPECT_TRUE(PumpUntil([&] { return host.hoveredPip >= 0; })) << "the pointer's arrival";
  EXPECT_EQ(strip.expandedDotIndex(), host.hoveredPip);
  EXPECT_NE(host.hoveredPip, 20);
  ASSERT_TRUE(ixo_test::WaitForPainted(host.hwnd));  // The opened dot.
  EXPECT_TRUE(ixo_test::SaveScreenRectPng(WindowArea(),
                                          Picture(L"spaces_strip_expanded_dots.png")));
}

// Space ids come from sync; quotes and backslashes must not break the card's
// snapshot.
TEST_F(SpacesStripWindowTest, HoverCardSnapshotKeepsAnIdWithQuotesAndBackslashes) {
  const std::string odd = "s\"1\\\",\"rows\":9";
  spaces.Add(odd, "Odd");
  spaces.Add("plain", "Plain");
  host.current = "plain";
  Open(/*sidebarWidth=*/300, /*atBottom=*/false);
  // The real pointer rests on the odd Space's pip: a pointer left elsewhere by
  // an earlier test would take the hover away again before the card shows.
  ASSERT_TRUE(PointAt(Centre(strip.pips()[0].rect)));
  ASSERT_TRUE(PumpUntil([&] { return host.hoveredPip == 0; })) << "the pointer's arrival";
  ASSERT_TRUE(PumpUntil([&] { return strip.card_hwnd() && IsWindowVisible(strip.card_hwnd()); },
                        15000))
      << "the card shown";
  std::optional<base::DictValue> card = ParseJsonDict(strip.HoverCardJson(), 0, 10);
  ASSERT_TRUE(card);
  EXPECT_EQ(*card->FindString("spaceId"), odd);
  EXPECT_EQ(card->FindInt("rows"), 1);
  EXPECT_EQ(*card->FindString("keycap"), "Ctrl+1");
}

}  // namespace
}  // namespace ixo_client
