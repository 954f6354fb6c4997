// An agent program on the Linux side works on a task through the product's
// own endpoint: its create call gets an agent Space with a hidden window of
// its own, the user taking the task over reaches its socket as an event
// while another owner's task is neither drivable nor heard by it, and its
// completion is counted and tears the Space down. A task the agent stopped
// caring for expires on the client's clock. The task's Space stands in the
// row of Spaces of the user's window, lit while the user watches it there.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "control_dispatch/ixo_control_dispatch_fixture.h"
#include "control_peers/ixo_control_peers_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_agent_overlay.h"
#include "ixo_agent_space_manager.h"
#include "ixo_app_menu.h"
#include "ixo_appearance.h"
#include "ixo_command_ids.h"
#include "ixo_control_dispatcher_holder.h"
#include "ixo_control_server_holder.h"
#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_page_screenshot.h"
#include "ixo_pane_chrome.h"
#include "ixo_session_restore.h"
#include "ixo_shell_app_menu_host.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_space_undo.h"
#include "ixo_spaces_strip.h"
#include "ixo_tab_rows.h"
#include "ixo_window_request.h"

namespace ixo_client {
namespace {

std::string Text(const base::DictValue& dict) {
  return WriteJsonToString(dict, kJsonDepthLimit).value_or("?");
}

bool Tracked(IxoCoordinator& coordinator, const std::string& prefix) {
  for (const std::string& line : TrackedEventLines(coordinator.recent_events())) {
    if (line.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

std::string TrackedLine(IxoCoordinator& coordinator, const std::string& prefix) {
  for (const std::string& line : TrackedEventLines(coordinator.recent_events())) {
    if (line.rfind(prefix, 0) == 0) return line;
  }
  return std::string();
}

// A started coordinator over the stand-in engine, on a clock a test may move
// ahead of the system's, with the coordinator's agent Space manager.
class IxoAgentSpaceJoinTest : public ::testing::Test {
 protected:
  IxoAgentSpaceJoinTest() : IxoAgentSpaceJoinTest(nullptr) {}
  // `prepare` writes into the user-data directory before the start.
  explicit IxoAgentSpaceJoinTest(const std::function<void(const std::wstring&)>& prepare)
      : built_(ixo_engine::IxoStandInFramework::Options(),
               [this] { return GetTickCount64() + skew_.load(); }, prepare) {}

  void SetUp() override {
    ASSERT_TRUE(built_.started());
    manager_ = dynamic_cast<IxoAgentSpaceManager*>(&coordinator().services().agent_spaces());
    ASSERT_NE(manager_, nullptr) << "the product runs no agent Space manager";
  }

  IxoCoordinator& coordinator() { return built_.coordinator(); }

  // Agent access on and past the first-run gate, as a person who signed in
  // or went on as a guest, and a user window over the stand-in engine whose
  // shell window the coordinator made.
  void OpenUserWindow() {
    coordinator().preferences().SetCdpAgentAccessEnabled(true);
    coordinator().set_access_mode_for_testing(2);
    user_window_ = built_.engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "Page",
                                                       "https://page.test/");
    ASSERT_TRUE(ixo_test::PumpUntil([&] {
      user_ = dynamic_cast<IxoShellWindow*>(coordinator().shell_table().FindByKey(user_window_));
      return user_ != nullptr;
    })) << "no shell window for the user's window";
  }

  // The user's window placed where the tests read it, and in front.
  static void PlaceInFront(HWND hwnd) {
    SetWindowPos(hwnd, HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd);
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd));
  }

  // The pointer off the window and the watch ended, once the manager says so.
  void EndTheWatch() {
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
    coordinator().agents().EndWatch(std::string());
    ASSERT_TRUE(ixo_test::WaitForState([&] { return !manager_->WatchHandedOver(); },
                                       "the watch to end"));
  }

  // Asks for the browser of an agent's task; the task's Space once the
  // manager knows the task, "" when it never does.
  std::string StartAgentTask(const std::string& task) {
    WindowRequest request;
    request.task_id = task;
    request.agent_name = "codex";
    if (coordinator().window_hosting().RequestBrowser(WindowRequestKind::kAgentTask, "Default",
                                                      false, 0, std::move(request)) == 0) {
      return std::string();
    }
    if (!ixo_test::PumpUntil([&] { return manager_->FindTask(task) != nullptr; })) {
      return std::string();
    }
    return manager_->FindTask(task)->spaceId;
  }

  // Runs `call` as the agent program does, through the product's endpoint
  // over a relay that `relay` keeps open; true when it was answered ok.
  bool AgentCallAnsweredOk(const std::string& call,
                           std::unique_ptr<ixo_test::ControlRelay>* relay) {
    IxoControlServer& server =
        static_cast<IxoControlServerHolder&>(coordinator().services().control_server()).server();
    *relay = std::make_unique<ixo_test::ControlRelay>(server.pipe_name());
    std::optional<base::DictValue> out = ixo_test::RunAgentCalls(
        (*relay)->port(), server.token_for_testing(), "[" + call + "]");
    if (!out) return false;
    const base::ListValue* replies = out->FindList("replies");
    const base::DictValue* reply =
        replies && replies->size() == 1u ? (*replies)[0].GetIfDict() : nullptr;
    const bool ok = reply && reply->FindBool("ok") == true;
    if (!ok) ADD_FAILURE() << call << " -> " << Text(*out);
    return ok;
  }

  // An agent's task started and watched in `window`, its browser handed in:
  // the task's Space, its agent window and the lent browser; no browser when
  // a step failed.
  struct WatchedTask {
    std::string space;
    IxoShellWindow* agent_shell = nullptr;
    HWND browser = nullptr;
  };
  WatchedTask WatchNewTaskIn(const std::string& task, IxoShellWindow* window) {
    WatchedTask watched;
    watched.space = StartAgentTask(task);
    if (watched.space.empty()) return {};
    IxoCoordinator& c = coordinator();
    watched.agent_shell =
        dynamic_cast<IxoShellWindow*>(c.shell_table().FindByKey(manager_->FindTask(task)->windowId));
    if (!watched.agent_shell) return {};
    HWND browser = watched.agent_shell->host().presented_handle();
    c.agents().WatchTask(task, c.agents().ShellIdOf(window));
    if (!browser || !ixo_test::WaitForState(
                        [&] {
                          return manager_->WatchHandedOver() &&
                                 window->CurrentSpaceId() == watched.space;
                        },
                        "the agent's browser to be handed into the window")) {
      return {};
    }
    watched.browser = browser;
    return watched;
  }

  // The watch `window` held ended once it showed `space`: it shows that
  // Space unlocked, without the task's, and the task's browser is back in
  // the agent's window; the window's picture goes to `shot`.
  void ExpectTheWatchEnded(IxoShellWindow* window, const std::string& space,
                           const std::string& agent_space, IxoShellWindow* agent_shell,
                           HWND task_browser, const std::wstring& shot) {
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] { return agent_shell->host().presented_handle() == task_browser; },
        "the task's browser to go back to the agent's window"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_EQ(window->CurrentSpaceId(), space);
    EXPECT_TRUE(window->HandedOverTask().empty()) << "the window still holds the task's Space";
    EXPECT_FALSE(window->HostsSpace(agent_space));
    EXPECT_FALSE(window->IsAgentDriven());
    EXPECT_TRUE(manager_->watch_task().empty()) << "the watch outlived the switch";
    EXPECT_FALSE(manager_->WatchHandedOver());
    EXPECT_EQ(GetParent(task_browser), agent_shell->window_handle());
    RECT frame{};
    GetWindowRect(window->window_handle(), &frame);
    EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(frame, ixo_test::ExeDir() + L"\\" + shot));
  }

  std::atomic<uint64_t> skew_{0};  // before built_, whose clock reads it
  BuiltInCoordinator built_;
  IxoAgentSpaceManager* manager_ = nullptr;
  ixo_framework::WindowId user_window_ = 0;
  IxoShellWindow* user_ = nullptr;
};

TEST_F(IxoAgentSpaceJoinTest, AnAgentsTaskGetsItsSpaceHearsTheUserTakeOverAndEndsItsSpace) {
  IxoCoordinator& coordinator = built_.coordinator();
  IxoAgentSpaceManager* manager = manager_;
  coordinator.preferences().SetCdpAgentAccessEnabled(true);
  coordinator.preferences().SetAgentUserSpaceOperationsEnabled(true);

  // A task the client itself owns, with its window.
  ASSERT_NE(ixo_test::StartClientTask(coordinator), nullptr);
  ASSERT_TRUE(ixo_test::PumpUntil([&] { return manager->FindTask("rig-task") != nullptr; }))
      << "the client's own task got no agent Space";

  IxoControlServer& server =
      static_cast<IxoControlServerHolder&>(coordinator.services().control_server()).server();
  ixo_test::ControlRelay relay(server.pipe_name());
  ixo_test::PeerRun peer("task --port " + std::to_string(relay.port()) + " --token " +
                         server.token_for_testing() +
                         " --task agent-task --foreign rig-task --agent Claude-Code/1.0");
  ASSERT_TRUE(ixo_test::PumpUntil([&] { return manager->FindTask("agent-task") != nullptr; },
                                  30'000))
      << "the agent's create made no task";
  const AgentSpaceRecord agent_record = *manager->FindTask("agent-task");
  EXPECT_EQ(agent_record.agentName, "Claude-Code/1.0");
  EXPECT_EQ(agent_record.ownership, 0);
  EXPECT_EQ(agent_record.status, "running");
  EXPECT_NE(agent_record.spaceId, manager->FindTask("rig-task")->spaceId);
  IxoHostedShell* agent_shell = coordinator.shell_table().FindByKey(agent_record.windowId);
  ASSERT_NE(agent_shell, nullptr) << "no agent shell for the task's window";
  EXPECT_TRUE(agent_shell->IsAgentShell());
  RECT parked{};
  GetWindowRect(agent_shell->window_handle(), &parked);
  EXPECT_LE(parked.right, 0) << "a fresh agent window is on screen";
  EXPECT_TRUE(Tracked(coordinator, "agent/agent_task_started"));

  // The user watches the agent's Space and takes the task over.
  coordinator.agents().WatchTask("agent-task", 0);
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        RECT now{};
        return manager->watch_task() == "agent-task" &&
               GetWindowRect(agent_shell->window_handle(), &now) && now.right > 0;
      },
      "the watched agent window to come on screen"));
  ASSERT_TRUE(ixo_test::WaitForPainted(agent_shell->window_handle()));
  EXPECT_EQ(manager->watch_task(), "agent-task");
  RECT shown{};
  ASSERT_TRUE(GetWindowRect(agent_shell->window_handle(), &shown));
  EXPECT_GT(shown.right, 0) << "the watched agent window stayed off screen";
  EXPECT_TRUE(
      ixo_test::SaveXScreenAreaPng(shown, ixo_test::ExeDir() + L"\\agent-space-watched.png"));
  const std::vector<AgentSpaceSummary> summaries = coordinator.agents().TaskSummaries(0);
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(summaries[1].taskId, "agent-task");
  EXPECT_EQ(summaries[1].agentName, L"Claude Code");
  EXPECT_EQ(summaries[1].iconText, std::wstring(1, L'\xF8E0'));
  EXPECT_TRUE(summaries[1].presented);
  coordinator.agents().TakeControl("rig-task");
  coordinator.agents().TakeControl("agent-task");
  EXPECT_EQ(manager->FindTask("agent-task")->ownership, 1);

  std::optional<base::DictValue> out = peer.Wait(60'000);
  ASSERT_TRUE(out);
  SCOPED_TRACE(Text(*out));
  const base::DictValue* created = out->FindDict("created");
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->FindBool("ok"), true);
  EXPECT_EQ(*created->FindStringByDottedPath("result.spaceId"), agent_record.spaceId);
  EXPECT_EQ(*created->FindStringByDottedPath("result.ownership"), "agent");
  const base::Value* window = created->FindByDottedPath("result.windowId");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetIfDouble().value_or(0), static_cast<double>(agent_record.windowId));
  // Another owner's task is refused and left as it was.
  EXPECT_EQ(out->FindDict("foreign")->FindBool("ok"), false);
  EXPECT_EQ(*out->FindStringByDottedPath("foreign.error.code"), "not_owner");
  EXPECT_EQ(manager->FindTask("rig-task")->ownership, 1) << "the refused takeover changed it";
  // Only its own task's event reached it.
  const base::ListValue* events = out->FindList("events");
  ASSERT_NE(events, nullptr);
  ASSERT_EQ(events->size(), 1u);
  const base::DictValue* event = (*events)[0].GetIfDict();
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(*event->FindString("event"), "agentSpace.ownershipChanged");
  EXPECT_EQ(Text(*event->FindDict("payload")), R"({"owner":"user","taskId":"agent-task"})");
  EXPECT_EQ(*out->FindStringByDottedPath("owner.result.owner"), "user");
  // Its change to the user's Spaces is counted under the name its task gave.
  EXPECT_EQ(out->FindDict("userSpace")->FindBool("ok"), true);
  EXPECT_EQ(TrackedLine(coordinator, "agent/agent_user_space_command"),
            R"(agent/agent_user_space_command {"agent_name":"Claude Code","command":"agentSpace.spaces.create"})");
  EXPECT_EQ(out->FindDict("completed")->FindBool("ok"), true);

  // The completion is counted and the Space and its window are gone.
  EXPECT_EQ(manager->FindTask("agent-task"), nullptr);
  ASSERT_TRUE(ixo_test::PumpUntil(
      [&] { return coordinator.shell_table().FindByKey(agent_record.windowId) == nullptr; }))
      << "the completed task's window stayed";
  const std::string completed = TrackedLine(coordinator, "agent/agent_task_completed");
  EXPECT_NE(completed.find("\"success\":true"), std::string::npos) << completed;
  EXPECT_NE(completed.find("\"agent_name\":\"Claude Code\""), std::string::npos) << completed;

  // Given back, the client's task runs on a keep-alive; once that passes on
  // the client's clock the next tick ends it and closes its window.
  const int64_t rig_window = manager->FindTask("rig-task")->windowId;
  coordinator.agents().ReturnControl("rig-task");
  EXPECT_EQ(manager->FindTask("rig-task")->ownership, 0);
  skew_ = IxoAgentSpaceManager::kHandBackKeepAliveMs + 1'000;
  ASSERT_TRUE(ixo_test::PumpUntil([&] { return manager->FindTask("rig-task") == nullptr; },
                                  15'000))
      << "the task outlived its keep-alive";
  EXPECT_TRUE(ixo_test::PumpUntil(
      [&] { return coordinator.shell_table().FindByKey(rig_window) == nullptr; }));
}

// The user watches an agent's task in a window of their own: the agent's
// browser is handed into that window under the agent's Space, and ending the
// watch gives the window its own Space back.
TEST_F(IxoAgentSpaceJoinTest, AWatchedTaskIsHandedIntoTheUsersWindowAndBack) {
  ASSERT_NO_FATAL_FAILURE(OpenUserWindow());
  IxoCoordinator& coordinator = built_.coordinator();
  IxoAgentSpaceManager* manager = manager_;
  IxoShellWindow* user = user_;
  const std::string user_space = user->CurrentSpaceId();
  SetWindowPos(user->window_handle(), HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
  SetForegroundWindow(user->window_handle());

  const std::string agent_space = StartAgentTask("watch-task");
  ASSERT_FALSE(agent_space.empty()) << "the task's browser was not made";

  coordinator.agents().WatchTask("watch-task", coordinator.agents().ShellIdOf(user));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return manager->WatchHandedOver() && user->HandedOverTask() == "watch-task"; },
      "the agent's browser to be handed into the user's window"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_TRUE(manager->WatchHandedOver()) << "the agent's browser was not handed over";
  EXPECT_EQ(manager->watch_host_window(), coordinator.agents().ShellIdOf(user));
  EXPECT_EQ(user->CurrentSpaceId(), agent_space);
  EXPECT_EQ(user->HandedOverTask(), "watch-task");
  const std::vector<AgentSpaceSummary> here =
      coordinator.agents().TaskSummaries(coordinator.agents().ShellIdOf(user));
  ASSERT_EQ(here.size(), 1u);
  EXPECT_TRUE(here[0].presented);
  RECT frame{};
  GetWindowRect(user->window_handle(), &frame);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(frame, ixo_test::ExeDir() + L"\\agent-task-handed-over.png"));

  coordinator.agents().EndWatch(std::string());
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return !manager->WatchHandedOver() && user->HandedOverTask().empty(); },
      "the watch to end"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(manager->WatchHandedOver());
  EXPECT_TRUE(manager->watch_task().empty());
  EXPECT_EQ(user->CurrentSpaceId(), user_space) << "the window kept the agent's Space";
  EXPECT_TRUE(user->HandedOverTask().empty());
  EXPECT_NE(coordinator.shell_table().FindByKey(manager->FindTask("watch-task")->windowId),
            nullptr) << "the agent's window went with the watch";
}

// A pip's 28-pixel box, centred in its rectangle.
RECT PipBox(const RECT& r, int box) {
  const int dx = std::max<int>(r.right - r.left - box, 0) / 2;
  const int dy = std::max<int>(r.bottom - r.top - box, 0) / 2;
  return RECT{r.left + dx, r.top + dy, r.right - dx, r.bottom - dy};
}

// An agent's task, shown in no window of the user's, stands in the user's
// row of Spaces after the Spaces: a pip with the task's status badge and a
// separator before it. Watched in that window, its pip takes the
// current-Space highlight, which the user's Space no longer carries; the
// watch over, the highlight goes back to the user's Space.
TEST_F(IxoAgentSpaceJoinTest, AnAgentsTaskStandsAfterTheSpacesAndIsHighlightedWhileWatched) {
  // The dark appearance fills the highlight apart from the row's background.
  built_.coordinator().preferences().SetUserAppearanceChoice(kAppearanceDark);
  ASSERT_NO_FATAL_FAILURE(OpenUserWindow());
  IxoCoordinator& coordinator = built_.coordinator();
  IxoShellWindow* user = user_;
  const std::string user_space = user->CurrentSpaceId();
  const HWND hwnd = user->window_handle();
  SetWindowPos(hwnd, HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
  SetForegroundWindow(hwnd);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
  IxoSpacesStrip* strip = user->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  const auto agentPip = [&](const std::string& space) -> const SpacePip* {
    strip->Rebuild();
    for (const SpacePip& pip : strip->pips()) {
      if (pip.isAgent && pip.id == space) return &pip;
    }
    return nullptr;
  };
  const auto settled = [&] {
    return strip->swapStart() == 0 && !strip->commitPending() && strip->paletteStart() == 0 &&
           !user->IsSpaceTransitionActive();
  };
  const int box = user->Scale(28);
  const int s2 = user->Scale(2);
  // The pixel just inside the left edge of a pip's box, where the highlight
  // fills it.
  const auto edge = [&](const SpacePip& pip) {
    const RECT r = PipBox(pip.rect, box);
    return ixo_test::ScreenPixelAt(hwnd, POINT{r.left + s2, (r.top + r.bottom) / 2});
  };
  const auto painted = [&] {
    InvalidateRect(hwnd, nullptr, FALSE);
    return ixo_test::WaitForPainted(hwnd);
  };

  const std::string agent_space = StartAgentTask("strip-task");
  ASSERT_FALSE(agent_space.empty()) << "the task's browser was not made";
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        const SpacePip* pip = agentPip(agent_space);
        return pip && !pip->presented && !IsRectEmpty(&pip->rect) && settled();
      },
      "the task's pip in the user's row"));
  ASSERT_TRUE(painted());
  {
    const IxoPalette palette = user->CurrentPalette();
    ASSERT_NE(palette.raised, palette.background);
    const std::vector<SpacePip> pips = strip->pips();
    ASSERT_GE(pips.size(), 2u);
    EXPECT_EQ(pips.back().id, agent_space) << "the task's pip follows the Spaces";
    EXPECT_NE(edge(pips.back()), palette.raised) << "an unwatched task's pip is highlighted";
    for (const SpacePip& pip : pips) {
      if (pip.id == user_space) {
        EXPECT_EQ(edge(pip), palette.raised) << "the user's Space carries no highlight";
      }
    }
  }

  coordinator.agents().WatchTask("strip-task", coordinator.agents().ShellIdOf(user));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return user->CurrentSpaceId() == agent_space && settled() && agentPip(agent_space); },
      "the watching window to show the task's Space and its pip"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  strip->Rebuild();
  const std::vector<SpacePip> pips = strip->pips();
  ASSERT_GE(pips.size(), 2u);
  EXPECT_EQ(pips.back().id, agent_space) << "the task's pip follows the Spaces";
  EXPECT_TRUE(pips.back().presented);
  const SpacePip& space_pip = pips[pips.size() - 2];
  ASSERT_FALSE(space_pip.isAgent);
  ASSERT_TRUE(painted());
  RECT frame{};
  GetWindowRect(hwnd, &frame);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(frame, nullptr,
                                          ixo_test::ExeDir() + L"\\agent-task-strip-pip.png"));
  const IxoPalette palette = user->CurrentPalette();
  ASSERT_NE(palette.raised, palette.background);
  const RECT agent_box = PipBox(pips.back().rect, box);
  const int mid = (agent_box.top + agent_box.bottom) / 2;
  EXPECT_EQ(edge(pips.back()), palette.raised) << "the watched task's pip carries no highlight";
  EXPECT_NE(edge(space_pip), palette.raised) << "the user's Space keeps the highlight";
  // The badge's dot in the colour of the task's state.
  const COLORREF badge = pips.back().status == 2   ? RGB(0x8E, 0x8E, 0x93)
                         : pips.back().status == 3 ? RGB(0xFF, 0x95, 0x00)
                         : pips.back().status == 5 ? RGB(0xFF, 0x3B, 0x30)
                                                   : RGB(0x34, 0xC7, 0x59);
  const int s6 = user->Scale(6);
  const POINT dot{agent_box.right - s6, agent_box.bottom - s6};
  EXPECT_EQ(ixo_test::ScreenPixelAt(hwnd, dot), badge) << "status " << pips.back().status;
  const auto over = [&](int a, int b) { return (64 * a + 191 * b) / 255; };
  const COLORREF bar = RGB(over(GetRValue(palette.text), GetRValue(palette.background)),
                           over(GetGValue(palette.text), GetGValue(palette.background)),
                           over(GetBValue(palette.text), GetBValue(palette.background)));
  const int bar_x = pips.back().rect.left - user->Scale(4) / 2 - 1;
  EXPECT_EQ(ixo_test::ScreenPixelAt(hwnd, POINT{bar_x, mid}), bar)
      << "no separator before the task's pip";

  coordinator.agents().EndWatch(std::string());
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        const SpacePip* pip = agentPip(agent_space);
        return user->CurrentSpaceId() == user_space && settled() && pip && !pip->presented;
      },
      "the watch to end with the task's pip left in the row"));
  ASSERT_TRUE(painted());
  const IxoPalette after = user->CurrentPalette();
  for (const SpacePip& pip : strip->pips()) {
    if (pip.id == user_space) {
      EXPECT_EQ(edge(pip), after.raised) << "the highlight did not come back";
    }
    if (pip.id == agent_space) {
      EXPECT_NE(edge(pip), after.raised) << "the task's pip kept the highlight";
    }
  }
}

// The real pointer resting on a task's pip in the user's row opens the card
// of an agent Space: its "R<number> · <agent>" title, the digit after the
// Spaces' digits and a status row; a real click on the pip makes the window
// watch the task, and the card goes.
TEST_F(IxoAgentSpaceJoinTest, ATasksPipOpensItsCardAndAClickWatchesTheTask) {
  ASSERT_NO_FATAL_FAILURE(OpenUserWindow());
  IxoShellWindow* user = user_;
  const HWND hwnd = user->window_handle();
  ASSERT_NO_FATAL_FAILURE(PlaceInFront(hwnd));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
  IxoSpacesStrip* strip = user->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  const std::string agent_space = StartAgentTask("card-task");
  ASSERT_FALSE(agent_space.empty()) << "the task's browser was not made";
  RECT rect{};
  int spaces = 0;
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        strip->Rebuild();
        spaces = 0;
        for (const SpacePip& pip : strip->pips()) {
          if (!pip.isAgent) ++spaces;
          if (pip.isAgent && pip.id == agent_space) rect = pip.rect;
        }
        return rect.left < rect.right && !strip->overflow() && strip->swapStart() == 0 &&
               !user->IsSpaceTransitionActive();
      },
      "the task's pip in the user's row"));
  ASSERT_GE(spaces, 1);
  POINT on{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  ClientToScreen(hwnd, &on);
  ASSERT_EQ(GetAncestor(WindowFromPoint(on), GA_ROOT), hwnd);
  const std::wstring at = std::to_wstring(on.x) + L" " + std::to_wstring(on.y);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + at));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        const HWND card = strip->card_hwnd();
        return strip->shownId() == agent_space && card && IsWindowVisible(card);
      },
      "the resting pointer to open the task's card"))
      << strip->HoverCardJson();
  const SpaceHoverCardContent& card = strip->card_content();
  const std::wstring number = std::to_wstring(manager_->FindTask("card-task")->number);
  EXPECT_EQ(card.title.rfind(L"R" + number + L" \u00B7 ", 0), 0u);
  EXPECT_EQ(card.keycap, L"Ctrl+" + std::to_wstring(spaces + 1)) << "not the digit after the Spaces'";
  EXPECT_EQ(card.statusText, I18nString("spaces.hoverCard.status.running"));
  const std::string json = strip->HoverCardJson();
  EXPECT_NE(json.find("\"rows\":2"), std::string::npos) << json;
  EXPECT_NE(json.find("\"keycap\":\"Ctrl+" + std::to_string(spaces + 1) + "\""), std::string::npos)
      << json;
  RECT frame{};
  GetWindowRect(hwnd, &frame);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(frame, ixo_test::ExeDir() + L"\\agent-task-card.png"));

  ASSERT_TRUE(ixo_test::SendInputAndWait(L"click 1"));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return manager_->WatchHandedOver() && user->CurrentSpaceId() == agent_space; },
      "the click to make the window watch the task"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(manager_->watch_task(), "card-task");
  EXPECT_TRUE(strip->shownId().empty()) << "the card stayed after the click";
  EXPECT_FALSE(IsWindowVisible(strip->card_hwnd()));
  ASSERT_NO_FATAL_FAILURE(EndTheWatch());
}

// A task watched while its tab shows the new tab page: the page over the
// content stays under the agent's overlay, so the fog takes the page's
// clicks while the agent drives and the pill opens under the pointer.
TEST_F(IxoAgentSpaceJoinTest, AWatchedTasksOverlayStaysAboveItsNewTabPage) {
  ASSERT_NO_FATAL_FAILURE(OpenUserWindow());
  IxoShellWindow* user = user_;
  const HWND hwnd = user->window_handle();
  ASSERT_NO_FATAL_FAILURE(PlaceInFront(hwnd));
  const WatchedTask watched = WatchNewTaskIn("page-task", user);
  ASSERT_NE(watched.browser, nullptr) << "the task was not watched in the window";
  Overlay* overlay = nullptr;
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        overlay = CurrentAgentOverlay();
        return overlay && overlay->shell() == user && user->pane_chrome() &&
               user->pane_chrome()->IsNewTabPageOpen();
      },
      "the task's overlay over its new tab page"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(CurrentAgentOverlay(), overlay);
  ASSERT_TRUE(overlay->agent_in_control());

  RECT content{};
  user->ContentBounds(&content);
  POINT middle{(content.left + content.right) / 2, (content.top + content.bottom) / 2};
  ClientToScreen(hwnd, &middle);
  EXPECT_EQ(WindowFromPoint(middle), overlay->fog_window())
      << ixo_test::WindowName(WindowFromPoint(middle)) << " is above the fog";
  const RECT pill = overlay->pill_layout().pill;
  POINT on_pill{(pill.left + pill.right) / 2, (pill.top + pill.bottom) / 2};
  ClientToScreen(hwnd, &on_pill);
  ASSERT_EQ(WindowFromPoint(on_pill), overlay->pill_window())
      << ixo_test::WindowName(WindowFromPoint(on_pill)) << " is above the pill";
  RECT frame{};
  GetWindowRect(hwnd, &frame);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(frame,
                                           ixo_test::ExeDir() + L"\\agent-task-new-tab-page.png"));

  ASSERT_TRUE(overlay->collapsed());
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(on_pill.x) + L" " +
                                         std::to_wstring(on_pill.y) + L" click 1"));
  EXPECT_TRUE(ixo_test::WaitForState([&] { return !overlay->collapsed(); },
                                     "the click to open the pill"));
  ASSERT_NO_FATAL_FAILURE(EndTheWatch());
}

// A task watched in the user's window that ends, its keep-alive run out or
// finished from the pill: its agent window closes and the user's window goes
// back to its own Space.
TEST_F(IxoAgentSpaceJoinTest, AWatchedTaskThatEndsClosesItsWindowAndLeavesTheUsers) {
  ASSERT_NO_FATAL_FAILURE(OpenUserWindow());
  IxoShellWindow* user = user_;
  const std::string user_space = user->CurrentSpaceId();
  SetWindowPos(user->window_handle(), HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
  SetForegroundWindow(user->window_handle());
  const auto listed = [&](const IxoHostedShell* shell) {
    const std::vector<IxoHostedShell*> all = coordinator().shell_table().All();
    return std::find(all.begin(), all.end(), shell) != all.end();
  };
  struct Case {
    const char* task;
    bool lapses;  // else finished from the pill
  };
  for (const Case& c : {Case{"lapsed-task", true}, Case{"finished-task", false}}) {
    SCOPED_TRACE(c.task);
    const WatchedTask watched = WatchNewTaskIn(c.task, user);
    ASSERT_NE(watched.browser, nullptr) << "the task was not watched in the window";
    const IxoHostedShell* agent_shell = watched.agent_shell;
    if (c.lapses) {
      skew_ = skew_ + IxoAgentSpaceManager::kDefaultKeepAliveMs + 1'000;
    } else {
      coordinator().agents().CompleteTask(c.task);
    }
    ASSERT_TRUE(ixo_test::WaitForState([&] { return manager_->FindTask(c.task) == nullptr; },
                                       "the task to end", 30'000));
    EXPECT_TRUE(ixo_test::WaitForState([&] { return !listed(agent_shell); },
                                       "the ended task's window to close"));
    ASSERT_TRUE(listed(user)) << "the user's window went with the task";
    EXPECT_TRUE(ixo_test::WaitForState([&] { return user->CurrentSpaceId() == user_space; },
                                       "the user's window to show its own Space"));
    EXPECT_TRUE(user->HandedOverTask().empty());
    EXPECT_TRUE(manager_->watch_task().empty());
  }
}

// With two user windows an unwatched task stands in both rows; watched in
// the first, it leaves the second's row and stays, lit, in the first; the
// watch over, the second lists it again.
TEST_F(IxoAgentSpaceJoinTest, ATaskWatchedInOneWindowLeavesTheOtherWindowsRow) {
  ASSERT_NO_FATAL_FAILURE(OpenUserWindow());
  IxoShellWindow* first = user_;
  const ixo_framework::WindowId second_window = built_.engine().OpenWindowForTesting(
      ixo_framework::kUser, "Default", "Second", "https://second.test/");
  IxoShellWindow* second = nullptr;
  ASSERT_TRUE(ixo_test::PumpUntil([&] {
    second = dynamic_cast<IxoShellWindow*>(coordinator().shell_table().FindByKey(second_window));
    return second != nullptr && second != first;
  })) << "no shell window for the second window";
  SetWindowPos(first->window_handle(), HWND_TOP, 30, 30, 900, 600, SWP_SHOWWINDOW);
  SetWindowPos(second->window_handle(), HWND_TOP, 160, 90, 900, 600, SWP_SHOWWINDOW);
  SetForegroundWindow(second->window_handle());
  ASSERT_TRUE(ixo_test::WaitForForeground(second->window_handle()));
  const auto listed = [](IxoShellWindow* window, const std::string& space) -> const SpacePip* {
    for (const SpacePip& pip : window->hosts()->strip()->pips()) {
      if (pip.isAgent && pip.id == space) return &pip;
    }
    return nullptr;
  };
  const std::string agent_space = StartAgentTask("two-windows-task");
  ASSERT_FALSE(agent_space.empty()) << "the task's browser was not made";
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return listed(first, agent_space) && listed(second, agent_space); },
      "the unwatched task's pip in both rows"));

  coordinator().agents().WatchTask("two-windows-task", coordinator().agents().ShellIdOf(first));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        const SpacePip* lit = listed(first, agent_space);
        return manager_->WatchHandedOver() && first->CurrentSpaceId() == agent_space && lit &&
               lit->presented && !listed(second, agent_space);
      },
      "the task to leave the second window's row and stay lit in the first's"));
  ASSERT_TRUE(ixo_test::WaitForPainted(second->window_handle()));
  RECT frame{};
  GetWindowRect(second->window_handle(), &frame);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(frame, ixo_test::ExeDir() +
                                                      L"\\agent-task-other-window-row.png"));

  coordinator().agents().EndWatch(std::string());
  EXPECT_TRUE(ixo_test::WaitForState(
      [&] {
        const SpacePip* back = listed(second, agent_space);
        return !manager_->WatchHandedOver() && back && !back->presented;
      },
      "the second window to list the task again once the watch ended"));
}

// A person closing the window in which they watch an agent's task closes
// their own window only: the agent's browser, lent to it, goes back to the
// agent's window, and the window's close record names none of the agent's.
TEST_F(IxoAgentSpaceJoinTest, ClosingAWindowWatchingATaskLeavesTheAgentsBrowserOpen) {
  ASSERT_NO_FATAL_FAILURE(OpenUserWindow());
  IxoCoordinator& coordinator = built_.coordinator();
  ixo_engine::IxoStandInFramework& engine = built_.engine();
  // A second user window keeps the program running once the first has gone.
  const ixo_framework::WindowId other = engine.OpenWindowForTesting(
      ixo_framework::kUser, "Default", "Other", "https://other.test/");
  ASSERT_TRUE(ixo_test::PumpUntil([&] { return coordinator.shell_table().FindByKey(other); }));
  const std::string agent_space = StartAgentTask("closed-watch");
  ASSERT_FALSE(agent_space.empty()) << "the task's browser was not made";
  const ixo_framework::WindowId task_window = manager_->FindTask("closed-watch")->windowId;
  coordinator.agents().WatchTask("closed-watch", coordinator.agents().ShellIdOf(user_));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return manager_->WatchHandedOver() && user_->HandedOverTask() == "closed-watch"; },
      "the agent's browser to be handed into the user's window"));
  ASSERT_EQ(user_->CurrentSpaceId(), agent_space);

  HWND hwnd = user_->window_handle();
  ASSERT_NO_FATAL_FAILURE(PlaceInFront(hwnd));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key alt+F4"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return engine.FindWindow(user_window_) == nullptr; },
                                     "the user's window to close"));
  user_ = nullptr;
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return coordinator.shell_table().FindByKey(user_window_) == nullptr; },
      "the user's shell window to go"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_NE(engine.FindWindow(task_window), nullptr) << "the agent's browser was closed";
  IxoHostedShell* agent_shell = coordinator.shell_table().FindByKey(task_window);
  ASSERT_NE(agent_shell, nullptr) << "no window hosts the agent's browser";
  EXPECT_TRUE(agent_shell->IsAgentShell());
  for (const auto& [id, record] : engine.close_records()) {
    for (const auto& closed : record.windows) {
      EXPECT_NE(closed.id, task_window) << "close record " << id << " names the agent's browser";
    }
  }
}

// How an agent takes a window that watches a task to another Space.
enum class AgentTakes { kSpaceWithoutBrowser, kWindowsOwnSpace, kTabInSpaceWithoutWindow };

struct AgentTakesCase {
  const char* name;
  AgentTakes takes;
  const wchar_t* shot;
};

void PrintTo(const AgentTakesCase& c, std::ostream* os) { *os << c.name; }

class IxoAgentSwitchesWatchingWindowTest : public IxoAgentSpaceJoinTest,
                                           public ::testing::WithParamInterface<AgentTakesCase> {};

// An agent switching a window that watches a task ends the watch: to a Space
// the window has no browser for as that Space comes in, to one of its own at
// once; so does a tab the agent opens in a Space with no window, whose window
// comes into the watching window in front. The window shows that Space
// unlocked, and the task's browser goes back to the agent's own window.
TEST_P(IxoAgentSwitchesWatchingWindowTest, EndsTheWatch) {
  const AgentTakesCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(OpenUserWindow());
  IxoCoordinator& coordinator = built_.coordinator();
  IxoShellWindow* user = user_;
  coordinator.preferences().SetAgentUserSpaceOperationsEnabled(true);
  const int64_t shell_id = coordinator.agents().ShellIdOf(user);
  std::string space = user->CurrentSpaceId();
  ASSERT_FALSE(space.empty());
  if (c.takes != AgentTakes::kWindowsOwnSpace) {
    const std::string created = coordinator.services().control_dispatcher().RunVerbText(
        "agentSpace.spaces.create", R"({"name":"Errands","profileId":"Default"})", 0, 0);
    std::optional<base::DictValue> made = ParseJsonDict(created, 0, kJsonDepthLimit);
    ASSERT_TRUE(made && made->FindString("id")) << created;
    space = *made->FindString("id");
    ASSERT_FALSE(user->HostsSpace(space));
  }
  const std::string call =
      c.takes == AgentTakes::kTabInSpaceWithoutWindow
          ? R"({"type":"agentSpace.spaces.openTab","payload":{"spaceId":")" + space +
                R"(","url":"https://opened-by-agent.example/"}})"
          : R"({"type":"agentSpace.spaces.switch","payload":{"windowId":)" +
                std::to_string(shell_id) + R"(,"spaceId":")" + space + R"("}})";

  const WatchedTask watched = WatchNewTaskIn("switch-task", user);
  ASSERT_NE(watched.browser, nullptr) << "the task's browser was not handed into the window";
  ASSERT_TRUE(user->IsAgentDriven()) << "the watched agent does not drive the window";
  SetForegroundWindow(user->window_handle());
  ASSERT_TRUE(ixo_test::WaitForForeground(user->window_handle()));

  std::unique_ptr<ixo_test::ControlRelay> relay;
  EXPECT_TRUE(AgentCallAnsweredOk(call, &relay));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return user->CurrentSpaceId() == space; },
                                     "the window to show the Space the agent took it to"));
  ExpectTheWatchEnded(user, space, watched.space, watched.agent_shell, watched.browser, c.shot);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, IxoAgentSwitchesWatchingWindowTest,
    ::testing::Values(
        AgentTakesCase{"SpaceWithoutBrowser", AgentTakes::kSpaceWithoutBrowser,
                       L"agent-switched-away-new.png"},
        AgentTakesCase{"WindowsOwnSpace", AgentTakes::kWindowsOwnSpace,
                       L"agent-switched-away-own.png"},
        AgentTakesCase{"TabInSpaceWithoutWindow", AgentTakes::kTabInSpaceWithoutWindow,
                       L"agent-switched-away-tab.png"}),
    [](const ::testing::TestParamInfo<AgentTakesCase>& info) { return info.param.name; });

// The last session left the default Space's window parked. A window of
// another Space watching an agent's task, switched by the agent to the
// default Space, gets the parked window rebuilt into it: the watch ends as
// that Space comes in, and the task's browser goes back to the agent's window.
class IxoAgentSwitchesToAParkedSpaceTest : public IxoAgentSpaceJoinTest {
 protected:
  IxoAgentSwitchesToAParkedSpaceTest()
      : IxoAgentSpaceJoinTest([](const std::wstring& dir) {
          ixo_test::WriteFileBytes(
              dir + L"\\IxoRestore.json",
              R"({"schema":2,"groups":[{"activeSpaceId":"default-space","windows":[)"
              R"({"spaceId":"default-space","profile":"Default","windowId":7}]}]})");
        }) {}
};

TEST_F(IxoAgentSwitchesToAParkedSpaceTest, TheRebuiltWindowEndsTheWatch) {
  ASSERT_NO_FATAL_FAILURE(OpenUserWindow());
  IxoCoordinator& coordinator = built_.coordinator();
  ixo_engine::IxoStandInFramework& engine = built_.engine();
  coordinator.preferences().SetAgentUserSpaceOperationsEnabled(true);
  const std::string parked_space = user_->CurrentSpaceId();
  ASSERT_EQ(parked_space, "default-space");
  std::string error;
  ASSERT_TRUE(engine.RunControlCommand(
      R"({"cmd":"parkWindow","id":7,"profile":"Default","title":"Parked","url":"https://parked.example/"})",
      &error))
      << error;
  ASSERT_TRUE(engine.RunControlCommand(
      R"({"cmd":"coldStartParked","json":"[{\"profile\":\"Default\",\"windowIds\":[7]}]","profile":"Default"})",
      &error))
      << error;
  ASSERT_NE(coordinator.session_restore(), nullptr);
  ASSERT_NE(coordinator.session_restore()->model().FindParked(7), nullptr)
      << "the parked window is not the default Space's";

  // A window of a Space of its own, not hosting the default Space.
  const std::string created = coordinator.services().control_dispatcher().RunVerbText(
      "agentSpace.spaces.create", R"({"name":"Errands","profileId":"Default"})", 0, 0);
  std::optional<base::DictValue> made = ParseJsonDict(created, 0, kJsonDepthLimit);
  ASSERT_TRUE(made && made->FindString("id")) << created;
  const std::string errands = *made->FindString("id");
  WindowRequest request;
  request.space_id = errands;
  request.profile_id = "Default";
  ASSERT_TRUE(coordinator.window_hosting().RequestSpaceBrowser(std::move(request)));
  IxoShellWindow* watcher = nullptr;
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        for (ixo_framework::WindowId id : engine.window_ids()) {
          auto* shell = dynamic_cast<IxoShellWindow*>(coordinator.shell_table().FindByKey(id));
          if (shell && shell != user_ && shell->CurrentSpaceId() == errands) watcher = shell;
        }
        return watcher != nullptr;
      },
      "a window of the new Space"));
  ASSERT_FALSE(watcher->HostsSpace(parked_space));
  const int64_t shell_id = coordinator.agents().ShellIdOf(watcher);

  const WatchedTask watched = WatchNewTaskIn("parked-task", watcher);
  ASSERT_NE(watched.browser, nullptr) << "the task's browser was not handed into the window";
  SetWindowPos(watcher->window_handle(), HWND_TOP, 40, 40, 1100, 700, SWP_SHOWWINDOW);
  SetForegroundWindow(watcher->window_handle());
  ASSERT_TRUE(ixo_test::WaitForForeground(watcher->window_handle()));

  std::unique_ptr<ixo_test::ControlRelay> relay;
  EXPECT_TRUE(AgentCallAnsweredOk(R"({"type":"agentSpace.spaces.switch","payload":{"windowId":)" +
                                      std::to_string(shell_id) + R"(,"spaceId":")" +
                                      parked_space + R"("}})",
                                  &relay));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return watcher->CurrentSpaceId() == parked_space; },
                                     "the window to show the default Space"));
  const ixo_framework::WindowId rebuilt = watcher->ActiveBrowserId();
  ASSERT_NE(engine.FindWindow(rebuilt), nullptr);
  EXPECT_EQ(engine.FindWindow(rebuilt)->restored_from, 7) << "the parked window was not rebuilt";
  ExpectTheWatchEnded(watcher, parked_space, watched.space, watched.agent_shell, watched.browser,
                      L"agent-switched-to-parked.png");
}

// A window watching an agent's task keeps the history of its own Spaces: undo
// waits only while the agent drives what the window shows, and once the agent
// pauses it undoes an edit made before the watch began.
TEST_F(IxoAgentSpaceJoinTest, UndoInAWindowWatchingATaskWaitsOnlyWhileTheAgentDrives) {
  ASSERT_NO_FATAL_FAILURE(OpenUserWindow());
  IxoCoordinator& coordinator = built_.coordinator();
  IxoAgentSpaceManager* manager = manager_;
  IxoShellWindow* user = user_;
  const ixo_framework::WindowId user_window = user_window_;
  const std::string user_space = user->CurrentSpaceId();
  ASSERT_FALSE(user_space.empty());
  const int64_t shell_id = coordinator.agents().ShellIdOf(user);
  std::string profile;
  ASSERT_TRUE(coordinator.services().space_manager().FindSpace(user_space, &profile));
  std::string saved;
  {
    IxoSpaceUndo::GroupScope group(coordinator.space_undo().history(), shell_id, nullptr, {});
    saved = AddBookmarkRow(coordinator.local_store(), profile, user_space, "", "Saved",
                           "https://saved.example/", /*isFolder=*/false, "", 0, 0);
  }
  ASSERT_FALSE(saved.empty());
  ASSERT_TRUE(coordinator.space_undo().CanUndo(user_window));

  const std::string agent_space = StartAgentTask("undo-task");
  ASSERT_FALSE(agent_space.empty()) << "the task's browser was not made";
  coordinator.agents().WatchTask("undo-task", shell_id);
  ASSERT_TRUE(ixo_test::PumpUntil([&] {
    return manager->WatchHandedOver() && user->CurrentSpaceId() == agent_space;
  })) << "the agent's browser was not handed into the user's window";

  const struct {
    const char* name;
    bool driving;
    bool undoable;
  } cases[] = {{"the agent drives", true, false}, {"the agent paused", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    user->SetAgentDriving(c.driving);
    ASSERT_EQ(user->IsAgentDriven(), c.driving);
    EXPECT_EQ(coordinator.space_undo().CanUndo(user_window), c.undoable);
  }
  coordinator.space_undo().Undo(user_window);
  EXPECT_FALSE(RowIsLive(coordinator.local_store(), saved)) << "the edit was not undone";
  EXPECT_EQ(coordinator.space_undo().Depths(user_window), std::make_pair(0, 1));
}

// The screenshot commands of a window watching a task wait while the agent
// drives its page, as the window's other page commands do.
TEST_F(IxoAgentSpaceJoinTest, AWindowWatchingATaskTakesNoScreenshotWhileTheAgentDrives) {
  ASSERT_NO_FATAL_FAILURE(OpenUserWindow());
  IxoCoordinator& coordinator = built_.coordinator();
  IxoShellWindow* user = user_;
  const std::string agent_space = StartAgentTask("shot-task");
  ASSERT_FALSE(agent_space.empty()) << "the task's browser was not made";
  coordinator.agents().WatchTask("shot-task", coordinator.agents().ShellIdOf(user));
  ASSERT_TRUE(ixo_test::PumpUntil([&] {
    return manager_->WatchHandedOver() && user->CurrentSpaceId() == agent_space;
  })) << "the agent's browser was not handed into the user's window";
  // The agent opens a page of its own in its browser.
  const ixo_framework::WindowId agent_browser = manager_->FindTask("shot-task")->windowId;
  ixo_framework::TabId page = 0;
  built_.engine().OpenTab(&page, agent_browser, "https://task.test/");
  ASSERT_GT(page, 0);
  ASSERT_TRUE(built_.engine().ActivateTab(agent_browser, page));
  user->SetAgentDriving(true);
  ASSERT_TRUE(user->IsAgentDriven());
  // Nothing but the agent stands in the way: the page itself could be taken.
  ASSERT_TRUE(ixo_test::PumpUntil([&] { return CanCapturePage(user); }))
      << Text(PageCaptureStatusJson());
  ASSERT_NE(user->menus(), nullptr);
  const struct {
    const char* what;
    std::function<bool()> run;
  } cases[] = {
      {"the menu host's full-page capture",
       [&] { return user->menus()->app_menu_host().CaptureFullPage(); }},
      {"the menu's full-page command",
       [&] {
         user->menus()->app_menu().ExecuteCommand(static_cast<int>(IxoCommand::kCaptureFullPage),
                                                  /*fromAccelerator=*/true);
         return false;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.run());
    EXPECT_FALSE(PageCaptureStatusJson().FindBool("busy").value_or(true))
        << "a capture of the agent's page began";
  }
}

// An agent's window holds the agent's own Space, never the Space the user
// shows: the task's Space leads to the task's window, and no user page can be
// routed into the hidden window through a Space it would otherwise hold.
TEST_F(IxoAgentSpaceJoinTest, AnAgentsWindowHoldsItsOwnSpaceAndNoneOfTheUsers) {
  ASSERT_NO_FATAL_FAILURE(OpenUserWindow());
  IxoCoordinator& coordinator = built_.coordinator();
  IxoAgentSpaceManager* manager = manager_;
  coordinator.preferences().SetAgentUserSpaceOperationsEnabled(true);
  const ixo_framework::WindowId user_window = user_window_;
  const std::string user_space = user_->CurrentSpaceId();
  ASSERT_FALSE(user_space.empty());

  const struct {
    const char* name;
    WindowRequestKind kind;
  } cases[] = {{"task window", WindowRequestKind::kAgentTask},
               {"shadow window", WindowRequestKind::kAgentShadow}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string task = std::string("own-space-") + c.name;
    WindowRequest request;
    request.task_id = task;
    ASSERT_NE(coordinator.window_hosting().RequestBrowser(c.kind, "Default", false, 0,
                                                          std::move(request)),
              0u);
    ixo_framework::WindowId window = 0;
    ASSERT_TRUE(ixo_test::PumpUntil([&] {
      if (const AgentSpaceRecord* record = manager->FindTask(task)) window = record->windowId;
      if (const ShadowWindowRecord* shadow = manager->FindShadow(task)) window = shadow->windowId;
      return window > 0 && coordinator.shell_table().FindByKey(window) != nullptr;
    }));
    IxoHostedShell* agent_shell = coordinator.shell_table().FindByKey(window);
    ASSERT_TRUE(agent_shell->IsAgentShell());
    EXPECT_FALSE(agent_shell->HostsSpace(user_space)) << "the agent's window holds the user's Space";
    EXPECT_NE(agent_shell->CurrentSpaceId(), user_space);
    if (const AgentSpaceRecord* record = manager->FindTask(task)) {
      EXPECT_EQ(agent_shell->CurrentSpaceId(), record->spaceId);
      EXPECT_EQ(coordinator.windows().EngineWindowForSpace(record->spaceId), window)
          << "the task's Space does not lead to its window";
    }
  }
  EXPECT_EQ(coordinator.windows().EngineWindowForSpace(user_space), user_window);
}

}  // namespace
}  // namespace ixo_client
