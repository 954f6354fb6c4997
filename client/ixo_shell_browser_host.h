// IxoBrowserHost: the engine browser windows a shell window hosts, one per
// Space, as children of the shell window. Exactly one is presented (visible in
// the content rectangle); the others are hidden children. It marks the windows
// with properties the engine reads and follows the engine's fullscreen
// requests for the whole shell window. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ixo_browser_host_delegate.h"
#include "ixo_framework.h"

namespace ixo_client {

inline constexpr wchar_t kHostedShellProp[] = L"Ixo.HostedShell";
inline constexpr wchar_t kHostedPresentedProp[] = L"Ixo.HostedPresented";
inline constexpr wchar_t kRestoredPlacementProp[] = L"Ixo.RestoredPlacement";
inline constexpr wchar_t kShellFullscreenProp[] = L"Ixo.ShellFullscreen";
inline constexpr wchar_t kCardTopRoundedProp[] = L"Ixo.CardTopRounded";

// Posted to the shell window when a hosted window changed its z-order.
inline constexpr UINT kMsgRestack = WM_APP + 7;

// A hosted engine window made a hidden top-level window again, unmarked.
class IxoStatusBubble;

void ReturnWindowToDesktop(HWND window);

// True when `window` is a visible engine drawing surface (a layered window or
// one of the engine's own widget classes) that meets `area` (screen).
bool IsEngineSurfaceWindow(const RECT* area, HWND window);
// EnumChildWindows callback: lParam points at a {const RECT*, bool found}.
struct EngineSurfaceSearch {
  const RECT* area = nullptr;
  bool found = false;
};
BOOL CALLBACK FindEngineSurfaceWindow(HWND window, LPARAM search);

class IxoBrowserHost {
 public:
  IxoBrowserHost() = default;
  ~IxoBrowserHost();
  IxoBrowserHost(const IxoBrowserHost&) = delete;
  IxoBrowserHost& operator=(const IxoBrowserHost&) = delete;

  void set_shell(HWND shell) { shell_ = shell; }
  // The shell window; told before and after a Space is presented.
  void set_delegate(IxoBrowserHostDelegate* delegate) { delegate_ = delegate; }
  void set_status_bubble(IxoStatusBubble* bubble) { bubble_ = bubble; }

  // Takes the window in as a child of the shell; subclassed once per process.
  void AttachWindow(HWND window);
  // Records the engine window as the Space's browser; hidden unless `present`.
  // A `quiet` one is only lent: neither the Spaces nor the engine learn that
  // this window shows the Space.
  void AddSpace(const std::string& space_id, ixo_framework::WindowId browser, HWND handle,
                bool present, bool quiet = false);
  // Shows the Space's window in the content rectangle and hides the others.
  bool Present(const std::string& space_id);
  // Hides the Space's window, forgets the Space and answers the window.
  HWND Detach(const std::string& space_id);
  // Marks the Space's browser as no longer wanted; it stays hosted until closed.
  void Release(const std::string& space_id);
  // Releases the Space and forgets it.
  void Drop(const std::string& space_id);
  // Something is released and every Space's browser is among it.
  bool AllReleased() const;
  // Forgets the engine window; true while anything is still hosted.
  bool Remove(ixo_framework::WindowId browser);
  // Gives every hosted window back to the desktop, hidden, so that none is
  // destroyed with the shell window.
  void ReleaseAllToDesktop();
  // An agent window lends its presented browser: still its hidden child and
  // its Space's browser, just no longer presented. Answers the window.
  HWND ReleasePresented();
  // The lent browser comes back and is presented again.
  void AttachPresented(HWND window);

  // `card_top_rounded`: the layout rounds the page card's top corners, which
  // the engine reads from the shell window. `sliding_in`: the window a Space
  // slide brings in, which waits right of the client area.
  void Place(const RECT& content, bool card_top_rounded, HWND sliding_in = nullptr);
  // A marked browser is kept hidden while presented; the shell shows its own
  // empty state in its place.
  void SetBrowserMarked(ixo_framework::WindowId browser, bool marked);
  bool IsPresentedBrowserMarked() const { return marked_.count(current_browser()) != 0; }
  void SetWindowFullscreen(ixo_framework::WindowId browser, bool enter, const RECT* bounds,
                           bool agent);
  // The engine's contents-fill-the-window flag (its low byte) for the current
  // browser; other browsers are ignored. Presenting another browser clears it.
  void SetContentFullscreen(ixo_framework::WindowId browser, int value);
  bool content_fullscreen() const { return content_fullscreen_; }
  // The presented window takes the keyboard focus when the shell is in front
  // and no page of the active split pane took it; the engine is told.
  void FocusPresented();
  // Adopted while another Space was in front and not presented since.
  bool IsAdoptedHidden(ixo_framework::WindowId browser) const {
    return adopted_hidden_.count(browser) != 0;
  }

  HWND HandleOf(ixo_framework::WindowId browser) const;
  HWND presented_handle() const {
    return presented_ && IsWindow(presented_) ? presented_ : nullptr;
  }

  const std::map<std::string, ixo_framework::WindowId>& spaces() const { return spaces_; }
  const std::vector<std::string>& order() const { return order_; }
  const std::set<ixo_framework::WindowId>& released() const { return released_; }
  const std::string& current_space() const { return current_space_; }
  const std::string& previous_space() const { return previous_space_; }
  // The current Space's browser; once it is gone, the first hosted Space's
  // browser stands for the window until another Space is presented.
  ixo_framework::WindowId current_browser() const;
  bool window_fullscreen() const { return window_fullscreen_; }

  // Number of windows the process has subclassed; for tests.
  static size_t SubclassedCountForTesting();

 private:
  void MarkPresented(HWND window, bool presented);
  // The window's first browser, taken in when the shell window is made.
  void AdoptFirst(const std::string& space_id, ixo_framework::WindowId browser, HWND handle);
  // Taken in behind the Space in front; reported to the engine with its Space.
  void AdoptHidden(const std::string& space_id, ixo_framework::WindowId browser, HWND handle);
  // Presents a window the host may not know yet.
  void PresentBrowser(const std::string& space_id, ixo_framework::WindowId browser, HWND handle,
                      bool quiet);
  void SetSpaceBrowser(const std::string& space_id, ixo_framework::WindowId browser);
  // Drops the browser from the Spaces and the released set; true when it was
  // the current browser.
  bool Forget(ixo_framework::WindowId browser);
  // The presented window is being left for another: the engine learns that
  // its browser lost the focus; the window stays shown until the new one is.
  void StepDown(HWND outgoing);
  ixo_framework::IxoFramework* Framework() const;
  // Laid out by the shell, or placed in the last content rectangle without one.
  void Relayout();
  // The frame changed size and style: laid out again and repainted whole.
  void RelayoutAndRepaint();

  HWND shell_ = nullptr;
  IxoBrowserHostDelegate* delegate_ = nullptr;  // Not owned; may be null.
  IxoStatusBubble* bubble_ = nullptr;           // The shell's; may be null.
  HWND presented_ = nullptr;
  std::map<std::string, ixo_framework::WindowId> spaces_;
  std::vector<std::string> order_;
  std::set<ixo_framework::WindowId> released_;
  std::set<ixo_framework::WindowId> marked_;
  std::map<ixo_framework::WindowId, HWND> handles_;
  std::set<ixo_framework::WindowId> adopted_hidden_;
  std::string current_space_;
  std::string previous_space_;
  ixo_framework::WindowId current_browser_ = 0;
  RECT content_{};
  bool window_fullscreen_ = false;
  bool content_fullscreen_ = false;
  WINDOWPLACEMENT restored_placement_{};
  LONG_PTR saved_style_ = 0;
};

}  // namespace ixo_client
