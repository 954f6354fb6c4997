/*
 * Wraps Windows calls for the executable's directory, environment variables, the OS version and
 * registry keys, next to path helpers that work on text alone and never touch the disk. RegKey
 * owns its handle and closes it when destroyed; OsVersionInfo uses one to complete the version it
 * caches.
 */
#include "ixo_system_helpers.h"

#include "ixo_text_conversion.h"

#include <vector>

namespace ixo_client {
namespace {

inline bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

bool IsAbsoluteWindowsPath(const std::wstring& path) {
  // The character before ":" is not examined; callers that need a drive
  // letter test it themselves.
  if (path.size() >= 3 && path[1] == L':' && IsSeparator(path[2])) return true;
  // Two leading separators, as in "\\server\share". "C:file" and a single leading slash depend on
  // a current drive or directory and fail both tests.
  return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

// An empty directory gives the name alone, and an existing trailing slash of either kind is kept:
// "C:/a/" and "b" give "C:/a/b".
std::wstring PathAppend(const std::wstring& directory, std::wstring_view name) {
  std::wstring out = directory;
  if (!out.empty() && !IsSeparator(out.back())) out.push_back(L'\\');
  out.append(name);
  return out;
}

std::wstring PathAppend(const std::wstring& directory, std::string_view utf8_name) {
  return PathAppend(directory, std::wstring_view(Utf8ToWide(utf8_name)));
}

std::wstring NormalizePathSlashes(const std::wstring& path) {
  std::wstring out = path;
  for (wchar_t& c : out) {
    if (c == L'/') c = L'\\';
  }
  return out;
}

bool GetExecutableDirectory(std::wstring* out) {
  constexpr DWORD kCapacity = 32768;
  std::vector<wchar_t> buffer(kCapacity);
  const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), kCapacity);
  // A truncated path is reported as a length equal to the capacity, so that counts as failure too;
  // *out is then left alone.
  if (length == 0 || length >= kCapacity) return false;
  std::wstring path(buffer.data(), length);
  const size_t last = path.rfind(L'\\');
  // The separator is dropped as well, so an executable in a drive's root gives just the letter and
  // colon, to which PathAppend adds the slash back.
  out->assign(last == std::wstring::npos ? std::wstring() : path.substr(0, last));
  return true;
}

std::optional<std::string> GetEnvironmentVariableUtf8(std::string_view name) {
  const std::wstring wide_name = Utf8ToWide(name);
  DWORD needed = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value;
  // Another thread may grow the variable between the size query and the
  // read; then the read answers the new required size, not a count, and we
  // try again with that size.
  for (int attempt = 0; attempt < 8; ++attempt) {
    value.resize(needed);
    // A read of an empty variable also returns 0 and need not reset the last error, so a stale
    // ERROR_ENVVAR_NOT_FOUND would make it look unset.
    SetLastError(ERROR_SUCCESS);
    const DWORD got = GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
    if (got == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();  // set to the empty text meanwhile
    }
    // Success counts without the terminator, needed counts with it: "abc" needs 4 and returns 3.
    if (got < needed) {
      value.resize(got);
      return WideToUtf8(value);
    }
    needed = got;
  }
  return std::nullopt;
}

// Worked out once, on first use, and then shared. A lookup that fails leaves its fields at
// OsVersion's initial values.
const OsVersion& OsVersionInfo() {
  static const OsVersion version = [] {
    OsVersion v;
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
      // RtlGetVersion reports the real version, whereas GetVersionExW depends on the application
      // manifest.
      auto rtl_get_version = reinterpret_cast<ixo_win::RtlGetVersionFn>(
          reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
      if (rtl_get_version) {
        OSVERSIONINFOW info{};
        info.dwOSVersionInfoSize = sizeof(info);
        if (rtl_get_version(&info) == 0) {
          v.major = info.dwMajorVersion;
          v.minor = info.dwMinorVersion;
          v.build = info.dwBuildNumber;
        }
      }
    }
    RegKey key = RegKey::Open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                              KEY_QUERY_VALUE);
    DWORD ubr = 0;
    if (key.is_open() && key.ReadValue4(L"UBR", &ubr) == ERROR_SUCCESS) {
      v.update_build_revision = ubr;
    }
    return v;
  }();
  return version;
}

RegKey::~RegKey() {
  if (key_) RegCloseKey(key_);
}

// Clearing the source keeps its destructor from closing the handle a second time.
RegKey::RegKey(RegKey&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }

RegKey& RegKey::operator=(RegKey&& other) noexcept {
  if (this != &other) {
    if (key_) RegCloseKey(key_);
    key_ = other.key_;
    other.key_ = nullptr;
  }
  return *this;
}

RegKey RegKey::Open(HKEY root, const wchar_t* subkey, REGSAM access) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subkey, 0, access, &key) != ERROR_SUCCESS) return RegKey();
  return RegKey(key);
}

LONG RegKey::ReadValueDW(const wchar_t* name, DWORD* out) const {
  if (!key_) return ERROR_INVALID_HANDLE;
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof(value);
  const LONG result =
      RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  if (result != ERROR_SUCCESS) return result;
  if (type != REG_DWORD) return ERROR_CANTREAD;
  *out = value;
  return ERROR_SUCCESS;
}

// Unlike ReadValueDW, takes a value of any registry type if it fits four bytes; a shorter one
// fills the low bytes and the rest stay 0. A longer one returns ERROR_MORE_DATA.
LONG RegKey::ReadValue4(const wchar_t* name, DWORD* out) const {
  if (!key_) return ERROR_INVALID_HANDLE;
  DWORD value = 0;
  DWORD size = sizeof(value);
  const LONG result =
      RegQueryValueExW(key_, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  if (result != ERROR_SUCCESS) return result;
  *out = value;
  return ERROR_SUCCESS;
}

}  // namespace ixo_client
