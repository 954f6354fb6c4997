// Space undo through the coordinator: engine windows resolve to their shell
// window, edits are undone in the coordinator's own local database and engine,
// and a failed undo shows its toast on the shell window (captured into
// space_undo_failure_toast.png beside the test executable).
#include <algorithm>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "coordinator/ixo_coordinator_fixture.h"
#include "ixo_tab_rows.h"
#include "ixo_toast.h"

namespace ixo_client {
namespace {

constexpr int64_t kShellId = 5;

class CoordinatorUndoTest : public IxoCoordinatorWithWindowTest {
 protected:
  void SetUp() override {
    IxoCoordinatorWithWindowTest::SetUp();
    window_ = engine_->OpenWindowForTesting(ixo_framework::kSpaceBrowser, "Default", "Start",
                                            "https://start.example/");
    shell_ = AddTestShellOver(*coordinator_, engine_.get(), kShellId, hwnd_, window_, "s1");
  }

  // One recorded edit: a bookmark added to the Space the shell window shows.
  void AddBookmarkInCurrentSpace(const std::string& title) {
    IxoSpaceUndo::GroupScope group(coordinator_->space_undo().history(), kShellId, nullptr, {});
    ASSERT_FALSE(AddBookmarkRow(coordinator_->local_store(), "Default", shell_->current_space, "",
                                title, "https://" + title + ".example/", /*isFolder=*/false, "",
                                0, 0)
                     .empty());
  }

  ixo_framework::WindowId window_ = 0;
  TestShell* shell_ = nullptr;
};

TEST_F(CoordinatorUndoTest, EditsAreUndoneThroughTheEngineWindowsShell) {
  EXPECT_EQ(coordinator_->space_undo().ShellIdOfWindow(window_), kShellId);
  EXPECT_EQ(coordinator_->windows().EngineWindowForSpace("s1"), window_);
  EXPECT_FALSE(coordinator_->space_undo().CanUndo(window_));
  EXPECT_EQ(WideToUtf8(coordinator_->space_undo().MenuLabel(window_, false)), "Undo");
  std::string saved;
  {
    IxoSpaceUndo::GroupScope group(coordinator_->space_undo().history(), kShellId, nullptr, {});
    saved = AddBookmarkRow(coordinator_->local_store(), "Default", "s1", "", "Saved",
                           "https://saved.example/", /*isFolder=*/false, "", 0, 0);
    ASSERT_FALSE(saved.empty());
  }
  EXPECT_TRUE(coordinator_->space_undo().CanUndo(window_));
  EXPECT_EQ(WideToUtf8(coordinator_->space_undo().MenuLabel(window_, false)), "Undo Add Bookmark");
  coordinator_->space_undo().Undo(window_);
  EXPECT_FALSE(RowIsLive(coordinator_->local_store(), saved));
  EXPECT_EQ(coordinator_->space_undo().Depths(window_), std::make_pair(0, 1));
  EXPECT_TRUE(coordinator_->space_undo().CanRedo(window_));
  coordinator_->space_undo().Redo(window_);
  EXPECT_EQ(coordinator_->space_undo().Labels(window_, false),
            std::vector<std::string>{"spaceUndo.action.addBookmark"});
  // An engine window no shell window hosts has no history.
  EXPECT_EQ(coordinator_->space_undo().Depths(999), std::make_pair(0, 0));
  EXPECT_FALSE(coordinator_->space_undo().CanUndo(999));
}

TEST_F(CoordinatorUndoTest, AClosedShellWindowTakesItsHistoryWithIt) {
  {
    IxoSpaceUndo::GroupScope group(coordinator_->space_undo().history(), kShellId, nullptr, {});
    ASSERT_FALSE(AddBookmarkRow(coordinator_->local_store(), "Default", "s1", "", "Saved",
                                "https://saved.example/", /*isFolder=*/false, "", 0, 0)
                     .empty());
  }
  ASSERT_EQ(coordinator_->space_undo().history().Depths(kShellId), std::make_pair(1, 0));
  // The coordinator lets a shell window go once its last engine window closed.
  coordinator_->window_hosting().ReleaseShellWindow(kShellId);
  EXPECT_EQ(coordinator_->shell_table().Find(kShellId), nullptr);
  EXPECT_EQ(coordinator_->space_undo().history().FindState(kShellId), nullptr);
}

TEST_F(CoordinatorUndoTest, ADeletedSpaceTakesItsUndoAndRedoEntriesWithIt) {
  ASSERT_TRUE(coordinator_->local_store().AddSpace("s2", "Default", "Two", "#663399", "ixo:b",
                                                   std::nullopt));
  services_->space_profiles["s2"] = "Default";
  services_->visible_spaces = {"s1", "s2"};
  AddBookmarkInCurrentSpace("one");
  shell_->current_space = "s2";
  shell_->order = {"s1", "s2"};
  shell_->browsers["s2"] = window_;
  AddBookmarkInCurrentSpace("two");
  AddBookmarkInCurrentSpace("three");
  coordinator_->space_undo().Undo(window_);
  ASSERT_EQ(coordinator_->space_undo().Depths(window_), std::make_pair(2, 1));

  // What the Space manager reports once it removed the Space.
  ASSERT_NE(services_->space_host, nullptr);
  services_->space_host->SpaceDeleted("s2");
  EXPECT_EQ(coordinator_->space_undo().Depths(window_), std::make_pair(1, 0));
  const IxoSpaceUndo::State* state = coordinator_->space_undo().history().FindState(kShellId);
  ASSERT_NE(state, nullptr);
  ASSERT_EQ(state->undo.size(), 1u);
  EXPECT_EQ(state->undo.front().spaceId, "s1");
}

// Deleting the Space a window showed when another Space was deleted keeps
// that earlier deletion's entry: undoing it still brings its Space back.
TEST_F(CoordinatorUndoTest, DeletingTheShownSpaceKeepsAnEarlierDeletionsEntry) {
  services_->space_profiles["s2"] = "Default";
  services_->visible_spaces = {"s1", "s2"};
  services_->verb_replies["agentSpace.spaces.create"] = R"({"ok":true,"id":"s-back"})";
  AddBookmarkInCurrentSpace("one");
  ASSERT_TRUE(coordinator_->space_undo().DeleteSpace("s2"));
  ASSERT_EQ(coordinator_->space_undo().Labels(window_, false),
            (std::vector<std::string>{"spaceUndo.action.addBookmark",
                                      "spaceUndo.action.deleteSpace"}));

  ASSERT_NE(services_->space_host, nullptr);
  services_->space_host->SpaceDeleted("s1");
  EXPECT_EQ(coordinator_->space_undo().Labels(window_, false),
            std::vector<std::string>{"spaceUndo.action.deleteSpace"});
  services_->verbs.clear();
  coordinator_->space_undo().Undo(window_);
  ASSERT_FALSE(services_->verbs.empty());
  EXPECT_NE(services_->verbs.front().find(R"("name":"name s2")"), std::string::npos)
      << services_->verbs.front();
}

// An undone deletion makes the Space again as the create-Space forms do: the
// create verb, named as the undo's (no creation is reported), its theme set
// after it, and the window stays on the Space it shows.
TEST_F(CoordinatorUndoTest, AnUndoneDeletionCreatesTheSpaceThroughTheCreateVerb) {
  services_->space_profiles["s2"] = "Profile 2";
  services_->visible_spaces = {"s1", "s2"};
  services_->verb_replies["agentSpace.spaces.create"] = R"({"ok":true,"id":"s-back"})";
  ASSERT_TRUE(coordinator_->space_undo().DeleteSpace("s2"));
  ASSERT_EQ(coordinator_->space_undo().Labels(window_, false),
            std::vector<std::string>{"spaceUndo.action.deleteSpace"});
  services_->verbs.clear();
  services_->steps.clear();

  coordinator_->space_undo().Undo(window_);
  EXPECT_EQ(services_->verbs,
            std::vector<std::string>{
                R"(agentSpace.spaces.create {"colorHex":"#336699","iconName":)"
                R"("ixo:ixo-icon-letter-a","name":"name s2","profileId":"Profile 2",)"
                R"("surface":"undo"})"});
  EXPECT_NE(std::find(services_->steps.begin(), services_->steps.end(), "theme s-back ocean 40"),
            services_->steps.end());
  EXPECT_EQ(coordinator_->space_undo().Depths(window_), std::make_pair(0, 1));
  EXPECT_EQ(coordinator_->space_undo().history().FindState(kShellId)->redo.back().restoredSpaceId,
            "s-back");
  EXPECT_EQ(shell_->current_space, "s1");
}

// A deleted Space's entry goes to the user's shell window that holds the
// focus; when the focus is in an agent's or an incognito window, the first of
// the user's windows takes it.
TEST_F(CoordinatorUndoTest, ADeletionFilesItsEntryOnTheFocusedShellWindowOnly) {
  struct Case {
    const char* name;
    bool agent;
    bool incognito;
    std::vector<std::string> focusedLabels;
    std::vector<std::string> otherLabels;
  };
  const std::vector<Case> cases = {
      {"a normal window", false, false, {"spaceUndo.action.deleteSpace"}, {}},
      {"an incognito window", false, true, {}, {"spaceUndo.action.deleteSpace"}},
      {"an agent's window", true, false, {}, {"spaceUndo.action.deleteSpace"}},
  };
  constexpr int64_t kFocusedId = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts with no history in the fixture's window.
    coordinator_->space_undo().history().ForgetShell(kShellId);
    services_->space_profiles["s2"] = "Default";
    services_->visible_spaces = {"s1", "s2"};
    HWND focused = CreateWindowExW(0, L"EDIT", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120, 120,
                                   320, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(focused, nullptr);
    const ixo_framework::WindowId other = engine_->OpenWindowForTesting(
        ixo_framework::kSpaceBrowser, "Default", "Other", "https://other.example/");
    auto shell = std::make_unique<TestShell>(focused);
    shell->current_space = "s1";
    shell->order = {"s1"};
    shell->browsers["s1"] = other;
    coordinator_->shell_table().Add(kFocusedId, std::move(shell), nullptr, c.agent, c.incognito);
    coordinator_->shell_table().Link(other, kFocusedId);
    SetForegroundWindow(focused);
    SetFocus(focused);
    ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return GetFocus() == focused; }, 3000));

    ASSERT_TRUE(coordinator_->space_undo().DeleteSpace("s2"));
    EXPECT_EQ(coordinator_->space_undo().Labels(other, false), c.focusedLabels);
    EXPECT_EQ(coordinator_->space_undo().Labels(window_, false), c.otherLabels);

    coordinator_->window_hosting().ReleaseShellWindow(kFocusedId);
    DestroyWindow(focused);
  }
}

// Undo closes an opened tab as closing chosen tabs does (it goes to the
// archive); redo reopens it in its place from that record, and the next undo
// closes it under its new id.
TEST_F(CoordinatorUndoTest, AnOpenedTabIsClosedAsAChosenTabAndComesBackInItsPlace) {
  ixo_framework::TabId opened = 0;
  ixo_framework::TabId later = 0;
  engine_->OpenTab(&opened, window_, "chrome://newtab/");
  engine_->OpenTab(&later, window_, "https://later.example/");
  coordinator_->space_undo().RecordOpenedTab(window_, opened);
  auto urls = [&] {
    std::vector<std::string> out;
    for (const auto& tab : engine_->FindWindow(window_)->tabs) out.push_back(tab.url);
    return out;
  };
  const std::vector<std::string> before = urls();
  ASSERT_EQ(before.size(), 3u);
  ASSERT_EQ(before[1], "chrome://newtab/");
  const std::vector<std::string> without = {before[0], before[2]};

  coordinator_->space_undo().Undo(window_);
  EXPECT_EQ(urls(), without);
  EXPECT_EQ(coordinator_->space_undo().Depths(window_), std::make_pair(0, 1));
  ASSERT_EQ(services_->archived.size(), 1u) << "the closed tab is archived";
  EXPECT_EQ(services_->archived[0].members[0].url, "chrome://newtab/");

  coordinator_->space_undo().Redo(window_);
  EXPECT_EQ(urls(), before) << "back in its place";
  const ixo_framework::TabId reopened = engine_->FindWindow(window_)->tabs[1].id;
  EXPECT_NE(reopened, opened);
  EXPECT_EQ(coordinator_->space_undo().history().FindState(kShellId)->ids.ResolveTabId(opened),
            reopened);
  EXPECT_NE(std::find(services_->steps.begin(), services_->steps.end(), "archive-remove archived-1"),
            services_->steps.end())
      << "the reopened tab leaves the archive";
  EXPECT_EQ(coordinator_->space_undo().Depths(window_), std::make_pair(1, 0));

  // The engine's report of the reopened tab ends the restore.
  ASSERT_TRUE(coordinator_->space_undo().CanUndo(window_));
  coordinator_->space_undo().Undo(window_);
  EXPECT_EQ(urls(), without);
  EXPECT_EQ(coordinator_->space_undo().Depths(window_), std::make_pair(0, 1));
  EXPECT_EQ(CurrentToast(), nullptr) << "nothing failed";
}

TEST_F(CoordinatorUndoTest, AFailedUndoShowsItsToastOnTheShellWindow) {
  ixo_framework::TabId tab = 0;
  engine_->OpenTab(&tab, window_, "https://elsewhere.example/");
  coordinator_->space_undo().RecordOpenedTab(window_, tab);
  ASSERT_TRUE(coordinator_->space_undo().CanUndo(window_));
  coordinator_->space_undo().Undo(window_);
  EXPECT_EQ(coordinator_->space_undo().Depths(window_), std::make_pair(0, 0));
  Toast* toast = CurrentToast();
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(GetWindow(toast->Hwnd(), GW_OWNER), hwnd_);
  EXPECT_EQ(toast->display_ms(), 3000u);
  ASSERT_TRUE(ixo_test::WaitUntilShownWhole(toast->Hwnd())) << "the toast never faded in";
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return !GetUpdateRect(hwnd_, nullptr, FALSE); },
                                          10000))
      << "the window never painted under the toast";
  const std::wstring path = ixo_test::ExeDir() + L"\\space_undo_failure_toast.png";
  RECT area{};
  GetWindowRect(hwnd_, &area);
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(area, toast->Hwnd(), path));
  EXPECT_GT(ixo_test::ReadFileBytes(path).size(), 1000u);
}

}  // namespace
}  // namespace ixo_client
