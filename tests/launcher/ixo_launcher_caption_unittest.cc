// The window controls of the browser as a user starts it: the product's own
// Ixo.exe over the stand-in engine, a fresh profile past the first run, the
// pointer moved by real input and the result read from the X server's picture.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_launcher_harness.h"

namespace ixo_launcher_test {
namespace {

constexpr COLORREF kCloseRed = RGB(196, 43, 28);

// The browser started as tools/run.sh starts it, in a user-data directory of
// its own whose preferences skip the first run and choose `layout`.
class RunningBrowser {
 public:
  explicit RunningBrowser(const char* layout) {
    const std::wstring data = dir_.Child(L"ud");
    CreateDirectoryW(data.c_str(), nullptr);
    ixo_test::WriteFileBytes(data + L"\\IxoPreferences.json",
                             std::string(R"({"schema":1,"skipOnboarding":true,"layoutMode":")") +
                                 layout + "\"}");
    const std::wstring exe = ProductDir() + L"\\Ixo.exe";
    ixo_test::ScopedEnv env;
    env.Set(L"IXO_ENGINE_FRAMEWORK", L"1");
    std::wstring command = L"\"" + exe + L"\" \"--user-data-dir=" + data + L"\"";
    STARTUPINFOW startup{sizeof(startup)};
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process_)) {
      ADD_FAILURE() << "cannot start Ixo.exe, error " << GetLastError();
    }
  }
  ~RunningBrowser() {
    if (!process_.hProcess) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.hProcess, 1);
      WaitForSingleObject(process_.hProcess, 5000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }

  // The visible shell window of this process, once it shows.
  HWND WaitForShell() {
    for (int i = 0; i < 600 && process_.hProcess; ++i) {
      search_ = nullptr;
      EnumWindows(&RunningBrowser::Match, reinterpret_cast<LPARAM>(this));
      if (search_) return search_;
      if (WaitForSingleObject(process_.hProcess, 50) == WAIT_OBJECT_0) break;
    }
    return nullptr;
  }
  // Until the browser's thread waits for input with none left to handle.
  bool WaitUntilIdle() {
    return process_.hProcess && WaitForInputIdle(process_.hProcess, 15000) == 0;
  }
  bool WaitForExit(DWORD ms) {
    return process_.hProcess && WaitForSingleObject(process_.hProcess, ms) == WAIT_OBJECT_0;
  }
  // The lower-cased file names of the modules loaded in the process now.
  std::vector<std::wstring> Modules() const {
    std::vector<std::wstring> names;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process_.dwProcessId);
    if (snapshot == INVALID_HANDLE_VALUE) return names;
    MODULEENTRY32W entry{sizeof(entry)};
    for (BOOL more = Module32FirstW(snapshot, &entry); more; more = Module32NextW(snapshot, &entry)) {
      std::wstring name = entry.szModule;
      std::transform(name.begin(), name.end(), name.begin(),
                     [](wchar_t ch) { return static_cast<wchar_t>(std::towlower(ch)); });
      names.push_back(name);
    }
    CloseHandle(snapshot);
    return names;
  }

 private:
  static BOOL CALLBACK Match(HWND window, LPARAM param) {
    auto* self = reinterpret_cast<RunningBrowser*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    wchar_t cls[64] = {};
    GetClassNameW(window, cls, 64);
    if (pid == self->process_.dwProcessId && wcscmp(cls, L"IxoClientShell") == 0 &&
        IsWindowVisible(window)) {
      self->search_ = window;
      return FALSE;
    }
    return TRUE;
  }

  ixo_test::TempDir dir_;
  PROCESS_INFORMATION process_{};
  HWND search_ = nullptr;
};

bool Move(int x, int y) {
  return ixo_test::RunXdotool(L"mousemove " + std::to_wstring(x) + L" " + std::to_wstring(y));
}

// The pointer moved to (x, y) and Wine has taken the motion from the X server.
void MoveAndArrive(int x, int y) {
  ASSERT_TRUE(Move(x, y));
  POINT at{};
  const ULONGLONG until = GetTickCount64() + 15000;
  while (GetCursorPos(&at) && (at.x != x || at.y != y) && GetTickCount64() < until) Sleep(20);
  ASSERT_TRUE(at.x == x && at.y == y) << "waited 15000 ms for the pointer to reach " << x << ","
                                      << y << "; it is at " << at.x << "," << at.y;
}


// A hand's approach: from (x, from_y) up to (x, to_y) in small steps.
void MoveUp(int x, int from_y, int to_y) {
  for (int y = from_y; y > to_y; y -= 6) Move(x, y);
  Move(x, to_y);
}

// What the X server shows in `area` (screen coordinates): saved as a PNG
// next to the tests for a person to look at, read back from a PPM copy.
class XPicture {
 public:
  bool Take(const RECT& area, const std::wstring& name) {
    area_ = area;
    const std::wstring crop = std::to_wstring(area.right - area.left) + L"x" +
                              std::to_wstring(area.bottom - area.top) + L"+" +
                              std::to_wstring(area.left) + L"+" + std::to_wstring(area.top);
    const std::wstring ppm = L"/tmp/ixo-caption-" + ixo_test::ProcessTag() + L".ppm";
    const std::wstring png = UnixPath(ixo_test::ExeDir() + L"\\" + name + L".png");
    if (!ixo_test::RunUnixShell(L"/usr/bin/import -window root -crop " + crop +
                                L" +repage -depth 8 ppm:" + ppm + L" && /usr/bin/convert " + ppm + L" " +
                                png)) {
      return false;
    }
    std::wstring windows_ppm = L"Z:" + ppm;
    for (wchar_t& c : windows_ppm) {
      if (c == L'/') c = L'\\';
    }
    std::string bytes;
    if (!ixo_test::TryReadFile(windows_ppm, &bytes)) return false;
    DeleteFileW(windows_ppm.c_str());
    int w = 0, h = 0, max = 0, used = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255) {
      return false;
    }
    width_ = w;
    height_ = h;
    pixels_ = bytes.substr(used + 1);
    return pixels_.size() >= static_cast<size_t>(w) * h * 3;
  }
  // The pixel at screen point (x, y); CLR_INVALID outside the picture.
  COLORREF At(int x, int y) const {
    const int px = x - area_.left, py = y - area_.top;
    if (px < 0 || py < 0 || px >= width_ || py >= height_) return CLR_INVALID;
    const size_t i = (static_cast<size_t>(py) * width_ + px) * 3;
    return RGB(static_cast<unsigned char>(pixels_[i]), static_cast<unsigned char>(pixels_[i + 1]),
               static_cast<unsigned char>(pixels_[i + 2]));
  }

 private:
  RECT area_{};
  int width_ = 0, height_ = 0;
  std::string pixels_;
};

std::string Hex(COLORREF c) {
  char text[16];
  std::snprintf(text, sizeof(text), "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

template <typename Done>
bool WaitFor(Done done, int ms) {
  for (int waited = 0; !done(); waited += 20) {
    if (waited >= ms) return false;
    Sleep(20);
  }
  return true;
}

// Moved away from the screen's corner (so a control drawn at its client
// coordinates on the screen cannot pass for one on the window), the way a
// program moves a window.
void PlaceAwayFromCorner(HWND shell, RunningBrowser& browser) {
  ShowWindow(shell, SW_RESTORE);
  SetWindowPos(shell, nullptr, 120, 150, 1000, 560, SWP_NOZORDER | SWP_NOACTIVATE);
  // Wine's desktop routes the pointer by the windows' own places; the
  // browser then has the move to handle.
  RECT now{};
  EXPECT_TRUE(WaitFor(
      [&] {
        return !IsIconic(shell) && GetWindowRect(shell, &now) && now.left == 120 &&
               now.top == 150 && now.right == 1120 && now.bottom == 710;
      },
      15000))
      << "the window stayed at " << now.left << "," << now.top << " " << now.right << "," << now.bottom;
  EXPECT_TRUE(browser.WaitUntilIdle()) << "the browser never came to rest after the move";
}

bool NewTabPageShown(HWND shell) {
  HWND page = FindWindowExW(shell, nullptr, L"IxoNewTabPage", nullptr);
  return page && IsWindowVisible(page);
}

struct CaptionCase {
  const char* layout;
  // Height of the caption buttons at the window's top right corner.
  int button_height;
  // Where the pointer comes to rest on a button: the window's top edge for
  // the performance island (which slides in there), else the button's middle.
  bool at_top_edge;
};

class Caption {
 public:
  Caption(HWND shell, const CaptionCase& c) : shell_(shell), case_(c) {}
  // The button `index` from the right (0 close, 1 maximise, 2 minimise) on
  // the screen, from the window's client area as it is now.
  RECT Button(int index) const {
    RECT client{};
    GetClientRect(shell_, &client);
    MapWindowPoints(shell_, nullptr, reinterpret_cast<POINT*>(&client), 2);
    const int w = 46;
    const int right = client.right - index * w;
    return RECT{right - w, client.top, right, client.top + case_.button_height};
  }
  // Where the pointer comes to rest on the button `index`.
  POINT RestingPoint(int index) const {
    const RECT b = Button(index);
    return POINT{(b.left + b.right) / 2, case_.at_top_edge ? b.top : (b.top + b.bottom) / 2};
  }
  // From the page below up to the button, as a hand moves; returns once the
  // pointer rests there, the performance island slid in under it.
  void Approach(int index) const {
    const POINT at = RestingPoint(index);
    MoveUp(at.x, Button(index).top + 260, at.y + 1);
    ASSERT_NO_FATAL_FAILURE(MoveAndArrive(at.x, at.y));
    if (!case_.at_top_edge) return;
    const RECT button = Button(index);
    const ULONGLONG until = GetTickCount64() + 15000;
    auto slid_in = [&] {
      HWND island = FindWindowExW(shell_, nullptr, L"IxoCaptionIsland", nullptr);
      RECT now{};
      return island && IsWindowVisible(island) && GetWindowRect(island, &now) &&
             now.bottom > (button.top + button.bottom) / 2;
    };
    while (!slid_in() && GetTickCount64() < until) Sleep(20);
    ASSERT_TRUE(slid_in()) << "waited 15000 ms for the caption island to slide in";
  }
  // The hovered close button as the X server shows it, red away from its
  // glyph down to its bottom; waits for the window to show that (it may
  // first slide the island in), then checks the picture it last took.
  void ExpectCloseRed(const std::wstring& name) const {
    const RECT close = Button(0);
    ASSERT_TRUE(close.left > 200 && close.top >= 150) << close.left << "," << close.top;
    const RECT area{close.left - 150, close.top, close.right + 10, close.top + 60};
    const POINT points[] = {{close.left + 4, close.top + 4}, {close.left + 4, close.bottom - 6}};
    XPicture shot;
    const auto red = [&] {
      if (!shot.Take(area, name)) return false;
      for (const POINT& p : points) {
        if (shot.At(p.x, p.y) != kCloseRed) return false;
      }
      return true;
    };
    const ULONGLONG until = GetTickCount64() + 5000;
    while (!red() && GetTickCount64() < until) Sleep(100);
    ASSERT_TRUE(shot.Take(area, name));
    for (const POINT& p : points) {
      EXPECT_EQ(Hex(shot.At(p.x, p.y)), Hex(kCloseRed)) << "at " << p.x << "," << p.y;
    }
  }

 private:
  HWND shell_;
  CaptionCase case_;
};

// The browser's window once it shows, placed away from the corner, with a
// new tab opened by a click on the page and ctrl+t: its page window covers
// the page area up to the window's top edge in the performance layout.
void ShowWithNewTab(RunningBrowser& browser, const CaptionCase& c, HWND* shown) {
  HWND shell = browser.WaitForShell();
  ASSERT_NE(shell, nullptr) << "Ixo showed no browser window";
  PlaceAwayFromCorner(shell, browser);
  *shown = shell;
  const RECT page = Caption(shell, c).Button(0);
  Move(page.left - 300, page.top + 300);
  ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
  // The keys go to the window the click brought to the front.
  ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == shell; }, 10000))
      << "the click did not bring the browser to the front";
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+t"));
  ASSERT_TRUE(WaitFor([&] { return NewTabPageShown(shell); }, 10000))
      << "ctrl+t showed no new-tab page";
  EXPECT_TRUE(browser.WaitUntilIdle()) << "the browser never came to rest after the new tab";
}

// The caption buttons of each layout, hovered and clicked by real input on the
// window a user started: the hovered close button is red on the window as the
// X server shows it, minimise and maximise act, and close ends the browser.
// In the performance layout the buttons slide in on an island at the top
// right when the pointer reaches the window's top edge there.
TEST(IxoLauncherCaptionTest, CaptionButtonsShowOnTheWindowAndAct) {
  const CaptionCase cases[] = {
      {"performance", 36, true},
      {"balanced", 44, false},
      {"comfortable", 40, false},
  };
  for (const CaptionCase& c : cases) {
    SCOPED_TRACE(c.layout);
    RunningBrowser browser(c.layout);
    HWND shell = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowWithNewTab(browser, c, &shell));
    Caption caption(shell, c);

    caption.Approach(0);
    ASSERT_NO_FATAL_FAILURE(
        caption.ExpectCloseRed(std::wstring(L"launcher_caption_close_hover_") + Wide(c.layout)));

    caption.Approach(2);
    ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
    EXPECT_TRUE(WaitFor([&] { return IsIconic(shell) != FALSE; }, 5000))
        << "the minimise button did not minimise the window";
    PlaceAwayFromCorner(shell, browser);
    ASSERT_NO_FATAL_FAILURE(MoveAndArrive(caption.Button(0).left - 300, caption.Button(0).top + 300));

    caption.Approach(1);
    ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
    EXPECT_TRUE(WaitFor([&] { return IsZoomed(shell) != FALSE; }, 5000))
        << "the maximise button did not maximise the window";
    PlaceAwayFromCorner(shell, browser);
    ASSERT_NO_FATAL_FAILURE(MoveAndArrive(caption.Button(0).left - 300, caption.Button(0).top + 300));

    caption.Approach(0);
    ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
    EXPECT_TRUE(browser.WaitForExit(20000)) << "the close button did not close the window";
  }
}

// A hand that flicks the pointer from the page straight to the performance
// island's sliver at the top edge: the island slides in under a pointer that
// moves no more, and the close button it rests on shows red all the same.
TEST(IxoLauncherCaptionTest, TheIslandLightsTheButtonAPointerJumpedTo) {
  const CaptionCase performance{"performance", 36, true};
  RunningBrowser browser(performance.layout);
  HWND shell = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowWithNewTab(browser, performance, &shell));
  Caption caption(shell, performance);
  const POINT at = caption.RestingPoint(0);
  ASSERT_NO_FATAL_FAILURE(MoveAndArrive(at.x, at.y + 260));
  Move(at.x, at.y);
  ASSERT_NO_FATAL_FAILURE(caption.ExpectCloseRed(L"launcher_caption_close_jump_performance"));
}

// The browser as a user starts it, shown and a tab opened in it by real
// input, has never loaded the common controls library: its attach registers
// every control class and would stand before the first window at every start.
TEST(IxoLauncherStartupLibrariesTest, TheWindowShowsAndOpensATabWithoutTheCommonControls) {
  const CaptionCase c{"balanced", 44, false};
  RunningBrowser browser(c.layout);
  HWND shell = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowWithNewTab(browser, c, &shell));
  const std::vector<std::wstring> modules = browser.Modules();
  const auto loaded = [&](const wchar_t* name) {
    return std::find(modules.begin(), modules.end(), name) != modules.end();
  };
  std::wstring listed;
  for (const std::wstring& name : modules) listed += name + L" ";
  // The reading itself is sound: the client and the display driver are there.
  ASSERT_TRUE(loaded(L"ixo_client.dll")) << listed;
  ASSERT_TRUE(loaded(L"user32.dll")) << listed;
  EXPECT_FALSE(loaded(L"comctl32.dll")) << listed;
}

}  // namespace
}  // namespace ixo_launcher_test
