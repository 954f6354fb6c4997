// Hex text <-> bytes for the sync codec tests.
#pragma once

#include <cstdio>
#include <string>

namespace ixo_sync_test {

// "08 05 10 00" -> bytes; spaces are ignored.
inline std::string FromHex(const std::string& hex) {
  // Any character that is not a hex digit is skipped, and a last digit without a partner is
  // dropped: "08 0" gives one byte.
  std::string out;
  int nibble = -1;
  for (char c : hex) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (v < 0) continue;
    if (nibble < 0) {
      nibble = v;
    } else {
      out.push_back(static_cast<char>(nibble * 16 + v));
      nibble = -1;
    }
  }
  return out;
}

inline std::string ToHex(const std::string& bytes) {
  std::string out;
  char buf[4];
  // Unsigned, so that 0xff prints as "ff" and not sign-extended; buf holds just a space, two
  // digits and the NUL.
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof(buf), out.empty() ? "%02x" : " %02x", c);
    out += buf;
  }
  return out;
}

}  // namespace ixo_sync_test
