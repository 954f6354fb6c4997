// Commands the shell windows, the menus and the settings window ask of the
// coordinator: open the URL rules window, the settings controller's host (with
// its Library request); and the colours of a shell window's toasts.
#include "ixo_coordinator.h"
#include "ixo_coordinator_toast_palette.h"

#include "ixo_library_overlay.h"
#include "ixo_shell_window.h"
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
  // What the window paints with, a theme preview or a Space cross-fade included.
  if (IxoShellWindow* window = IxoShellWindow::FromHwnd(shell.window_handle())) {
    return window->CurrentPalette();
  }
  IxoSpaceManager* manager = services.space_manager().manager();
  return manager ? *manager->PaletteForSpace(shell.CurrentSpaceId()) : preferences.Palette();
}

void IxoCoordinatorUrlRulesHost::AddListener(IxoCoordinatorListener* listener) {
  coordinator_.AddListener(listener);
}

void IxoCoordinatorUrlRulesHost::RemoveListener(IxoCoordinatorListener* listener) {
  coordinator_.RemoveListener(listener);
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
  void RefreshProfileNames() override { c_.data_account().RefreshProfileNames(); }
  bool IsProfileInUse(const std::string& profile_id) override {
    return c_.profiles_host().IsProfileInUse(profile_id);
  }
  void OpenUrlRules(HWND owner) override { c_.OpenUrlRules(owner); }
  // The Library on its Spaces over the foreground shell window (else the
  // first live one), brought to the front; false without a shell window.
  bool OpenLibrary() override {
    IxoShellWindow* target = nullptr;
    HWND front = GetForegroundWindow();
    for (IxoHostedShell* shell : c_.shell_table().Live()) {
      auto* window = dynamic_cast<IxoShellWindow*>(shell);
      if (!window || !window->window_handle()) continue;
      if (!target) target = window;
      if (front && (front == window->window_handle() ||
                    GetAncestor(front, GA_ROOT) == window->window_handle())) {
        target = window;
        break;
      }
    }
    if (!target) return false;
    ShowLibraryOverlay(target, kLibrarySpaces);
    target->BringToFront();
    return true;
  }
};

}  // namespace

IxoCoordinatorHostPtr<IxoSettingsControllerHost> MakeSettingsHost(IxoCoordinator& c) {
  return MakeCoordinatorHost<SettingsHost>(c);
}

}  // namespace ixo_client
