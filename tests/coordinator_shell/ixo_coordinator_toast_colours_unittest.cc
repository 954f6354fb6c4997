// The toasts the coordinator shows over a shell window it made over the
// stand-in engine, for chords pressed through the real keyboard hook
// (xdotool): they come in the window's own colours. Pixels are read off the
// screen.
#include <gtest/gtest.h>

#include <string>

#include "common/ixo_test_util.h"
#include "ixo_appearance.h"
#include "ixo_coordinator_real_shell_fixture.h"

namespace ixo_client {
namespace {

double Luminance(COLORREF c) {
  return 0.2126 * GetRValue(c) + 0.7152 * GetGValue(c) + 0.0722 * GetBValue(c);
}

COLORREF ScreenPixel(POINT p) {
  HDC screen = GetDC(nullptr);
  const COLORREF c = GetPixel(screen, p.x, p.y);
  ReleaseDC(nullptr, screen);
  return c;
}

HWND VisibleToast() {
  HWND toast = FindWindowW(L"IxoToast", nullptr);
  return toast && IsWindowVisible(toast) ? toast : nullptr;
}

class IxoCoordinatorToastTest : public IxoCoordinatorRealShellTest {
 protected:
  void SetUp() override {
    IxoCoordinatorRealShellTest::SetUp();
    MakeShell();
  }
};

TEST_F(IxoCoordinatorToastTest, InTheDarkAppearanceTheCoordinatorsToastsAreDark) {
  coordinator_->preferences().SetUserAppearanceChoice(kAppearanceDark);
  IxoPalette palette;
  ASSERT_TRUE(PumpUntil([&] {
    shell_->CurrentPalette(&palette);
    return palette.dark;
  }));
  OpenTab("https://second.example/");
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1300 850"));
  struct Case {
    const wchar_t* what;
    const wchar_t* chord;
    const wchar_t* shot;
  } cases[] = {
      {L"bookmark this tab", L"ctrl+d", L"bookmark_toast_dark.png"},
      {L"clear all tabs", L"ctrl+shift+k", L"clear_tabs_toast_dark.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.what));
    if (HWND old = VisibleToast()) DestroyWindow(old);
    SetForegroundWindow(shell_->window_handle());
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == shell_->window_handle(); }));
    Keys(c.chord);
    HWND toast = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (toast = VisibleToast()) != nullptr; }))
        << "the chord showed its toast";
    RECT r{};
    GetWindowRect(toast, &r);
    // Inside the rounded card, left of the centred text.
    const POINT inside{r.left + 8, (r.top + r.bottom) / 2};
    // It fades in; once whole it shows the window's dark card.
    const bool dark = PumpUntil([&] { return Luminance(ScreenPixel(inside)) < 90; });
    RECT area = r;
    InflateRect(&area, 40, 30);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + c.shot));
    EXPECT_TRUE(dark) << "the toast shows " << std::hex << ScreenPixel(inside)
                      << " in a dark window";
  }
}

}  // namespace
}  // namespace ixo_client
