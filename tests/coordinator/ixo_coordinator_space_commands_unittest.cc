// Space commands, window openers and agent tasks of the coordinator against the
// stand-in engine: the profile a Space is bound to, the pinned-tab scope read
// back from the database file, where a URL of a profile opens, which window
// the About, settings and feedback windows open over, and what the agent
// Space manager is asked.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "coordinator/ixo_coordinator_fixture.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

// Adds helpers for placing test shells over engine windows and for reading results where they end
// up: in the engine's tabs, the recorded service steps and the database file. Shell ids are chosen
// by the tests, and `hwnd_` is the one native window they can bring to the front.
class IxoCoordinatorSpaceCommandsTest : public IxoCoordinatorWithWindowTest {
 protected:
  // An engine window nobody hosts on arrival, with its shell window on `space`.
  WindowId WindowInShell(int64_t shell_id, HWND hwnd, const std::string& space,
                         const std::string& url = "https://start.example/") {
    // Opened as kNotHosted so that the coordinator makes no shell of its own on arrival; the next
    // call then ties the window to the id and Space the test chose. The window starts with one
    // tab, so a count of 1 later means that nothing was opened in it.
    const WindowId window =
        engine_->OpenWindowForTesting(ixo_framework::kNotHosted, "Default", "", url);
    AddTestShellOver(*coordinator_, engine_.get(), shell_id, hwnd, window, space);
    return window;
  }
  TestShell* ShellOf(int64_t id) {
    // The cast is unchecked, so the id must belong to a shell that was added as a TestShell.
    return static_cast<TestShell*>(coordinator_->shell_table().Find(id));
  }
  std::vector<std::string> Urls(WindowId window) const {
    std::vector<std::string> urls;
    // The window is dereferenced without a check and must still exist in the engine. Tabs keep the
    // engine's order, and the tests read the last one as the page just opened.
    for (const auto& tab : engine_->FindWindow(window)->tabs) urls.push_back(tab.url);
    return urls;
  }
  bool Stepped(const std::string& step) const {
    // Compares the whole step text and ignores its place; tests that care about order compare
    // `steps` itself.
    return std::find(services_->steps.begin(), services_->steps.end(), step) !=
           services_->steps.end();
  }
  // The store's scope as a fresh store reads it back from the database file.
  PinnedScope StoredScope() {
    // A second store on the same directory does not see what the coordinator's store holds in
    // memory, so a scope that was set but never written would show up here. EXPECT is used because
    // gtest's ASSERT cannot be used in a function that returns a value.
    LocalStore store(LocalStoreHooks{UnixTimeMs, nullptr});
    EXPECT_EQ(store.Open(coordinator_->local_store().directory()), 0);
    return store.pinnedTabScope();
  }
};

// --- A Space bound to another profile ----------------------------------------------

TEST_F(IxoCoordinatorSpaceCommandsTest, RebindingASpaceIsReportedWithTheNumberOfProfiles) {
  services_->profile_ids = {"Default", "Work", "Home"};
  // Drops whatever was captured before, so the comparison below sees the rebind's event alone. Its
  // total of 3 is the number of ids in `profile_ids`.
  services_->captured.clear();
  SpaceOperationsHost& spaces = coordinator_->space_operations_host();
  EXPECT_TRUE(spaces.RebindSpaceToProfile("s1", "Work"));
  EXPECT_EQ(services_->space_profiles["s1"], "Work");
  EXPECT_EQ(services_->captured,
            std::vector<std::string>{R"(spaces/space_profile_changed {"total_profiles":3})"});

  services_->captured.clear();
  // Two different refusals: first a Space that is not known, then a known Space whose rebind the
  // service turns down. After both, "s1" is still bound to "Work" from the successful call.
  EXPECT_FALSE(coordinator_->spaces().RebindSpaceToProfile("unknown", "Work"));
  services_->rebind_succeeds = false;
  EXPECT_FALSE(spaces.RebindSpaceToProfile("s1", "Home"));
  EXPECT_EQ(services_->space_profiles["s1"], "Work");
  EXPECT_TRUE(services_->captured.empty()) << "a refusal sends nothing";
}

// --- The pinned-tab scope -------------------------------------------------------------

TEST_F(IxoCoordinatorSpaceCommandsTest, ThePinnedScopeChangesInTheStoreThePreferencesAndWindows) {
  int refreshed = 0;
  auto shell = std::make_unique<TestShell>(hwnd_);
  shell->current_space = "s1";
  // The callback counts how often this window is asked to refresh. The one accepted change brings
  // it to 1, and it must stay there through the refused ones.
  coordinator_->shell_table().Add(1, std::move(shell), [&refreshed](IxoHostedShell*) {
    ++refreshed;
  }, false, false);
  // The change to kSpace below is a real one only if the scope starts elsewhere.
  ASSERT_EQ(coordinator_->spaces().PinnedScope(), static_cast<int>(PinnedScope::kProfile));

  coordinator_->spaces().SetPinnedScope(static_cast<int>(PinnedScope::kSpace));
  EXPECT_EQ(coordinator_->spaces().PinnedScope(), static_cast<int>(PinnedScope::kSpace));
  EXPECT_EQ(StoredScope(), PinnedScope::kSpace);
  EXPECT_EQ(coordinator_->preferences().data().pinned_tab_scope,
            static_cast<int>(PinnedScope::kSpace));
  EXPECT_EQ(refreshed, 1);

  struct Case {
    const char* name;
    int scope;
    bool migrating;
  };
  // These run with kSpace already stored. 3 and -1 lie outside the range, while kApp is a valid
  // scope that is refused only because a migration is running.
  const std::vector<Case> unchanged = {
      {"the current scope", static_cast<int>(PinnedScope::kSpace), false},
      {"a scope out of range", 3, false},
      {"a negative scope", -1, false},
      {"while an Arc migration runs", static_cast<int>(PinnedScope::kApp), true},
  };
  for (const Case& c : unchanged) {
    SCOPED_TRACE(c.name);
    services_->arc_running = c.migrating;
    ScopedLogCapture log;
    coordinator_->spaces().SetPinnedScope(c.scope);
    EXPECT_EQ(StoredScope(), PinnedScope::kSpace);
    EXPECT_EQ(coordinator_->preferences().data().pinned_tab_scope,
              static_cast<int>(PinnedScope::kSpace));
    EXPECT_EQ(refreshed, 1);
    // Compares two truth values, so the log line must appear in the migration case and must be
    // absent in the other three.
    EXPECT_EQ(log.Text().find("[ArcMigration] pin scope change refused while migrating") !=
                  std::string::npos,
              c.migrating);
  }
  // Relies on the last case of the table having left `arc_running` true.
  EXPECT_TRUE(coordinator_->shell_commands_host().IsArcMigrationRunning());
}

// --- A URL opened in a profile ----------------------------------------------------------

TEST_F(IxoCoordinatorSpaceCommandsTest, AProfilesUrlOpensInItsForegroundWindowElseItsFirst) {
  services_->space_profiles["w1"] = "Work";
  services_->space_profiles["w2"] = "Work";
  services_->space_profiles["agentspace-w"] = "Work";
  // The agent's window gets the lowest shell id and its Space belongs to "Work" too, so a search
  // that merely took the first match would land on it.
  const WindowId agent = WindowInShell(1, nullptr, "agentspace-w");
  const WindowId first = WindowInShell(2, nullptr, "w1");
  const WindowId home = WindowInShell(3, nullptr, "s1");
  const WindowId front = WindowInShell(4, hwnd_, "w2");
  SetForegroundWindow(hwnd_);
  // The first expectation depends on which window is in front, so the test stops here if Windows
  // did not grant the foreground.
  ASSERT_EQ(GetForegroundWindow(), hwnd_);

  coordinator_->spaces().OpenUrlInProfile("Work", "https://work.example/");
  Pump();
  EXPECT_EQ(Urls(front).back(), "https://work.example/");
  EXPECT_EQ(Urls(first).size(), 1u);
  EXPECT_EQ(Urls(agent).size(), 1u) << "agent Spaces never take the user's pages";

  // Shell 4 stays in front but now counts for "Default". A URL for "Work" falls back to shell 2,
  // and one for "Default" goes to shell 4 although shell 3 shows that profile with a lower id.
  ShellOf(4)->current_space = "s1";  // the foreground window shows another profile now
  coordinator_->spaces().OpenUrlInProfile("Work", "https://second.example/");
  Pump();
  EXPECT_EQ(Urls(first).back(), "https://second.example/");
  coordinator_->spaces().OpenUrlInProfile("Default", "https://home.example/");
  Pump();
  EXPECT_EQ(Urls(front).back(), "https://home.example/") << "the foreground window of Default";
  EXPECT_EQ(Urls(home).size(), 1u);

  // An empty profile or an empty URL opens nothing. The first window keeps its two tabs, the start
  // page and second.example.
  coordinator_->spaces().OpenUrlInProfile("", "https://none.example/");
  coordinator_->spaces().OpenUrlInProfile("Work", "");
  Pump();
  EXPECT_EQ(Urls(first).size(), 2u);
  // Each URL found an existing window, so no new browser window was asked for.
  EXPECT_TRUE(BrowserRequests().empty());
}

TEST_F(IxoCoordinatorSpaceCommandsTest, WithoutAWindowAProfilesUrlAsksForAWindowOfItsSpace) {
  // The incognito Space is bound to the same profile and stands first in the order, so choosing
  // "o1" below shows that it was passed over.
  services_->space_profiles["space.incognito.9"] = "Default";
  services_->space_profiles["o1"] = "Default";
  services_->space_profiles["o2"] = "Default";
  // The engine knows one profile; "s1" of the fixture is left out of the order.
  services_->space_order = {"space.incognito.9", "o1", "o2"};

  // With access mode 0 the request ends in a log line, although the profile has Spaces that could
  // take it; mode 2 below lets the same kind of call through.
  coordinator_->set_access_mode_for_testing(0);
  {
    ScopedLogCapture log;
    coordinator_->spaces().OpenUrlInProfile("Default", "https://gate.example/");
    EXPECT_NE(log.Text().find("[IxoClient] no window or Space of profile Default to open "
                              "https://gate.example/ in"),
              std::string::npos);
  }
  EXPECT_TRUE(BrowserRequests().empty()) << "nothing opens behind the onboarding gate";

  coordinator_->set_access_mode_for_testing(2);
  coordinator_->spaces().OpenUrlInProfile("Default", "https://o.example/");
  // The window does not exist yet, so the URL waits in the shell table's record for the Space.
  const WindowRequest* request = coordinator_->shell_table().FindRecord(0, "o1");
  ASSERT_NE(request, nullptr) << "the first user Space of the profile";
  EXPECT_EQ(request->urls, std::vector<std::string>{"https://o.example/"});
  EXPECT_EQ(BrowserRequests().size(), 1u);

  {
    ScopedLogCapture log;
    coordinator_->spaces().OpenUrlInProfile("Nobody", "https://n.example/");
    EXPECT_NE(log.Text().find("no window or Space of profile Nobody"), std::string::npos);
  }
  // Still the one request made for "o1"; the unknown profile added none.
  EXPECT_EQ(BrowserRequests().size(), 1u);
}

TEST_F(IxoCoordinatorSpaceCommandsTest, AProfilesUrlPrefersTheSpaceTheNextStartWouldOpen) {
  services_->space_profiles["o1"] = "Default";
  services_->space_profiles["o2"] = "Default";
  services_->space_order = {"o1", "o2"};
  coordinator_->set_access_mode_for_testing(2);
  // "o1" comes first in the order and would be taken without this note, as in the test above.
  // Noting "o2" as active makes it win.
  coordinator_->spaces().NoteActiveSpace("o2");
  coordinator_->spaces().OpenUrlInProfile("Default", "https://o.example/");
  EXPECT_NE(coordinator_->shell_table().FindRecord(0, "o2"), nullptr);
  EXPECT_EQ(coordinator_->shell_table().FindRecord(0, "o1"), nullptr);
}

// --- About, settings and feedback -------------------------------------------------------

TEST_F(IxoCoordinatorSpaceCommandsTest, AboutLinksOpenInTheForegroundWindowAndNothingWithout) {
  ShellCommandsHost& commands = coordinator_->shell_commands_host();
  commands.RequestAbout(hwnd_);
  ASSERT_TRUE(Stepped("about owned"));
  ASSERT_TRUE(services_->about_link);
  // The event count is compared before and after, so that events from the setup do not matter.
  const size_t events = engine_->events().size();
  services_->about_link("https://about.example/");  // no shell window: nothing opens
  Pump();
  EXPECT_EQ(engine_->events().size(), events);

  const WindowId window = WindowInShell(1, hwnd_, "s1");
  services_->about_link("https://about.example/");
  Pump();
  EXPECT_EQ(Urls(window).back(), "https://about.example/");
  // Opening the tab is not enough: the window must also have been brought to the front.
  const std::vector<std::string>& calls = ShellOf(1)->calls;
  EXPECT_NE(std::find(calls.begin(), calls.end(), "front"), calls.end());
}

TEST_F(IxoCoordinatorSpaceCommandsTest, SettingsAndFeedbackOpenOverTheRightOwner) {
  // `hwnd_` exists already but no shell is registered for it yet, so it does not count as an
  // owner.
  EXPECT_EQ(coordinator_->windows().ForegroundShellHwnd(), nullptr);
  coordinator_->shell_commands_host().OpenSettings();
  EXPECT_TRUE(Stepped("settings unowned")) << "no shell window: no owner";

  const WindowId window = WindowInShell(1, hwnd_, "s1");
  EXPECT_EQ(coordinator_->windows().ForegroundShellHwnd(), hwnd_);
  services_->steps.clear();
  coordinator_->shell_commands_host().OpenSettings();
  EXPECT_EQ(services_->steps, std::vector<std::string>{"settings owned"});
  EXPECT_EQ(services_->last_owner, hwnd_);
  services_->steps.clear();
  // The order is part of the check: the settings window is opened first and then told which
  // section to show.
  coordinator_->space_operations_host().OpenSettingsAtSection("privacy");
  EXPECT_EQ(services_->steps,
            (std::vector<std::string>{"settings owned", "settings-section privacy"}));

  services_->steps.clear();
  ShellAppServices& app = *coordinator_->ShellServicesBundle().app;
  app.OpenFeedback(1, R"({"kind":"bug"})");
  // No shell has id 99. The feedback window must still open, without an owner, and its JSON is
  // passed on unchanged.
  app.OpenFeedback(99, "{}");
  coordinator_->shell_commands_host().OpenFeedbackForWindow(1, R"({"kind":"idea"})");
  EXPECT_EQ(services_->steps, (std::vector<std::string>{R"(feedback {"kind":"bug"} owned)",
                                                        "feedback {} unowned",
                                                        R"(feedback {"kind":"idea"} owned)"}));

  coordinator_->windows().OpenEngineSettingsPage();
  Pump();
  EXPECT_EQ(Urls(window).back(), "chrome://settings");
}

// --- Agent tasks and the extensions popover ----------------------------------------------

TEST_F(IxoCoordinatorSpaceCommandsTest, NoWindowShowsATaskWithoutAnId) {
  Ready();
  // A user window that watches nothing holds an empty task id.
  AddLinkedShell(3, "s1", 55);
  // A plain comparison of ids would match the empty task id of that window with the empty
  // argument, and a window watching no task would be taken for one that does.
  EXPECT_EQ(coordinator_->agents().UserShellShowingTask(""), nullptr);
  coordinator_->shell_table().Remove(3);
}

TEST_F(IxoCoordinatorSpaceCommandsTest, AgentTaskSlotsReachTheAgentSpaceManager) {
  AgentSpaceSummary task;
  task.taskId = "task-1";
  task.spaceId = "agentspace-1";
  services_->agent_summaries = {task};
  ShellPresentationServices& presentation = *coordinator_->ShellServicesBundle().presentation;
  std::vector<AgentSpaceSummary> listed;
  presentation.AgentSummaries(&listed, 7);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].taskId, "task-1");
  presentation.WatchAgentSpace(task, 7);
  // The task is looked up by its Space, which is the "agent-summaries 0" step. "agentspace-1"
  // leads to task-1 and its release; the unknown Space causes the same lookup and then nothing, so
  // the list below has two lookups but one release.
  presentation.HandOverSpaceWindow("agentspace-1", hwnd_);
  presentation.HandOverSpaceWindow("agentspace-unknown", hwnd_);
  coordinator_->agents().TakeControl("task-1");
  coordinator_->agents().ReturnControl("task-1");
  coordinator_->agents().CompleteTask("task-1");
  EXPECT_EQ(services_->steps,
            (std::vector<std::string>{"agent-summaries 7", "watch task-1 in 7",
                                      "agent-summaries 0", "release-task-window task-1 window",
                                      "agent-summaries 0", "take-control task-1",
                                      "return-control task-1", "complete-task task-1"}));
}

TEST_F(IxoCoordinatorSpaceCommandsTest, EndingAWatchGivesTheWindowItsUserSpaceBack) {
  struct Case {
    const char* name;
    // The id of the shell that is watching, 0 for none.
    int64_t watcher;
    bool handed_over;
    std::string current;
    bool presents;
  };
  // The window has to present "s1" itself only when three things hold: it is the watcher, the
  // browser was not handed over, and it does not show "s1" already. The last three cases each
  // break one of them.
  const std::vector<Case> cases = {
      {"a watch whose browser stayed with the task", 1, false, "agentspace-1", true},
      {"a watch that lent the browser to the window", 1, true, "agentspace-1", false},
      {"a window that already shows the Space", 1, false, "s1", false},
      {"no watch", 0, false, "agentspace-1", false},
  };
  WindowInShell(1, hwnd_, "s1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestShell* shell = ShellOf(1);
    shell->current_space = c.current;
    shell->calls.clear();
    services_->watching_shell = c.watcher;
    services_->watch_handed_over = c.handed_over;
    services_->steps.clear();
    // The result 0 and the end-watch step are expected in all four cases, even where nobody is
    // watching; only the presenting differs.
    EXPECT_EQ(coordinator_->ShellServicesBundle().presentation->SwitchFromAgentSpace("s1"), 0);
    EXPECT_TRUE(Stepped("end-watch s1 refocus"));
    // Counted instead of searched for, so presenting the Space twice would fail as well.
    EXPECT_EQ(std::count(shell->calls.begin(), shell->calls.end(), "present s1"),
              c.presents ? 1 : 0);
  }
}

TEST_F(IxoCoordinatorSpaceCommandsTest, ChangedExtensionsRefreshTheOpenPopoverThenEveryWindow) {
  WindowInShell(1, hwnd_, "s1");
  TestShell* shell = ShellOf(1);
  shell->calls.clear();
  // Whether the window's shelf had been rebuilt when the popover was refreshed.
  std::optional<bool> shelf_then;
  // The hook notes the shelf's state at the very moment of the popover's refresh. An empty
  // optional means the popover was never refreshed, true that the shelf went first, and false is
  // the wanted order.
  services_->on_step = [&](const std::string& step) {
    if (step == "popover-refresh") shelf_then = shell->shelf_refreshed;
  };
  coordinator_->engine_events().OnExtensionsChanged();
  // The hook captures local variables by reference, so it must not stay installed once the test
  // returns.
  services_->on_step = nullptr;
  EXPECT_EQ(shelf_then, std::optional<bool>(false)) << "the popover goes first";
  EXPECT_TRUE(shell->shelf_refreshed);
  // The shelf repaints the window itself, and only when it changed.
  EXPECT_TRUE(shell->calls.empty());
}

}  // namespace
}  // namespace ixo_client
