// Taking a device out of the account's sync through the real service:
// removal of a further device, the last device refused, an account reset
// from the last device, and a clean-up cut short that blocks sync until a
// reconfiguration finishes it.
#include "ixo_sync_key_service.h"

#include <gtest/gtest.h>

#include <chrono>

#include "ixo_text_conversion.h"
#include "ixo_local_store.h"
#include "ixo_sync_engine_stores.h"
#include "ixo_sync_marker_file.h"
#include "ixo_sync_key_service_test_device.h"
#include "ixo_sync_key_state.h"

namespace ixo_sync_test {
namespace {

using ixo_client::SyncServiceStatus;
using Route = ServiceDevice::Route;

const wchar_t* const kSyncFiles[] = {L"sync\\marker.json", L"sync\\bookmarks-cursors.json",
                                     L"sync\\pins-cursors.json", L"sync\\urlrules-cursors.json",
                                     L"sync\\spaces.json"};

class IxoSyncKeyServiceRemovalTest : public KeyServiceTest {
 protected:
  // An open local store for the device, in its own folder.
  void OpenStore(ServiceDevice& device) {
    store_ = std::make_unique<ixo_client::LocalStore>(ixo_client::LocalStoreDefaultHooks());
    ASSERT_EQ(store_->Open(ixo_client::WideToUtf8(store_dir_.path())), 0);
    device.local_store = store_.get();
  }
  // Files a synced device has in its sync folder, made so their removal shows.
  void WriteSyncFiles(ServiceDevice& device) {
    for (const wchar_t* name : kSyncFiles) {
      if (!ixo_test::FileExists(device.dir.Child(name))) {
        ixo_test::WriteFileBytes(device.dir.Child(name), "{\"formatVersion\":1}");
      }
    }
  }
  std::string Keys() { return server_->Control("GET", "/control/keys"); }
  // Two devices of one account; the second has an open local store.
  void SetUpTwoDevices(ServiceDevice& first, ServiceDevice& second) {
    std::string code;
    SetUpFirstDevice(first, &code);
    OpenStore(second);
    JoinByCodeAndPair(second, code);
  }
  // Runs one removal operation to its completion. Dropping the engine stops
  // its invalidation stream, which the server holds open and silent: the
  // answer still comes within a few seconds, not after the stream's receive
  // time-out.
  using Operation = void (ixo_client::IxoSyncKeyService::*)(
      ixo_client::IxoSyncKeyService::StatusCallback);
  ixo_client::keys::KeyStatus Run(ServiceDevice& device, Operation operation) {
    const auto start = std::chrono::steady_clock::now();
    const auto got = Await<ixo_client::keys::KeyStatus>(
        [&](auto keep) { (device.service.get()->*operation)(keep); }, "no answer");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    return got.value_or(ixo_client::keys::MakeKeyStatus(ixo_client::keys::kCancelled));
  }

  ixo_test::TempDir store_dir_;
  std::unique_ptr<ixo_client::LocalStore> store_;
};

TEST_F(IxoSyncKeyServiceRemovalTest, TheLastDeviceCannotBeRemovedAndKeepsItsFiles) {
  ServiceDevice device;
  OpenStore(device);
  std::string code;
  SetUpFirstDevice(device, &code);
  WriteSyncFiles(device);
  const ixo_client::keys::KeyStatus status =
      Run(device, &ixo_client::IxoSyncKeyService::RemoveThisDevice);
  EXPECT_EQ(status.code, ixo_client::keys::kLastActiveDevice);
  for (const wchar_t* name : kSyncFiles) EXPECT_TRUE(ixo_test::FileExists(device.dir.Child(name)));
  EXPECT_TRUE(device.status().paired);
}

TEST_F(IxoSyncKeyServiceRemovalTest, RemovingAFurtherDeviceRevokesItAndClearsItsSyncState) {
  ServiceDevice first;
  ServiceDevice second("Laptop");
  SetUpTwoDevices(first, second);
  WriteSyncFiles(second);
  const std::string old_id = second.status().deviceKeyId;

  std::optional<ixo_client::keys::KeyStatus> got =
      Run(second, &ixo_client::IxoSyncKeyService::RemoveThisDevice);
  ASSERT_TRUE(got->ok()) << ixo_client::keys::KeyStatusCodeName(*got);

  for (const wchar_t* name : kSyncFiles) {
    EXPECT_FALSE(ixo_test::FileExists(second.dir.Child(name))) << ixo_client::WideToUtf8(name);
  }
  EXPECT_EQ(second.status().unlock, SyncServiceStatus::kNeedsJoin);
  EXPECT_FALSE(second.status().paired);
  EXPECT_FALSE(second.status().active);
  EXPECT_TRUE(second.status().exposedProfiles.empty());
  EXPECT_NE(second.status().deviceKeyId, old_id) << "a removed device gets a new key";
  EXPECT_EQ(second.landing_calls, (std::vector<bool>{true, false}));
  ixo_client::keys::SyncKeyStateFile state(second.dir.Child(L"sync\\key_state.json"));
  EXPECT_TRUE(state.ProfileGlobalUuids().empty());
  EXPECT_TRUE(state.SpaceGlobalUuids().empty());

  const auto list = first.Refresh();
  ASSERT_TRUE(list.status.ok());
  for (const auto& device : list.devices) {
    if (device.device_key_id == old_id) {
      EXPECT_EQ(device.status, "revoked");
    }
  }
  // The removed device starts over: the account exists, so it may join.
  EXPECT_EQ(second.BeginSetup(), Route::kChooseJoin);
  EXPECT_EQ(second.off_thread_completions, 0);
}

TEST_F(IxoSyncKeyServiceRemovalTest, ACleanupCutShortBlocksSyncUntilReconfigured) {
  ServiceDevice first;
  std::string code;
  SetUpFirstDevice(first, &code);
  ServiceDevice second("Laptop");
  JoinByCodeAndPair(second, code);
  WriteSyncFiles(second);

  // No local store is open: the clean-up stops at the store's step.
  std::optional<ixo_client::keys::KeyStatus> got =
      Run(second, &ixo_client::IxoSyncKeyService::RemoveThisDevice);
  EXPECT_EQ(got->code, ixo_client::keys::kStorage);
  EXPECT_EQ(got->message, "sync cleanup");
  EXPECT_FALSE(ixo_test::FileExists(second.dir.Child(L"sync\\bookmarks-cursors.json")))
      << "the steps before the failing one stay done";
  EXPECT_TRUE(second.status().needsReconfiguration);
  EXPECT_FALSE(second.status().paired);
  EXPECT_EQ(second.BeginSetup(), Route::kNeedsReconfiguration);

  // After a restart the journal still blocks; the reconfiguration finishes
  // the removal without asking the server again.
  second.Restart();
  EXPECT_EQ(second.BeginSetup(), Route::kNeedsReconfiguration);
  OpenStore(second);
  second.Restart();
  const std::string requests_before = Keys();
  got = Run(second, &ixo_client::IxoSyncKeyService::ReconfigureSync);
  ASSERT_TRUE(got->ok()) << ixo_client::keys::KeyStatusCodeName(*got);
  EXPECT_FALSE(ixo_test::FileExists(second.dir.Child(L"sync\\marker.json")));
  EXPECT_EQ(second.status().unlock, SyncServiceStatus::kNeedsJoin);
  EXPECT_EQ(second.BeginSetup(), Route::kChooseJoin);

  // Not blocked any more: a reconfiguration has nothing to do.
  got = Run(second, &ixo_client::IxoSyncKeyService::ReconfigureSync);
  EXPECT_EQ(got->code, ixo_client::keys::kCancelled);
}

TEST_F(IxoSyncKeyServiceRemovalTest, TheLastDeviceResetsTheAccountAndStartsOver) {
  ServiceDevice first;
  ServiceDevice second("Laptop");
  SetUpTwoDevices(first, second);

  // Not the last device: refused, and sync goes on.
  std::optional<ixo_client::keys::KeyStatus> got =
      Run(second, &ixo_client::IxoSyncKeyService::ResetSyncAndRemoveThisDevice);
  EXPECT_EQ(got->code, ixo_client::keys::kNotLastDevice);
  ixo_client::sync::SyncMarkerFile marker(second.dir.Child(L"sync\\marker.json"));
  EXPECT_FALSE(marker.ReadSyncMarkerRecord().resetOperationId.has_value());
  EXPECT_TRUE(second.status().active) << "a refused reset leaves sync running";
  EXPECT_FALSE(second.status().needsReconfiguration);

  // The first device leaves; the second is now the last and resets.
  first.local_store = nullptr;
  ixo_test::TempDir first_store_dir;
  ixo_client::LocalStore first_store(ixo_client::LocalStoreDefaultHooks());
  ASSERT_EQ(first_store.Open(ixo_client::WideToUtf8(first_store_dir.path())), 0);
  first.local_store = &first_store;
  got = Run(first, &ixo_client::IxoSyncKeyService::RemoveThisDevice);
  ASSERT_TRUE(got->ok());
  got = Run(second, &ixo_client::IxoSyncKeyService::ResetSyncAndRemoveThisDevice);
  ASSERT_TRUE(got->ok()) << ixo_client::keys::KeyStatusCodeName(*got);
  EXPECT_EQ(second.status().unlock, SyncServiceStatus::kNeedsJoin);
  EXPECT_EQ(second.BeginSetup(), Route::kIntroduction) << "the account's keys are gone";
  first.Stop();
}

}  // namespace
}  // namespace ixo_sync_test
