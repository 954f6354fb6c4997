// The sync setup window's input: the short message dispatcher and its
// handlers, the pointer and keys over the page's buttons and rows, the
// keyboard focus ring, and the recovery-code field with its own keys.
#include "ixo_sync_setup_window.h"

#include <commctrl.h>

#include <algorithm>

#include "ixo_edit_cue.h"
#include "ixo_hit_rect_automation.h"
#include "ixo_i18n.h"
#include "ixo_window_boundary.h"
#include "ixo_window_subclass.h"

namespace ixo_client {

LRESULT CALLBACK SyncSetupFieldProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR id, DWORD_PTR data) noexcept;

// Messages ------------------------------------------------------------------

LRESULT IxoSyncSetupWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                      bool* handled) noexcept {
  // The method is noexcept, so an exception that got past this call would end the process. The
  // second function supplies the answer when the first one fails.
  return CatchAtWindowBoundary(
      "IxoSyncSetupWindow", message,
      [&] { return IxoFramedWindow::OnMessage(message, wParam, lParam, handled); },
      [&]() -> LRESULT {
        // A failed close keeps the window (its rules may forbid closing);
        // anything else gets the default handling.
        *handled = message == WM_CLOSE;
        return 0;
      });
}

LRESULT IxoSyncSetupWindow::OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                            bool* handled) {
  switch (message) {
    case WM_CLOSE: return OnCloseMessage(handled);
    case kMsgRunAction: return OnRunActionMessage(wParam, handled);
    case WM_SIZE: return OnClientSize();
    case WM_SETFOCUS: return OnFocusIn(handled);
    case WM_COMMAND: return OnFieldCommand(wParam, lParam, handled);
    case WM_SETCURSOR: return OnSetCursor(lParam, handled);
    case WM_CTLCOLOREDIT: return OnFieldColour(wParam, lParam, handled);
    default: return IxoFramedWindow::OnClientMessage(message, wParam, lParam, handled);
  }
}

LRESULT IxoSyncSetupWindow::OnCloseMessage(bool* handled) {
  // Consumed always: the default handling would destroy the window.
  *handled = true;
  // Escape takes the same route, both from the frame and from the recovery-code field, so the
  // closing rules are kept in one place.
  CloseIfAllowed();
  return 0;
}

LRESULT IxoSyncSetupWindow::OnRunActionMessage(WPARAM action, bool* handled) {
  *handled = true;
  // The number is a hit rectangle id, such as 16000, the same as OnLButtonUp passes on.
  RunAction(static_cast<int>(action));
  return 0;
}

// The frame's own size handling follows.
LRESULT IxoSyncSetupWindow::OnClientSize() {
  if (Hwnd()) Relayout();
  return 0;
}

LRESULT IxoSyncSetupWindow::OnFocusIn(bool* handled) {
  // Windows gives the focus to the window itself when it is activated; on a code entry page it is
  // passed on to the field so that typing works at once. While a button has the focus ring,
  // focusId_ is set and the focus must stay here, or Tab could never leave the field.
  if (focusId_ < 0 && IsRecoveryCodeEntryPage(page_) && field_) {
    SetFocus(field_);
    *handled = true;
  }
  return 0;
}

LRESULT IxoSyncSetupWindow::OnFieldCommand(WPARAM wParam, LPARAM lParam, bool* handled) {
  // The test for a null field_ matters: menu and accelerator commands carry a zero lParam, which
  // would otherwise equal a field not yet created.
  if (LOWORD(wParam) != kFieldId || reinterpret_cast<HWND>(lParam) != field_ || !field_) return 0;
  if (HIWORD(wParam) == EN_CHANGE) {
    // The error belonged to the old text. Relayout follows because LayoutInput enables the submit
    // button only when the field has text.
    inputError_.clear();
    Relayout();
    Invalidate();
  } else if (HIWORD(wParam) == EN_SETFOCUS && focusId_ >= 0) {
    // Reached when the field is clicked while a button holds the ring: the ring is dropped so that
    // only one place shows the focus. Code that moves the focus to the field itself sets focusId_
    // to -1 first, which makes this branch do nothing.
    focusId_ = -1;
    NotifyHitRectFocus(this, -1, false);
    Invalidate();
  }
  *handled = true;
  return 0;
}

// The hand over the help link.
LRESULT IxoSyncSetupWindow::OnSetCursor(LPARAM lParam, bool* handled) {
  const int hover = hover_index();
  // The hover index may be older than the rectangles, which Relayout rebuilds, so it is checked
  // against their present number. Id 5000 is button 5 times 1000, the link LayoutInput adds on the
  // entering page.
  if (LOWORD(lParam) != HTCLIENT || hover < 0 || hover >= static_cast<int>(HitRects().size()) ||
      HitRects()[hover].id != 5000) {
    return 0;
  }
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
  *handled = true;
  return TRUE;
}

LRESULT IxoSyncSetupWindow::OnFieldColour(WPARAM wParam, LPARAM lParam, bool* handled) {
  if (reinterpret_cast<HWND>(lParam) != field_ || !field_) return 0;
  HDC dc = reinterpret_cast<HDC>(wParam);
  // The text background is set here because the returned brush fills only the rest of the field.
  // Windows does not take over that brush, so it must live as long as the field.
  SetTextColor(dc, frame_style().text);
  SetBkColor(dc, frame_style().card);
  *handled = true;
  return reinterpret_cast<LRESULT>(fieldBrush_);
}

void IxoSyncSetupWindow::OnHoverChanged(int, int) { Invalidate(); }

void IxoSyncSetupWindow::OnDpiChanged(int) {
  // An EDIT keeps the font it was last sent, so a change of DPI has to send it again.
  ApplyFieldFont();
  Relayout();
}

void IxoSyncSetupWindow::OnLButtonUp(int hitIndex, POINT) {
  if (hitIndex < 0 || hitIndex >= static_cast<int>(HitRects().size())) return;
  const HitRect& hit = HitRects()[hitIndex];
  if (!hit.enabled) return;
  // The id is copied because hit refers into the list of rectangles, and what runs next can reach
  // Relayout, which clears that list.
  const int id = hit.id;
  if (focusId_ >= 0) ClearFocusRing();
  RunAction(id);
}

bool IxoSyncSetupWindow::OnKeyDown(UINT virtualKey) {
  if (virtualKey == VK_TAB) {
    MoveKeyboardFocus(GetKeyState(VK_SHIFT) < 0);
    return true;
  }
  if (virtualKey == VK_RETURN || virtualKey == VK_SPACE) {
    // With a ring on an enabled button, Enter and Space both press it. Otherwise Space is reported
    // as not handled, while Enter goes on to the frame.
    if (focusId_ >= 0) {
      const HitRect* hit = FindHitRect(focusId_);
      if (hit && hit->enabled) {
        RunAction(focusId_);
        return true;
      }
    }
    if (virtualKey == VK_SPACE) return false;
  }
  return IxoFramedWindow::OnKeyDown(virtualKey);
}

void IxoSyncSetupWindow::OnEscape() { CloseIfAllowed(); }

void IxoSyncSetupWindow::OnEnter() {
  if (IsRecoveryCodeEntryPage(page_)) {
    SubmitRecoveryCode();
  } else if (page_ == introduction) {
    StartBootstrap();
  }
}

// The keyboard focus ----------------------------------------------------------

void IxoSyncSetupWindow::MoveKeyboardFocus(bool backward) {
  // Stands for the field in the tab order. It must differ from -1, which means no focus ring, and
  // from the ids, which are not negative.
  constexpr int kField = -2;
  std::vector<int> order;
  if (IsRecoveryCodeEntryPage(page_) && field_) order.push_back(kField);
  for (const HitRect& r : HitRects()) {
    // Ids below 1000 belong to profile rows that are fixed: their kind is 0, so local 2 gets id 2.
    // They have nothing to choose and are passed over.
    if (r.enabled && r.id >= 1000) order.push_back(r.id);
  }
  if (order.empty()) return;
  const int current = field_ && GetFocus() == field_ ? kField : focusId_;
  const auto at = std::find(order.begin(), order.end(), current);
  int next;
  if (at == order.end()) {
    next = backward ? order.back() : order.front();
  } else {
    const int i = static_cast<int>(at - order.begin());
    const int n = static_cast<int>(order.size());
    // Going back adds n - 1 instead of subtracting 1, so the index cannot turn negative: with
    // three entries, back from 0 gives (0 + 2) % 3 = 2, and forward from 2 gives 3 % 3 = 0.
    next = order[(i + (backward ? n - 1 : 1)) % n];
  }
  if (next == kField) {
    focusId_ = -1;
    SetFocus(field_);
    NotifyHitRectFocus(this, -1, false);
  } else {
    // Set before SetFocus, because OnFocusIn runs inside that call and would send the focus
    // straight back to the field if focusId_ were still -1.
    focusId_ = next;
    SetFocus(Hwnd());
    int index = -1;
    for (size_t i = 0; i < HitRects().size(); ++i) {
      if (HitRects()[i].id == next) {
        index = static_cast<int>(i);
        break;
      }
    }
    NotifyHitRectFocus(this, index, true);
  }
  Invalidate();
}

void IxoSyncSetupWindow::ClearFocusRing() {
  focusId_ = -1;
  NotifyHitRectFocus(this, -1, false);
  if (IsRecoveryCodeEntryPage(page_) && field_ && GetFocus() != field_) SetFocus(field_);
  Invalidate();
}

// The recovery-code field -----------------------------------------------------

void IxoSyncSetupWindow::EnsureRecoveryCodeField() {
  // Can be called again at no cost: an existing field is kept.
  if (field_ || !Hwnd()) return;
  field_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL | ES_UPPERCASE,
                           0, 0, 10, 10, Hwnd(), reinterpret_cast<HMENU>(kFieldId),
                           GetModuleHandleW(nullptr), nullptr);
  if (!field_) return;
  IxoSetWindowSubclass(field_, &SyncSetupFieldProc, kFieldId, reinterpret_cast<DWORD_PTR>(this));
  ApplyFieldFont();
  SetEditCue(field_, I18nString("sync.setup.enter.placeholder"));
  ApplyControlTheme(field_, frame_style().dark);
}

void IxoSyncSetupWindow::ApplyFieldFont() {
  if (field_) SendMessageW(field_, WM_SETFONT, reinterpret_cast<WPARAM>(CodeFont()), TRUE);
}

LRESULT CALLBACK SyncSetupFieldProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR id, DWORD_PTR data) noexcept {
  return CatchAtWindowBoundary(
      "IxoSyncSetupWindow", message,
      [&]() -> LRESULT {
        // The last message the field gets: the subclass takes itself off here and does not use the
        // window pointer, then lets the default handling finish.
        if (message == WM_NCDESTROY) {
          IxoRemoveWindowSubclass(hwnd, &SyncSetupFieldProc, id);
          return IxoDefSubclassProc(hwnd, message, wParam, lParam);
        }
        auto* window = reinterpret_cast<IxoSyncSetupWindow*>(data);
        return window->OnFieldKey(hwnd, message, wParam, lParam);
      },
      [&] { return IxoDefSubclassProc(hwnd, message, wParam, lParam); });
}

LRESULT IxoSyncSetupWindow::OnFieldKey(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) {
        SubmitRecoveryCode();
        return 0;
      }
      if (wParam == VK_ESCAPE) {
        // The window may be gone when this returns; touch nothing after it.
        CloseIfAllowed();
        return 0;
      }
      if (wParam == VK_TAB) {
        MoveKeyboardFocus(GetKeyState(VK_SHIFT) < 0);
        return 0;
      }
      // A plain EDIT selects nothing on Ctrl+A.
      if (wParam == 'A' && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0) {
        SendMessageW(field, EM_SETSEL, 0, -1);
        return 0;
      }
      break;
    case WM_CHAR:
      // Ctrl+A's character, after the selection above.
      if (wParam == L'\t' || wParam == L'\r' || wParam == 27 || wParam == 1) return 0;
      break;
    default:
      break;
  }
  return IxoDefSubclassProc(field, message, wParam, lParam);
}

}  // namespace ixo_client
