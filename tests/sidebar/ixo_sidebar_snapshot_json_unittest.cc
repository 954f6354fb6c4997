// The layout report: the rows of every band in order with their keys and
// rectangles, audio and mute boxes per pane, lift boxes only on the hovered
// split row, and the drag object.
#include "ixo_json_writer.h"
#include "ixo_sidebar_fixture.h"
#include "ixo_sidebar_input.h"
#include "ixo_sidebar_snapshot_json.h"
#include "ixo_stand_in_framework.h"

#include <gtest/gtest.h>

namespace ixo_sidebar_test {
namespace {

// Turns a report into text, so a test can compare the whole list with one literal such as "[]".
std::string Json(const base::ListValue& list) {
  std::string out;
  ixo_client::WriteJson(list, &out);
  return out;
}

class SidebarSnapshotJsonTest : public SidebarPassTest {
 protected:
  // Hides the base Refresh, which takes rectangles, so the base call has to be qualified. Each
  // test here lays out with the same vertical rectangles.
  void Refresh() { SidebarPassTest::Refresh(VerticalRects()); }
};

TEST_F(SidebarSnapshotJsonTest, EmptySidebarGivesEmptyRowsAndNoDrag) {
  Refresh();
  EXPECT_EQ(Json(SidebarLayoutSnapshotJson(state_, {})), "[]");
  // A default drag report gives an empty object, not one filled with default fields.
  EXPECT_TRUE(SidebarDropTargetJson({}).empty());
}

TEST_F(SidebarSnapshotJsonTest, RowsOfEveryBandInOrder) {
  actions_.AddPinned("P1", "mail", 0);
  actions_.AddBookmark("B1", "", "wiki", 0);
  // Tab 10 is bound to P1, so it shows up as the pinned cell and gets no row of its own in the
  // tabs band. Tabs 13, 14 and 16 share s3 and collapse into one split row.
  snapshot_.tabs = {SnapTab(10, 0, "mail", "P1"), SnapTab(11, 1, "alpha", "", "", "g1"),
                    SnapTab(13, 2, "a", "", "s3"), SnapTab(14, 3, "b", "", "s3"),
                    SnapTab(16, 4, "c", "", "s3")};
  snapshot_.tabs[1].flag5 = true;  // muted
  snapshot_.groups = {WindowSnapshotGroup{"g1", "Work", 2, false}};
  WindowSnapshotSplit split;
  split.split_id = "s3";
  split.pane_tabs = {13, 14, 16};
  snapshot_.splits = {split};
  Refresh();
  SidebarSnapshotContext context;
  context.spaceId = "space-a";
  base::ListValue rows = SidebarLayoutSnapshotJson(state_, context);
  std::vector<std::string> order;
  for (const base::Value& value : rows) {
    const base::DictValue* row = base::GetIfDict(&value);
    ASSERT_NE(row, nullptr);
    order.push_back(*row->FindString("band") + " " + *row->FindString("key"));
  }
  // The lookups by index below rely on this order: 0 is the pinned cell, 4 is tab 11 and 5 is the
  // split.
  EXPECT_EQ(order, (std::vector<std::string>{"pinned cell:P1", "bookmarks cell:B1",
                                             "spaceRoot space:space-a", "tabs group:g1",
                                             "tabs tab:11", "tabs split:s3"}));
  const base::DictValue* pinned = base::GetIfDict(&rows[0]);
  EXPECT_EQ(pinned->FindInt("tabId"), 10);
  EXPECT_EQ(pinned->FindInt("left"), 8);
  EXPECT_EQ(pinned->FindBool("siteDot"), false);
  const base::DictValue* tab = base::GetIfDict(&rows[4]);
  // Audio has one entry per pane: one for this plain tab, three for the split.
  EXPECT_EQ(tab->FindList("audio")->size(), 1u);
  EXPECT_EQ(*(*tab->FindList("audio"))[0].GetIfString(), "muted");
  EXPECT_EQ(tab->FindList("muteBoxes")->size(), 1u);
  // A row that is not a split leaves the key out altogether; it does not carry an empty list.
  EXPECT_EQ(tab->Find("paneTabIds"), nullptr);
  const base::DictValue* three = base::GetIfDict(&rows[5]);
  ASSERT_NE(three->FindList("paneTabIds"), nullptr);
  EXPECT_EQ(three->FindList("paneTabIds")->size(), 3u);
  EXPECT_EQ(three->FindList("audio")->size(), 3u);
  EXPECT_EQ(three->Find("liftBoxes"), nullptr);

  // Hovering the split row adds its lift boxes; a locked sidebar has none.
  const RECT r = state_.tabRows[1].rowRect;
  // The split is entry 1 of tabRows but entry 5 of the report, because tabRows leaves out the
  // group header and the other bands.
  ASSERT_TRUE(SetHoveredRow(state_, 1, POINT{r.left + 1, r.top + 1}, 96));
  rows = SidebarLayoutSnapshotJson(state_, context);
  // Assigning to rows replaced the values the earlier row pointers refer to, so the row is looked
  // up again.
  const base::DictValue* hovered = base::GetIfDict(&rows[5]);
  ASSERT_NE(hovered->FindList("liftBoxes"), nullptr);
  EXPECT_EQ(hovered->FindList("liftBoxes")->size(), 3u);
  EXPECT_EQ(hovered->FindInt("liftHotPane"), -1);
  // The hover is still set and no refresh runs, so the lock alone removes the boxes.
  state_.locked = true;
  rows = SidebarLayoutSnapshotJson(state_, context);
  EXPECT_EQ(base::GetIfDict(&rows[5])->Find("liftBoxes"), nullptr);
}

TEST_F(SidebarSnapshotJsonTest, DragReport) {
  SidebarDragReport drag;
  drag.started = true;
  drag.dragKind = 3;
  // Kind 3 is reported as "bookmark" even though the dragged key is a folder. F is the item being
  // dragged, G the folder it would drop into.
  drag.key = SidebarItemKey::Folder("F");
  drag.band = 3;
  drag.gapSlot = -1;
  drag.folderRow = 2;
  drag.dropIntoFolder = true;
  drag.dropFolderGuid = "G";
  base::DictValue json = SidebarDropTargetJson(drag);
  EXPECT_EQ(*json.FindString("kind"), "bookmark");
  EXPECT_EQ(*json.FindString("key"), "folder:F");
  EXPECT_EQ(*json.FindString("band"), "bookmarks");
  EXPECT_EQ(json.FindInt("folderRow"), 2);
  EXPECT_EQ(*json.FindString("dropFolder"), "G");
  // dropIntoFolder and the guid G stay set, so the empty dropFolder below follows from the changed
  // band and kind. Kind 9 is reported as "none".
  drag.band = 1;
  drag.dragKind = 9;
  json = SidebarDropTargetJson(drag);
  EXPECT_EQ(*json.FindString("kind"), "none");
  EXPECT_EQ(*json.FindString("dropFolder"), "");
}

}  // namespace
}  // namespace ixo_sidebar_test
