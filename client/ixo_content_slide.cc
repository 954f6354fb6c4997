#include "ixo_content_slide.h"

#include <algorithm>
#include <cmath>

namespace ixo_client {

double SlideEase(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
}

IxoContentSlide::IxoContentSlide(std::function<int64_t()> now) : now_(std::move(now)) {
  if (!now_) now_ = [] { return static_cast<int64_t>(GetTickCount64()); };
}

IxoContentSlide::~IxoContentSlide() { Release(); }

void IxoContentSlide::Release() {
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
  Release();
  if (!old_content) return;
  if (width <= 0 || height <= 0) {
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
    Release();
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
  started_ = now_();
  progress_ = 0.0;
}

bool IxoContentSlide::Tick() {
  if (!running_) return !oldBitmap_;
  const int64_t elapsed = std::max<int64_t>(0, now_() - started_);
  const double e = SlideEase(static_cast<double>(elapsed) / kDurationMs);
  progress_ = e;
  const double x = (1 - e) * distance_;
  offset_ = static_cast<int>(x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5));
  if (elapsed < kDurationMs) return false;
  Release();
  return true;
}

void IxoContentSlide::Cancel() { Release(); }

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
