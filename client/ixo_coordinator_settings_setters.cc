// The coordinator's side of the settings pages' setters and commands: each
// writes through the preferences (whose change reaches the coordinator's
// reactions and the window's listeners) or hands on to the part that owns it.
#include "ixo_coordinator.h"
#include "ixo_preferences.h"

namespace ixo_client {
namespace {

// The engine's manifest V2 choice through its pass-through operations.
constexpr char kMv2Setting[] = "extensions.mv2_support";

}  // namespace

IxoUrlRuleRouterService* IxoCoordinatorSettingsHost::UrlRuleRouter() {
  // Takes the address of the coordinator's own service, so the result is not null and must not be
  // deleted or kept beyond the coordinator.
  return &coordinator_.services().url_rule_router();
}

// Sets the theme kept in the preferences. The theme of a single Space is set by SetSpaceTheme,
// which goes to the Space manager instead.
void IxoCoordinatorSettingsHost::SetThemeId(const std::string& theme_id) {
  coordinator_.preferences().SetCurrentThemeId(theme_id);
}

void IxoCoordinatorSettingsHost::SetSaturation(int percent) {
  coordinator_.preferences().SetSaturation(percent);
}

void IxoCoordinatorSettingsHost::SignOut() { coordinator_.SignOut(); }

void IxoCoordinatorSettingsHost::MakeDefaultBrowser() {
  // The call returns nothing to the page, so a caller that wants to show whether the browser
  // became the default has to find out in another way.
  coordinator_.ForwardToFramework96(nullptr, 0, 0);
}

bool IxoCoordinatorSettingsHost::SetProfileCardStyle(
    const std::string& account_id, const std::map<std::string, std::string>& style) {
  // Passes back the answer of the preferences, so the page can tell a refused style from an
  // accepted one.
  return coordinator_.preferences().SetProfileCardStyleFor(account_id, style);
}

void IxoCoordinatorSettingsHost::SetAutoPictureInPictureMode(const std::string& mode) {
  coordinator_.preferences().SetAutoPictureInPictureMode(mode);
}

void IxoCoordinatorSettingsHost::SetSidebarMediaPlayer(bool on, const std::string& mode) {
  // The switch and the mode travel in one call, so a caller that changes just one of them must
  // still supply the current value of the other.
  coordinator_.preferences().SetSidebarMediaPlayer(on, mode);
}

void IxoCoordinatorSettingsHost::SetDoubleClickToCloseTabs(bool on) {
  coordinator_.preferences().SetDoubleClickToCloseTabs(on);
}

void IxoCoordinatorSettingsHost::SetKeepPinnedTabsLoaded(bool on) {
  coordinator_.preferences().SetKeepPinnedTabsLoaded(on);
}

void IxoCoordinatorSettingsHost::SetSitePreviewSettings(const SitePreviewSettings& settings) {
  coordinator_.preferences().SetSitePreviewSettings(settings);
}

void IxoCoordinatorSettingsHost::SetTabSwitcherIncludesAllSpaces(bool on) {
  coordinator_.preferences().SetTabSwitcherIncludesAllSpaces(on);
}

void IxoCoordinatorSettingsHost::SetDirectionalTabClosing(bool on) {
  coordinator_.preferences().SetDirectionalTabClosingEnabled(on);
}

void IxoCoordinatorSettingsHost::SetGroupTabsOpenedFromLinks(bool on) {
  coordinator_.preferences().SetGroupTabsOpenedFromLinks(on);
}

bool IxoCoordinatorSettingsHost::IsMigrationRunning() {
  // Takes the same route as the shell windows' commands, so the settings page and the menus get
  // one answer about a running migration.
  return coordinator_.shell_commands_host().IsArcMigrationRunning();
}

void IxoCoordinatorSettingsHost::SetSpaceTheme(const std::string& space_id,
                                               const std::string& theme_id) {
  // A theme id counts as the Space's color on this route: SetSpaceColor hands it to the Space
  // manager as the theme id. If there is no manager yet, the change is dropped without notice.
  coordinator_.space_operations_host().SetSpaceColor(space_id, theme_id);
}

void IxoCoordinatorSettingsHost::SetSpaceIcon(const std::string& space_id,
                                              const std::string& icon) {
  coordinator_.space_operations_host().SetSpaceIcon(space_id, icon);
}

void IxoCoordinatorSettingsHost::SetSpaceSaturation(const std::string& space_id, int percent) {
  // Applies to one Space through the Space manager, whereas SetSaturation above writes the
  // preferences' own value.
  coordinator_.space_operations_host().SetSpaceSaturation(space_id, percent);
}

bool IxoCoordinatorSettingsHost::RenameSpace(const std::string& space_id,
                                             const std::string& name) {
  // False can mean that the manager refused the name or that no manager exists; the two cases look
  // the same to the caller.
  return coordinator_.space_operations_host().RenameSpace(space_id, name);
}

bool IxoCoordinatorSettingsHost::DeleteSpace(const std::string& space_id) {
  // Deletion goes through the coordinator's variant with undo and not straight to the Space
  // manager, which would leave the undo history out.
  return coordinator_.DeleteSpaceWithUndo(space_id);
}

void IxoCoordinatorSettingsHost::MoveSpace(const std::string& space_id, int index) {
  coordinator_.MoveSpace(space_id, index);
}

bool IxoCoordinatorSettingsHost::DeleteProfile(const std::string& profile_id) {
  // Goes through the coordinator, unlike the rename below, which the profile service handles
  // alone.
  return coordinator_.DeleteProfile(profile_id);
}

bool IxoCoordinatorSettingsHost::RenameProfile(const std::string& profile_id,
                                               const std::string& name) {
  return coordinator_.services().profiles().RenameProfile(profile_id, name);
}

void IxoCoordinatorSettingsHost::CreateProfile(const std::string& name) {
  // No id or result comes back, so the caller cannot address the new profile from here and has to
  // look it up afterwards.
  coordinator_.services().profiles().CreateProfileNamed(name);
}

void IxoCoordinatorSettingsHost::CreateSpaceNamed(const std::string& name) {
  coordinator_.CreateSpaceNamed(name);
}

bool IxoCoordinatorSettingsHost::OpenCreateSpacePanel(const std::string& profile_id,
                                                      HWND owner) {
  return coordinator_.OpenCreateSpacePanel(profile_id, owner);
}

bool IxoCoordinatorSettingsHost::ShowLibrary() { return coordinator_.OpenLibrary(); }

void IxoCoordinatorSettingsHost::SetPeekViewEnabled(bool on) {
  coordinator_.preferences().SetPeekViewEnabled(on);
}

void IxoCoordinatorSettingsHost::SetAutoPeekViewEnabled(bool on) {
  coordinator_.preferences().SetAutoPeekViewEnabled(on);
}

void IxoCoordinatorSettingsHost::SetAutoPeekSameSiteLinks(bool on) {
  coordinator_.preferences().SetAutoPeekSameSiteLinksEnabled(on);
}

void IxoCoordinatorSettingsHost::SetPeekPanelSize(const std::string& size) {
  coordinator_.preferences().SetPeekPanelSize(size);
}

void IxoCoordinatorSettingsHost::SetOpenKioskOnCommandOptionClick(bool on) {
  coordinator_.preferences().SetOpenKioskOnCommandOptionClick(on);
}

void IxoCoordinatorSettingsHost::SetOpenExternalLinksInKiosk(bool on) {
  coordinator_.preferences().SetOpenExternalLinksInKiosk(on);
}

void IxoCoordinatorSettingsHost::SetFolioProfileFolder(const std::string& profile_id,
                                                       const std::string& folder) {
  // Goes to the coordinator because the folder is for one profile; SetFolioFolder writes the
  // common one directly to the preferences.
  coordinator_.SetSaveForLaterFolderFor(profile_id, folder);
}

void IxoCoordinatorSettingsHost::SetShortcut(const std::string& command, int vk, bool ctrl,
                                             bool shift, bool alt) {
  coordinator_.preferences().SetCustomShortcut(command, vk, ctrl, shift, alt);
}

void IxoCoordinatorSettingsHost::RestoreShortcut(const std::string& command) {
  coordinator_.preferences().ResetCustomShortcut(command);
}

void IxoCoordinatorSettingsHost::RestoreAllShortcuts() {
  // Clears the custom keys of all commands in one call, where RestoreShortcut clears those of the
  // named command.
  coordinator_.preferences().ResetAllCustomShortcuts();
}

void IxoCoordinatorSettingsHost::SetDeveloperMode(bool on) {
  // The preference's reaction revokes the grants and ends agent control.
  coordinator_.preferences().SetDeveloperModeEnabled(on);
}

void IxoCoordinatorSettingsHost::SetAgentControlEnabled(bool on) {
  // A setting of its own beside developer mode: this call does not touch that one, although
  // turning developer mode off also ends agent control.
  coordinator_.preferences().SetCdpAgentAccessEnabled(on);
}

void IxoCoordinatorSettingsHost::SetAgentUserSpaceOperations(bool on) {
  coordinator_.preferences().SetAgentUserSpaceOperationsEnabled(on);
}

void IxoCoordinatorSettingsHost::SetAgentAllowedForProfile(const std::string& profile_id,
                                                           bool allowed) {
  coordinator_.preferences().SetAgentAllowedInProfile(profile_id, allowed);
}

bool IxoCoordinatorSettingsHost::Mv2Support() {
  // Reads the value that SetMv2Support writes, so a change made on the page shows here at once.
  // The integer becomes a bool, with anything but 0 counting as on.
  return coordinator_.ForwardOp169(kMv2Setting, "chosen", 0) != 0;
}

bool IxoCoordinatorSettingsHost::Mv2SupportAtLaunch() {
  // Asks for "launch" under the same setting but through a different operation. SetMv2Support does
  // not write that name, so this answer can differ from Mv2Support after the user changes the
  // choice.
  return coordinator_.ForwardOp171(kMv2Setting, "launch", 0) != 0;
}

void IxoCoordinatorSettingsHost::SetMv2Support(bool on) {
  // The operation carries an integer, so the bool is sent as 1 or 0, which Mv2Support turns back
  // with its test against 0.
  coordinator_.ForwardOp170(kMv2Setting, "chosen", on ? 1 : 0);
}

int IxoCoordinatorSettingsHost::HistoryRetentionDays() {
  ixo_framework::IxoFramework* framework = coordinator_.framework();
  // Without a framework the answer is 0, so a caller cannot take 0 as proof that the engine
  // reported that number.
  return framework ? framework->HistoryRetentionDays() : 0;
}

void IxoCoordinatorSettingsHost::SetHistoryRetentionDays(int days) {
  // Without a framework the new period is dropped and not stored for later; HistoryRetentionDays
  // then still answers 0.
  if (ixo_framework::IxoFramework* framework = coordinator_.framework()) {
    framework->SetHistoryRetentionDays(days);
  }
}

}  // namespace ixo_client
