#include "control_peers/load/ixo_agent_pipe_channel.h"

namespace ixo_test {

bool AgentPipeChannel::Open(const std::wstring& pipe_name, const std::string& token) {
  for (int i = 0; i < 400 && pipe_ == INVALID_HANDLE_VALUE; ++i) {
    pipe_ = CreateFileW(pipe_name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                        OPEN_EXISTING, 0, nullptr);
    if (pipe_ != INVALID_HANDLE_VALUE) break;
    WaitNamedPipeW(pipe_name.c_str(), 50);
    Sleep(5);
  }
  if (pipe_ == INVALID_HANDLE_VALUE) return false;
  if (!WriteAll("GET /ixo-agent HTTP/1.1\r\nX-Ixo-Token: " + token +
                "\r\nUpgrade: websocket\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                "x-ixo-protocol: 2\r\n\r\n")) {
    return false;
  }
  while (buffer_.find("\r\n\r\n") == std::string::npos) {
    if (!ReadSome()) return false;
  }
  if (buffer_.rfind("HTTP/1.1 101", 0) != 0) return false;
  buffer_.erase(0, buffer_.find("\r\n\r\n") + 4);
  return true;
}

std::optional<std::string> AgentPipeChannel::Call(const std::string& call) {
  if (pipe_ == INVALID_HANDLE_VALUE) return std::nullopt;
  if (!WriteAll(ixo_client::EncodeWebSocketFrame(ixo_client::kWsText, call))) return std::nullopt;
  int32_t opcode = 0;
  std::string message;
  ixo_client::WebSocketFrameParser::Result result;
  while ((result = parser_.Next(&buffer_, &opcode, &message)) ==
         ixo_client::WebSocketFrameParser::kNeedMore) {
    if (!ReadSome()) return std::nullopt;
  }
  if (result != ixo_client::WebSocketFrameParser::kReady) return std::nullopt;
  return message;
}

void AgentPipeChannel::Close() {
  if (pipe_ == INVALID_HANDLE_VALUE) return;
  WriteAll(ixo_client::EncodeWebSocketFrame(ixo_client::kWsClose,
                                            ixo_client::CloseStatusPayload(1000)));
  while (ReadSome()) {
  }
  CloseHandle(pipe_);
  pipe_ = INVALID_HANDLE_VALUE;
}

bool AgentPipeChannel::WriteAll(const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(pipe_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

bool AgentPipeChannel::ReadSome() {
  char chunk[65536];
  DWORD got = 0;
  if (!ReadFile(pipe_, chunk, sizeof(chunk), &got, nullptr) || got == 0) return false;
  buffer_.append(chunk, got);
  return true;
}

}  // namespace ixo_test
