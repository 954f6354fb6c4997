/*
 * Cuts URLs, identifiers and paths down to short forms for log lines. The functions share no state
 * and return new strings, so a result does not depend on the input's lifetime. Paths go through
 * two steps: the profile prefix is replaced first, then the leading components are cut.
 */
#include "ixo_log_redaction.h"

#include "ixo_system_helpers.h"
#include "ixo_text_util.h"

namespace ixo_client {
namespace {

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Upper case is rejected, so the caller lowers the scheme first.
bool IsSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Two kept components would still name the user for every path in the
// profile's top level (C:\Users\name\file), so the profile prefix goes first.
std::string HideUserProfile(std::string_view path) {
  const std::optional<std::string> profile = GetEnvironmentVariableUtf8("USERPROFILE");
  if (!profile) return std::string(path);
  std::string_view prefix = *profile;
  while (!prefix.empty() && IsSeparator(prefix.back())) prefix.remove_suffix(1);
  // A profile of "C:\" is trimmed to "C:", which would match every path on that drive, so prefixes
  // under three characters are ignored.
  if (prefix.size() < 3 || path.size() < prefix.size()) return std::string(path);
  // The match has to end at a component boundary: the profile C:\Users\name must not match
  // C:\Users\name2\x.
  if (path.size() > prefix.size() && !IsSeparator(path[prefix.size()])) return std::string(path);
  for (size_t i = 0; i < prefix.size(); ++i) {
    const char a = path[i];
    const char b = prefix[i];
    if (IsSeparator(a) && IsSeparator(b)) continue;
    if (AsciiLowerCopy(std::string_view(&a, 1)) != AsciiLowerCopy(std::string_view(&b, 1))) {
      return std::string(path);
    }
  }
  return "~" + std::string(path.substr(prefix.size()));
}

}  // namespace

std::string RedactUrlForLog(std::string_view url) {
  const size_t scheme_end = url.find("://");
  if (url.size() > 2 && scheme_end != std::string_view::npos && scheme_end >= 1) {
    const std::string scheme = AsciiLowerCopy(url.substr(0, scheme_end));
    for (char c : scheme) {
      if (!IsSchemeChar(c)) return "<url>";
    }
    std::string_view authority = url.substr(scheme_end + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    // The last colon may lie inside a bracketed IPv6 literal, so such an authority is not cut.
    if (authority.find(']') == std::string_view::npos) {
      const size_t colon = authority.rfind(':');
      if (colon != std::string_view::npos) authority = authority.substr(0, colon);
    }
    return scheme + "://" + std::string(authority);
  }
  const size_t colon = url.find(':');
  if (colon != std::string_view::npos && colon >= 1) {
    const std::string_view scheme = url.substr(0, colon);
    const std::string lower = AsciiLowerCopy(scheme);
    if (lower == "ixo" || lower == "chrome" || lower == "about") return std::string(scheme) + ":";
  }
  return "<url>";
}

std::string RedactIdForLog(std::string_view id) {
  // For shorter input, size() - 4 would wrap around.
  if (id.size() <= 3) return "...";
  return "..." + std::string(id.substr(id.size() - 4));
}

std::string RedactPathForLog(std::string_view input) {
  if (input.empty()) return std::string();
  const std::string path = HideUserProfile(input);
  size_t last = std::string::npos;
  for (size_t i = path.size(); i-- > 0;) {
    if (IsSeparator(path[i])) {
      last = i;
      break;
    }
  }
  if (last == std::string::npos || last == 0) return path;
  size_t cut = last;
  // For C:\dir\sub\f.txt, last is 10 and cut becomes 6, giving "...\sub\f.txt".
  for (size_t i = last; i-- > 1;) {
    if (IsSeparator(path[i])) {
      cut = i;
      break;
    }
  }
  return "..." + path.substr(cut);
}

std::string RedactPathForLog(const std::wstring& path) {
  return RedactPathForLog(std::string_view(WideToUtf8Path(path)));
}

}  // namespace ixo_client
