// Closing an incognito Space throws its tabs away, so the shell window asks
// first, unless the user chose "do not ask again" earlier. UI thread; the
// question is a modal prompt owned by the shell window.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <string>

namespace ixo_client {

// The coordinator's side: the Space close and the stored choice.
class IxoIncognitoCloseServices {
 public:
  virtual bool SuppressIncognitoCloseWarning() = 0;
  virtual void SetSuppressIncognitoCloseWarning(bool suppress) = 0;
  virtual void CloseIncognitoSpace(const std::string& spaceId) = 0;

 protected:
  ~IxoIncognitoCloseServices() = default;
};

// Asks (unless suppressed) and closes the Space on confirmation; nothing for
// an id that is not an incognito Space's or without services. The checkbox
// is stored only when the user confirms.
void ConfirmCloseIncognitoSpace(HWND owner, IxoIncognitoCloseServices* services,
                                std::string spaceId);

// What the shell window knows when a tab of its current Space closes.
struct IncognitoTabCloseContext {
  bool incognitoWindow = false;
  bool agentWindow = false;
  std::string currentSpaceId;
  // Tabs of the active browser; negative when no snapshot is held.
  int tabCount = -1;
};

// True when closing the tab closes the whole Space instead (its last tab);
// the question has then been asked and the caller must not close the tab.
bool CloseLastIncognitoTab(HWND owner, IxoIncognitoCloseServices* services,
                           const IncognitoTabCloseContext& context);

}  // namespace ixo_client
