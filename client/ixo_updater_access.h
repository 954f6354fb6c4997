// The updater as the coordinator reaches it: it posts the two registered
// messages to the control window, and its library stops at the session end.
#pragma once

#include "ixo_windows.h"

namespace ixo_client {

class IxoUpdaterAccess {
 public:
  virtual ~IxoUpdaterAccess() = default;
  virtual void Register(HWND control_window, UINT quit_message, UINT refresh_message) = 0;
  // Only when its library was started.
  virtual void Shutdown() = 0;
};

// Never checks for updates, so it never posts.
class IxoStandInUpdater final : public IxoUpdaterAccess {
 public:
  void Register(HWND, UINT, UINT) override {}
  void Shutdown() override {}
};

}  // namespace ixo_client
