#include "ixo_verbs_import.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ixo_import_controller.h"
#include "ixo_control_dispatcher.h"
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

IxoVerbResult Answer(IxoImportController& controller, const std::string& error) {
  if (!error.empty()) return IxoVerbResult::ErrorWithReason(IxoVerbErrorCode::kInvalidPayload, error);
  return IxoVerbResult::Ok(ImportStatus(controller));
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
  // Held by the handler, which the dispatcher owns: a late answer finds it
  // expired once the dispatcher went.
  auto alive = std::make_shared<int>(0);
  IxoControlDispatcher* d = &dispatcher;
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.import.drive",
                             [c, d, alive](const IxoVerbContext& v) {
    IxoImportWindow* window = IxoImportWindow::Current();
    if (!window) return IxoVerbResult::ErrorWithReason(IxoVerbErrorCode::kInvalidPayload, "not_open");
    const std::string value = v.args.GetString("value");
    const std::string action = v.args.GetString("action");
    auto id = std::make_shared<int64_t>(0);
    IxoImportWindow::AnswerLater later = [c, d, id, weak = std::weak_ptr<int>(alive)](
                                             const std::string& error) {
      if (weak.expired()) return;
      d->CompletePendingReply(*id, Answer(*c, error).ToJsonText());
    };
    const std::string error = window->AutomationAction(action, value, &later);
    if (!later) {
      *id = d->BeginPendingReply(false, false);
      return IxoVerbResult::Pending(static_cast<int32_t>(*id));
    }
    return Answer(*c, error);
  });
}

}  // namespace ixo_client
