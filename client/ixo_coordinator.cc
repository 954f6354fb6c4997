#include "ixo_coordinator.h"

#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <utility>

#include "ixo_agent_identity.h"
#include "ixo_callback_fault_guard.h"
#include "ixo_coordinator_shell_sources.h"
#include "ixo_frame_style.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"
#include "ixo_modal_loop.h"
#include "ixo_new_tab_url.h"
#include "ixo_page_screenshot.h"
#include "ixo_startup_timeline.h"
#include "ixo_theme_watcher.h"
#include "ixo_text_conversion.h"
#include "ixo_url_rules_window.h"

namespace ixo_client {
namespace {

constexpr wchar_t kControlClass[] = L"IxoClientControlMsg";
constexpr wchar_t kSessionEndClass[] = L"IxoClientSessionEnd";
constexpr size_t kMaxRecentEvents = 256;

// The one coordinator the thread mouse hook reports to.
IxoCoordinator* g_instance = nullptr;
// A side button press the hook swallowed; its release is swallowed too.
bool g_swallowed_side_button = false;

bool RegisterOnce(const wchar_t* name, WNDPROC proc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = name;
  if (RegisterClassExW(&wc)) return true;
  return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

struct ForwardState {
  WPARAM wparam;
  LPARAM lparam;
  int count;
};

BOOL CALLBACK ForwardToChild(HWND child, LPARAM param) {
  auto* state = reinterpret_cast<ForwardState*>(param);
  wchar_t name[64] = {};
  const int length = GetClassNameW(child, name, 64);
  constexpr wchar_t kPrefix[] = L"Chrome_WidgetWin_";
  constexpr int kPrefixLength = 17;
  if (length >= kPrefixLength && std::wcsncmp(name, kPrefix, kPrefixLength) == 0 &&
      (GetWindowLongPtrW(child, GWL_STYLE) & WS_CHILD)) {
    ++state->count;
    SendMessageW(child, WM_ENDSESSION, state->wparam, state->lparam);
  }
  return TRUE;
}

BOOL CALLBACK ForwardToTop(HWND top, LPARAM param) {
  EnumChildWindows(top, ForwardToChild, param);
  return TRUE;
}

}  // namespace

const char* LifecycleStateName(int32_t state) {
  static const char* const kNames[] = {"booting",  "storesLoaded", "restorePlanned",
                                       "restoring", "settled",     "running",
                                       "closing",  "flushed"};
  if (state < 0 || state > 7) return "unknown";
  return kNames[state];
}

IxoCoordinator::IxoCoordinator() : IxoCoordinator(Options()) {}

IxoCoordinator::IxoCoordinator(Options options)
    : preferences_([this] { MarkStoreDirty(kStorePreferences); }),
      services_(options.services ? std::move(options.services)
                                 : std::make_unique<IxoBuiltInNeighbourServices>()),
      tick_clock_(std::move(options.tick_clock)),
      timers_(options.timers),
      dispatcher_(engine_events_),
      // Made before anything can change a preference: the reactions to every
      // change ask it for the key service.
      sync_(std::make_unique<IxoSyncController>(context_, *hosts_.sync)) {
  MarkStartup("coordinator: members built");
  SetFrameStyleSource(&preferences_.Palette());
  InstallAgentMarkGlyphs();
  MarkStartup("coordinator: glyphs installed");
  preferences_.AddObserver(&reactions_);
  alive_ = std::make_shared<IxoCoordinator*>(this);
  std::weak_ptr<IxoCoordinator*> alive = alive_;
  ThemeWatcher::Get().AddListener([alive] {
    if (auto self = alive.lock(); self && *self) (*self)->OnThemeChanged();
  });
  services_->surfaces().Bind(&window_cache_, &surface_host_);
  services_->agent_spaces().Bind(&agents_);
  account_ = std::make_unique<IxoAccountController>(context_, *hosts_.account, windows_);
  services_->credentials().Bind(&account_->consent());
  services_->BindFolioHost(&folio_host_);
  import_controller_.BindMigration();
  services_->BindSitePreviewSink(&site_preview_sink_);
  services_->settings_window().BindHost(&settings_controller_);
  services_->control_dispatcher().BindCoordinator(this);
  services_->tab_archive().Bind(&tab_archive_host_);
  g_instance = this;
  MarkStartup("coordinator: services bound");
}

void IxoCoordinator::OnThemeChanged() {
  preferences_.RefreshPalette();
  services_->toolkit().SetMenuAppearance(preferences_.Palette().dark);
  if (services_->space_manager().Exists()) services_->space_manager().RebuildPalettes();
  for (IxoHostedShell* shell : shell_table_.All()) shell->RefreshLayout();
}

IxoCoordinator::~IxoCoordinator() {
  if (alive_) *alive_ = nullptr;
  // The first-run window goes as at a quit: its login browser let go, its
  // window destroyed while the object still handles it, then freed.
  if (account_) account_->ReleaseOnboardingWindow();
  // The rules editor listens to this coordinator and reads it through its
  // host: it goes now, not with a close posted for later.
  DestroyUrlRulesWindow();
  // Shell windows going down with the coordinator hand lent agent browsers
  // back; the agent Space manager must not reach the half-destroyed shell
  // table for them.
  services_->agent_spaces().Bind(static_cast<IxoAgentSpacesAccess::Host*>(nullptr));
  services_->BindAccountHost(nullptr);
  services_->BindFolioHost(nullptr);
  import_controller_.ShutDownMigration();
  services_->BindSitePreviewSink(nullptr);
  services_->settings_window().BindHost(nullptr);
  services_->tab_archive().Bind(nullptr);
  SetFrameStyleSource(nullptr);
  SetPageCaptureTelemetry(nullptr);
  if (mouse_hook_) UnhookWindowsHookEx(mouse_hook_);
  mouse_hook_ = nullptr;
  services_->keyboard_hook().Uninstall();
  if (session_end_window_) DestroyWindow(session_end_window_);
  session_end_window_ = nullptr;
  if (g_instance == this) g_instance = nullptr;
  // Saves still waiting for their timer read the Space manager and the
  // session restore, which stop below: written now, while both live.
  if (dirty_stores_ || unsaved_stores_) FlushDeferredSaves();
  // Owned components stop in the reverse order of the members.
  services_->credentials().Stop();
  session_restore_.reset();
  services_->url_rule_router().Shutdown();
  services_->space_manager().Shutdown();
  services_->control_dispatcher().Shutdown();
  services_->control_server().Stop();
  // A shell window going down hands a lent agent browser back through the
  // services, which are freed before the shell table is.
  shell_table_.DestroyAll();
  // Windows going down can still move the others, whose saves wait for a
  // timer of the control window: written now, while the preferences live.
  if (dirty_stores_) FlushDeferredSaves();
  if (control_window_) DestroyWindow(control_window_);
  control_window_ = nullptr;
}

uint64_t IxoCoordinator::Now() const { return tick_clock_ ? tick_clock_() : GetTickCount64(); }

void IxoCoordinator::ArmTimer(UINT id, UINT milliseconds) { ArmControlTimer(id, milliseconds); }

bool IxoCoordinator::ArmControlTimer(UINT id, UINT milliseconds) {
  if (timers_) {
    timers_->Arm(id, milliseconds);
    return true;
  }
  return control_window_ && SetTimer(control_window_, id, milliseconds, nullptr) != 0;
}

void IxoCoordinator::KillControlTimer(UINT id) { KillTimerId(id); }

void IxoCoordinator::KillTimerId(UINT id) {
  if (timers_) {
    timers_->Kill(id);
  } else if (control_window_) {
    KillTimer(control_window_, id);
  }
}

// --- The ready sequence --------------------------------------------------------

void IxoCoordinator::OnFrameworkReady(ixo_framework::IxoFramework* framework,
                                      const char* user_data_dir) {
  MarkStartup("coordinator: framework ready");
  const std::string dir_utf8 = user_data_dir ? user_data_dir : "";
  const std::wstring dir = Utf8ToWide(dir_utf8);

  framework_ = framework;
  restore_engine_.set_framework(framework);
  SetPageCaptureTelemetry([this](const char* module, const char* event, base::DictValue props) {
    TrackDict(module, event, std::move(props));
  });
  services_->toolkit().SetModalFramework(framework);
  if (user_data_dir) services_->telemetry().Init(dir);
  CreateWindows();
  services_->control_dispatcher().Create(framework);
  services_->surfaces().SetFramework(framework);
  services_->space_manager().Attach(
      {&shell_table_, &window_cache_, &preferences_, &data_.local_store(), &data_.account_defaults()});
  services_->space_manager().Create(framework, &reactions_,
                                    [this] { MarkStoreDirty(kStoreSpaces); });
  services_->space_manager().AddObserver(&reactions_);
  services_->url_rule_router().Create(framework, hosts_.router.get(),
                                      [this] { MarkStoreDirty(kStoreSpaces); });
  session_restore_.reset();
  session_restore_ = std::make_unique<IxoSessionRestore>(
      restore_engine_, restore_host_,
      [this] { MarkStoreDirty(kStoreRestore); });
  services_->profiles().Create(framework, &profiles_host_);
  services_->history().SetFramework(framework);
  services_->content_blocking().SetFramework(framework, dir);
  services_->content_blocking().SetProfileSet([this] { return EngineProfileSet(); });
  services_->keyboard_hook().Install(&windows_, preferences_);
  MarkStartup("coordinator: services attached");

  if (!mouse_hook_) {
    mouse_hook_ = SetWindowsHookExW(WH_MOUSE, MouseHookProc, nullptr, GetCurrentThreadId());
    if (!mouse_hook_) {
      LOG(WARNING) << "[IxoClient] mouse hook not installed, error " << GetLastError();
    }
  }

  services_->agent_spaces().Init(framework);
  if (control_window_) ArmTimer(kTimerAgentSweep, kAgentSweepIntervalMs);
  user_data_dir_ = dir;
  services_->credentials().Start(dir);
  services_->account().Init(framework, dir, control_window_, kMsgAccountProfileFetched);
  services_->sync_bridge().Bind(framework,
                                [this] { return services_->account().AccessTokenNoWait(); });
  MarkStartup("coordinator: credentials and account started");
  LoadStores(dir);
  MarkStartup("coordinator: stores loaded");
  preferences_.SetPinnedTabScope(data_.local_store().pinnedTabScope());
  profiles_host_.CleanOrphanProfiles();
  MoveLifecycle(static_cast<int32_t>(Lifecycle::kStoresLoaded), "loaded");
  PublishSpacesAndRules();
  services_->control_server().Start(dir, &services_->control_dispatcher(), framework);
  services_->notification_cards().Create(cards_host_.Callbacks());
  services_->updater().Register(control_window_, kMsgQuitForUpdate, kMsgRefreshFrames);
  services_->toolkit().AddPrivateFonts();
  MarkStartup("coordinator: control server, cards, updater and fonts");
  account_->ApplyAccessMode();
  RefreshSyncIdentity();
  MarkStartup("coordinator: framework ready done");
}

void IxoCoordinator::RefreshSyncIdentity() {
  IxoAccountAccess& account = services_->account();
  if (account_->access_mode() != 1 && account.IsSignedIn()) {
    std::string first;
    std::string second;
    account.Identity(&first, &second);
    services_->sync_bridge().SetAccountState(kSyncSignedIn, first, second);
  } else {
    services_->sync_bridge().SetAccountState(kSyncSignedOut, std::string(), std::string());
  }
  UpdateSyncKeyService();
}

std::set<std::string> IxoCoordinator::EngineProfileSet() {
  std::set<std::string> ids;
  for (ProfileEntry& profile : services_->profiles().ListProfiles()) {
    ids.insert(std::move(profile.id));
  }
  return ids;
}

// --- The hosts of the reactions, the Spaces and the agents ---------------------

namespace {

class ReactionsHost final : public IxoCoordinatorHostObject<IxoCoordinatorReactionsHost> {
 public:
  using IxoCoordinatorHostObject::IxoCoordinatorHostObject;

  IxoSyncKeyServiceAccess* SyncKeys() override { return c_.sync().Keys(); }
  void NotifyListeners(uint32_t event) override { c_.NotifyListeners(event); }
  void PostAutoView() override { c_.agents().PostAutoView(); }
  void UpdateStartupProfile() override { c_.spaces().UpdateStartupProfile(); }
  void PublishSpacesAndRules() override { c_.PublishSpacesAndRules(); }
  IxoSessionRestore* session_restore() override { return c_.session_restore(); }
  void ForgetSpaceUndo(const std::string& space_id) override {
    c_.space_undo().ForgetSpace(space_id);
  }
};

class SpacesHost final : public IxoCoordinatorHostObject<IxoSpacesControllerHost> {
 public:
  using IxoCoordinatorHostObject::IxoCoordinatorHostObject;

  int32_t access_mode() const override { return c_.access_mode(); }
  IxoSessionRestore* session_restore() override { return c_.session_restore(); }
  bool QuitInProgress() override { return c_.window_lifecycle().quit_in_progress(); }
  void MarkStoreDirty(int bit) override { c_.MarkStoreDirty(bit); }
  void SaveStoreNow(int bit) override { c_.SaveStoreNow(bit); }
  void PublishSpacesAndRules() override { c_.PublishSpacesAndRules(); }
  void NotifyListeners(uint32_t event) override { c_.NotifyListeners(event); }
  void TrackDict(const std::string& module, const std::string& event,
                 base::DictValue properties) override {
    c_.TrackDict(module, event, std::move(properties));
  }
  void NoteFirstTimeAction(const std::string& action) override {
    c_.NoteFirstTimeAction(action);
  }
};

class AgentsHost final : public IxoCoordinatorHostObject<IxoAgentsControllerHost> {
 public:
  using IxoCoordinatorHostObject::IxoCoordinatorHostObject;

  uint64_t AgentTickNow() override { return c_.Now(); }
  void PostAutoView() override {
    if (HWND control = c_.control_window()) PostMessageW(control, kMsgAgentAutoView, 0, 0);
  }
  void UpdateHousekeepingTimer() override { c_.UpdateHousekeepingTimer(); }
  void QueueProfileCreation(PendingProfileCreation&& request) override {
    c_.profiles_host().QueueProfileCreation(std::move(request));
  }
  int32_t lifecycle() const override { return c_.lifecycle(); }
  uint32_t dirty_stores() const override { return c_.dirty_stores(); }
  void Track(const std::string& module, const std::string& event,
             base::DictValue&& properties) override {
    c_.TrackDict(module, event, std::move(properties));
  }
  const std::deque<TrackedEvent>& recent_events() const override { return c_.recent_events(); }
  void NoteFirstTimeAction(const std::string& action) override {
    c_.NoteFirstTimeAction(action);
  }
  void MarkDedicatedAgentProfile(const std::string& profile_id) override {
    c_.profiles_host().MarkAgentOnlyProfile(profile_id, /*dedicated=*/true);
  }
};

}  // namespace

IxoCoordinatorHostPtr<IxoCoordinatorReactionsHost> MakeReactionsHost(IxoCoordinator& c) {
  return MakeCoordinatorHost<ReactionsHost>(c);
}

IxoCoordinatorHostPtr<IxoSpacesControllerHost> MakeSpacesHost(IxoCoordinator& c) {
  return MakeCoordinatorHost<SpacesHost>(c);
}

IxoCoordinatorHostPtr<IxoAgentsControllerHost> MakeAgentsHost(IxoCoordinator& c) {
  return MakeCoordinatorHost<AgentsHost>(c);
}

IxoCoordinatorHosts::IxoCoordinatorHosts(IxoCoordinator& c)
    : data_account(MakeDataAccountHost(c)),
      import(MakeImportHost(c)),
      windows(MakeWindowsHost(c)),
      hosting(MakeHostingHost(c)),
      lifecycle(MakeLifecycleHost(c)),
      router(MakeRouterHost(c)),
      reactions(MakeReactionsHost(c)),
      spaces(MakeSpacesHost(c)),
      agents(MakeAgentsHost(c)),
      clearing(MakeClearingHost(c)),
      space_undo(MakeSpaceUndoHost(c)),
      saved_rows(MakeSavedRowsHost(c)),
      extension_messages(MakeExtensionMessagesHost(c)),
      sync(MakeSyncHost(c)),
      account(MakeAccountHost(c)),
      settings(MakeSettingsHost(c)) {}

IxoCoordinatorHosts::~IxoCoordinatorHosts() = default;

void IxoCoordinator::CreateWindows() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!control_window_ && RegisterOnce(kControlClass, ControlWndProc)) {
    control_window_ = CreateWindowExW(0, kControlClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                      nullptr, instance, this);
  }
  if (!control_window_) LOG(ERROR) << "[IxoClient] control window not created";
  if (!session_end_window_ && RegisterOnce(kSessionEndClass, SessionEndWndProc)) {
    session_end_window_ = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kSessionEndClass,
                                          L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance,
                                          this);
  }
  if (!session_end_window_) LOG(ERROR) << "[IxoClient] session-end window not created";
}

// --- Lifecycle -------------------------------------------------------------------

bool IxoCoordinator::MoveLifecycle(int32_t state, const char* reason) {
  const char* why = reason ? reason : "";
  if (state == lifecycle_) return false;
  if (state < lifecycle_) {
    LOG(WARNING) << "[IxoLifecycle] refused " << LifecycleStateName(lifecycle_) << " -> "
                 << LifecycleStateName(state) << " (" << why << ")";
    return false;
  }
  LOG(INFO) << "[IxoLifecycle] " << LifecycleStateName(lifecycle_) << " -> "
            << LifecycleStateName(state) << " (" << why << ")";
  lifecycle_ = state;
  if (state > static_cast<int32_t>(Lifecycle::kRunning)) services_->tab_archive().StopTimers();
  return true;
}

// --- Deferred saves and publishing ----------------------------------------------

void IxoCoordinator::MarkStoreDirty(int bit) {
  if (bit < 0 || bit > 31) return;
  const uint32_t before = dirty_stores_;
  dirty_stores_ |= 1u << bit;
  if (lifecycle_ <= static_cast<int32_t>(Lifecycle::kClosing) && control_window_) {
    if (before == 0) ArmTimer(kTimerDeferredSaves, kDeferredSaveDelayMs);
    return;
  }
  FlushDeferredSaves();
}

void IxoCoordinator::SaveStoreNow(int bit) {
  if (bit < 0 || bit > 31) return;
  dirty_stores_ |= 1u << bit;
  FlushDeferredSaves();
}

void IxoCoordinator::FlushDeferredSaves() {
  if (control_window_) KillTimerId(kTimerDeferredSaves);
  const uint32_t dirty = std::exchange(dirty_stores_, 0u) | std::exchange(unsaved_stores_, 0u);
  if (dirty & (1u << kStorePreferences)) {
    if (!preferences_.Save()) LOG(WARNING) << "[IxoClient] preferences not saved";
  }
  if (dirty & (1u << kStoreSpaces)) {
    if (!services_->space_manager().Save()) {
      LOG(WARNING) << "[IxoClient] Spaces not saved";
      // The model keeps what the windows show (another process may hold the
      // file's lock): the next flush, the last one at the end included,
      // takes it along, and while the browser runs one comes 5 s later; not
      // sooner, as each try waits for the lock on this thread. A closed
      // database never takes them.
      if (data_.local_store().is_open()) {
        unsaved_stores_ |= 1u << kStoreSpaces;
        if (control_window_ && lifecycle_ <= static_cast<int32_t>(Lifecycle::kClosing)) {
          constexpr UINT kFailedSpacesSaveRetryMs = 5000;
          ArmTimer(kTimerDeferredSaves, kFailedSpacesSaveRetryMs);
        }
      }
    }
    PublishSpacesAndRules();
  }
  if ((dirty & (1u << kStoreRestore)) && session_restore_) {
    session_restore_->CaptureWindows();
    if (!session_restore_->SaveNow()) LOG(WARNING) << "[IxoClient] window restore not saved";
  }
  if (dirty & (1u << kStoreConsent)) {
    (void)account_->consent().SaveStore();
  }
}

void IxoCoordinator::PublishSpacesAndRules() {
  const uint32_t before = publish_flags_;
  publish_flags_ |= 3u;
  if (control_window_ && services_->space_manager().Exists()) {
    if (before == 0) PostMessageW(control_window_, kMsgPublish, 0, 0);
    return;
  }
  publish_flags_ = 0;
  if (framework_ && services_->space_manager().Exists()) {
    services_->space_manager().PublishSpaces();
    services_->url_rule_router().RulesJson();
  }
}

void IxoCoordinator::PublishRules() {
  const uint32_t before = publish_flags_;
  publish_flags_ |= 2u;
  if (control_window_ && services_->space_manager().Exists()) {
    if (before == 0) PostMessageW(control_window_, kMsgPublish, 0, 0);
    return;
  }
  publish_flags_ = 0;
  if (framework_ && services_->space_manager().Exists()) {
    if (before & 1u) services_->space_manager().PublishSpaces();
    services_->url_rule_router().RulesJson();
  }
}

void IxoCoordinator::OnPublishMessage() {
  const uint32_t flags = std::exchange(publish_flags_, 0u);
  if (!framework_ || !services_->space_manager().Exists()) return;
  if (flags & 1u) services_->space_manager().PublishSpaces();
  if (flags & 3u) services_->url_rule_router().RulesJson();
}

// --- Listeners ------------------------------------------------------------------

void IxoCoordinator::AddListener(IxoCoordinatorListener* listener) {
  if (listener) listeners_.push_back(listener);
}

void IxoCoordinator::RemoveListener(IxoCoordinatorListener* listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener),
                   listeners_.end());
}

void IxoCoordinator::NotifyListeners(uint32_t event) {
  const std::vector<IxoCoordinatorListener*> copy = listeners_;
  for (IxoCoordinatorListener* listener : copy) listener->OnCoordinatorEvent(event);
}

// --- Housekeeping ---------------------------------------------------------------

void IxoCoordinator::UpdateHousekeepingTimer() {
  if (!control_window_) return;
  if (services_->agent_spaces().HasPendingWork() || shell_table_.HasPendingRequests() ||
      services_->profiles().HasPendingCreations()) {
    ArmTimer(kTimerHousekeeping, kHousekeepingIntervalMs);
  } else {
    KillTimerId(kTimerHousekeeping);
  }
}

// --- Session end ------------------------------------------------------------------

void IxoCoordinator::FlushAtSessionEnd() {
  if (IxoOnboardingAccess* onboarding = services_->onboarding()) onboarding->NoteSessionEnd();
  if (session_restore_) session_restore_->RefreshLastActiveSpace();
  dirty_stores_ |= 1u << kStoreRestore;
  FlushDeferredSaves();
  if (!data_.local_store().Save()) LOG(WARNING) << "[IxoClient] local store not saved at session end";
  account_->consent().LetGoOfUsageWatcher();
  services_->EndUsageStatsWatcher();
  services_->telemetry().Shutdown();
  services_->feedback_outbox().Shutdown();
  IxoArcMigrationAccess& arc = import_controller_.migration();
  if (arc.HasJournalWriter() && !arc.WaitJournalIdle(5000)) {
    LOG(WARNING) << "[ArcMigration] journal write still pending at shutdown";
  }
  services_->updater().Shutdown();
  if (lifecycle_ <= static_cast<int32_t>(Lifecycle::kClosing)) {
    MoveLifecycle(static_cast<int32_t>(Lifecycle::kFlushed), "flushed");
  }
}

int IxoCoordinator::ForwardEndSession(WPARAM wparam, LPARAM lparam) {
  LOG(INFO) << "[IxoClient] endsession: forwarding to Chromium's hosted frames";
  ForwardState state{wparam, lparam, 0};
  EnumThreadWindows(GetCurrentThreadId(), ForwardToTop, reinterpret_cast<LPARAM>(&state));
  LOG(INFO) << "[IxoClient] endsession: " << state.count
            << " hosted Chromium window(s) told, the process is still up";
  return state.count;
}

LRESULT IxoCoordinator::OnSessionEndMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_QUERYENDSESSION) {
    FlushDeferredSaves();
    return 1;
  }
  // WM_ENDSESSION
  if (wparam == 0) return 0;
  if (lifecycle_ <= static_cast<int32_t>(Lifecycle::kRunning)) {
    MoveLifecycle(static_cast<int32_t>(Lifecycle::kClosing), "endsession");
  }
  FlushAtSessionEnd();
  ForwardEndSession(wparam, lparam);
  return 0;
}

LRESULT CALLBACK IxoCoordinator::MouseHookProc(int code, WPARAM wparam, LPARAM lparam) noexcept {
  const ixo_win::CallbackFaultGuard guard("IxoCoordinator mouse hook");
  if (code == HC_ACTION && g_instance && lparam) {
    try {
      if (OnMouseNotification(wparam, *reinterpret_cast<const MOUSEHOOKSTRUCTEX*>(lparam))) {
        return 1;
      }
    } catch (...) {
      // The notification goes on unchanged.
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

bool IxoCoordinator::OnMouseNotification(WPARAM message, const MOUSEHOOKSTRUCTEX& info) {
  IxoCoordinator* self = g_instance;
  if (!self) return false;
  const POINT point = info.pt;
  // The screen point travels as two signed 16-bit halves.
  const LPARAM packed = static_cast<LPARAM>(
      (static_cast<uint32_t>(static_cast<uint16_t>(point.y)) << 16) |
      static_cast<uint16_t>(point.x));
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
      self->services_->keyboard_hook().CancelAltTap();
      if (self->services_->surfaces().SurfaceCount() != 0 && self->control_window_) {
        PostMessageW(self->control_window_, kMsgMousePress, reinterpret_cast<WPARAM>(info.hwnd),
                     packed);
      }
      return false;
    case WM_XBUTTONUP:
      return std::exchange(g_swallowed_side_button, false);
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK: {
      g_swallowed_side_button = false;
      if (!self->services_->surfaces().HasOpenPeek() || !self->control_window_ ||
          !self->services_->surfaces().PeekTakesSideButton(info.hwnd, point)) {
        return false;
      }
      const bool forward = HIWORD(info.mouseData) == XBUTTON2;
      PostMessageW(self->control_window_, kMsgSideButton, reinterpret_cast<WPARAM>(info.hwnd),
                   forward ? 1 : 0);
      g_swallowed_side_button = true;
      return true;
    }
    default:
      return false;
  }
}

// --- Telemetry ------------------------------------------------------------------

void IxoCoordinator::Track(const char* module, const char* event, const char* properties_json) {
  if (!module || !event) return;
  const std::string properties = properties_json ? properties_json : "{}";
  services_->telemetry().Capture(module, event, properties);
  recent_events_.push_back({module, event, properties});
  while (recent_events_.size() > kMaxRecentEvents) recent_events_.pop_front();
}

}  // namespace ixo_client
