// Thin move-only layer over SQLite: a connection, a prepared statement and a
// transaction that rolls back unless committed. Used on the thread that owns
// the connection. Failures are returned as SQLite result codes; a statement
// that failed to prepare stays callable and answers its safe default.
// This is the only header that stands for SQLite; sqlite3.h stays in the .cc.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "ixo_shared_string.h"

struct sqlite3;
struct sqlite3_stmt;

namespace ixo_client {

// The SQLite result codes the callers branch on.
inline constexpr int kSqlOk = 0;
inline constexpr int kSqlBusy = 5;
inline constexpr int kSqlLocked = 6;
inline constexpr int kSqlRow = 100;
inline constexpr int kSqlDone = 101;

// SQLite's standard English text for a result code.
std::string SqlErrorText(int code);

// The name of the file layer IxoSqlDatabase opens with, registered at the
// first call; null when the system's own is to be used. Writes of a
// write-ahead log's frames that do not end a transaction are gathered and
// written together; everything else goes through as it was asked.
const char* IxoSqlFileLayerName();

// Since the process started: frames the layer saw written to logs, and the
// writes of log files it asked of the system.
struct IxoSqlLogWrites {
  uint64_t frames = 0;
  uint64_t writes = 0;
};
IxoSqlLogWrites IxoSqlLogWritesForTesting();

class IxoSqlDatabase {
 public:
  IxoSqlDatabase() = default;
  ~IxoSqlDatabase();
  IxoSqlDatabase(IxoSqlDatabase&& other) noexcept;
  IxoSqlDatabase& operator=(IxoSqlDatabase&& other) noexcept;
  IxoSqlDatabase(const IxoSqlDatabase&) = delete;
  IxoSqlDatabase& operator=(const IxoSqlDatabase&) = delete;

  // Opens (and creates) the file at a UTF-8 path, read-write, serialized,
  // through the file layer when it is registered.
  // Returns the code of sqlite3_open_v2; on failure the handle is closed.
  [[nodiscard]] int Open(const std::string& utf8_path);
  void Close();
  bool is_open() const { return db_ != nullptr; }

  // Runs one or more statements without results.
  [[nodiscard]] int Execute(const char* sql);
  void SetBusyTimeout(int milliseconds);
  // True while a transaction is open on the connection; an error may have
  // ended one that was begun.
  bool in_transaction() const;
  int ExtendedErrorCode() const;
  std::string ErrorMessage() const;
  // The file open as the main database (UTF-8); empty when closed.
  std::string FilePath() const;

  sqlite3* raw() const { return db_; }
  // Message of the handle that a failed Open closed; empty otherwise.
  const std::string& open_error_message() const { return open_error_message_; }

 private:
  sqlite3* db_ = nullptr;
  std::string open_error_message_;
};

class IxoSqlStatement {
 public:
  IxoSqlStatement() = default;
  // Prepares `sql` on `db`; check `is_valid()` or `prepare_code()`.
  IxoSqlStatement(const IxoSqlDatabase& db, std::string_view sql);
  ~IxoSqlStatement();
  IxoSqlStatement(IxoSqlStatement&& other) noexcept;
  IxoSqlStatement& operator=(IxoSqlStatement&& other) noexcept;
  IxoSqlStatement(const IxoSqlStatement&) = delete;
  IxoSqlStatement& operator=(const IxoSqlStatement&) = delete;

  bool is_valid() const { return stmt_ != nullptr; }
  int prepare_code() const { return prepare_code_; }

  // Parameters are numbered from 1. Text is bound by its byte length and
  // copied; empty bytes bind as NULL; an absent optional binds as NULL.
  void BindText(int index, std::string_view text);
  void BindOptionalText(int index, const std::optional<std::string>& text);
  void BindOptionalText(int index, const OptionalSharedString& text);
  void BindBlobOrNull(int index, std::string_view bytes);
  void BindInt64(int index, int64_t value);
  void BindOptionalInt64(int index, const std::optional<int64_t>& value);
  void BindNull(int index);

  // kSqlRow, kSqlDone or an error code; an invalid statement answers its
  // prepare code (never kSqlRow).
  [[nodiscard]] int Step();
  void Reset();

  // Columns are numbered from 0.
  bool ColumnIsNull(int index) const;
  std::string ColumnText(int index) const;
  std::optional<std::string> ColumnOptionalText(int index) const;
  std::string ColumnBlob(int index) const;
  int64_t ColumnInt64(int index) const;
  std::optional<int64_t> ColumnOptionalInt64(int index) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int prepare_code_ = 1;
};

// BEGIN IMMEDIATE on construction through Begin(); rolls back in the
// destructor unless Commit() succeeded.
class IxoSqlTransaction {
 public:
  explicit IxoSqlTransaction(IxoSqlDatabase& db);
  ~IxoSqlTransaction();
  IxoSqlTransaction(const IxoSqlTransaction&) = delete;
  IxoSqlTransaction& operator=(const IxoSqlTransaction&) = delete;

  [[nodiscard]] int Begin();
  [[nodiscard]] int Commit();
  void Rollback();

 private:
  IxoSqlDatabase& db_;  // Not owned; outlives this.
  bool open_ = false;
};

// Copies a database's write-ahead log into the database file on a thread
// of its own, over a connection of its own, so that the commit which filled
// the log waits only for the log's sync. A passive copy: it never blocks
// the owner's readers or writers, and a kill during it leaves both files
// sound. Started and waited for on the owner's thread.
class IxoSqlCheckpointer {
 public:
  IxoSqlCheckpointer() = default;
  ~IxoSqlCheckpointer();  // waits for a copy still running
  IxoSqlCheckpointer(const IxoSqlCheckpointer&) = delete;
  IxoSqlCheckpointer& operator=(const IxoSqlCheckpointer&) = delete;

  // Copies the log of the database at `utf8_path`, once the copy still
  // running (if any) ended.
  void Start(const std::string& utf8_path);
  void Wait();
  // The code of the last copy that ended (kSqlOk before any); a copy that
  // found the log in use answers kSqlBusy and leaves it to a later one.
  int last_code() const { return last_code_.load(); }

 private:
  std::thread thread_;
  std::atomic<int> last_code_{kSqlOk};
};

}  // namespace ixo_client
