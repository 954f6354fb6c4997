// The shell windows' reads and writes of the preferences.
#include "ixo_settings_controller.h"

#include "ixo_preferences.h"

namespace ixo_client {

// Gives the shell windows a narrow view of the preferences. Each method passes its call to the
// object returned by preferences() and keeps no copy, so a read reflects what that object holds at
// the time of the call. Enums cross this boundary as plain ints, which are cast on the way in and
// out, and an optional result is flattened to a plain value. The bottom bar pair is the one place
// where an argument is checked first.
int IxoSettingsController::ShellPreferences::LayoutMode() {
  return static_cast<int>(preferences().LayoutMode());
}
// The number must stand for an IxoShellLayoutMode value, such as one LayoutMode returned earlier.
// The cast itself checks nothing.
void IxoSettingsController::ShellPreferences::SetLayoutMode(int mode) {
  preferences().SetLayoutMode(static_cast<IxoShellLayoutMode>(mode));
}
bool IxoSettingsController::ShellPreferences::ShowTabPreviews() {
  return preferences().ShowTabPreviews();
}
bool IxoSettingsController::ShellPreferences::ShowOpenTabIndicators() {
  return preferences().ShowOpenTabIndicators();
}
bool IxoSettingsController::ShellPreferences::DimUnloadedTabIcons() {
  return preferences().DimUnloadedTabIcons();
}
bool IxoSettingsController::ShellPreferences::DoubleClickToCloseTabs() {
  return preferences().DoubleClickToCloseTabs();
}
bool IxoSettingsController::ShellPreferences::KeepPinnedTabsLoaded() {
  return preferences().KeepPinnedTabsLoaded();
}
// Answers true for a number outside the known items, so an unknown item counts as shown rather
// than hidden.
bool IxoSettingsController::ShellPreferences::BottomBarShows(int item) {
  // The check has to come before the cast, so that the preferences get only values from
  // kBottomBarProfile to kBottomBarArchive, both ends included. An item added outside that span
  // would be reported as shown and could not be switched off until these bounds move with it.
  if (item < kBottomBarProfile || item > kBottomBarArchive) return true;
  return preferences().BottomBarShows(static_cast<BottomBarItem>(item));
}
void IxoSettingsController::ShellPreferences::SetBottomBarShows(int item, bool shows) {
  // An unknown item is dropped without a sign to the caller. Storing false for one and reading it
  // back still gives true, because BottomBarShows uses the same bounds.
  if (item < kBottomBarProfile || item > kBottomBarArchive) return;
  preferences().SetBottomBarShows(static_cast<BottomBarItem>(item), shows);
}
bool IxoSettingsController::ShellPreferences::TabSwitcherIncludesAllSpaces() {
  return preferences().TabSwitcherIncludesAllSpaces();
}
bool IxoSettingsController::ShellPreferences::DirectionalTabClosing() {
  return preferences().DirectionalTabClosingEnabled();
}
bool IxoSettingsController::ShellPreferences::GroupTabsOpenedFromLinks() {
  return preferences().GroupTabsOpenedFromLinks();
}
bool IxoSettingsController::ShellPreferences::NewTabsAtTop() {
  return preferences().NewTabsAtTop();
}
// The collapsed state is held per space, so the same space_id has to be used for the read and for
// SetBookmarkRootCollapsed.
bool IxoSettingsController::ShellPreferences::IsBookmarkRootCollapsed(const std::string& space_id) {
  return preferences().IsBookmarkRootCollapsed(space_id);
}
void IxoSettingsController::ShellPreferences::SetBookmarkRootCollapsed(const std::string& space_id,
                                                                       bool collapsed) {
  preferences().SetBookmarkRootCollapsed(space_id, collapsed);
}
int IxoSettingsController::ShellPreferences::SidebarTransparency() {
  return preferences().SidebarTransparency();
}
bool IxoSettingsController::ShellPreferences::TranslucentFrame() {
  return preferences().TranslucentFrame();
}
bool IxoSettingsController::ShellPreferences::PageMargin() { return preferences().PageMargin(); }
bool IxoSettingsController::ShellPreferences::SpaceStripAtBottom() {
  return preferences().SpaceStripAtBottom();
}
// Reduces the window material to a yes or no: false says only that Mica is not in use, not which
// material is.
bool IxoSettingsController::ShellPreferences::WindowMaterialIsMica() {
  return preferences().UsesMica();
}
bool IxoSettingsController::ShellPreferences::AgentAccessEnabled() {
  return preferences().CdpAgentAccessEnabled();
}
bool IxoSettingsController::ShellPreferences::AgentSpaceAutoView() {
  return preferences().AgentSpaceAutoView();
}
void IxoSettingsController::ShellPreferences::SetAgentSpaceAutoView(bool on) {
  preferences().SetAgentSpaceAutoView(on);
}
// True when the preferences report the alternate behaviour through IsCommandTAlternate.
bool IxoSettingsController::ShellPreferences::CtrlTModeIsOne() {
  return preferences().IsCommandTAlternate();
}
// Reads the last known width, the same value SetSidebarWidth writes. No clamping happens here in
// either direction.
int IxoSettingsController::ShellPreferences::SidebarWidth() {
  return preferences().LastKnownSidebarWidth();
}
void IxoSettingsController::ShellPreferences::SetSidebarWidth(int px) {
  preferences().SetLastKnownSidebarWidth(px);
}
int IxoSettingsController::ShellPreferences::SidecarPaneWidth() {
  return preferences().SidecarPaneWidth();
}
void IxoSettingsController::ShellPreferences::SetSidecarPaneWidth(int px) {
  preferences().SetSidecarPaneWidth(px);
}
// The return value is the lookup's own result, so check it before reading out.
bool IxoSettingsController::ShellPreferences::ShellFrameFor(const RECT& monitor, RECT* out) {
  return preferences().FindShellFrame(monitor, out);
}
// Hands over the monitor and work rectangles along with the window's, and ShellFrameFor later
// looks a frame up by the monitor rectangle.
void IxoSettingsController::ShellPreferences::RememberShellFrame(const RECT& monitor,
                                                                 const RECT& work,
                                                                 const RECT& window) {
  preferences().RememberShellFrame(monitor, work, window);
}
IxoPalette IxoSettingsController::ShellPreferences::CurrentPalette() {
  return preferences().Palette();
}
bool IxoSettingsController::ShellPreferences::AlwaysShowBookmarkBar() {
  return preferences().AlwaysShowBookmarkBar();
}
void IxoSettingsController::ShellPreferences::SetAlwaysShowBookmarkBar(bool on) {
  preferences().SetAlwaysShowBookmarkBar(on);
}
bool IxoSettingsController::ShellPreferences::ShowBookmarkBarOnNewTabPage() {
  return preferences().ShowBookmarkBarOnNewTabPage();
}
void IxoSettingsController::ShellPreferences::SetShowBookmarkBarOnNewTabPage(bool on) {
  preferences().SetShowBookmarkBarOnNewTabPage(on);
}
bool IxoSettingsController::ShellPreferences::AlwaysShowUrlPath() {
  return preferences().AlwaysShowUrlPath();
}
void IxoSettingsController::ShellPreferences::SetAlwaysShowUrlPath(bool on) {
  preferences().SetAlwaysShowUrlPath(on);
}
bool IxoSettingsController::ShellPreferences::SuppressCloseIncognitoWarning() {
  return preferences().SuppressCloseIncognitoSpaceWarning();
}
void IxoSettingsController::ShellPreferences::SetSuppressCloseIncognitoWarning(bool on) {
  preferences().SetSuppressCloseIncognitoSpaceWarning(on);
}
std::string IxoSettingsController::ShellPreferences::CurrentThemeId() {
  return preferences().CurrentThemeId();
}
int IxoSettingsController::ShellPreferences::AppearanceChoice() {
  return preferences().UserAppearanceChoice();
}
void IxoSettingsController::ShellPreferences::SetAppearanceChoice(int choice) {
  preferences().SetUserAppearanceChoice(choice);
}
int IxoSettingsController::ShellPreferences::Saturation() { return preferences().Saturation(); }
// A command without a shortcut text gives an empty string, so callers need no optional and can
// test with empty().
std::wstring IxoSettingsController::ShellPreferences::ShortcutForCommand(int command_id) {
  return preferences().ShortcutTextForCommand(command_id).value_or(std::wstring());
}
// Goes the opposite way to ShortcutForCommand, from a virtual key and its modifiers to a command
// number. What comes back for a chord without a command is decided by CommandForChord.
int IxoSettingsController::ShellPreferences::CommandForKeys(int vk, bool ctrl, bool shift,
                                                            bool alt) {
  return preferences().CommandForChord(vk, ctrl, shift, alt);
}

}  // namespace ixo_client
