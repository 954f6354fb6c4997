#include "ixo_agent_skill_installer.h"

#include "ixo_windows.h"

#include <shellapi.h>
#include <shlobj.h>
#include <winioctl.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "ixo_i18n.h"
#include "ixo_text_util.h"

namespace ixo_client {

namespace {

constexpr wchar_t kLinkName[] = L"ixo-browser";
constexpr wchar_t kLegacyPiFolder[] = L".pi\\agent\\extensions";

std::wstring& ProfileOverride() {
  static std::wstring dir;
  return dir;
}

std::wstring& ProgramOverride() {
  static std::wstring dir;
  return dir;
}

std::wstring StripTrailingBackslashes(std::wstring path) {
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

std::wstring Join(const std::wstring& a, const std::wstring& b) {
  return StripTrailingBackslashes(a) + L"\\" + b;
}

std::wstring RealUserProfileDir() {
  std::wstring dir;
  PWSTR known = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &known)) && known) {
    dir = known;
  }
  if (known) CoTaskMemFree(known);
  if (dir.empty()) {
    wchar_t buffer[261] = {};
    const DWORD n = GetEnvironmentVariableW(L"USERPROFILE", buffer, 261);
    if (n > 0 && n <= 260) dir.assign(buffer, n);
  }
  return StripTrailingBackslashes(dir);
}

std::wstring ProgramDir() {
  if (!ProgramOverride().empty()) return ProgramOverride();
  wchar_t path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n > 259) return {};
  const std::wstring full(path, n);
  const size_t slash = full.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : full.substr(0, slash);
}

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsReparsePoint(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

SkillInstallResult LinkError(const std::wstring& path, DWORD error) {
  SkillInstallResult result;
  result.message =
      I18nFormat("settings.developer.skillInstall.linkError", {path, Win32ErrorText(error)});
  return result;
}

// The mount-point reparse data of a junction to `target`.
std::vector<char> MountPointData(const std::wstring& target) {
  const std::wstring substitute = L"\\??\\" + target;
  const WORD substitute_bytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  const WORD print_bytes = static_cast<WORD>(target.size() * sizeof(wchar_t));
  const WORD data_length = static_cast<WORD>(substitute_bytes + print_bytes + 12);
  // Tag, data length, reserved; then four name offsets and lengths; then the names.
  std::vector<char> buffer(8 + data_length, 0);
  auto put16 = [&buffer](size_t at, WORD value) { std::memcpy(&buffer[at], &value, 2); };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(&buffer[0], &tag, 4);
  put16(4, data_length);
  put16(6, 0);
  put16(8, 0);
  put16(10, substitute_bytes);
  put16(12, static_cast<WORD>(substitute_bytes + 2));
  put16(14, print_bytes);
  std::memcpy(&buffer[16], substitute.data(), substitute_bytes);
  std::memcpy(&buffer[16 + substitute_bytes + 2], target.data(), print_bytes);
  return buffer;
}

}  // namespace

const std::vector<IxoSkillTarget>& SkillTargets() {
  static const std::vector<IxoSkillTarget> targets = {
      {"claude", L"Claude Code", "claude", L".claude\\skills"},
      {"codex", L"Codex", "openai", L".codex\\skills"},
      {"cursor", L"Cursor", "cursor", L".cursor\\skills"},
      {"hermes", L"Hermes", "hermes", L".hermes\\skills"},
      {"openclaw", L"OpenClaw", "openclaw", L".openclaw\\skills"},
      {"pi", L"Pi", "pi", L".pi\\agent\\skills"},
      {"grok", L"Grok Build", "grok", L".grok\\skills"},
      {"grokbot", L"Grok Bot", "grokbot", L".agents\\skills"},
      {"antigravity", L"Antigravity", "antigravity", L".gemini\\skills"},
      {"copilot", L"GitHub Copilot", "copilot", L".copilot\\skills"},
      {"opencode", L"OpenCode", "opencode", L".config\\opencode\\skills"},
      {"qwen", L"Qwen Code", "qwen", L".qwen\\skills"},
      {"codebuddy", L"CodeBuddy", "codebuddy", L".codebuddy\\skills"},
      {"agents", L"Common agents", "generic", L".agents\\skills"},
  };
  return targets;
}

std::wstring UserProfileDir() {
  if (!ProfileOverride().empty()) return ProfileOverride();
  static std::once_flag once;
  static std::wstring dir;
  std::call_once(once, [] { dir = RealUserProfileDir(); });
  return dir;
}

std::wstring SkillLinkPath(const IxoSkillTarget& target) {
  return Join(Join(UserProfileDir(), target.folder), kLinkName);
}

std::wstring SkillDisplayPath(const IxoSkillTarget& target) {
  return std::wstring(L"~\\") + target.folder;
}

std::wstring SkillResourceDir() {
  const std::wstring program = ProgramDir();
  if (program.empty()) return {};
  return program + L"\\resources\\ixo-browser-skill";
}

std::wstring ResolveFinalPath(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::wstring buffer(4096, L'\0');
  const DWORD n = GetFinalPathNameByHandleW(file, buffer.data(), 4096,
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  CloseHandle(file);
  if (n == 0 || n >= 4096) return {};
  buffer.resize(n);
  if (buffer.size() > 7 && buffer.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
    buffer = L"\\\\" + buffer.substr(8);
  } else if (buffer.size() > 3 && buffer.compare(0, 4, L"\\\\?\\") == 0) {
    buffer = buffer.substr(4);
  }
  return WideLowerCopy(buffer);
}

bool RemovePath(const std::wstring& path, unsigned long* error) {
  *error = 0;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool reparse = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (directory && reparse) {
    // The link goes; what it points at stays.
    if (RemoveDirectoryW(path.c_str())) return true;
    *error = GetLastError();
    return false;
  }
  if (directory) {
    std::wstring from = path;
    from.push_back(L'\0');  // the shell wants a double-terminated list
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    const int failed = SHFileOperationW(&op);
    if (failed != 0) {
      *error = 5;
      return false;
    }
    if (op.fAnyOperationsAborted) {
      *error = 0;
      return false;
    }
    return true;
  }
  if (!reparse && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  if (DeleteFileW(path.c_str())) return true;
  *error = GetLastError();
  return false;
}

std::wstring Win32ErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message;
  if (n > 0 && text) message = TrimWideWhitespace(std::wstring_view(text, n));
  if (text) LocalFree(text);
  if (message.empty()) message = L"error " + std::to_wstring(code);
  return message;
}

std::set<std::string> InstalledSkillTargets() {
  std::set<std::string> installed;
  const std::wstring resources = SkillResourceDir();
  if (resources.empty() || !IsDirectory(resources)) return installed;
  const std::wstring resolved_resources = ResolveFinalPath(resources);
  for (const IxoSkillTarget& target : SkillTargets()) {
    const std::wstring link = SkillLinkPath(target);
    if (!IsReparsePoint(link)) continue;
    const std::wstring resolved = ResolveFinalPath(link);
    if (!resolved.empty() && resolved == resolved_resources) installed.insert(target.id);
  }
  return installed;
}

SkillInstallResult InstallSkill(const IxoSkillTarget& target,
                                const std::function<bool(const std::wstring&)>& confirm) {
  SkillInstallResult result;
  const std::wstring resources = SkillResourceDir();
  if (resources.empty() || !IsDirectory(resources)) {
    result.message = I18nString("settings.developer.skillInstall.missingResourcesError");
    return result;
  }
  const std::wstring link = SkillLinkPath(target);
  const size_t slash = link.rfind(L'\\');
  const std::wstring parent = slash == std::wstring::npos ? std::wstring() : link.substr(0, slash);
  const int made = SHCreateDirectoryExW(nullptr, parent.c_str(), nullptr);
  if (made != ERROR_SUCCESS && made != ERROR_FILE_EXISTS && made != ERROR_ALREADY_EXISTS) {
    return LinkError(parent, static_cast<DWORD>(made));
  }
  if (GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES && !IsReparsePoint(link)) {
    if (!confirm || !confirm(link)) {
      result.status = 1;
      return result;
    }
  }
  unsigned long error = 0;
  if (!RemovePath(link, &error)) return LinkError(link, error);
  if (!CreateDirectoryW(link.c_str(), nullptr)) return LinkError(link, GetLastError());

  std::vector<char> data = MountPointData(resources);
  HANDLE handle = CreateFileW(link.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                              nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    RemoveDirectoryW(link.c_str());
    return LinkError(link, error);
  }
  DWORD returned = 0;
  if (!DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, data.data(),
                       static_cast<DWORD>(data.size()), nullptr, 0, &returned, nullptr)) {
    error = GetLastError();
    CloseHandle(handle);
    // No empty folder may stay behind under the link's name.
    RemoveDirectoryW(link.c_str());
    return LinkError(link, error);
  }
  CloseHandle(handle);
  if (target.id == "pi") {
    const std::wstring legacy = Join(Join(UserProfileDir(), kLegacyPiFolder), kLinkName);
    if (IsReparsePoint(legacy)) RemovePath(legacy, &error);
  }
  result.status = 0;
  return result;
}

void SetSkillDirsForTesting(const std::wstring& profile_dir, const std::wstring& program_dir) {
  ProfileOverride() = StripTrailingBackslashes(profile_dir);
  ProgramOverride() = StripTrailingBackslashes(program_dir);
}

}  // namespace ixo_client
