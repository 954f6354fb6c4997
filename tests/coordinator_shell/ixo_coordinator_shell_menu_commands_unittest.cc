// The commands the menus of a real shell window run, over the stand-in engine
// and the coordinator: the engine's tabs, splits and groups afterwards, the
// saved rows read back from the database file, prompts answered by a script,
// and the bookmark export read back by a parser of our own.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_bookmark_export.h"
#include "ixo_bookmark_menu.h"
#include "ixo_coordinator_shell_menus_fixture.h"
#include "ixo_folder_icon_picker.h"
#include "ixo_i18n.h"
#include "ixo_menu_bookmark_source.h"
#include "ixo_pinned_menu.h"
#include "ixo_prompt.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sql.h"
#include "ixo_space_area_menu.h"
#include "ixo_spaces_strip.h"
#include "ixo_tab_menu.h"
#include "ixo_tab_menu_commands.h"
#include "ixo_toast.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

// The value is for picks that carry an argument, such as the group token of "tab.joinGroup" or the
// target Space of "bm.moveToSpace"; for the others it stays empty.
IxoMenuPick Pick(const std::string& id, const std::string& value = std::string()) {
  IxoMenuPick pick;
  pick.id = id;
  pick.value = value;
  return pick;
}

// Answers every prompt with the text (a field prompt: in every field pair),
// or cancels it when `cancel` is set; records the titles shown.
struct PromptScript {
  // Must stay the first member: tests write PromptScript script{L"Projects"}, which fills the
  // members in order and leaves the rest at their defaults.
  std::wstring text;
  // Read anew at each prompt, so a test can let one prompt through, set this, and have the next
  // one cancelled without registering the script again.
  bool cancel = false;
  // A title is recorded before the cancel check, so cancelled prompts are listed here too.
  std::vector<std::wstring> titles;
  // Name then address of each pane, for a prompt of field rows.
  std::vector<std::wstring> fields;
};

// The context is the raw PromptScript pointer handed over by Answer(). Finish(0) takes the
// prompt's first choice, the accepting one, and Finish(1) the cancelling one; the tests see these
// as true and false from the prompt calls.
void AnswerPrompt(IxoPrompt* prompt, void* context) {
  auto* script = static_cast<PromptScript*>(context);
  script->titles.push_back(prompt->spec().title);
  if (script->cancel) {
    prompt->Finish(1);
    return;
  }
  // The text must be in the control before Finish(0) below, since the prompt's answer is taken
  // from what its controls hold. A prompt that gives no body window is simply accepted.
  if (HWND body = prompt->body_control()) SetWindowTextW(body, script->text.c_str());
  for (size_t i = 0; i < script->fields.size(); ++i) {
    // Even indexes are names and odd ones addresses: index 3 is pane 3 / 2 = 1 with the address
    // flag set, the second pane's address. A pane the prompt does not have gives no edit and is
    // passed over.
    if (HWND field = prompt->field_edit(i / 2, i % 2 == 1)) {
      SetWindowTextW(field, script->fields[i].c_str());
    }
  }
  prompt->Finish(0);
}

class ShellMenuCommandsTest : public IxoCoordinatorShellMenusTest {
 protected:
  // These are fields of the base fixture, filled here so that they are in place before a test body
  // calls MakeShell(). The id "home" is also the target of the Space moves and icon picks below.
  ShellMenuCommandsTest() {
    home_profile_ = "Other";
    default_space_ = "home";
  }
  // The label of the newest undo step. With no steps it answers an empty string, so a comparison
  // fails with a readable message instead of reading the back of an empty list.
  std::string LastUndo() {
    const std::vector<std::string> labels = UndoLabels();
    return labels.empty() ? std::string() : labels.back();
  }
  // The scripts are locals of the test bodies and are gone by the time this runs, so the observer
  // is taken off before the base class closes the shell; a late prompt would otherwise be answered
  // through a dangling pointer.
  void TearDown() override {
    SetPromptObserverForTesting(nullptr, nullptr);
    IxoCoordinatorShellMenusTest::TearDown();
  }
  // Only the pointer is kept: the script has to outlive the last prompt it answers, and changes
  // made to it later in the test take effect at the next prompt.
  void Answer(PromptScript* script) { SetPromptObserverForTesting(&AnswerPrompt, script); }
  // Runs a tab menu pick as the menu would and then syncs, so the caller can look at the engine
  // and the store right away. The result is the command's own answer to whether it took the pick,
  // not proof that the engine did the work.
  bool RunTab(const TabSelectionEntry& row, const IxoMenuPick& pick,
              const TabMenuState& state = TabMenuState()) {
    const bool ran = RunTabMenuCommand(menus().row_commands(), window_, row, state, pick);
    Sync();
    return ran;
  }
  // Searches the panes of each engine split. The pointer leads into the engine's own list, so the
  // tests ask again after each command instead of keeping it, and check it for null before reading
  // panes.
  const ixo_engine::IxoStandInFramework::SplitModel* SplitOf(TabId tab) const {
    for (const auto& split : Engine().splits) {
      for (TabId pane : split.panes) {
        if (pane == tab) return &split;
      }
    }
    return nullptr;
  }
  // The row of the engine split holding the tab, as the tab menu copies it.
  TabSelectionEntry SplitRow(TabId tab) const {
    TabSelectionEntry row;
    const auto* split = SplitOf(tab);
    // Without a split the row comes back with an empty key, which the step loop below catches
    // before it runs a command on it.
    if (!split) return row;
    row.key = "split:" + split->id;
    row.isSplit = true;
    row.firstTabId = split->panes[0];
    // The row has room for two panes only; a split of three is described further by the paneCount
    // and activePane of the TabMenuState given to RunTab().
    row.secondTabId = split->panes.size() > 1 ? split->panes[1] : 0;
    if (const auto* t = EngineTab(row.firstTabId)) row.url = t->url;
    return row;
  }
  // Fetches the rows through StoredRows() on each call, so the answer reflects what has been saved
  // up to now. A deleted row gives nullopt; the callers that dereference the result directly rely
  // on the row being there.
  std::optional<LocalStoreTabRow> StoredRow(const std::string& id) {
    auto store = StoredRows();
    return GetRow(*store, id);
  }
  // The order of arguments differs from AddBookmark(), which takes the parent first. An empty
  // parent puts the row at the top level. The answer is the id of the new row, empty when none was
  // made.
  std::string Bookmark(const std::string& title, const std::string& url,
                       const std::string& parent = std::string()) {
    return menus().row_commands().AddBookmark(parent, title, url);
  }
};

// --- Tab menu: engine tabs, splits and groups

TEST_F(ShellMenuCommandsTest, TabMenuPicksGroupSplitAndCloseTabsInTheEngine) {
  MakeShell();
  const TabId first = FirstTab();
  const TabId second = OpenTab("https://second.example/");
  // "tab.splitCurrent" pairs the row's tab with the active one, so the first tab has to be active
  // for the split to come out as {first, second}.
  engine_->ActivateTab(window_, first);
  Sync();
  ASSERT_GT(second, 0);

  // The row is a function, not a value, because the split it describes, and so its id, does not
  // exist until an earlier step has made it.
  struct Step {
    const char* pick;
    std::function<TabSelectionEntry()> row;
    std::function<void()> check;
  };
  // The steps build on each other and cannot be reordered: the group is left before the split is
  // made, the split is reversed, turned and removed in its new state, and the tab is closed last
  // because the earlier checks still look at it.
  const std::vector<Step> steps = {
      {"tab.newGroup", [&] { return TabRow(second); },
       [&] {
         EXPECT_FALSE(EngineTab(second)->group_token.empty());
         EXPECT_TRUE(EngineTab(first)->group_token.empty());
         EXPECT_EQ(LastUndo(), "spaceUndo.action.groupTabs");
       }},
      {"tab.leaveGroup", [&] { return TabRow(second); },
       [&] { EXPECT_TRUE(EngineTab(second)->group_token.empty()); }},
      {"tab.splitCurrent", [&] { return TabRow(second); },
       [&] {
         // An ASSERT inside a lambda returns from the lambda only. That is enough to guard the
         // dereference in the next line, but the loop goes on to the next step.
         ASSERT_NE(SplitOf(second), nullptr);
         EXPECT_EQ(SplitOf(second)->panes, (std::vector<TabId>{first, second}));
       }},
      {"tab.reversePanes", [&] { return SplitRow(first); },
       [&] {
         ASSERT_NE(SplitOf(first), nullptr);
         EXPECT_EQ(SplitOf(first)->panes, (std::vector<TabId>{second, first}));
       }},
      {"tab.convertSplit", [&] { return SplitRow(first); },
       [&] {
         ASSERT_NE(SplitOf(first), nullptr);
         EXPECT_EQ(SplitOf(first)->layout, 1);  // vertical became horizontal
       }},
      {"tab.removeSplit", [&] { return SplitRow(first); },
       [&] {
         EXPECT_EQ(SplitOf(first), nullptr);
         // Removing the split must not close its panes; the last step still needs this tab.
         EXPECT_NE(EngineTab(second), nullptr);
       }},
      {"tab.close", [&] { return TabRow(second); },
       [&] {
         EXPECT_EQ(EngineTab(second), nullptr);
         EXPECT_NE(EngineTab(first), nullptr);
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.pick);
    // Built before the command runs, from the state the previous step left behind.
    const TabSelectionEntry row = step.row();
    ASSERT_FALSE(row.key.empty());
    EXPECT_TRUE(RunTab(row, Pick(step.pick)));
    step.check();
  }
}

TEST_F(ShellMenuCommandsTest, TabMenuPicksMovePanesJoinGroupsAndSplitWithANewTab) {
  MakeShell();
  const TabId first = FirstTab();
  const TabId second = OpenTab("https://second.example/");
  const TabId third = OpenTab("https://third.example/");
  // The call answers the id of the new split, or null when none was made. The id is needed right
  // after this to add the third pane.
  const char* split = engine_->CreateSplit(window_, first, second, "vertical");
  ASSERT_NE(split, nullptr);
  // Index 2 is behind the two existing panes, so the split starts out as {first, second, third}.
  ASSERT_TRUE(engine_->AddTabToSplit(window_, split, third, 2));
  Sync();

  // The active pane moves one place forward, then back.
  TabMenuState state;
  // The state says which pane is meant, not the row: SplitRow(first) only finds the split. With
  // activePane 0 the first two panes change places, and with activePane 2 the last two do, so
  // {second, first, third} becomes {second, third, first}.
  state.isSplit = true;
  state.paneCount = 3;
  state.activePane = 0;
  EXPECT_TRUE(RunTab(SplitRow(first), Pick("tab.movePaneForward"), state));
  ASSERT_NE(SplitOf(first), nullptr);
  EXPECT_EQ(SplitOf(first)->panes, (std::vector<TabId>{second, first, third}));
  state.activePane = 2;
  EXPECT_TRUE(RunTab(SplitRow(first), Pick("tab.movePaneBack"), state));
  EXPECT_EQ(SplitOf(first)->panes, (std::vector<TabId>{second, third, first}));

  // A tab joins the group another tab is in.
  const TabId grouped = OpenTab("https://grouped.example/");
  const TabId joining = OpenTab("https://joining.example/");
  EXPECT_TRUE(RunTab(TabRow(grouped), Pick("tab.newGroup")));
  // The token is copied out as a string because it serves as the value of the next pick and is
  // compared after that command has changed the engine.
  const std::string token = EngineTab(grouped)->group_token;
  ASSERT_FALSE(token.empty());
  EXPECT_TRUE(RunTab(TabRow(joining), Pick("tab.joinGroup", token)));
  EXPECT_EQ(EngineTab(joining)->group_token, token);
  EXPECT_EQ(LastUndo(), "spaceUndo.action.addToGroup");

  // A plain tab split with a new tab of its own.
  const size_t before = Engine().tabs.size();
  EXPECT_TRUE(RunTab(TabRow(joining), Pick("tab.openAsSplit")));
  ASSERT_EQ(Engine().tabs.size(), before + 1);
  ASSERT_NE(SplitOf(joining), nullptr);
  EXPECT_EQ(SplitOf(joining)->panes.front(), joining);
  EXPECT_EQ(SplitOf(joining)->panes.size(), 2u);
}

TEST_F(ShellMenuCommandsTest, MovingATabToANewWindowFirstUnbindsItFromItsRow) {
  MakeShell();
  const std::string row = Bookmark("Saved", "https://saved.example/");
  Sync();
  // Opening a saved row makes a tab whose engine tag is the id of the row; that tag is the binding
  // this test watches.
  menus().row_commands().OpenItem(row, "https://saved.example/");
  Sync();
  // The newest tab is the last in the engine's list.
  const TabId bound = Engine().tabs.back().id;
  ASSERT_EQ(EngineTab(bound)->tag, row);
  // The engine refuses the drop itself, so the tab stays to be looked at.
  engine_->RefuseOperationForTesting("DropTabs", 1);
  // The pick still answers true although the engine refuses the drop, so the cleared tag below
  // shows that the unbinding is done ahead of the move and does not depend on its success.
  EXPECT_TRUE(RunTab(TabRow(bound), Pick("tab.moveToNewWindow")));
  ASSERT_NE(EngineTab(bound), nullptr);
  EXPECT_EQ(EngineTab(bound)->tag, "");
}

TEST_F(ShellMenuCommandsTest, TabMenuPinBookmarkAndNewFolderSaveRowsOfTheSpace) {
  MakeShell();
  const TabId pinned = OpenTab("https://pinned.example/");
  const TabId marked = OpenTab("https://marked.example/");
  const TabId filed = OpenTab("https://filed.example/");

  EXPECT_TRUE(RunTab(TabRow(pinned), Pick("tab.pin")));
  std::vector<LocalStoreTabRow> pins = StoredPins();
  ASSERT_EQ(pins.size(), 1u);
  EXPECT_EQ(pins[0].url, "https://pinned.example/");
  EXPECT_EQ(LastUndo(), "spaceUndo.action.pinTab");

  EXPECT_TRUE(RunTab(TabRow(marked), Pick("tab.bookmark")));
  std::vector<LocalStoreTabRow> marks = StoredBookmarks();
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].url, "https://marked.example/");
  EXPECT_EQ(LastUndo(), "spaceUndo.action.addBookmark");

  // A new top-level folder named in the prompt, holding the row: one step.
  PromptScript script{L"  Reading & more  "};
  Answer(&script);
  // Taken just before the pick, because making the folder and filing the tab in it are two changes
  // to the store that must add a single step to the undo list.
  const size_t steps_before = UndoLabels().size();
  EXPECT_TRUE(RunTab(TabRow(filed), Pick("tab.newFolder")));
  ASSERT_EQ(script.titles.size(), 1u);
  EXPECT_EQ(script.titles[0], I18nString("app.bookmarkFolderDialog.createTitle"));
  std::string folder;
  for (const LocalStoreTabRow& row : StoredBookmarks()) {
    if (row.kind == kItemFolder) {
      EXPECT_EQ(row.title, "Reading & more");  // trimmed
      EXPECT_EQ(row.parentId, "");
      folder = row.id;
    }
  }
  ASSERT_FALSE(folder.empty());
  auto store = StoredRows();
  // Lists the children of the new folder itself. A row saved at the top level instead would be
  // missing here, although the folder alone would pass the checks above.
  const std::vector<LocalStoreTabRow> inside = ListFolderRows(*store, "Default", "work", folder, RowFaviconForm::kText);
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(inside[0].url, "https://filed.example/");
  EXPECT_EQ(UndoLabels().size(), steps_before + 1);
  EXPECT_EQ(LastUndo(), "spaceUndo.action.addBookmark");
}

// The move names the row by its key; the store moves the row itself.
TEST_F(ShellMenuCommandsTest, MovingSavedRowsToAnotherSpaceMovesThemInTheStore) {
  MakeShell();
  const std::string one = Bookmark("One", "https://one.example/");
  const std::string two = Bookmark("Two", "https://two.example/");
  const std::string three = Bookmark("Three", "https://three.example/");
  ASSERT_FALSE(one.empty());
  Sync();
  TabSelectionEntry row;
  // The key of a saved row is "cell:" followed by its id, while that of an open tab is "tab:" and
  // the tab's number. The guid carries the bare id beside it.
  row.key = "cell:" + one;
  row.guid = one;
  row.url = "https://one.example/";
  EXPECT_TRUE(RunBookmarkMenuCommand(menus().row_commands(), window_, row, "", L"", Pick("bm.moveToSpace", "home")));
  EXPECT_EQ(StoredRow(one)->spaceId, "home");

  // The many-row form takes keys, not ids. With copy false the rows themselves change their Space
  // and keep their ids, which is why they can still be looked up by the old ids below.
  EXPECT_TRUE(menus().row_commands().MoveManyToSpace({"cell:" + two, "cell:" + three}, "home", /*copy=*/false));
  EXPECT_EQ(StoredRow(two)->spaceId, "home");
  EXPECT_EQ(StoredRow(three)->spaceId, "home");
  // The three rows still exist in "home"; the list is empty because it holds the rows of the
  // window's own Space.
  EXPECT_TRUE(StoredBookmarks().empty());
}

// --- Saved rows

TEST_F(ShellMenuCommandsTest, EditedAddressesAreSavedAsTyped) {
  MakeShell();
  const std::string row = Bookmark("Saved", "https://saved.example/");
  ASSERT_FALSE(row.empty());
  // The typed and stored texts are the same in each accepted case: blanks, capitals, a missing
  // scheme and unusual schemes must all come through untouched. Only the empty text is refused.
  const struct {
    const char* typed;
    const char* stored;  // null: refused, the row keeps its address
  } cases[] = {
      {"  https://spaced.example/path  ", "  https://spaced.example/path  "},
      {"HTTPS://UPPER.EXAMPLE/", "HTTPS://UPPER.EXAMPLE/"},
      {"example.com", "example.com"},
      {"chrome://settings", "chrome://settings"},
      {"file:///C:/Windows/win.ini", "file:///C:/Windows/win.ini"},
      {"", nullptr},
  };
  std::string expected = "https://saved.example/";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(menus().row_commands().SetItemUrl(row, c.typed), c.stored != nullptr);
    if (c.stored) expected = c.stored;
    EXPECT_EQ(StoredRow(row)->url, expected);
  }
}

TEST_F(ShellMenuCommandsTest, SavedRowEditsReachTheStore) {
  MakeShell();
  const std::string row = Bookmark("Saved", "https://saved.example/");
  ASSERT_FALSE(row.empty());
  // The quotes and the ampersand show that the title reaches the store as plain text, neither
  // escaped nor cut.
  EXPECT_TRUE(menus().row_commands().RenameItem(row, "Renamed \"row\" & co"));
  EXPECT_EQ(StoredRow(row)->title, "Renamed \"row\" & co");
  // Folders carry the custom icons.
  const std::string folder = menus().row_commands().CreateBookmarkFolder(std::string(), "Folder");
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(menus().row_commands().SetItemIcon(folder, "ixo:ixo-icon-mail"));
  EXPECT_EQ(StoredRow(folder)->icon, "ixo:ixo-icon-mail");

  EXPECT_TRUE(menus().row_commands().DuplicateItem(row));
  std::string copy;
  for (const LocalStoreTabRow& r : StoredBookmarks()) {
    // The copy shares the address of the original and differs in its id, so it is found by those
    // two together.
    if (r.id != row && r.url == "https://saved.example/") copy = r.id;
  }
  EXPECT_FALSE(copy.empty());

  Sync();
  EXPECT_TRUE(menus().row_commands().DeleteRow("cell:" + row));
  EXPECT_FALSE(StoredRow(row).has_value());
  // A "tab:" key names an open tab, not a saved row. The call must refuse it and leave the tab
  // open.
  EXPECT_FALSE(menus().row_commands().DeleteRow("tab:" + std::to_string(FirstTab())));
  EXPECT_NE(EngineTab(FirstTab()), nullptr);
}

TEST_F(ShellMenuCommandsTest, SplitPanesOfASavedSplitAreReadAndWrittenBack) {
  MakeShell();
  const TabId first = FirstTab();
  const TabId second = OpenTab("https://right.example/");
  ASSERT_NE(engine_->CreateSplit(window_, first, second, "vertical"), nullptr);
  Sync();
  // A bookmarked split becomes one row, not one for each pane: the first pane's address is stored
  // as its url and the second's as its secondaryUrl.
  EXPECT_TRUE(RunTab(SplitRow(first), Pick("tab.bookmark")));
  const std::vector<LocalStoreTabRow> rows = StoredBookmarks();
  ASSERT_EQ(rows.size(), 1u);
  const std::string guid = rows[0].id;

  std::vector<IxoMenuCommands::SplitPane> panes = menus().row_commands().SplitPanes(guid);
  ASSERT_EQ(panes.size(), 2u);
  EXPECT_EQ(panes[0].url, "https://first.example/");
  EXPECT_EQ(panes[1].url, "https://right.example/");

  // An empty address refuses the whole edit.
  std::vector<IxoMenuCommands::SplitPane> refused = panes;
  refused[1].url.clear();
  EXPECT_FALSE(menus().row_commands().SetSplitPanes(guid, refused));
  // Read from the store again, to see that nothing of the refused edit was written.
  EXPECT_EQ(menus().row_commands().SplitPanes(guid)[1].url, "https://right.example/");

  panes[0] = {"Left", "https://left.example/"};
  panes[1] = {"Right", "https://other.example/"};
  EXPECT_TRUE(menus().row_commands().SetSplitPanes(guid, panes));
  const std::optional<LocalStoreTabRow> stored = StoredRow(guid);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->url, "https://left.example/");
  EXPECT_EQ(stored->secondaryUrl, "https://other.example/");
}

TEST_F(ShellMenuCommandsTest, ARowMovedIntoAFolderShowsOnceTheFolderIsExpanded) {
  MakeShell();
  const std::string folder = menus().row_commands().CreateBookmarkFolder(std::string(), "Folder");
  const std::string row = Bookmark("Inside", "https://inside.example/");
  ASSERT_FALSE(folder.empty());
  Sync();
  EXPECT_TRUE(menus().row_commands().MoveRowToFolder("cell:" + row, folder));
  EXPECT_EQ(StoredRow(row)->parentId, folder);
  Sync();
  IxoSidebarViewAccess& view = *shell_->hosts()->sidebar_view();
  // Asks the view anew on each call. BookmarkRows() gives the rows on show, so a row inside a
  // collapsed folder is missing from it even though the store has it.
  auto shown = [&] {
    for (const SidebarItemRow& r : view.BookmarkRows()) {
      if (r.itemId == row) return true;
    }
    return false;
  };
  EXPECT_FALSE(shown());
  // There is no Sync() between this and the check: the view has to show the row as soon as the
  // folder is expanded.
  menus().row_commands().ExpandFolder(folder);
  EXPECT_TRUE(shown());
}

TEST_F(ShellMenuCommandsTest, ThePaneEditorAnswersTheTrimmedNamesAndAddresses) {
  MakeShell();
  PromptScript script;
  // Two entries for each pane: the first two strings go to pane 0 as name and address, the last
  // two to pane 1. The blanks around the first pair are there to be trimmed.
  script.fields = {L"  Left  ", L" https://left.example/ ", L"Right", L"https://right.example/"};
  Answer(&script);
  // The size of the vector sets how many panes the prompt shows. The old values make sure that the
  // answers replace what was there.
  std::vector<IxoMenuCommands::PaneField> fields(2);
  fields[0].name = L"old";
  fields[1].url = L"https://old.example/";
  ASSERT_TRUE(menus().row_commands().PromptPaneFields(L"Edit", L"Panes", &fields));
  EXPECT_EQ(fields[0].name, L"Left");
  EXPECT_EQ(fields[0].url, L"https://left.example/");
  EXPECT_EQ(fields[1].name, L"Right");
  EXPECT_EQ(fields[1].url, L"https://right.example/");
  // The script is already registered, so setting the flag is enough to cancel the next prompt. The
  // call then answers false and the name from the first answer is still there.
  script.cancel = true;
  EXPECT_FALSE(menus().row_commands().PromptPaneFields(L"Edit", L"Panes", &fields));
  EXPECT_EQ(fields[0].name, L"Left");
}

TEST_F(ShellMenuCommandsTest, AToastShowsOverTheWindow) {
  MakeShell();
  menus().ShowToast(L"Copied");
  Toast* toast = CurrentToast();
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->owner(), shell_->window_handle());
}

// Opening a saved row twice shows the one tab bound to it.
TEST_F(ShellMenuCommandsTest, OpeningASavedRowActivatesTheTabBoundToIt) {
  MakeShell();
  const std::string row = Bookmark("Saved", "https://saved.example/");
  ASSERT_FALSE(row.empty());
  Sync();
  // Counted after the row has been saved, so the difference comes from opening it and not from
  // saving it.
  const size_t before = Engine().tabs.size();
  menus().row_commands().OpenItem(row, "https://saved.example/");
  Sync();
  ASSERT_EQ(Engine().tabs.size(), before + 1);
  const auto& opened = Engine().tabs.back();
  EXPECT_EQ(opened.url, "https://saved.example/");
  EXPECT_EQ(opened.tag, row);
  // The id is copied out because the reference above points into the engine's list, which later
  // commands may change.
  const TabId bound = opened.id;

  // Another tab is made active first; otherwise the second opening would pass without having to
  // switch to the bound tab.
  engine_->ActivateTab(window_, FirstTab());
  Sync();
  menus().row_commands().OpenItem(row, "https://saved.example/");
  Sync();
  EXPECT_EQ(Engine().tabs.size(), before + 1);
  // The active field is an index into the list of tabs, not a tab id.
  EXPECT_EQ(Engine().tabs[Engine().active].id, bound);
}

// --- Bookmark services of the application menu and the export

// A Netscape bookmark file read back into "folder/…/title url" lines.
std::string Unescape(std::string text) {
  // The ampersand has to come last. The text "&amp;lt;" stands for a literal "&lt;"; with "&amp;"
  // replaced first it would turn into "&lt;" and then wrongly into "<".
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : entities) {
    // The search goes on behind the character just put in, so a fresh "&" is not read as the start
    // of another entity: "&amp;amp;" becomes "&amp;" and stays that way.
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, strlen(entity), plain);
    }
  }
  return text;
}

// Reads line by line and expects each heading, list tag and link on a line of its own. A heading
// is held as pending until the <DL> after it opens the folder, and </DL> closes the innermost one.
// The outermost list has no heading, so it adds nothing to the path, and its end finds no folder
// to close.
std::vector<std::string> ParseBookmarkFile(const std::string& html) {
  std::vector<std::string> lines, folders;
  std::string pending;
  std::istringstream in(html);
  for (std::string line; std::getline(in, line);) {
    const size_t h3 = line.find("<H3");
    const size_t a = line.find("<A HREF=\"");
    if (h3 != std::string::npos) {
      // Skips to the end of the opening tag, since the heading may carry attributes between "<H3"
      // and ">".
      const size_t open = line.find('>', h3) + 1;
      pending = Unescape(line.substr(open, line.find("</H3>") - open));
    } else if (line.find("<DL>") != std::string::npos && !pending.empty()) {
      folders.push_back(pending);
      pending.clear();
    } else if (line.find("</DL>") != std::string::npos && !folders.empty()) {
      folders.pop_back();
    } else if (a != std::string::npos) {
      // Nine is the length of <A HREF=" up to and including the quote. The address then runs to
      // the next plain quote; quotes within it are written as &quot; and do not end it early.
      const size_t start = a + 9;
      const std::string url = Unescape(line.substr(start, line.find('"', start) - start));
      const size_t open = line.find('>', start) + 1;
      std::string path;
      // The open folders from the outside in, each followed by a slash: a link in B inside A gives
      // "A/B/", and one at the top level has no prefix.
      for (const std::string& f : folders) path += f + "/";
      lines.push_back(path + Unescape(line.substr(open, line.find("</A>") - open)) + " " + url);
    }
  }
  return lines;
}

TEST_F(ShellMenuCommandsTest, TheExportWritesTheSpacesBookmarksFromTheCoordinator) {
  MakeShell();
  IxoAppMenuHost& app = menus().app_menu_host();
  ASSERT_NE(app.BookmarkSource(), nullptr);
  // Quotes, an ampersand and angle brackets are the characters HTML gives a meaning to. The title
  // must come back from the source as it is and from the file after unescaping.
  const std::string folder = app.CreateBookmarkFolder("Q \"quoted\" & <co>");
  ASSERT_FALSE(folder.empty());
  ASSERT_FALSE(app.AddBookmark(folder, "Café – ünïcode", "https://x.example/?a=1&b=\"2\"").empty());
  ASSERT_FALSE(app.AddBookmark("", "Top", "https://top.example/").empty());
  // A pinned tab is not among the top rows listed below, but it is part of the export, where it
  // appears under a folder named "Favorites".
  const TabId pinned = OpenTab("https://pin.example/");
  EXPECT_TRUE(RunTab(TabRow(pinned), Pick("tab.pin")));

  // The source lists what the store holds for the window's Space.
  const std::vector<IxoBookmarkRow> top =
      app.BookmarkSource()->ListBookmarkChildren(app.ShellWindowId(), "");
  ASSERT_EQ(top.size(), 2u);
  EXPECT_TRUE(top[0].isFolder);
  EXPECT_EQ(top[0].title, "Q \"quoted\" & <co>");

  ixo_test::TempDir dir;
  const std::wstring path = dir.Child(L"bookmarks.html");
  std::vector<std::wstring> toasts;
  BookmarkExportContext context;
  context.owner = app.Hwnd();
  context.source = app.BookmarkSource();
  context.shellId = app.ShellWindowId();
  // Stands in for the save dialog. The lambda refers to the local path, so both have to live until
  // the last export that uses this context.
  context.choosePath = [&](HWND) { return std::optional<std::wstring>(path); };
  context.toast = [&](const std::wstring& title) { toasts.push_back(title); };
  ASSERT_EQ(RunBookmarkExport(context), BookmarkExportResult::kWritten);
  // Opened in binary mode so that the bytes are compared as written, without any change to the
  // line ends.
  std::ifstream file(path.c_str(), std::ios::binary);
  const std::string html((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The pin's title is read from the store because the tab supplied it, while the other titles
  // were chosen by this test. The order matters too: pins first, then the bookmarks in the order
  // they were added.
  EXPECT_EQ(ParseBookmarkFile(html),
            (std::vector<std::string>{
                "Favorites/" + std::string(StoredPins()[0].title) + " https://pin.example/",
                "Q \"quoted\" & <co>/Café – ünïcode https://x.example/?a=1&b=\"2\"",
                "Top https://top.example/"}));
  EXPECT_EQ(toasts, std::vector<std::wstring>{I18nString("menuBar.bookmarksExported")});

  // A file held open elsewhere takes no write: the export ends without a
  // toast and the file stays as it was.
  file.close();
  toasts.clear();
  {
    // A share mode of 0 makes other attempts to open the file fail for as long as this handle is
    // open. The handle is closed before the file is read again below.
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(RunBookmarkExport(context), BookmarkExportResult::kNotOpened);
    CloseHandle(held);
  }
  EXPECT_TRUE(toasts.empty());
  std::ifstream again(path.c_str(), std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()),
            html);

  // A place where no file can be made ends the export silently.
  toasts.clear();
  // The parent directory does not exist, so the file cannot be created at this path.
  const std::wstring missing = dir.Child(L"no-such-dir\\bookmarks.html");
  context.choosePath = [&](HWND) { return std::optional<std::wstring>(missing); };
  EXPECT_EQ(RunBookmarkExport(context), BookmarkExportResult::kNotOpened);
  EXPECT_TRUE(toasts.empty());
}

// The save dialog that asks where the export goes; answered in its loop.
HWND g_save_owner = nullptr;
// These are globals because a timer callback gets no context pointer of its own. They must be
// filled before the timer is started.
std::wstring g_save_path;
// Tells a dialog that was found and answered from one that never came up.
bool g_save_answered = false;

// A thread timer with no window: it fires from whatever message loop is running, which here is the
// dialog's own, while the command that opened the dialog is still waiting for it.
void CALLBACK AnswerSaveDialog(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dialog = nullptr;
  // Goes through the top-level windows of the standard dialog class, each search starting behind
  // the last hit. The class is shared by unrelated dialogs, so the owner decides which one is
  // ours.
  while ((dialog = FindWindowExW(nullptr, dialog, L"#32770", nullptr)) != nullptr) {
    if (GetWindow(dialog, GW_OWNER) == g_save_owner) break;
  }
  // The dialog is not up yet. The timer keeps running and the next tick looks again.
  if (!dialog) return;
  // Stopped before the dialog is answered, so that a further tick does not answer it a second
  // time.
  KillTimer(nullptr, id);
  RECT box{};
  GetWindowRect(dialog, &box);
  ixo_test::SaveScreenAreaPng(box, nullptr, ixo_test::ExeDir() + L"\\export_save_dialog.png");
  // The file name field of either dialog style.
  for (int field : {0x480, 0x47c}) SetDlgItemTextW(dialog, field, g_save_path.c_str());
  g_save_answered = true;
  // Posted rather than sent: the callback returns first, and the dialog then handles its OK button
  // from its own loop.
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

TEST_F(ShellMenuCommandsTest, TheExportCommandAsksWhereToSaveAndWritesThere) {
  MakeShell();
  ASSERT_FALSE(menus().row_commands().AddBookmark("", "Saved", "https://saved.example/").empty());
  ixo_test::TempDir dir;
  g_save_owner = shell_->window_handle();
  g_save_path = dir.Child(L"exported.html");
  g_save_answered = false;
  const UINT_PTR timer = SetTimer(nullptr, 0, 200, AnswerSaveDialog);
  // Does not return until the dialog is closed, so the timer has to be running beforehand. The
  // KillTimer after it covers the case where no dialog came and the callback never stopped the
  // timer.
  menus().app_menu().ExecuteCommand(1077, false);
  KillTimer(nullptr, timer);
  EXPECT_TRUE(g_save_answered);
  std::ifstream file(g_save_path.c_str(), std::ios::binary);
  const std::string html((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(ParseBookmarkFile(html), std::vector<std::string>{"Saved https://saved.example/"});
}

TEST_F(ShellMenuCommandsTest, BookmarkingTheActiveTabFromTheApplicationMenuIsOneUndoStep) {
  MakeShell();
  // A newly opened tab is the active one, so this is the tab the command is expected to save.
  OpenTab("https://active.example/");
  menus().app_menu().ExecuteCommand(1075, false);
  Sync();
  const std::vector<LocalStoreTabRow> rows = StoredBookmarks();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].url, "https://active.example/");
  EXPECT_EQ(LastUndo(), "spaceUndo.action.addBookmark");
}

// Bookmark all tabs: the tabs go into one new folder named in the prompt,
// and the toast counts what was bookmarked, none when the folder could not
// be made (another connection holds the database).
TEST_F(ShellMenuCommandsTest, BookmarkingAllTabsToastsTheCountOfWhatWasBookmarked) {
  MakeShell();
  OpenTab("https://second.example/");
  PromptScript script;
  script.text = L"Trip";
  Answer(&script);
  // The lock in the second case is held by this same thread and released only after the command
  // returns. Waiting for it could not succeed, so the store is told to give up at once.
  coordinator_->local_store().SetBusyTimeoutForTesting(0);
  struct Case {
    bool storeHeld;
    size_t folders;  // in the store afterwards
    const wchar_t* count;
  };
  // The window has two tabs, the first one and the one opened above. The free run makes one folder
  // and counts 2; the held run makes none, so the folder count stays at 1 from the run before and
  // the toast says 0.
  const Case cases[] = {{false, 1, L"2"}, {true, 1, L"0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storeHeld ? "store held" : "store free");
    IxoSqlDatabase other;
    if (c.storeHeld) {
      ASSERT_EQ(other.Open(coordinator_->local_store().directory() + "\\" +
                           kLocalStoreDatabaseName),
                kSqlOk);
      other.SetBusyTimeout(0);
      // An exclusive transaction keeps the coordinator's connection from writing until the
      // rollback below.
      ASSERT_EQ(other.Execute("BEGIN EXCLUSIVE;"), kSqlOk);
    }
    EXPECT_TRUE(menus().app_menu().ExecuteCommand(1076, false));
    if (c.storeHeld) {
      // Given up before the stored rows are counted, so that the reads below do not run into the
      // lock.
      ASSERT_EQ(other.Execute("ROLLBACK;"), kSqlOk);
    }
    Sync();
    size_t folders = 0;
    // The comparison adds 1 for a folder and 0 for a bookmark.
    for (const LocalStoreTabRow& row : StoredBookmarks()) folders += row.kind == kItemFolder;
    EXPECT_EQ(folders, c.folders);
    Toast* toast = CurrentToast();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->title(), I18nFormat("menuBar.tabsBookmarkedToast", {c.count}));
  }
}

// --- The multi-selection

TEST_F(ShellMenuCommandsTest, SelectedTabsAreCopiedAndClosedTogether) {
  MakeShell();
  const TabId first = FirstTab();
  const TabId b = OpenTab("https://b.example/");
  const TabId c = OpenTab("https://c.example/");
  const TabId kept = OpenTab("https://kept.example/");
  // The active row belongs to the selection once there is one, so which tab is active decides what
  // is copied and closed. The tab named kept is the one that must stay out.
  engine_->ActivateTab(window_, first);
  Sync();
  IxoSidebarViewAccess& view = *shell_->hosts()->sidebar_view();
  // Without a selection both answer no and leave the clipboard alone.
  EXPECT_FALSE(menus().row_commands().CopySelectedTabUrls());
  EXPECT_FALSE(menus().row_commands().CloseSelectedTabs());
  // Presses on the rows of b and c with Ctrl held, as a user would, and answers the ids the view
  // then reports in row order. It is called again before each command because the copy and the
  // clearing both empty the selection.
  auto select = [&] {
    for (TabId tab : {b, c}) {
      for (const SidebarTabRow& row : view.TabRows()) {
        // A row is recognised by its first pane. The check for no panes comes first because the
        // index after it needs one.
        if (row.panes.empty() || row.panes[0].tabId != tab) continue;
        const POINT centre{(row.rect.left + row.rect.right) / 2,
                           (row.rect.top + row.rect.bottom) / 2};
        view.OnTabListPress(centre, /*ctrl=*/true, false, false);
        // No release follows the press, so the drag state it may have started is dropped by hand
        // before the next row is pressed.
        view.DropDragState();
      }
    }
    std::vector<SidebarTabRow> tabs;
    std::vector<SidebarItemRow> saved;
    view.SelectedRows(&tabs, &saved);
    std::vector<TabId> ids;
    for (const SidebarTabRow& row : tabs) ids.push_back(row.panes[0].tabId);
    return ids;
  };
  // The active row counts as selected while anything is.
  ASSERT_EQ(select(), (std::vector<TabId>{first, b, c}));
  // Paints the selected state at once, so that the picture saved below shows it. The picture is
  // for people to look at; no check reads it.
  RedrawWindow(shell_->window_handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  RECT box{};
  GetWindowRect(shell_->window_handle(), &box);
  ixo_test::SaveScreenAreaPng(box, nullptr, ixo_test::ExeDir() + L"\\shell_selected_tabs.png");

  ASSERT_TRUE(menus().row_commands().CopySelectedTabUrls());
  ASSERT_TRUE(OpenClipboard(shell_->window_handle()));
  const HANDLE data = GetClipboardData(CF_UNICODETEXT);
  // The text is copied into a string while the block is locked, because the clipboard owns the
  // memory and the pointer must not be used after the unlock and the close.
  const std::wstring copied = data ? static_cast<const wchar_t*>(GlobalLock(data)) : L"";
  if (data) GlobalUnlock(data);
  CloseClipboard();
  EXPECT_NE(copied.find(L"https://b.example/"), std::wstring::npos) << copied;
  EXPECT_NE(copied.find(L"https://c.example/"), std::wstring::npos) << copied;
  EXPECT_EQ(copied.find(L"https://kept.example/"), std::wstring::npos) << copied;
  std::vector<SidebarTabRow> tabs;
  std::vector<SidebarItemRow> saved;
  view.SelectedRows(&tabs, &saved);
  EXPECT_TRUE(tabs.empty());  // the copy cleared the selection

  // The menus' clearing empties the view's selection.
  ASSERT_EQ(select(), (std::vector<TabId>{first, b, c}));
  menus().row_commands().ClearMultiSelection();
  view.SelectedRows(&tabs, &saved);
  EXPECT_TRUE(tabs.empty());

  ASSERT_EQ(select(), (std::vector<TabId>{first, b, c}));
  EXPECT_TRUE(menus().row_commands().CloseSelectedTabs());
  Sync();
  EXPECT_EQ(EngineTab(b), nullptr);
  EXPECT_EQ(EngineTab(c), nullptr);
  // The first tab was not pressed, but it was the active row and so went with the selection.
  EXPECT_EQ(EngineTab(first), nullptr);
  EXPECT_NE(EngineTab(kept), nullptr);
  // They were closed so that they can be reopened.
  Sync();
  ASSERT_TRUE(menus().app_menu_host().CanUndo());
  menus().app_menu_host().UndoClearAllTabs();
  Sync();
  std::vector<std::string> urls;
  // The reopened tabs are looked for by address, since the old ids say nothing about tabs made
  // anew.
  for (const auto& tab : Engine().tabs) urls.push_back(tab.url);
  EXPECT_NE(std::find(urls.begin(), urls.end(), "https://b.example/"), urls.end());
  EXPECT_NE(std::find(urls.begin(), urls.end(), "https://c.example/"), urls.end());
}

// --- Prompts of the window

TEST_F(ShellMenuCommandsTest, PromptsAreTheToolkitsAndAnswerWhatWasEntered) {
  MakeShell();
  PromptScript script;
  Answer(&script);
  std::wstring text;

  // A name is trimmed; an address is taken as typed.
  script.text = L"  Spaced  ";
  EXPECT_TRUE(menus().row_commands().PromptName(L"Title", L"Label", &text));
  EXPECT_EQ(text, L"Spaced");
  script.text = L"  not trimmed  ";
  EXPECT_TRUE(menus().row_commands().PromptAddress(L"Title", L"Label", &text));
  EXPECT_EQ(text, L"  not trimmed  ");
  // The application menu's names (Space, profile, folder of all tabs) too.
  script.text = L"  Renamed Space  ";
  EXPECT_TRUE(menus().app_menu_host().PromptText(L"Title", L"Label", &text, L"OK"));
  EXPECT_EQ(text, L"Renamed Space");

  EXPECT_TRUE(menus().row_commands().ConfirmDestructive(L"Delete?", L"Gone for good", L"Delete"));
  // From here on the same script cancels, first the confirmation and then the name prompt.
  script.cancel = true;
  EXPECT_FALSE(menus().row_commands().ConfirmDestructive(L"Delete?", L"Gone for good", L"Delete"));
  // A known value put in beforehand: a cancelled prompt must leave the caller's text alone,
  // neither emptied nor overwritten.
  text = L"kept";
  EXPECT_FALSE(menus().row_commands().PromptName(L"Title", L"Label", &text));
  EXPECT_EQ(text, L"kept");
  EXPECT_EQ(script.titles.front(), L"Title");
}

// --- The Space-area picks

TEST_F(ShellMenuCommandsTest, TheSpaceAreasNewFolderMakesATopLevelFolderInOneUndoStep) {
  MakeShell();
  PromptScript script{L"Projects"};
  Answer(&script);
  SpaceAreaMenuItem pick;
  pick.id = "area.newRootFolder";
  EXPECT_TRUE(menus().spaces().RunAreaMenuCommand(pick, shell_->CurrentSpaceId(), POINT{}));
  const std::vector<LocalStoreTabRow> rows = StoredBookmarks();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].kind, kItemFolder);
  EXPECT_EQ(rows[0].title, "Projects");
  EXPECT_EQ(rows[0].parentId, "");
  EXPECT_EQ(LastUndo(), "spaceUndo.action.addFolder");

  // Cancelled: nothing is made.
  script.cancel = true;
  // The command answers true here as well: the pick was handled, even though the prompt was
  // cancelled. The count of rows is what shows that nothing was made.
  EXPECT_TRUE(menus().spaces().RunAreaMenuCommand(pick, shell_->CurrentSpaceId(), POINT{}));
  EXPECT_EQ(StoredBookmarks().size(), 1u);
}

// The coordinator's Space operations, with the icons it is asked to set
// recorded (the test's Space manager keeps none).
class IconRecordingOperations final : public SpaceOperationsHost {
 public:
  // Keeps a reference to the real operations, so the wrapped host has to live longer than this
  // object.
  explicit IconRecordingOperations(SpaceOperationsHost& real) : r_(real) {}
  // One entry for each call, the Space id and the icon with a blank between them, as in "home
  // ixo:ixo-icon-mail".
  std::vector<std::string> icons;

  // The overrides from here on pass their arguments straight to the real host and return its
  // answer, so the shell behaves as without the wrapper. SetSpaceIcon is the one that does more.
  std::vector<SpaceSummary> AllSpaces() override { return r_.AllSpaces(); }
  void SwitchWindowToSpace(int64_t shell, const std::string& id) override {
    r_.SwitchWindowToSpace(shell, id);
  }
  void CreateNumberedSpace(int64_t shell, bool profile) override {
    r_.CreateNumberedSpace(shell, profile);
  }
  void OpenIncognitoSpace(int64_t shell) override { r_.OpenIncognitoSpace(shell); }
  void CloseIncognitoSpace(const std::string& id) override { r_.CloseIncognitoSpace(id); }
  void NoteSpaceShownInWindow(const std::string& id, WindowId w) override {
    r_.NoteSpaceShownInWindow(id, w);
  }
  void NoteActiveSpaceAndCapture(const std::string& id) override {
    r_.NoteActiveSpaceAndCapture(id);
  }
  void RecordWindowClose(const std::vector<WindowId>& w, WindowId front) override {
    r_.RecordWindowClose(w, front);
  }
  void TakeBackWindowClose(const std::vector<WindowId>& w, WindowId front) override {
    r_.TakeBackWindowClose(w, front);
  }
  void MoveSpace(const std::string& id, int index) override { r_.MoveSpace(id, index); }
  IxoPalette PaletteForWindow(int64_t shell) override { return r_.PaletteForWindow(shell); }
  IxoPalette PaletteForSpace(const std::string& id) override { return r_.PaletteForSpace(id); }
  std::string SpaceColor(const std::string& id) override { return r_.SpaceColor(id); }
  void SetSpaceColor(const std::string& id, const std::string& c) override {
    r_.SetSpaceColor(id, c);
  }
  int SpaceSaturation(const std::string& id) override { return r_.SpaceSaturation(id); }
  void SetSpaceSaturation(const std::string& id, int p) override { r_.SetSpaceSaturation(id, p); }
  std::optional<SpaceTheme> SpaceCustomPalette(const std::string& id) override {
    return r_.SpaceCustomPalette(id);
  }
  void SetSpaceCustomPalette(const std::string& id, const SpaceTheme& t) override {
    r_.SetSpaceCustomPalette(id, t);
  }
  void PreviewSpaceTheme(const std::string& id, const SpaceTheme& t) override {
    r_.PreviewSpaceTheme(id, t);
  }
  std::vector<SpaceTheme> SavedThemePalettes() override { return r_.SavedThemePalettes(); }
  void SetSavedThemePalettes(const std::vector<SpaceTheme>& l) override {
    r_.SetSavedThemePalettes(l);
  }
  bool RenameSpace(const std::string& id, const std::string& n) override {
    return r_.RenameSpace(id, n);
  }
  bool DeleteSpace(const std::string& id) override { return r_.DeleteSpace(id); }
  std::string DefaultSpaceId() override { return r_.DefaultSpaceId(); }
  bool CanDeleteSpace(const std::string& id) override { return r_.CanDeleteSpace(id); }
  bool RebindSpaceToProfile(const std::string& id, const std::string& p) override {
    return r_.RebindSpaceToProfile(id, p);
  }
  bool DeleteProfile(const std::string& p) override { return r_.DeleteProfile(p); }
  void OpenSettingsAtSection(const std::string& s) override { r_.OpenSettingsAtSection(s); }
  void SetSpaceIcon(const std::string& id, const std::string& icon) override {
    // Recorded before it is passed on, so the entry is there whatever the real host does with the
    // icon.
    icons.push_back(id + " " + icon);
    r_.SetSpaceIcon(id, icon);
  }
  std::vector<std::string> ProfileLines() override { return r_.ProfileLines(); }
  void CreateProfileForWindow(int64_t shell, const std::string& n) override {
    r_.CreateProfileForWindow(shell, n);
  }
  std::string CreateSpaceAndSwitch(int64_t shell, const NewSpaceFields& f,
                                   const char* surface) override {
    return r_.CreateSpaceAndSwitch(shell, f, surface);
  }
  std::string CreateSpaceInBackground(int64_t shell, const NewSpaceFields& f,
                                      const char* surface) override {
    return r_.CreateSpaceInBackground(shell, f, surface);
  }

 private:
  // Borrowed, not owned; the tests pass in the coordinator's own host.
  SpaceOperationsHost& r_;
};

// Runs once a picker is up: types, moves and chooses as a user would.
std::function<void(HWND)> g_picker_step;
std::wstring g_picker_class;  // the picker that came up

// Fires from the message loop of the open picker, as the call that opened it has not returned yet.
// It looks for either picker class, notes which one came up and runs the waiting step on it once.
void CALLBACK RunPickerStep(HWND, UINT, UINT_PTR id, DWORD) {
  for (const wchar_t* name : {L"IxoSpaceIconPicker", kFolderIconPickerClass}) {
    HWND picker = FindWindowW(name, nullptr);
    // Without a picker or a step the tick does nothing, and the timer tries again.
    if (!picker || !g_picker_step) continue;
    // Stopped before the step runs, because a step may pump messages itself and would otherwise be
    // interrupted by further ticks.
    KillTimer(nullptr, id);
    g_picker_class = name;
    // Moved to a local and then set to null by hand, since a moved-from std::function is not sure
    // to be empty. A null g_picker_step afterwards is how a test can tell that the step has run.
    const std::function<void(HWND)> step = std::move(g_picker_step);
    g_picker_step = nullptr;
    step(picker);
    return;
  }
}

// A folder gets the folder icons wherever its row or chip lies; any other
// row the icon picker.
TEST_F(ShellMenuCommandsTest, ChoosingAnIconOpensThePickerOfTheRowsKind) {
  MakeShell();
  ASSERT_FALSE(menus().row_commands().CreateBookmarkFolder(std::string(), "Folder").empty());
  Sync();
  IxoSidebarViewAccess& view = *shell_->hosts()->sidebar_view();
  RECT folder{};
  for (const SidebarItemRow& row : view.BookmarkRows()) {
    if (row.folder) folder = row.rect;
  }
  // The rectangle is still empty if the view shows no folder row, and the test stops here.
  ASSERT_LT(folder.left, folder.right);
  // The second rectangle lies away from the folder's row and still gets the folder picker, and the
  // third gets the other one: the flag decides, not the place.
  const struct {
    RECT rect;
    bool folder;
    const wchar_t* picker;
  } cases[] = {{folder, true, kFolderIconPickerClass},
               {RECT{400, 8, 480, 30}, true, kFolderIconPickerClass},
               {RECT{10, 60, 120, 90}, false, L"IxoSpaceIconPicker"}};
  for (const auto& c : cases) {
    // Cleared for each case, so that a picker that fails to come up is not hidden by the class
    // noted in the case before.
    g_picker_class.clear();
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, RunPickerStep);
    // Escape dismisses the picker, which lets ChooseIcon() return; its answer is then an empty
    // string.
    g_picker_step = [](HWND picker) { SendMessageW(picker, WM_KEYDOWN, VK_ESCAPE, 0); };
    EXPECT_EQ(menus().row_commands().ChooseIcon(c.rect, "", c.folder), "");
    KillTimer(nullptr, timer);
    EXPECT_EQ(g_picker_class, c.picker);
  }
}

// The open folder icon picker is painted in its shell's colours as they are
// now: switching to the dark appearance while it is open repaints it dark.
TEST_F(ShellMenuCommandsTest, TheOpenFolderIconPickerTakesItsShellsNewColours) {
  // Choice 1 is the light appearance and 2, set further down, the dark one. It is fixed before the
  // shell is made, so the picker is sure to start out light.
  coordinator_->preferences().SetUserAppearanceChoice(1);
  MakeShell();
  ASSERT_FALSE(menus().row_commands().CreateBookmarkFolder(std::string(), "Folder").empty());
  Sync();
  RECT folder{};
  for (const SidebarItemRow& row : shell_->hosts()->sidebar_view()->BookmarkRows()) {
    if (row.folder) folder = row.rect;
  }
  ASSERT_LT(folder.left, folder.right);
  // The picker's left margin, beside the first column of cells.
  auto margin = [](HWND picker) {
    // Half of the first cell's left edge lies in the margin, and the height is the middle between
    // the top of cell 0 and the bottom of cell 6. No icon is drawn there, so the pixel has the
    // panel's colour.
    POINT at{FolderIconCellRect(0).left / 2, (FolderIconCellRect(0).top + FolderIconCellRect(6).bottom) / 2};
    ClientToScreen(picker, &at);
    const std::vector<COLORREF> pixels = ixo_test::XScreenAreaPixels(RECT{at.x, at.y, at.x + 1, at.y + 1});
    // CLR_INVALID is not a colour a pixel can have, so a failed read does not match the palette by
    // chance.
    return pixels.empty() ? CLR_INVALID : pixels[0];
  };
  COLORREF light = CLR_INVALID, dark = CLR_INVALID, shownLight = CLR_INVALID,
           shownDark = CLR_INVALID;
  g_picker_class.clear();
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, RunPickerStep);
  // The captures by reference hold because the step runs while ChooseIcon() below is still waiting
  // inside this test.
  g_picker_step = [&](HWND picker) {
    // The read that matched is the one kept: reading again could catch a repaint.
    auto pumpUntil = [](const std::function<bool()>& done) {
      return ixo_test::PumpMessagesUntil(done, 5000);
    };
    light = shell_->CurrentPalette().surface;
    // Keeps the last colour read even when the wait runs out, so the comparison after the picker
    // closes fails and shows what was on the screen.
    pumpUntil([&] { return (shownLight = margin(picker)) == light; });
    coordinator_->preferences().SetUserAppearanceChoice(2);
    // The change has to reach the shell first; read too early, the surface colour would still be
    // the light one.
    pumpUntil([&] { return shell_->CurrentPalette().dark; });
    dark = shell_->CurrentPalette().surface;
    pumpUntil([&] { return (shownDark = margin(picker)) == dark; });
    SendMessageW(picker, WM_KEYDOWN, VK_ESCAPE, 0);
  };
  EXPECT_EQ(menus().row_commands().ChooseIcon(folder, "", /*folder=*/true), "");
  KillTimer(nullptr, timer);
  EXPECT_EQ(g_picker_class, kFolderIconPickerClass);
  EXPECT_EQ(shownLight, light) << "the picker does not show the light panel colour";
  // Checked before the last comparison, which would mean nothing if both appearances had the same
  // surface colour.
  ASSERT_NE(dark, light) << "the dark appearance did not reach the shell";
  EXPECT_EQ(shownDark, dark) << "the picker kept the colours it opened with";
}

// Where the Space-area menu opened, on the screen.
constexpr POINT kMenuPoint{300, 200};

TEST_F(ShellMenuCommandsTest, TheSpaceAreasChangeIconSetsTheIconPickedForTheSpace) {
  IconRecordingOperations operations(coordinator_->space_operations_host());
  MakeShell(true, &operations);
  SpaceAreaMenuItem pick;
  pick.id = "area.changeIcon";
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, RunPickerStep);
  // The typed letters narrow the icons, Down moves to a result and Return chooses it. The test
  // expects this to end on the mail icon.
  g_picker_step = [](HWND picker) {
    SendMessageW(picker, WM_CHAR, L'm', 0);
    SendMessageW(picker, WM_CHAR, L'a', 0);
    SendMessageW(picker, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(picker, WM_KEYDOWN, VK_RETURN, 0);
  };
  EXPECT_TRUE(menus().spaces().RunAreaMenuCommand(pick, "home", kMenuPoint));
  KillTimer(nullptr, timer);
  // Shows that the picker came up and the step was taken; otherwise a missing icon could not be
  // told from a missing picker.
  EXPECT_EQ(g_picker_step, nullptr);
  EXPECT_EQ(operations.icons, std::vector<std::string>{"home ixo:ixo-icon-mail"});

  // Dismissed: no icon is set.
  operations.icons.clear();
  // A new timer is needed because the callback stops the one it was called by.
  const UINT_PTR again = SetTimer(nullptr, 0, 100, RunPickerStep);
  g_picker_step = [](HWND picker) { SendMessageW(picker, WM_KEYDOWN, VK_ESCAPE, 0); };
  EXPECT_TRUE(menus().spaces().RunAreaMenuCommand(pick, "home", kMenuPoint));
  KillTimer(nullptr, again);
  EXPECT_TRUE(operations.icons.empty());
}

// Where the strip shows the Space's pip, the picker opens centred on the pip,
// wherever the pointer is; without the strip it opens where the menu did.
TEST_F(ShellMenuCommandsTest, TheSpaceAreasChangeIconOpensThePickerAtTheSpacesPip) {
  IconRecordingOperations operations(coordinator_->space_operations_host());
  MakeShell(true, &operations);
  HWND hwnd = shell_->window_handle();
  // Room on every side of the strip: the picker is not pushed off the pip.
  SetWindowPos(hwnd, nullptr, 400, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  // Laid out afresh so that the pip rectangles read below are current.
  strip->Rebuild();
  RECT pip{};
  for (const SpacePip& p : strip->pips()) {
    if (p.id == "home") pip = p.rect;
  }
  ASSERT_LT(pip.left, pip.right) << "the strip shows no pip of the Space";
  // The pip is given in the window's client coordinates and the picker in screen ones. The two
  // points are the corners of the rectangle; this has to follow the move of the window above.
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&pip), 2);
  RECT window{};
  GetWindowRect(hwnd, &window);
  // With the pip on show the picker's middle is compared with centreX; without it the picker's
  // left and top edges are compared with the menu's point.
  const struct {
    const char* name;
    bool sidebarHidden;
    int centreX;  // where the picker's middle is
    bool fromPip;
  } cases[] = {
      {"the strip shows the pip", false, (pip.left + pip.right) / 2, true},
      {"no strip on screen", true, kMenuPoint.x, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shell_->SetSidebarHidden(c.sidebarHidden);
    // The pointer is put away from both expected places, so a picker that opened at the pointer
    // would fail either case.
    SetCursorPos(window.right - 20, window.bottom - 20);  // far from the strip and the menu
    SpaceAreaMenuItem pick;
    pick.id = "area.changeIcon";
    RECT picker_rect{};
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, RunPickerStep);
    // The rectangle is captured by reference to bring the result out of the step; the window and
    // the case are copied.
    g_picker_step = [&picker_rect, window, c](HWND picker) {
      GetWindowRect(picker, &picker_rect);
      RECT area{};
      // The area covers the window and the picker together, since the picker can reach beyond the
      // window's edge.
      UnionRect(&area, &window, &picker_rect);
      RedrawWindow(picker, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      // What the X server shows: Wine's own screen reads give the shell,
      // moved partly off the screen, as black.
      if (c.fromPip) {
        ixo_test::SaveXScreenAreaPng(area, ixo_test::ExeDir() + L"\\space_icon_picker_at_pip.png");
      }
      SendMessageW(picker, WM_KEYDOWN, VK_ESCAPE, 0);
    };
    EXPECT_TRUE(menus().spaces().RunAreaMenuCommand(pick, "home", kMenuPoint));
    KillTimer(nullptr, timer);
    // The rectangle stays empty when the step never ran, so a missing picker is reported as such
    // and not as a wrong position.
    ASSERT_LT(picker_rect.left, picker_rect.right) << "no picker came up";
    if (c.fromPip) {
      // Two pixels of play allow for the halves lost when the middles are computed in whole
      // numbers.
      EXPECT_NEAR((picker_rect.left + picker_rect.right) / 2, c.centreX, 2)
          << "the picker is not centred on the pip";
    } else {
      EXPECT_NEAR(picker_rect.left, kMenuPoint.x, 2) << "the picker is not at the menu's point";
      EXPECT_GE(picker_rect.top, kMenuPoint.y);
    }
  }
}

}  // namespace
}  // namespace ixo_client
