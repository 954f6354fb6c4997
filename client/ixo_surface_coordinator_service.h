// The side-surface coordinator (peeks, reader panels, sidecars) as the client
// coordinator reaches it, and the host it is given. UI thread.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_json_value.h"
#include "ixo_preferences.h"
#include "ixo_shell_surface_services.h"

namespace ixo_client {

class EngineWindowCache;
class IxoHostedShell;

class IxoSurfaceCoordinatorService {
 public:
  // What the surface coordinator may ask of the client coordinator.
  class Host {
   public:
    virtual ~Host() = default;
    // The shell window presenting the tab's engine window; null when the tab's
    // window is not the one its shell window shows.
    virtual IxoHostedShell* ShellForTab(ixo_framework::TabId tab) = 0;
    virtual void InvalidateShellForTab(ixo_framework::TabId tab) = 0;
    // The shell window id hosting an engine window; 0 when none.
    virtual int64_t ShellIdForWindow(int64_t engine_window) = 0;
    // Stores the reader settings in the preferences and answers the stored record.
    virtual ReaderSettings SetReaderSettings(const ReaderSettings& settings) = 0;
    virtual bool PendingCallFlags(int64_t call_id, bool* first, bool* second) = 0;
    virtual void CompletePendingReply(int64_t call_id, std::string reply) = 0;
    // One telemetry event.
    virtual void Track(const std::string& module, const std::string& event,
                       base::DictValue&& properties) = 0;
    // Each posts to the control window, so the current engine callback ends first.
    virtual void PostRunDeferredForTab(int32_t tab) = 0;
    virtual void PostRefreshTabSurface(int32_t tab) = 0;
    virtual void PostRunDeferredCloses() = 0;
  };

  virtual ~IxoSurfaceCoordinatorService() = default;
  // Given once, when the client coordinator is built.
  virtual void Bind(EngineWindowCache* cache, Host* host) = 0;
  virtual void SetFramework(ixo_framework::IxoFramework* framework) = 0;
  virtual size_t SurfaceCount() const = 0;
  virtual bool HasOpenPeek() const = 0;
  virtual bool PeekTakesSideButton(HWND window, POINT point) = 0;
  virtual void RunDeferredForTab(int32_t tab) = 0;
  virtual void RefreshTabSurface(int32_t tab) = 0;
  virtual void RunDeferredCloses() = 0;
  // True when it closed at least one peek of that shell window.
  virtual bool DismissPeeksForShell(HWND root, HWND window, POINT point) = 0;
  // True when that shell window shows a peek the Escape key would close.
  virtual bool HasPeekToDismiss(HWND root) const = 0;
  virtual void ActivatePaneUnderPress(HWND window) = 0;
  virtual void FocusSidecarUnderPress(HWND window) = 0;
  virtual void OnReaderArticle(int64_t id, const std::string& json) = 0;
  virtual void OnReaderContextMenu(ixo_framework::WindowId window, ixo_framework::TabId tab) = 0;
  // An agent's reader verb: the companion extension distils the tab and the
  // answer completes the pending reply. False when the extension has not
  // spoken yet or the request could not be sent.
  virtual bool ExtractReaderForAgent(ixo_framework::TabId /*tab*/, int64_t /*reply_id*/) {
    return false;
  }
  virtual void SplitFromSurface(int64_t id, const std::string& text) = 0;
  // The process-wide peek panel size (a `peekPanelSize` value), for peeks
  // opened from now on.
  virtual void SetPeekPanelSize(const std::string& size) = 0;
  // Lays the open peek panels out again.
  virtual void RepositionPeeks() = 0;

  // The surface windows (peeks, reader panels) it holds, by engine window.
  // False when the window is none of its surfaces; else where it was opened.
  virtual bool SurfaceOpener(ixo_framework::WindowId window, ixo_framework::WindowId* opener,
                             ixo_framework::TabId* opener_tab) const = 0;
  // Wraps an arriving peek (kind 5) or reader window (kind 6) over its
  // opener's shell window; false when it made no surface.
  virtual bool AttachSurface(uint8_t kind, ixo_framework::WindowId window, HWND handle,
                             ixo_framework::WindowId opener, ixo_framework::TabId opener_tab,
                             HWND opener_shell) = 0;
  // True when the window is a peek: why it closes ("" when nobody said) and
  // the tick it opened at.
  virtual bool PeekCloseFacts(ixo_framework::WindowId window, std::string* reason,
                              uint64_t* opened_tick) const = 0;
  // The surface window closed: takes it out. True when it was one; *reselect
  // says the opener tab wants to be selected again.
  virtual bool ReleaseSurfaceWindow(ixo_framework::WindowId window, bool* reselect) = 0;
  // Takes out the surfaces opened over the window and answers their windows.
  virtual std::vector<ixo_framework::WindowId> TakeSurfacesOver(
      ixo_framework::WindowId opener) = 0;
  // The window's engine state changed; false when it is not a surface. For a
  // peek *peek_opener is its opener window, else 0.
  virtual bool OnSurfaceWindowChanged(ixo_framework::WindowId window,
                                      ixo_framework::WindowId* peek_opener) = 0;
  virtual void ReconcileWindowSurfaces(ixo_framework::WindowId window) = 0;
  // True when it took the busy event for one of its surfaces.
  virtual bool OnSurfaceBusy(ixo_framework::WindowId window, int32_t value) = 0;
  virtual void NoteContentLayoutChanged(int64_t shell_id) = 0;
  // Closes the surfaces opened from the tab (kind 0: every kind) with a reason.
  virtual void CloseSurfacesForOrigin(ixo_framework::TabId tab, int kind,
                                      const std::string& reason, bool flag) = 0;
  // Back or forward on a pane: true when it closed a peek.
  virtual bool ClosePeekOnPaneNavigation(ixo_framework::WindowId window,
                                         ixo_framework::TabId pane_tab) = 0;
  virtual void RaiseReaderPanels(int64_t shell_id) = 0;
  // The reader style stored in the preferences, once they are loaded: what
  // the reader answers the companion's first style question with.
  virtual void SetReaderStyle(const ReaderSettings& style) = 0;
  // The tab is in no window any more (closed, or its window closed), after
  // its window's surfaces were reconciled: what was kept for it goes.
  virtual void ForgetClosedTab(ixo_framework::TabId tab) = 0;
  // The page a surface opened from the tab shows (any kind but 3): its own
  // window and tab, or for kind 2 its origin's; false when there is none.
  virtual bool SurfacePage(ixo_framework::TabId origin_tab, ixo_framework::WindowId* window,
                           ixo_framework::TabId* tab) const = 0;
  // The engine window of the visible peek over `root` that contains `focus`;
  // of several, the one with the highest engine window id; 0 when none.
  virtual ixo_framework::WindowId FocusedPeek(HWND root, HWND focus) const = 0;
  // What the sidebar shows of the window's surfaces: origin tab -> kind of
  // its live surface; the active tab's surface id and its content (kind 1
  // only); the visible surface of the active tab and its window; one identity
  // value per surface opened from the window, in surface order. 0, null or
  // empty when none.
  virtual std::map<ixo_framework::TabId, int32_t> SurfaceKindsByTab(
      ixo_framework::WindowId window) const = 0;
  virtual int64_t ActiveSurfaceId(ixo_framework::WindowId window) const = 0;
  virtual void* ActiveSurfaceContent(ixo_framework::WindowId window) const = 0;
  virtual int64_t VisibleSurfaceId(ixo_framework::WindowId window) const = 0;
  virtual HWND VisibleSurfaceHwnd(ixo_framework::WindowId window) const = 0;
  virtual std::vector<int64_t> SurfacesOfWindow(ixo_framework::WindowId window) const = 0;
  // A companion extension's message, offered before the coordinator's own
  // handling; true when it was one of the surfaces'.
  virtual bool HandleExtensionMessage(int64_t /*reply*/, const std::string& /*sender*/,
                                      const std::string& /*type*/,
                                      const std::string& /*payload*/) {
    return false;
  }
  // Opens the sidecar pane beside the tab, or closes the one that serves it.
  virtual void ToggleSidecarPane(ixo_framework::TabId /*tab*/) {}
  // What shell windows ask of the surfaces; null when there are none.
  virtual ShellSurfaceServices* shell_surfaces() { return nullptr; }
};

}  // namespace ixo_client
