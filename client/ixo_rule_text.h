// Folding and normalising of URL rule hosts and path prefixes: the forms in
// which rules are compared and stored. Pure text functions; they cannot fail.
#pragma once

#include <optional>
#include <string>

namespace ixo_client {

// Trims Unicode white space (and trailing dots), then applies the full
// context-free Unicode lower-case mapping; invalid UTF-8 bytes pass unchanged.
std::string FoldRuleText(const std::string& text);

// Trims white space; empty becomes absent; otherwise a leading "/", percent
// escapes decoded when that yields valid UTF-8, unsafe bytes escaped and
// trailing slashes dropped ("/" stays "/").
std::optional<std::string> NormalizeRulePathPrefix(const std::optional<std::string>& text);

}  // namespace ixo_client
