// Anti-aliased shapes on any device context: rounded rectangles, pills,
// ellipses, corner masks, dashed outlines and a rotated capsule. Each shape is
// rendered by Direct2D on a shared scratch bitmap when that works, else by a
// per-pixel coverage computation, and alpha-blended onto the target; when even
// blending fails plain GDI draws it. User-interface thread only (the drawing
// state is unlocked); RoundRectCoverage is pure. Nothing here logs.
#pragma once

#include "ixo_windows.h"

#include <d2d1.h>
#include <dwrite.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace ixo_client {

struct ScratchCanvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
};

struct TextInk {
  float offsetX = 0;
  float offsetY = 0;
  float inkWidth = 0;
  float inkHeight = 0;
};

// Process-wide drawing state, created zeroed on first use and never freed.
struct DrawingState {
  ID2D1Factory* d2dFactory = nullptr;
  IDWriteFactory* dwriteFactory = nullptr;
  bool factoriesFailed = false;

  ID2D1DCRenderTarget* premultipliedTarget = nullptr;
  ID2D1SolidColorBrush* premultipliedBrush = nullptr;
  bool premultipliedDisabled = false;
  bool premultipliedVerified = false;
  int softwareShapesDepth = 0;  // ScopedSoftwareShapes alive
  uint64_t direct2dShapeTiles = 0;

  ScratchCanvas canvas;
  std::map<COLORREF, HBRUSH> brushes;

  ID2D1DCRenderTarget* gdiTarget = nullptr;
  ID2D1SolidColorBrush* gdiBrush = nullptr;
  bool gdiTargetFailed = false;
  std::map<int, IDWriteTextFormat*> textFormats;
  std::map<std::pair<int, std::wstring>, TextInk> inks;
  IDWriteFontFace* iconFace = nullptr;
  bool iconFaceFailed = false;

  std::map<std::pair<float, float>, ID2D1StrokeStyle*> strokeStyles;
  bool dashProbeDone = false;
  bool dashesShow = false;
};

DrawingState& GetDrawingState();

bool FillRoundRect(HDC dc, const RECT* rect, int radius, COLORREF colour);
bool StrokeRoundRect(HDC dc, const RECT* rect, int radius, COLORREF colour, int width);
bool FillPill(HDC dc, const RECT* rect, COLORREF colour);
bool StrokePill(HDC dc, const RECT* rect, COLORREF colour, int width);
bool FillEllipse(HDC dc, const RECT* rect, COLORREF colour);
bool StrokeEllipse(HDC dc, const RECT* rect, COLORREF colour, int width);
bool PaintCornerMask(HDC dc, const RECT* rect, int radius, COLORREF colour);
void FillSolidRect(HDC dc, const RECT* rect, COLORREF colour);
// Premultiplied BGRA rows, top first, stretched onto rect with per-pixel alpha.
bool BlendPixels(HDC dc, const RECT* rect, const void* pixels, int width, int height);

bool StrokeDashedRoundRect(HDC dc, const RECT* rect, int radius, COLORREF colour, int width,
                           int dash, int gap);
bool StrokeDashedEllipse(HDC dc, const RECT* rect, COLORREF colour, int width, int dash,
                         int gap);
bool FillRotatedCapsule(HDC dc, const RECT* rect, int thickness, double angle, COLORREF colour);
ID2D1StrokeStyle* DashStrokeStyle(float dash, float gap);

// Coverage of (x, y), measured from the top-left corner, by a width x height
// rectangle whose corners in `cornerMask` (1 TL, 2 TR, 4 BL, 8 BR) are rounded.
double RoundRectCoverage(double x, double y, double width, double height, double radius,
                         unsigned cornerMask);
// Signed distances (negative inside) used by every coverage rule.
double RoundRectDistance(double x, double y, double w, double h, double r);
double EllipseDistance(double x, double y, double w, double h);

// Dash fitting: a whole number of periods on perimeter P; nullopt means solid.
struct DashFit {
  double period;
  double dash;
  double gap;
};
std::optional<DashFit> FitDashes(double perimeter, double dash, double gap);

// A 32-bit top-down DIB section (BGRA rows, no padding) and its pixels, or
// nullptr with nothing left behind. The caller owns the bitmap and its DC.
HBITMAP CreateTopDownDib(int width, int height, uint32_t** pixels);

ScratchCanvas* AcquireScratchCanvas(int width, int height);
bool EnsureD2DFactories();
// Starts loading the Direct2D library on a worker thread, so the first
// drawing call does not pay for it; any thread; only the first call starts
// one.
void PreloadDrawingLibraries();
ID2D1DCRenderTarget* EnsurePremultipliedTarget();
void ReleasePremultipliedTarget();

void GdiRoundRectFallback(HDC dc, const RECT* rect, int radius, std::optional<COLORREF> fill,
                          std::optional<COLORREF> pen, int penWidth);
void GdiEllipseFallback(HDC dc, const RECT* rect, std::optional<COLORREF> fill,
                        std::optional<COLORREF> pen, int penWidth);

// Premultiplied BGRA pixel of `colour` at coverage alpha (0..1).
uint32_t PremultipliedPixel(COLORREF colour, double alpha);

// While one lives, shapes take the per-pixel coverage path and never bind
// the Direct2D target; scopes nest. For painters of a 32-bpp DIB that is
// repainted often: per corner tile the coverage loop is cheaper than binding
// and reading back a render target, and its geometry is the same.
class ScopedSoftwareShapes {
 public:
  ScopedSoftwareShapes() { ++GetDrawingState().softwareShapesDepth; }
  ~ScopedSoftwareShapes() { --GetDrawingState().softwareShapesDepth; }
  ScopedSoftwareShapes(const ScopedSoftwareShapes&) = delete;
  ScopedSoftwareShapes& operator=(const ScopedSoftwareShapes&) = delete;
};

// How many shape tiles Direct2D has put on a target in this process.
inline uint64_t Direct2DShapeTiles() { return GetDrawingState().direct2dShapeTiles; }

// false keeps every later shape off Direct2D, as a failed self-test does;
// true lets the next shape create and self-test the target again. Either
// drops the tiles Direct2D drew before.
void SetDirect2DShapesEnabledForTesting(bool enabled);

}  // namespace ixo_client
