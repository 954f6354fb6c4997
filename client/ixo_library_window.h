// The standalone Library window: a framed top-level window hosting one
// LibraryView for one shell window, opened where the last one closed (kept on
// a visible monitor) and never smaller than 840 x 560 DIP of client area. At
// most one exists; it deletes itself when its window is destroyed. UI thread.
#pragma once

#include "ixo_windows.h"

#include "ixo_framed_window.h"
#include "ixo_library_view.h"

namespace ixo_client {

class IxoShellWindow;
class IxoLibraryWindow;

// The view's container inside the standalone window.
class LibraryWindowHost final : public LibraryViewHost {
 public:
  explicit LibraryWindowHost(IxoLibraryWindow& window) : window_(window) {}
  // Escape in the standalone Library goes back to its browser window.
  void Dismiss() override { ActivateOwner(); }
  bool IsStandaloneWindow() override { return true; }
  void ViewDestroyed(LibraryView* view) override { ForgetView(view); }
  void ActivateOwner();
  void ForgetView(LibraryView* view);

 private:
  IxoLibraryWindow& window_;  // Owns this.
};

class IxoLibraryWindow final : public IxoFramedWindow {
 public:
  explicit IxoLibraryWindow(IxoShellWindow* shell);
  ~IxoLibraryWindow() override;

  // False when the window could not be made (the caller deletes the object).
  bool Open(IxoLibrarySection section);
  void Paint(HDC dc, const RECT& dirty) override;
  void OnDestroy() override;
  void OnFrameStyleChanged() override { RefreshBackgroundBrush(); }
  LRESULT OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void RefreshBackgroundBrush();

  IxoShellWindow* shell() const { return shell_; }
  LibraryView* view() const { return view_; }
  void forget_view() { view_ = nullptr; }

 private:
  void PlaceView();

  IxoShellWindow* shell_;  // Not owned; the window closes with it.
  LibraryWindowHost host_{*this};
  LibraryView* view_ = nullptr;  // Owned by its window.
  HBRUSH background_ = nullptr;
};

// The open standalone window, null when none.
IxoLibraryWindow* ActiveLibraryWindow();
// Opens (or, for the same shell window, switches and raises) the standalone
// window on `section`; another shell window's window is replaced.
void OpenLibraryWindow(IxoShellWindow* shell, IxoLibrarySection section);
// Closes the standalone window of `shell`, if any (the shell is going).
void CloseLibraryWindowOf(IxoShellWindow* shell);

}  // namespace ixo_client
