/*
 * Runs a single popover that searches tabs, pinned rows, bookmarks and recently closed sessions.
 * Opening it loads the sources once; each change of the field's text then rebuilds the visible
 * rows from that snapshot, and layout turns the non-header rows on screen into hit rectangles
 * whose ids are indices into those rows. Painting, hovering, clicking and the arrow keys share one
 * selected index and one scroll offset. Activating a row destroys the panel first and then acts
 * through the shell, so nothing of the panel may be used from that point.
 */
#include "ixo_search_tabs_panel.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>

#include "ixo_edit_cue.h"
#include "ixo_logging.h"
#include "ixo_shapes.h"
#include "ixo_shell_window.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_text_draw.h"
#include "ixo_window_subclass.h"

namespace ixo_client {
namespace {

// Layout sizes before scaling; code that uses them passes them through Scale.
constexpr int kWidth = 680;
constexpr int kHeight = 520;
constexpr int kInset = 10;
constexpr int kSearchBand = 40;
constexpr int kFieldHeight = 20;
constexpr int kHeaderHeight = 26;
constexpr int kItemHeight = 36;
constexpr int kRightColumn = 150;
// DT_NOPREFIX keeps an ampersand in a page title as typed instead of underlining the next letter.
constexpr UINT kLine = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
// Removing the subclass needs the same procedure and id that installed it.
constexpr UINT_PTR kFieldSubclassId = 1;

// The open panel, or null. Not an owner: the panel is marked deleteOnDestroy, and both OnDestroy
// and the destructor clear this.
IxoSearchTabsPanel* g_open = nullptr;

int Width(const RECT& r) { return r.right - r.left; }

}  // namespace

// Each source is optional: without an active browser, a framework or a sidebar model, its rows are
// left out and the others still load.
SearchTabsSources LoadSearchTabsSources(IxoShellWindow& shell) {
  SearchTabsSources sources;
  const ixo_framework::WindowId w = shell.ActiveBrowserId();
  if (w != 0) {
    if (ixo_framework::IxoFramework* framework = shell.Framework()) {
      // The engine owns the text; it is parsed before anything else runs.
      ParseSearchTabsJson(framework->GetSearchTabsJson(w), &sources);
    }
  }
  if (SidebarModelHost* coordinator = shell.params().sidebar_model) {
    const int64_t id = shell.shell_id();
    AppendPinnedSearchRows(coordinator->PinnedRowsOfWindow(id), &sources);
    CollectSearchBookmarks(
        [coordinator, id](const std::string& folder) {
          return coordinator->FolderRowsOfWindow(id, folder);
        },
        "", &sources);
  }
  return sources;
}

IxoSearchTabsPanel* IxoSearchTabsPanel::Current() { return g_open; }

// Depends on OnDestroy having noted the dismissal for the same shell.
bool WasSearchTabsPanelJustClosed(const IxoShellWindow* shell) {
  return WasPopoverJustDismissed(shell, kSearchTabsReopenGuardMs);
}

void ToggleSearchTabsPanelFor(HWND owner) {
  ToggleSearchTabsPanel(owner ? IxoShellWindow::FromHwnd(owner) : nullptr);
}

// An open panel is closed whichever shell is passed, even null or another window's; only a further
// call opens one there.
void ToggleSearchTabsPanel(IxoShellWindow* shell) {
  if (g_open) {
    g_open->Dismiss();
    return;
  }
  if (!shell || !shell->window_handle()) return;
  HWND owner = shell->window_handle();
  auto* panel = new IxoSearchTabsPanel(shell);
  IxoPopupAnchor anchor;
  anchor.side = 3;
  anchor.flip = true;
  anchor.clamp = true;
  anchor.useOwnerMonitor = true;
  WindowClassSpec spec;
  spec.className = L"IxoSearchTabsPanel";
  spec.cursor = IDC_ARROW;
  // The 1 by 1 size is a placeholder until Reposition below. deleteOnDestroy is set only after
  // success, so a failed open frees the panel here.
  if (!panel->Open(spec, owner, SIZE{1, 1}, anchor, IxoPopoverOptions{})) {
    delete panel;
    return;
  }
  panel->deleteOnDestroy = true;
  g_open = panel;
  RefreshWindowPalette(panel);

  int width = panel->Scale(kWidth);
  int height = panel->Scale(kHeight);
  MONITORINFO monitor{sizeof(monitor)};
  // Keeps the panel within the work area of the owner's monitor; if the query fails, the scaled
  // size stands.
  if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) {
    width = std::min<int>(width, Width(monitor.rcWork));
    height = std::min<int>(height, monitor.rcWork.bottom - monitor.rcWork.top);
  }
  RECT frame{};
  GetWindowRect(owner, &frame);
  // Centred across the owner, a fifth of the way down. For an owner from (100, 50) to (1300, 850)
  // and a width of 680, x is 700 - 340 = 360 and y is 50 + 160 = 210.
  const int x = (frame.left + frame.right) / 2 - width / 2;
  const int y = frame.top + (frame.bottom - frame.top) / 5;
  anchor.rect = RECT{x, y, x, y};
  panel->Reposition(anchor, SIZE{width, height});

  // Must follow Reposition, since laying out the rows reads the client size.
  panel->sources_ = LoadSearchTabsSources(*shell);
  panel->RebuildRows(L"");

  RECT client{};
  GetClientRect(panel->Hwnd(), &client);
  const RECT f = panel->FieldRect(Width(client));
  panel->field_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, f.left,
                                  f.top, Width(f), f.bottom - f.top, panel->Hwnd(), nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
  if (panel->field_) {
    SendMessageW(panel->field_, WM_SETFONT,
                 reinterpret_cast<WPARAM>(panel->fonts().GetUiFont(15, 400)), TRUE);
    // The field gets a bare pointer to the panel, which is why OnDestroy has to take the subclass
    // off again.
    IxoSetWindowSubclass(panel->field_, &SearchTabsFieldProc, kFieldSubclassId,
                         reinterpret_cast<DWORD_PTR>(panel));
    // Fixed hint text, shown also while the field has the focus.
    SetEditCue(panel->field_, L"Search tabs, bookmarks...");
  }
  panel->Show();
  if (panel->field_) SetFocus(panel->field_);
}

// A panel that belongs to another shell stays open.
void CloseSearchTabsPanelFor(IxoShellWindow* shell) {
  if (g_open && g_open->shell() == shell) g_open->Dismiss();
}

// The comparison with this keeps a late deletion from clearing the pointer to a newer panel.
IxoSearchTabsPanel::~IxoSearchTabsPanel() {
  if (g_open == this) g_open = nullptr;
  if (fieldBrush_) DeleteObject(fieldBrush_);
}

// Clearing g_open first means a toggle arriving during the teardown no longer reaches this panel.
void IxoSearchTabsPanel::OnDestroy() {
  if (g_open == this) g_open = nullptr;
  NoteDismissedPopover(shell_);
  // The field outlives this object by a few messages; it must not find it.
  if (field_ && IsWindow(field_)) {
    IxoRemoveWindowSubclass(field_, &SearchTabsFieldProc, kFieldSubclassId);
  }
  IxoPopover::OnDestroy();
}

void IxoSearchTabsPanel::ResolvePalette(IxoPalette* out) {
  if (shell_) *out = shell_->CurrentPalette();
}

// The area below the search band, in client pixels. Unscaled, a 680 by 520 client gives (10, 50)
// to (670, 510), a view 460 high.
RECT IxoSearchTabsPanel::ListArea() const {
  RECT client{};
  if (Hwnd()) GetClientRect(Hwnd(), &client);
  return RECT{client.left + Scale(kInset), client.top + Scale(kInset + kSearchBand),
              client.right - Scale(kInset), client.bottom - Scale(kInset)};
}

// Centres the field in the search band, two insets from either side. Unscaled, a width of 680
// gives (20, 20) to (660, 40); a width too small for the insets gives an empty field, not a
// negative one.
RECT IxoSearchTabsPanel::FieldRect(int width) const {
  const int x = 2 * Scale(kInset);
  const int y = Scale(kInset) + (Scale(kSearchBand) - Scale(kFieldHeight)) / 2;
  return RECT{x, y, x + std::max(0, width - 4 * Scale(kInset)), y + Scale(kFieldHeight)};
}

// Layout and scrolling take heights from here, while Paint steps by the same two constants itself;
// the two must agree or clicks land on the wrong row.
int IxoSearchTabsPanel::RowHeight(const SearchTabsRow& row) const {
  return Scale(row.kind == SearchTabsRowKind::kHeader ? kHeaderHeight : kItemHeight);
}

int IxoSearchTabsPanel::ContentHeight() const {
  int total = 0;
  for (const SearchTabsRow& row : visible_) total += RowHeight(row);
  return total;
}

// The builder fills visible_ and returns the index to select. The scroll goes back to the top
// because the old offset may lie past the end of a shorter list. Repainting is left to the caller.
void IxoSearchTabsPanel::RebuildRows(const std::wstring& query) {
  selected_ = BuildSearchTabsRows(sources_, query, &visible_);
  scroll_ = 0;
  LayoutRows();
}

// Has to run after any change to the rows, the scroll offset or the size, because the hit
// rectangles are stored in client pixels.
void IxoSearchTabsPanel::LayoutRows() {
  ClearHitRects();
  if (!Hwnd()) return;
  const RECT list = ListArea();
  int y = list.top - scroll_;
  for (size_t i = 0; i < visible_.size(); ++i) {
    const SearchTabsRow& row = visible_[i];
    const int h = RowHeight(row);
    if (row.kind != SearchTabsRowKind::kHeader) {
      // Cuts a partly scrolled row to the list, so it can't take clicks meant for the search band.
      // With the list from 50 to 510, a row from 30 to 66 is hit only from 50 to 66.
      const RECT part{list.left, std::max<int>(y, list.top), list.right,
                      std::min<int>(y + h, list.bottom)};
      if (part.top < part.bottom && part.left < part.right) {
        // The id is the index into visible_, not the position among the hit rectangles; the two
        // differ as soon as a header or a hidden row is skipped.
        AddHitRect(part, static_cast<int>(i), row.title, 3, static_cast<int>(i) == selected_,
                   true, false);
      }
    }
    y += h;
  }
}

// Walks the rows from the same starting point as LayoutRows, so what is drawn matches what can be
// hit.
void IxoSearchTabsPanel::Paint(HDC dc, const RECT&) {
  const IxoPalette& p = palette();
  RECT client{};
  GetClientRect(Hwnd(), &client);
  HBRUSH surface = CreateSolidBrush(p.surface);
  FillRect(dc, &client, surface);
  DeleteObject(surface);
  SetBkMode(dc, TRANSPARENT);
  OutlineWhenSquare(dc, client);
  const int lineY = client.top + Scale(kInset + kSearchBand) - Scale(4);
  RECT separator{client.left, lineY, client.right, lineY + 1};
  HBRUSH line = CreateSolidBrush(p.border);
  FillRect(dc, &separator, line);
  DeleteObject(line);

  const RECT list = ListArea();
  const int saved = SaveDC(dc);
  // Without this clip, a half-scrolled row would paint over the separator and the search band.
  // RestoreDC at the end lifts it.
  IntersectClipRect(dc, list.left, list.top, list.right, list.bottom);
  HFONT text = fonts().GetUiFont(13, 400);
  HFONT header = fonts().GetUiFont(11, 600);
  int y = list.top - scroll_;
  for (size_t i = 0; i < visible_.size(); ++i) {
    const SearchTabsRow& row = visible_[i];
    if (row.kind == SearchTabsRowKind::kHeader) {
      RECT r{list.left + Scale(6), y, list.right - Scale(6), y + Scale(kHeaderHeight)};
      DrawTextInFont(dc, row.title, r, header, p.textSecondary, DT_SINGLELINE | DT_BOTTOM | DT_NOPREFIX);
      y += Scale(kHeaderHeight);
      continue;
    }
    const RECT r{list.left, y, list.right, y + Scale(kItemHeight)};
    y += Scale(kItemHeight);
    // y has already moved on, so skipping a row out of view doesn't shift those after it.
    if (r.bottom < list.top || r.top > list.bottom) continue;
    if (static_cast<int>(i) == selected_) FillRoundRect(dc, &r, Scale(6), p.pressed);
    const RECT right{r.right - Scale(kRightColumn), r.top, r.right - Scale(10), r.bottom};
    DrawTextInFont(dc, row.lastActiveText, right, text, p.textTertiary, kLine | DT_RIGHT);
    const int areaLeft = r.left + Scale(10);
    const int areaRight = right.left - Scale(8);
    SIZE measured{};
    HGDIOBJ old = SelectObject(dc, text);
    GetTextExtentPoint32W(dc, row.title.c_str(), static_cast<int>(row.title.size()), &measured);
    SelectObject(dc, old);
    // The title takes the width it needs and the address gets the rest. Unscaled, with the text
    // area from 20 to 512, a 300-wide title ends at 320 and the address runs from 328 to 512; a
    // 480-wide title ends at 500, leaving too little room, so no address is drawn.
    const int titleRight = std::min<int>(areaLeft + measured.cx, areaRight);
    DrawTextInFont(dc, row.title, RECT{areaLeft, r.top, titleRight, r.bottom}, text, p.text,
           kLine | DT_END_ELLIPSIS);
    if (!row.url.empty() && titleRight + Scale(16) < areaRight) {
      DrawTextInFont(dc, L"\x2014 " + row.url, RECT{titleRight + Scale(8), r.top, areaRight, r.bottom},
             text, p.textSecondary, kLine | DT_END_ELLIPSIS);
    }
  }
  RestoreDC(dc, saved);
}

LRESULT IxoSearchTabsPanel::OnMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                      bool* handled) {
  if (message == WM_CTLCOLOREDIT) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, palette().text);
    SetBkColor(dc, palette().surface);
    // The system paints with the returned brush after this call and doesn't free it, so the panel
    // keeps it and makes a new one only when the surface colour changes.
    if (!fieldBrush_ || fieldBrushColour_ != palette().surface) {
      if (fieldBrush_) DeleteObject(fieldBrush_);
      fieldBrush_ = CreateSolidBrush(palette().surface);
      fieldBrushColour_ = palette().surface;
    }
    *handled = true;
    return reinterpret_cast<LRESULT>(fieldBrush_);
  }
  if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && field_ &&
      reinterpret_cast<HWND>(lParam) == field_) {
    const int length = GetWindowTextLengthW(field_);
    // One extra character makes room for the terminator; the resize then trims to the count
    // actually copied, which excludes it.
    std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(field_, text.data(), length + 1)));
    RebuildRows(text);
    Invalidate();
    *handled = true;
    return 0;
  }
  return IxoPopover::OnMessage(message, wParam, lParam, handled);
}

// Steps over headers and wraps at both ends: with a header at index 3, down from 2 lands on 4.
// Trying at most n rows ends the loop when there are only headers, and the selection then stays as
// it was.
void IxoSearchTabsPanel::MoveSelection(bool down) {
  const int n = static_cast<int>(visible_.size());
  if (n == 0) return;
  int i = selected_;
  for (int tries = 0; tries < n; ++tries) {
    i += down ? 1 : -1;
    if (i < 0) i = n - 1;
    if (i >= n) i = 0;
    if (visible_[i].kind == SearchTabsRowKind::kHeader) continue;
    selected_ = i;
    break;
  }
  if (selected_ < 0) return;
  int top = 0;
  for (int k = 0; k < selected_; ++k) top += RowHeight(visible_[k]);
  const RECT list = ListArea();
  const int view = list.bottom - list.top;
  // Scrolls just far enough to show the whole row. In a 460-high view, a 36-high row starting at
  // 480 sets the offset to 480 + 36 - 460 = 56.
  if (top - scroll_ < 0) {
    scroll_ = top;
  } else if (top + Scale(kItemHeight) - scroll_ > view) {
    scroll_ = top + Scale(kItemHeight) - view;
  }
  LayoutRows();
  Invalidate();
}

// newIndex counts hit rectangles, so it is translated to a row through the id. Leaving the rows
// keeps the last selection, so Enter still has a target.
void IxoSearchTabsPanel::OnHoverChanged(int newIndex, int) {
  if (newIndex < 0 || newIndex >= static_cast<int>(HitRects().size())) return;
  const int id = HitRects()[newIndex].id;
  if (id == selected_) return;
  selected_ = id;
  Invalidate();
}

void IxoSearchTabsPanel::OnLButtonDown(int hitIndex, POINT) {
  if (hitIndex < 0 || hitIndex >= static_cast<int>(HitRects().size())) return;
  selected_ = HitRects()[hitIndex].id;
  ActivateSelected();
}

void IxoSearchTabsPanel::OnMouseWheel(int delta, POINT) {
  const RECT list = ListArea();
  const int view = list.bottom - list.top;
  const int most = std::max(0, ContentHeight() - view);
  // A standard wheel notch of 120 moves 60 pixels, and a positive delta scrolls up. The limit is 0
  // when everything fits.
  scroll_ = std::max(0, std::min(most, scroll_ - delta / 2));
  LayoutRows();
  Invalidate();
}

// The font, the field and the hit rectangles all depend on the scale, so each is set again after
// the resize.
void IxoSearchTabsPanel::OnDpiChanged(int) {
  const int width = Scale(kWidth);
  SetWindowPos(Hwnd(), nullptr, 0, 0, width, Scale(kHeight),
               SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  if (field_) {
    SendMessageW(field_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts().GetUiFont(15, 400)), TRUE);
    const RECT f = FieldRect(width);
    SetWindowPos(field_, nullptr, f.left, f.top, Width(f), f.bottom - f.top,
                 SWP_NOACTIVATE | SWP_NOZORDER);
  }
  LayoutRows();
}

void IxoSearchTabsPanel::ActivateSelected() {
  if (selected_ < 0 || selected_ >= static_cast<int>(visible_.size())) return;
  // A copy, like the shell pointer below, because Destroy may free the panel and visible_ with it.
  const SearchTabsRow row = visible_[selected_];
  IxoShellWindow* shell = shell_;
  // The panel goes first, so whatever the action opens does not find it.
  Destroy();
  if (!shell) return;
  ixo_framework::IxoFramework* framework = shell->Framework();
  SidebarModelHost* coordinator = shell->params().sidebar_model;
  switch (row.kind) {
    case SearchTabsRowKind::kOpenTab:
      // The tab's window is brought up only if the tab could still be activated.
      if (framework && framework->ActivateTabById(row.tabId)) {
        if (ShellAppServices* app = shell->params().services.app) {
          app->ShowBrowserSpace(row.windowId);
        }
      }
      break;
    case SearchTabsRowKind::kPinnedTab:
      shell->OpenPinned(row.itemId, row.itemUrl);
      break;
    case SearchTabsRowKind::kBookmark:
      if (coordinator) coordinator->OpenUrlInShellWindow(shell->shell_id(), row.itemUrl);
      break;
    case SearchTabsRowKind::kRecentlyClosed: {
      const ixo_framework::WindowId w = shell->ActiveBrowserId();
      if (framework && w != 0) {
        framework->RestoreClosedSession(w, std::to_string(row.sessionId).c_str());
      }
      break;
    }
    case SearchTabsRowKind::kHeader:
      break;
  }
}

LRESULT CALLBACK SearchTabsFieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR, DWORD_PTR data) noexcept {
  try {
    auto* panel = reinterpret_cast<IxoSearchTabsPanel*>(data);
    if (panel) {
      // Enter and Escape are acted on at key-down; their characters are swallowed because a
      // single-line edit control beeps at them.
      if (message == WM_CHAR && (wParam == 13 || wParam == 27)) return 0;
      if (message == WM_KEYDOWN) {
        switch (wParam) {
          case VK_RETURN: panel->ActivateSelected(); return 0;
          // Returns without passing the message on, since the field goes away together with the
          // panel.
          case VK_ESCAPE: panel->Destroy(); return 0;
          case VK_UP: panel->MoveSelection(false); return 0;
          case VK_DOWN: panel->MoveSelection(true); return 0;
          default: break;
        }
      }
    }
    // Exceptions are caught below because one leaving this noexcept callback would end the
    // process.
    return IxoDefSubclassProc(field, message, wParam, lParam);
  } catch (const std::exception& e) {
    LOG(ERROR) << "[IxoSearchTabsPanel] field: " << e.what();
    return 0;
  } catch (...) {
    LOG(ERROR) << "[IxoSearchTabsPanel] field failed";
    return 0;
  }
}

}  // namespace ixo_client
