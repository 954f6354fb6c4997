/*
 * Checks that CompactText gives back the same bytes after construction, copies, moves, assignments
 * and clearing, and that it compares correctly with other kinds of text. The tests walk through
 * kLengths and build their expected texts with TextOf, so that both storage forms and the changes
 * between them are covered. A second part runs PackedOptional through the extreme values of two
 * integer types to show that no value is mistaken for absent.
 */
#include "ixo_compact_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace ixo_client {
namespace {

// Lengths on both sides of the inline room, where the form changes.
constexpr size_t kLengths[] = {0, 1, 7, 14, 15, 16, 17, 40, 1000};

// Repeats a run of 23 characters, so TextOf(25, 'a') is 'a' to 'w' followed by "ab". Texts with
// different first characters differ at every position, which makes bytes left over from an earlier
// text show up.
std::string TextOf(size_t length, char first) {
  std::string text;
  for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char>(first + i % 23));
  return text;
}

TEST(IxoCompactTextTest, EveryLengthReadsBackThroughCopiesAndMoves) {
  for (const size_t length : kLengths) {
    SCOPED_TRACE(length);
    const std::string text = TextOf(length, 'a');
    const CompactText made(text);
    EXPECT_EQ(made.view(), text);
    EXPECT_EQ(made.size(), length);
    EXPECT_EQ(made.empty(), length == 0);
    EXPECT_EQ(made.str(), text);

    CompactText copy(made);
    EXPECT_EQ(copy.view(), text);
    CompactText moved(std::move(copy));
    EXPECT_EQ(moved.view(), text);
    EXPECT_TRUE(copy.empty());  // NOLINT: a moved-from text is empty

    CompactText assigned;
    assigned = moved;
    EXPECT_EQ(assigned.view(), text);
    // The target already holds text, so the move has to replace a value and not just fill an empty
    // object.
    CompactText taken("x");
    taken = std::move(assigned);
    EXPECT_EQ(taken.view(), text);
    EXPECT_TRUE(assigned.empty());  // NOLINT

    taken.clear();
    EXPECT_TRUE(taken.empty());
    // The original must survive whatever happened to its copies. A buffer shared between them
    // would fail here.
    EXPECT_EQ(made.view(), text);
  }
}

TEST(IxoCompactTextTest, AssigningOneFormOverTheOtherKeepsOnlyTheNewText) {
  for (const size_t from : kLengths) {
    // Goes through all 81 pairs of lengths. The second assignment returns to the first length in
    // the same object, so 40 to 7 to 40 changes the form twice.
    for (const size_t to : kLengths) {
      SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
      CompactText text(TextOf(from, 'a'));
      const std::string next = TextOf(to, 'A');
      text = next;
      EXPECT_EQ(text.view(), next);
      text.assign(TextOf(from, '0'));
      EXPECT_EQ(text.view(), TextOf(from, '0'));
    }
  }
}

TEST(IxoCompactTextTest, AssigningAPartOfItsOwnBytesKeepsThatPart) {
  for (const size_t length : kLengths) {
    // For an empty text substr(1) would throw, and for a single byte it would leave nothing to
    // compare.
    if (length < 2) continue;
    SCOPED_TRACE(length);
    const std::string text = TextOf(length, 'a');
    CompactText self(text);
    // The source view points into the object being assigned, so its bytes must be read before the
    // old storage is freed or overwritten. Length 16 gives 15 and 17 gives 16, close to where the
    // form changes.
    self.assign(self.view().substr(1));
    EXPECT_EQ(self.view(), text.substr(1));
    CompactText same(text);
    same = same;
    EXPECT_EQ(same.view(), text);
  }
}

TEST(IxoCompactTextTest, ComparesWithEveryFormOfText) {
  // The pairs cover equal texts, one text being the start of the other, and 16 bytes that differ
  // only in the last one. None holds a zero byte, so the c_str() comparison sees the full text.
  const struct {
    std::string a;
    std::string b;
    bool equal;
  } kCases[] = {
      {"", "", true},
      {"e1", "e1", true},
      {"e1", "e2", false},
      {"e1", "e10", false},
      {std::string(15, 'x'), std::string(15, 'x'), true},
      {std::string(15, 'x'), std::string(16, 'x'), false},
      {std::string(16, 'x'), std::string(15, 'x') + "y", false},
      {std::string(40, 'x'), std::string(40, 'x'), true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    const CompactText a(c.a);
    EXPECT_EQ(a == CompactText(c.b), c.equal);
    EXPECT_EQ(a == c.b, c.equal);
    EXPECT_EQ(a == std::string_view(c.b), c.equal);
    EXPECT_EQ(a == c.b.c_str(), c.equal);
  }
  // Bytes after a zero byte count too.
  EXPECT_FALSE(CompactText(std::string("a\0b", 3)) == CompactText(std::string("a\0c", 3)));
}

template <typename T>
void ExpectEveryValueKept() {
  // A packed form that reserved one of these values as its mark for absent would lose it. The
  // fallback 7 is not in the list, so value_or cannot pass by returning the wrong one of the two.
  const T kValues[] = {0, 1, -1, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()};
  for (const T value : kValues) {
    SCOPED_TRACE(value);
    PackedOptional<T> packed = value;
    ASSERT_TRUE(packed.has_value());
    EXPECT_EQ(*packed, value);
    EXPECT_EQ(packed.value_or(7), value);
    EXPECT_EQ(std::optional<T>(packed), std::optional<T>(value));
    EXPECT_TRUE(packed == std::optional<T>(value));
    EXPECT_FALSE(packed == std::nullopt);
    // Present with any value differs from absent.
    EXPECT_FALSE(packed == PackedOptional<T>());
    packed.reset();
    EXPECT_FALSE(packed.has_value());
    EXPECT_EQ(packed.value_or(7), 7);
    EXPECT_TRUE(packed == std::nullopt);
    EXPECT_EQ(std::optional<T>(packed), std::nullopt);
    EXPECT_TRUE(PackedOptional<T>(std::optional<T>(value)) == PackedOptional<T>(value));
  }
}

TEST(IxoPackedOptionalTest, KeepsEveryValueApartFromAbsent) {
  ExpectEveryValueKept<int64_t>();
  ExpectEveryValueKept<int32_t>();
  EXPECT_FALSE(PackedOptional<int64_t>(1) == PackedOptional<int64_t>(2));
  EXPECT_TRUE(PackedOptional<int64_t>() == PackedOptional<int64_t>(std::nullopt));
}

}  // namespace
}  // namespace ixo_client
