/*
 * Binds an object to the first thread that gets here by swapping owner_ from 0 to that thread's
 * id, and ends the process through AffinityFault when a different thread follows.
 */
#include "ixo_thread_affinity.h"

#include "ixo_fault_report.h"
#include "ixo_windows.h"

#include <cstdio>

namespace ixo_client {
namespace {

[[noreturn]] void AffinityFault(const char* what, unsigned long owner,
                                unsigned long caller) noexcept {
  char line[256];
  std::snprintf(line, sizeof(line),
                "[ThreadAffinity] %s reached on thread %lu, bound to thread %lu\r\n", what,
                caller, owner);
  // Above this function and the check that called it.
  ixo_win::EndProcessWithReport("[ThreadAffinity]", line, /*skip=*/2, /*code=*/9);
}

}  // namespace

void IxoThreadAffinity::EnableForTesting() { enabled_.store(true, std::memory_order_relaxed); }

void IxoThreadAffinity::CheckSlow(const char* what) const noexcept {
  const unsigned long caller = GetCurrentThreadId();
  unsigned long owner = 0;
  // A failed exchange loads the bound id into owner, so the owner's own later calls fall through
  // to the comparison.
  if (owner_.compare_exchange_strong(owner, caller, std::memory_order_relaxed)) return;
  if (owner != caller) AffinityFault(what, owner, caller);
}

}  // namespace ixo_client
