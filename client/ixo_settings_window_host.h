// What the settings window reaches of its owner (the coordinator answers
// it): the account's key service, sign-in, the sync setup window, and the
// events after which the window shows its page anew. User-interface thread.
#pragma once

#include <string>

#include "ixo_json_value.h"
#include "ixo_windows.h"

namespace ixo_client {

class IxoPreferences;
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
  // The pages read what they show here; every change goes through a setter.
  virtual IxoPreferences* Preferences() = 0;
  virtual void Track(const char* module, const char* event, base::DictValue properties) = 0;
  // 0: Ctrl+T opens the new tab page, 1: it focuses the address bar.
  virtual void SetCommandTMode(int mode) = 0;
  virtual void SetNewTabsAtTop(bool on) = 0;
  virtual void SetRestoreLastSession(bool on) = 0;
  virtual void SetAnalyticsEnabled(bool on) = 0;
  // Empty follows Windows.
  virtual void SetLanguage(const std::string& locale) = 0;
  virtual void SetFolioAutoSave(bool on) = 0;
  virtual void OpenFolioTriggers() = 0;
  // 0 to 100.
  virtual void SetSidebarTransparency(int percent) = 0;
  // The client size, in 96-dpi pixels without the caption band, that the
  // next settings window opens with.
  virtual void SetSettingsWindowSize(int width, int height) = 0;
  // The rest of the configuration the pages change waits for the settings pages.

 protected:
  ~IxoSettingsWindowHost() = default;
};

}  // namespace ixo_client
