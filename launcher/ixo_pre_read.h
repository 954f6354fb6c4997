// Module pre-read: reads a whole module file into the file cache before it
// is loaded, so the loader's page faults hit memory. Failure only costs
// speed, so it is not reported to the caller.
#pragma once

#include <string>

namespace ixo_launcher {

void PreReadModule(const std::wstring& path);

}  // namespace ixo_launcher
