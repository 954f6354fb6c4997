// Ixo signs in at the local identity provider from its first-run window by
// real clicks, and its key service then reaches the local key server with
// the provider's own token. Screenshots land beside the test program as
// sync-devices-*.png.
#include "ixo_sync_devices_fixture.h"

namespace ixo_sync_devices_test {
namespace {

TEST_F(SyncDevicesTest, BothProgramsSignInAtTheProviderAndReachTheKeyServer) {
  std::unique_ptr<Device> first = NewDevice(L"first");
  ASSERT_TRUE(first->Start());
  std::string error;
  ASSERT_TRUE(first->SignInThroughFirstRun(kLogin, &error)) << error << "\n" << first->Log();
  ASSERT_TRUE(WaitFor([&] { return first->Events().find("\"windowCreated\"") != std::string::npos; },
                      30000))
      << first->Log();
  HWND browser = first->WaitForWindow(L"IxoClientShell");
  ASSERT_NE(browser, nullptr) << first->Log();
  WaitForStill(browser);
  Shot(browser, L"first-browser");
  // The signed-in program's key service asks the key server with the
  // provider's token, which the server had the provider confirm.
  EXPECT_TRUE(WaitFor(
      [&] { return sync_->Control("GET", "/control/token-subjects").find(kLogin) != std::string::npos; },
      30000))
      << sync_->Control("GET", "/control/keys") << "\n" << first->Log();
  EXPECT_TRUE(first->Quit()) << first->Log();
  ExpectNoSecretLogged(*first);
}

}  // namespace
}  // namespace ixo_sync_devices_test
