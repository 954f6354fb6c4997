#include "ixo_verbs_feedback.h"

#include "ixo_app_windows_access.h"
#include "ixo_feedback_outbox_access.h"
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_verb_registry.h"

namespace ixo_client {

void RegisterFeedbackVerbs(IxoControlDispatcher& dispatcher, IxoFeedbackOutboxAccess& outbox,
                           IxoFeedbackWindowAccess& form) {
  IxoFeedbackOutboxAccess* queued = &outbox;
  IxoFeedbackWindowAccess* window = &form;
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.feedback.status",
                             [queued, window](const IxoVerbContext&) {
    base::DictValue answer =
        ParseJsonDict(queued->StatusJson(), 0, kJsonDepthLimit).value_or(base::DictValue());
    answer.Set("form",
               ParseJsonDict(window->StateJson(), 0, kJsonDepthLimit).value_or(base::DictValue()));
    return IxoVerbResult::Ok(std::move(answer));
  });
}

}  // namespace ixo_client
