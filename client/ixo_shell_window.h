// IxoShellWindow: the product's own top-level browser window (class
// "IxoClientShell"): a custom frame around the engine browser windows of its
// Spaces, which it hosts as children of its content area. The coordinator owns
// it through the shell table; the window procedure never deletes the object,
// and the destructor gives every hosted engine window back to the desktop
// before it destroys the window. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ixo_frame_style.h"
#include "ixo_framed_window.h"
#include "ixo_hosted_shell.h"
#include "ixo_page_color.h"
#include "ixo_shell_backdrop.h"
#include "ixo_shell_browser_host.h"
#include "ixo_shell_paint.h"
#include "ixo_shell_windows_service.h"

namespace ixo_client {

inline constexpr wchar_t kShellWindowClass[] = L"IxoClientShell";

// Private messages and timers of the shell window.
inline constexpr UINT kMsgModelRefresh = WM_APP + 24;
inline constexpr UINT kMsgPumpReleases = WM_APP + 26;
inline constexpr UINT kMsgFocusCycle = WM_APP + 27;
inline constexpr UINT_PTR kTimerReleaseRetry = 1317;
inline constexpr UINT_PTR kTimerCloseVeto = 1326;
inline constexpr UINT kCloseVetoMs = 2000;

// The content rectangle of the client area; the one place the layout is read.
RECT ShellContentRect(const RECT& client, int dpi, IxoShellLayoutMode mode);

class IxoShellWindow final : public IxoHostedShell {
 public:
  explicit IxoShellWindow(const ShellWindowParams& params);
  ~IxoShellWindow() override;
  IxoShellWindow(const IxoShellWindow&) = delete;
  IxoShellWindow& operator=(const IxoShellWindow&) = delete;

  // The shell window of this thread behind `window`; null for any other
  // window, including a window of the same class in another process.
  static IxoShellWindow* FromHwnd(HWND window);

  HWND window_handle() const override;
  void RefreshLayout() override;
  void RefreshChrome() override;
  void SyncActiveBrowser(bool forward) override;
  bool FocusInActiveBrowser() const override { return focus_in_active_; }
  void set_focus_in_active_browser(bool focused) override { focus_in_active_ = focused; }
  bool closing() const override { return closing_; }
  std::string CurrentSpaceId() const override { return host_.current_space(); }
  ixo_framework::WindowId ActiveBrowserId() const override;
  std::vector<std::string> SpaceOrder() const override { return host_.order(); }
  std::map<std::string, ixo_framework::WindowId> SpaceBrowsers() const override {
    return host_.spaces();
  }
  bool HostsSpace(const std::string& space_id) const override;
  void PresentSpace(const std::string& space_id) override;
  void InvalidateModel() override;
  void ReselectAfterTabClose(ixo_framework::WindowId) override {}
  void BringToFront() override;
  std::string LastUserSpaceId() const override { return last_user_space_; }
  void AttachSpaceBrowser(const std::string& space_id, ixo_framework::WindowId window,
                          HWND handle) override;
  void AttachSpaceBrowserInBackground(const std::string& space_id,
                                      ixo_framework::WindowId window, HWND handle) override;
  bool RemoveEngineWindow(ixo_framework::WindowId window) override;
  void KeepBehind(HWND front) override { keep_behind_ = front; }
  void NoteDistillable(ixo_framework::TabId tab, bool distillable) override;
  std::string TabKindName(ixo_framework::TabId) const override { return "normal"; }
  void SetLayoutMode(IxoShellLayoutMode mode) override;
  void RefreshAddressText() override {}
  void RebuildAppMenu() override {}
  bool NeedsDefaultSpace() const override;
  void CloseSpace(const std::string& space_id) override;
  void ReleaseSpace(const std::string& space_id) override;
  void DropSpace(const std::string& space_id) override;
  void OpenFeedback() override {}
  bool RefreshMediaCard() override { return false; }
  void ApplyMediaPlayerSettings(bool, const std::string&) override {}
  bool OnWindowTabEvent(ixo_framework::WindowId window, int32_t value) override;
  void OnFullscreenChanged(ixo_framework::WindowId window, bool fullscreen,
                           const RECT& bounds) override;
  int32_t FocusAddressField(ixo_framework::WindowId) override { return 0; }
  void OnStatusText(ixo_framework::WindowId, const std::wstring&) override {}
  void OnSuggestionsText(ixo_framework::WindowId, const std::string&) override {}
  void OnBusyChanged(ixo_framework::WindowId, int32_t) override {}
  int64_t OnWindowValue(ixo_framework::WindowId, int32_t) override { return 0; }
  void OnContentsChanged(ixo_framework::WindowId) override {}
  bool QueryFrame(ixo_framework::WindowId window, RECT* frame) override;
  bool OnWindowData(int32_t id, const void* data, int32_t a, int32_t b) override;
  void OnTabRequest(ixo_framework::WindowId, ixo_framework::TabId, ixo_framework::TabId,
                    const std::string&) override {}
  void ContinueWithProfile(const std::string&) override {}
  std::string PreviousSpaceId() const override { return host_.previous_space(); }
  bool CloseSidebarPopup() override { return false; }
  bool CloseOverlay() override { return false; }

  // Asks every hosted browser to close; see the .cc for the order.
  void Close();
  void CheckCloseVeto();
  void PumpSpaceReleases();
  // Moves keyboard focus to the next (or, backwards, previous) focus stop.
  void CycleFocus(bool backwards);

  IxoBrowserHost& host() { return host_; }
  const IxoBrowserHost& host() const { return host_; }
  int64_t shell_id() const { return params_.shell_id; }
  RECT content_rect() const;

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);
  void CreateShellWindow();
  void Paint();
  void NoteSpaceShown();

  ShellWindowParams params_;
  HWND hwnd_ = nullptr;
  IxoBrowserHost host_;
  IxoCustomFrame frame_;
  IxoFrameStyle style_{};
  IxoShellLayoutMode layout_mode_{};
  int dpi_ = 96;
  bool destroying_ = false;
  bool closing_ = false;
  bool close_pending_ = false;
  bool model_dirty_ = false;
  bool model_refresh_posted_ = false;
  bool focus_in_active_ = false;
  std::deque<std::string> pending_releases_;
  std::string last_user_space_;
  HWND keep_behind_ = nullptr;
  std::set<ixo_framework::TabId> distillable_;

  // Painting (ixo_shell_window_paint.cc).
 public:
  // The chrome of one frame into the back buffer's DC.
  void PaintWindow(HDC dc, const IxoPalette& palette);
  // The backdrop pass over the back buffer's bits.
  void ComposeBackdrop(const IxoPalette& palette);
  // The colour of the active page, faded; absent without one.
  std::optional<COLORREF> PageColor() const;
  IxoPalette CurrentPalette() const;
  // The bookmarks bar's hit list of the last paint.
  const std::vector<BookmarkBarHit>& bookmark_hits() const { return chrome_.bookmarks.hits; }
  IxoPageColorFade& page_color_fade() { return page_fade_; }
  IxoShellLayout PaintLayout() const;

 private:
  IxoShellBackBuffer back_buffer_;
  IxoPageColorFade page_fade_{[] { return static_cast<uint64_t>(GetTickCount64()); }};
  ShellChromeResult chrome_;
  ShellPaintFonts paint_fonts_;
  RECT paint_rect_{};
  bool translucent_ = false;
  bool header_tinted_ = false;
};

}  // namespace ixo_client
