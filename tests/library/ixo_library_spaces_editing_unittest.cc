// The Library's Spaces editing over a shell window the coordinator made:
// picks of its menus reach the real Space manager and rows through the
// window's own interfaces, answered through real prompts, and are read back
// from the database file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/ixo_sqlite_tool.h"
#include "ixo_library_fixture.h"
#include "ixo_i18n.h"
#include "ixo_library_spaces_editing.h"
#include "ixo_prompt.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_space_manager_service.h"
#include "ixo_tab_rows.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// Flattens a menu into strings that compare as one list. The separator is tested first, then the
// submenu, so a separator gives "-", a submenu gives its label in brackets as UTF-8, and a plain
// entry gives its id.
std::vector<std::string> Ids(const std::vector<IxoMenuItem>& items) {
  std::vector<std::string> ids;
  for (const IxoMenuItem& item : items) {
    ids.push_back(item.separator ? "-" : item.submenu ? "[" + WideToUtf8(item.label) + "]"
                                                      : item.id);
  }
  return ids;
}

// Each summary starts on the profile "Default"; a test that needs another one sets it afterwards.
SpaceSummary Space(const std::string& id, const std::string& name, bool incognito = false) {
  SpaceSummary s;
  s.id = id;
  s.name = name;
  s.profile_id = "Default";
  s.incognito = incognito;
  return s;
}

TEST(IxoLibraryMenusTest, ItemMenusListTheirEntriesAndOnlyRealTargetSpaces) {
  // Of these five only two are valid targets for "own": the Space itself, the incognito one and
  // the one whose id starts with "agentspace-" are left out. "my-agentspace-x" has the same text
  // in the middle of its id and must stay.
  const std::vector<SpaceSummary> spaces = {
      Space("own", "Own"),       Space("other", "Other"),
      Space("space.incognito.1", "Private", /*incognito=*/true),
      Space("agentspace-42", "Agent"), Space("my-agentspace-x", "Kept")};
  SidebarRow bookmark;
  bookmark.id = "b";
  bookmark.url = "https://b.example/";
  SidebarRow folder;
  folder.id = "f";
  folder.isFolder = true;
  const std::wstring move = I18nString("library.spaces.moveToSpace");

  // A folder gets no Open entry and no move submenu, even though the list holds Spaces that a
  // bookmark could go to.
  EXPECT_EQ(Ids(LibraryItemMenu(folder, "own", &spaces)),
            (std::vector<std::string>{kLibEdit, kLibDelete}));
  const std::vector<IxoMenuItem> menu = LibraryItemMenu(bookmark, "own", &spaces);
  EXPECT_EQ(Ids(menu), (std::vector<std::string>{kLibOpen, kLibEdit,
                                                 "[" + WideToUtf8(move) + "]", kLibDelete}));
  EXPECT_TRUE(menu[0].isDefault);
  std::vector<std::string> targets;
  // Each child carries the same command id, with the target Space's id in its value. RunItemPick
  // is given a move in this form in the tests further down.
  for (const IxoMenuItem& t : menu[2].children) targets.push_back(t.id + ":" + t.value);
  EXPECT_EQ(targets, (std::vector<std::string>{"lib.move:other", "lib.move:my-agentspace-x"}));

  // Once the own Space and the agent Space are taken out no target is left, and the submenu is
  // then dropped altogether instead of standing there empty. A null list gives the same menu.
  const std::vector<SpaceSummary> alone = {Space("own", "Own"), Space("agentspace-1", "A")};
  EXPECT_EQ(Ids(LibraryItemMenu(bookmark, "own", &alone)),
            (std::vector<std::string>{kLibOpen, kLibEdit, kLibDelete}));
  EXPECT_EQ(Ids(LibraryItemMenu(bookmark, "own", nullptr)),
            (std::vector<std::string>{kLibOpen, kLibEdit, kLibDelete}));
}

TEST(IxoLibraryMenusTest, SpaceMenuMarksTheProfileAndDisablesWhatTheSpaceCannotDo) {
  SpaceSummary space = Space("s", "S");
  space.profile_id = "P2";
  // Each line is a profile id and a name split by a tab. "Bare" has no tab and serves as both id
  // and label, while the line with an empty id gives no entry, so four lines make three children.
  const std::vector<std::string> lines = {"Default\tPerson 1", "P2\tWork", "Bare", "\tNo id"};
  const struct {
    bool is_default;
    bool can_delete;
  } cases[] = {{false, true}, {true, false}};
  for (const auto& c : cases) {
    const std::vector<IxoMenuItem> menu = LibrarySpaceMenu(space, lines, c.is_default, c.can_delete);
    ASSERT_EQ(menu.size(), 6u);
    EXPECT_EQ(menu[0].id, kLibNewPin);
    EXPECT_EQ(menu[1].id, kLibNewBookmark);
    EXPECT_EQ(menu[2].id, kLibNewFolder);
    EXPECT_TRUE(menu[3].separator);
    ASSERT_TRUE(menu[4].submenu);
    // On the default Space the profile submenu is still present but disabled. The menu keeps its
    // six entries in both cases, which is what lets the checks use fixed positions.
    EXPECT_EQ(menu[4].enabled, !c.is_default);
    EXPECT_EQ(menu[5].id, kLibDeleteSpace);
    EXPECT_EQ(menu[5].enabled, c.can_delete);
    std::vector<std::string> profiles;
    for (const IxoMenuItem& p : menu[4].children) {
      // The star marks the checked entry. Only P2, the profile of the Space the menu was built
      // for, may carry it.
      profiles.push_back(p.value + "=" + WideToUtf8(p.label) + (p.checked ? "*" : ""));
    }
    EXPECT_EQ(profiles, (std::vector<std::string>{"Default=Person 1", "P2=Work*", "Bare=Bare"}));
  }
}

// What a person answers in the prompts, in order: the text typed (null:
// cancel).
struct PromptScript {
  // Holds bare pointers, so the texts must outlive the prompts that use them; the tests pass
  // string literals.
  std::vector<const wchar_t*> answers;
  // What each prompt held before the answer was typed in, or "<confirm>" for a prompt without a
  // text field.
  std::vector<std::wstring> shown;
  // Counts every prompt, including those past the end of the answers. A value of 0 after a pick
  // therefore proves that no prompt came up.
  size_t next = 0;
};

class IxoLibrarySpacesEditingTest : public LibraryShellTest {
 protected:
  void SetUp() override {
    LibraryShellTest::SetUp();
    host_ = std::make_unique<LibraryShellEditingHost>(*shell_, alive_);
    editing_ = std::make_unique<IxoLibrarySpacesEditing>(*host_, rows_, spaces_, expanded_);
    // The lambda captures nothing and gets its state through the context pointer. That pointer is
    // the address of script_, so Answer() can replace the contents between prompts without
    // registering the observer again.
    SetPromptObserverForTesting(
        [](IxoPrompt* prompt, void* context) {
          auto* s = static_cast<PromptScript*>(context);
          // A prompt the script has no answer for is cancelled, so an unexpected one cannot change
          // anything by accident.
          const wchar_t* answer = s->next < s->answers.size() ? s->answers[s->next] : nullptr;
          ++s->next;
          // The starting text is read before the answer overwrites it. A confirmation has no body
          // control, so there any answer that isn't null, such as "yes", only means that it is
          // accepted.
          if (HWND body = prompt->body_control()) {
            s->shown.push_back(ReadControlText(body));
            if (answer) SetWindowTextW(body, answer);
          } else {
            s->shown.push_back(L"<confirm>");
          }
          // The prompt ends with 0 when it is accepted and 1 when it is cancelled.
          prompt->Finish(answer ? 0 : 1);
        },
        &script_);
  }
  void TearDown() override {
    // The observer's context points into this fixture, so it has to be taken away before script_
    // is destroyed.
    SetPromptObserverForTesting(nullptr, nullptr);
    editing_.reset();
  }
  // Replaces the whole script, including the recorded texts and the counter. Checks on shown and
  // next therefore cover just the prompts since the last call.
  void Answer(std::vector<const wchar_t*> answers) {
    script_ = PromptScript{std::move(answers), {}, 0};
  }
  // For a profile pick the value is the profile id and the wide text its name; for a move the
  // value is the id of the target Space.
  static IxoMenuPick Pick(const char* id, const std::string& value = "",
                          const std::wstring& wide = L"") {
    IxoMenuPick pick;
    pick.id = id;
    pick.value = value;
    pick.wideValue = wide;
    return pick;
  }
  // Gives the stored order as names. a_ and b_ have to be filled in by the test before this is
  // called.
  std::vector<std::string> SpaceOrder() { return StoredOrder({space_, a_, b_}); }
  // Searches the top level of the Space's bookmark tree first and then its pinned tabs; a row
  // inside a folder is not found. A miss records a failure but still returns an empty row, so the
  // calling test carries on.
  SidebarRow RowOf(const std::string& space, const std::string& id) {
    for (const SidebarRow& r : rows_->FolderRowsOfSpace(space, "")) {
      if (r.id == id) return r;
    }
    for (const SidebarRow& r : rows_->PinnedRowsOfSpace(space)) {
      if (r.id == id) return r;
    }
    ADD_FAILURE() << "no row " << id << " in " << space;
    return {};
  }
  // Builds on a fresh list at each call, so it shows the state after a pick. An unknown id gives a
  // summary with an empty id.
  SpaceSummary Summary(const std::string& id) {
    for (const SpaceSummary& s : spaces_->AllSpaces()) {
      if (s.id == id) return s;
    }
    return {};
  }

  // Stands for the life of the view that the host works for. A test resets it to make the view go
  // away while editing_ itself still exists.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::unique_ptr<LibraryShellEditingHost> host_;
  // Handed to editing_ when it is built, so it is declared ahead of it and outlives it.
  LibraryExpandedFolders expanded_;
  std::unique_ptr<IxoLibrarySpacesEditing> editing_;
  PromptScript script_;
  std::string a_, b_;
};

TEST_F(IxoLibrarySpacesEditingTest, ItemPicksMoveEditAndDeleteTheStoredRows) {
  // Pinned tabs are shared by the Spaces of a profile: the target is another's.
  const std::string other = AddSpace("Other", "Default");
  const std::string bookmark =
      rows_->AddBookmarkToSpace(space_, "", "Docs", "https://docs.example/", false);
  const std::string pinned = rows_->AddPinnedToSpace(space_, "Mail", "https://mail.example/");
  const std::string folder = rows_->AddBookmarkToSpace(space_, "", "Stuff", "", true);
  ASSERT_FALSE(bookmark.empty());
  ASSERT_FALSE(pinned.empty());
  ASSERT_FALSE(folder.empty());

  editing_->RunItemPick(Pick(kLibMove, other), space_, /*pinned=*/false, RowOf(space_, bookmark));
  // Found by its address and not by its id, so the check doesn't depend on the row keeping its id
  // when it changes Space.
  EXPECT_EQ(DbOne("SELECT spaceId FROM tab WHERE url='https://docs.example/';"), other);

  editing_->RunItemPick(Pick(kLibMove, other), space_, /*pinned=*/true, RowOf(space_, pinned));
  // Pinned tabs are kept in per-Space lists: read back by the store, which
  // the read above opened again from the file.
  ASSERT_EQ(rows_->PinnedRowsOfSpace(other).size(), 1u);
  EXPECT_EQ(rows_->PinnedRowsOfSpace(other)[0].url, "https://mail.example/");
  for (const SidebarRow& r : rows_->PinnedRowsOfSpace(space_)) {
    EXPECT_NE(r.url, "https://mail.example/") << "still pinned in the first Space";
  }

  // A folder is renamed (the name trimmed); a cancelled prompt keeps it.
  Answer({L"  Projects  ", nullptr});
  editing_->RunItemPick(Pick(kLibEdit), space_, false, RowOf(space_, folder));
  editing_->RunItemPick(Pick(kLibEdit), space_, false, RowOf(space_, folder));
  ASSERT_EQ(script_.shown.size(), 2u);
  // The prompt opens with the folder's current title. The second prompt was cancelled, so the
  // title read next is still the one from the first.
  EXPECT_EQ(script_.shown[0], L"Stuff");
  EXPECT_EQ(DbOne("SELECT title FROM tab WHERE guid='" + folder + "';"), "Projects");

  // A bookmark's edit changes only its address, stored as entered; a blank
  // one changes nothing.
  std::string moved;
  // The moved bookmark is the one top-level row of the other Space, so whichever row the loop ends
  // on is the right one.
  for (const SidebarRow& r : rows_->FolderRowsOfSpace(other, "")) moved = r.id;
  ASSERT_FALSE(moved.empty());
  // The cases run in order on the same row, and each expects to be shown what the one before left
  // stored. The last keeps its trailing space, unlike a folder name, and the title stays "Docs"
  // throughout.
  const struct {
    const wchar_t* shown;  // in the prompt
    const wchar_t* typed;
    const char* stored;
  } edits[] = {
      {L"https://docs.example/", L"https://docs.example/v2", "https://docs.example/v2|Docs"},
      {L"https://docs.example/v2", L"   ", "https://docs.example/v2|Docs"},
      {L"https://docs.example/v2", L"https://docs.example/v3 ", "https://docs.example/v3 |Docs"}};
  for (const auto& edit : edits) {
    SCOPED_TRACE(WideToUtf8(edit.typed));
    Answer({edit.typed});
    editing_->RunItemPick(Pick(kLibEdit), other, false, RowOf(other, moved));
    ASSERT_EQ(script_.shown.size(), 1u);
    EXPECT_EQ(script_.shown[0], edit.shown);
    EXPECT_EQ(DbOne("SELECT url || '|' || title FROM tab WHERE guid='" + moved + "';"),
              edit.stored);
  }

  // The script is used up by now, so a prompt here would be cancelled and the row kept. The count
  // of 0 thus also shows that an item is deleted without asking.
  editing_->RunItemPick(Pick(kLibDelete), other, false, RowOf(other, moved));
  EXPECT_EQ(DbOne("SELECT count(*) FROM tab WHERE guid='" + moved + "';"), "0");
}

TEST_F(IxoLibrarySpacesEditingTest, AddCommandsTrimTheTextAndOpenTheParentOfANewFolder) {
  const std::string parent = rows_->AddBookmarkToSpace(space_, "", "Parent", "", true);
  ASSERT_FALSE(parent.empty());

  Answer({L"  https://news.example/  "});
  editing_->RunAddCommand(Pick(kLibNewBookmark), space_, "");
  // The prompt asks just for an address, so the trimmed address becomes the title as well.
  EXPECT_EQ(DbOne("SELECT title || '|' || url FROM tab WHERE url LIKE '%news%';"),
            "https://news.example/|https://news.example/");

  Answer({L"https://pin.example/"});
  editing_->RunAddCommand(Pick(kLibNewPin), space_, "");
  EXPECT_EQ(rows_->PinnedRowsOfSpace(space_).size(), 1u);

  Answer({L" Inner "});
  // Checked before the add, so that the open state found afterwards is known to come from the
  // command.
  EXPECT_FALSE(editing_->IsExpanded(space_, parent));
  editing_->RunAddCommand(Pick(kLibNewFolder), space_, parent);
  EXPECT_EQ(script_.shown[0], I18nString("common.bookmarkFolder.defaultName"));
  const std::vector<SidebarRow> inside = rows_->FolderRowsOfSpace(space_, parent);
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(inside[0].title, "Inner");
  EXPECT_TRUE(inside[0].isFolder);
  EXPECT_TRUE(editing_->IsExpanded(space_, parent));

  // Blank or cancelled: nothing is made.
  const std::string before = DbOne("SELECT count(*) FROM tab;");
  // The blank text goes to the bookmark command and the cancel to the folder command.
  Answer({L"   ", nullptr});
  editing_->RunAddCommand(Pick(kLibNewBookmark), space_, "");
  editing_->RunAddCommand(Pick(kLibNewFolder), space_, "");
  EXPECT_EQ(DbOne("SELECT count(*) FROM tab;"), before);

  // The view went away while the prompt ran: nothing is touched.
  Answer({L"https://late.example/"});
  // The prompt is still answered with a usable address, so the unchanged count can only be due to
  // the view being gone.
  alive_.reset();
  editing_->RunAddCommand(Pick(kLibNewBookmark), space_, "");
  EXPECT_EQ(DbOne("SELECT count(*) FROM tab;"), before);
}

TEST_F(IxoLibrarySpacesEditingTest, ACardDragMovesItsSpaceInTheStoredOrderButNotWhenDroppedOnItself) {
  // Both ids must be known before SpaceOrder() is used below.
  a_ = AddSpace("A");
  b_ = AddSpace("B");
  // The Library's cards: the user's Spaces, in the full list's order.
  std::vector<std::string> cards;
  for (const SpaceSummary& s : spaces_->AllSpaces()) {
    if (!IsLibraryHiddenSpace(s)) cards.push_back(s.id);
  }
  // The slots are looked up, not assumed, because the manager may list further Spaces beside these
  // three. All the test needs is that Work comes before B.
  const int work = static_cast<int>(std::find(cards.begin(), cards.end(), space_) - cards.begin());
  const int b = static_cast<int>(std::find(cards.begin(), cards.end(), b_) - cards.begin());
  ASSERT_LT(work, b);
  std::vector<int> committed;
  // The undragged order: the card at each slot is the one with the same index. That is why b can
  // serve below both as a card and as the slot it starts from.
  for (int i = 0; i < static_cast<int>(cards.size()); ++i) committed.push_back(i);
  ASSERT_EQ(SpaceOrder(), (std::vector<std::string>{"Work", "A", "B"}));

  // Dragged away and back again: dropped on itself, nothing moves.
  std::vector<int> display = committed;
  const int count = static_cast<int>(display.size());
  // One slot is 262 wide, so the first move takes B one slot to the left. An offset of 0 then aims
  // at its starting slot again, and both calls report a move.
  EXPECT_TRUE(MoveLibraryCard(&display, b, LibraryDragTargetSlot(-262, b, 262, count)));
  EXPECT_TRUE(MoveLibraryCard(&display, b, LibraryDragTargetSlot(0, b, 262, count)));
  EXPECT_EQ(display, committed);
  EXPECT_FALSE(editing_->CommitCardOrder(display, committed, cards, b, b));
  EXPECT_EQ(SpaceOrder(), (std::vector<std::string>{"Work", "A", "B"}));

  // B dragged left onto Work's slot goes before Work.
  EXPECT_TRUE(
      MoveLibraryCard(&display, b, LibraryDragTargetSlot(-262 * (b - work), b, 262, count)));
  EXPECT_TRUE(editing_->CommitCardOrder(display, committed, cards, b, b));
  EXPECT_EQ(SpaceOrder(), (std::vector<std::string>{"B", "Work", "A"}));
}

TEST_F(IxoLibrarySpacesEditingTest, DeletingTheShownSpaceMovesTheWindowToASpaceThatExists) {
  const std::string other = AddSpace("Other");
  ASSERT_EQ(shell_->CurrentSpaceId(), space_);
  ASSERT_TRUE(spaces_->CanDeleteSpace(space_));
  // The first answer cancels the confirmation; the second confirms.
  Answer({nullptr, L"yes"});
  editing_->RunSpacePick(Pick(kLibDeleteSpace), Summary(space_));
  // Lets posted work run first, so a deletion started in spite of the cancel would show up in the
  // next check.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_NE(manager_->FindSpace(space_), nullptr) << "cancelled";
  editing_->RunSpacePick(Pick(kLibDeleteSpace), Summary(space_));
  // The deletion need not be finished when the pick returns, so the test waits for the manager to
  // lose the Space before it reads the file.
  EXPECT_TRUE(ixo_test::WaitForState([&] { return manager_->FindSpace(space_) == nullptr; },
                                     "the Space to be deleted"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(script_.next, 2u);
  EXPECT_EQ(DbOne("SELECT count(*) FROM space WHERE spaceId='" + space_ + "';"), "0");
  // Any other Space will do, as long as the manager still knows it; the test doesn't fix which one
  // the window falls back to.
  const std::string now = shell_->CurrentSpaceId();
  EXPECT_NE(now, space_);
  EXPECT_NE(manager_->FindSpace(now), nullptr) << "the window shows " << now;
}

TEST_F(IxoLibrarySpacesEditingTest, TheProfileChangesOnlyAfterTheConfirmationAndNeverOnTheDefault) {
  const SpaceSummary work = Summary(space_);
  ASSERT_EQ(work.profile_id, "Profile 2");
  Answer({nullptr});
  editing_->RunSpacePick(Pick(kLibProfile, "Default", L"Person 1"), work);
  EXPECT_EQ(Summary(space_).profile_id, "Profile 2");
  ASSERT_EQ(script_.next, 1u);

  const std::string fallback = spaces_->DefaultSpaceId();
  // An accepting answer is kept ready, so a prompt that came up wrongly would be counted.
  Answer({L"yes"});
  editing_->RunSpacePick(Pick(kLibProfile, "Profile 2", L"Work"), Summary(fallback));
  EXPECT_EQ(script_.next, 0u) << "no confirmation on the default Space";

  // The profile the Space already has asks too; confirming it changes nothing.
  Answer({L"yes"});
  // The summary taken at the start still holds, because the one pick on this Space so far was
  // cancelled.
  editing_->RunSpacePick(Pick(kLibProfile, "Profile 2", L"Work"), work);
  EXPECT_EQ(script_.next, 1u) << "the current profile is confirmed like any other";
  EXPECT_EQ(Summary(space_).profile_id, "Profile 2");

  Answer({L"yes"});
  editing_->RunSpacePick(Pick(kLibProfile, "Default", L"Person 1"), work);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(Summary(space_).profile_id, "Default");
  EXPECT_EQ(DbOne("SELECT profileId FROM space WHERE spaceId='" + space_ + "';"), "Default");
}

TEST(IxoLibraryCardDragTest, TheDraggedCardAimsAtTheNearestSlotInsideTheStrip) {
  // The card starts at slot 1 of four, with slots 262 wide, so half a slot is 131. An exact half
  // rounds to the right: 131 gives slot 2, but -131 stays at 1 and -132 is needed for slot 0. Nine
  // slots either way are held to the ends, 3 and 0.
  const struct {
    int dx;
    int slot;
  } cases[] = {{5, 1},      {130, 1},  {131, 2},      {-131, 1},
               {-132, 0},   {262, 2},  {262 * 9, 3},  {-262 * 9, 0}};
  for (const auto& c : cases) EXPECT_EQ(LibraryDragTargetSlot(c.dx, 1, 262, 4), c.slot) << c.dx;
  EXPECT_EQ(LibraryDragTargetSlot(500, 0, 262, 0), 0) << "no cards";
}

TEST(IxoLibraryCardDragTest, ACardMovesToItsSlotAndTheOthersCloseUp) {
  std::vector<int> order = {0, 1, 2, 3};
  // The card is taken out, leaving 1, 2, 3, and put back at index 2, which gives 1, 2, 0, 3.
  ASSERT_TRUE(MoveLibraryCard(&order, 0, 2));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 0, 3}));
  EXPECT_EQ(LibraryCardSlot(order, 0), 2);
  // Each of these refusals must leave the order untouched. With four cards the last slot is 3, so
  // 4 is already outside.
  EXPECT_FALSE(MoveLibraryCard(&order, 0, 2)) << "already there";
  EXPECT_FALSE(MoveLibraryCard(&order, 7, 0)) << "not in the order";
  EXPECT_FALSE(MoveLibraryCard(&order, 1, 4)) << "outside the strip";
  EXPECT_EQ(order, (std::vector<int>{1, 2, 0, 3}));
}

}  // namespace
}  // namespace ixo_client
