/*
 * Shows a popover with the archived tabs of one Space and restores a row when it is clicked. One
 * popover is open at a time, and callbacks reach it through g_open, so they do nothing once it has
 * closed. OpenAt registers with the archive, whose changes lead to Reload; that refills entries_,
 * then updates the scroll limit, the hit rects and the picture, in that order, because the rects
 * depend on the scroll position. A click goes through OnLButtonUp to RestoreRow, and the archive's
 * answer is matched to the popover by a generation number. Once opened, the popover is deleted
 * along with its window.
 */
#include "ixo_archive_popover.h"

#include <algorithm>

#include "ixo_app_menu.h"
#include "ixo_hit_rect_automation.h"
#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_shapes.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_menus.h"
#include "ixo_tab_archive.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_text_util.h"

namespace ixo_client {
namespace {

// These sizes are unscaled; they go through Scale before use, so they can be compared with each
// other but not with client coordinates.
constexpr int kWidth = 280;
constexpr int kHeight = 360;
constexpr int kRowHeight = 36;
constexpr int kFooterHeight = 33;
constexpr int kErrorHeight = 24;
constexpr UINT kFaviconRetryMs = 500;
constexpr UINT kErrorMs = 3000;
// DT_NOPREFIX keeps an ampersand in a tab title visible instead of turning it into an underline.
constexpr UINT kLine = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;

// Does not own the popover. OpenAt sets it, and OnDestroy and the destructor clear it if it still
// points to the one going away.
IxoArchivePopover* g_open = nullptr;
// Raised on each successful open, so an answer meant for a closed popover doesn't reach the one
// opened after it.
uint64_t g_generation = 0;

// The rect is passed by value, so the drawing call can't change the caller's copy. The old font is
// selected back, but the text colour stays changed.
void DrawLine(HDC dc, const std::wstring& text, RECT rect, HFONT font, COLORREF colour,
              UINT format) {
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, colour);
  IxoDrawText(dc, text.c_str(), -1, &rect, format);
  SelectObject(dc, old);
}

// Background, width and height -> the placeholder square. Kept for the
// process: its anti-aliased corners cost more than the rest of a first paint
// (several frames where the shape drawing falls back to a slow path), and
// every open makes a new popover. Few keys ever exist; a palette change can
// add some, so the set is dropped once it grows.
std::map<uint64_t, HBITMAP>& Placeholders() {
  // Allocated once and never freed, so no static destructor runs at process exit.
  static auto* placeholders = new std::map<uint64_t, HBITMAP>();
  return *placeholders;
}
constexpr size_t kMaxPlaceholders = 8;

int TextWidth(HDC dc, HFONT font, const std::wstring& text) {
  HGDIOBJ old = SelectObject(dc, font);
  const int width = SingleLineTextWidth(dc, text);
  SelectObject(dc, old);
  return width;
}

}  // namespace

// Returns the text between "://" and the first slash, question mark or hash, without any user
// part; a port stays. Without "://" the result is empty. PaintIcon also uses it as the key for its
// icon cache.
std::string ArchiveDisplayHost(const std::string& url) {
  const size_t scheme = url.find("://");
  if (url.size() < 3 || scheme == std::string::npos) return std::string();
  const size_t start = scheme + 3;
  const size_t end = url.find_first_of("/?#", start);
  std::string host = url.substr(start, end == std::string::npos ? end : end - start);
  // The last @ is the one searched for, so a user part that contains an @ itself is removed
  // completely.
  if (const size_t at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
  return host;
}

// The first member names the row: its title, else its host, else its whole address. A record of
// three tabs whose first is titled Docs gives "Docs +2". A record without members gives an empty
// title.
std::wstring ArchiveRowTitle(const IxoTabArchiveRecord& record) {
  std::string title;
  if (!record.members.empty()) {
    const IxoTabArchiveMember& first = record.members.front();
    title = first.title;
    if (title.empty()) title = ArchiveDisplayHost(first.url);
    if (title.empty()) title = first.url;
  }
  if (record.members.size() >= 2) title += " +" + std::to_string(record.members.size() - 1);
  return Utf8ToWide(title);
}

void ToggleArchivePopover(HWND owner, const RECT& anchor, const IxoPalette& palette,
                          ixo_framework::IxoFramework* framework, ixo_framework::WindowId window,
                          const std::string& profile_id, const std::string& space_id) {
  if (g_open) {
    // An open popover is closed even if it belongs to another owner or Space; the call does not
    // open a new one in its place.
    g_open->Dismiss();
    return;
  }
  // Clicking the button can dismiss the popover before this call is made. Without the check, the
  // same click would open it again at once.
  if (WasPopoverJustDismissed(owner, 300)) return;
  auto* popover = new IxoArchivePopover(framework, window, profile_id, space_id);
  // OpenAt fails only before it sets deleteOnDestroy, so deleting here can't free the object
  // twice. After success, the window's destruction frees it.
  if (!popover->OpenAt(owner, anchor, palette)) delete popover;
}

void CloseArchivePopoverIfOtherSpace(HWND owner, const std::string& space_id) {
  // The owner is compared too, so a Space change in one window leaves a popover belonging to
  // another window open.
  if (g_open && g_open->owner() == owner && g_open->space_id() != space_id) g_open->Dismiss();
}

IxoArchivePopover::IxoArchivePopover(ixo_framework::IxoFramework* framework,
                                     ixo_framework::WindowId window, std::string profile_id,
                                     std::string space_id)
    : framework_(framework),
      window_(window),
      profileId_(std::move(profile_id)),
      spaceId_(std::move(space_id)) {}

IxoArchivePopover::~IxoArchivePopover() {
  if (g_open == this) g_open = nullptr;
}

IxoArchivePopover* IxoArchivePopover::Current() { return g_open; }

bool IxoArchivePopover::OpenAt(HWND owner, const RECT& anchor, const IxoPalette& palette) {
  // The anchor is kept as a member because OnDpiChanged places the popover again from it.
  anchor_.rect = anchor;
  anchor_.side = 1;  // above
  anchor_.alignment = 0;
  anchor_.gap = 8;
  anchor_.margin = 0;
  anchor_.flip = false;
  anchor_.clamp = true;
  anchor_.useOwnerMonitor = true;
  WindowClassSpec spec;
  spec.className = kArchivePopoverClass;
  spec.cursor = IDC_ARROW;
  spec.classStyle = CS_DBLCLKS;
  // The window is created at 1 by 1, then Reposition gives it the scaled size once it exists.
  if (!Open(spec, owner, SIZE{1, 1}, anchor_, IxoPopoverOptions{})) return false;
  // Must stay after the failure return above: on false, the caller deletes the object itself.
  deleteOnDestroy = true;
  g_open = this;
  IxoPalette popoverPalette;
  MakePopoverPalette(&popoverPalette, palette);
  SetPalette(popoverPalette);
  Reposition(anchor_, SIZE{Scale(kWidth), Scale(kHeight)});
  generation_ = ++g_generation;
  faviconTimer_ = WindowTimer(this);
  errorTimer_ = WindowTimer(this);
  if (IxoTabArchive* archive = IxoTabArchive::Instance()) {
    // The listener captures nothing and looks up g_open when called, so a change reported after
    // closing finds no popover instead of a dangling pointer.
    listenerId_ = archive->AddListener([] {
      if (g_open) g_open->Reload();
    });
  }
  // Rows and hit rects are filled before the window is shown, so its first paint already has them.
  Reload();
  Show();
  return true;
}

void IxoArchivePopover::Reload() {
  entries_.clear();
  if (IxoTabArchive* archive = IxoTabArchive::Instance()) {
    for (IxoTabArchiveRecord& record : archive->ListSpace(profileId_, spaceId_)) {
      // Painting reads the first member of each record without checking, so records without
      // members must not get into entries_.
      if (!record.members.empty()) {
        entries_.push_back(std::move(record));
      }
    }
  }
  // This may lower scroll_ when the list has become shorter, and the hit rects are computed from
  // scroll_, so it runs first.
  UpdateScrollLimit();
  RebuildHitRects();
  Invalidate();
}

// With a client height of 360 at scale 1, the list runs from 6 to 327, or to 303 while an error is
// shown. Setting or clearing errorKey_ therefore has to be followed by a new scroll limit and new
// hit rects.
RECT IxoArchivePopover::ListRect() const {
  RECT client{};
  if (Hwnd()) GetClientRect(Hwnd(), &client);
  RECT list{client.left, client.top + Scale(6), client.right, client.bottom - Scale(kFooterHeight)};
  if (!errorKey_.empty()) list.bottom -= Scale(kErrorHeight);
  return list;
}

RECT IxoArchivePopover::RowRect(int index) const { return RowRectIn(ListRect(), index); }

// Takes the list rect from the caller so that loops compute it once. At scale 1, with the list top
// at 6 and scroll_ at 50, row 2 spans 28 to 64.
RECT IxoArchivePopover::RowRectIn(const RECT& list, int index) const {
  const int top = list.top + Scale(kRowHeight) * index - scroll_;
  return RECT{list.left + Scale(8), top, list.right - Scale(8), top + Scale(kRowHeight)};
}

// Gives a half-open range. With rows of 36, scroll_ 50 and a height of 321, it runs from 1 to 11.
// At scroll_ 39 it also ends at 11, though row 10 begins exactly at the lower edge, so callers
// test each row again.
void IxoArchivePopover::VisibleRows(const RECT& list, int* first, int* end) const {
  // Only the rows that meet the list area: a long archive costs nothing more.
  const int row = Scale(kRowHeight);
  const int count = static_cast<int>(entries_.size());
  *first = std::clamp(scroll_ / row, 0, count);
  *end = std::clamp((scroll_ + static_cast<int>(list.bottom - list.top)) / row + 1, *first, count);
}

// The text is measured, so the width follows the language. RebuildHitRects and Paint both use this
// rect, which keeps the clickable area and the drawn button the same. It needs an existing window.
RECT IxoArchivePopover::FooterButtonRect() {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  HDC dc = GetDC(Hwnd());
  HFONT font = fonts().GetUiFont(11, 400);
  const std::wstring text = I18nString("app.historyMenu.viewArchive");
  const int width = TextWidth(dc, font, text);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(Hwnd(), dc);
  // At scale 1 the 30 covers what Paint takes from the button: 8 to the left of the text and 18
  // for the icon at the right, with 4 to spare.
  const int w = width + Scale(30);
  const int h = metrics.tmHeight + Scale(8);
  const int footerTop = client.bottom - Scale(kFooterHeight);
  const int top = footerTop + (Scale(kFooterHeight) - h) / 2;
  const int right = client.right - Scale(12);
  return RECT{right - w, top, right, top + h};
}

// At scale 1 and a list height of 321, 20 rows give 720 - 321 = 399, while 5 rows fit and give 0.
// scroll_ is lowered to the new limit if needed, never raised.
void IxoArchivePopover::UpdateScrollLimit() {
  const RECT list = ListRect();
  maxScroll_ = std::max(0, static_cast<int>(entries_.size()) * Scale(kRowHeight) -
                               static_cast<int>(list.bottom - list.top));
  scroll_ = std::min(scroll_, maxScroll_);
}

// A hit id is the row's index in entries_, so the rects have to be rebuilt whenever the entries,
// the scroll position or the list area changes.
void IxoArchivePopover::RebuildHitRects() {
  ClearHitRects();
  const RECT list = ListRect();
  int first = 0, end = 0;
  VisibleRows(list, &first, &end);
  for (int i = first; i < end; ++i) {
    RECT row = RowRectIn(list, i);
    // Rows are cut to the list area. A row scrolled partly under the footer would otherwise take
    // clicks meant for the button there.
    row.top = std::max(row.top, list.top);
    row.bottom = std::min(row.bottom, list.bottom);
    if (row.top >= row.bottom) continue;
    AddHitRect(row, i, ArchiveRowTitle(entries_[i]), kRoleListItem, false,
               entries_[i].id != restoringId_, false);
  }
  if (Hwnd()) {
    AddHitRect(FooterButtonRect(), kArchiveFooterHitId, I18nString("app.historyMenu.viewArchive"),
               kRoleButton, false, true, false);
  }
}

// The argument is a position among the hit rects, not a row number. With the first row scrolled
// away, position 0 carries id 1, so the id is read from the rect. A negative position clears both
// hover states.
void IxoArchivePopover::OnHoverChanged(int newIndex, int) {
  hovered_ = -1;
  footerHovered_ = false;
  const std::vector<HitRect>& rects = HitRects();
  if (newIndex >= 0 && newIndex < static_cast<int>(rects.size())) {
    if (rects[newIndex].id == kArchiveFooterHitId) {
      footerHovered_ = true;
    } else {
      hovered_ = rects[newIndex].id;
    }
  }
  Invalidate();
}

void IxoArchivePopover::OnLButtonUp(int hitIndex, POINT) {
  // The hover state is taken from the point of release first, so the click acts on what is under
  // the pointer now.
  OnHoverChanged(hitIndex, -1);
  if (footerHovered_) {
    // The shell is looked up while the popover still exists, since owner() can't be asked after
    // Dismiss.
    IxoShellWindow* shell = IxoShellWindow::FromHwnd(owner());
    Dismiss();  // deletes this: nothing below reads a member
    if (shell && shell->menus()) (void)shell->menus()->commands().Execute(IxoCommand::kViewArchive);
    return;
  }
  if (hovered_ >= 0) RestoreRow(hovered_);
}

// Starts one restore at a time: while restoringId_ is set, further clicks do nothing. A row that
// no longer exists or a missing archive is ignored too.
void IxoArchivePopover::RestoreRow(int index) {
  IxoTabArchive* archive = IxoTabArchive::Instance();
  if (index < 0 || index >= static_cast<int>(entries_.size()) || !archive ||
      !restoringId_.empty()) {
    return;
  }
  restoringId_ = entries_[index].id;
  // Removing an old error gives its strip back to the list, which is why the limit and the hit
  // rects are computed again below.
  errorKey_.clear();
  errorTimer_.Stop();
  UpdateScrollLimit();
  RebuildHitRects();
  Invalidate();
  const uint64_t generation = generation_;
  // The id is copied because a Reload before the answer can replace entries_ or change the row's
  // index.
  const std::string id = restoringId_;
  archive->Restore({id}, spaceId_,
                   [generation, id](const std::set<std::string>& restored,
                                    const std::string& error) {
                     IxoArchivePopover* open = g_open;
                     // If popover 4 was closed and popover 5 opened while the restore ran, the
                     // answer carrying 4 is dropped.
                     if (!open || open->generation_ != generation) return;
                     open->restoringId_ = id;
                     open->OnRestoreDone(restored, error);
                   });
}

// Reads which record was meant from restoringId_, then clears it so that rows can be clicked
// again. On success no row is removed here; entries_ changes only in Reload.
void IxoArchivePopover::OnRestoreDone(const std::set<std::string>& restored,
                                      const std::string& error_key) {
  const std::string id = restoringId_;
  restoringId_.clear();
  if (!restored.count(id)) {
    // An id missing from the restored set counts as a failure even without an error key, so a
    // general message stands in. The timer takes it away after kErrorMs.
    errorKey_ = error_key.empty() ? std::string("history.error.unavailable") : error_key;
    errorTimer_.Start(kErrorMs, false);
  }
  UpdateScrollLimit();
  RebuildHitRects();
  Invalidate();
}

// With CS_DBLCLKS, a double click arrives as down, up, double click, up. The first up acts; the
// last two messages are swallowed, so the second click can't hit a row that has moved under the
// pointer.
LRESULT IxoArchivePopover::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_CAPTURECHANGED:
      // Clears the flag on a new press or a capture change, so a double click whose up never
      // arrived can't swallow a later click.
      doubleClick_ = false;
      break;
    case WM_LBUTTONDBLCLK:
      doubleClick_ = true;
      *handled = true;
      return 0;
    case WM_LBUTTONUP:
      if (doubleClick_) {
        doubleClick_ = false;
        *handled = true;
        return 0;
      }
      break;
    default:
      break;
  }
  return IxoPopover::OnMessage(message, wParam, lParam, handled);
}

void IxoArchivePopover::OnMouseWheel(int delta, POINT) {
  // A wheel notch of 120 moves one row. The product is formed before the division, so a fine delta
  // of -30 still scrolls down 9 pixels at scale 1. The result stays between 0 and maxScroll_.
  scroll_ = std::clamp(scroll_ - delta * Scale(kRowHeight) / 120, 0, maxScroll_);
  RebuildHitRects();
  Invalidate();
}

void IxoArchivePopover::OnTimerFired(UINT_PTR id) {
  if (id == faviconTimer_.id()) {
    // Stopping the timer lets PaintIcon start it again. The repaint itself makes the next attempt
    // at the missing icons.
    faviconTimer_.Stop();
    Invalidate();
  } else if (id == errorTimer_.id()) {
    errorTimer_.Stop();
    errorKey_.clear();
    UpdateScrollLimit();
    RebuildHitRects();
    Invalidate();
  }
}

void IxoArchivePopover::OnDpiChanged(int) {
  // The size is scaled again for the new DPI. scroll_ holds pixels and is only limited to the new
  // maximum, not converted, so the top row may change.
  Reposition(anchor_, SIZE{Scale(kWidth), Scale(kHeight)});
  UpdateScrollLimit();
  RebuildHitRects();
  Invalidate();
}

void IxoArchivePopover::OnDestroy() {
  faviconTimer_.Stop();
  errorTimer_.Stop();
  if (listenerId_ != 0) {
    // The archive is fetched again, not remembered from OpenAt, since it may no longer exist when
    // the window closes.
    if (IxoTabArchive* archive = IxoTabArchive::Instance()) archive->RemoveListener(listenerId_);
    listenerId_ = 0;
  }
  // Feeds the check in ToggleArchivePopover that keeps one click from closing and reopening the
  // popover.
  NoteDismissedPopover(owner());
  if (g_open == this) g_open = nullptr;
}

// Icons and attempts are kept per host, so rows from one host share both. The record must have at
// least one member, which Reload ensures.
void IxoArchivePopover::PaintIcon(HDC dc, const IxoTabArchiveRecord& record, const RECT& square,
                                  COLORREF background) {
  const std::string& url = record.members.front().url;
  const std::string key = ArchiveDisplayHost(url);
  if (!key.empty()) {
    auto cached = favicons_.find(key);
    if (cached == favicons_.end() && framework_) {
      FaviconAttempt& attempt = attempts_[key];
      const uint64_t now = GetTickCount64();
      // The count is tested before it is raised, so values 0 to 5 allow six attempts, at least 250
      // ms apart. After that, the host keeps its placeholder for as long as this popover lives.
      if (attempt.count <= 5 && now >= attempt.next) {
        ++attempt.count;
        attempt.next = now + 250;
        int32_t width = 0, height = 0;
        const uint32_t* pixels = framework_->GetFaviconPixels(window_, url.c_str(), &width, &height);
        if (pixels && width > 0 && height > 0) {
          Favicon icon;
          icon.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
          icon.width = width;
          icon.height = height;
          cached = favicons_.emplace(key, std::move(icon)).first;
        }
      }
      // One timer serves all missing icons, so it is started only if it isn't running. After the
      // sixth attempt the count is 6 and the host no longer asks for it.
      if (cached == favicons_.end() && attempt.count <= 5 && !faviconTimer_.running()) {
        faviconTimer_.Start(kFaviconRetryMs, false);
      }
    }
    if (cached != favicons_.end() &&
        DrawPixelsScaled(dc, &square, cached->second.pixels.data(), cached->second.width,
                         cached->second.height)) {
      return;
    }
  }
  PaintPlaceholder(dc, square, background);
}

void IxoArchivePopover::PaintPlaceholder(HDC dc, const RECT& square, COLORREF background) {
  // The rounded square is drawn once per background and blitted: drawing
  // anti-aliased corners row by row would cost a frame for a long list.
  const int w = square.right - square.left, h = square.bottom - square.top;
  // Background, width and height get separate bit ranges, so both sides must stay below 65536. For
  // a 16 by 16 square the lower half is 0x00100010.
  const uint64_t key = (static_cast<uint64_t>(background) << 32) | (static_cast<uint64_t>(w) << 16) |
                       static_cast<uint64_t>(h);
  std::map<uint64_t, HBITMAP>& placeholders = Placeholders();
  auto it = placeholders.find(key);
  if (it == placeholders.end()) {
    if (placeholders.size() >= kMaxPlaceholders) {
      for (const auto& [unused, bitmap] : placeholders) DeleteObject(bitmap);
      placeholders.clear();
    }
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    // If GDI can't supply the DC or the bitmap, the square is drawn directly and not cached, so a
    // later paint tries again.
    if (!memory || !bitmap) {
      if (memory) DeleteDC(memory);
      if (bitmap) DeleteObject(bitmap);
      FillRoundRect(dc, &square, Scale(4), palette().hover);
      return;
    }
    HGDIOBJ old = SelectObject(memory, bitmap);
    const RECT all{0, 0, w, h};
    // The background goes in first because the smooth corners blend into it, and the later copy is
    // opaque.
    FillSolidRect(memory, &all, background);
    FillRoundRect(memory, &all, Scale(4), palette().hover);
    // The bitmap has to leave this DC before it is cached, as a bitmap can be selected into only
    // one DC at a time.
    SelectObject(memory, old);
    DeleteDC(memory);
    it = placeholders.emplace(key, bitmap).first;
  }
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, it->second);
  BitBlt(dc, square.left, square.top, w, h, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

void IxoArchivePopover::Paint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const IxoPalette& p = palette();
  FillSolidRect(dc, &client, p.surface);
  SetBkMode(dc, TRANSPARENT);
  HFONT titleFont = fonts().GetUiFont(13, 400);
  HFONT smallFont = fonts().GetUiFont(11, 400);
  const RECT list = ListRect();
  // Both texts are placed around the middle of the list. The row loop below still runs, but has no
  // rows.
  if (entries_.empty()) {
    const int mid = (list.top + list.bottom) / 2;
    DrawLine(dc, I18nString("history.empty.title.archives"),
             RECT{client.left + Scale(16), mid - Scale(20), client.right - Scale(16), mid},
             titleFont, p.text, DT_NOPREFIX | DT_SINGLELINE | DT_CENTER | DT_BOTTOM);
    RECT message{client.left + Scale(16), mid + Scale(4), client.right - Scale(16), list.bottom};
    HGDIOBJ old = SelectObject(dc, smallFont);
    SetTextColor(dc, p.textSecondary);
    IxoDrawText(dc, I18nString("history.empty.message.archives"), -1, &message,
                DT_NOPREFIX | DT_CENTER | DT_WORDBREAK);
    SelectObject(dc, old);
  }
  const int saved = SaveDC(dc);
  // Clipping keeps rows that are partly scrolled out from painting over the area above the list,
  // the error or the footer. RestoreDC lifts it before those last two are drawn.
  IntersectClipRect(dc, list.left, list.top, list.right, list.bottom);
  int first = 0, end = 0;
  VisibleRows(list, &first, &end);
  for (int i = first; i < end; ++i) {
    const RECT row = RowRectIn(list, i);
    if (row.bottom <= list.top || row.top >= list.bottom) continue;
    const IxoTabArchiveRecord& record = entries_[i];
    if (i == hovered_) FillRoundRect(dc, &row, Scale(6), p.pressed);
    const int size = Scale(16);
    const int top = (row.top + row.bottom - size) / 2;
    const RECT square{row.left + Scale(8), top, row.left + Scale(8) + size, top + size};
    // The placeholder is copied with its background, so the colour passed must match what was just
    // painted under the row.
    PaintIcon(dc, record, square, i == hovered_ ? p.pressed : p.surface);
    int titleRight = row.right - Scale(8);
    // The tag takes its width from the right and the title gets the rest. At scale 1 with
    // titleRight at 264, a tag 30 wide spans 234 to 264 and the title ends at 226.
    if (record.fromKiosk) {
      const std::wstring tag = I18nString("history.archiveFilter.kiosk");
      const int width = TextWidth(dc, smallFont, tag);
      const RECT tagRect{titleRight - width, row.top, titleRight, row.bottom};
      DrawLine(dc, tag, tagRect, smallFont, p.textSecondary, kLine | DT_RIGHT);
      titleRight = tagRect.left - Scale(8);
    }
    DrawLine(dc, ArchiveRowTitle(record), RECT{square.right + Scale(10), row.top, titleRight, row.bottom},
             titleFont, record.id == restoringId_ ? p.textTertiary : p.text,
             kLine | DT_END_ELLIPSIS);
  }
  RestoreDC(dc, saved);
  // Uses the strip that ListRect leaves free below the list while errorKey_ is set.
  if (!errorKey_.empty()) {
    DrawLine(dc, I18nString(errorKey_.c_str()),
             RECT{client.left + Scale(16), list.bottom, client.right - Scale(16),
                  list.bottom + Scale(kErrorHeight)},
             smallFont, p.accent, kLine | DT_END_ELLIPSIS);
  }
  const RECT footer{client.left, client.bottom - Scale(kFooterHeight), client.right, client.bottom};
  FillSolidRect(dc, &footer, p.surface);
  const RECT separator{footer.left, footer.top, footer.right, footer.top + 1};
  FillSolidRect(dc, &separator, BlendRgb(p.text, p.surface, 26));
  const RECT button = FooterButtonRect();
  if (footerHovered_) FillRoundRect(dc, &button, Scale(6), BlendRgb(p.accent, p.surface, 15));
  DrawLine(dc, I18nString("app.historyMenu.viewArchive"),
           RECT{button.left + Scale(8), button.top, button.right - Scale(18), button.bottom},
           smallFont, p.accent, kLine);
  DrawLine(dc, L"\xE76C", RECT{button.right - Scale(18), button.top, button.right, button.bottom},
           fonts().Get(FontKey{12, 400, IconFontFace()}), p.accent, kLine | DT_CENTER);
  OutlineWhenSquare(dc, client);
}

}  // namespace ixo_client
