// A split in a shell window the coordinator made over the stand-in engine:
// the chip's menu and a drag of a pane's grip rearrange the engine's panes
// through the window's sidebar; with the coordinator's own Settings window,
// opened with its chord, lying over the split's second pane, the pane's chip
// (its address pill) shows for the part of the pane the pointer reaches and
// never over Settings. The pointer is moved with xdotool; what is on top is
// read from the X server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_shown_whole.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_caption_island.h"
#include "ixo_group_overview.h"
#include "ixo_library_overlay.h"
#include "ixo_menu.h"
#include "ixo_pane_grip.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_split.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_sign_out_inside_menu.h"
#include "ixo_split_chip.h"
#include "ixo_themed_menu.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;

bool PumpUntil(const std::function<bool()>& done, int ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return done();
}

// Whether two PNG pictures hold the same pixels.
bool SamePicture(const std::wstring& a, const std::wstring& b) {
  const std::vector<COLORREF> first = ixo_test::PngPixels(a, nullptr, nullptr);
  return !first.empty() && first == ixo_test::PngPixels(b, nullptr, nullptr);
}

class CoordinatorSplitChipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenPlacedShell(built_, &window_, &shell_);
    if (HasFatalFailure()) return;
    hwnd_ = shell_->window_handle();
    engine_->OpenTab(&second_, window_, "https://www.second.example/page");
    ASSERT_GT(second_, 0);
    first_ = engine_->FindWindow(window_)->tabs.front().id;
    ASSERT_NE(engine_->CreateSplit(window_, first_, second_, "vertical"), nullptr);
    ASSERT_TRUE(engine_->ActivateTab(window_, first_));
  }
  void TearDown() override {
    ixo_test::RunXdotool(L"mousemove 1 1");
    if (HWND settings = coordinator_->services().settings_window().Handle()) {
      DestroyWindow(settings);
    }
  }

  RECT PaneOnScreen(TabId tab) {
    int32_t l = 0, t = 0, r = 0, b = 0;
    EXPECT_TRUE(engine_->GetTabPaneRect(window_, tab, &l, &t, &r, &b));
    return RECT{l, t, r, b};
  }
  void MoveTo(POINT p) {
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(p.x) + L" " +
                                     std::to_wstring(p.y)));
  }
  // The second pane laid out by the engine beside the first.
  void WaitForPanes() {
    ASSERT_TRUE(PumpUntil([&] {
      const RECT pane = PaneOnScreen(second_);
      return pane.right - pane.left > 200 && pane.bottom - pane.top > 300;
    }, 5000)) << "the engine laid out no split";
  }
  // The pointer on `at`, the top edge of `tab`'s pane, brings its grip, and
  // the button goes down there: a pane drag begins.
  void PressGrip(TabId tab, POINT at) {
    IxoPaneGrip& g = shell_->split_host()->grip();
    MoveTo(at);
    ASSERT_TRUE(PumpUntil(
        [&] { return g.window() && IsWindowVisible(g.window()) && g.tab() == tab; }, 15000))
        << "no grip on the pane's top edge";
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousedown 1"));
    ASSERT_TRUE(PumpUntil([&] { return g.dragging(); }, 15000)) << "the press missed the grip";
  }
  // Once the two panes are laid out, a third tab joins the split last.
  void JoinThirdPane(TabId* third) {
    WaitForPanes();
    if (HasFatalFailure()) return;
    engine_->OpenTab(third, window_, "https://three.example/");
    ASSERT_GT(*third, 0);
    const std::string id = engine_->FindWindow(window_)->splits[0].id;
    ASSERT_TRUE(engine_->AddTabToSplit(window_, id.c_str(), *third, 2));
  }
  std::vector<TabId> EnginePanes() {
    const auto* model = engine_->FindWindow(window_);
    return model && !model->splits.empty() ? model->splits[0].panes : std::vector<TabId>();
  }
  HWND Chip() { return shell_->split_host()->chip().window(); }
  // The pointer on a pane (the second of the two, waited for, unless one laid
  // out is named) brings its chip; `inside` is armed to run in the menu's
  // loop, and a real click on the chip's "more" button opens it.
  void ClickChipMenuButton(TIMERPROC inside, TabId onPane = 0) {
    if (onPane == 0) WaitForPanes();
    if (HasFatalFailure()) return;
    const RECT pane = PaneOnScreen(onPane > 0 ? onPane : second_);
    MoveTo(POINT{(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2});
    ASSERT_TRUE(PumpUntil([&] { return ChipShown(); }, 5000)) << "no chip on the hovered pane";
    RECT chip{};
    GetWindowRect(Chip(), &chip);
    SetTimer(nullptr, 0, 50, inside);
    MoveTo(POINT{chip.right - 18, (chip.top + chip.bottom) / 2});
    ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
  }
  bool ChipShown() { return Chip() && IsWindowVisible(Chip()); }

  BuiltInCoordinator built_;
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_engine::IxoStandInFramework* engine_ = &built_.engine();
  ixo_framework::WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
  HWND hwnd_ = nullptr;
  TabId first_ = 0, second_ = 0;
};

// Polled from inside the menu's loop: keys go once the menu is up and has
// finished flying in, not before it opened.
void CALLBACK ChooseFirstMenuItem(HWND, UINT, UINT_PTR id, DWORD) {
  HWND menu = FindWindowW(L"#32768", nullptr);
  if (!menu || !IsWindowVisible(menu) || IsRevealing(menu)) return;
  KillTimer(nullptr, id);
  ixo_test::RunXdotool(L"key --delay 40 Down Return");
}

TEST_F(CoordinatorSplitChipTest, ChipMenuSwapReachesTheEngine) {
  // The "more" button, then the menu's first item ("Swap panes").
  ClickChipMenuButton(&ChooseFirstMenuItem);
  if (HasFatalFailure()) return;
  PumpUntil([&] { return EnginePanes() == std::vector<TabId>{second_, first_}; }, 10000);
  EXPECT_EQ(EnginePanes(), (std::vector<TabId>{second_, first_}));
  EXPECT_EQ(shell_->split_host()->chip().tab(), 0);
}

// What the chip's menu of a split of three offered, read inside its loop,
// and a real click on its entry to move the active pane forward.
struct ThreePaneMenuRun {
  std::vector<std::wstring> labels;
  std::vector<bool> enabled;
  bool clicked = false;
};
ThreePaneMenuRun g_three_pane;

void CALLBACK ReadMenuAndMoveForward(HWND, UINT, UINT_PTR id, DWORD) {
  HWND popup = FindWindowW(L"#32768", nullptr);
  if (!popup || !IsWindowVisible(popup) || IsRevealing(popup)) return;
  KillTimer(nullptr, id);
  HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
  const int count = menu ? GetMenuItemCount(menu) : 0;
  for (int i = 0; i < count; ++i) {
    const MenuItemData* item = MenuItemDataAt(menu, i);
    g_three_pane.labels.push_back(item ? item->label : std::wstring());
    g_three_pane.enabled.push_back((GetMenuState(menu, i, MF_BYPOSITION) & MF_GRAYED) == 0);
  }
  // The second entry moves the active pane forward.
  g_three_pane.clicked = count > 1 && ixo_test::MoveOntoMenuEntry(menu, 1, L"click 1");
  if (!g_three_pane.clicked) EndMenu();
}

// A split of three with its first pane active, side by side and stacked: the
// chip of the last pane offers to move the active pane forward but not back,
// under the axis's own words, and to take a pane out rather than unsplit; a
// real click on the forward entry moves the active pane one place on in the
// engine.
TEST_F(CoordinatorSplitChipTest, TheChipMenuOfASplitOfThreeMovesTheActivePaneForward) {
  struct Case {
    const char* layout;
    const wchar_t* back;
    const wchar_t* forward;
    const wchar_t* convert;
  } cases[] = {
      {"vertical", L"Move Pane Left", L"Move Pane Right", L"Convert to stacked"},
      {"horizontal", L"Move Pane Up", L"Move Pane Down", L"Convert to side by side"},
  };
  TabId third = 0;
  ASSERT_NO_FATAL_FAILURE(JoinThirdPane(&third));
  const std::string id = engine_->FindWindow(window_)->splits[0].id;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    ASSERT_TRUE(engine_->UpdateSplit(window_, id.c_str(), c.layout, -1.0));
    ASSERT_TRUE(engine_->ActivateTab(window_, first_));
    ASSERT_TRUE(PumpUntil([&] {
      const RECT pane = PaneOnScreen(third);
      return EnginePanes() == std::vector<TabId>{first_, second_, third} &&
             pane.right - pane.left > 100 && pane.bottom - pane.top > 100 &&
             shell_->split_host()->SplitPanes().size() == 3;
    }, 5000)) << "the engine laid out no split of three";
    g_three_pane = ThreePaneMenuRun{};
    ClickChipMenuButton(&ReadMenuAndMoveForward, third);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(PumpUntil([&] { return g_three_pane.clicked || !g_three_pane.labels.empty(); },
                          10000));
    ASSERT_TRUE(ixo_test::WaitForMenusClosed());
    const std::vector<std::wstring> labels{c.back, c.forward, c.convert, L"Remove from split",
                                           L"", L"Close pane"};
    EXPECT_EQ(g_three_pane.labels, labels);
    EXPECT_EQ(g_three_pane.enabled, (std::vector<bool>{false, true, true, true, true, true}));
    ASSERT_TRUE(g_three_pane.clicked);
    EXPECT_TRUE(PumpUntil(
        [&] { return EnginePanes() == std::vector<TabId>{second_, first_, third}; }, 10000));
    EXPECT_EQ(EnginePanes(), (std::vector<TabId>{second_, first_, third}));
    // Back to the first order for the next axis.
    ASSERT_TRUE(engine_->MoveSplitPane(window_, first_, 0));
    ixo_test::RunXdotool(L"mousemove 1 1");
  }
}

// Driven from inside the chip's menu loop, where the test's own code cannot
// run: the pointer goes onto the open menu over the pane, off the pane onto
// the sidebar until the chip leaves or starts to, and back onto the menu, where
// the chip must be kept again; then Escape closes the menu.
struct MenuHoverRun {
  IxoSplitChip* chip = nullptr;
  RECT pane{};
  POINT sidebar{};
  int stage = 0;
  bool keptOverMenu = false;
  bool leftOffThePane = false;
  uint64_t deadline = 0;
};
MenuHoverRun g_menu_hover;

void CALLBACK WalkOverTheOpenMenu(HWND, UINT, UINT_PTR id, DWORD) {
  MenuHoverRun& run = g_menu_hover;
  HWND menu = FindWindowW(L"#32768", nullptr);
  if (!menu || !IsWindowVisible(menu) || IsRevealing(menu)) return;
  RECT m{};
  GetWindowRect(menu, &m);
  const POINT onMenu{(m.left + m.right) / 2, m.top + 12};
  auto move = [](POINT p) {
    ixo_test::RunXdotool(L"mousemove " + std::to_wstring(p.x) + L" " + std::to_wstring(p.y));
  };
  const HWND chip = run.chip->window();
  const bool shown = chip && IsWindowVisible(chip) && run.chip->tab() != 0;
  if (run.stage == 0) {
    if (!PtInRect(&run.pane, onMenu)) {
      run.stage = 3;  // the menu does not lie over the pane
    } else {
      move(onMenu);
      move(run.sidebar);
      run.deadline = GetTickCount64() + 5000;
      run.stage = 1;
    }
  } else if (run.stage == 1 && (run.chip->leave_tick() != 0 || !shown)) {
    run.leftOffThePane = true;
    move(onMenu);
    run.deadline = GetTickCount64() + 5000;
    run.stage = 2;
  } else if (run.stage == 2 && shown && run.chip->leave_tick() == 0) {
    run.keptOverMenu = true;
    run.stage = 3;
  }
  if (run.stage != 3 && GetTickCount64() > run.deadline) run.stage = 3;
  if (run.stage == 3) {
    KillTimer(nullptr, id);
    ixo_test::RunXdotool(L"key Escape");
  }
}

TEST_F(CoordinatorSplitChipTest, ThePointerOnTheChipsOpenMenuOverThePaneKeepsTheChip) {
  WaitForPanes();
  const RECT pane = PaneOnScreen(second_);
  const RECT left = PaneOnScreen(first_);
  g_menu_hover = MenuHoverRun{};
  g_menu_hover.chip = &shell_->split_host()->chip();
  g_menu_hover.pane = pane;
  // Left of the page: the sidebar of the same window.
  g_menu_hover.sidebar = POINT{left.left - 40, (left.top + left.bottom) / 2};
  g_menu_hover.deadline = GetTickCount64() + 10000;
  ClickChipMenuButton(&WalkOverTheOpenMenu);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(PumpUntil([&] {
    const HWND menu = FindWindowW(L"#32768", nullptr);
    return g_menu_hover.stage == 3 && (!menu || !IsWindowVisible(menu));
  }, 20000)) << "the menu did not open and close";
  EXPECT_TRUE(g_menu_hover.leftOffThePane) << "the chip did not start to leave off the pane";
  EXPECT_TRUE(g_menu_hover.keptOverMenu) << "the chip left while the pointer was on its menu";
  // Cancelled: the panes stay.
  EXPECT_EQ(EnginePanes(), (std::vector<TabId>{first_, second_}));
}

TEST_F(CoordinatorSplitChipTest, PaneDragPastTheThresholdSwapsThePanes) {
  WaitForPanes();
  const RECT left = PaneOnScreen(first_), right = PaneOnScreen(second_);
  const POINT grip{(left.left + left.right) / 2, left.top + 9};
  IxoPaneGrip& g = shell_->split_host()->grip();
  auto gripShown = [&] { return g.window() && IsWindowVisible(g.window()); };
  MoveTo(grip);
  ASSERT_TRUE(PumpUntil(gripShown, 5000)) << "no grip on the pane's top edge";
  EXPECT_EQ(g.tab(), first_);
  // Below the threshold nothing moves.
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousedown 1"));
  ASSERT_TRUE(PumpUntil([&] { return g.dragging(); }, 5000)) << "the press missed the grip";
  MoveTo(POINT{grip.x + 2, grip.y + 1});
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return !g.dragging(); }, 5000));
  EXPECT_EQ(EnginePanes(), (std::vector<TabId>{first_, second_}));
  // Over the other pane and released: the two swap.
  MoveTo(POINT{grip.x + 1, grip.y});
  MoveTo(grip);
  ASSERT_TRUE(PumpUntil(gripShown, 5000)) << "the grip did not come back";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousedown 1"));
  ASSERT_TRUE(PumpUntil([&] { return g.dragging(); }, 5000)) << "the press missed the grip";
  MoveTo(POINT{grip.x + 40, grip.y + 2});
  MoveTo(POINT{(right.left + right.right) / 2, grip.y + 4});
  ASSERT_TRUE(PumpUntil([&] { return g.indicator() && IsWindowVisible(g.indicator()); }, 5000))
      << "no drop indicator over the other pane";
  EXPECT_TRUE(g.dragging());
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  PumpUntil([&] { return EnginePanes() == std::vector<TabId>{second_, first_}; }, 5000);
  EXPECT_FALSE(g.dragging());
  EXPECT_EQ(EnginePanes(), (std::vector<TabId>{second_, first_}));
}

// Under the pointer at a pane's top edge the grip shows its pill, and around
// the pill the page it lies over: as the X server shows it, where nothing
// blends a top-level window's clear pixels, no dark box.
TEST_F(CoordinatorSplitChipTest, TheGripShowsThePageAroundItsPill) {
  WaitForPanes();
  if (HasFatalFailure()) return;
  const RECT pane = PaneOnScreen(first_);
  const POINT edge{(pane.left + pane.right) / 2, pane.top + 9};
  IxoPaneGrip& g = shell_->split_host()->grip();
  auto gripShown = [&] { return g.window() && IsWindowVisible(g.window()); };
  MoveTo(edge);
  ASSERT_TRUE(PumpUntil([&] { return gripShown() && g.tab() == first_; }, 15000))
      << "no grip on the pane's top edge";
  RECT grip{};
  ASSERT_TRUE(GetWindowRect(g.window(), &grip));
  const int w = grip.right - grip.left, h = grip.bottom - grip.top;
  ASSERT_GT(w, 8);
  ASSERT_GT(h, 8);
  auto sum = [](COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); };
  // The page's own pixels there, with the grip gone: once the X server, which
  // unmaps the grip later than Windows hides it, no longer shows a rim darker
  // in the middle column than at the left edge.
  MoveTo(POINT{edge.x, (pane.top + pane.bottom) / 2});
  ASSERT_TRUE(PumpUntil([&] { return !gripShown(); }, 15000)) << "the grip stayed off its strip";
  std::vector<COLORREF> page;
  ASSERT_TRUE(PumpUntil([&] {
    page = ixo_test::XScreenAreaPixels(grip);
    if (page.size() != static_cast<size_t>(w) * h) return false;
    for (int y = 0; y < h; ++y) {
      if (sum(page[y * w + w / 2]) + 60 < sum(page[y * w + 1])) return false;
    }
    return true;
  }, 15000)) << "the X server still shows the grip";
  const POINT corners[] = {{1, 1}, {w - 2, 1}, {1, h - 2}, {w - 2, h - 2}};
  for (const POINT& c : corners) {
    const COLORREF p = page[c.y * w + c.x];
    ASSERT_GT(GetRValue(p) + GetGValue(p) + GetBValue(p), 60) << "the page is dark there";
  }
  MoveTo(edge);
  ASSERT_TRUE(PumpUntil([&] { return gripShown() && g.tab() == first_; }, 15000))
      << "the grip did not come back";
  // Once the X server shows the grip, the pill's rim crosses its middle
  // column, darker than the page there.
  std::vector<COLORREF> shown;
  const bool pill = PumpUntil([&] {
    shown = ixo_test::XScreenAreaPixels(grip);
    if (shown.size() != page.size()) return false;
    for (int y = 0; y < h; ++y) {
      const int i = y * w + w / 2;
      if (sum(shown[i]) + 60 < sum(page[i])) return true;
    }
    return false;
  }, 15000);
  ASSERT_TRUE(pill) << "no pill in the grip's middle";
  for (const POINT& c : corners) {
    EXPECT_EQ(shown[c.y * w + c.x], page[c.y * w + c.x])
        << "the grip hides the page at (" << c.x << ", " << c.y << ")";
  }
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(
      RECT{grip.left - 40, grip.top, grip.right + 40, grip.bottom + 20},
      ixo_test::ExeDir() + L"\\pane_grip_pill.png"));
}

// A real drag of the first pane's grip over the second pane: the drop
// indicator there shows the second pane's page through the accent, as the X
// server shows it where nothing blends a top-level window's see-through
// pixels, not a block of accent over the page; the drag's label by the
// pointer stays above the indicator.
TEST_F(CoordinatorSplitChipTest, TheDropIndicatorShowsThePageUnderItTinted) {
  WaitForPanes();
  if (HasFatalFailure()) return;
  const RECT left = PaneOnScreen(first_), right = PaneOnScreen(second_);
  const POINT grip{(left.left + left.right) / 2, left.top + 9};
  RECT area = right;
  InflateRect(&area, -8, -8);
  const int w = area.right - area.left, h = area.bottom - area.top;
  ASSERT_GT(w, 100);
  ASSERT_GT(h, 100);
  // The grip's place lies in the drag notch's zone, where the notch comes
  // down over both panes' tops after the pointer rests there over the page
  // before the grip shows. On the grip the pointer is off the page: the notch
  // stays away, or goes, and with the button held for the drag it stays away.
  MoveTo(grip);
  IxoPaneGrip& g = shell_->split_host()->grip();
  IxoCaptionIsland& caption = shell_->hosts()->caption();
  ASSERT_TRUE(PumpUntil([&] {
    HWND notch = caption.notch_window();
    return g.window() && WindowFromPoint(grip) == g.window() &&
           (!notch || !IsWindowVisible(notch));
  }, 15000)) << "no grip under the pointer, or the notch stays over the panes' tops";
  // The page of the second pane, once two readings agree.
  std::vector<COLORREF> page;
  ASSERT_TRUE(PumpUntil([&] {
    std::vector<COLORREF> now = ixo_test::XScreenAreaPixels(area);
    const bool still = !now.empty() && now == page;
    page = std::move(now);
    return still;
  }, 15000)) << "the second pane's page does not hold still";
  ASSERT_NO_FATAL_FAILURE(PressGrip(first_, grip));
  MoveTo(POINT{grip.x + 40, grip.y + 2});
  MoveTo(POINT{right.left + 40, grip.y + 4});
  ASSERT_TRUE(PumpUntil([&] { return g.indicator() && IsWindowVisible(g.indicator()); }, 15000))
      << "no drop indicator over the second pane";
  RECT label{};
  ASSERT_TRUE(g.label() && IsWindowVisible(g.label()) && GetWindowRect(g.label(), &label))
      << "no label by the pointer";
  const IxoPalette palette = shell_->split_host()->SplitPalette();
  auto tinted = [&](COLORREF c) {
    auto mix = [](int under, int over) { return (under * (255 - 72) + over * 72) / 255; };
    return RGB(mix(GetRValue(c), GetRValue(palette.accent)),
               mix(GetGValue(c), GetGValue(palette.accent)),
               mix(GetBValue(c), GetBValue(palette.accent)));
  };
  auto alike = [](COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= 4 && std::abs(GetGValue(a) - GetGValue(b)) <= 4 &&
           std::abs(GetBValue(a) - GetBValue(b)) <= 4;
  };
  RECT labelAround = label;
  InflateRect(&labelAround, 2, 2);
  // Left of the label's icon, its own fill.
  const POINT labelEnd{label.left + 4 - area.left, (label.top + label.bottom) / 2 - area.top};
  std::vector<COLORREF> shown;
  POINT off{-1, -1};
  const bool seen = PumpUntil([&] {
    shown = ixo_test::XScreenAreaPixels(area);
    if (shown.size() != page.size()) return false;
    off = POINT{-1, -1};
    for (int y = 0; y < h && off.x < 0; y += 5) {
      for (int x = 0; x < w; x += 5) {
        const POINT screen{area.left + x, area.top + y};
        if (PtInRect(&labelAround, screen)) continue;
        if (!alike(shown[y * w + x], tinted(page[y * w + x]))) {
          off = POINT{x, y};
          break;
        }
      }
    }
    return off.x < 0;
  }, 15000);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(right, ixo_test::ExeDir() + L"\\pane_drop_indicator.png"));
  EXPECT_TRUE(seen) << "at (" << off.x << ", " << off.y << ") of the pane the X server shows "
                    << std::hex << (off.x >= 0 ? shown[off.y * w + off.x] : 0)
                    << ", not the page's " << (off.x >= 0 ? page[off.y * w + off.x] : 0)
                    << " under the accent";
  ASSERT_GE(labelEnd.x, 0);
  ASSERT_LT(labelEnd.x, w);
  ASSERT_GE(labelEnd.y, 0);
  ASSERT_LT(labelEnd.y, h);
  EXPECT_TRUE(alike(shown[labelEnd.y * w + labelEnd.x], palette.popupBackground))
      << "the indicator hides the drag's label";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return !g.dragging(); }, 15000));
  EXPECT_FALSE(IsWindowVisible(g.indicator())) << "the indicator outlived the drag";
}

// A split of three side by side with its first pane active: a real drag of
// that pane's grip straight down, off the split's axis by more than the cap,
// tears it out on release; the next pane takes the front first and the other
// two stay split.
TEST_F(CoordinatorSplitChipTest, TearingTheActivePaneOutOfASplitOfThreeActivatesTheNext) {
  TabId third = 0;
  ASSERT_NO_FATAL_FAILURE(JoinThirdPane(&third));
  ASSERT_TRUE(engine_->ActivateTab(window_, first_));
  IxoPaneGrip& g = shell_->split_host()->grip();
  ASSERT_TRUE(PumpUntil([&] {
    return EnginePanes() == std::vector<TabId>{first_, second_, third} &&
           shell_->split_host()->SplitPanes().size() == 3 && PaneOnScreen(third).right > 0;
  }, 5000)) << "the engine laid out no split of three";
  const RECT first = PaneOnScreen(first_);
  ASSERT_GT(first.bottom - first.top, 3 * 130) << "the pane is too short for the cap to count";
  const POINT grip{(first.left + first.right) / 2, first.top + 9};
  ASSERT_NO_FATAL_FAILURE(PressGrip(first_, grip));
  MoveTo(POINT{grip.x + 2, grip.y + 60});
  MoveTo(POINT{grip.x + 2, grip.y + 160});
  ASSERT_TRUE(PumpUntil([&] { return g.drag().tearOut; }, 5000))
      << "the drag did not tear the pane out";
  EXPECT_FALSE(g.indicator() && IsWindowVisible(g.indicator()));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  auto active = [&] {
    const auto* model = engine_->FindWindow(window_);
    return model && model->active < model->tabs.size() ? model->tabs[model->active].id : TabId{0};
  };
  EXPECT_TRUE(PumpUntil(
      [&] { return EnginePanes() == std::vector<TabId>{second_, third} && active() == second_; },
      10000));
  EXPECT_EQ(EnginePanes(), (std::vector<TabId>{second_, third}));
  EXPECT_EQ(active(), second_) << "the next pane was not brought to the front";
  EXPECT_FALSE(g.dragging());
}

// A real drag of a pane's grip out of the page onto the sidebar (the docked
// one beside the page; the tab strip above it in the comfortable layout) takes
// the pane out of the split and, once its own row shows there, goes on as the
// sidebar's tab drag under the pointer, which the release ends.
TEST_F(CoordinatorSplitChipTest, APaneDraggedOntoTheSidebarGoesOnAsItsTabDrag) {
  const struct {
    const char* name;
    IxoShellLayoutMode mode;
  } cases[] = {{"onto the docked sidebar", kIxoShellLayoutPerformance},
               {"onto the comfortable layout's tab strip", kIxoShellLayoutComfortable}};
  IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
  ASSERT_NE(view, nullptr);
  IxoPaneGrip& g = shell_->split_host()->grip();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    coordinator_->settings_controller().shell_preferences().SetLayoutMode(c.mode);
    ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == static_cast<int>(c.mode); }, 5000));
    if (EnginePanes().empty()) {
      ASSERT_NE(engine_->CreateSplit(window_, first_, second_, "vertical"), nullptr);
      ASSERT_TRUE(engine_->ActivateTab(window_, first_));
    }
    WaitForPanes();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(PumpUntil([&] { return shell_->split_host()->SplitPanes().size() == 2; }, 5000));
    const RECT right = PaneOnScreen(second_);
    const POINT grip{(right.left + right.right) / 2, right.top + 9};
    ASSERT_NO_FATAL_FAILURE(PressGrip(second_, grip));
    MoveTo(POINT{grip.x - 20, grip.y + 2});
    const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
    POINT target{};
    if (c.mode == kIxoShellLayoutComfortable) {
      target = POINT{(layout.content.left + layout.content.right) / 2, layout.content.top - 12};
    } else {
      const RECT sidebar = shell_->hosts()->sidebar_host().SidebarRects().sidebar;
      ASSERT_LE(sidebar.right, layout.content.left) << "the sidebar is docked";
      target = POINT{(sidebar.left + sidebar.right) / 2, (sidebar.top + sidebar.bottom) / 2};
    }
    ClientToScreen(hwnd_, &target);
    MoveTo(target);
    EXPECT_TRUE(PumpUntil([&] { return EnginePanes().empty(); }, 5000))
        << "the pane stayed in its split";
    EXPECT_FALSE(g.dragging());
    EXPECT_TRUE(PumpUntil([&] { return view->IsDragActive(); }, 5000))
        << "no sidebar tab drag took the pane over";
    ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
    EXPECT_TRUE(PumpUntil([&] { return !view->IsDragActive(); }, 5000))
        << "the release left the sidebar's drag running";
    EXPECT_EQ(g.handoff_tab(), 0);
  }
}

// A pane taken out of its split onto the docked sidebar and carried below the
// last tab row lands there, last of the window's tabs, as a tab dragged there
// from its own row does.
TEST_F(CoordinatorSplitChipTest, APaneCarriedBelowTheLastTabRowLandsLast) {
  coordinator_->settings_controller().shell_preferences().SetLayoutMode(
      kIxoShellLayoutPerformance);
  ASSERT_TRUE(PumpUntil(
      [&] { return shell_->layout_mode() == static_cast<int>(kIxoShellLayoutPerformance); },
      5000));
  TabId third = 0;
  engine_->OpenTab(&third, window_, "https://three.example/");
  ASSERT_GT(third, 0);
  auto engineTabs = [&] {
    std::vector<TabId> ids;
    if (const auto* model = engine_->FindWindow(window_)) {
      for (const auto& tab : model->tabs) ids.push_back(tab.id);
    }
    return ids;
  };
  ASSERT_EQ(engineTabs(), (std::vector<TabId>{first_, second_, third}));
  ASSERT_TRUE(engine_->ActivateTab(window_, first_));
  WaitForPanes();
  if (HasFatalFailure()) return;
  IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return shell_->split_host()->SplitPanes().size() == 2; }, 15000));
  const RECT right = PaneOnScreen(second_);
  const POINT grip{(right.left + right.right) / 2, right.top + 9};
  ASSERT_NO_FATAL_FAILURE(PressGrip(second_, grip));
  MoveTo(POINT{grip.x - 20, grip.y + 2});
  const RECT sidebar = shell_->hosts()->sidebar_host().SidebarRects().sidebar;
  POINT onSidebar{(sidebar.left + sidebar.right) / 2, (sidebar.top + sidebar.bottom) / 2};
  ClientToScreen(hwnd_, &onSidebar);
  MoveTo(onSidebar);
  ASSERT_TRUE(PumpUntil([&] { return view->IsDragActive(); }, 15000))
      << "no sidebar tab drag took the pane over";
  // Well below the last tab row and the new-tab row under it.
  RECT last{};
  for (const SidebarTabRow& row : view->TabRows()) {
    if (row.rect.bottom > row.rect.top) last = row.rect;
  }
  ASSERT_GT(last.bottom, last.top);
  POINT below{(last.left + last.right) / 2, last.bottom + 4 * (last.bottom - last.top)};
  ASSERT_LT(below.y, sidebar.bottom - (last.bottom - last.top)) << "no room below the rows";
  ClientToScreen(hwnd_, &below);
  MoveTo(POINT{below.x, below.y - 6});
  MoveTo(below);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return !view->IsDragActive(); }, 15000))
      << "the release left the sidebar's drag running";
  PumpUntil([&] { return engineTabs() == std::vector<TabId>{first_, third, second_}; }, 15000);
  EXPECT_EQ(engineTabs(), (std::vector<TabId>{first_, third, second_}))
      << "the pane's tab did not land below the last tab";
}

// In the performance layout the window's drag notch sits at the top centre of
// the page: a pane lying across it (the upper pane of a stacked split) offers
// no grip anywhere along its top edge, while the pane below it does.
TEST_F(CoordinatorSplitChipTest, APaneUnderTheDragNotchOffersNoGrip) {
  const auto* model = engine_->FindWindow(window_);
  ASSERT_TRUE(model && !model->splits.empty());
  const std::string id = model->splits[0].id;
  ASSERT_TRUE(engine_->UpdateSplit(window_, id.c_str(), "horizontal", -1.0));
  RECT top{}, bottom{};
  ASSERT_TRUE(PumpUntil([&] {
    top = PaneOnScreen(first_);
    bottom = PaneOnScreen(second_);
    return top.bottom <= bottom.top && top.right - top.left > 400 && top.bottom - top.top > 100 &&
           bottom.bottom - bottom.top > 100;
  }, 5000)) << "the engine stacked no panes";
  RECT upper = top, lower = bottom;
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&upper), 2);
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&lower), 2);
  IxoCaptionIsland& caption = shell_->hosts()->caption();
  ASSERT_TRUE(caption.NotchCovers(upper)) << "the notch does not lie over the upper pane";
  ASSERT_FALSE(caption.NotchCovers(lower));

  IxoPaneGrip& g = shell_->split_host()->grip();
  auto gripShown = [&] { return g.window() && IsWindowVisible(g.window()); };
  const POINT lowerEdge{(bottom.left + bottom.right) / 2, bottom.top + 9};
  const POINT upperEdges[] = {{(top.left + top.right) / 2, top.top + 9}, {top.left + 60, top.top + 9}};
  for (const POINT& edge : upperEdges) {
    MoveTo(lowerEdge);
    ASSERT_TRUE(PumpUntil([&] { return gripShown() && g.tab() == second_; }, 5000))
        << "no grip on the lower pane's top edge";
    MoveTo(edge);
    EXPECT_TRUE(PumpUntil([&] { return !gripShown(); }, 5000))
        << "a grip on the upper pane's top edge at x " << edge.x;
    EXPECT_NE(g.tab(), first_);
  }
  RECT window{};
  GetWindowRect(hwnd_, &window);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(
      window, ixo_test::ExeDir() + L"\\pane_grip_under_notch.png"));
}

// Signed out while a pane is being dragged: the window goes behind the gate,
// and the drag with it. Its grip, label and indicator leave the screen, the
// capture is given back, and the release that follows moves no pane.
TEST_F(CoordinatorSplitChipTest, ASignOutDuringAPaneDragEndsItWithNothingApplied) {
  WaitForPanes();
  const RECT left = PaneOnScreen(first_), right = PaneOnScreen(second_);
  const POINT grip{(left.left + left.right) / 2, left.top + 9};
  IxoPaneGrip& g = shell_->split_host()->grip();
  auto shown = [](HWND w) { return w && IsWindowVisible(w); };
  MoveTo(grip);
  ASSERT_TRUE(PumpUntil([&] { return shown(g.window()); }, 5000)) << "no grip on the pane's top edge";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousedown 1"));
  ASSERT_TRUE(PumpUntil([&] { return g.dragging(); }, 5000)) << "the press missed the grip";
  MoveTo(POINT{grip.x + 40, grip.y + 2});
  MoveTo(POINT{(right.left + right.right) / 2, grip.y + 4});
  ASSERT_TRUE(PumpUntil([&] { return shown(g.indicator()) && shown(g.label()); }, 5000))
      << "no drop indicator over the other pane";
  ASSERT_EQ(GetCapture(), g.window());

  coordinator_->SignOut();
  ASSERT_EQ(coordinator_->access_mode(), 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(hwnd_); }, 5000)) << "the window stayed out";
  EXPECT_TRUE(PumpUntil([&] {
    return !g.dragging() && !shown(g.window()) && !shown(g.label()) && !shown(g.indicator());
  }, 5000)) << "the drag kept its windows over the gate";
  EXPECT_FALSE(g.dragging());
  EXPECT_FALSE(shown(g.window()));
  EXPECT_FALSE(shown(g.label()));
  EXPECT_FALSE(shown(g.indicator()));
  EXPECT_NE(GetCapture(), g.window());
  EXPECT_EQ(g.tab(), 0);

  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(EnginePanes(), (std::vector<TabId>{first_, second_})) << "the release moved a pane";
}

// Signed out from inside the chip's menu loop, where an account event may
// arrive: the menu goes with the window behind the gate.
TEST_F(CoordinatorSplitChipTest, ASignOutWhileTheChipsMenuIsOpenClosesTheMenu) {
  g_sign_out_run = SignOutInsideMenuRun{};
  g_sign_out_run.coordinator = coordinator_;
  ClickChipMenuButton(&SignOutInsideTheMenu);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(PumpUntil([&] {
    return SignedOutAndMenuGone() && !shell_->split_host()->chip().menu_running();
  }, 20000)) << "the menu did not open and close";
  EXPECT_FALSE(g_sign_out_run.stayedOpen) << "the menu stayed open over the gate";
  EXPECT_FALSE(IsWindowVisible(hwnd_));
  EXPECT_FALSE(ChipShown());
  EXPECT_EQ(EnginePanes(), (std::vector<TabId>{first_, second_}));
}

// The Library, opened with its chord, dims the page below the toolbar band:
// the pane the resting pointer lies over is out of sight there and its chip
// leaves; on the pane's strip the band leaves in view, the chip shows again.
TEST_F(CoordinatorSplitChipTest, ThePartOfAPaneUnderTheLibraryKeepsNoChip) {
  WaitForPanes();
  if (HasFatalFailure()) return;
  const RECT pane = PaneOnScreen(second_);
  const POINT middle{(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2};
  const POINT band{middle.x, pane.top + 9};
  auto dimmed = [&](POINT screen) {
    ScreenToClient(hwnd_, &screen);
    return LibraryDimsRect(shell_, RECT{screen.x, screen.y, screen.x + 1, screen.y + 1});
  };
  MoveTo(middle);
  ASSERT_TRUE(PumpUntil([&] { return ChipShown(); }, 5000)) << "no chip on the hovered pane";

  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+l"));
  ASSERT_TRUE(PumpUntil([&] {
    HWND view = LibraryOverlayViewHwnd(shell_);
    return view && IsWindowVisible(view);
  }, 10000)) << "the chord opened no Library over the window";
  ASSERT_TRUE(dimmed(middle)) << "the Library leaves the pane's middle in view";
  ASSERT_FALSE(dimmed(band)) << "the Library dims the toolbar band";
  EXPECT_TRUE(PumpUntil([&] { return !ChipShown(); }, 5000))
      << "the chip stayed for the pointer on the Library";
  RECT window{};
  GetWindowRect(hwnd_, &window);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(
      window, ixo_test::ExeDir() + L"\\split_chip_under_library.png"));

  MoveTo(band);
  EXPECT_TRUE(PumpUntil([&] { return ChipShown(); }, 5000))
      << "no chip on the pane's strip the Library leaves in view";
  MoveTo(middle);
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  ASSERT_TRUE(PumpUntil([&] { return !IsLibraryOverlayOpen() && ClosingLibraryOverlays().empty(); },
                        10000)) << "Escape left the Library open";
  EXPECT_TRUE(PumpUntil([&] { return ChipShown(); }, 5000))
      << "no chip on the pane once the Library closed";
}

// A tab group's overview, opened by a real double click on its header in the
// sidebar, lies over the panes: the pointer resting on it over a pane keeps no
// chip for that pane, which comes back once Escape has closed the overview.
TEST_F(CoordinatorSplitChipTest, AGroupOverviewOverThePanesKeepsNoChip) {
  TabId third = 0, fourth = 0;
  engine_->OpenTab(&third, window_, "https://three.example/");
  engine_->OpenTab(&fourth, window_, "https://four.example/");
  ASSERT_GT(fourth, 0);
  ASSERT_TRUE(engine_->ActivateTab(window_, first_));
  std::string ids = "[";
  ids.append(std::to_string(third)).append(",").append(std::to_string(fourth)).append("]");
  ASSERT_NE(engine_->CreateTabGroup(window_, ids.c_str()), nullptr);
  IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !view->GroupHeaders().empty(); }, 5000))
      << "the sidebar lists no group";
  WaitForPanes();
  if (HasFatalFailure()) return;
  const RECT pane = PaneOnScreen(second_);
  const POINT middle{(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2};
  MoveTo(middle);
  ASSERT_TRUE(PumpUntil([&] { return ChipShown(); }, 5000)) << "no chip on the hovered pane";

  RECT header = view->GroupHeaders().front().rect;
  MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&header), 2);
  MoveTo(POINT{header.left + (header.right - header.left) * 2 / 3, (header.top + header.bottom) / 2});
  ASSERT_TRUE(ixo_test::RunXdotool(L"click --repeat 2 --delay 80 1"));
  ASSERT_TRUE(PumpUntil([&] {
    const IxoGroupOverview* overview = OpenGroupOverview();
    return overview && overview->shell() == shell_ && IsWindowVisible(overview->Hwnd());
  }, 5000)) << "the double click opened no overview";
  RECT over{};
  GetWindowRect(OpenGroupOverview()->Hwnd(), &over);
  ASSERT_TRUE(PtInRect(&over, middle)) << "the overview leaves the pane's middle in view";
  ASSERT_EQ(view->ActiveTabId(), first_) << "the overview changed the active tab";
  // Off the pane for the double click, the chip left.
  ASSERT_TRUE(PumpUntil([&] { return !ChipShown(); }, 5000)) << "the chip stayed off its pane";
  MoveTo(middle);
  ASSERT_TRUE(PumpUntil([&] {
    POINT at{};
    return GetCursorPos(&at) && at.x == middle.x && at.y == middle.y;
  }, 5000));
  // The split-hover timer's pass for the pointer resting there.
  shell_->UpdateSplitHover();
  EXPECT_FALSE(ChipShown()) << "the chip shows for the pointer on the overview";
  RECT window{};
  GetWindowRect(hwnd_, &window);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(
      window, ixo_test::ExeDir() + L"\\split_chip_under_group_overview.png"));

  SetFocus(OpenGroupOverview()->Hwnd());
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  ASSERT_TRUE(PumpUntil([] { return !IsGroupOverviewOpen(); }, 5000)) << "Escape kept the overview";
  EXPECT_TRUE(PumpUntil([&] { return ChipShown(); }, 5000))
      << "no chip on the pane once the overview closed";
}

// In the balanced layout the pages start below the toolbar band, so the
// Library's dimming reaches over the panes' top edges: the pointer resting on
// a pane's top edge, where its chip and grip showed, has neither until the
// Library closes.
TEST_F(CoordinatorSplitChipTest, InTheBalancedLayoutTheLibraryTakesThePanesChipAndGrip) {
  coordinator_->settings_controller().shell_preferences().SetLayoutMode(kIxoShellLayoutBalanced);
  ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutBalanced; }, 5000));
  RECT pane{};
  ASSERT_TRUE(PumpUntil([&] {
    pane = PaneOnScreen(second_);
    POINT top{pane.left, pane.top};
    ScreenToClient(hwnd_, &top);
    return pane.right - pane.left > 200 && top.y >= shell_->Scale(44);
  }, 5000)) << "the pages did not move below the toolbar band";
  const POINT edge{(pane.left + pane.right) / 2, pane.top + 9};
  IxoPaneGrip& g = shell_->split_host()->grip();
  auto gripShown = [&] { return g.window() && IsWindowVisible(g.window()); };
  auto both = [&] { return ChipShown() && gripShown() && g.tab() == second_; };
  MoveTo(edge);
  ASSERT_TRUE(PumpUntil(both, 5000)) << "no chip and grip on the pane's top edge";

  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+l"));
  ASSERT_TRUE(PumpUntil([&] {
    HWND view = LibraryOverlayViewHwnd(shell_);
    return view && IsWindowVisible(view);
  }, 10000)) << "the chord opened no Library over the window";
  POINT client = edge;
  ScreenToClient(hwnd_, &client);
  ASSERT_TRUE(LibraryDimsRect(shell_, RECT{client.x, client.y, client.x + 1, client.y + 1}))
      << "the Library leaves the pane's top edge in view";
  EXPECT_TRUE(PumpUntil([&] { return !ChipShown() && !gripShown(); }, 5000))
      << "the chip or the grip stayed over the Library";
  EXPECT_FALSE(ChipShown()) << "the chip shows over the Library";
  EXPECT_FALSE(gripShown()) << "the grip shows over the Library";
  RECT window{};
  GetWindowRect(hwnd_, &window);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(
      window, ixo_test::ExeDir() + L"\\split_grip_under_library.png"));

  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  ASSERT_TRUE(PumpUntil([&] { return !IsLibraryOverlayOpen() && ClosingLibraryOverlays().empty(); },
                        10000)) << "Escape left the Library open";
  EXPECT_TRUE(PumpUntil(both, 5000)) << "the chip and grip did not come back for the pointer";
}

TEST_F(CoordinatorSplitChipTest, TheChipOfAPaneUnderSettingsStaysUnderSettings) {
  // The pointer on the second pane: its chip shows at the pane's top right.
  RECT pane{};
  ASSERT_TRUE(PumpUntil([&] {
    pane = PaneOnScreen(second_);
    return pane.right - pane.left > 200 && pane.bottom - pane.top > 300;
  }, 5000)) << "the engine laid out no split";
  MoveTo(POINT{(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2});
  ASSERT_TRUE(PumpUntil([&] { return ChipShown(); }, 5000)) << "no chip on the hovered pane";
  RECT chip{};
  GetWindowRect(Chip(), &chip);

  // Settings, opened with its chord, over the chip's corner of the pane; the
  // middle of the pane's top edge stays uncovered.
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+comma"));
  HWND settings = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    settings = coordinator_->services().settings_window().Handle();
    return settings && IsWindowVisible(settings) && GetForegroundWindow() == settings;
  }, 10000)) << "the chord opened no Settings window in front";
  SetWindowPos(settings, nullptr, chip.left - 12, chip.top - 12, 800, 420,
               SWP_NOZORDER | SWP_NOACTIVATE);
  RECT over{};
  GetWindowRect(settings, &over);
  const POINT edge{(pane.left + pane.right) / 2, pane.top + 6};
  ASSERT_TRUE(over.left <= chip.left && over.top <= chip.top && over.bottom >= chip.bottom);
  ASSERT_LT(over.left, pane.right);
  ASSERT_GT(over.left, edge.x + 20) << "Settings covers the pane's top edge";

  // The pointer on Settings, where the pane lies beneath: the pane is not
  // hovered, and the chip goes.
  MoveTo(POINT{(chip.left + chip.right) / 2, (chip.top + chip.bottom) / 2});
  EXPECT_TRUE(PumpUntil([&] { return !ChipShown(); }, 5000))
      << "the chip stayed for a pane under Settings";
  const std::wstring dir = ixo_test::ExeDir() + L"\\";
  const std::wstring covered = dir + L"split_chip_place_under_settings.png";
  ASSERT_TRUE(PumpUntil([&] { return ixo_test::SaveXScreenAreaPng(chip, covered); }, 3000));

  // The pointer on the pane's uncovered top edge: the pass that shows the
  // pane's grip there leaves the chip's place to Settings, which keeps its text.
  MoveTo(edge);
  HWND grip = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    grip = shell_->split_host()->grip().window();
    return grip && IsWindowVisible(grip);
  }, 5000)) << "no grip on the pane's top edge";
  EXPECT_FALSE(ChipShown()) << "the chip shows where Settings lies over the pane";
  const POINT middle{(chip.left + chip.right) / 2, (chip.top + chip.bottom) / 2};
  EXPECT_EQ(GetAncestor(WindowFromPoint(middle), GA_ROOT), settings)
      << "the chip lies over Settings";
  const std::wstring shown = dir + L"split_chip_under_settings.png";
  ASSERT_TRUE(ixo_test::SaveXScreenAreaPng(chip, shown));
  EXPECT_TRUE(SamePicture(covered, shown)) << "the X server shows the chip over Settings";
  RECT both{};
  UnionRect(&both, &over, &pane);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(both, dir + L"split_chip_and_settings.png"));

  // Settings moved off the pane: the chip shows for the pointer again.
  SetWindowPos(settings, nullptr, pane.right + 40, over.top, 0, 0,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
  MoveTo(POINT{(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2});
  EXPECT_TRUE(PumpUntil([&] { return ChipShown(); }, 5000)) << "no chip once the pane is clear";
}

}  // namespace
}  // namespace ixo_client
