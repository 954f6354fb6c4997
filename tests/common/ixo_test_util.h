// Helpers shared by every test area.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace ixo_test {

// A new empty directory under the temporary folder, removed with everything
// in it when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::wstring& path() const { return path_; }
  // path() + L"\\" + name.
  std::wstring Child(const std::wstring& name) const;

 private:
  std::wstring path_;
};

// Whole-file helpers for fixtures; they fail the current test on error.
std::string ReadFileBytes(const std::wstring& path);
void WriteFileBytes(const std::wstring& path, const std::string& bytes);
bool FileExists(const std::wstring& path);
// The file's bytes into `out`; false, failing nothing, while the file is
// missing or another writer holds it (for polls on files a product writes).
bool TryReadFile(const std::wstring& path, std::string* out);
// The file's bytes, or empty while it does not exist.
inline std::string ReadIfThere(const std::wstring& path) {
  return FileExists(path) ? ReadFileBytes(path) : std::string();
}

// Sets environment variables for a child process and clears them afterwards.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  void Set(const wchar_t* name, const std::wstring& value) {
    names_.push_back(name);
    SetEnvironmentVariableW(name, value.c_str());
  }
  ~ScopedEnv() {
    for (const wchar_t* name : names_) SetEnvironmentVariableW(name, nullptr);
  }

 private:
  std::vector<const wchar_t*> names_;
};

// The lines of `log` that name the temporary folder or the user's profile
// directory in full, so a test can show its log lines keep user paths out.
std::vector<std::string> LinesNamingUserDirectories(const std::string& log);

// Directory of the running test executable, without a trailing backslash.
std::wstring ExeDir();

// This process among every test process of the run, for names of scratch
// files in the Linux /tmp: each test desktop has a Wine server of its own, so
// a process id alone repeats across desktops.
std::wstring ProcessTag();
std::string ProcessTagUtf8();

// Runs xdotool with the arguments and waits for it (at most 5 s). Its input
// reaches the X server as real input (XTest), which the system reports as
// hardware input. False when it could not be started.
bool RunXdotool(const std::wstring& arguments);

// Runs a command line in the Linux shell and waits for it (at most 5 s);
// false when it could not be started.
bool RunUnixShell(const std::wstring& command);

// The clipboard's Unicode text; empty when it holds none or cannot be opened.
std::wstring ClipboardText();
// Puts the text on the clipboard; false when it could not.
bool SetClipboardText(const std::wstring& text);

}  // namespace ixo_test
