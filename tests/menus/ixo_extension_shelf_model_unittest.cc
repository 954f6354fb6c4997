/*
 * Feeds extension lists as JSON through a fake engine into BuildExtensionShelfModel and checks the
 * model that comes out: slot order, pinned count, icon pixels and the sidebar flag. The reader for
 * badge and state fields is also tested alone on small JSON dictionaries. CompareShelfModels is
 * then given pairs of models that differ in one respect, to pin down what counts as a change and
 * what counts as a new count. The tests share no state, as each builds its own engine or models.
 */
#include "ixo_extension_shelf_model.h"

#include <gtest/gtest.h>

#include "ixo_json_reader.h"
#include "ixo_menus_null_engine.h"

namespace ixo_client {
namespace {

class ShelfEngine final : public IxoNullFramework {
 public:
  // The pointer refers to the json member, so it stays usable only until a test assigns a new
  // list.
  const char* ListExtensionsJson(int64_t) override { return hasList ? json.c_str() : nullptr; }
  const uint32_t* GetExtensionIcon(const char* id, int32_t* width, int32_t* height) override {
    // Ids other than this one get null with width and height left unwritten, which is the case of
    // an extension without an icon.
    if (std::string(id) != "withicon") return nullptr;
    *width = 1;
    *height = 2;
    return icon;
  }
  std::string json = "[]";
  bool hasList = true;
  uint32_t icon[2] = {0xFF010203, 0xFF040506};
};

std::vector<std::string> Ids(const ExtensionShelfModel& model) {
  std::vector<std::string> ids;
  for (const ShelfEntry& entry : model.entries) ids.push_back(entry.id);
  return ids;
}

// A missing index and the fractional 1.5 both sort as 0, so "none" and "d" tie with "a" and follow
// it in list order, ahead of "b" at 1. The eighteen entries sharing index 5 form a run of ties
// long enough to expose a sort that does not keep equal elements in order.
TEST(IxoExtensionShelfModelTest, PinnedEntriesSortByIndexAndEqualIndexesKeepListOrder) {
  ShelfEngine engine;
  engine.json = R"([
    {"id":"c","pinned":true,"pinnedIndex":2},
    {"id":"a","pinned":true,"pinnedIndex":0},
    {"id":"b","pinned":true,"pinnedIndex":1},
    {"id":"none","pinned":true},
    {"id":"t1","pinned":true,"pinnedIndex":5},
    {"id":"t2","pinned":true,"pinnedIndex":5},
    {"id":"t3","pinned":true,"pinnedIndex":5},
    {"id":"t4","pinned":true,"pinnedIndex":5},
    {"id":"t5","pinned":true,"pinnedIndex":5},
    {"id":"t6","pinned":true,"pinnedIndex":5},
    {"id":"t7","pinned":true,"pinnedIndex":5},
    {"id":"t8","pinned":true,"pinnedIndex":5},
    {"id":"t9","pinned":true,"pinnedIndex":5},
    {"id":"t10","pinned":true,"pinnedIndex":5},
    {"id":"t11","pinned":true,"pinnedIndex":5},
    {"id":"t12","pinned":true,"pinnedIndex":5},
    {"id":"t13","pinned":true,"pinnedIndex":5},
    {"id":"t14","pinned":true,"pinnedIndex":5},
    {"id":"t15","pinned":true,"pinnedIndex":5},
    {"id":"t16","pinned":true,"pinnedIndex":5},
    {"id":"t17","pinned":true,"pinnedIndex":5},
    {"id":"t18","pinned":true,"pinnedIndex":5},
    {"id":"d","pinned":true,"pinnedIndex":1.5}])";
  const ExtensionShelfModel model = BuildExtensionShelfModel(&engine, 7);
  std::vector<std::string> expected = {"a", "none", "d", "b", "c"};
  for (int i = 1; i <= 18; ++i) expected.push_back("t" + std::to_string(i));
  EXPECT_EQ(Ids(model), expected);
  // Five separately named entries plus the eighteen t entries make 23.
  EXPECT_EQ(model.pinnedCount, 23);
  // A refresh over the same list compares equal slot by slot.
  EXPECT_FALSE(CompareShelfModels(model, BuildExtensionShelfModel(&engine, 7)).changed);
}

TEST(IxoExtensionShelfModelTest, HiddenActionsCountButGetNoSlotAndBuiltinsNeither) {
  ShelfEngine engine;
  engine.json =
      std::string(
          R"([{"id":"shown","pinned":true},{"id":"hidden","pinned":true,"visible":false},)") +
      R"({"id":"loose","pinned":false},{"id":"nopin"},{"name":"no id","pinned":true},)" +
      R"({"id":")" + std::string(kSidebarExtensionId) + R"(","pinned":true},)" +
      R"({"id":"withicon","pinned":true,"pinnedIndex":3}])";
  const ExtensionShelfModel model = BuildExtensionShelfModel(&engine, 7);
  EXPECT_EQ(Ids(model), (std::vector<std::string>{"shown", "withicon"}));
  // "shown", "hidden" and "withicon" make the three. An entry that is unpinned, lacks the pinned
  // key, lacks an id or is a builtin adds nothing, although the builtin still sets the sidebar
  // flag.
  EXPECT_EQ(model.pinnedCount, 3);
  EXPECT_TRUE(model.sidebarExtensionPresent);
  EXPECT_EQ(model.entries[1].iconWidth, 1);
  EXPECT_EQ(model.entries[1].iconHeight, 2);
  // One by two pixels at four bytes each is 8 bytes.
  EXPECT_EQ(model.entries[1].iconPixels.size(), 8u);
  EXPECT_TRUE(model.entries[0].iconPixels.empty());
  EXPECT_TRUE(BuiltinExtensionIds(kSidebarExtensionId));
  // The whole id has to match; a builtin id with one more character is an ordinary extension.
  EXPECT_FALSE(BuiltinExtensionIds(std::string(kSidebarExtensionId) + "x"));
  EXPECT_FALSE(BuiltinExtensionIds("shown"));

  engine.hasList = false;
  EXPECT_TRUE(BuildExtensionShelfModel(&engine, 7).entries.empty());
  engine.hasList = true;
  // Valid JSON that is a dictionary instead of a list gives the same empty model as a null list, a
  // null engine or window 0.
  engine.json = "{}";
  EXPECT_EQ(BuildExtensionShelfModel(&engine, 7).pinnedCount, 0);
  EXPECT_TRUE(BuildExtensionShelfModel(nullptr, 7).entries.empty());
  EXPECT_TRUE(BuildExtensionShelfModel(&engine, 0).entries.empty());
}

TEST(IxoExtensionShelfModelTest, BuiltinsAreTheExtensionsTheSidebarAndReaderTrust) {
  // The ids the new-tab test and the reader bridge accept as the product's own.
  const std::string sidebar = "mhjfbmdgcfjbbpaeojofohoefgiehjai";
  const std::string companion = "mkahbbkbljodhaankknehccjipakcdlc";
  ASSERT_TRUE(IsSidebarExtensionNewTabUrl("chrome-extension://" + sidebar + "/index.html"));
  EXPECT_TRUE(BuiltinExtensionIds(sidebar));
  EXPECT_TRUE(BuiltinExtensionIds(companion));
  ShelfEngine engine;
  engine.json = R"([{"id":")" + sidebar + R"(","pinned":true},{"id":")" + companion +
                R"(","pinned":true},{"id":"mine","pinned":true}])";
  const ExtensionShelfModel model = BuildExtensionShelfModel(&engine, 7);
  EXPECT_EQ(Ids(model), (std::vector<std::string>{"mine"}));
  EXPECT_EQ(model.pinnedCount, 1);
  EXPECT_TRUE(model.sidebarExtensionPresent);
}

TEST(IxoExtensionShelfModelTest, ActionStateReadsBadgesAndFlags) {
  auto read = [](const char* json) {
    // The parse result is dereferenced unchecked, so each string passed to this helper has to be a
    // valid JSON dictionary.
    return ReadExtensionActionState(*ParseJsonDict(json, 0, kJsonDepthLimit));
  };
  const ExtensionActionState defaults = read("{}");
  EXPECT_EQ(defaults.badgeBackground, RGB(0x42, 0x85, 0xF4));
  EXPECT_EQ(defaults.badgeTextColor, RGB(0xFF, 0xFF, 0xFF));
  EXPECT_TRUE(defaults.visible && defaults.enabled && !defaults.grayscale);
  const ExtensionActionState set =
      read(R"({"badgeText":"12","badgeBackground":"#FF000000","badgeTextColor":"#80123456",)"
           R"("visible":false,"enabled":false,"grayscale":true})");
  EXPECT_EQ(set.badgeText, L"12");
  EXPECT_EQ(set.badgeBackground, RGB(0, 0, 0));
  EXPECT_EQ(set.badgeTextColor, RGB(0x12, 0x34, 0x56));
  EXPECT_FALSE(set.visible || set.enabled);
  EXPECT_TRUE(set.grayscale);
  // Six digits are too few and G is not a hex digit, so both of these strings leave the default
  // blue. Likewise a string where a boolean belongs leaves the flag's default.
  EXPECT_EQ(read(R"({"badgeBackground":"#000000"})").badgeBackground, RGB(0x42, 0x85, 0xF4));
  EXPECT_EQ(read(R"({"badgeBackground":"#GG000000"})").badgeBackground, RGB(0x42, 0x85, 0xF4));
  EXPECT_TRUE(read(R"({"visible":"no"})").visible);
}

TEST(IxoExtensionShelfModelTest, ChangesAreTheShownFieldsAndTheCounts) {
  ExtensionShelfModel before;
  before.entries.push_back(ShelfEntry{"a", {}, 16, 16, {}});
  before.pinnedCount = 1;
  ExtensionShelfModel after = before;
  after.entries[0].iconPixels.assign(16 * 16 * 4, 7);  // Pixels alone are not compared.
  EXPECT_FALSE(CompareShelfModels(before, after).changed);
  after.entries[0].action.badgeText = L"3";
  ShelfModelChange change = CompareShelfModels(before, after);
  EXPECT_TRUE(change.changed);
  EXPECT_FALSE(change.countChanged);
  after = before;
  // The entries are identical here, so the pinned count by itself is enough to report a new count.
  // That is what a newly pinned but hidden action looks like.
  after.pinnedCount = 2;
  change = CompareShelfModels(before, after);
  EXPECT_TRUE(change.changed && change.countChanged);
  after = before;
  // The sidebar flag counts as a change without touching the counts, so a caller can repaint
  // without a new layout.
  after.sidebarExtensionPresent = true;
  change = CompareShelfModels(before, after);
  EXPECT_TRUE(change.changed);
  EXPECT_FALSE(change.countChanged);
}

}  // namespace
}  // namespace ixo_client
