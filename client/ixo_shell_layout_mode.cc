#include "ixo_shell_layout_mode.h"

namespace ixo_client {

const char* ShellLayoutModeName(IxoShellLayoutMode mode) {
  switch (mode) {
    case kIxoShellLayoutBalanced:
      return "balanced";
    case kIxoShellLayoutComfortable:
      return "comfortable";
    default:
      return "performance";
  }
}

bool ParseShellLayoutMode(std::string_view name, IxoShellLayoutMode* mode) {
  if (name == "performance") {
    *mode = kIxoShellLayoutPerformance;
  } else if (name == "balanced") {
    *mode = kIxoShellLayoutBalanced;
  } else if (name == "comfortable") {
    *mode = kIxoShellLayoutComfortable;
  } else {
    return false;
  }
  return true;
}

}  // namespace ixo_client
