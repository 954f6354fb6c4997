// The keyboard accelerator hook as the coordinator reaches it. UI thread.
#pragma once

#include "ixo_windows.h"

#include <cstdint>

namespace ixo_client {

// What the hook asks of the coordinator (the first of its slots).
class KeyboardHookHost {
 public:
  virtual ~KeyboardHookHost() = default;
  // The root of the focused window when it is a shell window's, else null.
  virtual HWND FocusedShellHwnd() = 0;
};

class IxoKeyboardHookAccess {
 public:
  virtual ~IxoKeyboardHookAccess() = default;
  // Replaces an earlier hook; true when a WH_KEYBOARD hook is installed.
  virtual bool Install(KeyboardHookHost* host) = 0;
  // A click came between: a pending Alt tap no longer opens the menu.
  virtual void CancelAltTap() = 0;
  // True when the key was an accelerator the hook ran.
  virtual bool OnEngineKey(int32_t virtual_key, bool ctrl, bool shift, bool alt) = 0;
};

// Installs no hook and knows no accelerators; keeps its host.
class IxoStandInKeyboardHook final : public IxoKeyboardHookAccess {
 public:
  bool Install(KeyboardHookHost* host) override {
    host_ = host;
    return false;
  }
  KeyboardHookHost* host() const { return host_; }
  void CancelAltTap() override {}
  bool OnEngineKey(int32_t, bool, bool, bool) override { return false; }

 private:
  KeyboardHookHost* host_ = nullptr;
};

}  // namespace ixo_client
