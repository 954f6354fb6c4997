// Memory DIBs, layouts and palettes for the chrome and backdrop tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ixo_shapes.h"
#include "ixo_shell_layout.h"
#include "ixo_space_theme.h"
#include "ixo_theme.h"

namespace ixo_client {

// A top-down 32-bit DIB selected into a memory DC.
class MemoryDib {
 public:
  MemoryDib(int width, int height) : width_(width), height_(height) {
    // The pixel memory belongs to the bitmap, so bits_ is valid only as long as this object lives.
    bitmap_ = CreateTopDownDib(width, height, &bits_);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_);
  }
  // The old bitmap goes back first, because GDI does not delete a bitmap that is still selected
  // into a DC.
  ~MemoryDib() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  // A copy would hold the same handles and delete them a second time.
  MemoryDib(const MemoryDib&) = delete;
  MemoryDib& operator=(const MemoryDib&) = delete;

  HDC dc() const { return dc_; }
  uint32_t* bits() const { return bits_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // GDI may batch drawing calls, so they are flushed before the memory is read directly. x and y
  // must lie inside the bitmap.
  uint32_t At(int x, int y) const {
    GdiFlush();
    return bits_[static_cast<size_t>(y) * width_ + x];
  }
  // The pixel as a COLORREF, alpha dropped.
  COLORREF Colour(int x, int y) const {
    // Red sits in bits 16 to 23 of the pixel but in the low byte of a COLORREF, so the channels
    // are taken apart and put together again.
    const uint32_t p = At(x, y);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  void Fill(COLORREF colour) {
    RECT all{0, 0, width_, height_};
    FillSolidRect(dc_, &all, colour);
    GdiFlush();
  }

 private:
  int width_, height_;
  uint32_t* bits_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

inline IxoShellLayout LayoutFor(int mode, int width, int height, bool bookmarks = false,
                                int margin = 0) {
  ShellLayoutInput in;
  in.layoutMode = mode;
  in.clientWidth = width;
  in.clientHeight = height;
  in.bookmarkBar = bookmarks;
  in.pageMargin = margin;
  return ShellLayoutCalculator{}(in);
}

struct NamedPalette {
  std::string name;
  IxoPalette palette;
};

inline IxoPalette ThemePalette(int appearance) {
  IxoPalette p;
  MakePalette(&p, FindTheme("pure"), appearance, 10);
  return p;
}

// A tinted Space palette with a three-stop gradient and grain.
inline IxoPalette TintedSpacePalette() {
  IxoPalette p;
  const SpaceTheme theme = SpaceTheme::FromPresetColor(RGB(40, 110, 200)).WithNoise(0.6);
  MakeSpacePalette(&p, FindTheme("pure"), 1, theme);
  // Guarantees a gradient for the tests that need one: if the theme gives fewer than two stops,
  // three are built around the background.
  if (p.stopCount < 2) {
    p.gradient[0] = p.background;
    p.gradient[1] = BlendRgb(0x000000, p.background, 30);
    p.gradient[2] = BlendRgb(0xFFFFFF, p.background, 60);
    p.stopCount = 3;
  }
  // Written as a negation so that a NaN is replaced as well as zero or a negative value.
  if (!(p.noise > 0)) p.noise = 0.6;
  return p;
}

// The order is fixed, as the parameterised tests pick a palette by its index. The list is rebuilt
// on each call, so callers get their own copies.
inline std::vector<NamedPalette> ThreePalettes() {
  return {{"light", ThemePalette(1)}, {"dark", ThemePalette(2)}, {"tinted", TintedSpacePalette()}};
}

// Integer division drops the half pixel: edges 0 and 9 give 4.
inline POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

}  // namespace ixo_client
