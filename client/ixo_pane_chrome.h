// PaneChrome: a shell window's native pages over its content: which of up
// to four panes shows the native new tab page (full, bare or as a blank
// cover), creating the pages on first need, keeping them on their panes and
// moving the focus between a page's field and the engine page. The decisions
// are pure functions below; the controller reaches the shell only through
// IxoShellAccess, and its pages through their host. Owned by the shell
// window; UI thread.
#pragma once

#include "ixo_windows.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ixo_new_tab_page.h"
#include "ixo_shell_access.h"

namespace ixo_client {

inline constexpr int kMaxPanePages = 4;

struct PanePageState {
  bool show = false;
  int tabId = 0;  // 0 without a split.
  bool hasRect = false;
  RECT rect{};  // The pane, shell client coordinates.
  bool cover = false;
};

// How a tab's new tab page shows (IxoShellAccess::SidebarExtensionState).
enum class NewTabKind {
  kNative = 0,  // The native new tab page.
  kCover = 1,   // A blank cover over the pane.
  kEngine = 2,  // No native page: the engine's own page shows.
};

struct NewTabKindFacts {
  bool incognito = false;  // The window or its Space.
  bool agentTaskWindow = false;
  bool sidebarExtensionPresent = false;
  bool signedInOrOnboarding = false;
  bool hasActiveEngineWindow = false;
  bool tabCached = false;  // The engine window cache knows the tab.
  bool coverFlag = false;  // That record's new-tab cover flag.
};
NewTabKind NewTabKindFor(int tabId, const NewTabKindFacts& facts);

struct PaneChromeFacts {
  bool agentTaskWindow = false;
  bool chromeSuppressed = false;
  bool activeWindowBusy = false;
  std::string activeTabUrl;
  int activeTabId = 0;
  std::vector<SplitPaneInfo> panes;  // Empty without a split.
  std::function<NewTabKind(int tabId)> newTabKind;  // Null answers kEngine.
};
std::array<PanePageState, kMaxPanePages> ComputePaneStates(const PaneChromeFacts& facts);

// Corner bits of a layer at `rect` over the content area: 1 top left, 2 top
// right, 4 bottom left, 8 bottom right.
struct ContentCornerFacts {
  RECT content{};  // The layout's content rectangle.
  RECT client{};   // The window's client rectangle.
  bool performanceLayout = false;
  bool afterSpaceSwitch = false;  // Within 250 ms of a Space switch.
  bool maximized = false;
  bool chromeSuppressed = false;
  int dpi = 96;
};
int ContentCornerMask(const RECT& rect, const ContentCornerFacts& facts);

// Posted to the shell window when the pages no longer match its state; the
// handler calls PaneChrome::Sync.
inline constexpr UINT kMsgPaneChromeSync = WM_APP + 23;

class PaneChrome {
 public:
  // `pages` is what the native pages are made with (the shell window).
  PaneChrome(IxoShellAccess* host, IxoNewTabPageHost* pages) : host_(host), pages_(pages) {}
  ~PaneChrome();
  PaneChrome(const PaneChrome&) = delete;
  PaneChrome& operator=(const PaneChrome&) = delete;

  // Deletes the pages while the shell window still exists.
  void ReleaseAll();
  // Posts kMsgPaneChromeSync when the pages do not match the window's state.
  void Refresh();
  // Brings every pane page to its wanted state (not while a Space switch is pending).
  void Sync();
  void ApplyAll();
  // Only the panes that must show, each painted at once.
  void ApplyShown();
  void Relayout();
  void Repaint();
  void RestackPanePages();

  bool IsNewTabPageOpen() const;
  // The first visible page whose window contains the screen rectangle.
  HWND PageWindowCovering(const RECT& screen) const;
  // The first visible page whose window meets the screen rectangle.
  HWND PaneWindowAt(const RECT& screen) const;
  IxoNewTabPage* ActivePanePage() const;
  IxoNewTabPage* FocusedPanePage() const;
  HWND AddressFieldHwnd() const;
  bool AddressFieldScreenRect(RECT* out) const;
  bool IsActiveFieldUsable() const;
  void FocusActiveField();
  bool HideActivePageField();
  void FocusAddressField();

  IxoNewTabPage* pane_page(int i) const { return panePages_[i].get(); }

 private:
  std::string ActiveUrl() const;
  PaneChromeFacts Facts() const;
  std::array<PanePageState, kMaxPanePages> States() const;
  void ApplyPaneState(int i, const PanePageState& state);
  bool FocusInPage(const IxoNewTabPage& page) const;
  bool FocusInAnyPage() const;
  void FocusFollowsPage();
  void FocusIntoField();

  IxoShellAccess* host_ = nullptr;     // Not owned; outlives this.
  IxoNewTabPageHost* pages_ = nullptr;  // Not owned; outlives this.
  std::array<std::unique_ptr<IxoNewTabPage>, kMaxPanePages> panePages_;
};

}  // namespace ixo_client
