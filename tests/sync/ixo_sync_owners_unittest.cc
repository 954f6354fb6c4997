/*
 * Checks how Space and profile ids are translated between local and global form, and how entity
 * keys and client tag hashes are built. The resolver tests fill an OwnedOwnerMaps, call Resolver()
 * and then query the result. The last test compares the key and hash helpers with literal results.
 */
#include "ixo_sync_owners.h"

#include <gtest/gtest.h>

#include <memory>

namespace ixo_client {
namespace {

using Opt = std::optional<std::string>;

TEST(IxoSyncOwnersTest, EmptyMapsResolveOnlyTheUntranslatedOwners) {
  const OwnerResolver r = OwnedOwnerMaps{}.Resolver();
  // Unlike "app" and "incognito-space" below, "default-space" needs a map entry to resolve.
  EXPECT_EQ(r.globalSpaceOf("default-space"), std::nullopt);
  EXPECT_EQ(r.localSpaceOf("x"), std::nullopt);
  EXPECT_EQ(r.profileOfSpace("s"), std::nullopt);
  EXPECT_TRUE(r.isLiveOwner("incognito-space"));
  EXPECT_TRUE(r.isLiveOwner("app"));
  EXPECT_FALSE(r.isLiveOwner("App"));
  EXPECT_FALSE(r.isLiveOwner("g1"));
  EXPECT_EQ(r.globalProfileOf("app"), Opt("app"));
  EXPECT_EQ(r.localProfileOf("incognito-space"), Opt("incognito-space"));
  EXPECT_EQ(r.globalProfileOf("p1"), std::nullopt);
}

TEST(IxoSyncOwnersTest, ResolverKeepsItsOwnFrozenCopy) {
  auto maps = std::make_unique<OwnedOwnerMaps>();
  maps->spaceGlobalByLocal = {{"s1", "G1"}, {"default-space", "default-space"}};
  maps->spaceLocalByGlobal = {{"G1", "s1"}, {"default-space", "default-space"}};
  maps->liveSpaceGlobals = {"G1"};
  maps->profileGlobalByLocal = {{"p1", "PG1"}};
  maps->profileLocalByGlobal = {{"PG1", "p1"}};
  maps->profileBySpace = {{"s1", "p1"}};
  const OwnerResolver r = maps->Resolver();
  // Changing and then destroying the source maps would show through, or leave dangling pointers,
  // if the resolver merely referred to them.
  maps->spaceGlobalByLocal["s1"] = "changed";
  maps->liveSpaceGlobals.clear();
  maps.reset();
  const OwnerResolver copy = r;
  EXPECT_EQ(copy.globalSpaceOf("s1"), Opt("G1"));
  EXPECT_EQ(copy.localSpaceOf("G1"), Opt("s1"));
  EXPECT_TRUE(copy.isLiveOwner("G1"));
  EXPECT_EQ(copy.globalProfileOf("p1"), Opt("PG1"));
  EXPECT_EQ(copy.localProfileOf("PG1"), Opt("p1"));
  EXPECT_EQ(copy.profileOfSpace("s1"), Opt("p1"));
  EXPECT_EQ(copy.globalSpaceOf("S1"), std::nullopt);  // exact, byte-wise
}

TEST(IxoSyncOwnersTest, EntityKeysAndClientTagHash) {
  EXPECT_EQ(SpaceEntityKey(""), "ixo-space:");
  EXPECT_EQ(UrlRuleEntityKey("r1"), "ixo-urlrule:r1");
  EXPECT_EQ(PinEntityKeyFromTableKey("AbC:space-1:x"), "ixo-pin:abc:space-1:x");
  // Without a colon the whole key is lower-cased and gains a closing colon; otherwise the part
  // after the first colon keeps its case.
  EXPECT_EQ(PinEntityKeyFromTableKey("abc"), "ixo-pin:abc:");
  EXPECT_EQ(PinEntityKeyFromTableKey("\xc3\x89Z:S"), "ixo-pin:\xc3\x89z:S");  // ASCII only
  EXPECT_EQ(ClientTagHash("abc"), "wlCcGyak0vx10YZQD+SDU7g+0gA=");
  // Base64 writes 20 bytes as seven groups of four characters, hence 28.
  EXPECT_EQ(ClientTagHash(SpaceEntityKey("S1")).size(), 28u);
  EXPECT_NE(ClientTagHash("abd"), ClientTagHash("abc"));
}

}  // namespace
}  // namespace ixo_client
