// IxoWindowHostingController: every engine window from the request that asks
// for it to the release after it closes. It asks the engine for browser
// windows and files each request under the engine's token (merging a second
// requester into a pending one, reviving a parked window, expiring requests
// nobody answered); gives each arriving window exactly one owner (a shell
// window on a Space, a kiosk, a surface, the agent Space manager, the login
// browser, or nobody); keeps the engine's close records for undo-close; and
// releases kiosks, surfaces, agent and shell windows when their engine window
// closes, taking back undone closes and rebuilt parked windows. Its requests,
// take-overs and close groups live in the shell table. Owned by the
// coordinator, which answers IxoWindowHostingHost; UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_window_request.h"

namespace base {
class DictValue;
}

namespace ixo_client {

class IxoAccountController;
class IxoHostedShell;
class IxoImportController;
class IxoKioskHost;
class IxoSessionRestore;
class IxoSyncController;
class IxoWindowLifecycleController;
class IxoWindowsController;
struct IxoCoordinatorContext;
struct ShellWindowParams;

// What hosting windows asks of the rest of the client; answered over the
// coordinator's public side (ixo_coordinator_hosting_host.cc).
class IxoWindowHostingHost {
 public:
  // The monotonic tick request deadlines and peek durations run on.
  virtual uint64_t HostingTickNow() = 0;
  virtual int32_t lifecycle() const = 0;
  virtual bool MoveLifecycle(int32_t state, const char* reason) = 0;
  // 0 behind the onboarding gate, 1 guest, 2 account.
  virtual int32_t access_mode() const = 0;
  // Null until the stores are loaded.
  virtual IxoSessionRestore* session_restore() = 0;
  virtual void RunAfterRestore(const char* reason, std::function<void()> callback) = 0;
  virtual bool windowless_restore_waiting() const = 0;
  virtual void UpdateHousekeepingTimer() = 0;
  // A shell window started showing the Space.
  virtual void NoteActiveSpace(const std::string& space_id) = 0;
  virtual void PublishSpacesAndRules() = 0;
  // Null before the control window exists.
  virtual HWND control_window() const = 0;
  virtual bool ArmControlTimer(UINT id, UINT milliseconds) = 0;
  virtual void SaveStoreNow(int bit) = 0;
  // The run ends once no engine window and no request is left.
  virtual void OnLastWindowClosed() = 0;
  virtual void Track(const std::string& module, const std::string& event,
                     const std::string& properties_json) = 0;
  virtual void Track(const std::string& module, const std::string& event,
                     base::DictValue&& properties) = 0;
  // The first time ever the action is noted, "app" / "first_time_action".
  virtual void NoteFirstTimeAction(const std::string& action) = 0;
  // The interfaces and sources every shell window is created with.
  virtual void FillShellWindowParams(ShellWindowParams* params) = 0;
  // The kiosk windows' one host, made with the first kiosk.
  virtual IxoKioskHost& KioskHost() = 0;
  // The Space undo forgets a released shell window (nothing when none was made).
  virtual void ForgetShellUndo(int64_t shell_id) = 0;
  // The login browser, the Arc migration's windows, the first paint, the
  // pending kiosk Space, the take-over and the deferred destructions.
  virtual IxoAccountController& account() = 0;
  virtual IxoImportController& import_controller() = 0;
  virtual IxoSyncController& sync() = 0;
  virtual IxoWindowLifecycleController& window_lifecycle() = 0;

 protected:
  ~IxoWindowHostingHost() = default;
};

class IxoWindowHostingController {
 public:
  using WindowId = ixo_framework::WindowId;
  using TabId = ixo_framework::TabId;

  IxoWindowHostingController(IxoCoordinatorContext& context, IxoWindowHostingHost& host,
                             IxoWindowsController& windows)
      : context_(context), host_(host), windows_(windows) {}
  IxoWindowHostingController(const IxoWindowHostingController&) = delete;
  IxoWindowHostingController& operator=(const IxoWindowHostingController&) = delete;

  // --- Requests; the window arrives later, by its token
  // (ixo_window_hosting_controller_requests.cc).
  // Asks the engine for a window and files the request under the token the
  // engine answers; 0 (refused) answers a waiting requester "create_failed".
  uint64_t RequestBrowser(WindowRequestKind kind, const std::string& profile_id, bool incognito,
                          WindowId anchor, WindowRequest request);
  // A Space browser for the request's slot and Space: merged into a pending
  // one, a parked window revived, or a new window asked for. False when none
  // is on its way (the requester was answered).
  bool RequestSpaceBrowser(WindowRequest request, bool* on_its_way = nullptr);
  // Opens the request's URLs in its Space: a window of the Space, or a new one.
  void OpenRoutedRequest(const std::string& profile_id, WindowRequest request);
  // Agents and verbs: a window for a user Space, reused or requested.
  void OpenUserSpaceWindow(const std::string& space_id, const std::string& url, bool activate,
                           int64_t reply_id);
  void OpenUserSpaceWindowNow(const std::string& space_id, const std::string& url, bool activate,
                              int64_t reply_id);
  // The engine could not rebuild a parked window: a take-over waiting for it
  // opens its Space fresh when the window is gone for good, else fails.
  void ParkedRebuildFailed(const std::string& profile, int32_t parked_window_id, int32_t reason);
  // Answers the requests past their deadline "create_timeout"; true when any
  // expired (`unslotted`: one of them was for no slot).
  bool ExpireRequests(uint64_t now, bool* unslotted);
  // Opens a default shell window when the restore left none.
  void RepairColdStart(const char* reason);

  // --- Arrival (ixo_window_hosting_controller_arrival.cc).
  void OnBrowserWindowCreated(const ixo_framework::BrowserWindowCreatedInfo& info);
  void HostInNewShellWindow(WindowId window, HWND handle, bool incognito,
                            const std::string& space_id);
  // "" means the default Space.
  std::string SpaceForUserWindow(const std::string& profile_id);
  void CompleteWindowRequest(WindowId window, const WindowRequest& request);
  bool PlaceInRequestedSlot(WindowId window, HWND handle, const WindowRequest& request);
  // A Space's browser just presented in a window watching an agent's task
  // ends the watch: the task's lent browser goes back to its agent.
  void EndWatchForArrivedSpace(int64_t shell_id, const std::string& space_id);
  void HostLateSpaceBrowser(WindowId window, HWND handle,
                            const ixo_framework::BrowserWindowCreatedInfo& info,
                            WindowRequest request);
  bool AttachSurfaceWindow(const ixo_framework::BrowserWindowCreatedInfo& info);
  void HostAgentWindow(WindowId window, HWND handle, bool incognito, uint8_t kind,
                       const WindowRequest& request);

  // --- Closing and returning windows (ixo_window_hosting_controller_closing.cc).
  void RecordWindowClose(const std::vector<WindowId>& windows, WindowId front);
  // A page vetoed the close: the engine takes its record back.
  void TakeBackWindowClose(const std::vector<WindowId>& windows, WindowId front);
  void ReportWindowClose(const std::string& close_id, const std::vector<WindowId>& windows,
                         WindowId front);
  void ForgetClosedWindow(WindowId window);
  // The tabs the window cache holds for the window, and the surfaces told of
  // those among them that are in no cached window any more once the engine's
  // pending reports are read (ForgetGoneTabsNow, posted).
  std::vector<TabId> CachedTabsOf(WindowId window) const;
  void ForgetTabsGone(const std::vector<TabId>& tabs);
  void ForgetGoneTabsNow();
  void ReleaseShellWindow(int64_t shell_id);
  // The shell's window is gone on its own (closed with nothing left to host):
  // it leaves the table, and is deleted later, outside its window procedure.
  void OnShellWindowGone(int64_t shell_id);
  bool ReleaseKioskWindow(WindowId window);
  bool ReturnUndoneWindow(WindowId window, HWND handle,
                          const ixo_framework::BrowserWindowCreatedInfo& info);
  bool HostRestoredParkedWindow(WindowId window, HWND handle, int32_t restored_from,
                                const std::string& profile_id);

 private:
  // Not owned; the coordinator outlives this.
  IxoCoordinatorContext& context_;
  IxoWindowHostingHost& host_;
  IxoWindowsController& windows_;
  // Tabs a report left out, to check again after the reports of the moment.
  std::vector<TabId> gone_tabs_;
  bool gone_check_posted_ = false;
};

}  // namespace ixo_client
