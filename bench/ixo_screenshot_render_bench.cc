// Times the screenshot editor's repaint of a 3840 x 2160 capture with 200
// annotations of every kind into a 1440 x 900 window buffer, fitted and at
// 100 %, as the editor paints: the scene's kept pixels brought up to date
// and copied, then the toolbar band drawn through a DC render target over a
// copy of the pixels under it. First the whole scene drawn through Direct2D
// in one pass (what every frame after a change of the scene cost while the
// scene was drawn whole); then the editor's frames: nothing in the scene
// changed, a shape or a text dragged, typing in the text being edited, a pen
// stroke growing, a zoom step, a scroll step back and forth and a scroll
// onward; then the flattening for export.
// Run by hand: out/x64/bench/ixo_screenshot_render_bench.exe
#include "ixo_screenshot_annotation_renderer.h"
#include "ixo_screenshot_document.h"
#include "ixo_screenshot_scene_cache.h"

#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

using namespace ixo_client;

namespace {

constexpr int kImageW = 3840;
constexpr int kImageH = 2160;
constexpr int kWindowW = 1440;
constexpr int kWindowH = 900;
constexpr int kAnnotations = 200;

std::shared_ptr<BgraImage> Capture() {
  auto image = std::make_shared<BgraImage>();
  image->width = kImageW;
  image->height = kImageH;
  image->pixels.resize(static_cast<size_t>(kImageW) * kImageH * 4);
  for (int y = 0; y < kImageH; ++y)
    for (int x = 0; x < kImageW; ++x) {
      uint8_t* p = &image->pixels[(static_cast<size_t>(y) * kImageW + x) * 4];
      p[0] = static_cast<uint8_t>(x * 7 + y);
      p[1] = static_cast<uint8_t>(y * 3);
      p[2] = static_cast<uint8_t>(x ^ y);
      p[3] = 255;
    }
  return image;
}

// Spread over the image: arrows, 40-point pen strokes, texts, rectangles,
// ellipses (half of them filled) and 160 x 120 blurs, in turn.
void Annotate(ScreenshotDocument* doc) {
  const uint32_t colors[] = {0xFFE53935, 0xFF1E88E5, 0xFF43A047, 0xFFFB8C00, 0xFF000000};
  for (int i = 0; i < kAnnotations; ++i) {
    const double x = 60 + (i * 397) % (kImageW - 400), y = 60 + (i * 211) % (kImageH - 300);
    ScreenshotAnnotation a;
    a.kind = static_cast<AnnotationKind>(i % 6);
    a.color = colors[i % 5];
    a.stroke = 5;
    a.fontSize = 36;
    a.fill = (i / 6) % 2 == 0;
    a.corner1 = {x, y};
    a.corner2 = {x + 160 + i % 90, y + 120 + i % 50};
    a.start = {x, y + 200};
    a.end = {x + 280, y};
    if (a.kind == AnnotationKind::kFreehand)
      for (int k = 0; k < 40; ++k) a.points.push_back({x + k * 8, y + 40 * std::sin(k * 0.4)});
    if (a.kind == AnnotationKind::kText) a.text = L"Note " + std::to_wstring(i) + L": look here";
    if (a.kind == AnnotationKind::kBlur) a.corner2 = {x + 160, y + 120};
    doc->Add(std::move(a));
  }
}

struct Frames {
  double median = 0, worst = 0;
};

template <typename F>
Frames Time(int rounds, F&& frame) {
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    frame();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back()};
}

}  // namespace

int main() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  AnnotationRenderer renderer;
  if (!renderer.usable()) {
    std::printf("no Direct2D or DirectWrite\n");
    return 1;
  }
  ScreenshotDocument doc(Capture());
  Annotate(&doc);

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = kWindowW;
  info.bmiHeader.biHeight = -kWindowH;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP buffer = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, buffer);
  const RECT window{0, 0, kWindowW, kWindowH};

  ID2D1DCRenderTarget* target = nullptr;
  const D2D1_RENDER_TARGET_PROPERTIES props = D2D1::RenderTargetProperties(
      D2D1_RENDER_TARGET_TYPE_DEFAULT,
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE));
  if (FAILED(renderer.d2dFactory->CreateDCRenderTarget(&props, &target)) ||
      FAILED(target->BindDC(dc, &window))) {
    std::printf("no DC render target\n");
    return 1;
  }
  ID2D1Bitmap* image = CreateImageBitmap(target, *doc.Current().image);
  std::printf("%dx%d capture, %d annotations, %dx%d window, image bitmap %s (ms per frame)\n",
              kImageW, kImageH, kAnnotations, kWindowW, kWindowH, image ? "made" : "too large");

  auto paint = [&](double zoom, double panX, double panY) {
    target->BindDC(dc, &window);
    target->BeginDraw();
    target->Clear(D2D1::ColorF(0.93f, 0.93f, 0.94f, 1));
    target->SetTransform(D2D1::Matrix3x2F::Scale(static_cast<float>(zoom), static_cast<float>(zoom)) *
                         D2D1::Matrix3x2F::Translation(static_cast<float>(panX), static_cast<float>(panY)));
    DrawScene(&renderer, target, image, doc, /*excludedId=*/0);
    target->SetTransform(D2D1::Matrix3x2F::Identity());
    target->EndDraw();
    GdiFlush();
  };
  constexpr int kRounds = 40;
  const double fit = std::min(static_cast<double>(kWindowW - 48) / kImageW,
                              static_cast<double>(kWindowH - 48) / kImageH);
  paint(fit, 24, 24);  // warm-up: fonts, shaders
  const Frames fitted = Time(kRounds, [&] { paint(fit, 24, 24); });
  const Frames actual = Time(kRounds, [&] { paint(1.0, -1200, -600); });
  std::printf("  whole scene drawn, fitted (zoom %.3f)  median %.2f, worst %.2f\n", fit,
              fitted.median, fitted.worst);
  std::printf("  whole scene drawn, 100 %%               median %.2f, worst %.2f\n",
              actual.median, actual.worst);

  // The editor's frame: kept pixels, then its toolbar band (three bars).
  ScreenshotSceneCache cache;
  const RECT band{0, kWindowH - 150, kWindowW, kWindowH};
  ID2D1SolidColorBrush* bar = nullptr;
  uint64_t excluded = 0;
  std::vector<double> updates;  // each frame's time in the cache's Update
  auto medianUpdate = [&] {
    std::vector<double> sorted = updates;
    std::sort(sorted.begin(), sorted.end());
    updates.clear();
    return sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
  };
  auto frame = [&](double zoom, double panX, double panY) {
    SceneView view;
    view.width = kWindowW;
    view.height = kWindowH;
    view.zoom = zoom;
    view.origin = {panX, panY};
    view.canvas = RECT{20, 20, kWindowW - 20, kWindowH - 88};
    view.background = RGB(228, 228, 231);
    view.excludedId = excluded;
    const auto begin = std::chrono::steady_clock::now();
    cache.Update(&renderer, doc, view);
    updates.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    BitBlt(dc, 0, 0, kWindowW, kWindowH, cache.dc(), 0, 0, SRCCOPY);
    target->BindDC(dc, &band);
    target->BeginDraw();
    if (ID2D1Bitmap* under = cache.CopyForTarget(target, band)) {
      target->DrawBitmap(under, D2D1::RectF(0, 0, kWindowW, 150), 1.0f,
                         D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
      under->Release();
    }
    if (!bar) target->CreateSolidColorBrush(D2D1::ColorF(0.98f, 0.98f, 0.98f, 1), &bar);
    if (bar) {
      target->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(420, 90, 1020, 134), 22, 22), bar);
      target->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(470, 38, 970, 82), 22, 22), bar);
      target->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(1250, 94, 1420, 130), 18, 18), bar);
    }
    target->EndDraw();
    GdiFlush();
  };
  // One annotation of each kind but text dragged by a few image pixels a
  // frame, a text dragged the same way, a pen stroke growing by a point a
  // frame, the text being edited in place retyped, a zoom step and a
  // scroll step of one wheel notch (120 pixels).
  // Each kind's first annotation that both views show whole (at 100 % the
  // canvas shows image pixels 1220-2620 by 620-1412).
  uint64_t dragged[6] = {};
  for (const ScreenshotAnnotation& a : doc.Current().annotations) {
    const RectD b = AnnotationVisualBounds(a);
    if (b.left > 1300 && b.right < 2500 && b.top > 700 && b.bottom < 1330 &&
        !dragged[static_cast<int>(a.kind)])
      dragged[static_cast<int>(a.kind)] = a.id;
  }
  for (int kind = 0; kind < 6; ++kind)
    if (!dragged[kind]) {
      std::printf("no %s in both views\n", AnnotationKindName(static_cast<AnnotationKind>(kind)));
      return 1;
    }
  int step = 0;
  double zoom = fit, panX = 24, panY = 24;
  auto at = [&] { frame(zoom, panX, panY); };
  auto dragShape = [&] {
    static const int kShapes[] = {0, 1, 3, 4, 5};
    ScreenshotAnnotation* a = doc.Find(dragged[kShapes[step % 5]]);
    TranslateAnnotation(a, (step / 5) % 2 ? -3 : 3, 2);
    ++step;
    at();
  };
  auto dragText = [&] {
    TranslateAnnotation(doc.Find(dragged[2]), (step / 2) % 2 ? -3 : 3, 2);
    ++step;
    at();
  };
  auto strokePoint = [&] {
    ScreenshotAnnotation* a = doc.Find(dragged[1]);
    const PointD last = a->points.back();
    a->points.push_back({last.x + 5, last.y + ((step++ % 4) - 1.5) * 4});
    at();
  };
  auto typeText = [&] {
    ScreenshotAnnotation* a = doc.Find(dragged[2]);
    a->text += L"x";
    excluded = dragged[2];
    at();
  };
  int flip = 0;
  auto zoomStep = [&] {
    zoom = ++flip % 2 ? zoom * 1.1 : zoom / 1.1;
    at();
  };
  auto scrollStep = [&] {
    panY += ++flip % 2 ? -120 : 120;
    at();
  };
  // Half a notch a frame, always down, so that annotations keep coming
  // into the look-ahead.
  auto scrollOn = [&] {
    panY -= 60;
    at();
  };
  struct Row {
    const char* name;
    Frames fitted, actual;
    double fittedUpdate = 0, actualUpdate = 0;
  };
  std::vector<Row> rowsOut;
  auto measure = [&](const char* name, int rounds, const std::function<void()>& f) {
    Row row{name, {}, {}};
    zoom = fit, panX = 24, panY = 24, excluded = 0;
    do at(); while (!cache.settled());
    updates.clear();
    row.fitted = Time(rounds, f);
    row.fittedUpdate = medianUpdate();
    zoom = 1.0, panX = -1200, panY = -600, excluded = 0;
    do at(); while (!cache.settled());
    updates.clear();
    row.actual = Time(rounds, f);
    row.actualUpdate = medianUpdate();
    rowsOut.push_back(row);
  };
  {
    const Frames first = Time(3, [&] {
      cache.Release();
      frame(fit, 24, 24);
    });
    std::printf("  editor frame, first (every tile drawn) fitted median %7.2f, worst %7.2f\n",
                first.median, first.worst);
  }
  measure("scene unchanged", kRounds, at);
  measure("drag of a shape", kRounds, dragShape);
  measure("drag of a text", kRounds, dragText);
  measure("typing in a text", kRounds, typeText);
  measure("new pen stroke point", kRounds, strokePoint);
  measure("zoom step", 10, zoomStep);
  measure("scroll step", 10, scrollStep);
  measure("scroll onward", 8, scrollOn);
  // After a zoom step the annotations stand in scaled until drawn again, a
  // frame's budget at a time: how many frames and how long until all are.
  for (const auto& [z, x, y, budget] :
       {std::tuple{fit, 24.0, 24.0, 4.0}, std::tuple{1.0, -1200.0, -600.0, 4.0},
        std::tuple{fit, 24.0, 24.0, 5.0}, std::tuple{1.0, -1200.0, -600.0, 5.0}}) {
    cache.set_budget_ms(budget);
    zoom = z, panX = x, panY = y, excluded = 0;
    do at(); while (!cache.settled());
    zoom = z * 1.1;
    int frames = 0;
    const auto begin = std::chrono::steady_clock::now();
    do {
      at();
      ++frames;
    } while (!cache.settled() && frames < 1000);
    std::printf("  zoom step at %.3f settled (budget %.0f ms) after %d frames, %.2f ms\n", z, budget, frames,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                    .count());
  }
  cache.set_budget_ms(4);
  for (const Row& row : rowsOut)
    std::printf("  editor frame, %-22s fitted median %7.2f, worst %7.2f (update %6.2f) | 100 %% median "
                "%7.2f, worst %7.2f (update %6.2f)\n",
                row.name, row.fitted.median, row.fitted.worst, row.fittedUpdate,
                row.actual.median, row.actual.worst, row.actualUpdate);
  if (bar) bar->Release();
  cache.Release();

  // Where the time goes: an empty frame, the image alone, then each kind alone.
  {
    const Frames empty = Time(10, [&] {
      target->BindDC(dc, &window);
      target->BeginDraw();
      target->Clear(D2D1::ColorF(0.93f, 0.93f, 0.94f, 1));
      target->EndDraw();
      GdiFlush();
    });
    std::printf("    empty frame                median %.2f\n", empty.median);
    const Frames layouts = Time(10, [&] {
      for (const ScreenshotAnnotation& a : doc.Current().annotations)
        if (a.kind == AnnotationKind::kText) CreateTextLayout(&renderer, a)->Release();
    });
    std::printf("    text layouts alone         median %.2f\n", layouts.median);
    const Frames cells = Time(10, [&] {
      std::vector<MosaicCell> out;
      for (const ScreenshotAnnotation& a : doc.Current().annotations)
        if (a.kind == AnnotationKind::kBlur) MosaicCells(*doc.Current().image, a.corner1, a.corner2, 20, &out);
    });
    std::printf("    mosaic cells alone         median %.2f\n", cells.median);
  }
  {
    const DocumentState all = doc.Snapshot();
    for (int kind = -1; kind < 6; ++kind) {
      DocumentState only = all;
      only.annotations.clear();
      for (const ScreenshotAnnotation& a : all.annotations)
        if (static_cast<int>(a.kind) == kind) only.annotations.push_back(a);
      doc.Restore(std::move(only));
      const Frames f = Time(10, [&] { paint(fit, 24, 24); });
      std::printf("    fitted, %-10s only      median %.2f\n",
                  kind < 0 ? "image" : AnnotationKindName(static_cast<AnnotationKind>(kind)), f.median);
    }
    doc.Restore(all.annotations.empty() ? all : DocumentState(all));
  }

  BgraImage flat;
  const Frames flatten = Time(5, [&] { RenderFlattened(&renderer, doc, &flat); });
  std::printf("  flattened for export         median %.2f, worst %.2f\n", flatten.median,
              flatten.worst);

  if (image) image->Release();
  target->Release();
  SelectObject(dc, old);
  DeleteObject(buffer);
  DeleteDC(dc);
  CoUninitialize();
  return 0;
}
