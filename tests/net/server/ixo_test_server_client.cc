#include "server/ixo_test_server_client.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "common/ixo_loopback_http.h"
#include "common/ixo_test_util.h"

namespace ixo_test {
namespace {

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// The server runs on the Linux side; Wine shows "/" as drive Z:.
std::wstring WindowsPath(const std::string& path) {
  std::wstring out;
  if (!path.empty() && path[0] == '/') out = L"Z:";
  for (char c : path) out.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
  return out;
}

std::string ReadSmallFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string out;
  char buf[16384];
  DWORD got = 0;
  while (ReadFile(file, buf, sizeof(buf), &got, nullptr) && got > 0) out.append(buf, got);
  CloseHandle(file);
  return out;
}

std::wstring ServerDir() {
  if (const char* env = std::getenv("IXO_TEST_SERVER_DIR"); env && *env) {
    return WindowsPath(env);
  }
  return ExeDir() + L"\\server";
}

}  // namespace

std::string RecordedRequest::Header(const std::string& name) const {
  const std::string want = Lower(name);
  for (const auto& [n, v] : headers) {
    if (Lower(n) == want) return v;
  }
  return {};
}

bool RecordedRequest::HasHeader(const std::string& name) const {
  const std::string want = Lower(name);
  for (const auto& [n, v] : headers) {
    if (Lower(n) == want) return true;
  }
  return false;
}

std::string RecordedRequest::Path() const {
  std::string path = target.substr(0, target.find('?'));
  // Absolute form ("https://host:port/p"), as Wine sends inside a proxy tunnel.
  if (const size_t scheme_end = path.find("://"); scheme_end != std::string::npos) {
    const size_t slash = path.find('/', scheme_end + 3);
    path = slash == std::string::npos ? "/" : path.substr(slash);
  }
  return path;
}

std::string QueryEscape(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

TestServer& TestServer::Get() {
  static TestServer* server = new TestServer();
  EXPECT_TRUE(server->ok()) << "the local test server is not running (ports file under "
                            << std::string(server->dir_.begin(), server->dir_.end()) << ")";
  return *server;
}

TestServer::TestServer() : dir_(ServerDir()) {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  std::istringstream ports(ReadSmallFile(dir_ + L"\\ports"));
  std::string name;
  int port = 0;
  while (ports >> name >> port) {
    if (name == "http") http_port_ = static_cast<uint16_t>(port);
    if (name == "https") https_port_ = static_cast<uint16_t>(port);
    if (name == "untrusted") untrusted_port_ = static_cast<uint16_t>(port);
    if (name == "proxy") proxy_port_ = static_cast<uint16_t>(port);
  }
  ok_ = http_port_ && https_port_ && untrusted_port_ && proxy_port_;
}

bool TestServer::TrustTestCa() {
  const std::string der = ReadSmallFile(dir_ + L"\\test-ca.der");
  if (der.empty()) return false;
  const DWORD got = static_cast<DWORD>(der.size());
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                   CERT_SYSTEM_STORE_CURRENT_USER, L"ROOT");
  if (!store) return false;
  BOOL added = CertAddEncodedCertificateToStore(
      store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), got,
      CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  CertCloseStore(store, 0);
  return added != FALSE;
}

uint16_t TestServer::port(Listener listener) const {
  switch (listener) {
    case Listener::kHttp: return http_port_;
    case Listener::kHttps: return https_port_;
    case Listener::kUntrusted: return untrusted_port_;
    case Listener::kProxy: return proxy_port_;
  }
  return 0;
}

std::string TestServer::Url(Listener listener, const std::string& path) const {
  const char* scheme =
      listener == Listener::kHttp || listener == Listener::kProxy ? "http" : "https";
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(port(listener)) + path;
}

std::string TestServer::Control(const std::string& method, const std::string& target,
                                const std::string& body, bool* ok) {
  std::string reply;
  *ok = LoopbackHttpRequest(http_port_, method, target, body, &reply);
  if (!*ok) {
    ADD_FAILURE() << "test server control " << method << " " << target << " failed";
    return {};
  }
  return reply;
}

void TestServer::Reset() {
  bool ok = false;
  Control("POST", "/_ixo/reset", "", &ok);
}

void TestServer::SetRoute(const std::string& path, const std::string& query,
                          const std::string& body) {
  bool ok = false;
  std::string target = "/_ixo/route?path=" + QueryEscape(path);
  if (!query.empty()) target += "&" + query;
  Control("PUT", target, body, &ok);
}

std::vector<RecordedRequest> TestServer::Requests() {
  bool ok = false;
  std::istringstream in(Control("GET", "/_ixo/requests", "", &ok));
  std::vector<RecordedRequest> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("request ", 0) == 0) {
      out.emplace_back();
      out.back().listener = line.substr(line.rfind(' ') + 1);
    } else if (out.empty()) {
      continue;
    } else if (line.rfind("line ", 0) == 0) {
      std::string l = Unescape(line.substr(5));
      size_t a = l.find(' ');
      size_t b = l.rfind(' ');
      out.back().method = l.substr(0, a);
      out.back().target = a == std::string::npos || b <= a ? "" : l.substr(a + 1, b - a - 1);
    } else if (line.rfind("header ", 0) == 0) {
      std::string rest = line.substr(7);
      size_t sp = rest.find(' ');
      out.back().headers.emplace_back(Unescape(rest.substr(0, sp)),
                                      sp == std::string::npos ? "" : Unescape(rest.substr(sp + 1)));
    } else if (line.rfind("body ", 0) == 0) {
      out.back().body = Unescape(line.substr(5));
    }
  }
  return out;
}

}  // namespace ixo_test
