// The sidebar rows of a shell window the coordinator made over the stand-in
// engine, under real clicks and drags (xdotool): a bookmark opened from its
// row shows that row as the active one, while the active row is dragged
// the rows making way into its slot stay in sight, and a tab let go just
// below its group's box leaves the group.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_drag_image.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_sidebar_test_waits.h"

namespace ixo_client {
namespace {

// The longest vertical run of pixels of `colour` in the columns from
// `left` to `right` and the rows from `top` to `bottom` of `window`'s client
// area, as the screen shows them: a row's frame runs down its left edge.
int LongestRun(HWND window, int left, int right, int top, int bottom, COLORREF colour) {
  HDC screen = GetDC(nullptr);
  int longest = 0;
  for (int x = left; x <= right; ++x) {
    int run = 0;
    for (int y = top; y < bottom; ++y) {
      POINT p{x, y};
      ClientToScreen(window, &p);
      const COLORREF c = GetPixel(screen, p.x, p.y);
      const bool same = std::abs(GetRValue(c) - GetRValue(colour)) <= 10 &&
                        std::abs(GetGValue(c) - GetGValue(colour)) <= 10 &&
                        std::abs(GetBValue(c) - GetBValue(colour)) <= 10;
      run = same ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  ReleaseDC(nullptr, screen);
  return longest;
}

class IxoSidebarRowStateTest : public IxoCoordinatorRealShellTest {
 protected:
  void SetUp() override {
    IxoCoordinatorRealShellTest::SetUp();
    MakeShell();
  }
  void TearDown() override {
    ixo_test::RunXdotool(L"mouseup 1");
    ixo_test::RunXdotool(L"mousemove 1 1");
    IxoCoordinatorRealShellTest::TearDown();
  }
  IxoSidebarViewAccess* View() { return shell_->hosts()->sidebar_view(); }
  const SidebarItemRow* BookmarkRow(const std::string& id) {
    for (const SidebarItemRow& row : View()->BookmarkRows())
      if (row.itemId == id) return &row;
    return nullptr;
  }
  const SidebarTabRow* RowOf(ixo_framework::TabId tab) {
    for (const SidebarTabRow& row : View()->TabRows())
      for (const SidebarPane& pane : row.panes)
        if (pane.tabId == tab) return &row;
    return nullptr;
  }
  POINT ScreenMiddle(RECT r) {
    MapWindowPoints(shell_->window_handle(), nullptr, reinterpret_cast<POINT*>(&r), 2);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  static std::wstring Xy(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }
  std::string GroupOf(ixo_framework::TabId tab) const {
    for (const auto& t : Engine().tabs)
      if (t.id == tab) return t.group_token;
    return "?";
  }
};

TEST_F(IxoSidebarRowStateTest, ABookmarkOpenedFromItsRowShowsThatRowActive) {
  const std::string id = coordinator_->saved_rows().AddBookmarkToWindow(shell_->shell_id(), "", "Reading list",
                                                           "https://reading.example/");
  ASSERT_FALSE(id.empty());
  Sync();
  ASSERT_TRUE(PumpUntil([&] { return BookmarkRow(id) != nullptr; })) << "the row is listed";
  ASSERT_FALSE(BookmarkRow(id)->active);
  const size_t before = Engine().tabs.size();

  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + Xy(ScreenMiddle(BookmarkRow(id)->rect)) + L" click 1"));
  ASSERT_TRUE(PumpUntil([&] { return Engine().tabs.size() == before + 1; })) << "the bookmark opened";
  ASSERT_TRUE(PumpUntil([&] {
    const auto& w = Engine();
    return w.tabs[w.active].url == "https://reading.example/";
  })) << "its tab is in front";
  Sync();
  ixo_test::RunXdotool(L"mousemove 1 1");
  ASSERT_TRUE(PumpUntilPointerRests(shell_->window_handle(), POINT{1, 1}))
      << "the pointer is off the rows and the window drawn";
  ScreenshotWindow(L"sidebar_bookmark_opened_active.png");
  ASSERT_NE(BookmarkRow(id), nullptr);
  EXPECT_TRUE(BookmarkRow(id)->liveTab) << "the row holds the tab it opened";
  EXPECT_EQ(BookmarkRow(id)->tabId, ActiveTab());
  EXPECT_TRUE(BookmarkRow(id)->active) << "the opened bookmark's row shows as the active one";
  // As the screen shows it: framed like the active tab's row.
  const RECT r = BookmarkRow(id)->rect;
  const int frame = LongestRun(shell_->window_handle(), std::max<int>(2, r.left - 2), r.left + 24, r.top - 2, r.bottom + 2,
                               shell_->CurrentPalette().border);
  EXPECT_GE(frame, (r.bottom - r.top) / 2) << "the active bookmark row is drawn as any other row";
  for (const SidebarTabRow& row : View()->TabRows()) EXPECT_FALSE(row.active) << "a tab row took it";
}

// The active tab's row, dragged up toward the bookmarks: the rows above it
// make way into its slot, and none of them may be painted over.
TEST_F(IxoSidebarRowStateTest, WhileTheActiveRowIsDraggedNoRowIsPaintedOverInItsSlot) {
  std::vector<ixo_framework::TabId> tabs;
  for (int i = 0; i < 3; ++i) tabs.push_back(OpenTab("https://row-" + std::to_string(i) + ".example/"));
  for (ixo_framework::TabId tab : tabs) ASSERT_TRUE(PumpUntil([&] { return RowOf(tab) != nullptr; }));
  const ixo_framework::TabId dragged = tabs.back();
  ASSERT_EQ(ActiveTab(), dragged);
  ASSERT_TRUE(RowOf(dragged)->active);
  const RECT source = RowOf(dragged)->rect;
  const RECT before = RowOf(tabs[1])->rect;
  const RECT first = View()->TabRows().front().rect;
  const int pitch = source.top - before.top;
  ASSERT_GT(pitch, 0);
  const IxoPalette palette = shell_->CurrentPalette();
  ixo_test::RunXdotool(L"mousemove 1 1");
  ASSERT_TRUE(PumpUntilPointerRests(shell_->window_handle(), POINT{1, 1}))
      << "the pointer is off the rows and the window drawn";
  // The active row's look is its frame: a run of border-coloured pixels down
  // its left edge.
  const int framed = LongestRun(shell_->window_handle(), std::max<int>(2, source.left - 2), source.left + 24,
                                source.top - 2, source.bottom + 2, palette.border);
  ASSERT_GE(framed, (source.bottom - source.top) / 2)
      << "the active row is framed before the drag; rect " << source.left << "," << source.top << " "
      << source.right << "," << source.bottom << " border " << std::hex << palette.border;
  const POINT start = ScreenMiddle(source);
  POINT aim = ScreenMiddle(first);
  aim.y -= pitch * 3 / 2;

  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + Xy(start) + L" mousedown 1"));
  ASSERT_TRUE(PumpUntilButtonDown()) << "the press is handled";
  const int steps = 14;
  for (int i = 1; i <= steps; ++i) {
    ASSERT_TRUE(ixo_test::RunXdotool(
        L"mousemove " + Xy({start.x + 2, start.y + (aim.y - start.y) * i / steps})));
    ASSERT_TRUE(PumpUntilPointerRests(shell_->window_handle(),
                                      POINT{start.x + 2, start.y + (aim.y - start.y) * i / steps}));
  }
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return View()->IsDragActive() && NothingLeftToPaint(shell_->window_handle()); }, 10000))
      << "the drag is drawn";
  ASSERT_TRUE(View()->IsDragActive()) << "the row is being dragged";
  ScreenshotWindow(L"sidebar_active_row_drag.png");
  // The picture under the pointer is a window of its own: out of the way,
  // the sidebar shows what it paints itself.
  std::vector<HWND> images;
  for (HWND w = FindWindowExW(nullptr, nullptr, kDragImageClass, nullptr); w;
       w = FindWindowExW(nullptr, w, kDragImageClass, nullptr)) {
    if (IsWindowVisible(w)) images.push_back(w);
  }
  for (HWND w : images) ShowWindow(w, SW_HIDE);
  InvalidateRect(shell_->window_handle(), nullptr, FALSE);
  UpdateWindow(shell_->window_handle());
  ASSERT_TRUE(PumpUntilPainted(shell_->window_handle())) << "the rows are drawn without the picture";
  ScreenshotWindow(L"sidebar_active_row_drag_rows.png");
  // Down the list, moved down by the drop places the drag opens above it,
  // no row wears the frame: the one row that does is the dragged one.
  RECT client{};
  GetClientRect(shell_->window_handle(), &client);
  const int longest = LongestRun(shell_->window_handle(), std::max<int>(2, source.left - 2), source.left + 24,
                                 first.top, client.bottom - 3 * pitch, palette.border);
  for (HWND w : images) ShowWindow(w, SW_SHOWNA);
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(PumpUntilButtonUp()) << "the release is handled";
  EXPECT_LT(longest, (source.bottom - source.top) / 2)
      << "the dragged active row is painted in the slot another row moved into";

}

// The group's last tab dragged down out of the group's box, above the next
// row's middle: it leaves the group and stays where it was in the list.
TEST_F(IxoSidebarRowStateTest, TheLastTabOfAGroupDroppedBelowTheGroupLeavesIt) {
  const ixo_framework::TabId first = OpenTab("https://grouped-1.example/");
  const ixo_framework::TabId last = OpenTab("https://grouped-2.example/");
  const ixo_framework::TabId after = OpenTab("https://after.example/");
  const std::string ids = "[" + std::to_string(first) + "," + std::to_string(last) + "]";
  const char* made = engine_->CreateTabGroup(window_, ids.c_str());
  ASSERT_NE(made, nullptr);
  const std::string group = made;
  Sync();
  ASSERT_TRUE(PumpUntil([&] { return RowOf(after) && !View()->GroupHeaders().empty(); }));
  ASSERT_EQ(GroupOf(last), group);
  const POINT start = ScreenMiddle(RowOf(last)->rect);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + Xy(start) + L" mousedown 1"));
  ASSERT_TRUE(PumpUntil([&] { return View()->PressDragPending() || View()->HasDragSession(); }));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + Xy({start.x, start.y + 12})));
  ASSERT_TRUE(PumpUntil([&] { return View()->IsDragActive(); })) << "the row is being dragged";
  // Read as the drag lays the list out: between the group's box and the
  // middle of the row after it.
  const RECT source = RowOf(last)->rect;
  const RECT next = RowOf(after)->rect;
  ASSERT_GT(next.top, source.bottom) << "the group's box ends in the gap between the rows";
  POINT aim = ScreenMiddle(next);
  aim.y -= (next.bottom - next.top) / 2 - 4;
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + Xy(aim) + L" mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return !View()->HasDragSession(); })) << "the drop ended the drag";
  EXPECT_TRUE(PumpUntil([&] { return GroupOf(last).empty(); })) << "the tab left its group";
  EXPECT_EQ(GroupOf(first), group);
  std::vector<ixo_framework::TabId> order;
  for (const auto& t : Engine().tabs) order.push_back(t.id);
  const auto at = std::find(order.begin(), order.end(), last);
  ASSERT_NE(at, order.end());
  ASSERT_NE(at + 1, order.end());
  EXPECT_EQ(*(at - 1), first);
  EXPECT_EQ(*(at + 1), after);
}

}  // namespace
}  // namespace ixo_client
