// The feedback outbox worker as the coordinator reaches it.
#pragma once

#include <string>

namespace ixo_client {

class IxoFeedbackOutboxAccess {
 public:
  virtual ~IxoFeedbackOutboxAccess() = default;
  // Signals the worker and waits for it at most 2,000 ms.
  virtual void Shutdown() = 0;
  // The current account's queued reports and their states as JSON; "{}"
  // while the outbox is not in this build.
  virtual std::string StatusJson() const { return "{}"; }
};

}  // namespace ixo_client
