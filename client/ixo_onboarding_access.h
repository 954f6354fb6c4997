// The onboarding window as the coordinator reaches it, while one is open.
#pragma once

#include "ixo_windows.h"

namespace ixo_client {

class IxoOnboardingAccess {
 public:
  virtual ~IxoOnboardingAccess() = default;
  virtual void NoteSessionEnd() = 0;
  // The login browser no longer belongs to the window.
  virtual void DetachLoginBrowser() = 0;
  // Null when the window was never created.
  virtual HWND window_handle() const = 0;
};

}  // namespace ixo_client
