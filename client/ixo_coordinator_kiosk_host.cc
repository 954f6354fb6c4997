/*
 * Answers a kiosk window's questions from the coordinator's services as they stand at the moment
 * of the call, keeping no copy between calls. The page move is the one deferred path: it goes
 * through RunAfterRestore and checks again, when it runs, that the coordinator and the kiosk still
 * exist.
 */
#include "ixo_coordinator_kiosk_host.h"

#include <utility>

#include "ixo_coordinator.h"

namespace ixo_client {

std::vector<SpaceListEntry> IxoCoordinatorKioskHost::SpaceList() {
  IxoSpaceManager* manager = c_.services().space_manager().manager();
  return manager ? manager->SpaceListEntries() : std::vector<SpaceListEntry>{};
}

std::vector<std::string> IxoCoordinatorKioskHost::ProfileEntries() {
  std::vector<std::string> lines;
  for (const ProfileEntry& entry : c_.services().profiles().ListVisibleProfiles()) {
    // One line per profile, id and name parted by a tab: id "Default" with name "Work" gives
    // "Default\tWork".
    lines.push_back(entry.id + "\t" + entry.name);
  }
  return lines;
}

// The first user window's: an agent's or a private window shows no Space
// of the user's.
std::string IxoCoordinatorKioskHost::CurrentSpaceId() { return c_.windows().CurrentUserSpaceId(); }

std::string IxoCoordinatorKioskHost::FirstOrNewIncognitoSpace() {
  IxoSpaceManager* manager = c_.services().space_manager().manager();
  if (!manager) return std::string();
  // A listed incognito Space is reused; one is created when the list is empty.
  const std::vector<std::string> ids = manager->IncognitoSpaceIds();
  return ids.empty() ? manager->CreateIncognitoSpace() : ids.front();
}

void IxoCoordinatorKioskHost::MoveKioskPageToSpace(ixo_framework::WindowId window,
                                                   const std::string& space,
                                                   const std::string& url) {
  // The closure captures values and the weak token, not `this`, so it may outlive this host
  // object.
  c_.RunAfterRestore("Kiosk move", [alive = alive_, window, space, url] {
    std::shared_ptr<IxoCoordinator*> self = alive.lock();
    // Two cases end the move: the token itself is gone, or it is still held elsewhere but its
    // pointer has been cleared.
    if (!self || !*self) return;
    IxoCoordinator& coordinator = **self;
    if (!coordinator.shell_table().FindKiosk(window)) return;
    coordinator.services().url_rule_router().Route(space, url, window, window);
  });
}

void IxoCoordinatorKioskHost::TrackKioskMove() {
  c_.Track("kiosk", "kiosk_opened_in_space",
           "{\"total_spaces\":" + std::to_string(SpaceList().size()) + "}");
}

}  // namespace ixo_client
