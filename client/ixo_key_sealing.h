// The sealing primitives of sync's keys and payloads: HPKE base mode
// (DHKEM(X25519, HKDF-SHA256), HKDF-SHA256, ChaCha20-Poly1305) to a device's
// public key, AES-256-GCM under a 32-byte key, and the HKDF derivation of
// the recovery key. Stateless; any thread; nothing is logged. Every failure
// is an empty result; the open routines also say why through `error`
// (0 ok, 1 wrong version, 2 too short for a header, 3 wrong size or the
// bytes did not open).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct gcry_cipher_handle;

namespace ixo_client {

using Bytes = std::vector<uint8_t>;

inline constexpr char kSyncHpkeInfo[] = "ixobrowser-sync-hpke-v1";
inline constexpr char kSyncRecoveryInfo[] = "ixobrowser-sync-recovery-v1";

struct X25519KeyPair {
  Bytes privateKey;  // 32 bytes
  Bytes publicKey;   // 32 bytes
};

// A fresh key pair from the system's generator; nothing when it fails.
std::optional<X25519KeyPair> GenerateX25519KeyPair();
// The public key of a 32-byte private key.
std::optional<Bytes> X25519PublicKey(const Bytes& private_key);
// RFC 7748 X25519; nothing for bad sizes or an all-zero result.
std::optional<Bytes> X25519(const Bytes& scalar, const Bytes& u_coordinate);

// RFC 5869 over HMAC-SHA256.
Bytes HkdfSha256(const Bytes& ikm, const Bytes& salt, const Bytes& info, size_t length);

std::optional<Bytes> HpkeSeal(const Bytes& plaintext, const Bytes& aad, const Bytes& recipient_public,
                              const Bytes& info);
std::optional<Bytes> HpkeOpen(const Bytes& encapsulated, const Bytes& ciphertext, const Bytes& aad,
                              const Bytes& recipient_private, const Bytes& info);
// HpkeSeal with a given ephemeral private key, for fixed test vectors.
std::optional<Bytes> HpkeSealWithEphemeralForTesting(const Bytes& plaintext, const Bytes& aad,
                                                     const Bytes& recipient_public,
                                                     const Bytes& info,
                                                     const Bytes& ephemeral_private);

// 0x01, the 32-byte encapsulated key, the ciphertext and its tag.
std::optional<Bytes> SealEnvelope(const Bytes& plaintext, const Bytes& recipient_public);
std::optional<Bytes> OpenEnvelope(const Bytes& envelope, const Bytes& recipient_private,
                                  int* error = nullptr);

Bytes DeriveRecoveryKey(const Bytes& recovery_secret, const Bytes& recovery_salt);

// 0x01, a fresh 12-byte nonce, the AES-256-GCM ciphertext and its tag.
std::optional<Bytes> AeadSeal(const Bytes& plaintext, const Bytes& key);
std::optional<Bytes> AeadOpen(const Bytes& envelope, const Bytes& key, int* error = nullptr);

// AeadOpen for many envelopes under one key: the key is set up once, and
// each envelope opens into a buffer the caller keeps. One thread at a time.
class AeadOpener {
 public:
  explicit AeadOpener(const Bytes& key);
  ~AeadOpener();
  AeadOpener(const AeadOpener&) = delete;
  AeadOpener& operator=(const AeadOpener&) = delete;

  // False when the key was not usable.
  bool ok() const { return cipher_ != nullptr; }
  // The plaintext of `envelope` in `plain`; false (and `plain` emptied)
  // when it does not open, with the same reasons as AeadOpen in `error`.
  bool Open(std::string_view envelope, std::string& plain, int* error = nullptr);

 private:
  ::gcry_cipher_handle* cipher_ = nullptr;
};

}  // namespace ixo_client
