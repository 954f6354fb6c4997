#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_floating_sidebar.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_space_manager.h"
#include "ixo_spaces_strip.h"
#include "ixo_shell_window_fixture.h"
#include "shell_hosts/ixo_test_sidebar_view.h"

namespace ixo_client {
namespace {

// The Spaces the window's strip shows, the same as the window's list.
struct StripSpaces final : IxoSpacesHost {
  std::vector<SpaceListEntry> entries;
  std::vector<SpaceListEntry> ListSpaces() override { return entries; }
  std::string SpaceThemeId(const std::string&) override { return {}; }
  std::vector<std::string> ListProfiles() override { return {"Default\tPersonal"}; }
  std::string CreateSpaceAndSwitch(int64_t, const NewSpaceRequest&, const std::string&) override {
    return {};
  }
};

struct StripAppearance final : IxoAppearanceSource {
  int32_t LayoutMode() override { return 1; }
  std::string CurrentThemeId() override { return "pure"; }
  int32_t AppearanceChoice() override { return 1; }
  int32_t Saturation() override { return 50; }
};

class ShellGesturesTest : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    services_.spaces = {"space-a", "space-b", "space-c"};
  }
  void Make(bool incognito = false, bool strip = false) {
    for (const std::string& id : services_.spaces) {
      SpaceListEntry entry;
      entry.id = id;
      entry.name = id;
      strip_spaces_.entries.push_back(entry);
    }
    MakeShellWithSpaces(services_.spaces, [this, incognito, strip](ShellWindowParams* p) {
      p->services = services_.Services();
      p->incognito = incognito;
      if (strip) {
        p->spaces = &strip_spaces_;
        p->appearance = &strip_appearance_;
      }
    });
    SetClientSize(1200, 800);
    shell_->PresentSpace("space-b");
  }
  POINT InSidebar() {
    IxoShellLayout layout;
    shell_->ComputeLayout(&layout, false);
    return POINT{(layout.sidebar.left + layout.sidebar.right) / 2,
                 layout.sidebar.top + (layout.sidebar.bottom - layout.sidebar.top) / 3};
  }
  POINT InPage() {
    const RECT content = shell_->content_rect();
    return POINT{(content.left + content.right) / 2, (content.top + content.bottom) / 2};
  }
  void SideButton(POINT client, bool forward) {
    PostMessageW(shell_->window_handle(), WM_XBUTTONDOWN,
                 MAKEWPARAM(0, forward ? XBUTTON2 : XBUTTON1), MAKELPARAM(client.x, client.y));
    Pump();
  }
  void Wheel(UINT msg, POINT client, int delta, WORD keys) {
    POINT screen = client;
    ClientToScreen(shell_->window_handle(), &screen);
    PostMessageW(shell_->window_handle(), msg, MAKEWPARAM(keys, static_cast<WORD>(delta)),
                 MAKELPARAM(screen.x, screen.y));
    Pump();
    last_wheel_ = GetTickCount64();
  }
  // Until the time since the last wheel event is a gap that ends a gesture.
  void EndGesture() {
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          return GetTickCount64() - last_wheel_ >
                 static_cast<ULONGLONG>(SpaceSwipeRecognizer::kGestureGapMs);
        },
        "a gap between wheel events that ends the gesture"));
  }
  ULONGLONG last_wheel_ = 0;
  std::string Current() { return shell_->CurrentSpaceId(); }
  StripSpaces strip_spaces_;
  StripAppearance strip_appearance_;
};

TEST_F(ShellGesturesTest, SideButtonsOverTheSidebarStepThroughTheSpacesWithoutWrapping) {
  Make();
  SideButton(InSidebar(), true);
  EXPECT_EQ(Current(), "space-c");
  // At the end of the list nothing wraps round.
  SideButton(InSidebar(), true);
  EXPECT_EQ(Current(), "space-c");
  SideButton(InSidebar(), false);
  EXPECT_EQ(Current(), "space-b");
  // Over the page the buttons are the page's.
  SideButton(InPage(), false);
  EXPECT_EQ(Current(), "space-b");
  EXPECT_TRUE(shell_->OnSideButton(InPage(), false, /*anywhere=*/true));
  EXPECT_EQ(Current(), "space-a");
  EXPECT_TRUE(shell_->SwitchSpaceBy(-1));
  EXPECT_EQ(Current(), "space-a");
  // The comfortable layout has no sidebar to press over.
  shell_->SetLayoutMode(kIxoShellLayoutComfortable);
  EXPECT_FALSE(shell_->OnSideButton(POINT{10, 300}, true, true));
  EXPECT_EQ(Current(), "space-a");
}

TEST_F(ShellGesturesTest, ShiftWheelSwitchesOnceAWholeNotchHasTurnedOneWay) {
  Make();
  const POINT p = InSidebar();
  Wheel(WM_MOUSEWHEEL, p, 60, MK_SHIFT);
  EXPECT_EQ(Current(), "space-b");
  Wheel(WM_MOUSEWHEEL, p, 60, MK_SHIFT);
  EXPECT_EQ(Current(), "space-a");  // away from the user: the previous Space
  // Half a notch each way: the count restarts and nothing switches.
  Wheel(WM_MOUSEWHEEL, p, -60, MK_SHIFT);
  Wheel(WM_MOUSEWHEEL, p, 60, MK_SHIFT);
  Wheel(WM_MOUSEWHEEL, p, -60, MK_SHIFT);
  EXPECT_EQ(Current(), "space-a");
  Wheel(WM_MOUSEWHEEL, p, -60, MK_SHIFT);
  EXPECT_EQ(Current(), "space-b");
  // Without Shift alone, or over the page, the wheel scrolls.
  Wheel(WM_MOUSEWHEEL, p, -120, MK_SHIFT | MK_CONTROL);
  Wheel(WM_MOUSEWHEEL, p, -120, 0);
  Wheel(WM_MOUSEWHEEL, InPage(), -120, MK_SHIFT);
  EXPECT_EQ(Current(), "space-b");
}

// Watching an agent's task, the real Shift+wheel over the sidebar leaves the
// agent's Space alone while the agent drives it, and once the agent pauses
// it asks to leave the watch for the neighbouring Space.
TEST_F(ShellGesturesTest, TheRealShiftWheelLeavesAWatchedTaskOnlyWhileTheAgentPauses) {
  AgentSpaceSummary task;
  task.taskId = "task-1";
  task.spaceId = "agentspace-1";
  services_.agents = {task};
  Make();
  HWND hwnd = shell_->window_handle();
  SetWindowPos(hwnd, HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE);
  SetForegroundWindow(hwnd);
  ASSERT_TRUE(ixo_test::WaitForState([&] { return GetForegroundWindow() == hwnd; },
                                     "the shell window in front"));
  const ixo_framework::WindowId agent = OpenEngineWindow();
  shell_->BeginTemporarySpace("agentspace-1", agent, TopOf(agent), task);
  ASSERT_EQ(Current(), "agentspace-1");
  shell_->SetAgentDriving(true);
  ASSERT_TRUE(shell_->IsAgentDriven());
  POINT over = InSidebar();
  ClientToScreen(hwnd, &over);
  // Shift is down before the wheel turns and comes up after it is handled.
  const auto turn = [&] {
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"keydown shift"));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(over.x) + L" " +
                                           std::to_wstring(over.y) + L" click 4"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"keyup shift"));
  };

  ASSERT_NO_FATAL_FAILURE(turn());
  EXPECT_TRUE(services_.switched_from_agent.empty());
  EXPECT_EQ(Current(), "agentspace-1");

  shell_->SetAgentDriving(false);
  ASSERT_NO_FATAL_FAILURE(turn());
  // Away from the user: the Space before the agent's in the window's list.
  EXPECT_TRUE(ixo_test::WaitForState(
      [&] { return services_.switched_from_agent == std::vector<std::string>{"space-c"}; },
      "the watch left for the Space before the agent's"));
}

TEST_F(ShellGesturesTest, ASidewaysSwipeSwitchesOncePerGesture) {
  Make();
  const POINT p = InSidebar();
  for (int i = 0; i < 6; ++i) Wheel(WM_MOUSEHWHEEL, p, 40, 0);
  EXPECT_EQ(Current(), "space-c");
  EndGesture();
  for (int i = 0; i < 6; ++i) Wheel(WM_MOUSEHWHEEL, p, -40, 0);
  EXPECT_EQ(Current(), "space-b");
  EndGesture();
  // A gesture that starts vertically never becomes a Space swipe.
  Wheel(WM_MOUSEWHEEL, p, -40, 0);
  for (int i = 0; i < 6; ++i) Wheel(WM_MOUSEHWHEEL, p, -40, 0);
  EXPECT_EQ(Current(), "space-b");
}

// While the strip still carries a switch through, no gesture starts another:
// each is sent straight to the window, so nothing of the switch runs between.
TEST_F(ShellGesturesTest, NoGestureStartsASecondSwitchWhileTheStripSwitches) {
  Make(/*incognito=*/false, /*strip=*/true);
  const POINT p = InSidebar();
  HWND h = shell_->window_handle();
  const auto send_wheel = [&](UINT msg, int delta, WORD keys) {
    POINT screen = p;
    ClientToScreen(h, &screen);
    SendMessageW(h, msg, MAKEWPARAM(keys, static_cast<WORD>(delta)),
                 MAKELPARAM(screen.x, screen.y));
  };
  const struct {
    const char* gesture;
    std::function<void()> back;
  } cases[] = {
      {"side button",
       [&] { SendMessageW(h, WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON1), MAKELPARAM(p.x, p.y)); }},
      {"Shift+wheel", [&] { send_wheel(WM_MOUSEWHEEL, 120, MK_SHIFT); }},
      {"swipe",
       [&] {
         for (int i = 0; i < 6; ++i) send_wheel(WM_MOUSEHWHEEL, -40, 0);
       }},
  };
  IxoSpacesStrip* strip = shell_->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  const auto settled = [&] { return strip->swapStart() == 0 && !strip->commitPending(); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gesture);
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(settled, 5000));
    ASSERT_EQ(Current(), "space-b");
    SendMessageW(h, WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON2), MAKELPARAM(p.x, p.y));
    ASSERT_EQ(Current(), "space-c");
    ASSERT_FALSE(settled()) << "the strip carries the switch through";
    c.back();
    EXPECT_EQ(Current(), "space-c") << "a second switch started during the first";
    EXPECT_FALSE(shell_->SwitchSpaceBy(-1));
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(settled, 5000));
    shell_->PresentSpace("space-b");
  }
}

TEST_F(ShellGesturesTest, AnIncognitoWindowNeverSwitchesByGesture) {
  Make(/*incognito=*/true);
  const POINT p = InSidebar();
  SideButton(p, true);
  Wheel(WM_MOUSEWHEEL, p, 120, MK_SHIFT);
  for (int i = 0; i < 6; ++i) Wheel(WM_MOUSEHWHEEL, p, 40, 0);
  EXPECT_EQ(Current(), "space-b");
  EXPECT_FALSE(shell_->SwitchSpaceBy(1));
}


// In the comfortable layout a sideways swipe over the tabs is first offered
// to them: one they scroll by never switches the Space.
TEST_F(ShellGesturesTest, ASwipeTheTabsScrollByKeepsTheSpace) {
  const struct {
    bool tabsScroll;
    const char* then;
  } cases[] = {{false, "space-c"}, {true, "space-b"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tabsScroll ? "the tabs scroll" : "the tabs stay");
    Make();
    shell_->SetLayoutMode(kIxoShellLayoutComfortable);
    auto owned = std::make_unique<TestSidebarView>();
    TestSidebarView* view = owned.get();
    view->takeScrolls = c.tabsScroll;
    shell_->hosts()->SetSidebarView(std::move(owned));
    IxoShellLayout layout;
    shell_->ComputeLayout(&layout, true);
    const POINT p{(layout.titleBand.left + layout.minimize.left) / 2,
                  (layout.titleBand.top + layout.titleBand.bottom) / 2};
    ASSERT_TRUE(shell_->IsInSwipeArea(p, false));
    for (int i = 0; i < 6; ++i) Wheel(WM_MOUSEHWHEEL, p, 40, 0);
    EXPECT_EQ(Current(), c.then);
    // The gesture's first event, turned to the tabs' direction.
    ASSERT_FALSE(view->scrollDeltas.empty());
    EXPECT_EQ(view->scrollDeltas.front(), -40);
  }
}

// The floating sidebar of a window whose sidebar is hidden, shown with the
// real pointer resting over it so that the hover keeps it out.
class FloatingGesturesTest : public ShellGesturesTest {
 protected:
  HWND RevealPanel() {
    IxoShellWindowHosts* hosts = shell_->hosts();
    hosts->SetSidebarHidden(true);
    hosts->floating().SetRevealed(true, false);
    HWND panel = hosts->floating().window();
    if (!panel || !hosts->floating().revealed()) return nullptr;
    RECT area{};
    GetClientRect(panel, &area);
    at_ = POINT{area.right / 2, area.bottom / 2};
    POINT screen = at_;
    ClientToScreen(panel, &screen);
    if (!ixo_test::RunXdotool(L"mousemove " + std::to_wstring(screen.x) + L" " +
                              std::to_wstring(screen.y))) {
      return nullptr;
    }
    const bool arrived = ixo_test::PumpMessagesUntil(
        [&] {
          POINT p{};
          return GetCursorPos(&p) && p.x == screen.x && p.y == screen.y;
        },
        3000);
    return arrived ? panel : nullptr;
  }
  void PanelWheel(HWND panel, UINT msg, int delta, WORD keys) {
    POINT screen = at_;
    ClientToScreen(panel, &screen);
    PostMessageW(panel, msg, MAKEWPARAM(keys, static_cast<WORD>(delta)),
                 MAKELPARAM(screen.x, screen.y));
    Pump();
  }
  POINT at_{};
};

// Over the floating sidebar the wheel's Space gestures work as over the
// docked one; what is not a gesture leaves the Space alone.
TEST_F(FloatingGesturesTest, TheFloatingSidebarsWheelGesturesSwitchSpaces) {
  Make();
  HWND panel = RevealPanel();
  ASSERT_NE(panel, nullptr);
  const struct {
    const char* name;
    UINT msg;
    int delta;
    WORD keys;
    int times;
    const char* then;
  } cases[] = {
      {"Shift+wheel towards the user", WM_MOUSEWHEEL, -120, MK_SHIFT, 1, "space-c"},
      {"Shift+wheel away", WM_MOUSEWHEEL, 120, MK_SHIFT, 1, "space-b"},
      {"sideways swipe back", WM_MOUSEHWHEEL, -40, 0, 6, "space-a"},
      {"Ctrl+Shift+wheel", WM_MOUSEWHEEL, -120, MK_SHIFT | MK_CONTROL, 1, "space-a"},
      {"plain wheel", WM_MOUSEWHEEL, -120, 0, 1, "space-a"},
      // A turn without Shift between two half notches restarts the count.
      {"Shift+half notch towards the user", WM_MOUSEWHEEL, -60, MK_SHIFT, 1, "space-a"},
      {"plain wheel between", WM_MOUSEWHEEL, -120, 0, 1, "space-a"},
      {"Shift+half notch again", WM_MOUSEWHEEL, -60, MK_SHIFT, 1, "space-a"},
      {"Shift+half notch more", WM_MOUSEWHEEL, -60, MK_SHIFT, 1, "space-b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < c.times; ++i) PanelWheel(panel, c.msg, c.delta, c.keys);
    EXPECT_EQ(Current(), c.then);
    EXPECT_TRUE(shell_->hosts()->floating().revealed());
  }
}

// Escape sends the panel away; in page fullscreen the page then takes the
// keyboard back from the sidebar.
TEST_F(FloatingGesturesTest, DismissingThePanelInPageFullscreenHandsTheKeyboardToThePage) {
  Make();
  HWND hwnd = shell_->window_handle();
  const ixo_framework::WindowId browser = shell_->host().current_browser();
  ASSERT_NE(browser, 0);
  for (const bool fullscreen : {false, true}) {
    SCOPED_TRACE(fullscreen ? "page fullscreen" : "windowed");
    shell_->OnWindowValue(browser, fullscreen ? 1 : 0);
    ASSERT_EQ(shell_->host().content_fullscreen(), fullscreen);
    ASSERT_NE(RevealPanel(), nullptr);
    Pump();
    ASSERT_TRUE(shell_->hosts()->DismissFloatingSidebar());
    MSG msg{};
    const bool posted = PeekMessageW(&msg, hwnd, WM_APP + 27, WM_APP + 27, PM_REMOVE) != FALSE;
    EXPECT_EQ(posted, fullscreen);
    if (posted) {
      EXPECT_EQ(msg.wParam, 2u);
    }
    EXPECT_FALSE(shell_->hosts()->floating().revealed());
    shell_->hosts()->SetSidebarHidden(false);
  }
  shell_->OnWindowValue(browser, 0);
}

// A tool window of the shell's activated while the panel shows keeps it out
// after the pointer has left, as long as it shows, also one owned through
// another window of the shell's.
TEST_F(FloatingGesturesTest, AnOwnedPopupKeepsThePanelRevealedWhileItShows) {
  Make();
  HWND hwnd = shell_->window_handle();
  RECT window{};
  GetWindowRect(hwnd, &window);
  HWND middle = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, hwnd,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(middle, nullptr);
  for (const bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "owned through another window" : "owned by the shell");
    SetForegroundWindow(hwnd);
    ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return GetActiveWindow() == hwnd; }, 3000));
    HWND panel = RevealPanel();
    ASSERT_NE(panel, nullptr);
    HWND popup = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"popup", WS_POPUP | WS_BORDER, 700,
                                 300, 200, 120, nested ? middle : hwnd, nullptr, nullptr, nullptr);
    ASSERT_NE(popup, nullptr);
    ShowWindow(popup, SW_SHOW);
    SetForegroundWindow(popup);
    ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return GetActiveWindow() == popup; }, 3000));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(window.right - 40) +
                                           L" " + std::to_wstring(window.bottom - 40)));
    // The panel's own timers would have let it go by now; the hover tick runs meanwhile.
    ixo_test::PumpMessagesFor(
        static_cast<int>(FloatingRevealRules::kMinimumShownMs + FloatingRevealRules::kLeaveMs));
    EXPECT_TRUE(shell_->hosts()->floating().revealed()) << "the popup lets the panel go";
    ShowWindow(popup, SW_HIDE);
    EXPECT_TRUE(ixo_test::PumpMessagesUntil(
        [&] { return !shell_->hosts()->floating().revealed(); }, 3000))
        << "a hidden popup still holds the panel";
    DestroyWindow(popup);
  }
  DestroyWindow(middle);
}

// A press on a pip of the floating sidebar's strip switches as one on the
// docked strip does: to a Space the window holds at once, and for a Space it
// holds no browser of yet the coordinator is asked for one.
TEST_F(FloatingGesturesTest, APressOnAFloatingPipSwitchesAsOnTheDockedStrip) {
  SpaceListEntry later;
  later.id = "space-d";
  later.name = "space-d";
  strip_spaces_.entries.push_back(later);
  Make(/*incognito=*/false, /*strip=*/true);
  SetForegroundWindow(shell_->window_handle());
  const struct {
    const char* space;
    const char* shown;  // the Space the window shows after the press
    bool asked;         // the coordinator is asked for the Space's browser
  } cases[] = {
      {"space-d", "space-b", true},
      {"space-a", "space-a", false},
  };
  HWND panel = RevealPanel();
  ASSERT_NE(panel, nullptr);
  IxoShellWindowHosts* hosts = shell_->hosts();
  IxoSpacesStrip* strip = hosts->strip();
  ASSERT_NE(strip, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.space);
    ASSERT_TRUE(hosts->floating().revealed());
    RECT pip{};
    {
      IxoShellWindowHosts::FloatingLayoutScope onPanel(hosts);
      strip->Rebuild();
      for (const SpacePip& p : strip->pips()) {
        if (p.id == c.space) pip = p.rect;
      }
    }
    ASSERT_FALSE(IsRectEmpty(&pip)) << "the panel shows the pip";
    POINT at{(pip.left + pip.right) / 2, (pip.top + pip.bottom) / 2};
    ClientToScreen(panel, &at);
    // Here the stand-in engine's page is a window of its own, which comes
    // over the shell's panel once it takes the keys: the panel goes back on top.
    SetWindowPos(panel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return WindowFromPoint(at) == panel; }, 3000));
    const std::string request = std::to_string(shell_->shell_id()) + ":" + c.space;
    auto asked = [&] {
      return std::find(services_.requested.begin(), services_.requested.end(), request) !=
             services_.requested.end();
    };
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " +
                                     std::to_wstring(at.y) + L" click 1"));
    EXPECT_TRUE(ixo_test::PumpMessagesUntil(
        [&] { return (c.asked ? asked() : Current() == c.shown) && GetCapture() == nullptr; },
        3000));
    EXPECT_EQ(Current(), c.shown);
    EXPECT_EQ(asked(), c.asked);
  }
}

}  // namespace
}  // namespace ixo_client
