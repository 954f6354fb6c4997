// A check that an object meant for one thread is only ever reached from one:
// it binds to the first thread that calls Check and ends the process, with
// what it found on standard error, when another thread calls it. Off in the
// product (Check is one relaxed load); the test programs turn it on before
// their first test (tests/common/ixo_checked_member_pool.cc).
#pragma once

#include <atomic>

namespace ixo_client {

class IxoThreadAffinity {
 public:
  IxoThreadAffinity() = default;
  IxoThreadAffinity(const IxoThreadAffinity&) = delete;
  IxoThreadAffinity& operator=(const IxoThreadAffinity&) = delete;

  // `what` names the object in the report.
  void Check(const char* what) const noexcept {
    if (enabled_.load(std::memory_order_relaxed)) CheckSlow(what);
  }

  static void EnableForTesting();

 private:
  static inline std::atomic<bool> enabled_{false};

  void CheckSlow(const char* what) const noexcept;

  mutable std::atomic<unsigned long> owner_{0};
};

}  // namespace ixo_client
