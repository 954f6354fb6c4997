#include <gtest/gtest.h>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"

#include <string>

#include "ixo_shell_corner_caps.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_fixture.h"
#include "ixo_status_bubble.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

TEST(CornerCapFillTest, MixesTheTwoBackgroundTonesByHeight) {
  const COLORREF top = RGB(10, 200, 40), bottom = RGB(110, 100, 41);
  EXPECT_EQ(CornerCapFill(top, bottom, 0, 800), top);
  EXPECT_EQ(CornerCapFill(top, bottom, 400, 800), RGB(60, 150, 40));
  EXPECT_EQ(CornerCapFill(top, bottom, 800, 800), bottom);
  // A window under 2 pixels high divides by 1.
  EXPECT_EQ(CornerCapFill(top, bottom, 1, 0), bottom);
}

int Identity(int n, void*) { return n; }

TEST(StatusBubblePlaceTest, TheBubbleDodgesThePointer) {
  const RECT content{100, 50, 900, 650};
  struct Case {
    int textWidth;
    POINT pointer;
    RECT rect;
    bool atRight;
  };
  const Case cases[] = {
      // Far from the pointer: bottom left, text plus 24.
      {200, {500, 300}, {100, 626, 324, 650}, false},
      // Very long text: at most half the content width.
      {2000, {500, 300}, {100, 626, 500, 650}, false},
      // The pointer on the normal place: the other end, stopping 8 right of it.
      {200, {150, 640}, {676, 626, 900, 650}, true},
      {200, {750, 640}, {100, 626, 324, 650}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.textWidth);
    const StatusBubblePlace place = PlaceStatusBubbleIn(content, c.textWidth, c.pointer,
                                                        &Identity, nullptr);
    EXPECT_EQ(place.rect, c.rect);
    EXPECT_EQ(place.atRight, c.atRight);
  }
  // No room left of the pointer at the other end: nothing to show.
  const StatusBubblePlace none =
      PlaceStatusBubbleIn(RECT{0, 0, 70, 100}, 500, POINT{65, 90}, &Identity, nullptr);
  EXPECT_TRUE(none.atRight);
  EXPECT_EQ(none.rect.right - none.rect.left, 0);
  // A narrow page still gets the 60-pixel minimum.
  const StatusBubblePlace narrow =
      PlaceStatusBubbleIn(RECT{0, 0, 100, 100}, 500, POINT{500, 0}, &Identity, nullptr);
  EXPECT_EQ(narrow.rect.right - narrow.rect.left, 60);
}

bool Shown(HWND window) { return window && IsWindowVisible(window); }

TEST_F(ShellWindowTest, CornerCapsRoundTheCardsCornersAndHideWhileTheContentsFillTheWindow) {
  const WindowId a = OpenEngineWindow();
  MakeShell(a, "space-a");
  SetClientSize(1000, 700);
  IxoCornerCaps& caps = shell_->corner_caps();
  const RECT content = shell_->content_rect();
  // The performance card has rounded top corners and ends at the window edge.
  EXPECT_TRUE(Shown(caps.cap(IxoCornerCaps::kTopLeft)));
  EXPECT_TRUE(Shown(caps.cap(IxoCornerCaps::kTopRight)));
  EXPECT_TRUE(Shown(caps.cap(IxoCornerCaps::kBottomLeft)));
  EXPECT_EQ(Shown(caps.cap(IxoCornerCaps::kBottomRight)), content.right < 1000);
  RECT placed{};
  GetWindowRect(caps.cap(IxoCornerCaps::kBottomLeft), &placed);
  MapWindowPoints(nullptr, shell_->window_handle(), reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(placed, (RECT{content.left, content.bottom - 8, content.left + 8, content.bottom}));
  // Above the engine window, transparent to the mouse.
  EXPECT_EQ(SendMessageW(caps.cap(IxoCornerCaps::kBottomLeft), WM_NCHITTEST, 0, 0),
            HTTRANSPARENT);
  // Layered, or shaped by a region where layering failed.
  for (int i = 0; i < 3; ++i) {
    HWND cap = caps.cap(i);
    const bool layered = (GetWindowLongPtrW(cap, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_TRUE(layered || GetWindowRgn(cap, region) != ERROR) << i;
    DeleteObject(region);
  }
  // Unchanged colours and size: no new rendering.
  const int renders = caps.renders_for_testing();
  caps.Repaint();
  EXPECT_EQ(caps.renders_for_testing(), renders);

  // The balanced card rounds only its bottom-left corner.
  shell_->SetLayoutMode(kIxoShellLayoutBalanced);
  EXPECT_FALSE(Shown(caps.cap(IxoCornerCaps::kTopLeft)));
  EXPECT_FALSE(Shown(caps.cap(IxoCornerCaps::kTopRight)));
  EXPECT_TRUE(Shown(caps.cap(IxoCornerCaps::kBottomLeft)));
  // A fullscreen window alone keeps its card and its corners.
  shell_->OnFullscreenChanged(a, true, RECT{0, 0, 800, 600});
  ASSERT_TRUE(shell_->host().window_fullscreen());
  RECT client{};
  GetClientRect(shell_->window_handle(), &client);
  EXPECT_NE(shell_->content_rect(), client);
  EXPECT_TRUE(Shown(caps.cap(IxoCornerCaps::kBottomLeft)));
  // The contents filling the window hide every cap but keep them.
  shell_->host().SetContentFullscreen(a, 1);
  EXPECT_EQ(shell_->content_rect(), client);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(IsWindow(caps.cap(i))) << i;
    EXPECT_FALSE(Shown(caps.cap(i))) << i;
  }
  shell_->host().SetContentFullscreen(a, 0);
  EXPECT_TRUE(Shown(caps.cap(IxoCornerCaps::kBottomLeft)));
  shell_->OnFullscreenChanged(a, false, RECT{});
  EXPECT_TRUE(Shown(caps.cap(IxoCornerCaps::kBottomLeft)));
}

TEST_F(ShellWindowTest, TheBottomLeftCornerIsAlwaysRoundedTheBottomRightOnlyShortOfTheEdge) {
  const WindowId a = OpenEngineWindow();
  MakeShell(a, "space-a");
  SetClientSize(1000, 700);
  IxoCornerCaps& caps = shell_->corner_caps();
  HWND window = shell_->window_handle();
  const struct {
    IxoShellLayoutMode mode;
    const char* name;
  } layouts[] = {{kIxoShellLayoutPerformance, "performance"},
                 {kIxoShellLayoutBalanced, "balanced"},
                 {kIxoShellLayoutComfortable, "comfortable"}};
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    shell_->SetLayoutMode(layout.mode);
    const RECT content = shell_->content_rect();
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_TRUE(Shown(caps.cap(IxoCornerCaps::kBottomLeft)));
    EXPECT_EQ(Shown(caps.cap(IxoCornerCaps::kBottomRight)), content.right < client.right);
    RECT cap{};
    GetWindowRect(caps.cap(IxoCornerCaps::kBottomLeft), &cap);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&cap), 2);
    EXPECT_EQ(cap.left, content.left);
    EXPECT_EQ(cap.bottom, content.bottom);
  }
  // With the sidebar hidden the card starts at the window's edge and keeps its corner.
  shell_->SetLayoutMode(kIxoShellLayoutPerformance);
  shell_->SetSidebarHidden(true);
  const RECT content = shell_->content_rect();
  ASSERT_EQ(content.left, 0) << "the card reaches the window's left edge";
  EXPECT_TRUE(Shown(caps.cap(IxoCornerCaps::kBottomLeft)));
}

TEST_F(ShellWindowTest, StatusTextOfTheShownPageAppearsInTheBubble) {
  MakeShellWithSpaces({"space-a", "space-b"});
  SetClientSize(1000, 700);
  SetCursorPos(2, 2);
  IxoStatusBubble& bubble = shell_->status_bubble();
  // Another Space's page does not speak.
  shell_->OnStatusText(browsers_[1], L"https://b.example/");
  EXPECT_TRUE(bubble.text().empty());
  EXPECT_FALSE(IxoStatusBubble::HookInstalledForTesting());

  shell_->OnStatusText(browsers_[0], L"https://a.example/page");
  ASSERT_TRUE(Shown(bubble.window()));
  EXPECT_TRUE(IxoStatusBubble::HookInstalledForTesting());
  const RECT content = shell_->content_rect();
  RECT placed{};
  GetWindowRect(bubble.window(), &placed);
  MapWindowPoints(nullptr, shell_->window_handle(), reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(placed.left, content.left);
  EXPECT_EQ(placed.bottom, content.bottom);
  EXPECT_EQ(placed.bottom - placed.top, 24);
  EXPECT_FALSE(bubble.at_right());

  // The pointer comes onto it: it moves to the right end.
  POINT onto{content.left + 10, content.bottom - 5};
  ClientToScreen(shell_->window_handle(), &onto);
  bubble.Place(onto, false);
  EXPECT_TRUE(bubble.at_right());
  EXPECT_EQ(bubble.rect().right, content.right);

  // Presenting another Space clears it; the hook goes with the last text.
  shell_->PresentSpace("space-b");
  EXPECT_TRUE(bubble.text().empty());
  EXPECT_FALSE(Shown(bubble.window()));
  EXPECT_FALSE(IxoStatusBubble::HookInstalledForTesting());
}

// The bubble gets out of the real pointer's way before the window under the
// pointer is handed the move: only mouse input is taken from the queue here.
TEST_F(ShellWindowTest, TheBubbleMovesAwayAsThePointersMoveIsTaken) {
  MakeShellWithSpaces({"space-a"});
  SetClientSize(1000, 700);
  SetCursorPos(2, 2);
  IxoStatusBubble& bubble = shell_->status_bubble();
  shell_->OnStatusText(browsers_[0], L"https://a.example/page");
  ASSERT_TRUE(Shown(bubble.window()));
  ASSERT_FALSE(bubble.at_right());
  const RECT content = shell_->content_rect();
  POINT onto{content.left + 10, content.bottom - 5};
  ClientToScreen(shell_->window_handle(), &onto);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(onto.x) + L" " +
                                   std::to_wstring(onto.y)));
  const ULONGLONG until = GetTickCount64() + 10000;
  while (!bubble.at_right() && GetTickCount64() < until) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_MOUSE);
  }
  EXPECT_TRUE(bubble.at_right()) << "the bubble stayed under the pointer";
  EXPECT_EQ(bubble.rect().right, content.right);
  shell_->OnStatusText(browsers_[0], std::wstring());
  EXPECT_FALSE(IxoStatusBubble::HookInstalledForTesting());
}

TEST_F(ShellWindowTest, ALongLinkInTheBubbleKeepsTheEndOfItsHost) {
  MakeShellWithSpaces({"space-a"});
  SetClientSize(900, 600);
  SetCursorPos(2, 2);
  IxoStatusBubble& bubble = shell_->status_bubble();
  const std::wstring link =
      L"https://www.bank.example.account-verify.login.secure-session.sign-in-centre.customer-"
      L"care.support-desk.evil.example/signin/challenge/continue?session=1234567890abcdef"
      L"&return=https://www.bank.example/";
  shell_->OnStatusText(browsers_[0], link);
  ASSERT_TRUE(Shown(bubble.window()));
  EXPECT_EQ(bubble.text(), link);
  RedrawWindow(bubble.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_TRUE(ixo_test::WaitForPainted(bubble.window()));
  RECT placed{};
  GetWindowRect(bubble.window(), &placed);
  EXPECT_LT(placed.right - placed.left, 900) << "the link must be shortened to fit";
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(placed, nullptr,
                                          ixo_test::ExeDir() + L"\\shell_status_bubble_long_link.png"));
}

}  // namespace
}  // namespace ixo_client
