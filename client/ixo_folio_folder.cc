#include "ixo_folio_folder.h"

#include "ixo_windows.h"

#include <knownfolders.h>
#include <shlobj.h>

#include "ixo_text_conversion.h"

namespace ixo_client {

std::string FolioDocumentsFolder() {
  PWSTR known = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &known)) &&
      known) {
    std::string path = WideToUtf8(known);
    CoTaskMemFree(known);
    return path;
  }
  if (known) CoTaskMemFree(known);
  wchar_t profile[MAX_PATH * 2];
  DWORD n = GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH * 2);
  std::wstring base = n > 0 && n < MAX_PATH * 2 ? std::wstring(profile, n) : L"";
  return WideToUtf8(base + L"\\Documents");
}

}  // namespace ixo_client
