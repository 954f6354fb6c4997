/*
 * Checks the conversions between UTF-8 and UTF-16, from integers to decimal text and from ASCII to
 * wide text, against fixed expected values. The table tests run a list of inputs with their
 * expected results, the offset test slides broken text through a run of ASCII, and the round-trip
 * test sends the non-surrogate units from 1 to 0xFFFF through both directions. Results of decoding
 * mixed or broken UTF-8 are turned into hex before they are compared, so a mismatch can be read
 * from the failure message.
 */
#include "ixo_text_conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace ixo_client {
namespace {

constexpr wchar_t kFffd = 0xFFFD;

// Builds wide text from single UTF-16 code units, so a test can spell out lone surrogates and
// zeros: Units({0xD83D, 0xDE00}) holds two units for one emoji.
std::wstring Units(std::initializer_list<uint16_t> units) {
  std::wstring out;
  for (uint16_t u : units) out.push_back(static_cast<wchar_t>(u));
  return out;
}

std::string Hex(const std::wstring& wide) {
  std::string out;
  char buffer[8];
  for (wchar_t c : wide) {
    // The uint16_t cast limits a unit to four digits, which with the space and the terminator fill
    // 6 of the 8 bytes; a sign-extended or wider value would be cut off.
    snprintf(buffer, sizeof(buffer), "%04X ", static_cast<unsigned>(static_cast<uint16_t>(c)));
    out += buffer;
  }
  return out;
}

struct Utf8Case {
  const char* name;
  // A std::string rather than a plain pointer, so an input can carry a zero byte when it is built
  // with an explicit length.
  std::string input;
  std::wstring expected;
};

// A lead byte together with the continuations that could still begin a valid sequence counts as
// one subpart. F0 9F 41 gives one U+FFFD and then A, while in E0 80 80 the first 80 is not allowed
// after E0, so each of the three bytes gives its own U+FFFD.
TEST(IxoTextConversionTest, Utf8ToWideReplacesEachMaximalIllFormedSubpartOnce) {
  const Utf8Case cases[] = {
      {"empty", "", L""},
      {"ascii", "abc", L"abc"},
      {"embedded nul", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
      {"two byte", "\xC3\xA9", Units({0x00E9})},
      {"three byte", "\xE2\x82\xAC", Units({0x20AC})},
      {"four byte", "\xF0\x9F\x98\x80", Units({0xD83D, 0xDE00})},
      {"highest code point", "\xF4\x8F\xBF\xBF", Units({0xDBFF, 0xDFFF})},
      {"U+FFFF", "\xEF\xBF\xBF", Units({0xFFFF})},
      {"truncated three at end", "\xE2\x82", Units({kFffd})},
      {"truncated three then ascii", "\xE2\x82\x41", Units({kFffd, 'A'})},
      {"truncated four at end", "\xF0\x9F\x98", Units({kFffd})},
      {"truncated four then ascii", "\xF0\x9F\x41", Units({kFffd, 'A'})},
      {"lead alone at end", "\xC3", Units({kFffd})},
      {"lead then ascii", "\xC3\x41", Units({kFffd, 'A'})},
      {"overlong nul", "\xC0\x80", Units({kFffd, kFffd})},
      {"C1 lead", "\xC1\xBF", Units({kFffd, kFffd})},
      {"overlong three", "\xE0\x80\x80", Units({kFffd, kFffd, kFffd})},
      {"E0 lowest valid", "\xE0\xA0\x80", Units({0x0800})},
      {"surrogate code point", "\xED\xA0\x80", Units({kFffd, kFffd, kFffd})},
      {"ED highest valid", "\xED\x9F\xBF", Units({0xD7FF})},
      {"overlong four", "\xF0\x80\x80\x80", Units({kFffd, kFffd, kFffd, kFffd})},
      {"above U+10FFFF", "\xF4\x90\x80\x80", Units({kFffd, kFffd, kFffd, kFffd})},
      {"F5 lead", "\xF5\x80\x80\x80", Units({kFffd, kFffd, kFffd, kFffd})},
      {"FF byte", "\xFF", Units({kFffd})},
      {"lone continuation", "\x80", Units({kFffd})},
      {"continuations", "\x80\xBF\x80", Units({kFffd, kFffd, kFffd})},
      {"lead interrupted by lead", "\xE2\xE2\x82\xAC", Units({kFffd, 0x20AC})},
      {"four interrupted at third", "\xF0\x9F\xE2\x82\xAC", Units({kFffd, 0x20AC})},
      {"three byte interrupted by nul", std::string("\xE2\x82\0", 3), Units({kFffd, 0})},
      {"mixed", "a\xC3\xA9\xFF\xF0\x9F\x98\x80z", Units({'a', 0xE9, kFffd, 0xD83D, 0xDE00, 'z'})},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(Hex(Utf8ToWide(c.input)), Hex(c.expected)) << c.name;
  }
}

struct WideCase {
  const char* name;
  std::wstring input;
  std::string expected;
};

TEST(IxoTextConversionTest, WideToUtf8PairsSurrogatesAndReplacesLoneOnes) {
  // In the row with a high surrogate before ASCII, the literal is split ahead of the A, since a
  // hex escape takes every hex digit that follows and would swallow it.
  const WideCase cases[] = {
      {"empty", L"", ""},
      {"ascii", L"abc", "abc"},
      {"embedded nul", std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
      {"U+007F", Units({0x7F}), "\x7F"},
      {"U+0080", Units({0x80}), "\xC2\x80"},
      {"U+07FF", Units({0x7FF}), "\xDF\xBF"},
      {"U+0800", Units({0x800}), "\xE0\xA0\x80"},
      {"U+FFFF", Units({0xFFFF}), "\xEF\xBF\xBF"},
      {"pair", Units({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80"},
      {"highest pair", Units({0xDBFF, 0xDFFF}), "\xF4\x8F\xBF\xBF"},
      {"lone low", Units({0xDC00}), "\xEF\xBF\xBD"},
      {"high then ascii", Units({0xD800, 0x41}), "\xEF\xBF\xBD" "A"},
      {"high at end", Units({0x41, 0xD800}), "A\xEF\xBF\xBD"},
      {"two highs then low", Units({0xD800, 0xD83D, 0xDE00}), "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"low then high", Units({0xDC00, 0xD800}), "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const WideCase& c : cases) {
    EXPECT_EQ(WideToUtf8(c.input), c.expected) << c.name;
  }
}

TEST(IxoTextConversionTest, IllFormedBytesAmongLongAsciiRunsAreFoundAtEveryOffset) {
  const std::string ascii(24, 'x');
  // The inclusive bound gives 25 positions, from before the first x to after the last.
  for (size_t at = 0; at <= ascii.size(); ++at) {
    std::string input = ascii;
    input.insert(at, "\xE2\x82" "\xF0\x9F\x98\x80");  // truncated euro sign, then an emoji
    std::wstring expected(at, L'x');
    expected += Units({kFffd, 0xD83D, 0xDE00});
    expected.append(ascii.size() - at, L'x');
    EXPECT_EQ(Hex(Utf8ToWide(input)), Hex(expected)) << at;
    std::wstring wide(at, L'y');
    wide += Units({0xDC00});
    wide.append(ascii.size() - at, L'y');
    EXPECT_EQ(WideToUtf8(wide), std::string(at, 'y') + "\xEF\xBF\xBD" + std::string(ascii.size() - at, 'y'));
  }
}

TEST(IxoTextConversionTest, EveryBmpCodePointRoundTrips) {
  std::wstring all;
  for (uint32_t cp = 1; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    all.push_back(static_cast<wchar_t>(cp));
  }
  // EXPECT_TRUE prints only the expression when it fails, not the 63487 characters.
  EXPECT_TRUE(Utf8ToWide(WideToUtf8(all)) == all);
}

TEST(IxoTextConversionTest, IntegersPrintInDecimalIncludingExtremes) {
  EXPECT_EQ(IntToWide(0), L"0");
  EXPECT_EQ(IntToWide(7), L"7");
  EXPECT_EQ(IntToWide(-42), L"-42");
  EXPECT_EQ(IntToWide(std::numeric_limits<int32_t>::max()), L"2147483647");
  // The magnitude 2147483648 does not fit int32_t, so negating the value before printing would
  // overflow.
  EXPECT_EQ(IntToWide(std::numeric_limits<int32_t>::min()), L"-2147483648");
  EXPECT_EQ(Int64ToWide(std::numeric_limits<int64_t>::max()), L"9223372036854775807");
  EXPECT_EQ(Int64ToWide(std::numeric_limits<int64_t>::min()), L"-9223372036854775808");
  EXPECT_EQ(Int64ToWide(-1000000000000), L"-1000000000000");
}

TEST(IxoTextConversionTest, AsciiToWideKeepsEachByteValue) {
  EXPECT_EQ(AsciiToWide("a-Z~0"), L"a-Z~0");
  // The explicit length keeps the leading zero byte, at which a plain literal would end.
  EXPECT_EQ(AsciiToWide(std::string("\0\x7F", 2)), Units({0, 0x7F}));
}

}  // namespace
}  // namespace ixo_client
