/*
 * Tests how a bookmark tree is walked, once into an indented list of folders to choose from and
 * once into the set of ids at and below given folders. The trees are plain rows, and the walk gets
 * a function that returns the children of one id, with the empty id for the root. Wrapping that
 * function in a counter shows which folders were asked for, so the limits are checked on the work
 * done as well as on the result.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ixo_folder_choices.h"
#include "ixo_test_catalog.h"

namespace ixo_client {
namespace {

using Tree = std::map<std::string, std::vector<FolderTreeRow>>;

// The function keeps a reference to the tree, so the tree must outlive it. An unknown id gives no
// rows, like a folder without children.
FolderChildrenSource SourceOf(const Tree& tree) {
  return [&tree](const std::string& id) {
    auto it = tree.find(id);
    return it == tree.end() ? std::vector<FolderTreeRow>() : it->second;
  };
}

TEST(FolderChoicesTest, DepthFirstWithIndentation) {
  LoadShellTestCatalog();
  const Tree tree = {
      {"", {{"a", "Work", true}, {"bm", "A page", false}, {"d", "", true}}},
      {"a", {{"b", "Projects", true}}},
      {"b", {{"c", "Old", true}}},
  };
  const auto choices = BookmarkFolderChoices(SourceOf(tree));
  ASSERT_EQ(choices.size(), 4u);
  EXPECT_EQ(choices[0].id, "a");
  EXPECT_EQ(choices[0].label, L"Work");
  EXPECT_EQ(choices[1].label, L"  Projects");
  EXPECT_EQ(choices[2].label, L"    Old");
  EXPECT_EQ(choices[3].id, "d");
  EXPECT_EQ(choices[3].label, L"Untitled");
  EXPECT_TRUE(BookmarkFolderChoices(nullptr).empty());
}

TEST(FolderChoicesTest, AtMost99Choices) {
  Tree tree;
  for (int i = 0; i < 150; ++i) {
    tree[""].push_back({"f" + std::to_string(i), "Folder " + std::to_string(i), true});
  }
  // f98 is the 99th folder, so the list is full before its child; f120 is past the end altogether.
  tree["f98"] = {{"child-of-98", "Below", true}};
  tree["f120"] = {{"child-of-120", "Below", true}};
  const auto choices = BookmarkFolderChoices(SourceOf(tree));
  ASSERT_EQ(choices.size(), 99u);
  EXPECT_EQ(choices[97].id, "f97");
  EXPECT_EQ(choices[98].id, "f98");  // its child would be the 100th
  for (const auto& c : choices) EXPECT_NE(c.id, "child-of-120");
}

TEST(FolderChoicesTest, SubtreeWalksEachFolderOnce) {
  const Tree tree = {
      {"a", {{"b", "", true}, {"x", "", false}}},
      {"b", {{"c", "", true}}},
  };
  int calls = 0;
  const FolderChildrenSource counting = [&](const std::string& id) {
    ++calls;
    return SourceOf(tree)(id);
  };
  // b is both a starting folder and a child of a, yet it appears once; x is no folder and stays
  // out.
  const auto ids = FolderSubtreeIds(counting, {"a", "b"});
  EXPECT_EQ(ids, (std::set<std::string>{"a", "b", "c"}));
  EXPECT_LE(calls, 4);
  EXPECT_TRUE(FolderSubtreeIds(nullptr, {"a"}).empty());
}

// The walk asks for no folder it will not list; a folder a synced tree holds
// in two places is offered once; the depth limit cuts what lies below it.
TEST(FolderChoicesTest, AsksOnlyForListedFoldersOnceEachWithinTheDepth) {
  LoadShellTestCatalog();
  Tree tree;
  for (int i = 0; i < 150; ++i) tree[""].push_back({"f" + std::to_string(i), "F", true});
  tree["f1"] = {{"shared", "Shared", true}};
  tree["f2"] = {{"shared", "Shared", true}, {"g", "G", true}};
  tree["g"] = {{"h", "H", true}};
  std::map<std::string, int> asks;
  const FolderChildrenSource counting = [&](const std::string& id) {
    ++asks[id];
    return SourceOf(tree)(id);
  };
  const auto choices = BookmarkFolderChoices(counting);
  // The list is f0, f1, shared, f2, g, h and then f3 to f95, which makes 99.
  ASSERT_EQ(choices.size(), kMaxFolderChoices);
  int shared = 0;
  for (const auto& c : choices) shared += c.id == "shared" ? 1 : 0;
  EXPECT_EQ(shared, 1);
  // count() looks without inserting an entry, which the index operator would do.
  EXPECT_EQ(asks.count("f120"), 0u);
  EXPECT_EQ(asks["shared"], 1);

  asks.clear();
  const auto shallow = BookmarkFolderChoices(counting, 2);
  bool h = false, g = false;
  for (const auto& c : shallow) {
    h = h || c.id == "h";
    g = g || c.id == "g";
  }
  EXPECT_TRUE(g);
  EXPECT_FALSE(h) << "the third level is beyond a depth of two";
  // g sits on the last permitted level, so asking for its children would be wasted work.
  EXPECT_EQ(asks.count("g"), 0u);
  EXPECT_TRUE(BookmarkFolderChoices(counting, 0).empty());
}

// A synced tree far deeper than any stack allows.
TEST(FolderChoicesTest, DeepTreesDoNotExhaustTheStack) {
  constexpr int kDepth = 300000;
  const FolderChildrenSource chain = [](const std::string& id) {
    // The root counts as 0, and folder n has the one child n + 1, up to 300000.
    const int n = id.empty() ? 0 : std::stoi(id);
    if (n >= kDepth) return std::vector<FolderTreeRow>();
    return std::vector<FolderTreeRow>{{std::to_string(n + 1), "", true}};
  };
  const auto ids = FolderSubtreeIds(chain, {"0"});
  // Both ends count: 0 to 300000 are 300001 ids.
  EXPECT_EQ(ids.size(), static_cast<size_t>(kDepth + 1));
  EXPECT_EQ(BookmarkFolderChoices(chain).size(), kMaxFolderChoices);
}

}  // namespace
}  // namespace ixo_client
