// The feedback outbox worker as the coordinator reaches it.
#pragma once

namespace ixo_client {

class IxoFeedbackOutboxAccess {
 public:
  virtual ~IxoFeedbackOutboxAccess() = default;
  // Signals the worker and waits for it at most 2,000 ms.
  virtual void Shutdown() = 0;
};

// Sends no feedback: no worker to stop.
class IxoStandInFeedbackOutbox final : public IxoFeedbackOutboxAccess {
 public:
  void Shutdown() override {}
};

}  // namespace ixo_client
