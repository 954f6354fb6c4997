// The coordinator's side of hosting windows: the housekeeping tick that
// expires requests, the last-window rule, and the hosts of the window hosting
// and window lifecycle controllers and of the URL rule router, answered over
// the coordinator's public side.
#include "ixo_coordinator.h"

#include <utility>

#include "ixo_coordinator_shell_sources.h"
#include "ixo_logging.h"

namespace ixo_client {

// Reached from the housekeeping tick as well as from the hosting controller's host, so it tests
// every condition itself and may be called at any time. A pending shell request counts as a window
// still to come and holds the end back. Once the state is kClosing (6) or kFlushed (7), both above
// kRunning (5), a further call returns at the first test.
void IxoCoordinator::OnLastWindowClosed() {
  if (lifecycle_ > static_cast<int32_t>(Lifecycle::kRunning)) return;
  if (!window_cache_.WindowIds().empty() || shell_table_.HasPendingRequests()) return;
  // The state moves before the flush, so code that reads the lifecycle while the stores are
  // written already sees the session closing.
  MoveLifecycle(static_cast<int32_t>(Lifecycle::kClosing), "lastwindow");
  FlushAtSessionEnd();
}

// One reading of the clock serves all three expiries, so they judge age against the same moment.
void IxoCoordinator::OnHousekeepingTick() {
  const uint64_t now = Now();
  services_->agent_spaces().ExpireIdle(now);
  bool unslotted_expired = false;
  const bool expired = window_hosting_.ExpireRequests(now, &unslotted_expired);
  services_->profiles().ExpireCreations(now, kCreateTimeoutJson);
  // Comes before the early return below, so the timer is looked at again on every tick, also when
  // no window request ran out.
  UpdateHousekeepingTimer();
  // Idle agent Spaces and timed-out profile creations do not lead on to the last-window rule; only
  // an expired window request does, since a pending one may have been what held that rule back.
  if (!expired) return;
  // Nothing may keep waiting for a window that will not come: the windowless
  // restore ends, and a run whose last window closed meanwhile ends too.
  if (unslotted_expired && restore_host_.windowless_restore_waiting()) {
    restore_host_.EndWindowlessRestore("request expired");
  }
  OnLastWindowClosed();
}

// --- The hosts ----------------------------------------------------------------------

namespace {

// Keeps no state of its own: every answer is read from the coordinator at the moment of the call,
// so the hosting controller does not see a stale lifecycle or session restore through it.
class HostingHost final : public IxoCoordinatorHostObject<IxoWindowHostingHost> {
 public:
  using IxoCoordinatorHostObject::IxoCoordinatorHostObject;

  uint64_t HostingTickNow() override { return c_.Now(); }
  int32_t lifecycle() const override { return c_.lifecycle(); }
  bool MoveLifecycle(int32_t state, const char* reason) override {
    return c_.MoveLifecycle(state, reason);
  }
  int32_t access_mode() const override { return c_.access_mode(); }
  IxoSessionRestore* session_restore() override { return c_.session_restore(); }
  void RunAfterRestore(const char* reason, std::function<void()> callback) override {
    c_.RunAfterRestore(reason, std::move(callback));
  }
  bool windowless_restore_waiting() const override { return c_.windowless_restore_waiting(); }
  void UpdateHousekeepingTimer() override { c_.UpdateHousekeepingTimer(); }
  void NoteActiveSpace(const std::string& space_id) override {
    c_.spaces().NoteActiveSpace(space_id);
  }
  void PublishSpacesAndRules() override { c_.PublishSpacesAndRules(); }
  HWND control_window() const override { return c_.control_window(); }
  bool ArmControlTimer(UINT id, UINT milliseconds) override {
    return c_.ArmControlTimer(id, milliseconds);
  }
  void SaveStoreNow(int bit) override { c_.SaveStoreNow(bit); }
  void OnLastWindowClosed() override { c_.OnLastWindowClosed(); }
  void Track(const std::string& module, const std::string& event,
             const std::string& properties_json) override {
    c_.Track(module, event, properties_json);
  }
  // The dictionary form is consumed by the call and goes to TrackDict, while the string form above
  // passes ready JSON to Track.
  void Track(const std::string& module, const std::string& event,
             base::DictValue&& properties) override {
    c_.TrackDict(module, event, std::move(properties));
  }
  void NoteFirstTimeAction(const std::string& action) override {
    c_.NoteFirstTimeAction(action);
  }

  // The shared sources fill the parameters first and the fields below are set after them, so a
  // value set here wins over one from Fill. The addresses are borrowed from objects the
  // coordinator hands out by reference; the parameters must not be taken as owning them. The
  // windows controller is passed twice because it answers both for dragging and for the order of
  // the Spaces.
  void FillShellWindowParams(ShellWindowParams* params) override {
    c_.shell_sources().Fill(params);
    params->sidebar_model = &c_.sidebar_model_host();
    params->drag_windows = &c_.windows();
    params->space_order = &c_.windows();
    params->commands = &c_.shell_commands_host();
    params->preferences = &c_.preferences();
    params->services = c_.ShellServicesBundle();
  }

  IxoKioskHost& KioskHost() override { return c_.KioskHost(); }
  void ForgetShellUndo(int64_t shell_id) override { c_.space_undo().ForgetShell(shell_id); }
  IxoAccountController& account() override { return c_.account(); }
  IxoImportController& import_controller() override { return c_.import_controller(); }
  IxoSyncController& sync() override { return c_.sync(); }
  IxoWindowLifecycleController& window_lifecycle() override { return c_.window_lifecycle(); }
};

// Reads the same clock and arms timers on the same control window as the hosting host, so ticks
// from the two can be compared and their timer ids must not clash.
class LifecycleHost final : public IxoCoordinatorHostObject<IxoWindowLifecycleHost> {
 public:
  using IxoCoordinatorHostObject::IxoCoordinatorHostObject;

  uint64_t LifecycleTickNow() override { return c_.Now(); }
  HWND control_window() const override { return c_.control_window(); }
  bool ArmControlTimer(UINT id, UINT milliseconds) override {
    return c_.ArmControlTimer(id, milliseconds);
  }
  void KillControlTimer(UINT id) override { c_.KillControlTimer(id); }
  int32_t lifecycle() const override { return c_.lifecycle(); }
  int32_t access_mode() const override { return c_.access_mode(); }
  IxoSessionRestore* session_restore() override { return c_.session_restore(); }
  void RunAfterRestore(const char* reason, std::function<void()> callback) override {
    c_.RunAfterRestore(reason, std::move(callback));
  }
  void NoteActiveSpace(const std::string& space_id) override {
    c_.spaces().NoteActiveSpace(space_id);
  }
  void UpdateHousekeepingTimer() override { c_.UpdateHousekeepingTimer(); }
  IxoAccountController& account() override { return c_.account(); }
  IxoImportController& import_controller() override { return c_.import_controller(); }
};

// The router's requests open through the hosting controller; its publishing
// is the coordinator's, deferred like every other.
class RouterHost final : public IxoCoordinatorHostObject<UrlRuleRouterHost> {
 public:
  using IxoCoordinatorHostObject::IxoCoordinatorHostObject;

  void PublishSpacesAndRules() override { c_.PublishSpacesAndRules(); }
  void PublishRules() override { c_.PublishRules(); }
  void PostOpenInSpaceMenu() override {
    // Posted, not sent, so the router's call returns before the menu is handled. With no control
    // window the request is dropped.
    if (HWND control = c_.control_window()) PostMessageW(control, kMsgOpenInSpaceMenu, 0, 0);
  }
  ShellTable& RouterShellTable() override { return c_.shell_table(); }
  void RequestSpaceBrowser(const std::string& profile, WindowRequest request) override {
    c_.window_hosting().OpenRoutedRequest(profile, std::move(request));
  }
  // Both arguments are ignored: the answer is the same for every caller. An existing incognito
  // Space is used again, the first of the list if there are several, and one is created only when
  // the list is empty.
  std::string IncognitoSpaceId(const std::string&, int64_t) override {
    IxoSpaceManagerService& spaces = c_.services().space_manager();
    const std::vector<std::string> existing = spaces.IncognitoSpaceIds();
    return existing.empty() ? spaces.CreateIncognitoSpace() : existing.front();
  }
};

}  // namespace

// The three makers stand outside the unnamed namespace because the header declares them, while the
// classes stay private here. The returned pointer's deleter casts back to
// IxoCoordinatorHostObject, so a host made this way must derive from that template.
IxoCoordinatorHostPtr<IxoWindowHostingHost> MakeHostingHost(IxoCoordinator& c) {
  return MakeCoordinatorHost<HostingHost>(c);
}

IxoCoordinatorHostPtr<IxoWindowLifecycleHost> MakeLifecycleHost(IxoCoordinator& c) {
  return MakeCoordinatorHost<LifecycleHost>(c);
}

IxoCoordinatorHostPtr<UrlRuleRouterHost> MakeRouterHost(IxoCoordinator& c) {
  return MakeCoordinatorHost<RouterHost>(c);
}

// Made at the first call and kept, so later calls return the same object and the coordinator pays
// for it only if a kiosk host is asked for.
IxoKioskHost& IxoCoordinator::KioskHost() {
  if (!kiosk_host_) kiosk_host_ = std::make_unique<IxoCoordinatorKioskHost>(*this, alive_);
  return *kiosk_host_;
}

}  // namespace ixo_client
