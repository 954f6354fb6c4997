// A shell window's life in the product: the coordinator with this build's own
// neighbours makes it over the stand-in engine, a person closes it with the
// keyboard, and the engine's close record, the Space saved for the next start
// and the veto of a page that refuses to be left follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_agent_space_manager.h"
#include "ixo_animator.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_downloads_popover.h"
#include "ixo_hit_rect_automation.h"
#include "ixo_i18n.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_pane_chrome.h"
#include "ixo_preferences.h"
#include "ixo_prompt.h"
#include "ixo_prompt_variants.h"
#include "ixo_restore_record.h"
#include "ixo_session_restore.h"
#include "ixo_shell_hover.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_automation.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_space_kinds.h"
#include "ixo_space_manager.h"
#include "ixo_spaces_strip.h"
#include "ixo_text_conversion.h"
#include "ixo_window.h"
#include "ixo_window_request.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

class ShellLifetimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(built_.started());
    built_.coordinator().set_access_mode_for_testing(2);
    window_ = Open("https://first.test/");
    ASSERT_NE(Shell(window_), nullptr) << "the coordinator made a shell window";
    Front(Shell(window_));
  }
  WindowId Open(const std::string& url) {
    const WindowId window =
        engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "Page", url);
    PumpUntil([&] { return Shell(window) && Shell(window)->window_handle(); });
    return window;
  }
  void Front(IxoShellWindow* shell) {
    HWND h = shell->window_handle();
    SetWindowPos(h, HWND_TOP, 40, 40, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(h);
    UpdateWindow(h);
    ASSERT_TRUE(ixo_test::WaitForForeground(h));
  }
  IxoShellWindow* Shell(WindowId window) {
    return dynamic_cast<IxoShellWindow*>(built_.coordinator().shell_table().FindByKey(window));
  }
  ixo_engine::IxoStandInFramework& engine() { return built_.engine(); }
  // A shell window with a window of its own, other than the first window and
  // `besides`, for which `is` holds; null when none came.
  IxoShellWindow* AwaitShell(const std::function<bool(IxoShellWindow*)>& is,
                             const IxoShellWindow* besides = nullptr) {
    IxoShellWindow* made = nullptr;
    PumpUntil([&] {
      for (WindowId id : engine().window_ids()) {
        IxoShellWindow* shell = Shell(id);
        if (id != window_ && shell && shell != besides && shell->window_handle() && is(shell)) {
          made = shell;
          return true;
        }
      }
      return false;
    }, 10000);
    return made;
  }
  // The incognito shell window a Ctrl+Shift+N made, other than the first
  // window and `besides`; null when none came.
  IxoShellWindow* AwaitIncognitoShell(const IxoShellWindow* besides = nullptr) {
    return AwaitShell([](IxoShellWindow* shell) { return shell->IsIncognito(); }, besides);
  }
  bool PumpUntil(const std::function<bool()>& done, ULONGLONG ms = 4000) {
    const ULONGLONG until = GetTickCount64() + ms;
    while (!done() && GetTickCount64() < until) ixo_test::PumpMessagesFor(20);
    return done();
  }
  void Keys(const std::wstring& chord) {
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key " + chord));
  }
  // The engine's close record naming `window`; "" when none does.
  std::string CloseRecordOf(WindowId window) {
    for (const auto& [id, record] : engine().close_records()) {
      for (const auto& closed : record.windows) {
        if (closed.id == window) return id;
      }
    }
    return {};
  }
  void Refuse(WindowId window, const char* mode) {
    std::string error;
    ASSERT_TRUE(engine().RunControlCommand(R"({"cmd":"setCloseBehaviour","window":)" +
                                               std::to_string(window) + R"(,"mode":")" + mode +
                                               R"("})",
                                           &error))
        << error;
  }

  // An agent's task window, asked for as the agent endpoint asks.
  void RequestAgentTask(const char* task_id) {
    WindowRequest request;
    request.task_id = task_id;
    request.agent_name = "codex";
    ASSERT_NE(built_.coordinator().window_hosting().RequestBrowser(
                  WindowRequestKind::kAgentTask, "Default", false, 0, std::move(request)),
              0u);
  }

  BuiltInCoordinator built_;
  WindowId window_ = 0;
};

// Alt+F4 on the window: the engine keeps a close record for the window, so
// undoing the close brings the page back in a shell window of its Space, and
// the closed window's Space is the one the next start lands on.
TEST_F(ShellLifetimeTest, ClosingRecordsTheCloseForUndoAndSavesTheSpace) {
  const std::string space = Shell(window_)->CurrentSpaceId();
  ASSERT_FALSE(space.empty());
  Keys(L"alt+F4");
  ASSERT_TRUE(PumpUntil([&] { return engine().FindWindow(window_) == nullptr; }))
      << "the window closed";
  const std::string record = CloseRecordOf(window_);
  ASSERT_FALSE(record.empty()) << "no close record names the closed window";
  EXPECT_EQ(engine().close_records().at(record).front, window_);
  ASSERT_NE(built_.coordinator().session_restore(), nullptr);
  EXPECT_EQ(built_.coordinator().session_restore()->LandingSpaceId(), space);

  ASSERT_EQ(engine().UndoClose(record), 1);
  IxoShellWindow* back = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    for (WindowId id : engine().window_ids()) {
      if ((back = Shell(id)) != nullptr) return true;
    }
    return false;
  })) << "the undone close came back in a shell window";
  EXPECT_EQ(back->CurrentSpaceId(), space);
}

// A page that refuses to be left keeps the window: the close record is taken
// back, so an undo can no longer reopen a window that never went, and the
// window is usable again.
TEST_F(ShellLifetimeTest, ARefusedCloseTakesTheCloseRecordBack) {
  Refuse(window_, "refuse");
  Keys(L"alt+F4");
  ASSERT_TRUE(PumpUntil([&] { return Shell(window_)->closing(); }, 1000)) << "the close began";
  bool recorded = false;
  for (const std::string& e : engine().events()) {
    if (e.find("\"noteWindowClose\"") != std::string::npos &&
        e.find("\"windows\":[" + std::to_string(window_) + "]") != std::string::npos &&
        e.find("\"closeId\":\"\"") == std::string::npos) {
      recorded = true;
    }
  }
  EXPECT_TRUE(recorded) << "the close was recorded when it began";
  // The watchdog finds every browser refusing.
  ASSERT_TRUE(PumpUntil([&] { return !Shell(window_)->closing(); }, 6000));
  EXPECT_TRUE(CloseRecordOf(window_).empty()) << "the record still names the window";
  bool taken_back = false;
  for (const std::string& e : engine().events()) {
    if (e.find("\"noteWindowClose\",\"closeId\":\"\"") != std::string::npos &&
        e.find("[" + std::to_string(window_) + "]") != std::string::npos) {
      taken_back = true;
    }
  }
  EXPECT_TRUE(taken_back);
  ASSERT_NE(engine().FindWindow(window_), nullptr);
  EXPECT_NE(Shell(window_)->window_handle(), nullptr);
}

// An incognito window and an agent's task window leave nothing behind when
// they close: no close record an undo could reopen them from, and the Space
// the next start lands on stays the one the user's own window last showed.
TEST_F(ShellLifetimeTest, ClosingAnIncognitoOrAgentWindowRecordsNoCloseAndKeepsTheLandingSpace) {
  ASSERT_NE(built_.coordinator().session_restore(), nullptr);
  auto* agents =
      dynamic_cast<IxoAgentSpaceManager*>(&built_.coordinator().services().agent_spaces());
  ASSERT_NE(agents, nullptr);
  struct Case {
    const char* name;
    std::function<void()> open;
    std::function<bool(WindowId, IxoShellWindow*)> is;
  };
  const Case cases[] = {
      {"incognito", [&] { Keys(L"ctrl+shift+n"); },
       [&](WindowId id, IxoShellWindow* shell) {
         const auto* w = engine().FindWindow(id);
         return w && w->incognito && shell->IsIncognito();
       }},
      {"agent",
       [&] { RequestAgentTask("closing-task"); },
       [&](WindowId id, IxoShellWindow*) {
         const auto* task = agents->FindTask("closing-task");
         return task && task->windowId == id;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string landing = built_.coordinator().session_restore()->LandingSpaceId();
    Front(Shell(window_));
    c.open();
    WindowId closed = 0;
    ASSERT_TRUE(PumpUntil([&] {
      for (WindowId id : engine().window_ids()) {
        IxoShellWindow* shell = Shell(id);
        if (id != window_ && shell && shell->window_handle() && c.is(id, shell)) {
          closed = id;
          return true;
        }
      }
      return false;
    }, 10000)) << "no such shell window came";
    Front(Shell(closed));
    Keys(L"alt+F4");
    ASSERT_TRUE(PumpUntil([&] { return engine().FindWindow(closed) == nullptr; }))
        << "the window closed";
    EXPECT_TRUE(CloseRecordOf(closed).empty()) << "an undo could reopen the window";
    for (const std::string& e : engine().events()) {
      if (e.find("\"noteWindowClose\"") == std::string::npos) continue;
      EXPECT_EQ(e.find("[" + std::to_string(closed) + "]"), std::string::npos) << e;
    }
    EXPECT_EQ(built_.coordinator().session_restore()->LandingSpaceId(), landing);
    EXPECT_NE(engine().FindWindow(window_), nullptr) << "the user's own window stays";
  }
}

// Every new window takes the media player preferences when it is made, not at
// their next change: a second window, an incognito one and an agent's task
// window show the chosen mode, and only the agent's plays nothing.
TEST_F(ShellLifetimeTest, ANewWindowTakesTheMediaPlayerPreferences) {
  built_.coordinator().preferences().SetSidebarMediaPlayer(true, "alwaysCompact");
  struct Case {
    const char* name;
    std::function<void()> open;
    bool agent;
  };
  const Case cases[] = {
      {"second window", [&] { Open("https://second.test/"); }, false},
      {"incognito", [&] { Keys(L"ctrl+shift+n"); }, false},
      {"agent",
       [&] { RequestAgentTask("media-task"); },
       true},
  };
  std::vector<WindowId> seen{window_};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Front(Shell(window_));
    c.open();
    IxoShellWindow* made = nullptr;
    WindowId made_id = 0;
    ASSERT_TRUE(PumpUntil([&] {
      for (WindowId id : engine().window_ids()) {
        if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
        IxoShellWindow* shell = Shell(id);
        if (shell && shell->window_handle()) {
          made_id = id;
          made = shell;
          return true;
        }
      }
      return false;
    }, 10000)) << "no new shell window came";
    seen.push_back(made_id);
    EXPECT_EQ(made->IsAgentWindow(), c.agent);
    const base::DictValue states = made->ComponentStatesJson();
    const base::DictValue* card = states.FindDict("miniPlayer");
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->FindString("mode"), nullptr);
    EXPECT_EQ(*card->FindString("mode"), "alwaysCompact");
    EXPECT_EQ(card->FindBool("enabled"), std::optional<bool>(!c.agent));
  }
}

// Where a new window opens follows the engine window it takes in: around a
// window that lies on its monitor, so the page stays where it was; at the
// work area's corner for one that mostly lies off it; at the frame remembered
// for that very engine window when there is one. Around the page the frame
// leaves the sidebar and the 44 px top bar in the balanced layout, and no
// sidebar and an 80 px top band in the comfortable one.
TEST_F(ShellLifetimeTest, ANewWindowIsPlacedFromItsEngineWindow) {
  MONITORINFO monitor{sizeof(monitor)};
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor));
  const RECT work = monitor.rcWork;
  const auto sized = [](LONG x, LONG y, LONG w, LONG h) { return RECT{x, y, x + w, y + h}; };
  const RECT remembered_engine = sized(work.left + 300, work.top + 200, 960, 640);
  const RECT remembered_shell = sized(work.left + 50, work.top + 60, 1000, 700);
  built_.coordinator().preferences().RememberShellFrame(RECT{}, remembered_engine,
                                                        remembered_shell);
  enum class Expect { kPageStays, kWorkAreaCorner, kRemembered };
  const struct {
    const char* name;
    RECT engine;
    Expect expect;
    IxoShellLayoutMode mode;
    int top;       // DIP of the frame above the page; -1 when not checked
    bool sidebar;  // the frame leaves the sidebar's width left of the page
  } cases[] = {
      {"on its monitor", sized(work.left + 400, work.top + 120, 960, 640), Expect::kPageStays,
       kIxoShellLayoutPerformance, -1, false},
      {"mostly off its monitor", sized(work.right - 100, work.top + 100, 960, 640),
       Expect::kWorkAreaCorner, kIxoShellLayoutPerformance, -1, false},
      {"with a remembered frame", remembered_engine, Expect::kRemembered,
       kIxoShellLayoutPerformance, -1, false},
      {"balanced, on its monitor", sized(work.left + 350, work.top + 110, 940, 620),
       Expect::kPageStays, kIxoShellLayoutBalanced, 44, true},
      {"comfortable, on its monitor", sized(work.left + 300, work.top + 130, 900, 600),
       Expect::kPageStays, kIxoShellLayoutComfortable, 80, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    built_.coordinator().preferences().SetLayoutMode(c.mode);
    const WindowId window = engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "Page",
                                                          "https://placed.test/");
    ASSERT_NE(engine().FindWindow(window), nullptr);
    HWND page = engine().FindWindow(window)->top;
    // Where the engine put its window before the client hears of it.
    ASSERT_TRUE(SetWindowPos(page, nullptr, c.engine.left, c.engine.top,
                             c.engine.right - c.engine.left, c.engine.bottom - c.engine.top,
                             SWP_NOZORDER | SWP_NOACTIVATE));
    ASSERT_TRUE(PumpUntil([&] {
      IxoShellWindow* shell = Shell(window);
      return shell && shell->window_handle() &&
             GetAncestor(page, GA_ROOT) == shell->window_handle();
    })) << "the window was taken in by a new shell window";
    HWND hwnd = Shell(window)->window_handle();
    RECT frame{};
    ASSERT_TRUE(GetWindowRect(hwnd, &frame));
    switch (c.expect) {
      case Expect::kPageStays: {
        RECT placed{};
        ASSERT_TRUE(GetWindowRect(page, &placed));
        EXPECT_EQ(placed.left, c.engine.left);
        EXPECT_EQ(placed.top, c.engine.top);
        EXPECT_EQ(placed.right, c.engine.right);
        EXPECT_EQ(placed.bottom, c.engine.bottom);
        if (c.top >= 0) {
          const int dpi = static_cast<int>(GetDpiForWindow(hwnd));
          const int fx = GetSystemMetricsForDpi(SM_CXFRAME, dpi) +
                         GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
          const int fy = GetSystemMetricsForDpi(SM_CYFRAME, dpi) +
                         GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
          const int side = c.sidebar ? MulDiv(Shell(window)->sidebar_width(), dpi, 96) : 0;
          const int top = MulDiv(c.top, dpi, 96);
          EXPECT_EQ(Shell(window)->layout_mode(), c.mode);
          EXPECT_EQ(frame.left, c.engine.left - side - fx);
          EXPECT_EQ(frame.top, c.engine.top - top);
          EXPECT_EQ(frame.right - frame.left, c.engine.right - c.engine.left + side + 2 * fx);
          EXPECT_EQ(frame.bottom - frame.top, c.engine.bottom - c.engine.top + top + fy);
        }
        break;
      }
      case Expect::kWorkAreaCorner: {
        const int dpi = static_cast<int>(GetDpiForWindow(hwnd));
        const LONG ww = work.right - work.left, wh = work.bottom - work.top;
        const LONG inset = std::min<LONG>(std::min(ww, wh) / 8, MulDiv(24, dpi, 96));
        const int sidebar = Shell(window)->sidebar_width();
        EXPECT_EQ(frame.left, work.left + inset);
        EXPECT_EQ(frame.top, work.top + inset);
        EXPECT_EQ(frame.right - frame.left,
                  std::min<LONG>(MulDiv(sidebar + 1200, dpi, 96), ww - 2 * inset));
        EXPECT_EQ(frame.bottom - frame.top, std::min<LONG>(MulDiv(800, dpi, 96), wh - 2 * inset));
        break;
      }
      case Expect::kRemembered:
        EXPECT_EQ(frame.left, remembered_shell.left);
        EXPECT_EQ(frame.top, remembered_shell.top);
        EXPECT_EQ(frame.right, remembered_shell.right);
        EXPECT_EQ(frame.bottom, remembered_shell.bottom);
        break;
    }
  }
}

// The downloads button's pulse and fade run on the thread's animator with
// steps that reach into the window: the window that goes takes them along.
TEST_F(ShellLifetimeTest, AClosedWindowLeavesNoDownloadAnimationBehind) {
  IxoShellWindow* shell = Shell(window_);
  // A list there at the watch's first look counts as old; this one is new.
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return shell->download_cue().seen && shell->download_cue().windowId == window_; },
      "the downloads watch to look at the window's list"));
  engine().SetDownloadsJsonForTesting(
      window_, R"([{"id":1,"state":"in_progress","received":10,"total":100}])");
  ASSERT_TRUE(PumpUntil([&] { return shell->downloads_watch().pulseAnimation != 0; }))
      << "the watch saw the download";
  const int pulse = shell->downloads_watch().pulseAnimation;
  const int reveal = shell->downloads_watch().revealAnimation;
  IxoAnimator& animator = IxoAnimator::Current();
  ASSERT_TRUE(animator.IsRunning(pulse));
  // The engine closes the window; the message that ends it deletes the shell.
  engine().RequestClose(window_);
  MSG msg;
  const ULONGLONG until = GetTickCount64() + 4000;
  while (Shell(window_) && GetTickCount64() < until) {
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      Sleep(1);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  ASSERT_EQ(Shell(window_), nullptr) << "the shell window went";
  EXPECT_FALSE(animator.IsRunning(reveal)) << "the fade outlived its window";
  EXPECT_FALSE(animator.IsRunning(pulse)) << "the pulse outlived its window";
}

// UI Automation's Invoke on one of the window's painted items presses it as
// a click would: the sidebar's new-tab row opens a tab; an entry that is not
// in the list presses nothing.
TEST_F(ShellLifetimeTest, InvokingAPaintedItemPressesIt) {
  IxoShellWindow* shell = Shell(window_);
  ASSERT_NE(shell->automation(), nullptr);
  const std::vector<HitRect>& rects = shell->automation()->HitRects();
  int new_tab = -1;
  for (size_t i = 0; i < rects.size(); ++i) {
    if (rects[i].id == 0x3FFF) new_tab = static_cast<int>(i);
  }
  ASSERT_GE(new_tab, 0) << "the new-tab row is not in the list";
  const size_t tabs = engine().FindWindow(window_)->tabs.size();
  EXPECT_FALSE(shell->automation()->InvokeHitRect(-1));
  EXPECT_FALSE(shell->automation()->InvokeHitRect(static_cast<int>(rects.size())));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(engine().FindWindow(window_)->tabs.size(), tabs) << "a missing entry pressed something";
  ASSERT_TRUE(shell->automation()->InvokeHitRect(new_tab));
  EXPECT_TRUE(PumpUntil([&] { return engine().FindWindow(window_)->tabs.size() == tabs + 1; }))
      << "the new-tab row's press opened no tab";
  // What a hit test at the entry's centre finds is that entry.
  const RECT& r = rects[new_tab].bounds;
  EXPECT_EQ(shell->automation()->HitTest(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}),
            new_tab);
}

// --- The incognito Space's last tab ------------------------------------------------

// A person answers the prompt with a real click on one of its buttons, from
// inside the prompt's own loop.
struct PromptAnswer {
  int button = 1;
  bool tickBox = false;  // the "do not ask again" box is clicked before the button
  int shown = 0;
  std::wstring title;
  std::wstring shot;
  IxoPrompt* prompt = nullptr;
  HWND answered = nullptr;  // the prompt window the last click went to
};
PromptAnswer* g_answer = nullptr;

void CALLBACK ClickAnswer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  PromptAnswer* a = g_answer;
  if (!a || !a->prompt || !IsWindow(a->prompt->Hwnd())) return;
  RECT whole{};
  GetWindowRect(a->prompt->Hwnd(), &whole);
  if (!a->shot.empty()) {
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(whole, nullptr, ixo_test::ExeDir() + L"\\" + a->shot));
  }
  auto clickAt = [](HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    return L"mousemove " + std::to_wstring((r.left + r.right) / 2) + L" " +
           std::to_wstring((r.top + r.bottom) / 2) + L" click 1";
  };
  a->answered = a->prompt->Hwnd();
  std::wstring clicks;
  if (a->tickBox) {
    EXPECT_NE(a->prompt->body_control(), nullptr) << "the prompt has its box";
    clicks = clickAt(a->prompt->body_control()) + L" ";
  }
  EXPECT_TRUE(ixo_test::RunXdotool(clicks + clickAt(a->prompt->button(a->button))));
}

void SeePrompt(IxoPrompt* prompt, void* context) {
  auto* a = static_cast<PromptAnswer*>(context);
  ++a->shown;
  a->title = prompt->spec().title;
  a->prompt = prompt;
  SetTimer(nullptr, 0, 400, ClickAnswer);
}

class IncognitoLastTabTest : public ShellLifetimeTest {
 protected:
  void SetUp() override {
    ShellLifetimeTest::SetUp();
    g_answer = &answer_;
    SetPromptObserverForTesting(&SeePrompt, &answer_);
  }
  void TearDown() override {
    SetPromptObserverForTesting(nullptr, nullptr);
    g_answer = nullptr;
  }
  // Ctrl+W on the window's active tab, the next prompt answered with `button`.
  void CloseTabAnswering(IxoShellWindow* shell, int button) {
    answer_.button = button;
    answer_.prompt = nullptr;
    Front(shell);
    Keys(L"ctrl+w");
  }
  // The browser of a new incognito Space the window now shows; 0 when none came.
  WindowId EnterIncognitoSpace(IxoShellWindow* shell) {
    built_.coordinator().windows().OpenIncognitoSpace(shell->shell_id());
    if (!PumpUntil([&] { return IsIncognitoSpaceId(shell->CurrentSpaceId()); })) return 0;
    const WindowId browser = shell->ActiveBrowserId();
    return engine().FindWindow(browser) ? browser : 0;
  }
  bool BrowserEnds(WindowId browser) {
    return PumpUntil([&] { return engine().FindWindow(browser) == nullptr; });
  }
  PromptAnswer answer_;
};

// A window opened incognito is used with the keyboard as any other: Ctrl+T
// adds a tab to its own private browser, and Ctrl+W closes its tabs and then
// the window without the question an incognito Space asks, since no Space of
// the person's is thrown away.
TEST_F(IncognitoLastTabTest, AWindowOpenedIncognitoTakesNewTabsAndClosesWithoutAsking) {
  Keys(L"ctrl+shift+n");
  IxoShellWindow* made = AwaitIncognitoShell();
  ASSERT_NE(made, nullptr) << "no incognito shell window came";
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(made->window_handle()) != FALSE; }));
  const WindowId browser = made->ActiveBrowserId();
  ASSERT_NE(engine().FindWindow(browser), nullptr);
  const size_t regularTabs = engine().FindWindow(window_)->tabs.size();
  ASSERT_EQ(engine().FindWindow(browser)->tabs.size(), 1u);

  Front(made);
  Keys(L"ctrl+t");
  ASSERT_TRUE(PumpUntil([&] {
    const auto* w = engine().FindWindow(browser);
    return w && w->tabs.size() == 2u;
  })) << "Ctrl+T gave the incognito window no tab";
  EXPECT_EQ(engine().FindWindow(window_)->tabs.size(), regularTabs)
      << "the new tab went to the regular window";
  EXPECT_EQ(made->ActiveBrowserId(), browser);
  EXPECT_EQ(made->CurrentSpaceId(), "");
  ASSERT_TRUE(ixo_test::WaitForPainted(made->window_handle()));
  RECT area{};
  GetWindowRect(made->window_handle(), &area);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(
      area, ixo_test::ExeDir() + L"\\coordinator_incognito_window_two_tabs.png"));

  CloseTabAnswering(made, 1);
  ASSERT_TRUE(PumpUntil([&] {
    const auto* w = engine().FindWindow(browser);
    return w && w->tabs.size() == 1u;
  })) << "Ctrl+W closed no tab";
  CloseTabAnswering(made, 1);
  EXPECT_TRUE(BrowserEnds(browser)) << "Ctrl+W on the last tab kept the incognito window";
  EXPECT_EQ(answer_.shown, 0) << "the window asked " << answer_.shown << " time(s)";
  ASSERT_NE(engine().FindWindow(window_), nullptr) << "the regular window stays";
}

// Ctrl+W on the only tab of an incognito Space would throw the Space away:
// the window asks first; Cancel keeps the Space and its page, Close ends it.
TEST_F(IncognitoLastTabTest, ClosingTheLastTabAsksBeforeTheSpaceEnds) {
  IxoShellWindow* shell = Shell(window_);
  built_.coordinator().windows().OpenIncognitoSpace(shell->shell_id());
  ASSERT_TRUE(PumpUntil([&] { return IsIncognitoSpaceId(shell->CurrentSpaceId()); }));
  const std::string space = shell->CurrentSpaceId();
  const WindowId incognito = shell->ActiveBrowserId();
  ASSERT_NE(engine().FindWindow(incognito), nullptr);
  ASSERT_EQ(engine().FindWindow(incognito)->tabs.size(), 1u);
  Front(shell);

  answer_.button = 1;  // cancel
  answer_.shot = L"coordinator_incognito_close_prompt.png";
  Keys(L"ctrl+w");
  PumpUntil([&] { return answer_.shown > 0; },
            3000);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(answer_.shown, 1) << "no question before the Space's tabs go";
  EXPECT_EQ(answer_.title, I18nString("spaces.closeIncognitoConfirmation.title"));
  EXPECT_EQ(shell->CurrentSpaceId(), space) << "cancel keeps the Space";
  ASSERT_NE(engine().FindWindow(incognito), nullptr) << "cancel keeps its page";
  EXPECT_EQ(engine().FindWindow(incognito)->tabs.size(), 1u);

  answer_.shot.clear();
  CloseTabAnswering(shell, 0);
  ASSERT_TRUE(BrowserEnds(incognito)) << "the confirmed close ends the Space's browser";
  EXPECT_EQ(answer_.shown, 2);
  EXPECT_FALSE(IsIncognitoSpaceId(shell->CurrentSpaceId())) << shell->CurrentSpaceId();
}

// The close button of the only tab of an incognito Space in the sidebar, in
// the first window and in a second one, asks as Ctrl+W does: Cancel keeps
// the Space and its page, Close ends the Space and that window goes back to
// its own Space; the other window's Space stays as it was.
TEST_F(IncognitoLastTabTest, TheSidebarsCloseButtonOnTheLastTabAsksBeforeTheSpaceEnds) {
  IxoShellWindow* const first = Shell(window_);
  const WindowId second_window = Open("https://second.test/");
  IxoShellWindow* const second = Shell(second_window);
  ASSERT_NE(second, nullptr) << "no second shell window came";
  ASSERT_NE(second, first);
  for (IxoShellWindow* shell : {first, second}) {
    IxoShellWindow* const other = shell == first ? second : first;
    SCOPED_TRACE(shell == first ? "the first window" : "the second window");
    const std::string own = shell->CurrentSpaceId();
    const std::string others = other->CurrentSpaceId();
    const WindowId incognito = EnterIncognitoSpace(shell);
    ASSERT_GT(incognito, 0) << "no incognito Space came";
    const std::string space = shell->CurrentSpaceId();
    ASSERT_EQ(engine().FindWindow(incognito)->tabs.size(), 1u);
    const ixo_framework::TabId only = engine().FindWindow(incognito)->tabs.front().id;
    Front(shell);
    IxoSidebarViewAccess* view = shell->hosts()->sidebar_view();
    ASSERT_NE(view, nullptr);
    const auto row_of_only = [&]() -> const SidebarTabRow* {
      view->Refresh();
      for (const SidebarTabRow& row : view->TabRows()) {
        for (const SidebarPane& pane : row.panes) {
          if (pane.tabId == only) return &row;
        }
      }
      return nullptr;
    };
    const auto screen = [&](RECT r) {
      MapWindowPoints(shell->window_handle(), nullptr, reinterpret_cast<POINT*>(&r), 2);
      return r;
    };
    const auto centre = [](const RECT& r) {
      return std::to_wstring((r.left + r.right) / 2) + L" " + std::to_wstring((r.top + r.bottom) / 2);
    };
    // The pointer on the row shows its close button; a real click on it.
    const auto click_close = [&](int button) {
      answer_.button = button;
      answer_.prompt = nullptr;
      answer_.answered = nullptr;
      ASSERT_TRUE(PumpUntil([&] { return row_of_only() != nullptr; })) << "no row of the tab";
      ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + centre(screen(row_of_only()->rect))));
      ASSERT_TRUE(PumpUntil([&] {
        const SidebarTabRow* row = row_of_only();
        return row && !IsRectEmpty(&row->actionRect);
      })) << "the row shows no close button";
      ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " +
                                             centre(screen(row_of_only()->actionRect)) +
                                             L" click 1"));
    };
    const int asked = answer_.shown;
    ASSERT_NO_FATAL_FAILURE(click_close(1));  // cancel
    ASSERT_TRUE(PumpUntil([&] {
      return answer_.shown > asked && answer_.answered && !IsWindow(answer_.answered);
    }))
        << "no question before the Space's tab goes";
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_EQ(answer_.shown, asked + 1);
    EXPECT_EQ(answer_.title, I18nString("spaces.closeIncognitoConfirmation.title"));
    EXPECT_EQ(shell->CurrentSpaceId(), space) << "cancel keeps the Space";
    ASSERT_NE(engine().FindWindow(incognito), nullptr) << "cancel keeps its page";
    EXPECT_EQ(engine().FindWindow(incognito)->tabs.size(), 1u);

    ASSERT_NO_FATAL_FAILURE(click_close(0));  // close
    ASSERT_TRUE(BrowserEnds(incognito)) << "the confirmed close ends the Space's browser";
    EXPECT_EQ(answer_.shown, asked + 2);
    ASSERT_TRUE(PumpUntil([&] { return shell->CurrentSpaceId() == own; }))
        << "the window went to " << shell->CurrentSpaceId() << ", not back to its own Space";
    EXPECT_EQ(other->CurrentSpaceId(), others);
    ASSERT_NE(engine().FindWindow(shell->ActiveBrowserId()), nullptr);
  }
}

// The "do not ask again" box counts only with Close: ticked and cancelled it
// stores nothing, ticked and confirmed it stores the choice, and from then on
// the next incognito Space's last tab ends it without a question.
TEST_F(IncognitoLastTabTest, TheDoNotAskAgainBoxIsKeptOnlyWithClose) {
  IxoShellWindow* shell = Shell(window_);
  IxoPreferences& preferences = built_.coordinator().preferences();
  ASSERT_FALSE(preferences.SuppressCloseIncognitoSpaceWarning());
  const WindowId incognito = EnterIncognitoSpace(shell);
  ASSERT_NE(incognito, 0);
  const std::string space = shell->CurrentSpaceId();

  answer_.tickBox = true;
  CloseTabAnswering(shell, 1);
  ASSERT_TRUE(PumpUntil([&] { return answer_.shown > 0; }));
  ASSERT_TRUE(PumpUntil([&] { return answer_.answered && !IsWindow(answer_.answered); }))
      << "the click answers the prompt";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(preferences.SuppressCloseIncognitoSpaceWarning()) << "cancel stores no choice";
  EXPECT_EQ(shell->CurrentSpaceId(), space) << "cancel keeps the Space";
  ASSERT_NE(engine().FindWindow(incognito), nullptr);

  CloseTabAnswering(shell, 0);
  ASSERT_TRUE(BrowserEnds(incognito)) << "the confirmed close ends the Space's browser";
  EXPECT_EQ(answer_.shown, 2);
  EXPECT_TRUE(preferences.SuppressCloseIncognitoSpaceWarning()) << "close stores the ticked box";

  const WindowId second = EnterIncognitoSpace(shell);
  ASSERT_NE(second, 0);
  ASSERT_NE(second, incognito);
  CloseTabAnswering(shell, 1);
  ASSERT_TRUE(BrowserEnds(second)) << "with the choice stored the last tab ends the Space";
  EXPECT_EQ(answer_.shown, 2) << "no question once the user said not to ask";
  EXPECT_FALSE(IsIncognitoSpaceId(shell->CurrentSpaceId())) << shell->CurrentSpaceId();
}

// With two tabs in an incognito Space Ctrl+W closes one without a question.
// The Spaces menu's entry that closes the Space asks: Cancel keeps it, Close
// ends it; once the person has said not to ask, it ends the next one at once.
TEST_F(IncognitoLastTabTest, TheSpacesMenusCloseEntryAsksUntilToldNotTo) {
  IxoShellWindow* shell = Shell(window_);
  const WindowId incognito = EnterIncognitoSpace(shell);
  ASSERT_NE(incognito, 0);
  const std::string space = shell->CurrentSpaceId();
  Front(shell);
  Keys(L"ctrl+t");
  ASSERT_TRUE(PumpUntil([&] { return engine().FindWindow(incognito)->tabs.size() == 2u; }))
      << "Ctrl+T gave the incognito Space no tab";
  CloseTabAnswering(shell, 1);
  ASSERT_TRUE(PumpUntil([&] { return engine().FindWindow(incognito)->tabs.size() == 1u; }))
      << "Ctrl+W closed no tab";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(answer_.shown, 0) << "a tab beside another closed only after a question";
  EXPECT_EQ(shell->CurrentSpaceId(), space);

  // Real clicks on the menu button, Spaces and the entry; the prompt the
  // entry opens is answered with `button`.
  const auto closeFromMenu = [&](int button) {
    answer_.button = button;
    answer_.prompt = nullptr;
    Front(shell);
    const RECT menu = shell->hosts()->ComputeLayout(false).appMenu;
    POINT at{(menu.left + menu.right) / 2, (menu.top + menu.bottom) / 2};
    ClientToScreen(shell->window_handle(), &at);
    return ClickAndPickMenuPath(at, 1, {I18nString("appMenu.spaces"),
                                        I18nString("app.spacesMenu.closeActiveIncognitoSpace")});
  };
  ASSERT_EQ(closeFromMenu(1), "");
  ASSERT_TRUE(PumpUntil([&] { return answer_.answered && !IsWindow(answer_.answered); }))
      << "the entry asked nothing, or the click left its question open";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(answer_.shown, 1);
  EXPECT_EQ(answer_.title, I18nString("spaces.closeIncognitoConfirmation.title"));
  EXPECT_EQ(shell->CurrentSpaceId(), space) << "cancel keeps the Space";
  ASSERT_NE(engine().FindWindow(incognito), nullptr) << "cancel keeps its page";

  ASSERT_EQ(closeFromMenu(0), "");
  ASSERT_TRUE(BrowserEnds(incognito)) << "the confirmed close ends the Space's browser";
  EXPECT_EQ(answer_.shown, 2);
  EXPECT_FALSE(IsIncognitoSpaceId(shell->CurrentSpaceId())) << shell->CurrentSpaceId();

  built_.coordinator().preferences().SetSuppressCloseIncognitoSpaceWarning(true);
  const WindowId second = EnterIncognitoSpace(shell);
  ASSERT_NE(second, 0);
  ASSERT_EQ(closeFromMenu(0), "");
  ASSERT_TRUE(BrowserEnds(second)) << "with the question turned off the entry ends the Space";
  EXPECT_EQ(answer_.shown, 2) << "a question after the person said not to ask";
}

// The pointer resting on the footer's archive button names it; on the same
// button of the same window, once an incognito Space shows there, it
// names nothing.
TEST_F(ShellLifetimeTest, TheArchiveButtonsTooltipStaysAwayInAnIncognitoSpace) {
  IxoShellWindow* shell = Shell(window_);
  built_.coordinator().settings_controller().shell_preferences().SetBottomBarShows(
      kBottomBarArchive, true);
  shell->RefreshLayout();
  const std::wstring label = TooltipLabel("app.historyMenu.viewArchive");
  ASSERT_FALSE(label.empty());
  for (const bool incognito : {false, true}) {
    SCOPED_TRACE(incognito ? "an incognito Space" : "the window's own Space");
    if (incognito) {
      built_.coordinator().windows().OpenIncognitoSpace(shell->shell_id());
      ASSERT_TRUE(PumpUntil([&] { return IsIncognitoSpaceId(shell->CurrentSpaceId()); }));
      ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    }
    Front(shell);
    const IxoShellLayout layout = shell->hosts()->ComputeLayout(false);
    ASSERT_LT(layout.archive.left, layout.archive.right) << "the footer shows no archive button";
    RECT button = layout.archive, content = layout.content;
    MapWindowPoints(shell->window_handle(), nullptr, reinterpret_cast<POINT*>(&button), 2);
    MapWindowPoints(shell->window_handle(), nullptr, reinterpret_cast<POINT*>(&content), 2);
    // From the page onto the button, where the pointer rests.
    const auto moveTo = [](int x, int y) {
      return ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(x) + L" " +
                                        std::to_wstring(y));
    };
    ASSERT_TRUE(moveTo((content.left + content.right) / 2, (content.top + content.bottom) / 2));
    ASSERT_TRUE(moveTo(button.left + 4, button.top + 4));
    ASSERT_TRUE(moveTo(button.left + 5, button.top + 5));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    if (incognito) {
      EXPECT_EQ(WideToUtf8(shell->hosts()->tooltip_text()), "");
    } else {
      EXPECT_TRUE(ixo_test::WaitForState(
          [&] {
            HWND tip = TooltipWindowForTesting();
            return tip && IsWindowVisible(tip) && shell->hosts()->tooltip_text() == label;
          },
          "the archive button's tooltip under the resting pointer"))
          << WideToUtf8(shell->hosts()->tooltip_text());
    }
    ASSERT_TRUE(moveTo((content.left + content.right) / 2, (content.top + content.bottom) / 2));
  }
}

// --- F6 and the sidebar's keyboard navigation ---------------------------------------

class FocusCycleTest : public ShellLifetimeTest {
 protected:
  enum Zone { kElsewhere, kAddress, kSidebar, kPage };
  Zone ZoneNow() {
    IxoShellWindow* shell = Shell(window_);
    HWND focus = GetFocus();
    IxoOmniboxSessionAccess* omnibox = shell->omnibox_session();
    if (omnibox && omnibox->MainField() && focus == omnibox->MainField()) return kAddress;
    if (shell->hosts()->sidebar_view()->HasKeyboardFocus() && focus == shell->window_handle()) {
      return kSidebar;
    }
    HWND page = shell->host().presented_handle();
    if (focus && page && (focus == page || IsChild(page, focus))) return kPage;
    return kElsewhere;
  }
  // The row showing the tab, -1 when none.
  int RowOf(ixo_framework::TabId tab) {
    const auto& rows = Shell(window_)->hosts()->sidebar_view()->TabRows();
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!rows[i].panes.empty() && rows[i].panes[0].tabId == tab) return static_cast<int>(i);
    }
    return -1;
  }
};

// F6 goes round the address field, the sidebar and the page, Shift+F6 the
// other way; in the sidebar the arrows move a ring whose row UI Automation
// is told of, Enter opens that row's tab and Escape gives the page the focus.
TEST_F(FocusCycleTest, F6CyclesThreeZonesAndTheSidebarIsDrivenByKeys) {
  IxoShellWindow* shell = Shell(window_);
  const ixo_framework::TabId first = engine().FindWindow(window_)->tabs.front().id;
  ixo_framework::TabId second = 0, third = 0;
  engine().OpenTab(&second, window_, "https://second.test/");
  engine().OpenTab(&third, window_, "https://third.test/");
  ASSERT_TRUE(engine().ActivateTab(window_, first));
  built_.coordinator().window_cache().Refresh(&engine(), window_);
  shell->InvalidateModel();
  ASSERT_TRUE(PumpUntil([&] { return RowOf(third) >= 0 && RowOf(first) >= 0; }));
  Front(shell);
  // A click on the page puts the focus there, as a person starts.
  RECT content = shell->content_rect();
  POINT page{(content.left + content.right) / 2, (content.top + content.bottom) / 2};
  ClientToScreen(shell->window_handle(), &page);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(page.x) + L" " +
                                   std::to_wstring(page.y) + L" click 1"));
  ASSERT_TRUE(PumpUntil([&] { return ZoneNow() == kPage; }, 2000)) << ZoneNow();

  Keys(L"F6");
  EXPECT_EQ(ZoneNow(), kAddress);
  Keys(L"F6");
  ASSERT_EQ(ZoneNow(), kSidebar);
  Keys(L"F6");
  EXPECT_EQ(ZoneNow(), kPage);
  Keys(L"shift+F6");
  ASSERT_EQ(ZoneNow(), kSidebar);
  Keys(L"shift+F6");
  EXPECT_EQ(ZoneNow(), kAddress);
  Keys(L"shift+F6");
  EXPECT_EQ(ZoneNow(), kPage);
  Keys(L"shift+F6");
  ASSERT_EQ(ZoneNow(), kSidebar) << "back into the sidebar from the page";

  // The ring starts on the active tab's row; Down moves it to the next row.
  Keys(L"Down");
  const int row = RowOf(second);
  ASSERT_GE(row, 0);
  const int index = FocusedHitRectIndex(shell->automation());
  const std::vector<HitRect>& rects = shell->hosts()->hit_rects();
  ASSERT_GE(index, 0) << "UI Automation was not told which row has the focus";
  ASSERT_LT(index, static_cast<int>(rects.size()));
  EXPECT_EQ(rects[index].id, 0x4000 + row);
  const RECT expected = shell->hosts()->sidebar_view()->TabRows()[row].rect;
  EXPECT_TRUE(EqualRect(&rects[index].bounds, &expected));
  ASSERT_TRUE(ixo_test::WaitForPainted(shell->window_handle()));
  RECT area{};
  GetWindowRect(shell->window_handle(), &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
      area, nullptr, ixo_test::ExeDir() + L"\\coordinator_sidebar_keyboard_focus.png"));

  Keys(L"Return");
  ASSERT_TRUE(PumpUntil([&] {
    const auto& w = *engine().FindWindow(window_);
    return w.tabs[w.active].id == second;
  }, 2000)) << "Enter opens the focused row's tab";

  Keys(L"Escape");
  EXPECT_TRUE(PumpUntil([&] { return ZoneNow() == kPage; }, 1000)) << ZoneNow();
  EXPECT_FALSE(shell->hosts()->sidebar_view()->HasKeyboardFocus());
  EXPECT_EQ(FocusedHitRectIndex(shell->automation()), -1) << "the ring's end is reported";
}

// The ring moved onto a row scrolled out of the list brings that row into view.
TEST_F(FocusCycleTest, TheRingsRowIsScrolledIntoView) {
  IxoShellWindow* shell = Shell(window_);
  ixo_framework::TabId opened = 0;
  for (int i = 0; i < 40; ++i) {
    engine().OpenTab(&opened, window_, ("https://row" + std::to_string(i) + ".test/").c_str());
  }
  built_.coordinator().window_cache().Refresh(&engine(), window_);
  shell->InvalidateModel();
  const auto& rows = shell->hosts()->sidebar_view()->TabRows();
  ASSERT_TRUE(PumpUntil([&] { return rows.size() >= 41; }));
  // The list starts at its top row; the ring goes to its bottom one.
  const ixo_framework::TabId top = rows.front().panes[0].tabId;
  const ixo_framework::TabId bottom = rows.back().panes[0].tabId;
  auto shown = [&](ixo_framework::TabId tab) {
    const int row = RowOf(tab);
    if (row < 0) return false;
    const RECT r = rows[row].rect;
    return r.right > r.left && r.bottom > r.top;
  };
  ASSERT_TRUE(engine().ActivateTab(window_, top));
  built_.coordinator().window_cache().Refresh(&engine(), window_);
  shell->InvalidateModel();
  ASSERT_TRUE(PumpUntil([&] { return shown(top); }));
  ASSERT_FALSE(shown(bottom)) << "the list holds every row: nothing to scroll";
  Front(shell);
  for (int i = 0; i < 3 && ZoneNow() != kSidebar; ++i) Keys(L"F6");
  ASSERT_EQ(ZoneNow(), kSidebar);

  Keys(L"End");
  EXPECT_TRUE(PumpUntil([&] { return shown(bottom); }, 2000)) << "the ring's row stays out of view";
}

// Another window in front and this one back: the keyboard focus returns to
// the zone that had it, the sidebar's ring or the address field.
TEST_F(FocusCycleTest, ReactivatingTheWindowGivesTheFocusBackToItsZone) {
  IxoShellWindow* shell = Shell(window_);
  HWND hwnd = shell->window_handle();
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 300, 300, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  Front(shell);
  RECT content = shell->content_rect();
  POINT page{(content.left + content.right) / 2, (content.top + content.bottom) / 2};
  ClientToScreen(hwnd, &page);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(page.x) + L" " +
                                   std::to_wstring(page.y) + L" click 1"));
  ASSERT_TRUE(PumpUntil([&] { return ZoneNow() == kPage; }, 2000));
  const struct {
    const wchar_t* keys;
    Zone zone;
    int remembered;
  } cases[] = {
      {L"shift+F6", kSidebar, IxoShellWindow::kFocusZoneSidebar},
      {L"shift+F6", kAddress, IxoShellWindow::kFocusZoneAddress},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.zone));
    Keys(c.keys);
    ASSERT_EQ(ZoneNow(), c.zone);
    SetForegroundWindow(other);
    ASSERT_TRUE(ixo_test::WaitForForeground(other));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_EQ(shell->remembered_focus_zone(), c.remembered);
    EXPECT_NE(ZoneNow(), c.zone) << "the focus left with the activation";
    SetForegroundWindow(hwnd);
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_EQ(ZoneNow(), c.zone) << "the zone did not get the focus back";
    EXPECT_EQ(shell->remembered_focus_zone(), IxoShellWindow::kFocusZoneNone);
  }
  DestroyWindow(other);
}

// A window opened incognito holds its page under no Space. The engine's
// request to show that page still brings the window up, in front (nothing
// but that request shows it), and the next incognito window steps off it.
TEST_F(ShellLifetimeTest, AnIncognitoWindowComesUpInFrontAndTheNextOneStepsOffIt) {
  Keys(L"ctrl+shift+n");
  IxoShellWindow* made = AwaitIncognitoShell();
  ASSERT_NE(made, nullptr) << "no incognito shell window came";
  const HWND hwnd = made->window_handle();
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(hwnd) != FALSE; }, 5000))
      << "the incognito window stayed out of sight";
  EXPECT_TRUE(ixo_test::WaitForForeground(hwnd));
  EXPECT_EQ(made->CurrentSpaceId(), "") << "it took a Space of the person's own";
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));
  RECT area{};
  GetWindowRect(hwnd, &area);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(
      area, ixo_test::ExeDir() + L"\\coordinator_incognito_window_shown.png"));

  // On screen, it is the window the next incognito window steps off.
  Keys(L"ctrl+shift+n");
  IxoShellWindow* next = AwaitIncognitoShell(made);
  ASSERT_NE(next, nullptr) << "no second incognito shell window came";
  const int step = MulDiv(22, GetDpiForWindow(next->window_handle()), 96);
  RECT second{};
  GetWindowRect(next->window_handle(), &second);
  EXPECT_EQ(second.left, area.left + step);
  EXPECT_EQ(second.top, area.top + step);
}

// A window opened incognito shows none of the person's Spaces in its strip
// and offers no new one there, while the regular window beside it lists them;
// Ctrl+J in it opens the downloads of its own private browser above its
// downloads button.
TEST_F(ShellLifetimeTest, AWindowOpenedIncognitoListsNoSpacesAndOpensItsOwnDownloads) {
  IxoSpaceManager* manager = built_.coordinator().services().space_manager().manager();
  ASSERT_NE(manager, nullptr);
  IxoSpace errands;
  errands.name = "Errands";
  ASSERT_FALSE(manager->AddRestoredSpace(errands).empty());
  IxoShellWindow* regular = Shell(window_);
  regular->InvalidateModel();
  ASSERT_TRUE(PumpUntil([&] {
    IxoSpacesStrip* strip = regular->hosts()->strip();
    return strip && strip->pips().size() >= 2;
  })) << "the regular window lists its Spaces";

  Keys(L"ctrl+shift+n");
  IxoShellWindow* made = AwaitIncognitoShell();
  ASSERT_NE(made, nullptr) << "no incognito shell window came";
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(made->window_handle()) != FALSE; }));
  Front(made);
  ASSERT_TRUE(ixo_test::WaitForPainted(made->window_handle()));
  IxoSpacesStrip* strip = made->hosts()->strip();
  ASSERT_NE(strip, nullptr);
  strip->Rebuild();
  EXPECT_TRUE(strip->pips().empty()) << strip->pips().size() << " Space(s) listed";
  EXPECT_TRUE(IsRectEmpty(&strip->addButtonRect())) << "the strip offers a new Space";
  EXPECT_GE(regular->hosts()->strip()->pips().size(), 2u);

  ASSERT_EQ(IxoDownloadsPopover::Current(), nullptr);
  Keys(L"ctrl+j");
  ASSERT_TRUE(PumpUntil([&] { return IxoDownloadsPopover::Current() != nullptr; }))
      << "Ctrl+J opened no downloads";
  IxoDownloadsPopover* popover = IxoDownloadsPopover::Current();
  EXPECT_EQ(popover->window_id(), made->ActiveBrowserId()) << "another browser's downloads";
  EXPECT_EQ(GetWindow(popover->Hwnd(), GW_OWNER), made->window_handle());
  const IxoShellLayout layout = made->hosts()->ComputeLayout(false);
  RECT anchor = layout.downloads.right > layout.downloads.left ? layout.downloads : layout.appMenu;
  MapWindowPoints(made->window_handle(), nullptr, reinterpret_cast<POINT*>(&anchor), 2);
  RECT placed{};
  GetWindowRect(popover->Hwnd(), &placed);
  EXPECT_LE(placed.bottom, anchor.top + 1) << "not above its button";
  EXPECT_NEAR(placed.left, anchor.left, 2);
  RECT area{};
  GetWindowRect(made->window_handle(), &area);
  UnionRect(&area, &area, &placed);
  ASSERT_TRUE(ixo_test::WaitForPainted(popover->Hwnd()));
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(
      area, ixo_test::ExeDir() + L"\\coordinator_incognito_window_downloads.png"));
  popover->Dismiss();
  EXPECT_TRUE(PumpUntil([&] { return IxoDownloadsPopover::Current() == nullptr; }));
}

// The engine marks the page of a window behind another one (its new tab
// state): that window keeps out of the way, and the window in front keeps the
// activation and the keys.
TEST_F(ShellLifetimeTest, AWindowBehindWhosePageIsMarkedLeavesTheFrontWindowItsKeys) {
  const WindowId behind = Open("https://behind.test/");
  IxoShellWindow* back = Shell(behind);
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(back->window_handle()) != FALSE; }, 5000));
  IxoShellWindow* front = Shell(window_);
  Front(front);
  const HWND front_hwnd = front->window_handle();
  HWND page = front->host().presented_handle();
  ASSERT_NE(page, nullptr);
  SetFocus(page);
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == page; }, 2000));
  built_.coordinator().delegate()->OnWindowBusyChanged(behind, 1);
  ASSERT_TRUE(PumpUntil([&] { return back->host().IsPresentedBrowserMarked(); }, 2000));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(GetForegroundWindow(), front_hwnd) << "the window behind took the front";
  EXPECT_EQ(GetFocus(), page) << "the keys left the page in front";
}

// An agent's task window works out of sight: it comes up off screen as a tool
// window that never activates, and the person's window keeps the front and
// its page the keys.
TEST_F(ShellLifetimeTest, AnAgentsTaskWindowComesUpOffScreenLeavingTheFrontAlone) {
  const HWND front = Shell(window_)->window_handle();
  HWND page = Shell(window_)->host().presented_handle();
  ASSERT_NE(page, nullptr);
  SetFocus(page);
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == page; }, 2000));
  RequestAgentTask("off-screen-task");
  IxoShellWindow* agent = AwaitShell([](IxoShellWindow* shell) { return shell->IsAgentWindow(); });
  ASSERT_NE(agent, nullptr) << "no agent window came";
  const HWND hwnd = agent->window_handle();
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(hwnd) != FALSE; }, 5000))
      << "the agent's window was not shown";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  RECT r{};
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.left, -32000);
  EXPECT_EQ(r.top, -32000);
  const LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  EXPECT_EQ(ex & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW), WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW);
  EXPECT_EQ(GetForegroundWindow(), front) << "the agent's window took the front";
  EXPECT_EQ(GetFocus(), page) << "the keys left the person's page";
}

// A Space's window asked for in the background (the browser-data import asks
// so) comes up right behind the window in front, which keeps the front, also
// once the new window has painted its page or its new tab page.
TEST_F(ShellLifetimeTest, AWindowAskedForInTheBackgroundComesUpRightBehindTheFrontWindow) {
  const struct {
    const char* name;
    const char* url;
  } cases[] = {{"a page", "https://docs.test/"}, {"the new tab page", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpaceRestoreRecord record;
    record.name = c.name;
    record.profileId = "Default";
    const std::string space =
        built_.coordinator().services().space_manager().CreateSpaceFrom(record);
    ASSERT_FALSE(space.empty());
    Front(Shell(window_));
    const HWND front = Shell(window_)->window_handle();
    WindowRequest request;
    request.kind = WindowRequestKind::kSpaceBrowser;
    request.space_id = space;
    request.profile_id = "Default";
    request.background = true;
    if (c.url) request.urls.push_back(c.url);
    ASSERT_TRUE(built_.coordinator().window_hosting().RequestSpaceBrowser(std::move(request)));
    IxoShellWindow* made =
        AwaitShell([&](IxoShellWindow* shell) { return shell->CurrentSpaceId() == space; });
    ASSERT_NE(made, nullptr) << "no window came for the Space";
    const HWND hwnd = made->window_handle();
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(hwnd) != FALSE; }, 5000))
        << "the window stayed out of sight";
    // Its page, or its new tab page with the field, is in place and painted.
    ASSERT_TRUE(PumpUntil([&] {
      PaneChrome* panes = made->pane_chrome();
      return c.url ? made->host().presented_handle() != nullptr
                   : panes && panes->IsNewTabPageOpen();
    }));
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    HWND next = GetWindow(front, GW_HWNDNEXT);
    while (next && !IsWindowVisible(next)) next = GetWindow(next, GW_HWNDNEXT);
    EXPECT_EQ(next, hwnd) << "the new window is not right behind the front window";
    EXPECT_EQ(GetForegroundWindow(), front);
  }
}

// Ctrl+N in a window on screen: the new window comes up in front by itself,
// as the window opened incognito does, with its page presented.
TEST_F(ShellLifetimeTest, ANewWindowComesUpInFrontByItself) {
  Keys(L"ctrl+n");
  IxoShellWindow* made = AwaitShell([](IxoShellWindow* shell) { return !shell->IsIncognito(); });
  ASSERT_NE(made, nullptr) << "no new shell window came";
  const HWND hwnd = made->window_handle();
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(hwnd) != FALSE; }, 5000))
      << "the new window stayed out of sight";
  EXPECT_TRUE(ixo_test::WaitForForeground(hwnd));
  EXPECT_FALSE(made->CurrentSpaceId().empty());
}

// The layout the next start brings back is the person's own. With an
// incognito Space shown in the first window, a window opened incognito and an
// agent's task window open, a second window's arrival saves the layout: it
// names only the two regular windows with their own Spaces, the first one
// under the Space it last showed of its own, and the restore file on disk says
// the same.
TEST_F(ShellLifetimeTest, TheSavedLayoutHoldsOnlyThePersonsOwnWindowsAndSpaces) {
  IxoSessionRestore* restore = built_.coordinator().session_restore();
  ASSERT_NE(restore, nullptr);
  auto* agents =
      dynamic_cast<IxoAgentSpaceManager*>(&built_.coordinator().services().agent_spaces());
  ASSERT_NE(agents, nullptr);
  IxoShellWindow* first = Shell(window_);
  const std::string own = first->CurrentSpaceId();
  ASSERT_FALSE(own.empty());

  Keys(L"ctrl+alt+n");
  ASSERT_TRUE(PumpUntil([&] { return IsIncognitoSpaceId(first->CurrentSpaceId()); }, 10000))
      << "no incognito Space came into the first window";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(restore->record().last_active_space_id, own) << "the incognito Space was noted";
  Keys(L"ctrl+shift+n");
  IxoShellWindow* incognito = AwaitIncognitoShell();
  ASSERT_NE(incognito, nullptr) << "no incognito shell window came";
  RequestAgentTask("layout-task");
  WindowId task = 0;
  ASSERT_TRUE(PumpUntil([&] {
    const auto* record = agents->FindTask("layout-task");
    task = record ? record->windowId : 0;
    return task > 0 && Shell(task) && Shell(task)->window_handle();
  }, 10000)) << "no task window came";

  Front(first);
  Keys(L"ctrl+n");
  IxoShellWindow* second = AwaitShell([&](IxoShellWindow* shell) {
    return !shell->IsIncognito() && shell != incognito && shell != Shell(task);
  });
  ASSERT_NE(second, nullptr) << "no second window came";
  const WindowId second_window = second->ActiveBrowserId();
  auto holds = [](const std::vector<WindowGroup>& groups, WindowId window) {
    for (const WindowGroup& group : groups) {
      for (const SavedWindow& saved : group.windows) {
        if (saved.window_id == window) return &group;
      }
    }
    return static_cast<const WindowGroup*>(nullptr);
  };
  ASSERT_TRUE(PumpUntil([&] {
    return holds(restore->record().groups, window_) &&
           holds(restore->record().groups, second_window);
  }, 10000)) << "the layout never named both windows";

  const std::vector<WindowGroup>& groups = restore->record().groups;
  EXPECT_EQ(holds(groups, window_)->active_space_id, own);
  EXPECT_FALSE(IsIncognitoSpaceId(holds(groups, second_window)->active_space_id));
  for (const WindowGroup& group : groups) {
    for (const SavedWindow& saved : group.windows) {
      SCOPED_TRACE(saved.space_id);
      EXPECT_FALSE(IsIncognitoSpaceId(saved.space_id) || IsAgentSpaceId(saved.space_id));
      EXPECT_NE(saved.window_id, task) << "the agent's task window was saved";
      const auto* engine_window = engine().FindWindow(saved.window_id);
      EXPECT_TRUE(engine_window && !engine_window->incognito) << saved.window_id;
    }
  }
  const std::string last = restore->record().last_active_space_id;
  EXPECT_FALSE(last.empty() || IsIncognitoSpaceId(last) || IsAgentSpaceId(last)) << last;

  // The deferred save writes the same layout.
  IxoRestoreData on_disk;
  ASSERT_TRUE(PumpUntil([&] {
    base::DictValue saved;
    on_disk = IxoRestoreData();
    int schema = 0;
    if (LoadJsonFile(restore->store().path(), &saved, &schema) != JsonFileLoadResult::kLoaded) {
      return false;
    }
    IxoRestoreFromJson(saved, schema, on_disk);
    return on_disk.groups == restore->record().groups;
  }, 5000)) << "the restore file does not hold the layout";
  EXPECT_EQ(on_disk.last_active_space_id, last);
}

}  // namespace
}  // namespace ixo_client
