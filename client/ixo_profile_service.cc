/*
 * Reads the engine's profiles by parsing the JSON the framework returns, anew on each call, and
 * pairs asynchronous creation results with the requests that asked for them. A request enters
 * through QueueCreation, waits in pending_ and leaves either in OnProfileCreated, matched by name
 * because the engine reports an id alone, or in ExpireCreations once its deadline passes.
 * DeleteProfile marks ids while requests wait, so a late result for a deleted profile ends its
 * request as a failure. Profile lists come from ListedProfiles and are then filtered by asking the
 * host which profiles are agent-only. Sync status is read per profile, and AggregateSyncPhase
 * folds the records into one phase.
 */
#include "ixo_profile_service.h"

#include "ixo_windows.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

constexpr size_t kProfileJsonDepth = 200;
// A last success up to one minute ahead of the wall clock is still accepted, so a small clock
// difference does not discard it.
constexpr int64_t kFutureSlackMs = 60000;
// Indexed by phase minus one, so the order must follow the kSyncPhase constants: ParseSyncPhase
// finds "syncing" at index 2 and returns 3, and SyncPhaseName(3) reads index 2 again.
constexpr const char* kPhaseNames[] = {"checking", "initialSync", "syncing",
                                       "upToDate", "offline",     "needsAttention"};

// Engine calls may hand back null, and building a std::string from null is undefined.
std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

// The engine's profile list, or nothing when the answer is no list.
std::optional<base::Value> ParseList(const char* json) {
  std::optional<base::Value> value = ParseJson(Text(json), 0, kProfileJsonDepth);
  if (!value || !value->GetIfList()) return std::nullopt;
  return value;
}

}  // namespace

// A value outside the named phases reads as "notStarted". ParseSyncPhase does not know that name,
// so it converts back to kSyncPhaseNone.
const char* SyncPhaseName(int32_t phase) {
  if (phase < kSyncPhaseChecking || phase > kSyncPhaseNeedsAttention) return "notStarted";
  return kPhaseNames[phase - 1];
}

int32_t ParseSyncPhase(const std::string& name) {
  for (int32_t i = 0; i < 6; ++i) {
    if (name == kPhaseNames[i]) return i + 1;
  }
  return kSyncPhaseNone;
}

// Keeps one record per expected key, then picks the phase by priority: needs attention, checking,
// offline, initial sync, syncing. With keys "ixo" and "A" but a record for "A" alone, the result
// is needs attention if "A" says so and checking otherwise, because "ixo" has not reported.
AggregatedSyncPhase AggregateSyncPhase(const SyncStatusRecords& summary, bool sync_enabled) {
  AggregatedSyncPhase out;
  if (!sync_enabled) return out;
  // A set drops repeated keys; otherwise the size comparisons with `kept` below could never match
  // for a list that names a key twice.
  const std::set<std::string> keys(summary.keys.begin(), summary.keys.end());
  std::map<std::string, const ProfileSyncStatus*> kept;
  for (const ProfileSyncStatus& record : summary.records) {
    if (!keys.count(record.key)) continue;
    auto [it, inserted] = kept.emplace(record.key, &record);
    // The highest sequence wins, and on a tie the later record does: of sequences 4, 7 and 7 the
    // second 7 is kept. The pointers lead into summary.records, which must not change meanwhile.
    if (!inserted && record.sequence >= it->second->sequence) it->second = &record;
  }
  auto any = [&](int32_t phase) {
    return std::any_of(kept.begin(), kept.end(),
                       [phase](const auto& entry) { return entry.second->phase == phase; });
  };
  // The test for an empty key set matters, since with no records nothing in the loop below would
  // clear the flag.
  bool every_success = kept.size() == keys.size() && !keys.empty();
  // Zero means no success seen yet. The aggregate is as old as its stalest member: successes at
  // 5000 and 3000 give 3000, and one record without a success leaves the aggregate time unset.
  int64_t oldest = 0;
  for (const auto& [key, record] : kept) {
    if (!record->has_last_success) {
      every_success = false;
    } else if (oldest == 0 || record->last_success_ms < oldest) {
      oldest = record->last_success_ms;
    }
  }
  if (every_success) out.last_success_ms = oldest;
  if (any(kSyncPhaseNeedsAttention)) {
    out.phase = kSyncPhaseNeedsAttention;
  } else if (keys.empty() || kept.size() < keys.size() || any(kSyncPhaseChecking)) {
    out.phase = kSyncPhaseChecking;
  } else if (any(kSyncPhaseOffline)) {
    out.phase = kSyncPhaseOffline;
  } else if (any(kSyncPhaseInitialSync)) {
    out.phase = kSyncPhaseInitialSync;
  } else if (any(kSyncPhaseSyncing)) {
    out.phase = kSyncPhaseSyncing;
  } else {
    // Reached by phases that none of the tests above name, not by up to date alone, so a success
    // time is required of every record before up to date is claimed.
    out.phase = every_success ? kSyncPhaseUpToDate : kSyncPhaseChecking;
  }
  return out;
}

// The result must be compared with CSTR_EQUAL, because CompareStringOrdinal answers with nonzero
// codes for less and greater too. Its failure value of 0 therefore counts as not equal.
bool ProfileNamesEqual(const std::string& a, const std::string& b) {
  const std::wstring wa = Utf8ToWide(a);
  const std::wstring wb = Utf8ToWide(b);
  return CompareStringOrdinal(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(),
                              static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
}

// Leaves framework_ and host_ null until Create binds them; until then the lists are empty and
// changes are refused.
IxoProfileService::IxoProfileService(TickClock tick_clock, WallClock wall_clock)
    : tick_clock_(std::move(tick_clock)), wall_clock_(std::move(wall_clock)) {}

IxoProfileService::IxoProfileService(ixo_framework::IxoFramework* framework, Host* host)
    : framework_(framework), host_(host) {}

IxoProfileService::~IxoProfileService() { pending_.clear(); }

void IxoProfileService::Create(ixo_framework::IxoFramework* framework, Host* host) {
  pending_.clear();
  deleted_while_pending_.clear();
  framework_ = framework;
  host_ = host;
}

// Deadlines use ticks rather than the wall clock, so setting the system time does not move them.
// The `now` given to ExpireCreations must be on this same scale.
uint64_t IxoProfileService::TickNow() const {
  return tick_clock_ ? tick_clock_() : GetTickCount64();
}

int64_t IxoProfileService::WallNow() const {
  if (wall_clock_) return wall_clock_();
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // The high half is widened before the shift, because shifting a 32-bit value by 32 bits is
  // undefined.
  const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  // 100 ns units since 1601 to milliseconds since 1970.
  return static_cast<int64_t>(ticks / 10000) - 11644473600000LL;
}

// --- Creation queue -----------------------------------------------------------

void IxoProfileService::QueueCreation(PendingProfileCreation&& request) {
  // Results are matched by name, so a request without one could never be found again. It is
  // refused here, and a waiting reply handle hears so at once.
  if (request.name.empty()) {
    if (request.reply_handle != 0 && host_) host_->Reply(request.reply_handle, kCreateFailedJson);
    return;
  }
  if (!framework_ || !host_) {
    // Nothing would ever answer it: it ends now as a failed creation.
    LOG(WARNING) << "[IxoClient] profile creation without an engine: '" << request.name << "'";
    if (host_) EndWithoutProfile(request, kCreateFailedJson);
    return;
  }
  request.deadline = TickNow() + kProfileCreationTimeoutMs;
  // Copied because the request is moved into the queue before the engine needs the name.
  const std::string name = request.name;
  // Queued before the engine is asked, so a result reported from inside CreateProfile would
  // already find its request.
  pending_.push_back(std::move(request));
  host_->UpdateRequestTimer();
  framework_->CreateProfile(name.c_str());
}

bool IxoProfileService::HoldsWindowForTask(const std::string& task_id) const {
  // An empty task id matches nothing; otherwise it would match window requests that belong to no
  // task.
  return !task_id.empty() &&
         std::any_of(pending_.begin(), pending_.end(), [&](const PendingProfileCreation& p) {
           return p.kind == kCreationOpenWindow && p.window_request.task_id == task_id;
         });
}

std::vector<std::string> IxoProfileService::PendingCreationNames() const {
  std::vector<std::string> names;
  for (const PendingProfileCreation& p : pending_) names.push_back(p.name);
  return names;
}

bool IxoProfileService::HasPendingAgentProfileCreation() const {
  return std::any_of(pending_.begin(), pending_.end(), [](const PendingProfileCreation& p) {
    return p.dedicated_agent_profile;
  });
}

// Needs host_, which each caller checks first. The tests are independent, so a callback request
// that also has a reply handle gets both answers. Requests to open a window or continue in one end
// silently unless they carry a handle.
void IxoProfileService::EndWithoutProfile(PendingProfileCreation& request,
                                          const std::string& error_json) {
  if (request.reply_handle != 0) host_->Reply(request.reply_handle, error_json);
  if (request.kind == kCreationCallback) host_->CompleteCallback(request, std::string());
  if (request.kind == kCreationArcMigration) {
    host_->ArcMigrationProfileCreated(request.name, std::string());
  }
}

void IxoProfileService::OnProfileCreated(const std::string& profile_id) {
  LOG(INFO) << "[IxoClient] OnProfileCreated " << (profile_id.empty() ? "(failed)" : profile_id);
  if (!host_) return;
  // With nothing queued, the profile was not requested through QueueCreation, for example one from
  // CreateProfileNamed, and is only counted.
  if (pending_.empty()) {
    deleted_while_pending_.clear();
    ProfileCreatedTelemetry(profile_id);
    return;
  }
  // A failure carries no id and so no name; with several requests waiting there is no telling
  // which one it belongs to.
  if (profile_id.empty()) {
    LOG(ERROR) << "[IxoClient] a profile creation failed; its request (if any) ends at its "
                  "deadline";
    return;
  }
  // erase returns how many entries it removed, so this one step both asks whether the profile was
  // deleted and uses up the mark.
  const bool deleted = deleted_while_pending_.erase(profile_id) != 0;
  const std::string name = ProfileNameById(profile_id);
  // Names are compared exactly, and the search starts at the oldest request: when two wait for
  // "Work", the first result goes to the one queued first.
  auto it = std::find_if(pending_.begin(), pending_.end(),
                         [&](const PendingProfileCreation& p) { return p.name == name; });
  if (name.empty() || it == pending_.end()) {
    if (!deleted) ProfileCreatedTelemetry(profile_id);
    return;
  }
  // Taken out of the queue before the host is called, so whatever the host asks or queues in
  // response no longer sees this request.
  PendingProfileCreation request = std::move(*it);
  pending_.erase(it);
  if (pending_.empty()) deleted_while_pending_.clear();
  if (deleted) {
    // Continuing would bind a Space or a window to the deleted profile and
    // bring it back.
    LOG(WARNING) << "[IxoClient] profile " << profile_id
                 << " was deleted before its creation was reported; its request ends";
    host_->UpdateRequestTimer();
    EndWithoutProfile(request, kCreateFailedJson);
    return;
  }
  // Must come before the telemetry call, which asks the host whether the profile is agent-only and
  // leaves such profiles out.
  if (request.agent_only) host_->MarkAgentOnlyProfile(profile_id, request.dedicated_agent_profile);
  ProfileCreatedTelemetry(profile_id);
  host_->UpdateRequestTimer();
  switch (request.kind) {
    case kCreationSpaceInWindow:
      host_->CreateSpaceForProfile(request.context, profile_id);
      break;
    case kCreationContinueInWindow:
      host_->ContinueInWindow(request.context, profile_id);
      break;
    case kCreationAgentReply: {
      base::DictValue reply;
      reply.Set("ok", true);
      reply.Set("profileId", profile_id);
      reply.Set("agentOnly", request.agent_only);
      std::string json;
      WriteJson(reply, &json);
      host_->Reply(request.reply_handle, std::move(json));
      break;
    }
    case kCreationCallback:
      host_->CompleteCallback(request, profile_id);
      break;
    case kCreationOpenWindow:
      host_->OpenProfileWindow(std::move(request), profile_id);
      break;
    case kCreationArcMigration:
      host_->ArcMigrationProfileCreated(request.name, profile_id);
      break;
    default:
      break;
  }
}

// A deadline equal to `now` has passed, so at tick 20000 a request due at 20000 ends and one due
// at 20001 stays. A deadline of 0 means none.
void IxoProfileService::ExpireCreations(uint64_t now, const std::string& error_json) {
  // Taken out first: the host may queue new creations while it is told.
  std::vector<PendingProfileCreation> expired;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->deadline != 0 && it->deadline <= now) {
      expired.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  if (pending_.empty()) deleted_while_pending_.clear();
  for (PendingProfileCreation& request : expired) {
    LOG(ERROR) << "[IxoClient] profile creation timed out: '" << request.name << "'";
    if (host_) EndWithoutProfile(request, error_json);
  }
}

void IxoProfileService::ProfileCreatedTelemetry(const std::string& id) {
  if (id.empty() || !host_) return;
  if (host_->IsAgentOnlyProfile(id, ProfileNameById(id))) return;
  base::DictValue properties;
  properties.Set("total_profiles", static_cast<int>(ListVisibleProfiles().size()));
  host_->Track("profiles", "profile_created", std::move(properties));
}

// --- Lists --------------------------------------------------------------------

std::vector<ProfileEntry> IxoProfileService::ListedProfiles(bool name_defaults_to_id) {
  std::vector<ProfileEntry> out;
  if (!framework_) return out;
  std::optional<base::Value> list = ParseList(framework_->ListProfilesJson());
  if (!list) return out;
  for (const base::Value& element : list->GetList()) {
    const base::DictValue* dict = element.GetIfDict();
    const std::string* id = dict ? dict->FindString("id") : nullptr;
    if (!id) continue;
    const std::string* name = dict->FindString("name");
    // Only a missing name is replaced. A profile "p1" without one is listed as "p1" or with an
    // empty name, depending on the flag; a name that is present but empty stays empty.
    out.push_back({*id, name ? *name : name_defaults_to_id ? *id : std::string()});
  }
  return out;
}

std::vector<ProfileEntry> IxoProfileService::ListProfiles() {
  return ListedProfiles(/*name_defaults_to_id=*/true);
}

// Without a host nothing can be recognised as agent-only, so everything is listed.
// ListAgentOnlyProfiles then returns nothing, which keeps the two lists complementary.
std::vector<ProfileEntry> IxoProfileService::ListVisibleProfiles() {
  std::vector<ProfileEntry> out = ListProfiles();
  if (!host_) return out;
  std::erase_if(out, [&](const ProfileEntry& p) { return host_->IsAgentOnlyProfile(p.id, p.name); });
  return out;
}

// Differs from ListVisibleProfiles in leaving a missing name empty instead of showing the id, and
// in dropping empty ids.
std::vector<ProfileEntry> IxoProfileService::ListUserProfiles() {
  std::vector<ProfileEntry> out = ListedProfiles(/*name_defaults_to_id=*/false);
  std::erase_if(out, [&](const ProfileEntry& p) {
    return p.id.empty() || (host_ && host_->IsAgentOnlyProfile(p.id, p.name));
  });
  return out;
}

std::vector<ProfileEntry> IxoProfileService::ListAgentOnlyProfiles() {
  std::vector<ProfileEntry> out = ListProfiles();
  std::erase_if(out, [&](const ProfileEntry& p) {
    return !host_ || !host_->IsAgentOnlyProfile(p.id, p.name);
  });
  return out;
}

// Returns empty for an unknown id and for a profile without a name, and never substitutes the id.
// OnProfileCreated relies on that: an id passed off as a name could match the wrong request.
std::string IxoProfileService::ProfileNameById(const std::string& id) {
  if (id.empty() || !framework_) return std::string();
  std::optional<base::Value> list = ParseList(framework_->ListProfilesJson());
  if (!list) return std::string();
  for (const base::Value& element : list->GetList()) {
    const base::DictValue* dict = element.GetIfDict();
    const std::string* element_id = dict ? dict->FindString("id") : nullptr;
    if (!element_id || *element_id != id) continue;
    const std::string* name = dict->FindString("name");
    return name ? *name : std::string();
  }
  return std::string();
}

bool IxoProfileService::ProfileExists(const std::string& id) {
  const std::vector<ProfileEntry> all = ListProfiles();
  return std::any_of(all.begin(), all.end(), [&](const ProfileEntry& p) { return p.id == id; });
}

std::vector<std::string> IxoProfileService::ProfileLines() {
  std::vector<std::string> lines;
  for (const ProfileEntry& p : ListVisibleProfiles()) lines.push_back(p.id + "\t" + p.name);
  return lines;
}

// `except_id` lets a profile keep its own name, so "Work" may become "work". When agent-only
// profiles are left out of the search, the reserved name is reported as taken outright, since the
// visible list would not show its holder.
bool IxoProfileService::IsProfileNameTaken(const std::string& name, const std::string& except_id,
                                           bool include_agent_only) {
  if (name.empty()) return false;
  if (!include_agent_only && ProfileNamesEqual(name, kReservedAgentProfile)) return true;
  const std::vector<ProfileEntry> searched =
      include_agent_only ? ListProfiles() : ListVisibleProfiles();
  return std::any_of(searched.begin(), searched.end(), [&](const ProfileEntry& p) {
    return p.id != except_id && ProfileNamesEqual(p.name, name);
  });
}

// --- Create, rename, delete -------------------------------------------------------

void IxoProfileService::CreateProfileNamed(const std::string& name) {
  if (name.empty() || ProfileNamesEqual(name, kReservedAgentProfile) || !framework_) return;
  framework_->CreateProfile(name.c_str());
}

bool IxoProfileService::RenameProfile(const std::string& id, const std::string& name) {
  if (id.empty() || name.empty() || !framework_ || !host_ || !ProfileExists(id)) return false;
  // Only a profile that is already agent-only may carry the reserved name.
  if (ProfileNamesEqual(name, kReservedAgentProfile) &&
      !host_->IsAgentOnlyProfile(id, ProfileNameById(id))) {
    return false;
  }
  framework_->RenameProfile(id.c_str(), name.c_str());
  host_->ProfilesChanged();
  return true;
}

bool IxoProfileService::DeleteProfile(const std::string& id) {
  if (id.empty() || id == "Default" || !framework_ || !host_ || host_->IsProfileInUse(id)) {
    return false;
  }
  // Marked only while requests wait, because only a result matched to a request needs the mark.
  if (!pending_.empty()) deleted_while_pending_.insert(id);
  framework_->DeleteProfile(id.c_str());
  host_->ProfilesChanged();
  return true;
}

// --- Search engines, downloads, sync status ----------------------------------------------

std::vector<SearchEngineEntry> IxoProfileService::ListSearchEngines(const std::string& profile_id) {
  std::vector<SearchEngineEntry> out;
  if (!framework_) return out;
  std::optional<base::Value> list =
      ParseList(framework_->ListSearchEnginesJson(profile_id.c_str()));
  if (!list) return out;
  for (const base::Value& element : list->GetList()) {
    const base::DictValue* dict = element.GetIfDict();
    const std::string* keyword = dict ? dict->FindString("keyword") : nullptr;
    if (!keyword) continue;
    const std::string* name = dict->FindString("name");
    // An engine with a missing or empty name is shown by its keyword.
    out.push_back({*keyword, name && !name->empty() ? *name : *keyword,
                   dict->FindBool("default").value_or(false)});
  }
  return out;
}

std::string IxoProfileService::DownloadDirectory(const std::string& profile_id) {
  return framework_ ? Text(framework_->ProfileDownloadDirectory(profile_id.c_str()))
                    : std::string();
}

// Nothing means the engine gave no answer. An answer that cannot be used still yields a record for
// the profile with its phase left at the default, so SyncStatusSummary goes on counting the
// profile.
std::optional<ProfileSyncStatus> IxoProfileService::ProfileSyncStatus(
    const std::string& profile_id, std::vector<std::string>* categories) {
  if (!framework_) return std::nullopt;
  const char* json = framework_->GetSyncStatusJson(profile_id.c_str());
  if (!json) return std::nullopt;
  ::ixo_client::ProfileSyncStatus record;
  record.key = profile_id;
  std::optional<base::DictValue> dict = ParseJsonDict(json, 0, kProfileJsonDepth);
  const base::ListValue* enabled = dict ? dict->FindList("enabled_categories") : nullptr;
  if (!dict || !dict->Find("phase") || !enabled) return record;
  if (categories) {
    for (const base::Value& category : *enabled) {
      if (const std::string* text = category.GetIfString()) categories->push_back(*text);
    }
  }
  const std::optional<double> last_success = dict->FindDouble("last_success_ms");
  const std::optional<int> version = dict->FindInt("version");
  const std::string* phase_name = dict->FindString("phase");
  const int32_t phase = phase_name ? ParseSyncPhase(*phase_name) : kSyncPhaseNone;
  // The categories have already been handed out at this point, so a caller can receive them along
  // with a record that has no phase.
  if (version != 1 || phase == kSyncPhaseNone) return record;
  // NaN, infinities and far-off values must be rejected before the cast, since converting a double
  // that does not fit an int64_t is undefined.
  if (last_success && std::isfinite(*last_success) && *last_success > 0 &&
      *last_success <= static_cast<double>(WallNow() + kFutureSlackMs)) {
    record.last_success_ms = static_cast<int64_t>(*last_success);
    record.has_last_success = true;
  }
  // Up to date without a usable success time is lowered to checking, the same rule
  // AggregateSyncPhase applies to the whole.
  record.phase = phase == kSyncPhaseUpToDate && !record.has_last_success ? kSyncPhaseChecking
                                                                          : phase;
  return record;
}

SyncStatusRecords IxoProfileService::SyncStatusSummary(
    const std::optional<::ixo_client::ProfileSyncStatus>& product_record) {
  SyncStatusRecords out;
  const std::vector<ProfileEntry> visible = ListVisibleProfiles();
  // Expected as soon as one profile is visible, even without a product_record: a key lacking a
  // record keeps the aggregate from reaching up to date.
  if (!visible.empty()) out.keys.push_back("ixo");
  if (product_record) out.records.push_back(*product_record);
  for (const ProfileEntry& profile : visible) {
    std::optional<::ixo_client::ProfileSyncStatus> record = ProfileSyncStatus(profile.id, nullptr);
    // No answer adds neither key nor record, so such a profile does not hold the aggregate at
    // checking.
    if (!record) continue;
    out.keys.push_back(profile.id);
    out.records.push_back(std::move(*record));
  }
  return out;
}

}  // namespace ixo_client
