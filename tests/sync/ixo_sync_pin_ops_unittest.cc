/*
 * Exercises the path a pinned tab takes from a local row to a sync entity. The owner of the row is
 * resolved to a global scope, the scope and lineage give the table key, the fields get stamps
 * relative to a server version, and two versions merge field by field. Validation and derived ids
 * are checked beside it. Most row-based cases start from the same row and the same small owner
 * tables, so a test changes just the fields it is about.
 */
#include "ixo_sync_pin_ops.h"

#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <map>

#include "ixo_sync_entity_test_values.h"
#include "ixo_sync_entity_text.h"

namespace ixo_client {
namespace {

using Opt = std::optional<std::string>;
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Only s1 and p1 have global ids; s9 and p9 in the cases below are therefore unresolvable owners.
// The resolver is used after this function returns, so it must not refer back to the local maps
// object.
OwnerResolver Owners() {
  OwnedOwnerMaps maps;
  maps.spaceGlobalByLocal = {{"s1", "G1"}};
  maps.profileGlobalByLocal = {{"p1", "P1"}};
  return maps.Resolver();
}

// The lineage is in mixed case on purpose: keys and entity ids are expected as "pin-a".
// contentUpdatedDate stays unset, which lets tests see createdDate used in its place.
LocalPinTab Row(Opt space, Opt profile) {
  LocalPinTab row;
  row.lineageId = "Pin-A";
  row.guid = "guid-1";
  row.spaceId = std::move(space);
  row.profileId = std::move(profile);
  row.title = "Title";
  row.url = "https://a.test/";
  row.source = 3;
  row.createdDate = 1000;
  return row;
}

TEST(IxoSyncPinOpsTest, ScopesAndKeysOfLocalRows) {
  const OwnerResolver owners = Owners();
  // The marker begins with a NUL byte, so it is put together from two strings; a plain literal
  // converted to std::string would end at that NUL and come out empty.
  const std::string unresolved = std::string(1, '\0') + "unresolved-owner";
  // One NUL plus the 16 characters of "unresolved-owner" make 17, so a marker cut at the NUL fails
  // here.
  ASSERT_EQ(UnresolvedOwnerMarker().size(), 17u);
  struct Case {
    Opt space, profile;
    // Empty means the owner has no global id. Such a row still has a key, built on the marker, but
    // yields no scope and no entity.
    std::optional<PinScopeKind> kind;
    Opt scope_text;
    std::string key;
    // Made from local ids, so it is filled in even where the global lookup fails, as for s9 and
    // p9.
    std::string local_scope;
  } cases[] = {
      {"s1", std::nullopt, PinScopeKind::kSpace, "G1", "pin-a:G1", "s1"},
      // A Space without a global uuid never falls back to its profile.
      {"s9", "p1", std::nullopt, std::nullopt, "pin-a:" + unresolved, "s9"},
      {std::nullopt, "p1", PinScopeKind::kProfile, "P1", "pin-a:P1", "p1"},
      {std::nullopt, "p9", std::nullopt, std::nullopt, "pin-a:" + unresolved, "p9"},
      {std::nullopt, std::nullopt, PinScopeKind::kApp, "app", "pin-a:app", "app"},
  };
  for (const Case& c : cases) {
    const LocalPinTab row = Row(c.space, c.profile);
    auto scope = ResolvePinScope(row, owners.globalSpaceOf, owners.globalProfileOf);
    EXPECT_EQ(scope.has_value(), c.kind.has_value()) << c.key;
    if (scope && c.kind) {
      EXPECT_EQ(scope->first, *c.kind);
    }
    EXPECT_EQ(PinRowScope(row, owners), c.scope_text);
    EXPECT_EQ(PinRowKey(row, owners), Opt(c.key));
    EXPECT_EQ(PinLocalScopeKey(row), c.local_scope);
    EXPECT_EQ(PinTabEntityFromLocal(row, owners).has_value(), c.kind.has_value());
  }
  // s1 resolves, so the missing key can come only from the dormant flag here, and only from the
  // empty lineage in the next check.
  LocalPinTab dormant = Row("s1", std::nullopt);
  dormant.isPinnedTabDormant = true;
  EXPECT_EQ(PinRowKey(dormant, owners), std::nullopt);
  LocalPinTab unnamed = Row("s1", std::nullopt);
  unnamed.lineageId.clear();
  EXPECT_EQ(PinRowKey(unnamed, owners), std::nullopt);
}

TEST(IxoSyncPinOpsTest, TextHelpers) {
  // Lowering touches ASCII letters alone: the two UTF-8 bytes C3 89 pass through unchanged while
  // the Z after them is lowered.
  EXPECT_EQ(ToLowerAsciiB("AbC-\xC3\x89Z"), "abc-\xC3\x89z");
  // Later colons stay in the second part. Text without a colon goes wholly into the first part and
  // leaves the second empty.
  EXPECT_EQ(SplitAtFirstColon("id:G1:x"), std::make_pair(std::string("id"), std::string("G1:x")));
  EXPECT_EQ(SplitAtFirstColon("nocolon"),
            std::make_pair(std::string("nocolon"), std::string()));
  EXPECT_EQ(SplitAtFirstColon(":app"), std::make_pair(std::string(), std::string("app")));
}

TEST(IxoSyncPinOpsTest, EntityKeysAndOwnerRefs) {
  PinTabEntity pin;
  pin.id = "pin-a";
  EXPECT_EQ(PinTableKey(pin), "pin-a:app");
  EXPECT_EQ(PinOwnerRefs(pin), std::vector<std::string>{"app"});
  pin.scopeKind = PinScopeKind::kSpace;
  // A Space scope without an id leaves the part after the colon empty instead of falling back to
  // "app".
  EXPECT_EQ(PinTableKey(pin), "pin-a:");
  pin.scopeId = "G1";
  EXPECT_EQ(PinTableKey(pin), "pin-a:G1");
  EXPECT_EQ(PinOwnerRefs(pin), std::vector<std::string>{"G1"});
  // Without an id there is no key at all, even though the scope is complete.
  pin.id.clear();
  EXPECT_EQ(PinTableKey(pin), "");
}

TEST(IxoSyncPinOpsTest, EntityFromLocalRow) {
  LocalPinTab row = Row(std::nullopt, "p1");
  row.splitPartnerLineage = "Pin-B";
  const std::optional<PinTabEntity> pin = PinTabEntityFromLocal(row, Owners());
  ASSERT_TRUE(pin.has_value());
  EXPECT_EQ(pin->id, "pin-a");
  EXPECT_EQ(pin->scopeKind, PinScopeKind::kProfile);
  EXPECT_EQ(pin->scopeId, "P1");
  // The row supplies no rank, so the entity starts with an empty one. Validation refuses an empty
  // rank; StampLocalPin is what puts the real one in.
  EXPECT_TRUE(pin->rank->Equals(SyncFieldValue::FromString("")));
  EXPECT_TRUE(pin->title->Equals(SyncFieldValue::FromString("Title")));
  EXPECT_TRUE(pin->splitPartnerId->Equals(SyncFieldValue::FromString("pin-b")));
  EXPECT_EQ(pin->source, 3);
  EXPECT_EQ(pin->createdAtMs, 1000);
  // A missing partner becomes a present field holding empty text, not an absent field.
  row.splitPartnerLineage.reset();
  EXPECT_TRUE(PinTabEntityFromLocal(row, Owners())->splitPartnerId->Equals(
      SyncFieldValue::FromString("")));
}

TEST(IxoSyncPinOpsTest, StampingWithoutServerVersion) {
  LocalPinTab row = Row(std::nullopt, std::nullopt);
  row.contentUpdatedDate = 5000;
  const PinTabEntity local = *PinTabEntityFromLocal(row, Owners());
  struct Case {
    // The expected value is the larger of row time plus offset and max_seen plus one. With 5000 +
    // 10 = 5010, a max_seen of 100 leaves 5010, while 9000 raises it to 9001.
    int64_t max_seen, offset, content_stamp;
  } cases[] = {
      {100, 10, 5010},            // the row's own time
      {9000, 10, 9001},           // above everything already seen
      {kMax, 0, kMax},            // no wrap at the top
      {0, kMax, kMax},            // the offset saturates
  };
  for (const Case& c : cases) {
    const PinTabEntity s = StampLocalPin(local, std::nullopt, row, "V", 777, c.max_seen, c.offset);
    EXPECT_EQ(TextOf(s.rank), "V");
    // With no server version the rank carries stamp 0, so a rank with a positive stamp wins over
    // it in a merge.
    EXPECT_EQ(StampOf(s.rank), 0);
    EXPECT_EQ(StampOf(s.title), c.content_stamp) << c.max_seen;
    EXPECT_EQ(StampOf(s.url), c.content_stamp);
    // The partner takes the stamp passed by the caller, not the row's content time.
    EXPECT_EQ(StampOf(s.splitPartnerId), 777);
  }
  row.contentUpdatedDate.reset();
  EXPECT_EQ(StampOf(StampLocalPin(local, std::nullopt, row, "V", 1, 0, 0).title), 1000);
  row.createdDate = -10;
  EXPECT_EQ(StampOf(StampLocalPin(local, std::nullopt, row, "V", 1, 0,
                                  std::numeric_limits<int64_t>::min()).title),
            1);  // the offset saturates at the bottom, the seen stamp floors it
}

TEST(IxoSyncPinOpsTest, StampingAgainstServerVersion) {
  LocalPinTab row = Row("s1", std::nullopt);
  // Far above the server stamps of 40 to 70, so a field wrongly restamped from the row would show
  // at once.
  row.contentUpdatedDate = 90000;
  PinTabEntity local = *PinTabEntityFromLocal(row, Owners());
  local.url = SyncFieldValue::FromString("https://changed.test/");
  PinTabEntity server = local;
  server.rank = Text(40, "V");
  server.title = Text(50, "Title");
  server.url = Text(60, "https://a.test/");
  server.splitPartnerId = Text(70, "pin-b");
  // Bytes 28 01 are field 5 as a varint of value 1, attached as data the decoder did not
  // recognise.
  server.splitPartnerId.Mutable().unrecognised = std::string("\x28\x01", 2);
  server.source = 9;
  server.createdAtMs = 400;

  const PinTabEntity s = StampLocalPin(local, server, row, "V", 200, 0, 0);
  EXPECT_EQ(StampOf(s.rank), 40);           // rank unchanged
  EXPECT_EQ(StampOf(s.title), 50);          // unchanged, although the row is newer
  EXPECT_EQ(StampOf(s.url), 90000);         // changed: at least the row's time
  // The row has no partner, so the local value is empty text. That does not clear the server's
  // pin-b, and the passed stamp of 200 is not applied.
  EXPECT_TRUE(s.splitPartnerId->Equals(*server.splitPartnerId));  // server's, stamp and all
  // The server's source and creation time win over the row's 3 and 1000.
  EXPECT_EQ(s.source, 9);
  EXPECT_EQ(s.createdAtMs, 400);

  const PinTabEntity moved = StampLocalPin(local, server, row, "W", 20, 0, 0);
  // The passed stamp of 20 lies below the server's 40, so the changed rank gets 40 + 1.
  EXPECT_EQ(StampOf(moved.rank), 41);  // above the server's
  server.url = Text(kMax, "https://a.test/");
  server.source = 0;
  const PinTabEntity top = StampLocalPin(local, server, row, "V", 1, 0, 0);
  EXPECT_EQ(StampOf(top.url), kMax);
  // A server source of 0 counts as unset, and the row's 3 fills it.
  EXPECT_EQ(top.source, 3);
  // A local split partner of its own is stamped above the server's.
  local.splitPartnerId = SyncFieldValue::FromString("pin-c");
  EXPECT_EQ(StampOf(StampLocalPin(local, server, row, "V", 1, 0, 0).splitPartnerId), 71);
}

TEST(IxoSyncPinOpsTest, MergeConvergesWhateverTheOrder) {
  PinTabEntity a;
  a.id = "pin-a";
  a.scopeKind = PinScopeKind::kSpace;
  a.scopeId = "G1";
  // The newer stamps are split between the sides: b has the newer rank (8 over 5), a the newer
  // title (9 over 3). Taking either entity whole would fail.
  a.rank = Text(5, "B");
  a.title = Text(9, "New");
  a.url = Text(1, "https://a.test/");
  // Source and creation time have no stamps; zero gives way to the value set on the other side.
  a.source = 0;
  a.createdAtMs = 0;
  a.unrecognised = std::string("\x50\x01", 2);  // field 10
  PinTabEntity b = a;
  b.rank = Text(8, "C");
  b.title = Text(3, "Old");
  b.splitPartnerId = Text(2, "pin-b");
  b.source = 4;
  b.createdAtMs = 123;

  const PinTabEntity ab = MergePinTabEntity(a, b);
  const PinTabEntity ba = MergePinTabEntity(b, a);
  for (const PinTabEntity* m : {&ab, &ba}) {
    EXPECT_EQ(TextOf(m->rank), "C");
    EXPECT_EQ(TextOf(m->title), "New");
    EXPECT_EQ(TextOf(m->splitPartnerId), "pin-b");
    EXPECT_EQ(m->source, 4);
    EXPECT_EQ(m->createdAtMs, 123);
    EXPECT_EQ(m->unrecognised, a.unrecognised);
  }
  // Comparing encoded bytes also covers fields not checked one by one above.
  EXPECT_EQ(PinTabEntityEncode(ab), PinTabEntityEncode(ba));
  // Unknown fields travel through the payload and back.
  EntityPayload decoded;
  ASSERT_TRUE(DecodeEntityPayload(EncodeEntityPayload(MakePinPayload(ab)), decoded));
  const std::optional<PinTabEntity> back = ExtractPinTabEntity(decoded);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(PinTabEntityEncode(*back), PinTabEntityEncode(ab));
  EXPECT_EQ(ExtractPinTabEntity(EntityPayload{}), std::nullopt);

  // The id of an id-less side comes from the other; the scope from b.
  PinTabEntity no_id = b;
  no_id.id.clear();
  no_id.scopeKind = PinScopeKind::kProfile;
  no_id.scopeId = "P1";
  const PinTabEntity m = MergePinTabEntity(no_id, a);
  EXPECT_EQ(m.id, "pin-a");
  // Scope follows the second argument, so order matters here. The equal results above rest on both
  // sides sharing one scope.
  EXPECT_EQ(m.scopeId, "G1");
  EXPECT_EQ(MergePinTabEntity(a, no_id).scopeKind, PinScopeKind::kProfile);

  // Content signature ignores stamps only.
  PinTabEntity restamped = ab;
  restamped.title = Text(1000, "New");
  EXPECT_EQ(PinContentSignature(restamped), PinContentSignature(ab));
  EXPECT_EQ(PinContentStamp(restamped), 1000);
  EXPECT_EQ(PinRankStamp(ab), 8);
  // The stamp stays 2 and only the text changes, so the partner counts as content.
  restamped.splitPartnerId = Text(2, "");
  EXPECT_NE(PinContentSignature(restamped), PinContentSignature(ab));
}

TEST(IxoSyncPinOpsTest, ValidationCodes) {
  // Ids may hold no uppercase letter, whitespace, NUL or colon. A colon would break the table key:
  // "a:b:G1" splits into "a" and "b:G1". A flag in place of text is treated like missing text.
  struct Case {
    std::string id;
    SyncFieldValue rank;
    OptionalSyncFieldValue url;
    std::optional<int> code;
  } cases[] = {
      {"pin-0042", Text(1, "V"), Text(1, "https://a/"), std::nullopt},
      {"", Text(1, "V"), Text(1, "https://a/"), kEntityProblemBadId},
      {"Pin", Text(1, "V"), Text(1, "https://a/"), kEntityProblemBadId},
      {"a b", Text(1, "V"), Text(1, "https://a/"), kEntityProblemBadId},
      {"a\fb", Text(1, "V"), Text(1, "https://a/"), kEntityProblemBadId},
      {"a:b", Text(1, "V"), Text(1, "https://a/"), kEntityProblemBadId},
      {std::string("a\0b", 3), Text(1, "V"), Text(1, "https://a/"), kEntityProblemBadId},
      {"pin", Text(1, ""), Text(1, "https://a/"), kEntityProblemBadRank},
      {"pin", Flag(1, true), Text(1, "https://a/"), kEntityProblemBadRank},
      {"pin", Text(1, "V"), Text(1, ""), kEntityProblemNoUrl},
      {"pin", Text(1, "V"), OptionalSyncFieldValue(), kEntityProblemNoUrl},
      {"pin", Text(1, "V"), Flag(1, true), kEntityProblemNoUrl},
  };
  for (const Case& c : cases) {
    PinTabEntity pin;
    pin.id = c.id;
    pin.rank = c.rank;
    pin.url = c.url;
    EXPECT_EQ(ValidatePinTabEntity(pin), c.code) << c.id;
  }
}

TEST(IxoSyncPinOpsTest, VariantIdsHaveTheUuidShape) {
  // Known digests of "ixo-pin-variant|abc|1" and "ixo-pin-variant|pin-7|-2".
  EXPECT_EQ(PinVariantId("abc", 1), "1fa7d9dc-3b53-feeb-3306-e29e4208723a");
  EXPECT_EQ(PinVariantId("pin-7", -2), "a2789926-c783-7a17-d882-41aac9ece554");
  std::map<std::string, int> seen;
  for (int n = -3; n <= 3; ++n) {
    const std::string id = PinVariantId("abc", n);
    ASSERT_EQ(id.size(), 36u);
    for (size_t i = 0; i < id.size(); ++i) {
      const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
      EXPECT_EQ(id[i] == '-', dash) << id;
      if (!dash) {
        // Lowercase matters because validation refuses uppercase ids. The isupper call runs only
        // once the character is known to be a hex digit.
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(id[i])) && !std::isupper(id[i]));
      }
    }
    // Rank and URL are valid here, so a problem code could come only from the id.
    EXPECT_FALSE(ValidatePinTabEntity([&] {
                   PinTabEntity pin;
                   pin.id = id;
                   pin.rank = Text(1, "V");
                   pin.url = Text(1, "https://a/");
                   return pin;
                 }())
                     .has_value());
    EXPECT_TRUE(seen.emplace(id, n).second) << "collision for " << n;
  }
}

}  // namespace
}  // namespace ixo_client
