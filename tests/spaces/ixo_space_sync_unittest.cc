#include <gtest/gtest.h>

#include "ixo_space_manager_test_util.h"

namespace ixo_client {
namespace {

class IxoSpaceSyncTest : public SpaceManagerTestBase {
 protected:
  void SetUp() override {
    SpaceManagerTestBase::SetUp();
    for (const char* id : {"default-space", "work", "home"}) {
      ASSERT_TRUE(store_->AddSpace(id, "Default", id, "#123456", "ixo:ixo-icon-home",
                                   std::nullopt));
    }
    manager_->Load();
  }
  void AddRule(const std::string& id, const std::string& space) {
    UrlRuleChange change;
    change.id = id;
    change.target = UrlRuleTarget{id + ".test", std::nullopt, false};
    change.spaceId = space;
    ASSERT_EQ(store_->ApplyUrlRuleChanges({change}, {}), UrlRuleChangeResult::Ok);
    manager_->LoadUrlRules();
  }
  // Every notification so far came while the sync flag was set, and it is
  // clear again.
  void ExpectNoEcho() {
    EXPECT_FALSE(manager_->applying_sync_change());
    EXPECT_TRUE(hand_offs.empty());
    for (bool applying : applying_during_events) EXPECT_TRUE(applying);
    for (const std::string& call : host_calls) {
      EXPECT_NE(call.rfind("deleted ", 0), 0u) << call;
    }
  }
};

TEST_F(IxoSpaceSyncTest, TheLastVisibleSpaceIsNeverHidden) {
  manager_->SetHiddenSpaceIds({"work", "home"});
  EXPECT_EQ(Ids(), std::vector<std::string>{"default-space"});
  EXPECT_FALSE(manager_->ApplySyncHide("default-space"));
  manager_->SetHiddenSpaceIds({"work", "home", "default-space"});
  EXPECT_EQ(Ids(), std::vector<std::string>{"default-space"});
  EXPECT_EQ(manager_->hiddenSpaceIds, (std::set<std::string>{"home", "work"}));
  EXPECT_EQ(saves, 0);
  ExpectNoEcho();
}

TEST_F(IxoSpaceSyncTest, HidingTheDefaultHandsItsRoleOnWithoutTellingSync) {
  SpaceTestShell* shell = AddShell(1, {{"default-space", 11}});
  ASSERT_TRUE(manager_->ApplySyncHide("default-space"));
  EXPECT_EQ(manager_->defaultSpaceId, "work");
  EXPECT_EQ(Ids(), (std::vector<std::string>{"work", "home"}));
  EXPECT_EQ(host_calls, std::vector<std::string>{"show 1 work"});
  EXPECT_EQ(shell->calls, std::vector<std::string>{"release default-space"});
  EXPECT_TRUE(manager_->ApplySyncHide("default-space"));
  ExpectNoEcho();

  // Back from the hidden set, the Space returns at the end of the strip.
  manager_->SetHiddenSpaceIds({});
  EXPECT_EQ(Ids(), (std::vector<std::string>{"work", "home", "default-space"}));
  // A local deletion, by contrast, reports the hand-off.
  ASSERT_TRUE(manager_->DeleteSpace("work"));
  EXPECT_EQ(hand_offs, std::vector<std::string>{"home"});
  EXPECT_FALSE(applying_during_events.back());
}

TEST_F(IxoSpaceSyncTest, OrderNeedsEverySpaceAndSavesOnlyAChange) {
  EXPECT_FALSE(manager_->ApplySyncOrder({"home", "work"}));
  EXPECT_TRUE(manager_->ApplySyncOrder({"default-space", "work", "home", "unknown"}));
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(manager_->ApplySyncOrder({"home", "default-space", "work"}));
  EXPECT_EQ(Ids(), (std::vector<std::string>{"home", "default-space", "work"}));
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(events, std::vector<unsigned>{IxoSpaceManager::kSpacesReordered});
  ExpectNoEcho();
}

TEST_F(IxoSpaceSyncTest, CreateRefusesAgentAndKnownIdsAndStoresTheModelsValues) {
  LocalSpace remote;
  remote.id = "agentspace-1";
  remote.profileId = "Default";
  EXPECT_FALSE(manager_->ApplySyncCreate(remote));
  remote.id = "work";
  EXPECT_FALSE(manager_->ApplySyncCreate(remote));
  remote.id = "";
  EXPECT_FALSE(manager_->ApplySyncCreate(remote));
  EXPECT_EQ(store_->Spaces().size(), 3u);

  remote.id = "remote";
  remote.name = "Remote";
  remote.iconName = "ixo:";
  remote.themeId = "pure";
  remote.createdDate = 1234;
  remote.darkOverlayOpacity = 0.75;
  ASSERT_TRUE(manager_->ApplySyncCreate(remote));
  const IxoSpace& created = manager_->spaces.back();
  EXPECT_EQ(created.id, "remote");
  EXPECT_EQ(created.colorHex, "#3A6FF8");
  EXPECT_EQ(created.iconName, "ixo:ixo-icon-view-grid-add");
  EXPECT_EQ(created.themeId, "pure");
  const LocalStoreSpace* row = store_->FindSpace("remote");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->colorHex, "#3A6FF8");
  // The row keeps the icon as it came; only the model falls back.
  EXPECT_EQ(row->iconName, "ixo:");
  EXPECT_EQ(row->createdDate, 1234);
  // The overlay opacities come with the theme state, not with the Space.
  const std::vector<SpaceSyncRow> rows = manager_->SpaceSyncRows();
  ASSERT_EQ(rows.back().spaceId, "remote");
  EXPECT_FALSE(rows.back().lightOverlayOpacity.has_value());
  EXPECT_FALSE(rows.back().darkOverlayOpacity.has_value());
  ExpectNoEcho();
}

TEST_F(IxoSpaceSyncTest, UpdateReachesRowAndModelOfVisibleAndHiddenSpaces) {
  manager_->SetHiddenSpaceIds({"home"});
  ASSERT_TRUE(manager_->ApplySyncUpdate("home", std::string("Casa"), std::nullopt,
                                        std::string("bogus"), std::nullopt));
  EXPECT_EQ(store_->FindSpace("home")->name, "Casa");
  EXPECT_EQ(manager_->hiddenSpaces[0].name, "Casa");
  EXPECT_EQ(manager_->hiddenSpaces[0].iconName, "ixo:ixo-icon-view-grid-add");
  EXPECT_FALSE(manager_->ApplySyncUpdate("missing", std::string("X"), std::nullopt,
                                         std::nullopt, std::nullopt));
  ExpectNoEcho();
}

TEST_F(IxoSpaceSyncTest, ThemeStateWritesAndRemovesOverlayOpacities) {
  // Without opacities the object is still stored, empty when nothing was there.
  ASSERT_EQ(account_.Find("spaceOverlayOpacities"), nullptr);
  ASSERT_TRUE(manager_->ApplySyncThemeState("home", std::nullopt, std::nullopt, std::nullopt));
  const base::DictValue* stored = account_.Find("spaceOverlayOpacities");
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(stored->empty());

  ASSERT_TRUE(manager_->ApplySyncThemeState("work", std::string("pure"), 0.4, std::nullopt));
  EXPECT_EQ(manager_->SpaceThemeId("work"), "pure");
  std::vector<SpaceSyncRow> rows = manager_->SpaceSyncRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].spaceId, "work");
  EXPECT_EQ(rows[1].themeId, "pure");
  EXPECT_EQ(rows[1].lightOverlayOpacity, 0.4);
  EXPECT_FALSE(rows[1].darkOverlayOpacity.has_value());

  ASSERT_TRUE(manager_->ApplySyncThemeState("work", std::nullopt, std::nullopt, std::nullopt));
  EXPECT_EQ(manager_->SpaceThemeId("work"), "");
  const base::DictValue* overlays = account_.Find("spaceOverlayOpacities");
  ASSERT_NE(overlays, nullptr);
  EXPECT_EQ(overlays->Find("work"), nullptr);
  EXPECT_EQ(events.back(), IxoSpaceManager::kSpaceThemeChanged);
  ExpectNoEcho();
}

TEST_F(IxoSpaceSyncTest, PurgeOfAHiddenSpaceDeletesItsRowAndRulesOutright) {
  AddRule("R1", "home");
  manager_->SetHiddenSpaceIds({"home"});
  ASSERT_TRUE(manager_->ApplySyncPurge("home"));
  EXPECT_EQ(store_->FindSpace("home"), nullptr);
  EXPECT_EQ(store_->urlRules().count("R1"), 0u);
  EXPECT_TRUE(manager_->hiddenSpaceIds.empty());
  EXPECT_TRUE(manager_->hiddenSpaces.empty());
  std::vector<SpaceSyncRow> rows = manager_->SpaceSyncRows();
  EXPECT_EQ(rows.size(), 2u);
  ExpectNoEcho();
}

TEST_F(IxoSpaceSyncTest, APurgeTheDatabaseRefusesLeavesTheModelAsItWas) {
  AddRule("R1", "work");
  store_->SetBusyTimeoutForTesting(0);
  DatabaseWatch other(DatabasePath());
  other.db().SetBusyTimeout(0);
  ASSERT_EQ(other.db().Execute("BEGIN EXCLUSIVE;"), kSqlOk);
  EXPECT_FALSE(manager_->ApplySyncPurge("work"));
  EXPECT_EQ(Ids(), (std::vector<std::string>{"default-space", "work", "home"}));
  EXPECT_TRUE(events.empty());
  ASSERT_EQ(other.db().Execute("ROLLBACK;"), kSqlOk);

  // Nothing was left for the next Save to delete as a local deletion.
  ASSERT_TRUE(manager_->Save());
  ASSERT_NE(store_->FindSpace("work"), nullptr);
  EXPECT_FALSE(store_->urlRules().at("R1").deletedDate.has_value());
  // Sync retries, and the purge goes through.
  ASSERT_TRUE(manager_->ApplySyncPurge("work"));
  EXPECT_EQ(store_->FindSpace("work"), nullptr);
  EXPECT_EQ(store_->urlRules().count("R1"), 0u);
  ExpectNoEcho();
}

TEST_F(IxoSpaceSyncTest, RebindOfTheDefaultSpaceIsRefused) {
  EXPECT_FALSE(manager_->ApplySyncRebind("default-space", "Profile 2"));
  EXPECT_TRUE(manager_->ApplySyncRebind("work", "Default"));
  EXPECT_FALSE(manager_->ApplySyncRebind("missing", "Profile 2"));
  ASSERT_TRUE(manager_->ApplySyncRebind("work", "Profile 2"));
  EXPECT_EQ(manager_->FindSpace("work")->profileId, "Profile 2");
  EXPECT_EQ(store_->FindSpace("work")->profileId, "Profile 2");
  ExpectNoEcho();
}

TEST_F(IxoSpaceSyncTest, DefaultSpaceFromSyncIsSetSilently) {
  manager_->SetDefaultSpaceId("missing");
  manager_->SetDefaultSpaceId("default-space");
  EXPECT_TRUE(events.empty());
  manager_->SetDefaultSpaceId("home");
  EXPECT_EQ(manager_->DefaultSpaceId(), "home");
  EXPECT_EQ(saves, 1);
  ASSERT_TRUE(manager_->Save());
  ReloadAccount();
  EXPECT_EQ(account_.GetString("defaultSpaceId"), "home");
  ExpectNoEcho();
}

}  // namespace
}  // namespace ixo_client
