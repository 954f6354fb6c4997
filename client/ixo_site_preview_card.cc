/*
 * Shows a popup card beside a hovered bookmark row, filled from the site-preview store, and closes
 * it when the pointer leaves. IxoSitePreview decides when: SetHoverTarget starts a timer, whose
 * callback leads to ShowCard, and it holds at most one card. IxoSitePreviewCard measures its rows
 * in BuildRows, sizes the window from their total height and then lays out hit rectangles, so that
 * order matters. Calendar events are placed only during painting, which feeds their rectangles
 * back to LayoutHitRects. Closing destroys the card, so no member may be touched after a Dismiss.
 */
#include "ixo_site_preview_card.h"

#include <algorithm>
#include <map>

#include "ixo_dispatched_calls.h"
#include "ixo_frame_style.h"
#include "ixo_hit_rect_automation.h"
#include "ixo_i18n.h"
#include "ixo_shapes.h"
#include "ixo_site_preview_activity.h"
#include "ixo_site_preview_icon.h"
#include "ixo_site_preview_store.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"

namespace ixo_client {
namespace {

constexpr UINT kHoverDelayMs = 500;
constexpr uint64_t kQuickReopenMs = 300;
constexpr UINT kPointerCheckMs = 100;
// Measured from the first pointer check that finds the pointer outside; the card closes at the
// first later check that is at least this far on.
constexpr uint64_t kLeaveGraceMs = 301;
constexpr int kWidth = 340;
constexpr int kMaxViewport = 295;
constexpr int kPadding = 6;
constexpr int kMargin = 4;
constexpr int kCalendarHours = 6;
// Hit-rect ids share one number space: rows use their index from 0, calendar events count from
// 1000, and the action button has this value. Row indexes must stay below 1000 for the ranges to
// remain apart.
constexpr int kActionId = 0x100000;
constexpr int kEventIdBase = 1000;

// The timer callback gets only a timer id, so this map leads back to the controller. The pointers
// are not owned; CancelHoverTimer removes the entry, also when the controller is destroyed.
std::map<UINT_PTR, IxoSitePreview*>& HoverTimerMap() {
  static std::map<UINT_PTR, IxoSitePreview*> map;
  return map;
}

bool AnyButtonDown() {
  // The top bit of the result means "down now", which makes the signed value negative.
  return GetAsyncKeyState(VK_LBUTTON) < 0 || GetAsyncKeyState(VK_RBUTTON) < 0 ||
         GetAsyncKeyState(VK_MBUTTON) < 0;
}

std::wstring W(const std::string& text) { return Utf8ToWide(text); }

void FillRect(HDC dc, const RECT& r, COLORREF colour) {
  // The stock DC brush takes its colour from the device context, so no brush has to be created and
  // deleted for each fill.
  SetDCBrushColor(dc, colour);
  ::FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

int TextWidth(HDC dc, HFONT font, const std::wstring& text) {
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  return size.cx;
}

}  // namespace

// Text that doesn't parse gives an empty string, and the row then reserves no room for a time. A
// time ahead of the clock has a negative distance and reads as just now. Units are cut down, not
// rounded: 150,000 ms is 150 s and shows as 2 minutes.
std::wstring FormatRelativeTime(const std::string& iso, int64_t now) {
  const std::optional<int64_t> t = ParseIsoTime(iso);
  if (!t) return {};
  const int64_t d = now - *t;
  if (d <= 59999) return I18nString("downloads.item.completedTime.justNow");
  const int64_t s = d / 1000;
  if (d <= 3599999) return I18nPlural("downloads.item.completedTime.minutesAgo", s / 60);
  if (d <= 86399999) return I18nPlural("downloads.item.completedTime.hoursAgo", s / 3600);
  return I18nPlural("downloads.item.completedTime.daysAgo", s / 86400);
}

COLORREF ParseHexColor(const std::string& text, COLORREF fallback) {
  if (text.size() != 7 || text[0] != '#') return fallback;
  unsigned value = 0;
  for (size_t i = 1; i < 7; ++i) {
    const char c = text[i];
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return fallback;
    }
    value = value * 16 + static_cast<unsigned>(digit);
  }
  // The channels are split and passed to RGB because a COLORREF keeps red in its lowest byte, the
  // reverse of the text: "#1A2B3C" is read as 0x1A2B3C and becomes RGB(0x1A, 0x2B, 0x3C).
  return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

bool SameSitePreviewTarget(const SitePreviewRequest& a, const SitePreviewRequest& b) {
  return a.profile == b.profile && a.url == b.url && a.pinned == b.pinned && a.itemId == b.itemId;
}

// --- Controller --------------------------------------------------------------

IxoSitePreview::~IxoSitePreview() {
  // Must happen before the object goes away, since the timer map holds a raw pointer to it.
  CancelHoverTimer();
  if (IxoSitePreviewCard* card = std::exchange(card_, nullptr)) {
    // The window must not report back to a controller that is gone.
    card->controller_ = nullptr;
    // A card already on its way out must not be dismissed a second time.
    if (!card->dismissing_) {
      card->dismissing_ = true;
      card->Dismiss();
    }
  }
}

void IxoSitePreview::CancelHoverTimer() {
  if (hoverTimerId_ == 0) return;
  ixo_win::KillDispatchedTimer(hoverTimerId_);
  HoverTimerMap().erase(hoverTimerId_);
  hoverTimerId_ = 0;
}

// Called with the row under the pointer, or null when there is none. Null stops a waiting card and
// lifts the suppression but leaves an open card alone; that one closes through its own pointer
// check. `notBefore` is on the GetTickCount64 clock.
void IxoSitePreview::SetHoverTarget(const SitePreviewRequest* target, uint64_t notBefore) {
  if (!target) {
    CancelHoverTimer();
    hoverPending_ = false;
    suppressedRowId_.clear();
    return;
  }
  // A suppressed row stays quiet while the pointer remains on it; moving to another row lifts
  // this.
  if (target->itemId == suppressedRowId_) return;
  suppressedRowId_.clear();
  if (card_ && SameSitePreviewTarget(shown_, *target)) return;
  // Repeated calls for the same row must not restart the wait, or a slowly moving pointer would
  // put the card off again and again.
  if (hoverPending_ && SameSitePreviewTarget(pending_, *target)) return;
  CancelHoverTimer();
  pending_ = *target;
  hoverPending_ = true;
  const uint64_t now = GetTickCount64();
  // With a card open, or within 300 ms of closing one, the next row's card follows almost at once;
  // otherwise the full 500 ms apply.
  UINT delay = card_ || now < quickReopenUntil_ ? 1 : kHoverDelayMs;
  // The comparison comes first because the difference is unsigned. With now at 10,000 and
  // notBefore at 10,800 the delay grows from 500 to 800 ms.
  if (notBefore > now) delay = std::max<UINT>(delay, static_cast<UINT>(notBefore - now));
  hoverTimerId_ = ixo_win::SetDispatchedTimer(delay, &IxoSitePreview::HoverTimerProc);
  if (hoverTimerId_) HoverTimerMap()[hoverTimerId_] = this;
}

bool IxoSitePreview::IsTargetActive(const SitePreviewRequest& target) const {
  return (card_ && SameSitePreviewTarget(shown_, target)) ||
         (hoverPending_ && SameSitePreviewTarget(pending_, target));
}

void CALLBACK IxoSitePreview::HoverTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  // A tick can still arrive for an id that is no longer in the map; it then belongs to no
  // controller and is only stopped.
  auto found = HoverTimerMap().find(id);
  if (found == HoverTimerMap().end()) {
    ixo_win::KillDispatchedTimer(id);
    return;
  }
  IxoSitePreview* controller = found->second;
  // Cancelling first turns the repeating timer into a single shot.
  controller->CancelHoverTimer();
  controller->ShowCard();
}

void IxoSitePreview::ShowCard() {
  if (!hoverPending_) return;
  hoverPending_ = false;
  const SitePreviewRequest target = pending_;
  POINT cursor{};
  // The hover may have ended since the timer was set, so the pointer, the buttons and the row's
  // present place are all checked again. This also drops a pending row that the pointer has left
  // for the one whose card is open.
  if (!host_ || !GetCursorPos(&cursor) || AnyButtonDown()) return;
  RECT row{};
  if (!host_->AnchorRect(target, &row) || !PtInRect(&row, cursor)) return;
  Dismiss();
  auto* card = new IxoSitePreviewCard(this, host_);
  card->deleteOnDestroy = true;
  // Set before Open, so that the controller already knows its card while the window is being
  // created.
  card_ = card;
  shown_ = target;
  if (card->Open(target, row)) {
    host_->Repaint();
    return;
  }
  // Both links are cut before the clean-up, so the card's OnDestroy finds no controller to report
  // to. A card that got a window is freed through deleteOnDestroy; only one without a window is
  // deleted by hand.
  card_ = nullptr;
  card->controller_ = nullptr;
  if (card->Hwnd()) {
    card->Destroy();
  } else {
    delete card;
  }
}

void IxoSitePreview::Dismiss() {
  IxoSitePreviewCard* card = card_;
  // The flag stops a second dismissal that arrives while the window is still being taken down.
  if (!card || card->dismissing_) return;
  card->dismissing_ = true;
  quickReopenUntil_ = GetTickCount64() + kQuickReopenMs;
  card->Dismiss();  // Destroys the card.
  card_ = nullptr;
}

// Closes or cancels the card and keeps its row from opening another until the pointer goes
// elsewhere. A waiting row takes precedence over the shown one, as it is the row hovered last.
void IxoSitePreview::SuppressCurrent() {
  CancelHoverTimer();
  if (hoverPending_) {
    suppressedRowId_ = pending_.itemId;
  } else if (card_) {
    suppressedRowId_ = shown_.itemId;
  }
  hoverPending_ = false;
  quickReopenUntil_ = 0;
  Dismiss();
  // Dismiss has just started the quick-reopen period, so it is cleared again: after a suppression
  // the next row waits the full delay.
  quickReopenUntil_ = 0;
}

void IxoSitePreview::Refresh() {
  if (card_) card_->Relayout();
}

// --- Card --------------------------------------------------------------------

IxoSitePreviewCard::IxoSitePreviewCard(IxoSitePreview* controller, IxoSitePreviewHost* host)
    : controller_(controller), host_(host) {}

IxoSitePreviewCard::~IxoSitePreviewCard() { pointerTimer_.Stop(); }

bool IxoSitePreviewCard::Open(const SitePreviewRequest& target, const RECT& rowRect) {
  target_ = target;
  anchorRect_ = rowRect;
  WindowClassSpec cls;
  cls.className = kSitePreviewClass;
  cls.cursor = IDC_ARROW;
  IxoPopupAnchor place;
  // A 1 by 1 window at the row's corner is enough to begin with. The real size depends on fonts
  // measured and lengths scaled through the window, so it is set further down, before Show.
  place.rect = RECT{rowRect.left, rowRect.top, rowRect.left, rowRect.top};
  IxoPopoverOptions options;
  // A hover card must not take the focus from the window being used. As it isn't activated, losing
  // activation can't close it either; the pointer timer does that.
  options.activate = false;
  options.dismissOnDeactivate = false;
  options.setForeground = false;
  options.fadeIn = false;
  if (!IxoPopover::Open(cls, host_->Hwnd(), SIZE{1, 1}, place, options)) return false;
  SetTooltipsEnabled(false);
  IxoPalette palette;
  host_->Palette(&palette);
  SetPalette(palette);
  // Fixed order: the rows give the content height, the bounds need that height, and the hit
  // rectangles need the final client area.
  BuildRows();
  SetBounds(ComputeBounds());
  LayoutHitRects();
  pointerTimer_ = WindowTimer(this);
  pointerTimer_.Start(kPointerCheckMs, false);
  Show();
  return true;
}

// The visible part of the content: its full height up to 295 scaled units, beyond which the card
// scrolls.
int IxoSitePreviewCard::ViewportHeight() const { return std::min(Scale(kMaxViewport), contentHeight_); }

int IxoSitePreviewCard::LineHeight(int size, int weight) {
  HDC dc = GetDC(Hwnd());
  HGDIOBJ old = SelectObject(dc, fonts().GetUiFont(size, weight));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  // The old font goes back before the DC is released, so the DC is not handed back with the card's
  // font selected.
  SelectObject(dc, old);
  ReleaseDC(Hwnd(), dc);
  return metrics.tmHeight;
}

void IxoSitePreviewCard::Append(SitePreviewRow row) {
  // Tops are content coordinates: 0 is the first row, without padding or scrolling. Painting and
  // hit testing add the padding and subtract the scroll offset.
  row.top = contentHeight_;
  contentHeight_ += row.height;
  rows_.push_back(std::move(row));
}

void IxoSitePreviewCard::AddMessageRow(const wchar_t* text) {
  SitePreviewRow row;
  row.kind = SitePreviewRowKind::kMessage;
  row.title = text;
  row.height = LineHeight(12, 400) + 2 * Scale(kPadding);
  Append(std::move(row));
}

void IxoSitePreviewCard::AddSignInRow(const std::string& url) {
  SitePreviewRow row;
  row.kind = SitePreviewRowKind::kSignIn;
  row.title = I18nString("sitePreview.signIn");
  row.url = url;
  row.height = LineHeight(12, 400) + 2 * Scale(kPadding);
  Append(std::move(row));
}

// True means that the caller may add its rows. Otherwise the one row that stands in for them, a
// failure message or a sign-in link, has already been added.
bool IxoSitePreviewCard::StatusGate(const SitePreviewStatus& status) {
  if (status.state == SitePreviewStatusState::kFailed) {
    AddMessageRow(I18nString("sitePreview.loadFailed"));
    return false;
  }
  if (status.state == SitePreviewStatusState::kSignedOut) {
    AddSignInRow(status.signInUrl);
    return false;
  }
  return true;
}

void IxoSitePreviewCard::AddLinearSection(const char* label, const LinearIssueList& list) {
  // An absent list leaves no trace, while a list that is present but empty keeps its heading and
  // gets a message.
  if (!list.present) return;
  SitePreviewRow section;
  section.kind = SitePreviewRowKind::kLinearSection;
  section.title = I18nString(label);
  section.url = list.url;
  section.height = 2 * Scale(kPadding) + LineHeight(11, 500);
  Append(std::move(section));
  if (list.issues.empty()) {
    AddMessageRow(I18nString("sitePreview.linear.empty"));
    return;
  }
  for (const LinearPreviewIssue& issue : list.issues) {
    SitePreviewRow row;
    row.kind = SitePreviewRowKind::kLinearIssue;
    row.url = issue.url;
    row.title = W(issue.title);
    row.subtitle = W(issue.identifier);
    row.detail = W(issue.stateName);
    row.stateType = issue.stateType;
    row.stateColor = ParseHexColor(issue.stateColor, palette().textSecondary);
    row.height = std::max(LineHeight(12, 400), Scale(13)) + 2 * Scale(kPadding);
    Append(std::move(row));
  }
}

// Builds everything anew from the store, so it serves both the first opening and each Relayout. An
// early return leaves the action URL empty, and with it the action button goes too.
void IxoSitePreviewCard::BuildRows() {
  rows_.clear();
  actionUrl_.clear();
  actionLabel_.clear();
  contentHeight_ = 0;
  const IxoSitePreviewStore* store = IxoSitePreviewStore::Instance();
  const SitePreviewEntry* entry = store ? store->FindEntry({target_.profile, target_.url}) : nullptr;
  // The card keeps its own copy: calendar painting reads the events long after this call, when the
  // store's entry may have changed.
  preview_ = entry && entry->preview ? entry->preview : std::nullopt;
  // One reading of the clock for the whole build, so relative times, the calendar window and the
  // line for the present agree until the next rebuild.
  nowMs_ = NowUnixMs();
  const int p = Scale(kPadding);
  if (!preview_) {
    if (entry && entry->failed) {
      AddMessageRow(I18nString("sitePreview.loadFailed"));
    } else {
      SitePreviewRow row;
      row.height = Scale(60);
      Append(std::move(row));
    }
    return;
  }
  if (!StatusGate(preview_->status)) return;
  const int line = LineHeight(12, 400);
  switch (preview_->service) {
    case SitePreviewServiceKind::kGmail:
      for (const GmailPreviewAccount& account : preview_->gmailAccounts) {
        // The first account that has a compose URL supplies the button. This stands before the
        // status check, so an account that failed or is signed out can supply it too.
        if (actionUrl_.empty() && !account.composeUrl.empty()) {
          actionUrl_ = account.composeUrl;
          actionLabel_ = I18nString("sitePreview.gmail.compose");
        }
        if (!StatusGate(account.status)) continue;
        if (account.messages.empty()) AddMessageRow(I18nString("sitePreview.gmail.empty"));
        for (const GmailPreviewMessage& m : account.messages) {
          SitePreviewRow row;
          row.kind = SitePreviewRowKind::kGmailMessage;
          row.url = m.url.empty() ? account.inboxUrl : m.url;
          row.title = W(m.fromName.empty() ? m.fromEmail : m.fromName);
          row.subtitle = m.subject.empty() ? std::wstring(I18nString("sitePreview.gmail.noSubject"))
                                           : W(m.subject);
          row.detail = W(m.snippet);
          row.trailing = FormatRelativeTime(m.receivedAt, nowMs_);
          // Must match the lines PaintRow draws: a semibold sender, the subject and, if there is
          // one, the snippet, with one scaled unit between them.
          row.height = 2 * p + LineHeight(12, 600) + Scale(1) + line +
                       (row.detail.empty() ? 0 : Scale(1) + line);
          Append(std::move(row));
        }
      }
      break;
    case SitePreviewServiceKind::kNotion: {
      const NotionPreviewWorkspace* action = nullptr;
      for (const NotionPreviewWorkspace& w : preview_->notionWorkspaces) {
        // Only workspaces that can create a page are considered. The first of them is the
        // fallback, and one that matches the page's URL replaces it and ends the search.
        if (w.newPageUrl.empty()) continue;
        if (!action) action = &w;
        if (w.account.matchesUrl) {
          action = &w;
          break;
        }
      }
      if (action) {
        actionUrl_ = action->newPageUrl;
        actionLabel_ = I18nString("sitePreview.notion.newPage");
      }
      const bool headers = preview_->notionWorkspaces.size() >= 2;
      for (const NotionPreviewWorkspace& w : preview_->notionWorkspaces) {
        if (headers) {
          SitePreviewRow header;
          header.kind = SitePreviewRowKind::kGroupHeader;
          header.title = W(w.workspace.name);
          header.url = w.workspace.url;
          header.height = 2 * p + LineHeight(11, 600);
          Append(std::move(header));
        }
        if (!StatusGate(w.status)) continue;
        if (w.pages.empty()) AddMessageRow(I18nString("sitePreview.notion.empty"));
        for (const NotionPreviewPage& page : w.pages) {
          SitePreviewRow row;
          row.kind = SitePreviewRowKind::kNotionPage;
          row.url = page.url;
          row.title = page.title.empty() ? std::wstring(I18nString("sitePreview.notion.untitled"))
                                         : W(page.title);
          row.trailing = FormatRelativeTime(page.visitedAt, nowMs_);
          row.isDatabase = page.kind == NotionPageKind::kDatabase;
          row.iconKind = page.icon.kind;
          if (page.icon.kind == NotionIconKind::kEmoji) row.iconText = W(page.icon.value);
          if (page.icon.kind == NotionIconKind::kData) {
            // Decoded at the scaled size in which PaintRow draws it; a DPI change goes through
            // Relayout and decodes it afresh.
            row.iconPixels = DecodeSitePreviewIcon(page.icon.value, Scale(16));
          }
          row.height = std::max(line, Scale(16)) + 2 * p;
          Append(std::move(row));
        }
      }
      break;
    }
    case SitePreviewServiceKind::kLinear: {
      const bool headers = preview_->linearWorkspaces.size() >= 2;
      for (const LinearPreviewWorkspace& w : preview_->linearWorkspaces) {
        if (headers) {
          SitePreviewRow header;
          header.kind = SitePreviewRowKind::kGroupHeader;
          header.title = W(w.organization.name);
          header.url = "https://linear.app/" + w.organization.urlKey;
          header.height = 2 * p + LineHeight(11, 600);
          Append(std::move(header));
        }
        if (!StatusGate(w.status)) continue;
        AddLinearSection("sitePreview.linear.assigned", w.assigned);
        AddLinearSection("sitePreview.linear.created", w.created);
      }
      break;
    }
    case SitePreviewServiceKind::kGoogleCalendar:
      for (size_t i = 0; i < preview_->calendarAccounts.size(); ++i) {
        const CalendarPreviewAccount& account = preview_->calendarAccounts[i];
        if (actionUrl_.empty() && !account.newEventUrl.empty()) {
          actionUrl_ = account.newEventUrl;
          actionLabel_ = I18nString("sitePreview.calendar.newEvent");
        }
        if (!StatusGate(account.status)) continue;
        SitePreviewRow row;
        row.kind = SitePreviewRowKind::kCalendarDay;
        // Lets PaintCalendar find this account's events again in preview_.
        row.accountIndex = i;
        // Six hours of 36 units each make 216, plus 6 above and 6 below; PaintCalendar uses the
        // same 36 and 6.
        row.height = Scale(228);
        Append(std::move(row));
      }
      break;
  }
}

// A pinned target gets its card centred below it, any other to its right. The card flips to the
// opposite side only if it doesn't fit on the first and does fit there; if neither has room it
// keeps the first side and is pushed into the work area.
RECT IxoSitePreviewCard::ComputeBounds() const {
  const int w = Scale(kWidth);
  const int h = ViewportHeight() + 2 * Scale(kPadding);
  const int m = Scale(kMargin);
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(MonitorFromRect(&anchorRect_, MONITOR_DEFAULTTONEAREST), &info)) {
    work = info.rcWork;
  }
  int x = 0;
  int y = 0;
  if (target_.pinned) {
    x = anchorRect_.left / 2 + anchorRect_.right / 2 - w / 2;
    y = anchorRect_.bottom;
    if (y + h > work.bottom - m && anchorRect_.top - h >= work.top + m) y = anchorRect_.top - h;
  } else {
    x = anchorRect_.right;
    y = anchorRect_.top;
    if (x + w > work.right - m && anchorRect_.left - w >= work.left + m) x = anchorRect_.left - w;
  }
  // The inner maximum lets the left and top edges win when the card is larger than the work area.
  // With a work area of 0 to 300, a width of 340 and a margin of 4, the right limit would be -44,
  // so x becomes 4.
  x = std::max<int>(work.left + m, std::min<int>(x, std::max<int>(work.right - w - m, work.left + m)));
  y = std::max<int>(work.top + m, std::min<int>(y, std::max<int>(work.bottom - h - m, work.top + m)));
  return RECT{x, y, x + w, y + h};
}

RECT IxoSitePreviewCard::ActionButtonRect() const {
  const int s = Scale(30);
  const int g = Scale(8);
  const int t = Scale(kPadding);
  const int b = t + ViewportHeight();
  RECT client{};
  GetClientRect(Hwnd(), &client);
  // Normally 8 units above the viewport's bottom; in a viewport lower than 46 units the button is
  // centred instead. At 100% a height of 40 spans 6 to 46, so the button runs from 11 to 41.
  const int top = b - t < s + 2 * g ? (b + t) / 2 - s / 2 : b - s - g;
  return RECT{client.right - s - g, top, client.right - g, top + s};
}

// Must run again whenever the rows, the scroll offset or the calendar events change. Each
// rectangle is cut to the viewport, so parts scrolled out of sight or under the padding take no
// clicks.
void IxoSitePreviewCard::LayoutHitRects() {
  ClearHitRects();
  if (!Hwnd()) return;
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const RECT viewport{client.left, Scale(kPadding), client.right, Scale(kPadding) + ViewportHeight()};
  for (size_t i = 0; i < rows_.size(); ++i) {
    const SitePreviewRow& row = rows_[i];
    RECT clipped{};
    // A calendar day is no target itself, only its events are. Their rectangles were stored
    // without scrolling, so the current offset is applied here.
    if (row.kind == SitePreviewRowKind::kCalendarDay) {
      for (size_t k = 0; k < eventHits_.size(); ++k) {
        if (eventHits_[k].rowIndex != i) continue;
        RECT r = eventHits_[k].rect;
        OffsetRect(&r, 0, -scrollOffset_);
        if (IntersectRect(&clipped, &r, &viewport)) {
          AddHitRect(clipped, kEventIdBase + static_cast<int>(k), eventHits_[k].title, kRoleListItem,
                     false, true, false);
        }
      }
      continue;
    }
    const RECT r{client.left, Scale(kPadding) + row.top - scrollOffset_, client.right,
                 Scale(kPadding) + row.top - scrollOffset_ + row.height};
    if (!IntersectRect(&clipped, &r, &viewport)) continue;
    std::wstring name = row.title;
    if (!row.subtitle.empty()) name += L" " + row.subtitle;
    AddHitRect(clipped, static_cast<int>(i), name, row.url.empty() ? kRoleText : kRoleListItem,
               false, true, false);
  }
  if (!actionUrl_.empty()) {
    AddHitRect(ActionButtonRect(), kActionId, actionLabel_, kRoleButton, false, true, false);
  }
}

void IxoSitePreviewCard::Relayout() {
  if (!Hwnd()) return;
  BuildRows();
  // New content can be shorter than the old, which would leave the offset beyond the end.
  // BuildRows has to come first because it sets the height.
  scrollOffset_ = std::clamp(scrollOffset_, 0, std::max(0, contentHeight_ - ViewportHeight()));
  SetBounds(ComputeBounds());
  LayoutHitRects();
  Invalidate();
}

void IxoSitePreviewCard::OnDpiChanged(int) { Relayout(); }

void IxoSitePreviewCard::ResolvePalette(IxoPalette* out) {
  if (host_ && out) host_->Palette(out);
}

void IxoSitePreviewCard::OnHoverChanged(int newIndex, int) {
  const std::vector<HitRect>& hits = HitRects();
  // The argument is an index into the hit rectangles, not an id, so it is checked and translated.
  // Tooltips are on only over the action button.
  const bool overAction = newIndex >= 0 && newIndex < static_cast<int>(hits.size()) &&
                          hits[newIndex].id == kActionId;
  SetTooltipsEnabled(overAction);
  Invalidate();
}

void IxoSitePreviewCard::OnLButtonUp(int hitIndex, POINT) {
  const std::vector<HitRect>& hits = HitRects();
  if (hitIndex < 0 || hitIndex >= static_cast<int>(hits.size())) return;
  const int id = hits[hitIndex].id;
  std::string url;
  // The ids are tested from the highest range down, as an event id would also pass the lower bound
  // of the row test.
  if (id == kActionId) {
    url = actionUrl_;
  } else if (id >= kEventIdBase && static_cast<size_t>(id - kEventIdBase) < eventHits_.size()) {
    url = eventHits_[id - kEventIdBase].url;
  } else if (id >= 0 && static_cast<size_t>(id) < rows_.size()) {
    url = rows_[id].url;
  }
  if (url.empty()) return;
  // Copied to locals because the dismissal below destroys this card; after it only locals may be
  // used.
  const SitePreviewRequest target = target_;
  IxoSitePreviewHost* host = host_;
  if (controller_) {
    controller_->Dismiss();  // Destroys this card.
  } else {
    Dismiss();
  }
  if (host) host->OpenItem(target, url);
}

void IxoSitePreviewCard::OnMouseWheel(int delta, POINT) {
  const int maximum = std::max(0, contentHeight_ - ViewportHeight());
  // One wheel notch is 120 and moves 48 scaled units; the negative divisor makes turning toward
  // the user scroll down. Multiplying first keeps fine wheels working: at 100% a delta of -30
  // gives 12.
  const int next = std::clamp(scrollOffset_ + delta * Scale(48) / -120, 0, maximum);
  if (next == scrollOffset_) return;
  scrollOffset_ = next;
  LayoutHitRects();
  Invalidate();
}

void IxoSitePreviewCard::OnTimerFired(UINT_PTR id) {
  if (id == pointerTimer_.id()) CheckPointer();
}

// True over the row, over the card, or in the strip between them, so that the pointer can cross
// the gap without closing the card. The strip is as wide as the row for a pinned target and as
// high as the row for others.
bool IxoSitePreviewCard::IsInSafeZone(POINT p) const {
  RECT card{};
  GetWindowRect(Hwnd(), &card);
  const RECT& a = anchorRect_;
  // Sorts its two bounds, so the strip tests also hold when the card overlaps the row and the
  // edges come in reverse order.
  auto in = [](LONG v, LONG lo, LONG hi) { return v >= std::min(lo, hi) && v <= std::max(lo, hi); };
  if (in(p.x, a.left, a.right) && in(p.y, a.top, a.bottom)) return true;
  if (in(p.x, card.left, card.right) && in(p.y, card.top, card.bottom)) return true;
  if (target_.pinned) {
    if (!in(p.x, a.left, a.right)) return false;
    return card.top < a.bottom ? in(p.y, card.bottom, a.top) : in(p.y, a.bottom, card.top);
  }
  if (!in(p.y, a.top, a.bottom)) return false;
  return card.left >= a.right ? in(p.x, a.right, card.left) : in(p.x, card.right, a.left);
}

void IxoSitePreviewCard::CheckPointer() {
  RECT row{};
  // If the row can no longer be found the card closes at once, without the grace time.
  bool leave = !host_ || !host_->AnchorRect(target_, &row);
  if (!leave) {
    // The row may have moved, for instance by scrolling; the safe zone has to follow it.
    anchorRect_ = row;
    if (!rows_.empty() && rows_.front().kind == SitePreviewRowKind::kLoading) {
      // The loading dots take their phase from the clock, so this periodic repaint is what makes
      // them turn.
      Invalidate();
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    // A held button counts like being inside, so the card isn't taken away in the middle of a
    // press.
    if (AnyButtonDown() || IsInSafeZone(cursor)) {
      leftAtTick_ = 0;
      return;
    }
    const uint64_t now = GetTickCount64();
    // Zero stands for "inside"; the first check outside only notes the time, and later ones
    // measure from it.
    if (leftAtTick_ == 0) {
      leftAtTick_ = now;
      return;
    }
    if (now - leftAtTick_ < kLeaveGraceMs) return;
  }
  // Goes through the controller where possible, so that it forgets the card and starts the
  // quick-reopen period.
  if (controller_ && controller_->card_ == this) {
    controller_->Dismiss();  // Destroys this card.
  } else if (!dismissing_) {
    dismissing_ = true;
    Dismiss();
  }
}

void IxoSitePreviewCard::OnDestroy() {
  pointerTimer_.Stop();
  IxoPopover::OnDestroy();
  // Taken out once, so the controller hears of the end a single time.
  IxoSitePreview* controller = std::exchange(controller_, nullptr);
  if (!controller) return;
  // If the controller already holds another card, its pointer must not be cleared by this older
  // one.
  if (controller->card_ != this && controller->card_) return;
  controller->card_ = nullptr;
  if (host_) host_->Repaint();
}

namespace {

// One line cut with an ellipsis, top-aligned in its box.
constexpr UINT kLineFlags = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;

void Text(HDC dc, const std::wstring& text, RECT r, HFONT font, COLORREF colour) {
  if (text.empty()) return;
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, colour);
  IxoDrawText(dc, text.c_str(), -1, &r, kLineFlags);
  SelectObject(dc, old);
}

// The strongest contrast to the background, white in dark mode and black in light. Blended in
// small amounts it gives hover fills, grid lines and outlines that suit both.
COLORREF Extreme(const IxoPalette& p) { return p.dark ? RGB(255, 255, 255) : RGB(0, 0, 0); }

// Where the icon font is missing (Wine has none) the glyphs are drawn from
// shapes: a plus, a check mark or a cross of about `size` pixels.
void PlusShape(HDC dc, const RECT& box, int size, COLORREF colour) {
  const int cx = (box.left + box.right) / 2;
  const int cy = (box.top + box.bottom) / 2;
  const int t = std::max(1, size / 7);
  const int h = size * 3 / 8;
  // A RECT excludes its right and bottom edges, so the added 1 makes the arms equal: for size 13,
  // h is 4 and the bar covers 9 pixels around the centre.
  const RECT across{cx - h, cy - t / 2, cx + h + 1, cy - t / 2 + t};
  const RECT down{cx - t / 2, cy - h, cx - t / 2 + t, cy + h + 1};
  FillSolidRect(dc, &across, colour);
  FillSolidRect(dc, &down, colour);
}

void MarkShape(HDC dc, const RECT& box, int size, bool check, COLORREF colour) {
  const int cx = (box.left + box.right) / 2;
  const int cy = (box.top + box.bottom) / 2;
  const int t = std::max(1, size / 5);
  const int h = std::max(2, size / 2);
  if (check) {
    const RECT shortArm{cx - h, cy - h / 4, cx, cy + h * 3 / 4};
    const RECT longArm{cx - h / 3, cy - h, cx + h, cy + h * 3 / 4};
    FillRotatedCapsule(dc, &shortArm, t, 45.0, colour);
    FillRotatedCapsule(dc, &longArm, t, -45.0, colour);
    return;
  }
  const RECT square{cx - h + 1, cy - h + 1, cx + h - 1, cy + h - 1};
  FillRotatedCapsule(dc, &square, t, 45.0, colour);
  FillRotatedCapsule(dc, &square, t, -45.0, colour);
}

}  // namespace

// The shape shows the state: a dashed ring for triage and backlog, a plain ring for unstarted or
// other, a ring with a half disc for started, and a full disc with a mark for completed or
// canceled.
void IxoSitePreviewCard::PaintLinearStateIcon(HDC dc, const RECT& r, LinearStateType type,
                                              COLORREF colour) {
  const int w = std::max(1, Scale(3) / 2);
  switch (type) {
    case LinearStateType::kTriage:
    case LinearStateType::kBacklog:
      StrokeDashedEllipse(dc, &r, colour, w, Scale(2), Scale(2));
      break;
    case LinearStateType::kUnstarted:
    case LinearStateType::kOther:
      StrokeEllipse(dc, &r, colour, w);
      break;
    case LinearStateType::kStarted: {
      StrokeEllipse(dc, &r, colour, w);
      RECT inner = r;
      InflateRect(&inner, -Scale(3), -Scale(3));
      const int saved = SaveDC(dc);
      // Clipping to the right half turns the full ellipse below into a half disc; RestoreDC then
      // lifts the clip for whatever is drawn next.
      IntersectClipRect(dc, (inner.left + inner.right) / 2, inner.top, inner.right, inner.bottom);
      FillEllipse(dc, &inner, colour);
      RestoreDC(dc, saved);
      break;
    }
    case LinearStateType::kCompleted:
    case LinearStateType::kCanceled:
      FillEllipse(dc, &r, colour);
      if (!DrawGlyph(dc, &r, type == LinearStateType::kCompleted ? L"\uE73E" : L"\uE711",
                     Scale(8), palette().popupBackground)) {
        MarkShape(dc, r, Scale(8), type == LinearStateType::kCompleted, palette().popupBackground);
      }
      break;
  }
}

void IxoSitePreviewCard::PaintRow(HDC dc, const SitePreviewRow& row, const RECT& r) {
  const IxoPalette& p = palette();
  const int x0 = r.left + Scale(12);
  const int x1 = r.right - Scale(12);
  // These insets equal the padding that BuildRows counted into the heights; changing one alone
  // would cut the text.
  const int y0 = r.top + Scale(6);
  const int y1 = r.bottom - Scale(6);
  const int cy = (r.top + r.bottom) / 2;
  HFONT regular = fonts().GetUiFont(12, 400);
  HFONT small = fonts().GetUiFont(11, 400);
  switch (row.kind) {
    case SitePreviewRowKind::kLoading: {
      const int cx = (r.left + r.right) / 2;
      const int d = Scale(3) < 3 ? 2 : Scale(3);
      const int radius = Scale(7);
      const int a = static_cast<int>(0.7071 * radius);
      const int ox[8] = {0, a, radius, a, 0, -a, -radius, -a};
      const int oy[8] = {-radius, -a, 0, a, radius, a, 0, -a};
      // The leading dot moves on by one every 100 ms, a full turn in 800 ms.
      const int q = static_cast<int>((GetTickCount64() / 100) % 8);
      for (int k = 0; k < 8; ++k) {
        const RECT dot{cx - d / 2 + ox[k], cy - d / 2 + oy[k], cx - d / 2 + ox[k] + d,
                       cy - d / 2 + oy[k] + d};
        // Adding 8 keeps the remainder positive when k is ahead of q. With q 0, dot 0 gets the
        // strongest blend, 230, and dot 1 counts as 7 behind and gets 230 - 175 = 55.
        const int behind = ((q - k) % 8 + 8) % 8;
        FillEllipse(dc, &dot, BlendColor(p.textSecondary, p.popupBackground, 230 - 25 * behind));
      }
      break;
    }
    case SitePreviewRowKind::kMessage:
      Text(dc, row.title, RECT{x0, y0, x1, y1}, regular, p.textSecondary);
      break;
    case SitePreviewRowKind::kSignIn:
      Text(dc, row.title, RECT{x0, y0, x1, y1}, regular, p.accent);
      break;
    case SitePreviewRowKind::kLinearSection:
      Text(dc, row.title, RECT{x0, y0, x1, y1}, fonts().GetUiFont(11, 500), p.textSecondary);
      break;
    case SitePreviewRowKind::kGroupHeader:
      Text(dc, row.title, RECT{x0, y0, x1, y1}, fonts().GetUiFont(11, 600), p.text);
      break;
    case SitePreviewRowKind::kGmailMessage: {
      const int semibold = LineHeight(12, 600);
      const int line = LineHeight(12, 400);
      int reserved = 0;
      if (!row.trailing.empty()) {
        // The time is measured first because the title gets only what it leaves over, less a small
        // gap.
        const int w = TextWidth(dc, small, row.trailing);
        Text(dc, row.trailing, RECT{x1 - w, y0 + Scale(1), x1, y0 + semibold}, small,
             p.textSecondary);
        reserved = w + Scale(4);
      }
      Text(dc, row.title, RECT{x0, y0, x1 - reserved, y0 + semibold},
           fonts().GetUiFont(12, 600), p.text);
      const int second = y0 + semibold + Scale(1);
      Text(dc, row.subtitle, RECT{x0, second, x1, second + line}, regular, p.text);
      if (!row.detail.empty()) {
        const int third = second + line + Scale(1);
        Text(dc, row.detail, RECT{x0, third, x1, third + line}, regular, p.textSecondary);
      }
      break;
    }
    case SitePreviewRowKind::kNotionPage: {
      const int s = Scale(16);
      const RECT icon{x0, cy - s / 2, x0 + s, cy - s / 2 + s};
      bool drawn = false;
      // BlendPixels is told to read s by s pixels of four bytes, so a buffer of another size must
      // not reach it; an empty one means no icon was decoded. At 100% that is 1,024 bytes. After
      // this come the emoji, the font glyph and last the drawn sheet.
      if (row.iconPixels.size() == static_cast<size_t>(s) * s * 4) {
        drawn = BlendPixels(dc, &icon, row.iconPixels.data(), s, s);
      }
      if (!drawn && !row.iconText.empty()) {
        drawn = DrawEmoji(dc, &icon, row.iconText, Scale(13), p.text);
      }
      if (!drawn &&
          !DrawGlyph(dc, &icon, row.isDatabase ? L"\uE8A3" : L"\uE8A5", Scale(13),
                     p.textSecondary)) {
        // A sheet outline; a database's is ruled.
        RECT sheet = icon;
        InflateRect(&sheet, -Scale(2), -Scale(1));
        StrokeRoundRect(dc, &sheet, Scale(2), p.textSecondary, 1);
        if (row.isDatabase) {
          const RECT rule{sheet.left, (sheet.top + sheet.bottom) / 2, sheet.right,
                          (sheet.top + sheet.bottom) / 2 + 1};
          FillSolidRect(dc, &rule, p.textSecondary);
        }
      }
      int reserved = 0;
      if (!row.trailing.empty()) {
        const int w = TextWidth(dc, small, row.trailing);
        const int h = LineHeight(11, 400);
        Text(dc, row.trailing, RECT{x1 - w, cy - h / 2, x1, cy - h / 2 + h}, small,
             p.textSecondary);
        reserved = w + Scale(4);
      }
      const int g = LineHeight(12, 400);
      Text(dc, row.title, RECT{x0 + s + Scale(8), cy - g / 2, x1 - reserved, cy - g / 2 + g},
           regular, p.text);
      break;
    }
    case SitePreviewRowKind::kLinearIssue: {
      const int s = Scale(13);
      const RECT icon{x0, cy - s / 2, x0 + s, cy - s / 2 + s};
      PaintLinearStateIcon(dc, icon, row.stateType, row.stateColor);
      const int g = LineHeight(12, 400);
      const int idLeft = x0 + s + Scale(8);
      // The identifier is given its full width, and the state name too; the title between them is
      // what gets shortened.
      const int idRight = idLeft + TextWidth(dc, regular, row.subtitle);
      Text(dc, row.subtitle, RECT{idLeft, cy - g / 2, idRight, cy - g / 2 + g}, regular,
           p.textSecondary);
      int reserved = 0;
      const int m = TextWidth(dc, small, row.detail);
      if (m != 0) {
        const int h = LineHeight(11, 400);
        Text(dc, row.detail, RECT{x1 - m, cy - h / 2, x1, cy - h / 2 + h}, small,
             p.textSecondary);
        reserved = m + Scale(4);
      }
      Text(dc, row.title, RECT{idRight + Scale(8), cy - g / 2, x1 - reserved, cy - g / 2 + g},
           regular, p.text);
      break;
    }
    case SitePreviewRowKind::kCalendarDay:
      break;
  }
}

// Draws one account's day and records a hit entry for each event shown. Paint must have emptied
// eventHits_ beforehand, as entries of several calendar rows are collected in one list.
void IxoSitePreviewCard::PaintCalendar(HDC dc, const SitePreviewRow& row, const RECT& rect,
                                       size_t rowIndex, int hoveredId) {
  const IxoPalette& p = palette();
  if (!preview_ || row.accountIndex >= preview_->calendarAccounts.size()) return;
  const std::vector<CalendarPreviewEvent>& events = preview_->calendarAccounts[row.accountIndex].events;
  // Worked out anew at each paint, but from the time noted in BuildRows, so the blocks stay put
  // between rebuilds.
  const CalendarDayLayout layout = BuildCalendarDayLayout(events, nowMs_, kCalendarHours);
  const int64_t hour = 3600000;
  const int hh = Scale(36);
  const int gt = rect.top + Scale(6);
  HFONT small = fonts().GetUiFont(11, 400);
  std::wstring labels[kCalendarHours];
  int widest = 0;
  for (int k = 0; k < kCalendarHours; ++k) {
    labels[k] = I18nFormatDate(layout.windowStartMs + k * hour, 3);
    widest = std::max(widest, TextWidth(dc, small, labels[k]));
  }
  // The label column fits the widest hour text plus its margins and is at least 52 units wide, so
  // short labels don't shift the grid.
  const int gw = std::max(widest + Scale(12) + Scale(8), Scale(52));
  const int gl = rect.left + gw;
  const int smallLine = LineHeight(11, 400);
  const COLORREF grid = BlendColor(Extreme(p), p.popupBackground, 20);
  for (int k = 0; k < kCalendarHours; ++k) {
    const int y = gt + k * hh;
    FillRect(dc, RECT{rect.left, y, rect.right, y + std::max(1, Scale(1))}, grid);
    Text(dc, labels[k],
         RECT{rect.left + Scale(12), y + Scale(1) + Scale(3), rect.left + gw, y + Scale(4) + smallLine},
         small, p.textSecondary);
  }
  // The lanes share what remains beside the labels: a card of 340 with a column of 52 leaves 280,
  // or 140 each for two lanes.
  const int lw = (rect.right - gl - Scale(8)) / std::max(1, layout.laneCount);
  HFONT titleFont = fonts().GetUiFont(11, 600);
  const int titleLine = LineHeight(11, 600);
  for (const CalendarLayoutItem& item : layout.items) {
    const CalendarPreviewEvent& e = events[item.eventIndex];
    // Time becomes height at 36 units an hour. Multiplying before dividing keeps parts of an hour:
    // half an hour is 1,800,000 * 36 / 3,600,000 = 18.
    const RECT block{gl + item.lane * lw,
                     gt + Scale(1) + static_cast<int>((item.startMs - layout.windowStartMs) * hh / hour),
                     gl + (item.lane + 1) * lw - Scale(2),
                     gt + static_cast<int>((item.endMs - layout.windowStartMs) * hh / hour) - Scale(1)};
    RECT hit = block;
    // The block was placed with the scroll offset taken off; adding it back makes the entry valid
    // at any later scroll position.
    OffsetRect(&hit, 0, scrollOffset_);  // content coordinates
    const std::wstring title =
        e.title.empty() ? std::wstring(I18nString("sitePreview.calendar.noTitle")) : W(e.title);
    const COLORREF c = ParseHexColor(e.color, p.accent);
    // The list's present size is the index this event is about to get, and so its id in
    // LayoutHitRects. The entry must therefore be added once per event, after this test.
    const bool hovered = hoveredId == kEventIdBase + static_cast<int>(eventHits_.size());
    FillRoundRect(dc, &block, Scale(4), BlendColor(c, p.popupBackground, hovered ? 82 : 51));
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, block.left, block.top, block.right, block.bottom);
    FillRect(dc, RECT{block.left, block.top, block.left + Scale(3), block.bottom}, c);
    Text(dc, title,
         RECT{block.left + Scale(3) + Scale(5), block.top + Scale(2), block.right - Scale(5),
              block.bottom},
         titleFont, p.text);
    const std::optional<int64_t> start = ParseIsoTime(e.start);
    const std::optional<int64_t> end = ParseIsoTime(e.end);
    // Shown only where a second line fits. It gives the event's true times, while the block itself
    // may be stretched or cut to the window.
    if (block.bottom - block.top >= Scale(32) && start && end) {
      const std::wstring range = I18nFormatDate(*start, 2) + L"\u2013" + I18nFormatDate(*end, 2);
      Text(dc, range,
           RECT{block.left + Scale(3) + Scale(5), block.top + Scale(2) + titleLine + Scale(1),
                block.right - Scale(5), block.bottom},
           fonts().GetUiFont(10, 400), p.textSecondary);
    }
    RestoreDC(dc, saved);
    eventHits_.push_back({rowIndex, hit, e.url, title});
  }
  // Now, across the day.
  if (layout.windowStartMs <= nowMs_ && nowMs_ <= layout.windowStartMs + kCalendarHours * hour) {
    // Uses the scale of the event blocks, so the line meets them at the right moment.
    const int y = gt + static_cast<int>((nowMs_ - layout.windowStartMs) * hh / hour);
    const RECT dot{gl - Scale(4), y - Scale(8) / 2, gl - Scale(4) + Scale(8),
                   y - Scale(8) / 2 + Scale(8)};
    FillEllipse(dc, &dot, p.accent);
    FillRect(dc, RECT{dot.right - Scale(1), y - Scale(1), rect.right, y - Scale(1) + std::max(2, Scale(2))},
             p.accent);
  }
}

void IxoSitePreviewCard::PaintActionButton(HDC dc, bool hovered) {
  const IxoPalette& p = palette();
  const RECT r = ActionButtonRect();
  RECT shadow = r;
  OffsetRect(&shadow, 0, Scale(1));
  FillEllipse(dc, &shadow, BlendColor(RGB(0, 0, 0), p.popupBackground, 30));
  const COLORREF f = hovered ? BlendColor(Extreme(p), p.surface, 15) : p.surface;
  FillEllipse(dc, &r, f);
  // Blended over the fill just chosen, so the outline follows the hover colour.
  StrokeEllipse(dc, &r, BlendColor(Extreme(p), f, 26), 1);
  if (!DrawGlyph(dc, &r, L"\uE710", Scale(13), p.text)) PlusShape(dc, r, Scale(13), p.text);
}

void IxoSitePreviewCard::Paint(HDC dc, const RECT&) {
  const IxoPalette& p = palette();
  RECT client{};
  GetClientRect(Hwnd(), &client);
  FillRect(dc, client, p.popupBackground);
  OutlineWhenSquare(dc, client);
  SetBkMode(dc, TRANSPARENT);
  const int pad = Scale(kPadding);
  const RECT viewport{client.left, pad, client.right, pad + ViewportHeight()};
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, viewport.left, viewport.top, viewport.right, viewport.bottom);
  // Kept for the comparison after the rows are painted, since the list is emptied next and filled
  // again by PaintCalendar.
  const size_t hitsBefore = eventHits_.size();
  eventHits_.clear();
  const int hover = hover_index();
  const std::vector<HitRect>& hits = HitRects();
  // Refers to the rectangles of the last layout, which may already be gone; -1 matches no row,
  // event or button.
  const int hoverId = hover >= 0 && hover < static_cast<int>(hits.size()) ? hits[hover].id : -1;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const SitePreviewRow& row = rows_[i];
    const RECT r{client.left, pad + row.top - scrollOffset_, client.right,
                 pad + row.top - scrollOffset_ + row.height};
    if (row.kind == SitePreviewRowKind::kCalendarDay) {
      // Even out of view: every event gets its hit entry.
      PaintCalendar(dc, row, r, i, hoverId);
      continue;
    }
    if (r.top >= viewport.bottom || r.bottom <= viewport.top) continue;
    // Only rows with a link light up, so a message doesn't look as if it could be clicked.
    if (hoverId == static_cast<int>(i) && !row.url.empty()) {
      FillRect(dc, r, BlendColor(Extreme(p), p.popupBackground, 15 + 3 * (p.dark ? 1 : 0)));
    }
    PaintRow(dc, row, r);
  }
  RestoreDC(dc, saved);
  // The event rectangles are known only now: a change in their number rebuilds the hit-rects.
  if (eventHits_.size() != hitsBefore) LayoutHitRects();
  const int maxViewport = Scale(kMaxViewport);
  if (contentHeight_ > maxViewport) {
    const int track = viewport.bottom - viewport.top - Scale(4);
    const int overflow = contentHeight_ - maxViewport;
    // The thumb's share of the track is that of the visible content, but at least 20 units. At
    // 100%, content of 590 has a track of 291 and an overflow of 295, so the thumb is 291 * 291 /
    // 586 = 144. At full scroll its top is 8 + 147 = 155 and it ends at 299, two pixels above the
    // viewport's end.
    const int thumb = std::max(Scale(20), track * track / std::max(1, track + overflow));
    const int top = viewport.top + Scale(2) + (track - thumb) * scrollOffset_ / std::max(1, overflow);
    const RECT bar{client.right - Scale(6), top, client.right - Scale(3), top + thumb};
    FillRoundRect(dc, &bar, Scale(2), BlendColor(Extreme(p), p.popupBackground, 90));
  }
  // Painted last and outside the viewport clip, so it lies on top of rows and scroll bar and may
  // reach into the padding of a low card.
  if (!actionUrl_.empty()) PaintActionButton(dc, hoverId == kActionId);
}

}  // namespace ixo_client
