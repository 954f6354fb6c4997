#include "ixo_notification_cards.h"

#include <algorithm>
#include <utility>

#include "ixo_dispatched_calls.h"
#include "ixo_i18n.h"
#include "ixo_json_writer.h"
#include "ixo_local_store.h"
#include "ixo_logging.h"
#include "ixo_shapes.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"

namespace ixo_client {
namespace {

constexpr size_t kMaxCards = 5;
constexpr int kCardWidth = 275;
constexpr int kMargin = 10;

IxoNotificationCards*& CurrentCardsSlot() {
  static IxoNotificationCards* cards = nullptr;
  return cards;
}

uint64_t SystemTicks() { return GetTickCount64(); }

std::string DecisionPayload(const std::string& id, const std::string& decision) {
  std::string payload = "{\"notificationId\":";
  EscapeJsonString(id, &payload);
  payload += ",\"decision\":";
  EscapeJsonString(decision, &payload);
  payload += "}";
  return payload;
}

}  // namespace

// --- The card window --------------------------------------------------------------

IxoNotificationCardWindow::~IxoNotificationCardWindow() { Destroy(); }

void IxoNotificationCardWindow::SetCard(const NotificationCard& card, size_t index,
                                        size_t count) {
  title_ = card.title;
  message_ = card.message;
  button_title_ = card.buttonTitle;
  index_ = index;
  count_ = count;
  Layout();
  Reposition();
  Invalidate();
  if (Hwnd() && !IsWindowVisible(Hwnd())) Show();
}

void IxoNotificationCardWindow::Layout() {
  if (!Hwnd()) return;
  const int w = Scale(kCardWidth);
  const int m = Scale(kMargin);
  const RECT close{w - m - Scale(20), Scale(8), w - m, Scale(28)};
  const RECT hide{close.left - Scale(2) - Scale(20), Scale(8), close.left - Scale(2), Scale(28)};
  title_rect_ = RECT{m, Scale(8), hide.left - Scale(2), Scale(28)};
  HFONT font = fonts().GetUiFont(12, 400);
  int text_height = 0;
  int line = 1;
  if (HDC dc = GetDC(Hwnd())) {
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    if (GetTextMetricsW(dc, &metrics)) line = std::max<int>(1, metrics.tmHeight);
    RECT r{0, 0, w - 2 * m, 0};
    if (!message_.empty()) {
      IxoDrawText(dc, message_.c_str(), static_cast<int>(message_.size()), &r,
                  DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
      text_height = r.bottom - r.top;
    }
    SelectObject(dc, old);
    ReleaseDC(Hwnd(), dc);
  }
  message_rect_ = RECT{m, Scale(32), w - m, Scale(32) + std::min(text_height, 3 * line)};
  const int row_top = message_rect_.bottom + Scale(8);
  const int row_bottom = row_top + Scale(24);
  ClearHitRects();
  if (count_ < 2) {
    AddHitRect(RECT{m, row_top, w - m, row_bottom}, kAccept, button_title_, 0, false, true, false);
  } else {
    const RECT previous{m, row_top, m + Scale(24), row_bottom};
    const RECT next{w - m - Scale(24), row_top, w - m, row_bottom};
    AddHitRect(RECT{previous.right + Scale(4), row_top, next.left - Scale(4), row_bottom}, kAccept,
               button_title_, 0, false, true, false);
    AddHitRect(previous, kPrevious, I18nString("notifications.card.previous"), 0, false, true,
               false);
    AddHitRect(next, kNext, I18nString("notifications.card.next"), 0, false, true, false);
  }
  AddHitRect(hide, kHide, I18nString("notifications.card.hide"), 0, false, true, false);
  AddHitRect(close, kClose, I18nString("notifications.card.close"), 0, false, true, false);
  width_ = w;
  height_ = row_bottom + Scale(8);
}

RECT IxoNotificationCardWindow::ButtonRect(int id) const {
  const HitRect* hit = FindHitRect(id);
  return hit ? hit->bounds : RECT{};
}

void IxoNotificationCardWindow::Reposition() {
  HWND anchor = owner();
  if (!Hwnd() || !anchor || !IsWindow(anchor)) return;
  RECT client{};
  GetClientRect(anchor, &client);
  POINT corner{client.right, client.bottom};
  ClientToScreen(anchor, &corner);
  IxoPopupAnchor at;
  at.side = 3;
  const int gap = Scale(16);
  at.rect = RECT{corner.x - gap - width_, corner.y - gap - height_, corner.x - gap - width_,
                 corner.y - gap - height_};
  IxoPopover::Reposition(at, SIZE{width_, height_});
}

void IxoNotificationCardWindow::Paint(HDC dc, const RECT&) {
  const IxoPalette& p = palette();
  RECT client{};
  GetClientRect(Hwnd(), &client);
  FillSolidRect(dc, &client, p.card);
  OutlineWhenSquare(dc, client);
  const int old_mode = SetBkMode(dc, TRANSPARENT);
  const int hovered = hover_index();
  const auto hovered_id = [&]() {
    return hovered >= 0 && hovered < static_cast<int>(HitRects().size()) ? HitRects()[hovered].id
                                                                         : 0;
  }();
  const struct {
    int id;
    const wchar_t* glyph;
  } glyphs[] = {{kClose, L"\xE8BB"}, {kHide, L"\xE921"}, {kPrevious, L"\xE76B"},
                {kNext, L"\xE76C"}};
  for (const auto& g : glyphs) {
    const HitRect* hit = FindHitRect(g.id);
    if (!hit) continue;
    if (hovered_id == g.id) FillRoundRect(dc, &hit->bounds, Scale(4), p.hover);
    DrawGlyph(dc, &hit->bounds, g.glyph, Scale(10), p.textSecondary);
  }
  DrawTextInFont(dc, title_, title_rect_, fonts().GetUiFont(12, 600), p.text,
                 DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  DrawTextInFont(dc, message_, message_rect_, fonts().GetUiFont(12, 400), p.textSecondary,
                 DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX);
  if (const HitRect* accept = FindHitRect(kAccept)) {
    FillRoundRect(dc, &accept->bounds, Scale(6), hovered_id == kAccept ? p.accentHover : p.accent);
    DrawTextInFont(dc, button_title_, accept->bounds, fonts().GetUiFont(11, 600), p.onAccent,
                   DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  SetBkMode(dc, old_mode);
}

void IxoNotificationCardWindow::OnDpiChanged(int) {
  Layout();
  Reposition();
}

void IxoNotificationCardWindow::ResolvePalette(IxoPalette* out) {
  if (!owner_.CardPalette(out)) IxoPopover::ResolvePalette(out);
}

void IxoNotificationCardWindow::OnHoverChanged(int, int) { Invalidate(); }

void IxoNotificationCardWindow::OnLButtonUp(int hitIndex, POINT) {
  if (hitIndex < 0 || hitIndex >= static_cast<int>(HitRects().size())) return;
  switch (HitRects()[hitIndex].id) {
    case kClose:
      owner_.Decide(index_, "reject");
      break;
    case kAccept:
      owner_.Decide(index_, "accept");
      break;
    case kHide:
      owner_.Hide();
      break;
    case kPrevious:
      owner_.Page(-1);
      break;
    case kNext:
      owner_.Page(1);
      break;
    default:
      break;
  }
}

// --- The queue --------------------------------------------------------------------

IxoNotificationCards::IxoNotificationCards(NotificationCardCallbacks callbacks, uint64_t (*now)())
    : callbacks_(std::move(callbacks)), now_(now ? now : SystemTicks) {
  CurrentCardsSlot() = this;
}

IxoNotificationCards::~IxoNotificationCards() {
  if (expiry_timer_) ixo_win::KillDispatchedTimer(std::exchange(expiry_timer_, 0));
  window_.reset();
  cards_.clear();
  if (CurrentCardsSlot() == this) CurrentCardsSlot() = nullptr;
}

IxoNotificationCards* IxoNotificationCards::Current() { return CurrentCardsSlot(); }

bool IxoNotificationCards::CardPalette(IxoPalette* out) const {
  if (!out || !callbacks_.palette) return false;
  *out = callbacks_.palette();
  return true;
}

uint64_t IxoNotificationCards::Now() const { return now_(); }

std::string IxoNotificationCards::Show(const NotificationRequest& request,
                                       const std::string& agent_session) {
  NotificationCard card;
  card.id = "agent-notification:" + NewUuidString();
  card.title = Utf8ToWide(request.title);
  card.message = Utf8ToWide(request.message);
  card.buttonTitle = request.buttonTitle.empty() ? L"Run" : Utf8ToWide(request.buttonTitle);
  card.expiresAt = Now() + static_cast<uint64_t>(static_cast<int64_t>(request.expiresInSeconds) * 1000);
  card.agentSession = agent_session;
  while (cards_.size() >= kMaxCards) Resolve(cards_.size() - 1, "timeout");
  cards_.insert(cards_.begin(), card);
  page_ = 0;
  hidden_ = false;
  LOG(INFO) << "[IxoClient] notification card " << card.id << " queued (" << cards_.size()
            << " waiting)";
  ArmExpiryTimer();
  Refresh(true);
  return card.id;
}

void IxoNotificationCards::Resolve(size_t index, const std::string& decision) {
  if (index >= cards_.size()) return;
  const NotificationCard card = cards_[index];
  cards_.erase(cards_.begin() + static_cast<ptrdiff_t>(index));
  if (page_ != 0 && page_ >= cards_.size()) page_ = cards_.empty() ? 0 : cards_.size() - 1;
  if (cards_.empty()) hidden_ = false;
  LOG(INFO) << "[IxoClient] notification card " << card.id << ": " << decision;
  if (callbacks_.response) callbacks_.response(card.agentSession, DecisionPayload(card.id, decision));
}

void IxoNotificationCards::Decide(size_t index, const std::string& decision) {
  if (index >= cards_.size()) return;
  if (callbacks_.action) callbacks_.action(decision == "accept" ? "run" : "delete");
  Resolve(index, decision);
  ArmExpiryTimer();
  Refresh(false);
}

void IxoNotificationCards::Hide() {
  if (callbacks_.action) callbacks_.action("dismiss");
  hidden_ = true;
  Refresh(false);
}

void IxoNotificationCards::Page(int step) {
  const size_t count = cards_.size();
  if (count < 2) return;
  page_ = step < 0 ? (page_ + count - 1) % count : (page_ + 1) % count;
  Refresh(false);
}

void IxoNotificationCards::Refresh(bool reanchor) {
  if (cards_.empty() || hidden_) {
    if (window_ && window_->Hwnd()) ShowWindow(window_->Hwnd(), SW_HIDE);
    shown_card_id_.clear();
    return;
  }
  HWND anchor = callbacks_.anchor ? callbacks_.anchor() : nullptr;
  // The card went down with the window it sat on.
  if (window_ && !window_->Hwnd()) window_.reset();
  if (reanchor && window_ && anchor && window_->owner() != anchor) window_.reset();
  if (!window_) {
    if (!anchor) {
      shown_card_id_.clear();
      return;
    }
    window_ = std::make_unique<IxoNotificationCardWindow>(*this);
    WindowClassSpec spec;
    spec.className = L"IxoNotificationCard";
    spec.cursor = IDC_ARROW;
    IxoPopoverOptions options;
    options.activate = false;
    options.topmost = false;
    options.layered = false;
    options.roundedCorners = true;
    options.dismissOnDeactivate = false;
    options.dismissOnEscape = false;
    options.graceMs = 500;
    options.clickThrough = false;
    options.setForeground = false;
    options.fadeIn = true;
    RECT owner{};
    GetClientRect(anchor, &owner);
    POINT corner{owner.right, owner.bottom};
    ClientToScreen(anchor, &corner);
    IxoPopupAnchor at;
    at.side = 3;
    at.rect = RECT{corner.x, corner.y, corner.x, corner.y};
    if (!window_->Open(spec, anchor, SIZE{1, 1}, at, options)) {
      shown_card_id_.clear();
      window_.reset();
      return;
    }
    if (callbacks_.palette) window_->SetPalette(callbacks_.palette());
    window_->SetTooltipsEnabled(true);
  }
  if (page_ >= cards_.size()) page_ = 0;
  const NotificationCard& card = cards_[page_];
  window_->SetCard(card, page_, cards_.size());
  if (card.id != shown_card_id_) {
    shown_card_id_ = card.id;
    if (callbacks_.action) callbacks_.action("show");
  }
}

void IxoNotificationCards::ArmExpiryTimer() {
  if (expiry_timer_) ixo_win::KillDispatchedTimer(std::exchange(expiry_timer_, 0));
  if (cards_.empty()) return;
  uint64_t earliest = cards_.front().expiresAt;
  for (const NotificationCard& card : cards_) earliest = std::min(earliest, card.expiresAt);
  const uint64_t now = Now();
  const uint64_t delay =
      earliest > now ? std::min<uint64_t>(earliest - now, 2'147'483'647ull) : 10;
  expiry_timer_ = ixo_win::SetDispatchedTimer(static_cast<UINT>(delay), OnExpiryTimer);
}

void CALLBACK IxoNotificationCards::OnExpiryTimer(HWND, UINT, UINT_PTR id, DWORD) {
  ixo_win::KillDispatchedTimer(id);
  IxoNotificationCards* cards = CurrentCardsSlot();
  if (!cards || id == 0 || id != cards->expiry_timer_) return;
  cards->expiry_timer_ = 0;
  cards->ExpireDue();
}

void IxoNotificationCards::ExpireDue() {
  const uint64_t now = Now();
  bool expired = false;
  for (size_t i = cards_.size(); i-- > 0;) {
    if (cards_[i].expiresAt <= now) {
      Resolve(i, "timeout");
      expired = true;
    }
  }
  ArmExpiryTimer();
  if (expired) Refresh(false);
}

void IxoNotificationCards::OnAnchorMoved(HWND window) {
  IxoNotificationCards* cards = CurrentCardsSlot();
  if (!cards || !cards->window_ || !window || cards->window_->owner() != window) return;
  cards->window_->Reposition();
}

// --- The neighbour set's cards ----------------------------------------------------

void IxoNotificationCardsHolder::Create(NotificationCardCallbacks callbacks) {
  cards_.reset();
  cards_ = std::make_unique<IxoNotificationCards>(std::move(callbacks));
}

void IxoNotificationCardsHolder::Refresh() {
  if (cards_) cards_->Refresh(true);
}

std::string IxoNotificationCardsHolder::Show(const NotificationRequest& request,
                                             const std::string& agent_session) {
  return cards_ ? cards_->Show(request, agent_session) : std::string();
}

}  // namespace ixo_client
