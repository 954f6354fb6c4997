// Linked into every test program over the client library: the JSON member
// pool checks its blocks there (poison, double and foreign frees) from
// before the first test, while the product keeps the plain pool.
namespace base::internal {
// ixo_json_value.cc: from then on, blocks of new chunks are poisoned when
// freed and checked when handed out again; a double free, a foreign block or
// a write after free ends the process with what it found on standard error.
void CheckMemberBlocksForTesting();
}  // namespace base::internal

namespace {

[[maybe_unused]] const bool kChecked = [] {
  base::internal::CheckMemberBlocksForTesting();
  return true;
}();

}  // namespace
