// The shell window's paint path keeps its shapes off Direct2D: a real window
// repainted with the Direct2D shape path enabled renders no Direct2D tile, and
// the software shapes it uses have the same pixels as with Direct2D off.
#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_shapes.h"
#include "ixo_shell_window_fixture.h"

#include <vector>

namespace ixo_client {
namespace {

// A rounded rectangle painted into a fresh 40 x 24 DIB, its pixels read back.
std::vector<uint32_t> RoundRectPixels() {
  uint32_t* bits = nullptr;
  HBITMAP dib = CreateTopDownDib(40, 24, &bits);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, dib);
  const RECT all{0, 0, 40, 24};
  FillSolidRect(dc, &all, RGB(255, 255, 255));
  const RECT shape{2, 2, 38, 22};
  FillRoundRect(dc, &shape, 8, RGB(20, 90, 200));
  GdiFlush();
  std::vector<uint32_t> pixels(bits, bits + 40 * 24);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(dib);
  return pixels;
}

class ShellWindowPaintTest : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    SetDirect2DShapesEnabledForTesting(true);
  }
  void TearDown() override {
    SetDirect2DShapesEnabledForTesting(false);
    ShellWindowTest::TearDown();
  }
};

TEST_F(ShellWindowPaintTest, SoftwareScopeDrawsTheSamePixelsWithoutDirect2D) {
  const uint64_t before = Direct2DShapeTiles();
  RoundRectPixels();
  if (Direct2DShapeTiles() == before) GTEST_SKIP() << "no Direct2D shape path here";
  std::vector<uint32_t> scoped;
  {
    const ScopedSoftwareShapes software;
    const uint64_t inside = Direct2DShapeTiles();
    scoped = RoundRectPixels();
    EXPECT_EQ(Direct2DShapeTiles(), inside);
  }
  SetDirect2DShapesEnabledForTesting(false);
  EXPECT_EQ(scoped, RoundRectPixels());
  // The scope ended: Direct2D draws again once it is allowed.
  SetDirect2DShapesEnabledForTesting(true);
  const uint64_t after = Direct2DShapeTiles();
  RoundRectPixels();
  EXPECT_GT(Direct2DShapeTiles(), after);
}

TEST_F(ShellWindowPaintTest, WindowPaintRendersNoDirect2DTile) {
  const uint64_t probe = Direct2DShapeTiles();
  RoundRectPixels();
  if (Direct2DShapeTiles() == probe) GTEST_SKIP() << "no Direct2D shape path here";
  MakeShellWithSpaces({"a"}, [this](ShellWindowParams* p) { p->services = services_.Services(); });
  SetClientSize(960, 600);
  HWND hwnd = shell_->window_handle();
  SetWindowPos(hwnd, HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));
  const uint64_t before = Direct2DShapeTiles();
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));
  EXPECT_EQ(Direct2DShapeTiles(), before);

  // The painted window: address field, toolbar and sidebar around the page.
  RECT area{};
  GetWindowRect(hwnd, &area);
  const std::wstring path = ixo_test::ExeDir() + L"\\shell_window_paint.png";
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, path));
}

}  // namespace
}  // namespace ixo_client
