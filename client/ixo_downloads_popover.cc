/*
 * Shows the downloads of one engine window as a scrolling list in a popup and turns clicks on it
 * into engine actions. Toggle creates the instance, gives it its size, fills it through Refresh
 * and then starts the timer that calls Refresh again. Refresh replaces the items when the engine's
 * JSON has changed, limits the scroll offset and rebuilds the hit rectangles, whose ids carry row
 * and button to the hover, click and double-click handlers. Painting and hit testing share
 * RowRect, ButtonRect and FooterButtonRect, so a change of items, scroll offset or size must be
 * followed by RebuildHitRects, or clicks land on rows drawn elsewhere.
 */
#include "ixo_downloads_popover.h"

#include "ixo_clipboard_text.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>

#include "ixo_hit_rect_automation.h"
#include "ixo_i18n.h"
#include "ixo_shapes.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_popovers.h"
#include "ixo_shell_window_press.h"
#include "ixo_text_draw.h"
#include "ixo_text_util.h"
#include "ixo_theme.h"

namespace ixo_client {
namespace {

constexpr UINT kRefreshMs = 500;
// This size and the three below are unscaled and go through Scale where they are used. The list
// gets 317 - 33 = 284 of the height: five rows of 56 with 4 left over.
constexpr int kWidth = 340;
constexpr int kHeight = 317;
constexpr int kFooter = 33;
constexpr int kRow = 56;
constexpr UINT kLine = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;

// Set by Toggle once the window is open and cleared in OnDestroy. It does not own the object,
// which goes with its window.
IxoDownloadsPopover* g_instance = nullptr;

// The comparisons are strict, so rectangles that merely touch do not overlap: a row ending at y =
// 0 is not visible in a list that starts at 0.
bool Overlaps(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

COLORREF Mix(COLORREF a, COLORREF b, int weight) {
  return static_cast<COLORREF>(BlendRgb(a, b, weight));
}

// Measuring uses the font selected into the DC, so `font` goes in first and the caller's font is
// put back afterwards.
int TextWidth(HDC dc, HFONT font, const std::wstring& text) {
  HGDIOBJ old = SelectObject(dc, font);
  const int width = SingleLineTextWidth(dc, text);
  SelectObject(dc, old);
  return width;
}

}  // namespace

// `rect` is a copy, so the text call can write to it without changing the caller's rectangle. The
// background mode is the caller's: Paint sets TRANSPARENT before the first line is drawn.
void DrawDownloadLine(HDC dc, const std::wstring& text, RECT rect, HFONT font, COLORREF colour,
                      UINT format) {
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, colour);
  IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
  SelectObject(dc, old);
}

// The null brush keeps Rectangle from filling over what is already painted. Rectangle leaves out
// its right and bottom coordinates, so the client rectangle puts the line on the last visible
// pixels. The pen is deselected before DeleteObject, which fails on a selected object.
void StrokeDownloadSurfaceBorder(HDC dc, const RECT& client, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, client.left, client.top, client.right, client.bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

IxoDownloadsPopover::IxoDownloadsPopover(ixo_framework::IxoFramework* framework,
                                         ixo_framework::WindowId window)
    : framework_(framework), windowId_(window) {}

IxoDownloadsPopover* IxoDownloadsPopover::Current() { return g_instance; }

void IxoDownloadsPopover::Toggle(HWND owner, const RECT& anchor, const IxoPalette& palette,
                                 ixo_framework::IxoFramework* framework,
                                 ixo_framework::WindowId window) {
  // An open popover is dismissed whichever owner or engine window it belongs to, and this call
  // then opens nothing.
  if (g_instance) {
    g_instance->Dismiss();
    return;
  }
  // The click on the button that just took the focus away must not reopen it.
  if (WasPopoverJustDismissed(owner, 300)) return;
  auto* popover = new IxoDownloadsPopover(framework, window);
  // A reference to the member, not a local copy: OnDpiChanged positions the window again from
  // these same values.
  IxoPopupAnchor& a = popover->anchor_;
  a.rect = anchor;
  a.side = 1;
  a.alignment = 0;
  a.gap = 8;
  a.margin = 0;
  a.flip = false;
  a.clamp = true;
  a.useOwnerMonitor = true;
  WindowClassSpec spec;
  spec.className = L"IxoDownloadsPopover";
  spec.classStyle = CS_DBLCLKS;
  spec.cursor = IDC_ARROW;
  // The 1 x 1 size is replaced by Reposition below. Until deleteOnDestroy is set, the object still
  // belongs to this function, hence the delete on failure.
  if (!popover->Open(spec, owner, SIZE{1, 1}, a, IxoPopoverOptions{})) {
    delete popover;
    return;
  }
  popover->deleteOnDestroy = true;
  g_instance = popover;
  IxoPalette popoverPalette;
  MakePopoverPalette(&popoverPalette, palette);
  popover->SetPalette(popoverPalette);
  // The real size must be there before Refresh, which derives the scroll range from the client
  // height. With a client height of 1 the list would be 1 - 33 = -32 high and the range far too
  // long. Refresh in turn runs before Show, so the popover appears with its rows.
  popover->Reposition(a, SIZE{popover->Scale(kWidth), popover->Scale(kHeight)});
  popover->Refresh();
  popover->Show();
  popover->refreshTimer_ = WindowTimer(popover);
  popover->refreshTimer_.Start(kRefreshMs, /*coalescable=*/false);
}

// The client area above the footer, in client coordinates. Without a window the bottom is
// negative, so no row overlaps it.
RECT IxoDownloadsPopover::ListRect() const {
  RECT client{};
  if (Hwnd()) GetClientRect(Hwnd(), &client);
  client.bottom -= Scale(kFooter);
  return client;
}

void IxoDownloadsPopover::Refresh() {
  const char* answer = framework_ ? framework_->ListWindowDownloadsJson(windowId_) : nullptr;
  // The engine owns the text: copied before anything else runs.
  std::string json = answer ? answer : "[]";
  // The same text means the same items, so an idle tick stops here without parsing or repainting.
  // A null answer has become "[]", which differs from the initially empty lastJson_; a first
  // Refresh without a framework therefore still builds the footer's hit rectangle.
  if (json == lastJson_) return;
  lastJson_ = std::move(json);
  items_ = ParseDownloadItems(lastJson_.c_str());
  const RECT list = ListRect();
  // The part of the rows that does not fit. Unscaled, 8 rows need 448 of 284, which gives 164; 3
  // rows need 168, and the negative difference becomes 0.
  maxScroll_ = std::max(0, Scale(kRow) * static_cast<int>(items_.size()) -
                               static_cast<int>(list.bottom - list.top));
  // A list that got shorter pulls the offset back, so the view does not stay below the last row.
  scroll_ = std::min(scroll_, maxScroll_);
  if (!Hwnd()) return;
  RebuildHitRects();
  Invalidate();
}

// The rectangle moves with the scroll offset and may lie outside the list: at offset 56, row 0 has
// top -56 and row 1 has top 0. The row number is not checked, and callers clip the result to the
// list.
RECT IxoDownloadsPopover::RowRect(int row) const {
  RECT client{};
  if (Hwnd()) GetClientRect(Hwnd(), &client);
  const int top = Scale(kRow) * row - scroll_;
  return RECT{client.left + Scale(12), top, client.right - Scale(12), top + Scale(kRow)};
}

// Counts from the right edge, so the last button stays in place whatever their number. Buttons are
// 24 wide at a step of 28. With three buttons and a right edge of 328 they span 248-272, 276-300
// and 304-328.
RECT IxoDownloadsPopover::ButtonRect(int row, int button) const {
  if (row < 0 || row >= static_cast<int>(items_.size())) return RECT{};
  const int n = static_cast<int>(DownloadItemButtons(items_[row]).size());
  if (button < 0 || button >= n) return RECT{};
  const RECT box = RowRect(row);
  const int mid = (box.top + box.bottom) / 2;
  const int right = box.right - Scale(28) * (n - 1 - button);
  return RECT{right - Scale(24), mid - Scale(12), right, mid + Scale(12)};
}

// The width follows the label of the current language: text width plus 30, of which PaintFooter
// uses 8 as left padding and 18 for the arrow, leaving 4 spare. The font must stay the one
// PaintFooter draws with, or the measured width no longer fits the label.
RECT IxoDownloadsPopover::FooterButtonRect() {
  RECT client{};
  if (Hwnd()) GetClientRect(Hwnd(), &client);
  HDC dc = GetDC(Hwnd());
  const std::wstring label = I18nString("downloads.list.openAllDownloadsButton");
  HGDIOBJ old = SelectObject(dc, fonts().GetUiFont(11, 400));
  RECT measured{0, 0, 0, 0};
  IxoDrawText(dc, label.c_str(), static_cast<int>(label.size()), &measured,
              DT_NOPREFIX | DT_SINGLELINE | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(Hwnd(), dc);
  const int tw = measured.right - measured.left, th = measured.bottom - measured.top;
  const int half = (th + Scale(8)) / 2;
  const int fm = client.bottom - Scale(kFooter) / 2;
  return RECT{client.right - Scale(30) - Scale(12) - tw, fm - half, client.right - Scale(12),
              fm + half};
}

// A hit index is a position among the visible rectangles, while the id names the row and button.
// Row 3, button 1 gets 8 * 3 + 1 + 1 = 26, which ApplyHover reads back as 26 / 8 = 3 and 26 % 8 -
// 1 = 1. This works while a row has at most seven buttons.
void IxoDownloadsPopover::RebuildHitRects() {
  ClearHitRects();
  const RECT list = ListRect();
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    RECT box = RowRect(i);
    if (!Overlaps(box, list)) continue;
    // Cut to the list, so the hidden part of a half-scrolled row does not take clicks meant for
    // the footer.
    IntersectRect(&box, &box, &list);
    AddHitRect(box, 8 * i, items_[i].name, kRoleListItem, false, true, false);
    const std::vector<DownloadItemButton> buttons = DownloadItemButtons(items_[i]);
    for (int k = 0; k < static_cast<int>(buttons.size()); ++k) {
      RECT button = ButtonRect(i, k);
      // A row can be partly visible while its buttons are not: they take the middle 24 of 56, so a
      // row showing its top 10 pixels has none to hit.
      if (!IntersectRect(&button, &button, &list)) continue;
      AddHitRect(button, 8 * i + 1 + k, I18nString(buttons[k].tooltipKey), kRoleButton, false,
                 buttons[k].enabled, false);
    }
  }
  AddHitRect(FooterButtonRect(), kDownloadsFooterHitId,
             I18nString("downloads.list.openAllDownloadsButton"), kRoleButton, false, true,
             false);
}

// Clears the three hover fields first, so an index outside the hit rectangles leaves nothing
// hovered.
void IxoDownloadsPopover::ApplyHover(int hitIndex) {
  hoverRow_ = -1;
  hoverButton_ = -1;
  footerHovered_ = false;
  const std::vector<HitRect>& rects = HitRects();
  if (hitIndex < 0 || hitIndex >= static_cast<int>(rects.size())) return;
  const int id = rects[hitIndex].id;
  // Must be tested before the division: -1 / 8 is 0 in C++, so the footer would otherwise count as
  // row 0.
  if (id == kDownloadsFooterHitId) {
    footerHovered_ = true;
    return;
  }
  hoverRow_ = id / 8;
  if (id % 8 > 0) hoverButton_ = id % 8 - 1;
}

void IxoDownloadsPopover::OnHoverChanged(int newIndex, int) {
  ApplyHover(newIndex);
  // The hovered row's detail line switches between bar and text.
  Invalidate();
}

void IxoDownloadsPopover::OnLButtonUp(int hitIndex, POINT) {
  // A click through UI Automation comes without a hover first.
  ApplyHover(hitIndex);
  if (footerHovered_) {
    // Dismissing deletes this popover: nothing of it is read afterwards.
    const HWND owner = this->owner();
    IxoShellWindow* shell = IxoShellWindow::FromHwnd(owner);
    Dismiss();
    // The Library's Downloads section, through the shell's popovers.
    if (shell && shell->menus()) shell->menus()->popovers().access().ShowLibraryDownloads(owner);
    return;
  }
  // A single click on a row beside its buttons ends here; opening the file takes a double click,
  // handled in OnMessage.
  if (hoverRow_ < 0 || hoverButton_ < 0 || hoverRow_ >= static_cast<int>(items_.size())) return;
  const DownloadItem& item = items_[hoverRow_];
  const std::vector<DownloadItemButton> buttons = DownloadItemButtons(item);
  if (hoverButton_ >= static_cast<int>(buttons.size())) return;
  const DownloadItemButton& button = buttons[hoverButton_];
  // Disabled buttons have hit rectangles too, so the click has to be refused here.
  if (!button.enabled) return;
  if (std::strcmp(button.action, "copy") == 0) {
    CopyTextToClipboard(Hwnd(), item.url);
    return;
  }
  if (!framework_) return;
  framework_->RunDownloadAction(windowId_, item.id, button.action);
  // The result shows at once, not on the next tick.
  lastJson_.clear();
  // With lastJson_ empty, a non-empty answer is taken in even if its text did not change. Refresh
  // replaces items_, so `item` must not be used after this call.
  Refresh();
}

void IxoDownloadsPopover::OnMouseWheel(int delta, POINT) {
  // One notch of 120 moves one row: delta 120 gives 120 * 56 / -120 = -56, towards the top.
  // Multiplying before dividing keeps small steps of fine wheels: delta 30 gives -14. The clamp
  // needs maxScroll_ to be 0 or more, which Refresh ensures.
  scroll_ = std::clamp(scroll_ + delta * Scale(kRow) / -WHEEL_DELTA, 0, maxScroll_);
  RebuildHitRects();
  Invalidate();
}

void IxoDownloadsPopover::OnTimerFired(UINT_PTR id) {
  if (id == refreshTimer_.id()) Refresh();
}

void IxoDownloadsPopover::OnDpiChanged(int) {
  Reposition(anchor_, SIZE{Scale(kWidth), Scale(kHeight)});
  // The cache finds icons by extension and not by size, so without this the icons of the old scale
  // would go on being used.
  icons_.Clear();
  RebuildHitRects();
}

// The window class asks for double clicks, so the second press arrives as WM_LBUTTONDBLCLK and is
// handled completely here. It opens a file only on a row's own box, whose id is a multiple of 8;
// the footer's -1 fails the test for id >= 0, and buttons leave a remainder.
LRESULT IxoDownloadsPopover::OnMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                       bool* handled) {
  if (message == WM_LBUTTONDBLCLK) {
    *handled = true;
    const int index = HitTest(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    const std::vector<HitRect>& rects = HitRects();
    if (index < 0 || index >= static_cast<int>(rects.size())) return 0;
    const int id = rects[index].id;
    const int row = id / 8;
    if (id >= 0 && id % 8 == 0 && framework_ && row < static_cast<int>(items_.size()) &&
        CanOpenDownload(items_[row])) {
      framework_->RunDownloadAction(windowId_, items_[row].id, "open");
    }
    return 0;
  }
  return IxoPopover::OnMessage(message, wParam, lParam, handled);
}

void IxoDownloadsPopover::OnDestroy() {
  refreshTimer_.Stop();
  NoteDismissedPopover(owner());
  // Cleared only if it is this instance; a popover whose Open failed was never stored there.
  if (g_instance == this) g_instance = nullptr;
}

// --- Painting.

void IxoDownloadsPopover::Paint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const IxoPalette& p = palette();
  FillSolidRect(dc, &client, p.surface);
  SetBkMode(dc, TRANSPARENT);
  const RECT list = ListRect();
  if (items_.empty()) {
    // The glyph sits at the bottom of the upper half and the message starts 8 below it. Unscaled,
    // with a list 284 high, the glyph ends at 148 and the text begins at 156.
    const RECT glyph{list.left, list.top, list.right, (list.top + list.bottom) / 2 + Scale(6)};
    DrawDownloadLine(dc, L"\xE896", glyph, fonts().Get(FontKey{32, 400, IconFontFace()}),
             p.textSecondary, DT_NOPREFIX | DT_SINGLELINE | DT_CENTER | DT_BOTTOM);
    const RECT message{list.left, glyph.bottom + Scale(8), list.right, list.bottom};
    DrawDownloadLine(dc, I18nString("downloads.list.emptyMessage"), message, fonts().GetUiFont(11, 400),
             p.textSecondary, DT_NOPREFIX | DT_SINGLELINE | DT_CENTER | DT_TOP);
  }
  // The clip keeps half-scrolled rows inside the list. RestoreDC has to come before PaintFooter,
  // or the footer would be clipped away with them.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, list.left, list.top, list.right, list.bottom);
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    if (Overlaps(RowRect(i), list)) PaintRow(dc, i, list);
  }
  RestoreDC(dc, saved);
  PaintFooter(dc, client);
  if (!rounded_applied()) StrokeDownloadSurfaceBorder(dc, client, p.border);
}

void IxoDownloadsPopover::PaintRow(HDC dc, int row, const RECT&) {
  const IxoPalette& p = palette();
  const DownloadItem& item = items_[row];
  const COLORREF muted = Mix(p.text, p.surface, 128);
  const COLORREF line = Mix(p.text, p.surface, 26);
  const RECT box = RowRect(row);
  const int mid = (box.top + box.bottom) / 2;
  const std::vector<DownloadItemButton> buttons = DownloadItemButtons(item);
  const int n = static_cast<int>(buttons.size());
  icons_.Draw(dc, RECT{box.left, mid - Scale(15), box.left + Scale(30), mid + Scale(15)},
              item.path, Scale(30));
  const int textLeft = box.left + Scale(30) + Scale(12);
  // Leaves room for the buttons, the gaps between them and 8 more. With two buttons and a right
  // edge of 328 this is 328 - 48 - 4 - 8 = 268, just 8 left of the first button at 276.
  const int textRight = box.right - Scale(24) * n - Scale(4) * std::max(n - 1, 0) - Scale(8);
  const RECT title{textLeft, mid - Scale(18), textRight, mid - Scale(1)};
  const RECT detail{textLeft, mid + Scale(2), textRight, mid + Scale(17)};
  HFONT titleFont =
      fonts().Get(FontKey{13, 400, L"Segoe UI", IsDownloadUnavailable(item), false});
  const std::optional<const char*> status = DownloadStatusKey(item);
  if (!status) {
    DrawDownloadLine(dc, item.name, title, titleFont, p.text, kLine | DT_END_ELLIPSIS);
  } else {
    const std::wstring statusText = std::wstring(L"\x00B7 ") + I18nString(*status);
    HFONT statusFont = fonts().GetUiFont(11, 700);
    const int nameWidth = TextWidth(dc, titleFont, item.name);
    const int statusWidth = TextWidth(dc, statusFont, statusText);
    // The status keeps its full width and a long name is shortened. With text from 54 to 268 and a
    // status 60 wide, the name may reach 204: a name 100 wide ends at 154 with the status right
    // behind it, one 200 wide is cut at 204.
    const int titleRight = std::min(textLeft + nameWidth, textRight - statusWidth - Scale(4));
    DrawDownloadLine(dc, item.name, RECT{textLeft, title.top, titleRight, title.bottom}, titleFont,
             p.text, kLine | DT_END_ELLIPSIS);
    DrawDownloadLine(dc, statusText, RECT{titleRight + Scale(4), title.top, textRight, title.bottom},
             statusFont, muted, kLine);
  }
  HFONT detailFont = fonts().GetUiFont(11, 400);
  // The cases go from specific to general: a complete download without an end time falls through
  // to the host line, as do the failed and cancelled ones.
  if (item.state == "complete" && item.endTime > 0) {
    DrawDownloadLine(dc, FormatCompletedTime(item.endTime), detail, detailFont, muted,
             kLine | DT_END_ELLIPSIS);
  } else if (item.state == "in_progress" && row == hoverRow_) {
    std::wstring text = I18nFormat("downloads.item.transfer.progressLabel",
                                   {FormatByteSize(item.received), FormatByteSize(item.total)});
    if (item.paused) {
      text += L" ";
      text += I18nString("downloads.item.status.pausedIndicator");
    } else if (item.speed > 0) {
      text += L" \x30FB " + FormatByteSize(item.speed) + L"/s";
    }
    DrawDownloadLine(dc, text, detail, detailFont, muted, kLine | DT_END_ELLIPSIS);
  } else if (item.state == "in_progress") {
    const int c = (detail.top + detail.bottom) / 2;
    const RECT track{textLeft, c - Scale(1), textRight, c + Scale(2)};
    FillRoundRect(dc, &track, Scale(3), Mix(p.accent, p.surface, 51));
    // Without a known size only the empty track is drawn, which also avoids dividing by zero. With
    // 50 of 200 received, a track 214 wide is filled for 53 pixels; the clamp keeps the bar inside
    // the track if more arrives than announced.
    if (item.total > 0) {
      const double done = std::clamp(item.received / item.total, 0.0, 1.0);
      const int width = static_cast<int>((textRight - textLeft) * done);
      if (width > 0) {
        const RECT fill{textLeft, track.top, textLeft + width, track.bottom};
        FillRoundRect(dc, &fill, Scale(3), p.accent);
      }
    }
  } else {
    DrawDownloadLine(dc, I18nFormat("downloads.item.sourceHostLabel", {item.host}), detail, detailFont,
             muted, kLine | DT_END_ELLIPSIS);
  }
  HFONT glyphs = fonts().Get(FontKey{12, 400, IconFontFace()});
  for (int k = 0; k < n; ++k) {
    const RECT button = ButtonRect(row, k);
    if (row == hoverRow_ && k == hoverButton_ && buttons[k].enabled) {
      FillRoundRect(dc, &button, Scale(6), p.pressed);  // the selected-row colour
    }
    DrawDownloadLine(dc, std::wstring(1, buttons[k].glyph), button, glyphs,
             buttons[k].enabled ? p.text : p.textTertiary, kLine | DT_CENTER);
  }
  if (row + 1 < static_cast<int>(items_.size())) {
    // The line uses the last pixel of the row's own box, so rows stay exactly kRow apart and the
    // arithmetic in RowRect holds.
    const RECT divider{box.left, box.bottom - 1, box.right, box.bottom};
    FillSolidRect(dc, &divider, line);
  }
}

void IxoDownloadsPopover::PaintFooter(HDC dc, const RECT& client) {
  const IxoPalette& p = palette();
  const COLORREF line = Mix(p.text, p.surface, 26);
  const RECT footer{client.left, client.bottom - Scale(kFooter), client.right, client.bottom};
  FillSolidRect(dc, &footer, p.surface);
  const RECT edge{footer.left, footer.top, footer.right, footer.top + 1};
  FillSolidRect(dc, &edge, line);
  const RECT button = FooterButtonRect();
  if (footerHovered_) FillRoundRect(dc, &button, Scale(6), Mix(p.accent, p.surface, 15));
  DrawDownloadLine(dc, I18nString("downloads.list.openAllDownloadsButton"),
           RECT{button.left + Scale(8), button.top, button.right - Scale(18), button.bottom},
           fonts().GetUiFont(11, 400), p.accent, kLine);
  DrawDownloadLine(dc, L"\xE76C", RECT{button.right - Scale(18), button.top, button.right, button.bottom},
           fonts().Get(FontKey{12, 400, IconFontFace()}), p.accent, kLine | DT_CENTER);
}

}  // namespace ixo_client
