// The decisions of a shell window's pane chrome: which of up to four panes
// shows the native new tab page (full, or as a blank cover), how a tab's new
// tab page shows, and which corners of a layer over the content are rounded.
// Pure functions of the window's state; UI thread callers.
#pragma once

#include "ixo_windows.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace ixo_client {

inline constexpr int kMaxPanePages = 4;

struct PanePageState {
  bool show = false;
  int tabId = 0;  // 0 without a split.
  bool hasRect = false;
  RECT rect{};  // The pane, shell client coordinates.
  bool cover = false;
};

struct PaneChromePane {
  int tabId = 0;
  std::string url;
  RECT rect{};
};

// How a tab's new tab page shows.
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
  std::vector<PaneChromePane> panes;  // Empty without a split.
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

}  // namespace ixo_client
