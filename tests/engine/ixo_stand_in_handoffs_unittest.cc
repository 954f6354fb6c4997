// Sync and import hand-offs to the stand-in engine: recorded for tests to read,
// imports accepted and completed after the call, a bookmarks file really read
// into the tree the client lands, and bad sources refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_engine_test_delegate.h"
#include "ixo_json_reader.h"
#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"

namespace ixo_engine {
namespace {

using ixo_engine_test::PumpMessagesUntil;
using ixo_engine_test::RecordingEngineDelegate;

// Each test starts with a running framework, no visible windows and one open window whose id is
// window_. Calls go into fw_, and their outcomes come back through delegate_ once messages are
// pumped, so a test acts, waits, then reads the recorded completions.
class StandInHandoffsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IxoStandInFramework::Options o;
    o.show_windows = false;
    fw_ = std::make_unique<IxoStandInFramework>(o, &delegate_);
    ASSERT_TRUE(fw_->Start());
    window_ = fw_->OpenWindowForTesting(ixo_framework::kUser, "Default", "T", "https://a.test/");
  }
  // The count is the total since the test began, not since the last wait, because
  // imports_completed is not cleared between calls.
  bool WaitForImports(size_t count) {
    return PumpMessagesUntil([&] { return delegate_.imports_completed.size() >= count; }, 3000);
  }
  // Declared before fw_, so it is destroyed after it: the framework holds a pointer to this
  // delegate.
  RecordingEngineDelegate delegate_;
  std::unique_ptr<IxoStandInFramework> fw_;
  WindowId window_ = 0;
};

// Covers the shapes a reader has to cope with: headings with and without attributes, double and
// single quoted addresses, escaped characters in titles and addresses, a folder inside a folder,
// and a link that follows a closed folder and so belongs to the outer level.
constexpr char kBookmarks[] =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE><H1>Bookmarks</H1>\n<DL><p>\n"
    "<DT><H3 ADD_DATE=\"1\">Work &amp; Play</H3>\n<DL><p>\n"
    "<DT><A HREF=\"https://docs.test/\" ADD_DATE=\"1\">Docs</A>\n"
    "<DT><H3>Deeper</H3>\n<DL><p>\n<DT><A HREF='https://deep.test/?a=1&amp;b=2'>Deep &lt;one&gt;</A>\n</DL><p>\n"
    "</DL><p>\n<DT><A HREF=\"https://top.test/\">Top</A>\n</DL><p>\n";

TEST_F(StandInHandoffsTest, ABookmarksFileBecomesTheImportedTree) {
  ixo_test::TempDir dir;
  const std::wstring file = dir.Child(L"bookmarks.html");
  ixo_test::WriteFileBytes(file, kBookmarks);
  fw_->PrepareBookmarkImport(window_);
  ASSERT_TRUE(fw_->ImportBrowserFile(window_, Utf8Of(file).c_str()));
  ASSERT_TRUE(WaitForImports(1));
  EXPECT_EQ(delegate_.imports_completed[0], std::make_pair(std::string("file"), true));
  // Copied into a string at once, because the same call is made again below and the first answer
  // is still needed for the parse.
  const std::string json = fw_->ImportBookmarksJson(window_);
  // One untitled folder wraps everything. "Top" sits beside "Work & Play" and not in it, since its
  // link comes after that folder's list closed. Escapes are decoded and the ADD_DATE values do not
  // appear.
  EXPECT_EQ(json,
            "[{\"title\":\"\",\"folder\":true,\"children\":[{\"title\":\"Work & Play\","
            "\"folder\":true,\"children\":[{\"title\":\"Docs\",\"url\":\"https://docs.test/\"},"
            "{\"title\":\"Deeper\",\"folder\":true,\"children\":["
            "{\"title\":\"Deep <one>\",\"url\":\"https://deep.test/?a=1&b=2\"}]}]},"
            "{\"title\":\"Top\",\"url\":\"https://top.test/\"}]}]");
  ASSERT_TRUE(ixo_client::ParseJson(json, 0, 64));
  // Collected once: the next answer starts empty again, and is never null.
  EXPECT_STREQ(fw_->ImportBookmarksJson(window_), "[{\"title\":\"\",\"folder\":true,\"children\":[]}]");
}

TEST_F(StandInHandoffsTest, FilesThatAreNotBookmarksFailAndMissingOnesAreRefused) {
  ixo_test::TempDir dir;
  const std::wstring text = dir.Child(L"notes.txt");
  ixo_test::WriteFileBytes(text, "just some notes");
  // The file exists, so the call accepts it; that it holds no bookmarks shows only later, as a
  // completion with false.
  ASSERT_TRUE(fw_->ImportBrowserFile(window_, Utf8Of(text).c_str()));
  ASSERT_TRUE(WaitForImports(1));
  EXPECT_EQ(delegate_.imports_completed[0], std::make_pair(std::string("file"), false));
  // A missing file, an empty path, a null path and a window id that was not opened. These are
  // turned down by the return value itself.
  struct Case {
    const char* path;
    WindowId window;
  } refused[] = {{"Z:\\no\\such\\file.html", window_}, {"", window_}, {nullptr, window_},
                 {"C:\\windows\\win.ini", 999}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.path ? c.path : "null");
    EXPECT_FALSE(fw_->ImportBrowserFile(c.window, c.path));
  }
  // The condition is never true, so this pumps for the full 100 ms and gives a wrongly queued
  // completion time to arrive. The one entry expected afterwards is that of notes.txt.
  PumpMessagesUntil([] { return false; }, 100);
  EXPECT_EQ(delegate_.imports_completed.size(), 1u) << "a refused source completes nothing";
}

TEST_F(StandInHandoffsTest, BrowserImportsCompleteByWhatIsLaidOut) {
  // Only Edge gets data here, which is why the Chrome import below is accepted and yet completes
  // with false.
  fw_->SetImportSourceForTesting("edge", "{\"title\":\"From Edge\",\"url\":\"https://edge.test/\"}");
  fw_->PrepareBookmarkImport(window_);
  ASSERT_TRUE(fw_->StartBrowserImport(window_, "chrome", "", "favorites,history"));
  ASSERT_TRUE(fw_->StartBrowserImport(window_, "edge", "Profile 1", "favorites,history_limit=20"));
  EXPECT_TRUE(delegate_.imports_completed.empty()) << "completed after the call";
  // Completions come in the order the imports were started, so index 0 is Chrome and index 1 is
  // Edge.
  ASSERT_TRUE(WaitForImports(2));
  EXPECT_EQ(delegate_.imports_completed[0], std::make_pair(std::string("chrome"), false))
      << "no Chrome data on this machine";
  EXPECT_EQ(delegate_.imports_completed[1], std::make_pair(std::string("edge"), true));
  EXPECT_NE(std::string(fw_->ImportBookmarksJson(window_)).find("From Edge"), std::string::npos);
  // An unknown browser, an empty item list, a null browser and an unknown window.
  struct Case {
    const char* browser;
    const char* items;
    WindowId window;
  } refused[] = {{"netscape", "favorites", window_}, {"chrome", "", window_},
                 {nullptr, "favorites", window_}, {"chrome", "favorites", 999}};
  for (const Case& c : refused) EXPECT_FALSE(fw_->StartBrowserImport(c.window, c.browser, "", c.items));
  const std::vector<std::string>& h = fw_->handoffs();
  ASSERT_GE(h.size(), 3u);
  // Index 1, because one hand-off was recorded before the Chrome request; Edge's follows it.
  EXPECT_EQ(h[1], "{\"op\":\"StartBrowserImport\",\"browser\":\"chrome\",\"profile\":\"\","
                  "\"items\":\"favorites,history\"}");
}

TEST_F(StandInHandoffsTest, SyncHandoffsAreRecordedWithoutPersonalData) {
  fw_->SyncBridgeStart();
  fw_->SyncKeysChanged();
  const int32_t types[] = {3, 7};
  fw_->ForwardSyncInvalidation("user@example.test", "BOOKMARK", types, 2, "secret payload");
  // A null array with a count of 5 must give an empty list and not five reads through the null
  // pointer.
  fw_->ForwardSyncInvalidation(nullptr, nullptr, nullptr, 5, nullptr);
  // Account and payload are kept only as whether they were given. The whole list is compared, so a
  // hand-off recorded while the fixture was set up would fail this too.
  const std::vector<std::string> want = {
      "{\"op\":\"SyncBridgeStart\"}",
      "{\"op\":\"SyncKeysChanged\"}",
      "{\"op\":\"ForwardSyncInvalidation\",\"hasAccount\":true,\"topic\":\"BOOKMARK\","
      "\"dataTypes\":[3,7],\"hasPayload\":true}",
      "{\"op\":\"ForwardSyncInvalidation\",\"hasAccount\":false,\"topic\":\"\","
      "\"dataTypes\":[],\"hasPayload\":false}",
  };
  EXPECT_EQ(fw_->handoffs(), want);
  for (const std::string& e : fw_->events()) {
    EXPECT_EQ(e.find("user@example.test"), std::string::npos);
    EXPECT_EQ(e.find("secret payload"), std::string::npos);
  }
}

}  // namespace
}  // namespace ixo_engine
