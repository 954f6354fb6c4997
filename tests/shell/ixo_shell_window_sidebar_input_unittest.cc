// Real clicks, middle clicks, drags and wheel turns over a real shell
// window's sidebar reach its real sidebar view: a click activates the tab in
// the engine, a middle click closes it, a drag moves the row, Escape drops a
// drag, and presses the sidebar does not take still reach the other parts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_shell_window_fixture.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_model.h"
#include "ixo_space_manager.h"
#include "ixo_test_sidebar_model_host.h"
#include "ixo_test_strip_sources.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

// Drives a shell window's sidebar, mostly with real pointer input, and checks what comes of it in
// the engine, the sidebar view or the Spaces strip. MakeSidebarShell has to run first in a test:
// it opens the engine window, installs the edit handler and builds the shell over both. Input goes
// from xdotool through the window to the view, whose edits come back through `host_.on_edit`;
// activations and closes go on to the engine, while moves are only recorded in `moves_`. Rows are
// laid out in client coordinates, so points are turned into screen coordinates before the pointer
// goes there.
class ShellSidebarInputTest : public ShellWindowTest {
 protected:
  // An engine window of `tabs` tabs in a shown shell window whose sidebar
  // edits reach the engine as the coordinator's do.
  void MakeSidebarShell(int tabs) {
    window_ = OpenEngineWindow();
    ASSERT_NE(window_, 0);
    // The window opens with one tab of its own, so 3 adds two more, site1 and site2, and 1 adds
    // none.
    for (int i = 1; i < tabs; ++i) {
      TabId tab = 0;
      const std::string url = "https://site" + std::to_string(i) + ".example/";
      engine_->OpenTab(&tab, window_, url.c_str());
    }
    host_.on_edit = [this](int64_t, const SidebarEdit& edit, SidebarModel& model) {
      if (const auto* e = std::get_if<SidebarActivateItem>(&edit)) {
        return engine_->ActivateTab(window_, model.PaneTabId(e->item, e->pane));
      }
      if (const auto* e = std::get_if<SidebarCloseItem>(&edit)) {
        // A failed close returns before the refresh and leaves the view as it is. After a good one
        // the view refreshes within the same edit, so the rows below have moved up before the
        // second press of a double click comes.
        if (!engine_->CloseTab(window_, model.PaneTabId(e->item, 0))) return false;
        // As the coordinator does after an engine change.
        View()->Refresh();
        return true;
      }
      // The move is accepted but the engine's tab order stays as it was, so a test reads the drop
      // from `moves_` and not from the rows.
      if (const auto* e = std::get_if<SidebarMoveItem>(&edit)) {
        moves_.push_back(*e);
        return true;
      }
      return false;
    };
    MakeShell(window_, "s1", [this](ShellWindowParams* p) {
      p->sidebar_model = &host_;
      p->cache = &reported_;
      // Chosen once, while the shell is built: a test that wants the long list sets `many_spaces_`
      // before it calls MakeSidebarShell.
      p->spaces = many_spaces_ ? &many_ : &spaces_;
      p->appearance = &appearance_;
    });
    shell_->SetLayoutMode(kIxoShellLayoutBalanced);
    SetClientSize(1100, 700);
    HWND hwnd = shell_->window_handle();
    SetWindowPos(hwnd, HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE);
    SetForegroundWindow(hwnd);
    Resync();
  }
  // Looks the window up afresh on each call, so the caller sees the engine's present state.
  // `window_` must still be open there, as the result is dereferenced.
  const auto& Engine() { return *engine_->FindWindow(window_); }
  // `active` is an index into `tabs`, not an id. Tests compare ids, which still name the same tab
  // after another one closes.
  TabId ActiveTab() { return Engine().tabs[Engine().active].id; }
  // The screen point at the middle of the row's left half.
  POINT RowPoint(size_t row) {
    const RECT r = View()->TabRows().at(row).rect;
    // A third of the way in from the left: a row from 12 to 252 gives x = 92. A row that does not
    // exist makes at() throw.
    POINT p{r.left + (r.right - r.left) / 3, (r.top + r.bottom) / 2};
    ClientToScreen(shell_->window_handle(), &p);
    return p;
  }
  int RowTab(size_t row) { return View()->TabRows().at(row).panes.at(0).tabId; }
  // Real input; returns once it and what it posted are handled.
  void Xdo(const std::wstring& command) {
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with the
    // failure recorded.
    ASSERT_TRUE(ixo_test::SendInputAndWait(command));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
  void MoveTo(POINT p) { Xdo(L"mousemove " + std::to_wstring(p.x) + L" " + std::to_wstring(p.y)); }
  template <typename Done>
  bool PumpUntil(Done done, int ms = 2000) {
    // The condition is tested before any pumping, so one that already holds returns at once, and
    // once more at the end, so a change in the last 10 ms still counts. It can therefore run twice
    // after coming true and must have no side effects.
    const uint64_t start = GetTickCount64();
    while (!done() && GetTickCount64() - start < static_cast<uint64_t>(ms)) {
      ixo_test::PumpMessagesFor(10);
    }
    return done();
  }
  void Screenshot(const std::wstring& name) {
    ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
    RECT screen{};
    GetWindowRect(shell_->window_handle(), &screen);
    ASSERT_TRUE(ixo_test::SaveScreenAreaPng(screen, nullptr, ixo_test::ExeDir() + L"\\" + name,
                                            nullptr, POINT{}));
  }

  TestSidebarModelHost host_;
  TestStripSpaces spaces_{{{"s1", "Home"}, {"s2", "Work"}}};
  // More Spaces than the strip shows at once.
  bool many_spaces_ = false;
  // Builds s1 to s24, named "Space 1" to "Space 24". The longest, "s24" and "Space 24", need 4 and
  // 9 bytes with their terminators and fit the buffers. Like the short list it contains "s1", the
  // Space the shell is made with.
  TestStripSpaces many_{[] {
    std::vector<std::pair<std::string, std::string>> spaces;
    for (int i = 1; i <= 24; ++i) {
      char id[8], name[16];
      std::snprintf(id, sizeof(id), "s%d", i);
      std::snprintf(name, sizeof(name), "Space %d", i);
      spaces.push_back({id, name});
    }
    return spaces;
  }()};
  TestBalancedAppearance appearance_;
  WindowId window_ = 0;
  std::vector<SidebarMoveItem> moves_;
};

TEST_F(ShellSidebarInputTest, AClickOnATabRowActivatesThatTabInTheEngine) {
  MakeSidebarShell(3);
  ASSERT_EQ(View()->TabRows().size(), 3u);
  const TabId first = RowTab(0);
  // Were the first tab active already, the wait after the click would succeed without the click
  // doing anything.
  ASSERT_NE(ActiveTab(), first) << "the last opened tab is active";
  MoveTo(RowPoint(0));
  Xdo(L"click 1");
  EXPECT_TRUE(PumpUntil([&] { return ActiveTab() == first; })) << "the clicked row's tab";
  EXPECT_FALSE(View()->PressDragPending()) << "the release ended the press";
  EXPECT_EQ(GetCapture(), nullptr) << "and let the mouse go";
  EXPECT_TRUE(moves_.empty()) << "a click moves nothing";
  Resync();
  Screenshot(L"shell_sidebar_click.png");
}

TEST_F(ShellSidebarInputTest, AMiddleClickOnATabRowClosesThatTab) {
  MakeSidebarShell(3);
  const TabId second = RowTab(1);
  // The third tab, opened last, is the active one, so the second can close without the engine
  // having to pick a new active tab.
  const TabId active = ActiveTab();
  MoveTo(RowPoint(1));
  Xdo(L"click 2");
  auto has = [&](TabId id) {
    for (const auto& tab : Engine().tabs) {
      if (tab.id == id) return true;
    }
    return false;
  };
  EXPECT_TRUE(PumpUntil([&] { return !has(second); })) << "the middle-clicked tab closed";
  EXPECT_EQ(Engine().tabs.size(), 2u);
  EXPECT_EQ(ActiveTab(), active) << "a middle click activates nothing";
}

TEST_F(ShellSidebarInputTest, BothPressesOfADoubleClickReachTheSidebar) {
  MakeSidebarShell(4);
  // Row 1 of four has rows below it, so when the first click closes it another row's close button
  // comes to lie under the unmoved pointer.
  const RECT close = View()->TabRows().at(1).actionRect;
  ASSERT_FALSE(IsRectEmpty(&close));
  POINT p{(close.left + close.right) / 2, (close.top + close.bottom) / 2};
  ClientToScreen(shell_->window_handle(), &p);
  MoveTo(p);
  // The second press comes as a double click and closes the row that moved up.
  Xdo(L"click --repeat 2 --delay 60 1");
  // Four tabs less two closes. Three left would mean that the double-click press never reached the
  // sidebar.
  EXPECT_TRUE(PumpUntil([&] { return Engine().tabs.size() == 2u; }))
      << "tabs left: " << Engine().tabs.size();
}

TEST_F(ShellSidebarInputTest, ADragOfARowMovesItAndTheReleaseEndsTheDrag) {
  MakeSidebarShell(4);
  ASSERT_EQ(View()->TabRows().size(), 4u);
  const SidebarItemKey dragged = View()->TabRows()[0].key;
  const TabId active = ActiveTab();
  // Both points are taken before the press, while the rows still lie at rest; a running drag may
  // shift them.
  const POINT from = RowPoint(0);
  const POINT to = RowPoint(2);
  MoveTo(from);
  Xdo(L"mousedown 1");
  EXPECT_EQ(GetCapture(), shell_->window_handle()) << "the press holds the mouse";
  // Six even moves end 6 pixels below the middle of row 2. Multiplying before dividing keeps the
  // last step exact: with 80 pixels between the rows the offsets are 14, 28, 43, 57, 71 and 86.
  for (int step = 1; step <= 6; ++step) {
    MoveTo({from.x, from.y + (to.y + 6 - from.y) * step / 6});
  }
  EXPECT_TRUE(View()->IsDragActive()) << "moves with the button held drag the row";
  Screenshot(L"shell_sidebar_drag.png");
  Xdo(L"mouseup 1");
  EXPECT_FALSE(View()->HasDragSession()) << "the release ended the drag";
  ASSERT_EQ(moves_.size(), 1u) << "the release dropped the row";
  EXPECT_EQ(moves_[0].item, dragged);
  EXPECT_TRUE(moves_[0].target.inTabList);
  EXPECT_EQ(ActiveTab(), active) << "a drag is not a click";
  EXPECT_NE(GetCapture(), shell_->window_handle());
}

TEST_F(ShellSidebarInputTest, EscapeDropsARunningDragWithoutMovingTheRow) {
  MakeSidebarShell(3);
  const POINT from = RowPoint(0);
  MoveTo(from);
  Xdo(L"mousedown 1");
  for (int step = 1; step <= 4; ++step) MoveTo({from.x, from.y + 12 * step});
  ASSERT_TRUE(View()->IsDragActive());
  // Sent to the window, as a lost xdotool key would hang nothing here.
  SendMessageW(shell_->window_handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(View()->HasDragSession()) << "Escape ended the drag";
  // The button is still down after Escape. Letting it go shows that a late release drops nothing,
  // and leaves no button held for the next test.
  Xdo(L"mouseup 1");
  EXPECT_TRUE(moves_.empty()) << "nothing was dropped";
}

TEST_F(ShellSidebarInputTest, PressesOutsideTheRowsAreLeftToTheWindow) {
  MakeSidebarShell(2);
  const TabId active = ActiveTab();
  // The content area and the empty list below the rows.
  const RECT last = View()->TabRows().back().rect;
  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
  struct Case {
    const char* name;
    POINT client;
  } cases[] = {
      {"content", {layout.content.left + 200, layout.content.top + 200}},
      {"below the rows", {(last.left + last.right) / 2, last.bottom + 40}},
  };
  for (const Case& c : cases) {
    LRESULT result = 1;
    const LPARAM at = MAKELPARAM(c.client.x, c.client.y);
    // The handler is called directly because its return value is what matters here: false leaves
    // the message to the rest of the window. Button messages carry client coordinates, so these
    // points are not converted.
    EXPECT_FALSE(shell_->hosts()->HandleSidebarInput(WM_LBUTTONDOWN, MK_LBUTTON, at, &result))
        << c.name;
    EXPECT_FALSE(shell_->hosts()->HandleSidebarInput(WM_MBUTTONDOWN, MK_MBUTTON, at, &result))
        << c.name;
    EXPECT_FALSE(View()->PressDragPending()) << c.name;
  }
  EXPECT_EQ(ActiveTab(), active);
  EXPECT_EQ(Engine().tabs.size(), 2u);
}

TEST_F(ShellSidebarInputTest, TheWheelOverTheTabListScrollsIt) {
  MakeSidebarShell(30);
  // Rows scrolled out of sight have empty rectangles, so this finds the first visible one. If rows
  // 0 to 11 are hidden it stops at 12, and a result above 0 means there is room to scroll up.
  size_t shown = 0;
  while (shown < View()->TabRows().size() && IsRectEmpty(&View()->TabRows()[shown].rect)) ++shown;
  ASSERT_LT(shown, View()->TabRows().size());
  const LONG top = View()->TabRows()[shown].rect.top;
  MoveTo(RowPoint(shown));
  // Towards the rows above when the list shows its end, else away from them.
  Xdo(shown > 0 ? L"click 4" : L"click 5");
  EXPECT_TRUE(PumpUntil([&] { return View()->TabRows()[shown].rect.top != top; }))
      << "the rows moved under the pointer";
  Resync();
  Screenshot(L"shell_sidebar_wheel.png");
}

TEST_F(ShellSidebarInputTest, TheWheelOverTheSpacesStripScrollsTheStripNotTheTabList) {
  many_spaces_ = true;
  MakeSidebarShell(30);
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  ASSERT_TRUE(strip->overflow());
  // The strip's position is an index together with an offset, and a small turn may change just one
  // of them, so the wait below accepts either.
  const int32_t index = strip->scrollIndex();
  const int32_t offset = strip->scrollOffset();
  ASSERT_FALSE(View()->TabRows().empty());
  // A copy, so that it keeps the old place when the view lays its rows out again. With 30 tabs the
  // list could scroll too, which gives its standing still a meaning.
  const RECT firstRow = View()->TabRows()[0].rect;
  const RECT area = strip->clipRect();
  POINT p{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
  ClientToScreen(shell_->window_handle(), &p);
  MoveTo(p);
  Xdo(L"click 5");
  EXPECT_TRUE(PumpUntil([&] {
    return strip->scrollIndex() != index || strip->scrollOffset() != offset;
  })) << "the strip moved to later Spaces";
  EXPECT_TRUE(EqualRect(&View()->TabRows()[0].rect, &firstRow)) << "the tab list stayed";
}

TEST_F(ShellSidebarInputTest, BesideTheSpacesStripTheTabRowsStackDownTheSidebar) {
  MakeSidebarShell(3);
  ASSERT_NE(shell_->hosts()->strip(), nullptr);
  const RECT sidebar = shell_->hosts()->ComputeLayout(false).sidebar;
  const auto& rows = View()->TabRows();
  ASSERT_EQ(rows.size(), 3u);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_GE(rows[i].rect.left, sidebar.left) << i;
    EXPECT_LE(rows[i].rect.right, sidebar.right) << i;
    // The first row has none above it to compare with. Touching rows pass, overlapping ones fail.
    if (i > 0) {
      EXPECT_GE(rows[i].rect.top, rows[i - 1].rect.bottom) << i;
    }
  }
}

TEST_F(ShellSidebarInputTest, AClickOnTheStripsAddButtonStillReachesTheStrip) {
  MakeSidebarShell(2);
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  const RECT button = strip->addButtonRect();
  ASSERT_FALSE(IsRectEmpty(&button));
  POINT p{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  ClientToScreen(shell_->window_handle(), &p);
  MoveTo(p);
  Xdo(L"click 1");
  EXPECT_TRUE(PumpUntil([&] { return strip->panelOpen(); })) << "the create-Space form opened";
  // A pending press here would mean that the sidebar had taken the click as well as the strip.
  EXPECT_FALSE(View()->PressDragPending());
  Screenshot(L"shell_sidebar_strip_press.png");
}

}  // namespace
}  // namespace ixo_client
