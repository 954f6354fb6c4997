/*
 * Checks how two devices' copies of a space or a URL rule merge field by field, how agent spaces
 * are recognised, and how rule match keys and rule signatures are formed and ordered. The helpers
 * build entities whose fields pair a stamp with a value, and the merge tests give the losing side
 * newer stamps in places to show which fields travel together. A rule's match fields follow its
 * host and its rank follows its target space, while the fields of a space go by their own stamps.
 * Key merges run in both argument orders, since two devices merging the same pair must agree.
 */
#include "ixo_sync_space_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ixo_sync_entity_test_values.h"

namespace ixo_client {
namespace {

SpaceEntity Space(const char* name, const char* icon, const char* color) {
  SpaceEntity space;
  space.id = "g1";
  space.name = Text(1, name);
  space.iconName = Text(1, icon);
  space.colorHex = Text(1, color);
  return space;
}

TEST(IxoSyncSpaceOpsTest, MergeSpaceTakesNewerFieldsAndKeepsOptionalOnesAbsent) {
  SpaceEntity a;
  a.id = "g1";
  a.name = Text(20, "Work");
  a.colorHex = Text(3, "#111111");
  // Zero must not win over a real creation time: the merge with 700 below has to give 700.
  a.createdAtMs = 0;
  SpaceEntity b;
  b.name = Text(10, "Job");
  b.colorHex = Text(9, "#222222");
  b.themeId = Text(4, "ocean");
  b.createdAtMs = 700;
  b.unrecognised = std::string("\x58\x01", 2);  // field 11, varint 1

  const SpaceEntity merged = MergeSpaceEntity(a, b);
  EXPECT_EQ(merged.id, "g1");
  EXPECT_EQ(TextOf(merged.name), "Work");
  EXPECT_EQ(TextOf(merged.colorHex), "#222222");
  EXPECT_EQ(TextOf(merged.themeId), "ocean");
  EXPECT_FALSE(merged.profileUuid.has_value());  // neither side had one
  // Rank was set on neither side, just like profileUuid, yet it comes out present with kind kNone.
  ASSERT_TRUE(merged.rank.has_value());          // registers are always present
  EXPECT_EQ(merged.rank->kind, SyncFieldKind::kNone);
  EXPECT_TRUE(merged.lightOverlayOpacity.has_value());
  EXPECT_EQ(merged.createdAtMs, 700);
  EXPECT_EQ(merged.unrecognised, b.unrecognised);

  // The kept field survives a trip through the wire form.
  SpaceEntity decoded;
  ASSERT_TRUE(SpaceEntityDecode(SpaceEntityEncode(merged), decoded));
  EXPECT_EQ(decoded.unrecognised, b.unrecognised);
  EXPECT_FALSE(decoded.profileUuid.has_value());

  // Whatever the order, both devices end with the same record.
  b.id = "g1";
  // With equal ids and equal unknown bytes on both sides, the comparison rests on the stamped
  // fields and the creation time.
  a.unrecognised = b.unrecognised;
  a.profileUuid = Text(2, "p1");
  EXPECT_TRUE(MergeSpaceEntity(a, b).Equals(MergeSpaceEntity(b, a)));
  EXPECT_EQ(TextOf(MergeSpaceEntity(b, a).profileUuid), "p1");
}

TEST(IxoSyncSpaceOpsTest, AgentSpacesAreRecognisedByIconColourAndName) {
  // The icon must be emoji:1F916 in both accepted forms. With #8E8E93 the name must also be a
  // capital R followed by digits, so "R12" passes while "R", "R1a" and "r12" fail. With #5856D6
  // the name does not matter, and even an empty one passes.
  struct Case {
    const char* name;
    const char* icon;
    const char* color;
    bool agent;
  } cases[] = {
      {"R12", "emoji:1F916", "#8E8E93", true},
      {"R", "emoji:1F916", "#8E8E93", false},
      {"R1a", "emoji:1F916", "#8E8E93", false},
      {"r12", "emoji:1F916", "#8E8E93", false},
      {"R12", "emoji:1F600", "#8E8E93", false},
      {"R12", "emoji:1F916", "#8E8E94", false},
      {"Anything", "emoji:1F916", "#5856D6", true},
      {"", "emoji:1F916", "#5856D6", true},
      {"R12", "ixo:robot", "#5856D6", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LooksLikeAgentSpace(Space(c.name, c.icon, c.color)), c.agent)
        << c.name << " " << c.icon << " " << c.color;
  }
  // A field that is not a string counts as empty.
  SpaceEntity odd = Space("R12", "emoji:1F916", "#5856D6");
  // As text, #5856D6 would have made this an agent space, so the false answer comes from the
  // field's kind alone.
  odd.colorHex = Flag(1, true);
  EXPECT_FALSE(LooksLikeAgentSpace(odd));
}

UrlRuleEntity Rule(SyncFieldValue host, SyncFieldValue prefix, SyncFieldValue ask) {
  UrlRuleEntity rule;
  rule.id = "r1";
  rule.host = std::move(host);
  rule.pathPrefix = std::move(prefix);
  rule.askBeforeRouting = std::move(ask);
  return rule;
}

TEST(IxoSyncSpaceOpsTest, MatchKeyGroupsHostPrefixAndFlag) {
  const UrlRuleEntity rule = Rule(Text(7, "a.com"), Text(99, "/x"), Flag(98, true));
  const SyncFieldValue key = UrlRuleMatchKey(rule);
  EXPECT_EQ(key.kind, SyncFieldKind::kString);
  // The length is given because the key holds NUL separators: 5 + 1 + 2 + 1 + 1 = 10 bytes. The
  // literal is split before "1" because "\01" would be read as a single octal escape.
  EXPECT_EQ(key.string_value, std::string("a.com\0/x\0" "1", 10));
  // The key takes the host's stamp, 7, although the prefix and the flag carry 99 and 98.
  EXPECT_EQ(key.updatedAtMs, 7);
  UrlRuleEntity no_flag = rule;
  no_flag.askBeforeRouting = Text(1, "1");  // not a Bool: counts as false
  no_flag.pathPrefix.reset();
  // An absent prefix keeps its place as an empty part between two NULs, giving 5 + 1 + 0 + 1 + 1 =
  // 8 bytes.
  EXPECT_EQ(UrlRuleMatchKey(no_flag).string_value, std::string("a.com\0\0" "0", 8));

  // The content signature ignores stamps but sees every grouped field.
  UrlRuleEntity restamped = Rule(Text(1, "a.com"), Text(2, "/x"), Flag(3, true));
  EXPECT_EQ(UrlRuleContentSignature(rule), UrlRuleContentSignature(restamped));
  restamped.pathPrefix = Text(2, "/y");
  EXPECT_NE(UrlRuleContentSignature(rule), UrlRuleContentSignature(restamped));
}

TEST(IxoSyncSpaceOpsTest, MergeRuleMovesMatchFieldsTogether) {
  // Same content, different host stamps: the newer side brings all three,
  // even the prefix and flag that are older there.
  UrlRuleEntity newer = Rule(Text(10, "a.com"), Text(3, "/x"), Flag(2, true));
  UrlRuleEntity older = Rule(Text(5, "a.com"), Text(50, "/x"), Flag(60, true));
  older.pathPrefix.Mutable().unrecognised = std::string("\x28\x01", 2);  // marks the side
  UrlRuleEntity merged = MergeUrlRuleEntity(older, newer);
  // Both prefixes read "/x", so only the unknown bytes tell them apart. Their absence shows that
  // the prefix stamped 3 won over the one stamped 50, because its host is newer, 10 against 5.
  EXPECT_EQ(merged.pathPrefix->unrecognised, "");
  EXPECT_EQ(StampOf(merged.host), 10);
  // The winning prefix was stamped 3 and comes out with the host's 10, so a later merge sees the
  // three match fields as one change.
  EXPECT_EQ(StampOf(merged.pathPrefix), 10);
  EXPECT_EQ(StampOf(merged.askBeforeRouting), 10);

  // Different content: a newer prefix on the losing side does not leak in.
  older.pathPrefix = Text(50, "/y");
  older.askBeforeRouting = Flag(60, false);
  for (const UrlRuleEntity& m :
       {MergeUrlRuleEntity(older, newer), MergeUrlRuleEntity(newer, older)}) {
    EXPECT_EQ(TextOf(m.pathPrefix), "/x");
    EXPECT_TRUE(m.askBeforeRouting->bool_value);
    EXPECT_EQ(StampOf(m.pathPrefix), 10);
  }

  // Equal match keys: each field by its own stamp, then the host's stamp.
  UrlRuleEntity left = Rule(Text(8, "a.com"), Text(30, "/x"), Flag(1, true));
  // Hosts tie at 8, so the left prefix wins by 30 to 2 and the right flag by 40 to 1. Both then
  // drop to stamp 8.
  UrlRuleEntity right = Rule(Text(8, "a.com"), Text(2, "/x"), Flag(40, true));
  right.pathPrefix.Mutable().unrecognised = std::string("\x28\x01", 2);
  merged = MergeUrlRuleEntity(left, right);
  EXPECT_EQ(merged.pathPrefix->unrecognised, "");  // the newer prefix
  EXPECT_EQ(StampOf(merged.pathPrefix), 8);
  EXPECT_EQ(StampOf(merged.askBeforeRouting), 8);
}

TEST(IxoSyncSpaceOpsTest, MergeRuleTargetBringsItsOwnRank) {
  UrlRuleEntity moved = Rule(Text(1, "a.com"), Text(1, ""), Flag(1, false));
  moved.targetSpaceUuid = Text(20, "s2");
  moved.rank = Text(1, "b");
  moved.source = 0;
  moved.createdAtMs = 300;
  UrlRuleEntity reranked = moved;
  reranked.targetSpaceUuid = Text(10, "s1");
  reranked.rank = Text(30, "z");
  reranked.source = 2;
  reranked.createdAtMs = 200;

  for (const UrlRuleEntity& m :
       {MergeUrlRuleEntity(moved, reranked), MergeUrlRuleEntity(reranked, moved)}) {
    EXPECT_EQ(TextOf(m.targetSpaceUuid), "s2");
    EXPECT_EQ(TextOf(m.rank), "b");
    // Rank "b" beats "z" despite stamps of 1 against 30, because target "s2" is newer, 20 against
    // 10. Unlike the match fields, the rank keeps its own stamp.
    EXPECT_EQ(StampOf(m.rank), 1);
    // Source and creation time do not follow the target: both values here come from the side whose
    // target lost, and 200 is the earlier of the two times.
    EXPECT_EQ(m.source, 2);
    EXPECT_EQ(m.createdAtMs, 200);
  }
  // The winner without a rank still yields a present, empty one.
  moved.rank.reset();
  // The losing side's "z" must not fill the gap, as it ranks the rule within another space.
  ASSERT_TRUE(MergeUrlRuleEntity(reranked, moved).rank.has_value());
  EXPECT_EQ(MergeUrlRuleEntity(reranked, moved).rank->kind, SyncFieldKind::kNone);

  // Same target on both sides: ranks merge by stamp.
  reranked.targetSpaceUuid = Text(5, "s2");
  moved.rank = Text(1, "b");
  EXPECT_EQ(TextOf(MergeUrlRuleEntity(moved, reranked).rank), "z");
  EXPECT_EQ(TextOf(MergeUrlRuleEntity(reranked, moved).rank), "z");
}

TEST(IxoSyncSpaceOpsTest, RuleSignaturesSortByHostPrefixThenSpace) {
  const RuleSignature bare{"a.com", std::nullopt, "s"};
  const RuleSignature empty_prefix{"a.com", std::string(), "s"};
  const RuleSignature prefix_x{"a.com", std::string("x"), "a"};
  const RuleSignature longer_host{"a.com.au", std::nullopt, "a"};
  // The byte 0xC3 must sort after "x" (0x78), which holds only if bytes compare as unsigned.
  const RuleSignature high_byte{"a.com", std::string("\xC3\xA9"), "a"};
  std::vector<RuleSignature> sorted = {high_byte, longer_host, prefix_x, empty_prefix, bare};
  std::sort(sorted.begin(), sorted.end());
  const std::vector<const RuleSignature*> want = {&bare, &empty_prefix, &prefix_x, &high_byte,
                                                  &longer_host};
  ASSERT_EQ(sorted.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    // Host and prefix together differ for all five entries, so these two checks fix the whole
    // order. An absent prefix and an empty one count as different here.
    EXPECT_EQ(sorted[i].host, want[i]->host) << i;
    EXPECT_EQ(sorted[i].pathPrefix, want[i]->pathPrefix) << i;
  }
  EXPECT_TRUE((RuleSignature{"a", std::nullopt, "a"} < RuleSignature{"a", std::nullopt, "b"}));
  // std::sort needs a strict order, in which nothing is less than itself.
  EXPECT_FALSE(bare < bare);
}

}  // namespace
}  // namespace ixo_client
