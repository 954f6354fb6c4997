// A real installer: the test installer script is built with makensis against
// the plug-in built here, run under Wine and walked like a person would, with
// clicks and keys through the X server (xdotool). The controls' styles, texts,
// positions and painted colours are read from outside the installer process;
// screenshots of the welcome and progress pages land beside the test program.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_setup_ui_test_support.h"

namespace ixo_setup_ui_test {
namespace {

std::wstring InstallerPath() { return ixo_test::ExeDir() + L"\\ixo_test_installer.exe"; }

std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &ignored);
  return text;
}

RECT RectIn(HWND window, HWND relative_to) {
  RECT r{};
  GetWindowRect(window, &r);
  MapWindowPoints(HWND_DESKTOP, relative_to, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

COLORREF ScreenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  const COLORREF colour = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return colour;
}

// Screen pixel at a point given in `window`'s client coordinates.
COLORREF ClientPixel(HWND window, int x, int y) {
  POINT p{x, y};
  ClientToScreen(window, &p);
  return ScreenPixel(p.x, p.y);
}

// Returns once xdotool has sent the input to the X server.
void Xdotool(const std::wstring& args) { ASSERT_TRUE(ixo_test::RunXdotool(args)) << args; }

std::wstring CentreOf(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  return std::to_wstring((r.left + r.right) / 2) + L" " + std::to_wstring((r.top + r.bottom) / 2);
}

void MoveTo(HWND control) { Xdotool(L"mousemove " + CentreOf(control)); }

void Click(HWND control) {
  // A second click within the double-click time would arrive as a double
  // click: only that time since the last one is waited out.
  static ULONGLONG last_click = 0;
  const ULONGLONG due = last_click + GetDoubleClickTime() + 50;
  if (last_click && GetTickCount64() < due) Sleep(static_cast<DWORD>(due - GetTickCount64()));
  Xdotool(L"mousemove " + CentreOf(control) + L" click 1");
  last_click = GetTickCount64();
}

struct FoundWindow {
  DWORD process;
  HWND window;
};

BOOL CALLBACK MatchInstaller(HWND window, LPARAM param) {
  auto* f = reinterpret_cast<FoundWindow*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == f->process && IsWindowVisible(window) && GetDlgItem(window, 1018)) {
    f->window = window;
    return FALSE;
  }
  return TRUE;
}

HWND InstallerWindow(DWORD process) {
  FoundWindow found{process, nullptr};
  EnumWindows(&MatchInstaller, reinterpret_cast<LPARAM>(&found));
  return found.window;
}

struct TextSearch {
  const std::wstring* text;
  HWND found;
};

BOOL CALLBACK MatchText(HWND window, LPARAM param) {
  auto* s = reinterpret_cast<TextSearch*>(param);
  if (IsWindowVisible(window) && TextOf(window) == *s->text) {
    s->found = window;
    return FALSE;
  }
  return TRUE;
}

// The visible descendant of `root` whose text is `text`.
HWND FindByText(HWND root, const std::wstring& text) {
  TextSearch search{&text, nullptr};
  EnumChildWindows(root, &MatchText, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

BOOL CALLBACK MatchPercent(HWND window, LPARAM param) {
  const std::wstring text = TextOf(window);
  if (IsWindowVisible(window) && !text.empty() && text.back() == L'%') {
    *reinterpret_cast<HWND*>(param) = window;
    return FALSE;
  }
  return TRUE;
}

// The label the progress bar writes its percentage into.
HWND FindPercentLabel(HWND root) {
  HWND found = nullptr;
  EnumChildWindows(root, &MatchPercent, reinterpret_cast<LPARAM>(&found));
  return found;
}

template <typename Condition>
bool WaitFor(Condition condition, DWORD timeout_ms = 20000) {
  const DWORD end = GetTickCount() + timeout_ms;
  while (!condition()) {
    if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
    Sleep(20);
  }
  return true;
}

// Starts ImageMagick's import on the window's screen rectangle; the file is
// checked once the walk is over. With `finish`, returns once import has read
// the screen and written the file.
void Screenshot(HWND window, const wchar_t* name, bool finish = false) {
  RECT r{};
  GetWindowRect(window, &r);
  const std::wstring file = ixo_test::ExeDir() + L"\\" + name;
  DeleteFileW(file.c_str());
  const std::wstring geometry = std::to_wstring(r.right - r.left) + L"x" + std::to_wstring(r.bottom - r.top) +
                                L"+" + std::to_wstring(r.left) + L"+" + std::to_wstring(r.top);
  const std::wstring command = L"/usr/bin/import -window root -crop " + geometry + L" " + UnixPath(file);
  EXPECT_TRUE(finish ? ixo_test::RunUnixShell(command) : StartHostProgram(command)) << name;
}

// Whether a shown window of `root`'s thread, `root` or inside it, still has a part to paint.
bool HasPendingPaint(HWND root) {
  struct Search {
    static BOOL CALLBACK Any(HWND w, LPARAM found) {
      if (!IsWindowVisible(w) || !GetUpdateRect(w, nullptr, FALSE)) return TRUE;
      *reinterpret_cast<bool*>(found) = true;
      return FALSE;
    }
  };
  bool pending = IsWindowVisible(root) && GetUpdateRect(root, nullptr, FALSE);
  if (!pending) EnumChildWindows(root, &Search::Any, reinterpret_cast<LPARAM>(&pending));
  return pending;
}

// Whether `root` is in front and its thread's focus is on a shown control inside it.
bool HoldsFocus(HWND root) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  return GetForegroundWindow() == root && GetGUIThreadInfo(GetWindowThreadProcessId(root, nullptr), &info) &&
         info.hwndFocus && IsChild(root, info.hwndFocus) && IsWindowVisible(info.hwndFocus);
}

#define EXPECT_NEAR_COLOUR(actual, expected) \
  EXPECT_PRED3(Near, actual, expected, 10) << Hex(actual) << " vs " << Hex(expected)

constexpr COLORREF kWindowBackground = RGB(0xF3, 0xF3, 0xF3);
constexpr COLORREF kAccent = RGB(0x2A, 0x86, 0xB5);
constexpr COLORREF kAccentHover = RGB(0x26, 0x7A, 0xA6);
constexpr COLORREF kControlFill = RGB(0xFB, 0xFB, 0xFB);
constexpr COLORREF kSeparator = RGB(0xE2, 0xE2, 0xE2);

// Sets (or with null removes) the user's app appearance value.
void SetAppsUseLightTheme(const DWORD* value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", 0,
                      nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  if (value) {
    RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), sizeof(*value));
  } else {
    RegDeleteValueW(key, L"AppsUseLightTheme");
  }
  RegCloseKey(key);
  // The installer is another process: let the server have the value first.
  RegFlushKey(HKEY_CURRENT_USER);
}

class IxoSetupInstallerTest : public testing::Test {
 protected:
  // Starts the installer and waits for its welcome page.
  void Launch() {
    // Built by makensis in the test run, just before this program starts.
    ASSERT_TRUE(ixo_test::FileExists(InstallerPath())) << "makensis did not build the test installer";
    std::wstring line = L"\"" + InstallerPath() + L"\" /D=" + dir_.Child(L"Ixo");
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process_));
    CloseHandle(process_.hThread);
    ASSERT_TRUE(WaitFor([&] { return (installer_ = InstallerWindow(process_.dwProcessId)) != nullptr; }));
    ASSERT_TRUE(WaitFor([&] { return FindByText(installer_, L"Welcome to Ixo") != nullptr; }));
    ASSERT_TRUE(WaitFor([&] { return !HasPendingPaint(installer_); })) << "the welcome page to be painted";
  }

  void TearDown() override {
    SetAppsUseLightTheme(nullptr);
    if (process_.hProcess) {
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 99);
      CloseHandle(process_.hProcess);
    }
  }

  // Waits for the installer to end and answers its exit code.
  int ExitCode() {
    if (WaitForSingleObject(process_.hProcess, 30000) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<int>(code);
  }

  HWND Item(int id) const { return GetDlgItem(installer_, id); }

  ixo_test::TempDir dir_;
  PROCESS_INFORMATION process_{};
  HWND installer_ = nullptr;
};


TEST_F(IxoSetupInstallerTest, PagesAreThemedAndWalkedToTheEnd) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  // Welcome page: the frame, caption, buttons and footer as laid out.
  RECT client{};
  GetClientRect(installer_, &client);
  EXPECT_EQ(client.right, 600);
  EXPECT_EQ(client.bottom, 420);
  EXPECT_EQ(TextOf(installer_), L"Ixo Setup");
  HWND next = Item(1), cancel = Item(2), footer = Item(1028);
  EXPECT_EQ(TextOf(next), L"Next");
  EXPECT_EQ(TextOf(cancel), L"Cancel");
  EXPECT_EQ(GetWindowLongW(next, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  const RECT cancel_rect = RectIn(cancel, installer_), next_rect = RectIn(next, installer_);
  EXPECT_EQ(cancel_rect.right, 568);
  EXPECT_EQ(cancel_rect.top, 366);
  EXPECT_EQ(cancel_rect.bottom, 398);
  EXPECT_EQ(next_rect.right, cancel_rect.left - 8);
  EXPECT_FALSE(IsWindowVisible(Item(3)));
  EXPECT_EQ(TextOf(footer), L"Ixo browser setup");
  EXPECT_EQ(RectIn(footer, installer_).left, 32);
  EXPECT_EQ(RectIn(footer, installer_).top, 374);
  const RECT page = RectIn(Item(1018), installer_);
  EXPECT_EQ(page.right - page.left, 600);
  EXPECT_EQ(page.bottom - page.top, 344);
  HWND title = FindByText(installer_, L"Welcome to Ixo");
  EXPECT_EQ(RectIn(title, installer_).left, 32);
  EXPECT_EQ(RectIn(title, installer_).top, 96);
  // Painted in the light palette: background, divider, primary and secondary buttons.
  EXPECT_NEAR_COLOUR(ClientPixel(installer_, 300, 190), kWindowBackground);
  EXPECT_NEAR_COLOUR(ClientPixel(installer_, 300, 344), kSeparator);
  EXPECT_NEAR_COLOUR(ClientPixel(installer_, next_rect.left + 6, 382), kAccent);
  EXPECT_NEAR_COLOUR(ClientPixel(installer_, cancel_rect.left + 6, 382), kControlFill);
  Screenshot(installer_, L"setup_ui_welcome.png");

  // The pointer over Next turns it to the hover colour; a click moves on.
  MoveTo(next);
  EXPECT_TRUE(WaitFor([&] { return Near(ClientPixel(installer_, next_rect.left + 6, 382), kAccentHover, 10); }, 3000));
  Click(next);
  ASSERT_TRUE(WaitFor([&] { return FindByText(installer_, L"Options") != nullptr; }));
  HWND back = Item(3);
  EXPECT_TRUE(IsWindowVisible(back));
  EXPECT_EQ(TextOf(back), L"Back");
  EXPECT_EQ(TextOf(next), L"Install");
  EXPECT_EQ(RectIn(back, installer_).left, 256);

  // The restyled nsDialogs toggle: off, then on after a click.
  HWND label = FindByText(installer_, L"Start Ixo when Windows starts");
  ASSERT_NE(label, nullptr);
  HWND dialog = GetParent(label);
  HWND toggle = nullptr;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    const RECT r = RectIn(c, installer_);
    if (r.left == 32 && r.top == 80) toggle = c;
  }
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(GetWindowLongW(toggle, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  const RECT toggle_rect = RectIn(toggle, installer_);
  // Between the two knob positions: the resting track when off, accent when on.
  const int track_x = toggle_rect.left + 20, track_y = toggle_rect.top + 12;
  EXPECT_NEAR_COLOUR(ClientPixel(installer_, track_x, track_y), kWindowBackground);
  Click(toggle);
  EXPECT_TRUE(WaitFor([&] {
    return Near(ClientPixel(installer_, track_x, track_y), kAccent, 10) ||
           Near(ClientPixel(installer_, track_x, track_y), kAccentHover, 10);
  }, 3000)) << Hex(ClientPixel(installer_, track_x, track_y));

  // Back returns to the welcome page; Return (the default button) comes back.
  Click(back);
  ASSERT_TRUE(WaitFor([&] { return FindByText(installer_, L"Welcome to Ixo") != nullptr; }));
  EXPECT_FALSE(IsWindowVisible(Item(3)));
  // Return goes to the installer once it is in front with the focus on a shown control of it.
  ASSERT_TRUE(WaitFor([&] { return HoldsFocus(installer_); })) << "the focus on a shown control of the installer";
  Xdotool(L"key Return");
  ASSERT_TRUE(WaitFor([&] { return FindByText(installer_, L"Options") != nullptr; }));

  // Installing: the bar moves and its label follows; the progress page is shot midway.
  Click(Item(1));
  ASSERT_TRUE(WaitFor([&] { return FindByText(installer_, L"Installing Ixo") != nullptr; }));
  HWND percent = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (percent = FindPercentLabel(installer_)) != nullptr; }));
  HWND bar = GetDlgItem(GetParent(percent), 1004);
  ASSERT_NE(bar, nullptr);
  std::set<std::wstring> seen;
  bool shot = false;
  ASSERT_TRUE(WaitFor([&] {
    const std::wstring text = TextOf(percent);
    if (text != L"0%" && text != L"100%") seen.insert(text);
    if (!shot && seen.size() >= 3) {
      const RECT r = RectIn(bar, installer_);
      EXPECT_EQ(r.left, 32);
      EXPECT_EQ(r.top, 120);
      EXPECT_EQ(r.right - r.left, 536);
      EXPECT_NEAR_COLOUR(ClientPixel(installer_, r.left + 3, r.top + 4), kAccent);
      EXPECT_NEAR_COLOUR(ClientPixel(installer_, r.right - 3, r.top + 4), RGB(0xD6, 0xD6, 0xD6));
      Screenshot(installer_, L"setup_ui_progress.png");
      shot = true;
    }
    return text == L"100%" && IsWindowEnabled(Item(1));
  }, 40000));
  EXPECT_GE(seen.size(), 3u);
  EXPECT_TRUE(WaitFor([&] { return Near(ClientPixel(installer_, 560, 124), kAccent, 10); }, 3000));
  Click(Item(1));
  ASSERT_TRUE(WaitFor([&] { return FindByText(installer_, L"Ixo is ready") != nullptr; }));
  EXPECT_TRUE(shot);
  for (const wchar_t* name : {L"setup_ui_welcome.png", L"setup_ui_progress.png"}) {
    EXPECT_TRUE(WaitFor([&] { return ixo_test::FileExists(ixo_test::ExeDir() + L"\\" + name); }, 10000)) << name;
  }

  // Finish: one button, no Cancel; the installer ends with exit code 0.
  EXPECT_FALSE(IsWindowVisible(Item(2)));
  EXPECT_EQ(TextOf(Item(1)), L"Finish");
  EXPECT_EQ(RectIn(Item(1), installer_).right, 568);
  Click(Item(1));
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(ixo_test::ReadFileBytes(dir_.Child(L"Ixo\\ixo-options.txt")), "toggle=1\r\ncheck=1\r\n");
}

TEST_F(IxoSetupInstallerTest, CancelOnTheWelcomePageInstallsNothing) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  Click(Item(2));
  EXPECT_EQ(ExitCode(), 1);  // NSIS: cancelled by the user
  EXPECT_FALSE(ixo_test::FileExists(dir_.Child(L"Ixo\\ixo-options.txt")));
}

TEST_F(IxoSetupInstallerTest, DarkAppearanceThemesThePages) {
  const DWORD dark = 0;
  SetAppsUseLightTheme(&dark);
  ASSERT_NO_FATAL_FAILURE(Launch());
  const RECT next = RectIn(Item(1), installer_), cancel = RectIn(Item(2), installer_);
  EXPECT_NEAR_COLOUR(ClientPixel(installer_, 300, 190), RGB(0x20, 0x20, 0x20));
  EXPECT_NEAR_COLOUR(ClientPixel(installer_, 300, 344), RGB(0x2F, 0x2F, 0x2F));
  EXPECT_NEAR_COLOUR(ClientPixel(installer_, next.left + 6, 382), RGB(0x5F, 0xB3, 0xDE));
  EXPECT_NEAR_COLOUR(ClientPixel(installer_, cancel.left + 6, 382), RGB(0x33, 0x33, 0x33));
  EXPECT_NEAR_COLOUR(ClientPixel(installer_, 300, 300), RGB(0x2B, 0x2B, 0x2B));  // the card
  Screenshot(installer_, L"setup_ui_welcome_dark.png", true);
  EXPECT_TRUE(ixo_test::FileExists(ixo_test::ExeDir() + L"\\setup_ui_welcome_dark.png"));
  Click(Item(2));
  EXPECT_EQ(ExitCode(), 1);
}

}  // namespace
}  // namespace ixo_setup_ui_test
