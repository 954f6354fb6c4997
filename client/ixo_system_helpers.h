// Thin helpers over Windows paths, the executable's location, environment
// variables, the OS version and registry keys. Any thread. Failures come back
// as false, an absent optional, zeros or a Windows error code.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// shlwapi.h maps PathAppend to PathAppendW; ours is a different function.
#ifdef PathAppend
#undef PathAppend
#endif

namespace ixo_client {

// "X:\..." / "X:/..." (the drive letter is not examined) or two leading separators.
bool IsAbsoluteWindowsPath(const std::wstring& path);
// directory + "\" (unless empty or already ending in a separator) + name.
std::wstring PathAppend(const std::wstring& directory, std::wstring_view name);
std::wstring PathAppend(const std::wstring& directory, std::string_view utf8_name);
std::wstring NormalizePathSlashes(const std::wstring& path);

// The directory of the running executable, without a trailing separator.
// `out` is untouched on failure.
[[nodiscard]] bool GetExecutableDirectory(std::wstring* out);

// Absent when the variable is not set; a variable set to "" is present and empty.
std::optional<std::string> GetEnvironmentVariableUtf8(std::string_view name);

struct OsVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  uint32_t update_build_revision = 0;
};
// Read once per process; zeros for what cannot be read.
const OsVersion& OsVersionInfo();

// Owns one open registry key, or none.
class RegKey {
 public:
  RegKey() = default;
  ~RegKey();
  RegKey(RegKey&& other) noexcept;
  RegKey& operator=(RegKey&& other) noexcept;
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  // Holds no handle when RegOpenKeyExW fails.
  static RegKey Open(HKEY root, const wchar_t* subkey, REGSAM access);

  bool is_open() const { return key_ != nullptr; }
  // 0 with the value stored; a query error unchanged (a value over 4 bytes
  // included); ERROR_CANTREAD for a value that is not REG_DWORD.
  [[nodiscard]] LONG ReadValueDW(const wchar_t* name, DWORD* out) const;
  // As ReadValueDW but whatever the value's type: its first 4 bytes, the
  // rest zero for a shorter value.
  [[nodiscard]] LONG ReadValue4(const wchar_t* name, DWORD* out) const;

 private:
  explicit RegKey(HKEY key) : key_(key) {}
  HKEY key_ = nullptr;
};

}  // namespace ixo_client
