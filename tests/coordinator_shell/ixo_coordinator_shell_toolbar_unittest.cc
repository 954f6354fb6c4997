// A shell window the coordinator made over the stand-in engine: its back and
// forward buttons follow the page's history, and the new tab page's field
// takes file addresses and Ctrl+A, all driven with real input (xdotool).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/ixo_popup_watch.h"
#include "ixo_archive_popover.h"
#include "ixo_coordinator_app_menu_click.h"
#include "ixo_coordinator_test_util.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_shown_whole.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_extension_shelf.h"
#include "ixo_extensions_popover.h"
#include "ixo_i18n.h"
#include "ixo_icon_picker.h"
#include "ixo_menu.h"
#include "ixo_new_tab_url.h"
#include "ixo_pane_chrome.h"
#include "ixo_preferences.h"
#include "ixo_shell_window.h"
#include "ixo_shell_hover.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_space_kinds.h"
#include "ixo_space_manager.h"
#include "ixo_spaces_strip.h"
#include "ixo_surface_coordinator_service.h"
#include "ixo_text_conversion.h"
#include "ixo_themed_menu.h"

namespace ixo_client {
namespace {

// Tabs without a Chromium page keep their back and forward history, as pages do.
ixo_engine::IxoStandInFramework::Options PagelessHistory() {
  ixo_engine::IxoStandInFramework::Options options = BuiltInCoordinator::HiddenEngineWindows();
  options.pageless_history = true;
  return options;
}

using ixo_framework::WindowId;

class CoordinatorShellToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(built_.started()); }

  void OpenShell(const std::string& url) {
    window_ = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "Page", url);
    ASSERT_GT(window_, 0);
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          auto* made = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window_));
          return made && made->window_handle();
        },
        "the shell window of the engine window"));
    shell_ = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window_));
    ASSERT_NE(shell_, nullptr);
    hwnd_ = shell_->window_handle();
    ASSERT_NE(hwnd_, nullptr);
    SetWindowPos(hwnd_, HWND_TOP, 40, 40, 1000, 640, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
  }

  // The spread between the lightest and the darkest pixel of a client
  // rectangle: a drawn glyph stands far from its tile, a muted one barely.
  int InkOf(RECT client) {
    UpdateWindow(hwnd_);
    EXPECT_TRUE(ixo_test::WaitForPainted(hwnd_));
    MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&client), 2);
    HDC dc = GetDC(nullptr);
    int lightest = 0;
    int darkest = 765;
    for (int y = client.top; y < client.bottom; ++y) {
      for (int x = client.left; x < client.right; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        const int sum = GetRValue(c) + GetGValue(c) + GetBValue(c);
        lightest = std::max(lightest, sum);
        darkest = std::min(darkest, sum);
      }
    }
    ReleaseDC(nullptr, dc);
    return lightest - darkest;
  }

  // The window's own Space, then an incognito Space the chord opens in it
  // (real keys through the coordinator's keyboard hook).
  struct SpaceCase {
    const char* name;
    bool incognitoSpace;
  };
  static constexpr SpaceCase kSpaceCases[] = {{"the window's own Space", false},
                                              {"an incognito Space in the window", true}};
  void EnterCaseSpace(const SpaceCase& c) {
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
    if (!c.incognitoSpace) return;
    ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+alt+n"));
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] {
          return IsIncognitoSpaceId(shell_->CurrentSpaceId()) && shell_->ActiveBrowserId() > 0 &&
                 shell_->ActiveBrowserId() != window_;
        },
        10000))
        << "the chord opened an incognito Space in the window";
    // The switch cross-fades the chrome to the Space's palette; what follows
    // reads and pictures the palette it ends on.
    IxoSpacesStrip* strip = shell_->hosts()->strip();
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] { return strip->swapStart() == 0 && strip->paletteStart() == 0; }, 10000))
        << "the switch into the incognito Space ended";
  }

  bool ClickClient(const RECT& r) {
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(hwnd_, &p);
    const bool sent = ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(p.x) + L" " +
                                                 std::to_wstring(p.y) + L" click 1");
    return sent && ixo_test::WaitForPostedMessages();
  }

  const ixo_engine::IxoStandInFramework::TabModel& ActiveEngineTab() {
    const auto* w = engine_->FindWindow(window_);
    return w->tabs[std::min(w->active, w->tabs.size() - 1)];
  }

  void Screenshot(const wchar_t* name) {
    RECT area{};
    GetWindowRect(hwnd_, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }

  BuiltInCoordinator built_{PagelessHistory()};
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_engine::IxoStandInFramework* engine_ = &built_.engine();
  WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
  HWND hwnd_ = nullptr;
};

// A drawn glyph spreads about 660, a muted one about 240.
constexpr int kDrawnInk = 450;
constexpr int kMutedInk = 350;

TEST_F(CoordinatorShellToolbarTest, BackAndForwardAreDrawnAsTheHistoryAllows) {
  OpenShell("https://first.example/");
  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
  ASSERT_LT(layout.back.left, layout.back.right);
  ASSERT_LT(layout.forward.left, layout.forward.right);
  struct Step {
    const char* what;
    bool back;
    bool forward;
  };
  auto expect = [&](const Step& s) {
    SCOPED_TRACE(s.what);
    const int back = InkOf(layout.back);
    const int forward = InkOf(layout.forward);
    if (s.back) {
      EXPECT_GT(back, kDrawnInk);
    } else {
      EXPECT_LT(back, kMutedInk);
    }
    if (s.forward) {
      EXPECT_GT(forward, kDrawnInk);
    } else {
      EXPECT_LT(forward, kMutedInk);
    }
  };
  expect({"a fresh page has no history", false, false});

  engine_->NavigateWindow(window_, "https://second.example/");
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  expect({"one page back", true, false});
  Screenshot(L"coordinator_toolbar_back_enabled.png");

  // A real click on back steps the page back and turns the buttons round.
  ASSERT_TRUE(ClickClient(layout.back));
  EXPECT_EQ(ActiveEngineTab().url, "https://first.example/");
  expect({"after back", false, true});
  Screenshot(L"coordinator_toolbar_forward_enabled.png");

  ASSERT_TRUE(ClickClient(layout.forward));
  EXPECT_EQ(ActiveEngineTab().url, "https://second.example/");
  expect({"after forward", true, false});
}

// A right click on back lists the history only when the button shows there
// is some: while the engine's reports lag its page, which it would already
// list, no menu opens.
TEST_F(CoordinatorShellToolbarTest, TheHistoryMenuOpensOnlyWhenThePageCanGoBack) {
  OpenShell("https://first.example/");
  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
  auto screen = [&](const RECT& r) {
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(hwnd_, &p);
    return std::to_wstring(p.x) + L" " + std::to_wstring(p.y);
  };
  auto pumpUntil = [](const std::function<bool()>& done) {
    const uint64_t end = GetTickCount64() + 10000;
    while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
    return done();
  };
  auto cachedBack = [&] {
    const auto* page = coordinator_->window_cache().Find(window_);
    return page && page->can_go_back;
  };
  ixo_test::PopupWatch watch(20000);
  watch.onOpen = [](HWND) { EndMenu(); };
  struct Case {
    const char* name;
    bool reportsHeld;
    int menus;  // openings so far
  };
  for (const Case& c : {Case{"the reports lag the page", true, 0},
                        Case{"the reports caught up", false, 1}}) {
    SCOPED_TRACE(c.name);
    if (c.reportsHeld) {
      engine_->HoldWindowReportsForTesting(true);
      engine_->NavigateWindow(window_, "https://second.example/");
      const char* entries = engine_->NavigationEntriesJson(window_, false);
      ASSERT_NE(entries, nullptr);
      ASSERT_NE(std::string(entries).find("first.example"), std::string::npos) << entries;
      ASSERT_FALSE(cachedBack());
    } else {
      engine_->HoldWindowReportsForTesting(false);
      ASSERT_TRUE(pumpUntil(cachedBack)) << "the page's step reached the window";
    }
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + screen(layout.back)));
    ASSERT_TRUE(pumpUntil([&] { return shell_->hosts()->HighlightedElementKind() == kHoverChromeButton; }));
    // The move off the button comes after the right click: once it is seen,
    // the click was handled.
    ASSERT_TRUE(ixo_test::RunXdotool(L"click 3 mousemove " + screen(layout.content)));
    EXPECT_TRUE(pumpUntil([&] {
      return shell_->hosts()->HighlightedElementKind() == kHoverNone && !watch.open();
    }));
    EXPECT_EQ(watch.openings(), c.menus);
  }
  const std::vector<IxoMenuItem>& items = shell_->menus()->last_items();
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.front().id, "nav.historyEntry");
  EXPECT_EQ(items.front().value2, "https://first.example/");
}

// A real Ctrl+click on back opens the step back in a new tab only when the
// address field's session says the tab can go back, as the button shows:
// while the engine's reports lag its page the press steps the page itself.
TEST_F(CoordinatorShellToolbarTest, ACtrlClickOnBackOpensANewTabOnlyWhenTheButtonShowsHistory) {
  OpenShell("https://first.example/");
  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
  ASSERT_LT(layout.back.left, layout.back.right);
  POINT back{(layout.back.left + layout.back.right) / 2, (layout.back.top + layout.back.bottom) / 2};
  ClientToScreen(hwnd_, &back);
  auto cachedBack = [&] {
    const auto* page = coordinator_->window_cache().Find(window_);
    return page && page->can_go_back;
  };
  auto tabs = [&] { return engine_->FindWindow(window_)->tabs.size(); };
  struct Case {
    const char* name;
    bool reportsHeld;
    size_t tabsAfter;
    const char* shownAfter;  // the active tab's address once the press is done
  };
  for (const Case& c : {Case{"the reports lag the page", true, 1, "https://first.example/"},
                        Case{"the reports caught up", false, 2, "https://second.example/"}}) {
    SCOPED_TRACE(c.name);
    engine_->HoldWindowReportsForTesting(c.reportsHeld);
    engine_->NavigateWindow(window_, "https://second.example/");
    if (c.reportsHeld) {
      ASSERT_FALSE(cachedBack());
    } else {
      ASSERT_TRUE(ixo_test::WaitForState(cachedBack, "the page's step to reach the window"));
    }
    const size_t before = tabs();
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(back.x) + L" " +
                                     std::to_wstring(back.y) + L" keydown ctrl click 1 keyup ctrl"));
    const bool stepped = ixo_test::WaitForState(
        [&] { return tabs() != before || ActiveEngineTab().url == "https://first.example/"; },
        "the press on back to act");
    engine_->HoldWindowReportsForTesting(false);
    ASSERT_TRUE(stepped);
    EXPECT_EQ(tabs(), before + c.tabsAfter - 1);
    EXPECT_EQ(ActiveEngineTab().url, c.shownAfter);
  }
}

// The history menu's last item opens the full history; only an incognito
// window greys it. A normal window showing an incognito Space keeps it: the
// menu asks the window, not the Space it shows.
TEST_F(CoordinatorShellToolbarTest, TheFullHistoryItemFollowsTheWindowNotItsSpace) {
  OpenShell("https://first.example/");
  auto screen = [&](const RECT& r) {
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(hwnd_, &p);
    return std::to_wstring(p.x) + L" " + std::to_wstring(p.y);
  };
  auto canGoBack = [&](WindowId window) {
    const auto* page = coordinator_->window_cache().Find(window);
    return page && page->can_go_back;
  };
  for (const SpaceCase& c : kSpaceCases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(EnterCaseSpace(c));
    const WindowId shown = shell_->ActiveBrowserId();
    engine_->NavigateWindow(shown, c.incognitoSpace ? "https://incognito.second.example/"
                                                    : "https://second.example/");
    ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return canGoBack(shown); }, 10000));
    const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
    ixo_test::PopupWatch watch(20000);
    watch.onOpen = [](HWND) { EndMenu(); };
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + screen(layout.back) + L" click 3"));
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] { return watch.openings() == 1 && !watch.open(); }, 20000))
        << "the history menu opened and closed";
    const std::vector<IxoMenuItem>& items = shell_->menus()->last_items();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back().id, "nav.showFullHistory");
    EXPECT_TRUE(items.back().enabled);
  }
}

// The Space list the menus read is the strip's: in an incognito Space opened
// in the window with real Ctrl+Alt+N, a real click on the archive button
// opens the archive of the Space's profile, the application menu's Spaces
// submenu (real clicks) lists the Space, ticked, and, back in the window's
// own Space with real Ctrl+1, a tab row's menu offers to move the tab there
// and the Space chip's menu lists it, and the previous-Space keys cycle to
// it; none of them lists a Space sync hid.
TEST_F(CoordinatorShellToolbarTest, TheMenusListTheSpacesTheStripShows) {
  OpenShell("https://first.example/");
  SpaceRestoreRecord record;
  record.profileId = "Default";
  record.name = "Work";
  ASSERT_FALSE(coordinator_->services().space_manager().CreateSpaceFrom(record).empty());
  record.name = "Hidden Elsewhere";
  const std::string hidden = coordinator_->services().space_manager().CreateSpaceFrom(record);
  ASSERT_FALSE(hidden.empty());
  IxoSpaceManager* manager = coordinator_->services().space_manager().manager();
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(manager->ApplySyncHide(hidden));
  ASSERT_NO_FATAL_FAILURE(EnterCaseSpace(kSpaceCases[1]));
  const std::string incognito = shell_->CurrentSpaceId();
  const std::wstring incognitoName = I18nString("spaces.builtIn.incognito.singleSpaceName");
  auto screen = [&](const RECT& r) {
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(hwnd_, &p);
    return p;
  };
  // The archive button finds the shown Space's profile in that list.
  coordinator_->settings_controller().shell_preferences().SetBottomBarShows(kBottomBarArchive,
                                                                            true);
  shell_->RefreshLayout();
  const RECT archive = shell_->hosts()->ComputeLayout(false).archive;
  ASSERT_LT(archive.left, archive.right);
  ASSERT_TRUE(ClickClient(archive));
  EXPECT_TRUE(ixo_test::PumpMessagesUntil([] { return IxoArchivePopover::Current() != nullptr; },
                                          5000))
      << "the archive button opened the archive";
  if (IxoArchivePopover* open = IxoArchivePopover::Current()) open->Dismiss();
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([] { return IxoArchivePopover::Current() == nullptr; },
                                          5000));

  const POINT menuButton = screen(shell_->hosts()->ComputeLayout(false).appMenu);
  UINT state = 0;
  EXPECT_EQ(MenuEntryStateOnPath(menuButton, 1, {I18nString("appMenu.spaces")}, incognitoName,
                                 &state, nullptr,
                                 ixo_test::ExeDir() + L"\\spaces_menu_incognito_space.png"),
            "")
      << "the Spaces submenu lists the incognito Space";
  EXPECT_NE(state & MF_CHECKED, 0u) << "as the Space the window shows";
  bool holds = true;
  EXPECT_EQ(MenuHoldsEntryOnPath(menuButton, 1, {I18nString("appMenu.spaces")}, L"Work",
                                 L"Hidden Elsewhere", &holds),
            "");
  EXPECT_FALSE(holds) << "the Space sync hid";

  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+1"));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return !shell_->CurrentSpaceId().empty() && shell_->CurrentSpaceId() != incognito; },
      10000))
      << "Ctrl+1 brought the window's own Space back";
  IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return view && !view->TabRows().empty() && shell_->hosts()->strip()->swapStart() == 0; },
      10000));
  const POINT row = screen(view->TabRows().front().rect);
  state = MF_GRAYED;
  EXPECT_EQ(MenuEntryStateOnPath(row, 3, {I18nString("contextMenu.moveToSpace")}, incognitoName,
                                 &state, nullptr,
                                 ixo_test::ExeDir() + L"\\tab_menu_move_to_incognito_space.png"),
            "")
      << "the tab menu offers the incognito Space";
  EXPECT_EQ(state & MF_GRAYED, 0u);
  holds = true;
  EXPECT_EQ(MenuHoldsEntryOnPath(row, 3, {I18nString("contextMenu.moveToSpace")}, L"Work",
                                 L"Hidden Elsewhere", &holds),
            "");
  EXPECT_FALSE(holds) << "the Space sync hid";

  // The Space menu a real click on the comfortable layout's Space chip opens
  // lists the incognito Space under the catalogue's name for one.
  coordinator_->SetLayoutMode(kIxoShellLayoutComfortable);
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  RECT chip{};
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] {
        strip->Rebuild();
        chip = strip->pips().empty() ? RECT{} : strip->pips().front().rect;
        return shell_->hosts()->ComputeLayout(false).horizontalTabs && chip.left < chip.right;
      },
      10000))
      << "the title band shows the Space chip";
  {
    ixo_test::PopupWatch watch(5000);
    watch.onOpen = [](HWND) { EndMenu(); };
    ASSERT_TRUE(ClickClient(chip));
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] { return watch.openings() >= 1 && !watch.open(); }, 10000))
        << "the chip opened its menu";
  }
  std::wstring subtitle;
  bool hiddenListed = false;
  for (const IxoMenuItem& item : shell_->menus()->last_items()) {
    if (item.id == "space.switch" && item.value == incognito) subtitle = item.subtitle;
    hiddenListed = hiddenListed || item.value == hidden;
  }
  EXPECT_FALSE(hiddenListed) << "the Space sync hid";
  EXPECT_EQ(subtitle.rfind(incognitoName + L"  \x00B7  ", 0), 0u)
      << "the Space menu lists the incognito Space: " << WideToUtf8(subtitle);

  // Real previous-Space keys in the first Space of that list reach its last,
  // the incognito Space.
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+alt+Left"));
  EXPECT_TRUE(ixo_test::PumpMessagesUntil([&] { return shell_->CurrentSpaceId() == incognito; },
                                          10000))
      << "the cycle went to " << shell_->CurrentSpaceId();
}

// The application menu's Change Icon (real clicks through the Spaces
// submenu) opens the icon picker for the Space the window shows, its own or
// an incognito one the chord opened in it, in that Space's colours (the dark
// ones for the incognito Space); a real click on the Icon tab, a
// search typed with real keys and a real click on the first match give that
// Space the icon. A window opened incognito with the real chord presents no
// Space: its item stays enabled and opens no picker.
TEST_F(CoordinatorShellToolbarTest, ChangeIconGivesTheShownSpaceThePickedIcon) {
  OpenShell("https://first.example/");
  IxoSpaceManager* manager = coordinator_->services().space_manager().manager();
  ASSERT_NE(manager, nullptr);
  // The application menu's button of the window in front, on the screen.
  auto button = [&] {
    const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
    POINT at{(layout.appMenu.left + layout.appMenu.right) / 2,
             (layout.appMenu.top + layout.appMenu.bottom) / 2};
    ClientToScreen(hwnd_, &at);
    return at;
  };
  // What the timer runs while menus and the picker hold their loops.
  static std::function<void()> tick;
  // Through the application menu of the window in front, for the Space it shows.
  auto changeIcon = [&] {
    const std::string space = shell_->CurrentSpaceId();
    const IxoSpace* before = manager->FindSpace(space);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(before->iconName, "ixo:ixo-icon-mail");
    // Each step runs in the picker's own loop once the one before it is done;
    // a picker still open long after its steps is closed and fails.
    int step = 0;
    int ticks = 0;
    bool opened = false;
    // The picker paints in the palette of the window that opened it: an
    // incognito Space's is the dark one.
    const IxoPalette palette = shell_->CurrentPalette();
    COLORREF shown = CLR_INVALID;
    tick = [&] {
      HWND picker = FindWindowW(kSpaceIconPickerClass, nullptr);
      if (!picker || !IsWindowVisible(picker)) return;
      opened = true;
      auto* popover = dynamic_cast<IconPickerPopover*>(
          reinterpret_cast<IxoWindow*>(GetWindowLongPtrW(picker, GWLP_USERDATA)));
      if (++ticks == 300) {
        ADD_FAILURE() << "the picker is still open at step " << step << ", its search \""
                      << WideToUtf8(popover ? popover->query() : L"?") << "\""
                      << (popover && popover->emoji_tab() ? " on the emoji tab" : "");
        DestroyWindow(picker);
        return;
      }
      if (!popover) return;
      auto click = [picker](const RECT& r) {
        POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(picker, &at);
        return ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " +
                                   std::to_wstring(at.y) + L" click 1");
      };
      if (step == 0 && GetForegroundWindow() == picker && !IsRevealing(picker)) {
        // Its left margin, beside the grid.
        const RECT view = popover->layout().viewport;
        POINT at{view.left / 2, (view.top + view.bottom) / 2};
        ClientToScreen(picker, &at);
        const std::vector<COLORREF> pixels =
            ixo_test::XScreenAreaPixels(RECT{at.x, at.y, at.x + 1, at.y + 1});
        shown = pixels.empty() ? CLR_INVALID : pixels[0];
        if (shown != palette.popupBackground) return;
        // A Space whose icon is an emoji opens the picker on the emoji tab.
        if (!popover->emoji_tab() || click(popover->layout().iconTab)) step = 1;
      } else if (step == 1 && !popover->emoji_tab()) {
        if (ixo_test::RunXdotool(L"type ma")) step = 2;
      } else if (step == 2 && popover->query() == L"ma") {
        for (const IconPickerHit& hit : popover->layout().hits) {
          if (hit.id == 0 && click(hit.rect)) step = 3;
        }
      }
    };
    const UINT_PTR timer =
        SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) { if (tick) tick(); });
    EXPECT_EQ(ClickAndPickMenuPath(button(), 1,
                                   {I18nString("appMenu.spaces"), I18nString("appMenu.changeIcon")}),
              "");
    EXPECT_TRUE(ixo_test::PumpMessagesUntil(
        [] { return FindWindowW(kSpaceIconPickerClass, nullptr) == nullptr; }, 10000));
    KillTimer(nullptr, timer);
    tick = nullptr;
    EXPECT_TRUE(opened) << "Change Icon opened no picker";
    EXPECT_EQ(shown, palette.popupBackground) << "the picker is not in its window's colours";
    EXPECT_EQ(step, 3) << "the picker's steps ran";
    EXPECT_TRUE(ixo_test::PumpMessagesUntil(
        [&] {
          const IxoSpace* after = manager->FindSpace(space);
          return after && after->iconName == "ixo:ixo-icon-mail";
        },
        10000))
        << "the Space took the picked icon";
  };
  for (const SpaceCase& c : kSpaceCases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(EnterCaseSpace(c));
    ASSERT_EQ(IsIncognitoSpaceId(shell_->CurrentSpaceId()), c.incognitoSpace);
    if (c.incognitoSpace) {
      ASSERT_TRUE(shell_->CurrentPalette().dark) << "the Space's palette";
    }
    changeIcon();
  }
  SCOPED_TRACE("a window opened incognito");
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+n"));
  shell_ = AwaitIncognitoWindowInFront(*coordinator_, shell_);
  ASSERT_NE(shell_, nullptr) << "no incognito window came to the front";
  hwnd_ = shell_->window_handle();
  // It presents no Space: its Change Icon stays enabled and, picked, opens no
  // picker (one that opened would hold the pick until the timer closed it).
  ASSERT_EQ(shell_->CurrentSpaceId(), "");
  UINT state = MF_GRAYED;
  EXPECT_EQ(MenuEntryStateOnPath(button(), 1, {I18nString("appMenu.spaces")},
                                 I18nString("appMenu.changeIcon"), &state),
            "");
  EXPECT_EQ(state & MF_GRAYED, 0u);
  bool opened = false;
  tick = [&] {
    if (HWND picker = FindWindowW(kSpaceIconPickerClass, nullptr)) {
      opened = true;
      DestroyWindow(picker);
    }
  };
  const UINT_PTR timer =
      SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) { if (tick) tick(); });
  EXPECT_EQ(ClickAndPickMenuPath(button(), 1,
                                 {I18nString("appMenu.spaces"), I18nString("appMenu.changeIcon")}),
            "");
  KillTimer(nullptr, timer);
  tick = nullptr;
  EXPECT_FALSE(opened || FindWindowW(kSpaceIconPickerClass, nullptr)) << "a picker for no Space";
}

// A regular window showing an incognito Space keeps the built-in sidebar
// extension's chat button, and a real click on it opens the chat bar there as
// in the window's own Space; the window takes the incognito title only when
// it was opened incognito, so here it goes by the Space's name.
TEST_F(CoordinatorShellToolbarTest, AnIncognitoSpaceInARegularWindowKeepsTheChatButton) {
  std::string extensions = "[{\"id\":\"";
  extensions += kSidebarExtensionId;
  extensions += "\",\"name\":\"Ixo\",\"version\":\"1\",\"pinned\":false}]";
  engine_->SetExtensionsJsonForTesting(extensions);
  coordinator_->settings_controller().shell_preferences().SetLayoutMode(kIxoShellLayoutBalanced);
  OpenShell("https://first.example/");
  auto surfaces = [&] { return coordinator_->services().surfaces().SurfaceCount(); };
  for (const SpaceCase& c : kSpaceCases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(EnterCaseSpace(c));
    RECT chat{};
    EXPECT_TRUE(ixo_test::PumpMessagesUntil(
        [&] {
          shell_->RefreshExtensionShelf();
          shell_->RefreshLayout();
          chat = shell_->hosts()->ComputeLayout(false).chat;
          return chat.left < chat.right;
        },
        5000))
        << "the toolbar shows no chat button";
    if (chat.left >= chat.right) continue;
    if (c.incognitoSpace) {
      // No page of its own yet: the Space's name, else the product's.
      const std::string space = shell_->CurrentSpaceId();
      std::wstring expected = L"Ixo";
      for (const SpaceListEntry& entry : shell_->params().spaces->ListSpaces()) {
        if (entry.id == space && !entry.name.empty()) expected = Utf8ToWide(entry.name);
      }
      wchar_t title[256] = {};
      EXPECT_TRUE(ixo_test::PumpMessagesUntil(
          [&] {
            GetWindowTextW(hwnd_, title, 256);
            return expected == title;
          },
          5000))
          << "titled " << WideToUtf8(title);
      EXPECT_NE(std::wstring(title), I18nString("common.newTabPage.incognitoTitle"));
    }
    const size_t before = surfaces();
    ASSERT_TRUE(ClickClient(chat));
    EXPECT_TRUE(ixo_test::PumpMessagesUntil([&] { return surfaces() == before + 1; }, 5000))
        << "the click opened no chat bar";
    Screenshot(c.incognitoSpace ? L"toolbar_chat_incognito_space.png" : L"toolbar_chat_own_space.png");
  }
}

// The footer's archive button is named for UI Automation in the window's own
// Space, in an incognito Space the window shows and in a window opened
// incognito (a real Ctrl+Shift+N); only in a regular window's own Space is it
// enabled, and drawn so; elsewhere it is drawn grey.
TEST_F(CoordinatorShellToolbarTest, TheFooterArchiveButtonIsEnabledForAutomationOnlyInARegularSpace) {
  coordinator_->settings_controller().shell_preferences().SetBottomBarShows(kBottomBarArchive, true);
  OpenShell("https://first.example/");
  constexpr int kArchiveEntry = 0x5004;
  auto expectArchive = [&](IxoShellWindow* shell, bool enabled, const wchar_t* shot) {
    hwnd_ = shell->window_handle();
    const IxoShellLayout layout = shell->hosts()->ComputeLayout(false);
    ASSERT_LT(layout.archive.left, layout.archive.right) << "the footer shows the archive button";
    HitRect entry;
    auto found = [&] {
      for (const HitRect& hit : shell->hosts()->hit_rects()) {
        if (hit.id != kArchiveEntry) continue;
        entry = hit;
        return hit.enabled == enabled && EqualRect(&hit.bounds, &layout.archive);
      }
      return false;
    };
    // The list follows the sidebar's next paint.
    EXPECT_TRUE(ixo_test::PumpMessagesUntil(found, 5000))
        << "entry " << (entry.id == kArchiveEntry ? "found" : "missing") << ", enabled "
        << entry.enabled << ", at " << entry.bounds.left << "," << entry.bounds.top << " for "
        << layout.archive.left << "," << layout.archive.top;
    EXPECT_EQ(entry.name, I18nString("app.historyMenu.viewArchive"));
    EXPECT_EQ(entry.role, 1);
    const int ink = InkOf(layout.archive);
    if (enabled) {
      EXPECT_GT(ink, kDrawnInk);
    } else {
      EXPECT_LT(ink, kMutedInk);
    }
    Screenshot(shot);
  };
  for (const SpaceCase& c : kSpaceCases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(EnterCaseSpace(c));
    ASSERT_NO_FATAL_FAILURE(expectArchive(shell_, !c.incognitoSpace,
                                          c.incognitoSpace ? L"footer_archive_incognito_space.png"
                                                           : L"footer_archive_own_space.png"));
  }
  SCOPED_TRACE("a window opened incognito");
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+n"));
  IxoShellWindow* incognito = AwaitIncognitoWindowInFront(*coordinator_, shell_);
  ASSERT_NE(incognito, nullptr) << "no incognito window came to the front";
  ASSERT_FALSE(IsIncognitoSpaceId(incognito->CurrentSpaceId()));
  ASSERT_NO_FATAL_FAILURE(expectArchive(incognito, false, L"footer_archive_incognito_window.png"));
}

// A real right click in the sidebar's empty tab area opens the Space-area
// menu for what the window shows: its own Space can be renamed, themed and
// given folders, and has no incognito close; an incognito Space the window
// shows cannot be renamed, themed or given folders and can be closed; a
// window opened incognito (a real Ctrl+Shift+N) offers no Space commands.
TEST_F(CoordinatorShellToolbarTest, TheTabAreasMenuFollowsTheSpaceAndTheWindowItShows) {
  OpenShell("https://first.example/");
  struct Entry {
    const char* id;
    int state;  // 1 enabled, 0 disabled, -1 absent
  };
  auto expectMenu = [&](IxoShellWindow* shell, const std::vector<Entry>& entries,
                        const wchar_t* shot) {
    hwnd_ = shell->window_handle();
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
    const IxoShellLayout layout = shell->hosts()->ComputeLayout(false);
    const RECT sidebar = shell->hosts()->sidebar_host().SidebarRects().sidebar;
    IxoSidebarViewAccess* view = shell->hosts()->sidebar_view();
    ASSERT_NE(view, nullptr);
    const RECT newTab = view->NewTabRowRect();
    ASSERT_LT(newTab.bottom + 60, layout.bottomBar.top) << "no empty tab area under the rows";
    POINT area{(sidebar.left + sidebar.right) / 2, (newTab.bottom + layout.bottomBar.top) / 2};
    ClientToScreen(hwnd_, &area);
    IxoShellWindowMenus* menus = shell->menus();
    ASSERT_NE(menus, nullptr);
    const int shown = menus->menus_shown();
    ixo_test::PopupWatch watch(10000);
    watch.onOpen = [&](HWND popup) {
      ixo_test::WaitUntilShownWhole(popup);
      RECT window{};
      GetWindowRect(hwnd_, &window);
      RECT menu{};
      GetWindowRect(popup, &menu);
      UnionRect(&window, &window, &menu);
      ixo_test::SaveXScreenAreaPng(window, ixo_test::ExeDir() + L"\\" + shot);
      EndMenu();
    };
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(area.x) + L" " +
                                     std::to_wstring(area.y) + L" click 3"));
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] { return watch.openings() == 1 && !watch.open(); }, 10000))
        << "no menu opened and closed";
    ASSERT_EQ(menus->menus_shown(), shown + 1);
    const std::vector<IxoMenuItem>& items = menus->last_items();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front().id, "area.newTab") << "not the tab area's menu";
    for (const Entry& e : entries) {
      SCOPED_TRACE(e.id);
      int state = -1;
      for (const IxoMenuItem& item : items) {
        if (item.id == e.id) state = item.enabled ? 1 : 0;
      }
      EXPECT_EQ(state, e.state);
    }
  };
  const std::vector<Entry> own{{"area.newRootFolder", 1}, {"area.newSpace", 1},
                               {"area.renameSpace", 1}, {"area.setTheme", 1},
                               {"area.closeIncognitoSpace", -1}};
  const std::vector<Entry> incognitoSpace{{"area.newRootFolder", 0}, {"area.bookmarkAll", 0},
                                          {"area.newSpace", 1}, {"area.renameSpace", 0},
                                          {"area.setTheme", 0}, {"area.closeIncognitoSpace", 1}};
  for (const SpaceCase& c : kSpaceCases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(EnterCaseSpace(c));
    ASSERT_NO_FATAL_FAILURE(expectMenu(shell_, c.incognitoSpace ? incognitoSpace : own,
                                       c.incognitoSpace ? L"tab_area_menu_incognito_space.png"
                                                        : L"tab_area_menu_own_space.png"));
  }
  SCOPED_TRACE("a window opened incognito");
  SetForegroundWindow(hwnd_);
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+n"));
  IxoShellWindow* incognito = AwaitIncognitoWindowInFront(*coordinator_, shell_);
  ASSERT_NE(incognito, nullptr) << "no incognito window came to the front";
  ASSERT_NO_FATAL_FAILURE(expectMenu(incognito,
                                     {{"area.newRootFolder", 0}, {"area.bookmarkAll", 0},
                                      {"area.newSpace", -1}, {"area.renameSpace", -1},
                                      {"area.closeIncognitoSpace", -1}},
                                     L"tab_area_menu_incognito_window.png"));
}

// The comfortable layout's top bar shows the built-in sidebar extension's chat
// pill only while the person's choice "topBarShowsChat" is on: turned off, the
// pill goes; and a window opened incognito with a real Ctrl+Shift+N, which
// cannot chat, never shows it.
TEST_F(CoordinatorShellToolbarTest, TheTopBarsChatPillFollowsItsChoiceAndStaysOutOfIncognito) {
  std::string extensions = "[{\"id\":\"";
  extensions += kSidebarExtensionId;
  extensions += "\",\"name\":\"Ixo\",\"version\":\"1\",\"pinned\":false}]";
  engine_->SetExtensionsJsonForTesting(extensions);
  auto& preferences = coordinator_->settings_controller().shell_preferences();
  preferences.SetLayoutMode(kIxoShellLayoutComfortable);
  preferences.SetBottomBarShows(kBottomBarTopBarChat, true);
  OpenShell("https://first.example/");
  auto chat = [](IxoShellWindow* shell) {
    shell->RefreshExtensionShelf();
    shell->RefreshLayout();
    const RECT r = shell->hosts()->ComputeLayout(false).chat;
    return r.left < r.right;
  };
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return chat(shell_); }, 5000))
      << "the top bar shows no chat pill";
  preferences.SetBottomBarShows(kBottomBarTopBarChat, false);
  EXPECT_TRUE(ixo_test::PumpMessagesUntil([&] { return !chat(shell_); }, 5000))
      << "the chat pill stayed with its choice off";
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  Screenshot(L"toolbar_comfortable_chat_off.png");
  preferences.SetBottomBarShows(kBottomBarTopBarChat, true);
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return chat(shell_); }, 5000));

  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+n"));
  IxoShellWindow* incognito = AwaitIncognitoWindow(*coordinator_, shell_);
  ASSERT_NE(incognito, nullptr) << "no incognito window came";
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] {
        incognito->RefreshExtensionShelf();
        return incognito->extension_shelf().model().sidebarExtensionPresent;
      },
      5000))
      << "the incognito window's browser lists no sidebar extension";
  EXPECT_FALSE(chat(incognito)) << "a window opened incognito shows a chat pill";
  EXPECT_EQ(incognito->layout_mode(), static_cast<int>(kIxoShellLayoutComfortable));
  hwnd_ = incognito->window_handle();
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  Screenshot(L"toolbar_comfortable_incognito_window.png");
}

// What a sign-out from inside a prompt's own loop saw of the prompt.
struct SignOutDuringPrompt {
  IxoCoordinator* coordinator = nullptr;
  HWND shell = nullptr;
  HWND prompt = nullptr;
  bool signedOut = false;
  bool stayed = false;
  bool done = false;
  ULONGLONG deadline = 0;
};
SignOutDuringPrompt* g_during_prompt = nullptr;

HWND ShownPromptOf(HWND owner) {
  for (HWND w = FindWindowExW(nullptr, nullptr, L"IxoPrompt", nullptr); w;
       w = FindWindowExW(nullptr, w, L"IxoPrompt", nullptr)) {
    if (GetWindow(w, GW_OWNER) == owner && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

// Ticks inside the prompt's loop: once the prompt is up the user signs out;
// a prompt still on screen after that is closed here so that its loop ends.
void CALLBACK SignOutWhileThePromptRuns(HWND, UINT, UINT_PTR, DWORD) {
  SignOutDuringPrompt* d = g_during_prompt;
  if (!d || d->done) return;
  if (!d->signedOut) {
    d->prompt = ShownPromptOf(d->shell);
    if (!d->prompt) return;
    d->signedOut = true;
    d->deadline = GetTickCount64() + 5000;
    d->coordinator->SignOut();
    return;
  }
  if (!IsWindow(d->prompt) || !IsWindowVisible(d->prompt)) {
    d->done = true;
  } else if (GetTickCount64() > d->deadline) {
    d->stayed = true;
    d->done = true;
    PostMessageW(d->prompt, WM_CLOSE, 0, 0);
  }
}

// Ctrl+W on the only tab of an incognito Space asks whether to close the
// Space; a sign-out while it asks puts the window behind the gate, and the
// question goes with it unanswered: nothing of the hidden window stays on
// screen to close the Space.
TEST_F(CoordinatorShellToolbarTest, ASignOutEndsTheIncognitoSpaceQuestionUnanswered) {
  coordinator_->set_access_mode_for_testing(2);
  OpenShell("https://first.example/");
  ASSERT_NO_FATAL_FAILURE(EnterCaseSpace(kSpaceCases[1]));
  const std::string space = shell_->CurrentSpaceId();
  auto listed = [&] {
    for (const SpaceListEntry& entry : shell_->params().spaces->ListSpaces()) {
      if (entry.id == space) return true;
    }
    return false;
  };
  ASSERT_TRUE(listed());
  SignOutDuringPrompt during;
  during.coordinator = coordinator_;
  during.shell = hwnd_;
  g_during_prompt = &during;
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, &SignOutWhileThePromptRuns);
  ASSERT_NE(timer, 0u);
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+w"));
  const bool ended = ixo_test::PumpMessagesUntil([&] { return during.done; }, 15000);
  KillTimer(nullptr, timer);
  g_during_prompt = nullptr;
  ASSERT_TRUE(ended) << (during.signedOut ? "the prompt never went" : "no prompt came up");
  EXPECT_EQ(coordinator_->access_mode(), 0);
  EXPECT_FALSE(IsWindowVisible(hwnd_)) << "the window stayed out";
  EXPECT_FALSE(during.stayed) << "the question stayed over the gate";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(listed()) << "the unanswered question closed the Space";
  EXPECT_NE(GetForegroundWindow(), hwnd_) << "the hidden window took the keys";
}

// The extensions popover's manage row, clicked, opens the extensions page
// in the window, also when the window's active tab is not its first one
// (the popover addresses its tab, not the window).
TEST_F(CoordinatorShellToolbarTest, ManageExtensionsInThePopoverOpensTheExtensionsPage) {
  OpenShell("https://first.example/");
  ixo_framework::TabId second = 0;
  engine_->OpenTab(&second, window_, "https://second.example/");
  ASSERT_GT(second, 0);
  ASSERT_TRUE(engine_->ActivateTab(window_, second));
  ASSERT_EQ(engine_->FindWindow(second), nullptr) << "the tab's id names no window";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
  ASSERT_FALSE(IsRectEmpty(&layout.extensions));
  ASSERT_TRUE(ClickClient(layout.extensions));
  IxoExtensionsPopover* popover = IxoExtensionsPopover::Current();
  ASSERT_NE(popover, nullptr) << "the popover opened";
  Screenshot(L"coordinator_extensions_popover.png");
  const RECT row =
      MeasureExtensionsPopover(static_cast<int>(popover->entries().size()), popover->dpi()).manageRow;
  POINT manage{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
  ClientToScreen(popover->Hwnd(), &manage);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(manage.x) + L" " +
                                   std::to_wstring(manage.y) + L" click 1"));
  const uint64_t end = GetTickCount64() + 10000;
  while (ActiveEngineTab().url != "chrome://extensions" && GetTickCount64() < end) {
    ixo_test::PumpMessagesFor(20);
  }
  EXPECT_EQ(ActiveEngineTab().url, "chrome://extensions") << "the extensions page is in front";
  EXPECT_EQ(IxoExtensionsPopover::Current(), nullptr) << "the popover went";
  Screenshot(L"coordinator_extensions_page.png");
}

// A real click on the menu button opens the application menu beside the
// button rather than over the sidebar, down from it when it fits there and
// inside the work area otherwise; its items keep their height while the
// whole menu fits the monitor.
TEST_F(CoordinatorShellToolbarTest, TheApplicationMenuOpensAtItsButtonInsideTheWorkArea) {
  OpenShell("https://first.example/");
  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
  RECT button = layout.appMenu;
  ASSERT_LT(button.left, button.right);
  MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&button), 2);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor));
  const RECT work = monitor.rcWork;
  RECT menu{};
  int items = 0;
  int override0 = -1;
  int natural = 0;  // the menu's items at their own heights, in pixels
  {
    ixo_test::PopupWatch watch(5000);
    watch.onOpen = [&](HWND popup) {
      EXPECT_TRUE(ixo_test::WaitUntilShownWhole(popup, ixo_test::kStateWaitMs)) << "the menu shown whole";
      GetWindowRect(popup, &menu);
      const auto shown = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
      items = GetMenuItemCount(shown);
      const int dpi = static_cast<int>(GetDpiForWindow(popup));
      for (int i = 0; i < items; ++i) {
        const MenuItemData* data = MenuItemDataAt(shown, i);
        if (!data) continue;
        natural += MulDiv(data->isSeparator ? 9 : data->height, dpi ? dpi : 96, 96);
        if (!data->isSeparator && override0 < 0) override0 = data->heightOverride;
      }
      RECT area{};
      GetWindowRect(hwnd_, &area);
      UnionRect(&area, &area, &menu);
      ixo_test::SaveScreenAreaPng(area, nullptr,
                                  ixo_test::ExeDir() + L"\\coordinator_app_menu_at_button.png");
      EndMenu();
    };
    const POINT at{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " +
                                     std::to_wstring(at.y) + L" click 1"));
    const ULONGLONG until = GetTickCount64() + 5000;
    while (watch.openings() == 0 && GetTickCount64() < until) ixo_test::PumpMessagesFor(20);
    EXPECT_TRUE(ixo_test::WaitForMenusClosed());
    ASSERT_EQ(watch.openings(), 1);
  }
  ASSERT_GT(items, 20);
  EXPECT_GE(menu.top, work.top) << "the menu lies inside the work area";
  EXPECT_LE(menu.bottom, work.bottom);
  if (menu.bottom - menu.top <= work.bottom - button.bottom) {
    EXPECT_GE(menu.top, button.bottom - 1) << "the menu opens down from its button";
    EXPECT_LE(menu.top, button.bottom + 4);
  }
  // The fit leaves 12 pixels (scaled) of the work area free.
  const int available = work.bottom - work.top - MulDiv(12, static_cast<int>(GetDpiForWindow(hwnd_)), 96);
  if (natural <= available) {
    EXPECT_EQ(override0, 0) << "the items shrank though the menu fits the monitor";
  } else {
    EXPECT_GT(override0, 0) << "the items kept their height though the menu is taller than the monitor";
  }
  // The button sits in the sidebar near the screen's left edge: right-aligned
  // there the menu has no room, so it opens beside the button, not over the sidebar.
  EXPECT_GE(menu.left, button.left);
  EXPECT_LE(menu.left, button.right + 1);
}

// A second real click on the menu button closes the application menu and
// opens nothing: the press meets the guard the closing menu left on its button.
TEST_F(CoordinatorShellToolbarTest, TheClickThatClosesTheApplicationMenuDoesNotReopenIt) {
  OpenShell("https://first.example/");
  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
  RECT button = layout.appMenu;
  ASSERT_LT(button.left, button.right);
  MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&button), 2);
  const POINT at{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  const std::wstring point = std::to_wstring(at.x) + L" " + std::to_wstring(at.y);
  // Each menu the window opens enters a menu loop; a reopened one may follow
  // the closed one too fast for the watch to see it go.
  static int menuLoops;
  menuLoops = 0;
  HHOOK hook = SetWindowsHookExW(
      WH_CALLWNDPROC,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        if (code >= 0 && reinterpret_cast<const CWPSTRUCT*>(lp)->message == WM_ENTERMENULOOP) {
          ++menuLoops;
        }
        return CallNextHookEx(nullptr, code, wp, lp);
      },
      nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  {
    // A menu opened again stays up until the watch gives up on it.
    ixo_test::PopupWatch watch(6000);
    watch.onOpen = [&](HWND) { ixo_test::RunXdotool(L"click 1"); };
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + point + L" click 1"));
    EXPECT_TRUE(ixo_test::PumpMessagesUntil(
        [&] {
          return watch.openings() >= 1 && !watch.open() && !shell_->hosts()->press_guard().armed;
        },
        8000));
  }
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(menuLoops, 1) << "the closing click opened the menu again";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
}

class CoordinatorNewWindowsTest : public CoordinatorShellToolbarTest {
 protected:
  // Opens the application menu with a real click on its button and clicks the
  // item of `command` with real input; notes whether the item was enabled.
  void ClickAppMenuItem(int command, bool* enabled) {
    ClickAppMenuCommand(shell_, command, enabled);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ixo_test::WaitForMenusClosed());
  }
  std::vector<IxoShellWindow*> OtherShells() {
    std::vector<IxoShellWindow*> out;
    for (IxoHostedShell* hosted : coordinator_->shell_table().All()) {
      auto* shell = dynamic_cast<IxoShellWindow*>(hosted);
      if (shell && shell != shell_ && shell->window_handle()) out.push_back(shell);
    }
    return out;
  }
};

// New Window and New Incognito Window open a window one step beside the
// opener, not hidden exactly over it; New Incognito Space turns this window
// to an incognito Space.
TEST_F(CoordinatorNewWindowsTest, TheMenusNewWindowItemsOpenWindowsBesideTheOpener) {
  OpenShell("https://first.example/");
  RECT opener{};
  GetWindowRect(hwnd_, &opener);
  struct Case {
    int command;
    bool incognito;
  } cases[] = {{1008, false}, {1009, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
    const size_t before = OtherShells().size();
    bool enabled = false;
    ClickAppMenuItem(c.command, &enabled);
    EXPECT_TRUE(enabled);
    const std::vector<IxoShellWindow*> others = OtherShells();
    ASSERT_EQ(others.size(), before + 1);
    IxoShellWindow* opened = others.back();
    EXPECT_EQ(opened->IsIncognito(), c.incognito);
    RECT frame{};
    GetWindowRect(opened->window_handle(), &frame);
    EXPECT_GT(frame.left, opener.left) << "beside the opener, not over it";
    EXPECT_GT(frame.top, opener.top);
    if (c.incognito) {
      // The test engine's windows start hidden; shown here for the picture.
      for (IxoShellWindow* other : others) ShowWindow(other->window_handle(), SW_SHOWNA);
      ASSERT_TRUE(ixo_test::WaitForPainted(opened->window_handle()));
      RECT area{};
      UnionRect(&area, &opener, &frame);
      EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
          area, nullptr, ixo_test::ExeDir() + L"\\coordinator_new_windows_beside.png"));
    }
  }

  SetForegroundWindow(hwnd_);
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
  const std::string before = shell_->CurrentSpaceId();
  bool enabled = false;
  ClickAppMenuItem(1010, &enabled);
  EXPECT_TRUE(enabled);
  EXPECT_NE(shell_->CurrentSpaceId(), before);
  EXPECT_EQ(shell_->CurrentSpaceId().rfind("space.incognito.", 0), 0u) << shell_->CurrentSpaceId();
  SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  Screenshot(L"coordinator_new_incognito_space.png");
}

class CoordinatorNewTabFieldTest : public CoordinatorShellToolbarTest {
 protected:
  HWND Field() {
    PaneChrome* panes = shell_->pane_chrome();
    return panes ? panes->AddressFieldHwnd() : nullptr;
  }
  // Clicks into the field and types with real keys.
  void TypeIntoField(HWND field, const std::wstring& text) {
    RECT r{};
    GetWindowRect(field, &r);
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring((r.left + r.right) / 2) +
                                           L" " + std::to_wstring((r.top + r.bottom) / 2) +
                                           L" click 1"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    ASSERT_EQ(GetFocus(), field);
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"type --delay 5 '" + text + L"'"));
  }
  std::wstring TextOf(HWND field) {
    wchar_t text[512] = {};
    GetWindowTextW(field, text, 512);
    return text;
  }
};

TEST_F(CoordinatorNewTabFieldTest, TypedFileAddressesOpenInThePage) {
  struct Case {
    const wchar_t* typed;
    const char* opened;
  } cases[] = {
      {L"file:///C:/windows/win.ini", "file:///C:/windows/win.ini"},
      {L"C:\\windows\\system.ini", "file:///C:/windows/system.ini"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(WideToUtf8(c.typed));
    // Each address is typed into a new window's new tab page.
    OpenShell("chrome://newtab/");
    HWND field = Field();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(IsWindowVisible(field));
    TypeIntoField(field, c.typed);
    EXPECT_EQ(TextOf(field), c.typed);
    if (i == 0) Screenshot(L"coordinator_new_tab_file_typed.png");
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Return"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_EQ(ActiveEngineTab().url, c.opened);
  }
}

TEST_F(CoordinatorNewTabFieldTest, CtrlASelectsTheWholeField) {
  OpenShell("chrome://newtab/");
  HWND field = Field();
  ASSERT_NE(field, nullptr);
  TypeIntoField(field, L"some typed words");
  DWORD start = 0, end = 0;
  SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  ASSERT_EQ(start, end) << "typing leaves only the caret";
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+a"));
  SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 16u);
  EXPECT_EQ(TextOf(field), L"some typed words") << "the key types nothing";
  Screenshot(L"coordinator_new_tab_select_all.png");
  // Typing over the selection replaces it all.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"type --delay 5 'x'"));
  EXPECT_EQ(TextOf(field), L"x");
}

}  // namespace
}  // namespace ixo_client
