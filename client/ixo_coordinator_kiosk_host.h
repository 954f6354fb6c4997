// The coordinator as its kiosk windows' host: the Spaces they offer, the
// visible profiles, the current and the first incognito Space, and the page
// move. Made once per coordinator; UI thread only.
#pragma once

#include <memory>

#include "ixo_kiosk_window.h"

namespace ixo_client {

class IxoCoordinator;

std::unique_ptr<IxoKioskHost> MakeCoordinatorKioskHost(IxoCoordinator& coordinator);

}  // namespace ixo_client
