// The two sync commands, GetUpdates and Commit, as protocol-buffer bytes over
// the command transport, and every way an exchange can fail told apart.
// Used on the sync worker thread, one exchange at a time; nothing is thrown
// or logged here: every failure is a SyncExchangeResult.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ixo_client {

inline constexpr int32_t kSyncDataTypeId = 2000;
inline constexpr int32_t kSyncProtocolVersion = 99;
inline constexpr int32_t kSyncGetUpdatesOrigin = 4;
inline constexpr int32_t kSyncErrorNotMyBirthday = 2;

enum class SyncTransportResult : int32_t {
  kOk = 0,
  kNoToken = 1,
  kTransport = 2,
  kHttp = 3,
  kNotMyBirthday = 4,
  kServer = 5,
  kMalformed = 6,
};

const char* SyncTransportResultName(int32_t value);

struct SyncExchangeResult {
  SyncTransportResult code = SyncTransportResult::kOk;
  int32_t httpStatus = 0;
  int32_t serverError = 0;
};

struct CommitItem {
  std::optional<std::string> serverId;
  std::string clientTagHash;
  std::string name;
  std::optional<std::string> sealedPayload;  // absent for a deletion
  bool deleted = false;
  int64_t version = 0;
};

enum class CommitOutcomeKind : int32_t { kCommitted = 0, kConflict = 1, kInvalid = 2, kOther = 3 };

struct CommitOutcome {
  CommitOutcomeKind kind = CommitOutcomeKind::kOther;
  std::string id;
  int64_t version = 0;
  std::optional<int64_t> conflictVersion;
  std::string storeBirthday;
  int32_t rawResponseType = 0;
};

struct SyncServerEntity {
  std::string id;
  std::string clientTagHash;
  int64_t version = 0;
  std::string sealedPayload;
  bool deleted = false;
};

struct GetUpdatesResult {
  std::vector<SyncServerEntity> entities;
  std::string token;
  std::string storeBirthday;
  bool more = false;
};

struct ProgressMarker {
  int32_t dataTypeId = 0;
  std::string token;
};

struct CommitEntryResponse {
  int32_t responseType = 0;
  std::string id;
  std::optional<int64_t> version;
};

struct SyncResponse {
  bool hasErrorCode = false;
  int32_t errorCode = 0;
  std::string storeBirthday;
  bool hasGetUpdates = false;
  std::vector<SyncServerEntity> entities;
  std::vector<ProgressMarker> progressMarkers;
  int64_t changesRemaining = 0;
  bool hasCommit = false;
  std::vector<CommitEntryResponse> commitResponses;
};

class SyncCommandTransport;

std::string EncodeClientToServerMessage(int32_t contents, uint32_t inner_field,
                                        std::string_view inner,
                                        std::string_view store_birthday);
std::string EncodeGetUpdatesRequest(std::string_view token, std::string_view store_birthday);
std::string EncodeCommitRequest(const std::vector<CommitItem>& items,
                                std::string_view client_id, std::string_view store_birthday);
[[nodiscard]] bool DecodeSyncResponse(std::string_view bytes, SyncResponse& response);

class SyncCommandClient {
 public:
  using ClientIdProvider = std::function<std::string()>;
  // `transport` is not owned and outlives this client.
  SyncCommandClient(SyncCommandTransport* transport, ClientIdProvider client_id);
  SyncCommandClient(const SyncCommandClient&) = delete;
  SyncCommandClient& operator=(const SyncCommandClient&) = delete;

  SyncExchangeResult Exchange(std::string_view request, SyncResponse& response);
  SyncExchangeResult SyncGetUpdates(const std::string& token, const std::string& store_birthday,
                                    GetUpdatesResult& result);
  SyncExchangeResult SyncCommit(const std::vector<CommitItem>& items,
                                const std::string& store_birthday,
                                std::vector<CommitOutcome>& outcomes);

  // The server's Date of the last answer that decoded, when it sent one.
  std::optional<int64_t> server_time_ms() const { return server_time_ms_; }

 private:
  std::string ClientId() const { return client_id_ ? client_id_() : std::string(); }

  SyncCommandTransport* transport_;  // Not owned.
  ClientIdProvider client_id_;
  std::optional<int64_t> server_time_ms_;
};

}  // namespace ixo_client
