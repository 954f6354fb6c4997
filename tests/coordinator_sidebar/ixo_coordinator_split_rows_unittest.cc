// Saved rows in a real shell window the coordinator made: a pinned split of
// three panes stored in the local database shows as one tile with its pane
// favicons, and a real click on it opens its pages again as one split with
// its layout, each pane bound to its row; a Space moved to another profile
// and then deleted takes its rows along in the database file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_sqlite_tool.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_encoding.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_split_member_id.h"
#include "ixo_sidebar_test_waits.h"
#include "ixo_tab_rows.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;

POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Hands back whether the condition came true before the time ran out, so each caller decides if a
// timeout ends the test (ASSERT) or is only recorded (EXPECT).
bool PumpUntil(const std::function<bool()>& done, ULONGLONG ms) {
  return ixo_test::PumpMessagesUntil(done, static_cast<int>(ms));
}

// A 16 x 16 favicon of one colour as stored favicon text (32-bit pixels,
// blue, green, red, alpha in memory).
std::string SolidFavicon(uint8_t r, uint8_t g, uint8_t b) {
  std::string bytes;
  // Each pass appends one four-byte pixel: SolidFavicon(220, 40, 40) adds 40, 40, 220, 255, and
  // 256 passes give 1024 bytes. The casts are needed because a braced list of char refuses
  // narrowing from uint8_t and from 0xff.
  for (int i = 0; i < 16 * 16; ++i) bytes += {static_cast<char>(b), static_cast<char>(g),
                                              static_cast<char>(r), static_cast<char>(0xff)};
  return Base64Encode(bytes);
}

class IxoCoordinatorSplitRowsTest : public CoordinatorWorkShellTest {
 protected:
  IxoSidebarViewAccess& View() { return *shell_->hosts()->sidebar_view(); }
  LocalStore& Store() { return coordinator_->local_store(); }
  void Shot(const wchar_t* name) {
    RECT window{};
    GetWindowRect(hwnd_, &window);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(window, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }
  // Null means no pinned tile carries the id yet, which the first test polls on until the sidebar
  // has caught up with the store.
  const SidebarItemRow* Tile(const std::string& id) {
    for (const SidebarItemRow& tile : View().PinnedTiles()) {
      if (tile.itemId == id) return &tile;
    }
    return nullptr;
  }
  // The window must still exist in the engine. A missing tab gives "<gone>" rather than an empty
  // string, so it can't be mistaken for a tab without a tag.
  std::string Tag(TabId tab) {
    for (const auto& t : engine_->FindWindow(window_)->tabs) {
      if (t.id == tab) return t.tag;
    }
    return "<gone>";
  }
  std::string Url(TabId tab) {
    for (const auto& t : engine_->FindWindow(window_)->tabs) {
      if (t.id == tab) return t.url;
    }
    return "<gone>";
  }
  // The database file as the sqlite3 tool reads it; the store closes first.
  std::vector<std::string> QueryFile(const std::string& sql) {
    // The path is worked out on the first call only, before the store is closed, and reused by
    // later queries. Once a test has called this, it should read through the file and no longer
    // through Store().
    if (database_.empty()) database_ = Utf8ToWide(Store().directory()) + L"\\LocalStore.sqlite";
    Store().Close();
    return ixo_test::SqliteQuery(database_, sql);
  }

  std::wstring database_;
};

TEST_F(IxoCoordinatorSplitRowsTest, AStoredSplitTileOpensItsPanesAsOneSplitOnAClick) {
  const std::string id = AddPinnedRow(Store(), "Profile 2", space_, "One",
                                      "https://one.example/", SolidFavicon(220, 40, 40), 16, 16);
  ASSERT_FALSE(id.empty());
  // The row made above holds the first pane; this adds the second to the same row, and panes from
  // the third on go in as a list through SetRowExtraPanes.
  ASSERT_TRUE(MakeSplitRow(Store(), id, "https://two.example/", "Two",
                           SolidFavicon(40, 180, 40), 16, 16));
  ExtraPane third;
  third.url = "https://three.example/";
  third.title = "Three";
  third.favicon = SolidFavicon(40, 60, 220);
  third.faviconWidth = third.faviconHeight = 16;
  ASSERT_TRUE(SetRowExtraPanes(Store(), id, {third}));
  ASSERT_TRUE(SetRowLayout(Store(), id, "horizontal"));
  // The rows were written straight into the store, so the shell is told its model is out of date;
  // the wait below then refreshes the view on each try.
  shell_->InvalidateModel();
  ASSERT_TRUE(PumpUntil(
      [&] {
        View().Refresh();
        return Tile(id) != nullptr;
      },
      3000))
      << "the split row shows as a tile";

  // A copy, so the values checked and the place clicked stay the same while messages are pumped
  // below.
  const SidebarItemRow tile = *Tile(id);
  EXPECT_TRUE(tile.split);
  EXPECT_EQ(tile.url, "https://one.example/");
  EXPECT_EQ(tile.secondUrl, "https://two.example/");
  EXPECT_EQ(tile.furtherUrls, std::vector<std::string>{"https://three.example/"});
  EXPECT_EQ(tile.layout, "horizontal");
  // 16 * 16 * 4 is 1024, the size of the raw pixels; the stored Base64 text is longer, so this
  // also shows that it was decoded.
  EXPECT_EQ(tile.favicon.size(), 16u * 16u * 4u) << "the first pane's stored favicon";
  EXPECT_EQ(tile.secondPane.favicon.size(), 16u * 16u * 4u) << "the second pane's";
  // An empty rectangle would leave the click below nothing to hit.
  ASSERT_GT(tile.rect.right, tile.rect.left);
  ASSERT_TRUE(PumpUntilPainted(hwnd_)) << "the tile is drawn";
  Shot(L"coordinator_split_row_tile.png");

  const size_t tabs_before = engine_->FindWindow(window_)->tabs.size();
  POINT at = Middle(tile.rect);
  // The tile's rectangle is in client coordinates, while the pointer is moved in screen
  // coordinates.
  ClientToScreen(hwnd_, &at);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " +
                                   std::to_wstring(at.y) + L" click 1"));
  ASSERT_TRUE(PumpUntil(
      [&] {
        const auto& splits = engine_->FindWindow(window_)->splits;
        // The emptiness test must come first, since back() on an empty list is undefined.
        return !splits.empty() && splits.back().panes.size() == 3;
      },
      4000))
      << "the click opens the three panes as one split";
  // The window's state is copied, so the split reference taken from it stays valid while the later
  // wait pumps messages.
  const auto window = *engine_->FindWindow(window_);
  EXPECT_EQ(window.tabs.size(), tabs_before + 3);
  const auto& split = window.splits.back();
  EXPECT_EQ(split.layout, 1) << "horizontal";
  const std::vector<std::string> urls{"https://one.example/", "https://two.example/",
                                      "https://three.example/"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Url(split.panes[i]), urls[i]) << i;
    // The tag ties a tab to its row and its place in it: pane 0 must carry the member id for index
    // 0, and so on, in the same order as the addresses.
    EXPECT_EQ(Tag(split.panes[i]), SplitMemberIdAt(id, static_cast<int>(i))) << i;
  }
  ASSERT_TRUE(PumpUntilPainted(hwnd_)) << "the split is drawn";
  Shot(L"coordinator_split_row_opened.png");
}

TEST_F(IxoCoordinatorSplitRowsTest, ASpaceMovedAndDeletedTakesItsRowsInTheFile) {
  IxoSpaceManager* manager = manager_;
  IxoSpace home;
  home.name = "Home";
  home.profileId = "Profile 2";
  const std::string other = manager->AddRestoredSpace(home);
  ASSERT_FALSE(other.empty());
  const std::string folder =
      AddBookmarkRow(Store(), "Profile 2", other, "", "Trips", "", true, "", 0, 0);
  ASSERT_FALSE(folder.empty());
  // Nested in the folder, so the move and the delete are checked on a row below the Space's top
  // level.
  const std::string mark = AddBookmarkRow(Store(), "Profile 2", other, folder, "Map",
                                          "https://map.example/", false, "", 0, 0);
  ASSERT_FALSE(mark.empty());
  // The control row: it sits in another Space of the same starting profile and must come through
  // both steps unchanged.
  const std::string kept = AddBookmarkRow(Store(), "Profile 2", space_, "", "Kept",
                                          "https://kept.example/", false, "", 0, 0);
  ASSERT_FALSE(kept.empty());

  ASSERT_TRUE(manager->RebindToProfile(other, "Profile 3"));
  EXPECT_TRUE(PumpUntil([&] { return GetRow(Store(), mark)->profileId == "Profile 3"; }, 10000))
      << "the stored row moves to the new profile";
  // Reads the row again so that a failed wait also reports which profile it was left with.
  EXPECT_EQ(GetRow(Store(), mark)->profileId, "Profile 3");
  // Deleting after the move means the rows have to be found under "Profile 3", not the profile
  // they were created in.
  ASSERT_TRUE(manager->DeleteSpace(other));
  EXPECT_TRUE(PumpUntil([&] { return !GetRow(Store(), mark); }, 10000))
      << "the stored row goes with its Space";
  EXPECT_FALSE(GetRow(Store(), mark));
  // Counts the folder and the bookmark together. This first query closes the store, so the GetRow
  // checks have to come before it.
  EXPECT_EQ(QueryFile("SELECT count(*) FROM tab WHERE spaceId='" + other + "';"),
            std::vector<std::string>{"0"});
  EXPECT_EQ(QueryFile("SELECT count(*) FROM space WHERE spaceId='" + other + "';"),
            std::vector<std::string>{"0"});
  // The tool gives one string per result row with the columns joined by "|".
  EXPECT_EQ(QueryFile("SELECT title, profileId FROM tab WHERE guid='" + kept + "';"),
            std::vector<std::string>{"Kept|Profile 2"});
}

}  // namespace
}  // namespace ixo_client
