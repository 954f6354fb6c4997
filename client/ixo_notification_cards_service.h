// The agents' notification cards as the coordinator reaches them: created with
// four callbacks of the coordinator, re-laid out on request. UI thread.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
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

// One card an agent asks for.
struct NotificationRequest {
  std::string title;
  std::string message;
  std::string buttonTitle;  // empty: "Run"
  int32_t expiresInSeconds = 0;
};

class IxoNotificationCardsService {
 public:
  virtual ~IxoNotificationCardsService() = default;
  // Replaces earlier cards.
  virtual void Create(NotificationCardCallbacks callbacks) = 0;
  virtual void Refresh() = 0;
  // Queues a card for the agent session; answers its id, empty where no
  // cards are shown.
  virtual std::string Show(const NotificationRequest& /*request*/,
                           const std::string& /*agent_session*/) {
    return std::string();
  }
};

}  // namespace ixo_client
