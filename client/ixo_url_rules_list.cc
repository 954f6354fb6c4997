/*
 * Lays out, paints and edits the rule cards. The free functions at the top turn a row index,
 * width, scroll and dpi into rectangles, which painting, edit placement and click targets share.
 * Relayout is the hub: it matches the edits to the owner's rows by row id, clamps the scroll and
 * rebuilds the click targets, so it has to follow a change of rows, size or scroll. Typing reaches
 * the owner through EN_CHANGE, and a click on a target calls the owner on button release. A press
 * elsewhere on a card starts a drag, which reorders the owner's rows as it moves.
 */
#include "ixo_url_rules_list.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "ixo_frame_style.h"
#include "ixo_hit_rect_automation.h"
#include "ixo_edit_cue.h"
#include "ixo_i18n.h"
#include "ixo_shapes.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_url_rules_window.h"
#include "ixo_window_subclass.h"

namespace ixo_client {

// Defined beside the owner window, which uses it for its buttons too. The declaration is repeated
// here by hand, so both signatures have to change together.
LRESULT CALLBACK UrlRulesControlKeyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR id, DWORD_PTR data) noexcept;

namespace {

constexpr wchar_t kListClass[] = L"IxoUrlRulesList";
// Added to 4 * (row + 1) to make a click target's id, so these have to stay within 1 to 3. Row 0
// gets 5, 6 and 7, row 1 gets 9, 10 and 11.
constexpr int kMatchId = 1;
constexpr int kTargetId = 2;
constexpr int kRemoveId = 3;

// Scales a 96 dpi length and rounds to the nearest pixel: S(12, 144) is 18.
int S(int value, int dpi) { return MulDiv(value, dpi, 96); }

}  // namespace

// Works from the card's top and, for the right-hand parts, inward from the list's right edge. Row
// 0 at 96 dpi, 700 wide and unscrolled, has its card at 12 to 682 across and 12 to 96 down, the
// pattern box at 184 to 636 and the target field at 416 to 636.
UrlRuleRowRects ComputeUrlRuleRowRects(int i, int width, int scroll, int dpi) {
  UrlRuleRowRects r;
  const int top = S(12, dpi) + i * S(kUrlRuleRowPitch, dpi) - scroll;
  r.card = {S(12, dpi), top, width - S(12, dpi) - S(6, dpi), top + S(84, dpi)};
  const int y1 = top + S(10, dpi);
  const int y2 = top + S(46, dpi);
  const int h = S(28, dpi);
  r.matchField = {S(24, dpi), y1, S(24, dpi) + S(150, dpi), y1 + h};
  const int removeLeft = width - S(18, dpi) - S(12, dpi) - S(24, dpi);
  r.patternBox = {S(24, dpi) + S(150, dpi) + S(10, dpi), y1, removeLeft - S(10, dpi), y1 + h};
  // The edit sits inside the painted box, so the box's border and rounded corners stay visible
  // around the square native control.
  r.patternEdit = {r.patternBox.left + S(8, dpi), y1 + S(5, dpi), r.patternBox.right - S(8, dpi),
                   y1 + h - S(5, dpi)};
  r.removeButton = {removeLeft, y1, width - S(18, dpi) - S(12, dpi), y1 + h};
  r.targetField = {r.patternBox.right - S(220, dpi), y2, r.patternBox.right, y2 + h};
  r.targetLabel = {S(24, dpi), y2, r.patternBox.right - S(220, dpi) - S(8, dpi), y2 + h};
  return r;
}

// The last row has no gap below it, so one gap of 6 is taken off: three rows at 96 dpi give 12 +
// 270 - 6 + 12 = 288, and none gives 24.
int UrlRulesContentHeight(int rows, int dpi) {
  return S(12, dpi) + rows * S(kUrlRuleRowPitch, dpi) - (rows > 0 ? S(6, dpi) : 0) + S(12, dpi);
}

UrlRuleRowRange VisibleUrlRuleRows(int rows, int scroll, int height, int dpi) {
  const int pitch = S(kUrlRuleRowPitch, dpi);
  if (rows <= 0 || pitch <= 0 || height <= 0) return {};
  // Row i's card runs from S(12) + i * pitch - scroll for S(84).
  const int hidden = scroll - S(12, dpi) - S(84, dpi);
  // The first card ending below the view's top. At 96 dpi and a scroll of 100, hidden is 4, so row
  // 0, which ends at 96, is skipped and first is 1. The min also keeps the bounds of the clamp
  // below in order.
  const int first = hidden < 0 ? 0 : std::min(hidden / pitch + 1, rows);
  // With a height of 300 and the same scroll this is 388 / 90 + 1 = 5: row 4 starts at 272 in the
  // view, row 5 would start at 362.
  const int end = std::clamp((scroll + height - S(12, dpi)) / pitch + 1, first, rows);
  return {first, end};
}

IxoUrlRulesList::IxoUrlRulesList(IxoUrlRulesWindow* owner) : owner_(owner) {}

IxoUrlRulesList::~IxoUrlRulesList() {
  capture_.Release();
  DropCardCache();
  edits_.clear();
  if (backgroundBrush_) DeleteObject(backgroundBrush_);
  if (fieldBrush_) DeleteObject(fieldBrush_);
  Destroy();
}

bool IxoUrlRulesList::CreateIn(HWND parent, const RECT& rect) {
  WindowClassSpec cls;
  cls.className = kListClass;
  cls.classStyle = CS_DBLCLKS;
  cls.cursor = IDC_ARROW;
  IxoLayerOptions options;
  options.style = WS_CLIPCHILDREN;
  options.exStyle = WS_EX_CONTROLPARENT;
  options.managedZOrder = false;
  return IxoLayerWindow::Create(cls, parent, rect, options);
}

// One colour for the painted box, the edit's brush and the background of its text; if they
// differed, the edit would show as a rectangle inside its box.
COLORREF IxoUrlRulesList::PatternBoxColour() const {
  const IxoFrameStyle& style = owner_->frame_style();
  return BlendColor(style.ink, style.card, style.dark ? 18 : 8);
}

int IxoUrlRulesList::ClientHeight() const {
  RECT client{};
  if (Hwnd()) GetClientRect(Hwnd(), &client);
  return client.bottom - client.top;
}

UrlRuleRowRange IxoUrlRulesList::VisibleRows() const {
  return VisibleUrlRuleRows(static_cast<int>(owner_->rows().size()), scrollOffset_, ClientHeight(),
                            dpi());
}

// Client coordinates, with the current scroll already taken off, so the result goes stale as soon
// as scrollOffset_ or the width changes.
UrlRuleRowRects IxoUrlRulesList::RowLayout(int i) const {
  RECT client{};
  if (Hwnd()) GetClientRect(Hwnd(), &client);
  return ComputeUrlRuleRowRects(i, client.right, scrollOffset_, dpi());
}

// Looks up by row id and not by index, because a drag changes the indices while the edit stays
// with its rule.
HWND IxoUrlRulesList::EditOfRow(int rowId) const {
  for (const Edit& edit : edits_) {
    if (edit.rowId == rowId) return edit.hwnd;
  }
  return nullptr;
}

// The size given here is provisional; Relayout moves the edit into its box. On failure nothing is
// recorded, so the next Relayout tries again.
void IxoUrlRulesList::CreatePatternEdit(int rowId, const std::string& text) {
  HWND edit = CreateWindowExW(0, L"EDIT", Utf8ToWide(text).c_str(),
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 10, 10,
                              Hwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(
                                          kUrlRulesFirstEditId + rowId)),
                              GetModuleHandleW(nullptr), nullptr);
  if (!edit) return;
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(fonts().GetUiFont(13, FW_NORMAL)), TRUE);
  ApplyControlTheme(edit, owner_->frame_style().dark);
  // The same number serves as the subclass id, by which the key procedure tells an edit from a
  // button.
  IxoSetWindowSubclass(edit, &UrlRulesControlKeyProc, kUrlRulesFirstEditId + rowId,
                       reinterpret_cast<DWORD_PTR>(owner_));
  edits_.push_back({rowId, edit});
}

void IxoUrlRulesList::Relayout() {
  if (!Hwnd()) return;
  const std::vector<UrlRuleRow>& rows = owner_->rows();
  // Every row has its edit, in view or not, so Tab and the accessible
  // buttons reach each rule; the list window clips those out of view.
  std::unordered_map<int, HWND> byRow;
  for (const Edit& edit : edits_) byRow.emplace(edit.rowId, edit.hwnd);
  for (const UrlRuleRow& row : rows) {
    auto it = byRow.find(row.id);
    // An entry without a window is dropped before its replacement is made, so a row does not end
    // up with two entries.
    if (it != byRow.end() && it->second) continue;
    if (it != byRow.end()) {
      std::erase_if(edits_, [&](const Edit& e) { return e.rowId == row.id; });
    }
    CreatePatternEdit(row.id, row.pattern);
  }
  std::unordered_set<int> present;
  for (const UrlRuleRow& row : rows) present.insert(row.id);
  // Edits whose rule has gone are destroyed here; callers that remove a row need only call
  // Relayout.
  std::erase_if(edits_, [&](const Edit& e) {
    const bool keep = present.count(e.rowId) > 0;
    if (!keep && e.hwnd) DestroyWindow(e.hwnd);
    return !keep;
  });
  // The map was filled before edits were created and destroyed, so it is built anew before it is
  // used for placing.
  byRow.clear();
  for (const Edit& edit : edits_) byRow.emplace(edit.rowId, edit.hwnd);
  contentHeight_ = UrlRulesContentHeight(static_cast<int>(rows.size()), dpi());
  // Needs the new content height and has to precede RowLayout, which reads the offset. After a
  // removal or a taller window this pulls the list back, so no empty space is left scrolled in at
  // the end.
  scrollOffset_ = std::clamp(scrollOffset_, 0, std::max(0, contentHeight_ - ClientHeight()));
  ClearHitRects();
  const std::vector<UrlRuleTargetOption> options = owner_->TargetOptions();
  for (size_t i = 0; i < rows.size(); ++i) {
    const UrlRuleRow& row = rows[i];
    const UrlRuleRowRects r = RowLayout(static_cast<int>(i));
    auto it = byRow.find(row.id);
    if (it != byRow.end() && it->second) {
      SetWindowPos(it->second, nullptr, r.patternEdit.left, r.patternEdit.top,
                   r.patternEdit.right - r.patternEdit.left,
                   r.patternEdit.bottom - r.patternEdit.top, SWP_NOACTIVATE | SWP_NOZORDER);
      // The placeholder depends on the match type, so it is set again on each pass and follows a
      // choice made in the menu.
      SetEditCue(it->second, I18nString(kUrlRuleMatchTypePlaceholderKeys[row.matchType]));
    }
    const int base = 4 * (static_cast<int>(i) + 1);
    AddHitRect(r.matchField, base + kMatchId, I18nString(kUrlRuleMatchTypeLabelKeys[row.matchType]),
               kRoleButton, false, true, false);
    AddHitRect(r.targetField, base + kTargetId, UrlRuleTargetLabel(row, options),
               kRoleButton, false, true, false);
    AddHitRect(r.removeButton, base + kRemoveId,
               I18nString("sidebar.urlRulesEditor.removeRuleButton.tooltip"),
               kRoleButton, false, true, false);
  }
  Invalidate();
}

// Brings the card into view with its margins and moves no further than needed. At 96 dpi with a
// view of 300 and no scroll, row 5 has top 450 and bottom 558, so the offset becomes 258 and the
// card ends 12 above the lower edge.
void IxoUrlRulesList::ScrollRowIntoView(int i) {
  const int top = i * Scale(kUrlRuleRowPitch);
  if (top < scrollOffset_) {
    scrollOffset_ = top;
  } else {
    const int bottom = top + Scale(84) + 2 * Scale(12);
    const int view = ClientHeight();
    if (bottom > scrollOffset_ + view) scrollOffset_ = bottom - view;
  }
  Relayout();
}

void IxoUrlRulesList::ScrollToEnd() {
  // The first pass brings contentHeight_ up to date and creates the edit of a row just added; the
  // second places everything at the new offset.
  Relayout();
  scrollOffset_ = std::max(0, contentHeight_ - ClientHeight());
  Relayout();
}

// Reads each edit's text into its row by id. A row without an edit keeps the pattern it has.
void IxoUrlRulesList::SyncPatternsFromEdits() {
  for (UrlRuleRow& row : owner_->mutable_rows()) {
    HWND edit = EditOfRow(row.id);
    if (!edit) continue;
    const int length = GetWindowTextLengthW(edit);
    // GetWindowTextW also writes a terminating null, hence the extra character, which the resize
    // drops again.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(edit, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    row.pattern = WideToUtf8(text);
  }
}

// Has to run once after the window is created and again when the frame style changes. The cached
// card is dropped too, since its pixels hold the old colours and its size alone would not reveal
// that.
void IxoUrlRulesList::RefreshBrushes() {
  if (backgroundBrush_) DeleteObject(backgroundBrush_);
  if (fieldBrush_) DeleteObject(fieldBrush_);
  backgroundBrush_ = CreateSolidBrush(owner_->frame_style().background);
  fieldBrush_ = CreateSolidBrush(PatternBoxColour());
  DropCardCache();
  for (const Edit& edit : edits_) {
    if (edit.hwnd) ApplyControlTheme(edit.hwnd, owner_->frame_style().dark);
  }
  Invalidate();
}

void IxoUrlRulesList::DrawChoiceField(HDC dc, const RECT& rect, const std::wstring& text) {
  const IxoFrameStyle& style = owner_->frame_style();
  SelectObject(dc, fonts().GetUiFont(13, FW_NORMAL));
  SetTextColor(dc, style.text);
  RECT textRect{rect.left + Scale(10), rect.top, rect.right - Scale(18), rect.bottom};
  // DT_NOPREFIX draws an ampersand in a space's name as it is, not as an underline.
  IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  SetTextColor(dc, style.textSecondary);
  RECT arrow{rect.right - Scale(16), rect.top, rect.right, rect.bottom};
  IxoDrawText(dc, L"\x2195", 1, &arrow, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

// Draws only what looks alike on every card and leaves text out, which lets CopyRestingCard keep
// the result for all rows.
void IxoUrlRulesList::DrawCardChrome(HDC dc, const UrlRuleRowRects& r, const bool hovered[2],
                                     COLORREF fill, COLORREF outline, int outlineWidth) {
  const IxoFrameStyle& style = owner_->frame_style();
  FillRoundRect(dc, &r.card, Scale(8), fill);
  StrokeRoundRect(dc, &r.card, Scale(8), outline, outlineWidth);
  const RECT fields[2] = {r.matchField, r.targetField};
  for (int i = 0; i < 2; ++i) {
    FillRoundRect(dc, &fields[i], Scale(6), BlendColor(style.ink, style.card, hovered[i] ? 30 : 15));
  }
  FillRoundRect(dc, &r.patternBox, Scale(6), PatternBoxColour());
  StrokeRoundRect(dc, &r.patternBox, Scale(6), style.border, 1);
}

void IxoUrlRulesList::DropCardCache() {
  if (cardDc_) {
    // The bitmap has to be out of the DC before it can be deleted, so the original one is selected
    // back first.
    SelectObject(cardDc_, cardOld_);
    DeleteDC(cardDc_);
  }
  if (cardBitmap_) DeleteObject(cardBitmap_);
  cardDc_ = nullptr;
  cardBitmap_ = nullptr;
  cardOld_ = nullptr;
  cardSize_ = {};
}

bool IxoUrlRulesList::CopyRestingCard(HDC dc, const UrlRuleRowRects& r) {
  const SIZE size{r.card.right - r.card.left, r.card.bottom - r.card.top};
  if (size.cx <= 0 || size.cy <= 0) return false;
  // All cards share one size, so a single bitmap serves every row. A new width or dpi changes the
  // size and causes a redraw.
  if (!cardDc_ || size.cx != cardSize_.cx || size.cy != cardSize_.cy) {
    DropCardCache();
    cardDc_ = CreateCompatibleDC(dc);
    // Made from the target DC: a fresh memory DC holds a monochrome bitmap, and one compatible
    // with it would have no colour.
    cardBitmap_ = cardDc_ ? CreateCompatibleBitmap(dc, size.cx, size.cy) : nullptr;
    if (!cardBitmap_) {
      DropCardCache();
      return false;
    }
    cardOld_ = SelectObject(cardDc_, cardBitmap_);
    cardSize_ = size;
    // Drawn at the origin over the list's background, which the corners show.
    const RECT whole{0, 0, size.cx, size.cy};
    FillRect(cardDc_, &whole, backgroundBrush_ ? backgroundBrush_
                                                : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    UrlRuleRowRects at = r;
    // Just the four parts that DrawCardChrome reads are moved to the origin. For a card at (12,
    // 102), the match field at (24, 112) goes to (12, 10).
    for (RECT* part : {&at.card, &at.matchField, &at.patternBox, &at.targetField}) {
      OffsetRect(part, -r.card.left, -r.card.top);
    }
    const IxoFrameStyle& style = owner_->frame_style();
    const bool hovered[2] = {false, false};
    DrawCardChrome(cardDc_, at, hovered, style.card, style.border, 1);
  }
  return BitBlt(dc, r.card.left, r.card.top, size.cx, size.cy, cardDc_, 0, 0, SRCCOPY) != FALSE;
}

void IxoUrlRulesList::Paint(HDC dc, const RECT&) {
  const IxoFrameStyle& style = owner_->frame_style();
  RECT client{};
  GetClientRect(Hwnd(), &client);
  FillRect(dc, &client, backgroundBrush_ ? backgroundBrush_
                                         : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  HFONT body = fonts().GetUiFont(13, FW_NORMAL);
  SelectObject(dc, body);
  const std::vector<UrlRuleRow>& rows = owner_->rows();
  if (rows.empty()) {
    SetTextColor(dc, style.textSecondary);
    const std::wstring title = I18nString("sidebar.urlRulesEditor.emptyTitle");
    RECT band{client.left, client.top, client.right, (client.top + client.bottom) / 2 - Scale(4)};
    IxoDrawText(dc, title.c_str(), static_cast<int>(title.size()), &band,
                DT_SINGLELINE | DT_CENTER | DT_BOTTOM);
    SelectObject(dc, fonts().GetUiFont(11, FW_NORMAL));
    const std::wstring hint = I18nString("sidebar.urlRulesEditor.emptyHintWin");
    RECT hintRect{client.left + Scale(24), band.bottom + Scale(8), client.right - Scale(24),
                  client.bottom};
    IxoDrawText(dc, hint.c_str(), static_cast<int>(hint.size()), &hintRect,
                DT_WORDBREAK | DT_CENTER);
    return;
  }
  // Turns the hovered target into its id. Zero stands for none and cannot clash, as ids start at
  // 5.
  const int hovered = hover_index() >= 0 && static_cast<size_t>(hover_index()) < HitRects().size()
                          ? HitRects()[static_cast<size_t>(hover_index())].id
                          : 0;
  const std::vector<UrlRuleTargetOption> options = owner_->TargetOptions();
  const UrlRuleRowRange shown = VisibleRows();
  for (size_t i = static_cast<size_t>(shown.first); i < static_cast<size_t>(shown.end); ++i) {
    const UrlRuleRowRects r = RowLayout(static_cast<int>(i));
    const UrlRuleRow& row = rows[i];
    const bool dragged = dragging_ && dragRow_ == static_cast<int>(i);
    const int base = 4 * (static_cast<int>(i) + 1);
    const bool fieldHovered[2] = {hovered == base + kMatchId, hovered == base + kTargetId};
    // Hovering the remove button still counts as resting, because only its icon changes and that
    // is drawn over the copied card.
    const bool resting = !dragged && !row.invalid && !fieldHovered[0] && !fieldHovered[1];
    if (!resting || !CopyRestingCard(dc, r)) {
      if (dragged) {
        DrawCardChrome(dc, r, fieldHovered, BlendColor(style.accent, style.card, 30), style.accent, 1);
      } else if (row.invalid) {
        DrawCardChrome(dc, r, fieldHovered, style.card, style.danger, Scale(2));
      } else {
        DrawCardChrome(dc, r, fieldHovered, style.card, style.border, 1);
      }
    }
    DrawChoiceField(dc, r.matchField, I18nString(kUrlRuleMatchTypeLabelKeys[row.matchType]));
    SelectObject(dc, fonts().Get(FontKey{12, FW_NORMAL, IconFontFace()}));
    SetTextColor(dc, hovered == base + kRemoveId ? style.danger : style.textSecondary);
    RECT remove = r.removeButton;
    IxoDrawText(dc, L"\xE74D", 1, &remove, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    SelectObject(dc, body);
    SetTextColor(dc, style.textSecondary);
    const std::wstring label = I18nString("sidebar.urlRulesEditor.targetSpaceLabel");
    RECT labelRect = r.targetLabel;
    IxoDrawText(dc, label.c_str(), static_cast<int>(label.size()), &labelRect,
                DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    DrawChoiceField(dc, r.targetField, UrlRuleTargetLabel(row, options));
  }
  const int view = client.bottom - client.top;
  if (view > 0 && view < contentHeight_) {
    const int track = view - 2 * Scale(4);
    // The thumb is as long, relative to its track, as the view is to the content, but at least 24
    // at 96 dpi. A view of 300 and content of 558 give a length of 156; at the full scroll of 258
    // its top is 140 and it ends at 296.
    const int length = std::max(view * track / contentHeight_, Scale(24));
    const int range = contentHeight_ - view < 2 ? 1 : contentHeight_ - view;
    const int top = Scale(4) + (track - length) * scrollOffset_ / range;
    RECT thumb{client.right - Scale(6) - Scale(2), top, client.right - Scale(2), top + length};
    FillRoundRect(dc, &thumb, Scale(2), BlendColor(style.ink, style.background, 60));
  }
}

void IxoUrlRulesList::DragTo(int y) {
  const int n = static_cast<int>(owner_->rows().size());
  if (!dragging_) {
    // Small movement still counts as a press, so an unsteady click does not reorder anything.
    if (std::abs(y - pressPoint_.y) < Scale(4)) return;
    dragging_ = true;
    SetFocus(Hwnd());
  }
  if (n <= 0) return;
  // The slot under the pointer, held to the first or last row when the pointer leaves the list: at
  // 96 dpi without scroll, y = 200 gives 188 / 90 = 2.
  const int target = std::clamp((y + scrollOffset_ - Scale(12)) / Scale(kUrlRuleRowPitch), 0, n - 1);
  if (target == dragRow_) {
    Invalidate();
    return;
  }
  std::vector<UrlRuleRow>& rows = owner_->mutable_rows();
  UrlRuleRow moved = std::move(rows[static_cast<size_t>(dragRow_)]);
  rows.erase(rows.begin() + dragRow_);
  // The target is the index in the finished order, so it needs no correction after the erase:
  // moving A from 0 to 2 in A, B, C leaves B, C and then gives B, C, A.
  rows.insert(rows.begin() + target, std::move(moved));
  dragRow_ = target;
  Relayout();
}

LRESULT IxoUrlRulesList::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  switch (message) {
    case WM_CTLCOLOREDIT: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, owner_->frame_style().text);
      SetBkColor(dc, PatternBoxColour());
      *handled = true;
      // The edit fills its background with this brush but does not own it, so the list keeps it
      // until the next refresh or its own end.
      return reinterpret_cast<LRESULT>(fieldBrush_);
    }
    case WM_COMMAND:
      if (HIWORD(wParam) == EN_CHANGE && LOWORD(wParam) >= kUrlRulesFirstEditId) {
        HWND edit = reinterpret_cast<HWND>(lParam);
        const int length = GetWindowTextLengthW(edit);
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        GetWindowTextW(edit, text.data(), length + 1);
        text.resize(static_cast<size_t>(length));
        // Each change goes straight to the owner's row, so a later Relayout or drag works with the
        // current text.
        owner_->SetRowPattern(LOWORD(wParam) - kUrlRulesFirstEditId, WideToUtf8(text));
        *handled = true;
        return 0;
      }
      break;
    case WM_MOUSEMOVE:
      // The message still goes on to the base class afterwards, even during a drag.
      if (capture_.window() && dragRow_ >= 0) DragTo(GET_Y_LPARAM(lParam));
      break;
    default:
      break;
  }
  return IxoLayerWindow::OnMessage(message, wParam, lParam, handled);
}

void IxoUrlRulesList::OnSize(int, int) { Relayout(); }

void IxoUrlRulesList::OnLButtonDown(int hitIndex, POINT point) {
  // A press on a click target waits for the release; only the rest of a card can start a drag.
  if (hitIndex >= 0) return;
  dragRow_ = -1;
  const UrlRuleRowRange view = VisibleRows();
  for (int i = view.first; i < view.end; ++i) {
    const RECT card = RowLayout(i).card;
    // Only the height is compared, so the margins beside a card count as part of it, while the gap
    // between two cards starts nothing.
    if (card.top <= point.y && point.y < card.bottom) {
      dragRow_ = i;
      pressPoint_ = point;
      dragging_ = false;
      capture_ = MouseCapture(this);
      return;
    }
  }
}

void IxoUrlRulesList::OnLButtonUp(int hitIndex, POINT) {
  // Read first, since both the lines below and OnCaptureLost clear the flag. A release that ends a
  // drag must not also count as a click.
  const bool dragged = dragging_;
  capture_.Release();
  dragging_ = false;
  dragRow_ = -1;
  if (dragged) {
    Invalidate();
    return;
  }
  if (hitIndex < 0 || static_cast<size_t>(hitIndex) >= HitRects().size()) return;
  const int id = HitRects()[static_cast<size_t>(hitIndex)].id;
  const int n = static_cast<int>(owner_->rows().size());
  if (id < 4 || id / 4 > n) return;
  // Undoes the numbering of Relayout: id 9 gives row 9 / 4 - 1 = 1 and remainder 1, the match
  // field.
  const int row = id / 4 - 1;
  const UrlRuleRowRects r = RowLayout(row);
  switch (id % 4) {
    case kMatchId:
      // The menu runs its own message loop, in which the owner and this list may be destroyed, so
      // no member may be used after the call.
      owner_->ShowMatchTypeMenu(row, r.matchField);
      break;
    case kTargetId:
      owner_->ShowTargetMenu(row, r.targetField);
      break;
    case kRemoveId:
      owner_->RemoveRow(row);
      break;
    default:
      break;
  }
}

void IxoUrlRulesList::OnMouseWheel(int delta, POINT) {
  // One wheel notch is 120 and moves 48 at 96 dpi. Multiplying before dividing keeps part notches
  // useful: 30 moves 12.
  const int offset = std::clamp(scrollOffset_ - (delta * Scale(48)) / 120, 0,
                                std::max(0, contentHeight_ - ClientHeight()));
  if (offset == scrollOffset_) return;
  scrollOffset_ = offset;
  Relayout();
}

// The rows keep the order the drag had reached; nothing is put back.
void IxoUrlRulesList::OnCaptureLost() {
  capture_.Release();
  if (dragging_) {
    dragging_ = false;
    Invalidate();
  }
  dragRow_ = -1;
}

void IxoUrlRulesList::OnDestroy() {
  if (backgroundBrush_) DeleteObject(backgroundBrush_);
  if (fieldBrush_) DeleteObject(fieldBrush_);
  // Cleared so that the destructor, when it runs later, does not delete the brushes a second time.
  backgroundBrush_ = nullptr;
  fieldBrush_ = nullptr;
  DropCardCache();
  // Only the handles are forgotten; the system destroys the child edits along with the list
  // window.
  edits_.clear();
  IxoLayerWindow::OnDestroy();
}

}  // namespace ixo_client
