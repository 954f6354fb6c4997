// IxoSettingsWindow: the one settings window of the process, a framed window
// whose whole content is a flat list of painted items, thrown away and
// rebuilt from the host's services after every change. The coordinator makes
// it through IxoSettingsWindowService and answers its Host. User-interface
// thread only; a failed creation shows nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ixo_app_icon.h"
#include "ixo_content_blocking.h"
#include "ixo_engine_profiles_service.h"
#include "ixo_framed_window.h"
#include "ixo_profile_card.h"
#include "ixo_settings_window_host.h"
#include "ixo_settings_window_service.h"
#include "ixo_space_manager.h"
#include "ixo_sync_key_service.h"

namespace ixo_client {

struct SpaceEntry;
class IxoPreferences;

// The label of a profile's tab-archive idle time; other values as a number.
std::wstring TabArchiveIdleLabel(int minutes);
// The profile's own Folio folder by its name, or that it uses the general one.
std::wstring FolioFolderLabel(const IxoPreferences* prefs, const std::string& profileId);

class IxoSettingsWindow final : public IxoFramedWindow,
                                private IxoSettingsWindowHost::Listener,
                                private IxoContentBlocking::Observer {
 public:
  using Host = IxoSettingsWindowHost;

  // Whether this program is the user's handler of "http" (logged).
  static bool IsDefaultBrowser();

  enum ItemKind : uint32_t {
    RailEntry = 0,
    PageTitle = 1,
    Card = 2,
    GroupHeading = 3,
    GroupDescription = 4,
    RowTitle = 5,
    Description = 6,
    TextLink = 7,
    Divider = 8,
    Dot = 9,
    ChoiceTile = 10,
    Toggle = 11,
    Slider = 12,
    Dropdown = 13,
    RowLink = 14,
    IconButton = 15,
    Badge = 16,
    Button = 17,
    Glyph = 18,
    KeyCap = 19,
    TextField = 20,
    Icon = 21,
    Avatar = 22,
    AccountName = 23,
    ProfileCard = 24,
    EntityRow = 25,
    AppIcon = 26,
    AccountCard = 27,
    LayoutOption = 28,
    SpacesPanel = 29,
    SpaceRow = 30,
    DragHandle = 31,
    ProfileChip = 32,
    ToolbarButton = 33,
    Hairline = 34,
    Panel = 35,
    PanelText = 36,
    PickerTab = 37,
    PickerSearch = 38,
    PickerCell = 39,
    UrlRulesCard = 40,
    ColorSwatches = 41,
  };

  struct Item {
    uint32_t kind = RailEntry;
    RECT rect{};
    std::wstring text;
    std::wstring detail;
    std::wstring icon;      // a Space icon reference drawn before the text
    bool selected = false;  // selected rail entry, chosen option, primary button
    bool checked = false;   // a switch's on-state
    bool enabled = true;
    bool wrap = false;
    bool danger = false;
    uint32_t tint = 0;             // an entity row's accent (COLORREF)
    uint32_t tint2 = 0;            // a second colour, used when not 0
    std::vector<uint32_t> values;  // e.g. the colours of a swatch
    int value = 0;  // a choice's option, a glyph's pixel size
    std::string command;
    std::string arg;
    std::string secondArg;
    std::string thirdArg;
    std::wstring note;  // tooltip or accessible text
    int32_t color = -1;  // colour override (COLORREF); -1 is the palette's
    int32_t total = 0;
    int32_t visible = 0;
    bool focusable = true;
  };

  // What tests read of the inline name editor: its control, null when closed.
  HWND name_edit() const { return nameEdit_; }
  const std::wstring& name_edit_error() const { return nameEditError_; }

  explicit IxoSettingsWindow(Host* host);
  ~IxoSettingsWindow() override;
  IxoSettingsWindow(const IxoSettingsWindow&) = delete;
  IxoSettingsWindow& operator=(const IxoSettingsWindow&) = delete;

  bool Create(HWND owner);
  // The Spaces page's selection; a new one resets the icon picker, and
  // `reveal` scrolls the list to it at the next build. No rebuild.
  void SelectSpace(const std::string& spaceId, bool reveal);
  void Rebuild();
  void RebuildAndRepaint();
  // False for an id outside the section table.
  bool SelectSection(const std::string& section);
  // The Spaces page with that Space chosen and revealed, the search cleared, at the top.
  void ShowSpace(const std::string& spaceId);
  void Apply(const Item& item, int x);
  void RefreshSyncDevices(bool force);

  // What tests and the verbs read.
  const std::string& section() const { return section_; }
  bool card_hovered() const { return cardRenderer_.hovering(); }
  bool card_drawn_and_still() const { return cardRenderer_.IsDrawnAndStill(); }
  const std::vector<Item>& items() const { return items_; }
  // The first item with that command (and `arg` when not empty); null when none.
  const Item* FindItem(const std::string& command, const std::string& arg = {}) const;
  bool sync_devices_loaded() const { return syncDevicesLoaded_; }
  // Windows builds above 22620 draw the mica material; read once.
  static bool MicaAvailable();
  // Sections withheld from the rail and from search: "ai" always,
  // "developer" while developer mode is off.
  static bool IsSectionHidden(bool developerMode, const char* sectionId);
  // The text of a kiosk auto-archive interval: the offered ones by name,
  // any other number of minutes in digits.
  static std::wstring KioskAutoArchiveLabel(int minutes);
  const std::string& selected_space() const { return selectedSpaceId_; }
  int space_list_first_row() const { return spaceListFirstRow_; }
  int picker_first_row() const { return pickerFirstRow_; }
  int picker_cell_count() const { return pickerCellCount_; }
  int scroll() const { return scroll_; }
  int focused_item() const { return focusedItem_; }
  bool focus_visible() const { return focusVisible_; }
  const std::wstring& search_text() const { return searchText_; }
  const std::wstring& shortcut_search() const { return shortcutSearch_; }
  const RECT& thumb_rect() const { return thumbRect_; }
  // The JSON record the automation verbs read: scroll, glide and timings.
  std::string AutomationState() const;

 protected:
  void Paint(HDC dc, const RECT& dirty) override;
  void OnDpiChanged(int oldDpi) override;
  void OnLButtonDown(int hitIndex, POINT point) override;
  void OnLButtonUp(int hitIndex, POINT point) override;
  void OnMouseWheel(int delta, POINT point) override;
  void OnEscape() override;
  void OnCaptureLost() override;
  bool InvokeHitRect(int index) override;
  void OnTimerFired(UINT_PTR id) override;
  void OnDestroy() override;
  LRESULT OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;

 private:
  void OnHostChanged(int event) override;
  // Stores the window's size for the next opening, unless maximized or minimized.
  void RememberSize();
  void UpdateTitle();
  HFONT Font(int size, int weight) { return fonts().GetUiFont(size, weight); }
  int MeasureHeight(HFONT font, const std::wstring& text, int width);
  int TextWidth96(const std::wstring& text);
  void RebuildHitRects();
  // The rail glyph of a section; the general page's for an unknown id.
  static wchar_t SectionGlyph(const std::string& id);
  // The rail title of a section; empty for an unknown id.
  static const wchar_t* SectionTitle(const std::string& id);

  // Painting by item kind (ixo_settings_window_paint.cc).
  struct PaintScope;
  void PaintItem(PaintScope& p, const Item& item, bool hot);
  void PaintTextField(PaintScope& p, const Item& item, bool hot);
  void PaintLayoutOption(PaintScope& p, const Item& item, bool hot);
  void PaintRowLink(PaintScope& p, const Item& item, bool hot);
  void PaintColorSwatches(PaintScope& p, const Item& item, bool hot);
  void PaintAccountCard(PaintScope& p, const Item& item, bool hot);
  void PaintAccountItem(PaintScope& p, const Item& item, bool hot);
  void PaintSpacesItem(PaintScope& p, const Item& item, bool hot);
  void PaintEntityRow(PaintScope& p, const Item& item, bool hot);
  // An icon reference centred in `box`: glyph, else emoji, else text.
  void DrawItemIcon(PaintScope& p, const RECT& box, const std::wstring& icon, int size,
                    COLORREF colour);

  // Row builders: a page is groups of rows, each row's control placed by
  // its caller at the rectangle AddRow returns.
  void BeginGroup(int* y, const wchar_t* heading);
  // A negative spacing is the default: 12 below a row at least 44 high.
  RECT AddRow(int* y, const std::wstring& title, int controlHeight, int controlWidth,
              const std::wstring* description, int indent = 0, wchar_t glyph = 0,
              int spacingAfter = -1);
  // Whether the last AddRow's row stays under the current search.
  bool RowShown() const { return searchQuery_.empty() || !rowFiltered_; }
  void AddDropdownRow(int* y, const std::wstring& title, const std::wstring& value,
                      const char* command, const std::wstring* description, int indent,
                      wchar_t glyph);
  void AddToggleRow(int* y, const std::wstring& title, bool on, bool enabled,
                    const std::string& command, const std::wstring* description, int indent,
                    wchar_t glyph, int spacingAfter);
  void AddDivider(int* y);
  void EndGroup(int* y);
  void AddParagraph(int* y, const std::wstring& text);
  void AddButton(const RECT& rect, const std::wstring& label, const char* command, bool primary,
                 bool danger, bool enabled, const std::string& arg);
  void AddDangerText(int* y, const std::wstring& text);
  // Further row builders (ixo_settings_window_rows.cc).
  // A wrapped note under the rows of the open group.
  void AddCardNote(int* y, const wchar_t* text);
  // A heading and caption before the group the caller begins next; a search
  // that leaves that group empty removes them with it.
  void AddSubsectionHeader(int* y, const wchar_t* heading, const wchar_t* caption);
  // One tall list row: `name`, `second` and `third` are its texts, `colour`
  // its accent (COLORREF), `style` how it is drawn.
  void AddEntityRow(int* y, const std::wstring& name, const std::wstring& second,
                    const std::wstring& third, uint8_t style, uint32_t colour, bool checked,
                    bool selected, const std::string& command, const std::string& arg);
  // A title in the left column; `control` gets the `height` by `width`
  // (96-dpi) rectangle to its right for the caller's control.
  void AddLabeledFieldRow(RECT* control, int* y, const wchar_t* title, int height, int width);
  // The height of `text` in the small font at `width`; 0 when it cannot be measured.
  int MeasureSmallText(const std::wstring& text, int width);
  void Append(Item item) { items_.push_back(std::move(item)); }
  bool MatchesSearch(const std::wstring& text) const;
  void AddSearchField(int top, int left, int right);

  // The general page (ixo_settings_window_general.cc).
  void BuildGeneralSection(int* y);
  void AddChoiceRow(int* y, const std::wstring& title, const char* command, wchar_t glyph,
                    const char* const (&keys)[2], const char* const (&args)[2],
                    const int (&values)[2], int current);
  bool ApplyGeneralCommand(const Item& item);
  void ApplyLanguage(const Item& item);
  // A popup menu of `labels` under `item`; the 1-based choice, 0 when dismissed.
  // `grayed` (1-based, 0 for none) cannot be chosen.
  int RunMenu(const Item& item, const std::vector<std::wstring>& labels, int checked,
              int separatorAfter, int grayed = 0);

  // The current profile's summary on the general page
  // (ixo_settings_window_profile.cc).
  void AddProfileSummary(int* y);
  void AddCompactProfileBlock(int* y, int X, int Z, const std::string& profileId);
  // What the engine says of a profile's search engine and download folder,
  // and the texts shown for them; asks again shortly while it does not know.
  struct ProfileChoices {
    std::vector<SearchEngineEntry> engines;
    std::string directory;
    std::wstring engineText;
    std::wstring folderText;
  };
  ProfileChoices ReadProfileChoices(const std::string& profileId);
  void AddSettingIconRow(int X, int Z, int t, wchar_t glyph, const std::wstring& label,
                         bool enabled);
  void AddChoiceButton(int Z, int t, const std::wstring& text, bool enabled, const char* command,
                       const std::string& profileId);
  bool ApplyProfileCommand(const Item& item);

  // The profiles page (ixo_settings_window_profiles.cc).
  void BuildProfilesSection(int* y);
  // One card of profile rows; `row` counts every profile considered, so the
  // accents stay the same while a search hides some.
  void BuildProfileRows(int* y, unsigned* row, const std::vector<SpaceEntry>& spaces,
                        bool searching, const std::vector<ProfileEntry>& profiles);
  void BuildProfileDetails(int* y, const ProfileEntry& profile,
                           const std::vector<SpaceEntry>& spaces);
  bool ApplyProfilesCommand(const Item& item);

  // A profile's content blocking between `left` and `right`
  // (ixo_settings_window_content_blocking.cc).
  void BuildContentBlockingBlock(int* y, int left, int right, const std::string& profileId);
  void OnContentBlockingChanged(const std::string& profileId) override;
  void WatchContentBlocking(bool on);
  bool ApplyContentBlockingCommand(const Item& item);

  // The account page (ixo_settings_window_account.cc).
  void BuildAccountSection(int* y);
  bool ApplyAccountCommand(const Item& item);
  void PaintProfileCard(HDC dc, const Item& item);
  void TickProfileCard();
  void CardPointerMoved(POINT point);
  void CardPointerLeft();
  HICON AppIconOfSize(int size);
  // The subject of the signed-in account; empty while signed out.
  std::string SignedInSubject() const;
  // Whether this program handles http; asked once between activations.
  bool CachedDefaultBrowser();

  // The rail's account card at the top of the rail.
  void AddAccountCard(int left, int right, int top);

  // The appearance page (ixo_settings_window_appearance.cc).
  void BuildAppearanceSection(int* y);
  void AddSpaceColorRow(int* y);
  bool ApplyAppearanceCommand(const Item& item, int x);
  // The colours a Space's swatch shows: its generated theme's, else its
  // theme's (or the current theme's) base colour in the current look.
  std::vector<uint32_t> SpaceColorChoices(const std::string& spaceId);

  // The Spaces page (ixo_settings_window_spaces.cc): the list of Spaces
  // with the editor of the selected one, and what applies to all Spaces.
  void BuildSpacesSection(int* y);
  void BuildSpacesList(int* y, const std::vector<SpaceEntry>& entries,
                       const std::vector<ProfileEntry>& profiles);
  void AddUrlRulesBlock(int* y);
  bool ApplySpacesCommand(const Item& item);
  void ApplySpaceProfile(const Item& item);
  // Reordering a Space by dragging its handle (ixo_settings_window_input.cc).
  void StartSpaceDrag(const std::string& spaceId);
  int SpaceDragRowAt(int y);
  void FinishSpaceDrag(bool commit);

  // The selected Space's colour and icon (ixo_settings_window_space_editor.cc).
  void BuildSpaceEditor(const RECT& area, const SpaceEntry& space);
  bool ApplySpaceEditorCommand(const Item& item);

  // The default-browser panel (ixo_settings_window_default_browser.cc).
  void BuildDefaultBrowserPanel(int* y);
  bool ApplyDefaultBrowserCommand(const Item& item);

  // The about page (ixo_settings_window_about.cc).
  void BuildAboutSection(int* y);
  bool ApplyAboutCommand(const Item& item);

  // The advanced page (ixo_settings_window_advanced.cc).
  void BuildAdvancedSection(int* y);
  bool ApplyAdvancedCommand(const Item& item);

  // The navigation page (ixo_settings_window_navigation.cc).
  void BuildNavigationSection(int* y);
  void AddUrlRulesGroup(int* y);
  bool ApplyNavigationCommand(const Item& item);


  // The sync page (ixo_settings_window_sync.cc).
  void BuildSyncSection(int* y);
  void AddSyncStatusGroup(int* y);
  void AddActionCard(int* y, const wchar_t* title, const wchar_t* description,
                     const wchar_t* label, const char* command);
  bool ApplySyncCommand(const Item& item);
  void ForgetSyncLists(IxoSyncKeyService* svc);
  void OnDeviceList(IxoSyncKeyService::DeviceList list);
  void OnApprovalDone(const keys::KeyStatus& status);
  void StartRemoval(bool reset);

  // The developer page (ixo_settings_window_developer.cc).
  void BuildDeveloperSection(int* y);
  bool ApplyDeveloperCommand(const Item& item);
  void RunSkillMenu(const Item& item);
  void ToggleMv2Support(bool was_on);

  // The shortcuts page (ixo_settings_window_shortcuts.cc).
  void BuildShortcutsSection(int* y);
  bool ApplyShortcutCommand(const Item& item);
  void RecordShortcut(const Item& item);

  // Search results over every searchable page (ixo_settings_window_search.cc).
  void BuildSearchResults(int* y);

  // Private messages of the window.
  static constexpr UINT kActivateFocusedMessage = WM_APP + 0x3A2;
  // Ends the name editor: wParam 1 commits, 0 discards; lParam its generation.
  static constexpr UINT kNameEditEndMessage = WM_APP + 0x3A3;
  // The profile card's renderer has a new picture.
  static constexpr UINT kCardReadyMessage = WM_APP + 0x3A1;

  // The inline name editor (ixo_settings_window_name_edit.cc): `kind` is
  // "space", "profile" or "account", `target` the Space or profile id.
  void StartNameEdit(const std::string& kind, const std::string& target);
  // True when no editor remains open; a refused name keeps it open.
  bool EndNameEdit(bool commit);
  // Lays the editor over its row after a rebuild; drops it when the row is gone.
  void PlaceNameEdit();
  void DiscardNameEdit();
  void OnNameEditChanged();
  // The message shown under the field; empty when the name is acceptable.
  std::wstring ValidateName(const std::wstring& text);
  bool OnNameEditMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  static LRESULT CALLBACK NameEditProc(HWND hwnd, UINT message, WPARAM wParam,
                                       LPARAM lParam) noexcept;
  bool PaletteIsDark();

  // Pointer input (ixo_settings_window_input.cc).
  void RefreshHover();
  // The item a hit rectangle stands for, -1 when none.
  int ItemOfHit(int hitIndex) const;
  bool OnMouseMove(WPARAM keys, POINT point);
  bool OnSetCursor();

  // Scrolling (ixo_settings_window_scroll.cc).
  int MaxScroll() const;
  void ScrollTo(int y);
  RECT ThumbRect(int scroll) const;
  void ScrollByWheel(int delta);
  void CancelGlide();
  void StepGlide();
  void EndGlide();
  bool OnThumbPress(POINT point);
  void DragThumb(POINT point);
  void EndThumbDrag();
  void PaintScrollThumb(HDC dc, const RECT& client);

  // Keyboard focus (ixo_settings_window_focus.cc).
  struct FocusKey {
    uint32_t kind = 0;
    std::string command;
    std::string arg;
    std::string secondArg;
    int value = 0;
    int occurrence = 0;
  };
  void BuildFocusOrder(std::vector<int>* items, std::vector<int>* groups) const;
  void FocusItem(int index, bool keyboard);
  bool ScrollIntoView(int index);
  void MoveFocusByTab(bool backward);
  void MoveFocusInGroup(int delta);
  void RestoreFocus();
  FocusKey MakeFocusKey(int index) const;
  bool FocusKeyMatches(const Item& item, const FocusKey& key) const;
  int HitIndexOfItem(int index) const;
  int FindSearchField(bool pinned) const;
  void PaintFocusRing(HDC dc, const RECT& dirty, const RECT& client);

  // Keyboard commands (ixo_settings_window_keys.cc).
  bool OnKey(WPARAM key, LPARAM data, bool systemKey);
  void OnChar(wchar_t c);
  void ActivateFocusedItem();
  void NudgeSlider(const Item& item, int delta);
  // The Spaces list and the icon picker from the keyboard.
  void SelectAdjacentSpace(int delta);
  void MoveFocusedSpace(int delta);
  void MovePickerSelection(int delta);
  void PageScroll(int direction);

  Host* host_;  // Not owned; outlives this.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::string section_ = "general";
  std::vector<Item> items_;
  int scroll_ = 0;
  int contentHeight_ = 0;
  int railWidth_ = 0;
  int contentLeft_ = 0;
  int contentRight_ = 0;
  size_t groupCardIndex_ = 0;
  int pressedItem_ = -1;
  int64_t paintMicros_ = 0;
  HDC measureDc_ = nullptr;
  // The about page's icon, loaded once per size rather than on every paint.
  UniqueIcon appIcon_;
  int appIconSize_ = 0;
  WindowTimer profileRetryTimer_;
  WindowTimer syncRefreshTimer_;
  bool active_ = false;
  int rebuildCount_ = 0;
  int64_t rebuildMicros_ = 0;

  // Search of the rail.
  std::wstring searchText_;
  // The shortcuts page's own filter.
  std::wstring shortcutSearch_;
  std::wstring searchQuery_;
  bool rowFiltered_ = false;
  int matchedRows_ = 0;
  int rowsInGroup_ = 0;
  size_t groupStartItem_ = 0;
  int groupStartY_ = 0;
  // Set by a subsection header: the next group rolls back to the header.
  bool pendingGroupStart_ = false;
  size_t pendingGroupStartItem_ = 0;
  int pendingGroupStartY_ = 0;

  // Pointer input.
  bool sliderDragging_ = false;
  Item sliderItem_;
  MouseCapture capture_;
  bool synthesizingMove_ = false;

  // Scrolling.
  RECT thumbRect_{};
  bool thumbDragging_ = false;
  int thumbGrabOffset_ = 0;
  int wheelRemainder_ = 0;
  int glideAnimation_ = 0;
  int glideFrom_ = 0;
  int glideTarget_ = 0;
  int glideExpected_ = 0;
  int64_t glideStart_ = 0;
  std::string glideSection_;
  int pendingScroll_ = 0;
  int wheelStepAnimation_ = 0;
  int lastGlideFrames_ = 0;
  double lastGlideFirstFrameMs_ = 0;
  double lastGlideLastFrameMs_ = 0;
  double lastGlideWorstGapMs_ = 0;
  int64_t lastGlideWorstFrameUs_ = 0;

  // The account page's card and the default-browser answer.
  IxoProfileCard cardRenderer_;
  WindowTimer cardTimer_;
  bool cardArtworkSet_ = false;
  SIZE cardSize_{};
  bool defaultBrowserAnswer_ = false;
  bool defaultBrowserValid_ = false;

  // The profiles page.
  std::string selectedProfileId_;
  bool showAgentProfiles_ = false;
  std::string lastBuiltSection_;
  // Profiles already asked for their blocking state by this window.
  std::set<std::string> blockingProfiles_;
  IxoContentBlocking* watchedBlocking_ = nullptr;  // Not owned; outlives this.

  // The inline name editor; null while none is open.
  HWND nameEdit_ = nullptr;
  uint64_t nameEditGeneration_ = 0;
  WNDPROC nameEditOldProc_ = nullptr;
  std::string nameEditKind_;
  std::string nameEditTarget_;
  std::wstring nameEditError_;
  COLORREF nameEditBackground_ = 0xFFFFFF;
  HBRUSH nameEditBrush_ = nullptr;

  // Keyboard focus and commands.
  int focusedItem_ = -1;
  FocusKey focusKey_;
  bool focusVisible_ = false;
  bool spaceKeyConsumed_ = false;


  // The Spaces page and the Space editor.
  std::string selectedSpaceId_;
  bool revealSelectedSpace_ = true;
  int spaceListFirstRow_ = 0;
  int spaceListVisibleRows_ = 0;
  int spaceListRowHeight_ = 0;
  RECT spaceListRect_{};
  bool spaceDragging_ = false;
  std::string draggedSpaceId_;
  std::vector<std::string> dragOrder_;
  int dragFromIndex_ = -1;
  int listWheelRemainder_ = 0;
  // A second click on the same Space row soon enough renames it.
  std::string lastClickedSpaceId_;
  DWORD lastClickTick_ = 0;
  POINT lastClickPoint_{};
  int pickerTab_ = -1;  // -1: the tab of the Space's icon; 0 icons, 1 emoji
  std::wstring pickerSearch_;
  int pickerFirstRow_ = -1;  // -1: the Space's icon in view
  int pickerRows_ = 0;
  int pickerVisibleRows_ = 0;
  int pickerCellCount_ = 0;
  RECT pickerRect_{};

  // The key service the lists below came from; not owned, only compared.
  IxoSyncKeyService* syncService_ = nullptr;
  std::vector<keys::DeviceRecord> syncDevices_;
  std::vector<keys::PendingApproval> pendingApprovals_;
  bool syncDevicesLoaded_ = false;
  bool syncRefreshInFlight_ = false;
  uint64_t lastSyncRefreshTick_ = 0;
  std::string syncDeviceError_;
  std::wstring syncStatusText_;
  std::wstring deviceRemovalText_;
  bool offerSyncReset_ = false;
  bool deviceRemovalInFlight_ = false;
};

}  // namespace ixo_client
