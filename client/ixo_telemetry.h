// IxoTelemetry: consented usage events, filtered by per-module allow-lists,
// queued (at most 2,000), spooled to disk while consent is on, and uploaded by
// one worker thread in batches of at most 64 with back-off. Operations run on
// the UI thread; the uploader shares the object (shared ownership) and its
// lock. Unconfigured (no usable "ixo_telemetry.json"), every operation is
// callable and nothing is queued or sent. Nothing reports failure to callers.
#pragma once

#include "ixo_json_value.h"
#include "ixo_windows.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ixo_client {

struct TelemetryEvent {
  std::string module;
  std::string event;
  std::string properties;  // JSON object text, already filtered
  int64_t ts = 0;          // capture time, ms since 1970 UTC
};

struct AnalyticsEndpoint {
  std::wstring host;
  std::wstring path;
  uint16_t port = 0;
  bool secure = false;
};

// https to any host; plain http only to "localhost" or a private IPv4 literal.
[[nodiscard]] std::optional<AnalyticsEndpoint> ParseAnalyticsEndpoint(std::string_view url);

// "|key1|key2|" for a known module ("||" allows nothing); empty otherwise.
std::string_view AllowedPropertyKeys(std::string_view module);

// "$lib", "$app_version", "$os" and the others added to every "posthog" event.
base::DictValue BuildSuperProperties();

class IxoTelemetry : public std::enable_shared_from_this<IxoTelemetry> {
 public:
  // Time as the pipeline sees it, so back-off is driven without sleeping.
  class Clock {
   public:
    virtual ~Clock() = default;
    virtual int64_t NowMs() = 0;  // wall clock, ms since 1970 UTC
    // Waits until `wake` is signalled (true) or `timeout_ms` have passed.
    virtual bool WaitForWake(HANDLE wake, uint32_t timeout_ms) = 0;
  };

  static constexpr size_t kMaxQueued = 2000;
  static constexpr size_t kMaxBatch = 64;
  static constexpr uint32_t kIdleWaitMs = 30000;
  static constexpr uint32_t kFirstBackoffMs = 5000;
  static constexpr uint32_t kMaxBackoffMs = 600000;
  static constexpr DWORD kStopWaitMs = 2000;

  // The process's pipeline on the real clock; never destroyed.
  static IxoTelemetry& Instance();
  static std::shared_ptr<IxoTelemetry> Create(std::shared_ptr<Clock> clock);

  IxoTelemetry(const IxoTelemetry&) = delete;
  IxoTelemetry& operator=(const IxoTelemetry&) = delete;
  ~IxoTelemetry();

  // Reads the configuration once; when usable loads the id, reloads the
  // spool and starts the uploader.
  void Init(const std::wstring& user_data_dir) noexcept;
  // Withdrawing consent discards the queue and deletes the spool.
  void SetConsent(bool enabled) noexcept;
  void Capture(const std::string& module, const std::string& event,
               const std::string& properties_json) noexcept;
  std::string StatusJson() noexcept;
  // Ends the uploader (waiting at most kStopWaitMs) and writes the spool.
  void Stop() noexcept;

  size_t QueuedForTesting();

 private:
  struct Tag {};

 public:
  IxoTelemetry(Tag, std::shared_ptr<Clock> clock);

 private:
  void LoadDistinctId(const std::wstring& dir);
  void ReloadSpool();
  void WriteSpool();
  std::string ScrubProperties(std::string_view module, std::string_view properties);  // locked
  void DropFrontOverCap();                                                            // locked

  // The uploader (ixo_telemetry_upload.cc).
  static DWORD WINAPI UploaderMain(void* param) noexcept;
  void RunUploader();
  std::deque<TelemetryEvent> TakeBatch();
  void Requeue(std::deque<TelemetryEvent> batch);
  std::string BuildBatchBody(const std::deque<TelemetryEvent>& batch) const;
  struct PostResult {
    bool ok = false;
    int32_t status = 0;
    std::string error;
  };
  PostResult PostBatch(const std::string& body);

  const std::shared_ptr<Clock> clock_;
  HANDLE wake_ = nullptr;    // auto-reset
  HANDLE thread_ = nullptr;  // taken by Stop

  std::mutex lock_;
  bool stopping_ = false;
  bool initialized_ = false;
  bool consent_ = false;
  // Consent went while events were queued: those still go out.
  bool draining_ = false;
  // Fixed by Init before the uploader starts.
  std::string endpoint_;
  std::string key_;
  std::string format_;
  std::string distinct_id_;
  base::DictValue super_properties_;
  std::wstring spool_path_;

  std::deque<TelemetryEvent> queue_;
  uint64_t sent_ = 0;
  uint64_t dropped_ = 0;
  uint64_t scrubbed_ = 0;
  uint64_t failures_ = 0;
  int32_t last_status_ = 0;
  std::string last_error_;
};

}  // namespace ixo_client
