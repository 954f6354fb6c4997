// The settings window's host: the account's key service and sign-in, the sync
// setup window, the client's events passed on to the open window, and the
// pages' one-line reads and writes.
#include "ixo_settings_controller.h"

#include <algorithm>
#include <utility>

#include "ixo_account_access.h"
#include "ixo_neighbour_services.h"
#include "ixo_preferences.h"
#include "ixo_spaces_controller.h"
#include "ixo_windows_controller.h"

namespace ixo_client {

// Stores its references and calls nothing on the host: the host is the coordinator, which holds
// this controller as a plain member and may still be under construction here. Registration for its
// events therefore waits for the first AddListener. shell_preferences_ receives the same host and
// likewise just keeps the reference.
IxoSettingsController::IxoSettingsController(IxoSettingsControllerHost& host,
                                             SpaceOperationsHost& spaces,
                                             IxoImportController& imports,
                                             IxoWindowsController& windows,
                                             IxoSpacesController& space_commands)
    : host_(host),
      spaces_(spaces),
      imports_(imports),
      windows_(windows),
      space_commands_(space_commands),
      shell_preferences_(host) {}

// Cuts both ties that point back at this object, the open chooser and the registration with the
// host, before the members go.
IxoSettingsController::~IxoSettingsController() {
  // The chooser reads the service, which goes with the client.
  if (LiveContentBlockingWindow() && LiveContentBlockingWindow()->host() == this) {
    // Reached just for a chooser that was opened with this controller as its host; one that
    // belongs to another host stays open.
    CloseContentBlockingWindow();
  }
  // A non-empty list means the registration made in AddListener still stands. Left in place, the
  // host would keep a pointer to a destroyed object and call it at the next event.
  if (!listeners_.empty()) host_.RemoveListener(this);
}

// Listeners are borrowed, so each must remove itself before it is destroyed. Adding the same one
// twice stores it twice and it then hears each event twice, while a single RemoveListener takes
// out both entries.
void IxoSettingsController::AddListener(Listener* listener) {
  // A null entry would be dereferenced at the next event, so it never enters the list.
  if (!listener) return;
  // Tested before the push, so that the step from zero to one listener registers with the host.
  // With two listeners added in turn, the first call registers and the second just extends the
  // list.
  if (listeners_.empty()) host_.AddListener(this);
  listeners_.push_back(listener);
}

// Removing a listener that was never added, or null, leaves the list as it was.
void IxoSettingsController::RemoveListener(Listener* listener) {
  // Remembers whether the registration existed before the erase. Without it, a removal from an
  // already empty list would ask the host to drop a listener it does not hold.
  const bool had = !listeners_.empty();
  // std::remove moves the kept entries forward in their order and erase cuts the tail, so every
  // copy of the listener goes at once.
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
  // Taking out the last listener ends the registration; a later AddListener starts it again.
  if (had && listeners_.empty()) host_.RemoveListener(this);
}

// Passes one client event to the settings listeners in the order they were added. A listener may
// add or remove listeners, itself included, while it is being called.
void IxoSettingsController::OnCoordinatorEvent(uint32_t event) {
  // The loop walks a copy because a change to listeners_ during a call would invalidate its
  // iterators.
  const std::vector<Listener*> copy = listeners_;
  for (Listener* listener : copy) {
    // Looks the pointer up in the live list before using it: a listener removed earlier in the
    // same round may already be destroyed. With A, B and C listed, if A removes B, then B is
    // skipped and C is still called. One added during the round is not in the copy and first hears
    // the next event.
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) {
      listener->OnHostChanged(static_cast<int>(event));
    }
  }
}

IxoSyncKeyService* IxoSettingsController::SyncKeyService() {
  return host_.SyncKeyService();
}

void IxoSettingsController::OpenSyncSetup(HWND owner) { host_.OpenSyncSetup(owner); }

void IxoSettingsController::SignIn() { host_.services().account().RequestSignIn(); }

// The result follows IsSignedIn alone. When signed out it returns false before touching `email`,
// so the caller's string keeps its old content.
bool IxoSettingsController::SignedInEmail(std::string* email) {
  IxoAccountAccess& account = host_.services().account();
  if (!account.IsSignedIn()) return false;
  std::string subject;
  // Identity fills the subject and the address together; the subject is needed for the call and
  // then discarded.
  account.Identity(&subject, email);
  return true;
}

IxoPreferences* IxoSettingsController::Preferences() { return &host_.preferences(); }

void IxoSettingsController::Track(const char* module, const char* event,
                                       base::DictValue properties) {
  // TrackDict takes std::string references, and building a std::string from a null pointer is
  // undefined, so an event without a module or a name is dropped here.
  if (!module || !event) return;
  host_.TrackDict(module, event, std::move(properties));
}

IxoSpaceManager* IxoSettingsController::SpaceManager() {
  return host_.services().space_manager().manager();
}

std::vector<SpaceSummary> IxoSettingsController::VisibleSpaces() {
  return host_.services().space_manager().VisibleSpaces();
}

IxoEngineProfilesService* IxoSettingsController::ProfileService() {
  return &host_.services().profiles();
}

IxoAccountAccess* IxoSettingsController::Account() {
  return &host_.services().account();
}

// Waits for the Spaces page, whose URL-rules card opens the window.
bool IxoSettingsController::ShowUrlRules(HWND owner) {
  // The host's call returns nothing, so the true below says that the request was passed on, not
  // that a window opened.
  host_.OpenUrlRules(owner);
  return true;
}

// Waits for the navigation page's pinned-tab scope row.
int IxoSettingsController::PinnedTabScope() { return space_commands_.PinnedScope(); }

// Waits for the navigation page's pinned-tab scope row.
void IxoSettingsController::SetPinnedTabScope(int scope) { space_commands_.SetPinnedScope(scope); }

// Waits for the Spaces page's profile chips.
bool IxoSettingsController::SetSpaceProfile(const std::string& space_id,
                                                 const std::string& profile_id) {
  return space_commands_.RebindSpaceToProfile(space_id, profile_id);
}

void IxoSettingsController::SetDefaultSearchEngine(const std::string& profile_id,
                                                        const std::string& keyword) {
  // The framework is null until the engine is ready. A choice made before that is neither kept nor
  // repeated later by this method.
  if (ixo_framework::IxoFramework* framework = host_.framework()) {
    framework->SetDefaultSearchEngine(profile_id.c_str(), keyword.c_str());
  }
}

void IxoSettingsController::SetDownloadFolder(const std::string& profile_id,
                                                   const std::string& folder) {
  // Same condition as for the search engine: the folder goes straight to the engine, and without
  // one nothing is stored here.
  if (ixo_framework::IxoFramework* framework = host_.framework()) {
    framework->SetDownloadDirectory(profile_id.c_str(), folder.c_str());
  }
}

// Waits for the advanced page's engine settings link.
void IxoSettingsController::OpenEngineSettings() { windows_.OpenEngineSettingsPage(); }

// Takes no profile: the page opens in the first live shell window, whichever profile that shows.
// OpenUrlInProfile is the call for a page that must open in a given one.
void IxoSettingsController::OpenUrl(const std::string& url) {
  windows_.OpenUrlInFirstLiveShell(url);
}

void IxoSettingsController::SetAppearanceChoice(int choice) {
  host_.preferences().SetUserAppearanceChoice(choice);
}

void IxoSettingsController::SetLayoutMode(IxoShellLayoutMode mode) {
  host_.preferences().SetLayoutMode(mode);
}

void IxoSettingsController::SetAlwaysShowUrlPath(bool on) {
  host_.preferences().SetAlwaysShowUrlPath(on);
}

void IxoSettingsController::SetShowTabPreviews(bool on) {
  host_.preferences().SetShowTabPreviews(on);
}

void IxoSettingsController::SetShowOpenTabIndicators(bool on) {
  host_.preferences().SetShowOpenTabIndicators(on);
}

void IxoSettingsController::SetDimUnloadedTabIcons(bool on) {
  host_.preferences().SetDimUnloadedTabIcons(on);
}

void IxoSettingsController::SetSidebarTransparency(int percent) {
  host_.preferences().SetSidebarTransparency(percent);
}

void IxoSettingsController::SetTranslucentFrame(bool on) {
  host_.preferences().SetTranslucentFrame(on);
}

void IxoSettingsController::SetPageMargin(bool on) {
  host_.preferences().SetPageMargin(on);
}

void IxoSettingsController::SetSpaceStripAtBottom(bool on) {
  host_.preferences().SetSpaceStripAtBottom(on);
}

void IxoSettingsController::SetWindowMaterialMica(bool on) {
  host_.preferences().SetUsesMica(on);
}

bool IxoSettingsController::OpenSpaceThemePanel(const std::string& space_id, HWND owner,
                                                     const RECT& anchor) {
  return windows_.OpenSpaceThemePanel(space_id, owner, anchor);
}

void IxoSettingsController::SetCommandTMode(int mode) {
  host_.preferences().SetCommandTMode(mode);
}

void IxoSettingsController::SetNewTabsAtTop(bool on) {
  host_.preferences().SetNewTabsAtTop(on);
}

void IxoSettingsController::SetRestoreLastSession(bool on) {
  // The choice is written first because the start-up profile update below depends on it; in the
  // reverse order the update would still work from the previous choice.
  host_.preferences().SetRestoreLastSession(on);
  // The start-up profile file follows the restore choice.
  space_commands_.UpdateStartupProfile();
}

void IxoSettingsController::SetAnalyticsEnabled(bool on) {
  host_.preferences().SetAnalyticsEnabled(on);
}

void IxoSettingsController::SetLanguage(const std::string& locale) {
  host_.preferences().SetAppLanguage(locale);
}

// Kept under the save-for-later preference, without a profile. SetFolioProfileFolder writes the
// folder of a single profile.
void IxoSettingsController::SetFolioFolder(const std::string& folder) {
  host_.preferences().SetSaveForLaterFolder(folder);
}

void IxoSettingsController::SetFolioAutoSave(bool on) {
  host_.preferences().SetAutoSaveOnSiteActions(on);
}

void IxoSettingsController::OpenFolioTriggers() {
  host_.services().folio().OpenTriggersPage();
}

void IxoSettingsController::SetSettingsWindowSize(int width, int height) {
  host_.preferences().SetSettingsWindowSize(width, height);
}

IxoContentBlocking* IxoSettingsController::ContentBlocking() {
  return host_.services().content_blocking().Service();
}

void IxoSettingsController::OpenUrlInProfile(const std::string& profile_id,
                                                  const std::string& url) {
  space_commands_.OpenUrlInProfile(profile_id, url);
}

void IxoSettingsController::OpenContentBlockingChooser(const std::string& profile_id,
                                                            IxoContentBlockingCategory category,
                                                            bool enable_category_on_close,
                                                            HWND owner) {
  // The chooser reads this service, so without one no window is opened and the caller gets no sign
  // of it.
  if (!ContentBlocking()) return;
  // Passing `this` makes the controller the chooser's host; the destructor compares against that
  // pointer to decide whether the window is its own to close.
  OpenContentBlockingWindow(this, profile_id, category, enable_category_on_close, owner);
}

bool IxoSettingsController::IsProfileInUse(const std::string& profile_id) {
  return host_.IsProfileInUse(profile_id);
}

}  // namespace ixo_client
