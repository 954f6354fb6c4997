#include "ixo_download_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ixo_client {
namespace {

TEST(DownloadItemsTest, TextThatIsNoArrayOfObjectsGivesNoItems) {
  for (const char* json : {"[]", "{}", "null", "{not json", "", "[1, 2", "\"[]\""}) {
    EXPECT_TRUE(ParseDownloadItems(json).empty()) << json;
  }
  EXPECT_TRUE(ParseDownloadItems(nullptr).empty());

  // Only the object is an item, and every field keeps its default.
  const std::vector<DownloadItem> items = ParseDownloadItems(R"([3, {}, "x", null])");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].id, 0);
  EXPECT_TRUE(items[0].exists);
  EXPECT_EQ(items[0].danger, "normal");
  EXPECT_EQ(items[0].state, "");
  EXPECT_FALSE(items[0].paused);
}

TEST(DownloadItemsTest, KeysAreReadByTypeAndInArrayOrder) {
  const std::vector<DownloadItem> items = ParseDownloadItems(
      R"([{"id":7,"name":"r\u00e9sum\u00e9.pdf","host":"files.test","path":"C:\\d\\r.pdf",)"
      R"("url":"https://files.test/r.pdf","state":"in_progress","paused":true,"exists":false,)"
      R"("received":5000000000,"total":6000000000.5,"speed":12.5,"endTime":1700000000,)"
      R"("danger":"warning"},)"
      R"({"id":12.0,"name":5,"state":["complete"],"exists":"no","received":"9","danger":null}])");
  ASSERT_EQ(items.size(), 2u);
  const DownloadItem& a = items[0];
  EXPECT_EQ(a.id, 7);
  EXPECT_EQ(a.name, L"r\u00e9sum\u00e9.pdf");
  EXPECT_EQ(a.host, L"files.test");
  EXPECT_EQ(a.path, L"C:\\d\\r.pdf");
  EXPECT_EQ(a.url, L"https://files.test/r.pdf");
  EXPECT_EQ(a.state, "in_progress");
  EXPECT_TRUE(a.paused);
  EXPECT_FALSE(a.exists);
  EXPECT_DOUBLE_EQ(a.received, 5000000000.0);
  EXPECT_DOUBLE_EQ(a.total, 6000000000.5);
  EXPECT_DOUBLE_EQ(a.speed, 12.5);
  EXPECT_DOUBLE_EQ(a.endTime, 1700000000.0);
  EXPECT_EQ(a.danger, "warning");
  // Values of the wrong type count as missing: an id written 12.0 is no id.
  const DownloadItem& b = items[1];
  EXPECT_EQ(b.id, 0);
  EXPECT_EQ(b.name, L"");
  EXPECT_EQ(b.state, "");
  EXPECT_TRUE(b.exists);
  EXPECT_EQ(b.received, 0);
  EXPECT_EQ(b.danger, "normal");
}

std::vector<DownloadItem> Items(const char* json) { return ParseDownloadItems(json); }

TEST(DownloadCueTest, OnlyANewHighestIdOfTheSameWindowStartsACue) {
  DownloadCueState cue;
  // The first list records what is there.
  DownloadCueFlags f = UpdateDownloadCue(
      &cue, 4,
      Items(R"([{"id":1,"state":"complete"},{"id":5,"state":"complete"},{"id":3}])"));
  EXPECT_FALSE(f.newDownload);
  EXPECT_FALSE(f.repaint);
  EXPECT_EQ(cue.maxId, 5);
  EXPECT_EQ(cue.cues, 0);

  f = UpdateDownloadCue(&cue, 4, Items(R"([{"id":5,"state":"complete"},{"id":6}])"));
  EXPECT_TRUE(f.newDownload);
  EXPECT_TRUE(f.repaint);
  EXPECT_EQ(cue.cues, 1);
  // A download removed and the old highest id back: no cue.
  f = UpdateDownloadCue(&cue, 4, Items(R"([{"id":2}])"));
  EXPECT_FALSE(f.newDownload);
  EXPECT_EQ(cue.maxId, 6);
  f = UpdateDownloadCue(&cue, 4, Items(R"([{"id":6}])"));
  EXPECT_FALSE(f.newDownload);
  // Another window's list is recorded afresh, however high its ids.
  f = UpdateDownloadCue(&cue, 9, Items(R"([{"id":40}])"));
  EXPECT_FALSE(f.newDownload);
  EXPECT_EQ(cue.windowId, 9);
  EXPECT_EQ(cue.maxId, 40);
  EXPECT_EQ(cue.cues, 1);
  // An empty first list lets the first download of the window start a cue.
  DownloadCueState fresh;
  UpdateDownloadCue(&fresh, 4, {});
  EXPECT_EQ(fresh.maxId, -1);
  EXPECT_TRUE(UpdateDownloadCue(&fresh, 4, Items(R"([{"id":0}])")).newDownload);
}

TEST(DownloadCueTest, ProgressCountsTheSizedRunningDownloadsAndRepaintsOnVisibleChanges) {
  struct Case {
    const char* json;
    double progress;
  } cases[] = {
      {R"([{"id":1,"state":"in_progress","received":50,"total":200},)"
       R"({"id":2,"state":"in_progress","received":80,"total":0},)"
       R"({"id":3,"state":"complete","received":10,"total":10}])",
       0.25},
      {R"([{"id":1,"state":"in_progress","received":500,"total":200}])", 1.0},
      {R"([{"id":1,"state":"in_progress","received":5,"total":0}])", 0.0},
  };
  for (const Case& c : cases) {
    DownloadCueState cue;
    const DownloadCueFlags f = UpdateDownloadCue(&cue, 1, Items(c.json));
    EXPECT_TRUE(cue.active) << c.json;
    EXPECT_TRUE(f.activeChanged) << c.json;
    EXPECT_TRUE(f.repaint) << c.json;
    EXPECT_DOUBLE_EQ(cue.progress, c.progress) << c.json;
  }

  DownloadCueState cue;
  UpdateDownloadCue(&cue, 1, Items(R"([{"id":1,"state":"in_progress","received":400,"total":1000}])"));
  DownloadCueFlags f = UpdateDownloadCue(
      &cue, 1, Items(R"([{"id":1,"state":"in_progress","received":403,"total":1000}])"));
  EXPECT_FALSE(f.repaint);
  EXPECT_DOUBLE_EQ(cue.progress, 0.4);
  f = UpdateDownloadCue(&cue, 1,
                        Items(R"([{"id":1,"state":"in_progress","received":410,"total":1000}])"));
  EXPECT_TRUE(f.repaint);
  EXPECT_FALSE(f.activeChanged);
  EXPECT_DOUBLE_EQ(cue.progress, 0.41);
  // The last one stops: the progress drops to 0 with the change.
  f = UpdateDownloadCue(&cue, 1, Items(R"([{"id":1,"state":"complete","received":1000,"total":1000}])"));
  EXPECT_TRUE(f.activeChanged);
  EXPECT_TRUE(f.repaint);
  EXPECT_FALSE(cue.active);
  EXPECT_EQ(cue.progress, 0);
}

}  // namespace
}  // namespace ixo_client
