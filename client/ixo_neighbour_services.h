// The services of other subsystems that the coordinator starts, hands the
// framework to, forwards engine events to and stops: telemetry, the control
// dispatcher and server, the surface coordinator, the Space manager and
// URL-rule router, the profile service, history, content blocking, the
// keyboard hook, agent Spaces, credentials, the account, the sync bridge,
// notification cards, the updater, fonts and the modal-loop scope. UI thread.
// Every operation has the answer of a service that is not running (nothing
// done, false, 0, ""), so a service that is not built yet stands in as that;
// the coordinator owns one instance and each component replaces its own
// operations as it lands.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <string>

#include "ixo_framework.h"

namespace ixo_client {

class IxoNeighbourServices {
 public:
  using Framework = ixo_framework::IxoFramework;
  using WindowId = ixo_framework::WindowId;
  using TabId = ixo_framework::TabId;

  virtual ~IxoNeighbourServices() = default;

  // --- The ready sequence, in its order.
  virtual void SetModalLoopFramework(Framework* /*framework*/) {}
  virtual void InitTelemetry(const std::wstring& /*user_data_dir*/) {}
  virtual void CreateControlDispatcher(Framework* /*framework*/) {}
  virtual void SetSurfaceFramework(Framework* /*framework*/) {}
  // `save` marks the Spaces store dirty.
  virtual void CreateSpaceManager(Framework* /*framework*/, std::function<void()> /*save*/) {}
  virtual void CreateUrlRuleRouter(Framework* /*framework*/, std::function<void()> /*save*/) {}
  virtual void CreateProfileService(Framework* /*framework*/) {}
  virtual void SetHistoryFramework(Framework* /*framework*/) {}
  virtual void SetContentBlocking(Framework* /*framework*/, const std::wstring& /*dir*/) {}
  // True when a WH_KEYBOARD hook is installed on this thread.
  virtual bool InstallKeyboardHook() { return false; }
  virtual void InitAgentSpaces(Framework* /*framework*/) {}
  virtual void StartCredentials(const std::wstring& /*dir*/) {}
  virtual void InitAccount(Framework* /*framework*/, const std::wstring& /*dir*/,
                           HWND /*control_window*/, UINT /*profile_message*/) {}
  virtual void BindSyncBridge(Framework* /*framework*/) {}
  virtual void CleanOrphanProfiles() {}
  virtual void StartControlServer(const std::wstring& /*dir*/, Framework* /*framework*/) {}
  virtual void CreateNotificationCards() {}
  virtual void RegisterUpdater(HWND /*control_window*/, UINT /*quit_message*/,
                               UINT /*refresh_message*/) {}
  virtual void AddPrivateFonts() {}
  virtual void ApplyAccessMode() {}
  // signed_in: state 1 with the account's identity, else state 2 with "".
  virtual void RefreshSyncIdentity() {}
  virtual void UpdateSyncKeyService() {}

  // --- Running.
  virtual bool HasSpaceManager() const { return false; }
  virtual void RebuildSpacePalettes() {}
  [[nodiscard]] virtual bool SaveSpaces() { return false; }
  virtual void PublishSpaces() {}
  // Hands the URL rules to the engine.
  virtual void PublishRules() {}
  virtual void AgentIdleSweep() {}
  // Agent Spaces, keep-alives or profile creations wait for an answer.
  virtual bool HasPendingAgentWork() const { return false; }
  virtual void ExpireIdleAgents(uint64_t /*now*/) {}
  virtual void ExpireProfileCreations(uint64_t /*now*/) {}
  virtual void CompletePendingReply(int64_t /*reply_id*/, const std::string& /*json*/) {}
  virtual void StopTabArchiveTimers() {}
  // The keyboard hook forgets a pending Alt tap (a click came between).
  virtual void CancelAltTap() {}
  // The surface coordinator holds at least one surface / an open peek.
  virtual bool HasSurfaces() const { return false; }
  virtual bool HasOpenPeek() const { return false; }
  // The open peek answers the side button pressed over `window` at `point`.
  virtual bool PeekTakesSideButton(HWND /*window*/, POINT /*point*/) { return false; }

  // --- Private messages and timers of the control window for other components.
  virtual void OnAccountProfileFetched(WPARAM, LPARAM) {}
  virtual void SurfaceRunDeferredForTab(int32_t /*tab*/) {}
  virtual void SurfaceRefreshTabSurface(int32_t /*tab*/) {}
  virtual void SurfaceRunDeferredCloses() {}
  // A mouse press while surfaces are open, in this order.
  virtual void DismissPeeksForShell(HWND /*root*/, HWND /*window*/, POINT /*point*/) {}
  virtual void ActivatePaneUnderPress(HWND /*window*/) {}
  virtual void FocusSidecarUnderPress(HWND /*window*/) {}
  virtual void OpenInSpaceMenu() {}
  virtual void AutoViewAgentTask() {}
  virtual void OpenOnboarding(int /*page*/) {}
  virtual void RefreshNotificationCards() {}
  virtual void OnUsageStatsConsentChanged() {}
  // The Arc migration's steps: its message and timers 11 to 17.
  virtual void ArcMigrationWatchAccount() {}
  virtual void ArcMigrationTimer(UINT /*id*/) {}

  // --- Engine events for components of other subsystems.
  virtual void RouteNavigation(int64_t, const std::string&, const std::string&) {}
  virtual void QueueRouteRequest(const std::string&, const std::string&, int64_t, bool) {}
  virtual void RouteNavigation2(const std::string&, const std::string&, int64_t) {}
  virtual void OnProfileCreated(const std::string&, bool) {}
  virtual void AgentActivityBind(int32_t, const void*, int64_t) {}
  virtual void AgentActivityRefresh(int32_t, const void*, int64_t) {}
  virtual void AgentActivityRelease(int64_t) {}
  virtual void OnReaderArticle(int64_t, const std::string&) {}
  virtual void OnReaderContextMenu(WindowId, TabId) {}
  virtual void SplitFromSurface(int64_t, const std::string&) {}
  virtual void FeedbackSystemLogs(int32_t, const std::string&) {}
  virtual bool HandleSignInCallback(const std::string&) { return false; }
  virtual std::string SyncBearerToken() { return std::string(); }
  // 2 = signed out.
  virtual int32_t SyncAccountState(std::string*, std::string*) { return 2; }
  virtual bool SyncProfileStrings(const std::string&, std::string*, std::string*) {
    return false;
  }
  virtual bool OnEngineKey(int32_t, bool, bool, bool) { return false; }
  virtual void RunPageMenuCommand(const std::string&) {}
  virtual void OnContentBlockingReply(int64_t, int32_t, const std::string&) {}
  virtual void ContentBlockingListsChanged(const std::string&) {}
  virtual void OnHistoryQueryResult(int64_t, int32_t, const std::string&) {}
  virtual void OnHistoryChanged(const std::string&, int32_t) {}

  // --- The end of the Windows session, in its order.
  virtual void NoteOnboardingSessionEnd() {}
  virtual void StopUsageStatsWatcher() {}
  // Each waits at most 2,000 ms for its worker.
  virtual void ShutdownTelemetry() {}
  virtual void ShutdownFeedbackOutbox() {}
  // False when a journal write is still pending after `timeout_ms`.
  virtual bool WaitArcJournalIdle(uint32_t /*timeout_ms*/) { return true; }
  virtual void ShutdownUpdater() {}
};

// The services of this build: the window toolkit's modal-loop scope and
// private fonts; every other operation answers as a stopped service.
class IxoBuiltInNeighbourServices final : public IxoNeighbourServices {
 public:
  void SetModalLoopFramework(Framework* framework) override;
  void AddPrivateFonts() override;
};

}  // namespace ixo_client
