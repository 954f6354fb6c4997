// The history page's input: the pointer on its header, rows and card, the
// wheel, its keys, the two fields' own keys and colours, and the row and
// source menus. Each handler reads the stored layout and changes the page
// through its operations.
#include "ixo_history_page.h"
#include "ixo_clipboard_text.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <exception>

#include "ixo_history_page_internal.h"
#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_text_conversion.h"
#include "ixo_themed_menu.h"
#include "ixo_window_effects.h"

namespace ixo_client {

using namespace history_page;

// --- The page's own window.

LRESULT IxoHistoryPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                  bool* handled) noexcept {
  // The function is noexcept, so an exception that left it would end the process. A failed message
  // is logged and reported as handled with result 0, which keeps default handling from running on
  // top of half-done work.
  try {
    switch (message) {
      case WM_COMMAND: return OnCommand(wParam, handled);
      case WM_CTLCOLOREDIT: return OnEditColour(reinterpret_cast<HDC>(wParam), handled);
      case WM_RBUTTONUP: return OnRowButtonUp(message, lParam, handled);
      case WM_MBUTTONUP: return OnRowButtonUp(message, lParam, handled);
      default: break;
    }
    return IxoLayerWindow::OnMessage(message, wParam, lParam, handled);
  } catch (const std::exception& e) {
    LOG(ERROR) << "[IxoHistoryPage] message " << message << " failed: " << e.what();
  } catch (...) {
    LOG(ERROR) << "[IxoHistoryPage] message " << message << " failed";
  }
  *handled = true;
  return 0;
}

// Debounces typing in the two fields: a change starts the 350 ms wait and marks the fields as
// pending, and OnTimerFired commits them once it has passed. Texts set by SetWindowTextW arrive
// here too, which is why code that fills a field and reloads by itself calls StopFieldsTimer
// afterwards.
LRESULT IxoHistoryPage::OnCommand(WPARAM wParam, bool* handled) {
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == EN_CHANGE && (id == kSearchId || id == kWebsiteId)) {
    SetTimer(debounceTimerId_, 350, false);
    fieldsPending_ = true;
    *handled = true;
  }
  return 0;
}

LRESULT IxoHistoryPage::OnEditColour(HDC dc, bool* handled) {
  // Leaves *handled alone, so the caller's default colours apply while there is no shell to take a
  // palette from.
  if (!shell_) return 0;
  IxoPalette p;
  ResolvePalette(&p);
  SetTextColor(dc, p.text);
  SetBkColor(dc, p.pressed);
  // The system uses the returned brush after this call and does not free it, so the page keeps it.
  // It is replaced when the palette's colour changes, and the old one is deleted first, or each
  // theme change would leak a GDI object.
  if (!editBrush_ || editBrushColour_ != p.pressed) {
    if (editBrush_) DeleteObject(editBrush_);
    editBrush_ = CreateSolidBrush(p.pressed);
    editBrushColour_ = p.pressed;
  }
  *handled = true;
  return reinterpret_cast<LRESULT>(editBrush_);
}

// The right button opens a row's menu; the middle one opens a visit in a new tab.
LRESULT IxoHistoryPage::OnRowButtonUp(UINT message, LPARAM lParam, bool* handled) {
  *handled = true;
  // While the context card is open, the rows beneath it do not react to these buttons.
  if (contextOpen_) return 0;
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  const int row = RowAtPoint(p);
  // The negative test must come first, since it guards the index into rows_. Day headers have
  // neither a menu nor an address to open.
  if (row < 0 || rows_[row].kind == kHistoryRowDay) return 0;
  if (message == WM_RBUTTONUP) {
    ShowRowMenu(row, p);
  } else if (rows_[row].kind != kHistoryRowArchive) {
    OpenUrl(rows_[row].Url(), true);
  }
  return 0;
}

// Window procedure of both fields. It finds the page through the window's user data, offers the
// message to OnEditMessage, and passes what that leaves unhandled to the control's former
// procedure. A message that arrives without a page pointer gets the system default.
LRESULT CALLBACK IxoHistoryPage::EditProc(HWND hwnd, UINT message, WPARAM wParam,
                                          LPARAM lParam) noexcept {
  auto* page = reinterpret_cast<IxoHistoryPage*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!page) return DefWindowProcW(hwnd, message, wParam, lParam);
  Edit& edit = hwnd == page->search_.hwnd ? page->search_ : page->website_;
  WNDPROC previous = edit.previous ? edit.previous : DefWindowProcW;
  try {
    bool handled = false;
    const LRESULT result = page->OnEditMessage(hwnd, edit, previous, message, wParam, &handled);
    if (handled) return result;
  } catch (const std::exception& e) {
    LOG(ERROR) << "[IxoHistoryPage] field message " << message << " failed: " << e.what();
  } catch (...) {
    // Unlike in OnMessage, a failure here falls through to the control's own procedure, so the
    // field goes on working as a plain edit.
    LOG(ERROR) << "[IxoHistoryPage] field message " << message << " failed";
  }
  const bool repaint = IsEditRepaintMessage(message, wParam);
  const LRESULT result = CallWindowProcW(previous, hwnd, message, wParam, lParam);
  // An EDIT control also draws outside WM_PAINT, for instance while typing. Invalidating it brings
  // a WM_PAINT that goes through the page's own painting. The message may have destroyed the
  // window, hence the test.
  if (repaint && IsWindow(hwnd)) ::InvalidateRect(hwnd, nullptr, FALSE);
  return result;
}

LRESULT IxoHistoryPage::OnEditMessage(HWND hwnd, Edit& edit, WNDPROC previous, UINT message,
                                      WPARAM wParam, bool* handled) {
  // Returns with *handled still false, so the control treats the message itself.
  if (!shell_) return 0;
  *handled = true;
  switch (message) {
    case WM_ERASEBKGND:
      // Claims that the background is erased. The paint below fills it, and erasing first would
      // flicker.
      return 1;
    case WM_PAINT: {
      IxoPalette p;
      ResolvePalette(&p);
      edit.lastBackground = p.pressed;
      // When this returns false nothing was painted here, and the break hands WM_PAINT to the
      // control.
      if (PaintEditWithPlaceholder(hwnd, previous, p.pressed, &edit.canvas,
                                   I18nString(edit.placeholderKey), p.textTertiary)) {
        return 0;
      }
      break;
    }
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) {
        // Enter commits at once by acting as if the timer had fired. That path also stops the
        // timer, so the same text is not committed again 350 ms later.
        OnTimerFired(debounceTimerId_);
        return 0;
      }
      // A plain EDIT selects nothing on Ctrl+A.
      if (wParam == 'A' && GetKeyState(VK_CONTROL) < 0) {
        SendMessageW(hwnd, EM_SETSEL, 0, -1);
        return 0;
      }
      break;
    case WM_CHAR:
      // The key presses handled above still produce characters: 13 for Enter, 10 for Ctrl+Enter
      // and 1 for Ctrl+A. A single-line EDIT would beep at them.
      if (wParam == 10 || wParam == 13 || wParam == 1) return 0;
      break;
    default:
      break;
  }
  *handled = false;
  return 0;
}

void IxoHistoryPage::OnTimerFired(UINT_PTR id) {
  // An id of zero means that the page has no timer, so it must not match a zero passed in. Enter
  // in a field relies on debounceTimerId_ being set.
  if (id != debounceTimerId_ || !debounceTimerId_) return;
  // Stopped before the commit, so that it cannot fire again for the same text.
  StopFieldsTimer();
  CommitFields();
}

// --- Pointer, wheel and keys.

void IxoHistoryPage::OnLButtonDown(int hitIndex, POINT point) {
  // Takes the focus out of the search and website fields, so that Delete, Ctrl+A and F5 reach
  // OnKeyDown.
  if (Hwnd()) SetFocus(Hwnd());
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  int id = -1;
  const std::vector<HitRect>& hits = HitRects();
  // One number carries all targets: header and card controls are negative, rows use their index,
  // and the card's visits start at 100000. Without a valid hit rectangle the row under the point
  // is used, or a negative number if there is none.
  if (hitIndex >= 0 && hitIndex < static_cast<int>(hits.size())) {
    id = hits[hitIndex].id;
  } else {
    id = RowAtPoint(point);
  }
  // The open card takes the click wherever it lands, so header and rows cannot be used through it.
  if (contextOpen_) {
    ClickContextCard(id, point, ctrl);
    return;
  }
  if (ClickHeader(id)) return;
  const int row = RowAtPoint(point);
  if (row >= 0 && rows_[row].kind != kHistoryRowDay) ClickRow(row, point, ctrl, shift);
}

void IxoHistoryPage::ClickContextCard(int id, POINT point, bool ctrl) {
  // A click outside the card closes it and does nothing else.
  if (id == kCloseCardId || !Contains(layout_.contextCard, point)) {
    CloseContext();
  } else if (id == kShowLaterId) {
    LoadContext(false);
  } else if (id == kShowEarlierId) {
    LoadContext(true);
  } else if (id >= kFirstCardRowId &&
             id - kFirstCardRowId < static_cast<int>(layout_.contextRows.size())) {
    const std::vector<const IxoHistoryVisit*> order = ContextOrder();
    // The rectangles follow ContextOrder, so id 100002 stands for the third visit in it. The index
    // is checked against the list as well as against the drawn lines.
    const size_t index = static_cast<size_t>(id - kFirstCardRowId);
    if (index >= order.size()) return;
    // Copied before the card closes: order holds pointers into the page's visits, which closing
    // may discard.
    const std::string url = order[index]->url;
    CloseContext();
    OpenUrl(url, ctrl);
  }
}

// Returns false for an id that belongs to no header control, such as a row index or -1, and the
// caller then tries the rows.
bool IxoHistoryPage::ClickHeader(int id) {
  switch (id) {
    case kVisitsTabId: SwitchTab(0); return true;
    case kArchivesTabId: SwitchTab(1); return true;
    case kClearId: ShowClearHistoryDialog(); return true;
    case kRefreshId: Reload(); return true;
    case kFirstRangeId: case kFirstRangeId - 1: case kFirstRangeId - 2: case kFirstRangeId - 3:
      // The chip ids count down, so the difference is the range: id -22 gives -20 + 22 = 2,
      // "yesterday". The fifth chip, -24, has its own case because it has to ask for dates first.
      range_ = kFirstRangeId - id;
      selection_.clear();
      Reload();
      return true;
    case kCustomRangeId: ShowDateRangePrompt(); return true;
    case kGroupId:
      grouped_ = !grouped_;
      selection_.clear();
      Reload();
      return true;
    case kSourceId: ShowSourceMenu(); return true;
    case kOpenId: OpenSelection(); return true;
    case kDeleteId: DeleteSelection(true); return true;
    case kDismissId:
      selection_.clear();
      Refresh();
      return true;
    default: return false;
  }
}

void IxoHistoryPage::ClickRow(int index, POINT point, bool ctrl, bool shift) {
  // Checked against the laid-out rows, because the index is used on layout_.rows as well as on
  // rows_.
  if (index < 0 || index >= static_cast<int>(LaidOutRows())) return;
  // Copies, not references: the operations below may rebuild rows_ and the layout while the row is
  // still in use.
  const IxoHistoryRow row = rows_[index];
  const IxoHistoryRowBoxes boxes = layout_.rows[index];
  if (row.kind == kHistoryRowDay) return;
  if (row.kind == kHistoryRowGroup) {
    // A group cannot be ticked by a click. Its check box area opens or closes it, and the rest of
    // the row opens the latest visit.
    if (Contains(boxes.check, point)) {
      ExpandGroup(row.group.id);
    } else {
      OpenUrl(row.group.latest.url, ctrl);
    }
    return;
  }
  // Makes the check box easier to hit: at 96 dpi the 14 pixel box counts as 26 wide over the whole
  // row height, so a near miss does not open the page.
  RECT check = boxes.check;
  check.left -= Scale(6);
  check.right += Scale(6);
  check.top = boxes.row.top;
  check.bottom = boxes.row.bottom;
  if (ctrl || Contains(check, point)) {
    ToggleSelection(row.Key());
  } else if (shift && !selectionAnchor_.empty()) {
    int anchor = -1;
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
      if (rows_[i].Key() == selectionAnchor_) anchor = i;
    }
    if (anchor >= 0) {
      // Works in both directions and skips day and group rows. With the anchor at 2, a click at 5
      // and a day header at 4, rows 2, 3 and 5 are added, up to kSelectionLimit.
      for (int i = std::min(anchor, index); i <= std::max(anchor, index); ++i) {
        const IxoHistoryRowKind k = rows_[i].kind;
        if ((k == kHistoryRowVisit || k == kHistoryRowGroupVisit || k == kHistoryRowArchive) &&
            selection_.size() < kSelectionLimit) {
          selection_.insert(rows_[i].Key());
        }
      }
    }
  } else if (!selection_.empty() || row.kind == kHistoryRowArchive) {
    ToggleSelection(row.Key());
  } else {
    OpenUrl(row.Url(), false);
    return;
  }
  Layout();
  BuildHitRects();
  Invalidate();
}

void IxoHistoryPage::SwitchTab(int tab) {
  ixo_framework::IxoFramework* fw = Framework();
  const int64_t window = ActiveWindowId();
  // Without a framework or an active window there is nothing to navigate, and tab_ must then stay
  // as it is, so that page and address agree.
  if (!fw || window <= 0 || tab == tab_) return;
  fw->NavigateWindow(window, tab == 1 ? "chrome://history/archived" : "chrome://history/");
  tab_ = tab;
  selection_.clear();
  Reload();
}

void IxoHistoryPage::OnMouseWheel(int delta, POINT) {
  const int before = scroll_;
  // One wheel notch is 120, which moves the list 60 pixels; turning the wheel away from the user
  // is positive and scrolls up.
  scroll_ -= delta / 2;
  ClampScroll();
  // At either end the clamp restores the old position, and layout and repaint are skipped.
  if (scroll_ == before) return;
  LayoutRows();
  Invalidate();
}

bool IxoHistoryPage::OnKeyDown(UINT key) {
  if (key == VK_F5) {
    Reload();
    return true;
  }
  if (key == 'A' && GetKeyState(VK_CONTROL) < 0) {
    SelectAll();
    return true;
  }
  // With nothing selected, Delete goes on to the base class.
  if (key == VK_DELETE && !selection_.empty()) {
    DeleteSelection(true);
    return true;
  }
  return IxoLayerWindow::OnKeyDown(key);
}

void IxoHistoryPage::OnEscape() {
  // Escape undoes one step per press: first the card, then the selection. With neither, nothing is
  // redrawn.
  if (contextOpen_) {
    contextOpen_ = false;
    Relayout();
  } else if (!selection_.empty()) {
    selection_.clear();
    Layout();
  } else {
    return;
  }
  BuildHitRects();
  Invalidate();
}

// --- Menus.

void IxoHistoryPage::ShowSourceMenu() {
  IxoTabArchiveAccess* archive = CurrentTabArchive();
  if (!archive) return;
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  // Entry ids are 1 for all, 2 for the kiosk and 10 plus the index for spaces; 0 is what a
  // dismissed menu returns. An id of 12 picks spaces[2], from the local list that stays unchanged
  // while the menu is up.
  AppendMenuW(menu, MF_STRING | (source_.empty() ? MF_CHECKED : 0), 1,
              I18nString("history.archiveFilter.all"));
  AppendMenuW(menu, MF_STRING | (source_ == "kiosk" ? MF_CHECKED : 0), 2,
              I18nString("history.archiveFilter.kiosk"));
  const std::vector<IxoTabArchiveSpace> spaces = archive->RestoreTargets(CurrentProfileId());
  if (!spaces.empty()) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  for (size_t i = 0; i < spaces.size(); ++i) {
    AppendMenuW(menu, MF_STRING | (source_ == spaces[i].id ? MF_CHECKED : 0), 10 + i,
                Wide(spaces[i].name).c_str());
  }
  POINT at{layout_.source.left, layout_.source.bottom};
  ClientToScreen(Hwnd(), &at);
  // The menu runs its own message loop, in which the page can be destroyed. After it returns, no
  // member may be touched until this pointer has been checked; the menu handle is a local and can
  // be freed before that.
  std::weak_ptr<bool> alive = alive_;
  const int cmd = TrackThemedPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, Hwnd(), nullptr);
  DestroyMenu(menu);
  if (alive.expired() || cmd <= 0) return;
  if (cmd == 1) source_.clear();
  if (cmd == 2) source_ = "kiosk";
  if (cmd >= 10 && cmd - 10 < static_cast<int>(spaces.size())) source_ = spaces[cmd - 10].id;
  selection_.clear();
  Layout();
  LoadArchives();
}

void IxoHistoryPage::ShowRowMenu(int index, POINT point) {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return;
  // Copied because rows_ may be reloaded while the menu is open; the command must act on the row
  // that was clicked.
  const IxoHistoryRow row = rows_[index];
  const std::string key = row.Key();
  // A right click inside the selection keeps it, so the menu acts on all of it. Outside, the
  // selection moves to this row; a group becomes the anchor but is not selected, which leaves n at
  // 0.
  if (!key.empty() && !selection_.count(key)) {
    selection_.clear();
    if (row.kind != kHistoryRowGroup) selection_.insert(key);
    selectionAnchor_ = key;
    Layout();
    BuildHitRects();
    Invalidate();
  }
  const size_t n = selection_.size();
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  const std::string host = HistoryUrlHost(row.Url());
  if (row.kind == kHistoryRowArchive) {
    AppendMenuW(menu, MF_STRING, 8, I18nString("history.menu.restore"));
    if (n < 2) AppendMenuW(menu, MF_STRING, 3, I18nString("history.menu.copyLink"));
  } else if (n < 2) {
    AppendMenuW(menu, MF_STRING, 1, I18nString("history.menu.openInNewTab"));
    AppendMenuW(menu, MF_STRING, 3, I18nString("history.menu.copyLink"));
    // An address without a host offers no host filter.
    if (!host.empty()) {
      AppendMenuW(menu, MF_STRING, 4, I18nFormat("history.menu.showOnlyHost", {Wide(host)}).c_str());
    }
    if (row.kind == kHistoryRowGroup) {
      const std::wstring label =
          expandedGroups_.count(row.group.id)
              ? std::wstring(I18nString("history.menu.hideVisits"))
              : I18nFormat("history.menu.showAllVisits", {I18nFormatInteger(row.group.count)});
      AppendMenuW(menu, MF_STRING, 6, label.c_str());
    } else {
      AppendMenuW(menu, MF_STRING, 5, I18nString("history.menu.showVisitsAround"));
    }
  } else {
    AppendMenuW(menu, MF_STRING, 2,
                I18nFormat("history.menu.openSelectedInNewTabs",
                           {I18nFormatInteger(static_cast<int64_t>(n))}).c_str());
  }
  // Deletion works on the selection, so a group clicked by itself, which is not in it, gets no
  // delete entry.
  if (n > 1 || row.kind != kHistoryRowGroup) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, 7, I18nString("history.menu.delete"));
  }
  POINT at = point;
  ClientToScreen(Hwnd(), &at);
  std::weak_ptr<bool> alive = alive_;
  const int cmd = TrackThemedPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0,
                                       Hwnd(), nullptr);
  DestroyMenu(menu);
  if (alive.expired()) return;
  switch (cmd) {
    case 1: OpenUrl(row.Url(), true); break;
    case 2: OpenSelection(); break;
    case 3: CopyTextToClipboard(Hwnd(), Wide(row.Url())); break;
    case 4:
      // Writes text and filter together, as CommitFields is not used here. The timer must be
      // stopped after SetWindowTextW, whose change notice starts it.
      websiteText_ = Wide(host);
      host_ = host;
      hostInvalid_ = false;
      if (website_.hwnd) SetWindowTextW(website_.hwnd, websiteText_.c_str());
      StopFieldsTimer();
      selection_.clear();
      Reload();
      break;
    case 5: OpenContext(row.visit); break;
    case 6: ExpandGroup(row.group.id); break;
    case 7: DeleteSelection(true); break;
    case 8: RestoreSelection(""); break;
    default: break;
  }
}

}  // namespace ixo_client
