// Copying 32-bit pixel answers of the engine (favicons, previews) into owned
// bytes. Any thread; no state. Sizes are checked before anything is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ixo_framework.h"

namespace ixo_client {

// Larger answers are refused rather than copied: no engine icon or preview
// comes near this edge, and it keeps width x height x 4 far from overflow.
inline constexpr int32_t kMaxEnginePixelEdge = 8192;

// width x height x 4 in size_t, or 0 when a dimension is not positive or above
// the cap.
size_t EnginePixelByteCount(int32_t width, int32_t height);

// Replaces *out with the pixels and answers true; false (and *out untouched)
// for null pixels or a size EnginePixelByteCount refuses.
[[nodiscard]] bool CopyEnginePixels(const void* pixels, int32_t width, int32_t height,
                                    std::vector<uint8_t>* out);

// The tab's favicon as base64 of its 32-bit pixels with the engine's size; ""
// with 0 x 0 when the engine has none, reports a size the copy refuses, or
// the framework is null.
void TabFaviconBase64(ixo_framework::IxoFramework* framework, ixo_framework::WindowId window,
                      ixo_framework::TabId tab, std::string* favicon, int32_t* width,
                      int32_t* height);

}  // namespace ixo_client
