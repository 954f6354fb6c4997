// The verbs on an agent task's window, called in-process as the client and
// the test rig call them and by a real agent through the relay: their
// argument sentences, their effects on the task's windows, overlay, record
// and files, and the checks that keep an agent to its own task.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "control_peers/ixo_control_peers_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_agent_overlay.h"
#include "ixo_agent_space_manager.h"
#include "ixo_control_dispatcher_holder.h"
#include "ixo_control_server_holder.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_shell_window.h"
#include "ixo_surface_service.h"
#include "ixo_text_conversion.h"
#include "ixo_window_request.h"

namespace ixo_client {
namespace {

std::string Text(const base::DictValue& dict) {
  return WriteJsonToString(dict, kJsonDepthLimit).value_or("?");
}

base::DictValue Parse(const std::string& text) {
  std::optional<base::DictValue> dict = ParseJsonDict(text, 0, kJsonDepthLimit);
  return dict ? std::move(*dict) : base::DictValue();
}

IxoAgentSpaceManager& ManagerOf(IxoCoordinator& coordinator) {
  return *dynamic_cast<IxoAgentSpaceManager*>(&coordinator.services().agent_spaces());
}

IxoControlDispatcher& DispatcherOf(IxoCoordinator& coordinator) {
  return *static_cast<IxoControlDispatcherHolder&>(coordinator.services().control_dispatcher())
              .dispatcher();
}

IxoControlServer& ServerOf(IxoCoordinator& coordinator) {
  return static_cast<IxoControlServerHolder&>(coordinator.services().control_server()).server();
}

// A task the client itself owns, with its agent window.
bool StartRigTask(IxoCoordinator& coordinator, const std::string& task_id) {
  IxoAgentConnection internal;
  internal.capability = IxoAgentConnections::kInternalCapability;
  DispatcherOf(coordinator).connections().RecordTaskOwner(internal, task_id);
  WindowRequest request;
  request.task_id = task_id;
  request.agent_name = "rig";
  if (coordinator.window_hosting().RequestBrowser(WindowRequestKind::kAgentTask, "Default", false,
                                                  0, std::move(request)) == 0) {
    return false;
  }
  return ixo_test::PumpMessagesUntil(
      [&] { return ManagerOf(coordinator).FindTask(task_id) != nullptr; }, 10'000);
}

std::vector<std::string> TabUrls(ixo_engine::IxoStandInFramework& engine, int64_t window) {
  std::vector<std::string> urls;
  const ixo_framework::EngineWindowRecord* record = engine.GetWindowSnapshot(window, false);
  for (uint64_t i = 0; record && i < record->tab_count; ++i) {
    urls.push_back(record->tabs[i].url ? record->tabs[i].url : "");
  }
  return urls;
}

bool HasUrl(const std::vector<std::string>& urls, const std::string& url) {
  for (const std::string& u : urls) {
    if (u == url) return true;
  }
  return false;
}

bool IsPngFile(const std::string& path) {
  FILE* file = _wfopen(Utf8ToWide(path).c_str(), L"rb");
  if (!file) return false;
  unsigned char head[8] = {};
  const size_t read = fread(head, 1, sizeof(head), file);
  fclose(file);
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return read == 8 && memcmp(head, kSignature, 8) == 0;
}

struct Case {
  const char* verb;
  const char* payload;
  const char* error;    // the reply's error name
  const char* message;  // the validation sentence, "" when none
};

// Bad arguments each answer their sentence and an unknown task its name,
// before anything is touched.
TEST(IxoAgentWindowVerbsTest, BadArgumentsAndUnknownTasksAreRefusedWithTheirSentences) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  ASSERT_TRUE(StartRigTask(coordinator, "win-task"));
  const int64_t window = ManagerOf(coordinator).FindTask("win-task")->windowId;
  const std::vector<std::string> before = TabUrls(built.engine(), window);
  const Case cases[] = {
      {"agentSpace.openTab", R"({"taskId":"win-task"})", "invalid_payload",
       "missing required field `url`"},
      {"agentSpace.openTab", R"({"taskId":"win-task","url":""})", "invalid_payload",
       "field `url` must not be empty"},
      {"agentSpace.openTab", R"({"taskId":"win-task","url":7})", "invalid_payload",
       "field `url` must be a string"},
      {"agentSpace.openTab", R"({"taskId":"nobody","url":"https://a.test/"})", "unknown_task", ""},
      {"agentSpace.cursor", R"({"taskId":"win-task","x":1})", "invalid_payload",
       "missing required field `y`"},
      {"agentSpace.cursor", R"({"taskId":"win-task","x":"1","y":2})", "invalid_payload",
       "field `x` must be a number"},
      {"agentSpace.cursor", R"({"taskId":"nobody","x":1,"y":2})", "unknown_task", ""},
      {"agentSpace.effect", R"({"taskId":"win-task","x":1})", "invalid_payload",
       "missing required field `kind`"},
      {"agentSpace.effect", R"({"taskId":"win-task","kind":"click","dy":true})", "invalid_payload",
       "field `dy` must be a number"},
      {"agentSpace.effect", R"({"taskId":"nobody","kind":"click"})", "unknown_task", ""},
      {"agentSpace.captureWindow", R"({"taskId":"win-task","outPath":3})", "invalid_payload",
       "field `outPath` must be a string"},
      {"agentSpace.captureWindow", R"({"taskId":"nobody"})", "unknown_task", ""},
      {"agentSpace.panelSize", R"({"taskId":"nobody"})", "unknown_task", ""},
      {"agentSpace.readerDocument", R"({"taskId":"win-task","includeHTML":"no"})",
       "invalid_payload", "field `includeHTML` must be a boolean"},
      {"agentSpace.resolveTabIds", R"({"targetIds":"a"})", "invalid_payload",
       "field `targetIds` must be a list"},
      {"agentSpace.getJavaScriptDialogState", R"({})", "invalid_payload",
       "missing required field `targetId`"},
      {"agentSpace.getJavaScriptDialogState", R"({"targetId":"no-such-target"})",
       "unknown_target", ""},
      {"agentSpace.handleJavaScriptDialog", R"({"targetId":"t","accept":"yes"})",
       "invalid_payload", "field `accept` must be a boolean"},
      {"agentSpace.handleJavaScriptDialog", R"({"targetId":"no-such-target","accept":true})",
       "unknown_target", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.verb) + " " + c.payload);
    const base::DictValue reply = Parse(
        coordinator.services().control_dispatcher().RunVerbText(c.verb, c.payload, 0, 0));
    EXPECT_EQ(reply.FindBool("ok"), false) << Text(reply);
    const std::string* error = reply.FindString("error");
    EXPECT_EQ(error ? *error : "", c.error) << Text(reply);
    const std::string* message = reply.FindString("message");
    EXPECT_EQ(message ? *message : "", c.message) << Text(reply);
  }
  EXPECT_EQ(TabUrls(built.engine(), window), before) << "a refused call opened a tab";
}

// The task's verbs reach its window, its watcher's overlay, its record and
// the disk; a dialog-less page and a non-string target id answer as such.
TEST(IxoAgentWindowVerbsTest, TheTasksWindowOverlayRecordAndCaptureFollowTheVerbs) {
  BuiltInCoordinator built(ixo_engine::IxoStandInFramework::Options(),
                           [] { return GetTickCount64(); });
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  coordinator.set_access_mode_for_testing(2);
  IxoControlDispatcherService& verbs = coordinator.services().control_dispatcher();
  const auto run = [&](const char* verb, const std::string& payload) {
    return Parse(verbs.RunVerbText(verb, payload, 0, 0));
  };
  const ixo_framework::WindowId user_window = built.engine().OpenWindowForTesting(
      ixo_framework::kUser, "Default", "Page", "https://page.test/");
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return coordinator.shell_table().FindByKey(user_window) != nullptr; },
      "the shell window of the user's engine window"));
  auto* user = dynamic_cast<IxoShellWindow*>(coordinator.shell_table().FindByKey(user_window));
  ASSERT_NE(user, nullptr);
  SetWindowPos(user->window_handle(), HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
  SetForegroundWindow(user->window_handle());
  EXPECT_TRUE(ixo_test::WaitForForeground(user->window_handle()));
  ASSERT_TRUE(StartRigTask(coordinator, "win-task"));
  IxoAgentSpaceManager& manager = ManagerOf(coordinator);
  const int64_t task_window = manager.FindTask("win-task")->windowId;

  // openTab lands in the task's own window, not the user's.
  base::DictValue reply =
      run("agentSpace.openTab", R"({"taskId":"win-task","url":"https://opened.test/a"})");
  EXPECT_EQ(Text(reply), R"({"ok":true})");
  EXPECT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return HasUrl(TabUrls(built.engine(), task_window), "https://opened.test/a"); },
      5'000))
      << "the task's window got no tab";
  EXPECT_FALSE(HasUrl(TabUrls(built.engine(), user_window), "https://opened.test/a"));

  // A page the engine cannot distil completes the reader's pending reply
  // with unknown_target; the pending slot keeps the document flag.
  reply = run("agentSpace.readerDocument", R"({"taskId":"win-task"})");
  const std::optional<int> pending = reply.FindInt("pendingReply");
  ASSERT_TRUE(pending) << Text(reply);
  bool document = false;
  bool include_html = false;
  ASSERT_TRUE(verbs.PendingCallFlags(*pending, &document, &include_html));
  EXPECT_TRUE(document);
  EXPECT_TRUE(include_html);
  EXPECT_EQ(DispatcherOf(coordinator).WaitPendingReply(*pending, 2'000),
            R"({"ok":false,"error":"unknown_target"})");

  // Watched in the user's window: the agent's window lends its browser, which
  // it keeps as its Space's. The panel is that window's page area in CSS
  // pixels, kept in the task's record.
  auto* agent = dynamic_cast<IxoShellWindow*>(coordinator.shell_table().Resolve(task_window));
  ASSERT_NE(agent, nullptr);
  ASSERT_TRUE(agent->IsAgentShell());
  HWND task_browser = agent->host().presented_handle();
  ASSERT_NE(task_browser, nullptr);
  coordinator.agents().WatchTask("win-task", coordinator.agents().ShellIdOf(user));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        return user->HandedOverTask() == "win-task" &&
               user->host().presented_handle() == task_browser;
      },
      "the task's browser to be handed into the user's window"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(user->HandedOverTask(), "win-task") << "the task was not handed into the window";
  EXPECT_EQ(user->host().presented_handle(), task_browser);
  EXPECT_EQ(agent->host().presented_handle(), nullptr);
  EXPECT_TRUE(agent->HostsSpace(manager.FindTask("win-task")->spaceId));
  RECT content{};
  user->ContentBounds(&content);
  const int dpi = user->Dpi();
  const int expect_width = static_cast<int>(((content.right - content.left) * 96.0 + dpi - 1) / dpi);
  const int expect_height =
      static_cast<int>(((content.bottom - content.top) * 96.0 + dpi - 1) / dpi);
  ASSERT_GT(expect_width, 0);
  reply = run("agentSpace.panelSize", R"({"taskId":"win-task"})");
  SCOPED_TRACE(Text(reply));
  EXPECT_EQ(reply.FindInt("width"), expect_width);
  EXPECT_EQ(reply.FindInt("height"), expect_height);
  EXPECT_EQ(manager.FindTask("win-task")->panelWidth, expect_width);
  EXPECT_EQ(manager.FindTask("win-task")->panelHeight, expect_height);

  // While watched, the task's verbs still reach its own engine window, not
  // the watcher's shell that may carry the same number.
  reply = run("agentSpace.openTab", R"({"taskId":"win-task","url":"https://watched.test/a"})");
  EXPECT_EQ(Text(reply), R"({"ok":true})");
  EXPECT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return HasUrl(TabUrls(built.engine(), task_window), "https://watched.test/a"); },
      5'000))
      << "the watched task's window got no tab";
  EXPECT_FALSE(HasUrl(TabUrls(built.engine(), user_window), "https://watched.test/a"));
  reply = run("agentSpace.readerDocument", R"({"taskId":"win-task"})");
  const std::optional<int> watched_pending = reply.FindInt("pendingReply");
  ASSERT_TRUE(watched_pending) << "the watched task was not found: " << Text(reply);
  EXPECT_EQ(DispatcherOf(coordinator).WaitPendingReply(*watched_pending, 2'000),
            R"({"ok":false,"error":"unknown_target"})");

  // The watcher's overlay takes the cursor and the effects it knows.
  Overlay* overlay = CurrentAgentOverlay();
  ASSERT_NE(overlay, nullptr) << "watching showed no overlay";
  ASSERT_EQ(overlay->task_id(), "win-task");
  EXPECT_EQ(Text(run("agentSpace.cursor", R"({"taskId":"win-task","x":120,"y":80})")),
            R"({"ok":true})");
  EXPECT_TRUE(overlay->cursor().placed);
  const float scale = overlay->dpi() / 96.0f;
  EXPECT_FLOAT_EQ(overlay->cursor().targetX, 120 * scale);
  EXPECT_FLOAT_EQ(overlay->cursor().targetY, 80 * scale);
  const size_t effects = overlay->effects().size();
  EXPECT_EQ(Text(run("agentSpace.effect", R"({"taskId":"win-task","kind":"wobble","x":5,"y":5})")),
            R"({"ok":true})");
  EXPECT_EQ(overlay->effects().size(), effects) << "an unknown kind played";
  run("agentSpace.effect", R"({"taskId":"win-task","kind":"click","x":200,"y":150})");
  ASSERT_EQ(overlay->effects().size(), effects + 1) << "the click did not play";
  EXPECT_EQ(overlay->effects().back().kind, 0);
  EXPECT_FLOAT_EQ(overlay->effects().back().x, 200 * scale);
  EXPECT_FLOAT_EQ(overlay->effects().back().y, 150 * scale);
  ASSERT_TRUE(ixo_test::WaitForPainted(user->window_handle()));
  RECT shown{};
  GetWindowRect(user->window_handle(), &shown);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(shown, ixo_test::ExeDir() + L"\\agent-cursor-click.png"));

  // Capture into a named file and into the temporary folder.
  const std::string named = WideToUtf8(ixo_test::ExeDir()) + "\\agent-window-capture.png";
  DeleteFileW(Utf8ToWide(named).c_str());
  base::DictValue payload;
  payload.Set("taskId", "win-task");
  payload.Set("outPath", named);
  reply = run("agentSpace.captureWindow", Text(payload));
  EXPECT_EQ(reply.FindBool("ok"), true) << Text(reply);
  EXPECT_EQ(reply.FindString("path") ? *reply.FindString("path") : "", named);
  EXPECT_TRUE(IsPngFile(named)) << "no PNG at " << named;
  // The page's own capture drawn into the content area.
  const std::string with_page = WideToUtf8(ixo_test::ExeDir()) + "\\agent-window-capture-page.png";
  payload.Set("outPath", with_page);
  payload.Set("webPath", WideToUtf8(ixo_test::ExeDir()) + "\\agent-cursor-click.png");
  reply = run("agentSpace.captureWindow", Text(payload));
  EXPECT_EQ(reply.FindBool("ok"), true) << Text(reply);
  EXPECT_TRUE(IsPngFile(with_page));
  reply = run("agentSpace.captureWindow", R"({"taskId":"win-task"})");
  ASSERT_NE(reply.FindString("path"), nullptr) << Text(reply);
  const std::string temp = *reply.FindString("path");
  wchar_t folder[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, folder);
  EXPECT_EQ(temp.rfind(WideToUtf8(folder) + "ixo-window-", 0), 0u) << temp;
  EXPECT_EQ(temp.substr(temp.size() - 4), ".png");
  EXPECT_TRUE(IsPngFile(temp)) << temp;
  // The name holds the tick count: the next call comes a millisecond later.
  const ULONGLONG captured_by = GetTickCount64();
  ASSERT_TRUE(ixo_test::WaitForState([&] { return GetTickCount64() > captured_by; },
                                     "the tick count to move on"));
  reply = run("agentSpace.captureWindow", R"({"taskId":"win-task"})");
  ASSERT_NE(reply.FindString("path"), nullptr) << Text(reply);
  EXPECT_NE(*reply.FindString("path"), temp) << "a later capture reused the name";
  DeleteFileW(Utf8ToWide(temp).c_str());
  DeleteFileW(Utf8ToWide(*reply.FindString("path")).c_str());

  // Each target id gets its own entry; a non-string one gets -1.
  reply = run("agentSpace.resolveTabIds", R"({"targetIds":["no-such-target",5]})");
  const base::ListValue* ids = reply.FindList("tabIds");
  ASSERT_NE(ids, nullptr) << Text(reply);
  ASSERT_EQ(ids->size(), 2u);
  EXPECT_EQ((*ids)[0].GetIfInt(), 0) << "the engine knows no such target";
  EXPECT_EQ((*ids)[1].GetIfInt(), -1);
  EXPECT_EQ(Text(run("agentSpace.resolveTabIds", "{}")), R"({"ok":true,"tabIds":[]})");

  // Ending the watch gives the browser back to the agent's window, which
  // presents it again; the record's size is left for the next call.
  coordinator.agents().EndWatch(std::string());
  EXPECT_TRUE(ixo_test::PumpMessagesUntil(
      [&] {
        return agent->host().presented_handle() == task_browser &&
               GetParent(task_browser) == agent->window_handle();
      },
      5'000))
      << "the agent's window did not take its browser back";
  EXPECT_NE(GetWindowLongPtrW(task_browser, GWL_STYLE) & WS_VISIBLE, 0);
  EXPECT_NE(user->host().presented_handle(), task_browser);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(CurrentAgentOverlay(), nullptr);
  reply = run("agentSpace.cursor", R"({"taskId":"win-task","x":1,"y":1})");
  EXPECT_EQ(Text(reply), R"({"ok":true})") << "an unwatched task's cursor is no failure";

  // With no user window showing the task any more, the kept size answers.
  user->CloseShell();
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return coordinator.shell_table().FindByKey(user_window) == nullptr; }, 5'000));
  reply = run("agentSpace.panelSize", R"({"taskId":"win-task"})");
  EXPECT_EQ(reply.FindInt("width"), expect_width) << Text(reply);
  EXPECT_EQ(reply.FindInt("height"), expect_height) << Text(reply);
}

// With the companion extension ready, the reader verbs have it distil the
// task's active tab, and its result answers the waiting call in the
// article's or the document's shape.
TEST(IxoAgentWindowVerbsTest, TheCompanionExtensionDistilsTheTasksTabForTheReaderVerbs) {
  ixo_test::TempDir profile;
  ixo_test::WriteFileBytes(
      profile.Child(L"companion-extension.jsonl"),
      R"({"on":"ping","send":"reader.state","payload":"{\"tabId\":0,\"active\":false}"})" "\n"
      R"({"on":"reader.extract","send":"reader.extractResult","payload":)"
      R"("{\"requestId\":\"$requestId\",\"ok\":true,\"article\":{\"title\":\"Distilled page\",)"
      R"(\"sourceUrl\":\"https://article.test/\",\"contentHtml\":\"<p>Body text</p>\"}}"})" "\n");
  ixo_engine::IxoStandInFramework::Options options = BuiltInCoordinator::HiddenEngineWindows();
  options.profile_dir = profile.path();
  BuiltInCoordinator built(options);
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  ASSERT_TRUE(StartRigTask(coordinator, "read-task"));
  IxoControlDispatcherService& verbs = coordinator.services().control_dispatcher();
  auto* surfaces = dynamic_cast<IxoSurfaceService*>(&coordinator.services().surfaces());
  ASSERT_NE(surfaces, nullptr);
  const auto read = [&](const char* verb) {
    const base::DictValue first = Parse(verbs.RunVerbText(verb, R"({"taskId":"read-task"})", 0, 0));
    const std::optional<int> pending = first.FindInt("pendingReply");
    if (!pending) return first.Clone();
    // The extension answers through the engine's messages.
    ixo_test::PumpMessagesUntil([&] { return surfaces->reader().pending_extracts() == 0; }, 5'000);
    return Parse(DispatcherOf(coordinator).WaitPendingReply(*pending, 2'000));
  };
  // Before the extension has spoken, the engine is asked and cannot distil.
  base::DictValue answer = read("agentSpace.readerArticle");
  EXPECT_EQ(Text(answer), R"({"error":"unknown_target","ok":false})");

  ASSERT_TRUE(built.engine().SendToExtension("ping", "{}"));
  // The extension answers through the engine's posted messages.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  answer = read("agentSpace.readerArticle");
  SCOPED_TRACE(Text(answer));
  EXPECT_EQ(answer.FindBool("ok"), true);
  EXPECT_EQ(answer.FindString("title") ? *answer.FindString("title") : "", "Distilled page");
  EXPECT_EQ(answer.FindString("sourceURL") ? *answer.FindString("sourceURL") : "",
            "https://article.test/");
  EXPECT_NE(Text(answer).find("Body text"), std::string::npos);
  EXPECT_EQ(answer.FindString("document"), nullptr);
  answer = read("agentSpace.readerDocument");
  EXPECT_EQ(answer.FindBool("ok"), true) << Text(answer);
  const std::string* document = answer.FindString("document");
  ASSERT_NE(document, nullptr) << Text(answer);
  EXPECT_NE(document->find("Body text"), std::string::npos) << *document;
  EXPECT_NE(document->find("Distilled page"), std::string::npos) << *document;
}

const base::DictValue* ReplyAt(const base::DictValue& out, size_t i) {
  const base::ListValue* replies = out.FindList("replies");
  return replies && i < replies->size() ? (*replies)[i].GetIfDict() : nullptr;
}

std::string ErrorCode(const base::DictValue* reply) {
  const std::string* code = reply ? reply->FindStringByDottedPath("error.code") : nullptr;
  return code ? *code : std::string("(none)");
}

// A page's dialog as the engine reports it reads as open, type and message
// only when the engine found the target; an answer reaches the engine with
// the prompt text only when one was given.
TEST(IxoAgentWindowVerbsTest, APagesDialogIsReadAndAnsweredAsTheEngineReportsIt) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoControlDispatcherService& verbs = built.coordinator().services().control_dispatcher();
  ixo_engine::IxoStandInFramework& engine = built.engine();
  const struct {
    const char* engine_state;  // "" when the engine knows no dialog for it
    const char* reply;
  } states[] = {
      {R"({"found":true,"open":true,"type":"prompt","message":"Your name?"})",
       R"({"message":"Your name?","ok":true,"open":true,"type":"prompt"})"},
      {R"({"found":true})", R"({"ok":true,"open":false})"},
      {R"({"found":true,"open":"yes","type":3,"message":"m"})",
       R"({"message":"m","ok":true,"open":false})"},
      {R"({"open":true,"type":"alert"})", R"({"error":"unknown_target","ok":false})"},
      {R"({"found":false,"open":true})", R"({"error":"unknown_target","ok":false})"},
      {"not json", R"({"error":"unknown_target","ok":false})"},
      {"", R"({"error":"unknown_target","ok":false})"},
  };
  for (const auto& c : states) {
    SCOPED_TRACE(c.engine_state);
    engine.SetJavaScriptDialogForTesting("page-1", c.engine_state);
    EXPECT_EQ(verbs.RunVerbText("agentSpace.getJavaScriptDialogState", R"({"targetId":"page-1"})",
                                0, 0),
              c.reply);
  }

  engine.SetJavaScriptDialogForTesting("page-1", R"({"found":true,"open":true,"type":"prompt"})");
  EXPECT_EQ(verbs.RunVerbText("agentSpace.handleJavaScriptDialog",
                              R"({"targetId":"page-1","accept":true,"promptText":"Ada"})", 0, 0),
            R"({"handled":true,"ok":true})");
  EXPECT_EQ(verbs.RunVerbText("agentSpace.getJavaScriptDialogState", R"({"targetId":"page-1"})",
                              0, 0),
            R"({"ok":true,"open":false})");
  EXPECT_EQ(verbs.RunVerbText("agentSpace.handleJavaScriptDialog", R"({"targetId":"page-1"})", 0,
                              0),
            R"({"handled":true,"ok":true})");
  EXPECT_EQ(verbs.RunVerbText("agentSpace.handleJavaScriptDialog",
                              R"({"targetId":"page-2","accept":true})", 0, 0),
            R"({"error":"unknown_target","ok":false})");
  const auto& answers = engine.dialog_answers();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_TRUE(answers[0].accept);
  EXPECT_EQ(answers[0].prompt_text, std::optional<std::string>("Ada"));
  EXPECT_FALSE(answers[1].accept) << "accept defaults to false";
  EXPECT_EQ(answers[1].prompt_text, std::nullopt) << "an absent prompt text was passed as text";
}

// A real agent drives its own task's window through the relay; another
// owner's task, a capture file of its choosing and a target outside its
// windows are refused before any handler acts.
TEST(IxoAgentWindowVerbsTest, AnAgentDrivesItsOwnTasksWindowAndNoOneElses) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  coordinator.preferences().SetCdpAgentAccessEnabled(true);
  ASSERT_TRUE(StartRigTask(coordinator, "rig-task"));
  IxoAgentSpaceManager& manager = ManagerOf(coordinator);
  const int64_t rig_window = manager.FindTask("rig-task")->windowId;
  IxoControlServer& server = ServerOf(coordinator);
  ixo_test::ControlRelay relay(server.pipe_name());
  std::optional<base::DictValue> out = ixo_test::RunAgentCalls(
      relay.port(), server.token_for_testing(),
      R"([{"type":"agentSpace.create","payload":{"taskId":"own-task","agentName":"codex"}},)"
      R"({"type":"agentSpace.openTab","payload":{"taskId":"own-task","url":"https://own.test/1"}},)"
      R"({"type":"agentSpace.openTab","payload":{"taskId":"rig-task","url":"https://rig.test/1"}},)"
      R"({"type":"agentSpace.cursor","payload":{"taskId":"rig-task","x":1,"y":2}},)"
      R"({"type":"agentSpace.effect","payload":{"taskId":"own-task","kind":"click","x":4}},)"
      R"({"type":"agentSpace.captureWindow","payload":{"taskId":"own-task","outPath":"C:\\x.png"}},)"
      R"({"type":"agentSpace.captureWindow","payload":{"taskId":"own-task"}},)"
      R"({"type":"agentSpace.panelSize","payload":{"taskId":"own-task"}},)"
      R"({"type":"agentSpace.resolveTabIds","payload":{"targetIds":["not-mine",5]}},)"
      R"({"type":"agentSpace.getJavaScriptDialogState","payload":{"targetId":"not-mine"}},)"
      R"({"type":"agentSpace.readerArticle","payload":{"taskId":"own-task"}},)"
      R"({"type":"agentSpace.readerArticle","payload":{"taskId":"rig-task"}}])");
  ASSERT_TRUE(out);
  SCOPED_TRACE(Text(*out));
  const base::DictValue* created = ReplyAt(*out, 0);
  ASSERT_NE(created, nullptr);
  ASSERT_EQ(created->FindBool("ok"), true);
  const AgentSpaceRecord* own = manager.FindTask("own-task");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(ReplyAt(*out, 1)->FindBool("ok"), true);
  EXPECT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return HasUrl(TabUrls(built.engine(), own->windowId), "https://own.test/1"); }, 5'000))
      << "the agent's tab did not open in its window";
  EXPECT_EQ(ErrorCode(ReplyAt(*out, 2)), "not_owner");
  EXPECT_FALSE(HasUrl(TabUrls(built.engine(), rig_window), "https://rig.test/1"));
  EXPECT_EQ(ErrorCode(ReplyAt(*out, 3)), "not_owner");
  EXPECT_EQ(ReplyAt(*out, 4)->FindBool("ok"), true);
  EXPECT_EQ(ErrorCode(ReplyAt(*out, 5)), "test_rig_only");
  EXPECT_EQ(GetFileAttributesW(L"C:\\x.png"), INVALID_FILE_ATTRIBUTES);
  const std::string* path = ReplyAt(*out, 6)->FindStringByDottedPath("result.path");
  ASSERT_NE(path, nullptr) << "the agent's own capture failed";
  EXPECT_TRUE(IsPngFile(*path)) << *path;
  DeleteFileW(Utf8ToWide(*path).c_str());
  const base::DictValue* size = ReplyAt(*out, 7);
  ASSERT_EQ(size->FindBool("ok"), true);
  const base::DictValue* measured = size->FindDict("result");
  ASSERT_NE(measured, nullptr);
  const std::optional<int> width = measured->FindInt("width");
  ASSERT_TRUE(width);
  EXPECT_GT(*width, 0);
  EXPECT_EQ(manager.FindTask("own-task")->panelWidth, *width) << "the size was not kept";
  const base::ListValue* ids = ReplyAt(*out, 8)->FindListByDottedPath("result.tabIds");
  ASSERT_NE(ids, nullptr);
  ASSERT_EQ(ids->size(), 2u);
  EXPECT_EQ((*ids)[0].GetIfInt(), -1) << "a target outside its windows was resolved";
  EXPECT_EQ((*ids)[1].GetIfInt(), -1);
  EXPECT_EQ(ErrorCode(ReplyAt(*out, 9)), "scope_not_allowed");
  // The engine could not distil the page: its finer name is the reason.
  EXPECT_EQ(ErrorCode(ReplyAt(*out, 10)), "invalid_payload");
  const std::string* reason = ReplyAt(*out, 10)->FindStringByDottedPath("error.details.reason");
  EXPECT_EQ(reason ? *reason : "", "unknown_target");
  EXPECT_EQ(ErrorCode(ReplyAt(*out, 11)), "not_owner");
}

}  // namespace
}  // namespace ixo_client
