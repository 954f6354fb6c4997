// The browser's chords pressed while something else of the window is open:
// a tab row's menu, the downloads, archive and extensions popovers, the
// search-tabs panel, a folder's preview, the create-Space flyout, the tab
// switcher held by Ctrl and a tab's hover card. Real windows the coordinator
// made, real keys and clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_archive_popover.h"
#include "ixo_command_ids.h"
#include "ixo_create_space_window.h"
#include "ixo_downloads_popover.h"
#include "ixo_extensions_popover.h"
#include "ixo_folder_preview.h"
#include "ixo_folder_preview_window.h"
#include "ixo_history_page.h"
#include "ixo_keyboard_shortcuts_fixture.h"
#include "ixo_popover.h"
#include "ixo_search_tabs_panel.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_hover_cards.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_space_manager_service.h"
#include "ixo_tab_preview.h"
#include "ixo_tab_switch.h"
#include "ixo_text_conversion.h"
#include "shell/ixo_floating_panel_out.h"

namespace ixo_client {
namespace {

HWND Shown(HWND window) { return window && IsWindow(window) && IsWindowVisible(window) ? window : nullptr; }

HWND ShownOfClass(const wchar_t* name) { return Shown(FindWindowW(name, nullptr)); }

// The keyboard focus of this thread, which runs the product's windows, is in `window`.
bool FocusIn(HWND window) {
  const HWND focus = GetFocus();
  return focus && (focus == window || IsChild(window, focus));
}

// For the thread that looks while this one runs a menu's or a question's
// loop: the first shown window of the class, null when none came.
HWND AwaitShownOfClass(const wchar_t* name) {
  const ULONGLONG end = GetTickCount64() + ixo_test::kStateWaitMs;
  HWND shown = nullptr;
  while (!(shown = ShownOfClass(name)) && GetTickCount64() < end) Sleep(30);
  return shown;
}

// The same thread: whether `window` went from the screen.
bool AwaitGone(HWND window) {
  const ULONGLONG end = GetTickCount64() + ixo_test::kStateWaitMs;
  while (Shown(window) && GetTickCount64() < end) Sleep(30);
  return !Shown(window);
}

std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }

// What the chords would change behind what is open.
struct Behind {
  std::vector<std::string> tabs;
  std::string active;
  size_t windows = 0;
  std::string space;
  size_t spaceSwitches = 0;  // those the window started
  std::vector<std::string> bookmarks;
  bool operator==(const Behind&) const = default;
};

void PrintTo(const Behind& b, std::ostream* out) {
  *out << "tabs";
  for (const std::string& t : b.tabs) *out << " " << t;
  *out << ", active " << b.active << ", " << b.windows << " windows, Space " << b.space << " after "
       << b.spaceSwitches << " switches, bookmarks";
  for (const std::string& id : b.bookmarks) *out << " " << id;
}

enum class Surface { kTabMenu, kDownloads, kArchive, kExtensions, kSearchTabs, kFolderPreview, kCreateSpaceFlyout };

struct SurfaceCase {
  const char* name;
  Surface surface;
  // The window class of what opens; the menu's is the system's.
  const wchar_t* windowClass;
};

class IxoKeysWhileOpenTest : public IxoKeyboardShortcutsTest {
 protected:
  void SetUp() override {
    IxoKeyboardShortcutsTest::SetUp();
    if (HasFatalFailure()) return;
    // A second Space for the Space chords to switch to.
    SpaceRestoreRecord second;
    second.name = "Second";
    second.profileId = "Default";
    ASSERT_FALSE(coordinator().services().space_manager().CreateSpaceFrom(second).empty());
    for (const char* url : {"https://b.example/", "https://c.example/"}) {
      ixo_framework::TabId tab = 0;
      engine().OpenTab(&tab, window_, url);
    }
    ASSERT_TRUE(ixo_test::WaitForState([&] { return RowOf("https://b.example/").left < RowOf("https://b.example/").right; },
                                       "the sidebar to list the opened tabs"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
  void TearDown() override {
    (void)ixo_test::RunXdotool(L"keyup ctrl keyup alt keyup shift");
    (void)ixo_test::RunXdotool(L"mousemove 1 1");
    CloseTabSwitcher();
    CloseCreateSpaceFlyoutOf(shell_);
    if (IxoDownloadsPopover* open = IxoDownloadsPopover::Current()) DestroyWindow(open->Hwnd());
    if (IxoArchivePopover* open = IxoArchivePopover::Current()) DestroyWindow(open->Hwnd());
    if (IxoExtensionsPopover* open = IxoExtensionsPopover::Current()) DestroyWindow(open->Hwnd());
    if (IxoSearchTabsPanel* open = IxoSearchTabsPanel::Current()) DestroyWindow(open->Hwnd());
    IxoKeyboardShortcutsTest::TearDown();
  }

  IxoSidebarViewAccess* view() { return shell_->hosts()->sidebar_view(); }
  // The screen rectangle of the tab row showing `url`; empty while none does.
  RECT RowOf(const std::string& url) {
    view()->Refresh();
    RECT r{};
    for (const SidebarTabRow& row : view()->TabRows()) {
      if (row.split < 0 && !row.panes.empty() && WideToUtf8(row.panes.front().url) == url) r = row.rect;
    }
    if (!IsRectEmpty(&r)) MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  static POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  std::string ActiveUrl() {
    const auto* w = engine().FindWindow(window_);
    return w && !w->tabs.empty() ? w->tabs[w->active].url : std::string();
  }
  Behind Now() {
    Behind b;
    b.tabs = UrlsOf(window_);
    b.active = ActiveUrl();
    b.windows = coordinator().shell_table().All().size();
    b.space = shell_->CurrentSpaceId();
    b.spaceSwitches = SpaceSwitches();
    view()->Refresh();
    for (const SidebarItemRow& row : view()->BookmarkRows()) b.bookmarks.push_back(row.itemId);
    return b;
  }
  // A folder with a bookmark in it, in the window's Space; its row on the
  // screen.
  RECT AddFolder() {
    SidebarModelHost* rows = shell_->params().sidebar_model;
    EXPECT_NE(rows, nullptr);
    if (!rows) return {};
    const std::string space = shell_->CurrentSpaceId();
    if (folder_.empty()) {
      folder_ = rows->AddBookmarkToSpace(space, "", "Trips", "", true);
      EXPECT_FALSE(folder_.empty());
      EXPECT_FALSE(rows->AddBookmarkToSpace(space, folder_, "Hotel", "https://hotel.example/", false).empty());
      shell_->InvalidateModel();
    }
    const std::string folder = folder_;
    RECT row{};
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] {
          view()->Refresh();
          for (const SidebarItemRow& item : view()->BookmarkRows())
            if (item.itemId == folder) row = item.rect;
          return row.left < row.right;
        },
        "the sidebar to list the folder"));
    MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&row), 2);
    return row;
  }
  // The case's open popover; null while none is open.
  const IxoPopover* OpenPopoverObject(Surface surface) {
    switch (surface) {
      case Surface::kDownloads:
        return IxoDownloadsPopover::Current();
      case Surface::kArchive:
        return IxoArchivePopover::Current();
      case Surface::kExtensions:
        return IxoExtensionsPopover::Current();
      case Surface::kSearchTabs:
        return IxoSearchTabsPanel::Current();
      case Surface::kFolderPreview: {
        FolderPreviewController* preview = shell_->hosts()->folder_preview();
        return preview && preview->IsOpen() ? preview->open() : nullptr;
      }
      case Surface::kCreateSpaceFlyout:
        return CurrentCreateSpaceFlyout();
      case Surface::kTabMenu:
        break;
    }
    return nullptr;
  }
  std::string folder_;
  // Opens the case's popover by the window's own ways.
  void OpenPopover(Surface surface) {
    switch (surface) {
      case Surface::kDownloads:
      case Surface::kArchive:
      case Surface::kExtensions: {
        // The archive's button is in the sidebar's bottom bar only when asked for.
        if (surface == Surface::kArchive) {
          coordinator().preferences().SetBottomBarShows(kBottomBarArchive, true);
          EXPECT_TRUE(ixo_test::WaitForState(
              [&] {
                const RECT archive = shell_->hosts()->ComputeLayout(false).archive;
                return !IsRectEmpty(&archive);
              },
              "the archive's button"));
        }
        const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
        RECT button = surface == Surface::kDownloads ? layout.downloads
                      : surface == Surface::kArchive ? layout.archive
                                                     : layout.extensions;
        EXPECT_FALSE(IsRectEmpty(&button)) << "the window shows the popover's button";
        MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&button), 2);
        EXPECT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(Centre(button)) + L" click 1"));
        break;
      }
      case Surface::kSearchTabs:
        EXPECT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+shift+a"));
        break;
      case Surface::kFolderPreview: {
        const RECT row = AddFolder();
        const int y = (row.top + row.bottom) / 2;
        EXPECT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(row.left + 30) + L" " +
                                               std::to_wstring(y) + L" mousemove " +
                                               std::to_wstring(row.left + 40) + L" " + std::to_wstring(y)));
        break;
      }
      case Surface::kCreateSpaceFlyout:
        // New Space beside a hidden sidebar opens the flyout.
        coordinator().settings_controller().shell_preferences().SetLayoutMode(kIxoShellLayoutBalanced);
        EXPECT_TRUE(ixo_test::WaitForState([&] { return shell_->layout_mode() == kIxoShellLayoutBalanced; },
                                           "the balanced layout"));
        shell_->hosts()->SetSidebarHidden(true);
        EXPECT_TRUE(ixo_test::WaitForState([&] { return shell_->sidebar_hidden(); }, "the sidebar hidden"));
        EXPECT_TRUE(shell_->menus()->app_menu().ExecuteCommand(ToInt(IxoCommand::kNewSpace), false));
        break;
      case Surface::kTabMenu:
        break;
    }
  }
};

enum class Click { kRow, kPage, kRightOnRow };

class IxoKeysIntoOpenSurfaceTest : public IxoKeysWhileOpenTest,
                                   public ::testing::WithParamInterface<SurfaceCase> {
 protected:
  // A tab row the click can reach: not the active tab's, and not under `over`.
  std::string ReachableRow(HWND over) {
    RECT box{};
    if (over) GetWindowRect(over, &box);
    const std::string active = ActiveUrl();
    for (const std::string& url : UrlsOf(window_)) {
      const RECT row = RowOf(url);
      if (url != active && !IsRectEmpty(&row) && !PtInRect(&box, Centre(row))) return url;
    }
    return {};
  }
  void ClickWhileOpen(Click click) {
    const SurfaceCase& c = GetParam();
    const std::string where = std::string(c.name) + (click == Click::kPage ? ", a click on the page"
                                                     : click == Click::kRow ? ", a click on a row"
                                                                            : ", a right-click on a row");
    RECT page = shell_->hosts()->ComputeLayout(false).pane;
    ASSERT_FALSE(IsRectEmpty(&page));
    MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&page), 2);
    Behind before = Now();
    HWND open = nullptr;
    std::string row;
    // Where the click goes; {-1, -1} when every row is under what is open.
    auto target = [&]() -> POINT {
      if (click == Click::kPage) {
        // Clear of the page's middle, where nothing of the window opens, and
        // of what is open.
        RECT box{};
        if (open) GetWindowRect(open, &box);
        for (const POINT p : {POINT{page.left + (page.right - page.left) / 2, page.bottom - 20},
                              POINT{page.right - 20, page.bottom - 20}, POINT{page.left + 20, page.bottom - 20}}) {
          if (!PtInRect(&box, p)) return p;
        }
        return {-1, -1};
      }
      row = ReachableRow(open);
      return row.empty() ? POINT{-1, -1} : Centre(RowOf(row));
    };
    const std::wstring button = click == Click::kRightOnRow ? L" click 3" : L" click 1";
    bool closed = false;
    bool menu = false;
    // A row's menu runs its loop inside the click's handling: another thread
    // looks and acts while this one runs the loop.
    const auto closeTheRowsMenu = [&](HWND gone) {
      const ULONGLONG end = GetTickCount64() + ixo_test::kStateWaitMs;
      HWND popup = nullptr;
      while (GetTickCount64() < end) {
        popup = ShownOfClass(L"#32768");
        if (popup && popup != gone) break;
        Sleep(30);
      }
      menu = popup && popup != gone;
      closed = !Shown(gone);
      if (menu) ixo_test::RunXdotool(L"key Escape");
    };
    if (c.surface == Surface::kTabMenu) {
      const POINT at = target();
      ASSERT_GE(at.x, 0) << where << ": no row to click";
      const std::wstring go = L"mousemove " + At(at);
      Input(L"mousemove " + At(Centre(RowOf("https://b.example/"))) + L" click 3", [&] {
        if (!(open = AwaitShownOfClass(c.windowClass))) return;
        ixo_test::RunXdotool(go + button);
        closed = AwaitGone(open);
        if (click == Click::kRightOnRow) closeTheRowsMenu(open);
      });
      ASSERT_NE(open, nullptr) << where << ": the row's menu did not open";
    } else {
      OpenPopover(c.surface);
      ASSERT_TRUE(ixo_test::WaitForState([&] { return (open = ShownOfClass(c.windowClass)) != nullptr; },
                                         where + ": it opens"));
      const IxoPopover* popover = OpenPopoverObject(c.surface);
      ASSERT_NE(popover, nullptr);
      // What opening it changed (a folder to preview) is no click's.
      before = Now();
      const POINT at = target();
      ASSERT_GE(at.x, 0) << where << ": every row lies under it";
      RECT box{};
      GetWindowRect(open, &box);
      ASSERT_FALSE(PtInRect(&box, at)) << where << ": the click would land in it";
      const std::wstring go = L"mousemove " + At(at);
      // A click inside the popover's grace period leaves it open; the period
      // is the popover's own.
      ixo_test::PumpMessagesFor(popover->options().graceMs);
      if (click == Click::kRightOnRow) {
        Input(go + button, [&] { closeTheRowsMenu(open); });
      } else {
        ASSERT_TRUE(ixo_test::SendInputAndWait(go + button));
        closed = ixo_test::WaitForState([&] { return !Shown(open); }, where + ": it closes");
      }
    }
    EXPECT_TRUE(closed) << where << " leaves it open";
    if (click == Click::kRightOnRow) {
      EXPECT_TRUE(menu) << where << ": the row's menu";
    }
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    Behind after = before;
    if (click == Click::kRow) after.active = row;
    // The press that ends a menu's loop reaches the row or not as the
    // system's menu leaves it (the row takes a press and its release); it
    // chooses nothing in the menu either way.
    const bool eitherRow = click == Click::kRow && c.surface == Surface::kTabMenu;
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] {
          Behind now = Now();
          if (eitherRow && now.active == before.active) now.active = row;
          return now == after;
        },
        where + ": the window as the click leaves it"))
        << ::testing::PrintToString(Now());
    EXPECT_EQ(GetForegroundWindow(), hwnd_) << where;
  }
};

constexpr wchar_t kChords[] = L"ctrl+t ctrl+w ctrl+shift+n ctrl+Tab ctrl+l ctrl+d";
// A menu's own loop ends at an Alt press, as the system's menus do, so the
// Space chords are pressed only into the popovers.
constexpr wchar_t kSpaceChord[] = L" ctrl+alt+Left ctrl+alt+Right";

// A menu runs its own loop and a popover holds the keyboard: the browser's
// chords are theirs while they are open, so nothing changes behind them;
// Escape closes only what is open, and the chords are the window's again.
TEST_P(IxoKeysIntoOpenSurfaceTest, TheChordsRunNothingBehindItAndEscapeClosesOnlyIt) {
  const SurfaceCase& c = GetParam();
  Behind before = Now();
  HWND open = nullptr;
  bool stayed = false;
  bool closed = false;
  if (c.surface == Surface::kTabMenu) {
    // The menu's loop runs inside the click's handling: another thread looks
    // and types while this one runs the loop.
    const POINT row = Centre(RowOf("https://b.example/"));
    Input(L"mousemove " + At(row) + L" click 3", [&] {
      if (!(open = AwaitShownOfClass(c.windowClass))) return;
      // Down lights the first item only once the loop took the chords before it.
      ixo_test::RunXdotool(std::wstring(L"key ") + kChords + L" Down");
      HMENU menu = reinterpret_cast<HMENU>(SendMessageW(open, MN_GETHMENU, 0, 0));
      const ULONGLONG lit = GetTickCount64() + ixo_test::kStateWaitMs;
      while (Shown(open) && menu && !(GetMenuState(menu, 0, MF_BYPOSITION) & MF_HILITE) &&
             GetTickCount64() < lit) {
        Sleep(30);
      }
      stayed = Shown(open) != nullptr;
      ixo_test::RunXdotool(L"key Escape");
      closed = AwaitGone(open);
    });
    ASSERT_NE(open, nullptr) << "the row's menu did not open";
  } else {
    OpenPopover(c.surface);
    ASSERT_TRUE(ixo_test::WaitForState([&] { return (open = ShownOfClass(c.windowClass)) != nullptr; },
                                       std::string(c.name) + " to open"));
    ASSERT_TRUE(ixo_test::WaitForFocusIn(open)) << c.name << " holds the keyboard";
    // What opening it changed (a folder to preview) is no chord's.
    before = Now();
    ASSERT_TRUE(ixo_test::SendInputAndWait(std::wstring(L"key ") + kChords + kSpaceChord));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    stayed = Shown(open) != nullptr;
    EXPECT_EQ(Now(), before) << c.name << ": a chord ran behind it";
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Escape"));
    closed = ixo_test::WaitForState([&] { return !Shown(open); }, std::string(c.name) + " to close");
  }
  EXPECT_TRUE(stayed) << c.name << " closed under the chords";
  EXPECT_TRUE(closed) << "Escape closes " << c.name;
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(Now(), before) << c.name << ": something changed behind it";
  EXPECT_EQ(shell_->hosts()->sidebar_hidden(), c.surface == Surface::kCreateSpaceFlyout);
  // Back in the window, its chords are its own again.
  ASSERT_TRUE(ixo_test::WaitForFocusIn(hwnd_)) << "the window has the keyboard back";
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+t"));
  EXPECT_TRUE(ixo_test::WaitForState([&] { return UrlsOf(window_).size() == before.tabs.size() + 1; },
                                     "Ctrl+T to open a tab once it is gone"));
}

// A click on the page, a click on a tab row of the sidebar, or a right-click
// on a row, while it is open: what is open goes, choosing nothing, and the
// click does in the window what it does there with nothing open.
TEST_P(IxoKeysIntoOpenSurfaceTest, AClickOnThePageClosesItAndChangesNothing) { ClickWhileOpen(Click::kPage); }

// The sidebar is hidden beside the flyout: these have no flyout case.
using IxoRowClickWhileOpenTest = IxoKeysIntoOpenSurfaceTest;

TEST_P(IxoRowClickWhileOpenTest, AClickOnARowClosesItAndActivatesTheRow) { ClickWhileOpen(Click::kRow); }

TEST_P(IxoRowClickWhileOpenTest, ARightClickOnARowClosesItAndOpensTheRowsMenu) {
  ClickWhileOpen(Click::kRightOnRow);
}

// The switcher held by Ctrl does not take the keyboard: a chord pressed with
// the Ctrl that holds it runs in the window, the switcher stays, and the
// release still switches to the chosen tile; a window coming up in front
// cancels it without switching, and a release the window no longer has the
// keyboard for closes it without switching.
TEST_F(IxoKeysWhileOpenTest, ChordsPressedWhileTheSwitcherIsHeldRunInTheWindow) {
  struct Case {
    const wchar_t* key;  // pressed with the Ctrl held
    const char* what;
    bool cancels;        // a window in front ends the switcher unswitched
    bool switches;       // the release switches to the chosen tile
  };
  const Case kCases[] = {
      {L"t", "Ctrl+T", false, true},
      {L"w", "Ctrl+W", false, true},
      {L"l", "Ctrl+L", false, true},
      {L"d", "Ctrl+D", false, true},
      // The window goes to the next Space; the chosen tile brings it back.
      {L"alt+Right", "Ctrl+Alt+Right", false, true},
      {L"shift+n", "Ctrl+Shift+N", true, false},
      // The panel takes the keyboard; the switcher is the window's.
      {L"shift+a", "Ctrl+Shift+A", false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Visited in order: the last is active, one of the others the switcher's
    // first choice.
    std::vector<ixo_framework::TabId> tabs;
    for (const auto& t : engine().FindWindow(window_)->tabs) tabs.push_back(t.id);
    ASSERT_GE(tabs.size(), 3u);
    tabs.erase(tabs.begin(), tabs.end() - 3);
    for (ixo_framework::TabId tab : tabs) {
      ASSERT_TRUE(engine().ActivateTab(window_, tab));
      ASSERT_TRUE(ixo_test::WaitForState(
          [&] {
            for (ixo_framework::TabId other : tabs)
              if (other != tab && shell_->TabLastActiveTick(other) >= shell_->TabLastActiveTick(tab)) return false;
            return true;
          },
          "the tab the most recent"));
    }
    const ixo_framework::TabId active = tabs[2];
    const size_t windows = coordinator().shell_table().All().size();
    const size_t count = UrlsOf(window_).size();
    const size_t bookmarks = Now().bookmarks.size();
    const std::string space = shell_->CurrentSpaceId();
    if (GetForegroundWindow() != hwnd_) TakeFocus();
    // Held, Ctrl makes the input's own end marker another key: the test
    // waits for what the keys do instead.
    ASSERT_TRUE(ixo_test::RunXdotool(L"keydown ctrl key Tab"));
    ASSERT_TRUE(ixo_test::WaitForState([] { return OpenTabSwitcher() && OpenTabSwitcher()->shown(); },
                                       "the held switcher to show"));
    // The tile the release would switch to: another tab than the active one.
    const ixo_framework::TabId chosen = OpenTabSwitcher()->tiles()[OpenTabSwitcher()->selected()].tabId;
    ASSERT_NE(chosen, active);
    ASSERT_TRUE(std::find(tabs.begin(), tabs.end(), chosen) != tabs.end());
    ASSERT_TRUE(ixo_test::RunXdotool(std::wstring(L"key ") + c.key));
    if (c.cancels) {
      EXPECT_TRUE(ixo_test::WaitForState([&] { return coordinator().shell_table().All().size() == windows + 1; },
                                         "the new window"));
      EXPECT_TRUE(ixo_test::WaitForState([] { return OpenTabSwitcher() == nullptr; },
                                         "the switcher to go with another window in front"));
    } else {
      switch (c.key[0]) {
        case L't':
          EXPECT_TRUE(ixo_test::WaitForState([&] { return UrlsOf(window_).size() == count + 1; }, "a new tab"));
          break;
        case L'w':
          EXPECT_TRUE(ixo_test::WaitForState([&] { return UrlsOf(window_).size() == count - 1; },
                                             "the active tab to close"));
          break;
        case L'l':
          EXPECT_TRUE(ixo_test::WaitForState([&] { return shell_->AddressFieldFocused(); },
                                             "the address field to take the keyboard"));
          break;
        case L'd':
          EXPECT_TRUE(ixo_test::WaitForState([&] { return Now().bookmarks.size() == bookmarks + 1; },
                                             "the page bookmarked"));
          break;
        case L'a':
          EXPECT_TRUE(ixo_test::WaitForState([&] { return shell_->CurrentSpaceId() != space; },
                                             "the window to show the next Space"));
          break;
        case L's':
          EXPECT_TRUE(ixo_test::WaitForState(
              [&] { return IxoSearchTabsPanel::Current() && FocusIn(IxoSearchTabsPanel::Current()->Hwnd()); },
              "the search-tabs panel to take the keyboard"));
          break;
      }
      ASSERT_TRUE(ixo_test::WaitForPostedMessages());
      EXPECT_TRUE(IsTabSwitcherHolding()) << "the switcher went under the chord";
    }
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"keyup ctrl"));
    ASSERT_TRUE(ixo_test::WaitForState([] { return OpenTabSwitcher() == nullptr; }, "the switcher to finish"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    const auto* w = engine().FindWindow(window_);
    const ixo_framework::TabId now = w->tabs[w->active].id;
    if (!c.switches) {
      EXPECT_EQ(now, active) << "the switcher switched";
    }
    if (IxoSearchTabsPanel::Current()) {
      ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Escape"));
      ASSERT_TRUE(ixo_test::WaitForState([&] { return !IxoSearchTabsPanel::Current(); }, "the panel to close"));
    }
    if (c.cancels) {
      // The new window goes; the keys go to the first window again.
      IxoHostedShell* other = nullptr;
      for (IxoHostedShell* hosted : coordinator().shell_table().All())
        if (hosted->window_handle() != hwnd_) other = hosted;
      ASSERT_NE(other, nullptr);
      SendMessageW(other->window_handle(), WM_CLOSE, 0, 0);
      ASSERT_TRUE(ixo_test::WaitForState([&] { return coordinator().shell_table().All().size() == windows; },
                                         "the new window to close"));
    }
    if (c.switches) {
      EXPECT_EQ(now, chosen) << "the release switches to the chosen tile";
      EXPECT_TRUE(ixo_test::WaitForState([&] { return shell_->CurrentSpaceId() == space; }, "the tile's Space"));
    }
    // Room for the next case's three tabs.
    ixo_framework::TabId tab = 0;
    engine().OpenTab(&tab, window_, "https://again.example/");
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
}

// A row's hover card never takes the keyboard: the chords run in the window
// under it. A click on the row takes the card away with the press; the
// refresh of the rows the click brings shows it again for the row, now
// active, after the show delay.
TEST_F(IxoKeysWhileOpenTest, UnderARowsCardTheChordsRunAndAClickOnTheRowTakesItAway) {
  IxoShellHoverCards* cards = shell_->hosts()->hover_cards();
  ASSERT_NE(cards, nullptr);
  const RECT row = RowOf("https://b.example/");
  const POINT on{row.left + (row.right - row.left) / 3, (row.top + row.bottom) / 2};
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(on)));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return cards->TabCardVisible(); }, "the row's card"));
  const size_t tabs = UrlsOf(window_).size();
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+t"));
  EXPECT_TRUE(ixo_test::WaitForState([&] { return UrlsOf(window_).size() == tabs + 1; }, "Ctrl+T to open a tab"));
  EXPECT_EQ(GetForegroundWindow(), hwnd_);

  // The new tab moved the rows: the pointer goes back onto b's row.
  const RECT again = RowOf("https://b.example/");
  const POINT onAgain{again.left + (again.right - again.left) / 3, (again.top + again.bottom) / 2};
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(onAgain)));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return cards->TabCardVisible(); }, "b's card again"));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"click 1"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return ActiveUrl() == "https://b.example/"; }, "the click to activate b"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(cards->TabCardVisible()) << "the press left the card up";
  EXPECT_TRUE(ixo_test::WaitForState([&] { return cards->TabCardVisible(); }, "the row's card to come back"));
  EXPECT_EQ(GetForegroundWindow(), hwnd_);
}

// The tab-search button closes its open panel: the press whose activation
// of the window closed the panel does not open a new one (which would come
// up empty, what was typed gone); a later press opens it again.
TEST_F(IxoKeysWhileOpenTest, TheTabSearchButtonClosesItsOpenPanel) {
  coordinator().settings_controller().shell_preferences().SetLayoutMode(kIxoShellLayoutBalanced);
  ASSERT_TRUE(ixo_test::WaitForState([&] { return shell_->layout_mode() == kIxoShellLayoutBalanced; },
                                     "the balanced layout"));
  RECT button = shell_->hosts()->ComputeLayout(false).searchTabs;
  ASSERT_FALSE(IsRectEmpty(&button)) << "the window shows its tab-search button";
  MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&button), 2);
  const std::wstring click = L"mousemove " + At(Centre(button)) + L" click 1";
  ASSERT_TRUE(ixo_test::SendInputAndWait(click));
  ASSERT_TRUE(ixo_test::WaitForState([] { return IxoSearchTabsPanel::Current() != nullptr; }, "the panel to open"));
  const IxoSearchTabsPanel* panel = IxoSearchTabsPanel::Current();
  const HWND first = panel->Hwnd();
  RECT box{};
  GetWindowRect(first, &box);
  ASSERT_FALSE(PtInRect(&box, Centre(button))) << "the panel covers its button";
  ASSERT_TRUE(ixo_test::WaitForFocusIn(first));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"type zz"));
  // Past the popover's own grace period its deactivation closes it.
  ixo_test::PumpMessagesFor(panel->options().graceMs);
  ASSERT_TRUE(ixo_test::SendInputAndWait(click));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(IsWindow(first)) << "the press left the panel open";
  EXPECT_EQ(IxoSearchTabsPanel::Current(), nullptr) << "the press opened the panel again";
  EXPECT_EQ(GetForegroundWindow(), hwnd_);

  ixo_test::PumpMessagesFor(kSearchTabsReopenGuardMs);
  ASSERT_TRUE(ixo_test::SendInputAndWait(click));
  EXPECT_TRUE(ixo_test::WaitForState([] { return IxoSearchTabsPanel::Current() != nullptr; },
                                     "a later press to open the panel"));
}

// A question runs its own loop like a menu: the chords pressed into it run
// nothing behind it, and Escape answers it as its cancel would, so the
// incognito Space whose last tab Ctrl+W would close stays with its tab.
TEST_F(IxoKeysWhileOpenTest, ChordsPressedIntoTheIncognitoSpacesQuestionRunNothingBehindIt) {
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+alt+n"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return shell_->CurrentSpaceId().rfind("space.incognito.", 0) == 0; },
                                     "the chord to show an incognito Space in the window"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const Behind before = Now();
  HWND asked = nullptr;
  bool stayed = false;
  bool closed = false;
  Press(L"ctrl+w", [&] {
    if (!(asked = AwaitShownOfClass(L"IxoPrompt"))) return;
    ixo_test::RunXdotool(std::wstring(L"key ") + kChords);
    stayed = Shown(asked) != nullptr;
    ixo_test::RunXdotool(L"key Escape");
    closed = AwaitGone(asked);
  });
  ASSERT_NE(asked, nullptr) << "Ctrl+W on the incognito Space's last tab asked nothing";
  EXPECT_TRUE(stayed) << "the question went under the chords";
  EXPECT_TRUE(closed) << "Escape answers the question";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(Now(), before) << "something changed behind the question";
}

// On the floating sidebar of a window whose sidebar is hidden, a row's menu
// takes the chords and the first Escape; the panel stays out under it, and
// the next Escape puts the panel away.
TEST_F(IxoKeysWhileOpenTest, OnTheFloatingSidebarARowsMenuTakesTheFirstEscape) {
  IxoShellWindowHosts* hosts = shell_->hosts();
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+s"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return shell_->sidebar_hidden() && hosts->floating().window(); },
                                     "the sidebar hidden, its floating panel made"));
  FloatingPanelOut out(hosts, hwnd_);
  HWND panel = out.panel();
  ASSERT_NE(panel, nullptr);
  RECT row{};
  {
    IxoShellWindowHosts::FloatingLayoutScope onPanel(hosts);
    hosts->ComputeLayout(true);
    view()->Refresh();
    for (const SidebarTabRow& r : view()->TabRows())
      if (r.split < 0 && !r.panes.empty() && WideToUtf8(r.panes.front().url) == "https://b.example/") row = r.rect;
  }
  ASSERT_FALSE(IsRectEmpty(&row)) << "the panel lists b's row";
  MapWindowPoints(panel, nullptr, reinterpret_cast<POINT*>(&row), 2);
  const POINT on = Centre(row);
  ASSERT_TRUE(ixo_test::WaitForState([&] { return WindowFromPoint(on) == panel; }, "the panel over the page"));
  const Behind before = Now();
  HWND menu = nullptr;
  bool closed = false;
  Input(L"mousemove " + At(on) + L" click 3", [&] {
    if (!(menu = AwaitShownOfClass(L"#32768"))) return;
    ixo_test::RunXdotool(std::wstring(L"key ") + kChords + L" Escape");
    closed = AwaitGone(menu);
  });
  ASSERT_NE(menu, nullptr) << "the panel's row opened no menu";
  EXPECT_TRUE(closed) << "the first Escape closes the row's menu";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(hosts->floating().revealed()) << "the first Escape put the panel away";
  EXPECT_EQ(Now(), before) << "a chord ran behind the menu";
  if (GetForegroundWindow() != hwnd_) TakeFocus();
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Escape"));
  EXPECT_TRUE(ixo_test::WaitForState([&] { return !hosts->floating().revealed(); }, "the next Escape to put the panel away"));
}

// Over the history page, Escape closes the downloads popover and a Space's
// chord typed straight after it switches the window to that Space, whether
// the popover came from its button or from Ctrl+J, and whether the page's
// search field or the page under it had the keys.
TEST_F(IxoKeysWhileOpenTest, OverTheHistoryPageASpaceChordRightAfterEscapeSwitchesSpace) {
  const struct {
    const char* name;
    bool byChord;
    bool inSearchField;
  } cases[] = {{"the button, the page's keys", false, false},
               {"the button, the search field's keys", false, true},
               {"Ctrl+J, the page's keys", true, false},
               {"Ctrl+J, the search field's keys", true, true}};
  const std::string first = shell_->CurrentSpaceId();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (shell_->CurrentSpaceId() != first) {
      ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+1"));
      ASSERT_TRUE(ixo_test::WaitForState([&] { return shell_->CurrentSpaceId() == first; }, "Ctrl+1 back"));
    }
    ASSERT_TRUE(ixo_test::WaitForFocusIn(hwnd_));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+h"));
    IxoHistoryPage* page = nullptr;
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return (page = shell_->history_page()) && page->IsVisible(); }, "Ctrl+H to show the history page"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    if (c.inSearchField) {
      const HWND field = GetDlgItem(page->Hwnd(), IxoHistoryPage::kSearchId);
      ASSERT_TRUE(Shown(field));
      RECT box{};
      GetWindowRect(field, &box);
      ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(Centre(box)) + L" click 1"));
      ASSERT_TRUE(ixo_test::WaitForState([&] { return GetFocus() == field; }, "the search field to take the keys"));
    }
    // The last case's Escape must not count as the dismissal the button or
    // the chord would only close.
    ASSERT_TRUE(ixo_test::WaitForState([&] { return !WasPopoverJustDismissed(hwnd_, 300); },
                                       "the last dismissal to lie 300 ms back"));
    if (c.byChord) {
      ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+j"));
    } else {
      OpenPopover(Surface::kDownloads);
    }
    HWND open = nullptr;
    ASSERT_TRUE(ixo_test::WaitForState([&] { return (open = ShownOfClass(L"IxoDownloadsPopover")) != nullptr; },
                                       "the downloads popover to open"));
    ASSERT_TRUE(ixo_test::WaitForFocusIn(open));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Escape ctrl+2"));
    EXPECT_TRUE(ixo_test::WaitForState([&] { return !Shown(open); }, "Escape to close the popover"));
    EXPECT_TRUE(ixo_test::WaitForState([&] { return shell_->CurrentSpaceId() != first; },
                                       "Ctrl+2 to switch the window to the second Space"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
}

const SurfaceCase kBesideTheSidebar[] = {
    {"TabMenu", Surface::kTabMenu, L"#32768"},
    {"DownloadsPopover", Surface::kDownloads, L"IxoDownloadsPopover"},
    {"ArchivePopover", Surface::kArchive, kArchivePopoverClass},
    {"ExtensionsPopover", Surface::kExtensions, L"IxoExtensionsPopover"},
    {"SearchTabsPanel", Surface::kSearchTabs, L"IxoSearchTabsPanel"},
    {"FolderPreview", Surface::kFolderPreview, kFolderPreviewClass},
};
const SurfaceCase kFlyout{"CreateSpaceFlyout", Surface::kCreateSpaceFlyout, L"IxoCreateSpaceFlyout"};

std::string CaseName(const ::testing::TestParamInfo<SurfaceCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Surfaces, IxoKeysIntoOpenSurfaceTest,
                         ::testing::Values(kBesideTheSidebar[0], kBesideTheSidebar[1], kBesideTheSidebar[2],
                                           kBesideTheSidebar[3], kBesideTheSidebar[4], kBesideTheSidebar[5],
                                           kFlyout),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Surfaces, IxoRowClickWhileOpenTest, ::testing::ValuesIn(kBesideTheSidebar), CaseName);

}  // namespace
}  // namespace ixo_client
