// The downloads popover's window over lists the engine's Chromium cannot make
// here (dangerous, deleted and many finished downloads), driven by real clicks
// (xdotool) against an engine that records every download action. The real
// downloads through a shell window are the coordinator's tests.
#include "ixo_downloads_popover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_hit_rect_automation.h"
#include "ixo_i18n.h"
#include "ixo_menus_null_engine.h"
#include "ixo_menus_test_window.h"

namespace ixo_client {
namespace {

// Stands in for the engine: it serves whatever JSON a test puts into json, counts the reads, and
// records actions without carrying them out. A list therefore never changes by itself after a
// "show" or "remove".
class DownloadsEngine final : public IxoNullFramework {
 public:
  struct Call {
    WindowId window;
    int32_t id;
    std::string action;
  };
  const char* ListWindowDownloadsJson(WindowId window) override {
    ++lists;
    listWindow = window;
    // The pointer refers to json's own buffer and is good only until a test assigns json again.
    // hasList = false gives null, which is a different case from the empty list "[]".
    return hasList ? json.c_str() : nullptr;
  }
  void RunDownloadAction(WindowId window, int32_t id, const char* action) override {
    // A null action is recorded as an empty string, since a std::string cannot be built from null.
    calls.push_back({window, id, action ? action : ""});
  }
  std::string json = "[]";
  bool hasList = true;
  int lists = 0;
  WindowId listWindow = 0;
  std::vector<Call> calls;
};

// extra goes in unchanged before the closing brace, so it has to begin with a comma: Finished(9,
// R"(,"exists":false)") adds one more field to the object.
std::string Finished(int id, const std::string& extra = "") {
  return R"({"id":)" + std::to_string(id) + R"(,"name":"file)" + std::to_string(id) +
         R"(.txt","host":"files.test","url":"https://files.test/)" + std::to_string(id) +
         R"(","state":"complete","endTime":1)" + extra + "}";
}
// Ids start at 1, and a comma goes before each entry but the first, so Many(0) is "[]" and Many(2)
// holds file1.txt and file2.txt.
std::string Many(int count) {
  std::string json = "[";
  for (int i = 0; i < count; ++i) json += (i ? "," : "") + Finished(i + 1);
  return json + "]";
}

// The popover's clock in these tests. It stands still unless a test moves it, so time limits do
// not depend on how fast the machine is.
uint64_t g_fakeNow = 0;
uint64_t FakeNow() { return g_fakeNow; }

class IxoDownloadsPopoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fakeNow = GetTickCount64();
    IxoPopover::SetTickSourceForTesting(&FakeNow);
    owner_.ShowInFront();
    // Clicks are real input and go to whatever is on top of the screen, so the owner must be in
    // front and painted before a test starts.
    ASSERT_TRUE(ixo_test::WaitForForeground(owner_.hwnd()));
    ASSERT_TRUE(ixo_test::WaitForPainted(owner_.hwnd()));
  }
  void TearDown() override {
    // The open popover is reached through a static, so one left open would carry over into the
    // next test. It is dismissed, and its posted messages handled, while owner_ and engine_ still
    // exist; the real clock is put back last.
    if (IxoDownloadsPopover* open = IxoDownloadsPopover::Current()) open->Dismiss();
    EXPECT_TRUE(ixo_test::WaitForPostedMessages());
    IxoPopover::SetTickSourceForTesting(nullptr);
  }
  // The button the popover stands on, near the owner's bottom.
  RECT Button() const {
    // A square of 32 px in the owner's client area. The popover is placed in screen coordinates,
    // so both corners are mapped as two POINTs.
    RECT r{20, 380, 52, 412};
    MapWindowPoints(owner_.hwnd(), nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // Uses Toggle, so calling it while a popover is open closes that one. The result is null then,
  // and also when the popover refuses to open.
  IxoDownloadsPopover* Open() {
    IxoDownloadsPopover::Toggle(owner_.hwnd(), Button(), owner_.palette, &engine_, kWindow);
    EXPECT_TRUE(ixo_test::WaitForPostedMessages());
    IxoDownloadsPopover* open = IxoDownloadsPopover::Current();
    if (open) {
      EXPECT_TRUE(ixo_test::WaitForPainted(open->Hwnd()));
    }
    return open;
  }
  // Real pointer input; returns once it and what it posted are handled.
  ::testing::AssertionResult Click(const RECT& client, const wchar_t* how = L"click 1") {
    IxoDownloadsPopover* open = IxoDownloadsPopover::Current();
    if (!open) return ::testing::AssertionFailure() << "no popover to click";
    // Aims at the centre of the rect, in screen coordinates as xdotool needs them. The text in how
    // follows the move: "click 4" and "click 5" are the wheel, and an empty text only moves the
    // pointer.
    POINT p{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    ClientToScreen(open->Hwnd(), &p);
    ::testing::AssertionResult sent = ixo_test::SendInputAndWait(
        L"mousemove " + std::to_wstring(p.x) + L" " + std::to_wstring(p.y) + L" " + how);
    // A failed send is returned as it is, so its message is not hidden by the wait.
    return sent ? ixo_test::WaitForPostedMessages() : sent;
  }

  static constexpr WindowId kWindow = 77;
  MenusTestWindow owner_{520, 460};
  DownloadsEngine engine_;
};

TEST_F(IxoDownloadsPopoverTest, OpensAboveItsButtonWithRowsButtonsAndFooterAsHitRects) {
  engine_.json = "[" + Finished(4) + "," + Finished(9, R"(,"exists":false)") + "]";
  IxoDownloadsPopover* popover = Open();
  ASSERT_NE(popover, nullptr);
  EXPECT_EQ(engine_.listWindow, kWindow);
  wchar_t name[64] = {};
  GetClassNameW(popover->Hwnd(), name, 64);
  EXPECT_STREQ(name, L"IxoDownloadsPopover");
  RECT bounds{};
  GetWindowRect(popover->Hwnd(), &bounds);
  EXPECT_EQ(bounds.right - bounds.left, 340);
  EXPECT_EQ(bounds.bottom - bounds.top, 317);
  EXPECT_EQ(bounds.bottom, Button().top - 8);
  EXPECT_EQ(bounds.left, Button().left);
  ASSERT_EQ(popover->items().size(), 2u);
  // Each row takes eight hit ids: row 1 starts at 8, and its three buttons are 9 to 11. Button n
  // of a row has the id row * 8 + 1 + n, so 8 + 2 is the same button as ButtonRect(1, 1), and 8 +
  // 4 must not exist.
  const HitRect* row1 = popover->FindHitRect(8);
  const HitRect* show1 = popover->FindHitRect(8 + 2);
  const HitRect* footer = popover->FindHitRect(kDownloadsFooterHitId);
  ASSERT_TRUE(row1 && show1 && footer);
  EXPECT_EQ(row1->name, L"file9.txt");
  EXPECT_EQ(row1->role, kRoleListItem);
  EXPECT_EQ(show1->role, kRoleButton);
  EXPECT_EQ(footer->role, kRoleButton);
  EXPECT_EQ(show1->name, I18nString("downloads.item.showInFolderButtonTooltip"));
  EXPECT_FALSE(show1->enabled) << "the file is gone";
  EXPECT_TRUE(popover->FindHitRect(2)->enabled);
  EXPECT_EQ(footer->name, I18nString("downloads.list.openAllDownloadsButton"));
  EXPECT_EQ(popover->FindHitRect(8 + 4), nullptr);
  // Rows are 56 px apart and their buttons 28 px apart from the right.
  EXPECT_EQ(popover->RowRect(1).top - popover->RowRect(0).top, 56);
  // Button 2 is the outermost, flush with the row's right edge; lower numbers lie further left.
  EXPECT_EQ(popover->ButtonRect(0, 2).right, popover->RowRect(0).right);
  EXPECT_EQ(popover->ButtonRect(0, 2).left - popover->ButtonRect(0, 1).left, 28);

  RECT area{};
  GetWindowRect(popover->Hwnd(), &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\ixo_downloads_popover.png"));
  // A second press of the button closes it.
  IxoDownloadsPopover::Toggle(owner_.hwnd(), Button(), owner_.palette, &engine_, kWindow);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(IxoDownloadsPopover::Current(), nullptr);
}

TEST_F(IxoDownloadsPopoverTest, ButtonsActThroughTheEngineOrTheClipboardAndDisabledOnesDoNothing) {
  engine_.json = "[" + Finished(4) + "," + Finished(9, R"(,"exists":false)") + "]";
  IxoDownloadsPopover* popover = Open();
  ASSERT_NE(popover, nullptr);
  // The gone file's show button: nothing.
  ASSERT_TRUE(Click(popover->ButtonRect(1, 1)));
  // The click lands on the disabled button of file 9 and must not be passed on to the engine.
  EXPECT_TRUE(engine_.calls.empty());
  // Show in folder: to the engine, and the list is read again at once.
  const int lists = engine_.lists;
  ASSERT_TRUE(Click(popover->ButtonRect(0, 1)));
  ASSERT_EQ(engine_.calls.size(), 1u);
  EXPECT_EQ(engine_.calls[0].window, kWindow);
  EXPECT_EQ(engine_.calls[0].id, 4);
  EXPECT_EQ(engine_.calls[0].action, "show");
  // The counter must rise without any call to Refresh in the test.
  EXPECT_GT(engine_.lists, lists);
  // Copy: the address goes to the clipboard, not to the engine.
  ASSERT_TRUE(Click(popover->ButtonRect(1, 0)));
  // Still the one call from before, so copying did not go through RunDownloadAction.
  EXPECT_EQ(engine_.calls.size(), 1u);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(data, nullptr);
  // The memory belongs to the clipboard, so the text is copied into a string while it is locked
  // and before the clipboard is closed.
  const std::wstring copied = static_cast<const wchar_t*>(GlobalLock(data));
  GlobalUnlock(data);
  CloseClipboard();
  EXPECT_EQ(copied, L"https://files.test/9");
  // Remove.
  ASSERT_TRUE(Click(popover->ButtonRect(1, 2)));
  ASSERT_EQ(engine_.calls.size(), 2u);
  EXPECT_EQ(engine_.calls[1].id, 9);
  EXPECT_EQ(engine_.calls[1].action, "remove");
  EXPECT_EQ(IxoDownloadsPopover::Current(), popover) << "it stays open";
}

TEST_F(IxoDownloadsPopoverTest, ADoubleClickOpensOnlyAFinishedSafeFileThatIsStillThere) {
  engine_.json = "[" + Finished(1) + "," + Finished(2, R"(,"exists":false)") + "," +
                 Finished(3, R"(,"danger":"warning")") + "]";
  IxoDownloadsPopover* popover = Open();
  ASSERT_NE(popover, nullptr);
  // The rows that must not open come first: the dangerous one, then the missing one. The single
  // call at the end carries id 1, so it came from the ordinary file and the others stayed silent.
  for (int row : {2, 1, 0}) {
    RECT title = popover->RowRect(row);
    title.right = title.left + 120;  // clear of the buttons
    ASSERT_TRUE(Click(title, L"click --repeat 2 --delay 80 1"));
  }
  ASSERT_EQ(engine_.calls.size(), 1u);
  EXPECT_EQ(engine_.calls[0].id, 1);
  EXPECT_EQ(engine_.calls[0].action, "open");
}

TEST_F(IxoDownloadsPopoverTest, AtAHigherDpiTheWindowGrowsWithItsRows) {
  engine_.json = Many(6);
  IxoDownloadsPopover* popover = Open();
  ASSERT_NE(popover, nullptr);
  // The monitor reports 144 dpi; the rows, the footer and the window scale together.
  SendMessageW(popover->Hwnd(), WM_DPICHANGED, MAKEWPARAM(144, 144), 0);
  ASSERT_EQ(popover->dpi(), 144);
  RECT bounds{};
  GetWindowRect(popover->Hwnd(), &bounds);
  // 144 dpi is 1.5 times 96: 340 becomes 510, and 317 becomes 475.5, rounded up to 476. The base
  // height is the one measured with two rows, so it does not follow the number of rows.
  EXPECT_EQ(bounds.right - bounds.left, 510);
  EXPECT_EQ(bounds.bottom - bounds.top, 476);
  // 12 above the button, unless the work area's top stops it.
  MONITORINFO monitor{sizeof(monitor)};
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(owner_.hwnd(), MONITOR_DEFAULTTONEAREST), &monitor));
  EXPECT_EQ(bounds.top, std::max<LONG>(monitor.rcWork.top, Button().top - 12 - 476));
  EXPECT_EQ(bounds.left, Button().left);
  RECT client{};
  GetClientRect(popover->Hwnd(), &client);
  // 56 px between rows times 1.5.
  EXPECT_EQ(popover->RowRect(1).top - popover->RowRect(0).top, 84);
  EXPECT_EQ(popover->RowRect(0).right, client.right - 18);
  ASSERT_TRUE(ixo_test::WaitForPainted(popover->Hwnd()));
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
      bounds, nullptr, ixo_test::ExeDir() + L"\\ixo_downloads_popover_144dpi.png"));
}

TEST_F(IxoDownloadsPopoverTest, TheListScrollsARowPerNotchOnlyWhenItOverflows) {
  engine_.json = Many(5);
  IxoDownloadsPopover* popover = Open();
  ASSERT_NE(popover, nullptr);
  EXPECT_EQ(popover->max_scroll(), 0);  // 280 fits in 284
  engine_.json = Many(6);
  popover->Refresh();
  // Six rows of 56 px need 336 px and 284 are visible, which leaves 52 to scroll.
  EXPECT_EQ(popover->max_scroll(), 52);
  RECT list = popover->RowRect(0);
  ASSERT_TRUE(Click(list, L"click 5"));  // one notch down
  // A full row would be 56, but the offset stops at the end of the list.
  EXPECT_EQ(popover->scroll(), 52);
  // Unscrolled, row 1 starts at 56; 56 - 52 = 4.
  EXPECT_EQ(popover->RowRect(1).top, 4);
  // Row 0 now reaches from -52 to 4, so its centre lies outside the window; row 1 is the one the
  // pointer can hit.
  ASSERT_TRUE(Click(popover->RowRect(1), L"click 4"));
  EXPECT_EQ(popover->scroll(), 0);
  // Scrolls down again so that there is an offset to clamp when the list gets shorter.
  ASSERT_TRUE(Click(popover->RowRect(1), L"click 5"));
  // A shorter list keeps the offset, clamped to its own end.
  engine_.json = Many(5);
  popover->Refresh();
  EXPECT_EQ(popover->scroll(), 0);
  EXPECT_EQ(popover->max_scroll(), 0);
}

TEST_F(IxoDownloadsPopoverTest, HoverSwitchesARunningRowFromItsBarToItsTransferText) {
  engine_.json = R"([{"id":1,"name":"big.iso","state":"in_progress","received":1048576,)"
                 R"("total":4194304,"speed":2048}])";
  IxoDownloadsPopover* popover = Open();
  ASSERT_NE(popover, nullptr);
  // Moves the pointer away to the screen's corner, as a hovered row would show its text in place
  // of the bar.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove 5 5"));
  popover->Invalidate();
  ASSERT_TRUE(ixo_test::WaitForPainted(popover->Hwnd()));
  const uint32_t* pixels = popover->back_buffer_pixels();
  ASSERT_NE(pixels, nullptr);
  const int width = popover->back_buffer_width();
  const RECT row = popover->RowRect(0);
  const int mid = (row.top + row.bottom) / 2;
  // The bar's filled quarter is the accent colour, at the detail line.
  const int barY = mid + 2 + 7;
  // The detail line starts here, to the right of the file's icon area; both the bar and the text
  // are looked for from this x on.
  const int textLeft = row.left + 42;
  const COLORREF accent = popover->palette().accent;
  // Within rounding of the accent colour.
  auto isAccent = [&](int x, int y) {
    // A pixel has red in bits 16 to 23 and blue in the lowest byte, while a COLORREF has them the
    // other way round. The channels are therefore taken apart and compared one by one.
    const uint32_t p = pixels[y * width + x];
    auto within = [](int a, int b) { return std::abs(a - b) <= 8; };
    return within((p >> 16) & 0xFF, GetRValue(accent)) && within((p >> 8) & 0xFF, GetGValue(accent)) &&
           within(p & 0xFF, GetBValue(accent));
  };
  // 1048576 of 4194304 bytes is a quarter, so a point 10 px into the bar lies in its filled part.
  EXPECT_TRUE(isAccent(textLeft + 10, barY));
  EXPECT_EQ(popover->hover_row(), -1);
  // Hovered, the same line is text: no accent run any more.
  ASSERT_TRUE(Click(RECT{row.left + 4, row.top + 4, row.left + 6, row.top + 6}, L""));
  EXPECT_EQ(popover->hover_row(), 0);
  popover->Invalidate();
  ASSERT_TRUE(ixo_test::WaitForPainted(popover->Hwnd()));
  // Fetched again after the repaint, so that the check does not rest on the earlier pointer.
  pixels = popover->back_buffer_pixels();
  int accentPixels = 0;
  // Adds 1 for each accent pixel over 60 px, a stretch that begins where the bar was filled
  // before.
  for (int x = textLeft; x < textLeft + 60; ++x) accentPixels += isAccent(x, barY);
  EXPECT_EQ(accentPixels, 0);
  RECT area{};
  GetWindowRect(popover->Hwnd(), &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
      area, nullptr, ixo_test::ExeDir() + L"\\ixo_downloads_popover_hovered.png"));
}

TEST_F(IxoDownloadsPopoverTest, WithoutAListItShowsTheEmptyStateAndTheFooterCloses) {
  // Two ways to have nothing to show are covered: no list at all, and text that is not valid JSON.
  // Both must leave the popover open with no rows.
  engine_.hasList = false;
  IxoDownloadsPopover* popover = Open();
  ASSERT_NE(popover, nullptr);
  EXPECT_TRUE(popover->items().empty());
  engine_.hasList = true;
  engine_.json = "{broken";
  popover->Refresh();
  EXPECT_TRUE(popover->items().empty());
  // Id 0 would be the first row, so no row can be hit in the empty state.
  EXPECT_EQ(popover->FindHitRect(0), nullptr);
  RECT area{};
  GetWindowRect(popover->Hwnd(), &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
      area, nullptr, ixo_test::ExeDir() + L"\\ixo_downloads_popover_empty.png"));
  ASSERT_TRUE(Click(popover->FooterButtonRect()));
  EXPECT_EQ(IxoDownloadsPopover::Current(), nullptr);
  EXPECT_TRUE(engine_.calls.empty());
  // The click that closed it does not reopen it at once; later it does.
  EXPECT_EQ(Open(), nullptr);
  // 400 ms on the fake clock are enough to end that pause, without any real waiting.
  g_fakeNow += 400;
  EXPECT_NE(Open(), nullptr);
}

}  // namespace
}  // namespace ixo_client
