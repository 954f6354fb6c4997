#include "ixo_recovery_code.h"

#include <string>

#include "ixo_encoding.h"
#include "ixo_identity.h"

namespace ixo_client::keys {

namespace {

constexpr size_t kSecretSize = 16;
constexpr size_t kBodyChars = 26;

std::string_view View(const Bytes& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

char CheckCharacter(const Bytes& secret) {
  return kRecoveryAlphabet[Sha256Digest(secret)[0] & 0x1f];
}

// Bits most significant first, five per character; a tail is filled with
// zero bits on the right.
std::string Base32(const Bytes& bytes, size_t max_chars) {
  std::string out;
  uint32_t accumulator = 0;
  int bits = 0;
  for (uint8_t byte : bytes) {
    accumulator = (accumulator << 8) | byte;
    bits += 8;
    while (bits >= 5 && out.size() < max_chars) {
      out.push_back(kRecoveryAlphabet[(accumulator >> (bits - 5)) & 0x1f]);
      bits -= 5;
    }
  }
  if (bits > 0 && out.size() < max_chars) {
    out.push_back(kRecoveryAlphabet[(accumulator << (5 - bits)) & 0x1f]);
  }
  return out;
}

int AlphabetValue(char c) {
  for (int i = 0; i < 32; ++i) {
    if (kRecoveryAlphabet[i] == c) return i;
  }
  return -1;
}

}  // namespace

std::string FormatRecoveryCode(const Bytes& secret) {
  std::string body = Base32(secret, kBodyChars);
  body.resize(kBodyChars, '0');
  body.push_back(CheckCharacter(secret));
  std::string printed;
  for (size_t i = 0; i < body.size(); ++i) {
    if (i > 0 && i % 5 == 0) printed.push_back('-');
    printed.push_back(body[i]);
  }
  return printed;
}

RecoveryCode GenerateRecoveryCode() {
  RecoveryCode code;
  code.secret = RandBytes(kSecretSize);
  code.text = FormatRecoveryCode(code.secret);
  return code;
}

std::optional<Bytes> ParseRecoveryCode(std::string_view typed) {
  std::string normal;
  for (char c : typed) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == ' ' || c == '-' || c == 'U') continue;
    if (c == 'I' || c == 'L') c = '1';
    if (c == 'O') c = '0';
    normal.push_back(c);
  }
  if (normal.size() != kBodyChars + 1) return std::nullopt;
  Bytes secret;
  uint32_t accumulator = 0;
  int bits = 0;
  for (size_t i = 0; i < kBodyChars; ++i) {
    const int value = AlphabetValue(normal[i]);
    if (value < 0) return std::nullopt;
    accumulator = (accumulator << 5) | static_cast<uint32_t>(value);
    bits += 5;
    if (bits >= 8) {
      secret.push_back(static_cast<uint8_t>(accumulator >> (bits - 8)));
      bits -= 8;
    }
  }
  secret.resize(kSecretSize);
  if (normal.back() != CheckCharacter(secret)) return std::nullopt;
  return secret;
}

std::string KeyFingerprint(const Bytes& public_key) {
  const Bytes digest = Sha256Digest(public_key);
  const std::string chars = Base32(Bytes(digest.begin(), digest.begin() + 5), 8);
  return chars.substr(0, 4) + "-" + chars.substr(4, 4);
}

std::string KeyIdOf(const Bytes& public_key) {
  const Bytes digest = Sha256Digest(public_key);
  std::string id = Base64EncodeB(Bytes(digest.begin(), digest.begin() + 16));
  for (char& c : id) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  while (!id.empty() && id.back() == '=') id.pop_back();
  return id;
}

std::string HexLower(const Bytes& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0f]);
  }
  return out;
}

std::string Base64EncodeB(const Bytes& bytes) {
  if (bytes.size() > (SIZE_MAX / 4) * 3 - 3) return {};
  return Base64EncodeBytes(bytes);
}

std::optional<Bytes> Base64DecodeB(std::string_view text) {
  std::string out;
  if (!Base64Decode(text, &out)) return std::nullopt;
  return ToBytes(out);
}

Bytes Sha1DigestB(const Bytes& bytes) { return ToBytes(Sha1Digest(View(bytes))); }

Bytes Sha256Digest(const Bytes& bytes) { return ToBytes(ixo_client::Sha256Digest(View(bytes))); }

std::string RandomUuidV4() {
  Bytes raw = RandBytes(16);
  raw[6] = static_cast<uint8_t>((raw[6] & 0x0f) | 0x40);
  raw[8] = static_cast<uint8_t>((raw[8] & 0x3f) | 0x80);
  const std::string hex = HexLower(raw);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20);
}

}  // namespace ixo_client::keys
