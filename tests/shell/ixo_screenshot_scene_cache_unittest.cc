// The screenshot editor's kept scene pixels: after every kind of edit, a
// change of view and a new image, the kept pixels equal a scene drawn into
// fresh pixels, an unchanged scene is not drawn again, an edit puts together
// only where it changed, a scroll draws again no annotation it brings back
// and none past its budget, and a zoomed image shows only inside the canvas.
#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ixo_screenshot_annotation_renderer.h"
#include "ixo_screenshot_document.h"
#include "ixo_screenshot_scene_cache.h"

namespace ixo_client {
namespace {

constexpr int kW = 320;
constexpr int kH = 220;

// A gradient, so that a wrong offset or scale of the image shows.
std::shared_ptr<BgraImage> Gradient(int w, int h) {
  auto image = std::make_shared<BgraImage>();
  image->width = w;
  image->height = h;
  image->pixels.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &image->pixels[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<uint8_t>(x * 5);
      p[1] = static_cast<uint8_t>(y * 3);
      p[2] = static_cast<uint8_t>((x ^ y) * 2);
      p[3] = 255;
    }
  return image;
}

ScreenshotAnnotation Make(AnnotationKind kind, double x, double y, uint32_t color) {
  ScreenshotAnnotation a;
  a.kind = kind;
  a.color = color;
  a.stroke = 4;
  a.fontSize = 18;
  a.corner1 = {x, y};
  a.corner2 = {x + 70, y + 40};
  a.start = {x, y + 40};
  a.end = {x + 70, y};
  a.fill = kind == AnnotationKind::kEllipse;
  if (kind == AnnotationKind::kFreehand)
    for (int k = 0; k < 12; ++k) a.points.push_back({x + k * 6, y + (k % 3) * 9});
  if (kind == AnnotationKind::kText) a.text = L"Look here";
  return a;
}

// The first pixel where two window-sized BGRX buffers differ in colour,
// or an empty string.
std::string FirstDifference(const uint8_t* a, const uint8_t* b) {
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint8_t* p = a + (static_cast<size_t>(y) * kW + x) * 4;
      const uint8_t* q = b + (static_cast<size_t>(y) * kW + x) * 4;
      if (std::memcmp(p, q, 3) != 0)
        return "at " + std::to_string(x) + "," + std::to_string(y) + ": kept " +
               std::to_string(p[2]) + "," + std::to_string(p[1]) + "," + std::to_string(p[0]) +
               ", whole " + std::to_string(q[2]) + "," + std::to_string(q[1]) + "," +
               std::to_string(q[0]);
    }
  return "";
}

class ScreenshotSceneCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(renderer_.usable());
    doc_ = std::make_unique<ScreenshotDocument>(Gradient(200, 150));
    const AnnotationKind kinds[] = {AnnotationKind::kRectangle, AnnotationKind::kArrow,
                                    AnnotationKind::kText,      AnnotationKind::kEllipse,
                                    AnnotationKind::kFreehand,  AnnotationKind::kBlur};
    const uint32_t colors[] = {0xFFE53935, 0xFF1E88E5, 0xFF000000, 0xC043A047, 0xFFFB8C00, 0};
    for (int i = 0; i < 6; ++i)
      ids_.push_back(doc_->Add(Make(kinds[i], 10 + i * 25, 12 + (i % 3) * 35, colors[i])));
    view_.width = kW;
    view_.height = kH;
    view_.zoom = 1.25;
    view_.origin = {21.5, 14};
    view_.background = RGB(228, 228, 231);
    view_.canvas = RECT{12, 10, kW - 12, kH - 40};
  }
  void TearDown() override { CoUninitialize(); }

  // The kept pixels brought up to date, against the scene drawn whole.
  void ExpectSameAsWhole(const std::string& step) {
    ASSERT_TRUE(kept_.Update(&renderer_, *doc_, view_)) << step;
    // After a zoom, the tiles scaled for now are drawn again by the next
    // updates.
    for (int more = 0; more < 100 && !kept_.settled(); ++more)
      ASSERT_TRUE(kept_.Update(&renderer_, *doc_, view_)) << step;
    ASSERT_TRUE(kept_.settled()) << step;
    ScreenshotSceneCache whole;
    ASSERT_TRUE(whole.Update(&renderer_, *doc_, view_)) << step;
    EXPECT_EQ(FirstDifference(kept_.pixels(), whole.pixels()), "") << step;
  }

  AnnotationRenderer renderer_;
  std::unique_ptr<ScreenshotDocument> doc_;
  std::vector<uint64_t> ids_;
  SceneView view_;
  ScreenshotSceneCache kept_;
};

TEST_F(ScreenshotSceneCacheTest, EveryEditLeavesThePixelsOfAWholeRedraw) {
  ExpectSameAsWhole("first");
  ASSERT_TRUE(kept_.Update(&renderer_, *doc_, view_));
  EXPECT_TRUE(IsRectEmpty(&kept_.last_drawn())) << "an unchanged scene is drawn again";

  struct Step {
    const char* name;
    std::function<void()> edit;
  };
  const Step steps[] = {
      {"move the text", [&] { TranslateAnnotation(doc_->Find(ids_[2]), 7, 3); }},
      {"move the pen stroke a fraction",
       [&] { TranslateAnnotation(doc_->Find(ids_[4]), -2.5, 1.25); }},
      {"recolour the rectangle", [&] { doc_->Find(ids_[0])->color = 0xFF00AA00; }},
      {"fill the rectangle", [&] { doc_->Find(ids_[0])->fill = true; }},
      {"thicken the arrow", [&] { doc_->Find(ids_[1])->stroke = 11; }},
      {"retype the text", [&] { doc_->Find(ids_[2])->text = L"Another\nline"; }},
      {"move the blur over the ellipse", [&] { TranslateAnnotation(doc_->Find(ids_[5]), -30, 5); }},
      {"bring the rectangle to the front", [&] { doc_->BringToFront({ids_[0]}); }},
      {"send the ellipse to the back", [&] { doc_->SendToBack({ids_[3]}); }},
      {"delete the arrow", [&] { doc_->Remove({ids_[1]}); }},
      {"add an arrow over everything",
       [&] { ids_.push_back(doc_->Add(Make(AnnotationKind::kArrow, 40, 30, 0xFF101010))); }},
      {"duplicate the text", [&] { doc_->Duplicate({ids_[2]}, 12); }},
      {"leave out the text being edited", [&] { view_.excludedId = ids_[2]; }},
      {"take the text back", [&] { view_.excludedId = 0; }},
      {"resize the ellipse",
       [&] {
         ScreenshotAnnotation* a = doc_->Find(ids_[3]);
         MapAnnotation(a, NormalizeRect(a->corner1, a->corner2), RectD{60, 20, 131.5, 77.25});
       }},
      {"a new pen stroke point", [&] { doc_->Find(ids_[4])->points.push_back({150.5, 60.25}); }},
      {"edit the text in place", [&] { view_.excludedId = ids_[2]; }},
      {"type into the text being edited", [&] { doc_->Find(ids_[2])->text += L" more"; }},
      {"move the text being edited", [&] { TranslateAnnotation(doc_->Find(ids_[2]), 3, 3); }},
      {"end the edit", [&] { view_.excludedId = 0; }},
      {"scroll a wheel notch", [&] { view_.origin.y -= 40; }},
      {"scroll sideways a wheel notch", [&] { view_.origin.x -= 40; }},
      {"scroll back", [&] {
         view_.origin.x += 40;
         view_.origin.y += 40;
       }},
      {"scroll and move a shape in one frame", [&] {
         view_.origin.y += 17;
         TranslateAnnotation(doc_->Find(ids_[0]), 4, 0);
       }},
      {"scroll a shape out of the canvas", [&] { view_.origin.x -= 150; }},
      {"scroll it back in", [&] { view_.origin.x += 150; }},
      {"scroll by a fraction", [&] { view_.origin.x += 0.3; }},
      {"zoom in at a point", [&] {
         view_.origin.x = 160 - 1.1 * (160 - view_.origin.x);
         view_.origin.y = 90 - 1.1 * (90 - view_.origin.y);
         view_.zoom *= 1.1;
       }},
      {"move a shape a fraction after the zoom",
       [&] { TranslateAnnotation(doc_->Find(ids_[0]), 0.7, -0.4); }},
      {"zoom", [&] { view_.zoom = 0.8; }},
      {"pan", [&] { view_.origin = {-30, 5.5}; }},
      {"zoom far in, annotations cut by the canvas", [&] {
         view_.zoom = 3.5;
         view_.origin = {-120.25, -60.5};
       }},
      {"scroll while zoomed far in", [&] { view_.origin.x += 120; }},
      {"drag a shape partly off the canvas",
       [&] { TranslateAnnotation(doc_->Find(ids_[0]), -25, 0); }},
      {"zoom so far in that tiles are drawn only near the canvas", [&] {
         view_.zoom = 13;
         view_.origin = {-560.5, -300.25};
       }},
      {"scroll there", [&] { view_.origin.x -= 120; }},
      {"scroll there again", [&] { view_.origin.y += 200; }},
      {"move a shape there", [&] { TranslateAnnotation(doc_->Find(ids_[3]), 3, 1); }},
      {"fit again", [&] {
         view_.zoom = 1.25;
         view_.origin = {21.5, 14};
       }},
      {"dark background", [&] { view_.background = RGB(28, 28, 30); }},
      {"a smaller canvas", [&] { view_.canvas = RECT{30, 20, kW - 50, kH - 60}; }},
      {"crop", [&] {
         DocumentState before = doc_->Snapshot();
         ASSERT_TRUE(doc_->Crop(RectD{20, 10, 150, 120}));
         doc_->Commit(std::move(before));
       }},
      {"move after the crop", [&] { TranslateAnnotation(doc_->Find(ids_[3]), 4, 4); }},
      {"undo the crop", [&] { ASSERT_TRUE(doc_->Undo()); }},
  };
  for (const Step& step : steps) {
    step.edit();
    ExpectSameAsWhole(step.name);
  }
}

// A drag step puts together only what the dragged annotation covered and
// covers, and draws no other annotation again; a scroll by whole pixels
// draws none.
TEST_F(ScreenshotSceneCacheTest, AnEditPutsTogetherOnlyWhereItsAnnotationWasAndIs) {
  ASSERT_TRUE(kept_.Update(&renderer_, *doc_, view_));
  auto onScreen = [&](const ScreenshotAnnotation& a) {
    const RectD b = AnnotationVisualBounds(a);
    return RECT{static_cast<LONG>(std::floor(view_.origin.x + view_.zoom * b.left)) - 3,
                static_cast<LONG>(std::floor(view_.origin.y + view_.zoom * b.top)) - 3,
                static_cast<LONG>(std::ceil(view_.origin.x + view_.zoom * b.right)) + 3,
                static_cast<LONG>(std::ceil(view_.origin.y + view_.zoom * b.bottom)) + 3};
  };
  for (int which : {0, 2, 4}) {
    ScreenshotAnnotation* a = doc_->Find(ids_[static_cast<size_t>(which)]);
    RECT reach = onScreen(*a);
    TranslateAnnotation(a, 6.5, 2.25);
    const RECT now = onScreen(*a);
    UnionRect(&reach, &reach, &now);
    ASSERT_TRUE(kept_.Update(&renderer_, *doc_, view_));
    const RECT& drawn = kept_.last_drawn();
    RECT inside{};
    EXPECT_FALSE(IsRectEmpty(&drawn)) << which;
    IntersectRect(&inside, &drawn, &reach);
    EXPECT_TRUE(EqualRect(&inside, &drawn))
        << which << ": put together " << drawn.left << "," << drawn.top << "-" << drawn.right
        << "," << drawn.bottom << " past " << reach.left << "," << reach.top << "-" << reach.right
        << "," << reach.bottom;
    EXPECT_EQ(kept_.last_tiles_drawn(), 1) << which;
  }
  // Everything stays inside the canvas while it scrolls.
  view_.zoom = 0.8;
  view_.origin = {40.25, 20.5};
  do ASSERT_TRUE(kept_.Update(&renderer_, *doc_, view_));
  while (!kept_.settled());
  view_.origin.y += 40;
  ASSERT_TRUE(kept_.Update(&renderer_, *doc_, view_));
  EXPECT_EQ(kept_.last_tiles_drawn(), 0) << "a scroll by whole pixels drew annotations again";
  ExpectSameAsWhole("after the scroll");
}

// Zooms and scrolls in quick succession, each frame one update that leaves
// annotations standing in scaled: the update of a zoom draws no annotation
// (it has spent its frame on the image), and once the updates settle the
// pixels are those of a whole redraw, also for annotations that were out of
// sight at the zoom and scrolled in before they were drawn again.
TEST_F(ScreenshotSceneCacheTest, QuickZoomsAndScrollsSettleToTheWholeRedraw) {
  struct Change {
    double zoomBy;  // about the canvas's centre; 1 keeps the zoom
    double dx, dy;  // a scroll, client pixels
  };
  struct Case {
    const char* name;
    double zoom;
    PointD origin;
    std::vector<Change> changes;
  };
  const Case cases[] = {
      {"zoom in and out at a point", 1.25, {21.5, 14}, {{1.1, 0, 0}, {1 / 1.1, 0, 0}, {1.1, 0, 0}}},
      {"zoomed in, annotations out of sight scrolled in before they are drawn",
       3,
       {-380.5, -200.25},
       {{1.1, 0, 0}, {1, 200, 0}, {1, 0, 120}, {1, 120, 0}}},
      {"zoom out, scroll, zoom in", 2, {-100, -60.5}, {{1 / 1.1, 0, 0}, {1, -40, 0}, {1.1, 0, 0}}},
  };
  for (const Case& c : cases) {
    ScreenshotSceneCache kept;
    view_.zoom = c.zoom;
    view_.origin = c.origin;
    do ASSERT_TRUE(kept.Update(&renderer_, *doc_, view_)) << c.name;
    while (!kept.settled());
    for (const Change& change : c.changes) {
      if (change.zoomBy != 1) {
        const double cx = (view_.canvas.left + view_.canvas.right) / 2.0;
        const double cy = (view_.canvas.top + view_.canvas.bottom) / 2.0;
        view_.origin.x = cx - change.zoomBy * (cx - view_.origin.x);
        view_.origin.y = cy - change.zoomBy * (cy - view_.origin.y);
        view_.zoom *= change.zoomBy;
      }
      view_.origin.x += change.dx;
      view_.origin.y += change.dy;
      ASSERT_TRUE(kept.Update(&renderer_, *doc_, view_)) << c.name;
      if (change.zoomBy != 1) {
        EXPECT_EQ(kept.last_tiles_drawn(), 0) << c.name << ": a zoom's update drew annotations";
        EXPECT_FALSE(kept.settled()) << c.name << ": nothing stands in after a zoom";
      }
    }
    for (int more = 0; more < 100 && !kept.settled(); ++more)
      ASSERT_TRUE(kept.Update(&renderer_, *doc_, view_)) << c.name;
    ASSERT_TRUE(kept.settled()) << c.name;
    ScreenshotSceneCache whole;
    ASSERT_TRUE(whole.Update(&renderer_, *doc_, view_)) << c.name;
    EXPECT_EQ(FirstDifference(kept.pixels(), whole.pixels()), "") << c.name;
  }
}

// Annotations scrolled past the look-ahead and back keep their drawing:
// no step back draws one again, and each step shows a whole redraw.
TEST_F(ScreenshotSceneCacheTest, AnnotationsScrolledPastTheLookAheadAndBackAreNotDrawnAgain) {
  view_.zoom = 3;
  view_.origin = {-20, -20};
  do ASSERT_TRUE(kept_.Update(&renderer_, *doc_, view_));
  while (!kept_.settled());
  // The rectangle, left of the canvas by more than the look-ahead at the
  // far end, whole steps, each less than the canvas is wide.
  const double steps[] = {-140, -140, -140, -70};
  for (double dx : steps) {
    view_.origin.x += dx;
    ASSERT_TRUE(kept_.Update(&renderer_, *doc_, view_));
  }
  const RectD bounds = AnnotationVisualBounds(*doc_->Find(ids_[0]));
  ASSERT_LT(view_.origin.x + view_.zoom * bounds.right, view_.canvas.left - 256.0)
      << "the rectangle stays within the look-ahead";
  for (int more = 0; more < 100 && !kept_.settled(); ++more)
    ASSERT_TRUE(kept_.Update(&renderer_, *doc_, view_));
  for (int i = 3; i >= 0; --i) {
    view_.origin.x -= steps[i];
    ASSERT_TRUE(kept_.Update(&renderer_, *doc_, view_));
    EXPECT_EQ(kept_.last_tiles_drawn(), 0) << "step back " << i << " drew annotations again";
    EXPECT_TRUE(kept_.settled()) << "step back " << i;
    ScreenshotSceneCache whole;
    ASSERT_TRUE(whole.Update(&renderer_, *doc_, view_));
    EXPECT_EQ(FirstDifference(kept_.pixels(), whole.pixels()), "") << "step back " << i;
  }
}

// A scroll that has spent the update's budget leaves the annotations that
// wait to be drawn (here after a zoom) waiting; updates that change nothing
// draw them, at least one each even with no budget, and settle to a whole
// redraw.
TEST_F(ScreenshotSceneCacheTest, AScrollPastTheBudgetDrawsNothingThatWaits) {
  kept_.set_budget_ms(0);
  do ASSERT_TRUE(kept_.Update(&renderer_, *doc_, view_));
  while (!kept_.settled());
  view_.zoom *= 1.1;
  ASSERT_TRUE(kept_.Update(&renderer_, *doc_, view_));
  ASSERT_FALSE(kept_.settled()) << "nothing stands in after a zoom";
  view_.origin.y += 24;
  ASSERT_TRUE(kept_.Update(&renderer_, *doc_, view_));
  EXPECT_EQ(kept_.last_tiles_drawn(), 0) << "a scroll past its budget drew annotations";
  EXPECT_FALSE(kept_.settled());
  for (int more = 0; more < 100 && !kept_.settled(); ++more) {
    ASSERT_TRUE(kept_.Update(&renderer_, *doc_, view_));
    EXPECT_GT(kept_.last_tiles_drawn(), 0) << "an unchanged update drew nothing that waits";
  }
  ASSERT_TRUE(kept_.settled());
  ScreenshotSceneCache whole;
  ASSERT_TRUE(whole.Update(&renderer_, *doc_, view_));
  EXPECT_EQ(FirstDifference(kept_.pixels(), whole.pixels()), "");
}

// The image on the canvas is sampled between its pixels: each channel the
// two nearest columns weighted in 1/256 by where the pixel's centre falls,
// then the two nearest rows, rounded, over white. Checked at every pixel of
// the canvas against that sum worked out here, for zooms in and out and
// fractional origins, over an image whose alpha varies.
TEST_F(ScreenshotSceneCacheTest, TheCanvasShowsTheImageSampledBetweenItsPixels) {
  auto image = std::make_shared<BgraImage>();
  image->width = 157;
  image->height = 93;
  image->pixels.resize(static_cast<size_t>(image->width) * image->height * 4);
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      uint8_t* p = &image->pixels[(static_cast<size_t>(y) * image->width + x) * 4];
      const int alpha = (x * 37 + y * 11) % 3 == 0 ? 255 : 96 + (x * 13 + y * 7) % 160;
      // Premultiplied.
      p[0] = static_cast<uint8_t>(((x * 29 + y * 3) % 256) * alpha / 255);
      p[1] = static_cast<uint8_t>(((x * y) % 256) * alpha / 255);
      p[2] = static_cast<uint8_t>(((x ^ (y * 5)) % 256) * alpha / 255);
      p[3] = static_cast<uint8_t>(alpha);
    }
  ScreenshotDocument plain(image);
  struct Case {
    double zoom;
    PointD origin;
  };
  const Case cases[] = {{0.37, {20.25, 15.5}}, {1.1, {13.75, 11.125}}, {1 / 1.1, {-7.5, 3.25}},
                        {2.5, {-101.375, -40.75}}, {1, {12, 10}}};
  for (const Case& c : cases) {
    view_.zoom = c.zoom;
    view_.origin = c.origin;
    ScreenshotSceneCache cache;
    ASSERT_TRUE(cache.Update(&renderer_, plain, view_));
    // The tap of a canvas pixel along one axis: first source pixel and the
    // second's weight.
    auto tap = [&](int i, double origin, int size, int* first, int* second, int* weight) {
      const double u = (i + 0.5 - origin) / c.zoom - 0.5;
      double whole = std::floor(u);
      long w = std::lround((u - whole) * 256);
      if (w == 256) {
        w = 0;
        whole += 1;
      }
      *first = static_cast<int>(std::clamp(whole, 0.0, size - 1.0));
      *second = static_cast<int>(std::clamp(whole + 1, 0.0, size - 1.0));
      *weight = static_cast<int>(w);
    };
    bool checkedAny = false;
    for (int y = view_.canvas.top; y < view_.canvas.bottom; ++y) {
      const double v = (y + 0.5 - c.origin.y) / c.zoom;
      if (v < 0 || v >= image->height) continue;
      for (int x = view_.canvas.left; x < view_.canvas.right; ++x) {
        const double u = (x + 0.5 - c.origin.x) / c.zoom;
        if (u < 0 || u >= image->width) continue;
        int x0, x1, wx, y0, y1, wy;
        tap(x, c.origin.x, image->width, &x0, &x1, &wx);
        tap(y, c.origin.y, image->height, &y0, &y1, &wy);
        auto channel = [&](int k) {
          auto at = [&](int px, int py) {
            return static_cast<int>(
                image->pixels[(static_cast<size_t>(py) * image->width + px) * 4 + k]);
          };
          const int top = at(x0, y0) * (256 - wx) + at(x1, y0) * wx;
          const int bottom = at(x0, y1) * (256 - wx) + at(x1, y1) * wx;
          return (top * (256 - wy) + bottom * wy + 32768) >> 16;
        };
        const int white = 255 - channel(3);
        const uint8_t* got = cache.pixels() + (static_cast<size_t>(y) * kW + x) * 4;
        for (int k = 0; k < 3; ++k) {
          const int want = std::min(255, channel(k) + white);
          ASSERT_EQ(static_cast<int>(got[k]), want)
              << "zoom " << c.zoom << " at " << x << "," << y << " channel " << k;
        }
        checkedAny = true;
      }
    }
    ASSERT_TRUE(checkedAny) << "zoom " << c.zoom << ": no canvas pixel on the image";
  }
}

TEST_F(ScreenshotSceneCacheTest, AZoomedImageShowsOnlyInsideTheCanvas) {
  view_.zoom = 4;
  view_.origin = {-100, -80};
  ASSERT_TRUE(kept_.Update(&renderer_, *doc_, view_));
  auto at = [&](int x, int y) {
    const uint8_t* p = kept_.pixels() + (static_cast<size_t>(y) * kW + x) * 4;
    return RGB(p[2], p[1], p[0]);
  };
  const RECT& c = view_.canvas;
  // Past the shadow's 4 pixels each way: the window's background.
  for (const POINT& p : {POINT{c.left - 5, kH / 2}, POINT{c.right + 4, kH / 2},
                         POINT{kW / 2, c.top - 5}, POINT{kW / 2, c.bottom + 4},
                         POINT{kW / 2, kH - 1}})
    EXPECT_EQ(at(p.x, p.y), view_.background) << p.x << "," << p.y;
  // Just inside, the image.
  for (const POINT& p : {POINT{c.left, kH / 2}, POINT{c.right - 1, kH / 2},
                         POINT{kW / 2, c.top}, POINT{kW / 2, c.bottom - 1}})
    EXPECT_NE(at(p.x, p.y), view_.background) << p.x << "," << p.y;
}

}  // namespace
}  // namespace ixo_client
