// The sidebar view hosted in a real window under the X server: a Space with
// pinned tiles, a folder, a tab group and a split, painted and screenshotted;
// its items read back through UI Automation; keyboard focus moved by real key
// presses; the tab-cycling shortcut stepping the active tab.
#include "ixo_animator.h"
#include "ixo_drag_image.h"
#include "ixo_frame_clock.h"
#include "ixo_layer_window.h"
#include "ixo_drop_badge.h"
#include "ixo_engine_window_cache.h"
#include "ixo_sidebar_drag_geometry.h"
#include "ixo_hit_rect_automation.h"
#include "ixo_sidebar_fixture.h"
#include "ixo_sidebar_test_window.h"
#include "ixo_sidebar_drag_view.h"
#include "ixo_sidebar_view.h"
#include "ixo_split_drop_cards.h"
#include "ixo_stand_in_framework.h"

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ixo_sidebar_test {
namespace {

using ixo_engine::IxoStandInFramework;

constexpr PROPERTYID kNameProperty = 30005;
constexpr PROPERTYID kControlTypeProperty = 30003;
constexpr long kTabItemType = 50019;

class SidebarViewWindowTest : public testing::Test {
 protected:
  SidebarViewWindowTest() : engine_(HiddenWindows(), nullptr) {}

  // The same Space in a 900-pixel top bar, the tabs laid out as a strip.
  void UseStrip() {
    strip_ = std::make_unique<SidebarTestWindow>(RECT{100, 80, 1000, 124});
    IxoSidebarRects& r = strip_->rects_;
    r = IxoSidebarRects{};
    r.titleBand = RECT{0, 0, 900, 44};
    r.tabsLeft = 8;
    r.tabsTop = 5;
    r.tabsLimit = 780;
    r.headerButton = RECT{860, 0, 900, 44};
    r.stripWide = true;
  }

  // Pinned mail, docs and chat (mail open); a folder "Projects" with two
  // bookmarks; tabs: a titled blue group of two, a split of two, and the
  // active tab.
  void SetUpSpace() {
    SidebarTestWindow& window_ = strip_ ? *strip_ : this->window_;
    ASSERT_TRUE(engine_.Start());
    const WindowId window = engine_.OpenWindowForTesting(0, "Default", "mail", "https://mail.example/");
    ASSERT_GT(window, 0);
    actions_.AddPinned("P1", "mail", 0);
    actions_.AddPinned("P2", "docs", 1);
    actions_.AddPinned("P3", "chat", 2);
    actions_.AddBookmark("F", "", "Projects", 0, /*folder=*/true);
    actions_.AddBookmark("B1", "F", "roadmap", 0);
    actions_.AddBookmark("B2", "F", "budget", 1);
    ixo_framework::WindowSnapshot first;
    ASSERT_TRUE(GetEngineWindowSnapshot(&engine_, window, &first));
    ASSERT_FALSE(first.tabs.empty());
    const TabId mail = first.tabs[0].tab_id;
    engine_.SetTabBinding(window, mail, "P1");
    std::vector<TabId> tabs;
    for (const char* url : {"https://alpha.example/", "https://beta.example/",
                            "https://left.example/", "https://right.example/",
                            "https://news.example/"}) {
      TabId tab = 0;
      engine_.OpenTab(&tab, window, url);
      ASSERT_GT(tab, 0);
      tabs.push_back(tab);
    }
    const std::string ids = "[" + std::to_string(tabs[0]) + "," + std::to_string(tabs[1]) + "]";
    const char* group = engine_.CreateTabGroup(window, ids.c_str());
    ASSERT_NE(group, nullptr);
    const std::string token = group;
    engine_.SetTabGroupTitle(window, token.c_str(), "Research");
    engine_.SetTabGroupColor(window, token.c_str(), "blue");
    engine_.ActivateTab(window, tabs[4]);
    std::vector<uint32_t> orange(16 * 16, Opaque(RGB(240, 120, 20)));
    engine_.SetTabFaviconForTesting(window, tabs[4], 16, 16, orange);
    std::vector<uint32_t> green(16 * 16, Opaque(RGB(30, 160, 70)));
    engine_.SetTabFaviconForTesting(window, mail, 16, 16, green);

    const char* split = engine_.CreateSplit(window, tabs[2], tabs[3], "vertical");
    ASSERT_NE(split, nullptr);
    ASSERT_STREQ(split, "split-1");
    ixo_framework::WindowSnapshot snapshot;
    ASSERT_TRUE(GetEngineWindowSnapshot(&engine_, window, &snapshot));
    cache_.Update(snapshot);
    window_.cache = &cache_;
    window_.engine = &engine_;
    window_.engineWindow = window;
    SidebarViewParams params;
    params.slotId = window;
    params.framework = &engine_;
    params.cache = &cache_;
    params.dragWindows = dragWindows_;
    window_.view = IxoSidebarView::Factory(&actions_)(window_, params);
    view()->ToggleFolderForTesting("F");
    window_.view->Refresh();
    tabs_ = tabs;
  }

  // The Space with fourteen more tabs after it, so the list scrolls, and the
  // one before them active.
  void SetUpLongList() {
    SetUpSpace();
    const WindowId window = window_.engineWindow;
    for (int i = 0; i < 14; ++i) {
      TabId tab = 0;
      engine_.OpenTab(&tab, window, ("https://more" + std::to_string(i) + ".example/").c_str());
    }
    engine_.ActivateTab(window, tabs_[4]);
  }

  IxoSidebarView* view() {
    return static_cast<IxoSidebarView*>((strip_ ? *strip_ : window_).view.get());
  }
  // 900 wide with the page from 260 on; the window's screen rectangle before.
  RECT WidenWithContent() {
    RECT screen;
    GetWindowRect(window_.Hwnd(), &screen);
    SetWindowPos(window_.Hwnd(), nullptr, 0, 0, 900, screen.bottom - screen.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    window_.rects_.content = RECT{260, 0, 900, 600};
    return screen;
  }

  // The colour the vertical sidebar paints at a point, over its background.
  COLORREF PaintedAt(POINT p) {
    DibCanvas canvas;
    CreateDibCanvas(&canvas, 260, 600);
    RECT all{0, 0, 260, 600};
    FillSolidRect(canvas.dc, &all, window_.Palette().background);
    view()->Paint(canvas.dc, window_.rects_, window_.Palette());
    GdiFlush();
    const uint32_t v = canvas.pixels[p.y * 260 + p.x];
    ReleaseDibCanvas(&canvas);
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }

  // The real pointer to a client point of the sidebar window.
  bool MoveTo(POINT p) {
    RECT screen;
    GetWindowRect((strip_ ? *strip_ : window_).Hwnd(), &screen);
    return ixo_test::RunXdotool(L"mousemove " + std::to_wstring(screen.left + p.x) + L" " +
                                std::to_wstring(screen.top + p.y));
  }
  // The real pointer to a client point, returned once this thread has
  // handled the move.
  bool MoveAndWait(POINT p) {
    RECT screen;
    GetWindowRect((strip_ ? *strip_ : window_).Hwnd(), &screen);
    return ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(screen.left + p.x) + L" " +
                                      std::to_wstring(screen.top + p.y));
  }
  // Presses at `press` and moves 12 px up, past the system drag distance.
  void PressAndStartDrag(POINT press) {
    ASSERT_TRUE(MoveAndWait(press));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousedown 1"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    ASSERT_TRUE(MoveAndWait({press.x, press.y - 12}));
  }

  // The view's pass over the engine's current answer for the window.
  void RefreshFromEngine() {
    ixo_framework::WindowSnapshot snapshot;
    ASSERT_TRUE(GetEngineWindowSnapshot(&engine_, window_.engineWindow, &snapshot));
    cache_.Update(snapshot);
    view()->Refresh();
  }
  // A real drag from `press` released on the page's left card once that
  // card has taken the pointer.
  void DropOnTheLeftCard(POINT press) {
    ASSERT_NO_FATAL_FAILURE(PressAndStartDrag(press));
    ASSERT_TRUE(MoveTo({300, 300}));
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] {
          const SidebarTabDrag* session = view()->drag_session();
          return session && session->splitZone() == kSplitZoneLeft;
        },
        5000))
        << "the left card never took the pointer";
    ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  }
  // The engine split of the window that holds `tab`, null when none.
  const ixo_engine::IxoStandInFramework::SplitModel* SplitHolding(TabId tab) {
    const auto* w = engine_.FindWindow(window_.engineWindow);
    if (!w) return nullptr;
    for (const auto& split : w->splits) {
      if (std::find(split.panes.begin(), split.panes.end(), tab) != split.panes.end()) {
        return &split;
      }
    }
    return nullptr;
  }

  // A real press at `press` and a move to `start` that makes it a drag, each
  // step waiting for what it drives.
  void StartDrag(POINT press, POINT start) {
    SidebarTestWindow& window = strip_ ? *strip_ : window_;
    // The window has the pointer over the row before the press (a move
    // beside it first, in case the pointer rests there already).
    ASSERT_TRUE(MoveTo({press.x + 1, press.y}));
    ASSERT_TRUE(MoveTo(press));
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] { return window.lastMove.x == press.x && window.lastMove.y == press.y; }, 5000));
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousedown 1"));
    ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return view()->PressDragPending(); }, 5000));
    ASSERT_TRUE(MoveTo(start));
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] { return view()->drag_session() && view()->drag_session()->dragging(); }, 5000));
  }

  IxoStandInFramework engine_;
  EngineWindowCache cache_;
  RecordingActions actions_;
  SidebarTestWindow window_;
  std::unique_ptr<SidebarTestWindow> strip_;
  std::vector<TabId> tabs_;
  ixo_client::SidebarDragWindows* dragWindows_ = nullptr;  // Not owned.
};

TEST_F(SidebarViewWindowTest, ShowsTheSpaceAndTakesAScreenshot) {
  SetUpSpace();
  const SidebarViewState& s = view()->state_for_testing();
  ASSERT_EQ(s.pinnedCells.size(), 3u);
  ASSERT_EQ(s.bookmarkRows.size(), 3u);
  ASSERT_EQ(s.groupRows.size(), 1u);
  ASSERT_EQ(s.tabRows.size(), 4u);
  EXPECT_EQ(s.groupRows[0].label, L"Research");
  EXPECT_EQ(s.tabRows[2].key.ToString(), "split:split-1");
  EXPECT_TRUE(s.tabRows[3].active);
  EXPECT_EQ(window_.reportedRows, (std::pair<int, int>{1, 4}));
  EXPECT_GT(window_.paneChromeSyncs, 0);
  EXPECT_EQ(window_.view->TabRows().size(), 4u);
  EXPECT_EQ(window_.view->TabRows()[2].panes.size(), 2u);
  EXPECT_EQ(window_.view->BindingForTab(s.pinnedCells[0].tabId).itemId, "P1");

  InvalidateRect(window_.Hwnd(), nullptr, TRUE);
  UpdateWindow(window_.Hwnd());
  ASSERT_TRUE(ixo_test::WaitForPainted(window_.Hwnd()));
  RECT screen;
  GetWindowRect(window_.Hwnd(), &screen);
  COLORREF probe = 0;
  // The active tab's favicon is orange.
  const RECT& active = s.tabRows[3].rowRect;
  const POINT icon{screen.left + active.left + 14, screen.top + (active.top + active.bottom) / 2};
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(screen, nullptr,
                                          ixo_test::ExeDir() + L"\\sidebar_view.png", &probe,
                                          icon));
  EXPECT_EQ(probe, RGB(240, 120, 20));
}

// The rows come from the coordinator's record of the window only: tabs the
// engine holds but has not reported yet are not shown before their report.
TEST_F(SidebarViewWindowTest, AWindowNotYetReportedShowsNoTabsUntilItsReportComes) {
  SetUpSpace();
  const SidebarViewState& s = view()->state_for_testing();
  ASSERT_EQ(s.tabRows.size(), 4u);
  cache_.Erase(window_.engineWindow);
  view()->Refresh();
  EXPECT_TRUE(s.tabRows.empty());
  EXPECT_TRUE(s.groupRows.empty());
  EXPECT_TRUE(window_.view->TabRows().empty());
  EXPECT_EQ(s.activeTabId, 0);
  EXPECT_TRUE(s.activeTabUrl.empty());
  // The saved items stay, closed: no tab of the window is known to be theirs.
  ASSERT_EQ(s.pinnedCells.size(), 3u);
  for (const SidebarCellRecord& cell : s.pinnedCells) EXPECT_FALSE(cell.open) << cell.guid;
  ASSERT_NO_FATAL_FAILURE(RefreshFromEngine());
  ASSERT_EQ(s.tabRows.size(), 4u);
  EXPECT_EQ(s.tabRows[2].key.ToString(), "split:split-1");
  EXPECT_TRUE(s.tabRows[3].active);
  EXPECT_TRUE(s.pinnedCells[0].open);
}

TEST_F(SidebarViewWindowTest, StripShowsCellsChipAndTabs) {
  UseStrip();
  SetUpSpace();
  const SidebarViewState& s = view()->state_for_testing();
  ASSERT_EQ(s.pinnedCells.size(), 3u);
  ASSERT_EQ(s.groupRows.size(), 1u);
  EXPECT_TRUE(s.groupRows[0].chip);
  EXPECT_EQ(s.groupRows[0].memberCount, 2);
  ASSERT_EQ(s.tabRows.size(), 4u);
  for (const SidebarListRow& row : s.tabRows) EXPECT_TRUE(RectHasArea(row.rowRect));
  EXPECT_TRUE(RectHasArea(s.stripNewTabRect));
  // The chip's rectangle for hover repaints takes in the separators beside it.
  RECT chip = s.groupRows[0].headerRect;
  InflateRect(&chip, 5, 0);
  const RECT element = view()->ElementRect(kSidebarElementGroupHeader, 0);
  EXPECT_TRUE(EqualRect(&element, &chip));
  InvalidateRect(strip_->Hwnd(), nullptr, TRUE);
  UpdateWindow(strip_->Hwnd());
  ASSERT_TRUE(ixo_test::WaitForPainted(strip_->Hwnd()));
  RECT screen;
  GetWindowRect(strip_->Hwnd(), &screen);
  COLORREF probe = 0;
  // The chip's dot is the group's blue.
  const RECT& dot = s.groupRows[0].iconBox;
  const POINT inChip{screen.left + (dot.left + dot.right) / 2,
                     screen.top + (dot.top + dot.bottom) / 2};
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(screen, nullptr,
                                          ixo_test::ExeDir() + L"\\sidebar_strip.png", &probe,
                                          inChip));
  EXPECT_EQ(probe, SidebarGroupColor(1));
}

TEST_F(SidebarViewWindowTest, AutomationListsTheItemsWithTheActiveTabSelected) {
  SetUpSpace();
  IRawElementProviderSimple* root = EnsureHitRectAutomationRootForTesting(&window_);
  ASSERT_TRUE(root);
  IRawElementProviderFragment* fragment = nullptr;
  root->QueryInterface(__uuidof(IRawElementProviderFragment),
                       reinterpret_cast<void**>(&fragment));
  ASSERT_TRUE(fragment);
  std::vector<std::pair<std::wstring, long>> seen;
  IRawElementProviderFragment* f = nullptr;
  fragment->Navigate(NavigateDirection_FirstChild, &f);
  while (f) {
    IRawElementProviderSimple* simple = nullptr;
    f->QueryInterface(__uuidof(IRawElementProviderSimple), reinterpret_cast<void**>(&simple));
    VARIANT name;
    VariantInit(&name);
    std::wstring text;
    if (simple->GetPropertyValue(kNameProperty, &name) == S_OK && name.vt == VT_BSTR) {
      text = name.bstrVal;
    }
    VariantClear(&name);
    VARIANT type;
    VariantInit(&type);
    long controlType = 0;
    if (simple->GetPropertyValue(kControlTypeProperty, &type) == S_OK) controlType = type.lVal;
    seen.push_back({text, controlType});
    simple->Release();
    IRawElementProviderFragment* next = nullptr;
    f->Navigate(NavigateDirection_NextSibling, &next);
    f->Release();
    f = next;
  }
  fragment->Release();
  ReleaseHitRectAutomation(&window_);

  std::vector<std::wstring> names;
  for (const auto& [name, type] : seen) names.push_back(name);
  ASSERT_GE(names.size(), 8u);
  EXPECT_EQ(names[0], L"mail");
  EXPECT_EQ(names[3], L"Home");
  EXPECT_EQ(names[4], L"Space options");
  EXPECT_EQ(names[5], L"Projects");
  const auto research = std::find(names.begin(), names.end(), L"Research");
  ASSERT_NE(research, names.end());
  bool tabItem = false;
  for (const auto& [name, type] : seen) {
    if (name == L"news.example" || name.find(L"news") != std::wstring::npos) {
      tabItem = type == kTabItemType;
    }
  }
  EXPECT_TRUE(tabItem);
  EXPECT_EQ(std::count(names.begin(), names.end(), L"Close tab"), 4);
}

TEST_F(SidebarViewWindowTest, RealKeysMoveTheFocusRing) {
  SetUpSpace();
  SetForegroundWindow(window_.Hwnd());
  ASSERT_TRUE(window_.view->TakeKeyboardFocus());
  const SidebarViewState& s = view()->state_for_testing();
  EXPECT_EQ(s.focusedKey, s.model.activeKey);
  ASSERT_TRUE(ixo_test::WaitForForeground(window_.Hwnd()));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Home"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(s.focusedKey, SidebarItemKey::Cell("P1"));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Down Down Down"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  // Three tiles, then the Space root row.
  EXPECT_EQ(s.focusedKey, SidebarItemKey::Space("space-home"));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key End"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(s.focusedKey, SidebarItemKey::Tab(tabs_[4]));
  // UI Automation is told the ring's entry, with the event for a move.
  ASSERT_FALSE(window_.focusReports.empty());
  const auto [index, raise] = window_.focusReports.back();
  EXPECT_TRUE(raise);
  int row = -1;
  for (size_t i = 0; i < s.tabRows.size(); ++i) {
    if (s.tabRows[i].key == SidebarItemKey::Tab(tabs_[4])) row = static_cast<int>(i);
  }
  ASSERT_GE(row, 0);
  ASSERT_GE(index, 0);
  ASSERT_LT(index, static_cast<int>(window_.HitRects().size()));
  EXPECT_EQ(window_.HitRects()[index].id, 0x4000 + row);
  // Delete closes the last tab and moves the ring up to the split first.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Delete"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(s.focusedKey.ToString(), "split:split-1");
  ASSERT_EQ(actions_.applied.size(), 1u);
  EXPECT_EQ(actions_.applied[0].kind, SidebarActionKind::kClose);
  EXPECT_EQ(actions_.applied[0].key, SidebarItemKey::Tab(tabs_[4]));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Escape"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(window_.view->HasKeyboardFocus());
  EXPECT_FALSE(window_.keys.empty());
  // The ring's end is reported once; later rebuilds report nothing.
  ASSERT_FALSE(window_.focusReports.empty());
  EXPECT_EQ(window_.focusReports.back(), std::make_pair(-1, false));
  const size_t reports = window_.focusReports.size();
  window_.view->Refresh();
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(window_.focusReports.size(), reports);
}

TEST_F(SidebarViewWindowTest, TabCyclingStepsThroughTheSidebarInOrder) {
  SetUpSpace();
  // The active tab is last: forward wraps to the first entry, the pinned
  // mail tile's tab, which the engine activates.
  window_.view->SelectAdjacentTab(1);
  ixo_framework::WindowSnapshot snapshot;
  ASSERT_TRUE(GetEngineWindowSnapshot(&engine_, window_.engineWindow, &snapshot));
  const TabId mail = view()->state_for_testing().pinnedCells[0].tabId;
  bool mailActive = false;
  for (const auto& tab : snapshot.tabs) {
    if (tab.tab_id == mail) mailActive = tab.active;
  }
  EXPECT_TRUE(mailActive);
  ASSERT_EQ(actions_.opened.size(), 1u);
  EXPECT_EQ(actions_.opened[0], "P1");
  // Backward from the active tab reaches the split's second pane.
  window_.view->SelectAdjacentTab(-1);
  ASSERT_EQ(actions_.applied.size(), 1u);
  EXPECT_EQ(actions_.applied[0].kind, SidebarActionKind::kActivate);
  EXPECT_EQ(actions_.applied[0].pane, 1);
}

// A real drag with the X server's pointer: press on the active tab, move past
// the system distance to the top of the list, release. The view's session
// hands the coordinator the move the drop target table gives for that point.
TEST_F(SidebarViewWindowTest, RealDragMovesTheTabWhereTheTargetTableSays) {
  SetUpSpace();
  const SidebarViewState& s = view()->state_for_testing();
  RECT screen;
  GetWindowRect(window_.Hwnd(), &screen);
  const RECT from = s.tabRows[3].rowRect;
  const SidebarItemKey dragged = s.tabRows[3].key;
  const POINT press{(from.left + from.right) / 2, (from.top + from.bottom) / 2};
  const RECT first = s.tabRows[0].rowRect;
  const POINT drop{press.x, first.top + 3};
  ASSERT_NO_FATAL_FAILURE(PressAndStartDrag(press));
  ASSERT_TRUE(MoveAndWait(drop));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return view()->drag_session() && !view()->drag_session()->IsAnimating(); },
      "the rows to make way for the drop"));
  const SidebarTabDrag* session = view()->drag_session();
  ASSERT_NE(session, nullptr);
  EXPECT_TRUE(session->dragging());
  EXPECT_EQ(session->band(), DropBand::kTabs);
  EXPECT_EQ(session->label(), L"Move");
  // The rows between the top and the dragged row moved down to make way.
  EXPECT_GT(session->TabOffset(s.tabRows[0].tabId), 0.0);
  // The group at the top takes the gap in: its box stretches down.
  ASSERT_FALSE(s.groupRows.empty());
  const SidebarViewState moved = OffsetForDrag(s, *session);
  EXPECT_GT(moved.groupRows[0].run.bottom - moved.groupRows[0].run.top,
            s.groupRows[0].run.bottom - s.groupRows[0].run.top);
  InvalidateRect(window_.Hwnd(), nullptr, FALSE);
  UpdateWindow(window_.Hwnd());
  ASSERT_TRUE(ixo_test::WaitForPainted(window_.Hwnd()));
  // The picture of the row follows the pointer.
  ASSERT_TRUE(IsDragImageLive());
  RECT picture{};
  GetWindowRect(DragImageWindowForTesting(), &picture);
  EXPECT_EQ(picture.bottom - picture.top, from.bottom - from.top - 4);
  EXPECT_EQ(picture.left, screen.left + drop.x - (press.x - from.left));
  const RECT shot{screen.left, screen.top, screen.right + 120, screen.bottom};
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(shot, DragImageWindowForTesting(),
                                          ixo_test::ExeDir() + L"\\sidebar_drag.png"));
  // The X server's picture: the badge and the drag picture in their own order.
  ASSERT_TRUE(ixo_test::SaveXScreenAreaPng(shot, ixo_test::ExeDir() + L"\\sidebar_drag_badge.png"));
  const SidebarDropTarget expected =
      TabListDropTarget(TabListGeometry(s), drop.x, drop.y, false, dragged);

  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(ixo_test::WaitForState([&] { return view()->drag_session() == nullptr; },
                                       "the drag to end"));
  // The drop took effect: the picture is gone at once.
  EXPECT_EQ(DragImageWindowForTesting(), nullptr);
  ASSERT_EQ(actions_.edits.size(), 1u);
  const auto* edit = std::get_if<SidebarMoveItem>(&actions_.edits[0]);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->item, dragged);
  EXPECT_EQ(edit->target.targetKind, kDropTargetTabList);
  EXPECT_EQ(edit->target.anchorKey, expected.anchorKey);
  EXPECT_EQ(edit->target.groupId, expected.groupId);
  EXPECT_FALSE(edit->target.anchorKey.is_none());
  EXPECT_EQ(GetCapture(), nullptr);
}

// The view destroyed in the middle of a real drag, as its window's teardown
// does: the drag ends before the rows it reads are gone, so nothing lays the
// half-destroyed view out again, and its picture goes with it instead of
// sliding back to a row that no longer exists.
TEST_F(SidebarViewWindowTest, DestroyingTheViewMidDragEndsTheDragFirst) {
  SetUpSpace();
  const SidebarViewState& s = view()->state_for_testing();
  const RECT from = s.tabRows[3].rowRect;
  const POINT press{(from.left + from.right) / 2, (from.top + from.bottom) / 2};
  ASSERT_NO_FATAL_FAILURE(PressAndStartDrag(press));
  ASSERT_TRUE(MoveAndWait({press.x, press.y - 30}));
  ASSERT_NE(view()->drag_session(), nullptr);
  ASSERT_TRUE(view()->drag_session()->dragging());
  HWND picture = DragImageWindowForTesting();
  ASSERT_NE(picture, nullptr);
  const std::pair<int, int> untouched{-7, -7};
  window_.reportedRows = untouched;

  window_.view.reset();
  EXPECT_EQ(window_.reportedRows, untouched) << "the ending drag laid out the view being destroyed";
  EXPECT_FALSE(IsWindow(picture)) << "the picture outlived the view";
  EXPECT_EQ(DragImageWindowForTesting(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  // What the ending drag posted is handled: a slide back would have begun.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(DragImageSlidingForTesting()) << "the picture slides back";
  EXPECT_FALSE(IsWindow(picture));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
}

// A real drag of the active tab out of the sidebar: the picture becomes the
// page's card with the pointer at its centre and three quarters down, and
// back over the list it is the row again.
TEST_F(SidebarViewWindowTest, RealDragOutOfTheSidebarShowsThePageCard) {
  SetUpSpace();
  const SidebarViewState& s = view()->state_for_testing();
  RECT screen;
  GetWindowRect(window_.Hwnd(), &screen);
  const RECT from = s.tabRows[3].rowRect;
  const POINT press{(from.left + from.right) / 2, (from.top + from.bottom) / 2};
  ASSERT_NO_FATAL_FAILURE(PressAndStartDrag(press));
  ASSERT_TRUE(IsDragImageLive());
  EXPECT_EQ(DragImageModeForTesting(), 0);
  const POINT outside{press.x + 330, press.y - 40};
  ASSERT_TRUE(MoveAndWait(outside));
  const SidebarTabDrag* session = view()->drag_session();
  ASSERT_NE(session, nullptr);
  EXPECT_TRUE(session->visuals().cardBuilt());
  EXPECT_EQ(DragImageModeForTesting(), 2);
  RECT card{};
  GetWindowRect(DragImageWindowForTesting(), &card);
  EXPECT_EQ(card.right - card.left, 220);
  EXPECT_EQ(card.left + (card.right - card.left) / 2, screen.left + outside.x);
  EXPECT_EQ(card.top + (card.bottom - card.top) * 3 / 4, screen.top + outside.y);
  const RECT shot{screen.left, screen.top, screen.right + 400, screen.bottom};
  const std::wstring png = ixo_test::ExeDir() + L"\\sidebar_drag_card.png";
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(shot, DragImageWindowForTesting(), png));
  // The rounded corners are clear: the page beside the card shows through them.
  EXPECT_EQ(ixo_test::PngPixel(png, card.left - shot.left, card.top - shot.top),
            ixo_test::PngPixel(png, card.left - shot.left - 2, card.top - shot.top));
  EXPECT_EQ(ixo_test::PngPixel(png, card.left - shot.left, card.bottom - 1 - shot.top),
            ixo_test::PngPixel(png, card.left - shot.left - 2, card.bottom - 1 - shot.top));
  ASSERT_TRUE(MoveAndWait({press.x, press.y - 6}));
  EXPECT_EQ(DragImageModeForTesting(), 0);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(ixo_test::WaitForState([&] { return view()->drag_session() == nullptr; },
                                       "the drag to end"));
}

// One other top-level window on screen standing for another shell window:
// it is under a point when the point's root window is it, and it records the
// tabs it is asked to take.
class OneOtherWindow final : public ixo_client::SidebarDragWindows {
 public:
  explicit OneOtherWindow(HWND hwnd) : hwnd_(hwnd) {}
  int64_t WindowUnderPoint(POINT screen, int64_t excludeShell) override {
    HWND under = WindowFromPoint(screen);
    return excludeShell != kId && under && GetAncestor(under, GA_ROOT) == hwnd_ ? kId : 0;
  }
  bool MoveTabsToShell(int64_t from, int32_t first, int32_t second, int64_t target) override {
    moves.push_back({from, first, second, target});
    return true;
  }
  void NoteNewWindowPoint(POINT) override { ++newWindowPoints; }
  static constexpr int64_t kId = 4242;
  std::vector<std::vector<int64_t>> moves;
  int newWindowPoints = 0;

 private:
  HWND hwnd_;
};

// A real drag of a tab out of the sidebar onto another window: the drop asks
// that window to take the tab instead of tearing it off.
TEST_F(SidebarViewWindowTest, RealDragOntoAnotherWindowMovesTheTabThere) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  // A plain light window rather than an unpainted black one.
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = L"IxoSidebarOtherShell";
  RegisterClassW(&wc);
  RECT screen;
  GetWindowRect(window_.Hwnd(), &screen);
  HWND other = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"Other", WS_POPUP | WS_VISIBLE,
                               screen.right + 40, screen.top, 300, 300, nullptr, nullptr,
                               wc.hInstance, nullptr);
  ASSERT_NE(other, nullptr);
  OneOtherWindow windows(other);
  dragWindows_ = &windows;
  SetUpSpace();
  const SidebarViewState& s = view()->state_for_testing();
  const TabId news = tabs_[4];
  RECT from{};
  for (const auto& row : s.tabRows) {
    if (row.tabId == news) from = row.rowRect;
  }
  ASSERT_LT(from.left, from.right);
  const POINT press{(from.left + from.right) / 2, (from.top + from.bottom) / 2};
  ASSERT_NO_FATAL_FAILURE(PressAndStartDrag(press));
  const POINT over{screen.right - screen.left + 190, 150};
  ASSERT_TRUE(MoveAndWait(over));
  ASSERT_NE(view()->drag_session(), nullptr);
  const RECT shot{screen.left, screen.top, screen.right + 360, screen.bottom};
  const std::wstring png = ixo_test::ExeDir() + L"\\sidebar_drag_other_window.png";
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(shot, DragImageWindowForTesting(), png));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(ixo_test::WaitForState([&] { return view()->drag_session() == nullptr; },
                                       "the drag to end"));
  ASSERT_EQ(windows.moves.size(), 1u);
  EXPECT_EQ(windows.moves[0], (std::vector<int64_t>{window_.engineWindow, news, 0,
                                                    OneOtherWindow::kId}));
  EXPECT_EQ(windows.newWindowPoints, 0) << "nothing was torn off";
  DestroyWindow(other);
}

// A real drag of a tab onto the page beside the sidebar: the split cards
// come up over the content with the zone under the pointer, and go when the
// pointer returns to the list.
TEST_F(SidebarViewWindowTest, RealDragOverThePageShowsTheSplitCards) {
  SetUpSpace();
  const RECT screen = WidenWithContent();
  window_.view->Refresh();
  const SidebarViewState& s = view()->state_for_testing();
  const RECT from = s.tabRows[0].rowRect;
  const POINT press{(from.left + from.right) / 2, (from.top + from.bottom) / 2};
  ASSERT_NO_FATAL_FAILURE(PressAndStartDrag(press));
  // The left third of the content.
  ASSERT_TRUE(MoveAndWait({300, 300}));
  const SidebarTabDrag* session = view()->drag_session();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->band(), DropBand::kContent);
  EXPECT_EQ(session->splitZone(), kSplitZoneLeft);
  HWND cards = SplitDropCardsWindowForTesting();
  ASSERT_TRUE(cards);
  EXPECT_EQ(GetParent(cards), window_.Hwnd());
  RECT r{};
  GetWindowRect(cards, &r);
  EXPECT_EQ(r.left, screen.left + 260);
  EXPECT_EQ(r.right - r.left, 640);
  InvalidateRect(window_.Hwnd(), nullptr, FALSE);
  UpdateWindow(window_.Hwnd());
  ASSERT_TRUE(ixo_test::WaitForPainted(window_.Hwnd()));
  // The strip is on the screen where the cards' window is, not at the
  // screen's corner: its left padding (five cards of 56 and 8 apart, centred,
  // 8 from the top) shows the strip's colour.
  const RECT stripPadding{r.left + (640 - 328) / 2 + 2, r.top + 8 + 20, r.left + (640 - 328) / 2 + 6,
                          r.top + 8 + 36};
  // The strip is nearly opaque: what shows through it moves a channel by a few levels.
  const COLORREF strip = window_.Palette().popupBackground;
  auto within = [](int a, int b) { return std::abs(a - b) <= 8; };
  COLORREF seen = CLR_INVALID;
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] {
        const std::vector<COLORREF> pixels = ixo_test::XScreenAreaPixels(stripPadding);
        if (!pixels.empty()) seen = pixels[0];
        return !pixels.empty() && std::all_of(pixels.begin(), pixels.end(), [&](COLORREF c) {
          return within(GetRValue(c), GetRValue(strip)) && within(GetGValue(c), GetGValue(strip)) &&
                 within(GetBValue(c), GetBValue(strip));
        });
      },
      3000))
      << "the split cards' strip is not on the screen over the content: " << std::hex << seen;
  const RECT shot{screen.left, screen.top, screen.left + 900, screen.bottom};
  // From the X server, as checked above: Wine's screen copy leaves the child
  // cards window out.
  ASSERT_TRUE(
      ixo_test::SaveXScreenAreaPng(shot, ixo_test::ExeDir() + L"\\sidebar_drag_split_cards.png"));
  ASSERT_TRUE(MoveAndWait({press.x, press.y - 6}));
  EXPECT_EQ(SplitDropCardsWindowForTesting(), nullptr);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(ixo_test::WaitForState([&] { return view()->drag_session() == nullptr; },
                                       "the drag to end"));
}

// A tab dropped on the left of the page goes into the split's first pane,
// whatever order the engine gave the two panes when it made the split.
TEST_F(SidebarViewWindowTest, RealDropOnTheLeftOfThePagePutsTheDraggedTabFirst) {
  SetUpSpace();
  WidenWithContent();
  window_.view->Refresh();
  engine_.SetSplitsReversedForTesting(true);
  const SidebarViewState& s = view()->state_for_testing();
  ASSERT_FALSE(s.tabRows.empty());
  const SidebarListRow row = s.tabRows[0];
  const TabId dragged = row.tabId;
  ASSERT_GT(dragged, 0);
  ASSERT_NE(dragged, tabs_[4]) << "the dragged tab is not the one the page shows";
  const POINT press{(row.rowRect.left + row.rowRect.right) / 2,
                    (row.rowRect.top + row.rowRect.bottom) / 2};
  ASSERT_NO_FATAL_FAILURE(DropOnTheLeftCard(press));
  auto made = [&] { return SplitHolding(dragged); };
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return made() != nullptr; }, 5000))
      << "the drop made no split";
  EXPECT_EQ(made()->panes, (std::vector<TabId>{dragged, tabs_[4]}))
      << "the dragged tab is not in the left pane";
  EXPECT_TRUE(ixo_test::PumpMessagesUntil([&] { return view()->drag_session() == nullptr; }, 3000));
}

// A pinned entry with no open tab, dropped on the left of the page, opens
// from its own address into the split's first pane.
TEST_F(SidebarViewWindowTest, RealDropOfAClosedPinnedEntryOnThePageOpensItInTheSplit) {
  SetUpSpace();
  WidenWithContent();
  window_.view->Refresh();
  const SidebarViewState& s = view()->state_for_testing();
  ASSERT_GE(s.pinnedCells.size(), 2u);
  const SidebarCellRecord docs = s.pinnedCells[1];
  ASSERT_EQ(docs.url, "https://docs.example/");
  ASSERT_FALSE(docs.open);
  const RECT from = docs.visibleRect;
  const POINT press{(from.left + from.right) / 2, (from.top + from.bottom) / 2};
  ASSERT_NO_FATAL_FAILURE(DropOnTheLeftCard(press));
  auto made = [&] { return SplitHolding(tabs_[4]); };
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return made() != nullptr; }, 5000))
      << "the drop made no split";
  ASSERT_EQ(made()->panes.size(), 2u);
  EXPECT_EQ(made()->panes[1], tabs_[4]);
  const auto* w = engine_.FindWindow(window_.engineWindow);
  const TabId opened = made()->panes[0];
  const auto tab = std::find_if(w->tabs.begin(), w->tabs.end(),
                                [&](const auto& t) { return t.id == opened; });
  ASSERT_NE(tab, w->tabs.end());
  EXPECT_EQ(tab->url, "https://docs.example/") << "the left pane is not the entry's page";
  EXPECT_TRUE(ixo_test::PumpMessagesUntil([&] { return view()->drag_session() == nullptr; }, 3000));
}

// Dragging a tab over a split shows its pane cards, unless the split is a
// saved entry's (its panes bound to the entry): then no card offers a change.
TEST_F(SidebarViewWindowTest, RealDragOverASavedSplitShowsNoCards) {
  SetUpSpace();
  WidenWithContent();
  const WindowId window = window_.engineWindow;
  engine_.ActivateTab(window, tabs_[2]);
  const auto resync = [&] {
    ixo_framework::WindowSnapshot snapshot;
    ASSERT_TRUE(GetEngineWindowSnapshot(&engine_, window, &snapshot));
    cache_.Update(snapshot);
    window_.view->Refresh();
  };
  for (const bool saved : {false, true}) {
    SCOPED_TRACE(saved ? "saved split" : "free split");
    if (saved) {
      engine_.SetTabBinding(window, tabs_[2], "P2");
      engine_.SetTabBinding(window, tabs_[3], "P2#b");
    }
    resync();
    const SidebarViewState& s = view()->state_for_testing();
    RECT from{};
    for (const auto& row : s.tabRows) {
      if (row.tabId == tabs_[4]) from = row.rowRect;
    }
    ASSERT_LT(from.left, from.right);
    const POINT press{(from.left + from.right) / 2, (from.top + from.bottom) / 2};
    ASSERT_NO_FATAL_FAILURE(PressAndStartDrag(press));
    ASSERT_TRUE(MoveAndWait({420, 300}));
    const SidebarTabDrag* session = view()->drag_session();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->band(), DropBand::kContent);
    if (saved) {
      EXPECT_EQ(session->splitZone(), kSplitZoneNone);
      EXPECT_EQ(SplitDropCardsWindowForTesting(), nullptr);
    } else {
      EXPECT_NE(session->splitZone(), kSplitZoneNone);
      EXPECT_NE(SplitDropCardsWindowForTesting(), nullptr);
    }
    // Back over the list: the drop there changes no split.
    ASSERT_TRUE(MoveAndWait({press.x, press.y - 6}));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
  ixo_framework::WindowSnapshot after;
  ASSERT_TRUE(GetEngineWindowSnapshot(&engine_, window, &after));
  ASSERT_EQ(after.splits.size(), 1u);
  EXPECT_EQ(SplitTabIds(after.splits[0]), (std::vector<int>{tabs_[2], tabs_[3]}));
}

// A real drag of a tab over the pinned grid: the picture becomes a tile of a
// third of the column (less its margins), as tall as the cell it would get.
TEST_F(SidebarViewWindowTest, RealDragOverThePinnedGridShowsATilePreview) {
  SetUpSpace();
  const SidebarViewState& s = view()->state_for_testing();
  const RECT from = s.tabRows[3].rowRect;
  const POINT press{(from.left + from.right) / 2, (from.top + from.bottom) / 2};
  ASSERT_NO_FATAL_FAILURE(PressAndStartDrag(press));
  const RECT cell = s.pinnedCells[1].layoutRect;
  ASSERT_TRUE(MoveAndWait({(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2}));
  const SidebarTabDrag* session = view()->drag_session();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->band(), DropBand::kPins);
  EXPECT_EQ(DragImageModeForTesting(), 1);
  RECT picture{};
  GetWindowRect(DragImageWindowForTesting(), &picture);
  EXPECT_LE(picture.right - picture.left, (260 - 32) / 3);
  EXPECT_GE(picture.right - picture.left, 44);
  EXPECT_EQ(picture.bottom - picture.top, cell.bottom - cell.top);
  RECT screen;
  GetWindowRect(window_.Hwnd(), &screen);
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(screen, DragImageWindowForTesting(),
                                          ixo_test::ExeDir() + L"\\sidebar_drag_tile.png"));
  ASSERT_TRUE(MoveAndWait({press.x, press.y - 6}));
  EXPECT_EQ(DragImageModeForTesting(), 0);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
}

// The frame clock's time held by the test: animations move only when the
// test ticks them.
class HeldFrameClock {
 public:
  HeldFrameClock() {
    IxoFrameClock::SetTimeSourceForTesting(&Now);
    IxoFrameClock::SetManualTicksForTesting(true);
  }
  ~HeldFrameClock() {
    IxoFrameClock::SetManualTicksForTesting(false);
    IxoFrameClock::SetTimeSourceForTesting(nullptr);
  }
  HeldFrameClock(const HeldFrameClock&) = delete;
  HeldFrameClock& operator=(const HeldFrameClock&) = delete;
  // Ticks the animations at `ms` after the held time.
  void TickAt(double ms) { IxoAnimator::Current().Tick(kStart + ms); }

 private:
  static constexpr double kStart = 5000.0;
  static double Now() { return kStart; }
};

// The arrow pointing at the active tab slides in from the list's edge when
// the tab scrolls out of view and slides back out when it returns, on the
// frame clock's time.
TEST_F(SidebarViewWindowTest, ActiveTabArrowSlidesInAndOutOnTheFrameClock) {
  SetUpLongList();
  const WindowId window = window_.engineWindow;
  HeldFrameClock clock;
  ixo_framework::WindowSnapshot snapshot;
  ASSERT_TRUE(GetEngineWindowSnapshot(&engine_, window, &snapshot));
  cache_.Update(snapshot);
  view()->Refresh();
  const SidebarViewState& s = view()->state_for_testing();
  ASSERT_GT(s.listScrollLimit, 0);
  EXPECT_EQ(s.arrowShownEdge, 0);
  const POINT inList{100, 400};
  ASSERT_TRUE(view()->ScrollBy(inList, -120 * 30));
  ASSERT_LT(s.activeArrowEdge, 0) << "the active tab lies above the list";
  EXPECT_EQ(s.arrowShownEdge, -1);
  ASSERT_TRUE(view()->arrow_animating_for_testing());

  // Painted part way, the button sits nearer the top edge than at rest.
  auto circleTop = [&] {
    DibCanvas canvas;
    CreateDibCanvas(&canvas, 260, 600);
    RECT all{0, 0, 260, 600};
    FillSolidRect(canvas.dc, &all, RGB(244, 242, 238));
    view()->Paint(canvas.dc, window_.rects_, window_.Palette());
    GdiFlush();
    const int x = (s.arrowRect.left + s.arrowRect.right) / 2;
    int top = -1;
    for (int y = s.listViewport.top; y < s.listViewport.bottom && top < 0; ++y) {
      const uint32_t v = canvas.pixels[y * 260 + x];
      if ((v & 0xFFFFFF) == 0) top = y;  // the light palette's ink
    }
    ReleaseDibCanvas(&canvas);
    return top;
  };
  EXPECT_EQ(s.arrowProgress, 0.0);
  // Half its 200 ms in, eased out: three quarters of the way.
  clock.TickAt(100);
  EXPECT_DOUBLE_EQ(s.arrowProgress, 0.75);
  const int sliding = circleTop();
  clock.TickAt(200);
  EXPECT_FALSE(view()->arrow_animating_for_testing());
  EXPECT_EQ(s.arrowProgress, 1.0);
  const int resting = circleTop();
  ASSERT_GE(resting, 0);
  EXPECT_LT(sliding, resting) << "it slides down out of the top edge";

  // Back at the top the arrow slides out, drawn for its old edge meanwhile.
  ASSERT_TRUE(view()->ScrollBy(inList, 120 * 30));
  EXPECT_EQ(s.activeArrowEdge, 0);
  EXPECT_TRUE(view()->arrow_animating_for_testing());
  EXPECT_EQ(s.arrowShownEdge, -1);
  clock.TickAt(100);
  // Eased in on the way out: a quarter gone at half time.
  EXPECT_DOUBLE_EQ(s.arrowProgress, 0.75);
  EXPECT_EQ(s.arrowShownEdge, -1) << "drawn for its old edge while it leaves";
  clock.TickAt(200);
  EXPECT_FALSE(view()->arrow_animating_for_testing());
  EXPECT_EQ(s.arrowShownEdge, 0);
  EXPECT_EQ(s.arrowProgress, 0.0);
  EXPECT_EQ(circleTop(), -1);
}

// A real click on the arrow pointing at the active tab scrolls the list back
// to that tab at once; the arrow then goes.
TEST_F(SidebarViewWindowTest, AClickOnTheActiveTabArrowScrollsTheActiveTabIntoView) {
  SetUpLongList();
  const WindowId window = window_.engineWindow;
  ixo_framework::WindowSnapshot snapshot;
  ASSERT_TRUE(GetEngineWindowSnapshot(&engine_, window, &snapshot));
  cache_.Update(snapshot);
  view()->Refresh();
  const SidebarViewState& s = view()->state_for_testing();
  ASSERT_TRUE(view()->ScrollBy(POINT{100, 400}, -120 * 30));
  ASSERT_LT(s.activeArrowEdge, 0) << "the active tab lies above the list";
  const int scrolled = s.listScroll;
  const RECT arrow = s.activeArrowRect;
  ASSERT_TRUE(MoveTo({(arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2}));
  ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
  EXPECT_TRUE(ixo_test::PumpMessagesUntil([&] { return s.activeArrowEdge == 0; }, 5000))
      << "the active tab is still out of view";
  EXPECT_LT(s.listScroll, scrolled);
}

// A tab the engine opened at the far end of the list asks for a refresh
// pass, and that pass scrolls the list down to it.
TEST_F(SidebarViewWindowTest, AnArrivedTabAsksForARefreshThatScrollsItIntoView) {
  SetUpLongList();
  const WindowId window = window_.engineWindow;
  TabId last = 0;
  engine_.OpenTab(&last, window, "https://arrived.example/");
  ASSERT_GT(last, 0);
  engine_.ActivateTab(window, tabs_[4]);
  ASSERT_NO_FATAL_FAILURE(RefreshFromEngine());
  const SidebarViewState& s = view()->state_for_testing();
  ASSERT_GT(s.listScrollLimit, 0);
  ASSERT_EQ(s.listScroll, 0);
  const int before = window_.refreshRequests;
  view()->MarkArrivedTab(static_cast<int>(last));
  ASSERT_EQ(window_.refreshRequests, before + 1) << "no refresh pass was asked for";
  // The pass the shell posts for the request.
  view()->Refresh();
  EXPECT_GT(s.listScroll, 0) << "the arrived tab was left out of view";
}

// Ctrl-clicks select tab rows; a plain click on one of the selected rows,
// released where it was pressed, activates that row and ends the selection.
TEST_F(SidebarViewWindowTest, AClickOnASelectedRowActivatesItAndEndsTheSelection) {
  SetUpSpace();
  SetForegroundWindow(window_.Hwnd());
  const SidebarViewState& s = view()->state_for_testing();
  RECT rows[2]{};
  SidebarItemKey keys[2];
  for (const auto& row : s.tabRows) {
    for (int i = 0; i < 2; ++i) {
      if (row.tabId == tabs_[i]) {
        rows[i] = row.rowRect;
        keys[i] = row.key;
      }
    }
  }
  ASSERT_LT(rows[0].left, rows[0].right);
  ASSERT_LT(rows[1].left, rows[1].right);
  auto centre = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
  for (const RECT& row : rows) {
    ASSERT_TRUE(MoveTo(centre(row)));
    ASSERT_TRUE(ixo_test::RunXdotool(L"keydown ctrl click 1 keyup ctrl"));
  }
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return s.selectedTabIds.size() == 2; }, 5000))
      << "the Ctrl-clicks selected " << s.selectedTabIds.size() << " rows";
  ASSERT_TRUE(MoveTo(centre(rows[0])));
  ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] {
        return !actions_.applied.empty() &&
               actions_.applied.back().kind == SidebarActionKind::kActivate;
      },
      5000));
  EXPECT_EQ(actions_.applied.back().key, keys[0]);
  EXPECT_TRUE(s.selectedTabIds.empty()) << "the selection outlived the click";
}

// A pass made while nothing presents the Space (the window id is 0 for a
// moment) leaves what the user set up to the next pass that has the window:
// a multi-selection made by Ctrl-clicks, and the keyboard ring moved by keys.
struct NoWindowPassCase {
  const char* name;
  bool selection;  // else the focus ring
};

class SidebarViewNoWindowPassTest : public SidebarViewWindowTest,
                                    public testing::WithParamInterface<NoWindowPassCase> {};

TEST_P(SidebarViewNoWindowPassTest, KeepsWhatTheUserSetUp) {
  const bool selection = GetParam().selection;
  SetUpSpace();
  SetForegroundWindow(window_.Hwnd());
  const SidebarViewState& s = view()->state_for_testing();
  const std::set<int> picked{static_cast<int>(tabs_[0]), static_cast<int>(tabs_[1])};
  if (selection) {
    for (int tab : picked) {
      RECT rect{};
      for (const auto& row : s.tabRows) {
        if (row.tabId == tab) rect = row.rowRect;
      }
      ASSERT_TRUE(RectHasArea(rect));
      ASSERT_TRUE(MoveTo({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}));
      ASSERT_TRUE(ixo_test::RunXdotool(L"keydown ctrl click 1 keyup ctrl"));
    }
    ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return s.selectedTabIds.size() == 2; }, 5000))
        << "the Ctrl-clicks selected " << s.selectedTabIds.size() << " rows";
  } else {
    ASSERT_TRUE(window_.view->TakeKeyboardFocus());
    ASSERT_TRUE(ixo_test::RunXdotool(L"key Home"));
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] { return s.focusedKey == SidebarItemKey::Cell("P1"); }, 5000))
        << "the ring is on " << s.focusedKey.ToString();
  }
  const WindowId window = window_.engineWindow;
  window_.engineWindow = 0;
  view()->Refresh();
  EXPECT_TRUE(s.tabRows.empty());
  window_.engineWindow = window;
  ASSERT_NO_FATAL_FAILURE(RefreshFromEngine());
  if (selection) {
    EXPECT_EQ(s.selectedTabIds, picked);
  } else {
    EXPECT_TRUE(s.focusRingShown);
    EXPECT_EQ(s.focusedKey.ToString(), SidebarItemKey::Cell("P1").ToString());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SidebarViewNoWindowPassTest,
    testing::Values(NoWindowPassCase{"MultiSelection", true}, NoWindowPassCase{"FocusRing", false}),
    [](const testing::TestParamInfo<NoWindowPassCase>& info) { return info.param.name; });

// A click on the Space root row's more button opens the Space menu; while
// it is open the button is drawn pressed, and it is gone again after.
TEST_F(SidebarViewWindowTest, TheSpaceRootMoreButtonStaysPressedWhileItsMenuIsOpen) {
  SetUpSpace();
  const SidebarViewState& s = view()->state_for_testing();
  ASSERT_TRUE(s.spaceRootShown);
  const RECT more = s.spaceRootMoreRect;
  ASSERT_TRUE(RectHasArea(more));
  // Above the glyph's dots, inside the button's rounded fill.
  const POINT inButton{(more.left + more.right) / 2, more.top + 4};
  COLORREF whileOpen = 0;
  window_.whileSpaceMenuOpen = [&] { whileOpen = PaintedAt(inButton); };
  ASSERT_TRUE(MoveTo({(more.left + more.right) / 2, (more.top + more.bottom) / 2}));
  ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return !window_.spaceMenus.empty(); }, 5000));
  EXPECT_EQ(whileOpen, window_.Palette().pressed);
  EXPECT_FALSE(s.spaceRootMorePressed);
  EXPECT_EQ(PaintedAt(inButton), window_.Palette().background);
}

// A tab dropped on the collapsed Space root row goes into the root at the
// head of the bookmark tree, before its first top-level row.
TEST_F(SidebarViewWindowTest, ATabDroppedOnTheCollapsedSpaceRootLandsAtTheHeadOfTheTree) {
  SetUpSpace();
  const SidebarViewState& s = view()->state_for_testing();
  ASSERT_TRUE(s.spaceRootShown);
  const RECT root = s.spaceRootRect;
  const POINT onRoot{(root.left + root.right) / 2, (root.top + root.bottom) / 2};
  ASSERT_TRUE(MoveTo(onRoot));
  ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return !s.spaceRootExpanded; }, 5000));
  RECT from{};
  SidebarItemKey dragged;
  for (const auto& row : s.tabRows) {
    if (row.tabId == tabs_[4]) {
      from = row.rowRect;
      dragged = row.key;
    }
  }
  ASSERT_LT(from.left, from.right);
  const POINT press{(from.left + from.right) / 2, (from.top + from.bottom) / 2};
  ASSERT_NO_FATAL_FAILURE(PressAndStartDrag(press));
  const RECT collapsed = s.spaceRootRect;
  ASSERT_TRUE(MoveTo({(collapsed.left + collapsed.right) / 2, (collapsed.top + collapsed.bottom) / 2}));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] {
        const SidebarTabDrag* session = view()->drag_session();
        return session && session->band() == DropBand::kBookmarks && session->hasTarget();
      },
      5000));
  // Meanwhile the root row shows it takes the drop: filled, outlined in accent.
  const POINT inRow{(collapsed.left + collapsed.right) / 2, collapsed.top + 4};
  EXPECT_EQ(PaintedAt(inRow), window_.Palette().pressed);
  EXPECT_EQ(PaintedAt({collapsed.left, (collapsed.top + collapsed.bottom) / 2}),
            window_.Palette().accent);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return !actions_.edits.empty(); }, 5000));
  const auto* edit = std::get_if<SidebarMoveItem>(&actions_.edits.back());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->item, dragged);
  EXPECT_EQ(edit->target.targetKind, kDropTargetBookmarks);
  EXPECT_EQ(edit->target.anchorKey, SidebarItemKey::Folder("F"));
  EXPECT_EQ(edit->target.parentGuid, "");
}

// A tab dropped into the strip glides from where it was let go into its
// cell in 180 ms, drawn shifted above its neighbours meanwhile.
TEST_F(SidebarViewWindowTest, RealStripDropGlidesTheCellIntoPlace) {
  UseStrip();
  SetUpSpace();
  const SidebarViewState& s = view()->state_for_testing();
  ASSERT_GE(s.tabRows.size(), 4u);
  const RECT from = s.tabRows[3].rowRect;
  const SidebarItemKey dragged = s.tabRows[3].key;
  const POINT press{(from.left + from.right) / 2, (from.top + from.bottom) / 2};
  const RECT first = s.tabRows[0].rowRect;
  ASSERT_NO_FATAL_FAILURE(PressAndStartDrag(press));
  ASSERT_TRUE(MoveAndWait({first.left + 30, press.y}));
  ASSERT_NE(view()->drag_session(), nullptr);
  ASSERT_TRUE(view()->drag_session()->dragging());
  HeldFrameClock clock;
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(view()->drag_session(), nullptr);
  ASSERT_FALSE(actions_.edits.empty()) << "the drop was applied";
  ASSERT_TRUE(view()->landing_for_testing());
  EXPECT_EQ(s.landingKey, dragged);
  const RECT slot = [&] {
    for (const SidebarListRow& row : s.tabRows) {
      if (row.key == dragged) return row.rowRect;
    }
    return RECT{};
  }();
  ASSERT_TRUE(RectHasArea(slot));
  EXPECT_LT(s.landingOffset, -1.0) << "it was let go left of its cell";
  const double start = s.landingOffset;

  // Half its 180 ms in, eased in and out: half the way.
  clock.TickAt(90);
  EXPECT_DOUBLE_EQ(s.landingOffset, start / 2);
  // Drawn shifted: the active tab's fill lies at the shifted place.
  DibCanvas canvas;
  CreateDibCanvas(&canvas, 900, 44);
  RECT all{0, 0, 900, 44};
  FillSolidRect(canvas.dc, &all, RGB(244, 242, 238));
  view()->Paint(canvas.dc, strip_->rects_, strip_->Palette());
  GdiFlush();
  const int shifted = slot.right + static_cast<int>(std::lround(s.landingOffset)) - 10;
  const uint32_t v = canvas.pixels[(slot.top + 3) * 900 + shifted];
  EXPECT_EQ(RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF), strip_->Palette().surface);
  ReleaseDibCanvas(&canvas);

  clock.TickAt(179);
  EXPECT_TRUE(view()->landing_for_testing());
  clock.TickAt(180);
  EXPECT_FALSE(view()->landing_for_testing());
  EXPECT_TRUE(s.landingKey.is_none());
  EXPECT_EQ(s.landingOffset, 0.0);
}

// While a drag rests, a refresh that moves the rows under the pointer makes
// the drag's target follow them.
TEST_F(SidebarViewWindowTest, RefreshDuringADragRetargetsTheDrop) {
  SetUpSpace();
  const SidebarViewState& s = view()->state_for_testing();
  const RECT from = s.tabRows[3].rowRect;
  const SidebarItemKey dragged = s.tabRows[3].key;
  const POINT press{(from.left + from.right) / 2, (from.top + from.bottom) / 2};
  const RECT target = s.tabRows[1].rowRect;
  const POINT rest{press.x, target.top + 4};
  ASSERT_NO_FATAL_FAILURE(PressAndStartDrag(press));
  ASSERT_TRUE(MoveAndWait(rest));
  const SidebarTabDrag* session = view()->drag_session();
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(session->hasTarget());
  const SidebarItemKey before = session->placement().anchorKey;
  // The group's first tab goes away: every row below moves up one.
  ASSERT_TRUE(engine_.CloseTab(window_.engineWindow, tabs_[0]));
  ixo_framework::WindowSnapshot snapshot;
  ASSERT_TRUE(GetEngineWindowSnapshot(&engine_, window_.engineWindow, &snapshot));
  cache_.Update(snapshot);
  view()->Refresh();
  ASSERT_EQ(view()->drag_session(), session);
  const SidebarDropTarget expected =
      TabListDropTarget(TabListGeometry(s), rest.x, rest.y, false, dragged);
  EXPECT_EQ(session->placement().anchorKey, expected.anchorKey);
  EXPECT_NE(session->placement().anchorKey, before);
  view()->CancelDrag();
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
}


// A folder counts as over the sidebar wherever it is dragged: released
// outside the window, where nothing takes it, its picture slides back to its
// row instead of vanishing.
TEST_F(SidebarViewWindowTest, AFolderReleasedOutsideTheWindowSlidesBackToItsRow) {
  HeldFrameClock clock;
  SetUpSpace();
  const SidebarViewState& s = view()->state_for_testing();
  RECT from{};
  for (const auto& row : s.bookmarkRows) {
    if (row.key == SidebarItemKey::Folder("F")) from = row.visibleRect;
  }
  ASSERT_LT(from.left, from.right);
  const POINT press{(from.left + from.right) / 2, (from.top + from.bottom) / 2};
  ASSERT_NO_FATAL_FAILURE(PressAndStartDrag(press));
  ASSERT_TRUE(MoveTo({260 + 150, press.y}));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return view()->drag_session() && view()->drag_session()->band() == DropBand::kOutside; },
      5000));
  ASSERT_TRUE(IsDragImageLive());
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return view()->drag_session() == nullptr; }, 5000));
  EXPECT_TRUE(actions_.edits.empty());
  EXPECT_TRUE(DragImageSlidingForTesting()) << "the folder's picture did not slide back";
  clock.TickAt(1000);
  EXPECT_EQ(DragImageWindowForTesting(), nullptr);
}

// The picture of a dragged tab lies where its row was and then follows the
// pointer from where the drag started; it stays the row over the sidebar's
// items and turns into the page card over the rows above them (an address
// row here) and over the title band.
TEST_F(SidebarViewWindowTest, TheDragPictureFollowsFromTheDragStartAndIsTheRowOverTheItems) {
  // An address row from 36 to 80 above the pinned area.
  IxoSidebarRects& r = window_.rects_;
  r.pinnedGrid = RECT{0, 80, 260, 140};
  r.band = RECT{0, 148, 260, 258};
  r.pinnedArea = RECT{0, 80, 260, 258};
  SetUpSpace();
  const SidebarViewState& s = view()->state_for_testing();
  RECT screen;
  GetWindowRect(window_.Hwnd(), &screen);
  const RECT row = s.tabRows[3].rowRect;
  const POINT press{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
  const POINT start{press.x, press.y - 12};
  ASSERT_NO_FATAL_FAILURE(StartDrag(press, start));
  // The tab row's picture is the row inset 2 px at the top and bottom.
  const POINT rowAt{screen.left + row.left, screen.top + row.top + 2};
  auto imageAt = [] {
    RECT r{};
    if (HWND image = DragImageWindowForTesting()) GetWindowRect(image, &r);
    return POINT{r.left, r.top};
  };
  const struct {
    const char* over;
    POINT at;
    int mode;  // 0 the row, 2 the page card
  } cases[] = {
      {"the tab list, where the drag started", start, 0},
      {"the tab list, further up", {press.x - 6, press.y - 40}, 0},
      {"the address row", {130, 60}, 2},
      {"the title band", {130, 20}, 2},
      {"the tab list again", {press.x, press.y + 10}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.over);
    ASSERT_TRUE(MoveTo(c.at));
    const POINT want{rowAt.x + c.at.x - start.x, rowAt.y + c.at.y - start.y};
    EXPECT_TRUE(ixo_test::PumpMessagesUntil(
        [&] {
          if (DragImageModeForTesting() != c.mode) return false;
          const POINT now = imageAt();
          return c.mode != 0 || (now.x == want.x && now.y == want.y);
        },
        5000))
        << "mode " << DragImageModeForTesting() << " at " << imageAt().x << "," << imageAt().y
        << ", the row's picture wanted at " << want.x << "," << want.y;
  }
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return view()->drag_session() == nullptr; }, 5000));
}

// A dragged item is left out of the sidebar while the drag picture shows it;
// the picture the drag takes is the item lifted: filled as selected.
TEST_F(SidebarViewWindowTest, ADraggedItemIsLeftOutOfTheSidebarAndItsPictureIsLifted) {
  SetUpSpace();
  const SidebarViewState& s = view()->state_for_testing();
  const struct {
    const char* item;
    RECT (*rect)(const SidebarViewState&);
    // A point of the item, away from its icon and title.
    POINT (*inside)(const RECT&);
    // The same point in the drag's picture.
    POINT (*inPicture)(int width, int height);
  } cases[] = {
      {"the active tab row", [](const SidebarViewState& v) { return v.tabRows[3].rowRect; },
       [](const RECT& r) { return POINT{r.right - 10, (r.top + r.bottom) / 2}; },
       [](int w, int h) { return POINT{w - 10, h / 2}; }},
      {"a pinned tile", [](const SidebarViewState& v) { return v.pinnedCells[1].layoutRect; },
       [](const RECT& r) { return POINT{r.left + 5, (r.top + r.bottom) / 2}; },
       [](int, int h) { return POINT{5, h / 2}; }},
      // The folder's row: a row inside the open folder would land back in
      // it, whose outline fills the place the row leaves.
      {"a bookmark folder's row",
       [](const SidebarViewState& v) { return v.bookmarkRows[0].layoutRect; },
       [](const RECT& r) { return POINT{r.right - 10, (r.top + r.bottom) / 2}; },
       [](int w, int h) { return POINT{w - 10, h / 2}; }},
  };
  const IxoPalette palette = window_.Palette();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    const RECT from = c.rect(s);
    ASSERT_TRUE(RectHasArea(from));
    const POINT press{(from.left + from.right) / 2, (from.top + from.bottom) / 2};
    ASSERT_NO_FATAL_FAILURE(StartDrag(press, {press.x, press.y - 12}));
    EXPECT_EQ(PaintedAt(c.inside(from)), palette.background);
    const PixelImage picture = DragImageRowForTesting();
    ASSERT_FALSE(picture.empty());
    const POINT at = c.inPicture(picture.width, picture.height);
    const uint8_t* px = &picture.bytes[(static_cast<size_t>(at.y) * picture.width + at.x) * 4];
    EXPECT_EQ(RGB(px[2], px[1], px[0]), palette.pressed);
    // Let go where it was: nothing moves.
    ASSERT_TRUE(MoveTo(press));
    ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
    ASSERT_TRUE(
        ixo_test::PumpMessagesUntil([&] { return view()->drag_session() == nullptr; }, 5000));
  }
}

// In the horizontal strip a dragged tab's picture stays the row, on the
// strip's line, while the pointer runs along the strip.
TEST_F(SidebarViewWindowTest, AStripTabDraggedAlongTheStripStaysARowOnItsLine) {
  UseStrip();
  SetUpSpace();
  const SidebarViewState& s = view()->state_for_testing();
  RECT screen;
  GetWindowRect(strip_->Hwnd(), &screen);
  const RECT row = s.tabRows[3].rowRect;
  const POINT press{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
  ASSERT_NO_FATAL_FAILURE(StartDrag(press, {press.x - 12, press.y}));
  const POINT along{press.x - 60, press.y + 4};
  ASSERT_TRUE(MoveTo(along));
  EXPECT_TRUE(ixo_test::PumpMessagesUntil(
      [&] {
        RECT image{};
        HWND window = DragImageWindowForTesting();
        if (window) GetWindowRect(window, &image);
        return window && DragImageModeForTesting() == 0 && image.top == screen.top + row.top &&
               image.left == screen.left + row.left - 48;
      },
      5000))
      << "mode " << DragImageModeForTesting();
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return view()->drag_session() == nullptr; }, 5000));
}
// A strip tab pushed past the strip's first item lands from just beyond
// that item's left edge, the group chip that opens the strip included.
TEST_F(SidebarViewWindowTest, AStripTabPushedPastTheOpeningChipLandsFromTheChipsEdge) {
  UseStrip();
  SetUpSpace();
  const SidebarViewState& s = view()->state_for_testing();
  ASSERT_FALSE(s.groupRows.empty());
  ASSERT_TRUE(s.groupRows[0].chip);
  const int chipLeft = s.groupRows[0].headerRect.left;
  for (const SidebarListRow& row : s.tabRows) {
    // The chip opens the strip: every shown tab lies right of it.
    if (RectHasArea(row.rowRect)) {
      ASSERT_GT(row.rowRect.left, chipLeft);
    }
  }
  const RECT row = s.tabRows[3].rowRect;
  const POINT press{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
  ASSERT_NO_FATAL_FAILURE(StartDrag(press, {press.x - 12, press.y}));
  const POINT edge{2, press.y};
  ASSERT_TRUE(MoveTo(edge));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return strip_->lastMove.x == edge.x && strip_->lastMove.y == edge.y; }, 5000));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return view()->drag_session() == nullptr; }, 5000));
  // Past the limit the tab gives only 0.35 of the 8 px cap, rounded: 3 px.
  EXPECT_EQ(s.armedLandingX, chipLeft - 3);
}

// A strip tab pushed past either end of the strip is drawn where a drop
// would land it: beyond the strip's first item by the 3 px the rubber band
// gives, and short of the strip's end by its margin less those 3 px.
TEST_F(SidebarViewWindowTest, AStripTabPushedPastEitherEndIsDrawnWhereItWouldLand) {
  UseStrip();
  SetUpSpace();
  const SidebarViewState& s = view()->state_for_testing();
  RECT screen;
  GetWindowRect(strip_->Hwnd(), &screen);
  int first = s.stripUsableEnd;
  for (const SidebarListRow& row : s.tabRows) {
    if (RectHasArea(row.rowRect)) first = std::min<int>(first, row.rowRect.left);
  }
  for (const SidebarGroupHeader& group : s.groupRows) {
    if (group.chip && RectHasArea(group.headerRect)) first = std::min<int>(first, group.headerRect.left);
  }
  const RECT row = s.tabRows[3].rowRect;
  const int width = row.right - row.left;
  const struct {
    const char* name;
    int x;
    int left;
  } cases[] = {
      {"past the first item", 2, first - 3},
      {"past the strip's end", 895, static_cast<int>(s.stripUsableEnd) - 6 - width + 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(EqualRect(&s.tabRows[3].rowRect, &row)) << "the strip moved";
    const POINT press{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
    ASSERT_NO_FATAL_FAILURE(StartDrag(press, {press.x - 12, press.y}));
    const POINT end{c.x, press.y};
    ASSERT_TRUE(MoveTo(end));
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] { return strip_->lastMove.x == end.x && strip_->lastMove.y == end.y; }, 5000));
    RECT image{};
    EXPECT_TRUE(ixo_test::PumpMessagesUntil(
        [&] {
          HWND window = DragImageWindowForTesting();
          if (window) GetWindowRect(window, &image);
          return window && DragImageModeForTesting() == 0 && image.top == screen.top + row.top &&
                 image.left == screen.left + c.left;
        },
        5000))
        << "the picture's left edge is at " << image.left - screen.left << ", where it would land "
        << c.left;
    ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
    ASSERT_TRUE(
        ixo_test::PumpMessagesUntil([&] { return view()->drag_session() == nullptr; }, 5000));
    view()->Refresh();
  }
}
}  // namespace
}  // namespace ixo_sidebar_test
