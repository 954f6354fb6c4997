// The comfortable layout of a shell window the coordinator made over the
// stand-in engine, as a first run opens it: its title band shows the current
// Space's chip and a new-tab button after the tabs that a real click uses, and
// the chat pill's label is whole. Pixels are read off the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_i18n.h"
#include "ixo_new_tab_url.h"
#include "ixo_theme.h"
#include "ixo_shell_layout.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_spaces_strip.h"
#include "ixo_toast.h"

namespace ixo_client {
namespace {

// What the screen shows of a client rectangle of a window, read once.
class ScreenPixels {
 public:
  ScreenPixels(HWND window, const RECT& client) : origin_{client.left, client.top} {
    POINT at{client.left, client.top};
    ClientToScreen(window, &at);
    width_ = client.right - client.left;
    height_ = client.bottom - client.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width_, height_, screen, at.x, at.y, SRCCOPY);
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    pixels_.assign(p, p + static_cast<size_t>(width_) * height_);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
  }
  // The colour at a client point of the window, as COLORREF.
  COLORREF At(int x, int y) const {
    x -= origin_.x;
    y -= origin_.y;
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
    const uint32_t v = pixels_[static_cast<size_t>(y) * width_ + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }

 private:
  POINT origin_;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
};

int Distance(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
         std::abs(GetBValue(a) - GetBValue(b));
}

// Whether the screen shows anything other than `background` inside `r`.
bool DrawsIn(const ScreenPixels& pixels, const RECT& r, COLORREF background) {
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      if (Distance(pixels.At(x, y), background) > 60) return true;
    }
  }
  return false;
}

// The leftmost and rightmost columns of `r` holding a pixel near `ink`; -1
// when none does.
std::pair<int, int> InkColumns(const ScreenPixels& pixels, const RECT& r, COLORREF ink) {
  int first = -1, last = -1;
  for (int x = r.left; x < r.right; ++x) {
    for (int y = r.top; y < r.bottom; ++y) {
      if (Distance(pixels.At(x, y), ink) < 120) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  return {first, last};
}

class IxoShellComfortableTest : public IxoCoordinatorRealShellTest {
 protected:
  void SetUp() override {
    IxoCoordinatorRealShellTest::SetUp();
    MakeShell();
    coordinator_->SetLayoutMode(kIxoShellLayoutComfortable);
    Sync();
  }
  IxoShellLayout Layout() const {
    IxoShellLayout l;
    shell_->ComputeLayout(&l, true);
    return l;
  }
  IxoPalette Palette() {
    IxoPalette p;
    shell_->CurrentPalette(&p);
    return p;
  }
  // The middle of the application menu's button, on the screen.
  POINT AppMenuButtonOnScreen() {
    const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
    POINT button{(layout.appMenu.left + layout.appMenu.right) / 2,
                 (layout.appMenu.top + layout.appMenu.bottom) / 2};
    ClientToScreen(shell_->window_handle(), &button);
    return button;
  }
  void Repaint() {
    RedrawWindow(shell_->window_handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
  }
};

TEST_F(IxoShellComfortableTest, TheTitleBandShowsTheCurrentSpacesChipBeforeTheTabs) {
  const IxoShellLayout l = Layout();
  ASSERT_TRUE(l.horizontalTabs);
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  ASSERT_TRUE(PumpUntil([&] {
    Sync();
    return !strip->pips().empty();
  })) << "the strip lays out a chip";
  for (const SpacePip& pip : strip->pips()) EXPECT_EQ(pip.id, "work") << "only the current Space";
  const RECT chip = strip->pips().front().rect;
  EXPECT_GE(chip.left, l.stripLeft);
  EXPECT_LE(chip.right, l.tabsLeft) << "the chip stays before the tabs";
  EXPECT_GE(chip.top, l.titleBand.top);
  EXPECT_LE(chip.bottom, l.titleBand.bottom);

  Repaint();
  ScreenshotWindow(L"comfortable_title_band.png");
  const ScreenPixels pixels(shell_->window_handle(), l.titleBand);
  const int mid = (chip.top + chip.bottom) / 2;
  // Left of the chip the band shows its own background; the chip's outline
  // and its letters are drawn on it.
  const COLORREF band = pixels.At(l.stripLeft - 4 > 0 ? l.stripLeft - 4 : 1, mid);
  EXPECT_TRUE(DrawsIn(pixels, RECT{chip.left, chip.top, chip.left + 2, chip.bottom}, band))
      << "the chip's outline is drawn";
  EXPECT_TRUE(DrawsIn(pixels, RECT{chip.left + 6, mid - 6, chip.right - 6, mid + 6}, band))
      << "the chip's icon and name are drawn";
}

TEST_F(IxoShellComfortableTest, TheNewTabButtonAfterTheTabsIsDrawnAndAClickOpensATab) {
  IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(PumpUntil([&] {
    Sync();
    const RECT r = view->NewTabButtonRect();
    return !IsRectEmpty(&r);
  })) << "the strip lays out its new-tab button";
  const RECT button = view->NewTabButtonRect();
  const IxoShellLayout l = Layout();
  EXPECT_LE(button.right, l.searchTabs.left);

  Repaint();
  ScreenshotWindow(L"comfortable_new_tab_button.png");
  const ScreenPixels pixels(shell_->window_handle(), l.titleBand);
  const COLORREF back = pixels.At(button.left + 1, button.top + 1);
  const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
  EXPECT_TRUE(DrawsIn(pixels, RECT{cx - 6, cy - 6, cx + 6, cy + 6}, back))
      << "the button's plus glyph is drawn";

  const size_t before = Engine().tabs.size();
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(POINT{cx, cy}) + L" click 1"));
  EXPECT_TRUE(PumpUntil([&] { return Engine().tabs.size() == before + 1; }))
      << "the click opened a tab";
}

// A sidebar hidden in another layout leaves the tabs across the title band
// as they are: drawn, and taking a real click.
TEST_F(IxoShellComfortableTest, TabsShowAndTakeClicksAfterTheSidebarWasHiddenElsewhere) {
  IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
  ASSERT_NE(view, nullptr);
  const ixo_framework::TabId first = ActiveTab();
  OpenTab("https://second.example/");
  ASSERT_TRUE(PumpUntil([&] { return ActiveTab() != first; }));
  coordinator_->SetLayoutMode(kIxoShellLayoutBalanced);
  Sync();
  ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutBalanced; }));
  SetForegroundWindow(shell_->window_handle());
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == shell_->window_handle(); }));
  Keys(L"ctrl+s");
  ASSERT_TRUE(PumpUntil([&] { return shell_->hosts()->sidebar_hidden(); }, 15000))
      << "Ctrl+S hid the sidebar";
  coordinator_->SetLayoutMode(kIxoShellLayoutComfortable);
  Sync();
  ASSERT_TRUE(PumpUntil([&] {
    Sync();
    const std::vector<SidebarTabRow>& rows = view->TabRows();
    const RECT button = view->NewTabButtonRect();
    return shell_->layout_mode() == kIxoShellLayoutComfortable && rows.size() == 2 &&
           !IsRectEmpty(&rows[0].rect) && !IsRectEmpty(&button);
  })) << "the strip lays out both tabs";
  const RECT row = view->TabRows()[0].rect;
  const RECT button = view->NewTabButtonRect();
  const IxoShellLayout l = Layout();

  Repaint();
  ScreenshotWindow(L"comfortable_tabs_after_hidden_sidebar.png");
  const ScreenPixels pixels(shell_->window_handle(), l.titleBand);
  const int mid = (row.top + row.bottom) / 2;
  // Past the new-tab button the band shows only its own background.
  const COLORREF band = pixels.At(button.right + 12, mid);
  EXPECT_TRUE(DrawsIn(pixels, RECT{row.left + 4, mid - 6, row.right - 4, mid + 6}, band))
      << "the first tab is drawn";

  const POINT over{(row.left + row.right) / 2, mid};
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(over) + L" click 1"));
  EXPECT_TRUE(PumpUntil([&] { return ActiveTab() == first; }, 15000))
      << "the click on the first tab activated it";
}

// The wheel tilted right over tabs side by side pages on by one tab a notch,
// also for the notches that closely follow the first one.
TEST_F(IxoShellComfortableTest, EachNotchOfTheTiltedWheelOverTheTabsPagesOnByATab) {
  IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
  ASSERT_NE(view, nullptr);
  const ixo_framework::TabId first = ActiveTab();
  for (int i = 0; i < 59; ++i) OpenTab("https://filler" + std::to_string(i) + ".example/");
  ASSERT_TRUE(engine_->ActivateTab(window_, first));
  const auto firstShown = [&] {
    const std::vector<SidebarTabRow>& rows = view->TabRows();
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!IsRectEmpty(&rows[i].rect)) return static_cast<int>(i);
    }
    return -1;
  };
  ASSERT_TRUE(PumpUntil([&] {
    Sync();
    const std::vector<SidebarTabRow>& rows = view->TabRows();
    return rows.size() == 60 && firstShown() == 0 && IsRectEmpty(&rows[rows.size() - 4].rect);
  })) << "the strip starts at the first tab and leaves the last ones out";
  // Wine gives the tilted wheel's point in client coordinates: with the client
  // area at the screen's origin both readings are the same point.
  HWND h = shell_->window_handle();
  RECT frame{};
  GetWindowRect(h, &frame);
  POINT origin{};
  ClientToScreen(h, &origin);
  SetWindowPos(h, nullptr, frame.left - origin.x, frame.top - origin.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(PumpUntil([&] {
    POINT at{};
    ClientToScreen(h, &at);
    return at.x == 0 && at.y == 0;
  }));
  Sync();
  const RECT second = view->TabRows()[1].rect;
  const POINT over{(second.left + second.right) / 2, (second.top + second.bottom) / 2};
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(over) + L" click --repeat 3 --delay 30 7"));
  EXPECT_TRUE(PumpUntil([&] { return firstShown() == 3; }))
      << "the strip starts at tab " << firstShown();
}

TEST_F(IxoShellComfortableTest, TheChatPillShowsItsWholeLabel) {
  // The pill is the built-in sidebar extension's chat, which the top bar shows.
  engine_->SetExtensionsJsonForTesting(
      "[{\"id\":\"" + std::string(kSidebarExtensionId) +
      "\",\"name\":\"Ixo\",\"version\":\"1\",\"pinned\":false}]");
  coordinator_->settings_controller().shell_preferences().SetBottomBarShows(kBottomBarTopBarChat,
                                                                           true);
  ASSERT_TRUE(PumpUntil([&] {
    shell_->RefreshExtensionShelf();
    shell_->RefreshLayout();
    const IxoShellLayout now = Layout();
    return now.chat.left < now.chat.right;
  })) << "the toolbar shows no chat pill";
  const IxoShellLayout l = Layout();
  Repaint();
  ScreenshotWindow(L"comfortable_chat_pill.png");
  const int s22 = MulDiv(22, shell_->Dpi(), 96);
  const RECT label{l.chat.left + MulDiv(1, shell_->Dpi(), 96) + s22 + MulDiv(2, shell_->Dpi(), 96),
                   l.chat.top, l.chat.right - MulDiv(8, shell_->Dpi(), 96), l.chat.bottom};
  const ScreenPixels pixels(shell_->window_handle(), l.chat);
  const auto [first, last] = InkColumns(pixels, label, Palette().onAccent);
  ASSERT_GE(first, 0) << "the label is drawn";

  // The same text in the same font, drawn whole into a bitmap of its own.
  const std::wstring text = I18nString("sidebar.chat");
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(GetDC(nullptr), 200, 60);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  RECT all{0, 0, 200, 60};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HGDIOBJ oldFont = SelectObject(dc, shell_->chat_font_for_testing());
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, text.c_str(), -1, &all, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  int wholeFirst = -1, wholeLast = -1;
  for (int x = 0; x < 200; ++x) {
    for (int y = 0; y < 60; ++y) {
      if (GetGValue(GetPixel(dc, x, y)) > 135) {
        if (wholeFirst < 0) wholeFirst = x;
        wholeLast = x;
        break;
      }
    }
  }
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ASSERT_GE(wholeFirst, 0);
  EXPECT_GE(last - first + 1, wholeLast - wholeFirst)
      << "the pill shows all of \"" << WideToUtf8(text) << "\", not a cut part of it";
}

// Ctrl+S hides or shows the sidebar where the layout has one; in the
// comfortable layout, which has none, it changes nothing and shows no notice.
TEST_F(IxoShellComfortableTest, CtrlSTogglesTheSidebarOrDoesNothing) {
  const struct {
    IxoShellLayoutMode mode;
    bool toggles;
  } cases[] = {{kIxoShellLayoutBalanced, true},
               {kIxoShellLayoutPerformance, true},
               {kIxoShellLayoutComfortable, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ShellLayoutModeName(c.mode));
    if (Toast* toast = CurrentToast()) toast->Destroy();
    coordinator_->SetLayoutMode(c.mode);
    Sync();
    ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == c.mode; }));
    SetForegroundWindow(shell_->window_handle());
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == shell_->window_handle(); }));
    const bool hidden = shell_->hosts()->sidebar_hidden();
    Keys(L"ctrl+s");
    if (c.toggles) {
      EXPECT_TRUE(PumpUntil([&] { return shell_->hosts()->sidebar_hidden() != hidden; }))
          << "the sidebar changed";
      Keys(L"ctrl+s");
      EXPECT_TRUE(PumpUntil([&] { return shell_->hosts()->sidebar_hidden() == hidden; }))
          << "and came back";
      continue;
    }
    // Ctrl+Shift+B after it turning the bookmarks bar over shows Ctrl+S was
    // handled.
    const bool bar = coordinator_->preferences().AlwaysShowBookmarkBar();
    Keys(L"ctrl+shift+b");
    ASSERT_TRUE(PumpUntil([&] { return coordinator_->preferences().AlwaysShowBookmarkBar() != bar; }))
        << "the key after Ctrl+S was handled";
    ScreenshotWindow(L"comfortable_ctrl_s.png");
    EXPECT_EQ(shell_->hosts()->sidebar_hidden(), hidden) << "the sidebar stayed as it was";
    EXPECT_EQ(CurrentToast(), nullptr) << "no notice";
    coordinator_->preferences().SetAlwaysShowBookmarkBar(bar);
  }
}

// A grey item of the application menu, as a person opening it with real
// clicks sees it, is only its label: no line under it says why.
TEST_F(IxoShellComfortableTest, GreyMenuItemsShowOnlyTheirLabels) {
  const struct {
    IxoShellLayoutMode mode;
    const char* submenu;  // null: the menu itself
    const char* entry;
    bool grey;
    const wchar_t* shot;
  } cases[] = {
      {kIxoShellLayoutComfortable, "appMenu.layout", "appMenu.showSidebar",
       true, L"menu_grey_show_sidebar.png"},
      {kIxoShellLayoutComfortable, "appMenu.layout", "appMenu.showBookmarksBar", false, nullptr},
      {kIxoShellLayoutBalanced, "appMenu.layout", "appMenu.showSidebar", false, nullptr},
      {kIxoShellLayoutBalanced, "appMenu.layout", "appMenu.showBookmarksBar",
       true, L"menu_grey_show_bookmarks_bar.png"},
      {kIxoShellLayoutPerformance, "appMenu.layout", "appMenu.showBookmarksBar",
       true, nullptr},
      // This engine shows plain pages, with no browser to open files in.
      {kIxoShellLayoutBalanced, "appMenu.moreTools", "appMenu.openFile",
       true, nullptr},
      {kIxoShellLayoutBalanced, "appMenu.moreTools", "appMenu.taskManager",
       true, L"menu_grey_more_tools.png"},
      {kIxoShellLayoutBalanced, "appMenu.moreTools", "appMenu.deleteBrowsingData",
       true, nullptr},
      {kIxoShellLayoutBalanced, "appMenu.moreTools", "appMenu.exportUserData",
       true, nullptr},
      {kIxoShellLayoutBalanced, "appMenu.moreTools", "appMenu.importFromBrowser", false, nullptr},
      // Its pages are plain text, which it has no page tools for.
      {kIxoShellLayoutBalanced, nullptr, "appMenu.print", true,
       nullptr},
      {kIxoShellLayoutBalanced, nullptr, "appMenu.findOnPage", true,
       nullptr},
      // An ordinary page may ask for its reader view.
      {kIxoShellLayoutBalanced, nullptr, "appMenu.readerView", false, nullptr},
      {kIxoShellLayoutBalanced, "appMenu.zoom", "appMenu.zoomIn", true,
       L"menu_grey_zoom.png"},
      {kIxoShellLayoutBalanced, "appMenu.zoom", "appMenu.actualSize",
       true, nullptr},
      {kIxoShellLayoutBalanced, "appMenu.zoom", "appMenu.fullScreen",
       true, nullptr},
      {kIxoShellLayoutBalanced, "appMenu.moreTools", "appMenu.savePageAs",
       true, nullptr},
      {kIxoShellLayoutBalanced, "appMenu.moreTools", "appMenu.viewSource",
       true, nullptr},
      {kIxoShellLayoutBalanced, "appMenu.moreTools", "appMenu.developerTools",
       true, nullptr},
      // The test profile has no Arc data.
      {kIxoShellLayoutBalanced, "appMenu.moreTools", "appMenu.migrateFromArc",
       true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " in " + ShellLayoutModeName(c.mode));
    coordinator_->SetLayoutMode(c.mode);
    Sync();
    ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == c.mode; }));
    const POINT button = AppMenuButtonOnScreen();
    SetForegroundWindow(shell_->window_handle());
    UINT state = 0;
    std::wstring line;
    std::vector<std::wstring> submenus;
    if (c.submenu) submenus.push_back(I18nString(c.submenu));
    ASSERT_EQ(MenuEntryStateOnPath(button, 1, submenus, I18nString(c.entry),
                                   &state, &line,
                                   c.shot ? ixo_test::ExeDir() + L"\\" + c.shot : L""),
              "");
    EXPECT_EQ((state & (MF_GRAYED | MF_DISABLED)) != 0, c.grey);
    EXPECT_EQ(WideToUtf8(line), "") << "no line under the label";
  }
}

// The items that hang on the window's tabs and page grey where they cannot
// run (a lone tab, Ixo's own new tab page, a page Folio cannot take now, a
// document the reader view does not take) with no line under them.
TEST_F(IxoShellComfortableTest, GreyTabAndPageItemsShowOnlyTheirLabels) {
  struct Item {
    const char* entry;
    bool grey;
    const wchar_t* shot = nullptr;
    const char* submenu = nullptr;  // null: the menu itself
  };
  const struct {
    const char* scene;
    // The tab the window then shows: "" the new tab page, else a web page;
    // `alone` closes every other tab.
    const char* url;
    bool alone;
    std::vector<Item> items;
  } scenes[] = {
      {"a web page alone", "https://first.example/", true,
       {{"appMenu.clearAllTabs", true},
        {"app.fileMenu.copyFullPageScreenshot", false},
        {"app.fileMenu.capturePageArea", false},
        // This Folio takes no page.
        {"appMenu.saveToFolio", true},
        {"appMenu.readerView", false},
        {"appMenu.bookmarkThisTab", false, nullptr, "appMenu.bookmarks"}}},
      {"a second web page", "https://second.example/", false,
       {{"appMenu.clearAllTabs", false}}},
      {"the new tab page alone", "", true,
       {{"appMenu.clearAllTabs", true},
        {"app.fileMenu.copyFullPageScreenshot", true},
        {"app.fileMenu.capturePageArea", true},
        {"appMenu.saveToFolio", true,
         L"menu_grey_new_tab_page.png"},
        {"appMenu.readerView", true},
        // The address field shows no address there.
        {"appMenu.bookmarkThisTab", true, nullptr, "appMenu.bookmarks"}}},
      {"a document", "https://first.example/guide.pdf", true,
       {{"appMenu.readerView", true}}},
  };
  coordinator_->SetLayoutMode(kIxoShellLayoutBalanced);
  Sync();
  ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutBalanced; }));
  for (const auto& scene : scenes) {
    SCOPED_TRACE(scene.scene);
    const std::vector<ixo_framework::TabId> before = [&] {
      std::vector<ixo_framework::TabId> ids;
      for (const auto& tab : Engine().tabs) ids.push_back(tab.id);
      return ids;
    }();
    ixo_framework::TabId shown = 0;
    if (before.size() == 1 && Engine().tabs[0].url == scene.url) {
      shown = before[0];
    } else {
      shown = OpenTab(scene.url);
      ASSERT_GT(shown, 0);
    }
    if (scene.alone) {
      for (ixo_framework::TabId tab : before) {
        if (tab != shown) {
          ASSERT_TRUE(engine_->CloseTab(window_, tab));
        }
      }
    }
    ASSERT_TRUE(PumpUntil([&] {
      Sync();
      return ActiveTab() == shown && (!scene.alone || Engine().tabs.size() == 1);
    }));
    const POINT button = AppMenuButtonOnScreen();
    for (const Item& item : scene.items) {
      SCOPED_TRACE(item.entry);
      SetForegroundWindow(shell_->window_handle());
      UINT state = 0;
      std::wstring line;
      std::vector<std::wstring> submenus;
      if (item.submenu) submenus.push_back(I18nString(item.submenu));
      ASSERT_EQ(MenuEntryStateOnPath(button, 1, submenus, I18nString(item.entry), &state, &line,
                                     item.shot ? ixo_test::ExeDir() + L"\\" + item.shot : L""),
                "");
      EXPECT_EQ((state & (MF_GRAYED | MF_DISABLED)) != 0, item.grey);
      EXPECT_EQ(WideToUtf8(line), "") << "no line under the label";
    }
  }
}

// Bookmark All Tabs counts the tab rows the sidebar lists: a window showing
// only a pinned tile's tab has none, and the item greys until a tab row comes.
TEST_F(IxoShellComfortableTest, BookmarkAllTabsGreysWithoutATabRow) {
  coordinator_->SetLayoutMode(kIxoShellLayoutBalanced);
  Sync();
  ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutBalanced; }));
  ASSERT_FALSE(
      coordinator_->saved_rows().AddPinnedToSpace("work", "Mail", "https://mail.example/").empty());
  IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
  ASSERT_TRUE(PumpUntil([&] {
    Sync();
    return view->PinnedTiles().size() == 1;
  }));
  const RECT tile = view->PinnedTiles()[0].rect;
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At({(tile.left + tile.right) / 2,
                                                        (tile.top + tile.bottom) / 2}) +
                                   L" click 1"));
  ASSERT_TRUE(PumpUntil([&] {
    Sync();
    return view->PinnedTiles()[0].liveTab && ActiveTab() == view->PinnedTiles()[0].tabId;
  }));
  const ixo_framework::TabId pinned = view->PinnedTiles()[0].tabId;
  const struct {
    const char* scene;
    const char* open;  // a plain tab opened first; null: none
    bool grey;
  } cases[] = {
      {"the pinned tile's tab alone", nullptr, true},
      {"and a plain tab", "https://second.example/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    if (c.open) {
      ASSERT_GT(OpenTab(c.open), 0);
    } else {
      std::vector<ixo_framework::TabId> others;
      for (const auto& tab : Engine().tabs) {
        if (tab.id != pinned) others.push_back(tab.id);
      }
      for (ixo_framework::TabId tab : others) ASSERT_TRUE(engine_->CloseTab(window_, tab));
    }
    ASSERT_TRUE(PumpUntil([&] {
      Sync();
      return view->TabRows().empty() == (c.open == nullptr);
    }));
    const POINT button = AppMenuButtonOnScreen();
    SetForegroundWindow(shell_->window_handle());
    UINT state = 0;
    std::wstring line;
    ASSERT_EQ(MenuEntryStateOnPath(button, 1, {I18nString("appMenu.bookmarks")},
                                   I18nString("appMenu.bookmarkAllTabs"), &state, &line, L""),
              "");
    EXPECT_EQ((state & (MF_GRAYED | MF_DISABLED)) != 0, c.grey);
  }
}

// Copy URL (Ctrl+Shift+C) copies the address the field shows and says so; on
// the new tab page, whose field shows none, it leaves the clipboard as it was
// and says nothing.
TEST_F(IxoShellComfortableTest, CopyUrlTakesTheAddressTheFieldShows) {
  const struct {
    const char* url;  // "": the new tab page
    bool copies;
  } cases[] = {
      {"https://second.example/page", true},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const ixo_framework::TabId shown = OpenTab(c.url);
    ASSERT_GT(shown, 0);
    ASSERT_TRUE(PumpUntil([&] {
      Sync();
      return ActiveTab() == shown && shell_->hosts()->sidebar_view()->ActiveTabId() == shown;
    }));
    if (Toast* toast = CurrentToast()) toast->Destroy();
    ASSERT_TRUE(ixo_test::SetClipboardText(L"left as it was"));
    SetForegroundWindow(shell_->window_handle());
    ASSERT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
    Keys(L"ctrl+shift+c");
    if (c.copies) {
      EXPECT_TRUE(WaitForToastTitled(I18nString("app.copyTabURLsToast.single"), 4000));
      EXPECT_EQ(ixo_test::ClipboardText(), Utf8ToWide(c.url));
    } else {
      EXPECT_EQ(CurrentToast(), nullptr);
      EXPECT_EQ(ixo_test::ClipboardText(), L"left as it was");
    }
  }
}

}  // namespace
}  // namespace ixo_client
