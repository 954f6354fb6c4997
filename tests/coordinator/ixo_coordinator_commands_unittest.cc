// Window and bookmark commands of the coordinator against the stand-in engine:
// what the engine was asked to do, what the local database holds afterwards,
// and the prompt and toast the user sees.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "coordinator/ixo_coordinator_fixture.h"
#include "ixo_coordinator_kiosk_host.h"
#include "ixo_new_space_fields.h"
#include "ixo_prompt.h"
#include "ixo_prompt_variants.h"
#include "ixo_tab_rows.h"
#include "ixo_toast.h"
#include "ixo_url_rules_window.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

class IxoCoordinatorCommandsTest : public IxoCoordinatorWithWindowTest {
 protected:
  void TearDown() override {
    // The observer is set through a free function, and its context may point at a local of the
    // test body that has gone by now. It is cleared, and the URL rules window closed, before the
    // base fixture takes down what they may still refer to.
    SetPromptObserverForTesting(nullptr, nullptr);
    CloseUrlRulesWindow();
    IxoCoordinatorWithWindowTest::TearDown();
  }
  // An engine window nobody hosts on arrival, with its shell window.
  WindowId WindowInShell(int64_t shell_id, HWND hwnd, const std::string& url) {
    // kNotHosted lets the test choose the shell id itself. The shell is registered for Space "s1",
    // the Space that Bookmarks() reads, and hwnd may be null for a shell that needs no real
    // window.
    const WindowId window = engine_->OpenWindowForTesting(ixo_framework::kNotHosted, "Default",
                                                          "", url);
    AddTestShellOver(*coordinator_, engine_.get(), shell_id, hwnd, window, "s1");
    return window;
  }
  // Reads the engine's own tab list, not the coordinator's cache, so it shows what a command
  // really did. The window must exist, since the result of FindWindow is dereferenced directly.
  std::vector<std::string> Urls(WindowId window) const {
    std::vector<std::string> urls;
    for (const auto& tab : engine_->FindWindow(window)->tabs) urls.push_back(tab.url);
    return urls;
  }
  // Rows of Space "s1" in profile "Default", with the favicon in its text form so that a test can
  // compare it with a plain string.
  std::vector<LocalStoreTabRow> Bookmarks() {
    return ListSpaceBookmarkRows(coordinator_->local_store(), "Default", "s1", RowFaviconForm::kText);
  }
};

// --- Moving tabs between windows -------------------------------------------------------

TEST_F(IxoCoordinatorCommandsTest, MovingATabOfASplitMovesEveryPaneIntoTheTargetWindow) {
  const WindowId from = WindowInShell(1, hwnd_, "https://start.example/");
  const WindowId to = WindowInShell(2, nullptr, "https://target.example/");
  TabId left = 0;
  TabId right = 0;
  engine_->OpenTab(&left, from, "https://left.example/");
  engine_->OpenTab(&right, from, "https://right.example/");
  // The split is written into a copy of the cached snapshot and put back with Update; the engine
  // is never told of it. The move therefore has to learn from the cache that both tabs belong
  // together.
  ixo_framework::WindowSnapshot snapshot = *coordinator_->window_cache().Find(from);
  for (auto& tab : snapshot.tabs) {
    if (tab.tab_id == left || tab.tab_id == right) tab.split_id = "split-1";
  }
  coordinator_->window_cache().Update(snapshot);

  // Only the left tab is named. The right one follows because it has the same split_id, and the
  // two arrive behind the target's own tab in their old order.
  EXPECT_TRUE(coordinator_->windows().MoveTabsBetweenWindows(1, left, 0, 2));
  EXPECT_EQ(Urls(from), std::vector<std::string>{"https://start.example/"});
  EXPECT_EQ(Urls(to), (std::vector<std::string>{"https://target.example/", "https://left.example/",
                                                "https://right.example/"}));
  // The table hands out the general shell type. The cast is valid because WindowInShell registered
  // a TestShell under this id, and calls lists what the coordinator asked of it, in order.
  auto* source = static_cast<TestShell*>(coordinator_->shell_table().Find(1));
  EXPECT_EQ(source->calls.back(), "invalidate");

  // A tab the cache does not know in the source window fails the command.
  const size_t calls = source->calls.size();
  // The first move took the left tab out of the window of shell 1, so repeating the same command
  // now names a tab that is not there.
  EXPECT_FALSE(coordinator_->windows().MoveTabsBetweenWindows(1, left, 0, 2));
  EXPECT_EQ(source->calls.size(), calls) << "a failed move refreshes nothing";
  EXPECT_FALSE(coordinator_->windows().MoveTabsBetweenWindows(1, left, 0, 3))
      << "no such shell window";
}

TEST_F(IxoCoordinatorCommandsTest, TabsNeverMoveBetweenAnIncognitoAndANormalWindow) {
  const WindowId from = WindowInShell(1, hwnd_, "https://start.example/");
  // Both windows use the profile "Default", so the profile cannot be what stops the move. The
  // difference lies in the shell: its incognito flag and its Space id.
  const WindowId secret = engine_->OpenWindowForTesting(ixo_framework::kNotHosted, "Default",
                                                        "", "https://secret.example/");
  auto shell = std::make_unique<TestShell>();
  shell->browsers["space.incognito.1"] = secret;
  shell->order = {"space.incognito.1"};
  coordinator_->shell_table().Add(2, std::move(shell), nullptr, false, /*incognito=*/true);
  const TabId tab = engine_->FindWindow(from)->tabs.front().id;
  // Besides the refusal, the source's tab list is compared afterwards, so a move that failed
  // halfway and lost the tab would show.
  EXPECT_FALSE(coordinator_->windows().MoveTabsBetweenWindows(1, tab, 0, 2));
  EXPECT_EQ(Urls(from), std::vector<std::string>{"https://start.example/"});
}

// --- Revealing a window and the window under a point ----------------------------------

TEST_F(IxoCoordinatorCommandsTest, RevealPresentsTheSpaceOfTheEngineWindowThenRaisesIt) {
  // One shell window holds two Spaces here: "s1" over the first engine window and "s2" over the
  // second.
  const WindowId first = WindowInShell(1, hwnd_, "https://one.example/");
  const WindowId second = engine_->OpenWindowForTesting(ixo_framework::kNotHosted, "Default",
                                                        "", "https://two.example/");
  auto* shell = static_cast<TestShell*>(coordinator_->shell_table().Find(1));
  shell->order.push_back("s2");
  shell->browsers["s2"] = second;
  // Marks the first engine window as the one on screen, which is why revealing the second needs a
  // present step and revealing the first does not.
  shell->presented = first;
  // Without this link the second engine window could not be traced to shell 1, and revealing it
  // would do nothing, as with the unknown id at the end of the test.
  coordinator_->shell_table().Link(second, 1);
  coordinator_->windows().RevealEngineWindow(second);
  // The order matters: the Space is presented before the window comes to the front, so the user
  // does not first see the wrong Space raised.
  EXPECT_EQ(shell->calls, (std::vector<std::string>{"present s2", "front", "invalidate"}));
  shell->calls.clear();
  coordinator_->windows().RevealEngineWindow(first);
  EXPECT_EQ(shell->calls, (std::vector<std::string>{"front", "invalidate"}));
  coordinator_->windows().RevealEngineWindow(second + 50);  // no shell window: nothing
  // The two calls are those of the reveal before. The unknown window added none.
  EXPECT_EQ(shell->calls.size(), 2u);
}

TEST_F(IxoCoordinatorCommandsTest, WindowAtAPointSkipsTheExcludedShell) {
  // A window that answers hit tests (a static control is transparent to them).
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"IxoCommandsTestShell";
  // The result is not checked because a class registered by an earlier run in the same process
  // makes this call fail while window creation still finds that class.
  RegisterClassW(&wc);
  // Topmost keeps ordinary windows on the desktop from covering the tested point. The popup spans
  // x 100 to 399 and y 100 to 299, so the point (250, 200) is its centre.
  HWND top = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"Shell", WS_POPUP | WS_VISIBLE,
                             100, 100, 300, 200, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(top, nullptr);
  WindowInShell(1, top, "https://one.example/");
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const POINT inside{250, 200};
  // The second argument is the shell to leave out, and 0 matches no shell here. With shell 1 left
  // out in the next call, nothing else of the coordinator's lies under the point and the answer is
  // 0.
  EXPECT_EQ(coordinator_->windows().ShellWindowAtPoint(inside, 0), 1);
  EXPECT_EQ(coordinator_->windows().ShellWindowAtPoint(inside, 1), 0);
  EXPECT_EQ(coordinator_->windows().ShellWindowAtPoint(POINT{-5000, -5000}, 0), 0);
  // The fixture does not own this window, so the test destroys it itself.
  DestroyWindow(top);
}

// --- The hand-over slot ----------------------------------------------------------------

TEST_F(IxoCoordinatorCommandsTest, AHandOverValueIsTakenOnceWithinFourSeconds) {
  // now_ is the clock the coordinator reads, so the test moves time by hand and never sleeps.
  int64_t value = 0;
  EXPECT_FALSE(coordinator_->windows().TakeHandOverValue(&value));
  coordinator_->windows().StashHandOverValue(42);
  // The limit is inclusive: a value exactly 4000 ms old is still handed over, while 4001 ms is too
  // late.
  now_ += 4000;
  EXPECT_TRUE(coordinator_->windows().TakeHandOverValue(&value));
  EXPECT_EQ(value, 42);
  EXPECT_FALSE(coordinator_->windows().TakeHandOverValue(&value)) << "taken once";
  coordinator_->windows().StashHandOverValue(7);
  now_ += 4001;
  // Cleared so that the check after the refused call proves the output was left untouched and does
  // not still hold the 42.
  value = 0;
  EXPECT_FALSE(coordinator_->windows().TakeHandOverValue(&value));
  EXPECT_EQ(value, 0);
  // Turning the clock back makes the 7 young enough again. That it is still refused shows that the
  // late attempt emptied the slot and did not merely report failure.
  now_ -= 4001;
  EXPECT_FALSE(coordinator_->windows().TakeHandOverValue(&value))
      << "a refused value leaves the slot empty";
}

// --- The bookmark shortcut ------------------------------------------------------------

TEST_F(IxoCoordinatorCommandsTest, TheShortcutBookmarksAnAddressOnceWithItsFavicon) {
  const WindowId window = WindowInShell(1, hwnd_, "https://saved.example/");
  const TabId tab = engine_->FindWindow(window)->tabs.front().id;
  // A favicon of two pixels in one row, eight bytes in all. In base64 that makes twelve
  // characters, the last of them padding, which is the length of the text expected below.
  ASSERT_TRUE(engine_->SetTabFaviconForTesting(window, tab, 2, 1, {0xFF0000FFu, 0xFF00FF00u}));
  coordinator_->window_cache().Refresh(engine_.get(), window);
  // The window argument is 0 here and the engine window's id in the second call. Both must reach
  // the same active tab, otherwise the duplicate check below would compare different pages.
  coordinator_->saved_rows().RequestBookmarkActiveTab(1, 0);
  std::vector<LocalStoreTabRow> rows = Bookmarks();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].url, "https://saved.example/");
  EXPECT_EQ(rows[0].favicon, "/wAA/wD/AP8=");
  EXPECT_EQ(rows[0].faviconWidth, 2);
  ASSERT_NE(CurrentToast(), nullptr);
  // Windows keeps an owned window above its owner and destroys it along with it, so the owner ties
  // the toast to the shell window where the shortcut was pressed.
  EXPECT_EQ(GetWindow(CurrentToast()->Hwnd(), GW_OWNER), hwnd_);
  EXPECT_EQ(CurrentToast()->display_ms(), 3000u);
  EXPECT_TRUE(CurrentToast()->has_action_button());

  coordinator_->saved_rows().RequestBookmarkActiveTab(1, window);
  EXPECT_EQ(Bookmarks().size(), 1u) << "the second press finds the bookmark";
}

// A page saved with the shortcut goes to the top of the Space's bookmarks,
// above the ones already there.
TEST_F(IxoCoordinatorCommandsTest, TheShortcutPutsTheNewBookmarkFirst) {
  // The older row has to exist before the shortcut is used, otherwise the test could not tell
  // putting first from appending. An empty id means that the row was not written.
  ASSERT_FALSE(AddBookmarkRow(coordinator_->local_store(), "Default", "s1", "", "Older",
                              "https://older.example/", false, "", 0, 0)
                   .empty());
  const WindowId window = WindowInShell(1, hwnd_, "https://first.example/");
  coordinator_->saved_rows().RequestBookmarkActiveTab(1, window);
  engine_->OpenUrlInWindow(window, "https://second.example/");
  // The shortcut takes the active tab, so the new page is activated and the cache refreshed before
  // the second request. Without that, the request could meet the first page again, which is
  // bookmarked already.
  engine_->ActivateTab(window, engine_->FindWindow(window)->tabs.back().id);
  coordinator_->window_cache().Refresh(engine_.get(), window);
  coordinator_->saved_rows().RequestBookmarkActiveTab(1, window);
  std::vector<std::string> urls;
  // The rows are compared in the order the store returns them. Each shortcut puts its page on top,
  // so the page saved last is listed first and the row that was there before ends up last.
  for (const LocalStoreTabRow& row : ListFolderRows(coordinator_->local_store(), "Default", "s1",
                                                    "", RowFaviconForm::kNone)) {
    urls.push_back(row.url);
  }
  EXPECT_EQ(urls, (std::vector<std::string>{"https://second.example/", "https://first.example/",
                                            "https://older.example/"}));
}

// The engine may claim a favicon larger than the buffer it hands over; such an
// answer is never read.
TEST_F(IxoCoordinatorCommandsTest, AFaviconWithOutOfRangeSizesIsLeftOut) {
  const WindowId window = WindowInShell(1, hwnd_, "https://huge.example/");
  const TabId tab = engine_->FindWindow(window)->tabs.front().id;
  // One pixel is supplied in every case, and each size breaks a different careless check: 9000 x 1
  // is plainly too large, 65536 x 65536 is 2^32 and wraps to 0 in 32 bits, -2 x -2 gives a
  // harmless looking 4, and the last has no width.
  struct Case {
    int32_t width;
    int32_t height;
  } cases[] = {{9000, 1}, {65536, 65536}, {-2, -2}, {0, 4}};
  int n = 0;
  for (const Case& c : cases) {
    ASSERT_TRUE(engine_->SetTabFaviconForTesting(window, tab, c.width, c.height, {0xFF0000FFu}));
    // Each round needs an address of its own, since a page that is already bookmarked adds no
    // second row and the count of four below would not be reached.
    engine_->OpenUrlInWindow(window, ("https://huge.example/" + std::to_string(++n)).c_str());
    engine_->ActivateTab(window, engine_->FindWindow(window)->tabs.back().id);
    ASSERT_TRUE(engine_->SetTabFaviconForTesting(window, engine_->FindWindow(window)->tabs.back().id,
                                                 c.width, c.height, {0xFF0000FFu}));
    coordinator_->saved_rows().RequestBookmarkActiveTab(1, window);
  }
  const std::vector<LocalStoreTabRow> rows = Bookmarks();
  // A bad favicon costs only the picture: all four pages are still bookmarked, with an empty
  // favicon and a width of 0.
  ASSERT_EQ(rows.size(), 4u);
  for (const LocalStoreTabRow& row : rows) {
    EXPECT_TRUE(row.favicon.empty()) << row.url;
    EXPECT_EQ(row.faviconWidth, 0) << row.url;
  }
}

// The edit prompt runs a message loop; a row deleted meanwhile (by sync or
// another window) is not written to afterwards.
TEST_F(IxoCoordinatorCommandsTest, EditingTheAddressRereadsTheRowAfterThePrompt) {
  const std::string row = AddBookmarkRow(coordinator_->local_store(), "Default", "s1", "", "Saved",
                                         "https://saved.example/", false, "", 0, 0);
  ASSERT_FALSE(row.empty());
  // The observer is a plain function pointer, so its lambda can capture nothing. What it needs,
  // and what it reports back, travels through this struct behind the void pointer.
  struct Script {
    IxoCoordinator* coordinator;
    std::string row;
    bool delete_row;
    std::wstring shown;
  } script{coordinator_.get(), row, false, L""};
  SetPromptObserverForTesting(
      [](IxoPrompt* prompt, void* context) {
        auto* s = static_cast<Script*>(context);
        // Read before the text is overwritten, so it holds the address the prompt was filled with
        // from the stored row.
        s->shown = ReadControlText(prompt->body_control());
        SetWindowTextW(prompt->body_control(), L"https://edited.example/");
        // Runs while EditBookmarkAddress is still waiting in the prompt's loop. When the prompt
        // returns, the row the command started with is gone.
        if (s->delete_row) (void)s->coordinator->local_store().DeleteItem(s->row);
        // Answer 0 accepts the prompt, as the edited address stored below shows.
        prompt->Finish(0);
      },
      &script);
  coordinator_->saved_rows().EditBookmarkAddress(hwnd_, row);
  EXPECT_EQ(script.shown, L"https://saved.example/");
  ASSERT_TRUE(GetRow(coordinator_->local_store(), row));
  EXPECT_EQ(GetRow(coordinator_->local_store(), row)->url, "https://edited.example/");

  // The observer is still set and holds a pointer to the script, so changing the flag is enough to
  // make the second run delete the row.
  script.delete_row = true;
  coordinator_->saved_rows().EditBookmarkAddress(hwnd_, row);
  // Writing back the copy read before the prompt would bring the row to life again. The command
  // has to look the row up once more and stop when it is missing.
  EXPECT_FALSE(GetRow(coordinator_->local_store(), row)) << "the deleted row stays deleted";
}

// A new address typed into the toast's prompt reaches the tab that shows the
// bookmark; a tab the bookmark does not name keeps its page.
TEST_F(IxoCoordinatorCommandsTest, EditingTheAddressShowsItInTheTabsOfTheBookmark) {
  const WindowId window = WindowInShell(1, hwnd_, "https://saved.example/");
  TabId other = 0;
  engine_->OpenTab(&other, window, "https://other.example/");
  // The front tab is the one the window was opened with. The second tab shows another page and
  // stays unbound as the control case.
  const TabId bound = engine_->FindWindow(window)->tabs.front().id;
  coordinator_->window_cache().Refresh(engine_.get(), window);
  const std::string row = AddBookmarkRow(coordinator_->local_store(), "Default", "s1", "", "Saved",
                                         "https://saved.example/", false, "", 0, 0);
  ASSERT_FALSE(row.empty());
  // The bond between tab and bookmark is this explicit binding, made after the row exists because
  // it needs the row's id.
  coordinator_->saved_rows().BindTab(window, bound, row);
  SetPromptObserverForTesting(
      [](IxoPrompt* prompt, void*) {
        SetWindowTextW(prompt->body_control(), L"https://edited.example/");
        prompt->Finish(0);
      },
      nullptr);
  coordinator_->saved_rows().EditBookmarkAddress(hwnd_, row);
  EXPECT_EQ(GetRow(coordinator_->local_store(), row)->url, "https://edited.example/");
  // The order of the tabs is compared as well: the bound tab is sent to the new address in place
  // and is not replaced by a new tab at the end.
  EXPECT_EQ(Urls(window),
            (std::vector<std::string>{"https://edited.example/", "https://other.example/"}));
}

// --- Tabs into a Space --------------------------------------------------------------------

TEST_F(IxoCoordinatorCommandsTest, ATabMovesIntoTheWindowOfItsSpaceElseOpensThroughTheRouter) {
  // Makes "s2" a Space known to the services, in the same profile as the source window.
  services_->space_profiles["s2"] = "Default";
  const WindowId from = WindowInShell(1, hwnd_, "https://start.example/");
  const WindowId to = engine_->OpenWindowForTesting(ixo_framework::kNotHosted, "Default", "",
                                                    "https://two.example/");
  auto target = std::make_unique<TestShell>();
  // Ownership passes to the shell table a few lines below. The plain pointer is kept to read the
  // recorded calls and stays valid while the shell is in the table.
  TestShell* target_shell = target.get();
  target->browsers["s2"] = to;
  target->order = {"s2"};
  target->current_space = "s2";
  coordinator_->shell_table().Add(2, std::move(target), nullptr, false, false);
  // Link lets the engine window be traced to shell 2, and the refresh gives the cache its
  // snapshot, so the target is set up as a window that is already running.
  coordinator_->shell_table().Link(to, 2);
  coordinator_->window_cache().Refresh(engine_.get(), to);
  TabId moved = 0;
  TabId routed = 0;
  engine_->OpenTab(&moved, from, "https://moved.example/");
  engine_->OpenTab(&routed, from, "https://routed.example/");

  // Shell 1 shows "s1" itself, so there is nowhere to move to. The tab must still be in the source
  // window for the next call.
  coordinator_->windows().MoveTabToSpace(1, moved, "s1", /*move=*/true);  // the Space shown already
  EXPECT_EQ(Urls(to), std::vector<std::string>{"https://two.example/"});
  coordinator_->windows().MoveTabToSpace(1, moved, "s2", /*move=*/true);
  EXPECT_EQ(Urls(to), (std::vector<std::string>{"https://two.example/", "https://moved.example/"}));
  EXPECT_EQ(Urls(from), (std::vector<std::string>{"https://start.example/",
                                                  "https://routed.example/"}));
  EXPECT_NE(std::find(target_shell->calls.begin(), target_shell->calls.end(), "front"),
            target_shell->calls.end()) << "the target window comes to the front";

  coordinator_->windows().MoveTabToSpace(1, routed, "s3", /*move=*/true);
  EXPECT_EQ(services_->routes,
            std::vector<std::string>{"route s3 https://routed.example/ " + std::to_string(from) +
                                     " 0"});
  EXPECT_EQ(Urls(from), (std::vector<std::string>{"https://start.example/",
                                                  "https://routed.example/"}))
      << "moved, but no window has the page yet: the tab stays";
}

// With this build's own router: the tab moved into a Space without a window
// closes once the Space's new browser has its page, and stays when the engine
// refuses that browser.
// This build's coordinator over the stand-in engine, with the shell window it
// made for the engine's first user window.
class IxoCoordinatorBuiltInTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(built_.started());
    engine.OpenWindowForTesting(ixo_framework::kUser, "Default", "First",
                                "https://first.example/");
    // The shell window is made in answer to messages, so it does not exist when
    // OpenWindowForTesting returns. Entries without a shell or a window handle are passed over
    // until a usable one appears.
    ASSERT_TRUE(pump_until([&] {
      for (const auto& [id, entry] : coordinator.shell_table().shells()) {
        if (!entry.shell || !entry.shell->window_handle()) continue;
        shell_id = id;
        shell = entry.shell.get();
      }
      return shell != nullptr;
    }));
  }
  // Answers whether the condition came true before the limit, so callers wrap it in ASSERT_TRUE
  // and a missing event fails the test instead of hanging it.
  static bool pump_until(const std::function<bool()>& done) {
    return ixo_test::PumpMessagesUntil(done, 5000);
  }

  // Must stay above the two references: members are initialised in the order they are declared,
  // and both references are taken from this object.
  BuiltInCoordinator built_;
  IxoCoordinator& coordinator = built_.coordinator();
  ixo_engine::IxoStandInFramework& engine = built_.engine();
  int64_t shell_id = 0;
  // Borrowed from the shell table, which owns the shell; SetUp fills it in.
  IxoHostedShell* shell = nullptr;
};

TEST_F(IxoCoordinatorBuiltInTransferTest, ATabMovedToASpaceWithoutAWindowWaitsForItsNewBrowser) {
  const WindowId source = shell->ActiveBrowserId();
  ASSERT_GT(source, 0);
  NewSpaceFields fields;
  fields.name = "Elsewhere";
  // Created in the background, the Space gets no browser of its own and the shell stays where it
  // is. That is the case under test: a target Space with no window to move the tab into.
  const std::string space = coordinator.windows().CreateSpaceInBackground(shell_id, fields, "");
  ASSERT_FALSE(space.empty());
  TabId tab = 0;
  engine.OpenTab(&tab, source, "https://moving.example/");
  ASSERT_GT(tab, 0);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  auto urls = [&](WindowId window) {
    std::vector<std::string> out;
    // A window that is gone gives an empty list, so this can be polled while windows come and go.
    if (const auto* w = engine.FindWindow(window)) {
      for (const auto& t : w->tabs) out.push_back(t.url);
    }
    return out;
  };
  auto has = [](const std::vector<std::string>& list, const std::string& url) {
    return std::find(list.begin(), list.end(), url) != list.end();
  };
  auto space_browser = [&]() -> WindowId {
    // The shell is looked up afresh on each poll, and 0 stands for both a vanished shell and a
    // Space without a browser.
    IxoHostedShell* still = coordinator.shell_table().Find(shell_id);
    if (!still) return 0;
    const auto browsers = still->SpaceBrowsers();
    auto it = browsers.find(space);
    return it == browsers.end() ? 0 : it->second;
  };

  // The engine refuses the Space's browser: the tab stays where it was.
  engine.RefuseOperationForTesting("OpenBrowserWindow", 10);
  // True means that the move was taken on, not that it is finished: it is returned although the
  // engine refuses the browser.
  EXPECT_TRUE(coordinator.windows().MoveTabToSpace(shell_id, tab, space, /*move=*/true));
  // A browser the engine made would have arrived before this.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(space_browser(), 0) << "no browser came";
  EXPECT_TRUE(has(urls(source), "https://moving.example/")) << "the tab was not lost";

  // The browser comes: the page is in it, and only then the tab goes.
  engine.RefuseOperationForTesting("OpenBrowserWindow", 0);
  // The same tab is moved again after the refusal is lifted, so the failed attempt must not have
  // left anything behind that blocks a second one.
  EXPECT_TRUE(coordinator.windows().MoveTabToSpace(shell_id, tab, space, /*move=*/true));
  // The waits follow the order of the transfer: first the Space gets its browser, then the tab
  // leaves the source. The last check makes sure the page arrived and did not just disappear.
  ASSERT_TRUE(pump_until([&] { return space_browser() > 0; }));
  ASSERT_TRUE(pump_until([&] { return !has(urls(source), "https://moving.example/"); }));
  EXPECT_TRUE(has(urls(space_browser()), "https://moving.example/"));
}

// A tab moved into the window of another Space gets the tab the engine shows
// once it leaves there again: a neighbour in that window.
TEST_F(IxoCoordinatorBuiltInTransferTest, ATabMovedIntoASpacesWindowHasItsSuccessorThere) {
  const WindowId home = shell->ActiveBrowserId();
  const std::string home_space = shell->CurrentSpaceId();
  ASSERT_GT(home, 0);
  ASSERT_FALSE(engine.FindWindow(home)->tabs.empty());
  const TabId neighbour = engine.FindWindow(home)->tabs.front().id;
  NewSpaceFields fields;
  fields.name = "Elsewhere";
  // Unlike the background variant, this switches the shell to the new Space, so the home Space
  // keeps its window and tabs while another browser is active.
  const std::string space = coordinator.windows().CreateSpaceAndSwitch(shell_id, fields, "");
  ASSERT_FALSE(space.empty());
  // The Space id alone is not enough, because the active browser could still be the home window or
  // none at all. The tab must be opened in the new Space's own window.
  ASSERT_TRUE(pump_until([&] {
    return shell->CurrentSpaceId() == space && shell->ActiveBrowserId() > 0 &&
           shell->ActiveBrowserId() != home;
  }));
  const WindowId elsewhere = shell->ActiveBrowserId();
  TabId tab = 0;
  engine.OpenTab(&tab, elsewhere, "https://moving.example/");
  ASSERT_GT(tab, 0);
  // The cache learns of the new tab through messages. The move waits for that, so that it does not
  // name a tab the coordinator has not seen yet.
  ASSERT_TRUE(pump_until([&] { return coordinator.window_cache().FindTab(elsewhere, tab); }));
  EXPECT_TRUE(coordinator.windows().MoveTabToSpace(shell_id, tab, home_space, /*move=*/true));
  // Points into the engine's tab list, so it is valid only while that list does not change;
  // nothing between the loop and the checks touches it.
  const ixo_engine::IxoStandInFramework::TabModel* moved = nullptr;
  for (const auto& t : engine.FindWindow(home)->tabs) {
    if (t.id == tab) moved = &t;
  }
  ASSERT_NE(moved, nullptr) << "the tab is in the home Space's window";
  // The successor must be a tab of the window the moved tab now lives in. One carried over from
  // the window it left would be of no use there.
  EXPECT_EQ(moved->successor, neighbour);
}


TEST_F(IxoCoordinatorCommandsTest, SeveralTabsKeepTheirOrderWhereNewTabsOpenAtTheTop) {
  const WindowId from = WindowInShell(1, hwnd_, "https://start.example/");
  std::vector<TabId> tabs(3);
  for (int i = 0; i < 3; ++i) {
    engine_->OpenTab(&tabs[i], from, ("https://t" + std::to_string(i + 1) + ".example/").c_str());
  }
  // With new tabs at the top in layout 1, opening 3, 2, 1 gives first [3], then [2, 3], then [1,
  // 2, 3], so the reversed requests keep the order the user sees. In layout 2, or with the setting
  // off, the tabs are sent as they stand.
  struct Case {
    bool at_top;
    int layout;
    std::vector<int> order;
  } cases[] = {{true, 1, {3, 2, 1}}, {true, 2, {1, 2, 3}}, {false, 1, {1, 2, 3}}};
  for (const Case& c : cases) {
    // The services keep adding to this list, so each case starts with an empty one.
    services_->routes.clear();
    coordinator_->preferences().SetNewTabsAtTop(c.at_top);
    coordinator_->preferences().SetLayoutMode(static_cast<IxoShellLayoutMode>(c.layout));
    // With move false the tabs stay in the source window, which lets all three cases use the same
    // tabs. The final count of four is the start page plus these three.
    coordinator_->windows().MoveTabsToSpace(1, tabs, "s9", /*move=*/false);
    std::vector<std::string> expected;
    for (int n : c.order) {
      expected.push_back("route s9 https://t" + std::to_string(n) + ".example/ " +
                         std::to_string(from) + " 0");
    }
    EXPECT_EQ(services_->routes, expected) << c.at_top << " " << c.layout;
  }
  EXPECT_EQ(engine_->FindWindow(from)->tabs.size(), 4u) << "copies leave the tabs";
}

TEST_F(IxoCoordinatorCommandsTest, AnIncognitoWindowMovesTabsOnlyIntoIncognitoSpaces) {
  const WindowId secret = engine_->OpenWindowForTesting(ixo_framework::kNotHosted, "Default",
                                                        "", "https://secret.example/");
  auto shell = std::make_unique<TestShell>();
  shell->browsers["space.incognito.1"] = secret;
  shell->order = {"space.incognito.1"};
  shell->current_space = "space.incognito.1";
  coordinator_->shell_table().Add(3, std::move(shell), nullptr, false, /*incognito=*/true);
  coordinator_->window_cache().Refresh(engine_.get(), secret);
  const TabId tab = engine_->FindWindow(secret)->tabs.front().id;
  // Neither target Space has a window, so a permitted transfer shows up as a route. The normal
  // Space gets none, while another incognito Space gets one.
  coordinator_->windows().MoveTabToSpace(3, tab, "s1", /*move=*/false);
  EXPECT_TRUE(services_->routes.empty());
  coordinator_->windows().MoveTabToSpace(3, tab, "space.incognito.2", /*move=*/false);
  EXPECT_EQ(services_->routes.size(), 1u);
}

TEST_F(IxoCoordinatorCommandsTest, NamedSpacesAreCreatedThroughTheVerbAndTheUserSpaceIsAnswered) {
  // An empty name sends nothing, so the single verb expected below belongs to the second call. Its
  // quotes must arrive escaped, or the argument would not be valid JSON.
  coordinator_->settings_controller().CreateSpaceNamed("");
  coordinator_->settings_controller().CreateSpaceNamed("Work \"A\"");
  EXPECT_EQ(services_->verbs,
            std::vector<std::string>{R"(agentSpace.spaces.create {"name":"Work \"A\""})"});
  services_->default_space = "s1";
  EXPECT_EQ(coordinator_->windows().CurrentUserSpaceId(), "s1") << "no window: the default Space";
  WindowInShell(1, hwnd_, "https://start.example/");
  static_cast<TestShell*>(coordinator_->shell_table().Find(1))->current_space = "s7";
  EXPECT_EQ(coordinator_->windows().CurrentUserSpaceId(), "s7");
  // An incognito Space is not given out as the user's Space: the answer falls back to the default
  // "s1" although the window is showing another one.
  static_cast<TestShell*>(coordinator_->shell_table().Find(1))->current_space =
      "space.incognito.3";
  EXPECT_EQ(coordinator_->windows().CurrentUserSpaceId(), "s1");
}

TEST_F(IxoCoordinatorCommandsTest, DeletingASpaceIsReportedAndAnIncognitoSpaceIsOnlyClosed) {
  // Only Spaces entered here are known to the services, which is why deleting "space.incognito.8"
  // fails at the end.
  services_->space_profiles["s2"] = "Default";
  services_->space_profiles["space.incognito.3"] = "Default";
  services_->captured.clear();
  EXPECT_TRUE(coordinator_->space_undo().DeleteSpace("s2"));
  EXPECT_EQ(services_->captured, std::vector<std::string>{"spaces/space_deleted {}"});
  services_->captured.clear();
  // Deleting "s2" may have left steps of its own. They are cleared so that the count of delete
  // steps below covers the incognito Spaces alone.
  services_->steps.clear();
  EXPECT_TRUE(coordinator_->space_undo().DeleteSpace("space.incognito.3"));
  EXPECT_FALSE(coordinator_->space_undo().DeleteSpace("space.incognito.8")) << "no such Space";
  EXPECT_TRUE(services_->captured.empty());
  EXPECT_NE(std::find(services_->steps.begin(), services_->steps.end(),
                      "close-incognito space.incognito.3"),
            services_->steps.end());
  // rfind with position 0 can match only at the start of the string, so this counts the steps that
  // begin with "delete-space", whatever Space they name.
  EXPECT_EQ(std::count_if(services_->steps.begin(), services_->steps.end(),
                          [](const std::string& s) { return s.rfind("delete-space", 0) == 0; }),
            0)
      << "incognito Spaces are closed, not deleted";
}

// --- Small host slots -------------------------------------------------------------------

TEST_F(IxoCoordinatorCommandsTest, LayoutLinksAndTheFirstWindowedShell) {
  // Observers stay registered for the preferences' life: this one outlives them.
  static int changes = 0;
  struct Counter final : IxoPreferencesObserver {
    void OnPreferencesChanged(IxoPreferencesChange) override { ++changes; }
  };
  static Counter counter;
  // The counter is static and keeps its value when the test is repeated in one process, so it is
  // reset before the observer is added.
  changes = 0;
  coordinator_->preferences().AddObserver(&counter);
  coordinator_->SetLayoutMode(coordinator_->LayoutMode());
  EXPECT_EQ(changes, 0) << "the current value changes nothing";
  coordinator_->SetLayoutMode(2);
  EXPECT_EQ(coordinator_->LayoutMode(), 2);
  EXPECT_EQ(changes, 1);

  EXPECT_EQ(coordinator_->windows().FirstWindowedShell(), nullptr);
  auto headless = std::make_unique<TestShell>();
  // Shell 1 is registered with a null window handle. It has to be passed over both when it is
  // alone and when shell 2 with a real window joins it.
  coordinator_->shell_table().Add(1, std::move(headless), nullptr, false, false);
  EXPECT_EQ(coordinator_->windows().FirstWindowedShell(), nullptr) << "a shell without a window";
  const WindowId window = WindowInShell(2, hwnd_, "https://one.example/");
  EXPECT_EQ(coordinator_->windows().FirstWindowedShell(), coordinator_->shell_table().Find(2));

  // The agent Space manager links an agent's engine window to the shell
  // window showing it, and back to its own when control returns.
  coordinator_->agents().LinkWindowToShell(window + 9, 2);
  EXPECT_EQ(coordinator_->shell_table().IdForKey(window + 9), 2);
  // Shell 0 stands for giving the window back. Key 2 is itself the id of a shell window, so it
  // resolves to that window again; the key 77 below has no such window and loses its entry.
  coordinator_->agents().LinkWindowToShell(2, 0);
  EXPECT_EQ(coordinator_->shell_table().IdForKey(2), 2);
  coordinator_->shell_table().Link(77, 2);
  coordinator_->agents().LinkWindowToShell(77, 0);  // no shell window 77: the key goes
  EXPECT_FALSE(coordinator_->shell_table().IdForKey(77));

  coordinator_->ForwardToFramework96(nullptr, 3, 4);
  EXPECT_NE(std::find(engine_->events().begin(), engine_->events().end(),
                      R"({"event":"refused","op":"ForwardOp96"})"),
            engine_->events().end());
}

// --- Kiosk page to a Space; the URL rules window ----------------------------------------

TEST_F(IxoCoordinatorCommandsTest, AKioskPageMovesIntoTheSpaceOnlyWhileTheKioskIsOpen) {
  coordinator_->set_access_mode_for_testing(2);
  WindowInShell(1, hwnd_, "https://one.example/");  // a user window: the move runs at once
  const WindowId kiosk = engine_->OpenWindowForTesting(ixo_framework::kKiosk, "Default", "", "");
  // Lets the coordinator take in the new kiosk window; until then FindKiosk has nothing to return.
  Pump();
  ASSERT_NE(coordinator_->shell_table().FindKiosk(kiosk), nullptr);
  coordinator_->KioskHost().MoveKioskPageToSpace(kiosk, "s1", "https://page.example/");
  // No kiosk is open under this id, so its page must be dropped. A single route is expected
  // although two moves were asked for.
  coordinator_->KioskHost().MoveKioskPageToSpace(kiosk + 40, "s1", "https://gone.example/");
  ASSERT_EQ(services_->routes.size(), 1u);
  EXPECT_NE(services_->routes[0].find("https://page.example/"), std::string::npos)
      << services_->routes[0];
}

TEST_F(IxoCoordinatorCommandsTest, AWaitingKioskMoveIsDroppedOnceTheCoordinatorGoes) {
  coordinator_->set_access_mode_for_testing(2);
  // With session restore on and no user window open, a move has to wait instead of running at
  // once. This is what makes the waiting case possible.
  coordinator_->preferences().SetRestoreLastSession(true);
  const WindowId kiosk = engine_->OpenWindowForTesting(ixo_framework::kKiosk, "Default", "", "");
  Pump();
  ASSERT_NE(coordinator_->shell_table().FindKiosk(kiosk), nullptr);
  // Two hosts over the coordinator, each with its own alive token.
  auto staying_token = std::make_shared<IxoCoordinator*>(coordinator_.get());
  // The token is a shared pointer to a coordinator pointer. A waiting move can outlive the
  // coordinator, and a null inside the token tells it that the coordinator has gone. Two tokens
  // let one host lose its coordinator while the other keeps it.
  auto going_token = std::make_shared<IxoCoordinator*>(coordinator_.get());
  IxoCoordinatorKioskHost staying(*coordinator_, staying_token);
  IxoCoordinatorKioskHost going(*coordinator_, going_token);
  going.MoveKioskPageToSpace(kiosk, "s1", "https://dropped.example/");
  staying.MoveKioskPageToSpace(kiosk, "s1", "https://kept.example/");
  ASSERT_TRUE(coordinator_->restore_host().windowless_restore_active())
      << "no user window: both moves wait for the restore";
  EXPECT_TRUE(services_->routes.empty());
  *going_token = nullptr;  // what the coordinator's destructor does first
  // Ending the restore releases the waiting moves. The one whose token was emptied must do
  // nothing, so the single route left is that of the staying host.
  coordinator_->restore_host().EndWindowlessRestore("test");
  ASSERT_EQ(services_->routes.size(), 1u);
  EXPECT_NE(services_->routes[0].find("https://kept.example/"), std::string::npos)
      << services_->routes[0];
}

TEST_F(IxoCoordinatorCommandsTest, UrlRulesOpenOverTheCallersWindowOnce) {
  coordinator_->OpenUrlRules(hwnd_);
  IxoUrlRulesWindow* window = LiveUrlRulesWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window->Hwnd()));
  // The second request must find the live window. Comparing the pointers shows that it was not
  // closed and built anew.
  coordinator_->OpenUrlRules(hwnd_);
  EXPECT_EQ(LiveUrlRulesWindow(), window) << "raised, not opened twice";
}

}  // namespace
}  // namespace ixo_client
