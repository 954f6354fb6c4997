// Window effects: the reveal veil (a still picture over a window for 48 ms
// while its content is swapped), flicker-free EDIT painting with a placeholder
// hint, and the acrylic blur-behind backdrop. User-interface thread, except the
// veil's timer-queue callback, which only posts to the veil window.
#pragma once

#include "ixo_layer_window.h"
#include "ixo_window.h"

#include <cstdint>

namespace ixo_client {

class IxoRevealVeil final : public IxoWindow {
 public:
  IxoRevealVeil() = default;
  ~IxoRevealVeil() override;

  void Cover(HWND target, const RECT& screenRect, bool fromWindowDc);
  void Lift();

  // A layered window: Cover pushes its still picture once.
  void Paint(HDC, const RECT&) override {}
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnTimerFired(UINT_PTR id) override;

  HWND target() const { return target_; }
  bool timer_queue_armed() const { return queueTimer_ != nullptr; }
  const WindowTimer& timer() const { return timer_; }

  static UINT LiftMessage();
  // Milliseconds since boot; tests replace it.
  static void SetTickSourceForTesting(uint64_t (*now)());
  // Runs on the timer thread at the start of the queue-timer callback.
  static void SetQueueCallbackHookForTesting(void (*hook)());

 private:
  static void CALLBACK QueueTimerProc(void* context, BOOLEAN fired);
  // Waits for a running callback when the window is about to go away.
  void DeleteQueueTimer(bool wait);

  HWND target_ = nullptr;
  WindowTimer timer_;
  HANDLE queueTimer_ = nullptr;
  uint64_t shownAt_ = 0;
};

// Paints an EDIT control through a cached canvas; false lets editProc paint.
// The cache holds a canvas made with new; free it with ReleaseEditCanvas.
bool PaintEditWithPlaceholder(HWND edit, WNDPROC editProc, COLORREF background,
                              DibCanvas** cache, const wchar_t* placeholder,
                              COLORREF placeholderColour);
void ReleaseEditCanvas(DibCanvas** cache);
bool IsEditRepaintMessage(UINT message, WPARAM wParam);

bool SetAcrylicBackdrop(HWND window, bool enable, bool dark);
bool AcrylicSupported();
bool IsWindows11Build();
int WindowsBuildNumber();

}  // namespace ixo_client
