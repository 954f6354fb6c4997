#include "ixo_key_sealing.h"

#include <gcrypt.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "ixo_encoding.h"

namespace ixo_client {

namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr uint8_t kEnvelopeVersion = 0x01;
// RFC 9180 identifiers of the suite.
constexpr uint16_t kKemX25519 = 0x0020;
constexpr uint16_t kKdfHkdfSha256 = 0x0001;
constexpr uint16_t kAeadChaCha20Poly1305 = 0x0003;

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

void AppendU16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value & 0xff));
}

Bytes HmacSha256(const Bytes& key, const Bytes& data) {
  EnsureGcrypt();
  Bytes out(32);
  gcry_mac_hd_t mac = nullptr;
  if (gcry_mac_open(&mac, GCRY_MAC_HMAC_SHA256, 0, nullptr)) return {};
  size_t length = out.size();
  // An empty key is the all-zero key of HMAC; libgcrypt wants a non-null one.
  static const uint8_t kZero = 0;
  const bool ok = !gcry_mac_setkey(mac, key.empty() ? &kZero : key.data(), key.size()) &&
                  !gcry_mac_write(mac, data.data(), data.size()) &&
                  !gcry_mac_read(mac, out.data(), &length);
  gcry_mac_close(mac);
  return ok ? out : Bytes{};
}

Bytes HkdfExtract(const Bytes& salt, const Bytes& ikm) {
  return HmacSha256(salt.empty() ? Bytes(32, 0) : salt, ikm);
}

Bytes HkdfExpand(const Bytes& prk, const Bytes& info, size_t length) {
  Bytes okm;
  Bytes block;
  for (uint8_t counter = 1; okm.size() < length && counter != 0; ++counter) {
    Bytes input = block;
    Append(input, info);
    input.push_back(counter);
    block = HmacSha256(prk, input);
    if (block.empty()) return {};
    Append(okm, block);
  }
  okm.resize(std::min(okm.size(), length));
  return okm;
}

// The labelled forms of RFC 9180, for a suite id.
Bytes LabeledExtract(const Bytes& suite, const Bytes& salt, std::string_view label,
                     const Bytes& ikm) {
  Bytes labeled = Text("HPKE-v1");
  Append(labeled, suite);
  Append(labeled, Text(label));
  Append(labeled, ikm);
  return HkdfExtract(salt, labeled);
}

Bytes LabeledExpand(const Bytes& suite, const Bytes& prk, std::string_view label,
                    const Bytes& info, size_t length) {
  Bytes labeled;
  AppendU16(labeled, static_cast<uint16_t>(length));
  Append(labeled, Text("HPKE-v1"));
  Append(labeled, suite);
  Append(labeled, Text(label));
  Append(labeled, info);
  return HkdfExpand(prk, labeled, length);
}

Bytes KemSuite() {
  Bytes suite = Text("KEM");
  AppendU16(suite, kKemX25519);
  return suite;
}

Bytes HpkeSuite() {
  Bytes suite = Text("HPKE");
  AppendU16(suite, kKemX25519);
  AppendU16(suite, kKdfHkdfSha256);
  AppendU16(suite, kAeadChaCha20Poly1305);
  return suite;
}

// DHKEM's ExtractAndExpand.
Bytes KemSharedSecret(const Bytes& dh, const Bytes& enc, const Bytes& recipient_public) {
  Bytes context = enc;
  Append(context, recipient_public);
  const Bytes suite = KemSuite();
  const Bytes prk = LabeledExtract(suite, {}, "eae_prk", dh);
  return LabeledExpand(suite, prk, "shared_secret", context, 32);
}

struct HpkeKeys {
  Bytes key;
  Bytes nonce;
};

// Base mode key schedule: no pre-shared key.
HpkeKeys KeySchedule(const Bytes& shared_secret, const Bytes& info) {
  const Bytes suite = HpkeSuite();
  Bytes context{0x00};
  Append(context, LabeledExtract(suite, {}, "psk_id_hash", {}));
  Append(context, LabeledExtract(suite, {}, "info_hash", info));
  const Bytes secret = LabeledExtract(suite, shared_secret, "secret", {});
  return {LabeledExpand(suite, secret, "key", context, kKeySize),
          LabeledExpand(suite, secret, "base_nonce", context, kNonceSize)};
}

// One AEAD pass with libgcrypt: ChaCha20-Poly1305 or AES-256-GCM.
std::optional<Bytes> AeadCrypt(int algorithm, int mode, const Bytes& key, const Bytes& nonce,
                               const Bytes& aad, const Bytes& input, bool encrypt) {
  EnsureGcrypt();
  if (key.size() != kKeySize || nonce.size() != kNonceSize) return std::nullopt;
  if (!encrypt && input.size() < kTagSize) return std::nullopt;
  gcry_cipher_hd_t cipher = nullptr;
  if (gcry_cipher_open(&cipher, algorithm, mode, 0)) return std::nullopt;
  const size_t body = encrypt ? input.size() : input.size() - kTagSize;
  Bytes out(body + (encrypt ? kTagSize : 0));
  bool ok = !gcry_cipher_setkey(cipher, key.data(), key.size()) &&
            !gcry_cipher_setiv(cipher, nonce.data(), nonce.size()) &&
            !gcry_cipher_authenticate(cipher, aad.data(), aad.size());
  if (ok) gcry_cipher_final(cipher);
  if (ok && encrypt) {
    ok = !gcry_cipher_encrypt(cipher, out.data(), body, input.data(), body) &&
         !gcry_cipher_gettag(cipher, out.data() + body, kTagSize);
  } else if (ok) {
    ok = !gcry_cipher_decrypt(cipher, out.data(), body, input.data(), body) &&
         !gcry_cipher_checktag(cipher, input.data() + body, kTagSize);
  }
  gcry_cipher_close(cipher);
  if (!ok) return std::nullopt;
  return out;
}

std::optional<Bytes> SealTo(const Bytes& plaintext, const Bytes& aad,
                            const Bytes& recipient_public, const Bytes& info,
                            const Bytes& ephemeral_private) {
  if (recipient_public.size() != kKeySize) return std::nullopt;
  const std::optional<Bytes> enc = X25519PublicKey(ephemeral_private);
  const std::optional<Bytes> dh = X25519(ephemeral_private, recipient_public);
  if (!enc || !dh) return std::nullopt;
  const HpkeKeys keys = KeySchedule(KemSharedSecret(*dh, *enc, recipient_public), info);
  std::optional<Bytes> sealed = AeadCrypt(GCRY_CIPHER_CHACHA20, GCRY_CIPHER_MODE_POLY1305,
                                          keys.key, keys.nonce, aad, plaintext, true);
  if (!sealed) return std::nullopt;
  Bytes out = *enc;
  Append(out, *sealed);
  return out;
}

}  // namespace

std::optional<Bytes> X25519(const Bytes& scalar, const Bytes& u_coordinate) {
  EnsureGcrypt();
  if (scalar.size() != kKeySize || u_coordinate.size() != kKeySize) return std::nullopt;
  Bytes out(kKeySize);
  if (gcry_ecc_mul_point(GCRY_ECC_CURVE25519, out.data(), scalar.data(), u_coordinate.data())) {
    return std::nullopt;
  }
  // A small-order peer key gives the all-zero secret: refuse it.
  if (std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0; })) return std::nullopt;
  return out;
}

std::optional<Bytes> X25519PublicKey(const Bytes& private_key) {
  Bytes base(kKeySize, 0);
  base[0] = 9;
  return X25519(private_key, base);
}

std::optional<X25519KeyPair> GenerateX25519KeyPair() {
  X25519KeyPair pair;
  pair.privateKey = RandBytes(kKeySize);
  std::optional<Bytes> pub = X25519PublicKey(pair.privateKey);
  if (!pub) return std::nullopt;
  pair.publicKey = std::move(*pub);
  return pair;
}

Bytes HkdfSha256(const Bytes& ikm, const Bytes& salt, const Bytes& info, size_t length) {
  if (length > 255 * 32) return {};
  return HkdfExpand(HkdfExtract(salt, ikm), info, length);
}

std::optional<Bytes> HpkeSealWithEphemeralForTesting(const Bytes& plaintext, const Bytes& aad,
                                                     const Bytes& recipient_public,
                                                     const Bytes& info,
                                                     const Bytes& ephemeral_private) {
  return SealTo(plaintext, aad, recipient_public, info, ephemeral_private);
}

std::optional<Bytes> HpkeSeal(const Bytes& plaintext, const Bytes& aad,
                              const Bytes& recipient_public, const Bytes& info) {
  return SealTo(plaintext, aad, recipient_public, info, RandBytes(kKeySize));
}

std::optional<Bytes> HpkeOpen(const Bytes& encapsulated, const Bytes& ciphertext, const Bytes& aad,
                              const Bytes& recipient_private, const Bytes& info) {
  if (encapsulated.size() != kKeySize || recipient_private.size() != kKeySize) {
    return std::nullopt;
  }
  const std::optional<Bytes> dh = X25519(recipient_private, encapsulated);
  const std::optional<Bytes> recipient_public = X25519PublicKey(recipient_private);
  if (!dh || !recipient_public) return std::nullopt;
  const HpkeKeys keys = KeySchedule(KemSharedSecret(*dh, encapsulated, *recipient_public), info);
  return AeadCrypt(GCRY_CIPHER_CHACHA20, GCRY_CIPHER_MODE_POLY1305, keys.key, keys.nonce, aad,
                   ciphertext, false);
}

std::optional<Bytes> SealEnvelope(const Bytes& plaintext, const Bytes& recipient_public) {
  std::optional<Bytes> sealed = HpkeSeal(plaintext, {}, recipient_public, Text(kSyncHpkeInfo));
  if (!sealed) return std::nullopt;
  Bytes out{kEnvelopeVersion};
  Append(out, *sealed);
  return out;
}

std::optional<Bytes> OpenEnvelope(const Bytes& envelope, const Bytes& recipient_private,
                                  int* error) {
  int ignored = 0;
  int& e = error ? *error : ignored;
  e = 0;
  if (envelope.size() <= 1 + kKeySize) {
    e = 2;
    return std::nullopt;
  }
  if (envelope[0] != kEnvelopeVersion) {
    e = 1;
    return std::nullopt;
  }
  const Bytes enc(envelope.begin() + 1, envelope.begin() + 1 + kKeySize);
  const Bytes ciphertext(envelope.begin() + 1 + kKeySize, envelope.end());
  std::optional<Bytes> plain = HpkeOpen(enc, ciphertext, {}, recipient_private, Text(kSyncHpkeInfo));
  if (!plain) e = 3;
  return plain;
}

Bytes DeriveRecoveryKey(const Bytes& recovery_secret, const Bytes& recovery_salt) {
  return HkdfSha256(recovery_secret, recovery_salt, Text(kSyncRecoveryInfo), kKeySize);
}

std::optional<Bytes> AeadSeal(const Bytes& plaintext, const Bytes& key) {
  if (key.size() != kKeySize) return std::nullopt;
  const Bytes nonce = RandBytes(kNonceSize);
  std::optional<Bytes> sealed =
      AeadCrypt(GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, key, nonce, {}, plaintext, true);
  if (!sealed) return std::nullopt;
  Bytes out{kEnvelopeVersion};
  Append(out, nonce);
  Append(out, *sealed);
  return out;
}

std::optional<Bytes> AeadOpen(const Bytes& envelope, const Bytes& key, int* error) {
  int ignored = 0;
  int& e = error ? *error : ignored;
  e = 0;
  if (envelope.size() < 2) {
    e = 2;
    return std::nullopt;
  }
  if (envelope[0] != kEnvelopeVersion) {
    e = 1;
    return std::nullopt;
  }
  if (envelope.size() < 1 + kNonceSize + kTagSize || key.size() != kKeySize) {
    e = 3;
    return std::nullopt;
  }
  const Bytes nonce(envelope.begin() + 1, envelope.begin() + 1 + kNonceSize);
  const Bytes ciphertext(envelope.begin() + 1 + kNonceSize, envelope.end());
  std::optional<Bytes> plain =
      AeadCrypt(GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, key, nonce, {}, ciphertext, false);
  if (!plain) e = 3;
  return plain;
}

AeadOpener::AeadOpener(const Bytes& key) {
  EnsureGcrypt();
  if (key.size() != kKeySize) return;
  gcry_cipher_hd_t cipher = nullptr;
  if (gcry_cipher_open(&cipher, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0)) return;
  if (gcry_cipher_setkey(cipher, key.data(), key.size())) {
    gcry_cipher_close(cipher);
    return;
  }
  cipher_ = cipher;
}

AeadOpener::~AeadOpener() {
  if (cipher_) gcry_cipher_close(cipher_);
}

bool AeadOpener::Open(std::string_view envelope, std::string& plain, int* error) {
  int ignored = 0;
  int& e = error ? *error : ignored;
  e = 0;
  plain.clear();
  if (envelope.size() < 2) {
    e = 2;
    return false;
  }
  if (static_cast<uint8_t>(envelope[0]) != kEnvelopeVersion) {
    e = 1;
    return false;
  }
  if (envelope.size() < 1 + kNonceSize + kTagSize || !cipher_) {
    e = 3;
    return false;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(envelope.data());
  const uint8_t* nonce = bytes + 1;
  const uint8_t* body = nonce + kNonceSize;
  const size_t length = envelope.size() - 1 - kNonceSize - kTagSize;
  plain.resize(length);
  // The reset keeps the key and forgets the last envelope's state, a
  // failed one's included.
  bool ok = !gcry_cipher_reset(cipher_) && !gcry_cipher_setiv(cipher_, nonce, kNonceSize) &&
            !gcry_cipher_authenticate(cipher_, nullptr, 0);
  if (ok) gcry_cipher_final(cipher_);
  ok = ok && !gcry_cipher_decrypt(cipher_, plain.data(), length, body, length) &&
       !gcry_cipher_checktag(cipher_, body + length, kTagSize);
  if (!ok) {
    plain.clear();
    e = 3;
  }
  return ok;
}

}  // namespace ixo_client
