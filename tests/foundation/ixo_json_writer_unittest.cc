#include "ixo_json_writer.h"

#include "ixo_json_reader.h"
#include "ixo_string_util.h"
#include "ixo_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace ixo_client {
namespace {

using base::DictValue;
using base::ListValue;
using base::Value;

constexpr int kSkip = JsonWriteOptions::kSkipBinary;
constexpr int kIntegral = JsonWriteOptions::kIntegralDoublesAsIntegers;
constexpr int kPretty = JsonWriteOptions::kPrettyPrint;

std::string Write(const base::ValueView& view, int options = 0) {
  std::string out;
  EXPECT_TRUE(WriteJsonWithOptions(view, options, &out));
  return out;
}

struct DoubleCase {
  double value;
  const char* plain;     // written with no options
  const char* integral;  // written with kIntegralDoublesAsIntegers
};

class IxoJsonWriterDoubleTest : public testing::TestWithParam<DoubleCase> {};

TEST_P(IxoJsonWriterDoubleTest, WritesTheShortestTextMarkedAsADouble) {
  const DoubleCase& c = GetParam();
  EXPECT_EQ(c.plain, Write(Value(c.value)));
  EXPECT_EQ(c.integral, Write(Value(c.value), kIntegral));
}

const DoubleCase kDoubleCases[] = {
    {3.0, "3.0", "3"},
    {0.5, "0.5", "0.5"},
    {-0.0, "-0.0", "0"},
    {0.0, "0.0", "0"},
    {1.5, "1.5", "1.5"},
    {100.0, "100.0", "100"},
    {0.1, "0.1", "0.1"},
    {1e11, "100000000000.0", "100000000000"},
    {1e12, "1e+12", "1000000000000"},
    {1.25e12, "1.25e+12", "1250000000000"},
    {1e21, "1e+21", "1e+21"},
    {0.000001, "0.000001", "0.000001"},
    {1e-7, "1e-7", "1e-7"},
    {0.0001234, "0.0001234", "0.0001234"},
    {5e-324, "5e-324", "5e-324"},
    {-2.5e-10, "-2.5e-10", "-2.5e-10"},
    {123456789012.5, "123456789012.5", "123456789012.5"},
    {1.7976931348623157e308, "1.7976931348623157e+308",
     "1.7976931348623157e+308"},
    // 2^63 stays a double text even with kIntegralDoublesAsIntegers; -2^63 does not.
    {9223372036854775808.0, "9.223372036854776e+18",
     "9.223372036854776e+18"},
    {-9223372036854775808.0, "-9.223372036854776e+18",
     "-9223372036854775808"},
    {9007199254740992.0, "9.007199254740992e+15", "9007199254740992"},
    {-7.0, "-7.0", "-7"},
};

INSTANTIATE_TEST_SUITE_P(Cases, IxoJsonWriterDoubleTest, testing::ValuesIn(kDoubleCases));

TEST(IxoJsonWriterTest, RandomDoublesReadBackBitForBit) {
  std::mt19937_64 rng(12345);
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof(d));
    if (!std::isfinite(d)) continue;
    const std::string text = Write(Value(d));
    std::optional<Value> back = ParseJson(text, 0, kJsonDepthLimit);
    ASSERT_TRUE(back.has_value()) << text;
    ASSERT_EQ(Value::Kind::kDouble, back->kind()) << text;
    const double r = back->GetDouble();
    ASSERT_EQ(0, std::memcmp(&d, &r, sizeof(d))) << text;
  }
}

TEST(IxoJsonWriterTest, IntegersAndScalars) {
  EXPECT_EQ("-7", Write(Value(-7)));
  EXPECT_EQ("-2147483648", Write(Value(std::numeric_limits<int>::min())));
  EXPECT_EQ("2147483647", Write(Value(std::numeric_limits<int>::max())));
  EXPECT_EQ("null", Write(Value()));
  EXPECT_EQ("true", Write(Value(true)));
  EXPECT_EQ("false", Write(Value(false)));
}

TEST(IxoJsonWriterTest, DoublesAreWrittenAsDoubleToStringGivesThem) {
  std::mt19937_64 rng(777);
  std::vector<double> values;
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof(d));
    if (std::isfinite(d)) values.push_back(d);
    // Numbers documents really hold: times, counters, money, ratios.
    values.push_back(1.7e15 + static_cast<double>(rng() % 100000000000ull));
    values.push_back(static_cast<double>(static_cast<int64_t>(rng() % 2000000) - 1000000) / 8);
    values.push_back(static_cast<double>(rng() % 100000) / 100);
    values.push_back(std::ldexp(1.0, static_cast<int>(rng() % 2000) - 1000));
  }
  for (double d : values) {
    std::string expected = DoubleToString(d);
    if (expected.find_first_of(".eE") == std::string::npos) expected += ".0";
    ASSERT_EQ(expected, Write(Value(d)));
  }
}

TEST(IxoJsonWriterTest, LongTextsAndDocumentsComeOutWhole) {
  // Escapes, non-ASCII and plain runs repeated well past any buffering.
  const std::string piece = "caf\xC3\xA9 <b> \"q\"\n\xE2\x80\xA8 plain text run ";
  const std::string piece_out = "caf\xC3\xA9 \\u003Cb> \\\"q\\\"\\n\\u2028 plain text run ";
  std::string text, expected = "\"";
  for (int i = 0; i < 5000; ++i) {
    text += piece;
    expected += piece_out;
  }
  expected += "\"";
  EXPECT_EQ(expected, Write(Value(std::string_view(text))));
  // Appended after what the string held.
  std::string appended = "held before:";
  EscapeJsonString(text, &appended);
  EXPECT_EQ("held before:" + expected, appended);

  ListValue list;
  std::string expected_list = "[";
  for (int i = 0; i < 20000; ++i) {
    const std::string s = piece.substr(0, static_cast<size_t>(i) % piece.size());
    list.Append(s);
    std::string escaped;
    EscapeJsonString(s, &escaped);
    if (i) expected_list += ",";
    expected_list += escaped;
  }
  expected_list += "]";
  EXPECT_EQ(expected_list, Write(list));
}

// Output past the writer's own buffer is kept in chunks and joined at the
// end: members of every length, so chunks end inside keys, values,
// separators and indentation, come out whole and in order.
TEST(IxoJsonWriterTest, LargeOutputsComeOutWholeAcrossTheWritersChunks) {
  DictValue dict;
  std::string compact = "{", pretty = "{\r\n";
  for (int i = 0; i < 6000; ++i) {
    char key[16];
    std::snprintf(key, sizeof(key), "k%05d", i);
    const std::string value(static_cast<size_t>(i % 41), static_cast<char>('a' + i % 26));
    dict.Set(key, value);
    if (i) {
      compact += ",";
      pretty += ",\r\n";
    }
    compact += "\"" + std::string(key) + "\":\"" + value + "\"";
    pretty += "   \"" + std::string(key) + "\": \"" + value + "\"";
  }
  compact += "}";
  pretty += "\r\n}\r\n";
  EXPECT_EQ(compact, Write(dict));
  EXPECT_EQ(pretty, Write(dict, kPretty));

  // Indentation runs of up to 450 spaces, over and over.
  constexpr int kDepth = 150;
  Value chain(1);
  for (int d = 0; d < kDepth; ++d) {
    DictValue outer;
    outer.Set("a", std::move(chain));
    chain = Value(std::move(outer));
  }
  std::function<std::string(int)> expected_chain = [&](int level) -> std::string {
    if (level == kDepth) return "1";
    return "{\r\n" + std::string(3 * static_cast<size_t>(level + 1), ' ') + "\"a\": " +
           expected_chain(level + 1) + "\r\n" + std::string(3 * static_cast<size_t>(level), ' ') +
           "}";
  };
  EXPECT_EQ(expected_chain(0) + "\r\n", Write(chain, kPretty));

  // Literals one after another, nothing between them that makes room first,
  // shifted so that some straddle each chunk's end.
  for (size_t shift = 0; shift < 8; ++shift) {
    ListValue literals;
    literals.Append(std::string(shift, 's'));
    std::string expected_literals = "[\"" + std::string(shift, 's') + "\"";
    for (int i = 0; i < 30000; ++i) {
      const int pick = (i * 7 + i / 5) % 3;
      literals.Append(pick == 0 ? Value() : Value(pick == 1));
      expected_literals += pick == 0 ? ",null" : pick == 1 ? ",true" : ",false";
    }
    expected_literals += "]";
    EXPECT_EQ(expected_literals, Write(literals)) << "shifted by " << shift;
  }
}

struct EscapeCase {
  const char* name;
  std::string input;
  std::string output;  // with quotes
};

class IxoJsonWriterEscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(IxoJsonWriterEscapeTest, EscapesExactlyTheListedCharacters) {
  const EscapeCase& c = GetParam();
  EXPECT_EQ(c.output, Write(Value(std::string_view(c.input)))) << c.name;
  std::string appended = "x";
  EscapeJsonString(c.input, &appended);
  EXPECT_EQ("x" + c.output, appended) << c.name;
}

const std::string kFffd = "\xEF\xBF\xBD";

const EscapeCase kEscapeCases[] = {
    {"short escapes", "\b\t\n\f\r\"\\", "\"\\b\\t\\n\\f\\r\\\"\\\\\""},
    {"less-than", "a<b", "\"a\\u003Cb\""},
    {"line separators", "\xE2\x80\xA8\xE2\x80\xA9", "\"\\u2028\\u2029\""},
    {"neighbour of line separators kept", "\xE2\x80\xA7\xE2\x80\xAA",
     "\"\xE2\x80\xA7\xE2\x80\xAA\""},
    {"control characters upper-case hex", std::string("\x00\x01\x1F\x0B", 4),
     "\"\\u0000\\u0001\\u001F\\u000B\""},
    {"unescaped slash del gt amp", "/\x7F>&", "\"/\x7F>&\""},
    {"non-ascii kept", "\xC3\xA9\xF0\x9F\x98\x80", "\"\xC3\xA9\xF0\x9F\x98\x80\""},
    {"overlong becomes two replacements", "\xC0\x80", "\"" + kFffd + kFffd + "\""},
    {"truncated sequence then ascii", "\xE2\x82" "A", "\"" + kFffd + "A\""},
    {"truncated at end", "a\xF0\x9F\x98", "\"a" + kFffd + "\""},
    {"encoded surrogate", "\xED\xA0\x80", "\"" + kFffd + kFffd + kFffd + "\""},
    {"empty", "", "\"\""},
};

INSTANTIATE_TEST_SUITE_P(Cases, IxoJsonWriterEscapeTest, testing::ValuesIn(kEscapeCases));

// Plain runs are scanned many bytes at a time: each case, after 0..40 plain
// bytes and before 40..0 more, comes out the same as on its own.
TEST_P(IxoJsonWriterEscapeTest, EscapesTheSameAtEveryOffsetOfALongString) {
  const EscapeCase& c = GetParam();
  const std::string inner = c.output.substr(1, c.output.size() - 2);
  for (size_t offset = 0; offset <= 40; ++offset) {
    const std::string before(offset, 'a');
    const std::string after(40 - offset, 'b');
    const std::string want = "\"" + before + inner + after + "\"";
    EXPECT_EQ(want, Write(Value(before + c.input + after))) << c.name << " at " << offset;
    DictValue keyed;
    keyed.Set(before + c.input + after, 1);
    EXPECT_EQ("{" + want + ":1}", Write(keyed)) << c.name << " at " << offset;
  }
}

// The escaping rules applied one character at a time, to hold the writer's
// block-at-a-time scan against.
std::string EscapedByTheRules(std::string_view text) {
  static const char kUpperHex[] = "0123456789ABCDEF";
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  std::string out = "\"";
  size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      switch (c) {
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '<': out += "\\u003C"; break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out += kUpperHex[c >> 4];
            out += kUpperHex[c & 15];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
    } else if (c == 0xE0) {
      need = 2, lo = 0xA0;
    } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
      need = 2;
    } else if (c == 0xED) {
      need = 2, hi = 0x9F;
    } else if (c == 0xF0) {
      need = 3, lo = 0x90;
    } else if (c >= 0xF1 && c <= 0xF3) {
      need = 3;
    } else if (c == 0xF4) {
      need = 3, hi = 0x8F;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    size_t k = 1;
    for (; k <= need; ++k) {
      if (i + k >= n || p[i + k] < lo || p[i + k] > hi) break;
      lo = 0x80, hi = 0xBF;
    }
    if (k <= need) {
      out += "\xEF\xBF\xBD";  // the lead and the continuation bytes valid so far
      i += k;
      continue;
    }
    if (c == 0xE2 && p[i + 1] == 0x80 && (p[i + 2] == 0xA8 || p[i + 2] == 0xA9)) {
      out += p[i + 2] == 0xA8 ? "\\u2028" : "\\u2029";
    } else {
      out.append(text.substr(i, need + 1));
    }
    i += need + 1;
  }
  return out + "\"";
}

std::string Escaped(std::string_view text) {
  std::string out;
  EscapeJsonString(text, &out);
  return out;
}

// Every byte value, alone and with plain text before and after it of every
// length a short string has, so it falls in each place of a block and of
// the overlapping halves a short tail is tested in.
TEST(IxoJsonWriterTest, EveryByteValueAtEveryPlaceOfAShortString) {
  for (int b = 0; b < 256; ++b) {
    for (size_t before = 0; before < 20; ++before) {
      for (size_t after : {0, 1, 2, 3, 4, 5, 7, 8, 11, 12, 15, 16, 17, 31}) {
        std::string text(before, 'a');
        text += static_cast<char>(b);
        text.append(after, 'z');
        ASSERT_EQ(EscapedByTheRules(text), Escaped(text))
            << "byte " << b << " after " << before << ", before " << after;
      }
    }
  }
}

// Sequences of two to four bytes, whole, cut short or ill-formed, at every
// place of strings up to three blocks long, the end included.
TEST(IxoJsonWriterTest, MultiByteSequencesAtEveryPlace) {
  const char* const kSequences[] = {
      "\xC3\xA9",         "\xDF\xBF",         "\xE0\xA0\x80",     "\xE0\x9F\xBF",
      "\xE2\x80\xA8",     "\xE2\x80\xA9",     "\xE2\x80\xAA",     "\xED\x9F\xBF",
      "\xED\xA0\x80",     "\xEF\xBF\xBF",     "\xF0\x9F\x98\x80", "\xF0\x8F\xBF\xBF",
      "\xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xC0\x80",         "\xC1\xBF",
      "\xF5\x80\x80\x80", "\xE2\x82",         "\xF0\x9F\x98",     "\xF0\x9F",
      "\x80",             "\xBF\xBF",         "\xC3",             "\xE2\x28\xA1"};
  for (const char* sequence : kSequences) {
    for (size_t length = 0; length <= 48; ++length) {
      for (size_t at = 0; at <= length; ++at) {
        std::string text(at, 'p');
        text += sequence;
        text.append(length - at, 'q');
        ASSERT_EQ(EscapedByTheRules(text), Escaped(text))
            << "sequence " << testing::PrintToString(std::string(sequence)) << " at " << at
            << " of " << length;
      }
    }
  }
}

// Every lead byte with every byte after it, and the three-byte and four-byte
// leads with every third byte after the second bytes where the ranges of
// well-formed text begin and end, each followed by continuation bytes and
// a block of plain text, alone and after another: text is copied as it
// is only where each byte is allowed.
TEST(IxoJsonWriterTest, EveryLeadWithEveryFollowingByte) {
  const std::string block(16, 'p');
  auto check = [&](const std::string& sequence) {
    for (const std::string& before : {std::string(), block}) {
      const std::string text = before + sequence + "\x80\x80" + block;
      ASSERT_EQ(EscapedByTheRules(text), Escaped(text))
          << testing::PrintToString(text);
    }
  };
  for (int lead = 0x80; lead < 0x100; ++lead) {
    for (int second = 0; second < 0x100; ++second) {
      check({static_cast<char>(lead), static_cast<char>(second)});
    }
  }
  const int kSecondEdges[] = {0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xA7, 0xA8, 0xA9, 0xAA, 0xBF, 0xC0};
  for (int lead = 0xE0; lead <= 0xF4; ++lead) {
    for (int second : kSecondEdges) {
      for (int third = 0; third < 0x100; ++third) {
        check({static_cast<char>(lead), static_cast<char>(second), static_cast<char>(third)});
      }
    }
  }
}

// Long strings, written in stretches: every control character, every byte
// that cannot start a sequence and a random mix of escapes, characters and
// plain runs, so sequences and escapes fall across the stretches' ends; as
// values and as keys.
TEST(IxoJsonWriterTest, LongStringsOfEscapesComeOutAsTheRulesSay) {
  std::string controls;
  for (int i = 0; i < 12000; ++i) controls += static_cast<char>(i % 32);
  const std::string invalid(9000, static_cast<char>(0xFF));
  const std::string separators = [] {
    std::string s;
    for (int i = 0; i < 3000; ++i) s += "\xE2\x80\xA8";
    return s;
  }();
  const char* const kPieces[] = {"\n",       "\"",           "\\",       "<",   "\x01", "\x7F",
                                 "\xC3\xA9", "\xE4\xB8\x9C", "\xE2\x80\xA9", "\xF0\x9F\x98\x80",
                                 "\xC0",     "\xF0\x9F",     "plain text run ",  "ab",  "/"};
  std::mt19937 rng(84);
  std::string mixed;
  while (mixed.size() < 70000) mixed += kPieces[rng() % std::size(kPieces)];
  const std::string* const kTexts[] = {&controls, &invalid, &separators, &mixed};
  for (const std::string* text : kTexts) {
    const std::string want = EscapedByTheRules(*text);
    EXPECT_EQ(want, Escaped(*text));
    EXPECT_EQ(want, Write(Value(std::string_view(*text))));
    DictValue keyed;
    keyed.Set(*text, Value());
    EXPECT_EQ("{" + want + ":null}", Write(keyed));
  }
}

// Escaped text past the writer's own buffer: a string's escapes are written
// into room asked for ahead, which a chunk may not have left. Each class of
// text, from text that comes out as it went in to text that comes out six
// times as long, is written as lists whose text ends on every side of the
// buffer's and the first chunks' edges and far past them, as values and as
// keys, compact and pretty, alone and appended after what a string held:
// each comes out as the rules say.
TEST(IxoJsonWriterTest, EscapedTextOfEveryClassComesOutWholeAcrossTheWritersChunks) {
  struct TextClass {
    const char* name;
    std::string piece;
  };
  const TextClass kClasses[] = {
      {"plain", "plain text run "},
      {"short escapes", "\n\t\"\\"},
      {"controls", std::string("\x00\x01\x1F\x0B", 4)},
      {"less-than", "<<<<"},
      {"line separators", "\xE2\x80\xA8\xE2\x80\xA9"},
      {"non-ascii", "caf\xC3\xA9 \xE4\xB8\x9C\xF0\x9F\x98\x80"},
      {"ill-formed", "\xC0\x80\xFF\xED\xA0\x80"},
  };
  // Output lengths about the buffer's edge (16 KB), the first chunks' edges
  // (64 KB each) and many chunks on.
  const size_t kLengths[] = {16 * 1024 - 40, 16 * 1024 + 3,  64 * 1024 - 7, 64 * 1024 + 1,
                             80 * 1024 + 5,  144 * 1024 + 9, 600 * 1024};
  for (const TextClass& c : kClasses) {
    const std::string escaped = EscapedByTheRules(c.piece);
    const std::string escaped_inner = escaped.substr(1, escaped.size() - 2);
    for (size_t length : kLengths) {
      // Strings of 1 to 37 pieces until the text is about `length` long.
      ListValue list;
      DictValue dict;
      std::string compact = "[", pretty = "[ ";
      for (size_t i = 0; compact.size() < length; ++i) {
        std::string text, inner;
        for (size_t k = 0; k <= i % 37; ++k) {
          text += c.piece;
          inner += escaped_inner;
        }
        text += std::to_string(i);
        inner += std::to_string(i);
        if (i) {
          compact += ",";
          pretty += ", ";
        }
        compact += "\"" + inner + "\"";
        pretty += "\"" + inner + "\"";
        list.Append(text);
        dict.Set(text, static_cast<int>(i));
      }
      compact += "]";
      pretty += " ]\r\n";
      ASSERT_EQ(compact, Write(list)) << c.name << ", about " << length;
      ASSERT_EQ(pretty, Write(list, kPretty)) << c.name << ", about " << length;
      // Keys come out in their order, which the counter at their end does
      // not always give: the expected text is built from the object's order.
      std::string in_order = "{";
      for (const auto& [key, member] : dict) {
        if (in_order.size() > 1) in_order += ",";
        in_order += EscapedByTheRules(key) + ":" + std::to_string(member.GetInt());
      }
      in_order += "}";
      ASSERT_EQ(in_order, Write(dict)) << c.name << ", about " << length;

      std::string one_string;
      for (const Value& element : list) one_string += element.GetString();
      std::string appended = "held before:";
      EscapeJsonString(one_string, &appended);
      ASSERT_EQ("held before:" + EscapedByTheRules(one_string), appended)
          << c.name << ", about " << length;
    }
  }
}

TEST(IxoJsonWriterTest, MembersComeOutInKeyOrderWithEscapedKeys) {
  DictValue dict;
  dict.Set("z", 1);
  dict.Set("a<", 2);
  dict.Set("M", 3);
  EXPECT_EQ("{\"M\":3,\"a\\u003C\":2,\"z\":1}", Write(dict));
}

// The writer steps through each object's tree itself: objects of every size
// up to several levels of tree, their members set in every order, come out
// whole and in key order, on their own and inside a list.
TEST(IxoJsonWriterTest, ObjectsOfEverySizeAndShapeComeOutInKeyOrder) {
  std::mt19937 random(11);
  auto key = [](int k) {
    char text[8];
    std::snprintf(text, sizeof(text), "k%03d", k);
    return std::string(text);
  };
  for (int members = 0; members <= 70; ++members) {
    std::string expected = "{";
    for (int k = 0; k < members; ++k) {
      if (k) expected += ',';
      expected += "\"" + key(k) + "\":" + std::to_string(k);
    }
    expected += '}';
    for (const char* order : {"ascending", "descending", "shuffled"}) {
      std::vector<int> keys(members);
      for (int k = 0; k < members; ++k) keys[k] = k;
      if (order[0] == 'd') std::reverse(keys.begin(), keys.end());
      if (order[0] == 's') std::shuffle(keys.begin(), keys.end(), random);
      DictValue dict;
      for (int k : keys) dict.Set(key(k), k);
      EXPECT_EQ(expected, Write(dict)) << members << " members, " << order;
      ListValue list;
      list.Append(std::move(dict));
      list.Append(1);
      EXPECT_EQ("[" + expected + ",1]", Write(list)) << members << " members, " << order;
    }
  }
}

TEST(IxoJsonWriterTest, CompactNestedContainers) {
  DictValue dict;
  ListValue list;
  list.Append(1);
  list.Append(DictValue());
  list.Append(ListValue());
  list.Append("s");
  dict.Set("l", std::move(list));
  dict.Set("o", DictValue());
  EXPECT_EQ("{\"l\":[1,{},[],\"s\"],\"o\":{}}", Write(dict));
}

TEST(IxoJsonWriterTest, PrettyObjectWithIntegerAndList) {
  DictValue dict;
  dict.Set("a", 1);
  ListValue list;
  list.Append(1);
  list.Append(2);
  dict.Set("b", std::move(list));
  EXPECT_EQ("{\r\n   \"a\": 1,\r\n   \"b\": [ 1, 2 ]\r\n}\r\n", Write(dict, kPretty));
}

TEST(IxoJsonWriterTest, PrettyNestingIndentsObjectsAndKeepsArraysOnOneLine) {
  DictValue inner;
  inner.Set("x", true);
  DictValue in_list;
  in_list.Set("y", Value());
  ListValue list;
  list.Append(std::move(in_list));
  list.Append(ListValue());
  DictValue root;
  root.Set("e", DictValue());
  root.Set("i", std::move(inner));
  root.Set("l", std::move(list));
  const std::string expected =
      "{\r\n"
      "   \"e\": {\r\n"
      "   },\r\n"
      "   \"i\": {\r\n"
      "      \"x\": true\r\n"
      "   },\r\n"
      "   \"l\": [ {\r\n"
      "      \"y\": null\r\n"
      "   }, [  ] ]\r\n"
      "}\r\n";
  EXPECT_EQ(expected, Write(root, kPretty));
  EXPECT_EQ("{\r\n}\r\n", Write(DictValue(), kPretty));
  EXPECT_EQ("[  ]\r\n", Write(ListValue(), kPretty));
  EXPECT_EQ("5\r\n", Write(Value(5), kPretty));
}

TEST(IxoJsonWriterTest, BinaryFailsUnlessSkippedAndThenLeavesNoTrace) {
  DictValue dict;
  dict.Set("a", 1);
  dict.Set("b", Value(Value::BlobStorage{1}));
  dict.Set("c", 2);
  std::string out;
  EXPECT_FALSE(WriteJson(dict, &out));
  // The other members are still written; callers must not use the text.
  EXPECT_NE(std::string::npos, out.find("\"c\":2"));
  EXPECT_FALSE(WriteJsonToString(dict, kJsonDepthLimit).has_value());
  EXPECT_EQ("{\"a\":1,\"c\":2}", Write(dict, kSkip));

  DictValue only;
  only.Set("b", Value(Value::BlobStorage{}));
  EXPECT_EQ("{}", Write(only, kSkip));
  EXPECT_EQ("{\r\n}\r\n", Write(only, kSkip | kPretty));

  ListValue list;
  list.Append(Value(Value::BlobStorage{1}));
  list.Append(1);
  list.Append(Value(Value::BlobStorage{1}));
  list.Append(2);
  EXPECT_EQ("[1,2]", Write(list, kSkip));
  EXPECT_FALSE(WriteJsonWithOptions(list, 0, &out));

  // A binary root fails without skipping; skipped, it leaves no text but
  // the pretty line break, and the write succeeds.
  Value root(Value::BlobStorage{1, 2});
  struct RootCase {
    int options;
    bool ok;
    const char* text;
  };
  for (const RootCase& c : {RootCase{0, false, ""}, RootCase{kPretty, false, ""},
                            RootCase{kSkip, true, ""}, RootCase{kSkip | kPretty, true, "\r\n"}}) {
    EXPECT_EQ(c.ok, WriteJsonWithOptions(root, c.options, &out)) << c.options;
    EXPECT_EQ(c.text, out) << c.options;
    const std::optional<std::string> text =
        WriteJsonWithOptionsToString(root, c.options, kJsonDepthLimit);
    EXPECT_EQ(c.ok, text.has_value()) << c.options;
    if (text) {
      EXPECT_EQ(c.text, *text) << c.options;
    }
  }
}

ListValue NestedLists(size_t count) {
  ListValue list;
  for (size_t i = 1; i < count; ++i) {
    ListValue outer;
    outer.Append(std::move(list));
    list = std::move(outer);
  }
  return list;
}

// `count` containers nested around the scalar 1 (just the scalar for 0).
Value Nested(size_t count, bool dicts) {
  Value value(1);
  for (size_t i = 0; i < count; ++i) {
    if (dicts) {
      DictValue outer;
      outer.Set("k", std::move(value));
      value = Value(std::move(outer));
    } else {
      ListValue outer;
      outer.Append(std::move(value));
      value = Value(std::move(outer));
    }
  }
  return value;
}

TEST(IxoJsonWriterTest, DepthLimitFailureKeepsPartialTextAndSparesScalars) {
  std::string out;
  EXPECT_FALSE(WriteJson(NestedLists(201), &out));
  // Partial text stays in the output of the bool forms.
  EXPECT_EQ(std::string(199, '['), out.substr(0, 199));
  EXPECT_FALSE(WriteJsonWithOptionsToString(DictValue(), kPretty, 0).has_value());
  EXPECT_EQ(std::optional<std::string>("7"), WriteJsonToString(Value(7), 0));
}

// The writer must never produce text the reader refuses at the same limit:
// both count the root container as depth 1 and admit a container only while
// its depth is below the limit; a scalar inside the deepest one is fine.
TEST(IxoJsonWriterTest, WriterAndReaderAcceptTheSameNestingAtEveryLimit) {
  for (size_t limit : {kJsonDepthLimit, size_t{2}, size_t{1}}) {
    for (size_t count : {limit - 1, limit, limit + 1}) {
      for (bool dicts : {false, true}) {
        SCOPED_TRACE(testing::Message() << "limit " << limit << ", " << count
                                        << (dicts ? " objects" : " arrays"));
        const Value value = Nested(count, dicts);
        // The text as a writer without a practical limit gives it.
        const std::optional<std::string> text = WriteJsonToString(value, 100000);
        ASSERT_TRUE(text.has_value());
        const std::optional<Value> read = ParseJson(*text, 0, limit);
        const std::optional<std::string> written = WriteJsonToString(value, limit);
        EXPECT_EQ(count < limit, written.has_value());
        EXPECT_EQ(count < limit, read.has_value());
        if (written && read) {
          EXPECT_EQ(*text, *written);
          EXPECT_TRUE(*read == value);
        }
      }
    }
  }
}

// Runs `body` on a thread with a 1 MiB stack; its result, or nothing when the
// thread did not finish it (Wine ends a thread that overflows its stack).
std::optional<bool> RunOnSmallStack(const std::function<bool()>& body) {
  struct Call {
    const std::function<bool()>* body;
    std::optional<bool> result;
    static DWORD WINAPI Run(void* param) {
      Call* call = static_cast<Call*>(param);
      call->result = (*call->body)();
      return 0;
    }
  } call{&body, std::nullopt};
  HANDLE thread = CreateThread(nullptr, 1024 * 1024, &Call::Run, &call,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) return std::nullopt;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return call.result;
}

TEST(IxoJsonWriterTest, FarTooDeepValueFailsAtTheLimitOnASmallStack) {
  for (bool dicts : {false, true}) {
    for (int options : {0, kPretty}) {
      SCOPED_TRACE(testing::Message() << (dicts ? "objects" : "arrays") << ", options "
                                      << options);
      Value deep = Nested(20000, dicts);
      std::string out;
      const std::optional<bool> written =
          RunOnSmallStack([&] { return WriteJsonWithOptions(deep, options, &out); });
      ASSERT_TRUE(written.has_value()) << "the write overflowed the stack";
      EXPECT_FALSE(*written);
      // Writing stopped where the limit is, not deeper.
      EXPECT_EQ(kJsonDepthLimit - 1,
                static_cast<size_t>(std::count(out.begin(), out.end(), dicts ? '{' : '[')));
      // Freeing such a value must not overflow the stack either.
      const std::optional<bool> freed = RunOnSmallStack([&] {
        deep = Value();
        return true;
      });
      EXPECT_TRUE(freed.has_value()) << "freeing the value overflowed the stack";
    }
  }
}

TEST(IxoJsonWriterTest, OutputIsClearedFirst) {
  std::string out = "stale";
  EXPECT_TRUE(WriteJson(Value(1), &out));
  EXPECT_EQ("1", out);
}

TEST(IxoJsonWriterTest, WrittenTextReadsBackEqual) {
  std::optional<Value> v = ParseJson(
      R"({"id":"x\u2028<","n":[1,-2.5,1e+300,null,true,{"deep":{"k":""}}],"z":-0.0})", 0,
      kJsonDepthLimit);
  ASSERT_TRUE(v.has_value());
  for (int options : {0, kPretty}) {
    std::string text = Write(*v, options);
    std::optional<Value> back = ParseJson(text, 0, kJsonDepthLimit);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_TRUE(*back == *v) << text;
  }
}

}  // namespace
}  // namespace ixo_client
