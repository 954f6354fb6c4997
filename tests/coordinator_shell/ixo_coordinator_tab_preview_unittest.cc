// The tab hover preview of a shell window the coordinator made over the
// stand-in engine with real pages of a headless Chromium: real pointer moves
// (xdotool) over a sidebar tab show its card after a rest, with the engine's
// picture of the page beside the row; the active tab's card has no picture;
// leaving the sidebar hides it; a tab whose context menu opened shows none
// until the pointer was on another tab; a second window or an incognito
// Space shows its own card with its own browser's picture. A click on a tab
// group in the sidebar opens its overview of cards: a card's close button
// closes its tab, a card activates its tab, the add card opens a tab into
// the group. Also the preview card's picture heights and its
// middle-shortened address.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_shown_whole.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_fonts.h"
#include "ixo_group_overview.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_tab_preview.h"
#include "ixo_text_conversion.h"
#include "ixo_url_display.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

constexpr int kPageTimeoutMs = 40000;

ixo_engine::IxoStandInFramework::Options ChromiumEngine() {
  ixo_engine::IxoStandInFramework::Options options = BuiltInCoordinator::HiddenEngineWindows();
  options.chromium_address = BuiltInCoordinator::ChromiumAddress();
  return options;
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return done();
}

bool Near(COLORREF got, COLORREF want) {
  auto close = [](int a, int b) { return std::abs(a - b) <= 30; };
  return close(GetRValue(got), GetRValue(want)) && close(GetGValue(got), GetGValue(want)) &&
         close(GetBValue(got), GetBValue(want));
}

std::string ColouredPage(const std::string& title, const std::string& colour) {
  return "<!doctype html><title>" + title + "</title><style>html,body{margin:0;height:100%;background:" +
         colour + "}</style>";
}

HWND PreviewWindow() { return FindWindowW(kTabPreviewClass, nullptr); }
bool PreviewShown() {
  HWND card = PreviewWindow();
  return card && IsWindowVisible(card);
}
// The card is up for the page of this title.
bool CardShows(const std::wstring& title) {
  wchar_t text[256] = {};
  HWND card = PreviewWindow();
  if (!card || !IsWindowVisible(card)) return false;
  GetWindowTextW(card, text, 256);
  return std::wstring(text).rfind(title, 0) == 0;
}

// Whether the card has come to the size of what it shows now: it grows or
// shrinks there over its move.
bool CardAtItsSize() {
  HWND card = PreviewWindow();
  auto* preview = card ? dynamic_cast<IxoTabPreview*>(
                             reinterpret_cast<IxoWindow*>(GetWindowLongPtrW(card, GWLP_USERDATA)))
                       : nullptr;
  RECT r{};
  if (!preview || !GetWindowRect(card, &r)) return false;
  const SIZE size = preview->Measure();
  return r.right - r.left == size.cx && r.bottom - r.top == size.cy;
}

class CoordinatorTabPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(BuiltInCoordinator::ChromiumAddress().empty()) << "the area's Chromium is not running";
    ASSERT_TRUE(built_.started());
    ASSERT_NE(engine_->chromium(), nullptr) << engine_->plain_pages_reason();
    server_ = &ixo_test::TestServer::Get();
    ASSERT_TRUE(server_->ok());
    server_->Reset();
  }
  void TearDown() override { ixo_test::RunXdotool(L"mousemove 1 1"); }

  std::string Serve(const std::string& path, const std::string& html) {
    server_->SetRoute(
        path, "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"), html);
    return server_->HttpUrl(path);
  }
  void OpenShell(const std::string& url) {
    window_ = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "", url);
    ASSERT_GT(window_, 0);
    ASSERT_TRUE(PumpUntil([&] { return coordinator_->shell_table().FindByKey(window_); }, 5000));
    shell_ = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window_));
    ASSERT_NE(shell_, nullptr);
    hwnd_ = shell_->window_handle();
    SetWindowPos(hwnd_, HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd_);
  }
  // A window with a red page and, active after it, a blue one.
  void OpenRedThenBlue(TabId* redTab, TabId* blueTab) {
    const std::string red = Serve("/red", ColouredPage("Red page", "rgb(210,20,20)"));
    const std::string blue = Serve("/blue", ColouredPage("Blue page", "rgb(20,40,220)"));
    OpenShell(red);
    ASSERT_TRUE(PumpUntil([&] { return Titled(0, "Red page"); }, kPageTimeoutMs));
    engine_->OpenTab(blueTab, window_, blue.c_str());
    ASSERT_GT(*blueTab, 0);
    ASSERT_TRUE(PumpUntil([&] { return Titled(1, "Blue page"); }, kPageTimeoutMs));
    *redTab = Tabs()[0].id;
    ASSERT_TRUE(PumpUntil([&] { return RowOf(*redTab) && RowOf(*blueTab); }, 5000));
    ASSERT_NE(View()->ActiveTabId(), *redTab) << "the red tab is in the background";
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  }
  const std::vector<ixo_engine::IxoStandInFramework::TabModel>& Tabs() {
    return engine_->FindWindow(window_)->tabs;
  }
  bool Titled(size_t index, const std::string& title) {
    return Tabs().size() > index && Tabs()[index].title == title;
  }
  IxoSidebarViewAccess* View() { return shell_->hosts()->sidebar_view(); }
  const SidebarTabRow* RowOf(TabId tab) {
    for (const SidebarTabRow& row : View()->TabRows())
      for (const SidebarPane& pane : row.panes)
        if (pane.tabId == tab) return &row;
    return nullptr;
  }
  RECT ScreenRowOf(TabId tab) {
    RECT r = RowOf(tab)->rect;
    MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  void MoveTo(POINT p) {
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(p.x) + L" " +
                                     std::to_wstring(p.y)));
  }
  void ClickAt(POINT p) {
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(p.x) + L" " +
                                           std::to_wstring(p.y) + L" click 1"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
  static POINT Middle(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  COLORREF ScreenPixel(POINT p) {
    HDC dc = GetDC(nullptr);
    const COLORREF pixel = GetPixel(dc, p.x, p.y);
    ReleaseDC(nullptr, dc);
    return pixel;
  }
  void Screenshot(const std::wstring& name) {
    RECT area{};
    GetWindowRect(hwnd_, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }

  BuiltInCoordinator built_{ChromiumEngine()};
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_engine::IxoStandInFramework* engine_ = &built_.engine();
  ixo_test::TestServer* server_ = nullptr;
  WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
  HWND hwnd_ = nullptr;
};

TEST_F(CoordinatorTabPreviewTest, RestingOnASidebarTabShowsItsPagePreviewBesideTheRow) {
  TabId redTab = 0, added = 0;
  ASSERT_NO_FATAL_FAILURE(OpenRedThenBlue(&redTab, &added));

  // A short rest shows nothing; from 500 ms on the card shows.
  // Timed from before the move, so a slow machine cannot make it look early.
  const RECT row = ScreenRowOf(redTab);
  const ULONGLONG moved = GetTickCount64();
  MoveTo(POINT{row.left + (row.right - row.left) / 3, (row.top + row.bottom) / 2});
  ASSERT_TRUE(PumpUntil(PreviewShown, 5000)) << "the card shows after a rest";
  EXPECT_GE(GetTickCount64() - moved, static_cast<ULONGLONG>(IxoTabPreview::kShowDelayMs - 10))
      << "no card before the show delay";
  ASSERT_TRUE(ixo_test::WaitUntilShownWhole(PreviewWindow(), ixo_test::kStateWaitMs))
      << "the card shown whole";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  HWND card = PreviewWindow();
  EXPECT_EQ(GetWindow(card, GW_OWNER), hwnd_);
  EXPECT_EQ(GetForegroundWindow(), hwnd_) << "the card never takes the activation";
  wchar_t text[256] = {};
  GetWindowTextW(card, text, 256);
  EXPECT_EQ(std::wstring(text).rfind(L"Red page \u2014 ", 0), 0u) << text;

  // Beside the row, 280 px wide, with the page's picture at its top and the
  // title below.
  RECT bounds{};
  GetWindowRect(card, &bounds);
  EXPECT_GE(bounds.left, row.right - 1);
  EXPECT_EQ(bounds.right - bounds.left, 280);
  EXPECT_GT(bounds.bottom - bounds.top, 116);
  UpdateWindow(card);
  EXPECT_TRUE(Near(ScreenPixel(POINT{bounds.left + 40, bounds.top + 40}), RGB(210, 20, 20)))
      << std::hex << ScreenPixel(POINT{bounds.left + 40, bounds.top + 40});
  EXPECT_FALSE(Near(ScreenPixel(POINT{bounds.left + 40, bounds.bottom - 8}), RGB(210, 20, 20)))
      << "the text area below the picture";
  Screenshot(L"coordinator_tab_hover_preview.png");

  // The active tab's page is on screen already: its card has no picture,
  // and it follows at once (no second delay).
  const RECT activeRow = ScreenRowOf(added);
  MoveTo(Middle(activeRow));
  ASSERT_TRUE(PumpUntil([&] { return CardShows(L"Blue page"); }, 400))
      << "the card moves to the next tab without the show delay";
  ASSERT_TRUE(ixo_test::WaitForState(CardAtItsSize, "the card to come to its new size"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_TRUE(ixo_test::WaitForPainted(card));
  GetWindowRect(card, &bounds);
  EXPECT_LT(bounds.bottom - bounds.top, 116) << "text only";
  UpdateWindow(card);
  EXPECT_FALSE(Near(ScreenPixel(POINT{bounds.left + 40, bounds.top + 4}), RGB(20, 40, 220)));

  // Leaving the sidebar hides the card after its grace period.
  RECT content{};
  GetWindowRect(engine_->FindWindow(window_)->page, &content);
  MoveTo(Middle(content));
  EXPECT_TRUE(PumpUntil([] { return !PreviewShown(); }, 1500)) << "the card leaves";

  // After a context menu on a tab, that tab shows no card until the pointer
  // has been on another one.
  const POINT onRed{row.left + (row.right - row.left) / 3, (row.top + row.bottom) / 2};
  std::atomic<bool> done{false};
  std::thread user([&] {
    ixo_test::RunXdotool(L"mousemove " + std::to_wstring(onRed.x) + L" " +
                         std::to_wstring(onRed.y) + L" click 3");
    const uint64_t end = GetTickCount64() + 5000;
    HWND menu = nullptr;
    while (GetTickCount64() < end) {
      menu = FindWindowW(L"#32768", nullptr);
      if (menu && IsWindowVisible(menu)) break;
      menu = nullptr;
      Sleep(30);
    }
    // The Escape goes to the menu once a person could see it.
    if (menu) ixo_test::WaitUntilShownWhole(menu);
    ixo_test::RunXdotool(L"key Escape");
    done = true;
  });
  PumpUntil([&] { return done.load(); }, 10000);
  user.join();
  ASSERT_TRUE(ixo_test::WaitForMenusClosed());
  // What the resting pointer gave the shell once the menu went has been
  // handled, and a show the card armed for it has fired and been handled:
  // a card that was coming is up now.
  ASSERT_TRUE(ixo_test::WaitForInputHandled());
  IxoShellHoverCards* cards = shell_->hosts()->hover_cards();
  ASSERT_NE(cards, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !cards->TabCardPending(); }, 5000)) << "the card's show delay ended";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(PreviewShown()) << "no card for the tab whose menu opened";
  MoveTo(Middle(activeRow));
  EXPECT_TRUE(PumpUntil(PreviewShown, 2000)) << "another tab shows its card";
  MoveTo(onRed);
  EXPECT_TRUE(PumpUntil([&] { return CardShows(L"Red page"); }, 2000))
      << "and the first tab shows one again";
}

// In the comfortable layout the tabs stand side by side along the top: a
// tab's card hangs below it, centred under it, and leaves its neighbours and
// the address field above the page uncovered.
TEST_F(CoordinatorTabPreviewTest, ATabAlongTheTopOfTheComfortableLayoutHasItsCardBelowIt) {
  TabId redTab = 0, blueTab = 0;
  ASSERT_NO_FATAL_FAILURE(OpenRedThenBlue(&redTab, &blueTab));
  shell_->SetLayoutMode(kIxoShellLayoutComfortable);
  ASSERT_TRUE(PumpUntil(
      [&] {
        if (RowOf(redTab) == nullptr || RowOf(blueTab) == nullptr) return false;
        const RECT red = RowOf(redTab)->rect, blue = RowOf(blueTab)->rect;
        return red.top == blue.top && red.right <= blue.left;
      },
      5000))
      << "the two tabs side by side";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));

  const RECT row = ScreenRowOf(redTab);
  MoveTo(POINT{row.left + (row.right - row.left) / 3, (row.top + row.bottom) / 2});
  ASSERT_TRUE(PumpUntil([&] { return CardShows(L"Red page"); }, 5000)) << "the card shows after a rest";
  ASSERT_TRUE(ixo_test::WaitUntilShownWhole(PreviewWindow(), ixo_test::kStateWaitMs));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  RECT bounds{};
  GetWindowRect(PreviewWindow(), &bounds);
  EXPECT_GE(bounds.top, row.bottom) << "below the tab, not beside it";
  EXPECT_EQ(bounds.right - bounds.left, 280);
  EXPECT_LE(std::abs((bounds.left + bounds.right) / 2 - (row.left + row.right) / 2), 1)
      << "centred under the tab: " << bounds.left << ".." << bounds.right << " under " << row.left
      << ".." << row.right;
  const RECT blueRow = ScreenRowOf(blueTab);
  RECT covered{};
  EXPECT_FALSE(IntersectRect(&covered, &bounds, &blueRow)) << "the next tab stays in view";
  Screenshot(L"coordinator_tab_hover_preview_comfortable.png");
}

// A background tab on the new tab page shows that page in its card: the
// product emblem above the search box, not the blank page the engine holds
// under it.
TEST_F(CoordinatorTabPreviewTest, ABackgroundNewTabShowsTheNewTabPageInItsCard) {
  const std::string red = Serve("/red", ColouredPage("Red page", "rgb(210,20,20)"));
  OpenShell(red);
  ASSERT_TRUE(PumpUntil([&] { return Titled(0, "Red page"); }, kPageTimeoutMs));
  TabId fresh = 0;
  engine_->OpenTab(&fresh, window_, "");
  ASSERT_GT(fresh, 0);
  const TabId redTab = Tabs()[0].id;
  ASSERT_TRUE(engine_->ActivateTab(window_, redTab));
  ASSERT_TRUE(PumpUntil([&] { return RowOf(fresh) && View()->ActiveTabId() == redTab; }, 5000));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));

  const RECT row = ScreenRowOf(fresh);
  MoveTo(POINT{row.left + (row.right - row.left) / 3, (row.top + row.bottom) / 2});
  ASSERT_TRUE(PumpUntil([] { return CardShows(L"New Tab"); }, 5000)) << "the card shows";
  HWND card = PreviewWindow();
  RECT bounds{};
  GetWindowRect(card, &bounds);
  EXPECT_GT(bounds.bottom - bounds.top, 116) << "the card has a picture";
  // The emblem in the picture's middle stands out from the card's ground.
  const POINT ground{bounds.left + 6, bounds.top + 6};
  const int middle = (bounds.left + bounds.right) / 2;
  const RECT emblem{middle - 20, bounds.top + 20, middle + 20, bounds.top + 70};
  EXPECT_TRUE(PumpUntil([&] { return ixo_test::InkPixels(emblem, ground, 90) > 200; }, 2000))
      << "no emblem in the card's picture: " << ixo_test::InkPixels(emblem, ground, 90);
  RECT shot = bounds;
  UnionRect(&shot, &shot, &row);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(shot, nullptr,
                                          ixo_test::ExeDir() + L"\\tab_preview_new_tab.png"));
}

// The bookmarks page shows our own bookmark manager over the tab: the card of
// a tab there has no picture, where a tab on a web page has the engine's;
// both keep their address line.
TEST_F(CoordinatorTabPreviewTest, ATabOnTheBookmarksPageHasACardWithoutAPicture) {
  const std::string red = Serve("/red", ColouredPage("Red page", "rgb(210,20,20)"));
  OpenShell(red);
  ASSERT_TRUE(PumpUntil([&] { return Titled(0, "Red page"); }, kPageTimeoutMs));
  const TabId redTab = Tabs()[0].id;
  const std::string green = Serve("/green", ColouredPage("Green page", "rgb(20,200,40)"));
  const struct {
    std::string url;
    bool pictured;
  } cases[] = {
      {green, true},
      {"chrome://bookmarks/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    TabId tab = 0;
    engine_->OpenTab(&tab, window_, c.url.c_str());
    ASSERT_GT(tab, 0);
    ASSERT_TRUE(engine_->ActivateTab(window_, redTab));
    ASSERT_TRUE(PumpUntil([&] { return RowOf(tab) && View()->ActiveTabId() == redTab; }, 5000));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    // The engine holds a picture of that tab: only the card leaves it out.
    int32_t w = 0, h = 0;
    ASSERT_TRUE(PumpUntil([&] { return engine_->GetTabImagePixels(window_, tab, &w, &h) && w > 0; },
                          kPageTimeoutMs))
        << "the engine has no picture of the tab";

    const RECT row = ScreenRowOf(tab);
    MoveTo(POINT{row.left + (row.right - row.left) / 3, (row.top + row.bottom) / 2});
    ASSERT_TRUE(PumpUntil([&] {
      HWND card = PreviewWindow();
      wchar_t text[256] = {};
      if (card && IsWindowVisible(card)) GetWindowTextW(card, text, 256);
      return std::wstring(text).find(L"Red page") == std::wstring::npos && text[0] != 0;
    }, 5000)) << "the tab's card shows";
    ASSERT_TRUE(ixo_test::WaitForState(CardAtItsSize, "the card to come to its size"));
    RECT bounds{};
    GetWindowRect(PreviewWindow(), &bounds);
    if (c.pictured) {
      EXPECT_GT(bounds.bottom - bounds.top, 116) << "the page's card has its picture";
    } else {
      EXPECT_LT(bounds.bottom - bounds.top, 116) << "the card pictures the bookmarks page";
    }
    // The card reads "<title> — <address line>".
    wchar_t name[256] = {};
    GetWindowTextW(PreviewWindow(), name, 256);
    const std::wstring text = name;
    const size_t dash = text.find(L" \u2014 ");
    ASSERT_NE(dash, std::wstring::npos) << text;
    EXPECT_FALSE(text.substr(dash + 3).empty()) << "no address line: " << text;
    UpdateWindow(PreviewWindow());
    RECT shot = bounds;
    UnionRect(&shot, &shot, &row);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
        shot, nullptr, ixo_test::ExeDir() + L"\\tab_preview_" +
                                            (c.pictured ? std::wstring(L"web") : std::wstring(L"bookmarks")) +
                                            L"_page.png"));
    MoveTo(POINT{1, 1});
    ASSERT_TRUE(PumpUntil([] { return !PreviewShown(); }, 5000)) << "the card went";
  }
}

// The card of one window, among those of all windows.
HWND CardOf(HWND owner) {
  for (HWND card = FindWindowExW(nullptr, nullptr, kTabPreviewClass, nullptr); card;
       card = FindWindowExW(nullptr, card, kTabPreviewClass, nullptr)) {
    if (GetWindow(card, GW_OWNER) == owner) return card;
  }
  return nullptr;
}

enum class PreviewOver { kSecondWindow, kIncognitoSpace };
struct PreviewOverCase {
  const char* name;
  PreviewOver over;
};

class CoordinatorTabPreviewOverTest : public CoordinatorTabPreviewTest,
                                      public ::testing::WithParamInterface<PreviewOverCase> {};

// A second window, or an incognito Space shown in a regular window: resting
// on a background tab there shows that window's own card, beside the row,
// with the picture the private or second browser holds of the page, on the
// ground of the window's palette (dark in the incognito Space), and named
// by that tab's title and address.
TEST_P(CoordinatorTabPreviewOverTest, ABackgroundTabsCardShowsItsOwnBrowsersPicture) {
  const std::string red = Serve("/red", ColouredPage("Red page", "rgb(210,20,20)"));
  const std::string green = Serve("/green", ColouredPage("Green page", "rgb(20,200,40)"));
  OpenShell(red);
  ASSERT_TRUE(PumpUntil([&] { return Titled(0, "Red page"); }, kPageTimeoutMs));
  const HWND first = hwnd_;
  if (GetParam().over == PreviewOver::kSecondWindow) {
    OpenShell(green);
    ASSERT_NE(hwnd_, first);
  } else {
    RECT content{};
    ASSERT_TRUE(GetWindowRect(engine_->FindWindow(window_)->page, &content));
    ClickAt(Middle(content));
    ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+alt+n"));
    const WindowId regular = window_;
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          const WindowId shown = shell_->ActiveBrowserId();
          return shell_->IsIncognito() && shown > 0 && shown != regular &&
                 engine_->FindWindow(shown) != nullptr;
        },
        "Ctrl+Alt+N to show a new incognito Space"));
    window_ = shell_->ActiveBrowserId();
    ASSERT_TRUE(engine_->FindWindow(window_)->incognito);
    ASSERT_TRUE(PumpUntil([&] { return !Tabs().empty(); }, kPageTimeoutMs));
    engine_->NavigateWindow(window_, green.c_str());
  }
  ASSERT_TRUE(PumpUntil([&] { return Titled(0, "Green page"); }, kPageTimeoutMs));
  const TabId greenTab = Tabs()[0].id;
  TabId fresh = 0;
  engine_->OpenTab(&fresh, window_, "");
  ASSERT_GT(fresh, 0);
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return RowOf(greenTab) && RowOf(fresh) && View()->ActiveTabId() == fresh; },
      "the green tab's row in the background"));
  int32_t w = 0, h = 0;
  ASSERT_TRUE(PumpUntil(
      [&] { return engine_->GetTabImagePixels(window_, greenTab, &w, &h) && w > 0; },
      kPageTimeoutMs))
      << "the browser has no picture of the green tab";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));

  const RECT row = ScreenRowOf(greenTab);
  MoveTo(POINT{row.left + (row.right - row.left) / 3, (row.top + row.bottom) / 2});
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        HWND card = CardOf(hwnd_);
        wchar_t text[256] = {};
        if (card && IsWindowVisible(card)) GetWindowTextW(card, text, 256);
        return std::wstring(text).rfind(L"Green page \u2014 ", 0) == 0;
      },
      "the green tab's card of this window"));
  HWND card = CardOf(hwnd_);
  ASSERT_TRUE(ixo_test::WaitUntilShownWhole(card, ixo_test::kStateWaitMs));
  ASSERT_TRUE(ixo_test::WaitForState(CardAtItsSize, "the card to come to its size"));
  ASSERT_TRUE(ixo_test::WaitForPainted(card));
  if (first != hwnd_) {
    EXPECT_FALSE(IsWindowVisible(CardOf(first))) << "the first window shows a card";
  }
  RECT bounds{};
  GetWindowRect(card, &bounds);
  EXPECT_GE(bounds.left, row.right - 1) << "beside the row";
  EXPECT_GT(bounds.bottom - bounds.top, 116) << "the card has a picture";
  EXPECT_TRUE(Near(ScreenPixel(POINT{bounds.left + 40, bounds.top + 40}), RGB(20, 200, 40)))
      << "the picture is not the green page's: " << std::hex
      << ScreenPixel(POINT{bounds.left + 40, bounds.top + 40});
  IxoPalette palette{};
  shell_->CurrentPalette(&palette);
  EXPECT_TRUE(Near(ScreenPixel(POINT{bounds.right - 6, bounds.bottom - 6}), palette.popupBackground))
      << "the card's ground is not the window's: " << std::hex
      << ScreenPixel(POINT{bounds.right - 6, bounds.bottom - 6}) << " for "
      << palette.popupBackground;
  RECT shot = bounds;
  UnionRect(&shot, &shot, &row);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
      shot, nullptr,
      ixo_test::ExeDir() + L"\\tab_preview_over_" + Utf8ToWide(GetParam().name) + L".png"));
}

INSTANTIATE_TEST_SUITE_P(
    Shown, CoordinatorTabPreviewOverTest,
    ::testing::Values(PreviewOverCase{"SecondWindow", PreviewOver::kSecondWindow},
                      PreviewOverCase{"IncognitoSpace", PreviewOver::kIncognitoSpace}),
    [](const ::testing::TestParamInfo<PreviewOverCase>& info) { return std::string(info.param.name); });

// The card belongs to what is under the pointer even when the sidebar's rows
// move under a pointer that stays still: Ctrl+D puts a bookmark row above the
// tabs, and the hovered tab's card does not stay where its row was; it is
// beside the row now under the pointer, or gone.
TEST_F(CoordinatorTabPreviewTest, TheCardFollowsTheRowsWhenCtrlDShiftsTheSidebar) {
  TabId redTab = 0, blueTab = 0;
  ASSERT_NO_FATAL_FAILURE(OpenRedThenBlue(&redTab, &blueTab));
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == hwnd_; }, 5000));

  const RECT before = ScreenRowOf(redTab);
  MoveTo(POINT{before.left + (before.right - before.left) / 3, (before.top + before.bottom) / 2});
  ASSERT_TRUE(PumpUntil([] { return CardShows(L"Red page"); }, 5000)) << "the card shows";
  HWND card = PreviewWindow();
  RECT bounds{};
  GetWindowRect(card, &bounds);
  const int offset = bounds.top - before.top;

  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+d"));
  ASSERT_TRUE(PumpUntil([&] { return RowOf(redTab) && ScreenRowOf(redTab).top != before.top; },
                        5000))
      << "the bookmark moved the tab's row";
  POINT pointer{};
  GetCursorPos(&pointer);
  // The tab or bookmark row under the still pointer now, if any.
  auto rowUnderPointer = [&](RECT* out) {
    std::vector<RECT> rows;
    for (const SidebarTabRow& row : View()->TabRows()) rows.push_back(row.rect);
    for (const SidebarItemRow& row : View()->BookmarkRows()) rows.push_back(row.rect);
    for (RECT r : rows) {
      MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&r), 2);
      if (PtInRect(&r, pointer)) {
        *out = r;
        return true;
      }
    }
    return false;
  };
  RECT under{};
  bool overRow = false;
  EXPECT_TRUE(PumpUntil(
      [&] {
        overRow = rowUnderPointer(&under);
        GetWindowRect(card, &bounds);
        return !PreviewShown() || (overRow && bounds.top - under.top == offset);
      },
      3000))
      << (overRow ? "the card is not beside the row under the pointer"
                  : "the card stayed up with no row under the pointer")
      << " (tab row from " << before.top << " to " << ScreenRowOf(redTab).top << ", card at "
      << bounds.top << ")";
  RECT shot{};
  GetWindowRect(hwnd_, &shot);
  if (PreviewShown()) UnionRect(&shot, &shot, &bounds);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(shot, nullptr,
                                          ixo_test::ExeDir() + L"\\tab_preview_after_ctrl_d.png"));
}

// A shown card whose own row moves while the pointer stays on it keeps its
// place: the window moves a few pixels under the still pointer and the rows
// refresh for a tab that opened after them; the card is told where its row
// is now and does not jump there.
TEST_F(CoordinatorTabPreviewTest, TheShownCardStaysPutWhenItsOwnRowMovesUnderThePointer) {
  TabId redTab = 0, blueTab = 0;
  ASSERT_NO_FATAL_FAILURE(OpenRedThenBlue(&redTab, &blueTab));
  const RECT row = ScreenRowOf(redTab);
  MoveTo(POINT{row.left + (row.right - row.left) / 3, (row.top + row.bottom) / 2});
  ASSERT_TRUE(ixo_test::WaitForState([] { return CardShows(L"Red page"); }, "the red tab's card"));
  ASSERT_TRUE(ixo_test::WaitUntilShownWhole(PreviewWindow(), ixo_test::kStateWaitMs));
  HWND card = PreviewWindow();
  auto* preview =
      dynamic_cast<IxoTabPreview*>(reinterpret_cast<IxoWindow*>(GetWindowLongPtrW(card, GWLP_USERDATA)));
  ASSERT_NE(preview, nullptr);
  RECT shown{};
  GetWindowRect(card, &shown);

  RECT frame{};
  GetWindowRect(hwnd_, &frame);
  ASSERT_TRUE(SetWindowPos(hwnd_, nullptr, frame.left + 8, frame.top + 6, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
  const std::string green = Serve("/green", ColouredPage("Green page", "rgb(20,200,40)"));
  TabId third = 0;
  engine_->OpenTab(&third, window_, green.c_str());
  ASSERT_GT(third, 0);
  ASSERT_TRUE(ixo_test::WaitForState([&] { return RowOf(third) != nullptr; }, "the new tab's row"));
  const RECT moved = ScreenRowOf(redTab);
  ASSERT_FALSE(EqualRect(&moved, &row)) << "the red row moved on the screen";
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return EqualRect(&preview->current().anchor, &moved); },
      "the card to be told its row's new place"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(CardShows(L"Red page")) << "the red tab's card stays up";
  RECT now{};
  GetWindowRect(card, &now);
  EXPECT_TRUE(EqualRect(&now, &shown))
      << "the card moved from " << shown.left << "," << shown.top << " to " << now.left << ","
      << now.top;
  RECT shot{};
  GetWindowRect(hwnd_, &shot);
  UnionRect(&shot, &shot, &now);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(shot, nullptr,
                                          ixo_test::ExeDir() + L"\\tab_preview_row_moved.png"));
}

TEST_F(CoordinatorTabPreviewTest, ATabGroupOpensAsCardsThatCloseActivateAndAddTabs) {
  const std::string red = Serve("/red", ColouredPage("Red page", "rgb(210,20,20)"));
  const std::string blue = Serve("/blue", ColouredPage("Blue page", "rgb(20,40,220)"));
  const std::string green = Serve("/green", ColouredPage("Green page", "rgb(20,170,40)"));
  OpenShell(red);
  // The comfortable layout lists tabs side by side with a chip per group.
  shell_->SetLayoutMode(kIxoShellLayoutComfortable);
  ASSERT_TRUE(PumpUntil([&] { return Titled(0, "Red page"); }, kPageTimeoutMs));
  TabId blueTab = 0;
  engine_->OpenTab(&blueTab, window_, blue.c_str());
  TabId greenTab = 0;
  engine_->OpenTab(&greenTab, window_, green.c_str());
  ASSERT_TRUE(PumpUntil([&] { return Titled(1, "Blue page") && Titled(2, "Green page"); },
                        kPageTimeoutMs));
  const TabId redTab = Tabs()[0].id;
  const std::string ids = "[" + std::to_string(redTab) + "," + std::to_string(blueTab) + "]";
  const char* made = engine_->CreateTabGroup(window_, ids.c_str());
  ASSERT_NE(made, nullptr);
  const std::string group = made;
  ASSERT_FALSE(group.empty());
  ASSERT_TRUE(PumpUntil(
      [&] {
        if (IxoSidebarViewAccess* view = View()) view->Refresh();
        return View() && !View()->GroupHeaders().empty();
      },
      5000))
      << "the sidebar shows the group";
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  Screenshot(L"coordinator_group_chip.png");

  auto openOverview = [&] {
    const SidebarGroupHeaderInfo header = View()->GroupHeaders().front();
    ASSERT_EQ(header.groupId, group);
    RECT r = header.rect;
    MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&r), 2);
    ClickAt(POINT{r.left + (r.right - r.left) / 2, (r.top + r.bottom) / 2});
    ASSERT_TRUE(PumpUntil(IsGroupOverviewOpen, 3000)) << "a click on the group opens its overview";
    EXPECT_EQ(OpenGroupOverviewGroupId(), group);
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  };
  auto cardTabs = [] {
    std::vector<int> out;
    for (const GroupOverviewCard& card : OpenGroupOverview()->cards()) {
      out.push_back(card.isAddCard ? -1 : card.tabId);
    }
    return out;
  };
  auto onScreen = [](RECT r) {
    MapWindowPoints(OpenGroupOverview()->Hwnd(), nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };

  openOverview();
  IxoGroupOverview* overview = OpenGroupOverview();
  ASSERT_NE(overview, nullptr);
  EXPECT_TRUE(IsWindowVisible(overview->Hwnd()));
  EXPECT_EQ(GetParent(overview->Hwnd()), hwnd_);
  EXPECT_EQ(cardTabs(), (std::vector<int>{redTab, blueTab, -1})) << "the group's tabs, then add";
  EXPECT_EQ(overview->cards()[0].title, L"Red page");
  const RECT redCard = onScreen(overview->cards()[0].cardRect);
  UpdateWindow(overview->Hwnd());
  EXPECT_TRUE(Near(ScreenPixel(POINT{redCard.left + 30, redCard.top + 40}), RGB(210, 20, 20)))
      << "the card shows the tab's page";
  Screenshot(L"coordinator_group_overview.png");

  // The close button closes the tab and keeps the overview open.
  ClickAt(Middle(onScreen(overview->cards()[1].closeRect)));
  EXPECT_TRUE(PumpUntil([&] { return Tabs().size() == 2; }, 5000)) << "the blue tab is closed";
  for (const auto& tab : Tabs()) EXPECT_NE(tab.id, blueTab);
  ASSERT_TRUE(IsGroupOverviewOpen());
  EXPECT_EQ(cardTabs(), (std::vector<int>{redTab, -1}));

  // A card activates its tab and closes the overview.
  ASSERT_NE(View()->ActiveTabId(), redTab);
  ClickAt(Middle(onScreen(OpenGroupOverview()->cards()[0].cardRect)));
  EXPECT_TRUE(PumpUntil([&] { return !IsGroupOverviewOpen(); }, 3000));
  EXPECT_TRUE(PumpUntil([&] { return Tabs().at(engine_->FindWindow(window_)->active).id == redTab; },
                        3000))
      << "the red tab is active";

  // The add card opens a tab into the group.
  openOverview();
  ASSERT_TRUE(IsGroupOverviewOpen());
  ClickAt(Middle(onScreen(OpenGroupOverview()->cards().back().cardRect)));
  EXPECT_TRUE(PumpUntil([&] { return !IsGroupOverviewOpen(); }, 3000));
  ASSERT_TRUE(PumpUntil([&] { return Tabs().size() == 3; }, 5000)) << "a new tab";
  const auto& added = Tabs();
  const auto fresh = std::find_if(added.begin(), added.end(), [&](const auto& t) {
    return t.id != redTab && t.id != greenTab;
  });
  ASSERT_NE(fresh, added.end());
  EXPECT_EQ(fresh->group_token, group) << "in the group";
}

TEST(TabPreviewCard, PictureHeightFollowsTheAspectWithinItsLimits) {
  struct Case {
    int width, height, expected;
  } cases[] = {
      {1600, 400, 116},  // very wide: the lowest picture, cropped on the right
      {500, 500, 175},   // square: the highest, cropped at the bottom
      {280, 150, 150},   // its own height
      {0, 100, 0},       // no picture
      {1, 2147483647, 175},  // far beyond what a long holds once scaled
      {2147483647, 1, 116},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TabPreviewPictureHeight(c.width, c.height), c.expected) << c.width << "x" << c.height;
  }
}

TEST(TabPreviewCard, ALongAddressKeepsItsBeginningAndEnd) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateUiFont(96, 11, FW_NORMAL);
  HGDIOBJ old = SelectObject(dc, font);
  const std::wstring url = L"example.org/a/very/long/path/that/never/fits/the/card/at/all/end";
  auto width = [&](const std::wstring& s) {
    SIZE size{};
    GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &size);
    return static_cast<int>(size.cx);
  };
  const TextWidthFn measure = [&](std::wstring_view t) { return width(std::wstring(t)); };
  EXPECT_EQ(ElideMiddle(L"example.org", 256, measure), L"example.org") << "fits: unchanged";
  for (int limit : {120, 180, 256}) {
    SCOPED_TRACE(limit);
    const std::wstring shown = ElideMiddle(url, limit, measure);
    const size_t dots = shown.find(L'\u2026');
    ASSERT_NE(dots, std::wstring::npos) << "shortened";
    EXPECT_LE(width(shown), limit);
    const std::wstring head = shown.substr(0, dots);
    const std::wstring tail = shown.substr(dots + 1);
    EXPECT_EQ(url.compare(0, head.size(), head), 0) << "keeps the beginning";
    EXPECT_EQ(url.compare(url.size() - tail.size(), tail.size(), tail), 0) << "keeps the end";
    EXPECT_TRUE(head.size() == tail.size() || head.size() == tail.size() + 1)
        << head.size() << " and " << tail.size();
    EXPECT_GT(head.size(), 3u);
  }
  EXPECT_EQ(ElideMiddle(url, 1, measure), L"\u2026") << "nothing fits: the ellipsis alone";
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
}

}  // namespace
}  // namespace ixo_client
