/*
 * Checks the number, hex, trim, case, printf, split and HTML helpers against exact expected
 * results. Doubles are tested three ways: by fixed spellings, by reading random bit patterns back,
 * and by comparing digits with std::to_chars. That last test goes through SignificantDigits, which
 * reduces fixed and scientific text to the same form. The integer parsers are checked for two
 * results at once, the returned flag and the number left in the output, because a refused text
 * still writes a value. Random inputs come from fixed seeds, so a failure repeats on the next run.
 */
#include "ixo_string_util.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace ixo_client {
namespace {

// 123456789012 has decimal exponent 11 and stays plain, while 1e12 turns into "1e+12"; at the
// small end 0.000001 stays plain and 1e-7 does not. Exponents carry an explicit sign and no
// padding zeros, and negative zero keeps its sign. The literal 9007199254740993.0 is 2^53 + 1,
// which no double holds, so it rounds to ...992 before the call.
TEST(IxoDoubleToStringTest, FixedBetweenExponentsMinusSixAndElevenElseScientific) {
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1.5, "1.5"},
      {-1.5, "-1.5"},
      {100, "100"},
      {0.1, "0.1"},
      {1e11, "100000000000"},
      {123456789012.0, "123456789012"},
      {1e12, "1e+12"},
      {1.25e12, "1.25e+12"},
      {-1.25e12, "-1.25e+12"},
      {0.000001, "0.000001"},
      {0.0001234, "0.0001234"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {1e21, "1e+21"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {0.30000000000000004, "0.30000000000000004"},
      {9007199254740993.0, "9.007199254740992e+15"},
      {123.456, "123.456"},
      {2.5e-6, "0.0000025"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DoubleToString(c.value), c.expected) << c.expected;
  }
}

TEST(IxoDoubleToStringTest, RandomDoublesReadBackExactly) {
  std::mt19937_64 random(12345);
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = random();
    double value;
    // Random bits rather than random values spread the samples over the whole exponent range,
    // subnormals included.
    std::memcpy(&value, &bits, sizeof(value));
    // Infinities and NaNs are left out; a NaN would fail the comparison below even if read back,
    // as it equals nothing.
    if (!std::isfinite(value)) continue;
    const std::string text = DoubleToString(value);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
  }
}

// The significant digits of a decimal text and the power of ten of the first.
std::pair<std::string, int> SignificantDigits(const std::string& text) {
  // "0.00123" collects "000123" with point 1 and lead 3, which gives {"123", -3}; "1.23e-3" gives
  // the same pair.
  std::string digits;
  int point = 0;  // digits before the decimal point
  bool seen_point = false;
  size_t i = 0;
  // Stops at the exponent letter and leaves i there for the exponent read below. A minus sign
  // matches neither branch and is dropped.
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      seen_point = true;
    } else if (text[i] >= '0' && text[i] <= '9') {
      digits.push_back(text[i]);
      if (!seen_point) ++point;
    }
  }
  // Skips the 'e' itself; atoi accepts the sign that follows, so "+12" reads as 12.
  const int exponent = i < text.size() ? std::atoi(text.c_str() + i + 1) : 0;
  const size_t lead = digits.find_first_not_of('0');
  // Zero has no first significant digit, so its spellings all map to one fixed pair.
  if (lead == std::string::npos) return {"0", 0};
  std::string significant = digits.substr(lead);
  while (significant.size() > 1 && significant.back() == '0') significant.pop_back();
  // Dropping trailing zeros does not move the power, which depends only on point, lead and
  // exponent: "100" gives {"1", 2}, as does "1e+2".
  return {significant, point - 1 - static_cast<int>(lead) + exponent};
}

// Short decimals, integers up to 2^53 and past it, their neighbours one step
// away and random bits: the digits are the shortest that read back, and of
// those the nearest, exactly as the general shortest conversion gives them.
TEST(IxoDoubleToStringTest, DigitsAreTheShortestAndNearestThatReadBack) {
  std::mt19937_64 random(2028);
  std::vector<double> values = {0.1,    0.2,       0.3,        1.1,        2.675, 1e-7, 1e-22,
                                1e22,   4.35,      123.456,    1e15 + 0.5, 1125899906842623.5,
                                1125899906842624.5,    9007199254740991.0,  9007199254740992.0,
                                9007199254740994.0,    5e-324,     1.7976931348623157e308};
  for (int i = 0; i < 40000; ++i) {
    // Exponents 0 to 22, the powers of ten that a double holds exactly.
    const double power = std::pow(10.0, static_cast<double>(random() % 23));
    values.push_back(static_cast<double>(random() % 100000000) / power);
    // Shifting by 11 to 60 leaves at most 53 bits, so the integer converts to double without
    // rounding before the division.
    values.push_back(static_cast<double>(random() >> (11 + random() % 50)) / power);
    // Shifting by 10 to 12 leaves up to 54 bits, which takes some integers past 2^53, where
    // neighbouring doubles are 2 apart.
    values.push_back(static_cast<double>(random() >> (10 + random() % 3)));
    uint64_t bits = random();
    double any;
    std::memcpy(&any, &bits, sizeof(any));
    if (std::isfinite(any)) values.push_back(std::fabs(any));
  }
  // The count is taken before the loop because the loop appends to the same vector; without it the
  // neighbours would get neighbours too, without end.
  const size_t count = values.size();
  for (size_t i = 0; i < count; ++i) {
    values.push_back(std::nextafter(values[i], 0.0));
    // For a value above 1e308 this also steps down, so the largest double never becomes infinity.
    values.push_back(std::nextafter(values[i], 1e308));
  }
  for (double value : values) {
    // Zeros do occur here, for instance as the lower neighbour of 5e-324.
    if (!(value > 0) || !std::isfinite(value)) continue;
    char shortest[64];
    // to_chars writes no terminating NUL, so the string is built from the start and the returned
    // end pointer.
    const std::string expected(
        shortest,
        std::to_chars(shortest, shortest + sizeof(shortest), value, std::chars_format::scientific)
            .ptr);
    const std::string text = DoubleToString(value);
    // ASSERT ends the test at the first mismatch instead of reporting up to several hundred
    // thousand.
    ASSERT_EQ(SignificantDigits(expected), SignificantDigits(text))
        << text << " for " << expected;
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(value, back) << text;
  }
}

// Shared by the 32-bit and 64-bit tables, hence the wide value. It is what the output must hold
// even when ok is false.
struct IntCase {
  const char* text;
  bool ok;
  int64_t value;
};

// Leading blanks are skipped but still make the answer false, and digits before junk are kept:
// "12abc" answers false and leaves 12. Out-of-range text leaves the nearest limit.
TEST(IxoStringToIntTest, WholeTextMustBeANumberAndOverflowSaturates) {
  const IntCase cases[] = {
      {"42", true, 42},
      {" 42", false, 42},
      {"42 ", false, 42},
      {"\t\n-5", false, -5},
      {"+7", true, 7},
      {"-7", true, -7},
      {"-", false, 0},
      {"+", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"12abc", false, 12},
      {"abc", false, 0},
      {"+-1", false, 0},
      {"2147483647", true, 2147483647},
      {"2147483648", false, 2147483647},
      {"99999999999999", false, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"-2147483649", false, INT32_MIN},
      {"007", true, 7},
  };
  for (const IntCase& c : cases) {
    // No case expects 99, so an output left unwritten shows as a failure.
    int32_t value = 99;
    EXPECT_EQ(StringToInt(c.text, &value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
  }
}

TEST(IxoStringToIntTest, SixtyFourBitRangeEdges) {
  // The magnitude of INT64_MIN is one more than INT64_MAX, so it must be accepted only with its
  // minus sign. 4294967296 is 2^32 and would come out as 0 if cut to 32 bits.
  const IntCase cases[] = {
      {"9223372036854775807", true, INT64_MAX},
      {"9223372036854775808", false, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"-9223372036854775809", false, INT64_MIN},
      {"4294967296", true, 4294967296LL},
      {" 1", false, 1},
  };
  for (const IntCase& c : cases) {
    int64_t value = 99;
    EXPECT_EQ(StringToInt64(c.text, &value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

// The result is a 32-bit pattern, so "FFFFFFFF" is accepted as -1. "100000000" needs 33 bits and
// also leaves -1, so only the flag tells the two apart. Leading zeros do not count towards the
// width.
TEST(IxoHexStringToIntTest, PrefixSignWidthAndJunkRules) {
  const struct {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0x1A", true, 26},
      {"0X1a", true, 26},
      {"1a", true, 26},
      {"+ff", true, 255},
      {"0x", false, 0},
      {"0xg", false, 0},
      {"-1", false, 0},
      {"", false, 0},
      {"  ", false, 0},
      {" ff", false, 255},
      {"ffz", false, 255},
      {"FFFFFFFF", true, -1},
      {"7fffffff", true, INT32_MAX},
      {"100000000", false, -1},
      {"00000000FF", true, 255},
      {"0x00000000ffffffff", true, -1},
  };
  for (const auto& c : cases) {
    int32_t value = 99;
    EXPECT_EQ(HexStringToInt(c.text, &value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(IxoStringUtilTest, HexEncodeLowerGivesTwoDigitsPerByte) {
  // The explicit length is needed because the first byte is NUL, where a view made from the bare
  // literal would end.
  EXPECT_EQ(HexEncodeLower(std::string_view("\x00\x0f\xab\xff", 4)), "000fabff");
  EXPECT_EQ(HexEncodeLower(""), "");
}

TEST(IxoStringUtilTest, TrimHonoursPositionBitsAndSixWhitespaceCharacters) {
  const std::string_view text = " \t\n\v\f\rab c \r\n";
  EXPECT_EQ(TrimWhitespaceAscii(text, kTrimAll), "ab c");
  EXPECT_EQ(TrimWhitespaceAscii(text, kTrimLeading), "ab c \r\n");
  EXPECT_EQ(TrimWhitespaceAscii(text, kTrimTrailing), " \t\n\v\f\rab c");
  EXPECT_EQ(TrimWhitespaceAscii(text, kTrimNone), text);
  EXPECT_EQ(TrimWhitespaceAscii(" \t ", kTrimAll), "");
  // A no-break space (C2 A0) is not ASCII whitespace.
  EXPECT_EQ(TrimWhitespaceAscii("\xC2\xA0x ", kTrimAll), "\xC2\xA0x");
  std::string out = "old";
  // The answer tells whether anything was cut; the output is assigned either way, as the second
  // call shows by replacing "x" with "x ".
  EXPECT_TRUE(TrimWhitespaceAscii(" x", kTrimAll, &out));
  EXPECT_EQ(out, "x");
  EXPECT_FALSE(TrimWhitespaceAscii("x ", kTrimLeading, &out));
  EXPECT_EQ(out, "x ");
}

// The results are exactly -1, 0 or 1, and a text that is a prefix of the other sorts first.
// Letters must be folded to lower case for comparing, since folding to upper would put '[' after
// 'a'.
TEST(IxoStringUtilTest, CaseRoutinesTouchOnlyAsciiLetters) {
  EXPECT_EQ(ToLowerAscii("AbC-\xC3\x84Z"), "abc-\xC3\x84z");
  EXPECT_EQ(CompareCaseInsensitiveAscii("abc", "ABCD"), -1);
  EXPECT_EQ(CompareCaseInsensitiveAscii("b", "A"), 1);
  EXPECT_EQ(CompareCaseInsensitiveAscii("HeLLo", "hello"), 0);
  EXPECT_EQ(CompareCaseInsensitiveAscii("", ""), 0);
  EXPECT_EQ(CompareCaseInsensitiveAscii("a", "\xC3"), -1);  // bytes compare unsigned
  EXPECT_EQ(CompareCaseInsensitiveAscii("[", "a"), -1);     // '[' sorts after 'A' but before 'a'
}

TEST(IxoStringUtilTest, StringPrintfFormatsAnyLength) {
  EXPECT_EQ(StringPrintf("%d-%s-%05.1f", 42, "x", 3.14159), "42-x-003.1");
  EXPECT_EQ(StringPrintf("%lld", static_cast<long long>(INT64_MIN)), "-9223372036854775808");
  // 5002 characters with the brackets, to go well past a small fixed buffer.
  const std::string big(5000, 'q');
  EXPECT_EQ(StringPrintf("<%s>", big.c_str()), "<" + big + ">");
  EXPECT_EQ(StringPrintf("%s", ""), "");
}

TEST(IxoStringUtilTest, SplitKeepsOrDropsEmptyPiecesAndTrimsOnRequest) {
  using V = std::vector<std::string_view>;
  // Four separators make five pieces, counting the empty ones at both ends.
  EXPECT_EQ(SplitStringPieces(",a,,b,", ",", SplitWhitespace::kKeepWhitespace,
                              SplitResult::kSplitWantAll),
            (V{"", "a", "", "b", ""}));
  EXPECT_EQ(SplitStringPieces(",a,,b,", ",", SplitWhitespace::kKeepWhitespace,
                              SplitResult::kSplitWantNonEmpty),
            (V{"a", "b"}));
  EXPECT_EQ(SplitStringPieces("  one ; two  ", ";", SplitWhitespace::kTrimWhitespace,
                              SplitResult::kSplitWantAll),
            (V{"one", "two"}));
  // Trimming comes before the test for emptiness: the first piece is a single blank and is
  // dropped.
  EXPECT_EQ(SplitStringPieces(" ; x", ";", SplitWhitespace::kTrimWhitespace,
                              SplitResult::kSplitWantNonEmpty),
            (V{"x"}));
  // The separator argument is a set of characters, each of which splits by itself; an empty set
  // leaves the text whole.
  EXPECT_EQ(SplitStringPieces("a,b;c", ",;", SplitWhitespace::kKeepWhitespace,
                              SplitResult::kSplitWantAll),
            (V{"a", "b", "c"}));
  EXPECT_EQ(SplitStringPieces("a,b", "", SplitWhitespace::kKeepWhitespace,
                              SplitResult::kSplitWantAll),
            (V{"a,b"}));
  // Empty input gives no pieces at all, not one empty piece, even when empty pieces are wanted.
  EXPECT_EQ(SplitStringPieces("", ",", SplitWhitespace::kKeepWhitespace,
                              SplitResult::kSplitWantAll),
            V{});
}

TEST(IxoStringUtilTest, EscapeHtmlReplacesTheFiveSpecialCharacters) {
  // The ampersands that the replacements bring in are not escaped again: '<' becomes "&lt;", not
  // "&amp;lt;".
  EXPECT_EQ(EscapeHtml("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&#39;");
  EXPECT_EQ(EscapeHtml("plain \xC3\xA9 text"), "plain \xC3\xA9 text");
}

}  // namespace
}  // namespace ixo_client
