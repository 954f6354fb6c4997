// The row menus of a shell window the coordinator made over the stand-in
// engine: real right clicks on the sidebar's tab rows, pinned tiles and
// bookmark rows open menus whose items follow the engine's tabs (mute state,
// the tabs around the row, the window's groups and current row), and a real
// click on an item changes the engine. Tabs moved into the window land where
// the new-tab preference puts them, and the window names the kind of a tab
// from its sidebar binding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_i18n.h"
#include "ixo_menu.h"
#include "ixo_preferences.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_surface_services.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_space_kinds.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

// One top-level row of an open popup: its label ("-" for a separator) and
// whether it can be chosen.
struct MenuRow {
  std::wstring label;
  bool enabled = true;
};

void PrintTo(const MenuRow& row, std::ostream* os) {
  *os << WideToUtf8(row.label) << (row.enabled ? "" : " (disabled)");
}

std::wstring Shown(const std::wstring& label) { return label.substr(0, label.find(L'\t')); }

// A real right click at a screen point. While its popup is open, its rows
// are read, `png` saved when given, and the row labelled `pick` is clicked for
// real; without one the popup is ended. False when no popup opened.
class RealPopupMenu {
 public:
  bool RightClickAt(const std::wstring& screen, const std::wstring& pick = L"",
                    const std::wstring& png = L"") {
    return ClickAt(screen, 3, pick, png);
  }
  bool ClickAt(const std::wstring& screen, int button, const std::wstring& pick = L"",
               const std::wstring& png = L"") {
    return OpenWith(L"mousemove " + screen + L" click " + std::to_wstring(button), pick, png);
  }
  // The popup opened by real input given as xdotool's arguments (keys too).
  bool OpenWith(const std::wstring& input, const std::wstring& pick = L"",
                const std::wstring& png = L"") {
    seen_.clear();
    pick_ = pick;
    png_ = png;
    opened_ = false;
    finished_ = false;
    // Real input on a loaded machine: the popup and the pick get 15 s each.
    waited_until_ = GetTickCount64() + 15000;
    current_ = this;
    const UINT_PTR poll = SetTimer(nullptr, 0, 100, &RealPopupMenu::Poll);
    if (!ixo_test::RunXdotool(input)) {
      KillTimer(nullptr, poll);
      return false;
    }
    const ULONGLONG until = GetTickCount64() + 40000;
    while (!finished_ && GetTickCount64() < until) {
      ixo_test::PumpMessagesFor(20);
    }
    KillTimer(nullptr, poll);
    EXPECT_TRUE(ixo_test::WaitForMenusClosed());
    current_ = nullptr;
    return opened_;
  }
  const std::vector<MenuRow>& seen() const { return seen_; }
  // Where the last popup showed, in screen coordinates.
  const RECT& shown() const { return shown_; }
  // Run once inside the popup's own loop, as soon as it shows, before its
  // rows are read.
  void set_while_open(std::function<void()> step) { while_open_ = std::move(step); }
  const MenuRow* Seen(const std::wstring& label) const {
    for (const MenuRow& row : seen_) {
      if (row.label == Shown(label)) return &row;
    }
    return nullptr;
  }

 private:
  // Timer of the test's thread; it fires inside the popup's modal loop too.
  static void CALLBACK Poll(HWND, UINT, UINT_PTR, DWORD) {
    RealPopupMenu* self = current_;
    if (!self || self->finished_) return;
    HWND popup = FindWindowW(L"#32768", nullptr);
    if (self->opened_) {
      // Picked: done once the popup went; a lost click ends it.
      if (!popup || !IsWindowVisible(popup)) {
        self->finished_ = true;
      } else if (GetTickCount64() > self->waited_until_) {
        EndMenu();
        self->finished_ = true;
      }
      return;
    }
    HMENU menu = popup && IsWindowVisible(popup)
                     ? reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0))
                     : nullptr;
    if (!menu || GetMenuItemCount(menu) <= 0) {
      if (GetTickCount64() > self->waited_until_) self->finished_ = true;
      return;
    }
    // Read and clicked once it shows whole; 5 s on, the click goes anyway and
    // a lost one fails the test.
    if (!ixo_test::IsShownWhole(popup) && GetTickCount64() <= self->waited_until_ + 5000) return;
    self->opened_ = true;
    GetWindowRect(popup, &self->shown_);
    if (self->while_open_) std::exchange(self->while_open_, nullptr)();
    int wanted = -1;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      const MenuItemData* data = MenuItemDataAt(menu, i);
      MenuRow row;
      row.label = !data ? L"?" : data->isSeparator ? L"-" : Shown(data->label);
      row.enabled = (GetMenuState(menu, i, MF_BYPOSITION) & MF_GRAYED) == 0;
      if (!self->pick_.empty() && row.label == Shown(self->pick_) && row.enabled) wanted = i;
      self->seen_.push_back(row);
    }
    if (!self->png_.empty()) {
      EXPECT_TRUE(ixo_test::WaitForPainted(popup));
      RECT box{};
      GetWindowRect(popup, &box);
      ixo_test::SaveScreenAreaPng(box, nullptr, ixo_test::ExeDir() + L"\\" + self->png_);
    }
    RECT item{};
    if (wanted >= 0 && GetMenuItemRect(nullptr, menu, wanted, &item)) {
      const POINT centre{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
      self->waited_until_ = GetTickCount64() + 15000;
      ixo_test::RunXdotool(L"mousemove " + std::to_wstring(centre.x) + L" " +
                           std::to_wstring(centre.y) + L" click 1");
      return;
    }
    EndMenu();
    self->finished_ = true;
  }

  static inline RealPopupMenu* current_ = nullptr;
  std::vector<MenuRow> seen_;
  std::wstring pick_, png_;
  RECT shown_{};
  std::function<void()> while_open_;
  bool opened_ = false;
  bool finished_ = false;
  ULONGLONG waited_until_ = 0;
};

class IxoCoordinatorShellRowMenusTest : public IxoCoordinatorRealShellTest {
 protected:
  IxoSidebarViewAccess* View() { return shell_->hosts()->sidebar_view(); }
  static POINT Middle(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // The middle of the tab row showing `tab`; the test fails without one.
  POINT RowOf(TabId tab) {
    for (const SidebarTabRow& row : View()->TabRows()) {
      if (!row.panes.empty() && row.panes[0].tabId == tab && row.rect.left < row.rect.right) {
        return Middle(row.rect);
      }
    }
    ADD_FAILURE() << "no row shows tab " << tab;
    return {};
  }
  const ixo_engine::IxoStandInFramework::TabModel* EngineTab(TabId tab) const {
    for (const auto& t : Engine().tabs) {
      if (t.id == tab) return &t;
    }
    return nullptr;
  }
  std::vector<TabId> EngineTabs() const {
    std::vector<TabId> ids;
    for (const auto& t : Engine().tabs) ids.push_back(t.id);
    return ids;
  }
  const MenuRow* Seen(const std::wstring& label) const { return menu_.Seen(label); }
  // Opens the first pinned tile's tab with a real click; its tab id, 0 when
  // none opened.
  TabId OpenPinnedTile() {
    Sync();
    if (View()->PinnedTiles().empty() ||
        !ixo_test::RunXdotool(L"mousemove " + At(Middle(View()->PinnedTiles()[0].rect)) +
                              L" click 1")) {
      return 0;
    }
    const bool open = PumpUntil([&] {
      Sync();
      return View()->PinnedTiles()[0].liveTab && View()->PinnedTiles()[0].tabId > 0 &&
             ActiveTab() == View()->PinnedTiles()[0].tabId;
    });
    return open ? View()->PinnedTiles()[0].tabId : 0;
  }
  // From the regular window in front, with a real Ctrl+Shift+N, a window
  // opened incognito, which becomes the fixture's window, in front.
  void OpenIncognitoWindow() {
    IxoShellWindow* const regular = shell_;
    Keys(L"ctrl+shift+n");
    ASSERT_TRUE(PumpUntil([&] {
      return shell_ != regular && shell_->window_handle() && shell_->IsIncognito() &&
             shell_->ActiveBrowserId() > 0 && IsWindowVisible(shell_->window_handle());
    }, 10000)) << "no incognito window came";
    window_ = shell_->ActiveBrowserId();
    SetWindowPos(shell_->window_handle(), HWND_TOP, 20, 20, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(shell_->window_handle());
    ASSERT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
  }
  bool Offers(const char* key) const {
    const MenuRow* row = Seen(I18nString(key));
    return row && row->enabled;
  }
  bool RightClick(POINT client, const std::wstring& pick = L"", const std::wstring& png = L"") {
    const bool opened = menu_.RightClickAt(At(client), pick, png);
    seen_ = menu_.seen();
    Sync();
    return opened;
  }

  RealPopupMenu menu_;
  std::vector<MenuRow> seen_;
};

TEST_F(IxoCoordinatorShellRowMenusTest, ATabRowsMenuMutesItsTabAndClosesTheTabsBelowIt) {
  MakeShell();
  ASSERT_FALSE(coordinator_->saved_rows().AddFolderToWindow(shell_->shell_id(), "", "Reading").empty());
  const TabId first = ActiveTab();
  const TabId alpha = OpenTab("https://alpha.example/");
  const TabId beta = OpenTab("https://beta.example/");
  const TabId gamma = OpenTab("https://gamma.example/");
  Sync();

  ASSERT_TRUE(RightClick(RowOf(alpha), I18nString("sidebar.media.mute"),
                         L"ixo_coordinator_tab_menu_mute.png"));
  // The tabs around the row, the Space's folders and the mute state.
  EXPECT_TRUE(Offers("sidebar.tabContextMenu.closeTabsAbove")) << testing::PrintToString(seen_);
  EXPECT_TRUE(Offers("sidebar.tabContextMenu.closeTabsBelow"));
  EXPECT_TRUE(Offers("contextMenu.addToFolder"));
  EXPECT_FALSE(Seen(I18nString("sidebar.media.unmute")));
  ASSERT_NE(EngineTab(alpha), nullptr);
  EXPECT_TRUE(EngineTab(alpha)->muted) << "the picked mute reached the engine";
  EXPECT_FALSE(EngineTab(beta)->muted);

  // Muted, the row offers unmute instead.
  ASSERT_TRUE(RightClick(RowOf(alpha), I18nString("sidebar.media.unmute")));
  EXPECT_FALSE(Seen(I18nString("sidebar.media.mute")));
  EXPECT_FALSE(EngineTab(alpha)->muted);

  // The first row has nothing above it.
  ASSERT_TRUE(RightClick(RowOf(first)));
  const MenuRow* above = Seen(I18nString("sidebar.tabContextMenu.closeTabsAbove"));
  ASSERT_NE(above, nullptr);
  EXPECT_FALSE(above->enabled);
  EXPECT_TRUE(Offers("sidebar.tabContextMenu.closeTabsBelow"));

  ASSERT_TRUE(RightClick(RowOf(alpha), I18nString("sidebar.tabContextMenu.closeTabsBelow")));
  EXPECT_TRUE(PumpUntil([&] {
    Pump();
    return EngineTabs() == std::vector<TabId>{first, alpha};
  })) << "beta " << beta << " and gamma " << gamma << " close, the others stay";
}

// The keyboard's own ways to a row's menu, Shift+F10 and the menu key, open
// the menu of the row the sidebar's keyboard navigation is on, at that row.
TEST_F(IxoCoordinatorShellRowMenusTest, TheKeyboardOpensTheMenuOfTheRowTheSidebarsKeysAreOn) {
  MakeShell();
  OpenTab("https://alpha.example/");
  OpenTab("https://beta.example/");
  Sync();
  HWND hwnd = shell_->window_handle();
  const struct {
    const char* what;
    const wchar_t* key;
    const wchar_t* png;
  } cases[] = {{"Shift+F10", L"shift+F10", L"ixo_coordinator_row_menu_from_keys.png"},
               {"the menu key", L"Menu", L""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetForegroundWindow(hwnd);
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd));
    // A click on the page first, as a person starts; F6 then walks to the sidebar.
    const RECT page = shell_->content_rect();
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " +
                                     At({(page.left + page.right) / 2, (page.top + page.bottom) / 2}) +
                                     L" click 1"));
    ASSERT_TRUE(PumpUntil([&] {
      HWND engine = shell_->host().presented_handle();
      HWND focus = GetFocus();
      return engine && focus && (focus == engine || IsChild(engine, focus)) &&
             !View()->HasKeyboardFocus();
    })) << "the click gave the page the keys";
    for (int i = 0; i < 3 && !View()->HasKeyboardFocus(); ++i) {
      HWND was = GetFocus();
      Keys(L"F6");
      PumpUntil([&] { return GetFocus() != was || View()->HasKeyboardFocus(); }, 1000);
    }
    ASSERT_TRUE(View()->HasKeyboardFocus()) << "F6 did not reach the sidebar";
    const auto focusedTab = [&] {
      POINT anchor{};
      TabId tab = 0;
      if (!View()->FocusedRowAnchor(&anchor)) return tab;
      for (const SidebarTabRow& row : View()->TabRows()) {
        if (!row.panes.empty() && PtInRect(&row.rect, anchor)) tab = row.panes[0].tabId;
      }
      return tab;
    };
    // Off the active (last) tab's row, one row up.
    if (focusedTab() == ActiveTab()) {
      Keys(L"Up");
      ASSERT_TRUE(PumpUntil([&] { return focusedTab() != ActiveTab(); })) << "Up moved no row";
    }
    const TabId focused = focusedTab();
    ASSERT_GT(focused, 0) << "the keys are on no tab row";
    ASSERT_NE(EngineTab(focused), nullptr);
    POINT row{};
    ASSERT_TRUE(View()->FocusedRowAnchor(&row));
    ClientToScreen(hwnd, &row);
    const bool muted = EngineTab(focused)->muted;
    std::vector<std::pair<TabId, bool>> others;
    for (const TabId other : EngineTabs()) {
      if (other != focused) others.emplace_back(other, EngineTab(other)->muted);
    }
    ASSERT_TRUE(menu_.OpenWith(L"key " + std::wstring(c.key),
                               I18nString(muted ? "sidebar.media.unmute" : "sidebar.media.mute"),
                               c.png))
        << "no menu opened";
    seen_ = menu_.seen();
    // At the row: a corner of the popup sits on the row's middle.
    const RECT& box = menu_.shown();
    EXPECT_TRUE((std::abs(box.left - row.x) <= 2 || std::abs(box.right - row.x) <= 2) &&
                (std::abs(box.top - row.y) <= 2 || std::abs(box.bottom - row.y) <= 2))
        << "the menu showed at " << box.left << "," << box.top << " for a row at " << row.x
        << "," << row.y;
    EXPECT_TRUE(Offers("contextMenu.duplicate")) << testing::PrintToString(seen_);
    EXPECT_TRUE(Offers("sidebar.tabContextMenu.closeTabsBelow")) << "the row's own tab menu";
    EXPECT_TRUE(PumpUntil([&] {
      Sync();
      return EngineTab(focused) && EngineTab(focused)->muted != muted;
    })) << "the pick did not reach the focused row's tab";
    for (const auto& [other, was] : others) {
      EXPECT_EQ(EngineTab(other)->muted, was) << "tab " << other << " is not the focused row's";
    }
  }
}

// A close that comes while a row's menu is open (the caption's close and the
// quit post WM_CLOSE, the window verb calls the close itself) waits for the
// menu: the window stays and the engine is not asked until the menu has
// gone; then it closes without being asked again.
TEST_F(IxoCoordinatorShellRowMenusTest, ACloseWhileARowsMenuIsOpenWaitsForTheMenuThenCloses) {
  MakeShell();
  const TabId alpha = OpenTab("https://alpha.example/");
  Sync();
  HWND hwnd = shell_->window_handle();
  const WindowId browser = window_;
  bool stayed = false;
  menu_.set_while_open([&] {
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    stayed = IsWindow(hwnd) && IsWindowVisible(hwnd) && !shell_->closing() &&
             engine_->Op177(browser) == 0;
  });
  // Not the fixture's RightClick: the window may be gone once the menu is.
  ASSERT_TRUE(menu_.RightClickAt(At(RowOf(alpha)))) << "the row's menu did not open";
  EXPECT_TRUE(stayed) << "the window closed, or asked the engine, under its open menu";
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }, 10000))
      << "the window did not close once its menu had gone";
  EXPECT_EQ(engine_->FindWindow(browser), nullptr) << "its browser stayed open";
  shell_ = nullptr;
}

// A window opened incognito with a real Ctrl+Shift+N: its tab rows' menus
// grey pinning and bookmarking and offer no other Space to move to, and its
// empty sidebar's menu greys the new folder, since nothing private is kept.
TEST_F(IxoCoordinatorShellRowMenusTest, AWindowOpenedIncognitoGreysWhatWouldKeepItsTabs) {
  MakeShell();
  ASSERT_NO_FATAL_FAILURE(OpenIncognitoWindow());
  const TabId first = ActiveTab();
  const TabId second = OpenTab("https://second.example/");
  Sync();
  ASSERT_NE(first, 0);

  ASSERT_TRUE(RightClick(RowOf(second), L"", L"ixo_coordinator_incognito_tab_menu.png"));
  for (const char* key : {"contextMenu.pin", "contextMenu.addToBookmarks"}) {
    const MenuRow* row = Seen(I18nString(key));
    ASSERT_NE(row, nullptr) << key << " " << testing::PrintToString(seen_);
    EXPECT_FALSE(row->enabled) << key;
  }
  EXPECT_TRUE(Offers("sidebar.tabContextMenu.closeTabsAbove")) << testing::PrintToString(seen_);
  EXPECT_FALSE(Seen(I18nString("contextMenu.addToFolder")));
  EXPECT_FALSE(Seen(I18nString("contextMenu.moveToSpace")));

  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
  ASSERT_TRUE(RightClick(POINT{layout.sidebar.left + 60, layout.sidebar.bottom - 120}, L"",
                         L"ixo_coordinator_incognito_area_menu.png"));
  const MenuRow* folder = Seen(I18nString("contextMenu.newFolder"));
  ASSERT_NE(folder, nullptr) << testing::PrintToString(seen_);
  EXPECT_FALSE(folder->enabled);
  for (const char* key : {"contextMenu.reopenClosedTab", "contextMenu.bookmarkAllTabs"}) {
    const MenuRow* row = Seen(I18nString(key));
    ASSERT_NE(row, nullptr) << key << " " << testing::PrintToString(seen_);
    EXPECT_FALSE(row->enabled) << key;
  }
  EXPECT_TRUE(Offers("contextMenu.newTab"));
  // The window shows no Space of the person's to rename or delete.
  EXPECT_FALSE(Seen(I18nString("contextMenu.newSpace"))) << testing::PrintToString(seen_);
  EXPECT_FALSE(Seen(I18nString("contextMenu.renameSpace")));

  // The application menu keeps nothing of the window's pages either.
  ASSERT_TRUE(menu_.ClickAt(At(Middle(layout.appMenu)), 1, L"",
                            L"ixo_coordinator_incognito_app_menu.png"));
  seen_ = menu_.seen();
  EXPECT_TRUE(Offers("appMenu.newIncognitoWindow")) << testing::PrintToString(seen_);
  EXPECT_FALSE(Seen(I18nString("appMenu.saveToFolio")));
  EXPECT_FALSE(Seen(I18nString("appMenu.openFolio")));
}

// The application menu's Spaces submenu, read after real clicks on the menu
// button and on the submenu: a regular window may rename and retheme the Space
// it shows; a window opened incognito shows no Space of its own, so it greys
// the rename, the theme and the deletion, offers no incognito Space to close,
// and still lists the person's Spaces, which Ctrl+1 does not bring into it.
TEST_F(IxoCoordinatorShellRowMenusTest, AWindowOpenedIncognitosSpacesMenuHasNoSpaceOfItsOwn) {
  struct Entry {
    std::wstring label;
    bool present;
    bool grey;
  };
  auto expect = [&](const std::vector<Entry>& entries, const wchar_t* shot) {
    const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
    POINT button = Middle(layout.appMenu);
    ClientToScreen(shell_->window_handle(), &button);
    for (const Entry& e : entries) {
      SCOPED_TRACE(WideToUtf8(e.label));
      if (!e.present) {
        // Read beside an entry the menu does hold, so its absence needs no wait.
        bool holds = true;
        const std::string failure = MenuHoldsEntryOnPath(
            button, 1, {I18nString("appMenu.spaces")}, I18nString("appMenu.newSpace"), e.label,
            &holds);
        EXPECT_EQ(failure, "");
        EXPECT_FALSE(holds);
        continue;
      }
      UINT state = 0;
      const std::string failure =
          MenuEntryStateOnPath(button, 1, {I18nString("appMenu.spaces")}, e.label, &state, nullptr,
                               shot && &e == &entries.front() ? ixo_test::ExeDir() + L"\\" + shot
                                                             : L"");
      EXPECT_EQ(failure.empty(), e.present) << failure;
      if (e.present && failure.empty()) {
        EXPECT_EQ((state & (MF_GRAYED | MF_DISABLED)) != 0, e.grey);
      }
    }
  };
  MakeShell();
  expect({{I18nString("appMenu.renameSpace"), true, false},
          {I18nString("appMenu.editTheme"), true, false}},
         nullptr);

  ASSERT_NO_FATAL_FAILURE(OpenIncognitoWindow());
  const WindowId browser = shell_->ActiveBrowserId();
  expect({{I18nString("appMenu.editTheme"), true, true},
          {I18nString("appMenu.renameSpace"), true, true},
          {I18nString("appMenu.newSpace"), true, false},
          {I18nString("appMenu.deleteSpace"), true, true},
          {I18nString("app.spacesMenu.closeActiveIncognitoSpace"), false, false},
          {L"name work", true, false},
          {L"name home", true, false}},
         L"ixo_coordinator_incognito_spaces_menu.png");

  Keys(L"ctrl+1");
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  Pump();
  EXPECT_EQ(shell_->CurrentSpaceId(), "") << "a Space of the person's came into the window";
  EXPECT_EQ(shell_->ActiveBrowserId(), browser);
  ASSERT_NE(engine_->FindWindow(browser), nullptr) << "the private browser went";
}

// In a window opened incognito a tab row's menu splits it with the current
// row, and the split row's own menu greys pinning and bookmarking the split
// and offers no Space to move it to.
TEST_F(IxoCoordinatorShellRowMenusTest, AWindowOpenedIncognitoSplitsItsTabsButKeepsNoSplit) {
  MakeShell();
  ASSERT_NO_FATAL_FAILURE(OpenIncognitoWindow());
  const TabId alpha = OpenTab("https://alpha.example/");
  const TabId beta = OpenTab("https://beta.example/");
  ASSERT_EQ(ActiveTab(), beta);
  Sync();

  ASSERT_TRUE(RightClick(RowOf(alpha), I18nString("contextMenu.splitWithCurrent")));
  auto split = [&]() -> const ixo_engine::IxoStandInFramework::SplitModel* {
    for (const auto& s : Engine().splits) {
      if (std::find(s.panes.begin(), s.panes.end(), alpha) != s.panes.end() &&
          std::find(s.panes.begin(), s.panes.end(), beta) != s.panes.end()) {
        return &s;
      }
    }
    return nullptr;
  };
  ASSERT_TRUE(PumpUntil([&] {
    Pump();
    return split() != nullptr;
  })) << "alpha and the current beta share no split";
  ASSERT_TRUE(PumpUntil([&] {
    Sync();
    for (const SidebarTabRow& row : View()->TabRows()) {
      if (row.panes.size() == 2) return true;
    }
    return false;
  })) << "the sidebar shows no split row";
  POINT splitRow{};
  for (const SidebarTabRow& row : View()->TabRows()) {
    if (row.panes.size() == 2) splitRow = Middle(row.rect);
  }
  // The picture once the menu's card has flown.
  ASSERT_TRUE(PumpUntil([] {
    HWND card = FindWindowW(L"IxoCardFlight", nullptr);
    return !card || !IsWindowVisible(card);
  }));
  ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
  RECT area{};
  GetWindowRect(shell_->window_handle(), &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
      area, nullptr, ixo_test::ExeDir() + L"\\ixo_coordinator_incognito_split.png"));

  ASSERT_TRUE(RightClick(splitRow, L"", L"ixo_coordinator_incognito_split_menu.png"));
  for (const char* key : {"contextMenu.pinSplit", "contextMenu.addSplitToBookmarks"}) {
    const MenuRow* row = Seen(I18nString(key));
    ASSERT_NE(row, nullptr) << key << " " << testing::PrintToString(seen_);
    EXPECT_FALSE(row->enabled) << key;
  }
  EXPECT_FALSE(Seen(I18nString("contextMenu.moveToSpace"))) << testing::PrintToString(seen_);
  EXPECT_FALSE(Seen(I18nString("contextMenu.addToFolder")));
  EXPECT_NE(split(), nullptr) << "the menu undid the split";
}

TEST_F(IxoCoordinatorShellRowMenusTest, ATabRowsMenuSplitsItWithTheCurrentRowAndOffersTheGroups) {
  MakeShell();
  const TabId first = ActiveTab();
  const std::string ids = "[" + std::to_string(first) + "]";
  const char* group = engine_->CreateTabGroup(window_, ids.c_str());
  ASSERT_NE(group, nullptr);
  engine_->SetTabGroupTitle(window_, group, "Research");
  const TabId alpha = OpenTab("https://alpha.example/");
  const TabId beta = OpenTab("https://beta.example/");
  ASSERT_EQ(ActiveTab(), beta);
  Sync();

  ASSERT_TRUE(RightClick(RowOf(alpha), I18nString("contextMenu.splitWithCurrent")));
  EXPECT_FALSE(Seen(I18nString("contextMenu.openAsSplit"))) << testing::PrintToString(seen_);
  // A tab in no group may join the window's other group.
  EXPECT_TRUE(Offers("contextMenu.newTabGroup"));
  EXPECT_TRUE(Offers("contextMenu.addToGroup"));
  EXPECT_TRUE(PumpUntil([&] {
    Pump();
    for (const auto& split : Engine().splits) {
      const auto& panes = split.panes;
      if (std::find(panes.begin(), panes.end(), alpha) != panes.end() &&
          std::find(panes.begin(), panes.end(), beta) != panes.end()) {
        return true;
      }
    }
    return false;
  })) << "alpha and the current beta share a split";
}

// A tab row's menu puts the tab in a group the window already has, with real
// clicks through its submenu: the tab joins the group's tabs, and the sidebar
// shows it under the group's header beside them, not where it stood.
TEST_F(IxoCoordinatorShellRowMenusTest, ATabAddedToAGroupFromItsMenuJoinsTheGroupsRows) {
  MakeShell();
  const TabId first = ActiveTab();
  const TabId alpha = OpenTab("https://alpha.example/");
  const TabId beta = OpenTab("https://beta.example/");
  const std::string ids = "[" + std::to_string(first) + "]";
  const char* made = engine_->CreateTabGroup(window_, ids.c_str());
  ASSERT_NE(made, nullptr);
  const std::string group = made;
  engine_->SetTabGroupTitle(window_, group.c_str(), "Research");
  Sync();
  ASSERT_TRUE(PumpUntil([&] { return View()->GroupHeaders().size() == 1; }));

  POINT at = RowOf(beta);
  ClientToScreen(shell_->window_handle(), &at);
  ASSERT_EQ(ClickAndPickMenuPath(at, 3, {I18nString("contextMenu.addToGroup"), L"Research (1)"}),
            "");
  // The sidebar's rows, top to bottom: the group's header ("G"), then each
  // tab by name, grouped ones marked.
  auto rows = [&] {
    struct Placed {
      LONG top;
      std::string name;
    };
    std::vector<Placed> placed;
    for (const SidebarGroupHeaderInfo& h : View()->GroupHeaders())
      placed.push_back({h.rect.top, "G"});
    for (const SidebarTabRow& row : View()->TabRows()) {
      if (row.panes.empty()) continue;
      const TabId tab = row.panes[0].tabId;
      const auto* t = EngineTab(tab);
      const std::string name = tab == first ? "first" : tab == alpha ? "alpha" : tab == beta ? "beta" : "?";
      placed.push_back({row.rect.top, t && t->group_token == group ? name + "*" : name});
    }
    std::sort(placed.begin(), placed.end(),
              [](const Placed& a, const Placed& b) { return a.top < b.top; });
    std::string text;
    for (const Placed& p : placed) {
      if (!text.empty()) text.push_back(' ');
      text.append(p.name);
    }
    return text;
  };
  EXPECT_TRUE(PumpUntil([&] {
    Sync();
    return rows() == "G first* beta* alpha";
  }, 15000)) << rows();
  EXPECT_EQ(EngineTabs(), (std::vector<TabId>{first, beta, alpha}));
  ScreenshotWindow(L"coordinator_tab_joins_group.png");
}

// A pinned tile and a bookmark row whose tabs are open: their menus mute and
// unmute those tabs, and the window names each tab's kind from its binding.
TEST_F(IxoCoordinatorShellRowMenusTest, SavedRowsWithOpenTabsMuteThemAndNameTheirKind) {
  MakeShell();
  ASSERT_FALSE(coordinator_->saved_rows().AddPinnedToSpace("work", "Mail", "https://mail.example/").empty());
  ASSERT_FALSE(
      coordinator_->saved_rows().AddBookmarkToWindow(shell_->shell_id(), "", "Docs", "https://docs.example/")
          .empty());
  const TabId plain = ActiveTab();
  Sync();
  ASSERT_EQ(View()->PinnedTiles().size(), 1u);
  ASSERT_EQ(View()->BookmarkRows().size(), 1u);
  // Real clicks open the saved rows' tabs.
  ASSERT_GT(OpenPinnedTile(), 0);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(Middle(View()->BookmarkRows()[0].rect)) +
                                   L" click 1"));
  ASSERT_TRUE(PumpUntil([&] {
    Sync();
    return View()->BookmarkRows()[0].liveTab && View()->BookmarkRows()[0].tabId > 0;
  }));
  const TabId mail = View()->PinnedTiles()[0].tabId;
  const TabId docs = View()->BookmarkRows()[0].tabId;

  EXPECT_EQ(shell_->TabKindName(mail), "pinned");
  EXPECT_EQ(shell_->TabKindName(docs), "bookmark");
  EXPECT_EQ(shell_->TabKindName(plain), "normal");

  const struct {
    const char* name;
    std::function<RECT()> rect;
    TabId tab;
  } rows[] = {
      {"pinned", [&] { return View()->PinnedTiles()[0].rect; }, mail},
      {"bookmark", [&] { return View()->BookmarkRows()[0].rect; }, docs},
  };
  for (const auto& row : rows) {
    ASSERT_TRUE(RightClick(Middle(row.rect()), I18nString("sidebar.media.mute"))) << row.name;
    ASSERT_NE(EngineTab(row.tab), nullptr) << row.name;
    EXPECT_TRUE(EngineTab(row.tab)->muted) << row.name << ": " << testing::PrintToString(seen_);
    ASSERT_TRUE(RightClick(Middle(row.rect()), I18nString("sidebar.media.unmute"))) << row.name;
    EXPECT_FALSE(EngineTab(row.tab)->muted) << row.name << ": " << testing::PrintToString(seen_);
  }
  EXPECT_FALSE(EngineTab(plain)->muted);
}

// With new tabs at the top, a tab the coordinator moves in from another
// window lands before the first plain tab; else it stays at the bottom.
TEST_F(IxoCoordinatorShellRowMenusTest, ATabMovedInFromAnotherWindowLandsWhereNewTabsGo) {
  MakeShell();
  IxoShellWindow* target = shell_;
  target->SetLayoutMode(kIxoShellLayoutBalanced);
  const TabId first = ActiveTab();
  const TabId alpha = OpenTab("https://alpha.example/");
  const WindowId other = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "Other",
                                                       "https://other.example/");
  Pump();
  IxoShellWindow* source = shell_;
  shell_ = target;
  ASSERT_NE(source, target) << "the coordinator made a second window";
  for (bool top : {true, false}) {
    coordinator_->preferences().SetNewTabsAtTop(top);
    TabId moving = 0;
    engine_->OpenTab(&moving, other, top ? "https://top.example/" : "https://bottom.example/");
    coordinator_->window_cache().Refresh(engine_.get(), other);
    Sync();
    ASSERT_TRUE(coordinator_->windows().MoveTabsBetweenWindows(source->shell_id(), moving, 0,
                                                               target->shell_id()));
    Pump();
    const std::vector<TabId> tabs = EngineTabs();
    ASSERT_FALSE(tabs.empty());
    if (top) {
      EXPECT_EQ(tabs.front(), moving) << "top";
    } else {
      EXPECT_EQ(tabs.back(), moving) << "bottom";
    }
    EXPECT_NE(std::find(tabs.begin(), tabs.end(), first), tabs.end());
    EXPECT_NE(std::find(tabs.begin(), tabs.end(), alpha), tabs.end());
  }
}

// With new tabs at the top, a page the coordinator opens into the front
// window (an outside link) gets its tab before the first plain tab.
TEST_F(IxoCoordinatorShellRowMenusTest, APageOpenedIntoTheWindowLandsWhereNewTabsGo) {
  MakeShell();
  shell_->SetLayoutMode(kIxoShellLayoutBalanced);
  coordinator_->preferences().SetNewTabsAtTop(true);
  const TabId first = ActiveTab();
  const TabId alpha = OpenTab("https://alpha.example/");
  SetForegroundWindow(shell_->window_handle());
  Pump();
  coordinator_->window_lifecycle().OpenLinkInFrontWindow("https://link.example/");
  Sync();
  const std::vector<TabId> tabs = EngineTabs();
  ASSERT_EQ(tabs.size(), 3u);
  const auto* front = EngineTab(tabs.front());
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(front->url, "https://link.example/");
  EXPECT_EQ(std::vector<TabId>(tabs.begin() + 1, tabs.end()), (std::vector<TabId>{first, alpha}));
}

// The history page and the bookmark manager a real chord opens in a new tab
// land where new tabs go: before the first plain tab with new tabs at the
// top, else after the last.
TEST_F(IxoCoordinatorShellRowMenusTest, APageAChordOpensInANewTabLandsWhereNewTabsGo) {
  MakeShell();
  const TabId first = ActiveTab();
  const TabId alpha = OpenTab("https://alpha.example/");
  const struct {
    const wchar_t* chord;
    const char* url;
    bool top;
  } cases[] = {{L"ctrl+h", "chrome://history/", true},
               {L"ctrl+h", "chrome://history/", false},
               {L"ctrl+shift+o", "chrome://bookmarks/", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.chord) + (c.top ? " at the top" : " at the bottom"));
    coordinator_->preferences().SetNewTabsAtTop(c.top);
    engine_->ActivateTab(window_, first);
    Sync();
    SetForegroundWindow(shell_->window_handle());
    ASSERT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
    Keys(c.chord);
    TabId opened = 0;
    ASSERT_TRUE(PumpUntil([&] {
      Pump();
      for (const auto& t : Engine().tabs) {
        if (t.url == c.url) opened = t.id;
      }
      return opened != 0 && EngineTabs().size() == 3u;
    })) << "the chord opened no tab";
    Sync();
    EXPECT_EQ(ActiveTab(), opened) << "the opened tab is in front";
    const std::vector<TabId> expected =
        c.top ? std::vector<TabId>{opened, first, alpha} : std::vector<TabId>{first, alpha, opened};
    EXPECT_EQ(EngineTabs(), expected);
    ASSERT_TRUE(engine_->CloseTab(window_, opened));
    Sync();
  }
}

// A page with the sidecar beside it, in a window of the coordinator with its
// own neighbour set: with the sidecar focused by a real click, the back and
// forward buttons act on the sidecar's page, not on the page beside it.
TEST(IxoCoordinatorFocusedPaneTest, BackAndForwardActOnTheFocusedPaneBesideThePage) {
  ixo_engine::IxoStandInFramework::Options options = BuiltInCoordinator::HiddenEngineWindows();
  options.show_windows = true;
  options.pageless_history = true;
  BuiltInCoordinator built(options);
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  ixo_engine::IxoStandInFramework& engine = built.engine();
  const WindowId window =
      engine.OpenWindowForTesting(ixo_framework::kUser, "Default", "Page", "https://page.test/one");
  ASSERT_GT(window, 0);
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        IxoHostedShell* made = coordinator.shell_table().FindByKey(window);
        return made && made->window_handle();
      },
      "the shell window of the engine window"));
  engine.NavigateWindow(window, "https://page.test/two");
  IxoHostedShell* hosted = coordinator.shell_table().FindByKey(window);
  ASSERT_NE(hosted, nullptr);
  IxoShellWindow* shell = IxoShellWindow::FromHwnd(hosted->window_handle());
  ASSERT_NE(shell, nullptr);
  HWND hwnd = shell->window_handle();
  SetWindowPos(hwnd, HWND_TOP, 20, 20, 1100, 700, SWP_SHOWWINDOW);
  SetForegroundWindow(hwnd);
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  coordinator.window_cache().Refresh(&engine, window);
  const ixo_framework::WindowSnapshotTab* active = coordinator.window_cache().ActiveTab(window);
  ASSERT_NE(active, nullptr);
  const TabId page_tab = active->tab_id;

  coordinator.sidebar_model_host().ToggleSidecar(window, page_tab);
  ShellSurfaceServices* surfaces = shell->params().services.surfaces;
  ASSERT_NE(surfaces, nullptr);
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return surfaces->VisiblePanelWindowFor(window) > 0 && surfaces->VisiblePanelHwndFor(window); },
      "the sidecar to show beside the page"));
  const WindowId side = surfaces->VisiblePanelWindowFor(window);
  ASSERT_GT(side, 0) << "the sidecar shows beside the page";
  ASSERT_NE(side, window);
  engine.NavigateWindow(side, "https://side.test/a");
  engine.NavigateWindow(side, "https://side.test/b");
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const auto url_of = [&](WindowId w) {
    const auto* model = engine.FindWindow(w);
    return model && !model->tabs.empty() ? model->tabs[model->active].url : std::string();
  };
  const auto at = [&](POINT client) {
    ClientToScreen(hwnd, &client);
    return std::to_wstring(client.x) + L" " + std::to_wstring(client.y);
  };

  // The user clicks into the sidecar's page.
  HWND panel = surfaces->VisiblePanelHwndFor(window);
  ASSERT_NE(panel, nullptr);
  RECT box{};
  GetWindowRect(panel, &box);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring((box.left + box.right) / 2) +
                                   L" " + std::to_wstring((box.top + box.bottom) / 2) +
                                   L" click 1"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return shell->IsSidePanelFocused(); },
                                     "the click to give the sidecar the focus"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_TRUE(shell->IsSidePanelFocused()) << "the click gave the sidecar the focus";

  const IxoShellLayout layout = shell->hosts()->ComputeLayout(false);
  ASSERT_LT(layout.back.left, layout.back.right);
  const POINT back{(layout.back.left + layout.back.right) / 2,
                   (layout.back.top + layout.back.bottom) / 2};
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + at(back) + L" click 1"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));
  RECT area{};
  GetWindowRect(hwnd, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\ixo_focused_pane_back.png"));
  EXPECT_EQ(url_of(side), "https://side.test/a") << "the focused pane went back";
  EXPECT_EQ(url_of(window), "https://page.test/two") << "the page beside it stayed";

  ASSERT_TRUE(shell->IsSidePanelFocused());
  ASSERT_LT(layout.forward.left, layout.forward.right);
  const POINT forward{(layout.forward.left + layout.forward.right) / 2,
                      (layout.forward.top + layout.forward.bottom) / 2};
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + at(forward) + L" click 1"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(url_of(side), "https://side.test/b") << "the focused pane went forward";
  EXPECT_EQ(url_of(window), "https://page.test/two");

  // The back button's history lists the focused pane's entries, and a pick
  // with Ctrl held still steps that pane itself.
  ASSERT_TRUE(shell->IsSidePanelFocused());
  RealPopupMenu history;
  ASSERT_TRUE(ixo_test::RunXdotool(L"keydown ctrl"));
  const bool opened = history.RightClickAt(at(back), L"https://side.test/a",
                                           L"ixo_focused_pane_history_menu.png");
  ASSERT_TRUE(ixo_test::RunXdotool(L"keyup ctrl"));
  ASSERT_TRUE(opened);
  EXPECT_FALSE(history.Seen(L"https://page.test/one")) << testing::PrintToString(history.seen());
  ASSERT_TRUE(history.Seen(L"https://side.test/a")) << testing::PrintToString(history.seen());
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(url_of(side), "https://side.test/a") << "the picked entry opened in the pane";
  EXPECT_EQ(url_of(window), "https://page.test/two");
  EXPECT_EQ(engine.FindWindow(side)->tabs.size(), 1u) << "no tab of its own for the entry";
}

// Unpinning a pinned tile's open tab names the tab the engine activates when
// that tab later closes: one of its own group, not merely the neighbour the
// engine would take.
TEST_F(IxoCoordinatorShellRowMenusTest, UnpinningATabChoosesItsSuccessorFromItsOwnGroup) {
  MakeShell();
  ASSERT_FALSE(coordinator_->saved_rows().AddPinnedToSpace("work", "Mail", "https://mail.example/").empty());
  for (const char* url : {"https://a.example/", "https://b.example/"}) OpenTab(url);
  Sync();
  ASSERT_EQ(View()->PinnedTiles().size(), 1u);
  const TabId mail = OpenPinnedTile();
  ASSERT_GT(mail, 0);
  // The engine alone would take the tab after it (before it when last); the
  // one ungrouped tab besides it is another.
  const std::vector<TabId> order = EngineTabs();
  const auto at = std::find(order.begin(), order.end(), mail);
  ASSERT_NE(at, order.end());
  const TabId neighbour = at + 1 != order.end() ? *(at + 1) : *(at - 1);
  TabId loner = 0;
  std::string grouped = "[";
  for (TabId tab : order) {
    if (tab == mail) continue;
    if (loner == 0 && tab != neighbour) {
      loner = tab;
      continue;
    }
    grouped += (grouped.size() > 1 ? "," : "") + std::to_string(tab);
  }
  grouped += "]";
  ASSERT_NE(loner, 0);
  const char* token = engine_->CreateTabGroup(window_, grouped.c_str());
  ASSERT_TRUE(token && *token);
  Sync();

  ASSERT_TRUE(RightClick(Middle(View()->PinnedTiles()[0].rect), I18nString("contextMenu.unpin")))
      << testing::PrintToString(seen_);
  ASSERT_TRUE(PumpUntil([&] {
    Sync();
    return View()->PinnedTiles().empty();
  })) << "the tile stayed";
  ASSERT_NE(EngineTab(mail), nullptr) << "unpinning keeps the tab open";
  ASSERT_TRUE(engine_->ActivateTab(window_, mail));
  ASSERT_TRUE(engine_->CloseTab(window_, mail));
  EXPECT_EQ(ActiveTab(), loner) << "the engine took " << ActiveTab() << ", its neighbour "
                                << neighbour;
}

// A pinned tile's menu, opened with a real right click, holds the pinned
// items in their order whether its open tab is at the saved address or has
// moved on; the way to the saved address again is the edit submenu's.
TEST_F(IxoCoordinatorShellRowMenusTest, APinnedTilesMenuKeepsItsItemsWhereverItsTabWent) {
  MakeShell();
  ASSERT_FALSE(coordinator_->saved_rows().AddPinnedToSpace("work", "Mail", "https://mail.example/").empty());
  Sync();
  ASSERT_EQ(View()->PinnedTiles().size(), 1u);
  const TabId mail = OpenPinnedTile();
  ASSERT_GT(mail, 0);
  std::vector<std::wstring> expected;
  for (const char* key :
       {"contextMenu.open", "contextMenu.duplicate", "contextMenu.copyLink", "sidebar.media.mute",
        "contextMenu.rename", "sidebar.pinnedTabContextMenu.changeIcon",
        "sidebar.pinnedTabContextMenu.editSubmenu", "", "contextMenu.unpin", "",
        "contextMenu.close"}) {
    expected.push_back(*key ? Shown(I18nString(key)) : std::wstring(L"-"));
  }
  for (const char* url : {"https://mail.example/", "https://mail.example/inbox"}) {
    SCOPED_TRACE(url);
    engine_->NavigateWindow(window_, url);
    ASSERT_TRUE(PumpUntil([&] {
      Sync();
      return EngineTab(mail) && EngineTab(mail)->url == url;
    }));
    ASSERT_TRUE(RightClick(Middle(View()->PinnedTiles()[0].rect)));
    std::vector<std::wstring> labels;
    for (const MenuRow& row : seen_) labels.push_back(row.label);
    EXPECT_EQ(labels, expected) << testing::PrintToString(seen_);
  }
}

// Closing the tabs on one side of a row, in windows the coordinator with its
// own neighbour set made: real right clicks on the sidebar's rows, the pick
// clicked for real. A tab bound to a pinned tile stays wherever it lies, a
// split closes or stays whole, and only the clicked window's tabs close,
// whether a second window is open or the window shows an incognito Space.
class IxoDirectionalClosingTest : public ::testing::Test {
 protected:
  ixo_engine::IxoStandInFramework& engine() { return built_.engine(); }
  IxoCoordinator& coordinator() { return built_.coordinator(); }
  // A user window of the engine in its shell window, placed and in front.
  IxoShellWindow* OpenShell(const char* url, int x) {
    const WindowId window =
        engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "Page", url);
    EXPECT_GT(window, 0);
    IxoShellWindow* shell = nullptr;
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] {
          shell = dynamic_cast<IxoShellWindow*>(coordinator().shell_table().FindByKey(window));
          return shell && shell->window_handle();
        },
        "the shell window of the engine window"));
    if (!shell) return nullptr;
    Front(shell, x);
    return shell;
  }
  void Front(IxoShellWindow* shell, int x) {
    const HWND hwnd = shell->window_handle();
    SetWindowPos(hwnd, HWND_TOP, x, 20, 900, 680, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd);
    EXPECT_TRUE(ixo_test::WaitForForeground(hwnd));
  }
  TabId Open(WindowId window, const std::string& url) {
    TabId tab = 0;
    engine().OpenTab(&tab, window, url.c_str());
    return tab;
  }
  std::vector<TabId> Tabs(WindowId window) {
    std::vector<TabId> ids;
    if (const auto* model = engine().FindWindow(window)) {
      for (const auto& t : model->tabs) ids.push_back(t.id);
    }
    return ids;
  }
  // The shown row whose first pane is `tab`; null when none.
  static const SidebarTabRow* RowOf(IxoShellWindow* shell, TabId tab) {
    for (const SidebarTabRow& row : shell->hosts()->sidebar_view()->TabRows()) {
      if (!row.panes.empty() && row.panes[0].tabId == tab && row.rect.left < row.rect.right) {
        return &row;
      }
    }
    return nullptr;
  }
  // The window's rows show the engine's tabs, as the cache holds them.
  bool Settled(IxoShellWindow* shell, const std::vector<TabId>& shown) {
    return ixo_test::WaitForState(
        [&] {
          coordinator().window_cache().Refresh(&engine(), shell->ActiveBrowserId());
          shell->InvalidateModel();
          ixo_test::PumpMessagesFor(20);
          for (TabId tab : shown) {
            if (!RowOf(shell, tab)) return false;
          }
          return true;
        },
        "the rows of the window's tabs");
  }
  // A real right click on the row of `tab`; `pick` clicked when enabled.
  bool RightClickRow(IxoShellWindow* shell, TabId tab, const std::wstring& pick = L"") {
    const SidebarTabRow* row = RowOf(shell, tab);
    if (!row) return false;
    POINT at{(row->rect.left + row->rect.right) / 2, (row->rect.top + row->rect.bottom) / 2};
    ClientToScreen(shell->window_handle(), &at);
    return menu_.RightClickAt(std::to_wstring(at.x) + L" " + std::to_wstring(at.y), pick);
  }
  bool Offered(const char* key) const {
    const MenuRow* row = menu_.Seen(I18nString(key));
    return row && row->enabled;
  }

  BuiltInCoordinator built_;
  RealPopupMenu menu_;
};

TEST_F(IxoDirectionalClosingTest, ClosingBesideARowClosesOnlyTheClickedWindowsUnboundTabs) {
  ASSERT_TRUE(built_.started());
  coordinator().set_access_mode_for_testing(2);
  IxoShellWindow* shell = OpenShell("https://a.example/", 20);
  ASSERT_NE(shell, nullptr);
  const WindowId window = shell->ActiveBrowserId();
  const TabId a = Tabs(window).front();
  const TabId pinned = Open(window, "https://mail.example/");
  const TabId c = Open(window, "https://c.example/");
  const TabId d = Open(window, "https://d.example/");
  const TabId e = Open(window, "https://e.example/");
  const TabId f = Open(window, "https://f.example/");
  const std::string tile =
      coordinator().saved_rows().AddPinnedToSpace(shell->CurrentSpaceId(), "Mail",
                                                  "https://mail.example/");
  ASSERT_FALSE(tile.empty());
  engine().SetTabBinding(window, pinned, tile.c_str());
  ASSERT_NE(engine().CreateSplit(window, d, e, "vertical"), nullptr);
  ASSERT_TRUE(Settled(shell, {a, c, d, f}));

  // A second window, with tabs of its own on either side.
  IxoShellWindow* other = OpenShell("https://other.example/", 200);
  ASSERT_NE(other, nullptr);
  const WindowId otherWindow = other->ActiveBrowserId();
  const TabId otherLast = Open(otherWindow, "https://other-last.example/");
  ASSERT_TRUE(Settled(other, {otherLast}));
  const std::vector<TabId> otherTabs = Tabs(otherWindow);
  Front(shell, 20);

  // The split's row: the tabs above and below it, the pinned tab aside.
  ASSERT_TRUE(RightClickRow(shell, d, I18nString("sidebar.tabContextMenu.closeTabsBelow")));
  EXPECT_TRUE(Offered("sidebar.tabContextMenu.closeTabsAbove"))
      << testing::PrintToString(menu_.seen());
  ASSERT_TRUE(ixo_test::WaitForState([&] { return Tabs(window) == std::vector<TabId>{a, pinned, c, d, e}; },
                                     "the tab below the split to close"));
  ASSERT_TRUE(Settled(shell, {a, c, d}));
  ASSERT_TRUE(RightClickRow(shell, c, I18nString("sidebar.tabContextMenu.closeTabsAbove")));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return Tabs(window) == std::vector<TabId>{pinned, c, d, e}; },
                                     "the tab above to close, the pinned tab beside it staying"));
  EXPECT_EQ(Tabs(otherWindow), otherTabs) << "the other window keeps its tabs";

  // An incognito Space in the same window closes its own tabs only.
  coordinator().windows().OpenIncognitoSpace(shell->shell_id());
  ASSERT_TRUE(ixo_test::WaitForState([&] { return IsIncognitoSpaceId(shell->CurrentSpaceId()); },
                                     "the incognito Space in the window"));
  const WindowId incognito = shell->ActiveBrowserId();
  ASSERT_NE(incognito, window);
  const TabId first = Tabs(incognito).front();
  const TabId second = Open(incognito, "https://private-two.example/");
  const TabId third = Open(incognito, "https://private-three.example/");
  ASSERT_TRUE(Settled(shell, {first, second, third}));
  ASSERT_TRUE(RightClickRow(shell, second, I18nString("sidebar.tabContextMenu.closeTabsBelow")));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return Tabs(incognito) == std::vector<TabId>{first, second}; },
      "the incognito tab below to close"));
  ASSERT_TRUE(Settled(shell, {first, second}));
  ASSERT_TRUE(RightClickRow(shell, second));
  EXPECT_FALSE(Offered("sidebar.tabContextMenu.closeTabsBelow"))
      << testing::PrintToString(menu_.seen());
  EXPECT_TRUE(Offered("sidebar.tabContextMenu.closeTabsAbove"));
  EXPECT_EQ(Tabs(window), (std::vector<TabId>{pinned, c, d, e}));
  EXPECT_EQ(Tabs(otherWindow), otherTabs);
}

// A group's header closes the tabs beside the whole group; with the tabs in
// the title band's strip the pair reads left and right.
TEST_F(IxoDirectionalClosingTest, AGroupClosesBesideItselfAndTheStripSaysLeftAndRight) {
  ASSERT_TRUE(built_.started());
  coordinator().set_access_mode_for_testing(2);
  IxoShellWindow* shell = OpenShell("https://a.example/", 20);
  ASSERT_NE(shell, nullptr);
  const WindowId window = shell->ActiveBrowserId();
  const TabId a = Tabs(window).front();
  const TabId b = Open(window, "https://b.example/");
  const TabId c = Open(window, "https://c.example/");
  const TabId d = Open(window, "https://d.example/");
  const std::string list = "[" + std::to_string(b) + "," + std::to_string(c) + "]";
  const char* token = engine().CreateTabGroup(window, list.c_str());
  ASSERT_TRUE(token && *token);
  ASSERT_TRUE(Settled(shell, {a, b, c, d}));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return !shell->hosts()->sidebar_view()->GroupHeaders().empty(); }, "the group's header"));
  const RECT header = shell->hosts()->sidebar_view()->GroupHeaders().front().rect;
  POINT at{(header.left + header.right) / 2, (header.top + header.bottom) / 2};
  ClientToScreen(shell->window_handle(), &at);
  ASSERT_TRUE(menu_.RightClickAt(std::to_wstring(at.x) + L" " + std::to_wstring(at.y),
                                 I18nString("sidebar.tabGroupContextMenu.closeTabsBelow")));
  EXPECT_TRUE(Offered("sidebar.tabGroupContextMenu.closeTabsAbove"))
      << testing::PrintToString(menu_.seen());
  ASSERT_TRUE(ixo_test::WaitForState([&] { return Tabs(window) == std::vector<TabId>{a, b, c}; },
                                     "the tab below the group to close"));

  coordinator().SetLayoutMode(kIxoShellLayoutComfortable);
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return shell->layout_mode() == kIxoShellLayoutComfortable; }, "the comfortable layout"));
  ASSERT_TRUE(Settled(shell, {a, b, c}));
  ASSERT_TRUE(RightClickRow(shell, a));
  EXPECT_EQ(menu_.Seen(I18nString("sidebar.tabContextMenu.closeTabsBelow")), nullptr)
      << testing::PrintToString(menu_.seen());
  const MenuRow* left = menu_.Seen(I18nString("sidebar.tabContextMenu.closeTabsToLeft"));
  ASSERT_NE(left, nullptr) << testing::PrintToString(menu_.seen());
  EXPECT_FALSE(left->enabled);
  EXPECT_TRUE(Offered("sidebar.tabContextMenu.closeTabsToRight"));

  coordinator().preferences().SetDirectionalTabClosingEnabled(false);
  ASSERT_TRUE(RightClickRow(shell, a));
  EXPECT_EQ(menu_.Seen(I18nString("sidebar.tabContextMenu.closeTabsToRight")), nullptr)
      << testing::PrintToString(menu_.seen());
}

}  // namespace
}  // namespace ixo_client
