// The shell window's short wait for the engine's image of the page a content
// slide moves to: polled on the window's 16 ms timer for at most five ticks,
// ended early by the engine's answer or a delivered image, then the slide
// starts (with the image, or without it). UI thread; owned by its shell
// window. Missing framework or ids end the wait at once.
#pragma once

#include "ixo_framework.h"
#include "ixo_windows.h"

#include <cstdint>

namespace ixo_client {

inline constexpr UINT_PTR kTimerSlideCapture = 1309;
inline constexpr UINT kSlideCapturePollMs = 16;
inline constexpr int kSlideCaptureMaxPolls = 4;

class IxoSlideCaptureWait {
 public:
  // The shell window's side of the wait.
  class Host {
   public:
    virtual bool SlideArmed() const = 0;
    virtual bool SlideStarted() const = 0;
    // The engine's answer that the capture is still outstanding
    // (IxoFramework::Op102); false without a framework.
    virtual bool CaptureOutstanding(ixo_framework::WindowId window, int tab, int requestId) = 0;
    virtual void SetSlideTimer() = 0;
    virtual void KillSlideTimer() = 0;
    // Hands the captured page to the slide (content rectangle of the layout).
    virtual void SetSlideCapture(const void* pixels, int width, int height) = 0;
    // Starts the slide, paints its first frame and hides the replaced browser.
    virtual void StartSlide() = 0;

   protected:
    ~Host() = default;
  };

  explicit IxoSlideCaptureWait(Host& host) : host_(host) {}

  // The slide was armed for the new page; takes the next request id.
  void Arm(ixo_framework::WindowId window, int tab);
  // WM_APP+25 and timer 1309 while polls remain.
  void Poll();
  // Timer 1309.
  void OnTimer();
  void StartWithoutCapture();
  // The engine's captured page; true when the request id is this wait's.
  bool OnCapture(int32_t requestId, const void* pixels, int width, int height);

  int request_id() const { return requestId_; }
  int polls() const { return polls_; }

 private:
  void End();

  Host& host_;  // Not owned; the shell window, outlives this.
  int requestId_ = 0;
  ixo_framework::WindowId window_ = 0;
  int tab_ = 0;
  int polls_ = 0;
};

}  // namespace ixo_client
