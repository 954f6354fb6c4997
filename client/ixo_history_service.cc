/*
 * Carries history requests to the engine as JSON and brings its answers back to the callers. A
 * request is serialised and handed to the framework, whose id then keys the callback in pending_.
 * OnQueryResult later finds that entry, removes it and runs it, and the stored lambda parses the
 * text into the type its caller expects. Queries, deletions and clears share this one path and one
 * id space. Change notices take a separate way, straight to the observers.
 */
#include "ixo_history_service.h"

#include <cmath>
#include <utility>

#include "ixo_json_reader.h"
#include "ixo_json_writer.h"

namespace ixo_client {
namespace {

// Shared by both answer parsers, so results and deletions accept the same depth.
constexpr size_t kNestingLimit = 200;

// A missing member and one of another type both read as an empty string, so a damaged entry still
// gives a usable struct.
std::string StringMember(const base::DictValue& dict, const char* key) {
  const std::string* s = dict.FindString(key);
  return s ? *s : std::string();
}

double NumberMember(const base::DictValue& dict, const char* key) {
  const std::optional<double> d = dict.FindDouble(key);  // Integers too.
  return d ? *d : 0;
}

// No member is required: a visit without a time gets 0, the start of 1970, and one without an id
// keeps an empty id.
IxoHistoryVisit VisitOf(const base::DictValue& dict) {
  IxoHistoryVisit v;
  v.id = StringMember(dict, "id");
  v.url = StringMember(dict, "url");
  v.title = StringMember(dict, "title");
  v.time = NumberMember(dict, "time");
  return v;
}

std::vector<std::string> Strings(const base::DictValue& dict, const char* key) {
  std::vector<std::string> out;
  if (const base::ListValue* list = dict.FindList(key)) {
    for (const base::Value& v : *list) {
      if (const std::string* s = v.GetIfString()) out.push_back(*s);
    }
  }
  return out;
}

// JSON has no way to write NaN or infinity, so such a time goes out as 0 and does not spoil the
// whole request.
double Finite(double v) { return std::isfinite(v) ? v : 0; }

}  // namespace

const char* HistoryStatusMessageKey(int status) {
  switch (status) {
    case kHistoryStatusMissingProfile: return "history.error.missingProfile";
    case kHistoryStatusInvalidQuery: return "history.error.invalidQuery";
    case kHistoryStatusStaleCursor: return "history.error.staleCursor";
    case kHistoryStatusMissingAnchor: return "history.error.missingAnchor";
    case kHistoryStatusTooMany: return "history.error.tooMany";
    case kHistoryStatusDeletionDisallowed: return "history.error.deletionDisallowed";
    // Unavailable, cancelled and unknown numbers share this text. Zero would land here too, so
    // callers must test for success first.
    default: return "history.error.unavailable";
  }
}

std::string HistoryQueryJson(const IxoHistoryQuery& q) {
  base::DictValue dict;
  dict.Set("kind", q.kind);
  dict.Set("keyword", q.keyword);
  dict.Set("host", q.host);
  dict.Set("begin", Finite(q.begin));
  dict.Set("end", Finite(q.end));
  base::ListValue days;
  for (double d : q.dayStarts) days.Append(Finite(d));
  dict.Set("dayStarts", std::move(days));
  dict.Set("groupId", q.groupId);
  dict.Set("anchorVisitId", q.anchorVisitId);
  dict.Set("older", q.older);
  dict.Set("cursor", q.cursor);
  dict.Set("limit", q.limit);
  std::string out;
  if (!WriteJson(base::ValueView(dict), &out)) out = "{}";
  return out;
}

// Bad text leaves the status as the engine gave it and the lists empty, so an empty list alone
// does not prove success. Entries that are not objects are skipped; the others keep the engine's
// order.
IxoHistoryResults ParseHistoryResults(int status, const std::string& text) {
  IxoHistoryResults r;
  r.status = status;
  std::optional<base::DictValue> dict = ParseJsonDict(text, 0, kNestingLimit);
  if (!dict) return r;
  r.nextCursor = StringMember(*dict, "nextCursor");
  if (const base::ListValue* visits = dict->FindList("visits")) {
    for (const base::Value& v : *visits) {
      if (const base::DictValue* d = v.GetIfDict()) r.visits.push_back(VisitOf(*d));
    }
  }
  if (const base::ListValue* groups = dict->FindList("groups")) {
    for (const base::Value& v : *groups) {
      const base::DictValue* d = v.GetIfDict();
      if (!d) continue;
      IxoHistoryGroup g;
      g.id = StringMember(*d, "id");
      g.dayStart = NumberMember(*d, "dayStart");
      const double count = NumberMember(*d, "count");
      // Converting a double outside int's range is undefined in C++, so the size is checked first:
      // 3e9 and NaN give 0, while 12.0 gives 12.
      g.count = std::isfinite(count) && std::fabs(count) < 2e9 ? static_cast<int>(count) : 0;
      if (const base::DictValue* latest = d->FindDict("latest")) g.latest = VisitOf(*latest);
      r.groups.push_back(std::move(g));
    }
  }
  return r;
}

IxoHistoryDeletion ParseHistoryDeletion(int status, const std::string& text) {
  IxoHistoryDeletion d;
  d.status = status;
  std::optional<base::DictValue> dict = ParseJsonDict(text, 0, kNestingLimit);
  if (!dict) return d;
  d.deleted = Strings(*dict, "deleted");
  d.alreadyGone = Strings(*dict, "alreadyGone");
  d.failed = Strings(*dict, "failed");
  return d;
}

IxoHistoryService& IxoHistoryService::Instance() {
  static IxoHistoryService service;
  return service;
}

void IxoHistoryService::SetFramework(ixo_framework::IxoFramework* framework) {
  // Request ids are the engine's: another engine's answers must not reach
  // the old callbacks.
  if (framework != framework_) pending_.clear();
  framework_ = framework;
}

int64_t IxoHistoryService::Register(int64_t id, Answer answer) {
  pending_[id] = std::move(answer);  // A reused id drops the older callback.
  return id;
}

// With no framework the callback runs before this returns, so it cannot rely on the caller having
// stored the id yet. Otherwise the returned id is the one Cancel takes.
int64_t IxoHistoryService::Query(const std::string& profileId, const IxoHistoryQuery& query,
                                 QueryCallback callback) {
  if (!framework_) {
    IxoHistoryResults r;
    r.status = kHistoryStatusUnavailable;
    callback(r);
    return 0;
  }
  const std::string json = HistoryQueryJson(query);
  const int64_t id = framework_->HistoryQuery(profileId.c_str(), json.c_str());
  return Register(id, [cb = std::move(callback)](int status, const std::string& text) {
    cb(ParseHistoryResults(status, text));
  });
}

// The answer sorts the ids into deleted, already gone and failed, so one call can succeed for some
// visits and fail for others.
int64_t IxoHistoryService::Delete(const std::string& profileId,
                                  const std::vector<std::string>& visitIds,
                                  DeleteCallback callback) {
  if (!framework_) {
    IxoHistoryDeletion d;
    d.status = kHistoryStatusUnavailable;
    callback(d);
    return 0;
  }
  base::ListValue ids;
  for (const std::string& id : visitIds) ids.Append(id);
  std::string json;
  if (!WriteJson(base::ValueView(ids), &json)) json = "[]";
  const int64_t id = framework_->HistoryDelete(profileId.c_str(), json.c_str());
  return Register(id, [cb = std::move(callback)](int status, const std::string& text) {
    cb(ParseHistoryDeletion(status, text));
  });
}

int64_t IxoHistoryService::Clear(const std::string& profileId, int period, bool includeSiteData,
                                 ClearCallback callback) {
  if (!framework_) {
    callback(kHistoryStatusUnavailable);
    return 0;
  }
  const int64_t id = framework_->HistoryClear(profileId.c_str(), period, includeSiteData);
  // A clear has no content to parse; the status is the whole answer.
  return Register(id, [cb = std::move(callback)](int status, const std::string&) { cb(status); });
}

void IxoHistoryService::Cancel(const std::string& profileId, int64_t requestId) {
  // Only requests still waiting are passed on. The entry stays in pending_, so the callback still
  // runs if the engine answers the cancelled request.
  if (!framework_ || requestId <= 0 || pending_.count(requestId) == 0) return;
  framework_->HistoryCancel(profileId.c_str(), requestId);
}

std::string IxoHistoryService::NormalizeHost(const std::string& text) {
  if (!framework_) return {};
  const char* host = framework_->HistoryNormalizeHost(text.c_str());
  // The text is copied at once, so the result does not depend on how long the framework's buffer
  // lives. Null and a missing framework both give an empty string.
  return host ? std::string(host) : std::string();
}

int IxoHistoryService::AddObserver(Observer observer) {
  // Ids count up and are not reused, which the check in OnHistoryChanged relies on.
  const int id = nextObserverId_++;
  observers_[id] = std::move(observer);
  return id;
}

void IxoHistoryService::RemoveObserver(int id) { observers_.erase(id); }

void IxoHistoryService::OnQueryResult(int64_t requestId, int status, const char* text) {
  auto it = pending_.find(requestId);
  // An answer to a dropped request, or a second one to the same id, finds no entry and is ignored.
  if (it == pending_.end()) return;
  // The callback is moved out and its entry erased before it runs. It may then start new requests
  // or change the framework, which clears pending_, without destroying the function being
  // executed.
  Answer answer = std::move(it->second);
  pending_.erase(it);
  answer(status, text ? std::string(text) : std::string());
}

void IxoHistoryService::OnHistoryChanged(const char* profileId, int kind) {
  const std::string profile = profileId ? profileId : "";
  // Observers may add or remove observers while being told, so the loop walks a copy. The lookup
  // skips one removed earlier in the same round; one added during it waits for the next notice.
  const std::map<int, Observer> copy = observers_;
  for (const auto& [id, observer] : copy) {
    if (observers_.count(id)) observer(profile, kind);
  }
}

}  // namespace ixo_client
