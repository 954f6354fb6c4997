// One DevTools protocol connection (JSON over a WebSocket): numbered commands
// and their answers, events, flat sessions ("sessionId"). A reader thread of its
// own receives; answers and events are handed over on that thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "ixo_json_value.h"
#include "ixo_stand_in_websocket.h"

namespace ixo_engine {

class DevToolsConnection {
 public:
  // Runs on the reader thread: the event's method, session ("" for the
  // browser) and params.
  using EventHandler =
      std::function<void(const std::string& method, const std::string& session, base::DictValue& params)>;
  // Runs on the reader thread once the connection has ended, with why.
  using ClosedHandler = std::function<void(const std::string& why)>;
  // Runs on the reader thread: ok, and the result (or the error object).
  using Answer = std::function<void(bool ok, base::DictValue& result)>;

  DevToolsConnection() = default;
  DevToolsConnection(const DevToolsConnection&) = delete;
  DevToolsConnection& operator=(const DevToolsConnection&) = delete;
  ~DevToolsConnection();

  // Connects to ws://host:port/path and starts the reader; false with *error.
  // `handshake_ms` bounds the wait for the upgrade's answer.
  bool Open(const std::string& host, uint16_t port, const std::string& path, EventHandler events,
            ClosedHandler closed, std::string* error, DWORD handshake_ms = 5000);
  // Sends `method` with `params_json` (an object, "{}" for none) to `session`.
  // false when the connection is gone; `answer` then never runs. Any thread.
  bool Send(std::string_view method, std::string_view params_json, std::string_view session,
            Answer answer = {});
  // Sends and waits for the answer: false on an error answer, time-out or loss
  // (with *error). Never on the reader thread. An answer that comes after the
  // time-out goes to `late` (reader thread), if given.
  bool Call(std::string_view method, std::string_view params_json, std::string_view session,
            base::DictValue* result, DWORD timeout_ms, std::string* error = nullptr,
            Answer late = {});
  // Ends the connection and joins the reader; no handler runs after it.
  void Close();
  bool alive();

 private:
  void ReadLoop();
  void ReadMessages();

  WebSocketClient socket_;
  std::thread reader_;
  EventHandler events_;
  ClosedHandler closed_;
  std::mutex mutex_;
  std::condition_variable answered_;
  std::map<int, Answer> pending_;
  int next_id_ = 1;
  bool alive_ = false;
  bool closing_ = false;
};

}  // namespace ixo_engine
