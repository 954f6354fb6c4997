// Reading a popup's outermost pixels off the screen, for popups that frame
// themselves in a colour where the system leaves them square: which edge
// pixels stray from that colour. For areas that link the client library.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"

namespace ixo_test {

// How far an edge pixel may lie from its frame's colour: the sum of the
// three channels' differences. Room for the capture's rounding, not for a
// fill or a page that merely resembles the frame.
inline constexpr int kEdgeTolerance = 24;

// A colour as the screen's pixels hold it (0x00RRGGBB).
inline uint32_t AsScreenPixel(COLORREF c) {
  return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) |
         GetBValue(c);
}

// The sum of the three channels' differences between a screen pixel
// (0x00RRGGBB) and a colour.
inline int PixelDistance(uint32_t pixel, COLORREF c) {
  return std::abs(static_cast<int>((pixel >> 16) & 0xFF) - GetRValue(c)) +
         std::abs(static_cast<int>((pixel >> 8) & 0xFF) - GetGValue(c)) +
         std::abs(static_cast<int>(pixel & 0xFF) - GetBValue(c));
}

// What the screen showed of an area when it was captured.
struct ScreenPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first

  // False when the capture does not hold the whole area.
  bool whole() const {
    return width > 0 && height > 0 && pixels.size() == static_cast<size_t>(width) * height;
  }
  // (x, y) from the area's top left, inside it.
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  int DistanceAt(int x, int y, COLORREF c) const { return PixelDistance(At(x, y), c); }
};

// What the screen shows of `area` (screen coordinates) now.
inline ScreenPicture CaptureScreenArea(const RECT& area) {
  ScreenPicture picture;
  picture.width = area.right - area.left;
  picture.height = area.bottom - area.top;
  picture.pixels = ScreenAreaPixels(area);
  return picture;
}

// The pixels of the picture's four outermost rows and columns further than
// kEdgeTolerance from `frame`, by edge and position ("top (3,0) (4,0)"),
// cut after a few lines' worth; empty when every one of them shows the
// frame, "no capture" when the picture is not whole.
inline std::string EdgePixelsOff(const ScreenPicture& picture, COLORREF frame) {
  if (!picture.whole()) return "no capture";
  const int w = picture.width;
  const int h = picture.height;
  const struct {
    const char* name;
    int x0, y0, dx, dy, n;
  } edges[] = {{"top", 0, 0, 1, 0, w},
               {"bottom", 0, h - 1, 1, 0, w},
               {"left", 0, 0, 0, 1, h},
               {"right", w - 1, 0, 0, 1, h}};
  std::string off;
  for (const auto& e : edges) {
    bool named = false;
    for (int i = 0; i < e.n; ++i) {
      const int x = e.x0 + i * e.dx;
      const int y = e.y0 + i * e.dy;
      if (picture.DistanceAt(x, y, frame) <= kEdgeTolerance) continue;
      if (off.size() >= 200) return off + " ...";
      if (!named) off += std::string(off.empty() ? "" : " ") + e.name;
      named = true;
      off += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    }
  }
  return off;
}

}  // namespace ixo_test
