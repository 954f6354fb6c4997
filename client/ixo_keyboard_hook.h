// IxoKeyboardHook: the thread keyboard hook (WH_KEYBOARD) of the UI thread
// that turns key chords into application-menu commands run on the focused
// shell window, wherever the focus is, while the keys a focused text field or
// page must see pass on. It also serves the engine's key events and page-menu
// commands. One live instance per process; owned by the coordinator's
// neighbour set. A hook that failed to install leaves every key alone.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <memory>
#include <string>

#include "ixo_command_ids.h"
#include "ixo_keyboard_hook_access.h"

namespace ixo_client {

// Posted to the target shell window.
enum KeyboardHookMessage : UINT {
  // wParam: 2 when Alt is down plus 1 when Ctrl is down.
  kMsgTabSwitcherForward = WM_APP + 0x14,
  kMsgTabSwitcherReverse = WM_APP + 0x15,
  kMsgTabSwitcherModifierUp = WM_APP + 0x16,
  // F6; wParam 1 with Shift.
  kMsgFocusCycle = WM_APP + 0x1B,
  // wParam 1 when Alt went down, 0 when it came up.
  kMsgAltKey = WM_APP + 0x1D,
};

// The built-in chord table: the command for exactly these modifiers, else 0.
int DefaultKeyCommand(int virtual_key, bool ctrl, bool shift, bool alt);
// Commands that run even when the focused control would take the key.
bool IsGlobalCommand(int command);

class IxoKeyboardHook {
 public:
  // Becomes the live instance. All three (not owned) outlive the hook.
  IxoKeyboardHook(const IxoPreferences& preferences, KeyboardHookHost& host,
                  KeyCommandTargets& targets);
  IxoKeyboardHook(const IxoKeyboardHook&) = delete;
  IxoKeyboardHook& operator=(const IxoKeyboardHook&) = delete;
  ~IxoKeyboardHook();

  // Installs the hook on the calling thread once; true when one exists.
  bool Install();
  // Removes the hook; the instance is no longer the live one.
  void Uninstall();
  bool installed() const { return hook_ != nullptr; }
  // Clears the pending Alt tap of the live instance.
  static void CancelAltTap();
  bool OnEngineKey(int32_t virtual_key, bool ctrl, bool shift, bool alt);
  bool OnPageMenuCommand(const std::string& command);
  // One key message of the thread; true swallows it.
  bool HandleKey(WPARAM virtual_key, LPARAM flags);
  bool alt_tap_pending() const { return pending_alt_tap_; }

 private:
  struct Chord {
    int key = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
  };
  static LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wparam, LPARAM lparam) noexcept;
  bool HandleKeyUp(int key);
  bool HandleKeyDown(int key, LPARAM flags);
  bool KeyGoesToFocus(HWND target, const Chord& chord);
  int CommandForChord(const Chord& chord) const;
  // False when the guard holds the sidebar toggle back.
  bool PassRepeatGuard(int command);

  // Not owned.
  const IxoPreferences& preferences_;
  KeyboardHookHost& host_;
  KeyCommandTargets& targets_;
  HHOOK hook_ = nullptr;
  bool pending_alt_tap_ = false;
  bool repeat_guard_ = false;
};

// The coordinator's hook in this build: a fresh IxoKeyboardHook per Install
// over the shell windows' command targets.
class IxoBuiltInKeyboardHook final : public IxoKeyboardHookAccess {
 public:
  IxoBuiltInKeyboardHook();
  ~IxoBuiltInKeyboardHook() override;
  bool Install(KeyboardHookHost* host, const IxoPreferences& preferences) override;
  void Uninstall() override;
  void CancelAltTap() override;
  bool OnEngineKey(int32_t virtual_key, bool ctrl, bool shift, bool alt) override;
  bool OnPageMenuCommand(const std::string& command) override;
  IxoKeyboardHook* hook() const { return hook_.get(); }

 private:
  IxoShellKeyCommandTargets targets_;
  std::unique_ptr<IxoKeyboardHook> hook_;
};

}  // namespace ixo_client
