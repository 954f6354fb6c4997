// The profile card's texture set: foil relief, grain multipliers and the two
// seal planes of one texture, ornament and size, built from the renderers of
// ixo_card_patterns and kept as PNG files in a cache directory. Builds run on
// the card's worker threads (the export builds on the UI thread). A build
// never fails on cache trouble; it falls back to rendering.
#pragma once

#include "ixo_card_patterns.h"
#include "ixo_profile_card_style.h"

#include "ixo_windows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct IWICImagingFactory;

namespace ixo_client {

// Immutable once built; shared between the worker, the card and its export.
struct CardTextureSet {
  int32_t width = 0;
  int32_t height = 0;
  CardPixels foil;
  CardPixels grain;
  std::vector<uint8_t> sealShade;
  std::vector<uint8_t> sealShine;
  // Left, top, right, bottom; right and bottom exclusive; all 0 when empty.
  int32_t sealBounds[4] = {0, 0, 0, 0};
};

// Null only for a size that CardTextureSizeAllowed refuses.
std::shared_ptr<const CardTextureSet> BuildCardTextures(IWICImagingFactory* factory,
                                                        const std::wstring& cache_directory,
                                                        const ProfileCardStyle& style, int width,
                                                        int height);

// A 32-bit BGRA buffer of width x height written as a PNG file in place.
[[nodiscard]] bool WritePngFile(IWICImagingFactory* factory, const std::wstring& path,
                                const uint8_t* pixels, int width, int height);
// The same buffer as the bytes of a PNG file, for a caller that stores them.
[[nodiscard]] bool EncodePng(IWICImagingFactory* factory, const uint8_t* pixels, int width,
                             int height, std::string* bytes);

// Reads directory\file_name when it decodes to exactly width x height, else
// renders and (re)writes it. Empty only when the renderer refuses the size.
CardPixels LoadOrRenderTexture(IWICImagingFactory* factory, const std::wstring& cache_directory,
                               const std::wstring& file_name, int width, int height,
                               CardRenderer renderer);

// Grain multiplier byte of one premultiplied channel under `alpha`.
uint8_t GrainMultiplier(uint8_t alpha, uint8_t channel);

// The three cache file names of a style and size.
std::wstring FoilCacheFileName(const ProfileCardStyle& style, int width, int height);
std::wstring GrainCacheFileName(int width, int height);
std::wstring SealCacheFileName(const ProfileCardStyle& style, int width, int height);

}  // namespace ixo_client
