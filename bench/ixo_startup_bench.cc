// Start-up to the first visible window, run on demand: starts a bare Win32
// window (this program with --bare-window) and Ixo.exe on the stand-in engine
// alternately in the same prefix, each timed from CreateProcess to the first
// visible top-level window of the new process, then closed once it has
// painted. Prints the medians and Ixo's as a ratio of the bare window's, the
// same for the end of each one's first paint (from its marks), then the timeline of the
// last Ixo run: its start-up marks (IXO_STARTUP_TIMELINE, milliseconds after
// the process was created) and every line of its log with a timestamp (after
// CreateProcess, to the millisecond of the wall clock).
// Run: wine out/x64/bench/ixo_startup_bench.exe [rounds]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kBareClass[] = L"IxoBenchBareWindow";
constexpr wchar_t kShellClass[] = L"IxoClientShell";
// The marks after each program's first paint.
constexpr char kBarePainted[] = "bare: first paint done";
constexpr char kIxoPainted[] = "shell: first paint done";

LRESULT CALLBACK BareProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EndPaint(window, &paint);
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wp, lp);
}

// A mark in Ixo's form ("<ms since the process was created> <pid> <what>")
// in the file IXO_STARTUP_TIMELINE names, so the peer's steps line up with
// Ixo's.
void MarkBare(const char* what) {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(L"IXO_STARTUP_TIMELINE", path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  FILETIME created{}, exited{}, kernel{}, user{}, now{};
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return;
  GetSystemTimePreciseAsFileTime(&now);
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  char line[128];
  const int length = std::snprintf(line, sizeof(line), "%.1f %lu %s\n",
                                   static_cast<double>(ticks(now) - ticks(created)) / 10000.0,
                                   GetCurrentProcessId(), what);
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  if (length > 0) WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
  CloseHandle(file);
}

// The peer: what any Win32 program does before its first window shows.
int RunBareWindow() {
  MarkBare("bare: entry");
  WNDCLASSW wc{};
  wc.lpfnWndProc = BareProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kBareClass;
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, kBareClass, L"Bare", WS_OVERLAPPEDWINDOW, 100, 100, 1024, 700,
                                nullptr, nullptr, wc.hInstance, nullptr);
  MarkBare("bare: window created");
  ShowWindow(window, SW_SHOW);
  MarkBare("bare: shown");
  UpdateWindow(window);
  MarkBare("bare: first paint done");
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

double NowMs() {
  static const double frequency = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1000.0 / frequency;
}

struct Search {
  DWORD pid;
  const wchar_t* class_name;
  HWND found;
};

BOOL CALLBACK FindShown(HWND window, LPARAM lp) {
  auto* search = reinterpret_cast<Search*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != search->pid || !IsWindowVisible(window)) return TRUE;
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (wcscmp(name, search->class_name) != 0) return TRUE;
  search->found = window;
  return FALSE;
}

std::wstring Directory(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring SelfPath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

struct Launch {
  double ms = -1;         // CreateProcess to the visible window; -1 when none came
  SYSTEMTIME started{};   // wall clock at CreateProcess, for the log's timestamps
};

// Whether the marks file at `path` has a line ending in `what`.
bool HasMark(const std::wstring& path, const char* what) {
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) return false;
  char line[512];
  bool found = false;
  while (!found && std::fgets(line, sizeof(line), file)) found = std::strstr(line, what) != nullptr;
  std::fclose(file);
  return found;
}

// Starts `command`, waits for its first visible window of `class_name` and
// for the mark `painted` (its first paint) in `marks`, then closes it and
// waits for the process to end.
Launch TimeLaunch(const std::wstring& exe, std::wstring command, const wchar_t* class_name,
                  const std::wstring& marks = std::wstring(), const char* painted = nullptr) {
  Launch launch;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  GetLocalTime(&launch.started);
  const double start = NowMs();
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::printf("could not start %ls (%lu)\n", exe.c_str(), GetLastError());
    return launch;
  }
  Search search{process.dwProcessId, class_name, nullptr};
  while (NowMs() - start < 30000) {
    EnumWindows(FindShown, reinterpret_cast<LPARAM>(&search));
    if (search.found) break;
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
    Sleep(1);
  }
  if (search.found) {
    launch.ms = NowMs() - start;
    while (painted && !HasMark(marks, painted) && NowMs() - start < 30000 &&
           WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
      Sleep(1);
    }
    PostMessageW(search.found, WM_CLOSE, 0, 0);
  }
  if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 5000);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return launch;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Each mark's times over the rounds, in the order the marks first came.
struct Marks {
  std::vector<std::string> order;
  std::vector<std::vector<double>> times;

  // The median time of `what`; 0 when no round reached it.
  double MedianOf(const char* what) const;

  // Takes the "<ms> <pid> <what>" lines of `path`, the first of each kind.
  void Add(const std::wstring& path) {
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) return;
    std::vector<std::string> seen;
    char line[512];
    while (std::fgets(line, sizeof(line), file)) {
      double ms = 0;
      unsigned long pid = 0;
      int used = 0;
      if (std::sscanf(line, "%lf %lu %n", &ms, &pid, &used) < 2 || used <= 0) continue;
      std::string what(line + used);
      while (!what.empty() && (what.back() == '\n' || what.back() == '\r')) what.pop_back();
      if (std::find(seen.begin(), seen.end(), what) != seen.end()) continue;
      seen.push_back(what);
      auto at = std::find(order.begin(), order.end(), what);
      if (at == order.end()) {
        order.push_back(what);
        times.emplace_back();
        at = order.end() - 1;
      }
      times[at - order.begin()].push_back(ms);
    }
    std::fclose(file);
  }
};

double Marks::MedianOf(const char* what) const {
  const auto at = std::find(order.begin(), order.end(), what);
  return at == order.end() ? 0 : Median(times[at - order.begin()]);
}

int MillisOfDay(const SYSTEMTIME& t) {
  return ((t.wHour * 60 + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds;
}

// Lines "[pid:tid:MMDD/hhmmss.mmm:..." with their time after `started`.
void PrintTimeline(const std::wstring& log_path, const SYSTEMTIME& started) {
  FILE* file = _wfopen(log_path.c_str(), L"rb");
  if (!file) {
    std::printf("no log at %ls\n", log_path.c_str());
    return;
  }
  std::printf("timeline of the last Ixo run (ms after CreateProcess):\n");
  char line[1024];
  const int origin = MillisOfDay(started);
  while (std::fgets(line, sizeof(line), file)) {
    const char* slash = std::strchr(line, '/');
    int h = 0, m = 0, s = 0, ms = 0;
    if (!slash || std::sscanf(slash + 1, "%2d%2d%2d.%3d", &h, &m, &s, &ms) != 4) continue;
    const int at = ((h * 60 + m) * 60 + s) * 1000 + ms - origin;
    const char* text = std::strchr(slash, ']');
    text = text ? text + 1 : slash;
    while (*text == ' ') ++text;
    std::printf("  %6d  %s", at, text);
    if (!std::strchr(text, '\n')) std::printf("\n");
  }
  std::fclose(file);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc > 1 && wcscmp(argv[1], L"--bare-window") == 0) return RunBareWindow();
  const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 9;

  const std::wstring self = SelfPath();
  const std::wstring ixo = Directory(Directory(self)) + L"\\Ixo\\Ixo.exe";
  if (GetFileAttributesW(ixo.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::printf("no %ls\n", ixo.c_str());
    return 1;
  }
  // A profile of its own past the onboarding gate, as a guest who skipped it.
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring data = std::wstring(temp) + L"ixo-startup-bench";
  CreateDirectoryW(data.c_str(), nullptr);
  {
    FILE* prefs = _wfopen((data + L"\\IxoPreferences.json").c_str(), L"wb");
    if (!prefs) return 1;
    std::fputs(R"({"schema":1,"skipOnboarding":true})", prefs);
    std::fclose(prefs);
  }
  SetEnvironmentVariableW(L"IXO_ENGINE_FRAMEWORK", L"1");
  const std::wstring marks = data + L"\\startup-marks.txt";
  SetEnvironmentVariableW(L"IXO_STARTUP_TIMELINE", marks.c_str());
  const std::wstring bare_command = L"\"" + self + L"\" --bare-window";
  const std::wstring ixo_command =
      L"\"" + ixo + L"\" --user-data-dir=\"" + data + L"\" --log-level=0";

  // One untimed start of each: the first start of a program in a prefix pays
  // for loading its files from disk.
  TimeLaunch(self, bare_command, kBareClass);
  TimeLaunch(ixo, ixo_command, kShellClass);

  std::vector<double> bare, shell;
  Marks bare_marks, ixo_marks;
  Launch last;
  for (int i = 0; i < rounds; ++i) {
    DeleteFileW(marks.c_str());
    const Launch b = TimeLaunch(self, bare_command, kBareClass, marks, kBarePainted);
    bare_marks.Add(marks);
    DeleteFileW((data + L"\\chrome_debug.log").c_str());
    DeleteFileW(marks.c_str());
    const Launch s = TimeLaunch(ixo, ixo_command, kShellClass, marks, kIxoPainted);
    ixo_marks.Add(marks);
    if (b.ms < 0 || s.ms < 0) {
      std::printf("round %d: a window did not show (bare %.1f, Ixo %.1f)\n", i, b.ms, s.ms);
      return 1;
    }
    bare.push_back(b.ms);
    shell.push_back(s.ms);
    last = s;
  }
  std::printf("bare Win32 window  median %7.1f ms  best %7.1f ms\n", Median(bare),
              *std::min_element(bare.begin(), bare.end()));
  std::printf("Ixo shell window   median %7.1f ms  best %7.1f ms\n", Median(shell),
              *std::min_element(shell.begin(), shell.end()));
  std::printf("Ixo / bare window  %.2fx (medians of %d rounds)\n", Median(shell) / Median(bare),
              rounds);
  // What a person sees: the window painted, from each program's own marks.
  const double bare_paint = bare_marks.MedianOf(kBarePainted);
  const double ixo_paint = ixo_marks.MedianOf(kIxoPainted);
  if (bare_paint > 0 && ixo_paint > 0) {
    std::printf("first paint done   bare %.1f ms  Ixo %.1f ms  %.2fx (medians, ms after the process "
                "was created)\n",
                bare_paint, ixo_paint, ixo_paint / bare_paint);
  }
  // Marks after the first paint come only from the rounds that reached them
  // before the window was closed; the count says how many.
  std::printf("median start-up marks (ms after the process was created; rounds that reached it):\n");
  for (const Marks* m : {&bare_marks, &ixo_marks}) {
    for (size_t i = 0; i < m->order.size(); ++i) {
      std::printf("  %7.1f  %-52s (%zu)\n", Median(m->times[i]), m->order[i].c_str(),
                  m->times[i].size());
    }
  }
  std::printf("start-up marks of the last Ixo run (ms after the process was created, pid):\n");
  if (FILE* file = _wfopen(marks.c_str(), L"rb")) {
    char line[512];
    while (std::fgets(line, sizeof(line), file)) std::printf("  %s", line);
    std::fclose(file);
  }
  PrintTimeline(data + L"\\chrome_debug.log", last.started);
  return 0;
}
