// Real pages of a headless Chromium in a shell window the coordinator made over
// the stand-in engine: a page that opens another (a link to a new window,
// window.open) gets a tab after it in the same window, listed in the sidebar
// and shown; a link asked for in a new tab (Ctrl-click, middle click,
// Ctrl+Shift-click) lands after its opener, behind it or in front, grouped
// with it when links are grouped; "Open as Split" from a tab row's menu shows both panes side by
// side, and a click in a pane reaches that pane's page; Ctrl+Tab held shows
// each tab's page picture in its tile. Real clicks and keys through xdotool;
// the local web server serves the pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_i18n.h"
#include "ixo_menu.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_tab_switch.h"
#include "ixo_prompt_variants.h"
#include "ixo_themed_menu.h"
#include "ixo_space_manager.h"
#include "ixo_url_rule_router_service.h"
#include "common/ixo_shown_whole.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_prompt.h"
#include "ixo_text_conversion.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

// Generous: a loaded machine starves the headless browser's renderers.
constexpr int kPageTimeoutMs = 40000;

ixo_engine::IxoStandInFramework::Options ChromiumEngine() {
  ixo_engine::IxoStandInFramework::Options options =
      BuiltInCoordinator::HiddenEngineWindows();
  options.chromium_address = AreaChromiumAddress();
  return options;
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return done();
}

// Within JPEG's error of the colour.
bool Near(COLORREF got, COLORREF want) {
  auto close = [](int a, int b) { return std::abs(a - b) <= 30; };
  return close(GetRValue(got), GetRValue(want)) && close(GetGValue(got), GetGValue(want)) &&
         close(GetBValue(got), GetBValue(want));
}

std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }

// A page of one colour whose whole area is `body` (a link or a button).
std::string ColouredPage(const std::string& title, const std::string& colour,
                         const std::string& body = "") {
  return "<!doctype html><title>" + title +
         "</title><style>html,body{margin:0;height:100%;background:" + colour +
         "}#hit{position:fixed;inset:0;display:block;border:0;background:transparent;"
         "font-size:40px}</style>" +
         body;
}

class CoordinatorPageTabsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(AreaChromiumAddress().empty()) << "the area's Chromium is not running";
    ASSERT_TRUE(built_.started());
    ASSERT_NE(engine_->chromium(), nullptr) << engine_->plain_pages_reason();
    server_ = &ixo_test::TestServer::Get();
    ASSERT_TRUE(server_->ok());
    server_->Reset();
  }

  std::string Serve(const std::string& path, const std::string& html) {
    server_->SetRoute(
        path, "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"), html);
    return server_->HttpUrl(path);
  }

  // A user window at `url`, hosted by the coordinator's own shell window,
  // shown and in front once its page has its title.
  void OpenShell(const std::string& url, const std::string& title) {
    window_ = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "", url);
    ASSERT_GT(window_, 0);
    ASSERT_TRUE(PumpUntil([&] { return coordinator_->shell_table().FindByKey(window_); }, 5000));
    shell_ = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window_));
    ASSERT_NE(shell_, nullptr);
    hwnd_ = shell_->window_handle();
    SetWindowPos(hwnd_, HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(PumpUntil([&] { return Tabs().size() == 1 && Tabs()[0].title == title; },
                          kPageTimeoutMs))
        << "title \"" << (Tabs().empty() ? "" : Tabs()[0].title) << "\", url \""
        << (Tabs().empty() ? "" : Tabs()[0].url) << "\", loading "
        << (!Tabs().empty() && Tabs()[0].loading);
  }

  const ixo_engine::IxoStandInFramework::WindowModel& Engine() {
    return *engine_->FindWindow(window_);
  }
  const std::vector<ixo_engine::IxoStandInFramework::TabModel>& Tabs() { return Engine().tabs; }
  TabId ActiveTab() { return Tabs().at(Engine().active).id; }
  IxoSidebarViewAccess* View() { return shell_->hosts()->sidebar_view(); }

  // The screen rectangle of the engine's content inside the shell window.
  RECT Content() {
    RECT r{};
    GetWindowRect(Engine().page, &r);
    return r;
  }
  // The rectangle of the tab's split pane, screen coordinates.
  RECT Pane(TabId tab) {
    int32_t l = 0, t = 0, r = 0, b = 0;
    EXPECT_TRUE(engine_->GetTabPaneRect(window_, tab, &l, &t, &r, &b));
    return RECT{l, t, r, b};
  }
  static POINT Middle(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

  // The screen's pixel at `p` once everything invalid has painted.
  COLORREF ScreenPixel(POINT p) {
    EXPECT_TRUE(ixo_test::WaitForPainted(Engine().page));
    UpdateWindow(Engine().page);
    HDC dc = GetDC(nullptr);
    const COLORREF pixel = GetPixel(dc, p.x, p.y);
    ReleaseDC(nullptr, dc);
    return pixel;
  }
  bool WaitForColour(POINT p, COLORREF colour) {
    return PumpUntil([&] { return Near(ScreenPixel(p), colour); }, kPageTimeoutMs);
  }

  void Click(POINT p) {
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(p) + L" click 1"));
  }

  // The sidebar row (its first pane) that holds the tab, or null.
  const SidebarTabRow* RowOf(TabId tab) {
    for (const SidebarTabRow& row : View()->TabRows())
      for (const SidebarPane& pane : row.panes)
        if (pane.tabId == tab) return &row;
    return nullptr;
  }

  void Screenshot(const std::wstring& name) {
    RECT area{};
    GetWindowRect(hwnd_, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }

  // A real right click on the sidebar row at `row_point`, then a real click
  // on the menu entry labelled `label`; "" when it was clicked, else what
  // went wrong.
  std::string PickFromRowMenu(POINT row_point, const std::wstring& label) {
    return ClickAndPickMenuEntry(row_point, 3, label);
  }

  BuiltInCoordinator built_{ChromiumEngine()};
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_engine::IxoStandInFramework* engine_ = &built_.engine();
  ixo_test::TestServer* server_ = nullptr;
  WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
  HWND hwnd_ = nullptr;
};

TEST_F(CoordinatorPageTabsTest, APageOpeningAnotherGetsASelectedTabAfterItInTheSameWindow) {
  const std::string opened = Serve("/opened", ColouredPage("Opened page", "rgb(0,160,0)"));
  struct Case {
    const char* name;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"link to a new window", "<a id=hit href='" + opened + "' target=_blank>open</a>"},
      {"window.open", "<button id=hit onclick=\"window.open('" + opened + "')\">open</button>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string opener_url =
        Serve(std::string("/opener-") + (c.name[0] == 'l' ? "link" : "script"),
              ColouredPage("Opener page", "rgb(200,0,0)", c.body));
    OpenShell(opener_url, "Opener page");
    const TabId opener = Tabs()[0].id;
    ASSERT_TRUE(WaitForColour(Middle(Content()), RGB(200, 0, 0))) << "the opener is shown";

    Click(Middle(Content()));
    ASSERT_TRUE(PumpUntil([&] { return Tabs().size() == 2; }, kPageTimeoutMs))
        << "the opened page is a tab of the opener's window";
    const TabId added = Tabs()[1].id;
    EXPECT_EQ(Tabs()[0].id, opener) << "placed after its opener";
    EXPECT_EQ(ActiveTab(), added) << "and selected";
    EXPECT_TRUE(PumpUntil([&] { return Tabs()[1].title == "Opened page"; }, kPageTimeoutMs))
        << "title \"" << Tabs()[1].title << "\"";
    EXPECT_EQ(Tabs()[1].url, opened);

    // The shell window lists it, selected, and shows its page.
    EXPECT_TRUE(PumpUntil([&] { return RowOf(added) && View()->ActiveTabId() == added; }, 5000))
        << "the sidebar lists the opened tab as the active one";
    ASSERT_NE(RowOf(opener), nullptr) << "beside its opener";
    EXPECT_TRUE(WaitForColour(Middle(Content()), RGB(0, 160, 0))) << "its page is shown";
    Screenshot(std::string(c.name) == "window.open" ? L"coordinator_window_open_tab.png"
                                                    : L"coordinator_new_window_link_tab.png");

    // Its row selects the opener again.
    const RECT row = RowOf(opener)->rect;
    POINT at{row.left + (row.right - row.left) / 3, (row.top + row.bottom) / 2};
    ClientToScreen(hwnd_, &at);
    Click(at);
    EXPECT_TRUE(PumpUntil([&] { return ActiveTab() == opener; }, 5000));
    EXPECT_TRUE(WaitForColour(Middle(Content()), RGB(200, 0, 0)));
  }
}

TEST_F(CoordinatorPageTabsTest, ALinkOpenedInANewTabLandsAfterItsOpenerInAGroupWithIt) {
  coordinator_->preferences().SetGroupTabsOpenedFromLinks(true);
  const std::string opened = Serve("/linked", ColouredPage("Linked page", "rgb(0,160,0)"));
  const std::string opener_url = Serve(
      "/link-opener", ColouredPage("Opener page", "rgb(200,0,0)",
                                   "<a id=hit href='" + opened + "'>open</a>"));
  struct Case {
    const char* name;
    const wchar_t* gesture;  // xdotool's words, with the pointer over the link
    bool background;
  };
  const Case cases[] = {
      {"Ctrl-click", L"keydown ctrl click 1 keyup ctrl", true},
      {"middle click", L"click 2", true},
      {"Ctrl+Shift-click", L"keydown ctrl keydown shift click 1 keyup shift keyup ctrl", false},
  };
  auto group_of = [&](TabId tab) {
    for (const auto& t : Tabs())
      if (t.id == tab) return t.group_token;
    return std::string();
  };
  auto group_title = [&](const std::string& token) {
    for (const auto& g : Engine().groups)
      if (g.token == token) return g.title;
    return std::string("<none>");
  };
  // The engine's tab ids grow with each tab opened.
  auto newest_tab = [&] {
    TabId newest = 0;
    for (const auto& t : Tabs()) newest = std::max(newest, t.id);
    return newest;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenShell(opener_url, "Opener page");
    const TabId opener = Tabs()[0].id;
    ASSERT_TRUE(WaitForColour(Middle(Content()), RGB(200, 0, 0))) << "the opener is shown";

    const POINT link = Middle(Content());
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(link) + L" " + c.gesture));
    ASSERT_TRUE(PumpUntil([&] { return Tabs().size() == 2; }, 15000))
        << "the link is a new tab of the opener's window";
    const TabId added = Tabs()[1].id;
    EXPECT_EQ(Tabs()[0].id, opener) << "placed right after its opener";
    EXPECT_EQ(ActiveTab(), c.background ? opener : added);
    EXPECT_TRUE(PumpUntil([&] { return Tabs()[1].title == "Linked page"; }, kPageTimeoutMs))
        << "title \"" << Tabs()[1].title << "\"";
    EXPECT_EQ(Tabs()[1].url, opened);

    // Grouped with its opener under the opener's title, as the sidebar shows.
    const std::string group = group_of(added);
    EXPECT_FALSE(group.empty()) << "the new tab is grouped";
    EXPECT_EQ(group_of(opener), group) << "with its opener";
    EXPECT_EQ(group_title(group), "Opener page");
    EXPECT_TRUE(PumpUntil([&] {
      const auto& headers = View()->GroupHeaders();
      return RowOf(added) && RowOf(opener) &&
             std::any_of(headers.begin(), headers.end(), [&](const SidebarGroupHeaderInfo& h) {
               return h.groupId == group && h.title == L"Opener page";
             });
    }, 5000)) << "the sidebar lists both under the group's header";
    EXPECT_EQ(View()->ActiveTabId(), c.background ? opener : added);
    EXPECT_TRUE(WaitForColour(Middle(Content()),
                              c.background ? RGB(200, 0, 0) : RGB(0, 160, 0)));
    if (!c.background) continue;
    Screenshot(std::string(c.name) == "Ctrl-click" ? L"coordinator_ctrl_click_tab.png"
                                                   : L"coordinator_middle_click_tab.png");

    // The next link from the opener joins the group after the first one.
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(link) + L" " + c.gesture));
    ASSERT_TRUE(PumpUntil([&] { return Tabs().size() == 3; }, 15000));
    EXPECT_EQ(Tabs()[0].id, opener);
    EXPECT_EQ(Tabs()[1].id, added) << "links opened one after another keep their order";
    const TabId next = newest_tab();
    EXPECT_NE(next, added);
    EXPECT_EQ(group_of(next), group) << "the group takes it too";
    EXPECT_EQ(ActiveTab(), opener);
  }
}

TEST_F(CoordinatorPageTabsTest, OpenAsSplitShowsBothPanesAndAClickReachesThePaneUnderIt) {
  // The second pane's page reports where it was clicked in its title.
  const std::string left = Serve("/left", ColouredPage("Left page", "rgb(200,0,0)"));
  const std::string right = Serve(
      "/right", ColouredPage("Right page", "rgb(0,0,200)",
                             "<script>addEventListener('mousedown', e => document.title ="
                             " 'clicked ' + e.clientX + ',' + e.clientY)</script>"));
  OpenShell(left, "Left page");
  const TabId first = Tabs()[0].id;
  ASSERT_TRUE(WaitForColour(Middle(Content()), RGB(200, 0, 0)));

  const SidebarTabRow* row = RowOf(first);
  ASSERT_NE(row, nullptr);
  POINT at{row->rect.left + (row->rect.right - row->rect.left) / 3,
           (row->rect.top + row->rect.bottom) / 2};
  ClientToScreen(hwnd_, &at);
  ASSERT_EQ(PickFromRowMenu(at, I18nString("contextMenu.openAsSplit")), "");
  ASSERT_TRUE(PumpUntil([&] { return Engine().splits.size() == 1; }, 5000)) << "a split was made";
  const std::vector<TabId> panes = Engine().splits[0].panes;
  ASSERT_EQ(panes.size(), 2u);
  EXPECT_EQ(panes[0], first);
  // The new pane's tab is sent to the second page, as its address field would.
  engine_->ActivateTab(window_, panes[1]);
  engine_->NavigateWindow(window_, right.c_str());
  engine_->ActivateTab(window_, first);
  ASSERT_TRUE(PumpUntil([&] {
    for (const auto& t : Tabs())
      if (t.id == panes[1]) return t.title == "Right page";
    return false;
  }, kPageTimeoutMs));

  const RECT left_pane = Pane(panes[0]);
  const RECT right_pane = Pane(panes[1]);
  ASSERT_LE(left_pane.right, right_pane.left) << "side by side";
  EXPECT_TRUE(WaitForColour(Middle(left_pane), RGB(200, 0, 0))) << "the first pane's page";
  EXPECT_TRUE(WaitForColour(Middle(right_pane), RGB(0, 0, 200))) << "the second pane's page";
  EXPECT_TRUE(PumpUntil([&] { return RowOf(first) && RowOf(first)->split >= 0; }, 5000))
      << "the sidebar shows one split row";
  Screenshot(L"coordinator_open_as_split.png");

  // A click in the second pane reaches its page at the pane's own point and
  // selects that pane's tab.
  const POINT click{right_pane.left + 30, right_pane.top + 40};
  Click(click);
  EXPECT_TRUE(PumpUntil([&] { return ActiveTab() == panes[1]; }, 5000));
  const std::string want = "clicked 30,40";
  EXPECT_TRUE(PumpUntil([&] {
    for (const auto& t : Tabs())
      if (t.id == panes[1]) return t.title == want;
    return false;
  }, kPageTimeoutMs));
  EXPECT_TRUE(WaitForColour(Middle(left_pane), RGB(200, 0, 0))) << "both stay shown";
  EXPECT_TRUE(WaitForColour(Middle(right_pane), RGB(0, 0, 200)));
}

// The open-in-Space prompt over the window: `at_open` runs as it is made
// (the window under it is shown as it is then, greyed), `look` once it shows,
// inside its loop; then Escape keeps the page.
struct PromptWatch {
  IxoPrompt* prompt = nullptr;  // the last prompt made, gone once it closes
  HWND shown = nullptr;         // its window, once looked at
  std::function<void()> at_open, look;
  bool looked = false;
  static inline PromptWatch* current = nullptr;
  static void Observe(IxoPrompt* prompt, void* context) {
    auto* self = static_cast<PromptWatch*>(context);
    self->prompt = prompt;
    if (self->at_open) self->at_open();
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    PromptWatch* self = current;
    if (!self || self->looked || !self->prompt) return;
    const HWND hwnd = self->prompt->Hwnd();
    if (!IsWindowVisible(hwnd) || IsRevealing(hwnd) || !ixo_test::IsShownWhole(hwnd)) return;
    self->looked = true;
    self->shown = hwnd;
    if (self->look) self->look();
    ixo_test::RunXdotool(L"key Escape");
  }
};

// A link a URL rule sends to another Space, clicked for real: the Space's new
// browser in this window opens at the page alone, with no empty tab beside
// it; and the page a rule that asks keeps while its prompt is up shows as
// loaded (reload, not stop) under the prompt.
TEST_F(CoordinatorPageTabsTest, ARoutedLinkOpensAloneInItsSpaceAndAnAskedOneShowsNoLoading) {
  IxoSpaceManager* manager = coordinator_->services().space_manager().manager();
  ASSERT_NE(manager, nullptr);
  IxoSpace trip;
  trip.name = "Trip";
  trip.profileId = "Default";
  const std::string trip_id = manager->AddRestoredSpace(trip);
  ASSERT_FALSE(trip_id.empty());
  const std::string routed = Serve("/trip/page", ColouredPage("Trip page", "rgb(0,160,0)"));
  const std::string asked = Serve("/ask/page", ColouredPage("Asked page", "rgb(0,0,200)"));
  IxoUrlRuleRouterService& router = coordinator_->services().url_rule_router();
  router.AddRule(trip_id, "127.0.0.1", "/trip", false);
  router.AddRule(trip_id, "127.0.0.1", "/ask", true);
  ASSERT_TRUE(PumpUntil([&] { return engine_->url_rules_json().find("/ask") != std::string::npos; },
                        5000))
      << engine_->url_rules_json();

  // Asked first: the prompt comes up over the window that keeps its page,
  // for a clicked link and for the address typed into the field.
  const std::string asking = Serve("/asking", ColouredPage("Asking page", "rgb(200,0,0)",
                                                           "<a id=hit href='" + asked + "'>go</a>"));
  struct Case {
    const char* how;
    std::function<void()> go;
  };
  const Case cases[] = {
      {"a clicked link", [&] { Click(Middle(Content())); }},
      {"a typed address",
       [&] {
         ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+l"));
         ASSERT_TRUE(PumpUntil([&] { return shell_->AddressFieldFocused(); }, 15000));
         ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 20 " + Utf8ToWide(asked)));
         ASSERT_TRUE(ixo_test::RunXdotool(L"key Return"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    OpenShell(asking, "Asking page");
    ASSERT_TRUE(WaitForColour(Middle(Content()), RGB(200, 0, 0)));
    PromptWatch watch;
    bool cache_loading = true, field_loading = true;
    watch.at_open = [&] {
      const ixo_framework::WindowSnapshot* page = coordinator_->window_cache().Find(window_);
      cache_loading = !page || page->loading;
      field_loading = shell_->omnibox_session() && shell_->omnibox_session()->IsActiveTabLoading();
    };
    watch.look = [&] { Screenshot(L"coordinator_routing_prompt.png"); };
    PromptWatch::current = &watch;
    SetPromptObserverForTesting(&PromptWatch::Observe, &watch);
    const UINT_PTR tick = SetTimer(nullptr, 0, 100, &PromptWatch::Tick);
    c.go();
    const bool looked = PumpUntil([&] { return watch.looked && !IsWindow(watch.shown); },
                                  kPageTimeoutMs);
    KillTimer(nullptr, tick);
    SetPromptObserverForTesting(nullptr, nullptr);
    PromptWatch::current = nullptr;
    ASSERT_TRUE(looked) << "the prompt did not come and go";
    EXPECT_FALSE(cache_loading) << "the page under the prompt reads as loading";
    EXPECT_FALSE(field_loading) << "the address field shows the page loading";
    // Kept here: the asked page loads in the window.
    EXPECT_TRUE(PumpUntil([&] {
      return std::any_of(Tabs().begin(), Tabs().end(),
                         [](const auto& t) { return t.title == "Asked page"; });
    }, kPageTimeoutMs));
  }

  // Not asked: the page goes to a new browser of the Space in this window.
  const std::string opener = Serve("/trip-opener", ColouredPage("Opener page", "rgb(200,0,0)",
                                                                "<a id=hit href='" + routed +
                                                                    "'>go</a>"));
  OpenShell(opener, "Opener page");
  ASSERT_TRUE(WaitForColour(Middle(Content()), RGB(200, 0, 0)));
  const WindowId source = window_;
  Click(Middle(Content()));
  ASSERT_TRUE(PumpUntil(
      [&] { return shell_->CurrentSpaceId() == trip_id && shell_->ActiveBrowserId() > 0 &&
                   shell_->ActiveBrowserId() != source; },
      kPageTimeoutMs))
      << "the window did not go to the Space's browser";
  const WindowId space_browser = shell_->ActiveBrowserId();
  auto titles = [&] {
    std::string text;
    for (const auto& t : engine_->FindWindow(space_browser)->tabs) text += "[" + t.title + "]";
    return text;
  };
  EXPECT_TRUE(PumpUntil([&] { return titles() == "[Trip page]"; }, kPageTimeoutMs)) << titles();
  window_ = space_browser;
  EXPECT_TRUE(WaitForColour(Middle(Content()), RGB(0, 160, 0))) << "the routed page is shown";
  EXPECT_TRUE(PumpUntil([&] { return View()->TabRows().size() == 1; }, 5000))
      << View()->TabRows().size() << " rows in the Space's sidebar";
  Screenshot(L"coordinator_routed_page.png");
  EXPECT_EQ(engine_->FindWindow(source)->tabs.at(0).title, "Opener page") << "the page stayed";
}

TEST_F(CoordinatorPageTabsTest, HeldCtrlTabShowsEachTabsPagePictureInItsTile) {
  const std::string red = Serve("/red", ColouredPage("Red page", "rgb(200,0,0)"));
  const std::string blue = Serve("/blue", ColouredPage("Blue page", "rgb(0,0,200)"));
  OpenShell(red, "Red page");
  const TabId first = Tabs()[0].id;
  TabId second = 0;
  engine_->OpenTab(&second, window_, blue.c_str());
  ASSERT_GT(second, 0);
  engine_->ActivateTab(window_, second);
  ASSERT_TRUE(PumpUntil([&] { return Tabs().size() == 2 && Tabs()[1].title == "Blue page"; },
                        kPageTimeoutMs));
  ASSERT_TRUE(WaitForColour(Middle(Content()), RGB(0, 0, 200)));

  SetForegroundWindow(hwnd_);
  ASSERT_TRUE(ixo_test::RunXdotool(L"keydown ctrl key Tab"));
  const bool shown =
      PumpUntil([&] { return OpenTabSwitcher() && OpenTabSwitcher()->shown(); }, 5000);
  if (!shown) (void)ixo_test::RunXdotool(L"keyup ctrl");
  ASSERT_TRUE(shown);
  const IxoTabSwitch& open = *OpenTabSwitcher();
  ASSERT_EQ(open.tiles().size(), 2u);
  EXPECT_EQ(open.tiles()[0].tabId, second);
  for (const TabSwitchTile& tile : open.tiles()) {
    EXPECT_FALSE(tile.thumbnailPixels.empty()) << "the page picture of tab " << tile.tabId;
  }
  RECT over{};
  GetWindowRect(open.Hwnd(), &over);
  // The middles of the two thumbnails, each 192 wide from 16 in, 12 apart.
  const POINT blue_tile{over.left + 16 + 96, over.top + 16 + 61};
  const POINT red_tile{blue_tile.x + 192 + 12, blue_tile.y};
  EXPECT_TRUE(Near(ScreenPixel(blue_tile), RGB(0, 0, 200)));
  EXPECT_TRUE(Near(ScreenPixel(red_tile), RGB(200, 0, 0)));
  RECT window{};
  GetWindowRect(hwnd_, &window);
  ixo_test::SaveScreenAreaPng(window, nullptr,
                              ixo_test::ExeDir() + L"\\coordinator_tab_switcher_pages.png");
  ASSERT_TRUE(ixo_test::RunXdotool(L"keyup ctrl"));
  EXPECT_TRUE(PumpUntil([&] { return !OpenTabSwitcher() && ActiveTab() == first; }, 3000))
      << "the release switches to the red page's tab";
}

}  // namespace
}  // namespace ixo_client
