// chrome-remote-interface on the Linux side drives a page of the stand-in
// engine's real Chromium through the relay and the DevTools proxy: it lists
// and reaches only the window of a task its capability owns, evaluates in
// it, and a browser-wide session keeps to the short method list. Followed
// from discovery, with a standard client's default connect, that session's
// Target methods see and reach only the task's page.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <tuple>
#include <utility>
#include <cstdlib>
#include <set>
#include <thread>

#include "control_dispatch/ixo_control_dispatch_fixture.h"
#include "control_peers/ixo_control_peers_test_util.h"
#include "engine/ixo_engine_test_delegate.h"
#include "ixo_control_bridge.h"
#include "ixo_control_dispatcher.h"
#include "ixo_control_server.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_stand_in_chromium.h"
#include "ixo_stand_in_framework.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

class BodySink final : public ixo_framework::DevToolsHttpSink {
 public:
  void Append(const char* data, size_t length) override { body.append(data, length); }
  std::string body;
};

std::string ChromiumAddress() {
  const char* dir = std::getenv("IXO_TEST_CHROMIUM_DIR");
  if (!dir || !*dir) return {};
  std::wstring path = L"Z:";
  for (const char* c = dir; *c; ++c) path.push_back(*c == '/' ? L'\\' : static_cast<wchar_t>(*c));
  path += L"\\address";
  if (!ixo_test::FileExists(path)) return {};
  std::string text = ixo_test::ReadFileBytes(path);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The engine's page targets now.
std::set<std::string> PageTargets(ixo_framework::IxoFramework& engine) {
  BodySink sink;
  std::set<std::string> ids;
  if (!engine.DevToolsHttpGet("/json/list", &sink)) return ids;
  std::optional<base::Value> list = ParseJson(sink.body, 0, 200);
  if (!list || !list->GetIfList()) return ids;
  for (const base::Value& target : *list->GetIfList()) {
    const base::DictValue* dict = target.GetIfDict();
    const std::string* id = dict ? dict->FindString("id") : nullptr;
    const std::string* type = dict ? dict->FindString("type") : nullptr;
    if (id && type && *type == "page") ids.insert(*id);
  }
  return ids;
}

// The stand-in engine on the area's Chromium with a task's window and a user
// window (one page each), the dispatcher over a fake host that knows both and
// the control server; the task belongs to the capability agents admitted on
// the setting share. `cache_knows_pages`: the host's window cache knows which
// window shows each page.
struct TaskAndUserWindows {
  TaskAndUserWindows(const std::string& task_title, bool cache_knows_pages,
                     const std::string& user_url = "data:text/html,<title>user page</title>") {
    options.show_windows = false;
    options.chromium_address = ChromiumAddress();
    if (options.chromium_address.empty()) return;
    engine = std::make_unique<ixo_engine::IxoStandInFramework>(options, &delegate);
    if (!engine->Start()) return;
    std::tie(task_window, task_targets) = Open("data:text/html,<title>" + task_title + "</title>");
    std::tie(user_window, user_targets) = Open(user_url);
    if (task_targets.size() != 1 || user_targets.size() != 1) return;
    host.controlOn = true;
    host.shells[1] = {{1, true, false, task_window}, {{task_window, "agentspace-1"}}, "agentspace-1"};
    host.shells[2] = {{2, false, false, user_window}, {{user_window, "s1"}}, "s1"};
    host.agentTasks["t1"] = task_window;
    if (cache_knows_pages) {
      host.targetWindows[task_target()] = task_window;
      host.targetWindows[user_target()] = user_window;
    }
    dispatcher = std::make_unique<IxoControlDispatcher>(host);
    dispatcher->Create(engine.get());
    bridge = std::make_unique<IxoControlBridge>(*dispatcher, [](int64_t) { return false; });
    server.Start(dir.path(), bridge.get(), engine.get(), bridge.get());
    std::string capability;
    std::atomic<bool> done{false};
    std::thread admit([&] {
      dispatcher->Admit(1000, {1, L"owner.exe", ""}, &capability);
      done = true;
    });
    ixo_test::PumpUntil([&] { return done.load(); });
    admit.join();
    dispatcher->connections().RecordTaskOwner(dispatcher->connections().Snapshot(1000, 0), "t1");
    dispatcher->OnConnectionClosed(1000);
    ready = true;
  }
  ~TaskAndUserWindows() { Stop(); }
  void Stop() {
    if (std::exchange(stopped, true)) return;
    if (dispatcher) dispatcher->Shutdown();
    server.Stop();
  }
  std::pair<ixo_framework::WindowId, std::set<std::string>> Open(const std::string& url) {
    const std::set<std::string> before = PageTargets(*engine);
    const ixo_framework::WindowId id =
        engine->OpenWindowForTesting(ixo_framework::kUser, "Default", "", url);
    std::set<std::string> added;
    ixo_test::PumpUntil([&] {
      added.clear();
      for (const std::string& t : PageTargets(*engine)) {
        if (!before.count(t)) added.insert(t);
      }
      return !added.empty();
    });
    return {id, added};
  }
  const std::string& task_target() const { return *task_targets.begin(); }
  const std::string& user_target() const { return *user_targets.begin(); }
  std::optional<base::DictValue> RunDevToolsPeer() {
    ixo_test::ControlRelay relay(server.pipe_name(), server.token_for_testing());
    return ixo_test::RunPeers("devtools --port " + std::to_string(relay.port()) +
                              " --user-target " + user_target() + " --task-target " +
                              task_target());
  }

  ixo_engine_test::RecordingEngineDelegate delegate;
  ixo_engine::IxoStandInFramework::Options options;
  std::unique_ptr<ixo_engine::IxoStandInFramework> engine;
  ixo_framework::WindowId task_window = 0;
  ixo_framework::WindowId user_window = 0;
  std::set<std::string> task_targets;
  std::set<std::string> user_targets;
  ixo_test::FakeDispatchHost host;
  std::unique_ptr<IxoControlDispatcher> dispatcher;
  std::unique_ptr<IxoControlBridge> bridge;
  ixo_test::TempDir dir;
  IxoControlServer server;
  bool ready = false;
  bool stopped = false;
};

TEST(IxoControlDevToolsPeersTest, CdpClientDrivesOnlyItsTaskWindowThroughTheRelay) {
  TaskAndUserWindows rig("task page", /*cache_knows_pages=*/true);
  ASSERT_TRUE(rig.ready) << "the area's Chromium is not running, or its pages did not come";
  ixo_framework::IxoFramework& engine = *rig.engine;
  IxoControlServer& server = rig.server;
  const std::set<std::string>& task_targets = rig.task_targets;
  const std::set<std::string>& user_targets = rig.user_targets;
  ixo_test::ControlRelay relay(server.pipe_name(), server.token_for_testing());
  const std::set<std::string> before = PageTargets(engine);
  std::optional<base::DictValue> out =
      ixo_test::RunPeers("devtools --port " + std::to_string(relay.port()) + " --user-target " +
                         *user_targets.begin() + " --task-target " + *task_targets.begin());
  const std::set<std::string> after = PageTargets(engine);
  rig.Stop();
  ASSERT_TRUE(out);
  SCOPED_TRACE(WriteJsonToString(*out, 200).value_or("?"));
  const base::ListValue* listed = out->FindList("targets");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(*listed->front().GetIfDict()->FindString("id"), *task_targets.begin());
  EXPECT_EQ(*out->FindString("evaluated"), "task page|42");
  EXPECT_EQ(*out->FindString("hiddenTarget"), "404");
  EXPECT_EQ(*out->FindString("createTarget"), "Not allowed in this session");
  EXPECT_EQ(*out->FindString("storage"), "Not allowed in this session");

  // Every address handed out leads to the relay, none to the engine's port.
  const std::string endpoint = "ws://127.0.0.1:" + std::to_string(relay.port()) + "/devtools/";
  ASSERT_TRUE(out->FindString("versionUrl"));
  EXPECT_EQ(out->FindString("versionUrl")->rfind(endpoint + "browser", 0), 0u);
  for (const base::Value& url : *out->FindList("listedUrls")) {
    ASSERT_TRUE(url.GetIfString());
    EXPECT_EQ(url.GetIfString()->rfind(endpoint + "page/", 0), 0u) << *url.GetIfString();
  }
  EXPECT_EQ(*out->FindString("defaultConnect"), "ok");
  const base::ListValue* browser_targets = out->FindList("browserTargets");
  ASSERT_TRUE(browser_targets);
  ASSERT_EQ(browser_targets->size(), 1u);
  EXPECT_EQ(*browser_targets->front().GetIfString(), *task_targets.begin());
  for (const base::Value& event : *out->FindList("events")) {
    EXPECT_EQ(event.GetIfString()->find(*user_targets.begin()), std::string::npos)
        << *event.GetIfString();
  }
  for (const char* name : {"attach", "activate", "close", "message"}) {
    const std::string* refused = out->FindStringByDottedPath(std::string("userCalls.") + name);
    ASSERT_TRUE(refused) << name;
    EXPECT_NE(*refused, "allowed") << name;
  }
  EXPECT_EQ(*out->FindString("attachedEvaluated"), "task page");
  EXPECT_EQ(*out->FindString("escapedCreate"), "Not allowed in this session");
  // The user's page is still there, and nothing was created.
  EXPECT_TRUE(after.count(*user_targets.begin()));
  EXPECT_EQ(after, before);
}

// A page whose tab the window cache does not know yet (a tab just opened or
// moved) is found in the engine's own snapshot of the task's window.
TEST(IxoControlDevToolsPeersTest, ATaskPageTheWindowCacheMissesIsFoundInTheWindowSnapshot) {
  TaskAndUserWindows rig("fresh task page", /*cache_knows_pages=*/false);
  ASSERT_TRUE(rig.ready) << "the area's Chromium is not running, or its pages did not come";
  std::optional<base::DictValue> out = rig.RunDevToolsPeer();
  rig.Stop();
  ASSERT_TRUE(out);
  SCOPED_TRACE(WriteJsonToString(*out, 200).value_or("?"));
  const base::ListValue* listed = out->FindList("targets");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(*listed->front().GetIfDict()->FindString("id"), rig.task_target());
  EXPECT_EQ(*out->FindString("evaluated"), "fresh task page|42");
  EXPECT_EQ(*out->FindString("hiddenTarget"), "404");
}

// The page's value of `expression` as JSON text, through the engine's own
// connection to Chromium; "(unread)" when it did not answer.
std::string EvaluateInPage(ixo_engine::ChromiumPages& chromium, ixo_framework::TabId tab,
                           const std::string& expression) {
  std::string value = "(unread)";
  bool read = false;
  chromium.Evaluate(tab, expression, [&](bool ok, const std::string& v) {
    value = ok ? v : "(failed: " + v + ")";
    read = true;
  });
  ixo_test::PumpUntil([&] { return read; });
  return value;
}

// A restricted agent reaches no browser-wide domain through an empty session
// id or one this socket was never given, and no cookie of the jar its pages
// share with the user's, through its page's session or its page's own
// socket. Chromium's jar is read afterwards through the engine's connection.
TEST(IxoControlDevToolsPeersTest, SessionIdsAndTheCookieJarKeepToTheAgentsPages) {
  ixo_test::TestServer& web = ixo_test::TestServer::Get();
  ASSERT_TRUE(web.ok());
  web.SetRoute("/user-site",
               "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
               "<!doctype html><title>user page</title>");
  const std::string user_url = web.HttpUrl("/user-site");
  TaskAndUserWindows rig("task page", /*cache_knows_pages=*/true, user_url);
  ASSERT_TRUE(rig.ready) << "the area's Chromium is not running, or its pages did not come";
  ixo_engine::ChromiumPages& chromium = *rig.engine->chromium();
  const ixo_framework::TabId user_tab = rig.engine->TabIdForTarget(rig.user_target().c_str());
  ASSERT_GT(user_tab, 0);
  // The user's page of the site has loaded before it keeps a cookie.
  const std::string loaded = "\"complete " + user_url + "\"";
  ASSERT_TRUE(ixo_test::PumpUntil([&] {
    return EvaluateInPage(chromium, user_tab, "document.readyState + ' ' + location.href") ==
           loaded;
  }));
  const std::string jar = "\"user_session=u-secret-1\"";
  ASSERT_EQ(EvaluateInPage(chromium, user_tab,
                           "(document.cookie = 'user_session=u-secret-1; path=/', document.cookie)"),
            jar);

  ixo_test::ControlRelay relay(rig.server.pipe_name(), rig.server.token_for_testing());
  std::optional<base::DictValue> out =
      ixo_test::RunPeers("guards --port " + std::to_string(relay.port()) + " --task-target " +
                         rig.task_target() + " --user-url " + user_url);
  const std::string jar_after = EvaluateInPage(chromium, user_tab, "document.cookie");
  rig.Stop();
  ASSERT_TRUE(out);
  const std::string text = WriteJsonToString(*out, 200).value_or("?");
  SCOPED_TRACE(text);
  // The agent's own page answers through the session it was given.
  const std::string own = R"({"result":{"type":"string","value":"task page"}})";
  ASSERT_TRUE(out->FindString("own"));
  EXPECT_EQ(*out->FindString("own"), own);
  ASSERT_TRUE(out->FindStringByDottedPath("page.own"));
  EXPECT_EQ(*out->FindStringByDottedPath("page.own"), own);
  for (const char* refused :
       {"empty.fetch", "empty.certificates", "unknown", "cookies.all", "cookies.get",
        "cookies.set", "cookies.setMany", "cookies.delete", "cookies.storage", "page.all",
        "page.storage", "page.clear"}) {
    const std::string* answer = out->FindStringByDottedPath(refused);
    ASSERT_TRUE(answer) << refused;
    // The proxy's own refusal: Chromium never saw the call.
    EXPECT_EQ(*answer, "Not allowed in this session") << refused;
  }
  EXPECT_EQ(text.find("u-secret-1"), std::string::npos);
  // Nothing was planted in, taken from or cleared out of the user's jar.
  EXPECT_EQ(jar_after, jar);
}

}  // namespace
}  // namespace ixo_client
