// IxoHistoryService: the client's one door to the engine's history. Turns
// typed requests into the framework's history operations, keeps one callback
// per request until the engine answers, parses the answer and passes change
// notices to observers. One per process, UI thread only; without a framework
// every request answers at once with `unavailable` and returns id 0.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_history_access.h"

namespace ixo_client {

// The engine's numbers; never renumbered.
enum IxoHistoryStatus : int {
  kHistoryStatusOk = 0,
  kHistoryStatusMissingProfile = 1,
  kHistoryStatusInvalidQuery = 2,
  kHistoryStatusStaleCursor = 3,
  kHistoryStatusMissingAnchor = 4,
  kHistoryStatusTooMany = 5,
  kHistoryStatusUnavailable = 6,
  kHistoryStatusCancelled = 7,
  kHistoryStatusDeletionDisallowed = 8,
};

// The string-catalogue key of a non-zero status.
const char* HistoryStatusMessageKey(int status);

struct IxoHistoryQuery {
  std::string kind;
  std::string keyword;  // UTF-8
  std::string host;
  double begin = 0;  // Seconds since 1970.
  double end = 0;
  std::vector<double> dayStarts;
  std::string groupId;
  std::string anchorVisitId;
  bool older = true;
  std::string cursor;
  int limit = 50;
};

struct IxoHistoryVisit {
  std::string id;
  std::string url;
  std::string title;
  double time = 0;  // Seconds since 1970.
};

struct IxoHistoryGroup {
  std::string id;
  IxoHistoryVisit latest;
  double dayStart = 0;
  int count = 0;
};

struct IxoHistoryResults {
  int status = kHistoryStatusOk;
  std::vector<IxoHistoryVisit> visits;
  std::vector<IxoHistoryGroup> groups;
  std::string nextCursor;
};

struct IxoHistoryDeletion {
  int status = kHistoryStatusOk;
  std::vector<std::string> deleted;
  std::vector<std::string> alreadyGone;
  std::vector<std::string> failed;
};

// The request's JSON text, every member present.
std::string HistoryQueryJson(const IxoHistoryQuery& query);
// An answer's text read as results (status kept; bad text gives no content).
IxoHistoryResults ParseHistoryResults(int status, const std::string& text);
IxoHistoryDeletion ParseHistoryDeletion(int status, const std::string& text);

class IxoHistoryService final : public IxoHistoryAccess {
 public:
  using QueryCallback = std::function<void(const IxoHistoryResults&)>;
  using DeleteCallback = std::function<void(const IxoHistoryDeletion&)>;
  using ClearCallback = std::function<void(int status)>;
  using Observer = std::function<void(const std::string& profileId, int kind)>;

  static IxoHistoryService& Instance();

  IxoHistoryService() = default;
  IxoHistoryService(const IxoHistoryService&) = delete;
  IxoHistoryService& operator=(const IxoHistoryService&) = delete;

  // A different framework (or none) drops the requests of the old one.
  void SetFramework(ixo_framework::IxoFramework* framework) override;
  bool IsAvailable() const { return framework_ != nullptr; }
  ixo_framework::IxoFramework* framework() const { return framework_; }

  int64_t Query(const std::string& profileId, const IxoHistoryQuery& query,
                QueryCallback callback);
  int64_t Delete(const std::string& profileId, const std::vector<std::string>& visitIds,
                 DeleteCallback callback);
  // Periods: 0 last hour, 1 last day, 2 last week, 3 four weeks, 4 all time.
  int64_t Clear(const std::string& profileId, int period, bool includeSiteData,
                ClearCallback callback);
  void Cancel(const std::string& profileId, int64_t requestId);
  std::string NormalizeHost(const std::string& text);

  int AddObserver(Observer observer);
  void RemoveObserver(int id);

  void OnQueryResult(int64_t requestId, int status, const char* text);
  void OnHistoryChanged(const char* profileId, int kind);

  // IxoHistoryAccess (the coordinator's delegate calls).
  void OnQueryResult(int64_t request_id, int32_t status, const std::string& data) override {
    OnQueryResult(request_id, status, data.c_str());
  }
  void OnChanged(const std::string& profile_id, int32_t change_kind) override {
    OnHistoryChanged(profile_id.c_str(), change_kind);
  }

  size_t pending_count() const { return pending_.size(); }

 private:
  using Answer = std::function<void(int status, const std::string& text)>;
  int64_t Register(int64_t id, Answer answer);

  ixo_framework::IxoFramework* framework_ = nullptr;  // Not owned.
  std::map<int64_t, Answer> pending_;
  std::map<int, Observer> observers_;
  int nextObserverId_ = 1;
};

// The neighbour set's door to the process-wide service: the framework it
// lent is taken back when the set goes.
class IxoHistoryServiceRelay final : public IxoHistoryAccess {
 public:
  IxoHistoryServiceRelay() = default;
  IxoHistoryServiceRelay(const IxoHistoryServiceRelay&) = delete;
  IxoHistoryServiceRelay& operator=(const IxoHistoryServiceRelay&) = delete;
  ~IxoHistoryServiceRelay() override {
    if (lent_ && IxoHistoryService::Instance().framework() == lent_) {
      IxoHistoryService::Instance().SetFramework(nullptr);
    }
  }
  void SetFramework(ixo_framework::IxoFramework* framework) override {
    lent_ = framework;
    IxoHistoryService::Instance().SetFramework(framework);
  }
  void OnQueryResult(int64_t request_id, int32_t status, const std::string& data) override {
    IxoHistoryService::Instance().OnQueryResult(request_id, status, data);
  }
  void OnChanged(const std::string& profile_id, int32_t change_kind) override {
    IxoHistoryService::Instance().OnChanged(profile_id, change_kind);
  }

 private:
  ixo_framework::IxoFramework* lent_ = nullptr;  // Not owned.
};

}  // namespace ixo_client
