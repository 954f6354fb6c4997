// A white 32-bit top-down memory DIB to paint into and read pixels back from.
#pragma once

#include "ixo_shapes.h"

#include <cstdint>

namespace ixo_test {

class Canvas {
 public:
  Canvas(int width, int height, uint32_t fill = 0x00FFFFFF) : width_(width), height_(height) {
    bitmap_ = ixo_client::CreateTopDownDib(width, height, &pixels_);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_);
    Fill(fill);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  void Fill(uint32_t value) {
    GdiFlush();
    for (int i = 0; i < width_ * height_; ++i) pixels_[i] = value;
  }
  HDC dc() const { return dc_; }
  uint32_t* pixels() const { return pixels_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The pixel as 0x00RRGGBB (DIB byte order), alpha dropped.
  uint32_t Rgb(int x, int y) const {
    GdiFlush();
    return pixels_[y * width_ + x] & 0x00FFFFFF;
  }
  // Coverage of black painted over white: 255 - the red byte.
  int Coverage(int x, int y) const { return 255 - static_cast<int>((Rgb(x, y) >> 16) & 0xFF); }

 private:
  int width_;
  int height_;
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* pixels_ = nullptr;
};

}  // namespace ixo_test
