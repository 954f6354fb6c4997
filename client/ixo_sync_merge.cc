/*
 * Settles two versions of a synced value by the values alone: registers go by stamp and then by
 * content, the two min helpers skip unset numbers, and MergeRegister and MergeSettingsMaps both
 * leave their conflicts to PickNewer, so its tie-break governs both.
 */
#include "ixo_sync_merge.h"

#include <algorithm>
#include <limits>

namespace ixo_client {

SyncFieldValue PickNewer(const SyncFieldValue& a, const SyncFieldValue& b) {
  if (a.updatedAtMs != b.updatedAtMs) return a.updatedAtMs > b.updatedAtMs ? a : b;
  // Same stamp: the larger encoding wins, compared as unsigned bytes, so
  // both devices settle on one side whatever order they saw them in.
  const std::string ea = a.Encode();
  const std::string eb = b.Encode();
  return ea.compare(eb) < 0 ? b : a;
}

// Zero and negative values count as unset: (0, 70) gives 70, (-5, 0) gives 0.
int64_t MinPositive(int64_t a, int64_t b) {
  if (a > 0 && b > 0) return std::min(a, b);
  if (a > 0) return a;
  if (b > 0) return b;
  return 0;
}

// Only zero is unset here, so a negative number takes part: (-3, 4) gives -3.
int32_t MinNonZero(int32_t a, int32_t b) {
  if (a == 0) return b;
  if (b == 0) return a;
  return std::min(a, b);
}

int64_t BumpedStamp(const SyncFieldValue& local, const SyncFieldValue& base, int64_t floor) {
  if (local.Encoded() == base.Encoded()) return base.updatedAtMs;
  // With base at 100, an edit gets 101 for a floor of 50 and 500 for a floor of 500. The +1 is
  // left out at the int64 maximum, where it would overflow.
  const int64_t above = base.updatedAtMs == std::numeric_limits<int64_t>::max()
                            ? base.updatedAtMs
                            : base.updatedAtMs + 1;
  return std::max(above, floor);
}

std::string StampFreeList(std::initializer_list<const OptionalSyncFieldValue*> fields) {
  std::string out;
  for (const OptionalSyncFieldValue* field : fields) {
    out += field->ValueOrDefault().Encoded();
    // Marks where a field ends, so "ab", "c" and "a", "bc" do not run together into one text.
    out.push_back('\0');
  }
  return out;
}

OptionalSyncFieldValue MergeRegister(const OptionalSyncFieldValue& a,
                                     const OptionalSyncFieldValue& b) {
  return OptionalSyncFieldValue(PickNewer(a.ValueOrDefault(), b.ValueOrDefault()));
}

std::map<std::string, SyncFieldValue> MergeSettingsMaps(
    const std::map<std::string, SyncFieldValue>& a,
    const std::map<std::string, SyncFieldValue>& b) {
  std::map<std::string, SyncFieldValue> merged = a;
  // A key held by one side alone is kept, so leaving a key out does not delete it.
  for (const auto& [key, value] : b) {
    auto it = merged.find(key);
    if (it == merged.end()) {
      merged.emplace(key, value);
    } else {
      it->second = PickNewer(it->second, value);
    }
  }
  return merged;
}

}  // namespace ixo_client
