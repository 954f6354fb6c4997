// The coordinator as its kiosk windows' host: the Spaces they offer, the
// visible profiles, the current and the first incognito Space, and moving a
// kiosk's page into a Space. Made with the first kiosk window; UI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ixo_kiosk_window.h"

namespace ixo_client {

class IxoCoordinator;

class IxoCoordinatorKioskHost final : public IxoKioskHost {
 public:
  // `alive` is the coordinator's own token, cleared when its destruction
  // begins: a page move still waiting then is dropped, never run.
  IxoCoordinatorKioskHost(IxoCoordinator& c, std::weak_ptr<IxoCoordinator*> alive)
      : c_(c), alive_(std::move(alive)) {}
  IxoCoordinatorKioskHost(const IxoCoordinatorKioskHost&) = delete;
  IxoCoordinatorKioskHost& operator=(const IxoCoordinatorKioskHost&) = delete;

  std::vector<SpaceListEntry> SpaceList() override;
  std::vector<std::string> ProfileEntries() override;
  // The first live shell window's Space unless incognito, else the default one.
  std::string CurrentSpaceId() override;
  std::string FirstOrNewIncognitoSpace() override;
  // Routes the page into the Space once a user window can exist, while the
  // kiosk is still open and the coordinator alive.
  void MoveKioskPageToSpace(ixo_framework::WindowId window, const std::string& space,
                            const std::string& url) override;
  void TrackKioskMove() override;

 private:
  IxoCoordinator& c_;
  std::weak_ptr<IxoCoordinator*> alive_;
};

}  // namespace ixo_client
