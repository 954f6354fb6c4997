// Account profiles through the tests' key server: publishing, adopting on a
// second device, loading, and writing the default flag back.
#include "ixo_profile_mapping.h"

#include <gtest/gtest.h>

#include "common/ixo_test_util.h"
#include "ixo_key_sealing.h"
#include "ixo_key_test_device.h"
#include "ixo_sync_test_server.h"

namespace ixo_client::keys {
namespace {

using Device = ixo_sync_test::KeyTestDevice;

// Two devices of one account, each with its own folder, so whatever one learns from the other has
// to pass through the server.
class IxoProfileMappingTest : public ixo_sync_test::SyncServerTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because both devices take the server's address when they are
    // built.
    SyncServerTest::SetUp();
    first_ = std::make_unique<Device>(server_->BaseUrl());
    second_ = std::make_unique<Device>(server_->BaseUrl());
    std::string code;
    // The code is an output of the first device's initialisation and the second device's way in,
    // so this order is fixed. Afterwards both rings can open records sealed under the same account
    // key.
    ASSERT_TRUE(first_->ring.InitializeAccount(&code).ok());
    ASSERT_TRUE(second_->ring.JoinWithRecoveryCode(code).ok());
  }
  std::unique_ptr<Device> first_, second_;
};

TEST_F(IxoProfileMappingTest, APublishedProfileIsAdoptedAndLoadedOnAnotherDevice) {
  std::map<std::string, bool> defaults;
  first_->mapping.SetObservers(nullptr, [&](const std::string& u, bool v) { defaults[u] = v; });
  ProfileKeyEntry published;
  ASSERT_TRUE(first_->mapping.PublishProfile("Default", "Person 1", true, &published).ok());
  // 64 hex digits stand for a 32-byte key.
  EXPECT_EQ(published.keyHex.size(), 64u);
  EXPECT_EQ(published.defaultFlag, DefaultFlag(true));
  EXPECT_EQ(first_->mapping.MappedUuid("Default"), published.uuid);
  // Indexing a map adds a missing entry as false, so this passes only if the observer really
  // reported true for this uuid.
  EXPECT_TRUE(defaults[published.uuid]);
  ProfileKeyEntry again;
  // The refusal goes by the local profile, not the name: "x" differs from "Person 1" and the call
  // still fails.
  EXPECT_EQ(first_->mapping.PublishProfile("Default", "x", true, &again).code, kAlreadyMapped);

  std::set<std::string> uuids;
  ASSERT_TRUE(second_->mapping.ListRemoteUuids(&uuids).ok());
  EXPECT_EQ(uuids, std::set<std::string>{published.uuid});
  std::vector<RemoteProfile> remotes;
  ASSERT_TRUE(second_->mapping.ListRemoteProfiles(&remotes).ok());
  ASSERT_EQ(remotes.size(), 1u);
  EXPECT_EQ(remotes[0].name, std::optional<std::string>("Person 1"));
  ProfileKeyEntry adopted;
  ASSERT_TRUE(second_->mapping.AdoptProfile(published.uuid, "Default", true, &adopted).ok());
  EXPECT_EQ(adopted.keyHex, published.keyHex) << "both devices hold the same profile key";
  std::optional<ProfileKeyEntry> loaded;
  ASSERT_TRUE(second_->mapping.LoadProfileKey("Default", &loaded).ok());
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->keyHex, published.keyHex);
  // The variable still holds the key loaded above, so the call has to clear it. A profile without
  // a mapping is a success with no value, not an error.
  ASSERT_TRUE(second_->mapping.LoadProfileKey("Unmapped", &loaded).ok());
  EXPECT_FALSE(loaded.has_value());
  // The profile key itself is never written to this device's files.
  const std::string state = ixo_test::ReadFileBytes(second_->dir.Child(L"sync\\key_state.json"));
  EXPECT_EQ(state.find(published.keyHex), std::string::npos);
}

TEST_F(IxoProfileMappingTest, DefaultFlagsAreCheckedAndBackfilled) {
  // A record without the flag, as an older device wrote it.
  const ByteString key(32, 4);
  // The record is sealed by hand and put straight on the server, because PublishProfile is given a
  // flag and could not leave it out.
  const std::optional<ByteString> bare =
      SealProfileRecord(first_->codec, key, "Old", std::nullopt, *first_->ring.CurrentArk());
  bool created = false;
  ASSERT_TRUE(first_->server.PutProfileKeyEnvelope("uuid-old", *bare, &created).ok());
  ProfileKeyEntry entry;
  ASSERT_TRUE(first_->mapping.AdoptProfile("uuid-old", "Default", true, &entry).ok());
  // Adopting as default accepts a record that has no flag, but reports it as still absent. Only
  // the backfill below fills it in.
  EXPECT_EQ(entry.defaultFlag, std::nullopt);
  bool settled = false;
  ASSERT_TRUE(first_->mapping.BackfillDefaultFlag("Default", true, &settled).ok());
  EXPECT_TRUE(settled);
  std::vector<RemoteProfile> remotes;
  // Reading through the second device shows that the flag reached the server's record and not just
  // the first device's state.
  ASSERT_TRUE(second_->mapping.ListRemoteProfiles(&remotes).ok());
  ASSERT_EQ(remotes.size(), 1u);
  EXPECT_EQ(remotes[0].defaultFlag, DefaultFlag(true));
  // A record that says default stays default for an ordinary profile.
  ASSERT_TRUE(second_->mapping.AdoptProfile("uuid-old", "Work", false, &entry).ok());
  // The local value false does not overwrite a stored true. The call still counts as settled,
  // since the record already has a flag.
  ASSERT_TRUE(second_->mapping.BackfillDefaultFlag("Work", false, &settled).ok());
  EXPECT_TRUE(settled);
  ASSERT_TRUE(second_->mapping.ListRemoteProfiles(&remotes).ok());
  EXPECT_EQ(remotes[0].defaultFlag, DefaultFlag(true));

  // A record that says "not default" cannot become this device's default.
  const std::optional<ByteString> ordinary =
      SealProfileRecord(first_->codec, key, "Ordinary", false, *first_->ring.CurrentArk());
  ASSERT_TRUE(first_->server.PutProfileKeyEnvelope("uuid-ordinary", *ordinary, &created).ok());
  EXPECT_EQ(second_->mapping.AdoptProfile("uuid-ordinary", "Default2", true, &entry).code,
            kDefaultMismatch);
  // The refused adoption must leave no mapping behind, or Default2 would be tied to a record it
  // may not use.
  EXPECT_FALSE(second_->mapping.MappedUuid("Default2").has_value());
}

TEST_F(IxoProfileMappingTest, ConcurrentChangesEndTheBackfillAfterThreeTries) {
  Device& device = *first_;
  const ByteString ark = *device.ring.CurrentArk();
  const std::optional<ByteString> bare =
      SealProfileRecord(device.codec, ByteString(32, 5), "P", std::nullopt, ark);
  bool created = false;
  ASSERT_TRUE(device.server.PutProfileKeyEnvelope("uuid-busy", *bare, &created).ok());
  // The mapping is saved directly, without an adoption, so that the backfill finds a record to
  // work on.
  ASSERT_TRUE(device.mapping.SaveMapping("Default", "uuid-busy"));
  // Another device rewrites the envelope between each read and its
  // compare-and-swap (the token is asked for before every request), so the
  // expected value never matches.
  int requests = 0;
  KeyServerClient racing(
      server_->BaseUrl(),
      [&] {
        // Odd requests are reads and even ones are swaps. Request 1 reads the envelope; before
        // request 2 goes out, this branch replaces it, so the swap carries an outdated expected
        // value. The rewrite goes through the device's own client, whose token callback does not
        // touch the counter. Its inputs are the same every time, so the test relies on each seal
        // giving different bytes.
        if (++requests % 2 == 0) {
          std::optional<ByteString> current;
          bool replaced = false;
          (void)device.server.GetProfileKeyEnvelope("uuid-busy", &current);
          (void)device.server.ReplaceProfileKeyEnvelope(
              "uuid-busy", *current,
              *SealProfileRecord(device.codec, ByteString(32, 6), "P", std::nullopt, ark),
              &replaced);
        }
        return std::string(kToken);
      },
      [] {});
  // Only the server client differs from the device's own mapping; sharing the state object is what
  // makes the mapping saved above visible here.
  ProfileMapping mapping(&racing, &device.ring, &device.state, &device.codec);
  // Starts as true so that the check below proves the call sets it to false.
  bool settled = true;
  EXPECT_EQ(mapping.BackfillDefaultFlag("Default", true, &settled).code, kMetadataConflict);
  EXPECT_FALSE(settled);
  EXPECT_EQ(requests, 6) << "three reads and three refused swaps, never a fourth try";
}

}  // namespace
}  // namespace ixo_client::keys
