/*
 * Stores one guest migration on disk as JSON and reads it back. The journal is a single pending
 * file under the base directory, rewritten whole on each save, while a receipt is one file per
 * operation under the account directory. Both go through GuestMigrationMappingsToJson, and only
 * the journal reader turns mappings back into structs. Reading is strict about the fields that
 * identify the run and its rows and lenient about the rest, and a failed read leaves the caller's
 * struct as it was.
 */
#include "ixo_guest_migration_journal.h"

#include <utility>

#include "ixo_feedback_files.h"
#include "ixo_file_io.h"
#include "ixo_string_util.h"
#include "ixo_text_conversion.h"
#include "ixo_windows.h"

namespace ixo_client {
namespace {

// Indexed by the numeric value of GuestMigrationPhase, so the order and the count of three must
// follow the enum. The texts themselves are what the journal file holds, so changing one makes a
// journal already on disk unreadable.
constexpr const char* kPhaseTexts[] = {"prepared", "targetImported", "sourceDirectoryStaged"};

base::DictValue StringMapToJson(const std::map<std::string, std::string>& map) {
  base::DictValue out;
  for (const auto& [key, value] : map) out.Set(key, value);
  return out;
}

base::ListValue StringListToJson(const std::vector<std::string>& list) {
  base::ListValue out;
  for (const std::string& value : list) out.Append(value);
  return out;
}

void SetIfPresent(base::DictValue& out, const char* key, const std::optional<std::string>& value) {
  if (value) out.Set(key, *value);
}

// A missing key gives an empty map and an entry whose value is not a string is dropped, so damage
// inside these maps does not make the journal unreadable, unlike a malformed element in the object
// lists.
std::map<std::string, std::string> StringMapFromJson(const base::DictValue& in, const char* key) {
  std::map<std::string, std::string> out;
  const base::DictValue* dict = in.FindDict(key);
  if (!dict) return out;
  for (const auto& [name, value] : *dict) {
    if (const std::string* text = value.GetIfString()) out[name] = *text;
  }
  return out;
}

std::vector<std::string> StringListFromJson(const base::DictValue& in, const char* key) {
  std::vector<std::string> out;
  const base::ListValue* list = in.FindList(key);
  if (!list) return out;
  for (const base::Value& value : *list) {
    if (const std::string* text = value.GetIfString()) out.push_back(*text);
  }
  return out;
}

// Folds a missing key and an empty text into the same result, so callers that require a value need
// only test for empty.
std::string StringOrEmpty(const base::DictValue& in, const char* key) {
  const std::string* text = in.FindString(key);
  return text ? *text : std::string();
}

// Keeps an absent key apart from an empty text. SetIfPresent leaves the key out for nullopt, so an
// optional field survives a write and a read unchanged.
std::optional<std::string> OptionalString(const base::DictValue& in, const char* key) {
  const std::string* text = in.FindString(key);
  if (!text) return std::nullopt;
  return *text;
}

// False when an element is malformed: the whole journal is then unreadable.
bool MappingsFromJson(const base::DictValue& in, GuestMigrationMappings* out) {
  // Filled as a local and moved out at the end, so a false return halfway through a list leaves
  // the caller's mappings untouched.
  GuestMigrationMappings m;
  m.profileIDs = StringMapFromJson(in, "profileIDs");
  m.spaceIDs = StringMapFromJson(in, "spaceIDs");
  m.bookmarkGUIDs = StringMapFromJson(in, "bookmarkGUIDs");
  m.pinLineageIDs = StringMapFromJson(in, "pinLineageIDs");
  m.targetSpaceProfileIDs = StringMapFromJson(in, "targetSpaceProfileIDs");
  if (const base::ListValue* pins = in.FindList("pinnedTargets")) {
    for (const base::Value& value : *pins) {
      const base::DictValue* pin = value.GetIfDict();
      if (!pin) return false;
      GuestPinnedTarget target;
      target.sourceGUID = StringOrEmpty(*pin, "sourceGUID");
      target.targetGUID = StringOrEmpty(*pin, "targetGUID");
      // A pin entry that lacks either GUID ties no guest row to a target row, so it rejects the
      // journal instead of being skipped. The remaining pin fields fall back to nullopt, 0 or
      // false.
      if (target.sourceGUID.empty() || target.targetGUID.empty()) return false;
      target.targetProfileID = OptionalString(*pin, "targetProfileID");
      target.targetSpaceID = OptionalString(*pin, "targetSpaceID");
      target.targetIndex = pin->FindInt("targetIndex").value_or(0);
      target.targetSplitPartnerGUID = OptionalString(*pin, "targetSplitPartnerGUID");
      target.shouldInsert = pin->FindBool("shouldInsert").value_or(false);
      target.isDormant = pin->FindBool("isDormant").value_or(false);
      m.pinnedTargets.push_back(std::move(target));
    }
  }
  if (const base::ListValue* rules = in.FindList("urlRuleTargets")) {
    for (const base::Value& value : *rules) {
      const base::DictValue* rule = value.GetIfDict();
      if (!rule) return false;
      GuestUrlRuleTarget target;
      target.sourceID = StringOrEmpty(*rule, "sourceID");
      target.targetID = StringOrEmpty(*rule, "targetID");
      // Only the two rule IDs are required; an empty targetSpaceID is accepted and passed on.
      if (target.sourceID.empty() || target.targetID.empty()) return false;
      target.targetSpaceID = StringOrEmpty(*rule, "targetSpaceID");
      target.targetSortOrder = rule->FindInt("targetSortOrder").value_or(0);
      m.urlRuleTargets.push_back(std::move(target));
    }
  }
  // These entries record rules that were not imported, so an element must be an object but none of
  // its fields is required.
  if (const base::ListValue* skipped = in.FindList("skippedURLRules")) {
    for (const base::Value& value : *skipped) {
      const base::DictValue* rule = value.GetIfDict();
      if (!rule) return false;
      GuestSkippedUrlRule entry;
      entry.sourceID = StringOrEmpty(*rule, "sourceID");
      entry.targetSpaceID = StringOrEmpty(*rule, "targetSpaceID");
      entry.host = StringOrEmpty(*rule, "host");
      entry.pathPrefix = OptionalString(*rule, "pathPrefix");
      m.skippedURLRules.push_back(std::move(entry));
    }
  }
  m.defaultImportFolderGUID = OptionalString(in, "defaultImportFolderGUID");
  PinnedScope scope = PinnedScope::kProfile;
  const std::string* scope_text = in.FindString("targetPinnedTabScopeRawValue");
  // A missing or unknown scope name ends as kProfile. It is assigned again here because the parser
  // writes through its argument, and the result must not depend on what a failed parse left there.
  if (!scope_text || !ParsePinnedTabScope(*scope_text, scope)) scope = PinnedScope::kProfile;
  m.targetPinnedTabScope = scope;
  m.insertedProfileIDs = StringListFromJson(in, "insertedProfileIDs");
  m.insertedSpaceIDs = StringListFromJson(in, "insertedSpaceIDs");
  *out = std::move(m);
  return true;
}

std::wstring ReceiptsDirectory(const std::wstring& account_dir) {
  return account_dir + L"\\guestDataMigrations\\receipts";
}

}  // namespace

const char* GuestMigrationPhaseText(GuestMigrationPhase phase) {
  const int i = static_cast<int>(phase);
  // The range check keeps a value cast from outside the enum from reading past the table; 3, for
  // example, gives "prepared".
  return i >= 0 && i < 3 ? kPhaseTexts[i] : kPhaseTexts[0];
}

std::string NewLowerCaseUuid() {
  return ToLowerAscii(NewUuidString());
}

std::wstring GuestMigrationJournalDirectory(const std::wstring& base) {
  return base + L"\\Ixo\\guestDataMigration";
}

std::wstring GuestMigrationJournalPath(const std::wstring& base) {
  return GuestMigrationJournalDirectory(base) + L"\\pending.json";
}

// The keys must match those MappingsFromJson looks up: a key renamed on one side reads back as an
// empty or default value, with no error.
base::DictValue GuestMigrationMappingsToJson(const GuestMigrationMappings& m) {
  base::DictValue out;
  out.Set("profileIDs", StringMapToJson(m.profileIDs));
  out.Set("spaceIDs", StringMapToJson(m.spaceIDs));
  out.Set("bookmarkGUIDs", StringMapToJson(m.bookmarkGUIDs));
  base::ListValue pins;
  for (const GuestPinnedTarget& target : m.pinnedTargets) {
    base::DictValue pin;
    pin.Set("sourceGUID", target.sourceGUID);
    pin.Set("targetGUID", target.targetGUID);
    SetIfPresent(pin, "targetProfileID", target.targetProfileID);
    SetIfPresent(pin, "targetSpaceID", target.targetSpaceID);
    pin.Set("targetIndex", static_cast<int>(target.targetIndex));
    SetIfPresent(pin, "targetSplitPartnerGUID", target.targetSplitPartnerGUID);
    pin.Set("shouldInsert", target.shouldInsert);
    pin.Set("isDormant", target.isDormant);
    pins.Append(std::move(pin));
  }
  out.Set("pinnedTargets", std::move(pins));
  out.Set("pinLineageIDs", StringMapToJson(m.pinLineageIDs));
  base::ListValue rules;
  for (const GuestUrlRuleTarget& target : m.urlRuleTargets) {
    base::DictValue rule;
    rule.Set("sourceID", target.sourceID);
    rule.Set("targetID", target.targetID);
    rule.Set("targetSpaceID", target.targetSpaceID);
    rule.Set("targetSortOrder", static_cast<int>(target.targetSortOrder));
    rules.Append(std::move(rule));
  }
  out.Set("urlRuleTargets", std::move(rules));
  base::ListValue skipped;
  for (const GuestSkippedUrlRule& entry : m.skippedURLRules) {
    base::DictValue rule;
    rule.Set("sourceID", entry.sourceID);
    rule.Set("targetSpaceID", entry.targetSpaceID);
    rule.Set("host", entry.host);
    SetIfPresent(rule, "pathPrefix", entry.pathPrefix);
    skipped.Append(std::move(rule));
  }
  out.Set("skippedURLRules", std::move(skipped));
  SetIfPresent(out, "defaultImportFolderGUID", m.defaultImportFolderGUID);
  out.Set("targetPinnedTabScopeRawValue", PinnedTabScopeName(m.targetPinnedTabScope));
  out.Set("targetSpaceProfileIDs", StringMapToJson(m.targetSpaceProfileIDs));
  out.Set("insertedProfileIDs", StringListToJson(m.insertedProfileIDs));
  out.Set("insertedSpaceIDs", StringListToJson(m.insertedSpaceIDs));
  return out;
}

bool WriteGuestMigrationJournal(const std::wstring& base, const GuestMigrationJournal& journal) {
  base::DictValue out;
  out.Set("operationID", journal.operationID);
  out.Set("sourceUserID", journal.sourceUserID);
  out.Set("targetUserID", journal.targetUserID);
  out.Set("snapshotID", journal.snapshotID);
  out.Set("phase", GuestMigrationPhaseText(journal.phase));
  out.Set("mappings", GuestMigrationMappingsToJson(journal.mappings));
  // The directory may not exist before the first migration. If it cannot be created, the function
  // returns before the journal file is touched.
  if (!EnsureDirectory(GuestMigrationJournalDirectory(base))) return false;
  return SaveJsonFile(GuestMigrationJournalPath(base), std::move(out), 0);
}

GuestJournalRead ReadGuestMigrationJournal(const std::wstring& base, GuestMigrationJournal* out) {
  base::DictValue in;
  // Absence and failure are kept apart: kNone means no run is pending, while each other load
  // failure is reported as kUnreadable, so the caller can tell that a journal exists but cannot be
  // followed.
  switch (LoadJsonFile(GuestMigrationJournalPath(base), &in, nullptr)) {
    case JsonFileLoadResult::kMissing:
      return GuestJournalRead::kNone;
    case JsonFileLoadResult::kLoaded:
      break;
    default:
      return GuestJournalRead::kUnreadable;
  }
  GuestMigrationJournal journal;
  journal.operationID = StringOrEmpty(in, "operationID");
  journal.sourceUserID = StringOrEmpty(in, "sourceUserID");
  journal.targetUserID = StringOrEmpty(in, "targetUserID");
  journal.snapshotID = StringOrEmpty(in, "snapshotID");
  const std::string phase = StringOrEmpty(in, "phase");
  bool known = false;
  // The text must match exactly; "Prepared" with a capital would leave known false and the journal
  // unreadable. The index of the match is the enum value.
  for (int i = 0; i < 3; ++i) {
    if (phase == kPhaseTexts[i]) {
      journal.phase = static_cast<GuestMigrationPhase>(i);
      known = true;
    }
  }
  const base::DictValue* mappings = in.FindDict("mappings");
  // The run cannot be resumed without its phase, mappings, operation and target account. An empty
  // sourceUserID or snapshotID is let through.
  if (!known || !mappings || journal.operationID.empty() || journal.targetUserID.empty()) {
    return GuestJournalRead::kUnreadable;
  }
  if (!MappingsFromJson(*mappings, &journal.mappings)) return GuestJournalRead::kUnreadable;
  *out = std::move(journal);
  return GuestJournalRead::kRead;
}

void DeleteGuestMigrationJournal(const std::wstring& base) {
  (void)DeleteFileIfPresent(GuestMigrationJournalPath(base));
}

// The file name comes from operationID, so writing the receipt of the same operation again goes to
// the same path. The phase is not stored, since a receipt stands for a finished import.
bool WriteGuestMigrationReceipt(const std::wstring& account_dir,
                                const GuestMigrationJournal& journal,
                                const std::map<std::string, std::string>& target_theme_ids) {
  base::DictValue out;
  out.Set("operationID", journal.operationID);
  out.Set("sourceUserID", journal.sourceUserID);
  out.Set("targetUserID", journal.targetUserID);
  out.Set("snapshotID", journal.snapshotID);
  // Milliseconds since 1970 are far beyond a 32-bit integer, while a double holds whole numbers
  // exactly up to 2^53. The reader fetches the value with FindDouble to match.
  out.Set("completedAt", static_cast<double>(UnixTimeMs()));
  out.Set("mappings", GuestMigrationMappingsToJson(journal.mappings));
  out.Set("targetThemeIds", StringMapToJson(target_theme_ids));
  const std::wstring dir = ReceiptsDirectory(account_dir);
  if (!EnsureDirectory(dir)) return false;
  return SaveJsonFile(dir + L"\\" + Utf8ToWide(journal.operationID) + L".json", std::move(out), 0);
}

std::optional<int64_t> ReadGuestMigrationReceiptTime(const std::wstring& account_dir,
                                                     const std::string& operation_id) {
  base::DictValue in;
  const std::wstring path =
      ReceiptsDirectory(account_dir) + L"\\" + Utf8ToWide(operation_id) + L".json";
  // The empty check runs first, so no file named just ".json" is ever looked up.
  if (operation_id.empty() || LoadJsonFile(path, &in, nullptr) != JsonFileLoadResult::kLoaded) {
    return std::nullopt;
  }
  const std::optional<double> completed = in.FindDouble("completedAt");
  // A zero or negative time counts as no receipt time.
  if (!completed || *completed <= 0) return std::nullopt;
  return static_cast<int64_t>(*completed);
}

// The result depends only on the arguments, so repeating a step with the same inputs gives the
// same ID. For operation "x", kind "space" and position 2 it is "guest-import-x-space-2". The
// caller must add the result to its own set before asking for the next one.
std::string GuestImportId(const std::string& operation_id, const std::string& kind,
                          int32_t position, const std::set<std::string>& taken) {
  const std::string first =
      "guest-import-" + operation_id + "-" + kind + "-" + std::to_string(position);
  std::string candidate = first;
  // Each suffix is put on the first form, not on the last candidate, so the tries run "-2",
  // "-2-1", "-2-2" and do not pile up as "-2-1-2".
  for (int counter = 1; taken.count(candidate); ++counter) {
    candidate = first + "-" + std::to_string(counter);
  }
  return candidate;
}

bool EnsureDirectory(const std::wstring& path) { return CreateDirectoryTree(path); }

}  // namespace ixo_client
