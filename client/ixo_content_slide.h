// The content area's slide between two Spaces: the old content's picture
// moves out to one side while the new frame moves in from the other, over
// 200 ms eased in and out on the thread's animator. Owned by its shell
// window, which arms it, paints the incoming frame into it and starts it;
// each step and the end are reported to the shell's slide host. UI thread;
// GDI failures leave it idle with nothing held.
#pragma once

#include "ixo_browser_host_delegate.h"

namespace ixo_client {

class IxoContentSlide final : public IxoContentSlideAccess {
 public:
  static constexpr int kDurationMs = 200;

  // `host` is not owned and outlives the slide.
  explicit IxoContentSlide(IxoContentSlideHost* host);
  ~IxoContentSlide() override;
  IxoContentSlide(const IxoContentSlide&) = delete;
  IxoContentSlide& operator=(const IxoContentSlide&) = delete;

  // Ends a slide in progress; always takes the picture.
  void Arm(HBITMAP old_content, int width, int height, bool forward) override;
  void Start() override;
  void Cancel() override;
  bool armed() const override { return oldBitmap_ != nullptr && !running_; }
  bool running() const override { return running_; }
  double progress() const override { return progress_; }

  // The incoming frame the shell paints into; null while idle.
  HDC FrameDC() const { return oldBitmap_ ? frameDc_ : nullptr; }
  // The new page's pixels (32-bit top-down BGRA), placed at `destination`
  // in the frame by DrawIncomingImage.
  void SetIncomingImage(const void* pixels, int width, int height, const RECT& destination);
  void DrawIncomingImage();
  // The frame at the current offset and the old picture beside it.
  void Paint(HDC dc) const;

  bool forward() const { return forward_; }
  int offset() const { return offset_; }
  int distance() const { return distance_; }

 private:
  void Free();
  void Step(double eased);
  void Finished();

  IxoContentSlideHost* host_;
  HBITMAP oldBitmap_ = nullptr;
  HDC oldDc_ = nullptr;
  HGDIOBJ oldPrevious_ = nullptr;
  HBITMAP frameBitmap_ = nullptr;
  HDC frameDc_ = nullptr;
  HGDIOBJ framePrevious_ = nullptr;
  HBITMAP incomingBitmap_ = nullptr;
  HDC incomingDc_ = nullptr;
  HGDIOBJ incomingPrevious_ = nullptr;
  int incomingWidth_ = 0;
  int incomingHeight_ = 0;
  RECT incomingRect_{};
  int width_ = 0;
  int height_ = 0;
  int distance_ = 0;
  int offset_ = 0;
  bool running_ = false;
  bool forward_ = true;
  int animationId_ = 0;
  double progress_ = 0.0;
};

}  // namespace ixo_client
