#include "ixo_space_ledger_file.h"

#include <utility>

#include "ixo_file_io.h"
#include "ixo_string_util.h"
#include "ixo_sync_marker_file.h"

namespace ixo_client::sync {

namespace {

constexpr int kLedgerFormat = 2;

// The account-wide flags, in the order they are written.
struct TableFlag {
  const char* key;
  bool SpaceSyncTable::*member;
};
constexpr TableFlag kTableFlags[] = {
    {"drainInProgress", &SpaceSyncTable::drainInProgress},
    {"hasDrainedFullReplay", &SpaceSyncTable::hasDrainedFullReplay},
    {"hadRecords", &SpaceSyncTable::hadRecords},
    {"spaceSectionEnabled", &SpaceSyncTable::spaceSectionEnabled},
    {"markerMovedWhileGateShut", &SpaceSyncTable::markerMovedWhileGateShut},
    {"didReplayForEmptyTable", &SpaceSyncTable::didReplayForEmptyTable},
    {"bookmarksHadRecords", &SpaceSyncTable::bookmarksHadRecords},
    {"pinsHadRecords", &SpaceSyncTable::pinsHadRecords},
    {"urlRulesHadRecords", &SpaceSyncTable::urlRulesHadRecords},
    {"bookmarksReplayedForEmptyTable", &SpaceSyncTable::bookmarksReplayedForEmptyTable},
    {"pinsReplayedForEmptyTable", &SpaceSyncTable::pinsReplayedForEmptyTable},
    {"urlRulesReplayedForEmptyTable", &SpaceSyncTable::urlRulesReplayedForEmptyTable},
};

using OptionalText = std::optional<std::string> SpaceSyncRow::*;
constexpr std::pair<const char*, OptionalText> kRowTexts[] = {
    {"entityId", &SpaceSyncRow::entityId},
    {"heldProfileUuid", &SpaceSyncRow::heldProfileUuid},
    {"heldForLocalProfileId", &SpaceSyncRow::heldForLocalProfileId},
};
constexpr std::pair<const char*, OptionalText> kRowEntities[] = {
    {"reconciled", &SpaceSyncRow::reconciled},
    {"server", &SpaceSyncRow::server},
    {"pendingApply", &SpaceSyncRow::pendingApply},
    {"pendingProjection", &SpaceSyncRow::pendingProjection},
    // Absent in ledgers written before it was kept.
    {"serverPayloadUnrecognised", &SpaceSyncRow::serverPayloadUnrecognised},
};
constexpr std::pair<const char*, bool SpaceSyncRow::*> kRowFlags[] = {
    {"pendingDelete", &SpaceSyncRow::pendingDelete},
    {"pendingTombstone", &SpaceSyncRow::pendingTombstone},
    {"hidden", &SpaceSyncRow::hidden},
};
constexpr std::pair<const char*, std::optional<int64_t> SpaceSyncRow::*> kRowTimes[] = {
    {"deletedAtMs", &SpaceSyncRow::deletedAtMs},
    {"refusedAtMs", &SpaceSyncRow::refusedAtMs},
    {"purgedAtMs", &SpaceSyncRow::purgedAtMs},
};

// 64-bit numbers travel as decimal text; anything else reads as absent.
std::optional<int64_t> DecimalMember(const base::DictValue& object, const char* key) {
  const std::string* text = object.FindString(key);
  int64_t value = 0;
  if (!text || !StringToInt64(*text, &value)) return std::nullopt;
  return value;
}

SpaceSyncRow ReadRow(const base::DictValue& o) {
  SpaceSyncRow row;
  for (const auto& [key, member] : kRowTexts) {
    if (const std::string* text = o.FindString(key)) row.*member = *text;
  }
  row.version = DecimalMember(o, "version").value_or(0);
  for (const auto& [key, member] : kRowEntities) {
    if (const std::string* text = o.FindString(key)) row.*member = DecodeBase64Field(*text);
  }
  for (const auto& [key, member] : kRowFlags) row.*member = o.FindBool(key).value_or(false);
  row.deleteRejectRounds = o.FindInt("deleteRejectRounds").value_or(0);
  for (const auto& [key, member] : kRowTimes) row.*member = DecimalMember(o, key);
  return row;
}

base::DictValue WriteRow(const SpaceSyncRow& row) {
  base::DictValue o;
  for (const auto& [key, member] : kRowTexts) {
    if (row.*member) o.Set(key, *(row.*member));
  }
  o.Set("version", std::to_string(row.version));
  for (const auto& [key, member] : kRowEntities) {
    if (row.*member) o.Set(key, EncodeBase64Field(*(row.*member)));
  }
  for (const auto& [key, member] : kRowFlags) o.Set(key, row.*member);
  o.Set("deleteRejectRounds", static_cast<int>(row.deleteRejectRounds));
  for (const auto& [key, member] : kRowTimes) {
    if (row.*member) o.Set(key, std::to_string(*(row.*member)));
  }
  return o;
}

void ReadTable(const base::DictValue& root, SpaceSyncTable& table) {
  if (const base::DictValue* cursors = root.FindDict("cursors")) {
    for (const auto& [uuid, value] : *cursors) {
      if (const base::DictValue* row = value.GetIfDict()) table.rows.emplace(uuid, ReadRow(*row));
    }
  }
  for (const TableFlag& flag : kTableFlags) {
    table.*flag.member = root.FindBool(flag.key).value_or(false);
  }
  // A file of this format that lacks the member was written before the
  // acceptance rules were versioned, unlike a new table.
  table.inboundAcceptanceVersion = root.FindInt("inboundAcceptanceVersion").value_or(0);
  if (const std::string* birthday = root.FindString("lastDrainedBirthday")) {
    table.lastDrainedBirthday = *birthday;
  }
  if (const base::ListValue* kinds = root.FindList("replayedKinds")) {
    for (const base::Value& kind : *kinds) {
      if (const std::string* name = kind.GetIfString()) table.replayedKinds.insert(*name);
    }
  }
  if (const base::DictValue* hashes = root.FindDict("unreadableTagHashes")) {
    for (const auto& [key, value] : *hashes) {
      const std::string* text = value.GetIfString();
      int64_t hash = 0;
      if (text && StringToInt64(*text, &hash)) {
        table.unreadableTagHashes.emplace(key, hash);
      }
    }
  }
}

base::DictValue WriteTable(const SpaceSyncTable& table) {
  base::DictValue root;
  root.Set("formatVersion", kLedgerFormat);
  base::DictValue cursors;
  for (const auto& [uuid, row] : table.rows) cursors.Set(uuid, WriteRow(row));
  root.Set("cursors", std::move(cursors));
  for (const TableFlag& flag : kTableFlags) root.Set(flag.key, table.*flag.member);
  root.Set("inboundAcceptanceVersion", static_cast<int>(table.inboundAcceptanceVersion));
  if (table.lastDrainedBirthday) root.Set("lastDrainedBirthday", *table.lastDrainedBirthday);
  base::ListValue kinds;
  for (const std::string& kind : table.replayedKinds) kinds.Append(kind);
  root.Set("replayedKinds", std::move(kinds));
  base::DictValue hashes;
  for (const auto& [key, hash] : table.unreadableTagHashes) hashes.Set(key, std::to_string(hash));
  root.Set("unreadableTagHashes", std::move(hashes));
  return root;
}

}  // namespace

SpaceSyncTableFile::SpaceSyncTableFile(std::wstring path) : path_(std::move(path)) {}

SpaceSyncTable SpaceSyncTableFile::ReadSpaceSyncTable() {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::optional<FileIdentity> identity = ReadFileIdentity(path_);
  if (identity && identity == read_identity_) return read_table_;
  read_identity_.reset();
  SpaceSyncTable table;
  base::DictValue root;
  const JsonFileLoadResult result = LoadJsonFile(path_, &root, nullptr);
  read_only_ = result == JsonFileLoadResult::kUnreadable;
  if (result != JsonFileLoadResult::kLoaded) return table;
  const int format = root.FindInt("formatVersion").value_or(0);
  if (format > kLedgerFormat) {
    // A newer build's ledger: keep it whole for that build.
    read_only_ = true;
    return table;
  }
  if (format != kLedgerFormat) return table;
  ReadTable(root, table);
  read_table_ = table;
  read_identity_ = identity;
  return table;
}

bool SpaceSyncTableFile::WriteSpaceSyncTable(const SpaceSyncTable& table) {
  AfterWrite notify;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    read_identity_.reset();
    if (read_only_ || !WriteJsonFileCreatingDirectory(path_, WriteTable(table))) return false;
    notify = afterWrite;
  }
  // Outside the lock, so the callback may read the ledger itself.
  if (notify) notify(table);
  return true;
}

bool SpaceSyncTableFile::Delete() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    read_identity_.reset();
  }
  return DeleteStateFile(path_, mutex_, read_only_);
}

bool SpaceSyncTableFile::read_only() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return read_only_;
}

}  // namespace ixo_client::sync
