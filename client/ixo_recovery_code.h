// The account recovery code (16 secret bytes printed as 27 Crockford base32
// characters with a check character), the short fingerprint two devices
// show when pairing, the key id that names a public key, and the byte-string
// encodings and digests sync shares. Pure; any thread; rejected input gives
// an empty result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ixo_client::keys {

using Bytes = std::vector<uint8_t>;

inline constexpr char kRecoveryAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

struct RecoveryCode {
  std::string text;
  Bytes secret;  // 16 bytes
};

RecoveryCode GenerateRecoveryCode();
std::string FormatRecoveryCode(const Bytes& secret);
// Forgiving of case, spaces, dashes and the look-alikes O, I, L and U.
std::optional<Bytes> ParseRecoveryCode(std::string_view typed);
std::string KeyFingerprint(const Bytes& public_key);
std::string KeyIdOf(const Bytes& public_key);

std::string HexLower(const Bytes& bytes);
std::string Base64EncodeB(const Bytes& bytes);
std::optional<Bytes> Base64DecodeB(std::string_view text);
Bytes Sha1DigestB(const Bytes& bytes);
Bytes Sha256Digest(const Bytes& bytes);
std::string RandomUuidV4();

}  // namespace ixo_client::keys
