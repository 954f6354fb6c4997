// Open, load, save and plain row access of LocalStore.
#include "ixo_local_store.h"

#include "ixo_text_conversion.h"
#include "ixo_windows.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <string_view>
#include <utility>

namespace ixo_client {

namespace {

// Run at every Open. IF NOT EXISTS leaves a table that is already there as it is, so a column
// added here alone does not reach existing files; Open adds splitExtraPanes separately for that
// reason. In space_url_rule a syncId may stand in one row only, while any number of rows may have
// none.
constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS profile(profileId TEXT PRIMARY KEY, guid TEXT NOT NULL, "
    "displayName TEXT, bookmarkRootGuid TEXT, syncId TEXT, createdDate INTEGER);"
    "CREATE TABLE IF NOT EXISTS tab(guid TEXT PRIMARY KEY, type INTEGER NOT NULL, "
    "title TEXT NOT NULL, idx INTEGER NOT NULL, url TEXT NOT NULL, favicon BLOB, "
    "faviconWidth INTEGER NOT NULL DEFAULT 0, faviconHeight INTEGER NOT NULL DEFAULT 0, "
    "createdDate INTEGER NOT NULL, updatedDate INTEGER NOT NULL, overrideTitle TEXT, "
    "isOpenned INTEGER NOT NULL DEFAULT 0, isCreatedByChromium INTEGER NOT NULL DEFAULT 0, "
    "needUpdateMetaData INTEGER NOT NULL DEFAULT 0, spaceId TEXT, profileId TEXT, "
    "source INTEGER NOT NULL DEFAULT 0, secondaryUrl TEXT, secondaryTitle TEXT, "
    "secondaryFavicon BLOB, secondaryFaviconWidth INTEGER NOT NULL DEFAULT 0, "
    "secondaryFaviconHeight INTEGER NOT NULL DEFAULT 0, splitPartnerGuid TEXT, "
    "splitExtraPanes TEXT, layout TEXT, lastSeen INTEGER, icon TEXT NOT NULL DEFAULT 'default', "
    "pinLineageId TEXT, isPinnedTabDormant INTEGER NOT NULL DEFAULT 0, syncId TEXT, "
    "contentUpdatedDate INTEGER, locationUpdatedDate INTEGER, parentGuid TEXT);"
    "CREATE INDEX IF NOT EXISTS tab_parent ON tab(parentGuid);"
    "CREATE TABLE IF NOT EXISTS space(spaceId TEXT PRIMARY KEY, profileId TEXT NOT NULL, "
    "name TEXT NOT NULL, colorHex TEXT NOT NULL, iconName TEXT NOT NULL, "
    "sortOrder INTEGER NOT NULL, createdDate INTEGER NOT NULL, updatedDate INTEGER NOT NULL, "
    "bookmarkRootGuid TEXT);"
    "CREATE TABLE IF NOT EXISTS space_url_rule(id TEXT PRIMARY KEY, spaceId TEXT NOT NULL, "
    "host TEXT NOT NULL, pathPrefix TEXT, askBeforeRouting INTEGER NOT NULL DEFAULT 0, "
    "sortOrder INTEGER NOT NULL, createdDate INTEGER NOT NULL, syncId TEXT UNIQUE, "
    "contentUpdatedDate INTEGER, targetUpdatedDate INTEGER, deletedDate INTEGER, "
    "pendingLocalEdit INTEGER NOT NULL DEFAULT 0, mergePartnerSyncId TEXT);"
    "CREATE TABLE IF NOT EXISTS browser_data_settings(id TEXT PRIMARY KEY, "
    "pinnedTabScopeRawValue TEXT NOT NULL);";

// The order is shared by three places: the SELECTs, BindItem and ReadItem. The nth name is
// parameter n when bound and column n - 1 when read, so parentGuid, the 33rd, is parameter 33 and
// column 32. A new column goes into all of them, and the INSERT in Save needs one more question
// mark.
constexpr char kTabColumns[] =
    "guid, type, title, idx, url, favicon, faviconWidth, faviconHeight, createdDate, "
    "updatedDate, overrideTitle, isOpenned, isCreatedByChromium, needUpdateMetaData, spaceId, "
    "profileId, source, secondaryUrl, secondaryTitle, secondaryFavicon, secondaryFaviconWidth, "
    "secondaryFaviconHeight, splitPartnerGuid, splitExtraPanes, layout, lastSeen, icon, "
    "pinLineageId, isPinnedTabDormant, syncId, contentUpdatedDate, locationUpdatedDate, "
    "parentGuid";

// This list and the two after it fix the column numbers that ReadProfile, ReadSpace and
// ReadUrlRule use. Save spells out its own lists for these tables, in the same order as its bind
// calls.
constexpr char kProfileColumns[] =
    "profileId, guid, displayName, bookmarkRootGuid, syncId, createdDate";
constexpr char kSpaceColumns[] =
    "spaceId, profileId, name, colorHex, iconName, sortOrder, createdDate, updatedDate, "
    "bookmarkRootGuid";
constexpr char kUrlRuleColumns[] =
    "id, spaceId, host, pathPrefix, askBeforeRouting, sortOrder, createdDate, syncId, "
    "contentUpdatedDate, targetUpdatedDate, deletedDate, pendingLocalEdit, mergePartnerSyncId";

// Open compares the number read back from here with kLocalStoreFormatVersion, so the two must
// change together. A lower number would make every Open write the manifest again, and a higher one
// would make Open refuse the store.
constexpr char kManifestText[] =
    "{\n"
    "  \"activeStoreFormatVersion\" : 13,\n"
    "  \"backups\" : [\n"
    "\n"
    "  ],\n"
    "  \"manifestVersion\" : 1\n"
    "}";

// The settings table holds one row under this fixed id, so a REPLACE overwrites it and never adds
// a second.
constexpr char kSettingsRowId[] = "browser-data-settings";

// Reads activeStoreFormatVersion by a text scan. nullopt: no manifest could be
// opened; -1: present but no readable version.
std::optional<int64_t> ReadManifestVersion(const std::string& path) {
  // Any failure to open counts as no manifest, not just a missing file. Open then carries on and
  // writes one.
  HANDLE file = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
    text.append(buffer, got);
  }
  CloseHandle(file);
  constexpr std::string_view kKey = "\"activeStoreFormatVersion\"";
  size_t at = text.find(kKey);
  if (at == std::string::npos) return -1;
  // Looks for the colon only after the key, then skips blanks and reads digits:
  // `"activeStoreFormatVersion" : 13,` gives 13. A quoted or negative number fails the digit test
  // and gives -1.
  at = text.find(':', at + kKey.size());
  if (at == std::string::npos) return -1;
  ++at;
  while (at < text.size() &&
         (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) {
    ++at;
  }
  if (at >= text.size() || text[at] < '0' || text[at] > '9') return -1;
  int64_t value = 0;
  // The bound leaves room for one more digit, so the multiplication cannot overflow. Once a value
  // reaches it, the remaining digits are passed over and the value stays as it is.
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    // Saturate: any huge number is simply "newer".
    if (value < (INT64_MAX - 9) / 10) value = value * 10 + (text[at] - '0');
    ++at;
  }
  return value;
}

// Writes a temporary file beside the target and then renames it over, so a reader finds either the
// old manifest or the whole new one. Failure is not reported; the target stays as it was, and a
// later Open that still finds the version wrong tries again.
void WriteManifest(const std::string& path) {
  const std::wstring target = Utf8ToWide(path);
  const std::wstring temp = target + L".tmp";
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  // Without the terminating zero, which is not part of the JSON.
  const DWORD size = sizeof(kManifestText) - 1;
  const bool ok = WriteFile(file, kManifestText, size, &written, nullptr) && written == size;
  (void)FlushFileBuffers(file);
  CloseHandle(file);
  if (!ok || !MoveFileExW(temp.c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temp.c_str());
  }
}

bool IsBusy(int code) {
  // SQLite keeps the primary code in the low byte of an extended one: 517 & 0xff is 5, plain busy.
  // Save relies on this to tell a lock, after which the changes wait for another try, from a
  // failure that makes it reload.
  const int primary = code & 0xff;
  return primary == kSqlBusy || primary == kSqlLocked;
}

// SQLite's code for an I/O error.
constexpr int kSqlIoError = 10;
// Log pages after which a commit copies the log into the database itself.
constexpr char kAutoCheckpoint[] = "PRAGMA wal_autocheckpoint=16384;";

// Makes sure what was written to the file is on the disk.
bool FlushToDisk(const std::wstring& path) {
  // All sharing modes are allowed because the database connection has the log open at the same
  // time. Write access is needed since FlushFileBuffers demands it.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // No file means there is nothing to flush, which is a success. Any other reason leaves it
  // unknown whether the data is on the disk, and counts as failure.
  if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  const bool flushed = FlushFileBuffers(file) != 0;
  CloseHandle(file);
  return flushed;
}

// A loaded row takes the shared block of the text most rows hold.
SharedString FolderUrlOr(std::string text) {
  if (text == BookmarkRootFolderUrl) return BookmarkFolderUrlText();
  return SharedString(std::move(text));
}

SharedString IconOr(std::string text) {
  if (text == DefaultItemIconText()) return DefaultItemIconText();
  return SharedString(std::move(text));
}

// Every parameter is bound for every row, absent values included. Save reuses one statement for
// many rows, and in SQLite a reset alone keeps the bindings of the row before.
void BindItem(IxoSqlStatement& s, const LocalStoreItem& r) {
  s.BindText(1, r.guid);
  s.BindInt64(2, r.type);
  s.BindText(3, r.title);
  s.BindInt64(4, r.idx);
  s.BindText(5, r.url);
  s.BindBlobOrNull(6, r.favicon);
  s.BindInt64(7, r.faviconWidth);
  s.BindInt64(8, r.faviconHeight);
  s.BindInt64(9, r.createdDate);
  s.BindInt64(10, r.updatedDate);
  s.BindOptionalText(11, r.overrideTitle);
  s.BindInt64(12, r.isOpenned ? 1 : 0);
  s.BindInt64(13, r.isCreatedByChromium ? 1 : 0);
  s.BindInt64(14, r.needUpdateMetaData ? 1 : 0);
  s.BindOptionalText(15, r.spaceId);
  s.BindOptionalText(16, r.profileId);
  s.BindInt64(17, r.source);
  s.BindOptionalText(18, r.secondaryUrl);
  s.BindOptionalText(19, r.secondaryTitle);
  s.BindBlobOrNull(20, r.secondaryFavicon);
  s.BindInt64(21, r.secondaryFaviconWidth);
  s.BindInt64(22, r.secondaryFaviconHeight);
  s.BindOptionalText(23, r.splitPartnerGuid);
  s.BindOptionalText(24, r.splitExtraPanes);
  s.BindOptionalText(25, r.layout);
  s.BindOptionalInt64(26, r.lastSeen);
  s.BindText(27, r.icon);
  s.BindOptionalText(28, r.pinLineageId);
  s.BindInt64(29, r.isPinnedTabDormant ? 1 : 0);
  s.BindOptionalText(30, r.syncId);
  s.BindOptionalInt64(31, r.contentUpdatedDate);
  s.BindOptionalInt64(32, r.locationUpdatedDate);
  s.BindOptionalText(33, r.parentGuid);
}

// Columns are numbered from 0 here, one less than in BindItem. Any nonzero number reads as a true
// flag, and the narrowed integers were bound from 32-bit fields, so they come back unchanged.
LocalStoreItem ReadItem(const IxoSqlStatement& s) {
  LocalStoreItem r;
  r.guid = s.ColumnText(0);
  r.type = static_cast<int32_t>(s.ColumnInt64(1));
  r.title = s.ColumnText(2);
  r.idx = static_cast<int32_t>(s.ColumnInt64(3));
  r.url = FolderUrlOr(s.ColumnText(4));
  r.favicon = s.ColumnBlob(5);
  r.faviconWidth = static_cast<int32_t>(s.ColumnInt64(6));
  r.faviconHeight = static_cast<int32_t>(s.ColumnInt64(7));
  r.createdDate = s.ColumnInt64(8);
  r.updatedDate = s.ColumnInt64(9);
  r.overrideTitle = s.ColumnOptionalText(10);
  r.isOpenned = s.ColumnInt64(11) != 0;
  r.isCreatedByChromium = s.ColumnInt64(12) != 0;
  r.needUpdateMetaData = s.ColumnInt64(13) != 0;
  r.spaceId = s.ColumnOptionalText(14);
  r.profileId = s.ColumnOptionalText(15);
  r.source = static_cast<int32_t>(s.ColumnInt64(16));
  r.secondaryUrl = s.ColumnOptionalText(17);
  r.secondaryTitle = s.ColumnOptionalText(18);
  r.secondaryFavicon = s.ColumnBlob(19);
  r.secondaryFaviconWidth = static_cast<int32_t>(s.ColumnInt64(20));
  r.secondaryFaviconHeight = static_cast<int32_t>(s.ColumnInt64(21));
  r.splitPartnerGuid = s.ColumnOptionalText(22);
  r.splitExtraPanes = s.ColumnOptionalText(23);
  r.layout = s.ColumnOptionalText(24);
  r.lastSeen = s.ColumnOptionalInt64(25);
  r.icon = IconOr(s.ColumnText(26));
  r.pinLineageId = s.ColumnOptionalText(27);
  r.isPinnedTabDormant = s.ColumnInt64(28) != 0;
  r.syncId = s.ColumnOptionalText(29);
  r.contentUpdatedDate = s.ColumnOptionalInt64(30);
  r.locationUpdatedDate = s.ColumnOptionalInt64(31);
  r.parentGuid = s.ColumnOptionalText(32);
  return r;
}

LocalStoreProfile ReadProfile(const IxoSqlStatement& s) {
  LocalStoreProfile p;
  p.profileId = s.ColumnText(0);
  p.guid = s.ColumnText(1);
  p.displayName = s.ColumnOptionalText(2);
  p.bookmarkRootGuid = s.ColumnOptionalText(3);
  p.syncId = s.ColumnOptionalText(4);
  p.createdDate = s.ColumnOptionalInt64(5);
  return p;
}

LocalStoreSpace ReadSpace(const IxoSqlStatement& s) {
  LocalStoreSpace sp;
  sp.spaceId = s.ColumnText(0);
  sp.profileId = s.ColumnText(1);
  sp.name = s.ColumnText(2);
  sp.colorHex = s.ColumnText(3);
  sp.iconName = s.ColumnText(4);
  sp.sortOrder = static_cast<int32_t>(s.ColumnInt64(5));
  sp.createdDate = s.ColumnInt64(6);
  sp.updatedDate = s.ColumnInt64(7);
  sp.bookmarkRootGuid = s.ColumnOptionalText(8);
  return sp;
}

// Rules with a deletedDate are read like the others and stay in memory; UrlRules is where they are
// filtered out.
LocalStoreUrlRule ReadUrlRule(const IxoSqlStatement& s) {
  LocalStoreUrlRule r;
  r.id = s.ColumnText(0);
  r.spaceId = s.ColumnText(1);
  r.host = s.ColumnText(2);
  r.pathPrefix = s.ColumnOptionalText(3);
  r.askBeforeRouting = s.ColumnInt64(4) != 0;
  r.sortOrder = static_cast<int32_t>(s.ColumnInt64(5));
  r.createdDate = s.ColumnInt64(6);
  r.syncId = s.ColumnOptionalText(7);
  r.contentUpdatedDate = s.ColumnOptionalInt64(8);
  r.targetUpdatedDate = s.ColumnOptionalInt64(9);
  r.deletedDate = s.ColumnOptionalInt64(10);
  r.pendingLocalEdit = s.ColumnInt64(11) != 0;
  r.mergePartnerSyncId = s.ColumnOptionalText(12);
  return r;
}

// Steps a query to its end; a result other than a row or done fails it, so a
// damaged table never yields a partly loaded store.
template <typename RowFn>
bool RunQuery(IxoSqlStatement& statement, RowFn&& on_row) {
  // A statement that could not be prepared counts as a failed query, not as an empty result. A
  // query that finds no rows returns true without calling `on_row`.
  if (!statement.is_valid()) return false;
  for (;;) {
    const int rc = statement.Step();
    if (rc == kSqlRow) {
      on_row(statement);
      continue;
    }
    return rc == kSqlDone;
  }
}

// Prepares, binds, steps once; true when the step is done.
template <typename BindFn>
bool RunWrite(const IxoSqlDatabase& db, std::string_view sql, BindFn&& bind, int& failure) {
  // Prepares a new statement for each call, which suits the tables with few rows; items go through
  // StepPrepared. `failure` is written only when something fails, so the caller's earlier code
  // survives a success.
  IxoSqlStatement statement(db, sql);
  if (!statement.is_valid()) {
    failure = statement.prepare_code();
    return false;
  }
  bind(statement);
  const int rc = statement.Step();
  if (rc != kSqlDone) {
    failure = rc;
    return false;
  }
  return true;
}

// Binds and steps a statement prepared once for many rows, then resets it
// for the next; false when `bind` finds nothing to write.
template <typename BindFn>
bool StepPrepared(IxoSqlStatement& statement, BindFn&& bind, int& failure) {
  if (!statement.is_valid()) {
    failure = statement.prepare_code();
    return false;
  }
  // `failure` is left as it was here, so the caller cannot take this for a database error.
  if (!bind(statement)) return false;
  const int rc = statement.Step();
  // Reset before the result is checked, so the statement is ready for another row whether or not
  // this step succeeded.
  statement.Reset();
  if (rc != kSqlDone) {
    failure = rc;
    return false;
  }
  return true;
}

// Stores a record under its key, listed for upsert and no longer for delete.
// Copies first: `record` may live in the map itself.
template <typename Record, typename Less>
void PutDirty(std::map<std::string, Record, Less>& records, std::string Record::*key,
              const Record& record, std::set<std::string>& upserts,
              std::set<std::string>& deletes) {
  Record copy = record;
  // Taken before the record is moved into the map, since the two set updates below still need it.
  const std::string k = copy.*key;
  // A key past every stored one takes the end without a search; any other
  // key is searched for as without the hint.
  records.insert_or_assign(records.end(), k, std::move(copy));
  upserts.insert(upserts.end(), k);
  // A key is kept in one of the two sets at most. Save runs deletes before upserts, so the last
  // call made for a key decides what the file ends up with.
  deletes.erase(k);
}

template <typename Record, typename Less>
void EraseDirty(std::map<std::string, Record, Less>& records, const std::string& key,
                std::set<std::string>& upserts, std::set<std::string>& deletes) {
  // A key that was not stored is still listed for delete. The statement then matches no row, which
  // SQLite reports as done, so the save does not fail over it.
  records.erase(key);
  upserts.erase(key);
  deletes.insert(key);
}

}  // namespace

// Allocated once and never freed, so the reference stays valid even while other static objects are
// being destroyed at exit.
const SharedString& DefaultItemIconText() {
  static const SharedString* const icon = new SharedString("default");
  return *icon;
}

const SharedString& BookmarkFolderUrlText() {
  static const SharedString* const url = new SharedString(BookmarkRootFolderUrl);
  return *url;
}

// Save and DiscardChanges return early on this answer. A new kind of change has to be added here,
// or a save with nothing else pending would skip it.
bool LocalStoreDirtySet::empty() const {
  return itemUpserts.empty() && itemDeletes.empty() && spaceUpserts.empty() &&
         spaceDeletes.empty() && urlRuleUpserts.empty() && urlRuleDeletes.empty() &&
         profileUpserts.empty() && profileDeletes.empty() && !scopeDirty;
}

int64_t UnixTimeMs() {
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  const int64_t units =
      static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  // Ticks of 100 ns since 1601 become milliseconds since 1970: 116444736000010000 gives 1.
  return (units - 116444736000000000LL) / 10000;
}

namespace {

// One generator per thread, so ids can be made on several threads without a lock. The seed joins
// two 32-bit draws and mixes in the clock, so it does not depend on the random device alone.
std::mt19937_64& RowIdGenerator() {
  thread_local std::mt19937_64 generator = [] {
    std::random_device device;
    const uint64_t high = static_cast<uint32_t>(device());
    const uint64_t low = static_cast<uint32_t>(device());
    return std::mt19937_64(((high << 32) | low) ^ static_cast<uint64_t>(UnixTimeMs()));
  }();
  return generator;
}

}  // namespace

// Builds a random (version 4) UUID in upper case from two 64-bit draws. The third group is 0x4000
// plus 12 random bits, so it starts with 4: bits ABC give 4ABC. The fourth is 0x8000 plus 14 bits,
// so it starts with 8, 9, A or B.
std::string NewUuidString() {
  std::mt19937_64& generator = RowIdGenerator();
  const uint64_t a = generator();
  const uint64_t b = generator();
  // The text takes 36 characters and a terminating zero.
  char text[40];
  std::snprintf(text, sizeof(text), "%08X-%04X-%04X-%04X-%012llX",
                static_cast<unsigned>(a >> 32), static_cast<unsigned>((a >> 16) & 0xffff),
                static_cast<unsigned>((a & 0x0fff) + 0x4000),
                static_cast<unsigned>(((b >> 48) & 0x3fff) + 0x8000),
                static_cast<unsigned long long>(b & 0xffffffffffffULL));
  return text;
}

LocalStoreHooks LocalStoreDefaultHooks() { return LocalStoreHooks{&UnixTimeMs, &NewUuidString}; }

// These words are what the settings row stores and what ParsePinnedTabScope reads back, so
// changing one here alone would make saved settings unreadable. Values other than the two cases
// are written as "profile".
const char* PinnedTabScopeName(PinnedScope scope) {
  switch (scope) {
    case PinnedScope::kSpace:
      return "space";
    case PinnedScope::kApp:
      return "app";
    default:
      return "profile";
  }
}

bool ParsePinnedTabScope(const std::string& text, PinnedScope& out) {
  if (text == "space") {
    out = PinnedScope::kSpace;
  } else if (text == "profile") {
    out = PinnedScope::kProfile;
  } else if (text == "app") {
    out = PinnedScope::kApp;
  } else {
    // `out` keeps its value for an unknown word, so LoadAll falls back to the profile scope.
    return false;
  }
  return true;
}

LocalStore::LocalStore(LocalStoreHooks hooks) : hooks_(std::move(hooks)) {}

LocalStore::~LocalStore() { Close(); }

void LocalStore::RecordOpenError(const char* step, int code) {
  lastError_ = std::string(step) + ": SQLite " + std::to_string(code) + " (" + SqlErrorText(code) +
               ")";
  // The connection's own message can be read only while it is open, which is why Open calls this
  // before Close on its error paths.
  if (db_.is_open()) lastError_ += ", " + db_.ErrorMessage();
}

// Returns 0 when the store is open and loaded, 1 when the manifest names a newer format, and 2
// when the database fails, with the step and code in lastError_. A store that was open before is
// closed first, so its unsaved changes are gone even if this call fails.
int LocalStore::Open(const std::string& dir) {
  Close();
  const std::string manifest_path = dir + "/" + kLocalStoreManifestName;
  const std::optional<int64_t> manifest_version = ReadManifestVersion(manifest_path);
  // Checked before the database is touched, so a store of a newer format stays as it is. A missing
  // manifest and one without a readable version (-1) both pass and are written anew below.
  if (manifest_version && *manifest_version > kLocalStoreFormatVersion) return 1;

  const int open_rc = db_.Open(dir + "/" + kLocalStoreDatabaseName);
  if (open_rc != kSqlOk) {
    RecordOpenError("open", open_rc);
    if (!db_.open_error_message().empty()) lastError_ += ", " + db_.open_error_message();
    return 2;
  }
  // Waits up to 10 s for another connection's lock while opening. Once loaded, the wait drops to 2
  // s, so a later save blocks its caller for less time.
  db_.SetBusyTimeout(10000);

  std::string mode;
  {
    // The journal mode is kept in the database file, so it is asked for first. Switching to WAL
    // needs the file without other users, and this way it is tried only when the mode really
    // differs.
    IxoSqlStatement statement(db_, "PRAGMA journal_mode;");
    if (statement.Step() == kSqlRow) mode = statement.ColumnText(0);
  }
  if (mode != "wal" && db_.Execute("PRAGMA journal_mode=WAL;") != kSqlOk) {
    RecordOpenError("journal_mode", db_.ExtendedErrorCode());
    Close();
    return 2;
  }
  // A sync landing writes thousands of rows a save, filed in the parent
  // index all over it: checkpointed after every such save, the same index
  // pages would be copied into the database again and again. Commits stay
  // as durable (the log is synced at each); the log grows to a few such
  // saves and is cut back to 8 MB when it starts over.
  (void)db_.Execute(kAutoCheckpoint);
  (void)db_.Execute("PRAGMA journal_size_limit=8388608;");
  if (db_.Execute(kSchema) != kSqlOk) {
    RecordOpenError("schema", db_.ExtendedErrorCode());
    Close();
    return 2;
  }
  // The manifest alone says whether a newer build's format is needed; any
  // other version number is simply set to this build's.
  std::string user_version;
  {
    IxoSqlStatement statement(db_, "PRAGMA user_version;");
    if (statement.Step() == kSqlRow) user_version = statement.ColumnText(0);
  }
  // Written only when it differs, so an ordinary open does not write to the file for it.
  if (user_version != "13" && db_.Execute("PRAGMA user_version=13;") != kSqlOk) {
    RecordOpenError("user_version", db_.ExtendedErrorCode());
    Close();
    return 2;
  }
  {
    bool has_column = false;
    IxoSqlStatement statement(db_, "PRAGMA table_info(tab);");
    while (statement.is_valid() && statement.Step() == kSqlRow) {
      // Column 1 of table_info is the column's name.
      if (statement.ColumnText(1) == "splitExtraPanes") {
        has_column = true;
        break;
      }
    }
    // Has to come before LoadAll, whose SELECT names this column and would fail to prepare without
    // it.
    if (!has_column) (void)db_.Execute("ALTER TABLE tab ADD COLUMN splitExtraPanes TEXT;");
  }
  // Written only after the schema and version steps succeeded, so the manifest does not claim this
  // format for a database that failed to reach it.
  if (!manifest_version || *manifest_version != kLocalStoreFormatVersion) {
    WriteManifest(manifest_path);
  }
  directory_ = dir;
  if (!LoadAll()) {
    RecordOpenError("load", db_.ExtendedErrorCode());
    Close();
    return 2;
  }
  db_.SetBusyTimeout(2000);
  lastError_.clear();
  return 0;
}

// Gives the store a new change serial and tells the listener. `changed` names the touched rows;
// null means any row may differ, as after a load, a revert or a close.
void LocalStore::NoteRowsChanged(const LocalStoreDirtySet* changed) {
  static std::atomic<uint64_t> serials{0};
  // The counter is shared by all stores in the process, so two stores never get the same serial
  // and it can also tell one store from another.
  changeSerial_ = ++serials;
  // A batch's rows are told once, as its end saves them; until then they
  // wait unsaved and changeSerial() reads 0.
  if (rowsListener_ && !(changed && batchDepth_ > 0)) rowsListener_(changed);
}

// Drops everything in memory, changes not yet saved included; a caller who wants them kept must
// Save first. Calling it on a closed store is harmless, and Open does so each time.
void LocalStore::Close() {
  NoteRowsChanged();
  // Batches committed without waiting for the disk are flushed first. That may start the
  // checkpointer, so the wait for it comes afterwards, and the connection closes last.
  if (heldOpen_) (void)CommitHeldTransaction();
  checkpointer_.Wait();
  db_.Close();
  directory_.clear();
  items_.clear();
  childrenIndex_.clear();
  childrenIndexStale_ = true;
  pinnedIndex_.clear();
  pinnedIndexStale_ = true;
  profiles_.clear();
  spaces_.clear();
  urlRules_.clear();
  pinnedTabScope_ = PinnedScope::kProfile;
  dirty_ = LocalStoreDirtySet();
}

// Replaces the whole memory image with the file's rows. dirty_ is not touched, so a caller has to
// clear it or lay its changes over the result. On false the maps may be partly filled; Open then
// closes the store.
bool LocalStore::LoadAll() {
  NoteRowsChanged();
  items_.clear();
  childrenIndex_.clear();
  // Marked stale before any row is stored, so StoreItem does no index work per row. The index is
  // built in one go when it is first needed.
  childrenIndexStale_ = true;
  pinnedIndex_.clear();
  pinnedIndexStale_ = true;
  profiles_.clear();
  spaces_.clear();
  urlRules_.clear();
  pinnedTabScope_ = PinnedScope::kProfile;

  bool ok = false;
  {
    IxoSqlStatement statement(db_, std::string("SELECT ") + kTabColumns + " FROM tab");
    ok = RunQuery(statement, [&](const IxoSqlStatement& s) {
      LocalStoreItem item = ReadItem(s);
      item.spaceId = scopeIds_.Intern(item.spaceId);
      item.profileId = scopeIds_.Intern(item.profileId);
      StoreItem(std::move(item));
    });
  }
  if (ok) {
    IxoSqlStatement statement(db_, std::string("SELECT ") + kProfileColumns + " FROM profile");
    ok = RunQuery(statement, [&](const IxoSqlStatement& s) {
      LocalStoreProfile p = ReadProfile(s);
      // Copied out first, because the record it comes from is moved in the same call.
      std::string key = p.profileId;
      profiles_.insert_or_assign(std::move(key), std::move(p));
    });
  }
  if (ok) {
    IxoSqlStatement statement(db_, std::string("SELECT ") + kSpaceColumns + " FROM space");
    ok = RunQuery(statement, [&](const IxoSqlStatement& s) {
      LocalStoreSpace sp = ReadSpace(s);
      std::string key = sp.spaceId;
      spaces_.insert_or_assign(std::move(key), std::move(sp));
    });
  }
  if (ok) {
    IxoSqlStatement statement(db_,
                              std::string("SELECT ") + kUrlRuleColumns + " FROM space_url_rule");
    ok = RunQuery(statement, [&](const IxoSqlStatement& s) {
      LocalStoreUrlRule r = ReadUrlRule(s);
      std::string key = r.id;
      urlRules_.insert_or_assign(std::move(key), std::move(r));
    });
  }
  if (ok) {
    IxoSqlStatement statement(
        db_, "SELECT pinnedTabScopeRawValue FROM browser_data_settings WHERE id = ?");
    statement.BindText(1, kSettingsRowId);
    std::optional<std::string> stored;
    ok = RunQuery(statement, [&](const IxoSqlStatement& s) {
      if (!stored) stored = s.ColumnText(0);
    });
    PinnedScope scope = PinnedScope::kProfile;
    // A missing row or an unknown word leaves the default set above and does not fail the load.
    if (ok && stored && ParsePinnedTabScope(*stored, scope)) pinnedTabScope_ = scope;
  }
  return ok;
}

// Writes the dirty rows in one transaction. True means saved, nothing to save, or left to the end
// of a batch; false means these changes are not in the file. After a failure, memory is put back
// to the operation's start, reloaded from the file, or, when the database was only busy, left
// pending for another call.
bool LocalStore::Save() {
  // Every change to a row is marked dirty, so a save of a dirty set is the
  // one place the rows a reader saw can have moved on from.
  if (!dirty_.empty()) NoteRowsChanged(&dirty_);
  if (!db_.is_open()) {
    // Comes before the dirty set is emptied, because it finds its rows there. The changes
    // themselves stay in memory, although the call returns false.
    FileDirtyPinnedRows();
    dirty_ = LocalStoreDirtySet();
    return false;
  }
  if (dirty_.empty()) return true;
  if (batchDepth_ > 0) return true;  // the batch's end saves

  int failure = kSqlOk;
  bool ok = false;
  if (holdingSave_ && !heldOpen_) {
    // A landing's batches are committed one by one without waiting for the
    // disk: a killed program keeps each batch committed before, and the
    // landing waits for the disk once, at CommitHeldWrites. Nothing copies
    // the log into the database meanwhile, which would wait for it.
    heldOpen_ = db_.Execute("PRAGMA synchronous=NORMAL;") == kSqlOk;
    if (heldOpen_) (void)db_.Execute("PRAGMA wal_autocheckpoint=0;");
  }
  // A save of the user's waits for the disk, and so takes the landing's
  // batches before it along.
  const bool ends_landing = !holdingSave_ && heldOpen_;
  if (ends_landing) {
    // Back to full syncing before this save's transaction begins. Its commit then syncs the log,
    // which also holds the batches written before it.
    heldOpen_ = false;
    (void)db_.Execute("PRAGMA synchronous=FULL;");
    (void)db_.Execute(kAutoCheckpoint);
  }
  {
    IxoSqlTransaction transaction(db_);
    failure = transaction.Begin();
    ok = failure == kSqlOk;
    // Stops at the first failure: once `ok` is false, the remaining keys and all later calls do
    // nothing, and the transaction rolls back.
    auto each = [&](const std::set<std::string>& keys, auto&& write) {
      for (const std::string& key : keys) {
        if (!ok) return;
        ok = write(key);
      }
    };
    auto delete_key = [&](const char* sql) {
      // `sql` is captured by value, since the parameter ends with the outer call while the
      // returned function is used after it.
      return [&, sql](const std::string& key) {
        return RunWrite(db_, sql, [&](IxoSqlStatement& s) { s.BindText(1, key); }, failure);
      };
    };
    // Items are the many rows of a save (a sync landing writes thousands):
    // each statement is prepared once for all of them.
    if (ok && !dirty_.itemDeletes.empty()) {
      IxoSqlStatement statement(db_, "DELETE FROM tab WHERE guid = ?");
      each(dirty_.itemDeletes, [&](const std::string& key) {
        return StepPrepared(statement, [&](IxoSqlStatement& s) {
          s.BindText(1, key);
          return true;
        }, failure);
      });
    }
    if (ok && !dirty_.itemUpserts.empty()) {
      IxoSqlStatement statement(db_, std::string("INSERT OR REPLACE INTO tab(") + kTabColumns +
                                         ") VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
                                         "?,?,?,?,?,?,?,?,?,?)");
      // Both are ordered by guid: the row after the last one written is
      // often the next one to write (rows made together).
      auto it = items_.end();
      each(dirty_.itemUpserts, [&](const std::string& key) {
        // With rows A, B, C, D and keys A, B, D: A is searched for, B is the next row, and after B
        // comes C, which does not match, so D is searched for. A search that ends at end() starts
        // the next key with a search too.
        if (it == items_.end() || ++it == items_.end() || it->first != key) it = items_.find(key);
        // A key listed for upsert must have its row. If not, the save fails with no SQLite code
        // set, which is not busy and so leads to the revert or reload below.
        if (it == items_.end()) return false;
        return StepPrepared(statement, [&](IxoSqlStatement& s) {
          BindItem(s, it->second);
          return true;
        }, failure);
      });
    }
    each(dirty_.spaceDeletes, delete_key("DELETE FROM space WHERE spaceId = ?"));
    each(dirty_.spaceUpserts, [&](const std::string& key) {
      auto it = spaces_.find(key);
      // The same rule as for items: an upsert key without a record fails the whole save.
      if (it == spaces_.end()) return false;
      const LocalStoreSpace& r = it->second;
      return RunWrite(db_,
                      "INSERT OR REPLACE INTO space(spaceId, profileId, name, colorHex, iconName, "
                      "sortOrder, createdDate, updatedDate, bookmarkRootGuid) "
                      "VALUES(?,?,?,?,?,?,?,?,?)",
                      [&](IxoSqlStatement& s) {
                        s.BindText(1, r.spaceId);
                        s.BindText(2, r.profileId);
                        s.BindText(3, r.name);
                        s.BindText(4, r.colorHex);
                        s.BindText(5, r.iconName);
                        s.BindInt64(6, r.sortOrder);
                        s.BindInt64(7, r.createdDate);
                        s.BindInt64(8, r.updatedDate);
                        s.BindOptionalText(9, r.bookmarkRootGuid);
                      },
                      failure);
    });
    each(dirty_.urlRuleDeletes, delete_key("DELETE FROM space_url_rule WHERE id = ?"));
    each(dirty_.urlRuleUpserts, [&](const std::string& key) {
      auto it = urlRules_.find(key);
      if (it == urlRules_.end()) return false;
      const LocalStoreUrlRule& r = it->second;
      return RunWrite(db_,
                      "INSERT OR REPLACE INTO space_url_rule(id, spaceId, host, pathPrefix, "
                      "askBeforeRouting, sortOrder, createdDate, syncId, contentUpdatedDate, "
                      "targetUpdatedDate, deletedDate, pendingLocalEdit, mergePartnerSyncId) "
                      "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)",
                      [&](IxoSqlStatement& s) {
                        s.BindText(1, r.id);
                        s.BindText(2, r.spaceId);
                        s.BindText(3, r.host);
                        s.BindOptionalText(4, r.pathPrefix);
                        s.BindInt64(5, r.askBeforeRouting ? 1 : 0);
                        s.BindInt64(6, r.sortOrder);
                        s.BindInt64(7, r.createdDate);
                        s.BindOptionalText(8, r.syncId);
                        s.BindOptionalInt64(9, r.contentUpdatedDate);
                        s.BindOptionalInt64(10, r.targetUpdatedDate);
                        s.BindOptionalInt64(11, r.deletedDate);
                        s.BindInt64(12, r.pendingLocalEdit ? 1 : 0);
                        s.BindOptionalText(13, r.mergePartnerSyncId);
                      },
                      failure);
    });
    each(dirty_.profileDeletes, delete_key("DELETE FROM profile WHERE profileId = ?"));
    each(dirty_.profileUpserts, [&](const std::string& key) {
      auto it = profiles_.find(key);
      if (it == profiles_.end()) return false;
      const LocalStoreProfile& r = it->second;
      return RunWrite(db_,
                      "INSERT OR REPLACE INTO profile(profileId, guid, displayName, "
                      "bookmarkRootGuid, syncId, createdDate) VALUES(?,?,?,?,?,?)",
                      [&](IxoSqlStatement& s) {
                        s.BindText(1, r.profileId);
                        s.BindText(2, r.guid);
                        s.BindOptionalText(3, r.displayName);
                        s.BindOptionalText(4, r.bookmarkRootGuid);
                        s.BindOptionalText(5, r.syncId);
                        s.BindOptionalInt64(6, r.createdDate);
                      },
                      failure);
    });
    // The scope is a single value without a key set, so a flag marks it as changed.
    if (ok && dirty_.scopeDirty) {
      ok = RunWrite(db_,
                    "INSERT OR REPLACE INTO browser_data_settings(id, pinnedTabScopeRawValue) "
                    "VALUES(?,?)",
                    [&](IxoSqlStatement& s) {
                      s.BindText(1, kSettingsRowId);
                      s.BindText(2, PinnedTabScopeName(pinnedTabScope_));
                    },
                    failure);
    }
    if (ok) {
      // Commit can fail as well, and then nothing was saved; its code goes through the same busy
      // test as that of a row.
      failure = transaction.Commit();
      ok = failure == kSqlOk;
    }
    // Automatic checkpoints were off during the landing, so the log may have grown long. Copying
    // it into the database starts only after the commit that completes it.
    if (ok && ends_landing) checkpointer_.Start(db_.FilePath());
    // The transaction's destructor rolls back whatever did not commit.
  }
  if (!ok) {
    // Nothing of this save reached the file.
    if (operationDepth_ > 0) {
      // A caller that sees the failure may retry: the operation must not
      // stay behind in memory, or the retry would write it twice.
      RevertOperation();
    } else if (!IsBusy(failure)) {
      // For errors other than a lock, the pending changes are given up and memory is made to match
      // the file. After a lock, the rows and dirty_ stay as they are, so the next Save writes
      // them.
      dirty_ = LocalStoreDirtySet();
      (void)LoadAll();
    }
    return false;
  }
  // Worked out before dirty_ is emptied. Changes to Spaces, profiles or the scope alone do not run
  // the callback.
  const bool notify = !dirty_.itemUpserts.empty() || !dirty_.itemDeletes.empty() ||
                      !dirty_.urlRuleUpserts.empty() || !dirty_.urlRuleDeletes.empty();
  FileDirtyPinnedRows();
  dirty_ = LocalStoreDirtySet();
  // What was just saved becomes the state to return to. Otherwise a second, failing save in the
  // same operation would undo rows in memory that the file already holds.
  if (operationDepth_ > 0) TakeOperationBaseline();
  // Comes last, when dirty set, index and baseline are settled, so the callback sees a consistent
  // store.
  if (notify && !quietSave_ && changeCallback_) changeCallback_();
  return true;
}

// Marks a stretch of changes that a failed Save takes back as a whole. Only the outermost one
// takes a baseline, so a failure inside a nested operation reverts to the start of the outer one,
// or to the last save that succeeded in it.
LocalStore::Operation::Operation(LocalStore& store) : store_(store) {
  if (store_.operationDepth_++ == 0) store_.TakeOperationBaseline();
}

LocalStore::Operation::~Operation() {
  // The copies are released with the outermost operation; until then nested ones still rely on
  // them.
  if (--store_.operationDepth_ == 0) store_.baseline_ = OperationBaseline();
}

namespace {

// Copies only the rows that are already dirty, since a clean row can be read back from the
// database. A key without a record, such as a pending delete, is kept as nullopt, which tells "was
// absent" apart from "was not dirty".
template <typename Map, typename Record = typename Map::mapped_type>
void KeepDirtyValues(const Map& records, const std::set<std::string>& upserts,
                     const std::set<std::string>& deletes,
                     std::map<std::string, std::optional<Record>>& out) {
  out.clear();
  for (const std::set<std::string>* keys : {&upserts, &deletes}) {
    for (const std::string& key : *keys) {
      auto it = records.find(key);
      out.emplace(key, it == records.end() ? std::nullopt : std::optional<Record>(it->second));
    }
  }
}

// Puts every key dirty now back as it was at the baseline: its kept value
// when it was already dirty then, else its stored row, through `put` (key,
// value) and `drop` (key). False when a stored row could not be read.
template <typename Record, typename ReadFn, typename PutFn, typename DropFn>
bool RevertRecords(const IxoSqlDatabase& db, const std::string& select_by_key,
                   const std::set<std::string>& upserts, const std::set<std::string>& deletes,
                   const std::map<std::string, std::optional<Record>>& kept, ReadFn&& read,
                   PutFn&& put, DropFn&& drop) {
  bool ok = true;
  // Deleted keys are included, because a row erased during the operation has to come back.
  std::set<std::string> keys = upserts;
  keys.insert(deletes.begin(), deletes.end());
  for (const std::string& key : keys) {
    std::optional<Record> value;
    if (auto it = kept.find(key); it != kept.end()) {
      // Say A and B are dirty now and A already was at the baseline. A gets its kept value,
      // unsaved edits included; B is read from its table, and is dropped if the table has no such
      // row, as it was then made during the operation.
      value = it->second;
    } else {
      IxoSqlStatement statement(db, select_by_key);
      statement.BindText(1, key);
      if (!RunQuery(statement, [&](const IxoSqlStatement& s) { value = read(s); })) {
        // The other keys are still restored; the false result makes the caller reload everything.
        ok = false;
        continue;
      }
    }
    if (value) {
      put(key, std::move(*value));
    } else {
      drop(key);
    }
  }
  return ok;
}

template <typename Map>
auto PutInto(Map& records) {
  // Holds a reference to the map, so the returned function must not outlive it. DropFrom works the
  // same way.
  return [&records](const std::string& key, typename Map::mapped_type&& value) {
    records.insert_or_assign(key, std::move(value));
  };
}

template <typename Map>
auto DropFrom(Map& records) {
  return [&records](const std::string& key) { records.erase(key); };
}

}  // namespace

// Records what RevertOperation needs: the pending set, the values of its rows and the scope. The
// cost grows with the number of unsaved rows, not with the size of the store.
void LocalStore::TakeOperationBaseline() {
  baseline_.dirty = dirty_;
  KeepDirtyValues(items_, dirty_.itemUpserts, dirty_.itemDeletes, baseline_.items);
  KeepDirtyValues(spaces_, dirty_.spaceUpserts, dirty_.spaceDeletes, baseline_.spaces);
  KeepDirtyValues(urlRules_, dirty_.urlRuleUpserts, dirty_.urlRuleDeletes, baseline_.urlRules);
  KeepDirtyValues(profiles_, dirty_.profileUpserts, dirty_.profileDeletes, baseline_.profiles);
  baseline_.pinnedTabScope = pinnedTabScope_;
}

// Puts memory back to the baseline after a failed save. Changes pending before the operation stay
// pending, and those made during it disappear.
void LocalStore::RevertOperation() {
  NoteRowsChanged();
  // Rows come back under keys the index may have let go of.
  pinnedIndex_.clear();
  pinnedIndexStale_ = true;
  const OperationBaseline& b = baseline_;
  // Rows go back through StoreItem and EraseStoredItem, which keep the
  // children index in step.
  auto put_item = [this](const std::string&, LocalStoreItem&& row) { StoreItem(std::move(row)); };
  auto drop_item = [this](const std::string& key) { EraseStoredItem(key); };
  bool ok = RevertRecords(db_, std::string("SELECT ") + kTabColumns + " FROM tab WHERE guid = ?",
                          dirty_.itemUpserts, dirty_.itemDeletes, b.items, ReadItem, put_item,
                          drop_item);
  // `&=` and not `&&`, so each table is restored even after an earlier one failed.
  ok &= RevertRecords(db_,
                      std::string("SELECT ") + kSpaceColumns + " FROM space WHERE spaceId = ?",
                      dirty_.spaceUpserts, dirty_.spaceDeletes, b.spaces, ReadSpace,
                      PutInto(spaces_), DropFrom(spaces_));
  ok &= RevertRecords(db_,
                      std::string("SELECT ") + kUrlRuleColumns +
                          " FROM space_url_rule WHERE id = ?",
                      dirty_.urlRuleUpserts, dirty_.urlRuleDeletes, b.urlRules, ReadUrlRule,
                      PutInto(urlRules_), DropFrom(urlRules_));
  ok &= RevertRecords(db_,
                      std::string("SELECT ") + kProfileColumns +
                          " FROM profile WHERE profileId = ?",
                      dirty_.profileUpserts, dirty_.profileDeletes, b.profiles, ReadProfile,
                      PutInto(profiles_), DropFrom(profiles_));
  pinnedTabScope_ = b.pinnedTabScope;
  // Replaced only now, because the calls above take the keys to restore from the current set.
  dirty_ = b.dirty;
  if (ok) return;
  // A stored row could not be read back: start again from the file, then lay
  // the earlier pending changes over it.
  lastError_ = "revert: stored rows unreadable, reloaded";
  const OperationBaseline kept = baseline_;
  if (!LoadAll()) lastError_ = "revert: reload failed";
  auto lay_over = [](const auto& values, auto&& put, auto&& drop) {
    for (const auto& [key, value] : values) {
      if (value) {
        // The kept values are const, while `put` moves from what it is given.
        auto copy = *value;
        put(key, std::move(copy));
      } else {
        drop(key);
      }
    }
  };
  lay_over(kept.items, put_item, drop_item);
  lay_over(kept.spaces, PutInto(spaces_), DropFrom(spaces_));
  lay_over(kept.urlRules, PutInto(urlRules_), DropFrom(urlRules_));
  lay_over(kept.profiles, PutInto(profiles_), DropFrom(profiles_));
  pinnedTabScope_ = kept.pinnedTabScope;
  dirty_ = kept.dirty;
}

// Batches nest by counting; while the count is above zero, Save leaves the changes in memory and
// returns true.
LocalStore::Batch::Batch(LocalStore& store) : store_(store) { ++store_.batchDepth_; }

LocalStore::Batch::~Batch() {
  // The result is lost here, so a caller who must know whether the batch was saved calls End
  // itself.
  if (!ended_) (void)End();
}

// Only the outermost batch saves, so true from an inner one means nothing was written yet. A
// second call on the same batch does nothing and returns true.
bool LocalStore::Batch::End() {
  if (ended_) return true;
  ended_ = true;
  if (--store_.batchDepth_ > 0) return true;
  return store_.Save();
}

// Ends the relaxed mode of a landing: restores full syncing and automatic checkpoints, then forces
// the log to the disk. The batches are already committed; what is missing is the certainty that
// they survive a power loss.
int LocalStore::CommitHeldTransaction() {
  heldOpen_ = false;
  (void)db_.Execute("PRAGMA synchronous=FULL;");
  (void)db_.Execute(kAutoCheckpoint);
  // The log holds the landing's batches; its copy into the database is
  // left to a worker.
  if (!FlushToDisk(Utf8ToWide(db_.FilePath() + "-wal"))) {
    // Remembered in a member because some callers ignore the code; CommitHeldWrites reports it
    // later.
    heldLost_ = true;
    return kSqlIoError;
  }
  checkpointer_.Start(db_.FilePath());
  return kSqlOk;
}

// The one wait for the disk after a landing's batches. It also reports a flush that failed since
// the last call, and clears that mark, so each loss is reported once.
bool LocalStore::CommitHeldWrites() {
  if (heldOpen_) (void)CommitHeldTransaction();
  const bool lost = heldLost_;
  heldLost_ = false;
  return !lost;
}

// Saves without running the change callback. The rows listener is still told, since Save does that
// on its own.
bool LocalStore::SaveQuietly() {
  quietSave_ = true;
  const bool ok = Save();
  quietSave_ = false;
  return ok;
}

// Returns the stored row itself, or null. A change made through the pointer is not marked dirty,
// so the caller has to list the guid for upsert. A new parent goes through SetItemParent, or the
// children index keeps the row under the old one.
LocalStoreItem* LocalStore::FindItem(const std::string& guid) {
  auto it = items_.find(guid);
  return it == items_.end() ? nullptr : &it->second;
}

LocalStoreProfile* LocalStore::FindProfile(const std::string& profileId) {
  auto it = profiles_.find(profileId);
  return it == profiles_.end() ? nullptr : &it->second;
}

LocalStoreSpace* LocalStore::FindSpace(const std::string& spaceId) {
  auto it = spaces_.find(spaceId);
  return it == spaces_.end() ? nullptr : &it->second;
}

void LocalStore::PutItem(const LocalStoreItem& item) {
  // Copied first: `item` may be the stored row itself.
  PutItem(LocalStoreItem(item));
}

void LocalStore::PutItem(LocalStoreItem&& item) {
  // `item` is moved from here, so the lines below take the guid from the stored row.
  const ItemMap::iterator row = StoreItem(std::move(item));
  dirty_.itemUpserts.insert(dirty_.itemUpserts.end(), row->first.str());
  dirty_.itemDeletes.erase(row->first.str());
}

LocalStore::ItemMap::iterator LocalStore::StoreItem(LocalStoreItem&& item) {
  // A guid past every stored one (rows loaded in key order) takes the end
  // without a search.
  auto at = items_.end();
  // Rows added in key order go straight to the end. For any other guid, lower_bound gives either
  // the existing row or the place to insert before.
  if (!items_.empty() && !(std::prev(at)->first < item.guid)) at = items_.lower_bound(item.guid);
  if (at != items_.end() && at->first == item.guid) {
    // Must come before the assignment below, which overwrites the old parent that the index entry
    // is found by.
    SetItemParent(at->second, item.parentGuid);
    at->second = std::move(item);
    // The row takes its guid from the map key again, so the two refer to the same text.
    at->second.guid = at->first;
    return at;
  }
  SharedString key = item.guid;
  at = items_.emplace_hint(at, std::move(key), std::move(item));
  // Filed only once the row is in the map, because the index keeps its address.
  FileChild(at->second, at->second.parentGuid);
  return at;
}

// Keeps the row's field and the children index in step. The row leaves the old parent's list
// before the field changes, as the field says which list that is. An unchanged parent costs
// nothing.
void LocalStore::SetItemParent(LocalStoreItem& row, OptionalSharedString parent) {
  if (row.parentGuid == parent) return;
  UnfileChild(row, row.parentGuid);
  FileChild(row, parent);
  row.parentGuid = std::move(parent);
}

void LocalStore::FileChild(LocalStoreItem& row, const OptionalSharedString& parent) {
  // A stale index is left alone, since EnsureChildrenIndex will rebuild it from the rows. A row
  // without a parent is not listed at all.
  if (childrenIndexStale_ || !parent) return;
  auto listed = childrenIndex_.find(std::string_view(*parent));
  if (listed == childrenIndex_.end()) listed = childrenIndex_.emplace(parent.Text(), ChildGuids()).first;
  listed->second.insert(ChildRow{&row});
}

void LocalStore::UnfileChild(LocalStoreItem& row, const OptionalSharedString& parent) {
  if (childrenIndexStale_ || !parent) return;
  auto listed = childrenIndex_.find(std::string_view(*parent));
  if (listed == childrenIndex_.end()) return;
  listed->second.erase(ChildRow{&row});
  // An empty list is removed, so the index holds only parents that have children.
  if (listed->second.empty()) childrenIndex_.erase(listed);
}

// Has to run before childrenIndex_ is read. From then on, FileChild and UnfileChild keep it up to
// date, until a load or a close marks it stale again.
void LocalStore::EnsureChildrenIndex() {
  if (!childrenIndexStale_) return;
  childrenIndex_.clear();
  for (auto& [guid, row] : items_) {
    if (!row.parentGuid) continue;
    auto listed = childrenIndex_.find(std::string_view(*row.parentGuid));
    if (listed == childrenIndex_.end()) {
      listed = childrenIndex_.emplace(row.parentGuid.Text(), ChildGuids()).first;
    }
    // The index points at the rows in items_, so a row must be unfiled before it is erased.
    listed->second.insert(ChildRow{&row});
  }
  childrenIndexStale_ = false;
}

void LocalStore::EnsurePinnedIndex() {
  if (!pinnedIndexStale_) return;
  pinnedIndex_.clear();
  for (const auto& [guid, row] : items_) {
    if (row.type != kItemPinnedTab) continue;
    // Keyed by the row's own profile and Space, whatever the scope.
    pinnedIndex_[PinnedScopeKeyText(PinnedScopeKeyOfItem(row, PinnedScope::kSpace))].insert(guid);
  }
  pinnedIndexStale_ = false;
}

// Adds the pinned rows of a save to an index that is already built. It only adds: a row whose
// profile, Space or type changed is not taken out from under its former key here, so being listed
// does not prove that a row still belongs there.
void LocalStore::FileDirtyPinnedRows() {
  if (pinnedIndexStale_) return;
  for (const std::string& guid : dirty_.itemUpserts) {
    auto row = items_.find(guid);
    if (row == items_.end() || row->second.type != kItemPinnedTab) continue;
    pinnedIndex_[PinnedScopeKeyText(PinnedScopeKeyOfItem(row->second, PinnedScope::kSpace))]
        .insert(row->first);
  }
}

void LocalStore::PutSpace(const LocalStoreSpace& space) {
  PutDirty(spaces_, &LocalStoreSpace::spaceId, space, dirty_.spaceUpserts, dirty_.spaceDeletes);
}

void LocalStore::PutUrlRule(const LocalStoreUrlRule& rule) {
  PutDirty(urlRules_, &LocalStoreUrlRule::id, rule, dirty_.urlRuleUpserts,
           dirty_.urlRuleDeletes);
}

void LocalStore::PutProfile(const LocalStoreProfile& profile) {
  // A profile that is put again must not be deleted by the same save.
  PutDirty(profiles_, &LocalStoreProfile::profileId, profile, dirty_.profileUpserts,
           dirty_.profileDeletes);
}

void LocalStore::EraseItem(const std::string& guid) {
  const std::string key = guid;  // `guid` may live in the erased row
  EraseStoredItem(key);
  dirty_.itemUpserts.erase(key);
  dirty_.itemDeletes.insert(key);
}

// Removes the row from memory and from the children index, but leaves the dirty set alone.
// RevertOperation depends on that, while EraseItem does the marking itself. An unknown guid is
// ignored.
void LocalStore::EraseStoredItem(std::string_view guid) {
  auto row = items_.find(guid);
  if (row == items_.end()) return;
  // Comes before the erase, while the index's pointer to the row is still valid.
  UnfileChild(row->second, row->second.parentGuid);
  items_.erase(row);
}

void LocalStore::EraseUrlRule(const std::string& id) {
  EraseDirty(urlRules_, id, dirty_.urlRuleUpserts, dirty_.urlRuleDeletes);
}

void LocalStore::EraseSpace(const std::string& spaceId) {
  EraseDirty(spaces_, spaceId, dirty_.spaceUpserts, dirty_.spaceDeletes);
}

// Finds the profile or makes one with a new guid and no display name. Only a new one is marked for
// saving; a caller who changes the returned record has to mark it, as SetProfileDisplayNames does.
LocalStoreProfile& LocalStore::EnsureProfile(const std::string& profileId) {
  auto it = profiles_.find(profileId);
  if (it != profiles_.end()) return it->second;
  LocalStoreProfile profile;
  profile.profileId = profileId;
  profile.guid = hooks_.newUuid();
  auto inserted = profiles_.emplace(profileId, std::move(profile)).first;
  dirty_.profileUpserts.insert(profileId);
  return inserted->second;
}

void LocalStore::DiscardChanges() {
  // With nothing pending, memory already matches the file, so the reload is spared.
  if (dirty_.empty()) return;
  dirty_ = LocalStoreDirtySet();
  (void)LoadAll();
}

// Returns copies, so the result stays valid when the store changes. Equal sort orders are settled
// by profile, then creation date, then id; as ids are unique, the order is the same every time.
std::vector<LocalStoreSpace> LocalStore::Spaces() const {
  std::vector<LocalStoreSpace> out;
  out.reserve(spaces_.size());
  for (const auto& [key, space] : spaces_) out.push_back(space);
  // std::string compares by unsigned bytes (char_traits<char>::lt).
  std::sort(out.begin(), out.end(), [](const LocalStoreSpace& a, const LocalStoreSpace& b) {
    if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
    if (a.profileId != b.profileId) return a.profileId < b.profileId;
    if (a.createdDate != b.createdDate) return a.createdDate < b.createdDate;
    return a.spaceId < b.spaceId;
  });
  return out;
}

std::vector<LocalStoreUrlRule> LocalStore::UrlRules(bool includeDeleted) const {
  std::vector<LocalStoreUrlRule> out;
  for (const auto& [key, rule] : urlRules_) {
    // A deleted rule stays in the store as a row with a deletedDate and is left out unless asked
    // for.
    if (rule.deletedDate && !includeDeleted) continue;
    out.push_back(rule);
  }
  std::sort(out.begin(), out.end(), [](const LocalStoreUrlRule& a, const LocalStoreUrlRule& b) {
    if (a.spaceId != b.spaceId) return a.spaceId < b.spaceId;
    if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
    return a.id < b.id;
  });
  return out;
}

bool LocalStore::SetProfileDisplayNames(const std::map<std::string, std::string>& names) {
  // If the Save at the end fails, the names set below are taken back in memory too.
  const Operation operation(*this);
  if (!is_open()) return false;
  for (const auto& [profileId, raw] : names) {
    const size_t first = raw.find_first_not_of(" \t\r\n");
    // A blank name is skipped and does not clear the stored one; an empty profile id would create
    // a profile without a key.
    if (first == std::string::npos || profileId.empty()) continue;
    const size_t last = raw.find_last_not_of(" \t\r\n");
    // For "  Work " the first kept character is at 2 and the last at 5, so 4 characters remain.
    const std::string name = raw.substr(first, last - first + 1);
    LocalStoreProfile& profile = EnsureProfile(profileId);
    // An unchanged name is not marked, so calling this again with the same names writes nothing
    // and Save returns true at once.
    if (profile.displayName && *profile.displayName == name) continue;
    profile.displayName = name;
    dirty_.profileUpserts.insert(profileId);
  }
  return Save();
}

}  // namespace ixo_client
