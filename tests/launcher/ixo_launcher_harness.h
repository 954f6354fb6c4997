// Runs Ixo.exe as a child process in a temporary installation tree: builds
// the tree from the product's files and stub libraries, starts the launcher
// with a chosen command line and environment, answers its message boxes
// (reading them first) and collects what the stand-in engine and the stub
// client recorded.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"

namespace ixo_launcher_test {

// What a message box of the launcher showed.
struct MessageBoxSeen {
  std::wstring caption;
  std::wstring text;
  bool has_owner = false;
  bool has_icon = false;
  // Control ids of the visible push buttons.
  std::vector<int> buttons;
};

struct LaunchResult {
  DWORD exit_code = 0;
  bool timed_out = false;
  std::vector<MessageBoxSeen> boxes;
  std::string stderr_text;
  // key=value lines the stand-in engine wrote; empty when it never ran.
  std::multimap<std::string, std::string> engine;
  // key=value lines the stub client wrote.
  std::multimap<std::string, std::string> client;

  bool engine_ran() const { return !engine.empty(); }
  // The only value of `key`; "<missing>" or "<several>" otherwise.
  std::string Engine(const std::string& key) const;
  std::string Client(const std::string& key) const;
  std::vector<std::string> EngineArgs() const;
};

enum class Layout {
  kFramework,  // Engine files in framework\ beside Ixo.exe.
  kFlat,       // Engine files next to Ixo.exe.
};

class InstallTree {
 public:
  // Ixo.exe and chrome_elf.dll, the stand-in engine and its data files in
  // `layout`, and no client library.
  explicit InstallTree(Layout layout = Layout::kFramework);

  const std::wstring& root() const { return dir_.path(); }
  std::wstring Path(const std::wstring& relative) const { return dir_.Child(relative); }

  // Copies a stub library built beside the tests to `relative`.
  void AddStub(const std::wstring& stub_file_name, const std::wstring& relative);
  // The product's own client library, built with the test programs' checks
  // of member blocks and one-thread objects (tests/checked).
  void AddProductClient();
  void Remove(const std::wstring& relative);
  void WriteText(const std::wstring& relative, const std::string& text);

  // Environment set for every run besides the recorders: LOCALAPPDATA and
  // the temporary folder point into the tree.
  void SetEnv(const std::wstring& name, const std::wstring& value) { env_[name] = value; }

  // Runs Ixo.exe with `arguments` (already quoted) until it ends; the
  // stand-in engine returns at once with IXO_STANDIN_EXIT_CODE. Handles the
  // test process made inheritable are inherited. `while_running` is called
  // with the process handle right after the start.
  LaunchResult Run(const std::wstring& arguments,
                   const std::function<void(HANDLE process)>& while_running = {});

 private:
  ixo_test::TempDir dir_;
  std::map<std::wstring, std::wstring> env_;
};

// Directory of the product's installation tree that the build made.
std::wstring ProductDir();

// The severity and source file of the first line of `log` whose message
// begins with `message`, as its prefix writes them ("ERROR:file.cc");
// "<missing>" when no line has that message.
std::string LogLineOrigin(const std::string& log, const std::string& message);

// The source file of every log line of the start-up itself.
inline constexpr char kStartupSource[] = "ixo_client_scaffold_main.cc";

bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b);
std::string Utf8(const std::wstring& text);
std::wstring Wide(const std::string& text);
// The Unix path Wine maps a Windows path to; the path itself without Wine.
std::wstring UnixPath(const std::wstring& windows);

}  // namespace ixo_launcher_test
