// The download verbs over a real download: a user window of the stand-in
// engine and its headless Chromium fetches a file the local web server sends
// slowly; the verbs list and read it, pause it (no bytes come while it is
// paused), resume, cancel and remove it, as the test rig and as a real agent
// through the relay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "control_dispatch/ixo_control_dispatch_fixture.h"
#include "control_peers/ixo_control_peers_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_control_server_holder.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_shell_window.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;
using Engine = ixo_engine::IxoStandInFramework;

// Downloads a slowly sent attachment in a Chromium-backed engine window and steers it with the
// download verbs. SetUp brings the window up on a plain start page; Start then navigates it to the
// attachment and returns once bytes have come. Replies are checked against the engine's own
// download records, which Named looks up by file name. The tests wait by pumping messages, so that
// posted work goes on meanwhile, and this limit bounds the waits that depend on the browser.
constexpr DWORD kPageTimeoutMs = 40000;

// Used for failure messages; `?` stands in when the dictionary cannot be written.
std::string Text(const base::DictValue& dict) {
  return WriteJsonToString(dict, kJsonDepthLimit).value_or("?");
}

// Empty both when the path is missing and when the value is not a boolean, so comparing the result
// with true fails in either case without a null check.
std::optional<bool> BoolAt(const base::DictValue& dict, const char* path) {
  const base::Value* value = dict.FindByDottedPath(path);
  return value ? value->GetIfBool() : std::nullopt;
}
std::optional<double> NumberAt(const base::DictValue& dict, const char* path) {
  const base::Value* value = dict.FindByDottedPath(path);
  return value ? value->GetIfDouble() : std::nullopt;
}

class DownloadVerbsTest : public ::testing::Test {
 protected:
  // Static because it runs in the initializer of `built_`, while the fixture is still being
  // constructed. It starts from the hidden-window options and adds the browser's address and the
  // profile directory.
  static Engine::Options WithChromium(const std::wstring& profile) {
    Engine::Options options = BuiltInCoordinator::HiddenEngineWindows();
    options.chromium_address = BuiltInCoordinator::ChromiumAddress();
    options.profile_dir = profile;
    return options;
  }

  void SetUp() override {
    // The engine was already built with this address when the fixture was constructed. Checking it
    // first gives a plain reason ahead of the checks on the engine.
    ASSERT_FALSE(BuiltInCoordinator::ChromiumAddress().empty()) << "the area's Chromium is not running";
    ASSERT_TRUE(built_.started());
    ASSERT_NE(engine().chromium(), nullptr) << engine().plain_pages_reason();
    server_ = &ixo_test::TestServer::Get();
    ASSERT_TRUE(server_->ok());
    // The server comes from a static Get and is not owned by the fixture, so it is reset before
    // this test adds its own route.
    server_->Reset();
    server_->SetRoute("/start", "header=" + ixo_test::QueryEscape("Content-Type:text/html"),
                      "<!doctype html><title>Start</title><p>downloads");
    window_ = engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "",
                                            server_->HttpUrl("/start"));
    ASSERT_GT(window_, 0);
    ASSERT_TRUE(ixo_test::PumpUntil([&] { return coordinator().shell_table().FindByKey(window_); }));
    // The window was opened with an empty title, so `Start` can only come from the loaded page.
    // Waiting for it keeps the later navigation to the file from racing this first load.
    ASSERT_TRUE(ixo_test::PumpUntil([&] {
      const auto& tabs = engine().FindWindow(window_)->tabs;
      return tabs.size() == 1 && tabs[0].title == "Start";
    }, kPageTimeoutMs));
  }

  IxoCoordinator& coordinator() { return built_.coordinator(); }
  Engine& engine() { return built_.engine(); }
  // A file sent as an attachment, `bytes` long, 64 KB every 100 ms.
  std::string Attachment(const std::string& name, int bytes) {
    // The pace decides how long a test has. 8 << 20 bytes are 8388608, or 128 pieces of 65536, and
    // at one per 100 ms they take about 12.8 seconds. A much smaller file could finish before it
    // is paused or cancelled.
    return server_->HttpUrl("/fixed?len=" + std::to_string(bytes) + "&piece=65536&drip_ms=100" +
                            "&header=" +
                            ixo_test::QueryEscape("Content-Disposition:attachment; filename=" + name));
  }
  // Starts the download in the window's page and waits for its first bytes.
  const Engine::DownloadModel* Start(const std::string& name, int bytes) {
    const std::string url = Attachment(name, bytes);
    // The server marks the file as an attachment, so navigating to it starts a download instead of
    // showing a page.
    engine().NavigateWindow(window_, url.c_str());
    EXPECT_TRUE(ixo_test::PumpUntil([&] {
      const Engine::DownloadModel* d = Named(name);
      return d && d->received > 0;
    }, kPageTimeoutMs)) << "the download never began";
    // A failed wait does not stop the test here, so the result may be null and the callers assert
    // on it.
    return Named(name);
  }
  // Points at the engine's own record, so it should not be held while the list may change; the
  // tests copy the guid and look the record up again. Null when no download has that name, as
  // after a remove.
  const Engine::DownloadModel* Named(const std::string& name) {
    for (const Engine::DownloadModel& d : engine().downloads())
      if (d.name == name) return &d;
    return nullptr;
  }
  // A reply that does not parse gives an empty dictionary, in which `ok` is neither true nor
  // false, so the caller's check fails as well.
  base::DictValue Run(const std::string& verb, const std::string& payload) {
    const std::string text =
        coordinator().services().control_dispatcher().RunVerbText(verb, payload, 0, 0);
    std::optional<base::DictValue> reply = ParseJsonDict(text, 0, kJsonDepthLimit);
    EXPECT_TRUE(reply) << verb << " " << text;
    return reply ? std::move(*reply) : base::DictValue();
  }
  // Gives one JSON member without braces, to be joined by the caller. With window 7 and guid
  // `abc`, the two helpers give `{"windowId":7,"guid":"abc"}`.
  std::string W() { return "\"windowId\":" + std::to_string(window_); }
  // The guid is put in unescaped, so it must not contain a quote or a backslash.
  std::string G(const std::string& guid) { return "\"guid\":\"" + guid + "\""; }
  // Bytes received over `ms` while nothing should come.
  double GrowthOver(const std::string& name, DWORD ms) {
    ixo_test::PumpMessagesFor(400);  // a piece already on its way
    // Read after the short drain, so a piece sent before the pause falls into the starting figure
    // and not into the growth.
    const double before = Named(name)->received;
    ixo_test::PumpMessagesFor(ms);
    return Named(name)->received - before;
  }

  // Must be declared before `built_`, whose initializer reads its path. Members are destroyed in
  // reverse order, so the directory also outlasts the engine that uses it.
  ixo_test::TempDir profile_;
  BuiltInCoordinator built_{WithChromium(profile_.path())};
  ixo_test::TestServer* server_ = nullptr;
  WindowId window_ = 0;
};

TEST_F(DownloadVerbsTest, ARealDownloadIsListedPausedResumedCancelledAndRemoved) {
  const Engine::DownloadModel* d = Start("paused.bin", 8 << 20);
  ASSERT_NE(d, nullptr);
  // Copied, because `d` points at the engine's record and this record is removed before the test
  // ends.
  const std::string guid = d->guid;

  base::DictValue listed = Run("agentSpace.downloads.list", "{" + W() + "}");
  const base::ListValue* downloads = listed.FindList("downloads");
  ASSERT_TRUE(downloads && downloads->size() == 1) << Text(listed);
  EXPECT_EQ(*(*downloads)[0].GetDict().FindString("guid"), guid);
  EXPECT_EQ(*(*downloads)[0].GetDict().FindString("state"), "in_progress");

  // Paused: the bytes stop, and the engine's record says so.
  EXPECT_EQ(Run("agentSpace.downloads.pause", "{" + W() + "," + G(guid) + "}").FindBool("ok"),
            true);
  // At one piece per 100 ms, a pause without effect would let about 15 pieces through in this
  // time.
  EXPECT_EQ(GrowthOver("paused.bin", 1500), 0.0) << "bytes came while paused";
  base::DictValue got = Run("agentSpace.downloads.get", "{" + W() + "," + G(guid) + "}");
  EXPECT_EQ(BoolAt(got, "download.paused"), true) << Text(got);
  // Pausing is a separate flag; the state of a paused download is still `in_progress`.
  EXPECT_EQ(*got.FindStringByDottedPath("download.state"), "in_progress");
  // Less than the full size, which rules out that the bytes stopped because the file was complete.
  EXPECT_LT(NumberAt(got, "download.received").value_or(0), 8 << 20);

  // Resumed: they come again.
  EXPECT_EQ(Run("agentSpace.downloads.resume", "{" + W() + "," + G(guid) + "}").FindBool("ok"),
            true);
  // Taken after the resume has answered, so bytes that came during the call do not count and the
  // wait needs new ones.
  const double resumed_from = Named("paused.bin")->received;
  EXPECT_TRUE(ixo_test::PumpUntil(
      [&] {
        const Engine::DownloadModel* now = Named("paused.bin");
        return now && now->received > resumed_from;
      },
      kPageTimeoutMs))
      << "no bytes after resuming";
  EXPECT_FALSE(Named("paused.bin")->paused);

  // These calls rely on the download running again and not yet finished. Resuming one that is not
  // paused, or removing one in progress, answers unknown_download although the guid is right.
  const struct {
    const char* verb;
    std::string payload;
    const char* error;
    // An empty text means that only the error is compared.
    const char* message;
  } refused[] = {
      {"agentSpace.downloads.resume", "{" + W() + "," + G(guid) + "}", "unknown_download", ""},
      {"agentSpace.downloads.get", "{" + W() + "," + G("no-such-guid") + "}", "unknown_download",
       ""},
      {"agentSpace.downloads.pause", "{" + W() + "," + G("no-such-guid") + "}",
       "unknown_download", ""},
      {"agentSpace.downloads.get", "{" + W() + "}", "invalid_payload",
       "missing required field `guid`"},
      {"agentSpace.downloads.get", "{" + W() + ",\"guid\":\"\"}", "invalid_payload",
       "field `guid` must not be empty"},
      {"agentSpace.downloads.cancel", "{" + W() + ",\"guid\":5}", "invalid_payload",
       "field `guid` must be a string"},
      {"agentSpace.downloads.list", "{\"windowId\":987654}", "window_not_open", ""},
      {"agentSpace.downloads.list", "{\"spaceId\":\"nowhere\"}", "space_not_open", ""},
      {"agentSpace.downloads.list", "{}", "invalid_payload", ""},
      // A running download is not removed.
      {"agentSpace.downloads.remove", "{" + W() + "," + G(guid) + "}", "unknown_download", ""},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(std::string(c.verb) + " " + c.payload);
    const base::DictValue reply = Run(c.verb, c.payload);
    EXPECT_EQ(reply.FindBool("ok"), false) << Text(reply);
    EXPECT_EQ(reply.FindString("error") ? *reply.FindString("error") : "(none)", c.error)
        << Text(reply);
    if (*c.message) {
      EXPECT_EQ(reply.FindString("message") ? *reply.FindString("message") : "(none)", c.message)
          << Text(reply);
    }
  }

  EXPECT_EQ(Run("agentSpace.downloads.cancel", "{" + W() + "," + G(guid) + "}").FindBool("ok"),
            true);
  // The engine's record turns `cancelled` some time after the verb has answered. The wait must
  // come first, since remove refuses a download that is still running.
  ASSERT_TRUE(ixo_test::PumpUntil([&] { return Named("paused.bin")->state == "cancelled"; },
                                  kPageTimeoutMs));
  base::DictValue paused_done =
      Run("agentSpace.downloads.pause", "{" + W() + "," + G(guid) + "}");
  // The record is still there, but a cancelled download can no longer be paused and is answered
  // like an unknown one.
  EXPECT_EQ(*paused_done.FindString("error"), "unknown_download") << Text(paused_done);
  EXPECT_EQ(Run("agentSpace.downloads.remove", "{" + W() + "," + G(guid) + "}").FindBool("ok"),
            true);
  // Remove takes the record out of the engine itself, not only out of what the list verb shows.
  EXPECT_EQ(Named("paused.bin"), nullptr);
  EXPECT_TRUE(Run("agentSpace.downloads.list", "{" + W() + "}").FindList("downloads")->empty());
}

// A real agent through the relay, with the user's leave for user windows,
// pauses and resumes the user's download; without a window it is refused.
TEST_F(DownloadVerbsTest, AnAgentPausesAndResumesTheUsersDownloadWithLeave) {
  IxoCoordinator& c = coordinator();
  c.preferences().SetCdpAgentAccessEnabled(true);
  c.preferences().SetAgentUserSpaceOperationsEnabled(true);
  const Engine::DownloadModel* d = Start("agent.bin", 8 << 20);
  ASSERT_NE(d, nullptr);
  const std::string guid = d->guid;
  IxoControlServer& server =
      static_cast<IxoControlServerHolder&>(c.services().control_server()).server();
  ixo_test::ControlRelay relay(server.pipe_name());
  const std::string at = "{" + W() + "," + G(guid) + "}";
  // A sleep takes a place in the replies too, which makes nine: 0 list, 1 pause, 3 and 5 get, 6
  // resume, 7 the list for a task, 8 cancel. The first sleep lets bytes already on their way
  // arrive before the first reading. The second is the measured gap, in which a running download
  // would gain about 10 pieces, or 655360 bytes.
  std::optional<base::DictValue> out = ixo_test::RunAgentCalls(
      relay.port(), server.token_for_testing(),
      R"([{"type":"agentSpace.downloads.list","payload":{)" + W() + R"(}},)"
      R"({"type":"agentSpace.downloads.pause","payload":)" + at + R"(},)"
      R"({"sleep":1500},)"
      R"({"type":"agentSpace.downloads.get","payload":)" + at + R"(},)"
      R"({"sleep":1000},)"
      R"({"type":"agentSpace.downloads.get","payload":)" + at + R"(},)"
      R"({"type":"agentSpace.downloads.resume","payload":)" + at + R"(},)"
      R"({"type":"agentSpace.downloads.list","payload":{"taskId":"no-task"}},)"
      R"({"type":"agentSpace.downloads.cancel","payload":)" + at + R"(}])");
  ASSERT_TRUE(out);
  SCOPED_TRACE(Text(*out));
  const base::ListValue* replies = out->FindList("replies");
  ASSERT_TRUE(replies && replies->size() == 9u);
  // The return type is spelled out so that the lambda gives a reference into `out` and not a copy
  // of the reply.
  const auto reply = [&](size_t i) -> const base::DictValue& { return (*replies)[i].GetDict(); };
  const base::ListValue* listed = reply(0).FindListByDottedPath("result.downloads");
  ASSERT_TRUE(listed && listed->size() == 1u);
  EXPECT_EQ(*(*listed)[0].GetDict().FindString("guid"), guid);
  EXPECT_EQ(reply(1).FindBool("ok"), true);
  EXPECT_EQ(BoolAt(reply(3), "result.download.paused"), true);
  // A second later the paused download has not grown.
  EXPECT_EQ(NumberAt(reply(3), "result.download.received"),
            NumberAt(reply(5), "result.download.received"));
  EXPECT_EQ(reply(6).FindBool("ok"), true);
  // Refused because the task id names no task; the same agent got its list for the user's window
  // in reply 0.
  EXPECT_EQ(*reply(7).FindStringByDottedPath("error.code"), "unknown_task");
  EXPECT_EQ(reply(8).FindBool("ok"), true);
  // As with the in-process cancel, the record follows the reply, so the state is polled.
  EXPECT_TRUE(ixo_test::PumpUntil([&] { return Named("agent.bin")->state == "cancelled"; },
                                  kPageTimeoutMs));
}

}  // namespace
}  // namespace ixo_client
