// The address bar of a shell window the coordinator made over the stand-in
// engine, with real pages of a headless Chromium served by the local web
// server and real typing through xdotool: suggestions come from the pages
// really visited, the arrow keys and Enter open the chosen one, Ctrl+Enter
// opens a background tab, a keyword turns into a chip that searches through
// its engine's template, Escape gives the page's address back, and "Paste
// and Go" opens the clipboard's address without its script scheme.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_agent_space_manager.h"
#include "ixo_appearance.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_floating_omnibox.h"
#include "ixo_i18n.h"
#include "ixo_omnibox_session.h"
#include "ixo_pane_chrome.h"
#include "ixo_popover.h"
#include "ixo_prompt.h"
#include "ixo_prompt_variants.h"
#include "ixo_search_tabs_panel.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_browser_host.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_space_manager.h"
#include "ixo_url_rule_router_service.h"
#include "ixo_text_conversion.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

constexpr int kPageTimeoutMs = 40000;

ixo_engine::IxoStandInFramework::Options ChromiumEngine() {
  ixo_engine::IxoStandInFramework::Options options = BuiltInCoordinator::HiddenEngineWindows();
  options.chromium_address = AreaChromiumAddress();
  return options;
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return done();
}

std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }
POINT Middle(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

std::wstring TextOf(HWND edit) {
  wchar_t buffer[2048] = {};
  GetWindowTextW(edit, buffer, 2048);
  return buffer;
}

class CoordinatorOmniboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(AreaChromiumAddress().empty()) << "the area's Chromium is not running";
    ASSERT_TRUE(built_.started());
    ASSERT_TRUE(PassSignInGate(*coordinator_));
    ASSERT_NE(engine_->chromium(), nullptr) << engine_->plain_pages_reason();
    server_ = &ixo_test::TestServer::Get();
    ASSERT_TRUE(server_->ok());
    server_->Reset();
  }

  void TearDown() override {
    // One panel in the process: a panel left over would be the next test's.
    if (IxoSearchTabsPanel* open = IxoSearchTabsPanel::Current()) open->Dismiss();
    IxoPopover::SetTickSourceForTesting(nullptr);
  }

  std::string Serve(const std::string& path, const std::string& title) {
    server_->SetRoute(path,
                      "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
                      "<!doctype html><title>" + title + "</title><h1>" + title + "</h1>");
    return server_->HttpUrl(path);
  }

  void OpenShell(const std::string& url, const std::string& title) {
    window_ = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "", url);
    ASSERT_GT(window_, 0);
    ASSERT_TRUE(PumpUntil([&] { return coordinator_->shell_table().FindByKey(window_); }, 5000));
    shell_ = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window_));
    ASSERT_NE(shell_, nullptr);
    session_ = dynamic_cast<IxoOmniboxSession*>(shell_->omnibox_session());
    ASSERT_NE(session_, nullptr) << "the window's address bar is the real session";
    ASSERT_NE(session_->MainField(), nullptr);
    hwnd_ = shell_->window_handle();
    SetWindowPos(hwnd_, HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(WaitForActive(url, title));
    ASSERT_EQ(GetForegroundWindow(), hwnd_) << "the window typed into keeps the foreground";
  }

  const ixo_engine::IxoStandInFramework::WindowModel& Engine() {
    return *engine_->FindWindow(window_);
  }
  const std::vector<ixo_engine::IxoStandInFramework::TabModel>& Tabs() { return Engine().tabs; }
  const ixo_engine::IxoStandInFramework::TabModel& Active() { return Tabs().at(Engine().active); }

  // Serves and visits "<base>-one" and "<base>-two", then a start page: two
  // history entries whose addresses begin with the same word.
  void VisitTwoThenStart(const std::string& base, const std::string& title, std::string* one,
                         std::string* two) {
    *one = Serve("/" + base + "-one", title + " One");
    *two = Serve("/" + base + "-two", title + " Two");
    const std::string start = Serve("/start", "Start Page");
    ASSERT_NO_FATAL_FAILURE(OpenShell(*one, title + " One"));
    engine_->NavigateWindow(window_, two->c_str());
    ASSERT_TRUE(WaitForActive(*two, title + " Two"));
    engine_->NavigateWindow(window_, start.c_str());
    ASSERT_TRUE(WaitForActive(start, "Start Page"));
    ASSERT_TRUE(FieldShowsPage(start));
  }

  bool WaitForActive(const std::string& url, const std::string& title) {

    const bool reached = PumpUntil(
        [&] { return Active().url == url && Active().title == title && !Active().loading; },
        kPageTimeoutMs);
    if (!reached)
      ADD_FAILURE() << "waited for \"" << url << "\" \"" << title << "\"; the active tab is at \""
                    << Active().url << "\" \"" << Active().title << "\""
                    << (Active().loading ? ", loading" : "");
    return reached;
  }

  // The page under the field is `url`, and the field shows its display form.
  bool FieldShowsPage(const std::string& url) {
    return PumpUntil(
        [&] {
          return session_->page_url() == Utf8ToWide(url) && session_->display_mode() &&
                 TextOf(session_->MainField()) == DisplayUrl(Utf8ToWide(url), false);
        },
        5000);
  }

  void Xdotool(const std::wstring& args) { ASSERT_TRUE(ixo_test::SendInputAndWait(args)); }

  // A real click on the address field; the keys then go to the field that
  // took the focus (the main one, or the floating bar over it).
  HWND ClickField() {
    RECT r{};
    GetWindowRect(session_->MainField(), &r);
    Xdotool(L"mousemove " + At(Middle(r)) + L" click 1");
    return AwaitFieldFocus();
  }
  // The window's field, or the floating bar's over it, once it has the keys;
  // else null.
  HWND AwaitFieldFocus() {
    HWND focused = nullptr;
    const bool took = PumpUntil(
        [&] {
          focused = GetFocus();
          return focused == session_->MainField() ||
                 (session_->floating() && focused == session_->floating()->edit());
        },
        5000);
    return took ? focused : nullptr;
  }

  // A real click near the content's bottom left; true once the page has the keys.
  bool ClickIntoPage() {
    RECT content{};
    if (!shell_->hosts()->omnibox_host().ContentScreenRect(&content)) return false;
    return ClickIntoPageAt({content.left + 40, content.bottom - 40});
  }
  bool ClickIntoPageAt(POINT at) {
    Xdotool(L"mousemove " + At(at) + L" click 1");
    return PumpUntil(
        [&] {
          HWND focus = GetFocus();
          HWND page = shell_->host().presented_handle();
          return focus && (focus == page || IsChild(page, focus));
        },
        5000);
  }
  // Ctrl+Shift+A from the page: the search-tabs panel once its field has the
  // keys, else null.
  IxoSearchTabsPanel* ChordOpensSearchPanel() {
    Xdotool(L"key ctrl+shift+a");
    IxoSearchTabsPanel* panel = nullptr;
    PumpUntil(
        [&] {
          panel = IxoSearchTabsPanel::Current();
          return panel && GetFocus() == panel->search_field();
        },
        5000);
    return panel && GetFocus() == panel->search_field() ? panel : nullptr;
  }
  // Ctrl+T while the page has the keys: the floating bar once its field has
  // the focus, else null.
  IxoFloatingOmnibox* CtrlTBar() {
    Xdotool(L"key ctrl+t");
    IxoFloatingOmnibox* bar = nullptr;
    const bool open = PumpUntil(
        [&] {
          bar = session_->floating();
          return bar && bar->edit() && GetFocus() == bar->edit();
        },
        5000);
    return open ? bar : nullptr;
  }
  // After Ctrl+T: the new tab page's field once it has the keys, else null.
  HWND AwaitNewTabPageField() {
    PaneChrome* panes = shell_->pane_chrome();
    HWND field = nullptr;
    const bool took = panes && PumpUntil(
                                   [&] {
                                     field = panes->AddressFieldHwnd();
                                     return field && GetFocus() == field;
                                   },
                                   5000);
    return took ? field : nullptr;
  }
  // Types `text` into `field` as a person does; returns once the field holds it.
  void TypeInto(HWND field, const std::string& text) {
    Xdotool(L"type --delay 40 '" + Utf8ToWide(text) + L"'");
    ASSERT_TRUE(PumpUntil([&] { return TextOf(field) == Utf8ToWide(text); }, 10000))
        << "typed \"" << WideToUtf8(TextOf(field)) << "\"";
  }

  // Types into the focused field and waits for the engine's rows for it.
  void TypeAndWait(const std::wstring& text) {
    Xdotool(L"type --delay 40 '" + text + L"'");
    ASSERT_TRUE(PumpUntil(
        [&] { return session_->MatchesAreFor(text) && session_->IsPopupVisible(false); }, 10000))
        << "no suggestions for " << WideToUtf8(text) << " (typed \""
        << WideToUtf8(session_->typed_text()) << "\")";
  }

  // Ctrl+Enter on `url` typed into the field of the window's one tab at
  // `front`: a second tab loads it behind, and `front` stays in front.
  void CtrlEnterBehind(const std::string& url, const std::string& front) {
    ASSERT_NE(ClickField(), nullptr);
    Xdotool(L"key ctrl+a");
    ASSERT_NO_FATAL_FAILURE(TypeAndWait(Utf8ToWide(url)));
    Xdotool(L"key ctrl+Return");
    ASSERT_TRUE(PumpUntil([&] { return Tabs().size() == 2; }, kPageTimeoutMs))
        << "Ctrl+Enter opened no tab in the window's Space";
    EXPECT_EQ(Active().url, front) << "the tab in front changed";
    ASSERT_TRUE(PumpUntil([&] { return Tabs()[1].url == url; }, kPageTimeoutMs));
  }

  // Ctrl+Shift+Backslash from the page: a split whose new pane shows a new tab page,
  // then a real click in its search box gives that pane's field the keys.
  void SplitIntoNewTabPane(TabId* first, TabId* pane, IxoNewTabPage** page, HWND* field) {
    ASSERT_TRUE(ClickIntoPage());
    *first = Active().id;
    Xdotool(L"key ctrl+shift+backslash");
    ASSERT_TRUE(PumpUntil([&] { return Tabs().size() == 2 && !Engine().splits.empty(); },
                          kPageTimeoutMs))
        << "no split with a new tab";
    *pane = Tabs()[0].id == *first ? Tabs()[1].id : Tabs()[0].id;
    PaneChrome* panes = shell_->pane_chrome();
    ASSERT_NE(panes, nullptr);
    *page = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
          for (int i = 0; i < kMaxPanePages && !*page; ++i) {
            IxoNewTabPage* p = panes->pane_page(i);
            if (p && p->tab_id() == *pane && p->IsVisible()) *page = p;
          }
          return *page != nullptr;
        },
        kPageTimeoutMs))
        << "the new pane shows no new tab page";
    // The pane's tab becomes active, its field takes the keys.
    Xdotool(L"mousemove " + At(Middle((*page)->SearchBoxScreenRect())) + L" click 1");
    IxoShellOmniboxHost& omnibox = shell_->hosts()->omnibox_host();
    *field = (*page)->address_field();
    ASSERT_TRUE(PumpUntil(
        [&] { return GetFocus() == *field && omnibox.PaneFieldWindow() == *field; }, 5000))
        << "the pane's field did not take the keys";
  }

  // After Ctrl+Enter in a split pane's field: `url` loads in the pane's own
  // tab, no tab opens behind, and the other pane's tab stays at `other`.
  void ExpectLoadedInPane(TabId pane, const std::string& url, TabId first,
                          const std::string& other) {
    EXPECT_TRUE(PumpUntil(
        [&] {
          for (const auto& t : Tabs())
            if (t.id == pane) return t.url == url && !t.loading;
          return false;
        },
        kPageTimeoutMs))
        << "Ctrl+Enter did not load " << url << " in the pane's tab";
    EXPECT_EQ(Tabs().size(), 2u) << "Ctrl+Enter opened a tab behind";
    for (const auto& t : Tabs())
      if (t.id == first) {
        EXPECT_EQ(t.url, other) << "the other pane's page moved";
      }
  }

  // Ctrl+Alt+N from the page: the window shows a new incognito Space, whose
  // engine window becomes `window_`.
  void ShowNewIncognitoSpace() {
    const WindowId regular = window_;
    ASSERT_TRUE(ClickIntoPage());
    Xdotool(L"key ctrl+alt+n");
    ASSERT_TRUE(PumpUntil(
        [&] {
          const WindowId shown = shell_->ActiveBrowserId();
          return shell_->IsIncognito() && shown > 0 && shown != regular &&
                 engine_->FindWindow(shown) != nullptr;
        },
        10000))
        << "the window shows no new incognito Space";
    window_ = shell_->ActiveBrowserId();
    ASSERT_TRUE(engine_->FindWindow(window_)->incognito) << "the new Space's browser is private";
    ASSERT_TRUE(PumpUntil([&] { return !Tabs().empty() && !Active().loading; }, kPageTimeoutMs));
  }

  // Ctrl+Shift+N from the page: a window opened incognito comes up in front,
  // and the window, field and engine window the fixture drives become its.
  void OpenIncognitoWindow() {
    IxoShellWindow* regular = shell_;
    ASSERT_TRUE(ClickIntoPage());
    Xdotool(L"key ctrl+shift+n");
    IxoShellWindow* made = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
          for (WindowId id : engine_->window_ids()) {
            auto* shell =
                dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(id));
            if (shell && shell != regular && shell->IsIncognito() && shell->window_handle() &&
                IsWindowVisible(shell->window_handle())) {
              made = shell;
              return true;
            }
          }
          return false;
        },
        10000))
        << "no window opened incognito came on screen";
    shell_ = made;
    session_ = dynamic_cast<IxoOmniboxSession*>(shell_->omnibox_session());
    ASSERT_NE(session_, nullptr);
    ASSERT_NE(session_->MainField(), nullptr);
    hwnd_ = shell_->window_handle();
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
    window_ = shell_->ActiveBrowserId();
    ASSERT_GT(window_, 0);
    ASSERT_TRUE(engine_->FindWindow(window_)->incognito) << "its browser is private";
    ASSERT_TRUE(PumpUntil([&] { return !Tabs().empty() && !Active().loading; }, kPageTimeoutMs));
  }

  int RowWithUrl(const std::string& url) {
    const auto& rows = session_->matches();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].url == Utf8ToWide(url)) return static_cast<int>(i);
    return -1;
  }

  void Screenshot(const std::wstring& name, HWND also = nullptr) {
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
    RECT area{};
    GetWindowRect(hwnd_, &area);
    if (also) {
      RECT extra{};
      GetWindowRect(also, &extra);
      UnionRect(&area, &area, &extra);
    }
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }

  BuiltInCoordinator built_{ChromiumEngine()};
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_engine::IxoStandInFramework* engine_ = &built_.engine();
  ixo_test::TestServer* server_ = nullptr;
  WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
  IxoOmniboxSession* session_ = nullptr;
  HWND hwnd_ = nullptr;
};

// A typed address a URL rule sends to another Space opens there: the window
// shows that Space with the page in its browser, and the browser of the
// Space it was typed in keeps its page.
TEST_F(CoordinatorOmniboxTest, ATypedAddressARuleTakesOpensInTheRulesSpace) {
  const std::string start = Serve("/start", "Start Page");
  const std::string doc = Serve("/work/doc", "Work Doc");
  ASSERT_NO_FATAL_FAILURE(OpenShell(start, "Start Page"));
  const std::string home = shell_->CurrentSpaceId();
  IxoSpace space;
  space.name = "Work";
  space.profileId = "Default";
  const std::string work = coordinator_->services().space_manager().manager()->AddRestoredSpace(space);
  ASSERT_FALSE(work.empty());
  ASSERT_NE(work, home);
  coordinator_->services().url_rule_router().AddRule(work, "127.0.0.1", "/work", false);
  ASSERT_TRUE(PumpUntil(
      [&] { return engine_->url_rules_json().find("/work") != std::string::npos; }, 5000))
      << engine_->url_rules_json();

  const HWND field = ClickField();
  ASSERT_NE(field, nullptr);
  Xdotool(L"key ctrl+a");
  ASSERT_NO_FATAL_FAILURE(TypeInto(field, doc));
  Xdotool(L"key Return");
  auto shows_doc = [&] {
    const auto* w = engine_->FindWindow(shell_->ActiveBrowserId());
    return shell_->CurrentSpaceId() == work && w && !w->tabs.empty() &&
           w->tabs.at(w->active).url == doc && w->tabs.at(w->active).title == "Work Doc";
  };
  ASSERT_TRUE(PumpUntil(shows_doc, kPageTimeoutMs))
      << "the window shows Space " << shell_->CurrentSpaceId() << " (typed in " << home
      << ", rule to " << work << "); the typed-in tab is at " << Tabs().at(0).url;
  EXPECT_NE(shell_->ActiveBrowserId(), window_) << "in a browser of the rule's Space";
  for (const auto& tab : Tabs()) EXPECT_NE(tab.url, doc) << "the page also opened where typed";
  EXPECT_EQ(Tabs().at(0).url, start);
  Screenshot(L"omnibox-routed-to-space.png");
}

TEST_F(CoordinatorOmniboxTest, RealHistorySuggestsAndTheArrowKeysAndEnterOpenTheChosenRow) {
  std::string one, two;
  ASSERT_NO_FATAL_FAILURE(VisitTwoThenStart("alpha", "Alpha", &one, &two));

  ASSERT_NE(ClickField(), nullptr) << "a click puts the focus into an address field";
  ASSERT_NO_FATAL_FAILURE(TypeAndWait(L"alpha"));
  const int row = RowWithUrl(two);
  ASSERT_GE(row, 0) << "the visited page is suggested";
  EXPECT_GE(RowWithUrl(one), 0);
  const auto& match = session_->matches()[row];
  EXPECT_EQ(match.description, L"Alpha Two") << "with the title it was visited with";
  EXPECT_NE(match.type.find("history"), std::string::npos);
  Screenshot(L"omnibox-popup.png", session_->popup());

  // An answer for text typed before the last keystroke comes late: dropped.
  const std::vector<IxoOmniboxMatch> shown = session_->matches();
  session_->OnSuggestions(window_, R"({"input":"alph","matches":[{"type":"history-url",)"
                                   R"("contents":"late","url":"https://late.test/","isDefault":true}]})");
  ASSERT_EQ(session_->matches().size(), shown.size());
  EXPECT_EQ(session_->matches()[0].url, shown[0].url) << "the newer rows stay";

  for (int i = session_->selected_row(); i < row; ++i) Xdotool(L"key Down");
  ASSERT_EQ(session_->selected_row(), row);
  EXPECT_EQ(TextOf(GetFocus()), match.fillIntoEdit) << "the chosen row's text fills the field";
  Xdotool(L"key Return");
  ASSERT_TRUE(WaitForActive(two, "Alpha Two")) << "Enter opened the chosen row";
  EXPECT_EQ(Tabs().size(), 1u) << "in the same tab";
  EXPECT_FALSE(session_->IsPopupVisible(false));
  EXPECT_TRUE(FieldShowsPage(two));
}

// Shift+Delete on a chosen history row asks the engine to forget it; the
// engine's next answer no longer has it, and the typed text stays.
TEST_F(CoordinatorOmniboxTest, ShiftDeleteOnAChosenHistoryRowForgetsIt) {
  std::string one, two;
  ASSERT_NO_FATAL_FAILURE(VisitTwoThenStart("beta", "Beta", &one, &two));

  ASSERT_NE(ClickField(), nullptr);
  ASSERT_NO_FATAL_FAILURE(TypeAndWait(L"beta"));
  const int row = RowWithUrl(two);
  ASSERT_GE(row, 0) << "the visited page is suggested";
  ASSERT_TRUE(session_->matches()[row].deletable);
  for (int i = session_->selected_row(); i < row; ++i) Xdotool(L"key Down");
  ASSERT_EQ(session_->selected_row(), row);
  const std::wstring chosen = TextOf(GetFocus());
  Xdotool(L"key shift+Delete");
  EXPECT_TRUE(PumpUntil([&] { return RowWithUrl(two) < 0; }, 10000))
      << "the forgotten page is still suggested";
  EXPECT_GE(RowWithUrl(one), 0) << "the other page stays";
  EXPECT_EQ(TextOf(GetFocus()), chosen) << "Shift+Delete deleted text in the field";
  Screenshot(L"omnibox-row-forgotten.png", session_->popup());
}

// The real pointer on the rows: resting on a deletable row shows its delete
// button, a click there asks the engine to forget the page and leaves the
// keys and the typed text in the field; a click elsewhere on a row opens it.
TEST_F(CoordinatorOmniboxTest, APointerOnARowShowsItsDeleteButtonAndAClickForgetsOrOpensIt) {
  std::string one, two;
  ASSERT_NO_FATAL_FAILURE(VisitTwoThenStart("delta", "Delta", &one, &two));
  HWND field = ClickField();
  ASSERT_NE(field, nullptr);
  ASSERT_NO_FATAL_FAILURE(TypeAndWait(L"delta"));
  int row = RowWithUrl(two);
  ASSERT_GE(row, 0) << "the visited page is suggested";
  ASSERT_TRUE(session_->matches()[row].deletable);
  HWND popup = session_->popup();
  auto buttonShown = [&](int at) {
    const RECT button = session_->DeleteButtonRect(at);
    return !IsRectEmpty(&button);
  };
  auto rowMiddle = [&](int at) {
    RECT client{};
    GetClientRect(popup, &client);
    POINT p{(client.left + client.right) / 2,
            session_->host().Scale(6) + session_->host().Scale(32) * at +
                session_->host().Scale(16)};
    ClientToScreen(popup, &p);
    return p;
  };

  Xdotool(L"mousemove " + At(rowMiddle(row)));
  ASSERT_TRUE(PumpUntil([&] { return buttonShown(row); }, 5000))
      << "resting on the row shows no delete button";
  for (int other = 0; other < static_cast<int>(session_->matches().size()); ++other) {
    if (other != row) {
      EXPECT_FALSE(buttonShown(other)) << "row " << other << " shows one too";
    }
  }
  RECT button = session_->DeleteButtonRect(row);
  MapWindowPoints(popup, nullptr, reinterpret_cast<POINT*>(&button), 2);
  Xdotool(L"mousemove " + At(Middle(button)));
  Screenshot(L"omnibox-row-delete-button.png", popup);
  Xdotool(L"click 1");
  EXPECT_TRUE(PumpUntil([&] { return RowWithUrl(two) < 0; }, 10000))
      << "the click on the delete button did not forget the page";
  EXPECT_EQ(GetFocus(), field) << "the click took the keys from the field";
  EXPECT_EQ(TextOf(field), L"delta");
  EXPECT_EQ(Active().url, server_->HttpUrl("/start")) << "the click opened a page";

  row = RowWithUrl(one);
  ASSERT_GE(row, 0) << "the other page is no longer suggested";
  RECT client{};
  GetClientRect(popup, &client);
  POINT onText = rowMiddle(row);
  onText.x -= (client.right - client.left) / 4;
  Xdotool(L"mousemove " + At(onText) + L" click 1");
  ASSERT_TRUE(WaitForActive(one, "Delta One")) << "a click on the row did not open it";
  EXPECT_EQ(Tabs().size(), 1u) << "in the same tab";
  EXPECT_TRUE(FieldShowsPage(one));
}

TEST_F(CoordinatorOmniboxTest, TypedAddressesOpenHereOrInABackgroundTabAndTextSearches) {
  const std::string start = Serve("/home", "Home Page");
  const std::string typed = Serve("/typed", "Typed Page");
  const std::string behind = Serve("/behind", "Behind Page");
  Serve("/find", "Found");
  engine_->SetSearchEnginesForTesting(
      {{"local.test", "Local", server_->HttpUrl("/find?q={searchTerms}"), true}});
  ASSERT_NO_FATAL_FAILURE(OpenShell(start, "Home Page"));

  // Ctrl+Enter: a new tab loads behind the current one.
  ASSERT_NE(ClickField(), nullptr);
  const std::wstring behindText = Utf8ToWide(behind.substr(std::string("http://").size()));
  ASSERT_NO_FATAL_FAILURE(TypeAndWait(behindText));
  Xdotool(L"key ctrl+Return");
  ASSERT_TRUE(PumpUntil([&] { return Tabs().size() == 2; }, kPageTimeoutMs));
  EXPECT_EQ(Active().url, start) << "the current tab stays in front";
  ASSERT_TRUE(PumpUntil([&] { return Tabs()[1].url == behind && Tabs()[1].title == "Behind Page"; },
                        kPageTimeoutMs))
      << "the background tab is at \"" << Tabs()[1].url << "\" \"" << Tabs()[1].title << "\"";

  // Alt+Enter is Enter: the typed address loads in the current tab.
  ASSERT_NE(ClickField(), nullptr);
  ASSERT_NO_FATAL_FAILURE(TypeAndWait(Utf8ToWide(typed)));
  Xdotool(L"key alt+Return");
  ASSERT_TRUE(WaitForActive(typed, "Typed Page"));
  EXPECT_EQ(Tabs().size(), 2u);
  // The keys that follow (Tab, Enter) go to the page's own view, as after F6.
  HWND page = shell_->host().presented_handle();
  ASSERT_NE(page, nullptr);
  HWND view = GetWindow(page, GW_CHILD);
  EXPECT_TRUE(PumpUntil([&] { return GetFocus() == (view ? view : page); }, 5000))
      << "the focus is on " << GetFocus() << ", the page's view is " << (view ? view : page);

  // Words are a search with the default engine.
  ASSERT_NE(ClickField(), nullptr);
  ASSERT_NO_FATAL_FAILURE(TypeAndWait(L"two words"));
  EXPECT_EQ(session_->matches()[0].type, "search-what-you-typed");
  Xdotool(L"key Return");
  ASSERT_TRUE(WaitForActive(server_->HttpUrl("/find?q=two+words"), "Found"));
}

TEST_F(CoordinatorOmniboxTest, AKeywordBecomesAChipThatSearchesThroughItsTemplate) {
  const std::string start = Serve("/page", "Keyword Start");
  Serve("/wiki", "Wiki Result");
  engine_->SetSearchEnginesForTesting(
      {{"default.test", "Default", server_->HttpUrl("/default?q={searchTerms}"), true},
       {"wikilocal", "Local Wiki", server_->HttpUrl("/wiki?search={searchTerms}"), false}});
  ASSERT_NO_FATAL_FAILURE(OpenShell(start, "Keyword Start"));

  HWND field = ClickField();
  ASSERT_NE(field, nullptr);
  ASSERT_NO_FATAL_FAILURE(TypeAndWait(L"wikil"));
  Xdotool(L"key Tab");
  ASSERT_TRUE(PumpUntil([&] { return session_->keyword() == L"wikilocal"; }, 5000))
      << "Tab took the engine's keyword";
  EXPECT_EQ(TextOf(field), L"") << "the field waits for the query";
  EXPECT_FALSE(session_->IsPopupVisible(false)) << "no suggestions in keyword mode";
  Xdotool(L"type --delay 40 'rock & roll'");
  ASSERT_TRUE(PumpUntil([&] { return TextOf(field) == L"rock & roll"; }, 5000));
  Screenshot(L"omnibox-keyword-chip.png", session_->floating() ? session_->floating()->Hwnd() : nullptr);
  Xdotool(L"key Return");
  ASSERT_TRUE(WaitForActive(server_->HttpUrl("/wiki?search=rock+%26+roll"), "Wiki Result"));
  EXPECT_EQ(session_->keyword(), L"") << "the chip goes with the search";

  // Space after the whole keyword enters the mode too, without a blank.
  field = ClickField();
  ASSERT_NE(field, nullptr);
  ASSERT_NO_FATAL_FAILURE(TypeAndWait(L"wikilocal"));
  Xdotool(L"key space");
  ASSERT_TRUE(PumpUntil([&] { return session_->keyword() == L"wikilocal"; }, 5000));
  EXPECT_EQ(TextOf(field), L"");
  // Backspace in the empty query gives the keyword back as text, and asks
  // the engine once for it.
  const uint64_t queries = engine_->autocomplete_query_count();
  Xdotool(L"key BackSpace");
  EXPECT_TRUE(PumpUntil([&] { return session_->keyword().empty() && TextOf(field) == L"wikilocal"; },
                        5000));
  EXPECT_EQ(engine_->autocomplete_query_count() - queries, 1u);
}

TEST_F(CoordinatorOmniboxTest, EscapePutsTheTypedTextBackThenThePagesAddress) {
  const std::string start = Serve("/escape", "Escape Page");
  ASSERT_NO_FATAL_FAILURE(OpenShell(start, "Escape Page"));
  HWND field = ClickField();
  ASSERT_NE(field, nullptr);
  Xdotool(L"key ctrl+a");
  ASSERT_NO_FATAL_FAILURE(TypeAndWait(L"zq"));
  const bool floating = session_->floating() != nullptr;
  Xdotool(L"key Escape");
  if (!floating) {
    EXPECT_FALSE(session_->IsPopupVisible(false)) << "the first Escape closes the popup";
    EXPECT_EQ(TextOf(field), L"zq") << "and leaves what was typed";
    EXPECT_EQ(GetFocus(), field);
    Xdotool(L"key Escape");
  }
  EXPECT_TRUE(PumpUntil([&] { return GetFocus() != field && GetFocus() != session_->MainField(); },
                        5000))
      << "the page has the focus back";
  EXPECT_TRUE(FieldShowsPage(start)) << "the field shows the page's address again";
  EXPECT_EQ(Active().url, start) << "nothing was opened";
}

TEST_F(CoordinatorOmniboxTest, PasteAndGoOpensTheClipboardAddressWithoutItsScriptScheme) {
  const std::string start = Serve("/before-paste", "Before Paste");
  const std::string pasted = Serve("/pasted", "Pasted Page");
  ASSERT_NO_FATAL_FAILURE(OpenShell(start, "Before Paste"));
  ASSERT_TRUE(ixo_test::SetClipboardText(L"  javascript:" + Utf8ToWide(pasted) + L"\r\n"));
  HWND field = ClickField();
  ASSERT_NE(field, nullptr);
  RECT r{};
  GetWindowRect(field, &r);

  const std::string failure =
      ClickAndPickMenuEntry(Middle(r), 3, I18nString("contextMenu.edit.pasteAndGo"));
  ASSERT_EQ(failure, "");
  ASSERT_TRUE(WaitForActive(pasted, "Pasted Page"));
  for (const auto& request : server_->Requests()) EXPECT_NE(request.Path(), "/javascript:");
}

// Address parsers drop tabs and line breaks anywhere, so blanks inside the
// scheme must not carry a script address past the paste.
TEST_F(CoordinatorOmniboxTest, CtrlVDropsAScriptSchemeWithBlanksBetweenItsLetters) {
  const std::string start = Serve("/before-blank-paste", "Before Blank Paste");
  const std::string pasted = Serve("/blank-pasted", "Blank Pasted");
  Serve("/find", "Found");
  engine_->SetSearchEnginesForTesting(
      {{"local.test", "Local", server_->HttpUrl("/find?q={searchTerms}"), true}});
  ASSERT_NO_FATAL_FAILURE(OpenShell(start, "Before Blank Paste"));

  ASSERT_TRUE(ixo_test::SetClipboardText(L"java\tscript:" + Utf8ToWide(pasted)));
  HWND field = ClickField();
  ASSERT_NE(field, nullptr);
  Xdotool(L"key ctrl+a");
  Xdotool(L"key ctrl+v");
  EXPECT_TRUE(PumpUntil([&] { return TextOf(field) == Utf8ToWide(pasted); }, 5000))
      << "the field holds \"" << WideToUtf8(TextOf(field)) << "\"";
  Xdotool(L"key Return");
  ASSERT_TRUE(WaitForActive(pasted, "Blank Pasted"));

  ASSERT_TRUE(ixo_test::SetClipboardText(L"javascript\t:document.title='Ran'"));
  field = ClickField();
  ASSERT_NE(field, nullptr);
  Xdotool(L"key ctrl+a");
  Xdotool(L"key ctrl+v");
  EXPECT_TRUE(PumpUntil([&] { return TextOf(field) == L"document.title='Ran'"; }, 5000))
      << "the field holds \"" << WideToUtf8(TextOf(field)) << "\"";
  Xdotool(L"key Escape Escape");
  for (const auto& request : server_->Requests()) {
    EXPECT_EQ(request.target.find("script"), std::string::npos) << request.target;
  }
  EXPECT_EQ(Active().url, pasted);
  EXPECT_EQ(Active().title, "Blank Pasted") << "no script ran in the page";
}

TEST_F(CoordinatorOmniboxTest, TheFloatingBarOpensForTheWindowAndOpensWhatIsTypedInIt) {
  const std::string start = Serve("/float-start", "Float Start");
  const std::string target = Serve("/float-target", "Float Target");
  ASSERT_NO_FATAL_FAILURE(OpenShell(start, "Float Start"));
  ASSERT_TRUE(session_->ShowFloatingBar(false)) << "the bar opens over the window";
  IxoFloatingOmnibox* bar = session_->floating();
  ASSERT_NE(bar, nullptr);
  HWND edit = bar->edit();
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == edit; }, 5000));
  EXPECT_EQ(TextOf(edit), Utf8ToWide(start)) << "filled with the page's address";
  {
    // Over the field it grows from its own corner, elsewhere from its centre.
    RECT field{}, client{};
    const bool anchored = session_->host().FloatingFieldAnchor(&field, &client) &&
                          !IsRectEmpty(&field) && !IsRectEmpty(&client);
    RECT placed{};
    GetWindowRect(bar->Hwnd(), &placed);
    const POINT from = anchored ? POINT{placed.left, placed.top}
                                : POINT{(placed.left + placed.right) / 2,
                                        (placed.top + placed.bottom) / 2};
    EXPECT_TRUE(bar->has_anchor_centre());
    EXPECT_EQ(bar->anchor_centre().x, from.x) << (anchored ? "anchored" : "centred");
    EXPECT_EQ(bar->anchor_centre().y, from.y) << (anchored ? "anchored" : "centred");
  }
  Xdotool(L"key ctrl+a");
  ASSERT_NO_FATAL_FAILURE(TypeAndWait(Utf8ToWide(target)));
  RECT barRect{}, popupRect{};
  GetWindowRect(bar->Hwnd(), &barRect);
  GetWindowRect(session_->popup(), &popupRect);
  EXPECT_EQ(popupRect.left, barRect.left) << "the popup hangs under the bar";
  EXPECT_EQ(popupRect.right - popupRect.left, barRect.right - barRect.left);
  Screenshot(L"omnibox-floating-bar.png", session_->popup());
  Xdotool(L"key Return");
  ASSERT_TRUE(WaitForActive(target, "Float Target"));
  EXPECT_TRUE(PumpUntil([&] { return session_->floating() == nullptr; }, 5000)) << "the bar closed";
}

// With Ctrl+T set to open the address bar, Ctrl+T over a dark page shows the
// floating bar on the screen where its window is, in every layout: its empty
// right end shows the bar's own fill, not the page under it.
TEST_F(CoordinatorOmniboxTest, CtrlTShowsTheFloatingNewTabBarOnTheScreen) {
  server_->SetRoute("/dark-page",
                    "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
                    "<!doctype html><title>Dark Page</title>"
                    "<body style='margin:0;background:#203040'></body>");
  const std::string dark = server_->HttpUrl("/dark-page");
  ASSERT_NO_FATAL_FAILURE(OpenShell(dark, "Dark Page"));
  coordinator_->preferences().SetCommandTMode(1);
  for (IxoShellLayoutMode mode :
       {kIxoShellLayoutComfortable, kIxoShellLayoutBalanced, kIxoShellLayoutPerformance}) {
    SCOPED_TRACE(ShellLayoutModeName(mode));
    shell_->SetLayoutMode(mode);
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(ClickIntoPage()) << "the click gave the page the keys";
    const size_t before = Tabs().size();

    IxoFloatingOmnibox* bar = CtrlTBar();
    ASSERT_NE(bar, nullptr) << "the bar opened with the keys";
    EXPECT_EQ(Tabs().size(), before) << "no tab before something is typed";
    RECT barRect{};
    GetWindowRect(bar->Hwnd(), &barRect);
    // A bar for a new tab is never anchored: it grows from its centre.
    EXPECT_TRUE(bar->has_anchor_centre());
    EXPECT_EQ(bar->anchor_centre().x, (barRect.left + barRect.right) / 2);
    EXPECT_EQ(bar->anchor_centre().y, (barRect.top + barRect.bottom) / 2);
    const COLORREF fill = bar->palette().card;
    const RECT end{barRect.right - 10, barRect.top + 8, barRect.right - 4, barRect.bottom - 8};
    EXPECT_TRUE(PumpUntil(
        [&] {
          const std::vector<COLORREF> pixels = ixo_test::XScreenAreaPixels(end);
          return !pixels.empty() && std::all_of(pixels.begin(), pixels.end(),
                                                [&](COLORREF c) { return c == fill; });
        },
        5000))
        << "the bar is not on the screen";
    Screenshot(std::wstring(L"omnibox-new-tab-bar-") + Utf8ToWide(ShellLayoutModeName(mode)) +
               L".png");
    Xdotool(L"key Escape");
    ASSERT_TRUE(PumpUntil([&] { return session_->floating() == nullptr; }, 5000));
  }
}

// "Paste and go" from the edit menu of the bar Ctrl+T opened for a new tab:
// the clipboard's address opens in a new tab in front, the page it was
// pressed over keeps its own, and the bar closes.
TEST_F(CoordinatorOmniboxTest, PasteAndGoInTheNewTabBarOpensTheClipboardAddressInANewTab) {
  const std::string start = Serve("/bar-paste-start", "Bar Paste Start");
  const std::string pasted = Serve("/bar-pasted", "Bar Pasted");
  ASSERT_NO_FATAL_FAILURE(OpenShell(start, "Bar Paste Start"));
  coordinator_->preferences().SetCommandTMode(1);
  ASSERT_TRUE(ClickIntoPage());
  IxoFloatingOmnibox* bar = CtrlTBar();
  ASSERT_NE(bar, nullptr) << "Ctrl+T opened no bar with the keys";
  ASSERT_EQ(Tabs().size(), 1u);
  ASSERT_TRUE(ixo_test::SetClipboardText(L" " + Utf8ToWide(pasted) + L"\r\n"));
  RECT r{};
  GetWindowRect(bar->edit(), &r);

  EXPECT_EQ(ClickAndPickMenuEntry(Middle(r), 3, I18nString("contextMenu.edit.pasteAndGo")), "");
  ASSERT_TRUE(PumpUntil([&] { return Tabs().size() == 2u; }, kPageTimeoutMs))
      << "no new tab for the pasted address";
  ASSERT_TRUE(WaitForActive(pasted, "Bar Pasted")) << "the new tab is not in front";
  EXPECT_EQ(Tabs().front().url, start) << "the page under the bar moved";
  EXPECT_TRUE(PumpUntil([&] { return session_->floating() == nullptr; }, 5000)) << "the bar stayed";
  EXPECT_TRUE(FieldShowsPage(pasted));
}

// The floating bar and the field in it are drawn in the palette's window
// colour, light or dark, as the main field is while it has the keys, not in
// the window's tinted background.
TEST_F(CoordinatorOmniboxTest, TheFloatingBarAndItsFieldShowTheFocusedFieldsColour) {
  const std::string start = Serve("/float-colour", "Float Colour");
  ASSERT_NO_FATAL_FAILURE(OpenShell(start, "Float Colour"));
  coordinator_->preferences().SetCommandTMode(1);
  // A tinted theme: the plain one's light tint is the card's white.
  coordinator_->preferences().SetCurrentThemeId("mint");
  const struct {
    int appearance;
    const wchar_t* name;
  } cases[] = {{kAppearanceLight, L"light"}, {kAppearanceDark, L"dark"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.name));
    coordinator_->preferences().SetUserAppearanceChoice(c.appearance);
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(ClickIntoPage()) << "the click gave the page the keys";
    IxoFloatingOmnibox* bar = CtrlTBar();
    ASSERT_NE(bar, nullptr) << "the bar opened with the keys";
    const IxoPalette& palette = bar->palette();
    ASSERT_NE(palette.background, palette.card) << "the two colours tell nothing apart";
    RECT barRect{}, editRect{};
    GetWindowRect(bar->Hwnd(), &barRect);
    GetWindowRect(bar->edit(), &editRect);
    const int middle = (editRect.top + editRect.bottom) / 2;
    const struct {
      const char* what;
      RECT area;
    } areas[] = {
        {"the bar's right end", {barRect.right - 10, barRect.top + 8, barRect.right - 4,
                                 barRect.bottom - 8}},
        {"the empty end of its field", {editRect.right - 30, middle - 2, editRect.right - 4,
                                        middle + 2}},
    };
    for (const auto& a : areas) {
      std::vector<COLORREF> pixels;
      EXPECT_TRUE(PumpUntil(
          [&] {
            pixels = ixo_test::XScreenAreaPixels(a.area);
            return !pixels.empty() &&
                   std::all_of(pixels.begin(), pixels.end(),
                               [&](COLORREF px) { return px == palette.card; });
          },
          5000))
          << a.what << " is not in the field colour " << std::hex << palette.card
          << " (first pixel " << (pixels.empty() ? 0 : pixels.front()) << ")";
    }
    Screenshot(std::wstring(L"omnibox-floating-bar-") + c.name + L".png", bar->Hwnd());
    Xdotool(L"key Escape");
    ASSERT_TRUE(PumpUntil([&] { return session_->floating() == nullptr; }, 5000));
  }
}

// Whether another thread's message to the window is answered within 2 s
// while this thread keeps pumping, as a person's desktop would ask it.
bool WindowAnswers(HWND hwnd) {
  std::atomic<bool> answered{false};
  std::atomic<bool> done{false};
  std::thread asker([&] {
    DWORD_PTR result = 0;
    answered = SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result) != 0;
    done = true;
  });
  PumpUntil([&] { return done.load(); }, 5000);
  asker.join();
  return answered.load();
}

TEST_F(CoordinatorOmniboxTest, CtrlTOpensATypedAddressInANewTabInEveryLayout) {
  const std::string start = Serve("/ctrl-t-start", "Ctrl T Start");
  const std::string typed = Serve("/ctrl-t-typed", "Ctrl T Typed");
  const std::string located = Serve("/ctrl-l-typed", "Ctrl L Typed");
  ASSERT_NO_FATAL_FAILURE(OpenShell(start, "Ctrl T Start"));
  struct Case {
    IxoShellLayoutMode mode;
    const wchar_t* shot;
  };
  for (const Case& c : {Case{kIxoShellLayoutComfortable, L"omnibox-ctrl-t-comfortable.png"},
                        Case{kIxoShellLayoutBalanced, L"omnibox-ctrl-t-balanced.png"},
                        Case{kIxoShellLayoutPerformance, L"omnibox-ctrl-t-performance.png"}}) {
    SCOPED_TRACE(ShellLayoutModeName(c.mode));
    shell_->SetLayoutMode(c.mode);
    SetForegroundWindow(hwnd_);
    engine_->NavigateWindow(window_, start.c_str());
    ASSERT_TRUE(WaitForActive(start, "Ctrl T Start"));
    const size_t before = Tabs().size();
    // A person clicks into the page first: the keys are the page's.
    ASSERT_TRUE(ClickIntoPage()) << "the click gave the page the keys";

    Xdotool(L"key ctrl+t");
    ASSERT_TRUE(PumpUntil([&] { return Tabs().size() == before + 1; }, 5000)) << "a new tab";
    PaneChrome* panes = shell_->pane_chrome();
    ASSERT_NE(panes, nullptr);
    HWND field = AwaitNewTabPageField();
    ASSERT_NE(field, nullptr) << "the new tab page's field takes the keys";
    // The shell's restack message, once answered, must not come back by itself:
    // a page over a clipped content area used to post it again for ever.
    EXPECT_TRUE(PumpUntil(
        [&] {
          MSG m{};
          return !PeekMessageW(&m, hwnd_, kMsgRestack, kMsgRestack, PM_NOREMOVE);
        },
        3000))
        << "the window's queue falls quiet";
    EXPECT_TRUE(WindowAnswers(hwnd_));
    ASSERT_TRUE(PumpUntil([&] { return !Active().loading && Active().title == "New Tab"; },
                          kPageTimeoutMs))
        << "the new tab page loaded at \"" << Active().url << "\"";
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_EQ(TextOf(session_->MainField()), L"")
        << "the address field shows no address for the new tab page";

    ASSERT_NO_FATAL_FAILURE(TypeInto(field, typed));
    Screenshot(c.shot, session_->IsPopupVisible(false) ? session_->popup() : nullptr);
    Xdotool(L"key Return");
    ASSERT_TRUE(WaitForActive(typed, "Ctrl T Typed")) << "the new tab opened the address";
    EXPECT_EQ(Tabs().size(), before + 1) << "in the tab Ctrl+T made";
    EXPECT_EQ(Tabs().at(before - 1).url, start) << "the tab before it kept its page";
    EXPECT_TRUE(PumpUntil([&] { return !panes->IsNewTabPageOpen(); }, 5000));
    EXPECT_TRUE(WindowAnswers(hwnd_));

    // Ctrl+L then puts the keys into an address field that loads in this tab.
    Xdotool(L"key ctrl+l");
    HWND located_field = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
          located_field = GetFocus();
          return located_field == session_->MainField() ||
                 (session_->floating() && located_field == session_->floating()->edit());
        },
        5000));
    Xdotool(L"key ctrl+a");
    ASSERT_NO_FATAL_FAILURE(TypeAndWait(Utf8ToWide(located)));
    Xdotool(L"key Return");
    ASSERT_TRUE(WaitForActive(located, "Ctrl L Typed"));
    EXPECT_EQ(Tabs().size(), before + 1) << "Ctrl+L opens no tab";
  }
}

// "Paste and go" in the new tab page's field hides that field before the tab
// leaves the page; the engine's loading report keeps it hidden only for a tab
// whose pane field was focused for the omnibox, so the next sync shows it again.
TEST_F(CoordinatorOmniboxTest, PasteAndGoFromTheNewTabPageSendsTheAddressAndTheSyncShowsItsField) {
  const std::string start = Serve("/ntp-start", "Ntp Start");
  const std::string typed = Serve("/ntp-typed", "Ntp Typed");
  ASSERT_NO_FATAL_FAILURE(OpenShell(start, "Ntp Start"));
  ASSERT_TRUE(ClickIntoPage());
  Xdotool(L"key ctrl+t");
  PaneChrome* panes = shell_->pane_chrome();
  ASSERT_NE(panes, nullptr);
  HWND field = nullptr;
  ASSERT_TRUE(PumpUntil(
      [&] {
        field = panes->AddressFieldHwnd();
        return field && GetFocus() == field;
      },
      5000))
      << "the new tab page's field takes the keys";
  ASSERT_TRUE(PumpUntil([&] { return !Active().loading && Active().title == "New Tab"; },
                        kPageTimeoutMs));
  IxoNewTabPage* page = panes->ActivePanePage();
  ASSERT_NE(page, nullptr);
  const TabId tab = Active().id;
  ASSERT_TRUE(ixo_test::SetClipboardText(Utf8ToWide(typed)));

  // The engine starts loading the tab and its reports lag from here on.
  // (Said again while the page's own late reports may still say it is done.)
  EXPECT_TRUE(PumpUntil(
      [&] {
        if (session_->IsActiveTabLoading()) return true;
        if (!engine_->SetTabLoadingForTesting(window_, tab, true)) return false;
        coordinator_->window_cache().Refresh(engine_, window_);
        shell_->InvalidateModel();
        return false;
      },
      5000))
      << "the address bar follows the active tab's loading";
  engine_->HoldWindowReportsForTesting(true);
  RECT r{};
  GetWindowRect(field, &r);
  EXPECT_EQ(ClickAndPickMenuEntry(Middle(r), 3, I18nString("contextMenu.edit.pasteAndGo")), "");
  const bool sent = PumpUntil([&] { return GetFocus() != field; }, 5000);
  shell_->RefreshPaneChrome();
  PumpUntil(
      [&] {
        MSG m{};
        return !PeekMessageW(&m, hwnd_, kMsgPaneChromeSync, kMsgPaneChromeSync, PM_NOREMOVE);
      },
      3000);
  const bool pageShown = page->Hwnd() && page->IsVisible();
  const bool fieldHidden = page->chrome_hidden();
  Screenshot(L"omnibox-new-tab-page-submitted.png");
  engine_->HoldWindowReportsForTesting(false);
  EXPECT_TRUE(sent) << "the pasted address went and the page has the keys";
  EXPECT_TRUE(pageShown) << "the tab still shows its new tab page";
  EXPECT_FALSE(fieldHidden) << "no pane field was focused for the omnibox on this tab";
  ASSERT_TRUE(WaitForActive(typed, "Ntp Typed"));
  EXPECT_TRUE(PumpUntil([&] { return !panes->IsNewTabPageOpen(); }, 5000));
}

// The engine asking the window to focus its address field while the tab
// shows our own new tab page gives the keys to that page's field.
TEST_F(CoordinatorOmniboxTest, TheEnginesFocusRequestGoesToTheNewTabPagesField) {
  ASSERT_NO_FATAL_FAILURE(OpenShell(Serve("/ntp-focus", "Ntp Focus"), "Ntp Focus"));
  ASSERT_TRUE(ClickIntoPage());
  Xdotool(L"key ctrl+t");
  PaneChrome* panes = shell_->pane_chrome();
  ASSERT_NE(panes, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return panes->ActivePanePage() != nullptr; }, 5000))
      << "no new tab page over the new tab";
  HWND field = panes->ActivePanePage()->address_field();
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == field; }, 5000));
  EXPECT_EQ(coordinator_->delegate()->FocusAddressField(window_), 1);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(GetFocus(), field) << "the keys left the new tab page's field";
  EXPECT_TRUE(panes->ActivePanePage() && panes->ActivePanePage()->IsVisible());
}

// Over an ordinary page the active pane has no field of its own: the request
// brings the panes up to date and the keys stay on the page.
TEST_F(CoordinatorOmniboxTest, TheEnginesFocusRequestOverAWebPageLeavesThePageTheKeys) {
  const std::string url = Serve("/page-focus", "Page Focus");
  ASSERT_NO_FATAL_FAILURE(OpenShell(url, "Page Focus"));
  ASSERT_TRUE(FieldShowsPage(url));
  ASSERT_TRUE(ClickIntoPage());
  PaneChrome* panes = shell_->pane_chrome();
  ASSERT_NE(panes, nullptr);
  EXPECT_EQ(coordinator_->delegate()->FocusAddressField(window_), 0);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  HWND focus = GetFocus();
  HWND page = shell_->host().presented_handle();
  EXPECT_TRUE(focus && (focus == page || IsChild(page, focus))) << "the keys left the page";
  EXPECT_NE(focus, session_->MainField());
  EXPECT_FALSE(session_->floating() && IsWindowVisible(session_->floating()->Hwnd()))
      << "the floating bar opened";
  EXPECT_EQ(panes->ActivePanePage(), nullptr) << "a new tab page came over the web page";
  EXPECT_TRUE(FieldShowsPage(url)) << "the field left the page's address";
}

// With new tabs opening the address bar, "Split with new tab" opens the
// floating bar instead of an empty tab; what is committed there opens in a
// new tab that joins the current one in a split.
TEST_F(CoordinatorOmniboxTest, SplitWithNewTabOpensTheFloatingBarForTheSplitsNewTab) {
  const std::string start = Serve("/split-start", "Split Start");
  const std::string typed = Serve("/split-typed", "Split Typed");
  ASSERT_NO_FATAL_FAILURE(OpenShell(start, "Split Start"));
  coordinator_->preferences().SetCommandTMode(1);
  ASSERT_TRUE(ClickIntoPage());
  const TabId first = Active().id;

  Xdotool(L"key ctrl+shift+backslash");
  IxoFloatingOmnibox* bar = nullptr;
  ASSERT_TRUE(PumpUntil(
      [&] {
        bar = session_->floating();
        return bar && bar->edit() && GetFocus() == bar->edit();
      },
      5000))
      << "the floating bar opened with the keys";
  EXPECT_TRUE(session_->floating_for_new_tab()) << "for a new tab";
  EXPECT_EQ(TextOf(bar->edit()), L"") << "empty, not the page's address";
  EXPECT_EQ(Tabs().size(), 1u) << "no tab before something is committed";
  EXPECT_TRUE(Engine().splits.empty());
  Screenshot(L"omnibox-split-new-tab-bar.png", bar->Hwnd());

  ASSERT_NO_FATAL_FAILURE(TypeAndWait(Utf8ToWide(typed)));
  Xdotool(L"key Return");
  ASSERT_TRUE(PumpUntil([&] { return Tabs().size() == 2; }, kPageTimeoutMs));
  const TabId opened = Tabs()[0].id == first ? Tabs()[1].id : Tabs()[0].id;
  ASSERT_TRUE(PumpUntil(
      [&] {
        for (const auto& split : Engine().splits) {
          const auto has = [&](TabId t) {
            return std::find(split.panes.begin(), split.panes.end(), t) != split.panes.end();
          };
          if (has(first) && has(opened)) return true;
        }
        return false;
      },
      10000))
      << "the new tab joins the first one in a split";
  EXPECT_TRUE(PumpUntil(
      [&] {
        for (const auto& t : Tabs())
          if (t.id == opened) return t.url == typed;
        return false;
      },
      kPageTimeoutMs))
      << "the new tab opened what was typed";
  EXPECT_EQ(session_->floating(), nullptr) << "the bar closed";
}

// The field of the new tab page a split's new pane shows: its rows hang
// under that field at its width; Escape first closes them, then empties the
// field; Ctrl+Enter on typed text there loads the pane's own tab instead of
// a tab behind.
TEST_F(CoordinatorOmniboxTest, ASplitPanesNewTabFieldSuggestsEmptiesOnEscapeAndLoadsItsPane) {
  const std::string start = Serve("/pane-start", "Pane Start");
  const std::string typed = Serve("/pane-typed", "Pane Typed");
  ASSERT_NO_FATAL_FAILURE(OpenShell(start, "Pane Start"));
  TabId first = 0, pane = 0;
  IxoNewTabPage* page = nullptr;
  HWND field = nullptr;
  ASSERT_NO_FATAL_FAILURE(SplitIntoNewTabPane(&first, &pane, &page, &field));
  IxoShellOmniboxHost& omnibox = shell_->hosts()->omnibox_host();

  ASSERT_NO_FATAL_FAILURE(TypeAndWait(Utf8ToWide(typed)));
  RECT anchor{}, popup{};
  ASSERT_TRUE(omnibox.PaneFieldRect(&anchor));
  GetWindowRect(session_->popup(), &popup);
  EXPECT_EQ(popup.left, anchor.left) << "the rows do not hang under the pane's field";
  EXPECT_EQ(popup.right, anchor.right);
  EXPECT_EQ(popup.top, anchor.bottom + session_->host().Scale(6));
  Screenshot(L"omnibox-pane-field-popup.png", session_->popup());
  Xdotool(L"key Escape");
  ASSERT_TRUE(PumpUntil([&] { return !session_->IsPopupVisible(false); }, 5000))
      << "the first Escape left the rows open";
  EXPECT_EQ(TextOf(field), Utf8ToWide(typed)) << "the first Escape changed the text";
  Xdotool(L"key Escape");
  EXPECT_TRUE(PumpUntil([&] { return TextOf(field).empty(); }, 5000))
      << "the second Escape did not empty the pane's field";
  EXPECT_EQ(GetFocus(), field);

  // The typed text itself, its rows closed, goes with Ctrl+Enter.
  ASSERT_NO_FATAL_FAILURE(TypeAndWait(Utf8ToWide(typed)));
  Xdotool(L"key Escape");
  ASSERT_TRUE(PumpUntil([&] { return !session_->IsPopupVisible(false); }, 5000));
  Xdotool(L"key ctrl+Return");
  ExpectLoadedInPane(pane, typed, first, start);
}

// Ctrl+Enter on a chosen row in a split pane's field: the row loads in that
// pane's own tab, as Enter would; no tab opens behind.
TEST_F(CoordinatorOmniboxTest, CtrlEnterOnARowInASplitPanesFieldLoadsThatPane) {
  std::string one, two;
  ASSERT_NO_FATAL_FAILURE(VisitTwoThenStart("panerow", "Pane Row", &one, &two));
  const std::string start = Active().url;
  TabId first = 0, pane = 0;
  IxoNewTabPage* page = nullptr;
  HWND field = nullptr;
  ASSERT_NO_FATAL_FAILURE(SplitIntoNewTabPane(&first, &pane, &page, &field));

  ASSERT_NO_FATAL_FAILURE(TypeAndWait(L"panerow"));
  const int row = RowWithUrl(two);
  ASSERT_GE(row, 0) << "the visited page is suggested";
  ASSERT_FALSE(session_->matches()[row].hasTabMatch) << "the row's page is open in a tab";
  for (int i = session_->selected_row(); i < row; ++i) Xdotool(L"key Down");
  ASSERT_EQ(session_->selected_row(), row);
  Xdotool(L"key ctrl+Return");
  ExpectLoadedInPane(pane, two, first, start);
  EXPECT_FALSE(session_->IsPopupVisible(false)) << "the rows stayed open";
}

TEST_F(CoordinatorOmniboxTest, ClosingATabOntoANewTabPageLaysOutItsBookmarksBar) {
  const std::string page = Serve("/close-onto", "Close Onto");
  ASSERT_NO_FATAL_FAILURE(OpenShell(page, "Close Onto"));
  shell_->SetLayoutMode(kIxoShellLayoutComfortable);
  SetForegroundWindow(hwnd_);
  // The new tab page first, the page after it and in front.
  engine_->NavigateWindow(window_, "chrome://newtab/");
  ASSERT_TRUE(PumpUntil([&] { return !Active().loading && Active().title == "New Tab"; },
                        kPageTimeoutMs));
  TabId pageTab = 0;
  engine_->OpenTab(&pageTab, window_, page.c_str());
  ASSERT_GT(pageTab, 0);
  ASSERT_TRUE(WaitForActive(page, "Close Onto"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  IxoShellLayout layout;
  shell_->ComputeLayout(&layout, false);
  ASSERT_TRUE(IsRectEmpty(&layout.bookmarksBar)) << "a page shows no bookmarks bar";

  // Ctrl+W on the page: the new tab page before it comes to the front.
  Xdotool(L"key ctrl+w");
  ASSERT_TRUE(PumpUntil([&] { return Tabs().size() == 1; }, 5000));
  PaneChrome* panes = shell_->pane_chrome();
  ASSERT_TRUE(PumpUntil([&] { return panes->IsNewTabPageOpen(); }, 5000));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  shell_->ComputeLayout(&layout, false);
  EXPECT_FALSE(IsRectEmpty(&layout.bookmarksBar)) << "the new tab page has its bookmarks bar";
  RECT pageRect{};
  HWND pageWindow = panes->ActivePanePage() ? panes->ActivePanePage()->Hwnd() : nullptr;
  ASSERT_NE(pageWindow, nullptr);
  GetWindowRect(pageWindow, &pageRect);
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&pageRect), 2);
  EXPECT_GE(pageRect.top, layout.bookmarksBar.bottom) << "the page does not cover the bar";
  Screenshot(L"omnibox-closed-onto-new-tab.png");
}

// A window closing while its floating bar is open, suggestions showing
// under it, takes the bar along; the next window's bar works as the first.
TEST_F(CoordinatorOmniboxTest, AWindowClosingWithItsFloatingBarOpenTakesTheBarAlong) {
  const std::string start = Serve("/bar-closing", "Bar Closing");
  ASSERT_NO_FATAL_FAILURE(OpenShell(start, "Bar Closing"));
  ASSERT_TRUE(session_->ShowFloatingBar(false)) << "the bar opens over the window";
  ASSERT_NE(session_->floating(), nullptr);
  const HWND bar = session_->floating()->Hwnd();
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == session_->floating()->edit(); }, 5000));
  Xdotool(L"key ctrl+a");
  ASSERT_NO_FATAL_FAILURE(TypeAndWait(L"alpha"));
  const HWND popup = session_->popup();
  const HWND closed = hwnd_;
  const WindowId closedWindow = window_;
  engine_->CloseWindow(closedWindow);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(closed); }, 5000)) << "the window closed";
  EXPECT_FALSE(IsWindow(bar)) << "the bar went with its window";
  EXPECT_FALSE(IsWindow(popup)) << "the suggestions went with their window";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());

  const std::string next = Serve("/bar-after", "Bar After");
  ASSERT_NO_FATAL_FAILURE(OpenShell(next, "Bar After"));
  ASSERT_TRUE(session_->ShowFloatingBar(false)) << "the next window's bar opens";
  ASSERT_TRUE(PumpUntil([&] {
    return session_->floating() && GetFocus() == session_->floating()->edit();
  }, 5000));
  EXPECT_EQ(TextOf(session_->floating()->edit()), Utf8ToWide(next));
  Xdotool(L"key Escape");
  EXPECT_TRUE(PumpUntil([&] { return session_->floating() == nullptr; }, 5000)) << "Escape closed it";
}

// A second window's field: the engine's rows for what is typed there come to
// that window's own suggestions, under its field, and what is opened from
// them or typed loads there; the first window's field and page are left be.
TEST_F(CoordinatorOmniboxTest, ASecondWindowsFieldSuggestsAndOpensInThatWindowOnly) {
  std::string one, two;
  ASSERT_NO_FATAL_FAILURE(VisitTwoThenStart("gamma", "Gamma", &one, &two));
  const WindowId firstWindow = window_;
  IxoOmniboxSession* firstSession = session_;
  const std::string firstUrl = Active().url;
  const std::string second = Serve("/gamma-second", "Gamma Second");
  const std::string behind = Serve("/gamma-behind", "Gamma Behind");
  ASSERT_NO_FATAL_FAILURE(OpenShell(second, "Gamma Second"));
  ASSERT_NE(window_, firstWindow);

  ASSERT_NE(ClickField(), nullptr);
  ASSERT_NO_FATAL_FAILURE(TypeAndWait(L"gamma"));
  const int row = RowWithUrl(two);
  ASSERT_GE(row, 0) << "the pages visited in the first window are suggested in the second";
  EXPECT_EQ(GetWindow(session_->popup(), GW_OWNER), hwnd_) << "the rows hang from the second window";
  RECT field{}, popup{};
  GetWindowRect(GetFocus(), &field);
  GetWindowRect(session_->popup(), &popup);
  EXPECT_GE(popup.top, field.bottom) << "under the second window's field";
  EXPECT_TRUE(firstSession->matches().empty()) << "the first window's field got the rows too";
  EXPECT_FALSE(firstSession->IsPopupVisible(false));
  Screenshot(L"omnibox-second-window-popup.png", session_->popup());

  for (int i = session_->selected_row(); i < row; ++i) Xdotool(L"key Down");
  ASSERT_EQ(session_->selected_row(), row);
  Xdotool(L"key Return");
  ASSERT_TRUE(WaitForActive(two, "Gamma Two")) << "the chosen row opens in the second window";
  EXPECT_EQ(Tabs().size(), 1u);

  ASSERT_NO_FATAL_FAILURE(CtrlEnterBehind(behind, two));

  const auto& first = *engine_->FindWindow(firstWindow);
  EXPECT_EQ(first.tabs.size(), 1u) << "the first window got a tab";
  EXPECT_EQ(first.tabs.at(first.active).url, firstUrl) << "the first window's page moved";
  EXPECT_TRUE(firstSession->matches().empty());
}

enum class ShownBy { kSecondWindow, kIncognitoSpace, kIncognitoWindow };
struct ShownCase {
  const char* name;
  ShownBy by;
};

class CoordinatorOmniboxPrivateTest : public CoordinatorOmniboxTest,
                                      public ::testing::WithParamInterface<ShownCase> {};

// An incognito Space shown in a regular window, or a window opened
// incognito: the field's rows come for the private engine window and hang
// from that window, and an address typed or a background tab go to that
// private browser; the regular Space keeps its page and its one tab.
TEST_P(CoordinatorOmniboxPrivateTest, WhatIsTypedInTheFieldLoadsInThePrivateBrowser) {
  const ShownCase& c = GetParam();
  const std::string start = Serve("/private-start", "Private Start");
  const std::string typed = Serve("/private-typed", "Private Typed");
  const std::string behind = Serve("/private-behind", "Private Behind");
  ASSERT_NO_FATAL_FAILURE(OpenShell(start, "Private Start"));
  const WindowId regular = window_;
  const HWND regularHwnd = hwnd_;
  if (c.by == ShownBy::kIncognitoSpace) {
    ASSERT_NO_FATAL_FAILURE(ShowNewIncognitoSpace());
    ASSERT_NE(ClickField(), nullptr);
    Xdotool(L"key ctrl+a");
  } else {
    ASSERT_NO_FATAL_FAILURE(OpenIncognitoWindow());
    ASSERT_NE(hwnd_, regularHwnd);
    // Its first tab is the private new tab page, whose own field may be the one shown.
    Xdotool(L"key ctrl+l");
    ASSERT_TRUE(PumpUntil(
        [&] {
          HWND focus = GetFocus();
          return focus && (focus == session_->MainField() ||
                           (session_->floating() && focus == session_->floating()->edit()) ||
                           focus == shell_->hosts()->omnibox_host().PaneFieldWindow());
        },
        5000))
        << "no address field of the window opened incognito took the keys";
  }

  ASSERT_NO_FATAL_FAILURE(TypeAndWait(Utf8ToWide(typed)));
  EXPECT_EQ(GetWindow(session_->popup(), GW_OWNER), hwnd_)
      << "the suggestions hang from another window";
  Xdotool(L"key Return");
  ASSERT_TRUE(WaitForActive(typed, "Private Typed")) << "the address opened in the private browser";
  EXPECT_EQ(Tabs().size(), 1u);
  EXPECT_TRUE(FieldShowsPage(typed));

  ASSERT_NO_FATAL_FAILURE(CtrlEnterBehind(behind, typed));
  Screenshot(std::wstring(L"omnibox-typed-") + Utf8ToWide(c.name) + L".png");

  const auto& kept = *engine_->FindWindow(regular);
  ASSERT_EQ(kept.tabs.size(), 1u) << "the regular Space got a tab";
  EXPECT_EQ(kept.tabs.front().url, start) << "the regular Space's page moved";
}

class CoordinatorOmniboxShownTest : public CoordinatorOmniboxTest,
                                    public ::testing::WithParamInterface<ShownCase> {};

// The copy-address and open-location keys from the page of a second window,
// of an incognito Space a regular window shows, or of a window opened
// incognito: the address copied is that page's, and the field that takes
// the keys is that window's, holding that page's address whole and selected.
TEST_P(CoordinatorOmniboxShownTest, TheCopyAndLocationKeysActOnThePageTheWindowShows) {
  const ShownCase& c = GetParam();
  const std::string start = Serve("/shown-start", "Shown Start");
  const std::string shown = Serve("/shown-page", "Shown Page");
  ASSERT_NO_FATAL_FAILURE(OpenShell(start, "Shown Start"));
  IxoOmniboxSession* other = session_;
  if (c.by == ShownBy::kSecondWindow) {
    ASSERT_NO_FATAL_FAILURE(OpenShell(shown, "Shown Page"));
  } else if (c.by == ShownBy::kIncognitoWindow) {
    ASSERT_NO_FATAL_FAILURE(OpenIncognitoWindow());
    engine_->NavigateWindow(window_, shown.c_str());
    ASSERT_TRUE(WaitForActive(shown, "Shown Page"));
  } else {
    shell_->SetLayoutMode(kIxoShellLayoutComfortable);
    ASSERT_NO_FATAL_FAILURE(ShowNewIncognitoSpace());
    engine_->NavigateWindow(window_, shown.c_str());
    ASSERT_TRUE(WaitForActive(shown, "Shown Page"));
    other = nullptr;
  }
  ASSERT_TRUE(ClickIntoPage());
  ASSERT_TRUE(FieldShowsPage(shown));
  ASSERT_TRUE(ixo_test::SetClipboardText(L"before"));

  Xdotool(L"key ctrl+shift+c");
  EXPECT_TRUE(PumpUntil([&] { return ixo_test::ClipboardText() == Utf8ToWide(shown); }, 5000))
      << "the clipboard holds \"" << WideToUtf8(ixo_test::ClipboardText()) << "\"";

  Xdotool(L"key ctrl+l");
  HWND field = AwaitFieldFocus();
  ASSERT_NE(field, nullptr) << "the window's address field did not take the keys";
  EXPECT_EQ(TextOf(field), Utf8ToWide(shown));
  DWORD from = 0, to = 0;
  SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, TextOf(field).size()) << "with the address selected";
  if (other) {
    EXPECT_FALSE(other->HasFocus()) << "the first window's field took the keys";
    EXPECT_EQ(other->floating(), nullptr) << "the first window opened its floating bar";
  }
  Screenshot(std::wstring(L"omnibox-location-") + Utf8ToWide(c.name) + L".png");
  Xdotool(L"key Escape");
}

INSTANTIATE_TEST_SUITE_P(
    Shown, CoordinatorOmniboxShownTest,
    ::testing::Values(ShownCase{"SecondWindow", ShownBy::kSecondWindow},
                      ShownCase{"IncognitoSpace", ShownBy::kIncognitoSpace},
                      ShownCase{"IncognitoWindow", ShownBy::kIncognitoWindow}),
    [](const ::testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

// The search-tabs panel over an incognito Space a regular window shows, or
// over a window opened incognito, lists the private browser's open tabs, not
// the regular Space's, and Enter on one found by typing brings it to the
// front there.
TEST_P(CoordinatorOmniboxPrivateTest, TheSearchPanelFindsAndShowsThePrivateTabs) {
  const std::string regularPage = Serve("/find-regular", "Findable Regular");
  const std::string one = Serve("/find-private-one", "Findable Private One");
  const std::string two = Serve("/find-private-two", "Findable Private Two");
  ASSERT_NO_FATAL_FAILURE(OpenShell(regularPage, "Findable Regular"));
  if (GetParam().by == ShownBy::kIncognitoSpace) {
    ASSERT_NO_FATAL_FAILURE(ShowNewIncognitoSpace());
  } else {
    ASSERT_NO_FATAL_FAILURE(OpenIncognitoWindow());
  }
  const WindowId privateWindow = window_;
  engine_->NavigateWindow(window_, one.c_str());
  ASSERT_TRUE(WaitForActive(one, "Findable Private One"));
  ixo_framework::TabId second = 0;
  engine_->OpenTab(&second, window_, two.c_str());
  ASSERT_GT(second, 0);
  ASSERT_TRUE(PumpUntil([&] { return Tabs().size() == 2 && Tabs()[1].title == "Findable Private Two"; },
                        kPageTimeoutMs));
  ASSERT_TRUE(engine_->ActivateTab(window_, Tabs()[0].id));
  ASSERT_TRUE(WaitForActive(one, "Findable Private One"));

  ASSERT_TRUE(ClickIntoPage());
  IxoSearchTabsPanel* panel = ChordOpensSearchPanel();
  ASSERT_NE(panel, nullptr) << "the window's chord opened no search-tabs panel";
  Xdotool(L"type --delay 40 'findable'");
  ASSERT_TRUE(PumpUntil([&] { return TextOf(panel->search_field()) == L"findable"; }, 5000));
  std::vector<std::wstring> listed;
  for (const SearchTabsRow& row : panel->visible_rows()) {
    if (row.kind == SearchTabsRowKind::kOpenTab) listed.push_back(row.title);
  }
  EXPECT_EQ(listed, (std::vector<std::wstring>{L"Findable Private One", L"Findable Private Two"}))
      << "the open tabs listed are not the private browser's";
  EXPECT_EQ(GetWindow(panel->Hwnd(), GW_OWNER), hwnd_) << "the panel sits over another window";
  Screenshot(std::wstring(L"omnibox-search-tabs-") + Utf8ToWide(GetParam().name) + L".png",
             panel->Hwnd());

  Xdotool(L"type --delay 40 ' two'");
  ASSERT_TRUE(PumpUntil(
      [&] {
        const int at = panel->selected_index();
        const auto& rows = panel->visible_rows();
        return at >= 0 && at < static_cast<int>(rows.size()) &&
               rows[at].title == L"Findable Private Two";
      },
      5000))
      << "typing did not select the private Space's second tab";
  Xdotool(L"key Return");
  EXPECT_TRUE(PumpUntil([&] { return IxoSearchTabsPanel::Current() == nullptr; }, 5000));
  EXPECT_TRUE(WaitForActive(two, "Findable Private Two")) << "Enter did not show the chosen tab";
  EXPECT_EQ(shell_->ActiveBrowserId(), privateWindow) << "the window left the private browser";
}

// Ctrl+T from the page of an incognito Space a regular window shows, or of a
// window opened incognito: the new tab opens in the private browser with its
// field taking the keys, and an address typed there loads in that tab; the
// regular Space keeps its one tab and its page.
TEST_P(CoordinatorOmniboxPrivateTest, CtrlTOpensATabInThePrivateBrowserThatLoadsWhatIsTyped) {
  const std::string start = Serve("/private-new-start", "Private New Start");
  const std::string typed = Serve("/private-new-typed", "Private New Typed");
  ASSERT_NO_FATAL_FAILURE(OpenShell(start, "Private New Start"));
  const WindowId regular = window_;
  if (GetParam().by == ShownBy::kIncognitoSpace) {
    ASSERT_NO_FATAL_FAILURE(ShowNewIncognitoSpace());
  } else {
    ASSERT_NO_FATAL_FAILURE(OpenIncognitoWindow());
  }
  engine_->NavigateWindow(window_, start.c_str());
  ASSERT_TRUE(WaitForActive(start, "Private New Start"));
  const size_t before = Tabs().size();
  ASSERT_TRUE(ClickIntoPage());

  Xdotool(L"key ctrl+t");
  ASSERT_TRUE(PumpUntil([&] { return Tabs().size() == before + 1; }, 5000))
      << "Ctrl+T opened no tab in the private browser";
  HWND field = AwaitNewTabPageField();
  ASSERT_NE(field, nullptr) << "the new tab page's field does not take the keys";
  ASSERT_NO_FATAL_FAILURE(TypeInto(field, typed));
  Screenshot(std::wstring(L"omnibox-ctrl-t-") + Utf8ToWide(GetParam().name) + L".png",
             session_->IsPopupVisible(false) ? session_->popup() : nullptr);
  Xdotool(L"key Return");
  ASSERT_TRUE(WaitForActive(typed, "Private New Typed")) << "the new tab did not open the address";
  EXPECT_EQ(Tabs().size(), before + 1) << "not in the tab Ctrl+T made";
  EXPECT_EQ(Tabs().at(before - 1).url, start) << "the tab before it lost its page";

  const auto& kept = *engine_->FindWindow(regular);
  ASSERT_EQ(kept.tabs.size(), 1u) << "the regular Space got a tab";
  EXPECT_EQ(kept.tabs.front().url, start) << "the regular Space's page moved";
}

INSTANTIATE_TEST_SUITE_P(
    Private, CoordinatorOmniboxPrivateTest,
    ::testing::Values(ShownCase{"IncognitoSpace", ShownBy::kIncognitoSpace},
                      ShownCase{"IncognitoWindow", ShownBy::kIncognitoWindow}),
    [](const ::testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

// A window watching an agent's task, the user in control: an address typed
// into the window's field loads in the agent's page the window shows, and
// the user's own Space keeps its page.
TEST_F(CoordinatorOmniboxTest, AWindowWatchingAnAgentsTaskLoadsWhatIsTypedInTheAgentsPage) {
  const std::string own = Serve("/watch-own", "Watch Own");
  const std::string agentPage = Serve("/watch-agent", "Watch Agent");
  const std::string typed = Serve("/watch-typed", "Watch Typed");
  ASSERT_NO_FATAL_FAILURE(OpenShell(own, "Watch Own"));
  const WindowId ownWindow = window_;
  coordinator_->preferences().SetCdpAgentAccessEnabled(true);
  auto* agents = dynamic_cast<IxoAgentSpaceManager*>(&coordinator_->services().agent_spaces());
  ASSERT_NE(agents, nullptr);
  ASSERT_GT(OpenAgentTaskWindow(*coordinator_, "omnibox-watch", "codex"), 0)
      << "no agent task with its browser";
  window_ = static_cast<WindowId>(agents->FindTask("omnibox-watch")->windowId);
  engine_->NavigateWindow(window_, agentPage.c_str());
  ASSERT_TRUE(WaitForActive(agentPage, "Watch Agent"));

  coordinator_->agents().WatchTask("omnibox-watch", coordinator_->agents().ShellIdOf(shell_));
  ASSERT_TRUE(PumpUntil(
      [&] { return shell_->HandedOverTask() == "omnibox-watch" && shell_->ActiveBrowserId() == window_; },
      10000))
      << "the agent's browser was not handed into the window";
  coordinator_->agents().TakeControl("omnibox-watch");
  ASSERT_TRUE(PumpUntil([&] { return !shell_->IsAgentDriven(); }, 5000))
      << "the user did not get control";
  ASSERT_TRUE(FieldShowsPage(agentPage)) << "the field does not show the agent's page";

  ASSERT_NE(ClickField(), nullptr);
  Xdotool(L"key ctrl+a");
  ASSERT_NO_FATAL_FAILURE(TypeAndWait(Utf8ToWide(typed)));
  Xdotool(L"key Return");
  ASSERT_TRUE(WaitForActive(typed, "Watch Typed")) << "the address did not load in the agent's page";
  EXPECT_EQ(Tabs().size(), 1u);
  Screenshot(L"omnibox-agent-watch.png");
  const auto& kept = *engine_->FindWindow(ownWindow);
  ASSERT_EQ(kept.tabs.size(), 1u) << "the user's own Space got a tab";
  EXPECT_EQ(kept.tabs.front().url, own) << "the user's own page moved";
}

// The popover clock held still: a deactivation never outlasts the grace
// period, as when the window goes within it.
uint64_t g_held_now = 0;
uint64_t HeldNow() { return g_held_now; }

enum class GateField { kMain, kBar, kBarInItsGrace, kSearchTabs };
struct GateCase {
  const char* name;
  GateField field;
};

class CoordinatorOmniboxGateTest : public CoordinatorOmniboxTest,
                                   public ::testing::WithParamInterface<GateCase> {};

// Signed out while an address field shows its suggestions or the search-tabs
// panel is open: the window goes behind the gate, and the suggestions, the
// floating bar and the panel go with it, also when the bar opened just
// before and its grace period still runs.
TEST_P(CoordinatorOmniboxGateTest, ASignOutTakesTheSuggestionsTheFloatingBarAndTheSearchPanelBehindTheGate) {
  const GateCase& c = GetParam();
  const std::string start = Serve("/gate-start", "Gate Start");
  ASSERT_NO_FATAL_FAILURE(OpenShell(start, "Gate Start"));
  HWND edit = nullptr;
  HWND panel = nullptr;
  if (c.field == GateField::kSearchTabs) {
    ASSERT_TRUE(ClickIntoPage());
    IxoSearchTabsPanel* open = ChordOpensSearchPanel();
    ASSERT_NE(open, nullptr) << "the window's chord opened the search-tabs panel";
    panel = open->Hwnd();
    edit = open->search_field();
  } else if (c.field == GateField::kMain) {
    shell_->SetLayoutMode(kIxoShellLayoutComfortable);
    edit = ClickField();
    ASSERT_EQ(edit, session_->MainField()) << "the click edits in the window's field";
  } else {
    if (c.field == GateField::kBarInItsGrace) {
      g_held_now = IxoPopover::Now();
      IxoPopover::SetTickSourceForTesting(&HeldNow);
    }
    ASSERT_TRUE(session_->ShowFloatingBar(false));
    ASSERT_TRUE(PumpUntil(
        [&] { return session_->floating() && GetFocus() == session_->floating()->edit(); }, 5000));
    edit = session_->floating()->edit();
  }
  if (!panel) {
    Xdotool(L"key ctrl+a");
    ASSERT_NO_FATAL_FAILURE(TypeAndWait(L"alpha"));
  }
  const HWND popup = session_->popup();
  const HWND bar = session_->floating() ? session_->floating()->Hwnd() : nullptr;

  coordinator_->SignOut();
  ASSERT_EQ(coordinator_->access_mode(), 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(hwnd_); }, 5000)) << "the window stayed out";
  const auto shown = [](HWND w) { return w && IsWindow(w) && IsWindowVisible(w); };
  EXPECT_TRUE(PumpUntil([&] { return !shown(popup) && !shown(bar) && !shown(panel); }, 5000))
      << (shown(popup) ? "the suggestions" : shown(bar) ? "the bar" : "the panel")
      << " stayed over the gate";
  EXPECT_NE(GetFocus(), edit) << "the keys stayed in the hidden window's field";
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CoordinatorOmniboxGateTest,
    ::testing::Values(GateCase{"WindowsField", GateField::kMain},
                      GateCase{"FloatingBar", GateField::kBar},
                      GateCase{"FloatingBarInItsGrace", GateField::kBarInItsGrace},
                      GateCase{"SearchTabsPanel", GateField::kSearchTabs}),
    [](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

// The search chord pressed in a second window while the first window's
// search-tabs panel is still open closes that panel and opens none; the
// next press there opens the second window's own, where Enter on the first
// window's tab brings that window to the front with it. The popover clock is
// held so the first panel outlives the click that makes the second window
// active.
TEST_F(CoordinatorOmniboxTest, TheSearchChordInASecondWindowClosesTheFirstsPanelBeforeOpeningItsOwn) {
  const std::string firstPage = Serve("/toggle-first", "Toggle First");
  const std::string secondPage = Serve("/toggle-second", "Toggle Second");
  ASSERT_NO_FATAL_FAILURE(OpenShell(firstPage, "Toggle First"));
  IxoShellWindow* first = shell_;
  const HWND firstHwnd = hwnd_;
  ASSERT_NO_FATAL_FAILURE(OpenShell(secondPage, "Toggle Second"));
  IxoShellWindow* second = shell_;
  const HWND secondHwnd = hwnd_;
  ASSERT_NE(secondHwnd, firstHwnd);
  // Its right edge stays out from under the first window and its panel.
  SetWindowPos(secondHwnd, HWND_TOP, 560, 40, 700, 740, SWP_SHOWWINDOW);

  shell_ = first;
  hwnd_ = firstHwnd;
  ASSERT_TRUE(ClickIntoPage());
  ASSERT_TRUE(ixo_test::WaitForForeground(firstHwnd));
  g_held_now = IxoPopover::Now();
  IxoPopover::SetTickSourceForTesting(&HeldNow);
  IxoSearchTabsPanel* panel = ChordOpensSearchPanel();
  ASSERT_NE(panel, nullptr) << "the first window's chord opened no search-tabs panel";
  const HWND firstPanel = panel->Hwnd();
  ASSERT_EQ(GetWindow(firstPanel, GW_OWNER), firstHwnd);

  shell_ = second;
  hwnd_ = secondHwnd;
  RECT content{};
  ASSERT_TRUE(shell_->hosts()->omnibox_host().ContentScreenRect(&content));
  const POINT inSecond{content.right - 40, content.bottom - 40};
  RECT covered{};
  GetWindowRect(firstPanel, &covered);
  ASSERT_FALSE(PtInRect(&covered, inSecond)) << "the first window's panel covers the click";
  GetWindowRect(firstHwnd, &covered);
  ASSERT_FALSE(PtInRect(&covered, inSecond)) << "the first window covers the click";
  ASSERT_TRUE(ClickIntoPageAt(inSecond)) << "the second window's page did not take the keys";
  ASSERT_TRUE(ixo_test::WaitForForeground(secondHwnd));
  ASSERT_TRUE(IsWindow(firstPanel)) << "the click closed the first window's panel within its grace";

  Xdotool(L"key ctrl+shift+a");
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(IsWindow(firstPanel)) << "the second window's chord left the first window's panel open";
  EXPECT_EQ(IxoSearchTabsPanel::Current(), nullptr) << "the same chord also opened a panel";
  EXPECT_EQ(GetForegroundWindow(), secondHwnd);
  Screenshot(L"omnibox-search-tabs-second-window-toggle.png", firstHwnd);

  IxoSearchTabsPanel* own = ChordOpensSearchPanel();
  ASSERT_NE(own, nullptr) << "the next chord in the second window opened no panel";
  EXPECT_EQ(GetWindow(own->Hwnd(), GW_OWNER), secondHwnd) << "the panel opened over another window";
  Screenshot(L"omnibox-search-tabs-second-window.png", own->Hwnd());

  Xdotool(L"type --delay 40 'toggle first'");
  ASSERT_TRUE(PumpUntil(
      [&] {
        const int at = own->selected_index();
        const auto& rows = own->visible_rows();
        return at >= 0 && at < static_cast<int>(rows.size()) && rows[at].title == L"Toggle First";
      },
      5000))
      << "typing did not select the first window's tab";
  Xdotool(L"key Return");
  EXPECT_TRUE(PumpUntil([] { return IxoSearchTabsPanel::Current() == nullptr; }, 5000));
  EXPECT_TRUE(ixo_test::WaitForForeground(firstHwnd)) << "Enter left the first window behind";
  const auto* stayed = engine_->FindWindow(second->ActiveBrowserId());
  ASSERT_NE(stayed, nullptr);
  EXPECT_EQ(stayed->tabs.size(), 1u) << "the choice opened a tab in the second window";
}

// What the open-in-Space prompt's run sees of its scrim, from inside its loop.
struct AskScrimWatch {
  IxoPrompt* prompt = nullptr;  // lives only while its loop runs
  std::function<void()> deliver;  // a link from another application
  std::function<bool()> delivered;
  std::vector<POINT> points;  // screen points of the window outside the prompt
  std::vector<COLORREF> undimmed;
  int phase = 0;  // 0 until dimmed, 1 until the link opened, 2 while dimmed again is awaited
  bool dimmedBefore = false;
  bool dimmedAfter = false;
  bool finished = false;
  ULONGLONG giveUpAt = 0;
};
AskScrimWatch* g_ask_scrim = nullptr;

int Brightness(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); }

// The X server shows the window dimmed at every light point of before.
bool ShowsDimmed(const AskScrimWatch& w) {
  int light = 0;
  for (size_t i = 0; i < w.points.size(); ++i) {
    if (Brightness(w.undimmed[i]) < 120) continue;
    const std::vector<COLORREF> now =
        ixo_test::XScreenAreaPixels(RECT{w.points[i].x, w.points[i].y, w.points[i].x + 1,
                                         w.points[i].y + 1});
    if (now.size() != 1 || Brightness(now[0]) > Brightness(w.undimmed[i]) * 85 / 100) return false;
    ++light;
  }
  return light >= 2;
}

void CALLBACK WatchAskScrim(HWND, UINT, UINT_PTR id, DWORD) {
  AskScrimWatch* w = g_ask_scrim;
  if (!w || !w->prompt || w->finished) {
    KillTimer(nullptr, id);
    return;
  }
  const ULONGLONG now = GetTickCount64();
  const bool shown = w->prompt->Hwnd() && IsWindowVisible(w->prompt->Hwnd());
  if (w->phase == 0 && shown && ShowsDimmed(*w)) {
    w->dimmedBefore = true;
    w->phase = 1;
    w->deliver();
  } else if (w->phase == 1 && w->delivered()) {
    w->phase = 2;
    w->giveUpAt = now + 15000;
  } else if (w->phase == 2 && shown && ShowsDimmed(*w)) {
    w->dimmedAfter = true;
  }
  if (w->dimmedAfter || now > w->giveUpAt) {
    RECT window{};
    GetWindowRect(GetWindow(w->prompt->Hwnd(), GW_OWNER), &window);
    ixo_test::SaveXScreenAreaPng(window, ixo_test::ExeDir() + L"\\ask_scrim_link.png");
    KillTimer(nullptr, id);
    w->finished = true;
    w->prompt->Finish(w->prompt->spec().cancelIndex);
  }
}

void WatchAskPrompt(IxoPrompt* prompt, void* context) {
  auto* w = static_cast<AskScrimWatch*>(context);
  w->prompt = prompt;
  w->giveUpAt = GetTickCount64() + 30000;
  SetTimer(nullptr, 0, 100, &WatchAskScrim);
}

// A typed address an ask-every-time rule takes raises the open-in-Space prompt
// over its window, dimmed; a link another application hands the browser
// meanwhile opens, and the window stays dimmed under the prompt until it is
// answered.
TEST_F(CoordinatorOmniboxTest, TheAskPromptsScrimStaysWhileALinkFromAnotherApplicationOpens) {
  const std::string start = Serve("/start", "Start Page");
  const std::string doc = Serve("/ask/doc", "Asked Doc");
  ASSERT_NO_FATAL_FAILURE(OpenShell(start, "Start Page"));
  IxoSpace space;
  space.name = "Work";
  space.profileId = "Default";
  const std::string work = coordinator_->services().space_manager().manager()->AddRestoredSpace(space);
  ASSERT_FALSE(work.empty());
  coordinator_->services().url_rule_router().AddRule(work, "127.0.0.1", "/ask", true);
  ASSERT_TRUE(PumpUntil(
      [&] { return engine_->url_rules_json().find("/ask") != std::string::npos; }, 5000))
      << engine_->url_rules_json();

  const HWND field = ClickField();
  ASSERT_NE(field, nullptr);
  RECT client{};
  GetClientRect(hwnd_, &client);
  AskScrimWatch watch;
  for (POINT p : {POINT{12, 12}, POINT{client.right / 2, 12}, POINT{client.right - 40, client.bottom - 30},
                  POINT{30, client.bottom - 30}, POINT{client.right / 2, client.bottom - 20}}) {
    ClientToScreen(hwnd_, &p);
    watch.points.push_back(p);
    const std::vector<COLORREF> pixel = ixo_test::XScreenAreaPixels(RECT{p.x, p.y, p.x + 1, p.y + 1});
    ASSERT_EQ(pixel.size(), 1u);
    watch.undimmed.push_back(pixel[0]);
  }
  const std::string link = "https://from-another-app.example/";
  watch.deliver = [&] { engine_->OnLaterStart({link}); };
  watch.delivered = [&] {
    return std::any_of(Tabs().begin(), Tabs().end(), [&](const auto& tab) { return tab.url == link; });
  };
  g_ask_scrim = &watch;
  SetPromptObserverForTesting(&WatchAskPrompt, &watch);
  Xdotool(L"key ctrl+a");
  ASSERT_NO_FATAL_FAILURE(TypeInto(field, doc));
  Xdotool(L"key Return");
  const bool finished = PumpUntil([&] { return watch.finished; }, kPageTimeoutMs);
  SetPromptObserverForTesting(nullptr, nullptr);
  g_ask_scrim = nullptr;
  ASSERT_TRUE(finished) << "the prompt came and went, at phase " << watch.phase;
  ASSERT_TRUE(watch.dimmedBefore) << "the prompt dims its window";
  EXPECT_TRUE(watch.delivered()) << "the link opened in the window";
  EXPECT_TRUE(watch.dimmedAfter) << "the window under the prompt stayed dimmed";
}

}  // namespace
}  // namespace ixo_client
