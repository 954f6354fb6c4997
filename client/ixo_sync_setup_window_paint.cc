// The sync setup window's painting, which only reads the stored layout.
#include "ixo_hit_rect_automation.h"
#include "ixo_i18n.h"
#include "ixo_shapes.h"
#include "ixo_sync_setup_window.h"
#include "ixo_text_draw.h"

namespace ixo_client {
namespace {

std::wstring Text(const char* key) { return I18nString(key); }

void DrawIn(HDC dc, const std::wstring& text, RECT rect, HFONT font, COLORREF colour,
            UINT format) {
  DrawTextInFont(dc, text, rect, font, colour, format);
}

}  // namespace

// Used both for the codes Paint draws and for the EDIT through ApplyFieldFont, so a code looks the
// same when shown and when typed.
HFONT IxoSyncSetupWindow::CodeFont() {
  FontKey key;
  key.sizePx = 22;
  key.weight = 600;
  key.faceName = L"Consolas";
  return fonts().Get(key);
}


void IxoSyncSetupWindow::Paint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  // The whole client area is filled first; the text is then drawn with a transparent background
  // and needs a clean ground under it.
  FillRect(dc, &client, backgroundBrush_);
  SetBkMode(dc, TRANSPARENT);
  const IxoFrameStyle& style = frame_style();
  constexpr UINT kWrap = DT_NOPREFIX | DT_WORDBREAK;
  HFONT body = Ui(14, 400);
  HFONT small = Ui(12, 400);

  const std::wstring title = PageTitle();
  if (!title.empty()) DrawIn(dc, title, layout_.title, Ui(22, 600), style.title, kWrap);
  // The same two pages for which ShapeOf answers kCentred; the text alignment here has to follow
  // that choice.
  const bool centred = page_ == working || page_ == submitting;
  DrawIn(dc, PageBody(), layout_.body, body, centred ? style.textSecondary : style.text,
         kWrap | (centred ? DT_CENTER : 0));
  if (page_ == showingRecoveryCode) {
    DrawIn(dc, Text("sync.recovery.save.lossWarning.windows"), layout_.lossWarning, body, style.title,
           kWrap);
  }
  if (page_ == showingRecoveryCode || page_ == waitingForApproval || IsRecoveryCodeEntryPage(page_)) {
    DrawInputFrame(dc, layout_.codeBox, style, dpi());
    const std::wstring& code = page_ == showingRecoveryCode ? recoveryCode_ : verificationCode_;
    // On the code entry pages only the frame is drawn, because the EDIT child window lies in it
    // and shows its own text. The other two pages draw their code themselves: recoveryCode_ or
    // verificationCode_.
    if (!IsRecoveryCodeEntryPage(page_) && !code.empty()) {
      DrawIn(dc, code, layout_.codeBox, CodeFont(), style.title,
             DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
  }
  if (!expiryText_.empty()) {
    DrawIn(dc, expiryText_, layout_.expiry, small, style.textSecondary, DT_NOPREFIX | DT_SINGLELINE);
  }
  if (!inputError_.empty()) DrawIn(dc, inputError_, layout_.inputError, body, style.error, kWrap);
  if (!layout_.noteText.empty()) DrawIn(dc, layout_.noteText, layout_.note, small, style.textSecondary, kWrap);
  if (page_ == confirmingRecoveryCode && !recoveryCode_.empty()) {
    DrawIn(dc, Text("sync.recovery.entry.backHint"), layout_.backHint, small, style.textSecondary,
           kWrap);
  }
  if (page_ == profiles) {
    DrawIn(dc, Text("sync.setup.profiles.unclaimed"), layout_.unclaimed, small, style.textSecondary,
           kWrap);
    PaintRows(dc);
  }
  const int hovered = hover_index();
  // Hovering is compared by id, not by position, since rows come before buttons in the hit list.
  // With nothing hovered the id is -1, which no button has: theirs are action times 1000.
  const int hoveredId =
      hovered >= 0 && hovered < static_cast<int>(HitRects().size()) ? HitRects()[hovered].id : -1;
  for (const SetupButton& b : layout_.buttons) {
    PaintButton(dc, b.bounds, b.label, b.kind, hoveredId == b.action * 1000, false, b.enabled,
                style, body, dpi());
  }
  // Drawn after the buttons so that it lies on top of them. focusId_ can outlast its rectangle
  // when the page changes; FindHitRect then finds nothing and no ring is drawn.
  if (focusId_ >= 0) {
    if (const HitRect* hit = FindHitRect(focusId_)) {
      RECT ring = hit->bounds;
      InflateRect(&ring, Scale(3), Scale(3));
      StrokeRoundRect(dc, &ring, Scale(6), style.title, Scale(2));
    }
  }
  PaintCaption(dc, nullptr);
}

// Draws each row in one of three forms: a name with a detail line under it, a name with fixed
// text, or a name with a chooser box.
void IxoSyncSetupWindow::PaintRows(HDC dc) {
  const IxoFrameStyle& style = frame_style();
  HFONT body = Ui(14, 400);
  HFONT small = Ui(12, 400);
  RECT client{};
  GetClientRect(Hwnd(), &client);
  constexpr UINT kLine = DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE;
  for (const ProfileRow& row : layout_.rows) {
    // Claimed remotes have no name here, as AddProfileRows leaves it empty for them.
    if (row.name.empty()) continue;
    if (!row.detail.empty()) {
      // The name sits on this line and the detail hangs below it: a row from 40 to 88 gives 40 + 2
      // + 24 = 66.
      const int middle = row.bounds.top + 2 + (row.bounds.bottom - row.bounds.top) / 2;
      DrawIn(dc, row.name, RECT{row.bounds.left, row.bounds.top, row.bounds.right, middle}, body,
             style.text, kLine | DT_BOTTOM);
      DrawIn(dc, row.detail,
             RECT{row.bounds.left, middle, client.right - Scale(40), row.bounds.bottom}, small,
             style.textSecondary, kLine);
      continue;
    }
    DrawIn(dc, row.name, row.bounds, body, style.text, kLine | DT_VCENTER);
    if (IsRectEmpty(&row.chooser)) continue;
    // A fixed match has nothing to open, so its text stands at the right without a box or chevron.
    if (row.fixed) {
      DrawIn(dc, row.choiceLabel,
             RECT{row.chooser.left + Scale(10), row.chooser.top, row.chooser.right - Scale(10),
                  row.chooser.bottom},
             body, style.textSecondary, kLine | DT_VCENTER | DT_RIGHT);
      continue;
    }
    FillStrokeRoundRect(dc, row.chooser, style.card, style.border, Scale(4), 1);
    // The label ends 28 units before the right edge and the chevron takes the last 26, so a long
    // label is cut with an ellipsis before it can run into the chevron.
    DrawIn(dc, row.choiceLabel,
           RECT{row.chooser.left + Scale(10), row.chooser.top, row.chooser.right - Scale(28),
                row.chooser.bottom},
           body, style.text, kLine | DT_VCENTER);
    FontKey chevron;
    chevron.sizePx = 10;
    chevron.weight = 400;
    chevron.faceName = L"Segoe MDL2 Assets";
    // A character from the private use range, so it shows as intended only in the icon font set
    // above.
    DrawIn(dc, std::wstring(1, static_cast<wchar_t>(0xE70D)),
           RECT{row.chooser.right - Scale(26), row.chooser.top, row.chooser.right,
                row.chooser.bottom},
           fonts().Get(chevron), style.textSecondary,
           DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
}

}  // namespace ixo_client
