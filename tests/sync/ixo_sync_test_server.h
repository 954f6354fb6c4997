// Test-side handle on the tests' sync server (server/ixo_sync_server.mjs):
// finds the running server and drives its control paths over plain sockets,
// never the product's HTTP code. Failures fail the current test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace ixo_sync_test {

class SyncTestServer {
 public:
  // The server ctest started for this area; fails the test when none runs.
  static SyncTestServer& Get();

  // "http://127.0.0.1:<port>", the base URL the client is configured with.
  std::string BaseUrl() const;
  // The same server over HTTPS, with a certificate of the server's own test
  // CA; TrustTestCa adds that CA to this Wine prefix's root store.
  std::string TlsBaseUrl() const;
  bool TrustTestCa();
  uint16_t port() const { return port_; }
  bool ok() const { return port_ != 0; }

  // One control request; answers the body (empty and a test failure when
  // it did not answer 200).
  std::string Control(const std::string& method, const std::string& path,
                      const std::string& body = "");
  void Reset() { Control("POST", "/control/reset"); }

 private:
  SyncTestServer();
  uint16_t port_ = 0;
  uint16_t tls_port_ = 0;
};

// A test that starts from an empty server accepting the default token.
class SyncServerTest : public ::testing::Test {
 public:
  static constexpr char kToken[] = "sync-test-token";

 protected:
  void SetUp() override {
    server_ = &SyncTestServer::Get();
    ASSERT_TRUE(server_->ok());
    server_->Reset();
    server_->Control("POST", "/control/tokens", kToken);
  }
  SyncTestServer* server_ = nullptr;
};

// Two devices, A and B, made fresh against the emptied server.
template <typename Device>
class TwoDeviceServerTest : public SyncServerTest {
 protected:
  void SetUp() override {
    SyncServerTest::SetUp();
    if (HasFatalFailure()) return;
    a_ = std::make_unique<Device>(server_->BaseUrl(), "device-a");
    b_ = std::make_unique<Device>(server_->BaseUrl(), "device-b");
  }
  std::unique_ptr<Device> a_;
  std::unique_ptr<Device> b_;
};

}  // namespace ixo_sync_test
