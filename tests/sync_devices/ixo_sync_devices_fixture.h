// The fixture of the two-program sync tests: the local identity provider,
// web server and sync server set up afresh, and programs made on them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ixo_account_test_support.h"
#include "ixo_logging.h"
#include "ixo_sync_device_harness.h"
#include "ixo_sync_test_server.h"
#include "server/ixo_test_server_client.h"

namespace ixo_sync_devices_test {

inline constexpr char kLogin[] = "hana";

inline std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c != '\r') {
      out += c;
    }
  }
  return out + "\"";
}

class SyncDevicesTest : public testing::Test {
 protected:
  void SetUp() override {
    StartTestClock();
    LOG(INFO) << "[SyncDevices] " << testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_NE(ixo_account_test::ProviderPort(), 0) << "no identity provider runs";
    ixo_test::TestServer& web = ixo_test::TestServer::Get();
    ASSERT_TRUE(web.TrustTestCa());
    web.Reset();
    web.SetRoute("/api/auth/profile", "",
                 std::string("{\"code\":0,\"data\":{\"id\":1,\"auth0_id\":\"") + kLogin +
                     "\",\"name\":\"" + kLogin + "@example.test\",\"email\":\"" + kLogin +
                     "@example.test\",\"created_at\":\"2024-05-01T12:00:00\"}}");
    sync_ = &ixo_sync_test::SyncTestServer::Get();
    ASSERT_TRUE(sync_->ok());
    ASSERT_TRUE(sync_->TrustTestCa());
    sync_->Reset();
    // The sync server takes the provider's own access tokens, asking the
    // provider about each, as the real service does with its identity service.
    const std::string ca = ixo_test::ReadFileBytes(ServerDir() + L"\\test-ca.pem");
    ASSERT_FALSE(ca.empty());
    sync_->Control("POST", "/control/token-issuer",
                   "{\"jwks\":\"https://127.0.0.1:" +
                       std::to_string(ixo_account_test::ProviderPort()) + "/jwks\",\"ca\":" +
                       JsonString(ca) + "}");
    services_ = "{\"identityHost\":\"127.0.0.1:" +
                std::to_string(ixo_account_test::ProviderPort()) +
                "\",\"accountHost\":\"127.0.0.1:" +
                std::to_string(web.port(ixo_test::TestServer::Listener::kHttps)) +
                "\",\"syncHost\":\"127.0.0.1:" + TlsPort() + "\"}";
  }

  static std::wstring ServerDir() { return ixo_test::ExeDir() + L"\\server"; }
  std::string TlsPort() const {
    const std::string url = sync_->TlsBaseUrl();
    return url.substr(url.rfind(':') + 1);
  }

  static void ExpectNoSecretLogged(const Device& device) {
    const std::string log = device.Log();
    for (const std::string& secret : device.secrets()) {
      EXPECT_EQ(log.find(secret), std::string::npos) << device.name().size() << " logged a code";
    }
  }

  std::unique_ptr<Device> NewDevice(const std::wstring& name) {
    auto device = std::make_unique<Device>(name);
    // Agent control on, with the user's Spaces: the tests make and read
    // Spaces through the program's own agent verbs.
    device->Configure(services_,
                      "{\"IxoCDPAgentAccessEnabled\":true,"
                      "\"IxoAgentUserSpaceOperationsEnabled\":true}");
    return device;
  }

  // A signed-in program with its browser window up.
  std::unique_ptr<Device> SignedInDevice(const std::wstring& name) {
    std::unique_ptr<Device> device = NewDevice(name);
    EXPECT_TRUE(device->Start());
    std::string error;
    EXPECT_TRUE(device->SignInThroughFirstRun(kLogin, &error)) << error << "\n" << device->Log();
    HWND browser = device->WaitForWindow(L"IxoClientShell");
    EXPECT_NE(browser, nullptr) << device->Log();
    if (browser) {
      WaitForStill(browser);
      Shot(browser, name + L"-browser");
    }
    return device;
  }

  std::string KeyState() { return sync_->Control("GET", "/control/keys"); }

  ixo_sync_test::SyncTestServer* sync_ = nullptr;
  std::string services_;
};

}  // namespace ixo_sync_devices_test
