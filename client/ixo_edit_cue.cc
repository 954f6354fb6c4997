#include "ixo_edit_cue.h"

#include <algorithm>
#include <string>

#include "ixo_window_boundary.h"
#include "ixo_window_subclass.h"

namespace ixo_client {
namespace {

constexpr UINT kSetCueBanner = 0x1501;  // EM_SETCUEBANNER
constexpr UINT kGetCueBanner = 0x1502;  // EM_GETCUEBANNER
constexpr UINT_PTR kCueSubclassId = 0x1C0E;

struct Cue {
  std::wstring text;
  bool empty = true;
  // Calls into the field still running, and whether it has been destroyed
  // inside one of them (a key that closes its window): the last to return
  // frees this.
  int running = 0;
  bool destroyed = false;
};

COLORREF Halfway(COLORREF a, COLORREF b) {
  return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2,
             (GetBValue(a) + GetBValue(b)) / 2);
}

// Over what the EDIT has just painted (`update`), so no pixel gets the hint
// twice; into `target` when the EDIT printed itself there.
void PaintCue(HWND edit, const Cue& cue, HRGN update, HDC target = nullptr) {
  if (cue.text.empty() || GetWindowTextLengthW(edit) > 0) return;
  HDC dc = target ? target : GetDC(edit);
  if (!dc) return;
  const int saved = target ? SaveDC(dc) : 0;
  if (!target) SelectClipRgn(dc, update);
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)));
  // The parent sets the field's own colours on the DC, as for the EDIT's text.
  HWND parent = GetParent(edit);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  if (parent) {
    SendMessageW(parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                 reinterpret_cast<LPARAM>(edit));
  }
  SetTextColor(dc, Halfway(GetTextColor(dc), GetBkColor(dc)));
  SetBkMode(dc, TRANSPARENT);
  RECT text{};
  SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
  // Behind the caret, which then blinks over the hint as over text.
  const bool focused = !target && GetFocus() == edit;
  if (focused) HideCaret(edit);
  DrawTextW(dc, cue.text.c_str(), static_cast<int>(cue.text.size()), &text,
            DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS | DT_LEFT | DT_TOP);
  if (focused) ShowCaret(edit);
  SelectObject(dc, oldFont);
  if (target) {
    RestoreDC(dc, saved);
  } else {
    ReleaseDC(edit, dc);
  }
}

// Messages after which the field may have gone from empty to filled or back.
bool MayChangeText(UINT message) {
  switch (message) {
    case WM_CHAR:
    case WM_KEYDOWN:
    case WM_SETTEXT:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_REPLACESEL:
    case EM_UNDO:
    case WM_IME_COMPOSITION:
      return true;
    default:
      return false;
  }
}

LRESULT CueCall(HWND edit, UINT message, WPARAM wp, LPARAM lp, Cue* cue) {
  // The painted hint answers for itself, as a control drawing its own does.
  if (message == kGetCueBanner) {
    auto* out = reinterpret_cast<wchar_t*>(wp);
    if (!out || lp <= 0) return FALSE;
    const size_t n = std::min(cue->text.size(), static_cast<size_t>(lp) - 1);
    cue->text.copy(out, n);
    out[n] = L'\0';
    return TRUE;
  }
  if (message == WM_PAINT) {
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    const int kind = update ? GetUpdateRgn(edit, update, FALSE) : ERROR;
    const LRESULT result = IxoDefSubclassProc(edit, message, wp, lp);
    if (!cue->destroyed && kind != ERROR && kind != NULLREGION) PaintCue(edit, *cue, update);
    if (update) DeleteObject(update);
    return result;
  }
  if (message == WM_PRINTCLIENT) {
    // An off-screen picture of the field (a buffered paint) holds the hint too.
    const LRESULT result = IxoDefSubclassProc(edit, message, wp, lp);
    if (!cue->destroyed && (lp & PRF_CLIENT)) {
      PaintCue(edit, *cue, nullptr, reinterpret_cast<HDC>(wp));
    }
    return result;
  }
  const LRESULT result = IxoDefSubclassProc(edit, message, wp, lp);
  // A single-line EDIT repaints itself straight away as it gains or loses
  // the focus, outside WM_PAINT, and so wipes the hint: the next paint draws
  // it again.
  if (!cue->destroyed && (message == WM_SETFOCUS || message == WM_KILLFOCUS) &&
      !cue->text.empty() && GetWindowTextLengthW(edit) == 0) {
    InvalidateRect(edit, nullptr, TRUE);
  }
  if (!cue->destroyed && MayChangeText(message)) {
    const bool empty = GetWindowTextLengthW(edit) == 0;
    if (empty != cue->empty) {
      cue->empty = empty;
      // The EDIT repaints only what its text covered.
      InvalidateRect(edit, nullptr, TRUE);
    }
  }
  return result;
}

LRESULT CALLBACK CueProc(HWND edit, UINT message, WPARAM wp, LPARAM lp, UINT_PTR,
                         DWORD_PTR data) noexcept {
  return CatchAtWindowBoundary(
      "IxoEditCue", message,
      [&]() -> LRESULT {
        auto* cue = reinterpret_cast<Cue*>(data);
        if (message == WM_NCDESTROY) {
          IxoRemoveWindowSubclass(edit, &CueProc, kCueSubclassId);
          cue->destroyed = true;
        }
        ++cue->running;
        const LRESULT result = CueCall(edit, message, wp, lp, cue);
        if (--cue->running == 0 && cue->destroyed) delete cue;
        return result;
      },
      [&] { return IxoDefSubclassProc(edit, message, wp, lp); });
}

}  // namespace

bool SetEditCue(HWND edit, const wchar_t* cue) {
  if (!edit || !IsWindow(edit)) return false;
  const wchar_t* text = cue ? cue : L"";
  // A control that draws its own hint answers TRUE.
  if (SendMessageW(edit, kSetCueBanner, TRUE, reinterpret_cast<LPARAM>(text))) return true;
  DWORD_PTR data = 0;
  Cue* current = nullptr;
  if (IxoGetWindowSubclass(edit, &CueProc, kCueSubclassId, &data)) {
    current = reinterpret_cast<Cue*>(data);
    // Layouts set the same hint again; the field need not repaint for it.
    if (current->text == text) return true;
  } else {
    current = new Cue();
    if (!IxoSetWindowSubclass(edit, &CueProc, kCueSubclassId, reinterpret_cast<DWORD_PTR>(current))) {
      delete current;
      return false;
    }
  }
  current->text = text;
  current->empty = GetWindowTextLengthW(edit) == 0;
  InvalidateRect(edit, nullptr, TRUE);
  return true;
}

}  // namespace ixo_client
