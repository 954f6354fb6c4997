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
  // The update library is present (the check-for-updates entries are enabled).
  virtual bool UpdaterAvailable() { return false; }
  // An update waits to be installed (the shell windows show their button).
  virtual bool UpdateAvailable() { return false; }
  // Starts an install or a check; false when the updater is off.
  virtual bool Check() { return false; }
};

}  // namespace ixo_client
