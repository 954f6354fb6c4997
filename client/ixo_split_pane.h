// What the split chip and the pane grip know of a split: the sidebar rows
// that hold its panes, the moves they ask the sidebar for, and the host
// interface through which they reach the shell window's state. Plain records;
// UI thread.
#pragma once

#include "ixo_framework.h"
#include "ixo_logging.h"
#include "ixo_shell_layout.h"
#include "ixo_sidebar_item_key.h"
#include "ixo_theme.h"
#include "ixo_windows.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ixo_client {

struct SplitRowPane {
  int tab = 0;
  std::wstring url;
  std::wstring title;
  std::vector<uint8_t> favicon;  // BGRA premultiplied; empty = none
  int faviconWidth = 0;
  int faviconHeight = 0;
};

// A row of the sidebar's tab list: one tab (split false, one pane) or a split
// of two to four panes.
struct SplitRow {
  SidebarItemKey key;
  bool split = false;
  std::vector<SplitRowPane> panes;
  RECT rect{};
  bool Contains(int tab) const;
  // Position of the tab among the panes, -1 when absent.
  int PaneIndex(int tab) const;
};

// One pane of the split that holds the active tab, in pane order.
struct SplitPane {
  int tab = 0;
  std::wstring text;
  RECT rect{};  // shell client coordinates; empty when unknown
};

enum class SidebarMoveKind : int {
  kUnsplit = 5,
  kReversePanes = 6,
  kRemovePane = 7,
  kMovePane = 8,
  kConvertSplit = 9,
};

struct SidebarMove {
  SidebarMoveKind kind = SidebarMoveKind::kUnsplit;
  SidebarItemKey key;
  int from = 0;  // move pane; the pane position for remove pane
  int to = 0;
  bool dragFlag = false;  // set by pane drags, clear from the menu
  std::string layout;     // convert split: "vertical" (side by side) or "horizontal"
  bool operator==(const SidebarMove&) const = default;
};

struct SplitMenuItem {
  std::string id;  // empty for a separator
  std::wstring label;
  bool enabled = true;
};

// The shell window as the split chip and pane grip see it.
class IxoSplitHost {
 public:
  virtual HWND SplitShellWindow() const = 0;
  virtual int SplitDpi() const = 0;
  virtual IxoPalette SplitPalette() const = 0;
  virtual ixo_framework::WindowId SplitWindowId() const = 0;
  virtual bool HasWindowCache() const = 0;
  virtual int SidebarActiveTab() const = 0;
  // The panes of the split holding the active tab; empty when in none.
  virtual std::vector<SplitPane> SplitPanes() const = 0;
  virtual std::vector<SplitRow> SidebarRows() const = 0;
  // The cache's split of the tab: false when none; *stacked for layout 1.
  virtual bool SplitOfTab(int tab, bool* stacked) const = 0;
  // The tab is in the cache (*known) and bound to a sidebar item.
  virtual bool TabBound(int tab, bool* known) const = 0;
  // Origin tab to live side-surface kind (1 peek, 2 reader); null services: false.
  virtual bool SurfaceKinds(std::map<int, int>* kinds) const = 0;
  virtual bool FloatingSidebarRevealed() const = 0;
  virtual bool IsAgentDriven() const = 0;
  virtual bool NotchCovers(const RECT& /*paneClient*/) const { return false; }
  // A view of the shell's own lies over the page at that screen point (the
  // Library's dimming, a tab group's overview): the pane there is out of sight.
  virtual bool ShellViewCovers(POINT screen) const = 0;
  virtual IxoShellLayout SplitLayout() const = 0;
  virtual bool SidebarHidden() const = 0;
  virtual bool HasFramework() const = 0;
  virtual void ActivateTab(ixo_framework::WindowId window, int tab) = 0;
  virtual void CloseTab(ixo_framework::WindowId window, int tab) = 0;
  virtual void ReleaseSplitBindings(ixo_framework::WindowId window, int tab) = 0;
  virtual bool ApplySidebarMove(const SidebarMove& move) = 0;
  // Runs the menu at a screen point (right-aligned); the chosen id, empty if none.
  virtual std::string ShowSplitMenu(const std::vector<SplitMenuItem>& items,
                                    POINT screen, const IxoPalette& palette) = 0;
  // Shell client point to the screen the way menus are placed.
  virtual POINT ScreenPointForMenu(POINT client) const = 0;
  // Sidebar tab-drag session.
  virtual bool SidebarDragExists() const = 0;
  virtual bool SidebarDragActive() const = 0;
  virtual void BeginSidebarTabDrag(const SidebarItemKey& key, POINT pressClient) = 0;
  virtual void SidebarDragTo(POINT client) = 0;

 protected:
  ~IxoSplitHost() = default;
};

// The window procedure of the split's auxiliary windows: the owner object
// in GWLP_USERDATA, cleared at WM_NCDESTROY; default handling once the owner
// is gone or being destroyed, and for every message `handle` leaves alone.
template <typename Owner, typename Handle>
LRESULT DispatchSplitWindowMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, const char* what,
                                   Handle&& handle) noexcept {
  auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  if (!owner || owner->destroying()) return DefWindowProcW(hwnd, msg, wp, lp);
  try {
    if (std::optional<LRESULT> result = handle(*owner)) return *result;
  } catch (...) {
    LOG(ERROR) << "[IxoClient] " << what << " message " << msg << " failed";
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Shows an auxiliary popup of `shell` at `at` x `size` without activating it:
// at the top while the shell or one of its own windows is in front, else
// right above the shell, under any window lying over it (Settings, a form).
void RaiseSplitPopup(HWND popup, HWND shell, POINT at, SIZE size);
// Whether the pointer at `screen` is on the shell or one of its auxiliary
// windows, not on a window over them.
bool PointerOnShell(POINT screen, HWND shell);
// Whether the shell or its auxiliary windows show at the corners and the
// middle of `screen`.
bool AreaOnShell(const RECT& screen, HWND shell);

// The first row containing the tab; false when none.
bool FindSplitRow(const std::vector<SplitRow>& rows, int tab, SplitRow* out);

}  // namespace ixo_client
