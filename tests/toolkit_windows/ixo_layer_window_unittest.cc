#include "ixo_layer_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"

namespace ixo_client {
namespace {

// Painted in `fill` when one is set.
class HostWindow : public IxoWindow {
 public:
  ~HostWindow() override { Destroy(); }
  void Paint(HDC dc, const RECT& r) override {
    if (fill == CLR_INVALID) return;
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  COLORREF fill = CLR_INVALID;
};

// A per-pixel layer painted solid red, one rounded shape over its client area.
class RoundLayer : public IxoLayerWindow {
 public:
  ~RoundLayer() override { Destroy(); }
  void Paint(HDC dc, const RECT& r) override {
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  void GetShapes(int w, int h, std::vector<LayerShape>* out) override {
    if (!noShapes) out->push_back(LayerShape{RECT{0, 0, w, h}, 12});
  }
  bool UsesShapeHitTest() const override { return true; }
  bool noShapes = false;
};

class LayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowClassSpec spec;
    spec.className = L"IxoLayerHost";
    ASSERT_NE(host_.Create(spec, 0, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                           RECT{50, 50, 450, 350}, nullptr, L""),
              nullptr);
  }
  static WindowClassSpec LayerSpec() {
    WindowClassSpec spec;
    spec.className = L"IxoTestLayer";
    return spec;
  }
  LRESULT HitAt(HWND layer, int x, int y) {
    POINT p{x, y};
    ClientToScreen(layer, &p);
    return SendMessageW(layer, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
  }
  HostWindow host_;
};

TEST(LayerShapeTest, CoverageOfARoundedShapeAtPixelCentres) {
  const LayerShape shape{RECT{0, 0, 100, 50}, 12};
  struct Case {
    double x, y, expected;
  } cases[] = {
      {0.5, 0.5, 0.0},    // Corner pixel: well outside the arc.
      {50.5, 0.5, 1.0},   // Outermost row of the straight top edge.
      {0.5, 25.5, 1.0},   // Outermost column of the straight left edge.
      {50, 25, 1.0},
      {50.5, -0.5, 0.0},  // Just above the shape.
      {100.25, 25, 0.25},  // A quarter pixel outside the right edge.
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(LayerShapeCoverage(shape, c.x, c.y), c.expected, 1e-9) << c.x << "," << c.y;
  }
  const LayerShape empty{RECT{10, 10, 10, 40}, 0};
  EXPECT_EQ(LayerShapeCoverage(empty, 10, 20), 0.0);
  // The largest coverage of any shape counts.
  const std::vector<LayerShape> two = {shape, LayerShape{RECT{0, 0, 20, 20}, 0}};
  EXPECT_EQ(MaxShapeCoverage(two, 0.5, 0.5), 1.0);
  EXPECT_EQ(MaxShapeCoverage({}, 0.5, 0.5), 0.0);
}

TEST_F(LayerTest, CreateRefusesADeadHostAndListsManagedLayers) {
  RoundLayer refused;
  EXPECT_FALSE(refused.Create(LayerSpec(), nullptr, RECT{0, 0, 10, 10}, {}));
  EXPECT_EQ(refused.host(), nullptr);

  IxoLayerOptions options;
  options.perPixelAlpha = true;
  RoundLayer layer;
  ASSERT_TRUE(layer.Create(LayerSpec(), host_.Hwnd(), RECT{10, 10, 110, 60}, options));
  EXPECT_TRUE(GetWindowLongPtrW(layer.Hwnd(), GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(GetWindowLongPtrW(layer.Hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED);
  const auto& list = LayerStack::ListFor(host_.Hwnd());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], layer.Hwnd());
  layer.Destroy();
  EXPECT_FALSE(LayerStack::Has(host_.Hwnd()));  // The emptied list is erased.
}

TEST_F(LayerTest, PerPixelLayerRendersPremultipliedPixelsInsideItsShape) {
  IxoLayerOptions options;
  options.perPixelAlpha = true;
  RoundLayer layer;
  ASSERT_TRUE(layer.Create(LayerSpec(), host_.Hwnd(), RECT{10, 10, 110, 60}, options));
  DibCanvas canvas;
  layer.RenderLayerPixels(&canvas);
  ASSERT_NE(canvas.pixels, nullptr);
  ASSERT_EQ(canvas.width, 100);
  ASSERT_EQ(canvas.height, 50);
  EXPECT_EQ(canvas.ByteSize(), 100u * 50u * 4u);
  EXPECT_EQ(canvas.pixels[25 * 100 + 50], 0xFFFF0000u);  // Opaque red inside.
  EXPECT_EQ(canvas.pixels[0], 0u);                        // Corner cut away.
  EXPECT_EQ(canvas.pixels[50], 0xFFFF0000u);              // Straight top edge.
  // Somewhere along the corner arc a pixel is partly covered and premultiplied.
  bool partial = false;
  for (int x = 0; x < 12 && !partial; ++x) {
    const uint32_t p = canvas.pixels[x];
    const uint32_t a = p >> 24;
    if (a > 0 && a < 255) {
      partial = true;
      EXPECT_EQ((p >> 16) & 0xFF, 255u * a / 255u);
      EXPECT_EQ(p & 0xFFFF, 0u);
    }
  }
  EXPECT_TRUE(partial);
  ReleaseDibCanvas(&canvas);
  EXPECT_EQ(canvas.pixels, nullptr);
}

TEST_F(LayerTest, ShapeHitTestIsTransparentAtTheCornerAndOutsideShapes) {
  IxoLayerOptions options;
  options.perPixelAlpha = true;
  RoundLayer layer;
  ASSERT_TRUE(layer.Create(LayerSpec(), host_.Hwnd(), RECT{10, 10, 110, 60}, options));
  EXPECT_EQ(HitAt(layer.Hwnd(), 0, 0), HTTRANSPARENT);
  EXPECT_EQ(HitAt(layer.Hwnd(), 50, 0), HTCLIENT);
  EXPECT_EQ(HitAt(layer.Hwnd(), 0, 25), HTCLIENT);
  EXPECT_EQ(HitAt(layer.Hwnd(), 99, 49), HTTRANSPARENT);
  layer.noShapes = true;
  EXPECT_EQ(HitAt(layer.Hwnd(), 50, 25), HTTRANSPARENT);
  DibCanvas canvas;
  layer.RenderLayerPixels(&canvas);
  ASSERT_NE(canvas.pixels, nullptr);
  EXPECT_EQ(canvas.pixels[25 * 100 + 50], 0u);  // Fully transparent without shapes.
  ReleaseDibCanvas(&canvas);
}

TEST_F(LayerTest, BringToFrontOrdersTheStackAndHiddenLayersKeepTheirPlace) {
  RoundLayer a;
  RoundLayer b;
  ASSERT_TRUE(a.Create(LayerSpec(), host_.Hwnd(), RECT{0, 0, 50, 50}, {}));
  ASSERT_TRUE(b.Create(LayerSpec(), host_.Hwnd(), RECT{20, 20, 70, 70}, {}));
  a.Show();
  b.Show();
  auto above = [](HWND upper, HWND lower) {
    for (HWND w = GetWindow(upper, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT)) {
      if (w == lower) return true;
    }
    return false;
  };
  a.BringToFront();
  b.BringToFront();
  EXPECT_TRUE(above(b.Hwnd(), a.Hwnd()));
  a.BringToFront();
  EXPECT_TRUE(above(a.Hwnd(), b.Hwnd()));
  b.BringToFront();
  b.Hide();
  a.BringToFront();
  const auto& list = LayerStack::ListFor(host_.Hwnd());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], b.Hwnd());
  EXPECT_EQ(list[1], a.Hwnd());
}

TEST_F(LayerTest, RoundedCornersCutTheRegionAndSizeTheFringes) {
  RoundLayer layer;
  ASSERT_TRUE(layer.Create(LayerSpec(), host_.Hwnd(), RECT{10, 10, 110, 22}, {}));
  layer.Show();
  layer.SetRoundedCorners(10, 15, RGB(0, 0, 255));
  EXPECT_EQ(layer.fringe_side_for_testing(), 6);  // 12 tall: min(12 / 2, 10).
  for (int i = 0; i < 4; ++i) {
    HWND fringe = layer.FringeWindowForTesting(i);
    ASSERT_NE(fringe, nullptr);
    wchar_t cls[32] = {};
    GetClassNameW(fringe, cls, 32);
    EXPECT_STREQ(cls, L"IxoCornerFringe");
    RECT r{};
    GetWindowRect(fringe, &r);
    EXPECT_EQ(r.right - r.left, 6);
  }
  // Fringes sit directly beneath the layer; the last one placed is next.
  EXPECT_EQ(GetWindow(layer.Hwnd(), GW_HWNDNEXT), layer.FringeWindowForTesting(3));
  // The top-right fringe sits at the layer's top-right corner.
  RECT tr{};
  GetWindowRect(layer.FringeWindowForTesting(1), &tr);
  RECT lr{};
  GetWindowRect(layer.Hwnd(), &lr);
  EXPECT_EQ(tr.right, lr.right);
  EXPECT_EQ(tr.top, lr.top);

  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(layer.Hwnd(), region), ERROR);
  EXPECT_FALSE(PtInRegion(region, 0, 0));    // Corner pixel cut.
  EXPECT_TRUE(PtInRegion(region, 50, 0));    // Straight edge kept.
  EXPECT_FALSE(PtInRegion(region, 99, 11));  // Bottom-right corner cut.
  DeleteObject(region);

  // A mask without any corner removes corners and region.
  layer.SetRoundedCorners(10, 0, RGB(0, 0, 255));
  EXPECT_EQ(layer.FringeWindowForTesting(0), nullptr);
  RECT box{};
  EXPECT_EQ(GetWindowRgnBox(layer.Hwnd(), &box), ERROR);
}

// The rounded corners' fringes are on the screen at the layer's corners: the
// pixels mostly covered by the arc show the fringe colour there, not the host
// through the layer's cut-away region.
TEST(CornerFringeScreenTest, TheFringesShowAtTheLayersCorners) {
  // White, so the screen tells the host, the layer and its corners apart.
  HostWindow host;
  host.fill = RGB(255, 255, 255);
  WindowClassSpec hostSpec;
  hostSpec.className = L"IxoFringeHost";
  ASSERT_NE(host.Create(hostSpec, 0, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                        RECT{200, 150, 600, 450}, nullptr, L""),
            nullptr);
  SetWindowPos(host.Hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  RoundLayer layer;
  WindowClassSpec layerSpec;
  layerSpec.className = L"IxoFringeLayer";
  ASSERT_TRUE(layer.Create(layerSpec, host.Hwnd(), RECT{40, 40, 240, 140}, {}));
  layer.Show();
  constexpr int kRadius = 12;
  layer.SetRoundedCorners(kRadius, 15, RGB(0, 0, 255));
  UpdateWindow(host.Hwnd());
  UpdateWindow(layer.Hwnd());

  POINT origin{0, 0};
  ClientToScreen(layer.Hwnd(), &origin);
  // The layer's corners as the screen should show them: each pixel the arc
  // covers by at least 60 % is mostly blue.
  struct Probe {
    POINT at;
    int corner;
  };
  std::vector<Probe> probes;
  for (int corner = 0; corner < 4; ++corner) {
    DibCanvas fringe;
    RenderCornerFringePixels(&fringe, corner, 200, 100, kRadius, 15, RGB(0, 0, 255));
    ASSERT_NE(fringe.pixels, nullptr);
    const int ox = (corner == 1 || corner == 3) ? 200 - kRadius : 0;
    const int oy = (corner == 2 || corner == 3) ? 100 - kRadius : 0;
    for (int y = 0; y < kRadius; ++y) {
      for (int x = 0; x < kRadius; ++x) {
        if ((fringe.pixels[y * kRadius + x] >> 24) >= 153) {
          probes.push_back({POINT{origin.x + ox + x, origin.y + oy + y}, corner});
        }
      }
    }
    ReleaseDibCanvas(&fringe);
  }
  ASSERT_GE(probes.size(), 8u);
  const RECT area{origin.x, origin.y, origin.x + 200, origin.y + 100};
  std::string wrong;
  const uint64_t end = GetTickCount64() + 5000;
  do {
    ixo_test::PumpMessagesFor(50);
    const std::vector<COLORREF> screen = ixo_test::XScreenAreaPixels(area);
    if (screen.empty()) {
      wrong = "no capture";
      continue;
    }
    wrong.clear();
    for (const Probe& p : probes) {
      const COLORREF c = screen[(p.at.y - area.top) * 200 + (p.at.x - area.left)];
      if (GetBValue(c) < 128 || GetRValue(c) > 127 || GetGValue(c) > 127) {
        wrong = "corner " + std::to_string(p.corner) + " at " + std::to_string(p.at.x - area.left) +
                "," + std::to_string(p.at.y - area.top) + " shows " + std::to_string(GetRValue(c)) +
                "," + std::to_string(GetGValue(c)) + "," + std::to_string(GetBValue(c));
        break;
      }
    }
  } while (!wrong.empty() && GetTickCount64() < end);
  EXPECT_EQ(wrong, "");
  RECT shot{origin.x - 20, origin.y - 20, origin.x + 220, origin.y + 120};
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(shot, nullptr,
                                          ixo_test::ExeDir() + L"\\layer_rounded_corners.png"));
}

TEST(CornerFringeTest, FringePixelsPaintOnlyWhatTheLayerRegionCutsAway) {
  DibCanvas canvas;
  RenderCornerFringePixels(&canvas, /*corner=*/0, 100, 50, 10, 15, RGB(0, 0, 255));
  ASSERT_NE(canvas.pixels, nullptr);
  ASSERT_EQ(canvas.width, 10);
  EXPECT_EQ(canvas.pixels[0], 0u);          // Outside the arc: nothing.
  EXPECT_EQ(canvas.pixels[9 * 10 + 9], 0u);  // Fully covered: the layer shows it.
  bool partial = false;
  for (int i = 0; i < 100; ++i) {
    const uint32_t p = canvas.pixels[i];
    const uint32_t a = p >> 24;
    if (a == 0) continue;
    partial = true;
    EXPECT_LT(a, 255u);
    EXPECT_EQ(p & 0xFF, 255u * a / 255u);     // Blue premultiplied by alpha.
    EXPECT_EQ((p >> 8) & 0xFFFF, 0u);
  }
  EXPECT_TRUE(partial);
  ReleaseDibCanvas(&canvas);

  // The bottom-right fringe of a layer whose mask rounds only the top-left
  // corner stays empty.
  RenderCornerFringePixels(&canvas, /*corner=*/3, 100, 50, 10, 1, RGB(0, 0, 255));
  ASSERT_NE(canvas.pixels, nullptr);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(canvas.pixels[i], 0u);
  ReleaseDibCanvas(&canvas);

  // A 12-pixel-tall layer with radius 10 gets 6 x 6 fringes; radius 0 none.
  RenderCornerFringePixels(&canvas, 1, 100, 12, 10, 15, 0);
  EXPECT_EQ(canvas.width, 6);
  ReleaseDibCanvas(&canvas);
  RenderCornerFringePixels(&canvas, 1, 100, 12, 0, 15, 0);
  EXPECT_EQ(canvas.pixels, nullptr);
}

TEST_F(LayerTest, ClippedBoundsDropCornersAndTellTheHostOnBringToFront) {
  RoundLayer layer;
  ASSERT_TRUE(layer.Create(LayerSpec(), host_.Hwnd(), RECT{10, 10, 110, 60}, {}));
  layer.Show();
  layer.SetRoundedCorners(8, 15, RGB(0, 0, 0));
  ASSERT_NE(layer.FringeWindowForTesting(0), nullptr);
  MSG msg;
  while (PeekMessageW(&msg, host_.Hwnd(), WM_APP + 7, WM_APP + 7, PM_REMOVE)) {
  }
  layer.SetBoundsClipped(RECT{20, 20, 120, 70});
  EXPECT_TRUE(layer.host_clipped());
  EXPECT_EQ(layer.FringeWindowForTesting(0), nullptr);
  RECT box{};
  EXPECT_EQ(GetWindowRgnBox(layer.Hwnd(), &box), ERROR);
  layer.BringToFront();
  EXPECT_TRUE(PeekMessageW(&msg, host_.Hwnd(), WM_APP + 7, WM_APP + 7, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 0u);
  EXPECT_EQ(msg.lParam, 0);
}

TEST_F(LayerTest, TheHostsOwnRestackLiftsAClippedLayerWithoutAnotherNotice) {
  RoundLayer lower;
  RoundLayer upper;
  ASSERT_TRUE(lower.Create(LayerSpec(), host_.Hwnd(), RECT{10, 10, 110, 60}, {}));
  ASSERT_TRUE(upper.Create(LayerSpec(), host_.Hwnd(), RECT{30, 30, 130, 80}, {}));
  lower.Show();
  upper.Show();
  lower.SetBoundsClipped(RECT{10, 10, 110, 60});
  upper.BringToFront();
  MSG msg;
  while (PeekMessageW(&msg, host_.Hwnd(), WM_APP + 7, WM_APP + 7, PM_REMOVE)) {
  }
  ASSERT_EQ(GetWindow(host_.Hwnd(), GW_CHILD), upper.Hwnd());
  // What the host does when told: the clipped layer comes up, and no new
  // notice follows (one would have the host restack again without end).
  lower.RaiseWithinHost();
  EXPECT_EQ(GetWindow(host_.Hwnd(), GW_CHILD), lower.Hwnd()) << "the layer is on top";
  EXPECT_EQ(LayerStack::ListFor(host_.Hwnd()).back(), lower.Hwnd());
  EXPECT_FALSE(PeekMessageW(&msg, host_.Hwnd(), WM_APP + 7, WM_APP + 7, PM_NOREMOVE));
  upper.BringToFront();
  EXPECT_FALSE(PeekMessageW(&msg, host_.Hwnd(), WM_APP + 7, WM_APP + 7, PM_NOREMOVE))
      << "a layer the host does not clip never tells it";
  lower.BringToFront();
  EXPECT_TRUE(PeekMessageW(&msg, host_.Hwnd(), WM_APP + 7, WM_APP + 7, PM_REMOVE))
      << "an ordinary lift of the clipped layer still does";
}

TEST_F(LayerTest, DpiAfterParentFollowsTheWindowsDpi) {
  RoundLayer layer;
  ASSERT_TRUE(layer.Create(LayerSpec(), host_.Hwnd(), RECT{10, 10, 110, 60}, {}));
  // Wine reports system DPI only: pretend the layer was at 144 and is now
  // back on a 96-dpi monitor.
  SendMessageW(layer.Hwnd(), WM_DPICHANGED, MAKEWPARAM(144, 144), 0);
  ASSERT_EQ(layer.dpi(), 144);
  EXPECT_EQ(SendMessageW(layer.Hwnd(), WM_DPICHANGED_AFTERPARENT, 0, 0), 0);
  EXPECT_EQ(layer.dpi(), static_cast<int>(GetDpiForWindow(layer.Hwnd())));
}

}  // namespace
}  // namespace ixo_client
