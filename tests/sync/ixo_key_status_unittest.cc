/*
 * Checks the text forms that key handling shows to people or sends to a server: status names,
 * recovery codes, fingerprints, key ids, hex, Base64, digests and random UUIDs. Most expectations
 * are literal strings, so a change to an encoding fails here even when formatting and parsing
 * still agree with each other. The recovery code tests also run generated secrets through text and
 * back, then alter the text to separate tolerated typing differences from refused ones.
 */
#include "ixo_key_status.h"

#include <gtest/gtest.h>

#include <set>

#include "ixo_recovery_code.h"

namespace ixo_client::keys {
namespace {

Bytes Abc() { return Bytes{'a', 'b', 'c'}; }

TEST(IxoKeyStatusTest, NamesAreTheFixedVocabulary) {
  EXPECT_TRUE(KeyStatus{}.ok());
  EXPECT_EQ(KeyStatusCodeName(KeyStatus{}), "ok");
  EXPECT_EQ(KeyStatusCodeName(MakeHttpKeyStatus(401)), "http_401");
  // A status built from an HTTP number keeps that number in its name without a range check, and
  // zero does not turn into "ok".
  EXPECT_EQ(KeyStatusCodeName(MakeHttpKeyStatus(0)), "http_0");
  EXPECT_EQ(KeyStatusCodeName(MakeHttpKeyStatus(-5)), "http_-5");
  // A code outside the known set gets a fixed name instead of a failure. If a new code ever takes
  // the value 24, this line has to move to an unused number.
  EXPECT_EQ(KeyStatusCodeName(MakeKeyStatus(24)), "unknown");
  EXPECT_EQ(KeyStatusCodeName(MakeKeyStatus(-1)), "unknown");
  struct Case {
    int32_t code;
    const char* name;
  } cases[] = {{kNoToken, "no_token"},           {kTransport, "transport"},
               {kDecode, "decode"},              {kLastActiveDevice, "last_active_device"},
               {kNotLastDevice, "not_last_device"}, {kDeviceNotFound, "device_not_found"},
               {kTooManyPending, "too_many_pending"}, {kNotPending, "not_pending"},
               {kNotFound, "not_found"},         {kInvalidRequest, "invalid_request"},
               {kAlreadyInitialized, "already_initialized"},
               {kBadRecoveryCode, "bad_recovery_code"}, {kNotInitialized, "not_initialized"},
               {kNotUnlocked, "not_unlocked"},   {kBadEnvelope, "bad_envelope"},
               {kAlreadyMapped, "already_mapped"}, {kDefaultMismatch, "default_mismatch"},
               {kMetadataConflict, "metadata_conflict"}, {kCrypto, "crypto"},
               {kDeviceKey, "device_key"},       {kStorage, "storage"},
               {kCancelled, "cancelled"}};
  for (const Case& c : cases) EXPECT_EQ(KeyStatusCodeName(MakeKeyStatus(c.code)), c.name);
  const KeyStatus with_message = MakeKeyStatus(kCrypto, "seal recovery envelope");
  EXPECT_FALSE(with_message.ok());
  EXPECT_EQ(with_message.message, "seal recovery envelope");
}

TEST(IxoRecoveryCodeTest, PrintedFormAndItsCheck) {
  // The bytes 61 62 63 split into 5-bit groups 12, 5, 17, 6 and 6 (the last filled with a zero
  // bit), printed as C5H66. Zeros fill the rest up to the length of a full code.
  EXPECT_EQ(FormatRecoveryCode(Abc()), "C5H66-00000-00000-00000-00000-0T");
  EXPECT_EQ(ParseRecoveryCode("C5H66-00000-00000-00000-00000-0T"), std::nullopt);
  for (int i = 0; i < 50; ++i) {
    const RecoveryCode code = GenerateRecoveryCode();
    ASSERT_EQ(code.secret.size(), 16u);
    // 16 bytes need 26 symbols of 5 bits; one more symbol and five dashes make 32.
    ASSERT_EQ(code.text.size(), 32u);
    EXPECT_EQ(ParseRecoveryCode(code.text), code.secret) << code.text;
    std::string typed;
    for (char c : code.text) {
      typed.push_back(c == '-' ? ' ' : static_cast<char>(std::tolower(c)));
    }
    EXPECT_EQ(ParseRecoveryCode(typed), code.secret) << typed;
  }
}

TEST(IxoRecoveryCodeTest, MistypedCodesAreRefused) {
  const RecoveryCode code = GenerateRecoveryCode();
  std::string no_dashes;
  for (char c : code.text) {
    if (c != '-') no_dashes.push_back(c);
  }
  EXPECT_EQ(ParseRecoveryCode(no_dashes), code.secret);
  // 22 of the 27 symbols remain, so exactly five are gone.
  EXPECT_EQ(ParseRecoveryCode(no_dashes.substr(0, 22)), std::nullopt);  // a group missing
  EXPECT_EQ(ParseRecoveryCode(no_dashes + "0"), std::nullopt);          // one too many
  std::string star = no_dashes;
  star[3] = '*';
  EXPECT_EQ(ParseRecoveryCode(star), std::nullopt);
  // A stray U is dropped.
  EXPECT_EQ(ParseRecoveryCode(no_dashes.substr(0, 10) + "U" + no_dashes.substr(10)),
            code.secret);
  // Look-alikes read as the digits they resemble.
  const Bytes zeros(16, 0);
  std::string look = FormatRecoveryCode(zeros);
  for (char& c : look) {
    if (c == '0') c = 'o';
  }
  EXPECT_EQ(ParseRecoveryCode(look), zeros);
  // Bytes of 0x08 begin with the bits 00001, so the text holds at least one '1' for the loop below
  // to replace.
  const Bytes ones = *ParseRecoveryCode(FormatRecoveryCode(Bytes(16, 0x08)));
  std::string with_l = FormatRecoveryCode(ones);
  for (char& c : with_l) {
    if (c == '1') c = 'l';
  }
  EXPECT_EQ(ParseRecoveryCode(with_l), ones);
}

TEST(IxoRecoveryCodeTest, FingerprintsKeyIdsAndEncodings) {
  EXPECT_EQ(KeyFingerprint(Abc()), "Q9W1-DFWF");
  EXPECT_EQ(KeyIdOf(Abc()), "ungWv48Bz-pBQUDeXa4iIw");
  EXPECT_EQ(HexLower(Abc()), "616263");
  EXPECT_EQ(Base64DecodeB("YWJj"), Abc());
  // Three symbols without padding are refused, and so is a line break inside the text; neither is
  // skipped or repaired.
  EXPECT_EQ(Base64DecodeB("YWJ"), std::nullopt);
  EXPECT_EQ(Base64DecodeB("YW\nJj"), std::nullopt);
  EXPECT_EQ(Base64DecodeB(""), Bytes{});
  EXPECT_EQ(Base64EncodeB(Abc()), "YWJj");
  EXPECT_EQ(HexLower(Sha1DigestB(Abc())), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(HexLower(Sha256Digest(Abc())),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    const std::string uuid = RandomUuidV4();
    ASSERT_EQ(uuid.size(), 36u);
    // In the 8-4-4-4-12 layout index 14 holds the version digit and index 19 the variant, whose
    // top bits 10 allow only 8, 9, a or b.
    EXPECT_EQ(uuid[14], '4');
    EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos) << uuid;
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), 20u);
}

}  // namespace
}  // namespace ixo_client::keys
