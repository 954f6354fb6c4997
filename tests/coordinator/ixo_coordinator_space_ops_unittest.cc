/*
 * Exercises the coordinator's window-level Space operations without a real Space manager. The
 * services object stands in for it: tests load it with Spaces, profiles and canned verb replies,
 * then compare the verbs and steps it recorded as exact text. Windows are test shells placed
 * straight into the coordinator's shell table, and their recorded calls show what each window was
 * told to do. Tests that need browser windows call Ready() first, and the recorded lists grow
 * until a test clears them, so clearing between phases matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ixo_coordinator_fixture.h"

namespace ixo_client {
namespace {

constexpr char kCreate[] = "agentSpace.spaces.create";

class IxoCoordinatorSpaceOpsTest : public IxoCoordinatorTest {
 protected:
  // The base SetUp runs first because it must provide services_ before the lists are filled. Only
  // "b" has a different profile, so a result naming "Profile 2" can be traced to that Space.
  void SetUp() override {
    IxoCoordinatorTest::SetUp();
    services_->visible_spaces = {"a", "b", "c"};
    services_->hidden_spaces = {"h1", "h2"};
    services_->space_profiles = {{"a", "Default"}, {"b", "Profile 2"}, {"c", "Default"},
                                 {"h1", "Default"}, {"h2", "Default"}};
    services_->default_space = "a";
  }
  // Shells leave the table before their windows are destroyed, so no shell there is left holding a
  // dead handle. Remove can run twice for one id, as for window 4 in the incognito opening test,
  // which removes it itself.
  void TearDown() override {
    for (int64_t id : added_) coordinator_->shell_table().Remove(id);
    for (HWND hwnd : windows_) DestroyWindow(hwnd);
    IxoCoordinatorTest::TearDown();
  }
  // Registers a shell under a chosen id and returns a raw pointer for setting its state and
  // reading its calls. The table owns the shell, so the pointer must not be used after Remove.
  // With with_window false the shell has a null handle.
  TestShell* AddShell(int64_t id, const std::string& space, bool agent = false,
                      bool incognito = false, bool with_window = true) {
    HWND hwnd = nullptr;
    if (with_window) {
      // A real handle is needed, but the window lacks WS_VISIBLE and so never appears on screen.
      hwnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
      windows_.push_back(hwnd);
    }
    auto shell = std::make_unique<TestShell>(hwnd);
    shell->current_space = space;
    // Taken before the move below, which leaves the unique_ptr empty.
    TestShell* raw = shell.get();
    coordinator_->shell_table().Add(id, std::move(shell), nullptr, agent, incognito);
    added_.push_back(id);
    return raw;
  }

  std::vector<int64_t> added_;
  std::vector<HWND> windows_;
};

TEST_F(IxoCoordinatorSpaceOpsTest, NumberedSpacesCountOnlyVisibleSpacesAndUseTheWindowsProfile) {
  // Window 4 shows "b", so its new Space gets "Profile 2"; the unknown window 99 gets "Default".
  // Both are named "Space 4", from three visible Spaces plus one; counting the two hidden ones
  // would give "Space 6".
  AddShell(4, "b");
  services_->verb_replies[kCreate] = R"({"ok":true,"id":"s-new"})";
  coordinator_->windows().CreateNumberedSpace(4, /*with_new_profile=*/false);
  coordinator_->windows().CreateNumberedSpace(99, /*with_new_profile=*/false);
  EXPECT_EQ(services_->verbs,
            (std::vector<std::string>{
                R"(agentSpace.spaces.create {"name":"Space 4","profileId":"Profile 2"})",
                R"(agentSpace.spaces.switch {"spaceId":"s-new","windowId":4})",
                R"(agentSpace.spaces.create {"name":"Space 4","profileId":"Default"})",
                R"(agentSpace.spaces.switch {"spaceId":"s-new","windowId":99})"}));
  // Without the engine no profile can be made: the Space goes into the current one.
  services_->verbs.clear();
  coordinator_->windows().CreateNumberedSpace(4, /*with_new_profile=*/true);
  // The two verbs are the create and the switch, the same path as without a new profile.
  EXPECT_EQ(services_->verbs.size(), 2u);
  Ready();
  services_->verbs.clear();
  coordinator_->windows().CreateNumberedSpace(4, /*with_new_profile=*/true);
  // With the engine ready the Space is not created at once: a creation is queued, and no verb runs
  // during the call.
  EXPECT_TRUE(services_->verbs.empty());
  EXPECT_EQ(services_->steps,
            std::vector<std::string>{"queue-creation Ixo Space 4 kind 0 context 4"});
  services_->verb_replies[kCreate] = R"({"ok":false,"error":"refused"})";
  coordinator_->windows().CreateNumberedSpace(4, /*with_new_profile=*/false);
  EXPECT_EQ(services_->verbs.size(), 1u) << "a refusal switches nothing";
}

TEST_F(IxoCoordinatorSpaceOpsTest, SpacesFromFieldsCarryTheirFieldsThemeAndPlace) {
  TestShell* shell = AddShell(4, "a");
  bool notified = false;
  // Window 5 is added directly because AddShell passes no callback, and this test needs one to see
  // whether other windows are told about a new Space.
  coordinator_->shell_table().Add(
      5, std::make_unique<TestShell>(), [&notified](IxoHostedShell*) { notified = true; }, false,
      false);
  added_.push_back(5);
  services_->verb_replies[kCreate] = R"({"ok":true,"id":"s-new"})";
  NewSpaceFields fields;
  fields.name = "Work";
  fields.icon_name = "ixo:star";
  fields.color_hex = "#112233";
  fields.theme_id = "dusk";
  fields.saturation = 40;
  SpaceTheme palette;
  palette.hue = 0.5;
  fields.palette = palette;
  fields.place_after = "b";
  // Only the name, icon, colour, profile and surface travel in the create verb. Theme, palette and
  // place are applied afterwards, since they need the id from the reply. The profile is left
  // unset, so window 4's "Default" is used. "b" is at index 1 of a, b, c, so placing after it
  // moves the Space to index 2.
  EXPECT_EQ(coordinator_->windows().CreateSpaceAndSwitch(4, fields, "sidebar"), "s-new");
  EXPECT_EQ(services_->verbs,
            (std::vector<std::string>{
                R"(agentSpace.spaces.create {"colorHex":"#112233","iconName":"ixo:star",)"
                R"("name":"Work","profileId":"Default","surface":"sidebar"})",
                R"(agentSpace.spaces.switch {"spaceId":"s-new","windowId":4})"}));
  EXPECT_EQ(services_->steps, (std::vector<std::string>{"theme s-new dusk 40",
                                                        "palette s-new 0.500000",
                                                        "move-space s-new 2"}));
  EXPECT_FALSE(notified);

  // In the background: no switch, every window refreshes its Spaces.
  services_->verbs.clear();
  services_->steps.clear();
  NewSpaceFields bare;
  bare.profile_id = "Profile 2";
  bare.place_after = "gone";
  // The profile set in the fields wins over the window's own "Default", and fields left empty are
  // omitted from the payload.
  EXPECT_EQ(coordinator_->windows().CreateSpaceInBackground(4, bare, "undo"), "s-new");
  EXPECT_EQ(services_->verbs, std::vector<std::string>{
                                  R"(agentSpace.spaces.create {"profileId":"Profile 2",)"
                                  R"("surface":"undo"})"});
  EXPECT_TRUE(services_->steps.empty()) << "a place after no visible Space moves nothing";
  EXPECT_TRUE(notified);
  EXPECT_TRUE(shell->calls.empty());

  services_->verb_replies[kCreate] = R"({"ok":false})";
  // The fields still ask for a theme, a palette and a place, so the empty step list shows that a
  // failed create stops before any of them; the caller gets an empty id.
  EXPECT_EQ(coordinator_->windows().CreateSpaceAndSwitch(4, fields, "sidebar"), "");
  EXPECT_TRUE(services_->steps.empty());
}

TEST_F(IxoCoordinatorSpaceOpsTest, AllSpacesMarksIncognitoSpacesByTheirId) {
  // The last id lacks the final dot and suffix, so it must count as an ordinary Space even though
  // it begins like an incognito one.
  services_->visible_spaces = {"a", "space.incognito.1", "space.incognito"};
  std::vector<std::string> incognito;
  for (const SpaceSummary& space : coordinator_->windows().AllSpaces()) {
    if (space.incognito) incognito.push_back(space.id);
  }
  EXPECT_EQ(incognito, std::vector<std::string>{"space.incognito.1"});
  EXPECT_EQ(coordinator_->windows().AllSpaces().size(), 5u)
      << "hidden Spaces follow the visible ones";
}

// A user Space is shown only in a user window, whether the window is named
// by its own id or by one of its engine windows.
TEST_F(IxoCoordinatorSpaceOpsTest, ASpaceIsNeverShownInAnAgentOrIncognitoWindow) {
  Ready();
  TestShell* agent = AddShell(1, "agentspace-x", /*agent=*/true);
  // Each refused window already holds a browser for "b", so the refusal cannot come from a missing
  // browser. Link ties the engine window id to its shell, which lets 11 stand for window 1.
  agent->browsers = {{"agentspace-x", 1}, {"b", 11}};
  coordinator_->shell_table().Link(11, 1);
  TestShell* incognito = AddShell(3, "space.incognito.2", false, /*incognito=*/true);
  incognito->browsers = {{"space.incognito.2", 3}, {"b", 31}};
  coordinator_->shell_table().Link(31, 3);
  TestShell* user = AddShell(4, "a");
  user->browsers = {{"a", 4}, {"b", 41}};
  coordinator_->shell_table().Link(41, 4);
  for (int64_t window : {1, 11, 3, 31}) {
    SCOPED_TRACE(window);
    bool pending = false;
    bool requested = false;
    EXPECT_FALSE(
        coordinator_->windows().ShowSpaceInWindow(window, "b", &pending, &requested, nullptr));
    EXPECT_FALSE(requested);
  }
  EXPECT_TRUE(agent->calls.empty());
  EXPECT_TRUE(incognito->calls.empty());
  // Engine window 41 resolves to user window 4. The null arguments show that the out-parameters
  // are optional.
  EXPECT_TRUE(coordinator_->windows().ShowSpaceInWindow(41, "b", nullptr, nullptr, nullptr));
  EXPECT_NE(std::find(user->calls.begin(), user->calls.end(), "present b"), user->calls.end());
}

TEST_F(IxoCoordinatorSpaceOpsTest, IncognitoSpacesOpenInAUserWindowOrANewOne) {
  Ready();
  services_->next_incognito_space = "space.incognito.7";
  TestShell* agent = AddShell(1, "agentspace-x", /*agent=*/true);
  // A user window without a handle, with a lower id than window 4. It must be passed over, or the
  // checks for "windowId":4 below would fail.
  AddShell(2, "a", false, false, /*with_window=*/false);
  TestShell* incognito = AddShell(3, "space.incognito.2", false, /*incognito=*/true);
  TestShell* user = AddShell(4, "b");

  coordinator_->windows().OpenIncognitoSpace(4);
  EXPECT_EQ(services_->verbs, std::vector<std::string>{
                                  R"(agentSpace.spaces.switch {"spaceId":"space.incognito.7",)"
                                  R"("windowId":4})"});
  EXPECT_TRUE(user->calls.empty()) << "the asking window is already in front";
  for (TestShell* asking : {agent, incognito}) {
    services_->verbs.clear();
    const int64_t id = asking == agent ? 1 : 3;
    coordinator_->windows().OpenIncognitoSpace(id);
    EXPECT_EQ(services_->verbs.size(), 1u);
    EXPECT_NE(services_->verbs[0].find("\"windowId\":4"), std::string::npos) << services_->verbs[0];
    // Window 4 was not the one that asked, so it is also brought to the front.
    EXPECT_EQ(user->calls.back(), "front");
  }
  // No user window with a handle: a new browser window in the Space.
  coordinator_->shell_table().Remove(4);
  services_->verbs.clear();
  coordinator_->windows().OpenIncognitoSpace(3);
  EXPECT_TRUE(services_->verbs.empty());
  EXPECT_EQ(BrowserRequests(),
            std::vector<std::string>{BrowserRequest(1, "Default", true, 0)});
  // The awaited Space is recorded under window id 0, not under the asking window 3, because no
  // existing window will host it.
  EXPECT_NE(coordinator_->shell_table().FindRecord(0, "space.incognito.7"), nullptr);
}

TEST_F(IxoCoordinatorSpaceOpsTest, ClosingAnIncognitoSpaceSendsEachWindowBackAndReleasesIt) {
  Ready();
  std::string error;
  // Window 1 goes back to "b", whose profile is "Profile 2", so the engine must know that profile
  // before a browser is requested in it.
  ASSERT_TRUE(engine_->RunControlCommand(R"({"cmd":"addProfile","id":"Profile 2"})", &error));
  const std::string space = "space.incognito.5";
  services_->space_profiles[space] = "Default";
  TestShell* first = AddShell(1, space);
  first->previous_space = "b";
  first->browsers = {{space, 11}};
  TestShell* second = AddShell(2, space);
  // No Space has this id, so window 2 has to fall back to the default Space "a".
  second->previous_space = "deleted";
  TestShell* agent = AddShell(3, space, /*agent=*/true);
  agent->browsers = {{space, 12}};
  // This window shows "c" and merely holds a browser of the incognito Space: it must release that
  // browser but has no need to go anywhere.
  TestShell* holder = AddShell(4, "c");
  holder->browsers = {{space, 13}};

  // In turn: an id without the suffix, an incognito id that no window or profile entry uses, and
  // an ordinary Space. None of them may close anything.
  for (const char* ignored : {"space.incognito", "space.incognito.9", "a"}) {
    coordinator_->windows().CloseIncognitoSpace(ignored);
  }
  EXPECT_TRUE(services_->steps.empty());

  coordinator_->windows().CloseIncognitoSpace(space);
  EXPECT_EQ(services_->steps, (std::vector<std::string>{"close-incognito space.incognito.5"}));
  // Each window asks for the browser of the Space it goes back to.
  EXPECT_NE(coordinator_->shell_table().FindRecord(1, "b"), nullptr);
  EXPECT_NE(coordinator_->shell_table().FindRecord(2, "a"), nullptr);
  // Only windows 1 and 2 move; the agent window is left alone although it shows the closed Space.
  EXPECT_EQ(BrowserRequests().size(), 2u);
  EXPECT_EQ(first->calls, std::vector<std::string>{"release space.incognito.5"});
  EXPECT_TRUE(second->calls.empty()) << "it held no browser of the Space";
  EXPECT_TRUE(agent->calls.empty());
  EXPECT_EQ(holder->calls, std::vector<std::string>{"release space.incognito.5"});
}

TEST_F(IxoCoordinatorSpaceOpsTest, ANewWindowOpensFromTheWindowsEngineWindowOrRepairs) {
  Ready();
  TestShell* shell = AddShell(4, "a");
  // A window without a browser: the cold-start repair, which a live window
  // makes unnecessary.
  coordinator_->windows().NewWindowFromSlot(4);
  EXPECT_TRUE(BrowserRequests().empty());
  shell->order = {"a", "b"};
  // The id 0 for "a" is no usable engine window, so the search goes on to "b" and its 17. Once a
  // presented window is set, its 21 is used instead.
  shell->browsers = {{"a", 0}, {"b", 17}};
  coordinator_->windows().NewWindowFromSlot(4);
  shell->presented = 21;
  coordinator_->windows().NewWindowFromSlot(4);
  EXPECT_EQ(BrowserRequests(), (std::vector<std::string>{BrowserRequest(0, "", false, 17),
                                                          BrowserRequest(0, "", false, 21)}));
  coordinator_->windows().NewWindowFromSlot(77);
  EXPECT_EQ(BrowserRequests().size(), 2u) << "an unknown window repairs, and a window is open";
}

}  // namespace
}  // namespace ixo_client
