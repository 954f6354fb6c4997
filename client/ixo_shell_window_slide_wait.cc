// The content slide between two Spaces waits a few timer ticks for the
// engine's image of the incoming page, then starts with it or without it.
#include "ixo_shell_window.h"

#include <dwmapi.h>

#include "ixo_content_slide.h"
#include "ixo_engine_window_cache.h"
#include "ixo_shell_slide_wait_host.h"

namespace ixo_client {

bool IxoShellSlideWaitHost::SlideArmed() const {
  return shell_.slide_ && shell_.slide_->armed();
}

bool IxoShellSlideWaitHost::SlideStarted() const {
  return shell_.slide_ && shell_.slide_->running();
}

bool IxoShellSlideWaitHost::CaptureOutstanding(ixo_framework::WindowId window, int tab,
                                               int requestId) {
  if (probe_) return probe_(window, tab, requestId);
  ixo_framework::IxoFramework* framework = shell_.params_.framework;
  return framework && framework->Op102(window, tab, requestId);
}

void IxoShellSlideWaitHost::SetSlideTimer() {
  if (!manual_ticks_ && shell_.window_handle()) {
    SetTimer(shell_.hwnd_, kTimerSlideCapture, kSlideCapturePollMs, nullptr);
  }
}

void IxoShellSlideWaitHost::KillSlideTimer() {
  if (shell_.window_handle()) KillTimer(shell_.hwnd_, kTimerSlideCapture);
}

void IxoShellSlideWaitHost::SetSlideCapture(const void* pixels, int width, int height) {
  // The engine's sizes decide how much is read from its buffer: a page is
  // never larger than a window, so larger claims are refused unread.
  if (!pixels || width <= 0 || height <= 0 || width > kMaxSlideCaptureSide ||
      height > kMaxSlideCaptureSide) {
    return;
  }
  captureWidth_ = width;
  captureHeight_ = height;
  // The new page goes where the page will be in the incoming frame.
  auto* slide = dynamic_cast<IxoContentSlide*>(shell_.slide_.get());
  if (!slide || !shell_.window_handle()) return;
  IxoShellLayout layout;
  shell_.ComputeLayout(&layout, false);
  slide->SetIncomingImage(pixels, width, height, layout.content);
  slide->DrawIncomingImage();
}

void IxoShellSlideWaitHost::StartSlide() {
  if (!shell_.slide_ || !shell_.slide_->armed() || !shell_.window_handle()) return;
  shell_.slide_->Start();
  // A paint still due composes the incoming frame the steps move.
  UpdateWindow(shell_.hwnd_);
  shell_.PaintSlideFrameNow();
  // The frames show where the old page was; its window would cover them.
  HWND outgoing = shell_.slide_old_browser_;
  if (outgoing && outgoing != shell_.host_.presented_handle() && IsWindow(outgoing) &&
      IsWindowVisible(outgoing)) {
    DwmFlush();
    ShowWindow(outgoing, SW_HIDE);
  }
}

HWND IxoShellSlideWaitHost::AnimationWindow() { return shell_.window_handle(); }

void IxoShellSlideWaitHost::RepaintSlide() {
  if (shell_.closing_ || shell_.destroying_ || !shell_.window_handle()) return;
  shell_.PaintSlideFrameNow();
}

void IxoShellSlideWaitHost::SlideEnded() {
  if (shell_.closing_ || shell_.destroying_ || !shell_.window_handle()) return;
  KillSlideTimer();
  shell_.FinishSpaceSlide();
}

void IxoShellWindow::OnSlidePoll() { slide_wait_->Poll(); }

// The engine's answers of slot 35 are the slide's page captures.
bool IxoShellWindow::OnWindowData(int32_t id, const void* data, int32_t a, int32_t b) {
  return OnSlideCapture(id, data, a, b);
}

bool IxoShellWindow::OnSlideCapture(int32_t request_id, const void* pixels, int width,
                                    int height) {
  return slide_wait_->OnCapture(request_id, pixels, width, height);
}

}  // namespace ixo_client
