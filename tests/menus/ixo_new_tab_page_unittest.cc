// The native new tab page: its layout as arithmetic, and the real window over
// a stand-in shell window, clicked with real input (xdotool).
#include "ixo_new_tab_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_menus_test_window.h"
#include "ixo_theme.h"

namespace ixo_client {
namespace {

// Four widths reach four rules: 1000 stops at the cap of 680, 400 leaves 48 in all beside the box,
// 200 leaves only 8, and 5 still gives a box 1 wide instead of a negative one.
TEST(IxoNewTabPageLayoutTest, SearchBoxWidthKeepsItsLimits) {
  struct Case {
    int width;
    int search;
  };
  for (const Case& c : {Case{1000, 680}, Case{400, 352}, Case{200, 192}, Case{5, 1}}) {
    const NewTabLayout l = ComputeNewTabLayout(c.width, 600, false, SIZE{}, 96);
    EXPECT_EQ(l.search.right - l.search.left, c.search) << c.width;
    EXPECT_EQ(l.search.bottom - l.search.top, 57) << c.width;
  }
  const NewTabLayout l = ComputeNewTabLayout(1000, 600, false, SIZE{}, 96);
  // (600 - 57 - 48 - 64) / 2 = 215; halvings taken separately.
  EXPECT_EQ(l.logo.top, 215);
  // The centre of a width of 1000 is 500, less half of the 64 wide logo. The search box below does
  // the same with half of 680.
  EXPECT_EQ(l.logo.left, 500 - 32);
  EXPECT_EQ(l.logo.right - l.logo.left, 64);
  EXPECT_EQ(l.search.top, 215 + 64 + 48);
  EXPECT_EQ(l.search.left, 500 - 340);
  // The label rectangle stays empty outside incognito.
  EXPECT_EQ(l.label.right, 0);
  // Too short for the group: the logo starts at the top, never above it.
  EXPECT_EQ(ComputeNewTabLayout(1000, 100, false, SIZE{}, 96).logo.top, 0);
}

// The label of 28 and its gap of 6 add 34 to the group, so the logo rises by 17, from 215 to 198,
// and the box sinks by the other 17.
TEST(IxoNewTabPageLayoutTest, IncognitoAddsItsLabelAndStaysCentred) {
  const NewTabLayout plain = ComputeNewTabLayout(800, 600, false, SIZE{}, 96);
  const NewTabLayout incognito = ComputeNewTabLayout(800, 600, true, SIZE{181, 28}, 96);
  // 6 px and the label taller, half of it above and half below.
  EXPECT_EQ(incognito.search.top - incognito.logo.top, plain.search.top - plain.logo.top + 34);
  EXPECT_EQ(incognito.logo.top, plain.logo.top - 17);
  EXPECT_EQ(incognito.label.top, incognito.logo.bottom + 6);
  EXPECT_EQ(incognito.label.bottom - incognito.label.top, 28);
  // The label width is odd on purpose of the check: 181 / 2 rounds down to 90, while the full 181
  // is kept as the width.
  EXPECT_EQ(incognito.label.left, 400 - 90);
  EXPECT_EQ(incognito.label.right - incognito.label.left, 181);
  // At 144 dpi every length is one and a half times as long.
  const NewTabLayout big = ComputeNewTabLayout(1500, 900, false, SIZE{}, 144);
  // 64 becomes 96 and the cap of 680 becomes 1020, and the 1500 wide page leaves room for it.
  EXPECT_EQ(big.logo.right - big.logo.left, 96);
  EXPECT_EQ(big.search.right - big.search.left, 1020);
}

TEST(IxoNewTabPageLayoutTest, FieldSitsRightOfTheGlyphInsideTheBox) {
  const RECT field = NewTabFieldRect(RECT{100, 300, 700, 357}, 96);
  // The sum is 146: the side padding, the glyph and the gap after it. Vertically 35 spare pixels
  // halve to 17, so the field starts at 317.
  EXPECT_EQ(field.left, 100 + 18 + 16 + 12);
  EXPECT_EQ(field.top, 300 + (57 - 22) / 2);
  EXPECT_EQ(field.bottom - field.top, 22);
  EXPECT_EQ(field.right, 700 - 18);
  // In a box 40 wide the field would start at 46 and end at 22, so the width is held at 1 instead
  // of turning negative.
  EXPECT_EQ(NewTabFieldRect(RECT{0, 0, 40, 57}, 96).right - NewTabFieldRect(RECT{0, 0, 40, 57}, 96).left, 1);
}

// Answers the page from plain fields that a test may change at any time, and records what the page
// calls back: activated tabs in order, the last attached field and the number of text changes.
class FakeShell final : public IxoNewTabPageHost {
 public:
  HWND ShellHwnd() override { return hwnd; }
  void ShellPalette(IxoPalette* out) override { *out = palette; }
  bool ShellIncognito() override { return incognito; }
  RECT ShellContentBounds() override { return content; }
  int ShellContentCornerMask(const RECT&) override { return mask; }
  int ShellContentCornerRadius() override { return 8; }
  bool ShellHasPageMargin() override { return false; }
  void ActivatePaneTab(int tabId) override { activated.push_back(tabId); }
  void AttachAddressField(HWND field) override { attached = field; }
  void OnAddressFieldChanged(HWND) override { ++changes; }

  // Null until a fixture or test sets it, which is the state the first window test relies on.
  HWND hwnd = nullptr;
  IxoPalette palette;
  bool incognito = false;
  // In client coordinates of the owner window, 600 by 400, the size that the cover test uses for
  // its gradient.
  RECT content{20, 20, 620, 420};
  int mask = 0;
  std::vector<int> activated;
  HWND attached = nullptr;
  int changes = 0;
};

// Puts the page over a real owner window. The page is a local of each test, so it is destroyed
// before the shell and the owner it uses.
class IxoNewTabPageWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakePalette(&shell_.palette, FindTheme("pure"), /*appearance=*/1, /*saturation=*/10);
    shell_.hwnd = owner_.hwnd();
    // The clicks are real input and land on whatever window is on top at that point of the screen.
    owner_.ShowInFront();
    PumpPending();
  }
  RECT ChildRect(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    // Maps two points, the corners of the rectangle, from the screen to the owner's client area,
    // so the result compares directly with the shell's content bounds.
    MapWindowPoints(nullptr, owner_.hwnd(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // A real click; returns once it and what it posted are handled.
  static ::testing::AssertionResult ClickAt(HWND window, POINT client) {
    // The mouse is moved in screen coordinates, while the tests think in those of the window.
    ClientToScreen(window, &client);
    ::testing::AssertionResult sent = ixo_test::SendInputAndWait(
        L"mousemove " + std::to_wstring(client.x) + L" " + std::to_wstring(client.y) +
        L" click 1");
    // A failed send is returned as it is, so the test shows that cause and does not wait for
    // messages that will not come.
    return sent ? ixo_test::WaitForPostedMessages() : sent;
  }

  MenusTestWindow owner_{660, 460};
  FakeShell shell_;
};

// A null shell window is an allowed state: Show creates no page and attaches no field, and the
// layout comes back empty.
TEST_F(IxoNewTabPageWindowTest, WithoutAShellWindowNothingIsCreated) {
  FakeShell none;
  IxoNewTabPage page(&none);
  page.Show();
  EXPECT_EQ(page.Hwnd(), nullptr);
  EXPECT_EQ(none.attached, nullptr);
  EXPECT_EQ(page.ComputeLayout().search.right, 0);
}

TEST_F(IxoNewTabPageWindowTest, ShowsOverTheContentWithAFieldTheOmniboxTakes) {
  IxoNewTabPage page(&shell_);
  page.Show();
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_NE(page.Hwnd(), nullptr);
  wchar_t name[32] = {};
  GetClassNameW(page.Hwnd(), name, 32);
  EXPECT_STREQ(name, L"IxoNewTabPage");
  EXPECT_TRUE(page.IsVisible());
  const RECT bounds = ChildRect(page.Hwnd());
  EXPECT_TRUE(EqualRect(&bounds, &shell_.content));
  ASSERT_NE(page.address_field(), nullptr);
  EXPECT_EQ(shell_.attached, page.address_field());
  EXPECT_TRUE(page.IsFieldUsable());
  const NewTabLayout l = page.ComputeLayout();
  RECT field{};
  GetWindowRect(page.address_field(), &field);
  MapWindowPoints(nullptr, page.Hwnd(), reinterpret_cast<POINT*>(&field), 2);
  // The expected place is computed with the page's own dpi, so the check also holds on a scaled
  // display.
  const RECT expected = NewTabFieldRect(l.search, page.dpi());
  EXPECT_TRUE(EqualRect(&field, &expected));

  // Typing reaches the omnibox session.
  SetWindowTextW(page.address_field(), L"ixo");
  // At least one, because a single text change may be reported more than once.
  EXPECT_GE(shell_.changes, 1);

  // The picture is taken from the screen, so the page must have been painted before it.
  ASSERT_TRUE(ixo_test::WaitForPainted(page.Hwnd()));
  const std::wstring path = ixo_test::ExeDir() + L"\\ixo_new_tab_page.png";
  RECT area{};
  GetWindowRect(page.Hwnd(), &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, path));

  page.HideChrome();
  EXPECT_FALSE(IsWindowVisible(page.address_field()));
  EXPECT_FALSE(page.IsFieldUsable());
  page.ShowChrome();
  EXPECT_TRUE(IsWindowVisible(page.address_field()));
  wchar_t text[8] = {};
  GetWindowTextW(page.address_field(), text, 8);
  // The text "ixo" set above is gone: hiding and showing the chrome gives back an empty field.
  EXPECT_STREQ(text, L"");
}

TEST_F(IxoNewTabPageWindowTest, APanePageSitsInsideItsPaneAndMovesOnlyWhenItChanges) {
  IxoNewTabPage page(&shell_);
  const RECT pane{320, 20, 620, 420};
  page.SetTarget(12, &pane);
  page.Show();
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  RECT bounds = ChildRect(page.Hwnd());
  // The page keeps 2 pixels free inside the pane on each side, so 320 to 620 becomes 322 to 618.
  EXPECT_EQ(bounds.left, 322);
  EXPECT_EQ(bounds.top, 22);
  EXPECT_EQ(bounds.right, 618);
  EXPECT_EQ(bounds.bottom, 418);

  // The same tab and rectangle: no new layout, so a moved window stays put.
  SetWindowPos(page.Hwnd(), nullptr, 0, 0, 50, 50, SWP_NOZORDER | SWP_NOACTIVATE);
  page.SetTarget(12, &pane);
  // The window was moved by hand to 0,0 with a size of 50, so a right edge of 50 proves that
  // SetTarget left it alone.
  EXPECT_EQ(ChildRect(page.Hwnd()).right, 50);
  const RECT moved{300, 20, 620, 420};
  page.SetTarget(12, &moved);
  EXPECT_EQ(ChildRect(page.Hwnd()).left, 302);

  // Without a rectangle and with the same tab, nothing is laid out again.
  IxoNewTabPage whole(&shell_);
  whole.Show();
  SetWindowPos(whole.Hwnd(), nullptr, 0, 0, 50, 50, SWP_NOZORDER | SWP_NOACTIVATE);
  whole.SetTarget(0, nullptr);
  EXPECT_EQ(ChildRect(whole.Hwnd()).right, 50);
  // A new tab id is enough to lay the page out again, even without a rectangle, and it returns to
  // the full content bounds.
  whole.SetTarget(4, nullptr);
  EXPECT_EQ(ChildRect(whole.Hwnd()).right, shell_.content.right);
}

TEST_F(IxoNewTabPageWindowTest, ClicksActivateThePaneTabAndFocusFieldOrPage) {
  IxoNewTabPage page(&shell_);
  const RECT pane{20, 20, 620, 420};
  page.SetTarget(31, &pane);
  page.Show();
  ASSERT_TRUE(ixo_test::WaitForPainted(owner_.hwnd()));
  // Gives the focus to the owner first, so that the field gains it through the click and not
  // earlier.
  SetFocus(owner_.hwnd());
  const RECT search = page.ComputeLayout().search;
  // Left of the field, still inside the box (on the glyph).
  ASSERT_TRUE(ClickAt(page.Hwnd(), POINT{search.left + 24, (search.top + search.bottom) / 2}));
  EXPECT_EQ(GetFocus(), page.address_field());
  // The click, and the field's focus after it, each activate the pane's tab.
  ASSERT_EQ(shell_.activated, (std::vector<int>{31, 31}));
  ASSERT_TRUE(ClickAt(page.Hwnd(), POINT{10, 10}));
  EXPECT_EQ(GetFocus(), page.Hwnd());
  // Only one more entry: a click on the empty page activates the tab once, without the second call
  // that the field's focus brings.
  EXPECT_EQ(shell_.activated, (std::vector<int>{31, 31, 31}));
}

TEST_F(IxoNewTabPageWindowTest, OnlyHiddenChromeWithCoverPaintsTheBandedCover) {
  IxoNewTabPage page(&shell_);
  page.Show();
  page.SetCover(true);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  // UpdateWindow paints at once what RedrawWindow has only marked as invalid, so the buffer is
  // current when it is read. The buffer holds red in the high byte and COLORREF in the low one,
  // hence the shifts. Without a buffer the result is magenta, which none of the checks expect.
  auto pixel = [&](int x, int y) {
    UpdateWindow(page.Hwnd());
    const uint32_t* bits = page.back_buffer_pixels();
    const uint32_t p = bits ? bits[y * page.back_buffer_width() + x] : 0xFF00FF;
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  };
  // The cover flag alone: the full page in the content background.
  RedrawWindow(page.Hwnd(), nullptr, nullptr, RDW_INVALIDATE);
  EXPECT_EQ(pixel(5, 5), shell_.palette.card);
  EXPECT_TRUE(IsWindowVisible(page.address_field()));
  page.HideChrome();
  RedrawWindow(page.Hwnd(), nullptr, nullptr, RDW_INVALIDATE);
  EXPECT_EQ(pixel(5, 5), RGB(255, 255, 255));
  // A second point near the bottom shows that the light cover is white over its height and not
  // only at the top.
  EXPECT_EQ(pixel(300, 390), RGB(255, 255, 255));

  // Dark: the theme's gradient at a fifth of its brightness.
  MakePalette(&shell_.palette, FindTheme("pure"), /*appearance=*/2, /*saturation=*/10);
  // The shell hands out its palette as a copy, so a changed palette has to be announced to the
  // page.
  page.Refresh();
  RedrawWindow(page.Hwnd(), nullptr, nullptr, RDW_INVALIDATE);
  const RECT client{0, 0, 600, 400};
  // The position is 2 / 400 = 0.005 of the height, the colour expected in row 1.
  const COLORREF top = shell_.palette.BackgroundAt(2.0 / (client.bottom - client.top));
  const COLORREF got = pixel(5, 1);
  // A channel is a whole number, so rounding may be off by up to 0.5; the extra 0.01 absorbs
  // floating-point error. A value of 201 gives 40.2 and is stored as 40.
  EXPECT_NEAR(GetRValue(got), GetRValue(top) * 0.2, 0.51);
  EXPECT_NEAR(GetGValue(got), GetGValue(top) * 0.2, 0.51);
  EXPECT_NEAR(GetBValue(got), GetBValue(top) * 0.2, 0.51);

  // Back to the full page.
  page.ShowChrome();
  RedrawWindow(page.Hwnd(), nullptr, nullptr, RDW_INVALIDATE);
  // ShowChrome also drops the cover flag, so a later HideChrome does not bring the cover back by
  // itself.
  EXPECT_FALSE(page.cover());
  EXPECT_EQ(pixel(5, 5), shell_.palette.card);
}

}  // namespace
}  // namespace ixo_client
