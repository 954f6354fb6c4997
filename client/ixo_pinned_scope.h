// Names of the pinned-tab scope as stored in the preferences file. Pure
// functions; any thread.
#pragma once

#include <string_view>

namespace ixo_client {

// Stored in files by name; the numbers are never renumbered.
enum class PinnedScope : int { kSpace = 0, kProfile = 1, kApp = 2 };

// "space", "profile" or "app"; "profile" for a value outside the enum.
const char* PinnedTabScopeName(PinnedScope scope);

// Exact names only; false leaves `scope` alone.
[[nodiscard]] bool ParsePinnedTabScope(std::string_view name, PinnedScope* scope);

}  // namespace ixo_client
