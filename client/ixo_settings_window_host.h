// What the settings window reaches of its owner (the coordinator answers
// it): the account's key service, sign-in, the sync setup window, and the
// events after which the window shows its page anew. User-interface thread.
#pragma once

#include <string>
#include <vector>

#include "ixo_content_blocking.h"
#include "ixo_json_value.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_space_manager_service.h"
#include "ixo_windows.h"

namespace ixo_client {

class IxoAccountAccess;
class IxoEngineProfilesService;
class IxoPreferences;
class IxoSpaceManager;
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
  // Null while the Spaces are not loaded.
  virtual IxoSpaceManager* SpaceManager() = 0;
  // The visible Spaces in their order, each with its profile.
  virtual std::vector<SpaceSummary> VisibleSpaces() = 0;
  virtual IxoEngineProfilesService* ProfileService() = 0;
  virtual IxoAccountAccess* Account() = 0;
  // Shows or raises the URL rules window; false when it cannot.
  virtual bool ShowUrlRules(HWND owner) = 0;
  virtual void Track(const char* module, const char* event, base::DictValue properties) = 0;
  // 0: Ctrl+T opens the new tab page, 1: it focuses the address bar.
  // 0 follows Windows, 1 light, 2 dark.
  virtual void SetAppearanceChoice(int choice) = 0;
  virtual void SetLayoutMode(IxoShellLayoutMode mode) = 0;
  virtual void SetCommandTMode(int mode) = 0;
  virtual void SetAlwaysShowUrlPath(bool on) = 0;
  virtual void SetShowTabPreviews(bool on) = 0;
  virtual void SetShowOpenTabIndicators(bool on) = 0;
  virtual void SetDimUnloadedTabIcons(bool on) = 0;
  virtual void SetNewTabsAtTop(bool on) = 0;
  // 0..100; outside values are clamped.
  virtual void SetSidebarTransparency(int percent) = 0;
  virtual void SetTranslucentFrame(bool on) = 0;
  virtual void SetPageMargin(bool on) = 0;
  virtual void SetSpaceStripAtBottom(bool on) = 0;
  virtual void SetWindowMaterialMica(bool on) = 0;
  virtual void SetRestoreLastSession(bool on) = 0;
  virtual void SetAnalyticsEnabled(bool on) = 0;
  // Empty follows Windows.
  virtual void SetLanguage(const std::string& locale) = 0;
  // The Space theme panel of a shell window against `anchor` (screen
  // coordinates); false without a shell window.
  virtual bool OpenSpaceThemePanel(const std::string& space_id, HWND owner,
                                   const RECT& anchor) = 0;
  virtual void SetFolioFolder(const std::string& folder) = 0;
  virtual void SetFolioAutoSave(bool on) = 0;
  virtual void OpenFolioTriggers() = 0;
  // 0 Space, 1 profile, 2 app.
  virtual int PinnedTabScope() = 0;
  // Refused while an Arc migration runs.
  virtual void SetPinnedTabScope(int scope) = 0;
  virtual bool SetSpaceProfile(const std::string& space_id, const std::string& profile_id) = 0;
  virtual void SetDefaultSearchEngine(const std::string& profile_id,
                                      const std::string& keyword) = 0;
  virtual void SetDownloadFolder(const std::string& profile_id, const std::string& folder) = 0;
  // "chrome://settings" in a new tab of the first live shell window.
  virtual void OpenEngineSettings() = 0;
  // A new tab of the first live shell window; nothing without one.
  virtual void OpenUrl(const std::string& url) = 0;
  // A window showing a Space of the profile, else a new one of its Spaces.
  virtual void OpenUrlInProfile(const std::string& profile_id, const std::string& url) = 0;
  // A visible, hidden or agent Space is bound to the profile.
  virtual bool IsProfileInUse(const std::string& profile_id) = 0;
  // Null while content blocking is not running.
  virtual IxoContentBlocking* ContentBlocking() = 0;
  // The filter-list chooser of a profile's category, over `owner`.
  virtual void OpenContentBlockingChooser(const std::string& profile_id,
                                          IxoContentBlockingCategory category,
                                          bool enable_category_on_close, HWND owner) = 0;
  // The client size, in 96-dpi pixels without the caption band, that the
  // next settings window opens with.
  virtual void SetSettingsWindowSize(int width, int height) = 0;
  // The rest of the configuration the pages change waits for the settings pages.

 protected:
  ~IxoSettingsWindowHost() = default;
};

}  // namespace ixo_client
