// What a person meets beside a real page of the area's headless Chromium in a
// shell window the coordinator made over the stand-in engine: the real
// pointer on a link shows its address in the status bubble at the content's
// bottom left, moved to the right end when the pointer is near there, and
// gone once the pointer is off the link; Ctrl+Shift+S docks the sidebar
// extension's page, which the engine lists and serves itself, beside the tab.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_real_page_shell.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_stand_in_chromium.h"
#include "ixo_text_conversion.h"
#include "ixo_status_bubble.h"
#include "ixo_surface_coordinator.h"
#include "ixo_surface_service.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

constexpr int kPageTimeoutMs = 40000;

ixo_engine::IxoStandInFramework::Options WithSidebarExtension() {
  ixo_engine::IxoStandInFramework::Options options = AreaChromiumEngine();
  options.sidebar_extension = true;
  return options;
}

std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }

class CoordinatorPageStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string unready = RealPagesUnready(built_, &server_);
    ASSERT_TRUE(unready.empty()) << unready;
  }

  std::string Serve(const std::string& path, const std::string& html) {
    server_->SetRoute(
        path, "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"), html);
    return server_->HttpUrl(path);
  }

  void OpenPage(const std::string& url, const std::string& title) {
    shell_ = OpenRealPageShell(
        built_, url,
        [&] {
          const auto* w = engine_->FindWindow(window_);
          return w && !w->tabs.empty() && w->tabs[0].title == title;
        },
        kPageTimeoutMs, &window_);
    ASSERT_NE(shell_, nullptr) << "no shell window showed the page";
    hwnd_ = shell_->window_handle();
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  }

  void Screenshot(const std::wstring& name) {
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
    RECT area{};
    GetWindowRect(hwnd_, &area);
    // From the X screen: the desktop's own copy leaves layered windows black.
    EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(area, ixo_test::ExeDir() + L"\\" + name));
  }

  // The content rectangle, shell client coordinates.
  RECT Content() { return shell_->hosts()->ComputeLayout(false).content; }
  POINT OnScreen(int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd_, &p);
    return p;
  }

  BuiltInCoordinator built_{WithSidebarExtension()};
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_engine::IxoStandInFramework* engine_ = &built_.engine();
  ixo_test::TestServer* server_ = nullptr;
  WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
  HWND hwnd_ = nullptr;
};

// A link in the middle of the page, one along its bottom left edge, and
// plain page elsewhere.
constexpr char kLinks[] =
    "<!doctype html><title>Links</title><style>html,body{margin:0;height:100%}"
    "a{position:fixed;display:block;font-size:24px;background:#eef}"
    "#mid{left:300px;top:200px;width:240px;height:60px}"
    "#low{left:0;bottom:0;width:120px;height:14px;font-size:10px}</style>"
    "<a id=mid href='/target/mid'>Middle</a><a id=low href='/target/low'>Low</a>";

TEST_F(CoordinatorPageStatusTest, ThePointerOnALinkShowsItsAddressInTheBubbleOutOfItsWay) {
  const std::string url = Serve("/links", kLinks);
  ASSERT_NO_FATAL_FAILURE(OpenPage(url, "Links"));
  IxoStatusBubble& bubble = shell_->status_bubble();
  const RECT c = Content();
  const int scale24 = MulDiv(24, GetDpiForWindow(hwnd_), 96);
  struct Step {
    const char* what;
    POINT at;          // page coordinates
    const char* link;  // the address's path on the server; null: no bubble
    bool atRight;
  };
  const Step steps[] = {
      {"on the middle link", POINT{400, 230}, "/target/mid", false},
      {"on plain page", POINT{700, 100}, nullptr, false},
      {"on the link at the bottom left, over the bubble's place", POINT{30, (c.bottom - c.top) - 6},
       "/target/low", true},
      {"back on the middle link", POINT{400, 230}, "/target/mid", false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " +
                                     At(OnScreen(c.left + step.at.x, c.top + step.at.y))));
    if (!step.link) {
      EXPECT_TRUE(ixo_test::WaitForState(
          [&] { return bubble.text().empty() && !(bubble.window() && IsWindowVisible(bubble.window())); },
          "the bubble to go", 15000));
      continue;
    }
    const std::wstring text = Utf8ToWide(server_->HttpUrl(step.link));
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] {
          return bubble.text() == text && bubble.window() && IsWindowVisible(bubble.window()) &&
                 bubble.at_right() == step.atRight;
        },
        "the bubble to show the link's address", 15000))
        << "text \"" << WideToUtf8(bubble.text()) << "\", at right " << bubble.at_right();
    RECT shown{};
    GetWindowRect(bubble.window(), &shown);
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&shown), 2);
    EXPECT_EQ(shown.bottom, c.bottom);
    EXPECT_EQ(shown.bottom - shown.top, scale24);
    if (step.atRight) {
      EXPECT_EQ(shown.right, c.right) << "not at the right end";
    } else {
      EXPECT_EQ(shown.left, c.left) << "not at the left end";
    }
    Screenshot(step.atRight ? L"page-status-bubble-right.png" : L"page-status-bubble.png");
  }
}

// A window showing a split: the pointer going from a link in the first pane
// straight into the second pane takes the bubble away, as leaving the link
// does; the second pane's own link then shows in it.
TEST_F(CoordinatorPageStatusTest, ThePointerLeavingAPanesLinkForTheOtherPaneTakesTheBubbleAway) {
  const std::string url = Serve("/links", kLinks);
  // The window opens away from the pointer.
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 5 5"));
  ASSERT_NO_FATAL_FAILURE(OpenPage(url, "Links"));
  const TabId first = engine_->FindWindow(window_)->tabs[0].id;
  TabId second = 0;
  engine_->OpenTab(&second, window_, Serve("/other", kLinks).c_str());
  ASSERT_GT(second, 0);
  const char* split = engine_->CreateSplit(window_, first, second, "vertical");
  ASSERT_TRUE(split && *split);
  ASSERT_TRUE(engine_->ActivateTab(window_, first));
  auto pane = [&](TabId tab) {
    int32_t l = 0, t = 0, r = 0, b = 0;
    EXPECT_TRUE(engine_->GetTabPaneRect(window_, tab, &l, &t, &r, &b));
    return RECT{l, t, r, b};
  };
  // Both panes show their pages: the middle link's blue in each.
  auto shows_link = [&](TabId tab) {
    const RECT r = pane(tab);
    if (r.right - r.left < 320) return false;
    HDC dc = GetDC(nullptr);
    const COLORREF c = GetPixel(dc, r.left + 310, r.top + 210);
    ReleaseDC(nullptr, dc);
    return GetRValue(c) > 0xd0 && GetRValue(c) < 0xf8 && GetBValue(c) > 0xf0;
  };
  ASSERT_TRUE(ixo_test::WaitForState([&] { return shows_link(first) && shows_link(second); },
                                     "both panes to show their pages", kPageTimeoutMs));
  IxoStatusBubble& bubble = shell_->status_bubble();
  auto move = [&](TabId tab, int x, int y) {
    const RECT r = pane(tab);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(POINT{r.left + x, r.top + y})));
  };
  auto wait_for_text = [&](const std::string& path) {
    const std::wstring text = Utf8ToWide(server_->HttpUrl(path));
    return ixo_test::WaitForState(
        [&] { return bubble.text() == text && bubble.window() && IsWindowVisible(bubble.window()); },
        "the bubble to show the link's address", 15000);
  };
  // From plain page onto the link: the pointer may rest where the link is.
  move(first, 100, 100);
  move(first, 330, 230);
  ASSERT_TRUE(wait_for_text("/target/mid")) << "text \"" << WideToUtf8(bubble.text()) << "\"";
  Screenshot(L"page-status-split-link.png");
  // Straight onto plain page of the second pane.
  move(second, 100, 100);
  EXPECT_TRUE(ixo_test::WaitForState(
      [&] { return bubble.text().empty() && !(bubble.window() && IsWindowVisible(bubble.window())); },
      "the bubble to go", 15000))
      << "text \"" << WideToUtf8(bubble.text()) << "\"";
  Screenshot(L"page-status-split-other-pane.png");
  // From the first pane's link straight onto the second pane's.
  move(first, 330, 230);
  ASSERT_TRUE(wait_for_text("/target/mid"));
  move(second, 330, 230);
  EXPECT_TRUE(ixo_test::WaitForState(
      [&] {
        return bubble.text() == Utf8ToWide(server_->HttpUrl("/target/mid")) &&
               engine_->FindWindow(window_)->status_tab == second;
      },
      "the second pane's link to be the status", 15000));
}

TEST_F(CoordinatorPageStatusTest, CtrlShiftSDocksTheSidebarExtensionsOwnPageBesideTheTab) {
  ASSERT_NO_FATAL_FAILURE(OpenPage(Serve("/origin", "<!doctype html><title>Origin page</title>"),
                                   "Origin page"));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        shell_->InvalidateModel();
        ixo_test::PumpMessagesFor(30);
        return shell_->ChatAvailable();
      },
      "the window to list the engine's sidebar extension"));
  auto* service = dynamic_cast<IxoSurfaceService*>(&coordinator_->services().surfaces());
  ASSERT_NE(service, nullptr);
  const TabId tab = engine_->FindWindow(window_)->tabs[0].id;
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+shift+s"));
  IxoSurface* sidecar = nullptr;
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        sidecar = service->coordinator()->FindSurfaceForTab(tab, SidebarSurface::kSidecar);
        return sidecar && sidecar->Hwnd() && IsWindowVisible(sidecar->Hwnd()) &&
               shell_->sidecar_state().open;
      },
      "the sidebar extension's page beside the tab", 15000));
  EXPECT_EQ(GetAncestor(sidecar->Hwnd(), GA_ROOT), hwnd_);
  // The page in it is the extension's own, naming the tab it is beside.
  const auto* bar = engine_->FindWindow(sidecar->Id());
  ASSERT_TRUE(bar && !bar->tabs.empty());
  const TabId page = bar->tabs[0].id;
  // This engine keeps its windows hidden; the product's engine shows them.
  ShowWindow(bar->top, SW_SHOWNA);
  // Shared: an answer may come after this test's wait is over.
  auto text = std::make_shared<std::string>();
  EXPECT_TRUE(ixo_test::WaitForState(
      [&] {
        engine_->chromium()->Evaluate(page, "document.body ? document.body.innerText : ''",
                                      [text](bool ok, const std::string& value) {
                                        if (ok) *text = value;
                                      });
        ixo_test::PumpMessagesFor(100);
        return text->find("Origin page") != std::string::npos;
      },
      "the sidebar page to name its tab", kPageTimeoutMs))
      << *text;
  RECT panel{};
  GetWindowRect(sidecar->Hwnd(), &panel);
  RECT content = Content();
  MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&content), 2);
  EXPECT_GE(panel.left, content.right) << "the page is not beside the tab's";
  Screenshot(L"page-status-sidecar.png");
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+shift+s"));
  EXPECT_TRUE(ixo_test::WaitForState(
      [&] { return service->coordinator()->FindSurfaceForTab(tab, SidebarSurface::kSidecar) == nullptr; },
      "the shortcut to close it again", 15000));
}

}  // namespace
}  // namespace ixo_client
