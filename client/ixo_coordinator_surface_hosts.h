// The coordinator's sub-objects that the site-preview store, Folio, the side
// surfaces, the notification cards and the URL rules window reach it through
// (ixo_coordinator_site_previews.cc, ixo_coordinator_surface_hosts.cc,
// ixo_coordinator_commands.cc). Each is a member of the coordinator and holds
// it (the site-preview sink only its shared context) by reference; UI thread
// only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ixo_folio_host.h"
#include "ixo_framework.h"
#include "ixo_notification_cards_service.h"
#include "ixo_site_preview_access.h"
#include "ixo_surface_coordinator_service.h"
#include "ixo_url_rules_window.h"

namespace ixo_client {

class IxoCoordinator;
class IxoPreferences;
class IxoSpaceManagerService;
class IxoUrlRuleRouterService;
struct IxoCoordinatorContext;

// The site-preview store's way to the companion extension and to the shell
// windows, over the shared context (ixo_coordinator_site_previews.cc).
class IxoCoordinatorSitePreviewSink final : public SitePreviewSink {
 public:
  explicit IxoCoordinatorSitePreviewSink(IxoCoordinatorContext& context) : context_(context) {}
  bool Send(const std::string& type, const std::string& json) override;
  bool CanSend() override;
  void Changed() override;

 private:
  // Not owned; outlives this.
  IxoCoordinatorContext& context_;
};

// What Folio reaches of the coordinator (ixo_coordinator_surface_hosts.cc).
class IxoCoordinatorFolioHost final : public IxoFolioHost {
 public:
  explicit IxoCoordinatorFolioHost(IxoCoordinator& coordinator) : coordinator_(coordinator) {}
  void Reply(int64_t reply_handle, const std::string& json) override;
  bool Send(const std::string& type, const std::string& json) override;
  std::optional<TabRecord> TabInfo(ixo_framework::TabId tab) override;
  ixo_framework::WindowId ActiveWindowId() override;
  std::string WindowProfileId(ixo_framework::WindowId window) override;
  bool IsIncognitoWindow(ixo_framework::WindowId window) override;
  std::vector<ixo_framework::WindowId> WindowsPerProfile() override;
  HWND ShellHwndForWindow(ixo_framework::WindowId window) override;
  void ShowToast(ixo_framework::WindowId window, const std::wstring& title,
                 const std::wstring& message, int duration_ms, const std::wstring& action_label,
                 std::function<void()> action) override;
  void OpenTab(const std::string& url) override;
  IxoPreferences& Preferences() override;

 private:
  IxoCoordinator& coordinator_;
};

// What the side surfaces (peeks, reader panels, sidecars) ask: the shell
// window of a tab, the reader settings, the agents' pending replies, and
// posts to the control window so the current engine callback ends first.
class IxoCoordinatorSurfaceHost final : public IxoSurfaceCoordinatorService::Host {
 public:
  explicit IxoCoordinatorSurfaceHost(IxoCoordinator& coordinator) : coordinator_(coordinator) {}
  IxoHostedShell* ShellForTab(ixo_framework::TabId tab) override;
  void InvalidateShellForTab(ixo_framework::TabId tab) override;
  int64_t ShellIdForWindow(int64_t engine_window) override;
  ReaderSettings SetReaderSettings(const ReaderSettings& settings) override;
  bool PendingCallFlags(int64_t call_id, bool* first, bool* second) override;
  void CompletePendingReply(int64_t call_id, std::string reply) override;
  void Track(const std::string& module, const std::string& event,
             base::DictValue&& properties) override;
  void PostRunDeferredForTab(int32_t tab) override;
  void PostRefreshTabSurface(int32_t tab) override;
  void PostRunDeferredCloses() override;

 private:
  void Post(UINT message, WPARAM wparam);

  IxoCoordinator& coordinator_;
};

// What the agents' notification cards ask: the agents controller takes a
// card's answer, the windows controller its anchor window, the preferences
// its palette, and telemetry hears of its actions.
class IxoCoordinatorCardsHost final {
 public:
  explicit IxoCoordinatorCardsHost(IxoCoordinator& coordinator) : coordinator_(coordinator) {}
  // The cards are created with these; each reaches this object, which lives
  // as long as the coordinator.
  NotificationCardCallbacks Callbacks();
  void OnCardAction(const std::string& action);

 private:
  IxoCoordinator& coordinator_;
};

// What the URL rules window reaches of the coordinator.
class IxoCoordinatorUrlRulesHost final : public IxoUrlRulesWindow::Host {
 public:
  explicit IxoCoordinatorUrlRulesHost(IxoCoordinator& coordinator) : coordinator_(coordinator) {}
  IxoSpaceManagerService& SpaceManager() override;
  IxoUrlRuleRouterService& UrlRuleRouter() override;
  std::string ProfileNameById(const std::string& id) override;
  void AddListener(IxoCoordinatorListener* listener) override;
  void RemoveListener(IxoCoordinatorListener* listener) override;

 private:
  IxoCoordinator& coordinator_;
};

}  // namespace ixo_client
