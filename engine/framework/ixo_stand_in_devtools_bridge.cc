#include <winsock2.h>
#include <ws2tcpip.h>

#include "ixo_stand_in_devtools_bridge.h"

#include <bcrypt.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace ixo_engine {
namespace {

constexpr size_t kHeadLimit = 65536;
constexpr DWORD kHeadTimeoutMs = 10000;
constexpr char kForbidden[] =
    "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

std::string RandomToken() {
  unsigned char bytes[16] = {};
  if (BCryptGenRandom(nullptr, bytes, sizeof(bytes), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
    return std::string();
  std::string token;
  char hex[3];
  for (unsigned char b : bytes) {
    std::snprintf(hex, sizeof(hex), "%02x", b);
    token += hex;
  }
  return token;
}

bool SendAll(SOCKET s, const char* data, size_t size) {
  while (size > 0) {
    const int sent = send(s, data, static_cast<int>(std::min<size_t>(size, 1 << 20)), 0);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

SOCKET Connect(const std::string& host, uint16_t port) {
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
    return INVALID_SOCKET;
  SOCKET s = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  if (s != INVALID_SOCKET && connect(s, found->ai_addr, static_cast<int>(found->ai_addrlen)) != 0) {
    closesocket(s);
    s = INVALID_SOCKET;
  }
  freeaddrinfo(found);
  return s;
}

// The head with the token taken off the path, the front-end's Origin left
// out and the relay's secret added; empty when the token is not there.
std::string HandedOnHead(const std::string& head, const std::string& token,
                         const std::string& secret, std::string* path) {
  const size_t line_end = head.find("\r\n");
  const std::string first = head.substr(0, line_end);
  const std::string prefix = "GET /" + token + "/";
  if (token.empty() || first.compare(0, prefix.size(), prefix) != 0) return std::string();
  const size_t path_end = first.find(' ', prefix.size());
  if (path_end == std::string::npos) return std::string();
  *path = "/" + first.substr(prefix.size(), path_end - prefix.size());
  std::string out = "GET " + *path + first.substr(path_end) + "\r\n";
  size_t at = line_end + 2;
  while (at < head.size()) {
    size_t end = head.find("\r\n", at);
    if (end == std::string::npos) end = head.size();
    const std::string line = head.substr(at, end - at);
    at = end + 2;
    if (line.empty()) break;
    std::string name = line.substr(0, line.find(':'));
    for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (name == "origin" || name == "x-ixo-engine-secret") continue;
    out += line + "\r\n";
  }
  if (!secret.empty()) out += "X-Ixo-Engine-Secret: " + secret + "\r\n";
  return out + "\r\n";
}

}  // namespace

DevToolsFrontEndBridge::~DevToolsFrontEndBridge() {
  shared_->closing = true;
  if (listener_ != kNoSocket) closesocket(listener_);
  if (acceptor_.joinable()) acceptor_.join();
  // Connections still open end now; their threads keep only the shared part.
  std::lock_guard<std::mutex> lock(shared_->mutex);
  for (Socket s : shared_->open) shutdown(s, SD_BOTH);
}

bool DevToolsFrontEndBridge::Start(const std::string& host, uint16_t port,
                                   const std::string& secret, std::string* error) {
  if (started()) return true;
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
    *error = "Winsock did not start";
    return false;
  }
  token_ = RandomToken();
  if (token_.empty()) {
    *error = "no random token";
    return false;
  }
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  int length = sizeof(address);
  if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(s, 16) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (s != INVALID_SOCKET) closesocket(s);
    *error = "cannot listen on the loopback";
    return false;
  }
  listener_ = s;
  listen_port_ = ntohs(address.sin_port);
  host_ = host;
  port_ = port;
  secret_ = secret;
  acceptor_ = std::thread([this] { AcceptLoop(); });
  return true;
}

std::string DevToolsFrontEndBridge::WebSocketAddressFor(const std::string& target_id) const {
  return "127.0.0.1:" + std::to_string(listen_port_) + "/" + token_ + "/devtools/page/" +
         target_id;
}

std::set<std::string> DevToolsFrontEndBridge::ConnectedTargets() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->connected;
}

void DevToolsFrontEndBridge::AcceptLoop() {
  while (!shared_->closing) {
    SOCKET client = accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET) {
      if (shared_->closing) return;
      Sleep(10);
      continue;
    }
    std::thread(&DevToolsFrontEndBridge::Serve, shared_, client, host_, port_, secret_, token_)
        .detach();
  }
}

void DevToolsFrontEndBridge::Serve(std::shared_ptr<Shared> shared, Socket client,
                                   std::string host, uint16_t port, std::string secret,
                                   std::string token) {
  SOCKET browser = INVALID_SOCKET;
  auto track = [&](SOCKET s, bool add) {
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (add) {
      shared->open.insert(s);
    } else {
      shared->open.erase(s);
    }
  };
  track(client, true);
  auto finish = [&] {
    track(client, false);
    closesocket(client);
    if (browser != INVALID_SOCKET) {
      track(browser, false);
      closesocket(browser);
    }
  };
  const DWORD timeout = kHeadTimeoutMs;
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
             sizeof(timeout));
  std::string head;
  char buffer[16384];
  while (head.find("\r\n\r\n") == std::string::npos) {
    const int n = recv(client, buffer, sizeof(buffer), 0);
    if (n <= 0 || head.size() > kHeadLimit) return finish();
    head.append(buffer, static_cast<size_t>(n));
  }
  const size_t head_end = head.find("\r\n\r\n") + 4;
  const std::string rest = head.substr(head_end);
  std::string path;
  const std::string handed = HandedOnHead(head.substr(0, head_end), token, secret, &path);
  if (handed.empty()) {
    SendAll(client, kForbidden, sizeof(kForbidden) - 1);
    return finish();
  }
  const DWORD none = 0;
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&none), sizeof(none));
  browser = Connect(host, port);
  if (browser == INVALID_SOCKET) return finish();
  track(browser, true);
  if (!SendAll(browser, handed.data(), handed.size()) ||
      (!rest.empty() && !SendAll(browser, rest.data(), rest.size())))
    return finish();
  // Both ways until either side ends; the first answer tells whether the
  // endpoint took the front-end.
  bool answered = false;
  while (!shared->closing) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(client, &readable);
    FD_SET(browser, &readable);
    if (select(0, &readable, nullptr, nullptr, nullptr) <= 0) break;
    const SOCKET from = FD_ISSET(browser, &readable) ? browser : client;
    const SOCKET to = from == browser ? client : browser;
    const int n = recv(from, buffer, sizeof(buffer), 0);
    if (n <= 0) break;
    if (from == browser && !answered) {
      answered = true;
      const std::string start(buffer, static_cast<size_t>(std::min(n, 16)));
      const std::string prefix = "/devtools/page/";
      if (start.find(" 101 ") != std::string::npos && path.compare(0, prefix.size(), prefix) == 0) {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->connected.insert(path.substr(prefix.size()));
      }
    }
    if (!SendAll(to, buffer, static_cast<size_t>(n))) break;
  }
  finish();
}

}  // namespace ixo_engine
