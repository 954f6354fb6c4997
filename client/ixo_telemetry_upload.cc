// The uploader thread of IxoTelemetry and the collector protocol: batches
// from the front of the queue, one JSON body per batch, one POST per batch.
#include "ixo_telemetry.h"

#include "ixo_http.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"
#include "ixo_string_util.h"
#include "ixo_text_conversion.h"

#include <winhttp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>

namespace ixo_client {

namespace {

// Any 4xx answer refuses the batch for good.
bool IsRejection(int32_t status) { return status >= 400 && status <= 499; }

std::string UtcTimestamp(int64_t ms) {
  // Times before 1601 or past what a FILETIME holds cannot be converted.
  constexpr int64_t kEpochOffsetMs = 11644473600000LL;
  if (ms < -kEpochOffsetMs || ms > INT64_MAX / 10000 - kEpochOffsetMs) return {};
  const int64_t units = (ms + kEpochOffsetMs) * 10000;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(units & 0xFFFFFFFF);
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(units) >> 32);
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(&ft, &st)) return {};
  char text[40];
  std::snprintf(text, sizeof(text), "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", st.wYear, st.wMonth,
                st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
  return text;
}

}  // namespace

DWORD WINAPI IxoTelemetry::UploaderMain(void* param) noexcept {
  std::unique_ptr<std::shared_ptr<IxoTelemetry>> self(
      static_cast<std::shared_ptr<IxoTelemetry>*>(param));
  try {
    (*self)->RunUploader();
  } catch (const std::exception& e) {
    LOG(ERROR) << "[telemetry] uploader ended: " << e.what();
  }
  return 0;
}

void IxoTelemetry::RunUploader() {
  auto stopping = [this] {
    std::lock_guard<std::mutex> hold(lock_);
    return stopping_;
  };
  clock_->WaitForWake(wake_, kIdleWaitMs);
  if (stopping()) return;
  uint32_t delay = 0;
  bool first_failure = true;
  for (;;) {
    std::deque<TelemetryEvent> batch = TakeBatch();
    if (!batch.empty()) {
      const std::string body = BuildBatchBody(batch);
      // Taken while consent held or while draining: it goes out either way.
      const PostResult result = PostBatch(body);
      bool rejected = false;
      bool requeue = false;
      {
        std::lock_guard<std::mutex> hold(lock_);
        last_status_ = result.status;
        last_error_ = result.error;
        if (result.ok) {
          sent_ += batch.size();
          delay = 0;
        } else {
          ++failures_;
          if (IsRejection(result.status)) {
            dropped_ += batch.size();
            rejected = true;
            delay = 0;
          } else if (consent_) {
            requeue = true;
            delay = first_failure ? kFirstBackoffMs : std::min(delay * 2, kMaxBackoffMs);
          } else {
            dropped_ += batch.size() + queue_.size();
            queue_.clear();
            draining_ = false;
            delay = 0;
          }
        }
      }
      if (rejected) {
        LOG(ERROR) << "[telemetry] collector rejected a batch (" << result.status << "); dropping "
                   << batch.size() << " events.";
      }
      if (requeue) Requeue(std::move(batch));
      WriteSpool();
    } else {
      delay = 0;
    }
    // A capture ends a back-off wait early.
    clock_->WaitForWake(wake_, delay ? delay : kIdleWaitMs);
    if (stopping()) return;
    first_failure = delay == 0;
  }
}

std::deque<TelemetryEvent> IxoTelemetry::TakeBatch() {
  std::deque<TelemetryEvent> batch;
  std::lock_guard<std::mutex> hold(lock_);
  if (consent_ || draining_) {
    while (batch.size() < kMaxBatch && !queue_.empty()) {
      batch.push_back(std::move(queue_.front()));
      queue_.pop_front();
    }
  }
  if (queue_.empty()) draining_ = false;
  return batch;
}

void IxoTelemetry::Requeue(std::deque<TelemetryEvent> batch) {
  std::lock_guard<std::mutex> hold(lock_);
  queue_.insert(queue_.begin(), std::make_move_iterator(batch.begin()),
                std::make_move_iterator(batch.end()));
  DropFrontOverCap();
}

std::string IxoTelemetry::BuildBatchBody(const std::deque<TelemetryEvent>& batch) const {
  const bool posthog = format_ == "posthog";
  base::ListValue items;
  for (const TelemetryEvent& event : batch) {
    std::optional<base::DictValue> props = ParseJsonDict(event.properties, 0, kJsonDepthLimit);
    base::DictValue item;
    item.Set("event", event.event);
    if (posthog) {
      base::DictValue merged = super_properties_.Clone();
      if (props) merged.Merge(std::move(*props));
      merged.Set("distinct_id", distinct_id_);
      merged.Set("ixo_module", event.module);
      item.Set("properties", std::move(merged));
      item.Set("timestamp", UtcTimestamp(event.ts));
    } else {
      item.Set("module", event.module);
      item.Set("properties", props ? std::move(*props) : base::DictValue());
      item.Set("ts", static_cast<double>(event.ts));
    }
    items.Append(std::move(item));
  }
  base::DictValue body;
  if (posthog) body.Set("api_key", key_);
  body.Set("batch", std::move(items));
  std::optional<std::string> text = WriteJsonToString(body, kJsonDepthLimit);
  return text ? *text : std::string(R"({"batch":[]})");
}

IxoTelemetry::PostResult IxoTelemetry::PostBatch(const std::string& body) {
  PostResult result;
  std::string endpoint, key;
  {
    std::lock_guard<std::mutex> hold(lock_);
    endpoint = endpoint_;
    key = key_;
  }
  const std::optional<AnalyticsEndpoint> target = ParseAnalyticsEndpoint(endpoint);
  if (!target) {
    result.error = "bad endpoint";
    return result;
  }
  // The address as read, so a port written with leading zeros still counts
  // by its value.
  const std::string url = std::string(target->secure ? "https://" : "http://") +
                          WideToUtf8(target->host) + ":" + std::to_string(target->port) +
                          WideToUtf8(target->path);
  std::wstring headers = L"Content-Type: application/json\r\n";
  if (!key.empty()) headers += L"Authorization: Bearer " + Utf8ToWide(key) + L"\r\n";
  // Only the status counts, so a slow answer body never holds the uploader.
  const HttpResponse response = HttpRequest(L"POST", url, headers, body, kHttpBodyUnread);
  result.status = response.status;
  switch (response.failed_step) {
    case HttpFailedStep::kNone:
      break;
    case HttpFailedStep::kAddress:
      result.error = "bad endpoint";
      return result;
    case HttpFailedStep::kSession:
      result.error = "WinHttpOpen failed";
      return result;
    case HttpFailedStep::kConnect:
      result.error = "WinHttpConnect failed";
      return result;
    case HttpFailedStep::kRequest:
      result.error = "WinHttpOpenRequest failed";
      return result;
    case HttpFailedStep::kExchange:
    case HttpFailedStep::kPeer:
      result.error = "send failed (" + std::to_string(response.error_code) + ")";
      return result;
  }
  if (response.status >= 200 && response.status <= 299) {
    result.ok = true;
    return result;
  }
  result.error = "http " + std::to_string(response.status);
  return result;
}

}  // namespace ixo_client
