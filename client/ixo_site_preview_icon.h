// The image icon of a Notion page in a site-preview card, decoded from its
// file bytes into premultiplied BGRA of `size` x `size` pixels, rows top-down.
// Empty when the bytes do not decode. UI thread; COM must be set up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ixo_client {

std::vector<uint8_t> DecodeSitePreviewIcon(const std::string& bytes, int size);

}  // namespace ixo_client
