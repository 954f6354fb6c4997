/*
 * Checks the device's protected key file and the JSON key state, each in a temporary folder of its
 * own. The tests change something through one object and then read it with a new object or
 * straight from the file, which separates what was saved from what was only held in memory. Both
 * stores follow the rule that contents they cannot read are reported and left in place; JSON that
 * parses but is not an object is moved aside instead.
 */
#include "ixo_device_key_store.h"

#include <gtest/gtest.h>

#include "common/ixo_test_util.h"
#include "ixo_store.h"
#include "ixo_sync_key_state.h"

namespace ixo_client::keys {
namespace {

// Stands for another Windows user's protection: nothing it did not make
// opens, and it can be told to refuse protecting.
class OtherUserProtection final : public IxoDataProtection {
 public:
  // Only puts a prefix in front of the data, so a test can write a blob by hand that this
  // protection opens. On refusal the blob is left as it was.
  bool Protect(std::string_view data, const wchar_t*, std::string* blob) override {
    if (refuse) return false;
    *blob = "other:" + std::string(data);
    return true;
  }
  // Accepts blobs that begin with the six bytes "other:". A file written under the default
  // protection lacks them and so fails to open.
  bool Unprotect(std::string_view blob, std::string* data) override {
    if (blob.substr(0, 6) != "other:") return false;
    *data = std::string(blob.substr(6));
    return true;
  }
  bool refuse = false;
};

class IxoDeviceKeyStoreTest : public ::testing::Test {
 protected:
  // The fixture does not create the sync folder, so the first GetOrCreate has to make it before it
  // can write.
  std::wstring KeyPath() const { return dir_.Child(L"sync\\device_key.dat"); }
  ixo_test::TempDir dir_;
};

TEST_F(IxoDeviceKeyStoreTest, FirstUseCreatesAProtectedKeyThatLaterStoresRead) {
  DeviceKey first;
  DeviceKeyStore store(KeyPath());
  ASSERT_TRUE(store.GetOrCreate(&first).ok());
  ASSERT_EQ(first.privateKey.size(), 32u);
  EXPECT_EQ(first.publicKey, DevicePublicKeyFromPrivate(first.privateKey));
  const std::string file = ixo_test::ReadFileBytes(KeyPath());
  EXPECT_EQ(file.find(std::string(first.privateKey.begin(), first.privateKey.end())),
            std::string::npos)
      << "the private key is never on disk in the clear";

  DeviceKey again;
  ASSERT_TRUE(store.GetOrCreate(&again).ok());
  EXPECT_EQ(again.privateKey, first.privateKey);
  DeviceKey other_store;
  // The same store could answer from memory, but a new store has to read the file. Both ways must
  // lead to the same key pair.
  ASSERT_TRUE(DeviceKeyStore(KeyPath()).GetOrCreate(&other_store).ok());
  EXPECT_EQ(other_store.privateKey, first.privateKey);
  EXPECT_EQ(other_store.publicKey, first.publicKey);

  // Regenerate has to replace the key in the store and on disk together. If only one changed, the
  // device would have a different key after a restart.
  ASSERT_TRUE(store.Regenerate().ok());
  DeviceKey renewed;
  ASSERT_TRUE(store.GetOrCreate(&renewed).ok());
  EXPECT_NE(renewed.privateKey, first.privateKey);
  DeviceKey from_file;
  ASSERT_TRUE(DeviceKeyStore(KeyPath()).GetOrCreate(&from_file).ok());
  EXPECT_EQ(from_file.privateKey, renewed.privateKey);
}

TEST_F(IxoDeviceKeyStoreTest, UnreadableKeysAreReportedAndNeverReplaced) {
  DeviceKey mine;
  ASSERT_TRUE(DeviceKeyStore(KeyPath()).GetOrCreate(&mine).ok());
  const std::string file = ixo_test::ReadFileBytes(KeyPath());
  OtherUserProtection other;
  DeviceKeyStore foreign(KeyPath(), &other);
  DeviceKey untouched;
  // Recognizable bytes show that a failed call leaves the caller's key untouched.
  untouched.privateKey = {1, 2, 3};
  const KeyStatus status = foreign.GetOrCreate(&untouched);
  EXPECT_EQ(status.code, kDeviceKey);
  EXPECT_EQ(status.message, "unreadable");
  EXPECT_EQ(untouched.privateKey, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(ixo_test::ReadFileBytes(KeyPath()), file);

  // These sizes lie on either side of the 32 bytes a private key has. The blob opens correctly but
  // its content has the wrong length, which counts as unreadable too, and the file is not
  // replaced.
  for (size_t size : {31u, 33u}) {
    ixo_test::WriteFileBytes(KeyPath(), "other:" + std::string(size, 'k'));
    const std::string wrong_size = ixo_test::ReadFileBytes(KeyPath());
    EXPECT_EQ(DeviceKeyStore(KeyPath(), &other).GetOrCreate(&untouched).message, "unreadable");
    EXPECT_EQ(ixo_test::ReadFileBytes(KeyPath()), wrong_size);
  }
}

TEST_F(IxoDeviceKeyStoreTest, AFailedWriteKeepsNoKey) {
  OtherUserProtection refusing;
  refusing.refuse = true;
  DeviceKeyStore store(KeyPath(), &refusing);
  DeviceKey key;
  const KeyStatus status = store.GetOrCreate(&key);
  EXPECT_EQ(status.code, kDeviceKey);
  EXPECT_EQ(status.message, "write");
  // When protecting fails, the new key is not handed out. A caller could otherwise register a key
  // that is lost at the next start.
  EXPECT_TRUE(key.privateKey.empty());
  EXPECT_FALSE(ixo_test::FileExists(KeyPath()));
  // A missing grandparent folder fails the write as well.
  DeviceKeyStore deep(dir_.Child(L"a\\b\\device_key.dat"));
  // Neither "a" nor "b" exists. Only the direct parent folder is created, as with "sync" above, so
  // two missing levels end in the write error.
  EXPECT_EQ(deep.GetOrCreate(&key).message, "write");
  // A bare file name has no folder to create, and that counts as success.
  EXPECT_TRUE(EnsureParentDirectory(L"no-separator.dat"));
  // A private key of 16 bytes instead of 32 gives an empty public key, so callers have to check
  // for empty.
  EXPECT_TRUE(DevicePublicKeyFromPrivate(std::vector<uint8_t>(16, 1)).empty());
  EXPECT_EQ(CurrentDeviceDescription().platform, "windows");
  EXPECT_FALSE(CurrentDeviceDescription().name.empty());
}

class IxoSyncKeyStateTest : public ::testing::Test {
 protected:
  std::wstring Path() const { return dir_.Child(L"sync\\key_state.json"); }
  ixo_test::TempDir dir_;
};

TEST_F(IxoSyncKeyStateTest, StateRoundTripsAndUnknownMembersStay) {
  // The test writes the file itself before any state object exists, so it has to create the folder
  // first.
  CreateDirectoryW(dir_.Child(L"sync").c_str(), nullptr);
  ixo_test::WriteFileBytes(Path(), R"({"future.member":[1,2],"sync.profileGlobalUuids":{"p1":"U1","bad":5}})");
  {
    SyncKeyStateFile state(Path());
    // The number under "bad" is dropped on its own, and the valid neighbour "p1" is still read.
    EXPECT_EQ(state.ProfileGlobalUuids(), (std::map<std::string, std::string>{{"p1", "U1"}}));
    ASSERT_TRUE(state.SetSpaceGlobalUuids({{"s1", "G1"}, {"default-x", "G2"}}));
    PairingEnrollment enrollment;
    enrollment.deviceKeyId = "dev-key-id";
    enrollment.paired = true;
    ASSERT_TRUE(state.SetEnrollment(enrollment));
    state.SetPendingDeviceRegistration("k1", {0, 1, 255});
    // An empty map clears the earlier ids. As the last save in this block, it must also keep the
    // members written by the calls before it and the unknown one.
    ASSERT_TRUE(state.SetProfileGlobalUuids({}));
  }
  const std::string text = ixo_test::ReadFileBytes(Path());
  EXPECT_NE(text.find("\"future.member\""), std::string::npos);
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  SyncKeyStateFile reread(Path());
  EXPECT_TRUE(reread.ProfileGlobalUuids().empty());
  EXPECT_EQ(reread.SpaceGlobalUuids().at("s1"), "G1");
  ASSERT_TRUE(reread.Enrollment().has_value());
  EXPECT_EQ(reread.Enrollment()->deviceKeyId, "dev-key-id");
  EXPECT_TRUE(reread.Enrollment()->paired);
  EXPECT_FALSE(reread.Enrollment()->recoveryConfirmationRequired);
  // The bytes 0 and 255 show that the key survives being stored in a text file. An id that was
  // never stored gives nullopt, not empty bytes.
  EXPECT_EQ(reread.PendingDeviceRegistration("k1"), (std::vector<uint8_t>{0, 1, 255}));
  EXPECT_EQ(reread.PendingDeviceRegistration("k2"), std::nullopt);
  reread.ClearPendingDeviceRegistration("k1");
  // Uses a new object, so the entry must be gone from the file and not just from memory.
  EXPECT_EQ(SyncKeyStateFile(Path()).PendingDeviceRegistration("k1"), std::nullopt);
}

TEST_F(IxoSyncKeyStateTest, MalformedMembersReadAsAbsent) {
  CreateDirectoryW(dir_.Child(L"sync").c_str(), nullptr);
  ixo_test::WriteFileBytes(
      Path(), R"({"sync.pairingEnrollment":{"version":"1","deviceKeyID":"d","paired":true},)"
              R"("ixo.sync.pendingDeviceRegistration.k":"not base64!"})");
  SyncKeyStateFile state(Path());
  // A malformed enrollment reads as absent as a whole, never as a partly filled one.
  EXPECT_EQ(state.Enrollment(), std::nullopt);
  EXPECT_EQ(state.PendingDeviceRegistration("k"), std::nullopt);

  ixo_test::WriteFileBytes(Path(), "[]");
  SyncKeyStateFile moved(Path());
  EXPECT_FALSE(moved.saves_off());
  EXPECT_FALSE(ixo_test::FileExists(Path())) << "a file that is not an object is moved aside";
  // With the bad file out of the way the path is free, so saving works normally.
  EXPECT_TRUE(moved.SetSpaceGlobalUuids({{"s", "g"}}));
}

TEST_F(IxoSyncKeyStateTest, AnUnreadableFileTurnsSavingOffAndIsLeftAlone) {
  CreateDirectoryW(dir_.Child(L"sync").c_str(), nullptr);
  const std::string original = R"({"sync.spaceGlobalUuids":{"s":"old"}})";
  ixo_test::WriteFileBytes(Path(), original);
  // Share mode 0 keeps others from opening the file while the handle is open. It is closed right
  // after the state is constructed, so saving stays off because of that first failed read,
  // although the file could be read again by then.
  HANDLE lock = CreateFileW(Path().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  SyncKeyStateFile state(Path());
  CloseHandle(lock);
  EXPECT_TRUE(state.saves_off());
  EXPECT_FALSE(state.SetSpaceGlobalUuids({{"s", "new"}}));
  EXPECT_TRUE(state.SpaceGlobalUuids().empty()) << "memory rolled back to what was read";
  state.SetPendingDeviceRegistration("k", {7});
  // Unlike the space ids, a pending registration stays usable in memory while saving is off. The
  // file still keeps its original bytes.
  EXPECT_EQ(state.PendingDeviceRegistration("k"), std::vector<uint8_t>{7});
  EXPECT_EQ(ixo_test::ReadFileBytes(Path()), original);
}

}  // namespace
}  // namespace ixo_client::keys
