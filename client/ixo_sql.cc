/*
 * Wraps SQLite connections, prepared statements and transactions in owning objects that report
 * failures as result codes. A connection is opened first, statements are prepared on its raw
 * handle, parameters are bound, and Step moves through rows whose columns are then read. A null
 * handle marks a closed connection or an unusable statement, and calls on either answer with a
 * code or an empty value. Statements must be finalized before their connection closes. The
 * checkpointer shares no handle with the rest: it opens a second connection by path on its own
 * thread and passes back an atomic result code.
 */
#include "ixo_sql.h"

#include <sqlite3.h>

#include <system_error>
#include <utility>

namespace ixo_client {

// The header spells these codes as plain numbers so that callers need no sqlite3.h; a mismatch
// stops the build here.
static_assert(kSqlOk == SQLITE_OK && kSqlBusy == SQLITE_BUSY && kSqlLocked == SQLITE_LOCKED &&
              kSqlRow == SQLITE_ROW && kSqlDone == SQLITE_DONE);

std::string SqlErrorText(int code) {
  const char* text = sqlite3_errstr(code);
  return text ? text : "";
}

IxoSqlDatabase::~IxoSqlDatabase() { Close(); }

// Statements refer to the SQLite handle and not to this object, so those prepared before a move
// keep working after it. The source is left null and its destructor closes nothing.
IxoSqlDatabase::IxoSqlDatabase(IxoSqlDatabase&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)) {}

IxoSqlDatabase& IxoSqlDatabase::operator=(IxoSqlDatabase&& other) noexcept {
  if (this != &other) {
    Close();
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

int IxoSqlDatabase::Open(const std::string& utf8_path) {
  // The old connection goes first, so a failed Open leaves the object closed and not on its
  // previous file.
  Close();
  open_error_message_.clear();
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(utf8_path.c_str(), &handle,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                 IxoSqlFileLayerName());
  if (rc != SQLITE_OK) {
    // A half-open handle still needs closing; keep its message first.
    if (handle) {
      // The message text belongs to the handle, so it is copied before the close frees it.
      const char* message = sqlite3_errmsg(handle);
      open_error_message_ = message ? message : "";
      sqlite3_close(handle);
    }
    return rc;
  }
  db_ = handle;
  return SQLITE_OK;
}

void IxoSqlDatabase::Close() {
  if (db_) {
    // sqlite3_close refuses while statements live; every statement of this
    // layer is finalized by its owner before the connection goes.
    sqlite3_close(db_);
    db_ = nullptr;
  }
}

int IxoSqlDatabase::Execute(const char* sql) {
  if (!db_) return SQLITE_MISUSE;
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
}

bool IxoSqlDatabase::in_transaction() const {
  // Autocommit is off between BEGIN and its COMMIT or ROLLBACK. SQLite turns it back on when an
  // error rolls the transaction back, which a flag kept here would miss.
  return db_ && sqlite3_get_autocommit(db_) == 0;
}

void IxoSqlDatabase::SetBusyTimeout(int milliseconds) {
  if (db_) sqlite3_busy_timeout(db_, milliseconds);
}

int IxoSqlDatabase::ExtendedErrorCode() const {
  return db_ ? sqlite3_extended_errcode(db_) : SQLITE_MISUSE;
}

std::string IxoSqlDatabase::FilePath() const {
  // An in-memory or temporary database has no file name and also yields an empty string, which
  // IxoSqlCheckpointer::Start ignores.
  const char* path = db_ ? sqlite3_db_filename(db_, "main") : nullptr;
  return path ? path : "";
}

std::string IxoSqlDatabase::ErrorMessage() const {
  if (!db_) return "";
  const char* text = sqlite3_errmsg(db_);
  return text ? text : "";
}

IxoSqlStatement::IxoSqlStatement(const IxoSqlDatabase& db, std::string_view sql) {
  if (!db.raw()) {
    prepare_code_ = SQLITE_MISUSE;
    return;
  }
  // The length is passed, so the view needs no terminator. No tail pointer is taken: only the
  // first statement in the text is compiled.
  prepare_code_ = sqlite3_prepare_v2(db.raw(), sql.data(), static_cast<int>(sql.size()), &stmt_,
                                     nullptr);
  // Blank or comment-only SQL compiles to SQLITE_OK with no statement; the changed code keeps
  // prepare_code() from reporting success.
  if (prepare_code_ == SQLITE_OK && !stmt_) prepare_code_ = SQLITE_MISUSE;  // empty SQL
  if (prepare_code_ != SQLITE_OK && stmt_) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

IxoSqlStatement::~IxoSqlStatement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

IxoSqlStatement::IxoSqlStatement(IxoSqlStatement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), prepare_code_(other.prepare_code_) {}

IxoSqlStatement& IxoSqlStatement::operator=(IxoSqlStatement&& other) noexcept {
  if (this != &other) {
    if (stmt_) sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
    prepare_code_ = other.prepare_code_;
  }
  return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's buffer may go
// right afterwards.
void IxoSqlStatement::BindText(int index, std::string_view text) {
  if (!stmt_) return;
  // A non-null pointer for empty text keeps it an empty TEXT, not NULL.
  sqlite3_bind_text64(stmt_, index, text.empty() ? "" : text.data(), text.size(),
                      SQLITE_TRANSIENT, SQLITE_UTF8);
}

void IxoSqlStatement::BindOptionalText(int index, const std::optional<std::string>& text) {
  if (text) {
    BindText(index, *text);
  } else {
    BindNull(index);
  }
}

void IxoSqlStatement::BindOptionalText(int index, const OptionalSharedString& text) {
  if (text) {
    BindText(index, *text);
  } else {
    BindNull(index);
  }
}

void IxoSqlStatement::BindBlobOrNull(int index, std::string_view bytes) {
  if (!stmt_) return;
  // Unlike BindText, empty input is stored as NULL; ColumnBlob reads both NULL and a zero-length
  // blob back as an empty string.
  if (bytes.empty()) {
    sqlite3_bind_null(stmt_, index);
  } else {
    sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  }
}

void IxoSqlStatement::BindInt64(int index, int64_t value) {
  if (stmt_) sqlite3_bind_int64(stmt_, index, value);
}

void IxoSqlStatement::BindOptionalInt64(int index, const std::optional<int64_t>& value) {
  if (value) {
    BindInt64(index, *value);
  } else {
    BindNull(index);
  }
}

void IxoSqlStatement::BindNull(int index) {
  if (stmt_) sqlite3_bind_null(stmt_, index);
}

int IxoSqlStatement::Step() {
  // SQLITE_OK without a statement means it was moved from; SQLITE_MISUSE keeps that from looking
  // like success.
  if (!stmt_) return prepare_code_ == SQLITE_OK ? SQLITE_MISUSE : prepare_code_;
  return sqlite3_step(stmt_);
}

void IxoSqlStatement::Reset() {
  if (stmt_) {
    sqlite3_reset(stmt_);
    // sqlite3_reset keeps the bound values. Clearing them makes a parameter that is not bound
    // again NULL, instead of carrying over the previous run's value.
    sqlite3_clear_bindings(stmt_);
  }
}

bool IxoSqlStatement::ColumnIsNull(int index) const {
  return !stmt_ || sqlite3_column_type(stmt_, index) == SQLITE_NULL;
}

std::string IxoSqlStatement::ColumnText(int index) const {
  if (!stmt_) return {};
  // The text call comes first because it may convert the value to UTF-8, and the byte count must
  // be that of the converted text. Copying by count keeps embedded zero bytes.
  const unsigned char* text = sqlite3_column_text(stmt_, index);
  const int size = sqlite3_column_bytes(stmt_, index);
  if (!text || size <= 0) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
}

std::optional<std::string> IxoSqlStatement::ColumnOptionalText(int index) const {
  // The type is tested before the text is fetched, since a conversion leaves sqlite3_column_type
  // undefined. NULL gives nullopt, empty text an empty string.
  if (ColumnIsNull(index)) return std::nullopt;
  return ColumnText(index);
}

std::string IxoSqlStatement::ColumnBlob(int index) const {
  if (!stmt_) return {};
  const void* data = sqlite3_column_blob(stmt_, index);
  const int size = sqlite3_column_bytes(stmt_, index);
  if (!data || size <= 0) return {};
  return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}

int64_t IxoSqlStatement::ColumnInt64(int index) const {
  // SQLite reads a NULL column as 0; ColumnOptionalInt64 tells the two apart.
  return stmt_ ? sqlite3_column_int64(stmt_, index) : 0;
}

std::optional<int64_t> IxoSqlStatement::ColumnOptionalInt64(int index) const {
  if (ColumnIsNull(index)) return std::nullopt;
  return ColumnInt64(index);
}

IxoSqlTransaction::IxoSqlTransaction(IxoSqlDatabase& db) : db_(db) {}

IxoSqlTransaction::~IxoSqlTransaction() {
  if (open_) Rollback();
}

int IxoSqlTransaction::Begin() {
  // IMMEDIATE takes the write lock now, so a competing writer shows up as a busy code here and not
  // at a later write. If BEGIN fails because the connection is already in a transaction, open_
  // stays false and the destructor leaves that outer transaction alone.
  const int rc = db_.Execute("BEGIN IMMEDIATE;");
  open_ = rc == SQLITE_OK;
  return rc;
}

int IxoSqlTransaction::Commit() {
  if (!open_) return SQLITE_MISUSE;
  const int rc = db_.Execute("COMMIT;");
  // A COMMIT that fails as busy leaves the transaction in place: the caller may try again, or the
  // destructor rolls it back.
  if (rc == SQLITE_OK) open_ = false;
  return rc;
}

void IxoSqlTransaction::Rollback() {
  // Also harmless when no transaction is open; the outcome does not matter.
  if (db_.is_open()) (void)db_.Execute("ROLLBACK;");
  open_ = false;
}

IxoSqlCheckpointer::~IxoSqlCheckpointer() { Wait(); }

void IxoSqlCheckpointer::Start(const std::string& utf8_path) {
  // Assigning to a std::thread that is still joinable terminates the process, so the previous copy
  // is joined first.
  Wait();
  if (utf8_path.empty()) return;
  try {
    // The path is captured by value because the caller's string may be gone before the thread
    // runs. The captured this stays valid because the destructor joins.
    thread_ = std::thread([this, utf8_path]() noexcept {
      // Remains the answer when the open fails, whatever code that gave. The open omits
      // SQLITE_OPEN_CREATE, so a missing file is an error and not a new database.
      int code = SQLITE_CANTOPEN;
      sqlite3* handle = nullptr;
      // Its own connection: the owner's goes on writing meanwhile.
      if (sqlite3_open_v2(utf8_path.c_str(), &handle,
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) == SQLITE_OK) {
        // A connection finds the log at its first read: before it, a
        // checkpoint would find nothing to copy.
        code = sqlite3_exec(handle, "PRAGMA schema_version;", nullptr, nullptr, nullptr);
        if (code == SQLITE_OK) {
          code = sqlite3_wal_checkpoint_v2(handle, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                           nullptr);
        }
      }
      // The owner's connection stays open, so closing this one leaves the
      // log in place.
      if (handle) sqlite3_close(handle);
      last_code_.store(code);
    });
  } catch (const std::system_error&) {
    // No thread to be had: the log is copied by a later commit.
    last_code_.store(SQLITE_NOMEM);
  }
}

void IxoSqlCheckpointer::Wait() {
  // After a join the thread is no longer joinable, so repeated calls, or one before any Start,
  // return at once.
  if (thread_.joinable()) thread_.join();
}

}  // namespace ixo_client
