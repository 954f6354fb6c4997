// The omnibox session: the main address field, page state and display text,
// suggestions and their selection, keyword mode and the commits.
#include "ixo_omnibox_session.h"

#include <commctrl.h>
#include <dwmapi.h>

#include <algorithm>

#include "ixo_edit_cue.h"
#include "ixo_floating_omnibox.h"
#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_omnibox_host.h"
#include "ixo_shapes.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_window_subclass.h"

namespace ixo_client {
namespace {

using ixo_framework::IxoFramework;

// The buffer holds one character more than the reported length, for the terminator, and is then
// cut to the count GetWindowTextW returned, so a length that was too high leaves no stray nulls. A
// null or destroyed window reads as empty text, just like an empty field.
std::wstring GetFieldText(HWND edit) {
  if (!edit || !IsWindow(edit)) return std::wstring();
  const int length = GetWindowTextLengthW(edit);
  std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(edit, text.data(), length + 1)));
  return text;
}

// The high bit of GetKeyState makes the value negative while the key is held. It gives the state
// as of the message being handled, so a key released since still counts for the keystroke that
// started the action.
bool KeyDown(int vk) { return GetKeyState(vk) < 0; }

void SetCue(HWND edit, const char* key) {
  SetEditCue(edit, I18nString(key));
}

// Where the address text may run in the address rectangle: after the leading
// decoration (or 12 px in), up to the first trailing one inside it.
RECT TextBounds(const OmniboxFieldGeometry& g, IxoOmniboxHost& host) {
  const RECT& a = g.field;
  int right = a.right;
  // The leftmost qualifying decoration wins, whatever its place in this list. With a field from
  // 100 to 900, a left edge of 860 and another of 820 give a right bound of 820; empty rectangles
  // and those starting outside the field are skipped.
  for (const RECT* r : {&g.extensions, &g.reader, &g.copyLink, &g.siteInfo, &g.trailing}) {
    if (!IsRectEmpty(r) && r->left > a.left && r->left < a.right && r->left < right) right = r->left;
  }
  // The chip takes precedence over the page icon. If it ends at 180 and Scale(8) is 8, the text
  // starts at 188.
  const int left = !IsRectEmpty(&g.chip)       ? g.chip.right + host.Scale(8)
                   : !IsRectEmpty(&g.pageIcon) ? g.pageIcon.right + host.Scale(8)
                                               : a.left + host.Scale(12);
  return RECT{left, a.top, right, a.bottom};
}

}  // namespace

// Returns a copy, because the handle belongs to the clipboard and may not be used after
// CloseClipboard; it is unlocked but not freed for the same reason. A clipboard that can't be
// opened, or that holds no Unicode text, gives an empty string.
std::wstring ReadClipboardText(HWND owner) {
  if (!OpenClipboard(owner)) return std::wstring();
  std::wstring text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      // The size of the block bounds the scan, so data another program stored without a terminator
      // is not read past its end.
      const size_t max = GlobalSize(data) / sizeof(wchar_t);
      size_t n = 0;
      while (n < max && chars[n]) ++n;
      text.assign(chars, n);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

// EM_REPLACESEL puts the text over the selection, and its TRUE lets the user undo the paste. The
// edit reports the change as it does for typing, so OnFieldChanged starts a query for it. When
// nothing is left after sanitizing, the selection stays as it was.
void PasteSanitized(HWND edit) {
  const std::wstring text = SanitizePastedText(ReadClipboardText(edit));
  if (text.empty()) return;
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

// Since the caret ends up at the start, EM_SCROLLCARET brings the beginning of a long address into
// view rather than its tail.
void SelectAllCaretAtStart(HWND edit) {
  const int length = GetWindowTextLengthW(edit);
  // The selection's anchor at the end leaves the caret at the start.
  SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(length), 0);
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

IxoOmniboxSession::IxoOmniboxSession(IxoOmniboxHost& host) : host_(host) {}

IxoOmniboxSession::~IxoOmniboxSession() {
  // The pointer is cleared before the window goes, so that a call to OnFloatingDestroyed during
  // the destruction doesn't take this bar for the open one and start clearing matches and laying
  // out fields in a session that is being torn down.
  if (floating_) {
    IxoFloatingOmnibox* bar = floating_;
    floating_ = nullptr;
    if (HWND hwnd = bar->Hwnd()) DestroyWindow(hwnd);
  }
  // Walks a copy, because OnFloatingDestroyed erases the bar from closingBars_, which would
  // invalidate the iterators of a loop over the member itself.
  for (IxoFloatingOmnibox* bar : std::vector<IxoFloatingOmnibox*>(closingBars_)) {
    if (HWND hwnd = bar->Hwnd(); hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
  }
  if (popup_ && IsWindow(popup_)) DestroyWindow(popup_);
  // The edits can outlive the session, so the subclass comes off those that still exist. The
  // procedure and the id 1 together identify it. Edits of destroyed bars have already left this
  // list through OnFloatingDestroyed.
  for (HWND edit : subclassed_) {
    if (IsWindow(edit)) IxoRemoveWindowSubclass(edit, &AddressFieldProc, 1);
  }
  if (fieldBrush_) DeleteObject(fieldBrush_);
  ReleaseDibCanvas(&popupCanvas_);
  ReleaseDibCanvas(&paintBuffer_);
}

int64_t IxoOmniboxSession::ActiveWindow() { return host_.ActiveBrowserId(); }

HWND IxoOmniboxSession::FloatingEdit() const { return floating_ ? floating_->edit() : nullptr; }

// Answers which of the three address fields has the keyboard: the main one, the floating bar's or
// a pane's. Null means the focus is elsewhere, and callers use that to drop answers and hints that
// have no field to go to.
HWND IxoOmniboxSession::FocusedAddressField() const {
  HWND focus = GetFocus();
  if (!focus) return nullptr;
  if (focus == field_ || focus == FloatingEdit()) return focus;
  if (focus == host_.PaneFieldWindow()) return focus;
  return nullptr;
}

// The window's own field only: the floating bar and a pane's field are not
// the address field the shell paints focused or gives the keys back to.
bool IxoOmniboxSession::HasFocus() { return field_ && GetFocus() == field_; }

bool IxoOmniboxSession::IsPopupVisible(bool) { return popup_ && IsWindowVisible(popup_); }

// --- The main field ---------------------------------------------------------------

void IxoOmniboxSession::CreateField() {
  HWND parent = host_.Hwnd();
  // A second call changes nothing once the field exists.
  if (field_ || !parent) return;
  // The 10 by 10 size is a placeholder. LayoutField below gives the edit its real place, which
  // needs field_ to be set first.
  field_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 10, 10,
                           parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!field_) {
    LOG(ERROR) << "[IxoClient] address field CreateWindowEx failed err=" << GetLastError();
    return;
  }
  if (HFONT font = host_.TextFont()) SendMessageW(field_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  SetCue(field_, "addressBar.configuration.defaultPlaceholder");
  SubclassField(field_);
  LayoutField();
  RefreshDisplayText(true);
}

// Fills the rectangle in both cases; false tells the caller that it is empty and there is no
// address area to test or repaint.
bool IxoOmniboxSession::AddressRect(RECT* out) {
  OmniboxFieldGeometry g;
  host_.FieldGeometry(&g);
  *out = g.field;
  return !IsRectEmpty(out);
}

// Over the address area, and not under a window that covers it (the
// floating bar opened over the field, a menu).
bool IxoOmniboxSession::CursorOverAddressArea() {
  HWND hwnd = host_.Hwnd();
  POINT screen{};
  RECT area{};
  if (!hwnd || !GetCursorPos(&screen) || !AddressRect(&area)) return false;
  // The edit is a child lying over the shell's client area, so a hit on either window counts.
  // Another window on top yields its own handle and ends the test here, although the point may
  // still lie inside the area.
  const HWND under = WindowFromPoint(screen);
  if (under != hwnd && (!field_ || under != field_)) return false;
  POINT client = screen;
  ScreenToClient(hwnd, &client);
  return PtInRect(&area, client) != FALSE;
}

// Centres the edit vertically and leaves room for the keyword chip on the left and the hint on the
// right. With scaling at 1, no decorations and a field from 100 to 900 by 40 to 72, the edit gets
// left 112, top 46, height 20 and width 900 - 0 - 8 - 112 = 780. A chip reserve of 98 moves left
// to 210 and cuts the width to 682.
void IxoOmniboxSession::LayoutField() {
  if (!field_) return;
  OmniboxFieldGeometry g;
  host_.FieldGeometry(&g);
  const RECT& a = g.field;
  const RECT bounds = TextBounds(g, host_);
  const int right = bounds.right;
  const int left = bounds.left + ChipReserve();
  const int height = host_.Scale(20);
  const int top = a.top + ((a.bottom - a.top) - height) / 2;
  // At least one pixel is kept, since chip, hint and buttons together can leave a narrow window
  // with a negative width.
  const int width = std::max(1, right - HintReserve() - host_.Scale(8) - left);
  RECT now{};
  GetWindowRect(field_, &now);
  // GetWindowRect gives screen coordinates while the target is in the parent's client coordinates.
  // Both corners are converted so that the comparison holds and an unchanged layout causes no
  // move; hover and focus changes come through here often.
  MapWindowPoints(nullptr, GetParent(field_), reinterpret_cast<POINT*>(&now), 2);
  if (now.left != left || now.top != top || now.right - now.left != width ||
      now.bottom - now.top != height) {
    // Not its old picture carried along: a layout moves the page next, and
    // the page's move would carry that picture with it where the two meet.
    SetWindowPos(field_, nullptr, left, top, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
  }
}

// SW_SHOWNA shows the field without activating it, so a layout change doesn't take the focus.
void IxoOmniboxSession::ShowField(bool show) {
  if (field_) ShowWindow(field_, show ? SW_SHOWNA : SW_HIDE);
}

// The gap of 8 counts only together with a hint held by this very edit; a field without one gives
// up no width. ChipReserveFor follows the same rule for the keyword chip.
int IxoOmniboxSession::HintReserveFor(HWND edit) const {
  return edit && hintField_ == edit && hintWidth_ > 0 ? hintWidth_ + host_.Scale(8) : 0;
}

int IxoOmniboxSession::ChipReserveFor(HWND edit) const {
  return edit && keywordField_ == edit && !keyword_.empty() && chipWidth_ > 0
             ? chipWidth_ + host_.Scale(8)
             : 0;
}

// Before the edit exists, the answer is the text it would show while unfocused.
std::wstring IxoOmniboxSession::CurrentFieldText() {
  return field_ ? GetFieldText(field_) : DisplayUrl(pageUrl_, host_.AlwaysShowUrlPath());
}

// Must set the same colour twice: the edit paints behind its characters with the background colour
// of the DC and the rest with the returned brush, so two different values would show as a box
// around the text. Null means the edit is not the main field.
HBRUSH IxoOmniboxSession::FieldColors(HDC dc, HWND edit) {
  if (!field_ || edit != field_) return nullptr;
  IxoPalette p;
  host_.ContentPalette(&p);
  // The same hover the shell paints the address area with.
  const COLORREF back = GetFocus() == field_ ? p.card
                        : hovered_           ? BlendRgb(p.ink, p.card, 18)
                                             : p.hoverAlt;
  // The brush belongs to the session and is kept until the colour changes, as this runs for each
  // paint of the edit. The destructor deletes the last one.
  if (!fieldBrush_ || fieldBrushColor_ != back) {
    if (fieldBrush_) DeleteObject(fieldBrush_);
    fieldBrush_ = CreateSolidBrush(back);
    fieldBrushColor_ = back;
  }
  SetTextColor(dc, p.text);
  SetBkColor(dc, back);
  return fieldBrush_;
}

void IxoOmniboxSession::RepaintAddressArea() {
  RECT a{};
  HWND hwnd = host_.Hwnd();
  if (!hwnd || !AddressRect(&a)) return;
  InflateRect(&a, host_.Scale(2), host_.Scale(2));
  ::InvalidateRect(hwnd, &a, FALSE);
}

// A pointer over the shell beside the edit, which may have shrunk from under
// it: the shell never saw it arrive, so it is told to report its leave.
void IxoOmniboxSession::TrackLeaveBesideField() {
  POINT cursor{};
  if (!GetCursorPos(&cursor) || WindowFromPoint(cursor) != host_.Hwnd()) return;
  // TME_LEAVE is a one-shot request that Windows drops once the leave has been reported, which is
  // why UpdateHover asks again even when the hover state stays the same.
  TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, host_.Hwnd(), 0};
  TrackMouseEvent(&track);
}

void IxoOmniboxSession::UpdateHover(bool inside) {
  if (!host_.Hwnd()) return;
  // A leave from the edit onto the address area beside it keeps the hover.
  if (!inside && CursorOverAddressArea()) {
    inside = true;
    TrackLeaveBesideField();
  }
  // Comes after the tracking request above: a pointer moving from the edit to the area beside it
  // changes no state, yet its next leave must still be reported.
  if (inside == hovered_) return;
  hovered_ = inside;
  // The in-field buttons take their room now, before a press that follows
  // the move is placed.
  LayoutField();
  if (hovered_) TrackLeaveBesideField();
  RepaintAddressArea();
  // Erasing makes the edit fetch its brush again through FieldColors, which now picks the new
  // tint.
  if (field_) ::InvalidateRect(field_, nullptr, TRUE);
}

// Writes text on the session's own behalf. SetWindowTextW sends EN_CHANGE before it returns, and
// settingText_ makes OnFieldChanged ignore it, so typedText_ keeps what the user typed and no
// query starts. A selStart of 0 with a selEnd of -1 selects the whole text.
void IxoOmniboxSession::WriteField(HWND edit, const std::wstring& text, int selStart, int selEnd) {
  if (!edit || !IsWindow(edit)) return;
  settingText_ = true;
  SetWindowTextW(edit, text.c_str());
  SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(selStart), selEnd);
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
  settingText_ = false;
}

// Applies a changed chip or hint to the edit that carries it. The edit of a pane matches neither
// branch and is left alone.
void IxoOmniboxSession::RelayoutEdit(HWND edit) {
  if (!edit) return;
  if (edit == field_) {
    LayoutField();
    RepaintAddressArea();
  } else if (floating_ && edit == floating_->edit()) {
    floating_->LayoutEdit();
  }
}

// --- Page state and display text --------------------------------------------------

void IxoOmniboxSession::SetPageState(const std::string* url, int64_t target, bool loading) {
  // Tracks which browser the field speaks for. A target other than the active window is a peek.
  // Say active and target are both 5: a target of 9 sets peek and dismiss, 9 again sets peek
  // alone, and 5 dismisses once more because a peek was left. A change of the active window itself
  // doesn't dismiss, since the target is expected to move with it.
  pageLoading_ = loading;
  const int64_t active = ActiveWindow();
  bool dismiss = false, peek = false;
  if (target < 1) {
    dismiss = active == lastActiveWindow_ && targetIsPeek_ && target != pageTargetWindow_;
  } else if (active != lastActiveWindow_) {
    peek = target != active;
  } else if (target != active) {
    peek = true;
    dismiss = target != pageTargetWindow_;
  } else {
    dismiss = targetIsPeek_ && target != pageTargetWindow_;
  }
  // A focused field still holding the page's address, unedited, follows the
  // page: a page opened from it (Open File on the new tab page) shows its own
  // address there, not the one before it. Text the user typed stays.
  const bool follows = field_ && GetFocus() == field_ && keyword_.empty() &&
                       GetFieldText(field_) == RewriteInternalScheme(pageUrl_);
  // The decisions above compare with the previous state, so these members and pageUrl_ may be
  // overwritten only from here on.
  lastActiveWindow_ = active;
  pageTargetWindow_ = target;
  targetIsPeek_ = peek;
  pageUrl_.clear();
  // Chromium's new tab page ends up at "chrome://new-tab-page..." once
  // "chrome://newtab" has loaded: at either the field stays empty for its cue.
  if (url && !(url->size() >= 15 && url->rfind("chrome://newtab", 0) == 0) &&
      url->rfind("chrome://new-tab-page", 0) != 0) {
    // The tests above use rfind at position 0 as a prefix match, so a trailing slash or path makes
    // no difference. A null url leaves pageUrl_ empty too.
    pageUrl_ = Utf8ToWide(*url);
  }
  if (faviconPending_ && popup_ && IsWindowVisible(popup_)) ::InvalidateRect(popup_, nullptr, FALSE);
  if (dismiss && field_ && GetFocus() == field_) {
    LOG(INFO) << "[IxoClient] omnibox: page target moved to browser " << target
              << " under the field — dismissing";
    // Forced, because the field still has the focus and would otherwise keep its text. What was
    // typed for the previous target is replaced before the keyboard goes to the page.
    RefreshDisplayText(true);
    host_.FocusPage();
    return;
  }
  RefreshDisplayText(/*force=*/follows);
}

// The field has two forms of the same address: the full one while focused and the shorter display
// form otherwise, with displayMode_ recording which is in place. Without force a focused field is
// left alone, as the user may be typing in it.
void IxoOmniboxSession::RefreshDisplayText(bool force) {
  if (!field_) return;
  const bool focused = GetFocus() == field_;
  if (!force && focused) return;
  displayMode_ = !focused;
  const std::wstring text =
      focused ? RewriteInternalScheme(pageUrl_) : DisplayUrl(pageUrl_, host_.AlwaysShowUrlPath());
  // Selected whole in a focused field, so that typing replaces it.
  if (text != GetFieldText(field_)) WriteField(field_, text, 0, focused ? -1 : 0);
}

void IxoOmniboxSession::OnFieldFocused() {
  // Swaps in the full address only if the display form is showing. Text the user typed earlier and
  // left behind has displayMode_ false and survives the return of the focus.
  if (displayMode_) {
    displayMode_ = false;
    WriteField(field_, RewriteInternalScheme(pageUrl_), 0, 0);
  }
  LayoutField();
  RepaintAddressArea();
}

void IxoOmniboxSession::OnFieldBlurred() {
  // Only an unedited address goes back to its display form. Edited text stays, and displayMode_
  // stays false with it, which keeps OnFieldFocused from overwriting it later.
  if (GetFieldText(field_) == RewriteInternalScheme(pageUrl_)) {
    displayMode_ = true;
    const std::wstring shown = DisplayUrl(pageUrl_, host_.AlwaysShowUrlPath());
    WriteField(field_, shown, 0, 0);
  }
  LayoutField();
  RepaintAddressArea();
}

// Puts the full address on the clipboard rather than the shortened one on display. EmptyClipboard
// has to come before SetClipboardData, since it makes the shell window the owner.
void IxoOmniboxSession::CopyLink() {
  HWND hwnd = host_.Hwnd();
  bool copied = false;
  if (hwnd && !pageUrl_.empty() && OpenClipboard(hwnd)) {
    EmptyClipboard();
    const std::wstring text = RewriteInternalScheme(pageUrl_);
    // The extra character is the terminator that CF_UNICODETEXT requires. An address of 20
    // characters takes 21 * 2 = 42 bytes.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
      if (void* data = GlobalLock(memory)) {
        memcpy(data, text.c_str(), bytes);
        GlobalUnlock(memory);
        copied = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
      }
      // Once SetClipboardData succeeds the system owns the block and it must not be freed here;
      // after a failure it is still ours.
      if (!copied) GlobalFree(memory);
    }
    CloseClipboard();
  }
  if (!copied) {
    LOG(WARNING) << "copy link: nothing copied (url empty " << pageUrl_.empty()
                 << ", clipboard error " << GetLastError() << ")";
    return;
  }
  copiedFeedback_ = true;
  // Setting a timer with an id already in use restarts it, so a second copy within the second
  // extends the feedback instead of ending it early.
  SetTimer(hwnd, kTimerCopyFeedback, 1000, nullptr);
  ::InvalidateRect(hwnd, nullptr, FALSE);
}

void IxoOmniboxSession::OnCopyFeedbackTimer() {
  HWND hwnd = host_.Hwnd();
  // Window timers repeat until killed; this makes the feedback end once.
  if (hwnd) KillTimer(hwnd, kTimerCopyFeedback);
  copiedFeedback_ = false;
  if (hwnd) ::InvalidateRect(hwnd, nullptr, FALSE);
}

// --- Suggestions ------------------------------------------------------------------

bool IxoOmniboxSession::MatchesAreFor(const std::wstring& text) const {
  // Spaces and tabs at either end don't count, so matches fetched for "wea" still hold for "wea ".
  // With no answer stored the result is false, even for empty text.
  return !matchesInput_.empty() && TrimSpacesAndTabs(text) == TrimSpacesAndTabs(matchesInput_);
}

void IxoOmniboxSession::OnFieldChanged(HWND edit) {
  if (edit && IsWindow(edit)) RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  IxoFramework* framework = host_.Framework();
  // Lets through changes made by the user in a focused field and stops those WriteField makes.
  if (settingText_ || !framework || !edit || GetFocus() != edit) return;
  typedText_ = GetFieldText(edit);
  inlineText_.clear();
  userSelected_ = false;
  // The flag describes a single change, so it is taken and reset before the early returns below;
  // otherwise the next change would inherit it.
  const bool deleting = deleting_;
  deleting_ = false;
  const int64_t window = ActiveWindow();
  // In keyword mode the text is a query for the chosen engine, so the list and its lookup are
  // switched off until the mode ends.
  if (!keyword_.empty() && keywordField_ == edit) {
    ClearMatches();
    if (window > 0) framework->StopAutocomplete(window);
    return;
  }
  if (typedText_.empty()) {
    ClearMatches();
    // With no bar open, emptying the field also gives up a pending new tab or split. With a bar
    // open both are kept, so the user can clear it, type something else and still get the new tab.
    if (!floating_) {
      floatingForNewTab_ = false;
      splitTarget_ = 0;
    }
    if (window > 0) framework->StopAutocomplete(window);
    return;
  }
  if (window > 0) {
    framework->QueryAutocomplete(window, WideToUtf8(typedText_).c_str(), deleting);
    // Runs before the new answer arrives: the old matches are tested against the new text, so the
    // hint doesn't stay for a keyword that no longer fits.
    UpdateKeywordHint();
  }
}

// Takes an answer only while it still applies: same window, an address field focused, no keyword
// mode and the same typed text.
void IxoOmniboxSession::OnSuggestions(int64_t window, const std::string& json) {
  if (window != ActiveWindow() || !FocusedAddressField() || !keyword_.empty()) return;
  OmniboxAnswer answer = ParseOmniboxAnswer(json);
  // An answer for text typed before the latest keystroke is stale.
  if (TrimSpacesAndTabs(answer.input) != TrimSpacesAndTabs(typedText_)) return;
  // Read before matches_ is replaced, because the index alone can't tell whether the user's row is
  // still the same one in the new list.
  const std::wstring previousKeyword =
      selectedRow_ >= 0 && selectedRow_ < static_cast<int>(matches_.size())
          ? matches_[selectedRow_].keyword
          : std::wstring();
  matches_ = std::move(answer.matches);
  matchesInput_ = answer.input;
  hoverRow_ = -1;
  hoverOnDelete_ = false;
  selectedRow_ = SelectionAfterAnswer(matches_, userSelected_, previousKeyword, selectedRow_);
  // The user's choice lapses if its row has gone, which lets inline completion work again.
  userSelected_ = userSelected_ && selectedRow_ >= 0;
  if (matches_.empty()) {
    ClearMatches();
  } else {
    ShowPopup();
    ApplyInlineCompletion(FocusedAddressField());
  }
  UpdateKeywordHint();
}

// Shows the best completion as selected text after the typed part, so the next keystroke replaces
// it. For typed "wea" and completion "ther" the field reads "weather" with 3 to 7 selected, while
// typedText_ remains "wea".
void IxoOmniboxSession::ApplyInlineCompletion(HWND edit) {
  if (!edit || !IsWindow(edit) || userSelected_ || (!keyword_.empty() && keywordField_ == edit)) {
    return;
  }
  // An input method with an unfinished composition owns that text; rewriting the field now would
  // break it off.
  if (HIMC imc = ImmGetContext(edit)) {
    const LONG pending = ImmGetCompositionStringW(imc, GCS_COMPSTR, nullptr, 0);
    ImmReleaseContext(edit, imc);
    if (pending > 0) return;
  }
  const std::wstring text = GetFieldText(edit);
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const DWORD typedEnd = static_cast<DWORD>(typedText_.size());
  // Two states may be rewritten: the typed text alone with the caret at its end, or an earlier
  // completion still selected in full. In the rest the user has moved the caret or changed the
  // selection, and the field is left as it is.
  const bool plain = text == typedText_ && start == end && end == text.size();
  const bool completed = !inlineText_.empty() && text == typedText_ + inlineText_ &&
                         start == typedEnd && end == text.size();
  if (!plain && !completed) return;
  inlineText_ = InlineCompletionFor(matches_, typedText_);
  const std::wstring full = typedText_ + inlineText_;
  if (full != text) {
    WriteField(edit, full, static_cast<int>(typedEnd), static_cast<int>(full.size()));
  }
}

// Undoes a completion or a row's fill. If the text is already right nothing is written, which
// keeps the user's caret where it was.
void IxoOmniboxSession::RestoreTypedText(HWND edit) {
  inlineText_.clear();
  if (!edit || GetFieldText(edit) == typedText_) return;
  const int end = static_cast<int>(typedText_.size());
  WriteField(edit, typedText_, end, end);
}

void IxoOmniboxSession::MoveSelection(int delta) {
  const int count = static_cast<int>(matches_.size());
  if (count == 0) return;
  // The value -1, no row, is a stop between the last row and the first. With three rows, down from
  // 2 gives 3 and becomes -1; up from -1 gives -2 and becomes 2.
  int next = selectedRow_ + delta;
  if (next < -1) next = count - 1;
  if (next >= count) next = -1;
  selectedRow_ = next;
  userSelected_ = next >= 0;
  if (HWND edit = FocusedAddressField()) {
    if (next >= 0 && !matches_[next].fillIntoEdit.empty()) {
      inlineText_.clear();
      const std::wstring& fill = matches_[next].fillIntoEdit;
      // The fill is not recorded as typed, so stepping on to -1 can bring the user's own text back
      // through RestoreTypedText.
      WriteField(edit, fill, static_cast<int>(fill.size()), static_cast<int>(fill.size()));
    } else if (next < 0) {
      RestoreTypedText(edit);
    }
  }
  if (popup_) ::InvalidateRect(popup_, nullptr, FALSE);
  UpdateKeywordHint();
}

void IxoOmniboxSession::DeleteMatch(int row) {
  IxoFramework* framework = host_.Framework();
  const int64_t window = ActiveWindow();
  if (row < 0 || row >= static_cast<int>(matches_.size()) || !matches_[row].deletable ||
      !framework || window <= 0) {
    return;
  }
  // The suggestion is named by the line it carries, not by its row. matches_ is left unchanged
  // here and is replaced when OnSuggestions takes a new answer.
  framework->DeleteSuggestion(window, matches_[row].line);
}

// Resets the list, the selection and the completion together, since the row indexes mean nothing
// without the matches. The field's text and typedText_ stay. The hint is updated last: with
// matches_ empty it finds no keyword and goes away.
void IxoOmniboxSession::ClearMatches() {
  matches_.clear();
  matchesInput_.clear();
  inlineText_.clear();
  selectedRow_ = hoverRow_ = -1;
  hoverOnDelete_ = userSelected_ = false;
  if (popup_) ShowWindow(popup_, SW_HIDE);
  UpdateKeywordHint();
}

// With stop false this hides the list and leaves a running lookup alone. With stop true it also
// ends the lookup and, if no bar is open, drops the pending new tab or split.
void IxoOmniboxSession::ClosePopup(bool stop) {
  ClearMatches();
  if (!stop) return;
  if (!floating_) {
    floatingForNewTab_ = false;
    splitTarget_ = 0;
  }
  IxoFramework* framework = host_.Framework();
  const int64_t window = ActiveWindow();
  if (framework && window > 0) framework->StopAutocomplete(window);
}

// --- Keyword mode -----------------------------------------------------------------

bool IxoOmniboxSession::KeywordSearchAllowed() {
  IxoFramework* framework = host_.Framework();
  const int64_t window = ActiveWindow();
  return framework && window > 0 && framework->KeywordSearchAllowed(window);
}

int IxoOmniboxSession::TextWidth(HFONT font, const std::wstring& text) {
  HWND hwnd = host_.Hwnd();
  if (text.empty() || !hwnd) return 0;
  HDC dc = GetDC(hwnd);
  if (!dc) return 0;
  // The previous font goes back before the release, as the font belongs to the host and must not
  // stay selected in the DC.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  if (old) SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return size.cx;
}

// Turns a suggestion that names a search engine into the chip in front of the field. False means
// nothing has changed: the focus is in another field, a keyword is already active, or the row is
// out of range or lacks an engine or keyword.
bool IxoOmniboxSession::EnterKeywordMode(int row) {
  HWND edit = FocusedAddressField();
  if (!IsMainOrFloating(edit) || !keyword_.empty() || row < 0 ||
      row >= static_cast<int>(matches_.size()) || matches_[row].engine.empty() ||
      matches_[row].keyword.empty()) {
    return false;
  }
  // A copy, because ClearMatches below empties the list it comes from.
  const IxoOmniboxMatch m = matches_[row];
  // A match with an address passes its contents on as the start of the query; one without starts
  // with an empty field.
  const std::wstring text = m.url.empty() ? std::wstring() : m.contents;
  keywordField_ = edit;
  keyword_ = m.keyword;
  keywordEngine_ = m.engine;
  // The 20 is the inset of 10 on either side that PaintChipAndHint leaves around the name. At
  // scale 1 a name 60 wide gives a chip of 80, and one 200 wide is capped at 140 and gives 160,
  // drawn with an ellipsis.
  chipWidth_ = host_.Scale(20) + std::min(host_.Scale(140), TextWidth(host_.SemiboldFont(), m.engine));
  // The hint is dropped by hand so that the UpdateKeywordHint call inside ClearMatches finds
  // nothing to change. The layouts then run once at the end, after the chip and the text are in
  // place.
  HWND hintHolder = hintField_;
  hintField_ = nullptr;
  hintText_.clear();
  hintWidth_ = 0;
  ClearMatches();
  if (IxoFramework* framework = host_.Framework(); framework && ActiveWindow() > 0) {
    framework->StopAutocomplete(ActiveWindow());
  }
  const int end = static_cast<int>(text.size());
  WriteField(edit, text, end, end);
  SetCue(edit, "addressBar.keywordSearch.queryPlaceholder");
  if (hintHolder && hintHolder != edit) RelayoutEdit(hintHolder);
  RelayoutEdit(edit);
  return true;
}

void IxoOmniboxSession::ExitKeywordMode(const std::wstring& text, bool notify) {
  if (keyword_.empty()) return;
  HWND edit = keywordField_;
  // The mode is ended before the text is written, because OnFieldChanged below returns early while
  // keyword_ is set and would start no query. The state is cleared even if the edit has already
  // gone.
  keywordField_ = nullptr;
  keyword_.clear();
  keywordEngine_.clear();
  chipWidth_ = 0;
  if (edit && IsWindow(edit)) {
    SetCue(edit, "addressBar.configuration.defaultPlaceholder");
    const int end = static_cast<int>(text.size());
    // Written without its own change notice: the one below, once the caret
    // is at the end, starts the single query.
    WriteField(edit, text, end, end);
    if (notify) OnFieldChanged(edit);
    RelayoutEdit(edit);
  }
}

// Works out the hint afresh from the focus, the matches and the selection, and changes the layout
// only if the outcome differs. Anything that affects one of these should call it afterwards.
void IxoOmniboxSession::UpdateKeywordHint() {
  HWND target = FocusedAddressField();
  std::wstring text;
  int width = 0;
  if (IsMainOrFloating(target) && keyword_.empty() && !matches_.empty()) {
    const bool anyText = MatchesAreFor(typedText_);
    const int count = static_cast<int>(matches_.size());
    // The selected row goes first if it can start a keyword search; otherwise the list is searched
    // for a match that can.
    int row = selectedRow_ >= 0 && selectedRow_ < count &&
                      matches_[selectedRow_].IsKeywordCandidate(typedText_, anyText)
                  ? selectedRow_
                  : FindTabKeywordMatch(matches_, -1, typedText_, anyText);
    if (row >= 0) {
      const bool space = FindSpaceKeywordMatch(matches_, userSelected_ ? selectedRow_ : -1,
                                               typedText_, anyText, KeywordSearchAllowed()) >= 0;
      text = I18nFormat(space ? "addressBar.keywordSearch.tabOrSpaceHint"
                              : "addressBar.keywordSearch.tabHint",
                        {matches_[row].engine});
      RECT reference{};
      if (target == field_) {
        AddressRect(&reference);
      } else if (floating_ && floating_->Hwnd()) {
        GetClientRect(floating_->Hwnd(), &reference);
      }
      // The hint gets at most a third of the bar so that room for typing remains: in an area 600
      // wide, a text of 250 is cut to 200.
      width = std::min<int>((reference.right - reference.left) / 3,
                            TextWidth(host_.SmallTextFont(), text));
    }
  }
  HWND holder = text.empty() ? nullptr : target;
  if (holder == hintField_ && text == hintText_ && width == hintWidth_) return;
  HWND before = hintField_;
  // Stored before the layouts below, which read these members to compute the reserve. The previous
  // holder is laid out too, or it would keep the gap for a hint it has lost.
  hintField_ = holder;
  hintText_ = text;
  hintWidth_ = width;
  if (before && before != holder) RelayoutEdit(before);
  if (holder) RelayoutEdit(holder);
}

void IxoOmniboxSession::SubmitKeywordSearch(HWND edit) {
  IxoFramework* framework = host_.Framework();
  const int64_t window = ActiveWindow();
  if (!edit || !framework || window <= 0) return;
  const std::wstring query = TrimSpacesAndTabs(GetFieldText(edit));
  if (query.empty()) return;
  const char* answer = framework->KeywordSearchUrl(window, WideToUtf8(keyword_).c_str(),
                                                   WideToUtf8(query).c_str());
  // A null answer becomes an empty string here, so one test covers both. The user then hears a
  // beep and stays in keyword mode with the query intact.
  const std::string url = answer ? answer : "";
  if (url.empty()) {
    MessageBeep(MB_OK);
    return;
  }
  NavigateTo(url);
}

void IxoOmniboxSession::OpenEngineHome(int row) {
  IxoFramework* framework = host_.Framework();
  const int64_t window = ActiveWindow();
  if (!framework || window <= 0 || row < 0 || row >= static_cast<int>(matches_.size()) ||
      matches_[row].keyword.empty()) {
    return;
  }
  const std::string keyword = WideToUtf8(matches_[row].keyword);
  // A search address is requested with the keyword itself as the query, just to have an address
  // from which OriginOfUrl can take the engine's home.
  const char* answer = framework->KeywordSearchUrl(window, keyword.c_str(), keyword.c_str());
  const std::string origin = OriginOfUrl(answer ? answer : "");
  if (origin.empty()) {
    MessageBeep(MB_OK);
    return;
  }
  ClearMatches();
  NavigateTo(origin);
}

// Draws in the space that the chip and hint reserves keep clear of the edit. The rectangle must
// therefore come from the same bounds the edit was laid out with.
void IxoOmniboxSession::PaintChipAndHint(HDC dc, const RECT& r, const IxoPalette& p, HWND edit) {
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  if (!keyword_.empty() && keywordField_ == edit) {
    const int middle = (r.top + r.bottom) / 2;
    // The chip is 24 high and centred: around a middle of 56 at scale 1 it runs from 44 to 68.
    RECT chip{r.left, middle - host_.Scale(12), r.left + chipWidth_, middle + host_.Scale(12)};
    COLORREF brand = 0;
    const bool branded = KeywordBrandColor(keyword_, &brand);
    FillPill(dc, &chip, branded ? brand : p.accent);
    HGDIOBJ old = SelectObject(dc, host_.SemiboldFont());
    SetTextColor(dc, branded ? RGB(255, 255, 255) : p.onAccent);
    RECT text{chip.left + host_.Scale(10), chip.top, chip.right - host_.Scale(10), chip.bottom};
    IxoDrawText(dc, keywordEngine_.c_str(), -1, &text,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
  }
  if (hintField_ == edit && !hintText_.empty()) {
    RECT hint{r.right - hintWidth_, r.top, r.right, r.bottom};
    HGDIOBJ old = SelectObject(dc, host_.SmallTextFont());
    SetTextColor(dc, p.textSecondary);
    IxoDrawText(dc, hintText_.c_str(), -1, &hint,
                DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
  }
  SetBkMode(dc, oldMode);
}

void IxoOmniboxSession::PaintFieldDecorations(HDC dc, HWND edit) {
  if (!field_ || edit != field_) return;
  const bool chip = !keyword_.empty() && keywordField_ == field_;
  const bool hint = hintField_ == field_ && !hintText_.empty();
  if (!chip && !hint) return;
  OmniboxFieldGeometry g;
  host_.FieldGeometry(&g);
  const RECT bounds = TextBounds(g, host_);
  // The inset of 8 on the right matches LayoutField. At scale 1, bounds ending at 900 put a hint
  // 100 wide at 792 to 892, while the edit ends at 900 - 108 - 8 = 784, which leaves a gap of 8
  // between them.
  RECT r{bounds.left, g.field.top, std::max<int>(bounds.left + 1, bounds.right - host_.Scale(8)),
         g.field.bottom};
  IxoPalette p;
  host_.ContentPalette(&p);
  PaintChipAndHint(dc, r, p, field_);
}

// --- Commits ----------------------------------------------------------------------

void IxoOmniboxSession::ReportNewTab(int64_t window, int index, int64_t tab) {
  // After a failed creation the callers pass index -1 and tab 0, and both go to the host
  // unchanged.
  host_.PlaceNewTab(window, index);
  host_.NoteOpenedTab(window, static_cast<ixo_framework::TabId>(tab));
}

namespace {

// The active tab's id and index in the window, {0, -1} when none.
std::pair<ixo_framework::TabId, int> ActiveTabOf(IxoFramework* framework, int64_t window) {
  const ixo_framework::EngineWindowRecord* record = framework->GetWindowSnapshot(window, true);
  if (!record) return {0, -1};
  for (uint64_t i = 0; i < record->tab_count; ++i) {
    // The index comes from the tab's own record and not from its position in the array; the two
    // lookups below do the same.
    if (record->tabs[i].active) return {record->tabs[i].tab_id, record->tabs[i].index};
  }
  return {0, -1};
}

int IndexOfTab(IxoFramework* framework, int64_t window, ixo_framework::TabId tab) {
  const ixo_framework::EngineWindowRecord* record = framework->GetWindowSnapshot(window, true);
  // The record is tested in the loop condition, so an unknown window falls through to -1, the same
  // as an unknown tab.
  for (uint64_t i = 0; record && i < record->tab_count; ++i) {
    if (record->tabs[i].tab_id == tab) return record->tabs[i].index;
  }
  return -1;
}

ixo_framework::TabId TabAtIndex(IxoFramework* framework, int64_t window, int index) {
  const ixo_framework::EngineWindowRecord* record = framework->GetWindowSnapshot(window, true);
  for (uint64_t i = 0; record && i < record->tab_count; ++i) {
    if (record->tabs[i].index == index) return record->tabs[i].tab_id;
  }
  return 0;
}

}  // namespace

void IxoOmniboxSession::ReportActiveTab(int64_t window) {
  IxoFramework* framework = host_.Framework();
  if (!framework) return;
  // Both values come from one snapshot, so the id and the index belong to the same tab.
  const auto [tab, index] = ActiveTabOf(framework, window);
  ReportNewTab(window, index, tab);
}

// Returns the browser a commit should load in, or 0 to drop it. If the field was showing peek 9
// and the host now reports 5, the text was meant for a page that has gone, so it is not loaded
// into the window behind; the field returns to its page address.
int64_t IxoOmniboxSession::ResolveSubmissionTarget() {
  int64_t target = 0;
  host_.FocusedWindowId(&target);
  if (targetIsPeek_ && target != pageTargetWindow_) {
    LOG(INFO) << "[IxoClient] omnibox: presented peek " << pageTargetWindow_
              << " is gone — dropping the submission";
    RefreshDisplayText(true);
    host_.FocusPage();
    return 0;
  }
  return target;
}

// Opens the text in a new tab and leaves the user on the current one. False means the text was
// loaded nowhere, and the callers then go on with an ordinary commit.
bool IxoOmniboxSession::OpenInBackgroundTab(const std::wstring& text) {
  IxoFramework* framework = host_.Framework();
  const int64_t window = ActiveWindow();
  if (!framework || window <= 0 || text.empty()) return false;
  // Looked up before OpenTab, after which the active tab may be the new one.
  const ixo_framework::TabId previous = ActiveTabOf(framework, window).first;
  if (previous <= 0) return false;
  ixo_framework::TabId opened = 0;
  framework->OpenTab(&opened, window, "");
  if (opened < 1) return false;
  // NavigateWindow takes a window, not a tab, so the load has to come before the previous tab is
  // activated again; the other way round it would replace the user's page.
  framework->NavigateWindow(window, WideToUtf8(text).c_str());
  framework->ActivateTab(window, previous);
  ReportNewTab(window, IndexOfTab(framework, window, opened), opened);
  return true;
}

void IxoOmniboxSession::FinishAndFocusPage() {
  // The split target is handed over first, because CloseFloating resets it. An ordinary commit
  // passes 0. The page is focused here rather than by CloseFloating, which does nothing when no
  // bar is open.
  host_.WatchPendingTab(splitTarget_);
  splitTarget_ = 0;
  CloseFloating(false);
  host_.FocusPage();
}

void IxoOmniboxSession::SubmitTypedText(HWND edit) {
  IxoFramework* framework = host_.Framework();
  if (!edit || !IsWindow(edit) || !framework) return;
  const std::wstring text = TrimSpacesAndTabs(GetFieldText(edit));
  if (text.empty()) return;
  // Ctrl opens a background tab, but Ctrl with Alt doesn't, since AltGr on many keyboards reports
  // both. OpenInBackgroundTab stands last because it acts: the cheaper conditions must have held
  // before a tab is opened.
  if (KeyDown(VK_CONTROL) && !KeyDown(VK_MENU) && !host_.IsBusy() && splitTarget_ < 1 &&
      edit != host_.PaneFieldWindow() && OpenInBackgroundTab(text)) {
    floatingForNewTab_ = false;
    FinishAndFocusPage();
    RefreshDisplayText(true);
    return;
  }
  host_.DismissPanePage();
  const int64_t window = ActiveWindow();
  if (window < 1) return;
  int64_t target = window;
  // In this branch target stays the window itself, so the navigation below lands in the tab just
  // created. The flag is reset at once so that the next commit doesn't open another tab.
  if (floatingForNewTab_ || host_.IsBusy()) {
    floatingForNewTab_ = false;
    const int index = framework->NewTab(window, "");
    ReportNewTab(window, index, index >= 0 ? TabAtIndex(framework, window, index) : 0);
  } else {
    target = ResolveSubmissionTarget();
    if (target == 0) return;
  }
  if (target == window) host_.DismissActiveTabSurface();
  framework->NavigateWindow(target, WideToUtf8(text).c_str());
  FinishAndFocusPage();
}

void IxoOmniboxSession::OpenMatch(int row, bool ctrl) {
  IxoFramework* framework = host_.Framework();
  if (!framework || row < 0 || row >= static_cast<int>(matches_.size())) return;
  // Copied, since ClosePopup and ClearMatches empty the list while the match is still needed.
  const IxoOmniboxMatch m = matches_[row];
  // A row that names an engine but has no address leads to the engine's home page.
  if (!m.engine.empty() && m.url.empty()) {
    OpenEngineHome(row);
    return;
  }
  const std::wstring destination = m.url.empty() ? m.fillIntoEdit : m.url;
  // A match that already has an open tab is left out here and handled by the disposition below.
  if (ctrl && !m.hasTabMatch && !host_.IsBusy() && splitTarget_ < 1 &&
      FocusedAddressField() != host_.PaneFieldWindow() && !destination.empty() &&
      OpenInBackgroundTab(destination)) {
    floatingForNewTab_ = false;
    ClosePopup(true);
    FinishAndFocusPage();
    RefreshDisplayText(true);
    return;
  }
  const bool newTab = floatingForNewTab_ || host_.IsBusy();
  floatingForNewTab_ = false;
  const int64_t window = ActiveWindow();
  if (window < 1) return;
  // Ctrl on a match with an open tab gives 2 and takes precedence over a pending new tab, which
  // gives 1. In the remaining case it stays 0, after checking that the target still exists.
  int disposition = 0;
  if (ctrl && m.hasTabMatch) {
    disposition = 2;
  } else if (newTab) {
    disposition = 1;
  } else {
    const int64_t target = ResolveSubmissionTarget();
    if (target == 0) {
      ClosePopup(true);
      return;
    }
    // The target is a peek. OpenSuggestion below works on the active window, so the peek is loaded
    // by address instead.
    if (target != window) {
      framework->NavigateWindow(target, WideToUtf8(destination).c_str());
      ClosePopup(true);
      FinishAndFocusPage();
      return;
    }
    host_.DismissActiveTabSurface();
  }
  const bool opened = framework->OpenSuggestion(window, m.line, disposition);
  // OpenSuggestion reports success but not which tab it made, so the tab now active is looked up
  // and reported.
  if (disposition == 1 && opened) ReportActiveTab(window);
  ClearMatches();
  FinishAndFocusPage();
}

// Loads an address made by a keyword search or an engine's home. Unlike SubmitTypedText it takes a
// finished address, and it ends keyword mode even if the submission is dropped.
void IxoOmniboxSession::NavigateTo(const std::string& url) {
  IxoFramework* framework = host_.Framework();
  const int64_t window = ActiveWindow();
  if (!framework || window < 1) return;
  host_.DismissPanePage();
  int64_t target = window;
  if (floatingForNewTab_ || host_.IsBusy()) {
    floatingForNewTab_ = false;
    const int index = framework->NewTab(window, "");
    ReportNewTab(window, index, index >= 0 ? TabAtIndex(framework, window, index) : 0);
    host_.DismissActiveTabSurface();
  } else {
    target = ResolveSubmissionTarget();
    if (target == 0) {
      ExitKeywordMode(std::wstring(), false);
      RefreshDisplayText(true);
      return;
    }
    if (target == window) host_.DismissActiveTabSurface();
  }
  framework->NavigateWindow(target, url.c_str());
  // Leaves keyword mode before the bar closes and without notice, so that emptying the field
  // starts no query.
  ExitKeywordMode(std::wstring(), false);
  RefreshDisplayText(true);
  FinishAndFocusPage();
}

void IxoOmniboxSession::NewTabCommand() {
  if (host_.NewTabOpensAddressField()) {
    // The first argument makes the command a toggle: given again while the bar is visible, it
    // closes it.
    OpenFloating(true, true);
    return;
  }
  IxoFramework* framework = host_.Framework();
  const int64_t window = ActiveWindow();
  if (!framework || window <= 0) return;
  const int index = framework->NewTab(window, "");
  ReportNewTab(window, index, index >= 0 ? TabAtIndex(framework, window, index) : 0);
}

// --- Focus and the floating bar ---------------------------------------------------

bool IxoOmniboxSession::FocusField() {
  // A hidden field can't usefully take the focus, so the caller is told and the focus stays where
  // it is.
  if (!field_ || !IsWindowVisible(field_)) return false;
  SetFocus(field_);
  SelectAllCaretAtStart(field_);
  return true;
}

void IxoOmniboxSession::BeginEdit() {
  if (!ShowFloatingBar(true)) FocusField();
}

void IxoOmniboxSession::ScheduleFocus() {
  // The zero delay lets messages already waiting go first, so the focus is set after whatever they
  // do to it. Requests made before the timer fires merge into one, as they share an id.
  if (HWND hwnd = host_.Hwnd()) SetTimer(hwnd, kTimerFieldFocus, 0, nullptr);
}

void IxoOmniboxSession::OnFocusTimer() {
  HWND hwnd = host_.Hwnd();
  if (hwnd) KillTimer(hwnd, kTimerFieldFocus);
  HWND foreground = GetForegroundWindow();
  // While the host is busy the floating bar opens instead of focusing the field, provided the
  // shell is visible and it, or a window it owns, is in the foreground. Otherwise the bar would
  // come up while the user works in another program.
  if (host_.IsBusy() && hwnd && IsWindowVisible(hwnd) && !IsIconic(hwnd) &&
      (foreground == hwnd || (foreground && GetWindow(foreground, GW_OWNER) == hwnd))) {
    OpenFloating(false, true);
    return;
  }
  FocusField();
}

bool IxoOmniboxSession::ShowFloatingBar(bool requireAnchor) {
  RECT field{}, client{};
  if (requireAnchor && !host_.FloatingFieldAnchor(&field, &client)) return false;
  OpenFloating(false, false);
  // Tells whether a bar is visible now, so one that was already open counts as success. BeginEdit
  // falls back to the main field when this is false.
  return floating_ && floating_->Hwnd() && IsWindowVisible(floating_->Hwnd());
}

void IxoOmniboxSession::OpenFloating(bool toggle, bool forNewTab) {
  // A visible bar is reused: toggle closes it, otherwise it gets the focus and keeps its text and
  // mode.
  if (floating_ && floating_->Hwnd() && IsWindowVisible(floating_->Hwnd())) {
    if (toggle) {
      CloseFloating(true);
    } else if (floating_->edit()) {
      SetFocus(floating_->edit());
    }
    return;
  }
  HWND hwnd = host_.Hwnd();
  RECT content{};
  if (!hwnd || !host_.ContentScreenRect(&content)) return;
  // The bar and the main field share the matches, the keyword and the typed text, so what is left
  // from the main field is cleared before the bar exists.
  ClearMatches();
  if (!floating_) {
    floatingForNewTab_ = false;
    splitTarget_ = 0;
  }
  IxoFramework* framework = host_.Framework();
  if (framework && ActiveWindow() > 0) framework->StopAutocomplete(ActiveWindow());
  ExitKeywordMode(std::wstring(), false);
  RefreshDisplayText(true);
  typedText_.clear();
  RECT field{}, client{};
  // A bar for a new tab is not tied to the page's address field, so it gets no anchor and, further
  // down, no prefilled address.
  const bool anchored = !forNewTab && host_.FloatingFieldAnchor(&field, &client);
  floating_ = IxoFloatingOmnibox::Create(this, hwnd, content, anchored ? &field : nullptr,
                                         anchored ? &client : nullptr);
  // Set after the resets above and only if a bar was created, so a failed attempt can't turn the
  // next commit into a new tab.
  floatingForNewTab_ = floating_ && forNewTab;
  floatingShowsPage_ = false;
  if (floating_ && !forNewTab) PrefillFloating();
}

bool IxoOmniboxSession::OpenFloatingForSplit(int target) {
  if (!host_.NewTabOpensAddressField()) return false;
  // A bar still open is closed first, because OpenFloating would merely focus it and keep its
  // text. The split target is set last, as closing a bar resets it.
  CloseFloating(false);
  OpenFloating(false, true);
  splitTarget_ = floating_ ? target : 0;
  return true;
}

void IxoOmniboxSession::PrefillFloating() {
  HWND edit = FloatingEdit();
  if (!edit) return;
  floatingShowsPage_ = true;
  // The address put in here was not typed. With typedText_ empty a late answer for earlier text no
  // longer matches, and WriteField keeps the prefill from starting a query.
  typedText_.clear();
  WriteField(edit, RewriteInternalScheme(pageUrl_), 0, 0);
  SelectAllCaretAtStart(edit);
  floating_->LayoutEdit();
}

void IxoOmniboxSession::CloseFloating(bool focusPage) {
  if (!floating_) return;
  IxoFloatingOmnibox* bar = floating_;
  // Cleared first, so that the calls below, and OnFloatingDestroyed if closing leads to it, no
  // longer see this bar as the open one or lay out its edit.
  floating_ = nullptr;
  floatingShowsPage_ = false;
  if (!keyword_.empty() && keywordField_ == bar->edit()) ExitKeywordMode(std::wstring(), false);
  if (hintField_ == bar->edit()) {
    hintField_ = nullptr;
    hintText_.clear();
    hintWidth_ = 0;
  }
  ClearMatches();
  floatingForNewTab_ = false;
  splitTarget_ = 0;
  IxoFramework* framework = host_.Framework();
  if (framework && ActiveWindow() > 0) framework->StopAutocomplete(ActiveWindow());
  // Recorded before Close, because the bar may outlive this call. OnFloatingDestroyed takes it off
  // the list, and the destructor destroys the bars that are still on it.
  closingBars_.push_back(bar);
  bar->Close();
  if (focusPage) host_.FocusPage();
  // The bar covered the field: whether the pointer is still over it decides
  // the tint, not the last leave the field saw.
  UpdateHover(false);
}

// If the bar already shows the page's address it closes. Otherwise a bar opened for a new tab is
// turned into one for the current page: the pending new tab and split are dropped and the address
// is filled in.
void IxoOmniboxSession::ToggleFloatingLocation() {
  if (!floating_) return;
  if (floatingShowsPage_) {
    CloseFloating(true);
    return;
  }
  ClearMatches();
  IxoFramework* framework = host_.Framework();
  if (framework && ActiveWindow() > 0) framework->StopAutocomplete(ActiveWindow());
  ExitKeywordMode(std::wstring(), false);
  floatingForNewTab_ = false;
  splitTarget_ = 0;
  PrefillFloating();
}

void IxoOmniboxSession::OnFloatingDismissRequested() { CloseFloating(false); }

void IxoOmniboxSession::OnFloatingDestroyed(IxoFloatingOmnibox* bar) {
  // Read first, because the edit's handle is the key by which the leftover state below is found.
  HWND edit = bar ? bar->edit() : nullptr;
  closingBars_.erase(std::remove(closingBars_.begin(), closingBars_.end(), bar), closingBars_.end());
  // True if the window went away without CloseFloating, which clears floating_ beforehand. The
  // cleanup it would have done is then made up for here.
  if (bar == floating_) {
    floating_ = nullptr;
    floatingShowsPage_ = false;
    ClearMatches();
    floatingForNewTab_ = false;
    splitTarget_ = 0;
    IxoFramework* framework = host_.Framework();
    if (framework && ActiveWindow() > 0) framework->StopAutocomplete(ActiveWindow());
  }
  // The members are reset directly instead of through ExitKeywordMode, which would write to an
  // edit that is going away.
  if (edit && keywordField_ == edit) {
    keywordField_ = nullptr;
    keyword_.clear();
    keywordEngine_.clear();
    chipWidth_ = 0;
  }
  if (edit && hintField_ == edit) {
    hintField_ = nullptr;
    hintText_.clear();
    hintWidth_ = 0;
  }
  // Windows can give the handle to a new window later, so it must not stay in the list the
  // destructor walks.
  subclassed_.erase(std::remove(subclassed_.begin(), subclassed_.end(), edit), subclassed_.end());
}

// --- The shell's messages ---------------------------------------------------------

bool IxoOmniboxSession::HandleShellMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  // True means the message was dealt with and result is set; false leaves result untouched and the
  // message to the shell.
  switch (msg) {
    case WM_COMMAND:
      // For a control's notification lp is its handle and the high word of wp the code, so notices
      // from other children pass by.
      if (field_ && reinterpret_cast<HWND>(lp) == field_ && HIWORD(wp) == EN_CHANGE) {
        OnFieldChanged(field_);
        *result = 0;
        return true;
      }
      return false;
    case WM_CTLCOLOREDIT:
      if (field_ && reinterpret_cast<HWND>(lp) == field_) {
        *result = reinterpret_cast<LRESULT>(FieldColors(reinterpret_cast<HDC>(wp), field_));
        return true;
      }
      return false;
    case WM_TIMER:
      if (wp == kTimerCopyFeedback) {
        OnCopyFeedbackTimer();
      } else if (wp == kTimerFieldFocus) {
        OnFocusTimer();
      } else {
        // Timers with other ids belong to the shell.
        return false;
      }
      *result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace ixo_client
