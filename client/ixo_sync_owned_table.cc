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

// Earlier builds kept, beside a large table's file, a journal of the rows
// changed since it was written whole. Its record: "IXOJ1 <size> <created>
// <written> <body bytes> <checksum>\n" naming the identity of the file it
// applies over, then the body: one line {"erased":[keys]}, then the changed
// rows in the file's own shape. A record cut short or over another file
// ends the journal. Such a pair is read once and written back as one file.
constexpr std::string_view kJournalMagic = "IXOJ1";

uint64_t Fnv1a64(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

bool ParseUnsigned(std::string_view text, uint64_t* value) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t result = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (result > (UINT64_MAX - digit) / 10) return false;
    result = result * 10 + digit;
  }
  *value = result;
  return true;
}

// The record at the start of `text`: its base, its body and its length;
// false when it is not whole.
bool ReadJournalRecord(std::string_view text, FileIdentity* base, std::string_view* body,
                       size_t* length) {
  const size_t line_end = text.find('\n');
  if (line_end == std::string_view::npos || line_end > 128) return false;
  std::string_view line = text.substr(0, line_end);
  if (line.substr(0, kJournalMagic.size()) != kJournalMagic) return false;
  line.remove_prefix(kJournalMagic.size());
  uint64_t values[5] = {};
  for (uint64_t& value : values) {
    if (line.empty() || line.front() != ' ') return false;
    line.remove_prefix(1);
    const size_t space = std::min(line.find(' '), line.size());
    if (!ParseUnsigned(line.substr(0, space), &value)) return false;
    line.remove_prefix(space);
  }
  if (!line.empty()) return false;
  const uint64_t body_size = values[3];
  if (body_size > text.size() - line_end - 1) return false;
  *body = text.substr(line_end + 1, static_cast<size_t>(body_size));
  if (Fnv1a64(*body) != values[4]) return false;
  *base = FileIdentity{values[0], values[1], values[2]};
  *length = line_end + 1 + static_cast<size_t>(body_size);
  return true;
}

// Applies a record's body to `table`; false when it is not in the shape
// JournalBody gives.
bool ApplyJournalBody(std::string_view body, OwnedTable* table) {
  const size_t line_end = body.find('\n');
  if (line_end == std::string_view::npos) return false;
  std::optional<base::DictValue> head =
      ParseJsonDict(body.substr(0, line_end), /*options=*/0, kJsonDepthLimit);
  const base::ListValue* erased = head ? head->FindList("erased") : nullptr;
  if (!erased) return false;
  int format = 0;
  OwnedTable rows;
  if (!ParseOwnedTableText(body.substr(line_end + 1), &format, &rows) ||
      format != kOwnedTableFormat) {
    return false;
  }
  for (const base::Value& key : *erased) {
    if (const std::string* text = key.GetIfString()) table->rows.erase(*text);
  }
  for (auto& [key, row] : rows.rows) table->rows.insert_or_assign(key, std::move(row));
  return true;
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
  // A journal that cannot be read, or whose file cannot say which file it
  // is, leaves the table unknown, as an unreadable file does.
  bool journaled = false;
  if (format == kOwnedTableFormat &&
      (identity ? !ReadJournalLocked(*identity, &table, &journaled)
                : ReadFileIdentity(journal_path()).has_value())) {
    unreadable = true;
    format = 0;
  }
  read_only_ = unreadable || format >= 2;
  if (format != kOwnedTableFormat) {
    table.rows.clear();
  } else {
    known_ = identity;
    // The table goes back to one file at once; should that fail, the pair
    // stays and is read the same way next time.
    if (journaled) (void)SaveWholeLocked(table);
  }
  if (!table.rows.empty()) lost = false;
  if (table_lost) *table_lost = lost;
  return table;
}

bool OwnedTableFile::ReadJournalLocked(const FileIdentity& base, OwnedTable* table,
                                       bool* present) {
  const std::wstring journal = journal_path();
  std::string text;
  switch (ReadFileToString(journal, &text)) {
    case FileReadStatus::kMissing:
      return true;
    case FileReadStatus::kError:
      return false;
    case FileReadStatus::kOk:
      break;
  }
  *present = true;
  std::string_view rest = text;
  FileIdentity record_base;
  std::string_view body;
  size_t length = 0;
  // Records over an earlier file (a whole write was cut short before it
  // removed the journal) and a record cut short are not part of the table.
  while (ReadJournalRecord(rest, &record_base, &body, &length) && record_base == base &&
         ApplyJournalBody(body, table)) {
    rest.remove_prefix(length);
  }
  return true;
}

bool OwnedTableFile::Save(const OwnedTable& table) {
  std::lock_guard<std::mutex> lock(mutex_);
  return SaveWholeLocked(table);
}

bool OwnedTableFile::SaveWholeLocked(const OwnedTable& table) {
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
  // Its records name the file just replaced: one left by a kill before
  // this line is not read over the new file.
  (void)DeleteFileIfPresent(journal_path());
  return true;
}

bool OwnedTableFile::Delete() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++generation_;
  known_.reset();
  // The file first: a journal left without it is never read.
  const bool deleted = DeleteFileIfPresent(path_) && DeleteFileIfPresent(journal_path());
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
