// The text forms of URL rules: host folding, path-prefix normalisation, the
// application-rule test and positional rule references. Every part of the
// client that stores, compares or sends rules uses these. Pure functions,
// any thread; they cannot fail.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ixo_client {

// The text without leading and trailing Unicode White_Space; with
// `trim_trailing_dots` also without the "." found among the trailing space.
// Stops at the first invalid UTF-8 sequence from either end.
std::string_view TrimUnicodeSpace(std::string_view text, bool trim_trailing_dots);

// Trims (trailing dots included), then applies the full context-free
// lower-case mapping of Unicode 15.1; invalid UTF-8 bytes pass unchanged.
std::string FoldRuleText(std::string_view text);

// Trims white space; empty becomes absent; otherwise a leading "/", percent
// escapes decoded when that yields valid UTF-8, unsafe bytes escaped and
// trailing slashes dropped ("/" stays "/").
std::optional<std::string> NormalizeRulePathPrefix(const std::optional<std::string>& text);
// NormalizeRulePathPrefix of a present text; absent becomes "".
std::string NormalizeRulePathText(const std::string& text);

// "app:" (any letter case) and a name without a further ":".
bool IsAppRuleHost(std::string_view host);
// A non-empty host of only "*" and label separators (".", U+3002, U+FF0E,
// U+FF61) would match every site; rules refuse it.
bool IsWildcardOnlyRuleHost(std::string_view host);

// "g<revision>-<index>": names a rule without an id while the list keeps
// that revision.
std::string UrlRulePositionalId(int revision, unsigned index);
// Accepts "g<revision>-<digits>" of this revision, or bare digits (held at
// 2147483647); false for anything else.
bool ParseUrlRulePositionalId(std::string_view text, int revision, int* index);

}  // namespace ixo_client
