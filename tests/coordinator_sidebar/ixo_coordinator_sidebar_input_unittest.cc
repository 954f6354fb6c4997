// A person's keys and wheel on the sidebar of a shell window the coordinator
// made over the stand-in engine: Escape while a row is pressed but not yet
// dragged leaves the press its click, and the wheel over the tabs side by side
// pages them also where the pointer rests between the strip's items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_tab_clearing_controller.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;

class IxoCoordinatorSidebarInputTest : public IxoCoordinatorRealShellTest {
 public:
  // For the cases' set-up steps.
  using IxoCoordinatorRealShellTest::PumpUntil;
  using IxoCoordinatorRealShellTest::shell_;

  void TearDown() override {
    // A failed check must not leave the button held for the next test.
    ixo_test::RunXdotool(L"mouseup 1");
    IxoCoordinatorRealShellTest::TearDown();
  }
  IxoSidebarViewAccess* View() { return shell_->hosts()->sidebar_view(); }
  // Moves the pointer to a client point and waits until it is there.
  void PointAt(POINT client) {
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(client)));
    POINT screen = client;
    ClientToScreen(shell_->window_handle(), &screen);
    ASSERT_TRUE(PumpUntil([&] {
      POINT cursor{};
      GetCursorPos(&cursor);
      return cursor.x == screen.x && cursor.y == screen.y;
    })) << "the pointer did not arrive";
  }
  // The pointer on the clear-tabs button, which shows while the pointer is
  // over the sidebar.
  void PointAtClearTabsButton() {
    const RECT row = View()->TabRows().front().rect;
    ASSERT_NO_FATAL_FAILURE(PointAt({(row.left + row.right) / 2, (row.top + row.bottom) / 2}));
    RECT clear{};
    ASSERT_TRUE(PumpUntil([&] {
      clear = View()->ClearTabsRect();
      return !IsRectEmpty(&clear);
    })) << "no clear-tabs button under the pointer in the sidebar";
    ASSERT_NO_FATAL_FAILURE(PointAt({(clear.left + clear.right) / 2, (clear.top + clear.bottom) / 2}));
  }
  // F6 from the page until the sidebar's keyboard navigation has the keys.
  void EnterSidebarKeys() {
    IxoSidebarViewAccess* view = View();
    for (int press = 0; press < 3 && !view->HasKeyboardFocus(); ++press) {
      const HWND before = GetFocus();
      ASSERT_TRUE(ixo_test::RunXdotool(L"key F6"));
      ASSERT_TRUE(PumpUntil([&] { return GetFocus() != before || view->HasKeyboardFocus(); }))
          << "F6 moved no focus";
    }
    ASSERT_TRUE(view->HasKeyboardFocus());
    ASSERT_EQ(GetFocus(), shell_->window_handle()) << "the window holds the keys";
  }
  // The index of the first strip tab shown, -1 when none is.
  int FirstShown() {
    const std::vector<SidebarTabRow>& rows = View()->TabRows();
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!IsRectEmpty(&rows[i].rect)) return static_cast<int>(i);
    }
    return -1;
  }
};

// Wherever the keys are, Escape while a row is pressed but not yet dragged
// leaves the press alone: the release still activates the row's tab.
TEST_F(IxoCoordinatorSidebarInputTest, EscapeBeforeAPressBecomesADragLeavesTheReleaseItsClick) {
  struct Case {
    const char* name;
    // Puts the keys where the case says, as a person does.
    void (*prepare)(IxoCoordinatorSidebarInputTest& test);
  } cases[] = {
      {"in the page", [](IxoCoordinatorSidebarInputTest&) {}},
      {"in the sidebar's keyboard navigation, F6 away from the page",
       [](IxoCoordinatorSidebarInputTest& test) { test.EnterSidebarKeys(); }},
  };
  MakeShell();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenTab("https://a.example/");
    ASSERT_NE(View(), nullptr);
    ASSERT_TRUE(PumpUntil([&] {
      Sync();
      return View()->TabRows().size() >= 2 && !View()->PressDragPending();
    }));
    ASSERT_NO_FATAL_FAILURE(c.prepare(*this));
    const TabId active = ActiveTab();
    const SidebarTabRow row = View()->TabRows().front();
    ASSERT_FALSE(row.panes.empty());
    const TabId pressed = row.panes[0].tabId;
    ASSERT_NE(pressed, active) << "the newest tab is active, not the first";
    ASSERT_NO_FATAL_FAILURE(PointAt({row.rect.left + (row.rect.right - row.rect.left) / 3,
                                     (row.rect.top + row.rect.bottom) / 2}));
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousedown 1"));
    ASSERT_TRUE(PumpUntil([&] { return View()->PressDragPending(); })) << "the row took the press";
    ASSERT_FALSE(View()->IsDragActive());

    // The key's toggle state flips once the window's thread has taken it.
    const SHORT toggle = GetKeyState(VK_ESCAPE) & 1;
    ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
    ASSERT_TRUE(PumpUntil([&] { return (GetKeyState(VK_ESCAPE) & 1) != toggle; }))
        << "Escape did not reach the window";
    EXPECT_TRUE(View()->PressDragPending()) << "Escape ended a press that was no drag";
    EXPECT_EQ(GetCapture(), shell_->window_handle()) << "the press still holds the mouse";

    ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
    EXPECT_TRUE(PumpUntil([&] { return ActiveTab() == pressed; })) << "the release was no click";
    EXPECT_FALSE(View()->PressDragPending());
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

// A press on the clear-tabs button ends the sidebar's keyboard navigation
// before the sweep starts, as a press anywhere else in the sidebar does.
TEST_F(IxoCoordinatorSidebarInputTest, APressOnTheClearTabsButtonEndsTheKeyboardNavigation) {
  MakeShell();
  OpenTab("https://a.example/");
  ASSERT_NE(View(), nullptr);
  ASSERT_TRUE(PumpUntil([&] {
    Sync();
    return View()->TabRows().size() >= 2;
  }));
  ASSERT_NO_FATAL_FAILURE(EnterSidebarKeys());
  ASSERT_NO_FATAL_FAILURE(PointAtClearTabsButton());
  ASSERT_TRUE(View()->HasKeyboardFocus()) << "the pointer alone ended the navigation";

  ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
  ASSERT_TRUE(PumpUntil([&] { return shell_->hosts()->clear_tabs_playing(); }))
      << "the press did not reach the clear-tabs button";
  EXPECT_FALSE(View()->HasKeyboardFocus()) << "the focus ring stayed after the press";
}

// The clear-tabs button's sweep, with the window asked to close before it
// ends and a page refusing that close: the window stays open, and the tabs
// the person swept away are gone from it, the active one kept.
TEST_F(IxoCoordinatorSidebarInputTest, TheSweepClearsTheTabsOfAWindowWhoseCloseIsRefused) {
  MakeShell();
  const TabId kept = ActiveTab();
  OpenTab("https://a.example/");
  OpenTab("https://b.example/");
  ASSERT_TRUE(engine_->ActivateTab(window_, kept));
  ASSERT_NE(View(), nullptr);
  ASSERT_TRUE(PumpUntil([&] {
    Sync();
    return View()->TabRows().size() >= 3 && coordinator_->tab_clearing().CanClearTabs(window_);
  })) << "the window's tabs clearable";
  std::string error;
  ASSERT_TRUE(engine_->RunControlCommand(
      R"({"cmd":"setCloseBehaviour","window":)" + std::to_string(window_) + R"(,"mode":"refuse"})", &error))
      << error;
  ASSERT_NO_FATAL_FAILURE(PointAtClearTabsButton());

  // The close is asked for right behind the press, well inside the sweep.
  ASSERT_TRUE(ixo_test::RunXdotool(L"click 1 key alt+F4"));
  bool sweeping = false;
  ASSERT_TRUE(PumpUntil([&] {
    sweeping = shell_->hosts()->clear_tabs_playing();
    return shell_->closing();
  }, 5000)) << "Alt+F4 started no close";
  ASSERT_TRUE(sweeping) << "the close came only after the sweep";
  ASSERT_TRUE(PumpUntil([&] { return !shell_->closing(); }, 15000)) << "the refusal never came back";
  EXPECT_TRUE(IsWindowVisible(shell_->window_handle())) << "the refused close took the window";
  EXPECT_TRUE(PumpUntil([&] { return Engine().tabs.size() == 1; }, 5000))
      << "the sweep left " << Engine().tabs.size() << " tabs in the window";
  ASSERT_FALSE(Engine().tabs.empty());
  EXPECT_EQ(Engine().tabs.front().id, kept) << "the sweep closed the active tab";
}

// A wheel turn towards the user pages the tabs side by side on by one, over
// the band's gaps as over a tab.
TEST_F(IxoCoordinatorSidebarInputTest, TheWheelBetweenTheStripsItemsPagesTheTabs) {
  MakeShell();
  coordinator_->SetLayoutMode(kIxoShellLayoutComfortable);
  Sync();
  ASSERT_NE(View(), nullptr);
  const TabId first = ActiveTab();
  for (int i = 0; i < 39; ++i) {
    TabId tab = 0;
    engine_->OpenTab(&tab, window_, ("https://filler" + std::to_string(i) + ".example/").c_str());
  }
  ASSERT_TRUE(engine_->ActivateTab(window_, first));
  struct Case {
    const char* name;
    // The point, from the strip as laid out.
    POINT (*at)(const std::vector<SidebarTabRow>& rows, const RECT& overflow);
  } cases[] = {
      {"between the last tab shown and the overflow button",
       [](const std::vector<SidebarTabRow>& rows, const RECT& overflow) {
         LONG right = 0, top = 0, bottom = 0;
         for (const SidebarTabRow& row : rows) {
           if (IsRectEmpty(&row.rect)) continue;
           right = row.rect.right;
           top = row.rect.top;
           bottom = row.rect.bottom;
         }
         EXPECT_LT(right + 1, overflow.left) << "no room between them";
         return POINT{(right + overflow.left) / 2, (top + bottom) / 2};
       }},
      {"on a tab",
       [](const std::vector<SidebarTabRow>& rows, const RECT&) {
         for (const SidebarTabRow& row : rows) {
           if (IsRectEmpty(&row.rect)) continue;
           return POINT{(row.rect.left + row.rect.right) / 2, (row.rect.top + row.rect.bottom) / 2};
         }
         return POINT{};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Back at the start: turns away from the user page back.
    ASSERT_TRUE(PumpUntil([&] {
      Sync();
      const RECT overflow = View()->StripOverflowRect();
      return View()->TabRows().size() == 40 && !IsRectEmpty(&overflow) &&
             IsRectEmpty(&View()->TabRows().back().rect);
    })) << "the strip leaves the last tabs out";
    if (FirstShown() != 0) {
      PointAt(c.at(View()->TabRows(), View()->StripOverflowRect()));
      for (int notch = FirstShown(); notch > 0; --notch) {
        ASSERT_TRUE(ixo_test::RunXdotool(L"click 4"));
      }
      ASSERT_TRUE(PumpUntil([&] { return FirstShown() == 0; })) << "at " << FirstShown();
    }
    const POINT at = c.at(View()->TabRows(), View()->StripOverflowRect());
    PointAt(at);
    ASSERT_TRUE(ixo_test::RunXdotool(L"click 5"));
    EXPECT_TRUE(PumpUntil([&] { return FirstShown() == 1; }))
        << "the strip starts at tab " << FirstShown();
  }
}

}  // namespace
}  // namespace ixo_client
