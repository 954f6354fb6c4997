// The result of every operation of the sync key service: a code with a fixed
// name, the HTTP status when the server answered one the operation does not
// accept, and a short message. A default value is success. Plain value type;
// any thread.
#pragma once

#include <cstdint>
#include <string>

namespace ixo_client::keys {

enum KeyStatusCode : int32_t {
  kOk = 0,
  kNoToken = 1,
  kTransport = 2,
  kHttp = 3,
  kDecode = 4,
  kLastActiveDevice = 5,
  kNotLastDevice = 6,
  kDeviceNotFound = 7,
  kTooManyPending = 8,
  kNotPending = 9,
  kNotFound = 10,
  kInvalidRequest = 11,
  kAlreadyInitialized = 12,
  kBadRecoveryCode = 13,
  kNotInitialized = 14,
  kNotUnlocked = 15,
  kBadEnvelope = 16,
  kAlreadyMapped = 17,
  kDefaultMismatch = 18,
  kMetadataConflict = 19,
  kCrypto = 20,
  kDeviceKey = 21,
  kStorage = 22,
  kCancelled = 23,
};

struct KeyStatus {
  int32_t code = kOk;
  int32_t http_status = 0;  // with kHttp only
  std::string message;

  bool ok() const { return code == kOk; }
};

KeyStatus MakeKeyStatus(int32_t code, std::string message = {});
KeyStatus MakeHttpKeyStatus(int32_t http_status, std::string message = {});
// "ok", "no_token", ..., "http_<status>" for kHttp, "unknown" outside 0-23.
std::string KeyStatusCodeName(const KeyStatus& status);

}  // namespace ixo_client::keys
