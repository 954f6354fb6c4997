/*
 * Reads registers as text, keeps stamp arithmetic within the int64 range and checks ids character
 * by character; the functions keep no state besides one constant empty string.
 */
#include "ixo_sync_entity_text.h"

#include <limits>

namespace ixo_client {

const std::string& RegisterText(const OptionalSyncFieldValue& field) {
  // The function returns a reference, so the empty answer needs an object that outlives the call.
  static const std::string kEmpty;
  const SyncFieldValue& value = field.ValueOrDefault();
  return value.kind == SyncFieldKind::kString ? value.string_value : kEmpty;
}

bool HasNonEmptyText(const OptionalSyncFieldValue& field) {
  return !RegisterText(field).empty();
}

int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // Addition overflows only when both operands share a sign, so b alone picks the end: max + 1
  // gives max, min + -1 gives min.
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

int64_t NextAfter(int64_t a) {
  return a == std::numeric_limits<int64_t>::max() ? a : a + 1;
}

bool IsSyncWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsAcceptableSyncId(std::string_view id, std::string_view also_banned) {
  if (id.empty()) return false;
  for (char c : id) {
    if ((c >= 'A' && c <= 'Z') || IsSyncWhiteSpace(c)) return false;
    if (also_banned.find(c) != std::string_view::npos) return false;
  }
  return true;
}

SyncFieldValue StampedText(std::string text, int64_t stamp) {
  SyncFieldValue value = SyncFieldValue::FromString(std::move(text));
  value.updatedAtMs = stamp;
  return value;
}

}  // namespace ixo_client
