// The Space slide on screen: a real shell window around the stand-in
// engine's pages paints the slide's frames itself, the old page's picture
// moving out while the engine's picture of the new page moves in, with
// neither engine window over them until the slide ends.
#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_content_slide.h"
#include "ixo_engine_window_cache.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_shell_corner_caps.h"
#include "ixo_shell_slide_wait_host.h"
#include "ixo_shell_window_fixture.h"

#include <algorithm>
#include <vector>

namespace ixo_client {
namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 600;
constexpr uint32_t kNewPageBgra = 0xFF209040u;
constexpr COLORREF kNewPage = RGB(0x20, 0x90, 0x40);

class ShellSlidePaintTest : public ShellWindowTest {
 protected:
  // Two Spaces in the comfortable layout on top of the screen, "space-a"
  // shown; the engine's capture of a page stays outstanding while
  // `outstanding_` holds.
  void MakeTwoSpaces() {
    MakeShellWithSpaces({"space-a", "space-b"},
                        [this](ShellWindowParams* p) { p->cache = &cache_; });
    ASSERT_TRUE(cache_.Refresh(engine_.get(), browsers_[0]));
    ASSERT_TRUE(cache_.Refresh(engine_.get(), browsers_[1]));
    hwnd_ = shell_->window_handle();
    SetClientSize(kWidth, kHeight);
    SetWindowPos(hwnd_, HWND_TOPMOST, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    shell_->slide_wait_host().set_manual_ticks(true);
    shell_->slide_wait_host().set_probe([this](int64_t, int, int) { return outstanding_; });
    shell_->SetLayoutMode(kIxoShellLayoutComfortable);
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ASSERT_NO_FATAL_FAILURE(OnScreen());
    IxoShellLayout layout;
    shell_->ComputeLayout(&layout, false);
    content_ = layout.content;
    row_ = (content_.top + content_.bottom) / 2;
    // Through the toolbar's buttons and address field: a row with features.
    chrome_row_ = content_.top - 21;
    ASSERT_GT(chrome_row_, 0);
    HWND field = shell_->omnibox_session() ? shell_->omnibox_session()->MainField() : nullptr;
    if (field && IsWindowVisible(field)) {
      GetWindowRect(field, &field_);
      MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&field_), 2);
    }
  }
  // The screen's pixels of one client row.
  std::vector<COLORREF> ScreenRow(int y) {
    POINT origin{0, y};
    ClientToScreen(hwnd_, &origin);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, 1);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, kWidth, 1, screen, origin.x, origin.y, SRCCOPY);
    std::vector<COLORREF> row(kWidth);
    for (int x = 0; x < kWidth; ++x) row[x] = GetPixel(memory, x, 0);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return row;
  }
  // Until what was posted is handled and the window's thread has drawn all
  // it was asked to and put it on the screen: Wine copies a window's pixels
  // there as its thread waits for messages, which a wait of no time does.
  void OnScreen() {
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
  }
  // One animation step `ms` later, on the screen.
  void Step(double ms) {
    frames_.Advance(ms);
    ASSERT_NO_FATAL_FAILURE(OnScreen());
  }
  // One poll of the slide's wait for the new page's picture.
  void Poll() {
    SendMessageW(hwnd_, WM_TIMER, kTimerSlide, 0);
    ASSERT_NO_FATAL_FAILURE(OnScreen());
  }
  IxoContentSlide* Slide() { return static_cast<IxoContentSlide*>(shell_->content_slide()); }
  // The engine window is in the client area where it shows.
  bool Covers(ixo_framework::WindowId id) {
    RECT placed = PlacedRect(id), client{}, both{};
    GetClientRect(hwnd_, &client);
    return IsWindowVisible(TopOf(id)) && IntersectRect(&both, &placed, &client);
  }
  // On screen at slide offset `offset` (forward): the old picture left of
  // it, moved along (`before` is its toolbar row), and the incoming frame's
  // page from its content edge.
  // The picture is painted: the address text in it is the chrome's, not the
  // field window's own pixels, so the field's columns are left out.
  void ExpectFrameAt(int offset, const std::vector<COLORREF>& before, bool new_page_image) {
    const std::vector<COLORREF> chrome = ScreenRow(chrome_row_);
    for (int x = 0; x < offset; ++x) {
      const int from = x + kWidth - offset;
      if (from >= field_.left && from < field_.right) continue;
      ASSERT_EQ(chrome[x], before[from]) << "x " << x << " at offset " << offset;
    }
    if (!new_page_image) return;
    const std::vector<COLORREF> row = ScreenRow(row_);
    const int page_from = offset + content_.left;
    const int page_to = std::min(kWidth, offset + static_cast<int>(content_.right));
    ASSERT_LT(page_from, page_to);
    for (int x = page_from; x < page_to; ++x) {
      ASSERT_EQ(row[x], kNewPage) << "x " << x << " at offset " << offset;
    }
    // The incoming frame's sidebar comes before its page.
    EXPECT_NE(row[page_from - 1], kNewPage);
  }

  ManualFrames frames_;
  EngineWindowCache cache_;
  HWND hwnd_ = nullptr;
  RECT content_{};
  int row_ = 0;
  int chrome_row_ = 0;
  RECT field_{};
  bool outstanding_ = true;
};

// The engine's picture of the new page, given through the window's slot for
// the engine's window data (the one the coordinator offers it to), moves in
// frame by frame while the old page's picture moves out; the old engine
// window stays until the slide starts and the new one waits out of sight
// until the slide ends.
TEST_F(ShellSlidePaintTest, TheCapturedNewPageSlidesInOverTheOldPagesPicture) {
  MakeTwoSpaces();
  const std::vector<COLORREF> before = ScreenRow(chrome_row_);
  shell_->PresentSpace("space-b");
  ASSERT_NO_FATAL_FAILURE(OnScreen());
  ASSERT_TRUE(Slide()->armed());
  EXPECT_TRUE(Covers(browsers_[0]));
  EXPECT_FALSE(Covers(browsers_[1]));
  // Waiting for the picture: the old page's picture holds still.
  ExpectFrameAt(kWidth, before, false);

  const int w = content_.right - content_.left, h = content_.bottom - content_.top;
  const std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, kNewPageBgra);
  IxoHostedShell* hosted = shell_.get();
  EXPECT_FALSE(hosted->OnWindowData(shell_->slide_capture_wait().request_id() + 1000,
                                    pixels.data(), w, h));
  EXPECT_FALSE(Slide()->running());
  ASSERT_TRUE(hosted->OnWindowData(shell_->slide_capture_wait().request_id(), pixels.data(), w,
                                   h));
  ASSERT_TRUE(Slide()->running());
  EXPECT_FALSE(IsWindowVisible(TopOf(browsers_[0])));

  // Eased in and out: half way at 100 ms, seven eighths at 150 ms.
  Step(100);
  ASSERT_EQ(Slide()->offset(), kWidth / 2);
  ExpectFrameAt(kWidth / 2, before, true);
  RECT area{};
  GetWindowRect(hwnd_, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\shell_window_slide.png"));
  EXPECT_FALSE(Covers(browsers_[1]));
  Step(50);
  ASSERT_EQ(Slide()->offset(), kWidth / 8);
  ExpectFrameAt(kWidth / 8, before, true);

  Step(50);
  EXPECT_FALSE(shell_->IsSlideActive());
  EXPECT_TRUE(IsWindowVisible(TopOf(browsers_[1])));
  EXPECT_EQ(PlacedRect(browsers_[1]), content_);
  EXPECT_FALSE(IsWindowVisible(TopOf(browsers_[0])));
}

// The stand-in engine takes no page captures: the slide starts at once and
// still moves the old page's picture out, then shows the new page.
TEST_F(ShellSlidePaintTest, WithoutThePagesPictureTheSlideStillMovesTheOldPageOut) {
  MakeTwoSpaces();
  outstanding_ = false;
  const std::vector<COLORREF> before = ScreenRow(chrome_row_);
  shell_->PresentSpace("space-b");
  ASSERT_NO_FATAL_FAILURE(OnScreen());
  ASSERT_TRUE(Slide()->running());
  EXPECT_FALSE(Covers(browsers_[0]));
  EXPECT_FALSE(Covers(browsers_[1]));
  Step(100);
  ExpectFrameAt(kWidth / 2, before, false);
  Step(100);
  EXPECT_FALSE(shell_->IsSlideActive());
  EXPECT_EQ(PlacedRect(browsers_[1]), content_);
  EXPECT_TRUE(IsWindowVisible(TopOf(browsers_[1])));
}

// The frames are drawn over the window's children; once the slide has
// ended, the card's rounded corners show their own colour again, not the
// last frame's page.
TEST_F(ShellSlidePaintTest, TheCardsCornersShowAgainOnceTheSlideEnds) {
  MakeTwoSpaces();
  HWND cap = shell_->corner_caps().cap(IxoCornerCaps::kBottomLeft);
  ASSERT_TRUE(cap && IsWindowVisible(cap));
  // The cap's outer corner pixel lies outside its arc.
  const int corner_x = content_.left, corner_y = content_.bottom - 1;
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  const COLORREF before = ScreenRow(corner_y)[corner_x];
  ASSERT_NE(before, kNewPage);

  shell_->PresentSpace("space-b");
  ixo_test::DispatchQueued();
  ASSERT_TRUE(Slide()->armed());
  const int w = content_.right - content_.left, h = content_.bottom - content_.top;
  const std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, kNewPageBgra);
  IxoHostedShell* hosted = shell_.get();
  ASSERT_TRUE(hosted->OnWindowData(shell_->slide_capture_wait().request_id(), pixels.data(), w,
                                   h));
  ASSERT_TRUE(Slide()->running());
  // Nearly in: the new page's picture lies under the corner.
  Step(199);
  ASSERT_TRUE(Slide()->running());
  ASSERT_EQ(ScreenRow(corner_y)[corner_x], kNewPage);
  Step(1);
  ASSERT_FALSE(shell_->IsSlideActive());
  ASSERT_TRUE(IsWindowVisible(cap));
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  EXPECT_EQ(ScreenRow(corner_y)[corner_x], before);
}

// A switch during a slide ends it with its page in place, so the next
// slide's picture of the old content shows that page.
TEST_F(ShellSlidePaintTest, ASwitchDuringASlideTakesThePageItWasBringingIn) {
  MakeTwoSpaces();
  outstanding_ = false;
  shell_->PresentSpace("space-b");
  Poll();
  Step(100);
  ASSERT_TRUE(Slide()->running());
  outstanding_ = true;
  shell_->PresentSpace("space-a");
  ASSERT_NO_FATAL_FAILURE(OnScreen());
  ASSERT_TRUE(Slide()->armed());
  // The stand-in page writes its title near its top left corner.
  const std::vector<COLORREF> title = ScreenRow(content_.top + 30);
  const auto dark = [](COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 384; };
  EXPECT_TRUE(std::any_of(title.begin() + content_.left + 24, title.begin() + content_.left + 96,
                          dark));
}

}  // namespace
}  // namespace ixo_client
