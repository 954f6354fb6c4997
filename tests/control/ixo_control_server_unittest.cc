// The control endpoint over its real named pipe: the pointer file, token and
// admission refusals, the connection limit, the head time limit, routing, the
// agent channel, event pushes, severing and stopping.
#include <gtest/gtest.h>

#include <algorithm>

#include "ixo_windows.h"

#include <sddl.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_control_server.h"
#include "ixo_control_websocket.h"
#include "ixo_json_reader.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

class RecordingDelegate final : public IxoControlServerDelegate {
 public:
  IxoControlCommandResult RunCommand(uint64_t connection, const std::string& verb,
                                     base::DictValue payload) override {
    {
      std::unique_lock<std::mutex> lock(mutex);
      ++commands_started;
      changed.notify_all();
      changed.wait(lock, [&] { return !hold_commands; });
    }
    IxoControlCommandResult result;
    result.ok = verb != "fail";
    result.flat_json = "{\"ok\":" + std::string(result.ok ? "true" : "false") + "}";
    if (const std::string* text = payload.FindString("text")) result.data.Set("echo", *text);
    result.data.Set("verb", verb);
    result.error.Set("code", "invalid_payload");
    (void)connection;
    return result;
  }
  bool Admit(uint64_t connection, const IxoControlClientInfo& client, std::string* cap) override {
    std::lock_guard<std::mutex> lock(mutex);
    admitted_ids.push_back(connection);
    last_client = client;
    *cap = capability;
    return admit;
  }
  void SetConnectionValue(uint64_t, int32_t protocol) override {
    std::lock_guard<std::mutex> lock(mutex);
    protocols.push_back(protocol);
  }
  void OnConnectionOpened(uint64_t, void*) override {}
  void RemoveFromConnection(uint64_t, void*) override {}
  std::vector<bool> FilterTargets(
      uint64_t, const std::vector<std::pair<std::string, std::string>>& targets) override {
    std::vector<bool> out;
    for (const auto& t : targets) out.push_back(t.first.find("visible") != std::string::npos);
    return out;
  }
  bool ConnectionAllowed(uint64_t) override { return create_allowed; }
  std::optional<std::set<uint64_t>> EventRecipients(const std::string&,
                                                    const base::DictValue&) override {
    return recipients;
  }
  void OnConnectionClosed(uint64_t connection) override {
    std::lock_guard<std::mutex> lock(mutex);
    closed_ids.push_back(connection);
    changed.notify_all();
  }

  std::mutex mutex;
  std::condition_variable changed;
  bool admit = true;
  bool create_allowed = false;
  bool hold_commands = false;
  int commands_started = 0;
  std::string capability;
  std::optional<std::set<uint64_t>> recipients;
  std::vector<uint64_t> admitted_ids;
  std::vector<uint64_t> closed_ids;
  std::vector<int32_t> protocols;
  IxoControlClientInfo last_client;
};

// A client end of the pipe with blocking I/O.
class PipeClient {
 public:
  explicit PipeClient(const std::wstring& name) {
    for (int i = 0; i < 200 && handle_ == INVALID_HANDLE_VALUE; ++i) {
      handle_ = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
      if (handle_ == INVALID_HANDLE_VALUE) {
        WaitNamedPipeW(name.c_str(), 50);
        Sleep(10);
      }
    }
  }
  PipeClient(const PipeClient&) = delete;
  PipeClient& operator=(const PipeClient&) = delete;
  ~PipeClient() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool Send(const std::string& bytes) {
    DWORD written = 0;
    return WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) &&
           written == bytes.size();
  }
  // Everything until the server closes.
  std::string ReadAll() {
    std::string out;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(handle_, chunk, sizeof(chunk), &got, nullptr) && got > 0) out.append(chunk, got);
    return out;
  }
  // Reads until `buffer` holds a full server frame (or the pipe ends).
  bool ReadFrame(int32_t* opcode, std::string* payload) {
    for (;;) {
      WebSocketFrameParser parser;
      std::string copy = buffer_;
      if (parser.Next(&copy, opcode, payload) == WebSocketFrameParser::kReady) {
        buffer_ = copy;
        return true;
      }
      char chunk[65536];
      DWORD got = 0;
      if (!ReadFile(handle_, chunk, sizeof(chunk), &got, nullptr) || got == 0) return false;
      buffer_.append(chunk, got);
    }
  }
  // Reads the 101 head; frames behind it stay buffered.
  std::string ReadHead() {
    for (;;) {
      const size_t end = buffer_.find("\r\n\r\n");
      if (end != std::string::npos) {
        std::string head = buffer_.substr(0, end + 4);
        buffer_.erase(0, end + 4);
        return head;
      }
      char chunk[4096];
      DWORD got = 0;
      if (!ReadFile(handle_, chunk, sizeof(chunk), &got, nullptr) || got == 0) return buffer_;
      buffer_.append(chunk, got);
    }
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  std::string buffer_;
};

std::string MaskedText(const std::string& text, int opcode = kWsText) {
  std::string frame = EncodeWebSocketFrame(opcode, text);
  // Set the mask bit and insert a zero key: the payload stays as it is.
  frame[1] = static_cast<char>(frame[1] | 0x80);
  const size_t header = (frame[1] & 0x7F) == 126 ? 4 : (frame[1] & 0x7F) == 127 ? 10 : 2;
  frame.insert(header, std::string(4, '\0'));
  return frame;
}

class IxoControlServerTest : public ::testing::Test {
 protected:
  void StartServer(uint64_t head_timeout_ms = 10000, DWORD flush_timeout_ms = 5000,
                   DWORD stop_close_ms = kControlStopCloseMs) {
    IxoControlServer::Options options;
    options.head_timeout_ms = head_timeout_ms;
    options.flush_timeout_ms = flush_timeout_ms;
    options.stop_close_ms = stop_close_ms;
    server_ = std::make_unique<IxoControlServer>(options);
    server_->Start(dir_.path(), &delegate_, nullptr);
    // The pointer file names the pipe and holds the token.
    const std::wstring pointer = dir_.Child(L"CDPAgentSocket");
    // The listener thread writes it after Start returns: wait until it can be
    // read whole (it is held without sharing while it is written).
    std::string content;
    for (int i = 0; i < 500; ++i) {
      HANDLE file = CreateFileW(pointer.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        char buffer[512];
        DWORD got = 0;
        content.clear();
        while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
          content.append(buffer, got);
        }
        CloseHandle(file);
        if (std::count(content.begin(), content.end(), '\n') >= 2) break;
      }
      Sleep(10);
    }
    const size_t lf = content.find('\n');
    ASSERT_NE(lf, std::string::npos);
    pipe_ = Utf8ToWide(content.substr(0, lf));
    token_ = content.substr(lf + 1, 64);
    ASSERT_EQ(content, WideToUtf8(server_->pipe_name()) + "\n" + server_->token_for_testing() +
                           "\n");
  }
  std::string Request(const std::string& head_lines, const std::string& target = "/json/x") {
    PipeClient client(pipe_);
    EXPECT_TRUE(client.ok());
    client.Send("GET " + target + " HTTP/1.1\r\n" + head_lines + "\r\n");
    return client.ReadAll();
  }
  std::string TokenLine() { return "X-Ixo-Token: " + token_ + "\r\n"; }
  std::string UpgradeLines() {
    return TokenLine() + "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
  }
  static std::string Body(const std::string& reply) {
    const size_t end = reply.find("\r\n\r\n");
    return end == std::string::npos ? "" : reply.substr(end + 4);
  }
  static std::string Status(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

  ixo_test::TempDir dir_;
  RecordingDelegate delegate_;
  std::unique_ptr<IxoControlServer> server_;
  std::wstring pipe_;
  std::string token_;
};

TEST_F(IxoControlServerTest, PointerFileNamesThePipeOfThisProcess) {
  StartServer();
  const std::string prefix = "\\\\.\\pipe\\ixo-cdp." + std::to_string(GetCurrentProcessId()) + ".";
  const std::string name = WideToUtf8(pipe_);
  ASSERT_EQ(name.rfind(prefix, 0), 0u);
  EXPECT_EQ(name.size(), prefix.size() + 16);
  EXPECT_EQ(token_.find_first_not_of("0123456789abcdef"), std::string::npos);
  // A second start keeps the first pipe and token.
  const std::string token = server_->token_for_testing();
  server_->Start(dir_.path(), &delegate_, nullptr);
  EXPECT_EQ(server_->token_for_testing(), token);
  server_.reset();
  EXPECT_FALSE(ixo_test::FileExists(dir_.Child(L"CDPAgentSocket")));
}

TEST_F(IxoControlServerTest, WrongMissingOrForeignTokensAreRefusedBeforeAdmission) {
  StartServer();
  std::string other;
  ASSERT_TRUE(RandomHex(32, &other));
  std::string upper = token_;
  for (char& c : upper) c = static_cast<char>(toupper(c));
  std::string changed = token_;
  changed[10] = changed[10] == 'a' ? 'b' : 'a';
  const std::string refused = "Missing or invalid X-Ixo-Token.\n";
  struct Case {
    std::string lines;
    bool accepted;
  } cases[] = {
      {"", false},
      {"X-Ixo-Token:\r\n", false},
      {"X-Ixo-Token: " + changed + "\r\n", false},
      {"X-Ixo-Token: " + token_ + "0\r\n", false},
      {"X-Ixo-Token: " + token_.substr(0, 63) + "\r\n", false},
      {"X-Ixo-Token: " + other + "\r\n", false},  // another run's token
      {"X-IXO-TOKEN:   " + upper + "  \r\n", true},
  };
  for (const Case& c : cases) {
    const std::string reply = Request(c.lines, "/nowhere");
    if (c.accepted) {
      EXPECT_EQ(Body(reply), "No such path.\n") << c.lines;
    } else {
      EXPECT_EQ(Status(reply), "HTTP/1.1 403 Forbidden") << c.lines;
      EXPECT_EQ(Body(reply), refused) << c.lines;
    }
  }
  std::lock_guard<std::mutex> lock(delegate_.mutex);
  EXPECT_EQ(delegate_.admitted_ids.size(), 1u);
  EXPECT_EQ(delegate_.last_client.pid, GetCurrentProcessId());
}

TEST_F(IxoControlServerTest, RefusedAdmissionGetsTheRefusalText) {
  StartServer();
  delegate_.admit = false;
  const std::string reply = Request(TokenLine());
  EXPECT_EQ(Status(reply), "HTTP/1.1 403 Forbidden");
  EXPECT_EQ(Body(reply).size(), 114u);
  EXPECT_EQ(Body(reply).rfind("Ixo refused this connection: agent control is off.", 0), 0u);
  std::lock_guard<std::mutex> lock(delegate_.mutex);
  EXPECT_TRUE(delegate_.closed_ids.empty());
}

TEST_F(IxoControlServerTest, RoutesOfPlainRequests) {
  StartServer();
  struct Case {
    std::string request_line;
    std::string extra;
    std::string body;
  } cases[] = {
      {"GET /json/ HTTP/1.1", "", "DevTools discovery unavailable.\n"},
      {"GET /json?x=1 HTTP/1.1", "", "DevTools discovery unavailable.\n"},
      {"GET /json/version HTTP/1.1", "", "DevTools discovery unavailable.\n"},
      {"GET / HTTP/1.1", "", "No such path.\n"},
      {"POST /json HTTP/1.1", "", "No such path.\n"},
      {"GET /JSON HTTP/1.1", "", "No such path.\n"},
      {"GET /ixo-agentx HTTP/1.1", "",
       "WebSocket upgrade required: send Upgrade: websocket and Sec-WebSocket-Key.\n"},
      {"GET /devtools/ HTTP/1.1", "Upgrade: websocket\r\n", "No such WebSocket path.\n"},
      {"GET /other HTTP/1.1", "Upgrade: websocket\r\n", "No such WebSocket path.\n"},
      // No framework: the DevTools upgrade answers 503.
      {"GET /devtools/page/ABC HTTP/1.1",
       "Upgrade: websocket\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n", "No DevTools.\n"},
  };
  for (const Case& c : cases) {
    PipeClient client(pipe_);
    ASSERT_TRUE(client.ok());
    client.Send(c.request_line + "\r\n" + TokenLine() + c.extra + "\r\n");
    EXPECT_EQ(Body(client.ReadAll()), c.body) << c.request_line;
  }
  // Every admitted connection was closed with the delegate.
  std::unique_lock<std::mutex> lock(delegate_.mutex);
  ASSERT_TRUE(delegate_.changed.wait_for(lock, std::chrono::seconds(5), [&] {
    return delegate_.closed_ids.size() == std::size(cases);
  }));
}

TEST_F(IxoControlServerTest, SlowOrOverlongHeadsAreDroppedWithoutAnAnswer) {
  StartServer(/*head_timeout_ms=*/300);
  {
    PipeClient silent(pipe_);
    ASSERT_TRUE(silent.ok());
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(silent.ReadAll(), "");
    EXPECT_GE(GetTickCount64() - start, 250u);
  }
  {
    PipeClient dribble(pipe_);
    ASSERT_TRUE(dribble.ok());
    dribble.Send("GET /json HTTP/1.1\r\n" + TokenLine());
    EXPECT_EQ(dribble.ReadAll(), "");
  }
  {
    PipeClient flood(pipe_);
    ASSERT_TRUE(flood.ok());
    const std::string chunk(65536, 'a');
    for (int i = 0; i < 17; ++i) {
      if (!flood.Send(chunk)) break;
    }
    EXPECT_EQ(flood.ReadAll(), "");
  }
  std::lock_guard<std::mutex> lock(delegate_.mutex);
  EXPECT_TRUE(delegate_.admitted_ids.empty());
}

TEST_F(IxoControlServerTest, SeventeenthConcurrentConnectionIsAnswered429) {
  StartServer();
  std::vector<std::unique_ptr<PipeClient>> open;
  for (int i = 0; i < kControlConnectionLimit; ++i) {
    open.push_back(std::make_unique<PipeClient>(pipe_));
    ASSERT_TRUE(open.back()->ok());
  }
  for (int i = 0; i < 200 && server_->active_connections_for_testing() < 16; ++i) Sleep(10);
  {
    PipeClient extra(pipe_);
    ASSERT_TRUE(extra.ok());
    const std::string reply = extra.ReadAll();
    EXPECT_EQ(Status(reply), "HTTP/1.1 429 Too Many Requests");
    EXPECT_EQ(Body(reply), "Too many concurrent connections to Ixo.\n");
  }
  open.pop_back();
  for (int i = 0; i < 200 && server_->active_connections_for_testing() > 15; ++i) Sleep(10);
  EXPECT_EQ(Body(Request(TokenLine(), "/x")), "No such path.\n");
}

TEST_F(IxoControlServerTest, ClientsThatNeverReadTheirAnswerFreeTheirSlots) {
  StartServer(10000, /*flush_timeout_ms=*/400);
  // Each sends a request and never reads: its answer sits in the pipe.
  std::vector<std::unique_ptr<PipeClient>> silent;
  for (int i = 0; i <= kControlConnectionLimit; ++i) {
    silent.push_back(std::make_unique<PipeClient>(pipe_));
    ASSERT_TRUE(silent.back()->ok());
    ASSERT_TRUE(silent.back()->Send("GET /json HTTP/1.1\r\nX-Ixo-Token: wrong\r\n\r\n"));
  }
  for (int i = 0; i < 300 && server_->active_connections_for_testing() > 0; ++i) Sleep(10);
  EXPECT_EQ(server_->active_connections_for_testing(), 0);
  // An agent with the token is served while they are all still open.
  EXPECT_EQ(Body(Request(TokenLine(), "/x")), "No such path.\n");
}

TEST_F(IxoControlServerTest, AgentChannelProtocolTwoRepliesAndPipelinedCall) {
  StartServer();
  delegate_.capability = std::string(64, 'f');
  PipeClient client(pipe_);
  ASSERT_TRUE(client.ok());
  // The first call rides behind the upgrade request.
  client.Send("GET /ixo-agent HTTP/1.1\r\n" + UpgradeLines() + "x-ixo-protocol:  2 \r\n\r\n" +
              MaskedText(R"({"id":7,"type":"echo","payload":{"text":"hi"}})"));
  const std::string head = client.ReadHead();
  EXPECT_EQ(head.rfind("HTTP/1.1 101 Switching Protocols\r\n", 0), 0u);
  EXPECT_NE(head.find("X-Ixo-Protocol: 2\r\n"), std::string::npos);
  EXPECT_NE(head.find("X-Ixo-Agent-Capability: " + delegate_.capability), std::string::npos);
  struct Case {
    std::string message;
    std::string reply;
  } cases[] = {
      {R"({"id":7,"type":"echo","payload":{"text":"hi"}})",
       R"({"id":7,"ok":true,"result":{"echo":"hi","verb":"echo"}})"},
      {R"({"id":"7","type":"fail"})", R"({"error":{"code":"invalid_payload"},"ok":false})"},
      {R"({"id":7.5,"type":"x"})", R"({"ok":true,"result":{"verb":"x"}})"},
      {"[1]", R"({"error":{"code":"invalid_payload","message":"bad json"},"ok":false})"},
      {R"({"id":3})",
       R"({"error":{"code":"invalid_payload","message":"missing type"},"id":3,"ok":false})"},
  };
  bool first = true;
  for (const Case& c : cases) {
    if (!first) client.Send(MaskedText(c.message));
    first = false;
    int32_t opcode = 0;
    std::string payload;
    ASSERT_TRUE(client.ReadFrame(&opcode, &payload)) << c.message;
    EXPECT_EQ(opcode, kWsText);
    EXPECT_EQ(payload, c.reply) << c.message;
  }
  // A ping is answered; a close with 1000 and a reason is echoed with the status only.
  client.Send(MaskedText("pp", kWsPing));
  int32_t opcode = 0;
  std::string payload;
  ASSERT_TRUE(client.ReadFrame(&opcode, &payload));
  EXPECT_EQ(opcode, kWsPong);
  EXPECT_EQ(payload, "pp");
  client.Send(MaskedText(std::string("\x03\xE8") + "bye", kWsClose));
  ASSERT_TRUE(client.ReadFrame(&opcode, &payload));
  EXPECT_EQ(opcode, kWsClose);
  EXPECT_EQ(payload, "\x03\xE8");
  EXPECT_FALSE(client.ReadFrame(&opcode, &payload));
  std::lock_guard<std::mutex> lock(delegate_.mutex);
  EXPECT_EQ(delegate_.protocols, std::vector<int32_t>{2});
}

TEST_F(IxoControlServerTest, AgentChannelProtocolOneWrapsTextAndRefusesBadFraming) {
  StartServer();
  PipeClient client(pipe_);
  ASSERT_TRUE(client.ok());
  client.Send("GET /ixo-agent?x=1 HTTP/1.1\r\n" + UpgradeLines() + "x-ixo-protocol: 02\r\n\r\n");
  EXPECT_EQ(client.ReadHead().find("X-Ixo-Protocol"), std::string::npos);
  // Unmasked client frames are served as well.
  client.Send(EncodeWebSocketFrame(kWsText, R"({"id":1,"type":"echo","payloadJson":"{\"text\":\"a\"}"})"));
  int32_t opcode = 0;
  std::string payload;
  ASSERT_TRUE(client.ReadFrame(&opcode, &payload));
  EXPECT_EQ(payload, R"({"id":1,"responseJson":"{\"ok\":true}"})");
  client.Send(MaskedText("x", kWsContinuation));
  ASSERT_TRUE(client.ReadFrame(&opcode, &payload));
  EXPECT_EQ(opcode, kWsClose);
  EXPECT_EQ(payload, "\x03\xEA");
}

TEST_F(IxoControlServerTest, EventsQueuedBeforeAnOverflowAreWrittenBeforeTheClose) {
  StartServer();
  PipeClient client(pipe_);
  ASSERT_TRUE(client.ok());
  client.Send("GET /ixo-agent HTTP/1.1\r\n" + UpgradeLines() + "\r\n" +
              MaskedText(R"({"id":1,"type":"slow"})"));
  client.ReadHead();
  {
    std::unique_lock<std::mutex> lock(delegate_.mutex);
    delegate_.hold_commands = true;
    ASSERT_TRUE(delegate_.changed.wait_for(lock, std::chrono::seconds(5),
                                           [&] { return delegate_.commands_started == 1; }));
  }
  // While the call runs: one event fits, the next would overflow the queue.
  server_->PushEvent("agentSpace.userMessage", R"({"n":1})");
  server_->PushEvent("agentSpace.userMessage", std::string(kAgentQueueLimit, ' '));
  {
    std::lock_guard<std::mutex> lock(delegate_.mutex);
    delegate_.hold_commands = false;
  }
  delegate_.changed.notify_all();
  int32_t opcode = 0;
  std::string payload;
  ASSERT_TRUE(client.ReadFrame(&opcode, &payload));
  EXPECT_EQ(payload, R"({"id":1,"responseJson":"{\"ok\":true}"})");
  ASSERT_TRUE(client.ReadFrame(&opcode, &payload));
  EXPECT_EQ(payload, R"({"event":"agentSpace.userMessage","payloadJson":"{\"n\":1}"})");
  ASSERT_TRUE(client.ReadFrame(&opcode, &payload));
  EXPECT_EQ(opcode, kWsClose);
  EXPECT_EQ(payload, "\x03\xE9");
}

TEST_F(IxoControlServerTest, EventRecipientsChooseTheChannels) {
  StartServer();
  PipeClient one(pipe_);
  PipeClient two(pipe_);
  ASSERT_TRUE(one.ok() && two.ok());
  one.Send("GET /ixo-agent HTTP/1.1\r\n" + UpgradeLines() + "\r\n");
  one.ReadHead();
  two.Send("GET /ixo-agent HTTP/1.1\r\n" + UpgradeLines() + "x-ixo-protocol: 2\r\n\r\n");
  two.ReadHead();
  {
    std::unique_lock<std::mutex> lock(delegate_.mutex);
    ASSERT_TRUE(delegate_.changed.wait_for(lock, std::chrono::seconds(5), [&] {
      return delegate_.protocols.size() == 2;
    }) || delegate_.protocols.size() == 2);
    delegate_.recipients = std::set<uint64_t>{};
  }
  server_->PushEvent("e", R"({"a":1})");  // nobody
  {
    std::lock_guard<std::mutex> lock(delegate_.mutex);
    delegate_.recipients.reset();
  }
  server_->PushEvent("e", R"({"a":2})");  // everybody, each in its protocol
  int32_t opcode = 0;
  std::string payload;
  ASSERT_TRUE(one.ReadFrame(&opcode, &payload));
  EXPECT_EQ(payload, R"({"event":"e","payloadJson":"{\"a\":2}"})");
  ASSERT_TRUE(two.ReadFrame(&opcode, &payload));
  EXPECT_EQ(payload, R"({"event":"e","payload":{"a":2}})");
}

TEST_F(IxoControlServerTest, SeveringCutsAdmittedConnectionsAndStopJoinsEverything) {
  StartServer();
  PipeClient channel(pipe_);
  ASSERT_TRUE(channel.ok());
  channel.Send("GET /ixo-agent HTTP/1.1\r\n" + UpgradeLines() + "\r\n");
  channel.ReadHead();
  PipeClient idle(pipe_);  // still reading its head
  ASSERT_TRUE(idle.ok());
  for (int i = 0; i < 200 && server_->active_connections_for_testing() < 2; ++i) Sleep(10);
  server_->SeverAgentConnections();
  int32_t opcode = 0;
  std::string payload;
  EXPECT_FALSE(channel.ReadFrame(&opcode, &payload));
  {
    std::unique_lock<std::mutex> lock(delegate_.mutex);
    ASSERT_TRUE(delegate_.changed.wait_for(lock, std::chrono::seconds(5),
                                           [&] { return delegate_.closed_ids.size() == 1; }));
  }
  // Stop returns with the idle connection ended and no thread left.
  server_->Stop();
  EXPECT_EQ(server_->active_connections_for_testing(), 0);
  EXPECT_EQ(idle.ReadAll(), "");
}

// A call still being answered when the server stops gets its reply and the
// channel's close; other connections are cut at once.
TEST_F(IxoControlServerTest, StopLetsAnAnsweredCallReachItsAgentBeforeTheClose) {
  // The stop waits for the channel as long as the test needs to let the call go.
  StartServer(10000, 5000, 120000);
  PipeClient channel(pipe_);
  ASSERT_TRUE(channel.ok());
  {
    std::lock_guard<std::mutex> lock(delegate_.mutex);
    delegate_.hold_commands = true;
  }
  channel.Send("GET /ixo-agent HTTP/1.1\r\n" + UpgradeLines() + "x-ixo-protocol: 2\r\n\r\n" +
               MaskedText(R"({"id":1,"type":"echo"})"));
  channel.ReadHead();
  {
    std::unique_lock<std::mutex> lock(delegate_.mutex);
    ASSERT_TRUE(delegate_.changed.wait_for(lock, std::chrono::seconds(30),
                                           [&] { return delegate_.commands_started == 1; }));
  }
  PipeClient idle(pipe_);  // still sending its head
  ASSERT_TRUE(idle.ok());
  for (int i = 0; i < 3000 && server_->active_connections_for_testing() < 2; ++i) Sleep(10);
  ASSERT_EQ(server_->active_connections_for_testing(), 2);
  std::thread stopping([&] { server_->Stop(); });
  // The idle connection ending shows the stop has cut what it cuts at once.
  EXPECT_EQ(idle.ReadAll(), "");
  {
    std::lock_guard<std::mutex> lock(delegate_.mutex);
    delegate_.hold_commands = false;
  }
  delegate_.changed.notify_all();
  int32_t opcode = 0;
  std::string payload;
  ASSERT_TRUE(channel.ReadFrame(&opcode, &payload)) << "the reply was dropped";
  EXPECT_EQ(opcode, kWsText);
  EXPECT_EQ(payload, R"({"id":1,"ok":true,"result":{"verb":"echo"}})");
  ASSERT_TRUE(channel.ReadFrame(&opcode, &payload));
  EXPECT_EQ(opcode, kWsClose);
  EXPECT_EQ(payload, "\x03\xE9");  // 1001, going away
  stopping.join();
  EXPECT_EQ(server_->active_connections_for_testing(), 0);
}

TEST(IxoControlServerTextTest, TokenComparisonAndTargetIds) {
  const std::string token(64, 'a');
  EXPECT_TRUE(TokenMatches(token, std::string(64, 'A')));
  EXPECT_FALSE(TokenMatches(token, std::string(63, 'a')));
  EXPECT_FALSE(TokenMatches(token, std::string(65, 'a')));
  EXPECT_FALSE(TokenMatches(token, ""));
  struct Case {
    const char* path;
    const char* id;
  } cases[] = {{"/devtools/page/ABC", "ABC"}, {"/devtools/browser/xyz", ""},
               {"/devtools/page", ""},         {"/devtools/page/a/b", "a/b"}};
  for (const Case& c : cases) EXPECT_EQ(DevToolsTargetIdOfPath(c.path), c.id) << c.path;
  EXPECT_FALSE(WellFormedCapability(std::string(31, 'a')));
  EXPECT_FALSE(WellFormedCapability(std::string(129, 'a')));
  EXPECT_FALSE(WellFormedCapability(std::string(40, 'a') + "."));
  EXPECT_TRUE(WellFormedCapability(std::string(32, 'a') + "_-"));
}

TEST(IxoControlServerTextTest, SecurityDescriptorTextsConvert) {
  EXPECT_STREQ(kControlPipeSddl, L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;GA;;;OW)S:(ML;;NW;;;ME)");
  EXPECT_STREQ(kControlPointerFileSddl, L"D:P(A;;GA;;;SY)(A;;GA;;;OW)");
  for (const wchar_t* sddl : {kControlPipeSddl, kControlPointerFileSddl}) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    EXPECT_TRUE(present);
    ACL_SIZE_INFORMATION info{};
    ASSERT_TRUE(GetAclInformation(dacl, &info, sizeof(info), AclSizeInformation));
    EXPECT_EQ(info.AceCount, sddl == kControlPipeSddl ? 3u : 2u);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
    LocalFree(descriptor);
  }
}

TEST(IxoControlServerTextTest, TargetListKeepsOnlyVisibleTargetsInOrder) {
  RecordingDelegate delegate;
  const std::string document =
      R"([{"id":"visible-1","type":"page"},{"id":"hidden","type":"page"},)"
      R"({"type":"page","title":"visible"},{"id":"visible-2","type":"page","url":"u"},"x",)"
      R"({"id":"visible-3","type":7}])";
  // A target without a text type is still judged by its id.
  EXPECT_EQ(FilterTargetList(document, &delegate, 1),
            R"([{"id":"visible-1","type":"page"},{"id":"visible-2","type":"page","url":"u"},)"
            R"({"id":"visible-3","type":7}])");
  EXPECT_EQ(FilterTargetList(document, nullptr, 1), "[]");
  EXPECT_FALSE(FilterTargetList("{}", &delegate, 1));
}

TEST_F(IxoControlServerTest, BrowserSessionsOfOrdinaryConnectionsKeepToTheMethodList) {
  StartServer();
  RecordingDelegate& delegate = delegate_;
  IxoControlServer& server = *server_;
  struct Case {
    const char* message;
    bool browser_wide;
    bool refused;
  } cases[] = {
      {R"({"id":1,"method":"Target.getTargets"})", true, false},
      {R"({"id":2,"method":"Storage.getCookies"})", true, true},
      {R"({"id":3,"method":"Target.createBrowserContext"})", true, true},
      {R"({"id":4,"method":"Target.createTarget","params":{}})", true, true},
      {R"({"id":5,"method":"Target.sendMessageToTarget","params":{"message":"{\"id\":1,\"method\":\"Target.createTarget\"}"}})",
       true, true},
      {R"({"id":6,"method":"Target.sendMessageToTarget","params":{"message":"{\"id\":1,\"method\":\"Storage.clearDataForOrigin\"}"}})",
       true, true},
      {R"({"id":7,"method":"Target.sendMessageToTarget","params":{"message":"{\"id\":1,\"method\":\"Runtime.evaluate\"}"}})",
       true, false},
      {R"({"id":8,"method":"Runtime.evaluate","sessionId":"S"})", true, false},
      {R"({"id":9,"method":"Browser.setDownloadBehavior","sessionId":"S"})", true, true},
      // The endpoint answers the browser-wide call itself; nothing reaches downloads.
      {R"({"id":13,"method":"Browser.setDownloadBehavior","params":{"behavior":"allowAndName","downloadPath":"C:\\x"}})",
       true, true},
      // Target methods on ids outside the connection's visible set.
      {R"({"id":14,"method":"Target.attachToTarget","params":{"targetId":"hidden","flatten":true}})",
       true, true},
      {R"({"id":15,"method":"Target.attachToTarget","params":{"targetId":"visible-1"}})", true,
       false},
      {R"({"id":16,"method":"Target.activateTarget","params":{"targetId":"hidden"}})", true, true},
      {R"({"id":17,"method":"Target.closeTarget","params":{"targetId":"hidden"}})", true, true},
      {R"({"id":18,"method":"Target.getTargetInfo","params":{"targetId":"hidden"}})", true, true},
      {R"({"id":19,"method":"Target.sendMessageToTarget","params":{"targetId":"hidden","message":"{\"id\":1,\"method\":\"Runtime.evaluate\"}"}})",
       true, true},
      // The method is read from the parsed message, however it is spelled.
      {R"({"id":20,"method":"Target.create\u0054arget"})", false, true},
      {R"({"id":21,"method":"Target.create\u0054arget"})", true, true},
      {R"({"id":22,"method":"Target.sendMessageToTarget","params":{"message":"{\"id\":1,\"method\":\"Target.create\\u0054arget\"}"}})",
       true, true},
      // Not a command at all.
      {R"(not json)", false, true},
      {R"([1,2])", true, true},
      // Only the page sessions the engine announced on this socket are pages:
      // an empty or unknown id would reach the browser's own session.
      {R"({"id":30,"method":"Fetch.enable","sessionId":""})", true, true},
      {R"({"id":31,"method":"Security.setIgnoreCertificateErrors","params":{"ignore":true},"sessionId":""})",
       true, true},
      {R"({"id":32,"method":"Runtime.evaluate","sessionId":""})", true, true},
      {R"({"id":33,"method":"Runtime.evaluate","sessionId":"T"})", true, true},
      {R"({"id":34,"method":"Runtime.evaluate","sessionId":"browser-session"})", true, true},
      {R"({"id":35,"method":"Runtime.evaluate","sessionId":"detached"})", true, true},
      {R"({"id":36,"method":"Runtime.evaluate","sessionId":null})", true, true},
      {R"({"id":37,"method":"Runtime.evaluate","sessionId":7})", true, true},
      {R"({"id":38,"method":"Fetch.enable","sessionId":"S"})", true, false},
      // The cookie jar is the user's too, through any socket or session.
      {R"({"id":40,"method":"Network.getAllCookies","sessionId":"S"})", true, true},
      {R"({"id":41,"method":"Network.getCookies","params":{"urls":["https://mail.test/"]},"sessionId":"S"})",
       true, true},
      {R"({"id":42,"method":"Network.setCookie","params":{"name":"a","value":"b","url":"https://mail.test/"},"sessionId":"S"})",
       true, true},
      {R"({"id":43,"method":"Network.setCookies","params":{"cookies":[]},"sessionId":"S"})", true,
       true},
      {R"({"id":44,"method":"Network.deleteCookies","params":{"name":"a"},"sessionId":"S"})", true,
       true},
      {R"({"id":45,"method":"Network.clearBrowserCookies","sessionId":"S"})", true, true},
      {R"({"id":46,"method":"Storage.getCookies"})", true, true},
      {R"({"id":47,"method":"Target.sendMessageToTarget","params":{"message":"{\"id\":1,\"method\":\"Network.getAllCookies\"}"}})",
       true, true},
      {R"({"id":48,"method":"Network.getAllCookies"})", false, true},
      {R"({"id":49,"method":"Network.getCookies"})", false, true},
      {R"({"id":50,"method":"Network.setCookie","params":{"name":"a","value":"b"}})", false, true},
      {R"({"id":51,"method":"Network.deleteCookies","params":{"name":"a"}})", false, true},
      {R"({"id":52,"method":"Network.clearBrowserCookies"})", false, true},
      {R"({"id":53,"method":"Storage.setCookies","params":{"cookies":[]}})", false, true},
      {R"({"id":54,"method":"Storage.clearCookies"})", false, true},
      {R"({"id":10,"method":"Storage.getCookies"})", false, true},
      {R"({"id":55,"method":"Network.enable","sessionId":"S"})", true, false},
      // A page socket passes the rest but the refused createTarget.
      {R"({"id":56,"method":"Network.enable"})", false, false},
      {R"({"id":11,"method":"Runtime.evaluate","params":{"expression":"Target.createTarget"}})",
       false, false},
      {R"({"id":12,"method":"Target.createTarget"})", false, true},
  };
  // The engine announced "S" on this socket, and a session it then ended.
  DevToolsSocketSessions sessions;
  sessions.Note(R"({"method":"Target.attachedToTarget","params":{"sessionId":"S",)"
                R"("targetInfo":{"targetId":"visible-1","type":"page"}}})");
  sessions.Note(R"({"method":"Target.attachedToTarget","params":{"sessionId":"detached",)"
                R"("targetInfo":{"targetId":"visible-2","type":"page"}}})");
  sessions.Note(R"({"method":"Target.detachedFromTarget","params":{"sessionId":"detached"}})");
  sessions.Note(R"({"method":"Target.attachedToTarget","params":{"sessionId":"browser-session",)"
                R"("targetInfo":{"targetId":"b","type":"browser"}}})");
  for (const Case& c : cases) {
    std::string reply;
    EXPECT_EQ(server.InterceptDevToolsCommand(c.message, 1, c.browser_wide, sessions, &reply),
              c.refused)
        << c.message;
  }
  std::string reply;
  ASSERT_TRUE(server.InterceptDevToolsCommand(
      R"({"id":7,"method":"Target.createTarget","sessionId":"abc"})", 1, false, sessions, &reply));
  EXPECT_EQ(reply, R"({"error":{"code":-32000,"message":"Not allowed in this session"},"id":7,"sessionId":"abc"})");
  ASSERT_TRUE(server.InterceptDevToolsCommand(
      R"({"id":5,"method":"Browser.setDownloadBehavior","params":{"behavior":"deny"}})", 1, true,
      sessions, &reply));
  EXPECT_EQ(reply, R"({"id":5,"result":{}})");
  // What is passed on is the message as parsed, not the bytes as sent.
  std::string forward;
  EXPECT_FALSE(server.InterceptDevToolsCommand(
      R"({"id":3, "method":"Runtime.evaluate","params":{"expression":"1","expression":"2"}})", 1,
      false, sessions, &reply, &forward));
  std::optional<base::DictValue> passed = ParseJsonDict(forward, 0, 20);
  ASSERT_TRUE(passed) << forward;
  const std::string* expression = passed->FindStringByDottedPath("params.expression");
  ASSERT_TRUE(expression);
  EXPECT_EQ(forward.find(*expression == "1" ? "\"2\"" : "\"1\""), std::string::npos) << forward;
  delegate.create_allowed = true;
  EXPECT_FALSE(server.InterceptDevToolsCommand(R"({"id":1,"method":"Target.createTarget"})", 1,
                                               true, sessions, &reply));
}

// A session opened by an attach call is the socket's once the engine answers
// that call with it, on the session the call went to.
TEST_F(IxoControlServerTest, AnAttachAnswerAnnouncesItsSessionToTheSocket) {
  StartServer();
  IxoControlServer& server = *server_;
  DevToolsSocketSessions sessions;
  std::string reply;
  const char* evaluate = R"({"id":2,"method":"Runtime.evaluate","sessionId":"P1"})";
  ASSERT_FALSE(server.InterceptDevToolsCommand(
      R"({"id":9,"method":"Target.attachToTarget","params":{"targetId":"visible-1","flatten":true}})",
      1, true, sessions, &reply));
  // Another call's answer, or the same id's answer on another session, opens nothing.
  sessions.Note(R"({"id":8,"result":{"sessionId":"P1"}})");
  sessions.Note(R"({"id":9,"result":{"sessionId":"P1"},"sessionId":"X"})");
  EXPECT_TRUE(server.InterceptDevToolsCommand(evaluate, 1, true, sessions, &reply));
  sessions.Note(R"({"id":9,"result":{"sessionId":"P1"}})");
  EXPECT_FALSE(server.InterceptDevToolsCommand(evaluate, 1, true, sessions, &reply)) << reply;
  // Answered once: the same id again later is some other call's.
  sessions.Note(R"({"method":"Target.detachedFromTarget","params":{"sessionId":"P1"}})");
  sessions.Note(R"({"id":9,"result":{"sessionId":"P1"}})");
  EXPECT_TRUE(server.InterceptDevToolsCommand(evaluate, 1, true, sessions, &reply));
  EXPECT_EQ(reply, R"({"error":{"code":-32000,"message":"Not allowed in this session"},"id":2,"sessionId":"P1"})");
}

TEST(IxoControlServerTextTest, DiscoveryAddressesLeadBackToTheEndpoint) {
  EXPECT_EQ(*PointVersionAtEndpoint(
                R"({"Browser":"B/1","webSocketDebuggerUrl":"ws://127.0.0.1:9222/devtools/browser/ab-12"})",
                "127.0.0.1:4100"),
            R"({"Browser":"B/1","webSocketDebuggerUrl":"ws://127.0.0.1:4100/devtools/browser/ab-12"})");
  EXPECT_EQ(*PointVersionAtEndpoint(R"({"webSocketDebuggerUrl":"ws://x:1/odd"})", "h:2"),
            R"({"webSocketDebuggerUrl":"ws://h:2/devtools/browser"})");
  EXPECT_FALSE(PointVersionAtEndpoint("[]", "h:2"));
  EXPECT_EQ(*PointTargetsAtEndpoint(
                R"([{"id":"T1","type":"page","devtoolsFrontendUrl":"/devtools/inspector.html?ws=127.0.0.1:9222/devtools/page/T1","webSocketDebuggerUrl":"ws://127.0.0.1:9222/devtools/page/T1"},)"
                R"({"id":"T2","type":"page"}])",
                "localhost:7"),
            R"([{"id":"T1","type":"page","webSocketDebuggerUrl":"ws://localhost:7/devtools/page/T1"},)"
            R"({"id":"T2","type":"page"}])");
  // Without a text id no endpoint address can be made: the target is left out.
  EXPECT_EQ(*PointTargetsAtEndpoint(
                R"([{"type":"page","webSocketDebuggerUrl":"ws://127.0.0.1:9222/devtools/page/X"},)"
                R"({"id":5,"webSocketDebuggerUrl":"ws://127.0.0.1:9222/devtools/page/5"},7,)"
                R"({"id":"T3","webSocketDebuggerUrl":{"url":"ws://127.0.0.1:9222/devtools/page/T3"}}])",
                "localhost:7"),
            R"([{"id":"T3","webSocketDebuggerUrl":"ws://localhost:7/devtools/page/T3"}])");
  struct Case {
    std::optional<std::string> sent;
    const char* host;
  } cases[] = {
      {std::nullopt, "127.0.0.1"},
      {"", "127.0.0.1"},
      {"127.0.0.1:4100", "127.0.0.1:4100"},
      {"[::1]:80", "[::1]:80"},
      {"evil.test/x?", "127.0.0.1"},
      {"a b", "127.0.0.1"},
  };
  for (const Case& c : cases) EXPECT_EQ(EndpointHost(c.sent), c.host) << c.sent.value_or("-");
}

}  // namespace
}  // namespace ixo_client
