// A small WebSocket client (RFC 6455, client side, no TLS) and a plain HTTP GET,
// both over Winsock, for talking to a local DevTools endpoint. Sends may come
// from any thread; one thread receives.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace ixo_engine {

// "host:port" split; false when it is not that shape.
bool SplitHostPort(std::string_view address, std::string* host, uint16_t* port);
// The secret the browser's loopback relay asks of every request, sent from
// then on by HttpGet and WebSocketClient ("X-Ixo-Engine-Secret"). Once, first.
void SetRelaySecret(const std::string& secret);

// GET http://host:port/path; the body of a 200 answer, else false with *error.
bool HttpGet(const std::string& host, uint16_t port, const std::string& path,
             std::string* body, std::string* error, DWORD timeout_ms = 5000);

class WebSocketClient {
 public:
  WebSocketClient() = default;
  WebSocketClient(const WebSocketClient&) = delete;
  WebSocketClient& operator=(const WebSocketClient&) = delete;
  ~WebSocketClient();

  // Connects and upgrades ws://host:port/path; false with *error.
  bool Connect(const std::string& host, uint16_t port, const std::string& path,
               std::string* error, DWORD timeout_ms = 5000);
  // One masked text frame. false once the connection is gone.
  bool SendText(std::string_view text);
  // Blocks until one whole data message arrives (pings are answered on the
  // way); false when the connection ends or fails.
  bool Receive(std::string* message);
  // Ends the connection; a blocked Receive returns false. Any thread.
  void Shutdown();
  bool connected() const { return socket_ != kNoSocket; }

 private:
  bool SendFrame(uint8_t opcode, std::string_view payload);
  bool ReadExact(char* out, size_t count);

  // A SOCKET; kept as an integer so this header needs no Winsock.
  static constexpr uintptr_t kNoSocket = ~uintptr_t{0};
  uintptr_t socket_ = kNoSocket;
  std::mutex send_mutex_;
  std::string pending_;  // bytes read past the handshake
  bool closed_ = false;
};

}  // namespace ixo_engine
