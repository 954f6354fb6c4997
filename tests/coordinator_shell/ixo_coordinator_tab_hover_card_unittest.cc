// The tab hover card of a shell window the coordinator made over the stand-in
// engine, under a real pointer (xdotool): its address line is the page's
// address, never the user information in front of its host; the card
// is framed by its border where the system does not round it, and goes when
// the tab it shows is closed or at once when the sidebar is hidden.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/ixo_edge_pixels.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_shown_whole.h"
#include "common/ixo_state_waits.h"
#include "ixo_animator.h"
#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_layered.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_tab_preview.h"
#include "ixo_themed_menu.h"
#include "shell/ixo_floating_panel_out.h"

#include <dwmapi.h>

namespace ixo_client {
namespace {

HWND ShownCard() {
  HWND card = FindWindowW(kTabPreviewClass, nullptr);
  return card && IsWindowVisible(card) ? card : nullptr;
}

std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

COLORREF ScreenPixel(int x, int y) {
  HDC dc = GetDC(nullptr);
  const COLORREF pixel = GetPixel(dc, x, y);
  ReleaseDC(nullptr, dc);
  return pixel;
}

bool Near(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= 12 && std::abs(GetGValue(a) - GetGValue(b)) <= 12 &&
         std::abs(GetBValue(a) - GetBValue(b)) <= 12;
}

class IxoTabHoverCardTest : public IxoCoordinatorRealShellTest {
 protected:
  void SetUp() override {
    IxoCoordinatorRealShellTest::SetUp();
    MakeShell();
  }
  void TearDown() override {
    ixo_test::RunXdotool(L"mousemove 1 1");
    IxoCoordinatorRealShellTest::TearDown();
  }
  const SidebarTabRow* RowOf(ixo_framework::TabId tab) {
    for (const SidebarTabRow& row : shell_->hosts()->sidebar_view()->TabRows())
      for (const SidebarPane& pane : row.panes)
        if (pane.tabId == tab) return &row;
    return nullptr;
  }
  RECT ScreenRect(RECT r) {
    MapWindowPoints(shell_->window_handle(), nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  std::wstring TitleOf(ixo_framework::TabId tab) {
    for (const auto& t : Engine().tabs)
      if (t.id == tab) return Utf8ToWide(t.title);
    return L"";
  }
  // Two tabs in their rows, the second active; and the page's rectangle.
  void OpenClickedAndOther(ixo_framework::TabId* clicked, ixo_framework::TabId* other, RECT* page) {
    *clicked = OpenTab("https://clicked.example/");
    *other = OpenTab("https://other.example/");
    ASSERT_TRUE(PumpUntil([&] { return RowOf(*clicked) && RowOf(*other); }));
    GetWindowRect(Engine().page, page);
  }
  // Two tabs in their rows; the real pointer rests on the first until its
  // card shows.
  void RestOnTheFirstOfTwoRows() {
    const ixo_framework::TabId hovered = OpenTab("https://hovered.example/");
    const ixo_framework::TabId last = OpenTab("https://last.example/");
    ASSERT_TRUE(PumpUntil([&] { return RowOf(hovered) && RowOf(last); }));
    const RECT row = ScreenRect(RowOf(hovered)->rect);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " +
                                     std::to_wstring(row.left + (row.right - row.left) / 3) + L" " +
                                     std::to_wstring((row.top + row.bottom) / 2)));
    ASSERT_TRUE(PumpUntil([] { return ShownCard() != nullptr; }, 5000)) << "the card shows";
  }
  // The card shows and is that tab's.
  bool CardOf(ixo_framework::TabId tab) {
    HWND card = ShownCard();
    return card && TextOf(card).rfind(TitleOf(tab), 0) == 0;
  }
};

TEST_F(IxoTabHoverCardTest, TheAddressLineShowsTheRealHostWithoutUserInformation) {
  const std::string host = "secure-login.accounts.bank-example.evil-phishing-domain.example";
  const ixo_framework::TabId tab =
      OpenTab("https://bank.example@" + host + ":8443/signin/very/long/path?next=/account");
  ASSERT_GT(tab, 0);
  OpenTab("https://other.example/");
  ASSERT_TRUE(PumpUntil([&] { return RowOf(tab) != nullptr; }));
  std::string title;
  for (const auto& t : Engine().tabs)
    if (t.id == tab) title = t.title;

  RECT row = RowOf(tab)->rect;
  MapWindowPoints(shell_->window_handle(), nullptr, reinterpret_cast<POINT*>(&row), 2);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " +
                                   std::to_wstring(row.left + (row.right - row.left) / 3) + L" " +
                                   std::to_wstring((row.top + row.bottom) / 2)));
  ASSERT_TRUE(PumpUntil([] { return ShownCard() != nullptr; }, 5000)) << "the card shows";
  ASSERT_TRUE(ixo_test::WaitUntilShownWhole(ShownCard(), ixo_test::kStateWaitMs)) << "the card shown whole";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  // The card reads "<title> — <address line>"; the stand-in titles the page
  // with its address, so only the line after the dash is the card's own.
  const std::wstring name = TextOf(ShownCard());
  const std::wstring prefix = Utf8ToWide(title) + L" \u2014 ";
  ASSERT_EQ(name.rfind(prefix, 0), 0u) << name;
  const std::wstring line = name.substr(prefix.size());
  EXPECT_EQ(line, Utf8ToWide("https://" + host + ":8443/signin/very/long/path?next=/account"));
  EXPECT_EQ(line.find(L'@'), std::wstring::npos) << line;
  UpdateWindow(ShownCard());
  ScreenshotWindow(L"tab_hover_card_real_host.png");
}

// Screen readers hear the card as its title, a dash and its address line,
// the dash also where the card has no line (a new-tab page).
TEST_F(IxoTabHoverCardTest, TheCardsNameIsItsTitleADashAndItsAddressLine) {
  struct Case {
    const char* url;
    const wchar_t* line;
    const wchar_t* shot;
  } cases[] = {
      {"", L"", nullptr},
      {"https://www.plain-name.example/some/path", L"https://www.plain-name.example/some/path",
       L"tab_hover_card_address_as_is.png"},
      {"https://someone@www.plain-name.example/p?q=1", L"https://www.plain-name.example/p?q=1",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const ixo_framework::TabId tab = OpenTab(c.url);
    ASSERT_GT(tab, 0);
    const ixo_framework::TabId front = OpenTab("https://front.example/");
    ASSERT_TRUE(PumpUntil([&] { return RowOf(tab) && ActiveTab() == front; }));
    const std::wstring title = TitleOf(tab);
    ASSERT_FALSE(title.empty());
    const RECT row = ScreenRect(RowOf(tab)->rect);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " +
                                     std::to_wstring(row.left + (row.right - row.left) / 3) + L" " +
                                     std::to_wstring((row.top + row.bottom) / 2)));
    const std::wstring want = title + L" \u2014 " + c.line;
    EXPECT_TRUE(PumpUntil([&] { return ShownCard() && TextOf(ShownCard()) == want; }, 5000))
        << (ShownCard() ? TextOf(ShownCard()) : L"no card");
    if (c.shot && ShownCard()) {
      ASSERT_TRUE(ixo_test::WaitUntilShownWhole(ShownCard(), ixo_test::kStateWaitMs));
      UpdateWindow(ShownCard());
      ScreenshotWindow(c.shot);
    }
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
    ASSERT_TRUE(PumpUntil([] { return ShownCard() == nullptr; }, 5000)) << "the card went";
  }
}

// An extension's page (the Folio page is one) keeps its address line on the
// card, as every page but the new-tab pages does.
TEST_F(IxoTabHoverCardTest, AnExtensionPageKeepsItsAddressLine) {
  const std::string id = "mkahbbkbljodhaankknehccjipakcdlc";
  const ixo_framework::TabId tab = OpenTab("chrome-extension://" + id + "/folio.html");
  ASSERT_GT(tab, 0);
  OpenTab("https://other.example/");
  ASSERT_TRUE(PumpUntil([&] { return RowOf(tab) != nullptr; }));
  const RECT row = ScreenRect(RowOf(tab)->rect);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " +
                                   std::to_wstring(row.left + (row.right - row.left) / 3) + L" " +
                                   std::to_wstring((row.top + row.bottom) / 2)));
  ASSERT_TRUE(PumpUntil([] { return ShownCard() != nullptr; }, 5000)) << "the card shows";
  // The card reads "<title> — <address line>"; without a line nothing follows the dash.
  const std::wstring prefix = TitleOf(tab) + L" \u2014 ";
  EXPECT_TRUE(PumpUntil([&] {
    const std::wstring text = TextOf(ShownCard());
    return text.size() > prefix.size() && text.rfind(prefix, 0) == 0;
  }, 5000)) << TextOf(ShownCard());
  UpdateWindow(ShownCard());
  ScreenshotWindow(L"tab_hover_card_extension_page.png");
}

TEST_F(IxoTabHoverCardTest, TheCardIsFramedWhereSquareAndGoesWhenItsTabIsClosedUnderThePointer) {
  const ixo_framework::TabId doomed = OpenTab("https://doomed.example/");
  const ixo_framework::TabId last = OpenTab("https://last.example/");
  ASSERT_TRUE(PumpUntil([&] { return RowOf(doomed) && RowOf(last); }));
  ASSERT_EQ(ActiveTab(), last);
  const std::wstring doomedTitle = TitleOf(doomed);
  ASSERT_FALSE(doomedTitle.empty());

  const RECT row = ScreenRect(RowOf(doomed)->rect);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(row.left + (row.right - row.left) / 3) +
                                   L" " + std::to_wstring((row.top + row.bottom) / 2)));
  ASSERT_TRUE(PumpUntil([] { return ShownCard() != nullptr; }, 5000)) << "the card shows";
  ASSERT_EQ(TextOf(ShownCard()).rfind(doomedTitle, 0), 0u) << TextOf(ShownCard());
  ASSERT_TRUE(ixo_test::WaitUntilShownWhole(ShownCard(), ixo_test::kStateWaitMs)) << "the card shown whole";
  UpdateWindow(ShownCard());
  ASSERT_TRUE(ixo_test::WaitForPainted(ShownCard()));
  RECT card{};
  GetWindowRect(ShownCard(), &card);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(card, nullptr, ixo_test::ExeDir() + L"\\tab_hover_card_frame.png"));
  // Where the system leaves the card square (it refuses to round it, or
  // nothing composes and it answers success but draws no corners), its edge
  // is a border line, not more of its fill: on a page as light as the card
  // it is all that shows where the card ends. Where it rounds it, the system
  // draws the edge.
  const DWORD round = 2;  // DWMWCP_ROUND, as the card asks for it
  const bool rounded =
      SUCCEEDED(DwmSetWindowAttribute(ShownCard(), 33, &round, sizeof(round))) && DesktopComposes();
  const IxoPalette palette = shell_->CurrentPalette();
  const int y = card.bottom - 6;
  if (!rounded) {
    ASSERT_GT(ixo_test::PixelDistance(ixo_test::AsScreenPixel(palette.card), palette.border),
              ixo_test::kEdgeTolerance)
        << "a frame in the card's colour shows nothing";
    std::string off;
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] {
          off = ixo_test::EdgePixelsOff(ixo_test::CaptureScreenArea(card), palette.border);
          return off.empty();
        },
        "the card's edge to show the border colour"))
        << "off: " << off;
  }
  EXPECT_TRUE(Near(ScreenPixel(card.left + 4, y), palette.card)) << std::hex << ScreenPixel(card.left + 4, y);

  // The row's own close button, as a person clicks it; the next row moves
  // up under the resting pointer.
  ASSERT_TRUE(PumpUntil([&] { return RowOf(doomed) && !IsRectEmpty(&RowOf(doomed)->actionRect); }));
  const RECT close = ScreenRect(RowOf(doomed)->actionRect);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring((close.left + close.right) / 2) + L" " +
                                   std::to_wstring((close.top + close.bottom) / 2) + L" click 1"));
  ASSERT_TRUE(PumpUntil([&] { return RowOf(doomed) == nullptr; }, 5000)) << "the tab closed";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  // The card armed for the row now under the pointer has fired and been
  // handled, and a move it began to that row has ended: what it shows now
  // is what it keeps.
  IxoShellHoverCards* cards = shell_->hosts()->hover_cards();
  ASSERT_NE(cards, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !cards->TabCardPending() && !IxoAnimator::Current().subscribed(); },
                        5000))
      << "the card's show delay and move ended";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  HWND after = ShownCard();
  ScreenshotWindow(L"tab_hover_card_after_close.png");
  if (after) {
    EXPECT_NE(TextOf(after).rfind(doomedTitle, 0), 0u) << "the closed tab's card stayed";
  }
}

// Hiding the sidebar takes the card of the row under the pointer down at
// once, not after the short delay a pointer leaving the row gives it.
TEST_F(IxoTabHoverCardTest, HidingTheSidebarTakesTheCardDownAtOnce) {
  ASSERT_NO_FATAL_FAILURE(RestOnTheFirstOfTwoRows());
  shell_->hosts()->SetSidebarHidden(true);
  EXPECT_EQ(ShownCard(), nullptr) << "the card stayed over the page";
  EXPECT_TRUE(shell_->sidebar_hidden());
}

// Signed out while the pointer rests on a row with its card up: the card goes
// with the window behind the sign-in gate.
TEST_F(IxoTabHoverCardTest, ASignOutTakesTheCardBehindTheGate) {
  ASSERT_NO_FATAL_FAILURE(RestOnTheFirstOfTwoRows());
  coordinator_->SignOut();
  ASSERT_EQ(coordinator_->access_mode(), 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(shell_->window_handle()); }, 5000))
      << "the window stayed out";
  EXPECT_EQ(ShownCard(), nullptr) << "the card stayed over the gate";
}

// Signed out with a card up, then let in again: the window comes back with
// the new session's tabs, and the real pointer resting on each of their rows
// brings that row's card as before.
TEST_F(IxoTabHoverCardTest, AfterASignOutAndTheGrantARestingPointerBringsEachRowsCard) {
  ASSERT_NO_FATAL_FAILURE(RestOnTheFirstOfTwoRows());
  const HWND hwnd = shell_->window_handle();
  coordinator_->SignOut();
  ASSERT_EQ(coordinator_->access_mode(), 0);
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return !IsWindowVisible(hwnd) && ShownCard() == nullptr; },
      "the window and its card to go behind the gate"));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
  coordinator_->GrantAccess(2);
  ASSERT_TRUE(ixo_test::WaitForState([&] { return IsWindowVisible(hwnd) != FALSE; },
                                     "the grant to bring the window back"));
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd));
  ixo_framework::TabId first = 0, second = 0;
  RECT page{};
  ASSERT_NO_FATAL_FAILURE(OpenClickedAndOther(&first, &second, &page));
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));

  for (const ixo_framework::TabId tab : {first, second}) {
    SCOPED_TRACE(tab);
    const SidebarTabRow* shown = RowOf(tab);
    ASSERT_NE(shown, nullptr);
    const RECT row = ScreenRect(shown->rect);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " +
                                     std::to_wstring(row.left + (row.right - row.left) / 3) + L" " +
                                     std::to_wstring((row.top + row.bottom) / 2)));
    EXPECT_TRUE(ixo_test::WaitForState([&] { return CardOf(tab); }, "the row's card after the grant"))
        << "shown: " << (ShownCard() ? WideToUtf8(TextOf(ShownCard())) : std::string("none"));
  }
  HWND card = ShownCard();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(GetWindow(card, GW_OWNER), hwnd);
  EXPECT_EQ(GetForegroundWindow(), hwnd) << "the card took the activation";
}

// Polled from inside the context menu's loop: Escape once the menu is up and
// has finished flying in.
bool g_menu_seen = false;
void CALLBACK CloseTheMenu(HWND, UINT, UINT_PTR id, DWORD) {
  HWND menu = FindWindowW(L"#32768", nullptr);
  if (!menu || !IsWindowVisible(menu) || IsRevealing(menu)) return;
  KillTimer(nullptr, id);
  g_menu_seen = true;
  ixo_test::RunXdotool(L"key Escape");
}

// A right click on a row whose card still waits out its show delay keeps that
// row's card away after the menu closes, as for a card already up: the
// pointer moving on the same row brings none; another row's does come, and
// the first row's after it.
TEST_F(IxoTabHoverCardTest, ARightClickOnARowWhoseCardWaitsKeepsItsCardAway) {
  ixo_framework::TabId clicked = 0, other = 0;
  RECT content{};
  ASSERT_NO_FATAL_FAILURE(OpenClickedAndOther(&clicked, &other, &content));
  IxoShellWindowHosts* hosts = shell_->hosts();
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring((content.left + content.right) / 2) +
                                   L" " + std::to_wstring((content.top + content.bottom) / 2)));
  ASSERT_TRUE(PumpUntil([&] { return hosts->HighlightedElementKind() == kHoverNone; }));
  ASSERT_EQ(ShownCard(), nullptr);

  // The pointer comes onto the row and is right-clicked in one go: the
  // click is handled before the card's show delay can end.
  const RECT row = ScreenRect(RowOf(clicked)->rect);
  const int y = (row.top + row.bottom) / 2;
  g_menu_seen = false;
  SetTimer(nullptr, 0, 50, &CloseTheMenu);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(row.left + (row.right - row.left) / 3) +
                                   L" " + std::to_wstring(y) + L" click 3"));
  ASSERT_TRUE(PumpUntil([] { return g_menu_seen; }, 10000)) << "no context menu opened";
  ASSERT_TRUE(ixo_test::WaitForMenusClosed());
  EXPECT_EQ(ShownCard(), nullptr);

  // The pointer moves on along the same row: its card stays away.
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(row.left + (row.right - row.left) * 2 / 3) +
                                   L" " + std::to_wstring(y)));
  // Kind 1: a tab row.
  ASSERT_TRUE(PumpUntil([&] { return hosts->HighlightedElementKind() == 1; }))
      << "the row is hovered again";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(hosts->hover_cards()->TabCardPending()) << "the clicked row's card waits to show";
  EXPECT_EQ(ShownCard(), nullptr);

  const RECT next = ScreenRect(RowOf(other)->rect);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(next.left + (next.right - next.left) / 3) +
                                   L" " + std::to_wstring((next.top + next.bottom) / 2)));
  EXPECT_TRUE(PumpUntil([] { return ShownCard() != nullptr; }, 5000)) << "another row shows its card";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(row.left + (row.right - row.left) / 3) +
                                   L" " + std::to_wstring(y)));
  EXPECT_TRUE(PumpUntil([&] { return CardOf(clicked); }, 5000)) << "and the clicked row its own after that";
}

// Polled from inside the context menu's loop: once the menu is up, the
// pointer goes onto the page beside it, then Escape.
POINT g_away_from_rows{};
void LeaveTheRowsAndCloseTheMenu(HWND, UINT, UINT_PTR id, DWORD) {
  HWND menu = FindWindowW(L"#32768", nullptr);
  if (!menu || !IsWindowVisible(menu) || IsRevealing(menu)) return;
  KillTimer(nullptr, id);
  g_menu_seen = true;
  ixo_test::RunXdotool(L"mousemove " + std::to_wstring(g_away_from_rows.x) + L" " +
                       std::to_wstring(g_away_from_rows.y) + L" key Escape");
}

// The card the context menu kept away ends with the hover: a pointer that
// leaves every item once the menu is gone, without reaching another, brings
// the clicked row's own card when it comes back to it.
TEST_F(IxoTabHoverCardTest, APointerLeavingEveryItemAfterTheMenuBringsTheClickedRowsCardBack) {
  ixo_framework::TabId clicked = 0, other = 0;
  RECT content{};
  ASSERT_NO_FATAL_FAILURE(OpenClickedAndOther(&clicked, &other, &content));
  IxoShellWindowHosts* hosts = shell_->hosts();
  const POINT page{content.right - 80, content.bottom - 80};
  // Left of where the menu opens, below every row.
  const RECT last = ScreenRect(RowOf(other)->rect);
  const POINT belowRows{last.left + 8, last.bottom + 150};
  const struct {
    const char* what;
    bool leaveInTheMenu;
    POINT away;
  } cases[] = {
      {"the menu closed over the row, then the pointer went onto the page", false, page},
      {"the pointer went onto the page while the menu was up", true, page},
      {"the pointer went below the sidebar's rows while the menu was up", true, belowRows},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(page.x) + L" " +
                                     std::to_wstring(page.y)));
    ASSERT_TRUE(PumpUntil([&] { return hosts->HighlightedElementKind() == kHoverNone; }));
    ASSERT_TRUE(PumpUntil([] { return ShownCard() == nullptr; }, 5000)) << "no card before the click";

    // Onto the row and its card up, then the right click.
    const RECT row = ScreenRect(RowOf(clicked)->rect);
    const int y = (row.top + row.bottom) / 2;
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(row.left + (row.right - row.left) / 3) +
                                     L" " + std::to_wstring(y)));
    ASSERT_TRUE(PumpUntil([&] { return CardOf(clicked); }, 5000)) << "the row's card shows before the click";
    g_menu_seen = false;
    g_away_from_rows = c.away;
    SetTimer(nullptr, 0, 50, c.leaveInTheMenu ? &LeaveTheRowsAndCloseTheMenu : &CloseTheMenu);
    ASSERT_TRUE(ixo_test::RunXdotool(L"click 3"));
    ASSERT_TRUE(PumpUntil([] { return g_menu_seen; }, 10000)) << "no context menu opened";
    ASSERT_TRUE(ixo_test::WaitForMenusClosed());
    EXPECT_EQ(ShownCard(), nullptr) << "the card stayed with the menu";

    if (!c.leaveInTheMenu) {
      ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(c.away.x) + L" " +
                                       std::to_wstring(c.away.y)));
    }
    ASSERT_TRUE(ixo_test::WaitForInputHandled());
    ASSERT_TRUE(PumpUntil([&] { return hosts->HighlightedElementKind() == kHoverNone; }))
        << "the pointer left the rows";
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_EQ(ShownCard(), nullptr);

    // Back onto the same row: its card comes again.
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(row.left + (row.right - row.left) / 2) +
                                     L" " + std::to_wstring(y)));
    // Kind 1: a tab row.
    ASSERT_TRUE(PumpUntil([&] { return hosts->HighlightedElementKind() == 1; }))
        << "the row is hovered again";
    EXPECT_TRUE(PumpUntil([&] { return CardOf(clicked); }, 5000))
        << "the clicked row's card stays away after the pointer left every item";
  }
}

// The same on the floating sidebar of a window whose sidebar is hidden: the
// pointer goes below the panel's rows while the menu is up and rests on the
// panel there, then comes back to the row and gets its card.
TEST_F(IxoTabHoverCardTest, APointerLeavingThePanelsItemsAfterTheMenuBringsTheClickedRowsCardBack) {
  ixo_framework::TabId clicked = 0, other = 0;
  RECT content{};
  ASSERT_NO_FATAL_FAILURE(OpenClickedAndOther(&clicked, &other, &content));
  IxoShellWindowHosts* hosts = shell_->hosts();
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(content.right - 80) + L" " +
                                   std::to_wstring(content.bottom - 80)));
  hosts->SetSidebarHidden(true);
  ASSERT_TRUE(PumpUntil([&] { return shell_->sidebar_hidden(); }));
  FloatingPanelOut out(hosts, shell_->window_handle());
  HWND panel = out.panel();
  ASSERT_NE(panel, nullptr);
  RECT row{}, last{};
  {
    IxoShellWindowHosts::FloatingLayoutScope onPanel(hosts);
    hosts->ComputeLayout(true);
    ASSERT_TRUE(RowOf(clicked) && RowOf(other));
    row = RowOf(clicked)->rect;
    last = RowOf(other)->rect;
  }
  MapWindowPoints(panel, nullptr, reinterpret_cast<POINT*>(&row), 2);
  MapWindowPoints(panel, nullptr, reinterpret_cast<POINT*>(&last), 2);
  const POINT onRow{row.left + (row.right - row.left) / 3, (row.top + row.bottom) / 2};
  const POINT belowRows{last.left + 8, last.bottom + 150};
  ASSERT_TRUE(PumpUntil([&] { return WindowFromPoint(onRow) == panel && WindowFromPoint(belowRows) == panel; }))
      << "the panel lies over the page";

  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(onRow.x) + L" " + std::to_wstring(onRow.y)));
  ASSERT_TRUE(PumpUntil([&] { return CardOf(clicked); }, 5000)) << "the row's card shows before the click";
  g_menu_seen = false;
  g_away_from_rows = belowRows;
  SetTimer(nullptr, 0, 50, &LeaveTheRowsAndCloseTheMenu);
  ASSERT_TRUE(ixo_test::RunXdotool(L"click 3"));
  ASSERT_TRUE(PumpUntil([] { return g_menu_seen; }, 10000)) << "no context menu opened";
  ASSERT_TRUE(ixo_test::WaitForMenusClosed());
  EXPECT_EQ(ShownCard(), nullptr) << "the card stayed with the menu";
  out.Reveal();
  ASSERT_TRUE(ixo_test::WaitForInputHandled());
  ASSERT_TRUE(PumpUntil([&] { return hosts->HighlightedElementKind() == kHoverNone; }))
      << "the pointer left the rows";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(ShownCard(), nullptr);

  // Back onto the same row of the panel: its card comes again.
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring((row.left + row.right) / 2) + L" " +
                                   std::to_wstring(onRow.y)));
  // Kind 1: a tab row.
  ASSERT_TRUE(PumpUntil([&] { return hosts->HighlightedElementKind() == 1; })) << "the row is hovered again";
  EXPECT_TRUE(PumpUntil([&] { return CardOf(clicked); }, 5000))
      << "the clicked row's card stays away after the pointer left the panel's items";
}

// A split's card lays its two panes out as the split shows them: side by
// side for a side-by-side split, one above the other, each with its own
// text below its picture, for a stacked one, which makes that card taller.
TEST_F(IxoTabHoverCardTest, ASplitsCardStacksItsPanesAsTheSplitDoes) {
  const struct {
    const char* layout;
    const wchar_t* shot;
  } cases[] = {{"vertical", L"tab_hover_card_split_side_by_side.png"},
               {"horizontal", L"tab_hover_card_split_stacked.png"}};
  LONG heights[2] = {};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].layout);
    const ixo_framework::TabId left = OpenTab("https://left.example/");
    const ixo_framework::TabId right = OpenTab("https://right.example/");
    ASSERT_NE(engine_->CreateSplit(window_, left, right, cases[i].layout), nullptr);
    const ixo_framework::TabId front = OpenTab("https://front.example/");
    Sync();
    ASSERT_TRUE(PumpUntil([&] {
      const SidebarTabRow* row = RowOf(left);
      return row && row->split >= 0 && RowOf(right) == row && ActiveTab() == front;
    })) << "the split has its row and another tab is in front";
    const RECT row = ScreenRect(RowOf(left)->rect);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(row.left + (row.right - row.left) / 3) +
                                     L" " + std::to_wstring((row.top + row.bottom) / 2)));
    ASSERT_TRUE(PumpUntil([&] { return CardOf(left); }, 5000)) << "the split's card shows";
    ASSERT_TRUE(ixo_test::WaitUntilShownWhole(ShownCard(), ixo_test::kStateWaitMs));
    RECT card{};
    GetWindowRect(ShownCard(), &card);
    heights[i] = card.bottom - card.top;
    UpdateWindow(ShownCard());
    ASSERT_TRUE(ixo_test::WaitForPainted(ShownCard()));
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(card, nullptr, ixo_test::ExeDir() + L"\\" + cases[i].shot));
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
    ASSERT_TRUE(PumpUntil([] { return ShownCard() == nullptr; }, 5000)) << "the card went";
    for (const ixo_framework::TabId tab : {left, right, front}) engine_->CloseTab(window_, tab);
    Sync();
  }
  // The stacked card has twice the side-by-side card's 10 px of padding
  // above and below, and a second text block.
  const int dpi = static_cast<int>(GetDpiForWindow(shell_->window_handle()));
  EXPECT_GE(heights[1] - heights[0], MulDiv(20, dpi, 96))
      << "side by side " << heights[0] << " px, stacked " << heights[1] << " px";
}

// With no room on either side of its item the card keeps the side it
// prefers (right of a row, below a pinned tile) and is moved back inside
// the work area, 4 px from its edge. No sidebar item of the test screen is
// that large, so the shell's cards are handed anchors that span the screen.
TEST_F(IxoTabHoverCardTest, WithRoomOnNeitherSideTheCardKeepsItsSideInsideTheWorkArea) {
  const ixo_framework::TabId tab = OpenTab("https://wide.example/");
  const ixo_framework::TabId front = OpenTab("https://front.example/");
  ASSERT_TRUE(PumpUntil([&] { return RowOf(tab) && ActiveTab() == front; }));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
  IxoShellHoverCards* cards = shell_->hosts()->hover_cards();
  ASSERT_NE(cards, nullptr);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(shell_->window_handle(), MONITOR_DEFAULTTONEAREST),
                              &monitor));
  const RECT work = monitor.rcWork;
  const struct {
    const char* what;
    int placement;
    RECT anchor;
  } cases[] = {
      {"beside a row wider than the screen leaves room for",
       0, {work.left + 10, work.top + 300, work.right - 10, work.top + 330}},
      {"below a tile taller than the screen leaves room for",
       1, {work.left + 500, work.top + 20, work.left + 540, work.bottom - 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TabHoverInfo info;
    info.identifier = "tab:" + std::to_string(tab);
    info.tabId = tab;
    info.title = TitleOf(tab);
    info.url = L"wide.example";
    info.anchor = c.anchor;
    info.placement = c.placement;
    cards->PresentTabCard(info);
    ASSERT_TRUE(PumpUntil([] { return ShownCard() != nullptr; }, 5000)) << "the card shows";
    RECT card{};
    GetWindowRect(ShownCard(), &card);
    const int width = card.right - card.left;
    const int height = card.bottom - card.top;
    if (c.placement == 0) {
      ASSERT_GT(c.anchor.right - c.anchor.left + width, work.right - work.left - 8)
          << "the row leaves room beside it";
    } else {
      ASSERT_GT(c.anchor.bottom - c.anchor.top + height, work.bottom - work.top - 8)
          << "the tile leaves room below or above it";
    }
    POINT want{c.anchor.right, c.anchor.top};
    if (c.placement == 0) {
      want.x = work.right - 4 - width;
    } else {
      want = {(c.anchor.left + c.anchor.right) / 2 - width / 2, work.bottom - 4 - height};
    }
    EXPECT_EQ(card.left, want.x);
    EXPECT_EQ(card.top, want.y);
    cards->HideTabCardNow();
    ASSERT_TRUE(PumpUntil([] { return ShownCard() == nullptr; }, 5000)) << "the card went";
  }
}

}  // namespace
}  // namespace ixo_client
