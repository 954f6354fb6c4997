/*
 * Checks the menus for spaces, agent tasks, groups and the profile, from records to commands.
 * Records become choices with labels, subtitles and shortcuts; BuildSpaceMenu and BuildProfileMenu
 * arrange the items, and DescribeMenu flattens them into one string to compare. In that string an
 * asterisk marks the current entry, three dashes a separator, and the text after an equals sign is
 * the item's value. The last test goes the other way: it sends picks by id to a recorder and
 * compares the calls made.
 */
#include "ixo_space_menus.h"

#include <gtest/gtest.h>

#include "ixo_i18n.h"
#include "ixo_menus_fakes.h"

namespace ixo_client {
namespace {

// Ids count from 1 while the vector counts from 0, so spaces[4] is s5. The records share profile
// P1 and are not incognito until a test edits them.
std::vector<SpaceMenuRecord> Spaces(int count) {
  std::vector<SpaceMenuRecord> spaces;
  for (int i = 1; i <= count; ++i) {
    spaces.push_back({"s" + std::to_string(i), "Space #" + std::to_string(i), "P1", "", false});
  }
  return spaces;
}

// Gives s1 one tab and other ids three, so both the singular and the plural text are covered.
int TabsOf(const std::string& id) { return id == "s1" ? 1 : 3; }

TEST(IxoSpaceMenusTest, SpaceChoicesCarryProfileTabsAndShortcuts) {
  std::vector<SpaceMenuRecord> spaces = Spaces(10);
  spaces[1].name = "";
  spaces[2].name = "R&D";
  spaces[3].incognito = true;
  spaces[4].profile = "P9";
  // A profile entry is an id, optionally followed by a tab character and a name. P1 is shown as
  // Work, while P9 is not in the list and so shows its bare id.
  const std::vector<IxoMenuChoice> choices = SpaceMenuChoices(spaces, {"P1\tWork", "P2"}, TabsOf);
  ASSERT_EQ(choices.size(), 10u);
  EXPECT_EQ(choices[0].subtitle, L"Work  \x00B7  1 tab");
  EXPECT_EQ(choices[0].shortcut, L"Ctrl+1");
  EXPECT_EQ(choices[1].label, L"Space s2");
  EXPECT_EQ(choices[2].label, L"R&&D");
  EXPECT_EQ(
      choices[3].subtitle,
      std::wstring(I18nString("spaces.builtIn.incognito.singleSpaceName")) + L"  \x00B7  3 tabs");
  EXPECT_EQ(choices[4].subtitle, L"P9  \x00B7  3 tabs");
  EXPECT_EQ(choices[8].shortcut, L"Ctrl+9");
  EXPECT_EQ(choices[9].shortcut, L"");

  std::vector<AgentTaskSummary> tasks = {{"t1", "a1", "", "Reading", L"", 4, 2, true},
                                         {"t2", "a2", "Bot & Co", "", L"", 5, 9, false}};
  std::string selected;
  // The 8 counts the entries already numbered ahead of the tasks: the first task gets Ctrl+9 and
  // the second, which would be tenth, gets none. The id of the task flagged true comes back
  // through selected.
  const std::vector<IxoMenuChoice> agents = AgentTaskChoices(tasks, 8, TabsOf, &selected);
  EXPECT_EQ(selected, "t1");
  EXPECT_EQ(agents[0].label, L"R4 \x00B7 Agent");
  EXPECT_EQ(agents[0].subtitle, L"You have control  \x00B7  Reading  \x00B7  3 tabs");
  EXPECT_EQ(agents[0].shortcut, L"Ctrl+9");
  EXPECT_EQ(agents[1].label, L"R5 \x00B7 Bot && Co");
  EXPECT_EQ(agents[1].shortcut, L"");
  EXPECT_EQ(agents[1].subtitle.rfind(L"Running", 0), 0u);
}

TEST(IxoSpaceMenusTest, MoveTargetsLeaveOutTheCurrentSpaceAndStopAt99) {
  std::vector<SpaceMenuRecord> spaces = Spaces(150);
  spaces[5].incognito = true;
  const std::vector<IxoMenuChoice> choices = SpaceChoices(spaces, "s1", false);
  // Of 150 spaces, s1 is left out as current and s6 as incognito; the remaining 148 are cut to 99.
  ASSERT_EQ(choices.size(), 99u);
  EXPECT_EQ(choices[0].value, "s2");
  for (const IxoMenuChoice& c : choices) EXPECT_NE(c.value, "s6");
  EXPECT_TRUE(choices[0].subtitle.empty() && choices[0].shortcut.empty());
  const std::vector<IxoMenuChoice> withIncognito = SpaceChoices(Spaces(7), "s1", true);
  EXPECT_EQ(withIncognito.size(), 6u);

  // The second list is counted per token: g1 occurs twice and g2 once, which gives the numbers in
  // brackets, and the empty token adds no group. g3, passed last, gets no entry.
  const std::vector<IxoMenuChoice> groups = GroupChoices(
      {{"g1", L"Trip & Co"}, {"g2", L""}, {"g3", L"Skip"}}, {"g1", "g1", "", "g2"}, "g3");
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].label, L"Trip && Co (2)");
  EXPECT_EQ(groups[1].label, L"Untitled (1)");
  EXPECT_EQ(EscapeMenuAmpersands(L"a&&b&"), L"a&&&&b&&");
}

TEST(IxoSpaceMenusTest, SpaceMenuMarksTheCurrentSpaceAndTaskAndOffersNewItems) {
  const std::vector<IxoMenuChoice> spaces = SpaceMenuChoices(Spaces(2), {}, TabsOf);
  const std::vector<IxoMenuChoice> agents = {{"t1", L"R1", L"", L"", L""}};
  std::vector<IxoMenuItem> items = BuildSpaceMenu(spaces, agents, "t1", "s2", true, false);
  EXPECT_EQ(DescribeMenu(items),
            "space.switch=s1 *space.switch=s2 --- *agent.watch=t1 --- space.new");
  EXPECT_TRUE(items[1].isDefault);
  EXPECT_EQ(items.back().iconText, L"\xE710");
  // With no agents their section goes together with its separator, and a current id that matches
  // no space leaves the menu without a mark.
  EXPECT_EQ(DescribeMenu(BuildSpaceMenu(spaces, {}, "", "none", true, true)),
            "space.switch=s1 space.switch=s2 --- space.new space.newWithProfile");
}

TEST(IxoSpaceMenusTest, ProfileMenuEntriesAndShortcuts) {
  ProfileMenuContext context;
  context.newTab = L"Ctrl+T";
  context.signedIn = true;
  std::vector<IxoMenuItem> items = BuildProfileMenu(context);
  EXPECT_EQ(DescribeMenu(items),
            "profile.downloads profile.bookmarks profile.extensions --- profile.newTab "
            "profile.newIncognitoSpace profile.newIncognitoWindow --- profile.settings");
  // Separators take up an index: three entries and a separator come before profile.newTab, so it
  // is item 4.
  EXPECT_EQ(items[4].shortcut, L"Ctrl+T");
  context.signedIn = false;
  EXPECT_EQ(BuildProfileMenu(context).back().id, "profile.signIn");
  EXPECT_EQ(AppCommandShortcutText(std::wstring(L""), "appMenu.newTab"), L"");
  EXPECT_EQ(AppCommandShortcutText(std::wstring(L"Ctrl+Y"), "appMenu.newTab"), L"Ctrl+Y");
  EXPECT_EQ(AppCommandShortcutText(std::nullopt, "appMenu.newTab"), L"");
}

// Turns each call into a line of text in the order received, so a whole run of picks can be
// compared at once.
class RecordingSpaceCommands final : public IxoSpaceMenuCommands {
 public:
  void OpenCreateSpaceFlyout() override { calls.push_back("flyout"); }
  void WatchAgentTask(const std::string& task) override { calls.push_back("watch " + task); }
  void SwitchSpace(const std::string& space) override { calls.push_back("switch " + space); }
  void NewSpaceWithNewProfile() override { calls.push_back("newWithProfile"); }
  void RequestSignIn() override { calls.push_back("signIn"); }
  void ShowLibraryDownloads() override { calls.push_back("downloads"); }
  bool RunAppCommand(int command) override {
    calls.push_back("app " + std::to_string(command));
    return true;
  }
  std::vector<std::string> calls;
};

TEST(IxoSpaceMenusTest, PicksReachTheirCommands) {
  RecordingSpaceCommands commands;
  const struct {
    const char* id;
    const char* value;
    bool profile;
  } picks[] = {{"space.new", "", false},
               {"agent.watch", "t1", false},
               {"space.switch", "s2", false},
               {"space.newWithProfile", "", false},
               {"profile.signIn", "", true},
               {"profile.downloads", "", true},
               {"profile.newIncognitoWindow", "", true},
               {"profile.extensions", "", true}};
  for (const auto& p : picks) {
    IxoMenuPick pick{p.id, p.value, "", L""};
    EXPECT_TRUE(p.profile ? RunProfileMenuPick(commands, pick) : RunSpaceMenuPick(commands, pick))
        << p.id;
  }
  EXPECT_EQ(commands.calls,
            (std::vector<std::string>{"flyout", "watch t1", "switch s2", "newWithProfile", "signIn",
                                      "downloads", "app 1009", "app 1100"}));
  // The two runners do not share their ids: the one for the space menu refuses a profile id, and
  // the refusal shows as false.
  EXPECT_FALSE(RunSpaceMenuPick(commands, IxoMenuPick{"profile.newTab", "", "", L""}));
  // Signing out is asked for on the account page, behind its confirmation.
  EXPECT_FALSE(RunProfileMenuPick(commands, IxoMenuPick{"profile.signOut", "", "", L""}));
  EXPECT_FALSE(RunProfileMenuPick(commands, IxoMenuPick{}));
}

}  // namespace
}  // namespace ixo_client
