// The record of one guest data migration: the identifier mappings every step
// fills or follows, the journal that lets an interrupted run finish at the
// next start, and the receipt of a finished import. UI thread; plain values
// owned by the run; failures come back as false or an unreadable result.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ixo_json_value.h"
#include "ixo_local_store.h"

namespace ixo_client {

inline constexpr char kGuestMigrationSourceUserId[] = "default-account-id";

struct GuestPinnedTarget {
  std::string sourceGUID;
  std::string targetGUID;
  std::optional<std::string> targetProfileID;
  std::optional<std::string> targetSpaceID;
  int32_t targetIndex = 0;
  std::optional<std::string> targetSplitPartnerGUID;
  bool shouldInsert = false;
  bool isDormant = false;
  bool operator==(const GuestPinnedTarget&) const = default;
};

struct GuestUrlRuleTarget {
  std::string sourceID;
  std::string targetID;
  std::string targetSpaceID;
  int32_t targetSortOrder = 0;
  bool operator==(const GuestUrlRuleTarget&) const = default;
};

struct GuestSkippedUrlRule {
  std::string sourceID;
  std::string targetSpaceID;
  std::string host;
  std::optional<std::string> pathPrefix;
  bool operator==(const GuestSkippedUrlRule&) const = default;
};

struct GuestMigrationMappings {
  std::map<std::string, std::string> profileIDs;
  std::map<std::string, std::string> spaceIDs;
  std::map<std::string, std::string> bookmarkGUIDs;
  std::vector<GuestPinnedTarget> pinnedTargets;
  std::map<std::string, std::string> pinLineageIDs;
  std::vector<GuestUrlRuleTarget> urlRuleTargets;
  std::vector<GuestSkippedUrlRule> skippedURLRules;
  std::optional<std::string> defaultImportFolderGUID;
  PinnedScope targetPinnedTabScope = PinnedScope::kProfile;
  std::map<std::string, std::string> targetSpaceProfileIDs;
  std::vector<std::string> insertedProfileIDs;
  std::vector<std::string> insertedSpaceIDs;
  bool operator==(const GuestMigrationMappings&) const = default;
};

// Stored as text; phases only move forward.
enum class GuestMigrationPhase : int {
  kPrepared = 0,
  kTargetImported = 1,
  kSourceDirectoryStaged = 2,
};
const char* GuestMigrationPhaseText(GuestMigrationPhase phase);

struct GuestMigrationJournal {
  std::string operationID;
  std::string sourceUserID;
  std::string targetUserID;
  std::string snapshotID;
  GuestMigrationPhase phase = GuestMigrationPhase::kPrepared;
  GuestMigrationMappings mappings;
  bool operator==(const GuestMigrationJournal&) const = default;
};

enum class GuestJournalRead : int { kNone = 0, kRead = 1, kUnreadable = 2 };

// A fresh version-4 UUID in lower case.
std::string NewLowerCaseUuid();

// base + "\Ixo\guestDataMigration" and the journal file inside it.
std::wstring GuestMigrationJournalDirectory(const std::wstring& base);
std::wstring GuestMigrationJournalPath(const std::wstring& base);

[[nodiscard]] bool WriteGuestMigrationJournal(const std::wstring& base,
                                              const GuestMigrationJournal& journal);
// `out` is replaced only when the answer is kRead.
GuestJournalRead ReadGuestMigrationJournal(const std::wstring& base, GuestMigrationJournal* out);
void DeleteGuestMigrationJournal(const std::wstring& base);
// One file per operation under the account's "guestDataMigrations\receipts".
[[nodiscard]] bool WriteGuestMigrationReceipt(
    const std::wstring& account_dir, const GuestMigrationJournal& journal,
    const std::map<std::string, std::string>& target_theme_ids);

// The time the receipt of `operation_id` records its import as done, in
// milliseconds since 1970; nullopt when the receipt is missing or unreadable.
std::optional<int64_t> ReadGuestMigrationReceiptTime(const std::wstring& account_dir,
                                                     const std::string& operation_id);

base::DictValue GuestMigrationMappingsToJson(const GuestMigrationMappings& mappings);

// "guest-import-<op>-<kind>-<position>", with "-1", "-2", ... appended while
// taken. `taken` is not changed.
std::string GuestImportId(const std::string& operation_id, const std::string& kind,
                          int32_t position, const std::set<std::string>& taken);

// Creates the directory and its parents; true when it exists afterwards.
[[nodiscard]] bool EnsureDirectory(const std::wstring& path);

}  // namespace ixo_client
