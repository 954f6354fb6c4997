// The agent channel of the control endpoint: verb calls in, replies and
// pushed events out, one WebSocket per connection.
#include <algorithm>
#include <deque>

#include "ixo_control_http.h"
#include "ixo_control_server.h"
#include "ixo_control_websocket.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"

namespace ixo_client {

struct IxoControlServer::AgentChannelConnection {
  AgentChannelConnection(int32_t protocol_in, uint64_t id, HANDLE pipe_in)
      : wake_event(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
        protocol(protocol_in),
        connection_id(id),
        pipe(pipe_in) {}
  AgentChannelConnection(const AgentChannelConnection&) = delete;
  AgentChannelConnection& operator=(const AgentChannelConnection&) = delete;
  ~AgentChannelConnection() {
    if (wake_event) CloseHandle(wake_event);
  }

  HANDLE wake_event;
  const int32_t protocol;
  const uint64_t connection_id;
  const HANDLE pipe;  // Not owned.
  std::mutex lock;
  std::deque<std::string> outgoing;
  uint64_t queued_bytes = 0;
  bool closing = false;
};

namespace {

std::string Compact(const base::DictValue& dict) {
  return WriteJsonToString(dict, kJsonDepthLimit).value_or("{}");
}

base::DictValue PayloadObject(std::string_view text) {
  std::optional<base::DictValue> dict = ParseJsonDict(text, 0, kJsonDepthLimit);
  return dict ? std::move(*dict) : base::DictValue();
}

base::DictValue ErrorObject(const char* message) {
  base::DictValue error;
  error.Set("code", "invalid_payload");
  error.Set("message", message);
  return error;
}

}  // namespace

void IxoControlServer::ServeAgentChannel(PipeStream& stream, const std::string& head,
                                         uint64_t connection, const std::string& capability) {
  const std::optional<std::string> asked = FindHeader(head, "x-ixo-protocol");
  const int32_t protocol = asked && *asked == "2" ? 2 : 1;
  std::string handshake;
  const bool accepted = AcceptWebSocket(head, capability, protocol, &handshake);
  if (!stream.WriteAll(handshake) || !accepted) return;
  auto channel = std::make_shared<AgentChannelConnection>(protocol, connection, stream.pipe());
  if (!channel->wake_event) return;
  {
    std::lock_guard<std::mutex> lock(agent_connections_lock_);
    agent_connections_.push_back(channel);
    // Stop has already asked the listed channels to close.
    if (stopping_.load()) channel->closing = true;
  }
  if (delegate_) delegate_->SetConnectionValue(connection, protocol);

  const auto handle_text = [&](const std::string& text) {
    std::optional<base::DictValue> message = ParseJsonDict(text, 0, kJsonDepthLimit);
    base::DictValue reply;
    if (!message) {
      if (protocol == 2) {
        reply.Set("error", ErrorObject("bad json"));
        reply.Set("ok", false);
      } else {
        reply.Set("error", "bad json");
      }
      return Compact(reply);
    }
    if (const base::Value* id = message->Find("id"); id && id->kind() == base::Value::Kind::kInt) {
      reply.Set("id", id->Clone());
    }
    const std::string* type = message->FindString("type");
    if (!type || !delegate_) {
      if (protocol == 2) {
        reply.Set("error", ErrorObject("missing type"));
        reply.Set("ok", false);
      } else {
        reply.Set("error", "missing type");
      }
      return Compact(reply);
    }
    base::DictValue payload;
    if (protocol == 2) {
      if (const base::DictValue* given = message->FindDict("payload")) payload = given->Clone();
    } else if (const std::string* given = message->FindString("payloadJson")) {
      payload = PayloadObject(*given);
    }
    IxoControlCommandResult result = delegate_->RunCommand(connection, *type, std::move(payload));
    if (protocol == 2) {
      reply.Set("ok", result.ok);
      if (result.ok) {
        reply.Set("result", std::move(result.data));
      } else {
        reply.Set("error", std::move(result.error));
      }
    } else {
      reply.Set("responseJson", result.flat_json);
    }
    return Compact(reply);
  };

  WebSocketFrameParser parser;
  bool close_written = false;
  bool running = true;
  while (running) {
    int32_t opcode = 0;
    std::string payload;
    const WebSocketFrameParser::Result result = parser.Next(&stream.buffer(), &opcode, &payload);
    if (result == WebSocketFrameParser::kProtocolError) {
      close_written = stream.WriteAll(EncodeWebSocketFrame(kWsClose, CloseStatusPayload(1002)));
      break;
    }
    if (result == WebSocketFrameParser::kReady) {
      if (opcode == kWsText) {
        running = stream.WriteAll(EncodeWebSocketFrame(kWsText, handle_text(payload)));
      } else if (opcode == kWsPing) {
        running = stream.WriteAll(EncodeWebSocketFrame(kWsPong, payload));
      } else if (opcode == kWsClose) {
        close_written = stream.WriteAll(EncodeWebSocketFrame(kWsClose, CloseEchoPayload(payload)));
        running = false;
      }
      continue;
    }
    if (!stream.IssueRead()) break;
    for (;;) {
      HANDLE waits[2] = {stream.read_event(), channel->wake_event};
      const DWORD wait = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
      if (wait == WAIT_OBJECT_0) {
        running = stream.FinishRead();
        break;
      }
      if (wait != WAIT_OBJECT_0 + 1) {
        running = false;
        break;
      }
      std::deque<std::string> frames;
      bool closing = false;
      {
        std::lock_guard<std::mutex> lock(channel->lock);
        frames.swap(channel->outgoing);
        channel->queued_bytes = 0;
        closing = channel->closing;
      }
      // Frames queued before the queue overflowed still reach the agent.
      for (const std::string& frame : frames) {
        if (!stream.WriteAll(frame)) {
          running = false;
          break;
        }
      }
      if (closing) running = false;
      if (!running) break;
    }
  }
  RemoveAgentConnection(channel);
  stream.CancelRead();
  if (!close_written) {
    (void)stream.WriteAll(EncodeWebSocketFrame(kWsClose, CloseStatusPayload(1001)));
  }
}

std::vector<HANDLE> IxoControlServer::CloseAgentChannels() {
  std::vector<HANDLE> pipes;
  std::lock_guard<std::mutex> lock(agent_connections_lock_);
  for (const auto& channel : agent_connections_) {
    {
      std::lock_guard<std::mutex> hold(channel->lock);
      channel->closing = true;
    }
    SetEvent(channel->wake_event);
    pipes.push_back(channel->pipe);
  }
  return pipes;
}

void IxoControlServer::RemoveAgentConnection(
    const std::shared_ptr<AgentChannelConnection>& channel) {
  std::lock_guard<std::mutex> lock(agent_connections_lock_);
  agent_connections_.erase(
      std::remove(agent_connections_.begin(), agent_connections_.end(), channel),
      agent_connections_.end());
}

void IxoControlServer::PushEvent(const std::string& name, const std::string& payload_text) {
  std::optional<std::set<uint64_t>> recipients;
  if (delegate_) {
    recipients = delegate_->EventRecipients(name, PayloadObject(payload_text));
    if (recipients && recipients->empty()) return;
  }
  BroadcastEvent(name, payload_text, recipients);
}

void IxoControlServer::PushEventTo(const std::string& name, const std::string& payload_text,
                                   const std::set<uint64_t>& connections) {
  if (connections.empty()) return;
  BroadcastEvent(name, payload_text, connections);
}

void IxoControlServer::BroadcastEvent(const std::string& name, const std::string& payload_text,
                                      const std::optional<std::set<uint64_t>>& recipients) {
  base::DictValue first;
  first.Set("event", name);
  first.Set("payloadJson", payload_text);
  base::DictValue second;
  second.Set("event", name);
  second.Set("payload", PayloadObject(payload_text));
  const std::string frame1 = EncodeWebSocketFrame(kWsText, Compact(first));
  const std::string frame2 = EncodeWebSocketFrame(kWsText, Compact(second));
  std::vector<std::shared_ptr<AgentChannelConnection>> channels;
  {
    std::lock_guard<std::mutex> lock(agent_connections_lock_);
    for (const auto& channel : agent_connections_) {
      if (!recipients || recipients->count(channel->connection_id)) channels.push_back(channel);
    }
  }
  for (const auto& channel : channels) {
    {
      std::lock_guard<std::mutex> lock(channel->lock);
      const std::string& frame = channel->protocol == 2 ? frame2 : frame1;
      if (channel->queued_bytes + frame.size() <= kAgentQueueLimit) {
        channel->outgoing.push_back(frame);
        channel->queued_bytes += frame.size();
      } else {
        channel->closing = true;
      }
    }
    SetEvent(channel->wake_event);
  }
}

}  // namespace ixo_client
