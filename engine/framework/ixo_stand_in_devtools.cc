#include "ixo_stand_in_devtools.h"

#include <chrono>
#include <memory>
#include <utility>

#include "ixo_json_reader.h"
#include "ixo_json_writer.h"

namespace ixo_engine {

DevToolsConnection::~DevToolsConnection() { Close(); }

bool DevToolsConnection::Open(const std::string& host, uint16_t port, const std::string& path,
                              EventHandler events, ClosedHandler closed, std::string* error,
                              DWORD handshake_ms) {
  if (!socket_.Connect(host, port, path, error, handshake_ms)) return false;
  events_ = std::move(events);
  closed_ = std::move(closed);
  alive_ = true;
  reader_ = std::thread([this] { ReadLoop(); });
  return true;
}

bool DevToolsConnection::alive() {
  std::lock_guard<std::mutex> lock(mutex_);
  return alive_;
}

bool DevToolsConnection::Send(std::string_view method, std::string_view params_json,
                              std::string_view session, Answer answer) {
  int id = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!alive_) return false;
    id = next_id_++;
    if (answer) pending_[id] = std::move(answer);
  }
  std::string text = "{\"id\":" + std::to_string(id) + ",\"method\":\"";
  text += method;
  text += "\",\"params\":";
  text += params_json.empty() ? std::string_view("{}") : params_json;
  if (!session.empty()) {
    text += ",\"sessionId\":\"";
    text += session;
    text += "\"";
  }
  text += "}";
  if (socket_.SendText(text)) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.erase(id);
  return false;
}

bool DevToolsConnection::Call(std::string_view method, std::string_view params_json,
                              std::string_view session, base::DictValue* result, DWORD timeout_ms,
                              std::string* error, Answer late) {
  struct Waiter {
    bool done = false;
    bool ok = false;
    bool gave_up = false;
    base::DictValue result;
    Answer late;
  };
  auto waiter = std::make_shared<Waiter>();
  waiter->late = std::move(late);
  const bool sent = Send(method, params_json, session, [this, waiter](bool ok, base::DictValue& r) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!waiter->gave_up) {
        waiter->ok = ok;
        waiter->result = std::move(r);
        waiter->done = true;
        answered_.notify_all();
        return;
      }
    }
    if (waiter->late) waiter->late(ok, r);
  });
  std::string why;
  if (!sent) {
    why = "the DevTools connection is gone";
  } else {
    std::unique_lock<std::mutex> lock(mutex_);
    answered_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                       [&] { return waiter->done || !alive_; });
    if (!waiter->done) {
      waiter->gave_up = true;
      why = alive_ ? std::string(method) + " timed out" : "the DevTools connection is gone";
    } else if (!waiter->ok) {
      const std::string* message = waiter->result.FindString("message");
      why = std::string(method) + " failed: " + (message ? *message : std::string("error"));
    } else if (result) {
      *result = std::move(waiter->result);
    }
    if (waiter->done && waiter->ok) return true;
  }
  if (error) *error = why;
  return false;
}

void DevToolsConnection::ReadLoop() {
  // Nothing thrown here may end the process: a failure ends the connection.
  try {
    ReadMessages();
  } catch (...) {
  }
  socket_.Shutdown();
  bool report = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    alive_ = false;
    pending_.clear();
    report = !closing_;
    answered_.notify_all();
  }
  if (report && closed_) closed_("the DevTools connection ended");
}

void DevToolsConnection::ReadMessages() {
  std::string message;
  while (socket_.Receive(&message)) {
    std::optional<base::DictValue> parsed =
        ixo_client::ParseJsonDict(message, 0, ixo_client::kJsonDepthLimit);
    if (!parsed) continue;
    std::optional<int> id = parsed->FindInt("id");
    if (id) {
      Answer answer;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = pending_.find(*id);
        if (it == pending_.end()) continue;
        answer = std::move(it->second);
        pending_.erase(it);
      }
      base::DictValue* error = parsed->FindDict("error");
      base::DictValue* result = parsed->FindDict("result");
      base::DictValue empty;
      if (error) {
        answer(false, *error);
      } else {
        answer(true, result ? *result : empty);
      }
      continue;
    }
    const std::string* method = parsed->FindString("method");
    if (!method || !events_) continue;
    const std::string* session = parsed->FindString("sessionId");
    base::DictValue* params = parsed->FindDict("params");
    base::DictValue empty;
    events_(*method, session ? *session : std::string(), params ? *params : empty);
  }
}

void DevToolsConnection::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  socket_.Shutdown();
  if (reader_.joinable()) {
    if (reader_.get_id() == std::this_thread::get_id()) {
      reader_.detach();
    } else {
      reader_.join();
    }
  }
}

}  // namespace ixo_engine
