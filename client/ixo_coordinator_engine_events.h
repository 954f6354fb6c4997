// The engine's events, each handed to the part of the client that owns it: a
// window's events to its kiosk, surface or shell window (and the hosting, tab
// clearing, Space undo and saved rows controllers that follow its tabs), the
// cold-start reports to the session restore, profiles to the profile service,
// sync, account, reader, history and content-blocking calls to their
// services, extension messages and links to their controllers. The framework
// dispatcher's target; a sub-object of the coordinator that reads its public
// state, declared before the dispatcher that calls it
// (ixo_coordinator_engine_events.cc, ixo_coordinator_windows.cc); UI thread
// only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_framework_dispatcher.h"

namespace ixo_client {

class IxoCoordinator;

class IxoCoordinatorEngineEvents final : public IxoFrameworkDispatcher::Target {
 public:
  using WindowId = ixo_framework::WindowId;
  using TabId = ixo_framework::TabId;

  explicit IxoCoordinatorEngineEvents(IxoCoordinator& c) : c_(c) {}
  IxoCoordinatorEngineEvents(const IxoCoordinatorEngineEvents&) = delete;
  IxoCoordinatorEngineEvents& operator=(const IxoCoordinatorEngineEvents&) = delete;

  // The coordinator's ready sequence.
  void OnFrameworkReady(ixo_framework::IxoFramework* framework, const char* user_data_dir) override;

  // --- A window's events, to its one owner (ixo_coordinator_windows.cc).
  void OnBrowserWindowCreated(const ixo_framework::BrowserWindowCreatedInfo& info) override;
  void OnBrowserWindowClosing(WindowId window) override;
  void OnWindowChanged(const ixo_framework::WindowSnapshot& snapshot, uint8_t change) override;
  void OnWindowCloseSettled(const std::string& close_id) override;
  void OnParkedRebuildFailed(const std::string& profile, int32_t parked_window_id,
                             int32_t reason) override;
  bool OnWindowTabEvent(WindowId window, int32_t value) override;
  bool OnWindowFullscreenChanged(WindowId window, bool fullscreen, const RECT& bounds) override;
  int32_t FocusAddressField(WindowId window) override;
  void OnWindowText11(WindowId window, const std::wstring& text) override;
  void OnWindowText12(WindowId window, const std::string& text) override;
  void OnWindowBusyChanged(WindowId window, int32_t value) override;
  int64_t OnWindowValue15(WindowId window, int32_t value) override;
  void OnWindowContentsChanged(WindowId window) override;
  bool QueryWindowFrame(WindowId window, RECT* frame) override;
  void OnDistillable(WindowId window, TabId tab, bool distillable) override;
  bool OnWindowData35(int32_t id, const void* data, int32_t a, int32_t b) override;
  void OnWindowTabRequest43(WindowId window, TabId tab, TabId opener_tab,
                            const std::string& text) override;
  void OnExtensionsChanged() override;
  void RefreshMediaCards() override;
  void OnFeedbackRequested() override;

  // --- Everything else, to its service or controller
  // (ixo_coordinator_engine_events.cc).
  void RouteNavigation(int64_t window, const std::string& space_id,
                       const std::string& url) override;
  void QueueRouteRequest(const std::string& url, const std::string& target, int64_t window,
                         bool from_address_field) override;
  void RouteNavigation2(const std::string& space_id, const std::string& url,
                        int64_t window) override;
  void OnImportCompleted(const char* browser_id, bool success) override;
  void OnProfileCreated(const std::string& profile_id, bool agent_only) override;
  void OnProfileLoaded(const std::string& profile_id) override;
  void AgentActivityBind(int32_t id, const void* value, int64_t handle) override;
  void AgentActivityRefresh(int32_t id, const void* value, int64_t handle) override;
  void AgentActivityRelease(int64_t handle) override;
  void OnColdStartRestoreReceipt(const std::string& json) override;
  void OnColdStartRestorePlan(ixo_framework::ColdStartPlan* plan, bool* armed) override;
  void OnColdStartParked(const std::string& json, const char* profile) override;
  void OnColdStartReplayed(const std::string& profile, const std::vector<int32_t>& window_ids,
                           int32_t count) override;
  // The coordinator's telemetry entry.
  void Track(const std::string& module, const std::string& event,
             const std::string& properties_json) override;
  void OnReaderArticle(int64_t id, const std::string& json) override;
  void OnReaderContextMenu(WindowId window, TabId tab) override;
  void SplitFromSurface(int64_t id, const std::string& text) override;
  void ExtensionMessage(int64_t reply_handle, const std::string& sender, const std::string& type,
                        const std::string& payload) override;
  void FeedbackSystemLogs(int32_t request_id, const std::string* logs) override;
  bool HandleSignInCallback(const std::string& url) override;
  std::string SyncBearerToken() override;
  int32_t SyncAccountState(std::string* server, std::string* account) override;
  bool SyncProfileStrings(const std::string& profile, std::string* first,
                          std::string* second) override;
  std::string AutoPictureInPictureMode() override;
  bool OnEngineKey(int32_t virtual_key, bool ctrl, bool shift, bool alt) override;
  void RunPageMenuCommand(const std::string& command) override;
  void OnContentBlockingReply(int64_t request_id, int32_t status, const std::string& data) override;
  void ContentBlockingListsChanged(const std::string& profile_id) override;
  void OnHistoryQueryResult(int64_t request_id, int32_t status, const std::string& data) override;
  void OnHistoryChanged(const std::string& profile_id, int32_t change_kind) override;
  void OnExternalLinks(const std::vector<std::string>& urls, bool cold_start,
                       bool* handled) override;

 private:
  IxoCoordinator& c_;  // Not owned; owns this.
  // The engine gets the stored preferences at the first profile load only;
  // later changes reach it through the preferences observer.
  bool first_profile_loaded_ = false;
};

}  // namespace ixo_client
