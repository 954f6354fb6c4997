// The Library over a shell window: a dimming scrim below the toolbar band and
// the LibraryView inset above it, both child layers of the shell window, and
// the entry points the rest of the client calls (open, toggle, close, the
// shell window's notifications, Escape and find). One overlay is open in the
// process at a time; closing ones may linger while they animate out. The
// layers own their objects; an overlay never outlives its shell window. UI
// thread only.
#pragma once

#include "ixo_windows.h"

#include <map>
#include <string>
#include <vector>

#include "ixo_layer_window.h"
#include "ixo_library_view.h"

namespace ixo_client {

class IxoShellWindow;
class LibraryOverlay;

class LibraryScrimHost {
 public:
  virtual void OnScrimClicked() = 0;
  virtual void OnScrimDestroyed() = 0;

 protected:
  ~LibraryScrimHost() = default;
};

// Black at up to 71 of 255 over the shell window's content. Where a child
// cannot show per-pixel alpha in place (Wine) the scrim is a plain child that
// paints that black over the window's backdrop colour instead.
class LibraryScrim final : public IxoLayerWindow {
 public:
  explicit LibraryScrim(LibraryScrimHost* host) : host_(host) {}
  ~LibraryScrim() override = default;

  void OnLButtonDown(int hitIndex, POINT point) override;
  void OnDestroy() override;
  void OnLayeredPaint() override;
  void Paint(HDC dc, const RECT& dirty) override;
  // 0..71, the black's alpha at the current opacity.
  int Alpha() const;
  void set_backdrop(COLORREF colour) { backdrop_ = colour; }

  void set_host(LibraryScrimHost* host) { host_ = host; }
  double opacity() const { return opacity_; }
  void set_opacity(double opacity) { opacity_ = opacity; }

 private:
  LibraryScrimHost* host_;  // Not owned; may be null.
  double opacity_ = 0;
  COLORREF backdrop_ = 0;
};

class LibraryOverlay final : public LibraryViewHost, public LibraryScrimHost {
 public:
  explicit LibraryOverlay(IxoShellWindow* shell) : shell_(shell) {}
  LibraryOverlay(const LibraryOverlay&) = delete;
  LibraryOverlay& operator=(const LibraryOverlay&) = delete;

  // LibraryViewHost
  void Dismiss() override;
  bool IsStandaloneWindow() override { return false; }  // Inside the shell window.
  void ViewDestroyed(LibraryView* view) override;
  // LibraryScrimHost
  void OnScrimClicked() override;
  void OnScrimDestroyed() override { scrim_ = nullptr; }

  void BeginClose(bool animate);
  // Destroys both layers and frees this object; a shell window still up
  // shows again what the dimming hid.
  void Destroy();
  // The shell window is going down: Destroy leaves it alone.
  void ForgetShell() { shellGoing_ = true; }
  // In the shell window's client coordinates, from its current size.
  void TargetBounds(RECT* scrim, RECT* view) const;
  // The view's rectangle at progress t (0 small on the anchor, 1 `view`).
  void ZoomRect(RECT* out, const RECT& view, double t) const;
  // Places the view and sets its animating flag.
  void ApplyViewRect(const RECT& rect, bool animating);

  IxoShellWindow* shell() const { return shell_; }
  LibraryScrim* scrim() const { return scrim_; }
  LibraryView* view() const { return view_; }
  bool closing() const { return closing_; }
  // The Space and engine window shown when the overlay opened.
  const std::string& space_id() const { return spaceId_; }
  ixo_framework::WindowId window_id() const { return windowId_; }
  const RECT& anchor() const { return anchor_; }
  bool has_anchor() const { return hasAnchor_; }
  // The running open or close animation; 0 none.
  int animation_id() const { return animation_; }
  void set_animation_id(int id) { animation_ = id; }
  bool animating() const { return animation_ != 0; }

 private:
  friend void ShowLibraryOverlay(IxoShellWindow*, IxoLibrarySection, const RECT*);

  IxoShellWindow* shell_;  // Not owned; outlives this (ForgetLibraryShell).
  LibraryScrim* scrim_ = nullptr;  // Owned by its window.
  LibraryView* view_ = nullptr;    // Owned by its window.
  std::string spaceId_;
  ixo_framework::WindowId windowId_ = 0;
  RECT anchor_{};
  bool hasAnchor_ = false;
  bool closing_ = false;
  bool shellGoing_ = false;
  int animation_ = 0;
};

void ShowLibraryOverlay(IxoShellWindow* shell, IxoLibrarySection section);
void ShowLibraryOverlay(IxoShellWindow* shell, IxoLibrarySection section, const RECT* anchor);
void ToggleLibraryOverlay(IxoShellWindow* shell);
void CloseLibraryOverlay();
bool IsLibraryOverlayOpen();
void ForgetLibraryShell(IxoShellWindow* shell);
void RefreshLibraryForShell(IxoShellWindow* shell);
void LayoutLibraryOverlay(IxoShellWindow* shell);
void RaiseLibraryOverlay(IxoShellWindow* shell);
HWND LibraryOverlayViewHwnd(IxoShellWindow* shell);
// Whether the dimming of a Library over `shell`, open or closing, covers any
// of `rect` (the shell window's client coordinates).
bool LibraryDimsRect(IxoShellWindow* shell, const RECT& rect);
// True when the Library over `shell` takes the Escape key; it closes once
// the call posted for it runs.
bool HandleLibraryEscape(IxoShellWindow* shell);
bool FocusLibrarySearch(IxoShellWindow* shell);

// The open overlay that is not closing; null when none.
LibraryOverlay* ActiveLibraryOverlay();
const std::vector<LibraryOverlay*>& ClosingLibraryOverlays();
// The section last asked or shown per shell window.
std::map<IxoShellWindow*, IxoLibrarySection>& LibrarySectionMemory();

// The engine window a shell window presents; 0 none.
ixo_framework::WindowId LibraryShellWindowId(IxoShellWindow* shell);

}  // namespace ixo_client
