// "notification.show": an agent asks the user a yes-or-no question on a
// notification card and gets the card's id at once; the decision reaches the
// agent's session later as a "notification.response" event. UI thread (the
// dispatcher's); the coordinator outlives the dispatcher.
#pragma once

namespace ixo_client {

class IxoControlDispatcher;
class IxoCoordinator;

void RegisterNotificationVerbs(IxoControlDispatcher& dispatcher, IxoCoordinator& coordinator);

}  // namespace ixo_client
