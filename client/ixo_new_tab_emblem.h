// The product emblem of the empty page and its incognito variant as 192 x 192
// coverage masks (0 transparent, 255 covered), stored run-length coded and
// expanded once per process on first use. Any thread; the masks live until
// the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ixo_windows.h"

namespace ixo_client {

struct EmblemMask {
  int32_t width = 0;
  int32_t height = 0;
  const uint8_t* pixels = nullptr;  // width x height bytes, rows from the top
};

// (count, value) pairs; a trailing single byte is ignored. The result holds
// exactly 192 x 192 bytes: cut, or filled up with transparent pixels.
std::vector<uint8_t> ExpandRunLengthMask(const uint8_t* bytes, size_t length);

// The new-tab page draws them above its search box.
const EmblemMask& NewTabEmblemMask();
const EmblemMask& NewTabIncognitoEmblemMask();

// `mask` scaled to `box` (a square) in `colour`, blended over what is there.
void PaintEmblemMask(HDC dc, const RECT& box, const EmblemMask& mask, COLORREF colour);

}  // namespace ixo_client
