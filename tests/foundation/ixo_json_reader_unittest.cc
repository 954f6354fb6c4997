/*
 * Checks the JSON reader from the outside, by giving ParseJson and ParseJsonDict a text, a set of
 * option bits and a depth limit, then looking at whether a value came back and what it holds.
 * Small grammar, string and number cases stand in tables that parameterised fixtures run row by
 * row. The plain tests build larger texts in loops and compare the result with a reference made
 * alongside: std::from_chars for numbers, DictValue::Set for objects, a hand-built string for
 * escapes. Tests share only constants, so they can run in any order, and the random ones seed
 * their own generator.
 */
#include "ixo_json_reader.h"
#include "ixo_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace base::internal {
// ixo_json_value.cc: the checked blocks handed out and not yet freed.
size_t CheckedMemberBlocksInUseForTesting();
}  // namespace base::internal

namespace ixo_client {
namespace {

using base::Value;
using Kind = base::Value::Kind;

// Short names keep the table rows readable. A row passes them as its options, joined with | where
// it needs two, and 0 means the plain grammar.
constexpr int kTrailing = JsonParseOptions::kTrailingCommas;
constexpr int kReplace = JsonParseOptions::kReplaceInvalid;
constexpr int kComments = JsonParseOptions::kComments;
constexpr int kVt = JsonParseOptions::kVerticalTabEscape;
constexpr int kHex = JsonParseOptions::kHexEscapes;
constexpr int kRaw = JsonParseOptions::kRawLineBreaks;
// Sets the six lowest option bits. The rows that use it all expect a refusal, so they show that
// turning the options on does not let the text through.
constexpr int kAllOptions = 0x3F;

// One row of the grammar table. It records only whether the text is read or refused; the value
// that comes out is checked by the string and number tables further down.
struct AcceptCase {
  const char* name;
  // A std::string and not a char pointer, because some rows hold a NUL byte. Those rows give the
  // length by hand, as in std::string("[1,\0 2]", 7), since the plain literal would stop at the
  // NUL.
  std::string text;
  int options;
  bool accepted;
};

// The fixture holds no state; it exists so that GoogleTest can run the test body once for each
// row.
class IxoJsonReaderAcceptTest : public testing::TestWithParam<AcceptCase> {};

// The comparison goes both ways: a row fails when valid text is refused and also when invalid text
// is read.
TEST_P(IxoJsonReaderAcceptTest, AcceptsExactlyTheGrammarOfItsOptions) {
  const AcceptCase& c = GetParam();
  EXPECT_EQ(c.accepted, ParseJson(c.text, c.options, kJsonDepthLimit).has_value())
      << c.name << ": " << c.text;
}

// Many rows come in pairs, the same text with the option off and on, which ties the difference to
// that one option. Literals such as "\xC2\xA0" "1" are split because a C++ hex escape takes in
// every hex digit that follows it, so the 1 would otherwise become part of the escape.
const AcceptCase kAcceptCases[] = {
    // Plain RFC 8259.
    {"object", R"({"a":[1,2.5,-3e2,true,false,null,"s"],"b":{}})", 0, true},
    {"scalar root", "5", 0, true},
    {"string root", "\"x\"", 0, true},
    {"whitespace around", " \t\r\n[ 1 , 2 ]\n ", 0, true},
    {"empty text", "", 0, false},
    {"whitespace only", "  \n", 0, false},
    {"lone bom", "\xEF\xBB\xBF", 0, false},
    {"bom then object", "\xEF\xBB\xBF{}", 0, true},
    {"bom in the middle", "[\xEF\xBB\xBF 1]", 0, false},
    {"utf16 bom", "\xFF\xFE{}", 0, false},
    {"form feed is not whitespace", "\f1", 0, false},
    {"no-break space is not whitespace", "\xC2\xA0" "1", 0, false},
    {"two roots", "1 2", 0, false},
    {"stray after root", "{} x", 0, false},
    {"truex", "truex", 0, false},
    {"literal then space in array", "[true ]", 0, true},
    {"capital literal", "True", 0, false},
    {"short literal", "nul", 0, false},
    {"unclosed array", "[1,2", 0, false},
    {"unclosed object", "{\"a\":1", 0, false},
    {"missing colon", "{\"a\" 1}", 0, false},
    {"unquoted key", "{a:1}", 0, false},
    {"single quotes", "['a']", 0, false},
    {"number key", "{1:1}", 0, false},
    {"empty key", "{\"\":1}", 0, true},
    {"missing comma", "[1 2]", 0, false},
    {"extra closing brace", "{\"a\":1}}", 0, false},
    {"extra closing bracket", "[1]]", 0, false},
    {"mismatched brackets", "[1}", 0, false},
    {"number then letters", "123abc", 0, false},
    {"minus in array", "[-]", 0, false},
    {"dot before exponent", "0.e1", 0, false},
    {"exponent without digits after fraction", "1.5e", 0, false},
    {"minus zero exponent", "-0e0", 0, true},
    {"upper-case exponent", "1E6", 0, true},
    {"minus infinity", "-Infinity", 0, false},
    {"escaped key", "{\"\\u00e9\":1}", 0, true},
    {"nul outside string", std::string("[1,\0 2]", 7), kAllOptions, false},
    {"double comma", "[1,,2]", 0, false},
    {"unclosed string", "\"abc", 0, false},
    // Trailing commas.
    {"trailing comma array default", "[1,2,]", 0, false},
    {"trailing comma array option", "[1,2,]", kTrailing, true},
    {"trailing comma object default", "{\"a\":1,}", 0, false},
    {"trailing comma object option", "{\"a\":1 , }", kTrailing, true},
    {"lone comma array", "[,]", kAllOptions, false},
    {"lone comma object", "{,}", kAllOptions, false},
    {"two trailing commas", "[1,,]", kTrailing, false},
    // Comments.
    {"line comment at end default", "1 // c", 0, false},
    {"line comment at end option", "1 // c", kComments, true},
    {"line comment before value", "// c\n[1]", kComments, true},
    {"block comment inside", "[1, /* two */ 2]", kComments, true},
    {"unclosed block comment", "1 /* c", kComments, false},
    {"slash star slash is open", "1 /*/", kComments, false},
    {"lone slash at end", "1 /", kComments, false},
    {"slash then other byte", "1 /x", kComments, false},
    {"block comment default", "/**/1", 0, false},
    {"comments between object tokens", "{\"a\" /*c*/ : /*d*/ 1 // e\n}", kComments, true},
    {"comment after trailing comma", "[1, /* x */ ]", kComments | kTrailing, true},
    {"comment inside string is text", "\"// no\"", 0, true},
    // Numbers.
    {"leading zero", "01", 0, false},
    {"two zeros", "00", 0, false},
    {"leading zero before fraction", "00.5", 0, false},
    {"fraction then bare exponent sign", "1.0e+", 0, false},
    {"negative leading zero", "-01", 0, false},
    {"trailing dot", "1.", 0, false},
    {"leading dot", ".5", 0, false},
    {"plus sign", "+1", 0, false},
    {"exponent without digits", "1e", 0, false},
    {"exponent sign without digits", "1e+", 0, false},
    {"lone minus", "-", 0, false},
    {"minus then space", "- 1", 0, false},
    {"hexadecimal", "0x10", 0, false},
    {"infinity", "Infinity", kAllOptions, false},
    {"nan", "NaN", kAllOptions, false},
    {"huge exponent", "1e400", 0, false},
    {"huge negative number", "-1e400", 0, false},
    {"huge exponent plus", "1E+400", 0, false},
    {"overlong fraction underflow without exponent",
     "0." + std::string(400, '0') + "1", 0, false},
    {"zero with huge negative exponent", "0e-400", 0, true},
    // Strings: escapes and raw bytes.
    {"vertical tab escape default", "\"\\v\"", 0, false},
    {"vertical tab escape option", "\"\\v\"", kVt, true},
    {"hex escape default", "\"\\x41\"", 0, false},
    {"hex escape option", "\"\\x41\"", kHex, true},
    {"hex escape one digit", "\"\\x4\"", kHex, false},
    {"unknown escape", "\"\\a\"", kAllOptions, false},
    {"short unicode escape", "\"\\u12\"", kAllOptions, false},
    {"non-hex unicode escape", "\"\\u12G4\"", kAllOptions, false},
    {"raw tab", "\"a\tb\"", kAllOptions, false},
    {"raw lf default", "\"a\nb\"", 0, false},
    {"raw lf option", "\"a\nb\"", kRaw, true},
    {"raw cr option", "\"a\rb\"", kRaw, true},
    {"raw control byte", std::string("\"a\x01" "b\""), kAllOptions, false},
    {"raw nul byte", std::string("\"a\0b\"", 5), kAllOptions, false},
    {"raw del", "\"\x7F\"", 0, true},
    {"lone low surrogate default", "\"\\uDE00\"", 0, false},
    {"lone high surrogate default", "\"\\uD800\"", 0, false},
    {"high surrogate then short escape", "\"\\uD800\\u12\"", kReplace, false},
    {"overlong two-byte", "\"\xC0\x80\"", 0, false},
    {"overlong three-byte", "\"\xE0\x80\xAF\"", 0, false},
    {"overlong four-byte", "\"\xF0\x80\x80\xAF\"", 0, false},
    {"encoded surrogate", "\"\xED\xA0\x80\"", 0, false},
    {"above U+10FFFF", "\"\xF4\x90\x80\x80\"", 0, false},
    {"lead F5", "\"\xF5\x80\x80\x80\"", 0, false},
    {"lone continuation", "\"\x80\"", 0, false},
    {"truncated sequence", "\"\xE2\x82\"", 0, false},
    {"max code point", "\"\xF4\x8F\xBF\xBF\"", 0, true},
    {"three-byte", "\"\xE2\x82\xAC\"", 0, true},
    {"ill-formed outside string", "\xC3\xA9", kReplace, false},
};

// No name generator is passed, so GoogleTest numbers the instances by their place in the table. A
// row put in the middle renumbers those after it, and the row's own name appears in the failure
// message.
INSTANTIATE_TEST_SUITE_P(Cases, IxoJsonReaderAcceptTest, testing::ValuesIn(kAcceptCases));

// One row for strings that must be read. Refused strings belong in the grammar table, as the test
// here stops at once when no value comes back.
struct StringCase {
  const char* name;
  std::string text;  // one JSON string literal
  int options;
  // The expected bytes in UTF-8, without the quotation marks. It may hold a NUL, as in the "nul
  // escape" row, where the length 3 is given so that the b after the NUL counts.
  std::string decoded;
};

class IxoJsonReaderStringTest : public testing::TestWithParam<StringCase> {};

// The kind is asserted before GetString is called, so a value of another kind ends the test with a
// clear message instead of reaching the accessor.
TEST_P(IxoJsonReaderStringTest, DecodesToTheExactBytes) {
  const StringCase& c = GetParam();
  std::optional<Value> v = ParseJson(c.text, c.options, kJsonDepthLimit);
  ASSERT_TRUE(v.has_value()) << c.name;
  ASSERT_EQ(Kind::kString, v->kind()) << c.name;
  EXPECT_EQ(c.decoded, v->GetString()) << c.name;
}

// U+FFFD in UTF-8, the bytes that stand for a replaced part. It must stay above the tables that
// use it: objects at namespace scope in one source file are initialised from top to bottom, and
// the rows copy this string while they are built.
const std::string kFffd = "\xEF\xBF\xBD";

const StringCase kStringCases[] = {
    {"simple escapes", R"("\"\\\/\b\f\n\r\t")", 0, "\"\\/\b\f\n\r\t"},
    {"unicode escape either case", R"("\u00e9\u00C9")", 0, "\xC3\xA9\xC3\x89"},
    {"nul escape", R"("a\u0000b")", 0, std::string("a\0b", 3)},
    {"two-byte boundary", R"("\u007F\u0080\u07FF\u0800")", 0,
     "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80"},
    {"surrogate pair", R"("\uD83D\uDE00")", 0, "\xF0\x9F\x98\x80"},
    {"lone low surrogate replaced", R"("\uDE00")", kReplace, kFffd},
    {"lone high surrogate at end replaced", R"("\uD800")", kReplace, kFffd},
    {"high surrogate then text replaced", R"("\uD800x")", kReplace, kFffd + "x"},
    {"high surrogate then non-low escape consumed", R"("\uD800\u0041")", kReplace, kFffd},
    {"two high surrogates give one replacement", R"("\uD800\uD800")", kReplace, kFffd},
    {"vertical tab", R"("\v")", kVt, "\v"},
    {"hex escape", R"("\x41\xff")", kHex, "A\xC3\xBF"},
    {"raw line breaks kept", "\"a\r\nb\"", kRaw, "a\r\nb"},
    {"overlong replaced per byte", "\"\xC0\x80\"", kReplace, kFffd + kFffd},
    {"truncated three-byte then ascii", "\"\xE2\x82" "A\"", kReplace, kFffd + "A"},
    {"encoded surrogate", "\"\xED\xA0\x80\"", kReplace, kFffd + kFffd + kFffd},
    {"F4 90 is two parts", "\"\xF4\x90\x80\x80\"", kReplace, kFffd + kFffd + kFffd + kFffd},
    {"F0 80 is two parts", "\"\xF0\x80\x80\"", kReplace, kFffd + kFffd + kFffd},
    {"lead FF", "\"\xFF" "a\"", kReplace, kFffd + "a"},
    {"broken four-byte keeps its valid prefix as one part", "\"\xF0\x9F\x98" "x\"", kReplace,
     kFffd + "x"},
    {"valid multibyte kept", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"", 0,
     "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"del and slash kept", "\"\x7F/\"", 0, "\x7F/"},
};

INSTANTIATE_TEST_SUITE_P(Cases, IxoJsonReaderStringTest, testing::ValuesIn(kStringCases));

// Strings are scanned many bytes at a time; a byte that needs attention must
// be found wherever it falls in a run, and a run ending just before the end of
// the text must be read to its last byte. Each case sits after 0..40 plain
// bytes and before 40..0 more, in a string value, in a key and as the root.
struct SpecialByteCase {
  const char* name;
  std::string raw;  // as written between the quotation marks
  // Option bits for all three texts the test builds from this row: the root string, the member
  // value and the key.
  int options;
  bool accepted;
  // Left empty in the rows that expect a refusal, where the test moves on before comparing it.
  std::string decoded;
};

class IxoJsonReaderSpecialByteTest : public testing::TestWithParam<SpecialByteCase> {};

// Only the position of the special bytes changes from one round to the next; the plain bytes
// always add up to 40. At offset 0 the special bytes follow the opening quotation mark, and at
// offset 40 they stand right before the closing one.
TEST_P(IxoJsonReaderSpecialByteTest, IsFoundAtEveryOffsetOfALongString) {
  const SpecialByteCase& c = GetParam();
  for (size_t offset = 0; offset <= 40; ++offset) {
    const std::string before(offset, 'a');
    const std::string after(40 - offset, 'b');
    const std::string literal = "\"" + before + c.raw + after + "\"";
    const std::string want = before + c.decoded + after;
    // The same literal is read as the root, as a member's value and as a key, since a string can
    // be handled differently in each place. All three must agree on whether it is accepted.
    std::optional<Value> root = ParseJson(literal, c.options, kJsonDepthLimit);
    std::optional<Value> member = ParseJson("{\"k\":" + literal + "}", c.options, kJsonDepthLimit);
    std::optional<base::DictValue> keyed =
        ParseJsonDict("{" + literal + ":1}", c.options, kJsonDepthLimit);
    ASSERT_EQ(c.accepted, root.has_value()) << c.name << " at " << offset;
    ASSERT_EQ(c.accepted, member.has_value()) << c.name << " at " << offset;
    ASSERT_EQ(c.accepted, keyed.has_value()) << c.name << " at " << offset;
    // For a refused row the three results are empty, so nothing below may be dereferenced.
    if (!c.accepted) continue;
    EXPECT_EQ(want, root->GetString()) << c.name << " at " << offset;
    const std::string* value = member->GetDict().FindString("k");
    ASSERT_NE(nullptr, value) << c.name << " at " << offset;
    EXPECT_EQ(want, *value) << c.name << " at " << offset;
    // One member is expected, so begin() is that member and its key can be compared byte for byte,
    // NUL and non-ASCII bytes included.
    ASSERT_EQ(1u, keyed->size()) << c.name << " at " << offset;
    EXPECT_EQ(want, keyed->begin()->first) << c.name << " at " << offset;
  }
}

// What follows the special bytes changes with the offset as well. The cut sequence E6 9D is
// followed by a b in most rounds and by the closing quotation mark at offset 40, and must give a
// single U+FFFD in both.
const SpecialByteCase kSpecialByteCases[] = {
    {"escape", "\\n", 0, true, "\n"},
    {"escaped quotation mark", "\\\"", 0, true, "\""},
    {"escaped backslash", "\\\\", 0, true, "\\"},
    {"surrogate pair escape", "\\uD83D\\uDE00", 0, true, "\xF0\x9F\x98\x80"},
    {"raw control byte", "\x1F", 0, false, ""},
    {"raw nul byte", std::string(1, '\0'), 0, false, ""},
    {"raw line break refused", "\n", 0, false, ""},
    {"raw line break allowed", "\n", kRaw, true, "\n"},
    {"space", " ", 0, true, " "},
    {"del", "\x7F", 0, true, "\x7F"},
    {"two-byte", "\xC3\xA9", 0, true, "\xC3\xA9"},
    {"three-byte", "\xE6\x9D\xB1", 0, true, "\xE6\x9D\xB1"},
    {"four-byte", "\xF0\x9F\x98\x80", 0, true, "\xF0\x9F\x98\x80"},
    {"lone continuation byte", "\x80", 0, false, ""},
    {"overlong", "\xC0\xAF", 0, false, ""},
    {"overlong replaced", "\xC0\xAF", kReplace, true, kFffd + kFffd},
    {"truncated sequence replaced", "\xE6\x9D", kReplace, true, kFffd},
    {"encoded surrogate", "\xED\xA0\x80", 0, false, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, IxoJsonReaderSpecialByteTest,
                         testing::ValuesIn(kSpecialByteCases));

// One row for a number that must be read with no options set. The kind is part of the expectation,
// because 1 and 1.0 are equal as doubles but are kept differently.
struct NumberCase {
  const char* text;
  Kind kind;
  double value;  // compared exactly, sign of zero included
};

class IxoJsonReaderNumberTest : public testing::TestWithParam<NumberCase> {};

// GetDouble is called for integers too, so one comparison serves both kinds. The signbit check is
// needed because -0.0 == 0.0 holds, and the value comparison alone would let a lost minus sign
// pass.
TEST_P(IxoJsonReaderNumberTest, ConvertsToTheRightKindAndValue) {
  const NumberCase& c = GetParam();
  std::optional<Value> v = ParseJson(c.text, 0, kJsonDepthLimit);
  ASSERT_TRUE(v.has_value()) << c.text;
  ASSERT_EQ(c.kind, v->kind()) << c.text;
  const double got = v->GetDouble();
  EXPECT_EQ(c.value, got) << c.text;
  EXPECT_EQ(std::signbit(c.value), std::signbit(got)) << c.text;
}

// A token without fraction or exponent becomes an int when it fits 32 bits, so 2147483647 is an
// int and 2147483648 a double. The exception is -0, which must be a double because an int has no
// negative zero. In the rounding rows, 9007199254740993 is 2^53 + 1, halfway between two doubles,
// and goes to the even neighbour ending in 992; the one ending in 995 goes up to 996.
const NumberCase kNumberCases[] = {
    {"0", Kind::kInt, 0},
    {"-0", Kind::kDouble, -0.0},
    {"2147483647", Kind::kInt, 2147483647.0},
    {"-2147483648", Kind::kInt, -2147483648.0},
    {"2147483648", Kind::kDouble, 2147483648.0},
    {"-2147483649", Kind::kDouble, -2147483649.0},
    {"9223372036854775807", Kind::kDouble, 9223372036854775807.0},
    {"9223372036854775808", Kind::kDouble, 9223372036854775808.0},
    {"123456789012345678901234567890", Kind::kDouble, 1.2345678901234568e29},
    {"1.0", Kind::kDouble, 1.0},
    {"1e2", Kind::kDouble, 100.0},
    {"1.5E3", Kind::kDouble, 1500.0},
    {"-0.0", Kind::kDouble, -0.0},
    {"0.1", Kind::kDouble, 0.1},
    {"1e-400", Kind::kDouble, 0.0},
    {"-1e-400", Kind::kDouble, -0.0},
    {"0e-400", Kind::kDouble, 0.0},
    {"1e-310", Kind::kDouble, 1e-310},
    {"4.9406564584124654e-324", Kind::kDouble, 4.9406564584124654e-324},
    {"1.7976931348623157e308", Kind::kDouble, 1.7976931348623157e308},
    // Correct rounding: halfway case between two doubles rounds to even.
    {"9007199254740993", Kind::kDouble, 9007199254740992.0},
    {"2.2250738585072011e-308", Kind::kDouble, 2.2250738585072011e-308},
    {"1e308", Kind::kDouble, 1e308},
    {"1e-320", Kind::kDouble, 1e-320},
    {"-9007199254740993", Kind::kDouble, -9007199254740992.0},
    {"0.30000000000000004", Kind::kDouble, 0.30000000000000004},
    {"1.7000924193805970e+15", Kind::kDouble, 1700092419380597.0},
    {"123456789012345678", Kind::kDouble, 123456789012345678.0},
    {"999999999999999999", Kind::kDouble, 1e18},
    {"-999999999999999999", Kind::kDouble, -1e18},
    {"1234567890123456789", Kind::kDouble, 1234567890123456789.0},
    // The longest integers read without the general conversion, and the
    // first ones past them, which would overflow 64 bits.
    {"9999999999999999999", Kind::kDouble, 9999999999999999999.0},
    {"-9999999999999999999", Kind::kDouble, -9999999999999999999.0},
    {"18446744073709551615", Kind::kDouble, 18446744073709551615.0},
    {"18446744073709551616", Kind::kDouble, 18446744073709551616.0},
    {"99999999999999999999", Kind::kDouble, 1e20},
    // Short decimals, and exponents at the edges of the exact powers of ten.
    {"4.35", Kind::kDouble, 4.35},
    {"2.5e-3", Kind::kDouble, 0.0025},
    {"0.1e1", Kind::kDouble, 1.0},
    {"10e-1", Kind::kDouble, 1.0},
    {"1e22", Kind::kDouble, 1e22},
    {"1e23", Kind::kDouble, 1e23},
    {"9007199254740992e22", Kind::kDouble, 9007199254740992e22},
    {"9007199254740992e-22", Kind::kDouble, 9007199254740992e-22},
    {"0.000000000000000000001", Kind::kDouble, 1e-21},
    {"1e-22", Kind::kDouble, 1e-22},
    {"1e-23", Kind::kDouble, 1e-23},
    {"0.0000", Kind::kDouble, 0.0},
    {"-0.0e10", Kind::kDouble, -0.0},
    {"-0e-400", Kind::kDouble, -0.0},
    {"1e0000000000000000000000001", Kind::kDouble, 10.0},
    {"1e-0000000000000000000000001", Kind::kDouble, 0.1},
    {"1e-100000", Kind::kDouble, 0.0},
    // Integral values written with a fraction: the digits decide the rounding.
    {"1700000000000001.0", Kind::kDouble, 1700000000000001.0},
    {"1700000000000001.000000", Kind::kDouble, 1700000000000001.0},
    {"9007199254740993.0", Kind::kDouble, 9007199254740992.0},
    {"9007199254740995.00", Kind::kDouble, 9007199254740996.0},
    {"9007199254740992.5", Kind::kDouble, 9007199254740992.0},
    {"900719925474099.35", Kind::kDouble, 900719925474099.35},
    {"12345678901234567890e-5", Kind::kDouble, 123456789012345.67890},
};

INSTANTIATE_TEST_SUITE_P(Cases, IxoJsonReaderNumberTest, testing::ValuesIn(kNumberCases));

// Tokens of every shape (integer digits, a fraction, an exponent, leading and
// trailing zeros, up to 22 digits) read exactly as the general decimal
// conversion reads them, sign of zero included.
TEST(IxoJsonReaderTest, NumberTokensOfEveryShapeReadAsTheGeneralConversion) {
  // The fixed seed and the plain use of % give the same tokens on each run, so a token that fails
  // once can be met again.
  std::mt19937_64 random(84);
  // Makes n random digits. With nonzero_first the first one is 1 to 9, which the integer part
  // needs because the grammar refuses a leading zero such as 01.
  auto digits = [&random](size_t n, bool nonzero_first) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
      s.push_back(static_cast<char>('0' + (i == 0 && nonzero_first ? 1 + random() % 9 : random() % 10)));
    }
    return s;
  };
  for (int i = 0; i < 100000; ++i) {
    std::string token = random() % 4 == 0 ? "-" : "";
    // About one token in six gets the integer part 0, the one case where a zero may come first;
    // the others get 1 to 19 digits.
    const size_t integer = random() % 6 == 0 ? 0 : 1 + random() % 19;
    token += integer == 0 ? "0" : digits(integer, true);
    if (random() % 3 != 0) {
      token += "." + digits(1 + random() % 20, false);
      // Some fractions get one to four further zeros. They leave the value as it is but lengthen
      // the digits, so 1.5 and 1.5000 must read as the same double.
      if (random() % 4 == 0) token += std::string(1 + random() % 4, '0');
    }
    if (random() % 2 == 0) {
      token += random() % 2 ? "e" : "E";
      // Gives -30 to 30. With at most 19 digits before the point and 24 after it, no token comes
      // near the limits of a double, so every one must be accepted and from_chars cannot report a
      // value out of range.
      const int exponent = static_cast<int>(random() % 61) - 30;
      if (exponent < 0) {
        token += "-";
      } else if (random() % 2) {
        token += "+";
      }
      // The sign was written just above, so only the magnitude goes here. Zero can appear as e0 or
      // e+0.
      token += std::to_string(exponent < 0 ? -exponent : exponent);
    }
    double expected = 0;
    // The reference result: from_chars rounds to the nearest double and keeps the minus of a
    // negative zero.
    std::from_chars(token.data(), token.data() + token.size(), expected);
    std::optional<Value> v = ParseJson(token, 0, kJsonDepthLimit);
    ASSERT_TRUE(v.has_value()) << token;
    const double got = v->GetDouble();
    // Compares the bits and not the values, so a result one step off or a zero with the wrong sign
    // fails.
    ASSERT_EQ(0, std::memcmp(&expected, &got, sizeof(got)))
        << token << " read as " << got << ", not " << expected;
  }
}

// Numbers inside a document, of every length of digits before and after the
// point, end at their last digit whatever follows: a delimiter, an exponent,
// or a byte that makes the text invalid, the bytes next to the digits ('/'
// and ':') included.
TEST(IxoJsonReaderTest, NumbersInsideADocumentEndAtTheirLastDigit) {
  // What stands after the number in the array. The number itself is made in the loops, so each
  // follower meets each pairing of digit counts, apart from the one skipped below.
  struct Follower {
    const char* name;
    const char* after;  // the text after the number, up to the closing bracket
    const char* exponent;  // the part of `after` that belongs to the number
    bool accepted;
  };
  // For the digits 12 the row "exponent" gives [12e2], whose first element is 1200, and "a minus"
  // gives [12-1], which is refused. The "line break" row puts more digits after the comma, and
  // none of them may end up in the first number.
  const Follower kFollowers[] = {
      {"comma", ",7]", "", true},          {"close", "]", "", true},
      {"space", " ]", "", true},           {"line break", "\n,12345678]", "", true},
      {"exponent", "e2]", "e2", true},     {"negative exponent", "E-3,0]", "E-3", true},
      {"a letter", "x]", "", false},       {"a minus", "-1]", "", false},
      {"the byte below '0'", "/]", "", false}, {"the byte above '9'", ":]", "", false},
      {"a second point", ".5]", "", false},
  };
  std::mt19937_64 random(21);
  // The first digit is never 0. The integer part needs that, and the fraction gets it too because
  // it uses the same helper.
  auto digits = [&random](size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
      s.push_back(static_cast<char>('0' + (i == 0 ? 1 + random() % 9 : random() % 10)));
    }
    return s;
  };
  for (const Follower& f : kFollowers) {
    for (size_t integer = 1; integer <= 24; ++integer) {
      // Fraction lengths run 0, 1, 2 up to 10, then 15 and 20, which covers each short length
      // without making the test slow.
      for (size_t fraction = 0; fraction <= 20; fraction += (fraction < 10 ? 1 : 5)) {
        // A second point is only wrong after a fraction; before one it starts it.
        if (std::string_view(f.after).substr(0, 1) == "." && fraction == 0) continue;
        // Makes the number negative whenever the two lengths add up to a multiple of three, so the
        // minus sign moves across the lengths without doubling the number of texts.
        std::string token = (integer + fraction) % 3 == 0 ? "-" : "";
        token += digits(integer);
        if (fraction > 0) token += "." + digits(fraction);
        const std::string text = "[" + token + f.after;
        const std::optional<Value> read = ParseJson(text, 0, kJsonDepthLimit);
        ASSERT_EQ(f.accepted, read.has_value()) << f.name << ": " << text;
        if (!f.accepted) continue;
        // The number as the reader should see it: the digits plus the part of the follower that
        // still belongs to it. For [12E-3,0] that is 12E-3, without the comma and what comes
        // after.
        const std::string number = token + f.exponent;
        double expected = 0;
        std::from_chars(number.data(), number.data() + number.size(), expected);
        // Only the first element is compared; the others, where there are any, exist to stand next
        // to it.
        const double got = read->GetList()[0].GetDouble();
        ASSERT_EQ(0, std::memcmp(&expected, &got, sizeof(got)))
            << f.name << ": " << text << " read as " << got << ", not " << expected;
      }
    }
  }
}

// A 1 with 400 zeros and e-1 stands for 1e399, past the largest double. With the exponent written
// negative the expected result is zero, while 1e400 is refused in the grammar table, so the sign
// of the exponent decides between the two.
TEST(IxoJsonReaderTest, OverflowWrittenWithNegativeExponentGivesZero) {
  std::optional<Value> v = ParseJson("1" + std::string(400, '0') + "e-1", 0, kJsonDepthLimit);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(0.0, v->GetDouble());
}

// Exponents too long to keep whole, after fractions long enough to bring
// the value back near one: the token's own value decides, read or refused.
TEST(IxoJsonReaderTest, LongExponentsAfterLongFractionsReadAsTheWholeToken) {
  // The 1 stands at decimal place 99991, so the exponents in the table add to -99991: e100009
  // gives 1e18 and e99995 gives 1e4. Judging by the exponent alone would give the wrong answer for
  // those rows.
  const std::string zeros = "0." + std::string(99990, '0') + "1";  // 1e-99991
  const struct {
    std::string exponent;
    bool accepted;
  } kCases[] = {
      {"e1000000", false},  // 1e900009
      {"e1000009", false},  // 1e900018
      {"e100009", true},    // 1e18
      {"e9999999", false},
      {"e99995", true},     // 1e4, every digit kept
      {"e100000", true},    // 1e9
      {"e-1000000", true},  // underflow written negative: zero
  };
  for (const auto& c : kCases) {
    const std::string token = zeros + c.exponent;
    const std::optional<Value> read = ParseJson(token, 0, kJsonDepthLimit);
    ASSERT_EQ(c.accepted, read.has_value()) << c.exponent;
    if (!c.accepted) continue;
    double expected = 0;
    const std::from_chars_result converted =
        std::from_chars(token.data(), token.data() + token.size(), expected);
    // Among the accepted rows only e-1000000 leaves the range of a double, and it does so
    // downwards, so zero is the right expectation whatever from_chars left in the variable.
    if (converted.ec == std::errc::result_out_of_range) expected = 0.0;
    const double got = read->GetDouble();
    EXPECT_EQ(0, std::memcmp(&expected, &got, sizeof(got)))
        << c.exponent << " read as " << got << ", not " << expected;
  }
}

// Puts all the opening characters first and then all the closing ones, so Nested(2, '[', ']')
// gives [[]].
std::string Nested(size_t count, char open, char close) {
  return std::string(count, open) + std::string(count, close);
}

// The counts 199 and 200 are written out, so they hold only for the present value of
// kJsonDepthLimit and must change with it. Arrays and objects count alike: 199 nested objects are
// read, and one array around them makes the 200th container and is refused.
TEST(IxoJsonReaderTest, DepthLimitAllowsOneFewerContainerThanTheLimit) {
  EXPECT_TRUE(ParseJson(Nested(199, '[', ']'), 0, kJsonDepthLimit).has_value());
  EXPECT_FALSE(ParseJson(Nested(200, '[', ']'), 0, kJsonDepthLimit).has_value());
  std::string objects;
  for (int i = 0; i < 199; ++i) objects += "{\"k\":";
  objects += "1";
  for (int i = 0; i < 199; ++i) objects += "}";
  EXPECT_TRUE(ParseJson(objects, 0, kJsonDepthLimit).has_value());
  EXPECT_FALSE(ParseJson("[" + objects + "]", 0, kJsonDepthLimit).has_value());
  // A scalar may sit below the deepest container.
  EXPECT_TRUE(ParseJson(std::string(199, '[') + "1" + std::string(199, ']'), 0, kJsonDepthLimit)
                  .has_value());
}

// The same rule at its lower end: a limit of n allows n - 1 containers inside each other. A limit
// of 2 takes [1] but not [[]], and 0 acts like 1, with scalars still read.
TEST(IxoJsonReaderTest, LimitOfOneOrZeroAcceptsOnlyScalarRoots) {
  EXPECT_TRUE(ParseJson("5", 0, 1).has_value());
  EXPECT_FALSE(ParseJson("[]", 0, 1).has_value());
  EXPECT_FALSE(ParseJson("{}", 0, 1).has_value());
  EXPECT_TRUE(ParseJson("\"s\"", 0, 0).has_value());
  EXPECT_FALSE(ParseJson("[]", 0, 0).has_value());
  EXPECT_TRUE(ParseJson("[1]", 0, 2).has_value());
  EXPECT_FALSE(ParseJson("[[]]", 0, 2).has_value());
}

// The depth limit has to stop the reader within the first few hundred brackets. A reader that
// called itself once per bracket with no such limit would run out of stack on a million of them.
TEST(IxoJsonReaderTest, VeryDeepInputFailsWithoutCrashing) {
  EXPECT_FALSE(ParseJson(std::string(1000000, '['), 0, kJsonDepthLimit).has_value());
}

// The key c first holds an object and then a number, so the later value must replace the earlier
// one even when the kind changes. The loop joins the keys in iteration order, which must be sorted
// although b comes first in the text.
TEST(IxoJsonReaderTest, DuplicateKeyKeepsTheLastValueAndKeysComeOutSorted) {
  std::optional<base::DictValue> d =
      ParseJsonDict(R"({"b":1,"a":1,"a":2,"c":{"x":1},"c":3})", 0, kJsonDepthLimit);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(3u, d->size());
  EXPECT_EQ(std::optional<int>(2), d->FindInt("a"));
  EXPECT_EQ(std::optional<int>(3), d->FindInt("c"));
  std::string order;
  for (const auto& [key, value] : *d) order += key;
  EXPECT_EQ("abc", order);
}

// Objects whose keys come in any order, long enough to be read by sorting
// their members: the result is what storing every member in text order with
// Set gives, a repeated key keeping its last value wherever the repeats
// stand, keys spelled with escapes, sharing long prefixes, holding NUL or
// non-ASCII bytes included, and objects nested in such objects.
TEST(IxoJsonReaderTest, ObjectsWithKeysInAnyOrderReadAsMembersSetInTextOrder) {
  // Seeds both the keys and the shuffles, so repeated runs of one build see the same objects.
  std::mt19937_64 random(7);
  const std::string kKeyShapes[] = {"k", "common.prefix.", "\u00e9", "z", "\u0000", "\u00ff",
                                    "A", "k\\\"q"};
  struct Shape {
    const char* name;
    // Number of members written to the text. The finished object can have fewer, since repeated
    // keys fall together.
    size_t members;
    // 0 ascending, 1 descending, 2 random, 3 ascending then random, 4 random
    // behind one prefix of eight bytes
    int order;
  };
  const Shape kShapes[] = {{"15 random", 15, 2},  {"16 descending", 16, 1}, {"17 random", 17, 2},
                           {"40 ascending", 40, 0}, {"40 late", 40, 3},    {"1000 random", 1000, 2},
                           {"300 descending", 300, 1}, {"5000 random", 5000, 2},
                           {"5000 behind one prefix", 5000, 4}};
  for (const Shape& shape : kShapes) {
    std::vector<std::string> keys;  // as spelled in the text
    for (size_t i = 0; i < shape.members; ++i) {
      // The number after the prefix is drawn from about half as many values as there are members,
      // 0 to 7 for 15 members, so that repeated keys turn up in the longer objects.
      keys.push_back(kKeyShapes[random() % std::size(kKeyShapes)] + std::to_string(random() % (shape.members / 2 + 1)));
    }
    if (shape.order == 0 || shape.order == 3) std::sort(keys.begin(), keys.end());
    // Sorting through reverse iterators leaves the vector in descending order.
    if (shape.order == 1) std::sort(keys.rbegin(), keys.rend());
    if (shape.order == 2 || shape.order == 4) std::shuffle(keys.begin(), keys.end(), random);
    if (shape.order == 4) {
      // With eight equal bytes in front, a comparison that looks only at the first eight bytes of
      // a key sees no difference and has to go on to the rest.
      for (std::string& key : keys) key = "samepref" + key;
    }
    // Keeps the first 20 keys in ascending order and mixes the rest, so the order breaks only part
    // of the way through. A shape with this order needs at least 20 members, or the iterator would
    // run past the end.
    if (shape.order == 3) std::shuffle(keys.begin() + 20, keys.end(), random);
    std::string text = "{";
    base::DictValue expected;
    for (size_t i = 0; i < keys.size(); ++i) {
      if (i) text += ",";
      // The expected object needs the key as it reads after decoding, while the text needs it as
      // spelled. Reading the key alone as a string gives the first from the second.
      std::optional<Value> decoded_key = ParseJson("\"" + keys[i] + "\"", 0, kJsonDepthLimit);
      ASSERT_TRUE(decoded_key.has_value()) << keys[i];
      text += "\"" + keys[i] + "\":";
      if (i % 5 == 4) {
        // A nested object out of order, itself long enough to be sorted.
        text += "{";
        base::DictValue inner;
        for (int m = 0; m < 20; ++m) {
          // 7 and 20 share no factor, so the twenty keys are all different and come out of order:
          // n0, n7, n14, n1, n8 and so on.
          const std::string inner_key = "n" + std::to_string((m * 7) % 20);
          text += (m ? ",\"" : "\"") + inner_key + "\":" + std::to_string(m);
          inner.Set(inner_key, m);
        }
        text += "}";
        expected.Set(decoded_key->GetString(), std::move(inner));
      } else {
        // The member's position is its value, so when a key is repeated the value tells which of
        // the repeats was kept.
        text += std::to_string(i);
        expected.Set(decoded_key->GetString(), static_cast<int>(i));
      }
    }
    text += "}";
    std::optional<base::DictValue> got = ParseJsonDict(text, 0, kJsonDepthLimit);
    ASSERT_TRUE(got.has_value()) << shape.name;
    EXPECT_TRUE(*got == expected) << shape.name;
    // The keys are also compared as sequences, so the order in which the members are visited must
    // match too.
    std::vector<std::string> got_keys;
    std::vector<std::string> expected_keys;
    for (const auto& [key, value] : *got) got_keys.push_back(key);
    for (const auto& [key, value] : expected) expected_keys.push_back(key);
    EXPECT_EQ(expected_keys, got_keys) << shape.name;
  }
}

// Objects of every size around where an object keeps its members in itself,
// in one block or on the heap, each with members that are objects of every
// such size in turn, keys ascending, descending or with one repeated: each
// reads as Set in text order gives it, and every truncation of the text
// fails having given back every block it took.
TEST(IxoJsonReaderTest, ObjectsOfEverySizeReadWholeAndFailuresGiveBackTheirBlocks) {
  using base::internal::CheckedMemberBlocksInUseForTesting;
  enum Order { kAscending, kDescending, kRepeated };
  // Writes an object's text and fills the expected DictValue in the same pass, so the two cannot
  // drift apart. The salt is the value of the first member and each later one is higher by one.
  auto object = [](size_t members, Order order, int salt, base::DictValue* expected) {
    std::string text = "{";
    for (size_t i = 0; i < members; ++i) {
      // For three members kDescending gives k as 2, 1, 0. For five members kRepeated gives 0, 1,
      // 2, 0, 4, where the fourth member takes the key of the first and 3 does not occur.
      size_t k = order == kDescending ? members - 1 - i : i;
      // The member before last repeats the first key.
      if (order == kRepeated && members > 1 && i == members - 2) k = 0;
      // Odd k gives a long key and even k a short one, so one object mixes both lengths. Adding
      // 100 keeps the numbers at three digits.
      const std::string key =
          "key " + std::string(k % 2 ? "long enough to leave the string " : "") +
          std::to_string(100 + k);
      text += (i ? ",\"" : "\"") + key + "\":" + std::to_string(salt + static_cast<int>(i));
      expected->Set(key, salt + static_cast<int>(i));
    }
    return text + "}";
  };
  for (size_t members = 0; members <= 24; ++members) {
    for (Order order : {kAscending, kDescending, kRepeated}) {
      // The outer object's members hold objects of 0 to 12 members, a list of
      // one such object and a scalar in turn.
      std::string text = "{";
      base::DictValue expected;
      for (size_t i = 0; i < members; ++i) {
        // With kRepeated the second member takes the key of the first, so the keys begin outer10,
        // outer10, outer12 and the value of the first must be given up for the second.
        const size_t k =
            order == kDescending ? members - 1 - i : (order == kRepeated && i == 1 ? 0 : i);
        const std::string key = "outer" + std::to_string(10 + k);
        text += (i ? ",\"" : "\"") + key + "\":";
        base::DictValue inner;
        // Inner objects have at most 12 members and the salts are 100 apart, so no two of them
        // share a value, and a member that landed in the wrong object would show in the
        // comparison.
        const std::string inner_text =
            object(i % 13, static_cast<Order>(i % 3), static_cast<int>(i * 100), &inner);
        if (i % 3 == 0) {
          text += inner_text;
          expected.Set(key, std::move(inner));
        } else if (i % 3 == 1) {
          text += "[" + inner_text + ",true]";
          base::ListValue list;
          list.Append(std::move(inner));
          list.Append(base::Value(true));
          expected.Set(key, std::move(list));
        } else {
          text += "\"text\"";
          expected.Set(key, "text");
        }
      }
      text += "}";
      const std::string name = std::to_string(members) + " members, order " + std::to_string(order);
      std::optional<base::DictValue> got = ParseJsonDict(text, 0, kJsonDepthLimit);
      ASSERT_TRUE(got.has_value()) << name << ": " << text;
      EXPECT_TRUE(*got == expected) << name << ": " << text;
      std::string order_seen;
      for (const auto& [key, value] : *got) order_seen += key + " ";
      std::string order_wanted;
      for (const auto& [key, value] : expected) order_wanted += key + " ";
      EXPECT_EQ(order_wanted, order_seen) << name;
      got.reset();
      // A baseline and not zero, because values that are still alive, such as expected, may hold
      // blocks of their own. The result of the full read was reset first and plays no part in the
      // count.
      const size_t before = CheckedMemberBlocksInUseForTesting();
      // Stops one short of the full length, since the whole text would be read. Any shorter piece
      // lacks at least the last closing brace and must be refused, the empty one included.
      for (size_t length = 0; length < text.size(); ++length) {
        const std::string_view cut = std::string_view(text).substr(0, length);
        ASSERT_FALSE(ParseJson(cut, 0, kJsonDepthLimit).has_value()) << name << " cut at " << length;
        // Checked after every cut, so that a block left behind is reported at the length where it
        // happened and not as a total at the end.
        ASSERT_EQ(before, CheckedMemberBlocksInUseForTesting()) << name << " cut at " << length;
      }
    }
  }
}

// Escapes decode a batch at a time: runs of 1 to 70 of the same escape, of
// every decoded length, between plain runs or at either end, in values and
// keys alike, decode to the same repeats.
TEST(IxoJsonReaderTest, RunsOfEscapesOfEveryLengthDecodeWhole) {
  // The decoded lengths are one, two, three and four bytes, and the last row mixes the first
  // three, so the output does not grow by the same step from one escape to the next.
  const struct {
    const char* escape;
    const char* decoded;
  } kEscapes[] = {{"\\n", "\n"},
                  {"\\u00e9", "\xC3\xA9"},
                  {"\\u4e1c", "\xE4\xB8\x9C"},
                  {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"},
                  {"\\\"\\u00e9\\u4e1c", "\"\xC3\xA9\xE4\xB8\x9C"}};
  // The edges put the run at the very start, at the very end, or next to plain text of two
  // lengths, in all nine combinations.
  const char* const kEdges[] = {"", "plain", "a longer plain run of text"};
  for (const auto& e : kEscapes) {
    for (int count = 1; count <= 70; ++count) {
      for (const char* before : kEdges) {
        for (const char* after : kEdges) {
          std::string text = before;
          std::string expected = before;
          for (int i = 0; i < count; ++i) {
            text += e.escape;
            expected += e.decoded;
          }
          text += after;
          expected += after;
          std::optional<Value> v = ParseJson("\"" + text + "\"", 0, kJsonDepthLimit);
          ASSERT_TRUE(v.has_value()) << text;
          ASSERT_EQ(expected, v->GetString()) << text;
          std::optional<base::DictValue> d =
              ParseJsonDict("{\"" + text + "\":1}", 0, kJsonDepthLimit);
          ASSERT_TRUE(d.has_value()) << text;
          // Looking the member up by the expected bytes succeeds only if the key decoded to
          // exactly those bytes.
          ASSERT_EQ(std::optional<int>(1), d->FindInt(expected)) << text;
        }
      }
    }
  }
}

// A replaced ill-formed byte gives three bytes, so a decoded string can be
// three times as long as its text: runs of replacements of every length up to
// well past the short strings', after a plain run or an escape, each followed
// by more text, in values and keys, decode whole.
TEST(IxoJsonReaderTest, ReplacementsLongerThanTheirTextDecodeWhole) {
  const struct {
    const char* raw;
    const char* decoded;
  } kLeads[] = {{"", ""}, {"plain text ", "plain text "}, {"\\n", "\n"},
                {"\\u00e9", "\xC3\xA9"}};
  const char* const kBad[] = {"\xFF", "\xC0\x80"};  // one byte; an overlong pair (two)
  for (const auto& lead : kLeads) {
    for (const char* bad : kBad) {
      // Neither text contains a NUL, so strlen gives the number of bad bytes. Each of these bytes
      // is replaced on its own, so it is also the number of U+FFFD per repeat: one for FF, two for
      // C0 80.
      const size_t parts = std::strlen(bad);
      // Each count from 1 to 80, then steps of 37 up to 265. The longest run is 530 bad bytes,
      // which decode to 1590.
      for (size_t count = 1; count <= 300; count += count < 80 ? 1 : 37) {
        std::string raw = lead.raw;
        std::string want = lead.decoded;
        for (size_t i = 0; i < count; ++i) {
          raw += bad;
          for (size_t p = 0; p < parts; ++p) want += kFffd;
        }
        raw += "\\t and the end";
        want += "\t and the end";
        std::optional<Value> v = ParseJson("\"" + raw + "\"", kReplace, kJsonDepthLimit);
        ASSERT_TRUE(v.has_value()) << count;
        ASSERT_EQ(want, v->GetString()) << count;
        // Uses the same growing string as key and value of one member, so decoding the value must
        // leave the already decoded key as it was.
        std::optional<base::DictValue> d =
            ParseJsonDict("{\"" + raw + "\":\"" + raw + "\"}", kReplace, kJsonDepthLimit);
        ASSERT_TRUE(d.has_value()) << count;
        ASSERT_EQ(1u, d->size()) << count;
        ASSERT_EQ(want, d->begin()->first) << count;
        ASSERT_EQ(want, d->begin()->second.GetString()) << count;
        // Without the replace option the same text must be refused, which shows that the results
        // above come from the option.
        EXPECT_FALSE(ParseJson("\"" + raw + "\"", 0, kJsonDepthLimit).has_value()) << count;
      }
    }
  }
}

// Keys are stored straight from the text, or from where they were decoded,
// after their value is read: the value's own keys must not disturb them, and a
// key spelled with escapes is the same key as one spelled without.
TEST(IxoJsonReaderTest, KeysSurviveTheirValuesAndEscapedSpellingsMatch) {
  std::optional<base::DictValue> d = ParseJsonDict(
      R"({"\u00e9t\u00e9":{"\u00fcber":{"\u0078":1},"plain":2},"a":1,"\u0061":2,"b\"":3,"b\u0022":4})",
      0, kJsonDepthLimit);
  ASSERT_TRUE(d.has_value());
  std::vector<std::string> keys;
  for (const auto& [key, value] : *d) keys.push_back(key);
  // The order is by bytes, so the key that starts with C3 comes after the ASCII ones.
  EXPECT_EQ((std::vector<std::string>{"a", "b\"", "\xC3\xA9t\xC3\xA9"}), keys);
  EXPECT_EQ(std::optional<int>(2), d->FindInt("a"));
  EXPECT_EQ(std::optional<int>(4), d->FindInt("b\""));
  const base::DictValue* inner = d->FindDict("\xC3\xA9t\xC3\xA9");
  ASSERT_NE(nullptr, inner);
  std::vector<std::string> inner_keys;
  for (const auto& [key, value] : *inner) inner_keys.push_back(key);
  // The literal is split after \xBC because b and e are hex digits and would be taken into the
  // escape.
  EXPECT_EQ((std::vector<std::string>{"plain", "\xC3\xBC" "ber"}), inner_keys);
  const base::DictValue* deepest = inner->FindDict("\xC3\xBC" "ber");
  ASSERT_NE(nullptr, deepest);
  EXPECT_EQ(std::optional<int>(1), deepest->FindInt("x"));
}

// Values are built where they are kept, so a repeated key empties the member
// it already filled before its new value is read into it: whatever kinds the
// two values are, the last one is what stays, and nothing of the first is
// left behind or freed twice (the test programs' checked pool would end the
// process).
TEST(IxoJsonReaderTest, RepeatedKeysOfEveryKindOfValueKeepTheLastOne) {
  // Long enough that the string must keep its characters outside itself, so a value dropped
  // without being freed, or freed twice, involves a real allocation.
  const std::string kLong = "\"a string well past the short-string size\"";
  const std::string kValues[] = {"{\"x\":{\"y\":" + kLong + "},\"z\":[1," + kLong + "]}",
                                 "[[" + kLong + ",{\"w\":2}],3]",
                                 kLong,
                                 "\"short\"",
                                 "\"\\u00e9t\\u00e9 decoded past the short-string size\"",
                                 "-12.5e3",
                                 "true",
                                 "null",
                                 "{}",
                                 "[]"};
  // In a small object, and in one long enough and out of order enough to
  // have its members sorted before they are stored.
  const char* const kBefore[] = {"", "\"p\":0,\"o\":0,\"n\":0,\"m\":0,\"l\":0,\"k\":0,"
                                     "\"j\":0,\"i\":0,\"h\":0,\"g\":0,\"f\":0,\"e\":0,"
                                     "\"d\":0,\"c\":0,\"b\":0,\"a\":0,\"q\":0,"};
  // Each value is paired with each other one and with itself, in both object sizes. The second
  // prefix adds 17 members in mostly descending order, which makes 20 with the three below.
  for (const char* before : kBefore) {
    for (const std::string& first : kValues) {
      for (const std::string& last : kValues) {
        const std::string text =
            std::string("{") + before + "\"key\":" + first + ",\"other\":" + first +
            ",\"key\":" + last + "}";
        // Adds the whole text to any failure below, since the assertions themselves do not say
        // which pair was being read.
        SCOPED_TRACE(text);
        std::optional<base::DictValue> d = ParseJsonDict(text, 0, kJsonDepthLimit);
        ASSERT_TRUE(d.has_value());
        std::optional<Value> expected_last = ParseJson(last, 0, kJsonDepthLimit);
        std::optional<Value> expected_first = ParseJson(first, 0, kJsonDepthLimit);
        ASSERT_TRUE(expected_last.has_value() && expected_first.has_value());
        ASSERT_NE(nullptr, d->Find("key"));
        EXPECT_TRUE(*d->Find("key") == *expected_last);
        ASSERT_NE(nullptr, d->Find("other"));
        EXPECT_TRUE(*d->Find("other") == *expected_first);
      }
    }
  }
}

// Text that stops anywhere short of its end is refused, with the partly built
// value dropped, and no byte past the end is read: the text ends where
// readable memory does.
TEST(IxoJsonReaderTest, EveryTruncationFailsWithoutReadingPastTheEnd) {
  // Twenty members from member20 down to member1, each holding a small array. The text then adds
  // member7 again with an object, so cuts also fall while a repeated key is being replaced.
  std::string members;
  for (int i = 20; i > 0; --i) {
    members += "\"member" + std::to_string(i) + "\":[" + std::to_string(i) + ",\"value " +
               std::to_string(i) + " past the short-string size\"],";
  }
  const std::string text =
      "{\"wide\":{" + members + "\"member7\":{\"again\":true}}," +
      "\"list\":[null,false,true,0,-0,123456789012,-2147483648,1.5e-7,0.1,"
      "\"\\u00e9\\ud83d\\ude00\\n\\\"\\/ escaped past the short-string size\",\"\\t\"],"
      "\"nested\":{\"a\":[[[{\"b\":[{}]}]]],\"c\":\"plain text past the short-string size\"},"
      "\"last\":\"\"}";
  ASSERT_TRUE(ParseJson(text, 0, kJsonDepthLimit).has_value());
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const size_t page = info.dwPageSize;
  // Whole pages with room for the text: with pages of 4096 bytes, a text of 1000 bytes gets one
  // page.
  const size_t room = (text.size() / page + 1) * page;
  char* base = static_cast<char*>(
      VirtualAlloc(nullptr, room + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(nullptr, base);
  DWORD old_protect = 0;
  // The page after the room can be neither read nor written, so touching even one byte past the
  // text raises an access violation and does not go unnoticed.
  ASSERT_TRUE(VirtualProtect(base + room, page, PAGE_NOACCESS, &old_protect));
  for (size_t length = 0; length <= text.size(); ++length) {
    // Each cut is placed so that it ends exactly where the blocked page begins. For length 0 the
    // pointer is the start of that page, which is fine as long as nothing is read from it.
    char* at = base + room - length;
    std::memcpy(at, text.data(), length);
    const std::optional<Value> read = ParseJson(std::string_view(at, length), 0, kJsonDepthLimit);
    // EXPECT and not ASSERT, so the loop goes on after a failure and the memory is still released
    // below.
    EXPECT_EQ(length == text.size(), read.has_value()) << length;
  }
  // MEM_RELEASE gives back the whole reservation and requires a size of 0.
  VirtualFree(base, 0, MEM_RELEASE);
}

// An array or scalar root is valid JSON, yet ParseJsonDict gives the same empty result for it as
// for broken text such as a lone brace. A caller that must tell the two apart needs ParseJson.
TEST(IxoJsonReaderTest, ParseJsonDictKeepsOnlyObjectRoots) {
  EXPECT_TRUE(ParseJson("[]", 0, kJsonDepthLimit).has_value());
  EXPECT_FALSE(ParseJsonDict("[]", 0, kJsonDepthLimit).has_value());
  EXPECT_TRUE(ParseJson("5", 0, kJsonDepthLimit).has_value());
  EXPECT_FALSE(ParseJsonDict("5", 0, kJsonDepthLimit).has_value());
  EXPECT_FALSE(ParseJsonDict("{", 0, kJsonDepthLimit).has_value());
  std::optional<base::DictValue> d = ParseJsonDict("{\"k\":[1,\"v\"]}", 0, kJsonDepthLimit);
  ASSERT_TRUE(d.has_value());
  const base::ListValue* list = d->FindList("k");
  ASSERT_NE(nullptr, list);
  ASSERT_EQ(2u, list->size());
  EXPECT_EQ(1, (*list)[0].GetInt());
  EXPECT_EQ("v", (*list)[1].GetString());
}

// The comma before the bracket must not add a third, empty element.
TEST(IxoJsonReaderTest, TrailingCommaOptionGivesTheElementsOnly) {
  std::optional<Value> v = ParseJson("[1,2,]", kTrailing, kJsonDepthLimit);
  ASSERT_TRUE(v.has_value());
  ASSERT_EQ(2u, v->GetList().size());
  EXPECT_EQ(2, v->GetList()[1].GetInt());
}

// The text needs three extensions at once: comments before, inside and after the object, a \x5c
// escape that decodes to a backslash, and a raw line break within a string. With no options it is
// refused.
TEST(IxoJsonReaderTest, ImportOptionsReadACommentedLocalStateFile) {
  const std::string text =
      "// header\n{\"path\":\"C:\\x5cUsers\", /* note */ \"multi\":\"a\nb\"}\n// end";
  std::optional<base::DictValue> d = ParseJsonDict(text, 0x34, kJsonDepthLimit);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ("C:\\Users", *d->FindString("path"));
  EXPECT_EQ("a\nb", *d->FindString("multi"));
  EXPECT_FALSE(ParseJsonDict(text, 0, kJsonDepthLimit).has_value());
}

// The code points sit on both sides of each change of length: 7F and 80, 7FF and 800, FFFF and
// 10000, with 0 and 10FFFF as the outer ends. Zero must give one NUL byte, hence the string built
// with a length, as the literal "\0" would convert to an empty one.
TEST(IxoJsonReaderTest, AppendUtf8CodePointUsesTheShortestForm) {
  struct {
    uint32_t cp;
    std::string bytes;
  } cases[] = {{0, std::string(1, '\0')}, {0x7F, "\x7F"},          {0x80, "\xC2\x80"},
               {0x7FF, "\xDF\xBF"},       {0x800, "\xE0\xA0\x80"}, {0xFFFF, "\xEF\xBF\xBF"},
               {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
  for (const auto& c : cases) {
    std::string out;
    AppendUtf8CodePoint(c.cp, &out);
    EXPECT_EQ(c.bytes, out) << c.cp;
  }
}

}  // namespace
}  // namespace ixo_client
