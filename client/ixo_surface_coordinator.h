// The registry of a process's side surfaces (peeks, reader panels, sidecars):
// answers which tab has which surface and which one is visible, closes them at
// once or on the next turn of the message loop (never during a registry walk),
// and routes mouse presses to them. UI thread; owned by the coordinator.
// Before the framework is set every engine call is skipped and reports failure.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ixo_framework.h"
#include "ixo_surface_json.h"

namespace ixo_client {

class EngineWindowCache;
class IxoSurfaceShell;

enum class SidebarSurface : int32_t { kAny = 0, kPeek = 1, kReader = 2, kSidecar = 3 };

// A surface panel as the registry sees it.
class IxoSurface {
 public:
  virtual ~IxoSurface() = default;
  virtual SidebarSurface Kind() const = 0;
  virtual ixo_framework::WindowId Id() const = 0;
  virtual ixo_framework::WindowId OriginWindow() const = 0;
  virtual ixo_framework::TabId OriginTab() const = 0;
  virtual HWND Hwnd() const = 0;
  // The handle or one of its descendants is the surface's window.
  virtual bool ContainsWindow(HWND window) const;
  // A press at this screen point concerns the surface.
  virtual bool DismissesAtPoint(POINT /*point*/) const { return true; }
  virtual void Reposition() = 0;
  virtual void SetShown(bool shown) = 0;
  virtual void OnWindowChanged(ixo_framework::WindowId window) = 0;
  virtual void Raise() = 0;
  virtual void SetPanelTab(ixo_framework::TabId /*tab*/) {}
  virtual void SetOriginTab(ixo_framework::TabId /*tab*/) {}
  virtual ixo_framework::TabId PanelTab() const = 0;
  // A literal kept by pointer: the outcome reported for the coming close.
  virtual void NoteCloseReason(const char* /*reason*/) {}
  // The engine window handle inside the panel; null when none.
  virtual HWND ContentWindow() const { return nullptr; }

  bool activateOriginOnClose = true;
};

struct SurfaceRecord {
  SidebarSurface kind = SidebarSurface::kAny;
  ixo_framework::WindowId id = 0;
  ixo_framework::WindowId originWindow = 0;
  ixo_framework::TabId originTab = 0;
  bool activateOriginOnClose = true;
};

class IxoSurfaceCoordinator {
 public:
  class Host {
   public:
    // The shell window presenting the tab's engine window; null when none.
    virtual IxoSurfaceShell* ShellForTab(ixo_framework::TabId tab) = 0;
    // Invalidates the model of the shell window that shows the tab.
    virtual void RefreshShellOfTab(ixo_framework::TabId tab) = 0;
    // The shell window frame hosting the engine window; 0 when none.
    virtual int64_t SlotOfWindow(ixo_framework::WindowId window) = 0;
    // Each posts to the control window (WM_APP+5, +6, +16).
    virtual void PostExpandSurface(ixo_framework::WindowId id) = 0;
    virtual void PostCloseSurface(ixo_framework::WindowId id) = 0;
    virtual void PostRunDeferred() = 0;

   protected:
    ~Host() = default;
  };

  // Neither is owned; both outlive this.
  IxoSurfaceCoordinator(EngineWindowCache* cache, Host* host);
  ~IxoSurfaceCoordinator();
  IxoSurfaceCoordinator(const IxoSurfaceCoordinator&) = delete;
  IxoSurfaceCoordinator& operator=(const IxoSurfaceCoordinator&) = delete;

  void SetFramework(ixo_framework::IxoFramework* framework) { framework_ = framework; }
  void Register(std::unique_ptr<IxoSurface> surface);
  std::optional<SurfaceRecord> Unregister(ixo_framework::WindowId id);

  IxoSurface* FindSurface(ixo_framework::WindowId id) const;
  IxoSurface* FindSurfaceForTab(ixo_framework::TabId tab, SidebarSurface kind) const;
  std::vector<IxoSurface*> SurfacesOfWindow(ixo_framework::WindowId window) const;
  std::map<ixo_framework::TabId, int32_t> SurfaceKindsByTab(ixo_framework::WindowId window) const;
  bool AnyOfKind(SidebarSurface kind) const;
  bool AnyPeekOpen() const { return AnyOfKind(SidebarSurface::kPeek); }
  void ForEachSurface(const std::function<void(IxoSurface*)>& visit) const;
  std::vector<ixo_framework::TabId> SplitPartners(ixo_framework::WindowId window,
                                                  ixo_framework::TabId tab) const;
  IxoSurface* FindSidecarForTab(ixo_framework::WindowId window, ixo_framework::TabId tab) const;
  ixo_framework::WindowId VisiblePeekOfWindow(ixo_framework::WindowId window) const;
  HWND VisiblePeekContentWindow(ixo_framework::WindowId window) const;
  ixo_framework::WindowId VisibleSidecarOfWindow(ixo_framework::WindowId window) const;
  HWND VisibleSidecarContentWindow(ixo_framework::WindowId window) const;
  size_t size() const { return surfaces_.size(); }

  void CloseSurfacesForOrigin(ixo_framework::TabId tab, SidebarSurface kind, const char* reason,
                              bool activate_origin);
  void DeferCloseSurfacesForOrigin(ixo_framework::TabId tab, SidebarSurface kind,
                                   const char* reason, bool activate_origin);
  void CloseReaderSurfaces(ixo_framework::TabId tab);
  void CloseSurfaceNow(ixo_framework::WindowId id);
  void RunDeferred();
  // A set flag on a surface window closes it through the control window.
  bool OnWindowFlag(ixo_framework::WindowId window, bool set);

  // True when at least one peek of that shell was collected for closing.
  bool DismissPeeksForShell(HWND shell_root, HWND pressed, const POINT* point);
  bool HasPeekToDismiss(HWND shell_root) const;
  void ActivatePaneUnderPress(HWND pressed);
  void FocusSidecarUnderPress(HWND pressed);
  bool PeekTakesSideButton(HWND pressed, POINT point) const;
  void RaiseReaderPanels(int64_t slot);
  void RepositionPeeks();

  // Messages of the companion extensions: true when this component took it.
  // Sidecar toggles are taken only from the sidebar extension and only for a
  // window this process shows; others are answered "{}" and dropped.
  bool HandleExtensionMessage(int64_t reply, std::string_view sender, std::string_view type,
                              std::string_view payload);
  // Shows (true), hides (false) or flips (nothing) the sidecar of the window's
  // active tab (or of the sidecar whose own window it is).
  void ToggleSidecarFromExtension(ixo_framework::WindowId window, std::optional<bool> show);

  // Surface flows (ixo_surface_flows.cc).
  void ToggleSidecarPane(ixo_framework::TabId origin);
  bool PanelReaderSurface(ixo_framework::TabId origin);
  // Reconciles the window's surfaces with its strip, splits and active tab.
  void SyncWindowSurfaces(ixo_framework::WindowId window);
  void NoteContentLayoutChanged(int64_t slot);
  // The peek becomes a split of its page and `url` (a tab alone when the split
  // fails; its close reason says which); false, the peek staying, when its
  // page could not be opened as a tab.
  bool OpenPeekAsSplit(IxoSurface& peek, const std::string& url, bool url_first);
  bool OpenPeekFromSplitOrigin(ixo_framework::WindowId peek);
  void QueueSplitFromSurface(ixo_framework::WindowId surface, const std::string& url);
  void OpenSplitFromSurface(ixo_framework::WindowId surface, const std::string& url);
  void ExpandSurfaceIntoTab(ixo_framework::WindowId surface, const std::string& url);
  void OpenExpandedSurface(ixo_framework::WindowId surface);
  bool BackForwardOnPane(ixo_framework::WindowId window, ixo_framework::TabId pane);
  // The window closed: what was remembered for it goes.
  void ForgetWindow(ixo_framework::WindowId window);
  // The tab closed: the split partners its sidecar would have followed go.
  void ForgetTab(ixo_framework::TabId tab) { sidecarPartners_.erase(tab); }
  // Whether the reader view of the tab is active or asked for; without it,
  // stray reader tabs are left alone.
  void SetReaderActivity(std::function<bool(ixo_framework::TabId)> wanted) {
    readerWanted_ = std::move(wanted);
  }
  // Set only during the call that panels a sidecar page.
  ixo_framework::TabId pending_sidecar_origin() const { return pendingSidecarOrigin_; }
  ixo_framework::IxoFramework* framework() const { return framework_; }
  EngineWindowCache* cache() const { return cache_; }
  size_t remembered_partners() const { return sidecarPartners_.size(); }
  size_t remembered_windows() const { return syncGeneration_.size(); }

 private:
  struct Partners {
    ixo_framework::WindowId window = 0;
    std::vector<ixo_framework::TabId> tabs;
    int generation = -1;
  };
  // Hides and queues the selected surfaces; true when one was added.
  bool DeferCloses(ixo_framework::TabId tab, SidebarSurface kind, const char* reason,
                   bool activate_origin);
  // Opens the URL in a new tab of the window; 0 when none was made.
  ixo_framework::TabId OpenTabIn(ixo_framework::WindowId window, const std::string& url);

  bool Pending(ixo_framework::WindowId id) const;
  std::vector<IxoSurface*> Select(ixo_framework::TabId tab, SidebarSurface kind) const;

  EngineWindowCache* cache_;  // Not owned; outlives this.
  Host* host_;                // Not owned; outlives this.
  ixo_framework::IxoFramework* framework_ = nullptr;
  std::map<ixo_framework::WindowId, std::unique_ptr<IxoSurface>> surfaces_;
  std::vector<ixo_framework::WindowId> pendingCloses_;
  ixo_framework::TabId pendingSidecarOrigin_ = 0;
  std::map<ixo_framework::TabId, Partners> sidecarPartners_;
  std::map<ixo_framework::WindowId, int> syncGeneration_;
  std::map<ixo_framework::WindowId, std::string> expandUrls_;
  std::vector<std::pair<ixo_framework::WindowId, std::string>> pendingSplits_;
  std::function<bool(ixo_framework::TabId)> readerWanted_;
};

}  // namespace ixo_client
