/*
 * Checks shortcut recording from the inside out. The pure functions that format and judge a chord
 * run over tables, then the key filter gets hand-built messages, and finally the whole prompt runs
 * its own loop, fed first by posted messages and then by real keys from xdotool. Filter tests
 * depend on the calling thread's keyboard table, which KeyState sets for one scope and then
 * restores. Tests of the whole prompt have to arrange their typing before calling it, because that
 * call blocks until the recording ends.
 */
#include "ixo_shortcut_recorder.h"

#include "ixo_command_ids.h"
#include "ixo_i18n.h"
#include "ixo_preferences.h"
#include "ixo_themed_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_menus_test_ticker.h"

namespace ixo_client {
namespace {

// Chord fields are given as key, Ctrl, Shift, Alt, while the text puts Alt before Shift: all three
// with K read "Ctrl+Alt+Shift+K". Key 0 means no shortcut and reads as a dash, whatever its
// modifier flags say.
TEST(IxoShortcutFormatTest, ChordTextTable) {
  struct Case {
    IxoShortcutChord chord;
    const wchar_t* text;
  } cases[] = {
      {{0, true, true, true}, L"\x2014"},
      {{0x74, false, false, false}, L"F5"},
      {{0x74, false, true, false}, L"Shift+F5"},
      {{'K', true, true, false}, L"Ctrl+Shift+K"},
      {{'K', true, false, true}, L"Ctrl+Alt+K"},
      {{'K', true, true, true}, L"Ctrl+Alt+Shift+K"},
      {{'7', true, false, false}, L"Ctrl+7"},
      {{0x87, true, false, false}, L"Ctrl+F24"},
      {{VK_SPACE, true, false, true}, L"Ctrl+Alt+Space"},
      {{VK_RETURN, true, false, false}, L"Ctrl+Enter"},
      {{VK_PRIOR, true, false, false}, L"Ctrl+PageUp"},
      {{VK_NEXT, true, false, false}, L"Ctrl+PageDown"},
      {{VK_DELETE, true, false, false}, L"Ctrl+Delete"},
      {{VK_OEM_PLUS, true, false, false}, L"Ctrl++"},
      {{VK_OEM_MINUS, true, false, false}, L"Ctrl+-"},
      {{0xFF, true, false, false}, L"Ctrl+Key255"},
      {{VK_ESCAPE, true, false, false}, L"Ctrl+\x1B"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatShortcutChord(c.chord), c.text) << c.chord.vk;
  }
}

TEST(IxoShortcutFormatTest, KeysNamedByTheLayoutUseTheirCharacter) {
  // The low word holds the unshifted character and 0 means the key has none. The expected text is
  // built from the running layout, so the test does not assume a comma.
  const UINT ch = MapVirtualKeyW(VK_OEM_COMMA, MAPVK_VK_TO_CHAR) & 0xFFFF;
  if (ch == 0) GTEST_SKIP() << "layout maps no character to the comma key";
  EXPECT_EQ(FormatShortcutChord({VK_OEM_COMMA, true, false, false}),
            std::wstring(L"Ctrl+") + static_cast<wchar_t>(ch));
}

// Modifiers are given as Ctrl, Shift, Alt. Shift alone does not count as a modifier for a letter,
// yet Shift+Escape still cancels and Shift+Delete still clears, while adding Ctrl turns either key
// into a chord that can be recorded.
TEST(IxoShortcutJudgeTest, VerdictTable) {
  using V = ShortcutVerdict;
  struct Case {
    uint32_t vk;
    ShortcutModifiers m;
    // Passed in rather than looked up, so the verdicts do not depend on the layout. It decides
    // Ctrl+Alt+C: refused for AltGr when the key yields a character, accepted when it does not.
    // Space and Enter are accepted with Ctrl+Alt even when it is true.
    bool mapsToChar;
    V verdict;
  } cases[] = {
      {VK_CONTROL, {true, false, false}, false, V::kPreview},
      {VK_LWIN, {}, false, V::kPreview},
      {VK_ESCAPE, {}, false, V::kCancel},
      {VK_ESCAPE, {false, true, false}, false, V::kCancel},
      {VK_ESCAPE, {true, false, false}, false, V::kAccept},
      {VK_BACK, {}, false, V::kClear},
      {VK_DELETE, {false, true, false}, false, V::kClear},
      {VK_DELETE, {true, false, false}, false, V::kAccept},
      {'K', {}, true, V::kNeedsModifier},
      {'K', {false, true, false}, true, V::kNeedsModifier},
      {0x74, {}, false, V::kAccept},
      {0x87, {false, true, false}, false, V::kAccept},
      {'C', {true, false, false}, true, V::kReservedForEditing},
      {'C', {true, true, false}, true, V::kReservedForEditing},
      {'Z', {true, false, false}, true, V::kReservedForEditing},
      {'B', {true, false, false}, true, V::kAccept},
      {'C', {true, false, true}, true, V::kReservedForAltGr},
      {'C', {true, false, true}, false, V::kAccept},
      {VK_SPACE, {true, false, true}, true, V::kAccept},
      {VK_RETURN, {true, false, true}, true, V::kAccept},
      {VK_F4, {false, false, true}, false, V::kAccept},
      {'K', {false, false, true}, true, V::kAccept},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JudgeShortcutKey(c.vk, c.m, c.mapsToChar), c.verdict)
        << c.vk << " ctrl " << c.m.ctrl << " shift " << c.m.shift << " alt " << c.m.alt;
  }
}

// Replaces the thread's keyboard table for one scope, so code that reads modifiers through it sees
// exactly the held keys named here. The physical keys are untouched, and GetAsyncKeyState does not
// follow this table.
class KeyState {
 public:
  explicit KeyState(std::vector<int> held) {
    GetKeyboardState(saved_);
    BYTE state[256];
    memcpy(state, saved_, sizeof(state));
    // Modifiers are cleared first so that a key held from outside cannot leak into a case; the
    // other keys keep their saved state.
    for (int vk : {VK_CONTROL, VK_SHIFT, VK_MENU}) state[vk] = 0;
    // The high bit of an entry marks the key as down.
    for (int vk : held) state[vk] = 0x80;
    SetKeyboardState(state);
  }
  ~KeyState() { SetKeyboardState(saved_); }

 private:
  BYTE saved_[256];
};

// One recording goes through every step, so the refusals must leave accepted false until the last
// chord sets it.
TEST(IxoShortcutFilterTest, FilterRefusesExplainsAndAccepts) {
  HWND label = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ShortcutRecording recording;
  recording.label = label;
  recording.placeholder = L"Press";
  auto labelText = [&] {
    wchar_t text[256] = {};
    GetWindowTextW(label, text, 256);
    return std::wstring(text);
  };
  MSG msg{};
  msg.message = WM_MOUSEMOVE;
  // A message that is not a key is left to the caller, which is what a false return means.
  EXPECT_FALSE(ShortcutKeyFilter(&recording, &msg));
  {
    // The message carries only the key that changed; the modifiers come from the keyboard table.
    // Pressing Shift with Ctrl down therefore previews both, followed by an ellipsis.
    KeyState keys({VK_CONTROL, VK_SHIFT});
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_SHIFT;
    EXPECT_TRUE(ShortcutKeyFilter(&recording, &msg));
    EXPECT_EQ(labelText(), L"Ctrl+Shift+\x2026");
    EXPECT_EQ(ModifierPreview(L"Press"), L"Ctrl+Shift+\x2026");
    msg.wParam = 'C';
    // A refused key is still consumed. The return value tells only that the filter took the
    // message; accepted tells whether the recording is over.
    EXPECT_TRUE(ShortcutKeyFilter(&recording, &msg));
    EXPECT_EQ(labelText(), I18nFormat("prompt.shortcut.reservedForEditing", {L"Ctrl+Shift+C"}));
    EXPECT_FALSE(recording.accepted);
  }
  {
    KeyState keys({});
    EXPECT_EQ(ModifierPreview(L"Press"), L"Press");
    // Releasing the last modifier replaces the refusal text with the placeholder, as nothing is
    // held any more.
    msg.message = WM_KEYUP;
    msg.wParam = VK_SHIFT;
    EXPECT_TRUE(ShortcutKeyFilter(&recording, &msg));
    EXPECT_EQ(labelText(), L"Press");
    msg.message = WM_KEYDOWN;
    msg.wParam = 'K';
    EXPECT_TRUE(ShortcutKeyFilter(&recording, &msg));
    EXPECT_EQ(labelText(), std::wstring(I18nString("prompt.shortcut.needsModifier")));
    EXPECT_FALSE(recording.accepted);
  }
  {
    KeyState keys({VK_CONTROL, VK_SHIFT});
    msg.message = WM_KEYDOWN;
    msg.wParam = 'K';
    EXPECT_TRUE(ShortcutKeyFilter(&recording, &msg));
    EXPECT_TRUE(recording.accepted);
    EXPECT_EQ(recording.chord.vk, static_cast<uint32_t>('K'));
    EXPECT_TRUE(recording.chord.ctrl);
    EXPECT_TRUE(recording.chord.shift);
    EXPECT_FALSE(recording.chord.alt);
  }
  DestroyWindow(label);
}

// The recorder's refusal and the settings' shortcut rows name one chord
// with the same text.
TEST(IxoShortcutFilterTest, ARefusedChordReadsAsItsShortcutRowShowsIt) {
  HWND label = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ShortcutRecording recording;
  recording.label = label;
  IxoPreferences prefs(nullptr);
  struct Case {
    uint32_t vk;
    std::vector<int> held;
    const char* message;
  } cases[] = {
      {'C', {VK_CONTROL, VK_SHIFT}, "prompt.shortcut.reservedForEditing"},
      {'V', {VK_CONTROL}, "prompt.shortcut.reservedForEditing"},
      {'Q', {VK_CONTROL, VK_MENU}, "prompt.shortcut.reservedForAltGr"},
      {VK_OEM_COMMA, {VK_CONTROL, VK_MENU}, "prompt.shortcut.reservedForAltGr"},
  };
  for (const Case& c : cases) {
    // Refusal for AltGr requires a key that yields a character, so a layout without one for this
    // key would give another verdict.
    if ((MapVirtualKeyW(c.vk, MAPVK_VK_TO_CHAR) & 0xFFFF) == 0) continue;
    const auto holds = [&c](int vk) {
      return std::find(c.held.begin(), c.held.end(), vk) != c.held.end();
    };
    // Every case overwrites the same command's shortcut, so the row read next belongs to this
    // chord alone.
    prefs.SetCustomShortcut("newWindow", static_cast<int>(c.vk), holds(VK_CONTROL),
                            holds(VK_SHIFT), holds(VK_MENU));
    const std::optional<std::wstring> row =
        prefs.ShortcutTextForCommand(static_cast<int>(IxoCommand::kNewWindow));
    ASSERT_TRUE(row.has_value());
    KeyState keys(c.held);
    MSG msg{};
    msg.message = WM_KEYDOWN;
    msg.wParam = c.vk;
    EXPECT_TRUE(ShortcutKeyFilter(&recording, &msg));
    wchar_t text[256] = {};
    GetWindowTextW(label, text, 256);
    EXPECT_EQ(std::wstring(text), I18nFormat(c.message, {*row})) << c.vk;
    EXPECT_FALSE(recording.accepted);
  }
  DestroyWindow(label);
}

// A whole recording: the keys arrive through the prompt's own loop.
std::vector<std::pair<UINT, WPARAM>> g_keys;
// Runs from the prompt's message loop, since the timer has no window and its callback is called
// when the loop dispatches it. Killing the timer first makes it fire once; the posted keys then
// arrive in the order of g_keys.
void CALLBACK PressKeys(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  HWND prompt = FindWindowW(L"IxoPrompt", nullptr);
  for (const auto& [message, vk] : g_keys) PostMessageW(prompt, message, vk, 0);
}

// Q alone is refused and the loop goes on to F5. Backspace succeeds with key 0, which clears the
// shortcut. Tab and Enter without modifiers end nothing, so the Escape after them cancels. F4
// arrives as a system key message and is recorded like an ordinary one.
TEST(IxoShortcutRecorderTest, RecordingReturnsTheChordOrNothing) {
  struct Case {
    std::vector<std::pair<UINT, WPARAM>> keys;
    bool result;
    uint32_t vk;
  } cases[] = {
      {{{WM_KEYDOWN, 'Q'}, {WM_KEYDOWN, VK_F5}}, true, 0x74},
      {{{WM_KEYDOWN, VK_BACK}}, true, 0},
      {{{WM_KEYDOWN, VK_TAB}, {WM_KEYDOWN, VK_RETURN}, {WM_KEYDOWN, VK_ESCAPE}}, false, 99},
      {{{WM_SYSKEYDOWN, VK_F4}}, true, VK_F4},
  };
  for (const Case& c : cases) {
    KeyState keys({});
    g_keys = c.keys;
    SetTimer(nullptr, 0, 100, PressKeys);
    // Starts with values no case records, so a cancelled call can be seen to leave its output
    // alone: key 99 must survive it.
    IxoShortcutChord chord{99, true, true, true};
    EXPECT_EQ(IxoPromptShortcut(nullptr, L"Shortcut", nullptr, &chord), c.result);
    EXPECT_EQ(chord.vk, c.vk);
    // After a cancel Ctrl still holds its initial true, so it is checked only when a chord was
    // returned.
    if (c.result) {
      EXPECT_FALSE(chord.ctrl);
    }
  }
}

// Reads the real key state rather than the thread's table, so a KeyState in scope cannot hide a
// key that is still down.
bool ModifiersHeld() {
  for (int vk : {VK_CONTROL, VK_SHIFT, VK_MENU}) {
    if (GetAsyncKeyState(vk) & 0x8000) return true;
  }
  return false;
}

TEST(IxoShortcutRecorderTest, RealKeysAreRecordedRefusedOrCancel) {
  ixo_test::RunFrameClockOnItsOwn();  // the reveal the keys wait for
  struct Case {
    const wchar_t* keys;
    bool result;
    IxoShortcutChord chord;  // what the call leaves in its output
  } cases[] = {
      {L"ctrl+shift+k", true, {'K', true, true, false}},
      // Alt+F4 is a chord like any other: it does not close the recorder.
      {L"alt+F4", true, {VK_F4, false, false, true}},
      {L"ctrl+Escape", true, {VK_ESCAPE, true, false, false}},
      {L"shift+Escape", false, {99, true, true, true}},
      // A letter alone and an editing chord are refused; the recording goes on.
      {L"k ctrl+c F5", true, {VK_F5, false, false, false}},
      {L"ctrl+alt+space", true, {VK_SPACE, true, false, true}},
      {L"BackSpace", true, {0, false, false, false}},
  };
  // The recorder runs over a window of its own, as the settings window's does.
  HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                               640, 480, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(owner);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys, c.keys + wcslen(c.keys)));
    KeyState clear({});
    // The keys go out through the X server once the recorder is in front, from
    // another thread so the recorder's loop takes them as they come; a
    // recorder still open long after them is closed and fails.
    bool typed = false;
    // Atomic because the typing thread sets it while the ticker's callback reads it.
    std::atomic<bool> sent{false};
    // Counts only ticks that find a prompt window. The limits work out at 50 ms a tick: 1200 ticks
    // are 60 s and 300 are 15 s. Comparing for equality reports the failure once, not on each
    // later tick.
    int ticks = 0;
    int ticks_after = 0;
    std::thread typist;
    const std::wstring keys = c.keys;
    IxoShortcutChord chord{99, true, true, true};
    bool result = false;
    {
      ixo_test::LoopTicker ticker([&] {
        HWND prompt = FindWindowW(L"IxoPrompt", nullptr);
        if (!prompt) return;
        // Keys typed while the prompt's card still flies in can reach the card.
        if (!typed && GetForegroundWindow() == prompt && IsWindowVisible(prompt) &&
            !IsRevealing(prompt)) {
          typed = true;
          // With the pointer over the recorder, X hands the keys to its desktop.
          RECT r{};
          GetWindowRect(prompt, &r);
          // Pointer move and keys go out in one xdotool command, so the move comes first. A prompt
          // spanning 100 to 500 across and 200 to 400 down gives "mousemove 300 300 key " and then
          // the case's keys.
          const std::wstring to = L"mousemove " + std::to_wstring((r.left + r.right) / 2) + L" " +
                                  std::to_wstring((r.top + r.bottom) / 2) + L" key ";
          // The strings are copied into the thread, but sent is a reference, so the thread must be
          // joined before this loop pass ends.
          typist = std::thread([to, keys, &sent] {
            ixo_test::RunXdotool(to + keys);
            sent = true;
          });
        } else if (sent ? ++ticks_after == 300 : ++ticks == 1200) {
          // 15 s once xdotool has sent the keys (60 s for the prompt to come
          // up and the keys to go out): a loaded machine holds them back.
          ADD_FAILURE() << "the recorder did not end";
          PostMessageW(prompt, WM_CLOSE, 0, 0);
        }
      });
      result = IxoPromptShortcut(owner, L"Shortcut", nullptr, &chord);
    }
    // No thread exists if the prompt never came to the front. One that did start must be joined,
    // because destroying a joinable std::thread terminates the program.
    if (typist.joinable()) typist.join();
    EXPECT_TRUE(typed);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(chord.vk, c.chord.vk);
    EXPECT_EQ(chord.ctrl, c.chord.ctrl);
    EXPECT_EQ(chord.shift, c.chord.shift);
    EXPECT_EQ(chord.alt, c.chord.alt);
    // The keys released after the answer are taken before the next case types.
    for (int spin = 0; ModifiersHeld() && spin < 200; ++spin) {
      // Waits at most 25 ms a round, or 5 s over 200 rounds, and wakes early when input arrives. A
      // modifier still down would otherwise turn the next case's keys into another chord.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 25, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    EXPECT_FALSE(ModifiersHeld());
  }
  DestroyWindow(owner);
}

}  // namespace
}  // namespace ixo_client
