// The peek and reader panels as real windows over a host window standing in
// for the shell window, with painted windows standing in for engine pages.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_engine_window_cache.h"
#include "ixo_i18n.h"
#include "ixo_peek_panel.h"
#include "ixo_reader_panel.h"
#include "ixo_surface_fakes.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

// A window painted in one colour with a line of text, as a page would be.
struct PageWindow {
  // Paints from what the window itself carries, its text and the L"IxoTestColour" property, so one
  // class serves pages of different colours. Messages other than WM_PAINT take the default
  // handling.
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r{};
      GetClientRect(hwnd, &r);
      // The colour travels as the numeric value of the property's handle, not as a pointer. A
      // window without the property would yield null and so paint black.
      const COLORREF colour = static_cast<COLORREF>(
          reinterpret_cast<uintptr_t>(GetPropW(hwnd, L"IxoTestColour")));
      HBRUSH brush = CreateSolidBrush(colour);
      FillRect(dc, &r, brush);
      // The brush is made anew for each WM_PAINT, so it has to be deleted here or repeated
      // repaints would use up GDI objects.
      DeleteObject(brush);
      wchar_t text[128] = {};
      // The count of 127 includes the terminating null, so at most 126 characters arrive and the
      // zeroed buffer stays terminated.
      GetWindowTextW(hwnd, text, 127);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(30, 30, 30));
      RECT line{24, 24, r.right - 24, 60};
      DrawTextW(dc, text, -1, &line, DT_SINGLELINE | DT_NOPREFIX);
      EndPaint(hwnd, &ps);
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  // Takes r as edges and hands CreateWindowExW a position and size, so RECT{20, 20, 1020, 720}
  // becomes 1000 by 700 at (20, 20). The position is in screen coordinates for a popup and in the
  // parent's client coordinates for a child. The caller destroys the window, unless a parent does
  // so first.
  static HWND Make(const wchar_t* text, COLORREF colour, DWORD style, HWND parent, RECT r) {
    // The static initialiser registers the class once per process. A second RegisterClassExW with
    // the same name would fail and so turn later calls into test failures.
    static const bool registered = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof(wc);
      wc.lpfnWndProc = &Proc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      wc.lpszClassName = L"IxoSurfaceTestPage";
      return RegisterClassExW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    HWND window = CreateWindowExW(0, L"IxoSurfaceTestPage", text, style, r.left, r.top,
                                  r.right - r.left, r.bottom - r.top, parent, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    // Setting the colour after creation is early enough even with WS_VISIBLE: WM_PAINT comes
    // through the message loop, which runs only once the caller pumps.
    SetPropW(window, L"IxoTestColour", reinterpret_cast<HANDLE>(static_cast<uintptr_t>(colour)));
    return window;
  }
};

// Gives the outer rectangle of window in host's client coordinates. With a null source window
// MapWindowPoints reads screen coordinates, and the count of 2 makes it treat the RECT as its two
// corner points. With the borderless host at (20, 20), a panel at screen (60, 44) comes out at
// (40, 24).
RECT ClientRectIn(HWND window, HWND host) {
  RECT r{};
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

// Builds one scene for the panel tests: a host window with a page in it, a separate engine window
// to be hosted, and fakes that record what the panels ask of the shell and the engine. Tests
// change the public fields of the fakes and then look at the real window rectangles, styles and
// visibility.
class SurfacePanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCursorPos(0, 0);  // outside every panel: the appear starts from the centre
    // A borderless popup, so its window origin and client origin coincide; later tests rely on
    // that when they add GetWindowRect's corner to client points. WS_CLIPCHILDREN keeps its own
    // background fill off the page inside it.
    host_ = PageWindow::Make(L"", RGB(236, 236, 240), WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                             nullptr, RECT{20, 20, 1020, 720});
    // Fills the host's whole client area. WS_CLIPSIBLINGS keeps the page from painting over
    // sibling child windows that lie above it.
    page_ = PageWindow::Make(L"The origin page: an article about rivers and their deltas",
                             RGB(255, 255, 255), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, host_,
                             RECT{0, 0, 1000, 700});
    // Starts as a captioned top-level window on purpose: the peek test can then see that hosting
    // makes it a child and strips the caption.
    engine_ = PageWindow::Make(L"The peeked page", RGB(214, 234, 255),
                               WS_POPUP | WS_CAPTION | WS_VISIBLE, nullptr,
                               RECT{100, 100, 500, 400});
    shell_ = std::make_shared<FakeShell>();
    shell_->window = host_;
    // Window 40 holds the peeked tab 41, and its URL is what the peek later reports as its
    // address. The cache has to hold this before OpenPeek, since the tests read the address from
    // the finished panel.
    ixo_framework::WindowSnapshot peekWindow = WindowWith(40, {41}, 41);
    peekWindow.url = "https://www.example.test/rivers/deltas";
    cache_.Update(peekWindow);
    // Window 1 is the opener, with tab 5 active and tab 6 beside it. The tests pass 1 and 5 as the
    // window and tab a panel came from.
    cache_.Update(WindowWith(1, {5, 6}, 5));
    surfaces_.SetFramework(&framework_);
    // Painting happens while messages are dispatched, so the wait has to pump them; a plain sleep
    // would leave both windows blank.
    ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return Painted(host_) && Painted(engine_); },
                                            10000))
        << "the page windows never showed painted";
  }
  // The order matters. Panels go first because their destruction hands the engine window back; if
  // the host went first, its child windows would be destroyed with it. IsWindow covers an engine
  // window that has already gone, and page_ needs no call because it dies with its parent.
  void TearDown() override {
    peek_.reset();
    reader_.reset();
    if (IsWindow(engine_)) DestroyWindow(engine_);
    DestroyWindow(host_);
  }
  // Opens window 40 as a peek from tab 5 of window 1. Reset peek_ before calling this a second
  // time: make_unique builds the new panel before the assignment destroys the old one, so both
  // would be holding engine_ at once.
  void OpenPeek() {
    peek_ = std::make_unique<IxoPeekPanel>(40, engine_, 1, 5, shell_, &framework_, &cache_,
                                           &surfaces_);
  }
  // Captures the host's area of the screen, so whatever lies over the host is in the picture too.
  // A failed ASSERT_TRUE leaves just this helper; the calling test carries on without its image.
  void Screenshot(const wchar_t* name) {
    ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return Painted(host_); }, 10000))
        << "the host never showed painted before " << name;
    RECT area{};
    GetWindowRect(host_, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }

  HWND host_ = nullptr;
  HWND page_ = nullptr;
  HWND engine_ = nullptr;
  // Shared with the panels, so a test can change content, panes, sidecar or docked here and have
  // the panel pick it up at its next Reposition.
  std::shared_ptr<FakeShell> shell_;
  EngineCalls framework_;
  EngineWindowCache cache_;
  HostCalls host_calls_;
  // Keeps pointers to cache_ and host_calls_, so it must stay declared after them: members are
  // built in this order and destroyed in reverse. The panels below are given a pointer to it and
  // are declared later for the same reason.
  IxoSurfaceCoordinator surfaces_{&cache_, &host_calls_};
  std::unique_ptr<IxoPeekPanel> peek_;
  std::unique_ptr<IxoReaderPanel> reader_;
};

TEST(PeekPanelBoundsTest, SizesFollowTheContentWidth) {
  struct Case {
    int width;
    // An unknown name sizes like "large": "huge" and "large" both give 920 at a width of 1000.
    const char* size;
    int dpi;
    // The content width less two equal side margins. At 1000 wide, "small" leaves 159 a side (1000
    // - 318 = 682) and "large" leaves 40 (920). At 500 wide the margin falls to 24 (500 - 48 =
    // 452).
    int expectedWidth;
  } cases[] = {
      {1000, "small", 96, 682},  // the fraction term is 159 from the double computation
      {1000, "medium", 96, 802},
      {1000, "large", 96, 920},
      {800, "large", 96, 752},
      {800, "small", 96, 546},
      {500, "small", 96, 452},  // narrower than 480 + margins: the base margin
      {1000, "huge", 96, 920},
      {1500, "large", 144, 1380},
  };
  for (const Case& c : cases) {
    // The content starts at (10, 20) rather than at the origin, so bounds that ignored its
    // position would miss the expected top. The 144 dpi case is 1000 by 1.5 wide and must give 920
    // by 1.5, which is 1380.
    const RECT r = PeekPanelBounds(RECT{10, 20, 10 + c.width, 720}, c.dpi, c.size);
    EXPECT_EQ(r.right - r.left, c.expectedWidth) << c.width << " " << c.size;
    // The top inset scales with the dpi alone, whatever the size name: 24 at 96 dpi and 36 at 144.
    EXPECT_EQ(r.top, 20 + MulDiv(24, c.dpi, 96));
  }
  // Content with no width yields an empty rectangle, not one with negative width from subtracting
  // the margins.
  const RECT none = PeekPanelBounds(RECT{0, 0, 0, 100}, 96, "large");
  EXPECT_TRUE(IsRectEmpty(&none));
}

TEST(PeekShadowTest, DimsTheContentKeepsItsCornersAndShadowsBelowThePanel) {
  PeekShadowParams p;
  p.width = 200;
  p.height = 160;
  p.panel = RECT{40, 30, 160, 120};
  p.radius = 8;
  p.softness = 20;
  p.offset = 6;
  p.shadowOpacity = 0.44;
  p.scrimOpacity = 0.22;
  p.contentRadius = 8;
  // Must hold width times height pixels of the parameters, row by row, since the renderer is given
  // just the bare pointer.
  std::vector<uint32_t> pixels(200 * 160);
  RenderPeekShadowPixels(pixels.data(), p);
  // Alpha sits in the top byte of a pixel, and the row stride is the width of 200 with no padding.
  auto alpha = [&](int x, int y) { return static_cast<int>(pixels[y * 200 + x] >> 24); };
  EXPECT_EQ(alpha(100, 150), 56);  // 0.22 of 255, rounded
  EXPECT_EQ(alpha(0, 0), 0);       // the rounded content corner stays clear
  EXPECT_EQ(alpha(199, 159), 0);
  EXPECT_GT(alpha(100, 124), 56);  // just below the panel: the drop shadow
  // Row 29 touches the panel's top edge while row 124 is a few rows past its bottom edge, yet the
  // lower one must be darker. That shows the shadow is shifted down instead of spreading evenly.
  EXPECT_GT(alpha(100, 124), alpha(100, 29));
  // No shadow while the appear flight runs: the scrim alone.
  p.shadowOpacity = 0;
  // Renders into the same buffer again. The pixel that was above 56 must come back to exactly 56,
  // so the renderer has to overwrite old contents and not blend onto them.
  RenderPeekShadowPixels(pixels.data(), p);
  EXPECT_EQ(alpha(100, 124), 56);
}

TEST_F(SurfacePanelsTest, PeekHostsTheEngineWindowFliesInAndIsScreenshotted) {
  OpenPeek();
  HWND panel = peek_->Hwnd();
  ASSERT_NE(panel, nullptr);
  // GetParent reports the panel only if the engine window was really reparented; merely laying it
  // over the panel would not pass.
  EXPECT_EQ(GetParent(engine_), panel);
  const LONG_PTR style = GetWindowLongPtrW(engine_, GWL_STYLE);
  EXPECT_TRUE(style & WS_CHILD);
  EXPECT_FALSE(style & WS_CAPTION);
  // The default content is 1000 by 700, so the 40 px side margins and 24 px insets leave a panel
  // of 920 by 652.
  EXPECT_TRUE(SameRect(ClientRectIn(panel, host_), RECT{40, 24, 960, 676}));
  // Inside the 920 by 652 panel the page leaves 36 px above for the toolbar and a 1 px edge on the
  // other three sides: 920 - 1 = 919 and 652 - 1 = 651.
  EXPECT_TRUE(SameRect(ClientRectIn(engine_, panel), RECT{1, 36, 919, 651}));
  // The card flies first; the panel shows when it lands.
  EXPECT_NE(peek_->flight_id(), 0);
  EXPECT_FALSE(IsWindowVisible(panel));
  EXPECT_EQ(peek_->shadow()->alpha(), 0);
  // Waits for both conditions, the flight's id back at 0 and the panel visible, because the checks
  // below need the landed state and not just the end of the flight.
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return peek_->flight_id() == 0 && IsWindowVisible(panel); }, 10000))
      << "the card never landed and showed the panel";
  EXPECT_EQ(peek_->flight_id(), 0);
  EXPECT_TRUE(IsWindowVisible(panel));
  EXPECT_EQ(peek_->shadow()->alpha(), 255);
  EXPECT_EQ(peek_->address(), L"https://www.example.test/rivers/deltas");
  EXPECT_EQ(peek_->PanelTab(), 41);
  // Buttons carry the catalogue's tooltips.
  ASSERT_EQ(peek_->HitRects().size(), 3u);
  EXPECT_EQ(peek_->HitRects()[0].name, I18nString("peek.panel.closeButtonTooltip"));
  // A 28 px square that ends 4 px short of the panel's right edge (920 - 4 = 916) and has 4 px
  // above and below it in the 36 px toolbar.
  EXPECT_TRUE(SameRect(peek_->ButtonRect(IxoPeekPanel::kClose), RECT{888, 4, 916, 32}));
  EXPECT_TRUE(SameRect(peek_->AddressRect(), RECT{36, 0, 816, 36}));

  // RDW_UPDATENOW repaints the host and its children before the call returns, so the screen
  // capture below does not pick up a half drawn panel.
  RedrawWindow(host_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return Painted(host_); }, 10000))
      << "the host never showed painted";
  RECT area{};
  GetWindowRect(host_, &area);
  COLORREF toolbar = 0;
  RECT panelScreen{};
  GetWindowRect(panel, &panelScreen);
  // The sampled point is 600 px along and half way down the 36 px toolbar. That lies inside the
  // address box, so the address must be short enough to end before it; a longer URL in SetUp could
  // put text under the sample.
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\ixo_peek_panel.png", &toolbar,
                                          POINT{panelScreen.left + 600, panelScreen.top + 18}));
  EXPECT_EQ(toolbar, SurfaceChromeColour(peek_->palette()));
}

// A 32 px favicon of one-pixel black and white squares, drawn into the
// toolbar's 16 px favicon box, is filtered down to grey: copied pixel for
// pixel it would stay black and white.
TEST_F(SurfacePanelsTest, ALargeFaviconIsFilteredDownIntoTheToolbar) {
  // Filled in before OpenPeek so that the icon is there whenever the panel asks for it, even
  // during construction.
  framework_.faviconSide = 32;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Pushes row by row, so index y * 32 + x holds the pixel. Both colours are fully opaque,
      // which keeps the toolbar colour from showing through and passing for grey.
      framework_.favicon.push_back((x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u);
    }
  }
  OpenPeek();
  HWND panel = peek_->Hwnd();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return peek_->flight_id() == 0 && IsWindowVisible(panel); }, 10000))
      << "the card never landed and showed the panel";
  RedrawWindow(host_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return Painted(host_); }, 10000))
      << "the host never showed painted";
  // The favicon box starts at (12, 10) in the panel; 16 px tall, it is centred in the 36 px
  // toolbar, since 10 + 16 + 10 = 36.
  POINT origin{12, 10};
  ClientToScreen(panel, &origin);
  // The box less its outermost pixels, where the filter meets the toolbar.
  const RECT inner{origin.x + 1, origin.y + 1, origin.x + 15, origin.y + 15};
  const std::vector<uint32_t> pixels = ixo_test::ScreenAreaPixels(inner);
  ASSERT_EQ(pixels.size(), 14u * 14u);
  // Counts colour channels near either end of the range, leaving out the alpha byte. Averaged
  // black and white gives about 127, well within 48 to 207, while an unfiltered copy would make
  // all 14 by 14 by 3 = 588 channels extreme.
  int extreme = 0;
  for (uint32_t p : pixels) {
    for (int shift : {0, 8, 16}) {
      const int channel = (p >> shift) & 0xFF;
      if (channel < 48 || channel > 207) ++extreme;
    }
  }
  EXPECT_EQ(extreme, 0) << "the favicon was not filtered as it was scaled";
  RECT area{};
  GetWindowRect(host_, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\ixo_peek_panel_favicon.png"));
}

TEST_F(SurfacePanelsTest, HidingDuringTheAppearNeverShowsThePanelUntilAskedAgain) {
  OpenPeek();
  // Precondition: the flight must still be under way, or the hide below would test an ordinary
  // hide.
  ASSERT_NE(peek_->flight_id(), 0);
  peek_->SetShown(false);
  EXPECT_EQ(peek_->flight_id(), 0);
  // Proving the panel never shows: the stopped flight's card is gone, as it
  // would go only after landing had it flown on, and what it posted is handled.
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([] { return IxoCardFlight::CardCountForTesting() == 0; },
                                          ixo_test::kStateWaitMs))
      << "the stopped flight's card stayed";
  // Handles messages already in the queue, so a late landing notice would have had its chance to
  // show the panel before the visibility checks.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(IsWindowVisible(peek_->Hwnd()));
  EXPECT_FALSE(IsWindowVisible(peek_->shadow()->Hwnd()));
  // The panel must be visible as soon as the call returns: no messages are pumped before the
  // check, so a second flight would fail it.
  peek_->SetShown(true);
  EXPECT_TRUE(IsWindowVisible(peek_->Hwnd()));
}

TEST_F(SurfacePanelsTest, PeekButtonsCloseOnlyOnceTheirTabExists) {
  OpenPeek();
  // The engine refuses the tab: the page would be lost, so the peek stays.
  framework_.openResults = {0};
  // Nothing is closed and the reason stays null, so the press leaves the peek as it was and the
  // same button can be tried again.
  peek_->PressButton(IxoPeekPanel::kExpand);
  EXPECT_TRUE(framework_.closed.empty());
  EXPECT_EQ(peek_->close_reason(), nullptr);

  // The single refusal has been used up, so this press gets a tab, 500. It is opened in window 1,
  // the opener, then revealed, and window 40 is closed.
  peek_->PressButton(IxoPeekPanel::kExpand);
  EXPECT_EQ(framework_.opened.back(),
            (std::pair<WindowId, std::string>{1, "https://www.example.test/rivers/deltas"}));
  EXPECT_EQ(shell_->revealed, (std::vector<TabId>{500}));
  EXPECT_STREQ(peek_->close_reason(), "opened_as_tab");
  EXPECT_EQ(framework_.closed, (std::vector<WindowId>{40}));

  // Not in a split and not registered: the panel splits through the shell.
  peek_->PressButton(IxoPeekPanel::kSplit);
  // Pairs the origin tab 5 with the newly opened 501. The panel still answers here after its close
  // request because the fake engine merely records the closing.
  EXPECT_EQ(shell_->shellSplits, (std::vector<std::pair<TabId, TabId>>{{5, 501}}));
  EXPECT_STREQ(peek_->close_reason(), "opened_as_split");

  peek_->PressButton(IxoPeekPanel::kClose);
  EXPECT_STREQ(peek_->close_reason(), "closed");
  // One close each for the expand that succeeded, the split and the close button; the refused
  // expand added none.
  EXPECT_EQ(framework_.closed.size(), 3u);
}

TEST_F(SurfacePanelsTest, APeekWithoutAnAddressOpensNothingAndStillCloses) {
  struct Case {
    int button;
    const char* reason;
  } cases[] = {{IxoPeekPanel::kExpand, "opened_as_tab"},
               {IxoPeekPanel::kSplit, "opened_as_split"}};
  for (const Case& c : cases) {
    // A snapshot without a URL replaces the one from SetUp, so the panel built next finds no
    // address. It has to be in the cache before OpenPeek.
    ixo_framework::WindowSnapshot blank = WindowWith(40, {41}, 41);
    cache_.Update(blank);
    OpenPeek();
    ASSERT_TRUE(peek_->address().empty());
    // Both cases share one fixture, so the records are cleared to let the checks count this button
    // press alone.
    framework_.opened.clear();
    framework_.closed.clear();
    peek_->PressButton(c.button);
    EXPECT_TRUE(framework_.opened.empty()) << c.reason;
    EXPECT_TRUE(shell_->shellSplits.empty()) << c.reason;
    // The reason names the button that was pressed, not what came of it: it reads as opened even
    // though no tab was.
    EXPECT_STREQ(peek_->close_reason(), c.reason);
    EXPECT_EQ(framework_.closed, (std::vector<WindowId>{40})) << c.reason;
    peek_.reset();
  }
}

TEST_F(SurfacePanelsTest, PeekDismissesOnlyForPressesOnTheContentOffTheCaptionIsland) {
  OpenPeek();
  // Content is in the host's client coordinates while the island is in screen coordinates. The
  // client point (150, 30) is refused for lying above the content's top of 50, so the last check
  // of the test is the one that exercises the island.
  shell_->content = RECT{100, 50, 900, 650};
  shell_->island = RECT{120, 60, 200, 90};
  RECT host{};
  GetWindowRect(host_, &host);
  struct Case {
    POINT client;
    bool dismisses;
  } cases[] = {{{500, 400}, true}, {{50, 400}, false}, {{150, 30}, false}};
  for (const Case& c : cases) {
    const POINT screen{host.left + c.client.x, host.top + c.client.y};
    EXPECT_EQ(peek_->DismissesAtPoint(screen), c.dismisses) << c.client.x << "," << c.client.y;
  }
  // The island is in screen coordinates.
  shell_->island = RECT{host.left + 480, host.top + 380, host.left + 520, host.top + 420};
  // The same spot dismissed the peek in the first case, so the island now around it is what makes
  // the difference.
  EXPECT_FALSE(peek_->DismissesAtPoint(POINT{host.left + 500, host.top + 400}));
}

TEST_F(SurfacePanelsTest, PanelsGiveTheEngineWindowBackWhenDestroyed) {
  OpenPeek();
  peek_.reset();
  // Windows destroys child windows along with their parent, so the panel has to detach the engine
  // window before its own window goes.
  EXPECT_TRUE(IsWindow(engine_));
  EXPECT_EQ(GetParent(engine_), nullptr);
  EXPECT_FALSE(IsWindowVisible(engine_));
  RECT r{};
  GetWindowRect(engine_, &r);
  // The window is handed back hidden, without a parent and parked far off the screen, so it does
  // not flash up where the panel was.
  EXPECT_EQ(r.left, -32000);

  // A window that one panel has released can be hosted by another. The last argument chooses
  // between reader (false) and sidecar (true).
  reader_ = std::make_unique<IxoReaderPanel>(42, engine_, 1, 5, shell_, &framework_, &cache_,
                                             &surfaces_, false);
  EXPECT_EQ(GetParent(engine_), reader_->Hwnd());
  reader_.reset();
  EXPECT_EQ(GetParent(engine_), nullptr);
}

TEST_F(SurfacePanelsTest, ReaderLiesOverItsPaneOrTheWholeContentAndIsScreenshotted) {
  // Gives tab 5 the left half of the content as its pane, which makes the reader cover that half
  // alone.
  shell_->panes[5] = RECT{0, 0, 500, 700};
  reader_ = std::make_unique<IxoReaderPanel>(42, engine_, 1, 5, shell_, &framework_, &cache_,
                                             &surfaces_, false);
  ASSERT_NE(reader_->Hwnd(), nullptr);
  EXPECT_EQ(reader_->Kind(), SidebarSurface::kReader);
  EXPECT_TRUE(reader_->activateOriginOnClose);
  EXPECT_TRUE(reader_->over_pane());
  // Inset by 2 px on every side of the 500 by 700 pane. The page then fills the panel's full 496
  // by 696, as a reader has no toolbar.
  EXPECT_TRUE(SameRect(ClientRectIn(reader_->Hwnd(), host_), RECT{2, 2, 498, 698}));
  EXPECT_TRUE(SameRect(ClientRectIn(engine_, reader_->Hwnd()), RECT{0, 0, 496, 696}));
  // Checked without pumping messages: unlike the peek, a reader is visible straight from
  // construction.
  EXPECT_TRUE(IsWindowVisible(reader_->Hwnd()));
  Screenshot(L"ixo_reader_panel.png");

  shell_->panes.clear();
  // Panes are looked up again on Reposition. With none for tab 5 the reader falls back to the
  // whole content, this time without the 2 px inset.
  reader_->Reposition();
  EXPECT_FALSE(reader_->over_pane());
  EXPECT_TRUE(SameRect(ClientRectIn(reader_->Hwnd(), host_), shell_->content));
  EXPECT_GT(shell_->restacks, 0);
  // A reader keeps its origin; it never follows a split partner.
  reader_->SetOriginTab(6);
  EXPECT_EQ(reader_->OriginTab(), 5);
}

TEST_F(SurfacePanelsTest, ReaderExpandsOnceWhenItsPageLeavesTheReader) {
  reader_ = std::make_unique<IxoReaderPanel>(42, engine_, 1, 5, shell_, &framework_, &cache_,
                                             &surfaces_, false);
  // reader_ is built directly and not registered, so this fake is what makes window 42 known to
  // the coordinator when the expansion goes through it.
  surfaces_.Register(std::make_unique<FakeSurface>(SidebarSurface::kReader, 42, 1, 5));
  // Stores the snapshot before notifying, because OnWindowChanged carries only the window id and
  // the panel must find the new state in the cache. The tabs list must not be empty, since its
  // front tab is made active and edited.
  auto report = [&](std::vector<TabId> tabs, bool reader, const std::string& url) {
    ixo_framework::WindowSnapshot w = WindowWith(42, tabs, tabs.front());
    w.tabs.front().reader_surface = reader;
    w.tabs.front().owner_tab = 5;
    w.tabs.front().url = url;
    cache_.Update(w);
    reader_->OnWindowChanged(42);
  };
  report({43}, true, "chrome-extension://reader/reader.html");
  EXPECT_EQ(reader_->PanelTab(), 43);
  // Neither a blank page nor a window with two tabs counts as leaving the reader. Expansion needs
  // a single tab that is no longer a reader surface and has a real address.
  report({43}, false, "about:blank");
  report({43, 44}, false, "https://away.test/");
  EXPECT_TRUE(host_calls_.expands.empty());
  report({43}, false, "https://away.test/");
  EXPECT_TRUE(reader_->expanded());
  EXPECT_EQ(host_calls_.expands, (std::vector<WindowId>{42}));
  // The panel remembers that it has expanded, so a further navigation does not ask a second time.
  report({43}, false, "https://further.test/");
  EXPECT_EQ(host_calls_.expands.size(), 1u);
}

TEST_F(SurfacePanelsTest, SidecarDocksInTheColumnSendsItsBackdropOnceAndResizesFromItsStrip) {
  shell_->sidecar = RECT{700, 0, 1000, 700};
  // A window of its own, not engine_, so this test has to destroy it itself; TearDown does not
  // know of it.
  HWND content = PageWindow::Make(L"Sidebar extension", RGB(250, 244, 232),
                                  WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 200, 200});
  reader_ = std::make_unique<IxoReaderPanel>(45, content, 1, 5, shell_, &framework_, &cache_,
                                             &surfaces_, true);
  HWND panel = reader_->Hwnd();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(reader_->Kind(), SidebarSurface::kSidecar);
  EXPECT_FALSE(reader_->activateOriginOnClose);
  EXPECT_TRUE(SameRect(ClientRectIn(panel, host_), shell_->sidecar));
  // A docked sidecar keeps a 4 px strip at its left edge for resizing, so the page starts at 4 in
  // the 300 px column.
  EXPECT_TRUE(SameRect(ClientRectIn(content, panel), RECT{4, 0, 300, 700}));
  reader_->Reposition();
  // Construction has already sent the backdrop. Repositioning with the same colour sends nothing,
  // and a changed colour sends one more.
  EXPECT_EQ(framework_.backdrops.size(), 1u);
  shell_->backdrop = 0xFF101010;
  reader_->Reposition();
  EXPECT_EQ(framework_.backdrops.back(), (std::pair<WindowId, uint32_t>{45, 0xFF101010}));
  EXPECT_EQ(reader_->backdrops_sent(), 2);
  reader_->SetOriginTab(6);
  EXPECT_EQ(reader_->OriginTab(), 6);

  SendMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 300));
  // The press at x 2 falls in the strip and is reported in the host's client coordinates: 700 + 2
  // = 702. SendMessageW returns after the panel has handled it, so no wait is needed.
  EXPECT_EQ(shell_->resizeStarts, (std::vector<int>{702}));
  // Undocked, the left edge belongs to the page.
  shell_->docked = false;
  reader_->Reposition();
  SendMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 300));
  EXPECT_EQ(shell_->resizeStarts.size(), 1u);
  // With the strip gone the page covers the full 300 px, and the same press at x 2 starts no
  // resize.
  EXPECT_TRUE(SameRect(ClientRectIn(content, panel), RECT{0, 0, 300, 700}));
  shell_->docked = true;
  reader_->Reposition();
  Screenshot(L"ixo_sidecar_panel.png");
  // The panel must release the window before it is destroyed, in the same order as TearDown.
  reader_.reset();
  DestroyWindow(content);
}

}  // namespace
}  // namespace ixo_client
