// The application-wide preferences: the record read from and written to
// "IxoPreferences.json", the model that owns it (setters, observers, change
// ids, palette), the account-scoped values, the agent profile policy and the
// keyboard shortcut table. UI thread only. The owner (the coordinator) keeps
// the model, gives it a save hook and calls Save from its deferred flush.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ixo_json_value.h"
#include "ixo_shortcut_chord.h"
#include "ixo_local_store.h"
#include "ixo_reader_settings.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_store.h"
#include "ixo_shortcut_text.h"
#include "ixo_theme.h"
#include "ixo_thread_affinity.h"

namespace ixo_client {

// A forward declaration is enough because this header only passes and stores a pointer to the
// class; code that calls into it needs the full definition.
class IxoAccountStorage;

// Pairs a key with a value: FindShellFrame is given a lookup rectangle and hands back the frame.
// Both start as all-zero rectangles.
struct IxoShellFrame {
  RECT lookup{};
  RECT frame{};
};

struct SitePreviewSettings {
  bool enabled = true;
  bool gmail = true;
  bool notion = true;
  bool linear = true;
  bool google_calendar = true;
  bool shows_dot = true;
  // Compares member by member, so a whole settings value can be checked for change in one
  // expression, and a switch added to the struct joins the comparison without further work.
  bool operator==(const SitePreviewSettings&) const = default;
};

// Has one flag for each BottomBarItem value. Unlike SitePreviewSettings it has no equality
// operator, so two of these cannot be compared as a whole; changes are made flag by flag through
// SetBottomBarShows.
struct SidebarBottomBar {
  bool shows_profile = true;
  bool shows_downloads = true;
  bool shows_feedback = true;
  bool shows_chat = true;
  bool shows_archive = false;
  bool top_bar_shows_chat = true;
};

// Upper bound for shell_frames. As that list runs from newest to oldest, a seventeenth entry fits
// only if the one at the back is dropped.
inline constexpr int kMaxShellFrames = 16;

// Every preference; the defaults are those of a fresh install.
struct IxoPreferencesData {
  // Held as a plain integer although LayoutMode and SetLayoutMode speak in IxoShellLayoutMode, so
  // the type itself does not keep out a number that is no valid mode.
  int layout_mode = kIxoShellLayoutPerformance;
  // Still part of the record, so a reset of the whole record puts it back to 240 together with the
  // fields that the file does hold.
  int last_known_sidebar_width = 240;  // per account, not in the file
  // Width and height start at 0, which is not a usable window size. SettingsWindowSize therefore
  // returns a bool next to its two outputs, and that result has to be looked at before the numbers
  // are used.
  int settings_window_width = 0;
  int settings_window_height = 0;
  int sidecar_pane_width = 0;
  std::vector<IxoShellFrame> shell_frames;  // most recent first, <= 16
  std::string current_theme_id = "pure";
  int user_appearance_choice = 0;
  int saturation = 10;
  int command_t_mode = 0;  // 0: Ctrl+T opens the new tab page
  bool always_show_url_path = false;
  bool show_tab_previews = true;
  bool show_open_tab_indicators = false;
  bool dim_unloaded_tab_icons = true;
  bool keep_pinned_tabs_loaded = true;
  SitePreviewSettings site_preview;
  SidebarBottomBar bottom_bar;
  bool double_click_to_close_tabs = false;
  bool tab_switcher_includes_all_spaces = false;
  bool directional_tab_closing_enabled = true;
  bool group_tabs_opened_from_links = false;
  bool new_tabs_at_top = false;
  // Being a set, it keeps each id once and in sorted order, so collapsing the same root twice
  // leaves a single entry.
  std::set<std::string> collapsed_bookmark_roots;
  int sidebar_transparency = 50;
  bool translucent_frame = true;
  bool page_margin = false;
  bool space_strip_at_bottom = false;
  std::string window_material = "acrylic";
  bool peek_view_enabled = true;
  bool auto_peek_view_enabled = true;
  bool auto_peek_same_site_links_enabled = false;
  std::string peek_panel_size = "large";
  bool open_kiosk_on_command_option_click = true;
  bool open_external_links_in_kiosk = false;
  int kiosk_auto_archive_interval = 0;
  // Matches the 64-bit now_ms argument of SetKioskAutoArchiveInterval. A signed 32-bit count of
  // milliseconds would run out after 2,147,483,647 ms, a little under 25 days.
  int64_t kiosk_auto_archive_enabled_at = 0;
  std::string save_for_later_folder;
  std::map<std::string, std::string> save_for_later_profile_folders;
  bool auto_save_on_site_actions = false;
  bool restore_last_session = true;
  bool always_show_bookmark_bar = false;
  bool show_bookmark_bar_on_new_tab_page = true;
  // Holds user changes only: an empty map means that no shortcut is customised, which is the very
  // test HasCustomShortcuts makes. The defaults stay in the command table and are not copied here.
  std::map<std::string, IxoShortcutChord> custom_shortcuts;  // own file
  ReaderSettings reader;
  std::string app_language_preference;  // empty: follow the system
  bool developer_mode_enabled = false;
  // This switch and the two below it start as false, so a fresh record leaves CDP access, user
  // space operations and automatic viewing of the agent space turned off until something sets
  // them.
  bool cdp_agent_access_enabled = false;
  bool agent_user_space_operations_enabled = false;
  bool agent_space_auto_view = false;
  // Stores the refusals, whereas IsAgentAllowedProfile and SetAgentAllowedInProfile speak of
  // permission, so the sense is inverted between list and accessors. Empty by default, it refuses
  // no profile on a fresh install.
  std::vector<std::string> agent_disallowed_profile_ids;
  std::vector<std::string> agent_only_profile_ids;
  std::string agent_fallback_profile_id;
  bool test_rig = false;
  // An integer in the record but a PinnedScope in SetPinnedTabScope, so a value must be cast on
  // its way between the two.
  int pinned_tab_scope = static_cast<int>(PinnedScope::kProfile);
  bool analytics_enabled = false;
  bool guest_mode_enabled = false;
  int login_phase = 0;
  bool suppress_close_incognito_space_warning = false;
  std::string auto_picture_in_picture_mode = "normal";
  bool sidebar_media_player_enabled = true;
  std::string sidebar_media_presentation_mode = "dynamic";
  bool selection_tint_enabled = true;
  bool skip_onboarding = false;

  // Overwrites the fields whose members are present and acceptable.
  static bool FromJson(const base::DictValue& json, IxoPreferencesData& data);
  // The members the file carries for this record (without "schema").
  static base::DictValue ToJson(const IxoPreferencesData& data);
  // Whether the writer produces `name` (always or under a condition).
  static bool IsWrittenMember(std::string_view name);
};

// The set of static members that IxoStore is instantiated with; no object of this type is needed.
// Reading, writing and the ownership question are forwarded to IxoPreferencesData, so the
// knowledge of which JSON member belongs to which field stays with the record.
struct IxoPreferencesStoreTraits {
  using Record = IxoPreferencesData;
  static constexpr const char* kFileName = "IxoPreferences.json";
  static constexpr int kSchema = 1;
  static constexpr bool kSealed = false;
  // Assigns a newly built record instead of clearing fields one by one, so a field added later
  // returns to its own initialiser without a change here.
  static void Reset(Record& record) { record = IxoPreferencesData(); }
  // Lays the JSON over the record as it stands and ignores the integer argument. A field whose
  // member is absent keeps its current value: with no saturation member, a record holding 7 stays
  // at 7, while one that was just reset has 10. Start from a reset record when defaults are wanted
  // for absent members.
  static void Read(const base::DictValue& json, int, Record& record) {
    IxoPreferencesData::FromJson(json, record);
  }
  static base::DictValue Write(const Record& record) {
    return IxoPreferencesData::ToJson(record);
  }
  // Takes nothing over from another store: it leaves the record untouched and reports false every
  // time.
  static bool Import(const IxoStoreBase&, Record&) { return false; }
  // A member that is written only under a condition counts as owned even when the latest write
  // left it out, so the answer cannot be worked out from one result of Write. When ToJson gains a
  // member, IsWrittenMember has to learn its name too.
  static bool OwnsMember(std::string_view name) {
    return IxoPreferencesData::IsWrittenMember(name);
  }
};

using IxoPreferencesStore = IxoStore<IxoPreferencesStoreTraits>;

// Ids sent to observers; stable numbers.
enum class IxoPreferencesChange : int {
  // Each value is spelled out so that inserting or moving a name does not renumber the others. The
  // numbers 0 to 35 are taken without a gap, which makes 36 the next free one.
  kAccountState = 0,
  kLayoutMode = 1,
  kSidebarWidth = 2,
  kTheme = 3,
  kSaturation = 4,
  kCommandTMode = 5,
  kAlwaysShowUrlPath = 6,
  kTabPreviews = 7,
  kOpenTabIndicators = 8,
  kDimUnloadedTabIcons = 9,
  kTabBehaviour = 10,
  kGroupTabsOpenedFromLinks = 11,
  kNewTabsAtTop = 12,
  kKeepPinnedTabsLoaded = 13,
  kSitePreview = 14,
  kBottomBar = 15,
  kSpaceStripPosition = 16,
  kBookmarkRootCollapsed = 17,
  kWindowLook = 18,
  kPeekView = 19,
  kPeekPanelSize = 20,
  kKiosk = 21,
  kRestoreLastSession = 22,
  kBookmarkBar = 23,
  kAppLanguagePreference = 24,
  kUiLanguage = 25,
  kCustomShortcuts = 26,
  kDeveloperMode = 27,
  kCdpAgentAccess = 28,
  kAgentSpaceAutoView = 29,
  kAgentUserSpaces = 30,
  kAnalytics = 31,
  kPinnedTabScope = 32,
  kGeneralOptions = 33,
  kSaveForLater = 34,
  kSidebarMediaPlayer = 35,
};

// The numbers do not follow the field order of SidebarBottomBar: value 4 is the chat item of the
// top bar and 5 is the archive, while in the struct shows_archive comes fifth and
// top_bar_shows_chat sixth. Map items to flags by name, not by position.
enum BottomBarItem : int {
  kBottomBarProfile = 0,
  kBottomBarDownloads = 1,
  kBottomBarFeedback = 2,
  kBottomBarChat = 3,
  kBottomBarTopBarChat = 4,
  kBottomBarArchive = 5,
};

class IxoPreferencesObserver {
 public:
  // Carries the id alone, neither the old nor the new value, so an observer reads the current
  // state back from the model.
  virtual void OnPreferencesChanged(IxoPreferencesChange change) = 0;

 protected:
  // Protected and not virtual, so nobody can delete an observer through this interface. That fits
  // the model's list, which holds observers without owning them.
  ~IxoPreferencesObserver() = default;
};

// What windows read and set.
class IxoPreferencesInterface {
 public:
  // Public and virtual, in contrast to the observer's destructor, so an implementation may be
  // destroyed through a pointer to this interface.
  virtual ~IxoPreferencesInterface() = default;
  virtual IxoShellLayoutMode LayoutMode() const = 0;
  virtual void SetLayoutMode(IxoShellLayoutMode mode) = 0;
  virtual bool ShowTabPreviews() const = 0;
  virtual bool ShowOpenTabIndicators() const = 0;
  virtual bool DimUnloadedTabIcons() const = 0;
  virtual bool DoubleClickToCloseTabs() const = 0;
  virtual bool KeepPinnedTabsLoaded() const = 0;
  virtual bool BottomBarShows(BottomBarItem item) const = 0;
  virtual void SetBottomBarShows(BottomBarItem item, bool shows) = 0;
  virtual bool TabSwitcherIncludesAllSpaces() const = 0;
  virtual bool DirectionalTabClosingEnabled() const = 0;
  virtual bool GroupTabsOpenedFromLinks() const = 0;
  virtual bool NewTabsAtTop() const = 0;
  virtual bool IsBookmarkRootCollapsed(const std::string& space_id) const = 0;
  virtual void SetBookmarkRootCollapsed(const std::string& space_id,
                                        bool collapsed) = 0;
  virtual int SidebarTransparency() const = 0;
  virtual bool TranslucentFrame() const = 0;
  virtual bool PageMargin() const = 0;
  virtual bool SpaceStripAtBottom() const = 0;
  virtual bool UsesMica() const = 0;
  virtual bool CdpAgentAccessEnabled() const = 0;
  virtual bool AgentSpaceAutoView() const = 0;
  virtual void SetAgentSpaceAutoView(bool on) = 0;
  virtual bool IsCommandTAlternate() const = 0;
  virtual int LastKnownSidebarWidth() const = 0;
  virtual void SetLastKnownSidebarWidth(int width) = 0;
  virtual int SidecarPaneWidth() const = 0;
  virtual void SetSidecarPaneWidth(int width) = 0;
  // The frame travels through the pointer and the bool says whether the lookup succeeded, so check
  // the result before relying on the frame.
  virtual bool FindShellFrame(const RECT& lookup, RECT* frame) const = 0;
  virtual void RememberShellFrame(const RECT& previous_lookup,
                                  const RECT& lookup, const RECT& frame) = 0;
  virtual const IxoPalette& Palette() const = 0;
  virtual bool AlwaysShowBookmarkBar() const = 0;
  virtual void SetAlwaysShowBookmarkBar(bool on) = 0;
  virtual bool ShowBookmarkBarOnNewTabPage() const = 0;
  virtual void SetShowBookmarkBarOnNewTabPage(bool on) = 0;
  virtual bool AlwaysShowUrlPath() const = 0;
  virtual void SetAlwaysShowUrlPath(bool on) = 0;
  virtual bool SuppressCloseIncognitoSpaceWarning() const = 0;
  virtual void SetSuppressCloseIncognitoSpaceWarning(bool on) = 0;
  virtual std::string CurrentThemeId() const = 0;
  virtual int UserAppearanceChoice() const = 0;
  virtual void SetUserAppearanceChoice(int choice) = 0;
  virtual int Saturation() const = 0;
  // An empty optional is a different answer from an empty string, so callers have to test it
  // before taking the text.
  virtual std::optional<std::wstring> ShortcutTextForCommand(
      int command_id) const = 0;
  virtual int CommandForChord(int vk, bool ctrl, bool shift, bool alt) const = 0;
};

// One command of the shortcut table.
struct IxoShortcutCommand {
  // Plain pointers that own nothing: the text behind them must live as long as the table, as
  // string literals do. The name is what identifies a command to SetCustomShortcut and
  // ResetCustomShortcut, so it should be unique and stay unchanged.
  const char* name;
  const char* group;
  const char* label_key;
  int command_id;
  IxoShortcutChord default_chord;
  IxoShortcutChord alternate_chord;  // vk 0 when there is none
};

// The 46 commands, in table order.
struct IxoShortcutCommandTable {
  const IxoShortcutCommand* begin() const;
  const IxoShortcutCommand* end() const;
  // Subtracting the pointers counts elements, not bytes, so 46 commands give 46. The size follows
  // from the table itself and needs no separate constant to keep in step.
  size_t size() const { return static_cast<size_t>(end() - begin()); }
};
// An empty object that exists so callers can write a range-based for loop over the commands. Being
// inline, it is one and the same object in every source file that includes this header.
inline constexpr IxoShortcutCommandTable ShortcutCommands{};

// Owns its strings, unlike IxoShortcutCommand, so a list of rows stays valid after later changes
// to the shortcuts. It is then merely a snapshot and must be fetched again to show them.
struct IxoShortcutRow {
  std::string group;
  std::string label;
  std::string shortcut_text;
  // Check for the empty name before offering to edit a row, since there is no command to pass to
  // SetCustomShortcut or ResetCustomShortcut.
  std::string command_name;  // empty for the fixed quit row
  bool customised = false;
};

// The inline getters for single preferences read through data(), so each of them runs the thread
// check first. Keep to that in new getters instead of touching data_ directly.
class IxoPreferences final : public IxoPreferencesInterface {
 public:
  using SaveHook = std::function<void()>;

  explicit IxoPreferences(SaveHook save_hook);
  // A copy would share the observers, the account storage and the save hook with the original
  // while its values drifted apart, so copying is ruled out.
  IxoPreferences(const IxoPreferences&) = delete;
  IxoPreferences& operator=(const IxoPreferences&) = delete;
  ~IxoPreferences() override;

  // Observers must outlive the model; no removal.
  void AddObserver(IxoPreferencesObserver* observer);
  void Load(const std::wstring& dir);
  // Marked nodiscard because saving can fail; the compiler warns a caller that drops the result.
  [[nodiscard]] bool Save();
  // Public, so a change can also be announced by code outside the setters.
  void NotifyChanged(IxoPreferencesChange change);
  void RefreshPalette();

  // Gives read access to the whole record. The reference is const, so outside code cannot alter a
  // field without going through a setter, and it refers to the live record: values read through it
  // later may differ. Copy what must stay fixed.
  const IxoPreferencesData& data() const {
    thread_.Check("IxoPreferences");
    return data_;
  }
  const IxoPreferencesStore& store() const {
    thread_.Check("IxoPreferences");
    return store_;
  }

  // IxoPreferencesInterface.
  IxoShellLayoutMode LayoutMode() const override;
  void SetLayoutMode(IxoShellLayoutMode mode) override;
  bool ShowTabPreviews() const override { return data().show_tab_previews; }
  bool ShowOpenTabIndicators() const override {
    return data().show_open_tab_indicators;
  }
  bool DimUnloadedTabIcons() const override {
    return data().dim_unloaded_tab_icons;
  }
  bool DoubleClickToCloseTabs() const override {
    return data().double_click_to_close_tabs;
  }
  bool KeepPinnedTabsLoaded() const override {
    return data().keep_pinned_tabs_loaded;
  }
  bool BottomBarShows(BottomBarItem item) const override;
  void SetBottomBarShows(BottomBarItem item, bool shows) override;
  bool TabSwitcherIncludesAllSpaces() const override {
    return data().tab_switcher_includes_all_spaces;
  }
  bool DirectionalTabClosingEnabled() const override {
    return data().directional_tab_closing_enabled;
  }
  bool GroupTabsOpenedFromLinks() const override {
    return data().group_tabs_opened_from_links;
  }
  bool NewTabsAtTop() const override { return data().new_tabs_at_top; }
  bool IsBookmarkRootCollapsed(const std::string& space_id) const override;
  void SetBookmarkRootCollapsed(const std::string& space_id,
                                bool collapsed) override;
  int SidebarTransparency() const override { return data().sidebar_transparency; }
  bool TranslucentFrame() const override { return data().translucent_frame; }
  bool PageMargin() const override { return data().page_margin; }
  bool SpaceStripAtBottom() const override {
    return data().space_strip_at_bottom;
  }
  // An exact, case-sensitive comparison: "mica" gives true, while the default "acrylic" and any
  // other text give false.
  bool UsesMica() const override { return data().window_material == "mica"; }
  bool CdpAgentAccessEnabled() const override {
    return data().cdp_agent_access_enabled;
  }
  bool AgentSpaceAutoView() const override { return data().agent_space_auto_view; }
  void SetAgentSpaceAutoView(bool on) override;
  // Only the value 1 selects the alternate; 0 and any other number count as the default mode.
  bool IsCommandTAlternate() const override { return data().command_t_mode == 1; }
  int LastKnownSidebarWidth() const override {
    return data().last_known_sidebar_width;
  }
  void SetLastKnownSidebarWidth(int width) override;
  int SidecarPaneWidth() const override;
  void SetSidecarPaneWidth(int width) override;
  bool FindShellFrame(const RECT& lookup, RECT* frame) const override;
  void RememberShellFrame(const RECT& previous_lookup, const RECT& lookup,
                          const RECT& frame) override;
  // Returns the member itself, not a copy, so a reference that a caller keeps shows later palette
  // changes, whereas a copied palette goes stale. The palette lies outside the record, which is
  // why data() is not used.
  const IxoPalette& Palette() const override { return palette_; }
  bool AlwaysShowBookmarkBar() const override {
    return data().always_show_bookmark_bar;
  }
  void SetAlwaysShowBookmarkBar(bool on) override;
  bool ShowBookmarkBarOnNewTabPage() const override {
    return data().show_bookmark_bar_on_new_tab_page;
  }
  void SetShowBookmarkBarOnNewTabPage(bool on) override;
  bool AlwaysShowUrlPath() const override { return data().always_show_url_path; }
  void SetAlwaysShowUrlPath(bool on) override;
  bool SuppressCloseIncognitoSpaceWarning() const override {
    return data().suppress_close_incognito_space_warning;
  }
  void SetSuppressCloseIncognitoSpaceWarning(bool on) override;
  // Returns a copy, which the caller can keep across a later theme change.
  std::string CurrentThemeId() const override { return data().current_theme_id; }
  int UserAppearanceChoice() const override {
    return data().user_appearance_choice;
  }
  void SetUserAppearanceChoice(int choice) override;
  int Saturation() const override { return data().saturation; }
  std::optional<std::wstring> ShortcutTextForCommand(
      int command_id) const override;
  int CommandForChord(int vk, bool ctrl, bool shift, bool alt) const override;

  // Further setters.
  void SetCurrentThemeId(const std::string& id);
  void SetSaturation(int saturation);
  void SetCommandTMode(int mode);
  void SetShowTabPreviews(bool on);
  void SetShowOpenTabIndicators(bool on);
  void SetDimUnloadedTabIcons(bool on);
  void SetTabSwitcherIncludesAllSpaces(bool on);
  void SetDoubleClickToCloseTabs(bool on);
  void SetDirectionalTabClosingEnabled(bool on);
  void SetGroupTabsOpenedFromLinks(bool on);
  void SetNewTabsAtTop(bool on);
  void SetKeepPinnedTabsLoaded(bool on);
  void SetSitePreviewSettings(const SitePreviewSettings& settings);
  void SetSpaceStripAtBottom(bool on);
  void SetSidebarTransparency(int percent);
  void SetTranslucentFrame(bool on);
  void SetPageMargin(bool on);
  void SetUsesMica(bool on);
  void SetPeekViewEnabled(bool on);
  void SetAutoPeekViewEnabled(bool on);
  void SetAutoPeekSameSiteLinksEnabled(bool on);
  void SetPeekPanelSize(const std::string& size);
  void SetOpenKioskOnCommandOptionClick(bool on);
  void SetOpenExternalLinksInKiosk(bool on);
  // The current time is an argument, so the caller supplies the clock, in milliseconds, whereas
  // the interval is in minutes: an interval of 5 corresponds to 300,000 ms. Convert before
  // combining the two.
  void SetKioskAutoArchiveInterval(int minutes, int64_t now_ms);
  void SetRestoreLastSession(bool on);
  void SetAppLanguage(const std::string& choice);
  void SetDeveloperModeEnabled(bool on);
  void SetAnalyticsEnabled(bool on);
  void SetPinnedTabScope(PinnedScope scope);
  void SetAutoPictureInPictureMode(const std::string& mode);
  void SetSelectionTintEnabled(bool on);
  void SetSaveForLaterFolder(const std::string& path);
  void SetSaveForLaterFolderFor(const std::string& profile_id,
                                const std::string& folder);
  void SetAutoSaveOnSiteActions(bool on);
  void SetSidebarMediaPlayer(bool enabled, const std::string& mode);
  void SetGuestModeEnabled(bool on);
  void SetSettingsWindowSize(int width, int height);
  void SetReaderSettings(const ReaderSettings& settings);

  // Further getters.
  [[nodiscard]] bool SettingsWindowSize(int* width, int* height) const;
  std::string SaveForLaterFolder() const;
  std::string SaveForLaterFolderFor(const std::string& profile_id) const;
  std::string EffectiveSaveForLaterFolder(const std::string& profile_id) const;
  // Returned by reference, unlike CurrentThemeId, so copy the text if it has to outlast a change
  // of language.
  const std::string& AppLanguage() const;
  bool OpenExternalLinksInKiosk() const {
    return data().open_external_links_in_kiosk;
  }

  // Account-scoped values.
  void LoadAccountScoped(IxoAccountStorage* storage);
  // Asks about one named account, whereas login_phase in the record is a single number with no
  // account attached; do not use one in place of the other.
  int LoginPhaseFor(const std::string& account_id) const;
  void SetLoginPhaseFor(const std::string& account_id, int phase);
  std::map<std::string, std::string> ProfileCardStyleFor(
      const std::string& account_id) const;
  // Takes the style map for one account and, unlike SetLoginPhaseFor, reports a result.
  bool SetProfileCardStyleFor(const std::string& account_id,
                              const std::map<std::string, std::string>& style);
  // The user-data directory the preferences were loaded from.
  const std::wstring& Directory() const { return dir_; }
  // Custom shortcuts live in a file of their own, so this step is separate from Save.
  void SaveCustomShortcuts();
  bool shortcuts_saves_off() const { return shortcuts_saves_off_; }

  // Agent profile policy.
  void SetCdpAgentAccessEnabled(bool on);
  void SetAgentUserSpaceOperationsEnabled(bool on);
  bool IsAgentAllowedProfile(const std::string& profile_id) const;
  void SetAgentAllowedInProfile(const std::string& profile_id, bool allowed);
  // The record lists agent-only profiles by id alone, so the profile name has to come from the
  // caller.
  bool IsAgentOnlyProfile(const std::string& profile_id,
                          const std::string& profile_name) const;
  void MarkAgentOnlyProfile(const std::string& profile_id, bool dedicated);
  void RemoveAgentOnlyProfile(const std::string& profile_id);

  // Keyboard shortcuts.
  bool IsDefaultChordReassigned(int vk, bool ctrl, bool shift, bool alt) const;
  void SetCustomShortcut(const std::string& name, int vk, bool ctrl, bool shift,
                         bool alt);
  void ResetCustomShortcut(const std::string& name);
  void ResetAllCustomShortcuts();
  bool HasCustomShortcuts() const { return !data().custom_shortcuts.empty(); }
  std::vector<IxoShortcutRow> ShortcutRows() const;

 private:
  // T is deduced from both the field and the value, so the two must have the same type. Passing
  // the literal "pure" for a std::string field, or an enum for an int field, does not compile
  // until the value is converted. The change id names what observers are to be told.
  template <typename T>
  void SetField(T& field, const T& value, IxoPreferencesChange change);
  void CallSaveHook();
  // A table row knows just its default and alternate chords, while the user's own choices are in
  // custom_shortcuts, so finding the chord in force takes the model's state as well as the row.
  IxoShortcutChord EffectiveChord(const IxoShortcutCommand& command) const;

  // UI thread only; checked in the test programs.
  IxoThreadAffinity thread_;
  // Concerns the separate shortcuts file and starts as false, meaning that saving it is not
  // switched off.
  bool shortcuts_saves_off_ = false;
  IxoPreferencesData data_;
  IxoPreferencesStore store_;
  std::wstring dir_;
  // Null from construction until a storage is supplied; LoadAccountScoped is the method that
  // accepts one. As it is not owned, the storage must stay alive for as long as the model uses it.
  IxoAccountStorage* account_storage_ = nullptr;  // Not owned.
  IxoPalette palette_;
  // Calling an empty std::function throws std::bad_function_call, so a model built without a hook
  // depends on a check before the call.
  SaveHook save_hook_;
  // Growing a vector can invalidate its iterators, so keep that in mind before letting an observer
  // add another one from inside OnPreferencesChanged.
  std::vector<IxoPreferencesObserver*> observers_;  // Not owned.
};

}  // namespace ixo_client
