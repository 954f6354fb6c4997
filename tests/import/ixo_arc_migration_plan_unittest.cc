// The Arc migration's plan: what the user ticks, the client profiles it asks
// for and their names, the window's groups, and the summary of what a run
// would make against what an earlier run already made.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ixo_arc_migration.h"
#include "ixo_emoji.h"

namespace ixo_client {
namespace {

ImportNode TabNode(const std::string& url) {
  ImportNode node;
  node.title = url;
  node.url = url;
  return node;
}

// Passing std::nullopt as the profile makes a Space that names no profile, which the plan handles
// differently from one that names "Default". Tab URLs are built from the id and an index, so tabs
// of Spaces with different ids never look like the same page.
ArcSpace MakeSpace(const std::string& id, std::optional<std::string> profile, int tabs = 1) {
  ArcSpace space;
  space.id = id;
  space.name = "Space " + id;
  space.profileDirectory = std::move(profile);
  space.root.isFolder = true;
  space.root.title = space.name;
  for (int i = 0; i < tabs; ++i) {
    space.root.children.push_back(TabNode("https://" + id + std::to_string(i) + ".example/"));
  }
  return space;
}

// The URLs depend on the index alone, so two calls give the same URLs again. The counts checked
// below therefore show that favourites are added up and not merged by URL: two entries for Profile
// 9 with 4 and 1 tabs count as 5.
ArcTopApps Favourites(std::optional<std::string> profile, int tabs) {
  ArcTopApps apps;
  apps.profileDirectory = std::move(profile);
  for (int i = 0; i < tabs; ++i) apps.tabs.push_back(TabNode("https://fav" + std::to_string(i)));
  return apps;
}

// Flattens the plan to one "arcProfile=name" string per entry and keeps the plan's order, so a
// single comparison checks the grouping, the names and the order together.
std::vector<std::string> Names(const IxoArcMigrationPlan& plan) {
  std::vector<std::string> names;
  for (const IxoArcProfilePlan& entry : plan.profiles) names.push_back(entry.arcProfile + "=" + entry.name);
  return names;
}

TEST(IxoArcMigrationPlanTest, TickedSpacesBecomeOneEntryPerArcProfileWithUniqueNames) {
  // Six Spaces fall into four entries, ordered by the first Space that needs each one: a opens
  // Profile 1, b opens Default, d opens Profile 2 and f opens Profile 3. Space e joins a, and c,
  // which names no profile, joins b.
  const std::vector<ArcSpace> spaces = {
      MakeSpace("a", std::string("Profile 1"), 2), MakeSpace("b", std::string("Default"), 1),
      MakeSpace("c", std::nullopt, 3),             MakeSpace("d", std::string("Profile 2"), 1),
      MakeSpace("e", std::string("Profile 1"), 1), MakeSpace("f", std::string("Profile 3"), 1)};
  // The names cover three cases: one with spaces around it, one that equals the first after
  // trimming, and one that is blank. Default is absent, so its entry has to fall back to "Arc".
  const std::vector<LocalStateProfile> localState = {
      {"Profile 1", " Work ", ""}, {"Profile 2", "Work", ""}, {"Profile 3", "  ", ""}};
  // Favourites without a profile go to Default, as Spaces do. No Space uses Profile 9, so its
  // favourites have no entry to land in.
  const std::vector<ArcTopApps> topApps = {Favourites(std::string("Profile 1"), 2),
                                           Favourites(std::nullopt, 1),
                                           Favourites(std::string("Profile 9"), 4),
                                           Favourites(std::string("Profile 9"), 1)};
  // The names already taken are matched without regard to case. "Work" meets "work" and becomes
  // "Work 2", "Arc" meets "ARC" and becomes "Arc 2". Profile 2 then finds both "work" and the
  // "Work 2" just handed out, so it gets "Work 3". The blank name falls back to the directory,
  // "Profile 3".
  const IxoArcMigrationPlan plan = BuildArcMigrationPlan(
      spaces, topApps, localState, {"work", "ARC"}, {"a", "b", "c", "d", "e", "f"});
  EXPECT_EQ(Names(plan), (std::vector<std::string>{"Profile 1=Work 2", "Default=Arc 2",
                                                   "Profile 2=Work 3", "Profile 3=Profile 3"}));
  EXPECT_EQ(plan.defaultProfileName, "Arc 2");
  EXPECT_EQ(plan.spaceCount, 6);
  // The tabs of the six Spaces: 2 + 1 + 3 + 1 + 1 + 1 = 9. Favourites are counted apart from
  // these, 2 for Profile 1 and 1 for Default.
  EXPECT_EQ(plan.pinnedTabCount, 9);
  EXPECT_EQ(plan.unassignedSpaceCount, 1);
  ASSERT_EQ(plan.profiles[1].spaces.size(), 2u) << "the Space without a profile goes with Default";
  EXPECT_EQ(plan.profiles[0].favorites.size(), 2u);
  EXPECT_EQ(plan.profiles[1].favorites.size(), 1u);
  EXPECT_EQ(plan.favoriteCount, 3);
  EXPECT_EQ(plan.leftBehindFavoriteCount, 5);
  // Two favourites entries share this profile, yet it is listed once. It has no local state entry,
  // so its directory stands in for a name.
  EXPECT_EQ(plan.leftBehindProfiles, (std::vector<std::string>{"Profile 9"}));
}

// Left behind means that no Space at all uses the profile. Here Space a uses Profile 1 and is
// merely unticked, so its three favourites are the user's choice to skip and must not be reported
// as lost.
TEST(IxoArcMigrationPlanTest, FavouritesOfAProfileWithUntickedSpacesAreNeitherTakenNorLeftBehind) {
  const std::vector<ArcSpace> spaces = {MakeSpace("a", std::string("Profile 1")),
                                        MakeSpace("b", std::string("Default"))};
  const IxoArcMigrationPlan plan =
      BuildArcMigrationPlan(spaces, {Favourites(std::string("Profile 1"), 3)}, {}, {}, {"b"});
  EXPECT_EQ(Names(plan), (std::vector<std::string>{"Default=Arc"}));
  EXPECT_EQ(plan.favoriteCount, 0);
  EXPECT_EQ(plan.leftBehindFavoriteCount, 0);
  EXPECT_TRUE(plan.leftBehindProfiles.empty());
}

TEST(IxoArcMigrationPlanTest, WithoutSpacesNothingIsPlannedButFavouritesShowAsGroups) {
  // Profile 1 has an entry with no tabs. It adds nothing to the count (2 + 0 + 1 = 3), is not
  // listed as left behind and gets no group in the window.
  const std::vector<ArcTopApps> topApps = {Favourites(std::string("Default"), 2),
                                           Favourites(std::string("Profile 1"), 0),
                                           Favourites(std::string("Profile 2"), 1)};
  const std::vector<LocalStateProfile> localState = {{"Profile 2", "Home", ""}};
  const IxoArcMigrationPlan plan = BuildFullArcMigrationPlan({}, topApps, localState, {});
  EXPECT_TRUE(plan.profiles.empty());
  EXPECT_EQ(plan.leftBehindFavoriteCount, 3);
  EXPECT_EQ(plan.leftBehindProfiles, (std::vector<std::string>{"Default", "Home"}));
  const std::vector<IxoMigrationProfileGroup> groups =
      BuildMigrationGroups({}, topApps, localState, {}, IxoMigrationSelection{});
  ASSERT_EQ(groups.size(), 2u);
  // The group carries the name a client profile would get, "Arc", while the left-behind list above
  // calls the same profile "Default".
  EXPECT_EQ(groups[0].name, "Arc");
  EXPECT_TRUE(groups[0].noSpaces);
  EXPECT_EQ(groups[0].tick, IxoMigrationTick::kOff);
  EXPECT_EQ(groups[1].name, "Home");
}

TEST(IxoArcMigrationPlanTest, ASpaceWithoutAProfileFollowsTheDefaultSpaces) {
  const std::vector<ArcSpace> spaces = {MakeSpace("d1", std::string("Default")),
                                        MakeSpace("d2", std::string("Default")),
                                        MakeSpace("loose", std::nullopt),
                                        MakeSpace("p", std::string("Profile 1"))};
  // Everything starts ticked. The steps that follow build on each other through this one variable,
  // so their order matters.
  IxoMigrationSelection selection = DefaultMigrationSelection(spaces);
  EXPECT_EQ(selection.spaceIds.size(), 4u);
  EXPECT_EQ(selection.historyLimit, 2000);
  // Alone it cannot be unticked.
  EXPECT_EQ(SetArcSpaceTicked(selection, spaces, "loose", false), selection);
  // Unticking d1 leaves d2 ticked, so the loose Space stays. It drops out only with the last
  // ticked Default Space, although the second call names d2 alone.
  selection = SetArcSpaceTicked(selection, spaces, "d1", false);
  EXPECT_TRUE(selection.spaceIds.count("loose"));
  selection = SetArcSpaceTicked(selection, spaces, "d2", false);
  EXPECT_EQ(selection.spaceIds, (std::set<std::string>{"p"}));
  // Ticking the profile brings back its own two Spaces and the loose one with them, and leaves p
  // as it was.
  selection = SetArcProfileTicked(selection, spaces, "Default", true);
  EXPECT_EQ(selection.spaceIds, (std::set<std::string>{"d1", "d2", "loose", "p"}));

  // The untick is applied to a copy, so `selection` keeps all four. With d1 off and d2 and loose
  // on, the Default group is mixed. "Arc" is already taken here, hence "Arc 2".
  std::vector<IxoMigrationProfileGroup> groups =
      BuildMigrationGroups(spaces, {}, {}, {"Arc"}, SetArcSpaceTicked(selection, spaces, "d1", false));
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].name, "Arc 2");
  EXPECT_EQ(groups[0].tick, IxoMigrationTick::kMixed);
  EXPECT_TRUE(groups[0].spaces[2].defaultBound);
  EXPECT_EQ(groups[1].tick, IxoMigrationTick::kOn);

  // Without Default Spaces it keeps whatever tick it has.
  const std::vector<ArcSpace> noDefault = {MakeSpace("loose", std::nullopt),
                                           MakeSpace("p", std::string("Profile 1"))};
  IxoMigrationSelection kept;
  kept.spaceIds = {"loose"};
  EXPECT_EQ(NormalizeMigrationSelection(kept, noDefault), kept);
  kept.spaceIds = {"loose", "gone"};
  kept.historyLimit = 0;
  // Pruning drops ids that match no current Space and touches nothing else: a history limit of 0
  // is a real value and must not turn back into the default of 2000.
  const IxoMigrationSelection pruned = PruneMigrationSelection(kept, noDefault);
  EXPECT_EQ(pruned.spaceIds, (std::set<std::string>{"loose"}));
  EXPECT_EQ(pruned.historyLimit, 0);
}

TEST(IxoArcMigrationPlanTest, TheSummaryCountsWhatAnEarlierRunAlreadyMade) {
  const std::vector<ArcSpace> spaces = {
      MakeSpace("s1", std::string("Default")), MakeSpace("s2", std::string("Default")),
      MakeSpace("w1", std::string("Profile 1")), MakeSpace("g1", std::string("Profile 2")),
      MakeSpace("r1", std::string("Profile 3"))};
  const IxoArcMigrationPlan plan = BuildFullArcMigrationPlan(spaces, {}, {}, {});
  ASSERT_EQ(plan.profiles.size(), 4u);

  IxoArcJournal journal;
  // Default: made earlier, s1 landed, s2 not yet.
  IxoArcJournalProfile& def = journal.profiles["Default"];
  // The name still equals the one asked for, so this profile counts as the migration's own and
  // only its Spaces are looked at.
  def.target = "PD";
  def.requestedName = "Arc";
  def.spaces["s1"].target = StableMigrationId(SpaceNamespace("PD"), "s1");
  // Profile 1: asked for but never recorded as made.
  journal.profiles["Profile 1"].requestedName = "Profile 1";
  // A Space target recorded under a profile that has no target of its own does not count as made,
  // so w1 is still to be created.
  journal.profiles["Profile 1"].spaces["w1"].target = "X";
  // Profile 2: its client profile is gone.
  journal.profiles["Profile 2"].target = "GONE";
  // Profile 3: renamed and now holding only Spaces of its owner.
  journal.profiles["Profile 3"].target = "PR";
  journal.profiles["Profile 3"].requestedName = "Profile 3";

  const std::map<std::string, std::string> clientProfiles = {{"PD", "Arc"}, {"PR", "Mine"}};
  const std::map<std::string, std::vector<std::string>> held = {{"PR", {"OWN-SPACE"}}};
  // One profile is to be made, for Profile 1, and two Spaces, s2 and w1. The other three count as
  // done: s1 from the journal alone, as no client Spaces are passed, and g1 and r1 because their
  // profiles were removed or taken over and are not made again.
  EXPECT_EQ(SummarizeArcMigrationPlan(plan, journal, clientProfiles, {}, held),
            (IxoArcPlanSummary{/*toCreateProfiles=*/1, /*toCreateSpaces=*/2,
                               /*alreadyMigratedSpaces=*/3}));

  // s2 found among the client's Spaces counts as present too.
  const std::set<std::string> clientSpaces = {StableMigrationId(SpaceNamespace("PD"), "s2")};
  EXPECT_EQ(SummarizeArcMigrationPlan(plan, journal, clientProfiles, clientSpaces, held),
            (IxoArcPlanSummary{1, 1, 4}));
}

TEST(IxoArcMigrationPlanTest, ARenamedTargetStaysTheMigrationsWhileItHoldsOneOfItsSpaces) {
  // Space ids can be known in three ways: derived from the Arc id "s" in the plan, derived from
  // the journal's key "j", or stored as the journal's target. Any single match keeps the profile
  // the migration's.
  IxoArcJournalProfile profile;
  profile.target = "P";
  profile.requestedName = "Arc";
  profile.spaces["j"].target = "JOURNALED";
  const std::string fromArc = StableMigrationId(SpaceNamespace("P"), "s");
  const std::string fromJournal = StableMigrationId(SpaceNamespace("P"), "j");
  struct Case {
    std::string name;
    std::vector<std::string> spaces;
    bool repurposed;
  };
  const Case cases[] = {
      {"Arc", {"OWN"}, false},                   // not renamed
      {"Renamed", {}, false},                    // renamed, holds nothing
      {"Renamed", {"OWN"}, true},                // renamed, only its owner's Spaces
      {"Renamed", {"OWN", fromArc}, false},      // still holds one made from Arc
      {"Renamed", {fromJournal}, false},         // one the journal lists
      {"Renamed", {"JOURNALED", "OWN"}, false},  // the journal's recorded target
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.spaces.size()));
    EXPECT_EQ(IsTargetProfileRepurposed({"s"}, profile, c.name, c.spaces), c.repurposed);
  }
  // Without a requested name there is nothing to compare the present name with, so a rename cannot
  // be told and the answer is no, even for a name and Spaces that gave yes above.
  IxoArcJournalProfile unnamed = profile;
  unnamed.requestedName.clear();
  EXPECT_FALSE(IsTargetProfileRepurposed({"s"}, unnamed, "Renamed", {"OWN"}));
}

TEST(IxoArcMigrationPlanTest, AnArcSpaceShowsItsEmojiOrItsMappedSymbol) {
  ArcSpace space;
  space.iconName = "flash";
  EXPECT_EQ(ArcSpaceIconRef(space), NormalizeIconRef("lightning-bolt"));
  EXPECT_FALSE(ArcSpaceIconRef(space).empty());
  // Icon names are matched by exact spelling and case. This spelling is a key of the mapping; the
  // next two names are not, and an unknown name gives an empty reference, not a fallback icon.
  space.iconName = "colorPallete";
  EXPECT_EQ(ArcSpaceIconRef(space), NormalizeIconRef("color-swatch"));
  space.iconName = "colorPalette";
  EXPECT_EQ(ArcSpaceIconRef(space), "");
  space.iconName = "Flash";
  EXPECT_EQ(ArcSpaceIconRef(space), "");
  // A name may also map to a character instead of a symbol name. The icon name stays set for the
  // next check, which shows that the Space's own emoji wins over it.
  space.iconName = "pizza";
  EXPECT_EQ(ArcSpaceIconRef(space), NormalizeIconRef("\xF0\x9F\x8D\x95"));
  space.emoji = "\xF0\x9F\x98\x80";
  EXPECT_EQ(ArcSpaceIconRef(space), NormalizeIconRef("\xF0\x9F\x98\x80"));
}

}  // namespace
}  // namespace ixo_client
