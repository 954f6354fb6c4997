// The coordinator's side of the settings window: the account's key service
// and sign-in, the sync setup window, and its events passed on to the open
// window.
#include <algorithm>

#include "ixo_coordinator.h"

namespace ixo_client {

// Closes the chooser only when this object is its host, since a chooser opened by another host
// does not depend on this one. The host pointer was handed over in OpenContentBlockingChooser, and
// it must not be used after this destructor.
IxoCoordinatorSettingsHost::~IxoCoordinatorSettingsHost() {
  // The chooser reads the service, which goes with the coordinator.
  if (LiveContentBlockingWindow() && LiveContentBlockingWindow()->host() == this) {
    CloseContentBlockingWindow();
  }
  // The coordinator holds this object as a listener only while the list has entries, so an empty
  // list means there is nothing to take back.
  if (!listeners_.empty()) coordinator_.RemoveListener(this);
}

void IxoCoordinatorSettingsHost::AddListener(Listener* listener) {
  if (!listener) return;
  // Subscribes to the coordinator for the first listener only. With two listeners the coordinator
  // still calls this object once per event, and OnCoordinatorEvent fans it out. The test must come
  // before the push_back, or the list would never look empty here.
  if (listeners_.empty()) coordinator_.AddListener(this);
  listeners_.push_back(listener);
}

void IxoCoordinatorSettingsHost::RemoveListener(Listener* listener) {
  // Remembers whether a subscription existed before the erase. Without it, removing an unknown
  // listener from an empty list would unsubscribe from the coordinator although nothing was
  // subscribed.
  const bool had = !listeners_.empty();
  // Drops each entry equal to the pointer, so a listener that was added twice is gone after one
  // call. A pointer that is not in the list changes nothing.
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
  if (had && listeners_.empty()) coordinator_.RemoveListener(this);
}

void IxoCoordinatorSettingsHost::OnCoordinatorEvent(uint32_t event) {
  // Walks a copy because a listener may add or remove listeners while it is being told, which
  // would invalidate iterators into the real list. A listener added during the pass first hears
  // the next event.
  const std::vector<Listener*> copy = listeners_;
  for (Listener* listener : copy) {
    // Looks in the real list again before each call. If listener A removes and destroys B, the
    // copy still holds B's pointer, and this check keeps it from being used.
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) {
      listener->OnHostChanged(static_cast<int>(event));
    }
  }
}

IxoSyncKeyService* IxoCoordinatorSettingsHost::SyncKeyService() {
  return coordinator_.sync().key_service();
}

void IxoCoordinatorSettingsHost::OpenSyncSetup(HWND owner) { coordinator_.OpenSyncSetup(owner); }

void IxoCoordinatorSettingsHost::SignIn() { coordinator_.services().account().RequestSignIn(); }

bool IxoCoordinatorSettingsHost::SignedInEmail(std::string* email) {
  IxoAccountAccess& account = coordinator_.services().account();
  // When nobody is signed in, the result is false and the caller's string is left as it was, so
  // read it only after true.
  if (!account.IsSignedIn()) return false;
  std::string subject;
  // The interface hands out the subject together with the address; the subject is dropped here.
  account.Identity(&subject, email);
  return true;
}

IxoPreferences* IxoCoordinatorSettingsHost::Preferences() { return &coordinator_.preferences(); }

void IxoCoordinatorSettingsHost::Track(const char* module, const char* event,
                                       base::DictValue properties) {
  // A null name would have no meaning as an event key, so the event is dropped together with its
  // properties.
  if (!module || !event) return;
  coordinator_.TrackDict(module, event, std::move(properties));
}

IxoSpaceManager* IxoCoordinatorSettingsHost::SpaceManager() {
  // Callers must be ready for null: the Space operations of the shell windows test this same
  // pointer before each use.
  return coordinator_.services().space_manager().manager();
}

std::vector<SpaceSummary> IxoCoordinatorSettingsHost::VisibleSpaces() {
  return coordinator_.services().space_manager().VisibleSpaces();
}

IxoEngineProfilesService* IxoCoordinatorSettingsHost::ProfileService() {
  // The address of a service the coordinator owns, so it is not null, but it is valid only as long
  // as the coordinator's services are.
  return &coordinator_.services().profiles();
}

IxoAccountAccess* IxoCoordinatorSettingsHost::Account() {
  return &coordinator_.services().account();
}

// Waits for the Spaces page, whose URL-rules card opens the window.
bool IxoCoordinatorSettingsHost::ShowUrlRules(HWND owner) {
  coordinator_.OpenUrlRules(owner);
  // True says that the request was passed on; it tells nothing about what became of the window.
  return true;
}

// Waits for the navigation page's pinned-tab scope row.
int IxoCoordinatorSettingsHost::PinnedTabScope() { return coordinator_.PinnedScope(); }

// Waits for the navigation page's pinned-tab scope row.
void IxoCoordinatorSettingsHost::SetPinnedTabScope(int scope) {
  coordinator_.SetPinnedScope(scope);
}

// Waits for the Spaces page's profile chips.
bool IxoCoordinatorSettingsHost::SetSpaceProfile(const std::string& space_id,
                                                 const std::string& profile_id) {
  return coordinator_.RebindSpaceToProfile(space_id, profile_id);
}

void IxoCoordinatorSettingsHost::SetDefaultSearchEngine(const std::string& profile_id,
                                                        const std::string& keyword) {
  // Without a framework the choice is dropped, not kept for later, because no preference is
  // written here. The engine is the only one told.
  if (ixo_framework::IxoFramework* framework = coordinator_.framework()) {
    framework->SetDefaultSearchEngine(profile_id.c_str(), keyword.c_str());
  }
}

void IxoCoordinatorSettingsHost::SetDownloadFolder(const std::string& profile_id,
                                                   const std::string& folder) {
  // Like the search engine, the folder belongs to the engine's profile and not to the client's
  // preferences, so it needs a running framework to have an effect.
  if (ixo_framework::IxoFramework* framework = coordinator_.framework()) {
    framework->SetDownloadDirectory(profile_id.c_str(), folder.c_str());
  }
}

// Waits for the advanced page's engine settings link.
void IxoCoordinatorSettingsHost::OpenEngineSettings() { coordinator_.OpenEngineSettingsPage(); }

void IxoCoordinatorSettingsHost::OpenUrl(const std::string& url) {
  coordinator_.OpenUrlInFirstLiveShell(url);
}

void IxoCoordinatorSettingsHost::SetAppearanceChoice(int choice) {
  coordinator_.preferences().SetUserAppearanceChoice(choice);
}

void IxoCoordinatorSettingsHost::SetLayoutMode(IxoShellLayoutMode mode) {
  coordinator_.preferences().SetLayoutMode(mode);
}

void IxoCoordinatorSettingsHost::SetAlwaysShowUrlPath(bool on) {
  coordinator_.preferences().SetAlwaysShowUrlPath(on);
}

void IxoCoordinatorSettingsHost::SetShowTabPreviews(bool on) {
  coordinator_.preferences().SetShowTabPreviews(on);
}

void IxoCoordinatorSettingsHost::SetShowOpenTabIndicators(bool on) {
  coordinator_.preferences().SetShowOpenTabIndicators(on);
}

void IxoCoordinatorSettingsHost::SetDimUnloadedTabIcons(bool on) {
  coordinator_.preferences().SetDimUnloadedTabIcons(on);
}

void IxoCoordinatorSettingsHost::SetSidebarTransparency(int percent) {
  coordinator_.preferences().SetSidebarTransparency(percent);
}

void IxoCoordinatorSettingsHost::SetTranslucentFrame(bool on) {
  coordinator_.preferences().SetTranslucentFrame(on);
}

void IxoCoordinatorSettingsHost::SetPageMargin(bool on) {
  coordinator_.preferences().SetPageMargin(on);
}

void IxoCoordinatorSettingsHost::SetSpaceStripAtBottom(bool on) {
  coordinator_.preferences().SetSpaceStripAtBottom(on);
}

void IxoCoordinatorSettingsHost::SetWindowMaterialMica(bool on) {
  coordinator_.preferences().SetUsesMica(on);
}

bool IxoCoordinatorSettingsHost::OpenSpaceThemePanel(const std::string& space_id, HWND owner,
                                                     const RECT& anchor) {
  return coordinator_.OpenSpaceThemePanel(space_id, owner, anchor);
}

void IxoCoordinatorSettingsHost::SetCommandTMode(int mode) {
  coordinator_.preferences().SetCommandTMode(mode);
}

void IxoCoordinatorSettingsHost::SetNewTabsAtTop(bool on) {
  coordinator_.preferences().SetNewTabsAtTop(on);
}

void IxoCoordinatorSettingsHost::SetRestoreLastSession(bool on) {
  coordinator_.preferences().SetRestoreLastSession(on);
  // Must follow the line above: whatever the update reads from the preferences is then the new
  // choice and not the old one.
  coordinator_.UpdateStartupProfile();
}

void IxoCoordinatorSettingsHost::SetAnalyticsEnabled(bool on) {
  coordinator_.preferences().SetAnalyticsEnabled(on);
}

void IxoCoordinatorSettingsHost::SetLanguage(const std::string& locale) {
  coordinator_.preferences().SetAppLanguage(locale);
}

void IxoCoordinatorSettingsHost::SetFolioFolder(const std::string& folder) {
  // This is the common folder, kept in the preferences. A folder for a single profile goes through
  // SetFolioProfileFolder and the coordinator instead.
  coordinator_.preferences().SetSaveForLaterFolder(folder);
}

void IxoCoordinatorSettingsHost::SetFolioAutoSave(bool on) {
  coordinator_.preferences().SetAutoSaveOnSiteActions(on);
}

void IxoCoordinatorSettingsHost::OpenFolioTriggers() {
  coordinator_.services().folio().OpenTriggersPage();
}

void IxoCoordinatorSettingsHost::SetSettingsWindowSize(int width, int height) {
  coordinator_.preferences().SetSettingsWindowSize(width, height);
}

IxoContentBlocking* IxoCoordinatorSettingsHost::ContentBlocking() {
  return coordinator_.services().content_blocking().Service();
}

void IxoCoordinatorSettingsHost::OpenUrlInProfile(const std::string& profile_id,
                                                  const std::string& url) {
  coordinator_.OpenUrlInProfile(profile_id, url);
}

void IxoCoordinatorSettingsHost::OpenContentBlockingChooser(const std::string& profile_id,
                                                            IxoContentBlockingCategory category,
                                                            bool enable_category_on_close,
                                                            HWND owner) {
  // The content blocking service can be absent, and the chooser is not opened without it. The
  // caller gets no sign of this.
  if (!ContentBlocking()) return;
  // Passing this object as the host is what ties the chooser to it; the destructor compares that
  // host to decide whether to close the window.
  OpenContentBlockingWindow(this, profile_id, category, enable_category_on_close, owner);
}

bool IxoCoordinatorSettingsHost::IsProfileInUse(const std::string& profile_id) {
  return coordinator_.IsProfileInUse(profile_id);
}

}  // namespace ixo_client
