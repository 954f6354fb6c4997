// The settings window: creation, the rail, the rebuild pass that turns the
// current section into items, the row builders, painting from the item list,
// pointer input and the coordinator's entry point.
#include "ixo_settings_window.h"

#include <windowsx.h>

#include <algorithm>
#include <iterator>

#include "ixo_account_access.h"
#include "ixo_app_icon.h"
#include "ixo_content_blocking_window.h"
#include "ixo_frame_style.h"
#include "ixo_hit_rect_automation.h"
#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_preferences.h"
#include "ixo_shapes.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"

namespace ixo_client {
namespace {

// Lays the settings pages out as a flat list of items and keeps one window showing them. Rebuild
// clears items_ and refills it from the section, the search text and the scroll offset, while the
// row builders advance a shared y, so callers change state first and then call RebuildAndRepaint.
// Apply turns an item's command string back into an action. BeginGroup and EndGroup share the
// group fields and must be paired. IxoSettingsWindowService owns the single window and needs
// BindHost before Open, and Open before ShowSection or ShowSpace.
constexpr wchar_t kWindowClass[] = L"IxoSettingsWindow";
constexpr int kDefaultWidth = 1120;
constexpr int kDefaultHeight = 760;
// Smaller than the 900 units at which Rebuild switches to the narrow rail, so a window at its
// minimum width uses the layout without account card and search field.
constexpr int kMinWidth = 760;
constexpr int kMinHeight = 560;
constexpr UINT kSyncRefreshMs = 3000;

// One rail entry. The id is the string Rebuild compares to pick a page builder and the arg its
// "section" command carries, so it must be the same in all those places. titleKey is a translation
// key that is looked up whenever a title is built.
struct SectionRow {
  const char* id;
  const char* titleKey;
  wchar_t glyph;
};

// Rail order.
constexpr SectionRow kSections[] = {
    {"account", "settings.account.displayName.fallback", 0xE77B},
    {"sync", "settings.sync.title", 0xE895},
    {"general", "settings.navigation.generalTitle", 0xE713},
    {"appearance", "settings.general.appearance.sectionTitle", 0xE790},
    {"spaces", "settings.navigation.spacesTitle", 0xE8A9},
    {"profiles", "settings.navigation.profilesTitle", 0xE716},
    {"navigation", "settings.navigation.navigationsTitle", 0xE71B},
    {"ai", "settings.navigation.aiTitle", 0xE734},
    {"shortcuts", "settings.navigation.shortcutsTitle", 0xE765},
    {"advanced", "settings.navigation.advancedTitle", 0xE9F5},
    {"developer", "settings.navigation.developerTitle", 0xEC7A},
    {"about", "settings.navigation.aboutTitle", 0xE946},
};

// The page a section without a page of its own opens on.
constexpr char kFallbackSection[] = "general";

// The result points into the constant table and stays valid for the whole run; an unknown id gives
// null.
const SectionRow* FindSection(const std::string& id) {
  for (const SectionRow& row : kSections) {
    if (id == row.id) return &row;
  }
  return nullptr;
}

// Every section but "ai" has a page.
bool SectionBuilt(const std::string& id) {
  // "ai" keeps its row in the table, so SectionTitle and SectionGlyph still answer for it although
  // it can't be opened.
  return id != "ai" && FindSection(id) != nullptr;
}

}  // namespace

const wchar_t* IxoSettingsWindow::SectionTitle(const std::string& id) {
  // An unknown id gives an empty title, so the result is never null on that path.
  const SectionRow* row = FindSection(id);
  return row ? I18nString(row->titleKey) : L"";
}

wchar_t IxoSettingsWindow::SectionGlyph(const std::string& id) {
  const SectionRow* row = FindSection(id);
  // The substitute glyph is the one the "general" row uses, which is also the page that stands in
  // for missing ones.
  return row ? row->glyph : 0xE713;
}

IxoSettingsWindow::IxoSettingsWindow(Host* host) : host_(host) {
  if (host_) host_->AddListener(this);
}

IxoSettingsWindow::~IxoSettingsWindow() {
  *alive_ = false;
  // Leaving the listener list before the window is destroyed keeps a host event from starting a
  // rebuild halfway through teardown.
  if (host_) host_->RemoveListener(this);
  // Destroyed here and not left to the base destructor, because this class's OnDestroy override
  // can only be reached while the object is still an IxoSettingsWindow.
  if (Hwnd()) Destroy();
  if (measureDc_) DeleteDC(measureDc_);
  if (nameEditBrush_) DeleteObject(nameEditBrush_);
}

// Creates the window without showing it; Open does that. The owner only picks the monitor the
// window is placed on. Returns false if the system window can't be made, and nothing after that
// point has then been set up.
bool IxoSettingsWindow::Create(HWND owner) {
  WindowClassSpec cls;
  cls.className = kWindowClass;
  cls.classStyle = CS_HREDRAW | CS_VREDRAW;
  cls.cursor = IDC_ARROW;
  cls.largeIcon = LoadAppIcon(32);
  cls.smallIcon = LoadAppIcon(16);
  IxoFrameOptions options;
  options.captionButtons = 1 | 2 | 4;
  options.captionHeight = 32;
  options.dialogKeys = 0;
  // The rectangle is a placeholder 100 wide and high. The real size is set below, once there is a
  // window whose frame can work out the outer size for a wanted client size.
  if (!IxoFramedWindow::Create(cls, 0, WS_OVERLAPPEDWINDOW,
                               RECT{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + 100,
                                    CW_USEDEFAULT + 100},
                               nullptr, I18nString("settings.windowTitle"), options)) {
    LOG(ERROR) << "[IxoClient] settings CreateWindowEx failed err=" << GetLastError();
    return false;
  }
  profileRetryTimer_ = WindowTimer(this);
  syncRefreshTimer_ = WindowTimer(this);
  cardTimer_ = WindowTimer(this);
  cardRenderer_.SetNotifyTarget(Hwnd(), kCardReadyMessage);
  int width = kDefaultWidth;
  int height = kDefaultHeight;
  int savedWidth = 0;
  int savedHeight = 0;
  IxoPreferences* prefs = host_ ? host_->Preferences() : nullptr;
  // A saved size counts only if both sides are positive; otherwise both defaults stay. A small
  // saved side is raised to the minimum, so 500 by 700 opens as 760 by 700.
  if (prefs && prefs->SettingsWindowSize(&savedWidth, &savedHeight) && savedWidth > 0 &&
      savedHeight > 0) {
    width = std::max(savedWidth, kMinWidth);
    height = std::max(savedHeight, kMinHeight);
  }
  SIZE size{};
  frame().WindowSizeForClient(&size, width, height);
  // SWP_NOMOVE makes the two zeros irrelevant, and the position is chosen in the next step, when
  // the final size is known.
  SetWindowPos(Hwnd(), nullptr, 0, 0, size.cx, size.cy,
               SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  PlaceOnOwnerMonitor(owner && IsWindow(owner) ? owner : nullptr);
  UpdateTitle();
  // Paired with the WatchContentBlocking(false) in OnDestroy.
  WatchContentBlocking(true);
  return true;
}

void IxoSettingsWindow::UpdateTitle() {
  if (!Hwnd()) return;
  // Holds 128 characters and the terminator.
  wchar_t current[129] = {};
  GetWindowTextW(Hwnd(), current, 129);
  const wchar_t* wanted = I18nString("settings.windowTitle");
  // The title is set only when it differs, since this runs on every host change and section
  // switch.
  if (wcscmp(current, wanted) != 0) SetWindowTextW(Hwnd(), wanted);
}

// Any host event causes a full rebuild, whichever it was, so pages need no handling per event. The
// title is refreshed too, as its translation may have changed.
void IxoSettingsWindow::OnHostChanged(int /*event*/) {
  if (!Hwnd()) return;
  UpdateTitle();
  RebuildAndRepaint();
}

// Returns false and changes nothing for a section that is unknown, has no page or is hidden, so
// the caller can choose another. The search text is left as it is.
bool IxoSettingsWindow::SelectSection(const std::string& section) {
  IxoPreferences* prefs = host_ ? host_->Preferences() : nullptr;
  const bool developerMode = prefs && prefs->data().developer_mode_enabled;
  if (!SectionBuilt(section) || IsSectionHidden(developerMode, section.c_str())) return false;
  section_ = section;
  // The glide is cancelled before scroll_ is reset, so that the new page starts at its top.
  CancelGlide();
  scroll_ = 0;
  UpdateTitle();
  RebuildAndRepaint();
  return true;
}

void IxoSettingsWindow::ShowSpace(const std::string& spaceId) {
  section_ = "spaces";
  SelectSpace(spaceId, true);
  // Rebuild shows results instead of the section's page as long as searchText_ is filled, so the
  // search must go for the space to become visible.
  searchText_.clear();
  searchQuery_.clear();
  CancelGlide();
  scroll_ = 0;
  UpdateTitle();
  RebuildAndRepaint();
}

// Returns the first item with the command; an empty arg matches any item with it. The pointer
// leads into items_ and is dead after the next Rebuild, so don't keep it.
const IxoSettingsWindow::Item* IxoSettingsWindow::FindItem(const std::string& command,
                                                           const std::string& arg) const {
  for (const Item& item : items_) {
    if (item.command == command && (arg.empty() || item.arg == arg)) return &item;
  }
  return nullptr;
}

int IxoSettingsWindow::MeasureHeight(HFONT font, const std::wstring& text, int width) {
  if (text.empty()) return 0;
  // One memory DC is made on first use, shared with TextWidth96 and deleted in the destructor.
  if (!measureDc_) measureDc_ = CreateCompatibleDC(nullptr);
  if (!measureDc_) return 0;
  HGDIOBJ old = SelectObject(measureDc_, font);
  // The width is kept at 1 or more, so a column squeezed to nothing still gives DrawText a usable
  // rectangle.
  RECT r{0, 0, std::max(width, 1), 0};
  IxoDrawText(measureDc_, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  // The old font goes back in so that the cached font is not left selected in a DC that outlives
  // this call.
  SelectObject(measureDc_, old);
  return r.bottom - r.top;
}

int IxoSettingsWindow::TextWidth96(const std::wstring& text) {
  if (text.empty()) return 0;
  if (!measureDc_) measureDc_ = CreateCompatibleDC(nullptr);
  if (!measureDc_) return 0;
  HGDIOBJ old = SelectObject(measureDc_, Font(14, 400));
  const int width = SingleLineTextWidth(measureDc_, text);
  SelectObject(measureDc_, old);
  // Turns device pixels into 96-dpi units, because AddRow scales the control width itself. At 144
  // dpi a text of 150 pixels gives 100.
  return MulDiv(width, 96, dpi());
}

void IxoSettingsWindow::RebuildAndRepaint() {
  if (!Hwnd()) return;
  Rebuild();
  Invalidate();
  // Has to come after Rebuild, since other items may now lie under a pointer that has not moved.
  RefreshHover();
}

// Refills items_ from scratch, so pointers and indexes into the old list are invalid afterwards.
// The order matters: the rail first, then the checks on the section, the search state the row
// builders read, the page itself, and last the steps that need finished rectangles.
void IxoSettingsWindow::Rebuild() {
  ++rebuildCount_;
  LARGE_INTEGER started{};
  QueryPerformanceCounter(&started);
  items_.clear();
  // Only a page that lays out an inner list gives it a place.
  pickerRect_ = RECT{};
  spaceListRect_ = RECT{};
  RECT client{};
  if (Hwnd()) GetClientRect(Hwnd(), &client);
  const int W = client.right - client.left;
  const bool narrow = W < Scale(900);
  railWidth_ = narrow ? Scale(48) : Scale(280);
  contentLeft_ = railWidth_ + Scale(20);
  // The column is at most 1000 units wide, keeps 40 free on the right and never shrinks below 200.
  // At 96 dpi a width of 1120 gives 300 to 1080; a width of 760 has the narrow rail and gives 68
  // to 720.
  contentRight_ = std::max(std::min(railWidth_ + Scale(20) + Scale(1000), W - Scale(40)),
                           contentLeft_ + Scale(200));
  const int railLeft = narrow ? Scale(4) : Scale(12);
  const int railRight = narrow ? railWidth_ - Scale(4) : railWidth_ - Scale(8);

  int railY = Scale(40);
  if (!narrow) {
    AddAccountCard(railLeft, railRight, Scale(40));
    const int fieldTop = Scale(40) + Scale(68);
    AddSearchField(fieldTop, railLeft + Scale(4), railRight - Scale(4));
    railY = fieldTop + Scale(44);
  }
  IxoPreferences* prefs = host_ ? host_->Preferences() : nullptr;
  const bool developerMode = prefs && prefs->data().developer_mode_enabled;
  for (const SectionRow& row : kSections) {
    // The wide rail leaves "account" out because the card above it already leads there. The narrow
    // rail has no card and so needs the entry.
    if (!SectionBuilt(row.id) || IsSectionHidden(developerMode, row.id) ||
        (!narrow && std::string(row.id) == "account")) {
      continue;
    }
    Item entry;
    entry.kind = RailEntry;
    entry.rect = RECT{railLeft, railY, railRight, railY + Scale(36)};
    // The narrow rail shows only glyphs, yet the title is still kept in detail.
    entry.text = narrow ? std::wstring() : std::wstring(I18nString(row.titleKey));
    entry.detail = I18nString(row.titleKey);
    entry.command = "section";
    entry.arg = row.id;
    entry.selected = section_ == row.id;
    Append(std::move(entry));
    railY += Scale(38);
  }

  // section_ can become hidden after it was chosen, because the developer mode is read again on
  // each pass, and ShowSpace sets it without a check.
  if (!SectionBuilt(section_) || IsSectionHidden(developerMode, section_.c_str())) {
    section_ = kFallbackSection;
  }
  // The agent profiles hide again once another page was shown.
  if (section_ != lastBuiltSection_) showAgentProfiles_ = false;
  lastBuiltSection_ = section_;
  // The rows a search keeps are counted afresh on every pass.
  rowFiltered_ = false;
  matchedRows_ = 0;
  rowsInGroup_ = 0;
  pendingGroupStart_ = false;
  // A non-empty searchQuery_ is what switches the row builders to filtering, so it must be settled
  // before a page is built and emptied when no search applies.
  searchQuery_.clear();
  // The shortcuts page filters with its own field, never with the rail's.
  const bool searching = !searchText_.empty() && section_ != "shortcuts";
  if (searching) {
    // Lowered one character at a time, exactly as MatchesSearch does with the row texts, so the
    // two can be compared directly.
    for (wchar_t c : searchText_) searchQuery_.push_back(static_cast<wchar_t>(towlower(c)));
  }
  // Top of the scrolled page. Everything placed from here on moves with scroll_, while the rail
  // entries above were placed without it.
  const int F = Scale(56) - scroll_;
  Item title;
  title.kind = PageTitle;
  title.rect = RECT{contentLeft_, F, contentRight_, F + Scale(36)};
  if (searching) {
    title.text = I18nFormat("settings.search.resultsTitle", {searchText_});
    // Leaves room for the 96 wide clear button and a gap of 12, so that a long query can't run
    // beneath it.
    title.rect.right = contentRight_ - Scale(96) - Scale(12);
  } else if (const SectionRow* row = FindSection(section_)) {
    title.text = I18nString(row->titleKey);
  }
  Append(std::move(title));
  if (searching) {
    const int middle = F + Scale(36) / 2;
    AddButton(RECT{contentRight_ - Scale(96), middle - Scale(32) / 2, contentRight_,
                   middle - Scale(32) / 2 + Scale(32)},
              I18nString("settings.search.clear"), "clearsearch", false, false, true, {});
  }

  int y = F + Scale(60);
  // Tested before the sections, so results replace whichever page is open while section_ keeps its
  // value.
  if (searching) {
    BuildSearchResults(&y);
  } else if (section_ == "sync") {
    BuildSyncSection(&y);
  } else if (section_ == "appearance") {
    BuildAppearanceSection(&y);
  } else if (section_ == "profiles") {
    BuildProfilesSection(&y);
  } else if (section_ == "developer") {
    BuildDeveloperSection(&y);
  } else if (section_ == "shortcuts") {
    BuildShortcutsSection(&y);
  } else if (section_ == "account") {
    BuildAccountSection(&y);
  } else if (section_ == "spaces") {
    BuildSpacesSection(&y);
  } else if (section_ == "navigation") {
    BuildNavigationSection(&y);
  } else if (section_ == "advanced") {
    BuildAdvancedSection(&y);
  } else if (section_ == "about") {
    BuildAboutSection(&y);
  } else {
    BuildGeneralSection(&y);
  }

  // Finds the lowest scrolling item. Rail items and pinned fields stay put while the page scrolls,
  // and counting them would make the height depend on the scroll offset.
  int bottom = F;
  for (const Item& item : items_) {
    const bool pinned = (item.kind == TextField && item.command.empty() && item.checked) ||
                        (item.kind == PickerSearch && item.checked);
    if (item.kind == RailEntry || item.kind == AccountCard || pinned) continue;
    bottom = std::max(bottom, static_cast<int>(item.rect.bottom));
  }
  // Both bottom and F contain the scroll offset, so it cancels out and the height is the same at
  // any position.
  contentHeight_ = bottom + Scale(24) - F;
  // A page that got shorter can leave the offset beyond its end. The rectangles already contain
  // the old offset, so the list is built again with the clamped one. The early return matters, as
  // the inner call has done the closing steps itself.
  if (scroll_ > MaxScroll()) {
    scroll_ = MaxScroll();
    Rebuild();
    return;
  }
  // These three work from the finished list and so must follow the scroll correction.
  PlaceNameEdit();
  RebuildHitRects();
  RestoreFocus();
  LARGE_INTEGER ended{};
  LARGE_INTEGER frequency{};
  QueryPerformanceCounter(&ended);
  QueryPerformanceFrequency(&frequency);
  // Covers only the pass that finished, not one abandoned for a scroll correction. The divisor is
  // kept at 1 or more so a failed frequency query can't divide by zero.
  rebuildMicros_ = (ended.QuadPart - started.QuadPart) * 1000000 /
                   (frequency.QuadPart < 2 ? 1 : frequency.QuadPart);
}

void IxoSettingsWindow::AddAccountCard(int left, int right, int top) {
  IxoAccountAccess* account = host_ ? host_->Account() : nullptr;
  std::string name, email;
  const bool signedIn = account && account->DisplayIdentity(&name, &email);
  Item card;
  card.kind = AccountCard;
  card.rect = RECT{left, top, right, top + Scale(68)};
  // A signed-in account without a name gets the same fallback text as no account, but still shows
  // its email below.
  card.text = signedIn && !name.empty() ? Utf8ToWide(name)
                                        : std::wstring(I18nString("settings.account.displayName.fallback"));
  card.detail = signedIn ? Utf8ToWide(email) : std::wstring(I18nString("settings.rail.notSignedIn"));
  card.command = "section";
  card.arg = "account";
  card.selected = section_ == "account";
  Append(std::move(card));
}

void IxoSettingsWindow::AddSearchField(int top, int left, int right) {
  Item field;
  field.kind = TextField;
  field.rect = RECT{left, top, right, top + Scale(32)};
  field.text = searchText_;
  field.detail = I18nString("settings.search.placeholder");
  // An empty command together with checked marks this as the pinned field. Rebuild recognises it
  // by that pair when it measures the page, so a page's own text field must not use both.
  field.checked = true;
  Append(std::move(field));
}

// Looks for the lowered query anywhere in the text: "tab" is found in "Show Tabs". Empty text
// never matches, and an empty query matches any other text.
bool IxoSettingsWindow::MatchesSearch(const std::wstring& text) const {
  if (text.empty()) return false;
  std::wstring lower;
  lower.reserve(text.size());
  for (wchar_t c : text) lower.push_back(static_cast<wchar_t>(towlower(c)));
  if (lower.size() < searchQuery_.size()) return false;
  return searchQuery_.empty() || lower.find(searchQuery_) != std::wstring::npos;
}

// Opens a card and notes where the group began, heading included, so EndGroup can remove all of
// it. If a start is pending, that earlier position is used instead, and content placed ahead of
// the group is removed with it.
void IxoSettingsWindow::BeginGroup(int* y, const wchar_t* heading) {
  groupStartItem_ = pendingGroupStart_ ? pendingGroupStartItem_ : items_.size();
  groupStartY_ = pendingGroupStart_ ? pendingGroupStartY_ : *y;
  pendingGroupStart_ = false;
  if (heading && *heading) {
    Item item;
    item.kind = GroupHeading;
    item.text = heading;
    item.rect = RECT{contentLeft_, *y, contentRight_, *y + Scale(24)};
    Append(std::move(item));
    *y += Scale(24) + Scale(6);
  }
  Item card;
  card.kind = Card;
  // The bottom is unknown until the rows are in, so it stays 0 and EndGroup fills it in through
  // groupCardIndex_.
  card.rect = RECT{contentLeft_, *y, contentRight_, 0};
  groupCardIndex_ = items_.size();
  Append(std::move(card));
  rowsInGroup_ = 0;
  *y += Scale(12);
}

// Places title, description and glyph, moves y on and returns the rectangle for the control,
// centred on the right. A row dropped by the search adds nothing, leaves y alone and returns an
// all-zero rectangle. controlHeight, controlWidth, indent and spacingAfter are in 96-dpi units and
// scaled here.
RECT IxoSettingsWindow::AddRow(int* y, const std::wstring& title, int controlHeight,
                               int controlWidth, const std::wstring* description, int indent,
                               wchar_t glyph, int spacingAfter) {
  if (!searchQuery_.empty()) {
    // A row stays if either its title or its description matches.
    rowFiltered_ = !MatchesSearch(title) && !(description && MatchesSearch(*description));
    if (rowFiltered_) return RECT{0, 0, 0, 0};
  }
  ++matchedRows_;
  const int L = contentLeft_ + Scale(16);
  const int R = contentRight_ - Scale(16);
  const int textLeft = L + Scale(indent);
  const int textRight = R - Scale(controlWidth) - Scale(12);
  const int textWidth = std::max(1, textRight - textLeft);
  const int t = std::max(Scale(19), MeasureHeight(Font(14, 400), title, textWidth));
  const int d = description ? MeasureHeight(Font(12, 400), *description, textWidth) : 0;
  const int block = d > 0 ? t + Scale(2) + d : t;
  int h = std::max(block, Scale(controlHeight));
  // A negative spacingAfter asks for the standard row: at least 44 high with 12 below. At 96 dpi a
  // one-line title of 19 with a control of 32 gives h 44, the title at Y + 12, the control from Y
  // + 6 to Y + 38, and y moves on by 56.
  if (spacingAfter < 0) h = std::max(h, Scale(44));
  const int Y = *y;
  if (glyph) {
    Item icon;
    icon.kind = Icon;
    icon.text = std::wstring(1, glyph);
    const int top = Y + (h - Scale(20)) / 2;
    icon.rect = RECT{L, top, L + Scale(20), top + Scale(20)};
    Append(std::move(icon));
  }
  const int T = Y + (h - block) / 2;
  Item row;
  row.kind = RowTitle;
  row.text = title;
  row.rect = RECT{textLeft, T, textRight, T + t};
  // Taller than the 19 unit minimum means the title took more than one line.
  row.wrap = t > Scale(19);
  Append(std::move(row));
  if (d > 0) {
    Item desc;
    desc.kind = Description;
    desc.text = *description;
    desc.wrap = true;
    desc.rect = RECT{textLeft, T + t + Scale(2), textRight, T + block};
    Append(std::move(desc));
  }
  *y += h + Scale(spacingAfter < 0 ? 12 : spacingAfter);
  ++rowsInGroup_;
  return RECT{R - Scale(controlWidth), Y + (h - Scale(controlHeight)) / 2, R,
              Y + (h + Scale(controlHeight)) / 2};
}

void IxoSettingsWindow::AddDropdownRow(int* y, const std::wstring& title,
                                       const std::wstring& value, const char* command,
                                       const std::wstring* description, int indent,
                                       wchar_t glyph) {
  // The 42 is added to the text width before clamping: 100 gives 142 and becomes 160, 200 gives
  // 242, and 300 gives 342 and becomes 280.
  const int width = std::clamp(TextWidth96(value) + 42, 160, 280);
  const RECT control = AddRow(y, title, 32, width, description, indent, glyph, -1);
  Item item;
  item.kind = Dropdown;
  item.rect = control;
  item.text = value;
  item.command = command;
  Append(std::move(item));
}

void IxoSettingsWindow::AddToggleRow(int* y, const std::wstring& title, bool on, bool enabled,
                                     const std::string& command,
                                     const std::wstring* description, int indent, wchar_t glyph,
                                     int spacingAfter) {
  const size_t first = items_.size();
  const RECT control = AddRow(y, title, 20, 40, description, indent, glyph, spacingAfter);
  // Covers whatever AddRow has just appended, so title, description and glyph share the switch's
  // enabled state. For a filtered row the loop has nothing to do.
  for (size_t i = first; i < items_.size(); ++i) items_[i].enabled = enabled;
  Item item;
  item.kind = Toggle;
  item.rect = control;
  item.checked = on;
  item.enabled = enabled;
  item.command = command;
  Append(std::move(item));
}

void IxoSettingsWindow::AddDivider(int* y) {
  // During a search a divider is skipped after a dropped row, before the first kept row and right
  // after another divider, so hidden rows leave no stacked lines.
  if (!searchQuery_.empty() &&
      (rowFiltered_ || rowsInGroup_ == 0 || (!items_.empty() && items_.back().kind == Divider))) {
    return;
  }
  Item item;
  item.kind = Divider;
  item.rect = RECT{contentLeft_ + 1, *y, contentRight_ - 1, *y + 1};
  Append(std::move(item));
  *y += Scale(12);
}

// Closes the card at the current y and adds the gap to the next group. During a search it first
// removes an empty group, or trims what trails behind the last kept row.
void IxoSettingsWindow::EndGroup(int* y) {
  if (!searchQuery_.empty()) {
    if (rowsInGroup_ == 0) {
      // Nothing of the group matched: it goes, heading and all.
      items_.resize(std::min(items_.size(), groupStartItem_));
      *y = groupStartY_;
      return;
    }
    // Strips dividers and controls with all-zero rectangles left by dropped rows. The loop stops
    // at the card itself, whose index is needed just below.
    while (items_.size() > groupCardIndex_ + 1 &&
           (items_.back().kind == Divider ||
            (items_.back().rect.top == 0 && items_.back().rect.bottom == 0))) {
      items_.pop_back();
    }
  }
  if (groupCardIndex_ < items_.size()) items_[groupCardIndex_].rect.bottom = *y;
  rowsInGroup_ = 0;
  *y += Scale(20);
}

void IxoSettingsWindow::AddParagraph(int* y, const std::wstring& text) {
  // Free text is left out of search results and takes up no height there.
  if (!searchQuery_.empty()) return;
  const int h =
      std::max(Scale(16), MeasureHeight(Font(12, 400), text, contentRight_ - contentLeft_));
  Item item;
  item.kind = Description;
  item.text = text;
  item.wrap = true;
  item.rect = RECT{contentLeft_, *y, contentRight_, *y + h};
  Append(std::move(item));
  *y += h + Scale(6);
}

void IxoSettingsWindow::AddDangerText(int* y, const std::wstring& text) {
  // Uses the same 16 unit inset as AddRow, so the text lines up with the rows inside a card.
  const int left = contentLeft_ + Scale(16);
  const int right = contentRight_ - Scale(16);
  const int h = MeasureHeight(Font(12, 400), text, right - left);
  Item item;
  item.kind = Description;
  item.text = text;
  item.wrap = true;
  item.danger = true;
  item.rect = RECT{left, *y, right, *y + h};
  Append(std::move(item));
  *y += h + Scale(12);
}

// The rectangle is used as given, in device pixels and already scaled. The primary look is stored
// in selected.
void IxoSettingsWindow::AddButton(const RECT& rect, const std::wstring& label, const char* command,
                                  bool primary, bool danger, bool enabled,
                                  const std::string& arg) {
  Item item;
  item.kind = Button;
  item.rect = rect;
  item.text = label;
  item.command = command;
  item.selected = primary;
  item.danger = danger;
  item.enabled = enabled;
  item.arg = arg;
  Append(std::move(item));
}

void IxoSettingsWindow::OnDpiChanged(int /*oldDpi*/) { RebuildAndRepaint(); }

void IxoSettingsWindow::OnTimerFired(UINT_PTR id) {
  if (id == profileRetryTimer_.id()) {
    // The engine may know the profile's search engines and folder by now.
    profileRetryTimer_.Stop();
    RebuildAndRepaint();
    return;
  }
  if (id == cardTimer_.id()) {
    TickProfileCard();
    return;
  }
  if (id != syncRefreshTimer_.id()) return;
  // Also fires once per start, so a page that wants another refresh must start it anew.
  syncRefreshTimer_.Stop();
  RebuildAndRepaint();
}

void IxoSettingsWindow::OnDestroy() {
  // Edit, watch and timers are all ended before the base class finishes the teardown, so none of
  // them calls back into a window that is gone.
  DiscardNameEdit();
  WatchContentBlocking(false);
  // The chooser opened from these pages goes with them.
  if (LiveContentBlockingWindow()) CloseContentBlockingWindow();
  cardTimer_.Stop();
  profileRetryTimer_.Stop();
  CancelGlide();
  syncRefreshTimer_.Stop();
  IxoFramedWindow::OnDestroy();
}

LRESULT IxoSettingsWindow::OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                           bool* handled) {
  LRESULT nameEditResult = 0;
  // The name edit sees every message first, and one it takes never reaches the cases below.
  if (OnNameEditMessage(message, wParam, lParam, &nameEditResult)) {
    *handled = true;
    return nameEditResult;
  }
  switch (message) {
    case WM_ACTIVATE:
      active_ = LOWORD(wParam) != WA_INACTIVE;
      // The default browser may have been changed in the system's settings.
      if (active_) defaultBrowserValid_ = false;
      if (active_) {
        // A name or picture changed elsewhere; the account limits how often
        // it asks.
        if (IxoAccountAccess* account = host_ ? host_->Account() : nullptr) {
          account->RefreshProfile(/*force=*/false);
        }
        RebuildAndRepaint();
      } else {
        // Losing activation changes the look but not the layout, so a repaint is enough.
        Invalidate();
      }
      break;
    case WM_CLOSE:
      // Closing keeps the window, its section and scroll for the next open.
      *handled = true;
      ShowWindow(Hwnd(), SW_HIDE);
      return 0;
    case WM_SIZE:
      RebuildAndRepaint();
      break;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT && OnSetCursor()) {
        *handled = true;
        return 1;
      }
      break;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize.x = Scale(kMinWidth);
      // The limits are in 96-dpi units and Windows expects pixels, so they are scaled with the
      // window's current dpi.
      info->ptMinTrackSize.y = Scale(kMinHeight);
      *handled = true;
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (OnKey(wParam, lParam, message == WM_SYSKEYDOWN)) {
        *handled = true;
        return 0;
      }
      break;
    case WM_CHAR:
      OnChar(static_cast<wchar_t>(wParam));
      *handled = true;
      return 0;
    case kCardReadyMessage:
      Invalidate();
      // The ready message can arrive again while the timer runs, so it is started only when it is
      // stopped and there is something to animate.
      if (cardRenderer_.IsAnimating() && !cardTimer_.running()) cardTimer_.Start(16, true);
      *handled = true;
      return 0;
    case WM_MOUSEMOVE:
      // A drag takes the move; the card follows only a free pointer.
      if (OnMouseMove(wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) {
        *handled = true;
        return 0;
      }
      CardPointerMoved(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      break;
    case WM_MOUSELEAVE:
      CardPointerLeft();
      break;
    case WM_LBUTTONDOWN:
      // A press anywhere drops the name being typed.
      if (nameEdit_) EndNameEdit(false);
      // A mouse press hides the focus mark, repainting only if it was visible.
      if (focusVisible_) {
        focusVisible_ = false;
        Invalidate();
      }
      if (OnThumbPress(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) {
        *handled = true;
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      if (thumbDragging_) {
        EndThumbDrag();
        *handled = true;
        return 0;
      }
      break;
    case WM_EXITSIZEMOVE:
      // Saved once when the drag ends, not for every WM_SIZE on the way.
      RememberSize();
      break;
    case kActivateFocusedMessage:
      ActivateFocusedItem();
      *handled = true;
      return 0;
    default:
      break;
  }
  return IxoFramedWindow::OnClientMessage(message, wParam, lParam, handled);
}

void IxoSettingsWindow::RememberSize() {
  // A maximised or minimised window has no size worth restoring, so the last normal one is kept.
  if (!Hwnd() || !host_ || IsZoomed(Hwnd()) || IsIconic(Hwnd())) return;
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const int width = MulDiv(client.right, 96, dpi());
  // The size is stored in 96-dpi units, less 32 in height, the same number Create gives as
  // captionHeight. At 144 dpi a client area of 1680 by 1188 is stored as 1120 by 760.
  const int height = MulDiv(client.bottom, 96, dpi()) - 32;
  if (width >= kMinWidth && height >= kMinHeight) host_->SetSettingsWindowSize(width, height);
}

// Runs an item's command. The handlers are asked in turn and the first to return true ends the
// search, so a command string must not be claimed by two of them. x is passed on only to the
// appearance commands.
void IxoSettingsWindow::Apply(const Item& item, int x) {
  if (item.command == "section") {
    // Both filters are emptied before the switch, because SelectSection rebuilds at once and would
    // otherwise show the old results.
    searchText_.clear();
    shortcutSearch_.clear();
    SelectSection(item.arg);
    return;
  }
  if (item.command == "clearsearch") {
    searchText_.clear();
    scroll_ = 0;
    return;
  }
  if (ApplyGeneralCommand(item)) return;
  if (ApplyAppearanceCommand(item, x)) return;
  if (ApplyProfileCommand(item)) return;
  if (ApplyProfilesCommand(item)) return;
  if (ApplyDeveloperCommand(item)) return;
  if (ApplyShortcutCommand(item)) return;
  if (ApplyAccountCommand(item)) return;
  if (ApplyContentBlockingCommand(item)) return;
  if (ApplyAboutCommand(item)) return;
  if (ApplyAdvancedCommand(item)) return;
  if (ApplyNavigationCommand(item)) return;
  if (ApplySpacesCommand(item)) return;
  if (ApplySpaceEditorCommand(item)) return;
  if (ApplyDefaultBrowserCommand(item)) return;
  ApplySyncCommand(item);
}

IxoSettingsWindowService::IxoSettingsWindowService() = default;

IxoSettingsWindowService::~IxoSettingsWindowService() { window_.reset(); }

void IxoSettingsWindowService::BindHost(IxoSettingsWindowHost* host) {
  if (host == host_) return;
  // The old window goes first, as its destructor still calls RemoveListener on the old host. That
  // host must therefore be alive when another one is bound.
  window_.reset();
  host_ = host;
}

// Null unless both the object and its system window exist. A window hidden by WM_CLOSE still
// counts.
IxoSettingsWindow* IxoSettingsWindowService::window() const {
  return window_ && window_->Hwnd() ? window_.get() : nullptr;
}

HWND IxoSettingsWindowService::Handle() const {
  IxoSettingsWindow* open = window();
  return open ? open->Hwnd() : nullptr;
}

// Shows the window, creating it if needed. Without a host it does nothing.
void IxoSettingsWindowService::Open(HWND owner) {
  if (!host_) return;
  // The system window can be gone while its object remains; such an object is dropped so that a
  // new one is made.
  if (window_ && !window_->Hwnd()) window_.reset();
  if (!window_) {
    auto created = std::make_unique<IxoSettingsWindow>(host_);
    // window_ is set only after Create succeeds, so a failed attempt leaves nothing behind and the
    // next call tries again.
    if (!created->Create(owner)) return;
    window_ = std::move(created);
  }
  HWND hwnd = window_->Hwnd();
  // A minimised window needs SW_RESTORE to come back up, while SW_SHOW brings back one that
  // closing had hidden.
  ShowWindow(hwnd, IsIconic(hwnd) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(hwnd);
  window_->RebuildAndRepaint();
}

void IxoSettingsWindowService::ShowSection(const std::string& section) {
  IxoSettingsWindow* open = window();
  // Doesn't create a window, so a section asked for before Open is lost.
  if (!open) return;
  // A section without its page (or hidden) opens the general one.
  if (!open->SelectSection(section)) open->SelectSection(kFallbackSection);
}

void IxoSettingsWindowService::ShowSpace(const std::string& space_id) {
  // Like ShowSection, this is ignored when there is no window object.
  if (window_) window_->ShowSpace(space_id);
}

}  // namespace ixo_client
