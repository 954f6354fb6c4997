/*
 * Runs the one content blocking window of the program: the texts it shares with other code, the
 * framed window with its two modes (the lists, and a form for adding a custom filter), and the
 * functions that open, find and close it. User actions go to the blocking service; its change
 * notices come back through OnContentBlockingChanged, which calls RefreshControls to bring buttons
 * and list in line with the profile's state. Layout computes the rectangles that Paint later draws
 * into, so it has to run after a change of size, DPI, mode or filter kind. g_instance points at
 * the live window, which deletes itself when destroyed. Closing normally goes through
 * RequestClose, which posts the close so that the calling handler can finish first.
 */
#include "ixo_content_blocking_window.h"

#include <commctrl.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwctype>
#include <vector>

#include "ixo_content_blocking_list.h"
#include "ixo_frame_style.h"
#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_prompt_variants.h"
#include "ixo_shapes.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_edit_cue.h"
#include "ixo_window_boundary.h"
#include "ixo_window_subclass.h"

namespace ixo_client {
namespace {

constexpr wchar_t kWindowClass[] = L"IxoContentBlockingWindow";
constexpr wchar_t kListClass[] = L"IxoContentBlockingList";
// Client size before DPI scaling; Create passes both through Scale.
constexpr int kClientWidth = 520;
constexpr int kClientHeight = 580;
constexpr wchar_t kMiddleDot[] = L" \u00B7 ";

// Holds translation keys rather than texts, so the text is looked up anew at each use.
struct CatalogueRow {
  const char* id;
  const char* titleKey;
  const char* descriptionKey;
};

// The ids have to equal those the service reports. A built-in list without a row here is still
// shown, but under its bare id and without a description.
constexpr CatalogueRow kCatalogue[] = {
    {"easylist", "settings.privacy.contentBlocking.list.easylist.title",
     "settings.privacy.contentBlocking.list.easylist.desc"},
    {"easyprivacy", "settings.privacy.contentBlocking.list.easyprivacy.title",
     "settings.privacy.contentBlocking.list.easyprivacy.desc"},
    {"easylist-cookie", "settings.privacy.contentBlocking.list.easylistCookie.title",
     "settings.privacy.contentBlocking.list.easylistCookie.desc"},
    {"adguard-german", "settings.privacy.contentBlocking.list.adguardGerman.title",
     "settings.privacy.contentBlocking.list.adguardGerman.desc"},
    {"adguard-french", "settings.privacy.contentBlocking.list.adguardFrench.title",
     "settings.privacy.contentBlocking.list.adguardFrench.desc"},
    {"adguard-dutch", "settings.privacy.contentBlocking.list.adguardDutch.title",
     "settings.privacy.contentBlocking.list.adguardDutch.desc"},
    {"adguard-spanish", "settings.privacy.contentBlocking.list.adguardSpanish.title",
     "settings.privacy.contentBlocking.list.adguardSpanish.desc"},
    {"adguard-chinese", "settings.privacy.contentBlocking.list.adguardChinese.title",
     "settings.privacy.contentBlocking.list.adguardChinese.desc"},
    {"adguard-japanese", "settings.privacy.contentBlocking.list.adguardJapanese.title",
     "settings.privacy.contentBlocking.list.adguardJapanese.desc"},
    {"ixo-specific", "settings.privacy.contentBlocking.list.ixoSpecific.title",
     "settings.privacy.contentBlocking.list.ixoSpecific.desc"},
};

// Exact, case-sensitive match. Returns a pointer into the static table, or null for an id it does
// not hold, which callers must check.
const CatalogueRow* FindCatalogueRow(const std::string& id) {
  for (const CatalogueRow& row : kCatalogue) {
    if (id == row.id) return &row;
  }
  return nullptr;
}

std::wstring ByteSize(int64_t count) {
  // Wine aborts in StrFormatByteSizeEx; the older call gives the same form.
  wchar_t buffer[64] = {};
  // A negative count, or a failed call, falls through to plain digits, so -5 comes out as "-5".
  if (count >= 0 && StrFormatByteSizeW(count, buffer, 64)) return buffer;
  return std::to_wstring(count);
}

// Only touched on the user-interface thread.
IxoContentBlockingWindow* g_instance = nullptr;
// Raised by each constructor. A callback that kept a window pointer compares this number too,
// because a later window may be allocated at the same address as a deleted one.
unsigned g_instanceGeneration = 0;

// Clears the handle as well, so calling it twice, or on a brush that was not created yet, does
// nothing.
void DeleteBrush(HBRUSH* brush) {
  if (*brush) DeleteObject(*brush);
  *brush = nullptr;
}

// Position of a child in its parent's client coordinates. The count of 2 maps both corners of the
// rectangle in one call.
RECT ChildRect(HWND parent, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

// --- Texts ----------------------------------------------------------------------------

std::wstring ContentBlockingListTitle(const IxoContentBlockingListInfo& list) {
  // Custom lists carry the user's own name, which is not translated. Built-in ones are looked up
  // by id, with the id itself as the last resort so that a row is not left without a title.
  if (list.custom) return Utf8ToWide(list.name);
  if (const CatalogueRow* row = FindCatalogueRow(list.id)) return I18nString(row->titleKey);
  return Utf8ToWide(list.id);
}

// Empty for custom lists and for ids outside the catalogue; ShowListInfo leaves out an empty
// paragraph.
std::wstring ContentBlockingListDescription(const IxoContentBlockingListInfo& list) {
  if (list.custom) return {};
  const CatalogueRow* row = FindCatalogueRow(list.id);
  return row ? std::wstring(I18nString(row->descriptionKey)) : std::wstring();
}

// An empty result means the list is ready and needs no status line. A running download is tested
// first, so a retry shows its progress and not the error of the attempt before.
std::wstring ContentBlockingListStatusText(const IxoContentBlockingListInfo& list) {
  if (!list.downloading) {
    if (list.available) return {};
    if (list.lastError.empty()) {
      return I18nString("settings.privacy.contentBlocking.listInfo.notDownloaded");
    }
    return I18nFormat("settings.privacy.contentBlocking.list.downloadFailed",
                      {Utf8ToWide(list.lastError)});
  }
  // A total of zero or less counts as unknown. With a total of -1, 0 bytes gives the plain
  // downloading text and 2048 bytes gives the text with a byte count; only a positive total gives
  // the "x of y" form.
  if (list.totalBytes <= 0) {
    if (list.downloadedBytes <= 0) {
      return I18nString("settings.privacy.contentBlocking.list.downloading");
    }
    return I18nFormat("settings.privacy.contentBlocking.list.downloadingBytes",
                      {ByteSize(list.downloadedBytes)});
  }
  return I18nFormat("settings.privacy.contentBlocking.list.downloadingOf",
                    {ByteSize(std::max<int64_t>(list.downloadedBytes, 0)),
                     ByteSize(list.totalBytes)});
}

// Summarises the checked lists in one line. Three checked built-in lists and one custom list, with
// one of the four not available, give the count text for 3, " + ", the text for one custom list,
// the middle dot and the not-downloaded text for 1.
std::wstring ContentBlockingSummaryText(IxoContentBlockingCategory category,
                                        const IxoContentBlockingState& state) {
  IxoContentBlocking::ListPointers builtIn;
  IxoContentBlocking::ListPointers custom;
  for (const IxoContentBlockingListInfo* l : IxoContentBlocking::BuiltInListsFor(category, state)) {
    if (l->checked) builtIn.push_back(l);
  }
  for (const IxoContentBlockingListInfo* l : IxoContentBlocking::CustomLists(state)) {
    if (l->checked) custom.push_back(l);
  }
  if (builtIn.empty() && custom.empty()) {
    return I18nString("settings.privacy.contentBlocking.summary.noneSelected");
  }
  std::wstring text;
  // A single built-in list is named, several are counted. Custom lists are counted even when there
  // is just one, so a user's list name does not appear here.
  if (builtIn.size() == 1) {
    text = ContentBlockingListTitle(*builtIn.front());
  } else if (builtIn.size() > 1) {
    text = I18nFormat("settings.privacy.contentBlocking.summary.count",
                      {std::to_wstring(builtIn.size())});
  }
  std::wstring customPart;
  if (custom.size() == 1) {
    customPart = I18nString("settings.privacy.contentBlocking.summary.customOne");
  } else if (custom.size() > 1) {
    customPart = I18nFormat("settings.privacy.contentBlocking.summary.custom",
                            {std::to_wstring(custom.size())});
  }
  if (!text.empty() && !customPart.empty()) text += L" + ";
  text += customPart;
  IxoContentBlocking::ListPointers selected = builtIn;
  selected.insert(selected.end(), custom.begin(), custom.end());
  size_t missing = 0;
  bool downloading = false;
  // Both figures cover built-in and custom lists together, since the suffix speaks for the whole
  // selection.
  for (const IxoContentBlockingListInfo* l : selected) {
    downloading = downloading || l->downloading;
    missing += l->available ? 0 : 1;
  }
  // A running download hides the count of missing lists, which would be changing while it runs.
  if (downloading) {
    text += kMiddleDot;
    text += I18nString("settings.privacy.contentBlocking.list.downloading");
  } else if (missing > 0) {
    text += kMiddleDot;
    text += I18nFormat("settings.privacy.contentBlocking.summary.notDownloaded",
                       {std::to_wstring(missing)});
  }
  return text;
}

std::wstring ContentBlockingCategoryTitle(IxoContentBlockingCategory category) {
  switch (category) {
    case IxoContentBlockingCategory::kAds:
      return I18nString("settings.privacy.contentBlocking.ruleSets.title.ads");
    case IxoContentBlockingCategory::kCookieBanners:
      return I18nString("settings.privacy.contentBlocking.ruleSets.title.cookies");
    case IxoContentBlockingCategory::kTrackers:
      return I18nString("settings.privacy.contentBlocking.ruleSets.title.trackers");
  }
  return {};
}

// Returns an empty string for a null or empty window.
std::wstring GetWindowTextString(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return {};
  // One more character than the length, for the terminator that GetWindowTextW writes.
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
  const int read = GetWindowTextW(window, buffer.data(), length + 1);
  // The string is built from the count actually copied, because GetWindowTextLengthW may report
  // more than the text really holds.
  return read > 0 ? std::wstring(buffer.data(), static_cast<size_t>(read)) : std::wstring();
}

bool IsFilterListAddress(const std::wstring& trimmed_url) {
  std::wstring lower = trimmed_url;
  for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  std::wstring scheme;
  std::wstring rest;
  if (lower.size() >= 3) {
    const size_t at = lower.find(L"://");
    if (at != std::wstring::npos) {
      scheme = lower.substr(0, at);
      rest = lower.substr(at + 3);
    }
  }
  // The host ends at the first slash, question mark, hash or colon. If none is found, the whole
  // rest is the host.
  const std::wstring host = rest.substr(0, rest.find_first_of(L"/?#:"));
  return (scheme == L"http" || scheme == L"https") && !host.empty() &&
         trimmed_url.find(L' ') == std::wstring::npos;
}

// --- The window -----------------------------------------------------------------------

IxoContentBlockingWindow::IxoContentBlockingWindow(IxoContentBlockingHost* host,
                                                   std::string profile_id,
                                                   IxoContentBlockingCategory category,
                                                   bool enable_category_on_close)
    : host_(host),
      service_(host ? host->ContentBlocking() : nullptr),
      profileId_(std::move(profile_id)),
      category_(category),
      enableCategoryOnClose_(enable_category_on_close) {
  ++g_instanceGeneration;
}

IxoContentBlockingWindow::~IxoContentBlockingWindow() {
  if (service_) service_->RemoveObserver(this);
  // The list keeps a raw pointer to this window, so it is destroyed here, while the window's
  // members still exist.
  list_.reset();
  DeleteBrush(&backgroundBrush_);
  DeleteBrush(&fieldBrush_);
}

// Builds the window without showing it; OpenContentBlockingWindow does that. On false the caller
// still owns the object and drops it.
bool IxoContentBlockingWindow::Create(HWND owner) {
  WindowClassSpec cls;
  cls.className = kWindowClass;
  cls.cursor = IDC_ARROW;
  IxoFrameOptions options;
  options.captionButtons = 1;
  options.captionHeight = 32;
  // Only Tab is left to the frame's dialog handling. Enter and Escape depend on the mode and the
  // focused control, so ControlSubclassProc deals with them.
  options.dialogKeys = kDialogKeyTab;
  if (!IxoFramedWindow::Create(cls, 0, WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                               RECT{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + 100,
                                    CW_USEDEFAULT + 100},
                               owner && IsWindow(owner) ? owner : nullptr,
                               ContentBlockingCategoryTitle(category_).c_str(), options)) {
    LOG(ERROR) << "[ContentBlocking] CreateWindowEx failed err=" << GetLastError();
    return false;
  }
  // Creates the brushes that painting and the edit fields need, so it runs before the controls
  // exist.
  OnFrameStyleChanged();
  SIZE size{};
  // The rectangle given at creation is a placeholder. The outer size is worked out here from the
  // wanted client size, once the window exists and has a DPI to scale by.
  frame().WindowSizeForClient(&size, Scale(kClientWidth), Scale(kClientHeight));
  SetWindowPos(Hwnd(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PlaceOnOwnerMonitor(owner);
  if (service_) service_->AddObserver(this);
  CreateControls();
  SetDialogMode(0);
  // Comes last, so that a notice raised by loading the profile finds the controls and the list in
  // place.
  if (service_) service_->EnsureProfile(profileId_);
  return true;
}

void IxoContentBlockingWindow::CreateControls() {
  // A null key leaves the control without text. A painter of 0 or more turns the button over to
  // the shared owner-draw code; the two kind buttons set BS_OWNERDRAW themselves and are drawn by
  // DrawKindButton.
  struct Spec {
    int id;
    const wchar_t* cls;
    const char* key;
    DWORD style;
    int painter;  // -1: none or the window's own
  };
  const Spec specs[] = {
      {kBlockingUpdateButton, L"BUTTON", "settings.privacy.contentBlocking.ruleSets.update",
       WS_TABSTOP, kButtonSecondary},
      {kBlockingDoneButton, L"BUTTON", "settings.privacy.contentBlocking.ruleSets.done",
       WS_TABSTOP | BS_DEFPUSHBUTTON, kButtonPrimary},
      {kBlockingKindUrlButton, L"BUTTON", "settings.privacy.contentBlocking.customFilter.kind.url",
       WS_TABSTOP | BS_OWNERDRAW, -1},
      {kBlockingKindRulesButton, L"BUTTON",
       "settings.privacy.contentBlocking.customFilter.kind.rules", WS_TABSTOP | BS_OWNERDRAW, -1},
      {kBlockingNameField, L"EDIT", nullptr, WS_TABSTOP | ES_AUTOHSCROLL, -1},
      {kBlockingUrlField, L"EDIT", nullptr, WS_TABSTOP | ES_AUTOHSCROLL, -1},
      {kBlockingRulesField, L"EDIT", nullptr,
       WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, -1},
      {kBlockingAddButton, L"BUTTON", "settings.privacy.contentBlocking.customFilter.add",
       WS_TABSTOP | BS_DEFPUSHBUTTON, kButtonPrimary},
      {kBlockingCancelButton, L"BUTTON", "settings.privacy.contentBlocking.customFilter.cancel",
       WS_TABSTOP, kButtonSecondary},
  };
  // Controls start hidden and 10 by 10 pixels in size: Layout places them and RefreshControls
  // shows those of the current mode.
  for (const Spec& spec : specs) {
    HWND control = CreateWindowExW(0, spec.cls, spec.key ? I18nString(spec.key) : L"",
                                   WS_CHILD | spec.style, 0, 0, 10, 10, Hwnd(),
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)),
                                   GetModuleHandleW(nullptr), nullptr);
    if (!control) continue;
    // The control's id doubles as the subclass id, which is how ControlSubclassProc recognises the
    // rules field. The window pointer travels as the reference data.
    IxoSetWindowSubclass(control, &ControlSubclassProc, spec.id, reinterpret_cast<DWORD_PTR>(this));
    if (spec.painter >= 0) MakeOwnerDrawButton(control, spec.painter);
  }
  SetEditCue(control(kBlockingNameField),
             I18nString("settings.privacy.contentBlocking.customFilter.namePlaceholder"));
  SetEditCue(control(kBlockingUrlField), L"https://example.com/filters.txt");
  for (int id : {kBlockingNameField, kBlockingUrlField, kBlockingRulesField}) {
    ApplyControlTheme(control(id), frame_style().dark);
  }
  ApplyFonts();
  list_ = std::make_unique<IxoContentBlockingList>(this);
  // Has to run before the list's window is created, because it computes listRect_. Layout tests
  // the list's handle, so a list object without a window does no harm at this point.
  Layout();
  WindowClassSpec cls;
  cls.className = kListClass;
  cls.cursor = IDC_ARROW;
  IxoLayerOptions options;
  options.style = WS_TABSTOP;
  options.layered = false;
  options.managedZOrder = false;
  if (list_->Create(cls, Hwnd(), listRect_, options)) {
    list_->SetTooltipsEnabled(true);
    list_->Show();
  } else {
    LOG(ERROR) << "[ContentBlocking] the list could not be created";
    // Without its window the list object is dropped, and the rest of the code tests list_ before
    // use. The window then goes on working without a list.
    list_.reset();
  }
  // Fills the list through its Rebuild, besides setting which controls are visible.
  RefreshControls();
}

// Walks the ids from the update button to the cancel button as one unbroken range, so a new
// control needs an id inside it to get a font. Runs again after a DPI change.
void IxoContentBlockingWindow::ApplyFonts() {
  HFONT ui = fonts().GetUiFont(14, FW_NORMAL);
  HFONT mono = fonts().Get(FontKey{13, FW_NORMAL, L"Consolas"});
  for (int id = kBlockingUpdateButton; id <= kBlockingCancelButton; ++id) {
    SendMessageW(control(id), WM_SETFONT,
                 reinterpret_cast<WPARAM>(id == kBlockingRulesField ? mono : ui), TRUE);
  }
}

// Places the parts of both modes every time, so that switching modes is mostly a matter of
// visibility. With a client of 520 by 580 and a caption of 32 at 96 DPI, the right edge R is 496,
// the heading spans 44 to 72 and the footer starts at 508.
void IxoContentBlockingWindow::Layout() {
  if (!Hwnd()) return;
  RECT c{};
  GetClientRect(Hwnd(), &c);
  const int C = CaptionHeight();
  const int R = c.right - Scale(24);
  headerRect_ = {Scale(24), C + Scale(12), R, C + Scale(40)};
  const std::wstring intro = I18nString("settings.privacy.contentBlocking.ruleSets.intro");
  RECT measure{0, 0, R - Scale(24), 0};
  HDC dc = GetDC(Hwnd());
  HGDIOBJ old = SelectObject(dc, fonts().GetUiFont(14, FW_NORMAL));
  // The intro wraps to a height that depends on the language, so it is measured first. Font and
  // wrapping flags must stay the same as in Paint, or the text would not fit the rectangle
  // reserved for it.
  IxoDrawText(dc, intro.c_str(), static_cast<int>(intro.size()), &measure,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  // The old font goes back in before the device context is released.
  SelectObject(dc, old);
  ReleaseDC(Hwnd(), dc);
  introRect_ = {Scale(24), headerRect_.bottom + Scale(8), R,
                headerRect_.bottom + Scale(8) + (measure.bottom - measure.top)};
  footerRect_ = {c.left, c.bottom - Scale(72), c.right, c.bottom};
  // Reaches 8 units past the right margin, to 504 in the example, while the left edge stays in
  // line with the text.
  listRect_ = {Scale(24), introRect_.bottom + Scale(16), R + Scale(8), footerRect_.top - Scale(8)};
  if (list_ && list_->Hwnd()) list_->SetBounds(listRect_);
  const UINT flags = SWP_NOACTIVATE | SWP_NOZORDER;
  const int F = footerRect_.top;
  SetWindowPos(control(kBlockingUpdateButton), nullptr, Scale(24), F + Scale(20), Scale(168),
               Scale(32), flags);
  SetWindowPos(control(kBlockingDoneButton), nullptr, R - Scale(120), F + Scale(20), Scale(120),
               Scale(32), flags);

  // The custom filter dialog.
  const int H = headerRect_.bottom;
  SetWindowPos(control(kBlockingKindUrlButton), nullptr, Scale(24), H + Scale(16), Scale(96),
               Scale(32), flags);
  SetWindowPos(control(kBlockingKindRulesButton), nullptr, Scale(120), H + Scale(16), Scale(96),
               Scale(32), flags);
  nameLabelRect_ = {Scale(24), H + Scale(64), R, H + Scale(84)};
  const int nameBoxTop = nameLabelRect_.bottom + Scale(6);
  // The field is smaller than the box painted around it. It spans 34 to 486, and the 10 units
  // PaintFieldBox adds on each side bring the box to 24 to 496, flush with the labels. The rules
  // field gets the same edges from 32 to 488 and 8 units.
  SetWindowPos(control(kBlockingNameField), nullptr, Scale(34), nameBoxTop + Scale(6),
               R - Scale(44), Scale(20), flags);
  const int nameBoxBottom = nameBoxTop + Scale(32);
  secondLabelRect_ = {Scale(24), nameBoxBottom + Scale(16), R, nameBoxBottom + Scale(36)};
  const int secondBoxTop = secondLabelRect_.bottom + Scale(6);
  SetWindowPos(control(kBlockingUrlField), nullptr, Scale(34), secondBoxTop + Scale(6),
               R - Scale(44), Scale(20), flags);
  SetWindowPos(control(kBlockingRulesField), nullptr, Scale(32), secondBoxTop + Scale(6),
               R - Scale(40), Scale(158), flags);
  // Height of the box of the visible field, padding included: 20 + 6 + 6 = 32 for the address and
  // 158 + 6 + 6 = 170 for the rules. The error text goes below it, which is why a change of filter
  // kind needs a new layout.
  const int secondHeight = filterKind_ == 0 ? Scale(32) : Scale(170);
  errorRect_ = {Scale(24), secondBoxTop + secondHeight + Scale(12), R, F - Scale(8)};
  SetWindowPos(control(kBlockingAddButton), nullptr, R - Scale(248), F + Scale(20), Scale(120),
               Scale(32), flags);
  SetWindowPos(control(kBlockingCancelButton), nullptr, R - Scale(120), F + Scale(20),
               Scale(120), Scale(32), flags);
  Invalidate();
}

// Derives the state of the controls from the service, the mode, the filter kind and submitting_.
// It can be called at any time after one of these changes. Without a service or a loaded profile,
// state is null, which counts as not downloading and hides the update button.
void IxoContentBlockingWindow::RefreshControls() {
  if (!Hwnd()) return;
  const IxoContentBlockingState* state = service_ ? service_->FindProfile(profileId_) : nullptr;
  const bool downloading = state && IxoContentBlocking::CategoryDownloading(category_, *state);
  const bool listMode = dialogMode_ == 0;
  HWND done = control(kBlockingDoneButton);
  SetWindowTextW(done, I18nString(downloading ? "settings.privacy.contentBlocking.ruleSets.downloading"
                                              : "settings.privacy.contentBlocking.ruleSets.done"));
  // Disabled during a download, so a second click cannot start the same download again.
  EnableWindow(done, !downloading);
  // SW_SHOWNA shows a control without activating it, so a refresh in the background does not
  // disturb the user's focus.
  ShowWindow(done, listMode ? SW_SHOWNA : SW_HIDE);
  HWND update = control(kBlockingUpdateButton);
  // The update button appears only in list mode and when at least one list can be refreshed.
  // During a download it stays visible but disabled.
  const bool refreshable =
      state && listMode && !IxoContentBlocking::ListsToRefresh(category_, *state).empty();
  ShowWindow(update, refreshable ? SW_SHOWNA : SW_HIDE);
  EnableWindow(update, !downloading);
  if (list_ && list_->Hwnd()) {
    if (listMode) {
      list_->Show();
    } else {
      list_->Hide();
    }
    // The list is rebuilt even while hidden, so it is up to date when the form closes.
    list_->Rebuild();
  }
  const bool dialog = !listMode;
  for (int id : {kBlockingKindUrlButton, kBlockingKindRulesButton, kBlockingNameField,
                 kBlockingAddButton, kBlockingCancelButton}) {
    ShowWindow(control(id), dialog ? SW_SHOWNA : SW_HIDE);
  }
  ShowWindow(control(kBlockingUrlField), dialog && filterKind_ == 0 ? SW_SHOWNA : SW_HIDE);
  ShowWindow(control(kBlockingRulesField), dialog && filterKind_ == 1 ? SW_SHOWNA : SW_HIDE);
  EnableWindow(control(kBlockingAddButton), !submitting_);
  ::InvalidateRect(control(kBlockingKindUrlButton), nullptr, TRUE);
  ::InvalidateRect(control(kBlockingKindRulesButton), nullptr, TRUE);
  Invalidate();
}

// Points the open window at another profile or category in place of opening a second one. A form
// that was open is left, and the enable-on-close choice is replaced by the new one.
void IxoContentBlockingWindow::Retarget(const std::string& profile_id,
                                        IxoContentBlockingCategory category,
                                        bool enable_category_on_close) {
  profileId_ = profile_id;
  category_ = category;
  enableCategoryOnClose_ = enable_category_on_close;
  // Otherwise the end of a download started for the earlier category could close the window for
  // the new one.
  closeAfterDownload_ = false;
  SetWindowTextW(Hwnd(), ContentBlockingCategoryTitle(category_).c_str());
  SetDialogMode(0);
  if (service_) service_->EnsureProfile(profileId_);
}

// Notices arrive for every profile, so others are filtered out, as are those that come while the
// window is already closing.
void IxoContentBlockingWindow::OnContentBlockingChanged(const std::string& profile_id) {
  if (!Hwnd() || closeRequested_ || profile_id != profileId_) return;
  RefreshControls();
  const IxoContentBlockingState* state = service_ ? service_->FindProfile(profileId_) : nullptr;
  if (state && closeAfterDownload_ && !IxoContentBlocking::CategoryDownloading(category_, *state)) {
    // Cleared before the result is looked at, so after a failure a later download does not close
    // the window by surprise.
    closeAfterDownload_ = false;
    // A failed download keeps the window open with the list marked.
    if (IxoContentBlocking::ListsToDownload(category_, *state).empty()) RequestClose();
  }
}

// Closes at once when there is no state or nothing left to download. Otherwise it starts the
// download and returns; OnContentBlockingChanged closes the window when the category has finished
// and no list is missing.
void IxoContentBlockingWindow::OnDone() {
  const IxoContentBlockingState* state = service_ ? service_->FindProfile(profileId_) : nullptr;
  if (!state) {
    RequestClose();
    return;
  }
  const std::vector<std::string> ids = IxoContentBlocking::ListsToDownload(category_, *state);
  if (ids.empty()) {
    RequestClose();
    return;
  }
  // Set before the call, so a notice raised from within it already sees the flag.
  closeAfterDownload_ = true;
  service_->DownloadLists(profileId_, ids, nullptr);
}

// Reads the ids again at the click instead of relying on what the button showed. It leaves
// closeAfterDownload_ alone, so an update by itself does not close the window.
void IxoContentBlockingWindow::OnUpdate() {
  const IxoContentBlockingState* state = service_ ? service_->FindProfile(profileId_) : nullptr;
  if (!state) return;
  const std::vector<std::string> ids = IxoContentBlocking::ListsToRefresh(category_, *state);
  if (!ids.empty()) service_->DownloadLists(profileId_, ids, nullptr);
}

void IxoContentBlockingWindow::DownloadList(const std::string& list_id) {
  if (service_) service_->DownloadLists(profileId_, {list_id}, nullptr);
}

// Hides the window now and destroys it later. Callers include a service notice and key handlers of
// child controls; destroying at once would delete this object while they are still running on it.
// closeRequested_ makes repeated calls harmless and tells the opening code not to reuse this
// window.
void IxoContentBlockingWindow::RequestClose() {
  if (closeRequested_ || !Hwnd()) return;
  closeRequested_ = true;
  ShowWindow(Hwnd(), SW_HIDE);
  PostMessageW(Hwnd(), WM_CLOSE, 0, 0);
}

void IxoContentBlockingWindow::ShowListInfo(const std::string& list_id) {
  const IxoContentBlockingState* state = service_ ? service_->FindProfile(profileId_) : nullptr;
  if (!state || state->lists.empty()) return;
  const IxoContentBlockingListInfo* found = nullptr;
  for (const IxoContentBlockingListInfo& l : state->lists) {
    if (l.id == list_id) found = &l;
  }
  if (!found) return;
  // Copied because the prompt below waits for an answer, and the service's state may change in the
  // meantime.
  const IxoContentBlockingListInfo list = *found;
  const std::wstring title = ContentBlockingListTitle(list);
  std::wstring body;
  // Joins the paragraphs with a blank line between them and skips empty ones, so a list without a
  // description does not start with a gap.
  auto add = [&](const std::wstring& paragraph) {
    if (paragraph.empty()) return;
    if (!body.empty()) body += L"\n\n";
    body += paragraph;
  };
  add(ContentBlockingListDescription(list));
  add(Utf8ToWide(list.sourceUrl));
  if (list.downloading) {
    add(I18nString("settings.privacy.contentBlocking.list.downloading"));
  } else if (list.available && list.fetchedAt <= 0) {
    add(I18nString("settings.privacy.contentBlocking.listInfo.builtIn"));
  } else if (list.available) {
    const int64_t at = static_cast<int64_t>(list.fetchedAt);
    add(I18nFormat("settings.privacy.contentBlocking.listInfo.updated",
                   {I18nFormatDate(at, 0) + L" " + I18nFormatDate(at, 2)}));
  } else {
    add(ContentBlockingListStatusText(list));
  }
  if (!list.license.empty()) {
    add(I18nFormat("settings.privacy.contentBlocking.listInfo.license",
                   {Utf8ToWide(list.license)}));
  }
  std::vector<IxoPromptButton> buttons;
  const bool source = !list.homepage.empty();
  if (source) {
    buttons.push_back({I18nString("settings.privacy.contentBlocking.listInfo.source"),
                       kPromptButtonSecondary});
  }
  buttons.push_back(
      {I18nString("settings.privacy.contentBlocking.listInfo.close"), kPromptButtonPrimary});
  // Index of the close button: 1 after a source button, 0 when it stands alone.
  const int close = source ? 1 : 0;
  // Taken into locals because the window itself may be gone when the prompt returns. After
  // ShowPrompt no member is touched.
  const std::string profile = profileId_;
  IxoContentBlockingHost* host = host_;
  const int answer = ShowPrompt(Hwnd(), title.c_str(), body.c_str(), buttons, close, close);
  // Answer 0 means the source button only if there is one; without a homepage, 0 is the close
  // button.
  if (answer == 0 && source && host) host->OpenUrlInProfile(profile, list.homepage);
}

// Mode 0 is the lists, 1 the custom filter form. Entering the form resets its kind, error and
// fields, so text from a cancelled attempt does not return.
void IxoContentBlockingWindow::SetDialogMode(int mode) {
  dialogMode_ = mode;
  if (mode == 1) {
    filterKind_ = 0;
    submitting_ = false;
    errorText_.clear();
    for (int id : {kBlockingNameField, kBlockingUrlField, kBlockingRulesField}) {
      SetWindowTextW(control(id), L"");
    }
    SetWindowTextW(Hwnd(), I18nString("settings.privacy.contentBlocking.customFilter.title"));
  } else {
    SetWindowTextW(Hwnd(), ContentBlockingCategoryTitle(category_).c_str());
  }
  Layout();
  RefreshControls();
  // Focus moves last, after RefreshControls has shown the target and hidden the controls of the
  // other mode.
  if (mode == 1) {
    SetFocus(control(kBlockingNameField));
  } else if (list_ && list_->Hwnd()) {
    SetFocus(list_->Hwnd());
  }
}

// Kind 0 is an address, 1 is typed rules. The text of the field being hidden is kept, so switching
// back finds it again. The error is cleared since it may concern the other field.
void IxoContentBlockingWindow::SetFilterKind(uint8_t kind) {
  filterKind_ = kind;
  errorText_.clear();
  Layout();
  RefreshControls();
  SetFocus(control(kind == 0 ? kBlockingUrlField : kBlockingRulesField));
}

void IxoContentBlockingWindow::SubmitFilter() {
  // Enter in a field gets here without the Add button, so disabling the button is not enough to
  // stop a second submission.
  if (submitting_) return;
  errorText_.clear();
  const std::wstring name = TrimWhitespace(GetWindowTextString(control(kBlockingNameField)));
  const std::wstring url = TrimWhitespace(GetWindowTextString(control(kBlockingUrlField)));
  std::wstring rules = GetWindowTextString(control(kBlockingRulesField));
  // Checks stop at the first problem, the name before the rest. Only the field of the chosen kind
  // is checked, so a half-typed address does not block typed rules.
  if (name.empty()) {
    errorText_ = I18nString("settings.privacy.contentBlocking.customFilter.error.name");
  } else if (filterKind_ == 1 && TrimWhitespace(rules).empty()) {
    errorText_ = I18nString("settings.privacy.contentBlocking.customFilter.error.rules");
  } else if (filterKind_ == 0 && !IsFilterListAddress(url)) {
    errorText_ = I18nString("settings.privacy.contentBlocking.customFilter.error.url");
  }
  if (!errorText_.empty()) {
    Invalidate();
    return;
  }
  submitting_ = true;
  RefreshControls();
  // A multi-line edit control separates lines with "\r\n"; the service gets "\n" alone, so
  // "a\r\nb" becomes "a\nb".
  rules.erase(std::remove(rules.begin(), rules.end(), L'\r'), rules.end());
  const unsigned generation = g_instanceGeneration;
  IxoContentBlockingWindow* self = this;
  auto done = [self, generation](bool ok, const std::string& message) {
    // The answer may come after the window has closed. The pointer is compared with g_instance
    // first, so self is not dereferenced when it is no longer the live window, and the generation
    // rules out a new window at the same address.
    if (g_instance != self || g_instanceGeneration != generation || !self->Hwnd()) return;
    self->submitting_ = false;
    if (ok) {
      self->SetDialogMode(0);
    } else {
      // On failure the form stays open with the typed text, and the refresh enables Add again.
      self->errorText_ = Utf8ToWide(message);
      self->RefreshControls();
    }
  };
  if (!service_) {
    // Takes the same path as a failed answer, which also resets submitting_.
    done(false, "unavailable");
    return;
  }
  // The kind that was not chosen goes out as an empty string, even if its field still holds text.
  service_->AddCustomList(profileId_, WideToUtf8(name), filterKind_ == 0 ? WideToUtf8(url) : "",
                          filterKind_ == 1 ? WideToUtf8(rules) : "", done);
}

// --- Painting ---------------------------------------------------------------------------

void IxoContentBlockingWindow::PaintFieldBox(HDC dc, int id, int horizontal) {
  // The edit controls have no border of their own, so the parent paints the box from the control's
  // real position. The horizontal padding has to match the inset used in Layout: 10 for name and
  // address, 8 for rules.
  HWND field = control(id);
  RECT box = ChildRect(Hwnd(), field);
  box.left -= Scale(horizontal);
  box.right += Scale(horizontal);
  box.top -= Scale(6);
  box.bottom += Scale(6);
  const IxoFrameStyle& style = frame_style();
  FillRoundRect(dc, &box, Scale(4), style.card);
  StrokeRoundRect(dc, &box, Scale(4), style.border, 1);
  // The focused field gets an accent bar along its bottom edge. It moves because the focus notices
  // in WM_COMMAND repaint the window.
  if (GetFocus() == field) {
    RECT bar{box.left + Scale(2), box.bottom - Scale(2), box.right - Scale(2), box.bottom};
    FillRoundRect(dc, &bar, Scale(1), style.accent);
  }
}

void IxoContentBlockingWindow::Paint(HDC dc, const RECT&) {
  const IxoFrameStyle& style = frame_style();
  RECT c{};
  GetClientRect(Hwnd(), &c);
  // Fills the whole client area; WS_CLIPCHILDREN keeps this from painting over the controls and
  // the list.
  FillRect(dc, &c, backgroundBrush_);
  // The caption is painted without text, as the title is drawn as a heading below it.
  PaintCaption(dc, L"");
  SetBkMode(dc, TRANSPARENT);
  const bool dialog = dialogMode_ != 0;
  const std::wstring title =
      dialog ? std::wstring(I18nString("settings.privacy.contentBlocking.customFilter.title"))
             : ContentBlockingCategoryTitle(category_);
  SelectObject(dc, fonts().GetUiFont(20, FW_SEMIBOLD));
  SetTextColor(dc, style.title);
  RECT r = headerRect_;
  IxoDrawText(dc, title.c_str(), static_cast<int>(title.size()), &r,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  HFONT ui = fonts().GetUiFont(14, FW_NORMAL);
  SelectObject(dc, ui);
  if (!dialog) {
    SetTextColor(dc, style.textSecondary);
    const std::wstring intro = I18nString("settings.privacy.contentBlocking.ruleSets.intro");
    r = introRect_;
    IxoDrawText(dc, intro.c_str(), static_cast<int>(intro.size()), &r, DT_WORDBREAK | DT_NOPREFIX);
  } else {
    SetTextColor(dc, style.text);
    const std::wstring name = I18nString("settings.privacy.contentBlocking.customFilter.name");
    r = nameLabelRect_;
    IxoDrawText(dc, name.c_str(), static_cast<int>(name.size()), &r,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    const std::wstring second = I18nString(filterKind_ == 0
                                               ? "settings.privacy.contentBlocking.customFilter.url"
                                               : "settings.privacy.contentBlocking.customFilter.rules");
    r = secondLabelRect_;
    IxoDrawText(dc, second.c_str(), static_cast<int>(second.size()), &r,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    PaintFieldBox(dc, kBlockingNameField, 10);
    if (filterKind_ == 0) {
      PaintFieldBox(dc, kBlockingUrlField, 10);
    } else {
      PaintFieldBox(dc, kBlockingRulesField, 8);
    }
    if (!errorText_.empty()) {
      SelectObject(dc, fonts().GetUiFont(13, FW_NORMAL));
      SetTextColor(dc, style.error);
      r = errorRect_;
      IxoDrawText(dc, errorText_.c_str(), static_cast<int>(errorText_.size()), &r,
                  DT_WORDBREAK | DT_NOPREFIX);
    }
  }
  HBRUSH divider = CreateSolidBrush(style.divider);
  // One physical pixel high at every DPI, since the 1 is not scaled.
  RECT line{footerRect_.left, footerRect_.top, footerRect_.right, footerRect_.top + 1};
  FillRect(dc, &line, divider);
  DeleteObject(divider);
}

void IxoContentBlockingWindow::DrawKindButton(const DRAWITEMSTRUCT* item) {
  // True for the button that matches the chosen kind. With kind 1, the rules button compares false
  // with false and is current, while the address button compares true with false and is not.
  const bool current = (item->CtlID == kBlockingKindUrlButton) == (filterKind_ == 0);
  PaintButton(item->hDC, item->rcItem, GetWindowTextString(item->hwndItem),
              current ? kButtonPrimary : kButtonSecondary, /*hot=*/false,
              (item->itemState & ODS_SELECTED) != 0, (item->itemState & ODS_DISABLED) == 0,
              frame_style(), fonts().GetUiFont(14, FW_NORMAL), dpi());
  if (item->itemState & ODS_FOCUS) {
    RECT ring = item->rcItem;
    InflateRect(&ring, -Scale(2), -Scale(2));
    StrokeRoundRect(item->hDC, &ring, Scale(4), frame_style().text, 1);
  }
}

// --- Messages ---------------------------------------------------------------------------

LRESULT IxoContentBlockingWindow::OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                                  bool* handled) {
  // A case that breaks out of this switch goes on to the base class; one that returns has set
  // handled.
  switch (message) {
    case WM_SIZE:
      // WM_SIZE already arrives while the window is being created, before there is a list or any
      // control to place.
      if (Hwnd() && list_) Layout();
      break;
    case WM_CLOSE:
      *handled = true;
      // The object may delete itself in this call, so nothing after it uses a member.
      Destroy();
      return 0;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // Handled before the shared painter, because their look depends on filterKind_, which that
      // painter does not receive.
      if (item->CtlID == kBlockingKindUrlButton || item->CtlID == kBlockingKindRulesButton) {
        DrawKindButton(item);
        *handled = true;
        return 1;
      }
      if (DrawOwnerButton(item, frame_style(), fonts().GetUiFont(14, FW_NORMAL))) {
        *handled = true;
        return 1;
      }
      break;
    }
    case WM_COMMAND: {
      const int code = HIWORD(wParam);
      // Sent when a field gains or loses focus; the repaint moves the accent bar.
      if (code == EN_SETFOCUS || code == EN_KILLFOCUS) {
        Invalidate();
        break;
      }
      if (code != BN_CLICKED) break;
      switch (LOWORD(wParam)) {
        case kBlockingUpdateButton:
          OnUpdate();
          break;
        case kBlockingDoneButton:
          OnDone();
          break;
        case kBlockingKindUrlButton:
          SetFilterKind(0);
          break;
        case kBlockingKindRulesButton:
          SetFilterKind(1);
          break;
        case kBlockingAddButton:
          SubmitFilter();
          break;
        case kBlockingCancelButton:
          SetDialogMode(0);
          break;
        default:
          return IxoFramedWindow::OnClientMessage(message, wParam, lParam, handled);
      }
      *handled = true;
      return 0;
    }
    case WM_CTLCOLOREDIT: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, frame_style().text);
      SetBkColor(dc, frame_style().card);
      *handled = true;
      // The brush has the card colour, so the field blends into its painted box. The window keeps
      // ownership and replaces the brush when the style changes.
      return reinterpret_cast<LRESULT>(fieldBrush_);
    }
    default:
      break;
  }
  return IxoFramedWindow::OnClientMessage(message, wParam, lParam, handled);
}

LRESULT CALLBACK IxoContentBlockingWindow::ControlSubclassProc(HWND hwnd, UINT message,
                                                               WPARAM wParam, LPARAM lParam,
                                                               UINT_PTR id, DWORD_PTR data) noexcept {
  // An exception must not leave a window procedure. If one is thrown, the second function passes
  // the message on to the default handling.
  return CatchAtWindowBoundary(
      "IxoContentBlockingWindow", message,
      [&]() -> LRESULT {
        if (message == WM_NCDESTROY) {
          // The last message a window gets, so the subclass is removed here and the message is
          // still passed on.
          IxoRemoveWindowSubclass(hwnd, &ControlSubclassProc, id);
          return IxoDefSubclassProc(hwnd, message, wParam, lParam);
        }
        auto* window = reinterpret_cast<IxoContentBlockingWindow*>(data);
        if (window && window->Hwnd()) {
          const bool rules = id == kBlockingRulesField;
          if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
            // Escape works from each control, the rules field included.
            window->OnEscape();
            return 0;
          }
          // Enter clicks the focused button, or submits the form from the name or address field.
          // In the rules field it is left to the control, which starts a new line.
          if (message == WM_KEYDOWN && wParam == VK_RETURN && !rules) {
            wchar_t className[16] = {};
            GetClassNameW(hwnd, className, 16);
            if (_wcsicmp(className, L"Button") == 0) {
              SendMessageW(hwnd, BM_CLICK, 0, 0);
            } else if (window->dialogMode_ == 1) {
              window->SubmitFilter();
            }
            return 0;
          }
          // The key press is followed by a character message, 27 for Escape and 13 for Enter. A
          // single-line edit control would beep at it, so it is swallowed here too.
          if (message == WM_CHAR && (wParam == 27 || (wParam == 13 && !rules))) return 0;
        }
        return IxoDefSubclassProc(hwnd, message, wParam, lParam);
      },
      [&] { return IxoDefSubclassProc(hwnd, message, wParam, lParam); });
}

// Works in two steps: the first Escape leaves the form, the next one closes the window.
void IxoContentBlockingWindow::OnEscape() {
  if (dialogMode_ == 1) {
    SetDialogMode(0);
  } else {
    RequestClose();
  }
}

void IxoContentBlockingWindow::OnFrameStyleChanged() {
  DeleteBrush(&backgroundBrush_);
  DeleteBrush(&fieldBrush_);
  backgroundBrush_ = CreateSolidBrush(frame_style().background);
  fieldBrush_ = CreateSolidBrush(frame_style().card);
  for (int id : {kBlockingNameField, kBlockingUrlField, kBlockingRulesField}) {
    // Create calls this before the fields exist, hence the test.
    if (HWND field = control(id)) ApplyControlTheme(field, frame_style().dark);
  }
  if (list_ && list_->Hwnd()) list_->Invalidate();
  Invalidate();
}

// Fonts come before the layout, which measures the intro with them. The list takes over the new
// DPI before it rebuilds its rows.
void IxoContentBlockingWindow::OnDpiChanged(int oldDpi) {
  IxoFramedWindow::OnDpiChanged(oldDpi);
  ApplyFonts();
  Layout();
  if (list_ && list_->Hwnd()) {
    list_->SyncDpi();
    list_->Rebuild();
  }
}

void IxoContentBlockingWindow::OnDestroy() {
  // Goes first, so the change made by SetCategory below does not call back into a window being
  // torn down.
  if (service_) service_->RemoveObserver(this);
  // Turns the category on if the opener asked for it, it is still off and at least one of its
  // lists is ready. If the user closes without downloading anything usable, it stays off. A window
  // marked as replaced skips this.
  if (!replaced_ && enableCategoryOnClose_ && service_) {
    const IxoContentBlockingState* state = service_->FindProfile(profileId_);
    if (state && !state->CategoryEnabled(category_) &&
        !IxoContentBlocking::CategoryHasNoReadyList(category_, *state)) {
      service_->SetCategory(profileId_, category_, true, nullptr);
    }
  }
  // Later callbacks compare against g_instance, so it is cleared as soon as this window is no
  // longer usable.
  if (g_instance == this) g_instance = nullptr;
  IxoFramedWindow::OnDestroy();
}

// --- Opening ----------------------------------------------------------------------------

void OpenContentBlockingWindow(IxoContentBlockingHost* host, const std::string& profile_id,
                               IxoContentBlockingCategory category, bool enable_category_on_close,
                               HWND owner) {
  if (!host || profile_id.empty()) return;
  // A live window is reused. One that has asked to close is hidden and still waiting for its
  // WM_CLOSE, so it is destroyed now and a new one is made.
  if (g_instance && g_instance->Hwnd() && !g_instance->close_requested()) {
    g_instance->Retarget(profile_id, category, enable_category_on_close);
  } else {
    if (g_instance && g_instance->Hwnd()) {
      // Set before Destroy, because OnDestroy reads it to decide whether to enable the category.
      g_instance->set_replaced();
      g_instance->Destroy();
    }
    auto created = std::make_unique<IxoContentBlockingWindow>(host, profile_id, category,
                                                              enable_category_on_close);
    // On failure the unique pointer deletes the object, and g_instance stays null.
    if (!created->Create(owner)) return;
    // From here the window owns itself: the flag makes it delete itself on destruction, and
    // release gives up the pointer so that it is not deleted twice.
    created->deleteOnDestroy = true;
    g_instance = created.release();
  }
  HWND hwnd = g_instance->Hwnd();
  ShowWindow(hwnd, IsIconic(hwnd) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(hwnd);
  // Focus goes to the list once the window is visible and in front, so the arrow keys work at
  // once.
  if (g_instance->list() && g_instance->list()->Hwnd()) SetFocus(g_instance->list()->Hwnd());
}

// Null also for a window that is hidden and waiting to close, so callers do not treat it as open.
HWND ContentBlockingWindowHandle() {
  return g_instance && g_instance->Hwnd() && !g_instance->close_requested() ? g_instance->Hwnd()
                                                                            : nullptr;
}

// Closes at once, without the posted message. Marking the window as replaced keeps it from
// enabling its category on the way out.
void CloseContentBlockingWindow() {
  if (!g_instance || !g_instance->Hwnd()) return;
  g_instance->set_replaced();
  g_instance->Destroy();
}

// May be null, and unlike the handle above it also returns a window that has already asked to
// close. The pointer is good only until that window is destroyed, so it should not be stored.
IxoContentBlockingWindow* LiveContentBlockingWindow() { return g_instance; }

}  // namespace ixo_client
