// The tab switcher: the Ctrl+Tab overlay, a row of up to five tiles (page
// picture, favicon, title) of the most recently used tabs, centred over a
// shell window. Further presses while the modifier is held move the
// selection; releasing it switches to the selected tab (and to its Space);
// Escape or another window or application in front cancels. A quick press
// and release switches to the previous tab without ever showing the window.
// At most one switcher exists in the process. UI thread only.
#pragma once

#include "ixo_popover.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ixo_engine_window_cache.h"
#include "ixo_framework.h"

namespace ixo_client {

class IxoShellWindow;

inline constexpr wchar_t kTabSwitchClass[] = L"IxoTabSwitch";
// Bits of the modifier mask: which held keys keep the switcher open.
inline constexpr uint32_t kTabSwitchCtrl = 1;
inline constexpr uint32_t kTabSwitchAlt = 2;

// One candidate tab.
struct TabSwitchEntry {
  int32_t tabId = 0;
  std::wstring title;
  int64_t windowId = 0;
  std::string spaceId;
};

// One shown tile; pixels are 32-bit BGRA, width x height.
struct TabSwitchTile {
  int32_t tabId = 0;
  int64_t windowId = 0;
  std::string spaceId;
  std::wstring title;
  std::vector<uint8_t> thumbnailPixels;
  int32_t thumbnailWidth = 0;
  int32_t thumbnailHeight = 0;
  std::vector<uint8_t> faviconPixels;
  int32_t faviconWidth = 0;
  int32_t faviconHeight = 0;
};

// What the candidates are read from: the shell window at the press.
struct TabSwitchSource {
  ixo_framework::IxoFramework* framework = nullptr;  // Not owned.
  const EngineWindowCache* cache = nullptr;          // Not owned.
  // The engine window of the presented Space.
  ixo_framework::WindowId activeBrowser = 0;
  std::string currentSpace;
  // The window's hosted Spaces in hosting order with their engine windows.
  std::vector<std::pair<std::string, ixo_framework::WindowId>> hostedSpaces;
  bool includeAllSpaces = false;
  // The tab the sidebar marks as active.
  int32_t selectedTab = 0;
  // The tab's last activation in this window; 0 for never.
  std::function<uint64_t(int32_t tab)> lastActiveTick;
};

// The candidates, most recently used first (the active tab leads).
std::vector<TabSwitchEntry> TabSwitchCandidates(const TabSwitchSource& source);
// Up to `columns` tiles with their pictures, and the tile selected first for
// the direction (+1 forward, -1 backward).
void BuildTabSwitchTiles(const TabSwitchSource& source, int direction, size_t columns,
                         std::vector<TabSwitchTile>* tiles, int32_t* selected);
// The shell window's state as the switcher reads it.
TabSwitchSource TabSwitchSourceOf(IxoShellWindow& shell);
// How many tiles fit across a work area `width` pixels wide at the DPI
// `scale` maps 96-dpi pixels with; 1 to 5.
size_t TabSwitchColumns(int width, const std::function<int(int)>& scale);

class IxoTabSwitch final : public IxoPopover {
 public:
  IxoTabSwitch(IxoShellWindow* shell, uint32_t mask);
  ~IxoTabSwitch() override;
  IxoTabSwitch(const IxoTabSwitch&) = delete;
  IxoTabSwitch& operator=(const IxoTabSwitch&) = delete;

  // Creates the hidden window, its tiles and timers; false when the window
  // could not be made.
  bool Build(int direction);
  void Step(int direction);
  // Switches to the selected tile.
  void Commit();
  // Hides the window and hands over to the deferred close.
  void Finish(bool commit);

  void Paint(HDC dc, const RECT& dirty) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void ResolvePalette(IxoPalette* out) override;
  void OnTimerFired(UINT_PTR id) override;

  IxoShellWindow* shell() const { return shell_; }
  const std::vector<TabSwitchTile>& tiles() const { return tiles_; }
  int32_t selected() const { return selected_; }
  size_t columns() const { return columns_; }
  uint32_t mask() const { return mask_; }
  bool shown() const { return shown_; }
  bool closing() const { return closing_; }
  bool commit_on_close() const { return commitOnClose_; }

 private:
  bool ModifierReleased() const;
  void ShowNow();

  IxoShellWindow* shell_;  // Not owned; outlives this (it closes us first).
  std::vector<TabSwitchTile> tiles_;
  int32_t selected_ = 0;
  size_t columns_ = 5;
  uint32_t mask_ = 0;
  WindowTimer poll_;
  WindowTimer showDelay_;
  int releasedPolls_ = 0;
  bool shown_ = false;
  bool closing_ = false;
  bool commitOnClose_ = false;
};

// --- The process-wide switcher.
// Moves the open switcher's selection, or builds and opens a new one.
void ShowTabSwitcher(IxoShellWindow* shell, int direction, uint32_t mask);
// Switches to the selected tile (unless finishing already) and closes.
void CommitTabSwitcher();
// Closes without switching.
void CloseTabSwitcher();
// The same from a posted call, for a caller inside a hook procedure.
void CloseTabSwitcherSoon();
// Escape closes a holding switcher (from a posted call); true when the key
// was used.
bool CancelTabSwitcherOnEscape(int virtualKey);
bool IsTabSwitcherHolding();
// Whether releasing the key ends the holding switcher.
bool IsTabSwitcherModifier(int virtualKey);
void CloseTabSwitcherFor(IxoShellWindow* shell);
// The open switcher; null when none.
IxoTabSwitch* OpenTabSwitcher();
// Runs `hook` as each commit begins; null removes it.
void SetTabSwitcherCommitHookForTesting(void (*hook)());

}  // namespace ixo_client
