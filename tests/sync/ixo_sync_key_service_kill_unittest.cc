// A device process killed part-way through its bootstrap, for real: the
// tests' server holds one request of the flow unanswered, the process is
// killed while it waits, and the next start on the same account folder picks
// up from what the killed process left.
#include "ixo_sync_key_service.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "ixo_sync_key_service_test_device.h"
#include "ixo_sync_key_state.h"

namespace ixo_sync_test {
namespace {

using Route = ServiceDevice::Route;

class IxoSyncKeyServiceKillTest : public KeyServiceTest {
 protected:
  // Starts the device process on the account folder; killed by Kill.
  void StartChild(const std::wstring& dir) {
    const std::string url = server_->TlsBaseUrl();
    std::wstring command = L"\"" + ixo_test::ExeDir() + L"\\ixo_sync_bootstrap_child.exe\" \"" +
                           dir + L"\" " +
                           std::wstring(url.begin() + url.rfind(':') + 1, url.end());
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &child_));
  }
  void Kill() {
    ASSERT_TRUE(TerminateProcess(child_.hProcess, 9));
    WaitForSingleObject(child_.hProcess, 10000);
  }
  void TearDown() override {
    if (child_.hProcess) {
      TerminateProcess(child_.hProcess, 9);
      CloseHandle(child_.hProcess);
      CloseHandle(child_.hThread);
    }
    KeyServiceTest::TearDown();
  }
  // Waits until the key server has received `request` ("METHOD path").
  bool Received(const std::string& method, const std::string& path) {
    const std::string wanted = "\"method\":\"" + method + "\",\"path\":\"" + path;
    return PumpUntil(
        [&] {
          return server_->Control("GET", "/control/keys").find(wanted) != std::string::npos;
        },
        20000);
  }
  std::string Keys() { return server_->Control("GET", "/control/keys"); }
  // Runs the device process on `dir` until it sent `method path`, which the
  // server holds unanswered, and kills it there.
  void KillWhileHeld(const std::wstring& dir, const std::string& method,
                     const std::string& path) {
    server_->Control("POST", "/control/fail",
                     R"({"count":1,"mode":"hang","path":")" + path + R"(","method":")" + method +
                         R"("})");
    StartChild(dir);
    ASSERT_TRUE(Received(method, path)) << "the child reached " << method << " " << path;
    Kill();
  }
  // The account record as the key server holds it, "null" when none.
  std::string AccountRecord() {
    const std::string keys = Keys();
    const size_t start = keys.find("\"account\":");
    const size_t end = keys.find(",\"devices\":");
    if (start == std::string::npos || end == std::string::npos) return std::string();
    return keys.substr(start + 10, end - start - 10);
  }

  PROCESS_INFORMATION child_ = {};
};

TEST_F(IxoSyncKeyServiceKillTest, KilledBeforeTheAccountExistedTheNextStartBootstrapsAgain) {
  ServiceDevice device;
  server_->Control("POST", "/control/fail",
                   R"({"count":1,"mode":"hang","path":"/keys/v1/account","method":"PUT"})");
  StartChild(device.dir.path());
  ASSERT_TRUE(Received("PUT", "/keys/v1/account")) << "the child reached the account creation";
  Kill();
  EXPECT_NE(Keys().find("\"account\":null"), std::string::npos) << "no account was created";
  {
    // What the killed process left: the recovery confirmation owed.
    ixo_client::keys::SyncKeyStateFile state(device.dir.Child(L"sync\\key_state.json"));
    const auto enrollment = state.Enrollment();
    ASSERT_TRUE(enrollment.has_value());
    EXPECT_TRUE(enrollment->recoveryConfirmationRequired);
    EXPECT_FALSE(enrollment->paired);
  }

  device.Start();
  ASSERT_EQ(device.BeginSetup(), Route::kIntroduction) << "the setup starts over";
  std::string code;
  ASSERT_TRUE(device.Bootstrap(&code).ok());
  ASSERT_TRUE(device.JoinWithCode(code).ok());
  ASSERT_EQ(device.BeginSetup(), Route::kReadyToPair);
  ASSERT_TRUE(device.PairAll().ok());
  EXPECT_TRUE(device.status().paired);
}

// Killed after the account was created, before this device was registered:
// the root key and the recovery code existed nowhere else. The next setup
// finishes the same account's creation, shows the code it was made with, and
// that code opens the account for this device and for another one.
TEST_F(IxoSyncKeyServiceKillTest, KilledBeforeTheDeviceRegisteredTheNextSetupFinishesIt) {
  ServiceDevice device;
  KillWhileHeld(device.dir.path(), "POST", "/keys/v1/devices");
  const std::string account = AccountRecord();
  ASSERT_NE(account, "null") << "the account was created";
  ASSERT_FALSE(account.empty());
  EXPECT_NE(Keys().find("\"devices\":[]"), std::string::npos) << "no device registered";

  device.Start();
  ASSERT_EQ(device.BeginSetup(), Route::kIntroduction)
      << "the setup offers to finish, not a code the user never saw";
  ASSERT_EQ(device.BeginSetup(), Route::kIntroduction) << "asking again changes nothing";
  std::string code;
  ASSERT_TRUE(device.Bootstrap(&code).ok());
  EXPECT_EQ(AccountRecord(), account) << "the same account, not a second one";
  EXPECT_NE(Keys().find("\"devices\":[{"), std::string::npos) << "this device registered";
  EXPECT_EQ(device.BeginSetup(), Route::kConfirmRecoveryCode) << "the code shown is owed";
  ASSERT_TRUE(device.JoinWithCode(code).ok()) << "the code shown opens the account";
  ASSERT_EQ(device.BeginSetup(), Route::kReadyToPair);
  ASSERT_TRUE(device.PairAll().ok());
  EXPECT_TRUE(device.status().paired);

  // After a restart the device unlocks by itself; the finished creation is
  // not offered again.
  device.Restart();
  EXPECT_EQ(device.BeginSetup(), Route::kDone);

  ServiceDevice other("Laptop");
  JoinByCodeAndPair(other, code);
  EXPECT_TRUE(other.status().paired);
}

// Killed before the account existed, and another device created the
// account meanwhile: the half-made creation is dropped and this device
// joins the other's account.
TEST_F(IxoSyncKeyServiceKillTest, AnAbandonedCreationLosesToAnotherDevicesAccount) {
  ServiceDevice device;
  KillWhileHeld(device.dir.path(), "PUT", "/keys/v1/account");

  ServiceDevice first("Laptop");
  std::string code;
  SetUpFirstDevice(first, &code);
  const std::string account = AccountRecord();

  device.Start();
  EXPECT_EQ(device.BeginSetup(), Route::kConfirmRecoveryCode)
      << "the killed run still owes its confirmation";
  EXPECT_EQ(ixo_test::ReadIfThere(device.dir.Child(L"sync\\key_state.json"))
                .find("pendingBootstrap"),
            std::string::npos)
      << "the abandoned creation was dropped";
  ASSERT_TRUE(device.JoinWithCode(code).ok()) << "the other device's code opens the account";
  ASSERT_EQ(device.BeginSetup(), Route::kReadyToPair);
  EXPECT_EQ(AccountRecord(), account) << "the other device's account stays";
}

// Killed after the account was created and the device registered, before
// the user typed the code back: the next start unlocks without asking and
// still asks for the code.
TEST_F(IxoSyncKeyServiceKillTest, KilledWhileTheCodeWasShownTheNextStartAsksForIt) {
  ServiceDevice device;
  // The child waits in its message loop once registered, as a setup window
  // shows the code.
  StartChild(device.dir.path());
  ASSERT_TRUE(PumpUntil([&] { return Keys().find("\"devices\":[{") != std::string::npos; },
                        20000))
      << "the child registered itself";
  PumpFor(300);
  Kill();
  device.Start();
  device.service->SilentUnlockAndResolve();
  ASSERT_TRUE(device.WaitForStatus([](const ixo_client::SyncServiceStatus& s) {
    return s.unlock == ixo_client::SyncServiceStatus::kUnlocked;
  })) << "the registered device unlocks without asking";
  EXPECT_FALSE(device.status().paired);
  EXPECT_EQ(device.BeginSetup(), Route::kConfirmRecoveryCode);
}

}  // namespace
}  // namespace ixo_sync_test
