/*
 * Keeps the time of a slide without drawing it: Arm takes the bitmap, Start stamps the clock, and
 * each Step turns the elapsed time into progress until 200 ms have passed. Start does nothing
 * unless Arm came first. The last Step and Cancel both reset the state before they report the end,
 * so the host finds the slide idle in that callback.
 */
#include "ixo_stand_in_content_slide.h"

#include <algorithm>

namespace ixo_client {

IxoStandInContentSlide::IxoStandInContentSlide(IxoContentSlideHost* host,
                                               std::function<int64_t()> now)
    : host_(host), now_(std::move(now)) {
  if (!now_) now_ = [] { return static_cast<int64_t>(GetTickCount64()); };
}

IxoStandInContentSlide::~IxoStandInContentSlide() { Reset(); }

void IxoStandInContentSlide::Reset() {
  if (image_) DeleteObject(image_);
  image_ = nullptr;
  armed_ = false;
  running_ = false;
  progress_ = 0.0;
}

void IxoStandInContentSlide::Arm(HBITMAP old_content, int width, int height, bool forward) {
  Cancel();
  // The bitmap belongs to the slide from the call on, so a refused size still deletes it.
  if (!old_content || width <= 0 || height <= 0) {
    if (old_content) DeleteObject(old_content);
    return;
  }
  image_ = old_content;
  forward_ = forward;
  armed_ = true;
}

void IxoStandInContentSlide::Start() {
  if (!armed_) return;
  armed_ = false;
  running_ = true;
  started_ = now_();
  progress_ = 0.0;
}

void IxoStandInContentSlide::Step() {
  if (!running_) return;
  // A clock that went back counts as 0; 50 ms gives progress 0.25, and 250 ms is held at 1.0.
  const int64_t elapsed = std::max<int64_t>(0, now_() - started_);
  progress_ = std::min(1.0, static_cast<double>(elapsed) / kDurationMs);
  if (host_) host_->RepaintSlide();
  if (elapsed < kDurationMs) return;
  Reset();
  if (host_) host_->SlideEnded();
}

void IxoStandInContentSlide::Cancel() {
  if (!armed_ && !running_) return;
  Reset();
  if (host_) host_->SlideEnded();
}

}  // namespace ixo_client
