// The synchronous REST client of the key server under "/keys/v1/": device
// registration and revocation, the account's key record, join requests,
// profile and domain key envelopes, and account reset. Every operation sends
// at most two requests (the second only after a 401 with a fresh token) and
// answers a KeyStatus; outputs are written only as each operation says.
// Owned by the key service worker and called on its thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ixo_json_value.h"
#include "ixo_key_status.h"

namespace ixo_client::keys {

using ByteString = std::vector<uint8_t>;

struct DeviceRecord {
  std::string device_key_id;
  std::string name;
  std::string platform;
  std::string status;
  int64_t created_at = 0;
  std::optional<int64_t> revoked_at;
};

struct AccountKeyRecord {
  ByteString recovery_salt;
  std::string kdf_version;
  std::string kdf_params;  // compact JSON text
  ByteString recovery_ark_envelope;
  int32_t ark_generation = 0;
};

struct JoinRequestRecord {
  std::string request_id;
  ByteString requesting_public_key;
  std::string name;
  std::string platform;
  std::string status;
  int64_t created_at = 0;
};

struct JoinRequestDetail : JoinRequestRecord {
  ByteString granted_ark_envelope;
  std::string resolved_by_device_key_id;
};

struct ProfileKeyInfo {
  std::string profile_uuid;
  bool has_envelope = false;
  int64_t created_at = 0;
};

struct KeyServerResponse {
  int32_t status = 0;
  std::string body;
};

// RFC 3339 date-time with a required zone, to milliseconds since 1970 UTC.
std::optional<int64_t> ParseRfc3339Millis(const std::string& text);

class KeyServerClient {
 public:
  KeyServerClient(std::string base_url, std::function<std::string()> token_provider,
                  std::function<void()> on_unauthorized);
  virtual ~KeyServerClient() = default;
  KeyServerClient(const KeyServerClient&) = delete;
  KeyServerClient& operator=(const KeyServerClient&) = delete;

  virtual KeyStatus ListDevices(std::vector<DeviceRecord>* devices);
  virtual KeyStatus PutAccount(const ByteString& recovery_salt, const std::string& kdf_version,
                               const std::string& kdf_params,
                               const ByteString& recovery_ark_envelope, bool* created);
  virtual KeyStatus GetAccount(std::optional<AccountKeyRecord>* account);
  virtual KeyStatus RegisterDevice(const std::string& device_key_id, const ByteString& public_key,
                                   const std::string& name, const std::string& platform,
                                   const ByteString& ark_envelope);
  virtual KeyStatus GetDeviceEnvelope(const std::string& device_key_id,
                                      std::optional<ByteString>* envelope);
  virtual KeyStatus RevokeDevice(const std::string& device_key_id);
  virtual KeyStatus PutResetOperation(const std::string& operation_id,
                                      const std::string& device_key_id);
  virtual KeyStatus CreateJoinRequest(const ByteString& requesting_public_key,
                                      const std::string& name, const std::string& platform,
                                      std::string* request_id);
  virtual KeyStatus ListPendingJoinRequests(std::vector<JoinRequestRecord>* requests);
  virtual KeyStatus GetJoinRequest(const std::string& request_id, JoinRequestDetail* detail);
  virtual KeyStatus ApproveJoinRequest(const std::string& request_id,
                                       const ByteString& granted_ark_envelope,
                                       const std::string& resolved_by_device_key_id);
  virtual KeyStatus DenyJoinRequest(const std::string& request_id);
  virtual KeyStatus ListProfiles(std::vector<ProfileKeyInfo>* profiles);
  virtual KeyStatus GetProfileKeyEnvelope(const std::string& profile_uuid,
                                          std::optional<ByteString>* envelope);
  virtual KeyStatus PutProfileKeyEnvelope(const std::string& profile_uuid,
                                          const ByteString& envelope, bool* created);
  virtual KeyStatus ReplaceProfileKeyEnvelope(const std::string& profile_uuid,
                                              const ByteString& expected,
                                              const ByteString& replacement, bool* replaced);
  virtual KeyStatus GetDomainKeyEnvelope(const std::string& domain,
                                         std::optional<ByteString>* envelope);
  virtual KeyStatus PutDomainKeyEnvelope(const std::string& domain, const ByteString& envelope,
                                         bool* created);

 private:
  KeyStatus Send(const std::wstring& method, const std::string& path,
                 const base::DictValue* body, KeyServerResponse* response);
  // GET of an optional object with one base64 member: 404 empties it.
  KeyStatus GetOptionalEnvelope(const std::string& path, const char* member,
                                std::optional<ByteString>* envelope);
  // PUT or PATCH whose 409 means "not written".
  KeyStatus ConditionalWrite(const std::wstring& method, const std::string& path,
                             const base::DictValue& body, bool accept_201, bool* written);

  const std::string base_url_;
  const std::function<std::string()> token_provider_;
  const std::function<void()> on_unauthorized_;
};

}  // namespace ixo_client::keys
