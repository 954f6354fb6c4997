#include "ixo_coordinator_kiosk_host.h"

#include <string>
#include <vector>

#include "ixo_coordinator.h"
#include "ixo_space_kinds.h"

namespace ixo_client {
namespace {

class CoordinatorKioskHost final : public IxoKioskHost {
 public:
  explicit CoordinatorKioskHost(IxoCoordinator& coordinator) : coordinator_(coordinator) {}
  virtual ~CoordinatorKioskHost() = default;

  std::vector<SpaceListEntry> SpaceList() override {
    IxoSpaceManager* manager = coordinator_.services().space_manager().manager();
    return manager ? manager->SpaceListEntries() : std::vector<SpaceListEntry>{};
  }
  std::vector<std::string> ProfileEntries() override {
    std::vector<std::string> lines;
    for (const ProfileEntry& entry : coordinator_.services().profiles().ListVisibleProfiles()) {
      lines.push_back(entry.id + "\t" + entry.name);
    }
    return lines;
  }
  // The first live shell window's Space unless incognito, else the default one.
  std::string CurrentSpaceId() override {
    for (IxoHostedShell* shell : coordinator_.shell_table().All()) {
      if (!shell->window_handle()) continue;
      const std::string space = shell->CurrentSpaceId();
      if (!space.empty() && !IsIncognitoSpaceId(space)) return space;
      break;
    }
    IxoSpaceManager* manager = coordinator_.services().space_manager().manager();
    return manager ? manager->DefaultSpaceId() : std::string();
  }
  std::string FirstOrNewIncognitoSpace() override {
    IxoSpaceManager* manager = coordinator_.services().space_manager().manager();
    if (!manager) return std::string();
    const std::vector<std::string> ids = manager->IncognitoSpaceIds();
    return ids.empty() ? manager->CreateIncognitoSpace() : ids.front();
  }
  void MoveKioskPageToSpace(ixo_framework::WindowId window, const std::string& space,
                            const std::string& url) override {
    coordinator_.MoveKioskPageToSpace(window, space, url);
  }
  void TrackKioskMove() override {
    coordinator_.Track("kiosk", "kiosk_opened_in_space",
                       "{\"total_spaces\":" + std::to_string(SpaceList().size()) + "}");
  }

 private:
  IxoCoordinator& coordinator_;
};

}  // namespace

std::unique_ptr<IxoKioskHost> MakeCoordinatorKioskHost(IxoCoordinator& coordinator) {
  return std::make_unique<CoordinatorKioskHost>(coordinator);
}

}  // namespace ixo_client
