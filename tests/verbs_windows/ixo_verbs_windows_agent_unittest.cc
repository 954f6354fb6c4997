// A real agent program drives windows and tabs through the relay onto the
// coordinator's own control endpoint: its own task's window freely, the
// user's windows only as the settings allow, and never the client's task.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/ixo_state_waits.h"
#include "control_peers/ixo_control_peers_test_util.h"
#include "coordinator/ixo_coordinator_app_menu_click.h"
#include "ixo_coordinator_events.h"
#include "ixo_agent_space_manager.h"
#include "ixo_control_dispatcher_holder.h"
#include "ixo_control_server_holder.h"
#include "ixo_verbs_windows_fixture.h"
#include "ixo_window_request.h"
#include "net/server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

class VerbsWindowsAgentTest : public VerbsWindowsTest {
 protected:
  IxoControlServer& Server() {
    return static_cast<IxoControlServerHolder&>(co().services().control_server()).server();
  }
  // The calls in order on one channel; the replies, each checked for its id.
  std::vector<base::DictValue> Run(const std::string& calls) {
    ixo_test::ControlRelay relay(Server().pipe_name());
    std::optional<base::DictValue> out =
        ixo_test::RunAgentCalls(relay.port(), Server().token_for_testing(), calls);
    std::vector<base::DictValue> replies;
    EXPECT_TRUE(out) << "the agent printed nothing";
    if (!out) return replies;
    trace_ = JsonText(*out);
    const base::ListValue* list = out->FindList("replies");
    EXPECT_NE(list, nullptr) << trace_;
    if (!list) return replies;
    for (const base::Value& value : *list) {
      const base::DictValue* reply = value.GetIfDict();
      replies.push_back(reply ? reply->Clone() : base::DictValue());
    }
    return replies;
  }
  static std::string Code(const base::DictValue& reply) {
    if (reply.FindBool("ok") == true) return "ok";
    const std::string* code = reply.FindStringByDottedPath("error.code");
    return code ? *code : "?";
  }

  // The user's window on the test server's page, with agents allowed; the
  // agent Space manager.
  IxoAgentSpaceManager* UsersWindowWithAgents() {
    OpenShell(ixo_test::TestServer::Get().HttpUrl("/user.html"));
    co().preferences().SetCdpAgentAccessEnabled(true);
    return dynamic_cast<IxoAgentSpaceManager*>(&co().services().agent_spaces());
  }
  // The arguments of an agent making the calls of the file `calls` through `relay`.
  std::string CallsArgs(ixo_test::ControlRelay& relay, const std::wstring& calls) {
    return "calls --port " + std::to_string(relay.port()) + " --token " +
           Server().token_for_testing() + " --calls " + ixo_test::UnixPath(calls);
  }
  // Waits for `agent` to have made its calls; false unless it answered
  // `count` replies, which `Reply` then gives (null where not an object).
  bool Finished(ixo_test::PeerRun& agent, size_t count) {
    std::optional<base::DictValue> out = agent.Wait();
    if (!out) {
      ADD_FAILURE() << "the agent printed nothing";
      return false;
    }
    done_ = std::move(*out);
    trace_ = JsonText(done_);
    const base::ListValue* list = done_.FindList("replies");
    if (!list || list->size() != count) {
      ADD_FAILURE() << "not " << count << " replies\n" << trace_;
      return false;
    }
    return true;
  }
  const base::Value& Reply(size_t i) { return (*done_.FindList("replies"))[i]; }

  // A private window of the person's (in the tests of Exit, the one that holds it up).
  struct PrivateWindow {
    IxoShellWindow* incognito = nullptr;
    ixo_framework::WindowId window = 0;
    HWND hwnd = nullptr;
  };
  bool LetsClose(ixo_framework::WindowId window, const char* mode) {
    std::string error;
    const bool ran = engine().RunControlCommand(R"({"cmd":"setCloseBehaviour","window":)" +
                                                    std::to_string(window) + R"(,"mode":")" +
                                                    mode + R"("})",
                                                &error);
    EXPECT_TRUE(ran) << error;
    return ran;
  }
  // A private window the person opens from the regular one with Ctrl+Shift+N,
  // in front once it shows its page.
  void OpenPrivateWindow(PrivateWindow* held) {
    const std::vector<ixo_framework::WindowId> before = engine().window_ids();
    SetForegroundWindow(shell_->window_handle());
    ASSERT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+shift+n"));
    ASSERT_TRUE(PumpUntil(
        [&] {
          for (ixo_framework::WindowId id : engine().window_ids()) {
            if (std::find(before.begin(), before.end(), id) != before.end()) continue;
            auto* other = dynamic_cast<IxoShellWindow*>(co().shell_table().FindByKey(id));
            if (other && other->window_handle() && other->IsIncognito() &&
                other->ActiveBrowserId() > 0) {
              held->incognito = other;
              held->window = id;
            }
          }
          return held->incognito != nullptr;
        },
        15000))
        << "Ctrl+Shift+N made no incognito window";
    held->hwnd = held->incognito->window_handle();
    SetForegroundWindow(held->hwnd);
    ASSERT_TRUE(ixo_test::WaitForForeground(held->hwnd));
  }
  // Exit, picked in a private window whose page will not let it close: the
  // person's regular window goes, the private one stays, and the quit goes on.
  void ExitHeldByAPrivateWindow(PrivateWindow* held) {
    ASSERT_NO_FATAL_FAILURE(OpenPrivateWindow(held));
    ASSERT_TRUE(LetsClose(held->window, "refuse"));

    SetForegroundWindow(held->hwnd);
    ASSERT_TRUE(ixo_test::WaitForForeground(held->hwnd));
    ASSERT_NO_FATAL_FAILURE(
        ClickAppMenuCommand(held->incognito, static_cast<int>(IxoCommand::kExit)));
    shell_ = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
          const auto* model = engine().FindWindow(held->window);
          return engine().FindWindow(window_) == nullptr && model && model->close_refused;
        },
        15000))
        << "Exit closed the person's window and the private one refused";
    ASSERT_TRUE(co().window_lifecycle().quit_in_progress());
    ASSERT_EQ(co().lifecycle(), static_cast<int32_t>(Lifecycle::kRunning));
  }
  // The person closes the private window, which lets itself go now: no
  // window outlives the quit and the run ends.
  void ClosePrivateWindowAndEndTheRun(const PrivateWindow& held) {
    ASSERT_TRUE(LetsClose(held.window, "allow"));
    SetForegroundWindow(held.hwnd);
    ASSERT_TRUE(ixo_test::WaitForForeground(held.hwnd));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key alt+F4"));
    EXPECT_TRUE(PumpUntil([&] { return engine().window_ids().empty(); }, 15000))
        << "a window outlived the quit";
    EXPECT_TRUE(PumpUntil(
        [&] { return co().lifecycle() == static_cast<int32_t>(Lifecycle::kFlushed); }))
        << "the run did not end; lifecycle " << co().lifecycle();
  }

  std::string trace_;
  base::DictValue done_;
};

// A failed check lets a waiting agent go on at once rather than hold its
// channel: every file it still waits for is written.
struct LetGo {
  std::vector<std::wstring> paths;
  ~LetGo() {
    for (const std::wstring& path : paths) {
      if (!ixo_test::FileExists(path)) ixo_test::WriteFileBytes(path, "");
    }
  }
};

TEST_F(VerbsWindowsAgentTest, AnAgentDrivesItsTaskWindowAndTheUsersWindowAsAllowed) {
  ixo_test::TestServer& server = ixo_test::TestServer::Get();
  ASSERT_TRUE(server.ok());
  const std::string page = server.HttpUrl("/agent.html");
  const std::string extra = server.HttpUrl("/extra.html");
  OpenShell(server.HttpUrl("/user.html"));
  co().preferences().SetCdpAgentAccessEnabled(true);
  co().preferences().SetAgentUserSpaceOperationsEnabled(true);
  co().preferences().SetDeveloperModeEnabled(true);

  // A task the client itself owns, with its window.
  auto* manager = dynamic_cast<IxoAgentSpaceManager*>(&co().services().agent_spaces());
  ASSERT_NE(manager, nullptr);
  ASSERT_NE(ixo_test::StartClientTask(co()), nullptr);

  // The new-tab item of the user's window, as the menu lists it.
  const VerbReply menu = Call("agentSpace.menu.list", R"({"windowId":)" + Id() + "}");
  std::string new_tab_title;
  for (const base::Value& value : *menu.data.FindList("menus")) {
    const base::DictValue* item = value.GetIfDict();
    if (item && item->FindInt("id") == 1007) new_tab_title = *item->FindString("title");
  }
  ASSERT_FALSE(new_tab_title.empty()) << menu.text;
  const size_t user_tabs = Model()->tabs.size();
  const RECT before = [&] {
    RECT r{};
    GetWindowRect(shell_->window_handle(), &r);
    return r;
  }();

  const std::string task = R"("taskId":"v7-task","windowId":1)";
  const std::string user = R"("windowId":)" + Id();
  const std::vector<base::DictValue> replies = Run(
      R"([{"type":"agentSpace.create","payload":{"taskId":"v7-task","agentName":"Claude-Code/1.0"}},)"
      R"({"sleep":1500},)"
      R"({"type":"agentSpace.navigate","payload":{)" + task + R"(,"url":")" + page + R"("}},)"
      R"({"type":"agentSpace.tabs.new","payload":{)" + task + R"(,"url":")" + extra + R"("}},)"
      R"({"type":"agentSpace.tabs.activate","payload":{)" + task + R"(,"index":0}},)"
      R"({"type":"agentSpace.tabs.move","payload":{)" + task + R"(,"from":0,"to":1}},)"
      R"({"type":"agentSpace.tabs.close","payload":{)" + task + R"(,"index":0}},)"
      R"({"type":"agentSpace.tabs.list","payload":{)" + task + R"(}},)"
      R"({"type":"agentSpace.newWindow"},)"
      R"({"type":"agentSpace.window.layout","payload":{)" + user + R"(}},)"
      R"({"type":"agentSpace.menu.click","payload":{)" + user + R"(,"path":[")" + new_tab_title +
      R"("]}},)"
      R"({"type":"agentSpace.tabs.close","payload":{)" + user + R"(,"index":0}},)"
      R"({"type":"agentSpace.close","payload":{)" + user + R"(}},)"
      R"({"type":"agentSpace.window.handle","payload":{)" + user + R"(}},)"
      R"({"type":"agentSpace.navigate","payload":{"taskId":"rig-task","windowId":1,"url":")" +
      page + R"("}},)"
      R"({"type":"agentSpace.tabs.close","payload":{"taskId":"rig-task","windowId":1,"index":0}}])");
  SCOPED_TRACE(trace_);
  ASSERT_EQ(replies.size(), 16u);
  // The sleep has no reply.
  std::vector<std::string> got;
  for (const base::DictValue& reply : replies) got.push_back(Code(reply));
  EXPECT_EQ(got, (std::vector<std::string>{"ok", "?", "ok", "ok", "ok", "ok", "ok", "ok", "ok",
                                           "ok", "ok", "test_rig_only", "test_rig_only",
                                           "test_rig_only", "not_owner", "not_owner"}));

  // The task's window went through what the agent asked.
  const AgentSpaceRecord* record = manager->FindTask("v7-task");
  ASSERT_NE(record, nullptr) << "the agent's task has no Space";
  const auto* task_window = engine().FindWindow(record->windowId);
  ASSERT_NE(task_window, nullptr);
  std::vector<std::string> task_urls;
  for (const auto& tab : task_window->tabs) task_urls.push_back(tab.url);
  // Moved behind the extra page, then closed: the extra page alone is left.
  EXPECT_EQ(task_urls, (std::vector<std::string>{page})) << "after move and close of index 0";
  const base::DictValue* list_result = replies[7].FindDict("result");
  ASSERT_NE(list_result, nullptr);
  const base::ListValue* listed = list_result->FindList("tabs");
  ASSERT_NE(listed, nullptr);
  base::DictValue holder;
  holder.Set("tabs", listed->Clone());
  EXPECT_NE(JsonText(holder).find(page), std::string::npos);

  // The full layout of the user's window.
  const base::DictValue* layout = replies[9].FindDict("result");
  ASSERT_NE(layout, nullptr);
  for (const char* key : {"content", "urlField", "appMenu", "profile", "securityCue",
                          "spacesStrip", "undoHistory", "clearTabsHistory", "newTabRow"}) {
    EXPECT_NE(layout->FindDict(key), nullptr) << key;
  }
  EXPECT_EQ(layout->FindInt("rowHeight"), 36);
  // The menu's click opened a tab; the refused close closed none; the window
  // stayed where it was.
  EXPECT_TRUE(PumpUntil([&] { return Model() && Model()->tabs.size() == user_tabs + 1; }));
  ASSERT_NE(co().shell_table().Find(shell_->shell_id()), nullptr) << "the refused close closed it";
  RECT after{};
  GetWindowRect(shell_->window_handle(), &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.right, before.right);
  // The client's own task was not touched.
  const AgentSpaceRecord* rig_record = manager->FindTask("rig-task");
  ASSERT_NE(rig_record, nullptr);
  const auto* rig_window = engine().FindWindow(rig_record->windowId);
  ASSERT_NE(rig_window, nullptr);
  ASSERT_FALSE(rig_window->tabs.empty());
  EXPECT_NE(rig_window->tabs[0].url, page);
}

TEST_F(VerbsWindowsAgentTest, WithoutTheUserSpaceSettingTheUsersWindowIsOffLimits) {
  OpenShell("https://user.test/");
  co().preferences().SetCdpAgentAccessEnabled(true);
  co().preferences().SetAgentUserSpaceOperationsEnabled(false);
  const std::string user = R"("windowId":)" + Id();
  const size_t tabs = Model()->tabs.size();
  const std::vector<base::DictValue> replies = Run(
      R"([{"type":"agentSpace.tabs.list","payload":{)" + user + R"(}},)"
      R"({"type":"agentSpace.tabs.new","payload":{)" + user + R"(,"url":"https://x.test/"}},)"
      R"({"type":"agentSpace.navigate","payload":{)" + user + R"(,"url":"https://x.test/"}},)"
      R"({"type":"agentSpace.newWindow"},)"
      R"({"type":"agentSpace.window.layout","payload":{)" + user + R"(}},)"
      R"({"type":"agentSpace.nav.back","payload":{)" + user + R"(}},)"
      R"({"type":"agentSpace.window.setBounds","payload":{)" + user +
      R"(,"x":0,"y":0,"width":500,"height":400}},)"
      R"({"type":"agentSpace.menu.click","payload":{)" + user + R"(,"path":["x"]}},)"
      R"({"type":"agentSpace.window.handle","payload":{)" + user + R"(}}])");
  SCOPED_TRACE(trace_);
  std::vector<std::string> got;
  for (const base::DictValue& reply : replies) got.push_back(Code(reply));
  EXPECT_EQ(got, (std::vector<std::string>{
                     "user_space_operations_disabled", "user_space_operations_disabled",
                     "user_space_operations_disabled", "user_space_operations_disabled",
                     "user_space_operations_disabled", "user_space_operations_disabled",
                     "capability_required", "capability_required", "test_rig_only"}));
  // What it would have done was posted before this.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(Model()->tabs.size(), tabs);
  EXPECT_EQ(ActiveUrl(), "https://user.test/");
  for (IxoHostedShell* shell : co().shell_table().Live()) {
    EXPECT_EQ(shell, shell_) << "a refused newWindow opened a window";
  }
}

// An agent's menu click runs only what its classes allow in that window,
// whether or not an agent drives it, and a task it names reaches no window
// beside the task's own: with developer mode and without the user-space
// setting, neither its own task's menu nor the user's opens a window, shows
// the profile's history or goes incognito, the user's tabs are not cleared,
// and a close naming an ended task with the user's window closes nothing. An
// item of the window's own look still runs.
TEST_F(VerbsWindowsAgentTest, AnAgentReachesTheUsersWindowOnlyAsItsClassesAllow) {
  OpenShell("https://user.test/");
  ASSERT_TRUE(Call("agentSpace.tabs.new", R"({"windowId":)" + Id() + R"(,"url":"https://user-two.test/"})").ok);
  ASSERT_TRUE(PumpUntil([&] { return Model()->tabs.size() == 2; }));
  Sync();
  co().preferences().SetCdpAgentAccessEnabled(true);
  co().preferences().SetDeveloperModeEnabled(true);
  co().preferences().SetAgentUserSpaceOperationsEnabled(false);
  ASSERT_NE(ixo_test::StartClientTask(co(), "other-task", "other"), nullptr);

  const VerbReply menu = Call("agentSpace.menu.list", R"({"windowId":)" + Id() + "}");
  ASSERT_TRUE(menu.ok) << menu.text;
  const base::ListValue* listed = menu.data.FindList("menus");
  ASSERT_NE(listed, nullptr);
  const auto path_of = [&](int id) {
    std::vector<std::string> path;
    EXPECT_NE(ixo_test::FindMenuItem(*listed, id, &path), nullptr) << "no item " << id;
    std::string json = "[";
    for (const std::string& title : path) json += (json.size() > 1 ? ",\"" : "\"") + title + "\"";
    return json + "]";
  };
  const std::string new_window = path_of(1008);
  const std::string incognito = path_of(1009);
  const std::string history = path_of(1074);
  const std::string clear_all = path_of(1016);
  const std::string comfortable = path_of(1046);
  const size_t shells = co().shell_table().Live().size();
  ASSERT_NE(shell_->layout_mode(), kIxoShellLayoutComfortable);

  const std::string user = R"("windowId":)" + Id();
  const struct {
    std::string verb;
    std::string payload;
    const char* code;
  } kCalls[] = {
      {"menu.click", R"("taskId":"own","path":)" + new_window, "user_space_operations_disabled"},
      {"menu.click", R"("taskId":"own","windowId":1,"path":)" + new_window,
       "user_space_operations_disabled"},
      {"menu.click", R"("taskId":"own","path":)" + history, "user_space_operations_disabled"},
      {"menu.click", R"("taskId":"own","path":)" + incognito, "test_rig_only"},
      {"menu.click", user + R"(,"path":)" + new_window, "user_space_operations_disabled"},
      {"menu.click", user + R"(,"path":)" + clear_all, "test_rig_only"},
      {"menu.click", R"("taskId":"other-task","path":)" + comfortable, "not_owner"},
      {"close", R"("taskId":"ended",)" + user, "unknown_task"},
      {"menu.click", user + R"(,"path":)" + comfortable, "ok"},
  };
  std::string calls =
      R"([{"type":"agentSpace.create","payload":{"taskId":"own","profileId":"Default"}})";
  std::vector<std::string> expected{"ok"};
  for (const auto& call : kCalls) {
    calls += R"(,{"type":"agentSpace.)" + call.verb + R"(","payload":{)" + call.payload + "}}";
    expected.push_back(call.code);
  }
  const std::vector<base::DictValue> replies = Run(calls + "]");
  SCOPED_TRACE(trace_);
  std::vector<std::string> got;
  for (const base::DictValue& reply : replies) got.push_back(Code(reply));
  EXPECT_EQ(got, expected);

  // The allowed item was posted after the refused ones: once the window took
  // its layout, a refused click that had been posted would have run too.
  ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutComfortable; }));
  ASSERT_NE(Model(), nullptr) << "the user's window was closed";
  EXPECT_EQ(Model()->tabs.size(), 2u) << "the user's tabs were cleared";
  EXPECT_FALSE(co().shell_table().HasPendingRequests()) << "a window was asked for";
  EXPECT_EQ(co().shell_table().Live().size(), shells) << "a window was opened or closed";
  Screenshot(L"verbs-agent-menu-clicks.png");
}

// A real agent, still on its channel after driving its task's window, while
// the user picks Exit in the application menu: the agent's window closes with
// the user's, the last one moves the client to its final flush, and the
// agent's next call about the task is answered that the task is gone.
TEST_F(VerbsWindowsAgentTest, ExitWhileAnAgentDrivesItsWindowClosesItWithTheUsers) {
  ixo_test::TestServer& server = ixo_test::TestServer::Get();
  ASSERT_TRUE(server.ok());
  const std::string page = server.HttpUrl("/agent.html");
  IxoAgentSpaceManager* manager = UsersWindowWithAgents();
  ASSERT_NE(manager, nullptr);

  ixo_test::TempDir dir;
  const std::wstring go = dir.path() + L"\\go";
  const std::string task = R"("taskId":"exit-task","windowId":1)";
  ixo_test::WriteFileBytes(
      dir.path() + L"\\calls.json",
      R"([{"type":"agentSpace.create","payload":{"taskId":"exit-task","agentName":"Claude-Code/1.0"}},)"
      R"({"type":"agentSpace.navigate","payload":{)" + task + R"(,"url":")" + page + R"("}},)"
      R"({"awaitFile":")" + ixo_test::UnixPath(go) + R"("},)"
      R"({"type":"agentSpace.tabs.list","payload":{)" + task + R"(}}])");
  ixo_test::ControlRelay relay(Server().pipe_name());
  ixo_test::PeerRun agent(CallsArgs(relay, dir.path() + L"\\calls.json"));
  LetGo let_go{{go}};

  // The agent's window shows the page it went to; the agent holds its channel.
  ixo_framework::WindowId task_window = 0;
  ASSERT_TRUE(PumpUntil(
      [&] {
        const AgentSpaceRecord* record = manager->FindTask("exit-task");
        const auto* w = record ? engine().FindWindow(record->windowId) : nullptr;
        if (!w || w->tabs.empty() || w->tabs[w->active].url != page) return false;
        task_window = record->windowId;
        return co().shell_table().IdForKey(task_window).has_value();
      },
      30000))
      << "the agent's task window with its page";
  const int64_t agent_shell = *co().shell_table().IdForKey(task_window);
  ASSERT_TRUE(co().shell_table().IsAgent(agent_shell));
  ASSERT_EQ(co().lifecycle(), static_cast<int32_t>(Lifecycle::kRunning));

  SetForegroundWindow(shell_->window_handle());
  ASSERT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
  ASSERT_NO_FATAL_FAILURE(ClickAppMenuCommand(shell_, static_cast<int>(IxoCommand::kExit)));
  shell_ = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return engine().window_ids().empty(); }, 15000))
      << "Exit closed every window, the agent's too";
  EXPECT_TRUE(PumpUntil(
      [&] { return co().lifecycle() == static_cast<int32_t>(Lifecycle::kFlushed); }))
      << "the last window ended the run; lifecycle " << co().lifecycle();
  EXPECT_EQ(co().shell_table().Find(agent_shell), nullptr) << "the agent's shell window stays";
  EXPECT_TRUE(co().shell_table().Live().empty());
  EXPECT_EQ(manager->FindTask("exit-task"), nullptr) << "the closed window's task is still kept";

  ixo_test::WriteFileBytes(go, "");
  ASSERT_TRUE(Finished(agent, 4));
  const base::DictValue* created = Reply(0).GetIfDict();
  const base::DictValue* navigated = Reply(1).GetIfDict();
  ASSERT_TRUE(created && navigated) << trace_;
  EXPECT_EQ(Code(*created), "ok") << trace_;
  EXPECT_EQ(Code(*navigated), "ok") << trace_;
  EXPECT_EQ(Reply(2).GetIfBool(), std::optional<bool>(true)) << trace_;
  const base::DictValue* listed = Reply(3).GetIfDict();
  ASSERT_NE(listed, nullptr) << trace_;
  EXPECT_EQ(listed->FindBool("timeout"), std::nullopt) << "the call after Exit went unanswered\n"
                                                        << trace_;
  EXPECT_EQ(Code(*listed), "unknown_task") << trace_;
}

// Exit, picked in a private window whose page will not let it close: the
// person's regular window goes, the private one stays, and the quit goes on. An agent that
// asks for its task's window meanwhile is told it failed and gets none, so
// when the person closes the private window the run ends, with no agent
// window left running out of sight.
TEST_F(VerbsWindowsAgentTest, AnAgentsWindowAskedForDuringExitDoesNotKeepTheRunAlive) {
  ASSERT_TRUE(ixo_test::TestServer::Get().ok());
  IxoAgentSpaceManager* manager = UsersWindowWithAgents();
  ASSERT_NE(manager, nullptr);

  ixo_test::TempDir dir;
  const std::wstring go = dir.path() + L"\\go";
  const std::wstring again = dir.path() + L"\\again";
  ixo_test::WriteFileBytes(
      dir.path() + L"\\calls.json",
      R"([{"awaitFile":")" + ixo_test::UnixPath(go) + R"("},)"
      R"({"type":"agentSpace.create","payload":{"taskId":"late-task","agentName":"Claude-Code/1.0"}},)"
      R"({"awaitFile":")" + ixo_test::UnixPath(again) + R"("},)"
      R"({"type":"agentSpace.tabs.list","payload":{"taskId":"late-task","windowId":1}}])");
  ixo_test::ControlRelay relay(Server().pipe_name());
  ixo_test::PeerRun agent(CallsArgs(relay, dir.path() + L"\\calls.json"));
  LetGo let_go{{go, again}};

  PrivateWindow held;
  ASSERT_NO_FATAL_FAILURE(ExitHeldByAPrivateWindow(&held));

  // The agent asks for its window now; the engine makes it.
  const size_t events_before = engine().events().size();
  ixo_test::WriteFileBytes(go, "");
  ASSERT_TRUE(PumpUntil(
      [&] {
        const std::vector<std::string>& events = engine().events();
        for (size_t i = events_before; i < events.size(); ++i) {
          if (events[i].find(R"("event":"windowCreated")") != std::string::npos &&
              events[i].find(R"("kind":2)") != std::string::npos) {
            return true;
          }
        }
        return false;
      },
      30000))
      << "the engine made no window for the agent";

  ASSERT_NO_FATAL_FAILURE(ClosePrivateWindowAndEndTheRun(held));
  EXPECT_EQ(manager->FindTask("late-task"), nullptr);

  ixo_test::WriteFileBytes(again, "");
  ASSERT_TRUE(Finished(agent, 4));
  const base::DictValue* created = Reply(1).GetIfDict();
  const base::DictValue* listed = Reply(3).GetIfDict();
  ASSERT_TRUE(created && listed) << trace_;
  EXPECT_EQ(Code(*created), "create_failed") << trace_;
  EXPECT_EQ(Code(*listed), "unknown_task") << trace_;
}

// An agent opening a tab in a Space of the person's that no window shows,
// while the person's private window is in front: the Space opens in the
// person's regular window and the private window stays private.
TEST_F(VerbsWindowsAgentTest, ASpaceAnAgentOpensWhileAPrivateWindowIsInFrontGoesToAUserWindow) {
  ASSERT_TRUE(ixo_test::TestServer::Get().ok());
  ASSERT_NE(UsersWindowWithAgents(), nullptr);
  co().preferences().SetAgentUserSpaceOperationsEnabled(true);
  const VerbReply created = Call("agentSpace.spaces.create", R"({"name":"Errands"})");
  ASSERT_TRUE(created.ok) << created.text;
  ASSERT_NE(created.data.FindString("id"), nullptr) << created.text;
  const std::string space = *created.data.FindString("id");
  ASSERT_FALSE(shell_->HostsSpace(space));

  // The agent waits until the private window is in front.
  ixo_test::TempDir dir;
  const std::wstring go = dir.path() + L"\\go";
  ixo_test::WriteFileBytes(
      dir.path() + L"\\calls.json",
      R"([{"awaitFile":")" + ixo_test::UnixPath(go) + R"("},)"
      R"({"type":"agentSpace.spaces.openTab","payload":{"spaceId":")" + space +
          R"(","url":")" + ixo_test::TestServer::Get().HttpUrl("/agent.html") + R"("}}])");
  ixo_test::ControlRelay relay(Server().pipe_name());
  ixo_test::PeerRun agent(CallsArgs(relay, dir.path() + L"\\calls.json"));
  LetGo let_go{{go}};

  PrivateWindow private_window;
  ASSERT_NO_FATAL_FAILURE(OpenPrivateWindow(&private_window));
  ASSERT_EQ(GetForegroundWindow(), private_window.hwnd);
  ixo_test::WriteFileBytes(go, "");
  ASSERT_TRUE(Finished(agent, 2));
  const base::DictValue* reply = Reply(1).GetIfDict();
  ASSERT_NE(reply, nullptr) << trace_;
  ASSERT_EQ(Code(*reply), "ok") << trace_;
  const base::DictValue* result = reply->FindDict("result");
  ASSERT_NE(result, nullptr) << trace_;
  const std::optional<double> opened = result->FindDouble("windowId");
  ASSERT_TRUE(opened) << trace_;
  const auto window = static_cast<ixo_framework::WindowId>(*opened);

  EXPECT_FALSE(private_window.incognito->HostsSpace(space))
      << "the Space opened in the private window";
  EXPECT_EQ(co().shell_table().FindByKey(window), shell_)
      << "the Space's window is not in the person's regular window";
  EXPECT_TRUE(shell_->HostsSpace(space));
  EXPECT_EQ(co().windows().EngineWindowForSpace(space), window);
}

// While Exit waits on a private window, an agent opening a tab in the Space
// of the person's window Exit closed, brought to the front or not, is told it
// failed: no window of that Space comes back, and the run ends when the
// person closes the private one.
class VerbsWindowsAgentExitTabTest : public VerbsWindowsAgentTest,
                                     public ::testing::WithParamInterface<bool> {};

TEST_P(VerbsWindowsAgentExitTabTest, ATabAnAgentOpensInAClosedSpaceOpensNoWindow) {
  const bool activate = GetParam();
  ASSERT_TRUE(ixo_test::TestServer::Get().ok());
  ASSERT_NE(UsersWindowWithAgents(), nullptr);
  co().preferences().SetAgentUserSpaceOperationsEnabled(true);
  const std::string space = shell_->CurrentSpaceId();
  ASSERT_FALSE(space.empty());

  ixo_test::TempDir dir;
  const std::wstring go = dir.path() + L"\\go";
  ixo_test::WriteFileBytes(
      dir.path() + L"\\calls.json",
      R"([{"awaitFile":")" + ixo_test::UnixPath(go) + R"("},)"
      R"({"type":"agentSpace.spaces.openTab","payload":{"spaceId":")" + space +
          R"(","url":")" + ixo_test::TestServer::Get().HttpUrl("/agent.html") +
          R"(","activate":)" + (activate ? "true" : "false") + R"(}}])");
  ixo_test::ControlRelay relay(Server().pipe_name());
  ixo_test::PeerRun agent(CallsArgs(relay, dir.path() + L"\\calls.json"));
  LetGo let_go{{go}};

  PrivateWindow held;
  ASSERT_NO_FATAL_FAILURE(ExitHeldByAPrivateWindow(&held));

  ixo_test::WriteFileBytes(go, "");
  ASSERT_TRUE(Finished(agent, 2));
  const base::DictValue* opened = Reply(1).GetIfDict();
  ASSERT_NE(opened, nullptr) << trace_;
  EXPECT_EQ(Code(*opened), "create_failed") << trace_;
  EXPECT_EQ(engine().window_ids(), std::vector<ixo_framework::WindowId>{held.window})
      << "a window came back during Exit";

  ASSERT_NO_FATAL_FAILURE(ClosePrivateWindowAndEndTheRun(held));
}

INSTANTIATE_TEST_SUITE_P(DuringExit, VerbsWindowsAgentExitTabTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "InFront" : "Behind";
                         });
}  // namespace
}  // namespace ixo_client
