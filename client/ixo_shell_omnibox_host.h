// The shell window as its omnibox session sees it: one object per window,
// owned by the window's hosts. Operations that need a coordinator service the
// window was made without answer as without that service. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>

#include "ixo_omnibox_host.h"

namespace ixo_client {

class IxoShellWindow;
class IxoShellWindowHosts;

inline constexpr UINT_PTR kTimerPendingTab = 1320;
inline constexpr uint64_t kPendingTabWatchMs = 3000;

class IxoShellOmniboxHost final : public IxoOmniboxHost {
 public:
  IxoShellOmniboxHost(IxoShellWindow& shell, IxoShellWindowHosts& hosts)
      : shell_(shell), hosts_(hosts) {}
  IxoShellOmniboxHost(const IxoShellOmniboxHost&) = delete;
  IxoShellOmniboxHost& operator=(const IxoShellOmniboxHost&) = delete;

  HWND Hwnd() override;
  void WatchPendingTab(int tabId) override;
  bool IsClosing() override;
  int Scale(int px) override;
  HFONT TextFont() override;
  HFONT MediumGlyphFont() override;
  HFONT SemiboldFont() override;
  HFONT SmallTextFont() override;
  void Palette(IxoPalette* out) override;
  void ContentPalette(IxoPalette* out) override;
  int LayoutMode() override;
  bool AlwaysShowUrlPath() override;
  void FieldGeometry(OmniboxFieldGeometry* out) override;
  ixo_framework::IxoFramework* Framework() override;
  int64_t ActiveBrowserId() override;
  void FocusedWindowId(int64_t* out) override;
  bool IsBusy() override;
  bool NewTabOpensAddressField() override;
  void PlaceNewTab(ixo_framework::WindowId window, int tabIndex) override;
  bool NoteOpenedTab(ixo_framework::WindowId window, ixo_framework::TabId tab) override;
  void FocusPage() override;
  void NoteFieldFocused() override;
  bool DismissActiveTabSurface() override;
  bool DismissPanePage() override;
  // A new tab page's field (ixo_shell_window_pane_chrome.cc).
  HWND PaneFieldWindow() override;
  bool PaneFieldRect(RECT* out) override;
  bool ContentScreenRect(RECT* out) override;
  bool IsNewOrCloseTabKey(UINT key) override;
  bool IsOpenLocationKey(UINT key) override;
  bool FloatingFieldAnchor(RECT* field, RECT* client) override;
  bool FocusPaneField() override;

  // Timer 1320: hands a watched tab to the sidebar once another tab is
  // active, or drops it at the deadline.
  void PendingTabTick(uint64_t now);
  int pending_tab() const { return pendingTab_; }

 private:
  // The command the preferences bind to the key with the modifiers held now;
  // 0 without preferences.
  int CommandForKey(UINT key);

  IxoShellWindow& shell_;
  IxoShellWindowHosts& hosts_;
  int pendingTab_ = 0;
  uint64_t pendingDeadline_ = 0;
};

}  // namespace ixo_client
