// Clearing and closing tabs through the coordinator against the stand-in
// engine: which tabs go, the records kept, the archive entries, the toast, and
// undo and redo through the shell window's Space undo putting the window back
// as it was (captured into clear_all_toast.png beside the test executable).
#include <algorithm>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "coordinator/ixo_coordinator_fixture.h"
#include "ixo_toast.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;
using ixo_framework::WindowSnapshot;
using ixo_framework::WindowSnapshotTab;

// The undo history files its entries under this shell id, while Undo, Redo and the clearing calls
// take the engine's window id, so the two ids must not be swapped in a check.
constexpr int64_t kShellId = 5;

class IxoCoordinatorClearingTest : public IxoCoordinatorWithWindowTest {
 protected:
  void SetUp() override {
    IxoCoordinatorWithWindowTest::SetUp();
    // Not hosted by the coordinator's arrival: the test gives it its shell window.
    window_ = engine_->OpenWindowForTesting(ixo_framework::kNotHosted, "Default", "Start",
                                            "https://start.example/");
    // The shell is tied to the engine window just opened, so that window has to exist first. The
    // Space id s1 given here is the one the archive entries are later expected to carry.
    shell_ = AddTestShellOver(*coordinator_, engine_.get(), kShellId, hwnd_, window_, "s1");
    start_ = engine_->FindWindow(window_)->tabs.front().id;
  }

  // Tests that rely on which tab the engine holds active call ActivateTab for the start tab after
  // their last AddTab, and do not count on opening a tab to leave the active one alone.
  TabId AddTab(const std::string& url) {
    TabId tab = 0;
    engine_->OpenTab(&tab, window_, url.c_str());
    return tab;
  }
  // url|title|group title|group colour of each engine tab, in order; "*" marks the active one.
  std::vector<std::string> EngineTabs() const {
    // Tab ids are left out on purpose: a tab reopened by undo gets a new id, and these strings
    // still compare equal when order, address, title, group and active mark are back. A collapsed
    // group adds "/c" after its colour, and a tab in no group ends with an empty last field. The
    // window must still be open in the engine, as the lookup is not checked for null.
    std::vector<std::string> out;
    const auto* w = engine_->FindWindow(window_);
    for (size_t i = 0; i < w->tabs.size(); ++i) {
      const auto& tab = w->tabs[i];
      std::string group;
      for (const auto& g : w->groups) {
        if (g.token == tab.group_token) {
          group = g.title + "/" + std::to_string(g.color) + (g.collapsed ? "/c" : "");
        }
      }
      out.push_back((i == w->active ? "*" : "") + tab.url + "|" + tab.title + "|" + group);
    }
    return out;
  }
  // Complements EngineTabs where identity matters, such as showing that the kept tabs are the very
  // same ones and not reopened copies. It too needs the engine window to be open.
  std::vector<TabId> EngineTabIds() const {
    std::vector<TabId> ids;
    for (const auto& tab : engine_->FindWindow(window_)->tabs) ids.push_back(tab.id);
    return ids;
  }
  // Null means that clearing holds no state for the window, which differs from a state whose
  // record list is empty: an undone clear leaves the latter, a closing window the former. The
  // pointer leads into the live map, so fetch it again after each action instead of keeping it.
  const ClearState* State() const {
    const auto& states = coordinator_->tab_clearing().state().clearStates;
    auto it = states.find(window_);
    return it == states.end() ? nullptr : &it->second;
  }
  // Compares the whole event text, so an event that carried a further field would not be counted.
  size_t Refused(const std::string& op) const {
    return static_cast<size_t>(
        std::count(engine_->events().begin(), engine_->events().end(),
                   "{\"event\":\"refused\",\"op\":\"" + op + "\"}"));
  }

  WindowId window_ = 0;
  TabId start_ = 0;
  TestShell* shell_ = nullptr;
};

// --- Which tabs are clearable ------------------------------------------------------------

struct Tab {
  // One row of a cached window in short form. The fields are filled by position, so {false, "",
  // "row-1"} is an inactive tab in no split with a binding, and {} is a plain inactive tab.
  bool active = false;
  std::string split;
  std::string binding;
  bool reader = false;
};

// Builds a window picture for the cache alone; the engine's tabs are not changed by it. The two
// lists are matched by index, so ids needs at least as many items as tabs, and surplus ids are
// ignored.
WindowSnapshot SnapshotOf(WindowId window, const std::vector<TabId>& ids,
                          const std::vector<Tab>& tabs) {
  WindowSnapshot snapshot;
  snapshot.window_id = window;
  std::map<std::string, ixo_framework::WindowSnapshotSplit> splits;
  for (size_t i = 0; i < tabs.size(); ++i) {
    WindowSnapshotTab tab;
    tab.tab_id = ids[i];
    tab.url = "https://t" + std::to_string(i) + ".example/";
    tab.active = tabs[i].active;
    tab.split_id = tabs[i].split;
    tab.tag = tabs[i].binding;
    tab.reader_surface = tabs[i].reader;
    snapshot.tabs.push_back(tab);
    if (!tab.split_id.empty()) {
      // The first pane of a split creates its entry and later panes join it in tab order, so two
      // tabs marked "t" become one split with two panes. The map also means that splits come out
      // sorted by their id, not by tab position.
      auto& split = splits[tab.split_id];
      split.split_id = tab.split_id;
      split.pane_tabs.push_back(tab.tab_id);
      split.ratio = 0.5;
    }
  }
  for (auto& [id, split] : splits) snapshot.splits.push_back(split);
  return snapshot;
}

// Something is clearable when at least one unit remains besides the active tab's own: a lone tab
// or a whole split. One bound pane protects its whole split, as the sixth case shows: the other
// pane is plain, yet nothing can be cleared.
TEST_F(IxoCoordinatorClearingTest, ClearableUnitsCountSplitsOnceAndSkipBoundAndReaderTabs) {
  const std::vector<TabId> ids = {start_, AddTab("https://a.example/"),
                                  AddTab("https://b.example/")};
  struct Case {
    const char* name;
    std::vector<Tab> tabs;
    bool can_clear;
  } cases[] = {
      {"only the active tab", {{true}}, false},
      {"one more tab", {{true}, {}}, true},
      {"the active tab's split partner", {{true, "s"}, {false, "s"}}, false},
      {"a split of two beside the active tab", {{true}, {false, "s"}, {false, "s"}}, true},
      {"a bound tab", {{true}, {false, "", "row-1"}}, false},
      {"a split holding a bound tab", {{true}, {false, "s", "row-1"}, {false, "s"}}, false},
      {"a reader surface", {{true}, {false, "", "", true}}, false},
  };
  for (const Case& c : cases) {
    // Each case overwrites the cached picture while the engine keeps its three tabs. The first
    // case expects false although the engine has two further tabs, so the answer has to come from
    // the cache.
    coordinator_->window_cache().Update(SnapshotOf(window_, ids, c.tabs));
    EXPECT_EQ(coordinator_->tab_clearing().CanClearTabs(window_), c.can_clear) << c.name;
  }
  EXPECT_FALSE(coordinator_->tab_clearing().CanClearTabs(window_ + 100))
      << "a window the cache lacks";
}

// The six tabs are a split "s" with the active tab, a bound tab, a plain tab and a split "t". The
// first three stay and the last three go, in one record.
TEST_F(IxoCoordinatorClearingTest, ClearAllKeepsTheActiveTabItsSplitPartnerAndBoundTabs) {
  const std::vector<TabId> ids = {start_,
                                  AddTab("https://partner.example/"),
                                  AddTab("https://bound.example/"),
                                  AddTab("https://plain.example/"),
                                  AddTab("https://left.example/"),
                                  AddTab("https://right.example/")};
  coordinator_->window_cache().Update(SnapshotOf(
      window_, ids,
      {{true, "s"}, {false, "s"}, {false, "", "row-1"}, {}, {false, "t"}, {false, "t"}}));
  coordinator_->tab_clearing().ClearAllTabs(window_, /*from_undo_redo=*/false);
  EXPECT_EQ(EngineTabIds(), (std::vector<TabId>{ids[0], ids[1], ids[2]}));
  ASSERT_NE(State(), nullptr);
  ASSERT_EQ(State()->records.size(), 1u);
  const ClearRecord& record = State()->records[0];
  EXPECT_EQ(record.kind, ClearKind::kClearAll);
  // The order covers all six tabs, the kept ones too, because a restore needs the kept tabs as
  // fixed points to put the reopened ones between.
  EXPECT_EQ(record.tabOrder, ids);
  EXPECT_EQ(record.closedTabIds, (std::set<TabId>{ids[3], ids[4], ids[5]}));
  // The engine's reports arrived within the call, so no close is still waiting to be confirmed.
  EXPECT_TRUE(record.pendingTabIds.empty());
  ASSERT_EQ(record.splits.size(), 1u) << "only the split whose panes all close";
  EXPECT_EQ(record.splits[0].split_id, "t");
}

// --- Closing given tabs ----------------------------------------------------------------

TEST_F(IxoCoordinatorClearingTest, ClosingPartOfASplitGoesTabByTabElseInOneStep) {
  const std::vector<TabId> ids = {start_, AddTab("https://a.example/"),
                                  AddTab("https://b.example/"), AddTab("https://c.example/")};
  coordinator_->window_cache().Update(
      SnapshotOf(window_, ids, {{true}, {false, "s"}, {false, "s"}, {}}));
  coordinator_->tab_clearing().CloseTabs(window_, {ids[1]}, /*from_undo_redo=*/false);
  EXPECT_EQ(Refused("CloseTabList"), 0u) << "half a split is never closed in one step";
  EXPECT_EQ(EngineTabIds(), (std::vector<TabId>{ids[0], ids[2], ids[3]}));

  // An engine that refuses the one step: the tabs then close one by one.
  engine_->RefuseOperationForTesting("CloseTabList", 1);
  // The two tabs can go in one step now: the other pane of "s" has already closed, so the list no
  // longer cuts a split in two.
  coordinator_->tab_clearing().CloseTabs(window_, {ids[2], ids[3]}, /*from_undo_redo=*/false);
  EXPECT_EQ(Refused("CloseTabList"), 1u) << "asked in one step first";
  EXPECT_EQ(EngineTabIds(), (std::vector<TabId>{ids[0]})) << "then one by one";
  // There is one record for each call, not for each tab: the second call closed two tabs one after
  // the other and still added a single record.
  ASSERT_EQ(State()->records.size(), 2u);
  EXPECT_EQ(State()->records[1].kind, ClearKind::kCloseTabs);
  // Labels come oldest first, and passing false asks for the entries that can be undone. The
  // wording follows the number of tabs closed: one gives closeTab, two give closeTabs.
  EXPECT_EQ(coordinator_->space_undo().history().Labels(kShellId, false),
            (std::vector<std::string>{"spaceUndo.action.closeTab",
                                      "spaceUndo.action.closeTabs"}));
  EXPECT_EQ(CurrentToast(), nullptr) << "closing tabs shows no clear-all toast";
}

// A record is made when the close is asked for, but counts as undoable only once the engine has
// reported the tabs gone. One that never got that far must not linger, or it would stand for a
// close that did not happen.
TEST_F(IxoCoordinatorClearingTest, ARecordTheEngineNeverCarriedOutIsDroppedByTheNext) {
  const TabId a = AddTab("https://a.example/");
  coordinator_->tab_clearing().CloseTabs(window_, {a + 100}, /*from_undo_redo=*/false);
  EXPECT_EQ(State(), nullptr) << "tabs the window lacks record nothing";
  // The cache lists a tab the engine no longer has: its close is never carried out.
  const TabId ghost = a + 50;
  coordinator_->window_cache().Update(SnapshotOf(window_, {start_, a, ghost}, {{true}, {}, {}}));
  // Ids are handed out by this counter. The ghost's close takes before + 1 and the close of tab a
  // takes before + 2, so the id checked below shows that the surviving record is the second one
  // and not the first one reused.
  const uint64_t before = coordinator_->tab_clearing().state().clearCounter;
  coordinator_->tab_clearing().CloseTabs(window_, {ghost}, /*from_undo_redo=*/false);
  ASSERT_EQ(State()->records.size(), 1u);
  EXPECT_FALSE(State()->records[0].undoable);
  coordinator_->tab_clearing().CloseTabs(window_, {a}, /*from_undo_redo=*/false);
  ASSERT_EQ(State()->records.size(), 1u) << "the record never carried out went";
  EXPECT_EQ(State()->records[0].id, before + 2);
  EXPECT_TRUE(State()->records[0].undoable);
  EXPECT_EQ(coordinator_->space_undo().history().Labels(kShellId, false),
            std::vector<std::string>{"spaceUndo.action.closeTab"})
      << "only the carried-out close can be undone";
}

// An engine whose reports lag its calls: a second action before the first is
// reported keeps the first one's undo step and archive entries.
TEST_F(IxoCoordinatorClearingTest, ASecondActionBeforeTheEngineReportsKeepsTheFirstOnes) {
  AddTab("https://a.example/");
  AddTab("https://b.example/");
  AddTab("https://c.example/");
  // The start tab has to be active, because the clear-all case keeps the active tab and the checks
  // expect the start tab to be the one left.
  ASSERT_TRUE(engine_->ActivateTab(window_, start_));
  const std::vector<std::string> before = EngineTabs();
  struct Case {
    const char* name;
    bool clear_all_second;
    std::vector<std::string> labels;
  } cases[] = {
      {"close, then close", false,
       {"spaceUndo.action.closeTab", "spaceUndo.action.closeTabs"}},
      {"close, then clear all", true, {"spaceUndo.action.closeTab", "tabs.clearAll.title"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The list of archived entries would otherwise still hold the first case's three. The undo
    // side needs no reset, since both entries of a round are undone before the next begins.
    services_->archived.clear();
    // Read anew in each round, because the undo at the end of the previous one reopened the tabs
    // under new ids.
    const std::vector<TabId> ids = EngineTabIds();
    ASSERT_EQ(ids.size(), 4u);
    // While held, the engine carries out calls but the coordinator hears nothing, so the second
    // action starts with the first one still unconfirmed.
    engine_->HoldWindowReportsForTesting(true);
    coordinator_->tab_clearing().CloseTabs(window_, {ids[1]}, /*from_undo_redo=*/false);
    if (c.clear_all_second) {
      coordinator_->tab_clearing().ClearAllTabs(window_, /*from_undo_redo=*/false);
    } else {
      coordinator_->tab_clearing().CloseTabs(window_, {ids[2], ids[3]}, /*from_undo_redo=*/false);
    }
    EXPECT_EQ(EngineTabIds(), std::vector<TabId>{start_}) << "the engine did both";
    // Letting go of the reports confirms both actions; only then can the undo entries and the
    // archive be checked.
    engine_->HoldWindowReportsForTesting(false);

    EXPECT_EQ(coordinator_->space_undo().history().Labels(kShellId, false), c.labels);
    std::vector<std::string> archived;
    for (const IxoTabArchiveRecord& entry : services_->archived) {
      archived.push_back(entry.members.at(0).url);
    }
    EXPECT_EQ(archived, (std::vector<std::string>{"https://a.example/", "https://b.example/",
                                                  "https://c.example/"}))
        << "each closed tab archived once";
    // Undo takes both back, the later first.
    coordinator_->space_undo().Undo(window_);
    // The later action closed two tabs, so undoing it brings the window from one tab to three;
    // undoing the first close then makes four.
    EXPECT_EQ(EngineTabIds().size(), 3u);
    coordinator_->space_undo().Undo(window_);
    std::vector<std::string> now = EngineTabs();
    std::vector<std::string> all = before;
    // Both lists are sorted, so this compares the set of tabs and not their positions. The active
    // mark is part of each text and is still checked.
    std::sort(now.begin(), now.end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(now, all);
  }
}

// --- The whole exchange: clear all, toast, archive, undo, redo --------------------------

TEST_F(IxoCoordinatorClearingTest, UndoOfAClearPutsTheWindowBackExactlyAndRemovesTheArchive) {
  const TabId bound = AddTab("https://bound.example/");
  const TabId docs = AddTab("https://docs.example/");
  const TabId mail = AddTab("https://mail.example/");
  const TabId blank = AddTab("");
  // The group's members are passed as a JSON array of tab ids: tabs 3 and 4 would give "[3,4]".
  const char* token = engine_->CreateTabGroup(
      window_, ("[" + std::to_string(docs) + "," + std::to_string(mail) + "]").c_str());
  ASSERT_NE(token, nullptr);
  const std::string group = token;
  ASSERT_TRUE(engine_->SetTabGroupTitle(window_, group.c_str(), "Work"));
  ASSERT_TRUE(engine_->SetTabGroupColor(window_, group.c_str(), "green"));
  // The binding is what makes clear-all pass over this tab; without it four tabs would close
  // instead of three.
  engine_->SetTabBinding(window_, bound, "row-1");
  ASSERT_TRUE(engine_->ActivateTab(window_, start_));
  const std::vector<std::string> before = EngineTabs();
  ASSERT_EQ(before.size(), 5u);
  ASSERT_TRUE(coordinator_->tab_clearing().CanClearTabs(window_));

  coordinator_->tab_clearing().ClearAllTabs(window_, /*from_undo_redo=*/false);
  EXPECT_EQ(EngineTabIds(), (std::vector<TabId>{start_, bound}));
  EXPECT_EQ(coordinator_->space_undo().history().Labels(kShellId, false),
            std::vector<std::string>{"tabs.clearAll.title"});
  EXPECT_TRUE(coordinator_->tab_clearing().state().confirmPending.empty());
  // The three are docs, mail and the blank tab. A tab without an address is archived as well, and
  // the two grouped tabs get separate entries.
  ASSERT_EQ(services_->archived.size(), 3u) << "one entry per closed tab";
  EXPECT_EQ(services_->archived[0].members[0].url, "https://docs.example/");
  EXPECT_EQ(services_->archived[0].spaceId, "s1");
  EXPECT_EQ(services_->archived[0].spaceName, "name s1");
  EXPECT_EQ(services_->archived[0].profileId, "Default");

  Toast* toast = CurrentToast();
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(GetWindow(toast->Hwnd(), GW_OWNER), hwnd_);
  EXPECT_EQ(toast->display_ms(), 10000u);
  EXPECT_TRUE(toast->has_action_button());
  ASSERT_TRUE(ixo_test::WaitUntilShownWhole(toast->Hwnd(), ixo_test::kStateWaitMs));
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  RECT area{};
  GetWindowRect(hwnd_, &area);
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(area, CurrentToast()->Hwnd(),
                                          ixo_test::ExeDir() + L"\\clear_all_toast.png"));

  // The toast's action undoes the clear.
  CurrentToast()->OnLButtonUp(0, POINT{});
  // A full comparison in order: positions, titles, the group with its title and colour, and the
  // active tab must all match the list taken before the clear.
  EXPECT_EQ(EngineTabs(), before);
  // The entries of the first and last closed tab are looked for. A clear that was undone must
  // leave nothing in the archive, or the same tabs would be both open and archived.
  EXPECT_TRUE(std::find(services_->steps.begin(), services_->steps.end(),
                        "archive-remove archived-1") != services_->steps.end());
  EXPECT_TRUE(std::find(services_->steps.begin(), services_->steps.end(),
                        "archive-remove archived-3") != services_->steps.end());
  ASSERT_NE(State(), nullptr);
  EXPECT_TRUE(State()->records.empty());
  EXPECT_TRUE(coordinator_->tab_clearing().state().archiveLinks.empty());
  // The pair is the number of undo entries, then of redo entries. Undo moved the clear from one
  // side to the other, so (1, 0) became (0, 1).
  EXPECT_EQ(coordinator_->space_undo().history().Depths(kShellId), std::make_pair(0, 1));
  // Index 2 is where docs stood, after the start and bound tabs. Its id has changed, so the redo
  // below cannot close tabs by the ids first recorded and has to find the reopened ones.
  EXPECT_NE(EngineTabIds()[2], docs) << "reopened tabs are new tabs";
  (void)blank;

  // Redo clears again without a toast or another undo entry; undo restores again.
  coordinator_->space_undo().Redo(window_);
  EXPECT_EQ(EngineTabIds(), (std::vector<TabId>{start_, bound}));
  EXPECT_EQ(CurrentToast(), nullptr);
  EXPECT_EQ(coordinator_->space_undo().history().Depths(kShellId), std::make_pair(1, 0));
  coordinator_->space_undo().Undo(window_);
  EXPECT_EQ(EngineTabs(), before);
}

// A closed tab reopened by undo, then closed and reopened again by an older
// entry's undo and redo, is closed under its newest id when the close is redone.
TEST_F(IxoCoordinatorClearingTest, RedoOfAClosedTabFollowsItThroughItsLaterReopening) {
  const TabId opened = AddTab("chrome://newtab/");
  ASSERT_TRUE(engine_->ActivateTab(window_, start_));
  // Files the older of the two entries. Undoing it closes the tab and redoing it opens the tab
  // again, which is how the tab gets yet another id between the close's undo and its redo.
  coordinator_->space_undo().RecordOpenedTab(window_, opened);
  coordinator_->tab_clearing().CloseTabs(window_, {opened}, /*from_undo_redo=*/false);
  ASSERT_EQ(coordinator_->space_undo().history().Labels(kShellId, false),
            (std::vector<std::string>{"spaceUndo.action.openTab", "spaceUndo.action.closeTab"}));
  ASSERT_EQ(EngineTabIds(), std::vector<TabId>{start_});

  // Traced: undoing the close reopens the tab, 2 tabs; undoing the open closes it, 1; redoing the
  // open brings it back under a further id, 2; redoing the close must hit that last id, 1. A redo
  // that used an earlier id would leave 2 tabs.
  const std::pair<bool, size_t> steps[] = {
      {false, 2}, {false, 1}, {true, 2}, {true, 1}};  // redo?, tabs afterwards
  for (const auto& [redo, tabs] : steps) {
    ASSERT_TRUE(redo ? coordinator_->space_undo().CanRedo(window_)
                     : coordinator_->space_undo().CanUndo(window_));
    if (redo) {
      coordinator_->space_undo().Redo(window_);
    } else {
      coordinator_->space_undo().Undo(window_);
    }
    EXPECT_EQ(EngineTabIds().size(), tabs);
  }
  EXPECT_EQ(EngineTabIds(), std::vector<TabId>{start_});
  // A failed redo would have dropped its entry.
  EXPECT_EQ(coordinator_->space_undo().history().Depths(kShellId), std::make_pair(2, 0));
}

// The toast may undo only its own clear. Undo takes the newest entry first, so once another entry
// lies on top, acting on the click would undo something the toast never spoke of.
TEST_F(IxoCoordinatorClearingTest, ToastActionAfterALaterUndoEntryDoesNothing) {
  AddTab("https://a.example/");
  AddTab("https://b.example/");
  ASSERT_TRUE(engine_->ActivateTab(window_, start_));
  coordinator_->tab_clearing().ClearAllTabs(window_, /*from_undo_redo=*/false);
  ASSERT_NE(CurrentToast(), nullptr);
  SpaceUndoSnapshot later;
  later.label = "later";
  // Any id that differs from the clear's own record would do; it marks the top entry as belonging
  // to something else.
  later.clearRecordId = 999;
  later.windowId = window_;
  coordinator_->space_undo().history().PushEntry(kShellId, std::move(later));
  CurrentToast()->OnLButtonUp(0, POINT{});
  EXPECT_EQ(EngineTabIds(), std::vector<TabId>{start_});
  // Both entries, the clear and the later one, are still there to undo, and nothing moved to the
  // redo side.
  EXPECT_EQ(coordinator_->space_undo().history().Depths(kShellId), std::make_pair(2, 0));
}

// The engine confirms a clear while the shell window is closing: the tabs
// go, but the window that is going files no undo entry.
TEST_F(IxoCoordinatorClearingTest, AClearConfirmedWhileTheWindowClosesFilesNoUndo) {
  AddTab("https://a.example/");
  AddTab("https://b.example/");
  ASSERT_TRUE(engine_->ActivateTab(window_, start_));
  // Set before the clear, so that the shell already counts as closing when the engine's
  // confirmation comes in.
  shell_->is_closing = true;
  coordinator_->tab_clearing().ClearAllTabs(window_, /*from_undo_redo=*/false);
  EXPECT_EQ(EngineTabIds(), std::vector<TabId>{start_});
  // The confirmation is still used up even though it files no entry; a leftover would keep waiting
  // for a window that is going away.
  EXPECT_TRUE(coordinator_->tab_clearing().state().confirmPending.empty());
  EXPECT_EQ(coordinator_->space_undo().history().Depths(kShellId), std::make_pair(0, 0));
}

// The restore state is set by hand here, and the fixture's own clock decides when it runs out, so
// no real waiting is needed.
TEST_F(IxoCoordinatorClearingTest, WhileRestoringNothingIsRecordedAndTheWindowCloseForgetsIt) {
  AddTab("https://a.example/");
  const TabId b = AddTab("https://b.example/");
  ASSERT_TRUE(engine_->ActivateTab(window_, start_));
  coordinator_->tab_clearing().ClearAllTabs(window_, /*from_undo_redo=*/false);
  // The accessor gives read-only state, and the cast lets the test switch the restore on. The
  // reference points into the state map and must not be used after the window closing below, which
  // erases the entry.
  ClearState& state = const_cast<ClearState&>(*State());
  state.restoring = true;
  state.restoreDeadline = now_ + kClearRestoreMs;
  EXPECT_TRUE(coordinator_->tab_clearing().IsRestoringTabs(window_));
  // The clear has left an entry that could be undone, so it is the running restore alone that
  // holds it back.
  EXPECT_FALSE(coordinator_->space_undo().CanUndo(window_)) << "undo waits for the restore";
  // The clock now stands exactly at the deadline, and that already counts as over: a restore runs
  // only while the time is below it.
  now_ += kClearRestoreMs;
  EXPECT_FALSE(coordinator_->tab_clearing().IsRestoringTabs(window_)) << "the deadline passed";
  (void)b;
  coordinator_->engine_events().OnBrowserWindowClosing(window_);
  EXPECT_EQ(State(), nullptr);
}

// --- The engine's restore request --------------------------------------------------------

TEST(IxoRestoreRequestTest, ListsNameKeptTabsByIdAndRecreateVanishedGroupsAndWholeSplits) {
  ClearRecord record;
  // Tabs 2 to 6 were closed and tab 1 is still open. Tab 9 is neither closed by this record nor in
  // the current window, so the request has to leave it out.
  record.tabOrder = {1, 2, 3, 4, 5, 6, 9};
  record.closedTabs = {{2, "", "Blank", "g-live", ""},
                       {3, "https://c/", "C", "g-gone", ""},
                       {4, "https://d/", "D", "", ""},
                       {5, "https://e/", "E", "", ""},
                       {6, "https://f/", "F", "", ""}};
  record.closedTabIds = {2, 3, 4, 5, 6};
  // Only g-live is still in the current window. It is named by its id, while g-gone has to be
  // described in full so that the engine can make it again.
  record.groups = {{"g-live", "Live", 1, false}, {"g-gone", "Gone", 9, true}};
  ixo_framework::WindowSnapshotSplit whole;
  whole.pane_tabs = {4, 5, 6};
  whole.fractions = {0.2, 0.3, 0.5};
  whole.primary_tab = 4;
  whole.secondary_tab = 5;
  whole.layout = 1;
  whole.ratio = 0.2;
  // Its first pane, tab 1, was not closed, so this split is not one to rebuild and must be missing
  // from the request.
  ixo_framework::WindowSnapshotSplit half;
  half.primary_tab = 1;
  half.secondary_tab = 2;
  half.ratio = 0.4;
  record.splits = {whole, half};
  WindowSnapshot current;
  current.tabs.resize(1);
  current.tabs[0].tab_id = 1;
  current.groups = {{"g-live", "Live", 1, false}};

  const RestoreRequestJson json = BuildRestoreRequest(record, current);
  // A tab that is still open is named by its number, a closed one by a key: its old id as text,
  // which groups and splits use to point at it. The empty address of tab 2 becomes about:blank.
  // The checks compare exact text, so the order of the JSON names counts too.
  EXPECT_EQ(json.tabs,
            R"([{"tabId":1},{"key":"2","title":"Blank","url":"about:blank"},)"
            R"({"key":"3","title":"C","url":"https://c/"},{"key":"4","title":"D","url":"https://d/"},)"
            R"({"key":"5","title":"E","url":"https://e/"},{"key":"6","title":"F","url":"https://f/"}])");
  EXPECT_EQ(json.groups, R"([{"id":"g-live","keys":["2"]},)"
                         R"({"collapsed":true,"color":"grey","keys":["3"],"title":"Gone"}])");
  // The layout value 1 is written as "horizontal", and the panes keep the order 4, 5, 6 that their
  // fractions belong to.
  EXPECT_EQ(json.splits,
            R"([{"fractions":[0.2,0.3,0.5],"keys":["4","5","6"],"layout":"horizontal",)"
            R"("primaryKey":"4","ratio":0.2,"secondaryKey":"5"}])");

  whole.fractions = {0.2, 0.8};  // one fraction short of the panes
  EXPECT_EQ(SplitFractionsOf(whole), (std::vector<double>{0.2, 0.8}));
  // The case before gives 0.2 and 0.8 whether the list or the ratio is used. Here they differ: two
  // fractions for three panes are set aside, and the ratio 0.25 gives 0.25 and 1 - 0.25 = 0.75.
  whole.fractions = {0.5, 0.5};
  whole.ratio = 0.25;
  EXPECT_EQ(SplitFractionsOf(whole), (std::vector<double>{0.25, 0.75}));
}

}  // namespace
}  // namespace ixo_client
