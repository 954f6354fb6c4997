/*
 * Pins the client's key agreement, key derivation and both envelope formats to published vectors,
 * then tries damaged envelopes and wrong keys, and last exchanges envelopes with a separate
 * implementation. The public-key envelope is a version byte, an ephemeral public key and the
 * ciphertext with its tag; the symmetric one has a 12-byte nonce in place of the public key. Both
 * report the same error codes: 0 for opened, 1 for an unknown version, 2 for too short, and 3 for
 * a key of the wrong size or failed authentication.
 */
#include "ixo_key_sealing.h"

#include <gtest/gtest.h>

#include "common/ixo_test_util.h"
#include "ixo_windows.h"

namespace ixo_client {
namespace {

// Joins lower-case hex digits in pairs: "4f" gives 4 * 16 + 15 = 79. Other characters, capitals
// included, are skipped, and an odd last digit is dropped. A high of -1 means that no first digit
// is waiting.
Bytes Hex(const char* hex) {
  Bytes out;
  int high = -1;
  for (const char* p = hex; *p; ++p) {
    const char c = *p;
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

// Takes the bytes up to the terminating null, which is not included.
Bytes Text(const char* text) { return Bytes(text, text + strlen(text)); }

TEST(IxoKeySealingTest, X25519MatchesRfc7748) {
  // The scalar begins with a5, whose low three bits are not clear, so the expected result comes
  // out only if the function clamps the scalar itself.
  EXPECT_EQ(X25519(Hex("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4"),
                   Hex("e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c")),
            Hex("c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552"));
  const Bytes alice = Hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
  const Bytes bob = Hex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
  const Bytes alice_public = Hex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
  const Bytes bob_public = Hex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
  const Bytes shared = Hex("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
  EXPECT_EQ(X25519PublicKey(alice), alice_public);
  EXPECT_EQ(X25519PublicKey(bob), bob_public);
  // Both sides must reach the same secret from their own private key and the other's public key.
  EXPECT_EQ(X25519(alice, bob_public), shared);
  EXPECT_EQ(X25519(bob, alice_public), shared);
  // A small-order point gives the all-zero secret, which is refused.
  EXPECT_EQ(X25519(alice, Bytes(32, 0)), std::nullopt);
  EXPECT_EQ(X25519(Bytes(31, 1), bob_public), std::nullopt);
}

TEST(IxoKeySealingTest, HkdfMatchesRfc5869) {
  // 42 bytes are more than one SHA-256 output, so the expansion needs a second block and uses 10
  // bytes of it.
  const Bytes okm = HkdfSha256(Bytes(22, 0x0b), Hex("000102030405060708090a0b0c"),
                               Hex("f0f1f2f3f4f5f6f7f8f9"), 42);
  EXPECT_EQ(okm, Hex("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf"
                     "34007208d5b887185865"));
  // Test case 3: no salt, no info.
  EXPECT_EQ(HkdfSha256(Bytes(22, 0x0b), {}, {}, 42),
            Hex("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d"
                "9d201395faa4b61a96c8"));
}

TEST(IxoKeySealingTest, HpkeMatchesRfc9180BaseModeVector) {
  // DHKEM(X25519, HKDF-SHA256), HKDF-SHA256, ChaCha20Poly1305, base mode,
  // first encryption.
  const Bytes info = Hex("4f6465206f6e2061204772656369616e2055726e");
  const Bytes sk_e = Hex("f4ec9b33b792c372c1d2c2063507b684ef925b8c75a42dbcbf57d63ccd381600");
  const Bytes pk_e = Hex("1afa08d3dec047a643885163f1180476fa7ddb54c6a8029ea33f95796bf2ac4a");
  const Bytes sk_r = Hex("8057991eef8f1f1af18f4a9491d16a1ce333f695d4db8e38da75975c4478e0fb");
  const Bytes pk_r = Hex("4310ee97d88cc1f088a5576c77ab0cf5c3ac797f3d95139c6c84b5429c59662a");
  const Bytes pt = Hex("4265617574792069732074727574682c20747275746820626561757479");
  const Bytes aad = Hex("436f756e742d30");
  const Bytes ct = Hex("1c5250d8034ec2b784ba2cfd69dbdb8af406cfe3ff938e131f0def8c8b60b4db"
                       "21993c62ce81883d2dd1b51a28");
  EXPECT_EQ(X25519PublicKey(sk_r), pk_r);
  // With the ephemeral key given, the result is repeatable and can be compared byte by byte. It is
  // the ephemeral public key followed by the ciphertext, without the version byte that
  // SealEnvelope puts in front.
  const std::optional<Bytes> sealed = HpkeSealWithEphemeralForTesting(pt, aad, pk_r, info, sk_e);
  ASSERT_TRUE(sealed.has_value());
  Bytes expected = pk_e;
  expected.insert(expected.end(), ct.begin(), ct.end());
  EXPECT_EQ(*sealed, expected);
  EXPECT_EQ(HpkeOpen(pk_e, ct, aad, sk_r, info), pt);
  EXPECT_EQ(HpkeOpen(pk_e, ct, Hex("00"), sk_r, info), std::nullopt);  // other aad
  // The info text goes into the key schedule, so another text gives another key and the tag no
  // longer matches.
  EXPECT_EQ(HpkeOpen(pk_e, ct, aad, sk_r, Text("other")), std::nullopt);
}

TEST(IxoKeySealingTest, EnvelopesOpenOnlyWithTheirKeyAndReportWhy) {
  const std::optional<X25519KeyPair> device = GenerateX25519KeyPair();
  ASSERT_TRUE(device.has_value());
  const std::optional<Bytes> empty = SealEnvelope({}, device->publicKey);
  ASSERT_TRUE(empty.has_value());
  // An empty secret leaves the bare overhead: 1 version byte, 32 bytes of ephemeral public key and
  // a 16-byte tag.
  EXPECT_EQ(empty->size(), 49u);
  int error = -1;
  // Success with nothing inside is an empty value, which callers must tell apart from nullopt.
  EXPECT_EQ(OpenEnvelope(*empty, device->privateKey, &error), Bytes{});
  EXPECT_EQ(error, 0);

  const Bytes secret = Text("account root key");
  const std::optional<Bytes> sealed = SealEnvelope(secret, device->publicKey);
  ASSERT_TRUE(sealed.has_value());
  EXPECT_NE(SealEnvelope(secret, device->publicKey), sealed) << "a fresh ephemeral key each time";

  // This one is both too short and of another version. The expected code 2 shows that the length
  // is judged before the version in this format.
  Bytes short_one(33, 0x02);
  Bytes wrong_version = *sealed;
  wrong_version[0] = 0x02;
  Bytes flipped = *sealed;
  flipped.back() ^= 1;
  Bytes header_flipped = *sealed;
  // Byte 5 lies inside the ephemeral public key, bytes 1 to 32. Changing it alters the derived
  // key, so it shows up as an authentication failure.
  header_flipped[5] ^= 1;
  const std::optional<X25519KeyPair> other = GenerateX25519KeyPair();
  // The cases point at the locals above instead of copying them, so those must stay alive and
  // unmoved until the loop is done.
  struct Case {
    const Bytes* envelope;
    const Bytes* key;
    int error;
  } cases[] = {
      {&short_one, &device->privateKey, 2},       {&wrong_version, &device->privateKey, 1},
      {&flipped, &device->privateKey, 3},         {&header_flipped, &device->privateKey, 3},
      {&*sealed, &other->privateKey, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OpenEnvelope(*c.envelope, *c.key, &error), std::nullopt);
    EXPECT_EQ(error, c.error);
  }
  EXPECT_EQ(OpenEnvelope(*sealed, Bytes(31, 1), &error), std::nullopt);
  EXPECT_EQ(error, 3);
  EXPECT_EQ(SealEnvelope(secret, Bytes(31, 1)), std::nullopt);
  EXPECT_EQ(OpenEnvelope(*sealed, device->privateKey), secret);
}

TEST(IxoKeySealingTest, SymmetricEnvelopeLayoutAndRefusals) {
  const Bytes key(32, 0x42);
  const std::optional<Bytes> empty = AeadSeal({}, key);
  ASSERT_TRUE(empty.has_value());
  // The overhead is 1 version byte, a 12-byte nonce and a 16-byte tag.
  EXPECT_EQ(empty->size(), 29u);
  const Bytes payload = Text("payload");
  const std::optional<Bytes> a = AeadSeal(payload, key);
  const std::optional<Bytes> b = AeadSeal(payload, key);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->size(), payload.size() + 29);
  // Bytes 1 to 12 are the nonce. Two seals of the same payload under the same key must differ
  // here, as a repeated nonce breaks GCM.
  EXPECT_NE(Bytes(a->begin() + 1, a->begin() + 13), Bytes(b->begin() + 1, b->begin() + 13));
  EXPECT_EQ(AeadOpen(*a, key), payload);
  EXPECT_EQ(AeadOpen(*b, key), payload);

  // Ten bytes are too few for a whole envelope, yet the expected codes are 3 for version 1 and 1
  // for version 2. Here the version is judged before the full length, and code 2 is what the lone
  // version byte gets.
  Bytes ten_v1(10, 0);
  ten_v1[0] = 0x01;
  Bytes ten_v2(10, 0);
  ten_v2[0] = 0x02;
  Bytes tampered = *a;
  // The ciphertext starts at index 13, so this changes its second byte; the next case changes the
  // tag instead.
  tampered[14] ^= 0x80;
  Bytes tag_tampered = *a;
  tag_tampered.back() ^= 1;
  struct Case {
    Bytes envelope;
    Bytes key;
    int error;
  } cases[] = {
      {Bytes{0x01}, key, 2}, {ten_v1, key, 3},       {ten_v2, key, 1},
      {*a, Bytes(16, 1), 3}, {tampered, key, 3},     {tag_tampered, key, 3},
      {*a, Bytes(32, 0x43), 3},
  };
  for (const Case& c : cases) {
    int error = -1;
    EXPECT_EQ(AeadOpen(c.envelope, c.key, &error), std::nullopt);
    EXPECT_EQ(error, c.error);
  }
  EXPECT_EQ(AeadSeal(payload, Bytes(31, 0)), std::nullopt);
}

// One opener, many envelopes: each opens as AeadOpen opens it, whatever
// came before it (a refused one included), and the GCM vector opens.
TEST(IxoKeySealingTest, OneOpenerOpensEveryEnvelopeAsAeadOpenDoes) {
  // AES-256-GCM, 96-bit IV, no associated data (McGrew and Viega, test case 15).
  const Bytes vector_key =
      Hex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
  const Bytes vector_plain = Hex(
      "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
      "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255");
  // The vector's parts are put into the client's layout: version byte, 12-byte IV, 64 bytes of
  // ciphertext and 16 bytes of tag, 93 in all.
  Bytes vector_envelope{0x01};
  for (const Bytes& part :
       {Hex("cafebabefacedbaddecaf888"),
        Hex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
            "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad"),
        Hex("b094dac5d93471bdec1a502270e3cc6c")}) {
    vector_envelope.insert(vector_envelope.end(), part.begin(), part.end());
  }
  ASSERT_EQ(AeadOpen(vector_envelope, vector_key), vector_plain);
  AeadOpener vector_opener(vector_key);
  ASSERT_TRUE(vector_opener.ok());
  // The old text shows whether Open replaces the output or appends to it.
  std::string plain = "left over";
  ASSERT_TRUE(vector_opener.Open(
      std::string_view(reinterpret_cast<const char*>(vector_envelope.data()),
                       vector_envelope.size()),
      plain));
  EXPECT_EQ(Bytes(plain.begin(), plain.end()), vector_plain);

  const Bytes key(32, 0x42);
  std::vector<Bytes> envelopes;
  // The empty payload is included because its opened text looks the same as the cleared output of
  // a refusal; only the returned flag tells them apart.
  for (const char* text : {"first payload", "", "a third, longer payload than the others"}) {
    envelopes.push_back(*AeadSeal(Text(text), key));
  }
  Bytes tampered = envelopes[0];
  tampered[14] ^= 0x80;
  Bytes wrong_version = envelopes[1];
  wrong_version[0] = 0x02;
  const Bytes other_key = *AeadSeal(Text("other key"), Bytes(32, 0x43));
  // Refusals between good envelopes: a refused one must not spoil the next.
  const std::vector<Bytes> sequence = {envelopes[0], tampered,      envelopes[1], Bytes{0x01},
                                       envelopes[2], wrong_version, other_key,    envelopes[0],
                                       Bytes(10, 1), envelopes[2]};
  AeadOpener opener(key);
  ASSERT_TRUE(opener.ok());
  int opened = 0;
  for (size_t i = 0; i < sequence.size(); ++i) {
    const Bytes& envelope = sequence[i];
    int expected_error = -1;
    // AeadOpen serves as the reference for the result, the error code and the text.
    const std::optional<Bytes> expected = AeadOpen(envelope, key, &expected_error);
    int error = -1;
    // Filled again in each round, so a refusal that left the old text in place would fail the
    // comparison with an empty value.
    plain = "left over";
    const bool ok = opener.Open(
        std::string_view(reinterpret_cast<const char*>(envelope.data()), envelope.size()), plain,
        &error);
    EXPECT_EQ(ok, expected.has_value()) << "envelope " << i;
    EXPECT_EQ(error, expected_error) << "envelope " << i;
    EXPECT_EQ(Bytes(plain.begin(), plain.end()), expected.value_or(Bytes{})) << "envelope " << i;
    opened += ok;
  }
  // Guards against both functions refusing everything alike: the sequence holds envelopes 0, 1, 2,
  // 0 and 2 in good condition.
  EXPECT_EQ(opened, 5);

  // A key of the wrong length does not stop the construction. The opener reports it through ok(),
  // and a later Open fails with code 3 and empties the output, which still held the last opened
  // text.
  AeadOpener short_key(Bytes(16, 1));
  EXPECT_FALSE(short_key.ok());
  int error = -1;
  EXPECT_FALSE(short_key.Open(
      std::string_view(reinterpret_cast<const char*>(envelopes[0].data()), envelopes[0].size()),
      plain, &error));
  EXPECT_EQ(error, 3);
  EXPECT_TRUE(plain.empty());
}

TEST(IxoKeySealingTest, RecoveryKeyIsDeterministicPerSalt) {
  const Bytes secret(16, 0x07);
  const Bytes one = DeriveRecoveryKey(secret, Text("salt-1"));
  EXPECT_EQ(one.size(), 32u);
  EXPECT_EQ(DeriveRecoveryKey(secret, Text("salt-1")), one);
  EXPECT_NE(DeriveRecoveryKey(secret, Text("salt-2")), one);
  // The label is part of the derivation: changing it would give another key from the same secret
  // and salt, and envelopes sealed under the old one would no longer open.
  EXPECT_EQ(one, HkdfSha256(secret, Text("salt-1"), Text("ixobrowser-sync-recovery-v1"), 32));
}

// @hpke/core and node:crypto on the Linux side open what the client seals
// and seal what it opens.
class IxoKeySealingInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process tag keeps runs in different processes from sharing the same in and out files.
    dir_ = "/tmp/ixo-sealing-" + ixo_test::ProcessTagUtf8();
    CreateDirectoryW(Win(dir_).c_str(), nullptr);
  }

  // Under Wine drive Z: is the Unix root, so the Windows calls and the shell reach the same file:
  // /tmp/a becomes Z:\tmp\a. Characters are widened one by one, which suits ASCII paths only.
  static std::wstring Win(const std::string& unix_path) {
    std::wstring path = L"Z:";
    for (char c : unix_path) path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
    return path;
  }

  // Writes two lower-case digits per byte, high half first: 0x5a picks entries 5 and 10 and gives
  // "5a".
  static std::string HexText(const Bytes& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
    return out;
  }

  // Runs the checker; the output bytes, or nothing when it failed.
  std::optional<Bytes> Check(const char* mode, const Bytes& key, const Bytes& input) {
    const std::string in = dir_ + "/in";
    const std::string out = dir_ + "/out";
    ixo_test::WriteFileBytes(Win(in), std::string(input.begin(), input.end()));
    // Without this, the output of an earlier call could pass for the result of a run that wrote
    // nothing.
    DeleteFileW(Win(out).c_str());
    // The key travels as hex on the command line and the data through files. The parts are joined
    // by spaces without quoting, so none of them may contain a space.
    const std::string command = std::string(IXO_NODE) + " " + IXO_SEALING_CHECK_SCRIPT + " " +
                                IXO_SYNC_CLIENTS + " " + mode + " " + HexText(key) + " " + in +
                                " " + out;
    EXPECT_TRUE(ixo_test::RunUnixShell(std::wstring(command.begin(), command.end())));
    if (!ixo_test::FileExists(Win(out))) return std::nullopt;
    const std::string bytes = ixo_test::ReadFileBytes(Win(out));
    return Bytes(bytes.begin(), bytes.end());
  }

  std::string dir_;
};

TEST_F(IxoKeySealingInteropTest, HpkeEnvelopesCrossBothWays) {
  const std::optional<X25519KeyPair> device = GenerateX25519KeyPair();
  ASSERT_TRUE(device.has_value());
  const Bytes root_key(32, 0x5a);
  const std::optional<Bytes> sealed = SealEnvelope(root_key, device->publicKey);
  ASSERT_TRUE(sealed.has_value());
  EXPECT_EQ(Check("hpke-open", device->privateKey, *sealed), root_key);

  // Sealing takes the device's public key and opening its private key, so the checker gets a
  // different key in each direction.
  const std::optional<Bytes> theirs = Check("hpke-seal", device->publicKey, Text("granted key"));
  ASSERT_TRUE(theirs.has_value());
  EXPECT_EQ(OpenEnvelope(*theirs, device->privateKey), Text("granted key"));
}

TEST_F(IxoKeySealingInteropTest, GcmEnvelopesCrossBothWays) {
  const Bytes key(32, 0x11);
  Bytes payload(65536);
  // The pattern steps by 7 modulo 256. As 7 is odd, all 256 byte values occur before it repeats;
  // index 37 gives 259, stored as 3.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
  const std::optional<Bytes> sealed = AeadSeal(payload, key);
  ASSERT_TRUE(sealed.has_value());
  EXPECT_EQ(Check("gcm-open", key, *sealed), payload);
  const std::optional<Bytes> theirs = Check("gcm-seal", key, payload);
  ASSERT_TRUE(theirs.has_value());
  EXPECT_EQ(AeadOpen(*theirs, key), payload);
}

}  // namespace
}  // namespace ixo_client
