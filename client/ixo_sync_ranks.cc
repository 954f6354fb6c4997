/*
 * Makes text keys that sort pins and finds the fewest items that need a new key to reach a wanted
 * order. RerankToOrder takes the items in that order, lets RankedKeepSet choose those that keep
 * their rank, and asks RankKeyBetween for the others.
 */
#include "ixo_sync_ranks.h"

#include <algorithm>

namespace ixo_client {

namespace {

constexpr int kBase = 62;

// Digit values rise in ASCII order, so comparing keys as strings agrees with comparing their
// digits.
int DigitOf(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 36;
  return -1;
}

bool ItemLess(const RankedItem& a, const RankedItem& b) {
  if (*a.rank != *b.rank) return *a.rank < *b.rank;
  return a.id < b.id;
}

}  // namespace

// A key may not end in '0' because nothing sorts between "A" and "A0".
bool IsValidRankKey(std::string_view key) {
  if (key.empty() || key.back() == '0') return false;
  return std::all_of(key.begin(), key.end(), [](char c) { return DigitOf(c) >= 0; });
}

std::vector<int> RankKeyDigits(std::string_view key) {
  std::vector<int> digits;
  digits.reserve(key.size());
  for (char c : key) digits.push_back(std::max(DigitOf(c), 0));
  return digits;
}

std::string RankKeyBetween(const std::optional<std::string>& lower_in,
                           const std::optional<std::string>& upper_in) {
  std::optional<std::string> lower = lower_in;
  std::optional<std::string> upper = upper_in;
  // Bounds that break the callers' contract are dropped rather than making
  // a key outside them: an unordered pair keeps its lower bound.
  if (upper && !IsValidRankKey(*upper)) upper.reset();
  if (lower && upper && !(*lower < *upper)) upper.reset();

  const std::vector<int> l = lower ? RankKeyDigits(*lower) : std::vector<int>{};
  std::vector<int> result;
  int d = 0;
  int e = kBase;
  if (upper) {
    const std::vector<int> u = RankKeyDigits(*upper);
    for (size_t i = 0;; ++i) {
      d = i < l.size() ? l[i] : 0;
      e = kBase;
      // The upper bound counts only while the digits so far equal its prefix; after that any digit
      // stays below it.
      if (i < u.size() && std::equal(result.begin(), result.end(), u.begin())) e = u[i];
      if (e - d > 1) break;
      result.push_back(d);
    }
  } else {
    bool stopped = false;
    for (int digit : l) {
      if (digit <= kBase - 2) {
        d = digit;
        stopped = true;
        break;
      }
      result.push_back(digit);
    }
    if (!stopped) d = 0;
    e = kBase;
  }
  // Between "A" and "C" this gives "B"; between "A" and "B" it gives "AV". The gap is at least 2,
  // so the last digit is never 0.
  result.push_back((d + e) / 2);
  std::string key;
  key.reserve(result.size());
  for (int digit : result) key.push_back(kRankKeyAlphabet[static_cast<size_t>(digit)]);
  return key;
}

// Finds a longest run of items already in rising order. `tails[p]` is the lowest item ending a run
// of p + 1, and `predecessor` links lead back through it. Ranks A, C, B, D keep positions 0, 2 and
// 3.
std::set<size_t> RankedKeepSet(const std::vector<RankedItem>& items) {
  std::vector<size_t> tails;
  std::vector<std::optional<size_t>> predecessor(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].rank) continue;
    auto it = std::lower_bound(tails.begin(), tails.end(), i, [&](size_t tail, size_t index) {
      return ItemLess(items[tail], items[index]);
    });
    const size_t p = static_cast<size_t>(it - tails.begin());
    if (p > 0) predecessor[i] = tails[p - 1];
    if (p == tails.size()) {
      tails.push_back(i);
    } else {
      tails[p] = i;
    }
  }
  std::set<size_t> keep;
  if (tails.empty()) return keep;
  std::optional<size_t> at = tails.back();
  while (at) {
    keep.insert(*at);
    at = predecessor[*at];
  }
  return keep;
}

// Returns only the changed ranks, by id. With ranks A, C, B, D the second item gets "AV".
std::map<std::string, std::string> RerankToOrder(const std::vector<RankedItem>& items) {
  const std::set<size_t> keep_set = RankedKeepSet(items);
  std::vector<bool> keep(items.size(), false);
  for (size_t index : keep_set) keep[index] = true;
  std::map<std::string, std::string> result;
  for (size_t i = 0; i < items.size(); ++i) {
    if (keep[i]) continue;
    std::optional<std::string> lower;
    for (size_t j = i; j-- > 0;) {
      // A new rank replaces the old one, so it is looked up first.
      auto mapped = result.find(items[j].id);
      if (mapped != result.end()) {
        lower = mapped->second;
        break;
      }
      if (items[j].rank) {
        lower = *items[j].rank;
        break;
      }
    }
    std::optional<std::string> upper;
    for (size_t j = i + 1; j < items.size(); ++j) {
      if (!keep[j] || !items[j].rank) continue;
      if (lower && !(*lower < *items[j].rank)) {
        // Not above the new lower bound: it moves too when the walk gets there.
        keep[j] = false;
        continue;
      }
      upper = *items[j].rank;
      break;
    }
    result[items[i].id] = RankKeyBetween(lower, upper);
  }
  return result;
}

}  // namespace ixo_client
