/*
 * Exercises the coordinator's window lookups, sidebar surface queries and saved rows against the
 * fixture's test shells, fake engine and local store. Most tests run the same loop: open or split
 * tabs, save or edit a row through saved_rows(), then check both the stored row and the binding
 * string each tab carries. A binding is the row id for the first pane and the id plus "#b", "#c"
 * or "#d" for later ones, so store and engine must change together. The fixture supplies the shell
 * kShell, whose Space is "s1" in profile "Default" and whose engine window is window_.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ixo_local_store.h"
#include "ixo_saved_rows_fixture.h"
#include "ixo_split_member_id.h"
#include "ixo_tab_rows.h"

namespace ixo_client {
namespace {

using IxoCoordinatorSavedRowsTest = IxoSavedRowsFixture;

// --- Lookups -------------------------------------------------------------------------

TEST_F(IxoCoordinatorSavedRowsTest, SpaceAndProfileRefuseIncognitoAndKeepDefaultForUnknownSpaces) {
  // Shell 8 is refused by its Space name alone and shell 9 by its flag alone. Shell 10 lacks the
  // trailing dot, so its name counts as an ordinary unknown Space and gets the profile "Default".
  Shell(8, "space.incognito.", window_);
  Shell(9, "s2", window_, /*agent=*/false, /*incognito=*/true);
  Shell(10, "space.incognito", window_);
  Shell(11, "gone", window_);
  struct Case {
    int64_t shell;
    bool ok;
    std::string profile;
    std::string space;
  } cases[] = {
      {kShell, true, "Default", "s1"}, {8, false, "-", "-"},  {9, false, "-", "-"},
      {10, true, "Default", "space.incognito"}, {11, true, "Default", "gone"},
      {0, false, "-", "-"},            {404, false, "-", "-"},
  };
  coordinator_->shell_table().Find(kShell);
  for (const Case& c : cases) {
    // The "-" markers show that a refused lookup leaves both output strings as they were, rather
    // than clearing them.
    std::string profile = "-", space = "-";
    EXPECT_EQ(coordinator_->windows().SpaceAndProfileOfWindow(c.shell, &profile, &space), c.ok)
        << c.shell;
    EXPECT_EQ(profile, c.profile) << c.shell;
    EXPECT_EQ(space, c.space) << c.shell;
  }
  std::string profile;
  // The lookup follows the shell's current Space at call time: the table above got "Default" for
  // "s1", and after the switch to "s2" the same shell gives "Profile 2". The null argument shows
  // that a caller may ask for the profile alone.
  static_cast<TestShell*>(coordinator_->shell_table().Find(kShell))->current_space = "s2";
  ASSERT_TRUE(coordinator_->windows().SpaceAndProfileOfWindow(kShell, &profile, nullptr));
  EXPECT_EQ(profile, "Profile 2");
  for (int64_t id : {8, 9, 10, 11}) coordinator_->shell_table().Remove(id);
}

TEST_F(IxoCoordinatorSavedRowsTest, EngineWindowLookupsFollowThePresentedWindowThenSpaceOrder) {
  // With no presented window the lookup walks the Space order. "s2" comes first but its engine
  // window is 0, so it is passed over and "s1" supplies window_.
  shell_->presented = 0;
  shell_->order = {"s2", "s1"};
  shell_->browsers = {{"s1", window_}, {"s2", 0}};
  EXPECT_EQ(coordinator_->windows().EngineWindowOfShell(kShell), window_);
  // An unregistered shell id gives 0 from the plain lookup, while the "Or" form hands the id back
  // unchanged, so its callers can pass an engine window id directly.
  EXPECT_EQ(coordinator_->windows().EngineWindowOfShell(5555), 0);
  EXPECT_EQ(coordinator_->windows().EngineWindowOfShellOr(5555), 5555);
  EXPECT_EQ(coordinator_->windows().LiveUrlOfWindow(kShell), "https://a.example/");
  EXPECT_EQ(coordinator_->windows().ActiveTabOfWindow(window_), FirstTab());
  Shell(12, "s9", window_, /*agent=*/true);
  static_cast<TestShell*>(coordinator_->shell_table().Find(12))->browsers = {{"s9", 3}};
  EXPECT_NE(coordinator_->windows().ShellWindowForSpace("s9"), 12)
      << "agent windows are never answered";
  coordinator_->shell_table().Remove(12);
}

TEST_F(IxoCoordinatorSavedRowsTest, ASpacesEngineWindowComesFromTheWindowsThatMayShowIt) {
  TestShell* agent = Shell(13, "agentspace-7", 101, /*agent=*/true);
  // The same agent window also holds a browser for "s8". Since "agentspace-7" is answered with 101
  // but "s8" with 0, the Space's name matters as well as the window's agent flag.
  agent->browsers["s8"] = 102;
  Shell(14, "space.incognito.3", 103, /*agent=*/false, /*incognito=*/true);
  const struct {
    const char* space;
    WindowId expected;
  } cases[] = {
      {"s1", window_},
      {"agentspace-7", 101},       // an agent Space's browser in its agent window
      {"s8", 0},                   // any other Space only in user windows
      {"space.incognito.3", 0},    // incognito windows never answer
      {"", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(coordinator_->windows().EngineWindowForSpace(c.space), c.expected) << c.space;
  }
  for (int64_t id : {13, 14}) coordinator_->shell_table().Remove(id);
}

TEST_F(IxoCoordinatorSavedRowsTest, SurfaceQueriesAnswerWhatTheSurfaceCoordinatorAnswers) {
  int content = 0;
  auto& surfaces = services_->sidebar_surfaces[window_];
  // The active id 41 and the visible id 42 differ on purpose, so an accessor that mixed them up
  // would fail. The content pointer and the window handle are only compared, never used.
  surfaces = {{{FirstTab(), 2}}, 41, &content, 42, HWND(0x1234), {5, 6}};
  EXPECT_EQ(coordinator_->sidebar_model_host().SurfaceKindsByTab(window_),
            (std::map<TabId, int32_t>{{FirstTab(), 2}}));
  EXPECT_EQ(coordinator_->sidebar_model_host().ActiveSurfaceId(window_), 41);
  EXPECT_EQ(coordinator_->sidebar_model_host().ActiveSurfaceContent(window_), &content);
  EXPECT_EQ(coordinator_->sidebar_model_host().VisibleSurfaceId(window_), 42);
  EXPECT_EQ(coordinator_->sidebar_model_host().VisibleSurfaceHwnd(window_), HWND(0x1234));
  EXPECT_EQ(coordinator_->sidebar_model_host().SurfacesOfWindow(window_), (std::vector<int64_t>{5, 6}));
  // Surfaces are kept per engine window; a window without an entry answers 0 instead of borrowing
  // a neighbour's.
  EXPECT_EQ(coordinator_->sidebar_model_host().ActiveSurfaceId(window_ + 1), 0) << "another window's";
}

// --- Pinning, converting, opening -------------------------------------------------------

TEST_F(IxoCoordinatorSavedRowsTest, PinningAFourPaneSplitStoresEveryPaneAndBindsEachWithItsSuffix) {
  const std::vector<TabId> tabs = Split(3);
  const std::string row = coordinator_->saved_rows().SaveTabAsRow(kShell, tabs[0], tabs[1],
                                                     /*as_bookmark=*/false, "", 0, true);
  ASSERT_FALSE(row.empty());
  // The first pane carries the bare row id; the suffix letters start at "b" for the second pane,
  // so four panes end at "#d".
  EXPECT_EQ(Binding(tabs[0]), row);
  EXPECT_EQ(Binding(tabs[1]), row + "#b");
  EXPECT_EQ(Binding(tabs[2]), row + "#c");
  EXPECT_EQ(Binding(tabs[3]), row + "#d");
  auto stored = StoredRows();
  const std::optional<LocalStoreTabRow> read = GetRow(*stored, row);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->kind, kItemPinnedTab);
  EXPECT_EQ(read->url, "https://a.example/");
  EXPECT_EQ(read->secondaryUrl, "https://p0/");
  ASSERT_EQ(read->extraPanes.size(), 2u);
  EXPECT_EQ(read->extraPanes[1].url, "https://p2/");
  EXPECT_EQ(read->layout, "horizontal");
  const std::vector<SidebarRow> listed = coordinator_->saved_rows().PinnedRowsOfWindow(kShell);
  ASSERT_EQ(listed.size(), 1u) << "the linked second row shows inside its split row";
  EXPECT_EQ(listed[0].extraPanes.size(), 2u);
}

TEST_F(IxoCoordinatorSavedRowsTest, IncognitoWindowsPinNothing) {
  Shell(8, "s1", window_, false, /*incognito=*/true);
  // The shell shows the ordinary Space "s1", so the refusal comes from its incognito flag. An
  // empty id means nothing was saved, and the store is read directly to confirm it.
  EXPECT_EQ(coordinator_->saved_rows().SaveTabAsRow(8, FirstTab(), 0, false, "", -1, true), "");
  EXPECT_TRUE(ListPinnedRows(coordinator_->local_store(), "Default", "s1", RowFaviconForm::kText).empty());
  coordinator_->shell_table().Remove(8);
}

TEST_F(IxoCoordinatorSavedRowsTest, ConvertingABoundPinnedSplitKeepsEveryPaneBoundToTheNewRow) {
  const std::vector<TabId> tabs = Split(2);
  const std::string pinned = coordinator_->saved_rows().SaveTabAsRow(kShell, tabs[0], tabs[1], false, "", -1,
                                                        true);
  ASSERT_FALSE(pinned.empty());
  ASSERT_TRUE(coordinator_->saved_rows().ConvertRow(kShell, pinned, /*to_bookmark=*/true, "", -1));
  auto stored = StoredRows();
  EXPECT_FALSE(GetRow(*stored, pinned)) << "the pinned row is gone";
  EXPECT_TRUE(stored->PinnedRows("Default", "s1").empty()) << "with its linked row";
  // ConvertRow reports only success, and the bookmark gets a new id. The test recovers that id
  // from the first tab's binding, where ParseSplitMemberId separates the row id from the pane.
  std::string id;
  int pane = 0;
  ASSERT_TRUE(ParseSplitMemberId(Binding(tabs[0]), &id, &pane));
  const std::optional<LocalStoreTabRow> bookmark = GetRow(*stored, id);
  ASSERT_TRUE(bookmark);
  EXPECT_EQ(bookmark->kind, kItemBookmark);
  EXPECT_EQ(bookmark->secondaryUrl, "https://p0/");
  EXPECT_EQ(bookmark->extraPanes.size(), 1u);
  EXPECT_EQ(Binding(tabs[0]), id);
  EXPECT_EQ(Binding(tabs[1]), id + "#b");
  EXPECT_EQ(Binding(tabs[2]), id + "#c");
}

TEST_F(IxoCoordinatorSavedRowsTest, AConversionTheEngineRefusesPartWayLeavesNoTabOnAGoneRow) {
  const std::vector<TabId> tabs = Split(2);
  const std::string pinned = coordinator_->saved_rows().SaveTabAsRow(kShell, tabs[0], tabs[1], false, "", -1,
                                                        true);
  ASSERT_FALSE(pinned.empty());
  // The second rebinding is refused.
  engine_->RefuseOperationForTesting("SetTabBinding", 1, /*skip=*/1);
  // With a skip of 1 the first rebinding goes through and the next fails, so one tab already names
  // the new bookmark when the conversion stops. That binding has to be put back and the bookmark
  // removed again before false is returned.
  EXPECT_FALSE(coordinator_->saved_rows().ConvertRow(kShell, pinned, true, "", -1));
  // A count of 0 ends the refusal, so nothing later in the test is refused.
  engine_->RefuseOperationForTesting("SetTabBinding", 0);
  auto stored = StoredRows();
  EXPECT_TRUE(GetRow(*stored, pinned)) << "the pinned row stays";
  // No binding keeps the id of the abandoned bookmark, so every stored item is scanned by type
  // instead.
  for (const auto& [guid, item] : stored->items()) {
    EXPECT_NE(item.type, kItemBookmark) << "no half conversion: " << guid;
  }
  EXPECT_EQ(Binding(tabs[0]), pinned);
  EXPECT_EQ(Binding(tabs[1]), pinned + "#b");
  EXPECT_EQ(Binding(tabs[2]), pinned + "#c");
  for (TabId tab : tabs) {
    std::string id;
    int pane = 0;
    ASSERT_TRUE(ParseSplitMemberId(Binding(tab), &id, &pane));
    EXPECT_TRUE(GetRow(*stored, id)) << "tab " << tab << " names a row that exists";
  }
}

TEST_F(IxoCoordinatorSavedRowsTest, OpeningASplitRowMakesAVerticalSplitWithBoundPanes) {
  const std::string row = AddBookmark("", "https://one/");
  // The row is built up in the store before any tab exists: the bookmark is pane one, MakeSplitRow
  // adds the second and SetRowExtraPanes the third, hence the three pane tabs expected below.
  ASSERT_TRUE(MakeSplitRow(coordinator_->local_store(), row, "https://two/", "Two", "", 0, 0));
  ASSERT_TRUE(SetRowExtraPanes(coordinator_->local_store(), row, {{"https://three/", "3"}}));
  const TabId first = coordinator_->saved_rows().OpenRowTabs(window_, row);
  ASSERT_GT(first, 0);
  const auto* split = coordinator_->window_cache().FindEntryForTab(window_, first);
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->layout, 0) << "vertical";
  ASSERT_EQ(split->pane_tabs.size(), 3u);
  EXPECT_EQ(Binding(split->pane_tabs[1]), row + "#b");
  EXPECT_EQ(Binding(split->pane_tabs[2]), row + "#c");
  // A folder has no page to open, so the call answers 0, not a tab id.
  const std::string folder = AddBookmark("", "", /*folder=*/true);
  EXPECT_EQ(coordinator_->saved_rows().OpenRowTabs(window_, folder), 0);
}

TEST_F(IxoCoordinatorSavedRowsTest, StaleBindingsAreClearedAndLiveOnesKept) {
  const TabId live = FirstTab();
  const TabId stale = OpenTab("https://x/");
  const std::string row = AddBookmark("", "https://a.example/");
  // This row is a plain bookmark with one URL, yet the "#b" binding survives the cleanup: what
  // counts is that the row id before the suffix is stored, not how many panes the row has.
  coordinator_->saved_rows().BindTab(window_, live, row + "#b");
  coordinator_->saved_rows().BindTab(window_, stale, "missing-row");
  coordinator_->saved_rows().ClearStaleTabBindings();
  EXPECT_EQ(Binding(live), row + "#b");
  EXPECT_EQ(Binding(stale), "");
  const auto bound = coordinator_->saved_rows().TabsBoundToRow(row);
  ASSERT_EQ(bound.size(), 1u);
  // The pane is counted from zero, so "#b" reads back as 1.
  EXPECT_EQ(bound[0].pane, 1);
  // Pane suffixes stop at "#d", the fourth pane. The count stays 1, which is the live tab's "#b".
  coordinator_->saved_rows().BindTab(window_, stale, row + "#e");
  EXPECT_EQ(coordinator_->saved_rows().TabsBoundToRow(row).size(), 1u) << "\"#e\" names another row id";
}

// --- Edits ---------------------------------------------------------------------------

TEST_F(IxoCoordinatorSavedRowsTest, RemovingAFolderUnbindsTheTabsOfEveryRowInsideIt) {
  const std::string folder = AddBookmark("", "", true);
  const std::string inner = AddBookmark(folder, "", true);
  // The leaf sits two levels below the removed folder, so unbinding only the folder's direct
  // children would miss it.
  const std::string leaf = AddBookmark(inner, "https://leaf/");
  const TabId tab = FirstTab();
  coordinator_->saved_rows().BindTab(window_, tab, leaf);
  coordinator_->saved_rows().RemoveSavedRow(folder);
  EXPECT_FALSE(GetRow(*StoredRows(), leaf));
  EXPECT_EQ(Binding(tab), "") << "no tab stays bound to a deleted row";
}

TEST_F(IxoCoordinatorSavedRowsTest, MovingAFolderToAnotherSpaceUnbindsTabsInside) {
  const std::string folder = AddBookmark("", "", true);
  const std::string leaf = AddBookmark(folder, "https://leaf/");
  coordinator_->saved_rows().BindTab(window_, FirstTab(), leaf);
  // A move to the Space the folder is already in is refused and must not count as success.
  EXPECT_FALSE(coordinator_->saved_rows().CopyOrMoveRowToSpace(folder, "s1", false)) << "its own Space";
  ASSERT_TRUE(coordinator_->saved_rows().CopyOrMoveRowToSpace(folder, "s2", false));
  EXPECT_EQ(Binding(FirstTab()), "");
  auto stored = StoredRows();
  // The leaf is found under its old id in "s2", so the move keeps row ids. The tab stays behind in
  // a window showing "s1", which is why its binding had to go.
  EXPECT_EQ(GetRow(*stored, leaf)->spaceId, "s2");
}

TEST_F(IxoCoordinatorSavedRowsTest, SplitPaneEditsTouchOnlyTheirOwnPanes) {
  const std::vector<TabId> tabs = Split(1);
  const std::string row = coordinator_->saved_rows().SaveTabAsRow(kShell, tabs[0], tabs[1], true, "", -1, true);
  ASSERT_FALSE(row.empty());
  EXPECT_FALSE(coordinator_->saved_rows().SetSplitRowPanes(row, {{"a", "https://1/"}, {"b", "https://2/"},
                                                    {"c", "https://3/"}}))
      << "three entries for two panes";
  // Changing the row's URL changes the first pane only, and the tab bound to it navigates along.
  ASSERT_TRUE(coordinator_->saved_rows().SetSavedRowUrl(row, "https://new/"));
  EXPECT_EQ(engine_->FindWindow(window_)->tabs[0].url, "https://new/");
  EXPECT_EQ(engine_->FindWindow(window_)->tabs[1].url, "https://p0/") << "pane 1 keeps its page";
  // An empty title does not blank the pane's title: the first pane still reads back as "First".
  // Its URL is passed unchanged, so only the second tab moves.
  ASSERT_TRUE(coordinator_->saved_rows().SetSplitRowPanes(row, {{"", "https://new/"}, {"B", "https://b/"}}));
  EXPECT_EQ(engine_->FindWindow(window_)->tabs[1].url, "https://b/");
  EXPECT_EQ(coordinator_->saved_rows().SplitRowPanes(row),
            (std::vector<SplitPaneText>{{"First", "https://new/"}, {"B", "https://b/"}}));
}

TEST_F(IxoCoordinatorSavedRowsTest, UnbindingASplitLeavesPanesOfOtherRowsBound) {
  const std::vector<TabId> tabs = Split(2);
  coordinator_->saved_rows().BindTab(window_, tabs[0], "row-a");
  coordinator_->saved_rows().BindTab(window_, tabs[1], "row-a#b");
  coordinator_->saved_rows().BindTab(window_, tabs[2], "row-b#c");
  // Any pane can name the split: passing the second tab also clears the first. The third tab
  // shares the split but is bound to "row-b", so it is left alone.
  coordinator_->saved_rows().UnbindSplitTabs(window_, tabs[1]);
  EXPECT_EQ(Binding(tabs[0]), "");
  EXPECT_EQ(Binding(tabs[1]), "");
  EXPECT_EQ(Binding(tabs[2]), "row-b#c");
}

// --- Favicons ------------------------------------------------------------------------

TEST_F(IxoCoordinatorSavedRowsTest, EngineFaviconsReplaceOnlyNarrowerOnesAndAreSizeChecked) {
  const TabId tab = FirstTab();
  SidebarRow row;
  // Favicon bytes are four per pixel, so 16 by 16 takes 1024 bytes.
  row.favicon.assign(16 * 16 * 4, 1);
  row.faviconWidth = row.faviconHeight = 16;
  // A height far beyond what the 64-pixel buffer holds is refused, not read.
  ASSERT_TRUE(engine_->SetTabFaviconForTesting(window_, tab, 32, 1 << 20,
                                               std::vector<uint32_t>(64, 0xFF00FF00u)));
  // At 32 pixels wide this icon would win on width, but its claimed 32 by 1048576 pixels need far
  // more than the 64 supplied, so the row keeps its 16-pixel icon.
  coordinator_->saved_rows().FillRowFavicon(kShell, "https://a.example/", row);
  EXPECT_EQ(row.faviconWidth, 16);
  EXPECT_EQ(row.favicon.size(), 16u * 16u * 4u);
  // Here 32 times 32 matches the 1024 pixels supplied, so the wider icon replaces the old one and
  // the row ends up with 4096 bytes.
  ASSERT_TRUE(engine_->SetTabFaviconForTesting(window_, tab, 32, 32,
                                               std::vector<uint32_t>(32 * 32, 0xFF00FF00u)));
  coordinator_->saved_rows().FillRowFavicon(kShell, "https://a.example/", row);
  EXPECT_EQ(row.faviconWidth, 32);
  EXPECT_EQ(row.favicon.size(), 32u * 32u * 4u);
  ASSERT_TRUE(engine_->SetTabFaviconForTesting(window_, tab, 16, 16,
                                               std::vector<uint32_t>(16 * 16, 1)));
  coordinator_->saved_rows().FillRowFavicon(kShell, "https://a.example/", row);
  EXPECT_EQ(row.faviconWidth, 32) << "a stored favicon at least as wide stays";
}

TEST_F(IxoCoordinatorSavedRowsTest, StoredFaviconsWhoseBytesMissTheirSizeAreDropped) {
  LocalStore& store = coordinator_->local_store();
  const std::string id =
      AddPinnedRow(store, "Default", "s1", "T", "https://t.example/", "AAAA", 1, 1);  // 3 bytes
  ASSERT_FALSE(id.empty());
  std::vector<SidebarRow> listed = coordinator_->saved_rows().PinnedRowsOfWindow(kShell);
  ASSERT_EQ(listed.size(), 1u);
  // One pixel needs four bytes and three are stored, so the icon is dropped and its width reset to
  // 0, while the row itself is still listed.
  EXPECT_TRUE(listed[0].favicon.empty());
  EXPECT_EQ(listed[0].faviconWidth, 0);
  ASSERT_TRUE(SetRowPaneFavicon(store, id, /*secondPane=*/false, "AAAAAA==", 1, 1));  // 1 pixel
  // The earlier list is a copy, so the rows must be listed again to see the new icon.
  listed = coordinator_->saved_rows().PinnedRowsOfWindow(kShell);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].favicon, std::vector<uint8_t>(4, 0));
  EXPECT_EQ(listed[0].faviconWidth, 1);
}

TEST_F(IxoCoordinatorSavedRowsTest, FolderRowsCarryTheirStoredUrlAndTheEngineFavicon) {
  // The folder is added with an empty URL but is listed with BookmarkRootFolderUrl. A tab opened
  // on that address lets the engine's favicon be matched to the folder.
  const std::string folder = AddBookmarkRow(coordinator_->local_store(), "Default", "s1", "", "F",
                                            "", /*isFolder=*/true, "", 0, 0);
  ASSERT_FALSE(folder.empty());
  const TabId tab = OpenTab(BookmarkRootFolderUrl);
  ASSERT_TRUE(engine_->SetTabFaviconForTesting(window_, tab, 16, 16,
                                               std::vector<uint32_t>(16 * 16, 0xFF0000FFu)));
  struct Case {
    const char* list;
    std::vector<SidebarRow> rows;
  };
  // Both lists are fetched while this array is built, so the tab and its favicon have to be in
  // place before it.
  const Case cases[] = {
      {"of the window", coordinator_->saved_rows().FolderRowsOfWindow(kShell, "")},
      {"of the Space", coordinator_->saved_rows().FolderRowsOfSpace("s1", "")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    ASSERT_EQ(c.rows.size(), 1u);
    EXPECT_TRUE(c.rows[0].isFolder);
    EXPECT_EQ(c.rows[0].url, BookmarkRootFolderUrl);
    EXPECT_EQ(c.rows[0].faviconWidth, 16);
    EXPECT_EQ(c.rows[0].favicon.size(), 16u * 16u * 4u);
  }
}

TEST_F(IxoCoordinatorSavedRowsTest, SpaceListsRefuseIncognitoSpacesAndAddsUseTheUrlAsTitle) {
  // Giving the incognito Space a known profile rules out a missing profile as the cause, so the
  // refusals below rest on its name.
  services_->space_profiles["space.incognito.1"] = "Default";
  EXPECT_EQ(coordinator_->saved_rows().AddPinnedToSpace("space.incognito.1", "", "https://x/"), "");
  const std::string id = coordinator_->saved_rows().AddPinnedToSpace("s1", "", "https://x/");
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(GetRow(*StoredRows(), id)->title, "https://x/");
  // With every text argument empty there is not even a URL to serve as the title, so the folder is
  // refused.
  EXPECT_EQ(coordinator_->saved_rows().AddBookmarkToSpace("s1", "", "", "", /*is_folder=*/true), "");
  EXPECT_EQ(coordinator_->saved_rows().PinnedRowsOfSpace("s1").size(), 1u);
  EXPECT_TRUE(coordinator_->saved_rows().PinnedRowsOfSpace("space.incognito.1").empty());
  EXPECT_FALSE(coordinator_->saved_rows().MovePinnedRowToSpace(id, "space.incognito.1"));
  EXPECT_FALSE(coordinator_->saved_rows().MovePinnedRowToSpace(id, "unknown"));
  const std::vector<SavedItemEntry> items = coordinator_->saved_rows().SavedItemsOfWindow(kShell);
  // Neither refused move took the row away: the one item left in the window's Space is the row
  // pinned above.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].kind, 0);
}

}  // namespace
}  // namespace ixo_client
