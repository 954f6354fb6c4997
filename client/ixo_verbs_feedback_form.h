// The feedback form verbs: "agentSpace.feedback.open" opens the form for a
// shell window's page as Help, Report an Issue does, "agentSpace.feedback.form"
// fills and sends the open form, and "agentSpace.feedback.setAccount" gives a
// machine without a signed-in account a substitute identity for its reports
// (the test rig only). UI thread (the dispatcher's).
#pragma once

namespace ixo_client {

class IxoControlDispatcher;
class IxoWindowsController;

void RegisterFeedbackFormVerbs(IxoControlDispatcher& dispatcher, IxoWindowsController& windows);

}  // namespace ixo_client
