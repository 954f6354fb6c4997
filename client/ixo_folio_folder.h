// The default save-for-later folder. Any thread.
#pragma once

#include <string>

namespace ixo_client {

// The default Folio folder (UTF-8): "IxoFolio" in the user's Documents folder
// (the known folder, else %USERPROFILE%\Documents); not created here.
std::string FolioDocumentsFolder();

}  // namespace ixo_client
