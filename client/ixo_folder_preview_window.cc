// The folder preview controller and its popover.
#include "ixo_folder_preview_window.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <utility>

#include "ixo_dispatched_calls.h"
#include "ixo_edit_cue.h"
#include "ixo_frame_style.h"
#include "ixo_hit_rect_automation.h"
#include "ixo_i18n.h"
#include "ixo_shapes.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_window_boundary.h"
#include "ixo_window_subclass.h"

#include <commctrl.h>

namespace ixo_client {

namespace {

constexpr UINT_PTR kSearchSubclassId = 1;
constexpr UINT kShowDelayMs = 400;
constexpr UINT kTickMs = 100;
constexpr int kWidth = 280;
constexpr int kHeader = 48;
// One below the header, which leaves the divider its line. With two list margins this makes the 57
// in FolderPreviewHeight, and kRow is the 44 there, so these values must change together.
constexpr int kListTop = 49;
constexpr int kListMargin = 4;
constexpr int kRow = 44;
constexpr int kTextLeft = 36;
constexpr int kRightInset = 12;
constexpr int kIconLeft = 12;
constexpr int kIcon = 16;
constexpr int kMaxFaviconRetries = 4;

// Thread timers carry no window: their ids find the controller here.
std::map<UINT_PTR, FolderPreviewController*>& TimerMap() {
  // Allocated once and not freed, so a controller destroyed during static teardown can still erase
  // its entry.
  static auto* map = new std::map<UINT_PTR, FolderPreviewController*>();
  return *map;
}

// Reads the buttons' state at this moment, whichever window receives their messages; the high bit
// means down.
bool AnyButtonDown() {
  return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) || (GetAsyncKeyState(VK_RBUTTON) & 0x8000) ||
         (GetAsyncKeyState(VK_MBUTTON) & 0x8000);
}

// Kind 1 stands for the Space itself, for which OpenFor lists the top level instead of a folder.
SidebarItemKey KeyOf(const FolderPreviewRequest& request) {
  return request.kind == 1 ? SidebarItemKey::Space(std::string())
                           : SidebarItemKey::Folder(request.folderId);
}

RECT WorkAreaNear(const RECT& anchor) {
  MONITORINFO info{sizeof(info)};
  HMONITOR monitor = MonitorFromRect(&anchor, MONITOR_DEFAULTTONEAREST);
  if (monitor && GetMonitorInfoW(monitor, &info)) return info.rcWork;
  // Used when no monitor data can be had: the whole primary screen, taskbar included.
  return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Applied to the query and to the texts searched, which makes the filter ignore case.
std::wstring Lower(std::wstring text) {
  if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// Strips both ends, including U+3000, the wide space of East Asian input. Text of blanks alone
// must return early, as there is no first character to cut from.
std::wstring Trimmed(const std::wstring& text) {
  const wchar_t* blanks = L" \t\r\n\u3000";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::wstring::npos) return std::wstring();
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::wstring FieldText(HWND field) {
  if (!field) return std::wstring();
  const int length = GetWindowTextLengthW(field);
  // One element more than the length, for the terminating null that GetWindowTextW writes; the
  // resize then trims to what was copied.
  std::wstring text(static_cast<size_t>(std::max(0, length)) + 1, L'\0');
  const int got = GetWindowTextW(field, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(0, got)));
  return text;
}

// An icon that nearly fills the box is drawn at its own size, centred;
// anything else is scaled into the box.
void DrawIconInBox(HDC dc, const RECT& box, const std::vector<uint8_t>& pixels, int w, int h) {
  const int bw = box.right - box.left;
  const int bh = box.bottom - box.top;
  // Nearly fills means at least seven eighths in both directions. For a box of 16, icons of 14 to
  // 16 keep their size, while 13 (104 < 112) is scaled up and 32 is scaled down.
  if (w <= bw && h <= bh && w * 8 >= bw * 7 && h * 8 >= bh * 7) {
    const int left = box.left + (bw - w) / 2;
    const int top = box.top + (bh - h) / 2;
    const RECT own{left, top, left + w, top + h};
    DrawPixelsScaled(dc, &own, pixels.data(), w, h);
  } else {
    DrawPixelsScaled(dc, &box, pixels.data(), w, h);
  }
}

int TextHeight(HDC dc, HFONT font) {
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  return metrics.tmHeight;
}

}  // namespace

// --- Controller --------------------------------------------------------------

FolderPreviewController::~FolderPreviewController() {
  // Stopped first, so TimerMap keeps no pointer to this controller.
  StopTimer();
  IxoFolderPreview* preview = std::exchange(open_, nullptr);
  if (!preview) return;
  // The window must not report back to a controller that is gone.
  preview->controller_ = nullptr;
  // With closing_ already set, a dismissal is under way and must not be started twice.
  if (!preview->closing_) {
    preview->closing_ = true;
    preview->Dismiss();
  }
}

// Removing the id from the map as well means a timer call that still arrives finds no controller.
void FolderPreviewController::StopTimer() {
  if (timerId_ == 0) return;
  ixo_win::KillDispatchedTimer(timerId_);
  TimerMap().erase(timerId_);
  timerId_ = 0;
}

// Each call replaces the request before it and starts the delay afresh. Null cancels what is
// pending but leaves an open preview alone; its own Tick decides when to close. Asking for the
// folder already shown does nothing further.
void FolderPreviewController::Request(const FolderPreviewRequest* request) {
  StopTimer();
  pendingValid_ = false;
  if (!request) return;
  if (open_ && request->SameFolder(shown_)) return;
  pending_ = *request;
  pendingValid_ = true;
  timerId_ = ixo_win::SetDispatchedTimer(kShowDelayMs, &FolderPreviewController::TimerProc);
  // If no timer could be made, the id is 0 and the preview does not appear.
  if (timerId_) TimerMap()[timerId_] = this;
}

void CALLBACK FolderPreviewController::TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  auto found = TimerMap().find(id);
  if (found == TimerMap().end()) {
    ixo_win::KillDispatchedTimer(id);
    return;
  }
  FolderPreviewController* controller = found->second;
  // Stopping before showing makes the timer fire once and leaves timerId_ free for a new request.
  controller->StopTimer();
  controller->ShowPending();
}

// Checks everything again, since the delay has passed in between: a button may be down for a click
// or drag, the row may be gone, or the cursor may have left it. The request is used up first, so a
// failed check drops it.
void FolderPreviewController::ShowPending() {
  if (!pendingValid_) return;
  pendingValid_ = false;
  if (!host_ || AnyButtonDown()) return;
  RECT anchor{};
  if (!host_->AnchorRect(&anchor, KeyOf(pending_))) return;
  POINT cursor{};
  if (!GetCursorPos(&cursor) || !PtInRect(&anchor, cursor)) return;
  CloseOpen();
  if (!host_->CanShow()) return;
  auto* preview = new IxoFolderPreview(this, host_);
  preview->deleteOnDestroy = true;
  // Set before OpenFor, because a close during opening compares open_ with the preview to choose
  // its path.
  open_ = preview;
  shown_ = pending_;
  if (preview->OpenFor(shown_, anchor)) {
    host_->InvalidateOwner();
    return;
  }
  open_ = nullptr;
  // Detached first, so the failed preview does not report its destruction. With a window,
  // deleteOnDestroy frees it through Destroy; without one it has to be deleted here. Each path
  // frees it once.
  preview->controller_ = nullptr;
  if (preview->Hwnd()) {
    preview->Destroy();
  } else {
    delete preview;
  }
}

void FolderPreviewController::CloseOpen() {
  IxoFolderPreview* preview = open_;
  if (!preview || preview->closing_) return;
  // Set before Dismiss, so that a further close request arriving while the window goes down
  // returns at once.
  preview->closing_ = true;
  preview->Dismiss();  // Deletes the preview.
  // Compares the pointer's value without following it, as the object is gone by now.
  // OnPreviewDestroyed has usually cleared open_ already.
  if (open_ == preview) open_ = nullptr;
}

// Drops the waiting request too, otherwise a preview could still appear after the close.
void FolderPreviewController::Close() {
  StopTimer();
  pendingValid_ = false;
  CloseOpen();
}

// Runs from the preview's OnDestroy. If a different preview has become the open one, open_ stays
// as it is and the owner is not repainted for the old one.
void FolderPreviewController::OnPreviewDestroyed(IxoFolderPreview* preview) {
  const bool another = open_ && open_ != preview;
  if (open_ == preview) open_ = nullptr;
  if (!another && host_) host_->InvalidateOwner();
}

// --- Popover -----------------------------------------------------------------

IxoFolderPreview::IxoFolderPreview(FolderPreviewController* controller,
                                   IxoFolderPreviewHost* host)
    : controller_(controller), host_(host) {
  // Taken once, so all ages in one preview are measured from the same moment and do not change
  // while it is open.
  nowMs_ = std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count();
}

IxoFolderPreview::~IxoFolderPreview() {
  tick_.Stop();
  if (searchBrush_) DeleteObject(searchBrush_);
}

// Asks the host for each entry that has a URL but no icon. One miss is enough to set
// faviconsPending_, which makes Tick try again. Entries that already have pixels are skipped, so
// repeated calls keep earlier results.
void IxoFolderPreview::FetchMissingIcons() {
  faviconsPending_ = false;
  for (FolderPreviewEntry& entry : entries_) {
    if (!entry.iconPixels.empty() || entry.url.empty()) continue;
    std::vector<uint32_t> pixels;
    int w = 0;
    int h = 0;
    if (host_->FaviconPixels(entry.url, &pixels, &w, &h) && w > 0 && h > 0 &&
        pixels.size() == static_cast<size_t>(w) * static_cast<size_t>(h)) {
      // The host gives one 32-bit value per pixel; copied in memory order, they become the four
      // bytes per pixel that AddEntry also stores.
      const auto* bytes = reinterpret_cast<const uint8_t*>(pixels.data());
      entry.iconPixels.assign(bytes, bytes + pixels.size() * 4);
      entry.iconWidth = w;
      entry.iconHeight = h;
    } else {
      entry.iconPixels.clear();
      entry.iconWidth = 0;
      entry.iconHeight = 0;
      faviconsPending_ = true;
    }
  }
}

// Collects the pages before making a window, so an empty folder fails without one. Returning false
// leaves the cleanup to ShowPending.
bool IxoFolderPreview::OpenFor(const FolderPreviewRequest& request, const RECT& anchor) {
  request_ = request;
  anchor_ = anchor;
  FolderPreviewRows collected = CollectFolderPreviewRows(
      [this](const std::string& id) {
        std::vector<SidebarRow> rows;
        host_->FolderChildren(&rows, id);
        return rows;
      },
      request.kind == 1 ? std::string() : request.folderId,
      [this](int64_t t) { return FolderPreviewLastOpened(t, nowMs_); });
  rows_ = std::move(collected.rows);
  entries_ = std::move(collected.entries);
  FetchMissingIcons();
  if (entries_.empty()) return false;
  filtered_.clear();
  // Starts with every entry, because ApplyFilter first runs when the search text changes. The
  // window height is computed from this list, so it must be filled before PlacementRect.
  for (size_t i = 0; i < entries_.size(); ++i) filtered_.push_back(i);

  WindowClassSpec cls;
  cls.className = kFolderPreviewClass;
  cls.cursor = IDC_ARROW;
  IxoPopupAnchor place;
  place.rect = anchor;
  place.side = 3;
  IxoPopoverOptions options;
  options.fadeIn = false;
  if (!Open(cls, host_->Hwnd(), SIZE{1, 1}, place, options)) return false;
  SetTooltipsEnabled(false);
  IxoPalette palette;
  host_->Palette(&palette);
  SetPalette(palette);
  // Before the search field and hit rects, as both are measured against the client area.
  SetBounds(PlacementRect());
  CreateSearchField();
  RebuildHitRects();
  tick_ = WindowTimer(this);
  tick_.Start(kTickMs, false);
  Show();
  // The focus goes to the field, so typing filters at once and SearchProc receives the arrow keys,
  // Enter and Escape.
  if (searchField_) SetFocus(searchField_);
  return true;
}

int IxoFolderPreview::WindowHeight() const { return Scale(FolderPreviewHeight(filtered_.size())); }

int IxoFolderPreview::ClampTop(int top, int height) const {
  const RECT work = WorkAreaNear(anchor_);
  const int low = static_cast<int>(work.top) + Scale(4);
  // The same guard as in FolderPreviewPlacement: a window taller than the work area sits at the
  // top limit instead of giving std::clamp reversed bounds.
  return std::clamp(top, low, std::max(low, static_cast<int>(work.bottom) - height - Scale(4)));
}

RECT IxoFolderPreview::PlacementRect() const {
  RECT owner{};
  if (this->owner()) GetWindowRect(this->owner(), &owner);
  const int ownerCentre = static_cast<int>(owner.left + owner.right) / 2;
  RECT r = FolderPreviewPlacement(anchor_, ownerCentre, Scale(kWidth), WindowHeight(),
                                  WorkAreaNear(anchor_), Scale(4), Scale(4), Scale(75));
  // The top follows the same work-area rule as a resize.
  const int top = ClampTop((anchor_.top + anchor_.bottom) / 2 - Scale(75), WindowHeight());
  // The height comes from the old top, so bottom must be set before top.
  r.bottom = top + (r.bottom - r.top);
  r.top = top;
  return r;
}

int IxoFolderPreview::ListTop() const { return Scale(kListTop); }

// How far the content reaches past the client area, zero or less when it all fits. At 96 dpi six
// rows give 8 + 49 + 264 - 277 = 44, exactly one row to scroll.
int IxoFolderPreview::Overflow() const {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  return 2 * Scale(kListMargin) + ListTop() + Scale(kRow) * static_cast<int>(filtered_.size()) -
         client.bottom;
}

void IxoFolderPreview::ClampScroll() { scroll_ = std::clamp(scroll_, 0, std::max(0, Overflow())); }

// The field is as high as a line of its font plus 2, centred in the header. Without a device
// context a height of 16, scaled, stands in.
RECT IxoFolderPreview::SearchFieldRect() const {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  int height = Scale(16);
  if (HDC dc = GetDC(Hwnd())) {
    height = TextHeight(dc, const_cast<IxoFolderPreview*>(this)->fonts().GetUiFont(13, 400)) + 2;
    ReleaseDC(Hwnd(), dc);
  }
  const int top = (Scale(kHeader) - height) / 2;
  return {Scale(kTextLeft), top, client.right - Scale(kRightInset), top + height};
}

void IxoFolderPreview::CreateSearchField() {
  const RECT r = SearchFieldRect();
  searchField_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, r.left,
                                 r.top, r.right - r.left, r.bottom - r.top, Hwnd(), nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
  if (!searchField_) return;
  SendMessageW(searchField_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts().GetUiFont(13, 400)),
               FALSE);
  // Without its own margins the field's text starts at kTextLeft, in line with the titles below.
  SendMessageW(searchField_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
  // The field gets a raw pointer to this preview, which is why OnDestroy removes the subclass.
  IxoSetWindowSubclass(searchField_, &IxoFolderPreview::SearchProc, kSearchSubclassId,
                       reinterpret_cast<DWORD_PTR>(this));
  const std::wstring cue =
      I18nFormat("sidebar.folderPreview.searchPlaceholder", {request_.title});
  SetEditCue(searchField_, cue.c_str());
  SetWindowTextW(searchField_, L"");
}

LRESULT CALLBACK IxoFolderPreview::SearchProc(HWND hwnd, UINT message, WPARAM wParam,
                                              LPARAM lParam, UINT_PTR,
                                              DWORD_PTR data) noexcept {
  return CatchAtWindowBoundary(
      "IxoFolderPreview", message,
      [&]() -> LRESULT {
        auto* preview = reinterpret_cast<IxoFolderPreview*>(data);
        if (!preview) return IxoDefSubclassProc(hwnd, message, wParam, lParam);
        // The keys are handled on WM_KEYDOWN; a single-line edit would beep at the characters that
        // follow.
        if (message == WM_CHAR && (wParam == L'\r' || wParam == 27)) return 0;
        if (message == WM_KEYDOWN) {
          switch (wParam) {
            case VK_RETURN:
              // With nothing selected, Enter opens the first entry; with an empty list OpenEntry
              // rejects position 0. Nothing below may touch the preview after this or after a
              // close.
              preview->OpenEntry(std::max(preview->selected_, 0));  // May delete the preview.
              return 0;
            case VK_ESCAPE:
              preview->CloseThroughController();
              return 0;
            case VK_UP:
              preview->MoveSelection(-1);
              return 0;
            case VK_DOWN:
              preview->MoveSelection(1);
              return 0;
            default:
              break;
          }
        }
        return IxoDefSubclassProc(hwnd, message, wParam, lParam);
      },
      [&] { return IxoDefSubclassProc(hwnd, message, wParam, lParam); });
}

bool IxoFolderPreview::HasQuery() const { return !Trimmed(FieldText(searchField_)).empty(); }

// filtered_ holds indexes into entries_, while selected_ and the hit ids are positions in
// filtered_. A match in either title or URL is enough.
void IxoFolderPreview::ApplyFilter() {
  const std::wstring query = Lower(Trimmed(FieldText(searchField_)));
  filtered_.clear();
  for (size_t i = 0; i < entries_.size(); ++i) {
    const FolderPreviewEntry& entry = entries_[i];
    if (query.empty() || Lower(entry.title).find(query) != std::wstring::npos ||
        Lower(Utf8ToWide(entry.url)).find(query) != std::wstring::npos) {
      filtered_.push_back(i);
    }
  }
  // With a query the first match is selected, so the highlight shows what Enter will open; without
  // one, nothing is highlighted.
  selected_ = !query.empty() && !filtered_.empty() ? 0 : -1;
  scroll_ = 0;
  // Resized before the hit rects are rebuilt, because those are clipped to the client area.
  ResizeToRows();
  RebuildHitRects();
  Invalidate();
}

void IxoFolderPreview::ResizeToRows() {
  RECT window{};
  GetWindowRect(Hwnd(), &window);
  const int height = WindowHeight();
  if (window.bottom - window.top == height) return;
  // The top edge stays put unless the new height would pass the work area's bottom; then the
  // window moves up.
  const int top = ClampTop(window.top, height);
  SetBounds({window.left, top, window.right, top + height});
  if (searchField_) {
    const RECT r = SearchFieldRect();
    MoveWindow(searchField_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
}

// Must run after each change of filter, scroll position, selection or size. Rows scrolled out of
// view get no rect, so a hit index is not a row position: at 96 dpi with scroll_ at 88, row 0 is
// skipped and hit 0 has id 1.
void IxoFolderPreview::RebuildHitRects() {
  ClearHitRects();
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const int listTop = ListTop();
  for (size_t i = 0; i < filtered_.size(); ++i) {
    const int top = listTop + Scale(kListMargin) + Scale(kRow) * static_cast<int>(i) - scroll_;
    RECT row{client.left, std::max(top, listTop), client.right,
             std::min(top + Scale(kRow), static_cast<int>(client.bottom))};
    if (row.bottom <= row.top) continue;
    AddHitRect(row, static_cast<int>(i), entries_[filtered_[i]].display, kRoleListItem,
               static_cast<int>(i) == selected_, true, false);
  }
}

void IxoFolderPreview::MoveSelection(int delta) {
  const int n = static_cast<int>(filtered_.size());
  if (n == 0) return;
  if (selected_ < 0) {
    // From no selection, Down starts at the first row and Up at the last.
    selected_ = delta < 0 ? n - 1 : 0;
  } else {
    // Wraps at both ends. The added n is needed because % keeps the sign: from 0 up in a list of
    // 5, -1 % 5 is -1, and (-1 + 5) % 5 is 4.
    selected_ = ((selected_ + delta) % n + n) % n;
  }
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const int listTop = ListTop();
  const int top = listTop + Scale(kListMargin) + Scale(kRow) * selected_ - scroll_;
  const int bottom = top + Scale(kRow);
  // Scrolls just far enough to show the whole row, plus the margin at either end of the list. At
  // 96 dpi, row 5 of ten with scroll_ at 0 spans 273 to 317 in a client area of 277, so the list
  // moves by 40.
  if (top < listTop) scroll_ -= listTop - top + (selected_ == 0 ? Scale(kListMargin) : 0);
  if (bottom > client.bottom) {
    scroll_ += bottom - client.bottom + (selected_ == n - 1 ? Scale(kListMargin) : 0);
  }
  ClampScroll();
  // Rows moving under a resting mouse would otherwise take the selection back through
  // OnHoverChanged. Mouse movement seen by Tick, or a wheel scroll, clears it.
  keyboardNav_ = true;
  RebuildHitRects();
  Invalidate();
}

void IxoFolderPreview::OpenEntry(int position) {
  if (position < 0 || position >= static_cast<int>(filtered_.size())) return;
  // Row and host are copied out first, since closing deletes this object. The row is passed
  // without the entry's pane, so all entries of a split hand over the same row.
  const SidebarRow row = rows_[entries_[filtered_[position]].rowIndex];
  IxoFolderPreviewHost* host = host_;
  CloseThroughController();  // Deletes this.
  host->OpenItem(row, 0, 0);
}

void IxoFolderPreview::CloseThroughController() {
  if (closing_) return;
  // Goes through the controller so that open_ is cleared too. closing_ must not be set on this
  // path, or CloseOpen would return without closing. A preview the controller no longer holds
  // dismisses itself.
  if (controller_ && controller_->open_ == this) {
    controller_->CloseOpen();
    return;
  }
  closing_ = true;
  Dismiss();
}

void IxoFolderPreview::OnDismissRequested() { CloseThroughController(); }

void IxoFolderPreview::ResolvePalette(IxoPalette* out) {
  if (host_) {
    host_->Palette(out);
  } else {
    IxoPopover::ResolvePalette(out);
  }
}

void IxoFolderPreview::OnHoverChanged(int newIndex, int) {
  if (keyboardNav_) return;
  const auto& hits = HitRects();
  // Translates the hit index into a row position; leaving the rows gives -1 and clears the
  // selection.
  const int row = newIndex >= 0 && newIndex < static_cast<int>(hits.size()) ? hits[newIndex].id : -1;
  if (row == selected_) return;
  selected_ = row;
  RebuildHitRects();
  Invalidate();
}

void IxoFolderPreview::OnLButtonUp(int hitIndex, POINT) {
  const auto& hits = HitRects();
  if (hitIndex < 0 || hitIndex >= static_cast<int>(hits.size())) return;
  OpenEntry(hits[hitIndex].id);
}

void IxoFolderPreview::OnMouseWheel(int delta, POINT) {
  const int before = scroll_;
  // A wheel notch is 120, so one notch moves one row; turning the wheel away from the user gives a
  // positive delta and scrolls up.
  scroll_ += -delta * Scale(kRow) / 120;
  ClampScroll();
  if (scroll_ == before) return;
  keyboardNav_ = false;
  // Rebuilt once so HitTest sees the rows where they are now, and again below because each rect
  // also records whether it is selected.
  RebuildHitRects();
  POINT cursor{};
  if (GetCursorPos(&cursor) && ScreenToClient(Hwnd(), &cursor)) {
    const int hit = HitTest(cursor);
    if (hit >= 0 && hit < static_cast<int>(HitRects().size())) selected_ = HitRects()[hit].id;
  }
  RebuildHitRects();
  Invalidate();
}

void IxoFolderPreview::OnTimerFired(UINT_PTR id) {
  if (id == tick_.id()) Tick();
}

void IxoFolderPreview::Tick() {
  RECT anchor{};
  // Asked anew on each tick, as the row can move while the sidebar scrolls. Once it has no
  // rectangle, the preview closes.
  if (!host_->AnchorRect(&anchor, KeyOf(request_))) {
    CloseThroughController();
    return;
  }
  anchor_ = anchor;
  // Retries missing icons for a limited number of ticks, and repaints when the last one has
  // arrived.
  if (faviconsPending_ && faviconRetries_ <= kMaxFaviconRetries) {
    ++faviconRetries_;
    FetchMissingIcons();
    if (!faviconsPending_) Invalidate();
  }
  POINT cursor{};
  GetCursorPos(&cursor);
  if (cursor.x != lastCursor_.x || cursor.y != lastCursor_.y) {
    lastCursor_ = cursor;
    keyboardNav_ = false;
  }
  // While a button is down or a search is entered, the preview stays open wherever the cursor is,
  // and the leave countdown starts over.
  if (AnyButtonDown() || HasQuery()) {
    leaveTick_ = 0;
    return;
  }
  RECT window{};
  GetWindowRect(Hwnd(), &window);
  bool inside = PtInRect(&anchor_, cursor) || PtInRect(&window, cursor);
  if (!inside && cursor.y >= anchor_.top && cursor.y <= anchor_.bottom) {
    // The gap between the row and the popover, crossed on the way over.
    if (window.left >= anchor_.right) {
      // Counts as inside when level with the row, on whichever side of it the popover was placed.
      inside = cursor.x >= anchor_.right && cursor.x <= window.left;
    } else if (window.right <= anchor_.left) {
      inside = cursor.x >= window.right && cursor.x <= anchor_.left;
    }
  }
  if (inside) {
    leaveTick_ = 0;
    return;
  }
  const uint64_t now = GetTickCount64();
  // Zero means no countdown is running. The first tick outside starts it, a tick inside resets it,
  // and the preview closes once the cursor has been away for the full time.
  if (leaveTick_ == 0) {
    leaveTick_ = now;
  } else if (now - leaveTick_ >= kFolderPreviewLeaveCloseMs) {
    CloseThroughController();
  }
}

LRESULT IxoFolderPreview::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  if (message == WM_CTLCOLOREDIT && searchField_ &&
      reinterpret_cast<HWND>(lParam) == searchField_) {
    const COLORREF surface = palette().popupBackground;
    // Windows goes on using the returned brush after this call, so it is kept in a member and
    // replaced when the palette's colour changes.
    if (!searchBrush_ || searchBrushColor_ != surface) {
      if (searchBrush_) DeleteObject(searchBrush_);
      searchBrush_ = CreateSolidBrush(surface);
      searchBrushColor_ = surface;
    }
    HDC dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, palette().text);
    SetBkColor(dc, surface);
    *handled = true;
    return reinterpret_cast<LRESULT>(searchBrush_);
  }
  if (message == WM_COMMAND && searchField_ && reinterpret_cast<HWND>(lParam) == searchField_ &&
      HIWORD(wParam) == EN_CHANGE) {
    ApplyFilter();
    *handled = true;
    return 0;
  }
  return IxoPopover::OnMessage(message, wParam, lParam, handled);
}

void IxoFolderPreview::OnDpiChanged(int) {
  if (searchField_) {
    // The new font must be set before the layout below, as the field's height follows the font.
    SendMessageW(searchField_, WM_SETFONT,
                 reinterpret_cast<WPARAM>(fonts().GetUiFont(13, 400)), FALSE);
  }
  RECT window{};
  GetWindowRect(Hwnd(), &window);
  SetBounds({window.left, window.top, window.left + Scale(kWidth), window.top + WindowHeight()});
  if (searchField_) {
    const RECT r = SearchFieldRect();
    MoveWindow(searchField_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
  // After SetBounds, because the scroll limit depends on the new client height.
  ClampScroll();
  RebuildHitRects();
}

void IxoFolderPreview::OnDestroy() {
  tick_.Stop();
  // The field outlives this object by a few messages; it must not find it.
  if (searchField_ && IsWindow(searchField_)) {
    IxoRemoveWindowSubclass(searchField_, &IxoFolderPreview::SearchProc, kSearchSubclassId);
  }
  IxoPopover::OnDestroy();
  if (FolderPreviewController* controller = controller_) {
    // Cleared before the call, so the controller hears of the end once. It is already null when
    // the controller detached this preview itself.
    controller_ = nullptr;
    controller->OnPreviewDestroyed(this);
  }
}

void IxoFolderPreview::Paint(HDC dc, const RECT&) {
  const IxoPalette& p = palette();
  RECT client{};
  GetClientRect(Hwnd(), &client);
  FillSolidRect(dc, &client, p.popupBackground);
  // At least one pixel high at any scale.
  const RECT divider{client.left, Scale(kHeader), client.right,
                     Scale(kHeader) + std::max(1, Scale(1))};
  FillSolidRect(dc, &divider, BlendColor(p.ink, p.popupBackground, 26));
  OutlineWhenSquare(dc, client, /*whenever_square=*/true);
  const int glyphTop = (Scale(kHeader) - Scale(kIcon)) / 2;
  const RECT glyph{Scale(kIconLeft), glyphTop, Scale(kIconLeft + kIcon), glyphTop + Scale(kIcon)};
  DrawGlyph(dc, &glyph, L"\uE721", Scale(13), p.textSecondary);
  SetBkMode(dc, TRANSPARENT);
  const int listTop = ListTop();
  HFONT titleFont = fonts().GetUiFont(13, 400);
  HFONT subtitleFont = fonts().GetUiFont(11, 400);
  constexpr UINT kLine = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
  if (filtered_.empty()) {
    HGDIOBJ old = SelectObject(dc, titleFont);
    SetTextColor(dc, p.textSecondary);
    RECT r{client.left + Scale(12), listTop, client.right - Scale(12), client.bottom};
    const wchar_t* text = I18nString("sidebar.folderPreview.noResults");
    IxoDrawText(dc, text, -1, &r, kLine | DT_CENTER | DT_VCENTER);
    SelectObject(dc, old);
    return;
  }
  // Clips to the list, so a row scrolled half out of view does not paint over the search header.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, client.left, listTop, client.right, client.bottom);
  const COLORREF selection = BlendColor(p.ink, p.popupBackground, p.dark ? 26 : 15);
  const int titleHeight = TextHeight(dc, titleFont);
  const int subtitleHeight = TextHeight(dc, subtitleFont);
  for (size_t i = 0; i < filtered_.size(); ++i) {
    // The same formula as in RebuildHitRects; if the two differ, clicks land on the wrong row.
    const int top = listTop + Scale(kListMargin) + Scale(kRow) * static_cast<int>(i) - scroll_;
    const int bottom = top + Scale(kRow);
    if (bottom <= listTop || top >= client.bottom) continue;
    const FolderPreviewEntry& entry = entries_[filtered_[i]];
    if (static_cast<int>(i) == selected_) {
      const RECT band{client.left + Scale(4), top, client.right - Scale(4), bottom};
      FillRoundRect(dc, &band, Scale(6), selection);
    }
    const int centre = (top + bottom) / 2;
    // The bottom is the top plus the full size, so an odd size does not lose a pixel to the
    // halving.
    const RECT box{Scale(kIconLeft), centre - Scale(kIcon) / 2, Scale(kIconLeft + kIcon),
                   centre - Scale(kIcon) / 2 + Scale(kIcon)};
    if (entry.iconPixels.empty()) {
      DrawGlyph(dc, &box, L"\uE774", Scale(16), p.textSecondary);
    } else {
      DrawIconInBox(dc, box, entry.iconPixels, entry.iconWidth, entry.iconHeight);
    }
    // Centres title and last-opened line as one block; without a last-opened text the title is
    // centred alone.
    int block = titleHeight;
    if (!entry.lastOpened.empty()) block += Scale(2) + subtitleHeight;
    const int textTop = centre - block / 2;
    RECT title{Scale(kTextLeft), textTop, client.right - Scale(kRightInset),
               textTop + titleHeight};
    HGDIOBJ old = SelectObject(dc, titleFont);
    SetTextColor(dc, p.text);
    IxoDrawText(dc, entry.display.c_str(), static_cast<int>(entry.display.size()), &title, kLine);
    if (!entry.lastOpened.empty()) {
      SelectObject(dc, subtitleFont);
      SetTextColor(dc, p.textSecondary);
      RECT sub{title.left, title.bottom + Scale(2), title.right,
               title.bottom + Scale(2) + subtitleHeight};
      IxoDrawText(dc, entry.lastOpened.c_str(), static_cast<int>(entry.lastOpened.size()), &sub,
                  kLine);
    }
    // Puts the earlier font back, so the cached fonts are not left selected in the device context.
    SelectObject(dc, old);
  }
  RestoreDC(dc, saved);
  const int overflow = Overflow();
  if (overflow > 0) {
    const int track = client.bottom - listTop - Scale(4);
    // The thumb's share of the track equals the visible share of the content, but not below 20 so
    // it stays visible. With six rows at 96 dpi, track is 224 and overflow 44, giving 187.
    const int thumb = std::max(Scale(20), track * track / (track + overflow));
    // Runs from 2 below the list top to 2 above the window's end: in that example from 51 to 51 +
    // 37 = 88, where the thumb ends at 275 of 277.
    const int thumbTop = listTop + Scale(2) + (track - thumb) * scroll_ / overflow;
    const RECT bar{client.right - Scale(6), thumbTop, client.right - Scale(3), thumbTop + thumb};
    FillRoundRect(dc, &bar, Scale(2), BlendColor(p.ink, p.popupBackground, 90));
  }
}

}  // namespace ixo_client
