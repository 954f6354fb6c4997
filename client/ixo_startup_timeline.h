// Start-up timeline marks, off unless IXO_STARTUP_TIMELINE names a file: then
// each mark appends "<ms since the process was created> <pid> <what>" to it
// (Ixo.exe writes its own marks in the same form). Any thread; never fails
// the caller.
#pragma once

namespace ixo_client {

void MarkStartup(const char* what);

}  // namespace ixo_client
