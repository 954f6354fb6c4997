// The bookmarks bar of a shell window the coordinator made over the stand-in
// engine: it shows the Space's top-level bookmarks as chips, a real click on
// a chip opens its page, a click on a folder chip or on the overflow chevron
// opens the folder menu, and a pick there opens that bookmark; a right click
// on a folder chip opens the folder's own menu. Repaints of
// parts of the window leave what a repaint of the whole window draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_shown_whole.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_engine_window_cache.h"
#include "ixo_folder_icon_picker.h"
#include "ixo_i18n.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// The icon picker that came up last; a timer closes it with Escape.
std::wstring g_picker_shown;

void CALLBACK ClosePicker(HWND, UINT, UINT_PTR id, DWORD) {
  for (const wchar_t* name : {L"IxoSpaceIconPicker", kFolderIconPickerClass}) {
    HWND picker = FindWindowW(name, nullptr);
    if (!picker) continue;
    KillTimer(nullptr, id);
    g_picker_shown = name;
    SendMessageW(picker, WM_KEYDOWN, VK_ESCAPE, 0);
    return;
  }
}

class CoordinatorBookmarksBarTest : public CoordinatorWorkShellTest {
 protected:
  // The bar shows in the comfortable layout when the preference asks for it.
  void ShowBar() {
    coordinator_->preferences().SetAlwaysShowBookmarkBar(true);
    coordinator_->settings_controller().shell_preferences().SetLayoutMode(kIxoShellLayoutComfortable);
    Sync();
    const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
    ASSERT_LT(layout.bookmarksBar.left, layout.bookmarksBar.right) << "the bar is shown";
  }
  void Sync() {
    coordinator_->window_cache().Refresh(engine_, window_);
    shell_->InvalidateModel();
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    shell_->RefreshChromeMetrics();
    shell_->RefreshLayout();
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  }
  // The chips of the last paint with the title of the row each opens.
  std::vector<std::wstring> ChipTitles() {
    std::vector<std::wstring> titles;
    const auto& rows = shell_->hosts()->sidebar_view()->BookmarkRows();
    for (const BookmarkBarHit& hit : shell_->bookmark_hits()) {
      if (hit.overflow) {
        titles.push_back(L"<chevron>");
      } else if (hit.index >= 0 && hit.index < static_cast<int>(rows.size())) {
        titles.push_back(rows[hit.index].title);
      } else {
        titles.push_back(L"<no row>");
      }
    }
    return titles;
  }
  const BookmarkBarHit* Chip(const std::wstring& title) {
    const std::vector<std::wstring> titles = ChipTitles();
    for (size_t i = 0; i < titles.size(); ++i) {
      if (titles[i] == title) return &shell_->bookmark_hits()[i];
    }
    return nullptr;
  }
  // The spread between the lightest and the darkest pixel of a client rectangle.
  int InkOf(RECT client) {
    UpdateWindow(hwnd_);
    MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&client), 2);
    HDC dc = GetDC(nullptr);
    int lightest = 0, darkest = 765;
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
  std::wstring At(const RECT& client) {
    POINT p{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    ClientToScreen(hwnd_, &p);
    return std::to_wstring(p.x) + L" " + std::to_wstring(p.y);
  }
  bool HasTabAt(const std::string& url) {
    const auto* w = engine_->FindWindow(window_);
    return w && std::any_of(w->tabs.begin(), w->tabs.end(),
                            [&](const auto& tab) { return tab.url == url; });
  }
  bool PumpUntil(const std::function<bool()>& done, ULONGLONG ms = 4000) {
    const ULONGLONG until = GetTickCount64() + ms;
    while (!done() && GetTickCount64() < until) ixo_test::PumpMessagesFor(20);
    return done();
  }
  void Screenshot(const RECT& screen, const wchar_t* name) {
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(screen, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }
  // A real click on `chip`; the menu it opens is photographed with the
  // window under it (`shot`), then its first item is picked with the keys.
  // Returns the labels of the menu's items; none when no menu opened.
  std::vector<std::wstring> ClickChipAndPickFirst(const RECT& chip, const wchar_t* shot) {
    return ClickChipAndType(chip, shot, {L"key Down", L"key Return"}, nullptr);
  }
  // The same with `keys` typed into the menu once it shows; `shown` tells
  // whether a menu came up on screen at all; `button` 3 clicks the right button.
  std::vector<std::wstring> ClickChipAndType(const RECT& chip, const wchar_t* shot,
                                             const std::vector<std::wstring>& keys, bool* shown,
                                             int button = 1) {
    std::vector<std::wstring> labels;
    std::atomic<bool> done{false};
    std::atomic<bool> seen{false};
    const std::wstring where = At(chip);
    RECT window{};
    GetWindowRect(hwnd_, &window);
    std::thread user([&] {
      ixo_test::RunXdotool(L"mousemove " + where + L" click " + std::to_wstring(button));
      HWND popup = nullptr;
      const ULONGLONG end = GetTickCount64() + 5000;
      while (GetTickCount64() < end) {
        popup = FindWindowW(L"#32768", nullptr);
        if (popup && IsWindowVisible(popup)) break;
        popup = nullptr;
        Sleep(30);
      }
      if (popup) {
        seen = true;
        ixo_test::WaitUntilShownWhole(popup);
        RECT menu{};
        GetWindowRect(popup, &menu);
        RECT area{};
        UnionRect(&area, &window, &menu);
        ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + shot);
        // Each key after the first goes once the menu has acted on the one
        // before: its lit entry changed, or it closed.
        auto lit = [] {
          HWND open = FindWindowW(L"#32768", nullptr);
          if (!open || !IsWindowVisible(open)) return -2;
          HMENU menu = reinterpret_cast<HMENU>(SendMessageW(open, MN_GETHMENU, 0, 0));
          for (int k = 0; k < GetMenuItemCount(menu); ++k) {
            if (GetMenuState(menu, static_cast<UINT>(k), MF_BYPOSITION) & MF_HILITE) return k;
          }
          return -1;
        };
        for (size_t i = 0; i < keys.size(); ++i) {
          const int before = lit();
          ixo_test::RunXdotool(keys[i]);
          const ULONGLONG acted_by = GetTickCount64() + ixo_test::kStateWaitMs;
          while (i + 1 < keys.size() && lit() == before && GetTickCount64() < acted_by) Sleep(20);
        }
      }
      done = true;
    });
    const ULONGLONG end = GetTickCount64() + 15000;
    while (!done && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
    user.join();
    EXPECT_TRUE(ixo_test::WaitForMenusClosed());
    if (shown) *shown = seen;
    for (const IxoMenuItem& item : shell_->menus()->last_items()) labels.push_back(item.label);
    return labels;
  }
};

// The Space's top-level bookmarks are the bar's chips, in their order, and a
// real click on one opens its page.
TEST_F(CoordinatorBookmarksBarTest, TheBarShowsTheSpacesBookmarksAndAChipOpensItsPage) {
  ASSERT_FALSE(coordinator_->saved_rows().AddBookmarkToSpace(space_, "", "News", "https://news.example/",
                                                false).empty());
  const std::string folder = coordinator_->saved_rows().AddBookmarkToSpace(space_, "", "Reading", "", true);
  ASSERT_FALSE(folder.empty());
  ASSERT_FALSE(coordinator_->saved_rows().AddBookmarkToSpace(space_, folder, "Deep", "https://deep.example/",
                                                false).empty());
  ASSERT_FALSE(coordinator_->saved_rows().AddBookmarkToSpace(space_, "", "Docs", "https://docs.example/",
                                                false).empty());
  ShowBar();
  if (HasFatalFailure()) return;
  EXPECT_EQ(ChipTitles(), (std::vector<std::wstring>{L"News", L"Reading", L"Docs"}))
      << "top-level rows only: the folder's bookmark stays in the folder";
  RECT bar = shell_->hosts()->ComputeLayout(false).bookmarksBar;
  MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&bar), 2);
  RECT window{};
  GetWindowRect(hwnd_, &window);
  Screenshot(window, L"bookmarks_bar.png");
  Screenshot(bar, L"bookmarks_bar_strip.png");

  // Each chip draws its icon: the folder's like the sidebar's folder rows.
  for (const wchar_t* title : {L"News", L"Reading", L"Docs"}) {
    SCOPED_TRACE(title);
    const BookmarkBarHit* chip = Chip(title);
    ASSERT_NE(chip, nullptr);
    const int middle = (chip->rect.top + chip->rect.bottom) / 2;
    const RECT icon{chip->rect.left + 8, middle - 7, chip->rect.left + 22, middle + 7};
    EXPECT_GT(InkOf(icon), 150) << "an icon is drawn";
  }

  const BookmarkBarHit* news = Chip(L"News");
  ASSERT_NE(news, nullptr);
  EXPECT_FALSE(HasTabAt("https://news.example/"));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(news->rect) + L" click 1"));
  EXPECT_TRUE(PumpUntil([&] { return HasTabAt("https://news.example/"); }))
      << "a click on the chip opens its bookmark";
}

// The preference alone moves the page: the bar's room opens above the page
// as the setting turns on, and closes as it turns off.
TEST_F(CoordinatorBookmarksBarTest, TheSettingMovesThePageBelowTheBarAtOnce) {
  coordinator_->settings_controller().shell_preferences().SetLayoutMode(kIxoShellLayoutComfortable);
  Sync();
  if (HasFatalFailure()) return;
  const auto page_top = [&] {
    RECT page{};
    GetWindowRect(engine_->FindWindow(window_)->page, &page);
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&page), 2);
    return page.top;
  };
  const LONG without_bar = page_top();
  coordinator_->preferences().SetAlwaysShowBookmarkBar(true);
  const RECT bar = shell_->hosts()->ComputeLayout(false).bookmarksBar;
  ASSERT_LT(bar.left, bar.right) << "the bar is shown";
  EXPECT_GE(page_top(), bar.bottom) << "the page lies below the bar";
  EXPECT_GT(page_top(), without_bar);
  coordinator_->preferences().SetAlwaysShowBookmarkBar(false);
  EXPECT_EQ(page_top(), without_bar) << "the page takes the bar's room back";
}

// Shown only on the new tab page, the bar goes by the address the window
// remembers for a tab the engine lists without one of its own (a tab still
// opening), as it goes by the tab's own address otherwise.
TEST_F(CoordinatorBookmarksBarTest, ATabListedWithoutAnAddressGoesByTheOneTheWindowRemembers) {
  coordinator_->preferences().SetAlwaysShowBookmarkBar(false);
  coordinator_->preferences().SetShowBookmarkBarOnNewTabPage(true);
  coordinator_->settings_controller().shell_preferences().SetLayoutMode(kIxoShellLayoutComfortable);
  Sync();
  if (HasFatalFailure()) return;
  struct Case {
    const char* remembered;
    bool bar;
  };
  const Case cases[] = {{"ixo://newtab/", true}, {"https://example.com/", false}};
  for (const Case& c : cases) {
    const ixo_framework::WindowSnapshot* cached = coordinator_->window_cache().Find(window_);
    ASSERT_NE(cached, nullptr);
    ixo_framework::WindowSnapshot snapshot = *cached;
    for (auto& tab : snapshot.tabs) {
      if (tab.active) tab.url.clear();
    }
    snapshot.url = c.remembered;
    coordinator_->window_cache().Update(snapshot);
    shell_->InvalidateModel();
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    ASSERT_EQ(shell_->hosts()->sidebar_view()->CurrentUrl(), "") << c.remembered;
    shell_->RefreshChromeMetrics();
    const RECT bar = shell_->hosts()->ComputeLayout(false).bookmarksBar;
    EXPECT_EQ(bar.left < bar.right, c.bar) << c.remembered;
  }
}

// Layout > Show Bookmarks Bar and Bookmarks > Show Bookmarks Bar are one
// switch: each menu checks it exactly while the bar shows, and a pick in
// either hides or shows the bar.
TEST_F(CoordinatorBookmarksBarTest, BothShowBookmarksBarEntriesFollowTheBarAndSwitchIt) {
  ASSERT_FALSE(coordinator_->saved_rows().AddBookmarkToSpace(space_, "", "News", "https://news.example/",
                                                false).empty());
  ShowBar();
  if (HasFatalFailure()) return;
  const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
  POINT menu_button{(layout.appMenu.left + layout.appMenu.right) / 2,
                    (layout.appMenu.top + layout.appMenu.bottom) / 2};
  ClientToScreen(hwnd_, &menu_button);
  const std::wstring entry = I18nString("appMenu.showBookmarksBar");
  const std::wstring submenus[] = {I18nString("appMenu.layout"), I18nString("appMenu.bookmarks")};
  auto bar_shown = [&] {
    const IxoShellLayout now = shell_->hosts()->ComputeLayout(false);
    return now.bookmarksBar.left < now.bookmarksBar.right;
  };
  auto expect_checks = [&](bool checked) {
    for (const std::wstring& submenu : submenus) {
      UINT state = 0;
      SetForegroundWindow(hwnd_);
      ASSERT_EQ(MenuEntryStateOnPath(menu_button, 1, {submenu}, entry, &state), "")
          << WideToUtf8(submenu);
      EXPECT_EQ((state & MF_CHECKED) != 0, checked) << WideToUtf8(submenu);
      EXPECT_EQ(state & (MF_GRAYED | MF_DISABLED), 0u) << WideToUtf8(submenu);
    }
  };
  expect_checks(true);
  for (const std::wstring& submenu : submenus) {
    SCOPED_TRACE(WideToUtf8(submenu));
    const bool was_shown = bar_shown();
    SetForegroundWindow(hwnd_);
    ASSERT_EQ(ClickAndPickMenuPath(menu_button, 1, {submenu, entry}), "");
    Sync();
    EXPECT_TRUE(PumpUntil([&] { return bar_shown() != was_shown; })) << "the pick switched the bar";
    expect_checks(bar_shown());
  }
  RECT window{};
  GetWindowRect(hwnd_, &window);
  Screenshot(window, L"bookmarks_bar_switched_back.png");
}

// A folder chip opens the folder's menu under it; picking its bookmark opens it.
TEST_F(CoordinatorBookmarksBarTest, AFolderChipOpensItsMenuAndItsPickOpensTheBookmark) {
  const std::string folder = coordinator_->saved_rows().AddBookmarkToSpace(space_, "", "Reading", "", true);
  ASSERT_FALSE(folder.empty());
  ASSERT_FALSE(coordinator_->saved_rows().AddBookmarkToSpace(space_, folder, "Deep", "https://deep.example/",
                                                false).empty());
  ASSERT_FALSE(coordinator_->saved_rows().AddBookmarkToSpace(space_, folder, "Later",
                                                "https://later.example/", false).empty());
  ShowBar();
  if (HasFatalFailure()) return;
  const BookmarkBarHit* reading = Chip(L"Reading");
  ASSERT_NE(reading, nullptr) << "the folder is a chip";
  const std::vector<std::wstring> labels =
      ClickChipAndPickFirst(reading->rect, L"bookmarks_bar_folder_menu.png");
  EXPECT_EQ(labels, (std::vector<std::wstring>{L"Deep", L"Later"}));
  EXPECT_TRUE(PumpUntil([&] { return HasTabAt("https://deep.example/"); }))
      << "the pick opens the folder's first bookmark";
}

// A right click on a folder's chip opens the folder's menu, whose "change
// icon" offers the folder icons, as on the folder's sidebar row.
TEST_F(CoordinatorBookmarksBarTest, AFolderChipsChangeIconOffersTheFolderIcons) {
  ASSERT_FALSE(coordinator_->saved_rows().AddBookmarkToSpace(space_, "", "Reading", "", true).empty());
  ShowBar();
  if (HasFatalFailure()) return;
  const BookmarkBarHit* reading = Chip(L"Reading");
  ASSERT_NE(reading, nullptr) << "the folder is a chip";
  g_picker_shown.clear();
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, ClosePicker);
  bool shown = false;
  // Rename, then "change icon".
  ClickChipAndType(reading->rect, L"bookmarks_bar_folder_chip_menu.png",
                   {L"key Down", L"key Down", L"key Return"}, &shown, 3);
  PumpUntil([] { return !g_picker_shown.empty(); });
  KillTimer(nullptr, timer);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shell_->menus()->last_pick().id, "bm.changeIcon");
  EXPECT_EQ(g_picker_shown, kFolderIconPickerClass);
}

// A folder chip of an empty folder opens a menu that says the folder is
// empty, in one line that cannot be picked, instead of a menu with nothing.
TEST_F(CoordinatorBookmarksBarTest, AnEmptyFolderChipSaysTheFolderIsEmpty) {
  ASSERT_FALSE(coordinator_->saved_rows().AddBookmarkToSpace(space_, "", "Unsorted", "", true).empty());
  ShowBar();
  if (HasFatalFailure()) return;
  const BookmarkBarHit* unsorted = Chip(L"Unsorted");
  ASSERT_NE(unsorted, nullptr) << "the folder is a chip";
  const size_t tabs = engine_->FindWindow(window_)->tabs.size();
  bool shown = false;
  const std::vector<std::wstring> labels = ClickChipAndType(
      unsorted->rect, L"bookmarks_bar_empty_folder_menu.png", {L"key Escape"}, &shown);
  EXPECT_TRUE(shown) << "no menu came up for the empty folder";
  EXPECT_EQ(labels, std::vector<std::wstring>{I18nString("app.bookmarksMenu.emptyFolderPlaceholder")});
  const std::vector<IxoMenuItem>& items = shell_->menus()->last_items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_FALSE(items[0].enabled) << "the line is a hint, not a command";
  EXPECT_TRUE(items[0].id.empty());
  EXPECT_EQ(engine_->FindWindow(window_)->tabs.size(), tabs) << "nothing opened";
}

// More bookmarks than fit: the row ends with the chevron, whose menu lists
// the bookmarks that got no chip.
TEST_F(CoordinatorBookmarksBarTest, TheChevronListsTheBookmarksThatDidNotFit) {
  std::vector<std::wstring> titles;
  for (int i = 0; i < 12; ++i) {
    const std::string title = "Bookmark number " + std::to_string(i) + " with a long title";
    ASSERT_FALSE(coordinator_->saved_rows().AddBookmarkToSpace(
        space_, "", title, "https://b" + std::to_string(i) + ".example/", false).empty());
    titles.push_back(Utf8ToWide(title));
  }
  ShowBar();
  if (HasFatalFailure()) return;
  const std::vector<std::wstring> chips = ChipTitles();
  ASSERT_GE(chips.size(), 2u);
  ASSERT_EQ(chips.back(), L"<chevron>");
  const size_t drawn = chips.size() - 1;
  ASSERT_LT(drawn, titles.size());
  EXPECT_EQ(std::vector<std::wstring>(chips.begin(), chips.end() - 1),
            std::vector<std::wstring>(titles.begin(), titles.begin() + drawn));
  const BookmarkBarHit chevron = shell_->bookmark_hits().back();
  EXPECT_EQ(chevron.index, static_cast<int>(drawn));
  RECT window{};
  GetWindowRect(hwnd_, &window);
  Screenshot(window, L"bookmarks_bar_overflow.png");

  const std::vector<std::wstring> labels =
      ClickChipAndPickFirst(chevron.rect, L"bookmarks_bar_chevron_menu.png");
  EXPECT_EQ(labels, std::vector<std::wstring>(titles.begin() + drawn, titles.end()));
  EXPECT_TRUE(PumpUntil(
      [&] { return HasTabAt("https://b" + std::to_string(drawn) + ".example/"); }))
      << "the pick opens the first bookmark without a chip";
}

// The client area's pixels as the screen shows them, top row first.
std::vector<uint32_t> ClientPixels(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  const int w = client.right, h = client.bottom;
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, origin.x, origin.y, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(info.bmiHeader), w, -h, 1, 32, BI_RGB};
  GetDIBits(memory, bitmap, 0, h, pixels.data(), &info, DIB_RGB_COLORS);
  for (uint32_t& p : pixels) p &= 0xFFFFFFu;
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// Where two captures first differ inside `within` (the whole area when
// empty), as "x,y"; empty when alike there. Windows shown above the shell (a
// hover card) do not count.
std::string FirstDifference(HWND hwnd, const std::vector<uint32_t>& a,
                            const std::vector<uint32_t>& b, const RECT& within = RECT{}) {
  RECT client{};
  GetClientRect(hwnd, &client);
  std::vector<RECT> above;
  for (HWND w = GetWindow(hwnd, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
    RECT r{};
    if (IsWindowVisible(w) && GetWindowRect(w, &r)) {
      MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
      above.push_back(r);
    }
  }
  if (a.size() != b.size()) return "sizes differ";
  for (size_t i = 0; i < a.size(); ++i) {
    const POINT p{static_cast<LONG>(i % client.right), static_cast<LONG>(i / client.right)};
    if (!IsRectEmpty(&within) && !PtInRect(&within, p)) continue;
    bool covered = false;
    for (const RECT& r : above) covered = covered || PtInRect(&r, p);
    if (!covered && a[i] != b[i]) return std::to_string(p.x) + "," + std::to_string(p.y);
  }
  return {};
}

// The window repaints only what changed. A hover elsewhere leaves the bar's
// chips drawn and clickable; a renamed bookmark and a bookmark added show on
// the bar; each time the screen holds what a repaint of the whole window draws.
TEST_F(CoordinatorBookmarksBarTest, PartialRepaintsShowWhatAWholeRepaintDraws) {
  const std::string news =
      coordinator_->saved_rows().AddBookmarkToSpace(space_, "", "News", "https://news.example/", false);
  ASSERT_FALSE(news.empty());
  ASSERT_FALSE(coordinator_->saved_rows().AddBookmarkToSpace(space_, "", "Docs", "https://docs.example/",
                                                false).empty());
  for (int i = 0; i < 3; ++i) {
    ixo_framework::TabId tab = 0;
    engine_->OpenTab(&tab, window_, ("https://tab" + std::to_string(i) + ".example/").c_str());
  }
  ShowBar();
  if (HasFatalFailure()) return;
  RECT client{};
  GetClientRect(hwnd_, &client);
  RECT window{};
  GetWindowRect(hwnd_, &window);
  auto whole = [&] {
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_TRUE(ixo_test::WaitForPainted(hwnd_));
    return ClientPixels(hwnd_);
  };
  // The pointer rests in the page, then moves onto a tab that is not active.
  POINT rest{client.right - 40, client.bottom - 40};
  ClientToScreen(hwnd_, &rest);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(rest.x) + L" " +
                                         std::to_wstring(rest.y)));
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  const std::vector<SidebarTabRow> rows = shell_->hosts()->sidebar_view()->TabRows();
  RECT tab{};
  for (const SidebarTabRow& row : rows) {
    if (!row.active && row.rect.right > row.rect.left) tab = row.rect;
  }
  ASSERT_FALSE(IsRectEmpty(&tab)) << "a tab that is not active is shown";
  const std::vector<uint32_t> resting = whole();
  Screenshot(window, L"bookmarks_bar_partial_rest.png");
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(tab)));
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  const std::vector<uint32_t> hovered = ClientPixels(hwnd_);
  Screenshot(window, L"bookmarks_bar_partial_hover.png");
  EXPECT_FALSE(FirstDifference(hwnd_, resting, hovered, tab).empty())
      << "the hovered tab is drawn highlighted";
  EXPECT_EQ(FirstDifference(hwnd_, hovered, whole()), "") << "after the hover";

  // A window over the tab going away repaints only what it covered; the
  // chips the bar drew before still take the click.
  InvalidateRect(hwnd_, &tab, FALSE);
  UpdateWindow(hwnd_);
  const BookmarkBarHit* docs = Chip(L"Docs");
  ASSERT_NE(docs, nullptr) << "the chips outlive a repaint that did not reach the bar";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(docs->rect) + L" click 1"));
  EXPECT_TRUE(PumpUntil([&] { return HasTabAt("https://docs.example/"); }))
      << "a click on the chip opens its bookmark";
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(rest.x) + L" " +
                                         std::to_wstring(rest.y)));
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));

  // The bar's sources change; the window repaints what they touched.
  const struct {
    const char* what;
    std::function<void()> change;
    const wchar_t* chip;
    const wchar_t* png;
  } changes[] = {
      {"rename", [&] { ASSERT_TRUE(coordinator_->saved_rows().SetSavedRowTitle(news, "Morning paper")); },
       L"Morning paper", L"bookmarks_bar_partial_rename.png"},
      {"add",
       [&] {
         ASSERT_FALSE(coordinator_->saved_rows().AddBookmarkToSpace(space_, "", "Maps",
                                                       "https://maps.example/", false).empty());
       },
       L"Maps", L"bookmarks_bar_partial_add.png"},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    const std::vector<uint32_t> before = whole();
    c.change();
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
    const std::vector<uint32_t> after = ClientPixels(hwnd_);
    Screenshot(window, c.png);
    const BookmarkBarHit* chip = Chip(c.chip);
    ASSERT_NE(chip, nullptr) << "the bar has the chip";
    EXPECT_FALSE(FirstDifference(hwnd_, before, after, chip->rect).empty())
        << "the chip is drawn again";
    EXPECT_EQ(FirstDifference(hwnd_, after, whole()), "");
  }
}

}  // namespace
}  // namespace ixo_client
