#include "ixo_slide_capture_wait.h"

namespace ixo_client {
namespace {

// Request ids are unique across the process's windows: a capture offered to
// every window is taken by one.
int NextSlideRequestId() {
  static int next = 0;
  return ++next;
}

}  // namespace

void IxoSlideCaptureWait::Arm(ixo_framework::WindowId window, int tab) {
  window_ = window;
  tab_ = tab;
  requestId_ = NextSlideRequestId();
  polls_ = 0;
}

void IxoSlideCaptureWait::End() {
  host_.KillSlideTimer();
  if (host_.SlideArmed() && !host_.SlideStarted()) host_.StartSlide();
}

void IxoSlideCaptureWait::Poll() {
  if (!host_.SlideArmed() || host_.SlideStarted()) return;
  if (window_ > 0 && tab_ > 0 && host_.CaptureOutstanding(window_, tab_, requestId_)) {
    // Still outstanding: keep polling.
    if (polls_ == 0) host_.SetSlideTimer();
    ++polls_;
    return;
  }
  End();
}

void IxoSlideCaptureWait::OnTimer() {
  if (polls_ > kSlideCaptureMaxPolls) {
    StartWithoutCapture();
    return;
  }
  Poll();
}

void IxoSlideCaptureWait::StartWithoutCapture() { End(); }

bool IxoSlideCaptureWait::OnCapture(int32_t requestId, const void* pixels, int width,
                                    int height) {
  if (requestId == 0 || requestId != requestId_) return false;
  if (host_.SlideArmed() && !host_.SlideStarted() && pixels && width > 0 && height > 0) {
    host_.SetSlideCapture(pixels, width, height);
    End();
  }
  return true;
}

}  // namespace ixo_client
