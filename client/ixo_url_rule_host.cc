/*
 * Converts the host of a URL rule to its ASCII form and judges whether that form fits the DNS
 * length limits. The conversion decodes the UTF-8, splits it at the label separators and
 * Punycode-encodes each label that is not ASCII, leaving wildcard stars at its ends outside the
 * encoding. When a step fails the host comes back unchanged, so the result alone does not tell a
 * failure from a plain ASCII host. The length check counts code points first and converts only
 * hosts that pass.
 */
#include "ixo_url_rule_host.h"

#include <cstdint>
#include <vector>

#include "ixo_text_conversion.h"

namespace ixo_client {

namespace {

// The parameters RFC 3492 fixes for Punycode; a decoder reads the output correctly only with the
// same values.
constexpr uint32_t kBase = 36;
constexpr uint32_t kTMin = 1;
constexpr uint32_t kTMax = 26;
constexpr uint32_t kSkew = 38;
constexpr uint32_t kDamp = 700;
constexpr uint32_t kInitialBias = 72;
constexpr uint32_t kInitialN = 128;
constexpr size_t kMaxDnsLabel = 63;
constexpr size_t kMaxDnsHost = 253;

char Digit(uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

// Sets the bias for the next delta from the size of this one. The first delta is damped harder:
// 745 over 6 points gives 745 / 700 = 1, then 36 * 1 / 39 = 0.
uint32_t Adapt(uint32_t delta, uint32_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

bool IsLabelSeparator(char32_t cp) {
  return cp == 0x2E || cp == 0x3002 || cp == 0xFF0E || cp == 0xFF61;
}

// Strict decoding: any ill-formed sequence (over-long, surrogate, beyond
// U+10FFFF, cut short) refuses the whole host.
bool DecodeStrict(std::string_view text, std::u32string* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    const Utf8Step step = StepUtf8(p + i, text.size() - i);
    if (!step.ok) return false;
    out->push_back(DecodeUtf8(p + i, step.length));
    i += step.length;
  }
  return true;
}

// Leading and trailing "*" runs kept, the middle encoded when not ASCII.
bool AppendLabel(std::u32string_view label, std::string* out) {
  size_t lead = 0;
  while (lead < label.size() && label[lead] == U'*') ++lead;
  // Stopping at `lead` keeps a label of stars alone from being counted from both ends: "**" gives
  // lead 2 and end 2, so two stars are written, not four.
  size_t end = label.size();
  while (end > lead && label[end - 1] == U'*') --end;
  out->append(lead, '*');
  const std::u32string_view middle = label.substr(lead, end - lead);
  bool ascii = true;
  for (char32_t cp : middle) ascii = ascii && cp < 0x80;
  if (ascii) {
    for (char32_t cp : middle) out->push_back(static_cast<char>(cp));
  } else {
    std::string encoded;
    if (!PunycodeEncode(middle, &encoded)) return false;
    out->append("xn--").append(encoded);
  }
  out->append(label.size() - end, '*');
  return true;
}

}  // namespace

// Writes the ASCII points first, then the others in ascending order as deltas that encode both
// value and position: "bücher" becomes "bcher-kva". `output` is set only on success.
bool PunycodeEncode(std::u32string_view input, std::string* output) {
  std::string out;
  for (char32_t cp : input) {
    if (cp < 0x80) out.push_back(static_cast<char>(cp));
  }
  const uint32_t basic = static_cast<uint32_t>(out.size());
  uint32_t handled = basic;
  if (basic > 0) out.push_back('-');
  uint32_t n = kInitialN;
  uint32_t delta = 0;
  uint32_t bias = kInitialBias;
  while (handled < input.size()) {
    uint32_t m = UINT32_MAX;
    for (char32_t cp : input) {
      if (cp >= n && cp < m) m = cp;
    }
    // Tests by division because the product below could itself wrap.
    if (m - n > (UINT32_MAX - delta) / (handled + 1)) return false;
    delta += (m - n) * (handled + 1);
    n = m;
    for (char32_t cp : input) {
      // Each smaller point passed is one more insertion position; a wrap to 0 is an overflow.
      if (cp < n && ++delta == 0) return false;
      if (cp != n) continue;
      uint32_t q = delta;
      for (uint32_t k = kBase;; k += kBase) {
        // For "ü" in "bücher" delta is 124 * 6 + 1 = 745; thresholds 1, 1 and 26 give the digits
        // 10, 21 and 0, "kva".
        const uint32_t t = k <= bias ? kTMin : (k >= bias + kTMax ? kTMax : k - bias);
        if (q < t) break;
        out.push_back(Digit(t + (q - t) % (kBase - t)));
        q = (q - t) / (kBase - t);
      }
      out.push_back(Digit(q));
      bias = Adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  *output = std::move(out);
  return true;
}

std::string UrlRuleHostToAscii(std::string_view host) {
  bool ascii = true;
  for (unsigned char c : host) ascii = ascii && c < 0x80;
  if (ascii) return std::string(host);
  std::u32string points;
  if (!DecodeStrict(host, &points)) return std::string(host);

  std::string out;
  out.reserve(host.size() + 16);
  size_t start = 0;
  // Runs one step past the last point so that the final label is written too.
  for (size_t i = 0; i <= points.size(); ++i) {
    if (i < points.size() && !IsLabelSeparator(points[i])) continue;
    if (!AppendLabel(std::u32string_view(points).substr(start, i - start), &out)) {
      return std::string(host);
    }
    if (i < points.size()) out.push_back('.');
    start = i + 1;
  }
  return out;
}

bool UrlRuleHostFitsDns(std::string_view host) {
  // Every code point becomes at least one ASCII octet, so counting them is a
  // lower bound that refuses an oversized host without encoding it.
  size_t points = 0;
  size_t label = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(host.data());
  for (size_t i = 0; i < host.size();) {
    const Utf8Step step = StepUtf8(p + i, host.size() - i);
    // An ill-formed byte counts as one point and advances by one, so the loop always moves on.
    const size_t length = step.ok ? step.length : 1;
    const bool separator = step.ok && IsLabelSeparator(DecodeUtf8(p + i, step.length));
    label = separator ? 0 : label + 1;
    ++points;
    // The one extra point leaves room for a trailing dot, which is removed before the exact check.
    if (label > kMaxDnsLabel || points > kMaxDnsHost + 1) return false;
    i += length;
  }
  // Encoding can lengthen a label, so the limits are tested again on the result: "ü" is one point
  // but "xn--tda" is seven octets.
  std::string ascii = UrlRuleHostToAscii(host);
  if (!ascii.empty() && ascii.back() == '.') ascii.pop_back();
  if (ascii.size() > kMaxDnsHost) return false;
  size_t start = 0;
  for (size_t dot = ascii.find('.'); start <= ascii.size(); dot = ascii.find('.', start)) {
    const size_t end = dot == std::string::npos ? ascii.size() : dot;
    if (end - start > kMaxDnsLabel) return false;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return true;
}

}  // namespace ixo_client
