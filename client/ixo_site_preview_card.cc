#include "ixo_site_preview_card.h"

#include <algorithm>
#include <map>

#include "ixo_hit_rect_automation.h"
#include "ixo_i18n.h"
#include "ixo_site_preview_activity.h"
#include "ixo_site_preview_store.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

constexpr UINT kHoverDelayMs = 500;
constexpr uint64_t kQuickReopenMs = 300;
constexpr UINT kPointerCheckMs = 100;
constexpr uint64_t kLeaveGraceMs = 301;
constexpr int kWidth = 340;
constexpr int kMaxViewport = 295;
constexpr int kPadding = 6;
constexpr int kMargin = 4;
constexpr int kCalendarHours = 6;
constexpr int kActionId = 0x100000;
constexpr int kEventIdBase = 1000;

std::map<UINT_PTR, IxoSitePreview*>& HoverTimerMap() {
  static std::map<UINT_PTR, IxoSitePreview*> map;
  return map;
}

bool AnyButtonDown() {
  return GetAsyncKeyState(VK_LBUTTON) < 0 || GetAsyncKeyState(VK_RBUTTON) < 0 ||
         GetAsyncKeyState(VK_MBUTTON) < 0;
}

std::wstring W(const std::string& text) { return Utf8ToWide(text); }

void FillRect(HDC dc, const RECT& r, COLORREF colour) {
  SetDCBrushColor(dc, colour);
  ::FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void DrawLine(HDC dc, const std::wstring& text, RECT r, HFONT font, COLORREF colour, UINT flags) {
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, colour);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
            flags | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS | DT_VCENTER);
  SelectObject(dc, old);
}

int TextWidth(HDC dc, HFONT font, const std::wstring& text) {
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  return size.cx;
}

std::wstring LocalClock(int64_t ms) {
  const int64_t ft = ms * 10000 + 116444736000000000LL;
  FILETIME f{static_cast<DWORD>(ft & 0xFFFFFFFF), static_cast<DWORD>(static_cast<uint64_t>(ft) >> 32)};
  SYSTEMTIME utc{}, local{};
  if (!FileTimeToSystemTime(&f, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    return {};
  }
  wchar_t text[8];
  swprintf(text, 8, L"%02u:%02u", local.wHour, local.wMinute);
  return text;
}

}  // namespace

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
  return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

bool SameSitePreviewTarget(const SitePreviewRequest& a, const SitePreviewRequest& b) {
  return a.profile == b.profile && a.url == b.url && a.pinned == b.pinned && a.itemId == b.itemId;
}

// --- Controller --------------------------------------------------------------

IxoSitePreview::~IxoSitePreview() {
  CancelHoverTimer();
  if (IxoSitePreviewCard* card = std::exchange(card_, nullptr)) {
    // The window must not report back to a controller that is gone.
    card->controller_ = nullptr;
    if (!card->dismissing_) {
      card->dismissing_ = true;
      card->Dismiss();
    }
  }
}

void IxoSitePreview::CancelHoverTimer() {
  if (hoverTimerId_ == 0) return;
  KillTimer(nullptr, hoverTimerId_);
  HoverTimerMap().erase(hoverTimerId_);
  hoverTimerId_ = 0;
}

void IxoSitePreview::SetHoverTarget(const SitePreviewRequest* target, uint64_t notBefore) {
  if (!target) {
    CancelHoverTimer();
    hoverPending_ = false;
    suppressedRowId_.clear();
    return;
  }
  if (target->itemId == suppressedRowId_ && !suppressedRowId_.empty()) return;
  suppressedRowId_.clear();
  if (card_ && SameSitePreviewTarget(shown_, *target)) return;
  if (hoverPending_ && SameSitePreviewTarget(pending_, *target)) return;
  CancelHoverTimer();
  pending_ = *target;
  hoverPending_ = true;
  const uint64_t now = GetTickCount64();
  UINT delay = card_ || now < quickReopenUntil_ ? 1 : kHoverDelayMs;
  if (notBefore > now) delay = std::max<UINT>(delay, static_cast<UINT>(notBefore - now));
  hoverTimerId_ = SetTimer(nullptr, 0, delay, &IxoSitePreview::HoverTimerProc);
  if (hoverTimerId_) HoverTimerMap()[hoverTimerId_] = this;
}

bool IxoSitePreview::IsTargetActive(const SitePreviewRequest& target) const {
  return (card_ && SameSitePreviewTarget(shown_, target)) ||
         (hoverPending_ && SameSitePreviewTarget(pending_, target));
}

void CALLBACK IxoSitePreview::HoverTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  auto found = HoverTimerMap().find(id);
  if (found == HoverTimerMap().end()) {
    KillTimer(nullptr, id);
    return;
  }
  IxoSitePreview* controller = found->second;
  controller->CancelHoverTimer();
  controller->ShowCard();
}

void IxoSitePreview::ShowCard() {
  if (!hoverPending_) return;
  hoverPending_ = false;
  const SitePreviewRequest target = pending_;
  POINT cursor{};
  if (!host_ || !GetCursorPos(&cursor) || AnyButtonDown()) return;
  RECT row{};
  if (!host_->AnchorRect(target, &row) || !PtInRect(&row, cursor)) return;
  Dismiss();
  auto* card = new IxoSitePreviewCard(this, host_);
  card->deleteOnDestroy = true;
  card_ = card;
  shown_ = target;
  if (card->Open(target, row)) {
    host_->Repaint();
    return;
  }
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
  if (!card || card->dismissing_) return;
  card->dismissing_ = true;
  quickReopenUntil_ = GetTickCount64() + kQuickReopenMs;
  card->Dismiss();  // Destroys the card.
  card_ = nullptr;
}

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
  place.rect = RECT{rowRect.left, rowRect.top, rowRect.left, rowRect.top};
  IxoPopoverOptions options;
  options.activate = false;
  options.dismissOnDeactivate = false;
  options.setForeground = false;
  options.fadeIn = false;
  if (!IxoPopover::Open(cls, host_->Hwnd(), SIZE{1, 1}, place, options)) return false;
  SetTooltipsEnabled(false);
  IxoPalette palette;
  host_->Palette(&palette);
  SetPalette(palette);
  BuildRows();
  SetBounds(ComputeBounds());
  LayoutHitRects();
  pointerTimer_ = WindowTimer(this);
  pointerTimer_.Start(kPointerCheckMs, false);
  Show();
  return true;
}

int IxoSitePreviewCard::ViewportHeight() const { return std::min(Scale(kMaxViewport), contentHeight_); }

int IxoSitePreviewCard::LineHeight(int size, int weight) {
  HDC dc = GetDC(Hwnd());
  HGDIOBJ old = SelectObject(dc, fonts().GetUiFont(size, weight));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(Hwnd(), dc);
  return metrics.tmHeight;
}

void IxoSitePreviewCard::Append(SitePreviewRow row) {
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

void IxoSitePreviewCard::BuildRows() {
  rows_.clear();
  actionUrl_.clear();
  actionLabel_.clear();
  contentHeight_ = 0;
  const IxoSitePreviewStore* store = IxoSitePreviewStore::Instance();
  const SitePreviewEntry* entry = store ? store->FindEntry({target_.profile, target_.url}) : nullptr;
  preview_ = entry && entry->preview ? entry->preview : std::nullopt;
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
          row.height = 2 * p + LineHeight(12, 600) + Scale(1) + line +
                       (row.detail.empty() ? 0 : Scale(1) + line);
          Append(std::move(row));
        }
      }
      break;
    case SitePreviewServiceKind::kNotion: {
      const NotionPreviewWorkspace* action = nullptr;
      for (const NotionPreviewWorkspace& w : preview_->notionWorkspaces) {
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
          // Image icons wait for the icon decoder; the row shows its glyph.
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
        row.accountIndex = i;
        row.height = Scale(228);
        Append(std::move(row));
      }
      break;
  }
}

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
  const int top = b - t < s + 2 * g ? (b + t) / 2 - s / 2 : b - s - g;
  return RECT{client.right - s - g, top, client.right - g, top + s};
}

void IxoSitePreviewCard::LayoutHitRects() {
  ClearHitRects();
  if (!Hwnd()) return;
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const RECT viewport{client.left, Scale(kPadding), client.right, Scale(kPadding) + ViewportHeight()};
  for (size_t i = 0; i < rows_.size(); ++i) {
    const SitePreviewRow& row = rows_[i];
    RECT clipped{};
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
  if (id == kActionId) {
    url = actionUrl_;
  } else if (id >= kEventIdBase && static_cast<size_t>(id - kEventIdBase) < eventHits_.size()) {
    url = eventHits_[id - kEventIdBase].url;
  } else if (id >= 0 && static_cast<size_t>(id) < rows_.size()) {
    url = rows_[id].url;
  }
  if (url.empty()) return;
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
  const int next = std::clamp(scrollOffset_ + delta * Scale(48) / -120, 0, maximum);
  if (next == scrollOffset_) return;
  scrollOffset_ = next;
  LayoutHitRects();
  Invalidate();
}

void IxoSitePreviewCard::OnTimerFired(UINT_PTR id) {
  if (id == pointerTimer_.id()) CheckPointer();
}

bool IxoSitePreviewCard::IsInSafeZone(POINT p) const {
  RECT card{};
  GetWindowRect(Hwnd(), &card);
  const RECT& a = anchorRect_;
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
  bool leave = !host_ || !host_->AnchorRect(target_, &row);
  if (!leave) {
    anchorRect_ = row;
    if (!rows_.empty() && rows_.front().kind == SitePreviewRowKind::kLoading) {
      ++spinnerFrame_;
      Invalidate();
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    if (AnyButtonDown() || IsInSafeZone(cursor)) {
      leftAtTick_ = 0;
      return;
    }
    const uint64_t now = GetTickCount64();
    if (leftAtTick_ == 0) {
      leftAtTick_ = now;
      return;
    }
    if (now - leftAtTick_ < kLeaveGraceMs) return;
  }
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
  IxoSitePreview* controller = std::exchange(controller_, nullptr);
  if (!controller) return;
  if (controller->card_ != this && controller->card_) return;
  controller->card_ = nullptr;
  if (host_) host_->Repaint();
}

void IxoSitePreviewCard::PaintCalendar(HDC dc, const SitePreviewRow& row, const RECT& rect,
                                       size_t rowIndex) {
  const IxoPalette& p = palette();
  if (!preview_ || row.accountIndex >= preview_->calendarAccounts.size()) return;
  const std::vector<CalendarPreviewEvent>& events = preview_->calendarAccounts[row.accountIndex].events;
  const CalendarDayLayout layout = BuildCalendarDayLayout(events, nowMs_, kCalendarHours);
  const int gutter = Scale(44);
  const int top = rect.top + Scale(8);
  const int height = rect.bottom - rect.top - Scale(16);
  const int64_t span = static_cast<int64_t>(kCalendarHours) * 3600000;
  HFONT small = fonts().GetUiFont(11, 400);
  for (int h = 0; h <= kCalendarHours; ++h) {
    const int y = top + height * h / kCalendarHours;
    FillRect(dc, RECT{rect.left + gutter, y, rect.right - Scale(8), y + 1}, p.divider);
    if (h < kCalendarHours) {
      DrawLine(dc, LocalClock(layout.windowStartMs + h * 3600000LL),
               RECT{rect.left + Scale(8), y - Scale(8), rect.left + gutter - Scale(4), y + Scale(8)},
               small, p.textSecondary, DT_LEFT);
    }
  }
  const int laneWidth = (rect.right - Scale(8) - rect.left - gutter) / std::max(1, layout.laneCount);
  for (const CalendarLayoutItem& item : layout.items) {
    const CalendarPreviewEvent& e = events[item.eventIndex];
    RECT block{rect.left + gutter + item.lane * laneWidth + Scale(2),
               top + static_cast<int>(height * (item.startMs - layout.windowStartMs) / span) + 1,
               rect.left + gutter + (item.lane + 1) * laneWidth - Scale(2),
               top + static_cast<int>(height * (item.endMs - layout.windowStartMs) / span) - 1};
    const COLORREF colour = ParseHexColor(e.color, p.accent);
    FillRect(dc, block, colour);
    RECT text = block;
    InflateRect(&text, -Scale(4), 0);
    text.bottom = std::min<LONG>(text.bottom, text.top + Scale(18));
    DrawLine(dc, W(e.title), text, fonts().GetUiFont(12, 600), RGB(255, 255, 255), DT_LEFT);
    RECT hit = block;
    OffsetRect(&hit, 0, scrollOffset_);  // content coordinates
    eventHits_.push_back({rowIndex, hit, e.url, W(e.title)});
  }
  // Now, across the day.
  if (nowMs_ >= layout.windowStartMs && nowMs_ < layout.windowStartMs + span) {
    const int y = top + static_cast<int>(height * (nowMs_ - layout.windowStartMs) / span);
    FillRect(dc, RECT{rect.left + gutter - Scale(4), y - 1, rect.right - Scale(8), y + 1},
             RGB(0xEA, 0x43, 0x35));
  }
}

void IxoSitePreviewCard::Paint(HDC dc, const RECT&) {
  const IxoPalette& p = palette();
  RECT client{};
  GetClientRect(Hwnd(), &client);
  FillRect(dc, client, p.card ? p.card : p.background);
  SetBkMode(dc, TRANSPARENT);
  const size_t hitsBefore = eventHits_.size();
  eventHits_.clear();
  const int pad = Scale(kPadding);
  const RECT viewport{client.left, pad, client.right, pad + ViewportHeight()};
  HRGN clip = CreateRectRgnIndirect(&viewport);
  SelectClipRgn(dc, clip);
  const int hover = hover_index();
  const std::vector<HitRect>& hits = HitRects();
  const int hoverId = hover >= 0 && hover < static_cast<int>(hits.size()) ? hits[hover].id : -1;
  HFONT regular = fonts().GetUiFont(12, 400);
  HFONT bold = fonts().GetUiFont(12, 600);
  HFONT small = fonts().GetUiFont(11, 500);
  for (size_t i = 0; i < rows_.size(); ++i) {
    const SitePreviewRow& row = rows_[i];
    RECT r{client.left, pad + row.top - scrollOffset_, client.right,
           pad + row.top - scrollOffset_ + row.height};
    if (r.bottom < viewport.top || r.top > viewport.bottom) continue;
    if (hoverId == static_cast<int>(i) && !row.url.empty()) {
      FillRect(dc, RECT{r.left + pad, r.top, r.right - pad, r.bottom}, p.hover);
    }
    RECT text{r.left + 2 * pad, r.top + pad, r.right - 2 * pad, r.bottom - pad};
    switch (row.kind) {
      case SitePreviewRowKind::kLoading: {
        // Eight dots around a circle, one bright, turning with the pointer check.
        const int cx = (r.left + r.right) / 2;
        const int cy = (r.top + r.bottom) / 2;
        static const int kDx[8] = {0, 7, 10, 7, 0, -7, -10, -7};
        static const int kDy[8] = {-10, -7, 0, 7, 10, 7, 0, -7};
        for (int k = 0; k < 8; ++k) {
          const int d = Scale(2);
          const COLORREF c = k == spinnerFrame_ % 8 ? p.text : p.textTertiary;
          SetDCBrushColor(dc, c);
          SelectObject(dc, GetStockObject(DC_BRUSH));
          SelectObject(dc, GetStockObject(NULL_PEN));
          Ellipse(dc, cx + Scale(kDx[k]) - d, cy + Scale(kDy[k]) - d, cx + Scale(kDx[k]) + d,
                  cy + Scale(kDy[k]) + d);
        }
        break;
      }
      case SitePreviewRowKind::kMessage:
        DrawLine(dc, row.title, text, regular, p.textSecondary, DT_CENTER);
        break;
      case SitePreviewRowKind::kSignIn:
        DrawLine(dc, row.title, text, bold, p.accent, DT_CENTER);
        break;
      case SitePreviewRowKind::kGmailMessage: {
        const int line = (text.bottom - text.top) / (row.detail.empty() ? 2 : 3);
        RECT a = text;
        a.bottom = a.top + line;
        const int trailing = TextWidth(dc, regular, row.trailing) + pad;
        DrawLine(dc, row.trailing, a, regular, p.textSecondary, DT_RIGHT);
        a.right -= trailing;
        DrawLine(dc, row.title, a, bold, p.text, DT_LEFT);
        OffsetRect(&a, 0, line);
        a.right = text.right;
        DrawLine(dc, row.subtitle, a, regular, p.text, DT_LEFT);
        if (!row.detail.empty()) {
          OffsetRect(&a, 0, line);
          DrawLine(dc, row.detail, a, regular, p.textSecondary, DT_LEFT);
        }
        break;
      }
      case SitePreviewRowKind::kNotionPage: {
        RECT icon{text.left, text.top, text.left + Scale(16), text.bottom};
        const std::wstring glyph =
            row.iconKind == NotionIconKind::kEmoji ? row.iconText : (row.isDatabase ? L"\u25A6" : L"\u25A1");
        DrawLine(dc, glyph, icon, regular, p.textSecondary, DT_CENTER);
        RECT t = text;
        t.left = icon.right + pad;
        const int trailing = TextWidth(dc, regular, row.trailing) + pad;
        DrawLine(dc, row.trailing, t, regular, p.textSecondary, DT_RIGHT);
        t.right -= trailing;
        DrawLine(dc, row.title, t, regular, p.text, DT_LEFT);
        break;
      }
      case SitePreviewRowKind::kLinearSection:
      case SitePreviewRowKind::kGroupHeader:
        DrawLine(dc, row.title, text, small, p.textSecondary, DT_LEFT);
        break;
      case SitePreviewRowKind::kLinearIssue: {
        const int d = Scale(10);
        const int cy = (text.top + text.bottom) / 2;
        SetDCBrushColor(dc, row.stateColor);
        SelectObject(dc, GetStockObject(DC_BRUSH));
        SelectObject(dc, GetStockObject(NULL_PEN));
        Ellipse(dc, text.left, cy - d / 2, text.left + d, cy + d / 2);
        RECT t = text;
        t.left += d + pad;
        const int id = TextWidth(dc, regular, row.subtitle) + pad;
        DrawLine(dc, row.subtitle, t, regular, p.textSecondary, DT_LEFT);
        t.left += id;
        const int state = TextWidth(dc, regular, row.detail) + pad;
        DrawLine(dc, row.detail, t, regular, p.textSecondary, DT_RIGHT);
        t.right -= state;
        DrawLine(dc, row.title, t, regular, p.text, DT_LEFT);
        break;
      }
      case SitePreviewRowKind::kCalendarDay:
        PaintCalendar(dc, row, r, i);
        break;
    }
  }
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
  // A hairline keeps the card apart from a page of the same colour.
  HBRUSH frame = CreateSolidBrush(p.border);
  FrameRect(dc, &client, frame);
  DeleteObject(frame);
  if (!actionUrl_.empty()) {
    const RECT b = ActionButtonRect();
    SetDCBrushColor(dc, hoverId == kActionId ? p.text : p.accent);
    SelectObject(dc, GetStockObject(DC_BRUSH));
    SelectObject(dc, GetStockObject(NULL_PEN));
    Ellipse(dc, b.left, b.top, b.right, b.bottom);
    DrawLine(dc, L"+", b, fonts().GetUiFont(18, 600), RGB(255, 255, 255), DT_CENTER);
  }
  // The event rectangles are known only now: a change in their number rebuilds the hit-rects.
  if (eventHits_.size() != hitsBefore) LayoutHitRects();
}

}  // namespace ixo_client
