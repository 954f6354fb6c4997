// A whole shell window painted through the chrome painter and the backdrop
// pass in a real window, captured to shell_paint_window.png.
#include <gtest/gtest.h>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_i18n.h"
#include "ixo_shapes.h"
#include "ixo_shell_backdrop.h"
#include "ixo_shell_paint.h"
#include "ixo_shell_paint_fixture.h"

namespace ixo_client {
namespace {

constexpr int kW = 1200;
constexpr int kH = 760;
// Given to the chrome as the page colour and later read back from the screen, where the probe must
// match it exactly.
constexpr COLORREF kPageColour = RGB(236, 244, 255);

// Stand-ins for the sidebar view and the Spaces strip, enough to show where
// their painting lands.
class DemoParts : public IxoChromeParts {
 public:
  void PaintSidebar(HDC dc, const IxoShellLayout& l, const IxoPalette& p,
                    const IxoPalette*) override {
    const wchar_t* titles[] = {L"Inbox", L"Design review notes", L"Release checklist",
                               L"Weather", L"Maps", L"Recipes"};
    // Rows are 32 tall on a pitch of 36, which leaves gaps of 4: the second row spans 52 to 84
    // below the address field.
    int y = l.urlField.bottom + 16;
    SetBkMode(dc, TRANSPARENT);
    for (int i = 0; i < 6; ++i) {
      RECT row{l.sidebar.left + 8, y, l.sidebar.right - 8, y + 32};
      // The second row alone gets a raised plate. It is filled first because the icon and title
      // are drawn over it.
      if (i == 1) FillRoundRect(dc, &row, 6, p.raised);
      RECT icon{row.left + 8, row.top + 8, row.left + 24, row.top + 24};
      FillRoundRect(dc, &icon, 4, p.accent);
      RECT text{icon.right + 10, row.top, row.right - 8, row.bottom};
      SetTextColor(dc, p.text);
      DrawTextW(dc, titles[i], -1, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
      y += 36;
    }
  }
};

struct Demo {
  IxoShellLayout layout;
  IxoPalette palette;
  ShellPaintFonts fonts;
  DemoParts parts;
  IxoShellBackBuffer buffer;
  std::vector<BookmarkBarEntry> bookmarks;
};
// The window procedure's route to the test's local Demo. While it is null, WM_PAINT falls through
// to DefWindowProcW.
Demo* g_demo = nullptr;

// Later steps paint over earlier ones, so the order counts: surface, chrome, page area, then the
// backdrop pass on the buffer's own pixels. A single BitBlt at the end keeps half-drawn states off
// the window.
void PaintDemo(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  Demo& d = *g_demo;
  HDC buffer = d.buffer.Ensure(dc, kW, kH);
  RECT all{0, 0, kW, kH};
  FillSolidRect(buffer, &all, d.palette.surface);
  ShellPaintInput in;
  in.layout = &d.layout;
  in.palette = d.palette;
  in.fonts = d.fonts.For(96);
  in.parts = &d.parts;
  in.pageColor = kPageColour;
  in.hasPageColor = true;
  in.pageAmount = 1;
  in.securityCue = true;
  in.address.displayText = L"http://example.com/welcome";
  in.address.canGoBack = true;
  // The chip is 104 wide from the page icon's left edge and stays 4 inside the address field at
  // top and bottom.
  in.notSecureChip = RECT{d.layout.pageIcon.left, d.layout.urlField.top + 4,
                          d.layout.pageIcon.left + 104, d.layout.urlField.bottom - 4};
  in.paintAddressText = true;
  in.hoverKind = kHoverChromeButton;
  in.hoverIndex = kChromeReload;
  in.bookmarks = d.bookmarks;
  const ShellChromeResult result = PaintShellChrome(buffer, in);
  // The page itself: the engine's window would cover this.
  FillSolidRect(buffer, &d.layout.content, RGB(255, 255, 255));
  BackdropInput back;
  back.layout = &d.layout;
  back.palette = d.palette;
  // Known only once PaintShellChrome has returned, so the chrome has to be painted before the
  // backdrop input is complete.
  back.avatarRect = result.avatarRect;
  ComposeShellBackdrop(d.buffer.bits(), kW, kH, back);
  BitBlt(dc, 0, 0, kW, kH, buffer, 0, 0, SRCCOPY);
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK DemoProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT && g_demo) {
    PaintDemo(hwnd);
    return 0;
  }
  // Reports the erase as done: PaintDemo covers the whole client area, so erasing first would only
  // add flicker.
  if (msg == WM_ERASEBKGND) return 1;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST(ShellWindowScreenshotTest, FullyPaintedWindowIsCaptured) {
  I18nLoadCatalogTextForTesting(
      R"({"locales":["en"],"strings":{"addressBar.notSecure":{"en":"Not secure"},)"
      R"("sidebar.chat":{"en":"Chat"}}})");
  Demo demo;
  demo.layout = LayoutFor(kIxoShellLayoutBalanced, kW, kH, /*bookmarks=*/true);
  demo.palette = TintedSpacePalette();
  for (const wchar_t* title : {L"News", L"Docs", L"Calendar", L"Photos"}) {
    BookmarkBarEntry e;
    e.title = title;
    demo.bookmarks.push_back(e);
  }
  // Set before the window is created so that its first WM_PAINT already finds the state.
  g_demo = &demo;
  WNDCLASSEXW wc{sizeof(wc)};
  wc.lpfnWndProc = DemoProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"IxoShellPaintDemo";
  RegisterClassExW(&wc);
  // A popup without a frame has a client area as large as the window, so the rectangle from
  // GetWindowRect is exactly the painted 1200 x 760.
  HWND window = CreateWindowExW(0, L"IxoShellPaintDemo", L"demo", WS_POPUP | WS_VISIBLE, 10, 10,
                                kW, kH, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(ixo_test::WaitForPainted(window));
  RECT area{};
  GetWindowRect(window, &area);
  const int headerX = (demo.layout.forward.right + demo.layout.urlField.left) / 2 + 20;
  POINT probeAt{headerX, demo.layout.contentHeader.top + 2};
  // The probe is chosen in client coordinates, but the capture works on the screen.
  ClientToScreen(window, &probeAt);
  COLORREF probe = 0;
  const std::wstring path = ixo_test::ExeDir() + L"\\shell_paint_window.png";
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, path, &probe, probeAt));
  // The size only rules out an empty or stub file; the probe below checks what was painted.
  EXPECT_GT(ixo_test::ReadFileBytes(path).size(), 1000u);
  EXPECT_EQ(probe, kPageColour);
  // The window goes first, while the Demo it paints from is still reachable and alive.
  DestroyWindow(window);
  g_demo = nullptr;
  I18nLoadCatalogTextForTesting(std::nullopt);
}

}  // namespace
}  // namespace ixo_client
