/*
 * Checks how a key becomes a compact JSON record and how that record is sealed under a 32-byte
 * root key. The first tests exercise the codec alone: the exact text, refusals and the default
 * flag. The last one puts such records into envelopes and opens them again, where either the
 * envelope or the record inside can cause a refusal.
 */
#include "ixo_key_records.h"

#include <gtest/gtest.h>

#include "ixo_key_sealing.h"

namespace ixo_client::keys {
namespace {

TEST(IxoKeyRecordTest, EncodedRecordsAreCompactAndRoundTrip) {
  KeyRecordCodec codec;
  const std::vector<uint8_t> key(32, 0xab);
  const std::string plain = codec.Encode(key, "Work", std::nullopt);
  EXPECT_EQ(plain.rfind("{\"key\":\"", 0), 0u) << plain;
  EXPECT_EQ(plain.substr(plain.find(",\"name\"")), ",\"name\":\"Work\",\"v\":1}");
  EXPECT_EQ(plain.find(' '), std::string::npos);
  EXPECT_EQ(plain.find('=') + 1, plain.find("\",\"name\""));  // 44 characters, one "="
  // With a flag the record starts with "default", which sorts before "key"; without one the member
  // is left out rather than written as false.
  const std::string flagged = codec.Encode(key, "Work", true);
  EXPECT_EQ(flagged.rfind("{\"default\":true,", 0), 0u) << flagged;

  std::vector<uint8_t> out;
  std::string name;
  // Starts as false so that the missing flag must be written as nullopt by Decode.
  DefaultFlag flag = false;
  ASSERT_TRUE(codec.Decode(plain, &out, &name, &flag));
  EXPECT_EQ(out, key);
  EXPECT_EQ(name, "Work");
  EXPECT_EQ(flag, std::nullopt);
  ASSERT_TRUE(codec.Decode(flagged, &out, &name, &flag));
  EXPECT_EQ(flag, DefaultFlag(true));
}

TEST(IxoKeyRecordTest, RecordsThatAreNotVersionOneWithAKeyAreRefused) {
  KeyRecordCodec codec;
  const char* refused[] = {
      R"({"v":2,"key":"YWJj","name":"n"})", R"({"v":"1","key":"YWJj","name":"n"})",
      R"({"v":1,"name":"n"})",               R"({"v":1,"key":"not base64!","name":"n"})",
      R"([1])",                              "not json",
  };
  for (const char* text : refused) {
    // The outputs hold marks beforehand, so a refusal that touched them would show.
    std::vector<uint8_t> key = {9};
    std::string name = "kept";
    EXPECT_FALSE(codec.Decode(text, &key, &name, nullptr)) << text;
    EXPECT_EQ(name, "kept") << text;
    EXPECT_EQ(key, std::vector<uint8_t>{9}) << text;
  }
  std::vector<uint8_t> key;
  std::string name = "x";
  // A version written as 1.0 counts as 1, and a missing name empties the output.
  EXPECT_TRUE(codec.Decode(R"({"v":1.0,"key":"YWJj"})", &key, &name, nullptr));
  EXPECT_EQ(name, "");
  EXPECT_EQ(key, (std::vector<uint8_t>{'a', 'b', 'c'}));
  // Changing the flag keeps members the codec does not know, such as zz.
  EXPECT_EQ(codec.WithDefault(R"({"v":1,"key":"YWJj","zz":[1]})", false),
            R"({"default":false,"key":"YWJj","v":1,"zz":[1]})");
  EXPECT_EQ(codec.WithDefault("[1,2]", true), "");
  EXPECT_EQ(codec.WithDefault("nope", true), "");
}

TEST(IxoKeyRecordTest, ProfileRecordsOpenOnlyUnderTheirRootKey) {
  KeyRecordCodec codec;
  const std::vector<uint8_t> ark(32, 1);
  const std::vector<uint8_t> profile_key(32, 2);
  const std::optional<std::vector<uint8_t>> envelope =
      SealProfileRecord(codec, profile_key, "Home", false, ark);
  ASSERT_TRUE(envelope.has_value());
  std::vector<uint8_t> key;
  std::string name;
  DefaultFlag flag;
  ASSERT_TRUE(OpenProfileRecord(codec, *envelope, ark, &key, &name, &flag));
  EXPECT_EQ(key, profile_key);
  EXPECT_EQ(name, "Home");
  EXPECT_EQ(flag, DefaultFlag(false));
  flag = true;
  // A failed open still resets the flag, so no value from an earlier record remains.
  EXPECT_FALSE(OpenProfileRecord(codec, *envelope, std::vector<uint8_t>(32, 3), &key, &name, &flag));
  EXPECT_EQ(flag, std::nullopt);
  // An authentic envelope whose record is not version 1 does not open.
  const std::string bad = R"({"v":2,"key":"YWJj","name":"n"})";
  const std::optional<std::vector<uint8_t>> sealed_bad =
      AeadSeal(std::vector<uint8_t>(bad.begin(), bad.end()), ark);
  EXPECT_FALSE(OpenProfileRecord(codec, *sealed_bad, ark, &key, &name));
  // A domain record has its name and no default flag.
  const std::optional<std::vector<uint8_t>> domain =
      SealProfileRecord(codec, std::vector<uint8_t>(32, 4), "ixo", std::nullopt, ark);
  ASSERT_TRUE(OpenProfileRecord(codec, *domain, ark, &key, &name, &flag));
  EXPECT_EQ(name, "ixo");
  EXPECT_EQ(flag, std::nullopt);
  // Sealed boxes of the root key have their sizes.
  const std::optional<X25519KeyPair> device = GenerateX25519KeyPair();
  // 81 is the 32-byte key plus 49 bytes of envelope; the symmetric form below adds 29, giving 61.
  EXPECT_EQ(SealEnvelope(ark, device->publicKey)->size(), 81u);
  EXPECT_EQ(AeadSeal(ark, ark)->size(), 61u);
}

}  // namespace
}  // namespace ixo_client::keys
