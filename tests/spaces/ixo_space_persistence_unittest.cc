#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <utility>

#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_space_manager_test_util.h"

namespace ixo_client {
namespace {

class IxoSpacePersistenceTest : public SpaceManagerTestBase {
 protected:
  void AddRow(const std::string& id, const std::string& icon = "ixo:ixo-icon-home",
              const std::string& colour = "#112233") {
    ASSERT_TRUE(store_->AddSpace(id, "Default", "Row " + id, colour, icon, std::nullopt));
  }
  std::string AddBookmark(const std::string& space) {
    BookmarkAddRequest request;
    request.profileId = "Default";
    request.spaceId = space;
    request.title = "Kept";
    request.url = "https://kept.test/";
    return store_->AddBookmark(request);
  }
  // A new manager that loads what is stored now, as at the next start.
  void Restart() {
    ReloadAccount();
    MakeManager();
    manager_->Load();
  }
  // A rule row as another writer stored it, past the store's own folding.
  void PutRawRule(const std::string& id, const std::string& host,
                  std::optional<std::string> prefix, int32_t order) {
    LocalStoreUrlRule row;
    row.id = id;
    row.spaceId = "a";
    row.host = host;
    row.pathPrefix = std::move(prefix);
    row.sortOrder = order;
    store_->PutUrlRule(row);
  }
  static IxoUrlRule Rule(const std::string& space, const std::string& host,
                         const std::string& id = "") {
    return IxoUrlRule{space, host, "", false, id};
  }
};

TEST_F(IxoSpacePersistenceTest, AnEmptyDatabaseLoadsTheDefaultSpaceAndStoresItsRow) {
  manager_->Load();
  ASSERT_EQ(manager_->spaces.size(), 1u);
  EXPECT_EQ(manager_->spaces[0].id, "default-space");
  const LocalStoreSpace* row = store_->FindSpace("default-space");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->colorHex, "#3A6FF8");
  EXPECT_EQ(row->iconName, "ixo:ixo-icon-view-grid-add");
  // Load neither saves nor notifies.
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(events.empty());
}

TEST_F(IxoSpacePersistenceTest, LoadReadsRowsThemeDataAndClampsSaturations) {
  AddRow("a", "", "#AABBCC");
  AddRow("b", "emoji:not-an-emoji");
  AddRow("c");
  account_.SetIntMap("winSpaceSaturations", {{"a", -7}, {"b", 250}, {"c", 40}});
  account_.SetStringMap("spaceThemeIds", {{"c", "pure"}});
  account_.SetString("defaultSpaceId", "c");
  Restart();
  ASSERT_EQ(Ids(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(manager_->spaces[0].saturation, -1);
  EXPECT_EQ(manager_->spaces[1].saturation, 100);
  EXPECT_EQ(manager_->spaces[2].saturation, 40);
  EXPECT_EQ(manager_->spaces[0].iconName, "ixo:ixo-icon-view-grid-add");
  EXPECT_EQ(manager_->spaces[1].iconName, "ixo:ixo-icon-view-grid-add");
  EXPECT_EQ(manager_->spaces[0].colorHex, "#AABBCC");
  EXPECT_EQ(manager_->spaces[2].themeId, "pure");
  EXPECT_EQ(manager_->defaultSpaceId, "c");
}

TEST_F(IxoSpacePersistenceTest, StoredDefaultSpaceIdIsPickedAmongVisibleSpaces) {
  struct Case {
    std::vector<std::string> rows;
    std::string stored;
    std::string picked;
  } cases[] = {
      {{"default-space", "a"}, "a", "a"},
      {{"a", "default-space"}, "gone", "default-space"},
      {{"a", "b"}, "gone", "a"},
      {{"a", "b"}, "", "a"},
  };
  for (const Case& c : cases) {
    manager_->spaces.clear();
    for (const std::string& id : c.rows) AddSpace(id);
    EXPECT_EQ(manager_->PickDefaultSpaceId(c.stored), c.picked) << c.stored;
  }
}

TEST_F(IxoSpacePersistenceTest, SaveWritesOnlyDifferencesAndASecondSaveWritesNothing) {
  AddRow("a", "bogus-icon");
  AddRow("b", "ixo:ixo-icon-home", "");
  Restart();
  manager_->urlRules.Load({Rule("a", "one.test"), Rule("a", "two.test"), Rule("b", "three.test")});
  DatabaseWatch watch(DatabasePath());

  ASSERT_TRUE(manager_->Save());
  // The empty colour is written as the default accent; the invalid icon that
  // Load replaced is not rewritten.
  EXPECT_EQ(store_->FindSpace("b")->colorHex, "#3A6FF8");
  EXPECT_EQ(store_->FindSpace("a")->iconName, "bogus-icon");
  const int64_t after_first = watch.Version();
  const uint64_t file_time = FileWriteTime(DefaultsPath());
  ASSERT_NE(file_time, 0u);

  ASSERT_TRUE(manager_->Save());
  EXPECT_EQ(watch.Version(), after_first);
  EXPECT_EQ(FileWriteTime(DefaultsPath()), file_time);

  // The same holds after a restart.
  Restart();
  const int64_t after_restart = watch.Version();
  ASSERT_TRUE(manager_->Save());
  EXPECT_EQ(watch.Version(), after_restart);
  EXPECT_EQ(FileWriteTime(DefaultsPath()), file_time);
}

TEST_F(IxoSpacePersistenceTest, ChangedFieldsOrderAndProfileReachTheRows) {
  AddRow("a");
  AddRow("b");
  Restart();
  manager_->spaces[0].name = "Renamed";
  manager_->spaces[1].profileId = "Profile 2";
  std::swap(manager_->spaces[0], manager_->spaces[1]);
  ASSERT_TRUE(manager_->Save());
  const std::vector<LocalStoreSpace> rows = store_->Spaces();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].spaceId, "b");
  EXPECT_EQ(rows[0].profileId, "Profile 2");
  EXPECT_EQ(rows[1].name, "Renamed");
  EXPECT_EQ(rows[1].iconName, "ixo:ixo-icon-home");
}

TEST_F(IxoSpacePersistenceTest, RulesSaveWithPerSpaceOrderAndNewIdsThatSurviveALoad) {
  AddRow("a");
  AddRow("b");
  Restart();
  // Rules held without ids get them at the save.
  manager_->urlRules.Load({Rule("a", "one.test"), Rule("b", "two.test"), Rule("a", "Three.Test")});
  ASSERT_TRUE(manager_->Save());
  const std::string new_id = manager_->urlRules.rules()[0].id;
  ASSERT_EQ(new_id.size(), 36u);
  for (char c : new_id) EXPECT_FALSE(std::islower(static_cast<unsigned char>(c))) << new_id;
  std::map<std::string, int32_t> orders;
  for (const LocalStoreUrlRule& row : store_->UrlRules(false)) orders[row.host] = row.sortOrder;
  EXPECT_EQ(orders, (std::map<std::string, int32_t>{
                        {"one.test", 0}, {"three.test", 1}, {"two.test", 0}}));

  Restart();
  ASSERT_EQ(manager_->urlRules.rules().size(), 3u);
  EXPECT_EQ(manager_->urlRules.rules()[0].id, new_id);
  EXPECT_EQ(manager_->urlRules.rules()[1].host, "three.test");
}

TEST_F(IxoSpacePersistenceTest, StoredRuleOrderGapsAreRenumbered) {
  AddRow("a");
  std::vector<UrlRuleChange> changes;
  for (const auto& [id, position] : std::vector<std::pair<std::string, int>>{
           {"R1", 0}, {"R2", 1}, {"R3", 2}}) {
    UrlRuleChange change;
    change.id = id;
    change.target = UrlRuleTarget{id + ".test", std::nullopt, false};
    change.spaceId = "a";
    change.position = position;
    changes.push_back(change);
  }
  ASSERT_EQ(store_->ApplyUrlRuleChanges(changes, {}), UrlRuleChangeResult::Ok);
  // Gaps as another writer may leave them: 0, 2, 7.
  int32_t gapped = 0;
  for (const char* id : {"R1", "R2", "R3"}) {
    LocalStoreUrlRule rule = store_->urlRules().at(id);
    rule.sortOrder = gapped;
    gapped = gapped == 0 ? 2 : 7;
    store_->PutUrlRule(rule);
  }
  ASSERT_TRUE(store_->Save());
  Restart();
  ASSERT_TRUE(manager_->Save());
  for (const auto& [id, order] : std::map<std::string, int32_t>{{"R1", 0}, {"R2", 1}, {"R3", 2}}) {
    EXPECT_EQ(store_->urlRules().at(id).sortOrder, order) << id;
  }
}

// A row stored without an id (another writer's) is named where it stands; a
// catch-all host stored beside it, which the list itself would refuse, is
// neither dropped from the list nor deleted from the database by that save.
TEST_F(IxoSpacePersistenceTest, ARuleLoadedWithoutAnIdIsNamedAndTheRestStayAsLoaded) {
  AddRow("a");
  PutRawRule("", "unnamed.test", std::nullopt, 0);
  PutRawRule("R-ALL", "*", std::nullopt, 1);
  ASSERT_TRUE(store_->Save());
  Restart();
  ASSERT_EQ(manager_->urlRules.rules().size(), 2u);
  ASSERT_EQ(manager_->urlRules.rules()[0].id, "");

  ASSERT_TRUE(manager_->Save());
  const std::vector<IxoUrlRule>& held = manager_->urlRules.rules();
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0].host, "unnamed.test");
  EXPECT_EQ(held[0].id.size(), 36u) << held[0].id;
  EXPECT_EQ(held[1], (IxoUrlRule{"a", "*", "", false, "R-ALL"}));
  // Positional references made before the save still resolve.
  EXPECT_EQ(manager_->urlRules.revision(), 1);
  const LocalStoreUrlRule& kept = store_->urlRules().at("R-ALL");
  EXPECT_FALSE(kept.deletedDate.has_value());
  EXPECT_EQ(kept.sortOrder, 1);
  const auto named = store_->urlRules().find(held[0].id);
  ASSERT_NE(named, store_->urlRules().end());
  EXPECT_FALSE(named->second.deletedDate.has_value());
  EXPECT_EQ(named->second.host, "unnamed.test");
}

// A row another writer stored with its host unfolded and its path prefix
// unnormalised is written in the stored form by the next save, and then left.
TEST_F(IxoSpacePersistenceTest, ARuleStoredUnfoldedIsWrittenFoldedByTheNextSave) {
  AddRow("a");
  PutRawRule("R-UP", "Example.COM", "docs/", 0);
  ASSERT_TRUE(store_->Save());
  Restart();
  ASSERT_EQ(manager_->urlRules.rules().size(), 1u);
  ASSERT_EQ(manager_->urlRules.rules()[0].host, "Example.COM");

  ASSERT_TRUE(manager_->Save());
  const LocalStoreUrlRule written = store_->urlRules().at("R-UP");
  EXPECT_EQ(written.host, "example.com");
  EXPECT_EQ(written.pathPrefix, std::optional<std::string>("/docs"));
  EXPECT_TRUE(written.contentUpdatedDate.has_value());

  ASSERT_TRUE(manager_->Save());
  EXPECT_EQ(store_->urlRules().at("R-UP"), written);
}

TEST_F(IxoSpacePersistenceTest, DeletingASpaceAndSavingSoftDeletesItsRules) {
  AddRow("a");
  AddRow("b");
  Restart();
  manager_->urlRules.Load({Rule("a", "one.test", "R1"), Rule("b", "two.test", "R2")});
  ASSERT_TRUE(manager_->Save());
  const std::string pin = AddBookmark("b");
  ASSERT_FALSE(pin.empty());

  ASSERT_TRUE(manager_->DeleteSpace("b"));
  // The router drops the Space's rules from the list.
  manager_->urlRules.RemoveRulesOfSpace("b");
  ASSERT_TRUE(manager_->Save());
  EXPECT_EQ(store_->FindSpace("b"), nullptr);
  EXPECT_EQ(store_->FindItem(pin), nullptr);
  const LocalStoreUrlRule& rule = store_->urlRules().at("R2");
  EXPECT_TRUE(rule.deletedDate.has_value());
}

// A model that did not load (or fell back to the built-in default Space) holds
// fewer Spaces than the database; saving it must not delete the others.
TEST_F(IxoSpacePersistenceTest, SpacesMissingFromAFallbackModelAreNotDeleted) {
  AddRow("default-space");
  AddRow("work");
  const std::string pin = AddBookmark("work");
  ASSERT_FALSE(pin.empty());
  // The manager never loaded: it holds only the built-in default Space.
  ASSERT_TRUE(manager_->Save());
  EXPECT_NE(store_->FindSpace("work"), nullptr);
  EXPECT_NE(store_->FindItem(pin), nullptr);

  // A removal the model made is still carried out.
  Restart();
  ASSERT_TRUE(manager_->DeleteSpace("work"));
  ASSERT_TRUE(manager_->Save());
  EXPECT_EQ(store_->FindSpace("work"), nullptr);
}

TEST_F(IxoSpacePersistenceTest, ClosedDatabaseLoadsTheDefaultAndSavesNothing) {
  AddRow("work");
  store_->Close();
  manager_->Load();
  EXPECT_EQ(Ids(), std::vector<std::string>{"default-space"});
  EXPECT_FALSE(manager_->Save());
  EXPECT_EQ(FileWriteTime(DefaultsPath()), 0u);
}

TEST_F(IxoSpacePersistenceTest, ThemesRoundTripThroughSaveAndLoad) {
  AddRow("a");
  AddRow("b");
  Restart();
  SpaceTheme full = SpaceTheme::Make(0.25, 0.5, 0.75, kHarmonySplitComplementary, 0.6, 0.4);
  full.noise = 0.3;
  full.presetLightness = 0.45;
  full.hasPresetLightness = true;
  full.preservesPresetLightness = true;
  const SpaceTheme plain = SpaceTheme::Make(0.9, 0.1, 1.0, kHarmonySingle, 0.5, 1.0);
  manager_->spaces[0].themePalette = full;
  manager_->spaces[1].themePalette = plain;
  ASSERT_TRUE(manager_->Save());

  Restart();
  ASSERT_TRUE(manager_->spaces[0].themePalette.has_value());
  ASSERT_TRUE(manager_->spaces[1].themePalette.has_value());
  EXPECT_TRUE(SameSpaceTheme(*manager_->spaces[0].themePalette, full));
  EXPECT_TRUE(SameSpaceTheme(*manager_->spaces[1].themePalette, plain));

  const base::DictValue written = SpaceThemeToDict(plain);
  EXPECT_EQ(written.FindInt("version"), 7);
  EXPECT_EQ(written.FindInt("colorCount"), 1);
  EXPECT_EQ(*written.FindString("harmony"), "single");
  EXPECT_EQ(written.Find("noise"), nullptr);
  EXPECT_EQ(written.Find("presetLightness"), nullptr);
  EXPECT_EQ(written.Find("preservesPresetLightness"), nullptr);
  EXPECT_EQ(SpaceThemeToDict(full).FindInt("colorCount"), 3);
}

TEST_F(IxoSpacePersistenceTest, LegacyThemeFormsMigrate) {
  AddRow("v3");
  AddRow("v5");
  AddRow("v6");
  AddRow("bad");
  std::optional<base::DictValue> palettes = ParseJsonDict(
      R"({"v3": {"version": 3, "hue": 0.3, "saturation": 0.8, "brightness": 0.6,
                 "colorCount": 2},
          "v5": {"version": 5, "hue": 0.3, "saturation": 0.8, "intensity": 0.5},
          "v6": {"version": 6, "hue": 1.25, "saturation": 0.8, "harmony": "nonsense",
                 "colorCount": 3},
          "bad": {"hue": 0.3, "saturation": "high"}})",
      0, 200);
  ASSERT_TRUE(palettes.has_value());
  account_.Set("spaceThemePalettes", std::move(*palettes));
  Restart();

  const SpaceTheme legacy = SpaceTheme::FromLegacy(0.3, 0.8, 0.6, kHarmonyComplementary);
  ASSERT_TRUE(manager_->spaces[0].themePalette.has_value());
  EXPECT_TRUE(SameSpaceTheme(*manager_->spaces[0].themePalette, legacy));
  ASSERT_TRUE(manager_->spaces[1].themePalette.has_value());
  EXPECT_DOUBLE_EQ(manager_->spaces[1].themePalette->opacity, 0.5125);
  ASSERT_TRUE(manager_->spaces[2].themePalette.has_value());
  EXPECT_DOUBLE_EQ(manager_->spaces[2].themePalette->opacity, 0.5);
  EXPECT_DOUBLE_EQ(manager_->spaces[2].themePalette->hue, 0.25);
  EXPECT_EQ(manager_->spaces[2].themePalette->harmony, kHarmonySplitComplementary);
  EXPECT_FALSE(manager_->spaces[3].themePalette.has_value());
}

// The saved list is stored as given: every theme in its order, a theme
// saved twice twice, and no limit on how many.
TEST_F(IxoSpacePersistenceTest, SavedThemesAreStoredAsGiven) {
  std::vector<SpaceTheme> themes;
  for (int i = 0; i < 70; ++i) {
    themes.push_back(SpaceTheme::Make(i / 100.0, 0.5, 1.0, kHarmonySingle, 0.5, 1.0));
  }
  themes.push_back(themes.front());
  manager_->SetSavedThemePalettes(themes);
  ReloadAccount();
  const std::vector<SpaceTheme> saved = manager_->SavedThemePalettes();
  ASSERT_EQ(saved.size(), themes.size());
  for (size_t i = 0; i < saved.size(); ++i) {
    EXPECT_TRUE(SameSpaceTheme(saved[i], themes[i])) << i;
  }
}

}  // namespace
}  // namespace ixo_client
