// A shell window the coordinator made over the stand-in engine: the split
// chord splits the current tab with a new tab beside it, and a tab opened on
// the engine's default page shows the native new tab page with its field,
// whole-window or in its split pane, with the product emblem above its field.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/ixo_edit_hint.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_new_tab_page.h"
#include "ixo_new_tab_url.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_pane_chrome.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;

class IxoShellNewTabPageTest : public IxoCoordinatorRealShellTest {
 protected:
  void SetUp() override {
    IxoCoordinatorRealShellTest::SetUp();
    MakeShell();
  }
  // The engine split holding `tab`, or null.
  const ixo_engine::IxoStandInFramework::SplitModel* SplitOf(TabId tab) const {
    for (const auto& split : Engine().splits) {
      if (std::find(split.panes.begin(), split.panes.end(), tab) != split.panes.end()) {
        return &split;
      }
    }
    return nullptr;
  }
  // The visible pane page showing `tab` (0: the page over the whole content).
  IxoNewTabPage* ShownPageFor(TabId tab) {
    PaneChrome* panes = shell_->pane_chrome();
    if (!panes) return nullptr;
    for (int i = 0; i < 4; ++i) {
      IxoNewTabPage* page = panes->pane_page(i);
      if (page && page->Hwnd() && IsWindowVisible(page->Hwnd()) && page->tab_id() == tab) {
        return page;
      }
    }
    return nullptr;
  }
  // The page is drawn with its search field on screen.
  static bool HasVisibleField(IxoNewTabPage* page) {
    return page && page->IsFieldUsable() && IsWindowVisible(page->address_field());
  }
  // The engine page, or its own view inside it, has the keys.
  bool PageHasKeys() {
    HWND engine = shell_->host().presented_handle();
    HWND focus = GetFocus();
    return engine && focus && (focus == engine || IsChild(engine, focus));
  }
  // The engine was told of its windows' focus since event `from`.
  bool FocusToldSince(size_t from) const {
    const std::vector<std::string>& events = engine_->events();
    for (size_t i = from; i < events.size(); ++i) {
      if (events[i].find("\"NotifyWindowFocus\"") != std::string::npos) return true;
    }
    return false;
  }
  // A tab on the engine's default page; the page over the whole content
  // once it shows with its field, else null.
  IxoNewTabPage* OpenEmptyTab() {
    TabId tab = 0;
    engine_->OpenTab(&tab, window_, "");
    if (tab <= 0) return nullptr;
    IxoNewTabPage* page = nullptr;
    PumpUntil([&] {
      Sync();
      page = ShownPageFor(0);
      return HasVisibleField(page);
    });
    return HasVisibleField(page) ? page : nullptr;
  }
};

TEST_F(IxoShellNewTabPageTest, TheSplitChordSplitsTheTabWithANewTabPageBesideIt) {
  const TabId first = ActiveTab();
  ASSERT_GT(first, 0);
  const size_t before = Engine().tabs.size();
  SetForegroundWindow(shell_->window_handle());
  Keys(L"ctrl+shift+backslash");
  ASSERT_TRUE(PumpUntil([&] { return Engine().tabs.size() == before + 1; }))
      << "the chord opened a tab";
  const TabId added = Engine().tabs.back().id;
  ASSERT_TRUE(PumpUntil([&] { return SplitOf(first) != nullptr; }))
      << "the current tab is in a split";
  const auto* split = SplitOf(first);
  ASSERT_EQ(split->panes.size(), 2u);
  EXPECT_EQ(split->panes[0], first) << "the current tab keeps the first pane";
  EXPECT_EQ(split->panes[1], added) << "the new tab sits beside it";
  EXPECT_EQ(ActiveTab(), first) << "the current tab stays selected";
  Sync();
  ASSERT_TRUE(PumpUntil([&] {
    Sync();
    return HasVisibleField(ShownPageFor(added));
  })) << "the new pane shows the new tab page with its search field";
  EXPECT_EQ(ShownPageFor(first), nullptr) << "the current tab's pane shows its own page";
  ScreenshotWindow(L"split_with_new_tab.png");
}

TEST_F(IxoShellNewTabPageTest, AnEmptyNewTabShowsTheNewTabPageWithItsSearchField) {
  // What a new Space's or a new window's first tab, and a split's empty
  // pane, open on: the engine's default page.
  TabId tab = 0;
  engine_->OpenTab(&tab, window_, "");
  ASSERT_GT(tab, 0);
  Sync();
  ASSERT_TRUE(PumpUntil([&] {
    Sync();
    return HasVisibleField(ShownPageFor(0));
  })) << "the new tab page covers the content with its search field";
  ScreenshotWindow(L"empty_tab_new_tab_page.png");
}

// The page's empty field shows its grey hint while it has the keys; the
// first typed letter takes the hint away and clearing the field brings it back.
TEST_F(IxoShellNewTabPageTest, TheEmptyFieldShowsItsHintUntilSomethingIsTyped) {
  IxoNewTabPage* page = OpenEmptyTab();
  ASSERT_NE(page, nullptr) << "the new tab page shows with its search field";
  HWND field = page->address_field();
  SetForegroundWindow(shell_->window_handle());
  page->FocusField();
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == field; }));
  // Where the hint runs, right of the first letters and the caret.
  RECT box{};
  GetWindowRect(field, &box);
  const RECT hint{box.left + 30, box.top, std::min<LONG>(box.left + 150, box.right), box.bottom};
  const POINT ground{box.right - 2, box.top};
  auto hintShows = [&] { return ixo_test::InkPixels(hint, ground, 60) > 40; };
  EXPECT_TRUE(PumpUntil(hintShows)) << "no hint in the empty field";
  ScreenshotWindow(L"new_tab_page_field_hint.png");

  Type(L"x");
  ASSERT_TRUE(PumpUntil([&] { return GetWindowTextLengthW(field) == 1; }));
  EXPECT_TRUE(PumpUntil([&] { return ixo_test::InkPixels(hint, ground, 60) == 0; }))
      << "the hint stays over the typed text";
  Keys(L"BackSpace");
  ASSERT_TRUE(PumpUntil([&] { return GetWindowTextLengthW(field) == 0; }));
  EXPECT_TRUE(PumpUntil(hintShows)) << "the hint does not come back";
}

// The empty field of a page shown again shows its hint with the keys and
// without them: the tab left for another with a click on its sidebar row and
// chosen again the same way, then a click on the page beside the field.
TEST_F(IxoShellNewTabPageTest, TheEmptyFieldShowsItsHintWithAndWithoutTheKeys) {
  ASSERT_NE(OpenEmptyTab(), nullptr) << "the new tab page shows with its search field";
  const TabId page_tab = ActiveTab();
  IxoSidebarViewAccess* sidebar = shell_->hosts()->sidebar_view();
  ASSERT_NE(sidebar, nullptr);
  auto click_row = [&](int index) {
    const RECT row = sidebar->ElementRect(kSidebarElementTabRow, index);
    ASSERT_FALSE(IsRectEmpty(&row)) << "no sidebar row " << index;
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " +
                                     At({(row.left + row.right) / 2, (row.top + row.bottom) / 2}) +
                                     L" click 1"));
  };
  SetForegroundWindow(shell_->window_handle());
  click_row(0);
  ASSERT_TRUE(PumpUntil([&] { return ActiveTab() != page_tab && ShownPageFor(0) == nullptr; }))
      << "the click on the first row left the empty tab";
  click_row(1);
  IxoNewTabPage* page = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    page = ShownPageFor(0);
    return ActiveTab() == page_tab && HasVisibleField(page) && GetFocus() == page->address_field();
  })) << "the click on its row shows the empty tab's page again, its field with the keys";
  HWND field = page->address_field();
  // Moving off the row, so that its preview leaves the page.
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At({700, 650})));
  EXPECT_TRUE(PumpUntil([&] { return ixo_test::EditHintShows(field); }, 2000))
      << "no hint in the field given the keys";
  ScreenshotWindow(L"new_tab_page_hint_again.png");

  RECT box{};
  GetWindowRect(field, &box);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring((box.left + box.right) / 2) +
                                   L" " + std::to_wstring(box.bottom + 120) + L" click 1"));
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() != field; })) << "the field kept the keys";
  EXPECT_TRUE(PumpUntil([&] { return ixo_test::EditHintShows(field); }, 2000))
      << "no hint in the field without the keys";
  ScreenshotWindow(L"new_tab_page_hint_unfocused.png");
}

// The empty tab's page leaves once the tab goes to an address; when the keys
// were in its field, or on the window itself (given there with F6 as a person
// does), the page takes them and the engine hears it has them.
TEST_F(IxoShellNewTabPageTest, APageLeavingHandsTheKeysItOrTheWindowHeldToThePage) {
  HWND hwnd = shell_->window_handle();
  struct Case {
    const char* where;
    bool onWindow;  // else in the page's field
  } cases[] = {{"the page's field", false}, {"the window itself", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    IxoNewTabPage* page = OpenEmptyTab();
    ASSERT_NE(page, nullptr) << "the new tab page shows with its search field";
    HWND field = page->address_field();
    SetForegroundWindow(hwnd);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == hwnd; }));
    RECT box{};
    GetWindowRect(field, &box);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring((box.left + box.right) / 2) +
                                     L" " + std::to_wstring((box.top + box.bottom) / 2) +
                                     L" click 1"));
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == field; })) << "the click gave the field the keys";
    for (int i = 0; c.onWindow && i < 3 && GetFocus() != hwnd; ++i) {
      HWND was = GetFocus();
      Keys(L"F6");
      PumpUntil([&] { return GetFocus() != was; }, 1000);
    }
    if (c.onWindow) {
      ASSERT_EQ(GetFocus(), hwnd) << "F6 gave the window the keys";
    }
    ASSERT_NE(shell_->host().presented_handle(), nullptr);
    const size_t before = engine_->events().size();
    engine_->NavigateWindow(window_, "https://second.example/");
    EXPECT_TRUE(PumpUntil([&] {
      Sync();
      return ShownPageFor(0) == nullptr;
    })) << "the page left with the tab's new address";
    EXPECT_TRUE(PumpUntil([&] { return PageHasKeys(); })) << "the engine page did not take the keys";
    EXPECT_TRUE(FocusToldSince(before)) << "the engine never heard its page has the keys";
  }
}

// From the sidebar's keyboard navigation, F6 and Escape give the keys to what
// the window shows: the engine page, which hears it has them, or the new tab
// page's field over it, where typing lands.
TEST_F(IxoShellNewTabPageTest, LeavingTheSidebarByKeysGivesTheShownPageTheKeys) {
  HWND hwnd = shell_->window_handle();
  IxoSidebarViewAccess* sidebar = shell_->hosts()->sidebar_view();
  ASSERT_NE(sidebar, nullptr);
  const struct {
    const char* what;
    bool newTabPage;
    const wchar_t* key;
  } cases[] = {{"a web page, F6", false, L"F6"},
               {"a web page, Escape", false, L"Escape"},
               {"the new tab page, F6", true, L"F6"},
               {"the new tab page, Escape", true, L"Escape"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IxoNewTabPage* page = nullptr;
    if (c.newTabPage) {
      page = OpenEmptyTab();
      ASSERT_NE(page, nullptr) << "the new tab page shows with its search field";
    } else {
      OpenTab("https://page.example/");
      ASSERT_TRUE(PumpUntil([&] {
        Sync();
        return ShownPageFor(0) == nullptr;
      }));
    }
    SetForegroundWindow(hwnd);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == hwnd; }));
    // A click on the page, or on the page's field, as a person starts.
    RECT box = shell_->content_rect();
    if (page) {
      GetWindowRect(page->address_field(), &box);
      MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&box), 2);
    }
    ASSERT_TRUE(ixo_test::RunXdotool(
        L"mousemove " + At({(box.left + box.right) / 2, (box.top + box.bottom) / 2}) +
        L" click 1"));
    ASSERT_TRUE(PumpUntil([&] { return page ? GetFocus() == page->address_field() : PageHasKeys(); }))
        << "the click gave the page the keys";
    for (int i = 0; i < 3 && !sidebar->HasKeyboardFocus(); ++i) {
      HWND was = GetFocus();
      Keys(L"F6");
      PumpUntil([&] { return GetFocus() != was || sidebar->HasKeyboardFocus(); }, 1000);
    }
    ASSERT_TRUE(sidebar->HasKeyboardFocus()) << "F6 did not reach the sidebar";
    const size_t before = engine_->events().size();
    Keys(c.key);
    if (page) {
      HWND field = page->address_field();
      ASSERT_TRUE(PumpUntil([&] { return GetFocus() == field; }))
          << "the keys did not go to the new tab page's field";
      Type(L"x");
      EXPECT_TRUE(PumpUntil([&] { return GetWindowTextLengthW(field) == 1; }))
          << "the typed letter did not reach the field";
      ScreenshotWindow(L"new_tab_page_keys_from_sidebar.png");
    } else {
      EXPECT_TRUE(PumpUntil([&] { return PageHasKeys(); })) << "the engine page did not take the keys";
      EXPECT_TRUE(FocusToldSince(before)) << "the engine never heard its page has the keys";
    }
    EXPECT_FALSE(sidebar->HasKeyboardFocus()) << "the sidebar kept its keyboard navigation";
  }
}

// A cover coming over the tab while the window itself holds the keys (given
// there with F6): having no field, it hands them to the page under it.
TEST_F(IxoShellNewTabPageTest, ACoverComingOverTheTabHandsTheWindowsKeysToThePage) {
  HWND hwnd = shell_->window_handle();
  engine_->SetExtensionsJsonForTesting("[{\"id\":\"" + std::string(kSidebarExtensionId) +
                                       "\",\"name\":\"Ixo\",\"version\":\"1\",\"pinned\":false}]");
  coordinator_->set_access_mode_for_testing(2);
  TabId tab = 0;
  engine_->OpenTab(&tab, window_, "");
  ASSERT_GT(tab, 0);
  shell_->RefreshExtensionShelf();
  Sync();
  ASSERT_NE(shell_->host().presented_handle(), nullptr);
  SetForegroundWindow(hwnd);
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == hwnd; }));
  for (int i = 0; i < 3 && GetFocus() != hwnd; ++i) {
    HWND was = GetFocus();
    Keys(L"F6");
    PumpUntil([&] { return GetFocus() != was; }, 1000);
  }
  ASSERT_EQ(GetFocus(), hwnd) << "F6 gave the window the keys";
  const size_t before = engine_->events().size();
  ASSERT_TRUE(engine_->SetTabSecondFlagForTesting(window_, tab, true));
  ASSERT_TRUE(PumpUntil([&] {
    Sync();
    IxoNewTabPage* page = ShownPageFor(0);
    return page && page->cover();
  })) << "the flagged tab shows its cover";
  EXPECT_TRUE(PumpUntil([&] { return PageHasKeys(); }))
      << "the keys stayed where the cover has no field";
  EXPECT_TRUE(FocusToldSince(before)) << "the engine never heard its page has the keys";
}

// While the engine marks the window busy the new tab page covers its content;
// without its field only where a new tab opens the window's address field.
TEST_F(IxoShellNewTabPageTest, ABusyWindowsPageGoesWithoutItsFieldOnlyWhereNewTabsOpenTheField) {
  const ixo_framework::WindowId browser = shell_->ActiveBrowserId();
  ASSERT_GT(browser, 0);
  const struct {
    const char* what;
    int ctrlTMode;
    bool bare;
  } cases[] = {{"new tabs open the new tab page", 0, false},
               {"new tabs open the address field", 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    coordinator_->preferences().SetCommandTMode(c.ctrlTMode);
    coordinator_->delegate()->OnWindowBusyChanged(browser, 1);
    IxoNewTabPage* page = nullptr;
    EXPECT_TRUE(PumpUntil([&] {
      Sync();
      page = ShownPageFor(0);
      return page && (c.bare ? page->chrome_hidden() : HasVisibleField(page));
    })) << (c.bare ? "the busy window's page keeps its field" : "the busy window's page has no field");
    coordinator_->delegate()->OnWindowBusyChanged(browser, 0);
    ASSERT_TRUE(PumpUntil([&] {
      Sync();
      return ShownPageFor(0) == nullptr;
    })) << "the page stays once the window is no longer busy";
  }
}

TEST_F(IxoShellNewTabPageTest, ANewWindowOpensOnTheNewTabPageWithItsSearchField) {
  IxoShellWindow* first = shell_;
  SetForegroundWindow(first->window_handle());
  Keys(L"ctrl+n");
  ASSERT_TRUE(PumpUntil([&] { return shell_ != first && shell_ && shell_->window_handle(); }))
      << "the chord opened a window of its own";
  IxoShellWindow* opened = shell_;
  // The stand-in engine's windows start hidden; shown as the user sees it.
  SetWindowPos(opened->window_handle(), HWND_TOP, 60, 60, 1000, 650, SWP_SHOWWINDOW);
  ASSERT_TRUE(PumpUntil([&] {
    Sync();
    return HasVisibleField(ShownPageFor(0));
  })) << "the new window shows the new tab page with its search field";
  // The page's field has the keys; the window's own empty address field keeps
  // its unfocused look: its text box shows the fill painted around it, not a
  // box of another colour inside a field drawn as focused.
  IxoNewTabPage* page = ShownPageFor(0);
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == page->address_field(); }))
      << "the new tab page's field takes the keys";
  HWND mainField = opened->omnibox_session()->MainField();
  ASSERT_NE(mainField, nullptr);
  ASSERT_EQ(GetWindowTextLengthW(mainField), 0);
  RECT box{};
  GetWindowRect(mainField, &box);
  RECT field = opened->hosts()->ComputeLayout(false).urlField;
  MapWindowPoints(opened->window_handle(), nullptr, reinterpret_cast<POINT*>(&field), 2);
  ASSERT_GT(box.left, field.left + 5);
  // The box's top row: above any glyph of its hint.
  const RECT topRow{box.left, box.top, box.right, box.top + 1};
  const RECT beside{field.left + 4, topRow.top, field.left + 5, topRow.bottom};
  std::string differs = "no capture";
  auto oneFill = [&] {
    const std::vector<COLORREF> ground = ixo_test::XScreenAreaPixels(beside);
    const std::vector<COLORREF> inside = ixo_test::XScreenAreaPixels(topRow);
    if (ground.empty() || inside.empty()) return false;
    differs.clear();
    for (size_t i = 0; i < inside.size() && differs.empty(); ++i) {
      if (inside[i] != ground[0]) {
        differs = "pixel " + std::to_string(i) + " is " + std::to_string(inside[i]) +
                  ", the field " + std::to_string(ground[0]);
      }
    }
    return differs.empty();
  };
  EXPECT_TRUE(PumpUntil(oneFill)) << differs;
  ScreenshotWindow(L"new_window_new_tab_page.png");
}

// The page draws the product emblem in its logo box above the search box, in
// its own ink (near white on a dark theme, black on a light one) where it covers it.
TEST_F(IxoShellNewTabPageTest, TheNewTabPageDrawsTheEmblemAboveItsSearchBox) {
  IxoNewTabPage* page = OpenEmptyTab();
  ASSERT_NE(page, nullptr) << "the new tab page shows with its search field";
  RECT client{};
  GetClientRect(page->Hwnd(), &client);
  const NewTabLayout layout = ComputeNewTabLayout(client.right, client.bottom, false, SIZE{},
                                                  GetDpiForWindow(page->Hwnd()));
  const RECT& logo = layout.logo;
  ASSERT_LT(logo.left, logo.right);
  // The page as it paints itself, into a bitmap of its own size.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  ReleaseDC(nullptr, screen);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SendMessageW(page->Hwnd(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  const COLORREF card = GetPixel(dc, client.right / 2, 1);
  int inked = 0;
  for (int y = logo.top; y < logo.bottom; ++y) {
    for (int x = logo.left; x < logo.right; ++x) inked += GetPixel(dc, x, y) != card;
  }
  int above = 0;
  const int over = std::max<int>(0, logo.top - 2);
  for (int x = logo.left; x < logo.right; ++x) above += GetPixel(dc, x, over) != card;
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  const int area = (logo.right - logo.left) * (logo.bottom - logo.top);
  EXPECT_GT(inked, area / 10) << "the logo box is empty";
  EXPECT_LT(inked, area) << "the emblem fills its whole box";
  EXPECT_EQ(above, 0) << "the emblem spills above its box";
  ScreenshotWindow(L"new_tab_page_emblem.png");
}

// With the built-in sidebar extension installed and an account (or the guest
// mode), a new tab shows the engine's own page: no native page, or a blank
// cover while the engine flags the tab; otherwise the native page.
TEST_F(IxoShellNewTabPageTest, TheSidebarExtensionAndAnAccountDecideHowANewTabShows) {
  const std::string installed = "[{\"id\":\"" + std::string(kSidebarExtensionId) +
                                "\",\"name\":\"Ixo\",\"version\":\"1\",\"pinned\":false}]";
  TabId tab = 0;
  engine_->OpenTab(&tab, window_, "");
  ASSERT_GT(tab, 0);
  enum Shows { kNative, kCover, kNone };
  const struct {
    const char* name;
    bool extension;
    int32_t access;
    bool flagged;
    Shows shows;
  } cases[] = {
      {"no extension", false, 2, false, kNative},
      {"no account", true, 0, false, kNative},
      {"account", true, 2, false, kNone},
      {"guest, flagged tab", true, 1, true, kCover},
      {"account, flagged tab", true, 2, true, kCover},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine_->SetExtensionsJsonForTesting(c.extension ? installed : "[]");
    coordinator_->set_access_mode_for_testing(c.access);
    ASSERT_TRUE(engine_->SetTabSecondFlagForTesting(window_, tab, c.flagged));
    EXPECT_TRUE(PumpUntil([&] {
      shell_->RefreshExtensionShelf();
      Sync();
      shell_->RefreshPaneChrome();
      PaneChrome* panes = shell_->pane_chrome();
      IxoNewTabPage* page = panes ? panes->pane_page(0) : nullptr;
      const bool shown = page && page->Hwnd() && IsWindowVisible(page->Hwnd());
      switch (c.shows) {
        case kNative: return shown && !page->cover() && HasVisibleField(page);
        case kCover: return shown && page->cover();
        case kNone: return !shown;
      }
      return false;
    })) << "the new tab shows as expected";
    if (c.shows == kCover) ScreenshotWindow(L"new_tab_cover.png");
  }
}

}  // namespace
}  // namespace ixo_client
