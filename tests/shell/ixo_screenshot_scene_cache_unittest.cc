// The screenshot editor's kept scene pixels: after every kind of edit, a
// change of view and a new image, the kept pixels equal a scene drawn into
// fresh pixels, an unchanged scene is not drawn again, an edit puts together
// only where it changed, and a zoomed image shows only inside the canvas.
#include <gtest/gtest.h>

#include <objbase.h>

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
