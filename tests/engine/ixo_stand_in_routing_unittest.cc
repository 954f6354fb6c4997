// The stand-in engine matches the real navigations of its Chromium pages
// against the client's URL rules: a clicked link, a typed address or a
// script's navigation that a rule takes is held (the page stays and the
// server never sees it) and handed to the client's routing slots; others
// load, and so do the addresses the client itself opens.
#include "ixo_chromium_test_fixture.h"

namespace ixo_engine {
namespace {

struct Routed {
  std::string slot;  // "route", "route2" or "queue"
  std::string target;
  std::string url;
  int64_t window = 0;
  int32_t from_address_field = -1;
  bool operator==(const Routed&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Routed& r) {
  return os << r.slot << "(" << r.target << ", " << r.url << ", " << r.window << ", "
            << r.from_address_field << ")";
}

class StandInRoutingTest : public ChromiumPagesTest {
 protected:
  void SetUp() override {
    ChromiumPagesTest::SetUp();
    if (HasFatalFailure()) return;
    delegate_.route_navigation = [this](int64_t window, const char* target, const char* url) {
      routed_.push_back({"route", target, url, window, -1});
    };
    delegate_.route_navigation2 = [this](const char* target, const char* url, int64_t window) {
      routed_.push_back({"route2", target, url, window, -1});
    };
    delegate_.queue_route_request = [this](const char* url, const char* target, int64_t window,
                                           int32_t flag) {
      routed_.push_back({"queue", target, url, window, flag});
    };
    work_ = Page("/work/doc", "<!doctype html><title>Work doc</title>");
    asked_ = Page("/ask/doc", "<!doctype html><title>Asked doc</title>");
    plain_ = Page("/plain", "<!doctype html><title>Plain page</title>");
    // Two large links, one a rule takes and one it does not.
    start_ = Page("/start",
                  "<!doctype html><title>Start</title><style>body{margin:0;background:#10c020}"
                  "a{position:absolute;left:20px;width:300px;height:60px;display:block;"
                  "background:#fff}</style>"
                  "<a id=w style='top:20px' href='/work/doc'>work</a>"
                  "<a id=p style='top:120px' href='/plain'>plain</a>"
                  "<a id=q style='top:220px' href='/ask/doc'>ask</a>");
    const std::string host = "127.0.0.1";
    fw_->SetUrlRoutingRules(
        ("{\"rules\":[{\"spaceId\":\"work\",\"host\":\"" + host +
         "\",\"pathPrefix\":\"/work\",\"ask\":false,\"sortOrder\":0},"
         "{\"spaceId\":\"work\",\"host\":\"" + host +
         "\",\"pathPrefix\":\"/ask\",\"ask\":true,\"sortOrder\":1}],\"spaceWindows\":{}}")
            .c_str());
  }

  // A window of the "home" Space showing the start page, painted.
  WindowId OpenStart() {
    WindowId w = OpenWindow(start_);
    fw_->SetWindowSpace(w, "home");
    EXPECT_TRUE(WaitForPage(w, "Start", start_));
    EXPECT_TRUE(PumpMessagesUntil(
        [&] { return Near(PagePixel(w, 400, 10), RGB(0x10, 0xc0, 0x20)); }, kPageTimeoutMs));
    return w;
  }

  bool WaitForRouted(size_t n) {
    return PumpMessagesUntil([&] { return routed_.size() >= n; }, kPageTimeoutMs);
  }

  bool ServerSaw(const std::string& path) {
    for (const ixo_test::RecordedRequest& r : server_->Requests())
      if (r.Path() == path) return true;
    return false;
  }

  std::string start_, work_, asked_, plain_;
  std::vector<Routed> routed_;
};

TEST_F(StandInRoutingTest, AClickedLinkARuleTakesIsHeldAndRoutedWhileOthersLoad) {
  WindowId w = OpenStart();
  Click(w, 100, 50);
  ASSERT_TRUE(WaitForRouted(1)) << "the page shows " << LastSnapshot(w).url;
  EXPECT_EQ(routed_, (std::vector<Routed>{{"route2", "work", work_, w, -1}}));
  // A link no rule takes loads; the held one never reached the server.
  Click(w, 100, 150);
  EXPECT_TRUE(WaitForPage(w, "Plain page", plain_));
  EXPECT_FALSE(ServerSaw("/work/doc"));
  EXPECT_EQ(routed_.size(), 1u);
  SaveScreenshot("routing-click.png");

  // A rule that asks queues the question; the page stays.
  ASSERT_TRUE(fw_->GoBack(w));
  ASSERT_TRUE(WaitForPage(w, "Start", start_));
  ASSERT_TRUE(PumpMessagesUntil(
      [&] { return Near(PagePixel(w, 400, 10), RGB(0x10, 0xc0, 0x20)); }, kPageTimeoutMs));
  Click(w, 100, 250);
  ASSERT_TRUE(WaitForRouted(2));
  EXPECT_EQ(routed_.back(), (Routed{"queue", "work", asked_, w, 0}));
  EXPECT_FALSE(ServerSaw("/ask/doc"));
  EXPECT_EQ(LastSnapshot(w).url, start_);
}

// With peeks on, a link a rule takes goes to the rule's Space, not into a
// peek over the page.
TEST_F(StandInRoutingTest, ALinkARuleTakesIsRoutedRatherThanPeeked) {
  fw_->SetPeekViewEnabled(true, true);
  fw_->SetAutoPeekSameSiteLinks(true);
  WindowId w = OpenStart();
  Click(w, 100, 50);
  ASSERT_TRUE(WaitForRouted(1)) << "the page shows " << LastSnapshot(w).url;
  EXPECT_EQ(routed_, (std::vector<Routed>{{"route2", "work", work_, w, -1}}));
  EXPECT_FALSE(ServerSaw("/work/doc"));
}

TEST_F(StandInRoutingTest, TypedAndScriptedAddressesAreRoutedAndTheClientsOwnLoad) {
  WindowId w = OpenStart();
  const TabId tab = Tab(w, 0).id;
  struct Case {
    const char* how;
    std::function<void()> go;
    Routed want;
  } cases[] = {
      {"typed", [&] { fw_->NavigateWindow(w, work_.c_str()); }, {"route", "work", work_, w, -1}},
      {"typed, asks", [&] { fw_->NavigateWindow(w, asked_.c_str()); },
       {"queue", "work", asked_, w, 1}},
      {"script", [&] { Evaluate(tab, "location.href = '/work/doc'"); },
       {"route2", "work", work_, w, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const size_t before = routed_.size();
    c.go();
    ASSERT_TRUE(WaitForRouted(before + 1)) << "the page shows " << LastSnapshot(w).url;
    EXPECT_EQ(routed_.back(), c.want);
    // The tab goes on showing the page that stayed.
    EXPECT_TRUE(WaitForPage(w, "Start", start_));
  }
  EXPECT_FALSE(ServerSaw("/work/doc"));

  // What the client decided to keep here loads without being asked again.
  fw_->OpenUrlFromAddressField(w, work_.c_str());
  EXPECT_TRUE(WaitForPage(w, "Work doc", work_));
  // So does a page opened in a new tab, and a window already in the Space.
  fw_->OpenUrlInWindow(w, asked_.c_str());
  EXPECT_TRUE(WaitForPage(w, "Asked doc", asked_));
  fw_->SetWindowSpace(w, "work");
  fw_->NavigateWindow(w, start_.c_str());
  ASSERT_TRUE(WaitForPage(w, "Start", start_));
  fw_->NavigateWindow(w, asked_.c_str());
  EXPECT_TRUE(WaitForPage(w, "Asked doc", asked_));
  EXPECT_EQ(routed_.size(), 3u);
}

// A held navigation leaves the page as it was: by the time the client is
// asked where the address goes (a prompt may stay up for long), the tab no
// longer reads as loading, and it stays so.
TEST_F(StandInRoutingTest, AHeldNavigationLeavesThePageNotLoading) {
  WindowId w = OpenStart();
  std::vector<bool> loading_when_asked;
  auto note = [&] { loading_when_asked.push_back(LastSnapshot(w).loading || Tab(w, 0).loading); };
  delegate_.route_navigation2 = [&](const char*, const char*, int64_t) { note(); };
  delegate_.queue_route_request = [&](const char*, const char*, int64_t, int32_t) { note(); };
  struct Case {
    const char* how;
    std::function<void()> go;
  } cases[] = {
      {"a clicked link", [&] { Click(w, 100, 50); }},
      {"a clicked link whose rule asks", [&] { Click(w, 100, 250); }},
      {"a typed address whose rule asks", [&] { fw_->NavigateWindow(w, asked_.c_str()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ASSERT_TRUE(PumpMessagesUntil([&] { return !LastSnapshot(w).loading; }, kPageTimeoutMs));
    loading_when_asked.clear();
    c.go();
    ASSERT_TRUE(PumpMessagesUntil([&] { return !loading_when_asked.empty(); }, kPageTimeoutMs))
        << "the page shows " << LastSnapshot(w).url;
    EXPECT_FALSE(loading_when_asked.front()) << "loading while the client is asked";
    EXPECT_TRUE(PumpMessagesUntil(
        [&] {
          const WindowSnapshot s = LastSnapshot(w);
          return !s.loading && s.url == start_ && !Tab(w, 0).loading;
        },
        kPageTimeoutMs))
        << "loading " << LastSnapshot(w).loading << ", url " << LastSnapshot(w).url;
  }
  EXPECT_FALSE(ServerSaw("/work/doc"));
  EXPECT_FALSE(ServerSaw("/ask/doc"));
}

// A browser asked for a routed page opens at that page: the pages its host
// opens while taking the window in take the place of the new tab it was made
// with; later ones, and those of a window already there, open beside.
TEST_F(StandInRoutingTest, ABrowserMadeForPagesOpensAtThemWithoutAnEmptyTab) {
  struct Case {
    const char* what;
    std::vector<std::string> on_arrival;
    std::vector<std::string> want_titles;
  };
  const Case cases[] = {
      {"one routed page", {work_}, {"Work doc"}},
      {"two pages", {work_, plain_}, {"Work doc", "Plain page"}},
      {"no page", {}, {"New Tab"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    delegate_.on_created = [&](const RecordingEngineDelegate::Arrival& a) {
      for (const std::string& url : c.on_arrival) fw_->OpenUrlInWindow(a.window, url.c_str());
    };
    const std::string profile = "Default";
    ixo_framework::WindowRequestRecord request{};
    request.kind = ixo_framework::kSpaceBrowser;
    request.profile_id = profile.c_str();
    uint64_t token = 0;
    ASSERT_NE(fw_->OpenBrowserWindow(&token, &request), 0u);
    const size_t before = delegate_.arrivals.size();
    ASSERT_TRUE(PumpMessagesUntil([&] { return delegate_.arrivals.size() > before; }, 5000));
    delegate_.on_created = nullptr;
    const WindowId w = delegate_.arrivals.back().window;
    ASSERT_TRUE(PumpMessagesUntil(
        [&] {
          const auto& tabs = fw_->FindWindow(w)->tabs;
          if (tabs.size() != c.want_titles.size()) return false;
          for (size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i].title != c.want_titles[i]) return false;
          return true;
        },
        kPageTimeoutMs))
        << fw_->FindWindow(w)->tabs.size() << " tabs, the first \""
        << fw_->FindWindow(w)->tabs.front().title << "\"";
    EXPECT_FALSE(Tab(w, 0).can_go_back) << "the first page has nothing behind it";
    // Once the window is in, a page opens in a tab of its own.
    fw_->OpenUrlInWindow(w, asked_.c_str());
    EXPECT_TRUE(PumpMessagesUntil(
        [&] {
          const auto& tabs = fw_->FindWindow(w)->tabs;
          return tabs.size() == c.want_titles.size() + 1 && tabs.back().title == "Asked doc";
        },
        kPageTimeoutMs));
  }
}

}  // namespace
}  // namespace ixo_engine
