// Page capture on real pages of the area's headless Chromium, in the shell
// window the coordinator made over the stand-in engine, started from the
// application menu with real clicks: the captured pixels are the page's own
// colour blocks (read back from the clipboard by ImageMagick), the toast's
// action saves the PNG where the user chose, a page that navigates while it
// is captured is refused, a page taller than the image limit is scaled into
// it, pages of the browser's own are refused and a second capture waits.
// Each capture opens the screenshot editor over the page, driven with real
// clicks on its toolbar and real drags on its canvas; what it saves is read
// back by ImageMagick and poppler.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "common/ixo_threads_started.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_page_screenshot.h"
#include "ixo_prompt_variants.h"
#include "ixo_screenshot_annotation_renderer.h"
#include "ixo_screenshot_area_overlay.h"
#include "ixo_screenshot_capture_image.h"
#include "ixo_screenshot_editor.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_text_conversion.h"
#include "ixo_toast.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

constexpr int kPageTimeoutMs = 40000;

ixo_engine::IxoStandInFramework::Options ChromiumEngine() {
  ixo_engine::IxoStandInFramework::Options options = BuiltInCoordinator::HiddenEngineWindows();
  options.chromium_address = AreaChromiumAddress();
  return options;
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return done();
}

std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }

// The visible dialog box of this process, if any.
HWND VisibleDialogOfThisProcess() {
  struct Find {
    HWND found = nullptr;
  } find;
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        wchar_t cls[16] = {};
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == GetCurrentProcessId() && IsWindowVisible(w) &&
            GetClassNameW(w, cls, 16) && wcscmp(cls, L"#32770") == 0) {
          reinterpret_cast<Find*>(p)->found = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&find));
  return find.found;
}

// Types `target` into a save dialog's file name field as a person does: once
// the dialog is in front with the field focused (keys sent before land
// elsewhere), then Enter once the field holds the whole name. False when it
// never got that far.
bool TypeIntoSaveDialog(HWND dialog, const std::wstring& target) {
  auto wait = [](const std::function<bool()>& ok, uint64_t ms) {
    const uint64_t end = GetTickCount64() + ms;
    while (!ok() && GetTickCount64() < end) Sleep(20);
    return ok();
  };
  HWND field = nullptr;
  auto focused_field = [&] {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    wchar_t cls[16] = {};
    field = nullptr;
    if (GetForegroundWindow() == dialog &&
        GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) && info.hwndFocus &&
        GetAncestor(info.hwndFocus, GA_ROOT) == dialog && GetClassNameW(info.hwndFocus, cls, 16) &&
        _wcsicmp(cls, L"Edit") == 0) {
      field = info.hwndFocus;
    }
    return field != nullptr;
  };
  if (!wait(focused_field, 15000)) return false;
  // A plain edit has no select-all key; End and Shift+Home select its line.
  ixo_test::RunXdotool(L"key End shift+Home");
  ixo_test::RunXdotool(L"type --delay 20 '" + target + L"'");
  auto holds_target = [&] {
    wchar_t text[1024] = {};
    GetWindowTextW(field, text, 1024);
    return target == text;
  };
  if (!wait(holds_target, 10000)) return false;
  ixo_test::RunXdotool(L"key Return");
  return true;
}

std::wstring DosPath(const std::wstring& unix_path) {
  std::wstring dos = L"Z:" + unix_path;
  for (wchar_t& c : dos)
    if (c == L'/') c = L'\\';
  return dos;
}

// Three bands 600 CSS pixels wide on white: red, green, blue, each 800 tall.
std::string BandsPage(const std::string& title, const std::string& script = "",
                      int band = 800) {
  const std::string h = std::to_string(band);
  return "<!doctype html><title>" + title +
         "</title><style>html,body{margin:0;background:#fff}div{width:600px;height:" + h +
         "px}</style><div style='background:#f00'></div><div style='background:#0f0'></div>"
         "<div style='background:#00f'></div><script>" +
         script + "</script>";
}

class CoordinatorScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(AreaChromiumAddress().empty()) << "the area's Chromium is not running";
    ASSERT_TRUE(built_.started());
    ASSERT_TRUE(PassSignInGate(*coordinator_));
    ASSERT_NE(engine_->chromium(), nullptr) << engine_->plain_pages_reason();
    server_ = &ixo_test::TestServer::Get();
    ASSERT_TRUE(server_->ok());
    server_->Reset();
    unix_dir_ = L"/tmp/ixo-screenshot-" + ixo_test::ProcessTag();
    ASSERT_TRUE(ixo_test::RunUnixShell(L"rm -rf " + unix_dir_ + L"; mkdir -p " + unix_dir_));
    dir_ = DosPath(unix_dir_);
  }
  void TearDown() override { ixo_test::RunUnixShell(L"rm -rf " + unix_dir_); }

  std::string Serve(const std::string& path, const std::string& html) {
    server_->SetRoute(
        path, "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"), html);
    return server_->HttpUrl(path);
  }

  void OpenShell(const std::string& url, const std::string& title) {
    window_ = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "", url);
    ASSERT_GT(window_, 0);
    ASSERT_TRUE(PumpUntil([&] { return coordinator_->shell_table().FindByKey(window_); }, 5000));
    shell_ = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window_));
    ASSERT_NE(shell_, nullptr);
    hwnd_ = shell_->window_handle();
    SetWindowPos(hwnd_, HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(PumpUntil(
        [&] {
          const auto& tabs = engine_->FindWindow(window_)->tabs;
          return tabs.size() == 1 && tabs[0].title == title;
        },
        kPageTimeoutMs));
    // The shell window's cache knows the tab and its address.
    ASSERT_TRUE(PumpUntil([&] { return CanCapturePage(shell_); }, 5000));
    mark_ = GetTickCount64();
  }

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
    PumpUntil(
        [&] {
          base::DictValue s = PageCaptureStatusJson();
          const base::DictValue* last = s.FindDict("last");
          return !s.FindBool("busy").value_or(true) && last->FindBool("ran").value_or(false) &&
                 last->FindDouble("ageMs").value_or(1e12) <=
                     static_cast<double>(GetTickCount64() - mark_);
        },
        ms);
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
    std::string bytes;
    if (!PumpUntil([&] { return OpenClipboard(hwnd_) != FALSE; }, 3000)) return bytes;
    if (HANDLE data = GetClipboardData(RegisterClipboardFormatW(L"PNG"))) {
      bytes.assign(static_cast<const char*>(GlobalLock(data)), GlobalSize(data));
      GlobalUnlock(data);
    }
    CloseClipboard();
    return bytes;
  }

  // The colour of the clipboard bitmap's pixel (x, y from the top).
  COLORREF DibColourAt(double x, double y) {
    COLORREF colour = CLR_INVALID;
    if (!PumpUntil([&] { return OpenClipboard(hwnd_) != FALSE; }, 3000)) return colour;
    if (HANDLE data = GetClipboardData(CF_DIB)) {
      const auto* bytes = static_cast<const uint8_t*>(GlobalLock(data));
      BITMAPINFOHEADER h;
      memcpy(&h, bytes, sizeof(h));
      const int px = static_cast<int>(x), py = h.biHeight - 1 - static_cast<int>(y);
      if (px >= 0 && px < h.biWidth && py >= 0 && py < h.biHeight) {
        const uint8_t* p = bytes + 40 + (static_cast<size_t>(py) * h.biWidth + px) * 4;
        colour = RGB(p[2], p[1], p[0]);
      }
      GlobalUnlock(data);
    }
    CloseClipboard();
    return colour;
  }

  std::string Unix(const std::wstring& command) {
    const std::wstring out = unix_dir_ + L"/out.txt";
    EXPECT_TRUE(ixo_test::RunUnixShell(L"rm -f " + out + L"; { " + command + L"; } > " + out +
                                       L" 2>&1"));
    return ixo_test::ReadIfThere(DosPath(out));
  }
  // "W H" then the colour at each CSS point (scaled by `dpr`) of the PNG.
  std::string Describe(const std::wstring& unix_png, double dpr,
                       const std::vector<POINT>& points) {
    std::wstring format = L"%w %h";
    for (POINT p : points) {
      format += L" %[pixel:p{" + std::to_wstring(static_cast<int>(p.x * dpr)) + L"," +
                std::to_wstring(static_cast<int>(p.y * dpr)) + L"}]";
    }
    return Unix(L"convert " + unix_png + L" -format '" + format + L"' info:");
  }

  void Screenshot(const std::wstring& name) {
    RECT area{};
    GetWindowRect(hwnd_, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }

  // The page pane on the screen.
  RECT PaneOnScreen() {
    RECT pane{};
    shell_->ContentBounds(&pane);
    MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&pane), 2);
    return pane;
  }
  void OpenOverlayFromMenu() {
    ASSERT_EQ(PickFromAppMenu("app.fileMenu.capturePageArea"), "");
    ASSERT_TRUE(PumpUntil([] { return AreaOverlayWindowForTesting() != nullptr; }, kPageTimeoutMs))
        << Text(PageCaptureStatusJson());
    ASSERT_TRUE(ixo_test::WaitForFocusIn(AreaOverlayWindowForTesting()));
    ASSERT_TRUE(
        ixo_test::WaitUntilShownWhole(AreaOverlayWindowForTesting(), ixo_test::kStateWaitMs));
  }

  // The editor a delivered capture opened, once it is there.
  IxoScreenshotEditor* WaitForEditor() {
    PumpUntil([] { return CurrentScreenshotEditor() && CurrentScreenshotEditor()->Hwnd(); },
              10000);
    IxoScreenshotEditor* editor = CurrentScreenshotEditor();
    EXPECT_TRUE(editor && ixo_test::WaitForFocusIn(editor->Hwnd()));
    EXPECT_TRUE(editor && ixo_test::WaitForPainted(editor->Hwnd()));
    return CurrentScreenshotEditor();
  }
  IxoScreenshotEditor* CaptureIntoEditor() {
    EXPECT_EQ(PickFromAppMenu("app.fileMenu.copyFullPageScreenshot"), "");
    EXPECT_TRUE(WaitForCapture().FindDict("last")->FindBool("ok").value_or(false));
    return WaitForEditor();
  }
  // The centre of the editor's toolbar button `id` on the screen.
  POINT ButtonOnScreen(int id) {
    IxoScreenshotEditor* editor = CurrentScreenshotEditor();
    const HitRect* hit = editor ? editor->FindHitRect(id) : nullptr;
    EXPECT_NE(hit, nullptr) << "no button " << id;
    if (!hit) return POINT{};
    POINT p{(hit->bounds.left + hit->bounds.right) / 2, (hit->bounds.top + hit->bounds.bottom) / 2};
    ClientToScreen(editor->Hwnd(), &p);
    return p;
  }
  void ClickButton(int id) {
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(ButtonOnScreen(id)) + L" click 1"));
  }
  // The screen point of image pixel (x, y) in the editor.
  POINT ImageOnScreen(double x, double y) {
    const base::DictValue state = ScreenshotEditorState();
    const base::DictValue* canvas = state.FindDict("canvas");
    const double scale = canvas->FindDouble("scale").value_or(1);
    return POINT{static_cast<LONG>(std::lround(canvas->FindDouble("screenX").value_or(0) + x * scale)),
                 static_cast<LONG>(std::lround(canvas->FindDouble("screenY").value_or(0) + y * scale))};
  }
  // The canvas's place on the screen and its scale: what a wheel moves.
  std::string CanvasPlace() {
    const base::DictValue state = ScreenshotEditorState();
    const base::DictValue* canvas = state.FindDict("canvas");
    return canvas ? Text(*canvas) : std::string();
  }
  // `key` (xdotool's name of the virtual key `vk`) pressed or released, once
  // Windows holds it so: keys and the wheel reach Wine on different paths,
  // and a wheel turned before then would come without the key.
  void SetKey(const std::wstring& key, int vk, bool down) {
    ASSERT_TRUE(ixo_test::RunXdotool((down ? L"keydown " : L"keyup ") + key));
    ASSERT_TRUE(PumpUntil([&] { return ((GetAsyncKeyState(vk) & 0x8000) != 0) == down; }, 5000))
        << WideToUtf8(key) << (down ? " never went down" : " never came up");
  }
  // One notch of the wheel (button 4 up, 5 down) at `at`, once the canvas it
  // moves has moved.
  void Wheel(POINT at, int button) {
    const std::string before = CanvasPlace();
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(at) + L" click " + std::to_wstring(button)));
    ASSERT_TRUE(PumpUntil([&] { return CanvasPlace() != before; }, 5000))
        << "the wheel left the canvas at " << before;
  }
  void Drag(POINT from, POINT to) {
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(from) + L" mousedown 1 mousemove " +
                                           At({(from.x + to.x) / 2, (from.y + to.y) / 2}) +
                                           L" mousemove " + At(to) + L" mouseup 1"));
  }
  // Types `target` into the next save dialog of this process and confirms it.
  std::thread AnswerSaveDialog(const std::wstring& target, std::atomic<bool>* found,
                               std::atomic<bool>* done) {
    return std::thread([target, found, done] {
      HWND dialog = nullptr;
      const uint64_t end = GetTickCount64() + 15000;
      while (GetTickCount64() < end && !(dialog = VisibleDialogOfThisProcess())) Sleep(50);
      *found = dialog != nullptr;
      if (dialog) {
        if (!TypeIntoSaveDialog(dialog, target)) ADD_FAILURE() << "the save dialog took no name";
        const uint64_t gone = GetTickCount64() + 10000;
        while (GetTickCount64() < gone && IsWindow(dialog) && IsWindowVisible(dialog)) Sleep(50);
        if (IsWindow(dialog) && IsWindowVisible(dialog)) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      }
      *done = true;
    });
  }
  // Saves through the export button, its format menu and the save dialog;
  // `menu_colour` receives the menu's colour at its last entry's free end.
  void SaveFromEditor(const wchar_t* format, const std::wstring& target,
                      COLORREF* menu_colour = nullptr, const std::wstring& menu_shot = L"") {
    std::atomic<bool> found{false}, done{false};
    std::thread user = AnswerSaveDialog(target, &found, &done);
    EXPECT_EQ(ClickAndPickMenuPath(ButtonOnScreen(kEditorCommandSave), 1, {format}, menu_colour,
                                   menu_shot),
              "");
    PumpUntil([&] { return done.load(); }, 40000);
    user.join();
    EXPECT_TRUE(found) << "the save dialog opened";
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] { return ixo_test::FileExists(target) && !ixo_test::FileExists(target + L".part"); },
        "the editor to write " + WideToUtf8(target)));
  }
  base::DictValue Verb(const char* name, const std::string& payload) {
    std::optional<base::DictValue> reply = ParseJsonDict(
        coordinator_->services().control_dispatcher().RunVerbText(name, payload, 0, 0), 0, 64);
    return reply ? std::move(*reply) : base::DictValue();
  }
  void EditorShot(const std::wstring& name) {
    IxoScreenshotEditor* editor = CurrentScreenshotEditor();
    ASSERT_NE(editor, nullptr);
    editor->Invalidate();
    UpdateWindow(editor->Hwnd());
    ASSERT_TRUE(ixo_test::WaitForPainted(editor->Hwnd()));
    Screenshot(name);
  }

  BuiltInCoordinator built_{ChromiumEngine()};
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_engine::IxoStandInFramework* engine_ = &built_.engine();
  ixo_test::TestServer* server_ = nullptr;
  WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
  HWND hwnd_ = nullptr;
  uint64_t mark_ = 0;
  std::wstring unix_dir_;
  std::wstring dir_;
};

TEST_F(CoordinatorScreenshotTest, FullPageFromTheMenuCopiesThePagesPixelsAndItsToastSavesThem) {
  OpenShell(Serve("/bands", BandsPage("Bands page")), "Bands page");
  // Someone else's clipboard content before the capture.
  ASSERT_TRUE(OpenClipboard(hwnd_));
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
  EXPECT_EQ(last->FindDouble("cssHeight").value_or(0), 2400);
  EXPECT_EQ(last->FindInt("height").value_or(0), static_cast<int>(2400 * dpr));
  EXPECT_TRUE(status.FindDict("clipboard")->FindBool("png").value_or(false));
  EXPECT_TRUE(status.FindDict("clipboard")->FindBool("dib").value_or(false));

  // The toast says so and offers to save. It is up for 6 s, so it is clicked
  // before the slower look at the copied pixels.
  const std::string png = ClipboardPng();
  ASSERT_FALSE(png.empty());
  Toast* toast = CurrentToast();
  ASSERT_NE(toast, nullptr);
  ASSERT_TRUE(toast->has_action_button());
  Screenshot(L"screenshot_full_page_toast.png");

  const std::wstring target = dir_ + L"\\saved-bands.png";
  std::atomic<bool> found{false}, closed{false}, done{false};
  std::thread user([&] {
    HWND dialog = nullptr;
    const uint64_t end = GetTickCount64() + 15000;
    while (GetTickCount64() < end && !(dialog = VisibleDialogOfThisProcess())) Sleep(50);
    found = dialog != nullptr;
    if (found) {
      if (!TypeIntoSaveDialog(dialog, target)) ADD_FAILURE() << "the save dialog took no name";
      const uint64_t gone = GetTickCount64() + 10000;
      while (GetTickCount64() < gone && IsWindow(dialog) && IsWindowVisible(dialog)) Sleep(50);
      closed = !IsWindow(dialog) || !IsWindowVisible(dialog);
      if (!closed) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }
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
    PostMessageW(toast->Hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(inside.x, inside.y));
    PostMessageW(toast->Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inside.x, inside.y));
    PostMessageW(toast->Hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(inside.x, inside.y));
  }
  PumpUntil([&] { return done.load(); }, 40000);
  user.join();
  EXPECT_TRUE(found) << "the save dialog opened";
  EXPECT_TRUE(closed);
  EXPECT_EQ(ixo_test::ReadIfThere(target), png) << "the toast saved the PNG it copied";
  EXPECT_FALSE(ixo_test::FileExists(target + L".part"));
  const std::string identified = Unix(L"identify " + unix_dir_ + L"/saved-bands.png");
  EXPECT_NE(identified.find("PNG"), std::string::npos) << identified;
  ixo_test::WriteFileBytes(dir_ + L"\\clip.png", png);
  const int cssWidth = static_cast<int>(last->FindDouble("cssWidth").value_or(0));
  ASSERT_GT(cssWidth, 640);
  // Each band, beyond the first screen too, and the white beside them.
  const std::string seen = Describe(unix_dir_ + L"/clip.png", dpr,
                                    {{100, 400}, {100, 1200}, {300, 2000}, {cssWidth - 20, 400}});
  EXPECT_EQ(seen, std::to_string(last->FindInt("width").value_or(0)) + " " +
                      std::to_string(last->FindInt("height").value_or(0)) +
                      " srgb(255,0,0) srgb(0,255,0) srgb(0,0,255) srgb(255,255,255)")
      << seen;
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
  EXPECT_FALSE(last->FindBool("ok").value_or(true));
  EXPECT_EQ(*last->FindString("error"), "navigated");
  EXPECT_FALSE(last->FindBool("copied").value_or(true));
}

TEST_F(CoordinatorScreenshotTest, APageTallerThanTheImageLimitIsScaledIntoIt) {
  // 3 x 14,000 = 42,000 CSS pixels tall.
  OpenShell(Serve("/tall", BandsPage("Tall page", "", 14000)), "Tall page");
  std::string error;
  ASSERT_TRUE(StartPageCapture(shell_, kCaptureModeFull, nullptr, &error)) << error;
  const base::DictValue status = WaitForCapture(60000);
  SCOPED_TRACE(Text(status));
  const base::DictValue* last = status.FindDict("last");
  ASSERT_TRUE(last->FindBool("ok").value_or(false));
  const double dpr = last->FindDouble("dpr").value_or(0);
  EXPECT_EQ(last->FindDouble("cssHeight").value_or(0), 42000);
  EXPECT_LE(last->FindInt("height").value_or(0), 16383);
  EXPECT_GE(last->FindInt("height").value_or(0), 16380);
  EXPECT_NEAR(last->FindDouble("scale").value_or(0), 16383 / (42000 * dpr), 1e-4);
  EXPECT_TRUE(InspectPng(ClipboardPng()).ok);
  // This machine's ImageMagick refuses images over 16,000 pixels tall: the
  // bands are read from the clipboard's bitmap copy of the page's PNG.
  const double s = last->FindDouble("scale").value_or(0) * dpr;
  EXPECT_EQ(DibColourAt(100 * s, 7000 * s), RGB(255, 0, 0));
  EXPECT_EQ(DibColourAt(100 * s, 21000 * s), RGB(0, 255, 0));
  EXPECT_EQ(DibColourAt(100 * s, 35000 * s), RGB(0, 0, 255));
}

TEST_F(CoordinatorScreenshotTest, OnlyOneCaptureRunsAndTheBrowsersOwnPagesAreRefused) {
  OpenShell(Serve("/one", BandsPage("One page")), "One page");
  std::string error;
  ASSERT_TRUE(StartPageCapture(shell_, kCaptureModeFull, nullptr, &error)) << error;
  EXPECT_FALSE(CanCapturePage(shell_));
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
  EXPECT_NE(Describe(unix_dir_ + L"/area.png", 1, {{5, 5}, {195, 195}})
                .find("srgb(0,255,0) srgb(0,255,0)"),
            std::string::npos);

  // An area outside the document is refused as empty.
  const RectD outside{5000, 100, 5100, 200};
  ASSERT_TRUE(StartPageCapture(shell_, kCaptureModeFull, &outside, &error));
  status = WaitForCapture();
  EXPECT_EQ(*status.FindDict("last")->FindString("error"), "empty_area") << Text(status);

  // The new-tab page is the browser's own.
  TabId tab = 0;
  engine_->OpenTab(&tab, window_, "chrome://newtab/");
  coordinator_->window_cache().Refresh(engine_, window_);
  shell_->InvalidateModel();
  ASSERT_TRUE(PumpUntil([&] { return !CanCapturePage(shell_); }, 5000));
  EXPECT_FALSE(StartPageCapture(shell_, kCaptureModeFull, nullptr, &error));
  EXPECT_EQ(error, "native_page");
}

TEST_F(CoordinatorScreenshotTest, TheShortcutCapturesTheFullPage) {
  OpenShell(Serve("/keys", BandsPage("Keys page")), "Keys page");
  // The page has the focus, as after a click into it.
  const RECT pane = PaneOnScreen();
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At({pane.right - 40, pane.bottom - 40}) +
                                         L" click 1"));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+1"));
  const base::DictValue status = WaitForCapture();
  SCOPED_TRACE(Text(status));
  const base::DictValue* last = status.FindDict("last");
  EXPECT_TRUE(last->FindBool("ok").value_or(false));
  EXPECT_EQ(*last->FindString("mode"), "full");
  EXPECT_EQ(last->FindDouble("cssHeight").value_or(0), 2400);
}

// Both shortcuts in a window opened incognito with a real Ctrl+Shift+N
// capture that window's page as they do in a regular one.
TEST_F(CoordinatorScreenshotTest, TheShortcutsCaptureThePageOfAWindowOpenedIncognito) {
  const std::string url = Serve("/private", BandsPage("Private page", "", 400));
  OpenShell(Serve("/regular", BandsPage("Regular page")), "Regular page");
  const IxoShellWindow* const regular = shell_;
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+n"));
  shell_ = AwaitIncognitoWindowInFront(*coordinator_, regular);
  ASSERT_NE(shell_, nullptr) << "no incognito window came in front";
  window_ = shell_->ActiveBrowserId();
  hwnd_ = shell_->window_handle();
  EXPECT_EQ(engine_->NavigateForTesting(window_, url), "");
  ASSERT_TRUE(PumpUntil(
      [&] {
        const auto* model = engine_->FindWindow(window_);
        return model &&
               static_cast<size_t>(model->active) < model->tabs.size() &&
               model->tabs[model->active].title == "Private page";
      },
      kPageTimeoutMs));
  ASSERT_TRUE(PumpUntil([&] { return CanCapturePage(shell_); }, 5000));
  mark_ = GetTickCount64();
  const RECT pane = PaneOnScreen();
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At({pane.right - 40, pane.bottom - 40}) +
                                         L" click 1"));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+1"));
  base::DictValue status = WaitForCapture();
  const base::DictValue* last = status.FindDict("last");
  EXPECT_TRUE(last->FindBool("ok").value_or(false)) << Text(status);
  EXPECT_EQ(*last->FindString("mode"), "full");
  EXPECT_EQ(last->FindDouble("cssHeight").value_or(0), 1200) << Text(status);
  if (WaitForEditor()) {
    EditorShot(L"screenshot_incognito_window_editor.png");
    ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
    ASSERT_TRUE(PumpUntil([] { return CurrentScreenshotEditor() == nullptr; }, 10000))
        << "Escape left the editor open";
  }
  SetForegroundWindow(hwnd_);
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At({pane.right - 40, pane.bottom - 40}) +
                                         L" click 1"));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+2"));
  ASSERT_TRUE(PumpUntil([] { return AreaOverlayWindowForTesting() != nullptr; }, kPageTimeoutMs))
      << Text(PageCaptureStatusJson());
  ASSERT_TRUE(
      ixo_test::WaitUntilShownWhole(AreaOverlayWindowForTesting(), ixo_test::kStateWaitMs));
  RECT overlay{};
  GetWindowRect(AreaOverlayWindowForTesting(), &overlay);
  EXPECT_TRUE(overlay.left >= pane.left - 1 && overlay.top >= pane.top - 1 &&
              overlay.right <= pane.right + 1 && overlay.bottom <= pane.bottom + 1)
      << "the overlay lies outside the incognito window's page";
  const POINT from{pane.left + 100, pane.top + 100};
  const POINT to{pane.left + 300, pane.top + 200};
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(from) + L" mousedown 1 mousemove " +
                                         At({from.x + 50, from.y + 30}) + L" mousemove " +
                                         At(to)));
  Screenshot(L"screenshot_incognito_window_area.png");
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  status = WaitForCapture();
  last = status.FindDict("last");
  EXPECT_TRUE(last->FindBool("ok").value_or(false)) << Text(status);
  EXPECT_EQ(*last->FindString("mode"), "area");
}

TEST_F(CoordinatorScreenshotTest, AClipboardChangedDuringTheCaptureIsNotOverwritten) {
  OpenShell(Serve("/clip", BandsPage("Clip page")), "Clip page");
  std::string error;
  ASSERT_TRUE(StartPageCapture(shell_, kCaptureModeFull, nullptr, &error)) << error;
  // Another program copies text while the page is captured.
  const std::string text = "copied meanwhile";
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  ASSERT_NE(SetClipboardData(CF_TEXT, block), nullptr);
  CloseClipboard();
  const base::DictValue status = WaitForCapture();
  SCOPED_TRACE(Text(status));
  const base::DictValue* last = status.FindDict("last");
  EXPECT_TRUE(last->FindBool("ok").value_or(false));
  EXPECT_TRUE(last->FindBool("clipboardChanged").value_or(false));
  EXPECT_FALSE(last->FindBool("copied").value_or(true));
  EXPECT_FALSE(status.FindDict("clipboard")->FindBool("png").value_or(true));
  ASSERT_TRUE(PumpUntil([&] { return OpenClipboard(hwnd_) != FALSE; }, 3000));
  HANDLE data = GetClipboardData(CF_TEXT);
  EXPECT_EQ(data ? std::string(static_cast<const char*>(GlobalLock(data))) : std::string(), text);
  if (data) GlobalUnlock(data);
  CloseClipboard();
}

TEST_F(CoordinatorScreenshotTest, ClosingTheWindowMidCaptureCancelsItAtOnce) {
  OpenShell(Serve("/closing", BandsPage("Closing page")), "Closing page");
  std::string error;
  bool started = false;
  // The capture asks the engine for its pages from a thread of its own.
  const ixo_test::ThreadsStarted asking(
      [&] { started = StartPageCapture(shell_, kCaptureModeFull, nullptr, &error); });
  ASSERT_TRUE(started) << error;
  const HWND closed = hwnd_;
  shell_->Close();
  ASSERT_TRUE(PumpUntil([&] { return !coordinator_->shell_table().FindByKey(window_); }, 10000));
  const base::DictValue status = PageCaptureStatusJson();
  EXPECT_FALSE(status.FindBool("busy").value_or(true)) << Text(status);
  EXPECT_EQ(*status.FindDict("last")->FindString("error"), "cancelled");
  // What the engine answers later is dropped: its answer is in once the
  // asking thread has ended, and handled once what it posted is.
  ASSERT_TRUE(asking.AllEndedPumping(ixo_test::kStateWaitMs)) << "the engine never answered";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(*PageCaptureStatusJson().FindDict("last")->FindString("error"), "cancelled");
  EXPECT_TRUE(!CurrentToast() || CurrentToast()->owner() != closed)
      << "a cancelled capture shows no toast";
}

// A sign-out while the page is being captured ends the capture: no editor
// with the picture of the signed-out session's page opens behind the gate.
TEST_F(CoordinatorScreenshotTest, ASignOutMidCaptureEndsItAndOpensNoEditor) {
  OpenShell(Serve("/gate", BandsPage("Gate page")), "Gate page");
  std::string error;
  bool started = false;
  const ixo_test::ThreadsStarted asking(
      [&] { started = StartPageCapture(shell_, kCaptureModeFull, nullptr, &error); });
  ASSERT_TRUE(started) << error;
  coordinator_->SignOut();
  ASSERT_EQ(coordinator_->access_mode(), 0);
  EXPECT_FALSE(PageCaptureStatusJson().FindBool("busy").value_or(true)) << "the capture went on behind the gate";
  ASSERT_TRUE(asking.AllEndedPumping(ixo_test::kStateWaitMs)) << "the engine never answered";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(CurrentScreenshotEditor(), nullptr) << "the capture opened an editor behind the gate";
  coordinator_->GrantAccess(2);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(hwnd_) != FALSE; }, 5000)) << "the window did not come back";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(CurrentScreenshotEditor(), nullptr) << "an editor came back with the window";
}

// A sign-out with the editor open takes it away, picture and all; it does
// not come back with the window when access is granted again.
TEST_F(CoordinatorScreenshotTest, ASignOutTakesTheOpenEditorAway) {
  OpenShell(Serve("/gate-editor", BandsPage("Gate editor page")), "Gate editor page");
  IxoScreenshotEditor* editor = CaptureIntoEditor();
  ASSERT_NE(editor, nullptr);
  const HWND held = editor->Hwnd();
  coordinator_->SignOut();
  ASSERT_EQ(coordinator_->access_mode(), 0);
  EXPECT_EQ(CurrentScreenshotEditor(), nullptr) << "the editor lives on behind the gate";
  EXPECT_FALSE(IsWindow(held));
  coordinator_->GrantAccess(2);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(hwnd_) != FALSE; }, 5000)) << "the window did not come back";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(CurrentScreenshotEditor(), nullptr) << "the editor came back with the window";
}

// An agent capturing the page of a window the sign-in gate holds gets its
// answer, but no toast stands over the gate with a Save button writing the
// signed-out session's page to disk, no editor shows that page there, and
// the clipboard does not take it.
TEST_F(CoordinatorScreenshotTest, ACaptureOfAHeldWindowRaisesNoToastOverTheGate) {
  OpenShell(Serve("/held", BandsPage("Held page")), "Held page");
  coordinator_->SignOut();
  ASSERT_EQ(coordinator_->access_mode(), 0);
  ASSERT_TRUE(ixo_test::WaitForState([&] { return !IsWindowVisible(hwnd_) && shell_->hold_hidden(); },
                                     "the window to go behind the gate"));
  if (Toast* toast = CurrentToast()) toast->Destroy();
  // What the clipboard holds before; the page of the signed-out session does
  // not replace it for whoever comes next.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  const DWORD clipboard = GetClipboardSequenceNumber();
  const base::DictValue reply = Verb("agentSpace.screenshot.capture",
                                     "{\"windowId\":" + std::to_string(window_) + "}");
  ASSERT_TRUE(reply.FindBool("ok").value_or(false)) << Text(reply);
  const base::DictValue status = WaitForCapture();
  ASSERT_TRUE(status.FindDict("last")->FindBool("ran").value_or(false)) << Text(status);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(CurrentToast(), nullptr) << "a toast stands over the gate: " << Text(status);
  const base::DictValue after = PageCaptureStatusJson();
  const base::DictValue* editor = after.FindDict("editor");
  ASSERT_NE(editor, nullptr) << Text(after);
  EXPECT_FALSE(editor->FindBool("open").value_or(true)) << "an editor opened over the gate: " << Text(after);
  EXPECT_EQ(GetClipboardSequenceNumber(), clipboard) << "the held page went to the clipboard: " << Text(after);
  EXPECT_FALSE(status.FindDict("last")->FindBool("copied").value_or(true)) << Text(status);
}

TEST_F(CoordinatorScreenshotTest, AnAreaDraggedOverThePageIsCapturedExactly) {
  OpenShell(Serve("/area", BandsPage("Area page", "", 400)), "Area page");
  OpenOverlayFromMenu();
  base::DictValue state = AreaOverlayStateJson();
  EXPECT_FALSE(state.FindBool("selecting").value_or(true)) << Text(state);
  const double cssPerPx = state.FindDouble("cssPerPx").value_or(0);
  ASSERT_GT(cssPerPx, 0);
  const RECT pane = PaneOnScreen();
  // A click without a drag leaves the overlay open and idle.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At({pane.left + 60, pane.top + 60}) +
                                         L" click 1"));
  ASSERT_NE(AreaOverlayWindowForTesting(), nullptr);
  state = AreaOverlayStateJson();
  EXPECT_FALSE(state.FindBool("selecting").value_or(true)) << Text(state);
  EXPECT_EQ(state.FindDict("rect")->FindDouble("width").value_or(-1), 0);
  EXPECT_TRUE(PageCaptureStatusJson().FindBool("busy").value_or(false));
  // Across the red band's lower edge into the green one and past the bands'
  // right edge into the white.
  const POINT from{pane.left + 450, pane.top + 300};
  const POINT to{pane.left + 750, pane.top + 450};
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(from) + L" mousedown 1 mousemove " +
                                         At({from.x + 100, from.y + 60}) + L" mousemove " +
                                         At(to)));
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
  const LONG edgeX = static_cast<LONG>(600 - 450 * cssPerPx);
  const LONG edgeY = static_cast<LONG>(400 - 300 * cssPerPx);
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
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(from) + L" click 5"));
  EXPECT_EQ(AreaOverlayStateJson().FindDouble("scrollY").value_or(-1), 0);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousedown 1 mousemove " + At({from.x + 200, from.y + 100}) +
                                   L" click 5"));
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
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(from) + L" mousedown 1 mousemove " +
                                         At({from.x + 50, from.y + 50})));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  status = WaitForCapture();
  EXPECT_EQ(*status.FindDict("last")->FindString("error"), "cancelled") << Text(status);
  EXPECT_EQ(AreaOverlayWindowForTesting(), nullptr);
  ixo_test::RunXdotool(L"mouseup 1");
}

// In a split the area overlay lies over the captured tab's pane alone, one
// pixel of it to one CSS pixel of that pane's page.
TEST_F(CoordinatorScreenshotTest, InASplitTheOverlayCoversTheActivePaneAtItsScale) {
  OpenShell(Serve("/left", BandsPage("Left page")), "Left page");
  ixo_framework::TabId right = 0;
  engine_->OpenTab(&right, window_, Serve("/right", BandsPage("Right page")).c_str());
  ASSERT_GT(right, 0);
  const ixo_framework::TabId left = engine_->FindWindow(window_)->tabs.front().id;
  ASSERT_NE(engine_->CreateSplit(window_, left, right, "vertical"), nullptr);
  ASSERT_TRUE(engine_->ActivateTab(window_, left));
  RECT pane{};
  ASSERT_TRUE(PumpUntil([&] {
    int32_t l = 0, t = 0, r = 0, b = 0;
    if (!engine_->GetTabPaneRect(window_, left, &l, &t, &r, &b)) return false;
    pane = RECT{l, t, r, b};
    const auto* active = coordinator_->window_cache().ActiveTab(window_);
    return active && active->tab_id == left && !active->split_id.empty() && r - l > 200 &&
           CanCapturePage(shell_);
  }, 10000)) << "no split with the left pane active";
  const RECT whole = PaneOnScreen();
  ASSERT_LT(pane.right - pane.left, (whole.right - whole.left) * 3 / 4);
  OpenOverlayFromMenu();
  RECT overlay{};
  GetWindowRect(AreaOverlayWindowForTesting(), &overlay);
  Screenshot(L"screenshot_area_overlay_split.png");
  EXPECT_TRUE(EqualRect(&overlay, &pane))
      << "overlay " << overlay.left << "," << overlay.top << "," << overlay.right << ","
      << overlay.bottom << " pane " << pane.left << "," << pane.top << "," << pane.right << ","
      << pane.bottom;
  const base::DictValue state = AreaOverlayStateJson();
  EXPECT_NEAR(state.FindDouble("cssPerPx").value_or(0), 1.0, 0.02) << Text(state);
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  const base::DictValue status = WaitForCapture();
  EXPECT_EQ(*status.FindDict("last")->FindString("error"), "cancelled") << Text(status);
}

TEST_F(CoordinatorScreenshotTest, TheFocusedOverlayTakesTheKeysBeforeTheShortcuts) {
  OpenShell(Serve("/focus", BandsPage("Focus page")), "Focus page");
  OpenOverlayFromMenu();
  ASSERT_EQ(GetFocus(), AreaOverlayWindowForTesting());
  // Ctrl+T would open a tab; with the overlay focused the key is the overlay's.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+t"));
  EXPECT_EQ(engine_->FindWindow(window_)->tabs.size(), 1u);
  EXPECT_NE(AreaOverlayWindowForTesting(), nullptr) << Text(PageCaptureStatusJson());
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  const base::DictValue status = WaitForCapture();
  EXPECT_EQ(*status.FindDict("last")->FindString("error"), "cancelled") << Text(status);
}

// The image pixel under a screen point, as the editor's state maps it.
PointD ImageAt(const base::DictValue& state, POINT screen) {
  const base::DictValue* canvas = state.FindDict("canvas");
  const double scale = canvas->FindDouble("scale").value_or(1);
  return {(screen.x - canvas->FindDouble("screenX").value_or(0)) / scale,
          (screen.y - canvas->FindDouble("screenY").value_or(0)) / scale};
}

TEST_F(CoordinatorScreenshotTest, ACaptureOpensTheEditorFittedToTheWidthAndItsZoomKeepsItsAnchor) {
  OpenShell(Serve("/editor", BandsPage("Editor page")), "Editor page");
  IxoScreenshotEditor* editor = CaptureIntoEditor();
  ASSERT_NE(editor, nullptr);
  const base::DictValue capture = PageCaptureStatusJson();
  base::DictValue state = ScreenshotEditorState();
  SCOPED_TRACE(Text(state));
  ASSERT_TRUE(state.FindBool("open").value_or(false));
  EXPECT_TRUE(state.FindBool("focused").value_or(false));
  EXPECT_EQ(*state.FindString("tool"), "select");
  const int width = state.FindInt("imageWidth").value_or(0);
  const int height = state.FindInt("imageHeight").value_or(0);
  EXPECT_EQ(width, capture.FindDict("last")->FindInt("width").value_or(-1));
  EXPECT_EQ(height, capture.FindDict("last")->FindInt("height").value_or(-1));
  // It covers the page pane.
  RECT editorRect{};
  GetWindowRect(editor->Hwnd(), &editorRect);
  const RECT pane = PaneOnScreen();
  EXPECT_TRUE(EqualRect(&editorRect, &pane));
  // A page three screens tall is shown at the width that fits, from its top.
  const RECT canvasRect = editor->CanvasRect();
  const double fitted = state.FindDouble("zoom").value_or(0);
  EXPECT_NEAR(fitted * width, canvasRect.right - canvasRect.left, 1e-6);
  const base::DictValue* canvas = state.FindDict("canvas");
  EXPECT_NEAR(canvas->FindDouble("visibleX").value_or(-1), 0, 1e-6);
  EXPECT_NEAR(canvas->FindDouble("visibleY").value_or(-1), 0, 1e-6);
  EXPECT_NEAR(canvas->FindDouble("visibleWidth").value_or(-1), width, 1e-6);
  EXPECT_LT(canvas->FindDouble("visibleHeight").value_or(height), height);
  EXPECT_EQ(editor->FindHitRect(kEditorCommandUndo)->enabled, false);
  EditorShot(L"screenshot_editor_opened.png");
  // Each tool's icon keeps its ink inside the box it is drawn in: no stroke
  // of a curve spikes out of it towards the toolbar's edge.
  {
    const double u = GetDpiForWindow(editor->Hwnd()) / 96.0;
    HDC dc = GetDC(editor->Hwnd());
    for (int tool = kEditorToolSelect; tool <= kEditorToolCrop; ++tool) {
      const HitRect* hit = editor->FindHitRect(kEditorCommandToolFirst + tool);
      ASSERT_NE(hit, nullptr) << tool;
      const int cx = (hit->bounds.left + hit->bounds.right) / 2;
      const int cy = (hit->bounds.top + hit->bounds.bottom) / 2;
      const int reach = static_cast<int>(std::ceil(10 * u));
      // The button's own fill, white or the chosen tool's colour.
      const COLORREF fill = GetPixel(dc, hit->bounds.left + 2, cy);
      int inkOutside = 0;
      int inkInside = 0;
      for (int y = hit->bounds.top; y < hit->bounds.bottom; ++y) {
        for (int x = hit->bounds.left; x < hit->bounds.right; ++x) {
          const COLORREF c = GetPixel(dc, x, y);
          if (std::abs(GetRValue(c) - GetRValue(fill)) + std::abs(GetGValue(c) - GetGValue(fill)) +
                  std::abs(GetBValue(c) - GetBValue(fill)) < 200) {
            continue;
          }
          const bool acrossBox = std::abs(x - cx) <= reach;
          const bool alongBox = std::abs(y - cy) <= reach;
          if (acrossBox && alongBox) {
            ++inkInside;
          } else if (acrossBox || alongBox) {  // the rounded corners are the fill's edge
            ++inkOutside;
          }
        }
      }
      EXPECT_GT(inkInside, 0) << "tool " << tool << " shows no icon";
      EXPECT_EQ(inkOutside, 0) << "tool " << tool << "'s icon reaches out of its box";
    }
    ReleaseDC(editor->Hwnd(), dc);
  }

  // The zoom-in button zooms about the canvas centre.
  POINT centre{(canvasRect.left + canvasRect.right) / 2, (canvasRect.top + canvasRect.bottom) / 2};
  ClientToScreen(editor->Hwnd(), &centre);
  const PointD underCentre = ImageAt(state, centre);
  ClickButton(kEditorCommandZoomIn);
  state = ScreenshotEditorState();
  EXPECT_NEAR(state.FindDouble("zoom").value_or(0), fitted * 1.25, 1e-9);
  EXPECT_NEAR(ImageAt(state, centre).x, underCentre.x, 0.5);
  EXPECT_NEAR(ImageAt(state, centre).y, underCentre.y, 0.5);

  // Ctrl and the wheel zoom about the pointer.
  const POINT pointer{centre.x - 150, centre.y + 80};
  const PointD underPointer = ImageAt(state, pointer);
  const double before = state.FindDouble("zoom").value_or(0);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(pointer) + L" keydown ctrl click 4 keyup ctrl"));
  ASSERT_TRUE(PumpUntil(
      [&] { return ScreenshotEditorState().FindDouble("zoom").value_or(0) != before; }, 3000));
  state = ScreenshotEditorState();
  EXPECT_NEAR(state.FindDouble("zoom").value_or(0), before * 1.1, 1e-9);
  EXPECT_NEAR(ImageAt(state, pointer).x, underPointer.x, 0.5);
  EXPECT_NEAR(ImageAt(state, pointer).y, underPointer.y, 0.5);

  // The wheel alone scrolls: down shows what is below.
  const double top = state.FindDict("canvas")->FindDouble("screenY").value_or(0);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"click 5"));
  state = ScreenshotEditorState();
  EXPECT_NEAR(state.FindDict("canvas")->FindDouble("screenY").value_or(0), top - 120, 1e-6);
  EditorShot(L"screenshot_editor_zoomed.png");

  // The percentage fits again; zoom out goes below the fit.
  ClickButton(kEditorCommandFit);
  EXPECT_NEAR(ScreenshotEditorState().FindDouble("zoom").value_or(0), fitted, 1e-9);
  ClickButton(kEditorCommandZoomOut);
  EXPECT_NEAR(ScreenshotEditorState().FindDouble("zoom").value_or(0), fitted / 1.25, 1e-9);

  // Saving a picture neither annotated nor cropped is no edited save.
  std::vector<std::string> events;
  SetPageCaptureTelemetry([&](const char* module, const char* event, base::DictValue) {
    events.push_back(std::string(module) + "/" + event);
  });
  base::DictValue exportArgs;
  exportArgs.Set("format", "jpeg");
  exportArgs.Set("path", WideToUtf8(dir_ + L"\\plain.jpg"));
  const base::DictValue reply = Verb("agentSpace.screenshot.export", Text(exportArgs));
  SetPageCaptureTelemetry(nullptr);
  EXPECT_EQ(reply.FindInt("width"), std::optional<int>(width)) << Text(reply);
  EXPECT_EQ(Utf8ToWide(Unix(L"identify -format '%m %wx%h' " + unix_dir_ + L"/plain.jpg")),
            L"JPEG " + std::to_wstring(width) + L"x" + std::to_wstring(height));
  EXPECT_TRUE(events.empty()) << events.front();

  // A smaller window: the editor follows the page pane, and the image is
  // centred in the canvas or covers it.
  SetWindowPos(hwnd_, nullptr, 0, 0, 900, 600, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        const RECT now = PaneOnScreen();
        GetWindowRect(editor->Hwnd(), &editorRect);
        return EqualRect(&editorRect, &now);
      },
      "the editor to follow the smaller page pane"));
  GetWindowRect(editor->Hwnd(), &editorRect);
  const RECT smallerPane = PaneOnScreen();
  EXPECT_TRUE(EqualRect(&editorRect, &smallerPane));
  EXPECT_LT(smallerPane.right - smallerPane.left, pane.right - pane.left);
  state = ScreenshotEditorState();
  const RECT smallerCanvas = editor->CanvasRect();
  const double scaledWidth = state.FindDouble("zoom").value_or(0) * width;
  const double left = state.FindDict("canvas")->FindDouble("screenX").value_or(0) - editorRect.left;
  if (scaledWidth >= smallerCanvas.right - smallerCanvas.left) {
    EXPECT_LE(left, smallerCanvas.left + 1e-6);
    EXPECT_GE(left + scaledWidth, smallerCanvas.right - 1e-6);
  } else {
    EXPECT_NEAR(left + scaledWidth / 2, (smallerCanvas.left + smallerCanvas.right) / 2.0, 0.5);
  }

  // Ctrl+W is the editor's while it has the focus: it closes the unchanged
  // editor without asking, and the tab stays.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+w"));
  ASSERT_TRUE(PumpUntil([] { return CurrentScreenshotEditor() == nullptr; }, 3000));
  // A closing of the tab would have been posted before this.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(ScreenshotEditorState().FindBool("open").value_or(true));
  ASSERT_NE(engine_->FindWindow(window_), nullptr);
  EXPECT_EQ(engine_->FindWindow(window_)->tabs.size(), 1u);
  EXPECT_FALSE(IsScreenshotEditorFocused());
}

// In a window of the dark theme the editor is dark, and so is its save menu,
// drawn as the application's menus are.
TEST_F(CoordinatorScreenshotTest, InADarkWindowTheEditorAndItsSaveMenuAreDark) {
  coordinator_->settings_controller().SetAppearanceChoice(2);
  OpenShell(Serve("/dark-editor", BandsPage("Dark editor page")), "Dark editor page");
  IxoPalette window_palette;
  shell_->CurrentPalette(&window_palette);
  ASSERT_TRUE(window_palette.dark);
  IxoScreenshotEditor* editor = CaptureIntoEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->palette().dark);
  EditorShot(L"screenshot_editor_dark.png");
  COLORREF menu = CLR_INVALID;
  SaveFromEditor(L"PNG", dir_ + L"\\dark.png", &menu,
                 ixo_test::ExeDir() + L"\\screenshot_editor_dark_save_menu.png");
  EXPECT_EQ(menu, RGB(0x2C, 0x2C, 0x2C)) << std::hex << "save menu 0x" << menu;
  EXPECT_TRUE(ixo_test::FileExists(dir_ + L"\\dark.png"));
  coordinator_->settings_controller().SetAppearanceChoice(1);
}

TEST_F(CoordinatorScreenshotTest, AnImageLargerThanTheCanvasReachesIntoItsMarginsAndUnderTheBars) {
  OpenShell(Serve("/canvas", BandsPage("Canvas page")), "Canvas page");
  IxoScreenshotEditor* editor = CaptureIntoEditor();
  ASSERT_NE(editor, nullptr);
  const RECT canvas = editor->CanvasRect();
  const COLORREF background = editor->palette().dark ? RGB(28, 28, 30) : RGB(228, 228, 231);
  RECT window{};
  GetWindowRect(hwnd_, &window);
  // The colour at a point of the editor, read back from the saved picture.
  auto colourAt = [&](const std::wstring& shot, int x, int y) {
    POINT p{x, y};
    ClientToScreen(editor->Hwnd(), &p);
    return ixo_test::PngPixel(ixo_test::ExeDir() + L"\\" + shot, p.x - window.left,
                              p.y - window.top);
  };
  // The captured page's own pixel under a point of the editor.
  auto imageAt = [&](int x, int y) {
    const BgraImage& image = *editor->document->Current().image;
    const int ix = static_cast<int>(std::floor((x + 0.5 - editor->origin.x) / editor->zoom));
    const int iy = static_cast<int>(std::floor((y + 0.5 - editor->origin.y) / editor->zoom));
    if (ix < 0 || iy < 0 || ix >= image.width || iy >= image.height)
      return static_cast<COLORREF>(CLR_INVALID);
    const uint8_t* p = &image.pixels[(static_cast<size_t>(iy) * image.width + ix) * 4];
    return RGB(p[2], p[1], p[0]);
  };
  auto alike = [](COLORREF a, COLORREF b) {
    return a != CLR_INVALID && b != CLR_INVALID &&
           std::abs(GetRValue(a) - GetRValue(b)) <= 12 &&
           std::abs(GetGValue(a) - GetGValue(b)) <= 12 && std::abs(GetBValue(a) - GetBValue(b)) <= 12;
  };
  auto show = [](COLORREF c) {
    return std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," +
           std::to_string(GetBValue(c));
  };
  // Fitted to its width the page is taller than the canvas and goes on under
  // the toolbar band, left of the toolbar; zoomed in it is wider too and
  // fills the margins. Where the image does not reach, the canvas colour
  // shows.
  const struct {
    const wchar_t* shot;
    int zoomIns;
    bool margins;
  } kViews[] = {{L"screenshot_editor_canvas_fitted.png", 0, false},
                {L"screenshot_editor_canvas_zoomed.png", 2, true}};
  for (const auto& view : kViews) {
    SCOPED_TRACE(WideToUtf8(view.shot));
    for (int i = 0; i < view.zoomIns; ++i) ClickButton(kEditorCommandZoomIn);
    // The pointer away from the canvas, so no hover changes what is read.
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 0 0"));
    EditorShot(view.shot);
    const int x = canvas.left + 12;
    for (const int y : {canvas.bottom - 6, canvas.bottom + 8, canvas.bottom + 30, canvas.bottom + 60}) {
      const COLORREF seen = colourAt(view.shot, x, y);
      EXPECT_NE(seen, background) << "at " << x << "," << y;
      EXPECT_TRUE(alike(seen, imageAt(x, y)))
          << "at " << x << "," << y << " the editor shows " << show(seen) << ", the image "
          << show(imageAt(x, y));
    }
    const int midY = (canvas.top + canvas.bottom) / 2;
    const COLORREF left = colourAt(view.shot, canvas.left - 10, midY);
    const COLORREF above = colourAt(view.shot, x, canvas.top - 10);
    if (view.margins) {
      EXPECT_TRUE(alike(left, imageAt(canvas.left - 10, midY))) << "left margin: " << show(left);
      EXPECT_TRUE(alike(above, imageAt(x, canvas.top - 10))) << "top margin: " << show(above);
    } else {
      EXPECT_EQ(left, background) << "left margin: " << show(left);
      EXPECT_EQ(above, background) << "top margin: " << show(above);
    }
  }
}

TEST_F(CoordinatorScreenshotTest, ACropDraggedInTheEditorUndoesRedoesAndSavesInEachFormat) {
  std::vector<std::string> events;
  SetPageCaptureTelemetry([&](const char* module, const char* event, base::DictValue) {
    events.push_back(std::string(module) + "/" + event);
  });
  // Bands short enough to be seen whole.
  OpenShell(Serve("/crop", BandsPage("Crop page", "", 200)), "Crop page");
  IxoScreenshotEditor* editor = CaptureIntoEditor();
  ASSERT_NE(editor, nullptr);
  const double dpr = PageCaptureStatusJson().FindDict("last")->FindDouble("dpr").value_or(1);
  base::DictValue state = ScreenshotEditorState();
  const int width = state.FindInt("imageWidth").value_or(0);
  const int height = state.FindInt("imageHeight").value_or(0);

  ClickButton(kEditorCommandToolFirst + kEditorToolCrop);
  EXPECT_EQ(*ScreenshotEditorState().FindString("tool"), "crop");
  ASSERT_NE(editor->FindHitRect(kEditorCommandApplyCrop), nullptr);
  EXPECT_FALSE(editor->FindHitRect(kEditorCommandApplyCrop)->enabled) << "no crop yet";
  EXPECT_EQ(editor->FindHitRect(kEditorCommandToolFirst), nullptr) << "the crop bar replaces the tools";
  // Across the red band's lower edge into the green one.
  const double edge = 200 * dpr;
  Drag(ImageOnScreen(60, edge - 120), ImageOnScreen(360, edge + 80));
  state = ScreenshotEditorState();
  SCOPED_TRACE(Text(state));
  const base::DictValue* crop = state.FindDict("crop");
  ASSERT_NE(crop, nullptr);
  const double zoom = state.FindDouble("zoom").value_or(1);
  EXPECT_NEAR(crop->FindDouble("x").value_or(0), 60, 1 / zoom);
  EXPECT_NEAR(crop->FindDouble("y").value_or(0), edge - 120, 1 / zoom);
  EXPECT_NEAR(crop->FindDouble("width").value_or(0), 300, 2 / zoom);
  EXPECT_NEAR(crop->FindDouble("height").value_or(0), 200, 2 / zoom);
  EXPECT_TRUE(editor->FindHitRect(kEditorCommandApplyCrop)->enabled);
  EditorShot(L"screenshot_editor_crop.png");
  // The paint dims the image outside the crop rectangle only.
  auto redAt = [&](double x, double y) {
    POINT p = ImageOnScreen(x, y);
    ScreenToClient(editor->Hwnd(), &p);
    const uint32_t pixel = editor->back_buffer_pixels()[p.y * editor->back_buffer_width() + p.x];
    return static_cast<int>((pixel >> 16) & 255);
  };
  EXPECT_EQ(redAt(150, edge - 60), 255);
  EXPECT_NEAR(redAt(500, edge - 60), 128, 2);
  const double x0 = crop->FindDouble("x").value_or(0), y0 = crop->FindDouble("y").value_or(0);
  const int croppedWidth =
      static_cast<int>(std::lround(x0 + crop->FindDouble("width").value_or(0)) - std::lround(x0));
  const int croppedHeight =
      static_cast<int>(std::lround(y0 + crop->FindDouble("height").value_or(0)) - std::lround(y0));

  ClickButton(kEditorCommandApplyCrop);
  state = ScreenshotEditorState();
  EXPECT_EQ(state.FindInt("imageWidth").value_or(0), croppedWidth);
  EXPECT_EQ(state.FindInt("imageHeight").value_or(0), croppedHeight);
  EXPECT_EQ(*state.FindString("tool"), "select");
  EXPECT_EQ(state.FindDict("crop"), nullptr);
  EXPECT_TRUE(state.FindBool("dirty").value_or(false));
  EXPECT_EQ(state.FindInt("undo").value_or(0), 1);
  EditorShot(L"screenshot_editor_cropped.png");

  ClickButton(kEditorCommandUndo);
  state = ScreenshotEditorState();
  EXPECT_EQ(state.FindInt("imageWidth").value_or(0), width);
  EXPECT_EQ(state.FindInt("imageHeight").value_or(0), height);
  EXPECT_EQ(state.FindInt("redo").value_or(0), 1);
  EXPECT_FALSE(state.FindBool("dirty").value_or(true));
  ClickButton(kEditorCommandRedo);
  state = ScreenshotEditorState();
  EXPECT_EQ(state.FindInt("imageWidth").value_or(0), croppedWidth);
  EXPECT_EQ(state.FindInt("imageHeight").value_or(0), croppedHeight);

  const std::wstring size = std::to_wstring(croppedWidth) + L"x" + std::to_wstring(croppedHeight);
  SaveFromEditor(L"PNG", dir_ + L"\\cropped.png");
  EXPECT_FALSE(ScreenshotEditorState().FindBool("dirty").value_or(true)) << "saved";
  EXPECT_FALSE(ixo_test::FileExists(dir_ + L"\\cropped.png.part"));
  std::string seen = Unix(L"identify -format '%m %wx%h' " + unix_dir_ + L"/cropped.png");
  EXPECT_EQ(Utf8ToWide(seen), L"PNG " + size);
  // Red above the band edge, green below it.
  seen = Describe(unix_dir_ + L"/cropped.png", 1, {{10, 10}, {10, croppedHeight - 10}});
  EXPECT_NE(seen.find("srgb(255,0,0) srgb(0,255,0)"), std::string::npos) << seen;
  SaveFromEditor(L"JPG", dir_ + L"\\cropped.jpg");
  seen = Unix(L"identify -format '%m %wx%h' " + unix_dir_ + L"/cropped.jpg");
  EXPECT_EQ(Utf8ToWide(seen), L"JPEG " + size);
  SaveFromEditor(L"PDF", dir_ + L"\\cropped.pdf");
  seen = Unix(L"pdfinfo " + unix_dir_ + L"/cropped.pdf | grep -E '^(Pages|Page size)' | tr -s ' '");
  EXPECT_NE(seen.find("Pages: 1\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find(std::to_string(croppedWidth) + " x " + std::to_string(croppedHeight) + " pts"),
            std::string::npos)
      << seen;
  // A cropped save is an edited one.
  EXPECT_NE(std::find(events.begin(), events.end(), "screenshot/edited_screenshot_saved"),
            events.end());

  // Saved and unchanged since: Escape closes without asking.
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  EXPECT_TRUE(PumpUntil([] { return CurrentScreenshotEditor() == nullptr; }, 3000));
  SetPageCaptureTelemetry(nullptr);
}

struct DiscardScript {
  int answer = 0;
  std::vector<std::wstring> titles;
};

void AnswerDiscard(IxoPrompt* prompt, void* context) {
  auto* script = static_cast<DiscardScript*>(context);
  script->titles.push_back(prompt->spec().title);
  prompt->Finish(script->answer);
}

TEST_F(CoordinatorScreenshotTest, ANewCaptureOverAnEditedEditorAsksBeforeReplacingIt) {
  OpenShell(Serve("/again", BandsPage("Again page")), "Again page");
  IxoScreenshotEditor* first = CaptureIntoEditor();
  ASSERT_NE(first, nullptr);
  const int width = ScreenshotEditorState().FindInt("imageWidth").value_or(0);
  // A crop applied with Enter.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key c"));
  Drag(ImageOnScreen(20, 20), ImageOnScreen(220, 140));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Return"));
  const int cropped = ScreenshotEditorState().FindInt("imageWidth").value_or(0);
  ASSERT_LT(cropped, width);
  ASSERT_TRUE(ScreenshotEditorState().FindBool("dirty").value_or(false));

  DiscardScript script;
  SetPromptObserverForTesting(&AnswerDiscard, &script);
  // Keep editing: the new capture is dropped.
  ASSERT_EQ(PickFromAppMenu("app.fileMenu.copyFullPageScreenshot"), "");
  ASSERT_TRUE(WaitForCapture().FindDict("last")->FindBool("ok").value_or(false));
  ASSERT_TRUE(PumpUntil([&] { return !script.titles.empty(); }, 5000));
  // What the answer posted, a replacing editor among it, is handled first.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(script.titles[0], I18nString("browser.screenshot.discardTitle"));
  EXPECT_EQ(CurrentScreenshotEditor(), first);
  EXPECT_EQ(ScreenshotEditorState().FindInt("imageWidth").value_or(0), cropped);

  // Close without saving: the new capture replaces it.
  script.answer = 1;
  ASSERT_EQ(PickFromAppMenu("app.fileMenu.copyFullPageScreenshot"), "");
  ASSERT_TRUE(WaitForCapture().FindDict("last")->FindBool("ok").value_or(false));
  ASSERT_TRUE(PumpUntil([&] { return script.titles.size() == 2; }, 5000));
  IxoScreenshotEditor* second = WaitForEditor();
  SetPromptObserverForTesting(nullptr, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(ScreenshotEditorState().FindInt("imageWidth").value_or(0), width);
  EXPECT_FALSE(ScreenshotEditorState().FindBool("dirty").value_or(true));
  EXPECT_TRUE(CloseScreenshotEditor(false)) << "unchanged: no prompt";
  EXPECT_EQ(script.titles.size(), 2u);
}

TEST_F(CoordinatorScreenshotTest, ARectangleDrawnInTheEditorIsRestyledMovedDeletedAndRestored) {
  OpenShell(Serve("/draw", BandsPage("Draw page")), "Draw page");
  IxoScreenshotEditor* editor = CaptureIntoEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key r"));
  EXPECT_EQ(*ScreenshotEditorState().FindString("tool"), "rectangle");
  // With a drawing tool the property bar offers colours and widths.
  EXPECT_NE(editor->FindHitRect(kEditorCommandColorFirst), nullptr);
  Drag(ImageOnScreen(100, 100), ImageOnScreen(400, 300));
  base::DictValue state = ScreenshotEditorState();
  SCOPED_TRACE(Text(state));
  const base::ListValue* objects = state.FindList("objects");
  ASSERT_NE(objects, nullptr);
  ASSERT_EQ(objects->size(), 1u);
  const base::DictValue& drawn = *(*objects)[0].GetIfDict();
  const double zoom = state.FindDouble("zoom").value_or(1);
  EXPECT_EQ(*drawn.FindString("kind"), "rectangle");
  EXPECT_NEAR(drawn.FindDouble("x").value_or(0), 100, 1 / zoom);
  EXPECT_NEAR(drawn.FindDouble("width").value_or(0), 300, 2 / zoom);
  EXPECT_NEAR(drawn.FindDouble("height").value_or(0), 200, 2 / zoom);
  EXPECT_EQ(drawn.FindDouble("color").value_or(0), 4294057759.0);
  EXPECT_TRUE(drawn.FindBool("selected").value_or(false));
  EXPECT_EQ(*state.FindString("tool"), "select") << "back to select after one shape";
  const double x = drawn.FindDouble("x").value_or(0);

  // A swatch and a width preset restyle the selected rectangle.
  ClickButton(kEditorCommandColorFirst + 3);
  ClickButton(kEditorCommandPresetFirst + 4);
  state = ScreenshotEditorState();
  const base::DictValue& styled = *(*state.FindList("objects"))[0].GetIfDict();
  EXPECT_EQ(styled.FindDouble("color").value_or(0), static_cast<double>(0xFF4073F5u));
  EXPECT_NEAR(styled.FindDouble("stroke").value_or(0), 32 * editor->annotationScale, 1e-9);
  EXPECT_EQ(state.FindInt("undo").value_or(0), 3);
  EditorShot(L"screenshot_editor_rectangle.png");

  // Shift and an arrow move it by ten image pixels.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key shift+Right"));
  state = ScreenshotEditorState();
  EXPECT_NEAR((*state.FindList("objects"))[0].GetIfDict()->FindDouble("x").value_or(0), x + 10,
              1e-9);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Delete"));
  EXPECT_TRUE(ScreenshotEditorState().FindList("objects")->empty());
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+z"));
  state = ScreenshotEditorState();
  ASSERT_EQ(state.FindList("objects")->size(), 1u);
  EXPECT_NEAR((*state.FindList("objects"))[0].GetIfDict()->FindDouble("x").value_or(0), x + 10,
              1e-9);

  // The automation verbs: a changed editor is not closed without asking.
  DiscardScript script;
  SetPromptObserverForTesting(&AnswerDiscard, &script);
  base::DictValue reply = Verb("agentSpace.screenshot.close", "{}");
  EXPECT_EQ(reply.FindBool("closed"), std::optional<bool>(false)) << Text(reply);
  EXPECT_EQ(script.titles.size(), 1u);
  reply = Verb("agentSpace.screenshot.export", "{\"format\":\"gif\",\"path\":\"x.gif\"}");
  EXPECT_NE(Text(reply).find("bad_format"), std::string::npos) << Text(reply);
  // The export carries the rectangle: its blue edge beside the red page.
  base::DictValue exportArgs;
  exportArgs.Set("format", "png");
  exportArgs.Set("path", WideToUtf8(dir_ + L"\\drawn.png"));
  reply = Verb("agentSpace.screenshot.export", Text(exportArgs));
  SCOPED_TRACE(Text(reply));
  EXPECT_EQ(reply.FindInt("width"), state.FindInt("imageWidth"));
  EXPECT_EQ(reply.FindInt("height"), state.FindInt("imageHeight"));
  const std::string seen =
      Describe(unix_dir_ + L"/drawn.png", 1, {{static_cast<LONG>(x + 10), 200}, {20, 20}});
  EXPECT_NE(seen.find("srgb(64,115,245) srgb(255,0,0)"), std::string::npos) << seen;
  EXPECT_FALSE(ScreenshotEditorState().FindBool("dirty").value_or(true));
  reply = Verb("agentSpace.screenshot.close", "{}");
  EXPECT_EQ(reply.FindBool("closed"), std::optional<bool>(true)) << Text(reply);
  EXPECT_EQ(script.titles.size(), 1u) << "saved: no prompt";
  SetPromptObserverForTesting(nullptr, nullptr);
  reply = Verb("agentSpace.screenshot.export", Text(exportArgs));
  EXPECT_NE(Text(reply).find("no_editor"), std::string::npos) << Text(reply);
  const base::DictValue status = Verb("agentSpace.screenshot.state", "{}");
  ASSERT_NE(status.FindDict("editor"), nullptr) << Text(status);
  EXPECT_FALSE(status.FindDict("editor")->FindBool("open").value_or(true));
}

TEST_F(CoordinatorScreenshotTest, EditorPressesThatDrawNothingLeaveNoStepAndEscapeUndoesTheDrag) {
  OpenShell(Serve("/press", BandsPage("Press page", "", 200)), "Press page");
  IxoScreenshotEditor* editor = CaptureIntoEditor();
  ASSERT_NE(editor, nullptr);
  auto tool = [] { return *ScreenshotEditorState().FindString("tool"); };
  auto objects = [] { return ScreenshotEditorState().FindList("objects")->size(); };
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key r"));
  // A click without a drag draws nothing and records nothing.
  ASSERT_TRUE(
      ixo_test::SendInputAndWait(L"mousemove " + At(ImageOnScreen(100, 100)) + L" click 1"));
  EXPECT_EQ(objects(), 0u);
  EXPECT_EQ(ScreenshotEditorState().FindInt("undo").value_or(-1), 0);
  EXPECT_EQ(tool(), "rectangle");
  // Shift held at the press keeps the tool after the shape. (Each press
  // starts away from the click before it, which would make a double click.)
  const POINT from = ImageOnScreen(130, 130), to = ImageOnScreen(300, 250);
  ASSERT_TRUE(ixo_test::SendInputAndWait(
      L"mousemove " + At(from) + L" keydown shift mousedown 1 mousemove " +
      At({from.x + 40, from.y + 30}) + L" mousemove " + At(to) + L" mouseup 1 keyup shift"));
  ASSERT_EQ(objects(), 1u);
  EXPECT_EQ(tool(), "rectangle");
  // The pen stays the pen, and a click with it draws nothing either.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key p"));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(ImageOnScreen(400, 60)) + L" click 1"));
  EXPECT_EQ(objects(), 1u);
  Drag(ImageOnScreen(430, 90), ImageOnScreen(520, 160));
  ASSERT_EQ(objects(), 2u);
  EXPECT_EQ(*(*ScreenshotEditorState().FindList("objects"))[1].GetIfDict()->FindString("kind"),
            "freehand");
  EXPECT_EQ(tool(), "freehand");
  const int undo = ScreenshotEditorState().FindInt("undo").value_or(0);

  // Escape in the middle of a drag takes the shape away again.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key o"));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(ImageOnScreen(50, 300)) +
                                         L" mousedown 1 mousemove " + At(ImageOnScreen(200, 400))));
  EXPECT_EQ(objects(), 3u) << "drawn while dragged";
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Escape mouseup 1"));
  EXPECT_EQ(objects(), 2u);
  EXPECT_EQ(ScreenshotEditorState().FindInt("undo").value_or(0), undo);
  ASSERT_NE(CurrentScreenshotEditor(), nullptr) << "Escape during a drag does not close";

  // A new crop dragged away from the pending one and cancelled leaves none.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key c"));
  Drag(ImageOnScreen(20, 20), ImageOnScreen(120, 120));
  ASSERT_NE(ScreenshotEditorState().FindDict("crop"), nullptr);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(ImageOnScreen(300, 300)) +
                                         L" mousedown 1 mousemove " + At(ImageOnScreen(400, 380))));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Escape mouseup 1"));
  EXPECT_EQ(ScreenshotEditorState().FindDict("crop"), nullptr);
  EXPECT_EQ(tool(), "crop");
  // Escape without a drag leaves the crop tool.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Escape"));
  EXPECT_EQ(tool(), "select");

  // Zooming out stops at a twentieth, where its button is disabled.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+minus"));
  EXPECT_DOUBLE_EQ(ScreenshotEditorState().FindDouble("zoom").value_or(0), 0.05);
  ASSERT_NE(editor->FindHitRect(kEditorCommandZoomOut), nullptr);
  EXPECT_FALSE(editor->FindHitRect(kEditorCommandZoomOut)->enabled);
  EXPECT_TRUE(editor->FindHitRect(kEditorCommandZoomIn)->enabled);
  EditorShot(L"screenshot_editor_smallest.png");
  EXPECT_TRUE(CloseScreenshotEditor(true));
}

TEST_F(CoordinatorScreenshotTest, TheContextMenuDuplicatesRestacksAndDeletesWhatIsUnderThePointer) {
  OpenShell(Serve("/menu", BandsPage("Menu page", "", 200)), "Menu page");
  IxoScreenshotEditor* editor = CaptureIntoEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key r"));
  Drag(ImageOnScreen(60, 60), ImageOnScreen(260, 200));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key o"));
  Drag(ImageOnScreen(300, 60), ImageOnScreen(460, 200));
  base::DictValue state = ScreenshotEditorState();
  ASSERT_EQ(state.FindList("objects")->size(), 2u) << Text(state);
  const double rectangleId = (*state.FindList("objects"))[0].GetIfDict()->FindDouble("id").value_or(0);
  // On the rectangle's edge: it alone becomes selected, and "Bring to front" lifts it.
  const POINT edge = ImageOnScreen(60, 130);
  ASSERT_EQ(ClickAndPickMenuPath(edge, 3, {I18nString("browser.screenshot.bringToFront")}), "");
  state = ScreenshotEditorState();
  SCOPED_TRACE(Text(state));
  const base::ListValue* list = state.FindList("objects");
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1].GetIfDict()->FindDouble("id").value_or(0), rectangleId);
  EXPECT_TRUE((*list)[1].GetIfDict()->FindBool("selected").value_or(false));
  EXPECT_FALSE((*list)[0].GetIfDict()->FindBool("selected").value_or(true));
  ASSERT_EQ(ClickAndPickMenuPath(edge, 3, {I18nString("browser.screenshot.duplicate")}), "");
  state = ScreenshotEditorState();
  list = state.FindList("objects");
  ASSERT_EQ(list->size(), 3u);
  const base::DictValue& copy = *(*list)[2].GetIfDict();
  EXPECT_EQ(*copy.FindString("kind"), "rectangle");
  EXPECT_NEAR(copy.FindDouble("x").value_or(0), (*list)[1].GetIfDict()->FindDouble("x").value_or(0) + 12,
              1e-9);
  EXPECT_TRUE(copy.FindBool("selected").value_or(false));
  EditorShot(L"screenshot_editor_duplicated.png");
  // Deleting the copy from its menu leaves the two first shapes.
  ASSERT_EQ(ClickAndPickMenuPath(ImageOnScreen(60 + 12, 130 + 12), 3,
                                 {I18nString("browser.screenshot.delete")}),
            "");
  state = ScreenshotEditorState();
  ASSERT_EQ(state.FindList("objects")->size(), 2u);
  EXPECT_EQ((*state.FindList("objects"))[1].GetIfDict()->FindDouble("id").value_or(0), rectangleId);
  // A right click beside every shape opens no menu and changes nothing.
  ASSERT_TRUE(
      ixo_test::SendInputAndWait(L"mousemove " + At(ImageOnScreen(560, 500)) + L" click 3"));
  EXPECT_EQ(FindWindowExW(nullptr, nullptr, L"#32768", nullptr) &&
                IsWindowVisible(FindWindowExW(nullptr, nullptr, L"#32768", nullptr)),
            false);
  EXPECT_TRUE(CloseScreenshotEditor(true));
}

// The first object of the editor's state.
const base::DictValue* FirstObject(const base::DictValue& state) {
  const base::ListValue* objects = state.FindList("objects");
  return objects && !objects->empty() ? (*objects)[0].GetIfDict() : nullptr;
}

TEST_F(CoordinatorScreenshotTest, TextTypedInPlaceIsOneUndoStepAndReopensWithItsLines) {
  OpenShell(Serve("/text", BandsPage("Text page")), "Text page");
  IxoScreenshotEditor* editor = CaptureIntoEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key t"));
  EXPECT_EQ(*ScreenshotEditorState().FindString("tool"), "text");
  ASSERT_TRUE(
      ixo_test::SendInputAndWait(L"mousemove " + At(ImageOnScreen(100, 300)) + L" click 1"));
  ASSERT_NE(editor->textBox, nullptr);
  EXPECT_EQ(GetFocus(), editor->textBox);
  EXPECT_TRUE(ScreenshotEditorState().FindBool("editingText").value_or(false));

  ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 30 Hello"));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Return"));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"type --delay 30 World"));
  base::DictValue state = ScreenshotEditorState();
  SCOPED_TRACE(Text(state));
  const base::DictValue* typed = FirstObject(state);
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(*typed->FindString("kind"), "text");
  // Copied while typing, without carriage returns; two lines tall.
  EXPECT_EQ(*typed->FindString("text"), "Hello\nWorld");
  const double size = typed->FindDouble("fontSize").value_or(0);
  const double twoLines = typed->FindDouble("height").value_or(0);
  EXPECT_GT(twoLines, 1.8 * size);
  // The box covers the annotation's box on the screen.
  RECT box{};
  GetWindowRect(editor->textBox, &box);
  const POINT corner = ImageOnScreen(typed->FindDouble("x").value_or(0), typed->FindDouble("y").value_or(0));
  EXPECT_NEAR(box.left, corner.x, 1);
  EXPECT_NEAR(box.top, corner.y, 1);
  EXPECT_NEAR(box.bottom - box.top, twoLines * state.FindDouble("zoom").value_or(1), 2);
  EditorShot(L"screenshot_editor_text_typing.png");

  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+Return"));
  state = ScreenshotEditorState();
  EXPECT_FALSE(state.FindBool("editingText").value_or(true));
  EXPECT_EQ(editor->textBox, nullptr);
  EXPECT_EQ(*state.FindString("tool"), "select");
  EXPECT_EQ(state.FindInt("undo").value_or(0), 1) << "adding and typing is one step";
  EXPECT_TRUE(state.FindBool("focused").value_or(false));
  EditorShot(L"screenshot_editor_text.png");
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+z"));
  EXPECT_EQ(FirstObject(ScreenshotEditorState()), nullptr);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+y"));
  ASSERT_NE(FirstObject(ScreenshotEditorState()), nullptr);

  // A double click reopens it with both lines, all selected.
  const POINT inside = ImageOnScreen(110, 300);
  ASSERT_TRUE(
      ixo_test::SendInputAndWait(L"mousemove " + At(inside) + L" click --repeat 2 --delay 80 1"));
  ASSERT_NE(editor->textBox, nullptr);
  EXPECT_EQ(SendMessageW(editor->textBox, EM_GETLINECOUNT, 0, 0), 2);
  // The system's edit control breaks lines only at a carriage return and
  // line feed (Wine's also at a line feed alone).
  wchar_t shown[64] = {};
  GetWindowTextW(editor->textBox, shown, 64);
  EXPECT_STREQ(shown, L"Hello\r\nWorld");
  DWORD from = 99, to = 0;
  SendMessageW(editor->textBox, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, static_cast<DWORD>(GetWindowTextLengthW(editor->textBox)));
  EditorShot(L"screenshot_editor_text_reopened.png");
  // Typing replaces it; Escape gives the old text back and records nothing.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"type --delay 30 Bye"));
  EXPECT_EQ(*FirstObject(ScreenshotEditorState())->FindString("text"), "Bye");
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Escape"));
  state = ScreenshotEditorState();
  EXPECT_EQ(*FirstObject(state)->FindString("text"), "Hello\nWorld");
  EXPECT_FALSE(state.FindBool("editingText").value_or(true));
  EXPECT_EQ(state.FindInt("undo").value_or(0), 1);
  EXPECT_NE(CurrentScreenshotEditor(), nullptr) << "Escape in the box leaves the editor open";

  // Emptied and left by a press elsewhere: the text goes, as one step.
  ASSERT_TRUE(
      ixo_test::SendInputAndWait(L"mousemove " + At(inside) + L" click --repeat 2 --delay 80 1"));
  ASSERT_NE(editor->textBox, nullptr);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+a BackSpace"));
  ASSERT_TRUE(
      ixo_test::SendInputAndWait(L"mousemove " + At(ImageOnScreen(500, 600)) + L" click 1"));
  state = ScreenshotEditorState();
  EXPECT_EQ(FirstObject(state), nullptr) << Text(state);
  EXPECT_EQ(state.FindInt("undo").value_or(0), 2);
  EXPECT_EQ(editor->textBox, nullptr);
  EXPECT_EQ(editor->textBoxBrushColor, RGB(255, 255, 255)) << "red text is typed on white";

  // White text is typed on dark grey, so that it stays readable.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key t"));
  ClickButton(kEditorCommandColorFirst + 5);
  ASSERT_TRUE(
      ixo_test::SendInputAndWait(L"mousemove " + At(ImageOnScreen(100, 450)) + L" click 1"));
  ASSERT_NE(editor->textBox, nullptr);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"type --delay 30 Pale"));
  EXPECT_EQ(editor->textBoxBrushColor, RGB(0x3A, 0x3A, 0x3C));
  EditorShot(L"screenshot_editor_text_white.png");
  EXPECT_TRUE(CloseScreenshotEditor(true));
}

TEST_F(CoordinatorScreenshotTest, HandlesResizeAndMirrorAndTheMarqueeSelectsWhatItTouches) {
  OpenShell(Serve("/handles", BandsPage("Handles page")), "Handles page");
  IxoScreenshotEditor* editor = CaptureIntoEditor();
  ASSERT_NE(editor, nullptr);
  // A rectangle, then an arrow, each drawn with its tool's key.
  for (const auto& [key, from, to] : {std::tuple{L"r", PointD{100, 100}, PointD{300, 250}},
                                      std::tuple{L"a", PointD{100, 560}, PointD{300, 560}}}) {
    ASSERT_TRUE(ixo_test::SendInputAndWait(std::wstring(L"key ") + key));
    Drag(ImageOnScreen(from.x, from.y), ImageOnScreen(to.x, to.y));
  }
  base::DictValue state = ScreenshotEditorState();
  ASSERT_EQ(state.FindList("objects")->size(), 2u) << Text(state);
  const double slack = 2 / state.FindDouble("zoom").value_or(1);

  // The arrow's head handle moves the head only.
  Drag(ImageOnScreen(300, 560), ImageOnScreen(350, 660));
  state = ScreenshotEditorState();
  const base::DictValue& arrow = *(*state.FindList("objects"))[1].GetIfDict();
  EXPECT_NEAR(arrow.FindDouble("x").value_or(0), 100, slack) << Text(state);
  EXPECT_NEAR(arrow.FindDouble("y").value_or(0), 560, slack);
  EXPECT_NEAR(arrow.FindDouble("width").value_or(0), 250, slack);
  EXPECT_NEAR(arrow.FindDouble("height").value_or(0), 100, slack);

  // Select the rectangle, then drag its top-left handle past the opposite
  // corner: mirrored, with its corners in order again.
  ASSERT_TRUE(
      ixo_test::SendInputAndWait(L"mousemove " + At(ImageOnScreen(200, 100)) + L" click 1"));
  state = ScreenshotEditorState();
  ASSERT_TRUE((*state.FindList("objects"))[0].GetIfDict()->FindBool("selected").value_or(false))
      << Text(state);
  Drag(ImageOnScreen(100, 100), ImageOnScreen(400, 330));
  state = ScreenshotEditorState();
  const base::DictValue& rect = *(*state.FindList("objects"))[0].GetIfDict();
  EXPECT_NEAR(rect.FindDouble("x").value_or(0), 300, slack) << Text(state);
  EXPECT_NEAR(rect.FindDouble("y").value_or(0), 250, slack);
  EXPECT_NEAR(rect.FindDouble("width").value_or(0), 100, slack);
  EXPECT_NEAR(rect.FindDouble("height").value_or(0), 80, slack);
  const int undoAfterResize = state.FindInt("undo").value_or(0);
  EXPECT_EQ(undoAfterResize, 4) << "two drawings, two resizes";
  EditorShot(L"screenshot_editor_mirrored.png");

  // A marquee over empty canvas around the rectangle selects it alone.
  Drag(ImageOnScreen(250, 200), ImageOnScreen(450, 420));
  state = ScreenshotEditorState();
  EXPECT_TRUE((*state.FindList("objects"))[0].GetIfDict()->FindBool("selected").value_or(false))
      << Text(state);
  EXPECT_FALSE((*state.FindList("objects"))[1].GetIfDict()->FindBool("selected").value_or(true));
  EXPECT_EQ(state.FindInt("undo").value_or(0), undoAfterResize) << "selecting edits nothing";

  // Ctrl+D copies it 12 pixels down and right and selects the copy; Delete
  // removes the copy again; each is one step.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+d"));
  state = ScreenshotEditorState();
  ASSERT_EQ(state.FindList("objects")->size(), 3u);
  const base::DictValue& copy = *(*state.FindList("objects"))[2].GetIfDict();
  EXPECT_NEAR(copy.FindDouble("x").value_or(0), 312, slack);
  EXPECT_NEAR(copy.FindDouble("y").value_or(0), 262, slack);
  EXPECT_TRUE(copy.FindBool("selected").value_or(false));
  EXPECT_FALSE((*state.FindList("objects"))[0].GetIfDict()->FindBool("selected").value_or(true));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Delete"));
  state = ScreenshotEditorState();
  EXPECT_EQ(state.FindList("objects")->size(), 2u);
  EXPECT_EQ(state.FindInt("undo").value_or(0), undoAfterResize + 2);

  // Restyled blue and saved: the file carries the outline over the page's
  // red, and the unfilled inside shows the page.
  ASSERT_TRUE(
      ixo_test::SendInputAndWait(L"mousemove " + At(ImageOnScreen(300, 290)) + L" click 1"));
  ClickButton(kEditorCommandColorFirst + 3);
  state = ScreenshotEditorState();
  ASSERT_EQ((*state.FindList("objects"))[0].GetIfDict()->FindDouble("color").value_or(0),
            static_cast<double>(0xFF4073F5u))
      << Text(state);
  SaveFromEditor(L"PNG", dir_ + L"\\marked.png");
  const std::string seen =
      Describe(unix_dir_ + L"/marked.png", 1, {{300, 290}, {350, 290}, {400, 260}, {200, 290}});
  std::vector<std::array<int, 3>> pixels;
  for (size_t at = seen.find("srgb("); at != std::string::npos; at = seen.find("srgb(", at + 1)) {
    std::array<int, 3> c{};
    if (std::sscanf(seen.c_str() + at, "srgb(%d,%d,%d)", &c[0], &c[1], &c[2]) == 3) pixels.push_back(c);
  }
  ASSERT_EQ(pixels.size(), 4u) << seen;
  const std::array<int, 3> want[4] = {{64, 115, 245}, {255, 0, 0}, {64, 115, 245}, {255, 0, 0}};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(pixels[i][k], want[i][k], 24) << seen << " pixel " << i;
  EXPECT_TRUE(CloseScreenshotEditor(true));
}

// Shapes and a text drawn, dragged step by step, typed into, scrolled and
// zoomed with real input: after every step the editor's kept canvas, which
// each step brings up to date only where it changed, holds what a whole
// redraw of the same view draws.
TEST_F(CoordinatorScreenshotTest, EveryDragTypeScrollAndZoomLeavesTheCanvasOfAWholeRedraw) {
  OpenShell(Serve("/layers", BandsPage("Layers page")), "Layers page");
  IxoScreenshotEditor* editor = CaptureIntoEditor();
  ASSERT_NE(editor, nullptr);
  auto expectWhole = [&](const std::string& step) {
    editor->Invalidate();
    UpdateWindow(editor->Hwnd());
    ASSERT_TRUE(ixo_test::WaitForPainted(editor->Hwnd())) << step;
    // A zoom's stand-in annotations are drawn again over the next frames.
    PumpUntil([&] { return editor->sceneCache.settled(); }, 5000);
    ASSERT_TRUE(editor->sceneCache.settled()) << step;
    const SceneView view = editor->CurrentSceneView();
    ScreenshotSceneCache whole;
    ASSERT_TRUE(whole.Update(editor->renderer.get(), *editor->document, view)) << step;
    ASSERT_NE(editor->sceneCache.pixels(), nullptr) << step;
    for (int y = 0; y < view.height; ++y)
      for (int x = 0; x < view.width; ++x) {
        const uint8_t* p = editor->sceneCache.pixels() + (static_cast<size_t>(y) * view.width + x) * 4;
        const uint8_t* q = whole.pixels() + (static_cast<size_t>(y) * view.width + x) * 4;
        if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) {
          ADD_FAILURE() << step << ": at " << x << "," << y << " the canvas shows " << int(p[2])
                        << "," << int(p[1]) << "," << int(p[0]) << ", a whole redraw "
                        << int(q[2]) << "," << int(q[1]) << "," << int(q[0]);
          return;
        }
      }
  };
  expectWhole("opened");
  auto tool = [] { return *ScreenshotEditorState().FindString("tool"); };
  auto objects = [] { return ScreenshotEditorState().FindList("objects")->size(); };
  for (const auto& [key, name, from, to] :
       {std::tuple{L"r", "rectangle", PointD{100, 100}, PointD{300, 250}},
        std::tuple{L"o", "ellipse", PointD{250, 180}, PointD{420, 330}},
        std::tuple{L"a", "arrow", PointD{120, 420}, PointD{330, 300}}}) {
    ASSERT_TRUE(ixo_test::RunXdotool(std::wstring(L"key ") + key));
    ASSERT_TRUE(PumpUntil([&] { return tool() == name; }, 5000)) << "the tool is " << tool();
    // Blue, wide: seen over the page's red.
    ClickButton(kEditorCommandColorFirst + 3);
    ClickButton(kEditorCommandPresetFirst + 3);
    const size_t drawn = objects();
    Drag(ImageOnScreen(from.x, from.y), ImageOnScreen(to.x, to.y));
    ASSERT_TRUE(PumpUntil([&] { return objects() > drawn; }, 5000)) << "nothing drawn with " << name;
    expectWhole(std::string("drawn with ") + WideToUtf8(key));
  }
  ASSERT_EQ(objects(), 3u) << Text(ScreenshotEditorState());

  // A text typed in place, a letter at a time, then finished.
  ASSERT_TRUE(ixo_test::RunXdotool(L"key t"));
  ASSERT_TRUE(PumpUntil([&] { return tool() == "text"; }, 5000)) << "the tool is " << tool();
  ClickButton(kEditorCommandColorFirst + 4);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(ImageOnScreen(140, 470)) + L" click 1"));
  ASSERT_TRUE(PumpUntil([&] { return editor->textBox != nullptr && GetFocus() == editor->textBox; },
                        5000))
      << "the click opened a text box with the keys";
  std::wstring typed;
  for (const wchar_t* letter : {L"L", L"a", L"y", L"e", L"r"}) {
    ASSERT_TRUE(ixo_test::RunXdotool(std::wstring(L"type ") + letter));
    typed += letter;
    wchar_t text[16] = {};
    ASSERT_TRUE(PumpUntil(
        [&] { return GetWindowTextW(editor->textBox, text, 16) >= 0 && typed == text; }, 5000))
        << "the text box holds \"" << WideToUtf8(text) << "\"";
    expectWhole(std::string("typed ") + WideToUtf8(letter));
  }
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+Return"));
  ASSERT_TRUE(PumpUntil([&] { return !ScreenshotEditorState().FindBool("editingText").value_or(true); },
                        5000))
      << "Ctrl+Enter finished the text";
  expectWhole("text finished");

  // The rectangle dragged by its edge in small steps over the ellipse, the
  // arrow and back, each step checked while the button is down.
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(ImageOnScreen(200, 100)) + L" mousedown 1"));
  ASSERT_TRUE(PumpUntil([&] { return editor->gesture != kGestureNone; }, 5000))
      << "the press took the rectangle's edge";
  for (const PointD to : {PointD{203, 104}, PointD{231, 151}, PointD{262, 233}, PointD{265, 240},
                          PointD{190, 330}, PointD{150, 200}}) {
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(ImageOnScreen(to.x, to.y))));
    expectWhole("dragged to " + std::to_string(to.x) + "," + std::to_string(to.y));
  }
  ASSERT_TRUE(ixo_test::RunXdotool(L"mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return editor->gesture == kGestureNone; }, 5000))
      << "the release ended the drag";
  base::DictValue state = ScreenshotEditorState();
  EXPECT_NEAR((*state.FindList("objects"))[0].GetIfDict()->FindDouble("x").value_or(0), 50,
              2 / state.FindDouble("zoom").value_or(1))
      << Text(state);
  expectWhole("drag ended");
  EditorShot(L"screenshot_editor_layers_dragged.png");

  // The ellipse's corner handle dragged out, then Ctrl and the wheel zoom in
  // at the pointer and the wheel scrolls down and sideways.
  auto ellipse = [] {
    return Text(*(*ScreenshotEditorState().FindList("objects"))[1].GetIfDict());
  };
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(ImageOnScreen(335, 180)) + L" click 1"));
  ASSERT_TRUE(PumpUntil(
      [&] {
        const base::DictValue state = ScreenshotEditorState();
        return (*state.FindList("objects"))[1].GetIfDict()->FindBool("selected").value_or(false);
      },
      5000))
      << "the click left the ellipse " << ellipse();
  const std::string unresized = ellipse();
  Drag(ImageOnScreen(420, 330), ImageOnScreen(470, 371));
  ASSERT_TRUE(PumpUntil([&] { return ellipse() != unresized; }, 5000)) << "the handle stayed";
  expectWhole("ellipse resized");
  const double fitted = ScreenshotEditorState().FindDouble("zoom").value_or(0);
  for (int notch = 0; notch < 3; ++notch) {
    const POINT at = ImageOnScreen(300, 260);
    SetKey(L"ctrl", VK_CONTROL, true);
    Wheel(at, 4);
    SetKey(L"ctrl", VK_CONTROL, false);
    expectWhole("zoomed in " + std::to_string(notch + 1));
  }
  EXPECT_GT(ScreenshotEditorState().FindDouble("zoom").value_or(0), fitted * 1.2);
  POINT pointer{};
  GetCursorPos(&pointer);
  const struct {
    const char* step;
    int button;
    bool shift;
  } wheels[] = {{"down", 5, false}, {"down again", 5, false}, {"sideways", 5, true}, {"up", 4, false}};
  for (const auto& w : wheels) {
    if (w.shift) SetKey(L"shift", VK_SHIFT, true);
    Wheel(pointer, w.button);
    if (w.shift) SetKey(L"shift", VK_SHIFT, false);
    expectWhole(std::string("wheel ") + w.step);
  }
  EditorShot(L"screenshot_editor_layers_zoomed.png");
  EXPECT_TRUE(CloseScreenshotEditor(true));
}

// A system cursor's number (the resource "names" are small integers).
uintptr_t CursorId(const wchar_t* cursor) { return reinterpret_cast<uintptr_t>(cursor); }

TEST_F(CoordinatorScreenshotTest, PenPointsAreThinnedOnTheScreenAndThePointerFollowsTheTool) {
  OpenShell(Serve("/pen", BandsPage("Pen page")), "Pen page");
  IxoScreenshotEditor* editor = CaptureIntoEditor();
  ASSERT_NE(editor, nullptr);
  // The pointer: an arrow to select, a cross to draw, an I-beam for text and a
  // hand over the toolbar band, even between its buttons.
  const POINT canvas = ImageOnScreen(200, 200);
  const struct {
    const wchar_t* key;
    const wchar_t* cursor;
  } cursors[] = {{L"v", IDC_ARROW}, {L"p", IDC_CROSS}, {L"c", IDC_CROSS}, {L"t", IDC_IBEAM}};
  for (const auto& c : cursors) {
    ASSERT_TRUE(
        ixo_test::SendInputAndWait(std::wstring(L"key ") + c.key + L" mousemove " + At(canvas)));
    EXPECT_EQ(CursorId(editor->CursorForPoint()), CursorId(c.cursor)) << c.key;
  }
  RECT client{};
  GetClientRect(editor->Hwnd(), &client);
  POINT band{client.right - 4, editor->toolbarTop + 2};
  ClientToScreen(editor->Hwnd(), &band);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(band)));
  EXPECT_EQ(CursorId(editor->CursorForPoint()), CursorId(IDC_HAND));

  // Zoomed in, a slow pen stroke in one-pixel steps keeps only points at
  // least 1.5 screen pixels apart.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key p"));
  editor->SetZoomAt(2, editor->CanvasCenter());
  ASSERT_TRUE(ixo_test::WaitForPainted(editor->Hwnd()));
  const double zoom = ScreenshotEditorState().FindDouble("zoom").value_or(1);
  ASSERT_NEAR(zoom, 2, 1e-9);
  RECT area = editor->CanvasRect();
  POINT from{(area.left + area.right) / 2 - 30, (area.top + area.bottom) / 2};
  ClientToScreen(editor->Hwnd(), &from);
  std::wstring moves = L"mousemove " + At(from) + L" mousedown 1";
  for (int i = 1; i <= 40; ++i) moves += L" mousemove " + At({from.x + i, from.y + (i % 7 == 0 ? 1 : 0)});
  moves += L" mouseup 1";
  ASSERT_TRUE(ixo_test::SendInputAndWait(moves));
  const base::DictValue state = ScreenshotEditorState();
  ASSERT_EQ(state.FindList("objects")->size(), 1u) << Text(state);
  const ScreenshotAnnotation* pen = editor->document->Find(
      static_cast<uint64_t>((*state.FindList("objects"))[0].GetIfDict()->FindDouble("id").value_or(0)));
  ASSERT_NE(pen, nullptr);
  ASSERT_GE(pen->points.size(), 2u);
  for (size_t i = 1; i < pen->points.size(); ++i) {
    const double apart = std::hypot(pen->points[i].x - pen->points[i - 1].x,
                                    pen->points[i].y - pen->points[i - 1].y);
    EXPECT_GE(apart * zoom, 1.5 - 1e-9) << "point " << i;
  }
  // The stroke still spans the whole drag: 40 screen pixels are 20 image ones.
  EXPECT_NEAR(pen->points.back().x - pen->points.front().x, 20, 1.5);
  EditorShot(L"screenshot_editor_pen.png");
  EXPECT_TRUE(CloseScreenshotEditor(true));
}

TEST_F(CoordinatorScreenshotTest, SavingWhileTypingKeepsTheTextAndPresetsFollowWhatIsSelected) {
  OpenShell(Serve("/styles", BandsPage("Styles page", "", 200)), "Styles page");
  IxoScreenshotEditor* editor = CaptureIntoEditor();
  ASSERT_NE(editor, nullptr);
  // Red text on the green band, still being typed when it is saved.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key t"));
  ASSERT_TRUE(
      ixo_test::SendInputAndWait(L"mousemove " + At(ImageOnScreen(100, 300)) + L" click 1"));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"type --delay 30 Note"));
  ASSERT_TRUE(ScreenshotEditorState().FindBool("editingText").value_or(false));
  base::DictValue exportArgs;
  exportArgs.Set("format", "png");
  exportArgs.Set("path", WideToUtf8(dir_ + L"\\typed.png"));
  EXPECT_EQ(Verb("agentSpace.screenshot.export", Text(exportArgs)).FindBool("ok"),
            std::optional<bool>(true));
  base::DictValue state = ScreenshotEditorState();
  SCOPED_TRACE(Text(state));
  EXPECT_FALSE(state.FindBool("editingText").value_or(true));
  EXPECT_FALSE(state.FindBool("dirty").value_or(true));
  ASSERT_EQ(state.FindList("objects")->size(), 1u);
  const base::DictValue& text = *(*state.FindList("objects"))[0].GetIfDict();
  EXPECT_EQ(*text.FindString("text"), "Note");
  // The file holds the text: red ink inside its box, none in the band beside it.
  const std::wstring box = std::to_wstring(static_cast<int>(text.FindDouble("width").value_or(0))) +
                           L"x" +
                           std::to_wstring(static_cast<int>(text.FindDouble("height").value_or(0))) +
                           L"+100+" +
                           std::to_wstring(static_cast<int>(text.FindDouble("y").value_or(0)));
  EXPECT_EQ(Unix(L"convert " + unix_dir_ + L"/typed.png -crop " + box +
                 L" -format '%[fx:maxima.r>0.5]' info:"),
            "1");
  EXPECT_EQ(Unix(L"convert " + unix_dir_ + L"/typed.png -crop 60x60+10+220 -format '%[fx:maxima.r>0.5]' info:"),
            "0");

  // The text alone selected: the presets are text sizes.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+a"));
  ASSERT_NE(editor->FindHitRect(kEditorCommandPresetFirst), nullptr);
  EXPECT_EQ(editor->FindHitRect(kEditorCommandPresetFirst)->name,
            I18nString("browser.screenshot.textSize"));
  ClickButton(kEditorCommandPresetFirst + 2);
  state = ScreenshotEditorState();
  const double scale = editor->annotationScale;
  EXPECT_NEAR((*state.FindList("objects"))[0].GetIfDict()->FindDouble("fontSize").value_or(0),
              44 * scale, 1e-9);
  const double textStroke =
      (*state.FindList("objects"))[0].GetIfDict()->FindDouble("stroke").value_or(0);

  // With a rectangle selected too, the presets are widths and leave the text alone.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key r"));
  Drag(ImageOnScreen(300, 450), ImageOnScreen(500, 560));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+a"));
  EXPECT_EQ(editor->FindHitRect(kEditorCommandPresetFirst)->name,
            I18nString("browser.screenshot.width"));
  ClickButton(kEditorCommandPresetFirst + 3);
  state = ScreenshotEditorState();
  const base::ListValue* objects = state.FindList("objects");
  ASSERT_EQ(objects->size(), 2u);
  EXPECT_NEAR((*objects)[0].GetIfDict()->FindDouble("fontSize").value_or(0), 44 * scale, 1e-9);
  EXPECT_NEAR((*objects)[0].GetIfDict()->FindDouble("stroke").value_or(0), textStroke, 1e-9);
  EXPECT_NEAR((*objects)[1].GetIfDict()->FindDouble("stroke").value_or(0), 16 * scale, 1e-9);
  EditorShot(L"screenshot_editor_styles.png");
  EXPECT_TRUE(CloseScreenshotEditor(true));
}

}  // namespace
}  // namespace ixo_client
