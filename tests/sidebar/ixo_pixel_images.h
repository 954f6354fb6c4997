// Small solid images and pixel reads for the drag picture tests.
#pragma once

#include <cstdint>
#include <cstring>

#include "ixo_drag_image.h"

namespace ixo_sidebar_test {

inline ixo_client::PixelImage Solid(int w, int h, uint32_t bgra) {
  ixo_client::PixelImage image;
  image.width = w;
  image.height = h;
  image.bytes.resize(static_cast<size_t>(w) * h * 4);
  for (int i = 0; i < w * h; ++i) std::memcpy(&image.bytes[i * 4], &bgra, 4);
  return image;
}

inline uint32_t At(const ixo_client::PixelImage& image, int x, int y) {
  uint32_t p;
  std::memcpy(&p, &image.bytes[(static_cast<size_t>(y) * image.width + x) * 4], 4);
  return p;
}

}  // namespace ixo_sidebar_test
