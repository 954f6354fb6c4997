// ModalLoopScope: brackets every nested modal loop on the user-interface thread.
// It counts open scopes per root-owner window family, holds the thread's frame
// clock so animation ticks keep arriving, and reports begin/end to the engine's
// framework object once SetModalFramework handed it over. UI thread only.
#pragma once

#include "ixo_windows.h"

namespace ixo_framework {
class IxoFramework;
}

namespace ixo_client {

// Called once by the coordinator right after it keeps the framework; never reset.
void SetModalFramework(ixo_framework::IxoFramework* framework);

class ModalLoopScope {
 public:
  explicit ModalLoopScope(HWND window);
  ~ModalLoopScope();
  ModalLoopScope(const ModalLoopScope&) = delete;
  ModalLoopScope& operator=(const ModalLoopScope&) = delete;

  static ModalLoopScope ForActiveWindow() { return ModalLoopScope(GetActiveWindow()); }

 private:
  ixo_framework::IxoFramework* framework_ = nullptr;  // Not owned; lives for the process.
};

// Open scopes of the window's family plus those opened without a window.
int IsInModalLoop(HWND window);
int ModalLoopDepth();

}  // namespace ixo_client
