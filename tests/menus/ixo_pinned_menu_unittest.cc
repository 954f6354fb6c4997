/*
 * Checks the menu of a pinned entry from the row that describes it to the calls its commands make.
 * A row becomes a menu state, the state becomes items, and the items are compared as one string.
 * The live address and proposed title for a replace are worked out by separate functions, and
 * their results are handed to the command runner along with the pick. Commands run against a
 * recording host and a recording engine that log calls as text, so the tests pin down the order of
 * calls as well as their arguments.
 */
#include "ixo_pinned_menu.h"

#include <gtest/gtest.h>

#include "ixo_i18n.h"
#include "ixo_menus_fakes.h"

namespace ixo_client {
namespace {

// The base row: one pane, bound to two live tabs. Both ids matter later, since muting reaches 21
// and 22 while unpinning looks for a successor to 21.
TabSelectionEntry PinnedRow() {
  TabSelectionEntry row;
  row.key = "cell:P1";
  row.guid = "P1";
  row.title = L"Mail";
  row.url = "https://mail.example/";
  row.hasLiveTabs = true;
  row.liveTabIds = {21, 22};
  return row;
}

// The pane count includes the row's own address and secondUrl, so the loop starts at 2:
// PinnedSplit(2) adds nothing to paneUrls, and PinnedSplit(3) adds just p2.example. The live tab
// ids stay those of the base row.
TabSelectionEntry PinnedSplit(int panes) {
  TabSelectionEntry row = PinnedRow();
  row.secondUrl = "https://two.example/";
  for (int i = 2; i < panes; ++i)
    row.paneUrls.push_back("https://p" + std::to_string(i) + ".example/");
  row.layout = "horizontal";
  return row;
}

TEST(IxoPinnedMenuTest, ItemsByEntryShape) {
  // The last argument of PinnedMenuStateOf decides the sound item: 0 gives none, 1 gives pin.mute
  // and 2 gives pin.unmute. In the expected text, "!" stands before pin.close when the row has no
  // live tabs and before pin.replaceUrl when there is nothing to replace. A split loses the icon
  // items and the address group; with two panes it copies left or right, with three it copies by
  // pane index.
  const struct {
    const char* name;
    PinnedMenuState state;
    const char* expected;
  } cases[] = {
      {"single, closed, nothing to replace",
       PinnedMenuStateOf(
           [] {
             auto r = PinnedRow();
             r.hasLiveTabs = false;
             return r;
           }(),
           false, false, 0),
       "pin.open pin.duplicate pin.copyUrl pin.rename pin.changeIcon "
       "{pin.editUrl !pin.replaceUrl} --- pin.unpin --- !pin.close"},
      {"single with live tab, custom icon, replaceable with title",
       PinnedMenuStateOf(
           [] {
             auto r = PinnedRow();
             r.customIcon = "star";
             return r;
           }(),
           true, true, 2),
       "pin.open pin.duplicate pin.copyUrl pin.unmute pin.rename pin.changeIcon pin.resetIcon "
       "{pin.editUrl pin.replaceUrl pin.replaceUrlTitle} --- pin.unpin --- pin.close"},
      {"two-pane split", PinnedMenuStateOf(PinnedSplit(2), false, false, 1),
       "pin.open pin.duplicate pin.copyLeft pin.copyRight pin.mute pin.rename pin.editSplit "
       "--- pin.convertSplit --- pin.unpin --- pin.close"},
      {"three-pane split", PinnedMenuStateOf(PinnedSplit(3), false, false, 0),
       "pin.open pin.duplicate pin.copyPane=0 pin.copyPane=1 pin.copyPane=2 pin.rename "
       "pin.editSplit --- pin.convertSplit --- pin.unpin --- pin.close"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DescribeMenu(BuildPinnedMenu(c.state)), c.expected);
  }
  // The indexes count separators too: rename is 4, editSplit 5, a separator 6, convertSplit 7,
  // another separator 8 and unpin 9. The sound argument is 0 here because a mute item would move
  // the later ones down by one.
  const std::vector<IxoMenuItem> split =
      BuildPinnedMenu(PinnedMenuStateOf(PinnedSplit(2), false, false, 0));
  EXPECT_EQ(split[1].label, I18nString("contextMenu.duplicateSplit"));
  EXPECT_EQ(split[7].label, I18nString("contextMenu.convertToHorizontalSplit"));
  EXPECT_EQ(split[9].label, I18nString("contextMenu.unpinSplit"));
}

TEST(IxoPinnedMenuTest, ProposedTitlesSkipTitlesThatOnlyRepeatTheAddress) {
  const struct {
    const wchar_t* tab;
    const wchar_t* saved;
    const wchar_t* url;
    const wchar_t* expected;
  } cases[] = {
      {L"www.example.com", L"Saved", L"https://www.example.com/", L""},
      {L"example.com", L"Saved", L"https://www.example.com/", L""},
      {L"example.com", L"Saved", L"https://www.example.com/docs", L"example.com"},
      {L"Docs Home", L"Saved", L"https://www.example.com/", L"Docs Home"},
      {L"   ", L"Saved", L"https://a.example/", L""},
      {L" Saved ", L"Saved", L"https://a.example/", L""},
      {L"https://a.example/x", L"Saved", L"https://a.example/x", L""},
      {L"a.example", L"Saved", L"http://user:pw@a.example/", L""},
      {L"my file", L"Saved", L"https://my%20file", L""},
      {L"Title", L"Saved", L"https://", L"Title"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(ProposedTitleForReplace(c.tab, c.saved, c.url), c.expected);
  }
  // The escape is decoded before comparing, but the comparison is case-sensitive.
  EXPECT_TRUE(TitleMatchesCandidate(L"a b", L"a%20b"));
  EXPECT_FALSE(TitleMatchesCandidate(L"A b", L"a%20b"));
}

TEST(IxoPinnedMenuTest, LiveUrlComesFromTheBoundTabOnlyWhenItMoved) {
  ixo_framework::WindowSnapshot snapshot;
  ixo_framework::WindowSnapshotTab tab;
  // The tab matches the row both by live id (21) and by carrying the row's guid as its tag.
  tab.tab_id = 21;
  tab.tag = "P1";
  tab.url = "https://mail.example/inbox";
  tab.title = "Inbox";
  snapshot.tabs = {tab};
  // Starts with a leftover value so that the incognito call below can show that a refusal clears
  // the title instead of leaving it untouched. The title pointer may also be null.
  std::wstring title = L"stale";
  EXPECT_EQ(LiveUrlForReplace(PinnedRow(), &snapshot, false, &title), "https://mail.example/inbox");
  EXPECT_EQ(title, L"Inbox");
  EXPECT_EQ(LiveUrlForReplace(PinnedRow(), &snapshot, /*incognito=*/true, &title), "");
  EXPECT_EQ(title, L"");
  EXPECT_EQ(LiveUrlForReplace(PinnedSplit(2), &snapshot, false, nullptr), "");
  EXPECT_EQ(LiveUrlForReplace(PinnedRow(), nullptr, false, nullptr), "");
  // The live address now equals the saved one, so there is nothing to replace.
  snapshot.tabs[0].url = "https://mail.example/";
  EXPECT_EQ(LiveUrlForReplace(PinnedRow(), &snapshot, false, nullptr), "");
  snapshot.tabs[0].url = "https://mail.example/inbox";
  // The address differs again, so the split id alone rules this tab out.
  snapshot.tabs[0].split_id = "s";
  EXPECT_EQ(LiveUrlForReplace(PinnedRow(), &snapshot, false, nullptr), "");
}

class IxoPinnedMenuCommandsTest : public ::testing::Test {
 protected:
  // Links the engine to the host, because the commands are given just the host and reach the
  // engine through it.
  void SetUp() override { host_.framework = &engine_; }
  // Runs one pick for window 7, the number that appears in the engine's log. The live address and
  // proposed title default to empty, as when there is nothing to replace.
  bool Run(const std::string& id, const TabSelectionEntry& row, const std::string& value = "",
           const std::string& liveUrl = "", const std::wstring& proposed = L"") {
    IxoMenuPick pick;
    pick.id = id;
    pick.value = value;
    return RunPinnedMenuCommand(host_, 7, row, liveUrl, proposed, pick);
  }
  RecordingEngine engine_;
  RecordingMenuCommands host_;
};

TEST_F(IxoPinnedMenuCommandsTest, AnEditedAddressIsSavedAsTypedUnlessEmpty) {
  // The typed text is saved unchanged, including outer spaces and a missing scheme. The prompt
  // comes before BeginUndo, so an empty answer leaves no undo group behind, as the last check
  // shows.
  for (const wchar_t* typed : {L"  https://mail.example/new  ", L"mail.example", L"ixo://history"}) {
    SCOPED_TRACE(WideToUtf8(typed));
    host_.calls.clear();
    host_.addressAnswer = typed;
    EXPECT_TRUE(Run("pin.editUrl", PinnedRow()));
    EXPECT_EQ(host_.calls,
              (std::vector<std::string>{"PromptAddress(https://mail.example/)",
                                        "BeginUndo(spaceUndo.action.editBookmark)",
                                        "SetItemUrl(P1," + WideToUtf8(typed) + ")", "EndUndo()"}));
  }
  host_.calls.clear();
  host_.addressAnswer = L"";
  EXPECT_TRUE(Run("pin.editUrl", PinnedRow()));
  EXPECT_EQ(host_.calls, std::vector<std::string>{"PromptAddress(https://mail.example/)"});
}

TEST_F(IxoPinnedMenuCommandsTest, TheSplitEditorSavesTrimmedPanes) {
  host_.splitPanes = {{"One", "https://one.example/"},
                      {"Two", "https://two.example/"},
                      {"Three", "https://three.example/"}};
  host_.fieldAnswers = {{{L" First ", L" https://one.example/a "},
                         {L"Second", L"https://two.example/"},
                         {L"", L"chrome://history"}}};
  EXPECT_TRUE(EditSplitPanes(host_, "P1", /*pinned=*/true));
  ASSERT_EQ(host_.seenFields.size(), 3u);
  // The pane number in the label counts from one, so index 2 is labelled 3.
  EXPECT_EQ(host_.seenFields[2].nameLabel,
            I18nFormat("common.bookmarkEditor.paneNameField.label", {L"3"}));
  EXPECT_EQ(host_.seenSubtitle, I18nString("common.pinnedTabEditor.editMultiPaneSplitSubtitle"));
  EXPECT_EQ(host_.calls.back(),
            "SetSplitPanes(P1|First=https://one.example/a|Second=https://two.example/|"
            "=chrome://history)");
  host_.calls.clear();
  (*host_.fieldAnswers)[1].second = L" two.example ";
  EXPECT_TRUE(EditSplitPanes(host_, "P1", true));
  EXPECT_EQ(host_.calls.back(),
            "SetSplitPanes(P1|First=https://one.example/a|Second=two.example|"
            "=chrome://history)");
  // With no answers set, the editor returns false. It was still shown, so its labels can be
  // checked: with two panes the first address has its own label instead of a number, and
  // pinned=false selects the bookmark wording.
  host_.splitPanes.resize(2);
  host_.fieldAnswers.reset();
  EXPECT_FALSE(EditSplitPanes(host_, "P1", false));
  EXPECT_EQ(host_.seenFields[0].urlLabel,
            I18nString("common.bookmarkEditor.primaryURLField.label"));
  EXPECT_EQ(host_.seenSubtitle, I18nString("common.bookmarkEditor.editSplitSubtitle"));
}

TEST_F(IxoPinnedMenuCommandsTest, CommandsOfTheEntry) {
  host_.promptAnswer = L"Post";
  host_.iconAnswer = "star";
  // Host and engine logs are compared separately, so an empty list also asserts that the other
  // side was not called. Renaming opens its undo group before the prompt, while changing the icon
  // asks first and opens the group afterwards. Resetting the icon saves an empty one without
  // asking.
  const struct {
    const char* id;
    const char* value;
    TabSelectionEntry row;
    std::vector<std::string> host;
    std::vector<std::string> engine;
  } cases[] = {
      {"pin.open", "", PinnedRow(), {"OpenItem(P1,https://mail.example/)"}, {}},
      {"pin.rename",
       "",
       PinnedRow(),
       {"BeginUndo(spaceUndo.action.renameBookmark)", "PromptName", "RenameItem(P1,Post)",
        "EndUndo()"},
       {}},
      {"pin.changeIcon",
       "",
       PinnedRow(),
       {"ChooseIcon()", "BeginUndo(spaceUndo.action.changeFolderIcon)", "SetItemIcon(P1,star)",
        "EndUndo()"},
       {}},
      {"pin.resetIcon",
       "",
       PinnedRow(),
       {"BeginUndo(spaceUndo.action.changeFolderIcon)", "SetItemIcon(P1,)", "EndUndo()"},
       {}},
      {"pin.unpin",
       "",
       PinnedRow(),
       {"BeginUndo(spaceUndo.action.unpinTab)", "DeleteRow(cell:P1)", "PickSuccessorTab(21)",
        "EndUndo()"},
       {}},
      {"pin.close", "", PinnedRow(), {"ClosePaneTabs(cell:P1)"}, {}},
      {"pin.convertSplit", "", PinnedSplit(2), {"SetSplitLayout(cell:P1,vertical)"}, {}},
      {"pin.mute", "", PinnedRow(), {}, {"SetTabMuted(21,true)", "SetTabMuted(22,true)"}},
      {"pin.duplicate",
       "",
       PinnedSplit(4),
       {},
       {"OpenTab(7,https://mail.example/)=100", "OpenTab(7,https://two.example/)=101",
        "ActivateTab(7,100)", "CreateSplit(100,101,horizontal)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    host_.calls.clear();
    engine_.calls.clear();
    // Restarts the tab ids for each case. The duplicate then opens 100 and 101, activates the
    // first and joins the two in a split.
    engine_.nextTab = 100;
    EXPECT_TRUE(Run(c.id, c.row, c.value));
    EXPECT_EQ(host_.calls, c.host);
    EXPECT_EQ(engine_.calls, c.engine);
  }
}

TEST_F(IxoPinnedMenuCommandsTest, ReplaceUsesTheLiveUrlComputedBeforeTheMenu) {
  // The address is saved before the title, both inside one undo group, so a single undo covers the
  // pair.
  EXPECT_TRUE(Run("pin.replaceUrlTitle", PinnedRow(), "", "https://mail.example/inbox", L"Inbox"));
  EXPECT_EQ(host_.calls,
            (std::vector<std::string>{"BeginUndo(spaceUndo.action.replaceSavedURLAndTitle)",
                                      "SetItemUrl(P1,https://mail.example/inbox)",
                                      "RenameItem(P1,Inbox)", "EndUndo()"}));
  host_.calls.clear();
  // Without a live address the command fails instead of saving an empty one. The final check
  // covers this call too, since the log is not cleared in between.
  EXPECT_FALSE(Run("pin.replaceUrl", PinnedRow()));
  // With hosted off, even a plain open is refused before it reaches the host.
  host_.hosted = false;
  EXPECT_FALSE(Run("pin.open", PinnedRow()));
  EXPECT_TRUE(host_.calls.empty());
}

}  // namespace
}  // namespace ixo_client
