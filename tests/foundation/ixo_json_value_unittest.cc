#include "ixo_json_value.h"

#include "ixo_json_reader.h"
#include "ixo_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace base::internal {
// ixo_json_value.cc: the checked blocks handed out and not yet freed.
size_t CheckedMemberBlocksInUseForTesting();
}  // namespace base::internal

namespace ixo_client {
namespace {

using base::DictValue;
using base::ListValue;
using base::Value;
using Kind = base::Value::Kind;

std::vector<std::string> Keys(const DictValue& dict) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : dict) keys.push_back(key);
  return keys;
}

TEST(IxoJsonValueTest, KindNumbersAreFixed) {
  EXPECT_EQ(0, static_cast<int>(Value().kind()));
  EXPECT_EQ(1, static_cast<int>(Value(true).kind()));
  EXPECT_EQ(2, static_cast<int>(Value(3).kind()));
  EXPECT_EQ(3, static_cast<int>(Value(3.5).kind()));
  EXPECT_EQ(4, static_cast<int>(Value(std::string("s")).kind()));
  EXPECT_EQ(5, static_cast<int>(Value(Value::BlobStorage{1, 2}).kind()));
  EXPECT_EQ(6, static_cast<int>(Value(DictValue()).kind()));
  EXPECT_EQ(7, static_cast<int>(Value(ListValue()).kind()));
}

TEST(IxoJsonValueTest, NonFiniteDoublesAreStoredAsZeroEverywhere) {
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  for (double d : bad) {
    EXPECT_EQ(0.0, Value(d).GetDouble());
    DictValue dict;
    EXPECT_EQ(0.0, dict.Set("k", d)->GetDouble());
    ListValue list;
    list.Append(d);
    EXPECT_EQ(Kind::kDouble, list[0].kind());
    EXPECT_EQ(0.0, list[0].GetDouble());
    DictValue copy = dict.Clone();
    EXPECT_EQ(0.0, *copy.FindDouble("k"));
  }
}

TEST(IxoJsonValueTest, IntegersWidenToDoubleButNeverTheOtherWay) {
  DictValue dict;
  dict.Set("i", 1);
  dict.Set("d", 1.0);
  dict.Set("s", "1");
  EXPECT_EQ(std::optional<int>(1), dict.FindInt("i"));
  EXPECT_EQ(std::nullopt, dict.FindInt("d"));
  EXPECT_EQ(std::nullopt, dict.FindInt("s"));
  EXPECT_EQ(std::optional<double>(1.0), dict.FindDouble("i"));
  EXPECT_EQ(std::optional<double>(1.0), dict.FindDouble("d"));
  EXPECT_EQ(std::nullopt, dict.FindDouble("s"));
  EXPECT_EQ(std::optional<double>(1.0), Value(1).GetIfDouble());
  EXPECT_EQ(std::nullopt, Value(1.0).GetIfInt());
  EXPECT_EQ(nullptr, dict.FindString("i"));
  EXPECT_EQ(std::nullopt, dict.FindBool("i"));
  EXPECT_EQ(nullptr, dict.FindDict("missing"));
  EXPECT_EQ(nullptr, dict.FindList("s"));
}

TEST(IxoJsonValueTest, NullTolerantAccessorsChainWithFind) {
  DictValue dict;
  dict.Set("s", "text");
  dict.Set("n", 5);
  EXPECT_EQ(nullptr, base::GetIfString(dict.Find("missing")));
  EXPECT_EQ(nullptr, base::GetIfDict(dict.Find("missing")));
  EXPECT_EQ(nullptr, base::GetIfList(dict.Find("missing")));
  EXPECT_EQ(nullptr, base::GetIfString(dict.Find("n")));
  ASSERT_NE(nullptr, base::GetIfString(dict.Find("s")));
  EXPECT_EQ("text", *base::GetIfString(dict.Find("s")));
}

TEST(IxoJsonValueTest, KeysOrderByUnsignedBytesShorterFirst) {
  DictValue dict;
  for (const char* key : {"b", "\xC3\xA9", "a", "B", "ab", "", "a\x7F", "Z"}) dict.Set(key, 1);
  const std::vector<std::string> expected = {"", "B", "Z", "a", "ab", "a\x7F", "b", "\xC3\xA9"};
  EXPECT_EQ(expected, Keys(dict));
}

TEST(IxoJsonValueTest, SetOnExistingKeyKeepsTheValueObject) {
  DictValue dict;
  Value* first = dict.Set("k", 1);
  dict.Set("a", 2);
  dict.Set("z", 3);
  Value* again = dict.Set("k", "now a string");
  EXPECT_EQ(first, again);
  EXPECT_EQ(first, dict.Find("k"));
  EXPECT_EQ("now a string", first->GetString());
  EXPECT_EQ((std::vector<std::string>{"a", "k", "z"}), Keys(dict));
}

// Keys arriving after the last one take a shortcut; a key equal to the last,
// a prefix of it, or one that sorts before it only by an unsigned byte must
// still find or place its member exactly.
TEST(IxoJsonValueTest, SetInAnyOrderFindsOrPlacesEveryKeyExactly) {
  struct Step {
    const char* key;
    int value;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> keys;
    std::vector<int> values;
  } cases[] = {
      {"ascending", {{"a", 1}, {"b", 2}, {"c", 3}}, {"a", "b", "c"}, {1, 2, 3}},
      {"last key again", {{"a", 1}, {"b", 2}, {"b", 3}}, {"a", "b"}, {1, 3}},
      {"first key again", {{"a", 1}, {"b", 2}, {"a", 3}}, {"a", "b"}, {3, 2}},
      {"descending", {{"c", 1}, {"b", 2}, {"a", 3}}, {"a", "b", "c"}, {3, 2, 1}},
      {"prefix after longer", {{"ab", 1}, {"a", 2}, {"ab", 3}}, {"a", "ab"}, {2, 3}},
      {"longer after prefix", {{"a", 1}, {"ab", 2}, {"a", 3}}, {"a", "ab"}, {3, 2}},
      {"high byte after ascii", {{"z", 1}, {"\xC3\xA9", 2}, {"z", 3}},
       {"z", "\xC3\xA9"}, {3, 2}},
      {"ascii after high byte", {{"\xC3\xA9", 1}, {"z", 2}, {"\xC3\xA9", 3}},
       {"z", "\xC3\xA9"}, {2, 3}},
      {"empty key last and again", {{"a", 1}, {"", 2}, {"", 3}}, {"", "a"}, {3, 1}},
  };
  for (const auto& c : cases) {
    DictValue dict;
    std::map<std::string, Value*> addresses;
    for (const Step& step : c.steps) {
      Value* stored = dict.Set(step.key, step.value);
      auto [it, inserted] = addresses.emplace(step.key, stored);
      EXPECT_EQ(it->second, stored) << c.name << ": " << step.key << " moved";
      EXPECT_EQ(std::optional<int>(step.value), stored->GetIfInt()) << c.name;
    }
    EXPECT_EQ(c.keys, Keys(dict)) << c.name;
    std::vector<int> values;
    for (const auto& [key, value] : dict) values.push_back(value.GetIfInt().value_or(-1));
    EXPECT_EQ(c.values, values) << c.name;
  }
}

TEST(IxoJsonValueTest, MemberPointersSurviveOtherInsertionsAndRemovals) {
  DictValue dict;
  Value* kept = dict.Set("m", "kept");
  for (int i = 0; i < 500; ++i) dict.Set("k" + std::to_string(i), i);
  for (int i = 0; i < 500; i += 2) EXPECT_TRUE(dict.Remove("k" + std::to_string(i)));
  EXPECT_EQ(kept, dict.Find("m"));
  EXPECT_EQ("kept", kept->GetString());
}

// Sets, owned-key Sets and Removes at random, the object growing past a few
// hundred members and shrinking to none again, against an ordered model:
// after every step the members are the model's in its order (keys with bytes
// from 0x80 on sorting after ASCII), and every member still present keeps the
// value object it was first given, wherever later members went in or left.
TEST(IxoJsonValueTest, MembersFollowAnOrderedModelThroughSetsAndRemoves) {
  const std::string kStems[] = {"",       "a",    "k.", "z", "\xC3\xA9",
                                "\xFF", "long key past the inline size "};
  std::mt19937 random(11);
  DictValue dict;
  std::map<std::string, std::pair<int, const Value*>> model;
  auto check = [&](int step) {
    ASSERT_EQ(model.size(), dict.size()) << step;
    auto want = model.begin();
    for (const auto& [key, value] : dict) {
      ASSERT_EQ(want->first, key) << step;
      ASSERT_EQ(want->second.second, &value) << step << " " << key << " moved";
      ASSERT_EQ(std::optional<int>(want->second.first), value.GetIfInt()) << step << " " << key;
      ++want;
    }
  };
  for (int step = 0; step < 6000; ++step) {
    // Growing for the first half, shrinking for the second.
    const bool remove = random() % 100 < (step < 3000 ? 25 : 75);
    const std::string key = kStems[random() % std::size(kStems)] + std::to_string(random() % 400);
    if (remove) {
      ASSERT_EQ(model.erase(key) == 1, dict.Remove(key)) << step << " " << key;
    } else {
      Value* stored =
          step % 3 ? dict.Set(key, step) : dict.SetOwnedKey(std::string(key), Value(step));
      auto [it, inserted] = model.try_emplace(key, step, stored);
      ASSERT_EQ(it->second.second, stored) << step << " " << key << " moved";
      it->second.first = step;
    }
    ASSERT_EQ(model.count(key) ? model.at(key).second : nullptr,
              static_cast<const DictValue&>(dict).Find(key)) << step << " " << key;
    if (step % 50 == 0) {
      ASSERT_NO_FATAL_FAILURE(check(step));
    }
  }
  while (!model.empty()) {
    ASSERT_TRUE(dict.Remove(model.begin()->first));
    model.erase(model.begin());
  }
  check(-1);
  EXPECT_TRUE(dict.empty());
}

TEST(IxoJsonValueTest, SetOwnedKeyKeepsOrderAndTheExistingValueObject) {
  DictValue dict;
  for (const char* key : {"m", "z", "a", "q", "b"}) {
    dict.SetOwnedKey(std::string(key), Value(std::string(key)));
  }
  Value* q = dict.Find("q");
  std::string key = "q";
  EXPECT_EQ(q, dict.SetOwnedKey(std::move(key), Value(7)));
  EXPECT_EQ(std::optional<int>(7), dict.FindInt("q"));
  EXPECT_EQ((std::vector<std::string>{"a", "b", "m", "q", "z"}), Keys(dict));
  EXPECT_EQ("z", *dict.FindString("z"));
}

// Enough members to fill several of the blocks' shared chunks.
constexpr int kManyMembers = 5000;

std::string ManyKey(int i) { return "member." + std::to_string(i); }

TEST(IxoJsonValueTest, FreedMembersAreReusedWithoutDisturbingLiveOnes) {
  DictValue dict;
  std::vector<const Value*> addresses;
  for (int i = 0; i < kManyMembers; ++i) addresses.push_back(dict.Set(ManyKey(i), i));
  for (int i = 0; i < kManyMembers; i += 2) ASSERT_TRUE(dict.Remove(ManyKey(i)));
  // New members take the freed blocks; the odd ones must keep address and value.
  for (int i = 0; i < kManyMembers; i += 2) dict.Set("new." + std::to_string(i), -i);
  for (int i = 1; i < kManyMembers; i += 2) {
    ASSERT_EQ(addresses[i], dict.Find(ManyKey(i))) << i;
    ASSERT_EQ(std::optional<int>(i), dict.FindInt(ManyKey(i))) << i;
  }
  for (int i = 0; i < kManyMembers; i += 2) {
    ASSERT_EQ(std::optional<int>(-i), dict.FindInt("new." + std::to_string(i))) << i;
  }
  EXPECT_EQ(static_cast<size_t>(kManyMembers), dict.size());
}

// Short lists keep their elements in the same blocks as dictionary members;
// a list that outgrows a block moves to the heap. Every size across that
// boundary, grown and shrunk among live dictionaries, must keep its elements.
TEST(IxoJsonValueTest, ShortListsShareBlocksWithMembersAndGrowOutOfThem) {
  std::vector<ListValue> lists;
  DictValue neighbours;
  for (int n = 0; n <= 6; ++n) {
    ListValue list;
    for (int i = 0; i < n; ++i) {
      list.Append(ManyKey(n * 10 + i) + " a string too long for the string's own buffer");
      neighbours.Set(ManyKey(n * 10 + i), n * 10 + i);
    }
    lists.push_back(std::move(list));
  }
  // Freeing every other member hands its block to the next allocation, which
  // may be a list's array.
  for (int n = 0; n <= 6; n += 2) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(neighbours.Remove(ManyKey(n * 10 + i)));
  }
  for (int n = 0; n <= 6; ++n) {
    ListValue copy = lists[n].Clone();
    copy.Append(Value(true));
    ListValue moved = std::move(lists[n]);
    ASSERT_EQ(static_cast<size_t>(n), moved.size());
    ASSERT_EQ(static_cast<size_t>(n + 1), copy.size());
    for (int i = 0; i < n; ++i) {
      const std::string want =
          ManyKey(n * 10 + i) + " a string too long for the string's own buffer";
      ASSERT_EQ(want, moved[i].GetString()) << n << " " << i;
      ASSERT_EQ(want, copy[i].GetString()) << n << " " << i;
    }
    EXPECT_EQ(std::optional<bool>(true), copy[n].GetIfBool()) << n;
    lists[n] = std::move(copy);
  }
  for (int n = 1; n <= 6; n += 2) {
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(std::optional<int>(n * 10 + i), neighbours.FindInt(ManyKey(n * 10 + i)));
    }
  }
  // A list built on one thread dies on another.
  std::thread([taken = std::move(lists)]() mutable { taken.clear(); }).join();
}

TEST(IxoJsonValueTest, DictsBuiltOnOneThreadCanDieOnAnother) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 20;
  std::vector<DictValue> handed(kThreads);
  std::vector<std::string> errors(kThreads);
  std::vector<std::thread> threads;
  std::mutex handed_lock;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        DictValue mine;
        for (int i = 0; i < kManyMembers / 10; ++i) mine.Set(ManyKey(i), t * 100000 + i);
        DictValue theirs;
        {
          std::lock_guard<std::mutex> hold(handed_lock);
          theirs = std::move(handed[(t + 1) % kThreads]);
          handed[t] = std::move(mine);
        }
        // Whatever another thread left must be whole and intact; it dies here.
        if (!theirs.empty() && theirs.size() != kManyMembers / 10) errors[t] = "members lost";
        for (const auto& [key, value] : theirs) {
          const std::optional<int> v = value.GetIfInt();
          if (!v || ManyKey(*v % 100000) != key) errors[t] = "corrupt member " + key;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ("", errors[t]);
}

// Threads taking and freeing blocks at the same moment must never be handed
// the same block: each builds members and short lists that name it, checks
// them, and frees them while the others allocate.
TEST(IxoJsonValueTest, BlocksTakenAndFreedOnManyThreadsAtOnceAreNeverShared) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 150;
  constexpr int kMembers = 200;
  std::atomic<bool> go{false};
  std::vector<std::string> errors(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int round = 0; round < kRounds && errors[t].empty(); ++round) {
        DictValue mine;
        ListValue pairs;
        for (int i = 0; i < kMembers; ++i) {
          mine.Set(ManyKey(i), t * 100000 + i);
          ListValue pair;
          pair.Append(t);
          pair.Append(i);
          pairs.Append(std::move(pair));
        }
        int i = 0;
        for (const auto& [key, value] : mine) {
          const std::optional<int> v = value.GetIfInt();
          if (!v || *v / 100000 != t || ManyKey(*v % 100000) != key) {
            errors[t] = "member " + key + " changed";
          }
          ++i;
        }
        if (i != kMembers) errors[t] = "members lost";
        for (int j = 0; j < kMembers; ++j) {
          const ListValue& pair = pairs[j].GetList();
          if (pair.size() != 2 || pair[0].GetIfInt() != std::optional<int>(t) ||
              pair[1].GetIfInt() != std::optional<int>(j)) {
            errors[t] = "list " + std::to_string(j) + " changed";
          }
        }
      }
    });
  }
  go.store(true);
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ("", errors[t]) << t;
}

// Values built in code have no depth limit; freeing one must not recurse once
// per level, whichever kinds the levels alternate between.
TEST(IxoJsonValueTest, VeryDeepValuesBuiltInCodeAreFreedWithoutRecursing) {
  constexpr int kLevels = 300000;
  for (int shape = 0; shape < 3; ++shape) {
    Value v("leaf");
    for (int i = 0; i < kLevels; ++i) {
      const bool as_list = shape == 0 || (shape == 2 && i % 2 == 0);
      if (as_list) {
        ListValue list;
        list.Append(std::move(v));
        v = Value(std::move(list));
      } else {
        DictValue dict;
        dict.Set("k", std::move(v));
        v = Value(std::move(dict));
      }
    }
    EXPECT_TRUE(v.GetIfList() || v.GetIfDict()) << shape;
  }
}

// The release steps back through each object's members itself; the nested
// one stands at every position among its siblings in turn, so a member it
// missed would be freed by recursion once per level and overflow the stack.
TEST(IxoJsonValueTest, VeryDeepValuesAmongSiblingsAreFreedWithoutRecursing) {
  constexpr int kLevels = 60000;
  const char* const kKeys[] = {"a", "b", "c", "d", "e", "f", "g"};
  for (int members : {2, 3, 5, 7}) {
    Value v("leaf");
    for (int i = 0; i < kLevels; ++i) {
      DictValue dict;
      const int nested = i % members;
      // Set out of order too, so the trees take several shapes.
      for (int k = members - 1; k >= 0; --k) {
        if (k == nested) {
          dict.Set(kKeys[k], std::move(v));
        } else {
          dict.Set(kKeys[k], k);
        }
      }
      v = Value(std::move(dict));
    }
    ASSERT_EQ(static_cast<size_t>(members), v.GetDict().size()) << members;
  }
}

// Every block a value takes comes back once when it dies, whatever shape its
// objects' trees have: members set in every order, objects of every size
// inside objects and lists, nesting past the depth the release recurses to,
// and documents the reader built.
TEST(IxoJsonValueTest, ReleaseGivesBackEveryBlockItTook) {
  using base::internal::CheckedMemberBlocksInUseForTesting;
  std::mt19937 random(7);
  auto object = [&random](int members, int order, Value payload) {
    std::vector<int> keys(members);
    for (int k = 0; k < members; ++k) keys[k] = k;
    if (order == 1) std::reverse(keys.begin(), keys.end());
    if (order == 2) std::shuffle(keys.begin(), keys.end(), random);
    DictValue dict;
    for (int k : keys) {
      const std::string key = "member number " + std::to_string(k) + " of the object";
      if (k == members / 2) {
        dict.Set(key, std::move(payload));
      } else if (k % 3 == 0) {
        ListValue list;
        list.Append(k);
        list.Append("a text longer than a string holds in place");
        dict.Set(key, std::move(list));
      } else if (k % 3 == 1) {
        DictValue inner;
        inner.Set("x", k);
        dict.Set(key, std::move(inner));
      } else {
        dict.Set(key, k);
      }
    }
    return Value(std::move(dict));
  };
  auto check = [&](const char* what, auto make) {
    const size_t before = CheckedMemberBlocksInUseForTesting();
    {
      Value value = make();
      ASSERT_LT(before, CheckedMemberBlocksInUseForTesting()) << what;
    }
    EXPECT_EQ(before, CheckedMemberBlocksInUseForTesting()) << what;
  };
  for (int members = 1; members <= 40; ++members) {
    for (int order = 0; order < 3; ++order) {
      const std::string what = std::to_string(members) + " members, order " + std::to_string(order);
      check(what.c_str(), [&] { return object(members, order, Value(members)); });
      check(what.c_str(), [&] {
        return object(members, order, object(members, 2 - order, Value("leaf")));
      });
    }
  }
  // Objects large enough to be released in the order their members lie in
  // memory: members set in key order lie in that order already, the others
  // are reordered first.
  for (int members : {4095, 4096, 5000, 12000}) {
    for (int order = 0; order < 3; ++order) {
      const std::string what = std::to_string(members) + " members, order " + std::to_string(order);
      check(what.c_str(), [&] { return object(members, order, object(40, 2, Value("leaf"))); });
    }
  }
  for (int levels : {150, 250, 1000}) {
    check("deep", [&] {
      Value value("leaf");
      for (int i = 0; i < levels; ++i) {
        if (i % 3 == 2) {
          ListValue list;
          list.Append(i);
          list.Append(std::move(value));
          value = Value(std::move(list));
        } else {
          value = object(1 + i % 7, i % 3, std::move(value));
        }
      }
      return value;
    });
  }
  std::string text = "[";
  for (int i = 0; i < 50; ++i) {
    text += i ? ",{" : "{";
    for (int k = 0; k < 40; ++k) {
      if (k) text += ',';
      text += "\"key " + std::to_string((k * 17 + i) % 40) + " past the inline size\":";
      text += k % 2 ? "[1,{\"a\":2}]" : "\"value\"";
    }
    text += '}';
  }
  text += ']';
  check("read", [&] { return ParseJson(text, 0, kJsonDepthLimit).value(); });
  // One large object read out of order, inside a list.
  std::vector<int> keys(6000);
  for (int k = 0; k < 6000; ++k) keys[k] = k;
  std::shuffle(keys.begin(), keys.end(), random);
  std::string large = "[{";
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i) large += ',';
    large += "\"key " + std::to_string(keys[i]) + " past the inline size\":";
    large += i % 2 ? "[1,{\"a\":2}]" : "\"value\"";
  }
  large += "}]";
  check("read large", [&] { return ParseJson(large, 0, kJsonDepthLimit).value(); });
}

TEST(IxoJsonValueTest, ReplacingDictMemberWithStringDestroysTheDict) {
  DictValue dict;
  DictValue inner;
  inner.Set("x", 1);
  dict.Set("k", std::move(inner));
  ASSERT_NE(nullptr, dict.FindDict("k"));
  dict.Set("k", "text");
  EXPECT_EQ(nullptr, dict.FindDict("k"));
  EXPECT_EQ("text", *dict.FindString("k"));
}

TEST(IxoJsonValueTest, SettingAMemberFromInsideItsOwnOldPayloadIsSafe) {
  DictValue dict;
  DictValue inner;
  inner.Set("deep", std::string(100, 'x'));
  dict.Set("k", std::move(inner));
  dict.Set("k", std::move(*dict.FindDict("k")->Find("deep")));
  EXPECT_EQ(std::string(100, 'x'), *dict.FindString("k"));
}

TEST(IxoJsonValueTest, RemoveReportsWhetherAMemberExisted) {
  DictValue dict;
  dict.Set("a", 1);
  EXPECT_FALSE(dict.Remove("b"));
  EXPECT_EQ(1u, dict.size());
  EXPECT_TRUE(dict.Remove("a"));
  EXPECT_EQ(nullptr, dict.Find("a"));
  EXPECT_FALSE(dict.Remove("a"));
}

TEST(IxoJsonValueTest, MovedFromContainersAreEmptyAndReusable) {
  DictValue dict;
  dict.Set("a", 1);
  DictValue taken(std::move(dict));
  EXPECT_TRUE(dict.empty());
  dict.Set("b", 2);
  EXPECT_EQ(std::optional<int>(2), dict.FindInt("b"));
  EXPECT_EQ(std::optional<int>(1), taken.FindInt("a"));

  ListValue list;
  list.Append(1);
  ListValue other;
  other = std::move(list);
  EXPECT_TRUE(list.empty());
  list.Append("x");
  EXPECT_EQ(1u, list.size());
  EXPECT_EQ(1u, other.size());

  Value s(std::string("payload"));
  Value moved(std::move(s));
  EXPECT_EQ(Kind::kString, s.kind());
  EXPECT_EQ("", s.GetString());
  Value i(7);
  Value moved_int(std::move(i));
  EXPECT_EQ(7, i.GetInt());
}

TEST(IxoJsonValueTest, TakeDictLeavesAnEmptyDictBehind) {
  DictValue inner;
  inner.Set("a", 1);
  Value value(std::move(inner));
  DictValue out = value.TakeDict();
  EXPECT_EQ(Kind::kDict, value.kind());
  EXPECT_TRUE(value.GetDict().empty());
  EXPECT_EQ(std::optional<int>(1), out.FindInt("a"));
}

// A bare bool has no overload of its own and must not slip into the int one.
template <typename T>
concept AppendsDirectly = requires(ListValue list, T value) { list.Append(value); };
static_assert(AppendsDirectly<int> && !AppendsDirectly<bool>);

TEST(IxoJsonValueTest, AppendOverloadsStoreTheMatchingKinds) {
  ListValue list;
  list.Append(Value(true));
  list.Append(3);
  list.Append(2.5);
  list.Append("c");
  list.Append(std::string_view("v"));
  const std::string lvalue = "l";
  list.Append(lvalue);
  list.Append(std::string("r"));
  list.Append(DictValue());
  list.Append(ListValue());
  list.Append(Value());
  const Kind expected[] = {Kind::kBool,   Kind::kInt,    Kind::kDouble, Kind::kString,
                           Kind::kString, Kind::kString, Kind::kString, Kind::kDict,
                           Kind::kList,   Kind::kNull};
  ASSERT_EQ(std::size(expected), list.size());
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(expected[i], list[i].kind()) << i;
  EXPECT_EQ("l", list[5].GetString());
  EXPECT_TRUE(list.front().GetBool());
}

TEST(IxoJsonValueTest, MergeRecursesIntoObjectsAndReplacesEverythingElse) {
  DictValue base_dict;
  {
    DictValue inner;
    inner.Set("keep", 1);
    inner.Set("over", 1);
    base_dict.Set("obj", std::move(inner));
    base_dict.Set("scalar_to_obj", 5);
    DictValue was_obj;
    was_obj.Set("x", 1);
    base_dict.Set("obj_to_scalar", std::move(was_obj));
    ListValue list;
    list.Append(1);
    list.Append(2);
    base_dict.Set("list", std::move(list));
  }
  DictValue incoming;
  {
    DictValue inner;
    inner.Set("over", 2);
    inner.Set("new", 3);
    incoming.Set("obj", std::move(inner));
    DictValue obj;
    obj.Set("y", 2);
    incoming.Set("scalar_to_obj", std::move(obj));
    incoming.Set("obj_to_scalar", "s");
    ListValue list;
    list.Append(9);
    incoming.Set("list", std::move(list));
  }
  base_dict.Merge(std::move(incoming));
  const DictValue* obj = base_dict.FindDict("obj");
  ASSERT_NE(nullptr, obj);
  EXPECT_EQ(std::optional<int>(1), obj->FindInt("keep"));
  EXPECT_EQ(std::optional<int>(2), obj->FindInt("over"));
  EXPECT_EQ(std::optional<int>(3), obj->FindInt("new"));
  ASSERT_NE(nullptr, base_dict.FindDict("scalar_to_obj"));
  EXPECT_EQ(std::optional<int>(2), base_dict.FindDict("scalar_to_obj")->FindInt("y"));
  EXPECT_EQ("s", *base_dict.FindString("obj_to_scalar"));
  ASSERT_NE(nullptr, base_dict.FindList("list"));
  EXPECT_EQ(1u, base_dict.FindList("list")->size());
}

TEST(IxoJsonValueTest, DottedPathWalksObjectsOnly) {
  DictValue root;
  DictValue a;
  DictValue b;
  b.Set("c", "deep");
  b.Set("", 4);
  a.Set("b", std::move(b));
  a.Set("s", "str");
  ListValue list;
  list.Append(1);
  a.Set("l", std::move(list));
  root.Set("a", std::move(a));
  root.Set("x.y", 1);
  root.Set("", 9);

  ASSERT_NE(nullptr, root.FindStringByDottedPath("a.b.c"));
  EXPECT_EQ("deep", *root.FindStringByDottedPath("a.b.c"));
  EXPECT_NE(nullptr, root.FindDictByDottedPath("a.b"));
  EXPECT_NE(nullptr, root.FindListByDottedPath("a.l"));
  EXPECT_EQ(nullptr, root.FindListByDottedPath("a.s"));
  EXPECT_EQ(nullptr, root.FindByDottedPath("a.s.x"));  // middle part is a string
  EXPECT_EQ(nullptr, root.FindByDottedPath("a.l.0"));  // middle part is a list
  EXPECT_EQ(nullptr, root.FindByDottedPath("q.c"));    // middle part missing
  EXPECT_EQ(nullptr, root.FindByDottedPath("x.y"));    // a key with a dot is unreachable
  EXPECT_EQ(std::optional<int>(9), root.FindByDottedPath("")->GetIfInt());
  ASSERT_NE(nullptr, root.FindByDottedPath("a.b."));
  EXPECT_EQ(std::optional<int>(4), root.FindByDottedPath("a.b.")->GetIfInt());
  EXPECT_EQ(Kind::kDict, root.FindByDottedPath("a")->kind());
}

TEST(IxoJsonValueTest, EqualityIsKindStrictAndDeep) {
  auto make = [](auto value) {
    DictValue d;
    d.Set("k", value);
    return d;
  };
  EXPECT_FALSE(make(1) == make(1.0));
  EXPECT_TRUE(make(0.0) == make(-0.0));
  EXPECT_TRUE(make("a") == make("a"));
  EXPECT_FALSE(make("a") == make(std::string("a\0", 2)));
  EXPECT_FALSE(make(true) == make(1));

  DictValue a;
  DictValue b;
  a.Set("x", 1);
  b.Set("y", 1);
  EXPECT_FALSE(a == b);

  ListValue l1;
  ListValue l2;
  l1.Append(1);
  l2.Append(1);
  l2.Append(2);
  EXPECT_FALSE(l1 == l2);
  l1.Append(2);
  EXPECT_TRUE(l1 == l2);

  DictValue deep1;
  DictValue deep2;
  deep1.Set("l", std::move(l1));
  deep2.Set("l", std::move(l2));
  EXPECT_TRUE(deep1 == deep2);
  deep2.FindList("l")->Append(Value());
  EXPECT_FALSE(deep1 == deep2);

  DictValue blob1;
  DictValue blob2;
  blob1.Set("b", Value(Value::BlobStorage{1, 2}));
  blob2.Set("b", Value(Value::BlobStorage{1, 3}));
  EXPECT_FALSE(blob1 == blob2);
}

TEST(IxoJsonValueTest, CloneIsDeepAndIndependent) {
  DictValue original;
  DictValue inner;
  inner.Set("s", "text");
  inner.Set("b", Value(Value::BlobStorage{9}));
  original.Set("inner", std::move(inner));
  DictValue copy = original.Clone();
  EXPECT_TRUE(copy == original);
  copy.FindDict("inner")->Set("s", "changed");
  EXPECT_EQ("text", *original.FindDict("inner")->FindString("s"));
  EXPECT_NE(original.FindDict("inner"), copy.FindDict("inner"));
}

TEST(IxoJsonValueTest, JsonStringMemberCopiesOnlyStrings) {
  DictValue dict;
  dict.Set("s", "value");
  dict.Set("n", 3);
  EXPECT_EQ("value", JsonStringMember(dict, "s"));
  EXPECT_EQ("", JsonStringMember(dict, "n"));
  EXPECT_EQ("", JsonStringMember(dict, "missing"));
}

// The Get accessors and the checked list accessors end the process at once on
// a programming error.
TEST(IxoJsonValueDeathTest, WrongKindGetEndsTheProcess) {
  const int kFastFail = static_cast<int>(STATUS_STACK_BUFFER_OVERRUN);
  EXPECT_EXIT({ Value v(1.5); (void)v.GetInt(); }, testing::ExitedWithCode(kFastFail), "");
  EXPECT_EXIT({ Value v(std::string("1")); (void)v.GetDouble(); },
              testing::ExitedWithCode(kFastFail), "");
  EXPECT_EXIT({ Value v(1); (void)v.GetDict(); }, testing::ExitedWithCode(kFastFail), "");
  EXPECT_EXIT({ ListValue l; (void)l.front(); }, testing::ExitedWithCode(kFastFail), "");
  EXPECT_EXIT({ ListValue l; l.Append(1); (void)l[1]; }, testing::ExitedWithCode(kFastFail), "");
}

// A misuse of the checked pool, run in a child that must end with the
// report `message`.
struct PoolMisuse {
  const char* what;
  void (*misuse)();
  const char* message;
};

template <size_t N>
void ExpectEachEndsTheProcess(const PoolMisuse (&cases)[N]) {
  const int kFastFail = static_cast<int>(STATUS_STACK_BUFFER_OVERRUN);
  for (const PoolMisuse& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(c.misuse(), testing::ExitedWithCode(kFastFail), c.message);
  }
}

// The test programs' member pool is the checked one: a block freed twice, a
// block the pool never made, and a freed block written through a stale
// pointer each end the process, with what was found on standard error.
TEST(IxoJsonValueDeathTest, TheCheckedPoolEndsTheProcessOnABlockItDoesNotOwn) {
  using base::internal::AllocateMemberBlock;
  using base::internal::FreeMemberBlock;
  const PoolMisuse cases[] = {
      {"double free",
       [] {
         void* block = AllocateMemberBlock();
         FreeMemberBlock(block);
         FreeMemberBlock(block);
       },
       "freed twice"},
      {"a block of another pool",
       [] {
         // A chunk of some other pool: its header names no pool of ours.
         static void* foreign[64] = {};
         foreign[9] = &foreign[0];
         FreeMemberBlock(&foreign[10]);
       },
       "freed into another pool"},
      {"a write after free",
       [] {
         void* block = AllocateMemberBlock();
         FreeMemberBlock(block);
         static_cast<char*>(block)[40] = 'x';
         // Blocks freed after it push it out of the quarantine, where its
         // poison is read.
         std::vector<void*> more;
         for (int i = 0; i < 70000; ++i) more.push_back(AllocateMemberBlock());
         for (void* b : more) FreeMemberBlock(b);
         for (int i = 0; i < 70000; ++i) more[i] = AllocateMemberBlock();
       },
       "written after it was freed"},
      {"a write through a pointer kept while tens of thousands of blocks come and go",
       [] {
         void* block = AllocateMemberBlock();
         FreeMemberBlock(block);
         std::vector<void*> more;
         for (int i = 0; i < 20000; ++i) more.push_back(AllocateMemberBlock());
         for (void* b : more) FreeMemberBlock(b);
         for (int i = 0; i < 20000; ++i) more[i] = AllocateMemberBlock();
         // Had the block been handed out again among these, the write would
         // land in a live block and the free below would cover it.
         static_cast<char*>(block)[40] = 'x';
         for (void* b : more) FreeMemberBlock(b);
         for (int i = 0; i < 70000; ++i) FreeMemberBlock(AllocateMemberBlock());
       },
       "written after it was freed"},
  };
  ExpectEachEndsTheProcess(cases);
}

// What would otherwise leave a copy of a document running for ever ends the
// process with a report: a fault inside the pool's lock that a timer callback
// swallowed (the frame holding the lock is abandoned, so the next block this
// thread asks for would wait on itself), and an object whose index names one
// member twice, as a stale write into it leaves it: its release would free
// that member's block twice.
TEST(IxoJsonValueDeathTest, WhatWouldHangACopyEndsTheProcessWithAReport) {
  const PoolMisuse cases[] = {
      {"a fault under the pool's lock in a timer callback",
       [] {
         // A block whose chunk header points nowhere: its free reads the
         // chunk under the lock and faults there.
         static void* stray[2] = {reinterpret_cast<void*>(0x40), nullptr};
         static std::atomic<bool> fired{false};
         SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR id, DWORD) {
           KillTimer(nullptr, id);
           fired = true;
           base::internal::FreeMemberBlock(&stray[1]);
         });
         MSG msg;
         while (!fired && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
         // The system caught the fault and the thread carries on.
         DictValue after;
         after.Set("placement", 1);
       },
       "taken again by the thread that holds it"},
      {"an object whose index names its first member again in its last place",
       [] {
         DictValue dict;
         dict.Set("a", 1);
         dict.Set("b", 2);
         dict.Set("c", 3);
         // A short object keeps its index at its start.
         base::DictMember** index = reinterpret_cast<base::DictMember**>(&dict);
         index[2] = index[0];
       },
       "freed twice"},
  };
  ExpectEachEndsTheProcess(cases);
}

}  // namespace
}  // namespace ixo_client
