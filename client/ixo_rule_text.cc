#include "ixo_rule_text.h"

#include "ixo_text_conversion.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace ixo_client {

namespace {

struct LowerCaseEntry {
  uint32_t code_point;
  const char* utf8;
};

#include "ixo_lower_case_table.inc"

constexpr bool TableIsSorted() {
  for (size_t i = 1; i < std::size(kLowerCaseTable); ++i) {
    if (kLowerCaseTable[i - 1].code_point >= kLowerCaseTable[i].code_point) return false;
  }
  return true;
}
// Unicode 15.1: the simple lower-case mappings plus U+0130.
static_assert(std::size(kLowerCaseTable) == 1433, "lower-case table is not Unicode 15.1");
static_assert(std::size(kWhiteSpaceCodePoints) == 25, "White_Space set is not Unicode 15.1");
static_assert(TableIsSorted(), "lower-case table must be sorted for the binary search");

const char* LowerCaseOf(uint32_t cp) {
  size_t lo = 0;
  size_t hi = std::size(kLowerCaseTable);
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (kLowerCaseTable[mid].code_point < cp) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < std::size(kLowerCaseTable) && kLowerCaseTable[lo].code_point == cp
             ? kLowerCaseTable[lo].utf8
             : nullptr;
}

bool IsWhiteSpace(uint32_t cp) {
  for (uint32_t space : kWhiteSpaceCodePoints) {
    if (space == cp) return true;
    if (space > cp) return false;
  }
  return false;
}

// Rule text is decoded by lead byte alone (0xF0 and above start four bytes)
// with continuation bytes 0x80..0xBF; stored rules were written that way, so
// trimming and folding must keep reading them the same.
bool DecodeLoose(const unsigned char* p, size_t n, uint32_t* cp, size_t* length) {
  const unsigned char lead = p[0];
  size_t need;
  if (lead < 0x80) {
    *cp = lead;
    *length = 1;
    return true;
  }
  if (lead < 0xC0) return false;
  if (lead < 0xE0) {
    need = 2;
    *cp = lead & 0x1F;
  } else if (lead < 0xF0) {
    need = 3;
    *cp = lead & 0x0F;
  } else {
    need = 4;
    *cp = lead & 0x07;
  }
  if (need > n) return false;
  for (size_t i = 1; i < need; ++i) {
    if ((p[i] & 0xC0) != 0x80) return false;
    *cp = (*cp << 6) | (p[i] & 0x3F);
  }
  *length = need;
  return true;
}

bool IsValidUtf8(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    const Utf8Step step = StepUtf8(p + i, text.size() - i);
    if (!step.ok) return false;
    i += step.length;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsPathSafe(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+':
    case ',': case '-': case '.': case '/': case ':': case '=': case '@': case '_': case '~':
      return true;
    default:
      return false;
  }
}

bool ParseIndexDigits(std::string_view digits, int* index) {
  if (digits.empty()) return false;
  int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    if (value < 2147483647) value = value * 10 + (c - '0');
    if (value > 2147483647) value = 2147483647;
  }
  *index = static_cast<int>(value);
  return true;
}

}  // namespace

std::string_view TrimUnicodeSpace(std::string_view text, bool trim_trailing_dots) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t front = 0;
  uint32_t cp = 0;
  size_t length = 0;
  while (front < text.size() && DecodeLoose(p + front, text.size() - front, &cp, &length) &&
         IsWhiteSpace(cp)) {
    front += length;
  }
  size_t end = text.size();
  while (end > front) {
    size_t start = end - 1;
    while (start > front && (p[start] & 0xC0) == 0x80) --start;
    if (!DecodeLoose(p + start, end - start, &cp, &length) || length != end - start) break;
    if (!IsWhiteSpace(cp) && !(trim_trailing_dots && cp == '.')) break;
    end = start;
  }
  return text.substr(front, end - front);
}

std::string FoldRuleText(std::string_view text) {
  const std::string_view trimmed = TrimUnicodeSpace(text, /*trim_trailing_dots=*/true);
  const auto* p = reinterpret_cast<const unsigned char*>(trimmed.data());
  std::string out;
  out.reserve(trimmed.size());
  for (size_t i = 0; i < trimmed.size();) {
    uint32_t cp = 0;
    size_t length = 1;
    if (!DecodeLoose(p + i, trimmed.size() - i, &cp, &length)) {
      out.push_back(trimmed[i]);
      ++i;
      continue;
    }
    if (const char* lower = LowerCaseOf(cp)) {
      out.append(lower);
    } else {
      out.append(trimmed.substr(i, length));
    }
    i += length;
  }
  return out;
}

std::optional<std::string> NormalizeRulePathPrefix(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string path(TrimUnicodeSpace(*text, /*trim_trailing_dots=*/false));
  if (path.empty()) return std::nullopt;
  if (path == "/") return path;
  if (path.front() != '/') path.insert(path.begin(), '/');

  std::string decoded;
  bool well_formed = true;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      decoded.push_back(path[i]);
      continue;
    }
    const int hi = i + 2 < path.size() ? HexValue(path[i + 1]) : -1;
    const int lo = i + 2 < path.size() ? HexValue(path[i + 2]) : -1;
    if (hi < 0 || lo < 0) {
      well_formed = false;
      break;
    }
    decoded.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  if (well_formed && IsValidUtf8(decoded)) path = decoded;

  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (IsPathSafe(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string NormalizeRulePathText(const std::string& text) {
  return NormalizeRulePathPrefix(text).value_or(std::string());
}

bool IsAppRuleHost(std::string_view host) {
  if (host.size() < 5) return false;
  static constexpr char kPrefix[] = "app:";
  for (size_t i = 0; i < 4; ++i) {
    char c = host[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kPrefix[i]) return false;
  }
  return host.find(':', 4) == std::string_view::npos;
}

bool IsWildcardOnlyRuleHost(std::string_view host) {
  // Judged as the engine receives the host: the ideographic and full-width
  // stops become "." on the way, so "*\u3002*" is "*.*".
  static constexpr std::string_view kStops[] = {"\xE3\x80\x82", "\xEF\xBC\x8E", "\xEF\xBD\xA1"};
  if (host.empty()) return false;
  for (size_t i = 0; i < host.size();) {
    if (host[i] == '*' || host[i] == '.') {
      ++i;
      continue;
    }
    bool stop = false;
    for (std::string_view s : kStops) {
      if (host.substr(i, s.size()) == s) {
        i += s.size();
        stop = true;
        break;
      }
    }
    if (!stop) return false;
  }
  return true;
}

std::string UrlRulePositionalId(int revision, unsigned index) {
  std::string id(1, 'g');
  id.append(std::to_string(revision)).append(1, '-').append(std::to_string(index));
  return id;
}

bool ParseUrlRulePositionalId(std::string_view text, int revision, int* index) {
  std::string prefix(1, 'g');
  prefix.append(std::to_string(revision)).append(1, '-');
  if (text.substr(0, prefix.size()) == prefix) {
    return ParseIndexDigits(text.substr(prefix.size()), index);
  }
  if (text.find('-') != std::string_view::npos) return false;
  return ParseIndexDigits(text, index);
}

}  // namespace ixo_client
