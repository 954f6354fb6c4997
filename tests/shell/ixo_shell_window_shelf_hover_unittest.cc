// The pinned extensions' slots of a real shell window under the real pointer.
#include <gtest/gtest.h>

#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_shell_hover.h"
#include "ixo_shell_window_fixture.h"
#include "ixo_shell_window_hosts.h"

namespace ixo_client {
namespace {

class ShellShelfHoverTest : public ShellWindowTest {
 protected:
  // The screen's pixel beside the slot's left edge, clear of its glyph.
  COLORREF BesideGlyph(const RECT& slot) {
    POINT p{slot.left + (slot.right - slot.left) / 8 + 1, (slot.top + slot.bottom) / 2};
    ClientToScreen(shell_->window_handle(), &p);
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, p.x, p.y);
    ReleaseDC(nullptr, screen);
    return colour;
  }
  // Moves the real pointer there and lets the window take it: its hover state
  // names `kind` (at `index` for a slot) and then it paints. On a busy machine
  // the move can reach the window well after xdotool returns.
  void MoveTo(POINT client, int kind = kHoverNone, int index = -1) {
    ClientToScreen(shell_->window_handle(), &client);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(client.x) + L" " +
                                     std::to_wstring(client.y)));
    IxoShellWindowHosts* hosts = shell_->hosts();
    const ULONGLONG until = GetTickCount64() + 10000;
    while (GetTickCount64() < until &&
           (hosts->HighlightedElementKind() != kind ||
            (index >= 0 && hosts->HighlightedElementIndex() != index))) {
      ixo_test::PumpMessagesFor(20);
    }
    ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
  }
};

// Three pinned extensions do not fit beside the sidebar's field in the
// performance layout: they get the shelf's own slots.
TEST_F(ShellShelfHoverTest, TheShelfSlotUnderThePointerIsHighlighted) {
  engine_->SetExtensionsJsonForTesting(
      R"([{"id":"aaaabbbbccccddddeeeeffffgggghhhh","name":"Notes","pinned":true},)"
      R"({"id":"bbbbccccddddeeeeffffgggghhhhiiii","name":"Translate","pinned":true},)"
      R"({"id":"ccccddddeeeeffffgggghhhhiiiijjjj","name":"Clip","pinned":true}])");
  const ixo_framework::WindowId window = OpenEngineWindow();
  MakeShell(window, "a");
  SetClientSize(1000, 640);
  shell_->SetLayoutMode(kIxoShellLayoutPerformance);
  shell_->RefreshExtensionShelf();
  ASSERT_EQ(shell_->ShelfShownCount(), 3);
  SetForegroundWindow(shell_->window_handle());
  ASSERT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
  ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
  IxoShellLayout layout;
  shell_->ComputeLayout(&layout, false);
  ASSERT_TRUE(layout.narrowSidebar);
  const RECT first = ShelfIconRect(layout, 0, 3);
  const RECT second = ShelfIconRect(layout, 1, 3);
  ASSERT_FALSE(IsRectEmpty(&first));
  ASSERT_FALSE(IsRectEmpty(&second));

  // Away from the shelf both slots look alike.
  MoveTo(POINT{layout.content.left + 200, layout.content.top + 200});
  const COLORREF resting = BesideGlyph(first);
  EXPECT_EQ(BesideGlyph(second), resting);
  // The highlight is painted a moment after the pointer arrives or leaves.
  auto shows = [&](const RECT& lit, const RECT& plain) {
    return ixo_test::PumpMessagesUntil([&] {
      return BesideGlyph(lit) != resting && BesideGlyph(plain) == resting;
    }, 3000);
  };
  auto rests = [&] {
    return ixo_test::PumpMessagesUntil([&] {
      return BesideGlyph(first) == resting && BesideGlyph(second) == resting;
    }, 3000);
  };

  MoveTo(POINT{(first.left + first.right) / 2, (first.top + first.bottom) / 2}, kHoverShelfIcon, 0);
  EXPECT_EQ(shell_->hosts()->HighlightedElementKind(), kHoverShelfIcon);
  EXPECT_EQ(shell_->hosts()->HighlightedElementIndex(), 0);
  EXPECT_TRUE(shows(first, second)) << "the hovered slot is not highlighted";
  RECT area{};
  GetWindowRect(shell_->window_handle(), &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\ixo_shell_shelf_hover.png"));

  // The highlight follows the pointer to the next slot and leaves with it.
  MoveTo(POINT{(second.left + second.right) / 2, (second.top + second.bottom) / 2},
         kHoverShelfIcon, 1);
  EXPECT_TRUE(shows(second, first)) << "the highlight did not follow the pointer";
  MoveTo(POINT{layout.content.left + 200, layout.content.top + 200});
  EXPECT_TRUE(rests()) << "the highlight stayed after the pointer left";
}

}  // namespace
}  // namespace ixo_client
