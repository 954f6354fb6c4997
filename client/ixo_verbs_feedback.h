// The feedback automation verb: "agentSpace.feedback.status" answers the
// outbox's status report with the open form's state under "form". UI thread
// (the dispatcher's).
#pragma once

namespace ixo_client {

class IxoControlDispatcher;
class IxoFeedbackOutboxAccess;
class IxoFeedbackWindowAccess;

// `outbox`, `form`: not owned; outlive the dispatcher.
void RegisterFeedbackVerbs(IxoControlDispatcher& dispatcher, IxoFeedbackOutboxAccess& outbox,
                           IxoFeedbackWindowAccess& form);

}  // namespace ixo_client
