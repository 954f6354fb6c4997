#include "ixo_folio_folder.h"

#include "ixo_windows.h"

#include <knownfolders.h>
#include <shlobj.h>

#include "ixo_text_conversion.h"

namespace ixo_client {

std::string FolioDocumentsFolder() {
  std::wstring documents;
  PWSTR known = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &known)) && known) {
    documents = known;
  }
  if (known) CoTaskMemFree(known);
  if (documents.empty()) {
    wchar_t profile[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
    documents = n >= 1 && n < MAX_PATH ? std::wstring(profile, n) + L"\\Documents" : L"\\Documents";
  }
  // Saved pages get a folder of their own, never the Documents folder itself.
  return WideToUtf8(documents + L"\\IxoFolio");
}

}  // namespace ixo_client
