/*
 * Keeps the client's settings in memory and passes changes on to a save hook and to observers. A
 * typical setter normalises or refuses its input, returns early when nothing changed, writes
 * data_, calls the hook and then notifies, so observers read the new value. The palette is derived
 * from theme, appearance and saturation, and is rebuilt before the hook and the observers run.
 * Sidebar width and custom shortcuts belong to an account: LoadAccountScoped fills them, and their
 * setters write to that account's storage instead of calling the hook. Shortcut lookup lays the
 * custom chords over a constant command table.
 */
#include "ixo_preferences.h"

#include <algorithm>

#include "ixo_account_storage.h"
#include "ixo_command_ids.h"
#include "ixo_file_io.h"
#include "ixo_folio_folder.h"
#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// IsAgentOnlyProfile compares names with this text exactly, so a profile bearing it counts as
// agent-only even if its id was never recorded. Changing the text would stop such a profile from
// being recognised by name.
constexpr char kReservedAgentProfileName[] = "Ixo Agent (reserved)";
// Starts with a separator because it is appended straight to the account directory, which is
// expected to carry none at its end.
constexpr wchar_t kCustomShortcutsFile[] = L"\\CustomShortcuts.json";

// The braces follow the field order of the chord: key code, ctrl, shift, alt. The helpers are
// constexpr so that the table below can be a compile-time constant.
constexpr IxoShortcutChord Ctrl(int vk) { return {vk, true, false, false}; }
constexpr IxoShortcutChord CtrlShift(int vk) { return {vk, true, true, false}; }
constexpr IxoShortcutChord CtrlAlt(int vk) { return {vk, true, false, true}; }
constexpr IxoShortcutChord Alt(int vk) { return {vk, false, false, true}; }
// A key code of zero means "no chord". Lookups test for it before comparing, so a command without
// a shortcut cannot match a key press.
constexpr IxoShortcutChord kNone{};

// Each row holds the stored name, the group, the label key, the command id, the default chord and
// an alternate. The name is the key used in the shortcuts file, so renaming one would cut users
// off from what they saved under it. Row order counts as well: CommandForChord returns the first
// match, and ShortcutRows keeps this order within a group.
constexpr IxoShortcutCommand kShortcutCommands[] = {
    {"openSettings", "App", "settings.shortcuts.command.openSettings", ToInt(IxoCommand::kOpenSettings), Ctrl(0xBC), kNone},
    {"newTab", "File", "settings.shortcuts.command.newTab", ToInt(IxoCommand::kNewTab), Ctrl(0x54), kNone},
    {"newWindow", "File", "settings.shortcuts.command.newWindow", ToInt(IxoCommand::kNewWindow), Ctrl(0x4E), kNone},
    {"newIncognitoWindow", "File", "settings.shortcuts.command.newIncognitoWindow", ToInt(IxoCommand::kNewIncognitoWindow), CtrlShift(0x4E), kNone},
    {"newIncognitoSpace", "File", "app.fileMenu.createNewIncognitoSpace", ToInt(IxoCommand::kNewIncognitoSpace), CtrlAlt(0x4E), kNone},
    {"reopenClosedTab", "File", "settings.shortcuts.command.reopenClosedTab", ToInt(IxoCommand::kReopenClosedTab), CtrlShift(0x54), kNone},
    {"openFile", "File", "settings.shortcuts.command.openFile", ToInt(IxoCommand::kOpenFile), Ctrl(0x4F), kNone},
    {"captureFullPage", "File", "app.fileMenu.copyFullPageScreenshot", ToInt(IxoCommand::kCaptureFullPage), CtrlShift(0x31), kNone},
    {"captureArea", "File", "app.fileMenu.capturePageArea", ToInt(IxoCommand::kCaptureArea), CtrlShift(0x32), kNone},
    {"saveToFolio", "File", "settings.shortcuts.command.saveToFolio", ToInt(IxoCommand::kSaveToFolio), CtrlAlt(0x53), kNone},
    {"openLocation", "File", "settings.shortcuts.command.focusAddressBar", ToInt(IxoCommand::kOpenLocation), Ctrl(0x4C), kNone},
    {"tabSwitcher", "Tab", "settings.shortcuts.command.showTabSwitcher", ToInt(IxoCommand::kTabSwitcher), Ctrl(0x09), kNone},
    {"tabSwitcherReverse", "Tab", "settings.shortcuts.command.showTabSwitcherReverse", ToInt(IxoCommand::kTabSwitcherReverse), CtrlShift(0x09), kNone},
    {"splitWithNewTab", "Tab", "settings.shortcuts.command.splitWithNewTab", ToInt(IxoCommand::kSplitWithNewTab), CtrlShift(0xDC), kNone},
    {"selectNextTab", "Tab", "settings.shortcuts.command.selectNextTab", ToInt(IxoCommand::kSelectNextTab), CtrlShift(0xDD), Ctrl(0x22)},
    {"selectPreviousTab", "Tab", "settings.shortcuts.command.selectPreviousTab", ToInt(IxoCommand::kSelectPreviousTab), CtrlShift(0xDB), Ctrl(0x21)},
    {"closeTab", "File", "settings.shortcuts.command.closeTab", ToInt(IxoCommand::kCloseTab), Ctrl(0x57), kNone},
    {"clearAllTabs", "File", "tabs.clearAll.title", ToInt(IxoCommand::kClearAllTabs), CtrlShift(0x4B), kNone},
    {"closeWindow", "File", "settings.shortcuts.command.closeWindow", ToInt(IxoCommand::kCloseWindow), CtrlShift(0x57), kNone},
    {"print", "File", "settings.shortcuts.command.printPage", ToInt(IxoCommand::kPrint), Ctrl(0x50), kNone},
    {"copyUrl", "Edit", "settings.shortcuts.command.copyURL", ToInt(IxoCommand::kCopyUrl), CtrlShift(0x43), kNone},
    {"find", "Edit", "settings.shortcuts.command.findOnPage", ToInt(IxoCommand::kFind), Ctrl(0x46), kNone},
    {"reload", "View", "settings.shortcuts.command.reloadPage", ToInt(IxoCommand::kReload), Ctrl(0x52), kNone},
    {"forceReload", "View", "settings.shortcuts.command.forceReload", ToInt(IxoCommand::kForceReload), CtrlShift(0x52), kNone},
    {"actualSize", "View", "settings.shortcuts.command.resetZoom", ToInt(IxoCommand::kActualSize), Ctrl(0x30), kNone},
    {"zoomIn", "View", "settings.shortcuts.command.zoomIn", ToInt(IxoCommand::kZoomIn), Ctrl(0xBB), kNone},
    {"zoomOut", "View", "settings.shortcuts.command.zoomOut", ToInt(IxoCommand::kZoomOut), Ctrl(0xBD), kNone},
    {"viewSource", "View", "settings.shortcuts.command.viewPageSource", ToInt(IxoCommand::kViewSource), Ctrl(0x55), kNone},
    {"devTools", "View", "settings.shortcuts.command.openDeveloperTools", ToInt(IxoCommand::kDevTools), CtrlShift(0x49), kNone},
    {"jsConsole", "View", "settings.shortcuts.command.openDeveloperConsole", ToInt(IxoCommand::kJsConsole), CtrlShift(0x4A), kNone},
    {"toggleSidebar", "View", "settings.shortcuts.command.toggleSidebar", ToInt(IxoCommand::kToggleSidebar), Ctrl(0x53), kNone},
    {"toggleReader", "View", "settings.shortcuts.command.toggleReaderView", ToInt(IxoCommand::kToggleReader), CtrlAlt(0x52), kNone},
    {"toggleChatbar", "View", "app.viewMenu.toggleChatbar", ToInt(IxoCommand::kToggleChatbar), CtrlShift(0x53), kNone},
    {"toggleBookmarkBar", "View", "settings.shortcuts.command.toggleBookmarkBar", ToInt(IxoCommand::kToggleBookmarkBar), CtrlShift(0x42), kNone},
    {"home", "History", "settings.shortcuts.command.goHome", ToInt(IxoCommand::kHome), Alt(0x24), kNone},
    {"back", "History", "settings.shortcuts.command.goBack", ToInt(IxoCommand::kBack), Alt(0x25), kNone},
    {"forward", "History", "settings.shortcuts.command.goForward", ToInt(IxoCommand::kForward), Alt(0x27), kNone},
    {"showFullHistory", "History", "settings.shortcuts.command.showHistory", ToInt(IxoCommand::kShowFullHistory), Ctrl(0x48), kNone},
    {"bookmarkManager", "Bookmarks", "settings.shortcuts.command.bookmarkManager", ToInt(IxoCommand::kBookmarkManager), CtrlShift(0x4F), kNone},
    {"bookmarkThisTab", "Bookmarks", "settings.shortcuts.command.bookmarkTab", ToInt(IxoCommand::kBookmarkThisTab), Ctrl(0x44), kNone},
    {"bookmarkAllTabs", "Bookmarks", "settings.shortcuts.command.bookmarkAllTabs", ToInt(IxoCommand::kBookmarkAllTabs), CtrlShift(0x44), kNone},
    {"downloads", "Window", "settings.shortcuts.command.showDownloads", ToInt(IxoCommand::kDownloads), Ctrl(0x4A), kNone},
    {"searchTabs", "Window", "settings.shortcuts.command.searchTabs", ToInt(IxoCommand::kSearchTabs), CtrlShift(0x41), kNone},
    {"library", "View", "library.navigation.title", ToInt(IxoCommand::kLibrary), CtrlShift(0x4C), kNone},
    {"nextSpace", "Spaces", "settings.shortcuts.command.selectNextSpace", ToInt(IxoCommand::kNextSpace), CtrlAlt(0x27), kNone},
    {"previousSpace", "Spaces", "settings.shortcuts.command.selectPreviousSpace", ToInt(IxoCommand::kPreviousSpace), CtrlAlt(0x25), kNone},
};

// The result points into the constant table, so it stays valid and can be compared by address, as
// SetCustomShortcut does. An unknown name gives null.
const IxoShortcutCommand* FindCommandByName(const std::string& name) {
  for (const IxoShortcutCommand& command : kShortcutCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

// Inverted rectangles count as empty too, not just those of zero width or height.
bool IsEmptyRect(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right &&
         a.bottom == b.bottom;
}

// The caller passes `customised` because the chord cannot tell: a shortcut the user cleared is
// customised, yet its chord is empty.
IxoShortcutRow MakeRow(const IxoShortcutCommand& command,
                       const IxoShortcutChord& effective, bool customised) {
  IxoShortcutRow row;
  row.group = command.group;
  row.label = WideToUtf8(I18nString(command.label_key));
  row.shortcut_text = WideToUtf8(FormatShortcutChord(effective));
  row.command_name = command.name;
  row.customised = customised;
  return row;
}

}  // namespace

const IxoShortcutCommand* IxoShortcutCommandTable::begin() const {
  return std::begin(kShortcutCommands);
}
const IxoShortcutCommand* IxoShortcutCommandTable::end() const {
  return std::end(kShortcutCommands);
}

IxoPreferences::IxoPreferences(SaveHook save_hook)
    : save_hook_(std::move(save_hook)) {
  // data_ still has its defaults at this point, so there is a usable palette before Load is
  // called.
  RefreshPalette();
}

IxoPreferences::~IxoPreferences() = default;

// The pointer is stored as given and must stay valid while it is registered. Nothing filters
// duplicates, so an observer added twice is called twice, and calls follow the order of
// registration.
void IxoPreferences::AddObserver(IxoPreferencesObserver* observer) {
  thread_.Check("IxoPreferences");
  observers_.push_back(observer);
}

// Replaces the settings with what the store reads from `dir`, then brings the two things derived
// from them, locale and palette, into line. The result of the read is dropped, so whatever data_
// holds afterwards is used. Observers are not notified; code that needs the loaded values has to
// read them after this call.
void IxoPreferences::Load(const std::wstring& dir) {
  thread_.Check("IxoPreferences");
  dir_ = dir;
  store_.SetPath(dir);
  (void)store_.Load(data_);
  (void)I18nSetUserLocale(data_.app_language_preference);
  RefreshPalette();
}

// Writes at once and reports the result. The setters do not call this; they go through
// CallSaveHook and leave it to the hook whether and when to write.
bool IxoPreferences::Save() {
  thread_.Check("IxoPreferences");
  return store_.Save(data_);
}

void IxoPreferences::NotifyChanged(IxoPreferencesChange change) {
  thread_.Check("IxoPreferences");
  // A copy, so an observer added during the notification is not called.
  std::vector<IxoPreferencesObserver*> observers = observers_;
  for (IxoPreferencesObserver* observer : observers) {
    observer->OnPreferencesChanged(change);
  }
}

// Depends on three fields of data_. A setter that changes one of them has to call this before the
// hook and the observers run, or an observer would repaint with the old colours.
void IxoPreferences::RefreshPalette() {
  MakePalette(&palette_, FindTheme(data_.current_theme_id),
              data_.user_appearance_choice, data_.saturation);
}

void IxoPreferences::CallSaveHook() {
  thread_.Check("IxoPreferences");
  if (save_hook_) save_hook_();
}

template <typename T>
void IxoPreferences::SetField(T& field, const T& value,
                              IxoPreferencesChange change) {
  thread_.Check("IxoPreferences");
  // An unchanged value causes neither a save nor a notification. This also ends the loop that
  // would arise if an observer answered a change by setting the same value again.
  if (field == value) return;
  // Stored before the hook and the observers run, because either may read the field back through
  // this object.
  field = value;
  CallSaveHook();
  NotifyChanged(change);
}

IxoShellLayoutMode IxoPreferences::LayoutMode() const {
  thread_.Check("IxoPreferences");
  return static_cast<IxoShellLayoutMode>(data_.layout_mode);
}

// Values that arrive from sync reach these setters too, so each refuses what
// the file reader would refuse.
void IxoPreferences::SetLayoutMode(IxoShellLayoutMode mode) {
  thread_.Check("IxoPreferences");
  int value = static_cast<int>(mode);
  // Refused rather than clamped: a mode of 3 leaves the stored one as it was.
  if (value < 0 || value > 2) return;
  SetField(data_.layout_mode, value, IxoPreferencesChange::kLayoutMode);
}

bool IxoPreferences::BottomBarShows(BottomBarItem item) const {
  thread_.Check("IxoPreferences");
  const SidebarBottomBar& bar = data_.bottom_bar;
  switch (item) {
    case kBottomBarProfile:
      return bar.shows_profile;
    case kBottomBarDownloads:
      return bar.shows_downloads;
    case kBottomBarFeedback:
      return bar.shows_feedback;
    case kBottomBarChat:
      return bar.shows_chat;
    case kBottomBarTopBarChat:
      return bar.top_bar_shows_chat;
    case kBottomBarArchive:
      return bar.shows_archive;
  }
  // Reached by a value that matches no case above. Such an item counts as shown, while
  // SetBottomBarShows ignores it.
  return true;
}

void IxoPreferences::SetBottomBarShows(BottomBarItem item, bool shows) {
  thread_.Check("IxoPreferences");
  SidebarBottomBar& bar = data_.bottom_bar;
  // Picking a pointer first lets all items share one SetField call, and with it the comparison,
  // the save and the notification. A new item needs a case both here and in BottomBarShows.
  bool* field = nullptr;
  switch (item) {
    case kBottomBarProfile:
      field = &bar.shows_profile;
      break;
    case kBottomBarDownloads:
      field = &bar.shows_downloads;
      break;
    case kBottomBarFeedback:
      field = &bar.shows_feedback;
      break;
    case kBottomBarChat:
      field = &bar.shows_chat;
      break;
    case kBottomBarTopBarChat:
      field = &bar.top_bar_shows_chat;
      break;
    case kBottomBarArchive:
      field = &bar.shows_archive;
      break;
  }
  if (!field) return;
  SetField(*field, shows, IxoPreferencesChange::kBottomBar);
}

// Only collapsed spaces are stored, so a space id that was never seen counts as expanded.
bool IxoPreferences::IsBookmarkRootCollapsed(const std::string& space_id) const {
  thread_.Check("IxoPreferences");
  return data_.collapsed_bookmark_roots.count(space_id) > 0;
}

void IxoPreferences::SetBookmarkRootCollapsed(const std::string& space_id,
                                              bool collapsed) {
  thread_.Check("IxoPreferences");
  // Membership of a set is not a field that SetField could compare, so its steps are spelled out
  // here: stop if nothing changes, store, save, notify.
  if (IsBookmarkRootCollapsed(space_id) == collapsed) return;
  if (collapsed) {
    data_.collapsed_bookmark_roots.insert(space_id);
  } else {
    data_.collapsed_bookmark_roots.erase(space_id);
  }
  CallSaveHook();
  NotifyChanged(IxoPreferencesChange::kBookmarkRootCollapsed);
}

void IxoPreferences::SetAgentSpaceAutoView(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.agent_space_auto_view, on,
           IxoPreferencesChange::kAgentSpaceAutoView);
}

// Zero or less stands for "no width chosen" and gives 400. Other values are clamped here as well
// as in the setter, because a loaded value has not passed through the setter: 250 reads as 300,
// and 900 as 600.
int IxoPreferences::SidecarPaneWidth() const {
  thread_.Check("IxoPreferences");
  if (data_.sidecar_pane_width <= 0) return 400;
  return std::clamp(data_.sidecar_pane_width, 300, 600);
}

void IxoPreferences::SetSidecarPaneWidth(int width) {
  thread_.Check("IxoPreferences");
  width = std::clamp(width, 300, 600);
  // Compared after the clamp, so setting 700 and then 900 stores 600 once and saves once. No
  // notification follows, so a view that shows the pane has to read the width itself.
  if (width == data_.sidecar_pane_width) return;
  data_.sidecar_pane_width = width;
  CallSaveHook();
}

// All four edges of the lookup rectangle must match exactly. On false, `frame` is left untouched,
// so the caller can fill in a fallback beforehand.
bool IxoPreferences::FindShellFrame(const RECT& lookup, RECT* frame) const {
  thread_.Check("IxoPreferences");
  for (const IxoShellFrame& entry : data_.shell_frames) {
    if (SameRect(entry.lookup, lookup)) {
      *frame = entry.frame;
      return true;
    }
  }
  return false;
}

// Keeps a short list of window frames keyed by lookup rectangle, the most recent first.
// `previous_lookup` is the key the frame was filed under before, which lets an entry move to a new
// key instead of leaving a stale one behind.
void IxoPreferences::RememberShellFrame(const RECT& previous_lookup,
                                        const RECT& lookup, const RECT& frame) {
  thread_.Check("IxoPreferences");
  if (IsEmptyRect(lookup) || IsEmptyRect(frame)) return;
  std::vector<IxoShellFrame>& frames = data_.shell_frames;
  // Only the front entry is tested. The same pair further down still has to move to the front, or
  // it would be dropped too early when the list is cut.
  if (!frames.empty() && SameRect(frames.front().lookup, lookup) &&
      SameRect(frames.front().frame, frame)) {
    return;
  }
  // Dropping the previous key moves the entry; dropping the new key keeps one entry per lookup.
  // With keys A, B, C in the list, a previous key A and a new key B, only C survives here, and the
  // insertion below then gives B, C.
  frames.erase(std::remove_if(frames.begin(), frames.end(),
                              [&](const IxoShellFrame& entry) {
                                return SameRect(entry.lookup, previous_lookup) ||
                                       SameRect(entry.lookup, lookup);
                              }),
               frames.end());
  frames.insert(frames.begin(), IxoShellFrame{lookup, frame});
  // The new entry went in at the front, so cutting the end loses the oldest one.
  if (frames.size() > static_cast<size_t>(kMaxShellFrames)) {
    frames.resize(kMaxShellFrames);
  }
  CallSaveHook();
}

void IxoPreferences::SetAlwaysShowBookmarkBar(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.always_show_bookmark_bar, on, IxoPreferencesChange::kBookmarkBar);
}

// Sends the same change as SetAlwaysShowBookmarkBar. The notification does not say which switch
// moved, so an observer has to read both.
void IxoPreferences::SetShowBookmarkBarOnNewTabPage(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.show_bookmark_bar_on_new_tab_page, on,
           IxoPreferencesChange::kBookmarkBar);
}

void IxoPreferences::SetAlwaysShowUrlPath(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.always_show_url_path, on,
           IxoPreferencesChange::kAlwaysShowUrlPath);
}

void IxoPreferences::SetSuppressCloseIncognitoSpaceWarning(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.suppress_close_incognito_space_warning, on,
           IxoPreferencesChange::kGeneralOptions);
}

void IxoPreferences::SetCurrentThemeId(const std::string& id) {
  thread_.Check("IxoPreferences");
  // The id stored is the one of the theme FindTheme returns, not the text passed in, so the
  // comparison below is between resolved ids. Asking for "default" while "pure" is current
  // therefore changes nothing, provided "pure" resolves to itself.
  std::string resolved = FindTheme(id == "default" ? "pure" : id).id;
  if (resolved == data_.current_theme_id) return;
  data_.current_theme_id = resolved;
  RefreshPalette();
  CallSaveHook();
  NotifyChanged(IxoPreferencesChange::kTheme);
}

void IxoPreferences::SetUserAppearanceChoice(int choice) {
  thread_.Check("IxoPreferences");
  // Unlike the layout mode, an unknown choice is not refused but becomes 0. With 1 stored, a call
  // with 7 stores 0, rebuilds the palette and notifies.
  if (choice != 1 && choice != 2) choice = 0;
  if (choice == data_.user_appearance_choice) return;
  data_.user_appearance_choice = choice;
  RefreshPalette();
  CallSaveHook();
  NotifyChanged(IxoPreferencesChange::kTheme);
}

// Clamps first, so 150 on top of a stored 100 returns without saving. The palette changes here
// too, but observers get kSaturation rather than kTheme; whoever draws with the palette has to
// react to both.
void IxoPreferences::SetSaturation(int saturation) {
  thread_.Check("IxoPreferences");
  saturation = std::clamp(saturation, 0, 100);
  if (saturation == data_.saturation) return;
  data_.saturation = saturation;
  RefreshPalette();
  CallSaveHook();
  NotifyChanged(IxoPreferencesChange::kSaturation);
}

void IxoPreferences::SetCommandTMode(int mode) {
  thread_.Check("IxoPreferences");
  if (mode != 0 && mode != 1) return;
  SetField(data_.command_t_mode, mode, IxoPreferencesChange::kCommandTMode);
}

void IxoPreferences::SetShowTabPreviews(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.show_tab_previews, on, IxoPreferencesChange::kTabPreviews);
}
void IxoPreferences::SetShowOpenTabIndicators(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.show_open_tab_indicators, on,
           IxoPreferencesChange::kOpenTabIndicators);
}
void IxoPreferences::SetDimUnloadedTabIcons(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.dim_unloaded_tab_icons, on,
           IxoPreferencesChange::kDimUnloadedTabIcons);
}
// This switch and the two that follow share kTabBehaviour, so an observer cannot tell from the
// change which one moved and should read all three.
void IxoPreferences::SetTabSwitcherIncludesAllSpaces(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.tab_switcher_includes_all_spaces, on,
           IxoPreferencesChange::kTabBehaviour);
}
void IxoPreferences::SetDoubleClickToCloseTabs(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.double_click_to_close_tabs, on,
           IxoPreferencesChange::kTabBehaviour);
}
void IxoPreferences::SetDirectionalTabClosingEnabled(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.directional_tab_closing_enabled, on,
           IxoPreferencesChange::kTabBehaviour);
}
void IxoPreferences::SetGroupTabsOpenedFromLinks(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.group_tabs_opened_from_links, on,
           IxoPreferencesChange::kGroupTabsOpenedFromLinks);
}
void IxoPreferences::SetNewTabsAtTop(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.new_tabs_at_top, on, IxoPreferencesChange::kNewTabsAtTop);
}
void IxoPreferences::SetKeepPinnedTabsLoaded(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.keep_pinned_tabs_loaded, on,
           IxoPreferencesChange::kKeepPinnedTabsLoaded);
}
// The settings are compared and replaced as a whole. A field added to SitePreviewSettings must
// take part in its operator==, or a change to that field alone would look like no change and be
// dropped.
void IxoPreferences::SetSitePreviewSettings(const SitePreviewSettings& settings) {
  thread_.Check("IxoPreferences");
  SetField(data_.site_preview, settings, IxoPreferencesChange::kSitePreview);
}
void IxoPreferences::SetSpaceStripAtBottom(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.space_strip_at_bottom, on,
           IxoPreferencesChange::kSpaceStripPosition);
}
void IxoPreferences::SetSidebarTransparency(int percent) {
  thread_.Check("IxoPreferences");
  // std::clamp can return a reference to one of its temporary bounds. That temporary lives until
  // this whole call ends, so the clamp has to stay inside the argument; a named reference to its
  // result could dangle.
  SetField(data_.sidebar_transparency, std::clamp(percent, 0, 100),
           IxoPreferencesChange::kWindowLook);
}
void IxoPreferences::SetTranslucentFrame(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.translucent_frame, on, IxoPreferencesChange::kWindowLook);
}
void IxoPreferences::SetPageMargin(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.page_margin, on, IxoPreferencesChange::kWindowLook);
}
void IxoPreferences::SetUsesMica(bool on) {
  thread_.Check("IxoPreferences");
  // The explicit std::string is needed: SetField deduces one type from both arguments, and a bare
  // literal would conflict with the string field and fail to compile.
  SetField(data_.window_material, std::string(on ? "mica" : "acrylic"),
           IxoPreferencesChange::kWindowLook);
}
void IxoPreferences::SetPeekViewEnabled(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.peek_view_enabled, on, IxoPreferencesChange::kPeekView);
}
void IxoPreferences::SetAutoPeekViewEnabled(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.auto_peek_view_enabled, on, IxoPreferencesChange::kPeekView);
}
void IxoPreferences::SetAutoPeekSameSiteLinksEnabled(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.auto_peek_same_site_links_enabled, on,
           IxoPreferencesChange::kPeekView);
}
void IxoPreferences::SetPeekPanelSize(const std::string& size) {
  thread_.Check("IxoPreferences");
  if (size != "small" && size != "medium" && size != "large") return;
  SetField(data_.peek_panel_size, size, IxoPreferencesChange::kPeekPanelSize);
}
void IxoPreferences::SetOpenKioskOnCommandOptionClick(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.open_kiosk_on_command_option_click, on,
           IxoPreferencesChange::kKiosk);
}
void IxoPreferences::SetOpenExternalLinksInKiosk(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.open_external_links_in_kiosk, on, IxoPreferencesChange::kKiosk);
}

void IxoPreferences::SetKioskAutoArchiveInterval(int minutes, int64_t now_ms) {
  thread_.Check("IxoPreferences");
  if (minutes == data_.kiosk_auto_archive_interval) return;
  // Keeps the moment at which archiving was switched on. Going from 0 to 30 at now_ms 5000 records
  // 5000, going from 30 to 60 keeps 5000, and going to 0 clears it. The test reads the old
  // interval, so it has to come before the new one is stored below.
  if (minutes == 0) {
    data_.kiosk_auto_archive_enabled_at = 0;
  } else if (data_.kiosk_auto_archive_interval == 0) {  // seconds (< 0) switch it on too
    data_.kiosk_auto_archive_enabled_at = now_ms;
  }
  data_.kiosk_auto_archive_interval = minutes;
  CallSaveHook();
  NotifyChanged(IxoPreferencesChange::kKiosk);
}

void IxoPreferences::SetRestoreLastSession(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.restore_last_session, on,
           IxoPreferencesChange::kRestoreLastSession);
}

// Sets the locale first, so an observer that fetches strings when notified already gets the new
// language. What gets stored is the locale reported back by I18nUserLocale, not `choice`. There is
// no early return: the save and the preference notification happen on each call, while kUiLanguage
// follows only if the locale really changed.
void IxoPreferences::SetAppLanguage(const std::string& choice) {
  thread_.Check("IxoPreferences");
  bool changed = I18nSetUserLocale(choice);
  data_.app_language_preference = I18nUserLocale();
  CallSaveHook();
  NotifyChanged(IxoPreferencesChange::kAppLanguagePreference);
  if (changed) NotifyChanged(IxoPreferencesChange::kUiLanguage);
}

// SetField may return early when the mode was already off, but the step after it still runs, so
// agent control is ended in that case too. Switching developer mode on does not switch agent
// control on.
void IxoPreferences::SetDeveloperModeEnabled(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.developer_mode_enabled, on, IxoPreferencesChange::kDeveloperMode);
  // Agent control lives under developer mode: whoever turns that off ends it
  // too, after observers have heard of developer mode itself.
  if (!on) SetCdpAgentAccessEnabled(false);
}
void IxoPreferences::SetAnalyticsEnabled(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.analytics_enabled, on, IxoPreferencesChange::kAnalytics);
}
void IxoPreferences::SetPinnedTabScope(PinnedScope scope) {
  thread_.Check("IxoPreferences");
  int value = static_cast<int>(scope);
  if (value < 0 || value > 2) return;
  SetField(data_.pinned_tab_scope, value, IxoPreferencesChange::kPinnedTabScope);
}
void IxoPreferences::SetAutoPictureInPictureMode(const std::string& mode) {
  thread_.Check("IxoPreferences");
  if (mode != "normal" && mode != "parked" && mode != "off") return;
  SetField(data_.auto_picture_in_picture_mode, mode,
           IxoPreferencesChange::kGeneralOptions);
}
void IxoPreferences::SetSelectionTintEnabled(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.selection_tint_enabled, on,
           IxoPreferencesChange::kGeneralOptions);
}

void IxoPreferences::SetSaveForLaterFolder(const std::string& path) {
  thread_.Check("IxoPreferences");
  // Choosing the standard folder is stored as an empty value. SaveForLaterFolder then asks
  // FolioDocumentsFolder each time and follows it if it changes, instead of pinning today's path.
  std::string value = path == FolioDocumentsFolder() ? std::string() : path;
  SetField(data_.save_for_later_folder, value,
           IxoPreferencesChange::kSaveForLater);
}

void IxoPreferences::SetSaveForLaterFolderFor(const std::string& profile_id,
                                              const std::string& folder) {
  thread_.Check("IxoPreferences");
  if (profile_id.empty()) return;
  // No entry reads back as an empty folder, so clearing an override that does not exist stops here
  // without a save or a notification.
  if (folder == SaveForLaterFolderFor(profile_id)) return;
  if (folder.empty()) {
    data_.save_for_later_profile_folders.erase(profile_id);
  } else {
    data_.save_for_later_profile_folders[profile_id] = folder;
  }
  CallSaveHook();
  NotifyChanged(IxoPreferencesChange::kSaveForLater);
}

void IxoPreferences::SetAutoSaveOnSiteActions(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.auto_save_on_site_actions, on,
           IxoPreferencesChange::kSaveForLater);
}

// The switch and the mode are one setting with one notification, so an observer never sees the new
// switch paired with the old mode. An unknown mode therefore refuses the whole call, including a
// changed `enabled`.
void IxoPreferences::SetSidebarMediaPlayer(bool enabled,
                                           const std::string& mode) {
  thread_.Check("IxoPreferences");
  if (mode != "alwaysExpanded" && mode != "alwaysCompact" && mode != "dynamic") {
    return;
  }
  if (enabled == data_.sidebar_media_player_enabled &&
      mode == data_.sidebar_media_presentation_mode) {
    return;
  }
  data_.sidebar_media_player_enabled = enabled;
  data_.sidebar_media_presentation_mode = mode;
  CallSaveHook();
  NotifyChanged(IxoPreferencesChange::kSidebarMediaPlayer);
}

void IxoPreferences::SetGuestModeEnabled(bool on) {
  thread_.Check("IxoPreferences");
  SetField(data_.guest_mode_enabled, on, IxoPreferencesChange::kAccountState);
}

void IxoPreferences::SetSettingsWindowSize(int width, int height) {
  thread_.Check("IxoPreferences");
  // SettingsWindowSize reads a zero in either field as "nothing stored", so a size below 1 must
  // not get in. A change is saved but not announced.
  if (width < 1 || height < 1) return;
  if (width == data_.settings_window_width &&
      height == data_.settings_window_height) {
    return;
  }
  data_.settings_window_width = width;
  data_.settings_window_height = height;
  CallSaveHook();
}

void IxoPreferences::SetReaderSettings(const ReaderSettings& settings) {
  thread_.Check("IxoPreferences");
  // Reader settings also arrive from sync: each value passes the rules of the
  // file reader, and a refused one keeps the current value.
  base::DictValue dict;
  // These keys have to match the ones ApplyDict reads. A new reader setting needs a line here as
  // well; without one, its incoming value would never reach `validated` and the current value
  // would stay.
  dict.Set("fontSize", settings.font_size);
  dict.Set("width", settings.width);
  dict.Set("theme", settings.theme);
  dict.Set("typeface", settings.typeface);
  dict.Set("lineHeight", settings.line_height);
  dict.Set("letterSpacing", settings.letter_spacing);
  dict.Set("showsImages", settings.shows_images);
  dict.Set("highlightsLinks", settings.highlights_links);
  ReaderSettings validated = data_.reader;
  validated.ApplyDict(dict);
  data_.reader = validated;
  // Runs on each call, even if validation left everything as it was. Observers are not told about
  // reader settings from here.
  CallSaveHook();
}

// When it answers false, neither output is written, so the caller's own default size survives.
bool IxoPreferences::SettingsWindowSize(int* width, int* height) const {
  thread_.Check("IxoPreferences");
  if (data_.settings_window_width == 0 || data_.settings_window_height == 0) {
    return false;
  }
  *width = data_.settings_window_width;
  *height = data_.settings_window_height;
  return true;
}

std::string IxoPreferences::SaveForLaterFolder() const {
  thread_.Check("IxoPreferences");
  return data_.save_for_later_folder.empty() ? FolioDocumentsFolder()
                                             : data_.save_for_later_folder;
}

std::string IxoPreferences::SaveForLaterFolderFor(
    const std::string& profile_id) const {
  thread_.Check("IxoPreferences");
  auto it = data_.save_for_later_profile_folders.find(profile_id);
  return it == data_.save_for_later_profile_folders.end() ? std::string()
                                                          : it->second;
}

// The choice falls through three levels: the profile's own folder, then the folder set for
// everyone, then the standard documents folder that SaveForLaterFolder falls back to.
std::string IxoPreferences::EffectiveSaveForLaterFolder(
    const std::string& profile_id) const {
  thread_.Check("IxoPreferences");
  std::string folder = SaveForLaterFolderFor(profile_id);
  return folder.empty() ? SaveForLaterFolder() : folder;
}

// Answers with the locale held by the i18n module rather than the stored preference.
// SetAppLanguage copies the first into the second, so the two agree after a call to it.
const std::string& IxoPreferences::AppLanguage() const {
  thread_.Check("IxoPreferences");
  return I18nUserLocale();
}

// Account-scoped values.

void IxoPreferences::LoadAccountScoped(IxoAccountStorage* storage) {
  thread_.Check("IxoPreferences");
  // The pointer is kept for later reads and writes, so the storage has to live until another call
  // replaces it. Null detaches the account: the width falls back to 240 and the custom shortcuts
  // are emptied.
  account_storage_ = storage;
  int width = 240;
  if (storage) {
    double stored = storage->GetDouble("lastKnownSidebarWidth", 240.0);
    // Clamp before the cast so a huge or negative number cannot overflow.
    width = static_cast<int>(std::clamp(stored, -1.0e9, 1.0e9));
  }

  std::map<std::string, IxoShortcutChord> shortcuts;
  // Cleared for each account, so a failed read in one does not block saving in the next.
  shortcuts_saves_off_ = false;
  if (storage && !storage->directory().empty()) {
    std::string text;
    FileReadStatus status =
        ReadFileToString(storage->directory() + kCustomShortcutsFile, &text);
    if (status == FileReadStatus::kOk) {
      std::optional<base::Value> root = ParseJson(text, 0, 200);
      const base::ListValue* list = root ? root->GetIfList() : nullptr;
      if (list) {
        for (const base::Value& item : *list) {
          const base::DictValue* entry = item.GetIfDict();
          const std::string* name = entry ? entry->FindString("name") : nullptr;
          if (!name) continue;
          IxoShortcutChord chord;
          chord.vk = entry->FindInt("vk").value_or(0);
          chord.ctrl = entry->FindBool("ctrl").value_or(false);
          chord.shift = entry->FindBool("shift").value_or(false);
          chord.alt = entry->FindBool("alt").value_or(false);
          // A name that occurs twice keeps its last entry. Names are not checked against the
          // command table, so an entry for an unknown command stays in the map and is written back
          // by the next save.
          shortcuts[*name] = chord;
        }
      }
    } else if (status != FileReadStatus::kMissing) {
      // The file exists but its content is unknown. Without this flag, the next change would
      // replace the user's shortcuts with a nearly empty list. A missing file holds nothing to
      // lose, so it leaves saving on.
      shortcuts_saves_off_ = true;
      LOG(ERROR)
          << "[IxoClient] shortcuts could not be read; saves off";
    }
  }

  // The same limits as in SetLastKnownSidebarWidth; the two have to stay equal. A stored 120
  // becomes 193, and a stored 1e12 is first cut to 1e9 and then to 500.
  width = std::clamp(width, 193, 500);
  if (width != data_.last_known_sidebar_width) {
    data_.last_known_sidebar_width = width;
    NotifyChanged(IxoPreferencesChange::kSidebarWidth);
  }
  // Both values are compared before they are announced, so moving between accounts with equal
  // settings is silent. The save hook is not called, since the values have just come from the
  // account's own storage.
  if (shortcuts == data_.custom_shortcuts) return;
  data_.custom_shortcuts = std::move(shortcuts);
  NotifyChanged(IxoPreferencesChange::kCustomShortcuts);
}

// Writes the whole map, replacing the previous file. With no account, no directory or saves
// switched off, the change lives in memory only. A cleared shortcut is written with a key code of
// zero, which sets it apart from a command that has no entry and so uses its default. A failed
// write is logged and not reported to the caller.
void IxoPreferences::SaveCustomShortcuts() {
  thread_.Check("IxoPreferences");
  if (!account_storage_ || account_storage_->directory().empty() ||
      shortcuts_saves_off_) {
    return;
  }
  base::ListValue list;
  for (const auto& [name, chord] : data_.custom_shortcuts) {
    base::DictValue entry;
    entry.Set("name", name);
    entry.Set("vk", chord.vk);
    entry.Set("ctrl", chord.ctrl);
    entry.Set("shift", chord.shift);
    entry.Set("alt", chord.alt);
    list.Append(std::move(entry));
  }
  std::string text;
  if (!WriteJson(list, &text) ||
      !WriteFileAtomic(account_storage_->directory() + kCustomShortcutsFile,
                       text)) {
    LOG(ERROR) << "[IxoClient] shortcuts: write failed";
  }
}

void IxoPreferences::SetLastKnownSidebarWidth(int width) {
  thread_.Check("IxoPreferences");
  width = std::clamp(width, 193, 500);
  if (width == data_.last_known_sidebar_width) return;
  data_.last_known_sidebar_width = width;
  // The width belongs to the account, so it goes to that storage and the save hook is not called.
  // With no account loaded, it is still kept in data_ and announced.
  if (account_storage_) {
    account_storage_->SetDouble("lastKnownSidebarWidth",
                                static_cast<double>(width));
  }
  NotifyChanged(IxoPreferencesChange::kSidebarWidth);
}

int IxoPreferences::LoginPhaseFor(const std::string& account_id) const {
  thread_.Check("IxoPreferences");
  if (account_id.empty() || dir_.empty()) return 0;
  std::wstring account_dir = AccountDirectoryPath(dir_, account_id);
  // The loaded account is read through the storage object already in use, so a second one is not
  // opened on the same directory. Any other account gets a temporary object for the length of this
  // call.
  if (account_storage_ && account_storage_->directory() == account_dir) {
    return account_storage_->GetInt("loginPhase", 0);
  }
  IxoAccountStorage temporary;
  temporary.Load(account_dir);
  return temporary.GetInt("loginPhase", 0);
}

void IxoPreferences::SetLoginPhaseFor(const std::string& account_id, int phase) {
  thread_.Check("IxoPreferences");
  if (account_id.empty()) return;
  // LoginPhaseFor answers 0 when nothing is stored, so setting 0 for an unknown account ends here,
  // before a directory is prepared for it.
  if (phase == LoginPhaseFor(account_id)) return;
  std::wstring account_dir = AccountDirectoryPath(dir_, account_id);
  if (account_storage_ && account_storage_->directory() == account_dir) {
    account_storage_->SetInt("loginPhase", phase);
  } else {
    IxoAccountStorage temporary;
    // A write may be the first thing ever stored for this account, so it goes through
    // EnsureAccountDirectory; the readers use the plain path.
    temporary.Load(EnsureAccountDirectory(dir_, account_id));
    temporary.SetInt("loginPhase", phase);
  }
  // Records the phase set last, whichever account it was for. The value per account is the one in
  // that account's storage.
  data_.login_phase = phase;
  CallSaveHook();
  NotifyChanged(IxoPreferencesChange::kAccountState);
}

std::map<std::string, std::string> IxoPreferences::ProfileCardStyleFor(
    const std::string& account_id) const {
  thread_.Check("IxoPreferences");
  if (account_id.empty() || dir_.empty()) return {};
  std::wstring account_dir = AccountDirectoryPath(dir_, account_id);
  if (account_storage_ && account_storage_->directory() == account_dir) {
    return account_storage_->GetStringMap("profileCardStyle");
  }
  IxoAccountStorage temporary;
  temporary.Load(account_dir);
  return temporary.GetStringMap("profileCardStyle");
}

// False means an empty account id or no settings directory; true means the style was handed to the
// account's storage. Unlike the login phase, nothing is compared, saved through the hook or
// announced, so a view that shows the card has to refresh itself.
bool IxoPreferences::SetProfileCardStyleFor(
    const std::string& account_id,
    const std::map<std::string, std::string>& style) {
  thread_.Check("IxoPreferences");
  if (account_id.empty() || dir_.empty()) return false;
  std::wstring account_dir = AccountDirectoryPath(dir_, account_id);
  if (account_storage_ && account_storage_->directory() == account_dir) {
    account_storage_->SetStringMap("profileCardStyle", style);
    return true;
  }
  IxoAccountStorage temporary;
  temporary.Load(EnsureAccountDirectory(dir_, account_id));
  temporary.SetStringMap("profileCardStyle", style);
  return true;
}

// Agent profile policy.

void IxoPreferences::SetCdpAgentAccessEnabled(bool on) {
  thread_.Check("IxoPreferences");
  // Written out instead of using SetField so that the log gets one line per real change.
  // SetDeveloperModeEnabled relies on this early return when it switches off an access that is
  // already off.
  if (on == data_.cdp_agent_access_enabled) return;
  data_.cdp_agent_access_enabled = on;
  LOG(INFO)
      << "[IxoAgent] agent control " << (on ? "enabled" : "disabled");
  CallSaveHook();
  NotifyChanged(IxoPreferencesChange::kCdpAgentAccess);
}

void IxoPreferences::SetAgentUserSpaceOperationsEnabled(bool on) {
  thread_.Check("IxoPreferences");
  if (on == data_.agent_user_space_operations_enabled) return;
  data_.agent_user_space_operations_enabled = on;
  LOG(INFO) << "[IxoAgent] agent access to user Spaces "
                               << (on ? "enabled" : "disabled");
  CallSaveHook();
  NotifyChanged(IxoPreferencesChange::kAgentUserSpaces);
}

// The list names the refused profiles, so a profile nobody has decided about is allowed.
bool IxoPreferences::IsAgentAllowedProfile(const std::string& profile_id) const {
  thread_.Check("IxoPreferences");
  const auto& list = data_.agent_disallowed_profile_ids;
  return std::find(list.begin(), list.end(), profile_id) == list.end();
}

void IxoPreferences::SetAgentAllowedInProfile(const std::string& profile_id,
                                              bool allowed) {
  thread_.Check("IxoPreferences");
  if (profile_id.empty()) return;
  // Besides avoiding needless saves, this keeps an id from being added to the list twice.
  if (IsAgentAllowedProfile(profile_id) == allowed) return;
  auto& list = data_.agent_disallowed_profile_ids;
  if (allowed) {
    list.erase(std::remove(list.begin(), list.end(), profile_id), list.end());
  } else {
    list.push_back(profile_id);
  }
  LOG(INFO) << "[IxoAgent] agent Spaces in profile "
                               << profile_id << " "
                               << (allowed ? "allowed" : "refused");
  CallSaveHook();
  NotifyChanged(IxoPreferencesChange::kAgentUserSpaces);
}

bool IxoPreferences::IsAgentOnlyProfile(const std::string& profile_id,
                                        const std::string& profile_name) const {
  thread_.Check("IxoPreferences");
  if (profile_name == kReservedAgentProfileName) return true;
  // Has to come before the comparison below: while no dedicated profile is set, that field is
  // empty, and an empty id would match it. The name test above works without an id, so it comes
  // first.
  if (profile_id.empty()) return false;
  if (profile_id == data_.agent_fallback_profile_id) return true;
  const auto& list = data_.agent_only_profile_ids;
  return std::find(list.begin(), list.end(), profile_id) != list.end();
}

// Adds the profile to the agent-only list and, with `dedicated`, also makes it the one dedicated
// profile. A later dedicated profile takes over that role, while the earlier one stays in the
// list. Passing false does not take the role away. Both changes share one save, and observers are
// not notified.
void IxoPreferences::MarkAgentOnlyProfile(const std::string& profile_id,
                                          bool dedicated) {
  thread_.Check("IxoPreferences");
  if (profile_id.empty()) return;
  bool changed = false;
  auto& list = data_.agent_only_profile_ids;
  if (std::find(list.begin(), list.end(), profile_id) == list.end()) {
    list.push_back(profile_id);
    changed = true;
  }
  if (dedicated && data_.agent_fallback_profile_id != profile_id) {
    data_.agent_fallback_profile_id = profile_id;
    changed = true;
  }
  if (!changed) return;
  LOG(INFO)
      << "[IxoAgent] profile " << profile_id << " is agent-only"
      << (dedicated ? " (the dedicated agent profile)" : "");
  CallSaveHook();
}

void IxoPreferences::RemoveAgentOnlyProfile(const std::string& profile_id) {
  thread_.Check("IxoPreferences");
  auto& list = data_.agent_only_profile_ids;
  size_t before = list.size();
  list.erase(std::remove(list.begin(), list.end(), profile_id), list.end());
  // The dedicated role is dropped even if the id was missing from the list. The two branches
  // exclude each other, so removing a profile that had both marks saves once. The empty test keeps
  // an empty id from matching an unset field.
  if (!profile_id.empty() && profile_id == data_.agent_fallback_profile_id) {
    data_.agent_fallback_profile_id.clear();
    CallSaveHook();
  } else if (list.size() < before) {
    CallSaveHook();
  }
}

// Keyboard shortcuts.

IxoShortcutChord IxoPreferences::EffectiveChord(
    const IxoShortcutCommand& command) const {
  thread_.Check("IxoPreferences");
  // An entry wins even if its key code is zero, because that is how a command with its shortcut
  // removed is stored. Only a missing entry means the default.
  auto it = data_.custom_shortcuts.find(command.name);
  return it == data_.custom_shortcuts.end() ? command.default_chord : it->second;
}

// Turns a key press into a command id, or 0 if no command claims it. Effective chords are tried
// for the whole table before any alternate, so a chord the user assigned beats another command's
// built-in alternate.
int IxoPreferences::CommandForChord(int vk, bool ctrl, bool shift,
                                    bool alt) const {
  thread_.Check("IxoPreferences");
  IxoShortcutChord pressed{vk, ctrl, shift, alt};
  for (const IxoShortcutCommand& command : kShortcutCommands) {
    IxoShortcutChord effective = EffectiveChord(command);
    if (effective.vk != 0 && effective == pressed) return command.command_id;
  }
  for (const IxoShortcutCommand& command : kShortcutCommands) {
    // An alternate works only while its command is on the default chord. Once selectNextTab is
    // customised or cleared, its alternate stops triggering it as well.
    if (command.alternate_chord.vk != 0 && command.alternate_chord == pressed &&
        EffectiveChord(command) == command.default_chord) {
      return command.command_id;
    }
  }
  return 0;
}

// Tells whether a chord belonged by default to a command that has since been moved or cleared.
// Commands still on their default are skipped, so an untouched shortcut answers false.
bool IxoPreferences::IsDefaultChordReassigned(int vk, bool ctrl, bool shift,
                                              bool alt) const {
  thread_.Check("IxoPreferences");
  IxoShortcutChord pressed{vk, ctrl, shift, alt};
  for (const IxoShortcutCommand& command : kShortcutCommands) {
    bool moved = !(EffectiveChord(command) == command.default_chord);
    if (!moved) continue;
    if (pressed == command.default_chord) return true;
    if (command.alternate_chord.vk != 0 && pressed == command.alternate_chord) {
      return true;
    }
    // For this key the default also covers the same chord with Shift. In the table that is zoomIn:
    // once it has moved, key 0xBB with Ctrl answers true both with and without Shift.
    if (command.default_chord.vk == 0xBB && !command.default_chord.shift) {
      IxoShortcutChord with_shift = command.default_chord;
      with_shift.shift = true;
      if (pressed == with_shift) return true;
    }
  }
  return false;
}

// Has three outcomes: the text of the chord, an empty string for a command that has no chord now,
// and nullopt for an id that is not in the table.
std::optional<std::wstring> IxoPreferences::ShortcutTextForCommand(
    int command_id) const {
  thread_.Check("IxoPreferences");
  for (const IxoShortcutCommand& command : kShortcutCommands) {
    if (command.command_id != command_id) continue;
    IxoShortcutChord effective = EffectiveChord(command);
    return effective.vk != 0 ? FormatShortcutChord(effective) : std::wstring();
  }
  return std::nullopt;
}

void IxoPreferences::SetCustomShortcut(const std::string& name, int vk,
                                       bool ctrl, bool shift, bool alt) {
  thread_.Check("IxoPreferences");
  const IxoShortcutCommand* target = FindCommandByName(name);
  if (!target) return;
  IxoShortcutChord chord{vk, ctrl, shift, alt};
  // Drops the modifiers, so a cleared shortcut has a single form and compares equal to any other
  // cleared one.
  if (vk == 0) chord = IxoShortcutChord{};
  if (vk != 0) {
    // One chord never triggers two commands.
    for (const IxoShortcutCommand& other : kShortcutCommands) {
      if (&other == target) continue;
      // The previous holder gets an explicit empty chord. Erasing its entry would bring back its
      // default, which may be the very chord being taken. Giving newTab's default to "find", for
      // example, stores an empty chord for newTab and the taken chord for "find".
      if (EffectiveChord(other) == chord) {
        data_.custom_shortcuts[other.name] = IxoShortcutChord{};
      }
    }
  }
  // A command on its default has no entry, so it does not count as customised and follows the
  // table if the default changes. Continuing the example, setting newTab back to its default first
  // empties "find" in the loop above, then erases newTab's entry here.
  if (chord == target->default_chord) {
    data_.custom_shortcuts.erase(target->name);
  } else {
    data_.custom_shortcuts[target->name] = chord;
  }
  SaveCustomShortcuts();
  NotifyChanged(IxoPreferencesChange::kCustomShortcuts);
}

void IxoPreferences::ResetCustomShortcut(const std::string& name) {
  thread_.Check("IxoPreferences");
  // The erase count tells whether there was an entry at all. A command still on its default, or an
  // unknown name, causes no write and no notification.
  if (data_.custom_shortcuts.erase(name) == 0) return;
  SaveCustomShortcuts();
  NotifyChanged(IxoPreferencesChange::kCustomShortcuts);
}

void IxoPreferences::ResetAllCustomShortcuts() {
  thread_.Check("IxoPreferences");
  // With no entries there is nothing to undo, so the shortcuts file is not rewritten.
  if (data_.custom_shortcuts.empty()) return;
  data_.custom_shortcuts.clear();
  SaveCustomShortcuts();
  NotifyChanged(IxoPreferencesChange::kCustomShortcuts);
}

std::vector<IxoShortcutRow> IxoPreferences::ShortcutRows() const {
  thread_.Check("IxoPreferences");
  std::vector<IxoShortcutRow> rows;
  // Scans the whole table for each group, because the table mixes them: closeTab, for instance, is
  // a File row placed after the Tab rows.
  auto add_group = [&](std::string_view group) {
    for (const IxoShortcutCommand& command : kShortcutCommands) {
      if (group != command.group) continue;
      // The mark reflects the presence of an entry, so a command whose shortcut was taken by
      // another one shows as customised too.
      rows.push_back(MakeRow(command, EffectiveChord(command),
                             data_.custom_shortcuts.count(command.name) > 0));
    }
  };
  add_group("App");
  // Quit has no row in the command table, so it is built by hand with a fixed text and no command
  // name. SetCustomShortcut therefore cannot change it.
  IxoShortcutRow quit;
  quit.group = "App";
  quit.label = WideToUtf8(I18nString("settings.shortcuts.command.quitApp"));
  quit.shortcut_text = "Ctrl+Shift+Q";
  rows.push_back(quit);
  // This list sets the order of the groups after App. The names have to match the strings in the
  // table exactly; commands of a group that is not named here would be missing from the result.
  for (std::string_view group : {"File", "Edit", "View", "History", "Bookmarks",
                                 "Window", "Tab", "Spaces"}) {
    add_group(group);
  }
  return rows;
}

}  // namespace ixo_client
