// Base-62 fractional ordering keys for synced items: a key can always be made
// between two others, and a wanted order is reached by giving new keys to the
// fewest items. Pure functions; any thread.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ixo_client {

inline constexpr std::string_view kRankKeyAlphabet =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

struct RankedItem {
  std::string id;
  std::optional<std::string> rank;  // only a valid key; none otherwise
};

bool IsValidRankKey(std::string_view key);
std::vector<int> RankKeyDigits(std::string_view key);
// A valid key strictly between the bounds. Callers pass lower < upper and an
// upper bound that is itself valid; otherwise the bound that breaks the rule
// is ignored.
std::string RankKeyBetween(const std::optional<std::string>& lower,
                           const std::optional<std::string>& upper);
// Indices of the items whose keys can stay: a longest increasing run in
// (rank, id) order.
std::set<size_t> RankedKeepSet(const std::vector<RankedItem>& items);
// For the items in their wanted order: id -> new key for every item that
// must move; the others keep theirs.
std::map<std::string, std::string> RerankToOrder(const std::vector<RankedItem>& items);

}  // namespace ixo_client
