/*
 * Runs the Space area's context menu code against a recording services object, with no window or
 * stored preferences behind it. The context tests set the double's data and the window facts, call
 * FillSpaceAreaMenuContext and read the result; the command test runs menu items through
 * RunSpaceAreaCommand and compares the log of calls they leave. The last test loads a one-entry
 * catalogue and formats a title from a name that itself looks like a format.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ixo_i18n.h"
#include "ixo_space_area_menu.h"
#include "ixo_space_manager.h"

namespace ixo_client {
namespace {

// Getters answer from the public fields below, so a test changes an answer by assigning the field
// before the next fill. Of the setters, SetBarButtonShown alone also changes an answer; the others
// just append a line to calls.
class TestMenuServices final : public IxoSpaceAreaMenuServices {
 public:
  std::vector<SpaceListEntry> ListSpaces() override { return spaces; }
  std::vector<std::string> ListProfiles() override { return profiles; }
  std::string CurrentSpaceId() override { return current; }
  bool CanDeleteSpace(const std::string&) override { return canDelete; }
  void SetSpaceProfile(const std::string& id, const std::string& profile) override {
    calls.push_back("profile " + id + " " + profile);
  }
  bool HasPreferences() override { return preferences; }
  // The index goes straight into shown, so it must lie in 0 to 5.
  bool BarButtonShown(int index) override { return shown[index]; }
  void SetBarButtonShown(int index, bool value) override {
    shown[index] = value;
    calls.push_back("bar " + std::to_string(index) + (value ? " on" : " off"));
  }
  void SetLayoutMode(int mode) override { calls.push_back("layout " + std::to_string(mode)); }
  void NewTab() override { calls.push_back("newTab"); }

  std::vector<SpaceListEntry> spaces;
  // An entry is an id, a tab and a name. "Work" has no tab, so its id serves as its name too;
  // "\tNo id" has an empty id.
  std::vector<std::string> profiles{"Default\tPersonal", "\tNo id", "Work"};
  std::string current = "space-a";
  bool canDelete = true;
  bool preferences = true;
  bool shown[6] = {true, true, true, true, true, true};
  std::vector<std::string> calls;
};

TEST(SpaceAreaMenuTest, ContextOfRegularAndIncognitoWindows) {
  TestMenuServices services;
  SpaceListEntry b;
  b.id = "space-b";
  b.profileId = "Work";
  services.spaces = {b};
  SpaceAreaWindowFacts facts;
  facts.layoutMode = 0;
  facts.sidebarExtension = true;
  SpaceAreaMenuContext c = FillSpaceAreaMenuContext(services, facts, "space-b", false, false);
  EXPECT_FALSE(c.incognito);
  EXPECT_TRUE(c.canDelete);
  EXPECT_TRUE(c.profileChangeable);
  // The profile comes from the listed Space with the requested id, here space-b, and not from the
  // current Space, space-a.
  EXPECT_EQ(c.currentProfile, "Work");
  ASSERT_EQ(c.profiles.size(), 2u);  // the entry starting with a tab is left out
  EXPECT_EQ(c.profiles[0], (std::pair<std::string, std::string>{"Default", "Personal"}));
  EXPECT_EQ(c.profiles[1], (std::pair<std::string, std::string>{"Work", "Work"}));
  EXPECT_TRUE(c.barMenu);
  EXPECT_TRUE(c.barChatAvailable);

  // An incognito Space in a regular window.
  c = FillSpaceAreaMenuContext(services, facts, "space.incognito.4", false, false);
  EXPECT_TRUE(c.incognito);
  EXPECT_TRUE(c.incognitoSpace);
  EXPECT_FALSE(c.profileChangeable);
  // 15 characters is no incognito Space.
  c = FillSpaceAreaMenuContext(services, facts, "space.incognito", false, false);
  EXPECT_FALSE(c.incognito);

  // The same Space id now sits in an incognito window: incognito stays true, but incognitoSpace
  // turns false because it marks such a Space in a regular window.
  facts.incognitoWindow = true;
  c = FillSpaceAreaMenuContext(services, facts, "space.incognito.4", false, false);
  EXPECT_TRUE(c.incognito);
  EXPECT_FALSE(c.incognitoSpace);
  EXPECT_TRUE(c.profiles.empty());
  EXPECT_TRUE(c.currentProfile.empty());
  EXPECT_TRUE(c.barMenu);  // the preference flags are still read
  EXPECT_FALSE(c.barChatAvailable);

  // Comfortable, no extension; no preferences keep the defaults.
  facts = SpaceAreaWindowFacts{};
  facts.layoutMode = 2;
  c = FillSpaceAreaMenuContext(services, facts, "space-a", false, false);
  EXPECT_FALSE(c.barMenu);
  EXPECT_FALSE(c.toolbarChatAvailable);
  services.preferences = false;
  c = FillSpaceAreaMenuContext(services, facts, "space-a", false, false);
  EXPECT_TRUE(c.profileShown);
  // The double's shown flags are all true, so a false here means the default stood and the flags
  // were not read.
  EXPECT_FALSE(c.archiveShown);
}

TEST(SpaceAreaMenuTest, CommandsReachTheirServices) {
  TestMenuServices services;
  const SpaceAreaMenuItem picks[] = {
      {"area.bottomButton", "feedback", L"", true},
      {"area.bottomButton", "archive", L"", true},
      {"area.layout", "comfortable", L"", false},
      {"area.layout", "wide", L"", false},
      {"area.newTab", "", L"", false},
  };
  // All five picks must answer true, including "wide", which leaves no entry in the log compared
  // below.
  for (const SpaceAreaMenuItem& pick : picks) {
    EXPECT_TRUE(RunSpaceAreaCommand(services, pick)) << pick.id;
  }
  // Space commands are the window's own.
  EXPECT_FALSE(RunSpaceAreaCommand(services, {"area.renameSpace", "", L"", false}));
  // Order and count matter. Both buttons start shown and are switched off, feedback being index 2
  // and archive index 5, and "comfortable" is layout 2.
  EXPECT_EQ(services.calls,
            (std::vector<std::string>{"bar 2 off", "bar 5 off", "layout 2", "newTab"}));
}

// Synced names go in as text: braces and percent signs stay as they are.
TEST(SpaceAreaMenuTest, SyncedNamesAreArgumentsNotFormats) {
  I18nLoadCatalogTextForTesting(
      R"({"locales":["en"],"strings":{"app.changeSpaceProfileConfirmation.title":{"en":"Move to {0}?"}}})");
  // The {0} of the catalogue text is filled once. The {0} and {1} brought in by the name must not
  // be filled in a second pass.
  EXPECT_EQ(ProfileChangeTitle("Work {0} %s {1}"), L"Move to Work {0} %s {1}?");
}

}  // namespace
}  // namespace ixo_client
