#include "ixo_external_link.h"

namespace ixo_client {

std::optional<std::string> ExternalLinkToOpen(std::string_view url) {
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!url.empty() && blank(url.front())) url.remove_prefix(1);
  while (!url.empty() && blank(url.back())) url.remove_suffix(1);
  std::string link;
  link.reserve(url.size());
  for (char c : url) {
    if (c == '\t' || c == '\n' || c == '\r') continue;
    // Any other control character would reach the engine as part of the
    // address; such a link is refused rather than guessed at.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    link.push_back(c);
  }
  if (link.empty()) return std::nullopt;
  std::string scheme;
  for (char c : link) {
    if (c == ':') break;
    scheme.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  if (scheme == "javascript" || scheme == "vbscript") return std::nullopt;
  return link;
}

}  // namespace ixo_client
