// The side surfaces a real page in a coordinator-made shell window opens,
// driven with xdotool: a Shift-click opens a link in a peek over the page, a
// click on a link to another site peeks on its own while peeks are automatic
// and a click within the site goes on in the tab; the reader shortcut shows
// a long article in a reader panel beside the page, also in a window opened
// incognito, and takes it away again, and tells the user when a page has no
// article; in a split it reads the pane clicked into and lies over that
// pane alone. The reload button's menu
// waits for the page the address field shows, a peek standing for the page;
// the field shows a focused peek's page also when the window cache has no
// record of the peek.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "common/ixo_popup_watch.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_real_page_shell.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_i18n.h"
#include "ixo_preferences.h"
#include "ixo_reader_panel.h"
#include "ixo_menu.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_shell_hover.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_surface_service.h"
#include "ixo_text_conversion.h"
#include "ixo_toast.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

constexpr int kPageTimeoutMs = 40000;

bool PumpUntil(const std::function<bool()>& done, int ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return done();
}

std::string RectText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// A shown window of the class anywhere below `root`, or null.
HWND ShownChild(HWND root, const wchar_t* class_name) {
  struct Search {
    const wchar_t* name;
    HWND found = nullptr;
  } search{class_name};
  EnumChildWindows(
      root,
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (wcscmp(name, s->name) != 0 || !IsWindowVisible(window)) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class CoordinatorPageSurfacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RealPagesUnready(built_, &server_), "");
    // The engine reports its start-up profile, as it does before its first
    // window; the profile's settings then reach it.
    coordinator_.engine_events().OnProfileLoaded("Default");
  }

  std::string Serve(const std::string& path, const std::string& title, const std::string& body = "") {
    server_->SetRoute(path, "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
                      "<!doctype html><title>" + title + "</title><body>" +
                          (body.empty() ? title : body) + "</body>");
    return server_->HttpUrl(path);
  }

  void OpenShell(const std::string& url) {
    shell_ = OpenRealPageShell(
        built_, url, [&] { return Active().url == url && !Active().loading; }, kPageTimeoutMs,
        &window_);
    ASSERT_NE(shell_, nullptr) << "the page loaded: " << (window_ > 0 ? Active().url : "no window");
    hwnd_ = shell_->window_handle();
  }

  RECT PageRect() {
    RECT page{};
    GetWindowRect(engine_.FindWindow(window_)->page, &page);
    return page;
  }

  void Screenshot(const std::wstring& name) {
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
    RECT area{};
    GetWindowRect(hwnd_, &area);
    HWND toast = CurrentToast() ? CurrentToast()->Hwnd() : nullptr;
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, toast, ixo_test::ExeDir() + L"\\" + name));
  }

  const ixo_engine::IxoStandInFramework::TabModel& Active() {
    const auto& w = *engine_.FindWindow(window_);
    return w.tabs.at(w.active);
  }

  // The peek window over the tab, 0 for none.
  WindowId Peek() {
    for (WindowId id : engine_.window_ids()) {
      const auto* w = engine_.FindWindow(id);
      if (w && w->kind == ixo_framework::kPeek && w->opener == window_) return id;
    }
    return 0;
  }

  // The reader panel window opened from the tab's window, 0 for none.
  WindowId ReaderPanelWindow() {
    for (WindowId id : engine_.window_ids()) {
      const auto* w = engine_.FindWindow(id);
      if (w && w->kind == ixo_framework::kReaderPanel && w->opener == window_) return id;
    }
    return 0;
  }

  int Peeks() {
    int peeks = 0;
    for (WindowId id : engine_.window_ids()) {
      const auto* w = engine_.FindWindow(id);
      if (w && w->kind == ixo_framework::kPeek) ++peeks;
    }
    return peeks;
  }

  BuiltInCoordinator built_{AreaChromiumEngine()};
  IxoCoordinator& coordinator_ = built_.coordinator();
  ixo_engine::IxoStandInFramework& engine_ = built_.engine();
  ixo_test::TestServer* server_ = nullptr;
  WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
  HWND hwnd_ = nullptr;
};

// The page's two links fill its top and bottom halves; the second one leads
// to another site (the same server under another host name). A Shift-click
// in the peek's own page peeks again, the new peek over the tab in its place.
TEST_F(CoordinatorPageSurfacesTest, ShiftClicksAndLinksToOtherSitesPeekAndSameSiteLinksNavigate) {
  const std::string deeper = Serve("/deeper", "Deeper page");
  const std::string same =
      Serve("/same", "Same site page",
            "<style>html,body{margin:0;height:100%}a{position:fixed;inset:0;font:28px sans-serif}"
            "</style><a href='" + deeper + "'>deeper</a>");
  std::string other = Serve("/far", "Far site page");
  other.replace(other.find("127.0.0.1"), 9, "localhost");
  const std::string start = server_->HttpUrl("/start");
  server_->SetRoute(
      "/start", "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
      "<!doctype html><title>Links start</title><style>html,body{margin:0;height:100%}"
      "a{position:fixed;left:0;width:100%;height:50%;font:28px sans-serif}</style>"
      "<a id=same style='top:0;background:#cde' href='" + same + "'>same site</a>"
      "<a id=far style='top:50%;background:#edc' href='" + other + "'>other site</a>");
  OpenShell(start);
  ASSERT_TRUE(coordinator_.preferences().data().peek_view_enabled);
  ASSERT_TRUE(coordinator_.preferences().data().auto_peek_view_enabled);
  ASSERT_FALSE(coordinator_.preferences().data().auto_peek_same_site_links_enabled);
  ASSERT_EQ(engine_.preferences().count("peekView"), 1u);
  ASSERT_EQ(engine_.preferences().at("peekView"), "true,true");

  struct Case {
    const char* name;
    bool lower_half;  // the other site's link
    const wchar_t* click;
    bool peeks;
    bool explicit_request;
  };
  const Case cases[] = {
      {"Shift-click within the site", false, L"keydown shift click 1 keyup shift", true, true},
      {"click to another site", true, L"click 1", true, false},
      {"click within the site", false, L"click 1", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(PumpUntil([&] { return Active().url == start && !Active().loading; }, kPageTimeoutMs))
        << "the tab shows the start page: " << Active().url;
    // Its links laid out and taking clicks: the page's load has ended.
    EXPECT_TRUE(PumpUntil(
        [&] {
          auto ready = std::make_shared<std::string>();
          engine_.chromium()->Evaluate(
              Active().id, "document.readyState === 'complete' && !!document.getElementById('far')",
              [ready](bool ok, const std::string& value) { *ready = ok ? value : "failed"; });
          PumpUntil([&] { return !ready->empty(); }, 10000);
          return *ready == "true";
        },
        kPageTimeoutMs))
        << "the start page's load never ended";
    const RECT page = PageRect();
    const int y = c.lower_half ? page.bottom - (page.bottom - page.top) / 4
                               : page.top + (page.bottom - page.top) / 4;
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(page.left + 200) + L" " +
                                     std::to_wstring(y) + L" " + c.click));
    const std::string target = c.lower_half ? other : same;
    if (!c.peeks) {
      // Back is taken once the page's history holds the step.
      EXPECT_TRUE(PumpUntil(
          [&] { return Active().url == target && !Active().loading && Active().can_go_back; },
          kPageTimeoutMs))
          << "the tab went to the link: " << Active().url;
      EXPECT_EQ(Peek(), 0);
      EXPECT_FALSE(coordinator_.services().surfaces().HasOpenPeek());
      ASSERT_TRUE(engine_.GoBack(window_));
      continue;
    }
    ASSERT_TRUE(PumpUntil([&] { return coordinator_.services().surfaces().HasOpenPeek(); },
                          kPageTimeoutMs))
        << "a peek panel opened over the page";
    const WindowId peek = Peek();
    ASSERT_GT(peek, 0);
    EXPECT_EQ(engine_.FindWindow(peek)->opener_tab, Active().id);
    EXPECT_EQ(engine_.FindWindow(peek)->explicit_request, c.explicit_request);
    EXPECT_TRUE(PumpUntil(
        [&] {
          const auto* w = engine_.FindWindow(peek);
          return w && !w->tabs.empty() && w->tabs[0].url == target && !w->tabs[0].loading;
        },
        kPageTimeoutMs))
        << "the peek shows the link";
    EXPECT_EQ(Active().url, start) << "the page stays in the tab";
    EXPECT_TRUE(PumpUntil([&] { return ShownChild(hwnd_, L"IxoPeekPanel") != nullptr; }, 10000))
        << "the panel is on the screen";
    // This engine makes its windows hidden; the product's engine shows the
    // peek's, which then takes clicks in the panel.
    ShowWindow(engine_.FindWindow(peek)->top, SW_SHOWNA);
    Screenshot(std::wstring(L"peek_") + (c.explicit_request ? L"shift_click" : L"auto") + L".png");
    WindowId shown = peek;
    if (c.explicit_request) {
      RECT inner{};
      GetWindowRect(engine_.FindWindow(peek)->page, &inner);
      ASSERT_FALSE(IsRectEmpty(&inner));
      ASSERT_TRUE(ixo_test::RunXdotool(
          L"mousemove " + std::to_wstring((inner.left + inner.right) / 2) + L" " +
          std::to_wstring((inner.top + inner.bottom) / 2) + L" keydown shift click 1 keyup shift"));
      // The peek of the peek takes its place over the tab.
      EXPECT_TRUE(PumpUntil(
          [&] {
            shown = peek;
            for (WindowId id : engine_.window_ids()) {
              const auto* w = engine_.FindWindow(id);
              if (w && w->kind == ixo_framework::kPeek && id != peek) shown = id;
            }
            const auto* w = engine_.FindWindow(shown);
            return shown != peek && w && w->tabs.at(0).url == deeper && !w->tabs[0].loading &&
                   !engine_.FindWindow(peek) && Peeks() == 1;
          },
          kPageTimeoutMs))
          << "a peek of the link replaced the first: " << Peeks() << " peeks";
      EXPECT_TRUE(coordinator_.services().surfaces().HasOpenPeek());
      EXPECT_EQ(Active().url, start);
    }
    engine_.CloseWindow(shown);
    ASSERT_TRUE(PumpUntil([&] { return !coordinator_.services().surfaces().HasOpenPeek(); }, 10000));
  }
}

// Ctrl+Alt+R in a long article opens its reader view in a panel beside the
// page and closes it again; in a page without an article the user is told.
TEST_F(CoordinatorPageSurfacesTest, TheReaderShortcutPanelsTheArticleOrSaysThereIsNone) {
  std::string paragraphs;
  for (int i = 0; i < 6; ++i) {
    paragraphs += "<p>The river keeps its own time, and the ferry waits for the tide to turn "
                  "before it leaves the stone quay on its slow crossing, paragraph " +
                  std::to_string(i) + ".</p>";
  }
  const std::string article =
      Serve("/article", "The slow ferry",
            "<nav>Home | News</nav><article><h1>The slow ferry</h1>" + paragraphs +
                "<img src='/missing.png' onerror='document.body.dataset.ran = 1'></article>");
  const std::string bare = Serve("/bare", "Bare page", "<p>Nothing much.</p>");
  struct Case {
    const char* name;
    const std::string* url;
    bool article;
    bool incognito;  // read in a window opened incognito from the first
  };
  const Case cases[] = {{"a long article", &article, true, false},
                        {"a long article in a window opened incognito", &article, true, true},
                        {"a page without one", &bare, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenShell(*c.url);
    if (c.incognito) {
      ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+n"));
      shell_ = AwaitIncognitoWindowInFront(coordinator_, shell_);
      ASSERT_NE(shell_, nullptr) << "no window opened incognito came in front";
      hwnd_ = shell_->window_handle();
      window_ = shell_->ActiveBrowserId();
      EXPECT_EQ(engine_.NavigateForTesting(window_, *c.url), "");
      ASSERT_TRUE(PumpUntil([&] { return Active().url == *c.url && !Active().loading; },
                            kPageTimeoutMs))
          << "the window opened incognito shows the page";
    }
    const RECT page = PageRect();
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(page.left + 300) + L" " +
                                           std::to_wstring(page.bottom - 40) + L" click 1"));
    ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+alt+r"));
    if (!c.article) {
      std::wstring shown;
      EXPECT_TRUE(WaitForToastTitled(I18nString("browser.readerView.noArticleFound"), kPageTimeoutMs,
                                     &shown))
          << "the user is told; now: \"" << WideToUtf8(shown) << "\"";
      Screenshot(L"reader_no_article.png");
      EXPECT_EQ(FindWindowExW(hwnd_, nullptr, kReaderPanelClass, nullptr), nullptr);
      continue;
    }
    ASSERT_TRUE(PumpUntil(
        [&] {
          HWND panel = FindWindowExW(hwnd_, nullptr, kReaderPanelClass, nullptr);
          return panel && IsWindowVisible(panel);
        },
        kPageTimeoutMs))
        << "a reader panel opened beside the page";
    const WindowId reader = ReaderPanelWindow();
    ASSERT_GT(reader, 0);
    const std::string reader_page = "chrome-extension://mkahbbkbljodhaankknehccjipakcdlc/reader.html#tab=" +
                             std::to_string(Active().id);
    EXPECT_TRUE(PumpUntil(
        [&] {
          const auto& tab = engine_.FindWindow(reader)->tabs.at(0);
          return tab.url == reader_page && tab.title == "The slow ferry" && !tab.loading;
        },
        kPageTimeoutMs))
        << "the panel shows the article at the reader's address: "
        << engine_.FindWindow(reader)->tabs.at(0).url;
    const auto& shown = engine_.FindWindow(reader)->tabs.at(0);
    EXPECT_TRUE(PumpUntil([&] { return engine_.FindWindow(window_)->tabs.size() == 1; }, 10000))
        << "no reader tab is left in the strip";
    EXPECT_EQ(Active().url, article);
    std::string text;
    engine_.chromium()->Evaluate(shown.id, "document.body.innerText + '|' + !!document.body.dataset.ran",
                                 [&](bool ok, const std::string& value) { text = ok ? value : "failed"; });
    ASSERT_TRUE(PumpUntil([&] { return !text.empty(); }, 10000));
    EXPECT_NE(text.find("the ferry waits for the tide"), std::string::npos) << text;
    EXPECT_EQ(text.find("Home | News"), std::string::npos) << "the page's navigation is left out";
    EXPECT_NE(text.find("|false"), std::string::npos) << "the article's markup runs nothing";
    EXPECT_TRUE(PumpUntil([&] { return engine_.chromium()->FrameCount(shown.id) > 0; }, 10000));
    // This engine makes its windows hidden; the product's engine shows them.
    ShowWindow(engine_.FindWindow(reader)->top, SW_SHOWNA);
    Screenshot(c.incognito ? L"reader_panel_incognito_window.png" : L"reader_panel.png");

    ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+alt+r"));
    EXPECT_TRUE(PumpUntil([&] { return !FindWindowExW(hwnd_, nullptr, kReaderPanelClass, nullptr); },
                          kPageTimeoutMs))
        << "the shortcut closed the reader";
    engine_.CloseWindow(window_);
    ASSERT_TRUE(PumpUntil([&] { return !coordinator_.shell_table().FindByKey(window_); }, 10000));
  }
}

// In a split, Ctrl+Alt+R reads the pane the person clicked into: the reader
// of that pane's article lies over that pane alone, a little inside it, the
// other pane's page showing beside it, and the shortcut takes it away again.
TEST_F(CoordinatorPageSurfacesTest, TheReaderShortcutInASplitReadsTheClickedPaneOverThatPane) {
  std::string body = "<article><h1>Tides of the estuary</h1>";
  for (int n = 1; n <= 6; ++n) {
    body.append("<p>Twice a day the estuary fills and empties, and the mud flats shine under ")
        .append("the low sun while the wading birds follow the water line out, note ")
        .append(std::to_string(n))
        .append(".</p>");
  }
  body.append("</article>");
  const std::string article = Serve("/estuary", "Tides of the estuary", body);
  const std::string beside = Serve("/beside", "Beside the reader");
  OpenShell(beside);
  const ixo_framework::TabId first = Active().id;
  ixo_framework::TabId second = 0;
  engine_.OpenTab(&second, window_, article.c_str());
  ASSERT_GT(second, 0);
  ASSERT_NE(engine_.CreateSplit(window_, first, second, "vertical"), nullptr);
  RECT pane{};
  ASSERT_TRUE(PumpUntil(
      [&] {
        const auto* w = engine_.FindWindow(window_);
        const auto* split = coordinator_.window_cache().FindEntryForTab(window_, second);
        return split && shell_->PaneRectOfTab(second, &pane) && !IsRectEmpty(&pane) && w &&
               w->tabs.size() == 2 && !w->tabs[0].loading && !w->tabs[1].loading &&
               w->tabs[1].url == article;
      },
      kPageTimeoutMs))
      << "the two pages side by side";

  // The person clicks into the article's pane, then asks for the reader.
  RECT on = pane;
  MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&on), 2);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring((on.left + on.right) / 2) +
                                         L" " + std::to_wstring(on.bottom - 40) + L" click 1"));
  ASSERT_TRUE(PumpUntil(
      [&] {
        const auto* tab = coordinator_.window_cache().ActiveTab(window_);
        return tab && tab->tab_id == second;
      },
      10000))
      << "the click selected the article's pane";
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+alt+r"));
  HWND panel = nullptr;
  ASSERT_TRUE(PumpUntil(
      [&] {
        panel = FindWindowExW(hwnd_, nullptr, kReaderPanelClass, nullptr);
        return panel && IsWindowVisible(panel);
      },
      kPageTimeoutMs))
      << "a reader panel opened over the pane";
  const WindowId reader = ReaderPanelWindow();
  ASSERT_GT(reader, 0);
  EXPECT_EQ(engine_.FindWindow(reader)->opener_tab, second) << "the reader of the other pane";
  // Where it lies, in the shell window's client area: the pane, 2 pixels in.
  RECT placed{};
  GetWindowRect(panel, &placed);
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&placed), 2);
  ASSERT_TRUE(shell_->PaneRectOfTab(second, &pane));
  const RECT inside{pane.left + 2, pane.top + 2, pane.right - 2, pane.bottom - 2};
  EXPECT_TRUE(EqualRect(&placed, &inside))
      << RectText(placed) << " over the pane " << RectText(pane);
  RECT other{};
  ASSERT_TRUE(shell_->PaneRectOfTab(first, &other));
  POINT middle{(other.left + other.right) / 2, (other.top + other.bottom) / 2};
  ClientToScreen(hwnd_, &middle);
  HWND under = WindowFromPoint(middle);
  EXPECT_FALSE(under == panel || IsChild(panel, under)) << "the reader covers the other pane";
  ShowWindow(engine_.FindWindow(reader)->top, SW_SHOWNA);
  EXPECT_TRUE(PumpUntil(
      [&] {
        const auto* w = engine_.FindWindow(reader);
        return w && !w->tabs.empty() && w->tabs[0].title == "Tides of the estuary" &&
               !w->tabs[0].loading;
      },
      kPageTimeoutMs))
      << "the panel reads the pane's article";
  Screenshot(L"reader_split_pane.png");

  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+alt+r"));
  EXPECT_TRUE(PumpUntil([&] { return !FindWindowExW(hwnd_, nullptr, kReaderPanelClass, nullptr); },
                        kPageTimeoutMs))
      << "the shortcut closed the reader";
}

// The reload button's menu waits for the page the address field shows to
// load: the window's own page, or a peek over it standing for the page.
TEST_F(CoordinatorPageSurfacesTest, TheReloadMenuWaitsForThePageTheAddressFieldShows) {
  OpenShell(Serve("/reloaded", "Reloaded"));
  const ixo_framework::TabId pageTab = Active().id;
  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
  ASSERT_LT(layout.reload.left, layout.reload.right);
  auto screen = [&](const RECT& r) {
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(hwnd_, &p);
    return std::to_wstring(p.x) + L" " + std::to_wstring(p.y);
  };
  const std::string peekUrl = Serve("/standing", "Standing in");
  WindowId peek = 0;
  ixo_framework::TabId peekTab = 0;
  auto setLoading = [&](WindowId window, ixo_framework::TabId tab, bool loading) {
    ASSERT_TRUE(engine_.SetTabLoadingForTesting(window, tab, loading));
    coordinator_.window_cache().Refresh(&engine_, window);
  };
  struct Case {
    const char* name;
    bool overPeek;
    bool pageLoading;
    bool peekLoading;
    bool menu;
  };
  for (const Case& c : {Case{"the page loads", false, true, false, false},
                        Case{"the page has loaded", false, false, false, true},
                        Case{"a peek that loads stands for the page", true, false, true, false},
                        Case{"the page loads under a loaded peek", true, true, false, true}}) {
    SCOPED_TRACE(c.name);
    if (c.overPeek && peek == 0) {
      peek = engine_.OpenSurfaceWindowForTesting(ixo_framework::kPeek, window_, pageTab,
                                                 "Standing in", peekUrl);
      ASSERT_GT(peek, 0);
      ASSERT_TRUE(PumpUntil(
          [&] {
            const auto* w = engine_.FindWindow(peek);
            return shell_->FocusedSurfaceId() == peek && w && !w->tabs.empty() &&
                   !w->tabs[w->active].loading;
          },
          kPageTimeoutMs))
          << "the peek stands for the page, loaded";
      const auto* w = engine_.FindWindow(peek);
      peekTab = w->tabs[w->active].id;
    }
    // Held, the flags set stay what the window shows: the pages' own late
    // reports (a title, a favicon) would put them back.
    engine_.HoldWindowReportsForTesting(true);
    setLoading(window_, pageTab, c.pageLoading);
    if (peek) setLoading(peek, peekTab, c.peekLoading);
    shell_->InvalidateModel();
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
    ixo_test::PopupWatch watch(20000);
    watch.onOpen = [](HWND) { EndMenu(); };
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + screen(layout.reload)));
    ASSERT_TRUE(PumpUntil(
        [&] { return shell_->hosts()->HighlightedElementKind() == kHoverChromeButton; }, 10000));
    // The move off the button comes after the right click: once it is seen,
    // the click was handled.
    ASSERT_TRUE(ixo_test::RunXdotool(L"click 3 mousemove " + screen(layout.content)));
    EXPECT_TRUE(PumpUntil(
        [&] { return shell_->hosts()->HighlightedElementKind() == kHoverNone && !watch.open(); },
        10000));
    EXPECT_EQ(watch.openings() > 0, c.menu);
    engine_.HoldWindowReportsForTesting(false);
  }
  const std::vector<IxoMenuItem>& items = shell_->menus()->last_items();
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.front().id, "reload.normal");
  Screenshot(L"coordinator_page_reload_over_peek.png");
}

// The address field shows the page of a focused peek also when the
// coordinator's window cache holds no record of the peek: the field asks the
// engine for it. The cache is emptied of the peek by hand, as no report of
// the engine leaves it out.
TEST_F(CoordinatorPageSurfacesTest, AFocusedPeekTheCacheDoesNotHoldShowsItsAddress) {
  OpenShell(Serve("/under", "Under"));
  const ixo_framework::TabId pageTab = Active().id;
  const std::string first = Serve("/peeked", "Peeked");
  const WindowId peek =
      engine_.OpenSurfaceWindowForTesting(ixo_framework::kPeek, window_, pageTab, "Peeked", first);
  ASSERT_GT(peek, 0);
  IxoOmniboxSessionAccess* session = shell_->omnibox_session();
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(PumpUntil(
      [&] { return shell_->FocusedSurfaceId() == peek && WideToUtf8(session->PageUrl()) == first; },
      kPageTimeoutMs))
      << "the field shows the focused peek: " << WideToUtf8(session->PageUrl());
  coordinator_.window_cache().Erase(peek);
  ASSERT_FALSE(coordinator_.window_cache().Contains(peek));
  // The peek goes on to another page; its reports no longer reach the cache.
  const std::string second = Serve("/peeked-next", "Peeked next");
  engine_.NavigateWindow(peek, second.c_str());
  EXPECT_TRUE(PumpUntil([&] { return WideToUtf8(session->PageUrl()) == second; }, kPageTimeoutMs))
      << "the field follows the peek: \"" << WideToUtf8(session->PageUrl()) << "\"";
  EXPECT_FALSE(coordinator_.window_cache().Contains(peek));
  Screenshot(L"coordinator_page_uncached_peek_address.png");
}


}  // namespace
}  // namespace ixo_client
