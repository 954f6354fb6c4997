/*
 * Copies the engine's 32-bit pixels into owned bytes behind one size check, which the favicon path
 * also relies on to reject null pixels or a bad size before it encodes them as Base64.
 */
#include "ixo_engine_pixels.h"

#include "ixo_encoding.h"

namespace ixo_client {

size_t EnginePixelByteCount(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || width > kMaxEnginePixelEdge || height > kMaxEnginePixelEdge) {
    return 0;
  }
  // At the cap, 8192 x 8192 x 4 is 268,435,456, which fits even a 32-bit size_t.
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

void TabFaviconBase64(ixo_framework::IxoFramework* framework, ixo_framework::WindowId window,
                      ixo_framework::TabId tab, std::string* favicon, int32_t* width,
                      int32_t* height) {
  // Cleared first, so each early return below leaves the empty answer.
  favicon->clear();
  *width = 0;
  *height = 0;
  if (!framework) return;
  int32_t w = 0, h = 0;
  const uint32_t* pixels = framework->GetTabFaviconPixels(window, tab, &w, &h);
  std::vector<uint8_t> bytes;
  if (!CopyEnginePixels(pixels, w, h, &bytes)) return;
  *favicon = Base64EncodeBytes(bytes);
  *width = w;
  *height = h;
}

}  // namespace ixo_client
