#include "common/ixo_loopback_http.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace ixo_test {

bool LoopbackHttpRequest(uint16_t port, const std::string& method, const std::string& target,
                         const std::string& body, std::string* reply_body) {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) return false;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
    const std::string request = method + " " + target +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                                body;
    size_t sent = 0;
    while (sent < request.size()) {
      const int n = send(s, request.data() + sent, static_cast<int>(request.size() - sent), 0);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    char buf[65536];
    for (;;) {
      const int n = recv(s, buf, sizeof(buf), 0);
      if (n <= 0) break;
      reply.append(buf, static_cast<size_t>(n));
    }
  }
  closesocket(s);
  const size_t split = reply.find("\r\n\r\n");
  if (split == std::string::npos || reply.compare(0, 12, "HTTP/1.1 200") != 0) return false;
  *reply_body = reply.substr(split + 4);
  return true;
}

}  // namespace ixo_test
