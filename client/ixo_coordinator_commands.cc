// Commands the shell windows, the menus and the settings window ask of the
// coordinator: open the URL rules window, the settings controller's host; and
// the colours of a shell window's toasts.
#include "ixo_coordinator.h"
#include "ixo_coordinator_toast_palette.h"

#include "ixo_space_manager.h"

namespace ixo_client {

IxoSpaceManagerService& IxoCoordinatorUrlRulesHost::SpaceManager() {
  return coordinator_.services().space_manager();
}

IxoUrlRuleRouterService& IxoCoordinatorUrlRulesHost::UrlRuleRouter() {
  return coordinator_.services().url_rule_router();
}

std::string IxoCoordinatorUrlRulesHost::ProfileNameById(const std::string& id) {
  for (const ProfileEntry& entry : coordinator_.services().profiles().ListProfiles()) {
    if (entry.id == id) return entry.name;
  }
  return std::string();
}

// A toast speaks for its window and comes in its colours: a dark window gets a
// dark toast.
IxoPalette ShellToastPalette(IxoNeighbourServices& services, IxoPreferences& preferences,
                             const IxoHostedShell& shell) {
  IxoSpaceManager* manager = services.space_manager().manager();
  return manager ? *manager->PaletteForSpace(shell.CurrentSpaceId()) : preferences.Palette();
}

void IxoCoordinator::OpenUrlRules(HWND owner) { ShowUrlRulesWindow(url_rules_host_, owner); }

// --- The settings controller's host ------------------------------------------

namespace {

class SettingsHost final : public IxoCoordinatorHostObject<IxoSettingsControllerHost> {
 public:
  using IxoCoordinatorHostObject::IxoCoordinatorHostObject;

  ixo_framework::IxoFramework* framework() const override { return c_.framework(); }
  IxoNeighbourServices& services() override { return c_.services(); }
  IxoPreferences& preferences() override { return c_.preferences(); }
  void AddListener(IxoCoordinatorListener* listener) override { c_.AddListener(listener); }
  void RemoveListener(IxoCoordinatorListener* listener) override { c_.RemoveListener(listener); }
  void TrackDict(const std::string& module, const std::string& event,
                 base::DictValue properties) override {
    c_.TrackDict(module, event, std::move(properties));
  }

  IxoSyncKeyService* SyncKeyService() const override { return c_.sync().key_service(); }
  void OpenSyncSetup(HWND owner) override { c_.sync().OpenSetup(owner); }
  void SignOut() override { c_.account().SignOut(); }

  bool DeleteProfile(const std::string& profile_id) override {
    return c_.profiles_host().DeleteProfile(profile_id);
  }
  bool IsProfileInUse(const std::string& profile_id) override {
    return c_.profiles_host().IsProfileInUse(profile_id);
  }
  void OpenUrlRules(HWND owner) override { c_.OpenUrlRules(owner); }
  bool OpenLibrary() override { return c_.OpenLibrary(); }
};

}  // namespace

IxoCoordinatorHostPtr<IxoSettingsControllerHost> MakeSettingsHost(IxoCoordinator& c) {
  return MakeCoordinatorHost<SettingsHost>(c);
}

}  // namespace ixo_client
