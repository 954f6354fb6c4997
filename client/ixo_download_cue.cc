// The downloads button's glyph and bar: while a cue runs the arrow drops out
// of the tray as a new one drops in and the tray bounces; a thin pill under
// the glyph shows the running downloads' progress.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ixo_download_items.h"
#include "ixo_frame_style.h"
#include "ixo_glyph_masks.h"
#include "ixo_shapes.h"

namespace ixo_client {
namespace {

constexpr int kMask = 48;
constexpr int kLastArrowRow = 30;

// y of the cubic easing (y1 = 0, y2 = 1) where x(t) = p, by 40 bisections.
double EaseY(double p, double x1, double x2) {
  double lo = 0, hi = 1, m = 0;
  for (int i = 0; i < 40; ++i) {
    m = (lo + hi) / 2;
    const double u = 1 - m;
    const double x = 3 * u * u * m * x1 + 3 * u * m * m * x2 + m * m * m;
    if (x < p) {
      lo = m;
    } else {
      hi = m;
    }
  }
  const double u = 1 - m;
  return 3 * u * m * m + m * m * m;
}

// Bilinear sample of the glyph, zero outside the columns and the rows
// [first, last].
double Sample(const CoverageMask& g, double y, double x, int first, int last) {
  const int y0 = static_cast<int>(std::floor(y)), x0 = static_cast<int>(std::floor(x));
  const double fy = y - y0, fx = x - x0;
  auto at = [&](int r, int c) -> double {
    if (r < first || r > last || c < 0 || c >= kMask || r >= g.height || c >= g.width) return 0;
    return g.pixels[r * g.width + c];
  };
  return (at(y0, x0) * (1 - fx) + at(y0, x0 + 1) * fx) * (1 - fy) +
         (at(y0 + 1, x0) * (1 - fx) + at(y0 + 1, x0 + 1) * fx) * fy;
}

bool CueRunning(double cueTime) { return cueTime >= 0 && cueTime < 1; }

}  // namespace

std::vector<uint8_t> DownloadCueMask(double cueTime) {
  std::vector<uint8_t> out(kMask * kMask, 0);
  const CoverageMask* glyph = DownloadGlyphMask();
  if (!glyph) return out;
  const double f = 113 + 30 * cueTime;
  const double slide = 28.75 * EaseY(std::clamp((f - 113) / 27, 0.0, 1.0), 0.4, 0.19);
  double k = 1;
  if (f >= 119 && f < 127) {
    k = 1 + 0.23 * EaseY(std::clamp((f - 119) * 0.125, 0.0, 1.0), 0.001, 0.25);
  } else if (f >= 127 && f < 140) {
    k = 1.23 - 0.23 * EaseY(std::clamp((f - 127) / 13, 0.0, 1.0), 0.001, 0.25);
  }
  for (int r = 0; r < kMask; ++r) {
    const double rc = r + 0.5;
    for (int c = 0; c < kMask; ++c) {
      const double cc = c + 0.5;
      double a = 0;
      if (rc >= 9.06 && rc <= 38.94) {
        // The arrow coming in from above and the one leaving downward.
        a = std::max(Sample(*glyph, rc - slide + 28.75 - 0.5, c, 0, kLastArrowRow),
                     Sample(*glyph, rc - slide - 0.5, c, 0, kLastArrowRow));
      }
      const double b = Sample(*glyph, (rc - 38.2) / k + 38.2 - 0.5, (cc - 24) / k + 24 - 0.5,
                              kLastArrowRow + 1, kMask - 1);
      out[r * kMask + c] = static_cast<uint8_t>(std::clamp(std::max(a, b) + 0.5, 0.0, 255.0));
    }
  }
  return out;
}

void DrawDownloadCue(const DownloadCueState& state, HDC dc, const RECT& rect, COLORREF icon,
                     COLORREF bar, COLORREF barBackground, int dpi) {
  const int s = rect.right - rect.left;
  if (s < 1) return;
  const CoverageMask* glyph = DownloadGlyphMask();
  if (glyph) {
    std::vector<uint8_t> animated;
    CoverageMask shown = *glyph;
    if (CueRunning(state.cueTime)) {
      animated = DownloadCueMask(state.cueTime);
      shown = CoverageMask{kMask, kMask, animated.data()};
    }
    const std::vector<uint8_t> pixels = ScaleGlyphMask(shown, icon, s);
    BlendPixels(dc, &rect, pixels.data(), s, s);
  }
  if (!(state.barOpacity > 0)) return;
  auto atLeast2 = [](int v) { return v < 2 ? 1 : v; };
  const int w = atLeast2((14 * dpi + 48) / 96);
  const int h = atLeast2((2 * dpi + 48) / 96);
  const int m = atLeast2((dpi + 48) / 96);
  const int left = (rect.left + rect.right - w) / 2;
  const int bottom = rect.bottom - m;
  const RECT track{left, bottom - h, left + w, bottom};
  const int alpha = static_cast<int>(std::round(std::clamp(state.barOpacity, 0.0, 1.0) * 255));
  FillPill(dc, &track, BlendColor(bar, barBackground, alpha * 20 / 100));
  const int v = state.progress > 1   ? w
                : state.progress < 0 ? 0
                                     : static_cast<int>(std::round(state.progress * w));
  if (v >= 1) {
    // A small progress still shows a round dot as wide as the bar is high.
    const RECT fill{left, track.top, left + std::max(h, v), bottom};
    FillPill(dc, &fill, BlendColor(bar, barBackground, alpha));
  }
}

std::string DownloadCueStateJson(const DownloadCueState& state) {
  char text[192];
  std::snprintf(text, sizeof(text),
                "{\"active\":%s,\"progress\":%.3f,\"cues\":%d,\"cueRunning\":%s,"
                "\"barOpacity\":%.2f}",
                state.active ? "true" : "false", state.progress, state.cues,
                CueRunning(state.cueTime) ? "true" : "false", state.barOpacity);
  return text;
}

}  // namespace ixo_client
