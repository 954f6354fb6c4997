// The feedback outbox worker as the coordinator reaches it.
#pragma once

namespace ixo_client {

class IxoFeedbackOutboxAccess {
 public:
  virtual ~IxoFeedbackOutboxAccess() = default;
  // Signals the worker and waits for it at most 2,000 ms.
  virtual void Shutdown() = 0;
};

}  // namespace ixo_client
