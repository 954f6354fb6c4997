/*
 * Lays out, draws and handles input for the scrollable list of one blocking category: a card of
 * built-in lists, then a card of custom ones ending in an add button. Rebuild reads the service's
 * state for the owner's profile and turns it into cards, rows for drawing and items for
 * interaction, already shifted by the scroll offset. An item's index in items_ is also its hit,
 * hover and focus index, so the hit rectangles are renewed with the items. Mouse and keyboard both
 * end in Activate, which passes the change to the service or the owner. Paint draws from what the
 * last Rebuild stored.
 */
#include "ixo_content_blocking_list.h"

#include <algorithm>

#include "ixo_content_blocking.h"
#include "ixo_content_blocking_window.h"
#include "ixo_frame_style.h"
#include "ixo_i18n.h"
#include "ixo_shapes.h"
#include "ixo_text_draw.h"

namespace ixo_client {
namespace {

// The kind is needed because a row's checkbox, action and info items all carry the same list id.
// The add button's id is never set, so its kind is what identifies it.
bool Same(const IxoContentBlockingListItem& item, int kind, const std::string& id) {
  return item.kind == kind && item.listId == id;
}

// Joins the translated action name with the list's title, so that the same button on two rows gets
// two different labels.
std::wstring LabelValue(const char* key, const std::wstring& title) {
  return I18nFormat("settings.a11y.labelValue", {I18nString(key), title});
}

// One device pixel thick at every scale; `right` is exclusive, as in any RECT.
void DrawLine(HDC dc, int left, int top, int right, COLORREF colour) {
  RECT line{left, top, right, top + 1};
  FillSolidRect(dc, &line, colour);
}

// Leaves its font and colour selected in `dc`, so whatever draws text next has to select its own.
void DrawGlyph(HDC dc, HFONT font, wchar_t glyph, RECT r, COLORREF colour) {
  SelectObject(dc, font);
  SetTextColor(dc, colour);
  IxoDrawText(dc, &glyph, 1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
}

}  // namespace

IxoContentBlockingList::IxoContentBlockingList(IxoContentBlockingWindow* owner) : owner_(owner) {}

// Destroying the window here, while this class's members and overrides still exist, lets messages
// sent during destruction reach them. In the base destructor they no longer would.
IxoContentBlockingList::~IxoContentBlockingList() { Destroy(); }

// Gives 0 while there is no window, because the rectangle then stays zeroed.
int IxoContentBlockingList::ClientHeight() const {
  RECT client{};
  if (Hwnd()) GetClientRect(Hwnd(), &client);
  return client.bottom - client.top;
}

// Adds one 56-unit row at client position `y`, plus its items from left to right: checkbox,
// optional action, info. That order is also the order in which the arrow keys visit them. Texts
// and numbers are copied, so nothing stored here points into the service's state.
void IxoContentBlockingList::AddRow(const IxoContentBlockingListInfo& list, int y, int width,
                                    bool dividerAbove) {
  const int mid = y + Scale(28);
  IxoContentBlockingListRow row;
  row.bounds = {0, y, width, y + Scale(56)};
  row.title = ContentBlockingListTitle(list);
  row.subtitle = ContentBlockingListStatusText(list);
  row.dividerAbove = dividerAbove;
  row.downloading = list.downloading;
  row.downloadedBytes = list.downloadedBytes;
  row.totalBytes = list.totalBytes;
  rows_.push_back(row);

  IxoContentBlockingListItem box;
  box.kind = IxoContentBlockingListItem::Checkbox;
  box.bounds = {Scale(14), mid - Scale(14), Scale(42), mid + Scale(14)};
  box.listId = list.id;
  box.checked = list.checked;
  box.label = row.title;
  items_.push_back(box);

  // A custom list can be removed whether or not it is available, while a built-in one gets a
  // download button until it is available. During a download there is no action item, because
  // Paint draws the progress bar across that place.
  if (!list.downloading && (list.custom || !list.available)) {
    IxoContentBlockingListItem action;
    action.kind = IxoContentBlockingListItem::Action;
    action.action =
        list.custom ? IxoContentBlockingListItem::Remove : IxoContentBlockingListItem::Download;
    action.bounds = {width - Scale(76), mid - Scale(16), width - Scale(44), mid + Scale(16)};
    action.listId = list.id;
    action.label = LabelValue(list.custom ? "settings.privacy.contentBlocking.list.remove"
                                          : "settings.privacy.contentBlocking.list.download",
                              row.title);
    items_.push_back(action);
  }
  IxoContentBlockingListItem info;
  info.kind = IxoContentBlockingListItem::Info;
  info.bounds = {width - Scale(40), mid - Scale(16), width - Scale(8), mid + Scale(16)};
  info.listId = list.id;
  info.label = LabelValue("settings.privacy.contentBlocking.list.info", row.title);
  items_.push_back(info);
}

// Must run after any change of state, size or scroll offset, since items, rows, cards and hit
// rectangles hold client coordinates. Focus is remembered by kind and list id rather than by
// index, as indices move when rows or action buttons come and go.
void IxoContentBlockingList::Rebuild() {
  if (!Hwnd()) return;
  Key focused;
  if (focusedIndex_ >= 0 && focusedIndex_ < static_cast<int>(items_.size())) {
    focused = {items_[focusedIndex_].kind, items_[focusedIndex_].listId};
  }
  // Runs a second pass when the offset turns out too large for the new content. The content height
  // does not depend on the offset, so the corrected pass fits and the loop ends.
  for (;;) {
    items_.clear();
    rows_.clear();
    cards_.clear();
    customHeaderRect_ = {};
    RECT client{};
    GetClientRect(Hwnd(), &client);
    const int W = client.right - Scale(8);
    // Starting above the client area by the scroll offset gives every rectangle below its scrolled
    // position; contentHeight_ adds the offset back. At scale 1, two built-in lists and one custom
    // list give 112 + 16 + 22 + 6 + 56 + 52 = 264.
    int y = -scrollOffset_;
    IxoContentBlocking* service = owner_->service();
    const IxoContentBlockingState* state =
        service ? service->FindProfile(owner_->profile_id()) : nullptr;
    // Without a service or a first successful read, nothing is laid out: the content height is 0
    // and any scroll offset falls back to 0.
    if (state) {
      int top = y;
      bool first = true;
      for (const IxoContentBlockingListInfo* l :
           IxoContentBlocking::BuiltInListsFor(owner_->category(), *state)) {
        AddRow(*l, y, W, !first);
        first = false;
        y += Scale(56);
      }
      cards_.push_back({0, top, W, y});
      y += Scale(16);
      customHeaderRect_ = {Scale(2), y, W, y + Scale(22)};
      y += Scale(22) + Scale(6);
      top = y;
      first = true;
      for (const IxoContentBlockingListInfo* l : IxoContentBlocking::CustomLists(*state)) {
        AddRow(*l, y, W, !first);
        first = false;
        y += Scale(56);
      }
      IxoContentBlockingListItem add;
      add.kind = IxoContentBlockingListItem::AddFilter;
      add.label = I18nString("settings.privacy.contentBlocking.advanced.addFilter");
      add.bounds = {W - Scale(16) - Scale(132), y + Scale(10), W - Scale(16), y + Scale(42)};
      // `first` is still true when there are no custom lists; the button then opens the card and
      // needs no divider.
      add.dividerAbove = !first;
      add.dividerY = y;
      items_.push_back(add);
      y += Scale(52);
      cards_.push_back({0, top, W, y});
    }
    contentHeight_ = scrollOffset_ + y;
    // With a client height of 400 and an offset of 600, content shrinking from 1000 to 944 gives a
    // largest offset of 544, so the layout is repeated at 544.
    const int largest = std::max(contentHeight_ - ClientHeight(), 0);
    if (largest >= scrollOffset_) break;
    scrollOffset_ = largest;  // The content shrank.
  }
  focusedIndex_ = -1;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (Same(items_[i], focused.kind, focused.listId)) focusedIndex_ = static_cast<int>(i);
  }
  // The focused item has gone, for instance a download button whose download has begun. Focus goes
  // to the first item so the keyboard keeps a position; if nothing had focus before, nothing gets
  // it now.
  if (focusedIndex_ < 0 && focused.kind != 0 && !items_.empty()) focusedIndex_ = 0;
  ClearHitRects();
  for (size_t i = 0; i < items_.size(); ++i) {
    const IxoContentBlockingListItem& item = items_[i];
    const bool box = item.kind == IxoContentBlockingListItem::Checkbox;
    AddHitRect(item.bounds, static_cast<int>(i), item.label, box ? 2 : 1, box && item.checked,
               /*enabled=*/true, /*indeterminate=*/false);
  }
  Invalidate();
}

void IxoContentBlockingList::Activate(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  // Copied because a call below may lead to a Rebuild, which clears items_ and would leave a
  // reference dangling.
  const IxoContentBlockingListItem item = items_[index];
  IxoContentBlocking* service = owner_->service();
  switch (item.kind) {
    case IxoContentBlockingListItem::Checkbox:
      // The item's own `checked` is left alone; the next Rebuild takes it from the service's
      // state.
      if (service) service->SetList(owner_->profile_id(), item.listId, !item.checked, nullptr);
      break;
    case IxoContentBlockingListItem::Action:
      if (item.action == IxoContentBlockingListItem::Download) {
        owner_->DownloadList(item.listId);
      } else if (service) {
        service->RemoveCustomList(owner_->profile_id(), item.listId, nullptr);
      }
      break;
    case IxoContentBlockingListItem::Info:
      owner_->ShowListInfo(item.listId);
      break;
    case IxoContentBlockingListItem::AddFilter:
      owner_->SetDialogMode(1);
      break;
  }
}

// Limits the offset only at 0; Rebuild brings a value past the end back to the largest one.
void IxoContentBlockingList::ScrollTo(int offset) {
  offset = std::max(offset, 0);
  if (offset == scrollOffset_) return;
  scrollOffset_ = offset;
  Rebuild();
}

void IxoContentBlockingList::MoveFocus(int step) {
  if (items_.empty()) return;
  const int last = static_cast<int>(items_.size()) - 1;
  if (focusedIndex_ < 0) {
    // With no focus yet, a backward step enters at the last item and a forward step at the first.
    // Home and End rely on this by setting the index to -1 first.
    focusedIndex_ = step <= -1 ? last : 0;
  } else {
    focusedIndex_ = std::clamp(focusedIndex_ + step, 0, last);
  }
  // Bounds are relative to the visible area, so the distance past an edge is added to the current
  // offset. With a margin of 8, an offset of 100 and a top of -20, the new offset is 72 and the
  // item lands at 8. `b` must not be used after ScrollTo, which may rebuild items_.
  const RECT& b = items_[focusedIndex_].bounds;
  const int margin = Scale(8);
  int offset = scrollOffset_;
  if (b.top < margin) offset = scrollOffset_ + b.top - margin;
  if (b.bottom > ClientHeight() - margin) offset = scrollOffset_ + b.bottom + margin - ClientHeight();
  ScrollTo(offset);
  Invalidate();
}

void IxoContentBlockingList::OnLButtonUp(int hitIndex, POINT) {
  if (hitIndex < 0 || hitIndex >= static_cast<int>(items_.size())) return;
  // SetFocus comes first because WM_SETFOCUS may set the index and the ring flag itself; the two
  // lines after it then have the last word. Activate comes last because it may rebuild the items.
  SetFocus(Hwnd());
  focusedIndex_ = hitIndex;
  focusVisible_ = false;
  Activate(hitIndex);
}

void IxoContentBlockingList::OnHoverChanged(int, int) { Invalidate(); }

void IxoContentBlockingList::OnMouseWheel(int delta, POINT) {
  const int largest = std::max(contentHeight_ - ClientHeight(), 0);
  // A wheel notch is 120, negative towards the user, so the negative divisor turns -120 into +48
  // at scale 1. Clamping here leaves the offset unchanged at either end and saves a rebuild.
  const int offset =
      std::clamp(scrollOffset_ + delta * Scale(48) / -120, 0, largest);
  if (offset != scrollOffset_) {
    scrollOffset_ = offset;
    Rebuild();
  }
}

bool IxoContentBlockingList::OnKeyDown(UINT key) {
  focusVisible_ = true;
  switch (key) {
    case VK_RETURN:
    case VK_SPACE:
      Activate(focusedIndex_);
      return true;
    case VK_ESCAPE:
      if (!owner_->close_requested()) owner_->RequestClose();
      return true;
    case VK_LEFT:
    case VK_UP:
      MoveFocus(-1);
      return true;
    case VK_RIGHT:
    case VK_DOWN:
      MoveFocus(1);
      return true;
    case VK_HOME:
      focusedIndex_ = -1;
      MoveFocus(1);
      return true;
    case VK_END:
      focusedIndex_ = -1;
      MoveFocus(-1);
      return true;
    default:
      Invalidate();
      return false;
  }
}

LRESULT IxoContentBlockingList::OnMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                          bool* handled) {
  switch (message) {
    case WM_CHAR:
      // These are the characters of Enter, Escape and Space, which OnKeyDown has already acted on,
      // so they go no further.
      if (wParam == 13 || wParam == 27 || wParam == 32) {
        *handled = true;
        return 0;
      }
      break;
    case WM_SETFOCUS:
      if (focusedIndex_ < 0 && !items_.empty()) focusedIndex_ = 0;
      // Tab being held down means focus arrived by keyboard, so the ring is shown at once.
      if (GetKeyState(VK_TAB) < 0) focusVisible_ = true;
      Invalidate();
      break;
    case WM_KILLFOCUS:
      Invalidate();
      break;
    default:
      break;
  }
  return IxoLayerWindow::OnMessage(message, wParam, lParam, handled);
}

void IxoContentBlockingList::OnSize(int, int) { Rebuild(); }

void IxoContentBlockingList::Paint(HDC dc, const RECT&) {
  const IxoFrameStyle& style = owner_->frame_style();
  RECT client{};
  GetClientRect(Hwnd(), &client);
  FillSolidRect(dc, &client, style.background);
  SetBkMode(dc, TRANSPARENT);
  // Has to match the width used in Rebuild; the strip left free on the right holds the scroll
  // thumb.
  const int W = client.right - Scale(8);
  for (const RECT& card : cards_) {
    if (card.bottom <= card.top) continue;
    FillRoundRect(dc, &card, Scale(6), style.card);
    StrokeRoundRect(dc, &card, Scale(6), style.border, 1);
  }
  const UINT line = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
  if (customHeaderRect_.bottom > customHeaderRect_.top) {
    SelectObject(dc, fonts().GetUiFont(14, FW_SEMIBOLD));
    SetTextColor(dc, style.textSecondary);
    const std::wstring text = I18nString("settings.privacy.contentBlocking.ruleSets.customSection");
    RECT r = customHeaderRect_;
    IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, line);
  }
  for (const IxoContentBlockingListRow& row : rows_) {
    const RECT& b = row.bounds;
    const int mid = (b.top + b.bottom) / 2;
    // Text ends 8 units before the action button, or a further 72 to the left when the progress
    // bar needs room.
    const int R = b.right - Scale(84) - (row.downloading ? Scale(72) : 0);
    if (row.dividerAbove) DrawLine(dc, b.left + 1, b.top, b.right - 1, style.divider);
    SelectObject(dc, fonts().GetUiFont(14, FW_NORMAL));
    SetTextColor(dc, style.text);
    RECT title = row.subtitle.empty() ? RECT{Scale(52), b.top, R, b.bottom}
                                      : RECT{Scale(52), mid - Scale(20), R, mid};
    IxoDrawText(dc, row.title.c_str(), static_cast<int>(row.title.size()), &title, line);
    if (!row.subtitle.empty()) {
      SelectObject(dc, fonts().GetUiFont(12, FW_NORMAL));
      SetTextColor(dc, style.textTertiary);
      RECT sub{Scale(52), mid + Scale(1), R, mid + Scale(19)};
      IxoDrawText(dc, row.subtitle.c_str(), static_cast<int>(row.subtitle.size()), &sub, line);
    }
    if (row.downloading) {
      RECT track{b.right - Scale(124), mid - Scale(2), b.right - Scale(52), mid + Scale(2)};
      FillPill(dc, &track, BlendColor(style.ink, style.card, 30));
      const int width = track.right - track.left;
      // With an unknown total the bar stays at a fixed third of the track. Otherwise 50 of 200
      // bytes on a 72-pixel track fill 18 pixels; fills under 4 pixels are not drawn.
      int filled = width / 3;
      if (row.totalBytes >= 1) {
        // In doubles: the engine's counts may lie near the 64-bit limit.
        const int64_t got = std::clamp<int64_t>(row.downloadedBytes, 0, row.totalBytes);
        filled = static_cast<int>(static_cast<double>(width) * static_cast<double>(got) /
                                  static_cast<double>(row.totalBytes));
      }
      if (filled >= 4) {
        RECT bar{track.left, track.top, track.left + filled, track.bottom};
        FillPill(dc, &bar, style.accent);
      }
    }
  }
  const bool focused = GetFocus() == Hwnd();
  HFONT icons = fonts().Get(FontKey{14, FW_NORMAL, IconFontFace()});
  for (size_t i = 0; i < items_.size(); ++i) {
    const IxoContentBlockingListItem& item = items_[i];
    const bool hovered = hover_index() == static_cast<int>(i);
    switch (item.kind) {
      case IxoContentBlockingListItem::Action:
      case IxoContentBlockingListItem::Info: {
        if (hovered) {
          FillRoundRect(dc, &item.bounds, Scale(4),
                        BlendColor(style.ink, style.card, style.dark ? 16 : 12));
        }
        const bool remove = item.action == IxoContentBlockingListItem::Remove;
        const wchar_t glyph = item.kind == IxoContentBlockingListItem::Info ? 0xE946
                              : remove                                      ? 0xE74D
                                                                            : 0xE896;
        DrawGlyph(dc, icons, glyph, item.bounds,
                  remove && hovered ? style.danger : style.textSecondary);
        break;
      }
      case IxoContentBlockingListItem::AddFilter:
        if (item.dividerAbove) DrawLine(dc, 1, item.dividerY, W - 1, style.divider);
        PaintButton(dc, item.bounds, item.label, kButtonSecondary, hovered, /*pressed=*/false,
                    /*enabled=*/true, style, fonts().GetUiFont(14, FW_NORMAL), dpi());
        break;
      case IxoContentBlockingListItem::Checkbox: {
        const int cx = (item.bounds.left + item.bounds.right) / 2;
        const int cy = (item.bounds.top + item.bounds.bottom) / 2;
        RECT box{cx - Scale(9), cy - Scale(9), cx + Scale(9), cy + Scale(9)};
        if (item.checked) {
          FillRoundRect(dc, &box, Scale(4), hovered ? style.accentHover : style.accent);
          DrawGlyph(dc, fonts().Get(FontKey{12, FW_SEMIBOLD, IconFontFace()}), 0xE73E, box,
                    RGB(255, 255, 255));
        } else {
          FillRoundRect(dc, &box, Scale(4),
                        hovered ? BlendColor(style.ink, style.card, 14) : style.card);
          StrokeRoundRect(dc, &box, Scale(4), BlendColor(style.ink, style.card, 140), 1);
        }
        break;
      }
    }
    // The ring needs both the window focus and keyboard use; a click clears focusVisible_.
    if (focusVisible_ && focused && focusedIndex_ == static_cast<int>(i)) {
      RECT ring = item.bounds;
      InflateRect(&ring, Scale(2), Scale(2));
      StrokeRoundRect(dc, &ring, Scale(6), style.text, 2);
    }
  }
  const int H = client.bottom;
  if (H > 0 && contentHeight_ > H) {
    // The thumb's length is the visible share of the content, but at least 24 units. For H = 400
    // and content of 1000 at scale 1 it is 158 long, and offset 300 of 600 puts its top at 2 + 238
    // * 300 / 600 = 121.
    const int thumb = std::max(H * (H - Scale(4)) / contentHeight_, Scale(24));
    const int d = contentHeight_ - H < 2 ? 1 : contentHeight_ - H;
    const int top = Scale(2) + (H - Scale(4) - thumb) * scrollOffset_ / d;
    RECT r{client.right - Scale(4), top, client.right, top + thumb};
    FillRoundRect(dc, &r, Scale(2), BlendColor(style.ink, style.background, 70));
  }
}

}  // namespace ixo_client
