// IxoSettingsController: the settings of the browser as the settings window
// and the shell windows read and change them. It is the settings window's and
// the content-blocking chooser's host, passes the client's events on to the
// open window's listeners, and answers the shell windows' preference reads.
// It reaches the rest of the client only through IxoSettingsControllerHost.
// UI thread only; a plain member of the coordinator, which is its host.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ixo_content_blocking_window.h"
#include "ixo_coordinator_events.h"
#include "ixo_framework.h"
#include "ixo_json_value.h"
#include "ixo_settings_window_host.h"
#include "ixo_shell_window_host_interfaces.h"

namespace ixo_client {

// Declarations are enough because this header names these types just by pointer or reference. A
// source file that calls into one of them has to include its header itself.
class IxoImportController;
class IxoWindowsController;
class IxoNeighbourServices;
class IxoPreferences;
class IxoSpacesController;
class IxoSyncKeyService;
class SpaceOperationsHost;

// What the settings ask of the rest of the client; answered over the
// coordinator's public side (ixo_coordinator_commands.cc).
class IxoSettingsControllerHost {
 public:
  // Null before the engine is ready.
  virtual ixo_framework::IxoFramework* framework() const = 0;
  // The way to the engine profiles, Space manager, account, content blocking, Folio and URL rule
  // services, which the controller looks up at each call instead of keeping pointers to them.
  virtual IxoNeighbourServices& services() = 0;
  virtual IxoPreferences& preferences() = 0;
  // Takes a borrowed pointer. The controller registers itself here with its first listener and
  // must be removed again before it is destroyed.
  virtual void AddListener(IxoCoordinatorListener* listener) = 0;
  virtual void RemoveListener(IxoCoordinatorListener* listener) = 0;
  // Takes strings by reference, which is why the controller's Track checks its raw pointers for
  // null before it calls this.
  virtual void TrackDict(const std::string& module, const std::string& event,
                         base::DictValue properties) = 0;

  // --- Account and sync.
  virtual IxoSyncKeyService* SyncKeyService() const = 0;
  virtual void OpenSyncSetup(HWND owner) = 0;
  virtual void SignOut() = 0;

  // --- Profiles and the windows that edit Spaces.
  virtual bool DeleteProfile(const std::string& profile_id) = 0;
  // The profile names the local store keeps follow the engine's.
  virtual void RefreshProfileNames() = 0;
  // Answered by the host and handed on unchanged to both windows that use this controller as their
  // host.
  virtual bool IsProfileInUse(const std::string& profile_id) = 0;
  virtual void OpenUrlRules(HWND owner) = 0;
  virtual bool OpenLibrary() = 0;

 protected:
  // Protected and not virtual: the host cannot be deleted through this interface, which fits a
  // controller that borrows it and never owns it.
  ~IxoSettingsControllerHost() = default;
};

// One object stands behind both window interfaces, so a method that both declare is served by a
// single override here. The coordinator's listener interface is inherited privately: outside code
// cannot treat the controller as such a listener, and registration stays with AddListener,
// RemoveListener and the destructor. Reads and plain setters go to the preferences, while Space,
// profile and window work goes to the collaborators passed in.
class IxoSettingsController final : public IxoSettingsWindowHost,
                                    public IxoContentBlockingHost,
                                    private IxoCoordinatorListener {
 public:
  // `spaces` edits a Space's look and name as the shell windows do; `imports`
  // says whether a migration runs; `windows` opens the Space panels over the
  // front shell window; `space_commands` rebinds Spaces, keeps the pinned-tab
  // scope and the start-up profile and opens pages in a profile. Not owned;
  // all outlive this.
  IxoSettingsController(IxoSettingsControllerHost& host, SpaceOperationsHost& spaces,
                        IxoImportController& imports, IxoWindowsController& windows,
                        IxoSpacesController& space_commands);
  // The host may hold this object's address as a listener, and the chooser may hold it as its
  // host. A copy would carry the listener list without being registered itself, so copying is
  // ruled out, and with it moving.
  IxoSettingsController(const IxoSettingsController&) = delete;
  IxoSettingsController& operator=(const IxoSettingsController&) = delete;
  // Needs the host and the content-blocking window code to be still usable, since it may call
  // both.
  ~IxoSettingsController();

  // What the shell windows read and change of the preferences.
  ShellPreferencesHost& shell_preferences() { return shell_preferences_; }

  // --- IxoSettingsWindowHost and IxoContentBlockingHost
  void AddListener(Listener* listener) override;
  // Must be called with the same pointer that was added; after it returns, the listener gets no
  // further event, even from a round that is under way.
  void RemoveListener(Listener* listener) override;
  IxoSyncKeyService* SyncKeyService() override;
  void OpenSyncSetup(HWND owner) override;
  void SignIn() override;
  // `email` is written just when an account is signed in, so callers must look at the result
  // before they use it.
  bool SignedInEmail(std::string* email) override;
  IxoPreferences* Preferences() override;
  IxoSpaceManager* SpaceManager() override;
  std::vector<SpaceSummary> VisibleSpaces() override;
  // Never null: it is the address of a service the host refers to. It is usable as long as the
  // host's services are.
  IxoEngineProfilesService* ProfileService() override;
  IxoAccountAccess* Account() override;
  bool ShowUrlRules(HWND owner) override;
  int PinnedTabScope() override;
  void SetPinnedTabScope(int scope) override;
  // Goes through the Spaces controller and returns its answer, so a caller can tell whether the
  // Space was rebound to the profile.
  bool SetSpaceProfile(const std::string& space_id, const std::string& profile_id) override;
  // Has effect just while the engine is there and returns nothing, so a page cannot tell from the
  // call whether the choice was taken.
  void SetDefaultSearchEngine(const std::string& profile_id, const std::string& keyword) override;
  void SetDownloadFolder(const std::string& profile_id, const std::string& folder) override;
  void OpenEngineSettings() override;
  void OpenUrl(const std::string& url) override;
  // `properties` is taken by value and moved along to the host, so the caller gives up its
  // dictionary. Null names are allowed and make the call do nothing.
  void Track(const char* module, const char* event, base::DictValue properties) override;
  void SetAppearanceChoice(int choice) override;
  void SetLayoutMode(IxoShellLayoutMode mode) override;
  void SetCommandTMode(int mode) override;
  void SetAlwaysShowUrlPath(bool on) override;
  void SetShowTabPreviews(bool on) override;
  void SetShowOpenTabIndicators(bool on) override;
  void SetDimUnloadedTabIcons(bool on) override;
  void SetSidebarTransparency(int percent) override;
  void SetTranslucentFrame(bool on) override;
  void SetPageMargin(bool on) override;
  void SetSpaceStripAtBottom(bool on) override;
  void SetWindowMaterialMica(bool on) override;
  bool OpenSpaceThemePanel(const std::string& space_id, HWND owner, const RECT& anchor) override;
  void SetNewTabsAtTop(bool on) override;
  // Does more than write a preference: the start-up profile is brought up to date in the same
  // call.
  void SetRestoreLastSession(bool on) override;
  void SetAnalyticsEnabled(bool on) override;
  void SetLanguage(const std::string& locale) override;
  void SetFolioFolder(const std::string& folder) override;
  void SetFolioAutoSave(bool on) override;
  void OpenFolioTriggers() override;
  void SetSettingsWindowSize(int width, int height) override;
  // Can be null, so callers check it before use, as OpenContentBlockingChooser does.
  IxoContentBlocking* ContentBlocking() override;
  void OpenUrlInProfile(const std::string& profile_id, const std::string& url) override;
  IxoUrlRuleRouterService* UrlRuleRouter() override;
  void SetThemeId(const std::string& theme_id) override;
  void SetSaturation(int percent) override;
  void SignOut() override;
  void MakeDefaultBrowser() override;
  bool SetProfileCardStyle(const std::string& account_id,
                           const std::map<std::string, std::string>& style) override;
  void SetAutoPictureInPictureMode(const std::string& mode) override;
  void SetSidebarMediaPlayer(bool on, const std::string& mode) override;
  void SetDoubleClickToCloseTabs(bool on) override;
  void SetKeepPinnedTabsLoaded(bool on) override;
  void SetSitePreviewSettings(const SitePreviewSettings& settings) override;
  void SetTabSwitcherIncludesAllSpaces(bool on) override;
  void SetDirectionalTabClosing(bool on) override;
  void SetGroupTabsOpenedFromLinks(bool on) override;
  bool IsMigrationRunning() override;
  void SetSpaceTheme(const std::string& space_id, const std::string& theme_id) override;
  void SetSpaceIcon(const std::string& space_id, const std::string& icon) override;
  void SetSpaceSaturation(const std::string& space_id, int percent) override;
  bool RenameSpace(const std::string& space_id, const std::string& name) override;
  bool DeleteSpace(const std::string& space_id) override;
  void MoveSpace(const std::string& space_id, int index) override;
  // Left to the host, unlike RenameProfile, which works on the profiles service directly and then
  // has the host refresh its names.
  bool DeleteProfile(const std::string& profile_id) override;
  bool RenameProfile(const std::string& profile_id, const std::string& name) override;
  void CreateProfile(const std::string& name) override;
  // Sends a command to the control dispatcher instead of calling the Space manager. Nothing is
  // returned, so an empty name and a failed command look the same to the caller.
  void CreateSpaceNamed(const std::string& name) override;
  bool OpenCreateSpacePanel(const std::string& profile_id, HWND owner) override;
  bool ShowLibrary() override;
  void SetPeekViewEnabled(bool on) override;
  void SetAutoPeekViewEnabled(bool on) override;
  void SetAutoPeekSameSiteLinks(bool on) override;
  void SetPeekPanelSize(const std::string& size) override;
  void SetOpenKioskOnCommandOptionClick(bool on) override;
  void SetOpenExternalLinksInKiosk(bool on) override;
  void SetFolioProfileFolder(const std::string& profile_id, const std::string& folder) override;
  void SetShortcut(const std::string& command, int vk, bool ctrl, bool shift, bool alt) override;
  void RestoreShortcut(const std::string& command) override;
  void RestoreAllShortcuts() override;
  void SetDeveloperMode(bool on) override;
  void SetAgentControlEnabled(bool on) override;
  void SetAgentUserSpaceOperations(bool on) override;
  void SetAgentAllowedForProfile(const std::string& profile_id, bool allowed) override;
  // The choice as it stands now, which SetMv2Support changes. Mv2SupportAtLaunch is a separate
  // reading that no setter here writes, so the two can differ after a change.
  bool Mv2Support() override;
  bool Mv2SupportAtLaunch() override;
  void SetMv2Support(bool on) override;
  int HistoryRetentionDays() override;
  void SetHistoryRetentionDays(int days) override;
  // Does nothing when there is no content-blocking service. The window that opens keeps this
  // controller as its host, so the destructor closes it.
  void OpenContentBlockingChooser(const std::string& profile_id,
                                  IxoContentBlockingCategory category,
                                  bool enable_category_on_close, HWND owner) override;
  bool IsProfileInUse(const std::string& profile_id) override;

 private:
  // The shell windows' view of the preferences (ixo_settings_controller_shell.cc).
  class ShellPreferences final : public ShellPreferencesHost {
   public:
    // Keeps the host, not its preferences, because the host may not be ready to answer while the
    // controller is being constructed.
    explicit ShellPreferences(IxoSettingsControllerHost& host) : host_(host) {}
    int LayoutMode() override;
    // Takes the mode as a plain int, where the settings window's SetLayoutMode takes the
    // IxoShellLayoutMode enum; callers on this side have to pass a value of that enum.
    void SetLayoutMode(int mode) override;
    bool ShowTabPreviews() override;
    bool ShowOpenTabIndicators() override;
    bool DimUnloadedTabIcons() override;
    bool DoubleClickToCloseTabs() override;
    bool KeepPinnedTabsLoaded() override;
    bool BottomBarShows(int item) override;
    void SetBottomBarShows(int item, bool shows) override;
    bool TabSwitcherIncludesAllSpaces() override;
    bool DirectionalTabClosing() override;
    bool GroupTabsOpenedFromLinks() override;
    bool NewTabsAtTop() override;
    bool IsBookmarkRootCollapsed(const std::string& space_id) override;
    void SetBookmarkRootCollapsed(const std::string& space_id, bool collapsed) override;
    int SidebarTransparency() override;
    bool TranslucentFrame() override;
    bool PageMargin() override;
    bool SpaceStripAtBottom() override;
    bool WindowMaterialIsMica() override;
    bool AgentAccessEnabled() override;
    bool AgentSpaceAutoView() override;
    void SetAgentSpaceAutoView(bool on) override;
    bool CtrlTModeIsOne() override;
    int SidebarWidth() override;
    void SetSidebarWidth(int px) override;
    int SidecarPaneWidth() override;
    void SetSidecarPaneWidth(int px) override;
    bool ShellFrameFor(const RECT& monitor, RECT* out) override;
    void RememberShellFrame(const RECT& monitor, const RECT& work, const RECT& window) override;
    IxoPalette CurrentPalette() override;
    bool AlwaysShowBookmarkBar() override;
    void SetAlwaysShowBookmarkBar(bool on) override;
    bool ShowBookmarkBarOnNewTabPage() override;
    void SetShowBookmarkBarOnNewTabPage(bool on) override;
    bool AlwaysShowUrlPath() override;
    void SetAlwaysShowUrlPath(bool on) override;
    bool SuppressCloseIncognitoWarning() override;
    void SetSuppressCloseIncognitoWarning(bool on) override;
    std::string CurrentThemeId() override;
    int AppearanceChoice() override;
    void SetAppearanceChoice(int choice) override;
    int Saturation() override;
    std::wstring ShortcutForCommand(int command_id) override;
    int CommandForKeys(int vk, bool ctrl, bool shift, bool alt) override;

   private:
    // Asks the host at each use, so construction needs nothing from it and no second reference has
    // to be kept in step.
    IxoPreferences& preferences() { return host_.preferences(); }

    IxoSettingsControllerHost& host_;  // Not owned; outlives this.
  };

  // Private, so it is reached through the listener interface the host holds and not by a direct
  // call on the controller.
  void OnCoordinatorEvent(uint32_t event) override;

  IxoSettingsControllerHost& host_;  // Not owned; owns this.
  // This and the next three are references bound in the constructor: they cannot be null or be
  // pointed elsewhere, and their objects must outlive the controller.
  SpaceOperationsHost& spaces_;
  IxoImportController& imports_;
  IxoWindowsController& windows_;
  IxoSpacesController& space_commands_;
  // Borrowed pointers in the order they were added. The list is non-empty exactly while this
  // controller is registered with the host, and a new way of changing it must keep that true.
  std::vector<Listener*> listeners_;
  // Handed out by reference from shell_preferences(), so shell windows may use it just as long as
  // the controller lives. It has no state beyond its host reference.
  ShellPreferences shell_preferences_;
};

}  // namespace ixo_client
