/*
 * Holds a small set of sync facts in memory, mirrors each change to a JSON file and copies the
 * facts into telemetry properties. Load restores them and fixes the path; until then setters work
 * in memory only, because Save does nothing without a path. Public methods take the mutex, while
 * ForgetFacts and Save expect it to be held. Worker results carry the generation they started
 * under, and a mismatch discards them.
 */
#include "ixo_sync_launch_metrics.h"

#include <algorithm>

#include "ixo_file_io.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"

namespace ixo_client {

void SyncLaunchMetrics::Load(const std::wstring& directory) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!path_.empty() || directory.empty()) return;
  // Set before the read, so a missing or malformed file still leaves a path for later saves, and a
  // second Load returns early.
  path_ = directory + L"\\IxoSyncLaunchMetrics.json";
  std::string text;
  if (!TryReadFileToString(path_, &text)) return;
  std::optional<base::DictValue> object = ParseJsonDict(text, 0, 200);
  if (!object) return;
  enabled_ = object->FindBool("enabled").value_or(false);
  active_devices_ = object->FindInt("activeDevices");
  // An absent list leaves the profiles unknown, while an empty one means a known count of zero.
  // Entries that are not strings are skipped.
  if (const base::ListValue* profiles = object->FindList("accountProfiles")) {
    std::set<std::string> known;
    for (const base::Value& item : *profiles) {
      if (const std::string* id = item.GetIfString()) known.insert(*id);
    }
    account_profiles_ = std::move(known);
  }
  if (const base::DictValue* flags = object->FindDict("defaultFlags")) {
    for (const auto& [id, value] : *flags) {
      if (std::optional<bool> flag = value.GetIfBool()) default_flags_[id] = *flag;
    }
  }
}

int64_t SyncLaunchMetrics::Generation() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return generation_;
}

// Takes no lock itself: its callers hold the mutex, and std::mutex cannot be locked twice by one
// thread.
void SyncLaunchMetrics::ForgetFacts() {
  enabled_ = false;
  active_devices_.reset();
  account_profiles_.reset();
  default_flags_.clear();
}

// The number rises under the same lock that clears the facts, so a late setter from the old
// account cannot slip in between. It is not saved; counting begins at 1 for each object.
void SyncLaunchMetrics::StartNewGeneration() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++generation_;
  ForgetFacts();
  Save();
}

// Keeps the generation, so setters holding the current number still take effect afterwards.
void SyncLaunchMetrics::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  ForgetFacts();
  Save();
}

void SyncLaunchMetrics::SetEnabled(bool enabled) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Save();
}

void SyncLaunchMetrics::SetActiveDevices(int64_t generation, int32_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An unset count equals no number, so a first count of 0 is still stored and saved.
  if (generation != generation_ || active_devices_ == count) return;
  active_devices_ = count;
  Save();
}

void SyncLaunchMetrics::SetAccountProfiles(int64_t generation,
                                           const std::set<std::string>& profiles) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (generation != generation_) return;
  const size_t before = default_flags_.size();
  // Flags of profiles that left the account go too. With flags for a and b and a new set of only
  // a, b's flag is erased, and dropped forces a save even if the set itself is unchanged.
  std::erase_if(default_flags_, [&](const auto& entry) { return !profiles.count(entry.first); });
  const bool dropped = default_flags_.size() != before;
  if (account_profiles_ && *account_profiles_ == profiles && !dropped) return;
  account_profiles_ = profiles;
  Save();
}

void SyncLaunchMetrics::SetDefaultFlag(int64_t generation, const std::string& profile,
                                       bool flagged) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (generation != generation_) return;
  auto it = default_flags_.find(profile);
  if (it != default_flags_.end() && it->second == flagged) return;
  default_flags_[profile] = flagged;
  Save();
}

std::vector<std::string> SyncLaunchMetrics::ProfilesMissingFlags(
    const std::vector<std::string>& candidates, const std::set<std::string>& excluded) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> missing;
  for (const std::string& id : candidates) {
    if (missing.size() == 3) break;
    // A flag known to be false counts as present. For candidates a to e with a excluded and b
    // stored as false, the result is c, d, e.
    if (excluded.count(id) || default_flags_.count(id)) continue;
    missing.push_back(id);
  }
  return missing;
}

// Unknown facts are left out rather than sent as zero, and while sync is off only sync_enabled is
// set.
void SyncLaunchMetrics::AddTelemetryProperties(base::DictValue& properties) const {
  std::lock_guard<std::mutex> lock(mutex_);
  properties.Set("sync_enabled", enabled_);
  if (!enabled_) return;
  if (active_devices_) properties.Set("sync_paired_device_count", static_cast<int>(*active_devices_));
  if (!account_profiles_) return;
  properties.Set("sync_account_profile_count", static_cast<int>(account_profiles_->size()));
  int flagged = 0;
  for (const std::string& id : *account_profiles_) {
    auto it = default_flags_.find(id);
    // A partial count would be too low. With three profiles and two known flags, the profile count
    // is sent but the flagged count is not.
    if (it == default_flags_.end()) return;  // not every flag is known yet
    if (it->second) ++flagged;
  }
  properties.Set("sync_default_flagged_profile_count", flagged);
}

void SyncLaunchMetrics::Save() {
  if (path_.empty()) return;
  base::DictValue object;
  object.Set("enabled", enabled_);
  // Unknown values are omitted, so Load brings them back as unknown and not as zero or empty.
  if (active_devices_) object.Set("activeDevices", static_cast<int>(*active_devices_));
  if (account_profiles_) {
    base::ListValue list;
    for (const std::string& id : *account_profiles_) list.Append(id);
    object.Set("accountProfiles", std::move(list));
  }
  base::DictValue flags;
  for (const auto& [id, flag] : default_flags_) flags.Set(id, flag);
  object.Set("defaultFlags", std::move(flags));
  std::string text;
  if (!WriteJson(object, &text)) return;
  // A failed write keeps the old file; the facts in memory stay as set.
  (void)WriteFileAtomic(path_, text);
}

}  // namespace ixo_client
