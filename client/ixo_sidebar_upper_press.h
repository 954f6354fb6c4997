// Left presses in the sidebar's upper region over the records of the last
// refresh pass: the Space root row and its menu button, the pinned-overflow
// button, pinned cells and bookmark rows. A press on an item opens it at once
// and arms a drag; a press on a folder arms a drag whose release without a
// move opens or closes the folder. UI thread.
#pragma once

#include "ixo_sidebar_input.h"

#include <functional>
#include <string>

namespace ixo_client {

// What a press asks of the view and its shell; unset entries do nothing.
struct SidebarUpperPressEffects {
  std::function<void(const RECT& anchor)> showSpaceMenu;
  std::function<void(const RECT& anchor)> showPinnedOverflow;
  std::function<void(const std::string& guid, const std::string& url)> openItem;
  std::function<void()> refresh;
};

// True when the press hit something of the upper region.
bool OnPinnedAreaPress(SidebarInputContext& context, POINT point,
                       const SidebarUpperPressEffects& effects);

}  // namespace ixo_client
