// The profiles page's rules as plain values: automatic matching, what the
// default profile may pair with, which assign choices hold, when continuing
// is allowed, the decisions they give and the names new profiles get.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ixo_sync_setup_pairing.h"

namespace ixo_client {
namespace {

// An absent name stands for a remote whose name could not be read, and an absent isDefault for one
// not known to be the default or not. Both differ from an empty name and from false.
keys::RemoteProfile Remote(std::string uuid, std::optional<std::string> name,
                           std::optional<bool> isDefault = std::nullopt) {
  return keys::RemoteProfile{std::move(uuid), std::move(name), isDefault};
}

// The lists are crossed on purpose: local 0 belongs to remote 1 and local 1 to remote 0, so a
// mix-up of local and remote indexes shows.
SyncPairingChoices WorkHome() {
  SyncPairingChoices p;
  p.locals = {{"Default", "Work", true}, {"Profile 1", "Home", false}};
  p.remotes = {Remote("uuid-home-0000", "Home", false),
               Remote("uuid-personal-0", "Personal", true)};
  p.AutoMatch();
  return p;
}

TEST(SyncPairingTest, DefaultLocalIsFixedToTheKnownDefaultAndNamesMatchTheRest) {
  SyncPairingChoices p = WorkHome();
  EXPECT_EQ(p.EffectiveMatch(0), 1);
  EXPECT_TRUE(p.LocalFixed(0));
  EXPECT_EQ(p.EffectiveMatch(1), 0);
  EXPECT_TRUE(p.Claimed(0));
  EXPECT_TRUE(p.Claimed(1));
  EXPECT_TRUE(p.CanContinue());
  const std::vector<keys::PairingDecision> d = p.BuildDecisions();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].kind, keys::PairingDecisionKind::kAdopt);
  EXPECT_EQ(d[0].localProfileId, "Default");
  EXPECT_EQ(d[0].remoteUuid, "uuid-personal-0");
  EXPECT_EQ(d[1].kind, keys::PairingDecisionKind::kAdopt);
  EXPECT_EQ(d[1].remoteUuid, "uuid-home-0000");
  // The fixed pairing survives a contrary choice.
  p.localMatch[0] = 0;
  // Index 0 is now stored for the default local, but EffectiveMatch puts the fixed pairing before
  // the stored one.
  EXPECT_EQ(p.EffectiveMatch(0), 1);
}

TEST(SyncPairingTest, WhatTheDefaultAndOtherLocalsMayBeAssigned) {
  SyncPairingChoices p;
  p.locals = {{"Default", "Main", true}, {"P1", "Side", false}};
  // The three remotes cover the three default states: known not to be it, known to be it but with
  // no readable name, and unknown.
  p.remotes = {Remote("r0", "A", false), Remote("r1", std::nullopt, true), Remote("r2", "C")};
  p.AutoMatch();
  EXPECT_FALSE(p.CanAssign(0, 0)) << "a known non-default never takes the default local";
  EXPECT_TRUE(p.CanAssign(0, 1));
  EXPECT_TRUE(p.CanAssign(0, 2));
  EXPECT_FALSE(p.CanAssign(0, 3)) << "out of range";
  // The unreadable default is not fixed; once the default local takes it,
  // no other local may.
  EXPECT_FALSE(p.LocalFixed(0));
  EXPECT_TRUE(p.CanAssign(1, 1));
  p.localMatch[0] = 1;
  EXPECT_EQ(p.DefaultRemoteUuid(), std::optional<std::string>("r1"));
  EXPECT_FALSE(p.CanAssign(1, 1));
  EXPECT_FALSE(p.CanCreateHere(1));
  EXPECT_TRUE(p.CanCreateHere(2));
  p.localMatch[1] = 1;
  // The stored 1 is left in localMatch and filtered on reading, because remote 1 is now the
  // account's default through local 0. Code that needs the pairing in force has to ask
  // EffectiveMatch.
  EXPECT_EQ(p.EffectiveMatch(1), -1) << "a forbidden stored match reads as none";
}

TEST(SyncPairingTest, OnlyTheLowerOfTwoAssignsToOneLocalHoldsAndUnreadableNeverBlocks) {
  SyncPairingChoices p;
  p.locals = {{"Default", "Main", true}};
  p.remotes = {Remote("r0", "X"), Remote("r1", "Y"), Remote("r2", std::nullopt)};
  p.AutoMatch();
  EXPECT_FALSE(p.CanContinue());
  // A remote's choice is a kind and a local's index, so both remotes ask for local 0 here. The
  // lower remote index wins, and the loser counts as undecided, which blocks continuing.
  p.remoteChoice[0] = {RemoteChoiceKind::kAssign, 0};
  p.remoteChoice[1] = {RemoteChoiceKind::kAssign, 0};
  EXPECT_TRUE(p.IsAssignChoiceValid(0));
  EXPECT_FALSE(p.IsAssignChoiceValid(1));
  EXPECT_FALSE(p.CanContinue());
  p.remoteChoice[1] = {RemoteChoiceKind::kCreate, -1};
  EXPECT_TRUE(p.CanContinue()) << "the unreadable r2 is ignored";
  std::vector<keys::PairingDecision> d = CreateLocalFirst(p.BuildDecisions());
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].kind, keys::PairingDecisionKind::kCreateLocal);
  EXPECT_EQ(d[0].remoteUuid, "r1");
  EXPECT_EQ(d[0].displayName, "Y");
  EXPECT_EQ(d[1].kind, keys::PairingDecisionKind::kAdopt);
  EXPECT_EQ(d[1].remoteUuid, "r0") << "the assign choice becomes the local's adoption";
  // A local that gets matched makes its assign choice stale.
  p.localMatch[0] = 1;
  // Local 0 now holds r1 by its own match, so r0's request for it no longer counts although it is
  // still stored.
  EXPECT_FALSE(p.IsAssignChoiceValid(0));
}

TEST(SyncPairingTest, AutoMatchTakesEachRemoteOnceAndSkipsTheDefaultForOthers) {
  SyncPairingChoices p;
  // The default local stands second, so plain list order would let P1 take r0, the default, before
  // it.
  p.locals = {{"P1", "Same", false}, {"Default", "Same", true}, {"P2", "Same", false}};
  p.remotes = {Remote("r0", "Same", true), Remote("r1", "Same", false),
               Remote("r2", std::nullopt)};
  p.AutoMatch();
  EXPECT_EQ(p.localMatch[1], 0) << "the default local goes first and takes the default";
  EXPECT_EQ(p.localMatch[0], 1);
  EXPECT_EQ(p.localMatch[2], -1) << "unreadable remotes are never matched";
  // An empty name is still a readable one, so two empty names match, unlike an absent name.
  SyncPairingChoices empty_names;
  empty_names.locals = {{"P1", "", false}};
  empty_names.remotes = {Remote("r0", "")};
  empty_names.AutoMatch();
  EXPECT_EQ(empty_names.localMatch[0], 0);
}

TEST(SyncPairingTest, NewProfileNamesAvoidTakenOnes) {
  const std::set<std::string> taken = {"Home", "Home (2)", "Home (3)", "Synced"};
  auto is_taken = [&](const std::string& n) { return taken.count(n) > 0; };
  EXPECT_EQ(UniqueProfileName("Home", "Synced", is_taken), "Home (4)");
  EXPECT_EQ(UniqueProfileName("Work", "Synced", is_taken), "Work");
  // A name of nothing but whitespace gives way to the fallback, which is itself taken and so gets
  // the first number, 2.
  EXPECT_EQ(UniqueProfileName(" \t\r\n", "Synced", is_taken), "Synced (2)");
  // With every name refused the search still has to end. It gives up counting and returns the name
  // with a four-character ending that is not checked for being free.
  const std::string full = UniqueProfileName("X", "F", [](const std::string&) { return true; });
  ASSERT_EQ(full.size(), std::string("X (abcd)").size()) << full;
  EXPECT_EQ(full.rfind("X (", 0), 0u);
  EXPECT_NE(full, "X (50)");
}

}  // namespace
}  // namespace ixo_client
