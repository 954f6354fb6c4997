// A demo framed window with a layer, a popover and a toast, captured from the
// screen into toolkit_windows_demo.png beside the test executable.
#include "ixo_framed_window.h"
#include "ixo_layer_window.h"
#include "ixo_placement.h"
#include "ixo_popover.h"
#include "ixo_text_draw.h"
#include "ixo_toast.h"

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace ixo_client {
namespace {

// This colour fills the content area, is handed to SetRoundedCorners for the layer, and is the
// value the captured probe pixel must equal, so changing it changes both the picture and the
// check.
constexpr COLORREF kContent = RGB(236, 240, 248);
constexpr COLORREF kLayer = RGB(40, 110, 220);
constexpr COLORREF kPopover = RGB(250, 250, 250);

void Fill(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH brush = CreateSolidBrush(c);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

class DemoWindow : public IxoFramedWindow {
 public:
  // Destroy runs here because virtual calls made while the window goes away still reach this
  // class; once the base destructor runs, Paint no longer dispatches here.
  ~DemoWindow() override { Destroy(); }
  void Paint(HDC dc, const RECT&) override {
    RECT content{};
    ContentRect(&content);
    // The fill stops at the content rectangle and leaves the caption band to PaintCaption.
    Fill(dc, content, kContent);
    PaintCaption(dc, L"Ixo toolkit demo");
  }
};

class DemoLayer : public IxoLayerWindow {
 public:
  ~DemoLayer() override { Destroy(); }
  void Paint(HDC dc, const RECT& r) override {
    RECT client{};
    GetClientRect(Hwnd(), &client);
    // The whole client area is filled, not just the passed rectangle, because the label below is
    // centred in the full client area.
    Fill(dc, client, kLayer);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    RECT text = client;
    IxoDrawText(dc, L"Layer", -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
};

class DemoPopover : public IxoPopover {
 public:
  ~DemoPopover() override { Destroy(); }
  void Paint(HDC dc, const RECT&) override {
    RECT client{};
    GetClientRect(Hwnd(), &client);
    Fill(dc, client, kPopover);
    HBRUSH border = CreateSolidBrush(RGB(180, 180, 180));
    FrameRect(dc, &client, border);
    DeleteObject(border);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(30, 30, 30));
    RECT text = client;
    IxoDrawText(dc, L"Popover", -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
};

TEST(DemoScreenshotTest, FramedWindowWithLayerPopoverAndToastIsCaptured) {
  DemoWindow window;
  WindowClassSpec spec;
  spec.className = L"IxoDemoWindow";
  spec.cursor = IDC_ARROW;
  IxoFrameOptions options;
  options.captionButtons = 7;
  ASSERT_NE(window.Create(spec, 0,
                          WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                              WS_MAXIMIZEBOX | WS_POPUP | WS_CLIPCHILDREN,
                          RECT{60, 60, 700, 520}, nullptr, L"Ixo toolkit demo", options),
            nullptr);
  ShowWindow(window.Hwnd(), SW_SHOWNORMAL);
  SetForegroundWindow(window.Hwnd());
  UpdateWindow(window.Hwnd());

  DemoLayer layer;
  WindowClassSpec layerSpec;
  layerSpec.className = L"IxoDemoLayer";
  ASSERT_TRUE(layer.Create(layerSpec, window.Hwnd(), RECT{40, 80, 300, 260}, {}));
  layer.Show();
  layer.SetRoundedCorners(12, 15, kContent);

  // The popover lives on the heap because deleteOnDestroy, set once Open has succeeded, ties its
  // lifetime to its window; a local object would then be deleted twice.
  auto* popover = new DemoPopover();
  RECT anchor{0, 0, 120, 28};
  // A count of 2 maps the RECT as two points from client to screen coordinates. After the offset,
  // the anchor covers client x 360 to 480 and y 90 to 118.
  MapWindowPoints(window.Hwnd(), nullptr, reinterpret_cast<POINT*>(&anchor), 2);
  OffsetRect(&anchor, 360, 90);
  IxoPopupAnchor at;
  at.rect = anchor;
  at.side = 0;
  at.gap = 6;
  at.flip = true;
  at.clamp = true;
  IxoPopoverOptions popoverOptions;
  popoverOptions.activate = false;
  popoverOptions.dismissOnDeactivate = false;  // Stays for the picture.
  ASSERT_TRUE(popover->Open(WindowClassSpec{L"IxoDemoPopover", 0, IDC_ARROW, nullptr, nullptr},
                            window.Hwnd(), SIZE{200, 120}, at, popoverOptions));
  popover->deleteOnDestroy = true;
  // The popover deletes itself when it is dismissed: keep only its handle.
  const HWND popoverHwnd = popover->Hwnd();
  popover->Show();

  ShowToastWithAction(window.Hwnd(), nullptr, L"Tab archived",
                      L"It moved to the archive of this Space", 600000, L"Undo", [] {});
  ASSERT_NE(CurrentToast(), nullptr);
  // The capture has to wait for full opacity, or the picture would show a half-faded toast.
  // CurrentToast is asked again on each poll and tested for null before alpha is read.
  ASSERT_TRUE(ixo_test::WaitForState(
      [] { return CurrentToast() && CurrentToast()->alpha() == 255; }, "the toast's fade-in"));
  ASSERT_TRUE(ixo_test::WaitForPainted(window.Hwnd()));
  ASSERT_TRUE(IsWindowVisible(popoverHwnd));

  RECT area{};
  GetWindowRect(window.Hwnd(), &area);
  // A content pixel clear of the layer, popover and toast.
  POINT probeAt{40, 400};
  ClientToScreen(window.Hwnd(), &probeAt);
  const std::wstring path = ixo_test::ExeDir() + L"\\toolkit_windows_demo.png";
  // Zero differs from kContent, so a capture that never writes the probe fails the last
  // comparison.
  COLORREF probe = 0;
  // Only a toast of per-pixel alpha is missing from the screen (no compositor) and
  // is drawn in from its own painting; a toast shaped by its region is there.
  HWND drawnIn = CurrentToast()->layered_rendering() ? CurrentToast()->Hwnd() : nullptr;
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(area, drawnIn, path, &probe, probeAt));
  // From here the checks are EXPECT, so a failure still reaches the cleanup at the end.
  EXPECT_TRUE(ixo_test::FileExists(path));
  EXPECT_GT(ixo_test::ReadFileBytes(path).size(), 1000u);
  EXPECT_EQ(probe, kContent);

  // Toast and popover may already be gone, hence the two guards. The layer and the window are left
  // to their destructors, which run in reverse order of declaration: the layer goes before its
  // parent.
  if (Toast* toast = CurrentToast()) toast->Destroy();
  if (IsWindow(popoverHwnd)) DestroyWindow(popoverHwnd);
}

}  // namespace
}  // namespace ixo_client
