#include <gtest/gtest.h>

#include <map>

#include "ixo_shell_callbacks.h"

namespace ixo_client {
namespace {

// A bookmark tree: folder id to its children, in order.
class Tree {
 public:
  void Add(const std::string& parent, const std::string& id, const std::string& title,
           bool folder = true) {
    children_[parent].push_back({id, title, folder});
  }
  FolderChildren Provider() {
    return [this](const std::string& parent) {
      ++asks_[parent];
      auto it = children_.find(parent);
      return it == children_.end() ? std::vector<FolderChildRow>{} : it->second;
    };
  }
  std::map<std::string, int> asks_;

 private:
  std::map<std::string, std::vector<FolderChildRow>> children_;
};

TEST(BookmarkFolderChoicesTest, DepthFirstWithTwoSpacesALevelAndUntitled) {
  Tree tree;
  tree.Add("", "a", "Work");
  tree.Add("a", "b", "Projects");
  tree.Add("b", "c", "");
  tree.Add("b", "bm", "A bookmark", /*folder=*/false);
  tree.Add("", "d", "Home");
  const auto choices = BookmarkFolderChoices(tree.Provider());
  ASSERT_EQ(choices.size(), 4u);
  EXPECT_EQ(choices[0].id, "a");
  EXPECT_EQ(choices[0].label, L"Work");
  EXPECT_EQ(choices[1].label, L"  Projects");
  EXPECT_EQ(choices[2].id, "c");
  EXPECT_EQ(choices[2].label, L"    Untitled");
  EXPECT_EQ(choices[3].label, L"Home");
  EXPECT_TRUE(choices[0].detail.empty());
}

TEST(BookmarkFolderChoicesTest, AtMost99ChoicesAndLaterSubtreesAreNotWalked) {
  Tree tree;
  for (int i = 0; i < 150; ++i) tree.Add("", "f" + std::to_string(i), "F" + std::to_string(i));
  tree.Add("f120", "deep", "Deep");
  const auto choices = BookmarkFolderChoices(tree.Provider());
  ASSERT_EQ(choices.size(), 99u);
  EXPECT_EQ(choices.back().id, "f98");
  EXPECT_EQ(tree.asks_.count("f120"), 0u);
}

TEST(BookmarkFolderChoicesTest, NoServicesMeansNoChoicesAndNoSubtree) {
  EXPECT_TRUE(BookmarkFolderChoices(FolderChildren{}).empty());
  EXPECT_TRUE(FolderSubtreeGuids(FolderChildren{}, {"a"}).empty());
}

TEST(FolderSubtreeGuidsTest, GivenFoldersAndEveryFolderBelowOnce) {
  Tree tree;
  tree.Add("a", "b", "B");
  tree.Add("b", "c", "C");
  tree.Add("b", "x", "bookmark", false);
  tree.Add("z", "y", "Y");
  const auto ids = FolderSubtreeGuids(tree.Provider(), {"a", "b"});
  EXPECT_EQ(ids, (std::set<std::string>{"a", "b", "c"}));
  EXPECT_EQ(tree.asks_["b"], 2);  // once as given, once below "a"; "c" only once
  EXPECT_EQ(tree.asks_["c"], 1);
}

TEST(DownloadCueTest, PaletteFallsBackToZeroWithOneStop) {
  const IxoPalette zero = DownloadCuePalette(nullptr);
  EXPECT_EQ(zero.stopCount, 1);
  EXPECT_EQ(zero.background, 0u);
  IxoPalette space;
  space.accent = 0x123456;
  EXPECT_EQ(DownloadCuePalette(&space).accent, 0x123456u);
}

TEST(DownloadCueTest, ContentRectangleCornersGoThroughTheMenuMapping) {
  const RECT content{240, 44, 1000, 700};
  const RECT screen = DownloadCueContentRect(
      content, [](POINT p) { return POINT{p.x + 100, p.y + 50}; });
  EXPECT_EQ(screen.left, 340);
  EXPECT_EQ(screen.top, 94);
  EXPECT_EQ(screen.right, 1100);
  EXPECT_EQ(screen.bottom, 750);
}

TEST(DownloadCueTest, PulseAndRevealFrames) {
  DownloadsWatchState s;
  s.pulseAnimation = 4;
  DownloadPulseFrame(&s, 0.4);
  EXPECT_DOUBLE_EQ(s.pulse, 0.4);
  DownloadPulseFrame(&s, 1.0);
  EXPECT_DOUBLE_EQ(s.pulse, -1);
  DownloadPulseDone(&s);
  EXPECT_EQ(s.pulseAnimation, 0);
  s.reveal = s.revealStart = 0.2;
  s.downloadsShown = false;
  DownloadRevealFrame(&s, 0.5);
  EXPECT_DOUBLE_EQ(s.reveal, 0.1);
  s.revealStart = 0.2;
  s.downloadsShown = true;
  DownloadRevealFrame(&s, 0.5);
  EXPECT_DOUBLE_EQ(s.reveal, 0.6);
}

TEST(ClearTabsTest, DoneClearsOnlyWhenAllowedAndNeverForAnAgent) {
  struct Case {
    bool destroying, agent, can, cleared;
  };
  const Case cases[] = {{false, false, true, true},
                        {false, true, true, false},
                        {true, false, true, false},
                        {false, false, false, false}};
  for (const Case& c : cases) {
    ClearTabsState s{0.7, 3};
    int clears = 0, refreshes = 0;
    ClearTabsDoneContext context;
    context.destroying = c.destroying;
    context.agentDriven = c.agent;
    context.canClear = [&] { return c.can; };
    context.clear = [&] { ++clears; };
    context.refreshButton = [&] { ++refreshes; };
    EXPECT_EQ(ClearTabsDone(&s, context), c.cleared);
    EXPECT_EQ(clears, c.cleared ? 1 : 0);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(s.animation, 0);
    EXPECT_DOUBLE_EQ(s.progress, -1);
  }
  ClearTabsState s;
  ClearTabsFrame(&s, 0.3);
  EXPECT_DOUBLE_EQ(s.progress, 0.3);
  ClearTabsFrame(&s, 1.0);
  EXPECT_DOUBLE_EQ(s.progress, -1);
}

}  // namespace
}  // namespace ixo_client
