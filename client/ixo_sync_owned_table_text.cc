// The owned-table file's text, written and read directly. A kind's table is
// rewritten after every page of a pull, so building a value tree for 10,000
// rows and walking it again cost more than the bytes. The writer emits
// exactly what the JSON writer's pretty-print gives for the same table; the
// reader takes only text in the shape the writer produces (any JSON
// whitespace) and hands everything else to the general reader, so both read
// every file alike.
#include "ixo_sync_owned_table.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "ixo_encoding.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_string_util.h"

namespace ixo_client {

namespace {

// Printable ASCII that JSON text carries as it is ('"', '\' and '<' are
// escaped by the writer).
struct PlainTable {
  bool plain[256] = {};
  constexpr PlainTable() {
    for (int c = 0x20; c < 0x7F; ++c) plain[c] = c != '"' && c != '\\' && c != '<';
  }
};
constexpr PlainTable kPlain;

bool IsPlain(std::string_view text) {
  for (const char c : text) {
    if (!kPlain.plain[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

// Every 12-bit value as its two base64 letters.
struct Base64Pairs {
  char text[2 * 4096] = {};
  constexpr Base64Pairs() {
    constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int v = 0; v < 4096; ++v) {
      text[2 * v] = kAlphabet[v >> 6];
      text[2 * v + 1] = kAlphabet[v & 63];
    }
  }
};
constexpr Base64Pairs kBase64Pairs;

class TextOut {
 public:
  explicit TextOut(std::string* out) : out_(*out) {}

  void Literal(std::string_view text) { out_.append(text); }
  void Quoted(std::string_view text) {
    if (IsPlain(text)) {
      out_.push_back('"');
      out_.append(text);
      out_.push_back('"');
    } else {
      EscapeJsonString(text, &out_);
    }
  }
  void Number(int64_t value) {
    char digits[24];
    out_.append(digits, std::to_chars(digits, digits + sizeof(digits), value).ptr);
  }
  void DecimalText(int64_t value) {
    out_.push_back('"');
    Number(value);
    out_.push_back('"');
  }
  void Base64(const std::string& bytes) {
    out_.push_back('"');
    const size_t at = out_.size();
    out_.resize(at + (bytes.size() + 2) / 3 * 4);
    char* o = out_.data() + at;
    // Twelve bits at a time: two letters from one look-up.
    const char* pairs = kBase64Pairs.text;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3, o += 4) {
      const uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
      std::memcpy(o, pairs + 2 * (v >> 12), 2);
      std::memcpy(o + 2, pairs + 2 * (v & 0xFFF), 2);
    }
    if (i < bytes.size()) {
      const bool two = i + 1 < bytes.size();
      const uint32_t v = (uint32_t(p[i]) << 16) | (two ? uint32_t(p[i + 1]) << 8 : 0);
      std::memcpy(o, pairs + 2 * (v >> 12), 2);
      o[2] = two ? pairs[2 * (v & 0xFFF)] : '=';
      o[3] = '=';
    }
    out_.push_back('"');
  }
  // The text from `from` to `to`, again at the end: a row's two snapshots
  // most often share one block, whose letters are copied rather than made
  // twice.
  void Repeat(size_t from, size_t to) {
    const size_t at = out_.size();
    out_.resize(at + (to - from));
    std::memcpy(out_.data() + at, out_.data() + from, to - from);
  }
  size_t size() const { return out_.size(); }

 private:
  std::string& out_;
};

// One member of a row object, at the row's indentation; `first` says no
// separator is due.
class RowOut {
 public:
  explicit RowOut(TextOut& out) : out_(out) {}
  TextOut& Member(std::string_view key) {
    out_.Literal(first_ ? "\r\n         \"" : ",\r\n         \"");
    first_ = false;
    out_.Literal(key);
    out_.Literal("\": ");
    return out_;
  }

 private:
  TextOut& out_;
  bool first_ = true;
};

// Members in the byte order of their keys, as the JSON writer emits them.
void WriteRowText(const OwnedTableRow& row, TextOut& out) {
  RowOut m(out);
  m.Member("deleteDecidedAtMs").DecimalText(row.deleteDecidedAtMs);
  m.Member("deleteRejectRounds").Number(row.deleteRejectRounds);
  if (row.deletedAtMs) m.Member("deletedAtMs").DecimalText(*row.deletedAtMs);
  m.Member("entityId").Quoted(row.entityId);
  if (row.ownerUuid) m.Member("ownerUuid").Quoted(*row.ownerUuid);
  if (row.parkedForScope) m.Member("parkedForScope").Literal("true");
  if (row.pendingApply) m.Member("pendingApply").Base64(*row.pendingApply);
  m.Member("pendingDelete").Literal(row.pendingDelete ? "true" : "false");
  if (row.pendingOwnerUuid) m.Member("pendingOwnerUuid").Quoted(*row.pendingOwnerUuid);
  if (row.pendingPartnerLineage) {
    m.Member("pendingPartnerLineage").Quoted(*row.pendingPartnerLineage);
  }
  m.Member("pendingTombstone").Literal(row.pendingTombstone ? "true" : "false");
  size_t reconciled_at = 0;
  if (row.reconciled) {
    m.Member("reconciled");
    reconciled_at = out.size();
    out.Base64(*row.reconciled);
  }
  const size_t reconciled_end = out.size();
  if (row.rekeyRejectRounds) m.Member("rekeyRejectRounds").Number(*row.rekeyRejectRounds);
  if (row.server) {
    m.Member("server");
    if (row.reconciled && (row.server.SharesWith(row.reconciled) ||
                           *row.server == *row.reconciled)) {
      out.Repeat(reconciled_at, reconciled_end);
    } else {
      out.Base64(*row.server);
    }
  }
  m.Member("version").DecimalText(row.version);
}

size_t RowSizeGuess(const OwnedTableRow& row) {
  size_t bytes = 400 + row.entityId.size();
  for (const std::string* payload :
       {row.reconciled ? &*row.reconciled : nullptr, row.server ? &*row.server : nullptr,
        row.pendingApply ? &*row.pendingApply : nullptr}) {
    if (payload) bytes += payload->size() / 3 * 4 + 4;
  }
  return bytes;
}

// ---- Reading ----

// The few owners a table's rows name, one block each: every row of a large
// table names one, and most name the same.
class OwnerBlocks {
 public:
  SharedBytes Of(std::string_view text) {
    for (const SharedBytes& known : known_) {
      if (*known == text) return known;
    }
    SharedBytes made{std::string(text)};
    if (known_.size() < kKept) known_.push_back(made);
    return made;
  }
  void Share(SharedBytes& owner) {
    if (owner) owner = Of(*owner);
  }

 private:
  // Beyond these an owner's rows keep a block each, as they would anyway.
  static constexpr size_t kKept = 16;
  std::vector<SharedBytes> known_;
};

// Reads text in the writer's shape; any other token ends the attempt with
// false, and the caller reads the text with the general reader instead.
class RowTextReader {
 public:
  explicit RowTextReader(std::string_view text)
      : p_(text.data()), end_(text.data() + text.size()) {}

  bool Table(int* format, OwnedTable* table) {
    if (!Punct('{') || !Key("cursors") || !Punct('{')) return false;
    std::string_view previous;
    bool first = true;
    if (!Peek('}')) {
      do {
        std::string_view key;
        if (!String(&key)) return false;
        // Keys strictly rising: no duplicate for the readers to settle
        // differently.
        if (!first && !base::internal::KeyLess::Less(previous, key)) return false;
        first = false;
        previous = key;
        if (!Punct(':')) return false;
        OwnedTableRow row;
        if (!Row(&row)) return false;
        row.server.ShareIfEqual(row.reconciled);
        rows_.emplace_back(key, std::move(row));
      } while (Punct(','));
    }
    if (!Punct('}') || !Punct(',') || !Key("formatVersion")) return false;
    int32_t version = 0;
    if (!Integer(&version) || !Punct('}')) return false;
    SkipSpace();
    if (p_ != end_) return false;
    *format = version;
    table->formatVersion = 1;
    table->rows.clear();
    if (version == 1) {
      // Already in key order: each row goes in at the end.
      for (auto& [key, row] : rows_) {
        table->rows.emplace_hint(table->rows.end(), std::string(key), std::move(row));
      }
    }
    return true;
  }

 private:
  enum Member : int {
    kDeleteDecidedAtMs,
    kDeleteRejectRounds,
    kDeletedAtMs,
    kEntityId,
    kOwnerUuid,
    kParkedForScope,
    kPendingApply,
    kPendingDelete,
    kPendingOwnerUuid,
    kPendingPartnerLineage,
    kPendingTombstone,
    kReconciled,
    kRekeyRejectRounds,
    kServer,
    kVersion,
    kMemberCount,
  };

  static int MemberOf(std::string_view name) {
    static constexpr std::string_view kNames[kMemberCount] = {
        "deleteDecidedAtMs", "deleteRejectRounds", "deletedAtMs",       "entityId",
        "ownerUuid",         "parkedForScope",     "pendingApply",      "pendingDelete",
        "pendingOwnerUuid",  "pendingPartnerLineage", "pendingTombstone", "reconciled",
        "rekeyRejectRounds", "server",             "version"};
    for (int i = 0; i < kMemberCount; ++i) {
      if (kNames[i] == name) return i;
    }
    return -1;
  }

  bool Row(OwnedTableRow* row) {
    if (!Punct('{')) return false;
    if (Punct('}')) return true;
    uint32_t seen = 0;
    do {
      std::string_view name;
      if (!String(&name) || !Punct(':')) return false;
      const int member = MemberOf(name);
      // Unknown or repeated members are left to the general reader.
      if (member < 0 || (seen & (1u << member))) return false;
      seen |= 1u << member;
      if (!Value(member, row)) return false;
    } while (Punct(','));
    return Punct('}');
  }

  bool Value(int member, OwnedTableRow* row) {
    std::string_view text;
    switch (member) {
      case kEntityId:
        if (!String(&text)) return false;
        row->entityId.assign(text);
        return true;
      case kOwnerUuid:
        return Owner(&row->ownerUuid);
      case kPendingOwnerUuid:
        return Owner(&row->pendingOwnerUuid);
      case kPendingPartnerLineage:
        if (!String(&text)) return false;
        row->pendingPartnerLineage = std::string(text);
        return true;
      case kReconciled:
        return Base64(&row->reconciled);
      case kServer:
        return Base64(&row->server);
      case kPendingApply:
        return Base64(&row->pendingApply);
      case kVersion:
        return Decimal(&row->version);
      case kDeleteDecidedAtMs:
        return Decimal(&row->deleteDecidedAtMs);
      case kDeletedAtMs: {
        if (!String(&text)) return false;
        int64_t value = 0;
        if (StringToInt64(text, &value)) row->deletedAtMs = value;
        return true;
      }
      case kParkedForScope:
        return Bool(&row->parkedForScope);
      case kPendingTombstone:
        return Bool(&row->pendingTombstone);
      case kPendingDelete:
        return Bool(&row->pendingDelete);
      case kDeleteRejectRounds:
        return Integer(&row->deleteRejectRounds);
      case kRekeyRejectRounds: {
        int32_t value = 0;
        if (!Integer(&value)) return false;
        row->rekeyRejectRounds = value;
        return true;
      }
    }
    return false;
  }

  bool Owner(SharedBytes* out) {
    std::string_view text;
    if (!String(&text)) return false;
    *out = owners_.Of(text);
    return true;
  }
  template <typename Bytes>
  bool Base64(Bytes* out) {
    std::string_view text;
    if (!String(&text)) return false;
    std::string bytes;
    if (Base64Decode(text, &bytes)) *out = std::move(bytes);
    return true;
  }
  bool Decimal(int64_t* out) {
    std::string_view text;
    if (!String(&text)) return false;
    int64_t value = 0;
    *out = StringToInt64(text, &value) ? value : 0;
    return true;
  }
  bool Bool(bool* out) {
    SkipSpace();
    if (Word("true")) {
      *out = true;
      return true;
    }
    if (Word("false")) {
      *out = false;
      return true;
    }
    return false;
  }
  // A plain integer of at most nine digits, so every reader takes it as a
  // 32-bit integer; anything longer or shaped otherwise goes to the general
  // reader.
  bool Integer(int32_t* out) {
    SkipSpace();
    const char* p = p_;
    const bool negative = p < end_ && *p == '-';
    if (negative) ++p;
    const char* digits = p;
    int32_t value = 0;
    while (p < end_ && *p >= '0' && *p <= '9' && p - digits < 10) value = value * 10 + (*p++ - '0');
    const size_t count = static_cast<size_t>(p - digits);
    if (count == 0 || count > 9 || (count > 1 && *digits == '0') || (negative && value == 0)) {
      return false;
    }
    if (p < end_ && (*p == '.' || *p == 'e' || *p == 'E' || (*p >= '0' && *p <= '9'))) {
      return false;
    }
    p_ = p;
    *out = negative ? -value : value;
    return true;
  }
  // A string without escapes, control characters or bytes above ASCII.
  bool String(std::string_view* out) {
    SkipSpace();
    if (p_ == end_ || *p_ != '"') return false;
    const char* start = ++p_;
    while (p_ < end_ && *p_ != '"') {
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c < 0x20 || c >= 0x7F || c == '\\') return false;
      ++p_;
    }
    if (p_ == end_) return false;
    *out = std::string_view(start, static_cast<size_t>(p_ - start));
    ++p_;
    return true;
  }
  bool Key(std::string_view name) {
    std::string_view text;
    return String(&text) && text == name && Punct(':');
  }
  bool Word(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() ||
        std::memcmp(p_, word.data(), word.size()) != 0) {
      return false;
    }
    const char* after = p_ + word.size();
    if (after < end_ && ((*after >= 'a' && *after <= 'z') || (*after >= '0' && *after <= '9'))) {
      return false;
    }
    p_ = after;
    return true;
  }
  bool Peek(char c) {
    SkipSpace();
    return p_ < end_ && *p_ == c;
  }
  bool Punct(char c) {
    if (!Peek(c)) return false;
    ++p_;
    return true;
  }
  void SkipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\r' || *p_ == '\n' || *p_ == '\t')) ++p_;
  }

  const char* p_;
  const char* const end_;
  std::vector<std::pair<std::string_view, OwnedTableRow>> rows_;
  OwnerBlocks owners_;
};

constexpr std::string_view kTableHead = "{\r\n   \"cursors\": {";

// One row as a member of "cursors"; `first` says no separator is due.
void EmitRowText(const std::string& key, const OwnedTableRow& row, bool first, TextOut& out) {
  out.Literal(first ? "\r\n      " : ",\r\n      ");
  out.Quoted(key);
  out.Literal(": {");
  WriteRowText(row, out);
  out.Literal("\r\n      }");
}

void EmitTableTail(const OwnedTable& table, TextOut& out) {
  out.Literal("\r\n   },\r\n   \"formatVersion\": ");
  out.Number(table.formatVersion);
  out.Literal("\r\n}\r\n");
}

// The table's text into `text`; `row_done` is called after each row and may
// take what `text` holds so far.
template <typename RowDone>
void EmitTableText(const OwnedTable& table, std::string& text, RowDone&& row_done) {
  TextOut out(&text);
  out.Literal(kTableHead);
  bool first = true;
  for (const auto& [key, row] : table.rows) {
    EmitRowText(key, row, first, out);
    first = false;
    if (!row_done()) return;
  }
  EmitTableTail(table, out);
}

}  // namespace

std::string OwnedTableText(const OwnedTable& table) {
  size_t guess = 64;
  for (const auto& [key, row] : table.rows) guess += key.size() + RowSizeGuess(row);
  std::string text;
  text.reserve(guess);
  EmitTableText(table, text, [] { return true; });
  return text;
}

bool WriteOwnedTableText(const OwnedTable& table, size_t part_size, const FilePartWriter& write) {
  std::string text;
  text.reserve(part_size + 4096);
  bool ok = true;
  EmitTableText(table, text, [&] {
    if (text.size() < part_size) return true;
    ok = write(text);
    text.clear();
    return ok;
  });
  return ok && (text.empty() || write(text));
}

namespace {

using RowIterator = std::map<std::string, OwnedTableRow>::const_iterator;

// The pieces of a table's rows and who makes each: helper threads take the
// next piece that is due, the writing thread takes one itself when nobody
// has yet, and no piece is begun more than `window` pieces ahead of the
// write, so only a few pieces' text is held at a time.
class TablePieces {
 public:
  TablePieces(const OwnedTable& table, size_t piece_rows, size_t window)
      : table_(table), window_(window) {
    size_t row = 0;
    for (RowIterator it = table.rows.begin(); it != table.rows.end(); ++it, ++row) {
      if (row % piece_rows == 0) starts_.push_back(it);
    }
    pieces_.resize(starts_.size());
    starts_.push_back(table.rows.end());
  }

  size_t count() const { return pieces_.size(); }

  // A helper thread: makes pieces until none is left or the write ended.
  void Help() noexcept {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] {
        return stopped_ || next_ >= count() || next_ < written_ + window_;
      });
      if (stopped_ || next_ >= count()) return;
      MakeLocked(next_++, lock);
    }
  }

  // The text of piece `k`, made here when no helper has begun it; false
  // when it could not be made.
  bool Take(size_t k, std::string* text) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The block of the piece before goes back for a later piece.
    if (text->capacity() > 0) spare_.push_back(std::exchange(*text, std::string()));
    if (next_ == k) MakeLocked(next_++, lock);
    changed_.wait(lock, [&] { return pieces_[k].done; });
    // Exchanged, not moved into: a moved-into string hands its old block
    // to the source, and every piece would keep one.
    *text = std::exchange(pieces_[k].text, std::string());
    return pieces_[k].made;
  }
  void Written(size_t k) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      written_ = k + 1;
    }
    changed_.notify_all();
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_all();
  }

 private:
  struct Piece {
    std::string text;
    bool done = false;
    bool made = false;
  };

  void MakeLocked(size_t k, std::unique_lock<std::mutex>& lock) {
    // A block a written piece left: a large block taken fresh for every
    // piece cost the helpers more than the text they made in it.
    std::string text;
    if (!spare_.empty()) {
      text = std::move(spare_.back());
      spare_.pop_back();
    }
    lock.unlock();
    text.clear();
    bool made = true;
    try {
      size_t guess = 0;
      for (RowIterator it = starts_[k]; it != starts_[k + 1]; ++it) {
        guess += it->first.size() + RowSizeGuess(it->second);
      }
      text.reserve(guess);
      TextOut out(&text);
      for (RowIterator it = starts_[k]; it != starts_[k + 1]; ++it) {
        EmitRowText(it->first, it->second, it == table_.rows.begin(), out);
      }
    } catch (const std::exception&) {
      made = false;
      text = std::string();
    }
    lock.lock();
    pieces_[k].text = std::move(text);
    pieces_[k].made = made;
    pieces_[k].done = true;
    changed_.notify_all();
  }

  const OwnedTable& table_;
  const size_t window_;
  std::vector<RowIterator> starts_;
  std::vector<Piece> pieces_;
  std::vector<std::string> spare_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_ = 0;
  size_t written_ = 0;
  bool stopped_ = false;
};

}  // namespace

bool WriteOwnedTableTextInPieces(const OwnedTable& table, size_t piece_rows, unsigned helpers,
                                 const FilePartWriter& write) {
  TablePieces pieces(table, std::max<size_t>(piece_rows, 1), 2 * size_t{helpers} + 2);
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < helpers && i + 1 < pieces.count(); ++i) {
    // A helper that cannot be started leaves its pieces to the others and
    // to the writing thread.
    try {
      threads.emplace_back([&pieces] { pieces.Help(); });
    } catch (const std::exception&) {
      break;
    }
  }
  bool ok = write(kTableHead);
  std::string text;
  for (size_t k = 0; ok && k < pieces.count(); ++k) {
    ok = pieces.Take(k, &text) && write(text);
    pieces.Written(k);
  }
  pieces.Stop();
  for (std::thread& thread : threads) thread.join();
  if (!ok) return false;
  text.clear();
  TextOut out(&text);
  EmitTableTail(table, out);
  return write(text);
}

void ReadOwnedTableObject(const base::DictValue& object, int* format, OwnedTable* table) {
  *format = object.FindInt("formatVersion").value_or(0);
  table->formatVersion = 1;
  table->rows.clear();
  if (*format != 1) return;
  if (const base::DictValue* cursors = object.FindDict("cursors")) {
    OwnerBlocks owners;
    for (const auto& [key, value] : *cursors) {
      if (const base::DictValue* object_row = value.GetIfDict()) {
        OwnedTableRow row = ReadOwnedTableRow(*object_row);
        owners.Share(row.ownerUuid);
        owners.Share(row.pendingOwnerUuid);
        table->rows.emplace(key, std::move(row));
      }
    }
  }
}

bool ParseOwnedTableText(std::string_view text, int* format, OwnedTable* table) {
  if (RowTextReader(text).Table(format, table)) return true;
  std::optional<base::DictValue> object = ParseJsonDict(text, /*options=*/0, kJsonDepthLimit);
  if (!object) return false;
  ReadOwnedTableObject(*object, format, table);
  return true;
}

}  // namespace ixo_client
