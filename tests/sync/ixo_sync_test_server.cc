/*
 * Reads the sync server's ports from two small text files in the server's folder and builds base
 * URLs and control requests from them. The files are read only once, when Get() first constructs
 * the one instance, so a server started later in the same process is not noticed. A missing file
 * leaves its port at 0, and ok() looks at the plain port alone.
 */
#include "ixo_sync_test_server.h"

#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/ixo_loopback_http.h"
#include "common/ixo_test_util.h"

namespace ixo_sync_test {

namespace {

// Maps the host path to Wine's Z: drive, so "/tmp/s" becomes "Z:\tmp\s". An unset or empty
// variable falls back to the built-in default.
std::wstring ServerDir() {
  const char* env = std::getenv("IXO_SYNC_SERVER_DIR");
  const std::string dir = env && *env ? env : IXO_SYNC_SERVER_DIR_DEFAULT;
  std::wstring out = L"Z:";
  for (char c : dir) out.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
  return out;
}

}  // namespace

SyncTestServer& SyncTestServer::Get() {
  static SyncTestServer server;
  if (!server.ok()) ADD_FAILURE() << "the sync test server is not running";
  return server;
}

SyncTestServer::SyncTestServer() {
  const std::wstring port_file = ServerDir() + L"\\port";
  if (ixo_test::FileExists(port_file)) {
    // Text that is no number gives 0, which counts as not running.
    port_ = static_cast<uint16_t>(std::atoi(ixo_test::ReadFileBytes(port_file).c_str()));
  }
  const std::wstring tls_file = ServerDir() + L"\\tlsport";
  if (ixo_test::FileExists(tls_file)) {
    tls_port_ = static_cast<uint16_t>(std::atoi(ixo_test::ReadFileBytes(tls_file).c_str()));
  }
}

std::string SyncTestServer::TlsBaseUrl() const {
  return "https://127.0.0.1:" + std::to_string(tls_port_);
}

bool SyncTestServer::TrustTestCa() {
  const std::string der = ixo_test::ReadFileBytes(ServerDir() + L"\\test-ca.der");
  if (der.empty()) return false;
  HCERTSTORE store =
      CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"ROOT");
  if (!store) return false;
  // Replacing an existing certificate lets a repeated call on the same prefix succeed.
  const BOOL added = CertAddEncodedCertificateToStore(
      store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
      static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  CertCloseStore(store, 0);
  return added != FALSE;
}

std::string SyncTestServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string SyncTestServer::Control(const std::string& method, const std::string& path,
                                    const std::string& body) {
  std::string reply;
  if (!ixo_test::LoopbackHttpRequest(port_, method, path, body, &reply)) {
    ADD_FAILURE() << "sync server control " << method << " " << path << " failed";
    return {};
  }
  return reply;
}

}  // namespace ixo_sync_test
