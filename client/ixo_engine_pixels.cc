#include "ixo_engine_pixels.h"

namespace ixo_client {

size_t EnginePixelByteCount(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || width > kMaxEnginePixelEdge || height > kMaxEnginePixelEdge) {
    return 0;
  }
  return static_cast<size_t>(width) * static_cast<size_t>(height) * 4u;
}

bool CopyEnginePixels(const void* pixels, int32_t width, int32_t height,
                      std::vector<uint8_t>* out) {
  const size_t bytes = EnginePixelByteCount(width, height);
  if (!pixels || !out || bytes == 0) return false;
  const uint8_t* begin = static_cast<const uint8_t*>(pixels);
  out->assign(begin, begin + bytes);
  return true;
}

}  // namespace ixo_client
