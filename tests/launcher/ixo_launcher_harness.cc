/*
 * Builds a private install of Ixo.exe, runs it and gathers what the run leaves behind into a
 * LaunchResult. A test creates an InstallTree, changes its files and environment, then calls Run,
 * which may be called repeatedly on the same tree; files and variables stay as they were set. Run
 * hands the engine and the client a report path each through the environment, and reads these
 * key=value files back once the process has ended. While the process lives, Run polls for its
 * message boxes, records each one and clicks OK, until exit or the time limit.
 */
#include "ixo_launcher_harness.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ixo_launcher_test {
namespace {

// Covers the whole polling phase of a run, with all its message boxes, and not each box anew.
constexpr DWORD kRunTimeoutMs = 60000;

// Parents are created first. The recursion ends at the drive root: in C:\a the last backslash is
// at index 2, so only C:\a itself is created. Failures are ignored, because a folder that already
// exists is one of them.
void MakeDirs(const std::wstring& path) {
  size_t slash = path.find_last_of(L'\\');
  if (slash != std::wstring::npos && slash > 2) MakeDirs(path.substr(0, slash));
  CreateDirectoryW(path.c_str(), nullptr);
}

void CopyInto(const std::wstring& from, const std::wstring& to) {
  size_t slash = to.find_last_of(L'\\');
  MakeDirs(to.substr(0, slash));
  // FALSE lets the copy replace an existing file, which the stubs rely on. A failed assertion
  // leaves only this function; the caller carries on in a test already marked as failed.
  ASSERT_TRUE(CopyFileW(from.c_str(), to.c_str(), FALSE))
      << "cannot copy " << Utf8(from) << " error " << GetLastError();
}

std::multimap<std::string, std::string> ReadRecord(const std::wstring& path) {
  std::multimap<std::string, std::string> out;
  // A process that never wrote its report gives an empty map, not an error.
  if (!ixo_test::FileExists(path)) return out;
  std::istringstream lines(ixo_test::ReadFileBytes(path));
  std::string line;
  while (std::getline(lines, line)) {
    // Only the first equals sign splits the line, so "arg=--type=renderer" gives the key "arg" and
    // the value "--type=renderer".
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    out.emplace(line.substr(0, eq), line.substr(eq + 1));
  }
  return out;
}

// Returns a marker text instead of failing, so a test can also expect that a key is absent. A
// repeated key gives "<several>" rather than an arbitrary one of its values.
std::string Only(const std::multimap<std::string, std::string>& map, const std::string& key) {
  auto range = map.equal_range(key);
  if (range.first == range.second) return "<missing>";
  if (std::next(range.first) != range.second) return "<several>";
  return range.first->second;
}

struct BoxSearch {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK FindBox(HWND hwnd, LPARAM lp) {
  auto* search = reinterpret_cast<BoxSearch*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  // #32770 is the system's window class for dialogs, message boxes among them. The process id
  // keeps out dialogs of other programs.
  if (pid == search->pid && wcscmp(cls, L"#32770") == 0 && IsWindowVisible(hwnd)) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

struct ChildScan {
  MessageBoxSeen* seen;
};

BOOL CALLBACK ScanChild(HWND child, LPARAM lp) {
  auto* seen = reinterpret_cast<MessageBoxSeen*>(lp);
  wchar_t cls[64] = {};
  GetClassNameW(child, cls, 64);
  LONG style = GetWindowLongW(child, GWL_STYLE);
  if (!IsWindowVisible(child)) return TRUE;
  // The type is a number in the low bits of the style, not a flag, so it has to be masked out
  // before it is compared.
  if (_wcsicmp(cls, L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
    if (SendMessageW(child, STM_GETICON, 0, 0)) seen->has_icon = true;
  }
  if (_wcsicmp(cls, L"Button") == 0) seen->buttons.push_back(GetDlgCtrlID(child));
  return TRUE;
}

MessageBoxSeen ReadBox(HWND box) {
  MessageBoxSeen seen;
  wchar_t buffer[4096] = {};
  GetWindowTextW(box, buffer, 4096);
  seen.caption = buffer;
  // Cleared so that the caption cannot pass for the text if the box has no such control.
  buffer[0] = 0;
  // The text of a message box is the static control with id 0xFFFF.
  GetDlgItemTextW(box, 0xFFFF, buffer, 4096);
  seen.text = buffer;
  seen.has_owner = GetWindow(box, GW_OWNER) != nullptr;
  EnumChildWindows(box, ScanChild, reinterpret_cast<LPARAM>(&seen));
  return seen;
}

bool BoxHasPendingPaint(HWND box) {
  if (GetUpdateRect(box, nullptr, FALSE)) return true;
  bool pending = false;
  EnumChildWindows(
      box,
      [](HWND child, LPARAM found) -> BOOL {
        // Hidden children are passed over: they get no paint message, so a pending area in one
        // could hold up the caller until its deadline.
        if (!IsWindowVisible(child) || !GetUpdateRect(child, nullptr, FALSE)) return TRUE;
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&pending));
  return pending;
}

// What the screen shows of the box, next to the tests for a person to look
// at, named after the test and the box's place among its boxes.
void SaveBoxPicture(HWND box, size_t number) {
  RECT area{};
  if (!GetWindowRect(box, &area)) return;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::wstring name = L"launcher_box_";
  if (test) name += Wide(std::string(test->name()) + "_" + std::to_string(number));
  // Width x height + left + top: a box from (100, 50) to (400, 250) gives 300x200+100+50.
  const std::wstring crop = std::to_wstring(area.right - area.left) + L"x" +
                            std::to_wstring(area.bottom - area.top) + L"+" +
                            std::to_wstring(area.left) + L"+" + std::to_wstring(area.top);
  ixo_test::RunUnixShell(L"/usr/bin/import -window root -crop " + crop + L" +repage png:" +
                         UnixPath(ixo_test::ExeDir() + L"\\" + name + L".png"));
}

// Makes the block CreateProcessW expects: name=value entries, each ended by a null, and one more
// null at the end. Overrides replace inherited variables whatever the case of their names, and an
// override with an empty value removes the variable.
std::wstring BuildEnvironment(const std::map<std::wstring, std::wstring>& overrides) {
  std::map<std::wstring, std::wstring> vars;
  std::vector<std::wstring> order;
  wchar_t* block = GetEnvironmentStringsW();
  std::wstring out;
  for (wchar_t* p = block; *p; p += wcslen(p) + 1) {
    std::wstring entry = p;
    // The search starts at 1 because Windows keeps entries whose names begin with an equals sign,
    // such as "=C:=C:\dir"; its name is then read as "=C:".
    size_t eq = entry.find(L'=', 1);
    std::wstring name = eq == std::wstring::npos ? entry : entry.substr(0, eq);
    bool overridden = false;
    for (const auto& [key, value] : overrides) {
      if (_wcsicmp(key.c_str(), name.c_str()) == 0) overridden = true;
    }
    if (!overridden) out += entry + L'\0';
  }
  FreeEnvironmentStringsW(block);
  for (const auto& [key, value] : overrides) {
    if (!value.empty()) out += key + L"=" + value + L'\0';
  }
  out += L'\0';
  return out;
}

}  // namespace

// Gives the path back unchanged where the converter does not exist, as outside Wine, or cannot
// convert it.
std::wstring UnixPath(const std::wstring& windows) {
  char unix_path[MAX_PATH * 3] = {};
  // Wine maps drive letters to Unix folders; the converter knows how.
  using ToUnix = char*(__cdecl*)(const wchar_t*);
  auto to_unix = reinterpret_cast<ToUnix>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
  if (!to_unix) return windows;
  char* converted = to_unix(windows.c_str());
  if (!converted) return windows;
  lstrcpynA(unix_path, converted, sizeof(unix_path));
  // The converter's result is allocated on the process heap and belongs to the caller.
  HeapFree(GetProcessHeap(), 0, converted);
  return Wide(unix_path);
}

std::string LaunchResult::Engine(const std::string& key) const { return Only(engine, key); }
std::string LaunchResult::Client(const std::string& key) const { return Only(client, key); }

std::vector<std::string> LaunchResult::EngineArgs() const {
  // The record keeps the order the engine saw.
  std::vector<std::string> args;
  auto range = engine.equal_range("arg");
  for (auto it = range.first; it != range.second; ++it) args.push_back(it->second);
  return args;
}

std::wstring ProductDir() {
  // The tests live in <build>\tests\launcher, the product in <build>\Ixo.
  std::wstring dir = ixo_test::ExeDir() + L"\\..\\..\\Ixo";
  wchar_t full[MAX_PATH];
  // Resolves the ".." parts, so that the paths built on this one are in plain form.
  GetFullPathNameW(dir.c_str(), MAX_PATH, full, nullptr);
  return full;
}

bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b) {
  return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

// The message has to follow the closing bracket directly, and the first such line counts.
// "[1:2:3:ERROR:a/b.cc(40)] text" gives "ERROR:a/b.cc"; without the line number, expectations
// survive edits to the source.
std::string LogLineOrigin(const std::string& log, const std::string& message) {
  const size_t at = log.find("] " + message);
  if (at == std::string::npos) return "<missing>";
  const size_t start = log.rfind('\n', at);
  // "[pid:tid:time:SEV:file(line)": the last two fields without the line.
  std::string prefix = log.substr(start == std::string::npos ? 0 : start + 1,
                                  at - (start == std::string::npos ? 0 : start + 1));
  prefix = prefix.substr(0, prefix.rfind('('));
  const size_t file_colon = prefix.rfind(':');
  if (file_colon == std::string::npos) return "<malformed>";
  const size_t severity_colon = prefix.rfind(':', file_colon - 1);
  // With no colon before the severity the prefix starts at the bracket, which index 1 skips.
  return prefix.substr(severity_colon == std::string::npos ? 1 : severity_colon + 1);
}

// The first call only measures. The length is passed explicitly, so the size counts no terminating
// null and the string comes out exactly as long as its text.
std::string Utf8(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr,
                                 0, nullptr, nullptr);
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

std::wstring Wide(const std::string& text) {
  int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(size, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

InstallTree::InstallTree(Layout layout) {
  const std::wstring product = ProductDir();
  CopyInto(product + L"\\Ixo.exe", Path(L"Ixo.exe"));
  CopyInto(product + L"\\chrome_elf.dll", Path(L"chrome_elf.dll"));
  const std::wstring engine_dir = layout == Layout::kFramework ? L"framework\\" : L"";
  // The engine comes from the product's framework folder in both layouts; only its place in the
  // tree differs.
  CopyInto(product + L"\\framework\\chrome.dll", Path(engine_dir + L"chrome.dll"));
  for (const wchar_t* data : {L"icudtl.dat", L"resources.pak", L"locales\\en-US.pak"}) {
    WriteText(engine_dir + data, "engine data\n");
  }
  MakeDirs(Path(L"localappdata"));
  MakeDirs(Path(L"tmp"));
  // Profile and temporary files stay inside the tree, apart from those of the user and of other
  // tests.
  env_[L"LOCALAPPDATA"] = Path(L"localappdata");
  env_[L"TMP"] = Path(L"tmp");
  env_[L"TEMP"] = Path(L"tmp");
  env_[L"IXO_STANDIN_EXIT_AT_ONCE"] = L"1";
}

void InstallTree::AddStub(const std::wstring& stub_file_name, const std::wstring& relative) {
  CopyInto(ixo_test::ExeDir() + L"\\" + stub_file_name, Path(relative));
}

void InstallTree::AddProductClient() {
  // The tests' build of it checks member blocks and one-thread objects.
  CopyInto(ixo_test::ExeDir() + L"\\..\\checked\\ixo_client.dll", Path(L"ixo_client.dll"));
}

void InstallTree::Remove(const std::wstring& relative) { DeleteFileW(Path(relative).c_str()); }

void InstallTree::WriteText(const std::wstring& relative, const std::string& text) {
  std::wstring path = Path(relative);
  MakeDirs(path.substr(0, path.find_last_of(L'\\')));
  ixo_test::WriteFileBytes(path, text);
}

LaunchResult InstallTree::Run(const std::wstring& arguments,
                              const std::function<void(HANDLE process)>& while_running) {
  LaunchResult result;
  const std::wstring engine_report = Path(L"engine-report.txt");
  const std::wstring client_report = Path(L"client-report.txt");
  const std::wstring stderr_path = Path(L"stderr.txt");
  // Reports of an earlier run on this tree must go first, or a process that writes none would seem
  // to have written them.
  DeleteFileW(engine_report.c_str());
  DeleteFileW(client_report.c_str());
  // A copy, so the report paths are not added to the tree's own settings.
  std::map<std::wstring, std::wstring> env = env_;
  env[L"IXO_STANDIN_REPORT"] = engine_report;
  env[L"IXO_STUB_CLIENT_REPORT"] = client_report;
  std::wstring environment = BuildEnvironment(env);

  // The handle must be inheritable, and CreateProcessW told to inherit, for the child to write to
  // it.
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE err = CreateFileW(stderr_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(err, INVALID_HANDLE_VALUE);
  STARTUPINFOW si = {sizeof(si)};
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nullptr;
  // Standard output goes to the same file, so stderr_text holds both.
  si.hStdOutput = err;
  si.hStdError = err;
  PROCESS_INFORMATION pi = {};
  // A writable string, since CreateProcessW may change the command line in place.
  std::wstring command = L"\"" + Path(L"Ixo.exe") + L"\" " + arguments;
  BOOL started = FALSE;
  // Wine under load now and then refuses a start with ERROR_INTERNAL_ERROR;
  // a second try goes through.
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    if (attempt > 0) Sleep(200);
    started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                             CREATE_UNICODE_ENVIRONMENT, environment.data(),
                             // Not the executable's directory, so the
                             // start-up must change to it itself.
                             Path(L"tmp").c_str(), &si, &pi);
    if (!started && GetLastError() != ERROR_INTERNAL_ERROR) break;
  }
  CloseHandle(err);
  if (!started) {
    ADD_FAILURE() << "cannot start Ixo.exe, error " << GetLastError();
    return result;
  }
  CloseHandle(pi.hThread);
  // Runs to its end before the polling and the time limit begin; a message box that opens
  // meanwhile is not answered until it returns.
  if (while_running) while_running(pi.hProcess);
  ULONGLONG deadline = GetTickCount64() + kRunTimeoutMs;
  for (;;) {
    // Also the pause between two looks for a box; waiting on the process instead of sleeping
    // notices its exit at once.
    if (WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0) break;
    BoxSearch search = {pi.dwProcessId, nullptr};
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    if (search.found) {
      const HWND box = search.found;
      // The picture is taken once the box has painted itself.
      while (BoxHasPendingPaint(box) && GetTickCount64() < deadline) {
        WaitForSingleObject(pi.hProcess, 20);
      }
      result.boxes.push_back(ReadBox(box));
      SaveBoxPicture(box, result.boxes.size());
      // A person's click on OK.
      RECT ok{};
      // The click goes to the middle of the button in screen coordinates. A box without an OK
      // button fails here as well, because GetDlgItem then returns null.
      if (!GetWindowRect(GetDlgItem(box, IDOK), &ok) ||
          !ixo_test::RunXdotool(L"mousemove " + std::to_wstring((ok.left + ok.right) / 2) + L" " +
                                std::to_wstring((ok.top + ok.bottom) / 2) + L" click 1")) {
        ADD_FAILURE() << "cannot click the box's OK button";
      }
      // The box goes before the next one is looked for.
      while (IsWindow(box) && IsWindowVisible(box) && GetTickCount64() < deadline) {
        WaitForSingleObject(pi.hProcess, 20);
      }
    }
    if (GetTickCount64() > deadline) {
      result.timed_out = true;
      TerminateProcess(pi.hProcess, 999);
      // TerminateProcess only starts the ending, so it is waited for before the exit code and the
      // files are read. A run that was cut off reports 999.
      WaitForSingleObject(pi.hProcess, 5000);
      break;
    }
  }
  GetExitCodeProcess(pi.hProcess, &result.exit_code);
  CloseHandle(pi.hProcess);
  result.stderr_text = ixo_test::ReadFileBytes(stderr_path);
  result.engine = ReadRecord(engine_report);
  result.client = ReadRecord(client_report);
  return result;
}

}  // namespace ixo_launcher_test
