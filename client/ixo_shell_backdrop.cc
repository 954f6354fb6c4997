/*
 * Rewrites painted chrome pixels in memory so that the flat background colour gives way to a
 * gradient, grain and, when translucent, alpha. A pixel equal to the background colour is taken as
 * bare and becomes the tint; a different one is treated as ink and blended by
 * OverlayColorForTinted. ComposeShellBackdrop runs one BackdropPass, whose Card and Opaque routes
 * work out row colours first and then walk the paint rectangle. ComposeFloatingSidebarImage has
 * its own loop for the separate sidebar image. IxoShellBackBuffer owns a DIB and the DC it is
 * selected into.
 */
#include "ixo_shell_backdrop.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ixo_overlay_color.h"
#include "ixo_shapes.h"

namespace ixo_client {
namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// COLORREF (0x00BBGGRR) to the buffer's 0x00RRGGBB.
uint32_t Px(COLORREF c) {
  return (static_cast<uint32_t>(GetRValue(c)) << 16) |
         (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }
bool Inside(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Coverage of the circle inscribed in `a` at pixel (x, y); 0 outside `a`.
double AvatarCoverage(const RECT& a, int x, int y) {
  if (!Inside(a, x, y)) return 0;
  const double radius = std::min(a.right - a.left, a.bottom - a.top) / 2.0;
  const double d =
      std::hypot(x + 0.5 - (a.left + a.right) / 2.0, y + 0.5 - (a.top + a.bottom) / 2.0);
  // The edge fades over one pixel, measured from pixel centres: with radius 16, a distance of 15.5
  // gives 1, 16 gives 0.5 and 16.5 gives 0.
  return std::clamp(radius + 0.5 - d, 0.0, 1.0);
}

// References to the input and its layout are kept, so both must outlive the pass; the layout
// pointer must not be null.
class BackdropPass {
 public:
  BackdropPass(uint32_t* bits, int width, int height, const BackdropInput& in)
      : bits_(bits), w_(width), h_(height), in_(in), l_(*in.layout),
        k_(Px(in.palette.background)), r_(MulDiv(8, in.dpi, 96)) {
    y0_ = 0;
    y1_ = h_;
    x0_ = 0;
    x1_ = w_;
    if (!Empty(in.paintRect)) {
      y0_ = std::clamp<int>(in.paintRect.top, 0, h_);
      y1_ = std::clamp<int>(in.paintRect.bottom, 0, h_);
      x0_ = std::clamp<int>(in.paintRect.left, 0, w_);
      x1_ = std::clamp<int>(in.paintRect.right, 0, w_);
    }
  }

  // Fills one colour per buffer row, indexed by y, including rows outside the paint range. The
  // gradient runs over the full height: with 101 rows, row 50 samples 0.5 and row 100 samples 1. A
  // single row divides by 1 rather than 0.
  void Rows(bool translucent) {
    rows_.resize(h_);
    const bool flat = IsFlatPalette(in_.palette);
    const uint32_t base = in_.palette.dark ? 0x000000u : 0xFFFFFFu;
    const double divisor = std::max(1, h_ - 1);
    for (int y = 0; y < h_; ++y) {
      const uint32_t c =
          Px(flat ? in_.palette.background : in_.palette.BackgroundAt(y / divisor));
      rows_[y] = translucent ? OverlayColorFor(c, base) : (c | kOpaque);
    }
  }

  void Opaque() {
    Rows(false);
    const int right = std::min({w_, static_cast<int>(l_.content.left), x1_});
    Side(right);
  }

  // The translucent route. Each row is covered in two spans: the sidebar up to `split`, then the
  // rest, where content, corners, overlay and margin are tested in that order and the first match
  // decides the pixel.
  void Card(bool tinted) {
    Rows(true);
    if (tinted) TintColours();
    const int split =
        in_.sidebarFloats ? 0 : std::min(w_, static_cast<int>(l_.content.left));
    const int sideRight = std::min(split, x1_);
    const bool margin = l_.pageMargin >= 1;
    const RECT& hd = l_.contentHeader;
    const RECT& bar = l_.bookmarksBar;
    const RECT& c = l_.content;
    const bool leftCorner = !Empty(hd) && hd.left >= 1 && (margin || !in_.sidebarFloats);
    const bool rightCorner = !Empty(hd) && margin;
    const int from = std::max(split, x0_);
    uint32_t grain[128];
    for (int y = y0_; y < y1_; ++y) {
      uint32_t* row = bits_ + static_cast<size_t>(y) * w_;
      RowGrain(rows_[y], y, grain);
      SideRow(y, sideRight, grain);
      // The overlay of this row, over its span only.
      const uint32_t* overlay = nullptr;
      int overlayL = 0, overlayR = 0;
      if (tinted && y >= hd.top && y < hd.bottom && !Empty(hd)) {
        overlay = &header_;
        overlayL = hd.left;
        overlayR = hd.right;
      } else if (tinted && y >= bar.top && y < bar.bottom && !Empty(bar)) {
        overlay = &bar_;
        overlayL = bar.left;
        overlayR = bar.right;
      }
      const bool cornerRow = y >= hd.top && y < hd.top + r_ && y < hd.bottom;
      const bool paneRow = y >= l_.pane.top && y < l_.pane.bottom;
      const bool contentRow = y >= c.top && y < c.bottom;
      for (int x = from; x < x1_; ++x) {
        if (contentRow && x >= c.left && x < c.right) {
          // The engine's window shows through; a slide frame stays opaque.
          const int end = std::min<int>(c.right, x1_);
          if (in_.slideFrame) {
            for (int i = x; i < end; ++i) row[i] |= kOpaque;
          } else {
            // Colour goes to zero along with alpha, because in premultiplied pixels a colour left
            // behind would be added to what lies beneath.
            std::fill(row + x, row + end, 0u);
          }
          // The content run was handled at once, and the loop's own ++x then lands on `end`. For
          // content from 200 to 800 with x1_ at 500, x becomes 499 and the loop stops at 500.
          x = end - 1;
          continue;
        }
        uint32_t& p = row[x];
        const bool inOverlay = overlay && x >= overlayL && x < overlayR;
        if (cornerRow) {
          double corner = -1;
          if (leftCorner && x >= hd.left && x < hd.left + r_) {
            corner = CornerCoverage(x, y, hd.left + r_, hd.top + r_);
          } else if (rightCorner && x >= hd.right - r_ && x < hd.right) {
            corner = CornerCoverage(x, y, hd.right - r_, hd.top + r_);
          }
          if (corner >= 0) {
            // Coverage becomes the least alpha for ink, so ink stays solid inside the arc and may
            // thin out beyond it: 0.5 gives 128, 1 gives 255.
            p = Retint(p, inOverlay ? *overlay : grain[x & 127],
                       static_cast<int>(corner * 255 + 0.5));
            continue;
          }
        }
        if (inOverlay) {
          p = Retint(p, *overlay, 0);
        } else if (margin && !(paneRow && x >= l_.pane.left && x < l_.pane.right) &&
                   !(in_.sidebarFloats && Inside(l_.titleBand, x, y))) {
          p = Retint(p, grain[x & 127], 0);
        } else {
          // Pixels that take no tint keep their colour and only gain alpha, which GDI drawing
          // commonly leaves at 0.
          p |= kOpaque;
        }
      }
    }
  }

  // Every pixel of the buffer made opaque: a slide frame with nothing behind.
  void AllOpaque() {
    for (size_t i = 0, n = static_cast<size_t>(w_) * h_; i < n; ++i) bits_[i] |= kOpaque;
  }

 private:
  uint32_t Retint(uint32_t p, uint32_t t, int minimum) {
    const uint32_t rgb = p & 0xFFFFFFu;
    if (rgb == k_) return t;
    return Tinted(rgb, t, minimum);
  }
  // Flat fills repeat one pixel over long runs: the last answer is kept.
  uint32_t Tinted(uint32_t rgb, uint32_t t, int minimum) {
    if (rgb != memoRgb_ || t != memoTint_ || minimum != memoMinimum_) {
      memoRgb_ = rgb;
      memoTint_ = t;
      memoMinimum_ = minimum;
      memoOut_ = OverlayColorForTinted(rgb, k_, t, minimum);
    }
    return memoOut_;
  }
  double CornerCoverage(int x, int y, int cx, int cy) const {
    const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
    return std::clamp(r_ + 0.5 - d, 0.0, 1.0);
  }
  // Minimum alpha keeping the avatar and (performance layout) the address
  // field opaque inside their shapes.
  int MinimumAlpha(int x, int y) const {
    double m = AvatarCoverage(in_.avatarRect, x, y);
    const RECT& f = l_.urlField;
    if (l_.mode == kIxoShellLayoutPerformance && Inside(f, x, y)) {
      m = std::max(m, RoundRectCoverage(x + 0.5 - f.left, y + 0.5 - f.top, f.right - f.left,
                                        f.bottom - f.top, r_, 15));
    }
    return static_cast<int>(m * 255 + 0.5);
  }
  // The row colour with grain for each x & 127 of row y.
  void RowGrain(uint32_t colour, int y, uint32_t out[128]) {
    if (!(in_.palette.noise > 0)) {
      std::fill(out, out + 128, colour);
      return;
    }
    if (!grainReady_) {
      // The table depends only on the palette's noise, so it is built once per pass. With noise
      // 0.5, intensity 200 gives 28 of 255.
      for (int n = 0; n < 256; ++n) {
        grainK_[n] = static_cast<int>(in_.palette.noise * n * 0.28 + 0.5);
      }
      grainReady_ = true;
    }
    // The pattern repeats every 128 pixels both ways, so row 130 uses noise row 2 and callers
    // index the result with x & 127.
    const uint32_t* noise = NoiseTexture() + (y & 127) * 128;
    const uint32_t alpha = colour >> 24;
    const uint32_t c0 = colour & 0xFF, c8 = (colour >> 8) & 0xFF, c16 = (colour >> 16) & 0xFF;
    for (int x = 0; x < 128; ++x) {
      const uint32_t word = noise[x];
      const uint32_t k = static_cast<uint32_t>(grainK_[word >> 24]);
      if (k < 1) {
        out[x] = colour;
        continue;
      }
      // Grain mixes towards white or black by k / 255. White is `alpha` rather than 255 here, as
      // the colour is premultiplied and a channel must not exceed its alpha. With k = 51, alpha
      // 255 and channel 100, lightening gives 131 and darkening 80.
      const uint32_t w = ((word >> 23) & 1) ? k * alpha : 0;
      out[x] = (colour & 0xFF000000u) | (((w + (255 - k) * c16 + 127) / 255) << 16) |
               (((w + (255 - k) * c8 + 127) / 255) << 8) | ((w + (255 - k) * c0 + 127) / 255);
    }
  }
  // The sidebar side: every pixel re-tinted onto its row colour with grain.
  void Side(int right) {
    uint32_t grain[128];
    for (int y = y0_; y < y1_; ++y) {
      RowGrain(rows_[y], y, grain);
      SideRow(y, right, grain);
    }
  }
  void SideRow(int y, int right, const uint32_t grain[128]) {
    uint32_t* row = bits_ + static_cast<size_t>(y) * w_;
    const bool shapes = !Empty(in_.avatarRect) || l_.mode == kIxoShellLayoutPerformance;
    for (int x = x0_; x < right; ++x) {
      const uint32_t t = grain[x & 127];
      const uint32_t rgb = row[x] & 0xFFFFFFu;
      if (rgb == k_) {
        row[x] = t;
      } else {
        row[x] = Tinted(rgb, t, shapes ? MinimumAlpha(x, y) : 0);
      }
    }
  }
  void TintColours() {
    const COLORREF base = in_.palette.dark ? 0x000000 : 0xFFFFFF;
    // The page colour counts for at least 85 of 255: an amount of 0.2 gives 51 and is raised, 0.5
    // gives 128.
    const int v = std::max(85, static_cast<int>(std::lround(255 * in_.pageAmount)));
    IxoPalette page = in_.palette;
    if (in_.chromePageColor) PaletteOnBackground(&page, in_.palette, *in_.chromePageColor);
    header_ = OverlayColorWithFloor(page.surface, base, v, in_.floorAlpha);
    bar_ = in_.barPageColor ? OverlayColorWithFloor(*in_.barPageColor, base, v, in_.floorAlpha)
                            : OverlayColorFor(Px(in_.palette.background), Px(base));
  }
  uint32_t* bits_;
  int w_, h_;
  const BackdropInput& in_;
  const IxoShellLayout& l_;
  uint32_t k_;
  int r_;
  int x0_, x1_, y0_, y1_;
  std::vector<uint32_t> rows_;
  uint32_t header_ = 0;
  uint32_t bar_ = 0;
  int grainK_[256] = {};
  bool grainReady_ = false;
  // Callers pass an rgb of 24 bits, so this start value cannot match and the first Tinted call
  // computes its answer.
  uint32_t memoRgb_ = 0xFFFFFFFFu;
  uint32_t memoTint_ = 0;
  int memoMinimum_ = -1;
  uint32_t memoOut_ = 0;
};

}  // namespace

bool IsFlatPalette(const IxoPalette& palette) {
  return palette.stopCount < 2 && !(palette.noise > 0);
}

// The arithmetic of BackdropPass::RowGrain for a single pixel. The alpha byte passes through, and
// lightening is scaled by it, so a pixel with alpha 0 cannot be lightened.
uint32_t ApplyGrain(uint32_t c, double grain, int x, int y) {
  if (!(grain > 0)) return c;
  const NoisePair n = LookupPairTable(x, y);
  const int k = static_cast<int>(grain * n.intensity * 0.28 + 0.5);
  if (k < 1) return c;
  const uint32_t alpha = c >> 24;
  const uint32_t w = n.lighten ? k * alpha : 0;
  uint32_t out = c & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t ch = (c >> shift) & 0xFF;
    out |= ((w + (255 - k) * ch + 127) / 255) << shift;
  }
  return out;
}

uint32_t OverlayColorWithFloor(COLORREF target, COLORREF base, int amount, int floorAlpha) {
  const int sum = GetRValue(base) + GetGValue(base) + GetBValue(base);
  int f = std::clamp(floorAlpha, 0, 255);
  if (sum < 384 && f < 205) f = 204;
  const int c = std::clamp(amount, 0, 255);
  // Amount moves the minimum from the floor towards 255. Floor 128 and amount 85 give 128 + 42 =
  // 170 on a light base; on a dark one the floor is first raised to 204, giving 204 + 17 = 221.
  const int minimum = f + c * (255 - f) / 255;
  // A fully transparent tint leaves OverlayColorForTinted's alpha as computed.
  return OverlayColorForTinted(Px(target), Px(base), 0, minimum);
}

void ComposeShellBackdrop(uint32_t* bits, int width, int height, const BackdropInput& in) {
  if (!bits || width < 1 || height < 1 || !in.layout) return;
  const bool flat = IsFlatPalette(in.palette);
  if (flat && !in.translucent) return;
  // GDI may still hold batched drawing; touching the bits before it is flushed could miss chrome
  // just painted.
  GdiFlush();
  BackdropPass pass(bits, width, height, in);
  if (in.slideFrame) {
    if (!in.translucent) return;
    if (in.headerTinted) {
      pass.Card(true);
    } else if (in.layout->pageMargin == 0) {
      pass.AllOpaque();
    } else {
      pass.Card(false);
    }
    return;
  }
  if (in.translucent) {
    pass.Card(in.headerTinted);
  } else {
    pass.Opaque();
  }
}

void ComposeFloatingSidebarImage(uint32_t* bits, int width, int height, int clientWidth,
                                 const IxoPalette& palette, bool translucent, int floorAlpha,
                                 const RECT& avatar) {
  if (!bits || width < 1 || height < 1) return;
  if (!(palette.stopCount > 1 || palette.noise > 0 || translucent)) return;
  GdiFlush();
  int f = std::clamp(floorAlpha, 0, 255);
  if (palette.dark && f < 205) f = 204;
  const uint32_t base = Px(palette.popupBackground);
  const uint32_t k = Px(palette.background);
  const int right = std::min(width, clientWidth);
  const double divisor = std::max(1, height - 1);
  for (int y = 0; y < height; ++y) {
    uint32_t c = Px(palette.BackgroundAt(y / divisor));
    if (translucent) {
      uint32_t mixed = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t a = (c >> shift) & 0xFF, b = (base >> shift) & 0xFF;
        // Gradient and panel colour are mixed by f into a solid colour, not into alpha: with f =
        // 128, channels 200 and 100 give 150.
        mixed |= ((a * f + b * (255 - f) + 127) / 255) << shift;
      }
      c = mixed;
    }
    // Set before ApplyGrain, whose lightening is weighted by alpha and would vanish at 0.
    c |= kOpaque;
    uint32_t* row = bits + static_cast<size_t>(y) * width;
    for (int x = 0; x < right; ++x) {
      const uint32_t t = ApplyGrain(c, palette.noise, x, y);
      const uint32_t rgb = row[x] & 0xFFFFFFu;
      if (rgb == k) {
        row[x] = t;
        continue;
      }
      const int minimum = static_cast<int>(AvatarCoverage(avatar, x, y) * 255 + 0.5);
      row[x] = OverlayColorForTinted(rgb, k, t, minimum);
    }
  }
}

IxoShellBackBuffer::~IxoShellBackBuffer() { Release(); }

void IxoShellBackBuffer::Release() {
  if (dc_) {
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first. Members
    // are cleared afterwards, so a repeated call finds nothing left to free.
    if (previous_) SelectObject(dc_, previous_);
    DeleteDC(dc_);
  }
  if (bitmap_) DeleteObject(bitmap_);
  dc_ = nullptr;
  bitmap_ = nullptr;
  previous_ = nullptr;
  bits_ = nullptr;
  width_ = height_ = 0;
}

// Returns the existing DC while the size is unchanged, so earlier pixels survive. A new size frees
// the old DC and bits before building, so pointers taken earlier become invalid, and a failure
// leaves no buffer at all.
HDC IxoShellBackBuffer::Ensure(HDC reference, int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  if (dc_ && width == width_ && height == height_) return dc_;
  Release();
  HBITMAP bitmap = CreateTopDownDib(width, height, &bits_);
  if (!bitmap) return nullptr;
  HDC dc = CreateCompatibleDC(reference);
  if (!dc) {
    DeleteObject(bitmap);
    bits_ = nullptr;
    return nullptr;
  }
  bitmap_ = bitmap;
  dc_ = dc;
  previous_ = SelectObject(dc_, bitmap_);
  width_ = width;
  height_ = height;
  return dc_;
}

}  // namespace ixo_client
