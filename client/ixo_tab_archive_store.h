// IxoTabArchiveStore: the tab archive's own SQLite database
// ("TabArchive.sqlite" beside the account's local database): archived
// entries, per-profile auto-archive settings and the last use of open tabs.
// UI thread; embedded in the archive service. A closed store (failed or no
// open) answers false, empty lists and nothing, and touches no file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ixo_sql.h"
#include "ixo_tab_archive_record.h"

namespace ixo_client {

inline constexpr char kTabArchiveDatabaseName[] = "TabArchive.sqlite";

struct IxoTabArchivePreference {
  int32_t idleMinutes = 0;  // 0 off, > 0 minutes, < 0 seconds
  int64_t enabledAt = 0;    // ms; 0 while off
};

struct IxoTabActivity {
  std::string profileId;
  int64_t lastUsedAt = 0;
};

class IxoTabArchiveStore {
 public:
  IxoTabArchiveStore() = default;
  IxoTabArchiveStore(const IxoTabArchiveStore&) = delete;
  IxoTabArchiveStore& operator=(const IxoTabArchiveStore&) = delete;

  // Closes any open connection first; every call counts as one open.
  bool Open(const std::string& directory);
  bool IsOpen() const { return db_.is_open(); }
  uint64_t OpenCount() const { return open_count_; }

  bool Put(const IxoTabArchiveRecord& record);
  // All or nothing.
  bool PutAll(const std::vector<IxoTabArchiveRecord>& records);
  bool Delete(const std::vector<std::string>& ids);
  std::optional<IxoTabArchiveRecord> Get(const std::string& id);
  // Newest first, then greater id first; "" lists every profile. Rows whose
  // payload does not read are skipped.
  std::vector<IxoTabArchiveRecord> List(const std::string& profile_id, bool include_pending);
  // The same for one Space of the profile, pending entries left out.
  std::vector<IxoTabArchiveRecord> ListSpace(const std::string& profile_id,
                                             const std::string& space_id);
  // Only the entries still marked pending, in listing order.
  std::vector<IxoTabArchiveRecord> ListPending();
  // All or nothing: the entries, the setting and the activity go together.
  bool PurgeProfile(const std::string& profile_id);
  std::map<std::string, IxoTabArchivePreference> LoadPreferences();
  bool SetPreference(const std::string& profile_id, int32_t idle_minutes, int64_t now);
  std::map<std::string, int64_t> LoadActivity(const std::set<std::string>& keys);
  bool SaveActivity(const std::map<std::string, IxoTabActivity>& entries);
  // Rows used before `cutoff` go; rows at `cutoff` stay.
  bool PruneActivity(int64_t cutoff);
  // Keeps the records of profiles with auto-archive on whose URLs are all
  // archivable, as manually archived entries with new ids; answers those ids
  // in input order, or nothing when none was stored.
  std::vector<std::string> ArchiveClosed(std::vector<IxoTabArchiveRecord> records, int64_t now,
                                         const std::function<std::string()>& new_id);

 private:
  bool PutOne(const IxoTabArchiveRecord& record);
  std::optional<IxoTabArchiveRecord> ReadRow(const IxoSqlStatement& statement);
  // Steps the statement's rows (payload, reason, isPending) into records.
  std::vector<IxoTabArchiveRecord> ReadRows(IxoSqlStatement& statement, bool include_pending);
  // Runs "BEGIN;" ... and ends it with COMMIT, or ROLLBACK on failure.
  bool Commit();
  void Rollback();

  IxoSqlDatabase db_;
  uint64_t open_count_ = 0;
};

// Idle minutes in ms: minutes x 60000, a negative value counts seconds.
int64_t IdleThresholdMs(int32_t idle_minutes);
// Counted from the later of the last activity and the switch-on.
bool IsPastIdleThreshold(const IxoTabArchivePreference& preference, int64_t last_active,
                         int64_t now);
// a, U+001F, b, U+001F, c.
std::string TabActivityKey(const std::string& a, const std::string& b, const std::string& c);

}  // namespace ixo_client
