// The whole program on a fresh user-data directory: the coordinator opens
// the first-run window at the gate; real clicks take it through Guest mode,
// after which the browser window opens and the preferences hold the choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"

namespace ixo_client {
namespace {

using ixo_test::ReadIfThere;

// Starts the installed program on a user-data directory over the stand-in
// engine, whose control and event files are in `dir`, with `args` after the
// switches. A later start on the same directory hands its links over.
bool StartIxo(const ixo_test::TempDir& dir, const std::wstring& user_data,
              PROCESS_INFORMATION* process, const std::wstring& args = std::wstring()) {
  const std::wstring exe = ixo_test::ExeDir() + L"\\..\\..\\Ixo\\Ixo.exe";
  if (!ixo_test::FileExists(exe)) return false;
  if (!ixo_test::FileExists(user_data)) {
    ixo_test::WriteFileBytes(dir.Child(L"control.jsonl"), "");
    if (!CreateDirectoryW(user_data.c_str(), nullptr)) return false;
  }
  ixo_test::ScopedEnv env;
  env.Set(L"IXO_ENGINE_FRAMEWORK", L"1");
  env.Set(L"IXO_ENGINE_CONTROL", dir.Child(L"control.jsonl"));
  env.Set(L"IXO_ENGINE_EVENTS", dir.Child(L"events.jsonl"));
  std::wstring command = L"\"" + exe + L"\" --user-data-dir=\"" + user_data + L"\" --log-level=0";
  if (!args.empty()) command += L" " + args;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  return CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, process) != FALSE;
}

// The first-run window once it shows, else null after 30 s.
HWND WaitForFirstRunWindow() {
  HWND window = nullptr;
  for (int waited = 0; waited < 30000; waited += 100) {
    window = FindWindowW(L"IxoOnboardingWindow", nullptr);
    if (window && IsWindowVisible(window)) return window;
    Sleep(100);
  }
  return nullptr;
}

DWORD WaitForExit(PROCESS_INFORMATION* process, DWORD ms) {
  const DWORD waited = WaitForSingleObject(process->hProcess, ms);
  if (waited != WAIT_OBJECT_0) TerminateProcess(process->hProcess, 1);
  CloseHandle(process->hThread);
  CloseHandle(process->hProcess);
  return waited;
}

bool WaitFor(const std::function<bool()>& done, int ms) {
  for (int waited = 0; waited < ms; waited += 100) {
    if (done()) return true;
    Sleep(100);
  }
  return done();
}

// Where a design point of the first-run window is on the screen: the page is
// 640 x 800 design pixels under a 32-pixel caption, fitted to the client.
POINT DesignToScreen(HWND window, int x, int y) {
  RECT client{};
  GetClientRect(window, &client);
  const int caption = 32;
  const int dpi = (client.bottom - caption) * 96 / 800;
  POINT point{MulDiv(x, dpi, 96), caption + MulDiv(y, dpi, 96)};
  ClientToScreen(window, &point);
  return point;
}

// Whether `window` (of another process) is shown with nothing left to paint.
bool Painted(HWND window) { return IsWindowVisible(window) && !ixo_test::HasPendingPaint(window); }

// Clicks a design point and returns once the program has handled the click:
// the window has changed on the screen (or closed) and is painted again.
bool ClickDesign(HWND window, int x, int y) {
  const POINT p = DesignToScreen(window, x, y);
  RECT rect{};
  GetWindowRect(window, &rect);
  const std::vector<uint32_t> before = ixo_test::ScreenAreaPixels(rect);
  const bool sent = ixo_test::RunXdotool(L"mousemove " + std::to_wstring(p.x) + L" " +
                                         std::to_wstring(p.y) + L" click 1");
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(window) || ixo_test::ScreenAreaPixels(rect) != before; }, 15000))
      << "the window to change after the click at " << x << "," << y;
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(window) || Painted(window); }, 15000))
      << "the window to be painted after the click at " << x << "," << y;
  return sent;
}

void Shot(HWND window, const std::wstring& name) {
  RECT rect{};
  GetWindowRect(window, &rect);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(rect, ixo_test::ExeDir() + L"\\" + name + L".png"));
}

TEST(IxoOnboardingGateTest, AFreshUserDataDirectoryShowsTheFirstRunWindowAndGuestOpensTheBrowser) {
  ixo_test::TempDir dir;
  const std::wstring control = dir.Child(L"control.jsonl");
  const std::wstring events = dir.Child(L"events.jsonl");
  const std::wstring user_data = dir.Child(L"ud");
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(StartIxo(dir, user_data, &process)) << GetLastError();
  HWND window = WaitForFirstRunWindow();
  const bool shown = window != nullptr;
  bool browser = false;
  std::string prefs;
  if (shown) {
    EXPECT_TRUE(WaitFor([&] { return Painted(window); }, 15000)) << "the first-run window to be painted";
    EXPECT_EQ(ReadIfThere(events).find("\"windowCreated\""), std::string::npos)
        << "no browser window behind the gate";
    Shot(window, L"gate-login");
    EXPECT_TRUE(ClickDesign(window, 320, 698));  // Continue as guest
    Shot(window, L"gate-guest-privacy");
    EXPECT_TRUE(ClickDesign(window, 112, 508));  // the legal checkbox
    EXPECT_TRUE(ClickDesign(window, 320, 684));  // Begin
    browser = WaitFor([&] { return ReadIfThere(events).find("\"windowCreated\"") != std::string::npos; },
                      30000);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(window); }, 5000)) << "the first-run window stays";
    HWND shell = nullptr;
    EXPECT_TRUE(WaitFor(
        [&] {
          DWORD owner = 0;
          shell = GetForegroundWindow();
          GetWindowThreadProcessId(shell, &owner);
          return shell && owner == process.dwProcessId && Painted(shell);
        },
        15000))
        << "the browser window in front and painted";
    if (shell) Shot(shell, L"gate-browser");
    // The choices are saved a moment after they are made: read once all three are in the file.
    EXPECT_TRUE(WaitFor(
        [&] {
          prefs = ReadIfThere(user_data + L"\\IxoPreferences.json");
          for (const char* key : {"\"guestModeEnabled\":", "\"layoutMode\":", "\"openNewTabPageOnCmdT\":"}) {
            if (prefs.find(key) == std::string::npos) return false;
          }
          return true;
        },
        15000))
        << "the first-run choices in the preferences file";
    ixo_test::WriteFileBytes(control, "{\"cmd\":\"closeWindow\",\"window\":1}\n");
  }
  const DWORD waited = WaitForExit(&process, 30000);
  const std::string log = ReadIfThere(user_data + L"\\chrome_debug.log");
  ASSERT_TRUE(shown) << "no first-run window\n" << log;
  EXPECT_NE(log.find("[IxoClient] access: login required"), std::string::npos) << log;
  ASSERT_TRUE(browser) << "Guest mode opened no browser window\n" << log;
  EXPECT_NE(log.find("[IxoClient] access granted: guest"), std::string::npos) << log;
  EXPECT_NE(prefs.find("\"guestModeEnabled\":true"), std::string::npos) << prefs;
  EXPECT_NE(prefs.find("\"layoutMode\":\"comfortable\""), std::string::npos) << prefs;
  EXPECT_NE(prefs.find("\"openNewTabPageOnCmdT\":false"), std::string::npos) << prefs;
  EXPECT_EQ(waited, WAIT_OBJECT_0) << "Ixo did not end after its last window closed";
}

// The line of the session file for the engine window holding `url`; "" when
// none does.
std::string SessionLineWith(const std::wstring& user_data, const std::string& url) {
  const std::string session = ReadIfThere(user_data + L"\\StandInSession.jsonl");
  const size_t at = session.find("\"" + url + "\"");
  if (at == std::string::npos) return std::string();
  const size_t newline = session.rfind('\n', at);
  const size_t begin = newline == std::string::npos ? 0 : newline + 1;
  const size_t end = session.find('\n', at);
  return session.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Links given to the very first start, and one a later start hands over while
// the first-run window is up, wait behind it: none has a window to open in.
// Once the person passes the first-run window, they open in order as tabs of
// the first browser window; the one that would run script never does.
TEST(IxoOnboardingGateTest, LinksGivenAtTheFirstRunOpenInTheFirstWindowOnceItIsPassed) {
  ixo_test::TempDir dir;
  const std::wstring events = dir.Child(L"events.jsonl");
  const std::wstring user_data = dir.Child(L"ud");
  const auto log = [&] { return ReadIfThere(user_data + L"\\chrome_debug.log"); };
  const std::vector<std::string> links = {"https://first-run.example/one",
                                          "https://first-run.example/two",
                                          "https://first-run.example/later"};
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(StartIxo(dir, user_data, &process,
                       L"https://first-run.example/one javascript:alert(1) "
                       L"https://first-run.example/two"))
      << GetLastError();
  HWND window = WaitForFirstRunWindow();
  const bool shown = window != nullptr;
  std::string held;
  if (shown) {
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] {
          return ReadIfThere(events).find(
                     R"("event":"externalLinks","count":3,"handled":true,"coldStart":true)") !=
                 std::string::npos;
        },
        "the first start's links to reach the client"));
    const size_t log_before = log().size();
    PROCESS_INFORMATION later{};
    const bool started = StartIxo(dir, user_data, &later, L"https://first-run.example/later");
    EXPECT_TRUE(started) << GetLastError();
    if (started) {
      EXPECT_EQ(WaitForExit(&later, ixo_test::kStateWaitMs), static_cast<DWORD>(WAIT_OBJECT_0))
          << "the later start ran on instead of handing over";
    }
    // The drain decides on all three: it opens them, or holds them for the grant.
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] {
          const std::string text = log();
          const std::string since = text.substr(std::min(log_before, text.size()));
          return since.find("[ExternalLinks] 3 link(s) wait for access") != std::string::npos ||
                 since.find("[ExternalLinks] opening") != std::string::npos;
        },
        "the drain to take the later start's link"));
    EXPECT_EQ(ReadIfThere(events).find("\"windowCreated\""), std::string::npos)
        << "no browser window behind the gate";
    EXPECT_TRUE(WaitFor([&] { return Painted(window); }, 15000)) << "the first-run window to be painted";
    EXPECT_TRUE(ClickDesign(window, 320, 698));  // Continue as guest
    EXPECT_TRUE(ClickDesign(window, 112, 508));  // the legal checkbox
    EXPECT_TRUE(ClickDesign(window, 320, 684));  // Begin
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] {
          held = SessionLineWith(user_data, links.back());
          for (const std::string& link : links) {
            if (held.find("\"" + link + "\"") == std::string::npos) return false;
          }
          return true;
        },
        "every link as a tab of the browser window", 30000))
        << ReadIfThere(user_data + L"\\StandInSession.jsonl");
    HWND shell = GetForegroundWindow();
    if (shell && WaitFor([&] { return Painted(shell); }, 15000)) Shot(shell, L"gate-links-browser");
    ixo_test::WriteFileBytes(dir.Child(L"control.jsonl"), "{\"cmd\":\"quit\"}\n");
  }
  const DWORD waited = WaitForExit(&process, 30000);
  const std::string text = log();
  ASSERT_TRUE(shown) << "no first-run window\n" << text;
  EXPECT_NE(text.find("[IxoClient] access granted: guest"), std::string::npos) << text;
  // In arrival order, in the first window the engine made.
  size_t at = 0;
  for (const std::string& link : links) {
    const size_t found = held.find("\"" + link + "\"");
    EXPECT_NE(found, std::string::npos) << link << " is not open\n" << text;
    if (found == std::string::npos) continue;
    EXPECT_GT(found, at) << link << " is out of order: " << held;
    at = found;
  }
  const std::string created = ReadIfThere(events);
  const std::string made = R"("event":"windowCreated","window":)";
  const size_t first = created.find(made);
  ASSERT_NE(first, std::string::npos);
  const size_t id_at = first + made.size();
  const std::string first_id = created.substr(id_at, created.find(',', id_at) - id_at);
  EXPECT_EQ(held.rfind("{\"window\":" + first_id + ",", 0), 0u)
      << "the links are not in the first window (" << first_id << "): " << held;
  EXPECT_EQ(ReadIfThere(user_data + L"\\StandInSession.jsonl").find("javascript"),
            std::string::npos)
      << "the script link reached the engine";
  EXPECT_EQ(waited, static_cast<DWORD>(WAIT_OBJECT_0)) << "Ixo did not end when asked to quit";
}

TEST(IxoOnboardingGateTest, ClosingTheFirstRunWindowAtTheGateEndsTheProgram) {
  ixo_test::TempDir dir;
  const std::wstring user_data = dir.Child(L"ud");
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(StartIxo(dir, user_data, &process)) << GetLastError();
  HWND window = WaitForFirstRunWindow();
  const bool shown = window != nullptr;
  if (shown) {
    // The caption's close button, at the right end of the caption band.
    POINT close{23, 16};
    RECT client{};
    GetClientRect(window, &client);
    close.x = client.right - 23;
    ClientToScreen(window, &close);
    EXPECT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(close.x) + L" " +
                                     std::to_wstring(close.y) + L" click 1"));
  }
  const DWORD waited = WaitForExit(&process, 20000);
  const std::string log = ReadIfThere(user_data + L"\\chrome_debug.log");
  ASSERT_TRUE(shown) << log;
  EXPECT_EQ(waited, WAIT_OBJECT_0) << "the program kept running without a window\n" << log;
  EXPECT_NE(log.find("[IxoClient] onboarding closed behind the gate; quitting"), std::string::npos)
      << log;
}

}  // namespace
}  // namespace ixo_client
