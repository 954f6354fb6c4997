// The sidebar of the product's own shell window, made by the built-in
// coordinator over the stand-in engine, painted as a person sees it: tabs
// playing and muted show their speakers and a real click mutes; a split of
// three panes shows its remove-pane buttons under the real pointer with Alt
// held; in the top-bar strip a collapsed group shows its mosaic and the tabs
// and pinned items that do not fit their overflow buttons, and the strip's
// pinned items open from their tiles and that button's menu; and an empty
// pinned grid shows its hint while a tab is dragged over it, an open folder
// the dragged tab would land in its outline; the surface badge
// of a tab row or pinned tile lights up only under the pointer; the clear-tabs
// button lights at once under a pointer that arrives on it; a tab made
// active as pinned rows come stays in the tab list's view; the keyboard ring
// is drawn around the strip's overflow buttons; the rows a Space switch slides
// away keep their open bars, their badges in the window's colours, and the
// leaving row at the hot place stays lit, a row cut at the upper region's top
// still cut; the Space root row stays lit while the pointer is on its folder
// preview; a pinned row hidden below the upper region shows in the room a
// drag that opens the grid makes under it; the active pinned tile is
// outlined on a light look only, active rows on both; the rows the layout verb
// reads list a split of three's panes and, under Alt, its buttons; a new tab
// page's row is titled incognito only in an incognito Space; the drop target
// the layout verb reads follows a real tab drag.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/ixo_popup_watch.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_shown_whole.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_animator.h"
#include "ixo_appearance.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_engine_window_cache.h"
#include "ixo_folder_preview_window.h"
#include "ixo_frame_clock.h"
#include "ixo_i18n.h"
#include "ixo_keyboard_hook.h"
#include "ixo_local_store.h"
#include "ixo_menu.h"
#include "ixo_reader_bridge.h"
#include "ixo_shell_hover.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_sidebar_geometry.h"
#include "ixo_sidebar_test_waits.h"
#include "ixo_sidebar_view_probe.h"
#include "ixo_space_kinds.h"
#include "ixo_space_manager.h"
#include "ixo_spaces_strip.h"
#include "ixo_surface_service.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;

bool Visible(const RECT& r) { return r.right > r.left && r.bottom > r.top; }
POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
std::wstring At(POINT screen) {
  return std::to_wstring(screen.x) + L" " + std::to_wstring(screen.y);
}
bool PumpUntil(const std::function<bool()>& done, ULONGLONG ms) {
  return ixo_test::PumpMessagesUntil(done, static_cast<int>(ms));
}
uint32_t Opaque(COLORREF c) {
  return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// The frame clock's time held by the test: animations move only when the
// test ticks them.
class HeldFrameClock {
 public:
  HeldFrameClock() { IxoFrameClock::SetTimeSourceForTesting(&Now); }
  ~HeldFrameClock() { IxoFrameClock::SetTimeSourceForTesting(nullptr); }
  HeldFrameClock(const HeldFrameClock&) = delete;
  HeldFrameClock& operator=(const HeldFrameClock&) = delete;
  void TickAt(double ms) { IxoAnimator::Current().Tick(kStart + ms); }

 private:
  static constexpr double kStart = 5000.0;
  static double Now() { return kStart; }
};

class IxoCoordinatorSidebarPaintTest : public ::testing::Test {
 protected:
  // The horizontal strip with four more tabs, the first of them active.
  void OpenStripTabs(std::vector<TabId>* tabs) {
    shell_->SetLayoutMode(kIxoShellLayoutComfortable);
    for (int i = 0; i < 4; ++i) {
      tabs->push_back(OpenTab("https://t" + std::to_string(i) + ".example/"));
    }
    ASSERT_TRUE(engine_->ActivateTab(window_, (*tabs)[0]));
    Sync();
  }
  // A real drag of the strip tab under `press`, 20 px left and then along
  // its line to `x`, the button still held.
  void DragAlongStrip(POINT press, int x) {
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(press))));
    ASSERT_TRUE(PumpUntilPointerRests(Hwnd(), OnScreen(press))) << "the pointer is on the tab";
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousedown 1"));
    ASSERT_TRUE(PumpUntilButtonDown()) << "the press is handled";
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(POINT{press.x - 20, press.y}))));
    ASSERT_TRUE(PumpUntilPointerRests(Hwnd(), OnScreen(POINT{press.x - 20, press.y})));
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(POINT{x, press.y}))));
    ASSERT_TRUE(PumpUntil([&] { return View().IsDragActive(); }, 10000)) << "the drag starts";
    ASSERT_TRUE(PumpUntilPointerRests(Hwnd(), OnScreen(POINT{x, press.y})))
        << "the drag follows the pointer";
    ASSERT_TRUE(View().IsDragActive());
  }
  // A real press on the tab row at `press` and a move 14 px up, the button
  // still held, until the drag has started.
  void StartRowDrag(POINT press) {
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(press))));
    ASSERT_TRUE(PumpUntilPointerRests(Hwnd(), OnScreen(press))) << "the pointer is on the row";
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousedown 1"));
    ASSERT_TRUE(PumpUntilButtonDown()) << "the press is handled";
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(POINT{press.x, press.y - 14}))));
    ASSERT_TRUE(PumpUntil([&] { return View().IsDragActive(); }, 10000)) << "the drag starts";
  }
  // The held button let go; the release handled.
  void ReleaseDrag() {
    ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
    ASSERT_TRUE(PumpUntil([&] { return !View().HasDragSession(); }, 3000));
    ASSERT_TRUE(PumpUntilButtonUp() && PumpUntilPainted(Hwnd())) << "the release is drawn";
  }
  void SetUp() override {
    ASSERT_TRUE(built_.started());
    IxoSpaceManager* manager = coordinator_->services().space_manager().manager();
    ASSERT_NE(manager, nullptr);
    IxoSpace work;
    work.name = "Work";
    work.profileId = "Profile 2";
    space_ = manager->AddRestoredSpace(work);
    ASSERT_FALSE(space_.empty());
    window_ = engine_->OpenWindowForTesting(ixo_framework::kUser, "Profile 2", "First",
                                            "https://first.example/");
    ASSERT_GT(window_, 0);
    ASSERT_TRUE(PumpUntil([&] { return coordinator_->shell_table().FindByKey(window_) != nullptr; },
                          10000))
        << "the shell window opens";
    shell_ = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window_));
    ASSERT_NE(shell_, nullptr);
    ASSERT_NE(shell_->hosts()->sidebar_view(), nullptr);
    SetWindowPos(Hwnd(), HWND_TOP, 20, 20, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(Hwnd());
    ASSERT_TRUE(PumpUntilShownInFront(Hwnd())) << "the shell window is shown in front";
    ASSERT_TRUE(PumpUntilPainted(Hwnd()));
    // The real keyboard hook: a held Alt reaches the shell as a person's does.
    ASSERT_TRUE(keys_.Install(&coordinator_->windows(),
                              coordinator_->preferences()));
  }
  void TearDown() override {
    // A test that stopped mid-drag leaves no button held for the next.
    ixo_test::RunXdotool(L"mouseup 1");
    EXPECT_TRUE(PumpUntilButtonUp()) << "the button is let go";
    keys_.Uninstall();
  }
  IxoSidebarViewAccess& View() { return *shell_->hosts()->sidebar_view(); }
  HWND Hwnd() { return shell_->window_handle(); }
  TabId OpenTab(const std::string& url) {
    TabId tab = 0;
    engine_->OpenTab(&tab, window_, url.c_str());
    return tab;
  }
  // The engine's state reaches the sidebar as after the engine's own events.
  void Sync() {
    ASSERT_TRUE(PumpUntilPainted(Hwnd())) << "the engine's events are handled";
    coordinator_->window_cache().Refresh(engine_, window_);
    shell_->InvalidateModel();
    ASSERT_TRUE(PumpUntilPainted(Hwnd())) << "the sidebar shows the engine's state";
    InvalidateRect(Hwnd(), nullptr, FALSE);
    UpdateWindow(Hwnd());
    ASSERT_TRUE(PumpUntilPainted(Hwnd())) << "the sidebar is drawn";
  }
  // A tab made active with 24 more opened after it, the sidebar showing them.
  void OpenActiveTabAmongMany(TabId* active, int* row) {
    *active = OpenTab("https://active.example/");
    for (int i = 0; i < 24; ++i) OpenTab("https://filler" + std::to_string(i) + ".example/");
    ASSERT_TRUE(engine_->ActivateTab(window_, *active));
    Sync();
    *row = RowOf(*active);
    ASSERT_GE(*row, 0);
  }
  int RowOf(TabId tab) {
    const auto& rows = View().TabRows();
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!rows[i].panes.empty() && rows[i].panes[0].tabId == tab) return static_cast<int>(i);
    }
    return -1;
  }
  RECT OnScreen(RECT r) {
    POINT a{r.left, r.top};
    POINT b{r.right, r.bottom};
    ClientToScreen(Hwnd(), &a);
    ClientToScreen(Hwnd(), &b);
    return RECT{a.x, a.y, b.x, b.y};
  }
  POINT OnScreen(POINT p) {
    ClientToScreen(Hwnd(), &p);
    return p;
  }
  COLORREF ScreenPixel(POINT client) {
    const POINT p = OnScreen(client);
    HDC dc = GetDC(nullptr);
    const COLORREF c = GetPixel(dc, p.x, p.y);
    ReleaseDC(nullptr, dc);
    return c;
  }
  // Whether a 2 x 2 block of exactly this colour lies in the client box:
  // a drawn mark, not the anti-aliased edge of a letter.
  bool SolidIn(const RECT& client, COLORREF colour) {
    const RECT r = OnScreen(client);
    HDC dc = GetDC(nullptr);
    bool found = false;
    for (int y = r.top; y + 1 < r.bottom && !found; ++y) {
      for (int x = r.left; x + 1 < r.right && !found; ++x) {
        found = GetPixel(dc, x, y) == colour && GetPixel(dc, x + 1, y) == colour &&
                GetPixel(dc, x, y + 1) == colour && GetPixel(dc, x + 1, y + 1) == colour;
      }
    }
    ReleaseDC(nullptr, dc);
    return found;
  }
  // Whether some pixel of the client box is nearer `ink` than the box's
  // top-left pixel, its background, by more than half the way.
  bool InkIn(const RECT& client, COLORREF ink) {
    const RECT r = OnScreen(client);
    HDC dc = GetDC(nullptr);
    const COLORREF back = GetPixel(dc, r.left, r.top);
    auto distance = [](COLORREF a, COLORREF b) {
      return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
             std::abs(GetBValue(a) - GetBValue(b));
    };
    bool found = false;
    for (int y = r.top; y < r.bottom && !found; ++y) {
      for (int x = r.left; x < r.right && !found; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        found = distance(c, ink) * 2 < distance(back, ink);
      }
    }
    ReleaseDC(nullptr, dc);
    return found;
  }
  std::wstring Shot(const wchar_t* name) {
    EXPECT_TRUE(PumpUntilPainted(Hwnd())) << "the window is drawn before the screenshot";
    RECT area{};
    GetWindowRect(Hwnd(), &area);
    const std::wstring path = ixo_test::ExeDir() + L"\\" + name;
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, path));
    return path;
  }
  IxoPalette Palette() { return shell_->hosts()->sidebar_host().Palette(); }
  // The window slid to a new incognito Space, the slide held at its start by
  // the caller's frame clock.
  void SlideToIncognitoSpace() {
    IxoSpacesStrip* strip = shell_->hosts()->strip();
    ASSERT_NE(strip, nullptr);
    coordinator_->windows().OpenIncognitoSpace(shell_->shell_id());
    ASSERT_TRUE(PumpUntil(
        [&] { return IsIncognitoSpaceId(shell_->CurrentSpaceId()) && strip->swapStart() != 0; },
        10000))
        << "the window slides to an incognito Space";
  }
  // The pointer over the page, so nothing of the sidebar is hot. The window
  // learns that the pointer left only when its leave message comes, which
  // under Wine is a while after the pointer rests on the page.
  void RestOnThePage() {
    const POINT page = Middle(shell_->content_rect());
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(page))));
    ASSERT_TRUE(PumpUntilPointerRests(Hwnd(), OnScreen(page)));
    ASSERT_TRUE(PumpUntil(
        [&] { return shell_->hosts()->HighlightedElementKind() == kHoverNone; }, 10000))
        << "the window knows the pointer left the sidebar";
    ASSERT_TRUE(PumpUntilPainted(Hwnd())) << "the sidebar is drawn with nothing hot";
  }
  // The whole window drawn again while the held slide is under way.
  void RepaintMidSlide() {
    InvalidateRect(Hwnd(), nullptr, FALSE);
    UpdateWindow(Hwnd());
    ASSERT_TRUE(PumpUntilPainted(Hwnd()));
    ASSERT_NE(shell_->hosts()->strip()->swapStart(), 0u) << "the slide is still under way";
  }
  int Dpi() { return static_cast<int>(GetDpiForWindow(Hwnd())); }
  // The real pointer on the first pane of the split of three in `splitRow`,
  // then Alt held: each pane shows its remove-pane button.
  void HoldAltOverSplit(int splitRow, RECT* firstPane, std::vector<RECT>* boxes) {
    const RECT row = View().TabRows()[splitRow].rect;
    *firstPane = RECT{row.left, row.top, row.left + (row.right - row.left) / 3, row.bottom};
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(Middle(*firstPane)))));
    ASSERT_TRUE(PumpUntilPointerRests(Hwnd(), OnScreen(Middle(*firstPane))))
        << "the pointer is over the split";
    ASSERT_TRUE(ixo_test::RunXdotool(L"keydown alt"));
    PumpUntil(
        [&] {
          *boxes = SidebarRemovePaneBoxes(&View(), splitRow, Dpi());
          return !boxes->empty();
        },
        3000);
    ASSERT_EQ(boxes->size(), 3u) << "the Alt hover shows the remove-pane buttons";
  }
  void Pin(const std::string& title, int index) {
    NewPinnedRow row;
    row.guid = "pin-" + title;
    row.url = "https://" + title + ".example/";
    row.title = title;
    row.profileId = "Profile 2";
    row.spaceId = space_;
    row.index = index;
    ASSERT_FALSE(coordinator_->local_store().CreatePinnedRow(row).empty());
  }
  // The pinned items' overflow button once the view shows it; empty when it
  // never does.
  RECT AwaitPinnedOverflowButton() {
    RECT button{};
    PumpUntil(
        [&] {
          button = SidebarOverflowButton(&View(), /*pinned=*/true);
          return Visible(button);
        },
        10000);
    return button;
  }

  // The test rig's preference passes the sign-in gate.
  BuiltInCoordinator built_{[](const std::wstring& dir) {
    ixo_test::WriteFileBytes(dir + L"\\IxoPreferences.json", R"({"schema":1,"skipOnboarding":true})");
  }};
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_engine::IxoStandInFramework* engine_ = &built_.engine();
  std::string space_;
  ixo_framework::WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
  IxoBuiltInKeyboardHook keys_;
};

TEST_F(IxoCoordinatorSidebarPaintTest, SpeakersAndRemovePaneButtonsAreDrawnWhereTheyAct) {
  const TabId music = OpenTab("https://music.example/");
  const TabId quiet = OpenTab("https://quiet.example/");
  const TabId left = OpenTab("https://l.example/");
  const TabId middle = OpenTab("https://m.example/");
  const TabId right = OpenTab("https://r.example/");
  ASSERT_TRUE(engine_->SetTabAudibleForTesting(window_, music, true));
  ASSERT_TRUE(engine_->SetTabAudibleForTesting(window_, quiet, true));
  ASSERT_TRUE(engine_->SetTabMuted(window_, quiet, true));
  const char* made = engine_->CreateSplit(window_, left, middle, "vertical");
  ASSERT_NE(made, nullptr);
  const std::string split = made;
  ASSERT_TRUE(engine_->AddTabToSplit(window_, split.c_str(), right, 2));
  Sync();
  const int musicRow = RowOf(music);
  const int quietRow = RowOf(quiet);
  const int splitRow = RowOf(left);
  ASSERT_GE(musicRow, 0);
  ASSERT_GE(quietRow, 0);
  ASSERT_GE(splitRow, 0);
  ASSERT_EQ(View().TabRows()[splitRow].panes.size(), 3u) << "one row of three panes";
  const RECT playing = SidebarMuteBox(&View(), musicRow, 0);
  const RECT muted = SidebarMuteBox(&View(), quietRow, 0);
  ASSERT_TRUE(Visible(playing)) << "the engine reports the tab audible";
  ASSERT_TRUE(Visible(muted));
  // The pointer away from the rows: nothing is hot.
  RECT client{};
  GetClientRect(Hwnd(), &client);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(POINT{client.right - 40, client.bottom - 40}))));
  ASSERT_TRUE(PumpUntilPointerRests(Hwnd(), OnScreen(POINT{client.right - 40, client.bottom - 40})));
  ASSERT_TRUE(PumpUntil([&] { return shell_->hosts()->HighlightedElementKind() == kHoverNone; },
                        10000))
      << "nothing is hot";
  Shot(L"sidebar_paint_audio_split.png");
  const IxoPalette palette = Palette();
  EXPECT_TRUE(SolidIn(playing, palette.textSecondary)) << "the playing tab's speaker";
  EXPECT_TRUE(SolidIn(muted, palette.textSecondary)) << "the muted tab's crossed speaker";

  // A real click on the speaker mutes the tab.
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(Middle(playing))) + L" click 1"));
  const auto* model = engine_->FindWindow(window_);
  ASSERT_TRUE(PumpUntil(
      [&] {
        for (const auto& tab : model->tabs) {
          if (tab.id == music) return tab.muted;
        }
        return false;
      },
      3000))
      << "the click on the drawn speaker reached its press";

  // Over the split with Alt held each pane offers to leave the split; the
  // one under the pointer is filled.
  RECT firstPane{};
  std::vector<RECT> boxes;
  ASSERT_NO_FATAL_FAILURE(HoldAltOverSplit(splitRow, &firstPane, &boxes));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(Middle(boxes[1])))));
  ASSERT_TRUE(PumpUntilPointerRests(Hwnd(), OnScreen(Middle(boxes[1]))));
  ASSERT_TRUE(PumpUntil(
      [&] { return ScreenPixel({boxes[1].left + 2, Middle(boxes[1]).y}) == Palette().pressed; },
      10000))
      << "the button under the pointer is drawn filled";
  Shot(L"sidebar_paint_split_remove_panes.png");
  const COLORREF hovered = ScreenPixel({boxes[1].left + 2, Middle(boxes[1]).y});
  const COLORREF other = ScreenPixel({boxes[0].left + 2, Middle(boxes[0]).y});
  // A lone Alt released would open the window menu's keyboard mode: Escape
  // leaves it, as a person would.
  ASSERT_TRUE(ixo_test::RunXdotool(L"keyup alt key Escape"));
  ASSERT_TRUE(PumpUntil([&] { return SidebarRemovePaneBoxes(&View(), splitRow, Dpi()).empty(); },
                        10000))
      << "the released Alt hides the remove-pane buttons";
  EXPECT_EQ(hovered, palette.pressed) << "the button under the pointer is filled";
  EXPECT_NE(other, palette.pressed);
}

TEST_F(IxoCoordinatorSidebarPaintTest, StripShowsACollapsedGroupsMosaicAndItsOverflowButtons) {
  shell_->SetLayoutMode(kIxoShellLayoutComfortable);
  for (int i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(Pin("pin" + std::to_string(i), i));
  const COLORREF colours[3] = {RGB(220, 40, 40), RGB(40, 160, 60), RGB(40, 80, 220)};
  std::vector<TabId> members;
  for (int i = 0; i < 7; ++i) {
    members.push_back(OpenTab("https://member" + std::to_string(i) + ".example/"));
    if (i < 3) {
      ASSERT_TRUE(engine_->SetTabFaviconForTesting(
          window_, members.back(), 16, 16, std::vector<uint32_t>(256, Opaque(colours[i]))));
    }
  }
  // The tab after the group is active: the strip shows the group's chip.
  const TabId next = OpenTab("https://next.example/");
  for (int i = 0; i < 30; ++i) OpenTab("https://more" + std::to_string(i) + ".example/");
  ASSERT_TRUE(engine_->ActivateTab(window_, next));
  std::string ids = "[";
  for (TabId tab : members) ids += (ids.size() > 1 ? "," : "") + std::to_string(tab);
  ids += "]";
  const char* token = engine_->CreateTabGroup(window_, ids.c_str());
  ASSERT_NE(token, nullptr);
  const std::string group = token;
  ASSERT_TRUE(engine_->SetTabGroupTitle(window_, group.c_str(), "Research"));
  ASSERT_TRUE(engine_->SetTabGroupCollapsed(window_, group.c_str(), true));
  Sync();
  const RECT mosaic = SidebarChipMosaic(&View(), group);
  const RECT tabsOverflow = SidebarOverflowButton(&View(), /*pinned=*/false);
  ASSERT_TRUE(Visible(mosaic)) << "the collapsed group's chip shows its mosaic";
  ASSERT_TRUE(Visible(tabsOverflow)) << "forty tabs overflow the strip";
  Shot(L"sidebar_paint_strip_mosaic.png");
  const int s = MulDiv(10, Dpi(), 96);
  const MosaicRects cells = MosaicQuadrants(mosaic.left, mosaic.top, s, MulDiv(2, Dpi(), 96),
                                            MulDiv(3, Dpi(), 96));
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(ScreenPixel(Middle(cells.quadrant[k])), colours[k]) << "member " << k << "'s icon";
  }
  const IxoPalette palette = Palette();
  EXPECT_NE(ScreenPixel({cells.quadrant[3].left, cells.quadrant[3].top}),
            ScreenPixel(Middle(cells.quadrant[0])));
  EXPECT_TRUE(InkIn(tabsOverflow, palette.text)) << "the tabs' overflow button";

  // Twenty more pinned items leave no room: the rest wait behind a button.
  for (int i = 4; i < 24; ++i) ASSERT_NO_FATAL_FAILURE(Pin("pin" + std::to_string(i), i));
  Sync();
  const RECT pinnedOverflow = AwaitPinnedOverflowButton();
  ASSERT_TRUE(Visible(pinnedOverflow)) << "twenty-four pinned items overflow theirs";
  Shot(L"sidebar_paint_strip_pinned_overflow.png");
  EXPECT_TRUE(InkIn(pinnedOverflow, palette.text)) << "the pinned items' overflow button";
}

// The pinned items of the top band's strip, with real clicks: a tile opens
// its item in a tab of its own; one the strip has no room for is picked from
// the overflow button's menu and opens the same way, and picked again once
// another tab is in front it brings that tab back.
TEST_F(IxoCoordinatorSidebarPaintTest, TheStripsPinnedItemsOpenFromTheirTilesAndTheOverflowMenu) {
  shell_->SetLayoutMode(kIxoShellLayoutComfortable);
  for (int i = 0; i < 24; ++i) ASSERT_NO_FATAL_FAILURE(Pin("pin" + std::to_string(i), i));
  Sync();
  ASSERT_TRUE(Visible(AwaitPinnedOverflowButton())) << "twenty-four pinned items overflow the strip";
  // The window's tabs showing `url`, and the one in front.
  auto tabsAt = [&](const std::string& url, TabId* active) {
    std::vector<TabId> tabs;
    ixo_framework::WindowSnapshot snapshot;
    if (!GetEngineWindowSnapshot(engine_, window_, &snapshot)) return tabs;
    for (const auto& tab : snapshot.tabs) {
      if (tab.url == url) tabs.push_back(tab.tab_id);
      if (tab.active && active) *active = tab.tab_id;
    }
    return tabs;
  };
  // Until one tab shows `url`, in front: its id, else 0.
  auto openedInFront = [&](const std::string& url) {
    TabId opened = 0;
    PumpUntil(
        [&] {
          TabId active = 0;
          const std::vector<TabId> tabs = tabsAt(url, &active);
          opened = tabs.size() == 1 && tabs[0] == active ? active : 0;
          return opened != 0;
        },
        10000);
    return opened;
  };

  ASSERT_FALSE(View().PinnedTiles().empty());
  ASSERT_EQ(View().PinnedTiles()[0].title, L"pin0");
  const RECT first = View().PinnedTiles()[0].rect;
  ASSERT_TRUE(Visible(first));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(Middle(first))) + L" click 1"));
  EXPECT_NE(openedInFront("https://pin0.example/"), 0) << "the tile's item opens in front";
  Sync();

  std::vector<std::wstring> hidden;
  for (const SidebarItemRow& tile : View().PinnedTiles()) {
    if (tile.position >= View().VisiblePinnedCount()) hidden.push_back(tile.title);
  }
  ASSERT_FALSE(hidden.empty()) << "some pinned items wait behind the button";
  const std::wstring picked = hidden.back();
  const std::string url = "https://" + WideToUtf8(picked) + ".example/";
  // A real click on the overflow button, then on the entry of `picked` in
  // its menu; `labels` gets the menu's entries.
  auto pick = [&](std::vector<std::wstring>* labels) {
    const RECT button = SidebarOverflowButton(&View(), /*pinned=*/true);
    if (!Visible(button)) return false;
    bool clicked = false;
    ixo_test::PopupWatch watch(6000);
    watch.onOpen = [&](HWND popup) {
      HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
      int index = -1;
      for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
        const MenuItemData* item = MenuItemDataAt(menu, i);
        labels->push_back(item ? item->label : std::wstring());
        if (labels->back() == picked) index = i;
      }
      if (index >= 0) clicked = ixo_test::MoveOntoMenuEntry(menu, index, L"click 1");
      if (!clicked) EndMenu();
    };
    if (!ixo_test::RunXdotool(L"mousemove " + At(OnScreen(Middle(button))) + L" click 1")) {
      return false;
    }
    PumpUntil([&] { return watch.openings() > 0 && !watch.open(); }, 6000);
    return clicked;
  };

  std::vector<std::wstring> labels;
  ASSERT_TRUE(pick(&labels)) << "the menu offers the pinned item";
  ASSERT_TRUE(ixo_test::WaitForMenusClosed());
  EXPECT_EQ(labels, hidden) << "one entry per pinned item the strip does not show, in order";
  const TabId opened = openedInFront(url);
  ASSERT_NE(opened, 0) << "the picked item opens in a tab of its own, in front";
  Sync();
  // The menu flies out as a card of its own over the window.
  ASSERT_TRUE(ixo_test::WaitUntilShownWhole(Hwnd(), 10000)) << "the menu's card has landed";
  Shot(L"sidebar_pinned_overflow_picked.png");

  const TabId other = OpenTab("https://other.example/");
  ASSERT_TRUE(engine_->ActivateTab(window_, other));
  Sync();
  labels.clear();
  ASSERT_TRUE(pick(&labels)) << "the menu offers the pinned item again";
  TabId active = 0;
  EXPECT_TRUE(PumpUntil(
      [&] {
        active = 0;
        return tabsAt(url, &active) == std::vector<TabId>{opened} && active == opened;
      },
      10000))
      << "the item's own tab comes back to the front, and no second one opens";
}

// A real click on the pinned items' overflow button while its menu is open
// closes the menu and does not open it again; a click once the press that
// closed it is past opens it.
TEST_F(IxoCoordinatorSidebarPaintTest, TheClickThatClosesThePinnedOverflowMenuDoesNotReopenIt) {
  shell_->SetLayoutMode(kIxoShellLayoutComfortable);
  for (int i = 0; i < 24; ++i) ASSERT_NO_FATAL_FAILURE(Pin("pin" + std::to_string(i), i));
  Sync();
  const RECT button = AwaitPinnedOverflowButton();
  ASSERT_TRUE(Visible(button)) << "twenty-four pinned items overflow the strip";
  const std::wstring onButton = At(OnScreen(Middle(button)));
  IxoShellWindowMenus* menus = shell_->menus();
  ASSERT_NE(menus, nullptr);
  const int shown = menus->menus_shown();
  {
    // A menu opened again stays up until the watch gives up on it.
    ixo_test::PopupWatch watch(8000);
    bool reclicked = false;
    watch.onOpen = [&](HWND) { reclicked = ixo_test::RunXdotool(L"click 1"); };
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + onButton + L" click 1"));
    EXPECT_TRUE(PumpUntil(
        [&] {
          return watch.openings() >= 1 && !watch.open() && !shell_->hosts()->press_guard().armed;
        },
        10000))
        << "the menu opened and the press that closed it met the guard";
    ASSERT_TRUE(reclicked);
  }
  ASSERT_TRUE(ixo_test::WaitForMenusClosed());
  EXPECT_EQ(menus->menus_shown(), shown + 1) << "the closing click opened the menu again";
  // Past the guard's window a click opens the menu again.
  const DWORD closedAt = shell_->hosts()->press_guard().closedAt;
  ASSERT_TRUE(PumpUntil(
      [&] { return GetTickCount() - closedAt > MenuDismissGuard::kWindowMs; }, 1000));
  ixo_test::PopupWatch again(8000);
  again.onOpen = [](HWND) { EndMenu(); };
  ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
  EXPECT_TRUE(PumpUntil([&] { return again.openings() == 1 && !again.open(); }, 8000))
      << "a later click opens the menu";
  EXPECT_EQ(menus->menus_shown(), shown + 2);
}

TEST_F(IxoCoordinatorSidebarPaintTest, EmptyPinnedGridShowsItsHintWhileATabIsDragged) {
  const TabId dragged = OpenTab("https://dragged.example/");
  OpenTab("https://other.example/");
  Sync();
  const int row = RowOf(dragged);
  ASSERT_GE(row, 0);
  ASSERT_TRUE(View().PinnedTiles().empty());
  const RECT from = View().TabRows()[row].rect;
  const POINT press = Middle(from);
  ASSERT_NO_FATAL_FAILURE(StartRowDrag(press));
  ASSERT_TRUE(PumpUntilPointerRests(Hwnd(), OnScreen(POINT{press.x, press.y - 14})));
  ASSERT_TRUE(View().IsDragActive());
  // The empty grid has no height; it lies where the saved areas begin, at
  // the top of the bookmarks' drop area the drag opened. Up above it the grid
  // opens for the drop, and the pointer moves into it.
  const IxoSidebarRects at = shell_->hosts()->sidebar_host().SidebarRects();
  ASSERT_TRUE(Visible(at.band)) << "the empty bookmarks open as a drop area at once";
  ASSERT_TRUE(ixo_test::RunXdotool(
      L"mousemove " + At(OnScreen(POINT{at.sidebar.left + 60, at.band.bottom + 10})) +
      L" mousemove " + At(OnScreen(POINT{at.sidebar.left + 60, at.band.top - 6}))));
  RECT grid{};
  ASSERT_TRUE(PumpUntil(
      [&] {
        grid = shell_->hosts()->sidebar_host().SidebarRects().pinnedGrid;
        return grid.bottom - grid.top > MulDiv(20, Dpi(), 96);
      },
      3000))
      << "the empty pinned grid is shown while dragging";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(Middle(grid)))));
  ASSERT_TRUE(PumpUntilPointerRests(Hwnd(), OnScreen(Middle(grid))));
  ASSERT_TRUE(PumpUntil(
      [&] {
        const RECT now = shell_->hosts()->sidebar_host().SidebarRects().pinnedGrid;
        return ScreenPixel({now.left + MulDiv(24, Dpi(), 96), now.top + MulDiv(12, Dpi(), 96)}) ==
               Palette().pressed;
      },
      10000))
      << "the hint is drawn lit under the pointer";
  grid = shell_->hosts()->sidebar_host().SidebarRects().pinnedGrid;
  Shot(L"sidebar_paint_pinned_hint.png");
  const IxoPalette palette = Palette();
  const COLORREF inside =
      ScreenPixel({grid.left + MulDiv(24, Dpi(), 96), grid.top + MulDiv(12, Dpi(), 96)});
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  ASSERT_TRUE(PumpUntil([&] { return !View().IsDragActive(); }, 10000)) << "Escape ends the drag";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(PumpUntilButtonUp() && PumpUntilPainted(Hwnd())) << "the release is handled";
  EXPECT_EQ(inside, palette.pressed) << "the hint lights up while the drop would pin";
  EXPECT_TRUE(View().PinnedTiles().empty()) << "Escape dropped nothing";
}

// A tab dragged between two bookmarks of an open folder lands in that folder:
// the folder and its open contents are outlined while the button is held.
TEST_F(IxoCoordinatorSidebarPaintTest, AnOpenFolderATabWouldLandInIsOutlinedDuringTheDrag) {
  SidebarModelHost& marks = coordinator_->sidebar_model_host();
  const std::string folder = marks.AddBookmarkToSpace(space_, "", "Trips", "", true);
  ASSERT_FALSE(folder.empty());
  ASSERT_FALSE(marks.AddBookmarkToSpace(space_, folder, "Maps", "https://maps.test/", false).empty());
  ASSERT_FALSE(
      marks.AddBookmarkToSpace(space_, folder, "Hotel", "https://hotel.test/", false).empty());
  ASSERT_FALSE(marks.AddBookmarkToSpace(space_, "", "After", "https://after.test/", false).empty());
  const TabId dragged = OpenTab("https://dragged.example/");
  const auto& rows = View().BookmarkRows();
  ASSERT_TRUE(PumpUntil(
      [&] {
        Sync();
        return rows.size() == 2 && rows[0].folder;
      },
      10000))
      << "the sidebar lists the closed folder and the row after it";
  // A real click opens the folder.
  const POINT onFolder = Middle(rows[0].rect);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(onFolder)) + L" click 1"));
  ASSERT_TRUE(PumpUntil(
      [&] {
        Sync();
        return rows.size() == 4;
      },
      10000))
      << "the folder opens to show its two bookmarks";
  const RECT folderRow = rows[0].rect;
  const RECT maps = rows[1].rect;
  const int row = RowOf(dragged);
  ASSERT_GE(row, 0);
  ASSERT_NO_FATAL_FAILURE(StartRowDrag(Middle(View().TabRows()[row].rect)));
  // The lower half of the folder's first bookmark: the tab would land after it, in the folder.
  const POINT between{maps.left + MulDiv(60, Dpi(), 96), maps.bottom - MulDiv(6, Dpi(), 96)};
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(between))));
  ASSERT_TRUE(PumpUntilPointerRests(Hwnd(), OnScreen(between)));
  ASSERT_TRUE(View().IsDragActive());
  // The outline's right edge beside the folder row, which the drop leaves in place.
  const POINT edge{folderRow.right - 1, Middle(folderRow).y};
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(edge) == Palette().accent; }, 10000))
      << "the folder the tab would land in is outlined";
  EXPECT_EQ(ScreenPixel({folderRow.right - MulDiv(3, Dpi(), 96), Middle(folderRow).y}),
            Palette().pressed)
      << "and filled";
  Shot(L"sidebar_paint_drop_folder.png");
  ReleaseDrag();
}

TEST_F(IxoCoordinatorSidebarPaintTest, ActiveTabArrowSlidesInWhenTheWheelScrollsTheTabAway) {
  TabId active = 0;
  int row = -1;
  ASSERT_NO_FATAL_FAILURE(OpenActiveTabAmongMany(&active, &row));
  ASSERT_TRUE(Visible(View().TabRows()[row].rect)) << "the active tab is in view";
  EXPECT_EQ(SidebarArrowShownEdge(&View()), 0);
  const RECT sidebar = shell_->hosts()->sidebar_host().SidebarRects().sidebar;
  const POINT inList{(sidebar.left + sidebar.right) / 2, View().TabRows()[row].rect.bottom + 80};
  HeldFrameClock clock;
  // The real wheel scrolls the list down until the active tab is above it.
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(inList)) + L" click --repeat 12 5"));
  ASSERT_TRUE(PumpUntil([&] { return SidebarArrowShownEdge(&View()) != 0; }, 3000))
      << "the arrow appears for the tab scrolled out of view";
  EXPECT_EQ(SidebarArrowShownEdge(&View()), -1) << "it points up";
  EXPECT_EQ(SidebarArrowProgress(&View()), 0.0) << "it starts out of view";
  clock.TickAt(100);
  EXPECT_DOUBLE_EQ(SidebarArrowProgress(&View()), 0.75) << "half its time in, eased out";
  clock.TickAt(200);
  EXPECT_EQ(SidebarArrowProgress(&View()), 1.0);
  // The pointer off the arrow, so it is drawn as it rests.
  RECT client{};
  GetClientRect(Hwnd(), &client);
  ASSERT_TRUE(ixo_test::RunXdotool(
      L"mousemove " + At(OnScreen(POINT{client.right - 40, client.bottom - 40}))));
  ASSERT_TRUE(PumpUntilPointerRests(Hwnd(), OnScreen(POINT{client.right - 40, client.bottom - 40})));
  Shot(L"sidebar_paint_active_arrow.png");
  const RECT arrow = View().ActiveArrowRect();
  ASSERT_TRUE(Visible(arrow));
  const POINT mid = Middle(arrow);
  EXPECT_EQ(ScreenPixel({mid.x, mid.y - MulDiv(9, Dpi(), 96)}), Palette().ink)
      << "the round button in ink";

  // Back up, the arrow slides out, drawn for its edge until it is gone.
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(inList)) + L" click --repeat 12 4"));
  ASSERT_TRUE(PumpUntil([&] { return !Visible(View().ActiveArrowRect()); }, 3000));
  EXPECT_EQ(SidebarArrowShownEdge(&View()), -1);
  clock.TickAt(200);
  EXPECT_EQ(SidebarArrowShownEdge(&View()), 0);
  EXPECT_EQ(SidebarArrowProgress(&View()), 0.0);
}

// A tab dragged with the real pointer and held over a closed folder, or over
// a collapsed group's header, opens that folder or group while the button is
// still down; Escape then ends the drag with nothing dropped.
enum class HeldOver { kClosedFolder, kCollapsedGroup };

class IxoCoordinatorSidebarHoverOpenTest
    : public IxoCoordinatorSidebarPaintTest,
      public ::testing::WithParamInterface<HeldOver> {};

TEST_P(IxoCoordinatorSidebarHoverOpenTest, HoldingADraggedTabOverItOpensIt) {
  const TabId dragged = OpenTab("https://dragged.example/");
  std::function<RECT()> target;
  std::function<bool()> opened;
  if (GetParam() == HeldOver::kClosedFolder) {
    SidebarModelHost& marks = coordinator_->sidebar_model_host();
    const std::string folder = marks.AddBookmarkToSpace(space_, "", "Trips", "", true);
    ASSERT_FALSE(folder.empty());
    ASSERT_FALSE(
        marks.AddBookmarkToSpace(space_, folder, "Hotel", "https://hotel.test/", false).empty());
    target = [this, folder] {
      for (const SidebarItemRow& row : View().BookmarkRows()) {
        if (row.itemId == folder) return row.rect;
      }
      return RECT{};
    };
    opened = [this] {
      for (const SidebarItemRow& row : View().BookmarkRows()) {
        if (row.title == L"Hotel" && Visible(row.rect)) return true;
      }
      return false;
    };
  } else {
    const TabId grouped = OpenTab("https://grouped.example/");
    ASSERT_TRUE(engine_->GroupTab(window_, grouped));
    const std::string token = engine_->FindWindow(window_)->groups.back().token;
    ASSERT_TRUE(engine_->SetTabGroupCollapsed(window_, token.c_str(), true));
    target = [this, token] {
      for (const SidebarGroupHeaderInfo& header : View().GroupHeaders()) {
        if (header.groupId == token) return header.rect;
      }
      return RECT{};
    };
    opened = [this, token] {
      for (const auto& group : engine_->FindWindow(window_)->groups) {
        if (group.token == token) return !group.collapsed;
      }
      return false;
    };
  }
  ASSERT_TRUE(PumpUntil(
      [&] {
        Sync();
        return Visible(target());
      },
      10000))
      << "the sidebar shows the closed folder or collapsed group";
  ASSERT_FALSE(opened());
  const int row = RowOf(dragged);
  ASSERT_GE(row, 0);
  ASSERT_NO_FATAL_FAILURE(StartRowDrag(Middle(View().TabRows()[row].rect)));
  // Between the upper third and the middle of a folder's row a drop would go
  // into the folder; anywhere on a group's header.
  const RECT over = target();
  const POINT held{over.left + MulDiv(60, Dpi(), 96), over.top + (over.bottom - over.top) * 2 / 5};
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(held))));
  ASSERT_TRUE(PumpUntilPointerRests(Hwnd(), OnScreen(held)));
  EXPECT_TRUE(ixo_test::WaitForState(
      [&] {
        Sync();
        return opened();
      },
      "the held-over folder or group to open"));
  EXPECT_TRUE(View().IsDragActive()) << "opening ended the drag";
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  ASSERT_TRUE(PumpUntil([&] { return !View().IsDragActive(); }, 3000)) << "Escape ends the drag";
  ReleaseDrag();
}

INSTANTIATE_TEST_SUITE_P(Targets, IxoCoordinatorSidebarHoverOpenTest,
                         ::testing::Values(HeldOver::kClosedFolder, HeldOver::kCollapsedGroup),
                         [](const ::testing::TestParamInfo<HeldOver>& info) {
                           return std::string(info.param == HeldOver::kClosedFolder
                                                  ? "ClosedFolder"
                                                  : "CollapsedGroup");
                         });

// While a row is dragged the tab list shows no active-tab arrow: a pass that
// runs during the drag takes it away, and the first pass after the drag
// brings it back.
TEST_F(IxoCoordinatorSidebarPaintTest, ADragTakesTheActiveTabArrowAwayUntilItEnds) {
  TabId active = 0;
  int row = -1;
  ASSERT_NO_FATAL_FAILURE(OpenActiveTabAmongMany(&active, &row));
  const RECT sidebar = shell_->hosts()->sidebar_host().SidebarRects().sidebar;
  const POINT inList{(sidebar.left + sidebar.right) / 2, View().TabRows()[row].rect.bottom + 80};
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(inList)) + L" click --repeat 12 5"));
  ASSERT_TRUE(PumpUntil([&] { return Visible(View().ActiveArrowRect()); }, 3000))
      << "the arrow shows for the tab scrolled out of view";
  // A row in the middle of the list, away from its scrolling edges.
  const RECT list = shell_->hosts()->sidebar_host().SidebarRects().sidebar;
  const int middle = (View().ActiveArrowRect().bottom + list.bottom) / 2;
  int pressed = -1;
  for (size_t i = 0; i < View().TabRows().size(); ++i) {
    const RECT& r = View().TabRows()[i].rect;
    if (Visible(r) && r.top <= middle && middle < r.bottom) pressed = static_cast<int>(i);
  }
  ASSERT_GE(pressed, 0) << "no row in the middle of the list";
  ASSERT_NO_FATAL_FAILURE(StartRowDrag(Middle(View().TabRows()[pressed].rect)));
  shell_->InvalidateModel();
  ASSERT_TRUE(PumpUntilPainted(Hwnd()));
  EXPECT_TRUE(PumpUntil([&] { return !Visible(View().ActiveArrowRect()); }, 3000))
      << "the arrow stayed during the drag";
  EXPECT_TRUE(View().IsDragActive());
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  ASSERT_TRUE(PumpUntil([&] { return !View().IsDragActive(); }, 3000)) << "Escape ends the drag";
  ReleaseDrag();
  Sync();
  EXPECT_TRUE(PumpUntil([&] { return Visible(View().ActiveArrowRect()); }, 3000))
      << "the arrow did not come back after the drag";
}

// Pinned rows that come in the same pass as a newly active tab move the tab
// list down: the tab is still brought into the list's view, not left below it.
TEST_F(IxoCoordinatorSidebarPaintTest, ATabActiveAsPinnedRowsComeStaysInView) {
  const TabId first = OpenTab("https://first-tab.example/");
  for (int i = 0; i < 24; ++i) OpenTab("https://filler" + std::to_string(i) + ".example/");
  const TabId last = OpenTab("https://last-tab.example/");
  ASSERT_TRUE(engine_->ActivateTab(window_, first));
  Sync();
  ASSERT_GE(RowOf(first), 0);
  ASSERT_TRUE(Visible(View().TabRows()[RowOf(first)].rect)) << "the first tab is in view";
  const int topBefore = shell_->hosts()->sidebar_host().SidebarRects().tabsTop;

  ASSERT_TRUE(engine_->ActivateTab(window_, last));
  for (int i = 0; i < 8; ++i) ASSERT_NO_FATAL_FAILURE(Pin("pin" + std::to_string(i), i));
  Sync();
  const IxoSidebarRects rects = shell_->hosts()->sidebar_host().SidebarRects();
  ASSERT_GT(rects.tabsTop, topBefore) << "the pinned rows push the tab list down";
  const int row = RowOf(last);
  ASSERT_GE(row, 0);
  const RECT shown = View().TabRows()[row].rect;
  Shot(L"sidebar_paint_active_under_new_pins.png");
  EXPECT_TRUE(Visible(shown) && shown.top >= rects.tabsTop && shown.bottom <= rects.tabsLimit)
      << "the active tab's row " << shown.top << "-" << shown.bottom << " in the list "
      << rects.tabsTop << "-" << rects.tabsLimit;
  EXPECT_EQ(SidebarArrowShownEdge(&View()), 0) << "no arrow points at it";
}

TEST_F(IxoCoordinatorSidebarPaintTest, RealStripDropGlidesTheTabFromWhereItWasLetGo) {
  std::vector<TabId> tabs;
  ASSERT_NO_FATAL_FAILURE(OpenStripTabs(&tabs));
  const int from = RowOf(tabs[3]);
  const int to = RowOf(tabs[1]);
  ASSERT_GE(from, 0);
  ASSERT_GE(to, 0);
  const RECT source = View().TabRows()[from].rect;
  const RECT target = View().TabRows()[to].rect;
  const POINT press = Middle(source);
  ASSERT_NO_FATAL_FAILURE(DragAlongStrip(press, target.left + 10));
  HeldFrameClock clock;
  ASSERT_NO_FATAL_FAILURE(ReleaseDrag());
  const RECT gliding = SidebarLandingCell(&View());
  ASSERT_TRUE(Visible(gliding)) << "the dropped tab glides into place";
  const double start = SidebarLandingOffset(&View());
  // Held at its middle, let go 10 px into the target: its picture's left
  // edge lay half a tab left of the cell it lands in.
  EXPECT_LT(start, -1.0) << "it was let go left of its new cell";
  Sync();
  const int now = RowOf(tabs[3]);
  ASSERT_GE(now, 0);
  EXPECT_LT(now, from) << "the drop moved the tab left";
  EXPECT_TRUE(EqualRect(&gliding, &View().TabRows()[now].rect))
      << "it glides into the cell it has after the move";
  clock.TickAt(90);
  EXPECT_DOUBLE_EQ(SidebarLandingOffset(&View()), start / 2);
  InvalidateRect(Hwnd(), nullptr, FALSE);
  UpdateWindow(Hwnd());
  Shot(L"sidebar_paint_strip_landing.png");
  clock.TickAt(180);
  EXPECT_FALSE(Visible(SidebarLandingCell(&View())));
  EXPECT_EQ(SidebarLandingOffset(&View()), 0.0);
}

// A second strip drop ends the first one's glide at once, even when the
// second tab is let go where it already was and nothing glides for it.
TEST_F(IxoCoordinatorSidebarPaintTest, ASecondStripDropEndsTheFirstGlideAtOnce) {
  std::vector<TabId> tabs;
  ASSERT_NO_FATAL_FAILURE(OpenStripTabs(&tabs));
  ASSERT_GE(RowOf(tabs[3]), 0);
  ASSERT_GE(RowOf(tabs[1]), 0);
  const RECT target = View().TabRows()[RowOf(tabs[1])].rect;
  ASSERT_NO_FATAL_FAILURE(
      DragAlongStrip(Middle(View().TabRows()[RowOf(tabs[3])].rect), target.left + 10));
  HeldFrameClock clock;
  ASSERT_NO_FATAL_FAILURE(ReleaseDrag());
  ASSERT_TRUE(Visible(SidebarLandingCell(&View()))) << "the first drop glides";
  Sync();
  std::vector<std::string> order;
  for (const auto& t : engine_->FindWindow(window_)->tabs) order.push_back(t.url);

  // The last tab now: taken 20 px left and let go where it was pressed.
  const int last = RowOf(tabs[2]);
  ASSERT_GE(last, 0);
  const POINT press = Middle(View().TabRows()[last].rect);
  ASSERT_NO_FATAL_FAILURE(DragAlongStrip(press, press.x));
  ASSERT_NO_FATAL_FAILURE(ReleaseDrag());
  std::vector<std::string> after;
  for (const auto& t : engine_->FindWindow(window_)->tabs) after.push_back(t.url);
  EXPECT_EQ(after, order) << "the second tab stayed where it was";
  EXPECT_FALSE(Visible(SidebarLandingCell(&View()))) << "the first glide went on";
  EXPECT_EQ(SidebarLandingOffset(&View()), 0.0);
}

// The strip's two overflow buttons light up under the real pointer, one at a
// time, and go back to rest when it leaves.
TEST_F(IxoCoordinatorSidebarPaintTest, StripOverflowButtonsLightUpUnderThePointer) {
  shell_->SetLayoutMode(kIxoShellLayoutComfortable);
  for (int i = 0; i < 24; ++i) ASSERT_NO_FATAL_FAILURE(Pin("pin" + std::to_string(i), i));
  for (int i = 0; i < 40; ++i) OpenTab("https://many" + std::to_string(i) + ".example/");
  Sync();
  const struct {
    bool pinned;
    int index;
    const wchar_t* shot;
  } buttons[] = {
      {true, 23, L"sidebar_paint_pinned_overflow_hover.png"},
      {false, 21, L"sidebar_paint_strip_overflow_hover.png"},
  };
  RECT rects[2]{};
  for (int k = 0; k < 2; ++k) {
    rects[k] = SidebarOverflowButton(&View(), buttons[k].pinned);
    ASSERT_TRUE(Visible(rects[k])) << "button " << buttons[k].index << " is laid out";
  }
  // A point of the button's tile away from its glyph and its round corners.
  auto tilePoint = [](const RECT& r) { return POINT{(r.left + r.right) / 2, r.top + 2}; };
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const POINT away{client.right - 40, client.bottom - 40};
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(away))));
  ASSERT_TRUE(PumpUntilPointerRests(Hwnd(), OnScreen(away)));
  ASSERT_TRUE(PumpUntil([&] { return shell_->hosts()->HighlightedElementKind() == kHoverNone; },
                        10000))
      << "nothing is hot";
  const COLORREF hover = Palette().hover;
  for (const RECT& r : rects) ASSERT_NE(ScreenPixel(tilePoint(r)), hover) << "at rest";
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(Middle(rects[k])))));
    ASSERT_TRUE(PumpUntil(
        [&] {
          return shell_->hosts()->HighlightedElementKind() == kHoverChromeButton &&
                 shell_->hosts()->HighlightedElementIndex() == buttons[k].index;
        },
        3000))
        << "button " << buttons[k].index << " is the hover target";
    Shot(buttons[k].shot);
    EXPECT_EQ(ScreenPixel(tilePoint(rects[k])), hover) << "button " << buttons[k].index;
    EXPECT_NE(ScreenPixel(tilePoint(rects[1 - k])), hover) << "only the one under the pointer";
  }
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(away))));
  ASSERT_TRUE(PumpUntil([&] { return shell_->hosts()->HighlightedElementKind() == kHoverNone; },
                        3000));
  ASSERT_TRUE(PumpUntilPainted(Hwnd())) << "the rest is drawn";
  for (const RECT& r : rects) EXPECT_NE(ScreenPixel(tilePoint(r)), hover) << "back at rest";
}

// The keyboard ring reaches the strip's two overflow buttons and is drawn
// around the one it is on, not around the other.
TEST_F(IxoCoordinatorSidebarPaintTest, TheKeyboardRingIsDrawnAroundAnOverflowButton) {
  shell_->SetLayoutMode(kIxoShellLayoutComfortable);
  for (int i = 0; i < 24; ++i) ASSERT_NO_FATAL_FAILURE(Pin("pin" + std::to_string(i), i));
  for (int i = 0; i < 40; ++i) OpenTab("https://many" + std::to_string(i) + ".example/");
  Sync();
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const POINT away{client.right - 40, client.bottom - 40};
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(away))));
  ASSERT_TRUE(PumpUntilPointerRests(Hwnd(), OnScreen(away)));
  for (int press = 0; press < 3 && !View().HasKeyboardFocus(); ++press) {
    const HWND before = GetFocus();
    ASSERT_TRUE(ixo_test::RunXdotool(L"key F6"));
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() != before || View().HasKeyboardFocus(); }, 3000))
        << "F6 moved no focus";
  }
  ASSERT_TRUE(View().HasKeyboardFocus()) << "F6 never reached the sidebar";
  // Where the ring's top edge runs: the middle of the button's top line.
  auto topEdge = [](const RECT& r) {
    const int x = (r.left + r.right) / 2;
    return RECT{x - 6, r.top - 1, x + 6, r.top + 3};
  };
  const struct {
    bool pinned;
    const wchar_t* start;
    const wchar_t* step;
    const wchar_t* shot;
  } cases[] = {
      {true, L"Home", L"Right", L"sidebar_paint_pinned_overflow_ring.png"},
      {false, L"End", L"Left", L"sidebar_paint_strip_overflow_ring.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shot);
    const RECT button = SidebarOverflowButton(&View(), c.pinned);
    const RECT other = SidebarOverflowButton(&View(), !c.pinned);
    ASSERT_TRUE(Visible(button) && Visible(other)) << "both buttons are laid out";
    auto onButton = [&] {
      POINT at{};
      return View().FocusedRowAnchor(&at) && PtInRect(&button, at);
    };
    POINT before{-1, -1};
    View().FocusedRowAnchor(&before);
    ASSERT_TRUE(ixo_test::RunXdotool(std::wstring(L"key ") + c.start));
    ASSERT_TRUE(PumpUntil(
        [&] {
          POINT at{};
          return View().FocusedRowAnchor(&at) && (at.x != before.x || at.y != before.y);
        },
        3000) || onButton())
        << c.start << " moved no ring";
    for (int step = 0; step < 60 && !onButton(); ++step) {
      POINT from{};
      ASSERT_TRUE(View().FocusedRowAnchor(&from));
      ASSERT_TRUE(ixo_test::RunXdotool(std::wstring(L"key ") + c.step));
      ASSERT_TRUE(PumpUntil(
          [&] {
            POINT at{};
            return View().FocusedRowAnchor(&at) && (at.x != from.x || at.y != from.y);
          },
          3000))
          << c.step << " moved no ring";
    }
    ASSERT_TRUE(onButton()) << "the ring reached the button";
    EXPECT_TRUE(PumpUntil([&] { return SolidIn(topEdge(button), Palette().accent); }, 3000))
        << "the ring is drawn around the button";
    Shot(c.shot);
    EXPECT_FALSE(SolidIn(topEdge(other), Palette().accent)) << "and not around the other";
  }
}

// The two buttons of the tab list, each lit only under the real pointer: the
// clear-tabs button on the separator takes the hover fill, the show-active-tab
// button over the list keeps its own look and leaves the clear-tabs button
// plain.
TEST_F(IxoCoordinatorSidebarPaintTest, TheClearTabsButtonLightsUpOnlyUnderThePointer) {
  TabId active = 0;
  int row = -1;
  ASSERT_NO_FATAL_FAILURE(OpenActiveTabAmongMany(&active, &row));
  const RECT sidebar = shell_->hosts()->sidebar_host().SidebarRects().sidebar;
  const POINT inList{(sidebar.left + sidebar.right) / 2, View().TabRows()[row].rect.bottom + 80};
  {
    HeldFrameClock clock;
    ASSERT_TRUE(
        ixo_test::RunXdotool(L"mousemove " + At(OnScreen(inList)) + L" click --repeat 12 5"));
    ASSERT_TRUE(PumpUntil([&] { return SidebarArrowShownEdge(&View()) != 0; }, 3000))
        << "the active tab went out of view";
    clock.TickAt(200);
  }
  const RECT arrow = View().ActiveArrowRect();
  ASSERT_TRUE(Visible(arrow));
  const COLORREF hover = Palette().hover;
  auto fillPoint = [&](const RECT& r) {
    return POINT{r.left + MulDiv(3, Dpi(), 96), (r.top + r.bottom) / 2};
  };
  auto hoverIs = [&](int kind) {
    return PumpUntil([&] { return shell_->hosts()->HighlightedElementKind() == kind; }, 3000);
  };

  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(Middle(arrow)))));
  ASSERT_TRUE(hoverIs(kHoverActiveArrow)) << "the arrow is the hover target";
  const RECT clear = View().ClearTabsRect();
  ASSERT_TRUE(Visible(clear)) << "with the pointer in the sidebar the clear-tabs button shows";
  // The whole sidebar drawn afresh for the arrow under the pointer.
  InvalidateRect(Hwnd(), nullptr, FALSE);
  ASSERT_TRUE(PumpUntilPainted(Hwnd())) << "the sidebar is drawn afresh";
  UpdateWindow(Hwnd());
  Shot(L"sidebar_paint_active_arrow_hover.png");
  EXPECT_NE(ScreenPixel(fillPoint(clear)), hover) << "the arrow under the pointer, not this";
  EXPECT_EQ(ScreenPixel({Middle(arrow).x, Middle(arrow).y - MulDiv(9, Dpi(), 96)}),
            Palette().ink)
      << "the arrow keeps its ink circle";

  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(Middle(clear)))));
  ASSERT_TRUE(hoverIs(kHoverClearTabs)) << "the clear-tabs button is the hover target";
  InvalidateRect(Hwnd(), nullptr, FALSE);
  ASSERT_TRUE(PumpUntilPainted(Hwnd())) << "the sidebar is drawn afresh";
  UpdateWindow(Hwnd());
  Shot(L"sidebar_paint_clear_tabs_hover.png");
  EXPECT_EQ(ScreenPixel(fillPoint(View().ClearTabsRect())), hover) << "lit under the pointer";
}

// A pointer that comes from the page onto the clear-tabs button's place in
// one move finds the button there: it shows for the pointer in the sidebar
// before the hover is looked for, so it is hot and lit at once, without a
// second move.
TEST_F(IxoCoordinatorSidebarPaintTest, APointerArrivingOnTheClearTabsButtonLightsItAtOnce) {
  for (int i = 0; i < 3; ++i) OpenTab("https://clear" + std::to_string(i) + ".example/");
  Sync();
  ASSERT_GE(View().TabRows().size(), 3u);
  const POINT onRow = Middle(View().TabRows()[0].rect);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(onRow))));
  ASSERT_TRUE(PumpUntilPointerRests(Hwnd(), OnScreen(onRow)));
  ASSERT_TRUE(PumpUntil([&] { return Visible(View().ClearTabsRect()); }, 3000))
      << "with the pointer in the sidebar the clear-tabs button shows";
  const RECT clear = View().ClearTabsRect();
  RestOnThePage();
  ASSERT_FALSE(Visible(View().ClearTabsRect())) << "with the pointer on the page it goes";

  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(Middle(clear)))));
  ASSERT_TRUE(PumpUntilPointerRests(Hwnd(), OnScreen(Middle(clear))));
  ASSERT_TRUE(PumpUntil([&] { return Visible(View().ClearTabsRect()); }, 3000))
      << "the button shows again";
  EXPECT_TRUE(PumpUntil(
      [&] { return shell_->hosts()->HighlightedElementKind() == kHoverClearTabs; }, 3000))
      << "the button under the pointer is the hover target after the one move";
  ASSERT_TRUE(PumpUntilPainted(Hwnd())) << "the sidebar is drawn";
  Shot(L"sidebar_paint_clear_tabs_arrived.png");
  const POINT fill{clear.left + MulDiv(3, Dpi(), 96), (clear.top + clear.bottom) / 2};
  EXPECT_EQ(ScreenPixel(fill), Palette().hover) << "and drawn lit";
}

// The active tab joining a split of the engine changes the window's look
// (its page-themed state) at the next refresh, and leaving it changes it back.
TEST_F(IxoCoordinatorSidebarPaintTest, TheWindowLookFollowsTheActiveTabInASplit) {
  const TabId left = OpenTab("https://left.example/");
  const TabId right = OpenTab("https://right.example/");
  ASSERT_TRUE(engine_->ActivateTab(window_, left));
  Sync();
  EXPECT_FALSE(shell_->page_themed()) << "a single tab";
  const char* made = engine_->CreateSplit(window_, left, right, "vertical");
  ASSERT_NE(made, nullptr);
  const std::string split = made;
  ASSERT_FALSE(split.empty());
  Sync();
  EXPECT_TRUE(shell_->page_themed()) << "the active tab is in a split";
  Shot(L"sidebar_paint_split_look.png");
  ASSERT_TRUE(engine_->ActivateTab(window_, OpenTab("https://alone.example/")));
  Sync();
  EXPECT_FALSE(shell_->page_themed()) << "the active tab is alone again";
}

// A tab row, a pinned tile or a bookmark row whose tab has a side surface
// shows the surface's badge where the close button would be; under the
// pointer the badge lights up and offers to close the surface, elsewhere on
// the item it stays plain.
TEST_F(IxoCoordinatorSidebarPaintTest, ASurfaceBadgeLightsUpOnlyUnderThePointer) {
  // The one item of a list, clicked open in a tab: its tab, or 0.
  const auto clickOpen = [&](const std::vector<SidebarItemRow>& items) -> TabId {
    if (!PumpUntil(
            [&] {
              Sync();
              return items.size() == 1;
            },
            10000)) {
      return 0;
    }
    const RECT item = items[0].rect;
    if (!ixo_test::RunXdotool(L"mousemove " + At(OnScreen(Middle(item))) + L" click 1")) return 0;
    PumpUntil(
        [&] {
          Sync();
          return items.size() == 1 && items[0].tabId > 0;
        },
        10000);
    return items.size() == 1 ? items[0].tabId : 0;
  };
  ASSERT_FALSE(coordinator_->sidebar_model_host()
                   .AddPinnedToSpace(space_, "Badge", "https://badge.example/")
                   .empty());
  const TabId pinnedTab = clickOpen(View().PinnedTiles());
  ASSERT_GT(pinnedTab, 0) << "the click opened the pinned item in a tab";
  struct Case {
    const char* name;
    int kind;
    int badgeDip;
  };
  const Case cases[] = {{"tab row", kSidebarElementTabRow, 20},
                        {"pinned tile", kSidebarElementPinnedTile, 18},
                        {"bookmark row", kSidebarElementBookmarkRow, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TabId tab = pinnedTab;
    int index = 0;
    if (c.kind == kSidebarElementTabRow) {
      tab = OpenTab("https://row.example/");
      Sync();
      index = RowOf(tab);
      ASSERT_GE(index, 0);
    } else if (c.kind == kSidebarElementBookmarkRow) {
      ASSERT_FALSE(coordinator_->sidebar_model_host()
                       .AddBookmarkToSpace(space_, "", "Mark", "https://mark.example/", false)
                       .empty());
      tab = clickOpen(View().BookmarkRows());
      ASSERT_GT(tab, 0) << "the click opened the bookmark in a tab";
    }
    const ixo_framework::WindowId reader = engine_->OpenSurfaceWindowForTesting(
        ixo_framework::kReaderPanel, window_, tab, "Reader",
        "chrome-extension://" + std::string(kCompanionExtensionId) +
            "/reader.html#tab=" + std::to_string(tab));
    ASSERT_GT(reader, 0);
    ASSERT_TRUE(PumpUntil(
        [&] {
          return coordinator_->services().surfaces().SurfaceKindsByTab(window_).count(tab) == 1;
        },
        10000))
        << "the reader is known as the tab's side surface";
    RECT badge{};
    ASSERT_TRUE(PumpUntil(
        [&] {
          Sync();
          badge = SidebarSurfaceBadge(&View(), c.kind, index);
          return Visible(badge);
        },
        10000))
        << "the item shows the reader's badge";
    const RECT item = View().ElementRect(c.kind, index);
    // Inside the badge's square, clear of its glyph; and the item's left part.
    const int side = MulDiv(c.badgeDip, Dpi(), 96);
    const POINT fill{(badge.left + badge.right - side) / 2 + MulDiv(3, Dpi(), 96),
                     Middle(badge).y};
    const POINT away{item.left + MulDiv(8, Dpi(), 96), Middle(item).y};
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(away))));
    ASSERT_TRUE(PumpUntilPointerRests(Hwnd(), OnScreen(away))) << "the pointer is on the item";
    ASSERT_TRUE(
        PumpUntil([&] { return shell_->hosts()->HighlightedElementKind() == c.kind; }, 10000))
        << "the item is hot";
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(fill) == Palette().card; }, 10000))
        << "away from the badge it is drawn plain";
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(Middle(badge)))));
    ASSERT_TRUE(PumpUntilPointerRests(Hwnd(), OnScreen(Middle(badge))));
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(fill) == Palette().pressed; }, 10000))
        << "the badge under the pointer is drawn lit";
    Shot(c.kind == kSidebarElementTabRow       ? L"sidebar_paint_row_badge_hovered.png"
         : c.kind == kSidebarElementPinnedTile ? L"sidebar_paint_tile_badge_hovered.png"
                                               : L"sidebar_paint_bookmark_badge_hovered.png");
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(away))));
    ASSERT_TRUE(PumpUntilPointerRests(Hwnd(), OnScreen(away)));
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(fill) == Palette().card; }, 10000))
        << "the pointer gone from the badge, it is plain again";
  }
  EXPECT_NE(Palette().card, Palette().pressed);
}

// The collapsed Space root row under the pointer opens its folder preview;
// with the pointer gone onto the preview the row that anchors it stays lit,
// as a folder row anchoring its preview does.
TEST_F(IxoCoordinatorSidebarPaintTest, TheSpaceRootStaysLitWhileThePointerIsOnItsPreview) {
  ASSERT_FALSE(coordinator_->sidebar_model_host()
                   .AddBookmarkToSpace(space_, "", "Hotel", "https://hotel.test/", false)
                   .empty());
  coordinator_->preferences().SetBookmarkRootCollapsed(space_, true);
  ASSERT_TRUE(PumpUntil(
      [&] {
        Sync();
        return View().HasRootRow() && View().BookmarkRows().empty() &&
               Visible(View().RootRowRect());
      },
      10000))
      << "the sidebar shows the collapsed Space root row";
  SetForegroundWindow(Hwnd());
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == Hwnd(); }, 10000));
  const RECT root = View().RootRowRect();
  // Beside the chevron, inside the row's fill clear of its rounded corners.
  const POINT fill{root.left + MulDiv(3, Dpi(), 96), Middle(root).y};
  // Two steps: a pointer already resting at the point would send no move.
  const POINT on{root.left + MulDiv(60, Dpi(), 96), Middle(root).y};
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(POINT{on.x - 10, on.y}))));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(on))));
  FolderPreviewController* preview = nullptr;
  ASSERT_TRUE(PumpUntil(
      [&] {
        preview = shell_->hosts()->folder_preview();
        return preview && preview->IsOpen() && !preview->open()->HitRects().empty();
      },
      10000))
      << "the root row's preview opens";
  ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(fill) == Palette().hover; }, 10000))
      << "the root row under the pointer is lit";
  RECT card{};
  GetWindowRect(preview->open()->Hwnd(), &card);
  const POINT onCard = Middle(card);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(onCard)));
  ASSERT_TRUE(PumpUntil(
      [&] {
        return shell_->hosts()->hover().kind == kHoverNone && preview->IsOpen() &&
               NothingLeftToPaint(Hwnd());
      },
      10000))
      << "the pointer rests on the open preview, off the window";
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(fill) == Palette().hover; }, 10000))
      << "the root row anchoring the open preview is drawn lit";
  EXPECT_EQ(shell_->hosts()->HighlightedElementKind(), kSidebarElementRootRow);
  RECT area{};
  GetWindowRect(Hwnd(), &area);
  UnionRect(&area, &area, &card);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
      area, nullptr, ixo_test::ExeDir() + L"\\sidebar_paint_root_preview_hot.png"));
  EXPECT_NE(Palette().hover, Palette().background);
}

// While the sidebar slides from one Space to another, the rows leaving are
// drawn in their own Space's colours but their surface badges, like every
// badge, in the colours of the Space the window now shows; an open pinned
// tile keeps its open bar as it leaves.
TEST_F(IxoCoordinatorSidebarPaintTest, TheLeavingRowsBadgesTakeTheWindowsColoursInASwitch) {
  coordinator_->preferences().SetShowOpenTabIndicators(true);
  ASSERT_FALSE(coordinator_->sidebar_model_host()
                   .AddPinnedToSpace(space_, "Open", "https://open.example/")
                   .empty());
  const auto& tiles = View().PinnedTiles();
  ASSERT_TRUE(PumpUntil(
      [&] {
        Sync();
        return tiles.size() == 1;
      },
      10000));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(Middle(tiles[0].rect))) +
                                   L" click 1"));
  ASSERT_TRUE(PumpUntil(
      [&] {
        Sync();
        return tiles.size() == 1 && tiles[0].tabId > 0;
      },
      10000))
      << "the click opened the pinned item in a tab";
  const TabId tab = OpenTab("https://row.example/");
  ASSERT_TRUE(engine_->ActivateTab(window_, tab));
  Sync();
  ASSERT_GE(RowOf(tab), 0);
  // The open bar under the tile's icon, and the tile's fill beside it.
  const RECT tile = tiles[0].rect;
  const POINT bar{Middle(tile).x, Middle(tile).y + MulDiv(18, Dpi(), 96) / 2 + MulDiv(3, Dpi(), 96)};
  const POINT beside{tile.left + MulDiv(4, Dpi(), 96), bar.y};
  const auto barShown = [&] { return ScreenPixel(bar) != ScreenPixel(beside); };
  ASSERT_TRUE(PumpUntil(barShown, 10000)) << "the open tile shows its open bar";
  const ixo_framework::WindowId reader = engine_->OpenSurfaceWindowForTesting(
      ixo_framework::kReaderPanel, window_, tab, "Reader",
      "chrome-extension://" + std::string(kCompanionExtensionId) +
          "/reader.html#tab=" + std::to_string(tab));
  ASSERT_GT(reader, 0);
  RECT badge{};
  ASSERT_TRUE(PumpUntil(
      [&] {
        Sync();
        badge = SidebarSurfaceBadge(&View(), kSidebarElementTabRow, RowOf(tab));
        return Visible(badge);
      },
      10000))
      << "the row shows the reader's badge";
  const int side = MulDiv(20, Dpi(), 96);
  const POINT fill{(badge.left + badge.right - side) / 2 + MulDiv(3, Dpi(), 96),
                   Middle(badge).y};
  const POINT row{View().ElementRect(kSidebarElementTabRow, RowOf(tab)).left +
                      MulDiv(3, Dpi(), 96),
                  fill.y};
  ASSERT_NO_FATAL_FAILURE(RestOnThePage());
  const IxoPalette leaving = Palette();
  ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(fill) == leaving.card; }, 10000))
      << "the badge is drawn in the window's colours";

  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  {
    // Held at its start, the slide keeps the leaving rows in their places.
    HeldFrameClock clock;
    ASSERT_NO_FATAL_FAILURE(SlideToIncognitoSpace());
    const IxoPalette shown = shell_->hosts()->PaletteOfSpace(shell_->CurrentSpaceId());
    ASSERT_NE(shown.card, leaving.card) << "the two Spaces have their own colours";
    ASSERT_NO_FATAL_FAILURE(RepaintMidSlide());
    EXPECT_EQ(ScreenPixel(fill), shown.card)
        << "the leaving row's badge takes the shown Space's colours";
    EXPECT_NE(ScreenPixel(row), shown.card) << "the row itself keeps its own Space's colours";
    EXPECT_TRUE(barShown()) << "the leaving tile keeps its open bar";
    Shot(L"sidebar_paint_switch_leaving_badge.png");
  }
  ASSERT_TRUE(PumpUntil([&] { return strip->swapStart() == 0; }, 10000)) << "the slide ends";
}

// A Space switch under a resting pointer: the rows sliding away are painted
// with the window's hot item, so the leaving row at that place stays lit.
TEST_F(IxoCoordinatorSidebarPaintTest, TheLeavingRowAtTheHotPlaceStaysLitInASwitch) {
  const TabId last = OpenTab("https://second.example/");
  OpenTab("https://third.example/");
  ASSERT_TRUE(engine_->ActivateTab(window_, last));
  Sync();
  ASSERT_GE(View().TabRows().size(), 3u);
  std::vector<RECT> leavingRows;
  for (const auto& row : View().TabRows()) leavingRows.push_back(row.rect);
  const IxoPalette leaving = Palette();
  ASSERT_NE(leaving.hover, leaving.background);
  auto probe = [&](size_t i) {
    return POINT{leavingRows[i].left + MulDiv(3, Dpi(), 96), Middle(leavingRows[i]).y};
  };
  const POINT rest = Middle(leavingRows[0]);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(rest))));
  ASSERT_TRUE(PumpUntilPointerRests(Hwnd(), OnScreen(rest))) << "the pointer is on the row";
  ASSERT_TRUE(PumpUntil([&] { return shell_->hosts()->HighlightedElementKind() == 1; }, 10000))
      << "the row is hot";
  ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(probe(0)) == leaving.hover; }, 10000))
      << "the hot row is drawn lit";

  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  {
    HeldFrameClock clock;
    ASSERT_NO_FATAL_FAILURE(SlideToIncognitoSpace());
    // The hover follows the shown Space's rows under the pointer.
    int hot = -1;
    ASSERT_TRUE(PumpUntil(
        [&] {
          hot = shell_->hosts()->HighlightedElementIndex();
          return shell_->hosts()->HighlightedElementKind() == 1 && hot >= 0;
        },
        10000))
        << "a row of the shown Space is hot under the pointer";
    ASSERT_LT(static_cast<size_t>(hot), leavingRows.size());
    ASSERT_NE(leavingRows[hot].top, leavingRows[2].top) << "the hot place is not the active row";
    ASSERT_NO_FATAL_FAILURE(RepaintMidSlide());
    EXPECT_EQ(ScreenPixel(probe(hot)), leaving.hover)
        << "the leaving row at the hot place is drawn lit";
    const size_t other = hot == 0 ? 1 : 0;
    EXPECT_NE(ScreenPixel(probe(other)), leaving.hover) << "and no other leaving row";
    Shot(L"sidebar_paint_switch_leaving_hot_row.png");
  }
  ASSERT_TRUE(PumpUntil([&] { return strip->swapStart() == 0; }, 10000)) << "the slide ends";
}

// A bookmark row the scrolled upper region cuts at its top slides away in a
// switch to a Space with no pinned items or bookmarks still cut there: the
// slide keeps to the sidebar below where its pinned grid starts.
TEST_F(IxoCoordinatorSidebarPaintTest, ARowCutAtTheUpperRegionsTopStaysCutAsItSlidesAway) {
  // Dark, so the active row's fill stands out from the chrome above the region.
  coordinator_->preferences().SetUserAppearanceChoice(kAppearanceDark);
  ASSERT_TRUE(PumpUntil([&] { return Palette().dark; }, 10000)) << "the window turns dark";
  ASSERT_NO_FATAL_FAILURE(Pin("Pinned", 0));
  for (int i = 0; i < 30; ++i) {
    coordinator_->saved_rows().AddBookmarkToWindow(shell_->shell_id(), "",
                                                   "Saved " + std::to_string(i),
                                                   "https://saved" + std::to_string(i) + ".example/");
  }
  const auto& rows = View().BookmarkRows();
  auto rowOf = [&](const std::wstring& title) {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].title == title) return static_cast<int>(i);
    }
    return -1;
  };
  ASSERT_TRUE(PumpUntil(
      [&] {
        Sync();
        return View().PinnedTiles().size() == 1 && rowOf(L"Saved 29") >= 0;
      },
      10000))
      << "the pinned item and the bookmarks show";
  const int first = rowOf(L"Saved 0");
  ASSERT_GE(first, 0);
  ASSERT_TRUE(Visible(rows[first].rect));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(Middle(rows[first].rect))) +
                                   L" click 1"));
  ASSERT_TRUE(PumpUntil(
      [&] {
        Sync();
        const int at = rowOf(L"Saved 0");
        return at >= 0 && rows[at].active;
      },
      10000))
      << "the click opened the bookmark in the active tab";
  const int full = MulDiv(36, Dpi(), 96);
  const int top = shell_->hosts()->sidebar_host().SidebarRects().pinnedArea.top;
  // The real wheel, a notch at a time, until the viewport cuts the row's top.
  RECT cut{};
  for (int notch = 0; notch < 12 && !Visible(cut); ++notch) {
    const int at = rowOf(L"Saved 0");
    ASSERT_GE(at, 0);
    const RECT r = rows[at].rect;
    if (Visible(r) && r.top == top && r.bottom - r.top <= full - MulDiv(6, Dpi(), 96)) {
      cut = r;
      break;
    }
    const POINT wheel{MulDiv(120, Dpi(), 96), top + MulDiv(60, Dpi(), 96)};
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(wheel)) + L" click 5"));
    ASSERT_TRUE(ixo_test::WaitForInputHandled());
    Sync();
  }
  ASSERT_TRUE(Visible(cut)) << "no notch of the wheel cut the row's top";
  // Where the row's fill would lie above the region, and where it shows.
  const POINT above{cut.right - MulDiv(30, Dpi(), 96),
                    (cut.bottom - full + MulDiv(2, Dpi(), 96) + top) / 2};
  const POINT shows{above.x, cut.top + MulDiv(3, Dpi(), 96)};
  ASSERT_NO_FATAL_FAILURE(RestOnThePage());
  const IxoPalette leaving = Palette();
  ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(shows) == leaving.raised; }, 10000))
      << "the active row shows below the region's top";
  ASSERT_NE(ScreenPixel(above), leaving.raised) << "and is cut above it";

  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  {
    HeldFrameClock clock;
    ASSERT_NO_FATAL_FAILURE(SlideToIncognitoSpace());
    ASSERT_NO_FATAL_FAILURE(RepaintMidSlide());
    EXPECT_EQ(ScreenPixel(shows), leaving.raised) << "the leaving row is drawn in place";
    EXPECT_NE(ScreenPixel(above), leaving.raised) << "the leaving row is still cut at the top";
    Shot(L"sidebar_paint_switch_leaving_cut_row.png");
  }
  ASSERT_TRUE(PumpUntil([&] { return strip->swapStart() == 0; }, 10000)) << "the slide ends";
}

// A pinned grid taller than the upper region: while a tab dragged onto it
// adds a row, the region's clip reaches down by that row, and the row below
// its bottom edge, which was hidden, shows there as it makes way.
TEST_F(IxoCoordinatorSidebarPaintTest, AHiddenPinnedRowShowsBelowTheRegionWhileADragOpensTheGrid) {
  // 60 items fill the last row for three to six columns alike.
  constexpr int kPinned = 60;
  for (int i = 0; i < kPinned; ++i) {
    std::string title = "p";
    title += std::to_string(i);
    ASSERT_NO_FATAL_FAILURE(Pin(title, i));
  }
  const TabId dragged = OpenTab("https://dragged.example/");
  const auto& tiles = View().PinnedTiles();
  ASSERT_TRUE(PumpUntil(
      [&] {
        Sync();
        return tiles.size() == static_cast<size_t>(kPinned) && RowOf(dragged) >= 0;
      },
      10000))
      << "every pinned item is listed";
  const RECT port = shell_->hosts()->sidebar_host().SidebarRects().pinnedArea;
  ASSERT_TRUE(Visible(tiles[0].rect));
  int columns = 1;
  while (columns < kPinned && tiles[columns].rect.top == tiles[0].rect.top) ++columns;
  ASSERT_TRUE(columns >= 2 && kPinned % columns == 0) << columns << " columns";
  const int pitch = tiles[columns].rect.top - tiles[0].rect.top;
  const int height = tiles[0].rect.bottom - tiles[0].rect.top;
  ASSERT_GT(pitch, height);
  // The first row wholly below the region, and one of its tiles that is not
  // its first: the first comes from the cut row above, which shows anyway.
  int hidden = 0;
  while (tiles[0].rect.top + hidden * pitch < port.bottom) ++hidden;
  ASSERT_LT(hidden * columns + 1, kPinned) << "the grid runs past the region";
  const RECT& below = tiles[hidden * columns + 1].rect;
  ASSERT_FALSE(Visible(below)) << "the row below the region is hidden";
  const RECT& above = tiles[1].rect;
  const int top = tiles[0].rect.top + hidden * pitch;
  ASSERT_LT(top + 3, port.bottom + pitch) << "the row would show in the room the drag opens";
  const POINT onHidden{(above.left + above.right) / 2, top + 2};
  const COLORREF before = ScreenPixel(onHidden);

  const int row = RowOf(dragged);
  ASSERT_NO_FATAL_FAILURE(StartRowDrag(Middle(View().TabRows()[row].rect)));
  const POINT onGrid = Middle(tiles[columns + 1].rect);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(onGrid))));
  ASSERT_TRUE(PumpUntilPointerRests(Hwnd(), OnScreen(onGrid)));
  ASSERT_TRUE(View().IsDragActive());
  ASSERT_TRUE(PumpUntil([&] { return !SidebarMakingWay(&View()); }, 10000))
      << "the tiles come to rest in their new slots";
  InvalidateRect(Hwnd(), nullptr, FALSE);
  UpdateWindow(Hwnd());
  ASSERT_TRUE(PumpUntilPainted(Hwnd())) << "the sidebar is drawn at rest";
  ASSERT_TRUE(View().IsDragActive());
  EXPECT_EQ(ScreenPixel(onHidden), Palette().hover)
      << "the hidden row is drawn below the region while the grid makes way";
  Shot(L"sidebar_paint_hidden_pinned_row.png");
  EXPECT_NE(before, Palette().hover) << "before the drag the row was not drawn there";
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  ASSERT_TRUE(PumpUntil([&] { return !View().IsDragActive(); }, 10000)) << "Escape ends the drag";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(PumpUntilButtonUp() && PumpUntilPainted(Hwnd())) << "the release is handled";
  EXPECT_EQ(tiles.size(), static_cast<size_t>(kPinned)) << "Escape pinned nothing";
}


// The active item's fill, clicked into place, in the light and the dark look:
// an active tab row or bookmark row is outlined (in the border colour, or on
// a dark palette in the raised fill mixed with white); the active pinned tile
// only on a light palette, where its fill alone matches the sidebar's.
TEST_F(IxoCoordinatorSidebarPaintTest, TheActiveItemsOutlineFollowsTheLook) {
  ASSERT_NO_FATAL_FAILURE(Pin("Alpha", 0));
  coordinator_->saved_rows().AddBookmarkToWindow(shell_->shell_id(), "", "Saved",
                                                 "https://saved.example/");
  const TabId plain = OpenTab("https://plain.example/");
  ASSERT_GT(plain, 0);
  ASSERT_TRUE(PumpUntil(
      [&] {
        Sync();
        return View().PinnedTiles().size() == 1 && View().BookmarkRows().size() == 1 &&
               RowOf(plain) >= 0;
      },
      10000))
      << "the pinned item, the bookmark and the tab show";
  const int s = MulDiv(1, Dpi(), 96);
  enum Item { kTile, kBookmark, kTabRow };
  struct Look {
    const char* name;
    int appearance;
  };
  for (const Look& look : {Look{"light", kAppearanceLight}, Look{"dark", kAppearanceDark}}) {
    SCOPED_TRACE(look.name);
    coordinator_->preferences().SetUserAppearanceChoice(look.appearance);
    ASSERT_TRUE(PumpUntil([&] { return Palette().dark == (look.appearance == kAppearanceDark); },
                          10000))
        << "the window takes the look";
    const struct {
      const char* name;
      Item item;
      // Whether the top edge of the active fill is an outline.
      bool light, dark;
    } items[] = {{"pinned tile", kTile, true, false},
                 {"bookmark row", kBookmark, true, true},
                 {"tab row", kTabRow, true, true}};
    for (const auto& c : items) {
      SCOPED_TRACE(c.name);
      auto rect = [&]() -> RECT {
        switch (c.item) {
          case kTile: return View().PinnedTiles()[0].rect;
          case kBookmark: return View().BookmarkRows()[0].rect;
          default: return RowOf(plain) >= 0 ? View().TabRows()[RowOf(plain)].rect : RECT{};
        }
      };
      auto active = [&] {
        switch (c.item) {
          case kTile: return View().PinnedTiles()[0].active;
          case kBookmark: return View().BookmarkRows()[0].active;
          default: return RowOf(plain) >= 0 && View().TabRows()[RowOf(plain)].active;
        }
      };
      const RECT r = rect();
      ASSERT_TRUE(Visible(r));
      ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(Middle(r))) + L" click 1"));
      ASSERT_TRUE(PumpUntil(
          [&] {
            Sync();
            return active();
          },
          10000))
          << "the click made it active";
      ASSERT_NO_FATAL_FAILURE(RestOnThePage());
      const IxoPalette palette = Palette();
      const RECT now = rect();
      // Rows are filled 2 DIP inside their rectangle, tiles to its edge; the
      // point lies right of the icons and titles' start, clear of the corners.
      const int top = c.item == kTile ? now.top : now.top + 2 * s;
      const POINT edge{now.right - 14 * s, top};
      const POINT inside{edge.x, top + 3 * s};
      ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(inside) == palette.raised; }, 10000))
          << "the active fill shows";
      const bool outlined = palette.dark ? c.dark : c.light;
      if (outlined) {
        EXPECT_NE(ScreenPixel(edge), palette.raised) << "the fill's edge is not outlined";
      } else {
        EXPECT_EQ(ScreenPixel(edge), palette.raised) << "the fill's edge is outlined";
      }
    }
    Shot(look.appearance == kAppearanceDark ? L"sidebar_active_fills_dark.png"
                                            : L"sidebar_active_fills_light.png");
  }
}

// The rows the window-layout verb reads from the shell, under a real pointer
// over a split of three with Alt held: the split's row lists its three panes'
// tabs, audio states and mute boxes, and the buttons that take a pane out,
// where they are drawn, with the one under the pointer named; no other row
// has them, and they go with the released Alt.
TEST_F(IxoCoordinatorSidebarPaintTest, TheLayoutRowsListASplitOfThreesPanesAndItsButtonsUnderAlt) {
  const TabId left = OpenTab("https://l.example/");
  const TabId middle = OpenTab("https://m.example/");
  const TabId right = OpenTab("https://r.example/");
  const char* made = engine_->CreateSplit(window_, left, middle, "vertical");
  ASSERT_NE(made, nullptr);
  const std::string split = made;
  ASSERT_TRUE(engine_->AddTabToSplit(window_, split.c_str(), right, 2));
  Sync();
  const int splitRow = RowOf(left);
  ASSERT_GE(splitRow, 0);
  ASSERT_EQ(View().TabRows()[splitRow].panes.size(), 3u) << "one row of three panes";
  // The row objects of the tab rows, in list order.
  auto tabRows = [&] {
    std::vector<base::DictValue> rows;
    const base::ListValue all = shell_->SidebarRowsJson();
    for (const base::Value& v : all) {
      const base::DictValue* row = v.GetIfDict();
      if (row && row->FindString("band") && *row->FindString("band") == "tabs" &&
          row->FindInt("tabId")) {
        rows.push_back(row->Clone());
      }
    }
    return rows;
  };
  auto ints = [](const base::DictValue& row, const char* key) {
    std::vector<int> out;
    if (const base::ListValue* list = row.FindList(key)) {
      for (const base::Value& v : *list) out.push_back(v.GetIfInt().value_or(-9));
    }
    return out;
  };
  auto boxes = [](const base::DictValue& row, const char* key) {
    std::vector<RECT> out;
    if (const base::ListValue* list = row.FindList(key)) {
      for (const base::Value& v : *list) {
        const base::DictValue* b = v.GetIfDict();
        if (!b) continue;
        out.push_back(RECT{b->FindInt("left").value_or(-1), b->FindInt("top").value_or(-1),
                           b->FindInt("right").value_or(-1), b->FindInt("bottom").value_or(-1)});
      }
    }
    return out;
  };
  {
    const std::vector<base::DictValue> rows = tabRows();
    ASSERT_EQ(rows.size(), View().TabRows().size());
    const base::DictValue& row = rows[splitRow];
    EXPECT_EQ(ints(row, "paneTabIds"), (std::vector<int>{left, middle, right}));
    ASSERT_NE(row.FindList("audio"), nullptr);
    EXPECT_EQ(row.FindList("audio")->size(), 3u);
    EXPECT_EQ(boxes(row, "muteBoxes").size(), 3u);
    for (const base::DictValue& other : rows) {
      EXPECT_EQ(other.FindList("liftBoxes"), nullptr) << "a row has buttons before any Alt";
    }
    // A plain row lists one pane and no pane list.
    EXPECT_EQ(rows[0].FindList("paneTabIds"), nullptr);
    ASSERT_NE(rows[0].FindList("audio"), nullptr);
    EXPECT_EQ(rows[0].FindList("audio")->size(), 1u);
  }

  RECT firstPane{};
  std::vector<RECT> drawn;
  ASSERT_NO_FATAL_FAILURE(HoldAltOverSplit(splitRow, &firstPane, &drawn));
  struct Hot {
    const char* name;
    int pane;
  };
  for (const Hot& hot : {Hot{"on the pane", -1}, Hot{"on the second button", 1}}) {
    SCOPED_TRACE(hot.name);
    const POINT at = hot.pane < 0 ? Middle(firstPane) : Middle(drawn[hot.pane]);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(at))));
    ASSERT_TRUE(PumpUntilPointerRests(Hwnd(), OnScreen(at)));
    std::vector<base::DictValue> rows;
    EXPECT_TRUE(PumpUntil(
        [&] {
          rows = tabRows();
          return static_cast<int>(rows.size()) > splitRow &&
                 rows[splitRow].FindInt("liftHotPane") == std::optional<int>(hot.pane);
        },
        5000))
        << "the row names the button under the pointer";
    ASSERT_GT(static_cast<int>(rows.size()), splitRow);
    const std::vector<RECT> listed = boxes(rows[splitRow], "liftBoxes");
    ASSERT_EQ(listed.size(), 3u);
    for (size_t i = 0; i < listed.size(); ++i) {
      EXPECT_TRUE(EqualRect(&listed[i], &drawn[i])) << "button " << i << " is listed elsewhere";
    }
    for (size_t i = 0; i < rows.size(); ++i) {
      if (static_cast<int>(i) != splitRow) {
        EXPECT_EQ(rows[i].FindList("liftBoxes"), nullptr);
      }
    }
    EXPECT_TRUE(shell_->SidebarDragJson().empty()) << "no drag, no drop target";
  }
  ASSERT_TRUE(ixo_test::RunXdotool(L"keyup alt key Escape"));
  ASSERT_TRUE(PumpUntil([&] { return SidebarRemovePaneBoxes(&View(), splitRow, Dpi()).empty(); },
                        10000))
      << "the released Alt hides the remove-pane buttons";
  const std::vector<base::DictValue> after = tabRows();
  ASSERT_GT(static_cast<int>(after.size()), splitRow);
  EXPECT_EQ(after[splitRow].FindList("liftBoxes"), nullptr) << "the buttons outlived the Alt";
}

// A new tab page's row in a regular window: titled as any new tab in the
// window's own Space, and as an incognito one in an incognito Space the
// window shows.
TEST_F(IxoCoordinatorSidebarPaintTest, ANewTabPagesRowIsIncognitoOnlyInAnIncognitoSpace) {
  const std::wstring incognito = I18nString("common.newTabPage.incognitoTitle");
  auto titleOf = [&](TabId tab) -> std::wstring {
    for (const SidebarTabRow& row : View().TabRows()) {
      if (!row.panes.empty() && row.panes[0].tabId == tab) return row.panes[0].title;
    }
    return std::wstring();
  };
  const TabId own = OpenTab("chrome://newtab/");
  ASSERT_GT(own, 0);
  ASSERT_TRUE(PumpUntil(
      [&] {
        Sync();
        return !titleOf(own).empty();
      },
      10000))
      << "the new tab page's row shows";
  EXPECT_NE(titleOf(own), incognito) << "the window's own Space titles it incognito";

  coordinator_->windows().OpenIncognitoSpace(shell_->shell_id());
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  ASSERT_TRUE(PumpUntil(
      [&] { return IsIncognitoSpaceId(shell_->CurrentSpaceId()) && strip->swapStart() == 0; },
      10000))
      << "the window shows an incognito Space";
  const ixo_framework::WindowId presented = shell_->ActiveBrowserId();
  ASSERT_GT(presented, 0);
  ASSERT_NE(presented, window_) << "the incognito Space has a browser of its own";
  TabId page = 0;
  engine_->OpenTab(&page, presented, "chrome://newtab/");
  ASSERT_GT(page, 0);
  EXPECT_TRUE(PumpUntil(
      [&] {
        InvalidateRect(Hwnd(), nullptr, FALSE);
        return titleOf(page) == incognito;
      },
      10000))
      << "the row reads " << WideToUtf8(titleOf(page));
  Shot(L"sidebar_incognito_space_new_tab_page.png");
}

// The drop target the window-layout verb reads during a real drag of a tab
// row down the list: the dragged tab, the tab band, the gap it would fill and
// no folder; nothing once the drag has ended.
TEST_F(IxoCoordinatorSidebarPaintTest, TheLayoutDragNamesARealTabDragsTarget) {
  std::vector<TabId> tabs;
  for (int i = 0; i < 4; ++i) tabs.push_back(OpenTab("https://drag" + std::to_string(i) + ".example/"));
  Sync();
  const int from = RowOf(tabs[0]);
  const int over = RowOf(tabs[3]);
  ASSERT_GE(from, 0);
  ASSERT_GT(over, from);
  EXPECT_TRUE(shell_->SidebarDragJson().empty()) << "a drop target before any drag";
  ASSERT_NO_FATAL_FAILURE(StartRowDrag(Middle(View().TabRows()[from].rect)));
  const RECT target = View().TabRows()[over].rect;
  const POINT below{Middle(target).x, target.bottom - 4};
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(OnScreen(below))));
  ASSERT_TRUE(PumpUntilPointerRests(Hwnd(), OnScreen(below))) << "the drag follows the pointer";
  const std::string key = "tab:" + std::to_string(tabs[0]);
  base::DictValue drag;
  EXPECT_TRUE(PumpUntil(
      [&] {
        drag = shell_->SidebarDragJson();
        const std::optional<int> gap = drag.FindInt("gapSlot");
        return drag.FindString("key") && *drag.FindString("key") == key && gap && *gap > from;
      },
      5000))
      << "the drag is not reported with a gap below where it started";
  ASSERT_NE(drag.FindString("kind"), nullptr);
  EXPECT_EQ(*drag.FindString("kind"), "tab");
  ASSERT_NE(drag.FindString("band"), nullptr);
  EXPECT_EQ(*drag.FindString("band"), "tabs");
  EXPECT_EQ(drag.FindInt("folderRow"), std::optional<int>(-1));
  ASSERT_NE(drag.FindString("dropFolder"), nullptr);
  EXPECT_EQ(*drag.FindString("dropFolder"), "");
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  ASSERT_TRUE(PumpUntil([&] { return !View().IsDragActive(); }, 3000)) << "Escape ends the drag";
  ReleaseDrag();
  EXPECT_TRUE(shell_->SidebarDragJson().empty()) << "the ended drag is still reported";
}

}  // namespace
}  // namespace ixo_client
