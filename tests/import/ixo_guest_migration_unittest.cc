// The guest data migration's steps: its journal and receipt files, the plan
// of a Guest store, the pinned-tab mapping, and apply and verification on
// real databases filled through the local store's own operations.
#include "ixo_guest_migration_steps.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "gtest/gtest.h"
#include "import/ixo_guest_migration_test_world.h"
#include "ixo_account_storage.h"
#include "ixo_json_reader.h"
#include "ixo_text_conversion.h"
#include "stores/ixo_stores_test_util.h"

namespace ixo_client {
namespace {

using ixo_guest_test::GuestDir;
using ixo_guest_test::kTarget;
using ixo_guest_test::MakeGuestAndTarget;
using ixo_guest_test::OpenStoreAt;
using ixo_guest_test::TargetDir;
using ixo_test::WriteFileBytes;

constexpr char kTitle[] = "Imported from Guest";

// A mapping set with values that differ from the defaults, such as Space scope, index 4 and a
// split partner, so that a member lost in writing or reading shows up as an inequality. The ids
// only have to look plausible; no store is behind them.
GuestMigrationMappings SampleMappings() {
  GuestMigrationMappings m;
  m.profileIDs = {{"Default", "Default"}};
  m.spaceIDs = {{"work", "guest-import-op-space-1"}};
  m.bookmarkGUIDs = {{"b1", "b1"}, {"b2", "guest-import-op-bookmark-1"}};
  GuestPinnedTarget pin;
  pin.sourceGUID = "p1";
  pin.targetGUID = "p1";
  pin.targetProfileID = "Default";
  pin.targetIndex = 4;
  pin.targetSplitPartnerGUID = "p2";
  pin.shouldInsert = true;
  m.pinnedTargets.push_back(pin);
  m.pinLineageIDs = {{"l1", "l1"}};
  m.urlRuleTargets.push_back({"r1", "r1", "guest-import-op-space-1", 3});
  m.skippedURLRules.push_back({"r2", "default-space", "shared.test", std::string("/a")});
  m.defaultImportFolderGUID = "guest-import-op-default-bookmarks-0";
  m.targetPinnedTabScope = PinnedScope::kSpace;
  m.targetSpaceProfileIDs = {{"guest-import-op-space-1", "Default"}};
  m.insertedProfileIDs = {"Work"};
  m.insertedSpaceIDs = {"guest-import-op-space-1"};
  return m;
}

// Equality covers the whole journal, so a member added to the struct is tested here only if its
// comparison includes it and the sample gives it a value other than its default.
TEST(IxoGuestMigrationJournalTest, AWrittenJournalReadsBackEqual) {
  ixo_test::TempDir dir;
  GuestMigrationJournal journal;
  journal.operationID = NewLowerCaseUuid();
  journal.sourceUserID = "default-account-id";
  journal.targetUserID = "gwen";
  journal.snapshotID = NewLowerCaseUuid();
  journal.phase = GuestMigrationPhase::kTargetImported;
  journal.mappings = SampleMappings();
  ASSERT_TRUE(WriteGuestMigrationJournal(dir.path(), journal));
  GuestMigrationJournal back;
  ASSERT_EQ(ReadGuestMigrationJournal(dir.path(), &back), GuestJournalRead::kRead);
  EXPECT_EQ(back, journal);
  // The id is 36 characters with its hyphens and has no upper-case hex digits; it also becomes
  // part of generated row ids and of the receipt's file name.
  EXPECT_EQ(journal.operationID.size(), 36u);
  EXPECT_EQ(journal.operationID.find_first_of("ABCDEF"), std::string::npos);
  // Without the folder the member is left out altogether.
  journal.mappings.defaultImportFolderGUID.reset();
  ASSERT_TRUE(WriteGuestMigrationJournal(dir.path(), journal));
  const std::string text = ixo_test::ReadFileBytes(GuestMigrationJournalPath(dir.path()));
  EXPECT_EQ(text.find("defaultImportFolderGUID"), std::string::npos) << text;
  EXPECT_EQ(text.find("\"schema\""), std::string::npos) << text;
  // `back` still holds the folder id from the first read, so equality now also proves that a read
  // clears an optional member the file does not have.
  ASSERT_EQ(ReadGuestMigrationJournal(dir.path(), &back), GuestJournalRead::kRead);
  EXPECT_EQ(back, journal);
}

TEST(IxoGuestMigrationJournalTest, MalformedJournalsAreUnreadableAndLoosePartsReadAsDefaults) {
  // The head stops just before the phase, so each case adds its own phase, mappings and closing
  // brace. The case with an empty target user writes its whole object itself, because the head
  // already names one.
  const std::string head =
      R"({"operationID":"op","sourceUserID":"default-account-id","targetUserID":"gwen",)"
      R"("snapshotID":"s",)";
  struct Case {
    const char* name;
    std::string text;
    GuestJournalRead expected;
  };
  // The line between the two outcomes: a wrong phase, absent mappings, or an entry without its ids
  // makes the whole journal unreadable, while a wrong type in a less essential member falls back
  // to a default and the rest is kept.
  const Case cases[] = {
      {"phase in other case", head + R"("phase":"Prepared","mappings":{}})",
       GuestJournalRead::kUnreadable},
      {"no mappings", head + R"("phase":"prepared"})", GuestJournalRead::kUnreadable},
      {"pins not a list of objects", head + R"("phase":"prepared","mappings":{"pinnedTargets":[7]}})",
       GuestJournalRead::kUnreadable},
      {"pin without target",
       head + R"("phase":"prepared","mappings":{"pinnedTargets":[{"sourceGUID":"a","targetGUID":""}]}})",
       GuestJournalRead::kUnreadable},
      {"rule without id",
       head + R"("phase":"prepared","mappings":{"urlRuleTargets":[{"sourceID":"r"}]}})",
       GuestJournalRead::kUnreadable},
      {"empty target user",
       R"({"operationID":"op","targetUserID":"","phase":"prepared","mappings":{}})",
       GuestJournalRead::kUnreadable},
      {"loose parts",
       head + R"("phase":"sourceDirectoryStaged","mappings":{"pinnedTargets":[{"sourceGUID":"a",)"
              R"("targetGUID":"b","targetIndex":2.5,"shouldInsert":"yes"}],)"
              R"("targetPinnedTabScopeRawValue":"galaxy","insertedSpaceIDs":["x",3,"y"]}})",
       GuestJournalRead::kRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ixo_test::TempDir dir;
    // CreateDirectoryW makes one level at a time, so the parent has to come first. The file is
    // then written directly, since the journal writer could not produce these texts.
    CreateDirectoryW((dir.path() + L"\\Ixo").c_str(), nullptr);
    CreateDirectoryW(GuestMigrationJournalDirectory(dir.path()).c_str(), nullptr);
    WriteFileBytes(GuestMigrationJournalPath(dir.path()), c.text);
    GuestMigrationJournal out;
    // A marker to show that a refused read leaves the caller's journal as it was, instead of
    // handing back a half-filled one.
    out.operationID = "untouched";
    EXPECT_EQ(ReadGuestMigrationJournal(dir.path(), &out), c.expected);
    if (c.expected != GuestJournalRead::kRead) {
      EXPECT_EQ(out.operationID, "untouched");
      // Not moved aside: the next read refuses it again.
      EXPECT_EQ(ReadGuestMigrationJournal(dir.path(), &out), GuestJournalRead::kUnreadable);
      continue;
    }
    EXPECT_EQ(out.phase, GuestMigrationPhase::kSourceDirectoryStaged);
    ASSERT_EQ(out.mappings.pinnedTargets.size(), 1u);
    // The fallbacks traced: index 2.5 is not an integer and gives 0, "yes" is not a boolean and
    // gives false, the scope "galaxy" gives profile scope, and the 3 among the Space ids is
    // dropped while "x" and "y" keep their order.
    EXPECT_EQ(out.mappings.pinnedTargets[0].targetIndex, 0);
    EXPECT_FALSE(out.mappings.pinnedTargets[0].shouldInsert);
    EXPECT_EQ(out.mappings.targetPinnedTabScope, PinnedScope::kProfile);
    EXPECT_EQ(out.mappings.insertedSpaceIDs, (std::vector<std::string>{"x", "y"}));
  }
}

// "[]" is valid JSON but not an object. Unlike a journal object with bad members, which stays in
// place and is refused on each read, this file is reported once and the next read finds no
// journal.
TEST(IxoGuestMigrationJournalTest, AJournalThatIsNoObjectIsMovedAsideOnce) {
  ixo_test::TempDir dir;
  ASSERT_TRUE(EnsureDirectory(GuestMigrationJournalDirectory(dir.path())));
  WriteFileBytes(GuestMigrationJournalPath(dir.path()), "[]");
  GuestMigrationJournal out;
  EXPECT_EQ(ReadGuestMigrationJournal(dir.path(), &out), GuestJournalRead::kUnreadable);
  EXPECT_EQ(ReadGuestMigrationJournal(dir.path(), &out), GuestJournalRead::kNone);
}

// The counter is always added to the base id. With "...-3" and "...-3-1" both taken the result is
// "...-3-2", not "...-3-1-1".
TEST(IxoGuestMigrationJournalTest, ImportIdsSkipTakenOnesWithoutStackingSuffixes) {
  EXPECT_EQ(GuestImportId("op", "space", 3, {}), "guest-import-op-space-3");
  EXPECT_EQ(GuestImportId("op", "space", 3, {"guest-import-op-space-3"}),
            "guest-import-op-space-3-1");
  EXPECT_EQ(GuestImportId("op", "space", 3,
                          {"guest-import-op-space-3", "guest-import-op-space-3-1"}),
            "guest-import-op-space-3-2");
}

TEST(IxoGuestMigrationJournalTest, TheReceiptRecordsTheRunAndItsThemeIds) {
  ixo_test::TempDir dir;
  GuestMigrationJournal journal;
  journal.operationID = "op-1";
  journal.targetUserID = "gwen";
  journal.mappings = SampleMappings();
  // The directory passed here is the account's own, and the receipt is named after the operation
  // id, so receipts of different runs lie side by side.
  ASSERT_TRUE(WriteGuestMigrationReceipt(dir.path(), journal, {}));
  const base::DictValue receipt = ixo_stores_test::ReadJsonFile(
      dir.path() + L"\\guestDataMigrations\\receipts\\op-1.json");
  ASSERT_NE(receipt.FindDict("targetThemeIds"), nullptr);
  // An empty theme map is still written as an empty object, so a reader can tell "no themes" from
  // a receipt without the member.
  EXPECT_TRUE(receipt.FindDict("targetThemeIds")->empty());
  // The bound is high enough that a Unix time counted in seconds fails it.
  EXPECT_TRUE(receipt.FindDouble("completedAt").value_or(0) > 1.6e12);
  EXPECT_EQ(*receipt.FindDict("mappings"), GuestMigrationMappingsToJson(journal.mappings));
}

// ---- Plan.

TEST(IxoGuestMigrationPlanTest, RowsOfMissingSpacesRefuseThePlanNamingEveryId) {
  ixo_test::TempDir dir;
  ASSERT_TRUE(EnsureDirectory(dir.Child(L"db")));
  // This store is filled with PutItem and PutUrlRule, which place the rows as given; that is how
  // rows can name Spaces that do not exist.
  auto guest = std::make_unique<LocalStore>(LocalStoreDefaultHooks());
  ASSERT_EQ(guest->Open(WideToUtf8(dir.Child(L"db"))), 0);
  LocalStoreItem orphan;
  orphan.guid = "b-orphan";
  orphan.type = kItemBookmark;
  orphan.url = "https://a.test/";
  orphan.spaceId = "zeta";
  guest->PutItem(orphan);
  LocalStoreItem pin = orphan;
  pin.guid = "p-orphan";
  pin.type = kItemPinnedTab;
  pin.spaceId = "alpha";
  guest->PutItem(pin);
  LocalStoreUrlRule kiosk;
  kiosk.id = "kiosk";
  // No Space with this id is ever added, yet the refusal below does not list it: a kiosk rule is
  // exempt from the missing-Space check.
  kiosk.spaceId = kGuestKioskRuleSpaceId;
  kiosk.host = "Kiosk.Test";
  guest->PutUrlRule(kiosk);
  ASSERT_TRUE(guest->Save());
  GuestMigrationPlan plan;
  // Marks the plan so the test can see that a refusal writes nothing into it.
  plan.snapshotID = "kept";
  std::string error;
  EXPECT_FALSE(BuildGuestMigrationPlan(*guest, "default-account-id", {}, "s", 5, &plan, &error));
  // The ids come sorted: the row for "zeta" was put first, but "alpha" leads. Both a bookmark and
  // a pin contribute, so the check covers both kinds and does not stop at the first one.
  EXPECT_EQ(error, "Guest data references missing Spaces: alpha, zeta");
  EXPECT_EQ(plan.snapshotID, "kept");

  // With the Spaces there the kiosk rule passes and hosts come lowered.
  ASSERT_TRUE(guest->AddSpace("alpha", "Default", "A", "#111111", "i", 1));
  ASSERT_TRUE(guest->AddSpace("zeta", "Default", "Z", "#111111", "i", 2));
  ASSERT_TRUE(BuildGuestMigrationPlan(*guest, "default-account-id", {}, "s", 5, &plan, &error));
  ASSERT_EQ(plan.urlRules.size(), 1u);
  EXPECT_EQ(plan.urlRules[0].host, "kiosk.test");
  // Profile scope takes no pin that has a Space.
  EXPECT_TRUE(plan.pinnedTabs.empty());
}

// A bookmark root belongs to its store and is not carried over. A row directly under it is planned
// without a parent, which leaves the mapping and apply steps to choose its place in the account.
TEST(IxoGuestMigrationPlanTest, RootFoldersStayBehindAndTheirChildrenLoseTheirParent) {
  ixo_test::TempDir dir;
  ASSERT_TRUE(MakeGuestAndTarget(dir.path()));
  std::unique_ptr<LocalStore> guest = OpenStoreAt(GuestDir(dir.path()));
  ASSERT_NE(guest, nullptr);
  GuestMigrationPlan plan;
  std::string error;
  SpaceThemePrefs themes;
  // "nowhere" is not one of the Guest's Spaces, so its theme must not reach the plan; only the
  // entry for "work" is expected below.
  themes.spaceThemeIds = {{"work", "forest"}, {"nowhere", "sea"}};
  ASSERT_TRUE(BuildGuestMigrationPlan(*guest, "default-account-id", themes, "s", 5, &plan, &error))
      << error;
  std::string folder;
  for (const LocalStoreItem& row : plan.bookmarks) {
    EXPECT_FALSE(guest->IsBookmarkRoot(row.guid)) << row.title;
    if (row.title == "Reading") {
      folder = row.guid;
      EXPECT_FALSE(row.parentGuid);
    }
  }
  ASSERT_FALSE(folder.empty());
  bool paper = false;
  // A second pass, because the folder's guid has to be known before its child can be checked, and
  // the first loop may meet the child earlier.
  for (const LocalStoreItem& row : plan.bookmarks) {
    if (row.url == "https://paper.test/") paper = row.parentGuid == folder;
  }
  EXPECT_TRUE(paper) << "a deeper row keeps its parent";
  EXPECT_EQ(plan.spaceThemeIds, (std::map<std::string, std::string>{{"work", "forest"}}));
  ASSERT_EQ(plan.pinnedTabs.size(), 2u);
  // The plan lists pins in the order this comparison defines. Mapping hands out indexes and fresh
  // ids as it walks the list, so a changing order would change the result.
  EXPECT_TRUE(GuestPinnedTabOrder(plan.pinnedTabs[0], plan.pinnedTabs[1]));
}

// ---- Pinned-tab mapping.

LocalStoreItem Pin(const std::string& guid, std::optional<std::string> profile,
                   std::optional<std::string> space, int idx, const std::string& url) {
  LocalStoreItem row;
  row.guid = guid;
  row.type = kItemPinnedTab;
  row.profileId = std::move(profile);
  row.spaceId = std::move(space);
  row.idx = idx;
  row.url = url;
  row.title = url;
  // The lineage defaults to the pin's own guid, so two pins made here count as different until a
  // test gives one the other's lineage.
  row.pinLineageId = guid;
  return row;
}

TEST(IxoGuestMigrationPinsTest, PinsLandOnEqualTargetPinsOrAfterTheOwnersLastOne) {
  // Guest scope space, target scope profile: A equals the account's X, B is new.
  LocalStoreItem a = Pin("A", std::nullopt, "g1", 0, "https://a.test/");
  // A now shares its lineage and url with the account's X, which makes it a duplicate even though
  // the guids, indexes and scopes differ.
  a.pinLineageId = "X";
  const LocalStoreItem b = Pin("B", std::nullopt, "g2", 0, "https://b.test/");
  LocalStoreItem x = Pin("X", "P", std::nullopt, 0, "https://a.test/");
  const LocalStoreItem y = Pin("Y", "P", std::nullopt, 3, "https://y.test/");
  // The ids already in use in the account. The mapping reads this set to avoid clashes and adds
  // each id it assigns, which the last check of this test relies on.
  std::set<std::string> taken = {"X", "Y"};
  // The owner is found in two steps: Guest Space g1 maps to t1, and t1 belongs to profile P;
  // likewise g2, t2 and P. Both pins thus end up in profile P with no Space, as profile scope
  // demands.
  const std::vector<GuestPinnedTarget> out = MapGuestPinnedTabs(
      {a, b}, PinnedScope::kSpace, {&x, &y}, PinnedScope::kProfile, {}, {{"g1", "t1"}, {"g2", "t2"}},
      {"P"}, {{"t1", "P"}, {"t2", "P"}}, "op", &taken);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].sourceGUID, "A");
  EXPECT_EQ(out[0].targetGUID, "X");
  EXPECT_EQ(out[0].targetIndex, 0);
  EXPECT_FALSE(out[0].shouldInsert);
  EXPECT_EQ(out[1].targetGUID, "B");
  // Y has the highest index among P's pins, 3, so the new pin gets 4. A keeps X's index 0 and uses
  // up no position.
  EXPECT_EQ(out[1].targetIndex, 4);
  EXPECT_TRUE(out[1].shouldInsert);
  for (const GuestPinnedTarget& t : out) {
    EXPECT_EQ(t.targetProfileID, std::optional<std::string>("P"));
    EXPECT_FALSE(t.targetSpaceID);
    EXPECT_FALSE(t.isDormant);
  }
  EXPECT_TRUE(taken.count("B"));
}

// One pin without an owner becomes one row per profile. The first row can keep the guid "A"; the
// second would repeat it, so it gets a generated id. Code that looks up a source guid must
// therefore expect several targets for it.
TEST(IxoGuestMigrationPinsTest, AnAppWidePinSpreadsToEveryProfileWithFreshIdsAfterTheFirst) {
  const LocalStoreItem a = Pin("A", std::nullopt, std::nullopt, 0, "https://a.test/");
  std::set<std::string> taken;
  const std::vector<GuestPinnedTarget> out =
      MapGuestPinnedTabs({a}, PinnedScope::kApp, {}, PinnedScope::kProfile, {}, {}, {"P1", "P2"},
                         {}, "op", &taken);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].targetGUID, "A");
  EXPECT_EQ(out[0].targetProfileID, std::optional<std::string>("P1"));
  EXPECT_EQ(out[1].targetGUID, "guest-import-op-pin-1");
  EXPECT_EQ(out[1].targetProfileID, std::optional<std::string>("P2"));
}

TEST(IxoGuestMigrationPinsTest, HalvesOfASplitPairNameEachOtherInTheTarget) {
  LocalStoreItem a = Pin("A", "P", std::nullopt, 0, "https://a.test/");
  LocalStoreItem b = Pin("B", "P", std::nullopt, 1, "https://b.test/");
  // The partners have to name each other on both sides; the mapping then translates each link to
  // the partner's target guid.
  a.splitPartnerGuid = "B";
  b.splitPartnerGuid = "A";
  // The account already has the same pair under other ids.
  LocalStoreItem x = a;
  x.guid = "X";
  x.splitPartnerGuid = "Y";
  // X already has lineage "A" from being copied; it is spelled out because the match depends on
  // it. Only the guid and the partner link differ from the Guest's half.
  x.pinLineageId = "A";
  LocalStoreItem y = b;
  y.guid = "Y";
  y.splitPartnerGuid = "X";
  y.pinLineageId = "B";
  std::set<std::string> taken = {"X", "Y"};
  const std::vector<GuestPinnedTarget> out = MapGuestPinnedTabs(
      {a, b}, PinnedScope::kProfile, {&x, &y}, PinnedScope::kProfile, {{"P", "P"}}, {}, {"P"}, {},
      "op", &taken);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].targetGUID, "X");
  // The link is given in the account's ids: A's partner B landed on Y, so A's target X must name
  // Y. Keeping "B" would point at a row the account does not have.
  EXPECT_EQ(out[0].targetSplitPartnerGUID, std::optional<std::string>("Y"));
  EXPECT_EQ(out[1].targetGUID, "Y");
  EXPECT_EQ(out[1].targetSplitPartnerGUID, std::optional<std::string>("X"));
  // Without its partner among the account's pins, A is no duplicate of X.
  x.splitPartnerGuid.reset();
  // `taken` is carried over from the first call. That call reused X and Y and assigned nothing
  // new, so "A" is still free and the inserted pin can keep its guid.
  const std::vector<GuestPinnedTarget> alone = MapGuestPinnedTabs(
      {a, b}, PinnedScope::kProfile, {&x}, PinnedScope::kProfile, {{"P", "P"}}, {}, {"P"}, {},
      "op", &taken);
  ASSERT_EQ(alone.size(), 2u);
  EXPECT_TRUE(alone[0].shouldInsert);
  EXPECT_EQ(alone[0].targetGUID, "A");
}

// ---- Mapping, apply and verification on real stores.

struct Planned {
  std::unique_ptr<LocalStore> guest;
  std::unique_ptr<LocalStore> target;
  GuestMigrationPlan plan;
  // Holds the operation id that generated row ids are built from, and the mappings that apply and
  // verification both read. All three steps must use the same mappings, or verification would look
  // for other ids than those written.
  GuestMigrationJournal journal;
};

// Runs the steps up to the mapping and leaves both stores open. It returns void because ASSERT
// macros need that, and a failure in it does not stop the caller, so callers wrap it in
// ASSERT_NO_FATAL_FAILURE.
void PlanWorld(const std::wstring& base, Planned* p) {
  ASSERT_TRUE(MakeGuestAndTarget(base));
  p->guest = OpenStoreAt(GuestDir(base));
  p->target = OpenStoreAt(TargetDir(base));
  ASSERT_TRUE(p->guest && p->target);
  std::string error;
  ASSERT_TRUE(BuildGuestMigrationPlan(*p->guest, "default-account-id", {}, "snap", 77, &p->plan,
                                      &error))
      << error;
  // Set before the mappings are built, since the id goes into each generated one: "op" gives
  // "guest-import-op-space-1".
  p->journal.operationID = "op";
  p->journal.targetUserID = kTarget;
  ASSERT_TRUE(BuildGuestMigrationMappings(p->plan, *p->target, p->journal, &p->journal.mappings,
                                          &error))
      << error;
}

TEST(IxoGuestMigrationApplyTest, TheMappedImportLandsOnceAndVerifies) {
  ixo_test::TempDir dir;
  Planned p;
  ASSERT_NO_FATAL_FAILURE(PlanWorld(dir.path(), &p));
  const GuestMigrationMappings& m = p.journal.mappings;
  EXPECT_EQ(m.spaceIDs.at("work"), "guest-import-op-space-1") << "the account uses the id";
  EXPECT_EQ(m.spaceIDs.at("default-space"), "default-space");
  EXPECT_EQ(m.defaultImportFolderGUID, std::optional<std::string>("guest-import-op-default-bookmarks-0"));
  // The Guest's rule for shared.test meets the account's own rule for the same host. The account's
  // wins, and the Guest's is recorded as skipped so that verification can still check that the
  // winner exists.
  ASSERT_EQ(m.skippedURLRules.size(), 1u);
  EXPECT_EQ(m.skippedURLRules[0].sourceID, "rule-shared");
  std::string error;
  ASSERT_TRUE(ApplyGuestMigration(*p.target, p.plan, m, kTitle, &error)) << error;
  ASSERT_TRUE(VerifyGuestMigration(*p.target, p.plan, m, &error)) << error;
  EXPECT_EQ(InspectPriorGuestImport(*p.target, m, nullptr), PriorGuestImportState::kComplete);

  // Read back from the file, not the writer's memory.
  std::unique_ptr<LocalStore> reread = OpenStoreAt(TargetDir(dir.path()));
  // One occurrence each covers both directions: a lost row gives 0, and a duplicate of the shared
  // pin or rule gives 2.
  for (size_t i = 0; i < ixo_guest_test::kGuestObjectCount; ++i) {
    const auto& object = ixo_guest_test::kGuestObjects[i];
    EXPECT_EQ(ixo_guest_test::Occurrences(*reread, object), 1) << object.what << " " << object.key;
  }
  const LocalStoreItem* folder = reread->FindItem(*m.defaultImportFolderGUID);
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->title, kTitle);
  for (const auto& [guid, row] : reread->items()) {
    // In the Guest this bookmark sat directly in the default Space, so it had no parent in the
    // plan and is collected in the import folder instead of mixing with the account's own
    // bookmarks.
    if (row.url == "https://news.test/") {
      EXPECT_EQ(row.parentGuid, folder->guid);
    }
  }
  const LocalStoreSpace* work = reread->FindSpace("guest-import-op-space-1");
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(work->name, "Work");
  EXPECT_EQ(reread->FindSpace("work")->name, "Office") << "the account's own Space is untouched";
  // Applying again finds the import complete and writes nothing.
  ASSERT_TRUE(ApplyGuestMigration(*reread, p.plan, m, kTitle, &error)) << error;
  // An empty dirty set shows that the second apply changed no row, which is what makes a restart
  // after a finished apply harmless.
  EXPECT_TRUE(reread->dirty().empty());
}

TEST(IxoGuestMigrationApplyTest, APartialEarlierImportIsRefusedNamingWhatIsMissing) {
  ixo_test::TempDir dir;
  Planned p;
  ASSERT_NO_FATAL_FAILURE(PlanWorld(dir.path(), &p));
  const GuestMigrationMappings& m = p.journal.mappings;
  std::string error;
  ASSERT_TRUE(ApplyGuestMigration(*p.target, p.plan, m, kTitle, &error)) << error;
  // "play" kept its id in the account because nothing there used it, so deleting it by that id
  // removes part of what was just imported.
  ASSERT_TRUE(p.target->DeleteSpace("play", /*tombstoneRules=*/false));
  const size_t rows = p.target->items().size();
  EXPECT_FALSE(ApplyGuestMigration(*p.target, p.plan, m, kTitle, &error));
  // rfind with position 0 tests for a prefix. The ids that follow depend on what the deletion took
  // along, so only the Space is looked for by name.
  EXPECT_EQ(error.rfind("only part of a prior import exists; missing", 0), 0u) << error;
  EXPECT_NE(error.find(" space:play"), std::string::npos) << error;
  EXPECT_EQ(p.target->items().size(), rows) << "nothing written";
}

TEST(IxoGuestMigrationApplyTest, ABookmarkWhoseFolderIsGoneLandsInItsSpacesRootAndVerifies) {
  ixo_test::TempDir dir;
  ASSERT_TRUE(MakeGuestAndTarget(dir.path()));
  {
    std::unique_ptr<LocalStore> guest = OpenStoreAt(GuestDir(dir.path()));
    LocalStoreItem lost;
    lost.guid = "lost-child";
    lost.type = kItemBookmark;
    lost.title = "Lost";
    lost.url = "https://lost.test/";
    lost.spaceId = "play";
    lost.profileId = "Default";
    // No row has this guid. Planning and mapping must both let the row through, since refusing it
    // would block the whole import over one dangling link.
    lost.parentGuid = "folder-that-is-gone";
    guest->PutItem(lost);
    ASSERT_TRUE(guest->Save());
  }
  Planned p;
  // The steps are spelled out here because PlanWorld would fill the stores itself, leaving no
  // point at which to add the stray row before planning.
  p.guest = OpenStoreAt(GuestDir(dir.path()));
  p.target = OpenStoreAt(TargetDir(dir.path()));
  std::string error;
  ASSERT_TRUE(
      BuildGuestMigrationPlan(*p.guest, "default-account-id", {}, "s", 5, &p.plan, &error));
  p.journal.operationID = "op";
  ASSERT_TRUE(
      BuildGuestMigrationMappings(p.plan, *p.target, p.journal, &p.journal.mappings, &error));
  ASSERT_TRUE(ApplyGuestMigration(*p.target, p.plan, p.journal.mappings, kTitle, &error)) << error;
  EXPECT_TRUE(VerifyGuestMigration(*p.target, p.plan, p.journal.mappings, &error)) << error;
  const LocalStoreItem* row = p.target->FindItem("lost-child");
  ASSERT_NE(row, nullptr);
  // The fallback is the root of the row's own Space, not the import folder, which serves the
  // default Space. Verification has to apply the same rule, or it would report this row as
  // misplaced.
  EXPECT_EQ(row->parentGuid, p.target->FindSpace("play")->bookmarkRootGuid);
}

TEST(IxoGuestMigrationApplyTest, TheImportFolderFollowsTheLastChildOfTheDefaultRoot) {
  struct Case {
    const char* name;
    std::vector<int32_t> children;
    int32_t folder;
  };
  // The index is the highest child index plus one, or 0 without children. With -5 and -3 the
  // result is -2, so a maximum that starts from 0 would fail the last case.
  const Case cases[] = {
      {"no-children", {}, 0},
      {"after-the-highest", {0, 1, 7}, 8},
      {"after-negative-ones", {-5, -3}, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ixo_test::TempDir dir;
    Planned p;
    ASSERT_NO_FATAL_FAILURE(PlanWorld(dir.path(), &p));
    // The account's own bookmarks in its default Space, there before the import.
    const std::string root = p.target->EnsureBookmarkRoot("Default", kDefaultSpaceId, true);
    ASSERT_FALSE(root.empty());
    // The mappings were built before these rows exist, so the folder's index cannot come from
    // them; apply has to work it out from the store as it is at that moment.
    for (size_t i = 0; i < c.children.size(); ++i) {
      LocalStoreItem child;
      child.guid = "own-" + std::to_string(i);
      child.type = kItemBookmark;
      child.title = "Own";
      child.url = "https://own.test/" + std::to_string(i);
      child.idx = c.children[i];
      child.spaceId = kDefaultSpaceId;
      child.profileId = "Default";
      child.parentGuid = root;
      // PutItem keeps the exact index, including negative ones and gaps, which the cases depend
      // on.
      p.target->PutItem(child);
    }
    ASSERT_TRUE(p.target->Save());
    const GuestMigrationMappings& m = p.journal.mappings;
    ASSERT_TRUE(m.defaultImportFolderGUID.has_value());
    std::string error;
    ASSERT_TRUE(ApplyGuestMigration(*p.target, p.plan, m, kTitle, &error)) << error;
    std::unique_ptr<LocalStore> reread = OpenStoreAt(TargetDir(dir.path()));
    const LocalStoreItem* folder = reread->FindItem(*m.defaultImportFolderGUID);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->idx, c.folder);
  }
}

TEST(IxoGuestMigrationVerifyTest, APlantedMismatchFailsNamingThatObject) {
  struct Case {
    const char* name;
    // Changes one object in the account after the import and returns the exact error that
    // verification must then give.
    std::function<std::string(LocalStore&, const GuestMigrationPlan&, const GuestMigrationMappings&)>
        plant;
  };
  auto guest_guid_of = [](const GuestMigrationPlan& plan, const std::string& url) -> std::string {
    for (const LocalStoreItem& row : plan.bookmarks) {
      if (row.url == url) return row.guid;
    }
    return std::string();
  };
  const Case cases[] = {
      {"renamed bookmark",
       [&](LocalStore& t, const GuestMigrationPlan& plan, const GuestMigrationMappings& m) {
         const std::string g = guest_guid_of(plan, "https://paper.test/");
         // The row is found through the mapping, by its target id, but the expected message names
         // the Guest's guid.
         LocalStoreItem row = *t.FindItem(m.bookmarkGUIDs.at(g));
         row.title = "Renamed";
         t.PutItem(row);
         return "bookmark " + g + " does not match its imported record";
       }},
      {"Space moved to another profile",
       [&](LocalStore& t, const GuestMigrationPlan&, const GuestMigrationMappings&) {
         LocalStoreSpace space = *t.FindSpace("play");
         space.profileId = "Other";
         t.PutSpace(space);
         return std::string("Space play is missing or belongs to another Profile");
       }},
      {"moved pin",
       [&](LocalStore& t, const GuestMigrationPlan&, const GuestMigrationMappings& m) {
         for (const GuestPinnedTarget& pin : m.pinnedTargets) {
           // The mail pin landed on the account's own row and is not an inserted one, so the
           // change has to go to a pin the import wrote, here the music pin.
           if (!pin.shouldInsert) continue;
           LocalStoreItem row = *t.FindItem(pin.targetGUID);
           row.idx += 10;
           t.PutItem(row);
           return "pinned tab " + pin.targetGUID + " lost persisted fields";
         }
         // Reached only if nothing was inserted. Verification never gives this text, so the case
         // fails visibly. The explicit std::string is needed because all returns of the lambda
         // must deduce the same type.
         return std::string("no inserted pin");
       }},
      {"account's winning rule deleted",
       [&](LocalStore& t, const GuestMigrationPlan&, const GuestMigrationMappings&) {
         LocalStoreUrlRule rule;
         for (const LocalStoreUrlRule& r : t.UrlRules(true)) {
           if (r.id == "own-shared") rule = r;
         }
         // The date marks the rule as deleted while its row stays in the store. Verification must
         // treat such a row as gone: the Guest's rule was skipped in its favour, so neither would
         // be in effect.
         rule.deletedDate = 5;
         t.PutUrlRule(rule);
         return std::string("the target-winning URL rule for rule-shared disappeared");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ixo_test::TempDir dir;
    Planned p;
    ASSERT_NO_FATAL_FAILURE(PlanWorld(dir.path(), &p));
    std::string error;
    ASSERT_TRUE(ApplyGuestMigration(*p.target, p.plan, p.journal.mappings, kTitle, &error));
    // The change is made only after a successful apply and in the same open store, so the mismatch
    // found next can come from nothing but the planted edit.
    const std::string expected = c.plant(*p.target, p.plan, p.journal.mappings);
    EXPECT_FALSE(VerifyGuestMigration(*p.target, p.plan, p.journal.mappings, &error));
    // Comparing the whole text, not just the failure, makes sure the check that fired is the one
    // for the changed object.
    EXPECT_EQ(error, expected);
  }
}

}  // namespace
}  // namespace ixo_client
