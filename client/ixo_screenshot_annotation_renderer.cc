/*
 * Draws screenshot annotations with Direct2D and DirectWrite, onto a given render target or
 * flattened into a plain BGRA image. DrawScene paints a white ground, the image and then the
 * annotations in list order, each through DrawAnnotation, which picks a helper by kind.
 * RenderFlattened runs the same DrawScene on a software bitmap and copies the pixels out. The
 * helpers share the factories and stroke style held by AnnotationRenderer, each of which is null
 * if it could not be created. SmoothStrokePoints, MosaicCells and ArrowHeadLength work out
 * geometry without a target.
 */
#include "ixo_screenshot_annotation_renderer.h"

#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ixo_com_ptr.h"

namespace ixo_client {

namespace {

// Side of a mosaic cell in image pixels. DrawMosaic passes it to MosaicCells and divides by it
// again to recover cell indexes, so both steps must use the same value.
constexpr double kMosaicBlock = 20;
// Sine and cosine are equal at 45 degrees, so this one factor serves for both when the arrow wings
// are rotated.
constexpr float kCos45 = 0.7071067811865476f;

// The colour is packed as alpha, red, green, blue from the top byte down, with alpha not
// multiplied in. 0x80FF0000 gives red 1 and alpha 128/255, about 0.5; an alphaScale of 0.8 lowers
// that to about 0.4.
D2D1_COLOR_F ColorOf(uint32_t c, float alphaScale = 1) {
  return D2D1::ColorF(((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f,
                      (c >> 24) / 255.0f * alphaScale);
}

D2D1_POINT_2F Pt(PointD p) { return D2D1::Point2F(static_cast<float>(p.x), static_cast<float>(p.y)); }

// The two corners may be any opposite pair, as after a drag up or to the left; the result has its
// edges in order.
D2D1_RECT_F BoxOf(PointD a, PointD b) {
  const RectD r = NormalizeRect(a, b);
  return D2D1::RectF(static_cast<float>(r.left), static_cast<float>(r.top),
                     static_cast<float>(r.right), static_cast<float>(r.bottom));
}

// FindFamilyName succeeds for an unknown family too and reports it through exists, so both answers
// are needed.
bool FamilyExists(IDWriteFactory* factory, const wchar_t* family) {
  ComPtr<IDWriteFontCollection> fonts;
  UINT32 index = 0;
  BOOL exists = FALSE;
  if (FAILED(factory->GetSystemFontCollection(fonts.put(), FALSE)) || !fonts.get()) return false;
  return SUCCEEDED(fonts->FindFamilyName(family, &index, &exists)) && exists;
}

// "Segoe UI", or where the system lacks it the family GDI maps it to:
// DirectWrite knows no font substitutes, and would draw nothing legible.
const std::wstring& TextFamily(IDWriteFactory* factory) {
  // Worked out once per process, with the factory of the first caller; later calls get the same
  // string.
  static const std::wstring family = [factory] {
    const std::wstring wanted = L"Segoe UI";
    if (FamilyExists(factory, wanted.c_str())) return wanted;
    std::wstring substitute = wanted;
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0,
                             0, wanted.c_str());
    if (dc && font) {
      HGDIOBJ old = SelectObject(dc, font);
      // The first call asks for the size only, because the metrics are followed by strings of
      // varying length; the second fills the buffer.
      if (const UINT size = GetOutlineTextMetricsW(dc, 0, nullptr)) {
        std::vector<char> buffer(size);
        auto* metrics = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
        // Although typed as a pointer, otmpFamilyName holds a byte offset from the start of the
        // structure, so it is added to the buffer's address.
        if (GetOutlineTextMetricsW(dc, size, metrics))
          substitute = reinterpret_cast<const wchar_t*>(
              buffer.data() + reinterpret_cast<uintptr_t>(metrics->otmpFamilyName));
      }
      // The old font goes back in first, since a font still selected into a device context must
      // not be deleted.
      SelectObject(dc, old);
    }
    if (font) DeleteObject(font);
    if (dc) DeleteDC(dc);
    // GDI's choice is checked against DirectWrite as well. If it is missing there too, the wanted
    // name is kept.
    return FamilyExists(factory, substitute.c_str()) ? substitute : wanted;
  }();
  return family;
}

// True when the buffer covers the full width times height at 4 bytes a pixel. The cast comes first
// so that the product is not worked out in int: 30000 x 30000 x 4 is 3.6 billion, beyond what int
// holds.
bool HoldsPixels(const BgraImage& image) {
  return image.width > 0 && image.height > 0 &&
         image.pixels.size() >= static_cast<size_t>(image.width) * image.height * 4;
}

// Draws the shaft as a line and the head as one open path from wing to tip to wing, so that the
// tip gets a proper join.
void DrawArrow(const AnnotationRenderer* renderer, ID2D1RenderTarget* target,
               const ScreenshotAnnotation& a, ID2D1Brush* brush, float width) {
  const double length = std::hypot(a.end.x - a.start.x, a.end.y - a.start.y);
  if (length == 0) {
    // What a round-capped line of no length draws; Wine's Direct2D draws
    // nothing for it.
    target->FillEllipse(D2D1::Ellipse(Pt(a.end), width / 2, width / 2), brush);
    return;
  }
  target->DrawLine(Pt(a.start), Pt(a.end), brush, width, renderer->strokeStyle);
  // Written as a negation to catch a length that is not a number, which passes the test for 0
  // above. Without a factory the shaft still appears, but no head.
  if (!(length > 0) || !renderer->d2dFactory) return;
  const double head = ArrowHeadLength(a, length);
  // The vector from the tip back along the shaft, as long as the head; turning it 45 degrees each
  // way gives the wings. For an arrow from (0,0) to (100,0) with stroke 2.5 the head is 30, the
  // vector (-30,0), and the wings lie near (78.8,-21.2) and (78.8,21.2).
  const float bx = static_cast<float>((a.start.x - a.end.x) / length * head);
  const float by = static_cast<float>((a.start.y - a.end.y) / length * head);
  const D2D1_POINT_2F tip = Pt(a.end);
  const D2D1_POINT_2F wing1 = D2D1::Point2F(tip.x + bx * kCos45 - by * kCos45,
                                            tip.y + bx * kCos45 + by * kCos45);
  const D2D1_POINT_2F wing2 = D2D1::Point2F(tip.x + bx * kCos45 + by * kCos45,
                                            tip.y - bx * kCos45 + by * kCos45);
  ComPtr<ID2D1PathGeometry> path;
  ComPtr<ID2D1GeometrySink> sink;
  if (FAILED(renderer->d2dFactory->CreatePathGeometry(path.put())) ||
      FAILED(path->Open(sink.put())))
    return;
  sink->BeginFigure(wing1, D2D1_FIGURE_BEGIN_HOLLOW);
  sink->AddLine(tip);
  sink->AddLine(wing2);
  sink->EndFigure(D2D1_FIGURE_END_OPEN);
  if (FAILED(sink->Close())) return;
  target->DrawGeometry(path.get(), brush, width, renderer->strokeStyle);
}

// Wine's Direct2D strokes a quadratic segment with a spike out to its control
// point where segments meet, and a joint between two segments in (nearly) one
// direction with a spike far along them; Windows draws both as they are.
bool StrokesPathsBadly() {
  // Wine's ntdll exports this function and Windows' own does not. The answer cannot change while
  // the process runs, so it is kept.
  static const bool wine =
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return wine;
}

// The quadratic from `from` through control `c` to `to` as short lines,
// about one per 4 pixels of the control polygon and at most 8.
void FlattenQuadratic(PointD from, PointD c, PointD to, std::vector<PointD>* out) {
  const double reach = std::hypot(c.x - from.x, c.y - from.y) + std::hypot(to.x - c.x, to.y - c.y);
  // A reach of 20 gives 5 steps; a reach of 3 gives 0, raised to 1, which is just the end point.
  // An infinite or undefined reach is sorted out first, because converting it to int would be
  // undefined. The start point is not added, as the caller already has it.
  const int steps = std::isfinite(reach) ? std::clamp(static_cast<int>(reach / 4), 1, 8) : 1;
  for (int k = 1; k <= steps; ++k) {
    const double t = static_cast<double>(k) / steps, u = 1 - t;
    out->push_back({u * u * from.x + 2 * u * t * c.x + t * t * to.x,
                    u * u * from.y + 2 * u * t * c.y + t * t * to.y});
  }
}

// The smoothed stroke as one polyline whose every joint turns by more than
// about two degrees: points on the way straight on are left out, so no
// joint Wine draws badly remains.
void AddStraightenedLines(ID2D1GeometrySink* sink, const std::vector<PointD>& smooth) {
  // Expects the layout SmoothStrokePoints makes: a start, then pairs of control point and end
  // point. The start itself is not sent to the sink, because BeginFigure has already placed it.
  std::vector<PointD> line{smooth[0]};
  for (size_t i = 1; i + 1 < smooth.size(); i += 2) FlattenQuadratic(smooth[i - 1], smooth[i], smooth[i + 1], &line);
  constexpr double kSinTurn = 0.035;
  PointD kept = line[0];
  for (size_t i = 1; i < line.size(); ++i) {
    const PointD p = line[i];
    // The last point has no follower and skips this test, so the stroke ends exactly where it
    // should.
    if (i + 1 < line.size()) {
      const PointD next = line[i + 1];
      // The cross product divided by both lengths is the sine of the turn, and a positive dot
      // product means going forward. The direction is measured from the last kept point, so many
      // tiny turns of a slow curve add up until a point is kept.
      const double ax = p.x - kept.x, ay = p.y - kept.y, bx = next.x - p.x, by = next.y - p.y;
      const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
      // Too close to the last kept point, or going on straight (not back).
      if (la < 0.25 || (lb > 0 && ax * bx + ay * by > 0 &&
                        std::fabs(ax * by - ay * bx) < kSinTurn * la * lb))
        continue;
    }
    sink->AddLine(Pt(p));
    kept = p;
  }
}

void DrawFreehand(const AnnotationRenderer* renderer, ID2D1RenderTarget* target,
                  const ScreenshotAnnotation& a, ID2D1Brush* brush, float width) {
  if (a.points.empty()) return;
  // A single click has no path to stroke, so it becomes a dot as wide as the stroke.
  if (a.points.size() == 1) {
    target->FillEllipse(D2D1::Ellipse(Pt(a.points[0]), width / 2, width / 2), brush);
    return;
  }
  if (!renderer->d2dFactory) return;
  std::vector<PointD> smooth;
  SmoothStrokePoints(a.points, &smooth);
  ComPtr<ID2D1PathGeometry> path;
  ComPtr<ID2D1GeometrySink> sink;
  if (FAILED(renderer->d2dFactory->CreatePathGeometry(path.put())) ||
      FAILED(path->Open(sink.put())))
    return;
  sink->BeginFigure(Pt(smooth[0]), D2D1_FIGURE_BEGIN_HOLLOW);
  if (StrokesPathsBadly()) {
    AddStraightenedLines(sink.get(), smooth);
  } else {
    // Each step takes a control point and the end of its segment; the segment starts where the
    // previous one ended.
    for (size_t i = 1; i + 1 < smooth.size(); i += 2)
      sink->AddQuadraticBezier(D2D1::QuadraticBezierSegment(Pt(smooth[i]), Pt(smooth[i + 1])));
  }
  sink->EndFigure(D2D1_FIGURE_END_OPEN);
  if (FAILED(sink->Close())) return;
  target->DrawGeometry(path.get(), brush, width, renderer->strokeStyle);
}

void DrawTextBox(const AnnotationRenderer* renderer, ID2D1RenderTarget* target,
              const ScreenshotAnnotation& a, ID2D1Brush* brush) {
  if (a.text.empty()) return;
  ComPtr<IDWriteTextLayout> layout;
  *layout.put() = CreateTextLayout(renderer, a);
  if (!layout.get()) return;
  // The text starts at the upper left of the two corners. The clip option cuts glyphs at the
  // layout box, whose height CreateTextLayout makes practically endless, so in practice it acts at
  // the sides.
  const D2D1_POINT_2F origin = D2D1::Point2F(static_cast<float>(std::min(a.corner1.x, a.corner2.x)),
                                             static_cast<float>(std::min(a.corner1.y, a.corner2.y)));
  target->DrawTextLayout(origin, layout.get(), brush, D2D1_DRAW_TEXT_OPTIONS_CLIP);
}

// The cells as one bitmap of a pixel a cell, scaled up without smoothing
// and clipped to the area: partial cells at the far edges come out as the
// clipped full cells, and one bitmap draw replaces a rectangle per cell,
// which Wine's Direct2D makes the slowest part of a frame. When the bitmap
// cannot be made, the cells are filled one by one.
void DrawMosaic(ID2D1RenderTarget* target, const BgraImage& image, const ScreenshotAnnotation& a) {
  std::vector<MosaicCell> cells;
  MosaicCells(image, a.corner1, a.corner2, kMosaicBlock, &cells);
  if (cells.empty()) return;
  const RectD area = NormalizeRect(a.corner1, a.corner2);
  // Recovers a cell's column or row from its edge. MosaicCells places edges at origin plus index
  // times block size, and rounding removes the small floating-point error left by that sum.
  auto index = [](double edge, double origin) {
    return static_cast<int64_t>(std::llround((edge - origin) / kMosaicBlock));
  };
  // The indexes need not begin at 0. An area starting at -50 has its first cell inside the image
  // at column 2, so the grid is sized by the lowest and highest index found.
  int64_t c0 = index(cells.front().x0, area.left), c1 = c0, r0 = index(cells.front().y0, area.top),
          r1 = r0;
  for (const MosaicCell& cell : cells) {
    c0 = std::min(c0, index(cell.x0, area.left));
    c1 = std::max(c1, index(cell.x0, area.left));
    r0 = std::min(r0, index(cell.y0, area.top));
    r1 = std::max(r1, index(cell.y0, area.top));
  }
  const UINT32 columns = static_cast<UINT32>(c1 - c0 + 1), rows = static_cast<UINT32>(r1 - r0 + 1);
  std::vector<uint8_t> grid(static_cast<size_t>(columns) * rows * 4, 0);  // skipped: transparent
  for (const MosaicCell& cell : cells) {
    // The indexes are shifted by c0 and r0 so that the first cell lands on the grid's first pixel.
    // Bytes are in blue, green, red, alpha order, and with alpha 255 the premultiplied colour
    // equals the plain one.
    uint8_t* p = &grid[(static_cast<size_t>(index(cell.y0, area.top) - r0) * columns +
                        static_cast<size_t>(index(cell.x0, area.left) - c0)) * 4];
    p[0] = cell.blue;
    p[1] = cell.green;
    p[2] = cell.red;
    p[3] = 255;
  }
  // Remembered and put back at the end, so that annotations drawn after this one keep the target's
  // own smoothing.
  const D2D1_ANTIALIAS_MODE saved = target->GetAntialiasMode();
  // Aliased, so that neighbouring cells meet without seams.
  target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
  ComPtr<ID2D1Bitmap> bitmap;
  const D2D1_BITMAP_PROPERTIES props = D2D1::BitmapProperties(
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96.0f, 96.0f);
  if (SUCCEEDED(target->CreateBitmap(D2D1::SizeU(columns, rows), grid.data(), columns * 4, props,
                                     bitmap.put()))) {
    // The bitmap starts at the first cell's edge, which may lie before the image: area.left -50
    // and c0 2 give -10.
    const float left = static_cast<float>(area.left + c0 * kMosaicBlock);
    const float top = static_cast<float>(area.top + r0 * kMosaicBlock);
    target->PushAxisAlignedClip(BoxOf({area.left, area.top}, {area.right, area.bottom}),
                                D2D1_ANTIALIAS_MODE_ALIASED);
    target->DrawBitmap(bitmap.get(),
                       D2D1::RectF(left, top, left + static_cast<float>(columns * kMosaicBlock),
                                   top + static_cast<float>(rows * kMosaicBlock)),
                       1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
    target->PopAxisAlignedClip();
  } else {
    ComPtr<ID2D1SolidColorBrush> brush;
    if (SUCCEEDED(target->CreateSolidColorBrush(D2D1::ColorF(0, 0, 0, 1), brush.put()))) {
      for (const MosaicCell& cell : cells) {
        brush->SetColor(D2D1::ColorF(cell.red / 255.0f, cell.green / 255.0f, cell.blue / 255.0f, 1));
        target->FillRectangle(BoxOf({cell.x0, cell.y0}, {cell.x1, cell.y1}), brush.get());
      }
    }
  }
  target->SetAntialiasMode(saved);
}

// One sampled cell's colour, composed over white when not opaque.
void AverageCell(const BgraImage& image, int64_t c0, int64_t c1, int64_t r0, int64_t r1,
                 MosaicCell* cell) {
  // Samples the cell on a grid instead of reading each pixel when it is large: 64 pixels across
  // give a step of 4 and 16 samples, while anything under 32 is read pixel by pixel. The ranges
  // must not be empty, or count stays 0 and the division fails; MosaicCells makes them at least
  // one pixel each way.
  const int64_t k = std::max<int64_t>((c1 - c0) / 16, 1), m = std::max<int64_t>((r1 - r0) / 16, 1);
  uint64_t sum[4] = {0, 0, 0, 0};
  uint64_t count = 0;
  for (int64_t y = r0; y < r1; y += m) {
    const uint8_t* row = image.pixels.data() + static_cast<size_t>(y) * image.width * 4;
    for (int64_t x = c0; x < c1; x += k) {
      const uint8_t* p = row + x * 4;
      for (int i = 0; i < 4; ++i) sum[i] += p[i];
      ++count;
    }
  }
  uint8_t avg[4];
  // Adding half the count rounds to the nearest value: a sum of 7 over 4 samples gives 9 / 4 = 2,
  // not 1.
  for (int i = 0; i < 4; ++i) avg[i] = static_cast<uint8_t>((sum[i] + count / 2) / count);
  // The channels are premultiplied, so laying them over white just adds the missing alpha to each.
  // An average of 100 at alpha 155 becomes 200. The cap at 255 covers colour values larger than
  // their alpha allows.
  if (avg[3] < 255) {
    const int add = 255 - avg[3];
    for (int i = 0; i < 3; ++i) avg[i] = static_cast<uint8_t>(std::min(255, avg[i] + add));
    avg[3] = 255;
  }
  cell->blue = avg[0];
  cell->green = avg[1];
  cell->red = avg[2];
  cell->alpha = avg[3];
}

}  // namespace

// Does not fail as a whole: each object that cannot be made is left null, and the drawing code
// does without it. The Direct2D factory is the single-threaded kind, so it and what it creates
// must not be used from several threads at once.
AnnotationRenderer::AnnotationRenderer() {
  D2D1_FACTORY_OPTIONS options{};
  options.debugLevel = D2D1_DEBUG_LEVEL_NONE;
  if (FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory), &options,
                               reinterpret_cast<void**>(&d2dFactory))))
    d2dFactory = nullptr;
  if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                 reinterpret_cast<IUnknown**>(&dwriteFactory))))
    dwriteFactory = nullptr;
  if (d2dFactory) {
    // Round caps and joins throughout, which is why a stroke without length is drawn elsewhere as
    // a round dot.
    const D2D1_STROKE_STYLE_PROPERTIES props = D2D1::StrokeStyleProperties(
        D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND,
        10.0f, D2D1_DASH_STYLE_SOLID, 0.0f);
    if (FAILED(d2dFactory->CreateStrokeStyle(props, nullptr, 0, &strokeStyle)))
      strokeStyle = nullptr;
  }
}

AnnotationRenderer::~AnnotationRenderer() { Release(); }

// Clears each pointer after releasing it, so the destructor can run after an explicit call without
// releasing twice.
void AnnotationRenderer::Release() {
  if (strokeStyle) strokeStyle->Release();
  strokeStyle = nullptr;
  if (dwriteFactory) dwriteFactory->Release();
  dwriteFactory = nullptr;
  if (d2dFactory) d2dFactory->Release();
  d2dFactory = nullptr;
}

// Returns null when there is no pixel data, when a side exceeds what the target can hold, or when
// creation fails. The caller owns the returned reference, and the bitmap belongs to the given
// target.
ID2D1Bitmap* CreateImageBitmap(ID2D1RenderTarget* target, const BgraImage& image) {
  if (!target || !HoldsPixels(image)) return nullptr;
  const UINT32 limit = target->GetMaximumBitmapSize();
  // HoldsPixels has already ruled out sizes of 0 or less, so the casts to unsigned cannot turn a
  // negative side into a huge one.
  if (static_cast<UINT32>(image.width) > limit || static_cast<UINT32>(image.height) > limit)
    return nullptr;
  const D2D1_BITMAP_PROPERTIES props = D2D1::BitmapProperties(
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96.0f, 96.0f);
  ID2D1Bitmap* bitmap = nullptr;
  if (FAILED(target->CreateBitmap(D2D1::SizeU(image.width, image.height), image.pixels.data(),
                                  static_cast<UINT32>(image.width) * 4, props, &bitmap)))
    return nullptr;
  return bitmap;
}

// Builds the layout used both for drawing and for measuring, so the measured height matches the
// drawn text. The caller owns the reference it gets, and null means that no factory was there or a
// call failed.
IDWriteTextLayout* CreateTextLayout(const AnnotationRenderer* renderer,
                                    const ScreenshotAnnotation& annotation) {
  IDWriteFactory* factory = renderer ? renderer->dwriteFactory : nullptr;
  if (!factory) return nullptr;
  ComPtr<IDWriteTextFormat> format;
  // The size is raised to at least 1, because DirectWrite refuses a font size of 0 or below.
  if (FAILED(factory->CreateTextFormat(TextFamily(factory).c_str(), nullptr, DWRITE_FONT_WEIGHT_NORMAL,
                                       DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                       static_cast<float>(std::max(annotation.fontSize, 1.0)), L"",
                                       format.put())))
    return nullptr;
  format->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
  // An empty text is laid out as a single space, which gives TextBoxHeight the height of one line.
  const std::wstring text = annotation.text.empty() ? std::wstring(L" ") : annotation.text;
  // The width is deliberately not made absolute: corners are kept in order.
  const double width = std::max(annotation.corner2.x - annotation.corner1.x, 1.0);
  IDWriteTextLayout* layout = nullptr;
  // The large height leaves the text free to grow downwards, so that only the width makes it wrap.
  if (FAILED(factory->CreateTextLayout(text.c_str(), static_cast<UINT32>(text.size()), format.get(),
                                       static_cast<float>(width), 1000000.0f, &layout)))
    return nullptr;
  return layout;
}

double TextBoxHeight(const AnnotationRenderer* renderer, const ScreenshotAnnotation& annotation) {
  ComPtr<IDWriteTextLayout> layout;
  *layout.put() = CreateTextLayout(renderer, annotation);
  DWRITE_TEXT_METRICS metrics{};
  // Without a layout the height is estimated as one line: a font size of 20 gives 28.
  if (!layout.get() || FAILED(layout->GetMetrics(&metrics))) return annotation.fontSize * 1.4;
  return std::max(annotation.fontSize, static_cast<double>(metrics.height));
}

// Draws one annotation; the target must be between BeginDraw and EndDraw. The brush is made anew
// each time, as brushes belong to their target, and if it cannot be made the annotation is left
// out.
void DrawAnnotation(const AnnotationRenderer* renderer, ID2D1RenderTarget* target,
                    const BgraImage& image, const ScreenshotAnnotation& annotation) {
  if (!target || !renderer) return;
  ComPtr<ID2D1SolidColorBrush> brush;
  if (FAILED(target->CreateSolidColorBrush(ColorOf(annotation.color), brush.put()))) return;
  // A stroke of 0 or less would not show, so half a unit is the least.
  const float width = static_cast<float>(std::max(annotation.stroke, 0.5));
  switch (annotation.kind) {
    case AnnotationKind::kArrow:
      DrawArrow(renderer, target, annotation, brush.get(), width);
      break;
    case AnnotationKind::kFreehand:
      DrawFreehand(renderer, target, annotation, brush.get(), width);
      break;
    case AnnotationKind::kText:
      DrawTextBox(renderer, target, annotation, brush.get());
      break;
    case AnnotationKind::kRectangle: {
      const D2D1_RECT_F box = BoxOf(annotation.corner1, annotation.corner2);
      ComPtr<ID2D1SolidColorBrush> fill;
      // The inside is filled with 80% of the colour's own alpha. If the second brush cannot be
      // made, the outline is still drawn.
      if (annotation.fill &&
          SUCCEEDED(target->CreateSolidColorBrush(ColorOf(annotation.color, 0.8f), fill.put())))
        target->FillRectangle(box, fill.get());
      // Drawn after the fill, because the outline is centred on the edge and its inner half has to
      // lie on top.
      target->DrawRectangle(box, brush.get(), width, renderer->strokeStyle);
      break;
    }
    case AnnotationKind::kEllipse: {
      const D2D1_RECT_F box = BoxOf(annotation.corner1, annotation.corner2);
      const D2D1_ELLIPSE ellipse = D2D1::Ellipse(
          D2D1::Point2F((box.left + box.right) / 2, (box.top + box.bottom) / 2),
          (box.right - box.left) / 2, (box.bottom - box.top) / 2);
      ComPtr<ID2D1SolidColorBrush> fill;
      if (annotation.fill &&
          SUCCEEDED(target->CreateSolidColorBrush(ColorOf(annotation.color, 0.8f), fill.put())))
        target->FillEllipse(ellipse, fill.get());
      target->DrawEllipse(ellipse, brush.get(), width, renderer->strokeStyle);
      break;
    }
    // The mosaic is computed from the image's own pixels, not from what is on the target.
    // Annotations drawn earlier in the same area are therefore covered by it rather than blurred.
    case AnnotationKind::kBlur:
      DrawMosaic(target, image, annotation);
      break;
  }
}

// Paints the current state of the document. A null imageBitmap leaves the white ground with the
// annotations on it, and the image itself must exist, since its size sets the area.
void DrawScene(const AnnotationRenderer* renderer, ID2D1RenderTarget* target,
               ID2D1Bitmap* imageBitmap, const ScreenshotDocument& document, uint64_t excludedId) {
  if (!target) return;
  const BgraImage& image = *document.Current().image;
  const D2D1_RECT_F all = D2D1::RectF(0, 0, static_cast<float>(image.width),
                                      static_cast<float>(image.height));
  // Transparent parts of the image show white, the same ground that AverageCell composes its
  // colours over.
  ComPtr<ID2D1SolidColorBrush> white;
  if (SUCCEEDED(target->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), white.put())))
    target->FillRectangle(all, white.get());
  if (imageBitmap)
    target->DrawBitmap(imageBitmap, all, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
  // Keeps strokes and shapes that reach past the image from being drawn outside it.
  target->PushAxisAlignedClip(all, D2D1_ANTIALIAS_MODE_ALIASED);
  // An excludedId of 0 leaves nothing out, even if an annotation has the id 0.
  for (const ScreenshotAnnotation& annotation : document.Current().annotations)
    if (annotation.id != excludedId || excludedId == 0) DrawAnnotation(renderer, target, image, annotation);
  target->PopAxisAlignedClip();
}

// Writes to out only after each step has succeeded, so a failure leaves the caller's image as it
// was. COM must be initialised on the calling thread, as the WIC factory is created here.
bool RenderFlattened(const AnnotationRenderer* renderer, const ScreenshotDocument& document,
                     BgraImage* out) {
  const BgraImage& image = *document.Current().image;
  if (!renderer || !renderer->d2dFactory || !HoldsPixels(image)) return false;
  ComPtr<IWICImagingFactory> wic;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(wic.put()))))
    return false;
  ComPtr<IWICBitmap> bitmap;
  if (FAILED(wic->CreateBitmap(image.width, image.height, GUID_WICPixelFormat32bppPBGRA,
                               WICBitmapCacheOnLoad, bitmap.put())))
    return false;
  // The pixel format matches the WIC bitmap's, and 96 DPI makes one drawing unit equal one image
  // pixel.
  const D2D1_RENDER_TARGET_PROPERTIES props = D2D1::RenderTargetProperties(
      D2D1_RENDER_TARGET_TYPE_SOFTWARE,
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96.0f, 96.0f);
  ComPtr<ID2D1RenderTarget> target;
  if (FAILED(renderer->d2dFactory->CreateWicBitmapRenderTarget(bitmap.get(), props, target.put())))
    return false;
  target->BeginDraw();
  target->Clear(D2D1::ColorF(1, 1, 1, 1));
  {
    // Too large for the target: the annotations are still drawn, on white.
    ComPtr<ID2D1Bitmap> imageBitmap;
    *imageBitmap.put() = CreateImageBitmap(target.get(), image);
    DrawScene(renderer, target.get(), imageBitmap.get(), document, /*excludedId=*/0);
  }
  // Drawing calls return no errors themselves; Direct2D collects them and reports them here.
  if (FAILED(target->EndDraw())) return false;
  BgraImage flat;
  flat.width = image.width;
  flat.height = image.height;
  flat.pixels.resize(static_cast<size_t>(image.width) * image.height * 4);
  if (FAILED(bitmap->CopyPixels(nullptr, static_cast<UINT>(image.width) * 4,
                                static_cast<UINT>(flat.pixels.size()), flat.pixels.data())))
    return false;
  // Byte 3 of each pixel is its alpha. Setting it to 255 makes the result fully opaque whatever
  // rounding the blending left.
  for (size_t i = 3; i < flat.pixels.size(); i += 4) flat.pixels[i] = 255;
  *out = std::move(flat);
  return true;
}

// The head grows with the stroke but takes at most 30% of the arrow. Stroke 5 and length 400 give
// min(64, 120) = 64; length 100 gives 30. Strokes below 2.5 count as 2.5.
double ArrowHeadLength(const ScreenshotAnnotation& arrow, double length) {
  return std::min(32 * std::max(arrow.stroke / 2.5, 1.0), 0.3 * length);
}

// Turns n points into a start followed by pairs of control point and end point, 2n - 1 in all.
// Segments end midway between input points, so neighbours meet in the same direction and no corner
// shows. (0,0), (10,0), (10,10) become (0,0), (10,0), (10,5), (10,7.5), (10,10). The output is
// cleared first, so it must not be the input vector.
void SmoothStrokePoints(const std::vector<PointD>& points, std::vector<PointD>* out) {
  out->clear();
  const size_t n = points.size();
  if (n == 0) return;
  auto mid = [](PointD a, PointD b) { return PointD{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
  out->push_back(points[0]);
  if (n == 1) return;
  if (n == 2) {
    out->push_back(mid(points[0], points[1]));
    out->push_back(points[1]);
    return;
  }
  out->reserve(2 * n - 1);
  for (size_t i = 1; i + 1 < n; ++i) {
    out->push_back(points[i]);
    out->push_back(mid(points[i], points[i + 1]));
  }
  // The last control point lies midway on the line to the last input point, so the stroke runs out
  // straight and ends exactly there.
  out->push_back(mid(out->back(), points[n - 1]));
  out->push_back(points[n - 1]);
}

// Splits the rectangle into blocks from its upper left corner and adds one averaged cell for each
// block that touches the image. Blocks at the right and bottom may be smaller. An empty rectangle,
// a block size of 0 or less or an image without pixels gives no cells.
void MosaicCells(const BgraImage& image, PointD corner1, PointD corner2, double blockSize,
                 std::vector<MosaicCell>* out) {
  out->clear();
  const RectD r = NormalizeRect(corner1, corner2);
  // Corners that are not finite would never end the walk below.
  if (!std::isfinite(r.left) || !std::isfinite(r.top) || !std::isfinite(r.right) ||
      !std::isfinite(r.bottom) || !std::isfinite(blockSize))
    return;
  if (!(r.left < r.right) || !(r.top < r.bottom) || !(blockSize > 0) || !HoldsPixels(image)) return;
  const double width = image.width, height = image.height;
  // The grid stays anchored at the rectangle; bands and columns wholly
  // before the image are stepped over by index rather than walked.
  const double firstBand = r.top < 0 ? std::floor(-r.top / blockSize) : 0;
  // With r.left at -50 and blocks of 20 this is floor(2.5) = 2, so the walk starts at the column
  // from -10 to 10, the first one reaching into the image.
  const double firstColumn = r.left < 0 ? std::floor(-r.left / blockSize) : 0;
  for (double band = firstBand;; ++band) {
    const double top = r.top + band * blockSize;
    if (!(top < r.bottom) || top >= height) break;
    const double bottom = std::min(r.bottom, top + blockSize);
    const double ct = std::clamp(top, 0.0, height), cb = std::clamp(bottom, 0.0, height);
    if (!(cb > ct)) continue;
    // Rounded outwards, so pixels that are partly covered count too: 5.5 to 25.5 reads rows 5 to
    // 25. The lower bound of r0 + 1 keeps at least one row, which AverageCell needs.
    const int64_t r0 = std::clamp<int64_t>(static_cast<int64_t>(std::floor(ct)), 0, image.height - 1);
    const int64_t r1 = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(cb)), r0 + 1, image.height);
    for (double column = firstColumn;; ++column) {
      const double left = r.left + column * blockSize;
      if (!(left < r.right) || left >= width) break;
      const double right = std::min(r.right, left + blockSize);
      const double cl = std::clamp(left, 0.0, width), cr = std::clamp(right, 0.0, width);
      if (!(cr > cl)) continue;
      const int64_t c0 = std::clamp<int64_t>(static_cast<int64_t>(std::floor(cl)), 0, image.width - 1);
      const int64_t c1 = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(cr)), c0 + 1, image.width);
      MosaicCell cell;
      // The cell keeps its edges on the grid, even where they lie outside the image; only the
      // sampled range is cut to it. DrawMosaic depends on this to work out the index from the
      // edge.
      cell.x0 = left;
      cell.y0 = top;
      cell.x1 = right;
      cell.y1 = bottom;
      AverageCell(image, c0, c1, r0, r1, &cell);
      out->push_back(cell);
    }
  }
}

}  // namespace ixo_client
