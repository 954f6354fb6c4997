// Shell layout mode names, as the preferences file stores them. Pure
// functions; any thread.
#pragma once

#include <string_view>

namespace ixo_client {

enum IxoShellLayoutMode : int {
  kIxoShellLayoutPerformance = 0,
  kIxoShellLayoutBalanced = 1,
  kIxoShellLayoutComfortable = 2,
};

// "balanced" for 1, "comfortable" for 2, "performance" for anything else.
const char* ShellLayoutModeName(IxoShellLayoutMode mode);

// Exact names only; false leaves `mode` alone.
[[nodiscard]] bool ParseShellLayoutMode(std::string_view name,
                                        IxoShellLayoutMode* mode);

}  // namespace ixo_client
