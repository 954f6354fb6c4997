// Page capture on real pages of the area's headless Chromium, in the shell
// window the coordinator made over the stand-in engine, started from the
// application menu with real clicks: the captured pixels are the page's own
// colour blocks (read back from the clipboard by ImageMagick), the toast's
// action saves the PNG where the user chose, a page that navigates while it
// is captured is refused, a page taller than the image limit is scaled into
// it, pages of the browser's own are refused and a second capture waits.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_i18n.h"
#include "ixo_json_writer.h"
#include "ixo_page_screenshot.h"
#include "ixo_screenshot_capture_image.h"
#include "ixo_screenshot_area_overlay.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_toast.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

// An upper bound, not a delay: the waits that use it return as soon as their condition holds.
constexpr int kPageTimeoutMs = 40000;

// The hidden-window options are the base and the area's Chromium address is added to them. The
// fixture builds its engine from the result before SetUp runs, so SetUp can check the address and
// the engine's Chromium straight away.
ixo_engine::IxoStandInFramework::Options ChromiumEngine() {
  ixo_engine::IxoStandInFramework::Options options = BuiltInCoordinator::HiddenEngineWindows();
  options.chromium_address = AreaChromiumAddress();
  return options;
}

// Pumps messages in 20 ms slices, so the windows of this thread keep working while a test waits.
// The predicate is tested before the first pump and once more after the loop, so it must stand
// being repeated. The OpenClipboard predicates below do: a second open by the same window
// succeeds, and one CloseClipboard ends it.
bool PumpUntil(const std::function<bool()>& done, int ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return done();
}

// Formats the point as the two arguments xdotool's mousemove takes: {30, 45} becomes "30 45".
std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }

// The visible dialog box of this process, if any.
HWND VisibleDialogOfThisProcess() {
  // The result travels through the LPARAM, because a lambda passed as a plain callback can't
  // capture.
  struct Find {
    HWND found = nullptr;
  } find;
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        // Sixteen characters hold the six of "#32770". A longer class name is cut off and so can't
        // match.
        wchar_t cls[16] = {};
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        // "#32770" is the window class of system dialog boxes. The process test keeps out dialogs
        // that belong to other programs on the same screen.
        if (pid == GetCurrentProcessId() && IsWindowVisible(w) &&
            GetClassNameW(w, cls, 16) && wcscmp(cls, L"#32770") == 0) {
          reinterpret_cast<Find*>(p)->found = w;
          // FALSE ends the enumeration at the first match, so a later dialog can't replace it.
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&find));
  return find.found;
}

// Wine shows the Unix root as drive Z:, so /tmp/a becomes Z:\tmp\a. The shell tools and this
// process can then name the same file.
std::wstring DosPath(const std::wstring& unix_path) {
  std::wstring dos = L"Z:" + unix_path;
  for (wchar_t& c : dos)
    if (c == L'/') c = L'\\';
  return dos;
}

// Three bands 600 CSS pixels wide on white: red, green, blue, each 800 tall.
std::string BandsPage(const std::string& title, const std::string& script = "",
                      int band = 800) {
  // Margins are zero, so the document is exactly three bands tall: 2400 CSS pixels for the default
  // 800. Title and script are inserted unescaped and must not contain markup that would end their
  // elements.
  const std::string h = std::to_string(band);
  return "<!doctype html><title>" + title +
         "</title><style>html,body{margin:0;background:#fff}div{width:600px;height:" + h +
         "px}</style><div style='background:#f00'></div><div style='background:#0f0'></div>"
         "<div style='background:#00f'></div><script>" +
         script + "</script>";
}

// A test serves a page, opens it with OpenShell, starts a capture and then calls WaitForCapture
// for the status. The clipboard is read afterwards to judge the pixels. GoogleTest builds a new
// fixture, and with it a new coordinator and engine, for each test.
class CoordinatorScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(AreaChromiumAddress().empty()) << "the area's Chromium is not running";
    // The checks run from the cheapest need to the later ones, and a fatal failure here keeps the
    // test body from running.
    ASSERT_TRUE(built_.started());
    ASSERT_NE(engine_->chromium(), nullptr) << engine_->plain_pages_reason();
    server_ = &ixo_test::TestServer::Get();
    ASSERT_TRUE(server_->ok());
    server_->Reset();
    // The directory name depends on the process and not on the test, so the tests of one run share
    // it. It is emptied here so that a test can't read an image or output left by an earlier one.
    unix_dir_ = L"/tmp/ixo-screenshot-" + ixo_test::ProcessTag();
    ASSERT_TRUE(ixo_test::RunUnixShell(L"rm -rf " + unix_dir_ + L"; mkdir -p " + unix_dir_));
    dir_ = DosPath(unix_dir_);
  }
  // This also runs after a SetUp that failed early. unix_dir_ is then still empty, and rm -f
  // without an operand removes nothing.
  void TearDown() override { ixo_test::RunUnixShell(L"rm -rf " + unix_dir_); }

  // The route exists before the address is returned, so the result can be passed straight to
  // OpenShell. The header text is escaped because it is sent as a query value.
  std::string Serve(const std::string& path, const std::string& html) {
    server_->SetRoute(
        path, "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"), html);
    return server_->HttpUrl(path);
  }

  // Returns control once three things have happened in turn: the coordinator has a shell window
  // for the engine's window, the engine reports one tab with the expected title, and the shell
  // agrees that the page can be captured. Each depends on messages, so each is pumped for.
  void OpenShell(const std::string& url, const std::string& title) {
    window_ = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "", url);
    ASSERT_GT(window_, 0);
    ASSERT_TRUE(PumpUntil([&] { return coordinator_->shell_table().FindByKey(window_); }, 5000));
    // The table hands out a more general type. A cast that yields null means the entry is another
    // kind of window, and the next check stops there.
    shell_ = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window_));
    ASSERT_NE(shell_, nullptr);
    hwnd_ = shell_->window_handle();
    // The fixed place and size keep the pane offsets used by the drag tests inside the page. At
    // 700 pixels the window is also shorter than the default page, so a full capture has to reach
    // beyond the viewport.
    SetWindowPos(hwnd_, HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
    // Keys sent by xdotool go to the focused window, so the shell must be in front.
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(PumpUntil(
        [&] {
          const auto& tabs = engine_->FindWindow(window_)->tabs;
          return tabs.size() == 1 && tabs[0].title == title;
        },
        kPageTimeoutMs));
    // The shell window's cache knows the tab and its address.
    ASSERT_TRUE(PumpUntil([&] { return CanCapturePage(shell_); }, 5000));
    // Taken last, so that a capture recorded before this window was ready can't satisfy
    // WaitForCapture.
    mark_ = GetTickCount64();
  }

  // Clicks the centre of the application menu button and picks the entry by its translated label,
  // so the test follows the interface language. The layout is in client coordinates and the click
  // needs screen ones. The callers treat an empty string as success and anything else as the error
  // text.
  std::string PickFromAppMenu(const char* key) {
    const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
    POINT at{(layout.appMenu.left + layout.appMenu.right) / 2,
             (layout.appMenu.top + layout.appMenu.bottom) / 2};
    ClientToScreen(hwnd_, &at);
    return ClickAndPickMenuPath(at, 1, {I18nString(key)});
  }

  // The status once the capture ended and was released.
  // A capture recorded since the last wait (or since the window opened).
  base::DictValue WaitForCapture(int ms = kPageTimeoutMs) {
    // A capture counts when nothing is busy, one has run, and its age is no greater than the time
    // since mark_. With mark_ at 1000 and the clock at 1500, an age of 200 passes and an age of
    // 700 is an older capture. Missing fields default to "not finished". A timeout is not reported
    // here: the status comes back as it is, so callers must check its fields.
    PumpUntil(
        [&] {
          base::DictValue s = PageCaptureStatusJson();
          const base::DictValue* last = s.FindDict("last");
          return !s.FindBool("busy").value_or(true) && last->FindBool("ran").value_or(false) &&
                 last->FindDouble("ageMs").value_or(1e12) <=
                     static_cast<double>(GetTickCount64() - mark_);
        },
        ms);
    // Moves the mark on, so that the next wait in the same test can't be satisfied by the capture
    // just returned.
    mark_ = GetTickCount64();
    return PageCaptureStatusJson();
  }
  static std::string Text(const base::DictValue& value) {
    std::string text;
    WriteJson(value, &text);
    return text;
  }

  // The clipboard's "PNG" bytes.
  std::string ClipboardPng() {
    // Stays empty when the clipboard can't be opened within three seconds or holds no "PNG"
    // format.
    std::string bytes;
    // OpenClipboard fails while another window has the clipboard open, so it is retried.
    if (!PumpUntil([&] { return OpenClipboard(hwnd_) != FALSE; }, 3000)) return bytes;
    if (HANDLE data = GetClipboardData(RegisterClipboardFormatW(L"PNG"))) {
      // The handle belongs to the clipboard, so the bytes are copied out before CloseClipboard.
      bytes.assign(static_cast<const char*>(GlobalLock(data)), GlobalSize(data));
      GlobalUnlock(data);
    }
    CloseClipboard();
    return bytes;
  }

  // The colour of the clipboard bitmap's pixel (x, y from the top).
  COLORREF DibColourAt(double x, double y) {
    // CLR_INVALID is what the caller gets for a missing bitmap or a point outside it. It equals no
    // RGB value, so a comparison with a colour fails.
    COLORREF colour = CLR_INVALID;
    if (!PumpUntil([&] { return OpenClipboard(hwnd_) != FALSE; }, 3000)) return colour;
    if (HANDLE data = GetClipboardData(CF_DIB)) {
      const auto* bytes = static_cast<const uint8_t*>(GlobalLock(data));
      BITMAPINFOHEADER h;
      memcpy(&h, bytes, sizeof(h));
      // The rows of a bitmap with positive height are stored from the bottom up, so y is turned
      // round: in a bitmap 16383 rows tall, y 0 is row 16382 in memory.
      const int px = static_cast<int>(x), py = h.biHeight - 1 - static_cast<int>(y);
      if (px >= 0 && px < h.biWidth && py >= 0 && py < h.biHeight) {
        // Relies on a 40-byte header followed directly by 32-bit pixels, with no palette or masks
        // between. Rows of four-byte pixels need no padding, so the row offset is simply width
        // times four.
        const uint8_t* p = bytes + 40 + (static_cast<size_t>(py) * h.biWidth + px) * 4;
        // The bytes of a pixel are stored blue, green, red.
        colour = RGB(p[2], p[1], p[0]);
      }
      GlobalUnlock(data);
    }
    CloseClipboard();
    return colour;
  }

  // Runs the command in a brace group so that one redirection catches the output of all its parts.
  // Error text goes into the same file and so appears in the returned string. The shell writes the
  // file by its Unix name and this process reads it by its drive name.
  std::string Unix(const std::wstring& command) {
    const std::wstring out = unix_dir_ + L"/out.txt";
    EXPECT_TRUE(ixo_test::RunUnixShell(L"rm -f " + out + L"; { " + command + L"; } > " + out +
                                       L" 2>&1"));
    return ixo_test::ReadIfThere(DosPath(out));
  }
  // "W H" then the colour at each CSS point (scaled by `dpr`) of the PNG.
  std::string Describe(const std::wstring& unix_png, double dpr,
                       const std::vector<POINT>& points) {
    // Builds one format string for ImageMagick. With a dpr of 2, the point {100, 400} adds "
    // %[pixel:p{200,800}]", so the colours come out in the order of the points, separated by
    // spaces.
    std::wstring format = L"%w %h";
    for (POINT p : points) {
      format += L" %[pixel:p{" + std::to_wstring(static_cast<int>(p.x * dpr)) + L"," +
                std::to_wstring(static_cast<int>(p.y * dpr)) + L"}]";
    }
    return Unix(L"convert " + unix_png + L" -format '" + format + L"' info:");
  }

  // Saved beside the test program and not in the temporary directory, so the picture outlives
  // TearDown.
  void Screenshot(const std::wstring& name) {
    RECT area{};
    GetWindowRect(hwnd_, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }

  // The page pane on the screen.
  RECT PaneOnScreen() {
    RECT pane{};
    shell_->ContentBounds(&pane);
    // ContentBounds gives client coordinates. A RECT is two POINTs in a row, so both corners are
    // mapped to the screen in one call.
    MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&pane), 2);
    return pane;
  }
  // The overlay doesn't appear at once after the menu choice, so its window is awaited. The extra
  // 300 ms let it settle before a test sends it mouse or key input.
  void OpenOverlayFromMenu() {
    ASSERT_EQ(PickFromAppMenu("app.fileMenu.capturePageArea"), "");
    ASSERT_TRUE(PumpUntil([] { return AreaOverlayWindowForTesting() != nullptr; }, kPageTimeoutMs))
        << Text(PageCaptureStatusJson());
    ixo_test::PumpMessagesFor(300);
  }

  // Must stay declared before coordinator_ and engine_: members are initialised in declaration
  // order, and those two take their addresses from this one.
  BuiltInCoordinator built_{ChromiumEngine()};
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_engine::IxoStandInFramework* engine_ = &built_.engine();
  ixo_test::TestServer* server_ = nullptr;
  WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
  HWND hwnd_ = nullptr;
  // Tick count when the window became ready or the last wait ended; WaitForCapture ignores
  // captures recorded before it.
  uint64_t mark_ = 0;
  // unix_dir_ and dir_ name the same directory, the first for shell commands and the second for
  // file calls of this process.
  std::wstring unix_dir_;
  std::wstring dir_;
};

TEST_F(CoordinatorScreenshotTest, FullPageFromTheMenuCopiesThePagesPixelsAndItsToastSavesThem) {
  OpenShell(Serve("/bands", BandsPage("Bands page")), "Bands page");
  // Someone else's clipboard content before the capture.
  ASSERT_TRUE(OpenClipboard(hwnd_));
  // Leaves the clipboard without a PNG or a bitmap, so those found later must come from this
  // capture.
  EmptyClipboard();
  CloseClipboard();
  ASSERT_EQ(PickFromAppMenu("app.fileMenu.copyFullPageScreenshot"), "");
  const base::DictValue status = WaitForCapture();
  SCOPED_TRACE(Text(status));
  const base::DictValue* last = status.FindDict("last");
  ASSERT_TRUE(last->FindBool("ok").value_or(false));
  EXPECT_EQ(*last->FindString("mode"), "full");
  EXPECT_TRUE(last->FindBool("copied").value_or(false));
  const double dpr = last->FindDouble("dpr").value_or(0);
  ASSERT_GT(dpr, 0);
  // Three bands of 800 CSS pixels each.
  EXPECT_EQ(last->FindDouble("cssHeight").value_or(0), 2400);
  EXPECT_EQ(last->FindInt("height").value_or(0), static_cast<int>(2400 * dpr));
  EXPECT_TRUE(status.FindDict("clipboard")->FindBool("png").value_or(false));
  EXPECT_TRUE(status.FindDict("clipboard")->FindBool("dib").value_or(false));

  const std::string png = ClipboardPng();
  ASSERT_FALSE(png.empty());
  ixo_test::WriteFileBytes(dir_ + L"\\clip.png", png);
  const int cssWidth = static_cast<int>(last->FindDouble("cssWidth").value_or(0));
  // The white sample is taken 20 pixels from the right edge. It must lie clear of the bands, which
  // end at 600, so the page has to be wider than 640.
  ASSERT_GT(cssWidth, 640);
  // Each band, beyond the first screen too, and the white beside them.
  const std::string seen = Describe(unix_dir_ + L"/clip.png", dpr,
                                    {{100, 400}, {100, 1200}, {300, 2000}, {cssWidth - 20, 400}});
  EXPECT_EQ(seen, std::to_string(last->FindInt("width").value_or(0)) + " " +
                      std::to_string(last->FindInt("height").value_or(0)) +
                      " srgb(255,0,0) srgb(0,255,0) srgb(0,0,255) srgb(255,255,255)")
      << seen;

  // The toast says so and offers to save.
  Toast* toast = CurrentToast();
  ASSERT_NE(toast, nullptr);
  ASSERT_TRUE(toast->has_action_button());
  Screenshot(L"screenshot_full_page_toast.png");

  const std::wstring target = dir_ + L"\\saved-bands.png";
  // Written by the helper thread and read by this one, hence atomic.
  std::atomic<bool> found{false}, closed{false}, done{false};
  // The save dialog runs its own message loop on the thread that opened it, so a second thread has
  // to find it and type into it.
  std::thread user([&] {
    HWND dialog = nullptr;
    const uint64_t end = GetTickCount64() + 15000;
    while (GetTickCount64() < end && !(dialog = VisibleDialogOfThisProcess())) Sleep(50);
    found = dialog != nullptr;
    if (found) {
      // Gives the dialog time to take the keyboard focus. Ctrl+A then selects whatever name it
      // proposes, so the typed path replaces it.
      Sleep(700);
      ixo_test::RunXdotool(L"key ctrl+a");
      ixo_test::RunXdotool(L"type --delay 20 '" + target + L"'");
      Sleep(300);
      ixo_test::RunXdotool(L"key Return");
      const uint64_t gone = GetTickCount64() + 10000;
      while (GetTickCount64() < gone && IsWindow(dialog) && IsWindowVisible(dialog)) Sleep(50);
      closed = !IsWindow(dialog) || !IsWindowVisible(dialog);
      // A dialog that is still open would hold the main thread in its loop, so it is cancelled and
      // the test can end with a failure instead of hanging.
      if (!closed) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    // Set on every path, also when no dialog was found, because the main thread waits for it.
    done = true;
  });
  RECT button = toast->action_button_rect();
  POINT click{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  ClientToScreen(toast->Hwnd(), &click);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(click) + L" click 1"));
  // Wine never puts a layered popup's picture on the Xvfb screen, and a
  // click there may reach the window below; the toast then gets the click
  // as its own window would.
  if (!PumpUntil([&] { return found.load(); }, 3000) && CurrentToast() == toast) {
    POINT inside{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    // Posted in the order of a real click, in the toast's client coordinates. They are handled
    // when messages are next pumped.
    PostMessageW(toast->Hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(inside.x, inside.y));
    PostMessageW(toast->Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inside.x, inside.y));
    PostMessageW(toast->Hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(inside.x, inside.y));
  }
  // Messages must keep flowing while the helper works, since the dialog belongs to this thread.
  // The limit leaves room for the helper's own 15 seconds to find the dialog and 10 to see it
  // close.
  PumpUntil([&] { return done.load(); }, 40000);
  // The thread holds references to locals of this test, so it must end before they go out of
  // scope.
  user.join();
  EXPECT_TRUE(found) << "the save dialog opened";
  EXPECT_TRUE(closed);
  EXPECT_EQ(ixo_test::ReadIfThere(target), png) << "the toast saved the PNG it copied";
  EXPECT_FALSE(ixo_test::FileExists(target + L".part"));
  // A second opinion on the saved file from a program that reads it independently.
  const std::string identified = Unix(L"identify " + unix_dir_ + L"/saved-bands.png");
  EXPECT_NE(identified.find("PNG"), std::string::npos) << identified;
}

TEST_F(CoordinatorScreenshotTest, APageThatNavigatesWhileCapturedIsRefused) {
  // Capturing beyond the viewport resizes it for the shot; the page answers
  // by changing its address, so the frame read after the image is no longer
  // the one read before it.
  OpenShell(Serve("/moving",
                  BandsPage("Moving page",
                            "addEventListener('resize',()=>history.replaceState(null,'',"
                            "'?moved='+Date.now()));")),
            "Moving page");
  ASSERT_EQ(PickFromAppMenu("app.fileMenu.copyFullPageScreenshot"), "");
  const base::DictValue status = WaitForCapture();
  SCOPED_TRACE(Text(status));
  const base::DictValue* last = status.FindDict("last");
  // The default is the value that fails the check, so a field missing from the status can't pass
  // for a refusal. The other checks on status fields choose their defaults the same way.
  EXPECT_FALSE(last->FindBool("ok").value_or(true));
  EXPECT_EQ(*last->FindString("error"), "navigated");
  EXPECT_FALSE(last->FindBool("copied").value_or(true));
}

TEST_F(CoordinatorScreenshotTest, APageTallerThanTheImageLimitIsScaledIntoIt) {
  // 3 x 14,000 = 42,000 CSS pixels tall.
  OpenShell(Serve("/tall", BandsPage("Tall page", "", 14000)), "Tall page");
  std::string error;
  // Started directly, without the menu; a null area stands for the whole page.
  ASSERT_TRUE(StartPageCapture(shell_, kCaptureModeFull, nullptr, &error)) << error;
  const base::DictValue status = WaitForCapture(60000);
  SCOPED_TRACE(Text(status));
  const base::DictValue* last = status.FindDict("last");
  ASSERT_TRUE(last->FindBool("ok").value_or(false));
  const double dpr = last->FindDouble("dpr").value_or(0);
  EXPECT_EQ(last->FindDouble("cssHeight").value_or(0), 42000);
  EXPECT_LE(last->FindInt("height").value_or(0), 16383);
  // The small span below 16383 leaves room for rounding when the page is scaled.
  EXPECT_GE(last->FindInt("height").value_or(0), 16380);
  // With a dpr of 1 the scale is 16383 / 42000, about 0.39.
  EXPECT_NEAR(last->FindDouble("scale").value_or(0), 16383 / (42000 * dpr), 1e-4);
  // Checks the PNG itself, before the colours are judged from the bitmap.
  EXPECT_TRUE(InspectPng(ClipboardPng()).ok);
  // This machine's ImageMagick refuses images over 16,000 pixels tall: the
  // bands are read from the clipboard's bitmap copy of the page's PNG.
  const double s = last->FindDouble("scale").value_or(0) * dpr;
  // The factor turns CSS pixels into image pixels. The samples at 7000, 21000 and 35000 are the
  // middles of the three 14,000-pixel bands, far from edges that scaling could blur. With a dpr of
  // 1, 7000 lands near row 2730.
  EXPECT_EQ(DibColourAt(100 * s, 7000 * s), RGB(255, 0, 0));
  EXPECT_EQ(DibColourAt(100 * s, 21000 * s), RGB(0, 255, 0));
  EXPECT_EQ(DibColourAt(100 * s, 35000 * s), RGB(0, 0, 255));
}

TEST_F(CoordinatorScreenshotTest, OnlyOneCaptureRunsAndTheBrowsersOwnPagesAreRefused) {
  OpenShell(Serve("/one", BandsPage("One page")), "One page");
  std::string error;
  ASSERT_TRUE(StartPageCapture(shell_, kCaptureModeFull, nullptr, &error)) << error;
  EXPECT_FALSE(CanCapturePage(shell_));
  // No messages are pumped since the first start, so that capture is still under way when the
  // second is tried.
  EXPECT_FALSE(StartPageCapture(shell_, kCaptureModeFull, nullptr, &error));
  EXPECT_EQ(error, "busy");
  EXPECT_TRUE(WaitForCapture().FindDict("last")->FindBool("ok").value_or(false));
  EXPECT_TRUE(CanCapturePage(shell_));

  // A rectangle is captured as that rectangle of the document.
  const RectD area{50, 900, 250, 1100};
  ASSERT_TRUE(StartPageCapture(shell_, kCaptureModeFull, &area, &error)) << error;
  base::DictValue status = WaitForCapture();
  const base::DictValue* last = status.FindDict("last");
  ASSERT_TRUE(last->FindBool("ok").value_or(false)) << Text(status);
  EXPECT_EQ(last->FindDouble("cssWidth").value_or(0), 200);
  EXPECT_EQ(last->FindDouble("cssHeight").value_or(0), 200);
  ixo_test::WriteFileBytes(dir_ + L"\\area.png", ClipboardPng());
  // Samples near two opposite corners. They are given in image pixels, so a dpr of 1 is passed,
  // and both must be green.
  EXPECT_NE(Describe(unix_dir_ + L"/area.png", 1, {{5, 5}, {195, 195}})
                .find("srgb(0,255,0) srgb(0,255,0)"),
            std::string::npos);

  // An area outside the document is refused as empty.
  const RectD outside{5000, 100, 5100, 200};
  // The start itself succeeds here; the refusal shows up in the status once the capture has ended.
  ASSERT_TRUE(StartPageCapture(shell_, kCaptureModeFull, &outside, &error));
  status = WaitForCapture();
  EXPECT_EQ(*status.FindDict("last")->FindString("error"), "empty_area") << Text(status);

  // The new-tab page is the browser's own.
  TabId tab = 0;
  engine_->OpenTab(&tab, window_, "chrome://newtab/");
  // The tab was opened on the engine directly, so the window cache is refreshed before the shell
  // is told that its model is out of date.
  coordinator_->window_cache().Refresh(engine_, window_);
  shell_->InvalidateModel();
  ASSERT_TRUE(PumpUntil([&] { return !CanCapturePage(shell_); }, 5000));
  // Unlike the area outside the document, a page of the browser's own is turned down at the start,
  // with the reason in error.
  EXPECT_FALSE(StartPageCapture(shell_, kCaptureModeFull, nullptr, &error));
  EXPECT_EQ(error, "native_page");
}

TEST_F(CoordinatorScreenshotTest, TheShortcutCapturesTheFullPage) {
  OpenShell(Serve("/keys", BandsPage("Keys page")), "Keys page");
  // The page has the focus, as after a click into it.
  const RECT pane = PaneOnScreen();
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At({pane.right - 40, pane.bottom - 40}) +
                                   L" click 1"));
  ixo_test::PumpMessagesFor(300);
  // Typed while the page holds the focus, so the shortcut has to work from there and not just from
  // the shell's own controls.
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+1"));
  const base::DictValue status = WaitForCapture();
  SCOPED_TRACE(Text(status));
  const base::DictValue* last = status.FindDict("last");
  EXPECT_TRUE(last->FindBool("ok").value_or(false));
  EXPECT_EQ(*last->FindString("mode"), "full");
  // The whole 2400 pixels, far more than the 700-pixel window can show.
  EXPECT_EQ(last->FindDouble("cssHeight").value_or(0), 2400);
}

TEST_F(CoordinatorScreenshotTest, AClipboardChangedDuringTheCaptureIsNotOverwritten) {
  OpenShell(Serve("/clip", BandsPage("Clip page")), "Clip page");
  std::string error;
  // Started directly so that the clipboard change below follows with no message pumping between,
  // and so falls inside the capture.
  ASSERT_TRUE(StartPageCapture(shell_, kCaptureModeFull, nullptr, &error)) << error;
  // Another program copies text while the page is captured.
  const std::string text = "copied meanwhile";
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // SetClipboardData needs movable memory. The extra byte holds the terminating zero that CF_TEXT
  // requires.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  // After success the system owns the block, so it is not freed here.
  ASSERT_NE(SetClipboardData(CF_TEXT, block), nullptr);
  CloseClipboard();
  const base::DictValue status = WaitForCapture();
  SCOPED_TRACE(Text(status));
  const base::DictValue* last = status.FindDict("last");
  EXPECT_TRUE(last->FindBool("ok").value_or(false));
  EXPECT_TRUE(last->FindBool("clipboardChanged").value_or(false));
  EXPECT_FALSE(last->FindBool("copied").value_or(true));
  // The capture itself succeeded, but its image must not have reached the clipboard.
  EXPECT_FALSE(status.FindDict("clipboard")->FindBool("png").value_or(true));
  ASSERT_TRUE(PumpUntil([&] { return OpenClipboard(hwnd_) != FALSE; }, 3000));
  HANDLE data = GetClipboardData(CF_TEXT);
  // Without text on the clipboard this compares an empty string and fails.
  EXPECT_EQ(data ? std::string(static_cast<const char*>(GlobalLock(data))) : std::string(), text);
  if (data) GlobalUnlock(data);
  CloseClipboard();
}

TEST_F(CoordinatorScreenshotTest, ClosingTheWindowMidCaptureCancelsItAtOnce) {
  OpenShell(Serve("/closing", BandsPage("Closing page")), "Closing page");
  std::string error;
  ASSERT_TRUE(StartPageCapture(shell_, kCaptureModeFull, nullptr, &error)) << error;
  // Kept for the toast check at the end, where the handle is just compared and no longer used as a
  // window.
  const HWND closed = hwnd_;
  shell_->Close();
  // Once the window has left the table, the test stops using shell_.
  ASSERT_TRUE(PumpUntil([&] { return !coordinator_->shell_table().FindByKey(window_); }, 10000));
  // Read without WaitForCapture on purpose: the capture must already be over when the window is
  // gone.
  const base::DictValue status = PageCaptureStatusJson();
  EXPECT_FALSE(status.FindBool("busy").value_or(true)) << Text(status);
  EXPECT_EQ(*status.FindDict("last")->FindString("error"), "cancelled");
  // What the engine answers later is dropped.
  ixo_test::PumpMessagesFor(1500);
  EXPECT_EQ(*PageCaptureStatusJson().FindDict("last")->FindString("error"), "cancelled");
  EXPECT_TRUE(!CurrentToast() || CurrentToast()->owner() != closed)
      << "a cancelled capture shows no toast";
}

TEST_F(CoordinatorScreenshotTest, AnAreaDraggedOverThePageIsCapturedExactly) {
  OpenShell(Serve("/area", BandsPage("Area page", "", 400)), "Area page");
  OpenOverlayFromMenu();
  base::DictValue state = AreaOverlayStateJson();
  EXPECT_FALSE(state.FindBool("selecting").value_or(true)) << Text(state);
  // The factor from screen pixels to CSS pixels, needed because the drag is made in the former and
  // the capture is reported in the latter.
  const double cssPerPx = state.FindDouble("cssPerPx").value_or(0);
  ASSERT_GT(cssPerPx, 0);
  const RECT pane = PaneOnScreen();
  // A click without a drag leaves the overlay open and idle.
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At({pane.left + 60, pane.top + 60}) +
                                   L" click 1"));
  ixo_test::PumpMessagesFor(400);
  ASSERT_NE(AreaOverlayWindowForTesting(), nullptr);
  state = AreaOverlayStateJson();
  EXPECT_FALSE(state.FindBool("selecting").value_or(true)) << Text(state);
  EXPECT_EQ(state.FindDict("rect")->FindDouble("width").value_or(-1), 0);
  // The open overlay already counts as a running capture, so another can't start meanwhile.
  EXPECT_TRUE(PageCaptureStatusJson().FindBool("busy").value_or(false));
  // Across the red band's lower edge into the green one and past the bands'
  // right edge into the white.
  const POINT from{pane.left + 450, pane.top + 300};
  const POINT to{pane.left + 750, pane.top + 450};
  // The button stays down, so the state and the picture below show the selection while it is being
  // dragged.
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(from) + L" mousedown 1 mousemove " +
                                   At({from.x + 100, from.y + 60}) + L" mousemove " + At(to)));
  ixo_test::PumpMessagesFor(400);
  state = AreaOverlayStateJson();
  EXPECT_TRUE(state.FindBool("selecting").value_or(false)) << Text(state);
  Screenshot(L"screenshot_area_overlay_dragging.png");
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  const base::DictValue status = WaitForCapture();
  SCOPED_TRACE(Text(status));
  EXPECT_EQ(AreaOverlayWindowForTesting(), nullptr);
  const base::DictValue* last = status.FindDict("last");
  ASSERT_TRUE(last->FindBool("ok").value_or(false));
  EXPECT_EQ(*last->FindString("mode"), "area");
  EXPECT_NEAR(last->FindDouble("cssWidth").value_or(0), 300 * cssPerPx, 2);
  EXPECT_NEAR(last->FindDouble("cssHeight").value_or(0), 150 * cssPerPx, 2);
  EXPECT_EQ(std::string(CurrentToast() ? "toast" : ""), "toast");
  ixo_test::WriteFileBytes(dir_ + L"\\dragged.png", ClipboardPng());
  // The band edges at CSS x 600 and y 400, inside the dragged area.
  const double dpr = last->FindDouble("dpr").value_or(1);
  // Edge positions relative to the captured area's corner. At one CSS pixel per screen pixel they
  // are 600 - 450 = 150 and 400 - 300 = 100, so the samples are {10, 80} red, {10, 120} green and
  // {170, 10} white.
  const LONG edgeX = static_cast<LONG>(600 - 450 * cssPerPx);
  const LONG edgeY = static_cast<LONG>(400 - 300 * cssPerPx);
  // The red sample lies 20 pixels above the edge and would otherwise fall outside the image.
  ASSERT_GT(edgeY, 20);
  const std::string seen = Describe(unix_dir_ + L"/dragged.png", dpr,
                                    {{10, edgeY - 20}, {10, edgeY + 20}, {edgeX + 20, 10}});
  EXPECT_NE(seen.find("srgb(255,0,0) srgb(0,255,0) srgb(255,255,255)"),
            std::string::npos)
      << seen;
}

TEST_F(CoordinatorScreenshotTest, TheWheelScrollsThePageWhileDraggingAndEscapeCancels) {
  OpenShell(Serve("/wheel", BandsPage("Wheel page")), "Wheel page");
  OpenOverlayFromMenu();
  const RECT pane = PaneOnScreen();
  const POINT from{pane.left + 100, pane.top + 200};
  // A wheel notch before the drag scrolls nothing.
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(from) + L" click 5"));
  ixo_test::PumpMessagesFor(500);
  EXPECT_EQ(AreaOverlayStateJson().FindDouble("scrollY").value_or(-1), 0);
  // Button 5 is one wheel notch down. It is sent while the left button is held, so it arrives
  // during the drag.
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousedown 1 mousemove " + At({from.x + 200, from.y + 100}) +
                                   L" click 5"));
  // Waits for the scrolling to arrive, with a little slack for a fractional position; the exact
  // distance is checked next.
  ASSERT_TRUE(PumpUntil(
      [] { return AreaOverlayStateJson().FindDouble("scrollY").value_or(0) >= 119; }, 10000))
      << Text(AreaOverlayStateJson());
  EXPECT_EQ(AreaOverlayStateJson().FindDouble("scrollY").value_or(0), 120);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  base::DictValue status = WaitForCapture();
  const base::DictValue* last = status.FindDict("last");
  ASSERT_TRUE(last->FindBool("ok").value_or(false)) << Text(status);
  // The anchor stayed where it was in the document: the wheel's 120 CSS
  // pixels are part of the height.
  const double cssPerPx = last->FindDouble("cssWidth").value_or(0) / 200;
  EXPECT_NEAR(last->FindDouble("cssHeight").value_or(0), 100 * cssPerPx + 120, 2) << Text(status);

  // Escape cancels without a capture.
  OpenOverlayFromMenu();
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(from) + L" mousedown 1 mousemove " +
                                   At({from.x + 50, from.y + 50})));
  ixo_test::PumpMessagesFor(200);
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  // The earlier wait moved the mark on, so this must be the cancelled capture and not the
  // successful one before it.
  status = WaitForCapture();
  EXPECT_EQ(*status.FindDict("last")->FindString("error"), "cancelled") << Text(status);
  EXPECT_EQ(AreaOverlayWindowForTesting(), nullptr);
  // Escape ended the selection, but the simulated button is still down on the screen and would
  // otherwise carry over into later input.
  ixo_test::RunXdotool(L"mouseup 1");
}

TEST_F(CoordinatorScreenshotTest, TheFocusedOverlayTakesTheKeysBeforeTheShortcuts) {
  OpenShell(Serve("/focus", BandsPage("Focus page")), "Focus page");
  OpenOverlayFromMenu();
  // GetFocus sees just the windows of the calling thread's input queue, so this also shows that
  // the overlay shares that queue.
  ASSERT_EQ(GetFocus(), AreaOverlayWindowForTesting());
  // Ctrl+T would open a tab; with the overlay focused the key is the overlay's.
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+t"));
  // Time for a wrongly handled shortcut to open its tab before the tabs are counted.
  ixo_test::PumpMessagesFor(800);
  EXPECT_EQ(engine_->FindWindow(window_)->tabs.size(), 1u);
  EXPECT_NE(AreaOverlayWindowForTesting(), nullptr) << Text(PageCaptureStatusJson());
  // The overlay must still be there and still take keys after Ctrl+T, so Escape ends the capture
  // as cancelled.
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  const base::DictValue status = WaitForCapture();
  EXPECT_EQ(*status.FindDict("last")->FindString("error"), "cancelled") << Text(status);
}

}  // namespace
}  // namespace ixo_client
