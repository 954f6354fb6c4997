// The sidebar of a real shell window made from the coordinator's parameters
// as a person uses it: a tab row's Pin or Add to Bookmarks, picked with real
// clicks, shows the new tile or bookmark and keeps the tab rows at once; the
// hidden sidebar's floating panel shows its rows, takes a real click on
// them, a closed folder on it opens its preview beside its row and its icon
// picker below it, and the toggle brings the docked sidebar back. While the engine's
// reports lag, the tab menu and Ctrl+H go by the tabs the window was told of.
// The window's active tab dragged over the page shows the new-tab card.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <source_location>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_folder_preview_ticks.h"
#include "common/ixo_popup_watch.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_shown_whole.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "coordinator/ixo_wait_for_shell.h"
#include "ixo_animator.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_drag_image.h"
#include "ixo_extensions_popover.h"
#include "ixo_floating_omnibox.h"
#include "ixo_floating_sidebar.h"
#include "ixo_folder_icon_picker.h"
#include "ixo_folder_preview_window.h"
#include "ixo_i18n.h"
#include "ixo_menu.h"
#include "ixo_menu_model.h"
#include "ixo_omnibox_session.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_reader_bridge.h"
#include "ixo_shell_hover.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_tab_group_menu.h"
#include "ixo_tab_switch.h"
#include "ixo_space_manager.h"
#include "ixo_spaces_strip.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_sidebar_panel_reveal.h"
#include "ixo_sidebar_split_drop_zones.h"
#include "ixo_sidebar_snapshot_tabs.h"
#include "ixo_sidebar_view_probe.h"
#include "ixo_split_drop_cards.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;

POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

bool Visible(const RECT& r) { return r.right > r.left && r.bottom > r.top; }

// The command item of the menu with the id, in it or in a submenu.
const IxoMenuItem* ItemIn(const std::vector<IxoMenuItem>& items, const std::string& id) {
  for (const IxoMenuItem& item : items) {
    if (item.id == id && !item.submenu) return &item;
    if (const IxoMenuItem* inner = ItemIn(item.children, id)) return inner;
  }
  return nullptr;
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

std::wstring At(POINT screen) {
  return std::to_wstring(screen.x) + L" " + std::to_wstring(screen.y);
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
  return ixo_test::PumpMessagesUntil(done, ms);
}

// The rectangles the view shows, to compare with what a fresh pass lays out.
struct Shown {
  std::vector<RECT> tabs, tiles, bookmarks;
  bool activeTile = false;
};

Shown ShownBy(IxoSidebarViewAccess& view) {
  Shown s;
  for (const SidebarTabRow& row : view.TabRows()) s.tabs.push_back(row.rect);
  for (const SidebarItemRow& tile : view.PinnedTiles()) {
    s.tiles.push_back(tile.rect);
    s.activeTile = s.activeTile || tile.active;
  }
  for (const SidebarItemRow& row : view.BookmarkRows()) s.bookmarks.push_back(row.rect);
  return s;
}

void ExpectSameRects(const std::vector<RECT>& got, const std::vector<RECT>& fresh,
                     const char* what) {
  ASSERT_EQ(got.size(), fresh.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_TRUE(EqualRect(&got[i], &fresh[i])) << what << " " << i;
  }
}

// Pixels of the area that are not `background`, read from the screen.
int InkIn(const RECT& screen, COLORREF background, int step = 2) {
  HDC dc = GetDC(nullptr);
  int ink = 0;
  for (int y = screen.top; y < screen.bottom; y += step) {
    for (int x = screen.left; x < screen.right; x += step) {
      if (GetPixel(dc, x, y) != background) ++ink;
    }
  }
  ReleaseDC(nullptr, dc);
  return ink;
}

class IxoCoordinatorSidebarRepaintTest : public ::testing::Test {
 protected:
  // A click on the address field edits in it or in the floating bar it
  // opens over it.
  bool EditingAddress() {
    auto* session = dynamic_cast<IxoOmniboxSession*>(shell_->omnibox_session());
    const HWND bar = session && session->floating() ? session->floating()->edit() : nullptr;
    return shell_->AddressFieldFocused() || (bar && GetFocus() == bar);
  }
  void SetUp() override {
    ASSERT_TRUE(built_.started());
    // The pointer off where the window comes, so no earlier hover lingers on it.
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove 1250 780"));
    // The window shows a Space of its profile, as a person's first window does.
    IxoSpaceManager* manager = coordinator_->services().space_manager().manager();
    ASSERT_NE(manager, nullptr);
    IxoSpace work;
    work.name = "Work";
    work.profileId = "Profile 2";
    space_ = manager->AddRestoredSpace(work);
    ASSERT_FALSE(space_.empty());
    window_ = engine_->OpenWindowForTesting(ixo_framework::kUser, "Profile 2", "First",
                                            "https://first.example/");
    ASSERT_GT(window_, 0);
    ASSERT_TRUE(WaitForShellOf(*coordinator_, window_, &shell_));
    ASSERT_NE(shell_->hosts()->sidebar_view(), nullptr);
    SetWindowPos(Hwnd(), HWND_TOP, 20, 20, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(Hwnd());
    ASSERT_TRUE(ixo_test::WaitForForeground(Hwnd()));
    ASSERT_TRUE(ixo_test::WaitForState([&] { return shell_->CurrentSpaceId() == space_; },
                                       "the window to show the Work Space"));
    ASSERT_EQ(shell_->CurrentSpaceId(), space_);
    ASSERT_TRUE(Settled());
  }
  IxoSidebarViewAccess& View() { return *shell_->hosts()->sidebar_view(); }
  HWND Hwnd() { return shell_->window_handle(); }
  const ixo_engine::IxoStandInFramework::WindowModel& Engine() {
    return *engine_->FindWindow(window_);
  }
  TabId FirstTab() { return Engine().tabs.front().id; }
  // The engine's tab of that id, null when the engine holds none.
  const ixo_engine::IxoStandInFramework::TabModel* EngineTabOf(TabId tab) {
    const auto& tabs = Engine().tabs;
    const auto it = std::find_if(tabs.begin(), tabs.end(), [tab](const auto& t) { return t.id == tab; });
    return it == tabs.end() ? nullptr : &*it;
  }
  TabId OpenTab(const std::string& url) {
    TabId tab = 0;
    engine_->OpenTab(&tab, window_, url.c_str());
    EXPECT_TRUE(ixo_test::WaitForState([&] { return RowOf(tab) >= 0; },
                                       "a sidebar row of the tab opened on " + url));
    return tab;
  }
  // Until no animation of this thread runs (the strip's add button fades in
  // and out with the hover) and the window is painted.
  ::testing::AssertionResult Settled(std::source_location where = std::source_location::current()) {
    ::testing::AssertionResult still = ixo_test::WaitForState(
        [] { return !IxoAnimator::Current().subscribed(); }, "the animations to end",
        ixo_test::kStateWaitMs, where);
    return still ? ixo_test::WaitForPainted(Hwnd(), where) : still;
  }
  // Until `tab`'s row shows active and the window is painted.
  ::testing::AssertionResult WaitForActiveRow(
      TabId tab, std::source_location where = std::source_location::current()) {
    ::testing::AssertionResult active = ixo_test::WaitForState(
        [&] {
          const int row = RowOf(tab);
          return row >= 0 && View().TabRows()[row].active;
        },
        "the row of tab " + std::to_string(tab) + " to show active", ixo_test::kStateWaitMs,
        where);
    return active ? Settled(where) : active;
  }
  // Sends the pointer to `screen` and waits until the window has handled the
  // move, the hover under it answers `hovered` (something or nothing), what
  // the hover animates has ended and it is painted.
  ::testing::AssertionResult PointAt(
      POINT screen, bool hovered, std::source_location where = std::source_location::current()) {
    ::testing::AssertionResult moved = ixo_test::SendInputAndWait(L"mousemove " + At(screen), where);
    if (!moved) return moved;
    ::testing::AssertionResult hover = ixo_test::WaitForState(
        [&] { return (shell_->hosts()->hover().kind != kHoverNone) == hovered; },
        std::string(hovered ? "an element" : "nothing") + " hovered under the pointer at " +
            WideToUtf8(At(screen)),
        ixo_test::kStateWaitMs, where);
    return hover ? Settled(where) : hover;
  }
  // A repaint of the whole window, done.
  void RepaintWhole() {
    RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_TRUE(ixo_test::WaitForPainted(Hwnd()));
  }
  // Until the layout mode set is the window's and it is painted.
  void WaitForLayoutMode(int mode) {
    EXPECT_TRUE(ixo_test::WaitForState([&] { return shell_->layout_mode() == mode; },
                                       "layout mode " + std::to_string(mode)));
    EXPECT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_TRUE(Settled());
  }
  // Until the sidebar shows a row for each of the engine's tabs and at least
  // `bookmarks` bookmark rows, painted.
  void WaitForAllRows(size_t bookmarks) {
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] {
          return View().TabRows().size() == Engine().tabs.size() &&
                 View().BookmarkRows().size() >= bookmarks;
        },
        "a row for every tab and " + std::to_string(bookmarks) + " bookmark rows"));
    EXPECT_TRUE(Settled());
  }
  POINT Screen(POINT client, HWND from = nullptr) {
    ClientToScreen(from ? from : Hwnd(), &client);
    return client;
  }
  int RowOf(TabId tab) {
    const auto& rows = View().TabRows();
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!rows[i].panes.empty() && rows[i].panes[0].tabId == tab) return static_cast<int>(i);
    }
    return -1;
  }
  // The folder row of the Space's bookmark tree with that id; empty when
  // the sidebar shows none.
  RECT FolderRow(const std::string& folder) {
    for (const SidebarItemRow& row : View().BookmarkRows()) {
      if (row.itemId == folder && row.folder) return row.rect;
    }
    return RECT{};
  }
  // A folder "Trips" at the top of the Space's bookmarks, with a bookmark
  // "Hotel" of `page` in it when given, once the sidebar shows its row; its
  // id, empty when it was not made or not shown.
  std::string AddFolderShown(const char* page) {
    SidebarModelHost& rows = coordinator_->sidebar_model_host();
    const std::string folder = rows.AddBookmarkToSpace(space_, "", "Trips", "", true);
    if (folder.empty() ||
        (page && rows.AddBookmarkToSpace(space_, folder, "Hotel", page, false).empty())) {
      return std::string();
    }
    shell_->InvalidateModel();
    const bool shown = ixo_test::WaitForState([&] { return Visible(FolderRow(folder)); },
                                              "the sidebar to list the folder");
    return shown ? folder : std::string();
  }
  // The hidden sidebar's panel, slid in with real input; null when it did not.
  HWND HideAndReveal() { return HideSidebarAndRevealPanel(shell_); }
  // The pointer rests off the rows and the whole window is drawn afresh; the
  // third tab row, where a hover then goes (empty when there is none).
  RECT RestOffTheRows() {
    RECT client{};
    GetClientRect(Hwnd(), &client);
    EXPECT_TRUE(PointAt(Screen({client.right - 40, client.bottom - 40}), false));
    if (View().TabRows().size() < 4) return RECT{};
    const RECT row = View().TabRows()[2].rect;
    RepaintWhole();
    return row;
  }
  // A real right click at the screen point, then a real click on the entry
  // labelled `pick`; false when no menu opened or it had no such entry.
  bool RightClickAndPick(POINT screen, const std::wstring& pick) {
    bool clicked = false;
    ixo_test::PopupWatch watch(15000);
    watch.onOpen = [&](HWND popup) {
      HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
      for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
        const MenuItemData* item = MenuItemDataAt(menu, i);
        if (item && item->label == pick) {
          clicked = ixo_test::MoveOntoMenuEntry(menu, i, L"click 1");
          if (clicked) return;
        }
      }
      EndMenu();
    };
    if (!ixo_test::RunXdotool(L"mousemove " + At(screen) + L" click 3")) return false;
    PumpUntil([&] { return watch.openings() > 0 && !watch.open(); }, 15000);
    return clicked;
  }

  BuiltInCoordinator built_;
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_engine::IxoStandInFramework* engine_ = &built_.engine();
  std::string space_;
  ixo_framework::WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
};

// After the pick the window draws the new tile or bookmark and keeps every
// tab row, with no further refresh asked for: what it shows is what a fresh
// pass lays out. A pinned active tab shows as the active tile.
TEST_F(IxoCoordinatorSidebarRepaintTest, PinAndBookmarkFromTheTabMenuShowAtOnce) {
  const struct {
    const char* entry;
    bool pinned;
    const char* png;
  } cases[] = {
      {"contextMenu.addToBookmarks", false, "coordinator_sidebar_after_bookmark.png"},
      {"contextMenu.pin", true, "coordinator_sidebar_after_pin.png"},
  };
  OpenTab("https://other.example/");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    const TabId tab = OpenTab(std::string("https://") + (c.pinned ? "pin" : "mark") + ".example/");
    ASSERT_TRUE(engine_->ActivateTab(window_, tab));
    ASSERT_TRUE(WaitForActiveRow(tab));
    const size_t tilesBefore = View().PinnedTiles().size();
    const size_t marksBefore = View().BookmarkRows().size();
    const int row = RowOf(tab);
    ASSERT_GE(row, 0);
    const size_t rowsBefore = View().TabRows().size();
    ASSERT_TRUE(RightClickAndPick(Screen(Middle(View().TabRows()[row].rect)),
                                  I18nString(c.entry)));
    ASSERT_TRUE(ixo_test::WaitForMenusClosed());
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          return c.pinned ? View().PinnedTiles().size() > tilesBefore
                          : View().BookmarkRows().size() > marksBefore;
        },
        std::string("the ") + (c.pinned ? "tile" : "bookmark row") + " the pick adds"));
    ASSERT_TRUE(Settled());
    RECT window{};
    GetWindowRect(Hwnd(), &window);
    ixo_test::SaveScreenAreaPng(window, nullptr,
                                ixo_test::ExeDir() + L"\\" + Utf8ToWide(c.png));

    const Shown shown = ShownBy(View());
    const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
    if (c.pinned) {
      ASSERT_EQ(shown.tiles.size(), tilesBefore + 1);
      EXPECT_TRUE(Visible(shown.tiles.back()));
      EXPECT_TRUE(Inside(shown.tiles.back(), layout.sidebar)) << Text(shown.tiles.back());
      EXPECT_TRUE(shown.activeTile);
      // The active tile stands out from the sidebar along its top edge.
      RECT edge = shown.tiles.back();
      edge.left += 10;
      edge.right -= 10;
      edge.bottom = edge.top + 2;
      MapWindowPoints(Hwnd(), nullptr, reinterpret_cast<POINT*>(&edge), 2);
      EXPECT_GT(InkIn(edge, shell_->CurrentPalette().background, 1), (edge.right - edge.left) / 2);
      // The pinned tab left the tab rows; the others stayed.
      EXPECT_EQ(shown.tabs.size(), rowsBefore - 1);
    } else {
      ASSERT_EQ(shown.bookmarks.size(), marksBefore + 1);
      EXPECT_TRUE(Visible(shown.bookmarks.back()));
    }
    ASSERT_FALSE(shown.tabs.empty());
    for (const RECT& r : shown.tabs) {
      EXPECT_TRUE(Visible(r)) << Text(r);
      EXPECT_TRUE(Inside(r, layout.sidebar)) << Text(r);
    }
    View().Refresh();
    const Shown fresh = ShownBy(View());
    ExpectSameRects(shown.tabs, fresh.tabs, "tab rows");
    ExpectSameRects(shown.tiles, fresh.tiles, "pinned tiles");
    ExpectSameRects(shown.bookmarks, fresh.bookmarks, "bookmarks");
  }
}

// The top bar's toggle hides the sidebar; resting at the left edge slides the panel in
// with the rows drawn on it, a real click on a row activates its tab, and
// the toggle brings the docked sidebar back.
TEST_F(IxoCoordinatorSidebarRepaintTest, TheHiddenSidebarsPanelShowsAndTakesItsRows) {
  const TabId second = OpenTab("https://second.example/");
  const TabId first = FirstTab();
  ASSERT_TRUE(engine_->ActivateTab(window_, first));
  ASSERT_TRUE(WaitForActiveRow(first));
  IxoShellWindowHosts& hosts = *shell_->hosts();
  ASSERT_FALSE(hosts.sidebar_hidden());

  RECT window{};
  GetWindowRect(Hwnd(), &window);
  HWND panel = HideAndReveal();
  ASSERT_NE(panel, nullptr);
  RECT area{};
  GetClientRect(panel, &area);

  const int row = RowOf(second);
  ASSERT_GE(row, 0);
  const RECT rowRect = View().TabRows()[row].rect;
  ASSERT_TRUE(Visible(rowRect)) << Text(rowRect);
  EXPECT_TRUE(Inside(rowRect, area)) << Text(rowRect);
  RECT onScreen = rowRect;
  MapWindowPoints(panel, nullptr, reinterpret_cast<POINT*>(&onScreen), 2);
  ixo_test::SaveScreenAreaPng(window, nullptr,
                              ixo_test::ExeDir() + L"\\coordinator_floating_sidebar.png");
  // The row's title is drawn: the panel is not one plain fill.
  EXPECT_GT(InkIn(onScreen, shell_->CurrentPalette().background), 10);

  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(Screen(Middle(rowRect), panel)) +
                                   L" click 1"));
  EXPECT_TRUE(PumpUntil(
      [&] { return Engine().active < Engine().tabs.size() && Engine().tabs[Engine().active].id == second; },
      3000));

  // The panel's header holds the toggle that docks the sidebar again.
  const RECT back = hosts.FloatingLayout().sidebarToggle;
  ASSERT_TRUE(Visible(back)) << Text(back);
  ASSERT_TRUE(Inside(back, area)) << Text(back);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(Screen(Middle(back), panel))));
  ASSERT_TRUE(Settled());
  RECT toggleOnScreen = back;
  MapWindowPoints(panel, nullptr, reinterpret_cast<POINT*>(&toggleOnScreen), 2);
  EXPECT_GT(InkIn(toggleOnScreen, shell_->CurrentPalette().background), 4);
  ixo_test::SaveScreenAreaPng(window, nullptr,
                              ixo_test::ExeDir() + L"\\coordinator_floating_sidebar_toggle.png");
  ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
  EXPECT_TRUE(PumpUntil([&] { return !hosts.sidebar_hidden(); }, 2000));
  EXPECT_EQ(hosts.floating().window(), nullptr);
  ASSERT_TRUE(Settled());
  const RECT docked = View().TabRows()[RowOf(second)].rect;
  EXPECT_TRUE(Inside(docked, hosts.ComputeLayout(false).sidebar)) << Text(docked);
}

// The application menu opens from the panel's header, and its Show Sidebar
// entry, picked with real clicks, docks the sidebar.
TEST_F(IxoCoordinatorSidebarRepaintTest, TheAppMenuOnThePanelShowsTheSidebarAgain) {
  IxoShellWindowHosts& hosts = *shell_->hosts();
  HWND panel = HideAndReveal();
  ASSERT_NE(panel, nullptr);
  const RECT button = hosts.FloatingLayout().appMenu;
  ASSERT_TRUE(Visible(button)) << Text(button);
  RECT buttonOnScreen = button;
  MapWindowPoints(panel, nullptr, reinterpret_cast<POINT*>(&buttonOnScreen), 2);

  std::atomic<bool> done{false};
  std::string failure;
  std::thread user([&] {
    auto menuWith = [](const std::wstring& label, HMENU* out, int* index) {
      const uint64_t end = GetTickCount64() + 4000;
      while (GetTickCount64() < end) {
        for (HWND popup = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); popup;
             popup = FindWindowExW(nullptr, popup, L"#32768", nullptr)) {
          if (!IsWindowVisible(popup)) continue;
          HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
          for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
            const MenuItemData* item = MenuItemDataAt(menu, i);
            if (item && item->label == label) {
              *out = menu;
              *index = i;
              return popup;
            }
          }
        }
        Sleep(30);
      }
      return static_cast<HWND>(nullptr);
    };
    auto centre = [](HMENU menu, int index) {
      RECT r{};
      GetMenuItemRect(nullptr, menu, index, &r);
      return Middle(r);
    };
    ixo_test::RunXdotool(L"mousemove " + At(Middle(buttonOnScreen)) + L" click 1");
    HMENU menu = nullptr;
    int index = -1;
    HWND top = menuWith(I18nString("appMenu.layout"), &menu, &index);
    if (!top) {
      failure = "no application menu with its layout entry";
    } else if (!ixo_test::MoveOntoMenuEntry(menu, index)) {
      failure = "the application menu never showed its layout entry whole";
    } else {
      HMENU sub = nullptr;
      int entry = -1;
      if (!menuWith(I18nString("appMenu.showSidebar"), &sub, &entry)) {
        failure = "no show-sidebar entry";
      } else {
        const POINT to = centre(sub, entry);
        RECT entryRect{};
        GetMenuItemRect(nullptr, sub, entry, &entryRect);
        // Across into the submenu first, so the pointer never crosses the
        // other entries of the menu.
        ixo_test::RunXdotool(L"mousemove " + At({to.x, centre(menu, index).y}));
        if (!ixo_test::PointAtMenuEntryUntilLit(sub, entry, entryRect)) {
          failure = "the show-sidebar entry never lit under the pointer";
        }
        RECT window{};
        GetWindowRect(Hwnd(), &window);
        ixo_test::SaveScreenAreaPng(window, nullptr,
                                    ixo_test::ExeDir() + L"\\coordinator_floating_app_menu.png");
        ixo_test::RunXdotool(L"click 1");
      }
    }
    done = true;
  });
  EXPECT_TRUE(ixo_test::WaitForState([&] { return done.load(); },
                                     "the picks on the application menu", 20000));
  if (!done) EndMenu();
  user.join();
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(PumpUntil([&] { return !hosts.sidebar_hidden(); }, 2000));
  EXPECT_EQ(hosts.floating().window(), nullptr);
}

// A tab row dragged from the hidden sidebar's panel onto the page is a drop
// on the page, as from the docked sidebar: the page's cards show over the
// page, and a drop on the left card splits the row's tab with the page's,
// in this window. The pointer over the page is inside the window, not out
// of it.
TEST_F(IxoCoordinatorSidebarRepaintTest, ARowDraggedFromThePanelOntoThePageSplitsThere) {
  const TabId second = OpenTab("https://second.example/");
  const TabId first = FirstTab();
  ASSERT_TRUE(engine_->ActivateTab(window_, first));
  ASSERT_TRUE(PumpUntil([&] {
    const auto* snapshot = coordinator_->window_cache().Find(window_);
    if (!snapshot) return false;
    for (const auto& tab : snapshot->tabs) {
      if (tab.tab_id == first) return tab.active;
    }
    return false;
  }, 3000)) << "the client sees the first tab active";
  const size_t shells = coordinator_->shell_table().shells().size();
  HWND panel = HideAndReveal();
  ASSERT_NE(panel, nullptr);
  const int row = RowOf(second);
  ASSERT_GE(row, 0);
  const POINT press = Screen(Middle(View().TabRows()[row].rect), panel);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(press) + L" mousedown 1"));
  ASSERT_TRUE(PumpUntil([&] { return View().PressDragPending(); }, 3000));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At({press.x, press.y - 12})));
  ASSERT_TRUE(PumpUntil([&] { return View().IsDragActive(); }, 3000));

  // Right of the panel, in the left third of the page.
  RECT panelRect{};
  GetWindowRect(panel, &panelRect);
  RECT content = shell_->hosts()->ComputeLayout(false).content;
  MapWindowPoints(Hwnd(), nullptr, reinterpret_cast<POINT*>(&content), 2);
  const POINT drop{panelRect.right + 30, (content.top + content.bottom) / 2};
  ASSERT_LT(drop.x, content.left + (content.right - content.left) / 3 - 20)
      << "the panel leaves no room in the page's left third";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At({drop.x - 10, drop.y}) + L" mousemove " +
                                   At(drop)));
  auto band = [&] {
    const base::DictValue drag = View().DragStateJson();
    const std::string* b = drag.FindString("band");
    return b ? *b : std::string();
  };
  EXPECT_TRUE(PumpUntil([&] { return band() == "content"; }, 3000))
      << "the band over the page is " << band();
  HWND cards = SplitDropCardsWindowForTesting();
  ASSERT_NE(cards, nullptr) << "no cards over the page";
  RECT shown{};
  GetWindowRect(cards, &shown);
  EXPECT_TRUE(IsWindowVisible(cards));
  // Over the page where the panel leaves it uncovered.
  RECT panelClient{};
  GetClientRect(panel, &panelClient);
  MapWindowPoints(panel, nullptr, reinterpret_cast<POINT*>(&panelClient), 2);
  RECT beside = content;
  beside.left = std::max(content.left, panelClient.right);
  EXPECT_TRUE(EqualRect(&shown, &beside))
      << "the cards lie at " << Text(shown) << ", the page beside the panel at " << Text(beside);
  // And the screen shows them: the strip's left padding is one colour, not
  // the page's right of the strip.
  SplitDropCardsState layout;
  layout.area = beside;
  const RECT strip = SplitCardLayout(layout, GetDpiForWindow(Hwnd()), 0).strip;
  const RECT padding{strip.left + 2, strip.top + 20, strip.left + 6, strip.top + 36};
  const RECT page{strip.right + 20, padding.top, strip.right + 24, padding.bottom};
  EXPECT_TRUE(PumpUntil(
      [&] {
        const std::vector<COLORREF> pixels = ixo_test::XScreenAreaPixels(padding);
        const std::vector<COLORREF> beyond = ixo_test::XScreenAreaPixels(page);
        return !pixels.empty() && !beyond.empty() && pixels[0] != beyond[0] &&
               std::all_of(pixels.begin(), pixels.end(), [&](COLORREF c) { return c == pixels[0]; });
      },
      3000))
      << "the cards' strip is not on the screen over the page";

  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  auto split = [&]() -> const ixo_engine::IxoStandInFramework::SplitModel* {
    for (const auto& s : Engine().splits) {
      if (std::find(s.panes.begin(), s.panes.end(), second) != s.panes.end()) return &s;
    }
    return nullptr;
  };
  ASSERT_TRUE(PumpUntil([&] { return split() != nullptr; }, 5000)) << "the drop made no split";
  EXPECT_EQ(split()->panes, (std::vector<TabId>{second, first}));
  EXPECT_EQ(coordinator_->shell_table().shells().size(), shells) << "the tab left the window";
}

// What a folder icon picker that came up does, run from its own modal loop.
std::function<void(HWND)> g_picker_step;

void CALLBACK RunFolderPickerStep(HWND, UINT, UINT_PTR id, DWORD) {
  HWND picker = FindWindowW(kFolderIconPickerClass, nullptr);
  if (!picker || !IsWindowVisible(picker) || !g_picker_step) return;
  KillTimer(nullptr, id);
  const std::function<void(HWND)> step = std::move(g_picker_step);
  g_picker_step = nullptr;
  step(picker);
}

// A folder's Change Icon picked with real clicks on the hidden sidebar's
// panel opens the icon picker below the panel's row, aligned to its left
// edge 4 px down; Escape closes it with no icon chosen.
TEST_F(IxoCoordinatorSidebarRepaintTest, AFoldersIconPickerFromThePanelOpensBelowThePanelsRow) {
  const std::string folder = AddFolderShown(nullptr);
  ASSERT_FALSE(folder.empty());
  HWND panel = HideAndReveal();
  ASSERT_NE(panel, nullptr);
  RECT row = FolderRow(folder);
  ASSERT_TRUE(Visible(row)) << "the panel lists no folder row";
  MapWindowPoints(panel, nullptr, reinterpret_cast<POINT*>(&row), 2);
  RECT shown{};
  int dpi = 0;
  g_picker_step = [&](HWND picker) {
    GetWindowRect(picker, &shown);
    dpi = GetDpiForWindow(picker);
    ixo_test::RunXdotool(L"key Escape");
  };
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, RunFolderPickerStep);
  const bool picked = RightClickAndPick(Middle(row), I18nString("contextMenu.changeIcon"));
  KillTimer(nullptr, timer);
  g_picker_step = nullptr;
  ASSERT_TRUE(picked) << "the folder's menu offered no Change Icon";
  ASSERT_GT(dpi, 0) << "no icon picker came up";
  auto scale = [dpi](int v) { return MulDiv(v, dpi, 96); };
  EXPECT_EQ(shown.left, row.left) << "the picker lies at " << Text(shown) << ", the row at "
                                  << Text(row);
  EXPECT_EQ(shown.top, row.bottom + scale(4)) << Text(shown);
  EXPECT_EQ(shown.right - shown.left, scale(264));
  EXPECT_EQ(shown.bottom - shown.top, scale(140));
  EXPECT_TRUE(ixo_test::WaitForState(
      [] { return FindWindowW(kFolderIconPickerClass, nullptr) == nullptr; },
      "Escape to close the picker"));
}

// An open folder picked up with a real press and drag shows closed while the
// drag runs: the rows inside it go from the sidebar, and come back once
// Escape has ended the drag.
TEST_F(IxoCoordinatorSidebarRepaintTest, AnOpenFolderShowsClosedWhileItIsDragged) {
  const std::string folder = AddFolderShown("https://hotel.test/");
  ASSERT_FALSE(folder.empty());
  auto insideShown = [&] {
    for (const SidebarItemRow& row : View().BookmarkRows()) {
      if (!row.folder && row.title == L"Hotel" && Visible(row.rect)) return true;
    }
    return false;
  };
  View().ExpandFolder(folder);
  ASSERT_TRUE(ixo_test::WaitForState(insideShown, "the open folder to show its bookmark"));
  ASSERT_TRUE(Settled());
  const POINT press = Screen(Middle(FolderRow(folder)));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(press) + L" mousedown 1"));
  ASSERT_TRUE(PumpUntil([&] { return View().PressDragPending(); }, 3000));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At({press.x, press.y + 14})));
  ASSERT_TRUE(PumpUntil([&] { return View().IsDragActive(); }, 3000));
  EXPECT_TRUE(ixo_test::WaitForState([&] { return !insideShown(); },
                                     "the dragged folder to show closed"))
      << "the dragged folder still shows its bookmark";
  EXPECT_TRUE(Visible(FolderRow(folder))) << "the dragged folder's own row went";
  RECT frame{};
  GetWindowRect(Hwnd(), &frame);
  EXPECT_TRUE(ixo_test::WaitForPainted(Hwnd()));
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(frame, ixo_test::ExeDir() + L"\\sidebar_dragged_folder.png"));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Escape"));
  EXPECT_TRUE(PumpUntil([&] { return !View().IsDragActive(); }, 3000)) << "Escape kept the drag";
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  EXPECT_TRUE(ixo_test::WaitForState(insideShown, "the folder to show its bookmark again"));
}

// A closed folder on the hidden sidebar's panel, rested on, opens its
// preview beside the panel's row (right of it, 4 px away, its top 75 px
// above the row's centre); the pointer gone over to the preview keeps it
// and the panel open, and a real click on its page opens that page.
TEST_F(IxoCoordinatorSidebarRepaintTest, AFolderOnThePanelOpensItsPreviewBesideThePanelsRow) {
  const std::string folder = AddFolderShown("https://hotel.test/");
  ASSERT_FALSE(folder.empty());
  IxoShellWindowHosts& hosts = *shell_->hosts();
  HWND panel = HideAndReveal();
  ASSERT_NE(panel, nullptr);
  const RECT row = FolderRow(folder);
  ASSERT_TRUE(Visible(row)) << "the panel lists no folder row";
  RECT onScreen = row;
  MapWindowPoints(panel, nullptr, reinterpret_cast<POINT*>(&onScreen), 2);
  const POINT rest{onScreen.left + 40, (onScreen.top + onScreen.bottom) / 2};
  // Two steps: a pointer already resting at the point would send no move.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At({rest.x - 10, rest.y})));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(rest)));
  FolderPreviewController* controller = nullptr;
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        controller = hosts.folder_preview();
        return controller && controller->IsOpen() && !controller->open()->HitRects().empty();
      },
      "the folder's preview to open from the panel"));
  IxoFolderPreview* preview = controller->open();
  RECT shown{};
  GetWindowRect(preview->Hwnd(), &shown);
  const int dpi = preview->dpi();
  auto scale = [dpi](int v) { return MulDiv(v, dpi, 96); };
  MONITORINFO monitor{sizeof(monitor)};
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromRect(&onScreen, MONITOR_DEFAULTTONEAREST), &monitor));
  const RECT& work = monitor.rcWork;
  const int height = scale(57 + 44);
  const int low = work.top + scale(4);
  const int top = std::clamp<int>((onScreen.top + onScreen.bottom) / 2 - scale(75), low,
                                  std::max<int>(low, work.bottom - height - scale(4)));
  EXPECT_EQ(shown.left, onScreen.right + scale(4)) << "the preview lies at " << Text(shown)
                                                  << ", the panel's row at " << Text(onScreen);
  EXPECT_EQ(shown.top, top) << Text(shown);
  EXPECT_EQ(shown.bottom - shown.top, height) << Text(shown);

  // Over the preview, off the panel: both stay.
  RECT panelRect{};
  GetWindowRect(panel, &panelRect);
  const HitRect& hotel = preview->HitRects().front();
  POINT page{(hotel.bounds.left + hotel.bounds.right) / 2,
             (hotel.bounds.top + hotel.bounds.bottom) / 2};
  ClientToScreen(preview->Hwnd(), &page);
  ASSERT_GT(page.x, panelRect.right) << "the preview's row lies on the panel";
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(page)));
  ASSERT_TRUE(ixo_test::PastFolderPreviewLeaveDelay(*controller));
  ASSERT_TRUE(controller->IsOpen()) << "the preview closed with the pointer on it";
  EXPECT_TRUE(hosts.floating().revealed()) << "the panel left while its preview is open";
  ASSERT_TRUE(ixo_test::WaitForPainted(preview->Hwnd()));
  RECT area{};
  GetWindowRect(Hwnd(), &area);
  UnionRect(&area, &area, &shown);
  ixo_test::SaveScreenAreaPng(area, nullptr,
                              ixo_test::ExeDir() + L"\\coordinator_floating_folder_preview.png");

  ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
  EXPECT_TRUE(ixo_test::WaitForState(
      [&] {
        for (const auto& tab : Engine().tabs) {
          if (tab.url == "https://hotel.test/") return true;
        }
        return false;
      },
      "the picked page to open in a tab"));
  EXPECT_TRUE(ixo_test::WaitForState([&] { return !controller->IsOpen(); },
                                     "the preview to close with the pick"));
}

// The split a drop onto the page would join is read as the pointer comes
// over the page, and holds while it stays there: a split the engine makes or
// ends meanwhile changes neither the cards' kind nor the hover text, only
// the zone under the pointer follows it.
TEST_F(IxoCoordinatorSidebarRepaintTest, TheSplitReadOnComingOverThePageHoldsWhileThePointerStays) {
  const TabId second = OpenTab("https://second.example/");
  const TabId third = OpenTab("https://third.example/");
  const TabId first = FirstTab();
  ASSERT_TRUE(engine_->ActivateTab(window_, first));
  auto clientSees = [&](const std::function<bool(const ixo_framework::WindowSnapshotTab&)>& is) {
    return PumpUntil([&] {
      const auto* snapshot = coordinator_->window_cache().Find(window_);
      if (!snapshot) return false;
      for (const auto& tab : snapshot->tabs) {
        if (tab.tab_id == first) return is(tab);
      }
      return false;
    }, 3000);
  };
  const struct {
    const char* name;
    bool splitBefore;
    // Where along the page's width the pointer comes over it, then moves to.
    double enter, move;
    int enterZone;
    std::wstring enterLabel;
    int movedZone;
    std::wstring movedLabel;
  } cases[] = {
      {"a split made while over the page", false, 1.0 / 6, 5.0 / 6, kSplitZoneLeft,
       L"Split left", kSplitZoneRight, L"Split right"},
      {"a split ended while over the page", true, 1.0 / 4, 3.0 / 4, kSplitZonePane,
       I18nString("browser.splitDropHint.leftHalf"), kSplitZonePane,
       I18nString("browser.splitDropHint.rightHalf")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    while (!Engine().splits.empty()) {
      ASSERT_TRUE(engine_->RemoveSplit(window_, Engine().splits.front().id.c_str()));
    }
    if (c.splitBefore) {
      ASSERT_NE(engine_->CreateSplit(window_, first, third, "vertical"), nullptr);
    }
    ASSERT_TRUE(engine_->ActivateTab(window_, first));
    ASSERT_TRUE(clientSees([&](const auto& tab) {
      return tab.active && tab.split_id.empty() != c.splitBefore;
    })) << "the client sees the first tab active, in a split or not";
    int row = -1;
    ASSERT_TRUE(PumpUntil([&] { return (row = RowOf(second)) >= 0; }, 3000));
    const POINT press = Screen(Middle(View().TabRows()[row].rect));
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(press) + L" mousedown 1"));
    ASSERT_TRUE(PumpUntil([&] { return View().PressDragPending(); }, 3000));
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At({press.x, press.y - 12})));
    ASSERT_TRUE(PumpUntil([&] { return View().IsDragActive(); }, 3000));

    RECT content = shell_->hosts()->ComputeLayout(false).content;
    MapWindowPoints(Hwnd(), nullptr, reinterpret_cast<POINT*>(&content), 2);
    const int width = content.right - content.left;
    const int y = (content.top + content.bottom) / 2;
    std::wstring label;
    auto zone = [&] { return SidebarDragSplitZone(&View(), &label); };
    const POINT enter{content.left + static_cast<LONG>(width * c.enter), y};
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At({enter.x - 10, y}) + L" mousemove " +
                                     At(enter)));
    EXPECT_TRUE(PumpUntil([&] { return zone() == c.enterZone && label == c.enterLabel; }, 3000))
        << "coming over the page: zone " << zone() << ", " << WideToUtf8(label);

    if (c.splitBefore) {
      ASSERT_FALSE(Engine().splits.empty());
      ASSERT_TRUE(engine_->RemoveSplit(window_, Engine().splits.front().id.c_str()));
    } else {
      ASSERT_NE(engine_->CreateSplit(window_, first, third, "vertical"), nullptr);
    }
    ASSERT_TRUE(clientSees([&](const auto& tab) { return tab.split_id.empty() == c.splitBefore; }))
        << "the client sees the split change";
    const POINT moved{content.left + static_cast<LONG>(width * c.move), y};
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(moved)));
    int now = 0;
    EXPECT_TRUE(PumpUntil([&] { return (now = zone()) != c.enterZone || label != c.enterLabel; },
                          3000))
        << "the move changed nothing: " << WideToUtf8(label);
    EXPECT_EQ(now, c.movedZone);
    EXPECT_EQ(WideToUtf8(label), WideToUtf8(c.movedLabel));

    ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
    ASSERT_TRUE(PumpUntil([&] { return !View().HasDragSession(); }, 3000));
  }
}

// The window's own active tab dragged over its page shows the card of the
// new tab a split would open beside it, filled with the popover surface
// (the menus' and popovers' colour), not the sidebar's panel colour.
TEST_F(IxoCoordinatorSidebarRepaintTest, TheActiveTabOverThePageShowsTheNewTabCardOnThePopoverSurface) {
  const TabId first = FirstTab();
  ASSERT_TRUE(WaitForActiveRow(first));
  IxoPalette palette;
  shell_->CurrentPalette(&palette);
  ASSERT_NE(palette.popupBackground, palette.surface) << "the two colours cannot be told apart";
  const POINT press = Screen(Middle(View().TabRows()[RowOf(first)].rect));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(press) + L" mousedown 1"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return View().PressDragPending(); }, "the press"));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At({press.x, press.y - 12})));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return View().IsDragActive(); }, "the drag"));
  RECT content = shell_->hosts()->ComputeLayout(false).content;
  MapWindowPoints(Hwnd(), nullptr, reinterpret_cast<POINT*>(&content), 2);
  const POINT over = Middle(content);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At({over.x - 10, over.y}) + L" mousemove " +
                                   At(over)));
  const bool shown = ixo_test::WaitForState([] { return DragImageModeForTesting() == 3; },
                                            "the new-tab card over the page");
  const PixelImage card = DragImageNewTabCardForTesting();
  if (shown) {
    RECT area{};
    GetWindowRect(DragImageWindowForTesting(), &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                            ixo_test::ExeDir() + L"\\new-tab-drag-card.png"));
  }
  // Let go where it was taken: nothing moves.
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(press) + L" mouseup 1"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return !View().HasDragSession(); }, "the drag's end"));
  ASSERT_TRUE(shown);
  ASSERT_EQ(card.width, shell_->hosts()->sidebar_host().Scale(220));
  ASSERT_EQ(card.bytes.size(), static_cast<size_t>(card.width) * card.height * 4);
  // Left of the icon and the title, inside the rounded edge.
  const size_t at =
      (static_cast<size_t>(card.height / 2) * card.width + card.width / 10) * 4;
  EXPECT_EQ(card.bytes[at + 3], 255);
  EXPECT_EQ(RGB(card.bytes[at + 2], card.bytes[at + 1], card.bytes[at]), palette.popupBackground);
}

// A press on a pinned tile opens its page at once, in front. Dragged on
// onto the page's left card, the entry splits with the page the window
// showed when the button went down, not with its own tab the press brought
// to the front (which would split it with a second copy of itself).
TEST_F(IxoCoordinatorSidebarRepaintTest, APinnedTileDraggedOntoThePageSplitsWithThePageItWasPressedOver) {
  const TabId shown = OpenTab("https://page.example/");
  ASSERT_TRUE(WaitForActiveRow(shown));
  const std::string pin =
      coordinator_->saved_rows().AddPinnedToSpace(space_, "Docs", "https://docs.example/");
  ASSERT_FALSE(pin.empty());
  shell_->InvalidateModel();
  auto tile = [&]() -> const SidebarItemRow* {
    for (const SidebarItemRow& row : View().PinnedTiles()) {
      if (row.itemId == pin && Visible(row.rect)) return &row;
    }
    return nullptr;
  };
  ASSERT_TRUE(ixo_test::WaitForState([&] { return tile() != nullptr; }, "the pinned tile"));
  ASSERT_TRUE(Settled());
  ASSERT_FALSE(tile()->liveTab) << "the entry has no tab before the press";
  const size_t tabs = Engine().tabs.size();

  const POINT press = Screen(Middle(tile()->rect));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(press) + L" mousedown 1"));
  ASSERT_TRUE(PumpUntil([&] { return View().PressDragPending(); }, 3000));
  // The entry's page is open and in front, and the sidebar knows it, before
  // the pointer moves on.
  TabId opened = 0;
  ASSERT_TRUE(PumpUntil(
      [&] {
        const auto* row = tile();
        opened = row && row->liveTab ? row->tabId : 0;
        return opened > 0 && View().ActiveTabId() == opened;
      },
      3000))
      << "the press did not bring the entry's tab to the front";
  ASSERT_EQ(Engine().tabs.size(), tabs + 1);

  RECT content = shell_->hosts()->ComputeLayout(false).content;
  MapWindowPoints(Hwnd(), nullptr, reinterpret_cast<POINT*>(&content), 2);
  const POINT left{content.left + (content.right - content.left) / 6,
                   (content.top + content.bottom) / 2};
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At({press.x, press.y + 12})));
  ASSERT_TRUE(PumpUntil([&] { return View().IsDragActive(); }, 3000));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At({left.x - 10, left.y}) + L" mousemove " +
                                   At(left)));
  std::wstring label;
  ASSERT_TRUE(PumpUntil(
      [&] { return SidebarDragSplitZone(&View(), &label) == kSplitZoneLeft; }, 3000))
      << "the left card never took the pointer: " << WideToUtf8(label);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return !View().HasDragSession(); }, 3000));
  ASSERT_TRUE(PumpUntil([&] { return !Engine().splits.empty(); }, 5000)) << "the drop made no split";
  EXPECT_EQ(Engine().splits.front().panes, (std::vector<TabId>{opened, shown}))
      << "the entry did not split with the page it was pressed over";
  EXPECT_EQ(Engine().tabs.size(), tabs + 1) << "the drop opened the entry a second time";
}

// The client area's pixels as the screen shows them, top row first.
std::vector<uint32_t> ClientPixels(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
  return ixo_test::ScreenAreaPixels(client);
}

// The other windows of this thread shown over `hwnd`, in its client coordinates
// (the row's hover card comes up on its own timer).
std::vector<RECT> CoveredBy(HWND hwnd) {
  struct Walk {
    HWND shell;
    std::vector<RECT> rects;
  } walk{hwnd, {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM lp) -> BOOL {
        auto* walk = reinterpret_cast<Walk*>(lp);
        RECT r{};
        if (w != walk->shell && IsWindowVisible(w) && GetWindowRect(w, &r)) {
          MapWindowPoints(nullptr, walk->shell, reinterpret_cast<POINT*>(&r), 2);
          walk->rects.push_back(r);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walk));
  return walk.rects;
}

// The windows shown above `hwnd`, in its client coordinates.
std::vector<RECT> Above(HWND hwnd) {
  std::vector<RECT> above;
  for (HWND w = GetWindow(hwnd, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
    RECT r{};
    if (IsWindowVisible(w) && GetWindowRect(w, &r)) {
      MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
      above.push_back(r);
    }
  }
  return above;
}

// Where two captures of a `width`-wide area first differ, as "x,y"; empty when
// alike. Only points inside `within` (when given) and outside `covered` count.
std::string FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                            int width, const RECT* within = nullptr,
                            const std::vector<RECT>& covered = {}) {
  if (a.size() != b.size()) return "sizes differ";
  for (size_t i = 0; i < a.size(); ++i) {
    const POINT p{static_cast<LONG>(i % width), static_cast<LONG>(i / width)};
    if (within && !PtInRect(within, p)) continue;
    bool hidden = false;
    for (const RECT& r : covered) hidden = hidden || PtInRect(&r, p);
    if (hidden) continue;
    if (a[i] != b[i]) return std::to_string(p.x) + "," + std::to_string(p.y);
  }
  return {};
}

// The pointer moving onto another tab row repaints only what the hover
// changed; what that leaves on screen is what a repaint of the whole window
// draws.
TEST_F(IxoCoordinatorSidebarRepaintTest, AHoverRepaintLeavesWhatAFullRepaintDraws) {
  for (int i = 0; i < 5; ++i) OpenTab("https://tab" + std::to_string(i) + ".example/");
  RECT client{};
  GetClientRect(Hwnd(), &client);
  // The pointer rests off the rows, then moves onto one; the window invalidates the rest itself.
  const RECT row = RestOffTheRows();
  ASSERT_TRUE(Visible(row));
  const std::vector<uint32_t> resting = ClientPixels(Hwnd());
  ASSERT_TRUE(PointAt(Screen(Middle(row)), true));
  const std::vector<uint32_t> partial = ClientPixels(Hwnd());
  RECT area{};
  GetWindowRect(Hwnd(), &area);
  EXPECT_TRUE(
      ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\hover_partial.png"));
  EXPECT_FALSE(FirstDifference(resting, partial, client.right, &row).empty())
      << "the hovered row is drawn highlighted";
  RepaintWhole();
  const std::vector<uint32_t> full = ClientPixels(Hwnd());
  const std::vector<RECT> covered = CoveredBy(Hwnd());
  EXPECT_TRUE(
      ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\hover_full.png"));
  EXPECT_EQ(FirstDifference(partial, full, client.right, nullptr, covered), "")
      << "the partial repaint differs from the full one there";
}

// With more tabs and bookmarks than the sidebar holds, every row it shows is
// drawn, the first and last of the scrolled tab list and the bookmark row the
// upper region cuts off among them; the pointer moving onto each of them, and
// onto a Space's pip, repaints only there, and the screen then holds what a
// repaint of the whole window draws.
TEST_F(IxoCoordinatorSidebarRepaintTest, AmongMoreRowsThanShowEachHoverLeavesWhatAFullRepaintDraws) {
  IxoSpaceManager* manager = coordinator_->services().space_manager().manager();
  IxoSpace side;
  side.name = "Side";
  side.profileId = "Profile 2";
  ASSERT_FALSE(manager->AddRestoredSpace(side).empty());
  std::string error;
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(engine_->RunControlCommand(R"({"cmd":"openTab","window":)" +
                                               std::to_string(window_) + R"(,"title":"Tab )" +
                                               std::to_string(i) + R"(","url":"https://tab)" +
                                               std::to_string(i) + R"(.example/"})",
                                           &error))
        << error;
  }
  const size_t marks = View().BookmarkRows().size();
  for (int i = 0; i < 30; ++i) {
    coordinator_->saved_rows().AddBookmarkToWindow(shell_->shell_id(), "", "Saved " + std::to_string(i),
                                      "https://saved" + std::to_string(i) + ".example/");
  }
  shell_->InvalidateModel();
  WaitForAllRows(marks + 30);
  // A window height at which the upper region's viewport cuts a bookmark row.
  auto cutRow = [&]() -> RECT {
    const auto& rows = View().BookmarkRows();
    LONG tallest = 0;
    for (const SidebarItemRow& row : rows) tallest = std::max(tallest, row.rect.bottom - row.rect.top);
    for (const SidebarItemRow& row : rows) {
      const LONG height = row.rect.bottom - row.rect.top;
      if (height >= 12 && height < tallest - 8) return row.rect;
    }
    return RECT{};
  };
  for (int height = 700; height < 760 && !Visible(cutRow()); height += 3) {
    SetWindowPos(Hwnd(), HWND_TOP, 20, 20, 1100, height, SWP_SHOWWINDOW);
    ASSERT_TRUE(Settled());
  }
  const RECT cut = cutRow();
  ASSERT_TRUE(Visible(cut)) << "no height cut a bookmark row";
  RestOffTheRows();
  RECT client{};
  GetClientRect(Hwnd(), &client);

  // The rows laid out on screen, and among them the ones a hover goes to.
  std::vector<RECT> tabs, bookmarks;
  RECT lastTab{};  // the last shown row a hover changes (the active one looks the same)
  for (const SidebarTabRow& row : View().TabRows()) {
    if (!Visible(row.rect)) continue;
    tabs.push_back(row.rect);
    if (!row.active) lastTab = row.rect;
  }
  for (const SidebarItemRow& row : View().BookmarkRows()) {
    if (Visible(row.rect)) bookmarks.push_back(row.rect);
  }
  ASSERT_GE(tabs.size(), 3u);
  ASSERT_LT(tabs.size(), View().TabRows().size()) << "the tab list scrolls";
  ASSERT_GE(bookmarks.size(), 2u);
  ASSERT_LT(bookmarks.size(), View().BookmarkRows().size()) << "the upper region scrolls";
  // The rows before the first shown tab row have scrolled away.
  ASSERT_FALSE(Visible(View().TabRows().front().rect));

  for (const std::vector<RECT>* list : {&tabs, &bookmarks}) {
    LONG tallest = 0;
    for (const RECT& row : *list) tallest = std::max(tallest, row.bottom - row.top);
    for (const RECT& row : *list) {
      // A row the viewport cuts may show no more than its fill.
      if (row.bottom - row.top < tallest) continue;
      SCOPED_TRACE(Text(row));
      const POINT corner = Screen({row.left, row.top});
      HDC dc = GetDC(nullptr);
      const COLORREF background = GetPixel(dc, corner.x, corner.y);
      ReleaseDC(nullptr, dc);
      const POINT from = Screen({row.left, row.top});
      const POINT to = Screen({row.right, row.bottom});
      EXPECT_GT(InkIn(RECT{from.x, from.y, to.x, to.y}, background), 20) << "the row is drawn";
    }
  }

  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  RECT pip{};
  for (const SpacePip& p : strip->pips()) {
    if (!p.presented && Visible(p.rect)) pip = p.rect;
  }
  ASSERT_TRUE(Visible(pip)) << "a pip of the other Space";
  const struct {
    const char* what;
    RECT target;
    int kind;  // what the window takes as hot there
  } hovers[] = {
      {"the first tab row shown", tabs.front(), kSidebarElementTabRow},
      {"the last tab row shown", lastTab, kSidebarElementTabRow},
      {"the first bookmark row shown", bookmarks.front(), kSidebarElementBookmarkRow},
      {"the bookmark row the upper region cuts off", cut, kSidebarElementBookmarkRow},
      {"a Space's pip", pip, kHoverPip},
  };
  for (const auto& h : hovers) {
    SCOPED_TRACE(h.what);
    RestOffTheRows();
    const std::vector<uint32_t> resting = ClientPixels(Hwnd());
    // Near the left end, clear of the show-active-tab button over the list's end.
    const POINT at{std::min<LONG>(h.target.left + 24, Middle(h.target).x), Middle(h.target).y};
    ASSERT_TRUE(PointAt(Screen(at), true));
    EXPECT_EQ(shell_->hosts()->hover().kind, h.kind) << "the hot element under the pointer";
    const std::vector<uint32_t> partial = ClientPixels(Hwnd());
    EXPECT_FALSE(FirstDifference(resting, partial, client.right, &h.target).empty())
        << "the hovered item is drawn highlighted";
    RepaintWhole();
    const std::vector<uint32_t> full = ClientPixels(Hwnd());
    EXPECT_EQ(FirstDifference(partial, full, client.right, nullptr, CoveredBy(Hwnd())), "")
        << "the partial repaint differs from the full one there";
  }
  RECT area{};
  GetWindowRect(Hwnd(), &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\many_rows_hover.png"));
}

// A tab whose title the engine changes shows the new title in its row, in
// the sidebar and with the tabs across the top; the window repaints that row
// and the screen then holds what a repaint of the whole window draws.
TEST_F(IxoCoordinatorSidebarRepaintTest, ARenamedTabsRowShowsItsNewTitle) {
  for (int i = 0; i < 3; ++i) OpenTab("https://tab" + std::to_string(i) + ".example/");
  const struct {
    int mode;
    const char* title;
    const wchar_t* png;
  } layouts[] = {
      {kIxoShellLayoutBalanced, "Quarterly plan", L"renamed_row.png"},
      {kIxoShellLayoutComfortable, "Yearly review", L"renamed_row_across.png"},
  };
  for (const auto& l : layouts) {
    SCOPED_TRACE(l.title);
    coordinator_->settings_controller().shell_preferences().SetLayoutMode(l.mode);
    WaitForLayoutMode(l.mode);
    const TabId tab = Engine().tabs[2].id;
    ASSERT_NE(Engine().tabs[Engine().active].id, tab) << "a tab that is not active";
    RepaintWhole();
    ASSERT_GE(RowOf(tab), 0);
    const RECT row = View().TabRows()[RowOf(tab)].rect;
    RECT client{};
    GetClientRect(Hwnd(), &client);
    const std::vector<uint32_t> before = ClientPixels(Hwnd());
    std::string error;
    ASSERT_TRUE(engine_->RunControlCommand(R"({"cmd":"setTabTitle","window":)" +
                                               std::to_string(window_) + R"(,"tab":)" +
                                               std::to_string(tab) + R"(,"title":")" + l.title +
                                               R"("})",
                                           &error))
        << error;
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          const int at = RowOf(tab);
          return at >= 0 && !View().TabRows()[at].panes.empty() &&
                 View().TabRows()[at].panes[0].title == Utf8ToWide(l.title);
        },
        std::string("the row to show the title \"") + l.title + "\""));
    ASSERT_TRUE(Settled());
    const int index = RowOf(tab);
    ASSERT_GE(index, 0);
    ASSERT_FALSE(View().TabRows()[index].panes.empty());
    EXPECT_EQ(View().TabRows()[index].panes[0].title, Utf8ToWide(l.title));
    const std::vector<uint32_t> after = ClientPixels(Hwnd());
    RECT area{};
    GetWindowRect(Hwnd(), &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + l.png));
    EXPECT_FALSE(FirstDifference(before, after, client.right, &row).empty())
        << "the row is drawn again with its new title";
    RepaintWhole();
    const std::vector<uint32_t> full = ClientPixels(Hwnd());
    EXPECT_EQ(FirstDifference(after, full, client.right, nullptr, Above(Hwnd())), "")
        << "the window shows what a full repaint draws";
  }
}

// The address field is an edit control: each question about its text is a
// message to it. Records whether one came from inside the shell window's
// own paint (not from input the paint happened to let through).
struct FieldQuestions {
  WNDPROC field = nullptr;
  WNDPROC shell = nullptr;
  std::vector<UINT> shell_messages;  // the shell's messages being handled, innermost last
  bool asked = false;
};
FieldQuestions g_field_questions;

LRESULT CALLBACK RecordingFieldProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  const std::vector<UINT>& in = g_field_questions.shell_messages;
  if ((msg == WM_GETTEXTLENGTH || msg == WM_GETTEXT) && !in.empty() && in.back() == WM_PAINT) {
    g_field_questions.asked = true;
  }
  return CallWindowProcW(g_field_questions.field, hwnd, msg, wp, lp);
}

LRESULT CALLBACK RecordingShellProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  g_field_questions.shell_messages.push_back(msg);
  const LRESULT result = CallWindowProcW(g_field_questions.shell, hwnd, msg, wp, lp);
  g_field_questions.shell_messages.pop_back();
  return result;
}

// Delivers everything but paints until `done`, so what the next paint does
// is its own; a failure naming `what` when it has not come within the wait.
::testing::AssertionResult PumpAllButPaintUntil(const std::function<bool()>& done,
                                                const std::string& what) {
  const ixo_test::WaitingFor waiting(what, std::source_location::current());
  const ULONGLONG until = GetTickCount64() + ixo_test::kStateWaitMs;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, WM_PAINT - 1, PM_REMOVE) ||
           PeekMessageW(&msg, nullptr, WM_PAINT + 1, 0xFFFF, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return ::testing::AssertionSuccess();
    if (GetTickCount64() >= until) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT & ~QS_PAINT);
  }
  return ::testing::AssertionFailure()
         << "waited " << ixo_test::kStateWaitMs << " ms for " << what;
}

// A hover repaint of a tab row leaves the address field as it is and asks
// it nothing; once the user clicks into the field, the repaint there draws
// the focused field as a repaint of the whole window does.
TEST_F(IxoCoordinatorSidebarRepaintTest, AHoverRepaintAwayFromTheAddressFieldAsksItNothing) {
  for (int i = 0; i < 4; ++i) OpenTab("https://tab" + std::to_string(i) + ".example/");
  IxoOmniboxSessionAccess* session = shell_->omnibox_session();
  ASSERT_NE(session, nullptr);
  HWND field = session->MainField();
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(Visible(shell_->hosts()->ComputeLayout(false).pageIcon))
      << "the page icon shows, so the layout follows the field's focus and text";
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const RECT row = RestOffTheRows();
  ASSERT_TRUE(Visible(row));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(Screen(Middle(row)))));
  ASSERT_TRUE(PumpAllButPaintUntil(
      [&] {
        const HoverTarget& hover = shell_->hosts()->hover();
        return hover.kind != kHoverNone &&
               (HIWORD(GetQueueStatus(QS_INPUT | QS_POSTMESSAGE)) & (QS_INPUT | QS_POSTMESSAGE)) == 0;
      },
      "the hover of the row under the pointer, its input handled"));
  RECT update{};
  ASSERT_TRUE(GetUpdateRect(Hwnd(), &update, FALSE)) << "the hover asks for a repaint";
  g_field_questions = FieldQuestions{};
  g_field_questions.field = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingFieldProc)));
  g_field_questions.shell = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(Hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingShellProc)));
  RedrawWindow(Hwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_NOCHILDREN);
  SetWindowLongPtrW(Hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_field_questions.shell));
  SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_field_questions.field));
  EXPECT_FALSE(g_field_questions.asked) << "the row's repaint asked the address field";

  RECT box{};
  GetWindowRect(field, &box);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(Middle(box)) + L" click 1"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return EditingAddress(); },
                                     "the address field to take the focus"));
  ASSERT_TRUE(Settled());
  ASSERT_TRUE(EditingAddress());
  const std::vector<uint32_t> partial = ClientPixels(Hwnd());
  RECT area{};
  GetWindowRect(Hwnd(), &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\address_field_focused.png"));
  RepaintWhole();
  const std::vector<uint32_t> full = ClientPixels(Hwnd());
  EXPECT_EQ(FirstDifference(partial, full, client.right, nullptr, CoveredBy(Hwnd())), "")
      << "the focused field's repaint differs from a whole one";
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Escape"));
}

// The window keeps what it read of the address field between paints; each
// new page's address and the user's editing give it the field's text anew.
TEST_F(IxoCoordinatorSidebarRepaintTest, TheAddressFieldsTextIsReadAgainWhenItChanges) {
  IxoOmniboxSessionAccess* session = shell_->omnibox_session();
  ASSERT_NE(session, nullptr);
  HWND field = session->MainField();
  ASSERT_NE(field, nullptr);
  auto text = [&] {
    wchar_t buffer[1024] = {};
    GetWindowTextW(field, buffer, 1024);
    return std::wstring(buffer);
  };
  EXPECT_EQ(shell_->AddressFieldText(), text());
  for (const char* url : {"https://second.example/report", "https://third.example/plan"}) {
    SCOPED_TRACE(url);
    const std::wstring before = text();
    engine_->NavigateForTesting(window_, url);
    EXPECT_TRUE(PumpUntil([&] { return text() != before; }, 3000)) << "the field shows the page";
    EXPECT_EQ(shell_->AddressFieldText(), text()) << "the new page's address";
  }
  // The user edits the address with real clicks and keys, then gives up.
  RECT box{};
  GetWindowRect(field, &box);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(Middle(box)) + L" click 1"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return EditingAddress(); },
                                     "the address field to take the focus"));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+a"));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"type --delay 30 'quarterly notes'"));
  // The keys go to the edit that has the focus, which may be the popup's.
  auto typed = [] {
    wchar_t buffer[1024] = {};
    if (HWND focus = GetFocus()) GetWindowTextW(focus, buffer, 1024);
    return std::wstring(buffer);
  };
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return typed().find(L"quarterly notes") != std::wstring::npos; },
      "the typed address in the edit with the focus"))
      << "it holds \"" << WideToUtf8(typed()) << "\"";
  ASSERT_TRUE(Settled());
  RECT window{};
  GetWindowRect(Hwnd(), &window);
  ixo_test::SaveScreenAreaPng(window, nullptr,
                              ixo_test::ExeDir() + L"\\address_field_typed.png");
  EXPECT_EQ(shell_->AddressFieldText(), text()) << "while editing";
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Escape Escape"));
  ASSERT_TRUE(Settled());
  EXPECT_EQ(shell_->AddressFieldText(), text()) << "after Escape";
}


// Another window moving over the shell uncovers it a small piece at a time,
// and each piece repaints on its own. Pieces of odd sizes cut across every
// part of the window (the toolbar's buttons, the avatar, the caption buttons,
// the page's header, the sidebar's two lists and their scroll thumbs, the
// tabs across the top); together they draw what a repaint of the whole
// window draws, over a screen wiped first. The pointer rests on a tab row
// and on a bookmark row (each holds its list's thumb shown) and off the rows.
TEST_F(IxoCoordinatorSidebarRepaintTest, RepaintsOfSmallPiecesAddUpToAWholeRepaint) {
  std::string error;
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(engine_->RunControlCommand(R"({"cmd":"openTab","window":)" +
                                               std::to_string(window_) + R"(,"title":"Piece )" +
                                               std::to_string(i) + R"(","url":"https://piece)" +
                                               std::to_string(i) + R"(.example/"})",
                                           &error))
        << error;
  }
  const size_t marks = View().BookmarkRows().size();
  for (int i = 0; i < 25; ++i) {
    coordinator_->saved_rows().AddBookmarkToWindow(shell_->shell_id(), "", "Kept " + std::to_string(i),
                                      "https://kept" + std::to_string(i) + ".example/");
  }
  shell_->InvalidateModel();
  WaitForAllRows(marks + 25);
  auto shownRow = [](const auto& rows) {
    for (const auto& row : rows) {
      if (Visible(row.rect) && !row.active) return row.rect;
    }
    return RECT{};
  };
  const struct {
    const char* what;
    int mode;
    int rest;  // 0 off the rows, 1 on a tab row, 2 on a bookmark row
    const wchar_t* png;
  } cases[] = {
      {"sidebar, pointer on a tab row", kIxoShellLayoutBalanced, 1, L"pieces_on_tab.png"},
      {"sidebar, pointer on a bookmark row", kIxoShellLayoutBalanced, 2,
       L"pieces_on_bookmark.png"},
      {"tabs across the top", kIxoShellLayoutComfortable, 0, L"pieces_across.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    coordinator_->settings_controller().shell_preferences().SetLayoutMode(c.mode);
    WaitForLayoutMode(c.mode);
    RestOffTheRows();
    RECT client{};
    GetClientRect(Hwnd(), &client);
    if (c.rest != 0) {
      const RECT row = c.rest == 1 ? shownRow(View().TabRows()) : shownRow(View().BookmarkRows());
      ASSERT_TRUE(Visible(row)) << "a row to rest on";
      const POINT at{std::min<LONG>(row.left + 24, Middle(row).x), Middle(row).y};
      ASSERT_TRUE(PointAt(Screen(at), true));
    }
    // The screen's copy of the window wiped, so only what the pieces draw stays.
    HDC dc = GetDC(Hwnd());
    HBRUSH wipe = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(dc, &client, wipe);
    DeleteObject(wipe);
    ReleaseDC(Hwnd(), dc);
    for (LONG y = 0; y < client.bottom; y += 23) {
      for (LONG x = 0; x < client.right; x += 37) {
        const RECT piece{x, y, std::min<LONG>(x + 37, client.right),
                         std::min<LONG>(y + 23, client.bottom)};
        InvalidateRect(Hwnd(), &piece, FALSE);
        UpdateWindow(Hwnd());
      }
    }
    ASSERT_TRUE(Settled());
    const std::vector<uint32_t> pieces = ClientPixels(Hwnd());
    RECT area{};
    GetWindowRect(Hwnd(), &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + c.png));
    RepaintWhole();
    const std::vector<uint32_t> full = ClientPixels(Hwnd());
    EXPECT_EQ(FirstDifference(pieces, full, client.right, nullptr, CoveredBy(Hwnd())), "")
        << "the pieces differ from a repaint of the whole window there";
  }
}

// While the engine's reports lag its tabs, a tab menu opened with a real right
// click is built from the window the sidebar shows, and its close-below and
// close-others picks close the tabs shown: a tab the engine opened since, and
// a mute it took since, are not in the menu until they are reported. So do a
// split's layout, its change, a bookmark's live address and the tab a
// bookmark opens beside, the layout a split's copy takes, a row's group and a
// group's colour.
TEST_F(IxoCoordinatorSidebarRepaintTest, ATabMenuWhileTheReportsLagIsBuiltFromTheShownTabs) {
  coordinator_->preferences().SetDirectionalTabClosingEnabled(true);
  const TabId first = FirstTab();
  const TabId music = OpenTab("https://music.example/");
  ASSERT_TRUE(engine_->SetTabAudibleForTesting(window_, music, true));
  ASSERT_TRUE(engine_->SetTabMuted(window_, music, false));
  auto cachedTab = [&](TabId tab) { return coordinator_->window_cache().FindTab(window_, tab); };
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return cachedTab(music) && SnapshotTabAudio(*cachedTab(music)) == 1; },
      "the cache to hear the music tab"));
  auto engineHas = [&](TabId tab) {
    for (const auto& t : Engine().tabs) {
      if (t.id == tab) return true;
    }
    return false;
  };
  auto itemOf = [&](const std::string& id) -> const IxoMenuItem* {
    for (const IxoMenuItem& item : shell_->menus()->last_items()) {
      if (item.id == id) return &item;
    }
    return nullptr;
  };
  const std::wstring closeBelow = I18nString("sidebar.tabContextMenu.closeTabsBelow");
  const std::wstring closeOthers = I18nString("contextMenu.closeOtherTabs");
  // What the row's menu reads from the window it was told of.
  enum class Reads { kTabs, kGroup, kSplitState, kSplitCopy, kSplitLayout, kLiveAddress, kActiveTab };
  struct Case {
    const char* name;
    TabId row;            // the tab whose row is right-clicked; 0: the group's header
    const wchar_t* pick;  // empty: the menu is closed unpicked
    Reads reads = Reads::kTabs;
  };
  auto engineSplitOf = [&](TabId tab) -> const ixo_engine::IxoStandInFramework::SplitModel* {
    for (const auto& split : Engine().splits) {
      if (std::find(split.panes.begin(), split.panes.end(), tab) != split.panes.end()) {
        return &split;
      }
    }
    return nullptr;
  };
  auto cachedSplitOf = [&](TabId tab) -> const ixo_framework::WindowSnapshotSplit* {
    const ixo_framework::WindowSnapshot* cached = coordinator_->window_cache().Find(window_);
    const ixo_framework::WindowSnapshotTab* record = cachedTab(tab);
    if (!cached || !record || record->split_id.empty()) return nullptr;
    for (const auto& split : cached->splits) {
      if (split.split_id == record->split_id) return &split;
    }
    return nullptr;
  };
  auto bookmarkRow = [&](const std::string& id) -> const SidebarItemRow* {
    for (const SidebarItemRow& row : View().BookmarkRows()) {
      if (row.itemId == id) return &row;
    }
    return nullptr;
  };
  // Reports flow again until the cache has caught up with what `done` asks.
  auto reportedUntil = [&](const std::function<bool()>& done, const std::string& what) {
    engine_->HoldWindowReportsForTesting(false);
    return ixo_test::WaitForState(done, what);
  };
  const std::wstring toVertical = I18nString("contextMenu.convertToVerticalSplit");
  const std::wstring openAsSplit = I18nString("contextMenu.openAsSplit");
  const std::wstring duplicateSplit = I18nString("contextMenu.duplicateSplit");
  TabId left = 0;
  TabId right = 0;
  std::string saved;
  // The music tab in a group of its own, so its header has a menu too.
  const std::string ids = "[" + std::to_string(music) + "]";
  const char* made = engine_->CreateTabGroup(window_, ids.c_str());
  ASSERT_NE(made, nullptr);
  const std::string group = made;
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return cachedTab(music) && cachedTab(music)->group_token == group &&
                   !View().GroupHeaders().empty(); },
      "the group's header"));
  ASSERT_TRUE(Settled());
  engine_->HoldWindowReportsForTesting(true);
  TabId late = 0;
  engine_->OpenTab(&late, window_, "https://late.example/");
  ASSERT_GT(late, 0);
  ASSERT_TRUE(engine_->SetTabMuted(window_, music, true));
  ASSERT_EQ(cachedTab(late), nullptr);
  // The group's colour as the header shows it, and another the engine took since.
  std::string shownColor;
  for (const auto& g : coordinator_->window_cache().Find(window_)->groups) {
    if (g.group_token == group && g.color < TabGroupColors().size()) {
      shownColor = TabGroupColors()[g.color].name;
    }
  }
  ASSERT_FALSE(shownColor.empty());
  const char* laterColor = shownColor == "red" ? "green" : "red";
  ASSERT_TRUE(engine_->SetTabGroupColor(window_, group.c_str(), laterColor));
  for (const Case& c :
       {Case{"the music row", music, L""}, Case{"the group's header", 0, L""},
        Case{"close below the first row", first, closeBelow.c_str()},
        Case{"close the others of the first row", first, closeOthers.c_str()},
        Case{"the first row grouped since", first, L"", Reads::kGroup},
        Case{"a split turned since", 0, L"", Reads::kSplitState},
        Case{"duplicate a split turned since", 0, duplicateSplit.c_str(), Reads::kSplitCopy},
        Case{"change the layout of a split turned since", 0, toVertical.c_str(),
             Reads::kSplitLayout},
        Case{"a bookmark whose tab went elsewhere since", 0, L"", Reads::kLiveAddress},
        Case{"a bookmark opened beside while another tab took the front", 0, openAsSplit.c_str(),
             Reads::kActiveTab}}) {
    SCOPED_TRACE(c.name);
    if (c.reads == Reads::kGroup) {
      // The row shows no group: its menu offers a new one, not leaving one.
      engine_->HoldWindowReportsForTesting(true);
      const std::string firstIds = "[" + std::to_string(first) + "]";
      const char* grouped = engine_->CreateTabGroup(window_, firstIds.c_str());
      ASSERT_NE(grouped, nullptr);
      const std::string firstGroup = grouped;
      const int row = RowOf(first);
      ASSERT_GE(row, 0);
      EXPECT_FALSE(RightClickAndPick(Screen(Middle(View().TabRows()[row].rect)), L"\x1F"));
      ASSERT_TRUE(ixo_test::WaitForMenusClosed());
      EXPECT_NE(itemOf("tab.newGroup"), nullptr) << "the row shows no group";
      EXPECT_EQ(itemOf("tab.leaveGroup"), nullptr) << "a group the row does not show";
      ASSERT_TRUE(reportedUntil(
          [&] { return cachedTab(first) && cachedTab(first)->group_token == firstGroup; },
          "the cache to hear the first tab's group"));
      ASSERT_TRUE(Settled());
      continue;
    }
    if (c.reads == Reads::kSplitState) {
      // A side-by-side split the cache holds, stacked by the engine since.
      left = OpenTab("https://left.example/");
      right = OpenTab("https://right.example/");
      const char* split = engine_->CreateSplit(window_, left, right, "vertical");
      ASSERT_NE(split, nullptr);
      const std::string splitId = split;
      ASSERT_TRUE(reportedUntil(
          [&] {
            const int row = RowOf(left);
            return cachedSplitOf(left) && cachedSplitOf(left)->layout == 0 && row >= 0 &&
                   View().TabRows()[row].panes.size() == 2;
          },
          "the split's row"));
      ASSERT_TRUE(Settled());
      engine_->HoldWindowReportsForTesting(true);
      ASSERT_TRUE(engine_->UpdateSplit(window_, splitId.c_str(), "horizontal", -1.0));
      ASSERT_EQ(static_cast<int>(engineSplitOf(left)->layout), 1);
    }
    if (c.reads == Reads::kSplitState || c.reads == Reads::kSplitCopy ||
        c.reads == Reads::kSplitLayout) {
      const int row = RowOf(left);
      ASSERT_GE(row, 0);
      const POINT at = Screen(Middle(View().TabRows()[row].rect));
      if (c.reads == Reads::kSplitCopy) {
        // The copy is laid out as the row shows the split: side by side.
        std::set<std::string> before;
        for (const auto& split : Engine().splits) before.insert(split.id);
        ASSERT_TRUE(RightClickAndPick(at, c.pick));
        ASSERT_TRUE(ixo_test::WaitForMenusClosed());
        int copyLayout = -1;
        ASSERT_TRUE(ixo_test::WaitForState(
            [&] {
              for (const auto& split : Engine().splits) {
                if (!before.count(split.id) && split.panes.size() == 2) {
                  copyLayout = split.layout;
                  return true;
                }
              }
              return false;
            },
            "the copy's split"));
        EXPECT_EQ(copyLayout, 0) << "the copy took the layout the engine turned it to since";
        continue;
      }
      if (c.reads == Reads::kSplitState) {
        EXPECT_FALSE(RightClickAndPick(at, L"\x1F"));
        ASSERT_TRUE(ixo_test::WaitForMenusClosed());
        const IxoMenuItem* layout = itemOf("tab.convertSplit");
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->label, toVertical) << "the entry for the layout the row shows";
        continue;
      }
      // The person turns the layout they see: the split ends stacked.
      ASSERT_TRUE(RightClickAndPick(at, c.pick));
      ASSERT_TRUE(ixo_test::WaitForMenusClosed());
      ASSERT_TRUE(ixo_test::WaitForPostedMessages());
      ASSERT_TRUE(reportedUntil(
          [&] {
            return cachedSplitOf(left) && engineSplitOf(left) &&
                   cachedSplitOf(left)->layout == engineSplitOf(left)->layout;
          },
          "the cache to catch up with the split"));
      EXPECT_EQ(static_cast<int>(engineSplitOf(left)->layout), 1);
      continue;
    }
    if (c.reads == Reads::kLiveAddress) {
      // A bookmark opened with a real click, its tab sent elsewhere unreported.
      saved = coordinator_->sidebar_model_host().AddBookmarkToSpace(space_, "", "Saved",
                                                                    "https://saved.example/", false);
      ASSERT_FALSE(saved.empty());
      ASSERT_TRUE(ixo_test::WaitForState([&] { return bookmarkRow(saved) != nullptr; },
                                         "the bookmark's row"));
      ASSERT_TRUE(Settled());
      ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(Screen(Middle(bookmarkRow(saved)->rect))) +
                                       L" click 1"));
      TabId bound = 0;
      ASSERT_TRUE(ixo_test::WaitForState(
          [&] {
            const SidebarItemRow* row = bookmarkRow(saved);
            bound = row && row->active ? row->tabId : 0;
            return bound > 0 && cachedTab(bound) && cachedTab(bound)->tag == saved &&
                   cachedTab(bound)->url == "https://saved.example/";
          },
          "the bookmark open in its tab"));
      ASSERT_TRUE(Settled());
      engine_->HoldWindowReportsForTesting(true);
      engine_->NavigateWindow(window_, "https://later.example/");
      ASSERT_EQ(Engine().tabs[Engine().active].id, bound);
      ASSERT_EQ(Engine().tabs[Engine().active].url, "https://later.example/");
      EXPECT_FALSE(RightClickAndPick(Screen(Middle(bookmarkRow(saved)->rect)), L"\x1F"));
      ASSERT_TRUE(ixo_test::WaitForMenusClosed());
      // The row shows the address it saved, so there is none to replace it with.
      const IxoMenuItem* replace = ItemIn(shell_->menus()->last_items(), "bm.replaceUrl");
      ASSERT_NE(replace, nullptr);
      EXPECT_FALSE(replace->enabled);
      continue;
    }
    if (c.reads == Reads::kActiveTab) {
      const std::string mark = coordinator_->sidebar_model_host().AddBookmarkToSpace(
          space_, "", "Mark", "https://mark.example/", false);
      ASSERT_FALSE(mark.empty());
      ASSERT_TRUE(engine_->ActivateTab(window_, first));
      ASSERT_TRUE(reportedUntil(
          [&] { return bookmarkRow(mark) && cachedTab(first) && cachedTab(first)->active; },
          "the first tab in front and the bookmark's row"));
      ASSERT_TRUE(WaitForActiveRow(first));
      engine_->HoldWindowReportsForTesting(true);
      ASSERT_TRUE(engine_->ActivateTab(window_, late));
      ASSERT_TRUE(RightClickAndPick(Screen(Middle(bookmarkRow(mark)->rect)), c.pick));
      ASSERT_TRUE(ixo_test::WaitForMenusClosed());
      ASSERT_TRUE(ixo_test::WaitForPostedMessages());
      // The bookmark's page goes beside the tab the window showed in front.
      const auto* split = engineSplitOf(first);
      ASSERT_NE(split, nullptr) << "the first tab in a split";
      bool markBeside = false;
      for (const auto& t : Engine().tabs) {
        markBeside = markBeside ||
                     (t.url == "https://mark.example/" &&
                      std::find(split->panes.begin(), split->panes.end(), t.id) != split->panes.end());
      }
      EXPECT_TRUE(markBeside);
      EXPECT_EQ(engineSplitOf(late), nullptr);
      continue;
    }
    POINT at{};
    if (c.row == 0) {
      ASSERT_FALSE(View().GroupHeaders().empty());
      at = Screen(Middle(View().GroupHeaders().front().rect));
    } else {
      const int row = RowOf(c.row);
      ASSERT_GE(row, 0);
      at = Screen(Middle(View().TabRows()[row].rect));
    }
    if (c.row == 0) {
      EXPECT_FALSE(RightClickAndPick(at, L"\x1F"));
      ASSERT_TRUE(ixo_test::WaitForMenusClosed());
      // The group ends the shown tabs.
      const IxoMenuItem* below = itemOf("group.closeAfter");
      ASSERT_NE(below, nullptr);
      EXPECT_FALSE(below->enabled);
      std::string checkedColor;
      for (const IxoMenuItem& item : shell_->menus()->last_items()) {
        for (const IxoMenuItem& choice : item.children) {
          if (choice.id == "group.color" && choice.checked) checkedColor = choice.value;
        }
      }
      EXPECT_EQ(checkedColor, shownColor) << "the colour the header shows is the one ticked";
    } else if (c.pick == closeOthers) {
      // The only other tab shown is the music tab, closed already; the tab
      // not yet reported is not among the others.
      ASSERT_TRUE(RightClickAndPick(at, c.pick));
      ASSERT_TRUE(ixo_test::WaitForMenusClosed());
      engine_->HoldWindowReportsForTesting(false);
      ASSERT_TRUE(ixo_test::WaitForState(
          [&] { return !cachedTab(music) && cachedTab(first) &&
                       (cachedTab(late) != nullptr) == engineHas(late); },
          "the cache to catch up with the engine"));
      EXPECT_TRUE(engineHas(late)) << "the tab not yet reported stays";
      EXPECT_TRUE(engineHas(first));
    } else if (*c.pick) {
      ASSERT_TRUE(RightClickAndPick(at, c.pick));
      ASSERT_TRUE(ixo_test::WaitForMenusClosed());
      ASSERT_TRUE(ixo_test::WaitForState([&] { return !engineHas(music); },
                                         "the music tab shown below to close"));
      EXPECT_TRUE(engineHas(late)) << "the tab not yet reported stays";
      EXPECT_TRUE(engineHas(first));
    } else {
      EXPECT_FALSE(RightClickAndPick(at, L"\x1F"));
      ASSERT_TRUE(ixo_test::WaitForMenusClosed());
      // The sound the sidebar shows, not the mute the engine took since.
      EXPECT_NE(itemOf("tab.mute"), nullptr);
      EXPECT_EQ(itemOf("tab.unmute"), nullptr);
      // The shown tabs end with this one.
      const IxoMenuItem* below = itemOf("tab.closeAfter");
      ASSERT_NE(below, nullptr);
      EXPECT_FALSE(below->enabled);
    }
  }
  engine_->HoldWindowReportsForTesting(false);
}

// Ctrl+H while the engine's reports lag its tabs: a history tab the window
// has not been told of is not the one it goes to, and a history tab closed
// since the last report is not gone to in vain; either way a new history tab
// opens.
TEST_F(IxoCoordinatorSidebarRepaintTest, TheHistoryKeyWhileTheReportsLagGoesByTheShownTabs) {
  const TabId first = FirstTab();
  auto historyTabs = [&] {
    std::vector<TabId> tabs;
    for (const auto& t : Engine().tabs) {
      if (t.url.rfind("chrome://history", 0) == 0) tabs.push_back(t.id);
    }
    return tabs;
  };
  auto cachedHistory = [&] {
    const ixo_framework::WindowSnapshot* cached = coordinator_->window_cache().Find(window_);
    if (!cached) return false;
    return std::any_of(cached->tabs.begin(), cached->tabs.end(), [](const auto& t) {
      return t.url.rfind("chrome://history", 0) == 0;
    });
  };
  struct Case {
    const char* name;
    bool reportedFirst;  // the history tab reaches the cache before the hold
  };
  for (const Case& c : {Case{"a history tab not yet reported", false},
                        Case{"a history tab closed since its report", true}}) {
    SCOPED_TRACE(c.name);
    engine_->HoldWindowReportsForTesting(false);
    for (TabId tab : historyTabs()) engine_->CloseTab(window_, tab);
    ASSERT_TRUE(ixo_test::WaitForState([&] { return !cachedHistory(); },
                                       "the cache to hold no history tab"));
    if (!c.reportedFirst) engine_->HoldWindowReportsForTesting(true);
    TabId history = 0;
    engine_->OpenTab(&history, window_, "chrome://history/");
    ASSERT_GT(history, 0);
    ASSERT_TRUE(engine_->ActivateTab(window_, first));
    if (c.reportedFirst) {
      ASSERT_TRUE(ixo_test::WaitForState(cachedHistory, "the cache to hold the history tab"));
      ASSERT_TRUE(WaitForActiveRow(first));
      engine_->HoldWindowReportsForTesting(true);
      engine_->CloseTab(window_, history);
      ASSERT_TRUE(historyTabs().empty());
    }
    const std::vector<TabId> before = historyTabs();
    SetForegroundWindow(Hwnd());
    ASSERT_TRUE(ixo_test::WaitForForeground(Hwnd()));
    ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+h"));
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] {
          for (TabId tab : historyTabs()) {
            if (std::find(before.begin(), before.end(), tab) == before.end()) return true;
          }
          return false;
        },
        "a new history tab"));
  }
  engine_->HoldWindowReportsForTesting(false);
}

// Tabs visited 1, 2, 3 with real clicks on their rows: the held switcher
// orders its tiles by the visits the window's refreshes saw. When the
// engine's reports lag both clicks, the one report that arrives shows only
// tab 3, so tab 2 keeps the number it got on opening in the background,
// below tab 1's.
TEST_F(IxoCoordinatorSidebarRepaintTest, HeldSwitcherOrdersTilesByTheVisitsTheWindowSaw) {
  struct Case {
    const char* name;
    bool reportsLag;
    int order[3];  // the tiles, as indices of tabs 1, 2, 3
  };
  for (const Case& c : {Case{"each visit reported", false, {2, 1, 0}},
                        Case{"both visits in one late report", true, {2, 0, 1}}}) {
    SCOPED_TRACE(c.name);
    const std::vector<TabId> tabs{FirstTab(), OpenTab("https://two.example/"),
                                  OpenTab("https://three.example/")};
    ASSERT_TRUE(engine_->ActivateTab(window_, tabs[0]));
    ASSERT_TRUE(WaitForActiveRow(tabs[0]));
    ASSERT_TRUE(Settled());
    if (c.reportsLag) engine_->HoldWindowReportsForTesting(true);
    for (size_t i = 1; i < tabs.size(); ++i) {
      const int row = RowOf(tabs[i]);
      ASSERT_GE(row, 0);
      ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " +
                                       At(Screen(Middle(View().TabRows()[row].rect))) +
                                       L" click 1"));
      ASSERT_TRUE(ixo_test::WaitForState(
          [&] { return Engine().tabs[Engine().active].id == tabs[i]; },
          "the engine to bring tab " + std::to_string(tabs[i]) + " forward"));
      if (!c.reportsLag) {
        ASSERT_TRUE(WaitForActiveRow(tabs[i]));
      }
    }
    engine_->HoldWindowReportsForTesting(false);
    ASSERT_TRUE(WaitForActiveRow(tabs[2]));
    SetForegroundWindow(Hwnd());
    ASSERT_TRUE(ixo_test::WaitForForeground(Hwnd()));
    ASSERT_TRUE(ixo_test::RunXdotool(L"keydown ctrl key Tab"));
    const bool shown = ixo_test::WaitForState(
        [] { return OpenTabSwitcher() && OpenTabSwitcher()->shown(); },
        "the held switcher to show");
    std::vector<TabId> tiles;
    if (IxoTabSwitch* open = OpenTabSwitcher()) {
      for (const TabSwitchTile& tile : open->tiles()) tiles.push_back(tile.tabId);
    }
    ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape keyup ctrl"));
    ASSERT_TRUE(ixo_test::WaitForState([] { return OpenTabSwitcher() == nullptr; },
                                       "the switcher to close"));
    ASSERT_TRUE(shown);
    const std::vector<TabId> expected{tabs[c.order[0]], tabs[c.order[1]], tabs[c.order[2]]};
    EXPECT_EQ(tiles, expected);
    EXPECT_EQ(Engine().tabs[Engine().active].id, tabs[2]) << "Escape switched nothing";
    for (size_t i = 1; i < tabs.size(); ++i) ASSERT_TRUE(engine_->CloseTab(window_, tabs[i]));
    ASSERT_TRUE(ixo_test::WaitForState([&] { return RowOf(tabs[1]) < 0 && RowOf(tabs[2]) < 0; },
                                       "the opened tabs' rows to go"));
  }
}

// A real click on the extensions button while the engine's reports lag its
// tabs opens the popover for the tab the window shows in front, not for the
// tab the engine brought forward since.
TEST_F(IxoCoordinatorSidebarRepaintTest, TheExtensionsButtonWhileTheReportsLagOpensForTheShownTab) {
  const TabId first = FirstTab();
  const TabId other = OpenTab("https://other.example/");
  ASSERT_TRUE(engine_->ActivateTab(window_, first));
  ASSERT_TRUE(WaitForActiveRow(first));
  const RECT button = shell_->hosts()->ComputeLayout(false).extensions;
  ASSERT_TRUE(Visible(button)) << Text(button);
  engine_->HoldWindowReportsForTesting(true);
  ASSERT_TRUE(engine_->ActivateTab(window_, other));
  ASSERT_EQ(Engine().tabs[Engine().active].id, other);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(Screen(Middle(button))) + L" click 1"));
  const bool opened = ixo_test::WaitForState(
      [] { return IxoExtensionsPopover::Current() != nullptr; }, "the extensions popover");
  const int64_t target = opened ? IxoExtensionsPopover::Current()->target_id() : 0;
  if (IxoExtensionsPopover* open = IxoExtensionsPopover::Current()) open->Dismiss();
  engine_->HoldWindowReportsForTesting(false);
  ASSERT_TRUE(opened);
  EXPECT_EQ(target, first) << "the popover went to the tab the engine brought forward since";
  ASSERT_TRUE(ixo_test::WaitForState([] { return IxoExtensionsPopover::Current() == nullptr; },
                                     "the popover to close"));
}

// While the engine's reports lag its tabs, "close other tabs" of a
// multi-selection picked with real input closes the other tabs the sidebar
// shows; a tab the engine opened since is not among them.
TEST_F(IxoCoordinatorSidebarRepaintTest, CloseOthersOfASelectionWhileTheReportsLagClosesTheShownTabs) {
  const TabId first = FirstTab();
  const TabId second = OpenTab("https://second.example/");
  const TabId third = OpenTab("https://third.example/");
  ASSERT_TRUE(engine_->ActivateTab(window_, first));
  ASSERT_TRUE(WaitForActiveRow(first));
  auto engineHas = [&](TabId tab) { return EngineTabOf(tab) != nullptr; };
  const int secondRow = RowOf(second);
  ASSERT_GE(secondRow, 0);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " +
                                   At(Screen(Middle(View().TabRows()[secondRow].rect))) +
                                   L" keydown ctrl click 1 keyup ctrl"));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        const SidebarMultiSelection selection = View().MultiSelection();
        return selection.tabRows.size() == 2;
      },
      "the first and second rows selected"));
  ASSERT_TRUE(Settled());
  engine_->HoldWindowReportsForTesting(true);
  TabId late = 0;
  engine_->OpenTab(&late, window_, "https://late.example/");
  ASSERT_GT(late, 0);
  ASSERT_TRUE(engine_->ActivateTab(window_, first));
  const bool picked = RightClickAndPick(
      Screen(Middle(View().TabRows()[RowOf(second)].rect)),
      I18nString("common.tabMultiSelectionContextMenu.closeOtherTabsAction"));
  ASSERT_TRUE(ixo_test::WaitForMenusClosed());
  const bool thirdClosed =
      ixo_test::WaitForState([&] { return !engineHas(third); }, "the third tab to close");
  engine_->HoldWindowReportsForTesting(false);
  ASSERT_TRUE(picked);
  EXPECT_TRUE(thirdClosed);
  EXPECT_TRUE(engineHas(first));
  EXPECT_TRUE(engineHas(second));
  EXPECT_TRUE(engineHas(late)) << "the tab not yet reported was closed as another";
}

// Ctrl+W while the engine's reports lag its tabs closes the tab the window
// shows in front, not the tab the engine brought forward since.
TEST_F(IxoCoordinatorSidebarRepaintTest, CtrlWWhileTheReportsLagClosesTheShownTab) {
  const TabId first = FirstTab();
  const TabId other = OpenTab("https://other.example/");
  ASSERT_TRUE(engine_->ActivateTab(window_, first));
  ASSERT_TRUE(WaitForActiveRow(first));
  engine_->HoldWindowReportsForTesting(true);
  ASSERT_TRUE(engine_->ActivateTab(window_, other));
  ASSERT_EQ(Engine().tabs[Engine().active].id, other);
  SetForegroundWindow(Hwnd());
  ASSERT_TRUE(ixo_test::WaitForForeground(Hwnd()));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+w"));
  const bool closed =
      ixo_test::WaitForState([&] { return EngineTabOf(first) == nullptr; }, "the shown tab to close");
  engine_->HoldWindowReportsForTesting(false);
  EXPECT_TRUE(closed);
  EXPECT_NE(EngineTabOf(other), nullptr) << "the tab the engine brought forward was closed";
}

// A real click on the reader button while the engine's reports lag its tabs
// asks the companion for the reader view of the tab the window shows in
// front, the one the button was offered for, not of the tab the engine
// brought forward since.
TEST_F(IxoCoordinatorSidebarRepaintTest, TheReaderButtonWhileTheReportsLagOpensForTheShownTab) {
  const TabId first = FirstTab();
  const TabId other = OpenTab("https://other.example/");
  ASSERT_TRUE(engine_->ActivateTab(window_, first));
  ASSERT_TRUE(WaitForActiveRow(first));
  const std::string offer = "{\"tabId\":" + std::to_string(first) +
                            ",\"offerable\":true,\"url\":\"" + EngineTabOf(first)->url + "\"}";
  coordinator_->delegate()->OnExtensionMessage(7, std::string(kCompanionExtensionId).c_str(),
                                               "reader.offerable", offer.c_str());
  RECT button{};
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        button = shell_->hosts()->ComputeLayout(false).reader;
        return Visible(button);
      },
      "the reader button"));
  auto openedFor = [&](size_t from) {
    const std::vector<std::string>& events = engine_->events();
    for (size_t i = from; i < events.size(); ++i) {
      const std::string& e = events[i];
      if (e.find("\"extension-message\"") == std::string::npos ||
          e.find("reader.open") == std::string::npos) {
        continue;
      }
      for (TabId tab : {first, other}) {
        if (e.find("tabId\\\":" + std::to_string(tab)) != std::string::npos) return tab;
      }
    }
    return TabId{0};
  };
  // Recorded, not handed to the companion, so the ask itself is seen.
  engine_->SetExtensionMessagesDeliveredForTesting(true);
  const size_t before = engine_->events().size();
  engine_->HoldWindowReportsForTesting(true);
  ASSERT_TRUE(engine_->ActivateTab(window_, other));
  ASSERT_EQ(Engine().tabs[Engine().active].id, other);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(Screen(Middle(button))) + L" click 1"));
  const bool asked =
      ixo_test::WaitForState([&] { return openedFor(before) != 0; }, "the reader view asked for");
  engine_->HoldWindowReportsForTesting(false);
  engine_->SetExtensionMessagesDeliveredForTesting(false);
  ASSERT_TRUE(asked);
  EXPECT_EQ(openedFor(before), first) << "the reader went to the tab the engine brought forward";
}

}  // namespace
}  // namespace ixo_client
