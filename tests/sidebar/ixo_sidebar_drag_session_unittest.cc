/*
 * Runs SidebarTabDrag from press to drop or cancel against a fake window and checks what it
 * targets, shows and edits. The constructor takes the item and the press point, Update moves the
 * pointer and starts the drag once it has gone far enough, and Drop or Cancel ends it. GeometryEnv
 * answers the session's questions from fixed rectangles and records its calls, so a test reads
 * results from both the drag and the environment. Time stands still unless a test adds to env.now,
 * and timers don't fire by themselves. A table test of SplitDropHintKey closes the code.
 */
#include "ixo_sidebar_drag_session.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ixo_client {
namespace {

// A sidebar of known geometry: the window sits at (100, 100) on screen;
// sidebar 0..240 wide with pinned cells, a bookmark tree and six tab rows;
// the page from x 240. Everything the session asks of its window is kept
// for the checks.
class GeometryEnv : public SidebarDragEnvironment, public SidebarDropView {
 public:
  // Stacks the areas from top to bottom: pinned cells at y 40 to 92, bookmark rows at 100 to 176,
  // tab rows at 210 to 438. The points and slots expected in the tests are worked out from these
  // numbers, so moving a row here changes what those points hit.
  GeometryEnv() {
    rects.sidebar = {0, 0, 240, 600};
    rects.content = {240, 0, 800, 600};
    rects.pinned = {8, 40, 232, 92};
    rects.bookmarks = {0, 100, 240, 176};
    for (int i = 0; i < 6; ++i) {
      SidebarRowGeometry row;
      row.key = SidebarItemKey::Tab(11 + i);
      row.rect = {0, 210 + 38 * i, 240, 248 + 38 * i};
      tabs.push_back(row);
      // The model gets the same six tabs in the same order as the rows, so an anchor read from the
      // geometry also names an entry of the model.
      SidebarTreeEntry entry;
      entry.key = row.key;
      entry.tabA = 11 + i;
      model.treeEntries.push_back(entry);
    }
    for (int i = 0; i < 2; ++i) {
      SidebarRowGeometry cell;
      cell.key = SidebarItemKey::Cell("p" + std::to_string(i));
      // 52 px wide with 4 px between: p0 spans 8 to 60 and p1 spans 64 to 116, which leaves x 62
      // in the gap between them.
      cell.rect = {8 + 56 * i, 40, 60 + 56 * i, 92};
      cells.push_back(cell);
      SidebarModelRow row;
      row.key = cell.key;
      row.guid = cell.key.id;
      model.pinnedRows.push_back(row);
    }
    // The folder and the bookmark exist as rows only. model.bookmarkRows stays empty unless a test
    // fills it, which matters to the placeholder tests.
    SidebarRowGeometry folder;
    folder.key = SidebarItemKey::Folder("f");
    folder.rect = {0, 100, 240, 138};
    folder.isFolder = true;
    bookmarks.push_back(folder);
    SidebarRowGeometry mark;
    mark.key = SidebarItemKey::Cell("b");
    mark.rect = {0, 138, 240, 176};
    bookmarks.push_back(mark);
    model.activeTabId = 11;
  }

  RECT WindowRect() override { return {100, 100, 900, 700}; }
  // Must agree with the top left corner of WindowRect, or points converted to the screen would no
  // longer lie where the window is.
  POINT ToScreen(POINT p) override { return {p.x + 100, p.y + 100}; }
  int Dpi() override { return 96; }
  POINT DragThreshold() override { return {4, 4}; }
  SidebarDragRects Rects() override { return rects; }
  bool TabsInStrip() override { return strip; }
  bool Incognito() override { return incognito; }
  std::string CurrentSpaceId() override { return spaceId; }
  const SidebarModel& Model() override { return model; }
  std::vector<SidebarRowGeometry> TabListRows() override { return tabs; }
  std::vector<SidebarRowGeometry> PinnedCells() override { return cells; }
  std::vector<SidebarRowGeometry> BookmarkRows() override { return bookmarks; }
  std::vector<SidebarDragGroupHeader> GroupHeaders() override { return groups; }
  // Starts at the pinned area's corner, so one-cell sizes reproduce the two cells of the
  // constructor. A larger size only advances the slot for what follows; the rectangle stays one
  // cell wide. Five sizes of 1 give a fifth cell at (8, 92) and (5 + 3) / 4 = 2 rows.
  std::vector<RECT> LayoutPinnedGrid(const std::vector<int>& sizes, int* rows) override {
    // Four cells to a row, 52 px each.
    std::vector<RECT> out;
    int slot = 0;
    for (int size : sizes) {
      out.push_back({8 + 56 * (slot % 4), 40 + 52 * (slot / 4), 60 + 56 * (slot % 4),
                     92 + 52 * (slot / 4)});
      slot += size;
    }
    *rows = (slot + 3) / 4;
    return out;
  }
  int PinnedGridRows() override { return 1; }
  void StripLimits(int* minLeft, int* rightLimit) override {
    *minLeft = 0;
    *rightLimit = 600;
  }
  // The map's key is a chip's left edge. A chip at 30 takes x 30 to 59 and y 570 to 599, so the
  // point (40, 580) hits it. On a miss the output is left untouched.
  bool ChipAt(POINT p, SidebarDragChip* out) override {
    for (const auto& [x, chip] : chips) {
      if (p.y >= 570 && p.y < 600 && p.x >= x && p.x < x + 30) {
        *out = chip;
        return true;
      }
    }
    return false;
  }
  // Not clamped to the number of chips: x 95 gives 3, the place after the last of the three.
  int StripInsertionIndex(POINT p) override { return p.x / 30; }
  std::vector<std::string> ChipSpaceIds() override { return {"s1", "s2", "s3"}; }
  int FirstChipOffset() override { return 0; }
  // Only notes the delay under the timer's id. A test that wants the timer to go off calls
  // HoverOpenFired itself, and KillTimer removes the entry so that a stopped timer can be told
  // from a running one.
  void SetTimer(int id, int ms) override { timers[id] = ms; }
  void KillTimer(int id) override { timers.erase(id); }
  void Invalidate() override { ++invalidations; }
  void RefreshSidebar() override { ++refreshes; }
  void ExpandGroup(const std::string& id) override { expanded.push_back(id); }
  void OpenFolder(const std::string& guid) override { opened.push_back(guid); }
  void SetCapture(bool captured) override { this->captured = captured; }
  bool OtherShellUnder(POINT) override { return otherShell; }
  void ShowBadge(POINT, const std::wstring& text) override { badge = text; }
  // A marker of its own, so a hidden badge differs from one that was never shown or was given an
  // empty text.
  void HideBadge() override { badge = L"<hidden>"; }
  std::wstring SplitHint(int zone, int) override { return L"hint " + std::to_wstring(zone); }
  // The image string follows the picture's life: "none" before a drag, "live" while it runs, then
  // "slid back" or "destroyed" depending on how it ended.
  void StartDragImage(const SidebarItemKey&, POINT, int count) override {
    image = "live";
    imageCount = count;
  }
  bool DragImageLive() override { return image == "live"; }
  void SlideBackDragImage() override { image = "slid back"; }
  void DestroyDragImage() override { image = "destroyed"; }
  // Splits the page at x 400 into zones 1 and 2 and never reports an existing split as the target.
  // It keeps withTab, which lets a test see which tab the split was offered with.
  int SplitZoneAt(POINT p, int withTab, bool, bool* target, std::string* id, int* index) override {
    splitWith = withTab;
    *target = false;
    *index = -1;
    return p.x < 400 ? 1 : 2;
  }
  void HideSplitCards() override {}
  // Without an engine no drop here splits.
  std::string CreateOrderedSplit(ixo_framework::WindowId, int32_t, int32_t, const std::string&,
                                 int32_t) override {
    return std::string();
  }
  // No drop here lands on a split's pane.
  void ReplaceSplitPaneTab(ixo_framework::WindowId, int32_t, int32_t) override {}
  // Hands out this object as the view and a pointer to its own model, so the edits of a drop land
  // in the same records the tests read.
  SidebarDropContext DropContext() override {
    SidebarDropContext c;
    c.view = this;
    c.model = &model;
    return c;
  }
  // The animation clock. A step of 500 is enough for the rows to reach their final offsets, which
  // lets tests compare exact values.
  uint64_t NowMs() override { return now; }
  bool ShowsSavedAreas() override { return savedAreas; }
  void ShowDropPlaceholders(bool pinned, bool marks) override {
    placeholders.push_back({pinned, marks});
  }

  // Accepts the edit without changing the model, so several edits of one drop are all computed
  // against the order the test set up.
  bool ApplyMove(const SidebarEdit& edit) override {
    edits.push_back(edit);
    return true;
  }
  void BeginUndo(const std::string& label) override { undo.push_back("begin " + label); }
  void EndUndo() override { undo.push_back("end"); }
  void ClearMultiSelection() override { ++selectionClears; }
  void ToggleFolder(const std::string& guid) override { toggled.push_back(guid); }
  void StartLanding(const SidebarItemKey&, int) override {}
  void ClearLanding() override {}

  SidebarDragRects rects;
  std::vector<SidebarRowGeometry> tabs, cells, bookmarks;
  std::vector<SidebarDragGroupHeader> groups;
  std::map<int, SidebarDragChip> chips;
  SidebarModel model;
  bool strip = false;
  bool incognito = false;
  bool otherShell = false;
  std::string spaceId = "s1";
  std::map<int, int> timers;
  int invalidations = 0;
  int refreshes = 0;
  std::vector<std::string> expanded, opened, toggled, undo;
  bool captured = false;
  std::wstring badge;
  int splitWith = 0;  // The tab the last split zone was weighed for.
  std::string image = "none";
  // -1 means no drag image was started, since a drag of a single item passes 0.
  int imageCount = -1;
  uint64_t now = 1000;
  bool savedAreas = true;
  std::vector<std::pair<bool, bool>> placeholders;
  std::vector<SidebarEdit> edits;
  int selectionClears = 0;
};

const SidebarItemKey kTab13 = SidebarItemKey::Tab(13);

// The fake threshold is 4 px. Three pixels on both axes at once stay a press, while four on one
// axis start the drag, in either direction. Capture and the drag image must come with the start
// and not before.
TEST(SidebarTabDragTest, ThresholdIsReachedAtEitherSystemDistance) {
  struct Case {
    POINT to;
    bool dragging;
  } cases[] = {{{53, 353}, false}, {{47, 347}, false}, {{54, 350}, true},
               {{50, 346}, true},  {{46, 350}, true}};
  for (const Case& c : cases) {
    // Declared before the drag, which works on it by reference, so it is destroyed after the drag.
    GeometryEnv env;
    SidebarTabDrag drag(env, kTab13, {50, 350});
    drag.Update(c.to);
    EXPECT_EQ(drag.dragging(), c.dragging) << c.to.x << "," << c.to.y;
    EXPECT_EQ(env.captured, c.dragging);
    EXPECT_EQ(env.image, c.dragging ? "live" : "none");
    EXPECT_EQ(env.imageCount, c.dragging ? 0 : -1);
  }
}

// The pointer travels 100 px on both axes, far past the threshold, so only the kind of item can
// keep the drag from starting.
TEST(SidebarTabDragTest, ItemsOfNoDraggableKindStayInert) {
  GeometryEnv env;
  SidebarTabDrag drag(env, SidebarItemKey::Group("g"), {50, 350});
  drag.Update({150, 450});
  EXPECT_FALSE(drag.dragging());
  EXPECT_EQ(drag.source(), DragSourceKind::kNone);
}

// One pointer position with the band and badge text it should give. The strip flag puts the tabs
// into the horizontal strip.
struct BandCase {
  const char* name;
  SidebarItemKey item;
  POINT at;
  DropBand band;
  const wchar_t* label;
  bool strip = false;
};

// The page starts at x 240 and y 0. Points 10 px inside its left or top edge give no band, while
// (300, 300) lies deep enough for a split. A folder keeps the bookmarks band even over pins and
// tabs, as it can't become either.
TEST(SidebarTabDragTest, BandsAndLabelsFollowThePointer) {
  const SidebarItemKey pin = SidebarItemKey::Cell("p0");
  const SidebarItemKey mark = SidebarItemKey::Cell("b");
  const SidebarItemKey folder = SidebarItemKey::Folder("f");
  const BandCase cases[] = {
      {"tab over tabs", kTab13, {100, 400}, DropBand::kTabs, L"Move"},
      {"tab over pins", kTab13, {30, 60}, DropBand::kPins, L"Pin"},
      {"tab over bookmarks", kTab13, {30, 150}, DropBand::kBookmarks, L"Bookmark"},
      {"tab outside", kTab13, {-150, 300}, DropBand::kOutside, L"New window"},
      {"tab on the page", kTab13, {300, 300}, DropBand::kContent, L"Split left"},
      {"tab near the page's left edge", kTab13, {250, 300}, DropBand::kNone, L""},
      {"tab near the page's top edge", kTab13, {500, 10}, DropBand::kNone, L""},
      {"pin over tabs", pin, {100, 400}, DropBand::kTabs, L"Unpin"},
      {"pin over pins", pin, {150, 60}, DropBand::kPins, L"Move"},
      {"bookmark over tabs", mark, {100, 400}, DropBand::kTabs, L"Open as tab"},
      {"bookmark over bookmarks", mark, {30, 120}, DropBand::kBookmarks, L"Move"},
      {"folder over tabs stays in the tree", folder, {100, 400}, DropBand::kBookmarks, L"Move"},
      {"folder over pins stays in the tree", folder, {30, 60}, DropBand::kBookmarks, L"Move"},
      {"strip mode makes every sidebar point tabs", kTab13, {30, 60}, DropBand::kTabs, L"Move",
       true},
  };
  for (const BandCase& c : cases) {
    GeometryEnv env;
    env.strip = c.strip;
    SidebarTabDrag drag(env, c.item, {50, 350});
    // Starts the drag over the tab rows first, so the second move tests a change of band within a
    // running drag.
    drag.Update({50, 380});
    drag.Update(c.at);
    EXPECT_EQ(drag.band(), c.band) << c.name;
    EXPECT_EQ(env.badge, c.label) << c.name;
  }
}

// The page's cards offer a split with the tab that was active at the press,
// the tab the drop splits with, even when another became active meanwhile.
TEST(SidebarTabDragTest, ThePagesCardsSplitWithTheTabActiveAtThePress) {
  GeometryEnv env;
  SidebarTabDrag drag(env, kTab13, {50, 350});
  drag.Update({50, 380});
  // Changed after the press: a session that looked up the active tab again at this point would
  // offer tab 14.
  env.model.activeTabId = 14;
  drag.Update({300, 300});
  ASSERT_EQ(drag.band(), DropBand::kContent);
  EXPECT_EQ(env.splitWith, 11);
}

TEST(SidebarTabDragTest, OutsideLabelNamesAnotherWindowUnderThePointer) {
  GeometryEnv env;
  env.otherShell = true;
  SidebarTabDrag drag(env, kTab13, {50, 350});
  drag.Update({-150, 300});
  EXPECT_EQ(env.badge, L"Move to window");
}

// The fifth row spans 362 to 400, so y 392 is past its middle at 381 and gives slot 5, anchored on
// tab 16. The folder spans 100 to 138: y 103 is in its upper third and means before it, y 115 is
// in the middle band and means into it. A drop into a folder has no gap, so its slot is -1 and
// folderRow names the row instead.
TEST(SidebarTabDragTest, TargetsInTheListGridAndTree) {
  struct Case {
    const char* name;
    SidebarItemKey item;
    POINT at;
    int slot;
    int area;
    SidebarItemKey anchor;
    int folderRow;
  } cases[] = {
      // Over the lower half of the fifth row: the slot after it.
      {"tab down the list", kTab13, {100, 210 + 38 * 4 + 30}, 5, kDropTargetTabList,
       SidebarItemKey::Tab(16), -1},
      {"tab to the top of the list", kTab13, {100, 212}, 0, kDropTargetTabList,
       SidebarItemKey::Tab(11), -1},
      {"tab between the pinned cells", kTab13, {62, 60}, 1, kDropTargetPinned,
       SidebarItemKey::Cell("p1"), -1},
      {"tab into the closed folder", kTab13, {100, 115}, -1, kDropTargetBookmarks, {}, 0},
      {"tab before the folder", kTab13, {100, 103}, 0, kDropTargetBookmarks,
       SidebarItemKey::Folder("f"), -1},
  };
  for (const auto& c : cases) {
    GeometryEnv env;
    SidebarTabDrag drag(env, c.item, {50, 300});
    // One move both passes the threshold and sets the target, so a fast first move must not lose
    // its target.
    drag.Update(c.at);
    ASSERT_TRUE(drag.hasTarget()) << c.name;
    EXPECT_EQ(drag.gapSlot(), c.slot) << c.name;
    EXPECT_EQ(drag.placement().targetKind, c.area) << c.name;
    EXPECT_EQ(drag.placement().anchorKey, c.anchor) << c.name;
    EXPECT_EQ(drag.folderRow(), c.folderRow) << c.name;
  }
}

// An incognito window may send its tab only to an incognito Space here, told by the id's prefix.
// The current Space and an agent Space are refused as well, and a refused chip leaves
// targetSpaceId empty.
TEST(SidebarTabDragTest, SpaceChipsAreTargetsUnlessCurrentAgentOrNotIncognito) {
  struct Case {
    const char* name;
    SidebarDragChip chip;
    bool incognito;
    bool target;
  } cases[] = {
      {"another Space", {"s2", L"Work", false}, false, true},
      {"the current Space", {"s1", L"Home", false}, false, false},
      {"an agent Space", {"s3", L"Agent", true}, false, false},
      {"a normal Space from incognito", {"s2", L"Work", false}, true, false},
      {"an incognito Space from incognito", {"space.incognito.two", L"Private", false}, true,
       true},
  };
  for (const auto& c : cases) {
    GeometryEnv env;
    env.incognito = c.incognito;
    env.chips[30] = c.chip;
    SidebarTabDrag drag(env, kTab13, {100, 300});
    // Opens a gap in the list first, with tab 14 moving up by one row, so the check after the chip
    // is reached shows that the gap really closes.
    drag.Update({100, 400});
    ASSERT_NE(drag.gapSlot(), -1);
    drag.Update({40, 580});
    EXPECT_EQ(drag.targetSpaceId(), c.target ? c.chip.spaceId : "") << c.name;
    if (c.target) {
      EXPECT_EQ(drag.band(), DropBand::kNone) << c.name;
      EXPECT_EQ(env.badge, L"Move to " + c.chip.name) << c.name;
      // The rows return to rest while a chip is the target.
      EXPECT_EQ(drag.gapSlot(), -1) << c.name;
      env.now += 500;
      EXPECT_EQ(drag.TabOffset(14), 0.0) << c.name;
    }
  }
}

// The whole drag is one move from the list to the chip. The chip wins over the list, and the edit
// is a move to the Space and not a copy.
TEST(SidebarTabDragTest, DropOnAChipMovesTheTabToThatSpace) {
  GeometryEnv env;
  env.chips[30] = {"s2", L"Work", false};
  SidebarTabDrag drag(env, kTab13, {100, 300});
  drag.Update({40, 580});
  EXPECT_TRUE(drag.Drop());
  ASSERT_EQ(env.edits.size(), 1u);
  const auto* move = std::get_if<SidebarMoveItemToSpace>(&env.edits[0]);
  ASSERT_TRUE(move);
  EXPECT_EQ(move->item, kTab13);
  EXPECT_EQ(move->spaceId, "s2");
  EXPECT_FALSE(move->copy);
}

// The header lies at 180 to 208, above the first tab row. Leaving it before the timer fires must
// drop both the pending row and the timer, or the group would open after the pointer has gone.
TEST(SidebarTabDragTest, HoverOpenWaitsOnACollapsedGroupAndRestartsOnAnotherRow) {
  GeometryEnv env;
  env.groups.push_back({"g1", {0, 180, 240, 208}, true});
  SidebarTabDrag drag(env, kTab13, {100, 300});
  drag.Update({100, 190});
  EXPECT_EQ(drag.hoverOpen(), SidebarItemKey::Group("g1"));
  EXPECT_EQ(env.timers[kHoverOpenTimerId], kHoverOpenDelayMs);
  drag.Update({100, 400});
  EXPECT_TRUE(drag.hoverOpen().is_none());
  EXPECT_EQ(env.timers.count(kHoverOpenTimerId), 0u);
  drag.Update({100, 190});
  // Stands in for the window's timer message. The group was hovered twice but opens once, as the
  // first wait was cut short.
  drag.HoverOpenFired();
  EXPECT_EQ(env.expanded, std::vector<std::string>{"g1"});
}

// y 115 is in the folder's middle band. Opening adds rows under the folder, so the sidebar has to
// be refreshed before the next target is read.
TEST(SidebarTabDragTest, HoverOpenOpensAClosedFolder) {
  GeometryEnv env;
  SidebarTabDrag drag(env, kTab13, {100, 300});
  drag.Update({100, 115});
  EXPECT_EQ(drag.hoverOpen(), SidebarItemKey::Folder("f"));
  drag.HoverOpenFired();
  EXPECT_EQ(env.opened, std::vector<std::string>{"f"});
  EXPECT_GE(env.refreshes, 1);
}

TEST(SidebarTabDragTest, EmptyAreasAreRevealedAsDropZones) {
  {
    // No bookmarks: a tab drag shows the bookmarks drop area at once.
    GeometryEnv env;
    env.bookmarks.clear();
    SidebarTabDrag drag(env, kTab13, {100, 300});
    drag.Update({100, 250});
    // The pair is pins, then bookmarks. The pinned cells are there, so only the bookmarks area
    // asks for a placeholder.
    EXPECT_EQ(env.placeholders, (std::vector<std::pair<bool, bool>>{{false, true}}));
    drag.Cancel();
    // Cancel must take the placeholders down again, or an empty drop area would stay in the
    // sidebar after the drag.
    EXPECT_EQ(env.placeholders.back(), std::make_pair(false, false));
  }
  {
    // An empty pinned grid opens once the pointer goes above it.
    GeometryEnv env;
    env.cells.clear();
    env.model.pinnedRows.clear();
    // One row in the model is enough to keep the bookmarks area from counting as empty, which
    // leaves the pinned grid as the only candidate.
    env.model.bookmarkRows.push_back({});
    SidebarTabDrag drag(env, kTab13, {100, 300});
    drag.Update({100, 250});
    EXPECT_FALSE(drag.pinsRevealed());
    // y 20 is above the pinned area's top at 40.
    drag.Update({100, 20});
    EXPECT_TRUE(drag.pinsRevealed());
    drag.Update({100, 250});
    // Still a single call after the pointer came back down: the revealed grid isn't taken away
    // during the drag, which would shift the rows under the pointer.
    EXPECT_EQ(env.placeholders, (std::vector<std::pair<bool, bool>>{{true, false}}));
  }
  {
    // Not for a folder, in an incognito window, where the areas are not
    // shown, or for an incognito Space a regular window shows.
    for (int i = 0; i < 4; ++i) {
      // Both areas are empty in each round, so a placeholder would appear if the one condition set
      // for that round didn't prevent it.
      GeometryEnv env;
      env.cells.clear();
      env.bookmarks.clear();
      env.model.pinnedRows.clear();
      env.incognito = i == 1;
      env.savedAreas = i != 2;
      if (i == 3) env.spaceId = "space.incognito.private";
      SidebarTabDrag drag(env, i == 0 ? SidebarItemKey::Folder("f") : kTab13, {100, 300});
      drag.Update({100, 250});
      drag.Update({100, 20});
      EXPECT_TRUE(env.placeholders.empty()) << i;
    }
  }
}

TEST(SidebarTabDragTest, CancelOfARunningDragSlidesTheImageBackAndRests) {
  GeometryEnv env;
  SidebarTabDrag drag(env, kTab13, {100, 300});
  // Over the folder first, then out past the window's left edge, so the cancel has state from more
  // than one band to clean up.
  drag.Update({100, 125});
  drag.Update({-100, 125});
  ASSERT_TRUE(drag.dragging());
  drag.Cancel();
  EXPECT_EQ(env.image, "slid back");
  EXPECT_FALSE(drag.dragging());
  EXPECT_FALSE(env.captured);
  // A timer left behind could still open a folder after the drag is over.
  EXPECT_TRUE(env.timers.empty());
  EXPECT_EQ(env.badge, L"<hidden>");
  EXPECT_TRUE(env.edits.empty());
}

// Below the threshold Drop acts as a click. It returns false, since nothing was dropped, yet still
// applies the click's effect, so a caller can't read false as "nothing happened".
TEST(SidebarTabDragTest, ClickActivatesOrTogglesAndClearsASelection) {
  {
    GeometryEnv env;
    SidebarTabDrag drag(env, kTab13, {100, 300});
    drag.SetClickTab(13);
    // One pixel on each axis, short of the 4 px threshold.
    drag.Update({101, 301});
    EXPECT_FALSE(drag.Drop());
    ASSERT_EQ(env.edits.size(), 1u);
    const auto* activate = std::get_if<SidebarActivateItem>(&env.edits[0]);
    ASSERT_TRUE(activate);
    EXPECT_EQ(activate->item, kTab13);
    EXPECT_EQ(activate->pane, 0);
  }
  {
    GeometryEnv env;
    SidebarTabDrag drag(env, SidebarItemKey::Folder("f"), {100, 120});
    drag.SetClickRow("f");
    EXPECT_FALSE(drag.Drop());
    EXPECT_EQ(env.toggled, std::vector<std::string>{"f"});
  }
  {
    GeometryEnv env;
    SidebarTabDrag drag(env, kTab13, {100, 300});
    drag.SetClickTab(13);
    drag.SetSelection({kTab13, SidebarItemKey::Tab(14)});
    drag.Drop();
    EXPECT_GE(env.selectionClears, 1);
    // The click acts on the pressed tab alone, though two tabs are selected.
    EXPECT_EQ(env.edits.size(), 1u);
  }
}

// A group header without visible members, open or collapsed, moves with the
// row below it while the rows make way; its container's bottom stays.
TEST(SidebarTabDragTest, GroupHeadersWithoutVisibleMembersMoveWithTheRowBelow) {
  for (const bool collapsed : {false, true}) {
    GeometryEnv env;
    // Between tab 14 and tab 15.
    env.groups.push_back({"g2", {0, 330, 240, 340}, collapsed});
    SidebarTabDrag drag(env, kTab13, {100, 300});
    drag.Update({100, 210 + 38 * 4 + 30});
    ASSERT_NE(drag.gapSlot(), -1) << collapsed;
    // Jumps past the end of the easing. Read at once, the offset would still be 0 and the next
    // check would fail.
    env.now += 500;
    const double below = drag.TabOffset(15);
    ASSERT_NE(below, 0.0) << collapsed;
    const RowOffset header = drag.ItemOffset(SidebarItemKey::Group("g2").ToString());
    EXPECT_EQ(header.dy, below) << collapsed;
    // Tab 15 moves up by 38, so the header gets dy -38 and dh 38: its top follows the row and its
    // bottom stays where it was.
    EXPECT_EQ(header.dh, -below) << collapsed;
  }
}

// In the horizontal strip the others make way anew when the dragged tab
// passes a group's chip, though the number of tabs before it stays the same;
// the group's run stretches from its own end.
TEST(SidebarTabDragTest, StripItemsMakeWayAnewPastAGroupsChip) {
  GeometryEnv env;
  env.strip = true;
  // The strip reaches x 500, inside the page's default rectangle from x 240 on. Emptying the page
  // keeps those points in the strip.
  env.rects.content = {};
  // Tab 11, the chip of group g, tab 12 (in g), tab 13, tab 14: 100 px each.
  env.tabs.clear();
  const struct {
    SidebarItemKey key;
    const char* group;
    bool header;
  } strip[] = {{SidebarItemKey::Tab(11), "", false},
               {SidebarItemKey::Group("g"), "g", true},
               {SidebarItemKey::Tab(12), "g", false},
               {kTab13, "", false},
               {SidebarItemKey::Tab(14), "", false}};
  for (int i = 0; i < 5; ++i) {
    SidebarRowGeometry row;
    row.key = strip[i].key;
    row.groupId = strip[i].group;
    row.isGroupHeader = strip[i].header;
    row.rect = {100 * i, 0, 100 * i + 100, 40};
    env.tabs.push_back(row);
  }
  // The group's run: its chip and tab 12.
  env.groups.push_back({"g", {100, 0, 200, 40}, false, 300});
  const std::string chip = SidebarItemKey::Group("g").ToString();
  SidebarTabDrag drag(env, SidebarItemKey::Tab(14), {450, 20});
  const struct {
    const char* where;
    int x;  // The dragged tab's left edge is x - 40.
    double chipDx;
    double chipDw;
    double tab12;
  } moves[] = {
      {"the drag starts in its own place", 440, 0, 0, 0},
      // The run stretches over the gap up to tab 12's new place.
      {"over tab 12: the tabs after the chip make way", 240, 0, 100, 100},
      {"over the chip: the whole group makes way", 160, 100, 0, 100},
  };
  // The steps share one drag, so each starts from the offsets the last one left. Over tab 12 the
  // run's end goes from 300 to 400, hence dw 100. Over the chip the group shifts by 100 as a whole
  // and dw returns to 0. Tab 11 is the only tab before the dragged one in both, so a check for a
  // changed tab count alone would miss the second step.
  for (const auto& m : moves) {
    SCOPED_TRACE(m.where);
    drag.Update({m.x, 20});
    ASSERT_TRUE(drag.dragging());
    env.now += 500;
    const RowOffset offset = drag.ItemOffset(chip);
    EXPECT_EQ(offset.dx, m.chipDx);
    EXPECT_EQ(offset.dw, m.chipDw);
    EXPECT_EQ(drag.TabOffset(12), m.tab12);
  }
}

TEST(SidebarTabDragTest, ReorderDropMovesToTheTarget) {
  GeometryEnv env;
  SidebarTabDrag drag(env, kTab13, {100, 300});
  drag.Update({100, 210 + 38 * 4 + 30});
  EXPECT_TRUE(drag.Drop());
  ASSERT_EQ(env.edits.size(), 1u);
  const auto* move = std::get_if<SidebarMoveItem>(&env.edits[0]);
  ASSERT_TRUE(move);
  EXPECT_EQ(move->target.anchorKey, SidebarItemKey::Tab(16));
  // A completed drop removes the picture at once; only a cancel slides it back.
  EXPECT_EQ(env.image, "destroyed");
}

// Tab 14 is the row under the pointer but belongs to the selection, so it moves too and can't
// serve as a fixed anchor. The next row outside the selection, tab 16, takes its place.
TEST(SidebarTabDragTest, SelectionDropIsOneUndoGroupAnchoredPastItsMembers) {
  GeometryEnv env;
  SidebarTabDrag drag(env, kTab13, {100, 300});
  // Set before the first move, because the drag image gets its count when the drag starts.
  drag.SetSelection({kTab13, SidebarItemKey::Tab(14), SidebarItemKey::Tab(15)});
  // Before the fourth row (tab 14), one of the selection.
  drag.Update({100, 210 + 38 * 3 + 5});
  // The picture carries the selection's count.
  EXPECT_EQ(env.imageCount, 3);
  // The placement still shows the raw row under the pointer; the anchor is moved past the
  // selection only at the drop.
  ASSERT_EQ(drag.placement().anchorKey, SidebarItemKey::Tab(14));
  EXPECT_TRUE(drag.Drop());
  EXPECT_EQ(env.undo,
            (std::vector<std::string>{"begin spaceUndo.action.moveTabs", "end"}));
  ASSERT_EQ(env.edits.size(), 3u);
  // Each of the three moves names the same anchor, which keeps the tabs together as one block.
  for (const SidebarEdit& edit : env.edits) {
    EXPECT_EQ(std::get<SidebarMoveItem>(edit).target.anchorKey, SidebarItemKey::Tab(16));
  }
}

// The insertion index still counts the dragged chip. For s2 at index 1, x 95 gives slot 3, and
// taking its own place out leaves index 2. x 35 and x 50 both give slot 1, where it already is, so
// Drop returns false and no move is sent.
TEST(SidebarTabDragTest, ChipReorderCountsTheChipsOwnPlaceOnce) {
  struct Case {
    int x;
    bool moved;
  } cases[] = {{95, true}, {35, false}, {50, false}};
  for (const auto& c : cases) {
    // Records each request as id@index, so one string checks both the Space and its final place.
    struct Order : SidebarSpaceOrder {
      bool MoveSpace(const std::string& id, int index) override {
        moves.push_back(id + "@" + std::to_string(index));
        return true;
      }
      std::vector<std::string> moves;
    } order;
    // The base context has no order to move Spaces in, so this adds one and keeps the rest.
    struct Env : GeometryEnv {
      SidebarSpaceOrder* order = nullptr;
      SidebarDropContext DropContext() override {
        SidebarDropContext context = GeometryEnv::DropContext();
        context.spaces = order;
        return context;
      }
    } chipEnv;
    chipEnv.order = &order;
    SidebarTabDrag drag(chipEnv, SidebarItemKey::Space("s2"), {45, 585});
    // Even the shortest of these moves, 45 to 50, passes the 4 px threshold, so the unmoved cases
    // are real drags and not clicks.
    drag.Update({c.x, 585});
    EXPECT_EQ(drag.Drop(), c.moved) << c.x;
    // Slot 3 of three chips from the second: one place to the right.
    EXPECT_EQ(order.moves, c.moved ? std::vector<std::string>{"s2@2"}
                                   : std::vector<std::string>{})
        << c.x;
  }
}

}  // namespace
}  // namespace ixo_client

namespace ixo_client {
namespace {

// With zone 6 the index picks a pane: the first and last are named by their side, one in the
// middle is replaced. With zone 7 it picks a place between panes, from 0 up to the number of
// panes, so index 3 of 3 means after the last. Stacked panes use top and bottom in place of left
// and right, and zone 1 gives an empty key.
TEST(SplitDropHintTest, ZonesOverASplitNameTheirPlace) {
  struct Case {
    int zone, index, panes;
    bool stacked;
    const char* key;
  } cases[] = {
      {6, 0, 2, false, "browser.splitDropHint.leftHalf"},
      {6, 0, 2, true, "browser.splitDropHint.top"},
      {6, 1, 3, false, "browser.splitDropHint.replacePane"},
      {6, 1, 2, false, "browser.splitDropHint.rightHalf"},
      {6, 2, 3, true, "browser.splitDropHint.bottom"},
      {7, 0, 3, true, "browser.splitDropHint.addTop"},
      {7, 0, 2, false, "browser.splitDropHint.addLeft"},
      {7, 1, 3, false, "browser.splitDropHint.addBetween"},
      {7, 3, 3, false, "browser.splitDropHint.addRight"},
      {7, 2, 2, true, "browser.splitDropHint.addBottom"},
      {1, 0, 2, false, ""},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(SplitDropHintKey(c.zone, c.index, c.panes, c.stacked), c.key)
        << c.zone << " " << c.index << " " << c.panes;
  }
}

}  // namespace
}  // namespace ixo_client
