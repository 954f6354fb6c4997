// What the settings window reaches of its owner (the coordinator answers
// it): the account's key service, sign-in, the sync setup window, and the
// events after which the window shows its page anew. User-interface thread.
#pragma once

#include <string>

#include "ixo_windows.h"

namespace ixo_client {

class IxoSyncKeyService;

// What the settings window reaches of the coordinator.
class IxoSettingsWindowHost {
 public:
  class Listener {
   public:
    // Something the window may show changed; the code is not looked at.
    virtual void OnHostChanged(int event) = 0;

   protected:
    ~Listener() = default;
  };

  virtual void AddListener(Listener* listener) = 0;
  virtual void RemoveListener(Listener* listener) = 0;
  // Null while no account syncs.
  virtual IxoSyncKeyService* SyncKeyService() = 0;
  virtual void OpenSyncSetup(HWND owner) = 0;
  virtual void SignIn() = 0;
  // The signed-in user's e-mail (may be empty); false when signed out.
  virtual bool SignedInEmail(std::string* email) = 0;
  // The rest of the configuration the pages change waits for the settings pages.

 protected:
  ~IxoSettingsWindowHost() = default;
};

}  // namespace ixo_client
