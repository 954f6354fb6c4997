// Row records and their helpers: cell records built from stored rows (title
// fallback, bad pixel buffers dropped, further panes kept), the tab state of
// bound tabs, the comparison form of addresses, and keep-loaded flags the
// engine refuses.
#include "ixo_sidebar_fixture.h"
#include "ixo_sidebar_layout_internal.h"
#include "ixo_sidebar_snapshot_tabs.h"

#include <gtest/gtest.h>

namespace ixo_sidebar_test {
namespace {

TEST(SidebarRecordsTest, UrlMatchKeyTable) {
  struct Case {
    const char* url;
    const char* key;
  } cases[] = {
      {"HTTPS://WWW.Example.COM/Path", "https://example.com/Path"},
      {"http://www.a.org/", "http://a.org"},
      {"https://www./x", "https://www./x"},
      {"ftp://www.files.net/", "ftp://www.files.net"},
      {"about:blank", "about:blank"},
      {"ab", "ab"},
      {"https://site.io/?q=1", "https://site.io?q=1"},
      {"https://site.io/#top", "https://site.io#top"},
      {"https://site.io/a/", "https://site.io/a/"},
      {"https://site.io", "https://site.io"},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlMatchKey(c.url), c.key) << c.url;
}

TEST(SidebarRecordsTest, CellRecordFromAStoredRow) {
  SidebarStoredRow row;
  row.guid = "G";
  row.url = "https://a.example/";
  row.favicon.width = 2;
  row.favicon.height = 2;
  row.favicon.pixels = {1, 2, 3};  // one short: dropped
  row.urlB = "https://b.example/";
  row.titleB = "second";
  row.faviconB.width = 1;
  row.faviconB.height = 1;
  row.faviconB.pixels = {7};
  row.panes = {{"https://c.example/", "third", {}}, {"https://d.example/", "fourth", {}}};
  SidebarCellRecord cell = BuildCellRecord(std::move(row));
  EXPECT_EQ(cell.title, L"https://a.example/");
  EXPECT_TRUE(cell.favicon.empty());
  EXPECT_EQ(cell.favicon.width, 0);
  EXPECT_EQ(cell.faviconB.pixels, std::vector<uint32_t>{7});
  EXPECT_TRUE(cell.is_split());
  ASSERT_EQ(cell.panes.size(), 2u);
  EXPECT_EQ(cell.panes[1].title, L"fourth");

  SidebarStoredRow empty;
  EXPECT_EQ(BuildCellRecord(std::move(empty)).title, L"");
}

TEST(SidebarRecordsTest, TabStateOfBoundTabs) {
  WindowSnapshot snapshot;
  snapshot.tabs = {SnapTab(5, 0, "a"), SnapTab(6, 1, "b")};
  snapshot.tabs[0].flag3 = true;  // unloaded
  snapshot.tabs[1].flag4 = true;  // audible
  SidebarModelRow row;
  row.binding.bindingKind = kBindingLoosePanes;
  row.binding.tabA = 5;
  row.binding.tabB = 6;
  row.binding.moreTabs = {9};
  row.surfaceKind = kSurfaceReader;
  SidebarCellRecord cell;
  cell.panes.resize(2);
  FillCellTabState(snapshot, row, cell);
  EXPECT_TRUE(cell.open);
  EXPECT_TRUE(cell.unloaded);
  EXPECT_FALSE(cell.unloadedB);
  EXPECT_EQ(cell.audio[0], kAudioSilent);
  EXPECT_EQ(cell.audio[1], kAudioAudible);
  EXPECT_EQ(cell.panes[0].tabId, 9);
  EXPECT_EQ(cell.panes[1].tabId, 0);
  EXPECT_FALSE(cell.panes[0].unloaded);
  EXPECT_EQ(cell.surface, kSurfaceReader);
}

class SidebarKeepLoadedTest : public SidebarPassTest {};

TEST_F(SidebarKeepLoadedTest, RefusedFlagsAreSentAgainNextTime) {
  actions_.AddPinned("P1", "mail", 0);
  actions_.keepPinned = true;
  snapshot_.tabs = {SnapTab(10, 0, "mail", "P1"), SnapTab(11, 1, "other")};
  Refresh(VerticalRects());
  // The stand-in engine refuses the flag: nothing is remembered as sent.
  EXPECT_TRUE(state_.keepLoadedSent.empty());
  state_.keepLoadedSent = {{10, true}, {11, false}, {99, true}};
  Refresh(VerticalRects());
  // Flags already sent stay; the closed tab 99 is forgotten.
  EXPECT_EQ(state_.keepLoadedSent, (std::map<int, bool>{{10, true}, {11, false}}));
  // A window the cache does not hold shows no tabs: every flag is forgotten,
  // so each is sent again once the window's report is back.
  SidebarPassInput uncached = Input(VerticalRects());
  uncached.snapshot = nullptr;
  RunSidebarRefresh(state_, uncached);
  EXPECT_TRUE(state_.keepLoadedSent.empty());
}

}  // namespace
}  // namespace ixo_sidebar_test
