// What the coordinator hands the shell windows it creates for their Spaces
// strip: the Space list, profiles, Space creation and the appearance
// preferences, read back through the sources of a window it really hosted.
#include <string>
#include <vector>

#include "ixo_coordinator_fixture.h"
#include "ixo_coordinator_shell_sources.h"
#include "ixo_new_space_request.h"
#include "ixo_shell_windows_service.h"
#include "ixo_space_manager.h"

namespace ixo_client {
namespace {

// Reads the coordinator's Space, appearance and profile sources after a simulated cold start and
// compares them with the fake services and the preferences behind them. Each test calls
// HostFirstWindow first, because the source pointers it uses are picked up from services_ or
// filled by the coordinator afterwards. The fakes also record verbs and steps, so a test clears
// those logs just before the call it measures.
class IxoCoordinatorShellSourcesTest : public IxoCoordinatorTest {
 protected:
  // A cold start whose first window is hosted on "work".
  void HostFirstWindow() {
    Ready();
    coordinator_->set_access_mode_for_testing(2);
    // The profiles, visible Spaces and default Space are seeded before RunColdStart, so the start
    // already finds "work" as its default.
    services_->space_profiles = {{"work", "Default"}, {"home", "Profile 2"}};
    services_->visible_spaces = {"work", "home"};
    services_->default_space = "work";
    engine_->RunColdStart(/*send_receipt=*/true);
    Pump();
  }
};

TEST_F(IxoCoordinatorShellSourcesTest, HostedWindowsStripListsTheSpacesAndProfiles) {
  HostFirstWindow();
  IxoSpacesHost* spaces = services_->shell_spaces;
  ASSERT_NE(spaces, nullptr) << "the shell window was given no Space list";
  // The incognito Space is added after the window was hosted, so the three entries expected below
  // require ListSpaces to read the current state, not a copy taken at hosting.
  services_->space_profiles["space.incognito.1"] = "Default";
  services_->incognito_spaces = {"space.incognito.1"};
  services_->profile_lines = {"Default\tPerson 1", "Profile 2\tWork"};

  const std::vector<SpaceListEntry> entries = spaces->ListSpaces();
  // This has to be fatal: the loop indexes expected by the entry count, and entries[2] is read
  // after it.
  ASSERT_EQ(entries.size(), 3u);
  struct Expected {
    const char* id;
    const char* name;
    const char* profile;
    bool incognito;
  };
  // The order matters: visible Spaces in their seeded order, then the incognito one. Its null name
  // skips the loop's name check, and the name is compared with IncognitoSpaceName(1, 1) below.
  const Expected expected[] = {{"work", "name work", "Default", false},
                               {"home", "name home", "Profile 2", false},
                               {"space.incognito.1", nullptr, "Default", true}};
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(entries[i].id, expected[i].id);
    if (expected[i].name) {
      EXPECT_EQ(entries[i].name, expected[i].name);
    }
    EXPECT_EQ(entries[i].profileId, expected[i].profile);
    EXPECT_EQ(entries[i].isIncognito, expected[i].incognito);
  }
  EXPECT_EQ(entries[0].iconName, "ixo:ixo-icon-letter-a");
  EXPECT_EQ(entries[0].iconText, "A") << "the pip shows the icon's text";
  EXPECT_EQ(entries[2].name, IxoSpaceManager::IncognitoSpaceName(1, 1));
  EXPECT_EQ(spaces->ListProfiles(), services_->profile_lines);
}

TEST_F(IxoCoordinatorShellSourcesTest, CreateSpaceFromTheStripRunsCreateThenSwitch) {
  HostFirstWindow();
  IxoSpacesHost* spaces = services_->shell_spaces;
  ASSERT_NE(spaces, nullptr);
  services_->verbs.clear();
  // The id in this scripted reply must come back twice: as the call's return value and as the
  // spaceId of the switch verb.
  services_->verb_replies["agentSpace.spaces.create"] = R"({"ok":true,"id":"fresh"})";
  NewSpaceRequest request;
  request.name = "Reading";
  request.icon = "emoji:1f4da";
  request.colorHex = "#336699";
  EXPECT_EQ(spaces->CreateSpaceAndSwitch(5, request, "sidebar"), "fresh");
  ASSERT_EQ(services_->verbs.size(), 2u);
  // The whole string is compared, so key order counts. The request sets no profile, yet "Default"
  // is expected, which is the profile of "work".
  EXPECT_EQ(services_->verbs[0],
            R"(agentSpace.spaces.create {"colorHex":"#336699","iconName":"emoji:1f4da",)"
            R"("name":"Reading","profileId":"Default","surface":"sidebar"})");
  EXPECT_EQ(services_->verbs[1], R"(agentSpace.spaces.switch {"spaceId":"fresh","windowId":5})");

  // A refused creation answers no id and switches nothing.
  services_->verbs.clear();
  // With no scripted reply the creation yields no id, so the log holds one verb, the create
  // attempt.
  services_->verb_replies.erase("agentSpace.spaces.create");
  EXPECT_EQ(spaces->CreateSpaceAndSwitch(5, request, "standalone_window"), "");
  EXPECT_EQ(services_->verbs.size(), 1u);
}

TEST_F(IxoCoordinatorShellSourcesTest, AppearanceFollowsThePreferences) {
  HostFirstWindow();
  IxoAppearanceSource* appearance = services_->shell_appearance;
  ASSERT_NE(appearance, nullptr);
  IxoPreferences& preferences = coordinator_->preferences();
  EXPECT_EQ(appearance->CurrentThemeId(), preferences.CurrentThemeId());
  // Both values change after the source was obtained, so the checks below fail if it keeps a
  // snapshot.
  preferences.SetSaturation(37);
  preferences.SetUserAppearanceChoice(2);
  EXPECT_EQ(appearance->Saturation(), 37);
  EXPECT_EQ(appearance->AppearanceChoice(), 2);
  EXPECT_EQ(appearance->LayoutMode(), static_cast<int32_t>(preferences.LayoutMode()));
}

// The theme panel's appearance switch and the create-Space forms' new
// profiles reach the preferences and the profile service for that window.
TEST_F(IxoCoordinatorShellSourcesTest, ThemePanelAndFormsSourcesReachThePreferencesAndProfiles) {
  HostFirstWindow();
  ShellWindowParams params;
  coordinator_->shell_sources().Fill(&params);
  // These are fatal because the pointers are dereferenced below.
  ASSERT_NE(params.theme_spaces, nullptr);
  ASSERT_NE(params.theme_appearance, nullptr);
  ASSERT_NE(params.profiles, nullptr);
  IxoPreferences& preferences = coordinator_->preferences();
  EXPECT_EQ(params.theme_appearance->CurrentThemeId(), preferences.CurrentThemeId());
  params.theme_appearance->SetAppearanceChoice(2);
  EXPECT_EQ(preferences.UserAppearanceChoice(), 2);
  params.theme_appearance->SetAppearanceChoice(0);  // "system" is not the panel's to set
  // The choice was already 2, so an accepted 0 would show up here.
  EXPECT_EQ(preferences.UserAppearanceChoice(), 2);

  services_->steps.clear();
  params.profiles->CreateProfileForWindow(5, "Work");
  // Comparing the whole list also rules out extra steps; the window id 5 passed in comes back as
  // the context.
  EXPECT_EQ(services_->steps, std::vector<std::string>{"queue-creation Work kind 1 context 5"});
}

}  // namespace
}  // namespace ixo_client
