/*
 * Fixes the byte form of the sync payload and of the entities inside it. Some tests fill a struct
 * and compare its encoding with literal hex, some decode hand-written hex and check the members,
 * and others send a struct through both directions. A payload holds one case at a time, named by
 * payloadCase, and bytes the decoder doesn't know are kept in unrecognised members so that
 * encoding can write them back. The hex follows the protobuf wire format: a tag of field number
 * and wire type, then a varint or a length and its bytes.
 */
#include "ixo_sync_payload.h"

#include <functional>

#include <gtest/gtest.h>

#include "ixo_sync_test_bytes.h"

namespace ixo_client {
namespace {

using ixo_sync_test::FromHex;
using ixo_sync_test::ToHex;

// A stamp of 0 is left out of the encoding, so Text("ab") becomes 1a 02 61 62 with no stamp field
// in front.
SyncFieldValue Text(std::string s, int64_t stamp = 0) {
  SyncFieldValue v;
  v.SetString(std::move(s));
  v.updatedAtMs = stamp;
  return v;
}

TEST(IxoSyncPayloadTest, SettingsCaseEncodesEntriesInKeyOrder) {
  EntityPayload payload;
  payload.payloadCase = kPayloadSettings;
  SyncFieldValue yes;
  yes.SetBool(true);
  payload.settings.values["k"] = yes;
  // Read from outside in: 0a 09 is the settings case of 9 bytes, 0a 07 one entry of 7, 0a 01 6b
  // the key "k", 12 02 a value of 2 bytes, and 10 01 the bool true.
  EXPECT_EQ(ToHex(EncodeEntityPayload(payload)), "0a 09 0a 07 0a 01 6b 12 02 10 01");

  payload.settings.values["b"] = Text("x");
  payload.settings.values["a"] = SyncFieldValue{};  // empty value is still written
  EntityPayload back;
  ASSERT_TRUE(DecodeEntityPayload(EncodeEntityPayload(payload), back));
  ASSERT_EQ(back.payloadCase, kPayloadSettings);
  EXPECT_TRUE(back.settings.Equals(payload.settings));
  // The keys went in as k, b, a; iteration starts at "a" because the map orders by key, not by
  // insertion.
  EXPECT_EQ(back.settings.values.begin()->first, "a");
}

TEST(IxoSyncPayloadTest, SettingsEntriesLastWinsAndMissingPartsDefault) {
  // Entries: k -> "1", k -> "2", an entry without a key, one without a value.
  const std::string bytes = FromHex(
      "0a 08 0a 01 6b 12 03 1a 01 31"
      "0a 08 0a 01 6b 12 03 1a 01 32"
      "0a 05 12 03 1a 01 33"
      "0a 03 0a 01 7a"
      "10 05");  // unknown field of the map itself
  SyncedSettings settings;
  // These bytes are the map message alone, so they lack the outer settings tag that a payload
  // would put in front.
  ASSERT_TRUE(SettingsMapDecode(bytes, settings));
  // Four entries leave three keys: the second "k" replaces the first, the entry without a key is
  // filed under the empty string, and "z" has a value of no kind.
  ASSERT_EQ(settings.values.size(), 3u);
  EXPECT_EQ(settings.values["k"].string_value, "2");
  EXPECT_EQ(settings.values[""].string_value, "3");
  EXPECT_EQ(settings.values["z"].kind, SyncFieldKind::kNone);
  EXPECT_EQ(ToHex(settings.unrecognised), "10 05");
}

TEST(IxoSyncPayloadTest, CaseSwitchResetsMembersAndRepeatedCaseMerges) {
  EntityPayload payload;
  // Field 3 (a bookmark with id b1), then field 4 (a pin with id p).
  ASSERT_TRUE(DecodeEntityPayload(FromHex("1a 04 0a 02 62 31 22 03 0a 01 70"), payload));
  EXPECT_EQ(payload.payloadCase, kPayloadPinTab);
  // The bookmark was decoded first, so its id must be cleared when the pin case arrives; otherwise
  // two cases would hold data at once.
  EXPECT_TRUE(payload.bookmark.id.empty());
  EXPECT_EQ(payload.pinTab.id, "p");

  EntityPayload merged;
  // Field 4 twice: the id, then a title.
  ASSERT_TRUE(DecodeEntityPayload(FromHex("22 03 0a 01 70 22 05 2a 03 1a 01 74"), merged));
  EXPECT_EQ(merged.payloadCase, kPayloadPinTab);
  // Repeating the same case merges instead of resetting: the id comes from the first occurrence,
  // the title from the second.
  EXPECT_EQ(merged.pinTab.id, "p");
  ASSERT_TRUE(merged.pinTab.title.has_value());
  EXPECT_EQ(merged.pinTab.title->string_value, "t");
}

TEST(IxoSyncPayloadTest, UnknownPayloadFieldsSurviveACaseSwitch) {
  EntityPayload payload;
  // 38 01 is field 7 with varint 1, which matches no payload case, so the case stays none and the
  // bytes are kept.
  ASSERT_TRUE(DecodeEntityPayload(FromHex("38 01"), payload));
  EXPECT_EQ(payload.payloadCase, kPayloadNone);
  EXPECT_EQ(ToHex(EncodeEntityPayload(payload)), "38 01");

  EntityPayload mixed;
  ASSERT_TRUE(DecodeEntityPayload(FromHex("38 01 12 02 0a 00 1a 00"), mixed));
  EXPECT_EQ(mixed.payloadCase, kPayloadBookmark);
  // The empty bookmark (1a 00) replaced the Space read before it, and the unknown field moves
  // behind the case although it came first in the input.
  EXPECT_EQ(ToHex(EncodeEntityPayload(mixed)), "1a 00 38 01");
}

TEST(IxoSyncPayloadTest, MalformedPayloadsAreRefused) {
  const char* cases[] = {
      "08 01",        // a case sent as a varint
      "12 03 0a 01",  // case longer than the input
      "12 02 12 01",  // Space name cut short
      "12 02 52 00",  // a Space's creation time sent as bytes
      "1a 02 2a 00",  // a bookmark's folder flag sent as bytes
      "22 02 10 01",  // a pin's scope sent as a varint
      "2a 02 12 00 0a 01",  // a valid rule, then a settings case cut short
  };
  // One bad part refuses the whole input: in the last row the rule is well formed, yet the
  // settings case cut short after it still makes decoding fail.
  for (const char* hex : cases) {
    EntityPayload payload;
    EXPECT_FALSE(DecodeEntityPayload(FromHex(hex), payload)) << hex;
  }
  EntityPayload empty;
  EXPECT_TRUE(DecodeEntityPayload("", empty));
  EXPECT_EQ(empty.payloadCase, kPayloadNone);
}

TEST(IxoSyncEntityTest, BookmarkWireForm) {
  BookmarkEntity folder;
  folder.id = "b1";
  folder.isFolder = true;
  EXPECT_EQ(ToHex(BookmarkEntityEncode(folder)), "0a 02 62 31 28 01");
  folder.isFolder = false;
  // A false flag is the default and takes no bytes, so clearing it drops 28 01 from the output.
  EXPECT_EQ(ToHex(BookmarkEntityEncode(folder)), "0a 02 62 31");
  // Mutable() makes the title present without giving it a value. Presence is encoded, as 32 with
  // length 0, so it differs from an absent title.
  folder.title.Mutable();
  EXPECT_EQ(ToHex(BookmarkEntityEncode(folder)), "0a 02 62 31 32 00");

  BookmarkEntity negative;
  negative.source = -2;
  const std::string bytes = BookmarkEntityEncode(negative);
  // A negative number is sign-extended to 64 bits, which takes ten varint bytes; the other members
  // are at their defaults and add nothing.
  EXPECT_EQ(bytes.size(), 11u);  // tag + ten-byte varint
  BookmarkEntity back;
  ASSERT_TRUE(BookmarkEntityDecode(bytes, back));
  EXPECT_EQ(back.source, -2);
  EXPECT_TRUE(back.Equals(negative));
}

// A value's field is its encoding behind the encoding's length, for every
// kind, stamp and length of varint.
TEST(IxoSyncEntityTest, AValueFieldIsTheValuesEncodingBehindItsLength) {
  SyncFieldValue flag;
  flag.SetBool(true);
  flag.updatedAtMs = 1;
  SyncFieldValue off;
  off.SetBool(false);
  SyncFieldValue number;
  number.SetInt64(-1);
  // The largest stamp has 63 significant bits and so needs nine varint bytes of seven bits each.
  number.updatedAtMs = INT64_MAX;
  SyncFieldValue stamp_only;
  stamp_only.updatedAtMs = 300;
  SyncFieldValue extra = Text("x", 5);
  extra.unrecognised = std::string("\x28\x07", 2);
  struct ValueCase {
    const char* name;
    SyncFieldValue value;
    const char* hex;  // the field's bytes; null: as long as the value's encoding
  };
  const ValueCase cases[] = {
      {"text", Text("ab"), "32 04 1a 02 61 62"},
      {"stamped text", Text("ab", 200), "32 07 08 c8 01 1a 02 61 62"},
      {"empty text", Text(""), "32 02 1a 00"},
      {"no value", SyncFieldValue{}, "32 00"},
      {"a stamp alone", stamp_only, "32 03 08 ac 02"},
      {"true, stamped", flag, "32 04 08 01 10 01"},
      {"false", off, "32 02 10 00"},
      {"a negative number at the largest stamp", number, nullptr},
      {"unknown members after", extra, "32 07 08 05 1a 01 78 28 07"},
      {"a text whose length takes two bytes", Text(std::string(200, 'q'), 7), nullptr},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    OptionalSyncFieldValue field;
    field = c.value;
    // Text already in the buffer shows that the encoder appends and that its length counts just
    // the value, not what stands before it.
    std::string out = "head";
    EncodeValueField(out, 6, field);
    std::string expected = "head";
    // The reference takes the long way: encode the value into a string of its own, then write that
    // string behind a tag and its length.
    WriteBytesField(expected, 6, c.value.Encode());
    EXPECT_EQ(ToHex(out), ToHex(expected));
    if (c.hex) {
      EXPECT_EQ(ToHex(out.substr(4)), c.hex);
    }
    SyncFieldValue back;
    WireReader reader(std::string_view(out).substr(4));
    uint32_t number_of_field = 0;
    uint32_t type = 0;
    std::string_view inner;
    ASSERT_TRUE(ReadTag(reader, &number_of_field, &type));
    ASSERT_TRUE(ReadLengthDelimited(reader, &inner));
    // Nothing may be left over, or the written length would be shorter than the value.
    EXPECT_TRUE(reader.AtEnd());
    ASSERT_TRUE(back.Decode(inner));
    EXPECT_TRUE(back.Equals(c.value));
  }
  OptionalSyncFieldValue absent;
  std::string out = "head";
  // An absent value writes neither tag nor length, while a present but empty one writes 32 00.
  EncodeValueField(out, 6, absent);
  EXPECT_EQ(out, "head");
}

TEST(IxoSyncEntityTest, PinScopeLastFieldWinsAndEmptyProfileScopeIsWritten) {
  PinTabEntity pin;
  ASSERT_TRUE(PinTabEntityDecode(FromHex("1a 01 70 12 01 73"), pin));
  // The input has the profile scope (field 3) before the Space scope (field 2); position in the
  // input decides, not the field number.
  EXPECT_EQ(pin.scopeKind, PinScopeKind::kSpace);
  EXPECT_EQ(pin.scopeId, "s");

  PinTabEntity profile;
  profile.scopeKind = PinScopeKind::kProfile;
  // The empty profile scope has to be written, since no scope field at all is how the app scope
  // looks.
  EXPECT_EQ(ToHex(PinTabEntityEncode(profile)), "1a 00");
  PinTabEntity app;
  // The app scope has no field to carry an id, so this one is dropped.
  app.scopeId = "ignored";
  EXPECT_EQ(ToHex(PinTabEntityEncode(app)), "");
}

TEST(IxoSyncEntityTest, SpaceFieldsMergeAndCreationZeroIsOmitted) {
  SpaceEntity space;
  // name twice: stamp 5 with "a", then only the string "b".
  ASSERT_TRUE(SpaceEntityDecode(FromHex("12 05 08 05 1a 01 61 12 03 1a 01 62"), space));
  // The second name brings no stamp, so merging keeps 5 from the first while "b" replaces "a".
  EXPECT_EQ(space.name->updatedAtMs, 5);
  EXPECT_EQ(space.name->string_value, "b");
  SpaceEntity bare;
  bare.id = "s";
  EXPECT_EQ(ToHex(SpaceEntityEncode(bare)), "0a 01 73");

  SpaceEntity other = space;
  EXPECT_TRUE(other.Equals(space));
  other.name.Mutable().updatedAtMs = 6;  // only the stamp differs
  EXPECT_FALSE(other.Equals(space));
  other = space;
  // Presence alone counts as a difference, even with an empty value.
  other.themeId.Mutable();
  EXPECT_FALSE(other.Equals(space));
}

// Bookmark equality: every field of the message, stamps and its own
// unknown bytes included; what surrounds it in the payload is no part of it.
TEST(IxoSyncEntityTest, BookmarkEqualityComparesTheMessageAlone) {
  BookmarkEntity base;
  base.id = "b1";
  base.title = Text("Page", 5);
  base.url = Text("https://example.com/", 5);
  base.source = 2;
  base.createdAtMs = 1700000000000;
  base.unrecognised = FromHex("a0 01 01");
  const struct Case {
    const char* name;
    std::function<void(BookmarkEntity&)> change;
    bool equal;
  } cases[] = {
      {"unchanged", [](BookmarkEntity&) {}, true},
      {"the payload's unknown fields", [](BookmarkEntity& e) { e.payloadUnrecognised = FromHex("f8 01 01"); },
       true},
      {"its own unknown fields", [](BookmarkEntity& e) { e.unrecognised.clear(); }, false},
      {"a stamp", [](BookmarkEntity& e) { e.title.Mutable().updatedAtMs = 6; }, false},
      {"the folder flag", [](BookmarkEntity& e) { e.isFolder = true; }, false},
      {"the source", [](BookmarkEntity& e) { e.source = 3; }, false},
      {"the creation time", [](BookmarkEntity& e) { e.createdAtMs += 1; }, false},
      {"a field made present", [](BookmarkEntity& e) { e.rank.Mutable(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row changes a fresh copy, so no change carries over into the next row; equality is then
    // asked from both sides.
    BookmarkEntity other = base;
    c.change(other);
    EXPECT_EQ(other.Equals(base), c.equal);
    EXPECT_EQ(base.Equals(other), c.equal);
  }
}

TEST(IxoSyncEntityTest, UnknownFieldsAreWrittenAfterTheKnownOnes) {
  UrlRuleEntity rule;
  // Field 20 (varint 1) before the id and source.
  ASSERT_TRUE(UrlRuleEntityDecode(FromHex("a0 01 01 0a 01 72 40 03"), rule));
  EXPECT_EQ(rule.source, 3);
  // The unknown field moves from the front to the end: known fields are written first, and its
  // three bytes survive unchanged.
  EXPECT_EQ(ToHex(UrlRuleEntityEncode(rule)), "0a 01 72 40 03 a0 01 01");
}

TEST(IxoSyncEntityTest, EveryMessageRoundTripsThroughThePayload) {
  EntityPayload payload;
  payload.payloadCase = kPayloadSpace;
  payload.space.id = "S1";
  payload.space.name = Text("Work", 11);
  payload.space.colorHex = Text("#112233", 12);
  payload.space.lightOverlayOpacity.Mutable().SetInt64(-1);
  payload.space.createdAtMs = 1700000000000;
  payload.space.unrecognised = FromHex("f0 01 07");
  EntityPayload back;
  ASSERT_TRUE(DecodeEntityPayload(EncodeEntityPayload(payload), back));
  EXPECT_TRUE(back.space.Equals(payload.space));
  // Comparing encodings also covers the unknown field 30 put into the Space above.
  EXPECT_EQ(EncodeEntityPayload(back), EncodeEntityPayload(payload));

  EntityPayload rule;
  rule.payloadCase = kPayloadUrlRule;
  rule.urlRule.id = "R";
  rule.urlRule.host = Text("example.com", 1);
  rule.urlRule.askBeforeRouting.Mutable().SetBool(false);
  rule.urlRule.targetSpaceUuid = Text("incognito-space", 2);
  EntityPayload rule_back;
  ASSERT_TRUE(DecodeEntityPayload(EncodeEntityPayload(rule), rule_back));
  EXPECT_EQ(EncodeEntityPayload(rule_back), EncodeEntityPayload(rule));
  EXPECT_FALSE(rule_back.urlRule.askBeforeRouting->bool_value);
  // The kind tells a stored false from a value that was never set, so an explicit "don't ask"
  // survives the trip.
  EXPECT_EQ(rule_back.urlRule.askBeforeRouting->kind, SyncFieldKind::kBool);
}

}  // namespace
}  // namespace ixo_client
