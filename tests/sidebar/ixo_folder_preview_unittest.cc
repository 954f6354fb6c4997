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

}  // namespace
}  // namespace ixo_client
