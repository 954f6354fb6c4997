// The key service's start hold: a service made with one runs nothing it was
// given until the hold is released, its time is up, or a person asks for an
// operation; the queued silent unlock then runs as before. Real service
// against the tests' key server.
#include "ixo_sync_key_service.h"

#include <gtest/gtest.h>

#include <chrono>

#include "ixo_sync_key_service_test_device.h"

namespace ixo_sync_test {
namespace {

using ixo_client::SyncServiceStatus;
using Clock = std::chrono::steady_clock;
using Route = ServiceDevice::Route;

class IxoSyncKeyServiceHoldTest : public KeyServiceTest {
 protected:
  void StartHeld(ServiceDevice& device, int64_t hold_ms) {
    device.configure = [hold_ms](ixo_client::NativeSyncConfig& config) {
      config.start_hold_ms = hold_ms;
    };
    device.Start();
    device.service->SilentUnlockAndResolve();
  }
  static bool Answered(const ServiceDevice& device) {
    return device.status_changes > 0 && device.status().unlock != SyncServiceStatus::kWorking;
  }
};

TEST_F(IxoSyncKeyServiceHoldTest, HeldUnlockWaitsForTheReleaseAndThenRuns) {
  ServiceDevice device;
  StartHeld(device, 60000);
  // Asked before the worker read anything: still working, nothing told.
  EXPECT_EQ(device.status().unlock, SyncServiceStatus::kWorking);
  PumpFor(600);
  EXPECT_EQ(device.status_changes, 0) << "the held worker ran the unlock";
  EXPECT_EQ(device.status().unlock, SyncServiceStatus::kWorking);

  // A local change while held is kept for later, not run.
  device.service->NoteLocalRowsChanged();
  PumpFor(200);
  EXPECT_EQ(device.status_changes, 0);

  device.service->ReleaseHold();
  ASSERT_TRUE(PumpUntil([&] { return Answered(device); }, 30000));
  // A device of an account without keys: the unlock's own answer.
  EXPECT_EQ(device.status().unlock, SyncServiceStatus::kNeedsJoin);
  EXPECT_TRUE(device.status().lastError.empty()) << device.status().lastError;
}

TEST_F(IxoSyncKeyServiceHoldTest, TheHoldEndsByItselfWhenItsTimeIsUp) {
  ServiceDevice device;
  const auto started = Clock::now();
  StartHeld(device, 400);
  ASSERT_TRUE(PumpUntil([&] { return Answered(device); }, 30000))
      << "a hold nobody releases still ends";
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
  EXPECT_GE(waited, 380) << "the unlock ran before the hold's time was up";
  EXPECT_EQ(device.status().unlock, SyncServiceStatus::kNeedsJoin);
}

TEST_F(IxoSyncKeyServiceHoldTest, AnOperationAPersonAsksForEndsTheHold) {
  ServiceDevice device;
  StartHeld(device, 60000);
  PumpFor(200);
  ASSERT_EQ(device.status_changes, 0);
  // BeginSetup waits at most 30 s for its answer, half the hold: it comes,
  // after the unlock queued before it.
  EXPECT_EQ(device.BeginSetup(), Route::kIntroduction);
  EXPECT_GE(device.status_changes, 2) << "the unlock and the setup each publish";
  EXPECT_EQ(device.status().unlock, SyncServiceStatus::kNeedsJoin);
}

}  // namespace
}  // namespace ixo_sync_test
