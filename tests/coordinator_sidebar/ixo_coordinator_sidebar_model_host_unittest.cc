// The coordinator reached only through its sidebar model host interface, as
// the shell windows reach it: saved rows read back from the database file,
// tab bindings from the engine, undo entries from the window's stack.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ixo_saved_rows_fixture.h"
#include "ixo_split_member_id.h"
#include "ixo_tab_rows.h"

namespace ixo_client {
namespace {

// A tab's key carries its id as decimal text, so tab 7 becomes {kTab, "7"}.
SidebarItemKey TabKey(TabId tab) { return {SidebarItemKind::kTab, std::to_string(tab)}; }

class IxoCoordinatorSidebarModelHostTest : public IxoSavedRowsFixture {
 protected:
  SidebarModelHost& host() { return coordinator_->sidebar_model_host(); }
  std::vector<std::string> UndoLabels() {
    return coordinator_->space_undo().Labels(window_, false);
  }
  // Lists the URLs in the engine's tab order, so comparing two results also compares positions.
  // The window must exist, since the looked-up model is used without a check.
  std::vector<std::string> TabUrls() {
    std::vector<std::string> urls;
    for (const auto& tab : engine_->FindWindow(window_)->tabs) urls.push_back(tab.url);
    return urls;
  }
  // Takes the row from the store StoredRows() hands out, not from the coordinator's memory, so a
  // change that had not been written would not show. Empty when no row has this id; tests that
  // read a field straight from the result need the row to exist.
  std::optional<LocalStoreTabRow> Stored(const std::string& id) {
    auto store = StoredRows();
    return GetRow(*store, id);
  }
  // Sends an edit with an empty model and gives back the host's answer as it was before the
  // messages are pumped. The pump lets the engine's reports arrive, so that callers can check tabs
  // and undo entries at once.
  bool Edit(const SidebarEdit& edit) {
    SidebarModel model;
    const bool result = host().ApplySidebarEdit(kShell, edit, model);
    Pump();
    return result;
  }
};

struct SlotCase {
  const char* slots;
  std::function<void(SidebarModelHost&)> run;
};

TEST_F(IxoCoordinatorSidebarModelHostTest, EverySavedRowSlotChangesTheStoredRows) {
  // The cases share one fixture and run in this order, so rows added by an early case can still be
  // stored in later ones. Counts have to allow for that: the first four cases put their rows into
  // s1, which is why the fifth can expect exactly one bookmark in s2 after its copy.
  const std::vector<SlotCase> cases = {
      {"44 AddPinnedToSpace, 15 PinnedRowsOfWindow, 42 PinnedRowsOfSpace",
       [this](SidebarModelHost& h) {
         const std::string id = h.AddPinnedToSpace("s1", "P", "https://p.example/");
         ASSERT_FALSE(id.empty());
         const std::optional<LocalStoreTabRow> row = Stored(id);
         ASSERT_TRUE(row);
         EXPECT_EQ(row->kind, kItemPinnedTab);
         EXPECT_EQ(row->url, "https://p.example/");
         bool listed = false;
         for (const SidebarRow& r : h.PinnedRowsOfWindow(kShell)) listed |= r.id == id;
         EXPECT_TRUE(listed);
         EXPECT_EQ(h.PinnedRowsOfSpace("s1").size(), h.PinnedRowsOfWindow(kShell).size());
         EXPECT_TRUE(h.PinnedRowsOfSpace("s2").empty());
       }},
      {"30 AddFolderToWindow, 28 AddBookmarkToWindow, 26 FolderRowsOfWindow, 16 SavedItems",
       [this](SidebarModelHost& h) {
         const std::string folder = h.AddFolderToWindow(kShell, "", "F");
         const std::string mark = h.AddBookmarkToWindow(kShell, folder, "B", "https://b.example/");
         ASSERT_FALSE(folder.empty());
         ASSERT_FALSE(mark.empty());
         EXPECT_EQ(Stored(mark)->parentId, folder);
         const std::vector<SidebarRow> inside = h.FolderRowsOfWindow(kShell, folder);
         ASSERT_EQ(inside.size(), 1u);
         EXPECT_EQ(inside[0].url, "https://b.example/");
         EXPECT_EQ(h.FolderRowsOfSpace("s1", folder).size(), 1u);
         bool entry = false;
         for (const SavedItemEntry& e : h.SavedItemsOfWindow(kShell)) {
           if (e.id == mark) entry = e.parentId == folder && e.kind == 1;
         }
         EXPECT_TRUE(entry);
       }},
      {"40 SetSavedRowTitle, 33 SetSavedRowUrl, 32 SetSavedRowIcon, 39 SetSavedRowLayout",
       [this](SidebarModelHost& h) {
         const std::string id = h.AddPinnedToSpace("s1", "P", "https://p.example/");
         EXPECT_TRUE(h.SetSavedRowTitle(id, "Renamed"));
         EXPECT_TRUE(h.SetSavedRowUrl(id, "https://q.example/"));
         EXPECT_TRUE(h.SetSavedRowIcon(id, "star"));
         const std::optional<LocalStoreTabRow> row = Stored(id);
         ASSERT_TRUE(row);
         EXPECT_EQ(row->title, "Renamed");
         EXPECT_EQ(row->url, "https://q.example/");
         EXPECT_EQ(row->icon, "star");
         EXPECT_FALSE(h.SetSavedRowTitle("no-such-row", "X"));
       }},
      {"41 DuplicateSavedRow, 31 RemoveSavedRow",
       [this](SidebarModelHost& h) {
         const std::string id = h.AddBookmarkToSpace("s1", "", "D", "https://d.example/", false);
         const std::string copy = h.DuplicateSavedRow(id);
         ASSERT_FALSE(copy.empty());
         EXPECT_NE(copy, id);
         EXPECT_EQ(Stored(copy)->url, "https://d.example/");
         // Removing the original after the copy shows that the copy is a row of its own, which
         // does not go when its source does.
         h.RemoveSavedRow(id);
         EXPECT_FALSE(Stored(id));
         EXPECT_TRUE(Stored(copy));
       }},
      {"46 CopyOrMoveRowToSpace, 47 MovePinnedRowToSpace",
       [this](SidebarModelHost& h) {
         const std::string mark = h.AddBookmarkToSpace("s1", "", "M", "https://m.example/", false);
         EXPECT_TRUE(h.CopyOrMoveRowToSpace(mark, "s2", /*copy=*/true));
         EXPECT_EQ(Stored(mark)->spaceId, "s1") << "a copy leaves the row";
         EXPECT_EQ(h.FolderRowsOfSpace("s2", "").size(), 1u);
         const std::string pin = h.AddPinnedToSpace("s1", "P", "https://mp.example/");
         EXPECT_TRUE(h.MovePinnedRowToSpace(pin, "s2"));
         const std::vector<SidebarRow> moved = h.PinnedRowsOfSpace("s2");
         ASSERT_EQ(moved.size(), 1u);
         EXPECT_EQ(moved[0].url, "https://mp.example/");
         // Compared by URL rather than by the id in pin, so the check holds whether or not the
         // moved row keeps its id.
         for (const SidebarRow& r : h.PinnedRowsOfSpace("s1")) EXPECT_NE(r.url, moved[0].url);
       }},
      {"14 NoteRowOpened",
       [](SidebarModelHost& h) {
         const std::string id = h.AddBookmarkToSpace("s1", "", "O", "https://o.example/", false);
         h.NoteRowOpened(id);
         // Stays 0 if the row is not listed, so a missing row fails the check just as an unset
         // time does.
         int64_t opened = 0;
         for (const SidebarRow& r : h.FolderRowsOfWindow(kShell, "")) {
           if (r.id == id) opened = r.lastOpened;
         }
         EXPECT_GT(opened, 0);
       }},
      {"2 to 8 refuse: no reader or Folio saving in this build",
       [this](SidebarModelHost& h) {
         const std::vector<std::string> before = TabUrls();
         const TabId tab = FirstTab();
         const std::string url = before.empty() ? std::string() : before.front();
         EXPECT_FALSE(h.ReaderOfferable(tab, url));
         EXPECT_FALSE(h.IsReaderTab(tab, url));
         EXPECT_FALSE(h.CanSaveForLater(window_, tab));
         h.ToggleReader(tab, url, "sidebar");
         h.ToggleSidecar(window_, tab);
         h.SaveForLater(window_, tab);
         h.OpenFolioLibrary(kShell);
         Pump();
         EXPECT_EQ(TabUrls(), before);
         EXPECT_TRUE(h.SurfaceKindsByTab(window_).empty());
         EXPECT_EQ(h.ActiveSurfaceId(window_), 0);
         EXPECT_TRUE(h.SurfacesOfWindow(window_).empty());
       }},
  };
  // An ASSERT that fails inside a case returns from that lambda alone, so the remaining cases
  // still run; the trace names the failed one.
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.slots);
    c.run(host());
  }
}

TEST_F(IxoCoordinatorSidebarModelHostTest, APinAndItsRemovalBindAndUnbindTheTab) {
  const TabId tab = FirstTab();
  ASSERT_TRUE(Edit(SidebarMoveItem{TabKey(tab), {1, "", "", {}}}));
  const std::vector<SidebarRow> pinned = host().PinnedRowsOfWindow(kShell);
  ASSERT_EQ(pinned.size(), 1u);
  // The binding names a pane of the saved row, not just the row; a row with a single page has its
  // tab bound to pane 0.
  EXPECT_EQ(Binding(tab), SplitMemberIdAt(pinned[0].id, 0));
  ASSERT_FALSE(UndoLabels().empty());
  EXPECT_EQ(UndoLabels().back(), "spaceUndo.action.pinTab");
  host().RemoveSavedRow(pinned[0].id);
  EXPECT_EQ(Binding(tab), "");
  EXPECT_EQ(TabUrls().size(), 1u) << "the tab stays open";
}

// A duplicate takes the page a bookmark's one open tab shows; open in two tabs
// at once, the bookmark is copied as stored.
TEST_F(IxoCoordinatorSidebarModelHostTest, ADuplicateTakesTheLivePageOnlyFromTheOneTabOfEachPane) {
  const std::string id = host().AddBookmarkToSpace("s1", "", "Stored", "https://d.example/", false);
  ASSERT_FALSE(id.empty());
  // A tab showing the URL, bound to the bookmark's first pane.
  auto open_bound = [&](const std::string& url) {
    const TabId tab = OpenTab(url);
    engine_->SetTabBinding(window_, tab, SplitMemberIdAt(id, 0).c_str());
    coordinator_->window_cache().Refresh(engine_.get(), window_);
    return Binding(tab) == SplitMemberIdAt(id, 0);
  };
  ASSERT_TRUE(open_bound("https://d.example/moved-on"));
  const std::string from_live = host().DuplicateSavedRow(id);
  ASSERT_FALSE(from_live.empty());
  EXPECT_EQ(Stored(from_live)->url, "https://d.example/moved-on");

  // The tab bound above stays open, so two tabs now name pane 0 and there is no single live page
  // to copy. The duplicate gets the stored URL and neither tab's.
  ASSERT_TRUE(open_bound("https://d.example/elsewhere"));
  const std::string as_stored = host().DuplicateSavedRow(id);
  ASSERT_FALSE(as_stored.empty());
  EXPECT_EQ(Stored(as_stored)->url, "https://d.example/");
}

TEST_F(IxoCoordinatorSidebarModelHostTest, SpaceUndoSlotsMakeOneStepPerPairedBeginAndEnd) {
  // Later counts are relative to this depth: one more after the paired begin and end, back to it
  // after the undo, and unchanged by the lone end and the begin without a label.
  const size_t depth = UndoLabels().size();
  host().BeginSpaceUndo(kShell, "spaceUndo.action.pinTab", {});
  host().AddPinnedToSpace("s1", "A", "https://a1.example/");
  host().AddPinnedToSpace("s1", "B", "https://b1.example/");
  host().EndSpaceUndo(kShell);
  ASSERT_EQ(UndoLabels().size(), depth + 1) << "two changes, one step";
  EXPECT_EQ(UndoLabels().back(), "spaceUndo.action.pinTab");
  coordinator_->space_undo().Undo(window_);
  Pump();
  EXPECT_TRUE(host().PinnedRowsOfSpace("s1").empty()) << "the step takes both rows back";

  // An end without its begin, and a begin without a label, record nothing.
  host().EndSpaceUndo(kShell);
  host().BeginSpaceUndo(kShell, "", {});
  host().AddPinnedToSpace("s1", "C", "https://c1.example/");
  host().EndSpaceUndo(kShell);
  EXPECT_EQ(UndoLabels().size(), depth);
}

TEST_F(IxoCoordinatorSidebarModelHostTest, ClosingAnUnboundTabCanBeUndone) {
  const TabId second = OpenTab("https://second.example/");
  Pump();
  ASSERT_TRUE(Edit(SidebarCloseItem{TabKey(second), -1}));
  EXPECT_EQ(TabUrls(), std::vector<std::string>{"https://a.example/"});
  ASSERT_FALSE(UndoLabels().empty()) << "the close has its undo entry";
  EXPECT_EQ(UndoLabels().back(), "spaceUndo.action.closeTab");
  coordinator_->space_undo().Undo(window_);
  Pump();
  // The whole list is compared, so the reopened tab must also come back at its old place after the
  // first tab.
  EXPECT_EQ(TabUrls(), (std::vector<std::string>{"https://a.example/", "https://second.example/"}));
}

TEST_F(IxoCoordinatorSidebarModelHostTest, TheLastTabOfAnIncognitoSpaceEndsTheSpaceInstead) {
  const TabId tab = FirstTab();
  shell_->ends_incognito_on_close = true;
  // The edit answers true though the tab count stays at one, since the shell window took the close
  // over.
  EXPECT_TRUE(Edit(SidebarCloseItem{TabKey(tab), -1}));
  EXPECT_EQ(TabUrls().size(), 1u) << "the shell window ended the Space; no tab closed here";
  shell_->ends_incognito_on_close = false;
}

TEST_F(IxoCoordinatorSidebarModelHostTest, CopyingATabToAnotherSpaceKeepsItHere) {
  const TabId tab = OpenTab("https://copy.example/");
  Pump();
  EXPECT_TRUE(Edit(SidebarMoveItemToSpace{TabKey(tab), "s2", /*copy=*/true}));
  // Both forms, one item and a list, are tried in turn. The count of two is the fixture's own tab
  // and the one opened here, so a copy that took the tab away would leave one.
  EXPECT_EQ(TabUrls().size(), 2u);
  EXPECT_TRUE(Edit(SidebarMoveItemsToSpace{{TabKey(tab)}, "s2", /*copy=*/true}));
  EXPECT_EQ(TabUrls().size(), 2u);
}

TEST_F(IxoCoordinatorSidebarModelHostTest, AMoveToASpaceThatMovesNothingAnswersFalse) {
  const TabId tab = OpenTab("https://stay.example/");
  Pump();
  struct Case {
    const char* name;
    SidebarEdit edit;
  };
  // The window shows s1, so each of these targets is where the tab already is; a copy is refused
  // there just as a move is.
  const std::vector<Case> cases = {
      {"one tab into the Space it shows", SidebarMoveItemToSpace{TabKey(tab), "s1", false}},
      {"a selection into the Space it shows",
       SidebarMoveItemsToSpace{{TabKey(tab)}, "s1", false}},
      {"a copy into the Space it shows", SidebarMoveItemToSpace{TabKey(tab), "s1", true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Edit(c.edit));
    EXPECT_EQ(TabUrls().size(), 2u);
    EXPECT_TRUE(services_->routes.empty());
  }
  // An incognito window refuses to send its tabs into a normal Space.
  coordinator_->shell_table().Remove(kShell);
  shell_ = Shell(kShell, "space.incognito.1", window_, false, /*incognito=*/true);
  EXPECT_FALSE(Edit(SidebarMoveItemToSpace{TabKey(tab), "s2", false}));
  EXPECT_FALSE(Edit(SidebarMoveItemsToSpace{{TabKey(tab)}, "s2", false}));
  EXPECT_EQ(TabUrls().size(), 2u);
  EXPECT_TRUE(services_->routes.empty());
}

TEST_F(IxoCoordinatorSidebarModelHostTest, AWindowChangeRepairsATabBoundToAPinnedSplitsLinkedRow) {
  const std::vector<TabId> tabs = Split(1);
  const std::string pinned = coordinator_->saved_rows().SaveTabAsRow(kShell, tabs[0], tabs[1], false, "", -1,
                                                        /*bind=*/true);
  ASSERT_FALSE(pinned.empty());
  const LocalStoreItem* a = coordinator_->local_store().FindItem(pinned);
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(a->splitPartnerGuid) << "a pinned split keeps its second pane in a linked row";
  const LocalStoreItem* b = coordinator_->local_store().FindItem(*a->splitPartnerGuid);
  ASSERT_NE(b, nullptr);
  // The pair is ordered by index, then by guid when the indexes are equal: with indexes 4 and 5
  // the row at 4 is primary, with 4 and 4 the one with the smaller guid. Working it out here
  // avoids assuming that the id SaveTabAsRow returned is the primary row's.
  const bool a_first = a->idx < b->idx || (a->idx == b->idx && a->guid < b->guid);
  const std::string primary = a_first ? a->guid : b->guid;
  const std::string linked = a_first ? b->guid : a->guid;

  // The engine reports the binding change; that report repairs it.
  engine_->SetTabBinding(window_, tabs[1], SplitMemberIdAt(linked, 0).c_str());
  Pump();
  coordinator_->window_cache().Refresh(engine_.get(), window_);
  // Pane 0 of the linked row and pane 1 of the primary row stand for the same half of the split,
  // and the second form is the one the tab must end up with.
  EXPECT_EQ(Binding(tabs[1]), SplitMemberIdAt(primary, 1))
      << "the tab names the second pane of the primary row";
}

}  // namespace
}  // namespace ixo_client
