// Procedural textures of the profile card: the six foil reliefs, the grain
// noise and the five seal ornaments, each rendered with GDI+ into a fresh
// width x height x 4 byte buffer (blue, green, red, alpha; rows top-down).
// Any thread, once GDI+ runs. Sizes outside CardTextureSizeAllowed give an
// empty buffer; nothing logs.
#pragma once

#include "ixo_windows.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ixo_client {

using CardPixels = std::vector<uint8_t>;
using CardRenderer = CardPixels (*)(int width, int height);

// Positive sides of at most 8192 pixels, at most 16 Mi pixels in all and no
// taller than four widths: a bad size never asks for gigabytes, and since the
// patterns are laid out in card widths a sliver would draw without end.
bool CardTextureSizeAllowed(int width, int height);

// The minimal standard generator that the brushed and stardust patterns and
// the grain noise draw from.
class MinStdRandom {
 public:
  explicit MinStdRandom(uint32_t seed) : state_(seed) {}
  uint32_t NextState() {
    state_ = static_cast<uint32_t>(static_cast<uint64_t>(state_) * 16807u % 2147483647u);
    return state_;
  }
  double NextUnit() { return (NextState() - 1.0) / 2147483646.0; }

 private:
  uint32_t state_;
};

// A premultiplied GDI+ bitmap laid over a zeroed width x height x 4 buffer,
// with the drawing settings every card layer shares. Flushed when it goes,
// before the buffer is read.
class CardCanvas {
 public:
  CardCanvas(std::vector<uint8_t>* pixels, int width, int height)
      : bitmap_(width, height, width * 4, PixelFormat32bppPARGB, pixels->data()),
        graphics_(&bitmap_) {
    graphics_.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    graphics_.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    graphics_.SetCompositingQuality(Gdiplus::CompositingQualityHighQuality);
  }
  ~CardCanvas() { graphics_.Flush(Gdiplus::FlushIntentionSync); }
  CardCanvas(const CardCanvas&) = delete;
  CardCanvas& operator=(const CardCanvas&) = delete;
  Gdiplus::Graphics& g() { return graphics_; }

 private:
  Gdiplus::Bitmap bitmap_;
  Gdiplus::Graphics graphics_;
};

// The smallest box around the pixels added, right and bottom exclusive,
// stored as four zeros when none was added.
class PixelBounds {
 public:
  PixelBounds(int width, int height) : left_(width), top_(height) {}
  void Add(int x, int y) {
    left_ = std::min(left_, x);
    top_ = std::min(top_, y);
    right_ = std::max(right_, x + 1);
    bottom_ = std::max(bottom_, y + 1);
  }
  void StoreTo(int32_t out[4]) const {
    const bool any = left_ < right_ && top_ < bottom_;
    out[0] = any ? left_ : 0;
    out[1] = any ? top_ : 0;
    out[2] = any ? right_ : 0;
    out[3] = any ? bottom_ : 0;
  }

 private:
  int left_, top_, right_ = 0, bottom_ = 0;
};

CardPixels RenderFoilTexture(int kind, int width, int height);
// Premultiplied colour noise, tiled seamlessly.
CardPixels RenderGrainTexture(int width, int height);
// Blue = coverage of the wide stroke, green = of the thin offset stroke.
CardPixels RenderSealTexture(int kind, int line_set, int width, int height);
CardPixels BlankTexture(int width, int height);
// The 360 x 360 noise tile before scaling, non-premultiplied BGRA.
CardPixels GrainNoiseTile();

// Indexed by CardTexture and CardOrnament.
extern const CardRenderer FoilRenderers[6];
extern const CardRenderer SealRenderers[6];

}  // namespace ixo_client
