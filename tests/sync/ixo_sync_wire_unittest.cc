/*
 * Checks the hand-written protobuf wire encoding of a synced field value, in both directions and
 * byte by byte in hex. Values are built by a helper or decoded from hex, encoded again and
 * compared, so that a change in field order, default handling or unknown-field handling shows up
 * as different bytes. Decoding merges into the value it is called on, which is why most tests
 * start from a new one. The optional wrapper is covered too, with its distinction between an
 * absent field and a present but empty one.
 */
#include "ixo_sync_wire.h"

#include <gtest/gtest.h>

#include <limits>

#include "ixo_sync_test_bytes.h"

namespace ixo_client {
namespace {

using ixo_sync_test::FromHex;
using ixo_sync_test::ToHex;

// Sets all three value members whatever the kind says, so a test can plant stale ones and check
// that they are ignored.
SyncFieldValue Make(int64_t stamp, SyncFieldKind kind, bool b, std::string s, int64_t i) {
  SyncFieldValue v;
  v.updatedAtMs = stamp;
  v.kind = kind;
  v.bool_value = b;
  v.string_value = std::move(s);
  v.int64_value = i;
  return v;
}

// The tag bytes are 08 for the stamp, 10 for the bool, 1a for the string and 20 for the integer. A
// zero stamp is left out, but a false bool or an empty string is still written, because its
// presence carries the kind. A stamp of 300 becomes ac 02, low seven bits first, and -1 takes the
// full ten bytes.
TEST(IxoSyncFieldValueTest, EncodesKnownFieldsInOrder) {
  struct Case {
    SyncFieldValue value;
    const char* hex;
  } cases[] = {
      {Make(0, SyncFieldKind::kBool, true, "", 0), "10 01"},
      {Make(5, SyncFieldKind::kBool, false, "", 0), "08 05 10 00"},
      {Make(0, SyncFieldKind::kString, false, "abc", 0), "1a 03 61 62 63"},
      {Make(0, SyncFieldKind::kString, false, "", 0), "1a 00"},
      {Make(0, SyncFieldKind::kInt64, false, "", -1), "20 ff ff ff ff ff ff ff ff ff 01"},
      {Make(0, SyncFieldKind::kNone, true, "stale", 9), ""},
      // Only the member the kind names is written.
      {Make(300, SyncFieldKind::kInt64, true, "stale", 1), "08 ac 02 20 01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToHex(c.value.Encode()), c.hex);
  }
}

TEST(IxoSyncFieldValueTest, AnEntityFieldIsWrittenInPlaceAsItsOwnEncodingWouldBe) {
  // The extra bytes are field 5 as a varint and field 6 as a string, neither of which the value
  // knows.
  SyncFieldValue unknown = Make(7, SyncFieldKind::kString, false, "x", 0);
  unknown.unrecognised = FromHex("28 05 32 02 61 62");
  // Strings on both sides of a length that takes a second byte, and
  // stamps and numbers of every width.
  const SyncFieldValue cases[] = {
      Make(0, SyncFieldKind::kNone, false, "", 0),
      Make(0, SyncFieldKind::kBool, true, "", 0),
      Make(std::numeric_limits<int64_t>::max(), SyncFieldKind::kBool, false, "", 0),
      Make(-1, SyncFieldKind::kInt64, false, "", std::numeric_limits<int64_t>::min()),
      Make(127, SyncFieldKind::kInt64, false, "", 128),
      Make(1700000000000, SyncFieldKind::kString, false, std::string(127, 'a'), 0),
      Make(1, SyncFieldKind::kString, false, std::string(128, 'b'), 0),
      Make(1, SyncFieldKind::kString, false, std::string(20000, 'c'), 0),
      unknown,
  };
  for (const SyncFieldValue& value : cases) {
    // Cut to 60 characters, since the longest case would otherwise print 20000 bytes as hex.
    SCOPED_TRACE(ToHex(value.Encode()).substr(0, 60));
    // A length-delimited field has its length in front of its bytes, so a wrong size would corrupt
    // whatever follows. The 127-character case needs one length byte for the string but two for
    // the whole value, which is 136 bytes long.
    EXPECT_EQ(value.EncodedSize(), value.Encode().size());
    std::string expected = "head";
    WriteBytesField(expected, 9, value.Encode());
    std::string written = "head";
    EncodeValueField(written, 9, OptionalSyncFieldValue(value));
    EXPECT_EQ(ToHex(written), ToHex(expected));
  }
  std::string absent = "head";
  EncodeValueField(absent, 9, OptionalSyncFieldValue());
  EXPECT_EQ(absent, "head");
}

// Known fields are written first and unknown ones after them, so in the second case 48 07 moves
// behind 10 01. When several value members arrive, the last one sets the kind and the earlier one
// is not written back.
TEST(IxoSyncFieldValueTest, DecodeKeepsUnknownFieldsAndLastValueWins) {
  struct Case {
    const char* in;
    const char* reencoded;
    SyncFieldKind kind;
  } cases[] = {
      {"10 01 1a 01 78", "1a 01 78", SyncFieldKind::kString},
      {"08 05 48 07 10 01", "08 05 10 01 48 07", SyncFieldKind::kBool},
      {"20 05 10 07", "10 01", SyncFieldKind::kBool},  // non-zero reads as true
      // A fixed32 and a group of an unknown field come back byte for byte.
      {"1a 00 2d 01 02 03 04 33 08 01 34", "1a 00 2d 01 02 03 04 33 08 01 34",
       SyncFieldKind::kString},
  };
  for (const Case& c : cases) {
    SyncFieldValue v;
    ASSERT_TRUE(v.Decode(FromHex(c.in))) << c.in;
    EXPECT_EQ(v.kind, c.kind) << c.in;
    EXPECT_EQ(ToHex(v.Encode()), c.reencoded) << c.in;
  }
}

TEST(IxoSyncFieldValueTest, MalformedInputIsRefused) {
  const char* cases[] = {
      "12 00",           // bool sent as bytes
      "0a 01 00",        // stamp sent as bytes
      "1a 05 61",        // string longer than the input
      "00 01",           // field number 0
      "0e 01",           // wire type 6
      "0f 01",           // wire type 7
      "08",              // truncated varint
      "08 ff ff ff ff ff ff ff ff ff 81",     // tenth byte continues
      "4c",              // end group met alone
      "4b 08 01",        // group never ended
      "4b 54",           // group ended by another field's end tag
      "29 01 02 03",     // fixed64 cut short
      "2d 01 02",        // fixed32 cut short
      "f8 ff ff ff ff 1f 00",  // tag beyond 32 bits
  };
  for (const char* hex : cases) {
    SyncFieldValue v;
    EXPECT_FALSE(v.Decode(FromHex(hex))) << hex;
  }
}

// The second input has no stamp, so the 5 from the first one stays, while the string is replaced.
TEST(IxoSyncFieldValueTest, DecodingMergesIntoAnExistingValue) {
  SyncFieldValue v;
  ASSERT_TRUE(v.Decode(FromHex("08 05 1a 01 61")));
  ASSERT_TRUE(v.Decode(FromHex("1a 01 62")));
  EXPECT_EQ(v.updatedAtMs, 5);
  EXPECT_EQ(v.string_value, "b");
}

// Nine bytes of seven bits cover bits 0 to 62, which leaves bit 63 for the tenth. The second input
// has nine bytes with all 63 bits set, the largest positive value.
TEST(IxoSyncFieldValueTest, TenthVarintByteCarriesOnlyTheTopBit) {
  SyncFieldValue v;
  ASSERT_TRUE(v.Decode(FromHex("08 80 80 80 80 80 80 80 80 80 01")));
  EXPECT_EQ(static_cast<uint64_t>(v.updatedAtMs), 1ull << 63);
  ASSERT_TRUE(v.Decode(FromHex("08 ff ff ff ff ff ff ff ff 7f")));
  EXPECT_EQ(v.updatedAtMs, std::numeric_limits<int64_t>::max());
}

// A depth of 2 gives 4b 4b 4c 4c.
std::string NestedGroups(int depth) {
  // Field 9 groups inside each other, each closed by its end tag.
  std::string hex;
  for (int i = 0; i < depth; ++i) hex += "4b ";
  for (int i = 0; i < depth; ++i) hex += "4c ";
  return FromHex(hex);
}

TEST(IxoSyncFieldValueTest, GroupsNestSixtyFourDeepAtMost) {
  SyncFieldValue kept;
  const std::string deep = NestedGroups(64);
  ASSERT_TRUE(kept.Decode(deep));
  EXPECT_EQ(kept.unrecognised, deep);
  SyncFieldValue refused;
  EXPECT_FALSE(refused.Decode(NestedGroups(65)));
}

TEST(IxoSyncFieldValueTest, EqualityComparesOnlyTheMeaningfulMember) {
  SyncFieldValue a = Make(1, SyncFieldKind::kString, true, "x", 3);
  SyncFieldValue b = Make(1, SyncFieldKind::kString, false, "x", 4);
  EXPECT_TRUE(a.Equals(b));
  b.updatedAtMs = 2;
  EXPECT_FALSE(a.Equals(b));
  b = a;
  b.unrecognised = FromHex("48 07");
  EXPECT_FALSE(a.Equals(b));
  b = a;
  // The bool member of a is already true, so that member alone could not tell the two apart; the
  // changed kind must.
  b.SetBool(true);
  EXPECT_FALSE(a.Equals(b));
}

TEST(IxoSyncFieldValueTest, OptionalFieldTellsAbsentFromEmpty) {
  OptionalSyncFieldValue absent;
  // Reading through ValueOrDefault does not make the field present; Mutable does, even when
  // nothing is set afterwards.
  EXPECT_EQ(absent.ValueOrDefault().kind, SyncFieldKind::kNone);
  EXPECT_FALSE(absent.has_value());
  OptionalSyncFieldValue empty;
  empty.Mutable();
  EXPECT_TRUE(empty.has_value());
  EXPECT_FALSE(absent.Equals(empty));
  EXPECT_TRUE(absent.Equals(OptionalSyncFieldValue()));
  empty.Mutable().SetString("kept");
  EXPECT_EQ(empty.Mutable().string_value, "kept");  // a present field is not reset
}

}  // namespace
}  // namespace ixo_client
