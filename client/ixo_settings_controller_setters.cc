// The settings pages' setters and commands: each writes through the
// preferences (whose change reaches the coordinator's reactions and the
// window's listeners) or hands on to the part that owns it.
#include "ixo_settings_controller.h"

#include "ixo_import_controller.h"
#include "ixo_json_writer.h"
#include "ixo_neighbour_services.h"
#include "ixo_preferences.h"
#include "ixo_windows_controller.h"

namespace ixo_client {
namespace {

// The engine's manifest V2 choice through its pass-through operations.
constexpr char kMv2Setting[] = "extensions.mv2_support";

}  // namespace

// Takes the address of a service held by reference, so the result is never null.
IxoUrlRuleRouterService* IxoSettingsController::UrlRuleRouter() {
  return &host_.services().url_rule_router();
}

void IxoSettingsController::SetThemeId(const std::string& theme_id) {
  host_.preferences().SetCurrentThemeId(theme_id);
}

void IxoSettingsController::SetSaturation(int percent) {
  host_.preferences().SetSaturation(percent);
}

void IxoSettingsController::SignOut() { host_.SignOut(); }

void IxoSettingsController::MakeDefaultBrowser() {
  // Without the engine the request is dropped; nothing here repeats it once the engine is ready.
  if (ixo_framework::IxoFramework* framework = host_.framework()) {
    // The operation needs no data from here, so its arguments are null and zero, and no result is
    // passed back to the page.
    framework->ForwardOp96(nullptr, 0, 0);
  }
}

// Stores the style under the given account and returns what the preferences answer, so the page
// can react to a refusal.
bool IxoSettingsController::SetProfileCardStyle(
    const std::string& account_id, const std::map<std::string, std::string>& style) {
  return host_.preferences().SetProfileCardStyleFor(account_id, style);
}

void IxoSettingsController::SetAutoPictureInPictureMode(const std::string& mode) {
  host_.preferences().SetAutoPictureInPictureMode(mode);
}

void IxoSettingsController::SetSidebarMediaPlayer(bool on, const std::string& mode) {
  host_.preferences().SetSidebarMediaPlayer(on, mode);
}

void IxoSettingsController::SetDoubleClickToCloseTabs(bool on) {
  host_.preferences().SetDoubleClickToCloseTabs(on);
}

void IxoSettingsController::SetKeepPinnedTabsLoaded(bool on) {
  host_.preferences().SetKeepPinnedTabsLoaded(on);
}

void IxoSettingsController::SetSitePreviewSettings(const SitePreviewSettings& settings) {
  host_.preferences().SetSitePreviewSettings(settings);
}

void IxoSettingsController::SetTabSwitcherIncludesAllSpaces(bool on) {
  host_.preferences().SetTabSwitcherIncludesAllSpaces(on);
}

void IxoSettingsController::SetDirectionalTabClosing(bool on) {
  host_.preferences().SetDirectionalTabClosingEnabled(on);
}

void IxoSettingsController::SetGroupTabsOpenedFromLinks(bool on) {
  host_.preferences().SetGroupTabsOpenedFromLinks(on);
}

bool IxoSettingsController::IsMigrationRunning() {
  // Asked afresh at each call and not cached, so the answer holds for this moment; a page that
  // waits for the end has to ask again.
  return imports_.migration().IsRunning();
}

void IxoSettingsController::SetSpaceTheme(const std::string& space_id,
                                               const std::string& theme_id) {
  // The theme id is handed over as the Space's colour. This goes through the same operations
  // object as the shell windows' edits, and it leaves the browser-wide theme of SetThemeId alone.
  spaces_.SetSpaceColor(space_id, theme_id);
}

void IxoSettingsController::SetSpaceIcon(const std::string& space_id,
                                              const std::string& icon) {
  spaces_.SetSpaceIcon(space_id, icon);
}

void IxoSettingsController::SetSpaceSaturation(const std::string& space_id, int percent) {
  // Concerns one Space; SetSaturation above writes the browser-wide value in the preferences.
  spaces_.SetSpaceSaturation(space_id, percent);
}

bool IxoSettingsController::RenameSpace(const std::string& space_id,
                                             const std::string& name) {
  return spaces_.RenameSpace(space_id, name);
}

bool IxoSettingsController::DeleteSpace(const std::string& space_id) {
  // Deleting can be refused, so the answer is passed back for the page to act on.
  return spaces_.DeleteSpace(space_id);
}

void IxoSettingsController::MoveSpace(const std::string& space_id, int index) {
  // Ordering goes straight to the Space manager service, while look, name and deletion go through
  // spaces_.
  host_.services().space_manager().MoveSpace(space_id, index);
}

bool IxoSettingsController::DeleteProfile(const std::string& profile_id) {
  return host_.DeleteProfile(profile_id);
}

bool IxoSettingsController::RenameProfile(const std::string& profile_id,
                                               const std::string& name) {
  // The engine's profile is renamed first. If that fails, the names in the local store are left as
  // they are and still match the engine.
  if (!host_.services().profiles().RenameProfile(profile_id, name)) return false;
  // Runs after the successful rename because it copies the engine's names into the local store;
  // run earlier, it would fetch the old name again.
  host_.RefreshProfileNames();
  return true;
}

void IxoSettingsController::CreateProfile(const std::string& name) {
  // Passes the name on as it is, an empty one included; unlike CreateSpaceNamed, there is no check
  // here.
  host_.services().profiles().CreateProfileNamed(name);
}

void IxoSettingsController::CreateSpaceNamed(const std::string& name) {
  // An empty name ends the call before a command is built, so no Space is asked for.
  if (name.empty()) return;
  // The payload is built as a dictionary and written by the JSON writer, so characters with a
  // meaning in JSON are escaped. The name Work "A" becomes {"name":"Work \"A\""} and stays one
  // string.
  base::DictValue payload;
  payload.Set("name", name);
  std::string json;
  // If the payload cannot be written, no command is sent. After a successful write the
  // dispatcher's result is deliberately ignored, as this method has none to return.
  if (!WriteJson(payload, &json)) return;
  (void)host_.services().control_dispatcher().RunVerbText("agentSpace.spaces.create", json, 0, 0);
}

bool IxoSettingsController::OpenCreateSpacePanel(const std::string& profile_id,
                                                      HWND owner) {
  return windows_.OpenCreateSpacePanel(profile_id, owner);
}

bool IxoSettingsController::ShowLibrary() { return host_.OpenLibrary(); }

void IxoSettingsController::SetPeekViewEnabled(bool on) {
  host_.preferences().SetPeekViewEnabled(on);
}

void IxoSettingsController::SetAutoPeekViewEnabled(bool on) {
  host_.preferences().SetAutoPeekViewEnabled(on);
}

void IxoSettingsController::SetAutoPeekSameSiteLinks(bool on) {
  host_.preferences().SetAutoPeekSameSiteLinksEnabled(on);
}

void IxoSettingsController::SetPeekPanelSize(const std::string& size) {
  host_.preferences().SetPeekPanelSize(size);
}

void IxoSettingsController::SetOpenKioskOnCommandOptionClick(bool on) {
  host_.preferences().SetOpenKioskOnCommandOptionClick(on);
}

void IxoSettingsController::SetOpenExternalLinksInKiosk(bool on) {
  host_.preferences().SetOpenExternalLinksInKiosk(on);
}

void IxoSettingsController::SetFolioProfileFolder(const std::string& profile_id,
                                                       const std::string& folder) {
  // Stored per profile, beside the folder without a profile that SetFolioFolder writes; setting
  // one does not write the other here.
  host_.preferences().SetSaveForLaterFolderFor(profile_id, folder);
}

void IxoSettingsController::SetShortcut(const std::string& command, int vk, bool ctrl,
                                             bool shift, bool alt) {
  // The key and its modifiers travel as separate values: Ctrl+Shift+K is vk 'K' with ctrl and
  // shift true and alt false. No check for a clash with another command is made at this point.
  host_.preferences().SetCustomShortcut(command, vk, ctrl, shift, alt);
}

void IxoSettingsController::RestoreShortcut(const std::string& command) {
  // Clears the custom entry instead of writing the default keys as a new one, so this code needs
  // no knowledge of the defaults.
  host_.preferences().ResetCustomShortcut(command);
}

void IxoSettingsController::RestoreAllShortcuts() {
  host_.preferences().ResetAllCustomShortcuts();
}

void IxoSettingsController::SetDeveloperMode(bool on) {
  // The preference's reaction revokes the grants and ends agent control.
  host_.preferences().SetDeveloperModeEnabled(on);
}

void IxoSettingsController::SetAgentControlEnabled(bool on) {
  // Separate from the developer mode preference above: this writes the agent access switch alone,
  // and the per-profile permission has its own setter below.
  host_.preferences().SetCdpAgentAccessEnabled(on);
}

void IxoSettingsController::SetAgentUserSpaceOperations(bool on) {
  host_.preferences().SetAgentUserSpaceOperationsEnabled(on);
}

void IxoSettingsController::SetAgentAllowedForProfile(const std::string& profile_id,
                                                           bool allowed) {
  host_.preferences().SetAgentAllowedInProfile(profile_id, allowed);
}

bool IxoSettingsController::Mv2Support() {
  // Without an engine the choice reads as on.
  ixo_framework::IxoFramework* framework = host_.framework();
  // A null framework ends the test at once, so the engine is not called and the result is true.
  // Otherwise any nonzero answer counts as on: 0 gives false and 1 gives true.
  return !framework || framework->ForwardOp169(kMv2Setting, "chosen", 0) != 0;
}

bool IxoSettingsController::Mv2SupportAtLaunch() {
  ixo_framework::IxoFramework* framework = host_.framework();
  // Reads the same setting with "launch" in place of "chosen", through a different operation.
  // Without an engine it is true just like Mv2Support, so the two agree and no difference shows
  // before the engine is ready.
  return !framework || framework->ForwardOp171(kMv2Setting, "launch", 0) != 0;
}

void IxoSettingsController::SetMv2Support(bool on) {
  if (ixo_framework::IxoFramework* framework = host_.framework()) {
    // Writes under the same name and "chosen" key that Mv2Support reads, as 1 or 0, so the next
    // read returns the new choice. The "launch" value is not touched. The names in the two calls
    // must stay the same.
    framework->ForwardOp170(kMv2Setting, "chosen", on ? 1 : 0);
  }
}

int IxoSettingsController::HistoryRetentionDays() {
  ixo_framework::IxoFramework* framework = host_.framework();
  // Without an engine the result is 0, so a caller cannot tell that case from a 0 the engine
  // itself returns.
  return framework ? framework->HistoryRetentionDays() : 0;
}

void IxoSettingsController::SetHistoryRetentionDays(int days) {
  // The value lives in the engine and not in the preferences, so without an engine the call
  // changes nothing. `days` is passed on without a range check here.
  if (ixo_framework::IxoFramework* framework = host_.framework()) {
    framework->SetHistoryRetentionDays(days);
  }
}

}  // namespace ixo_client
