// The local control endpoint: a named pipe of this user's session, found
// through the pointer file "CDPAgentSocket" that also holds the access token.
// One listener thread and one thread per connection; the coordinator owns the
// server and starts it on the UI thread. A failed start leaves it idle for good.
#pragma once

#include "ixo_windows.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ixo_control_server_delegate.h"
#include "ixo_framework.h"
#include "ixo_pipe_stream.h"

namespace ixo_client {

// Full access for Local System, Administrators and the user; medium integrity.
inline constexpr wchar_t kControlPipeSddl[] =
    L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;GA;;;OW)S:(ML;;NW;;;ME)";
// Full access for Local System and the user only.
inline constexpr wchar_t kControlPointerFileSddl[] = L"D:P(A;;GA;;;SY)(A;;GA;;;OW)";
inline constexpr int32_t kControlConnectionLimit = 16;
inline constexpr uint64_t kAgentQueueLimit = 16777216;
inline constexpr DWORD kControlFlushTimeoutMs = 5000;
// Longer than a flush and a request head together: a thread still running
// after it is stuck, and Stop no longer waits for it.
inline constexpr DWORD kControlStopWaitMs = 20000;
// How long Stop lets agent channels send what they were answering and close.
inline constexpr DWORD kControlStopCloseMs = 2000;

// n random bytes as 2n lower-case hexadecimal digits; false leaves `out` as it was.
[[nodiscard]] bool RandomHex(size_t n, std::string* out);
// The comparison takes the same time wherever the values differ.
bool TokenMatches(std::string_view token, std::string_view sent);
// The DevTools target id of an upgrade path under "/devtools/"; empty asks
// for the browser-wide session.
std::string DevToolsTargetIdOfPath(std::string_view path);
// Kept only with 32 to 128 letters, digits, "_" or "-".
std::optional<std::string> WellFormedCapability(const std::optional<std::string>& value);
// The engine's target list reduced to what the connection may see; absent
// when the document is no JSON array.
std::optional<std::string> FilterTargetList(std::string_view document,
                                            IxoControlServerDelegate* delegate, uint64_t connection);
// The Host a client reached the endpoint by, when it is a plain host[:port].
std::string EndpointHost(const std::optional<std::string>& sent);
// Discovery documents whose WebSocket addresses name the endpoint at `host`;
// absent when the document is malformed.
std::optional<std::string> PointVersionAtEndpoint(std::string_view document,
                                                  const std::string& host);
std::optional<std::string> PointTargetsAtEndpoint(std::string_view document,
                                                  const std::string& host);
// Methods a browser-wide DevTools session of an ordinary connection may call.
bool BrowserSessionMethodAllowed(std::string_view method);

// What one proxied DevTools socket has learnt from the engine: the page
// sessions it announced to this socket, and the attach calls still waiting
// for the session they open. Connection thread only.
struct DevToolsSocketSessions {
  std::set<std::string> announced;
  std::set<std::string> attach_calls;  // the calls' ids as JSON text
  // Takes note of an engine message before it goes to the client.
  void Note(std::string_view message);
};

class IxoControlServer {
 public:
  struct Options {
    uint64_t head_timeout_ms = kControlHeadTimeoutMs;
    // How long a finished connection waits for its client to read the rest.
    DWORD flush_timeout_ms = kControlFlushTimeoutMs;
    // How long Stop waits for the connection threads, all together.
    DWORD stop_wait_ms = kControlStopWaitMs;
    // Of that, how long agent channels have to close on their own.
    DWORD stop_close_ms = kControlStopCloseMs;
  };

  IxoControlServer();
  explicit IxoControlServer(const Options& options);
  IxoControlServer(const IxoControlServer&) = delete;
  IxoControlServer& operator=(const IxoControlServer&) = delete;
  // Stops first, then deletes the pointer file.
  ~IxoControlServer();

  // Only the first call has any effect. `delegate`, `policy` and `framework`
  // are not owned and must outlive Stop.
  void Start(const std::wstring& user_data_dir, IxoControlServerDelegate* delegate,
             ixo_framework::IxoFramework* framework, IxoDevToolsAccessPolicy* policy = nullptr);
  // Cancels the pending connect, severs every connection and joins every
  // thread, waiting at most `stop_wait_ms` for the connection threads (one
  // still running then is logged and left); afterwards nothing calls the
  // delegate or the framework but such a thread.
  void Stop() noexcept;

  void PushEvent(const std::string& name, const std::string& payload_text);
  // An empty set sends nothing; the delegate is not asked.
  void PushEventTo(const std::string& name, const std::string& payload_text,
                   const std::set<uint64_t>& connections);
  // Cuts every admitted connection.
  void SeverAgentConnections();

  const std::wstring& pipe_name() const { return pipe_name_; }
  const std::string& token_for_testing() const { return token_; }
  int32_t active_connections_for_testing() const { return active_connections_.load(); }

  // Inside the endpoint; public for the thread routines and tests.
  struct AgentChannelConnection;
  // True with `reply` when the endpoint answers the message itself; false
  // with `forward` (when given), the message to send the engine instead.
  // `sessions` is the socket's own; a message for any session it does not
  // hold is refused on a browser-wide socket.
  bool InterceptDevToolsCommand(std::string_view message, uint64_t connection, bool browser_wide,
                                DevToolsSocketSessions& sessions, std::string* reply,
                                std::string* forward = nullptr);

 private:
  struct ConnectionStart;
  static DWORD WINAPI ListenThread(void* self) noexcept;
  static DWORD WINAPI ConnectionThread(void* start) noexcept;
  void ListenLoop();
  bool WritePointerFile();
  void HandleConnection(HANDLE pipe);
  void ServeDevToolsDiscovery(PipeStream& stream, const std::string& path, uint64_t connection,
                              const std::string& host);
  void ServeDevToolsSession(PipeStream& stream, const std::string& head,
                            const std::string& target_id, uint64_t connection,
                            const std::string& capability);
  void ServeAgentChannel(PipeStream& stream, const std::string& head, uint64_t connection,
                         const std::string& capability);
  void RemoveAgentConnection(const std::shared_ptr<AgentChannelConnection>& channel);
  // Asks every agent channel to close; answers their pipes.
  std::vector<HANDLE> CloseAgentChannels();
  void BroadcastEvent(const std::string& name, const std::string& payload_text,
                      const std::optional<std::set<uint64_t>>& recipients);
  void ForgetFinishedThreads();

  const Options options_;
  std::wstring user_data_dir_;
  std::wstring pipe_name_;
  std::string token_;
  IxoControlServerDelegate* delegate_ = nullptr;          // Not owned.
  IxoDevToolsAccessPolicy* policy_ = nullptr;       // Not owned.
  ixo_framework::IxoFramework* framework_ = nullptr;  // Not owned.
  HANDLE listener_thread_ = nullptr;
  HANDLE stop_event_ = nullptr;
  bool started_ = false;
  std::atomic<bool> stopping_{false};
  std::atomic<int32_t> active_connections_{0};
  std::atomic<uint64_t> next_connection_id_{1};
  std::vector<std::shared_ptr<AgentChannelConnection>> agent_connections_;
  std::mutex agent_connections_lock_;
  std::vector<HANDLE> live_pipes_;
  std::mutex live_pipes_lock_;
  // Every connection thread and its pipe, for Stop.
  std::vector<HANDLE> connection_threads_;
  std::vector<HANDLE> connection_pipes_;
  std::mutex threads_lock_;
};

}  // namespace ixo_client
