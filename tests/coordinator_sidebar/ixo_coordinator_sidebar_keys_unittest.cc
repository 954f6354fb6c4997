// The sidebar's keyboard navigation in a real shell window that the
// coordinator made on the stand-in engine, reached with real F6 presses: in a
// window watching an agent's task, Delete on the focused tab closes nothing
// while the agent drives and closes the tab once the person took control.
// Real Ctrl+Page Down and Ctrl+Page Up step the page in front through the
// sidebar's order: the pinned item, the bookmark, each tab and each pane of
// a split, opening an item that has no tab yet.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_agent_space_manager.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_keyboard_hook.h"
#include "ixo_local_store.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_test_waits.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_space_manager.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

// A coordinator past the sign-in gate with the real keyboard hook.
class IxoCoordinatorSidebarKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(built.started());
    coordinator.set_access_mode_for_testing(2);
    ASSERT_TRUE(keys.Install(&coordinator.windows(), coordinator.preferences()));
  }
  // Runs even after a SetUp that stopped early, so Uninstall can be called with no hook installed.
  // It comes before the members are destroyed, while the coordinator the hook was given still
  // exists.
  void TearDown() override { keys.Uninstall(); }

  // Declared first because the two references below are bound to its parts when the fixture is
  // constructed. Members are destroyed in reverse order, so the hook goes before the coordinator
  // it was given.
  BuiltInCoordinator built;
  IxoCoordinator& coordinator = built.coordinator();
  ixo_engine::IxoStandInFramework& engine = built.engine();
  IxoBuiltInKeyboardHook keys;
};

TEST_F(IxoCoordinatorSidebarKeysTest, DeleteOnTheFocusedTabWaitsForTheAgentToHandOver) {
  const WindowId own =
      engine.OpenWindowForTesting(ixo_framework::kUser, "Default", "Own", "https://own.example/");
  IxoShellWindow* shell = ShellInFront(coordinator, own);
  ASSERT_NE(shell, nullptr) << "the window's shell did not come in front";
  const HWND hwnd = shell->window_handle();

  coordinator.preferences().SetCdpAgentAccessEnabled(true);
  auto* agents = dynamic_cast<IxoAgentSpaceManager*>(&coordinator.services().agent_spaces());
  ASSERT_NE(agents, nullptr);
  ASSERT_GT(OpenAgentTaskWindow(coordinator, "keys-watch", "codex"), 0)
      << "no agent task with its browser";
  const WindowId agent = static_cast<WindowId>(agents->FindTask("keys-watch")->windowId);
  // The agent's page and one more, so that a closed tab leaves the window a tab.
  TabId second = 0;
  engine.OpenTab(&second, agent, "https://agent-two.example/");
  ASSERT_GT(second, 0);
  coordinator.agents().WatchTask("keys-watch", coordinator.agents().ShellIdOf(shell));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return shell->HandedOverTask() == "keys-watch" && shell->ActiveBrowserId() == agent; },
      "the agent's browser in the window"));
  IxoSidebarViewAccess* view = shell->hosts()->sidebar_view();
  ASSERT_NE(view, nullptr);
  // Asks the engine's own window model rather than the sidebar, so a row merely missing from the
  // list does not count as a closed tab. A window that is gone counts as holding nothing.
  auto holds = [&](TabId tab) {
    const auto* model = engine.FindWindow(agent);
    return model && std::any_of(model->tabs.begin(), model->tabs.end(),
                                [&](const auto& t) { return t.id == tab; });
  };

  struct Case {
    const char* name;
    bool personInControl;
  };
  // The order matters: control taken in the second pass is not given back, so the locked case has
  // to run first. It also leaves both tabs open for the second pass, which waits for at least two
  // rows.
  for (const Case& c : {Case{"the agent drives", false}, Case{"the person took control", true}}) {
    SCOPED_TRACE(c.name);
    if (c.personInControl) coordinator.agents().TakeControl("keys-watch");
    // The wait ends when the lock matches the case: in the first pass IsAgentDriven() must become
    // true (true != false), in the second false (false != true).
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return shell->IsAgentDriven() != c.personInControl; }, "the agent's lock"));
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return view->ActiveTabId() > 0 && view->TabRows().size() >= 2; },
        "the watched tabs in the sidebar"));
    // Taken afresh in each pass and before any key is sent, so the check after Delete concerns the
    // tab that was in front then, even if closing it makes another tab active.
    const TabId focused = view->ActiveTabId();
    SetForegroundWindow(hwnd);
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd));
    // From the page or the address field, F6 reaches the sidebar in two steps.
    for (int press = 0; press < 3 && !view->HasKeyboardFocus(); ++press) {
      ASSERT_TRUE(ixo_test::SendInputAndWait(L"key F6"));
      ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    }
    ASSERT_TRUE(view->HasKeyboardFocus()) << "F6 did not reach the sidebar";
    ASSERT_TRUE(holds(focused));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Delete"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    // A close may take a while, so it is waited for. That nothing closed can't be waited for; that
    // check relies on the posted messages having been handled first.
    if (c.personInControl) {
      EXPECT_TRUE(ixo_test::WaitForState([&] { return !holds(focused); }, "the tab to close"));
    } else {
      EXPECT_TRUE(holds(focused)) << "Delete closed a tab the agent drives";
    }
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Escape"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
}

TEST_F(IxoCoordinatorSidebarKeysTest, CtrlPageDownStepsThroughTheSidebarInItsOrder) {
  IxoSpaceManager* manager = coordinator.services().space_manager().manager();
  ASSERT_NE(manager, nullptr);
  IxoSpace work;
  work.name = "Work";
  work.profileId = "Profile 2";
  const std::string space = manager->AddRestoredSpace(work);
  ASSERT_FALSE(space.empty());
  const WindowId window = engine.OpenWindowForTesting(ixo_framework::kUser, "Profile 2", "First",
                                                      "https://first.example/");
  IxoShellWindow* shell = ShellInFront(coordinator, window);
  ASSERT_NE(shell, nullptr) << "the window's shell did not come in front";
  const HWND hwnd = shell->window_handle();
  IxoSidebarViewAccess* view = shell->hosts()->sidebar_view();
  ASSERT_NE(view, nullptr);
  // Reads the coordinator's cache, not the engine, and so tells what the coordinator knows to be
  // in front. With no active tab it gives 0, which none of the tabs compared here has as its id.
  auto active = [&]() -> TabId {
    const auto* front = coordinator.window_cache().ActiveTab(window);
    return front ? front->tab_id : 0;
  };
  const TabId first = active();
  ASSERT_GT(first, 0);

  ASSERT_FALSE(coordinator.local_store()
                   .CreatePinnedRow({.guid = "pin-alpha", .url = "https://alpha.example/",
                                     .title = "Alpha", .profileId = "Profile 2", .spaceId = space,
                                     .index = 0})
                   .empty());
  ASSERT_FALSE(coordinator.saved_rows()
                   .AddBookmarkToWindow(shell->shell_id(), "", "Saved", "https://saved.example/")
                   .empty());
  TabId left = 0;
  TabId right = 0;
  engine.OpenTab(&left, window, "https://left.example/");
  engine.OpenTab(&right, window, "https://right.example/");
  ASSERT_GT(left, 0);
  ASSERT_GT(right, 0);
  ASSERT_NE(engine.CreateSplit(window, left, right, "vertical"), nullptr);
  // Puts the starting point of the key table at the single tab, whatever opening the others and
  // joining them left in front.
  ASSERT_TRUE(engine.ActivateTab(window, first));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        // The three open tabs make two rows, because the split's panes share one. The size tests
        // stand before the indexing, so that rows[1] and its panes are read once they exist.
        const auto& rows = view->TabRows();
        return active() == first && view->PinnedTiles().size() == 1 &&
               view->BookmarkRows().size() == 1 && rows.size() == 2 && rows[1].panes.size() == 2 &&
               rows[1].panes[0].tabId == left && rows[1].panes[1].tabId == right;
      },
      "the pinned item, the bookmark, the tab and the split in the sidebar"));
  // Neither saved item has a tab yet, so the third and fourth presses below prove that stepping
  // onto one opens it.
  ASSERT_FALSE(view->PinnedTiles()[0].liveTab);
  ASSERT_FALSE(view->BookmarkRows()[0].liveTab);

  // What is in front after each press, by the sidebar's own rows.
  enum Front { kPinned, kSaved, kFirst, kLeft, kRight };
  // The pinned item and the bookmark get their tab ids when a press opens them, so these two cases
  // compare the front tab with the id the row carries now; the other three ids are known
  // beforehand.
  auto inFront = [&](Front f) {
    switch (f) {
      case kPinned: return view->PinnedTiles()[0].active && active() == view->PinnedTiles()[0].tabId;
      case kSaved: return view->BookmarkRows()[0].active && active() == view->BookmarkRows()[0].tabId;
      case kFirst: return active() == first;
      case kLeft: return active() == left;
      default: return active() == right;
    }
  };
  // Each entry starts from where the one before it ended. From the first tab, five steps forward
  // go left pane, right pane, pinned item, bookmark and back to the first tab, one full circle;
  // three steps back then give bookmark, pinned item and, past the start of the order, the right
  // pane.
  const struct {
    const wchar_t* keys;
    Front front;
    const char* name;
  } presses[] = {{L"ctrl+Next", kLeft, "the split's first pane"},
                 {L"ctrl+Next", kRight, "the split's second pane"},
                 {L"ctrl+Next", kPinned, "round to the pinned item, opened"},
                 {L"ctrl+Next", kSaved, "the bookmark, opened"},
                 {L"ctrl+Next", kFirst, "the first tab"},
                 {L"ctrl+Prior", kSaved, "back to the bookmark's tab"},
                 {L"ctrl+Prior", kPinned, "back to the pinned item's tab"},
                 {L"ctrl+Prior", kRight, "back round to the split's second pane"}};
  for (const auto& press : presses) {
    SCOPED_TRACE(press.name);
    SetForegroundWindow(hwnd);
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd));
    ASSERT_TRUE(ixo_test::SendInputAndWait(std::wstring(L"key ") + press.keys));
    EXPECT_TRUE(ixo_test::WaitForState([&] { return inFront(press.front); }, press.name))
        << "tab " << active() << " is in front";
  }
  // Still the two rows from before: the first tab and the split. Tabs opened from the pinned item
  // and the bookmark show on their own tile and row instead.
  EXPECT_EQ(view->TabRows().size(), 2u) << "the opened items took tab rows";
  RECT area{};
  GetWindowRect(hwnd, &area);
  EXPECT_TRUE(
      ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\sidebar_ctrl_tab_order.png"));
}

}  // namespace
}  // namespace ixo_client
