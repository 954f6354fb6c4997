// Small helpers the synced-record operations share: reading a register as
// text, clock arithmetic that saturates instead of wrapping, and the
// problem codes an arriving record can be refused with. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ixo_sync_wire.h"

namespace ixo_client {

// Why an arriving record is refused.
inline constexpr int kEntityProblemBadRank = 0;
inline constexpr int kEntityProblemKindChanged = 2;
inline constexpr int kEntityProblemSelfParent = 3;
inline constexpr int kEntityProblemBadId = 4;
inline constexpr int kEntityProblemNoUrl = 5;

// The string of a String-kind field; empty text for any other field.
const std::string& RegisterText(const OptionalSyncFieldValue& field);
bool HasNonEmptyText(const OptionalSyncFieldValue& field);
int64_t SaturatingAdd(int64_t a, int64_t b);
// a + 1, staying at the largest int64.
int64_t NextAfter(int64_t a);
// Space, tab, line feed, vertical tab, form feed, carriage return.
bool IsSyncWhiteSpace(char c);
// An id is refused when empty or holding an upper-case letter, white space
// or one of `also_banned`.
bool IsAcceptableSyncId(std::string_view id, std::string_view also_banned);
// A String-kind value stamped `stamp`.
SyncFieldValue StampedText(std::string text, int64_t stamp);

}  // namespace ixo_client
