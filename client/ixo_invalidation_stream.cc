#include "ixo_invalidation_stream.h"

#include <winsock2.h>

#include "ixo_windows.h"

#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "ixo_http.h"
#include "ixo_logging.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Closes a WinHTTP handle when it goes out of scope.
struct InternetHandle {
  HINTERNET handle = nullptr;
  ~InternetHandle() {
    if (handle) WinHttpCloseHandle(handle);
  }
};

std::string ContentType(HINTERNET request) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_TYPE, WINHTTP_HEADER_NAME_BY_INDEX, nullptr,
                      &size, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_TYPE, WINHTTP_HEADER_NAME_BY_INDEX,
                           value.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  value.resize(size / sizeof(wchar_t));
  std::string type = WideToUtf8(value);
  type = type.substr(0, type.find(';'));
  while (!type.empty() && type.back() == ' ') type.pop_back();
  for (char& c : type) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return type;
}

std::atomic<int> open_requests{0};

}  // namespace

// One request's completions, shared by the reader thread and WinHTTP's status
// callback. Each side holds a reference; WinHTTP's goes with the
// handle-closing notice, its last callback. Wine lets a read pending on a
// closed request run on until the next data or the receive time-out (Windows
// cancels it), so the buffer and the notice must outlive the reader's wait.
struct InvalidationStream::Call {
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<int> refs{1};
  bool completed = false;  // the operation in flight has answered
  bool cancelled = false;  // Stop: the reader waits no longer
  DWORD value = 0;         // bytes available or read
  DWORD error = 0;
  std::vector<char> buffer = std::vector<char>(4096);

  void Release() {
    if (refs.fetch_sub(1) == 1) {
      delete this;
      open_requests.fetch_sub(1);
    }
  }

  static void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, void* info,
                                DWORD length) noexcept {
    Call* call = reinterpret_cast<Call*>(context);
    if (!call) return;
    if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
      call->Release();
      return;
    }
    DWORD value = 0;
    DWORD error = 0;
    switch (status) {
      case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
      case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
        break;
      case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
        if (info && length >= sizeof(DWORD)) value = *static_cast<const DWORD*>(info);
        break;
      case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
        value = length;
        break;
      case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
        error = info ? static_cast<const WINHTTP_ASYNC_RESULT*>(info)->dwError : 0;
        if (error == 0) error = ERROR_WINHTTP_INTERNAL_ERROR;
        break;
      default:
        return;
    }
    std::lock_guard<std::mutex> lock(call->mutex);
    call->completed = true;
    call->value = value;
    call->error = error;
    call->changed.notify_all();
  }

  // Starts one operation and waits for its answer; false when it failed or
  // Stop came first.
  template <typename Operation>
  bool Run(Operation operation, DWORD* value) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (cancelled) return false;
      completed = false;
      error = 0;
    }
    // The answer may come on this thread, inside the call.
    if (!operation()) {
      const DWORD failed = GetLastError();
      std::lock_guard<std::mutex> lock(mutex);
      error = failed;
      return false;
    }
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return completed || cancelled; });
    if (cancelled || !completed || error != 0) return false;
    if (value) *value = this->value;
    return true;
  }

  DWORD Error() {
    std::lock_guard<std::mutex> lock(mutex);
    return error;
  }

  void Cancel() {
    std::lock_guard<std::mutex> lock(mutex);
    cancelled = true;
    changed.notify_all();
  }
};

int64_t InvalidationBackoffMs(int exponent, double unit) {
  const double factor = 0.8 + 0.19999999999999996 * unit;
  const double seconds = std::min(std::pow(2.0, exponent), 60.0);
  return static_cast<int64_t>(factor * seconds * 1000.0);
}

int InvalidationStream::OpenRequestsForTesting() { return open_requests.load(); }

InvalidationStream::InvalidationStream(std::string base_url, InvalidationStreamHooks hooks)
    : base_url_(std::move(base_url)), hooks_(std::move(hooks)) {}

InvalidationStream::~InvalidationStream() { Stop(); }

void InvalidationStream::Start() {
  if (reader_.joinable()) return;
  stop_ = false;
  reader_ = std::thread([this] { Run(); });
}

void InvalidationStream::Stop() {
  stop_ = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The reader stops waiting for the pending operation and closes the
    // request itself; WinHTTP finishes with the call on its own time.
    if (open_call_) open_call_->Cancel();
  }
  wake_.notify_all();
  if (reader_.joinable()) reader_.join();
}

std::string InvalidationStream::StreamUrl(const std::string& client_id) const {
  std::string base = base_url_;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/sync/invalidations?client_id=" + client_id;
}

void InvalidationStream::Run() {
  std::random_device seed;
  std::mt19937 random(seed());
  int exponent = 0;
  while (!stop_) {
    const bool good = ConnectOnce();
    if (live_) {
      live_ = false;
      if (hooks_.onLiveChanged) hooks_.onLiveChanged(false);
    }
    if (stop_) return;
    exponent = good ? 0 : std::min(exponent + 1, 6);
    const uint64_t low = random() >> 11;
    const uint64_t high = random();
    const double unit = static_cast<double>((high << 21) | low) * 0x1p-53;
    const auto delay = std::chrono::milliseconds(
        static_cast<int64_t>(InvalidationBackoffMs(exponent, unit) * backoff_scale_));
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_until(lock, SteadyClock::now() + delay, [this] { return stop_.load(); });
  }
}

bool InvalidationStream::ConnectOnce() {
  const std::string id = hooks_.clientId ? hooks_.clientId() : std::string();
  const std::string token = hooks_.accessToken ? hooks_.accessToken() : std::string();
  if (id.empty()) {
    LOG(INFO) << "[IxoSync] invalidation stream: no device id";
    return false;
  }
  if (token.empty()) {
    LOG(INFO) << "[IxoSync] invalidation stream: no token";
    return false;
  }
  if (stop_) return false;
  std::wstring host;
  std::wstring path;
  unsigned port = 0;
  bool secure = false;
  if (!ParseHttpUrl(StreamUrl(id), &host, &path, &port, &secure)) return false;
  // Plain http only to this machine: the token must not cross a network in
  // the clear.
  if (!secure && host != L"localhost" && host != L"127.0.0.1") return false;

  InternetHandle session{WinHttpOpen(L"IxoBrowser-Win", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                     WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                                     WINHTTP_FLAG_ASYNC)};
  if (!session.handle) return false;
  WinHttpSetTimeouts(session.handle, 30000, 30000, 30000, 45000);
  InternetHandle connection{
      WinHttpConnect(session.handle, host.c_str(), static_cast<INTERNET_PORT>(port), 0)};
  if (!connection.handle) return false;
  HINTERNET request = WinHttpOpenRequest(connection.handle, L"GET", path.c_str(), nullptr,
                                         WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                         secure ? WINHTTP_FLAG_SECURE : 0);
  if (!request) return false;
  Call* call = new Call;
  open_requests.fetch_add(1);
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(call);
  const bool hooked =
      WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context)) &&
      WinHttpSetStatusCallback(request, &Call::OnStatus,
                               WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                               0) != WINHTTP_INVALID_STATUS_CALLBACK;
  if (hooked) call->refs.fetch_add(1);  // WinHTTP's, back with the closing notice
  // Closes the request (before the connection and the session) and drops the
  // reader's reference, however this attempt ends.
  struct Closer {
    InvalidationStream* stream;
    HINTERNET request;
    Call* call;
    ~Closer() {
      {
        std::lock_guard<std::mutex> lock(stream->mutex_);
        stream->open_call_ = nullptr;
      }
      WinHttpCloseHandle(request);
      call->Release();
    }
  } closer{this, request, call};
  if (!hooked) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_) return false;
    open_call_ = call;
  }
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof(never));
  const std::wstring headers = L"Authorization: Bearer " + Utf8ToWide(token) +
                               L"\r\nAccept: text/event-stream\r\nCache-Control: no-cache";
  bool ready_seen = false;
  SteadyClock::time_point first_ready{};
  const bool answered =
      call->Run(
          [&] {
            return WinHttpSendRequest(request, headers.c_str(), static_cast<DWORD>(-1L),
                                      WINHTTP_NO_REQUEST_DATA, 0, 0, context);
          },
          nullptr) &&
      call->Run([&] { return WinHttpReceiveResponse(request, nullptr); }, nullptr);
  if (!answered) {
    if (!stop_) {
      LOG(INFO) << "[IxoSync] invalidation stream: request failed err=" << call->Error();
    }
  } else {
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
      status = 0;
    }
    const std::string type = ContentType(request);
    LOG(INFO) << "[IxoSync] invalidation stream status=" << status << " type=" << type;
    if (status == 401 && hooks_.onUnauthorized) hooks_.onUnauthorized();
    if (status == 200 && type == "text/event-stream") {
      EventStreamParser parser;
      bool open = true;
      while (open && !stop_) {
        DWORD available = 0;
        if (!call->Run([&] { return WinHttpQueryDataAvailable(request, nullptr); }, &available) ||
            available == 0) {
          break;
        }
        DWORD read = 0;
        const DWORD want = std::min<DWORD>(available, static_cast<DWORD>(call->buffer.size()));
        if (!call->Run([&] { return WinHttpReadData(request, call->buffer.data(), want, nullptr); },
                       &read) ||
            read == 0) {
          break;
        }
        std::vector<InvalidationEvent> events;
        if (!parser.Feed(std::string_view(call->buffer.data(), read), &events)) {
          LOG(WARNING) << "[IxoSync] invalidation stream: malformed event";
          break;
        }
        for (const InvalidationEvent& event : events) {
          if (stop_) break;
          if (event.kind == InvalidationEventKind::kInvalidate) {
            // An invalidation before the server said it is ready: this is
            // not the stream it should be.
            if (!live_) {
              open = false;
              break;
            }
            if (hooks_.onInvalidation) hooks_.onInvalidation(event);
          } else if (event.kind == InvalidationEventKind::kReady) {
            LOG(INFO) << "[IxoSync] invalidation stream ready";
            if (!ready_seen) first_ready = SteadyClock::now();
            if (!live_) {
              live_ = true;
              if (hooks_.onLiveChanged) hooks_.onLiveChanged(true);
            }
            if (hooks_.onReady) hooks_.onReady();
            ready_seen = true;
          }
        }
      }
    }
  }
  // A connection counts as good once it stayed ready for a minute.
  return ready_seen && SteadyClock::now() - first_ready >= std::chrono::seconds(60);
}

}  // namespace ixo_client
