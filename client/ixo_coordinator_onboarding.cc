// The account controller's host: what the access decision, the onboarding
// gate and the consents ask of the rest of the client, answered over the
// coordinator's public side; and the coordinator's own entry points into them.
#include "ixo_coordinator.h"

#include <set>

#include "ixo_content_blocking_window.h"
#include "ixo_create_space_window.h"
#include "ixo_hosted_shell.h"
#include "ixo_prompt.h"
#include "ixo_space_kinds.h"
#include "ixo_sync_setup_window.h"
#include "ixo_themed_menu.h"
#include "ixo_url_rules_window.h"

namespace ixo_client {

namespace {

class AccountHost final : public IxoCoordinatorHostObject<IxoAccountControllerHost> {
 public:
  using IxoCoordinatorHostObject::IxoCoordinatorHostObject;

  // --- IxoAccountConsentHost
  HWND control_window() const override { return c_.control_window(); }
  void MarkStoreDirty(int bit) override { c_.MarkStoreDirty(bit); }
  void NotifyListeners(uint32_t event) override { c_.NotifyListeners(event); }
  IxoCoordinatorReactions& reactions() override { return c_.reactions(); }

  // --- IxoAccountControllerHost
  void FollowDataAccount() override { c_.data_account().Refresh(); }

  void FollowSyncIdentity() override { c_.RefreshSyncIdentity(); }

  void OpenBrowserAfterAccess() override {
    if (c_.shell_table().FirstLiveId() == 0) c_.window_hosting().RepairColdStart("access granted");
    c_.PublishSpacesAndRules();
    c_.window_lifecycle().ResumeExternalLinks();
    // An agent's card the gate took away sits on a window shown again.
    c_.services().notification_cards().Refresh();
  }

  void AccessChanged() override { c_.NotifyListeners(kEventAccessOrSync); }

  bool RequestLoginBrowser() override {
    WindowRequest request;
    request.kind = WindowRequestKind::kSpaceBrowser;
    request.login_browser = true;
    return c_.window_hosting().RequestBrowser(WindowRequestKind::kSpaceBrowser, "Default",
                                              /*incognito=*/true, 0, std::move(request)) != 0;
  }

  void ClosePrivateSpaces() override {
    std::set<std::string> private_spaces;
    for (IxoHostedShell* shell : c_.shell_table().Live()) {
      for (const auto& [space, window] : shell->SpaceBrowsers()) {
        if (IsIncognitoSpaceId(space)) private_spaces.insert(space);
      }
    }
    for (const std::string& space : private_spaces) c_.windows().CloseIncognitoSpace(space);
  }

  void CloseSessionWindows() override {
    IxoNeighbourServices& services = c_.services();
    // Neither is owned by a shell window, so hiding those leaves their open
    // drop-down over the gate, its pick still acting on the ended session.
    if (HWND settings = services.settings_window().Handle()) {
      EndMenusOf(settings);
      // Its folder chooser, card export or question would stay too: closing
      // only hides the settings window, and they are owned by it. A
      // question ends unanswered, as the shell window's do.
      CancelFileDialogsOwnedBy(settings);
      CancelPromptsOwnedBy(settings);
      PostMessageW(settings, WM_CLOSE, 0, 0);
    }
    // So would a profile's content blocking chooser, which goes only with the
    // settings window's destruction; nothing it holds is applied.
    CloseContentBlockingWindow();
    // Kiosks of the session: posted, so none leaves the table during the loop.
    for (const auto& [window, kiosk] : c_.shell_table().kiosks()) {
      if (HWND hwnd = kiosk ? kiosk->window_handle() : nullptr) {
        EndMenusOf(hwnd);
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
      }
    }
    // The About window has no owner either: it would stay over the gate,
    // its links opening tabs in the hidden window of the ended session.
    if (HWND about = services.about_window().Handle()) PostMessageW(about, WM_CLOSE, 0, 0);
    services.feedback_window().CloseForQuit();
    CloseUrlRulesWindow();
    CloseCreateSpaceWindow();
    CloseSyncSetupWindow();
    c_.import_controller().EndWithSession();
  }

  void BeginGuestDataHandOver(const std::string& account_id) override {
    c_.import_controller().BeginGuestHandOver(account_id);
  }

  void EndGuestDataHandOver(const std::string& account_id) override {
    c_.import_controller().EndGuestHandOver(account_id);
  }

  std::string AccountSyncPhase() override { return c_.sync().AccountPhaseName(); }

  void TrackAccountEvent(const std::string& module, const std::string& event,
                         base::DictValue properties) override {
    c_.TrackDict(module, event, std::move(properties));
  }

  void PostOpenOnboarding(int page) override {
    if (HWND control = c_.control_window()) PostMessageW(control, kMsgOpenOnboarding, page, 0);
  }
};

}  // namespace

IxoCoordinatorHostPtr<IxoAccountControllerHost> MakeAccountHost(IxoCoordinator& c) {
  return MakeCoordinatorHost<AccountHost>(c);
}

void IxoCoordinator::GrantAccess(int mode) { account_->GrantAccess(mode); }

void IxoCoordinator::SignOut() { account_->SignOut(); }

}  // namespace ixo_client
