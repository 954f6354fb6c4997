#include "ixo_keyboard_hook.h"

#include <cwchar>
#include <exception>

#include "ixo_app_menu.h"
#include "ixo_callback_fault_guard.h"
#include "ixo_library_overlay.h"
#include "ixo_logging.h"
#include "ixo_modal_loop.h"
#include "ixo_preferences.h"
#include "ixo_screenshot_area_overlay.h"
#include "ixo_shell_window.h"
#include "ixo_tab_switch.h"

namespace ixo_client {
namespace {

// The one hook instance the hook procedure reports to.
IxoKeyboardHook* g_live = nullptr;

constexpr LPARAM kReleasedBit = LPARAM(1) << 31;
constexpr LPARAM kRepeatBit = LPARAM(1) << 30;
constexpr LPARAM kAltContextBit = LPARAM(1) << 29;

bool Down(int virtual_key) { return (GetKeyState(virtual_key) & 0x8000) != 0; }

bool IsAltKey(int key) { return key == VK_MENU || key == VK_LMENU || key == VK_RMENU; }

bool FocusIsEditControl() {
  wchar_t name[32] = {};
  if (HWND focus = GetFocus()) GetClassNameW(focus, name, 32);
  return _wcsicmp(name, L"Edit") == 0 || _wcsnicmp(name, L"RichEdit", 8) == 0;
}

// AltGr with a key that makes a character on the focused window's layout:
// the keyboard is entering text, not a chord.
bool AltGrMakesText(int key, LPARAM flags, bool shift) {
  BYTE state[256] = {};
  state[VK_CONTROL] = state[VK_MENU] = state[VK_LCONTROL] = state[VK_RMENU] = 0x80;
  if (shift) state[VK_SHIFT] = 0x80;
  const HWND focus = GetFocus();
  const HKL layout = GetKeyboardLayout(focus ? GetWindowThreadProcessId(focus, nullptr) : 0);
  wchar_t text[4] = {};
  const UINT scan = static_cast<UINT>((flags >> 16) & 0xFF);
  const int length = ToUnicodeEx(static_cast<UINT>(key), scan, state, text, 4, 4, layout);
  return length < 0 || (length > 0 && text[0] > 31);
}

void PostTo(HWND window, UINT message, WPARAM wparam) {
  if (window && !PostMessageW(window, message, wparam, 0)) {
    LOG(WARNING) << "[IxoKeys] could not post 0x" << std::hex << message << " to the shell";
  }
}

}  // namespace

bool IxoShellKeyCommandTargets::IsTabSwitcherOpen() { return IsTabSwitcherHolding(); }

bool IxoShellKeyCommandTargets::IsTabSwitcherModifier(int virtual_key) {
  return ::ixo_client::IsTabSwitcherModifier(virtual_key);
}

void IxoShellKeyCommandTargets::CloseTabSwitcher() { ::ixo_client::CloseTabSwitcher(); }

bool IxoShellKeyCommandTargets::TabSwitcherHandleKeyDown(int virtual_key) {
  return CancelTabSwitcherOnEscape(virtual_key);
}

bool IxoShellKeyCommandTargets::DismissLibraryOnEscape(HWND shell) {
  return HandleLibraryEscape(IxoShellWindow::FromHwnd(shell));
}

bool IxoShellKeyCommandTargets::ClearSidebarSelection(HWND shell) {
  IxoShellWindow* window = IxoShellWindow::FromHwnd(shell);
  return window && window->ClearSidebarSelection();
}

bool IxoShellKeyCommandTargets::ScreenshotWindowHasFocus() {
  return ixo_client::ScreenshotWindowHasFocus();
}

bool IxoShellKeyCommandTargets::RunAcceleratorCommand(HWND window, int command,
                                                      int64_t context) {
  return PostAttributedAccelerator(window, command, context);
}

int DefaultKeyCommand(int key, bool ctrl, bool shift, bool alt) {
  struct Row {
    int key;
    bool ctrl;
    bool shift;
    bool alt;
    int command;
  };
  static constexpr Row kRows[] = {
      {'Q', true, true, false, ToInt(IxoCommand::kExit)},
      {VK_F5, false, false, false, ToInt(IxoCommand::kReload)},
      {VK_ADD, true, false, false, ToInt(IxoCommand::kZoomIn)},
      {VK_SUBTRACT, true, false, false, ToInt(IxoCommand::kZoomOut)},
      {VK_F10, false, false, false, ToInt(IxoCommand::kAppMenu)},
      {'F', false, false, true, ToInt(IxoCommand::kAppMenu)},
      {'E', false, false, true, ToInt(IxoCommand::kAppMenu)},
      {'Z', true, false, false, ToInt(IxoCommand::kUndoClearAllTabs)},
      {'Z', true, true, false, ToInt(IxoCommand::kRedoClearAllTabs)},
      {'Y', true, false, false, ToInt(IxoCommand::kRedoClearAllTabs)},
  };
  for (const Row& row : kRows) {
    if (row.key == key && row.ctrl == ctrl && row.shift == shift && row.alt == alt) {
      return row.command;
    }
  }
  if (key >= '1' && key <= '9' && ctrl && !shift && !alt) {
    return ToInt(IxoCommand::kFirstSpace) + (key - '1');
  }
  return 0;
}

bool IsGlobalCommand(int command) {
  if (command >= ToInt(IxoCommand::kFirstSpace) && command <= ToInt(IxoCommand::kNinthSpace)) {
    return true;
  }
  switch (static_cast<IxoCommand>(command)) {
    case IxoCommand::kExit:
    case IxoCommand::kNewTab:
    case IxoCommand::kNewWindow:
    case IxoCommand::kNewIncognitoWindow:
    case IxoCommand::kNewIncognitoSpace:
    case IxoCommand::kReopenClosedTab:
    case IxoCommand::kCloseWindow:
    case IxoCommand::kCloseTab:
    case IxoCommand::kToggleSidebar:
    case IxoCommand::kNextSpace:
    case IxoCommand::kPreviousSpace:
    case IxoCommand::kSelectNextTab:
    case IxoCommand::kSelectPreviousTab:
    case IxoCommand::kAppMenu:
    case IxoCommand::kTabSwitcher:
    case IxoCommand::kTabSwitcherReverse:
      return true;
    default:
      return false;
  }
}

IxoKeyboardHook::IxoKeyboardHook(const IxoPreferences& preferences, KeyboardHookHost& host,
                                 KeyCommandTargets& targets)
    : preferences_(preferences), host_(host), targets_(targets) {
  g_live = this;
}

IxoKeyboardHook::~IxoKeyboardHook() { Uninstall(); }

bool IxoKeyboardHook::Install() {
  if (!hook_) {
    hook_ = SetWindowsHookExW(WH_KEYBOARD, KeyboardHookProc, nullptr, GetCurrentThreadId());
    if (!hook_) {
      LOG(WARNING) << "[IxoKeys] keyboard hook not installed, error " << GetLastError();
    }
  }
  return hook_ != nullptr;
}

void IxoKeyboardHook::Uninstall() {
  if (hook_) UnhookWindowsHookEx(hook_);
  hook_ = nullptr;
  if (g_live == this) g_live = nullptr;
}

void IxoKeyboardHook::CancelAltTap() {
  if (g_live) g_live->pending_alt_tap_ = false;
}

LRESULT CALLBACK IxoKeyboardHook::KeyboardHookProc(int code, WPARAM wparam,
                                                    LPARAM lparam) noexcept {
  const ixo_win::CallbackFaultGuard guard("IxoKeys keyboard hook");
  if (code == HC_ACTION && g_live) {
    try {
      if (g_live->HandleKey(wparam, lparam)) return 1;
    } catch (const std::exception& e) {
      LOG(ERROR) << "[IxoKeys] key handling failed: " << e.what();
    } catch (...) {
      LOG(ERROR) << "[IxoKeys] key handling failed";
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

bool IxoKeyboardHook::HandleKey(WPARAM virtual_key, LPARAM flags) {
  // A prompt or menu loop owns the input: its keys are its own, and a chord
  // must not run a command behind it.
  if (ModalLoopDepth() > 0) {
    pending_alt_tap_ = false;
    return false;
  }
  const int key = static_cast<int>(virtual_key);
  return (flags & kReleasedBit) ? HandleKeyUp(key) : HandleKeyDown(key, flags);
}

bool IxoKeyboardHook::HandleKeyUp(int key) {
  if (targets_.IsTabSwitcherOpen() && targets_.IsTabSwitcherModifier(key)) {
    if (HWND target = host_.FocusedShellHwnd()) {
      PostTo(target, kMsgTabSwitcherModifierUp, 0);
    } else {
      targets_.CloseTabSwitcher();
    }
  }
  if (IsAltKey(key)) {
    const HWND target = host_.FocusedShellHwnd();
    PostTo(target, kMsgAltKey, 0);
    if (pending_alt_tap_) {
      pending_alt_tap_ = false;
      if (target) (void)targets_.RunAcceleratorCommand(target, ToInt(IxoCommand::kAppMenu), 0);
    }
  }
  return false;
}

bool IxoKeyboardHook::HandleKeyDown(int key, LPARAM flags) {
  const bool repeat = (flags & kRepeatBit) != 0;
  if (!repeat) repeat_guard_ = false;
  const HWND target = host_.FocusedShellHwnd();
  pending_alt_tap_ = (pending_alt_tap_ || !repeat) && IsAltKey(key);
  if (IsAltKey(key) && !repeat) PostTo(target, kMsgAltKey, 1);

  Chord chord{key, Down(VK_CONTROL), Down(VK_SHIFT), (flags & kAltContextBit) != 0};
  if (chord.ctrl) {
    pending_alt_tap_ = false;
    if (chord.alt && Down(VK_RMENU) && AltGrMakesText(key, flags, chord.shift)) return false;
  }
  if (targets_.TabSwitcherHandleKeyDown(key)) return true;
  if (targets_.ScreenshotWindowHasFocus()) return false;
  if (key == VK_ESCAPE && !chord.ctrl && !chord.shift && !chord.alt && target) {
    if (targets_.DismissLibraryOnEscape(target) || host_.EscapeOnShellWindow(target) ||
        targets_.ClearSidebarSelection(target)) {
      return true;
    }
  }
  if (key == VK_F6 && !chord.alt && !chord.ctrl && target) {
    PostTo(target, kMsgFocusCycle, chord.shift ? 1 : 0);
    return true;
  }
  const int command = CommandForChord(chord);
  if (command != 0) {
    if ((command == ToInt(IxoCommand::kUndoClearAllTabs) ||
         command == ToInt(IxoCommand::kRedoClearAllTabs)) &&
        FocusIsEditControl()) {
      return false;
    }
    if (target) {
      if (!IsGlobalCommand(command) && KeyGoesToFocus(target, chord)) return false;
      if (command == ToInt(IxoCommand::kTabSwitcher) ||
          command == ToInt(IxoCommand::kTabSwitcherReverse)) {
        PostTo(target,
               command == ToInt(IxoCommand::kTabSwitcher) ? kMsgTabSwitcherForward
                                                          : kMsgTabSwitcherReverse,
               (chord.alt ? 2 : 0) + (chord.ctrl ? 1 : 0));
        return true;
      }
      if (!PassRepeatGuard(command)) return true;
      (void)targets_.RunAcceleratorCommand(target, command, host_.FocusedFindBrowser(target));
      return true;
    }
  }
  if (preferences_.IsDefaultChordReassigned(key, chord.ctrl, chord.shift, chord.alt)) {
    // The engine must not act on a chord the user moved away.
    return target ? !KeyGoesToFocus(target, chord) : false;
  }
  return false;
}

bool IxoKeyboardHook::KeyGoesToFocus(HWND target, const Chord& chord) {
  if (chord.alt) {
    // Alt+F4 stays with the window frame.
    if (!chord.ctrl && !chord.shift && chord.key == VK_F4) return false;
    return host_.FocusedWindowTakesKeys(target, !chord.ctrl && !chord.shift);
  }
  if (chord.ctrl) {
    switch (chord.key) {
      case VK_TAB:
      case 'N':
      case 'T':
      case 'W':
        return false;
      case VK_PRIOR:
      case VK_NEXT:
      case VK_F4:
        if (!chord.shift) return false;
        break;
      default:
        break;
    }
  }
  return host_.FocusedWindowTakesKeys(target, chord.shift);
}

int IxoKeyboardHook::CommandForChord(const Chord& chord) const {
  const int command = preferences_.CommandForChord(chord.key, chord.ctrl, chord.shift, chord.alt);
  return command != 0 ? command : DefaultKeyCommand(chord.key, chord.ctrl, chord.shift, chord.alt);
}

bool IxoKeyboardHook::PassRepeatGuard(int command) {
  if (command != ToInt(IxoCommand::kToggleSidebar)) return true;
  if (repeat_guard_) return false;
  repeat_guard_ = true;
  return true;
}

bool IxoKeyboardHook::OnEngineKey(int32_t virtual_key, bool ctrl, bool shift, bool alt) {
  if (ModalLoopDepth() > 0) return false;
  const HWND target = host_.FocusedShellHwnd();
  if (!target) return false;
  const Chord chord{virtual_key, ctrl, shift, alt};
  const int command = CommandForChord(chord);
  if (command == 0) return preferences_.IsDefaultChordReassigned(virtual_key, ctrl, shift, alt);
  if (!PassRepeatGuard(command)) return true;
  (void)targets_.RunAcceleratorCommand(target, command, host_.FocusedFindBrowser(target));
  return true;
}

bool IxoKeyboardHook::OnPageMenuCommand(const std::string& text) {
  int command = 0;
  if (text == "capture.page") {
    command = ToInt(IxoCommand::kCaptureFullPage);
  } else if (text == "capture.area") {
    command = ToInt(IxoCommand::kCaptureArea);
  } else if (text == "folio.save") {
    command = ToInt(IxoCommand::kSaveToFolio);
  } else {
    return false;
  }
  const HWND target = host_.FocusedShellHwnd();
  return target && targets_.RunAcceleratorCommand(target, command, 0);
}

// --- The coordinator's hook in this build ----------------------------------------

IxoBuiltInKeyboardHook::IxoBuiltInKeyboardHook() = default;

IxoBuiltInKeyboardHook::~IxoBuiltInKeyboardHook() { Uninstall(); }

bool IxoBuiltInKeyboardHook::Install(KeyboardHookHost* host, const IxoPreferences& preferences) {
  Uninstall();
  if (!host) return false;
  hook_ = std::make_unique<IxoKeyboardHook>(preferences, *host, targets_);
  return hook_->Install();
}

void IxoBuiltInKeyboardHook::Uninstall() {
  if (hook_) hook_->Uninstall();
  hook_.reset();
}

void IxoBuiltInKeyboardHook::CancelAltTap() { IxoKeyboardHook::CancelAltTap(); }

bool IxoBuiltInKeyboardHook::OnEngineKey(int32_t virtual_key, bool ctrl, bool shift, bool alt) {
  return hook_ && hook_->OnEngineKey(virtual_key, ctrl, shift, alt);
}

bool IxoBuiltInKeyboardHook::OnPageMenuCommand(const std::string& command) {
  return hook_ && hook_->OnPageMenuCommand(command);
}

}  // namespace ixo_client
