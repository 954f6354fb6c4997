// IxoWindowLifecycleController: windows coming and going outside a single
// window's own life. It queues the links other applications hand over until a
// window can take them and opens each where the engine's decision says (a
// given window, a kiosk, a Space, the URL rules' ask flow); lets a fresh
// start-up window that shows nothing give way to the parked window of its
// Space; destroys closed shell windows and kiosks once their modal loops have
// ended; and runs the quit, abandoning it when a window stays open. Owned by
// the coordinator, which answers IxoWindowLifecycleHost and sends the control
// timers it arms back here; UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_shell_table.h"

namespace ixo_client {

class IxoAccountController;
class IxoHostedKiosk;
class IxoHostedShell;
class IxoImportController;
class IxoSessionRestore;
class IxoWindowsController;
struct IxoCoordinatorContext;

// What the window lifecycle asks of the rest of the client; answered over the
// coordinator's public side (ixo_coordinator_hosting_host.cc).
class IxoWindowLifecycleHost {
 public:
  // The monotonic tick the pending kiosk Space and the take-over age on.
  virtual uint64_t LifecycleTickNow() = 0;
  // Null before the control window exists: nothing could drain a queue then.
  virtual HWND control_window() const = 0;
  virtual bool ArmControlTimer(UINT id, UINT milliseconds) = 0;
  virtual void KillControlTimer(UINT id) = 0;
  virtual int32_t lifecycle() const = 0;
  // 0 behind the onboarding gate, 1 guest, 2 account.
  virtual int32_t access_mode() const = 0;
  // Null until the stores are loaded.
  virtual IxoSessionRestore* session_restore() = 0;
  // Runs the callback once a user window can exist.
  virtual void RunAfterRestore(const char* reason, std::function<void()> callback) = 0;
  // A shell window showed the Space; ignored while quitting.
  virtual void NoteActiveSpace(const std::string& space_id) = 0;
  virtual void UpdateHousekeepingTimer() = 0;
  // The onboarding gate and the import window close with the quit.
  virtual IxoAccountController& account() = 0;
  virtual IxoImportController& import_controller() = 0;

 protected:
  ~IxoWindowLifecycleHost() = default;
};

class IxoWindowLifecycleController {
 public:
  using WindowId = ixo_framework::WindowId;

  IxoWindowLifecycleController(IxoCoordinatorContext& context, IxoWindowLifecycleHost& host,
                               IxoWindowsController& windows)
      : context_(context), host_(host), windows_(windows) {}
  IxoWindowLifecycleController(const IxoWindowLifecycleController&) = delete;
  IxoWindowLifecycleController& operator=(const IxoWindowLifecycleController&) = delete;
  ~IxoWindowLifecycleController();

  // --- Links from other applications (ixo_window_lifecycle_controller_links.cc).
  // Queues the links that are safe to open; false (nothing taken) without a
  // control window, so the engine opens them itself.
  bool QueueExternalLinks(const std::vector<std::string>& urls, bool cold_start);
  bool CanOpenExternalLinksNow() const;
  // The external-links timer: opens the queued links once a window can take
  // them, after at most eight waits of 500 ms.
  void DrainExternalUrls();
  // Access was granted: links held back by a signed-out session drain now.
  void ResumeExternalLinks();
  // `decide` is false while the URL rules are not loaded.
  void OpenExternalLink(const std::string& url, bool decide);
  void OpenLinkInFrontWindow(const std::string& url);
  void OpenLinkInKiosk(const std::string& url, const std::string& space_id);
  void OpenLinkInSpace(const std::string& space_id, const std::string& url);
  IxoHostedShell* WindowForSpaceLink(const std::string& space_id) const;
  // The front user shell window for a link; one showing an agent's lent
  // browser first ends that watch, so the link reaches the person's own Space.
  IxoHostedShell* FrontWindowForLink();
  const std::vector<std::string>& external_urls() const { return external_urls_; }
  int external_link_retries() const { return external_link_retries_; }
  // The Space the next kiosk window opens in, until its deadline (0: none).
  const std::string& pending_kiosk_space() const { return pending_kiosk_space_; }
  uint64_t pending_kiosk_deadline() const { return pending_kiosk_deadline_; }
  // A kiosk window arrived: the pending Space while its deadline holds, else
  // ""; the pending Space is spent either way.
  std::string TakePendingKioskSpace();

  // --- Start-up take-over: a fresh engine window that shows nothing gives way
  // to the parked window of its Space.
  void ScheduleStartupTakeover(WindowId window);
  void TryStartupTakeover();
  int takeover_attempts() const { return takeover_attempts_; }

  // --- A closed shell window or kiosk whose window is still inside a modal
  // loop (a menu or dialog of its own) is destroyed once the loop has ended.
  void DeferDestruction(ShellTable::Entry entry);
  void DeferDestruction(std::unique_ptr<IxoHostedKiosk> kiosk);
  void ReapClosedWindows();
  size_t deferred_destructions() const { return closed_shells_.size() + closed_kiosks_.size(); }

  // --- Quit: closes every window; the last one to close ends the run. A
  // window that stays open abandons the quit after 10 s (the quit watchdog).
  void Quit(const char* reason);
  void QuitForExit() { Quit("exit"); }
  bool quit_in_progress() const { return quit_in_progress_; }
  void OnQuitWatchdog();

 private:
  // Not owned; the coordinator outlives this.
  IxoCoordinatorContext& context_;
  IxoWindowLifecycleHost& host_;
  IxoWindowsController& windows_;
  std::vector<std::string> external_urls_;
  int external_link_retries_ = 0;
  std::string pending_kiosk_space_;
  uint64_t pending_kiosk_deadline_ = 0;
  WindowId startup_takeover_window_ = 0;
  int takeover_attempts_ = 0;
  std::vector<ShellTable::Entry> closed_shells_;
  std::vector<std::unique_ptr<IxoHostedKiosk>> closed_kiosks_;
  bool quit_in_progress_ = false;
};

}  // namespace ixo_client
