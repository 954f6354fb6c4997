#include "ixo_folder_preview.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ixo_client {
namespace {

SidebarRow Page(const std::string& url, const std::string& title = "") {
  SidebarRow row;
  row.id = url;
  row.url = url;
  row.title = title;
  return row;
}

SidebarRow Folder(const std::string& id) {
  SidebarRow row;
  row.id = id;
  row.isFolder = true;
  return row;
}

std::vector<std::string> Urls(const FolderPreviewRows& rows) {
  std::vector<std::string> urls;
  for (const FolderPreviewEntry& entry : rows.entries) urls.push_back(entry.url);
  return urls;
}

TEST(FolderPreviewRowsTest, NestedFoldersAreListedInTheirPlaceAndSplitsPerPane) {
  std::map<std::string, std::vector<SidebarRow>> tree;
  SidebarRow split = Page("https://s/", "S");
  split.secondaryUrl = "https://s2/";
  split.extraPanes.push_back({"https://s3/", "S3", {}, 0, 0});
  tree["top"] = {Page("https://a/"), Folder("inner"), split, Page("")};
  tree["inner"] = {Page("https://b/"), Folder("empty")};
  int asked = 0;
  const FolderPreviewRows out = CollectFolderPreviewRows(
      [&](const std::string& id) {
        ++asked;
        return tree[id];
      },
      "top", [](int64_t) { return std::wstring(L"x"); });
  EXPECT_EQ(Urls(out), (std::vector<std::string>{"https://a/", "https://b/", "https://s/",
                                                 "https://s2/", "https://s3/"}));
  EXPECT_EQ(out.entries[4].pane, 2);
  EXPECT_EQ(out.entries[4].rowIndex, 2u);
  EXPECT_EQ(out.rows.size(), 4u);
  EXPECT_EQ(asked, 3);
}

TEST(FolderPreviewRowsTest, ACycleIsWalkedOnceAndDepthIsCapped) {
  // "a" holds "b" which holds "a" again: a damaged store.
  std::map<std::string, std::vector<SidebarRow>> tree;
  tree["a"] = {Page("https://1/"), Folder("b")};
  tree["b"] = {Page("https://2/"), Folder("a")};
  const FolderPreviewRows cycle =
      CollectFolderPreviewRows([&](const std::string& id) { return tree[id]; }, "a", nullptr);
  EXPECT_EQ(Urls(cycle), (std::vector<std::string>{"https://1/", "https://2/"}));

  // A chain far deeper than any stack would take in recursion.
  int asked = 0;
  const FolderPreviewRows deep = CollectFolderPreviewRows(
      [&](const std::string& id) {
        ++asked;
        const int level = std::stoi(id);
        return std::vector<SidebarRow>{Page("https://" + id + "/"),
                                       Folder(std::to_string(level + 1))};
      },
      "0", nullptr);
  EXPECT_EQ(asked, kMaxBookmarkFolderDepth);
  EXPECT_EQ(deep.entries.size(), static_cast<size_t>(kMaxBookmarkFolderDepth));
}

TEST(FolderPreviewRowsTest, DisplayIsTheTitleElseTheHost) {
  struct Case {
    std::wstring title;
    std::string url;
    std::wstring display;
  } cases[] = {
      {L"News", "https://n.example/", L"News"},
      {L"", "https://user:secret@n.example:8080/x?y", L"n.example"},
      {L"https://n.example/", "https://n.example/", L"n.example"},
      {L"", "http://[::1]:80/", L"[::1]"},
      {L"", "about", L"about"},
      {L"T", "no-scheme", L"T"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FolderPreviewDisplay(c.title, c.url), c.display) << c.url;
  }
}

TEST(FolderPreviewRowsTest, HeightAndPlacementBesideTheFolderRow) {
  EXPECT_EQ(FolderPreviewHeight(0), 89);
  EXPECT_EQ(FolderPreviewHeight(1), 101);
  EXPECT_EQ(FolderPreviewHeight(5), 277);
  EXPECT_EQ(FolderPreviewHeight(40), 277);
  const RECT work{0, 0, 1280, 800};
  struct Case {
    const char* name;
    RECT anchor;
    int ownerCentre;
    POINT at;
  } cases[] = {
      // A sidebar row on the left of the window: to its right.
      {"right of a left sidebar", {10, 300, 250, 338}, 640, {254, 319 - 75}},
      // Right of the owner's centre: to its left.
      {"left of a right sidebar", {1000, 300, 1270, 338}, 640, {1000 - 4 - 280, 244}},
      // No room on the preferred left: the right side when it fits.
      {"no room on the preferred side", {200, 300, 900, 338}, 500, {904, 244}},
      // Room on neither: the preferred side, held inside the work area.
      {"no room on either side", {100, 300, 1270, 338}, 640, {4, 244}},
      // Near the top and the bottom the top is clamped.
      {"near the top", {10, 20, 250, 58}, 640, {254, 4}},
      {"near the bottom", {10, 760, 250, 798}, 640, {254, 800 - 277 - 4}},
  };
  for (const auto& c : cases) {
    const RECT r = FolderPreviewPlacement(c.anchor, c.ownerCentre, 280, 277, work, 4, 4, 75);
    EXPECT_EQ(r.left, c.at.x) << c.name;
    EXPECT_EQ(r.top, c.at.y) << c.name;
    EXPECT_EQ(r.right - r.left, 280) << c.name;
  }
}

}  // namespace
}  // namespace ixo_client
