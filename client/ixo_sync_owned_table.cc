#include "ixo_sync_owned_table.h"

#include <algorithm>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ixo_encoding.h"
#include "ixo_file_io.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_string_util.h"
#include "ixo_windows.h"

namespace ixo_client {

namespace {

constexpr int kOwnedTableFormat = 1;
// The parts a table's text goes to its file in.
constexpr size_t kOwnedTablePartBytes = 1 << 20;
// A table from this many rows has its text made by helper threads a piece
// at a time while the parts before are written: at 200,000 rows making the
// text on one thread was two fifths of a save, the rest writing, flushing
// and replacing the file.
constexpr size_t kPieceRows = 1024;
constexpr size_t kPiecedTableRows = 8 * kPieceRows;
constexpr unsigned kPieceHelpers = 3;

// Helpers beside the saving thread, never more than the machine has cores
// for.
unsigned PieceHelpers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 1 ? std::min(kPieceHelpers, cores - 1) : 0;
}

std::optional<std::string> StringMember(const base::DictValue& object, const char* key) {
  const std::string* text = object.FindString(key);
  if (!text) return std::nullopt;
  return *text;
}

// 64-bit numbers travel as decimal text: anything else reads as absent.
std::optional<int64_t> DecimalMember(const base::DictValue& object, const char* key) {
  const std::string* text = object.FindString(key);
  int64_t value = 0;
  if (!text || !StringToInt64(*text, &value)) return std::nullopt;
  return value;
}

bool TrueMember(const base::DictValue& object, const char* key) {
  return object.FindBool(key).value_or(false);
}

}  // namespace

OwnedTableRow ReadOwnedTableRow(const base::DictValue& o) {
  OwnedTableRow row;
  row.entityId = StringMember(o, "entityId").value_or("");
  row.version = DecimalMember(o, "version").value_or(0);
  row.reconciled = ReadBase64Member(o, "reconciled");
  row.server = ReadBase64Member(o, "server");
  row.ownerUuid = StringMember(o, "ownerUuid");
  row.pendingApply = ReadBase64Member(o, "pendingApply");
  row.pendingOwnerUuid = StringMember(o, "pendingOwnerUuid");
  row.parkedForScope = TrueMember(o, "parkedForScope");
  row.pendingTombstone = TrueMember(o, "pendingTombstone");
  row.pendingPartnerLineage = StringMember(o, "pendingPartnerLineage");
  row.pendingDelete = TrueMember(o, "pendingDelete");
  row.deleteDecidedAtMs = DecimalMember(o, "deleteDecidedAtMs").value_or(0);
  row.deleteRejectRounds = o.FindInt("deleteRejectRounds").value_or(0);
  row.rekeyRejectRounds = o.FindInt("rekeyRejectRounds");
  row.deletedAtMs = DecimalMember(o, "deletedAtMs");
  row.server.ShareIfEqual(row.reconciled);
  return row;
}

namespace {

// Creates the file's own folder (one level) when it is missing.
bool EnsureParentFolder(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return true;
  const std::wstring folder = path.substr(0, slash);
  if (CreateDirectoryW(folder.c_str(), nullptr)) return true;
  return GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace

std::optional<std::string> ReadBase64Member(const base::DictValue& object, const char* key) {
  const std::string* text = object.FindString(key);
  std::string bytes;
  if (!text || !Base64Decode(*text, &bytes)) return std::nullopt;
  return bytes;
}

void WriteBase64Member(base::DictValue& object, const char* key,
                       const std::optional<std::string>& bytes) {
  if (bytes) object.Set(key, Base64Encode(*bytes));
}

OwnedTableFile::OwnedTableFile(std::wstring path) : path_(std::move(path)) {}

OwnedTable OwnedTableFile::Load(bool had_records, bool* table_lost) {
  std::lock_guard<std::mutex> lock(mutex_);
  bool lost = had_records;
  ++generation_;
  known_.reset();
  // Taken before the read: a file replaced under the read shows another
  // identity next time, so the table is read again.
  const std::optional<FileIdentity> identity = ReadFileIdentity(path_);
  OwnedTable table;
  std::string text;
  int format = 0;
  bool unreadable = false;
  switch (ReadFileToString(path_, &text)) {
    case FileReadStatus::kMissing:
      break;
    case FileReadStatus::kError:
      unreadable = true;
      break;
    case FileReadStatus::kOk:
      if (!ParseOwnedTableText(text, &format, &table)) {
        QuarantineFile(path_, "not a JSON object");
        format = 0;
      }
      break;
  }
  text = std::string();
  read_only_ = unreadable || format >= 2;
  if (format != kOwnedTableFormat) {
    table.rows.clear();
  } else {
    known_ = identity;
  }
  if (!table.rows.empty()) lost = false;
  if (table_lost) *table_lost = lost;
  return table;
}

bool OwnedTableFile::Save(const OwnedTable& table) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++generation_;
  known_.reset();
  if (read_only_) return false;
  // A table of many thousand rows goes to the file a part at a time: its
  // whole text would be the largest block a landing holds.
  if (!EnsureParentFolder(path_) ||
      !WriteFileAtomicInParts(path_, [&table](const FilePartWriter& write) {
        if (table.rows.size() >= kPiecedTableRows) {
          return WriteOwnedTableTextInPieces(table, kPieceRows, PieceHelpers(), write);
        }
        return WriteOwnedTableText(table, kOwnedTablePartBytes, write);
      })) {
    return false;
  }
  known_ = ReadFileIdentity(path_);
  return true;
}

bool OwnedTableFile::Delete() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++generation_;
  known_.reset();
  const bool deleted = DeleteFileIfPresent(path_);
  if (deleted) read_only_ = false;
  return deleted;
}

bool OwnedTableFile::UnchangedSinceLastUse() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return known_ && ReadFileIdentity(path_) == known_;
}

uint64_t OwnedTableFile::generation() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return generation_;
}

bool OwnedTableFile::read_only() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return read_only_;
}

}  // namespace ixo_client
