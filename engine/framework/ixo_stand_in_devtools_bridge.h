// Lets the browser's own DevTools front-end, opened as a page in a tab, reach
// the DevTools endpoint of that browser. The front-end's WebSocket comes in on
// a loopback port of this process; a connection whose path starts with the
// bridge's unguessable token is handed on to the endpoint (through the
// harness's relay, with its secret, and without the front-end's origin, which
// the endpoint would refuse); any other is refused. Threads of its own.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace ixo_engine {

class DevToolsFrontEndBridge {
 public:
  DevToolsFrontEndBridge() = default;
  DevToolsFrontEndBridge(const DevToolsFrontEndBridge&) = delete;
  DevToolsFrontEndBridge& operator=(const DevToolsFrontEndBridge&) = delete;
  ~DevToolsFrontEndBridge();

  // Listens for front-ends of the endpoint at host:port; `secret` (may be
  // empty) goes with every request handed on. false with *error.
  bool Start(const std::string& host, uint16_t port, const std::string& secret,
             std::string* error);
  bool started() const { return listener_ != kNoSocket; }
  // The front-end's "ws" parameter for the page target: host:port/path.
  std::string WebSocketAddressFor(const std::string& target_id) const;
  // The page targets a front-end has been connected to.
  std::set<std::string> ConnectedTargets() const;

 private:
  // A Winsock SOCKET, without the socket headers here.
  using Socket = uintptr_t;
  static constexpr Socket kNoSocket = ~Socket{0};
  struct Shared {
    std::mutex mutex;
    std::set<Socket> open;
    std::set<std::string> connected;
    std::atomic<bool> closing{false};
  };
  void AcceptLoop();
  static void Serve(std::shared_ptr<Shared> shared, Socket client, std::string host,
                    uint16_t port, std::string secret, std::string token);

  Socket listener_ = kNoSocket;
  uint16_t listen_port_ = 0;
  std::string host_;
  uint16_t port_ = 0;
  std::string secret_;
  std::string token_;
  std::thread acceptor_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace ixo_engine
