// Linked into every test program over the client library: the JSON member
// pool checks its blocks there (poison, double and foreign frees), and the
// objects bound to one thread check their callers, from before the first
// test, while the product keeps the plain pool and no thread checks.
#include "ixo_thread_affinity.h"

namespace base::internal {
// ixo_json_value.cc: from then on, blocks of new chunks are poisoned when
// freed and checked when handed out again; a double free, a foreign block or
// a write after free ends the process with what it found on standard error.
void CheckMemberBlocksForTesting();
}  // namespace base::internal

namespace {

[[maybe_unused]] const bool kChecked = [] {
  base::internal::CheckMemberBlocksForTesting();
  ixo_client::IxoThreadAffinity::EnableForTesting();
  return true;
}();

}  // namespace
