// IxoLibraryWindow: the standalone Library, a framed top-level window that
// hosts one LibraryView for one shell window. One exists at a time
// (ActiveLibraryWindow); it deletes itself when its window is destroyed and
// destroys its view first. UI thread only.
#pragma once

#include "ixo_windows.h"

#include "ixo_framed_window.h"
#include "ixo_library_view.h"

namespace ixo_client {

class IxoShellWindow;

inline constexpr wchar_t kLibraryWindowClass[] = L"IxoLibraryWindow";

// The standalone window's remembered normal-position rectangle.
struct LibraryWindowPlacementRecord {
  RECT rect{};
  bool valid = false;
};
LibraryWindowPlacementRecord& LibraryWindowPlacement();

class IxoLibraryWindow final : public IxoFramedWindow {
 public:
  // The view's host: leaving the Library brings the shell window forward.
  class LibraryWindowHost final : public LibraryViewHost {
   public:
    explicit LibraryWindowHost(IxoLibraryWindow& window) : window_(window) {}
    void Dismiss() override { ActivateOwner(); }
    bool IsStandaloneWindow() override { return true; }  // A top-level window of its own.
    void ViewDestroyed(LibraryView* view) override;
    void ActivateOwner();

   private:
    IxoLibraryWindow& window_;
  };

  explicit IxoLibraryWindow(IxoShellWindow* shell) : shell_(shell), host_(*this) {}
  ~IxoLibraryWindow() override;
  IxoLibraryWindow(const IxoLibraryWindow&) = delete;
  IxoLibraryWindow& operator=(const IxoLibraryWindow&) = delete;

  void Paint(HDC dc, const RECT& dirty) override;
  LRESULT OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnDestroy() override;
  void OnFrameStyleChanged() override;

  // Places the view in the content rectangle.
  void ApplyContentRect();
  // Keeps the window's normal rectangle for the next standalone window.
  void RememberPlacement();

  IxoShellWindow* shell() const { return shell_; }
  LibraryView* view() const { return view_; }
  LibraryWindowHost& view_host() { return host_; }

 private:
  friend void OpenLibraryWindow(IxoShellWindow*, IxoLibrarySection);

  IxoShellWindow* shell_;       // Not owned; the window goes with it (ForgetLibraryShell).
  LibraryWindowHost host_;
  LibraryView* view_ = nullptr;  // Owned by its window.
  HBRUSH background_ = nullptr;
};

// The one standalone Library window; null when none.
IxoLibraryWindow* ActiveLibraryWindow();
void OpenLibraryWindow(IxoShellWindow* shell, IxoLibrarySection section);

}  // namespace ixo_client
