/*
 * Keeps archived entries, per-profile settings and last-use times in three SQLite tables behind
 * one connection. Open must succeed before the other store methods do anything, and each call to
 * it raises a counter by which callers can tell that their cached rows belong to an earlier
 * connection. Entries are written through PutOne and read back through ReadRow, which joins the
 * payload JSON with the two columns the payload leaves out. Batch writes run inside BEGIN and
 * Commit, with Rollback on a failed step. The free functions at the end turn a setting into a time
 * limit and build the keys of the activity table.
 */
#include "ixo_tab_archive_store.h"

#include <algorithm>

#include "ixo_logging.h"

namespace ixo_client {
namespace {

// Runs on each open, hence IF NOT EXISTS throughout. The profile, Space and time columns repeat
// what the payload holds so that SQL can filter and sort; readers take those values from the
// payload. Only reason and isPending live in columns alone.
constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS tabArchive ( id TEXT PRIMARY KEY NOT NULL, profileId TEXT NOT "
    "NULL, spaceId TEXT NOT NULL, archivedAt INTEGER NOT NULL, reason TEXT NOT NULL DEFAULT "
    "'autoArchived', payload TEXT NOT NULL, isPending INTEGER NOT NULL);CREATE INDEX IF NOT "
    "EXISTS tabArchiveProfile ON tabArchive(profileId, archivedAt);CREATE TABLE IF NOT EXISTS "
    "tabArchivePreference ( profileId TEXT PRIMARY KEY NOT NULL, idleMinutes INTEGER NOT NULL "
    "DEFAULT 0, enabledAt INTEGER);CREATE TABLE IF NOT EXISTS tabArchiveActivity ( key TEXT "
    "PRIMARY KEY NOT NULL, profileId TEXT NOT NULL, lastUsedAt INTEGER NOT NULL);";

// Not needed by readers of the file: it keeps a Space's listing from reading
// every entry of its profile.
constexpr char kSpaceIndex[] =
    "CREATE INDEX IF NOT EXISTS tabArchiveSpace ON tabArchive(profileId, spaceId, archivedAt);";

// Also not needed by readers: the first sweep after an open looks for
// entries left pending, which are few, without reading every payload.
constexpr char kPendingIndex[] =
    "CREATE INDEX IF NOT EXISTS tabArchivePending ON tabArchive(archivedAt, id) WHERE "
    "isPending != 0;";

// Replaces the whole row when the id exists. That is how a pending entry is confirmed: the same
// record is put again with isPending cleared.
constexpr char kPut[] =
    "INSERT OR REPLACE INTO tabArchive (id, profileId, spaceId, archivedAt, reason, payload, "
    "isPending) VALUES (?, ?, ?, ?, ?, ?, ?);";

}  // namespace

bool IxoTabArchiveStore::Open(const std::string& directory) {
  db_.Close();
  // Counted before anything can fail, so a failed open also tells callers that their cached rows
  // are stale.
  ++open_count_;
  if (directory.empty()) return false;
  if (db_.Open(directory + "/" + kTabArchiveDatabaseName) != kSqlOk) {
    db_.Close();
    return false;
  }
  // Set before the first statement, so that the switch to WAL and the schema wait up to two
  // seconds for another connection's lock instead of failing at once.
  db_.SetBusyTimeout(2000);
  // A file that is not a database fails here, not at the open.
  if (db_.Execute("PRAGMA journal_mode=WAL;") != kSqlOk || db_.Execute(kSchema) != kSqlOk ||
      db_.Execute(kSpaceIndex) != kSqlOk || db_.Execute(kPendingIndex) != kSqlOk) {
    db_.Close();
    return false;
  }
  return true;
}

// The bind numbers follow the column order in kPut, and the two must change together. Opens no
// transaction, so it can run alone from Put or inside the one PutAll holds.
bool IxoTabArchiveStore::PutOne(const IxoTabArchiveRecord& record) {
  IxoSqlStatement s(db_, kPut);
  s.BindText(1, record.id);
  s.BindText(2, record.profileId);
  s.BindText(3, record.spaceId);
  s.BindInt64(4, record.archivedAt);
  s.BindText(5, record.reason.empty() ? std::string("autoArchived") : record.reason);
  s.BindText(6, record.ToPayloadJson());
  s.BindInt64(7, record.isPending ? 1 : 0);
  return s.Step() == kSqlDone;
}

bool IxoTabArchiveStore::Put(const IxoTabArchiveRecord& record) {
  return IsOpen() && PutOne(record);
}

bool IxoTabArchiveStore::Commit() {
  if (db_.Execute("COMMIT;") == kSqlOk) return true;
  // A COMMIT that fails, for instance on a busy file, can leave the transaction open, and the next
  // BEGIN would then be refused. Rolling back ends it.
  Rollback();
  return false;
}

void IxoTabArchiveStore::Rollback() { (void)db_.Execute("ROLLBACK;"); }

// One failed row undoes those before it. An empty list commits an empty transaction and answers
// true.
bool IxoTabArchiveStore::PutAll(const std::vector<IxoTabArchiveRecord>& records) {
  if (!IsOpen() || db_.Execute("BEGIN;") != kSqlOk) return false;
  for (const IxoTabArchiveRecord& record : records) {
    if (!PutOne(record)) {
      Rollback();
      return false;
    }
  }
  return Commit();
}

// An id with no row deletes nothing and still counts as success, so true does not mean that every
// id existed.
bool IxoTabArchiveStore::Delete(const std::vector<std::string>& ids) {
  if (!IsOpen()) return false;
  IxoSqlStatement s(db_, "DELETE FROM tabArchive WHERE id = ?;");
  // Validity is checked before BEGIN, so that this early return leaves no transaction open.
  if (!s.is_valid() || db_.Execute("BEGIN;") != kSqlOk) return false;
  for (const std::string& id : ids) {
    s.BindText(1, id);
    if (s.Step() != kSqlDone) {
      Rollback();
      return false;
    }
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    s.Reset();
  }
  return Commit();
}

// Expects the columns payload, reason, isPending in this order, as each SELECT feeding it lists
// them. The payload is read first; the columns then fill the two fields it does not carry.
std::optional<IxoTabArchiveRecord> IxoTabArchiveStore::ReadRow(const IxoSqlStatement& s) {
  IxoTabArchiveRecord record;
  if (!record.FromPayloadJson(s.ColumnText(0))) return std::nullopt;
  record.reason = s.ColumnText(1);
  record.isPending = s.ColumnInt64(2) != 0;
  return record;
}

// An absent row and an unreadable payload both answer nullopt. Pending entries are returned as
// well, so callers that must not use them check isPending, as ProcessRestore does.
std::optional<IxoTabArchiveRecord> IxoTabArchiveStore::Get(const std::string& id) {
  if (!IsOpen()) return std::nullopt;
  IxoSqlStatement s(db_, "SELECT payload, reason, isPending FROM tabArchive WHERE id = ?;");
  s.BindText(1, id);
  if (s.Step() != kSqlRow) return std::nullopt;
  return ReadRow(s);
}

std::vector<IxoTabArchiveRecord> IxoTabArchiveStore::ReadRows(IxoSqlStatement& s,
                                                              bool include_pending) {
  std::vector<IxoTabArchiveRecord> records;
  int unreadable = 0;
  while (s.Step() == kSqlRow) {
    std::optional<IxoTabArchiveRecord> record = ReadRow(s);
    if (!record) ++unreadable;
    // Unreadable rows are counted and passed over, so that one bad payload does not hide the rest
    // of the list.
    if (!record || (record->isPending && !include_pending)) continue;
    records.push_back(std::move(*record));
  }
  LOG_IF(WARNING, unreadable > 0)
      << "[IxoTabArchiveStore] skipped " << unreadable << " entries whose payload does not read";
  return records;
}

std::vector<IxoTabArchiveRecord> IxoTabArchiveStore::List(const std::string& profile_id,
                                                          bool include_pending) {
  if (!IsOpen()) return {};
  IxoSqlStatement s(db_,
                    "SELECT payload, reason, isPending FROM tabArchive WHERE (?1 = '' OR "
                    "profileId = ?1) ORDER BY archivedAt DESC, id DESC;");
  s.BindText(1, profile_id);
  return ReadRows(s, include_pending);
}

std::vector<IxoTabArchiveRecord> IxoTabArchiveStore::ListSpace(const std::string& profile_id,
                                                               const std::string& space_id) {
  if (!IsOpen()) return {};
  IxoSqlStatement s(db_,
                    "SELECT payload, reason, isPending FROM tabArchive WHERE profileId = ?1 AND "
                    "spaceId = ?2 ORDER BY archivedAt DESC, id DESC;");
  s.BindText(1, profile_id);
  s.BindText(2, space_id);
  return ReadRows(s, /*include_pending=*/false);
}

std::vector<IxoTabArchiveRecord> IxoTabArchiveStore::ListPending() {
  if (!IsOpen()) return {};
  // The condition repeats the WHERE of kPendingIndex; SQLite uses a partial index only when the
  // query implies its condition.
  IxoSqlStatement s(db_,
                    "SELECT payload, reason, isPending FROM tabArchive WHERE isPending != 0 "
                    "ORDER BY archivedAt DESC, id DESC;");
  return ReadRows(s, /*include_pending=*/true);
}

bool IxoTabArchiveStore::PurgeProfile(const std::string& profile_id) {
  if (!IsOpen()) return false;
  IxoSqlStatement statements[] = {
      IxoSqlStatement(db_, "DELETE FROM tabArchive WHERE profileId = ?;"),
      IxoSqlStatement(db_, "DELETE FROM tabArchivePreference WHERE profileId = ?;"),
      IxoSqlStatement(db_, "DELETE FROM tabArchiveActivity WHERE profileId = ?;")};
  for (IxoSqlStatement& s : statements) {
    if (!s.is_valid()) return false;
    s.BindText(1, profile_id);
  }
  // No transaction: what an earlier step deleted stays deleted when a later one fails.
  for (IxoSqlStatement& s : statements) {
    if (s.Step() != kSqlDone) return false;
  }
  return true;
}

std::map<std::string, IxoTabArchivePreference> IxoTabArchiveStore::LoadPreferences() {
  std::map<std::string, IxoTabArchivePreference> preferences;
  if (!IsOpen()) return preferences;
  IxoSqlStatement s(db_, "SELECT profileId, idleMinutes, enabledAt FROM tabArchivePreference;");
  while (s.Step() == kSqlRow) {
    IxoTabArchivePreference preference;
    preference.idleMinutes = static_cast<int32_t>(s.ColumnInt64(1));
    // NULL is what SetPreference stores for a setting that is off; it reads back as 0.
    preference.enabledAt = s.ColumnIsNull(2) ? 0 : s.ColumnInt64(2);
    preferences[s.ColumnText(0)] = preference;
  }
  return preferences;
}

// Changing the limit while the setting is on keeps the old start time; switching on from off
// starts anew. On at 1000 with 30 minutes, then 60 minutes at 5000, keeps 1000; off and then on at
// 9000 gives 9000. Switching off keeps the row, with 0 minutes and a NULL time.
bool IxoTabArchiveStore::SetPreference(const std::string& profile_id, int32_t idle_minutes,
                                       int64_t now) {
  if (!IsOpen() || profile_id.empty()) return false;
  const std::map<std::string, IxoTabArchivePreference> preferences = LoadPreferences();
  std::optional<int64_t> enabled_at;
  if (idle_minutes != 0) {
    enabled_at = now;
    auto old = preferences.find(profile_id);
    if (old != preferences.end() && old->second.idleMinutes != 0 && old->second.enabledAt != 0) {
      enabled_at = old->second.enabledAt;
    }
  }
  IxoSqlStatement s(db_,
                    "INSERT OR REPLACE INTO tabArchivePreference (profileId, idleMinutes, "
                    "enabledAt) VALUES (?, ?, ?);");
  s.BindText(1, profile_id);
  s.BindInt64(2, idle_minutes);
  s.BindOptionalInt64(3, enabled_at);
  return s.Step() == kSqlDone;
}

// Keys without a row are absent from the answer, which lets the caller tell an unknown tab from
// one with a stored time.
std::map<std::string, int64_t> IxoTabArchiveStore::LoadActivity(
    const std::set<std::string>& keys) {
  std::map<std::string, int64_t> activity;
  if (!IsOpen()) return activity;
  IxoSqlStatement s(db_, "SELECT lastUsedAt FROM tabArchiveActivity WHERE key = ?;");
  // One read transaction for the whole batch: each lookup would otherwise
  // take and drop the file's read lock on its own.
  const bool batched = keys.size() > 1 && db_.Execute("BEGIN;") == kSqlOk;
  for (const std::string& key : keys) {
    s.BindText(1, key);
    if (s.Step() == kSqlRow) activity[key] = s.ColumnInt64(0);
    s.Reset();
  }
  if (batched) (void)db_.Execute("COMMIT;");
  return activity;
}

// All rows or none. The sweep relies on this: it keeps its changed keys marked until this answers
// true and then forgets them all.
bool IxoTabArchiveStore::SaveActivity(const std::map<std::string, IxoTabActivity>& entries) {
  if (!IsOpen()) return false;
  IxoSqlStatement s(db_,
                    "INSERT OR REPLACE INTO tabArchiveActivity (key, profileId, lastUsedAt) "
                    "VALUES (?, ?, ?);");
  if (!s.is_valid() || db_.Execute("BEGIN;") != kSqlOk) return false;
  for (const auto& [key, activity] : entries) {
    s.BindText(1, key);
    s.BindText(2, activity.profileId);
    s.BindInt64(3, activity.lastUsedAt);
    if (s.Step() != kSqlDone) {
      Rollback();
      return false;
    }
    s.Reset();
  }
  return Commit();
}

bool IxoTabArchiveStore::PruneActivity(int64_t cutoff) {
  if (!IsOpen()) return false;
  IxoSqlStatement s(db_, "DELETE FROM tabArchiveActivity WHERE lastUsedAt < ?;");
  s.BindInt64(1, cutoff);
  return s.Step() == kSqlDone;
}

// The setting serves only as an on/off switch here; no idle time is checked. One member that may
// not be archived drops its whole record, since half a split is not kept. new_id runs only for
// records that pass.
std::vector<std::string> IxoTabArchiveStore::ArchiveClosed(
    std::vector<IxoTabArchiveRecord> records, int64_t now,
    const std::function<std::string()>& new_id) {
  std::vector<std::string> ids;
  if (records.empty() || !IsOpen()) return ids;
  const std::map<std::string, IxoTabArchivePreference> preferences = LoadPreferences();
  std::vector<IxoTabArchiveRecord> batch;
  for (IxoTabArchiveRecord& record : records) {
    auto preference = preferences.find(record.profileId);
    if (preference == preferences.end() || preference->second.idleMinutes == 0) continue;
    if (record.members.empty()) continue;
    bool archivable = true;
    for (const IxoTabArchiveMember& member : record.members) {
      archivable = archivable && IsArchivableUrl(member.url);
    }
    if (!archivable) continue;
    record.id = new_id();
    record.archivedAt = now;
    record.lastActiveAt = now;
    record.reason = "manuallyArchived";
    record.isPending = false;
    // The id is noted before the record is moved into the batch.
    ids.push_back(record.id);
    batch.push_back(std::move(record));
  }
  // PutAll stores everything or nothing, so a failure leaves no id to report.
  if (batch.empty() || !PutAll(batch)) ids.clear();
  return ids;
}

// 30 gives 1800000 ms and -45 gives 45000 ms. The value is widened before it is negated, so even
// the smallest int32_t does not overflow.
int64_t IdleThresholdMs(int32_t idle_minutes) {
  if (idle_minutes >= 0) return static_cast<int64_t>(idle_minutes) * 60000;
  return -static_cast<int64_t>(idle_minutes) * 1000;
}

// With one minute, enabled at 100000 and last used at 40000, the limit is reached at 160000, not
// at 100000: idle time from before the switch-on does not count. Reaching the limit exactly is
// enough. A start later than now, as after the clock was set back, gives a negative elapsed time
// and answers false.
bool IsPastIdleThreshold(const IxoTabArchivePreference& preference, int64_t last_active,
                         int64_t now) {
  if (preference.idleMinutes == 0 || preference.enabledAt == 0) return false;
  const int64_t elapsed = now - std::max(last_active, preference.enabledAt);
  return elapsed >= 0 && elapsed >= IdleThresholdMs(preference.idleMinutes);
}

// The separators keep different parts from joining to the same key: "ab" with "c" and "a" with
// "bc" stay apart. The sweep passes profile id, Space id and URL.
std::string TabActivityKey(const std::string& a, const std::string& b, const std::string& c) {
  std::string key = a;
  key += '\x1f';
  key += b;
  key += '\x1f';
  key += c;
  return key;
}

}  // namespace ixo_client
