// One owned kind's table of what the server knows of each local item and
// what still waits to be applied or committed, and the JSON file that keeps
// it, written whole at every save. Each file guards itself with its own mutex (the sync worker
// loads and saves, the key service deletes). A file written by a newer build, or one
// that cannot be read, is read-only: the engine works on an empty table and
// every save answers false until the file is deleted.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ixo_compact_text.h"
#include "ixo_file_identity.h"
#include "ixo_file_io.h"
#include "ixo_json_value.h"
#include "ixo_shared_bytes.h"

namespace ixo_client {

// A table holds a row for every item of its kind, so the row is kept
// small: texts that are most often absent, or the same in many rows (the
// owner), are shared blocks rather than optional strings, the server's id
// (most often short) is kept in place, and the members are laid out
// without padding between them.
struct OwnedTableRow {
  CompactText entityId;
  int64_t version = 0;
  // The two snapshots share one block when they hold the same bytes.
  SharedBytes reconciled;
  SharedBytes server;
  // Rows that name the same owner most often share its block.
  SharedBytes ownerUuid;
  SharedBytes pendingApply;
  SharedBytes pendingOwnerUuid;
  SharedBytes pendingPartnerLineage;
  int64_t deleteDecidedAtMs = 0;
  int32_t deleteRejectRounds = 0;
  PackedOptional<int64_t> deletedAtMs;
  PackedOptional<int32_t> rekeyRejectRounds;
  bool parkedForScope = false;
  bool pendingTombstone = false;
  bool pendingDelete = false;

  bool operator==(const OwnedTableRow&) const = default;
};
// Every item's row: a member that widens it is paid for at every row.
static_assert(sizeof(OwnedTableRow) <= 104);

struct OwnedTable {
  int32_t formatVersion = 1;
  std::map<std::string, OwnedTableRow> rows;
};

// Base64 members of the file: absent when missing, not text or not strict
// base64.
std::optional<std::string> ReadBase64Member(const base::DictValue& object, const char* key);
void WriteBase64Member(base::DictValue& object, const char* key,
                       const std::optional<std::string>& bytes);

// The table in the file's object as the general JSON reader gives it;
// `format` and `table` as for ParseOwnedTableText.
OwnedTableRow ReadOwnedTableRow(const base::DictValue& object);
void ReadOwnedTableObject(const base::DictValue& object, int* format, OwnedTable* table);
// The file's text: what the JSON writer's pretty-print gives for the table.
std::string OwnedTableText(const OwnedTable& table);
// The same text handed to `write` in parts of about `part_size` bytes (a
// row is never split), so a large table's text is never held whole; false
// once `write` refuses a part.
[[nodiscard]] bool WriteOwnedTableText(const OwnedTable& table, size_t part_size,
                                       const FilePartWriter& write);
// The same text made a piece of `piece_rows` rows at a time by `helpers`
// threads besides the caller's, and handed to `write` in order on the
// caller's thread: a head, one part per piece, a tail. Only a few pieces
// are held at a time; false once `write` refuses a part or a piece could
// not be made.
[[nodiscard]] bool WriteOwnedTableTextInPieces(const OwnedTable& table, size_t piece_rows,
                                               unsigned helpers, const FilePartWriter& write);
// False when `text` is not a JSON object. Otherwise `format` is its
// "formatVersion" (0 when not an integer) and `table` holds the rows, only
// when the format is 1.
[[nodiscard]] bool ParseOwnedTableText(std::string_view text, int* format, OwnedTable* table);

class OwnedTableFile {
 public:
  explicit OwnedTableFile(std::wstring path);
  virtual ~OwnedTableFile() = default;
  OwnedTableFile(const OwnedTableFile&) = delete;
  OwnedTableFile& operator=(const OwnedTableFile&) = delete;

  // `table_lost` says the kind had written rows (`had_records`) but the file
  // now yields none.
  virtual OwnedTable Load(bool had_records, bool* table_lost);
  [[nodiscard]] virtual bool Save(const OwnedTable& table);
  // True when the file is gone afterwards.
  [[nodiscard]] virtual bool Delete();
  // True while the file is still the one this object last loaded as a
  // readable table or saved: a table kept from then is what it holds. A
  // subclass with its own Load or Save answers for them here.
  virtual bool UnchangedSinceLastUse() const;
  // Counts this object's loads, saves and deletions: a caller that keeps a
  // table knows whether anyone used the object since.
  uint64_t generation() const;

  bool read_only() const;
  const std::wstring& path() const { return path_; }

 private:
  const std::wstring path_;
  mutable std::mutex mutex_;
  bool read_only_ = false;
  std::optional<FileIdentity> known_;
  uint64_t generation_ = 0;
};

}  // namespace ixo_client
