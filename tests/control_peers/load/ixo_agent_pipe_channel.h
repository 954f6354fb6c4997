// One agent channel straight on the control pipe, without the relay: the
// upgrade with the token, then one text frame per call and the reply that
// answers it. For the load test and the verb benchmark; one thread each.
#pragma once

#include "ixo_windows.h"

#include <optional>
#include <string>

#include "ixo_control_websocket.h"

namespace ixo_test {

class AgentPipeChannel {
 public:
  AgentPipeChannel() = default;
  ~AgentPipeChannel() { Close(); }
  AgentPipeChannel(const AgentPipeChannel&) = delete;
  AgentPipeChannel& operator=(const AgentPipeChannel&) = delete;

  // False when the pipe or the upgrade failed.
  bool Open(const std::wstring& pipe_name, const std::string& token);
  // The next text message after sending `call`; none when the channel broke.
  std::optional<std::string> Call(const std::string& call);
  // Says goodbye and reads until the server hangs up.
  void Close();

 private:
  bool WriteAll(const std::string& bytes);
  bool ReadSome();

  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  std::string buffer_;
  ixo_client::WebSocketFrameParser parser_;
};

}  // namespace ixo_test
