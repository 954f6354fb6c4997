// How the create-Space form opens the Space theme panel for a Space that does
// not exist yet: every change goes to a callback instead of the Space model.
// UI thread only.
#pragma once

#include "ixo_space_theme.h"
#include "ixo_windows.h"

#include <functional>
#include <string>

namespace ixo_client {

class IxoPopover;

struct NewSpaceThemeRequest {
  std::string themeId;
  SpaceTheme theme;
  bool hasTheme = false;
  // A complete theme after each change.
  std::function<void(const SpaceTheme&)> onChange;
  // Once, however the panel closes (also when opening fails).
  std::function<void()> onClose;
};

class IxoNewSpaceThemeEditors {
 public:
  // The open panel (it owns itself), or null after running onClose.
  virtual IxoPopover* OpenNewSpaceThemePanel(HWND owner, const RECT& anchorScreen,
                                             NewSpaceThemeRequest request) = 0;

 protected:
  ~IxoNewSpaceThemeEditors() = default;
};

}  // namespace ixo_client
