// DevTools discovery and the proxied DevTools session of the control endpoint.
#include <mutex>
#include <set>
#include <string_view>

#include "ixo_control_http.h"
#include "ixo_control_server.h"
#include "ixo_control_websocket.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"

namespace ixo_client {

namespace {

constexpr uint64_t kDiscoveryLimit = 16777216;
constexpr uint64_t kEngineQueueLimit = 67108864;

class DiscoveryBodySink final : public ixo_framework::DevToolsHttpSink {
 public:
  explicit DiscoveryBodySink(std::string& body) : body_(body) {}
  void Append(const char* data, size_t length) override {
    ++chunk_count_;
    if (!data || total_bytes_ + length > kDiscoveryLimit) {
      overflow_ = true;
      return;
    }
    body_.append(data, length);
    total_bytes_ += length;
  }
  bool Complete(bool answered) const {
    return answered && chunk_count_ > 0 && !overflow_ && body_.size() == total_bytes_;
  }

 private:
  std::string& body_;
  uint64_t chunk_count_ = 0;
  uint64_t total_bytes_ = 0;
  bool overflow_ = false;
};

class SessionSink final : public ixo_framework::DevToolsSessionSink {
 public:
  SessionSink() : wake_event_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  SessionSink(const SessionSink&) = delete;
  SessionSink& operator=(const SessionSink&) = delete;
  ~SessionSink() {
    if (wake_event_) CloseHandle(wake_event_);
  }
  // The sink lives on the connection thread's stack until CloseSession returns.
  void Destroy() override {}
  void OnMessage(void*, const char* message, size_t length) override {
    {
      std::lock_guard<std::mutex> lock(lock_);
      if (closed_) return;
      if (!message || queued_bytes_ + length > kEngineQueueLimit) {
        overflow_ = true;
      } else {
        messages_.emplace_back(message, length);
        queued_bytes_ += length;
      }
    }
    SetEvent(wake_event_);
  }
  void OnClosed(void*) override {
    {
      std::lock_guard<std::mutex> lock(lock_);
      closed_ = true;
    }
    SetEvent(wake_event_);
  }
  // Takes the whole queue; true when the session must end after it is written.
  bool Take(std::vector<std::string>* messages) {
    std::lock_guard<std::mutex> lock(lock_);
    messages->swap(messages_);
    messages_.clear();
    queued_bytes_ = 0;
    return closed_ || overflow_;
  }
  HANDLE wake_event() const { return wake_event_; }

 private:
  std::mutex lock_;
  std::vector<std::string> messages_;
  uint64_t queued_bytes_ = 0;
  bool closed_ = false;
  bool overflow_ = false;
  HANDLE wake_event_;
};

// Target and Browser methods that page automation needs and that reach only
// targets the engine's window filter lets the connection see.
constexpr std::string_view kBrowserSessionMethods[] = {
    "Browser.getVersion",       "Target.activateTarget",  "Target.attachToTarget",
    "Target.closeTarget",       "Target.createTarget",    "Target.detachFromTarget",
    "Target.getTargetInfo",     "Target.getTargets",      "Target.sendMessageToTarget",
    "Target.setAutoAttach",     "Target.setDiscoverTargets",
};

// Page-session domains that act beyond the page.
bool ReachesBeyondPage(std::string_view method) {
  for (std::string_view domain : {"Browser.", "Target.", "Storage.", "SystemInfo.", "Tethering."}) {
    if (method.substr(0, domain.size()) == domain) return !BrowserSessionMethodAllowed(method);
  }
  return false;
}

// Agent pages and the user's share one cookie jar: any read or write of it
// reaches the user's own sessions, whichever page it is sent through.
constexpr std::string_view kCookieJarMethods[] = {
    "Network.clearBrowserCookies", "Network.deleteCookies", "Network.getAllCookies",
    "Network.getCookies",          "Network.setCookie",     "Network.setCookies",
    "Storage.clearCookies",        "Storage.getCookies",    "Storage.setCookies",
};

bool TouchesCookieJar(std::string_view method) {
  for (std::string_view cookies : kCookieJarMethods) {
    if (method == cookies) return true;
  }
  return false;
}

// Larger engine answers are never the answer of an attach.
constexpr size_t kAttachAnswerLimit = 65536;

std::string AttachCallKey(const base::Value& id, const std::string* session) {
  return WriteJsonToString(id, kJsonDepthLimit).value_or("") + "\n" + (session ? *session : "");
}

std::string RefusalReply(const base::DictValue& request) {
  base::DictValue error;
  error.Set("code", -32000);
  error.Set("message", "Not allowed in this session");
  base::DictValue reply;
  reply.Set("error", std::move(error));
  if (const base::Value* id = request.Find("id")) reply.Set("id", id->Clone());
  if (const std::string* session = request.FindString("sessionId")) reply.Set("sessionId", *session);
  return WriteJsonToString(reply, kJsonDepthLimit).value_or("{}");
}

std::string EmptyResultReply(const base::DictValue& request) {
  base::DictValue reply;
  reply.Set("result", base::DictValue());
  if (const base::Value* id = request.Find("id")) reply.Set("id", id->Clone());
  return WriteJsonToString(reply, kJsonDepthLimit).value_or("{}");
}

std::string ParseErrorReply() {
  return R"({"error":{"code":-32700,"message":"Message must be a JSON object"}})";
}

}  // namespace

void DevToolsSocketSessions::Note(std::string_view message) {
  const bool event = message.find("Target.attachedToTarget") != std::string_view::npos ||
                     message.find("Target.detachedFromTarget") != std::string_view::npos;
  // Events lead with their method; answers with anything else.
  const bool answer = !attach_calls.empty() && message.size() <= kAttachAnswerLimit &&
                      message.rfind("{\"method\"", 0) != 0;
  if (!event && !answer) return;
  std::optional<base::DictValue> parsed = ParseJsonDict(message, 0, kJsonDepthLimit);
  if (!parsed) return;
  const std::string* channel = parsed->FindString("sessionId");
  if (const base::Value* id = parsed->Find("id")) {
    if (!attach_calls.erase(AttachCallKey(*id, channel))) return;
    const std::string* opened = parsed->FindStringByDottedPath("result.sessionId");
    if (opened && !opened->empty()) announced.insert(*opened);
    return;
  }
  const std::string* method = parsed->FindString("method");
  const std::string* session = parsed->FindStringByDottedPath("params.sessionId");
  if (!method || !session) return;
  if (*method == "Target.detachedFromTarget") {
    announced.erase(*session);
  } else if (*method == "Target.attachedToTarget" && !session->empty()) {
    const std::string* type = parsed->FindStringByDottedPath("params.targetInfo.type");
    if (!type || *type != "browser") announced.insert(*session);
  }
}

std::string EndpointHost(const std::optional<std::string>& sent) {
  if (!sent || sent->empty() || sent->size() > 255) return "127.0.0.1";
  for (char c : *sent) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    if (!ok) return "127.0.0.1";
  }
  return *sent;
}

// Every address a client may follow leads back here, never to the engine's
// own port past the token and the admission.
std::optional<std::string> PointVersionAtEndpoint(std::string_view document,
                                                  const std::string& host) {
  std::optional<base::DictValue> version = ParseJsonDict(document, 0, kJsonDepthLimit);
  if (!version) return std::nullopt;
  if (const std::string* url = version->FindString("webSocketDebuggerUrl")) {
    const size_t at = url->find("/devtools/browser/");
    const std::string path = at == std::string::npos ? "/devtools/browser" : url->substr(at);
    version->Set("webSocketDebuggerUrl", "ws://" + host + path);
  }
  return WriteJsonToString(*version, kJsonDepthLimit);
}

std::optional<std::string> PointTargetsAtEndpoint(std::string_view document,
                                                  const std::string& host) {
  std::optional<base::Value> root = ParseJson(document, 0, kJsonDepthLimit);
  if (!root || !root->GetIfList()) return std::nullopt;
  base::ListValue out;
  for (const base::Value& element : *root->GetIfList()) {
    // A target the endpoint cannot name by its id would keep the engine's
    // own address: it is left out.
    const base::DictValue* source = element.GetIfDict();
    if (!source || !source->FindString("id")) continue;
    base::Value copy = element.Clone();
    base::DictValue* target = copy.GetIfDict();
    const std::string id = *target->FindString("id");
    const std::string* type = target->FindString("type");
    const std::string kind = type ? *type : std::string("page");
    target->Remove("devtoolsFrontendUrl");
    target->Remove("devtoolsFrontendUrlCompat");
    if (target->Find("webSocketDebuggerUrl")) {
      target->Set("webSocketDebuggerUrl", "ws://" + host + "/devtools/" + kind + "/" + id);
    }
    out.Append(std::move(copy));
  }
  return WriteJsonToString(out, kJsonDepthLimit);
}

bool BrowserSessionMethodAllowed(std::string_view method) {
  for (std::string_view allowed : kBrowserSessionMethods) {
    if (method == allowed) return true;
  }
  return false;
}

std::optional<std::string> FilterTargetList(std::string_view document,
                                            IxoControlServerDelegate* delegate, uint64_t connection) {
  std::optional<base::Value> root = ParseJson(document, 0, kJsonDepthLimit);
  if (!root || !root->GetIfList()) return std::nullopt;
  if (!delegate) return std::string("[]");
  const base::ListValue& list = *root->GetIfList();
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const base::Value& element : list) {
    std::pair<std::string, std::string> pair;
    if (const base::DictValue* target = element.GetIfDict()) {
      if (const std::string* id = target->FindString("id")) pair.first = *id;
      if (const std::string* type = target->FindString("type")) pair.second = *type;
    }
    pairs.push_back(std::move(pair));
  }
  const std::vector<bool> visible = delegate->FilterTargets(connection, pairs);
  base::ListValue kept;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i < visible.size() && visible[i] && !pairs[i].first.empty()) kept.Append(list[i].Clone());
  }
  return WriteJsonToString(kept, kJsonDepthLimit).value_or("[]");
}

bool IxoControlServer::InterceptDevToolsCommand(std::string_view message, uint64_t connection,
                                                bool browser_wide,
                                                DevToolsSocketSessions& sessions,
                                                std::string* reply, std::string* forward) {
  // Decided on the parsed message, and the engine is sent that same message
  // again, so no spelling of a method can mean one thing here and another there.
  std::optional<base::DictValue> request = ParseJsonDict(message, 0, kJsonDepthLimit);
  const std::string* method = request ? request->FindString("method") : nullptr;
  if (!method) {
    *reply = request ? RefusalReply(*request) : ParseErrorReply();
    return true;
  }
  const bool host = policy_ && policy_->IsHostConnection(connection);
  const bool restricted = browser_wide && !host;
  base::DictValue* params = request->FindDict("params");
  const std::string* session = request->FindString("sessionId");
  const std::string* nested = params ? params->FindString("message") : nullptr;
  std::optional<base::DictValue> inner;
  const std::string* inner_method = nullptr;
  if (*method == "Target.sendMessageToTarget" && nested) {
    inner = ParseJsonDict(*nested, 0, kJsonDepthLimit);
    inner_method = inner ? inner->FindString("method") : nullptr;
  }
  bool refuse = false;
  if (restricted) {
    // Only the sessions the engine announced on this socket are pages: the
    // browser takes an empty or unknown id for its own session.
    if (request->Find("sessionId") && !(session && sessions.announced.count(*session))) {
      *reply = RefusalReply(*request);
      return true;
    }
    const bool page_message = session != nullptr;
    if (!page_message && *method == "Browser.setDownloadBehavior") {
      // Acknowledged and kept here: an agent's defaults must not redirect or
      // deny the user's own downloads.
      *reply = EmptyResultReply(*request);
      return true;
    }
    refuse = page_message ? ReachesBeyondPage(*method) : !BrowserSessionMethodAllowed(*method);
    const std::string* target = params ? params->FindString("targetId") : nullptr;
    if (!refuse && target && method->rfind("Target.", 0) == 0) {
      const std::vector<bool> visible =
          delegate_ ? delegate_->FilterTargets(connection, {{*target, ""}}) : std::vector<bool>();
      refuse = visible.empty() || !visible[0];
    }
    if (!refuse && *method == "Target.sendMessageToTarget" && nested) {
      refuse = !inner_method || ReachesBeyondPage(*inner_method) ||
               (*inner_method == "Target.createTarget" &&
                !(delegate_ && delegate_->ConnectionAllowed(connection)));
      if (!refuse) params->Set("message", WriteJsonToString(*inner, kJsonDepthLimit).value_or("{}"));
    }
  }
  if (!refuse && !host) {
    refuse = TouchesCookieJar(*method) || (inner_method && TouchesCookieJar(*inner_method));
  }
  if (!refuse && *method == "Target.createTarget") {
    refuse = !(delegate_ && delegate_->ConnectionAllowed(connection));
  }
  if (!refuse) {
    if (*method == "Target.attachToTarget") {
      if (const base::Value* id = request->Find("id")) {
        sessions.attach_calls.insert(AttachCallKey(*id, session));
      }
    }
    if (forward) *forward = WriteJsonToString(*request, kJsonDepthLimit).value_or("{}");
    return false;
  }
  *reply = RefusalReply(*request);
  return true;
}

void IxoControlServer::ServeDevToolsDiscovery(PipeStream& stream, const std::string& path,
                                              uint64_t connection, const std::string& host) {
  std::string body;
  DiscoveryBodySink sink(body);
  if (framework_ && sink.Complete(framework_->DevToolsHttpGet(path.c_str(), &sink))) {
    std::optional<std::string> answer;
    if (path == "/json/version") {
      answer = PointVersionAtEndpoint(body, host);
    } else if (std::optional<std::string> kept = FilterTargetList(body, delegate_, connection)) {
      answer = PointTargetsAtEndpoint(*kept, host);
    }
    if (answer) {
      (void)stream.WriteAll(BuildHttpReply("200 OK", kJsonType, *answer));
      return;
    }
    LOG(WARNING) << "[IxoControl] DevTools discovery for " << path
                 << " returned a malformed document; answering 503.";
  }
  (void)stream.WriteAll(BuildHttpReply("503 Service Unavailable", kPlainTextType,
                                       "DevTools discovery unavailable.\n"));
}

void IxoControlServer::ServeDevToolsSession(PipeStream& stream, const std::string& head,
                                            const std::string& target_id, uint64_t connection,
                                            const std::string& capability) {
  std::string handshake;
  if (!AcceptWebSocket(head, capability, 1, &handshake)) {
    (void)stream.WriteAll(handshake);
    return;
  }
  const auto answer = [&stream](std::string_view status, std::string_view body) {
    (void)stream.WriteAll(BuildHttpReply(status, kPlainTextType, body));
  };
  if (!framework_) return answer("503 Service Unavailable", "No DevTools.\n");
  if (!target_id.empty()) {
    const std::vector<bool> visible = delegate_->FilterTargets(connection, {{target_id, ""}});
    if (visible.empty() || !visible[0]) return answer("404 Not Found", "No such target.\n");
  }
  SessionSink sink;
  void* session = sink.wake_event() ? framework_->DevToolsOpenSession(target_id.c_str(), &sink)
                                    : nullptr;
  if (!session) return answer("503 Service Unavailable", "DevTools is shutting down.\n");
  delegate_->OnConnectionOpened(connection, session);
  if (!stream.WriteAll(handshake)) {
    framework_->DevToolsCloseSession(session);
    delegate_->RemoveFromConnection(connection, session);
    return;
  }

  const bool browser_wide = target_id.empty();
  DevToolsSocketSessions sessions;
  WebSocketFrameParser parser;
  uint16_t close_status = 1001;
  bool close_written = false;
  bool running = true;
  while (running) {
    if (!stream.IssueRead()) break;
    HANDLE waits[2] = {stream.read_event(), sink.wake_event()};
    const DWORD wait = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (wait == WAIT_OBJECT_0 + 1) {
      std::vector<std::string> messages;
      const bool ending = sink.Take(&messages);
      for (const std::string& message : messages) {
        if (browser_wide) sessions.Note(message);
        if (!stream.WriteAll(EncodeWebSocketFrame(kWsText, message))) {
          running = false;
          break;
        }
      }
      if (ending) running = false;
      continue;
    }
    if (wait != WAIT_OBJECT_0 || !stream.FinishRead()) break;
    int32_t opcode = 0;
    std::string payload;
    for (;;) {
      const WebSocketFrameParser::Result result = parser.Next(&stream.buffer(), &opcode, &payload);
      if (result == WebSocketFrameParser::kNeedMore) break;
      if (result == WebSocketFrameParser::kProtocolError) {
        close_status = 1002;
        running = false;
        break;
      }
      if (opcode == kWsText) {
        std::string reply;
        std::string forward;
        if (InterceptDevToolsCommand(payload, connection, browser_wide, sessions, &reply,
                                     &forward)) {
          if (!stream.WriteAll(EncodeWebSocketFrame(kWsText, reply))) running = false;
        } else {
          framework_->DevToolsSend(session, forward.data(), forward.size());
        }
      } else if (opcode == kWsPing) {
        if (!stream.WriteAll(EncodeWebSocketFrame(kWsPong, payload))) running = false;
      } else if (opcode == kWsClose) {
        close_written = stream.WriteAll(EncodeWebSocketFrame(kWsClose, CloseEchoPayload(payload)));
        running = false;
      }
      if (!running) break;
    }
  }
  framework_->DevToolsCloseSession(session);
  delegate_->RemoveFromConnection(connection, session);
  stream.CancelRead();
  if (!close_written) {
    (void)stream.WriteAll(EncodeWebSocketFrame(kWsClose, CloseStatusPayload(close_status)));
  }
}

}  // namespace ixo_client
