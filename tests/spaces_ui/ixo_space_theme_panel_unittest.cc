// The Space theme panel in real windows under the X server: a drag on the
// colour wheel driven by the real pointer previews and its release commits;
// clicks, keys, swatches, saved themes, the reset snapshot, the three entries
// and the painted field, points and cache. Screenshots of both modes are
// written beside the test program.
#include "ixo_menus_screenshot.h"
#include "ixo_space_theme_panel_fixture.h"
#include "ixo_space_theme_panel_paint.h"

#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace ixo_client {
namespace {

using ixo_test::FakeThemeShell;

uint64_t g_now = 1000000;
uint64_t FakeNow() { return g_now; }

class SpaceThemePanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IxoPopover::SetTickSourceForTesting(&FakeNow);
    ASSERT_TRUE(shell.CreateOwner(60, 60, 420, 120));
    shell.themes["s1"] = SpaceTheme::Make(0.1, 0.6, 1.0, kHarmonySingle, 0.5, 0.7);
  }
  void TearDown() override {
    shell.DestroyOwner();
    IxoPopover::SetTickSourceForTesting(nullptr);
  }

  IxoSpaceThemePanel* Open() {
    RECT anchor{80, 100, 120, 130};
    EXPECT_TRUE(OpenSpaceThemePanel(&shell, shell.owner, anchor, "s1"));
    // Shown in front and painted, as the user first sees it.
    EXPECT_TRUE(ixo_test::WaitForState(
        [] {
          IxoSpaceThemePanel* panel = ixo_test::OpenPanel();
          return panel && IsWindowVisible(panel->Hwnd()) &&
                 GetForegroundWindow() == panel->Hwnd();
        },
        "the theme panel to open in front"));
    if (IxoSpaceThemePanel* panel = ixo_test::OpenPanel()) {
      EXPECT_TRUE(ixo_test::WaitForPainted(panel->Hwnd()));
    }
    g_now += 1000;  // Past the deactivation grace.
    return ixo_test::OpenPanel();
  }

  static POINT Centre(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  static LPARAM At(POINT p) { return MAKELPARAM(p.x, p.y); }
  static void Click(IxoSpaceThemePanel* panel, POINT p) {
    SendMessageW(panel->Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, At(p));
    SendMessageW(panel->Hwnd(), WM_LBUTTONUP, 0, At(p));
  }
  static void Expand(IxoSpaceThemePanel* panel) {
    if (!panel->expanded()) Click(panel, Centre(panel->layout().toggle));
  }
  static POINT PointCentre(IxoSpaceThemePanel* panel, const SpaceTheme& t, int i) {
    const RECT& a = panel->layout().points;
    const WheelPoint w = t.WheelPosition(i);
    return POINT{static_cast<LONG>(std::lround(a.left + (a.right - a.left) * w.x)),
                 static_cast<LONG>(std::lround(a.top + (a.bottom - a.top) * w.y))};
  }
  // Real pointer input at a client point of the panel; returns once the panel's
  // thread has handled it.
  static ::testing::AssertionResult Xdo(IxoSpaceThemePanel* panel, const wchar_t* verb,
                                        POINT client) {
    ClientToScreen(panel->Hwnd(), &client);
    return ixo_test::SendInputAndWait(std::wstring(verb) + L" " + std::to_wstring(client.x) +
                                      L" " + std::to_wstring(client.y));
  }
  static std::wstring Picture(const wchar_t* name) { return ixo_test::ExeDir() + L"\\" + name; }
  static RECT WindowRect(IxoSpaceThemePanel* panel) {
    RECT r{};
    GetWindowRect(panel->Hwnd(), &r);
    return r;
  }

  FakeThemeShell shell;
};

TEST_F(SpaceThemePanelTest, RealDragOnTheWheelPreviewsAndReleaseCommits) {
  IxoSpaceThemePanel* panel = Open();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->expanded());
  EXPECT_TRUE(ixo_test::SaveScreenRectPng(WindowRect(panel),
                                          Picture(L"space_theme_panel_compact.png")));
  ASSERT_TRUE(Xdo(panel, L"mousemove", Centre(panel->layout().toggle)));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"click 1"));
  ASSERT_TRUE(panel->expanded());
  EXPECT_EQ(WindowRect(panel).bottom - WindowRect(panel).top, panel->Scale(393));

  const SpaceTheme before = shell.themes["s1"];
  const POINT press = PointCentre(panel, before, 0);
  ASSERT_TRUE(Xdo(panel, L"mousemove", press));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousedown 1"));
  ASSERT_TRUE(Xdo(panel, L"mousemove", POINT{press.x - 20, press.y + 30}));
  ASSERT_TRUE(Xdo(panel, L"mousemove", POINT{press.x - 40, press.y + 50}));
  ASSERT_TRUE(ixo_test::WaitForPainted(panel->Hwnd()));
  // While the button is held the Space only previews.
  EXPECT_TRUE(panel->dragging());
  ASSERT_FALSE(shell.previews.empty());
  EXPECT_TRUE(shell.stored.empty());
  EXPECT_FALSE(SameTheme(shell.previews.back(), before));
  EXPECT_TRUE(ixo_test::SaveScreenRectPng(WindowRect(panel),
                                          Picture(L"space_theme_panel_expanded.png")));

  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  EXPECT_FALSE(panel->dragging());
  ASSERT_EQ(shell.stored.size(), 1u);
  EXPECT_TRUE(SameTheme(shell.stored[0], shell.previews.back()));
  // Derived from the drag-start theme: point 0 follows the pointer's offset.
  const RECT& a = panel->layout().points;
  const WheelPoint start = before.WheelPosition(0);
  const SpaceTheme expected = before.WithWheelPoint(
      0, WheelPoint{start.x - 40.0 / (a.right - a.left), start.y + 50.0 / (a.bottom - a.top)},
      true);
  EXPECT_NEAR(shell.stored[0].hue, expected.hue, 0.02);
  EXPECT_NEAR(shell.stored[0].saturation, expected.saturation, 0.02);
  EXPECT_TRUE(panel->snapshot_valid());
  EXPECT_NE(panel->FindHitRect(IxoSpaceThemePanel::kHitReset), nullptr);
}

TEST_F(SpaceThemePanelTest, ClickInTheFieldMovesPointZeroAndGlides) {
  IxoSpaceThemePanel* panel = Open();
  ASSERT_NE(panel, nullptr);
  Expand(panel);
  const RECT& a = panel->layout().points;
  struct Case {
    double ux, uy;
    bool centre;
  } cases[] = {{0.2, 0.7, false}, {0.51, 0.49, true}};
  for (const Case& c : cases) {
    const SpaceTheme before = *shell.SpaceThemeOf("s1");
    const POINT p{static_cast<LONG>(a.left + (a.right - a.left) * c.ux),
                  static_cast<LONG>(a.top + (a.bottom - a.top) * c.uy)};
    shell.previews.clear();
    Click(panel, p);
    const SpaceTheme after = *shell.SpaceThemeOf("s1");
    const SpaceTheme expected = before.WithWheelPoint(
        0,
        WheelPoint{(p.x - a.left) / double(a.right - a.left), (p.y - a.top) / double(a.bottom - a.top)},
        true);
    EXPECT_TRUE(SameTheme(after, expected)) << c.ux;
    EXPECT_TRUE(shell.previews.empty());
    if (c.centre) {
      EXPECT_EQ(after.saturation, 0.0);
    }
    EXPECT_TRUE(panel->gliding());
  }
}

TEST_F(SpaceThemePanelTest, PressOnPointTwoWithoutMovingMovesPointZero) {
  shell.themes["s1"] = SpaceTheme::Make(0.1, 0.8, 1.0, kHarmonyAnalogousThree, 0.5, 0.7);
  IxoSpaceThemePanel* panel = Open();
  ASSERT_NE(panel, nullptr);
  Expand(panel);
  const SpaceTheme before = shell.themes["s1"];
  const POINT p = PointCentre(panel, before, 2);
  Click(panel, p);
  const SpaceTheme after = shell.themes["s1"];
  // Point 0 now lies where point 2 was.
  const POINT moved = PointCentre(panel, after, 0);
  EXPECT_NEAR(moved.x, p.x, 1);
  EXPECT_NEAR(moved.y, p.y, 1);
}

TEST_F(SpaceThemePanelTest, PageCountFollowsSavedThemes) {
  const struct {
    int saved;
    int pages;
  } cases[] = {{0, 7}, {4, 7}, {5, 8}};
  IxoSpaceThemePanel* panel = Open();
  ASSERT_NE(panel, nullptr);
  for (const auto& c : cases) {
    shell.saved.assign(static_cast<size_t>(c.saved), SpaceTheme{});
    EXPECT_EQ(panel->PageCount(), c.pages) << c.saved;
  }
}

TEST_F(SpaceThemePanelTest, SnapshotComesWithTheFirstChangeAndGoesWhenChangedBack) {
  IxoSpaceThemePanel* panel = Open();
  ASSERT_NE(panel, nullptr);
  Expand(panel);
  EXPECT_EQ(panel->FindHitRect(IxoSpaceThemePanel::kHitSave), nullptr);
  Click(panel, Centre(panel->FindHitRect(IxoSpaceThemePanel::kHitAnalogous)->bounds));
  EXPECT_EQ(shell.themes["s1"].harmony, kHarmonyAnalogous);
  ASSERT_NE(panel->FindHitRect(IxoSpaceThemePanel::kHitSave), nullptr);
  Click(panel, Centre(panel->FindHitRect(IxoSpaceThemePanel::kHitSingle)->bounds));
  EXPECT_FALSE(panel->snapshot_valid());
  EXPECT_EQ(panel->FindHitRect(IxoSpaceThemePanel::kHitSave), nullptr);

  // Reset returns to the snapshot; a preset clears it although the theme changed.
  Click(panel, Centre(panel->FindHitRect(IxoSpaceThemePanel::kHitTwoColors)->bounds));
  Click(panel, Centre(panel->FindHitRect(IxoSpaceThemePanel::kHitReset)->bounds));
  EXPECT_EQ(shell.themes["s1"].harmony, kHarmonySingle);
  EXPECT_FALSE(panel->snapshot_valid());
  Click(panel, Centre(panel->FindHitRect(IxoSpaceThemePanel::kHitThreeColors)->bounds));
  ASSERT_TRUE(panel->snapshot_valid());
  const HitRect* swatch = nullptr;
  for (const HitRect& r : panel->HitRects()) {
    if (r.id >= IxoSpaceThemePanel::kHitSwatch && r.id < IxoSpaceThemePanel::kHitDelete) swatch = &r;
  }
  ASSERT_NE(swatch, nullptr);
  const int index = swatch->id - IxoSpaceThemePanel::kHitSwatch;
  Click(panel, Centre(swatch->bounds));
  EXPECT_FALSE(panel->snapshot_valid());
  EXPECT_TRUE(SameTheme(shell.themes["s1"],
                        BuiltinThemePresets()[static_cast<size_t>(index)]
                            .WithOpacity(0.5)
                            .WithNoise(0.0)));
}

TEST_F(SpaceThemePanelTest, ThreeColorsOnSplitComplementaryChangesToAnalogousThree) {
  shell.themes["s1"] = SpaceTheme::Make(0.1, 0.6, 1.0, kHarmonySplitComplementary, 0.5, 0.7);
  IxoSpaceThemePanel* panel = Open();
  ASSERT_NE(panel, nullptr);
  Expand(panel);
  EXPECT_TRUE(panel->FindHitRect(IxoSpaceThemePanel::kHitThreeColors)->selected);
  Click(panel, Centre(panel->FindHitRect(IxoSpaceThemePanel::kHitThreeColors)->bounds));
  EXPECT_EQ(shell.themes["s1"].harmony, kHarmonyAnalogousThree);
}

TEST_F(SpaceThemePanelTest, SavingJumpsToItsPageAndDeleteNeedsAHoverOf400Ms) {
  IxoSpaceThemePanel* panel = Open();
  ASSERT_NE(panel, nullptr);
  Expand(panel);
  Click(panel, Centre(panel->FindHitRect(IxoSpaceThemePanel::kHitAnalogous)->bounds));
  Click(panel, Centre(panel->FindHitRect(IxoSpaceThemePanel::kHitSave)->bounds));
  ASSERT_EQ(shell.saved.size(), 1u);
  EXPECT_EQ(panel->page(), 6);
  EXPECT_FALSE(panel->snapshot_valid());
  const HitRect* del = panel->FindHitRect(IxoSpaceThemePanel::kHitDelete + 45);
  ASSERT_NE(del, nullptr);
  const POINT p{del->bounds.right - 2, del->bounds.bottom - 2};
  // Hover reaches the badge, then a quick click applies the saved swatch.
  SendMessageW(panel->Hwnd(), WM_MOUSEMOVE, 0, At(p));
  EXPECT_EQ(panel->hovered_swatch(), 45);
  g_now += 100;
  Click(panel, p);
  EXPECT_EQ(shell.saved.size(), 1u);
  SendMessageW(panel->Hwnd(), WM_MOUSEMOVE, 0, At(p));
  g_now += 400;
  Click(panel, p);
  EXPECT_TRUE(shell.saved.empty());
  EXPECT_EQ(panel->page(), 6);
}

TEST_F(SpaceThemePanelTest, ArrowKeysShiftHueAndIntensity) {
  shell.themes["s1"] = SpaceTheme::Make(0.0, 0.6, 1.0, kHarmonySingle, 1.0, 0.7);
  IxoSpaceThemePanel* panel = Open();
  ASSERT_NE(panel, nullptr);
  Expand(panel);
  SendMessageW(panel->Hwnd(), WM_KEYDOWN, VK_UP, 0);
  ASSERT_EQ(shell.stored.size(), 1u);
  EXPECT_EQ(shell.stored[0].opacity, 1.0);
  EXPECT_FALSE(panel->snapshot_valid());
  SendMessageW(panel->Hwnd(), WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_NEAR(shell.themes["s1"].hue, 359.0 / 360.0, 1e-9);
  EXPECT_TRUE(panel->snapshot_valid());
}

TEST_F(SpaceThemePanelTest, DismissalDuringASliderDragWaitsForRelease) {
  IxoSpaceThemePanel* panel = Open();
  ASSERT_NE(panel, nullptr);
  Expand(panel);
  const RECT r = panel->layout().noise;
  HWND hwnd = panel->Hwnd();
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(POINT{r.left, (r.top + r.bottom) / 2}));
  ASSERT_TRUE(panel->dragging());
  SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, At(POINT{r.right, (r.top + r.bottom) / 2}));
  EXPECT_EQ(shell.previews.back().noise, 1.0);
  panel->OnDismissRequested();
  EXPECT_TRUE(IsWindow(hwnd));
  SendMessageW(hwnd, WM_LBUTTONUP, 0, At(POINT{r.right, (r.top + r.bottom) / 2}));
  EXPECT_FALSE(IsWindow(hwnd));
  ASSERT_EQ(shell.stored.size(), 1u);
  EXPECT_EQ(shell.stored[0].noise, 1.0);
}

TEST_F(SpaceThemePanelTest, WheelScrollsTheCompactGridWithinItsContent) {
  shell.saved.assign(9, SpaceTheme{});
  IxoSpaceThemePanel* panel = Open();
  ASSERT_NE(panel, nullptr);
  POINT inside = Centre(panel->layout().grid);
  ClientToScreen(panel->Hwnd(), &inside);
  SendMessageW(panel->Hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), At(inside));
  EXPECT_EQ(panel->scroll(), 0);
  SendMessageW(panel->Hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), At(inside));
  EXPECT_EQ(panel->scroll(), panel->Scale(28));
  for (int i = 0; i < 20; ++i) {
    SendMessageW(panel->Hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), At(inside));
  }
  const auto rows = panel->CompactRows();
  const int limit = panel->Scale(22) + rows.back().offset + rows.back().height + panel->Scale(13) -
                    panel->Scale(240);
  EXPECT_EQ(panel->scroll(), limit);
}

TEST_F(SpaceThemePanelTest, EntriesWithoutTheirPreconditionsOpenNothing) {
  IxoShowSpaceThemePanel(&shell, RECT{0, 0, 10, 10}, "");
  EXPECT_EQ(ixo_test::OpenPanel(), nullptr);
  EXPECT_FALSE(OpenSpaceThemePanel(&shell, nullptr, RECT{0, 0, 10, 10}, "s1"));
  int closes = 0;
  NewSpaceThemeRequest request;
  request.onClose = [&closes] { ++closes; };
  EXPECT_EQ(OpenNewSpaceThemePanel(&shell, nullptr, RECT{0, 0, 10, 10}, std::move(request)),
            nullptr);
  EXPECT_EQ(closes, 1);
}

TEST_F(SpaceThemePanelTest, NewSpaceModeSendsChangesToTheCallback) {
  std::vector<SpaceTheme> changes;
  int closes = 0;
  NewSpaceThemeRequest request;
  request.themeId = "pure";
  request.theme = SpaceTheme::Make(0.3, 0.5, 1.0, kHarmonySingle, 0.5, 0.7);
  request.hasTheme = true;
  request.onChange = [&changes](const SpaceTheme& t) { changes.push_back(t); };
  request.onClose = [&closes] { ++closes; };
  IxoSpaceThemePanel* panel =
      OpenNewSpaceThemePanel(&shell, shell.owner, RECT{80, 100, 120, 130}, std::move(request));
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->new_space_mode());
  Expand(panel);
  Click(panel, Centre(panel->FindHitRect(IxoSpaceThemePanel::kHitTwoColors)->bounds));
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].harmony, kHarmonyComplementary);
  EXPECT_EQ(changes[0].hue, 0.3);
  EXPECT_TRUE(shell.stored.empty());
  panel->Dismiss();
  EXPECT_EQ(closes, 1);
}

TEST_F(SpaceThemePanelTest, ExpandedPaintShowsDotGridAndSizedPoints) {
  shell.themes["s1"] = SpaceTheme::Make(0.1, 0.8, 1.0, kHarmonyAnalogousThree, 0.5, 0.7);
  IxoSpaceThemePanel* panel = Open();
  ASSERT_NE(panel, nullptr);
  Expand(panel);
  UpdateWindow(panel->Hwnd());
  const uint32_t* px = panel->back_buffer_pixels();
  ASSERT_NE(px, nullptr);
  const int w = panel->back_buffer_width();
  auto at = [&](int x, int y) { return px[y * w + x] & 0xFFFFFF; };
  const uint32_t surface = at(2, panel->layout().field.top + 50);
  const RECT& f = panel->layout().field;
  for (int k = 3; k < 7; ++k) {
    EXPECT_NE(at(f.left + 2 + 6 * k, f.top + 50), surface) << k;  // A dot centre.
    EXPECT_EQ(at(f.left + 5 + 6 * k, f.top + 50), surface) << k;  // Between dots.
  }
  const SpaceTheme t = shell.themes["s1"];
  const int radii[3] = {19, 14, 7};
  for (int i = 0; i < 3; ++i) {
    const POINT c = PointCentre(panel, t, i);
    const COLORREF colour = t.SwatchAt(i, false);
    const uint32_t bgr = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    EXPECT_EQ(at(c.x, c.y), bgr) << i;
    EXPECT_EQ(at(c.x + radii[i] - 4, c.y), bgr) << i;
    EXPECT_NE(at(c.x + radii[i] + 2, c.y), bgr) << i;
  }
}

TEST(SpaceThemePanelPaintTest, FieldImageCacheKeepsTheFourNewest) {
  const uint32_t* first = FieldImagePixels(false, RGB(1, 2, 3), 20, 1.0);
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < 4; ++i) FieldImagePixels(true, RGB(10 + i, 0, 0), 20, 1.0);
  EXPECT_EQ(FieldImageCacheSizeForTesting(), 4);
  // A dot centre in the light field is darker than the surface.
  const uint32_t* again = FieldImagePixels(false, RGB(200, 200, 200), 12, 1.0);
  EXPECT_LT(again[2 * 12 + 2] & 0xFF, 200u);
  EXPECT_EQ(again[5 * 12 + 5] & 0xFFFFFF, 0xC8C8C8u);
}

TEST(SpaceThemePanelPaintTest, AppendCubicEndsAtTheEndPoint) {
  std::vector<PointF> points = {{0, 0}};
  AppendCubic(&points, {1, 0}, {2, 1}, {3, 3});
  ASSERT_EQ(points.size(), 13u);
  EXPECT_DOUBLE_EQ(points.back().x, 3.0);
  EXPECT_DOUBLE_EQ(points.back().y, 3.0);
  std::vector<PointF> empty;
  AppendCubic(&empty, {1, 0}, {2, 1}, {3, 3});
  EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace ixo_client
