// Presses on the chrome of a real shell window made from the coordinator's
// parameters: the feature buttons' usage events reach the coordinator's
// analytics (the chat button's only when the chat bar can open), the
// floating sidebar's downloads button anchors its popover on the panel, a double
// click closes a tab row on its release, the
// overflowing strip's add button opens the Space menu of the coordinator's
// Spaces and the profile button the profile menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/ixo_popup_watch.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_shell_menus_fixture.h"
#include "ixo_downloads_popover.h"
#include "ixo_drag_image.h"
#include "ixo_engine_window_cache.h"
#include "ixo_i18n.h"
#include "ixo_new_tab_url.h"
#include "ixo_preferences.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_popovers.h"
#include "ixo_shell_window_press.h"
#include "ixo_spaces_strip.h"
#include "ixo_text_conversion.h"
#include "ixo_toast.h"
#include "shell/ixo_floating_panel_out.h"

namespace ixo_client {
namespace {

class IxoCoordinatorShellPressTest : public IxoCoordinatorShellMenusTest {
 protected:
  IxoShellWindowMenus& Menus() { return *shell_->menus(); }
  IxoShellLayout Layout() { return shell_->hosts()->ComputeLayout(false); }
  static POINT Middle(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  std::wstring ScreenArgs(POINT client) {
    ClientToScreen(shell_->window_handle(), &client);
    return std::to_wstring(client.x) + L" " + std::to_wstring(client.y);
  }
  bool PumpUntil(const std::function<bool()>& done, ULONGLONG ms) {
    const ULONGLONG until = GetTickCount64() + ms;
    while (!done() && GetTickCount64() < until) ixo_test::PumpMessagesFor(20);
    return done();
  }
  std::vector<std::string> FeatureEvents() {
    std::vector<std::string> out;
    for (const std::string& e : services_->captured) {
      if (e.rfind("feature/", 0) == 0) out.push_back(e);
    }
    return out;
  }
  size_t TabCount() {
    ixo_framework::WindowSnapshot snapshot;
    return GetEngineWindowSnapshot(engine_.get(), shell_->ActiveBrowserId(), &snapshot)
               ? snapshot.tabs.size()
               : 0;
  }
  // The first tab row the sidebar view shows; null when none.
  const SidebarTabRow* FirstRow() {
    IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
    if (!view) return nullptr;
    view->Refresh();
    for (const SidebarTabRow& row : view->TabRows()) {
      if (row.rect.right > row.rect.left && !row.panes.empty()) return &row;
    }
    return nullptr;
  }
  static bool SavePopup(HWND popup, const std::wstring& name, RECT* box) {
    RECT area{};
    GetWindowRect(popup, &area);
    if (box) *box = area;
    return ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name);
  }
  // Hides the sidebar and brings the floating one out, held there by an owned
  // popup of the window against its timers; the caller destroys `holder`.
  HWND RevealHeldPanel(HWND* holder) {
    IxoShellWindowHosts* hosts = shell_->hosts();
    hosts->SetSidebarHidden(true);
    *holder = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"STATIC", L"", WS_POPUP, 0, 0,
                              8, 8, shell_->window_handle(), nullptr, nullptr, nullptr);
    if (!*holder) return nullptr;
    ShowWindow(*holder, SW_SHOWNOACTIVATE);
    hosts->floating().SetRevealed(true, false);
    hosts->floating().HoldForPopup(*holder);
    return hosts->floating().window();
  }
  // The tab row's rectangle in the panel's points, where the rows are laid
  // out for it while it routes; empty without a row.
  RECT FirstPanelRow() {
    IxoShellWindowHosts::FloatingLayoutScope onPanel(shell_->hosts());
    const SidebarTabRow* row = FirstRow();
    return row ? row->rect : RECT{};
  }
  void OpenSecondTab() {
    engine_->OpenUrlInNewTab(shell_->ActiveBrowserId(), "https://second.example/");
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    shell_->InvalidateModel();
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
};

TEST_F(IxoCoordinatorShellPressTest, DownloadsAndArchiveButtonsSendTheirUsageEventFirst) {
  MakeShell(true, nullptr, "work");
  coordinator_->settings_controller().shell_preferences().SetBottomBarShows(kBottomBarDownloads, true);
  coordinator_->settings_controller().shell_preferences().SetBottomBarShows(kBottomBarArchive, true);
  shell_->RefreshLayout();
  const IxoShellLayout layout = Layout();
  ASSERT_LT(layout.downloads.left, layout.downloads.right);
  ASSERT_LT(layout.archive.left, layout.archive.right);
  auto* popovers = dynamic_cast<IxoShellPopovers*>(&Menus().popovers().access());
  ASSERT_NE(popovers, nullptr);

  services_->captured.clear();
  const POINT downloads = Middle(layout.downloads);
  EXPECT_TRUE(Menus().press().OnChromePress(downloads.x, downloads.y));
  EXPECT_EQ(FeatureEvents(),
            std::vector<std::string>{
                R"(feature/feature_entry_tapped {"button":"download","surface":"sidebar"})"});
  EXPECT_EQ(popovers->last(), "downloads " + std::to_string(shell_->ActiveBrowserId()));
  RECT screen = layout.downloads;
  MapWindowPoints(shell_->window_handle(), nullptr, reinterpret_cast<POINT*>(&screen), 2);
  EXPECT_TRUE(EqualRect(&popovers->button(), &screen));

  services_->captured.clear();
  const POINT archive = Middle(layout.archive);
  EXPECT_TRUE(Menus().press().OnChromePress(archive.x, archive.y));
  EXPECT_EQ(FeatureEvents(),
            std::vector<std::string>{
                R"(feature/feature_entry_tapped {"button":"archive","surface":"sidebar"})"});
  const std::string space = shell_->CurrentSpaceId();
  std::string profile;
  for (const SpaceSummary& s : coordinator_->space_operations_host().AllSpaces()) {
    if (s.id == space) profile = s.profile_id;
  }
  ASSERT_FALSE(profile.empty());
  EXPECT_EQ(popovers->last(), "archive " + std::to_string(shell_->ActiveBrowserId()) + " " +
                                  profile + " " + space);
}

// The downloads button on the floating sidebar of a window whose sidebar is
// hidden, clicked with the real pointer: the popover is anchored at the
// button on the panel, where the click was.
TEST_F(IxoCoordinatorShellPressTest, TheFloatingSidebarsDownloadsButtonAnchorsItsPopoverThere) {
  MakeShell(true, nullptr, "work");
  coordinator_->settings_controller().shell_preferences().SetBottomBarShows(kBottomBarDownloads, true);
  IxoShellWindowHosts* hosts = shell_->hosts();
  hosts->SetSidebarHidden(true);
  ASSERT_TRUE(PumpUntil([&] { return shell_->sidebar_hidden(); }, 3000));
  auto* popovers = dynamic_cast<IxoShellPopovers*>(&Menus().popovers().access());
  ASSERT_NE(popovers, nullptr);
  FloatingPanelOut out(hosts, shell_->window_handle());
  HWND panel = out.panel();
  ASSERT_NE(panel, nullptr);
  const RECT button = out.OnScreen(&IxoShellLayout::downloads);
  ASSERT_LT(button.left, button.right) << "the panel shows the button";
  const POINT at = Middle(button);
  ASSERT_TRUE(PumpUntil([&] { return WindowFromPoint(at) == panel; }, 3000));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " +
                                   std::to_wstring(at.y) + L" click 1"));
  ASSERT_TRUE(PumpUntil([&] { return popovers->last().rfind("downloads ", 0) == 0; }, 3000))
      << popovers->last();
  EXPECT_TRUE(EqualRect(&popovers->button(), &button))
      << popovers->button().left << "," << popovers->button().top << " for " << button.left
      << "," << button.top;
  ASSERT_NE(IxoDownloadsPopover::Current(), nullptr);
  IxoDownloadsPopover::Current()->Dismiss();
  EXPECT_TRUE(PumpUntil([] { return !IxoDownloadsPopover::Current(); }, 3000));
}

// The release decides: within 5 px of the second press, no drag, no
// modifier and the preference on.
TEST_F(IxoCoordinatorShellPressTest, DoubleClickClosesATabRowOnlyWhenReleasedNearby) {
  MakeShell();
  coordinator_->preferences().SetDoubleClickToCloseTabs(true);
  OpenSecondTab();
  OpenSecondTab();
  OpenSecondTab();
  const struct {
    const char* what;
    int dx;
    bool modified;
    bool drag;
    bool preference;
    bool closes;
  } cases[] = {
      {"released at the press", 0, false, false, true, true},
      {"released 5 px away", 5, false, false, true, true},
      {"released 6 px away", 6, false, false, true, false},
      {"a drag ran", 0, false, true, true, false},
      {"a modifier was held", 0, true, false, true, false},
      {"the preference is off", 0, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    coordinator_->preferences().SetDoubleClickToCloseTabs(c.preference);
    const SidebarTabRow* row = FirstRow();
    ASSERT_NE(row, nullptr);
    const POINT at = Middle(row->rect);
    const size_t before = TabCount();
    Menus().press().RecordRowPress(at);
    Menus().press().OnTabRowDoubleClick(at, c.modified);
    Menus().press().OnRowRelease(POINT{at.x + c.dx, at.y}, c.drag);
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_EQ(TabCount(), c.closes ? before - 1 : before);
    if (TabCount() < 2) OpenSecondTab();
  }
  // A press elsewhere between the two drops the record.
  coordinator_->preferences().SetDoubleClickToCloseTabs(true);
  const SidebarTabRow* row = FirstRow();
  ASSERT_NE(row, nullptr);
  const POINT at = Middle(row->rect);
  const size_t before = TabCount();
  Menus().press().RecordRowPress(POINT{-50, -50});
  Menus().press().OnTabRowDoubleClick(at, false);
  Menus().press().OnRowRelease(at, false);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(TabCount(), before);
}

// On the docked sidebar and on the floating one of a window whose sidebar is
// hidden: the release on the panel is the window's release.
TEST_F(IxoCoordinatorShellPressTest, ARealDoubleClickOnATabRowClosesIt) {
  MakeShell();
  coordinator_->preferences().SetDoubleClickToCloseTabs(true);
  OpenSecondTab();
  OpenSecondTab();
  for (const bool floating : {false, true}) {
    SCOPED_TRACE(floating ? "floating" : "docked");
    HWND holder = nullptr;
    HWND panel = nullptr;
    POINT at{};
    if (floating) {
      panel = RevealHeldPanel(&holder);
      ASSERT_NE(panel, nullptr);
      const RECT row = FirstPanelRow();
      ASSERT_FALSE(IsRectEmpty(&row));
      at = Middle(row);
      ClientToScreen(panel, &at);
      // The stand-in engine's page is a window of its own: the panel goes on top.
      SetWindowPos(panel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      ASSERT_TRUE(PumpUntil([&] { return WindowFromPoint(at) == panel; }, 3000));
    } else {
      const SidebarTabRow* row = FirstRow();
      ASSERT_NE(row, nullptr);
      at = Middle(row->rect);
      ClientToScreen(shell_->window_handle(), &at);
    }
    const size_t before = TabCount();
    ASSERT_GE(before, 2u);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " +
                                     std::to_wstring(at.y) + L" click --repeat 2 --delay 60 1"));
    EXPECT_TRUE(PumpUntil([&] { return TabCount() == before - 1; }, 3000));
    if (holder) DestroyWindow(holder);
  }
}

// A tab row dragged from the floating sidebar lifts the picture of that row,
// as one dragged from the docked sidebar does: pressed, where the pointer took it.
TEST_F(IxoCoordinatorShellPressTest, ARowDraggedFromTheFloatingSidebarLiftsItsOwnPicture) {
  MakeShell();
  OpenSecondTab();
  IxoShellWindowHosts* hosts = shell_->hosts();
  IxoPalette palette;
  shell_->CurrentPalette(&palette);
  for (const bool floating : {false, true}) {
    SCOPED_TRACE(floating ? "floating" : "docked");
    HWND holder = nullptr;
    HWND from = shell_->window_handle();
    RECT row{};
    if (floating) {
      from = RevealHeldPanel(&holder);
      ASSERT_NE(from, nullptr);
      row = FirstPanelRow();
      // The stand-in engine's page is a window of its own: the panel goes on top.
      SetWindowPos(from, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else {
      const SidebarTabRow* first = FirstRow();
      ASSERT_NE(first, nullptr);
      row = first->rect;
    }
    ASSERT_FALSE(IsRectEmpty(&row));
    POINT press = Middle(row);
    ClientToScreen(from, &press);
    ASSERT_TRUE(PumpUntil([&] { return WindowFromPoint(press) == from; }, 3000));
    // A panel that merely shows leaves the sidebar in the window; the drag
    // begun there paints and captures on the panel.
    IxoSidebarHost& sidebar = hosts->sidebar_host();
    EXPECT_EQ(sidebar.SidebarWindow(), shell_->window_handle());
    const std::wstring at = std::to_wstring(press.x) + L" " + std::to_wstring(press.y);
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + at + L" mousedown 1"));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(press.x) + L" " +
                                           std::to_wstring(press.y - 12)));
    ASSERT_TRUE(ixo_test::WaitForState([] { return IsDragImageLive(); }, "the drag's picture"));
    EXPECT_EQ(sidebar.SidebarWindow(), from);
    const PixelImage picture = DragImageRowForTesting();
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(picture.width, row.right - row.left);
    // Away from the row's icon and title: the pressed row's own fill.
    const POINT inside{picture.width - 10, picture.height / 2};
    const uint8_t* px =
        &picture.bytes[(static_cast<size_t>(inside.y) * picture.width + inside.x) * 4];
    EXPECT_EQ(RGB(px[2], px[1], px[0]), palette.pressed);
    EXPECT_TRUE(SavePopup(DragImageWindowForTesting(),
                          floating ? L"shell-floating-row-drag.png" : L"shell-docked-row-drag.png",
                          nullptr));
    // Let go where it was taken: nothing moves.
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + at + L" mouseup 1"));
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] { return !hosts->sidebar_view()->IsDragActive() && !IsDragImageLive(); },
        "the drag to end"));
    if (holder) DestroyWindow(holder);
  }
}

// When the strip cannot show every Space, its add button opens the menu of
// all of them, with the new-profile item of the Spaces button.
TEST_F(IxoCoordinatorShellPressTest, TheOverflowingStripsAddButtonOpensTheMenuOfAllSpaces) {
  MakeShell(true, nullptr, "work");
  for (int i = 0; i < 14; ++i) {
    const std::string id = "extra" + std::to_string(i);
    services_->visible_spaces.push_back(id);
    services_->space_profiles[id] = "Default";
  }
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  strip->Rebuild();
  ASSERT_TRUE(strip->overflow());
  const RECT add = strip->addButtonRect();
  ASSERT_LT(add.left, add.right);

  bool saved = false;
  {
    ixo_test::PopupWatch watch(5000);
    watch.onOpen = [&](HWND popup) {
      saved = SavePopup(popup, L"ixo_shell_space_menu.png", nullptr);
      EndMenu();
    };
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + ScreenArgs(Middle(add)) + L" click 1"));
    PumpUntil([&] { return watch.openings() >= 1 && !watch.open(); }, 5000);
  }
  EXPECT_TRUE(saved);
  // Each of the coordinator's Spaces, the shown one checked, then "New
  // Space" and "New Space with a new profile".
  std::vector<std::string> switches, expected;
  std::string checked;
  for (const IxoMenuItem& item : Menus().last_items()) {
    if (item.id != "space.switch") continue;
    switches.push_back(item.value);
    if (item.checked) checked = item.value;
  }
  for (const SpaceSummary& s : coordinator_->space_operations_host().AllSpaces()) {
    expected.push_back(s.id);
  }
  EXPECT_EQ(switches, expected);
  EXPECT_EQ(checked, "work");
  const auto has = [&](const char* id) {
    const auto& items = Menus().last_items();
    return std::any_of(items.begin(), items.end(),
                       [&](const IxoMenuItem& i) { return i.id == id; });
  };
  EXPECT_TRUE(has("space.new"));
  EXPECT_TRUE(has("space.newWithProfile"));
  EXPECT_TRUE(shell_->hosts()->press_guard().armed);
  EXPECT_TRUE(EqualRect(&shell_->hosts()->press_guard().anchor, &add));
}

TEST_F(IxoCoordinatorShellPressTest, TheProfileButtonOpensTheProfileMenuUpward) {
  MakeShell();
  const struct {
    const char* what;
    int height;
    const wchar_t* shot;
  } cases[] = {
      {"a window reaching down near the screen's bottom", 700, L"ixo_shell_profile_menu.png"},
      // The menu would fit below the button too: it still opens upward.
      {"a short window with room below its button", 420, L"ixo_shell_profile_menu_short.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetWindowPos(shell_->window_handle(), nullptr, 20, 20, 1100, c.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    ASSERT_TRUE(PumpUntil(
        [&] {
          GetClientRect(shell_->window_handle(), &client);
          const IxoShellLayout now = Layout();
          return client.bottom > 0 && now.profile.left < now.profile.right &&
                 now.profile.bottom <= client.bottom;
        },
        4000));
    const IxoShellLayout layout = Layout();
    UpdateWindow(shell_->window_handle());
    RECT popupRect{};
    bool saved = false;
    {
      ixo_test::PopupWatch watch(4000);
      watch.onOpen = [&](HWND popup) {
        saved = SavePopup(popup, c.shot, &popupRect);
        EndMenu();
      };
      ASSERT_TRUE(
          ixo_test::RunXdotool(L"mousemove " + ScreenArgs(Middle(layout.profile)) + L" click 1"));
      PumpUntil([&] { return watch.openings() >= 1 && !watch.open(); }, 4000);
    }
    EXPECT_TRUE(saved);
    EXPECT_EQ(Menus().press().last_press(), static_cast<int>(ChromePressTarget::kProfile));
    // Signed out: downloads first, sign-in last.
    const std::vector<IxoMenuItem>& items = Menus().last_items();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front().id, "profile.downloads");
    EXPECT_EQ(items.back().id, "profile.signIn");
    // It opens upward from the button.
    POINT top{layout.profile.left, layout.profile.top};
    ClientToScreen(shell_->window_handle(), &top);
    EXPECT_LE(popupRect.bottom, top.y);
    EXPECT_GT(popupRect.bottom, popupRect.top);
    // The guard holds the button for the closing click.
    EXPECT_TRUE(shell_->hosts()->press_guard().armed);
    EXPECT_TRUE(EqualRect(&shell_->hosts()->press_guard().anchor, &layout.profile));
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
  }
}

// A click on the profile button while its menu is open closes the menu and
// does not open it again, on the docked sidebar and on the floating one.
TEST_F(IxoCoordinatorShellPressTest, TheClickThatClosesTheProfileMenuDoesNotReopenIt) {
  MakeShell();
  IxoShellWindowHosts* hosts = shell_->hosts();
  for (const bool floating : {false, true}) {
    SCOPED_TRACE(floating ? "on the floating sidebar" : "on the docked sidebar");
    HWND from = shell_->window_handle();
    IxoShellLayout layout = Layout();
    if (floating) {
      hosts->SetSidebarHidden(true);
      hosts->floating().SetRevealed(true, false);
      from = hosts->floating().window();
      ASSERT_NE(from, nullptr);
      ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(from) != FALSE; }, 3000));
      layout = hosts->FloatingLayout();
    }
    ASSERT_LT(layout.profile.left, layout.profile.right);
    POINT at = Middle(layout.profile);
    ClientToScreen(from, &at);
    const std::wstring point = std::to_wstring(at.x) + L" " + std::to_wstring(at.y);
    const int shown = Menus().menus_shown();
    {
      // A menu opened again stays up until the watch gives up on it.
      ixo_test::PopupWatch watch(6000);
      watch.onOpen = [&](HWND) { ixo_test::RunXdotool(L"click 1"); };
      ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + point + L" click 1"));
      // The closing click has been handled once the guard it met is spent.
      EXPECT_TRUE(PumpUntil(
          [&] { return watch.openings() >= 1 && !watch.open() && !hosts->press_guard().armed; },
          8000));
    }
    EXPECT_EQ(Menus().menus_shown(), shown + 1) << "the closing click opened no menu";
    ASSERT_FALSE(Menus().last_items().empty());
    EXPECT_EQ(Menus().last_items().front().id, "profile.downloads");
    if (floating) {
      EXPECT_TRUE(hosts->floating().revealed());
    }
  }
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
}

TEST_F(IxoCoordinatorShellPressTest, SignInFromTheProfileMenuStartsTheAccountSignIn) {
  MakeShell();
  const IxoShellLayout layout = Layout();
  ASSERT_LT(layout.profile.left, layout.profile.right);
  services_->steps.clear();
  {
    ixo_test::PopupWatch watch(4000);
    // The last item of the signed-out menu, chosen with the keyboard.
    watch.onOpen = [&](HWND) { ixo_test::RunXdotool(L"key Up Return"); };
    ASSERT_TRUE(
        ixo_test::RunXdotool(L"mousemove " + ScreenArgs(Middle(layout.profile)) + L" click 1"));
    PumpUntil([&] { return watch.openings() >= 1 && !watch.open(); }, 4000);
  }
  ASSERT_FALSE(Menus().last_items().empty());
  ASSERT_EQ(Menus().last_items().back().id, "profile.signIn");
  PumpUntil(
      [&] {
        return std::count(services_->steps.begin(), services_->steps.end(), "sign-in") > 0;
      },
      2000);
  EXPECT_EQ(std::count(services_->steps.begin(), services_->steps.end(), "sign-in"), 1);
}

// The comfortable layout's chat button sends its usage event on every press
// and shows no notice; without the sidebar extension that serves the chat bar
// the layout has no chat button to press.
TEST_F(IxoCoordinatorShellPressTest, TheChatButtonCountsEveryPress) {
  MakeShell(true, nullptr, "work");
  coordinator_->settings_controller().shell_preferences().SetBottomBarShows(kBottomBarTopBarChat, true);
  // The window is the test's own: the coordinator's change of layout does not
  // reach it, so it is told as the coordinator tells its windows.
  shell_->SetLayoutMode(kIxoShellLayoutComfortable);
  const struct {
    const char* name;
    bool installed;
    std::vector<std::string> events;
  } cases[] = {
      {"without the extension", false, {}},
      {"with it", true,
       {R"(feature/feature_entry_tapped {"button":"chat","surface":"web_content_header"})"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine_->SetExtensionsJsonForTesting(
        c.installed ? "[{\"id\":\"" + std::string(kSidebarExtensionId) +
                          "\",\"name\":\"Ixo\",\"version\":\"1\",\"pinned\":false}]"
                    : "[]");
    ASSERT_TRUE(PumpUntil([&] {
      shell_->RefreshExtensionShelf();
      shell_->RefreshLayout();
      const IxoShellLayout now = Layout();
      return shell_->ChatAvailable() == c.installed &&
             (now.chat.left < now.chat.right) == c.installed;
    }, 3000)) << (c.installed ? "the comfortable layout shows no chat button"
                              : "the comfortable layout shows a chat button");
    if (!c.installed) continue;
    const IxoShellLayout layout = Layout();
    services_->captured.clear();
    const POINT chat = Middle(layout.chat);
    EXPECT_TRUE(Menus().press().OnChromePress(chat.x, chat.y));
    EXPECT_EQ(FeatureEvents(), c.events);
    EXPECT_EQ(CurrentToast(), nullptr) << "no notice";
  }
}

}  // namespace
}  // namespace ixo_client
