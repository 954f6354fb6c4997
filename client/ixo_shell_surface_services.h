// What a shell window asks of the side surfaces of its browsers: the side
// panel (sidecar) shown beside the current browser, the surface that stands
// for it (its peek), and dismissing that surface. UI thread; not owned.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ixo_windows.h"

#include "ixo_framework.h"

namespace ixo_client {

class ShellSurfaceServices {
 public:
  // The visible side-panel window of the browser; null when none.
  virtual HWND VisiblePanelHwndFor(ixo_framework::WindowId browser) = 0;
  // The engine window of that side panel; 0 when none.
  virtual ixo_framework::WindowId VisiblePanelWindowFor(ixo_framework::WindowId browser) = 0;
  // The engine window of the surface shown for the browser's active tab; 0 when none.
  virtual ixo_framework::WindowId FocusedSurfaceWindow(ixo_framework::WindowId browser) = 0;
  // The window of that surface; null when none.
  virtual HWND FocusedSurfaceHwnd(ixo_framework::WindowId browser) = 0;
  // Closes that surface; false when it is none. No shell step calls it: back
  // without history closes what stands over the active tab instead.
  virtual bool DismissSurface(ixo_framework::WindowId surface) = 0;
  // The favicon of the page the tab's side surface shows (a reader panel's
  // is its origin's): 32-bit pixels and their size; false without one.
  virtual bool TabFavicon(ixo_framework::TabId tab, std::vector<uint8_t>* pixels, int32_t* width,
                          int32_t* height) = 0;
  // Closes the side surfaces whose origin is the tab (reason "closed");
  // false when it has none.
  virtual bool CloseSurfacesOfTab(ixo_framework::TabId tab) = 0;
  // Closes an open peek that covers the tab's pane in the browser; false
  // when none does.
  virtual bool ClosePeekOverPane(ixo_framework::WindowId browser, ixo_framework::TabId tab) = 0;
  // Shows or closes the reader view of the tab at `url`; `entryPoint` names
  // where the request came from ("shortcut", "view_menu", "address_bar").
  virtual void ToggleReaderView(ixo_framework::TabId tab, const std::string& url,
                                const char* entryPoint) = 0;
  // The reader view can be offered for the tab at `url`.
  virtual bool IsReaderOfferable(ixo_framework::TabId tab, const std::string& url) = 0;
  // `url` is the companion's reader page, or the tab shows the reader view.
  virtual bool IsReaderTab(ixo_framework::TabId tab, const std::string& url) = 0;
  // The live side surfaces of the engine window by origin tab: 1 peek, 2 reader.
  virtual std::map<ixo_framework::TabId, int32_t> SurfaceKindsByTab(
      ixo_framework::WindowId window) const = 0;
  // Opens the sidecar pane (the built-in sidebar extension's page) beside
  // the tab, or closes it when it is open.
  virtual void ToggleSidecar(ixo_framework::TabId tab) = 0;
  // Lifts the side-surface windows of shell window `shell_id` above its engine window.
  virtual void RestackSurfaces(int64_t shell_id) = 0;
  // The engine windows of every side surface the browser opened.
  virtual void SurfaceWindowsOf(ixo_framework::WindowId browser,
                                std::vector<ixo_framework::WindowId>* out) = 0;
  // Shell window `shell_id` shows other content or placed it anew: the side
  // surfaces of its browsers are shown, hidden and placed again.
  virtual void NoteContentLayoutChanged(int64_t /*shell_id*/) {}

 protected:
  ~ShellSurfaceServices() = default;
};

}  // namespace ixo_client
