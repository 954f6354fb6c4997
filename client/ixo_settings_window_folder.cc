// The folder chooser behind the Folio and download folder buttons.
#include "ixo_settings_window_folder.h"

#include <shobjidl.h>

#include "ixo_modal_loop.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

// Shows the folder dialog and shortens a path to its last name for display. PickFolder creates the
// dialog, adds its options, shows it and copies the path out. Once the dialog exists, every
// outcome reaches the one Release at the end; a failure or a cancel just leaves the result empty.
std::wstring PickFolder(HWND owner, const wchar_t* title) {
  IFileOpenDialog* dialog = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFileOpenDialog, reinterpret_cast<void**>(&dialog))) ||
      !dialog) {
    return {};
  }
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // Forced to file-system items, so a library or virtual folder cannot be chosen.
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
  if (title) dialog->SetTitle(title);
  HRESULT shown = E_FAIL;
  {
    ModalLoopScope modal(owner);
    shown = dialog->Show(owner);
  }
  std::wstring result;
  if (SUCCEEDED(shown)) {
    IShellItem* item = nullptr;
    if (SUCCEEDED(dialog->GetResult(&item)) && item) {
      wchar_t* path = nullptr;
      if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) result = path;
      // The shell allocates this string for the caller, so it is freed here, after result has
      // taken its copy.
      if (path) CoTaskMemFree(path);
      item->Release();
    }
  }
  dialog->Release();
  return result;
}

std::wstring FolderDisplayName(const std::string& path) {
  // "C:\Data\Folio\" loses its trailing separator and gives "Folio"; "C:\" has no separator left
  // after trimming and gives "C:".
  const size_t end = path.find_last_not_of("\\/");
  if (end == std::string::npos) return {};
  const std::string rest = path.substr(0, end + 1);
  const size_t cut = rest.find_last_of("\\/");
  return Utf8ToWide(cut == std::string::npos ? rest : rest.substr(cut + 1));
}

}  // namespace ixo_client
