#include "ixo_key_server_client.h"

#include <utility>

#include "ixo_encoding.h"
#include "ixo_http.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_recovery_code.h"
#include "ixo_text_conversion.h"

namespace ixo_client::keys {

namespace {

constexpr uint64_t kBodyLimit = 8ull * 1024 * 1024;

std::string First256(const std::string& body) { return body.substr(0, 256); }

KeyStatus HttpFailure(const KeyServerResponse& response) {
  return MakeHttpKeyStatus(response.status, First256(response.body));
}

KeyStatus DecodeFailure() { return MakeKeyStatus(kDecode); }

bool ReadBase64Member(const base::DictValue& object, const char* name, ByteString* out) {
  const std::string* text = object.FindString(name);
  if (!text) return false;
  std::optional<ByteString> bytes = Base64DecodeB(*text);
  if (!bytes) return false;
  *out = std::move(*bytes);
  return true;
}

bool ReadString(const base::DictValue& object, const char* name, std::string* out) {
  const std::string* text = object.FindString(name);
  if (!text) return false;
  *out = *text;
  return true;
}

bool ReadTime(const base::DictValue& object, const char* name, int64_t* out) {
  const std::string* text = object.FindString(name);
  if (!text) return false;
  const std::optional<int64_t> ms = ParseRfc3339Millis(*text);
  if (!ms) return false;
  *out = *ms;
  return true;
}

std::string ErrorCodeOf(const std::string& body) {
  const std::optional<base::DictValue> object = ParseJsonDict(body, 0, 200);
  if (!object) return {};
  const std::string* code = object->FindString("code");
  return code ? *code : std::string();
}

KeyStatus MapJoinRequestFailure(const KeyServerResponse& response) {
  switch (response.status) {
    case 400: return MakeKeyStatus(kInvalidRequest, First256(response.body));
    case 404: return MakeKeyStatus(kNotFound);
    case 409: return MakeKeyStatus(kNotPending);
    case 429: return MakeKeyStatus(kTooManyPending);
    default: return HttpFailure(response);
  }
}

bool ReadDeviceRecord(const base::DictValue& o, DeviceRecord* d) {
  if (!ReadString(o, "device_key_id", &d->device_key_id) || d->device_key_id.empty()) return false;
  if (!ReadString(o, "name", &d->name) || !ReadString(o, "platform", &d->platform) ||
      !ReadString(o, "status", &d->status) || !ReadTime(o, "created_at", &d->created_at)) {
    return false;
  }
  d->revoked_at.reset();
  if (o.Find("revoked_at")) {
    int64_t revoked = 0;
    if (!ReadTime(o, "revoked_at", &revoked)) return false;
    d->revoked_at = revoked;
  }
  return true;
}

bool ReadJoinRequestRecord(const base::DictValue& o, JoinRequestRecord* r) {
  return ReadString(o, "request_id", &r->request_id) &&
         ReadBase64Member(o, "requesting_public_key", &r->requesting_public_key) &&
         ReadString(o, "name", &r->name) && ReadString(o, "platform", &r->platform) &&
         ReadString(o, "status", &r->status) && ReadTime(o, "created_at", &r->created_at);
}

bool ReadProfileKeyInfo(const base::DictValue& o, ProfileKeyInfo* p) {
  const std::optional<bool> has = o.FindBool("has_envelope");
  if (!ReadString(o, "profile_uuid", &p->profile_uuid) || !has) return false;
  p->has_envelope = *has;
  return ReadTime(o, "created_at", &p->created_at);
}

// A root array of records: the ones before a bad element stay.
template <typename Record, typename ReadFn>
KeyStatus ReadList(const std::string& body, std::vector<Record>* out, ReadFn read) {
  const std::optional<base::Value> root = ParseJson(body, 0, 200);
  if (!root || !root->GetIfList()) return DecodeFailure();
  out->clear();
  for (const base::Value& element : *root->GetIfList()) {
    const base::DictValue* object = element.GetIfDict();
    Record record;
    if (!object || !read(*object, &record)) return DecodeFailure();
    out->push_back(std::move(record));
  }
  return {};
}

bool IsOneOf(int32_t status, std::initializer_list<int32_t> accepted) {
  for (int32_t s : accepted) {
    if (s == status) return true;
  }
  return false;
}

bool Digits(const std::string& t, size_t at, size_t count, int* value) {
  if (at + count > t.size()) return false;
  int v = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    v = v * 10 + (t[i] - '0');
  }
  *value = v;
  return true;
}

}  // namespace

std::optional<int64_t> ParseRfc3339Millis(const std::string& t) {
  if (t.size() < 20) return std::nullopt;
  UtcTimeFields f;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!Digits(t, 0, 4, &year) || t[4] != '-' || !Digits(t, 5, 2, &month) || t[7] != '-' ||
      !Digits(t, 8, 2, &day) || (t[10] != 'T' && t[10] != 't' && t[10] != ' ') ||
      !Digits(t, 11, 2, &hour) || t[13] != ':' || !Digits(t, 14, 2, &minute) || t[16] != ':' ||
      !Digits(t, 17, 2, &second)) {
    return std::nullopt;
  }
  size_t pos = 19;
  int millis = 0;
  if (pos < t.size() && t[pos] == '.') {
    ++pos;
    const size_t start = pos;
    while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') ++pos;
    if (pos == start) return std::nullopt;
    const std::string digits = (t.substr(start, pos - start) + "00").substr(0, 3);
    millis = std::stoi(digits);
  }
  int64_t offset_ms = 0;
  const std::string zone = t.substr(pos);
  if (zone == "Z" || zone == "z") {
  } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
    int zh = 0, zm = 0;
    if (!Digits(zone, 1, 2, &zh) || !Digits(zone, 4, 2, &zm)) return std::nullopt;
    offset_ms = (static_cast<int64_t>(zh) * 60 + zm) * 60000;
    if (zone[0] == '-') offset_ms = -offset_ms;
  } else {
    return std::nullopt;
  }
  if (year < 1601 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  f.year = year;
  f.month = month;
  f.day_of_month = day;
  f.hour = hour;
  f.minute = minute;
  f.second = second;
  f.millisecond = millis;
  int64_t micros = 0;
  if (!SystemTimeToMicros(f, &micros)) return std::nullopt;
  return MicrosToMillis(micros) - offset_ms;
}

KeyServerClient::KeyServerClient(std::string base_url,
                                 std::function<std::string()> token_provider,
                                 std::function<void()> on_unauthorized)
    : base_url_(std::move(base_url)),
      token_provider_(std::move(token_provider)),
      on_unauthorized_(std::move(on_unauthorized)) {}

KeyStatus KeyServerClient::Send(const std::wstring& method, const std::string& path,
                                const base::DictValue* body, KeyServerResponse* response) {
  std::string payload;
  if (body && !WriteJson(*body, &payload)) return MakeKeyStatus(kDecode, "encode body");
  for (bool first = true;; first = false) {
    const std::string token = token_provider_ ? token_provider_() : std::string();
    if (token.empty()) return MakeKeyStatus(kNoToken);
    std::wstring headers = L"Authorization: Bearer " + Utf8ToWide(token) + L"\r\n";
    if (method == L"GET") headers += L"Cache-Control: no-cache\r\n";
    if (body) headers += L"Content-Type: application/json\r\n";
    HttpResponse answer = HttpRequest(method, base_url_ + path, headers, payload, kBodyLimit);
    if (!answer.ok) return MakeKeyStatus(kTransport);
    if (answer.status == 401 && first && on_unauthorized_) {
      on_unauthorized_();
      continue;
    }
    response->status = answer.status;
    response->body = std::move(answer.body);
    return {};
  }
}

KeyStatus KeyServerClient::GetOptionalEnvelope(const std::string& path, const char* member,
                                               std::optional<ByteString>* envelope) {
  KeyServerResponse response;
  KeyStatus sent = Send(L"GET", path, nullptr, &response);
  if (!sent.ok()) return sent;
  if (response.status == 404) {
    envelope->reset();
    return {};
  }
  if (response.status != 200) return HttpFailure(response);
  const std::optional<base::DictValue> object = ParseJsonDict(response.body, 0, 200);
  ByteString bytes;
  if (!object || !ReadBase64Member(*object, member, &bytes)) return DecodeFailure();
  *envelope = std::move(bytes);
  return {};
}

KeyStatus KeyServerClient::ConditionalWrite(const std::wstring& method, const std::string& path,
                                            const base::DictValue& body, bool accept_201,
                                            bool* written) {
  KeyServerResponse response;
  KeyStatus sent = Send(method, path, &body, &response);
  if (!sent.ok()) return sent;
  if (response.status == 200 || response.status == 204 || (accept_201 && response.status == 201)) {
    *written = true;
    return {};
  }
  if (response.status == 409) {
    *written = false;
    return {};
  }
  return HttpFailure(response);
}

KeyStatus KeyServerClient::ListDevices(std::vector<DeviceRecord>* devices) {
  KeyServerResponse response;
  KeyStatus sent = Send(L"GET", "/keys/v1/devices", nullptr, &response);
  if (!sent.ok()) return sent;
  if (response.status != 200) return HttpFailure(response);
  return ReadList(response.body, devices, ReadDeviceRecord);
}

KeyStatus KeyServerClient::PutAccount(const ByteString& recovery_salt,
                                      const std::string& kdf_version,
                                      const std::string& kdf_params,
                                      const ByteString& recovery_ark_envelope, bool* created) {
  base::DictValue body;
  body.Set("recovery_salt", Base64EncodeB(recovery_salt));
  body.Set("kdf_version", kdf_version);
  std::optional<base::Value> params = ParseJson(kdf_params, 0, 200);
  body.Set("kdf_params", params ? std::move(*params) : base::Value(base::DictValue()));
  body.Set("recovery_ark_envelope", Base64EncodeB(recovery_ark_envelope));
  return ConditionalWrite(L"PUT", "/keys/v1/account", body, false, created);
}

KeyStatus KeyServerClient::GetAccount(std::optional<AccountKeyRecord>* account) {
  KeyServerResponse response;
  KeyStatus sent = Send(L"GET", "/keys/v1/account", nullptr, &response);
  if (!sent.ok()) return sent;
  if (response.status == 404) {
    account->reset();
    return {};
  }
  if (response.status != 200) return HttpFailure(response);
  const std::optional<base::DictValue> o = ParseJsonDict(response.body, 0, 200);
  if (!o) return DecodeFailure();
  AccountKeyRecord record;
  const base::Value* params = o->Find("kdf_params");
  const std::optional<int> generation = o->FindInt("ark_generation");
  if (!ReadBase64Member(*o, "recovery_salt", &record.recovery_salt) ||
      !ReadString(*o, "kdf_version", &record.kdf_version) || !params ||
      !WriteJson(*params, &record.kdf_params) ||
      !ReadBase64Member(*o, "recovery_ark_envelope", &record.recovery_ark_envelope) ||
      !generation) {
    return DecodeFailure();
  }
  record.ark_generation = *generation;
  *account = std::move(record);
  return {};
}

KeyStatus KeyServerClient::RegisterDevice(const std::string& device_key_id,
                                          const ByteString& public_key, const std::string& name,
                                          const std::string& platform,
                                          const ByteString& ark_envelope) {
  base::DictValue body;
  body.Set("device_key_id", device_key_id);
  body.Set("public_key", Base64EncodeB(public_key));
  body.Set("name", name);
  body.Set("platform", platform);
  if (!ark_envelope.empty()) body.Set("ark_envelope", Base64EncodeB(ark_envelope));
  KeyServerResponse response;
  KeyStatus sent = Send(L"POST", "/keys/v1/devices", &body, &response);
  if (!sent.ok()) return sent;
  return IsOneOf(response.status, {200, 204}) ? KeyStatus{} : HttpFailure(response);
}

KeyStatus KeyServerClient::GetDeviceEnvelope(const std::string& device_key_id,
                                             std::optional<ByteString>* envelope) {
  return GetOptionalEnvelope("/keys/v1/devices/" + device_key_id + "/envelope", "ark_envelope",
                             envelope);
}

KeyStatus KeyServerClient::RevokeDevice(const std::string& device_key_id) {
  KeyServerResponse response;
  KeyStatus sent =
      Send(L"POST", "/keys/v1/devices/" + device_key_id + "/revoke", nullptr, &response);
  if (!sent.ok()) return sent;
  if (IsOneOf(response.status, {200, 204})) return {};
  if (response.status == 409 && ErrorCodeOf(response.body) == "last_device") {
    return MakeKeyStatus(kLastActiveDevice);
  }
  return HttpFailure(response);
}

KeyStatus KeyServerClient::PutResetOperation(const std::string& operation_id,
                                             const std::string& device_key_id) {
  base::DictValue body;
  body.Set("device_key_id", device_key_id);
  KeyServerResponse response;
  KeyStatus sent = Send(L"PUT", "/keys/v1/reset-operations/" + operation_id, &body, &response);
  if (!sent.ok()) return sent;
  if (response.status == 200) {
    const std::optional<base::DictValue> o = ParseJsonDict(response.body, 0, 200);
    const std::string* outcome = o ? o->FindString("outcome") : nullptr;
    return outcome && *outcome == "reset" ? KeyStatus{} : DecodeFailure();
  }
  const std::string code = ErrorCodeOf(response.body);
  if (response.status == 404 && code == "device_not_found") return MakeKeyStatus(kDeviceNotFound);
  if (response.status == 409 && code == "not_last_device") return MakeKeyStatus(kNotLastDevice);
  return HttpFailure(response);
}

KeyStatus KeyServerClient::CreateJoinRequest(const ByteString& requesting_public_key,
                                             const std::string& name,
                                             const std::string& platform,
                                             std::string* request_id) {
  base::DictValue body;
  body.Set("requesting_public_key", Base64EncodeB(requesting_public_key));
  body.Set("name", name);
  body.Set("platform", platform);
  KeyServerResponse response;
  KeyStatus sent = Send(L"POST", "/keys/v1/join-requests", &body, &response);
  if (!sent.ok()) return sent;
  if (!IsOneOf(response.status, {200, 204})) return MapJoinRequestFailure(response);
  const std::optional<base::DictValue> o = ParseJsonDict(response.body, 0, 200);
  std::string id;
  if (!o || !ReadString(*o, "request_id", &id)) return DecodeFailure();
  *request_id = std::move(id);
  return {};
}

KeyStatus KeyServerClient::ListPendingJoinRequests(std::vector<JoinRequestRecord>* requests) {
  KeyServerResponse response;
  KeyStatus sent = Send(L"GET", "/keys/v1/join-requests?status=pending", nullptr, &response);
  if (!sent.ok()) return sent;
  if (response.status != 200) return MapJoinRequestFailure(response);
  return ReadList(response.body, requests, ReadJoinRequestRecord);
}

KeyStatus KeyServerClient::GetJoinRequest(const std::string& request_id,
                                          JoinRequestDetail* detail) {
  KeyServerResponse response;
  KeyStatus sent = Send(L"GET", "/keys/v1/join-requests/" + request_id, nullptr, &response);
  if (!sent.ok()) return sent;
  if (response.status != 200) return MapJoinRequestFailure(response);
  const std::optional<base::DictValue> o = ParseJsonDict(response.body, 0, 200);
  if (!o || !ReadJoinRequestRecord(*o, detail)) return DecodeFailure();
  detail->granted_ark_envelope.clear();
  const std::string* granted = o->FindString("granted_ark_envelope");
  if (granted && !granted->empty() &&
      !ReadBase64Member(*o, "granted_ark_envelope", &detail->granted_ark_envelope)) {
    return DecodeFailure();
  }
  const std::string* resolver = o->FindString("resolved_by_device_key_id");
  detail->resolved_by_device_key_id = resolver ? *resolver : std::string();
  return {};
}

KeyStatus KeyServerClient::ApproveJoinRequest(const std::string& request_id,
                                              const ByteString& granted_ark_envelope,
                                              const std::string& resolved_by_device_key_id) {
  base::DictValue body;
  body.Set("granted_ark_envelope", Base64EncodeB(granted_ark_envelope));
  body.Set("resolved_by_device_key_id", resolved_by_device_key_id);
  KeyServerResponse response;
  KeyStatus sent =
      Send(L"POST", "/keys/v1/join-requests/" + request_id + "/approve", &body, &response);
  if (!sent.ok()) return sent;
  return IsOneOf(response.status, {200, 204}) ? KeyStatus{} : MapJoinRequestFailure(response);
}

KeyStatus KeyServerClient::DenyJoinRequest(const std::string& request_id) {
  KeyServerResponse response;
  KeyStatus sent =
      Send(L"POST", "/keys/v1/join-requests/" + request_id + "/deny", nullptr, &response);
  if (!sent.ok()) return sent;
  return IsOneOf(response.status, {200, 204}) ? KeyStatus{} : MapJoinRequestFailure(response);
}

KeyStatus KeyServerClient::ListProfiles(std::vector<ProfileKeyInfo>* profiles) {
  KeyServerResponse response;
  KeyStatus sent = Send(L"GET", "/keys/v1/profiles", nullptr, &response);
  if (!sent.ok()) return sent;
  if (response.status != 200) return HttpFailure(response);
  return ReadList(response.body, profiles, ReadProfileKeyInfo);
}

KeyStatus KeyServerClient::GetProfileKeyEnvelope(const std::string& profile_uuid,
                                                 std::optional<ByteString>* envelope) {
  return GetOptionalEnvelope("/keys/v1/profiles/" + profile_uuid, "profile_key_envelope",
                             envelope);
}

KeyStatus KeyServerClient::PutProfileKeyEnvelope(const std::string& profile_uuid,
                                                 const ByteString& envelope, bool* created) {
  base::DictValue body;
  body.Set("profile_key_envelope", Base64EncodeB(envelope));
  return ConditionalWrite(L"PUT", "/keys/v1/profiles/" + profile_uuid, body, false, created);
}

KeyStatus KeyServerClient::ReplaceProfileKeyEnvelope(const std::string& profile_uuid,
                                                     const ByteString& expected,
                                                     const ByteString& replacement,
                                                     bool* replaced) {
  base::DictValue body;
  body.Set("expected_profile_key_envelope", Base64EncodeB(expected));
  body.Set("profile_key_envelope", Base64EncodeB(replacement));
  return ConditionalWrite(L"PATCH", "/keys/v1/profiles/" + profile_uuid, body, false, replaced);
}

KeyStatus KeyServerClient::GetDomainKeyEnvelope(const std::string& domain,
                                                std::optional<ByteString>* envelope) {
  return GetOptionalEnvelope("/keys/v1/domains/" + domain, "domain_key_envelope", envelope);
}

KeyStatus KeyServerClient::PutDomainKeyEnvelope(const std::string& domain,
                                                const ByteString& envelope, bool* created) {
  base::DictValue body;
  body.Set("domain_key_envelope", Base64EncodeB(envelope));
  return ConditionalWrite(L"PUT", "/keys/v1/domains/" + domain, body, true, created);
}

}  // namespace ixo_client::keys
