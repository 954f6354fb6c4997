// Item keys: text forms, tab ids, equality across kinds and the split member
// ids that bind pane tabs to their item.
#include "ixo_sidebar_item_key.h"

#include <gtest/gtest.h>

#include <string>

namespace ixo_client {
namespace {

// Checks the key type and the member id functions on plain values, without a sidebar. A key is a
// kind and a string id, and ToString joins them behind the kind's prefix. A member id is the
// item's id, bare for the first pane and with a suffix such as #b or #c for later ones;
// SplitMemberIdAt writes it and ParseSplitMemberId takes it apart.
TEST(SidebarItemKeyTest, TextFormsCarryTheKindPrefix) {
  struct Case {
    SidebarItemKey key;
    const char* text;
  } cases[] = {
      {SidebarItemKey{}, "none"},
      {SidebarItemKey::Tab(42), "tab:42"},
      {SidebarItemKey::Tab(-3), "tab:-3"},
      {SidebarItemKey{SidebarItemKind::kSplit, "s-1"}, "split:s-1"},
      {SidebarItemKey::Group("g7"), "group:g7"},
      {SidebarItemKey::Cell("ab-cd"), "cell:ab-cd"},
      {SidebarItemKey::Folder("F1"), "folder:F1"},
      {SidebarItemKey::Space("space.1"), "space:space.1"},
      {SidebarItemKey{static_cast<SidebarItemKind>(9), "x"}, "none"},
  };
  // A kind outside the known values reads as "none" and its id is dropped.
  for (const Case& c : cases) EXPECT_EQ(c.key.ToString(), c.text);
}

TEST(SidebarItemKeyTest, TabIdOnlyForTabKeys) {
  EXPECT_EQ(SidebarItemKey::Tab(7).TabId(), 7);
  // Digits in a cell's id do not make it a tab; 0 stands for no tab.
  EXPECT_EQ(SidebarItemKey::Cell("123").TabId(), 0);
  EXPECT_EQ(SidebarItemKey{}.TabId(), 0);
}

TEST(SidebarItemKeyTest, EqualityComparesKindAndIdExactly) {
  EXPECT_NE(SidebarItemKey::Cell("g"), SidebarItemKey::Folder("g"));
  EXPECT_NE(SidebarItemKey::Cell("G"), SidebarItemKey::Cell("g"));
  EXPECT_EQ(SidebarItemKey::Tab(5), (SidebarItemKey{SidebarItemKind::kTab, "5"}));
}

TEST(SidebarItemKeyTest, SplitMemberIdsRoundTrip) {
  EXPECT_EQ(SplitMemberId("row", true), "row#b");
  EXPECT_EQ(SplitMemberId("row", false), "row");
  // An empty id gets no suffix, since "#b" alone would not parse.
  EXPECT_EQ(SplitMemberId("", true), "");
  for (int pane = 0; pane < 4; ++pane) {
    SplitMember member;
    ASSERT_TRUE(ParseSplitMemberId(SplitMemberIdAt("row", pane), &member)) << pane;
    EXPECT_EQ(member.baseId, "row");
    EXPECT_EQ(member.paneIndex, pane);
    EXPECT_EQ(member.isSecondPane, pane == 1);
  }
}

TEST(SidebarItemKeyTest, ParseSplitMemberIdEdges) {
  struct Case {
    const char* id;
    bool ok;
    const char* base;
    int pane;
  } cases[] = {
      {"abc#c", true, "abc", 2},
      {"abc#b#c", true, "abc#b", 2},
      {"abc#a", true, "abc#a", 0},
      {"abc#e", true, "abc#e", 0},
      {"#b", false, "", 1},
  };
  // Only the last suffix is cut, so "abc#b#c" keeps "abc#b" as its base. "#b" fails for its empty
  // base, yet member is still filled in.
  for (const Case& c : cases) {
    SplitMember member;
    EXPECT_EQ(ParseSplitMemberId(c.id, &member), c.ok) << c.id;
    EXPECT_EQ(member.baseId, c.base) << c.id;
    EXPECT_EQ(member.paneIndex, c.pane) << c.id;
  }
  // An empty id, by contrast, leaves the member as it was.
  SplitMember untouched{"keep", 3, false};
  EXPECT_FALSE(ParseSplitMemberId("", &untouched));
  EXPECT_EQ(untouched.baseId, "keep");
  EXPECT_EQ(untouched.paneIndex, 3);
}

}  // namespace
}  // namespace ixo_client
