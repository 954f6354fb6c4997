// The file, path and text routines of the feedback outbox: job-relative
// paths, attachment MIME types, safe unique names, replacing writes and tree
// deletion. Any thread, no state, no locks; failures come back as results
// and nothing is logged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ixo_client {

// directory + "\" + name, without doubling a trailing backslash.
std::wstring JoinPath(const std::wstring& directory, const std::wstring& name);
// Creates the directory and its missing parents; true when it exists after.
[[nodiscard]] bool CreateDirectoryTree(const std::wstring& path);
// Writes path + ".tmp" and moves it over `path` with write-through, so a
// crash leaves the old or the new file.
[[nodiscard]] bool WriteFileReplacing(const std::wstring& path, std::string_view bytes);
// Deletes a file, or a directory with everything below it; failures ignored.
void DeleteDirectoryTree(const std::wstring& path);
// Names of the subdirectories (`directories`) or of the other entries,
// sorted by UTF-16 code units; empty when it cannot be listed.
std::vector<std::wstring> ListDirectoryEntries(const std::wstring& directory, bool directories);
// Without leading and trailing spaces, tabs, CRs and LFs.
std::string TrimSpacesAndNewlines(std::string_view text);
// A Windows-safe form of `name` that names no entry of `directory` yet:
// name, else stem-2.ext, stem-3.ext, ... ("attachment" for a blank name).
std::wstring MakeUniqueFileName(const std::wstring& name, const std::wstring& directory);
// The last path component (after the last "\" or "/").
std::wstring PathBaseName(const std::wstring& path);

// ".ext" of the last component, lower-cased; "" when it has no dot.
std::wstring LowercaseExtension(const std::wstring& path);
// The type by extension, else the machine's registered "Content Type", else
// "application/octet-stream".
std::string MimeTypeForPath(const std::wstring& path);
// `path` below `base` (compared case-insensitively) with "/" separators;
// the last component when it does not lie below.
std::string RelativePathUtf8(const std::wstring& path, const std::wstring& base);

}  // namespace ixo_client
