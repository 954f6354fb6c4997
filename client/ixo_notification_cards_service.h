// The agents' notification cards as the coordinator reaches them: created with
// four callbacks of the coordinator, re-laid out on request. UI thread.
#pragma once

#include "ixo_windows.h"

#include <functional>
#include <string>

#include "ixo_theme.h"

namespace ixo_client {

struct NotificationCardCallbacks {
  // (agent name, payload): the answer to the agent that posted the card.
  std::function<void(const std::string&, const std::string&)> response;
  // The window the cards sit over; null when none is visible.
  std::function<HWND()> anchor;
  std::function<IxoPalette()> palette;
  // (action name)
  std::function<void(const std::string&)> action;
};

class IxoNotificationCardsService {
 public:
  virtual ~IxoNotificationCardsService() = default;
  // Replaces earlier cards.
  virtual void Create(NotificationCardCallbacks callbacks) = 0;
  virtual void Refresh() = 0;
};

// Shows no cards; keeps the callbacks it was given.
class IxoStandInNotificationCards final : public IxoNotificationCardsService {
 public:
  void Create(NotificationCardCallbacks callbacks) override { callbacks_ = std::move(callbacks); }
  void Refresh() override {}
  const NotificationCardCallbacks& callbacks() const { return callbacks_; }

 private:
  NotificationCardCallbacks callbacks_;
};

}  // namespace ixo_client
