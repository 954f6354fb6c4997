// The Library's Spaces cards built from the real Space manager and sidebar
// model of a shell window the coordinator made: Space order, pinned tabs,
// the bookmark tree flattened depth first with its expanded folders, what a
// rebuild keeps, and the cards' geometry at 96 DPI.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "coordinator/ixo_coordinator_shell_window_fixture.h"
#include "ixo_library_spaces.h"
#include "ixo_space_kinds.h"
#include "ixo_shell_window.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_space_manager.h"

namespace ixo_client {
namespace {

// The scale function handed to LayoutSpaces. It returns sizes unchanged, so the numbers in the
// layout tests are plain 96 DPI pixels.
int Same(int v) { return v; }

class LibrarySpacesTest : public CoordinatorWorkShellTest {
 protected:
  void SetUp() override {
    CoordinatorWorkShellTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the code below would go on with a window that may not exist.
    if (HasFatalFailure()) return;
    work_ = space_;
    IxoSpace play;
    play.name = "Play";
    // Pinned tabs are shared by the Spaces of a profile: another profile's.
    play.profileId = "Profile 3";
    // Returns the new Space's id, or an empty one if it could not be added.
    play_ = manager_->AddRestoredSpace(play);
    ASSERT_FALSE(play_.empty());
    // Borrowed from the shell window's parameters; the fixture doesn't own it.
    rows_ = shell_->params().sidebar_model;
    ASSERT_NE(rows_, nullptr);
  }

  // The pointer leads into the vector passed in, so that vector has to be kept in a variable for
  // as long as the card is used. Returns null if no card has the id.
  const SpaceCard* CardOf(const std::vector<SpaceCard>& cards, const std::string& id) {
    for (const SpaceCard& c : cards) {
      if (c.entry.id == id) return &c;
    }
    return nullptr;
  }
  // Writes each row's depth as leading dashes, so a bookmark "Spec" one level inside a folder
  // reads "-Spec" and a single comparison covers both order and nesting.
  static std::vector<std::string> Titles(const SpaceCard& card) {
    std::vector<std::string> out;
    for (const LibraryTreeRow& r : card.tree) {
      out.push_back(std::string(static_cast<size_t>(r.depth), '-') + r.row.title);
    }
    return out;
  }
  // Makes a new source over the shell at each call, so rows added since the last build are seen.
  // The previous cards supply the view state that is carried over.
  std::vector<SpaceCard> Build(const std::vector<SpaceCard>& previous = {}) {
    ShellLibrarySpaces source(shell_);
    return BuildSpaceCards(source, IxoPalette{}, previous, expanded_);
  }

  std::string work_, play_;
  SidebarModelHost* rows_ = nullptr;
  // The expanded folders' ids, kept per Space id. They live outside the cards, so a rebuild finds
  // them again.
  ExpandedFolderMap expanded_;
};

TEST_F(LibrarySpacesTest, CardsFollowTheSpaceOrderWithPinsAndBookmarks) {
  ASSERT_FALSE(rows_->AddPinnedToSpace(work_, "Mail", "https://mail.test/").empty());
  // A pinned tab without a title is still listed; the test knows it by its address.
  ASSERT_FALSE(rows_->AddPinnedToSpace(work_, "", "https://untitled.test/").empty());
  const std::string folder = rows_->AddBookmarkToSpace(work_, "", "Docs", "", true);
  ASSERT_FALSE(folder.empty());
  ASSERT_FALSE(rows_->AddBookmarkToSpace(work_, folder, "Spec", "https://spec.test/", false).empty());
  ASSERT_FALSE(rows_->AddBookmarkToSpace(work_, "", "News", "https://news.test/", false).empty());
  ASSERT_FALSE(rows_->AddBookmarkToSpace(play_, "", "Games", "https://games.test/", false).empty());
  const std::vector<SpaceCard> cards = Build();
  const std::vector<SpaceListEntry> listed = shell_->params().spaces->ListSpaces();
  std::vector<std::string> expected;
  for (const SpaceListEntry& e : listed) {
    // Incognito and agent Spaces get no card. The rest must come in exactly the order of the list.
    if (!e.isIncognito && !IsAgentSpaceId(e.id)) expected.push_back(e.id);
  }
  std::vector<std::string> got;
  for (const SpaceCard& c : cards) got.push_back(c.entry.id);
  EXPECT_EQ(got, expected);
  const SpaceCard* work = CardOf(cards, work_);
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(work->entry.name, "Work");
  ASSERT_EQ(work->pinned.size(), 2u);
  EXPECT_EQ(work->pinned[0].title, "Mail");
  EXPECT_EQ(work->pinned[1].url, "https://untitled.test/");
  // The folder is collapsed: its bookmark is not listed.
  EXPECT_EQ(Titles(*work), (std::vector<std::string>{"Docs", "News"}));
  EXPECT_TRUE(work->tree[0].row.isFolder);
  EXPECT_FALSE(work->tree[0].expanded);
  const SpaceCard* play = CardOf(cards, play_);
  ASSERT_NE(play, nullptr);
  // Work's pinned tabs must not show up here, as the two Spaces have different profiles.
  EXPECT_TRUE(play->pinned.empty());
  EXPECT_EQ(Titles(*play), (std::vector<std::string>{"Games"}));
  EXPECT_NE(work->fill, 0u);
}

TEST_F(LibrarySpacesTest, ExpandedFoldersListDepthFirstAndStopAtSixteen) {
  // A chain of 18 nested folders, each with one bookmark beside its child.
  std::vector<std::string> chain;
  std::string parent;
  for (int depth = 0; depth < 18; ++depth) {
    // The parent is empty for the first folder, which puts F0 at the top level with depth 0.
    const std::string id = rows_->AddBookmarkToSpace(work_, parent, "F" + std::to_string(depth), "", true);
    ASSERT_FALSE(id.empty());
    ASSERT_FALSE(rows_->AddBookmarkToSpace(work_, id, "b" + std::to_string(depth),
                                           "https://b" + std::to_string(depth) + ".test/", false)
                     .empty());
    chain.push_back(id);
    parent = id;
  }
  // All 18 folders are marked open, so it is the depth limit and not a closed folder that ends the
  // list.
  for (const std::string& id : chain) expanded_[work_].insert(id);
  const std::vector<SpaceCard> cards = Build();
  const SpaceCard* work = CardOf(cards, work_);
  ASSERT_NE(work, nullptr);
  // F0..F16 listed at depths 0..16; F16's children (F17, b16) never are.
  std::vector<std::string> expected;
  for (int depth = 0; depth <= 16; ++depth) {
    expected.push_back(std::string(static_cast<size_t>(depth), '-') + "F" + std::to_string(depth));
  }
  std::vector<std::string> folders;
  int deepest = 0;
  for (const LibraryTreeRow& r : work->tree) {
    deepest = std::max(deepest, r.depth);
    if (r.row.isFolder) folders.push_back(std::string(static_cast<size_t>(r.depth), '-') + r.row.title);
  }
  EXPECT_EQ(folders, expected);
  EXPECT_EQ(deepest, 16);
  // 17 folders, F0 to F16, and 16 bookmarks, b0 to b15. A bookmark sits one level below its
  // folder, so b15 is at depth 16 and b16 would be at 17.
  EXPECT_EQ(work->tree.size(), 17u + 16u) << "every open folder but the deepest lists its bookmark";
  // Depth first: each folder's own rows follow it before the next top-level row.
  for (size_t i = 0; i + 1 < work->tree.size(); ++i) {
    // Going down, the depth may grow by one at most, while it may fall by any amount when a branch
    // ends.
    EXPECT_LE(work->tree[i + 1].depth, work->tree[i].depth + 1);
  }
  // The expanded set stays for the next rebuild of the same view.
  const std::vector<SpaceCard> again = Build(cards);
  EXPECT_EQ(CardOf(again, work_)->tree.size(), work->tree.size());
}

TEST_F(LibrarySpacesTest, RebuildKeepsScrollAndSelectionPerSpace) {
  ASSERT_FALSE(rows_->AddPinnedToSpace(work_, "Mail", "https://mail.test/").empty());
  std::vector<SpaceCard> cards = Build();
  for (SpaceCard& c : cards) {
    if (c.entry.id == work_) {
      c.listScroll = 40;
      c.selectedPinned = 0;
      // No row has this id. It is carried over all the same, so a rebuild doesn't check the
      // selection against the rows.
      c.selectedRowId = "row-x";
    }
  }
  // A previous card whose Space doesn't exist must not come back in the rebuilt list.
  SpaceCard gone;
  gone.entry.id = "no-such-space";
  gone.listScroll = 99;
  cards.push_back(gone);
  const std::vector<SpaceCard> rebuilt = Build(cards);
  const SpaceCard* work = CardOf(rebuilt, work_);
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(work->listScroll, 40);
  EXPECT_EQ(work->selectedPinned, 0);
  EXPECT_EQ(work->selectedRowId, "row-x");
  EXPECT_EQ(CardOf(rebuilt, "no-such-space"), nullptr);
  const SpaceCard* play = CardOf(rebuilt, play_);
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->listScroll, 0);
  // -1 means that no pinned tab is selected, since 0 is already the first one.
  EXPECT_EQ(play->selectedPinned, -1);
}

TEST(LibrarySpaceIdsTest, OnlyIdsStartingWithTheAgentPrefixAreAgentSpaces) {
  // The prefix must stand at the very start and in lower case. The prefix alone is enough, while
  // one character short of it is not.
  struct Case {
    const char* id;
    bool agent;
  } cases[] = {{"agentspace-1", true},      {"agentspace-", true}, {"agentspac", false},
               {"work-agentspace-1", false}, {"", false},            {"AGENTSPACE-1", false}};
  for (const Case& c : cases) EXPECT_EQ(IsAgentSpaceId(c.id), c.agent) << c.id;
}

// Gives rows a title but no id and leaves them at their default depth, as the layout tests look at
// rectangles only.
SpaceCard CardWith(size_t pins, size_t rows) {
  SpaceCard c;
  c.entry.id = "s";
  c.entry.name = "S";
  for (size_t i = 0; i < pins; ++i) {
    SidebarRow r;
    r.title = "p" + std::to_string(i);
    c.pinned.push_back(r);
  }
  for (size_t i = 0; i < rows; ++i) {
    LibraryTreeRow r;
    r.row.title = "r" + std::to_string(i);
    c.tree.push_back(r);
  }
  return c;
}

// Ids are a kind shifted left by 24 bits plus an index. The tests use kind 8 for pinned tabs, 9
// for tree rows and 4 for the new-Space button. Null means that the layout registered no hit area
// under that id.
const LibraryHitEntry* Hit(const SpacesLayout& l, int id) {
  for (const LibraryHitEntry& h : l.hits) {
    if (h.id == id) return &h;
  }
  return nullptr;
}

TEST(LibrarySpacesLayoutTest, PinnedBlockThenRowsInsideTheListArea) {
  // Pinned tabs stand three to a row, 45 high with 8 between rows, and the block adds 8 once.
  // Seven tabs need three rows, so 8 + 135 + 16 = 159; without tabs the block takes no height at
  // all.
  struct Case {
    size_t pins;
    int block;
  } cases[] = {{0, 0}, {1, 8 + 45}, {3, 8 + 45}, {7, 8 + 3 * 45 + 2 * 8}};
  for (const Case& c : cases) {
    std::vector<SpaceCard> cards = {CardWith(c.pins, 2)};
    SpacesLayoutInput in;
    in.content = RECT{0, 0, 1000, 700};
    // The order holds indexes into the card vector, one per slot.
    in.order = {0};
    const SpacesLayout l = LayoutSpaces(cards, in, Same);
    const RECT& v = l.viewports.at(0);
    // Card (12, 12)-(252, 674); list from the header band down to the footer.
    EXPECT_EQ(cards[0].rect.left, 12);
    EXPECT_EQ(cards[0].rect.right, 252);
    EXPECT_EQ(cards[0].rect.bottom, 674);
    EXPECT_EQ(v.left, 20);
    // The list runs from 12 + 20 + 34 + 18 = 84 down to 674 - 20 - 24 - 8 = 622, so it is 538
    // high.
    EXPECT_EQ(v.top, 12 + 20 + 34 + 18);
    EXPECT_EQ(v.bottom, 674 - 20 - 24 - 8);
    EXPECT_EQ(cards[0].tree[0].rect.top, v.top + c.block) << c.pins;
    EXPECT_EQ(cards[0].tree[1].rect.top, v.top + c.block + 36);
    // The fourth tab is the first one of the second row. Three tabs of 64 and two gaps of 8 make a
    // grid 208 wide, centred in the list. Its top is 45 + 8 below the list's, so the grid starts
    // right at the list's top and the block's extra 8 lies beneath it.
    if (c.pins >= 4) {
      const LibraryHitEntry* fourth = Hit(l, (8 << 24) + 3);
      ASSERT_NE(fourth, nullptr);
      const int gridLeft = (v.left + v.right - 3 * 64 - 16) / 2;
      EXPECT_EQ(fourth->rect.left, gridLeft);
      EXPECT_EQ(fourth->rect.top, v.top + 45 + 8);
    }
  }
}

TEST(LibrarySpacesLayoutTest, ScrolledRowsRegisterOnlyTheirVisiblePart) {
  std::vector<SpaceCard> cards = {CardWith(0, 40)};
  cards[0].listScroll = 18;  // half of the first row is above the list
  SpacesLayoutInput in;
  in.content = RECT{0, 0, 1000, 700};
  in.order = {0};
  const SpacesLayout l = LayoutSpaces(cards, in, Same);
  const RECT& v = l.viewports.at(0);
  const LibraryHitEntry* first = Hit(l, 9 << 24);
  ASSERT_NE(first, nullptr);
  // Only the hit area is cut to the list. The row's own rectangle keeps its full height and starts
  // 18 above it, so that it can be drawn partly hidden.
  EXPECT_EQ(first->rect.top, v.top);
  EXPECT_EQ(first->rect.bottom, v.top + 18);
  EXPECT_EQ(cards[0].tree[0].rect.top, v.top - 18);
  // Rows wholly below the list register nothing.
  EXPECT_EQ(Hit(l, (9 << 24) + 39), nullptr);
  // The offset is clamped to the content's overflow.
  cards[0].listScroll = 100000;
  // The layout writes the clamped offset back into the card. 40 rows of 36 are 1440 high, less the
  // 538 that can be seen, which leaves 902.
  LayoutSpaces(cards, in, Same);
  EXPECT_EQ(cards[0].listScroll, 40 * 36 - (v.bottom - v.top));
}

TEST(LibrarySpacesLayoutTest, StripScrollNeverShowsSpaceAfterTheNewSpaceButton) {
  std::vector<SpaceCard> cards;
  for (int i = 0; i < 5; ++i) cards.push_back(CardWith(0, 0));
  SpacesLayoutInput in;
  // The content starts at x = 100 and not at 0, so a position that forgets the left edge would
  // fail here.
  in.content = RECT{100, 0, 900, 700};
  in.order = {0, 1, 2, 3, 4};
  in.stripScroll = 100000;
  SpacesLayout l = LayoutSpaces(cards, in, Same);
  // 5 slots of 262 and the 48 button between 12 margins, over 800 of width.
  EXPECT_EQ(l.maxStripScroll, 100 + 24 + 48 + 5 * 262 - 900);
  EXPECT_EQ(l.stripScroll, l.maxStripScroll);
  // Scrolled to the end, the button keeps its 12 margin to the right edge and nothing follows it.
  EXPECT_EQ(l.newSpaceButton.right + 12, 900);
  ASSERT_NE(Hit(l, 4 << 24), nullptr);
  // The open create-Space panel takes a slot and the button takes no clicks.
  in.createPanelOpen = true;
  // Back to 0, so that the positions below can be read without a scroll offset.
  in.stripScroll = 0;
  l = LayoutSpaces(cards, in, Same);
  EXPECT_EQ(l.createPanel.left, 100 + 12 + 5 * 262);
  EXPECT_EQ(l.newSpaceButton.left, 100 + 12 + 6 * 262);
  EXPECT_EQ(Hit(l, 4 << 24), nullptr);
  // The panel counts as a sixth slot, so the limit grows by 262 to 844.
  EXPECT_EQ(l.maxStripScroll, 100 + 24 + 48 + 6 * 262 - 900);
}

}  // namespace
}  // namespace ixo_client
