#include "ixo_content_slide.h"

#include <cmath>

#include "ixo_animator.h"

namespace ixo_client {

IxoContentSlide::IxoContentSlide(IxoContentSlideHost* host) : host_(host) {}

IxoContentSlide::~IxoContentSlide() {
  IxoAnimator::Current().Cancel(animationId_);
  animationId_ = 0;
  Free();
}

void IxoContentSlide::Free() {
  const auto drop = [](HDC& dc, HGDIOBJ& previous, HBITMAP& bitmap) {
    if (dc) {
      if (previous) SelectObject(dc, previous);
      DeleteDC(dc);
    }
    if (bitmap) DeleteObject(bitmap);
    dc = nullptr;
    previous = nullptr;
    bitmap = nullptr;
  };
  drop(oldDc_, oldPrevious_, oldBitmap_);
  drop(frameDc_, framePrevious_, frameBitmap_);
  drop(incomingDc_, incomingPrevious_, incomingBitmap_);
  incomingWidth_ = incomingHeight_ = 0;
  incomingRect_ = RECT{};
  running_ = false;
  distance_ = offset_ = 0;
  progress_ = 0.0;
}

void IxoContentSlide::Arm(HBITMAP old_content, int width, int height, bool forward) {
  Cancel();
  const HWND window = host_ ? host_->AnimationWindow() : nullptr;
  if (!old_content) return;
  if (!window || width <= 0 || height <= 0) {
    DeleteObject(old_content);
    return;
  }
  HDC screen = GetDC(nullptr);
  oldDc_ = CreateCompatibleDC(screen);
  frameDc_ = CreateCompatibleDC(screen);
  frameBitmap_ = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  oldBitmap_ = old_content;
  if (!oldDc_ || !frameDc_ || !frameBitmap_) {
    Free();
    return;
  }
  oldPrevious_ = SelectObject(oldDc_, oldBitmap_);
  framePrevious_ = SelectObject(frameDc_, frameBitmap_);
  width_ = width;
  height_ = height;
  forward_ = forward;
  distance_ = offset_ = forward ? width : -width;
}

void IxoContentSlide::Start() {
  if (!oldBitmap_ || running_) return;
  running_ = true;
  progress_ = 0.0;
  // The slide paints itself at every step: nothing is left to invalidate.
  animationId_ = IxoAnimator::Current().Start(
      host_ ? host_->AnimationWindow() : nullptr, kDurationMs, kEaseInOut,
      [this](double eased, RECT*) { Step(eased); }, [this] { Finished(); });
}

void IxoContentSlide::Step(double eased) {
  progress_ = eased;
  const double x = (1 - eased) * distance_;
  offset_ = static_cast<int>(x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5));
  if (host_) host_->RepaintSlide();
}

void IxoContentSlide::Finished() {
  animationId_ = 0;
  Free();
  if (host_) host_->SlideEnded();
}

void IxoContentSlide::Cancel() {
  if (!oldBitmap_) return;
  IxoAnimator::Current().Cancel(animationId_);
  animationId_ = 0;
  Free();
  if (host_) host_->SlideEnded();
}

void IxoContentSlide::SetIncomingImage(const void* pixels, int width, int height,
                                       const RECT& destination) {
  if (!oldBitmap_ || !pixels || width <= 0 || height <= 0) return;
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  if (!incomingDc_) incomingDc_ = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  if (!bitmap || !incomingDc_) {
    if (bitmap) DeleteObject(bitmap);
    return;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBits(incomingDc_, bitmap, 0, static_cast<UINT>(height), pixels, &info, DIB_RGB_COLORS);
  HGDIOBJ previous = SelectObject(incomingDc_, bitmap);
  if (incomingBitmap_) {
    DeleteObject(incomingBitmap_);
  } else {
    incomingPrevious_ = previous;
  }
  incomingBitmap_ = bitmap;
  incomingWidth_ = width;
  incomingHeight_ = height;
  incomingRect_ = destination;
}

void IxoContentSlide::DrawIncomingImage() {
  if (!oldBitmap_ || !incomingBitmap_) return;
  const int w = incomingRect_.right - incomingRect_.left;
  const int h = incomingRect_.bottom - incomingRect_.top;
  if (w <= 0 || h <= 0) return;
  if (w == incomingWidth_ && h == incomingHeight_) {
    BitBlt(frameDc_, incomingRect_.left, incomingRect_.top, w, h, incomingDc_, 0, 0, SRCCOPY);
    return;
  }
  SetStretchBltMode(frameDc_, HALFTONE);
  SetBrushOrgEx(frameDc_, 0, 0, nullptr);
  StretchBlt(frameDc_, incomingRect_.left, incomingRect_.top, w, h, incomingDc_, 0, 0,
             incomingWidth_, incomingHeight_, SRCCOPY);
}

void IxoContentSlide::Paint(HDC dc) const {
  if (!oldBitmap_ || !dc) return;
  BitBlt(dc, offset_, 0, width_, height_, frameDc_, 0, 0, SRCCOPY);
  BitBlt(dc, offset_ - distance_, 0, width_, height_, oldDc_, 0, 0, SRCCOPY);
}

}  // namespace ixo_client
