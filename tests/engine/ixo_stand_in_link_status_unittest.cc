// What the stand-in gives from the real Chromium page that a person meets
// beside the page: the status text of the link the pointer rests on (real
// pointer moves), and the built-in sidebar extension, listed and its page
// served beside a tab.
#include <gtest/gtest.h>

#include <string>

#include "ixo_chromium_test_fixture.h"
#include "ixo_json_reader.h"
#include "ixo_new_tab_url.h"

namespace ixo_engine {
namespace {

constexpr DWORD kInputTimeoutMs = 15000;

class StandInLinkStatusTest : public ChromiumPagesTest {
 protected:
  // The last status text the client got for `window`; "<none>" before any.
  std::string LastStatus(WindowId window) {
    for (auto it = delegate_.status_texts.rbegin(); it != delegate_.status_texts.rend(); ++it)
      if (it->first == window) return it->second;
    return "<none>";
  }

  ::testing::AssertionResult WaitForStatus(WindowId window, const std::string& want) {
    if (PumpMessagesUntil([&] { return LastStatus(window) == want; }, kInputTimeoutMs))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "status \"" << LastStatus(window) << "\", want \"" << want << "\"";
  }

  void MoveTo(WindowId window, int x, int y) {
    const POINT p = ScreenPoint(window, x, y);
    ASSERT_TRUE(RunHost("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y)));
  }
};

// The page: a link over its top left, a link whose text is inside an element,
// and plain page elsewhere.
constexpr char kLinks[] =
    "<!doctype html><title>Links</title><style>body{margin:0}a{position:absolute;display:block;"
    "width:200px;height:60px;font-size:24px}#one{left:20px;top:20px}#two{left:20px;top:120px}"
    "</style><a id=one href='/next?from=one'>One</a>"
    "<a id=two href='https://other.example/deep/path'><span>Two</span></a>";

TEST_F(StandInLinkStatusTest, TheLinkUnderThePointerIsTheWindowsStatusUntilThePointerLeavesIt) {
  const std::string url = Page("/links", kLinks);
  const std::string next = Page("/next", "<!doctype html><title>Next</title><body>next");
  const WindowId w = OpenWindow(url);
  ASSERT_TRUE(WaitForTitle(w, "Links"));
  ASSERT_TRUE(PumpMessagesUntil([&] { return Near(PagePixel(w, 300, 300), RGB(255, 255, 255)); },
                                kPageTimeoutMs));
  struct Step {
    const char* what;
    int x, y;
    std::string status;
  };
  const Step steps[] = {
      {"on a link", 60, 40, next + "?from=one"},
      {"on plain page", 400, 300, ""},
      {"on text inside a link", 40, 140, "https://other.example/deep/path"},
      {"from one link straight onto another", 60, 40, next + "?from=one"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    MoveTo(w, step.x, step.y);
    EXPECT_TRUE(WaitForStatus(w, step.status));
  }
  // The pointer leaves the page's window while on a link.
  const auto* model = fw_->FindWindow(w);
  RECT frame{};
  GetWindowRect(model->top, &frame);
  ASSERT_TRUE(RunHost("xdotool mousemove " + std::to_string(frame.right + 40) + " " +
                      std::to_string(frame.bottom + 40)));
  EXPECT_TRUE(WaitForStatus(w, "")) << "the pointer left the page";
  // Back on the link, and then a click: the new document has no link under
  // the pointer.
  MoveTo(w, 60, 40);
  ASSERT_TRUE(WaitForStatus(w, next + "?from=one")) << "back on the link";
  ASSERT_TRUE(RunHost("xdotool click 1"));
  ASSERT_TRUE(WaitForTitle(w, "Next"));
  EXPECT_TRUE(WaitForStatus(w, "")) << "the link's page came";
}

TEST_F(StandInLinkStatusTest, ATabSwitchedAwayFromTakesItsLinkAlong) {
  const std::string url = Page("/links", kLinks);
  const WindowId w = OpenWindow(url);
  ASSERT_TRUE(WaitForTitle(w, "Links"));
  ASSERT_TRUE(PumpMessagesUntil([&] { return Near(PagePixel(w, 300, 300), RGB(255, 255, 255)); },
                                kPageTimeoutMs));
  MoveTo(w, 40, 140);
  ASSERT_TRUE(WaitForStatus(w, "https://other.example/deep/path"));
  TabId other = 0;
  fw_->OpenTab(&other, w, Page("/other", "<!doctype html><title>Other</title>").c_str());
  ASSERT_GT(other, 0);
  ASSERT_TRUE(fw_->ActivateTab(w, other));
  EXPECT_TRUE(WaitForStatus(w, "")) << "the status stayed with the tab left";
}

// Each pane of a split is a page of its own: the pointer going from a link in
// one pane straight into the other leaves that link, so the window's status
// is emptied and the link no longer shows as hovered; the other pane's link
// is then the status.
TEST_F(StandInLinkStatusTest, ThePointerPassingIntoAnotherPaneLeavesTheFirstPanesLink) {
  const std::string links = Page("/links", kLinks);
  const std::string next = Page("/next", "<!doctype html><title>Next</title><body>next");
  const std::string other = Page("/other-links", std::string(kLinks) + "<title>Other</title>");
  const WindowId w = OpenWindow(links);
  ASSERT_TRUE(WaitForTitle(w, "Links"));
  const TabId first = Tab(w, 0).id;
  TabId second = 0;
  fw_->OpenTab(&second, w, other.c_str());
  ASSERT_GT(second, 0);
  const char* split = fw_->CreateSplit(w, first, second, "vertical");
  ASSERT_TRUE(split && *split);
  ASSERT_TRUE(fw_->ActivateTab(w, first));
  auto pane = [&](TabId tab) {
    int32_t l = 0, t = 0, r = 0, b = 0;
    EXPECT_TRUE(fw_->GetTabPaneRect(w, tab, &l, &t, &r, &b));
    return RECT{l, t, r, b};
  };
  auto move = [&](TabId tab, int x, int y) {
    const RECT r = pane(tab);
    ASSERT_TRUE(RunHost("xdotool mousemove " + std::to_string(r.left + x) + " " +
                        std::to_string(r.top + y)));
  };
  // Both panes painted: their white pages, not the blank before them.
  for (TabId tab : {first, second})
    ASSERT_TRUE(WaitForValue(tab, "document.readyState", "complete"));
  ASSERT_TRUE(PumpMessagesUntil(
      [&] {
        const RECT a = pane(first), b = pane(second);
        HDC dc = GetDC(nullptr);
        const bool painted = Near(GetPixel(dc, a.left + 150, a.bottom - 40), RGB(255, 255, 255)) &&
                             Near(GetPixel(dc, b.left + 150, b.bottom - 40), RGB(255, 255, 255));
        ReleaseDC(nullptr, dc);
        return painted;
      },
      kPageTimeoutMs));
  const std::string hovered = "document.querySelector('#one').matches(':hover')";
  move(first, 60, 40);
  ASSERT_TRUE(WaitForStatus(w, next + "?from=one")) << "on the first pane's link";
  ASSERT_TRUE(WaitForValue(first, hovered, "true"));
  // Straight onto plain page in the second pane.
  move(second, 150, pane(second).bottom - pane(second).top - 40);
  EXPECT_TRUE(WaitForStatus(w, "")) << "the first pane's link stayed the status";
  EXPECT_TRUE(WaitForValue(first, hovered, "false"));
  // And straight from the first pane's link onto the second pane's.
  move(first, 60, 40);
  ASSERT_TRUE(WaitForStatus(w, next + "?from=one"));
  move(second, 40, 140);
  EXPECT_TRUE(WaitForStatus(w, "https://other.example/deep/path"));
  EXPECT_TRUE(WaitForValue(first, hovered, "false"));
}

// The built-in sidebar extension: listed when installed, its page beside a
// tab names that tab; the engine without it lists nothing of it.
TEST_F(StandInLinkStatusTest, TheSidebarExtensionIsListedAndItsPageServedBesideATab) {
  struct Case {
    const char* name;
    bool installed;
  };
  for (const Case c : {Case{"installed", true}, Case{"not installed", false}}) {
    SCOPED_TRACE(c.name);
    sidebar_extension_ = c.installed;
    Begin(address_);
    const char* list = fw_->ListExtensionsJson(0);
    const std::string listed = list ? list : "";
    const bool has = listed.find(std::string(ixo_client::kSidebarExtensionId)) != std::string::npos;
    EXPECT_EQ(has, c.installed) << listed;
    if (c.installed) {
      std::optional<base::Value> parsed = ixo_client::ParseJson(listed, 0, 8);
      const base::ListValue* entries = parsed ? parsed->GetIfList() : nullptr;
      ASSERT_TRUE(entries && !entries->empty()) << listed;
      const base::DictValue* entry = (*entries)[0].GetIfDict();
      ASSERT_NE(entry, nullptr);
      EXPECT_NE(entry->FindString("name"), nullptr);
      EXPECT_NE(entry->FindString("version"), nullptr);
      EXPECT_EQ(entry->FindBool("pinned"), std::optional<bool>(false));
      EXPECT_EQ(entry->FindBool("enabled"), std::optional<bool>(true));
    }
    const WindowId w = OpenWindow(Page("/origin", "<!doctype html><title>Origin page</title>"));
    ASSERT_TRUE(WaitForTitle(w, "Origin page"));
    const TabId origin = Tab(w, 0).id;
    const std::string sidecar = std::string("chrome-extension://") +
                                std::string(ixo_client::kSidebarExtensionId) +
                                "/index.html?is_sidebar=1&tabId=" + std::to_string(origin);
    TabId page = 0;
    fw_->OpenTab(&page, w, sidecar.c_str());
    ASSERT_GT(page, 0);
    if (c.installed) {
      EXPECT_TRUE(WaitForValue(page, "document.body.innerText.includes('Origin page')", "true"));
      EXPECT_TRUE(WaitForValue(page, "document.title.length > 0", "true"));
    } else {
      // Not served: the page never names the tab.
      ASSERT_TRUE(PumpMessagesUntil([&] { return Evaluate(page, "1") == "1"; }, kPageTimeoutMs));
      EXPECT_EQ(Evaluate(page, "document.body ? document.body.innerText : ''").find("Origin page"),
                std::string::npos);
    }
  }
}

}  // namespace
}  // namespace ixo_engine
