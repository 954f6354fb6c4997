#include "ixo_text_conversion.h"

#include <cstring>

namespace ixo_client {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

}  // namespace

std::wstring Utf8ToWide(std::string_view utf8) {
  // Every input byte yields at most one UTF-16 unit (four bytes give two), so
  // a result of the input's length always suffices; it is cut at the end.
  std::wstring out;
  out.resize(utf8.size());
  wchar_t* o = out.data();
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t size = utf8.size();
  size_t i = 0;
  while (i < size) {
    // Runs of ASCII dominate real text; copy them eight bytes at a time.
    while (i + 8 <= size) {
      uint64_t chunk;
      std::memcpy(&chunk, bytes + i, 8);
      if (chunk & 0x8080808080808080ULL) break;
      for (int k = 0; k < 8; ++k) o[k] = static_cast<wchar_t>(bytes[i + k]);
      o += 8;
      i += 8;
    }
    if (i >= size) break;
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      *o++ = static_cast<wchar_t>(lead);
      ++i;
      continue;
    }
    const Utf8Step step = StepUtf8(bytes + i, size - i);
    if (!step.ok) {
      // The lead and its valid continuation bytes are one maximal subpart;
      // decoding resumes at the offending byte.
      *o++ = kReplacement;
      i += step.length;
      continue;
    }
    uint32_t code_point = DecodeUtf8(bytes + i, step.length);
    i += step.length;
    if (code_point < 0x10000) {
      *o++ = static_cast<wchar_t>(code_point);
    } else {
      code_point -= 0x10000;
      *o++ = static_cast<wchar_t>(0xD800 + (code_point >> 10));
      *o++ = static_cast<wchar_t>(0xDC00 + (code_point & 0x3FF));
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

std::string WideToUtf8(std::wstring_view wide) {
  // Sized at the input's length and grown only when non-ASCII text needs more.
  std::string out;
  out.resize(wide.size());
  char* o = out.data();
  char* end = o + out.size();
  const size_t size = wide.size();
  for (size_t i = 0; i < size; ++i) {
    const uint32_t unit = static_cast<char16_t>(wide[i]);
    if (unit < 0x80) {
      if (o == end) {
        const size_t used = static_cast<size_t>(o - out.data());
        out.resize(used + (size - i) + 8);
        o = out.data() + used;
        end = out.data() + out.size();
      }
      *o++ = static_cast<char>(unit);
      continue;
    }
    if (end - o < 4) {
      const size_t used = static_cast<size_t>(o - out.data());
      out.resize(used + 2 * (size - i) + 8);
      o = out.data() + used;
      end = out.data() + out.size();
    }
    uint32_t code_point = unit;
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      code_point = kReplacement;
      if (unit <= 0xDBFF && i + 1 < size) {
        const uint32_t next = static_cast<char16_t>(wide[i + 1]);
        if (next >= 0xDC00 && next <= 0xDFFF) {
          code_point = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
          ++i;
        }
      }
    }
    o = EncodeUtf8(o, code_point);
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

std::wstring AsciiToWide(std::string_view ascii) {
  std::wstring out;
  out.reserve(ascii.size());
  for (char c : ascii) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return out;
}

std::wstring Int64ToWide(int64_t value) {
  wchar_t buffer[24];
  wchar_t* end = buffer + 24;
  wchar_t* p = end;
  // Work on the unsigned magnitude so the most negative value needs no special case.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    *--p = static_cast<wchar_t>(L'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = L'-';
  return std::wstring(p, end);
}

std::wstring IntToWide(int32_t value) { return Int64ToWide(value); }

}  // namespace ixo_client
