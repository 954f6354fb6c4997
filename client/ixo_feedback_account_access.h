// The feedback outbox's account side as the account object reaches it: which
// account queued reports belong to, which account's reports to delete, and
// how many reports were given up. Any thread; the outbox takes its own lock.
#pragma once

#include "ixo_windows.h"

#include <string>

namespace ixo_client {

class IxoAuth;

class IxoFeedbackOutboxAccount {
 public:
  virtual ~IxoFeedbackOutboxAccount() = default;
  // Once, first: the user-data directory the outboxes live under and the
  // sign-in whose access tokens deliver the reports. Later calls do nothing.
  virtual void Start(const std::wstring& /*user_data_dir*/, IxoAuth& /*auth*/) {}
  // The outbox posts `message` to `window` when it gives a report up.
  virtual void SetNotifyTarget(HWND window, UINT message) = 0;
  virtual void SetAccount(const std::string& account_id, const std::string& email) = 0;
  // Reports given up since the last call; resets the count.
  virtual int TakeAbandonedCount() = 0;
  // Deletes that account's queued reports unless it is the current account.
  virtual void PurgeAccount(const std::string& account_id) = 0;
};

}  // namespace ixo_client
