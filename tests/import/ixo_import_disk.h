// Other browsers' folders under Wine's local application-data folder, laid
// out and removed by the import tests.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ixo_text_conversion.h"

namespace ixo_client {

inline std::wstring LocalAppData() {
  PWSTR known = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known)) && known) {
    folder = known;
  }
  CoTaskMemFree(known);
  return folder;
}

inline void MakeDirs(const std::wstring& path) {
  const int rc = SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
  ASSERT_TRUE(rc == ERROR_SUCCESS || rc == ERROR_ALREADY_EXISTS) << WideToUtf8(path);
}

inline void RemoveTree(const std::wstring& path) {
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(path), ignored);
}

inline void CopyTree(const std::wstring& from, const std::wstring& to) {
  std::error_code error;
  std::filesystem::copy(std::filesystem::path(from), std::filesystem::path(to),
                        std::filesystem::copy_options::recursive, error);
  ASSERT_FALSE(error) << WideToUtf8(from) << ": " << error.message();
}

// Every browser folder the tests make, and any Arc package another area's
// tests left in this prefix.
inline void RemoveImportSources(const std::wstring& base) {
  for (const wchar_t* made : {L"\\Google\\Chrome", L"\\Microsoft\\Edge", L"\\BraveSoftware"}) {
    RemoveTree(base + made);
  }
  std::vector<std::wstring> arc;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(base + L"\\Packages"), error)) {
    if (entry.path().filename().wstring().rfind(L"TheBrowserCompany.Arc_", 0) == 0)
      arc.push_back(entry.path().wstring());
  }
  for (const std::wstring& path : arc) RemoveTree(path);
}

// The user data Debian's Chromium wrote (make_chromium_profiles.py) copied to
// `base` + `suffix`; empty when the fixture is missing.
inline std::wstring LayOutChromiumProfiles(const std::wstring& base, const wchar_t* suffix) {
  const char* dir = std::getenv("IXO_TEST_CHROMIUM_PROFILES");
  if (!dir || !*dir) {
    ADD_FAILURE() << "IXO_TEST_CHROMIUM_PROFILES is not set";
    return {};
  }
  std::wstring source = L"Z:" + Utf8ToWide(dir) + L"\\User Data";
  for (wchar_t& c : source) {
    if (c == L'/') c = L'\\';
  }
  const std::wstring root = base + suffix;
  MakeDirs(root);
  CopyTree(source, root);
  return root;
}

}  // namespace ixo_client
