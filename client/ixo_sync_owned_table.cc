#include "ixo_sync_owned_table.h"

#include <algorithm>
#include <string>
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
// A smaller file is written whole every time: it costs little.
constexpr uint64_t kJournalFileBytes = 1 << 20;
// The journal grows to at most this share of the file's size; the save
// that would pass it writes the whole table instead.
constexpr uint64_t kJournalShareDivisor = 4;

// A journal record: "IXOJ1 <size> <created> <written> <body bytes>
// <checksum>\n" naming the identity of the file it applies over, then the
// body: one line {"erased":[keys]}, then the changed rows in the file's
// own shape. A record cut short or over another file ends the journal.
constexpr std::string_view kJournalMagic = "IXOJ1";

uint64_t Fnv1a64(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string JournalHeader(const FileIdentity& base, size_t body_size, uint64_t checksum) {
  std::string header(kJournalMagic);
  for (const uint64_t value : {base.size, base.created, base.written,
                               static_cast<uint64_t>(body_size), checksum}) {
    header.push_back(' ');
    header += std::to_string(value);
  }
  header.push_back('\n');
  return header;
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

std::string JournalBody(const OwnedTable& table, const std::set<std::string>& changed) {
  std::string body = "{\"erased\":[";
  std::vector<OwnedRowRef> rows;
  bool first = true;
  for (const std::string& key : changed) {
    auto row = table.rows.find(key);
    if (row != table.rows.end()) {
      rows.emplace_back(&row->first, &row->second);
      continue;
    }
    if (!first) body.push_back(',');
    first = false;
    EscapeJsonString(key, &body);
  }
  body += "]}\n";
  AppendOwnedRowsText(rows, table.formatVersion, &body);
  return body;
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

OwnedTableFile::OwnedTableFile(std::wstring path)
    : path_(std::move(path)), journal_floor_(kJournalFileBytes) {}

void OwnedTableFile::SetJournalFloorForTesting(uint64_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  journal_floor_ = bytes;
}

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
  journal_known_.reset();
  journal_bytes_ = 0;
  // A journal that cannot be read, or whose file cannot say which file it
  // is, leaves the table unknown, as an unreadable file does.
  if (format == kOwnedTableFormat &&
      (identity ? !ReadJournalLocked(*identity, &table)
                : ReadFileIdentity(journal_path()).has_value())) {
    unreadable = true;
    format = 0;
  }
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

bool OwnedTableFile::ReadJournalLocked(const FileIdentity& base, OwnedTable* table) {
  const std::wstring journal = journal_path();
  journal_known_ = ReadFileIdentity(journal);
  std::string text;
  switch (ReadFileToString(journal, &text)) {
    case FileReadStatus::kMissing:
      journal_known_.reset();
      return true;
    case FileReadStatus::kError:
      journal_known_.reset();
      return false;
    case FileReadStatus::kOk:
      break;
  }
  std::string_view rest = text;
  FileIdentity record_base;
  std::string_view body;
  size_t length = 0;
  // Records over an earlier file (a whole write was cut short before it
  // removed the journal) and a record cut short are not part of the table.
  while (ReadJournalRecord(rest, &record_base, &body, &length) && record_base == base &&
         ApplyJournalBody(body, table)) {
    rest.remove_prefix(length);
    journal_bytes_ += length;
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
        return WriteOwnedTableText(table, kOwnedTablePartBytes, write);
      })) {
    return false;
  }
  known_ = ReadFileIdentity(path_);
  // Its records name the file just replaced: a journal left by a kill
  // before this line is not read over the new file.
  (void)DeleteFileIfPresent(journal_path());
  journal_known_ = ReadFileIdentity(journal_path());
  journal_bytes_ = 0;
  return true;
}

bool OwnedTableFile::SaveChanged(const OwnedTable& table, const std::set<std::string>& changed) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::wstring journal = journal_path();
  if (read_only_ || !known_ || known_->size < journal_floor_ ||
      ReadFileIdentity(path_) != known_ || ReadFileIdentity(journal) != journal_known_) {
    return SaveWholeLocked(table);
  }
  if (changed.empty()) {
    ++generation_;
    return true;
  }
  // The file's rows on average tell the changed rows' size: far past the
  // share, their text is never made.
  if (changed.size() * (known_->size / std::max<size_t>(1, table.rows.size())) >
      known_->size / kJournalShareDivisor) {
    return SaveWholeLocked(table);
  }
  const std::string body = JournalBody(table, changed);
  if (journal_bytes_ + body.size() > known_->size / kJournalShareDivisor) {
    return SaveWholeLocked(table);
  }
  ++generation_;
  const std::string record = JournalHeader(*known_, body.size(), Fnv1a64(body)) + body;
  if (!WriteFileTail(journal, journal_bytes_, record)) {
    // Whatever reached the file, the records before it still read.
    known_.reset();
    return false;
  }
  journal_bytes_ += record.size();
  journal_known_ = ReadFileIdentity(journal);
  return true;
}

bool OwnedTableFile::Delete() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++generation_;
  known_.reset();
  // The file first: a journal left without it is never read.
  const bool deleted = DeleteFileIfPresent(path_) && DeleteFileIfPresent(journal_path());
  journal_known_.reset();
  journal_bytes_ = 0;
  if (deleted) read_only_ = false;
  return deleted;
}

bool OwnedTableFile::UnchangedSinceLastUse() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return known_ && ReadFileIdentity(path_) == known_ &&
         ReadFileIdentity(journal_path()) == journal_known_;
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
