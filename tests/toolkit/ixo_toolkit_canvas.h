// A white 32-bit top-down memory DIB to paint into and read pixels back from,
// and a bare layered popup for what pushes pixels to a window.
#pragma once

#include "ixo_shapes.h"

#include <algorithm>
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
  // Bounding box of the pixels that are not white; right == -1 when there is none.
  RECT InkBounds() const {
    RECT r{width_, height_, -1, -1};
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (Rgb(x, y) != 0xFFFFFF) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    return r;
  }

 private:
  int width_;
  int height_;
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* pixels_ = nullptr;
};

// A hidden WS_EX_LAYERED popup of a class that only calls DefWindowProc at
// (0, 0); the caller destroys it.
inline HWND CreateLayeredPopup(const wchar_t* className, int width, int height) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = className;
  RegisterClassW(&wc);
  return CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, className, L"", WS_POPUP, 0, 0, width,
                         height, nullptr, nullptr, wc.hInstance, nullptr);
}

}  // namespace ixo_test
