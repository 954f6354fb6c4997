// The address fields' subclass procedure (keys, characters, input method,
// mouse and the edit menu) and the suggestion popup's window.
#include "ixo_omnibox_session.h"

#include <commctrl.h>
#include <dwmapi.h>
#include <imm.h>
#include <windowsx.h>

#include <algorithm>

#include "ixo_bookmarks_bar.h"
#include "ixo_edit_cue.h"
#include "ixo_floating_omnibox.h"
#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_menu_model.h"
#include "ixo_omnibox_host.h"
#include "ixo_shapes.h"
#include "ixo_sidebar_area_menu.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_url_display.h"
#include "ixo_window_subclass.h"

namespace ixo_client {

// Handles the messages of the address EDITs and runs the suggestion popup under them.
// AddressFieldProc wraps each field message in an update lock and an exception barrier and passes
// it to FieldMessage, which sends keys to FieldKeyDown and characters to FieldChar; what they
// leave unhandled goes on to the EDIT. The popup's procedure finds the session in its window data
// and forwards painting and mouse input. Both sides work on the same match list, selected row and
// hover state, and the popup must never take the focus, since a field that loses it closes the
// popup.
std::wstring ReadClipboardText(HWND owner);
// Ctrl+V, Shift+Insert and WM_PASTE are all routed here in place of the EDIT's own paste.
void PasteSanitized(HWND edit);
void SelectAllCaretAtStart(HWND edit);

namespace {

constexpr UINT_PTR kFieldSubclassId = 1;
constexpr wchar_t kPopupClass[] = L"IxoOmniboxPopup";

// GetKeyState reports a held key in the top bit of a SHORT, which makes the value negative. It
// gives the state as of the message being handled, not of the moment of the call.
bool KeyDown(int vk) { return GetKeyState(vk) < 0; }

std::wstring TextOf(HWND edit) {
  // The length may exceed what is then copied, so the string is cut to the count GetWindowTextW
  // returns. For "abc" the buffer has 4 characters, the last for the terminator, and is resized to
  // 3.
  const int length = GetWindowTextLengthW(edit);
  std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(edit, text.data(), length + 1)));
  return text;
}

void Selection(HWND edit, DWORD* start, DWORD* end) {
  // The two pointers carry full 32-bit positions; the message's packed return value has just 16
  // bits for each.
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(start), reinterpret_cast<LPARAM>(end));
}

void DeletePreviousWord(HWND edit) {
  DWORD start = 0, end = 0;
  Selection(edit, &start, &end);
  // A selection is deleted as it stands. With a bare caret, the selection is first stretched back
  // to the start of the word, and nothing happens if that is where the caret already is.
  if (start == end) {
    start = static_cast<DWORD>(PreviousWordStart(TextOf(edit), static_cast<int>(end)));
    if (start == end) return;
    SendMessageW(edit, EM_SETSEL, start, end);
  }
  // TRUE makes the deletion undoable, which the edit menu's undo entry relies on.
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
}

LRESULT CALLBACK OmniboxPopupProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  try {
    // The session pointer arrives as the last argument of CreateWindowExW in ShowPopup. A message
    // that comes before it is stored finds null below and gets the default handling.
    if (msg == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lp);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      return DefWindowProcW(hwnd, msg, wp, lp);
    }
    auto* session = reinterpret_cast<IxoOmniboxSession*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!session) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
      case WM_NCDESTROY:
        // Once the pointer is cleared, a later message to this window takes the null branch and
        // does not reach the session.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        break;
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        session->PaintPopup(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
      }
      case WM_ERASEBKGND:
        // Nothing is erased because PaintPopup copies a full picture over the client area; an
        // erase first would show as flicker.
        return 1;
      case WM_MOUSEACTIVATE:
        // A click must not activate the popup: the field would lose the focus, and its
        // WM_KILLFOCUS closes the popup before the click could pick a row.
        return MA_NOACTIVATE;
      case WM_MOUSEMOVE: {
        // A leave request is spent once WM_MOUSELEAVE has been sent, so it is renewed on each
        // move.
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&track);
        session->OnPopupMouseMove(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        return 0;
      }
      case WM_LBUTTONDOWN:
        session->OnPopupClick(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        return 0;
      case WM_MOUSELEAVE:
        // The y value must lie far above the rows, because PopupRowAt truncates toward zero. With
        // a Scale that changes nothing, -1 gives (-1 - 6) / 32 = 0, the first row, while -1000
        // gives -31 and so no row.
        session->OnPopupMouseMove(-1, -1000);
        return 0;
      default:
        break;
    }
  } catch (...) {
    LOG(ERROR) << "[IxoClient] omnibox popup: message " << msg << " failed";
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void RegisterOmniboxPopupClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW wc{sizeof(wc)};
  wc.lpfnWndProc = &OmniboxPopupProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kPopupClass;
  // A class that already exists counts as registered. After any other failure the flag stays false
  // and the next call tries again.
  registered = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

void IxoOmniboxSession::SubclassField(HWND edit) {
  if (!edit || !IsWindow(edit)) return;
  // Asking twice for the same EDIT is harmless: the second call returns here.
  if (std::find(subclassed_.begin(), subclassed_.end(), edit) != subclassed_.end()) return;
  if (!IxoSetWindowSubclass(edit, &AddressFieldProc, kFieldSubclassId,
                            reinterpret_cast<DWORD_PTR>(this))) {
    return;
  }
  // Recorded after the subclass is in place, so that an EDIT whose subclassing failed can be tried
  // again.
  subclassed_.push_back(edit);
}

namespace {

// The one address field whose window updates are locked now.
HWND g_lockedField = nullptr;

// Messages that change the text, selection or caret the field shows: run
// with the field's updates locked, so the change shows once, whole.
bool ChangesFieldText(UINT msg) {
  switch (msg) {
    case EM_REPLACESEL:
    case EM_UNDO:
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_IME_COMPOSITION:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
      return true;
    default:
      return false;
  }
}

// A wider set than ChangesFieldText: these messages lead to an immediate redraw afterwards, but
// the extra ones run without the update lock. A mouse move counts only while the left button is
// held, as it then drags the selection; plain hovering causes no redraw.
bool ChangesFieldShown(UINT msg, WPARAM wp) {
  switch (msg) {
    case EM_SETSEL:
    case WM_SETTEXT:
    case WM_KILLFOCUS:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      return true;
    case WM_MOUSEMOVE:
      return (wp & MK_LBUTTON) != 0;
    default:
      return ChangesFieldText(msg);
  }
}

}  // namespace

LRESULT CALLBACK IxoOmniboxSession::AddressFieldProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                                                     UINT_PTR id, DWORD_PTR data) noexcept {
  auto* self = reinterpret_cast<IxoOmniboxSession*>(data);
  // Comes before the closing test below, so the handle is forgotten and the lock released even
  // while the window is shutting down.
  if (msg == WM_NCDESTROY) {
    if (self) {
      auto& list = self->subclassed_;
      // A handle left in the list would make SubclassField skip a new EDIT that happens to get the
      // same value.
      list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
      if (self->field_ == hwnd) self->field_ = nullptr;
    }
    // A key such as Enter can destroy the field while its own message still holds the lock; it is
    // released here, as the window it names is going away.
    if (g_lockedField == hwnd) {
      LockWindowUpdate(nullptr);
      g_lockedField = nullptr;
    }
    IxoRemoveWindowSubclass(hwnd, &AddressFieldProc, id);
    return IxoDefSubclassProc(hwnd, msg, wp, lp);
  }
  if (!self || self->host_.IsClosing()) return IxoDefSubclassProc(hwnd, msg, wp, lp);
  bool locked = false;
  // Windows lets one window at a time be locked. A message sent from inside another, such as
  // EM_REPLACESEL during WM_CHAR, finds g_lockedField set and leaves both lock and unlock to the
  // outer call.
  if (ChangesFieldText(msg) && !g_lockedField && IsWindowVisible(hwnd) && LockWindowUpdate(hwnd)) {
    g_lockedField = hwnd;
    locked = true;
  }
  LRESULT result = 0;
  try {
    bool handled = false;
    result = self->FieldMessage(hwnd, msg, wp, lp, &handled);
    if (!handled) result = IxoDefSubclassProc(hwnd, msg, wp, lp);
  } catch (...) {
    LOG(ERROR) << "[IxoClient] address field: message " << msg << " failed";
    result = 0;
  }
  // Unlocked before the redraw, because drawing into a locked window does not reach the screen.
  if (locked) {
    LockWindowUpdate(nullptr);
    g_lockedField = nullptr;
  }
  // The message may have destroyed the field, so the handle is tested again before it is redrawn.
  if (ChangesFieldShown(msg, wp) && IsWindow(hwnd)) {
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
  return result;
}

LRESULT IxoOmniboxSession::FieldMessage(HWND edit, UINT msg, WPARAM wp, LPARAM lp, bool* handled) {
  const bool main = edit == field_;
  switch (msg) {
    case WM_SETFOCUS: {
      if (main) OnFieldFocused();
      const LRESULT r = IxoDefSubclassProc(edit, msg, wp, lp);
      // Selecting comes after the EDIT's default focus handling, so that the default cannot change
      // the selection again.
      SelectAllCaretAtStart(edit);
      if (main) host_.NoteFieldFocused();
      *handled = true;
      return r;
    }
    case WM_KILLFOCUS: {
      ClosePopup(true);
      // The other address field may be the one in keyword mode; losing the focus here must not end
      // that.
      if (!keyword_.empty() && keywordField_ == edit) {
        ExitKeywordMode(std::wstring(), false);
        RefreshDisplayText(false);
      }
      const LRESULT r = IxoDefSubclassProc(edit, msg, wp, lp);
      if (main) OnFieldBlurred();
      *handled = true;
      return r;
    }
    case WM_GETDLGCODE:
      *handled = true;
      // Asks dialog-style keyboard navigation to leave Tab, Enter and Escape to the field, where
      // FieldKeyDown gives them their meaning.
      return IxoDefSubclassProc(edit, msg, wp, lp) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      if (FieldKeyDown(edit, wp)) {
        *handled = true;
        return 0;
      }
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+Enter is Enter. The default handling still sees the key, or it
      // would take the Alt's release for a lone tap and enter menu mode.
      if (wp == VK_RETURN && FieldKeyDown(edit, wp) && IsWindow(edit)) {
        *handled = true;
        return IxoDefSubclassProc(edit, msg, wp, lp);
      }
      return 0;
    case WM_CHAR:
      if (FieldChar(edit, wp)) {
        *handled = true;
        return 0;
      }
      return 0;
    case WM_SYSCHAR:
      // Alt+Enter is Enter: no menu beep.
      if (wp == L'\r') {
        *handled = true;
        return 0;
      }
      return 0;
    case WM_IME_STARTCOMPOSITION:
      // An empty field shows its cue, which would stay visible behind the text being composed. The
      // cue is saved and blanked here, and put back when the composition ends.
      if (GetWindowTextLengthW(edit) == 0) {
        wchar_t cue[257] = {};
        if (SendMessageW(edit, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 257) && cue[0]) {
          imeCueField_ = edit;
          imeCueText_ = cue;
          SetEditCue(edit, L"");
        }
      }
      return 0;
    case WM_IME_ENDCOMPOSITION:
      if (imeCueField_ == edit) {
        SetEditCue(edit, imeCueText_.c_str());
        imeCueField_ = nullptr;
        imeCueText_.clear();
      }
      return 0;
    case WM_IME_COMPOSITION: {
      const bool korean = PRIMARYLANGID(LOWORD(GetKeyboardLayout(0))) == 0x12;
      // Without a finished result there is nothing to insert, and under a Korean layout the EDIT
      // keeps handling the message itself.
      if (!(lp & GCS_RESULTSTR) || korean) return 0;
      if (HIMC imc = ImmGetContext(edit)) {
        // The first call returns a size in bytes, not characters: 6 bytes make 3 wchar_t. Error
        // codes are negative and are clamped to 0 before the string is sized.
        const LONG bytes = ImmGetCompositionStringW(imc, GCS_RESULTSTR, nullptr, 0);
        std::wstring result(static_cast<size_t>(std::max<LONG>(bytes, 0)) / sizeof(wchar_t), L'\0');
        if (bytes > 0) ImmGetCompositionStringW(imc, GCS_RESULTSTR, result.data(), bytes);
        ImmReleaseContext(edit, imc);
        SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(result.c_str()));
      }
      deleting_ = false;
      // The result was inserted above, so its bits are removed or the EDIT would insert it a
      // second time. If GCS_COMPSTR was set as well, it remains in rest and the composition that
      // follows is still shown.
      const LPARAM rest = lp & ~static_cast<LPARAM>(GCS_RESULTSTR | GCS_RESULTREADSTR |
                                                   GCS_RESULTCLAUSE | GCS_RESULTREADCLAUSE);
      *handled = true;
      return rest ? IxoDefSubclassProc(edit, msg, wp, rest) : 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      host_.NoteFieldFocused();
      // The first press on the unfocused main field opens the floating bar or, failing that,
      // focuses the field. The press is swallowed, since the EDIT would otherwise place the caret
      // and undo the selection made on focus.
      if (msg == WM_LBUTTONDOWN && main && displayMode_ && GetFocus() != edit) {
        if (!ShowFloatingBar(true)) FocusField();
        *handled = true;
        return 0;
      }
      return 0;
    case WM_LBUTTONDBLCLK: {
      const LRESULT r = IxoDefSubclassProc(edit, msg, wp, lp);
      const std::wstring text = TextOf(edit);
      if (!text.empty() && imeCueField_ != edit) {
        // The low word of the answer is the character index. The EDIT has already selected a word
        // by its own rules, and the range from WordRangeAt replaces that.
        const LRESULT at = SendMessageW(edit, EM_CHARFROMPOS, 0, lp);
        int start = 0, end = 0;
        WordRangeAt(text, LOWORD(at), &start, &end);
        SendMessageW(edit, EM_SETSEL, start, end);
      }
      *handled = true;
      return r;
    }
    case WM_MOUSEMOVE:
      if (main) {
        UpdateHover(true);
        // Armed on every move: a leave spent while the field kept its hover
        // (under the floating bar) would otherwise leave none to come.
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, edit, 0};
        TrackMouseEvent(&track);
      }
      return 0;
    case WM_MOUSELEAVE:
      if (main) UpdateHover(false);
      return 0;
    // Swallowed here so that the EDIT does not see the wheel and default handling does not pass it
    // to the parent window.
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      *handled = true;
      return 0;
    case WM_ERASEBKGND:
      // The buffered paint fills the background.
      *handled = true;
      return 1;
    // If buffering fails, it does so before BeginPaint; the update region is then still there and
    // the EDIT paints directly.
    case WM_PAINT:
      *handled = PaintFieldBuffered(edit);
      return 0;
    // PaintFieldBuffered sends this message to its own field, so it comes back through here: a
    // long address is drawn shortened, anything else by the EDIT.
    case WM_PRINTCLIENT:
      *handled = PrintElidedDisplayText(edit, reinterpret_cast<HDC>(wp));
      return 0;
    case WM_CONTEXTMENU: {
      host_.NoteFieldFocused();
      if (main && displayMode_) SetFocus(edit);
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      // The value -1 means the menu was called from the keyboard and there is no pointer position.
      // The menu then opens a third of the way along the lower edge: x is 400 for a field from 300
      // to 600.
      if (lp == -1) {
        RECT r{};
        GetWindowRect(edit, &r);
        p = {r.left + (r.right - r.left) / 3, r.bottom};
      }
      ShowEditMenu(edit, p);
      *handled = true;
      return 0;
    }
    case WM_CUT:
    case WM_CLEAR:
      // Only the direction of the edit is noted; the EDIT then does the cutting or clearing.
      deleting_ = true;
      return 0;
    case WM_PASTE:
      deleting_ = false;
      PasteSanitized(edit);
      *handled = true;
      return 0;
    default:
      return 0;
  }
}

// The field drawn off screen and copied at once, so that neither the
// background nor a half-drawn text ever shows.
bool IxoOmniboxSession::PaintFieldBuffered(HWND edit) {
  RECT client{};
  GetClientRect(edit, &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  if (width <= 0 || height <= 0) return false;
  // One buffer serves the address fields and is rebuilt when the size differs, so fields of equal
  // size reuse it.
  if (paintBuffer_.width != width || paintBuffer_.height != height || !paintBuffer_.dc) {
    ReleaseDibCanvas(&paintBuffer_);
    CreateDibCanvas(&paintBuffer_, width, height);
  }
  if (!paintBuffer_.dc || !paintBuffer_.pixels) return false;
  HDC mem = paintBuffer_.dc;
  // The EDIT leaves its clipping and font on the DC it prints into; the kept
  // buffer must start each paint whole.
  const int saved = SaveDC(mem);
  SelectClipRgn(mem, nullptr);
  // The parent is asked as the EDIT would ask it, which also sets the text colours on the memory
  // DC before the field prints.
  auto* brush = reinterpret_cast<HBRUSH>(
      SendMessageW(GetParent(edit), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(mem),
                   reinterpret_cast<LPARAM>(edit)));
  FillRect(mem, &client, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
  SendMessageW(edit, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT | PRF_ERASEBKGND);
  if (saved) RestoreDC(mem, saved);
  // GDI may still hold drawing calls in its batch; they must be finished before the pixels are
  // touched directly.
  GdiFlush();
  const size_t count = static_cast<size_t>(width) * height;
  // GDI text and fills do not maintain the alpha byte, so each pixel is made opaque: 0x00F0F0F0
  // becomes 0xFFF0F0F0.
  for (size_t i = 0; i < count; ++i) paintBuffer_.pixels[i] |= 0xFF000000u;
  PAINTSTRUCT ps{};
  // BeginPaint also validates the update region; without it Windows would keep sending WM_PAINT.
  HDC dc = BeginPaint(edit, &ps);
  if (dc) BitBlt(dc, 0, 0, width, height, mem, 0, 0, SRCCOPY);
  EndPaint(edit, &ps);
  return true;
}

// The EDIT cannot elide: an address too wide for the unfocused field would
// stop at its edge as if that were all of it, the host's end that names the
// site cut off. Such a text is printed here shortened, where the EDIT would
// draw it; a text that fits, and every text being edited, is left to the EDIT.
bool IxoOmniboxSession::PrintElidedDisplayText(HWND edit, HDC dc) {
  if (!dc || edit != field_ || !displayMode_ || GetFocus() == edit) return false;
  const std::wstring text = TextOf(edit);
  if (text.empty()) return false;
  RECT format{};
  // The formatting rectangle is the area the EDIT lays its text out in, narrower than the client
  // by its margins. Measuring against it keeps the shortened text where the EDIT's own would be.
  SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  const int available = format.right - format.left;
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0));
  if (available <= 0 || TextWidth(font, text) <= available) return false;
  RECT client{};
  GetClientRect(edit, &client);
  // The shell's colours for the field, as the EDIT asks for them.
  auto* brush = reinterpret_cast<HBRUSH>(SendMessageW(
      GetParent(edit), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit)));
  FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  // Measures on the DC that will draw, with the field's font already selected above; measured
  // earlier, the widths would belong to another font.
  const TextWidthFn width = [dc](std::wstring_view t) { return SingleLineTextWidth(dc, t); };
  const std::wstring shown = ElideDisplayUrl(text, available, width);
  IxoDrawText(dc, shown.c_str(), static_cast<int>(shown.size()), &format,
              DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP);
  if (old) SelectObject(dc, old);
  return true;
}

bool IxoOmniboxSession::FieldKeyDown(HWND edit, WPARAM key) {
  const bool inKeyword = !keyword_.empty() && keywordField_ == edit;
  const bool isFloating = edit == FloatingEdit();
  switch (key) {
    case VK_ESCAPE:
      // The order decides what Escape undoes first: keyword mode, then the floating bar, then an
      // open popup. In the floating bar it therefore closes the bar even with the popup showing.
      // The main field gets its page address back, and any other attached field is emptied.
      if (inKeyword) {
        ExitKeywordMode(std::wstring(), true);
      } else if (isFloating) {
        CloseFloating(true);
      } else if (IsPopupVisible(false)) {
        RestoreTypedText(edit);
        ClosePopup(true);
      } else if (edit == field_) {
        RefreshDisplayText(true);
        host_.FocusPage();
      } else {
        SetWindowTextW(edit, L"");
      }
      return true;
    case VK_RETURN:
      if (inKeyword) {
        SubmitKeywordSearch(edit);
      } else if (selectedRow_ >= 0 && (userSelected_ || MatchesAreFor(typedText_))) {
        OpenMatch(selectedRow_, KeyDown(VK_CONTROL));
      } else {
        ClosePopup(false);
        SubmitTypedText(edit);
      }
      return true;
    case VK_UP:
    case VK_DOWN:
      // With no suggestions the arrow keys keep their normal meaning in the EDIT.
      if (matches_.empty()) return false;
      MoveSelection(key == VK_UP ? -1 : 1);
      return true;
    case VK_TAB:
      if (!IsMainOrFloating(edit) || KeyDown(VK_CONTROL)) return false;
      // Tab is consumed whether or not a keyword match is found, so it never moves the focus out
      // of an address field. Ctrl+Tab was let through above.
      if (!inKeyword) {
        EnterKeywordMode(FindTabKeywordMatch(matches_, selectedRow_, typedText_,
                                             MatchesAreFor(typedText_)));
      }
      return true;
    case VK_DELETE:
      // Shift+Delete is also the EDIT's cut key. It deletes the suggestion when the selected row
      // allows it, and otherwise the EDIT gets the key.
      if (KeyDown(VK_SHIFT) && !KeyDown(VK_CONTROL) && selectedRow_ >= 0 &&
          selectedRow_ < static_cast<int>(matches_.size()) && matches_[selectedRow_].deletable) {
        DeleteMatch(selectedRow_);
        return true;
      }
      deleting_ = true;
      return false;
    default:
      break;
  }
  // The floating bar has the focus, so the shell's tab keys are checked here; they close the bar
  // instead of inserting anything.
  if (isFloating && host_.IsNewOrCloseTabKey(static_cast<UINT>(key))) {
    CloseFloating(true);
    return true;
  }
  if (isFloating && host_.IsOpenLocationKey(static_cast<UINT>(key))) {
    ToggleFloatingLocation();
    return true;
  }
  if (key == VK_INSERT && KeyDown(VK_SHIFT) && !KeyDown(VK_CONTROL)) {
    PasteSanitized(edit);
    return true;
  }
  // A single-line EDIT has no select-all key of its own.
  if (key == 'A' && KeyDown(VK_CONTROL) && !KeyDown(VK_MENU)) {
    SendMessageW(edit, EM_SETSEL, 0, -1);
    return true;
  }
  return false;
}

bool IxoOmniboxSession::FieldChar(HWND edit, WPARAM ch) {
  switch (ch) {
    // Control characters are the letter's code minus 64, so 'T' (84) arrives as 20 and 'W' (87) as
    // 23. These are swallowed because a single-line EDIT would beep at them or do nothing useful.
    case 9: case 10: case 12: case 13: case 20: case 23: case 27: case 1:
      return true;
    default:
      break;
  }
  // Backspace is 8, Ctrl+Backspace 127 and Ctrl+X 24. Any other character that gets this far
  // clears the mark.
  deleting_ = ch == 8 || ch == 127 || ch == 24;
  const bool inKeyword = !keyword_.empty() && keywordField_ == edit;
  // With nothing left to delete, Backspace removes the keyword chip itself and hands its keyword
  // back as text.
  if ((ch == 8 || ch == 127) && inKeyword && GetWindowTextLengthW(edit) == 0) {
    const std::wstring keyword = keyword_;  // Leaving clears it.
    ExitKeywordMode(keyword, true);
    return true;
  }
  // The EDIT has no word deletion for Ctrl+Backspace and would insert character 127 as a visible
  // box.
  if (ch == 127) {
    DeletePreviousWord(edit);
    return true;
  }
  if (ch == 22) {
    PasteSanitized(edit);
    return true;
  }
  if (ch == 32 && IsMainOrFloating(edit) && !inKeyword && !KeyDown(VK_CONTROL) &&
      !KeyDown(VK_MENU)) {
    DWORD start = 0, end = 0;
    Selection(edit, &start, &end);
    const std::wstring text = TextOf(edit);
    // The space has not been inserted yet, so text is what stands before it. With "ab" the caret
    // must be at 2 with nothing selected; at 1 the space is ordinary typing.
    if (start == end && end == text.size()) {
      const int row = FindSpaceKeywordMatch(matches_, userSelected_ ? selectedRow_ : -1, text,
                                            MatchesAreFor(text), KeywordSearchAllowed());
      // Entering keyword mode uses up the space. If no row fits, false is returned and the EDIT
      // inserts it.
      if (EnterKeywordMode(row)) return true;
    }
  }
  return false;
}

void IxoOmniboxSession::ShowEditMenu(HWND edit, POINT screen) {
  DWORD start = 0, end = 0;
  Selection(edit, &start, &end);
  const bool clipboardText = IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE;
  const bool canUndo = SendMessageW(edit, EM_CANUNDO, 0, 0) != 0;
  std::vector<IxoMenuItem> items =
      BuildAddressEditMenu(start != end, GetWindowTextLengthW(edit) > 0, clipboardText, canUndo);
  IxoPalette palette;
  host_.Palette(&palette);
  IxoMenuAnchor anchor;
  anchor.owner = host_.Hwnd();
  anchor.x = screen.x;
  anchor.y = screen.y;
  anchor.palette = &palette;
  const IxoMenuPick pick = ShowMenuModel(items, anchor);
  // The field can be destroyed while the menu is open, and closing the menu without a choice gives
  // an empty id.
  if (!IsWindow(edit) || pick.id.empty()) return;
  if (pick.id == "edit.cut") {
    // The commands are sent as messages so that they pass through FieldMessage: cutting marks a
    // deletion and pasting is sanitized, just as with the keyboard.
    SendMessageW(edit, WM_CUT, 0, 0);
  } else if (pick.id == "edit.undo") {
    SendMessageW(edit, WM_UNDO, 0, 0);
  } else if (pick.id == "edit.copy") {
    SendMessageW(edit, WM_COPY, 0, 0);
  } else if (pick.id == "edit.paste") {
    SendMessageW(edit, WM_PASTE, 0, 0);
  } else if (pick.id == "edit.delete") {
    SendMessageW(edit, WM_CLEAR, 0, 0);
  } else if (pick.id == "edit.selectAll") {
    SendMessageW(edit, EM_SETSEL, 0, -1);
  } else if (pick.id == "edit.pasteAndGo") {
    const std::wstring text = TrimSpacesAndTabs(SanitizePastedText(ReadClipboardText(edit)));
    // Nothing usable on the clipboard leaves the field and its text as they were.
    if (text.empty()) return;
    WriteField(edit, text, static_cast<int>(text.size()), static_cast<int>(text.size()));
    ClosePopup(false);
    if (!keyword_.empty() && keywordField_ == edit) {
      SubmitKeywordSearch(edit);
    } else {
      SubmitTypedText(edit);
    }
  }
}

// --- The popup --------------------------------------------------------------------

void IxoOmniboxSession::ShowPopup() {
  HWND owner = host_.Hwnd();
  HWND edit = FocusedAddressField();
  // The popup hangs under the focused address field, so without one there is no place for it.
  if (!owner || !edit) return;
  if (!popup_) {
    RegisterOmniboxPopupClass();
    // Created once, hidden and 1 by 1, then sized below. It is owned by the shell window, stays
    // off the taskbar and is not activated; the last argument hands this session to the window
    // procedure.
    popup_ = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kPopupClass, L"", WS_POPUP, 0, 0,
                             1, 1, owner, nullptr, GetModuleHandleW(nullptr), this);
    if (!popup_) return;
    const DWORD round = 2;  // DWMWCP_ROUND
    // The result is ignored: a system that does not know the attribute just leaves the corners as
    // they are.
    DwmSetWindowAttribute(popup_, 33, &round, sizeof(round));
  }
  IxoPalette p;
  host_.Palette(&p);
  const COLORREF border = p.border;
  // Set on each show rather than once at creation, so that the border follows a change of palette.
  DwmSetWindowAttribute(popup_, 34, &border, sizeof(border));
  // Each row takes 32 units, with a margin of 6 above and below: three unscaled rows give 12 + 96
  // = 108. Painting, hit testing and DeleteButtonRect use the same 6 and 32, so these must change
  // together.
  const int height = host_.Scale(12) + host_.Scale(32) * static_cast<int>(matches_.size());
  RECT r{};
  RECT pane{};
  if (edit == FloatingEdit() && floating_->Hwnd()) {
    GetWindowRect(floating_->Hwnd(), &r);
  } else if (edit == host_.PaneFieldWindow() && host_.PaneFieldRect(&pane)) {
    r = pane;
  } else {
    GetWindowRect(edit, &r);
    // A plain field gets a popup 8 units wider on either side, but at least 320 wide. Unscaled, a
    // field from 100 to 300 gives max(320, 216) = 320, so the popup runs from 92 to 412.
    const int width = std::max<int>(host_.Scale(320), (r.right - r.left) + host_.Scale(16));
    r.left -= host_.Scale(8);
    r.right = r.left + width;
  }
  const RECT place{r.left, r.bottom + host_.Scale(6), r.right, r.bottom + host_.Scale(6) + height};
  RECT now{};
  GetWindowRect(popup_, &now);
  // Moving an unmoved window still costs a round trip to the window system.
  if (!IsWindowVisible(popup_) || !EqualRect(&now, &place)) {
    SetWindowPos(popup_, HWND_TOP, place.left, place.top, place.right - place.left, height,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
  }
  RedrawWindow(popup_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void IxoOmniboxSession::FollowFieldMove() {
  // An owned popup stays where it was put: placed again, it hangs under the
  // field instead of over the window that moved away from it.
  if (popup_ && IsWindowVisible(popup_)) ShowPopup();
}

RECT IxoOmniboxSession::DeleteButtonRect(int row) const {
  // The button exists only on the hovered row, and only if its match can be deleted. Other rows
  // get an empty rectangle, which PtInRect never hits, so callers need no test of their own.
  if (!popup_ || row < 0 || row >= static_cast<int>(matches_.size()) || row != hoverRow_ ||
      !matches_[row].deletable) {
    return RECT{};
  }
  RECT client{};
  GetClientRect(popup_, &client);
  // Unscaled, row 1 in a popup 400 wide has its top at 38; the 24-unit button is centred in the
  // 32-unit row, giving 366, 42, 390, 66.
  const int top = host_.Scale(6) + host_.Scale(32) * row;
  const int size = host_.Scale(24);
  const int right = client.right - host_.Scale(10);
  const int y = top + (host_.Scale(32) - size) / 2;
  return RECT{right - size, y, right, y + size};
}

void IxoOmniboxSession::PaintPopup(HWND popup, HDC dc) {
  // Repainted on every keystroke into its own 32-bpp canvas: the row shapes
  // stay on the processor rather than binding a Direct2D target each time.
  const ScopedSoftwareShapes software;
  IxoPalette p;
  host_.Palette(&p);
  RECT client{};
  GetClientRect(popup, &client);
  // Painted off screen and copied at once: a keystroke repaints without flicker.
  const int width = std::max<int>(client.right, 1), height = std::max<int>(client.bottom, 1);
  if (popupCanvas_.width != width || popupCanvas_.height != height || !popupCanvas_.dc) {
    ReleaseDibCanvas(&popupCanvas_);
    CreateDibCanvas(&popupCanvas_, width, height);
  }
  HDC mem = popupCanvas_.dc;
  if (!mem) return;
  HBRUSH back = CreateSolidBrush(p.card);
  FillRect(mem, &client, back);
  DeleteObject(back);
  SetBkMode(mem, TRANSPARENT);
  ixo_framework::IxoFramework* framework = host_.Framework();
  const int64_t window = ActiveWindow();
  // Set again below by each row whose favicon the engine still lacks.
  faviconPending_ = false;
  for (int i = 0; i < static_cast<int>(matches_.size()); ++i) {
    const IxoOmniboxMatch& m = matches_[i];
    const int top = host_.Scale(6) + host_.Scale(32) * i;
    RECT row{client.left + host_.Scale(6), top, client.right - host_.Scale(6), top + host_.Scale(32)};
    COLORREF rowColour = p.card;
    if (i == selectedRow_) {
      rowColour = p.pressed;
      FillRoundRect(mem, &row, host_.Scale(6), rowColour);
    } else if (i == hoverRow_) {
      rowColour = p.hover;
      FillRoundRect(mem, &row, host_.Scale(6), rowColour);
    }
    RECT icon{row.left + host_.Scale(4), row.top, row.left + host_.Scale(28), row.bottom};
    bool drewFavicon = false;
    // Only history rows ask for a favicon, and only with an engine and an active window; the rest
    // fall through to a glyph.
    if (framework && window > 0 && !m.url.empty() && m.type.find("history") != std::string::npos) {
      int32_t w = 0, h = 0;
      const uint32_t* pixels =
          framework->GetFaviconPixels(window, WideToUtf8(m.url).c_str(), &w, &h);
      if (pixels && w > 0 && h > 0) {
        const int cx = (icon.left + icon.right) / 2, cy = (icon.top + icon.bottom) / 2;
        RECT box{cx - host_.Scale(8), cy - host_.Scale(8), cx + host_.Scale(8), cy + host_.Scale(8)};
        const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
        // Four bytes a pixel, so 16 by 16 makes 1024 bytes. The width is widened to size_t first,
        // so the product is not computed in 32-bit int on a 64-bit build.
        const std::vector<uint8_t> copy(bytes, bytes + static_cast<size_t>(w) * h * 4);
        DrawFaviconOver(mem, box, copy, w, h, rowColour);
        drewFavicon = true;
      } else {
        faviconPending_ = true;
      }
    }
    if (!drewFavicon) {
      // The first hit wins, so a type containing both "search" and "history" gets the search glyph
      // when no favicon was drawn.
      const wchar_t* glyph = m.type.find("search") != std::string::npos     ? L"\xE721"
                             : m.type.find("bookmark") != std::string::npos ? L"\xE734"
                             : m.type.find("history") != std::string::npos  ? L"\xE81C"
                                                                            : L"\xE774";
      HGDIOBJ old = SelectObject(mem, host_.MediumGlyphFont());
      SetTextColor(mem, p.textSecondary);
      IxoDrawText(mem, glyph, -1, &icon, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
      SelectObject(mem, old);
    }
    const int textStart = icon.right + host_.Scale(6);
    // The right limit of the text moves left as the delete button and then the tab hint take their
    // room. Both must therefore be placed before the text is measured against it.
    int textEnd = row.right - host_.Scale(8);
    const RECT del = DeleteButtonRect(i);
    if (!IsRectEmpty(&del)) {
      if (hoverOnDelete_) FillPill(mem, &del, BlendRgb(p.ink, rowColour, 24));
      HGDIOBJ old = SelectObject(mem, host_.MediumGlyphFont());
      SetTextColor(mem, p.textSecondary);
      RECT g = del;
      IxoDrawText(mem, L"\xE711", -1, &g, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
      SelectObject(mem, old);
      textEnd = del.left - host_.Scale(6);
    }
    if (m.hasTabMatch) {
      const wchar_t* hint = I18nString(splitTarget_ > 0
                                           ? "addressBar.suggestions.addOpenTabToSplitHintCtrl"
                                           : "addressBar.suggestions.switchToOpenTabHintCtrl");
      HGDIOBJ old = SelectObject(mem, host_.SmallTextFont());
      SIZE size{};
      GetTextExtentPoint32W(mem, hint, static_cast<int>(wcslen(hint)), &size);
      // The hint gets at most half of the remaining width, so the suggestion stays readable:
      // between 40 and 340 it can take 150, and a longer hint ends in an ellipsis.
      const int width = std::min<int>(size.cx, (textEnd - textStart) / 2);
      RECT h{textEnd - width, row.top, textEnd, row.bottom};
      SetTextColor(mem, BlendRgb(p.textSecondary, rowColour, 190));
      IxoDrawText(mem, hint, -1, &h,
                  DT_SINGLELINE | DT_RIGHT | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
      SelectObject(mem, old);
      textEnd = h.left - host_.Scale(8);
    }
    const std::wstring& mainText = m.swap ? m.description : m.contents;
    const std::wstring& secondText = m.swap ? m.contents : m.description;
    HGDIOBJ old = SelectObject(mem, host_.TextFont());
    SIZE size{};
    GetTextExtentPoint32W(mem, mainText.c_str(), static_cast<int>(mainText.size()), &size);
    RECT t{textStart, row.top, std::min<int>(textStart + size.cx, textEnd), row.bottom};
    SetTextColor(mem, p.text);
    IxoDrawText(mem, mainText.c_str(), static_cast<int>(mainText.size()), &t,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    // The second text is left out unless more than 16 units remain after the main one. Unscaled, a
    // main text ending at 200 with the limit at 216 shows none, as 216 is not below 216.
    if (!secondText.empty() && t.right + host_.Scale(16) < textEnd) {
      const std::wstring second = L"\x2014 " + secondText;
      RECT s{t.right + host_.Scale(8), row.top, textEnd, row.bottom};
      SetTextColor(mem, p.textSecondary);
      IxoDrawText(mem, second.c_str(), static_cast<int>(second.size()), &s,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    SelectObject(mem, old);
  }
  BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
}

int IxoOmniboxSession::PopupRowAt(int y) const {
  // Truncated: the margin above the first row belongs to it.
  const int row = (y - host_.Scale(6)) / std::max(1, host_.Scale(32));
  // Unscaled with two rows, y = 3 gives row 0 and y = 38 gives row 1, while y = 70 in the bottom
  // margin gives 2, which is past the end and becomes -1.
  return row < 0 || row >= static_cast<int>(matches_.size()) ? -1 : row;
}

void IxoOmniboxSession::OnPopupMouseMove(int x, int y) {
  const int row = PopupRowAt(y);
  const int before = hoverRow_;
  // Stored before DeleteButtonRect is asked, since that answers only for the hovered row.
  hoverRow_ = row;
  const RECT del = DeleteButtonRect(row);
  const POINT p{x, y};
  const bool on = row >= 0 && PtInRect(&del, p);
  // Most moves stay on the same row and button; returning here spares a repaint for each of them.
  if (row == before && on == hoverOnDelete_) return;
  hoverOnDelete_ = on;
  if (popup_) ::InvalidateRect(popup_, nullptr, FALSE);
}

void IxoOmniboxSession::OnPopupClick(int x, int y) {
  const int row = PopupRowAt(y);
  const RECT del = DeleteButtonRect(row);
  const POINT p{x, y};
  // A press off the delete button opens the row, with Ctrl passed along; below the rows, OpenMatch
  // receives -1.
  if (row < 0 || !PtInRect(&del, p)) {
    OpenMatch(row, KeyDown(VK_CONTROL));
    return;
  }
  ixo_framework::IxoFramework* framework = host_.Framework();
  if (framework && ActiveWindow() > 0 && matches_[row].deletable) {
    // The engine is given the match's line value, not the row's position on screen. The list
    // itself is not changed here.
    framework->DeleteSuggestion(ActiveWindow(), matches_[row].line);
  }
}

}  // namespace ixo_client
