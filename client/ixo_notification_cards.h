// The agents' notification cards: one queue of at most five yes-or-no cards
// from all agents, shown one at a time in a small card at the bottom-right of
// the user's browser window, paged, hidden, decided by the user or timed out;
// every card's decision goes back to the asking agent once. One instance per
// process, created by the coordinator with its callbacks; user-interface
// thread only. Without an anchor window the cards stay queued unseen.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ixo_notification_cards_service.h"
#include "ixo_popover.h"

namespace ixo_client {

class IxoNotificationCards;

struct NotificationCard {
  std::string id;
  std::wstring title;
  std::wstring message;
  std::wstring buttonTitle;
  uint64_t expiresAt = 0;
  std::string agentSession;
};

class IxoNotificationCardWindow final : public IxoPopover {
 public:
  enum Hit : int { kClose = 1, kHide = 2, kAccept = 3, kPrevious = 4, kNext = 5 };

  explicit IxoNotificationCardWindow(IxoNotificationCards& owner) : owner_(owner) {}
  ~IxoNotificationCardWindow() override;

  void SetCard(const NotificationCard& card, size_t index, size_t count);
  void Reposition();

  void Paint(HDC dc, const RECT& dirty) override;
  void OnDpiChanged(int oldDpi) override;
  void ResolvePalette(IxoPalette* out) override;
  void OnHoverChanged(int newIndex, int oldIndex) override;
  void OnLButtonUp(int hitIndex, POINT point) override;

  const std::wstring& title() const { return title_; }
  const std::wstring& button_title() const { return button_title_; }
  size_t index() const { return index_; }
  size_t count() const { return count_; }
  // The hit rectangle of a button (client pixels); empty when absent.
  RECT ButtonRect(int id) const;

 private:
  void Layout();

  IxoNotificationCards& owner_;  // Not owned; owns this.
  std::wstring title_;
  std::wstring message_;
  std::wstring button_title_;
  size_t index_ = 0;
  size_t count_ = 0;
  RECT title_rect_{};
  RECT message_rect_{};
  int width_ = 0;
  int height_ = 0;
};

class IxoNotificationCards {
 public:
  explicit IxoNotificationCards(NotificationCardCallbacks callbacks,
                                uint64_t (*now)() = nullptr);
  ~IxoNotificationCards();
  IxoNotificationCards(const IxoNotificationCards&) = delete;
  IxoNotificationCards& operator=(const IxoNotificationCards&) = delete;

  // Queues the card and shows it; answers its id.
  std::string Show(const NotificationRequest& request, const std::string& agent_session);
  // decision: "accept", "reject" or "timeout".
  void Resolve(size_t index, const std::string& decision);
  // The user's accept or reject from the card's buttons.
  void Decide(size_t index, const std::string& decision);
  void Refresh(bool reanchor);
  void ExpireDue();
  // From the card's buttons.
  void Hide();
  void Page(int step);

  // The shell window `window` moved or changed size.
  static void OnAnchorMoved(HWND window);
  static IxoNotificationCards* Current();
  // The coordinator's palette for the card; false when it gave none.
  bool CardPalette(IxoPalette* out) const;

  const std::vector<NotificationCard>& cards() const { return cards_; }
  size_t page() const { return page_; }
  bool hidden() const { return hidden_; }
  const std::string& shown_card_id() const { return shown_card_id_; }
  // The card window; null when none was made.
  IxoNotificationCardWindow* window() const { return window_.get(); }
  UINT_PTR expiry_timer() const { return expiry_timer_; }

 private:
  static void CALLBACK OnExpiryTimer(HWND, UINT, UINT_PTR id, DWORD);
  void ArmExpiryTimer();
  uint64_t Now() const;

  NotificationCardCallbacks callbacks_;
  uint64_t (*now_)() = nullptr;
  std::vector<NotificationCard> cards_;
  std::string shown_card_id_;
  size_t page_ = 0;
  bool hidden_ = false;
  UINT_PTR expiry_timer_ = 0;
  std::unique_ptr<IxoNotificationCardWindow> window_;
};

// The cards of the coordinator's neighbour set.
class IxoNotificationCardsHolder final : public IxoNotificationCardsService {
 public:
  void Create(NotificationCardCallbacks callbacks) override;
  void Refresh() override;
  std::string Show(const NotificationRequest& request, const std::string& agent_session) override;
  IxoNotificationCards* cards() const { return cards_.get(); }

 private:
  std::unique_ptr<IxoNotificationCards> cards_;
};

}  // namespace ixo_client
