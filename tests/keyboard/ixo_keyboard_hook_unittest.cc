/*
 * Sends real key presses to a small shell window with two child controls and checks which commands
 * the keyboard hook runs, which keys it swallows and which it lets through. The window procedures
 * and the fakes write what reaches them into one log, shared through g_log. Keys() clears that
 * log, presses a chord and pumps messages until the release has arrived; Runs() and Logged() then
 * read the result. Tests that call the hook directly must wait for posted messages themselves
 * before reading, because commands arrive as messages.
 */
#include "ixo_keyboard_hook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_modal_loop.h"
#include "ixo_preferences.h"

namespace ixo_client {
namespace {

// What reached the windows: "run <command> <context>" and "post <message>
// <wParam>" at the shell, "down <vk>" and "up <vk>" at the focused child.
std::vector<std::string>* g_log = nullptr;

// g_log points at the running test's log and is null outside a test, when a line is dropped.
void Note(const std::string& line) {
  if (g_log) g_log->push_back(line);
}

// Pads to two digits, so 'T' reads "0x54" and Tab "0x09"; expected lines must use this same form.
std::string Hex(WPARAM value) {
  char text[16];
  snprintf(text, sizeof(text), "0x%02X", static_cast<unsigned>(value));
  return text;
}

// The targets' note of a command the hook ran, delivered in turn with the
// hook's own posts. The product's application menu answers the same chords
// in ixo_keyboard_shortcuts_unittest.cc.
constexpr UINT kMsgTestRun = WM_APP + 0x40;

LRESULT CALLBACK ShellProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kMsgTestRun) {
    // The command travels in wParam and its context in lParam, both printed in decimal: command
    // 1007 with context 31 becomes "run 1007 31".
    Note("run " + std::to_string(wparam) + " " + std::to_string(lparam));
    return 0;
  }
  // Messages in this range are noted by their offset from WM_APP, so WM_APP + 0x1B with wParam 1
  // reads "post 0x1B 1". kMsgTestRun lies outside the range and can't be mistaken for one of them.
  if (message >= WM_APP + 0x14 && message <= WM_APP + 0x1D) {
    Note("post " + Hex(message - WM_APP) + " " + std::to_string(wparam));
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Notes its keys; system keys stop here, so Alt never opens a system menu.
LRESULT CALLBACK PaneProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    // System keys are noted in the same words as plain ones, so a test can look for "down 0x46"
    // whether or not Alt was held.
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      Note("down " + Hex(wparam));
      return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      Note("up " + Hex(wparam));
      return 0;
    // TranslateMessage in the pump makes these from the key presses. They end here because the
    // default handling of a system character would look for a menu to open.
    case WM_SYSCHAR:
    case WM_CHAR:
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

// The Edit control's own procedure, saved when SetUp replaces it. EditSubclass passes every
// message on to it, so the control goes on working while its plain key messages are noted with an
// "edit" prefix.
WNDPROC g_edit_proc = nullptr;
LRESULT CALLBACK EditSubclass(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_KEYDOWN) Note("edit down " + Hex(wparam));
  if (message == WM_KEYUP) Note("edit up " + Hex(wparam));
  return CallWindowProcW(g_edit_proc, hwnd, message, wparam, lparam);
}

class FakeHost final : public KeyboardHookHost {
 public:
  // Gives the shell only while the focus is in the shell or one of its children. With no focus, or
  // with the focus under another top-level window, it gives null, which is how tests reach the "no
  // shell window" cases.
  HWND FocusedShellHwnd() override {
    const HWND focus = GetFocus();
    return focus && GetAncestor(focus, GA_ROOT) == shell ? shell : nullptr;
  }
  ixo_framework::WindowId FocusedFindBrowser(HWND) const override { return peek; }
  bool FocusedWindowTakesKeys(HWND, bool) override { return takes_keys; }
  // Answers true once and clears the flag, so one Escape uses it up and the next finds nothing to
  // close. The Library and sidebar fakes work the same way.
  bool EscapeOnShellWindow(HWND) override { return std::exchange(escape_closes, false); }

  HWND shell = nullptr;
  // Shows up as the context of a command: with 31 here, Ctrl+T is noted as "run 1007 31".
  ixo_framework::WindowId peek = 0;
  bool takes_keys = false;
  bool escape_closes = false;
};

// Read at run time, so the compiler cannot see the write through it is wrong.
int* volatile g_nowhere = nullptr;

// The switcher, Library and sidebar as the test sets them; a command is
// noted at the window it was run on, with its context, unless the test makes
// running it fault.
class FakeTargets final : public KeyCommandTargets {
 public:
  bool IsTabSwitcherOpen() override { return switcher_open; }
  bool IsTabSwitcherModifier(int key) override { return key == VK_CONTROL; }
  // Only notes the call and leaves switcher_open set, so a test that needs the switcher closed
  // must clear the flag itself.
  void CloseTabSwitcher() override { Note("switcher closed"); }
  bool TabSwitcherHandleKeyDown(int key) override {
    if (!switcher_open || key != VK_ESCAPE) return false;
    switcher_open = false;
    return true;
  }
  bool ScreenshotWindowHasFocus() override { return screenshot_focused; }
  bool DismissLibraryOnEscape(HWND) override { return std::exchange(library_open, false); }
  bool ClearSidebarSelection(HWND) override { return std::exchange(sidebar_selection, false); }
  bool RunAcceleratorCommand(HWND window, int command, int64_t context) override {
    // The pointer is null, so this write faults and the line below isn't reached.
    if (faults) *g_nowhere = command;
    // Posted rather than sent, so the note lines up behind messages the hook posted earlier to the
    // same window.
    return PostMessageW(window, kMsgTestRun, static_cast<WPARAM>(command),
                        static_cast<LPARAM>(context));
  }

  bool switcher_open = false;
  bool screenshot_focused = false;
  bool library_open = false;
  bool sidebar_selection = false;
  bool faults = false;
};

// Builds the shell with a plain pane and an Edit control inside it, and installs a fresh hook for
// each test. The hook sees changes that a test makes to host_, targets_ and preferences_ after
// SetUp, so tests steer it by setting those directly.
class IxoKeyboardHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log = &log_;
    // Window classes last as long as the process and a second registration under the same name
    // fails, so this runs once for all the tests.
    static const bool registered = [] {
      WNDCLASSW shell{};
      shell.lpfnWndProc = ShellProc;
      shell.hInstance = GetModuleHandleW(nullptr);
      shell.lpszClassName = L"IxoKeyTestShell";
      WNDCLASSW pane = shell;
      pane.lpfnWndProc = PaneProc;
      pane.lpszClassName = L"IxoKeyTestPane";
      return RegisterClassW(&shell) && RegisterClassW(&pane);
    }();
    ASSERT_TRUE(registered);
    shell_ = CreateWindowExW(0, L"IxoKeyTestShell", L"keys", WS_POPUP | WS_VISIBLE, 100, 100,
                             400, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    pane_ = CreateWindowExW(0, L"IxoKeyTestPane", L"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 300,
                            shell_, nullptr, GetModuleHandleW(nullptr), nullptr);
    edit_ = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE, 200, 0, 200, 30, shell_,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    g_edit_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditSubclass)));
    ASSERT_TRUE(shell_ && pane_ && edit_);
    host_.shell = shell_;
    hook_ = std::make_unique<IxoKeyboardHook>(preferences_, host_, targets_);
    ASSERT_TRUE(hook_->Install());
    Focus(pane_);
  }
  void TearDown() override {
    // The hook goes first, while its windows still exist. Destroying the shell takes both children
    // with it, and g_log is cleared only after the remaining messages have been handled, since
    // they may still write to log_.
    hook_.reset();
    DestroyWindow(shell_);
    EXPECT_TRUE(ixo_test::WaitForPostedMessages());
    g_log = nullptr;
  }

  // Real keys go to the focused control of the foreground window, so both must be right before
  // anything is pressed. A failed ASSERT here leaves only this helper; the calling test carries
  // on.
  void Focus(HWND window) {
    focus_ = window;
    SetForegroundWindow(GetAncestor(window, GA_ROOT));
    SetFocus(window);
    const HWND root = GetAncestor(window, GA_ROOT);
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return GetForegroundWindow() == root && GetFocus() == window; },
        "the focus in " + ixo_test::WindowName(window) + ", its window in front"));
    ASSERT_EQ(GetFocus(), window);
  }
  // Handles messages for at least one round, even with a time of 0. Each wait is capped at 10 ms
  // so that the deadline is checked when no input comes.
  static void Pump(DWORD milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    do {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    } while (GetTickCount64() < end);
  }
  bool Logged(const std::string& line) const {
    return std::find(log_.begin(), log_.end(), line) != log_.end();
  }
  // Real key input through the X server; waits until the release of `key`
  // (which every hook lets through) reached the focused window.
  void Keys(const wchar_t* keys, WPARAM key) {
    // Real keys go to the foreground window; take it back if it moved.
    if (GetForegroundWindow() != GetAncestor(focus_, GA_ROOT) || GetFocus() != focus_) {
      // Focus() waits until the window is in front again, so the chord below can't go astray.
      Focus(focus_);
    }
    // Whatever earlier presses left behind is dropped, so Runs() and Logged() speak only of this
    // chord.
    log_.clear();
    ASSERT_TRUE(ixo_test::RunXdotool(std::wstring(L"key ") + keys));
    // The Edit control notes its keys with its own prefix, so the line to wait for depends on the
    // focused control.
    const std::string up = (focus_ == edit_ ? "edit up " : "up ") + Hex(key);
    // After 3 seconds the wait simply ends without a failure of its own; the caller's expectations
    // must catch a key that never arrived.
    const ULONGLONG end = GetTickCount64() + 3000;
    while (!Logged(up) && GetTickCount64() < end) Pump(10);
    // The modifiers come up last, and posted messages follow.
    ASSERT_TRUE(ixo_test::WaitForInputHandled());
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
  // What reached the shell; the Alt key's own posts only when asked for.
  std::vector<std::string> Runs(bool alt_posts = true) const {
    std::vector<std::string> runs;
    for (const std::string& line : log_) {
      // Pressing Alt posts 0x1D with 1 and releasing it posts 0x1D with 0, so a chord such as
      // Alt+F would otherwise show more than its command.
      if (!alt_posts && line.rfind("post 0x1D ", 0) == 0) continue;
      if (line.rfind("run ", 0) == 0 || line.rfind("post ", 0) == 0) runs.push_back(line);
    }
    return runs;
  }

  std::vector<std::string> log_;
  IxoPreferences preferences_{[] {}};
  FakeHost host_;
  FakeTargets targets_;
  std::unique_ptr<IxoKeyboardHook> hook_;
  HWND shell_ = nullptr;
  HWND pane_ = nullptr;
  HWND edit_ = nullptr;
  // Where the test put the keyboard focus.
  HWND focus_ = nullptr;
};

// `keys` is the chord as xdotool spells it, and `key` is the virtual key code of its last,
// non-modifier key, which is the one whose press and release are looked for in the log.
struct ChordCase {
  const wchar_t* keys;
  WPARAM key;
  // "" when nothing runs.
  const char* run;
};

// Takes functions because Keys(), Runs() and Logged() are protected members of the fixture, which
// a free function can't call.
void ExpectChords(const std::vector<ChordCase>& cases,
                  const std::function<void(const wchar_t*, WPARAM)>& press,
                  const std::function<std::vector<std::string>()>& runs,
                  const std::function<bool(const std::string&)>& logged) {
  for (const ChordCase& c : cases) {
    // This has to come first, since pressing also clears the log that the checks below read.
    press(c.keys, c.key);
    const bool runs_one = c.run[0] != '\0';
    // Compares the whole list, so a chord that ran its command twice fails as well.
    EXPECT_EQ(runs(), runs_one ? std::vector<std::string>{c.run} : std::vector<std::string>{})
        << c.keys;
    // A chord that ran is swallowed; every other key reaches the focus.
    EXPECT_EQ(logged("down " + Hex(c.key)), !runs_one) << c.keys;
  }
}

TEST_F(IxoKeyboardHookTest, RealChordsRunTheUserTableThenTheBuiltInTable) {
  // Modifiers have to match: F5 runs 1033, but Shift+F5 runs nothing and reaches the pane. Several
  // chords may share a command, as Ctrl+Y and Ctrl+Shift+Z do with 1109.
  const std::vector<ChordCase> kCases = {
      {L"ctrl+shift+q", 'Q', "run 1006 0"},  {L"F5", VK_F5, "run 1033 0"},
      {L"ctrl+KP_Add", VK_ADD, "run 1037 0"}, {L"ctrl+KP_Subtract", VK_SUBTRACT, "run 1038 0"},
      {L"F10", VK_F10, "run 1099 0"},         {L"alt+f", 'F', "run 1099 0"},
      {L"ctrl+3", '3', "run 1061 0"},         {L"ctrl+z", 'Z', "run 1108 0"},
      {L"ctrl+shift+z", 'Z', "run 1109 0"},   {L"ctrl+y", 'Y', "run 1109 0"},
      {L"ctrl+t", 'T', "run 1007 0"},         {L"ctrl+r", 'R', "run 1033 0"},
      {L"ctrl+f", 'F', "run 1029 0"},         {L"a", 'A', ""},
      {L"shift+F5", VK_F5, ""},
  };
  ExpectChords(
      kCases, [this](const wchar_t* k, WPARAM v) { Keys(k, v); },
      [this] { return Runs(/*alt_posts=*/false); },
      [this](const std::string& l) { return Logged(l); });
}

TEST_F(IxoKeyboardHookTest, AFocusThatTakesKeysKeepsItsChordsButNotTheGlobalOnes) {
  host_.takes_keys = true;
  host_.peek = 31;
  // Commands 1029 and 1033, behind Ctrl+F and Ctrl+R, are not global according to
  // IsGlobalCommand(), so the focus keeps those chords. 1049 is global and still runs, with the 31
  // from above as its context. Ctrl+Tab is posted to the shell instead of being run as a command.
  const std::vector<ChordCase> kCases = {
      {L"ctrl+f", 'F', ""},
      {L"ctrl+r", 'R', ""},
      {L"ctrl+t", 'T', "run 1007 31"},
      {L"ctrl+s", 'S', "run 1049 31"},
      {L"ctrl+Tab", VK_TAB, "post 0x14 1"},
      {L"ctrl+shift+Tab", VK_TAB, "post 0x15 1"},
  };
  ExpectChords(
      kCases, [this](const wchar_t* k, WPARAM v) { Keys(k, v); },
      [this] { return Runs(/*alt_posts=*/false); },
      [this](const std::string& l) { return Logged(l); });
}

TEST_F(IxoKeyboardHookTest, PostedKeyMessagesNeverReachTheHook) {
  // Pressed for real, F5 would run 1033 and Alt+F 1099. As posted messages they go straight to the
  // pane.
  PostMessageW(pane_, WM_KEYDOWN, VK_F5, 0x003F0001);
  PostMessageW(pane_, WM_KEYUP, VK_F5, static_cast<LPARAM>(0xC03F0001));
  PostMessageW(pane_, WM_SYSKEYDOWN, 'F', 0x20210001);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(Runs().empty());
  EXPECT_TRUE(Logged("down 0x74"));
  EXPECT_TRUE(Logged("down 0x46"));
}

TEST_F(IxoKeyboardHookTest, AnAltTapOpensTheMenuUnlessAClickCameBetween) {
  Keys(L"alt", VK_MENU);
  // The command follows the release, because only then is it certain that no other key made the
  // Alt press part of a chord.
  EXPECT_EQ(Runs(), (std::vector<std::string>{"post 0x1D 1", "post 0x1D 0", "run 1099 0"}));

  log_.clear();
  // Only presses Alt, so the tap is still open when it is cancelled below.
  ASSERT_TRUE(ixo_test::RunXdotool(L"keydown alt"));
  // Waits up to about 3 seconds (300 rounds of 10 ms) for the press to reach the pane.
  for (int i = 0; i < 300 && !Logged("down 0x12"); ++i) Pump(10);
  EXPECT_TRUE(hook_->alt_tap_pending());
  IxoKeyboardHook::CancelAltTap();
  Keys(L"--delay 0 keyup alt", VK_MENU);
  // Keys() cleared the log, so the earlier press is no longer in it. The release still posts its
  // 0, but 1099 doesn't run.
  EXPECT_EQ(Runs(), (std::vector<std::string>{"post 0x1D 0"}));

  // Alt then another key is a chord, not a tap.
  Keys(L"alt+a", 'A');
  EXPECT_EQ(Runs(), (std::vector<std::string>{"post 0x1D 1", "post 0x1D 0"}));
}

TEST_F(IxoKeyboardHookTest, UndoChordsInAnEditControlStayWithTheControl) {
  Focus(edit_);
  // In the pane this same chord runs 1108.
  Keys(L"ctrl+z", 'Z');
  EXPECT_TRUE(Runs().empty());
  EXPECT_TRUE(Logged("edit down 0x5A"));
  Keys(L"ctrl+shift+q", 'Q');
  EXPECT_EQ(Runs(), std::vector<std::string>{"run 1006 0"}) << "other chords still run";
}

TEST_F(IxoKeyboardHookTest, AMovedDefaultChordIsSwallowedUnlessTheFocusWantsIt) {
  // The three flags are Ctrl, Shift and Alt, so "newTab" moves to Ctrl+Alt+T and "find" to
  // Ctrl+Shift+F.
  preferences_.SetCustomShortcut("newTab", 'T', true, false, true);
  preferences_.SetCustomShortcut("find", 'F', true, true, false);
  Keys(L"ctrl+t", 'T');
  EXPECT_TRUE(Runs().empty());
  EXPECT_FALSE(Logged("down 0x54")) << "Ctrl+T never goes to the focus";
  Keys(L"ctrl+alt+t", 'T');
  EXPECT_EQ(Runs(/*alt_posts=*/false), std::vector<std::string>{"run 1007 0"});
  Keys(L"ctrl+f", 'F');
  EXPECT_TRUE(Runs().empty());
  EXPECT_FALSE(Logged("down 0x46"));
  // The old Ctrl+F is swallowed only while the focus doesn't take keys; now it must come through,
  // still without running a command.
  host_.takes_keys = true;
  Keys(L"ctrl+f", 'F');
  EXPECT_TRUE(Runs().empty());
  EXPECT_TRUE(Logged("down 0x46")) << "the engine window wants it";
}

TEST_F(IxoKeyboardHookTest, EscapeClosesOneThingAtATimeThenPassesOn) {
  targets_.switcher_open = true;
  targets_.library_open = true;
  host_.escape_closes = true;
  targets_.sidebar_selection = true;
  // Four things are open and four presses must be swallowed. If one press closed two of them, a
  // later press in this loop would find nothing to close and reach the pane.
  for (int i = 0; i < 4; ++i) {
    Keys(L"Escape", VK_ESCAPE);
    EXPECT_FALSE(Logged("down 0x1B")) << "step " << i;
  }
  EXPECT_FALSE(targets_.switcher_open || targets_.library_open || host_.escape_closes ||
               targets_.sidebar_selection);
  Keys(L"Escape", VK_ESCAPE);
  EXPECT_TRUE(Logged("down 0x1B")) << "nothing left to close";
}

TEST_F(IxoKeyboardHookTest, F6AndTheSwitcherModifierArePostedToTheShell) {
  Keys(L"F6", VK_F6);
  EXPECT_EQ(Runs(), std::vector<std::string>{"post 0x1B 0"});
  // Shift turns the wParam of the same message from 0 to 1.
  Keys(L"shift+F6", VK_F6);
  EXPECT_EQ(Runs(), std::vector<std::string>{"post 0x1B 1"});
  targets_.switcher_open = true;
  // Ctrl+A has no command of its own, so the one post comes from Ctrl, the key FakeTargets names
  // as the switcher's modifier.
  Keys(L"ctrl+a", 'A');
  EXPECT_EQ(Runs(), std::vector<std::string>{"post 0x16 0"});
  // Without a shell window in focus the switcher closes itself.
  HWND other = CreateWindowExW(0, L"IxoKeyTestPane", L"", WS_POPUP | WS_VISIBLE, 600, 100, 100,
                               100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  // This window is its own root, so FocusedShellHwnd() now gives null. switcher_open is still set
  // from above.
  Focus(other);
  Keys(L"ctrl+a", 'A');
  EXPECT_TRUE(Logged("switcher closed"));
  Keys(L"ctrl+shift+q", 'Q');
  EXPECT_TRUE(Runs().empty()) << "no shell window, no command";
  EXPECT_TRUE(Logged("down 0x51"));
  // TearDown destroys only the shell and its children, so this one has to be removed here.
  DestroyWindow(other);
}

TEST_F(IxoKeyboardHookTest, AScreenshotWindowInFocusKeepsEveryKey) {
  targets_.screenshot_focused = true;
  Keys(L"ctrl+shift+q", 'Q');
  EXPECT_TRUE(Runs().empty());
  EXPECT_TRUE(Logged("down 0x51"));
}

// A prompt's own loop (or a menu's) owns the input: no chord may run a
// command behind it, and an Alt tap must not open the menu.
TEST_F(IxoKeyboardHookTest, NoChordRunsWhileAModalLoopOwnsTheInput) {
  {
    // Marks a modal loop as running until the end of this block; after it the same chord runs its
    // command again.
    ModalLoopScope scope(shell_);
    Keys(L"ctrl+shift+q", 'Q');
    EXPECT_TRUE(Runs().empty());
    EXPECT_TRUE(Logged("down 0x51")) << "the key goes to the loop's window";
    Keys(L"alt", VK_MENU);
    // Even the posts for pressing and releasing Alt are absent, not just the menu command.
    EXPECT_TRUE(Runs().empty());
    // Keys handed over by the engine are refused as well, so false goes back and the engine keeps
    // the key.
    EXPECT_FALSE(hook_->OnEngineKey(VK_F5, false, false, false));
  }
  Keys(L"ctrl+shift+q", 'Q');
  EXPECT_EQ(Runs(), std::vector<std::string>{"run 1006 0"});
}

TEST_F(IxoKeyboardHookTest, EngineKeysRunTheirCommandOnceWhileTheSidebarChordIsHeld) {
  log_.clear();
  // Calls the hook directly, with no key press behind it. Both Ctrl+S calls return true, yet 1049
  // appears once; F5 in between the same held chord still runs 1033.
  EXPECT_TRUE(hook_->OnEngineKey('S', true, false, false));
  EXPECT_TRUE(hook_->OnEngineKey('S', true, false, false)) << "swallowed, not run again";
  EXPECT_TRUE(hook_->OnEngineKey(VK_F5, false, false, false));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(Runs(), (std::vector<std::string>{"run 1049 0", "run 1033 0"}));
  // A fresh press releases the guard.
  Keys(L"a", 'A');
  EXPECT_TRUE(hook_->OnEngineKey('S', true, false, false));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(Runs(), std::vector<std::string>{"run 1049 0"});

  EXPECT_FALSE(hook_->OnEngineKey('A', false, false, false)) << "no command";
  preferences_.SetCustomShortcut("reload", 'R', true, true, false);
  log_.clear();
  // True means the key is used up, not that something ran: Ctrl+R has moved to Ctrl+Shift+R, so it
  // is swallowed and the log stays empty.
  EXPECT_TRUE(hook_->OnEngineKey('R', true, false, false)) << "a moved default chord";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(Runs().empty());
  SetFocus(nullptr);
  EXPECT_FALSE(hook_->OnEngineKey(VK_F5, false, false, false)) << "no shell window";
}

TEST_F(IxoKeyboardHookTest, PageMenuCommandsMapToTheirCommands) {
  struct {
    const char* text;
    const char* run;
  } const kCases[] = {{"capture.page", "run 1112 0"},
                      {"capture.area", "run 1113 0"},
                      {"folio.save", "run 1102 0"},
                      {"capture.other", ""},
                      {"", ""}};
  for (const auto& c : kCases) {
    // No Keys() call clears the log in this test, so each case has to start by doing it.
    log_.clear();
    const bool expected = c.run[0] != '\0';
    // The return value tells whether the text named a command; an unknown or empty text gives
    // false and posts nothing.
    EXPECT_EQ(hook_->OnPageMenuCommand(c.text), expected) << c.text;
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_EQ(Runs(), expected ? std::vector<std::string>{c.run} : std::vector<std::string>{})
        << c.text;
  }
  // Without a focused shell window there is nowhere to run the command, so even a known text gives
  // false.
  SetFocus(nullptr);
  EXPECT_FALSE(hook_->OnPageMenuCommand("capture.page"));
}

TEST(IxoKeyboardHookTableTest, BuiltInChordsNeedExactlyTheirModifiers) {
  struct {
    int key;
    bool ctrl, shift, alt;
    int command;
  } const kCases[] = {
      {'Q', true, true, false, 1006}, {'Q', true, true, true, 0},  {'Q', true, false, false, 0},
      {VK_F5, false, false, false, 1033}, {VK_F5, true, false, false, 0},
      {'1', true, false, false, 1059}, {'9', true, false, false, 1067}, {'0', true, false, false, 0},
      {'9', true, true, false, 0},     {'E', false, false, true, 1099}, {'Y', true, false, false, 1109},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(DefaultKeyCommand(c.key, c.ctrl, c.shift, c.alt), c.command) << c.key;
  }
  for (int command : {1006, 1011, 1014, 1015, 1049, 1057, 1058, 1059, 1067, 1081, 1082, 1099,
                      1110, 1111}) {
    EXPECT_TRUE(IsGlobalCommand(command)) << command;
  }
  // 1068 lies just past the digit commands, whose two ends, 1059 and 1067, are global.
  for (int command : {1005, 1012, 1013, 1029, 1033, 1068, 1108, 1112}) {
    EXPECT_FALSE(IsGlobalCommand(command)) << command;
  }
}

using IxoKeyboardHookDeathTest = IxoKeyboardHookTest;

// A shortcut's command runs inside the hook, where the system would carry on
// past a fault with the command half done; the process ends there instead.
TEST_F(IxoKeyboardHookDeathTest, AFaultInAShortcutsCommandEndsTheProcess) {
  // The exit code Windows gives a process that ends itself by fast fail; the cast is there because
  // ExitedWithCode takes an int.
  const int kFastFail = static_cast<int>(STATUS_STACK_BUFFER_OVERRUN);
  // The statement runs in a child process, so the fault ends that one and `faults` stays false
  // here. An exit with 3 would not match the expected code and fails the test, and the child's
  // error output must also contain the message about the fault.
  EXPECT_EXIT(
      {
        targets_.faults = true;
        Keys(L"ctrl+t", 'T');
        // Reached only when the hook's fault was passed over.
        std::exit(3);
      },
      testing::ExitedWithCode(kFastFail), "\\[CallbackFault\\] IxoKeys keyboard hook: page fault");
}

}  // namespace
}  // namespace ixo_client
