/*
 * Builds the pixels of a profile card in two stages. BuildCardLayers caches what depends on size,
 * style and text, and RenderCardFrame combines those layers with textures and a motion state into
 * a finished frame. For that it asks ComposeCardFace for a flat face, then copies it straight in
 * or warps it through a perspective quad. Positions are design units on a card 292 wide,
 * multiplied by the layer scale to reach pixels. Pixels are blue, green, red, alpha bytes; ink,
 * shadow, face and frame are premultiplied by alpha, while colour ramps hold straight colour.
 */
#include "ixo_card_composition.h"

#include "ixo_fonts.h"
#include "ixo_i18n.h"
#include "ixo_row_bands.h"
#include "ixo_shapes.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"

#include <algorithm>
#include <cmath>

namespace ixo_client {
namespace {

using Gdiplus::REAL;

constexpr double kDesignWidth = 292.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

// Products of two bytes over 255, rounded to nearest, also for negatives.
inline int Div255(int x) { return x >= 0 ? (x + 127) / 255 : (x - 127) / 255; }
// Moves a towards b by k/255, so k = 0 gives a and k = 255 gives b. Mix(100, 200, 199) adds
// Div255(19900) = 78 and returns 178.
inline int Mix(int a, int b, int k) { return a + Div255((b - a) * k); }
// Source-over for one premultiplied channel: s already contains its alpha, so just the destination
// is scaled. It serves the alpha channel too, and the min absorbs a rounding excess.
inline int Over(int d, int s, int sa) { return std::min(255, s + Div255(d * (255 - sa))); }
inline int ClampByte(int v) { return std::clamp(v, 0, 255); }
// Channel 0 is blue, 1 green, 2 red and 3 alpha, matching both the packing in BuildColorRamp and
// the byte order of the pixel buffers.
inline uint8_t ChannelOf(uint32_t packed, int channel) {
  return static_cast<uint8_t>(packed >> (8 * channel));
}

// Takes colours written as 0xRRGGBB and makes them opaque stops. COLORREF keeps red in the low
// byte, so passing one here would swap red and blue; StopsOf handles those.
std::vector<ColorStop> Stops(std::initializer_list<std::pair<double, uint32_t>> list) {
  std::vector<ColorStop> stops;
  for (const auto& [position, rgb] : list) {
    stops.push_back({position, static_cast<int>((rgb >> 16) & 0xFF),
                     static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF), 1.0});
  }
  return stops;
}

std::vector<ColorStop> StopsOf(std::initializer_list<std::pair<double, COLORREF>> list) {
  std::vector<ColorStop> stops;
  for (const auto& [position, colour] : list) {
    stops.push_back({position, GetRValue(colour), GetGValue(colour), GetBValue(colour), 1.0});
  }
  return stops;
}

// Wraps the 256 entries in a struct so that a ramp can be returned by value and held in a static.
struct RampTable {
  uint32_t entries[256];
};

RampTable RampOf(const std::vector<ColorStop>& stops) {
  RampTable table{};
  BuildColorRamp(stops, table.entries);
  return table;
}

// The alpha of this ramp is the local strength of the glare: a white peak at 0.39, a dark blue
// tint around 0.66, and nothing beyond 0.85. For entry 80 the position is 0.3137, which lies 49%
// of the way from 0.24 to 0.39, so its alpha is 67.
const RampTable& GlareRamp() {
  static const RampTable table = RampOf({{0.1, 255, 255, 255, 0},
                                         {0.24, 255, 255, 255, 0},
                                         {0.39, 255, 255, 255, 136 / 255.0},
                                         {0.49, 255, 255, 255, 17 / 255.0},
                                         {0.66, 0x19, 0x22, 0x4D, 74 / 255.0},
                                         {0.85, 0, 0, 0, 0}});
  return table;
}

const RampTable& SealShadeRamp() {
  static const RampTable table = RampOf(
      Stops({{0, 0x25303D}, {0.38, 0x151E29}, {0.56, 0x56616D}, {0.78, 0x1C2734}, {1, 0x455260}}));
  return table;
}

// Both variants are built on the first call whichever ornament is asked for. Ornaments 0 and 1
// share the first, higher ones the second, which differs in its darker outer stops.
const RampTable& SealShineRamp(CardOrnament ornament) {
  static const RampTable curls = RampOf(Stops({{0, 0x707B87},
                                               {0.3, 0x8795A2},
                                               {0.42, 0xD3EDF7},
                                               {0.49, 0xFFFFFF},
                                               {0.54, 0xFFFFFF},
                                               {0.63, 0xB6D1DF},
                                               {0.76, 0x768391},
                                               {1, 0x929DAA}}));
  static const RampTable lines = RampOf(Stops({{0, 0x596572},
                                               {0.3, 0x6F7E8C},
                                               {0.42, 0xD3EDF7},
                                               {0.49, 0xFFFFFF},
                                               {0.54, 0xFFFFFF},
                                               {0.63, 0xB6D1DF},
                                               {0.76, 0x5E6C7B},
                                               {1, 0x788695}}));
  return ornament <= 1 ? curls : lines;
}

const RampTable& FoilRampTable() {
  static const RampTable table = RampOf(FoilRamp());
  return table;
}

// Palette 0 has its own seven-stop metallic ramp; other palettes derive three stops from
// PaletteColors, with colour1 in the middle.
std::vector<ColorStop> BackgroundStops(CardPalette palette) {
  if (palette == 0) {
    return Stops({{0, 0x898E95},
                  {0.22, 0xD0D3D7},
                  {0.36, 0xF1F2F3},
                  {0.5, 0xB2B7BE},
                  {0.68, 0xDADDDF},
                  {0.86, 0x9299A2},
                  {1, 0xE0E3E6}});
  }
  const CardPaletteColors c = PaletteColors(palette);
  return StopsOf({{0, c.colour2}, {0.43, c.colour1}, {1, c.colour3}});
}

// Follows the same palette split as BackgroundStops. For the other palettes the ramp begins and
// ends on colour2, so both sides of the sheen band clamp to the same colour.
std::vector<ColorStop> SheenStops(CardPalette palette) {
  if (palette == 0) {
    return Stops({{0, 0x929BA9},
                  {0.25, 0xEBEDEF},
                  {0.45, 0xBBC2C9},
                  {0.58, 0xF5F5F4},
                  {0.78, 0xA8A5AD},
                  {1, 0xCDD4D8}});
  }
  const CardPaletteColors c = PaletteColors(palette);
  return StopsOf({{0, c.colour2}, {0.4, c.colour1}, {0.76, c.colour3}, {1, c.colour2}});
}

// A linear gradient over the card at angle theta (0 up, 90 right), its box
// k times the card and shifted by the tilt. Evaluated at pixel centres: the
// position is linear in the column, so a row costs one multiply-add a pixel.
class GradientIndex {
 public:
  // px and py are the tilt. A box with k = 1 has no slack, so tilt cannot move it; a larger box
  // slides against the tilt. With k = 2 the centre is at 146 for px = 0 and at 43.8 for px = 1.
  GradientIndex(double theta_degrees, double k, double px, double py, double design_height,
                double scale)
      : sin_(std::sin(theta_degrees * kDegree)), cos_(std::cos(theta_degrees * kDegree)),
        scale_(scale) {
    const double n = design_height;
    cx_ = k * kDesignWidth / 2 + (kDesignWidth - k * kDesignWidth) * (0.5 + 0.35 * px);
    cy_ = k * n / 2 + (n - k * n) * (0.5 + 0.35 * py);
    // Projecting the box onto the gradient direction makes positions 0 and 1 fall on opposite
    // corners, whatever the angle.
    double length = std::fabs(sin_) * k * kDesignWidth + std::fabs(cos_) * k * n;
    if (length <= 0) length = 1;
    inverse_length_ = 1 / length;
    // The step is the change of the scaled position per pixel column, so it carries the same
    // factor 255 as RowStart. The two must change together.
    step_ = sin_ * inverse_length_ / scale_ * 255;
  }
  // The scaled position (t x 255 + 0.5) at column 0 of pixel row y.
  double RowStart(int y) const {
    const double dx = 0.5 / scale_;
    const double dy = (y + 0.5) / scale_;
    return (((dx - cx_) * sin_ - (dy - cy_) * cos_) * inverse_length_ + 0.5) * 255 + 0.5;
  }
  double step() const { return step_; }
  // Truncation rounds to nearest because RowStart has already added 0.5. The negated test also
  // sends NaN to entry 0, and positions outside the ramp hold its end colours.
  static int Index(double scaled) {
    if (!(scaled > 0)) return 0;
    if (scaled >= 255) return 255;
    return static_cast<int>(scaled);
  }
  int At(int x, int y) const { return Index(RowStart(y) + step_ * x); }

 private:
  double sin_, cos_, scale_;
  double cx_ = 0, cy_ = 0, inverse_length_ = 1, step_ = 0;
};

// A cast truncates towards zero, so negative fractions need one less: -0.5 casts to 0 and becomes
// -1. The value must fit in an int.
inline int FastFloor(double v) {
  const int i = static_cast<int>(v);
  return v < i ? i - 1 : i;
}

// The product emblem: a drop with a notch at its foot, in a 960 x 960 box.
void AddEmblem(Gdiplus::GraphicsPath* path) {
  auto p = [](double x, double y) {
    return Gdiplus::PointF(static_cast<REAL>(x), static_cast<REAL>(y));
  };
  // The outline runs clockwise from the tip and is mirror-symmetric about x = 480, so a control
  // point changed on one side needs its partner changed to 960 - x.
  path->StartFigure();
  path->AddBezier(p(480, 38.2222), p(560, 150), p(680, 260), p(760, 380));
  path->AddBezier(p(760, 380), p(820, 470), p(853.333, 560), p(853.333, 640));
  path->AddBezier(p(853.333, 640), p(853.333, 720), p(830, 790), p(780, 840));
  path->AddBezier(p(780, 840), p(730, 890), p(650, 921.778), p(560, 921.778));
  path->AddLine(p(560, 921.778), p(480, 800));
  path->AddLine(p(480, 800), p(400, 921.778));
  path->AddBezier(p(400, 921.778), p(310, 921.778), p(230, 890), p(180, 840));
  path->AddBezier(p(180, 840), p(130, 790), p(106.667, 720), p(106.667, 640));
  path->AddBezier(p(106.667, 640), p(106.667, 560), p(140, 470), p(200, 380));
  path->AddBezier(p(200, 380), p(280, 260), p(400, 150), p(480, 38.2222));
  path->CloseFigure();
}

// Renders one line of text with GDI as white on black, reads the result as a coverage mask, and
// blends the colour into frontInk. Position and size are in design units; the left edge is fixed
// at 23.36. If a font, bitmap or device context cannot be created, the text is left out and the
// layer stays as it was.
void DrawCardText(CardLayers* layers, const std::string& text, const wchar_t* family, int weight,
                  double size, double top, double box_width, double line_height, double opacity,
                  COLORREF colour) {
  if (text.empty()) return;
  LOGFONTW font_spec{};
  // A negative height asks GDI for the character height rather than the cell height. The lower
  // limit of 1 matters because 0 would select a default size.
  font_spec.lfHeight = -std::max(1L, std::lround(size * layers->scale));
  font_spec.lfWeight = weight;
  font_spec.lfCharSet = DEFAULT_CHARSET;
  // Greyscale antialiasing gives the three colour bytes the same value, so a single one can stand
  // for coverage. ClearType would give them different values.
  font_spec.lfQuality = ANTIALIASED_QUALITY;
  // Copying at most 31 characters into the zeroed struct keeps the last element as the terminator.
  wcsncpy(font_spec.lfFaceName, family, 31);
  HFONT font = CreateFontIndirectW(&font_spec);
  if (!font) return;
  const int w = static_cast<int>(std::lround(box_width * layers->scale));
  // The box is 30% taller than the line height, which leaves room below for glyph parts that would
  // otherwise be clipped.
  const int h = static_cast<int>(std::lround(line_height * layers->scale * 1.3));
  if (w < 1 || h < 1) {
    DeleteObject(font);
    return;
  }
  uint32_t* bits = nullptr;
  HBITMAP bitmap = CreateTopDownDib(w, h, &bits);
  HDC dc = bitmap ? CreateCompatibleDC(nullptr) : nullptr;
  if (!dc) {
    if (bitmap) DeleteObject(bitmap);
    DeleteObject(font);
    return;
  }
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  HGDIOBJ old_font = SelectObject(dc, font);
  std::fill_n(bits, static_cast<size_t>(w) * h, 0u);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  RECT box{0, 0, w, h};
  const std::wstring wide = Utf8ToWide(text);
  IxoDrawText(dc, wide.c_str(), static_cast<int>(wide.size()), &box,
              DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  // GDI may batch drawing calls, so they must be flushed before the bitmap memory is read
  // directly.
  GdiFlush();
  const uint8_t* coverage = reinterpret_cast<const uint8_t*>(bits);
  const int x0 = static_cast<int>(std::lround(23.36 * layers->scale));
  const int y0 = static_cast<int>(std::lround(top * layers->scale));
  const int channel[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
  for (int y = 0; y < h; ++y) {
    const int ty = y0 + y;
    if (ty < 0 || ty >= layers->height) continue;
    for (int x = 0; x < w; ++x) {
      const int tx = x0 + x;
      if (tx < 0 || tx >= layers->width) continue;
      // Reads the green byte as coverage. The alpha byte is no use here, since GDI text output
      // does not maintain it.
      const int a = static_cast<int>(std::lround(coverage[(y * w + x) * 4 + 1] * opacity));
      if (a <= 0) continue;
      uint8_t* d = &layers->frontInk[(static_cast<size_t>(ty) * layers->width + tx) * 4];
      // Premultiplied source-over: the old ink keeps 255 - a of itself and the colour enters
      // scaled by a. Later calls therefore lie on top of earlier ones.
      for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(Div255(d[c] * (255 - a)) + Div255(a * channel[c]));
      d[3] = static_cast<uint8_t>(a + Div255((255 - a) * d[3]));
    }
  }
  // The original objects go back into the device context first, because GDI does not delete a
  // bitmap or font properly while it is selected.
  SelectObject(dc, old_font);
  SelectObject(dc, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DeleteObject(font);
}

// Draws the GDI+ parts: emblem coverage for the foil pass, then emblem, separator and border into
// the front ink, and the border alone into the back ink. The buffers must already have their full
// size.
void DrawVectorLayers(CardLayers* layers, double design_height) {
  const int w = layers->width;
  const int h = layers->height;
  const double scale = layers->scale;
  Gdiplus::GraphicsPath emblem;
  AddEmblem(&emblem);
  Gdiplus::Matrix place;
  // With prepend order the scale added last acts on the points first, and the translation then
  // works in pixels. The 960-unit emblem box becomes about 40.2 design units wide.
  place.Translate(static_cast<REAL>(18.895612 * scale),
                  static_cast<REAL>(0.06 * design_height * scale), Gdiplus::MatrixOrderPrepend);
  place.Scale(static_cast<REAL>(0.04185333333333333 * scale),
              static_cast<REAL>(0.04185333333333333 * scale), Gdiplus::MatrixOrderPrepend);
  emblem.Transform(&place);
  {
    // Filling in white on a transparent scratch buffer makes the alpha byte the antialiased
    // coverage of the emblem. The canvas scope ends before that buffer is read.
    std::vector<uint8_t> white(static_cast<size_t>(w) * h * 4, 0);
    {
      CardCanvas canvas(&white, w, h);
      Gdiplus::SolidBrush brush(Gdiplus::Color(255, 255, 255, 255));
      canvas.g().FillPath(&brush, &emblem);
    }
    // The bounds of covered pixels let ComposeCardFace visit a small rectangle instead of the
    // whole card. It reads them as half-open ranges.
    PixelBounds bounds(w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint8_t a = white[(static_cast<size_t>(y) * w + x) * 4 + 3];
        layers->emblemCoverage[static_cast<size_t>(y) * w + x] = a;
        if (a) bounds.Add(x, y);
      }
    }
    bounds.StoreTo(layers->emblemBounds);
  }
  const double radius = 28 * scale;
  auto stroke_border = [&](Gdiplus::Graphics& g) {
    // The pen is one design unit wide and centred on its path, so an inset of half a unit keeps
    // the stroke inside the card edge. The radius shrinks by the same amount to stay concentric
    // with the mask corners.
    const double inset = 0.5 * scale;
    const double r = std::max(radius - inset, 0.01);
    const REAL l = static_cast<REAL>(inset);
    const REAL t = static_cast<REAL>(inset);
    const REAL rr = static_cast<REAL>(w - inset);
    const REAL bb = static_cast<REAL>(h - inset);
    const REAL d = static_cast<REAL>(2 * r);
    Gdiplus::GraphicsPath border;
    // GDI+ joins consecutive arcs in a figure with straight lines, so four corner arcs and the
    // closing call give the whole outline.
    border.AddArc(l, t, d, d, 180, 90);
    border.AddArc(rr - d, t, d, d, 270, 90);
    border.AddArc(rr - d, bb - d, d, d, 0, 90);
    border.AddArc(l, bb - d, d, d, 90, 90);
    border.CloseFigure();
    Gdiplus::Pen pen(Gdiplus::Color(18, 0, 0, 0), static_cast<REAL>(scale));
    g.DrawPath(&pen, &border);
  };
  {
    CardCanvas canvas(&layers->frontInk, w, h);
    Gdiplus::Graphics& g = canvas.g();
    Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
    g.FillPath(&black, &emblem);
    Gdiplus::Pen separator(Gdiplus::Color(38, 0, 0, 0), static_cast<REAL>(0.7 * scale));
    // GDI+ measures dashes in pen widths: 20/7 of a 0.7-unit pen is 2 design units of dash and 2
    // of gap.
    const REAL dashes[2] = {20.0f / 7.0f, 20.0f / 7.0f};
    separator.SetDashPattern(dashes, 2);
    const REAL y = static_cast<REAL>(0.69 * design_height * scale);
    g.DrawLine(&separator, static_cast<REAL>(14.6 * scale), y, static_cast<REAL>(277.4 * scale), y);
    stroke_border(g);
  }
  {
    CardCanvas canvas(&layers->backInk, w, h);
    stroke_border(canvas.g());
  }
}

}  // namespace

// Samples the stops at 256 even positions into packed, unpremultiplied colours with blue in the
// low byte. Stops must be in ascending order with alpha from 0 to 1. Positions before the first
// stop or after the last take that stop's colour, and an empty list gives transparent black.
void BuildColorRamp(const std::vector<ColorStop>& stops, uint32_t out[256]) {
  if (stops.empty()) {
    std::fill_n(out, 256, 0u);
    return;
  }
  const int last = static_cast<int>(stops.size()) - 1;
  for (int j = 0; j < 256; ++j) {
    const double position = j / 255.0;
    int i = last;
    // Finds the first segment whose end reaches the position. If none does, i stays on the last
    // stop, a and b are the same stop, and f = 1 yields its colour.
    for (int k = 0; k < last; ++k) {
      if (stops[k + 1].position >= position) {
        i = k;
        break;
      }
    }
    const ColorStop& a = stops[i];
    const ColorStop& b = stops[std::min(i + 1, last)];
    double f;
    if (position <= a.position) {
      f = 0;
    } else if (position >= b.position || a.position == b.position) {
      f = 1;
    } else {
      f = (position - a.position) / (b.position - a.position);
    }
    auto lerp = [f](double x, double y) {
      return static_cast<uint32_t>(std::clamp(std::lround(x + (y - x) * f), 0L, 255L));
    };
    out[j] = lerp(a.blue, b.blue) | lerp(a.green, b.green) << 8 | lerp(a.red, b.red) << 16 |
             lerp(a.alpha * 255, b.alpha * 255) << 24;
  }
}

// Overlay results indexed as first * 256 + second, where the first operand picks the branch. A
// pair (100, 200) multiplies to 157, while (200, 100) screens to 188, so the operand order
// matters. The static is built on the first call and the pointer stays valid until program exit.
const uint8_t* OverlayTable() {
  static const std::vector<uint8_t> table = [] {
    std::vector<uint8_t> t(65536);
    for (int a = 0; a < 256; ++a) {
      for (int b = 0; b < 256; ++b) {
        t[a * 256 + b] = static_cast<uint8_t>(
            a < 128 ? (2 * a * b + 127) / 255 : 255 - ((510 - 2 * a) * (255 - b) + 127) / 255);
      }
    }
    return t;
  }();
  return table.data();
}

// Soft light indexed as backdrop * 256 + source. Sources above one half pull the backdrop towards
// d, which is a square root except for dark backdrops, where a cubic avoids the root's steep
// start. Sources below one half darken.
const uint8_t* SoftLightTable() {
  static const std::vector<uint8_t> table = [] {
    std::vector<uint8_t> t(65536);
    for (int a = 0; a < 256; ++a) {
      const double x = a / 255.0;
      const double d = x <= 0.25 ? ((16 * x - 12) * x + 4) * x : std::sqrt(x);
      for (int b = 0; b < 256; ++b) {
        const double y = b / 255.0;
        const double r = y <= 0.5 ? x - (1 - 2 * y) * x * (1 - x) : x + (2 * y - 1) * (d - x);
        t[a * 256 + b] = static_cast<uint8_t>(std::lround(std::clamp(r, 0.0, 1.0) * 255));
      }
    }
    return t;
  }();
  return table.data();
}

// A white band whose opacity rises to 0.94 between 0.38 and 0.4 and falls to 0 at 0.2 and 0.58.
// Since the end stops are transparent, ramp entries outside the band are transparent too.
const std::vector<ColorStop>& FoilRamp() {
  static const std::vector<ColorStop> ramp = [] {
    static const double kPositions[14] = {0.2,  0.25, 0.29, 0.32,  0.345, 0.365, 0.38,
                                          0.4,  0.415, 0.435, 0.46, 0.49, 0.53, 0.58};
    static const double kAlphas[14] = {0,    0.015, 0.06, 0.18, 0.44,  0.78, 0.94,
                                       0.94, 0.78,  0.44, 0.18, 0.06, 0.015, 0};
    std::vector<ColorStop> stops;
    for (int i = 0; i < 14; ++i) stops.push_back({kPositions[i], 255, 255, 255, kAlphas[i]});
    return stops;
  }();
  return ramp;
}

// Must round to the same value as the margin in BuildCardLayers, because RenderCardFrame uses the
// cached shadow just when the two margins are equal. A width of 584 gives 80.
int CardShadowMargin(const RECT& rect) {
  return static_cast<int>(std::lround((rect.right - rect.left) * 40.0 / kDesignWidth));
}

// Blurs horizontally into a temporary plane, then vertically back, using a running sum so that
// cost does not grow with the radius. Edge pixels are repeated outside the plane. With radius 1
// the row 0, 0, 90, 0 becomes 0, 30, 30, 30. A radius below 1 or an empty plane leaves the data
// alone.
void BoxBlurBytes(std::vector<uint8_t>* plane, int width, int height, int radius) {
  if (radius < 1 || width <= 0 || height <= 0) return;
  std::vector<uint8_t>& p = *plane;
  std::vector<uint8_t> temp(p.size());
  const int span = 2 * radius + 1;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = &p[static_cast<size_t>(y) * width];
    int sum = 0;
    for (int k = -radius; k <= radius; ++k) sum += row[std::clamp(k, 0, width - 1)];
    for (int x = 0; x < width; ++x) {
      temp[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(sum / span);
      // After pixel x is written the window moves on: x + radius + 1 enters and x - radius leaves.
      // Clamping must match the initial sum, or the total would drift.
      sum += row[std::min(x + radius + 1, width - 1)] - row[std::max(x - radius, 0)];
    }
  }
  for (int x = 0; x < width; ++x) {
    int sum = 0;
    for (int k = -radius; k <= radius; ++k) {
      sum += temp[static_cast<size_t>(std::clamp(k, 0, height - 1)) * width + x];
    }
    for (int y = 0; y < height; ++y) {
      p[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(sum / span);
      sum += temp[static_cast<size_t>(std::min(y + radius + 1, height - 1)) * width + x] -
             temp[static_cast<size_t>(std::max(y - radius, 0)) * width + x];
    }
  }
}

// Returns false and keeps the held layers when size, style and texts are unchanged; otherwise it
// replaces them and returns true. A new input that affects the drawing must also join this
// comparison and be stored, or old pixels would be reused. The width must be above zero because
// the scale is a divisor.
bool BuildCardLayers(std::unique_ptr<CardLayers>* held, int width, int height,
                     const ProfileCardStyle& style, const std::string& display_name,
                     const std::string& member_id, const std::string& joined_text) {
  const CardLayers* current = held->get();
  if (current && current->width == width && current->height == height &&
      current->style == style && current->displayName == display_name &&
      current->memberId == member_id && current->joinedText == joined_text) {
    return false;
  }
  auto layers = std::make_unique<CardLayers>();
  CardLayers& l = *layers;
  l.width = width;
  l.height = height;
  l.scale = width / kDesignWidth;
  l.margin = static_cast<int>(std::lround(40.0 * width / kDesignWidth));
  l.style = style;
  l.displayName = display_name;
  l.memberId = member_id;
  l.joinedText = joined_text;
  const size_t count = static_cast<size_t>(width) * height;
  // Card height in design units: 584 x 900 pixels gives scale 2 and n = 450.
  const double n = height / l.scale;

  RampTable background = RampOf(BackgroundStops(style.palette));
  l.background.resize(count * 4);
  const GradientIndex gradient(200, 1, 0, 0, n, l.scale);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t entry = background.entries[gradient.At(x, y)];
      uint8_t* px = &l.background[(static_cast<size_t>(y) * width + x) * 4];
      px[0] = ChannelOf(entry, 0);
      px[1] = ChannelOf(entry, 1);
      px[2] = ChannelOf(entry, 2);
      px[3] = 255;
    }
  }

  l.mask.assign(count, 255);
  const double radius = 28 * l.scale;
  // Pixels further than this from an edge cannot touch a rounded corner, so they keep the 255
  // assigned above.
  const int band = static_cast<int>(std::ceil(radius)) + 1;
  for (int y = 0; y < height; ++y) {
    const bool full_row = y < band || y >= height - band;
    for (int x = 0; x < width; ++x) {
      if (!full_row && x >= band && x < width - band) {
        // Jumps over the solid middle of a row; the loop increment then lands on width - band. At
        // width 584 the band is 57, so x goes from 57 to 527. Cards narrower than two bands never
        // take this jump.
        x = width - band - 1;
        continue;
      }
      const double c = RoundRectCoverage(x + 0.5, y + 0.5, width, height, radius, 15);
      l.mask[static_cast<size_t>(y) * width + x] =
          static_cast<uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255));
    }
  }

  // The ink buffers must be sized and cleared before anything draws into them. If GDI+ does not
  // start, they lack the vector shapes but still receive the GDI text.
  l.frontInk.assign(count * 4, 0);
  l.backInk.assign(count * 4, 0);
  l.emblemCoverage.assign(count, 0);
  if (GdiplusStartupOnce()) DrawVectorLayers(&l, n);

  const std::wstring wide_name = Utf8ToWide(display_name);
  // The headline face is used for Latin-only names; a name with other characters switches entirely
  // to Segoe UI Light.
  const wchar_t* name_font =
      IsLatinOnlyText(wide_name) ? L"IvyPresto Headline Light" : L"Segoe UI Light";
  const COLORREF ink = style.palette == 0 ? RGB(0x30, 0x36, 0x40) : RGB(0x23, 0x33, 0x38);
  // A white copy at 65% goes down first, 0.7 units lower, so the dark name drawn over it keeps a
  // thin light edge beneath.
  DrawCardText(&l, display_name, name_font, 300, 31, 304.7, 247, 48, 0.65, RGB(255, 255, 255));
  DrawCardText(&l, display_name, name_font, 300, 31, 304.0, 247, 48, 1.0, ink);
  if (!joined_text.empty()) {
    DrawCardText(&l, WideToUtf8(I18nString("profile.card.dateJoined")), L"Segoe UI", 400, 7, 377,
                 145, 12, 0.66, ink);
    DrawCardText(&l, joined_text, L"Share Tech Mono", 400, 12, 390, 155, 18, 1.0, ink);
  }

  const int m = l.margin;
  const int sw = width + 2 * m;
  const int sh = height + 2 * m;
  std::vector<uint8_t> plane(static_cast<size_t>(sw) * sh, 0);
  // The shadow is the card mask moved down by 14 units. At width 584 the margin is 80, the shift
  // within it 28 and two blurs of radius 20 reach 40 further, so the shadow still fits.
  const int shift_y = m + static_cast<int>(std::lround(14 * l.scale));
  for (int y = 0; y < height; ++y) {
    const int ty = y + shift_y;
    if (ty < 0 || ty >= sh) continue;
    std::copy_n(&l.mask[static_cast<size_t>(y) * width], width,
                &plane[static_cast<size_t>(ty) * sw + m]);
  }
  int blur = static_cast<int>(std::lround(20 * l.scale * 0.5));
  if (blur < 2) blur = 1;
  // Two box passes give a tent-shaped falloff, smoother than the flat ramp of a single box.
  BoxBlurBytes(&plane, sw, sh, blur);
  BoxBlurBytes(&plane, sw, sh, blur);
  l.shadow.assign(plane.size() * 4, 0);
  for (size_t i = 0; i < plane.size(); ++i) {
    // The colour bytes stay 0, which is premultiplied black, so the shadow lives in its alpha
    // alone. Full coverage becomes 61.
    l.shadow[i * 4 + 3] = static_cast<uint8_t>(std::lround(plane[i] * 0.24));
  }
  *held = std::move(layers);
  return true;
}

// Paints one side of the card flat, at card size, lit for the given pose, and returns
// premultiplied pixels. Textures of another size give an opaque white face, because their bytes
// could not be indexed by the card's coordinates.
std::vector<uint8_t> ComposeCardFace(const CardLayers& layers, const CardTextureSet& textures,
                                     const CardPose& pose, bool back_side) {
  const int w = layers.width;
  const int h = layers.height;
  const size_t count = static_cast<size_t>(w) * h;
  std::vector<uint8_t> out(count * 4, 255);
  if (textures.width != w || textures.height != h) return out;
  const double px = pose.tiltX;
  const double py = pose.tiltY;
  const double n = h / layers.scale;
  const CardPalette pal = layers.style.palette;
  const CardOrnament orn = layers.style.ornament;
  // Tilt turns the sheen and the glare by different amounts and in partly opposite directions, so
  // the two reflections slide across each other.
  const double alpha_angle = (pal != 0 ? 238 : 200) + 32 * px + 22 * py;
  const double beta = 125 + 24 * px - 20 * py;
  const RampTable sheen = RampOf(SheenStops(pal));
  const RampTable& glare = GlareRamp();
  const uint8_t* overlay = OverlayTable();
  const uint8_t* soft = SoftLightTable();
  const double k_sheen = pal != 0 ? 1.25 : 2.0;
  const int glare_strength = pal != 0 ? 242 : 153;
  const GradientIndex sheen_index(alpha_angle, k_sheen, px, py, n, layers.scale);
  const GradientIndex glare_index(beta, 2.2, px, py, n, layers.scale);

  // Every pass below reads and writes only its own row, so the rows are
  // split into bands that each run all passes while the row is still cached.
  const int32_t* sb = textures.sealBounds;
  const bool has_seal = sb[0] < sb[2] && sb[1] < sb[3];
  // The seal has its own gradient direction, which follows the glare angle with the seal's 12
  // degree turn added. seal_a and seal_b are that direction's components; their squares always sum
  // to 20000.
  const double gamma = (beta - 135 + 12) * kDegree;
  const double seal_a = 100 * (std::cos(gamma) - std::sin(gamma));
  const double seal_b = 100 * (std::cos(gamma) + std::sin(gamma));
  const double m_off = 1.07 * n - 67.16;
  const double c12 = std::cos(12 * kDegree);
  const double s12 = std::sin(12 * kDegree);
  const RampTable& shade_ramp = SealShadeRamp();
  const RampTable& shine_ramp = SealShineRamp(orn);
  const int k_e = orn >= 2 ? 242 : 179;
  const std::vector<uint8_t>& ink = back_side ? layers.backInk : layers.frontInk;
  const int32_t* eb = layers.emblemBounds;
  // Foil on the emblem grows with tilt and is full from a length of 0.35. A tilt of 0.07 gives 51,
  // and a card without tilt gives 0, which skips the pass and leaves the emblem as dark ink.
  const int strength =
      static_cast<int>(std::lround(std::min(std::hypot(px, py) / 0.35, 1.0) * 255));
  const bool has_emblem = !back_side && eb[0] < eb[2] && eb[1] < eb[3] && strength > 0;
  const RampTable& foil_ramp = FoilRampTable();
  const double dim = back_side ? 0.1 : 0.0;
  // Turning away dims the face by up to 34%, and the back loses a further 10%. A front seen
  // edge-on, with facing 0, gets 168 of 255.
  const int bright = static_cast<int>(
      std::lround((1 - ((1 - std::max(pose.facing, 0.0)) * 0.34 + dim)) * 255));

  ForEachRowBand(0, h, [&](int row_begin, int row_end) {
    for (int y = row_begin; y < row_end; ++y) {
      const double sheen_row = sheen_index.RowStart(y);
      const double glare_row = glare_index.RowStart(y);
      for (int x = 0; x < w; ++x) {
        const size_t i = (static_cast<size_t>(y) * w + x) * 4;
        const uint32_t s_entry =
            sheen.entries[GradientIndex::Index(sheen_row + sheen_index.step() * x)];
        const uint32_t g_entry =
            glare.entries[GradientIndex::Index(glare_row + glare_index.step() * x)];
        const int g = Div255(ChannelOf(g_entry, 3) * glare_strength);
        for (int c = 0; c < 3; ++c) {
          const int b = layers.background[i + c];
          int s = ChannelOf(s_entry, c);
          // With palette 0 the sheen is first blended in soft light with the background; other
          // palettes mix in the sheen colour directly.
          if (pal == 0) s = soft[b * 256 + s];
          const int tinted = Mix(b, s, 199);
          // Overlay takes the card colour as first operand here, so dark and light parts of the
          // card respond to the foil texture differently.
          const int foiled = Mix(tinted, overlay[tinted * 256 + textures.foil[i + c]], 184);
          int glared = foiled;
          if (g >= 1) {
            const int gc = ChannelOf(g_entry, c);
            // Palette 0 uses a screen blend, which can only lighten; the others use overlay, so
            // their glare depends on the colour beneath it.
            const int blend =
                pal != 0 ? overlay[foiled * 256 + gc] : foiled + gc - Div255(foiled * gc);
            glared = Mix(foiled, blend, g);
          }
          // The grain multiplies the colour: 255 leaves a pixel alone and lower values darken it.
          out[i + c] = static_cast<uint8_t>(ClampByte(Div255(glared * textures.grain[i + c])));
        }
      }

      if (has_seal && y >= sb[1] && y < sb[3]) {
        const double dy = (y + 0.5) / layers.scale;
        for (int x = std::max(sb[0], 0); x < std::min(sb[2], w); ++x) {
          const size_t p = static_cast<size_t>(y) * w + x;
          const int e = textures.sealShade[p];
          const int f = textures.sealShine[p];
          if (!e && !f) continue;
          const double dx = (x + 0.5) / layers.scale;
          // Undoes the seal's rotation and scale to get its own coordinates, in a box of 100 units
          // with the centre at 50. The offset m_off depends on n, so the seal's vertical place
          // changes with the card height.
          const double u = (c12 * dx - s12 * (dy - m_off) - 251.34480748455874) / 1.3432 + 50;
          const double v = (s12 * dx + c12 * (dy - m_off) - 53.42498807253144) / 1.3432 + 50;
          // Projects the point onto the gradient direction, with tilt moving the centre. For gamma
          // = 0 and no tilt, u = v = 0 gives t = 0 and u = v = 100 gives t = 1.
          const double t = ((u - 50 - 34 * px) * seal_a + (v - 50 - 30 * py) * seal_b) /
                               (seal_a * seal_a + seal_b * seal_b) +
                           0.5;
          const double scaled = t * 255 + 0.5;
          const int index = scaled > 0 ? std::min(255, static_cast<int>(scaled)) : 0;
          const uint32_t d_entry = shade_ramp.entries[index];
          const uint32_t h_entry = shine_ramp.entries[index];
          const int k = Div255(e * k_e);
          for (int c = 0; c < 3; ++c) {
            int value = out[p * 4 + c];
            // The ramp colour is the first operand, so it and not the card picks the overlay
            // branch. Shade comes before shine, which then works on the shaded value.
            if (e) value = Mix(value, overlay[ChannelOf(d_entry, c) * 256 + value], k);
            if (f) value = Mix(value, overlay[ChannelOf(h_entry, c) * 256 + value], f);
            out[p * 4 + c] = static_cast<uint8_t>(ClampByte(value));
          }
        }
      }

      const size_t row_first = static_cast<size_t>(y) * w * 4;
      const size_t row_last = row_first + static_cast<size_t>(w) * 4;
      // Ink goes over the seal and before the foil, so that the foil can brighten the black
      // emblem. The ink is premultiplied and is added without another multiplication by its alpha.
      for (size_t i = row_first; i < row_last; i += 4) {
        const int ia = ink[i + 3];
        if (!ia) continue;
        for (int c = 0; c < 3; ++c) {
          out[i + c] =
              static_cast<uint8_t>(std::min(255, Div255(out[i + c] * (255 - ia)) + ink[i + c]));
        }
      }

      if (has_emblem && y >= eb[1] && y < eb[3]) {
        for (int x = eb[0]; x < eb[2]; ++x) {
          const size_t p = static_cast<size_t>(y) * w + x;
          const int e = layers.emblemCoverage[p];
          if (!e) continue;
          // Using the glare's index makes the foil streak travel with the glare.
          const int index = glare_index.At(x, y);
          // The product keeps a scale of 255 * 255 until k is formed, so weak foil loses less to
          // rounding. Values up to 127 would round to k = 0 and are skipped. Ramp alpha 240, full
          // coverage and strength 51 give a = 12240 and k = 48.
          const int a = Div255(ChannelOf(foil_ramp.entries[index], 3) * e) * strength;
          if (a <= 127) continue;
          const int k = (a + 127) / 255;
          for (int c = 0; c < 3; ++c) {
            const int o = out[p * 4 + c];
            out[p * 4 + c] = static_cast<uint8_t>(o + Div255((255 - o) * k));
          }
        }
      }

      // The mask must come last: the passes above work on opaque colour, and this step
      // premultiplies it by the corner coverage and writes that coverage as alpha.
      for (size_t p = static_cast<size_t>(y) * w; p < static_cast<size_t>(y + 1) * w; ++p) {
        const int m = layers.mask[p];
        for (int c = 0; c < 3; ++c) {
          int o = out[p * 4 + c];
          if (bright < 255) o = Div255(o * bright);
          if (m != 255) o = Div255(o * m);
          out[p * 4 + c] = static_cast<uint8_t>(ClampByte(o));
        }
        out[p * 4 + 3] = static_cast<uint8_t>(m);
      }
    }
  });
  return out;
}

// Follows the system setting for client-area animations and falls back to true when the query
// fails.
bool CardAnimationsEnabled() {
  BOOL enabled = TRUE;
  if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &enabled, 0)) return true;
  return enabled != FALSE;
}

// Returns a premultiplied frame of the card size plus the margin on each side. With animations
// off, the motion is ignored and the card is drawn at rest. The shadow appears when it is
// requested and the margin equals the one the layers were built with, since the cached bitmap fits
// no other frame size.
std::vector<uint8_t> RenderCardFrame(const CardLayers& layers, const CardTextureSet& textures,
                                     int margin, const CardMotion& motion, bool drop_shadow,
                                     bool animations_on) {
  const int w = layers.width;
  const int h = layers.height;
  const int m = margin;
  const int w2 = w + 2 * m;
  const int h2 = h + 2 * m;
  const double n = h / layers.scale;
  double fade = 1, c = 1, spin = 0, tx = 0, ty = 0;
  if (animations_on) {
    const double t = motion.introSeconds;
    fade = std::min(t / 0.306, 1.0);
    const double p = std::min(t / 1.7, 1.0);
    // Cubic ease-out over 1.7 seconds, while the fade takes 0.306. The spin starts one full turn
    // back and unwinds to 0: at 0.85 seconds c is 0.875 and the spin is -45 degrees.
    c = 1 - std::pow(1 - p, 3);
    spin = -(1 - c) * 2 * kPi;
    tx = motion.tiltX;
    ty = motion.tiltY;
  }
  std::vector<uint8_t> frame;
  if (drop_shadow && m == layers.margin) {
    frame = layers.shadow;
    if (c < 1) {
      uint8_t faded[256];
      // Tabulates the 256 possible alphas instead of rounding per pixel. Alpha alone needs scaling
      // because the shadow's colour bytes are 0.
      for (int a = 0; a < 256; ++a) faded[a] = static_cast<uint8_t>(std::lround(a * c * fade));
      for (size_t i = 3; i < frame.size(); i += 4) frame[i] = faded[frame[i]];
    }
  } else {
    frame.assign(static_cast<size_t>(w2) * h2 * 4, 0);
  }

  // At rest the face is copied pixel for pixel, which saves the warp and keeps text free of
  // resampling blur.
  if (c >= 1 && std::fabs(tx) < 1e-5 && std::fabs(ty) < 1e-5) {
    const std::vector<uint8_t> face = ComposeCardFace(layers, textures, CardPose{}, false);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint8_t* s = &face[(static_cast<size_t>(y) * w + x) * 4];
        uint8_t* d = &frame[(static_cast<size_t>(y + m) * w2 + x + m) * 4];
        for (int k = 0; k < 4; ++k) d[k] = static_cast<uint8_t>(Over(d[k], s[k], s[3]));
      }
    }
    return frame;
  }

  // The card grows from 16% to full size during the intro, and c also brings in the tilt angles
  // gradually.
  const double s = 0.84 * c + 0.16;
  const double t1 = c * 13 * kDegree * tx + spin;
  const double t2 = c * 1.7 * kDegree * tx;
  const double t3 = c * -10 * kDegree * ty;
  // Order is top left, top right, bottom right, bottom left, with y pointing down. The winding
  // test and the mapping below both rely on it.
  const double corners[4][2] = {{-146, -n / 2}, {146, -n / 2}, {146, n / 2}, {-146, n / 2}};
  double qx[4], qy[4];
  for (int i = 0; i < 4; ++i) {
    const double x = corners[i][0];
    const double y = corners[i][1];
    // Rotates about the vertical axis, then within the card plane, then about the horizontal axis.
    // The order matters because rotations do not commute.
    const double x1 = x * std::cos(t1);
    const double z1 = -x * std::sin(t1);
    const double x2 = x1 * std::cos(t2) - y * std::sin(t2);
    const double y2 = x1 * std::sin(t2) + y * std::cos(t2);
    const double y3 = y2 * std::cos(t3) - z1 * std::sin(t3);
    const double z3 = y2 * std::sin(t3) + z1 * std::cos(t3);
    // Perspective divisor for a viewer 1100 units away. The floor of 0.05 keeps it positive, so a
    // corner cannot flip through the viewpoint.
    const double d = std::max(0.05, 1 - s * z3 / 1100);
    qx[i] = s * x2 / d * layers.scale + w2 / 2.0;
    qy[i] = s * y3 / d * layers.scale + h2 / 2.0;
  }
  // The sign gives the winding of the projected corners: positive at rest, negative once the card
  // has turned past edge-on and its back is visible.
  const double cross =
      (qx[1] - qx[0]) * (qy[3] - qy[0]) - (qy[1] - qy[0]) * (qx[3] - qx[0]);
  const bool back = cross < 0;
  // Adding half a turn for the back measures the angle of the visible side. At a spin of -180
  // degrees phi is 0, so the back counts as fully facing and gets no extra tilt.
  const double phi = spin + (back ? kPi : 0);
  const CardPose pose{tx + 1.45 * std::sin(phi), ty + 0.25 * (1 - std::cos(phi)), std::cos(phi)};
  const std::vector<uint8_t> face = ComposeCardFace(layers, textures, pose, back);

  // Square-to-quad projective mapping and its adjugate inverse.
  double a, b, cc, d, e, f, g = 0, hh = 0;
  const double sx = qx[0] - qx[1] + qx[2] - qx[3];
  const double sy = qy[0] - qy[1] + qy[2] - qy[3];
  // If opposite sides cancel out, the quad is a parallelogram and the mapping is affine, so g and
  // hh stay 0.
  if (std::fabs(sx) < 1e-9 && std::fabs(sy) < 1e-9) {
    a = qx[1] - qx[0];
    b = qx[2] - qx[1];
    cc = qx[0];
    d = qy[1] - qy[0];
    e = qy[2] - qy[1];
    f = qy[0];
  } else {
    const double dx1 = qx[1] - qx[2], dx2 = qx[3] - qx[2];
    const double dy1 = qy[1] - qy[2], dy2 = qy[3] - qy[2];
    const double den = dx1 * dy2 - dx2 * dy1;
    // A collapsed quad has no usable mapping; the frame is returned with just its shadow, if any.
    if (std::fabs(den) < 1e-12) return frame;
    g = (sx * dy2 - dx2 * sy) / den;
    hh = (dx1 * sy - sx * dy1) / den;
    a = qx[1] - qx[0] + g * qx[1];
    b = qx[3] - qx[0] + hh * qx[3];
    cc = qx[0];
    d = qy[1] - qy[0] + g * qy[1];
    e = qy[3] - qy[0] + hh * qy[3];
    f = qy[0];
  }
  // The adjugate equals the inverse up to a common factor. That factor cancels when u and v are
  // divided by den, so no determinant is needed.
  const double ia = e - f * hh, ib = cc * hh - b, ic = b * f - cc * e;
  const double id = f * g - d, ie = a - cc * g, iff = cc * d - a * f;
  const double ig = d * hh - e * g, ih = b * g - a * hh, ii = a * e - b * d;
  const double min_x = *std::min_element(qx, qx + 4), max_x = *std::max_element(qx, qx + 4);
  const double min_y = *std::min_element(qy, qy + 4), max_y = *std::max_element(qy, qy + 4);
  // The quad's bounding box, widened by a pixel for rounding and clipped to the frame, limits the
  // pixels to test.
  const int y_begin = std::max(0, static_cast<int>(std::floor(min_y)) - 1);
  const int y_end = std::min(static_cast<int>(std::ceil(max_y)) + 1, h2);
  const int x_begin = std::max(0, static_cast<int>(std::floor(min_x)) - 1);
  const int x_end = std::min(static_cast<int>(std::ceil(max_x)) + 1, w2);
  const int fade_byte = static_cast<int>(std::lround(std::clamp(fade, 0.0, 1.0) * 255));
  // Output rows are independent: each band samples the face into its own rows.
  ForEachRowBand(y_begin, y_end, [&](int row_begin, int row_end) {
    for (int y = row_begin; y < row_end; ++y) {
      const double fy = y + 0.5;
      for (int x = x_begin; x < x_end; ++x) {
        const double fx = x + 0.5;
        const double den = ig * fx + ih * fy + ii;
        if (std::fabs(den) < 1e-9) continue;
        const double inverse = 1 / den;
        double u = (ia * fx + ib * fy + ic) * inverse;
        const double v = (id * fx + ie * fy + iff) * inverse;
        // The small tolerance admits samples just past the edge, where bilinear weights still
        // reach card pixels.
        if (u < -0.002 || u > 1.002 || v < -0.002 || v > 1.002) continue;
        // Seen from behind, u runs right to left. The back face is composed unmirrored, so
        // flipping u makes it read correctly.
        if (back) u = 1 - u;
        // Pixel centres lie at half coordinates, so subtracting 0.5 makes the integer part name
        // the left or upper neighbour.
        const double sxp = u * w - 0.5;
        const double syp = v * h - 0.5;
        const int x0 = FastFloor(sxp);
        const int y0 = FastFloor(syp);
        const double fx0 = sxp - x0;
        const double fy0 = syp - y0;
        int sum[4] = {0, 0, 0, 0};
        const double weights[4] = {(1 - fx0) * (1 - fy0), fx0 * (1 - fy0), (1 - fx0) * fy0,
                                   fx0 * fy0};
        const int offsets[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int k = 0; k < 4; ++k) {
          const int sxk = x0 + offsets[k][0];
          const int syk = y0 + offsets[k][1];
          // Neighbours outside the face count as transparent, which softens the outline. At u = 0,
          // sxp is -0.5, so half the weight falls on column -1 and is dropped. Interpolating
          // premultiplied values keeps those edges free of colour fringes.
          if (sxk < 0 || syk < 0 || sxk >= w || syk >= h) continue;
          const uint8_t* src = &face[(static_cast<size_t>(syk) * w + sxk) * 4];
          for (int ch = 0; ch < 4; ++ch) {
            sum[ch] += static_cast<int>(std::floor(weights[k] * src[ch] + 0.5));
          }
        }
        if (sum[3] == 0) continue;
        uint8_t* dst = &frame[(static_cast<size_t>(y) * w2 + x) * 4];
        int src[4];
        // Each weighted term was rounded separately, so the sum can pass 255: four quarters of 255
        // give 4 * 64 = 256. The fade scales colour and alpha alike to keep them premultiplied.
        for (int ch = 0; ch < 4; ++ch) src[ch] = Div255(std::min(sum[ch], 255) * fade_byte);
        for (int ch = 0; ch < 4; ++ch) dst[ch] = static_cast<uint8_t>(Over(dst[ch], src[ch], src[3]));
      }
    }
  });
  return frame;
}

}  // namespace ixo_client
