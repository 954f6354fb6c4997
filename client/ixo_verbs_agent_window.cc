/*
 * Carries out the verbs that touch an agent task's window or a page in it, each as a free function
 * that checks its target, calls the framework, shell or cursor overlay, and returns a result.
 * Handlers that need just the agents controller share one signature and are registered from a
 * table; those that also need the dispatcher, for pending replies or target visibility, are bound
 * one by one. Panel measurements are kept on the task's record, so a later call can answer from
 * them. Reader extraction is the one path that answers later, through a pending reply id.
 */
#include "ixo_verbs_agent_window.h"

#include <windows.h>

#include <optional>
#include <string>

#include "ixo_agent_cursor.h"
#include "ixo_agent_space_manager.h"
#include "ixo_agents_controller.h"
#include "ixo_control_dispatcher.h"
#include "ixo_coordinator_context.h"
#include "ixo_engine_window_cache.h"
#include "ixo_json_reader.h"
#include "ixo_neighbour_services.h"
#include "ixo_placement.h"
#include "ixo_shell_table.h"
#include "ixo_shell_window.h"
#include "ixo_text_conversion.h"
#include "ixo_verb_registry.h"
#include "ixo_windows_controller.h"

namespace ixo_client {

namespace {

IxoVerbResult UnknownTask() { return IxoVerbResult::ErrorNamed("unknown_task"); }
IxoVerbResult NoVisiblePanel() { return IxoVerbResult::ErrorNamed("no_visible_panel"); }

// Null both when there is no space manager and when the id is unknown, so callers give one answer
// for either. The pointer leads to the manager's own record, and writes through it are seen by
// later calls.
AgentSpaceRecord* FindTask(IxoAgentsController& agents, const std::string& task_id) {
  IxoAgentSpaceManager* manager = agents.space_manager();
  return manager ? manager->FindTask(task_id) : nullptr;
}

// Returns 0 when the cache knows no active tab; the reader verb takes 0 to mean that the extension
// cannot be asked.
ixo_framework::TabId ActiveTabOf(IxoAgentsController& agents, ixo_framework::WindowId window) {
  const WindowSnapshotTab* tab = agents.context().window_cache.ActiveTab(window);
  return tab ? tab->tab_id : 0;
}

// CSS pixels rounded up: the page lays out at 96 dpi.
int32_t CssPixels(LONG device_pixels, int dpi) {
  // Adding dpi - 1 before the division makes the truncating cast round up: 1001 pixels at 144 dpi
  // give (96096 + 143) / 144 = 668.3, so 668, where the exact width is 667.3. The dpi must not be
  // zero, which the caller ensures.
  return static_cast<int32_t>((static_cast<double>(device_pixels) * 96 + dpi - 1) / dpi);
}

// Measures the shell's content area in CSS pixels and, given a record, remembers the size there
// for VerbPanelSize. A null shell is fine: the cast yields null and the answer is
// no_visible_panel.
IxoVerbResult MeasurePanel(IxoHostedShell* shell, AgentSpaceRecord* record) {
  auto* window = dynamic_cast<IxoShellWindow*>(shell);
  if (!window || !window->window_handle()) return NoVisiblePanel();
  RECT content{};
  window->ContentBounds(&content);
  // A window that reports no usable dpi is measured at 96, which also keeps the division in
  // CssPixels from dividing by zero.
  const int dpi = window->Dpi() > 0 ? window->Dpi() : 96;
  const int32_t width = CssPixels(content.right - content.left, dpi);
  const int32_t height = CssPixels(content.bottom - content.top, dpi);
  // An empty area is still reported to the caller but must not replace the last usable size on the
  // record.
  if (record && width > 0 && height > 0) {
    record->panelWidth = width;
    record->panelHeight = height;
  }
  base::DictValue data;
  data.Set("width", width);
  data.Set("height", height);
  return IxoVerbResult::Ok(std::move(data));
}

// A missing framework and an unknown task both answer unknown_task. The tab goes to the window
// stored on the task's record; the payload cannot choose another.
IxoVerbResult VerbOpenTab(IxoAgentsController& agents, const IxoVerbContext& c) {
  const AgentSpaceRecord* record = FindTask(agents, c.args.GetString("taskId"));
  ixo_framework::IxoFramework* framework = agents.context().framework;
  if (!record || !framework) return UnknownTask();
  ixo_framework::TabId tab = 0;
  framework->OpenTab(&tab, record->windowId, c.args.GetString("url").c_str());
  return IxoVerbResult::Ok();
}

// Picks the size to report in order: a user window watching the task, the size remembered on the
// record, the foreground shell, then the task's own shell. A target that is not an agent task is
// measured directly and leaves no record behind.
IxoVerbResult VerbPanelSize(IxoAgentsController& agents, const IxoVerbContext& c) {
  if (!c.target.error.empty()) return IxoVerbResult::ErrorNamed(c.target.error);
  const ShellTable& table = agents.context().shell_table;
  IxoHostedShell* shell = table.Find(c.target.shell);
  if (c.target.kind != IxoTargetKind::kAgentTask) {
    return shell ? MeasurePanel(shell, nullptr) : NoVisiblePanel();
  }
  AgentSpaceRecord* record = FindTask(agents, c.target.taskId);
  if (record) {
    // A user window watching the task shows its page to the user.
    for (IxoHostedShell* candidate : table.All()) {
      // Agent shells are passed over, since the size wanted is the one a user sees. A window whose
      // previous handed-over task matches counts too, and the first match in table order wins.
      if (candidate->IsAgentShell()) continue;
      if (candidate->HandedOverTask() == record->taskId ||
          candidate->PreviousHandedOverTask() == record->taskId) {
        shell = candidate;
        break;
      }
    }
  }
  // Reached with the watcher found above, or with the target's own shell when that is a user
  // window; either way the live measurement refreshes the record.
  if (shell && !shell->IsAgentShell()) return MeasurePanel(shell, record);
  if (record && record->panelWidth > 0 && record->panelHeight > 0) {
    base::DictValue data;
    data.Set("width", record->panelWidth);
    data.Set("height", record->panelHeight);
    return IxoVerbResult::Ok(std::move(data));
  }
  // Nobody is watching and no size is remembered, so the foreground shell stands in. Its size is
  // stored on the record, and the next call without a watcher answers from there.
  if (IxoHostedShell* front = agents.windows().ForegroundShellWindow()) shell = front;
  if (!shell) return NoVisiblePanel();
  return MeasurePanel(shell, record);
}

IxoVerbResult VerbCursor(IxoAgentsController& agents, const IxoVerbContext& c) {
  const std::string task_id = c.args.GetString("taskId");
  // Checked first, so no cursor move is issued for an id the manager does not know.
  if (!FindTask(agents, task_id)) return UnknownTask();
  MoveAgentCursor(task_id, c.args.GetDouble("x", 0), c.args.GetDouble("y", 0));
  return IxoVerbResult::Ok();
}

IxoVerbResult VerbEffect(IxoAgentsController& agents, const IxoVerbContext& c) {
  const std::string task_id = c.args.GetString("taskId");
  if (!FindTask(agents, task_id)) return UnknownTask();
  const std::optional<double> x = c.args.GetOptionalDouble("x");
  const std::optional<double> y = c.args.GetOptionalDouble("y");
  // The position counts as given only when both coordinates are present: x = 10 without y passes
  // false, 10, 0.
  AddAgentEffect(task_id, c.args.GetString("kind"), x && y, x.value_or(0), y.value_or(0),
                 c.args.GetDouble("w", 0), c.args.GetDouble("h", 0), c.args.GetDouble("dy", 1.0));
  return IxoVerbResult::Ok();
}

IxoVerbResult VerbCaptureWindow(IxoAgentsController& agents, const IxoVerbContext& c) {
  const std::string task_id = c.args.GetString("taskId");
  std::string out_path = c.args.GetString("outPath");
  if (out_path.empty()) {
    wchar_t folder[261] = {};
    const DWORD length = GetTempPathW(261, folder);
    // GetTempPathW returns 0 on failure and the size it needs when the buffer is too small, so a
    // length above 260 means the folder was not written. On success the path ends in a backslash,
    // and the file name can follow directly.
    if (length == 0 || length > 260) return IxoVerbResult::ErrorNamed("capture_failed");
    out_path = WideToUtf8(std::wstring_view(folder, length)) + "ixo-window-" +
               std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64()) +
               ".png";
  }
  const AgentSpaceRecord* record = FindTask(agents, task_id);
  // A record without a positive window id has nothing to capture and is answered like a missing
  // task.
  if (!record || record->windowId <= 0) return UnknownTask();
  auto* shell =
      dynamic_cast<IxoShellWindow*>(agents.context().shell_table.Resolve(record->windowId));
  if (!shell || !shell->window_handle()) return IxoVerbResult::ErrorNamed("no_window");
  const std::string web_path = c.args.GetString("webPath");
  RECT content{};
  shell->ContentBounds(&content);
  if (!CaptureWindowToPng(shell->window_handle(), content,
                          web_path.empty() ? std::wstring() : Utf8ToWide(web_path),
                          Utf8ToWide(out_path))) {
    return IxoVerbResult::ErrorNamed("capture_failed");
  }
  base::DictValue data;
  // Returned even when the caller chose the path, because without outPath this is the only way to
  // learn the generated name.
  data.Set("path", out_path);
  return IxoVerbResult::Ok(std::move(data));
}

IxoVerbResult VerbReaderArticle(IxoControlDispatcher& dispatcher, IxoAgentsController& agents,
                                const IxoVerbContext& c, bool document) {
  if (!c.target.error.empty()) return IxoVerbResult::ErrorNamed(c.target.error);
  const ixo_framework::WindowId window = c.target.browserId;
  ixo_framework::IxoFramework* framework = agents.context().framework;
  // Tested before the pending reply is opened, so these early failures leave no reply waiting for
  // an answer.
  if (window <= 0 || !framework) return UnknownTask();
  const std::string target_id = c.args.GetString("targetId");
  const int64_t id = dispatcher.BeginPendingReply(document, c.args.GetBool("includeHTML", true));
  // The companion extension distils when it is there; the engine otherwise.
  const ixo_framework::TabId tab = !target_id.empty() ? framework->TabIdForTarget(target_id.c_str())
                                                      : ActiveTabOf(agents, window);
  // The extension is asked only with a real tab id; a targetId in the payload takes precedence
  // over the window's active tab. The reply id is passed along so that the result can be matched
  // to this call.
  const bool by_extension =
      tab > 0 && agents.context().services.surfaces().ExtractReaderForAgent(tab, id);
  // The engine is tried only when the extension did not take the job. If it refuses too, the reply
  // is completed here, since nobody else would answer it, and the caller still gets the pending
  // id.
  if (!by_extension && !framework->ExtractReaderContentForTarget(window, target_id.c_str(), id)) {
    dispatcher.CompletePendingReply(id, R"({"ok":false,"error":"unknown_target"})");
  }
  return IxoVerbResult::Pending(static_cast<int32_t>(id));
}

// Gives one entry per input in the same order, with -1 for what cannot be resolved: three targets
// with the second hidden from the connection give [id, -1, id]. A missing list gives an empty one.
IxoVerbResult VerbResolveTabIds(IxoControlDispatcher& dispatcher, IxoAgentsController& agents,
                                const IxoVerbContext& c) {
  ixo_framework::IxoFramework* framework = agents.context().framework;
  base::ListValue ids;
  if (const base::ListValue* targets = c.args.FindList("targetIds")) {
    for (const base::Value& target : *targets) {
      const std::string* text = target.GetIfString();
      if (!framework || !text || !dispatcher.IsTargetVisible(c.connection, *text)) {
        ids.Append(-1);
      } else {
        ids.Append(static_cast<int>(framework->TabIdForTarget(text->c_str())));
      }
    }
  }
  base::DictValue data;
  data.Set("tabIds", std::move(ids));
  return IxoVerbResult::Ok(std::move(data));
}

IxoVerbResult VerbGetJavaScriptDialogState(IxoAgentsController& agents, const IxoVerbContext& c) {
  ixo_framework::IxoFramework* framework = agents.context().framework;
  if (!framework) return IxoVerbResult::Error(IxoVerbErrorCode::kInvalidPayload);
  // A null answer is parsed as empty text, which is no JSON object, and so ends as unknown_target
  // below.
  const char* text = framework->GetJavaScriptDialogState(c.args.GetString("targetId").c_str());
  std::optional<base::Value> parsed = ParseJson(text ? text : "", 0, 200);
  const base::DictValue* state = parsed ? parsed->GetIfDict() : nullptr;
  // Comparing with true treats a missing "found" like a false one.
  if (!state || state->FindBool("found") != true) {
    return IxoVerbResult::ErrorNamed("unknown_target");
  }
  base::DictValue data;
  data.Set("open", state->FindBool("open") == true);
  if (const std::string* type = state->FindString("type")) data.Set("type", *type);
  if (const std::string* message = state->FindString("message")) data.Set("message", *message);
  return IxoVerbResult::Ok(std::move(data));
}

IxoVerbResult VerbHandleJavaScriptDialog(IxoAgentsController& agents, const IxoVerbContext& c) {
  ixo_framework::IxoFramework* framework = agents.context().framework;
  if (!framework) return IxoVerbResult::Error(IxoVerbErrorCode::kInvalidPayload);
  // Null tells the framework that no prompt text was given, as distinct from an empty text typed
  // into the prompt.
  const std::string* prompt = c.args.FindString("promptText");
  bool handled = false;
  if (!framework->HandleJavaScriptDialog(c.args.GetString("targetId").c_str(),
                                         c.args.GetBool("accept", false),
                                         prompt ? prompt->c_str() : nullptr, &handled)) {
    return IxoVerbResult::ErrorNamed("unknown_target");
  }
  base::DictValue data;
  // A known target with "handled" false is still a success; only the framework's refusal is an
  // error.
  data.Set("handled", handled);
  return IxoVerbResult::Ok(std::move(data));
}

}  // namespace

void RegisterAgentWindowVerbs(IxoControlDispatcher& dispatcher, IxoAgentsController& agents) {
  IxoControlDispatcher* d = &dispatcher;
  IxoAgentsController* a = &agents;
  using Simple = IxoVerbResult (*)(IxoAgentsController&, const IxoVerbContext&);
  // A verb that needs only the controller and the call takes one row here. The lambdas copy the
  // controller pointer, so the controller must outlive the handlers.
  static constexpr std::pair<const char*, Simple> kSimple[] = {
      {"agentSpace.openTab", &VerbOpenTab},
      {"agentSpace.panelSize", &VerbPanelSize},
      {"agentSpace.cursor", &VerbCursor},
      {"agentSpace.effect", &VerbEffect},
      {"agentSpace.captureWindow", &VerbCaptureWindow},
      {"agentSpace.getJavaScriptDialogState", &VerbGetJavaScriptDialogState},
      {"agentSpace.handleJavaScriptDialog", &VerbHandleJavaScriptDialog},
  };
  for (const auto& [name, handler] : kSimple) {
    (void)RegisterRegistryVerb(dispatcher, name,
                               [a, handler](const IxoVerbContext& c) { return handler(*a, c); });
  }
  (void)RegisterRegistryVerb(
      dispatcher, "agentSpace.readerArticle",
      [d, a](const IxoVerbContext& c) { return VerbReaderArticle(*d, *a, c, /*document=*/false); });
  (void)RegisterRegistryVerb(
      dispatcher, "agentSpace.readerDocument",
      [d, a](const IxoVerbContext& c) { return VerbReaderArticle(*d, *a, c, /*document=*/true); });
  (void)RegisterRegistryVerb(
      dispatcher, "agentSpace.resolveTabIds",
      [d, a](const IxoVerbContext& c) { return VerbResolveTabIds(*d, *a, c); });
}

}  // namespace ixo_client
