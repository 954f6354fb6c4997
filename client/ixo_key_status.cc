#include "ixo_key_status.h"

#include <utility>

namespace ixo_client::keys {

KeyStatus MakeKeyStatus(int32_t code, std::string message) {
  KeyStatus status;
  status.code = code;
  status.message = std::move(message);
  return status;
}

KeyStatus MakeHttpKeyStatus(int32_t http_status, std::string message) {
  KeyStatus status;
  status.code = kHttp;
  status.http_status = http_status;
  status.message = std::move(message);
  return status;
}

std::string KeyStatusCodeName(const KeyStatus& status) {
  static const char* const kNames[] = {
      "ok",           "no_token",          "transport",        "http_",
      "decode",       "last_active_device", "not_last_device", "device_not_found",
      "too_many_pending", "not_pending",   "not_found",        "invalid_request",
      "already_initialized", "bad_recovery_code", "not_initialized", "not_unlocked",
      "bad_envelope", "already_mapped",    "default_mismatch", "metadata_conflict",
      "crypto",       "device_key",        "storage",          "cancelled",
  };
  if (status.code < 0 || status.code > kCancelled) return "unknown";
  if (status.code == kHttp) return "http_" + std::to_string(status.http_status);
  return kNames[status.code];
}

}  // namespace ixo_client::keys
