#include "ixo_verbs_import.h"

#include <optional>

#include "ixo_import_controller.h"
#include "ixo_import_window.h"
#include "ixo_json_reader.h"
#include "ixo_verb_registry.h"

namespace ixo_client {

namespace {

base::DictValue ImportStatus(IxoImportController& controller) {
  base::DictValue answer;
  IxoImportWindow* window = IxoImportWindow::Current();
  if (window) {
    if (std::optional<base::DictValue> state =
            ParseJsonDict(window->AutomationState(), 0, 200)) {
      answer = std::move(*state);
    }
    answer.Set("hwnd", static_cast<double>(reinterpret_cast<intptr_t>(window->Hwnd())));
  }
  answer.Set("open", window != nullptr);
  answer.Set("running", controller.import().IsImportBusy());
  return answer;
}

}  // namespace

void RegisterImportVerbs(IxoControlDispatcher& dispatcher, IxoImportController& controller) {
  IxoImportController* c = &controller;
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.import.open", [c](const IxoVerbContext&) {
    c->import().OpenImportWindow();
    return IxoVerbResult::Ok(ImportStatus(*c));
  });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.import.status", [c](const IxoVerbContext&) {
    return IxoVerbResult::Ok(ImportStatus(*c));
  });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.import.drive", [c](const IxoVerbContext& v) {
    IxoImportWindow* window = IxoImportWindow::Current();
    if (!window) return IxoVerbResult::ErrorWithReason(IxoVerbErrorCode::kInvalidPayload, "not_open");
    const std::string value = v.args.GetString("value");
    const std::string action = v.args.GetString("action");
    const std::string error = window->AutomationAction(action, value);
    if (!error.empty()) return IxoVerbResult::ErrorWithReason(IxoVerbErrorCode::kInvalidPayload, error);
    return IxoVerbResult::Ok(ImportStatus(*c));
  });
}

}  // namespace ixo_client
