// The user-data directory resolver: picks the engine's user-data directory
// from the switch, the policy values, the product's own registry value, a
// headless temporary directory or the default, and creates it. Resolved
// once per process on the main thread; the result is kept.
#pragma once

#include <optional>
#include <string>

namespace ixo_launcher {

class IxoCommandLine;

// The directory (absolute, no trailing separator, existing), or nothing
// when not even the default could be created. Later calls answer the first
// result.
const std::optional<std::wstring>& ResolveUserDataDir(const IxoCommandLine& command_line);

// The resolution itself, uncached.
std::optional<std::wstring> ComputeUserDataDir(const IxoCommandLine& command_line);

// Creates `path` and its missing parents; true when it exists as a
// directory afterwards.
bool CreateDirectoryWithParents(const std::wstring& path);

}  // namespace ixo_launcher
