/*
 * Tests the shared text types: a string that shares one counted block among its copies, an
 * optional form that keeps absent apart from empty, and a pool that gives equal texts the same
 * block. The tests watch sharing through SharesWith and UseCountForTesting, and use ordinary
 * standard strings and optionals as the yardstick for comparisons.
 */
#include "ixo_shared_string.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ixo_client {
namespace {

// Leaves no room for a separate flag, so the optional form must encode absence in the pointer
// itself.
TEST(IxoSharedStringTest, IsOnePointerWide) {
  EXPECT_EQ(sizeof(SharedString), sizeof(void*));
  EXPECT_EQ(sizeof(OptionalSharedString), sizeof(void*));
}

TEST(IxoSharedStringTest, CopiesShareOneBlockAndTheLastDropFreesIt) {
  SharedString first(std::string("a title longer than the small-string buffer"));
  {
    SharedString copy = first;
    SharedString assigned;
    assigned = copy;
    EXPECT_TRUE(copy.SharesWith(first));
    EXPECT_TRUE(assigned.SharesWith(first));
    // The three holders are first, copy and assigned.
    EXPECT_EQ(first.UseCountForTesting(), 3);
    SharedString moved = std::move(copy);
    // A move hands the reference over without counting, and the source must then read as empty.
    EXPECT_EQ(first.UseCountForTesting(), 3);
    EXPECT_TRUE(copy.empty());
  }
  EXPECT_EQ(first.UseCountForTesting(), 1);
  // Self-assignment must not drop the only reference before taking it again.
  first = first;
  EXPECT_EQ(first.UseCountForTesting(), 1);
  EXPECT_EQ(first.str(), "a title longer than the small-string buffer");
}

TEST(IxoSharedStringTest, EmptyHoldsNoBlockAndReadsAsEmptyText) {
  // The last case is a view whose data pointer is null, which must count as empty text too.
  const SharedString cases[] = {SharedString(), SharedString(""), SharedString(std::string()),
                                SharedString(std::string_view())};
  for (const SharedString& value : cases) {
    EXPECT_TRUE(value.empty());
    // Zero means no block exists, unlike the 1 of a single owner.
    EXPECT_EQ(value.UseCountForTesting(), 0);
    EXPECT_EQ(value.str(), "");
    EXPECT_EQ(value.size(), 0u);
    EXPECT_EQ(value, SharedString());
  }
}

TEST(IxoSharedStringTest, ComparesByTextWhetherOrNotBlocksAreShared) {
  const struct {
    SharedString a;
    SharedString b;
    bool equal;
    bool less;
  } cases[] = {
      {"abc", "abc", true, false},
      {"abc", "abd", false, true},
      {"abd", "abc", false, false},
      {"", "a", false, true},
      {"a", "", false, false},
      {"ab", "abc", false, true},
      {"", "", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a.str() + " / " + c.b.str());
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.a < c.b, c.less);
    // The remaining checks repeat the result against standard strings, views and C strings, so
    // mixed comparisons agree with the shared ones. The last one puts the standard string on the
    // left.
    EXPECT_EQ(c.a == c.b.str(), c.equal);
    EXPECT_EQ(c.a == c.b.view(), c.equal);
    EXPECT_EQ(c.a == c.b.c_str(), c.equal);
    EXPECT_EQ(c.a < c.b.str(), c.less);
    EXPECT_EQ(c.a < c.b.view(), c.less);
    EXPECT_EQ(c.a < c.b.c_str(), c.less);
    EXPECT_EQ(c.b.str() > c.a, c.less);
  }
}

TEST(IxoOptionalSharedStringTest, AbsentAndPresentEmptyStayDistinct) {
  const OptionalSharedString absent;
  const OptionalSharedString nullopt = std::nullopt;
  const OptionalSharedString empty = std::string();
  // An empty SharedString holds no block, yet an optional made from it must be present.
  const OptionalSharedString from_empty_text(SharedString(""));
  const OptionalSharedString from_optional = std::optional<std::string>("");
  OptionalSharedString assigned_empty_text;
  assigned_empty_text = SharedString();
  EXPECT_FALSE(absent.has_value());
  EXPECT_FALSE(nullopt.has_value());
  EXPECT_TRUE(empty.has_value());
  EXPECT_TRUE(from_empty_text.has_value());
  EXPECT_TRUE(from_optional.has_value());
  EXPECT_TRUE(assigned_empty_text.has_value()) << "as a std::string given to an optional";
  EXPECT_EQ(*empty, "");
  EXPECT_EQ(absent, nullopt);
  EXPECT_EQ(empty, from_empty_text);
  EXPECT_NE(absent, empty);
  EXPECT_NE(empty, absent);
  EXPECT_NE(absent, std::string());
  EXPECT_EQ(absent, std::nullopt);
  EXPECT_NE(empty, std::nullopt);
  EXPECT_EQ(std::optional<std::string>(absent), std::nullopt);
  EXPECT_EQ(std::optional<std::string>(empty), std::optional<std::string>(""));
  // Absent sorts before present, even before empty text, as in std::optional.
  EXPECT_LT(absent, empty);
  EXPECT_THROW(absent.value(), std::bad_optional_access);
  EXPECT_EQ(absent.value_or("fallback"), "fallback");
  EXPECT_EQ(empty.value_or("fallback"), "");
  // Text gives empty text for both states, so callers that must tell them apart need has_value.
  EXPECT_TRUE(absent.Text().empty());
  EXPECT_TRUE(empty.Text().empty());
}

TEST(IxoOptionalSharedStringTest, ComparesLikeAnOptionalOfText) {
  using Opt = std::optional<std::string>;
  const Opt values[] = {std::nullopt, Opt(""), Opt("a"), Opt("ab"), Opt("b")};
  for (const Opt& a : values) {
    for (const Opt& b : values) {
      SCOPED_TRACE(a.value_or("<absent>") + " / " + b.value_or("<absent>"));
      const OptionalSharedString shared_a = a;
      const OptionalSharedString shared_b = b;
      // std::optional supplies the expected answer for all 5 * 5 = 25 pairs.
      EXPECT_EQ(shared_a == shared_b, a == b);
      EXPECT_EQ(shared_a == b, a == b);
      EXPECT_EQ(shared_a < shared_b, a < b);
      // Dereferencing an absent optional is undefined, so the plain text forms are compared only
      // when b is present.
      if (b) {
        EXPECT_EQ(shared_a == *b, a == b);
        EXPECT_EQ(shared_a == std::string_view(*b), a == b);
        EXPECT_EQ(shared_a == SharedString(*b), a == b);
      }
    }
  }
}

TEST(IxoOptionalSharedStringTest, TextSharesThePresentBlock) {
  const OptionalSharedString value("space-1");
  const SharedString text = value.Text();
  EXPECT_EQ(text, "space-1");
  // One reference is held by value and one by text; back then raises the count to 3, because
  // converting either way copies no characters.
  EXPECT_EQ(value.UseCountForTesting(), 2);
  const OptionalSharedString back(text);
  EXPECT_TRUE(back.SharesWith(value));
  EXPECT_EQ(value.UseCountForTesting(), 3);
}

TEST(IxoSharedStringTest, CopiesMadeAndDroppedOnManyThreadsKeepTheCountExact) {
  const OptionalSharedString value(std::string(100, 'x'));
  constexpr int kThreads = 8;
  constexpr int kCopies = 20000;
  std::atomic<int> misreads{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&value, &misreads] {
      std::vector<OptionalSharedString> copies;
      // Room for a full batch avoids reallocation, so the references change only through push_back
      // and clear.
      copies.reserve(64);
      for (int i = 0; i < kCopies; ++i) {
        copies.push_back(value);
        // 20000 copies make 312 full batches of 64; the remaining 32 are dropped when the vector
        // is destroyed at the end of the thread.
        if (copies.size() == 64) {
          if (copies.back()->size() != 100) misreads.fetch_add(1);
          copies.clear();
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(misreads.load(), 0);
  // Read after the joins, when only value is left. A lost increment or decrement on any thread
  // would leave a different count.
  EXPECT_EQ(value.UseCountForTesting(), 1);
}

TEST(IxoSharedStringPoolTest, EqualTextsShareOneBlockAndAbsentStaysAbsent) {
  SharedStringPool pool;
  std::string text = "default-space";
  const OptionalSharedString a = pool.Intern(std::string_view(text));
  text[0] = 'X';  // the pool keeps its own bytes
  const OptionalSharedString b = pool.Intern(std::string_view("default-space"));
  const OptionalSharedString other = pool.Intern(std::string_view("other"));
  EXPECT_TRUE(a.SharesWith(b));
  EXPECT_FALSE(a.SharesWith(other));
  EXPECT_EQ(*b, "default-space");
  EXPECT_FALSE(pool.Intern(std::optional<std::string>()).has_value());
  const OptionalSharedString empty = pool.Intern(std::optional<std::string>(""));
  EXPECT_TRUE(empty.has_value());
  // A null view and a present empty string must intern to the same entry.
  EXPECT_TRUE(empty.SharesWith(pool.Intern(std::string_view())));
  // InternText draws on the same pool, so it finds the block made for "other" above.
  EXPECT_TRUE(pool.InternText("other").SharesWith(other.Text()));
  EXPECT_TRUE(pool.InternText("").empty());
}

}  // namespace
}  // namespace ixo_client
