// Log-safe forms of URLs (scheme and host), identifiers (last four bytes) and
// paths (last two components, the user's profile directory hidden). Pure
// apart from reading USERPROFILE; any thread. Results are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace ixo_client {

// "scheme://host" with user information and port dropped; "ixo:", "chrome:"
// or "about:" for those schemes without "//"; "<url>" otherwise.
std::string RedactUrlForLog(std::string_view url);
// "..." and, for more than three bytes, the last four bytes.
std::string RedactIdForLog(std::string_view id);
// "..." followed by the last two components; a path under the current user's
// profile directory has that prefix replaced by "~" first.
std::string RedactPathForLog(std::string_view path);
std::string RedactPathForLog(const std::wstring& path);

}  // namespace ixo_client
