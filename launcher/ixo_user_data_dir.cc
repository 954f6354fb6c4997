/*
 * Works through the sources of a user-data directory in falling precedence and turns the first
 * non-empty answer into an absolute, existing directory. ComputeUserDataDir does the choosing; the
 * registry, environment and temp helpers return an empty string for "nothing here", which moves
 * the search on. IsUsableDirectory then normalises the choice in place and creates it, and a
 * choice that fails gives way to the default path. ResolveUserDataDir caches the first result.
 * InitInstallDetails has to run earlier, since the default path contains the install suffix.
 */
#include "ixo_user_data_dir.h"

#include <windows.h>

#include <cstdlib>

#include "ixo_command_line.h"
#include "ixo_scoped_handle.h"
#include "ixo_startup_runtime.h"

namespace ixo_launcher {
namespace {

constexpr wchar_t kProductWord[] = L"Ixo";
constexpr wchar_t kValueName[] = L"UserDataDir";
constexpr int kHeadlessAttempts = 50;

std::wstring ExpandPathVariables(const std::wstring& path) {
  DWORD size = ExpandEnvironmentStringsW(path.c_str(), nullptr, 0);
  if (size == 0) return path;
  std::wstring out(size, L'\0');
  DWORD written = ExpandEnvironmentStringsW(path.c_str(), out.data(), size);
  // The environment can change between the two calls; if the text no longer fits, the unexpanded
  // path is returned.
  if (written == 0 || written > size) return path;
  // The count includes the terminator, which a std::wstring must not hold as a character.
  out.resize(written - 1);
  return out;
}

// A missing key, a missing value, a non-string type and a failed read all give an empty string,
// which callers take as "not set". `view` is added to the access rights to pick a registry view; 0
// leaves the process default.
std::wstring ReadRegistryString(HKEY root, const std::wstring& subkey, REGSAM view) {
  ScopedRegKey key;
  if (!key.Open(root, subkey.c_str(), KEY_QUERY_VALUE | view)) return {};
  std::wstring result;
  DWORD type = 0;
  DWORD bytes = 0;
  if (RegQueryValueExW(key.get(), kValueName, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && bytes > 0) {
    // The extra character leaves room when the byte count is odd: 7 bytes give 3 + 1 characters,
    // which is 8 bytes.
    std::wstring buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key.get(), kValueName, nullptr, &type,
                         reinterpret_cast<BYTE*>(buffer.data()),
                         &size) == ERROR_SUCCESS) {
      // Stored strings may or may not carry their terminator.
      buffer.resize(size / sizeof(wchar_t));
      while (!buffer.empty() && buffer.back() == L'\0') buffer.pop_back();
      result = buffer;
    }
  }
  return result;
}

std::wstring TempFolder() {
  wchar_t buffer[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  // When the buffer is too small, the call returns the size it needs, so a value above MAX_PATH
  // means the buffer holds no path.
  if (n == 0 || n > MAX_PATH) return {};
  return std::wstring(buffer, n);
}

std::wstring NewHeadlessDirectory() {
  std::wstring temp = TempFolder();
  if (temp.empty()) return {};
  if (temp.back() != L'\\') temp.push_back(L'\\');
  std::wstring base = temp + L"Headless_" + kProductWord + L"_" +
                      std::to_wstring(GetCurrentProcessId()) + L"_" +
                      std::to_wstring(GetTickCount64());
  std::wstring candidate = base;
  srand(static_cast<unsigned>(GetTickCount64() ^ GetCurrentProcessId()));
  for (int attempt = 0; attempt < kHeadlessAttempts; ++attempt) {
    // The first attempt uses the plain name; a random suffix is added only after a failure to
    // create it.
    if (attempt > 0) candidate = base + L"_" + std::to_wstring(rand());
    // Only a directory made now counts: one left by another run is not ours.
    if (CreateDirectoryW(candidate.c_str(), nullptr)) return candidate;
  }
  return {};
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Cuts "D:\" down to "D:" as well, so it suits only a base that gets a backslash appended, as in
// DefaultUserDataDir.
void StripTrailingSeparators(std::wstring* path) {
  while (!path->empty() && IsSeparator(path->back())) path->pop_back();
}

// A drive's root keeps its separator: "D:" alone names the drive's current
// directory, which the start made the executable's, so a profile asked for
// at the root of D: would land in the installation.
void StripTrailingSeparatorsKeepingRoot(std::wstring* path) {
  // The floor is the shortest length allowed: "D:\\" stops at 3 characters and stays "D:\", while
  // "D:\data\" becomes "D:\data". A path made only of separators has floor 0 and ends up empty.
  const size_t floor = path->size() >= 3 && (*path)[1] == L':' && IsSeparator((*path)[2]) ? 3 : 0;
  while (path->size() > floor && IsSeparator(path->back())) path->pop_back();
}

std::wstring MakeAbsolute(const std::wstring& path) {
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring out(size, L'\0');
  DWORD n = GetFullPathNameW(path.c_str(), size, out.data(), nullptr);
  // The first call counts the terminator and this one does not, so n equals size - 1 when nothing
  // changed; n >= size means the path did not fit.
  if (n == 0 || n >= size) return path;
  out.resize(n);
  return out;
}

// Rewrites `path` to its absolute form even when it returns false, so use the string only after
// true. An empty path is refused before GetFullPathNameW sees it.
bool IsUsableDirectory(std::wstring* path) {
  if (path->empty()) return false;
  *path = MakeAbsolute(*path);
  StripTrailingSeparatorsKeepingRoot(path);
  if (path->empty()) return false;
  DWORD attributes = GetFileAttributesW(path->c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  return CreateDirectoryWithParents(*path);
}

std::wstring DefaultUserDataDir() {
  std::wstring base;
  DWORD size = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
  if (size > 0) {
    base.assign(size, L'\0');
    DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", base.data(), size);
    // A variable that grew since the size was asked for counts as missing, and the temp folder
    // takes its place.
    base.resize(n < size ? n : 0);
  }
  if (base.empty()) base = TempFolder();
  StripTrailingSeparators(&base);
  return base + L"\\" + kProductWord + GetInstallDetails().install_suffix + L"\\User Data";
}

}  // namespace

// Works from the deepest missing parent outwards: for "C:\a\b" it recurses into "C:\a", skips "C:"
// because of its length of 2, then creates "C:\a" and "C:\a\b". The recursion stops at the first
// ancestor that exists, and fails if that one is a file.
bool CreateDirectoryWithParents(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  size_t slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos && slash > 0) {
    std::wstring parent = path.substr(0, slash);
    // A drive root ("C:") or a share root needs no creating.
    if (parent.size() > 2 && !CreateDirectoryWithParents(parent)) return false;
  }
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  // Another process may have created the directory after the first test, so a failed create is
  // checked again before it counts as a failure.
  attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::wstring> ComputeUserDataDir(const IxoCommandLine& command_line) {
  std::wstring chosen = command_line.GetSwitchValue(L"user-data-dir");
  if (chosen.empty()) {
    // Policy values look at the machine root first, so a machine policy beats a user one; the
    // product's own value below uses the opposite order.
    const std::wstring policy_key = std::wstring(L"SOFTWARE\\Policies\\") + kProductWord;
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      chosen = ReadRegistryString(root, policy_key, 0);
      if (!chosen.empty()) break;
    }
    // Environment variables are expanded in registry values only; the switch value is used as it
    // was given.
    if (!chosen.empty()) chosen = ExpandPathVariables(chosen);
  }
  if (chosen.empty()) {
    const std::wstring product_key = std::wstring(L"Software\\") + kProductWord;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      // The 32-bit view makes 32-bit and 64-bit processes read the same key under the machine
      // root.
      chosen = ReadRegistryString(root, product_key, KEY_WOW64_32KEY);
      if (!chosen.empty()) break;
    }
    if (!chosen.empty()) chosen = ExpandPathVariables(chosen);
  }
  // If no headless directory can be made, `chosen` stays empty, IsUsableDirectory refuses it and
  // the default is tried.
  if (chosen.empty() && command_line.HasSwitch(L"headless")) chosen = NewHeadlessDirectory();
  StripTrailingSeparatorsKeepingRoot(&chosen);
  if (IsUsableDirectory(&chosen)) return chosen;

  std::wstring fallback = DefaultUserDataDir();
  if (IsUsableDirectory(&fallback)) return fallback;
  return std::nullopt;
}

const std::optional<std::wstring>& ResolveUserDataDir(const IxoCommandLine& command_line) {
  // The command line of the first call decides; the argument of later calls has no effect.
  static const std::optional<std::wstring> resolved = ComputeUserDataDir(command_line);
  return resolved;
}

}  // namespace ixo_launcher
