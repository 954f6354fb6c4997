/*
 * Each call looks up the setup window afresh through CurrentSyncSetupWindow() instead of holding
 * it between calls. Opening and driving both finish with the status answer, so the caller sees the
 * resulting page without a second request.
 */
#include "ixo_verbs_sync_setup.h"

#include <optional>
#include <string>
#include <utility>

#include "ixo_json_reader.h"
#include "ixo_sync_controller.h"
#include "ixo_sync_setup_window.h"
#include "ixo_verb_registry.h"

namespace ixo_client {

namespace {

IxoVerbResult Refused(const std::string& reason) {
  return IxoVerbResult::ErrorWithReason(IxoVerbErrorCode::kInvalidPayload, reason);
}

IxoVerbResult SetupStatus() {
  IxoSyncSetupWindow* window = CurrentSyncSetupWindow();
  if (!window) return Refused("not_open");
  // State text that does not parse as a dictionary leaves an answer holding hwnd alone.
  base::DictValue answer;
  if (std::optional<base::DictValue> state = ParseJsonDict(window->AutomationStateJson(), 0, 200)) {
    answer = std::move(*state);
  }
  answer.Set("hwnd", static_cast<double>(reinterpret_cast<intptr_t>(window->Hwnd())));
  return IxoVerbResult::Ok(std::move(answer));
}

}  // namespace

void RegisterSyncSetupVerbs(IxoControlDispatcher& dispatcher, IxoSyncController& sync) {
  // The open handler keeps this raw pointer, so the controller must outlive the dispatcher's
  // handlers.
  IxoSyncController* c = &sync;
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.sync.setup.open", [c](const IxoVerbContext&) {
    if (!c->key_service()) return Refused("no_key_layer");
    c->OpenSetup(nullptr);
    return SetupStatus();
  });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.sync.setup.status",
                             [](const IxoVerbContext&) { return SetupStatus(); });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.sync.setup.drive", [](const IxoVerbContext& v) {
    IxoSyncSetupWindow* window = CurrentSyncSetupWindow();
    if (!window) return Refused("not_open");
    const std::string value = v.args.GetString("value");
    const std::string action = v.args.GetString("action");
    const std::string error = window->RunAutomationAction(action, value);
    if (!error.empty()) return Refused(error);
    // The action may have closed the window, so it is looked up again; `window` must not be used
    // after RunAutomationAction.
    if (!CurrentSyncSetupWindow()) {
      base::DictValue closed;
      closed.Set("closed", true);
      return IxoVerbResult::Ok(std::move(closed));
    }
    return SetupStatus();
  });
}

}  // namespace ixo_client
