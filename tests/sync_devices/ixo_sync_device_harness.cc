#include "ixo_sync_device_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_sqlite_tool.h"
#include "common/ixo_test_wait.h"
#include "ixo_account_test_support.h"
#include "ixo_control_websocket.h"
#include "ixo_sync_test_server.h"
#include "ixo_text_conversion.h"

namespace ixo_sync_devices_test {
namespace {

// The first-run window's page is 640 x 800 design pixels under a 32-pixel
// caption, fitted to the client area.
POINT DesignPoint(HWND window, int x, int y) {
  RECT client{};
  GetClientRect(window, &client);
  const int caption = 32;
  const int dpi = (client.bottom - caption) * 96 / 800;
  return POINT{MulDiv(x, dpi, 96), caption + MulDiv(y, dpi, 96)};
}

struct FindData {
  DWORD process;
  const wchar_t* window_class;
  HWND found;
};

BOOL CALLBACK FindProc(HWND window, LPARAM param) {
  auto* data = reinterpret_cast<FindData*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != data->process || !IsWindowVisible(window)) return TRUE;
  wchar_t name[128] = {};
  GetClassNameW(window, name, 128);
  if (wcscmp(name, data->window_class) != 0) return TRUE;
  data->found = window;
  return FALSE;
}

// The URL of the last tab the engine opened at a path holding `part`.
std::string OpenedTabUrl(const std::string& events, const std::string& part) {
  std::string found;
  for (size_t at = events.find("\"event\":\"tabOpened\""); at != std::string::npos;
       at = events.find("\"event\":\"tabOpened\"", at + 1)) {
    const size_t key = events.find("\"url\":\"", at);
    if (key == std::string::npos) break;
    const size_t start = key + 7;
    const std::string url = events.substr(start, events.find('"', start) - start);
    if (url.find(part) != std::string::npos) found = url;
  }
  return found;
}

}  // namespace

namespace {
// When the running test's time ends (GetTickCount64), 0 while no clock runs.
std::atomic<ULONGLONG> test_ends_at{0};
std::atomic<bool> time_ran_out{false};
}  // namespace

void StartTestClock() {
  time_ran_out = false;
  const ULONGLONG limit = ixo_test::HangLimitSeconds();
  if (limit == 0) {
    test_ends_at = 0;
    return;
  }
  // Left over for quitting both programs and stopping their Chromiums.
  const ULONGLONG margin = std::max<ULONGLONG>(30, limit / 6);
  const ULONGLONG own = limit > 2 * margin ? limit - margin : limit / 2;
  test_ends_at = GetTickCount64() + own * 1000;
}

int TestTimeLeftMs() {
  const ULONGLONG ends = test_ends_at;
  if (ends == 0) return INT_MAX;
  const ULONGLONG now = GetTickCount64();
  return now >= ends ? 0 : static_cast<int>(std::min<ULONGLONG>(ends - now, INT_MAX));
}

bool WaitFor(const std::function<bool()>& done, int ms, int poll_ms, std::source_location where) {
  const ixo_test::WaitingFor waiting("a state the test drives", where);
  const int left = TestTimeLeftMs();
  const bool cut = ms > left;
  const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(cut ? left : ms);
  while (GetTickCount64() < until) {
    if (done()) return true;
    Sleep(static_cast<DWORD>(poll_ms));
  }
  if (done()) return true;
  if (cut && !time_ran_out.exchange(true)) {
    ADD_FAILURE() << "the test's own time ran out while waiting for:\n" << ixo_test::DescribeWaits();
  }
  return false;
}

HWND FindProcessWindow(DWORD process, const wchar_t* window_class) {
  FindData data{process, window_class, nullptr};
  EnumWindows(&FindProc, reinterpret_cast<LPARAM>(&data));
  return data.found;
}

// The screen's pixels in `area`, 0x00RRGGBB, row by row.
std::vector<uint32_t> CapturePixels(const RECT& area) {
  const int w = area.right - area.left;
  const int h = area.bottom - area.top;
  std::vector<uint32_t> pixels;
  if (w <= 0 || h <= 0) return pixels;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, area.left, area.top, SRCCOPY | CAPTUREBLT);
  GdiFlush();
  if (bits) {
    const auto* first = static_cast<const uint32_t*>(bits);
    pixels.assign(first, first + static_cast<size_t>(w) * h);
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

uint64_t ScreenPrint(const RECT& area) {
  uint64_t print = 1469598103934665603ull;
  for (uint32_t p : CapturePixels(area)) print = (print ^ p) * 1099511628211ull;
  return print;
}

bool LooksPainted(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  const std::vector<uint32_t> pixels = CapturePixels(rect);
  std::set<uint32_t> colours;
  for (size_t i = 0; i < pixels.size() && colours.size() <= 32; i += 7) colours.insert(pixels[i]);
  return colours.size() > 32;
}

namespace {
// The embedded login browser's page in the first-run window, null while
// there is none.
HWND LoginPage(HWND onboarding) {
  struct Search {
    HWND found = nullptr;
  } search;
  EnumChildWindows(
      onboarding,
      [](HWND child, LPARAM param) -> BOOL {
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        if (wcscmp(name, L"Chrome_WidgetWin_0") != 0 || !IsWindowVisible(child)) return TRUE;
        reinterpret_cast<Search*>(param)->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

uint64_t WindowPrint(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return ScreenPrint(rect);
}
}  // namespace

bool FullyShown(HWND window) {
  BYTE alpha = 255;
  DWORD flags = 0;
  if (!(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED) ||
      !GetLayeredWindowAttributes(window, nullptr, &alpha, &flags)) {
    return true;
  }
  return !(flags & LWA_ALPHA) || alpha == 255;
}

bool WaitForStill(HWND window, int ms, std::source_location where) {
  const ixo_test::WaitingFor waiting("the window to hold still", where);
  // Without a compositor X shows a window at full strength while it is
  // still see-through to Windows, and a click then falls through it.
  WaitFor([&] { return !IsWindow(window) || FullyShown(window); }, ms);
  // A window shows blank before its first paint.
  WaitFor([&] { return !IsWindow(window) || LooksPainted(window); }, ms);
  uint64_t last = WindowPrint(window);
  int same = 0;
  return WaitFor(
      [&] {
        const uint64_t now = WindowPrint(window);
        same = now == last ? same + 1 : 0;
        last = now;
        return same >= 3;
      },
      ms);
}

bool WaitForRepaint(HWND window, uint64_t before, int ms, std::source_location where) {
  const ixo_test::WaitingFor waiting("the window to repaint", where);
  if (!WaitFor([&] { return !IsWindow(window) || WindowPrint(window) != before; }, ms)) {
    return false;
  }
  return !IsWindow(window) || WaitForStill(window, ms);
}

bool Raise(HWND window) {
  const HANDLE x_window = GetPropW(window, L"__wine_x11_whole_window");
  if (x_window) {
    const std::wstring id = std::to_wstring(reinterpret_cast<uintptr_t>(x_window));
    ixo_test::RunXdotool(L"windowraise " + id);
  }
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  SetForegroundWindow(window);
  // Keys go to the foreground window's thread, which takes the activation
  // only once a loaded program reads its messages: until its own thread has
  // the window active, typed keys land in the window that had it before.
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  return WaitFor(
      [&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        return GetForegroundWindow() == window && GetGUIThreadInfo(thread, &info) &&
               info.hwndActive == window;
      },
      10000);
}

bool BringToView(HWND window, int ms, std::source_location where) {
  const ixo_test::WaitingFor waiting("the window to come into view", where);
  return WaitFor(
      [&] {
        if (!IsWindow(window)) return false;
        RECT rect{};
        GetWindowRect(window, &rect);
        const POINT middle{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        if (GetAncestor(WindowFromPoint(middle), GA_ROOT) == window) return true;
        Raise(window);
        return false;
      },
      ms, 300);
}

bool ClickClient(HWND window, POINT point) {
  ClientToScreen(window, &point);
  return ixo_test::RunXdotool(L"mousemove " + std::to_wstring(point.x) + L" " +
                              std::to_wstring(point.y) + L" click 1");
}

bool Keys(const std::wstring& keys) { return ixo_test::RunXdotool(L"key --delay 40 " + keys); }

bool Type(const std::wstring& text) {
  return ixo_test::RunXdotool(L"type --delay 30 '" + text + L"'");
}

std::wstring ClipboardText() {
  std::wstring text;
  for (int attempt = 0; attempt < 20 && !OpenClipboard(nullptr); ++attempt) Sleep(50);
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

bool Shot(HWND window, const std::wstring& name) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return ixo_test::SaveXScreenAreaPng(rect, ixo_test::ExeDir() + L"\\sync-devices-" + name +
                                                L".png");
}

// --- Device ---------------------------------------------------------------

Device::Device(std::wstring name) : name_(std::move(name)) {
  user_data_ = dir_.Child(L"ud");
  CreateDirectoryW(user_data_.c_str(), nullptr);
}

Device::~Device() {
  if (running()) Quit(15000);
  if (process_.hProcess) {
    if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) {
      TerminateProcess(process_.hProcess, 1);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  StopChromium();
}

namespace {
// The Windows view (drive Z:) of a Linux path.
std::wstring WindowsView(const std::string& path) {
  std::wstring out = L"Z:";
  for (char c : path) out.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
  return out;
}

// Ixo.exe of a tree of links to the installation whose client library is the
// tests' checked build of it: member blocks poisoned and checked, the
// one-thread objects bound. Made once per test program, from the current build.
std::wstring CheckedProductExe() {
  static const std::wstring exe = [] {
    const std::string tree = IXO_DEVICES_CHECKED_TREE;
    ixo_test::RunUnixShell(ixo_client::Utf8ToWide(
        "rm -rf " + tree + " && cp -al " + IXO_DEVICES_PRODUCT_DIR + " " + tree + " && rm " +
        tree + "/ixo_client.dll && cp " + IXO_DEVICES_CHECKED_CLIENT + " " + tree +
        "/ixo_client.dll"));
    return WindowsView(tree) + L"\\Ixo.exe";
  }();
  return exe;
}
}  // namespace

std::string Device::StartChromium() {
  if (chromium_dir_.empty()) {
    chromium_dir_ = "/tmp/ixo-devices-chromium-" + ixo_test::ProcessTagUtf8() + "-" +
                    ixo_client::WideToUtf8(name_);
    // The login page is served on the local web server's certificate.
    const char* server_dir = std::getenv("IXO_TEST_SERVER_DIR");
    const std::string trust =
        server_dir && *server_dir
            ? std::string(" --trust-cert ") + server_dir + "/test-server.pem"
            : std::string();
    ixo_test::RunUnixShell(ixo_client::Utf8ToWide(
        std::string(IXO_DEVICES_PYTHON3) + " " + IXO_DEVICES_CHROMIUM_TOOL + " start --dir " +
        chromium_dir_ + trust + " >/dev/null 2>&1"));
  }
  std::string address;
  WaitFor([&] {
    address = ixo_test::ReadIfThere(WindowsView(chromium_dir_ + "/address"));
    return !address.empty();
  }, 40000);
  while (!address.empty() && (address.back() == '\n' || address.back() == '\r')) address.pop_back();
  return address;
}

void Device::StopChromium() {
  if (chromium_dir_.empty()) return;
  ixo_test::RunUnixShell(ixo_client::Utf8ToWide(std::string(IXO_DEVICES_PYTHON3) + " " +
                                                IXO_DEVICES_CHROMIUM_TOOL + " stop --dir " +
                                                chromium_dir_ + " >/dev/null 2>&1; rm -rf " +
                                                chromium_dir_));
  chromium_dir_.clear();
}

void Device::Configure(const std::string& services_json, const std::string& preferences_json) {
  ixo_test::WriteFileBytes(user_data_ + L"\\ixo_services.json", services_json);
  if (!preferences_json.empty()) {
    ixo_test::WriteFileBytes(user_data_ + L"\\IxoPreferences.json", preferences_json);
  }
}

namespace {

// Every program the tests start belongs to one job that ends with this test
// program: a run that ends itself on a hang skips the devices' destructors,
// and a program left running holds ctest's output pipe until the area's
// timeout.
HANDLE DeviceJob() {
  static HANDLE job = [] {
    HANDLE made = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (made && !SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits,
                                         sizeof(limits))) {
      CloseHandle(made);
      made = nullptr;
    }
    return made;
  }();
  return job;
}

}  // namespace

bool Device::Start() {
  if (running()) return false;
  if (process_.hProcess) {
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
    process_ = PROCESS_INFORMATION{};
  }
  const std::wstring exe = CheckedProductExe();
  if (!ixo_test::FileExists(exe)) return false;
  // Each run reads its own commands from the start.
  ixo_test::WriteFileBytes(dir_.Child(L"control.jsonl"), "");
  const std::string chromium = StartChromium();
  if (chromium.empty()) return false;
  ixo_test::ScopedEnv env;
  env.Set(L"IXO_ENGINE_FRAMEWORK", L"1");
  env.Set(L"IXO_ENGINE_CHROMIUM", ixo_client::Utf8ToWide(chromium));
  env.Set(L"IXO_ENGINE_CONTROL", dir_.Child(L"control.jsonl"));
  env.Set(L"IXO_ENGINE_EVENTS", dir_.Child(L"events.jsonl"));
  std::wstring command = L"\"" + exe + L"\" --user-data-dir=\"" + user_data_ + L"\" --log-level=0";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  // Suspended until it is in the job, so the programs it starts are too.
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                      nullptr, nullptr, &startup, &process_)) {
    return false;
  }
  HANDLE job = DeviceJob();
  if (!job || !AssignProcessToJobObject(job, process_.hProcess)) {
    ADD_FAILURE() << "the program is not held by the tests' job: " << GetLastError();
  }
  ResumeThread(process_.hThread);
  return true;
}

bool Device::running() const {
  return process_.hProcess && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

bool Device::Quit(int ms) {
  if (!running()) return true;
  Control(R"({"cmd":"quit"})");
  // Past the test's time a few seconds still let the program end cleanly.
  const int wait = std::min(ms, std::max(TestTimeLeftMs(), 5000));
  const ixo_test::WaitingFor waiting("the program to quit");
  return WaitForSingleObject(process_.hProcess, static_cast<DWORD>(wait)) == WAIT_OBJECT_0;
}

std::string Device::Log() const { return ixo_test::ReadIfThere(user_data_ + L"\\chrome_debug.log"); }

std::string Device::Events() const { return ixo_test::ReadIfThere(dir_.Child(L"events.jsonl")); }

void Device::Control(const std::string& json_line) {
  HANDLE file = CreateFileW(dir_.Child(L"control.jsonl").c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::string line = json_line + "\n";
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

namespace {
// A verb's answer comes within this (shorter when the test's own time runs
// out first); a program that gives none fails the call instead of holding
// the test until its hang limit.
constexpr int kAgentAnswerMs = 30000;

// One overlapped read or write on the pipe that ends by `deadline`
// (GetTickCount64); false on an error or when the deadline passes, then
// with *late set.
bool PipeIo(HANDLE pipe, bool write, char* bytes, DWORD size, DWORD* done, ULONGLONG deadline,
            bool* late) {
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!overlapped.hEvent) return false;
  *done = 0;
  const BOOL started = write ? WriteFile(pipe, bytes, size, nullptr, &overlapped)
                             : ReadFile(pipe, bytes, size, nullptr, &overlapped);
  bool ok = started || GetLastError() == ERROR_IO_PENDING;
  if (ok) {
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    if (WaitForSingleObject(overlapped.hEvent, left) != WAIT_OBJECT_0) {
      CancelIoEx(pipe, &overlapped);
      *late = true;
    }
    // Waits for the cancelled operation too, so `overlapped` outlives it.
    ok = GetOverlappedResult(pipe, &overlapped, done, TRUE) && !*late;
  }
  CloseHandle(overlapped.hEvent);
  return ok;
}
}  // namespace

std::string Device::Agent(const std::string& verb, const std::string& payload_json) const {
  const ixo_test::WaitingFor waiting("the program's answer to " + verb);
  const std::string pointer = ixo_test::ReadIfThere(user_data_ + L"\\CDPAgentSocket");
  const size_t lf = pointer.find('\n');
  if (lf == std::string::npos) return std::string();
  const std::wstring pipe = ixo_client::Utf8ToWide(pointer.substr(0, lf));
  const std::string token = pointer.substr(lf + 1, pointer.find('\n', lf + 1) - lf - 1);
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int i = 0; i < 100 && handle == INVALID_HANDLE_VALUE; ++i) {
    handle = CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) WaitNamedPipeW(pipe.c_str(), 100);
  }
  if (handle == INVALID_HANDLE_VALUE) return std::string();
  // A pointer file left by an earlier run of the program can name a pipe
  // some other program serves now.
  ULONG server = 0;
  if (GetNamedPipeServerProcessId(handle, &server) && server != process_.dwProcessId) {
    CloseHandle(handle);
    return std::string();
  }
  const int limit = std::max(2000, std::min(kAgentAnswerMs, TestTimeLeftMs()));
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(limit);
  bool late = false;
  const char* stage = "the upgrade";
  auto send = [&](std::string bytes) {
    DWORD written = 0;
    return PipeIo(handle, true, bytes.data(), static_cast<DWORD>(bytes.size()), &written, deadline,
                  &late) &&
           written == bytes.size();
  };
  std::string buffer;
  auto read_more = [&] {
    char chunk[65536];
    DWORD got = 0;
    if (!PipeIo(handle, false, chunk, sizeof(chunk), &got, deadline, &late) || got == 0) {
      return false;
    }
    buffer.append(chunk, got);
    return true;
  };
  std::string reply;
  bool ok = send("GET /ixo-agent HTTP/1.1\r\nX-Ixo-Token: " + token +
                 "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nx-ixo-protocol: 2\r\n\r\n");
  while (ok && buffer.find("\r\n\r\n") == std::string::npos) ok = read_more();
  if (ok && buffer.rfind("HTTP/1.1 101", 0) != 0) ok = false;
  if (ok) {
    stage = "the call";
    buffer.erase(0, buffer.find("\r\n\r\n") + 4);
    const std::string message = "{\"id\":1,\"type\":\"" + verb + "\",\"payload\":" +
                                (payload_json.empty() ? std::string("{}") : payload_json) + "}";
    // Client frames are masked; a zero key leaves the payload as it is.
    std::string frame = ixo_client::EncodeWebSocketFrame(ixo_client::kWsText, message);
    frame[1] = static_cast<char>(frame[1] | 0x80);
    const size_t header = (frame[1] & 0x7F) == 126 ? 4 : (frame[1] & 0x7F) == 127 ? 10 : 2;
    frame.insert(header, std::string(4, '\0'));
    ok = send(frame);
  }
  ixo_client::WebSocketFrameParser parser;
  while (ok && reply.empty()) {
    int32_t opcode = 0;
    std::string payload;
    const auto result = parser.Next(&buffer, &opcode, &payload);
    if (result == ixo_client::WebSocketFrameParser::kProtocolError) break;
    if (result == ixo_client::WebSocketFrameParser::kNeedMore) {
      ok = read_more();
      continue;
    }
    // Events may come first; the answer carries the request's id.
    if (opcode == ixo_client::kWsText && payload.find("\"id\":1") != std::string::npos) {
      reply = payload;
    }
  }
  CloseHandle(handle);
  if (late) {
    DWORD code = STILL_ACTIVE;
    if (process_.hProcess) GetExitCodeProcess(process_.hProcess, &code);
    const std::string state = running() ? std::string("is still running")
                                        : "ended with exit code " + std::to_string(code);
    // A menu or prompt left open holds the program's agent calls back.
    struct Shown {
      DWORD process;
      std::string classes;
    } shown{process_.dwProcessId, {}};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
          auto* s = reinterpret_cast<Shown*>(param);
          DWORD owner = 0;
          GetWindowThreadProcessId(window, &owner);
          wchar_t name[128] = {};
          if (owner == s->process && IsWindowVisible(window) && GetClassNameW(window, name, 128)) {
            s->classes += " " + ixo_client::WideToUtf8(name);
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&shown));
    ADD_FAILURE() << ixo_client::WideToUtf8(name_) << "'s program gave no answer to " << verb
                  << " within " << limit / 1000 << " s (waiting on " << stage
                  << "); the program (pid " << process_.dwProcessId << ") " << state
                  << "; its windows shown:" << (shown.classes.empty() ? " none" : shown.classes);
  }
  return reply;
}

HWND Device::Window(const wchar_t* window_class) const {
  return FindProcessWindow(process_.dwProcessId, window_class);
}

HWND Device::WaitForWindow(const wchar_t* window_class, int ms,
                           std::source_location where) const {
  const ixo_test::WaitingFor waiting("a window of class " + ixo_client::WideToUtf8(window_class),
                                     where);
  HWND found = nullptr;
  WaitFor([&] { return (found = Window(window_class)) != nullptr || !running(); }, ms);
  return found;
}

bool Device::SignInThroughFirstRun(const std::string& login, std::string* error) {
  HWND window = WaitForWindow(L"IxoOnboardingWindow");
  if (!window) {
    *error = "no first-run window";
    return false;
  }
  Raise(window);
  WaitForStill(window);
  Shot(window, name_ + L"-first-run-login");
  auto click = [&](int x, int y, const char* what) {
    const uint64_t before = WindowPrint(window);
    if (!ClickClient(window, DesignPoint(window, x, y))) {
      *error = std::string("no click on ") + what;
      return false;
    }
    if (!WaitForRepaint(window, before)) {
      *error = std::string("nothing changed after ") + what;
      return false;
    }
    return true;
  };
  if (!click(320, 655, "Sign in")) return false;
  // The login page opens in the window's embedded browser; the person signs
  // in there and the engine hands the provider's redirect to the client.
  if (!WaitFor([&] { return !OpenedTabUrl(Events(), "/authorize").empty(); }, 20000)) {
    *error = "the login page never opened";
    return false;
  }
  HWND page = nullptr;
  if (!WaitFor([&] { return (page = LoginPage(window)) != nullptr; }, 20000)) {
    *error = "no embedded login browser";
    return false;
  }
  // The page's first paint, then the login field (under its label).
  if (!WaitFor([&] { return LooksPainted(page); }, 30000) || !WaitForStill(page)) {
    *error = "the login page never showed";
    return false;
  }
  Shot(window, name_ + L"-first-run-login-page");
  if (!ClickClient(page, POINT{120, 62}) || !Type(ixo_client::Utf8ToWide(login)) ||
      !Keys(L"Tab") || !Type(L"secret") || !Keys(L"Return")) {
    *error = "no typing on the login page";
    return false;
  }
  // Signed in, the window leaves the login page: its browser moves away.
  auto login_page_gone = [&] {
    RECT page_rect{};
    RECT window_rect{};
    RECT both{};
    return !IsWindow(page) || !IsWindowVisible(page) ||
           (GetWindowRect(page, &page_rect) && GetWindowRect(window, &window_rect) &&
            !IntersectRect(&both, &page_rect, &window_rect));
  };
  if (!WaitFor(login_page_gone, 30000) || !WaitForStill(window)) {
    *error = "the redirect led nowhere";
    return false;
  }
  // The codes the provider sent to this program must never be logged.
  int status = 0;
  const std::string codes = ixo_account_test::ProviderPost("/_test/codes", "", &status);
  for (size_t at = codes.find('"'); at != std::string::npos; at = codes.find('"', at + 1)) {
    const size_t end = codes.find('"', at + 1);
    if (end == std::string::npos) break;
    const std::string code = codes.substr(at + 1, end - at - 1);
    at = end;
    if (code.empty() || std::find(secrets_.begin(), secrets_.end(), code) != secrets_.end())
      continue;
    secrets_.push_back(code);
    ixo_account_test::AddSecret(code);
  }
  if (status != 200 || secrets_.empty()) {
    *error = "the provider sent no code";
    return false;
  }
  Shot(window, name_ + L"-first-run-name");
  // The name the account has is offered; Continue keeps it.
  if (!click(320, 684, "Continue (name)")) return false;
  Shot(window, name_ + L"-first-run-welcome");
  if (!click(388, 684, "Next (welcome)")) return false;
  Shot(window, name_ + L"-first-run-layout");
  if (!click(388, 684, "Continue (layout)")) return false;
  if (!click(112, 517, "the legal checkbox")) return false;
  Shot(window, name_ + L"-first-run-next-steps");
  ClickClient(window, DesignPoint(window, 388, 684));
  if (!WaitFor([&] { return !IsWindow(window); }, 30000)) {
    *error = "the first-run window stayed";
    return false;
  }
  return true;
}

// --- The setup and settings windows ----------------------------------------

// The sync lines of a program's log.
std::string SyncLines(const std::string& log) {
  std::string out;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    if (line.find("[IxoSync") != std::string::npos || line.find("rror") != std::string::npos) {
      out += line + "\n";
    }
    start = end + 1;
  }
  return out;
}

// The setup window's painted buttons sit in a row at the bottom right, the
// primary one last; this is the centre of the last one.
POINT LastRowButton(HWND setup) {
  RECT client{};
  GetClientRect(setup, &client);
  HDC dc = GetDC(setup);
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
  if (dc) ReleaseDC(setup, dc);
  return POINT{client.right - MulDiv(40 + 50, dpi, 96), client.bottom - MulDiv(28 + 16, dpi, 96)};
}

// Clicks the last button of the row and waits for the window to show
// something else.
bool ClickLastButton(HWND setup) {
  RECT rect{};
  GetWindowRect(setup, &rect);
  const uint64_t before = ScreenPrint(rect);
  Raise(setup);
  return ClickClient(setup, LastRowButton(setup)) && WaitForRepaint(setup, before);
}

// Whether a button is painted at the last button's place: its face differs
// from the window's background beside it.
bool LastButtonShown(HWND setup) {
  if (!IsWindow(setup)) return false;
  POINT at = LastRowButton(setup);
  RECT client{};
  GetClientRect(setup, &client);
  POINT beside{client.right - 8, at.y};
  ClientToScreen(setup, &at);
  ClientToScreen(setup, &beside);
  // Only what the window itself shows there counts, not a window over it.
  if (GetAncestor(WindowFromPoint(at), GA_ROOT) != setup) return false;
  HDC screen = GetDC(nullptr);
  const COLORREF face = GetPixel(screen, at.x, at.y);
  const COLORREF background = GetPixel(screen, beside.x, beside.y);
  ReleaseDC(nullptr, screen);
  return face != background;
}

// Whether a page title is painted at the top left (the working pages have
// none): something there differs from the background at the right edge.
bool TitleShown(HWND setup) {
  if (!IsWindow(setup)) return false;
  RECT client{};
  GetClientRect(setup, &client);
  POINT corner{40, 56};
  POINT beside{client.right - 8, 60};
  ClientToScreen(setup, &corner);
  ClientToScreen(setup, &beside);
  const std::vector<uint32_t> title =
      CapturePixels(RECT{corner.x, corner.y, corner.x + 260, corner.y + 24});
  const std::vector<uint32_t> edge = CapturePixels(RECT{beside.x, beside.y, beside.x + 1, beside.y + 1});
  if (edge.empty()) return false;
  for (uint32_t p : title) {
    if (p != edge[0]) return true;
  }
  return false;
}

// What the title area shows, to see the page change.
uint64_t TitlePrint(HWND setup) {
  POINT corner{40, 56};
  ClientToScreen(setup, &corner);
  return ScreenPrint(RECT{corner.x, corner.y, corner.x + 400, corner.y + 24});
}

// After a step that may end the setup: the window closes by itself, or it
// asks to pair profiles and Continue ends it.
void FinishPairing(HWND setup, const std::wstring& shot, const Device& device) {
  // The settings window may come up over it when sync's status changes.
  const bool shown = WaitFor(
      [&] {
        if (!IsWindow(setup)) return true;
        if (GetForegroundWindow() != setup) Raise(setup);
        return LastButtonShown(setup);
      },
      30000);
  if (!shown) Shot(setup, shot + L"-stuck");
  ASSERT_TRUE(shown) << device.Log();
  if (IsWindow(setup)) {
    WaitForStill(setup);
    Shot(setup, shot);
    // Continue; the window may yet close by itself before the click.
    const bool clicked = IsWindow(setup) && ClickLastButton(setup);
    ASSERT_TRUE(clicked || !IsWindow(setup));
  }
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(setup); }, 30000)) << device.Log();
}

HWND CodeField(HWND setup) {
  HWND field = GetDlgItem(setup, 101);
  return field && IsWindowVisible(field) ? field : nullptr;
}

// The buttons of the settings window's sync page down one column, `inset`
// pixels left of where its cards' buttons end (the content's right edge
// less its padding): the runs whose pixels differ from the card's right
// margin beside them. Their centres in client coordinates, top first.
std::vector<POINT> SettingsButtons(HWND settings, int inset) {
  std::vector<POINT> found;
  RECT client{};
  GetClientRect(settings, &client);
  const int width = client.right - client.left;
  const int rail = width < 900 ? 48 : 280;
  const int content_left = rail + 20;
  const int content_right = std::max(std::min(rail + 20 + 1000, width - 40), content_left + 200);
  const int right = content_right - 16;
  POINT top{right - inset, 120};
  POINT margin{right + 8, 120};
  ClientToScreen(settings, &top);
  ClientToScreen(settings, &margin);
  const int height = client.bottom - 130;
  const std::vector<uint32_t> column = CapturePixels(RECT{top.x, top.y, top.x + 1, top.y + height});
  const std::vector<uint32_t> beside =
      CapturePixels(RECT{margin.x, margin.y, margin.x + 1, margin.y + height});
  const int n = static_cast<int>(std::min(column.size(), beside.size()));
  std::vector<int> rows;
  for (int y = 0; y < n; ++y) {
    if (column[y] != beside[y]) rows.push_back(y);
  }
  auto differs = [&](int y) { return std::binary_search(rows.begin(), rows.end(), y); };
  // A button filled like its card shows only its outline here: a top and a
  // bottom edge 18 to 40 pixels apart, each with nothing else just outside
  // it (the label may lie between them).
  for (size_t i = 0; i < rows.size(); ++i) {
    const int top_edge = rows[i];
    bool lone_top = true;
    for (int k = 1; k <= 4; ++k) lone_top = lone_top && !differs(top_edge - k);
    if (!lone_top) continue;
    for (size_t j = i + 1; j < rows.size(); ++j) {
      const int bottom_edge = rows[j];
      if (bottom_edge - top_edge > 40) break;
      if (bottom_edge - top_edge < 18) continue;
      bool lone_bottom = true;
      for (int k = 1; k <= 4; ++k) lone_bottom = lone_bottom && !differs(bottom_edge + k);
      if (!lone_bottom) continue;
      found.push_back(POINT{right - inset, 120 + (top_edge + bottom_edge) / 2});
      while (i + 1 < rows.size() && rows[i + 1] <= bottom_edge) ++i;
      break;
    }
  }
  return found;
}

// Opens the settings window from the application menu (F10, its Settings
// item third from the end) and waits for its sync page to show a button.
// The rail entry above the selected one (drawn in its own fill), in client
// coordinates; y is -1 when no entry stands out of the rail.
// The rail's first entry, Sync: below the account card and the search field
// of a wide window, where the window lays its rail out.
POINT FirstRailEntry(HWND settings) {
  RECT client{};
  GetClientRect(settings, &client);
  const UINT dpi = GetDpiForWindow(settings) ? GetDpiForWindow(settings) : 96;
  auto scale = [&](int v) { return MulDiv(v, static_cast<int>(dpi), 96); };
  const bool narrow = client.right - client.left < scale(900);
  const int top = narrow ? scale(40) : scale(40) + scale(68) + scale(44);
  return POINT{narrow ? scale(24) : scale(140), top + scale(18)};
}

HWND OpenSettings(Device& device, const std::wstring& name) {
  HWND browser = device.Window(L"IxoClientShell");
  EXPECT_NE(browser, nullptr);
  if (!browser) return nullptr;
  Raise(browser);
  EXPECT_TRUE(Keys(L"F10"));
  HWND menu = device.WaitForWindow(L"#32768", 10000);
  EXPECT_NE(menu, nullptr) << "no application menu";
  if (menu) {
    WaitForStill(menu, 5000);
    Shot(menu, name + L"-app-menu");
  }
  EXPECT_TRUE(Keys(L"Up Up Up Return"));
  HWND settings = device.WaitForWindow(L"IxoSettingsWindow");
  EXPECT_NE(settings, nullptr) << device.Log();
  if (!settings) return nullptr;
  Raise(settings);
  WaitForStill(settings);
  // Settings opens on its general page: a click on the rail's Sync entry
  // shows the sync page.
  EXPECT_TRUE(ClickClient(settings, FirstRailEntry(settings)));
  EXPECT_TRUE(WaitFor([&] { return !SettingsButtons(settings).empty(); }, 30000));
  WaitForStill(settings);
  return settings;
}

// The way a person opens the setup window: Settings from the application
// menu, then the sync page's set-up button.
HWND OpenSetupFromSettings(Device& device, const std::wstring& name) {
  HWND settings = OpenSettings(device, name);
  if (!settings) return nullptr;
  Shot(settings, name + L"-settings-sync");
  const std::vector<POINT> buttons = SettingsButtons(settings);
  if (buttons.empty()) return nullptr;
  EXPECT_TRUE(ClickClient(settings, buttons.front()));
  HWND setup = device.WaitForWindow(L"IxoSyncSetupWindow");
  EXPECT_NE(setup, nullptr) << device.Log();
  return setup;
}

// The first program's setup from its window: the introduction, the keys
// made and the recovery code shown, copied, confirmed by typing it back.
void Bootstrap(Device& device, std::wstring* code, const std::wstring& name) {
  // The first program: the introduction, then the account's keys are made
  // and the recovery code shown.
  HWND setup = OpenSetupFromSettings(device, name);
  ASSERT_NE(setup, nullptr) << device.Log();
  Raise(setup);
  ASSERT_TRUE(WaitFor([&] { return LastButtonShown(setup); }, 30000)) << device.Log();
  WaitForStill(setup);
  Shot(setup, name + L"-setup-introduction");
  ASSERT_TRUE(ClickLastButton(setup));
  ixo_sync_test::SyncTestServer& server = ixo_sync_test::SyncTestServer::Get();
  ASSERT_TRUE(WaitFor(
      [&] { return server.Control("GET", "/control/keys").find("\"account\":{") != std::string::npos; },
      30000))
      << server.Control("GET", "/control/keys") << "\n" << device.Log();
  ASSERT_TRUE(WaitFor([&] { return LastButtonShown(setup); }, 30000));
  WaitForStill(setup);
  Shot(setup, name + L"-setup-recovery-code");
  // Copy puts the code on the clipboard; the person pastes it back below.
  const std::wstring before_copy = ClipboardText();
  ASSERT_TRUE(Raise(setup)) << "the setup window never became the active window";
  ASSERT_TRUE(Keys(L"Tab Return"));
  ASSERT_TRUE(WaitFor(
      [&] {
        *code = ClipboardText();
        return !code->empty() && *code != before_copy;
      },
      10000));
  ASSERT_TRUE(ClickLastButton(setup));  // "I saved it"
  ASSERT_TRUE(WaitFor([&] { return CodeField(setup) != nullptr; }, 10000));
  Shot(setup, name + L"-setup-confirm-code");
  Raise(setup);
  SetFocus(CodeField(setup));
  ASSERT_TRUE(Type(*code));
  Shot(setup, name + L"-setup-confirm-code-typed");
  ASSERT_TRUE(ClickClient(setup, LastRowButton(setup)));  // Submit
  ASSERT_TRUE(WaitFor([&] { return CodeField(setup) == nullptr; }, 30000)) << device.Log();
  FinishPairing(setup, name + L"-setup-profiles", device);
}

void JoinWithCode(Device& device, const std::wstring& code, const std::wstring& name) {
  HWND join = OpenSetupFromSettings(device, name);
  ASSERT_NE(join, nullptr) << device.Log();
  Raise(join);
  ASSERT_TRUE(WaitFor([&] { return TitleShown(join); }, 30000)) << device.Log();
  WaitForStill(join);
  Shot(join, name + L"-setup-join-method");
  ASSERT_TRUE(Keys(L"Tab Tab Return"));  // "Use the recovery code"
  ASSERT_TRUE(WaitFor([&] { return CodeField(join) != nullptr; }, 10000)) << device.Log();
  WaitForStill(join);
  Shot(join, name + L"-setup-enter-code");
  Raise(join);
  ASSERT_TRUE(Type(code));
  ASSERT_TRUE(ClickClient(join, LastRowButton(join)));  // Submit
  ASSERT_TRUE(WaitFor([&] { return CodeField(join) == nullptr; }, 30000)) << device.Log();
  FinishPairing(join, name + L"-setup-profiles", device);
}

namespace {

// Every file named `name` under `dir`.
void FindFilesUnder(const std::wstring& dir, const wchar_t* name, std::vector<std::wstring>* found) {
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring entry = data.cFileName;
    if (entry == L"." || entry == L"..") continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      FindFilesUnder(dir + L"\\" + entry, name, found);
    } else if (_wcsicmp(entry.c_str(), name) == 0) {
      found->push_back(dir + L"\\" + entry);
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

}  // namespace

std::vector<std::string> LocalStoreRows(const Device& device, const std::string& sql) {
  std::vector<std::wstring> databases;
  FindFilesUnder(device.user_data(), L"LocalStore.sqlite", &databases);
  std::vector<std::string> rows;
  for (const std::wstring& database : databases) {
    for (std::string& row : ixo_test::SqliteQuery(database, sql)) rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace ixo_sync_devices_test
