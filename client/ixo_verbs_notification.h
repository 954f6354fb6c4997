// "notification.show": an agent asks the user a yes-or-no question on a
// notification card and gets the card's id at once; the decision reaches the
// agent's session later as a "notification.response" event. UI thread (the
// dispatcher's); the services outlive the dispatcher.
#pragma once

namespace ixo_client {

class IxoControlDispatcher;
class IxoNeighbourServices;

void RegisterNotificationVerbs(IxoControlDispatcher& dispatcher, IxoNeighbourServices& services);

}  // namespace ixo_client
