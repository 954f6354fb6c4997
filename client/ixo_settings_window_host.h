// What the settings window reaches of its owner (the coordinator answers
// it): the account's key service, sign-in, the sync setup window, and the
// events after which the window shows its page anew. User-interface thread.
#pragma once

#include <map>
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
class IxoUrlRuleRouterService;
struct SitePreviewSettings;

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
  // The URL rules; the pages themselves do not read them.
  virtual IxoUrlRuleRouterService* UrlRuleRouter() = 0;
  virtual void SetThemeId(const std::string& theme_id) = 0;
  // Clamped to 0..100.
  virtual void SetSaturation(int percent) = 0;
  virtual void SignOut() = 0;
  // Nothing without the engine.
  virtual void MakeDefaultBrowser() = 0;
  // False when the style cannot be stored.
  virtual bool SetProfileCardStyle(const std::string& account_id,
                                   const std::map<std::string, std::string>& style) = 0;
  // "off", "normal" or "parked"; other texts change nothing.
  virtual void SetAutoPictureInPictureMode(const std::string& mode) = 0;
  // Mode "dynamic", "alwaysExpanded" or "alwaysCompact"; others change nothing.
  virtual void SetSidebarMediaPlayer(bool on, const std::string& mode) = 0;
  virtual void SetDoubleClickToCloseTabs(bool on) = 0;
  virtual void SetKeepPinnedTabsLoaded(bool on) = 0;
  virtual void SetSitePreviewSettings(const SitePreviewSettings& settings) = 0;
  virtual void SetTabSwitcherIncludesAllSpaces(bool on) = 0;
  virtual void SetDirectionalTabClosing(bool on) = 0;
  virtual void SetGroupTabsOpenedFromLinks(bool on) = 0;
  virtual bool IsMigrationRunning() = 0;
  virtual void SetSpaceTheme(const std::string& space_id, const std::string& theme_id) = 0;
  virtual void SetSpaceIcon(const std::string& space_id, const std::string& icon) = 0;
  virtual void SetSpaceSaturation(const std::string& space_id, int percent) = 0;
  virtual bool RenameSpace(const std::string& space_id, const std::string& name) = 0;
  // With its undo record.
  virtual bool DeleteSpace(const std::string& space_id) = 0;
  virtual void MoveSpace(const std::string& space_id, int index) = 0;
  // Refuses "Default" and a profile still in use.
  virtual bool DeleteProfile(const std::string& profile_id) = 0;
  // Refuses the reserved agent profile name.
  virtual bool RenameProfile(const std::string& profile_id, const std::string& name) = 0;
  virtual void CreateProfile(const std::string& name) = 0;
  // Through the Space-creating verb; nothing for an empty name.
  virtual void CreateSpaceNamed(const std::string& name) = 0;
  // False without a shell window.
  virtual bool OpenCreateSpacePanel(const std::string& profile_id, HWND owner) = 0;
  virtual bool ShowLibrary() = 0;
  virtual void SetPeekViewEnabled(bool on) = 0;
  virtual void SetAutoPeekViewEnabled(bool on) = 0;
  virtual void SetAutoPeekSameSiteLinks(bool on) = 0;
  // "large", "medium" or "small"; others change nothing.
  virtual void SetPeekPanelSize(const std::string& size) = 0;
  virtual void SetOpenKioskOnCommandOptionClick(bool on) = 0;
  virtual void SetOpenExternalLinksInKiosk(bool on) = 0;
  // An empty folder removes the profile's own.
  virtual void SetFolioProfileFolder(const std::string& profile_id, const std::string& folder) = 0;
  // A custom chord for one of the known commands.
  virtual void SetShortcut(const std::string& command, int vk, bool ctrl, bool shift,
                           bool alt) = 0;
  virtual void RestoreShortcut(const std::string& command) = 0;
  virtual void RestoreAllShortcuts() = 0;
  // Off also turns agent control off and revokes what agents were granted.
  virtual void SetDeveloperMode(bool on) = 0;
  virtual void SetAgentControlEnabled(bool on) = 0;
  virtual void SetAgentUserSpaceOperations(bool on) = 0;
  virtual void SetAgentAllowedForProfile(const std::string& profile_id, bool allowed) = 0;
  // The engine's manifest V2 support as chosen, and as the running engine
  // started; both true without the engine.
  virtual bool Mv2Support() = 0;
  virtual bool Mv2SupportAtLaunch() = 0;
  virtual void SetMv2Support(bool on) = 0;
  // 0 keeps history forever; 0 without the engine.
  virtual int HistoryRetentionDays() = 0;
  virtual void SetHistoryRetentionDays(int days) = 0;

 protected:
  ~IxoSettingsWindowHost() = default;
};

}  // namespace ixo_client
