// The outbox of feedback reports not yet delivered: Enqueue stores a report
// as a job directory in the current account's "feedbackOutbox"; one worker
// thread prepares, uploads and submits the jobs, retries failures with
// back-off across restarts, gives a job up after a week of failures, and
// deletes the outbox of a signed-out account. Enqueue runs on the UI thread,
// the rest on any thread; state shared with the worker is under one lock.
// The worker's state outlives this object while the worker still runs.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ixo_feedback_account_access.h"
#include "ixo_feedback_job.h"
#include "ixo_feedback_outbox_access.h"

namespace ixo_client {

class IxoFeedbackOutbox final : public IxoFeedbackOutboxAccount, public IxoFeedbackOutboxAccess {
 public:
  // What the worker reads the time from and how it pauses between attempts.
  struct Timing {
    std::function<int64_t()> now_ms;       // null: the system clock
    std::function<void(DWORD)> pause_ms;   // null: Sleep
    // False keeps Start from starting the thread; passes then run only
    // through RunPassForTesting.
    bool worker = true;
  };

  struct State;

  IxoFeedbackOutbox();
  explicit IxoFeedbackOutbox(Timing timing);
  // Stops the worker; one still busy after the wait keeps its own state.
  ~IxoFeedbackOutbox() override;
  IxoFeedbackOutbox(const IxoFeedbackOutbox&) = delete;
  IxoFeedbackOutbox& operator=(const IxoFeedbackOutbox&) = delete;

  // IxoFeedbackOutboxAccount.
  void Start(const std::wstring& user_data_dir, IxoAuth& auth) override;
  void SetNotifyTarget(HWND window, UINT message) override;
  void SetAccount(const std::string& account_id, const std::string& email) override;
  int TakeAbandonedCount() override;
  void PurgeAccount(const std::string& account_id) override;
  // IxoFeedbackOutboxAccess.
  void Shutdown() override { Stop(); }

  // Sets the stop flag, wakes the worker and waits for it at most 2,000 ms.
  void Stop();
  std::string CurrentAccount() const;
  // Stores the report as a new job and wakes the worker; false with an
  // English text the form shows.
  [[nodiscard]] bool Enqueue(const FeedbackRequest& request, std::string* error);
  // The account's jobs and their states as compact JSON; "{}" on failure.
  std::string StatusJson() const override;
  std::wstring AccountOutboxDirectory(const std::string& account_id) const;

  // A worker pass on the caller's thread, purges first; answers pending.
  bool RunPassForTesting();
  // Starts another pass as if a job had been queued.
  void WakeForTesting();

 private:
  std::shared_ptr<State> state_;
};

}  // namespace ixo_client
