/*
 * Checks the Base64, SHA-1, random and time helpers against fixed vectors, round trips and
 * statistical bounds. Each test stands alone and shares no state with the others. The Base64
 * encoder is pinned to known text first, which is what gives the later round trips through the
 * decoder their meaning. The random tests draw real random numbers, so their limits are set wide
 * enough that a chance failure is very rare.
 */
#include "ixo_encoding.h"

#include "ixo_string_util.h"
#include "ixo_windows.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <set>
#include <string>

namespace ixo_client {
namespace {

// The bytes FB FF BF split into the six-bit values 62, 63, 62, 63, which reach the last two
// letters of the alphabet, + and /. Inputs holding NUL bytes are built with an explicit length,
// since a plain literal would end at the first one.
TEST(IxoBase64Test, EncodesWithStandardAlphabetAndPadding) {
  const struct {
    std::string input;
    const char* expected;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xFB\xFF\xBF", 3), "+/+/"},
      {std::string("\0\0\0", 3), "AAAA"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(c.input), c.expected) << c.expected;
    const auto* data = reinterpret_cast<const uint8_t*>(c.input.data());
    // The string and the byte-span entry points must give the same text for the same bytes.
    EXPECT_EQ(Base64EncodeBytes(std::span<const uint8_t>(data, c.input.size())), c.expected);
  }
}

TEST(IxoBase64Test, DecodeRoundTripsEveryLengthAndByteValue) {
  std::mt19937 random(7);
  // Lengths 0 to 69 pass many times through the three remainders modulo 3, and so through no
  // padding, one = and two =. The fixed seed repeats the same bytes on each run.
  for (size_t length = 0; length < 70; ++length) {
    std::string bytes(length, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    // Starting from old text shows that decoding replaces the output instead of adding to it, also
    // for length 0.
    std::string decoded = "stale";
    ASSERT_TRUE(Base64Decode(Base64Encode(bytes), &decoded)) << length;
    EXPECT_EQ(decoded, bytes);
  }
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  std::string decoded;
  ASSERT_TRUE(Base64Decode(Base64Encode(all), &decoded));
  EXPECT_EQ(decoded, all);
}

TEST(IxoBase64Test, DecodeRejectsAnythingButStrictBase64AndKeepsTheOutput) {
  const char* rejected[] = {
      "Zg=",        // length not a multiple of four
      "Zm9",        //
      "Zm9v\nYmFy",  // line break
      "Zm9v YmFy",  // blank
      " Zm9v",      // leading blank with a valid length otherwise
      "Zm=v",       // padding in the middle
      "Zg==Zm9v",   // padding before the end
      "Z===",       // too much padding
      "====",       //
      "Zm9-",       // URL-safe alphabet
      "Zm9_",       //
      "Zm9\x80",    // non-ASCII
      "Zm9\0",      // NUL (string literal ends before it: length 3)
  };
  for (const char* text : rejected) {
    std::string out = "unchanged";
    EXPECT_FALSE(Base64Decode(text, &out)) << text;
    EXPECT_EQ(out, "unchanged") << text;
  }
  std::string out = "unchanged";
  // With the length given, the NUL is really part of the text. Four characters pass the length
  // rule, so the refusal has to come from the character itself.
  EXPECT_FALSE(Base64Decode(std::string_view("Zm9\0", 4), &out));
  EXPECT_EQ(out, "unchanged");
  // Empty text is valid Base64 for no bytes, so it succeeds and clears the output, unlike the
  // refusals above, which leave it alone.
  EXPECT_TRUE(Base64Decode("", &out));
  EXPECT_EQ(out, "");
}

// The 56-byte message leaves no room in its 64-byte block for the end marker and the length, so
// padding spills into a second block. A million bytes are exactly 15625 blocks, so there the
// padding gets a block of its own.
TEST(IxoSha1Test, MatchesStandardVectors) {
  const struct {
    std::string input;
    const char* hex;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {std::string("\0", 1), "5ba93c9db0cff93f52b521d7420e43f6eda2784f"},
  };
  for (const auto& c : cases) {
    // The digest is 20 raw bytes, not text; hex turns it into the 40 characters of the vector.
    const std::string digest = Sha1Digest(c.input);
    EXPECT_EQ(digest.size(), 20u);
    EXPECT_EQ(HexEncodeLower(digest), c.hex);
  }
}

TEST(IxoRandomTest, RandBytesGivesTheCountAskedAndVaries) {
  EXPECT_TRUE(RandBytes(0).empty());
  EXPECT_EQ(RandBytes(1).size(), 1u);
  const std::vector<uint8_t> a = RandBytes(32);
  const std::vector<uint8_t> b = RandBytes(32);
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
}

TEST(IxoRandomTest, RangeValuesStayInRangeAndCoverIt) {
  // The upper bound is exclusive, so a range of 1 leaves 0 as the one possible answer.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(RandUint64InRange(1), 0u);
  std::set<uint64_t> seen;
  // With 2000 draws the chance of missing one of the six values is below 1 in 10^150, so a gap
  // means a real fault.
  for (int i = 0; i < 2000; ++i) {
    const uint64_t v = RandUint64InRange(6);
    ASSERT_LT(v, 6u);
    seen.insert(v);
  }
  EXPECT_EQ(seen, (std::set<uint64_t>{0, 1, 2, 3, 4, 5}));
  for (int i = 0; i < 2000; ++i) ASSERT_LT(RandUint64InRange(8), 8u);
  // Just over half the 64-bit space: about half the draws are refused.
  const uint64_t big = (uint64_t{1} << 63) + 1;
  for (int i = 0; i < 200; ++i) ASSERT_LT(RandUint64InRange(big), big);
}

TEST(IxoRandomTest, SmallRangeIsNotBiased) {
  // Chi-square over 7 buckets, 70,000 draws; 6 degrees of freedom, and 37.7
  // is the 0.999999 quantile: a fair generator fails once in a million runs,
  // while a lost or doubled bucket gives thousands.
  constexpr int kBuckets = 7;
  constexpr int kDraws = 70000;
  int counts[kBuckets] = {};
  // Each bucket expects 10,000 draws. A count of 10,300 adds 300 * 300 / 10,000 = 9 to the sum, so
  // small drifts spread over several buckets also show.
  for (int i = 0; i < kDraws; ++i) ++counts[RandUint64InRange(kBuckets)];
  double chi = 0;
  const double expected = static_cast<double>(kDraws) / kBuckets;
  for (int c : counts) chi += (c - expected) * (c - expected) / expected;
  EXPECT_LT(chi, 37.7);
}

TEST(IxoRandomTest, LargeRangeIsNotSkewedTowardsLowValues) {
  // With range 3 * 2^62, plain modulo would put half the draws below 2^62
  // instead of a third.
  const uint64_t range = 3 * (uint64_t{1} << 62);
  // The 64-bit space is four quarters of 2^62. Under plain modulo the top quarter would wrap onto
  // the lowest one, giving low values two quarters out of four.
  constexpr int kDraws = 6000;
  int low = 0;
  for (int i = 0; i < kDraws; ++i) {
    const uint64_t v = RandUint64InRange(range);
    ASSERT_LT(v, range);
    if (v < (uint64_t{1} << 62)) ++low;
  }
  // One third is 2000 with a standard deviation of about 37.
  EXPECT_GT(low, 1800);
  // The limits lie more than five standard deviations from 2000, while the skewed result would be
  // near 3000.
  EXPECT_LT(low, 2200);
}

TEST(IxoRandomTest, UuidsAreVersionFourLowerCaseAndDiffer) {
  // The fixed 4 is the version digit. The group after it starts with 8, 9, a or b because the
  // variant sets its top two bits to 10.
  const std::regex pattern("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string uuid = GenerateRandomUuid();
    ASSERT_TRUE(std::regex_match(uuid, pattern)) << uuid;
    EXPECT_TRUE(seen.insert(uuid).second) << uuid;
  }
}

TEST(IxoTimeTest, CalendarFieldsConvertToMicrosSince1970) {
  int64_t micros = -1;
  ASSERT_TRUE(SystemTimeToMicros({1970, 1, 0, 1, 0, 0, 0, 0}, &micros));
  EXPECT_EQ(micros, 0);
  // The fields run year, month, day of week, day, hour, minute, second, millisecond. 29 February
  // 2000 exists because a century year divisible by 400 is a leap year.
  ASSERT_TRUE(SystemTimeToMicros({2000, 2, 3, 29, 12, 30, 15, 250}, &micros));
  EXPECT_EQ(micros, 951827415250000LL);
  // The day of week is ignored, whatever it holds.
  ASSERT_TRUE(SystemTimeToMicros({2000, 2, 6, 29, 12, 30, 15, 250}, &micros));
  EXPECT_EQ(micros, 951827415250000LL);
  // One millisecond before 1970 is -1000 microseconds, so times before the epoch come out negative
  // and are not refused.
  ASSERT_TRUE(SystemTimeToMicros({1969, 12, 0, 31, 23, 59, 59, 999}, &micros));
  EXPECT_EQ(micros, -1000);
}

TEST(IxoTimeTest, InvalidCalendarFieldsGiveFalseAndZero) {
  const UtcTimeFields invalid[] = {
      {2001, 2, 0, 29, 0, 0, 0, 0},    // not a leap year
      {2024, 4, 0, 31, 0, 0, 0, 0},    // April has 30 days
      {2024, 13, 0, 1, 0, 0, 0, 0},    //
      {2024, 0, 0, 1, 0, 0, 0, 0},     //
      {2024, 1, 0, 1, 24, 0, 0, 0},    //
      {2024, 1, 0, 1, 0, 60, 0, 0},    //
      {2024, 1, 0, 1, 0, 0, 0, 1000},  //
      {65536 + 2000, 1, 0, 1, 0, 0, 0, 0},  // would wrap to 2000 in 16 bits
      {2024, 1, 0, -1, 0, 0, 0, 0},    //
  };
  for (const UtcTimeFields& f : invalid) {
    // A failed conversion writes 0 over the old value, so a caller has to look at the result: 0 is
    // also the valid answer for the start of 1970.
    int64_t micros = 123;
    EXPECT_FALSE(SystemTimeToMicros(f, &micros)) << f.year << "-" << f.month << "-" << f.day_of_month;
    EXPECT_EQ(micros, 0);
  }
}

TEST(IxoTimeTest, NowIsCurrentAndConversionsTruncateTowardsZero) {
  const int64_t now = TimeNowMicros();
  EXPECT_GT(now, 1700000000LL * 1000000);  // after November 2023
  EXPECT_LT(now, 4102444800LL * 1000000);  // before 2100
  SYSTEMTIME st;
  GetSystemTime(&st);
  int64_t from_fields = 0;
  ASSERT_TRUE(SystemTimeToMicros({st.wYear, st.wMonth, 0, st.wDay, st.wHour, st.wMinute,
                                  st.wSecond, st.wMilliseconds},
                                 &from_fields));
  // The two clock readings are taken one after the other, so they may differ a little; five
  // seconds leaves room for a slow machine.
  EXPECT_LT(std::llabs(from_fields - now), 5000000);
  // Rounding down would give -2 here; cutting off the fraction gives -1.
  EXPECT_EQ(MicrosToMillis(-1500), -1);
  EXPECT_EQ(MicrosToMillis(1999), 1);
  EXPECT_EQ(MicrosToMillis(int64_t{1234567890123}), 1234567890);
  EXPECT_DOUBLE_EQ(MicrosToSecondsF(1500000), 1.5);
  EXPECT_DOUBLE_EQ(MicrosToSecondsF(-250000), -0.25);
}

}  // namespace
}  // namespace ixo_client
