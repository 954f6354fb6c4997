/*
 * Answers a shell window's questions about Spaces, themes, profiles, preferences and agent tabs by
 * passing them on to the coordinator's services. Fill puts one object behind all of a window's
 * source pointers, and that object keeps nothing but the coordinator reference, so windows share
 * the same live data. Theme reads and writes go through the coordinator's Space operations, while
 * agent control calls first resolve a tab to its window and that window to a task.
 */
#include "ixo_coordinator_shell_sources.h"

#include "ixo_agent_spaces_access.h"
#include "ixo_coordinator.h"
#include "ixo_emoji.h"
#include "ixo_new_space_fields.h"
#include "ixo_new_space_request.h"
#include "ixo_shell_windows_service.h"
#include "ixo_space_kinds.h"
#include "ixo_space_manager.h"

namespace ixo_client {

// Built on first use and then kept, so each later call returns the same object. Windows hold raw
// pointers to it after Fill, so shell_sources_ must not be reset while such a window lives. The
// check and the creation are not guarded by a lock.
IxoCoordinatorShellSources& IxoCoordinator::shell_sources() {
  if (!shell_sources_) shell_sources_ = std::make_unique<IxoCoordinatorShellSources>(*this);
  return *shell_sources_;
}

// Each assignment converts this to a different base interface of the one object. An interface
// added to the class also needs a line here, or the window's pointer keeps whatever value it had
// before. params must not be null.
void IxoCoordinatorShellSources::Fill(ShellWindowParams* params) {
  params->spaces = this;
  params->appearance = this;
  params->theme_spaces = this;
  params->theme_appearance = this;
  params->profiles = this;
  params->width_preferences = this;
  params->tab_preferences = this;
  params->agent_spaces = this;
  params->agent_tabs = this;
}

std::vector<AgentSpaceSummary> IxoCoordinatorShellSources::ListSummaries(int64_t windowFilter) {
  return coordinator_.services().agent_spaces().ListSummaries(windowFilter);
}

std::vector<SpaceListEntry> IxoCoordinatorShellSources::ListSpaces() {
  IxoSpaceManagerService& spaces = coordinator_.services().space_manager();
  // With a manager its entries are returned as they are, and none of the fallback rules below
  // apply.
  if (IxoSpaceManager* manager = spaces.manager()) return manager->SpaceListEntries();
  // Without the manager's own records: its summaries, visible then incognito.
  std::vector<SpaceListEntry> out;
  for (const SpaceSummary& space : spaces.VisibleSpaces()) {
    // The fields are filled by position, so their order must match SpaceListEntry. The icon text
    // is derived from the icon reference only when the summary brings none; the last value marks
    // the entry as not incognito.
    out.push_back(SpaceListEntry{space.id, space.name, space.profile_id, space.icon,
                                 space.icon_text.empty() ? IconRefText(space.icon)
                                                         : space.icon_text,
                                 false});
  }
  const std::vector<std::string> incognito = spaces.IncognitoSpaceIds();
  for (size_t i = 0; i < incognito.size(); ++i) {
    // Declared inside the loop so that one Space's profile cannot carry over to the next. The
    // lookup's result is not checked: if it writes nothing, the profile stays empty and the Space
    // is still listed.
    std::string profile;
    spaces.FindSpace(incognito[i], &profile);
    // The name is built from the position, counted from 1, and the total: two incognito Spaces ask
    // for (1, 2) and (2, 2). If the first one closes, the other asks for (1, 1) next time, so the
    // name must not be used as an identity.
    out.push_back(SpaceListEntry{
        incognito[i],
        IxoSpaceManager::IncognitoSpaceName(static_cast<int>(i + 1),
                                            static_cast<int>(incognito.size())),
        profile, std::string(), std::string(), true});
  }
  return out;
}

std::string IxoCoordinatorShellSources::SpaceThemeId(const std::string& spaceId) {
  IxoSpaceManager* manager = coordinator_.services().space_manager().manager();
  // Without a manager the answer is an empty string, the same as for an unknown tab's task below,
  // not an error.
  return manager ? manager->SpaceThemeId(spaceId) : std::string();
}

std::vector<std::string> IxoCoordinatorShellSources::ListProfiles() {
  return coordinator_.services().profiles().ProfileLines();
}

std::string IxoCoordinatorShellSources::CreateSpaceAndSwitch(int64_t windowId,
                                                             const NewSpaceRequest& request,
                                                             const std::string& surface) {
  // The surface pointer is good only while the caller's string lives, so it must not be kept past
  // the call.
  return coordinator_.windows().CreateSpaceAndSwitch(windowId, NewSpaceFieldsFromRequest(request),
                                           surface.c_str());
}

int32_t IxoCoordinatorShellSources::LayoutMode() {
  // The enumerator's number is what crosses the interface, so renumbering the enum changes what
  // windows receive.
  return static_cast<int32_t>(coordinator_.preferences().LayoutMode());
}

std::string IxoCoordinatorShellSources::CurrentThemeId() {
  return coordinator_.preferences().CurrentThemeId();
}

int32_t IxoCoordinatorShellSources::AppearanceChoice() {
  return coordinator_.preferences().UserAppearanceChoice();
}

int32_t IxoCoordinatorShellSources::Saturation() {
  return coordinator_.preferences().Saturation();
}

// The theme panel's operations are the shell windows' Space operations.
std::optional<SpaceTheme> IxoCoordinatorShellSources::SpaceThemeOf(const std::string& spaceId) {
  return coordinator_.space_operations_host().SpaceCustomPalette(spaceId);
}

void IxoCoordinatorShellSources::SetSpaceTheme(const std::string& spaceId,
                                               const SpaceTheme& theme) {
  coordinator_.space_operations_host().SetSpaceCustomPalette(spaceId, theme);
}

void IxoCoordinatorShellSources::PreviewSpaceTheme(const std::string& spaceId,
                                                   const SpaceTheme& theme) {
  coordinator_.space_operations_host().PreviewSpaceTheme(spaceId, theme);
}

std::vector<SpaceTheme> IxoCoordinatorShellSources::SavedThemePalettes() {
  return coordinator_.space_operations_host().SavedThemePalettes();
}

void IxoCoordinatorShellSources::SetSavedThemePalettes(const std::vector<SpaceTheme>& themes) {
  coordinator_.space_operations_host().SetSavedThemePalettes(themes);
}

// The choice is read through preferences() but written through the settings controller's shell
// preferences. Other values, such as 0 or 3, are dropped without any sign to the caller.
void IxoCoordinatorShellSources::SetAppearanceChoice(int32_t choice) {
  // The panel offers light and dark only; "system" is never set from here.
  if (choice == 1 || choice == 2) coordinator_.settings_controller().shell_preferences().SetAppearanceChoice(choice);
}

void IxoCoordinatorShellSources::CreateProfileForWindow(int64_t window_id,
                                                        const std::string& name_utf8) {
  coordinator_.space_operations_host().CreateProfileForWindow(window_id, name_utf8);
}

int IxoCoordinatorShellSources::SidecarWidth() {
  return coordinator_.preferences().SidecarPaneWidth();
}

// The width is passed on as given, with no range check at this level.
void IxoCoordinatorShellSources::SetSidebarWidth(int width) {
  coordinator_.preferences().SetLastKnownSidebarWidth(width);
}

void IxoCoordinatorShellSources::SetSidecarWidth(int width) {
  coordinator_.preferences().SetSidecarPaneWidth(width);
}

bool IxoCoordinatorShellSources::NewTabsAtTop() { return coordinator_.preferences().NewTabsAtTop(); }

bool IxoCoordinatorShellSources::GroupTabsOpenedFromLinks() {
  return coordinator_.preferences().GroupTabsOpenedFromLinks();
}

bool IxoCoordinatorShellSources::AgentTracksTab(int32_t tab_id) {
  return coordinator_.services().agent_spaces().IsTabActive(tab_id);
}

// Asks about the claim that TrackAgentTab makes and UntrackAgentTab releases. This differs from
// IsAgentTab, which goes by the window the tab is in and needs no claim.
bool IxoCoordinatorShellSources::AgentTabLeased(int32_t tab_id) {
  return coordinator_.services().agent_spaces().IsTabClaimed(tab_id);
}

void IxoCoordinatorShellSources::TrackAgentTab(int32_t tab_id) {
  coordinator_.services().agent_spaces().ClaimTab(tab_id);
}

void IxoCoordinatorShellSources::UntrackAgentTab(int32_t tab_id) {
  coordinator_.services().agent_spaces().ReleaseTab(tab_id);
}

// Joins two lookups. If tab 12 is in window 7 and the agent Spaces have windows 3 and 7, the first
// is skipped and the second's task id is returned. The first match wins, and state is written only
// on a match.
std::string IxoCoordinatorShellSources::AgentTaskOfTab(int32_t tab_id, int32_t* state) {
  // Zero and negative ids are answered before the window cache is asked.
  if (tab_id <= 0) return std::string();
  const std::optional<ixo_framework::WindowId> window =
      coordinator_.window_cache().WindowOfTab(tab_id);
  if (!window) return std::string();
  for (const IxoAgentSpacesAccess::AgentSpace& task :
       coordinator_.services().agent_spaces().AgentSpaces()) {
    if (task.engine_window != *window) continue;
    // Callers that need only the task id pass null for state.
    if (state) *state = task.state;
    return task.task_id;
  }
  return std::string();
}

bool IxoCoordinatorShellSources::IsAgentTab(int32_t tab_id) {
  return !AgentTaskOfTab(tab_id, nullptr).empty();
}

bool IxoCoordinatorShellSources::UserHasControl(int32_t tab_id) {
  int32_t state = 0;
  // The lookup must stay left of the &&, because it fills state before the comparison reads it. A
  // task in state 1 gives true; any other state, or no task, gives false.
  return !AgentTaskOfTab(tab_id, &state).empty() && state == 1;
}

// Control belongs to the task and not to the tab, so tabs in the same window resolve to the same
// task. A tab without a task is ignored.
void IxoCoordinatorShellSources::TakeControl(int32_t tab_id) {
  const std::string task = AgentTaskOfTab(tab_id, nullptr);
  if (!task.empty()) coordinator_.agents().TakeControl(task);
}

// The task is looked up anew, so a tab that has since moved to another window acts on that
// window's task, if there is one.
void IxoCoordinatorShellSources::HandBackToAgent(int32_t tab_id) {
  const std::string task = AgentTaskOfTab(tab_id, nullptr);
  if (!task.empty()) coordinator_.agents().ReturnControl(task);
}

}  // namespace ixo_client
