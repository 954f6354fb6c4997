/*
 * Wraps Win32 file calls and path arithmetic in small functions that share nothing but a constant
 * type table. Paths stay wide with backslashes inside the program; RelativePathUtf8 is the one
 * place that turns them into UTF-8 with forward slashes. Deletion is built on
 * ListDirectoryEntries, which finishes its search before the first entry is removed.
 * LowercaseExtension serves both the type lookup and the numbering of duplicate names, so a change
 * to what counts as an extension alters both.
 */
#include "ixo_feedback_files.h"

#include "ixo_windows.h"

#include <algorithm>
#include <cwctype>

#include "ixo_feedback_media.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// Matches four ASCII characters whatever the locale, so a no-break space is kept. Callers holding
// UTF-8 bytes cast through unsigned char first, so a byte of 0x80 or more is not sign-extended.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// INVALID_FILE_ATTRIBUTES has all bits set and would pass the directory test, so it is ruled out
// first.
bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

struct MimeRow {
  const wchar_t* extension;
  const char* type;
};

// Extensions are compared exactly with the result of LowercaseExtension, so a row needs a
// lower-case name with its dot. A row here wins over the registry.
constexpr MimeRow kMimeTypes[] = {
    {L".png", "image/png"},         {L".jpg", "image/jpeg"},      {L".jpeg", "image/jpeg"},
    {L".gif", "image/gif"},         {L".bmp", "image/bmp"},       {L".webp", "image/webp"},
    {L".tif", "image/tiff"},        {L".tiff", "image/tiff"},     {L".heic", "image/heic"},
    {L".svg", "image/svg+xml"},     {L".txt", "text/plain"},      {L".log", "text/plain"},
    {L".json", "application/json"}, {L".zip", "application/zip"}, {L".pdf", "application/pdf"},
};

}  // namespace

// An empty directory returns the name unchanged, with no leading backslash.
std::wstring JoinPath(const std::wstring& directory, const std::wstring& name) {
  if (!directory.empty() && directory.back() != L'\\') return directory + L"\\" + name;
  return directory + name;
}

// CreateDirectoryW makes just the last component, so parents are created first by recursion. For
// "C:\a\b" the call goes on to "C:\a", whose parent "C:" has two characters and ends the descent.
bool CreateDirectoryTree(const std::wstring& path) {
  if (path.empty()) return false;
  if (IsDirectory(path)) return true;
  const size_t slash = path.rfind(L'\\');
  if (slash != std::wstring::npos && slash >= 1) {
    const std::wstring parent = path.substr(0, slash);
    // A drive root such as "C:" is taken as existing.
    if (parent.size() > 2 && !CreateDirectoryTree(parent)) return false;
  }
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  // Another thread or process may have made the directory since the check above; that counts as
  // success.
  return GetLastError() == ERROR_ALREADY_EXISTS;
}

bool WriteFileReplacing(const std::wstring& path, std::string_view bytes) {
  const std::wstring temp = path + L".tmp";
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // WriteFile takes a 32-bit length, so a larger buffer is refused before the cast could cut it
  // short.
  const bool wrote = bytes.size() <= MAXDWORD &&
                     WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                               nullptr) &&
                     written == bytes.size();
  // The data is flushed before the move, so the final name does not come to stand for contents
  // still in the cache.
  const bool flushed = wrote && FlushFileBuffers(file);
  CloseHandle(file);
  if (!wrote || !flushed) {
    DeleteFileW(temp.c_str());
    return false;
  }
  return MoveFileExW(temp.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void DeleteDirectoryTree(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path.c_str());
    return;
  }
  // A reparse point is unlinked, never followed: what it points at is not ours.
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    // RemoveDirectoryW removes only empty directories, so the contents go first. Links to
    // directories are listed here too, and the recursive call looks at their attributes again.
    for (const std::wstring& name : ListDirectoryEntries(path, /*directories=*/true)) {
      DeleteDirectoryTree(JoinPath(path, name));
    }
    for (const std::wstring& name : ListDirectoryEntries(path, /*directories=*/false)) {
      const std::wstring file = JoinPath(path, name);
      // DeleteFileW refuses a read-only file, so the attributes are reset beforehand.
      SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(file.c_str());
    }
  }
  RemoveDirectoryW(path.c_str());
}

std::vector<std::wstring> ListDirectoryEntries(const std::wstring& directory, bool directories) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data = {};
  HANDLE find = FindFirstFileW(JoinPath(directory, L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = data.cFileName;
    // Without this skip DeleteDirectoryTree would recurse into the directory itself and its
    // parent.
    if (name == L"." || name == L"..") continue;
    const bool is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (is_directory == directories) names.push_back(name);
  } while (FindNextFileW(find, &data));
  // An open search handle can keep the directory from being removed, so it is closed before the
  // caller acts on the names.
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

std::string TrimSpacesAndNewlines(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && IsBlank(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

std::wstring PathBaseName(const std::wstring& path) {
  const size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

std::wstring MakeUniqueFileName(const std::wstring& input, const std::wstring& directory) {
  std::wstring name = input;
  for (wchar_t& c : name) {
    if (c < 0x20 || wcschr(L"*?|\"<>\\/:", c) != nullptr) c = L'-';
  }
  // Windows drops trailing dots and spaces from names, so both are cut here; the name checked
  // below is then the one the file system would use.
  size_t begin = 0;
  size_t end = name.size();
  while (begin < end && IsBlank(name[begin])) ++begin;
  while (end > begin && (IsBlank(name[end - 1]) || name[end - 1] == L'.')) --end;
  name = name.substr(begin, end - begin);
  if (name.empty()) name = L"attachment";
  // Lower-casing works character by character and keeps the length, so the subtraction finds the
  // stem. "Photo.PNG" is tried as it stands, then as "Photo-2.png" and "Photo-3.png".
  const std::wstring extension = LowercaseExtension(name);
  const std::wstring stem = name.substr(0, name.size() - extension.size());
  std::wstring candidate = name;
  // Nothing is reserved on disk, so a caller naming several files has to create each one before
  // asking for the next.
  for (int n = 2;; ++n) {
    if (GetFileAttributesW(JoinPath(directory, candidate).c_str()) == INVALID_FILE_ATTRIBUTES) {
      return candidate;
    }
    candidate = stem + L"-" + std::to_wstring(n) + extension;
  }
}

std::wstring LowercaseExtension(const std::wstring& path) {
  const size_t separator = path.find_last_of(L"\\/");
  const size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos) return std::wstring();
  // A dot in a directory name does not count: "C:\a.b\file" has no extension.
  if (separator != std::wstring::npos && dot < separator) return std::wstring();
  std::wstring extension = path.substr(dot);
  for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
  return extension;
}

std::string MimeTypeForPath(const std::wstring& path) {
  const std::wstring extension = LowercaseExtension(path);
  if (extension.empty()) return "application/octet-stream";
  for (const MimeRow& row : kMimeTypes) {
    if (extension == row.extension) return row.type;
  }
  std::string registered = ReadRegistryString(HKEY_CLASSES_ROOT, extension, L"Content Type");
  if (!registered.empty()) return registered;
  return "application/octet-stream";
}

std::string RelativePathUtf8(const std::wstring& path, const std::wstring& base) {
  std::wstring rest;
  bool below = false;
  // A path equal to the base is not below it and yields its last component. With base "C:\jobs\7",
  // "c:\jobs\7\files\a.png" becomes "files/a.png".
  if (path.size() > base.size()) {
    below = true;
    for (size_t i = 0; i < base.size(); ++i) {
      if (std::towlower(path[i]) != std::towlower(base[i])) {
        below = false;
        break;
      }
    }
  }
  if (below) {
    rest = path.substr(base.size());
    if (!rest.empty() && rest.front() == L'\\') rest.erase(0, 1);
  } else {
    rest = PathBaseName(path);
  }
  std::replace(rest.begin(), rest.end(), L'\\', L'/');
  return WideToUtf8(rest);
}

}  // namespace ixo_client
