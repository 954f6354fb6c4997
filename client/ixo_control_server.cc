#include "ixo_control_server.h"

#include <bcrypt.h>
#include <sddl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <exception>

#include "ixo_control_http.h"
#include "ixo_logging.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

namespace {

constexpr DWORD kPipeBufferBytes = 32768;
constexpr DWORD kFirstRetryMs = 250;
constexpr DWORD kLongestRetryMs = 5000;
constexpr int kPointerFileAttempts = 20;

// Wine maps the owner-only descriptor to a file without write permission,
// which it then refuses to delete until the read-only attribute is cleared.
void DeletePointerFile(const std::wstring& path) {
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(path.c_str());
}

constexpr char kRefusalText[] =
    "Ixo refused this connection: agent control is off. Turn on \"Allow agents to control Ixo\" "
    "in Settings > Developer.\n";

// A self-relative descriptor from SDDL text, freed with the object.
class SddlDescriptor {
 public:
  explicit SddlDescriptor(const wchar_t* sddl) {
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor_,
                                                              nullptr)) {
      error_ = GetLastError();
      descriptor_ = nullptr;
    }
  }
  SddlDescriptor(const SddlDescriptor&) = delete;
  SddlDescriptor& operator=(const SddlDescriptor&) = delete;
  ~SddlDescriptor() {
    if (descriptor_) LocalFree(descriptor_);
  }
  bool ok() const { return descriptor_ != nullptr; }
  DWORD error() const { return error_; }
  SECURITY_ATTRIBUTES attributes() const {
    SECURITY_ATTRIBUTES sa{};
    sa.nLength = sizeof(sa);
    sa.lpSecurityDescriptor = descriptor_;
    sa.bInheritHandle = FALSE;
    return sa;
  }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  DWORD error_ = 0;
};

void WriteReply(PipeStream& stream, std::string_view status, std::string_view body) {
  // Write errors are ignored: the connection closes either way.
  (void)stream.WriteAll(BuildHttpReply(status, kPlainTextType, body));
}

VOID CALLBACK DisconnectLatePipe(PVOID pipe, BOOLEAN) { DisconnectNamedPipe(pipe); }

// The flush waits for the client to read what is left; a client that never
// reads is cut off at the deadline so it cannot hold its slot.
void BoundedFlush(HANDLE pipe, DWORD timeout_ms) {
  HANDLE timer = nullptr;
  if (!CreateTimerQueueTimer(&timer, nullptr, DisconnectLatePipe, pipe, timeout_ms, 0,
                             WT_EXECUTEONLYONCE)) {
    // No deadline to be had: leave the rest unsent rather than wait unbounded.
    return;
  }
  FlushFileBuffers(pipe);
  // Waits for a callback already running, so it never outlives the handle.
  DeleteTimerQueueTimer(nullptr, timer, INVALID_HANDLE_VALUE);
}

IxoControlClientInfo IdentifyClient(HANDLE pipe, const std::string& head) {
  IxoControlClientInfo info;
  ULONG pid = 0;
  if (!GetNamedPipeClientProcessId(pipe, &pid) || pid == 0) {
    LOG(WARNING) << "[IxoAgent] GetNamedPipeClientProcessId failed: " << GetLastError();
  } else {
    info.pid = pid;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process) {
      wchar_t image[520];
      DWORD size = 520;
      if (QueryFullProcessImageNameW(process, 0, image, &size)) {
        info.image.assign(image, size);
      } else {
        LOG(WARNING) << "[IxoAgent] QueryFullProcessImageName failed for pid " << pid << ": "
                     << GetLastError();
      }
      CloseHandle(process);
    } else {
      LOG(WARNING) << "[IxoAgent] OpenProcess failed for pid " << pid << ": " << GetLastError()
                   << " \xE2\x80\x94 name-only identity";
      HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
      if (snapshot != INVALID_HANDLE_VALUE) {
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof(entry);
        for (BOOL more = Process32FirstW(snapshot, &entry); more;
             more = Process32NextW(snapshot, &entry)) {
          if (entry.th32ProcessID == pid) {
            info.image = L"name:" + std::wstring(entry.szExeFile);
            break;
          }
        }
        CloseHandle(snapshot);
      }
    }
  }
  info.capability = WellFormedCapability(FindHeader(head, "x-ixo-agent-capability"));
  return info;
}

}  // namespace

bool RandomHex(size_t n, std::string* out) {
  std::string bytes(n, '\0');
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data()),
                                      static_cast<ULONG>(n), BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    return false;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(n * 2);
  for (unsigned char b : bytes) {
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 0x0F]);
  }
  *out = std::move(hex);
  return true;
}

bool TokenMatches(std::string_view token, std::string_view sent) {
  unsigned diff = token.size() != sent.size() ? 1u : 0u;
  for (size_t i = 0; i < token.size(); ++i) {
    unsigned char c = i < sent.size() ? static_cast<unsigned char>(sent[i]) : 0;
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    diff |= static_cast<unsigned char>(token[i]) ^ c;
  }
  return diff == 0;
}

std::string DevToolsTargetIdOfPath(std::string_view path) {
  constexpr std::string_view kPrefix = "/devtools/";
  if (path.substr(0, kPrefix.size()) != kPrefix) return {};
  const std::string_view rest = path.substr(kPrefix.size());
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos || rest.substr(0, slash) == "browser") return {};
  return std::string(rest.substr(slash + 1));
}

std::optional<std::string> WellFormedCapability(const std::optional<std::string>& value) {
  if (!value || value->size() < 32 || value->size() > 128) return std::nullopt;
  for (char c : *value) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return std::nullopt;
  }
  return value;
}

IxoControlServer::IxoControlServer() : IxoControlServer(Options{}) {}

IxoControlServer::IxoControlServer(const Options& options) : options_(options) {}

IxoControlServer::~IxoControlServer() {
  Stop();
  if (!user_data_dir_.empty()) DeletePointerFile(user_data_dir_ + L"\\CDPAgentSocket");
}

void IxoControlServer::Start(const std::wstring& user_data_dir, IxoControlServerDelegate* delegate,
                             ixo_framework::IxoFramework* framework,
                             IxoDevToolsAccessPolicy* policy) {
  if (started_) return;
  started_ = true;
  user_data_dir_ = user_data_dir;
  delegate_ = delegate;
  framework_ = framework;
  policy_ = policy;
  std::string suffix;
  if (!RandomHex(32, &token_) || !RandomHex(8, &suffix)) {
    LOG(ERROR) << "[IxoControl] BCryptGenRandom failed; control socket NOT started";
    token_.clear();
    return;
  }
  pipe_name_ = L"\\\\.\\pipe\\ixo-cdp." + std::to_wstring(GetCurrentProcessId()) + L"." +
               Utf8ToWide(suffix);
  stop_event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  listener_thread_ =
      stop_event_ ? CreateThread(nullptr, 0, &IxoControlServer::ListenThread, this, 0, nullptr)
                  : nullptr;
  if (listener_thread_) {
    LOG(INFO) << "[IxoControl] serving " << WideToUtf8(pipe_name_);
  } else {
    LOG(ERROR) << "[IxoControl] listener thread failed err=" << GetLastError();
  }
}

void IxoControlServer::Stop() noexcept {
  if (stopping_.exchange(true)) return;
  if (stop_event_) SetEvent(stop_event_);
  if (listener_thread_) {
    WaitForSingleObject(listener_thread_, INFINITE);
    CloseHandle(listener_thread_);
    listener_thread_ = nullptr;
  }
  // An agent channel closes as it would on its own: a reply the dispatcher
  // has just answered still goes out, then the close frame and the flush.
  // Severing its pipe at once would drop both.
  const std::vector<HANDLE> agent_pipes = CloseAgentChannels();
  std::vector<HANDLE> threads;
  {
    std::lock_guard<std::mutex> lock(threads_lock_);
    for (HANDLE pipe : connection_pipes_) {
      if (std::find(agent_pipes.begin(), agent_pipes.end(), pipe) != agent_pipes.end()) continue;
      CancelIoEx(pipe, nullptr);
      DisconnectNamedPipe(pipe);
    }
    threads.swap(connection_threads_);
  }
  const ULONGLONG started = GetTickCount64();
  const auto wait_until = [&](ULONGLONG deadline) {
    size_t running = 0;
    for (HANDLE thread : threads) {
      const ULONGLONG now = GetTickCount64();
      const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
      if (WaitForSingleObject(thread, left) != WAIT_OBJECT_0) ++running;
    }
    return running;
  };
  if (wait_until(started + std::min(options_.stop_close_ms, options_.stop_wait_ms)) > 0) {
    // A channel whose agent does not read is severed after all.
    std::lock_guard<std::mutex> lock(threads_lock_);
    for (HANDLE pipe : connection_pipes_) {
      CancelIoEx(pipe, nullptr);
      DisconnectNamedPipe(pipe);
    }
  }
  const size_t stuck = wait_until(started + options_.stop_wait_ms);
  for (HANDLE thread : threads) CloseHandle(thread);
  if (stuck > 0) {
    LOG(ERROR) << "[IxoControl] " << stuck << " connection thread(s) still running at stop";
  }
  if (stop_event_) {
    CloseHandle(stop_event_);
    stop_event_ = nullptr;
  }
}

DWORD WINAPI IxoControlServer::ListenThread(void* self) noexcept {
  try {
    static_cast<IxoControlServer*>(self)->ListenLoop();
  } catch (const std::exception& e) {
    LOG(ERROR) << "[IxoControl] listener ended: " << e.what();
  }
  return 0;
}

struct IxoControlServer::ConnectionStart {
  IxoControlServer* server;
  HANDLE pipe;
};

DWORD WINAPI IxoControlServer::ConnectionThread(void* start) noexcept {
  auto* s = static_cast<ConnectionStart*>(start);
  IxoControlServer* server = s->server;
  HANDLE pipe = s->pipe;
  delete s;
  try {
    server->HandleConnection(pipe);
  } catch (const std::exception& e) {
    LOG(ERROR) << "[IxoControl] connection ended: " << e.what();
  }
  server->active_connections_.fetch_sub(1);
  return 0;
}

void IxoControlServer::ForgetFinishedThreads() {
  std::lock_guard<std::mutex> lock(threads_lock_);
  auto done = [](HANDLE thread) {
    if (WaitForSingleObject(thread, 0) != WAIT_OBJECT_0) return false;
    CloseHandle(thread);
    return true;
  };
  connection_threads_.erase(
      std::remove_if(connection_threads_.begin(), connection_threads_.end(), done),
      connection_threads_.end());
}

void IxoControlServer::ListenLoop() {
  SddlDescriptor descriptor(kControlPipeSddl);
  if (!descriptor.ok()) {
    LOG(ERROR) << "[IxoControl] pipe SDDL failed err=" << descriptor.error()
               << "; control socket NOT served";
    return;
  }
  SECURITY_ATTRIBUTES attributes = descriptor.attributes();
  bool first = true;
  DWORD delay = kFirstRetryMs;
  const auto back_off = [&] {
    const bool stop = WaitForSingleObject(stop_event_, delay) == WAIT_OBJECT_0;
    delay = std::min<DWORD>(delay * 2, kLongestRetryMs);
    return stop;
  };
  while (!stopping_.load()) {
    HANDLE pipe = CreateNamedPipeW(
        pipe_name_.c_str(),
        PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
        PIPE_UNLIMITED_INSTANCES, kPipeBufferBytes, kPipeBufferBytes, 0, &attributes);
    if (pipe == INVALID_HANDLE_VALUE) {
      LOG(ERROR) << "[IxoControl] CreateNamedPipe failed err=" << GetLastError() << "; retry in "
                 << delay << " ms";
      if (back_off()) return;
      continue;
    }
    if (first) (void)WritePointerFile();
    ForgetFinishedThreads();

    bool connected = false;
    DWORD error = 0;
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    if (!event) {
      error = GetLastError();
    } else if (ConnectNamedPipe(pipe, &overlapped)) {
      connected = true;
    } else if ((error = GetLastError()) == ERROR_PIPE_CONNECTED) {
      connected = true;
    } else if (error == ERROR_IO_PENDING) {
      HANDLE waits[2] = {event, stop_event_};
      if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
        // Stopping: the pending connect is cancelled before its record goes.
        CancelIoEx(pipe, &overlapped);
        DWORD ignored = 0;
        GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
        CloseHandle(event);
        CloseHandle(pipe);
        return;
      }
      DWORD ignored = 0;
      connected = GetOverlappedResult(pipe, &overlapped, &ignored, FALSE) != FALSE;
      if (!connected) error = GetLastError();
    }
    if (event) CloseHandle(event);

    if (connected) {
      active_connections_.fetch_add(1);
      auto* start = new ConnectionStart{this, pipe};
      std::lock_guard<std::mutex> lock(threads_lock_);
      HANDLE thread = CreateThread(nullptr, 0, &IxoControlServer::ConnectionThread, start,
                                   CREATE_SUSPENDED, nullptr);
      if (thread) {
        connection_threads_.push_back(thread);
        connection_pipes_.push_back(pipe);
        ResumeThread(thread);
      } else {
        delete start;
        active_connections_.fetch_sub(1);
        CloseHandle(pipe);
      }
      first = false;
      delay = kFirstRetryMs;
    } else {
      LOG(ERROR) << "[IxoControl] ConnectNamedPipe failed err=" << error << "; retry in " << delay
                 << " ms";
      CloseHandle(pipe);
      first = false;
      if (back_off()) return;
    }
  }
}

bool IxoControlServer::WritePointerFile() {
  SddlDescriptor descriptor(kControlPointerFileSddl);
  if (!descriptor.ok()) {
    LOG(ERROR) << "[IxoControl] pointer-file SDDL failed err=" << descriptor.error();
    return false;
  }
  SECURITY_ATTRIBUTES attributes = descriptor.attributes();
  const std::wstring path = user_data_dir_ + L"\\CDPAgentSocket";
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD error = 0;
  for (int attempt = 0; attempt < kPointerFileAttempts; ++attempt) {
    DeletePointerFile(path);
    file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) break;
    error = GetLastError();
    Sleep(50);
  }
  if (file == INVALID_HANDLE_VALUE) {
    LOG(ERROR) << "[IxoControl] pointer file create failed err=" << error;
    return false;
  }
  const std::string content = WideToUtf8(pipe_name_) + "\n" + token_ + "\n";
  DWORD written = 0;
  const BOOL wrote =
      WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  error = GetLastError();
  FlushFileBuffers(file);
  CloseHandle(file);
  if (!wrote || written != content.size()) {
    LOG(ERROR) << "[IxoControl] pointer file write failed err=" << error;
    DeletePointerFile(path);
    return false;
  }
  return true;
}

void IxoControlServer::HandleConnection(HANDLE pipe) {
  const uint64_t connection = next_connection_id_.fetch_add(1);
  {
    PipeStream stream(pipe);
    std::string head;
    if (active_connections_.load() > kControlConnectionLimit) {
      WriteReply(stream, "429 Too Many Requests", "Too many concurrent connections to Ixo.\n");
    } else if (stream.ReadRequestHead(&head, options_.head_timeout_ms)) {
      const std::optional<std::string> sent = FindHeader(head, "x-ixo-token");
      std::string capability;
      if (!sent || token_.empty() || !TokenMatches(token_, *sent)) {
        WriteReply(stream, "403 Forbidden", "Missing or invalid X-Ixo-Token.\n");
      } else if (const IxoControlClientInfo client = IdentifyClient(pipe, head);
                 !delegate_ || !delegate_->Admit(connection, client, &capability)) {
        WriteReply(stream, "403 Forbidden", kRefusalText);
      } else {
        {
          std::lock_guard<std::mutex> lock(live_pipes_lock_);
          live_pipes_.push_back(pipe);
        }
        const std::string target = RequestTarget(head);
        const std::string path = NormalizeRequestPath(target);
        if (target.rfind("/ixo-agent", 0) == 0) {
          ServeAgentChannel(stream, head, connection, capability);
        } else if (IsWebSocketUpgrade(head)) {
          if (path.rfind("/devtools/", 0) == 0) {
            ServeDevToolsSession(stream, head, DevToolsTargetIdOfPath(path), connection,
                                 capability);
          } else {
            WriteReply(stream, "404 Not Found", "No such WebSocket path.\n");
          }
        } else if (RequestMethod(head) == "GET" &&
                   (path == "/json" || path == "/json/version" || path == "/json/list")) {
          ServeDevToolsDiscovery(stream, path, connection, EndpointHost(FindHeader(head, "host")));
        } else {
          WriteReply(stream, "404 Not Found", "No such path.\n");
        }
        delegate_->OnConnectionClosed(connection);
        std::lock_guard<std::mutex> lock(live_pipes_lock_);
        live_pipes_.erase(std::remove(live_pipes_.begin(), live_pipes_.end(), pipe),
                          live_pipes_.end());
      }
    }
  }
  // Stop may disconnect the pipe while the flush waits for the client.
  BoundedFlush(pipe, options_.flush_timeout_ms);
  DisconnectNamedPipe(pipe);
  {
    std::lock_guard<std::mutex> lock(threads_lock_);
    connection_pipes_.erase(std::remove(connection_pipes_.begin(), connection_pipes_.end(), pipe),
                            connection_pipes_.end());
  }
  CloseHandle(pipe);
}

void IxoControlServer::SeverAgentConnections() {
  size_t count = 0;
  {
    std::lock_guard<std::mutex> lock(live_pipes_lock_);
    for (HANDLE pipe : live_pipes_) {
      CancelIoEx(pipe, nullptr);
      DisconnectNamedPipe(pipe);
    }
    count = live_pipes_.size();
  }
  if (count > 0) LOG(INFO) << "[IxoAgent] severed " << count << " agent connection(s)";
}

}  // namespace ixo_client
