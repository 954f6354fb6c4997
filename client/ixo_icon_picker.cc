/*
 * Lets the user pick an icon or emoji from a searchable popover and returns the reference of the
 * chosen one. The layout function turns tab, query and scroll into rectangles without touching a
 * window; painting, mouse and keyboard all work from that result. Input handlers change the state
 * first and then lay out again, which also renews the hit rectangles. Item hits carry an index
 * into the laid-out items, while group tabs have ids that count downwards. The call that opens the
 * popover runs its own message loop until the window's destruction delivers the answer.
 */
#include "ixo_icon_picker.h"

#include "ixo_emoji.h"
#include "ixo_fonts.h"
#include "ixo_glyphs.h"
#include "ixo_modal_loop.h"
#include "ixo_shapes.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_text_util.h"

#include <imm.h>

#include <algorithm>

namespace ixo_client {

namespace {


std::vector<IconPickerSection> BuildSections(bool emoji) {
  std::vector<IconPickerSection> sections;
  if (!emoji) {
    IconPickerSection section;
    for (const GlyphEntry& row : GlyphTable::Get()) {
      IconPickerItem item;
      item.glyph = std::wstring(1, row.codePoint);
      // The prefix tells the two kinds of reference apart. The popover's constructor tests for
      // "emoji:" to choose the starting tab, so both places must agree.
      item.ref = "ixo:" + row.name;
      item.label = Utf8ToWide(row.alias);
      item.searchKey = WideLowerCopy(item.label);
      section.items.push_back(std::move(item));
    }
    sections.push_back(std::move(section));
    return sections;
  }
  // One section per group, including empty groups, so a section's index equals its group's index.
  // The tabs rely on that.
  for (const EmojiGroup& group : EmojiCatalog::Get().groups) {
    IconPickerSection section;
    section.title = Utf8ToWide(group.name);
    for (const EmojiItem& emojiItem : group.items) {
      IconPickerItem item;
      item.glyph = Utf8ToWide(emojiItem.text);
      item.ref = "emoji:" + emojiItem.id;
      item.label = Utf8ToWide(emojiItem.name);
      item.searchKey = WideLowerCopy(item.label);
      section.items.push_back(std::move(item));
    }
    sections.push_back(std::move(section));
  }
  return sections;
}

// Edges that only touch do not count: a cell ending at 100 is outside a view that starts at 100. A
// partly visible cell does overlap.
bool OverlapsVertically(const RECT& a, const RECT& b) { return b.top < a.bottom && a.top < b.bottom; }

}  // namespace

// Each list is built on first request and kept for the process, so callers may hold the reference.
// The emoji list is not built as long as only icons are asked for.
const std::vector<IconPickerSection>& IconPickerSections(bool emoji) {
  static const auto* icons = new std::vector<IconPickerSection>(BuildSections(false));
  if (!emoji) return *icons;
  static const auto* emojis = new std::vector<IconPickerSection>(BuildSections(true));
  return *emojis;
}

IconPickerLayout LayoutIconPicker(const IconPickerLayoutInput& in) {
  // Sizes below are unscaled units passed through the scale function. Worked numbers in this
  // function assume a scale of 1.
  const auto& s = in.scale;
  IconPickerLayout out;
  const int w = s(262);
  out.width = w;
  out.iconTab = RECT{s(16), s(16), s(16) + s(72), s(16) + s(28)};
  const int emojiLeft = s(16) + s(72) + s(4);
  out.emojiTab = RECT{emojiLeft, s(16), emojiLeft + s(72), s(16) + s(28)};
  out.hits.push_back({out.iconTab, kPickerIconTabId, L"Icon", 4, !in.emojiTab});
  out.hits.push_back({out.emojiTab, kPickerEmojiTabId, L"Emoji", 4, in.emojiTab});
  const int e = s(16) + s(28) + s(8);
  out.searchBox = RECT{s(16), e, w - s(16), e + s(32)};
  int y = e + s(32) + s(8);
  static const std::vector<IconPickerSection> kNone;
  const std::vector<IconPickerSection>& sections = in.sections ? *in.sections : kNone;
  // Group tabs appear only for the unfiltered emoji list. Without them the search results start
  // directly under the search box.
  if (in.emojiTab && in.query.empty()) {
    const int n = static_cast<int>(sections.size());
    // Spreads the tabs between the side paddings. Eight groups give 206 / 7 = 29, so the last tab
    // runs from 219 to 243, inside the right limit of 246. Fewer than two tabs would divide by
    // zero or less.
    const int step = n >= 2 ? (w - s(24) - 2 * s(16)) / (n - 1) : 0;
    for (int i = 0; i < n; ++i) {
      const int x = s(16) + i * step;
      RECT tab{x, y, x + s(24), y + s(24)};
      out.groupTabs.push_back(tab);
      // Ids count down from the first group's id, which keeps them apart from item indexes;
      // OnLButtonUp reverses this subtraction.
      out.hits.push_back({tab, kPickerFirstGroupTabId - i, sections[i].title, 4, false});
    }
    y += s(36);
  }
  const int rp = s(30);
  // Eleven rows of 30 less the gap of 10 below the last one, since a cell is only 20 high. That
  // makes the view 320 high.
  out.viewport = RECT{s(16), y, w - s(16), y + 11 * rp - s(10)};
  // Eight columns have seven gaps: (262 - 20 - 32) / 7 = 30. The last cell then starts at 226 and
  // ends at 246, flush with the view's right edge.
  const int cp = (w - s(20) - 2 * s(16)) / 7;
  const std::wstring q = WideLowerCopy(in.query);
  const RECT& view = out.viewport;
  int total = 0;
  for (size_t k = 0; k < sections.size(); ++k) {
    const IconPickerSection& section = sections[k];
    std::vector<const IconPickerItem*> matching;
    for (const IconPickerItem& item : section.items) {
      if (q.empty() || WideLowerCopy(item.label).find(q) != std::wstring::npos) {
        matching.push_back(&item);
      }
    }
    // Recorded before empty sections are skipped, so entry k still belongs to group tab k. `total`
    // is the height of the content so far, independent of scrolling.
    out.sectionStarts.push_back(total);
    // The last section that starts at or above the scroll position wins. With starts 0 and 386, a
    // scroll of 100 marks section 0 and 386 marks section 1.
    if (in.scroll >= total) out.activeSection = static_cast<int>(k);
    if (matching.empty()) continue;
    // Headers are left out while searching emoji, so matches from different groups follow each
    // other without titles.
    if (!section.title.empty() && (q.empty() || !in.emojiTab)) {
      const int top = view.top + total - in.scroll;
      RECT header{view.left, top, view.right, top + s(22)};
      // Only visible headers are emitted, but their height is added either way; otherwise the
      // content would shift while scrolling.
      if (OverlapsVertically(header, view)) out.headers.emplace_back(section.title, header);
      total += s(22) + s(4);
    }
    for (size_t i = 0; i < matching.size(); ++i) {
      // Match 10 lands in column 2 of row 1: left is 2 * 30 + 16 = 76, and top is 30 below the
      // section's first row.
      const int left = static_cast<int>(i % 8) * cp + view.left;
      const int top = static_cast<int>(i / 8) * rp + view.top + total - in.scroll;
      RECT cell{left, top, left + s(20), top + s(20)};
      const int index = static_cast<int>(out.items.size());
      // Every match goes into items, but only visible cells get a hit. The hit id is therefore the
      // index in items, not the position on screen, and the keyboard can reach items that are
      // scrolled out.
      out.items.push_back(*matching[i]);
      if (OverlapsVertically(cell, view)) {
        out.hits.push_back({cell, index, matching[i]->label, 3, matching[i]->ref == in.currentRef});
      }
    }
    // Adding 7 rounds up to whole rows: 17 matches take 24 / 8 = 3 rows, so the section adds 90 +
    // 8 = 98.
    total += static_cast<int>((matching.size() + 7) / 8) * rp + s(8);
  }
  // The gap after the last section is not worth scrolling to, so it is taken off. A total of 1000
  // in a view of 320 gives 672, and content that fits gives 0.
  out.maxScroll = std::max(0, static_cast<int>(view.top) + total - static_cast<int>(view.bottom) - s(8));
  out.scroll = std::max(0, std::min(in.scroll, out.maxScroll));
  out.contentHeight = view.bottom + s(16);
  return out;
}

// A selection of -1 means none. With nothing selected the first key press picks item 0, whichever
// key it is.
int MoveIconPickerSelection(int selection, UINT key, int count) {
  if (count <= 0) return -1;
  if (selection < 0) return 0;
  int step = 0;
  switch (key) {
    case VK_LEFT: step = -1; break;
    case VK_RIGHT: step = 1; break;
    // Must equal the number of columns in LayoutIconPicker. The step counts items, so across a
    // section border it need not stay in the same column. Near the ends it is clamped: 18 plus 8
    // in a list of 20 gives 19.
    case VK_UP: step = -8; break;
    case VK_DOWN: step = 8; break;
    default: return selection;
  }
  return std::clamp(selection + step, 0, count - 1);
}

int WheelIconPickerScroll(int scroll, int delta, int rowPitch, int maxScroll) {
  // A wheel notch is 120 and moves three rows; a positive delta scrolls up. Multiplying before
  // dividing keeps part notches: with a pitch of 30, a delta of 120 gives -90 and 40 gives -30.
  const int next = scroll + delta * rowPitch * 3 / -120;
  // std::clamp requires the upper bound not to be below the lower one, so a negative maxScroll is
  // raised to 0.
  return std::clamp(next, 0, std::max(0, maxScroll));
}

// ----- The popover -----

IconPickerPopover::IconPickerPopover(const IxoPalette& palette, std::string current,
                                     Completion completion)
    : palette_(palette), current_(std::move(current)), completion_(std::move(completion)) {
  // Searching backwards from position 0 tests only the start of the text, so it acts as a prefix
  // check.
  emojiTab_ = current_.rfind("emoji:", 0) == 0;
}

IconPickerPopover::~IconPickerPopover() { ReleaseFonts(); }

void IconPickerPopover::ReleaseFonts() {
  for (HFONT* font : {&textFont_, &headerFont_, &iconFont_}) {
    // Handles are cleared after deletion, because this runs before each creation of fonts and
    // again in the destructor.
    if (*font) DeleteObject(*font);
    *font = nullptr;
  }
}

void IconPickerPopover::MakeFonts() {
  ReleaseFonts();
  textFont_ = CreateUiFont(dpi(), 13, 400);
  headerFont_ = CreateUiFont(dpi(), 11, 600);
  iconFont_ = CreateIconFont(dpi(), 14);
}

bool IconPickerPopover::OpenAt(HWND owner, const RECT& anchor, bool above) {
  WindowClassSpec cls;
  cls.className = kSpaceIconPickerClass;
  cls.classStyle = 0;
  cls.cursor = IDC_ARROW;
  IxoPopupAnchor place;
  place.rect = anchor;
  place.side = above ? 1 : 0;
  place.alignment = above ? 1 : 0;
  place.gap = 4;
  place.margin = 8;
  place.flip = true;
  place.keepSide = false;
  place.clamp = true;
  place.useOwnerMonitor = false;
  SetPalette(palette_);
  // The window starts at 1 by 1 because its size comes from the layout, which is computed further
  // down. Reposition then applies the real size before the window is shown.
  if (!Open(cls, owner, SIZE{1, 1}, place, IxoPopoverOptions())) return false;
  // Detaches the input method from the window, so typing arrives as plain characters in OnMessage
  // instead of opening a composition.
  ImmAssociateContext(Hwnd(), nullptr);
  MakeFonts();
  for (const IconPickerSection& section : IconPickerSections(true)) {
    // The first emoji of a group stands for it on its tab. An empty group still adds an empty
    // string, so the indexes keep matching the tabs.
    groupGlyphs_.push_back(section.items.empty() ? std::wstring() : section.items[0].glyph);
  }
  Relayout();
  Reposition(place, SIZE{layout_.width, layout_.contentHeight});
  Show();
  return true;
}

// Has to follow each change of tab, query, scroll, selection or scale. It renews the layout and
// the hit rectangles together, so hit positions obtained before it no longer apply.
void IconPickerPopover::Relayout() {
  IconPickerLayoutInput in;
  in.sections = &IconPickerSections(emojiTab_);
  in.emojiTab = emojiTab_;
  in.query = query_;
  in.scroll = scroll_;
  in.currentRef = current_;
  in.scale = [this](int v) { return Scale(v); };
  layout_ = LayoutIconPicker(in);
  // Takes back the clamped position, so the next scroll step starts from a value within range.
  scroll_ = layout_.scroll;
  ClearHitRects();
  for (const IconPickerHit& hit : layout_.hits) {
    AddHitRect(hit.rect, hit.id, hit.name, hit.role, hit.selected, /*enabled=*/true,
               /*indeterminate=*/false);
  }
  Invalidate();
}

void IconPickerPopover::ShowTab(bool emoji) {
  emojiTab_ = emoji;
  // Scroll and selection refer to the old tab's items and are dropped. The query stays, so the
  // same search applies to the other tab.
  scroll_ = 0;
  selection_ = -1;
  Relayout();
}

void IconPickerPopover::Choose(int item) {
  if (item < 0 || item >= static_cast<int>(layout_.items.size())) return;
  // Must be set before Dismiss, because OnDestroy passes chosen_ to the completion.
  chosen_ = layout_.items[item].ref;
  Dismiss();
}

LRESULT IconPickerPopover::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  if (message == WM_CHAR) {
    *handled = true;
    const wchar_t c = static_cast<wchar_t>(wParam);
    // Backspace arrives as character 8. It must be tested before the control characters below,
    // which are swallowed.
    if (c == 8) {
      if (!query_.empty()) query_.pop_back();
    } else if (c < 32) {
      // Enter and Tab also arrive here as characters 13 and 9. OnKeyDown has already acted on
      // them, so they must not end up in the query.
      return 0;
    } else {
      query_.push_back(c);
    }
    // A changed query gives a different list of matches, so the old selection index would point at
    // another item.
    scroll_ = 0;
    selection_ = -1;
    Relayout();
    return 0;
  }
  return IxoPopover::OnMessage(message, wParam, lParam, handled);
}

void IconPickerPopover::OnDpiChanged(int) {
  // Fonts and rectangles both depend on the DPI, so they are renewed before the window takes its
  // new size. The position is left alone.
  MakeFonts();
  Relayout();
  if (Hwnd()) {
    SetWindowPos(Hwnd(), nullptr, 0, 0, layout_.width, layout_.contentHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void IconPickerPopover::OnLButtonUp(int hitIndex, POINT) {
  const auto& hits = HitRects();
  // hitIndex is a position among the hit rectangles; the id found there tells what was clicked.
  if (hitIndex < 0 || hitIndex >= static_cast<int>(hits.size())) return;
  const int id = hits[hitIndex].id;
  if (id == kPickerIconTabId || id == kPickerEmojiTabId) {
    ShowTab(id == kPickerEmojiTabId);
  } else if (id <= kPickerFirstGroupTabId) {
    const size_t k = static_cast<size_t>(kPickerFirstGroupTabId - id);
    if (k < layout_.sectionStarts.size()) {
      // A late section can start beyond the last possible scroll position, so the jump stops at
      // the end of the content.
      scroll_ = std::min(layout_.sectionStarts[k], layout_.maxScroll);
      Relayout();
    }
  } else if (id >= 0) {
    Choose(id);
  }
}

void IconPickerPopover::OnMouseWheel(int delta, POINT point) {
  // The wheel acts only from the top of the grid downwards, not over the tabs or the search box.
  // The 30 passed below must match the row pitch in LayoutIconPicker.
  if (point.y < layout_.viewport.top) return;
  scroll_ = WheelIconPickerScroll(scroll_, delta, Scale(30), layout_.maxScroll);
  Relayout();
}

bool IconPickerPopover::OnKeyDown(UINT vk) {
  const int count = static_cast<int>(layout_.items.size());
  switch (vk) {
    case VK_TAB:
      ShowTab(!emojiTab_);
      return true;
    case VK_RETURN:
      // Enter is consumed even without a selection, so it does not reach the base class.
      if (selection_ >= 0 && selection_ < count) Choose(selection_);
      return true;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
      if (count == 0) return true;
      selection_ = MoveIconPickerSelection(selection_, vk, count);
      Relayout();
      // Cells outside the view have no hit rectangle, so a missing one means the selection has
      // left the visible rows. The view then moves one row in the direction of travel and is laid
      // out again.
      if (!FindHitRect(selection_)) {
        const bool back = vk == VK_LEFT || vk == VK_UP;
        scroll_ = std::clamp(scroll_ + (back ? -Scale(30) : Scale(30)), 0, layout_.maxScroll);
        Relayout();
      }
      return true;
    }
    default:
      return IxoPopover::OnKeyDown(vk);
  }
}

void IconPickerPopover::OnDestroy() {
  // Moved out and cleared first, so the completion can run only once. chosen_ is read after the
  // base class has finished, so the object must still exist until this function returns.
  Completion completion = std::move(completion_);
  completion_ = nullptr;
  IxoPopover::OnDestroy();
  if (completion) completion(chosen_);
}

void IconPickerPopover::Paint(HDC dc, const RECT&) {
  const IxoPalette& p = palette_;
  RECT client{};
  GetClientRect(Hwnd(), &client);
  FillSolidRect(dc, &client, p.popupBackground);
  OutlineWhenSquare(dc, client);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, textFont_);
  const int hover = hover_index();
  const auto& hits = HitRects();
  // The hover index is a position among the hits, while tabs are known by id, so the two are
  // brought together here.
  auto hovered = [&](int id) {
    return hover >= 0 && hover < static_cast<int>(hits.size()) && hits[hover].id == id;
  };

  for (int id : {kPickerIconTabId, kPickerEmojiTabId}) {
    RECT tab = id == kPickerIconTabId ? layout_.iconTab : layout_.emojiTab;
    const bool shown = (id == kPickerEmojiTabId) == emojiTab_;
    if (shown) {
      FillRoundRect(dc, &tab, Scale(4), p.accentWash);
    } else if (hovered(id)) {
      FillRoundRect(dc, &tab, Scale(4), p.hover);
    }
    SetTextColor(dc, shown ? p.accent : p.text);
    IxoDrawText(dc, id == kPickerIconTabId ? L"Icon" : L"Emoji", -1, &tab,
                DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  }

  RECT box = layout_.searchBox;
  FillRoundRect(dc, &box, Scale(4), p.hoverAlt);
  StrokeRoundRect(dc, &box, Scale(4), p.border, 1);
  RECT glyph{box.left + Scale(10), box.top, box.left + Scale(26), box.bottom};
  DrawGlyph(dc, &glyph, L"\xE721", Scale(14), p.textSecondary);
  RECT text{glyph.right + Scale(6), box.top, box.right - Scale(10), box.bottom};
  if (query_.empty()) {
    SetTextColor(dc, p.textTertiary);
    IxoDrawText(dc, L"Search", -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  } else {
    SetTextColor(dc, p.text);
    IxoDrawText(dc, query_.c_str(), static_cast<int>(query_.size()), &text,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    RECT line{box.left + Scale(6), box.bottom - Scale(2), box.right - Scale(6), box.bottom};
    FillRoundRect(dc, &line, 1, p.accent);
  }

  for (size_t i = 0; i < layout_.groupTabs.size(); ++i) {
    RECT tab = layout_.groupTabs[i];
    if (hovered(kPickerFirstGroupTabId - static_cast<int>(i))) {
      FillRoundRect(dc, &tab, Scale(6), p.hover);
    }
    RECT inner = tab;
    InflateRect(&inner, -Scale(5), -Scale(5));
    const std::wstring& g = i < groupGlyphs_.size() ? groupGlyphs_[i] : std::wstring();
    // Falls back to plain text when DrawEmoji reports that it drew nothing. An empty group leaves
    // its tab blank.
    if (!g.empty() && !DrawEmoji(dc, &inner, g, Scale(16), p.text)) {
      SetTextColor(dc, p.text);
      IxoDrawText(dc, g.c_str(), static_cast<int>(g.size()), &tab,
                  DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    }
    if (static_cast<int>(i) == layout_.activeSection) {
      RECT line{tab.left + Scale(6), tab.bottom - Scale(2), tab.right - Scale(6), tab.bottom};
      FillRoundRect(dc, &line, 1, p.accent);
    }
  }

  const RECT& view = layout_.viewport;
  // Cells at the edge of the view may be only partly visible. Clipping keeps them from painting
  // over the search box and the tabs.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, view.left, view.top, view.right, view.bottom);
  SelectObject(dc, headerFont_);
  SetTextColor(dc, p.textSecondary);
  for (const auto& [title, rect] : layout_.headers) {
    RECT r = rect;
    IxoDrawText(dc, title.c_str(), static_cast<int>(title.size()), &r,
                DT_SINGLELINE | DT_BOTTOM | DT_NOPREFIX);
  }
  for (size_t h = 0; h < hits.size(); ++h) {
    const HitRect& hit = hits[h];
    // Walking the hits instead of the items limits drawing to visible cells. Tabs are in the same
    // list and are skipped by their ids.
    if (hit.id < 0 || hit.id >= static_cast<int>(layout_.items.size())) continue;
    const IconPickerItem& item = layout_.items[hit.id];
    RECT cell = hit.bounds;
    COLORREF colour = p.text;
    // The current icon's look takes precedence over hover and selection. In the test below, hover
    // compares the position in the list and selection compares the item's index.
    if (item.ref == current_) {
      FillRoundRect(dc, &cell, Scale(6), p.accentWash);
      StrokeRoundRect(dc, &cell, Scale(6), p.accent, 1);
      colour = p.accent;
    } else if (static_cast<int>(h) == hover || hit.id == selection_) {
      FillRoundRect(dc, &cell, Scale(6), p.hover);
      if (hit.id == selection_) StrokeRoundRect(dc, &cell, Scale(6), p.accent, 1);
    }
    const bool privateUse = IsPrivateUseGlyph(item.glyph);
    // Drawing is tried in order: as a mask, as an emoji, then as text. Private-use characters skip
    // the emoji step and use the icon font, because ordinary text fonts give them no fixed
    // meaning.
    if (DrawGlyphMask(dc, cell, item.glyph, Scale(20), colour)) continue;
    if (!privateUse && DrawEmoji(dc, &cell, item.glyph, Scale(16), colour)) continue;
    SelectObject(dc, privateUse ? iconFont_ : textFont_);
    SetTextColor(dc, colour);
    IxoDrawText(dc, item.glyph.c_str(), static_cast<int>(item.glyph.size()), &cell,
                DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  }
  // Undoes the clipping and the fonts selected since SaveDC. The DC's original font then goes back
  // in, so none of the popover's own fonts stays selected when they are deleted.
  RestoreDC(dc, saved);
  SelectObject(dc, old);
}

// ----- The call -----

namespace {

// Shared with the popover's completion, so a completion that runs after the
// call returned writes into this, never into the finished caller's frame.
struct PickState {
  std::string result;
  bool done = false;
};

}  // namespace

// Runs until `done` becomes true, the thread is asked to quit or GetMessageW fails. `done` must
// stay valid for the whole loop, even after the popover has gone.
void RunPickerLoop(const bool* done, HWND window) {
  {
    ModalLoopScope scope = ModalLoopScope::ForActiveWindow();
    MSG msg{};
    while (!*done) {
      const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got == 0) {
        // This loop has taken the quit message out of the queue, so it is posted again for the
        // loop outside; without that the program would carry on.
        PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      if (got == -1) break;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // Ended without an answer: close the popover now rather than leave it
  // open behind a call that has returned.
  if (!*done && IsWindow(window)) DestroyWindow(window);
}

std::string IxoPickSpaceIcon(HWND owner, const IxoPalette& palette, const RECT& anchor,
                             const std::string& current, bool above) {
  // The lambda holds its own reference, so the state lives as long as either this call or the
  // completion needs it.
  auto state = std::make_shared<PickState>();
  auto completion = [state](const std::string& ref) {
    state->result = ref;
    state->done = true;
  };
  if (!owner || !IsWindow(owner)) {
    completion(std::string());
    return state->result;
  }
  auto* popover = new IconPickerPopover(palette, current, completion);
  if (!popover->OpenAt(owner, anchor, above)) {
    // Nothing else owns the popover after a failed open, so it is deleted by hand. deleteOnDestroy
    // is set only after a successful open, which keeps the two ways of freeing it apart.
    delete popover;
    completion(std::string());
    return state->result;
  }
  popover->deleteOnDestroy = true;
  // The window handle is read before the loop starts. Afterwards the popover may already be gone,
  // so only the shared state is used from there on.
  RunPickerLoop(&state->done, popover->Hwnd());
  return state->result;
}

}  // namespace ixo_client
