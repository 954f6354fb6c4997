#include "ixo_orphan_profiles.h"

#include <algorithm>
#include <utility>

#include "ixo_json_value.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"

namespace ixo_client {
namespace {

constexpr wchar_t kKnownProfilesFile[] = L"\\IxoKnownProfiles.json";
constexpr int kKnownProfilesSchema = 1;

std::string Joined(const std::vector<std::string>& ids) {
  std::string out;
  for (const std::string& id : ids) {
    if (!out.empty()) out += ", ";
    out += id;
  }
  return out;
}

}  // namespace

bool IsReservedProfileId(const std::string& id) {
  return id.empty() || id == "Default" || id == "IxoChat";
}

OrphanProfileDecision DecideOrphanCleanup(const OrphanProfileFacts& facts) {
  OrphanProfileDecision decision;
  bool listed_holds_data = false;
  for (const std::string& id : facts.referenced) {
    if (IsReservedProfileId(id)) continue;
    if (facts.engine_ids.count(id)) {
      listed_holds_data = true;
      continue;
    }
    if (facts.in_use.count(id)) continue;
    if (std::find(decision.orphans.begin(), decision.orphans.end(), id) != decision.orphans.end()) {
      continue;
    }
    decision.orphans.push_back(id);
    if (facts.known_ids.count(id)) decision.listed_before.push_back(id);
  }
  if (decision.orphans.empty()) return decision;
  const bool loaded = facts.known_result == JsonFileLoadResult::kLoaded;
  decision.proceed = decision.listed_before.empty() &&
                     (listed_holds_data || loaded || decision.orphans.size() == 1);
  if (decision.proceed) return decision;
  decision.refusal =
      "[IxoProfiles] orphan cleanup SKIPPED: Local State looks reset, nothing deleted. "
      "Not listed: " +
      Joined(decision.orphans) + "; " +
      (decision.listed_before.empty()
           ? std::string("no earlier record, and no listed profile besides Default holds data")
           : "listed at an earlier launch: " + Joined(decision.listed_before)) +
      ". Their data stays bound to those ids.";
  return decision;
}

JsonFileLoadResult LoadKnownProfiles(const std::wstring& user_data_dir, std::set<std::string>* ids) {
  ids->clear();
  if (user_data_dir.empty()) return JsonFileLoadResult::kUnreadable;
  base::DictValue file;
  const JsonFileLoadResult result =
      LoadJsonFile(user_data_dir + kKnownProfilesFile, &file, nullptr);
  if (result != JsonFileLoadResult::kLoaded) return result;
  if (const base::ListValue* list = file.FindList("ids")) {
    for (const base::Value& element : *list) {
      if (const std::string* id = element.GetIfString()) ids->insert(*id);
    }
  }
  return result;
}

void UpdateKnownProfiles(const std::wstring& user_data_dir, JsonFileLoadResult result,
                         const std::set<std::string>& known, const std::set<std::string>& engine) {
  if (user_data_dir.empty() || result == JsonFileLoadResult::kUnreadable) return;
  std::set<std::string> all = known;
  all.insert(engine.begin(), engine.end());
  if (result == JsonFileLoadResult::kLoaded && all == known) return;
  base::ListValue ids;
  for (const std::string& id : all) ids.Append(id);
  base::DictValue file;
  file.Set("ids", std::move(ids));
  if (!SaveJsonFile(user_data_dir + kKnownProfilesFile, std::move(file), kKnownProfilesSchema)) {
    LOG(WARNING) << "[IxoProfiles] known-profiles record not written";
  }
}

namespace {
constexpr char kProfileMappingMember[] = "sync.profileGlobalUuids";
}  // namespace

KeyStateProfileMapping::KeyStateProfileMapping(const std::wstring& path) : path_(path) {
  if (LoadJsonFile(path_, &root_, nullptr) == JsonFileLoadResult::kUnreadable) {
    saves_off_ = true;
    root_ = base::DictValue();
  }
}

std::map<std::string, std::string> KeyStateProfileMapping::ProfileGlobalUuids() const {
  std::map<std::string, std::string> map;
  if (const base::DictValue* member = root_.FindDict(kProfileMappingMember)) {
    for (const auto& [id, value] : *member) {
      if (const std::string* uuid = value.GetIfString()) map[id] = *uuid;
    }
  }
  return map;
}

bool KeyStateProfileMapping::SetProfileGlobalUuids(const std::map<std::string, std::string>& map) {
  if (saves_off_) return false;
  base::DictValue mapping;
  for (const auto& [id, uuid] : map) mapping.Set(id, uuid);
  base::DictValue updated = root_.Clone();
  updated.Set(kProfileMappingMember, std::move(mapping));
  std::string text;
  if (!WriteJsonWithOptions(updated, JsonWriteOptions::kPrettyPrint, &text) ||
      !WriteFileAtomic(path_, text)) {
    return false;
  }
  root_ = std::move(updated);
  return true;
}

}  // namespace ixo_client
