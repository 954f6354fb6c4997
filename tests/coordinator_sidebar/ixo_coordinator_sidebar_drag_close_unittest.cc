// A shell window closed while a person drags one of its sidebar rows: the
// built-in coordinator over the stand-in engine makes the window, the drag is
// real pointer input, and Alt+F4 closes the window with the button still
// held. The window goes without a fault, nothing of the drag outlives it (no
// drag picture, no capture), and a drag in the window left behind still works,
// its label by the pointer made again.
// A row dropped where no window is tears its tab off into a new window that
// opens around the drop point, also when dropped on an incognito window,
// which refuses it; dropped on another window showing the same Space, its
// tab moves into that window; tabs selected together and dropped there stay.
// Over another window the label by the pointer reads "Move to window", over
// no window "New window".
// Run it repeated (GTEST_REPEAT) when looking for a teardown fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_animator.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_drag_image.h"
#include "ixo_drop_badge.h"
#include "ixo_keyboard_hook.h"
#include "ixo_reader_bridge.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_sidebar_test_waits.h"
#include "ixo_sidebar_view_probe.h"
#include "ixo_space_manager.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

bool PumpUntil(const std::function<bool()>& done, ULONGLONG ms) {
  return ixo_test::PumpMessagesUntil(done, static_cast<int>(ms));
}

std::wstring At(POINT screen) {
  return std::to_wstring(screen.x) + L" " + std::to_wstring(screen.y);
}

// Every live window of `class_name` on this thread.
std::vector<HWND> WindowsOfClass(const wchar_t* class_name) {
  struct Search {
    const wchar_t* name;
    std::vector<HWND> found;
  } search{class_name, {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lp);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (wcscmp(name, s->name) == 0) s->found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class SidebarDragCloseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(built_.started());
    built_.coordinator().set_access_mode_for_testing(2);
    IxoSpaceManager* manager = built_.coordinator().services().space_manager().manager();
    ASSERT_NE(manager, nullptr);
    IxoSpace work;
    work.name = "Work";
    work.profileId = "Profile 2";
    ASSERT_FALSE(manager->AddRestoredSpace(work).empty());
    ASSERT_TRUE(keys_.Install(&built_.coordinator().windows(),
                              built_.coordinator().preferences()));
  }
  void TearDown() override {
    // A failed check must not leave the button held for the next test.
    ixo_test::RunXdotool(L"mouseup 1");
    EXPECT_TRUE(PumpUntilButtonUp()) << "the button is let go";
    keys_.Uninstall();
  }
  IxoShellWindow* Shell(WindowId window) {
    return dynamic_cast<IxoShellWindow*>(built_.coordinator().shell_table().FindByKey(window));
  }
  // A window of the Space with a few tabs, in front.
  WindowId OpenWindow(int x) {
    const WindowId window = built_.engine().OpenWindowForTesting(
        ixo_framework::kUser, "Profile 2", "First", "https://first.example/");
    EXPECT_TRUE(PumpUntil([&] { return Shell(window) && Shell(window)->window_handle(); }, 4000));
    if (!Shell(window)) return window;
    Dress(window, x);
    return window;
  }
  // A window opened incognito with a real Ctrl+Shift+N on the window in
  // front, then dressed as OpenWindow dresses its own; 0 when none came.
  WindowId OpenIncognitoWindow(int x) {
    const std::vector<WindowId> before = built_.engine().window_ids();
    EXPECT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+n"));
    WindowId made = 0;
    EXPECT_TRUE(PumpUntil([&] {
      for (WindowId id : built_.engine().window_ids()) {
        IxoShellWindow* shell = Shell(id);
        if (std::find(before.begin(), before.end(), id) == before.end() && shell &&
            shell->window_handle() && built_.coordinator().shell_table().IsIncognito(
                                          shell->shell_id())) {
          made = id;
        }
      }
      return made != 0 && IsWindowVisible(Shell(made)->window_handle());
    }, 10000)) << "no incognito window came";
    if (made != 0) Dress(made, x);
    return made;
  }
  // Three more tabs in the engine window `browser`.
  void AddTabs(WindowId browser) {
    const size_t had = built_.engine().FindWindow(browser)->tabs.size();
    for (const char* url : {"https://a.example/", "https://b.example/", "https://c.example/"}) {
      TabId tab = 0;
      built_.engine().OpenTab(&tab, browser, url);
    }
    EXPECT_TRUE(PumpUntil(
        [&] { return built_.engine().FindWindow(browser)->tabs.size() == had + 3; }, 10000))
        << "the engine holds the three new tabs";
  }
  // The window placed at `x` in front.
  void Place(IxoShellWindow* shell, int x) {
    HWND h = shell->window_handle();
    SetWindowPos(h, HWND_TOP, x, 20, 900, 640, SWP_SHOWWINDOW);
    SetForegroundWindow(h);
    UpdateWindow(h);
    EXPECT_TRUE(PumpUntilShownInFront(h)) << "the shell window is shown in front";
  }
  // The shell's sidebar told of the engine window `browser` and showing at
  // least `rows` tab rows, painted.
  void AwaitRows(IxoShellWindow* shell, WindowId browser, size_t rows) {
    built_.coordinator().window_cache().Refresh(&built_.engine(), browser);
    shell->InvalidateModel();
    HWND h = shell->window_handle();
    EXPECT_TRUE(PumpUntil(
        [&] {
          IxoSidebarViewAccess* view = shell->hosts()->sidebar_view();
          return view && view->TabRows().size() >= rows && NothingLeftToPaint(h);
        },
        10000))
        << "the sidebar shows " << rows << " tab rows";
  }
  // Three more tabs in the window, and the window placed at `x` in front.
  void Dress(WindowId window, int x) {
    AddTabs(window);
    Place(Shell(window), x);
    AwaitRows(Shell(window), window, 4);
  }
  // A real Ctrl+Alt+N shows a new incognito Space in the window in front,
  // given three more tabs; its private browser, 0 when none came.
  WindowId ShowNewIncognitoSpace(IxoShellWindow* shell) {
    const WindowId regular = shell->ActiveBrowserId();
    EXPECT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+alt+n"));
    const bool shown = PumpUntil(
        [&] {
          const WindowId now = shell->ActiveBrowserId();
          return shell->IsIncognito() && now > 0 && now != regular &&
                 built_.engine().FindWindow(now) != nullptr &&
                 built_.engine().FindWindow(now)->incognito;
        },
        10000);
    EXPECT_TRUE(shown) << "Ctrl+Alt+N showed no incognito Space in the window";
    if (!shown) return 0;
    const WindowId browser = shell->ActiveBrowserId();
    AddTabs(browser);
    AwaitRows(shell, browser, 4);
    return browser;
  }
  // The drag's source window back at the left, in front.
  bool PlaceSourceInFront(IxoShellWindow* shell) {
    HWND h = shell->window_handle();
    SetWindowPos(h, HWND_TOP, 40, 20, 900, 640, SWP_SHOWWINDOW);
    SetForegroundWindow(h);
    return PumpUntilShownInFront(h);
  }
  // Whether the engine's window `browser` holds the tab.
  bool Holds(WindowId browser, TabId tab) {
    const auto* model = built_.engine().FindWindow(browser);
    if (!model) return false;
    for (const auto& t : model->tabs) {
      if (t.id == tab) return true;
    }
    return false;
  }
  // The first tab of the window's last tab row; 0 when it shows none.
  TabId LastRowTab(IxoShellWindow* shell) {
    const std::vector<SidebarTabRow> rows = shell->hosts()->sidebar_view()->TabRows();
    return rows.empty() || rows.back().panes.empty() ? 0 : rows.back().panes[0].tabId;
  }
  // Presses the last tab row of the window and drags it up a little, the
  // button left held; false when no drag began.
  bool StartDrag(IxoShellWindow* shell) {
    IxoSidebarViewAccess* view = shell->hosts()->sidebar_view();
    if (!view || view->TabRows().empty()) return false;
    return StartDragAt(shell, view->TabRows().back().rect);
  }
  // Presses the middle of the client rectangle and drags up a little, the
  // button left held; false when no drag began.
  bool StartDragAt(IxoShellWindow* shell, const RECT& row) {
    IxoSidebarViewAccess* view = shell->hosts()->sidebar_view();
    if (!view) return false;
    POINT press{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
    ClientToScreen(shell->window_handle(), &press);
    if (!ixo_test::RunXdotool(L"mousemove " + At(press))) return false;
    if (!PumpUntilPointerRests(shell->window_handle(), press)) return false;
    if (!ixo_test::RunXdotool(L"mousedown 1")) return false;
    if (!PumpUntilButtonDown()) return false;
    for (int step = 1; step <= 3; ++step) {
      if (!ixo_test::RunXdotool(L"mousemove " + At(POINT{press.x, press.y - 8 * step}))) {
        return false;
      }
      if (!PumpUntilPointerRests(shell->window_handle(), POINT{press.x, press.y - 8 * step})) {
        return false;
      }
    }
    return view->IsDragActive();
  }
  // The held drag carried right along the drop's row in three steps, from
  // just past the window's right edge (940).
  bool DragRightTo(IxoShellWindow* shell, POINT drop) {
    const int end = static_cast<int>(drop.x);
    for (int x : {960, (960 + end) / 2, end}) {
      if (!ixo_test::RunXdotool(L"mousemove " + At(POINT{x, drop.y})) ||
          !PumpUntilPointerRests(shell->window_handle(), POINT{x, drop.y})) {
        return false;
      }
    }
    return true;
  }

  // What the drag's label next to the pointer says now.
  std::wstring DragLabel(IxoShellWindow* shell) {
    std::wstring label;
    SidebarDragSplitZone(shell->hosts()->sidebar_view(), &label);
    return label;
  }

  // A real drag of the window's last tab row, let go at `drop` right of
  // the window; false when a step did not happen.
  bool DragAndDropAt(IxoShellWindow* shell, POINT drop) {
    return StartDrag(shell) && DragRightTo(shell, drop) && ixo_test::RunXdotool(L"mouseup 1") &&
           PumpUntilButtonUp();
  }
  // The shell window, other than `a` and `b`, whose shown browser holds the
  // tab, once one does; null when none comes.
  IxoShellWindow* AwaitOtherWindowHolding(TabId tab, IxoShellWindow* a, IxoShellWindow* b) {
    IxoShellWindow* found = nullptr;
    PumpUntil([&] {
      for (const auto& [id, entry] : built_.coordinator().shell_table().shells()) {
        auto* candidate = dynamic_cast<IxoShellWindow*>(entry.shell.get());
        if (candidate && candidate != a && candidate != b && candidate->window_handle() &&
            Holds(candidate->ActiveBrowserId(), tab)) {
          found = candidate;
        }
      }
      return found != nullptr;
    }, 6000);
    return found;
  }

  BuiltInCoordinator built_;
  IxoBuiltInKeyboardHook keys_;
};

TEST_F(SidebarDragCloseTest, ClosingTheWindowMidDragLeavesNothingOfTheDragBehind) {
  const WindowId other = OpenWindow(960);
  const WindowId window = OpenWindow(40);
  IxoShellWindow* shell = Shell(window);
  ASSERT_NE(shell, nullptr);
  ASSERT_TRUE(StartDrag(shell)) << "a real press and move starts the row's drag";
  const std::vector<HWND> pictures = WindowsOfClass(kDragImageClass);
  ASSERT_FALSE(pictures.empty()) << "the drag shows its picture";
  ASSERT_TRUE(IsWindowVisible(pictures.front()));
  ASSERT_TRUE(IsDragImageLive());
  const HWND label = DropBadgeWindowForTesting();
  ASSERT_TRUE(label && IsWindowVisible(label)) << "the drag shows its label by the pointer";

  // Closed by the keyboard while the button is still down.
  ASSERT_TRUE(ixo_test::RunXdotool(L"key alt+F4"));
  ASSERT_TRUE(PumpUntil([&] { return Shell(window) == nullptr; }, 6000))
      << "the coordinator let the closed window go";
  EXPECT_FALSE(IsWindow(pictures.front())) << "the drag picture outlived its window";
  EXPECT_TRUE(WindowsOfClass(kDragImageClass).empty());
  EXPECT_FALSE(IsDragImageLive());
  EXPECT_EQ(GetCapture(), nullptr) << "the drag's capture outlived its window";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(PumpUntilButtonUp()) << "the release is handled";

  // The other window is whole: its own drag shows its picture, which stays
  // for as long as the drag runs.
  IxoShellWindow* remaining = Shell(other);
  ASSERT_NE(remaining, nullptr);
  SetForegroundWindow(remaining->window_handle());
  ASSERT_TRUE(PumpUntilShownInFront(remaining->window_handle())) << "the other window is in front";
  ASSERT_TRUE(StartDrag(remaining));
  ASSERT_TRUE(PumpUntil([&] { return IsDragImageLive(); }, 10000)) << "the drag shows its picture";
  // The label's window went with the closed window; this drag makes it again.
  EXPECT_FALSE(IsWindow(label));
  const HWND again = DropBadgeWindowForTesting();
  EXPECT_TRUE(again && IsWindow(again) && IsWindowVisible(again)) << "the drag shows no label";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  // A slide back started for it would end, and take it, in the frame that
  // ends a slide's length started now.
  ASSERT_TRUE(PumpUntilAnimatorRan(remaining->window_handle(), kDragImageSlideMs))
      << "the animator ran no frame";
  EXPECT_TRUE(IsDragImageLive()) << "a drag of the other window keeps its picture";
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  ASSERT_TRUE(PumpUntilInputHandled()) << "the Escape is handled";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(PumpUntilButtonUp()) << "the release is handled";
  EXPECT_TRUE(PumpUntil([&] { return !remaining->hosts()->sidebar_view()->IsDragActive(); }, 10000))
      << "the drag ends";
  EXPECT_FALSE(remaining->hosts()->sidebar_view()->IsDragActive());
}

TEST_F(SidebarDragCloseTest, ATabDroppedWhereNoWindowIsOpensANewWindowAroundThePoint) {
  const WindowId window = OpenWindow(40);
  IxoShellWindow* shell = Shell(window);
  ASSERT_NE(shell, nullptr);
  const size_t before = built_.coordinator().shell_table().shells().size();
  ASSERT_TRUE(StartDrag(shell));
  // Right of the window (40 to 940 of the 1280 wide desktop), over no window.
  const POINT drop{1150, 420};
  ASSERT_TRUE(DragRightTo(shell, drop));
  EXPECT_EQ(DragLabel(shell), L"New window");
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  IxoShellWindow* opened = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    for (const auto& [id, entry] : built_.coordinator().shell_table().shells()) {
      auto* candidate = dynamic_cast<IxoShellWindow*>(entry.shell.get());
      if (candidate && candidate != shell && candidate->window_handle()) opened = candidate;
    }
    return opened != nullptr;
  }, 6000)) << "the tear-off opened no window";
  EXPECT_EQ(built_.coordinator().shell_table().shells().size(), before + 1);
  RECT frame{};
  GetWindowRect(opened->window_handle(), &frame);
  EXPECT_TRUE(PtInRect(&frame, drop)) << "the window opened away from the drop point";
  // The point keeps the place in the window it has on the work area.
  MONITORINFO info{sizeof(info)};
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(drop, MONITOR_DEFAULTTONEAREST), &info));
  const RECT& work = info.rcWork;
  const double want = static_cast<double>(drop.x - work.left) / (work.right - work.left);
  const double got = static_cast<double>(drop.x - frame.left) / (frame.right - frame.left);
  EXPECT_NEAR(got, want, 0.01);
}

// A regular window's tab dropped on an incognito window, which refuses it,
// tears off into a new window around the drop point instead; the incognito
// window takes nothing.
TEST_F(SidebarDragCloseTest, ATabDroppedOnAnIncognitoWindowTearsOffAtThePointInstead) {
  const WindowId window = OpenWindow(40);
  IxoShellWindow* shell = Shell(window);
  ASSERT_NE(shell, nullptr);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+shift+n"));
  IxoShellWindow* incognito = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    for (const auto& [id, entry] : built_.coordinator().shell_table().shells()) {
      auto* candidate = dynamic_cast<IxoShellWindow*>(entry.shell.get());
      if (candidate && candidate != shell && candidate->window_handle() &&
          candidate->IsIncognito() && candidate->ActiveBrowserId() > 0 &&
          IsWindowVisible(candidate->window_handle())) {
        incognito = candidate;
      }
    }
    return incognito != nullptr;
  }, 10000)) << "Ctrl+Shift+N opened no incognito window";
  const WindowId privateBrowser = incognito->ActiveBrowserId();
  // Right of the regular window's sidebar, covering the drop point.
  SetWindowPos(incognito->window_handle(), HWND_TOP, 700, 20, 900, 640, SWP_SHOWWINDOW);
  HWND h = shell->window_handle();
  SetForegroundWindow(h);
  ASSERT_TRUE(PumpUntilShownInFront(h)) << "the regular window is in front again";
  const TabId dragged = LastRowTab(shell);
  ASSERT_GT(dragged, 0);
  const size_t before = built_.coordinator().shell_table().shells().size();
  ASSERT_TRUE(StartDrag(shell));
  // Right of the regular window (40 to 940), over the incognito one only.
  const POINT drop{1100, 420};
  ASSERT_TRUE(DragRightTo(shell, drop));
  RECT privateFrame{};
  GetWindowRect(incognito->window_handle(), &privateFrame);
  ASSERT_TRUE(PtInRect(&privateFrame, drop)) << "the incognito window is not under the drop";
  // The label names the window under the pointer; only the drop finds it
  // refuses the tab.
  EXPECT_EQ(DragLabel(shell), L"Move to window");
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(PumpUntilButtonUp()) << "the release is handled";
  IxoShellWindow* opened = AwaitOtherWindowHolding(dragged, shell, incognito);
  ASSERT_NE(opened, nullptr) << "the tab was torn off into no new window";
  EXPECT_EQ(built_.coordinator().shell_table().shells().size(), before + 1);
  EXPECT_FALSE(opened->IsIncognito());
  EXPECT_FALSE(Holds(privateBrowser, dragged)) << "the incognito window took a regular tab";
  EXPECT_FALSE(Holds(window, dragged)) << "the tab stayed";
  RECT frame{};
  GetWindowRect(opened->window_handle(), &frame);
  EXPECT_TRUE(PtInRect(&frame, drop)) << "the window opened away from the drop point";
}

// A tab of an incognito Space a regular window shows, dropped on another
// regular window: that window's Space is no private one and refuses it, so
// the tab is torn off into a new window around the drop point, where it stays
// private.
TEST_F(SidebarDragCloseTest, AnIncognitoSpacesTabDroppedOnARegularWindowTearsOffAndStaysPrivate) {
  const WindowId other = OpenWindow(700);
  const WindowId window = OpenWindow(40);
  IxoShellWindow* shell = Shell(window);
  ASSERT_NE(shell, nullptr);
  const WindowId privateBrowser = ShowNewIncognitoSpace(shell);
  ASSERT_NE(privateBrowser, 0);
  const TabId dragged = LastRowTab(shell);
  ASSERT_GT(dragged, 0);
  ASSERT_TRUE(Holds(privateBrowser, dragged));
  const WindowId otherBrowser = Shell(other)->ActiveBrowserId();
  const size_t before = built_.coordinator().shell_table().shells().size();
  const POINT drop{1100, 420};
  ASSERT_TRUE(DragAndDropAt(shell, drop)) << "the drag and its release";
  IxoShellWindow* opened = AwaitOtherWindowHolding(dragged, shell, Shell(other));
  ASSERT_NE(opened, nullptr) << "the tab was torn off into no new window";
  EXPECT_EQ(built_.coordinator().shell_table().shells().size(), before + 1);
  EXPECT_FALSE(Holds(otherBrowser, dragged)) << "a regular window took a private tab";
  EXPECT_FALSE(Holds(privateBrowser, dragged)) << "the tab stayed";
  EXPECT_TRUE(built_.engine().FindWindow(opened->ActiveBrowserId())->incognito)
      << "the torn-off tab left the private browser";
  EXPECT_TRUE(opened->IsIncognito()) << "the new window does not show the tab as private";
  RECT frame{};
  GetWindowRect(opened->window_handle(), &frame);
  EXPECT_TRUE(PtInRect(&frame, drop)) << "the window opened away from the drop point";
}

// Tabs selected with real Ctrl+clicks and dropped together on another window
// stay where they were: a selection goes to a new window only. The release
// ends the selection and leaves both windows and their tabs as they were.
TEST_F(SidebarDragCloseTest, ASelectionDroppedOnAnotherWindowStaysWhereItWas) {
  const WindowId other = OpenWindow(700);
  const WindowId window = OpenWindow(40);
  IxoShellWindow* shell = Shell(window);
  ASSERT_NE(shell, nullptr);
  IxoSidebarViewAccess* view = shell->hosts()->sidebar_view();
  const std::vector<SidebarTabRow> rows = view->TabRows();
  ASSERT_GE(rows.size(), 4u);
  for (size_t i : {size_t{1}, rows.size() - 1}) {
    POINT at{(rows[i].rect.left + rows[i].rect.right) / 2,
             (rows[i].rect.top + rows[i].rect.bottom) / 2};
    ClientToScreen(shell->window_handle(), &at);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(at)));
    ASSERT_TRUE(PumpUntilPointerRests(shell->window_handle(), at));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"keydown ctrl click 1 keyup ctrl"));
  }
  // The active row counts as selected too; the row the drag presses is one.
  auto selected = [&] {
    const std::vector<SidebarItemKey> keys = view->MultiSelection().tabRows;
    return keys.size() >= 2 &&
           std::find(keys.begin(), keys.end(), rows.back().key) != keys.end();
  };
  ASSERT_TRUE(PumpUntil(selected, 4000))
      << "the Ctrl+clicks selected " << view->MultiSelection().tabRows.size() << " rows";
  const std::vector<TabId> here = [&] {
    std::vector<TabId> ids;
    for (const auto& t : built_.engine().FindWindow(window)->tabs) ids.push_back(t.id);
    return ids;
  }();
  const size_t there = built_.engine().FindWindow(other)->tabs.size();
  const size_t before = built_.coordinator().shell_table().shells().size();
  // Right of this window (40 to 940), over the other one only (700 to 1600).
  ASSERT_TRUE(DragAndDropAt(shell, POINT{1100, 420})) << "the drag and its release";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(PumpUntil([&] { return !view->MultiSelection().any; }, 4000))
      << "the drop kept the selection";
  EXPECT_EQ(built_.coordinator().shell_table().shells().size(), before)
      << "the selection was torn off into a new window";
  EXPECT_EQ(built_.engine().FindWindow(other)->tabs.size(), there)
      << "the other window took the selection";
  std::vector<TabId> after;
  for (const auto& t : built_.engine().FindWindow(window)->tabs) after.push_back(t.id);
  EXPECT_EQ(after, here) << "the selection left its window";
}

// Both windows show the same Space, as two windows of one profile do.
TEST_F(SidebarDragCloseTest, ATabDroppedOnAnotherWindowMovesIntoThatWindow) {
  const WindowId other = OpenWindow(700);
  const WindowId window = OpenWindow(40);
  IxoShellWindow* shell = Shell(window);
  ASSERT_NE(shell, nullptr);
  ASSERT_NE(Shell(other), nullptr);
  ASSERT_EQ(Shell(other)->CurrentSpaceId(), shell->CurrentSpaceId());
  const TabId dragged = LastRowTab(shell);
  ASSERT_GT(dragged, 0);
  ASSERT_TRUE(Holds(window, dragged));
  const size_t before = built_.coordinator().shell_table().shells().size();
  ASSERT_TRUE(StartDrag(shell));
  // Right of this window (40 to 940), over the other one only (700 to 1600).
  const POINT drop{1100, 420};
  ASSERT_TRUE(DragRightTo(shell, drop));
  const base::DictValue drag = shell->SidebarDragJson();
  ASSERT_NE(drag.FindString("band"), nullptr);
  EXPECT_EQ(*drag.FindString("band"), "outside");
  // Over the other window's page, the drag picture and the label under the
  // pointer.
  EXPECT_EQ(DragLabel(shell), L"Move to window");
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(PumpUntilButtonUp()) << "the release is handled";
  EXPECT_TRUE(PumpUntil([&] { return Holds(other, dragged); }, 6000))
      << "the tab did not move into the other window";
  EXPECT_FALSE(Holds(window, dragged)) << "the tab stayed";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(built_.coordinator().shell_table().shells().size(), before)
      << "the tab was torn off into a new window";
}

// A tab dragged over another window when the sign-out comes: the drag ends
// with both windows, its picture and label leave the screen, the release over
// the gate moves nothing, and the next grant brings both windows back with no
// drag going on.
TEST_F(SidebarDragCloseTest, ASignOutDuringADragOverAnotherWindowEndsItWithNothingMoved) {
  const WindowId other = OpenWindow(700);
  const WindowId window = OpenWindow(40);
  IxoShellWindow* shell = Shell(window);
  ASSERT_NE(shell, nullptr);
  IxoShellWindow* target = Shell(other);
  ASSERT_NE(target, nullptr);
  const TabId dragged = LastRowTab(shell);
  ASSERT_GT(dragged, 0);
  IxoSidebarViewAccess* view = shell->hosts()->sidebar_view();
  ASSERT_TRUE(StartDrag(shell));
  const POINT drop{1100, 420};
  ASSERT_TRUE(DragRightTo(shell, drop));
  ASSERT_TRUE(view->IsDragActive());
  ASSERT_TRUE(IsDragImageLive());

  IxoCoordinator& coordinator = built_.coordinator();
  coordinator.SignOut();
  ASSERT_EQ(coordinator.access_mode(), 0);
  ASSERT_TRUE(PumpUntil([&] {
    return !IsWindowVisible(shell->window_handle()) && !IsWindowVisible(target->window_handle());
  }, 5000)) << "a window stayed out at the gate";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(view->IsDragActive()) << "the drag went on behind the gate";
  EXPECT_FALSE(IsDragImageLive()) << "the drag's picture stayed over the gate";
  // Let go, it slides back to its row as at any cancelled drag, and is gone.
  EXPECT_TRUE(PumpUntil([] { return WindowsOfClass(kDragImageClass).empty(); }, 5000))
      << "the drag's picture stayed over the gate";
  EXPECT_NE(GetCapture(), shell->window_handle());
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(PumpUntilButtonUp());
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(Holds(window, dragged)) << "the release at the gate moved the tab";
  EXPECT_FALSE(Holds(other, dragged));

  coordinator.GrantAccess(2);
  ASSERT_TRUE(PumpUntil([&] {
    return IsWindowVisible(shell->window_handle()) && IsWindowVisible(target->window_handle());
  }, 5000)) << "the windows did not come back";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(view->IsDragActive()) << "the drag came back with the window";
  EXPECT_FALSE(target->hosts()->sidebar_view()->IsDragActive());
  EXPECT_FALSE(IsDragImageLive());
}

// The one tab of a window dropped on another window showing the same Space:
// it moves there, the emptied window closes, and nothing of the drag is left
// on screen or holding the mouse.
TEST_F(SidebarDragCloseTest, AWindowsOnlyTabDroppedOnAnotherWindowMovesAndItsWindowCloses) {
  const WindowId other = OpenWindow(700);
  const WindowId window = built_.engine().OpenWindowForTesting(
      ixo_framework::kUser, "Profile 2", "Only", "https://only.example/");
  ASSERT_TRUE(PumpUntil([&] { return Shell(window) && Shell(window)->window_handle(); }, 4000));
  IxoShellWindow* shell = Shell(window);
  Place(shell, 40);
  AwaitRows(shell, window, 1);
  ASSERT_EQ(shell->hosts()->sidebar_view()->TabRows().size(), 1u) << "the window has one tab";
  ASSERT_EQ(Shell(other)->CurrentSpaceId(), shell->CurrentSpaceId());
  const TabId dragged = LastRowTab(shell);
  ASSERT_GT(dragged, 0);
  ASSERT_TRUE(DragAndDropAt(shell, POINT{1100, 420})) << "the drag and its release";
  EXPECT_TRUE(PumpUntil([&] { return Holds(other, dragged); }, 6000))
      << "the tab did not move into the other window";
  EXPECT_TRUE(PumpUntil([&] { return Shell(window) == nullptr; }, 6000))
      << "the emptied window stayed";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(WindowsOfClass(kDragImageClass).empty()) << "the drag picture outlived the drop";
  EXPECT_FALSE(IsDragImageLive());
  EXPECT_EQ(GetCapture(), nullptr);
  ASSERT_NE(Shell(other), nullptr);
  EXPECT_TRUE(PumpUntil(
      [&] {
        for (const SidebarTabRow& row : Shell(other)->hosts()->sidebar_view()->TabRows()) {
          if (!row.panes.empty() && row.panes[0].tabId == dragged) return true;
        }
        return false;
      },
      6000))
      << "the other window's sidebar does not show the tab";
}

// A pinned tile of the Space both windows show, opened with a real click in
// one window and dragged onto the other: its tab leaves the pinned entry and
// moves into that window's tab list; the entry stays pinned in both windows,
// open in neither.
TEST_F(SidebarDragCloseTest, APinnedTileDroppedOnAnotherWindowOfItsSpaceMovesItsTabThere) {
  const WindowId other = OpenWindow(700);
  const WindowId window = OpenWindow(40);
  IxoShellWindow* shell = Shell(window);
  ASSERT_NE(shell, nullptr);
  ASSERT_EQ(Shell(other)->CurrentSpaceId(), shell->CurrentSpaceId());
  const std::string pin = built_.coordinator().sidebar_model_host().AddPinnedToSpace(
      shell->CurrentSpaceId(), "Pinned", "https://pinned.example/");
  ASSERT_FALSE(pin.empty());
  auto tile = [&](IxoShellWindow* in) -> const SidebarItemRow* {
    for (const SidebarItemRow& row : in->hosts()->sidebar_view()->PinnedTiles()) {
      if (row.itemId == pin) return &row;
    }
    return nullptr;
  };
  for (IxoShellWindow* each : {shell, Shell(other)}) each->InvalidateModel();
  ASSERT_TRUE(PumpUntil([&] { return tile(shell) && tile(Shell(other)); }, 6000))
      << "both windows show the pinned tile";
  POINT onTile = {(tile(shell)->rect.left + tile(shell)->rect.right) / 2,
                  (tile(shell)->rect.top + tile(shell)->rect.bottom) / 2};
  ClientToScreen(shell->window_handle(), &onTile);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(onTile) + L" click 1"));
  ASSERT_TRUE(PumpUntil(
      [&] {
        built_.coordinator().window_cache().Refresh(&built_.engine(), window);
        shell->InvalidateModel();
        return tile(shell) && tile(shell)->liveTab && tile(shell)->tabId > 0;
      },
      6000))
      << "the click opened no tab for the tile";
  const TabId opened = tile(shell)->tabId;
  ASSERT_TRUE(Holds(window, opened));
  ASSERT_TRUE(StartDragAt(shell, tile(shell)->rect)) << "a real press and move drags the tile";
  ASSERT_TRUE(DragRightTo(shell, POINT{1100, 420}));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(PumpUntilButtonUp()) << "the release is handled";
  EXPECT_TRUE(PumpUntil([&] { return Holds(other, opened); }, 6000))
      << "the tile's tab did not move into the other window";
  EXPECT_FALSE(Holds(window, opened)) << "the tab stayed";
  AwaitRows(Shell(other), other, 5);
  AwaitRows(shell, window, 4);
  bool listed = false;
  for (const SidebarTabRow& row : Shell(other)->hosts()->sidebar_view()->TabRows()) {
    if (!row.panes.empty() && row.panes[0].tabId == opened) listed = true;
  }
  EXPECT_TRUE(listed) << "the other window's tab list does not show the moved tab";
  for (IxoShellWindow* each : {shell, Shell(other)}) {
    ASSERT_NE(tile(each), nullptr) << "the entry left the pinned grid";
    EXPECT_FALSE(tile(each)->liveTab) << "the entry still holds the moved tab";
  }
}

// The page's own tab dragged from its row onto the left of the page: a new
// tab page opens left of it in a split, and the split's row in the sidebar
// lists its panes as the page shows them, the new tab first.
TEST_F(SidebarDragCloseTest, TheActiveTabDroppedOnThePagesLeftListsTheNewTabFirstInItsRow) {
  const WindowId window = OpenWindow(40);
  IxoShellWindow* shell = Shell(window);
  ASSERT_NE(shell, nullptr);
  const TabId active = built_.engine().FindWindow(window)->tabs.front().id;
  ASSERT_TRUE(built_.engine().ActivateTab(window, active));
  AwaitRows(shell, window, 4);
  ASSERT_TRUE(PumpUntil(
      [&] {
        const auto& rows = shell->hosts()->sidebar_view()->TabRows();
        return !rows.empty() && rows.front().active && !rows.front().panes.empty() &&
               rows.front().panes[0].tabId == active;
      },
      15000))
      << "the sidebar shows the page's tab first, active";
  ASSERT_TRUE(StartDragAt(shell, shell->hosts()->sidebar_view()->TabRows().front().rect));
  RECT content = shell->hosts()->ComputeLayout(false).content;
  MapWindowPoints(shell->window_handle(), nullptr, reinterpret_cast<POINT*>(&content), 2);
  const POINT drop{content.left + (content.right - content.left) / 8,
                   (content.top + content.bottom) / 2};
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(POINT{drop.x + 12, drop.y}) +
                                   L" mousemove " + At(drop)));
  ASSERT_TRUE(PumpUntilPointerRests(shell->window_handle(), drop));
  std::wstring hint;
  EXPECT_EQ(SidebarDragSplitZone(shell->hosts()->sidebar_view(), &hint), 1)
      << "the pointer is not on the page's left card";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(PumpUntilButtonUp()) << "the release is handled";
  TabId fresh = 0;
  ASSERT_TRUE(PumpUntil(
      [&] {
        for (const auto& split : built_.engine().FindWindow(window)->splits) {
          if (split.panes.size() == 2 && split.panes[1] == active) fresh = split.panes[0];
        }
        return fresh > 0;
      },
      15000))
      << "the drop made no split with a new tab left of the page's tab";
  std::vector<TabId> listed;
  const bool inOrder = PumpUntil(
      [&] {
        listed.clear();
        for (const SidebarTabRow& row : shell->hosts()->sidebar_view()->TabRows()) {
          if (row.panes.size() != 2) continue;
          for (const auto& pane : row.panes) listed.push_back(pane.tabId);
        }
        return listed == std::vector<TabId>{fresh, active};
      },
      15000);
  ASSERT_EQ(listed.size(), 2u) << "the sidebar shows no row of the split";
  EXPECT_TRUE(inOrder) << "the split's row lists " << listed[0] << " | " << listed[1]
                       << ", the page shows " << fresh << " | " << active;
}

// A private tab dragged onto the right of the page, in a window opened
// incognito and in an incognito Space a regular window shows: the drop
// splits the page's tab with it in the private browser, the dragged tab on
// the right.
enum class PrivateBy { kIncognitoWindow, kIncognitoSpace };

class SidebarPrivateSplitDropTest : public SidebarDragCloseTest,
                                    public ::testing::WithParamInterface<PrivateBy> {};

TEST_P(SidebarPrivateSplitDropTest, ATabDroppedOnThePagesRightSplitsItInThePrivateBrowser) {
  IxoShellWindow* shell = nullptr;
  if (GetParam() == PrivateBy::kIncognitoWindow) {
    const WindowId regular = OpenWindow(700);
    ASSERT_NE(Shell(regular), nullptr);
    const WindowId made = OpenIncognitoWindow(40);
    ASSERT_NE(made, 0);
    shell = Shell(made);
  } else {
    shell = Shell(OpenWindow(40));
    ASSERT_NE(shell, nullptr);
    ASSERT_NE(ShowNewIncognitoSpace(shell), 0);
  }
  ASSERT_NE(shell, nullptr);
  const WindowId browser = shell->ActiveBrowserId();
  ASSERT_TRUE(built_.engine().FindWindow(browser)->incognito) << "the browser is not private";
  Place(shell, 40);
  // The page shows the first tab; the last is dragged.
  const TabId active = built_.engine().FindWindow(browser)->tabs.front().id;
  ASSERT_TRUE(built_.engine().ActivateTab(browser, active));
  AwaitRows(shell, browser, 4);
  ASSERT_TRUE(PumpUntil(
      [&] {
        const auto& rows = shell->hosts()->sidebar_view()->TabRows();
        return !rows.empty() && rows.front().active;
      },
      6000))
      << "the sidebar shows the first tab active";
  const TabId dragged = LastRowTab(shell);
  ASSERT_GT(dragged, 0);
  ASSERT_NE(dragged, active) << "the last row shows the page's own tab";
  ASSERT_TRUE(StartDrag(shell));
  RECT content = shell->hosts()->ComputeLayout(false).content;
  MapWindowPoints(shell->window_handle(), nullptr, reinterpret_cast<POINT*>(&content), 2);
  const POINT drop{content.right - (content.right - content.left) / 8,
                   (content.top + content.bottom) / 2};
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(POINT{drop.x - 12, drop.y}) +
                                   L" mousemove " + At(drop)));
  ASSERT_TRUE(PumpUntilPointerRests(shell->window_handle(), drop));
  const base::DictValue drag = shell->SidebarDragJson();
  ASSERT_NE(drag.FindString("band"), nullptr);
  EXPECT_EQ(*drag.FindString("band"), "content");
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(PumpUntilButtonUp()) << "the release is handled";
  EXPECT_TRUE(PumpUntil(
      [&] {
        for (const auto& split : built_.engine().FindWindow(browser)->splits) {
          if (split.panes == std::vector<TabId>{active, dragged}) return true;
        }
        return false;
      },
      6000))
      << "the drop made no split of the page's tab and the dragged one, in that order";
}

INSTANTIATE_TEST_SUITE_P(Private, SidebarPrivateSplitDropTest,
                         ::testing::Values(PrivateBy::kIncognitoWindow, PrivateBy::kIncognitoSpace),
                         [](const ::testing::TestParamInfo<PrivateBy>& info) {
                           return std::string(info.param == PrivateBy::kIncognitoWindow
                                                  ? "IncognitoWindow"
                                                  : "IncognitoSpace");
                         });

// A tab dragged between a window opened incognito and another window: into a
// window of the same kind it moves; a regular window refuses a private tab and
// an incognito one a regular tab, so the tab is torn off into a new window of
// its own kind around the drop point instead.
struct AcrossKindsCase {
  const char* name;
  bool fromIncognito;
  bool toIncognito;
};

class SidebarDragAcrossKindsTest : public SidebarDragCloseTest,
                                   public ::testing::WithParamInterface<AcrossKindsCase> {};

TEST_P(SidebarDragAcrossKindsTest, ATabMovesOnlyIntoAWindowOfItsOwnKind) {
  const AcrossKindsCase& c = GetParam();
  // The window from which Ctrl+Shift+N opens the first incognito one.
  const WindowId regular = OpenWindow(c.toIncognito ? 40 : 700);
  WindowId target = regular;
  WindowId source = regular;
  if (c.toIncognito) target = OpenIncognitoWindow(700);
  if (c.fromIncognito) source = OpenIncognitoWindow(40);
  ASSERT_NE(target, 0);
  ASSERT_NE(source, 0);
  ASSERT_NE(source, target);
  IxoShellWindow* shell = Shell(source);
  IxoShellWindow* other = Shell(target);
  ASSERT_NE(shell, nullptr);
  ASSERT_NE(other, nullptr);
  const ShellTable& table = built_.coordinator().shell_table();
  ASSERT_EQ(table.IsIncognito(shell->shell_id()), c.fromIncognito);
  ASSERT_EQ(table.IsIncognito(other->shell_id()), c.toIncognito);
  ASSERT_TRUE(PlaceSourceInFront(shell)) << "the source window is in front";
  const TabId dragged = LastRowTab(shell);
  ASSERT_TRUE(Holds(source, dragged));
  const std::vector<WindowId> before = built_.engine().window_ids();

  ASSERT_TRUE(StartDrag(shell));
  // Right of the source (40 to 940), over the target only (700 to 1600).
  const POINT drop{1100, 420};
  ASSERT_TRUE(DragRightTo(shell, drop));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(PumpUntilButtonUp()) << "the release is handled";
  WindowId holder = 0;
  ASSERT_TRUE(PumpUntil([&] {
    for (WindowId id : built_.engine().window_ids()) {
      if (id != source && Holds(id, dragged)) holder = id;
    }
    return holder != 0;
  }, 6000)) << "the tab left for no window";
  EXPECT_FALSE(Holds(source, dragged));
  const bool sameKind = c.fromIncognito == c.toIncognito;
  if (sameKind) {
    EXPECT_EQ(holder, target) << "the tab was torn off instead of moving into the window";
    return;
  }
  EXPECT_NE(holder, target) << "a tab crossed between a regular and a private window";
  EXPECT_EQ(std::find(before.begin(), before.end(), holder), before.end())
      << "the tab went into a window that was there before";
  const auto* made = built_.engine().FindWindow(holder);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->incognito, c.fromIncognito) << "the torn-off window changed kind";
  IxoShellWindow* opened = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    opened = Shell(holder);
    return opened && opened->window_handle() && IsWindowVisible(opened->window_handle());
  }, 6000)) << "the torn-off tab came in no shell window";
  EXPECT_EQ(table.IsIncognito(opened->shell_id()), c.fromIncognito);
  RECT frame{};
  GetWindowRect(opened->window_handle(), &frame);
  EXPECT_TRUE(PtInRect(&frame, drop)) << "the window opened away from the drop point";
}

INSTANTIATE_TEST_SUITE_P(
    , SidebarDragAcrossKindsTest,
    ::testing::Values(AcrossKindsCase{"IncognitoOntoRegular", true, false},
                      AcrossKindsCase{"RegularOntoIncognito", false, true},
                      AcrossKindsCase{"IncognitoOntoIncognito", true, true}),
    [](const ::testing::TestParamInfo<AcrossKindsCase>& info) {
      return std::string(info.param.name);
    });

// A tab the companion offers the reader for, dragged onto another window of
// the Space while the engine's reports wait: whichever window's report comes
// first, the tab keeps the offer in its new window, where it is in front, so
// that window shows the reader button. The engine releases held reports in
// window order, so the window opened first reports first.
struct MovedOfferCase {
  const char* name;
  bool sourceOpenedFirst;
};

class SidebarDragReaderOfferTest : public SidebarDragCloseTest,
                                   public ::testing::WithParamInterface<MovedOfferCase> {};

TEST_P(SidebarDragReaderOfferTest, AMovedTabKeepsItsReaderOfferWhicheverWindowReportsFirst) {
  const MovedOfferCase& c = GetParam();
  const WindowId first = OpenWindow(c.sourceOpenedFirst ? 40 : 700);
  const WindowId second = OpenWindow(c.sourceOpenedFirst ? 700 : 40);
  const WindowId source = c.sourceOpenedFirst ? first : second;
  const WindowId target = c.sourceOpenedFirst ? second : first;
  ASSERT_LT(first, second);
  IxoShellWindow* shell = Shell(source);
  IxoShellWindow* other = Shell(target);
  ASSERT_NE(shell, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(other->CurrentSpaceId(), shell->CurrentSpaceId());
  ASSERT_TRUE(PlaceSourceInFront(shell)) << "the source window is in front";
  const TabId dragged = LastRowTab(shell);
  ASSERT_TRUE(Holds(source, dragged));
  std::string url;
  for (const auto& t : built_.engine().FindWindow(source)->tabs) {
    if (t.id == dragged) url = t.url;
  }
  ASSERT_FALSE(url.empty());
  IxoCoordinator& coordinator = built_.coordinator();
  const std::string offer = "{\"tabId\":" + std::to_string(dragged) +
                            ",\"offerable\":true,\"url\":\"" + url + "\"}";
  coordinator.delegate()->OnExtensionMessage(7, std::string(kCompanionExtensionId).c_str(),
                                             "reader.offerable", offer.c_str());
  ASSERT_TRUE(coordinator.sidebar_model_host().ReaderOfferable(dragged, url));
  auto readerButton = [&] {
    ShellLayoutInput in;
    other->FillLayoutInput(&in, false);
    return in.readerButton;
  };
  ASSERT_FALSE(readerButton()) << "the target's own tab is offered nothing";

  ASSERT_TRUE(StartDrag(shell));
  ASSERT_TRUE(DragRightTo(shell, POINT{1100, 420}));
  built_.engine().HoldWindowReportsForTesting(true);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  const bool moved = PumpUntilButtonUp() && PumpUntil([&] { return Holds(target, dragged); }, 6000);
  built_.engine().HoldWindowReportsForTesting(false);
  ASSERT_TRUE(moved) << "the tab did not move into the other window";
  ASSERT_TRUE(PumpUntil(
      [&] {
        const auto* active = coordinator.window_cache().ActiveTab(target);
        return active && active->tab_id == dragged;
      },
      6000))
      << "the target's report shows the moved tab in front";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(coordinator.sidebar_model_host().ReaderOfferable(dragged, url))
      << "the move forgot the tab's offer";
  EXPECT_TRUE(PumpUntil(readerButton, 5000)) << "the moved tab's window shows no reader button";
}

INSTANTIATE_TEST_SUITE_P(
    , SidebarDragReaderOfferTest,
    ::testing::Values(MovedOfferCase{"SourceReportedFirst", true},
                      MovedOfferCase{"TargetReportedFirst", false}),
    [](const ::testing::TestParamInfo<MovedOfferCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace ixo_client
