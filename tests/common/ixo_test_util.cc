#include "common/ixo_test_util.h"
#include "common/ixo_test_wait.h"

#include <shellapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace ixo_test {

namespace {

void RemoveTree(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring child = dir + L"\\" + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(child.c_str());
      }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryW(dir.c_str());
}

std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string LowerUtf8(const std::wstring& text) {
  std::string out;
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                          nullptr, nullptr);
  if (size <= 0) return out;
  out.resize(size);
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return AsciiLower(std::move(out));
}

std::wstring WithoutTrailingSeparators(std::wstring path) {
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

}  // namespace

TempDir::TempDir() {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  static LONG counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t name[MAX_PATH];
    wsprintfW(name, L"%sixo_test_%lu_%ld_%lu", base, GetCurrentProcessId(),
              InterlockedIncrement(&counter), GetTickCount());
    if (CreateDirectoryW(name, nullptr)) {
      path_ = name;
      return;
    }
  }
  ADD_FAILURE() << "could not create a temporary directory";
}

TempDir::~TempDir() {
  if (!path_.empty()) RemoveTree(path_);
}

std::wstring TempDir::Child(const std::wstring& name) const { return path_ + L"\\" + name; }

bool TryReadFile(const std::wstring& path, std::string* out) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE |
                         FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  out->clear();
  char buf[65536];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(h, buf, sizeof(buf), &got, nullptr) != FALSE) && got > 0) {
    out->append(buf, got);
  }
  CloseHandle(h);
  return ok;
}

std::string ReadFileBytes(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    ADD_FAILURE() << "cannot open fixture file " << testing::PrintToString(path) << ", error "
                  << error;
    return {};
  }
  std::string out;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof(buf), &got, nullptr) && got > 0) out.append(buf, got);
  CloseHandle(h);
  return out;
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  // Shared, so a child that keeps the file open for reading (a control
  // channel) does not make the write fail.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot create fixture file";
    return;
  }
  DWORD written = 0;
  if (!WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size()) {
    ADD_FAILURE() << "cannot write fixture file";
  }
  CloseHandle(h);
}

bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> LinesNamingUserDirectories(const std::string& log) {
  std::vector<std::string> needles;
  wchar_t temp[MAX_PATH];
  const DWORD temp_length = GetTempPathW(MAX_PATH, temp);
  if (temp_length > 0 && temp_length < MAX_PATH) {
    needles.push_back(LowerUtf8(WithoutTrailingSeparators(std::wstring(temp, temp_length))));
  }
  wchar_t profile[MAX_PATH];
  const DWORD profile_length = GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
  if (profile_length > 0 && profile_length < MAX_PATH) {
    needles.push_back(LowerUtf8(WithoutTrailingSeparators(std::wstring(profile, profile_length))));
  }
  std::vector<std::string> found;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    const std::string lower = AsciiLower(line);
    for (const std::string& needle : needles) {
      if (needle.size() >= 3 && lower.find(needle) != std::string::npos) {
        found.push_back(line);
        break;
      }
    }
    start = end + 1;
  }
  return found;
}

namespace {

// Keys reach whichever X window has the input focus. Wine moves that focus as
// windows come and go, and without a window manager it can be left on a window
// that is not the foreground one (a modal menu then never sees its keys), so
// key input first puts the focus back on the foreground window's X window.
std::wstring KeyFocusPrefix(const std::wstring& arguments) {
  if (arguments.rfind(L"key", 0) != 0 && arguments.rfind(L"type", 0) != 0) return L"";
  const HWND foreground = GetForegroundWindow();
  if (!foreground) return L"";
  const HANDLE x_window = GetPropW(GetAncestor(foreground, GA_ROOT), L"__wine_x11_whole_window");
  if (!x_window) return L"";
  const std::wstring id = std::to_wstring(reinterpret_cast<uintptr_t>(x_window));
  return L"[ \"$(/usr/bin/xdotool getwindowfocus 2>/dev/null)\" = " + id +
         L" ] || /usr/bin/xdotool windowfocus " + id + L"; ";
}

}  // namespace

bool RunXdotool(const std::wstring& arguments) {
  return RunUnixShell(KeyFocusPrefix(arguments) + L"/usr/bin/xdotool " + arguments);
}

bool RunUnixShell(const std::wstring& shell_command) {
  // The command goes to the shell in a script file, never through a Windows
  // command line, whose quoting would split it at its first double quote.
  // Wine leaves the process information of a Unix program undefined, so its
  // handles are neither waited on nor closed: the script leaves the command's
  // exit status in a flag file once it has returned (renamed into place, so a
  // half-written status is never read), and the wait is on that. A subshell,
  // so that an exit in the command still leaves the status.
  // Threads of one test program run commands side by side: each its own files.
  static std::atomic<int> calls{0};
  // Process ids repeat across Wine servers and runs, and a command that
  // outlived its wait leaves its status behind: the names carry this
  // program's start too, and nothing of an earlier holder of a name is read.
  static const std::wstring start = std::to_wstring(GetTickCount64());
  const std::wstring base =
      L"/tmp/ixo-unix-" + ProcessTag() + L"-" + start + L"-" + std::to_wstring(++calls);
  const std::wstring flag = base + L".status";
  auto dos = [](std::wstring path) {
    for (wchar_t& c : path) {
      if (c == L'/') c = L'\\';
    }
    return L"Z:" + path;
  };
  const std::string shown(shell_command.begin(), shell_command.end());
  const std::wstring script_text = L"(" + shell_command + L"\n)\ns=$?\necho $s > " + flag +
                                   L".t\nmv " + flag + L".t " + flag + L"\n";
  // UTF-8, as Wine would have handed the command line to the shell.
  std::string script_bytes(static_cast<size_t>(script_text.size()) * 3, '\0');
  script_bytes.resize(static_cast<size_t>(
      WideCharToMultiByte(CP_UTF8, 0, script_text.data(), static_cast<int>(script_text.size()),
                          script_bytes.data(), static_cast<int>(script_bytes.size()), nullptr,
                          nullptr)));
  const std::wstring script = base + L".sh";
  DeleteFileW(dos(flag).c_str());
  WriteFileBytes(dos(script), script_bytes);
  std::wstring command = L"/bin/sh " + script;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    fprintf(stderr, "RunUnixShell: could not start the shell (error %lu)\n", GetLastError());
    DeleteFileW(dos(script).c_str());
    return false;
  }
  WaitingFor waiting("the Unix command to end: " + shown);
  const std::wstring flag_path = dos(flag);
  const ULONGLONG end = GetTickCount64() + 60000;
  while (GetFileAttributesW(flag_path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (GetTickCount64() >= end) {
      fprintf(stderr, "RunUnixShell: no end within 60 s of: %s\n", shown.c_str());
      return false;
    }
    Sleep(5);
  }
  const std::string status = ReadIfThere(flag_path);
  DeleteFileW(flag_path.c_str());
  DeleteFileW(dos(script).c_str());
  if (status.empty() || status[0] != '0' || (status.size() > 1 && status[1] != '\n')) {
    fprintf(stderr, "RunUnixShell: exit status %s of: %s\n",
            status.empty() ? "unknown" : status.substr(0, status.find('\n')).c_str(),
            shown.c_str());
    return false;
  }
  return true;
}

std::wstring ProcessTag() {
  wchar_t desktop[32] = L"0";
  const DWORD n = GetEnvironmentVariableW(L"IXO_TEST_DESKTOP", desktop, 32);
  if (n == 0 || n >= 32) lstrcpyW(desktop, L"0");
  return std::wstring(desktop) + L"-" + std::to_wstring(GetCurrentProcessId());
}

std::string ProcessTagUtf8() {
  const std::wstring tag = ProcessTag();
  return std::string(tag.begin(), tag.end());  // digits and a dash
}

namespace {

struct Wait {
  unsigned long long id;
  DWORD thread;
  std::string text;
};

std::mutex& WaitsLock() {
  static std::mutex lock;
  return lock;
}

std::vector<Wait>& Waits() {
  static std::vector<Wait> waits;
  return waits;
}

}  // namespace

WaitingFor::WaitingFor(std::string what, std::source_location where) {
  std::string file = where.file_name();
  const size_t slash = file.find_last_of("/\\");
  if (slash != std::string::npos) file = file.substr(slash + 1);
  std::lock_guard<std::mutex> hold(WaitsLock());
  static unsigned long long next = 0;
  id_ = ++next;
  Waits().push_back(Wait{id_, GetCurrentThreadId(),
                         what + " (" + file + ":" + std::to_string(where.line()) + ")"});
}

WaitingFor::~WaitingFor() {
  std::lock_guard<std::mutex> hold(WaitsLock());
  std::vector<Wait>& waits = Waits();
  for (auto it = waits.end(); it != waits.begin();) {
    if ((--it)->id == id_) {
      waits.erase(it);
      break;
    }
  }
}

std::string DescribeWaits() {
  std::lock_guard<std::mutex> hold(WaitsLock());
  const std::vector<Wait>& waits = Waits();
  bool threads = false;
  for (const Wait& w : waits) threads |= w.thread != waits.front().thread;
  std::string text;
  for (const Wait& w : waits) {
    text += "    ";
    if (threads) text += "thread " + std::to_string(w.thread) + ": ";
    text += w.text + "\n";
  }
  return text;
}

unsigned long long HangLimitSeconds() {
  const char* text = std::getenv("IXO_TEST_HANG_SECONDS");
  if (!text || !*text) return 180;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  return (end && *end == '\0') ? value : 180;
}

std::wstring ExeDir() {
  wchar_t buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  std::wstring path(buf, n);
  return path.substr(0, path.find_last_of(L'\\'));
}

std::wstring ClipboardText() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* data = static_cast<const wchar_t*>(GlobalLock(memory))) {
      text = data;
      GlobalUnlock(memory);
    }
  }
  CloseClipboard();
  return text;
}

bool SetClipboardText(const std::wstring& text) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  bool ok = false;
  if (memory) {
    memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    ok = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!ok) GlobalFree(memory);
  }
  CloseClipboard();
  return ok;
}

}  // namespace ixo_test
