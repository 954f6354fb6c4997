// The search-tabs panel in a real shell window made from the coordinator's
// parameters over the stand-in engine: the window's own shortcut opens it
// through the real keyboard hook, typing filters the tabs, pinned tabs,
// bookmarks and closed tabs the engine and the local database hold, and
// Enter goes to the chosen one.
#include <gtest/gtest.h>

#include <cwctype>
#include <functional>
#include <string>
#include <vector>

#include "common/ixo_edge_pixels.h"
#include "common/ixo_edit_hint.h"
#include "common/ixo_state_waits.h"
#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_deep_bookmark_chain.h"
#include "ixo_hit_rect_automation.h"
#include "ixo_layered.h"
#include "ixo_shell_window_automation.h"
#include "ixo_search_tabs_panel.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_sidebar_test_waits.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

class IxoSearchTabsPanelTest : public IxoCoordinatorRealShellTest {
 protected:
  void SetUp() override {
    IxoCoordinatorRealShellTest::SetUp();
    MakeShell();
  }
  void TearDown() override {
    if (IxoSearchTabsPanel* open = IxoSearchTabsPanel::Current()) open->Dismiss();
    IxoCoordinatorRealShellTest::TearDown();
  }
  // The window's own chord, as a person presses it.
  IxoSearchTabsPanel* OpenWithKeys() {
    // The pointer rests away from the panel, so hovering selects nothing.
    EXPECT_TRUE(ixo_test::RunXdotool(L"mousemove 0 0"));
    SetForegroundWindow(shell_->window_handle());
    EXPECT_TRUE(PumpUntilShownInFront(shell_->window_handle())) << "the shell window is in front";
    EXPECT_TRUE(PumpUntilPointerRests(shell_->window_handle(), POINT{0, 0}))
        << "the pointer rests away from the panel";
    EXPECT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+a"));
    EXPECT_TRUE(PumpUntil([] { return IxoSearchTabsPanel::Current() != nullptr; }));
    IxoSearchTabsPanel* panel = IxoSearchTabsPanel::Current();
    if (panel) {
      EXPECT_TRUE(PumpUntil([panel] { return GetFocus() == panel->search_field(); }));
    }
    return panel;
  }
  void Screenshot(const wchar_t* name) {
    IxoSearchTabsPanel* panel = IxoSearchTabsPanel::Current();
    ASSERT_NE(panel, nullptr);
    UpdateWindow(panel->Hwnd());
    ScreenshotWindow(name);
  }
  // The tabs as a strip in the top bar, with more tabs than it holds: true
  // once its overflow button shows.
  bool FillTheStrip() {
    shell_->SetLayoutMode(kIxoShellLayoutComfortable);
    for (int i = 0; i < 40; ++i) OpenTab("https://overflow" + std::to_string(i) + ".example/");
    IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
    return view && PumpUntil([&] {
      const RECT r = view->StripOverflowRect();
      return r.right > r.left && r.bottom > r.top;
    });
  }
  const SearchTabsRow* Selected() {
    IxoSearchTabsPanel* panel = IxoSearchTabsPanel::Current();
    if (!panel) return nullptr;
    const int i = panel->selected_index();
    return i >= 0 ? &panel->visible_rows()[i] : nullptr;
  }
};

TEST_F(IxoSearchTabsPanelTest, TypingPartOfATitleFindsTheTabAndEnterSwitchesToIt) {
  const ixo_framework::TabId zebra = OpenTab("https://zebra-stripes.example/");
  OpenTab("https://other.example/");
  ASSERT_NE(ActiveTab(), zebra);
  const int64_t shell = shell_->shell_id();
  ASSERT_FALSE(coordinator_->saved_rows().AddBookmarkToWindow(shell, "", "Zebra facts",
                                                  "https://zoo.example/zebra").empty());
  Sync();

  IxoSearchTabsPanel* panel = OpenWithKeys();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->shell(), shell_);
  ASSERT_FALSE(panel->visible_rows().empty());
  EXPECT_EQ(panel->visible_rows()[0].title, L"Open Tabs");
  EXPECT_EQ(panel->selected_index(), 1);
  Screenshot(L"search_tabs_panel.png");

  Type(L"stripes zebra");
  ASSERT_TRUE(PumpUntil([&] { return Selected() && Selected()->tabId == zebra; }));
  EXPECT_EQ(Selected()->kind, SearchTabsRowKind::kOpenTab);
  // The bookmark matches "zebra" but not "stripes".
  for (const SearchTabsRow& row : panel->visible_rows()) EXPECT_NE(row.itemUrl, "https://zoo.example/zebra");
  Screenshot(L"search_tabs_panel_typed.png");

  ASSERT_TRUE(ixo_test::RunXdotool(L"key Return"));
  ASSERT_TRUE(PumpUntil([] { return IxoSearchTabsPanel::Current() == nullptr; }));
  EXPECT_EQ(ActiveTab(), zebra);
}

// The empty field shows its grey hint while it has the keys; typing takes
// it away, clearing brings it back, and the keys that close the panel from
// inside the field close it with its hint.
TEST_F(IxoSearchTabsPanelTest, TheEmptyFieldShowsItsHintUntilSomethingIsTyped) {
  for (const wchar_t* closing : {L"Escape", L"Return"}) {
    SCOPED_TRACE(closing);
    IxoSearchTabsPanel* panel = OpenWithKeys();
    ASSERT_NE(panel, nullptr);
    HWND field = panel->search_field();
    EXPECT_TRUE(PumpUntil([&] { return ixo_test::EditHintShows(field); }))
        << "no hint in the empty field";
    Screenshot(L"search_tabs_panel_hint.png");
    Type(L"q");
    ASSERT_TRUE(PumpUntil([&] { return GetWindowTextLengthW(field) == 1; }));
    EXPECT_TRUE(PumpUntil([&] { return ixo_test::EditHintInk(field) == 0; }))
        << "the hint stays over the typed text";
    Keys(L"BackSpace");
    ASSERT_TRUE(PumpUntil([&] { return GetWindowTextLengthW(field) == 0; }));
    EXPECT_TRUE(PumpUntil([&] { return ixo_test::EditHintShows(field); }))
        << "the hint does not come back";
    Keys(closing);
    ASSERT_TRUE(PumpUntil([] { return IxoSearchTabsPanel::Current() == nullptr; }));
    EXPECT_FALSE(IsWindow(field));
  }
}

// Where the system draws no rounded corners the panel, opened with the
// window's own chord, shows a one-pixel frame in its border colour on all
// four edges, its surface just inside.
TEST_F(IxoSearchTabsPanelTest, ThePanelIsFramedWhereTheSystemDoesNotRoundIt) {
  IxoSearchTabsPanel* panel = OpenWithKeys();
  ASSERT_NE(panel, nullptr);
  if (DesktopComposes()) GTEST_SKIP() << "the system rounds and frames the panel";
  const COLORREF surface = panel->palette().surface;
  const COLORREF border = panel->palette().border;
  ASSERT_GT(ixo_test::PixelDistance(ixo_test::AsScreenPixel(surface), border), ixo_test::kEdgeTolerance)
      << "a frame in the surface colour shows nothing";
  RECT box{};
  GetWindowRect(panel->Hwnd(), &box);
  ASSERT_GT(box.right - box.left, 8);
  ASSERT_GT(box.bottom - box.top, 8);
  // Once faded in, the panel's surface shows just inside its left edge.
  ixo_test::ScreenPicture picture;
  ASSERT_TRUE(PumpUntil(
      [&] {
        picture = ixo_test::CaptureScreenArea(box);
        return picture.whole() && picture.DistanceAt(2, picture.height - 4, surface) < 8;
      },
      15000))
      << "the panel shows";
  Screenshot(L"search_tabs_panel_frame.png");
  EXPECT_EQ(ixo_test::EdgePixelsOff(picture, border), "") << "the edge is not framed in the border colour";
  EXPECT_LT(picture.DistanceAt(1, picture.height - 4, surface), 8) << "inside the frame the surface";
}

TEST_F(IxoSearchTabsPanelTest, EnterOnABookmarkOpensItAndOnAClosedTabReopensIt) {
  const ixo_framework::TabId doomed = OpenTab("https://closed-once.example/");
  ASSERT_TRUE(engine_->CloseTab(window_, doomed));
  ASSERT_FALSE(coordinator_->saved_rows().AddBookmarkToWindow(shell_->shell_id(), "", "Wombat notes",
                                                  "https://wombat.example/").empty());
  Sync();
  const size_t before = Engine().tabs.size();

  ASSERT_NE(OpenWithKeys(), nullptr);
  Type(L"wombat");
  ASSERT_TRUE(PumpUntil([this] { return Selected() && Selected()->kind == SearchTabsRowKind::kBookmark; }));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Return"));
  ASSERT_TRUE(PumpUntil([&] { return Engine().tabs.size() == before + 1; }));
  EXPECT_EQ(Engine().tabs.back().url, "https://wombat.example/");

  ASSERT_NE(OpenWithKeys(), nullptr);
  Type(L"closed-once");
  ASSERT_TRUE(PumpUntil(
      [this] { return Selected() && Selected()->kind == SearchTabsRowKind::kRecentlyClosed; }));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Return"));
  ASSERT_TRUE(PumpUntil([&] { return Engine().tabs.size() == before + 2; }));
  // A reopened tab comes back at its old place, in front.
  const auto& w = Engine();
  EXPECT_EQ(w.tabs[w.active].url, "https://closed-once.example/");
  EXPECT_EQ(w.tabs.back().url, "https://wombat.example/");
  EXPECT_TRUE(Engine().closed_tabs.empty()) << "the engine took it off its closed list";
}

// A pinned item chosen in the panel opens in the window; chosen again once
// another tab is in front, its tab comes back instead of a second one.
TEST_F(IxoSearchTabsPanelTest, EnterOnAPinnedItemOpensItOrBringsItsTabBack) {
  ASSERT_FALSE(
      coordinator_->saved_rows()
          .AddPinnedToSpace(shell_->CurrentSpaceId(), "Numbat board", "https://numbat.example/")
          .empty());
  Sync();
  const std::string url = "https://numbat.example/";
  auto tabsAtUrl = [&] {
    std::vector<ixo_framework::TabId> tabs;
    for (const auto& tab : Engine().tabs) {
      if (tab.url == url) tabs.push_back(tab.id);
    }
    return tabs;
  };
  auto chooseIt = [&] {
    ASSERT_NE(OpenWithKeys(), nullptr);
    Type(L"numbat");
    // The list holds the pinned item once the whole word has filtered it.
    ASSERT_TRUE(PumpUntil([] {
      IxoSearchTabsPanel* panel = IxoSearchTabsPanel::Current();
      if (!panel || panel->selected_index() < 0) return false;
      bool pinned = false;
      for (const SearchTabsRow& row : panel->visible_rows()) {
        if (row.kind == SearchTabsRowKind::kHeader) continue;
        std::wstring text = row.title + L" " + row.url;
        for (wchar_t& c : text) c = towlower(c);
        if (text.find(L"numbat") == std::wstring::npos) return false;
        pinned = pinned || row.kind == SearchTabsRowKind::kPinnedTab;
      }
      return pinned;
    })) << "the pinned item is listed";
    // Once its tab is open that tab comes first, among the open tabs.
    for (int i = 0; i < 3 && Selected()->kind != SearchTabsRowKind::kPinnedTab; ++i) {
      const int before = IxoSearchTabsPanel::Current()->selected_index();
      Keys(L"Down");
      ASSERT_TRUE(PumpUntil([before] {
        return IxoSearchTabsPanel::Current()->selected_index() != before;
      }));
    }
    ASSERT_EQ(Selected()->kind, SearchTabsRowKind::kPinnedTab) << "the pinned item is chosen";
    ASSERT_TRUE(ixo_test::RunXdotool(L"key Return"));
  };
  ASSERT_NO_FATAL_FAILURE(chooseIt());
  ASSERT_TRUE(PumpUntil([&] { return tabsAtUrl().size() == 1 && ActiveTab() == tabsAtUrl()[0]; }))
      << "the pinned item opens in front";
  const ixo_framework::TabId opened = tabsAtUrl()[0];

  const ixo_framework::TabId other = OpenTab("https://other.example/");
  ASSERT_TRUE(engine_->ActivateTab(window_, other));
  Sync();
  ASSERT_NO_FATAL_FAILURE(chooseIt());
  EXPECT_TRUE(PumpUntil([&] { return ActiveTab() == opened; })) << "its own tab comes back";
  EXPECT_EQ(tabsAtUrl(), std::vector<ixo_framework::TabId>{opened}) << "and no second one opens";
}

TEST_F(IxoSearchTabsPanelTest, ArrowsWrapPastHeadersEscapeClosesAndTheChordToggles) {
  OpenTab("https://second.example/");
  ASSERT_FALSE(coordinator_->saved_rows().AddBookmarkToWindow(shell_->shell_id(), "", "Kept",
                                                  "https://kept.example/").empty());
  Sync();
  IxoSearchTabsPanel* panel = OpenWithKeys();
  ASSERT_NE(panel, nullptr);
  const auto& rows = panel->visible_rows();
  ASSERT_EQ(rows.back().kind, SearchTabsRowKind::kBookmark);
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Up"));
  ASSERT_TRUE(PumpUntil([&] { return panel->selected_index() == static_cast<int>(rows.size()) - 1; }));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Down"));
  ASSERT_TRUE(PumpUntil([&] { return panel->selected_index() == 1; })) << "wraps, skipping the header";

  Type(L"no such thing at all");
  ASSERT_TRUE(PumpUntil([&] { return panel->visible_rows().empty(); }));
  EXPECT_EQ(panel->selected_index(), -1);
  const size_t tabs = Engine().tabs.size();
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Return"));
  EXPECT_TRUE(PumpUntilInputHandled()) << "the Return is handled";
  // A wrong close would come from the Return or what handling it posted.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(IxoSearchTabsPanel::Current(), panel) << "nothing to choose: the panel stays";
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  ASSERT_TRUE(PumpUntil([] { return IxoSearchTabsPanel::Current() == nullptr; }));
  EXPECT_EQ(Engine().tabs.size(), tabs);

  ASSERT_NE(OpenWithKeys(), nullptr);
  ToggleSearchTabsPanel(shell_);
  EXPECT_EQ(IxoSearchTabsPanel::Current(), nullptr) << "a second toggle closes it";
  ASSERT_NE(OpenWithKeys(), nullptr);
  ASSERT_TRUE(engine_->CloseTab(window_, Engine().tabs.front().id));
  ASSERT_TRUE(engine_->CloseTab(window_, Engine().tabs.front().id));
  EXPECT_TRUE(PumpUntil([] { return IxoSearchTabsPanel::Current() == nullptr; }))
      << "the window takes its panel along";
}

// With the tabs laid out as a strip in the top bar, more tabs than the strip
// holds bring its overflow button; a real click on it opens the panel.
TEST_F(IxoSearchTabsPanelTest, TheStripsOverflowButtonOpensThePanel) {
  ASSERT_TRUE(FillTheStrip()) << "the strip shows its overflow button";
  const RECT button = shell_->hosts()->sidebar_view()->StripOverflowRect();
  SetForegroundWindow(shell_->window_handle());
  ASSERT_TRUE(ixo_test::RunXdotool(
      L"mousemove " + At({(button.left + button.right) / 2, (button.top + button.bottom) / 2})));
  ASSERT_TRUE(PumpUntilShownInFront(shell_->window_handle())) << "the shell window is in front";
  POINT over{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  ClientToScreen(shell_->window_handle(), &over);
  ASSERT_TRUE(PumpUntilPointerRests(shell_->window_handle(), over))
      << "the pointer rests on the overflow button";
  ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
  EXPECT_TRUE(PumpUntil([] { return IxoSearchTabsPanel::Current() != nullptr; }))
      << "the overflow button opened no panel";
}

// A second click on the overflow button closes the panel it opened: the
// press whose activation of the window closed the panel opens no new one;
// a later click opens it again.
TEST_F(IxoSearchTabsPanelTest, TheStripsOverflowButtonClosesItsOpenPanel) {
  ASSERT_TRUE(FillTheStrip()) << "the strip shows its overflow button";
  const RECT button = shell_->hosts()->sidebar_view()->StripOverflowRect();
  SetForegroundWindow(shell_->window_handle());
  POINT over{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  ClientToScreen(shell_->window_handle(), &over);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(over.x) + L" " + std::to_wstring(over.y)));
  ASSERT_TRUE(PumpUntilShownInFront(shell_->window_handle())) << "the shell window is in front";
  ASSERT_TRUE(PumpUntilPointerRests(shell_->window_handle(), over)) << "the pointer rests on the overflow button";
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"click 1"));
  ASSERT_TRUE(PumpUntil([] { return IxoSearchTabsPanel::Current() != nullptr; })) << "the button opened no panel";
  const IxoSearchTabsPanel* panel = IxoSearchTabsPanel::Current();
  const HWND first = panel->Hwnd();
  RECT box{};
  GetWindowRect(first, &box);
  ASSERT_FALSE(PtInRect(&box, over)) << "the panel covers the button";
  // Past the popover's own grace period its deactivation closes it.
  ixo_test::PumpMessagesFor(panel->options().graceMs);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"click 1"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(IsWindow(first)) << "the click left the panel open";
  EXPECT_EQ(IxoSearchTabsPanel::Current(), nullptr) << "the click opened the panel again";

  ixo_test::PumpMessagesFor(kSearchTabsReopenGuardMs);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"click 1"));
  EXPECT_TRUE(PumpUntil([] { return IxoSearchTabsPanel::Current() != nullptr; })) << "a later click opened no panel";
}

// The sidebar's keyboard ring reaches the strip's overflow button last, and
// Enter there opens the panel as a click does.
TEST_F(IxoSearchTabsPanelTest, EnterOnTheStripsOverflowButtonOpensThePanel) {
  ASSERT_TRUE(FillTheStrip()) << "the strip shows its overflow button";
  IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 0 0"));
  SetForegroundWindow(shell_->window_handle());
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == shell_->window_handle(); }));
  // F6 goes round the address field, the sidebar and the page.
  for (int i = 0; i < 3 && !view->HasKeyboardFocus(); ++i) {
    ASSERT_TRUE(ixo_test::RunXdotool(L"key F6"));
    PumpUntil([&] { return view->HasKeyboardFocus(); }, 1000);
  }
  ASSERT_TRUE(view->HasKeyboardFocus()) << "F6 never reached the sidebar";
  ASSERT_TRUE(ixo_test::RunXdotool(L"key End"));
  // UI Automation is told the ring sits on the overflow button.
  ASSERT_TRUE(PumpUntil([&] {
    const int index = FocusedHitRectIndex(shell_->automation());
    const std::vector<HitRect>& rects = shell_->hosts()->hit_rects();
    return index >= 0 && index < static_cast<int>(rects.size()) && rects[index].id == 0x3FFE;
  })) << "End did not put the ring on the overflow button";
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Return"));
  EXPECT_TRUE(PumpUntil([] { return IxoSearchTabsPanel::Current() != nullptr; }))
      << "Enter on the overflow button opened no panel";
}

TEST_F(IxoSearchTabsPanelTest, ABookmarkBelowFoldersNestedThousandsDeepIsFoundAndOpens) {
  PutDeepFolderChain(coordinator_->local_store(), "Default", "work", 8000, "Deep wombat",
                     "https://deep-wombat.example/");
  Sync();
  const size_t before = Engine().tabs.size();
  ASSERT_NE(OpenWithKeys(), nullptr);
  Type(L"deep wombat");
  ASSERT_TRUE(PumpUntil([this] { return Selected() && Selected()->kind == SearchTabsRowKind::kBookmark; }));
  EXPECT_EQ(Selected()->itemUrl, "https://deep-wombat.example/");
  Screenshot(L"search_tabs_panel_deep_bookmark.png");
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Return"));
  ASSERT_TRUE(PumpUntil([&] { return Engine().tabs.size() == before + 1; }));
  EXPECT_EQ(Engine().tabs.back().url, "https://deep-wombat.example/");
}

// Open and closed tabs are listed under the title and address the engine
// gives, its own pages included, and are found by them.
TEST_F(IxoSearchTabsPanelTest, EngineTabsAreListedAndFoundByTheEnginesTitleAndAddress) {
  const ixo_framework::TabId settings = OpenTab("chrome://settings/");
  const ixo_framework::TabId closed = OpenTab("chrome://downloads/");
  ASSERT_TRUE(engine_->CloseTab(window_, closed));
  Sync();
  std::string settingsTitle;
  for (const auto& tab : Engine().tabs) {
    if (tab.id == settings) settingsTitle = tab.title;
  }
  ASSERT_FALSE(settingsTitle.empty());
  ASSERT_FALSE(Engine().closed_tabs.empty());
  const auto& gone = Engine().closed_tabs.back();

  const struct {
    const wchar_t* query;
    SearchTabsRowKind kind;
    std::string title;
    std::string url;
  } cases[] = {{L"chrome://settings", SearchTabsRowKind::kOpenTab, settingsTitle, "chrome://settings/"},
               {L"chrome://downloads", SearchTabsRowKind::kRecentlyClosed, gone.title, gone.url}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    IxoSearchTabsPanel* panel = OpenWithKeys();
    ASSERT_NE(panel, nullptr);
    Type(c.query);
    const int typed = static_cast<int>(wcslen(c.query));
    ASSERT_TRUE(PumpUntil([&] { return GetWindowTextLengthW(panel->search_field()) == typed; }));
    ASSERT_TRUE(PumpUntil([&] { return Selected() && Selected()->kind == c.kind; }));
    EXPECT_EQ(Selected()->title, Utf8ToWide(c.title));
    EXPECT_EQ(Selected()->url, Utf8ToWide(c.url));
    if (c.kind == SearchTabsRowKind::kOpenTab) {
      EXPECT_EQ(Selected()->tabId, settings);
    }
    Screenshot(L"search_tabs_panel_internal_pages.png");
    Keys(L"Escape");
    ASSERT_TRUE(PumpUntil([] { return IxoSearchTabsPanel::Current() == nullptr; }));
  }
}

// With two windows open, the panel belongs to the one it is opened over and
// sits over it. The other window closing leaves it open with the rows it
// was opened with; choosing a tab that went with that window only closes it.
TEST_F(IxoSearchTabsPanelTest, APanelOverTheSecondWindowOutlivesTheFirstWindowClosing) {
  IxoShellWindow* const first = shell_;
  const HWND first_hwnd = first->window_handle();
  const ixo_framework::WindowId first_window = window_;
  const ixo_framework::TabId gone = OpenTab("https://first-only.example/");
  const ixo_framework::WindowId second_window = engine_->OpenWindowForTesting(
      ixo_framework::kUser, "Default", "Second", "https://second-only.example/");
  ASSERT_TRUE(PumpUntil([&] { return shell_ != first && shell_->window_handle(); }))
      << "the coordinator made the second window";
  window_ = second_window;
  const HWND second_hwnd = shell_->window_handle();
  SetWindowPos(second_hwnd, HWND_TOP, 200, 60, 1000, 640, SWP_SHOWWINDOW);
  Sync();
  const ixo_framework::TabId kept = ActiveTab();

  IxoSearchTabsPanel* panel = OpenWithKeys();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->shell(), shell_);
  RECT owner{}, placed{};
  ASSERT_TRUE(GetWindowRect(second_hwnd, &owner));
  ASSERT_TRUE(GetWindowRect(panel->Hwnd(), &placed));
  EXPECT_EQ(placed.right - placed.left, panel->Scale(680));
  EXPECT_EQ(placed.left, (owner.left + owner.right) / 2 - (placed.right - placed.left) / 2);
  EXPECT_EQ(placed.top, owner.top + (owner.bottom - owner.top) / 5);

  engine_->CloseWindow(first_window);
  ASSERT_TRUE(PumpUntil([first_hwnd] { return !IsWindow(first_hwnd); }))
      << "the first window closed";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(IxoSearchTabsPanel::Current(), panel) << "the other window took the panel along";
  Type(L"first-only");
  ASSERT_TRUE(PumpUntil([&] { return GetWindowTextLengthW(panel->search_field()) == 10; }))
      << "the keys reach the panel's field";
  ASSERT_TRUE(PumpUntil([&] { return Selected() && Selected()->tabId == gone; }))
      << "the rows are those the panel opened with";
  EXPECT_EQ(Selected()->windowId, first_window);
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Return"));
  ASSERT_TRUE(PumpUntil([] { return IxoSearchTabsPanel::Current() == nullptr; }));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(IsWindow(second_hwnd));
  EXPECT_EQ(ActiveTab(), kept) << "a tab the engine no longer has changes nothing";
}

}  // namespace
}  // namespace ixo_client
