#include "ixo_verbs_feedback_form.h"

#include <string>
#include <vector>

#include "ixo_account_and_feedback.h"
#include "ixo_app_windows_access.h"
#include "ixo_coordinator_context.h"
#include "ixo_engine_window_cache.h"
#include "ixo_hosted_shell.h"
#include "ixo_neighbour_services.h"
#include "ixo_shell_table.h"
#include "ixo_text_conversion.h"
#include "ixo_verb_registry.h"
#include "ixo_windows_controller.h"

namespace ixo_client {

namespace {

IxoVerbResult FeedbackOpen(IxoWindowsController& windows, const IxoVerbContext& c) {
  // A task's call opens the form over the task's own window.
  const int64_t window =
      c.target.kind != IxoTargetKind::kUser ? c.target.shell : c.args.GetInt64("windowId", 0);
  IxoHostedShell* shell = nullptr;
  if (window != 0) {
    shell = windows.context().shell_table.Resolve(window);
    if (!shell) return IxoVerbResult::Error(IxoVerbErrorCode::kWindowNotOpen);
  } else {
    shell = windows.ForegroundShellWindow();
  }
  if (shell) shell->OpenFeedback();
  const HWND form = windows.context().services.feedback_window().Handle();
  base::DictValue data;
  data.Set("hwnd", static_cast<double>(reinterpret_cast<intptr_t>(form)));
  return IxoVerbResult::Make(form != nullptr, std::move(data));
}

IxoVerbResult FeedbackForm(IxoWindowsController& windows, const IxoVerbContext& c) {
  std::vector<std::wstring> paths;
  for (const std::string& path : c.args.GetStringList("attachFiles")) {
    paths.push_back(Utf8ToWide(path));
  }
  const std::string failed = windows.context().services.feedback_window().RunFormAction(
      c.args.FindString("description"), c.args.FindString("url"), paths,
      c.args.GetBool("send", false));
  if (!failed.empty()) return IxoVerbResult::ErrorNamed(failed);
  return IxoVerbResult::Ok();
}

IxoVerbResult FeedbackSetAccount(IxoWindowsController& windows, const IxoVerbContext& c) {
  IxoAccountAccess& account = windows.context().services.account();
  // The record lets only the test rig through; the account checks it again.
  if (auto* feedback = dynamic_cast<IxoAccountAndFeedback*>(&account)) {
    (void)feedback->SetFeedbackAccountOverride(IxoAutomationCaller::kTestRig,
                                               c.args.GetString("userId"),
                                               c.args.GetString("email"));
  }
  windows.context().services.feedback_window().RefreshAccount();
  for (IxoHostedShell* shell : windows.context().shell_table.All()) {
    shell->RefreshPaneChrome();
    shell->InvalidateBottomBar();
  }
  base::DictValue data;
  data.Set("signedIn", account.IsSignedIn());
  return IxoVerbResult::Ok(std::move(data));
}

}  // namespace

void RegisterFeedbackFormVerbs(IxoControlDispatcher& dispatcher, IxoWindowsController& windows) {
  IxoWindowsController* owner = &windows;
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.feedback.open",
                             [owner](const IxoVerbContext& c) { return FeedbackOpen(*owner, c); });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.feedback.form",
                             [owner](const IxoVerbContext& c) { return FeedbackForm(*owner, c); });
  (void)RegisterRegistryVerb(
      dispatcher, "agentSpace.feedback.setAccount",
      [owner](const IxoVerbContext& c) { return FeedbackSetAccount(*owner, c); });
}

}  // namespace ixo_client
