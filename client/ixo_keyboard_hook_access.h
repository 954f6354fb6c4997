// The keyboard accelerator hook as the coordinator reaches it. UI thread.
#pragma once

#include <cstdint>

namespace ixo_client {

class IxoKeyboardHookAccess {
 public:
  virtual ~IxoKeyboardHookAccess() = default;
  // Replaces an earlier hook; true when a WH_KEYBOARD hook is installed.
  virtual bool Install() = 0;
  // A click came between: a pending Alt tap no longer opens the menu.
  virtual void CancelAltTap() = 0;
  // True when the key was an accelerator the hook ran.
  virtual bool OnEngineKey(int32_t virtual_key, bool ctrl, bool shift, bool alt) = 0;
};

// Installs no hook and knows no accelerators.
class IxoStandInKeyboardHook final : public IxoKeyboardHookAccess {
 public:
  bool Install() override { return false; }
  void CancelAltTap() override {}
  bool OnEngineKey(int32_t, bool, bool, bool) override { return false; }
};

}  // namespace ixo_client
