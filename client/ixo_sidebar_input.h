// Pointer input of the sidebar over the records of the last refresh pass:
// left presses in the tab band, middle presses that close, the hit tests the
// shell's menus use, the hover state of split rows, and the start of a drag
// gesture. A `locked` sidebar offers no edits by pointer: no close buttons,
// no middle-click closing of saved items (a tab row still closes), no
// Alt-click splits and no drags. UI thread; no
// failure (a missing framework or coordinator makes presses do nothing).
#pragma once

#include "ixo_framework.h"
#include "ixo_sidebar_actions.h"
#include "ixo_sidebar_layout.h"

#include <functional>
#include <string>
#include <vector>

namespace ixo_client {

// A press that may become a drag once the pointer passes the system's drag
// threshold; the drag session takes it from there.
struct SidebarDragPress {
  bool armed = false;
  SidebarItemKey key;
  POINT point{};
  int tabId = 0;
  std::vector<SidebarItemKey> keys;
  std::string folderGuid;
  // The window's active tab as the press found it: a press on a saved entry
  // brings the entry's own tab to the front.
  int activeTabId = 0;
  // The context the drag began in; a change of any aborts it.
  std::string spaceId;
  bool strip = false;
  bool hidden = false;
};

struct SidebarInputContext {
  SidebarViewState& state;
  SidebarDragPress& drag;
  // Not owned; may be null.
  IxoSidebarActions* actions = nullptr;
  // Not owned; may be null.
  ixo_framework::IxoFramework* framework = nullptr;
  ixo_framework::WindowId windowId = 0;
  ixo_framework::WindowId presentedWindowId = 0;
  int dpi = 96;
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  // Optional shell services.
  std::function<void(const std::string& groupId)> showGroupOverview;
  std::function<void()> toggleSearchTabs;
  // Lays the sidebar out again now.
  std::function<void()> refresh;
  uint64_t nowMs = 0;
};

bool ApplySidebarAction(SidebarInputContext& context, const SidebarActionRequest& action);

bool OnTabListPress(SidebarInputContext& context, POINT point);
bool OnMiddlePress(SidebarInputContext& context, POINT point);
// Arms a drag from the pressed row unless the sidebar is locked.
bool BeginTabDrag(SidebarInputContext& context, const SidebarItemKey& key, POINT point);
// The Space shown, the layout or the sidebar's visibility is no longer the
// one the drag began in; the drag must end without a drop.
bool DragContextChanged(const SidebarDragPress& press, const std::string& spaceId, bool strip,
                        bool hidden);
// The press has moved far enough to become a drag.
bool DragPastThreshold(const SidebarDragPress& press, POINT point);

std::string OpenPinnedCellAt(const SidebarViewState& state, POINT point, int* pane);
SidebarItemKey TabRowAt(const SidebarViewState& state, POINT point, int* part, int dpi);
bool ShowsRemovePaneButtons(const SidebarViewState& state, int index);
int RemovePaneButtonAt(const SidebarViewState& state, int index, POINT point, int dpi);
// True when the sidebar must be repainted. `buttonsChanged` (optional): the
// row's remove-pane buttons came or went, so the accessible list is rebuilt.
bool SetHoveredRow(SidebarViewState& state, int index, POINT point, int dpi,
                   bool* buttonsChanged = nullptr);

}  // namespace ixo_client
