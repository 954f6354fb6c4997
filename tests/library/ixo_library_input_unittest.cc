// The Library over a shell window the coordinator made, driven by real
// presses, drags, keys and menus (xdotool): a Space card dragged to a new
// place (read back from the database file), a card dropped back on itself or
// a cancelled drag storing nothing, a bookmark moved to another Space from its
// menu, Delete on a selected tile, a rename typed in place, the Space delete
// of the "more" menu moving the window off the deleted Space, a name edit and
// a pressed card handle kept on their Space's card as the cards ahead of them
// go, a selection kept at its place in the strip as they go, a card's list
// position kept while the strip has scrolled it out of view, the rows of a card out of view given to automation as they change,
// the new-Space panel kept on its slot, a prompt answered as the Library goes
// storing nothing, the icon chosen in the picker a card's icon
// button opens, and an item opened over a window opened incognito going to
// its Space's window, as one opened over an agent's task window, a card's
// name readable over incognito windows, and a
// Space made in the Library over a new tab page
// leaving the Library in front, and Escape over a new tab page giving the
// keys back to its field.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_edit_hint.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_sqlite_tool.h"
#include "common/ixo_test_util.h"
#include "coordinator/ixo_coordinator_test_util.h"
#include "ixo_library_fixture.h"
#include "ixo_create_space_panel.h"
#include "ixo_i18n.h"
#include "ixo_library_overlay.h"
#include "ixo_library_spaces_editing.h"
#include "ixo_library_view.h"
#include "ixo_local_store.h"
#include "ixo_menu.h"
#include "ixo_pane_chrome.h"
#include "ixo_prompt.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_space_manager.h"
#include "ixo_space_manager_service.h"
#include "ixo_tab_rows.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

bool PumpUntil(const std::function<bool()>& done, int ms = ixo_test::kStateWaitMs) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return done();
}

class IxoLibraryInputTest : public LibraryShellTest {
 protected:
  void TearDown() override {
    SetPromptObserverForTesting(nullptr, nullptr);
    CloseLibraryOverlay();
    EXPECT_TRUE(PumpUntil([] { return ClosingLibraryOverlays().empty(); }))
        << "the Library's close ends";
    EXPECT_TRUE(ixo_test::WaitForPostedMessages());
    ixo_test::RunXdotool(L"mousemove 1 1");
  }
  // Opens the Library on its Downloads section and switches to Spaces with a
  // click on the rail, as a person would.
  void OpenSpaces() {
    SetWindowPos(hwnd_, HWND_TOP, 10, 10, 1240, 760, SWP_SHOWWINDOW);
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    ShowLibraryOverlay(shell_, kLibraryDownloads);
    ASSERT_TRUE(PumpUntil([&] { return View() && !View()->animating(); }));
    RaiseShell();
    ClickAt(Screen(View()->spaces_item_rect()));
    ASSERT_TRUE(PumpUntil([&] { return View()->section() == kLibrarySpaces; }))
        << "a click on the rail switches to Spaces";
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  }
  // As a person would over `shell`'s window: brings it to the front, opens
  // the Library with Ctrl+Shift+L and shows its Spaces section.
  void OpenSpacesWithKeysOver(IxoShellWindow* shell) {
    const HWND window = shell->window_handle();
    ASSERT_NE(window, nullptr);
    SetWindowPos(window, HWND_TOP, 20, 20, 1240, 760, SWP_SHOWWINDOW);
    SetForegroundWindow(window);
    ASSERT_TRUE(ixo_test::WaitForForeground(window));
    ASSERT_TRUE(ixo_test::WaitForPainted(window));
    Input(L"key ctrl+shift+l");
    ASSERT_TRUE(PumpUntil([&] {
      return View() && ActiveLibraryOverlay()->shell() == shell && !View()->animating();
    }, 15000)) << "Ctrl+Shift+L opened no Library over the window";
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    if (View()->section() != kLibrarySpaces) {
      ClickAt(Screen(View()->spaces_item_rect()));
      ASSERT_TRUE(PumpUntil([&] { return View()->section() == kLibrarySpaces; }, 15000));
    }
    ASSERT_TRUE(ixo_test::WaitForPainted(window));
  }
  LibraryView* View() {
    LibraryOverlay* overlay = ActiveLibraryOverlay();
    return overlay ? overlay->view() : nullptr;
  }
  int CardOf(const std::string& space) {
    for (size_t i = 0; i < View()->cards().size(); ++i) {
      if (View()->cards()[i].entry.id == space) return static_cast<int>(i);
    }
    ADD_FAILURE() << "no card for " << space;
    return -1;
  }
  // The rectangle of the view's hit id on the screen.
  RECT HitOnScreen(LibraryHitKind kind, int card, int item) {
    const int id = LibraryHitId(kind, card, item);
    for (const HitRect& hit : View()->HitRects()) {
      if (hit.id == id) return Screen(hit.bounds);
    }
    ADD_FAILURE() << "no hit rectangle " << static_cast<int>(kind) << " " << card << " " << item;
    return {};
  }
  RECT Screen(RECT r) {
    MapWindowPoints(View()->Hwnd(), nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  static POINT Middle(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  static std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }
  void ClickAt(const RECT& r, int button = 1) {
    Input(L"mousemove " + At(Middle(r)) + L" click " + std::to_wstring(button));
  }
  // Real input, returned once this thread has handled it.
  void Input(const std::wstring& words) { ASSERT_TRUE(ixo_test::SendInputAndWait(words)); }
  // Bookmarks "Row 0" to "Row n-1" at the top of the window's Space.
  void AddRows(int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_FALSE(rows_->AddBookmarkToSpace(space_, "", "Row " + std::to_string(i),
                                             "https://r" + std::to_string(i) + ".example/", false)
                       .empty());
    }
  }
  void Shot(const wchar_t* name) {
    RECT area{};
    GetWindowRect(hwnd_, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }

};

// Counts what the Space manager tells its observers; leaked, as an observer
// outlives the manager it watches.
struct HeardSpaces final : SpacesObserver {
  void OnSpacesChanged(unsigned) override { ++changes; }
  int changes = 0;
};

// Runs once the icon picker is up: types, moves and chooses as a user would.
std::function<void()> g_icon_pick;
void CALLBACK RunIconPick(HWND, UINT, UINT_PTR id, DWORD) {
  if (!FindWindowW(L"IxoSpaceIconPicker", nullptr) || !g_icon_pick) return;
  KillTimer(nullptr, id);
  const std::function<void()> pick = std::move(g_icon_pick);
  g_icon_pick = nullptr;
  pick();
}

// The card's icon button opens the shell's icon pick, which stores whatever
// icon is chosen, also the one the Space already has.
TEST_F(IxoLibraryInputTest, TheCardsIconButtonStoresTheIconChosenInThePicker) {
  auto* heard = new HeardSpaces();
  manager_->AddObserver(heard);
  OpenSpaces();
  const struct {
    const char* name;
    const char* before;
    std::vector<const wchar_t*> keys;  // xdotool commands in the picker
    const char* after;
    bool stored;
  } cases[] = {
      {"another icon", "ixo:ixo-icon-view-grid-add", {L"type ma", L"key Down Return"},
       "ixo:ixo-icon-mail", true},
      {"the icon it has", "ixo:ixo-icon-mail", {L"type ma", L"key Down Return"},
       "ixo:ixo-icon-mail", true},
      {"dismissed", "ixo:ixo-icon-view-grid-add", {L"key Escape"}, "ixo:ixo-icon-view-grid-add",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    spaces_->SetSpaceIcon(space_, c.before);
    ASSERT_EQ(manager_->FindSpace(space_)->iconName, c.before);
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    heard->changes = 0;
    bool picked = false;
    const std::vector<const wchar_t*> keys = c.keys;
    g_icon_pick = [&picked, keys] {
      picked = true;
      for (const wchar_t* command : keys) picked = ixo_test::RunXdotool(command) && picked;
    };
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, RunIconPick);
    RaiseShell();
    ClickAt(HitOnScreen(LibraryHitKind::kSpaceIcon, CardOf(space_), 0));
    ASSERT_TRUE(PumpUntil([&] { return picked && !FindWindowW(L"IxoSpaceIconPicker", nullptr); }))
        << "the picker opened and closed";
    KillTimer(nullptr, timer);
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_EQ(manager_->FindSpace(space_)->iconName, c.after);
    EXPECT_EQ(heard->changes > 0, c.stored);
  }
}

TEST_F(IxoLibraryInputTest, DraggingACardByItsHandleStoresTheNewSpaceOrder) {
  const std::string b = AddSpace("B");
  ASSERT_FALSE(rows_->AddPinnedToSpace(b, "Mail", "https://mail.example/").empty());
  const std::vector<std::string> ids = {space_, b};
  ASSERT_EQ(StoredOrder(ids), (std::vector<std::string>{"Work", "B"}));
  OpenSpaces();
  const int cardB = CardOf(b);
  const int cardWork = CardOf(space_);
  ASSERT_GE(cardB, 0);
  const RECT handle = HitOnScreen(LibraryHitKind::kReorder, cardB, 0);
  const POINT start = Middle(handle);
  const int slot = View()->Scale(240) + View()->Scale(22);
  const int slots = cardB - cardWork;

  // Pressed and moved 4 pixels: no drag yet; a few more and the card follows.
  Shot(L"library_spaces.png");
  Input(L"mousemove " + At(start) + L" mousedown 1");
  Input(L"mousemove " + At({start.x - 4, start.y}));
  EXPECT_FALSE(View()->dragging()) << "4 pixels are not a drag";
  for (int step = 1; step <= 8; ++step) {
    Input(L"mousemove " + At({start.x - slot * slots * step / 8, start.y}));
    // Between two slots the card hangs under the pointer.
    if (step == 5) {
      ASSERT_TRUE(PumpUntil([&] { return View()->slide_progress() >= 1.0; }))
          << "the other cards' slide ends";
      ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
      Shot(L"library_card_drag.png");
    }
  }
  ASSERT_TRUE(View()->dragging());
  EXPECT_EQ(View()->dragged_card(), cardB);
  EXPECT_EQ(LibraryCardSlot(View()->display_order(), cardB), cardWork)
      << "the card took Work's slot while dragged";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return !View()->dragging(); }));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(StoredOrder(ids), (std::vector<std::string>{"B", "Work"}));
  EXPECT_LT(LibraryCardSlot(View()->display_order(), CardOf(b)),
            LibraryCardSlot(View()->display_order(), CardOf(space_)))
      << "the strip follows the stored order";
  Shot(L"library_spaces_after_drag.png");
}

// A Space taken away ahead of a card pressed by its handle moves the cards
// along; the drag that follows moves the pressed card's Space, not the one now
// at its old place.
TEST_F(IxoLibraryInputTest, ACardPressedByItsHandleKeepsItsSpaceWhenTheCardsAheadOfItGo) {
  const std::string a = AddSpace("A");
  const std::string b = AddSpace("B");
  const std::string c = AddSpace("C");
  const std::vector<std::string> ids = {space_, b, c};
  ASSERT_EQ(StoredOrder(ids), (std::vector<std::string>{"Work", "B", "C"}));
  OpenSpaces();
  ASSERT_EQ(CardOf(a) + 1, CardOf(b));
  ASSERT_EQ(CardOf(b) + 1, CardOf(c));
  const POINT start = Middle(HitOnScreen(LibraryHitKind::kReorder, CardOf(b), 0));
  Input(L"mousemove " + At(start) + L" mousedown 1");
  ASSERT_TRUE(manager_->DeleteSpace(a));
  ASSERT_TRUE(PumpUntil([&] {
    return std::none_of(View()->cards().begin(), View()->cards().end(),
                        [&](const SpaceCard& card) { return card.entry.id == a; });
  })) << "the Library rebuilt its cards";
  const int cardB = CardOf(b);
  const int slot = View()->Scale(240) + View()->Scale(22);
  for (int step = 1; step <= 4; ++step) {
    Input(L"mousemove " + At({start.x - slot * step / 4, start.y}));
  }
  ASSERT_TRUE(View()->dragging());
  EXPECT_EQ(View()->dragged_card(), cardB) << "the pressed Space's card is dragged";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return !View()->dragging(); }));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(StoredOrder(ids), (std::vector<std::string>{"B", "Work", "C"}));
}

TEST_F(IxoLibraryInputTest, ACardDroppedOnItselfOrACancelledDragStoresNothing) {
  const std::string a = AddSpace("A");
  const std::vector<std::string> ids = {space_, a};
  OpenSpaces();
  const int card = CardOf(space_);
  const POINT start = Middle(HitOnScreen(LibraryHitKind::kReorder, card, 0));
  const int slot = View()->Scale(240) + View()->Scale(22);

  // Over the next card and back: dropped where it started.
  Input(L"mousemove " + At(start) + L" mousedown 1");
  for (int dx : {40, slot, slot / 2, 10, 0}) Input(L"mousemove " + At({start.x + dx, start.y}));
  ASSERT_TRUE(View()->dragging());
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return !View()->dragging(); }));
  EXPECT_EQ(StoredOrder(ids), (std::vector<std::string>{"Work", "A"}));

  // Dragged over A, then Escape: every card goes back, nothing is stored.
  Input(L"mousemove " + At(start) + L" mousedown 1");
  Input(L"mousemove " + At({start.x + 40, start.y}));
  Input(L"mousemove " + At({start.x + slot, start.y}));
  ASSERT_TRUE(View()->dragging());
  ASSERT_EQ(LibraryCardSlot(View()->display_order(), card), card + 1);
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  ASSERT_TRUE(PumpUntil([&] { return !View()->dragging(); }));
  Input(L"mouseup 1");
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_NE(View(), nullptr) << "the first Escape only ends the drag";
  EXPECT_EQ(LibraryCardSlot(View()->display_order(), card), card);
  EXPECT_EQ(StoredOrder(ids), (std::vector<std::string>{"Work", "A"}));
}

TEST_F(IxoLibraryInputTest, ABookmarkMovesToAnotherSpaceFromItsMenu) {
  const std::string other = AddSpace("Other");
  const std::string bookmark =
      rows_->AddBookmarkToSpace(space_, "", "Docs", "https://docs.example/", false);
  ASSERT_FALSE(bookmark.empty());
  OpenSpaces();
  const int card = CardOf(space_);
  const RECT row = HitOnScreen(LibraryHitKind::kTreeRow, card, 0);
  EXPECT_EQ(ClickAndPickMenuPath(Middle(row), 3, {I18nString("library.spaces.moveToSpace"), L"Other"}),
            "");
  ASSERT_TRUE(PumpUntil([&] {
    return DbOne("SELECT spaceId FROM tab WHERE guid='" + bookmark + "';") == other;
  })) << "the bookmark is stored in the other Space";
  ASSERT_TRUE(PumpUntil([&] { return View() && View()->cards()[CardOf(other)].tree.size() == 1; }))
      << "the Library shows it on the other card";
  EXPECT_TRUE(View()->cards()[CardOf(space_)].tree.empty());
  Shot(L"library_bookmark_moved.png");
}

TEST_F(IxoLibraryInputTest, ADoubleClickOnABookmarkOpensItInItsSpaceAndOnAFolderDoesNothing) {
  const std::string folder = rows_->AddBookmarkToSpace(space_, "", "Stuff", "", true);
  ASSERT_FALSE(folder.empty());
  ASSERT_FALSE(
      rows_->AddBookmarkToSpace(space_, "", "Docs", "https://docs.example/", false).empty());
  OpenSpaces();
  const int card = CardOf(space_);
  ASSERT_EQ(View()->cards()[card].tree.size(), 2u);
  const int docs = View()->cards()[card].tree[0].row.isFolder ? 1 : 0;
  const int stuff = 1 - docs;
  auto tabUrls = [&] {
    std::vector<std::string> urls;
    for (const auto& tab : engine_->FindWindow(window_)->tabs) urls.push_back(tab.url);
    return urls;
  };
  const size_t before = tabUrls().size();

  // A folder: the first click opens it, the second closes it, nothing opens.
  const POINT folderAt = Middle(HitOnScreen(LibraryHitKind::kTreeRow, card, stuff));
  Input(L"mousemove " + At(folderAt) + L" click --repeat 2 --delay 60 1");
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_TRUE(IsLibraryOverlayOpen());
  EXPECT_EQ(tabUrls().size(), before);

  const POINT docsAt = Middle(HitOnScreen(LibraryHitKind::kTreeRow, CardOf(space_), docs));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(docsAt) + L" click --repeat 2 --delay 60 1"));
  EXPECT_TRUE(PumpUntil([&] {
    const std::vector<std::string> urls = tabUrls();
    return std::find(urls.begin(), urls.end(), "https://docs.example/") != urls.end();
  })) << "the bookmark opens as a tab of its Space";
  EXPECT_TRUE(PumpUntil([] { return !IsLibraryOverlayOpen(); })) << "and the Library gives way";
}

// A window opened incognito (a real Ctrl+Shift+N) shows the person's Spaces
// in its Library (a real Ctrl+Shift+L) but never switches to one: a pinned
// tab or a bookmark opened there opens in the window of its Space, which
// comes to the front, and the private window takes no tab of it.
TEST_F(IxoLibraryInputTest, AnItemOpenedFromAWindowOpenedIncognitoOpensInItsSpacesWindow) {
  ASSERT_FALSE(rows_->AddPinnedToSpace(space_, "Mail", "https://mail.example/").empty());
  ASSERT_FALSE(
      rows_->AddBookmarkToSpace(space_, "", "Docs", "https://docs.example/", false).empty());
  const auto urlsOf = [&](ixo_framework::WindowId window) {
    std::vector<std::string> urls;
    if (const auto* found = engine_->FindWindow(window)) {
      for (const auto& tab : found->tabs) urls.push_back(tab.url);
    }
    return urls;
  };
  const auto holds = [](const std::vector<std::string>& urls, const std::string& url) {
    return std::find(urls.begin(), urls.end(), url) != urls.end();
  };
  const struct {
    const char* what;
    LibraryHitKind kind;
    const char* url;
  } cases[] = {
      {"pinned tab", LibraryHitKind::kPinnedTile, "https://mail.example/"},
      {"bookmark", LibraryHitKind::kTreeRow, "https://docs.example/"},
  };
  IxoShellWindow* privateShell = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!privateShell) {
      Input(L"key ctrl+shift+n");
      ASSERT_TRUE(PumpUntil([&] {
        for (ixo_framework::WindowId id : engine_->window_ids()) {
          auto* shell =
              dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(id));
          if (shell && shell != shell_ && shell->params().incognito && shell->window_handle() &&
              IsWindowVisible(shell->window_handle())) {
            privateShell = shell;
            return true;
          }
        }
        return false;
      }, 10000)) << "Ctrl+Shift+N opened no private window";
    }
    const HWND privateHwnd = privateShell->window_handle();
    ASSERT_NO_FATAL_FAILURE(OpenSpacesWithKeysOver(privateShell));
    RECT area{};
    GetWindowRect(privateHwnd, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
        area, nullptr, ixo_test::ExeDir() + L"\\library_over_incognito_window.png"));
    const int card = CardOf(space_);
    ASSERT_GE(card, 0);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(Middle(HitOnScreen(c.kind, card, 0))) +
                                     L" click --repeat 2 --delay 60 1"));
    EXPECT_TRUE(PumpUntil([&] { return holds(urlsOf(window_), c.url); }))
        << "it opened in the Space's window";
    EXPECT_TRUE(PumpUntil([] { return !IsLibraryOverlayOpen(); })) << "the Library gives way";
    EXPECT_TRUE(ixo_test::WaitForForeground(hwnd_)) << "the Space's window came forward";
    EXPECT_FALSE(holds(urlsOf(privateShell->ActiveBrowserId()), c.url));
    EXPECT_EQ(shell_->CurrentSpaceId(), space_);
    EXPECT_EQ(privateShell->CurrentSpaceId(), "") << "the private window took a Space";
  }
}

TEST_F(IxoLibraryInputTest, TheWheelScrollsTheListUnderItElseTheStrip) {
  for (const char* name : {"A", "B", "C", "D"}) AddSpace(name);
  AddRows(40);
  OpenSpaces();
  const int card = CardOf(space_);
  const RECT list = Screen(View()->list_viewports().at(card));
  const POINT inList{(list.left + list.right) / 2, (list.top + list.bottom) / 2};
  // Wheel down (button 5) scrolls the card's list; up past the top stops at 0.
  Input(L"mousemove " + At(inList) + L" click --repeat 3 5");
  EXPECT_TRUE(PumpUntil([&] { return View()->cards()[card].listScroll > 0; }))
      << "the list scrolls";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(View()->strip_scroll(), 0) << "the strip stays";
  Input(L"click --repeat 10 4");
  EXPECT_TRUE(PumpUntil([&] { return View()->cards()[card].listScroll == 0; }))
      << "the list goes back to its top and no further";

  // Over a card's header the wheel moves the strip instead.
  RECT header = Screen(View()->cards()[card].rect);
  const POINT onHeader{(header.left + header.right) / 2, header.top + View()->Scale(8)};
  Input(L"mousemove " + At(onHeader) + L" click --repeat 3 5");
  EXPECT_TRUE(PumpUntil([&] { return View()->strip_scroll() > 0; })) << "the strip moves";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(View()->cards()[card].listScroll, 0);
}

// The new-Space panel opened at the end of a strip wider than the view lies
// on its own slot, where its backdrop is drawn, and stays on it when the
// shell window changes size.
TEST_F(IxoLibraryInputTest, TheNewSpacePanelLiesOnItsSlotAndStaysOnIt) {
  for (const char* name : {"A", "B", "C", "D", "E"}) AddSpace(name);
  OpenSpaces();
  const RECT first = Screen(View()->cards()[0].rect);
  const POINT onHeader{(first.left + first.right) / 2, first.top + View()->Scale(8)};
  const auto buttonInView = [&] {
    return View()->new_space_rect().right <= View()->content_rect().right;
  };
  ASSERT_FALSE(buttonInView()) << "the strip is wider than the view";
  for (int i = 0; i < 5 && !buttonInView(); ++i) {
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(onHeader) + L" click --repeat 6 5"));
    PumpUntil(buttonInView, 1000);
  }
  ASSERT_TRUE(buttonInView());
  const int scrolledToButton = View()->strip_scroll();
  ClickAt(Screen(View()->new_space_rect()));
  ASSERT_TRUE(PumpUntil([&] {
    return View()->create_panel() && View()->create_panel()->Hwnd() &&
           IsWindowVisible(View()->create_panel()->Hwnd());
  })) << "the button opens the panel";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const auto onItsSlot = [&] {
    RECT panel{};
    GetWindowRect(View()->create_panel()->Hwnd(), &panel);
    MapWindowPoints(nullptr, View()->Hwnd(), reinterpret_cast<POINT*>(&panel), 2);
    const RECT& slot = View()->create_panel_rect();
    return ::testing::AssertionResult(EqualRect(&panel, &slot) != FALSE)
           << "panel (" << panel.left << ", " << panel.top << ", " << panel.right << ", "
           << panel.bottom << "), slot (" << slot.left << ", " << slot.top << ", " << slot.right
           << ", " << slot.bottom << ")";
  };
  EXPECT_GT(View()->strip_scroll(), scrolledToButton) << "the strip scrolled on to the panel";
  EXPECT_LE(View()->create_panel_rect().right, View()->content_rect().right);
  EXPECT_TRUE(onItsSlot()) << "after opening";
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  Shot(L"library_new_space_panel.png");

  // A lower window gives the cards, and the panel's slot, a new bottom.
  const LONG bottom = View()->create_panel_rect().bottom;
  SetWindowPos(hwnd_, nullptr, 0, 0, 1240, 640, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(PumpUntil([&] { return View()->create_panel_rect().bottom != bottom; }));
  EXPECT_TRUE(onItsSlot()) << "after the resize";
}

TEST_F(IxoLibraryInputTest, ACardScrolledOutOfTheStripKeepsItsListPositionThroughARebuild) {
  for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H"}) AddSpace(name);
  AddRows(40);
  OpenSpaces();
  const int card = CardOf(space_);
  ASSERT_LT(card, 2) << "the window's Space is near the start of the strip";
  const RECT list = Screen(View()->list_viewports().at(card));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(Middle(list)) + L" click --repeat 3 5"));
  ASSERT_TRUE(PumpUntil([&] { return View()->cards()[card].listScroll > 0; }));
  const int scrolled = View()->cards()[card].listScroll;

  // The wheel over the header band moves the strip until the card has left the view.
  const RECT first = Screen(View()->cards()[card].rect);
  const POINT onHeader{(first.left + first.right) / 2, first.top + View()->Scale(8)};
  const auto outOfView = [&] {
    return View()->cards()[card].rect.right <= View()->content_rect().left;
  };
  for (int i = 0; i < 5 && !outOfView(); ++i) {
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(onHeader) + L" click --repeat 4 5"));
    PumpUntil(outOfView, 1000);
  }
  ASSERT_TRUE(outOfView());

  // A bookmark added to a Space whose card is shown rebuilds the cards.
  int shown = -1;
  for (size_t k = 0; k < View()->cards().size() && shown < 0; ++k) {
    if (View()->cards()[k].rect.left >= View()->content_rect().left) shown = static_cast<int>(k);
  }
  ASSERT_GT(shown, card);
  const std::string shownSpace = View()->cards()[shown].entry.id;
  ASSERT_FALSE(rows_->AddBookmarkToSpace(shownSpace, "", "New", "https://new.example/", false)
                   .empty());
  ASSERT_TRUE(PumpUntil([&] {
    const int k = CardOf(shownSpace);
    return k >= 0 && View()->cards()[k].tree.size() == 1;
  })) << "the Library rebuilt its cards";
  EXPECT_EQ(View()->cards()[card].listScroll, scrolled);

  // Back in view, the card shows its rows where they were.
  const RECT header = Screen(View()->cards()[shown].rect);
  const POINT back{(header.left + header.right) / 2, header.top + View()->Scale(8)};
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(back) + L" click --repeat 40 4"));
  ASSERT_TRUE(PumpUntil([&] { return View()->strip_scroll() == 0; }));
  EXPECT_EQ(View()->cards()[card].listScroll, scrolled);
}

TEST_F(IxoLibraryInputTest, ACardOutOfTheStripGivesAutomationItsRowsAsTheyNowAre) {
  for (const char* name : {"A", "B", "C", "D", "E", "F", "G"}) AddSpace(name);
  const std::string last = AddSpace("Last", "Profile 3");
  ASSERT_FALSE(rows_->AddPinnedToSpace(last, "Mail", "https://mail.example/").empty());
  const std::string bookmark =
      rows_->AddBookmarkToSpace(last, "", "Old name", "https://old.example/", false);
  ASSERT_FALSE(bookmark.empty());
  OpenSpaces();
  const int card = CardOf(last);
  ASSERT_GE(View()->cards()[card].rect.left, View()->content_rect().right)
      << "the last card lies beyond the strip's view";
  // The name automation gives the card's item, or "" when it has none.
  const auto named = [&](LibraryHitKind kind, int item) -> std::wstring {
    const int id = LibraryHitId(kind, card, item);
    for (const HitRect& hit : View()->HitRects()) {
      if (hit.id == id) return hit.name;
    }
    return std::wstring();
  };
  EXPECT_EQ(named(LibraryHitKind::kPinnedTile, 0), L"Mail");
  EXPECT_EQ(named(LibraryHitKind::kTreeRow, 0), L"Old name");

  // Changes to the card's saved rows while the Library is open.
  struct Step {
    const char* what;
    std::function<void()> change;
    std::wstring row;  // its first tree row's name afterwards
  } steps[] = {
      {"renamed", [&] { ASSERT_TRUE(rows_->SetSavedRowTitle(bookmark, "New name")); },
       L"New name"},
      {"removed", [&] { rows_->RemoveSavedRow(bookmark); }, L""},
  };
  for (const Step& step : steps) {
    step.change();
    EXPECT_TRUE(PumpUntil([&] { return named(LibraryHitKind::kTreeRow, 0) == step.row; }))
        << step.what << ": automation reads \"" << WideToUtf8(named(LibraryHitKind::kTreeRow, 0))
        << "\"";
    EXPECT_EQ(named(LibraryHitKind::kPinnedTile, 0), L"Mail") << step.what;
  }
}

TEST_F(IxoLibraryInputTest, DeleteRemovesTheSelectedTileAndAClickElsewhereClearsTheSelection) {
  ASSERT_FALSE(rows_->AddPinnedToSpace(space_, "Mail", "https://mail.example/").empty());
  ASSERT_FALSE(rows_->AddPinnedToSpace(space_, "News", "https://news.example/").empty());
  OpenSpaces();
  int card = CardOf(space_);
  ASSERT_EQ(View()->cards()[card].pinned.size(), 2u);
  const std::string second = View()->cards()[card].pinned[1].id;

  // Selected, then a click on the card's header clears it: Delete removes nothing.
  ClickAt(HitOnScreen(LibraryHitKind::kPinnedTile, card, 1));
  EXPECT_EQ(View()->selected_card(), card);
  EXPECT_EQ(View()->cards()[card].selectedPinned, 1);
  RECT header = Screen(View()->cards()[card].rect);
  header.bottom = header.top + View()->Scale(16);
  ClickAt(header);
  EXPECT_EQ(View()->selected_card(), -1);
  Input(L"key Delete");
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(DbOne("SELECT count(*) FROM tab WHERE guid='" + second + "';"), "1");

  ClickAt(HitOnScreen(LibraryHitKind::kPinnedTile, card, 1));
  Input(L"key Delete");
  EXPECT_TRUE(PumpUntil([&] { return View()->cards()[CardOf(space_)].pinned.size() == 1u; }))
      << "the card shows one pinned tab";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(DbOne("SELECT count(*) FROM tab WHERE guid='" + second + "';"), "0");
}

// The selected card is a place in the strip: when a Space ahead of it goes,
// the place holds the next Space's card, which has nothing selected, and a
// place past the last card selects nothing. Delete then removes nothing.
TEST_F(IxoLibraryInputTest, ASelectionKeepsItsPlaceWhenTheCardsAheadOfItGo) {
  const std::string a = AddSpace("A");
  const std::string b = AddSpace("B");
  const std::string c = AddSpace("C");
  const std::string pinB = rows_->AddPinnedToSpace(b, "Mail", "https://mail.example/");
  const std::string pinC = rows_->AddPinnedToSpace(c, "News", "https://news.example/");
  ASSERT_FALSE(pinB.empty());
  ASSERT_FALSE(pinC.empty());
  OpenSpaces();
  const auto listed = [&](const std::string& id) {
    return !View() || std::any_of(View()->cards().begin(), View()->cards().end(),
                                  [&](const SpaceCard& card) { return card.entry.id == id; });
  };
  const auto stored = [&](const std::string& guid) {
    return DbOne("SELECT count(*) FROM tab WHERE guid='" + guid + "';");
  };
  const auto anyTileSelected = [&] {
    const std::vector<HitRect>& hits = View()->HitRects();
    return std::any_of(hits.begin(), hits.end(), [](const HitRect& h) {
      return h.selected && LibraryHitKindOf(h.id) == static_cast<int>(LibraryHitKind::kPinnedTile);
    });
  };

  // On B's card; A goes: the place is now C's card.
  const int placeOfB = CardOf(b);
  ASSERT_EQ(CardOf(a) + 1, placeOfB);
  ClickAt(HitOnScreen(LibraryHitKind::kPinnedTile, placeOfB, 0));
  ASSERT_EQ(View()->selected_card(), placeOfB);
  ASSERT_TRUE(anyTileSelected());
  ASSERT_TRUE(manager_->DeleteSpace(a));
  ASSERT_TRUE(PumpUntil([&] { return !listed(a); })) << "the Library rebuilt its cards";
  ASSERT_NE(View(), nullptr) << "the Library stays open";
  EXPECT_EQ(View()->selected_card(), placeOfB);
  EXPECT_EQ(CardOf(c), placeOfB);
  EXPECT_EQ(View()->cards()[placeOfB].selectedPinned, -1);
  EXPECT_FALSE(anyTileSelected());
  Input(L"key Delete");
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(stored(pinB), "1");
  EXPECT_EQ(stored(pinC), "1");

  // On C's card, the last one; B goes: no card is selected. C's tile lies
  // where B's was: a click on the card's top edge first, so that the tile's
  // click is not a double click, which would open the tab.
  RECT top = Screen(View()->cards()[CardOf(c)].rect);
  top.bottom = top.top + View()->Scale(16);
  ClickAt(top);
  ClickAt(HitOnScreen(LibraryHitKind::kPinnedTile, CardOf(c), 0));
  ASSERT_EQ(View()->selected_card(), CardOf(c));
  ASSERT_TRUE(manager_->DeleteSpace(b));
  ASSERT_TRUE(PumpUntil([&] { return !listed(b); })) << "the Library rebuilt its cards";
  ASSERT_NE(View(), nullptr) << "the Library stays open";
  EXPECT_EQ(View()->selected_card(), -1);
  EXPECT_FALSE(anyTileSelected());
  Input(L"key Delete");
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(stored(pinC), "1");
}

TEST_F(IxoLibraryInputTest, ANameTypedOnTheCardRenamesTheSpaceAndEscapeKeepsTheOldName) {
  OpenSpaces();
  const int card = CardOf(space_);
  ClickAt(HitOnScreen(LibraryHitKind::kSpaceName, card, 0));
  ASSERT_NE(View()->name_edit(), nullptr) << "a click on the name edits it";
  EXPECT_EQ(GetFocus(), View()->name_edit());
  Input(L"type --delay 30 '  Office  '");
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  Shot(L"library_rename.png");
  Input(L"key Return");
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(View()->name_edit(), nullptr);
  EXPECT_EQ(DbOne("SELECT name FROM space WHERE spaceId='" + space_ + "';"), "Office");

  ClickAt(HitOnScreen(LibraryHitKind::kSpaceName, CardOf(space_), 0));
  ASSERT_NE(View()->name_edit(), nullptr);
  Input(L"type --delay 30 'Gone'");
  Input(L"key Escape");
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_NE(View(), nullptr) << "Escape ends the edit, the Library stays";
  EXPECT_EQ(View()->name_edit(), nullptr);
  EXPECT_EQ(DbOne("SELECT name FROM space WHERE spaceId='" + space_ + "';"), "Office");
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  EXPECT_TRUE(PumpUntil([] { return !IsLibraryOverlayOpen(); })) << "a second Escape leaves";
}

// A Space taken away ahead of the card whose name is being edited moves the
// cards along; the edit stays on its own Space's card and renames that Space.
TEST_F(IxoLibraryInputTest, ANameEditStaysWithItsSpaceWhenTheCardsAheadOfItGo) {
  const std::string a = AddSpace("A");
  const std::string b = AddSpace("B");
  const std::string c = AddSpace("C");
  OpenSpaces();
  ASSERT_LT(CardOf(a), CardOf(b));
  ASSERT_LT(CardOf(b), CardOf(c));
  ClickAt(HitOnScreen(LibraryHitKind::kSpaceName, CardOf(b), 0));
  ASSERT_NE(View()->name_edit(), nullptr) << "a click on the name edits it";
  Input(L"type --delay 30 'Office'");
  ASSERT_TRUE(manager_->DeleteSpace(a));
  const auto listed = [&](const std::string& id) {
    for (const SpaceCard& card : View()->cards()) {
      if (card.entry.id == id) return true;
    }
    return false;
  };
  ASSERT_TRUE(PumpUntil([&] { return !listed(a); })) << "the Library rebuilt its cards";
  ASSERT_NE(View()->name_edit(), nullptr) << "the edit stays open";
  EXPECT_EQ(View()->name_edit_card(), CardOf(b));
  RECT field{};
  GetWindowRect(View()->name_edit(), &field);
  EXPECT_EQ(field.left, HitOnScreen(LibraryHitKind::kSpaceName, CardOf(b), 0).left)
      << "the field lies on its Space's name";
  Input(L"key Return");
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(View()->name_edit(), nullptr);
  EXPECT_EQ(DbOne("SELECT name FROM space WHERE spaceId='" + b + "';"), "Office");
  EXPECT_EQ(DbOne("SELECT name FROM space WHERE spaceId='" + c + "';"), "C");
}

// A prompt of the Library answered as its window closes, taking the Library
// with it, stores nothing.
TEST_F(IxoLibraryInputTest, ANewBookmarkPromptAnsweredAsTheWindowClosesStoresNothing) {
  OpenSpaces();
  struct Context {
    IxoCoordinator* coordinator;
    ixo_engine::IxoStandInFramework* engine;
    ixo_framework::WindowId window;
    bool shown = false;
    bool gone = false;
  } context{coordinator_, engine_, window_};
  SetPromptObserverForTesting(
      [](IxoPrompt* prompt, void* raw) {
        auto* c = static_cast<Context*>(raw);
        c->shown = true;
        if (HWND body = prompt->body_control()) SetWindowTextW(body, L"https://late.example/");
        prompt->Finish(0);
        c->engine->CloseWindow(c->window);
        c->gone = PumpUntil([c] {
          return !c->coordinator->shell_table().FindByKey(c->window) && !IsLibraryOverlayOpen();
        });
      },
      &context);
  EXPECT_EQ(ClickAndPickMenuPath(Middle(HitOnScreen(LibraryHitKind::kCardList, CardOf(space_), 0)),
                                 3, {I18nString("library.spaces.newBookmark")}),
            "");
  ASSERT_TRUE(PumpUntil([&] { return context.shown; })) << "the entry asks for the address";
  EXPECT_TRUE(context.gone) << "the window and its Library went while the prompt was answered";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_NE(manager_->FindSpace(space_), nullptr);
  EXPECT_EQ(DbOne("SELECT count(*) FROM tab WHERE url='https://late.example/';"), "0");
}

// A name cleared on the card shows the field's grey hint; a letter typed
// takes it away, and Escape keeps the old name.
TEST_F(IxoLibraryInputTest, AClearedNameOnTheCardShowsItsHint) {
  OpenSpaces();
  ClickAt(HitOnScreen(LibraryHitKind::kSpaceName, CardOf(space_), 0));
  HWND edit = View()->name_edit();
  ASSERT_NE(edit, nullptr) << "a click on the name edits it";
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+a BackSpace"));
  ASSERT_TRUE(PumpUntil([&] { return GetWindowTextLengthW(edit) == 0; }));
  EXPECT_TRUE(PumpUntil([&] { return ixo_test::EditHintShows(edit); }))
      << "no hint in the emptied name field";
  Shot(L"library_rename_hint.png");
  ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 30 'O'"));
  ASSERT_TRUE(PumpUntil([&] { return GetWindowTextLengthW(edit) == 1; }));
  EXPECT_TRUE(PumpUntil([&] { return !ixo_test::EditHintShows(edit); }))
      << "the hint stays over the typed name";
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  ASSERT_TRUE(PumpUntil([&] { return View()->name_edit() == nullptr; }));
  EXPECT_EQ(DbOne("SELECT name FROM space WHERE spaceId='" + space_ + "';"), "Work");
}

TEST_F(IxoLibraryInputTest, DeletingTheShownSpaceFromItsCardMovesTheWindowOffIt) {
  const std::string other = AddSpace("Other");
  OpenSpaces();
  ASSERT_EQ(shell_->CurrentSpaceId(), space_);
  struct Confirm {
    int shown = 0;
  } confirm;
  SetPromptObserverForTesting(
      [](IxoPrompt* prompt, void* context) {
        ++static_cast<Confirm*>(context)->shown;
        prompt->Finish(0);
      },
      &confirm);
  EXPECT_EQ(ClickAndPickMenuPath(Middle(HitOnScreen(LibraryHitKind::kMoreActions, CardOf(space_), 0)),
                          1, {I18nString("library.spaces.deleteSpace")}),
            "");
  ASSERT_TRUE(PumpUntil([&] { return manager_->FindSpace(space_) == nullptr; }))
      << "the Space is deleted";
  EXPECT_EQ(confirm.shown, 1) << "after one confirmation";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(DbOne("SELECT count(*) FROM space WHERE spaceId='" + space_ + "';"), "0");
  const std::string now = shell_->CurrentSpaceId();
  EXPECT_NE(now, space_);
  EXPECT_NE(manager_->FindSpace(now), nullptr) << "the window shows " << now;
  if (View()) {
    for (const SpaceCard& c : View()->cards()) EXPECT_NE(c.entry.id, space_);
  }
}

// A Space made with the Library's new-Space panel (real clicks and typing)
// over a window that shows its native new tab page leaves the Library in
// front: the page, placed again as the window follows the new Space, does
// not come up over it. The window is one opened incognito (Ctrl+Shift+N) and
// the person's own window on a new tab (Ctrl+T).
TEST_F(IxoLibraryInputTest, ASpaceMadeInTheLibraryOverANewTabPageKeepsTheLibraryInFront) {
  const auto privateWindow = [&]() -> IxoShellWindow* {
    for (ixo_framework::WindowId id : engine_->window_ids()) {
      auto* shell = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(id));
      if (shell && shell != shell_ && shell->params().incognito && shell->window_handle() &&
          IsWindowVisible(shell->window_handle())) {
        return shell;
      }
    }
    return nullptr;
  };
  const struct {
    const char* what;
    const wchar_t* keys;
    bool incognito;
  } cases[] = {
      {"a window opened incognito", L"key ctrl+shift+n", true},
      {"the person's window on a new tab", L"key ctrl+t", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
    Input(c.keys);
    IxoShellWindow* shell = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
      shell = c.incognito ? privateWindow() : shell_;
      PaneChrome* panes = shell ? shell->pane_chrome() : nullptr;
      return panes && panes->IsNewTabPageOpen();
    })) << "no new tab page shows";
    const HWND window = shell->window_handle();
    ASSERT_NO_FATAL_FAILURE(OpenSpacesWithKeysOver(shell));
    ClickAt(Screen(View()->new_space_rect()));
    ASSERT_TRUE(PumpUntil([&] {
      return View()->create_panel() && View()->create_panel()->Hwnd() &&
             IsWindowVisible(View()->create_panel()->Hwnd());
    })) << "the button opens the panel";
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    Input(L"type --delay 40 Trip");
    IxoCreateSpacePanel* panel = View()->create_panel();
    IxoCreateSpacePanel::Geometry g;
    panel->ComputeGeometry(&g);
    RECT create = g.createButton;
    MapWindowPoints(panel->Hwnd(), nullptr, reinterpret_cast<POINT*>(&create), 2);
    const size_t before = manager_->spaces.size();
    ClickAt(create);
    ASSERT_TRUE(PumpUntil([&] { return manager_->spaces.size() > before; }))
        << "the panel made no Space";
    ASSERT_TRUE(PumpUntil([&] { return View() && !View()->create_panel(); }))
        << "the panel stays";
    // The child window on top in the middle of the Library's content.
    const auto topmost = [&] {
      const RECT content = View()->content_rect();
      POINT p{(content.left + content.right) / 2, (content.top + content.bottom) / 2};
      MapWindowPoints(View()->Hwnd(), window, &p, 1);
      return ChildWindowFromPointEx(window, p, CWP_SKIPINVISIBLE);
    };
    EXPECT_TRUE(PumpUntil([&] { return topmost() == View()->Hwnd(); }))
        << "the new tab page came up over the Library";
    ASSERT_TRUE(ixo_test::WaitForPainted(window));
    RECT area{};
    GetWindowRect(window, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
        area, nullptr,
        ixo_test::ExeDir() + (c.incognito ? L"\\library_space_made_incognito.png"
                                          : L"\\library_space_made_new_tab.png")));
    CloseLibraryOverlay();
    ASSERT_TRUE(PumpUntil([] { return ClosingLibraryOverlays().empty(); }));
  }
}

// Escape (a real key) closing the Library over a new tab page gives the keys
// back to the page's own address field, where the person types on, not to
// the engine window under it.
TEST_F(IxoLibraryInputTest, EscapeClosingTheLibraryOverANewTabPageGivesItsFieldTheKeys) {
  Input(L"key ctrl+t");
  ASSERT_TRUE(PumpUntil([&] {
    PaneChrome* panes = shell_->pane_chrome();
    return panes && panes->IsNewTabPageOpen() && panes->ActivePanePage() &&
           panes->ActivePanePage()->address_field();
  })) << "Ctrl+T showed no new tab page";
  const HWND field = shell_->pane_chrome()->ActivePanePage()->address_field();
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  Input(L"key ctrl+shift+l");
  ASSERT_TRUE(PumpUntil([&] {
    return View() && !View()->animating() && GetFocus() == View()->Hwnd();
  })) << "the Library took no keys";
  Input(L"key Escape");
  ASSERT_TRUE(PumpUntil([] { return !IsLibraryOverlayOpen(); })) << "Escape left the Library";
  EXPECT_TRUE(PumpUntil([&] { return GetFocus() == field; }))
      << "the new tab page's field has no keys";
  Input(L"type --delay 40 zq");
  EXPECT_TRUE(PumpUntil([&] {
    wchar_t text[64] = {};
    GetWindowTextW(field, text, 64);
    return std::wstring(text) == L"zq";
  })) << "what is typed lands elsewhere";
}

// The Space cards' names stay readable over a window in the dark appearance
// the person did not choose (an incognito Space in their window, a window
// opened incognito, each made with its real keys): the name on the card
// stands out from the card's own fill as it does over the person's window.
TEST_F(IxoLibraryInputTest, ACardsNameStandsOutFromItsFillOverAnIncognitoWindow) {
  const auto privateWindow = [&]() -> IxoShellWindow* {
    for (ixo_framework::WindowId id : engine_->window_ids()) {
      auto* shell = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(id));
      if (shell && shell != shell_ && shell->params().incognito && shell->window_handle() &&
          IsWindowVisible(shell->window_handle())) {
        return shell;
      }
    }
    return nullptr;
  };
  const struct {
    const char* what;
    const wchar_t* keys;  // empty: the person's window as it is
    bool ownWindow;
    const wchar_t* shot;
  } cases[] = {
      {"the person's window", L"", true, L"library_card_name_light.png"},
      {"an incognito Space in the person's window", L"key ctrl+alt+n", true,
       L"library_card_name_incognito_space.png"},
      {"a window opened incognito", L"key ctrl+shift+n", false,
       L"library_card_name_incognito_window.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
    IxoShellWindow* shell = shell_;
    if (*c.keys) {
      Input(c.keys);
      ASSERT_TRUE(PumpUntil([&] {
        shell = c.ownWindow ? shell_ : privateWindow();
        IxoPalette palette;
        if (shell) shell->CurrentPalette(&palette);
        return shell && shell->IsIncognito() && palette.dark;
      }, 15000)) << "the keys made nothing incognito";
    }
    const HWND window = shell->window_handle();
    ASSERT_NO_FATAL_FAILURE(OpenSpacesWithKeysOver(shell));
    const int card = CardOf(space_);
    ASSERT_GE(card, 0);
    const RECT name = HitOnScreen(LibraryHitKind::kSpaceName, card, 0);
    // The card's empty list, where only its fill shows.
    const RECT list = HitOnScreen(LibraryHitKind::kCardList, card, 0);
    const POINT fill{(list.left + list.right) / 2, list.bottom - 4};
    RECT area{};
    GetWindowRect(window, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + c.shot));
    EXPECT_GT(ixo_test::InkPixels(name, fill, 240), 0) << "the name vanishes into the card";
    CloseLibraryOverlay();
    ASSERT_TRUE(PumpUntil([] { return ClosingLibraryOverlays().empty(); }));
  }
}

// An agent's task window keeps its task's Space: a pinned tab or a bookmark
// opened from the Library over it (real keys and double clicks) opens in the
// window of its own Space, which comes to the front, and the task window
// takes no tab of it.
TEST_F(IxoLibraryInputTest, AnItemOpenedFromAnAgentsTaskWindowOpensInItsSpacesWindow) {
  ASSERT_FALSE(rows_->AddPinnedToSpace(space_, "Mail", "https://mail.example/").empty());
  ASSERT_FALSE(
      rows_->AddBookmarkToSpace(space_, "", "Docs", "https://docs.example/", false).empty());
  const auto holds = [&](ixo_framework::WindowId window, const std::string& url) {
    if (const auto* found = engine_->FindWindow(window)) {
      for (const auto& tab : found->tabs) {
        if (tab.url == url) return true;
      }
    }
    return false;
  };
  const int64_t taskId = OpenAgentTaskWindow(*coordinator_, "library-task", "codex");
  ASSERT_GT(taskId, 0) << "no task window came";
  auto* task = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().Find(taskId));
  ASSERT_NE(task, nullptr);
  const std::string taskSpace = task->CurrentSpaceId();
  const struct {
    const char* what;
    LibraryHitKind kind;
    const char* url;
  } cases[] = {
      {"pinned tab", LibraryHitKind::kPinnedTile, "https://mail.example/"},
      {"bookmark", LibraryHitKind::kTreeRow, "https://docs.example/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HWND taskHwnd = task->window_handle();
    ASSERT_NE(taskHwnd, nullptr);
    ASSERT_NO_FATAL_FAILURE(OpenSpacesWithKeysOver(task));
    const int card = CardOf(space_);
    ASSERT_GE(card, 0);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(Middle(HitOnScreen(c.kind, card, 0))) +
                                     L" click --repeat 2 --delay 60 1"));
    EXPECT_TRUE(PumpUntil([&] { return holds(window_, c.url); }, 15000))
        << "it did not open in the Space's window";
    EXPECT_TRUE(PumpUntil([] { return !IsLibraryOverlayOpen(); })) << "the Library gives way";
    EXPECT_TRUE(ixo_test::WaitForForeground(hwnd_)) << "the Space's window came forward";
    EXPECT_FALSE(holds(task->ActiveBrowserId(), c.url));
    EXPECT_EQ(task->CurrentSpaceId(), taskSpace) << "the task window left its task";
  }
}

// A window watching an agent's task leaves the watch for a bookmark opened
// from the Library over it (real keys and a double click): the window shows
// its own Space again and the bookmark opens there.
TEST_F(IxoLibraryInputTest, ABookmarkOpenedFromAWindowWatchingATaskEndsTheWatchAndOpensIt) {
  ASSERT_FALSE(
      rows_->AddBookmarkToSpace(space_, "", "Docs", "https://docs.example/", false).empty());
  const int64_t taskWindow = WatchNewAgentTaskIn(*coordinator_, shell_, "library-watch");
  ASSERT_GT(taskWindow, 0) << "the window watches no task";
  ASSERT_NO_FATAL_FAILURE(OpenSpacesWithKeysOver(shell_));
  const int card = CardOf(space_);
  ASSERT_GE(card, 0);
  ASSERT_TRUE(ixo_test::RunXdotool(
      L"mousemove " + At(Middle(HitOnScreen(LibraryHitKind::kTreeRow, card, 0))) +
      L" click --repeat 2 --delay 60 1"));
  EXPECT_TRUE(WatchEndedInto(*coordinator_, shell_, space_, taskWindow));
  EXPECT_TRUE(PumpUntil([&] {
    if (const auto* found = engine_->FindWindow(window_)) {
      for (const auto& tab : found->tabs) {
        if (tab.url == "https://docs.example/") return true;
      }
    }
    return false;
  }, 15000)) << "the bookmark did not open in the window's Space";
}

}  // namespace
}  // namespace ixo_client
