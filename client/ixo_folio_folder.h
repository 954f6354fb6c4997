// The default save-for-later folder. Any thread.
#pragma once

#include <string>

namespace ixo_client {

// The user's Documents folder (UTF-8): the known folder, else
// %USERPROFILE%\Documents.
std::string FolioDocumentsFolder();

}  // namespace ixo_client
