// The shell window's side of the content slide: the wait for the engine's
// image of the page it moves to (timer 1309 and the engine's answer), and
// the slide's host, which paints its frames and ends the switch it covered.
// Owned by its shell window, which outlives it; UI thread.
#pragma once

#include <cstdint>
#include <functional>

#include "ixo_browser_host_delegate.h"
#include "ixo_slide_capture_wait.h"

namespace ixo_client {

class IxoShellWindow;

// The largest page image side the slide takes from the engine.
inline constexpr int kMaxSlideCaptureSide = 8192;

class IxoShellSlideWaitHost final : public IxoSlideCaptureWait::Host,
                                    public IxoContentSlideHost {
 public:
  // (window, tab, request id) -> the capture is still outstanding.
  using Probe = std::function<bool(int64_t, int, int)>;

  explicit IxoShellSlideWaitHost(IxoShellWindow& shell) : shell_(shell) {}

  bool SlideArmed() const override;
  bool SlideStarted() const override;
  bool CaptureOutstanding(ixo_framework::WindowId window, int tab, int requestId) override;
  void SetSlideTimer() override;
  void KillSlideTimer() override;
  void SetSlideCapture(const void* pixels, int width, int height) override;
  void StartSlide() override;

  HWND AnimationWindow() override;
  void RepaintSlide() override;
  void SlideEnded() override;

  // Replaces the engine's answer (tests).
  void set_probe(Probe probe) { probe_ = std::move(probe); }
  // Tests deliver the poll ticks themselves; no window timer is set then.
  void set_manual_ticks(bool manual) { manual_ticks_ = manual; }
  int capture_width() const { return captureWidth_; }
  int capture_height() const { return captureHeight_; }

 private:
  IxoShellWindow& shell_;
  Probe probe_;
  bool manual_ticks_ = false;
  int captureWidth_ = 0;
  int captureHeight_ = 0;
};

}  // namespace ixo_client
