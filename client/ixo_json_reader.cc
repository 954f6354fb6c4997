#include "ixo_json_reader.h"

#include "ixo_json_scan.h"
#include "ixo_text_conversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace ixo_client {
namespace {

// Bytes a string may hold as they are: 0x20..0x7F except '"' and '\'.
struct PlainTable {
  bool plain[256] = {};
  constexpr PlainTable() {
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  }
};
constexpr PlainTable kPlain;

// Bytes that may start whitespace or a comment.
struct SkippableTable {
  bool skippable[256] = {};
  constexpr SkippableTable() {
    for (char c : {' ', '\t', '\n', '\r', '/'}) skippable[static_cast<unsigned char>(c)] = true;
  }
};
constexpr SkippableTable kSkippable;

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr char kReplacement[] = "\xEF\xBF\xBD";

class JsonParser {
 public:
  JsonParser(std::string_view text, int options, size_t depth_limit)
      : text_(text.data()),
        size_(text.size()),
        depth_limit_(depth_limit),
        trailing_commas_(options & JsonParseOptions::kTrailingCommas),
        replace_invalid_(options & JsonParseOptions::kReplaceInvalid),
        comments_(options & JsonParseOptions::kComments),
        vertical_tab_(options & JsonParseOptions::kVerticalTabEscape),
        hex_escapes_(options & JsonParseOptions::kHexEscapes),
        raw_line_breaks_(options & JsonParseOptions::kRawLineBreaks) {}

  std::optional<base::Value> Run() {
    if (size_ >= 3 && static_cast<unsigned char>(text_[0]) == 0xEF &&
        static_cast<unsigned char>(text_[1]) == 0xBB &&
        static_cast<unsigned char>(text_[2]) == 0xBF) {
      pos_ = 3;
    }
    SkipWhitespaceAndComments();
    if (comment_error_) return std::nullopt;
    bool ok = true;
    base::Value root = ParseValue(/*depth=*/1, &ok);
    if (!ok) return std::nullopt;
    SkipWhitespaceAndComments();
    if (comment_error_ || pos_ != size_) return std::nullopt;
    return root;
  }

 private:
  // Compact text has no whitespace between tokens, so the first test usually
  // settles it.
  void SkipWhitespaceAndComments() {
    if (pos_ < size_ && !kSkippable.skippable[static_cast<unsigned char>(text_[pos_])]) return;
    SkipWhitespaceAndCommentsSlow();
  }

  void SkipWhitespaceAndCommentsSlow() {
    while (pos_ < size_) {
      const char c = text_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++pos_;
        continue;
      }
      if (c != '/' || !comments_) return;
      if (pos_ + 1 >= size_) {
        comment_error_ = true;
        return;
      }
      const char next = text_[pos_ + 1];
      if (next == '/') {
        pos_ += 2;
        while (pos_ < size_ && text_[pos_] != '\n') ++pos_;
      } else if (next == '*') {
        // The closing star-slash is searched from the byte after the opening
        // pair, so "/*/" does not close itself.
        std::string_view rest(text_ + pos_ + 2, size_ - pos_ - 2);
        size_t close = rest.find("*/");
        if (close == std::string_view::npos) {
          comment_error_ = true;
          return;
        }
        pos_ += 2 + close + 2;
      } else {
        comment_error_ = true;
        return;
      }
    }
  }

  // Values are returned by value so each is built once in place; `*ok` turns
  // false on failure (the returned value is then meaningless).
  base::Value ParseValue(size_t depth, bool* ok) {
    if (pos_ >= size_) return Fail(ok);
    switch (text_[pos_]) {
      case '"': {
        ++pos_;
        std::string_view view;
        std::string decoded;
        switch (ParseString(&view, &decoded)) {
          case StringRead::kVerbatim:
            return base::Value(view);
          case StringRead::kDecoded:
            return base::Value(std::move(decoded));
          case StringRead::kFailed:
            break;
        }
        return Fail(ok);
      }
      case '[':
        return ParseArray(depth, ok);
      case '{':
        return ParseObject(depth, ok);
      case 't':
        if (!ConsumeLiteral("true")) return Fail(ok);
        return base::Value(true);
      case 'f':
        if (!ConsumeLiteral("false")) return Fail(ok);
        return base::Value(false);
      case 'n':
        if (!ConsumeLiteral("null")) return Fail(ok);
        return base::Value();
      default:
        if (text_[pos_] == '-' || IsDigit(text_[pos_])) return ParseNumber(ok);
        return Fail(ok);
    }
  }

  static base::Value Fail(bool* ok) {
    *ok = false;
    return base::Value();
  }

  bool ConsumeLiteral(std::string_view word) {
    if (std::string_view(text_ + pos_, size_ - pos_).substr(0, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  base::Value ParseArray(size_t depth, bool* ok) {
    if (depth >= depth_limit_) return Fail(ok);
    ++pos_;  // '['
    base::ListValue list;
    SkipWhitespaceAndComments();
    if (comment_error_) return Fail(ok);
    if (pos_ < size_ && text_[pos_] == ']') {
      ++pos_;
      return base::Value(std::move(list));
    }
    // Elements wait on a stack shared by all nesting levels, so each list is
    // allocated once at its final size instead of growing.
    const size_t first = pending_.size();
    for (;;) {
      pending_.push_back(ParseValue(depth + 1, ok));
      if (!*ok) return base::Value();
      SkipWhitespaceAndComments();
      if (comment_error_ || pos_ >= size_) return Fail(ok);
      const char c = text_[pos_++];
      if (c == ']') break;
      if (c != ',') return Fail(ok);
      SkipWhitespaceAndComments();
      if (comment_error_) return Fail(ok);
      if (pos_ < size_ && text_[pos_] == ']' && trailing_commas_) {
        ++pos_;
        break;
      }
    }
    list.reserve(pending_.size() - first);
    for (size_t i = first; i < pending_.size(); ++i) list.Append(std::move(pending_[i]));
    pending_.resize(first);
    return base::Value(std::move(list));
  }

  base::Value ParseObject(size_t depth, bool* ok) {
    if (depth >= depth_limit_) return Fail(ok);
    ++pos_;  // '{'
    base::DictValue dict;
    SkipWhitespaceAndComments();
    if (comment_error_) return Fail(ok);
    if (pos_ < size_ && text_[pos_] == '}') {
      ++pos_;
      return base::Value(std::move(dict));
    }
    // Members of a large object whose keys stop ascending wait here from
    // then on, and are stored in key order at its end.
    size_t first_waiting = kNotWaiting;
    for (;;) {
      if (pos_ >= size_ || text_[pos_] != '"') return Fail(ok);
      ++pos_;
      // The key stays in the text, or in `decoded_key`, until the member is
      // stored: nested members decode into their own.
      std::string_view key;
      std::string decoded_key;
      const StringRead read = ParseString(&key, &decoded_key);
      if (read == StringRead::kFailed) return Fail(ok);
      SkipWhitespaceAndComments();
      if (comment_error_ || pos_ >= size_ || text_[pos_] != ':') return Fail(ok);
      ++pos_;
      SkipWhitespaceAndComments();
      if (comment_error_) return Fail(ok);
      base::Value member = ParseValue(depth + 1, ok);
      if (!*ok) return base::Value();
      if (first_waiting == kNotWaiting && dict.size() >= kSortedObjectSize &&
          !base::internal::KeyLess::Less(std::prev(dict.end())->first, key)) {
        first_waiting = waiting_.size();
      }
      if (first_waiting == kNotWaiting) {
        // A repeated key keeps its last value.
        dict.Set(key, std::move(member));
      } else {
        WaitingMember& waiting = waiting_.emplace_back();
        if (read == StringRead::kDecoded) {
          waiting.decoded = std::move(decoded_key);
          waiting.is_decoded = true;
        } else {
          waiting.key = key;
        }
        waiting.value = std::move(member);
      }
      SkipWhitespaceAndComments();
      if (comment_error_ || pos_ >= size_) return Fail(ok);
      const char c = text_[pos_++];
      if (c == '}') break;
      if (c != ',') return Fail(ok);
      SkipWhitespaceAndComments();
      if (comment_error_) return Fail(ok);
      if (pos_ < size_ && text_[pos_] == '}' && trailing_commas_) {
        ++pos_;
        break;
      }
    }
    if (first_waiting != kNotWaiting) StoreWaiting(first_waiting, &dict);
    return base::Value(std::move(dict));
  }

  // Inserting keys in no order into a large tree reaches a node far away in
  // memory at every level of every search. Sorted first, every member goes
  // in at the end or next to the one before, and the members are allocated
  // in key order, so later walks over them run through memory in order.
  void StoreWaiting(size_t first, base::DictValue* dict) {
    std::vector<SortEntry>& order = sort_order_;
    order.clear();
    for (size_t i = first; i < waiting_.size(); ++i) {
      const std::string_view key = waiting_[i].Key();
      uint64_t prefix = 0;
      for (size_t b = 0; b < 8; ++b) {
        prefix = (prefix << 8) | (b < key.size() ? static_cast<unsigned char>(key[b]) : 0u);
      }
      order.push_back({prefix, static_cast<uint32_t>(i)});
    }
    // Stable: of a repeated key the last one in the text is stored last, and wins.
    std::stable_sort(order.begin(), order.end(), [this](const SortEntry& a, const SortEntry& b) {
      if (a.prefix != b.prefix) return a.prefix < b.prefix;
      return base::internal::KeyLess::Less(waiting_[a.index].Key(), waiting_[b.index].Key());
    });
    for (const SortEntry& entry : order) {
      WaitingMember& waiting = waiting_[entry.index];
      dict->Set(waiting.Key(), std::move(waiting.value));
    }
    waiting_.resize(first);
  }

  base::Value ParseNumber(bool* ok) {
    const size_t start = pos_;
    const bool negative = text_[pos_] == '-';
    if (negative) ++pos_;
    if (pos_ >= size_) return Fail(ok);
    bool nonzero_digit = false;
    if (text_[pos_] == '0') {
      ++pos_;
      if (pos_ < size_ && IsDigit(text_[pos_])) return Fail(ok);  // leading zero
    } else if (IsDigit(text_[pos_])) {
      nonzero_digit = true;
      while (pos_ < size_ && IsDigit(text_[pos_])) ++pos_;
    } else {
      return Fail(ok);
    }
    const size_t integer_end = pos_;
    bool has_fraction = false;
    if (pos_ < size_ && text_[pos_] == '.') {
      ++pos_;
      if (pos_ >= size_ || !IsDigit(text_[pos_])) return Fail(ok);
      while (pos_ < size_ && IsDigit(text_[pos_])) {
        nonzero_digit |= text_[pos_] != '0';
        ++pos_;
      }
      has_fraction = true;
    }
    bool has_exponent = false;
    bool exponent_negative = false;
    if (pos_ < size_ && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < size_ && (text_[pos_] == '+' || text_[pos_] == '-')) {
        exponent_negative = text_[pos_] == '-';
        ++pos_;
      }
      if (pos_ >= size_ || !IsDigit(text_[pos_])) return Fail(ok);
      while (pos_ < size_ && IsDigit(text_[pos_])) ++pos_;
      has_exponent = true;
    }
    const char* first = text_ + start;
    const char* last = text_ + pos_;

    if (!has_fraction && !has_exponent) {
      if (last - first == 2 && negative && first[1] == '0') {
        return base::Value(-0.0);
      }
      // Up to 18 digits cannot overflow 64 bits; longer ones go to double.
      const size_t digits = integer_end - start - (negative ? 1 : 0);
      if (digits <= 18) {
        int64_t magnitude = 0;
        for (const char* p = first + (negative ? 1 : 0); p < last; ++p) {
          magnitude = magnitude * 10 + (*p - '0');
        }
        const int64_t value = negative ? -magnitude : magnitude;
        if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
          return base::Value(static_cast<int>(value));
        }
        // Versions and times: the conversion of a 64-bit integer rounds
        // correctly, as the general one would.
        return base::Value(static_cast<double>(value));
      }
    }

    double value = 0.0;
    const std::from_chars_result result =
        std::from_chars(first, last, value, std::chars_format::general);
    if (result.ptr != last && result.ec != std::errc::result_out_of_range) return Fail(ok);
    bool out_of_range = result.ec == std::errc::result_out_of_range;
    if (!out_of_range) {
      // Overflow, or a token with a non-zero digit that rounded to zero.
      out_of_range = std::isinf(value) || (value == 0.0 && nonzero_digit);
    }
    if (out_of_range) {
      if (!has_exponent || !exponent_negative) return Fail(ok);
      value = negative ? -0.0 : 0.0;
    }
    if (!std::isfinite(value)) return Fail(ok);
    return base::Value(value);
  }

  // Appends U+FFFD under kReplaceInvalid, else fails.
  bool Invalid(std::string* out) {
    if (!replace_invalid_) return false;
    out->append(kReplacement, 3);
    return true;
  }

  bool ReadHex4(uint32_t* unit) {
    if (size_ - pos_ < 4) return false;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = HexDigitValue(text_[pos_ + i]);
      if (d < 0) return false;
      v = (v << 4) | static_cast<uint32_t>(d);
    }
    pos_ += 4;
    *unit = v;
    return true;
  }

  // After "\u": one code unit or a surrogate pair.
  bool ParseUnicodeEscape(std::string* out) {
    uint32_t unit;
    if (!ReadHex4(&unit)) return false;
    if (unit < 0xD800 || unit > 0xDFFF) {
      AppendUtf8CodePoint(unit, out);
      return true;
    }
    if (unit >= 0xDC00) return Invalid(out);  // low surrogate on its own
    if (size_ - pos_ < 2 || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') return Invalid(out);
    pos_ += 2;
    uint32_t low;
    if (!ReadHex4(&low)) return false;
    // A second escape that is not a low surrogate is consumed with the first.
    if (low < 0xDC00 || low > 0xDFFF) return Invalid(out);
    AppendUtf8CodePoint(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
    return true;
  }

  bool ParseEscape(std::string* out) {
    if (pos_ >= size_) return false;
    const char c = text_[pos_++];
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out->push_back(c);
        return true;
      case 'b':
        out->push_back('\b');
        return true;
      case 'f':
        out->push_back('\f');
        return true;
      case 'n':
        out->push_back('\n');
        return true;
      case 'r':
        out->push_back('\r');
        return true;
      case 't':
        out->push_back('\t');
        return true;
      case 'u':
        return ParseUnicodeEscape(out);
      case 'v':
        if (!vertical_tab_) return false;
        out->push_back('\v');
        return true;
      case 'x': {
        if (!hex_escapes_ || size_ - pos_ < 2) return false;
        const int hi = HexDigitValue(text_[pos_]);
        const int lo = HexDigitValue(text_[pos_ + 1]);
        if (hi < 0 || lo < 0) return false;
        pos_ += 2;
        AppendUtf8CodePoint(static_cast<uint32_t>(hi * 16 + lo), out);
        return true;
      }
      default:
        return false;
    }
  }

  // Index of the first byte at or after `from` that is neither plain ASCII nor
  // part of a well-formed UTF-8 sequence: such runs are stored unchanged.
  size_t ScanVerbatim(size_t from) const {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text_);
    size_t i = from;
    for (;;) {
      i = SkipPlainJsonBlocks(bytes, size_, i, '"');
      while (i < size_ && kPlain.plain[bytes[i]]) ++i;
      if (i >= size_ || bytes[i] < 0x80) return i;
      const Utf8Step step = StepUtf8(bytes + i, size_ - i);
      if (!step.ok) return i;
      i += step.length;
    }
  }

  // Index of the quotation mark that would close a string containing `from`
  // (an escaped one does not), or the end of the text.
  size_t RawStringEnd(size_t from) const {
    size_t i = from;
    while (i < size_) {
      const void* quote = std::memchr(text_ + i, '"', size_ - i);
      if (!quote) return size_;
      const size_t q = static_cast<size_t>(static_cast<const char*>(quote) - text_);
      size_t backslashes = 0;
      while (q - backslashes > from && text_[q - backslashes - 1] == '\\') ++backslashes;
      if (backslashes % 2 == 0) return q;
      i = q + 1;
    }
    return size_;
  }

  enum class StringRead { kFailed, kVerbatim, kDecoded };

  // From just after the opening quotation mark to just after the closing one.
  // In the common case nothing needs decoding and `*view` shows the bytes
  // where they stand in the text, so the caller copies them once, straight to
  // where they are kept. Otherwise they are decoded into `*decoded` (empty on
  // entry), which `*view` then shows.
  StringRead ParseString(std::string_view* view, std::string* decoded) {
    const size_t run_end = ScanVerbatim(pos_);
    if (run_end < size_ && text_[run_end] == '"') {
      *view = std::string_view(text_ + pos_, run_end - pos_);
      pos_ = run_end + 1;
      return StringRead::kVerbatim;
    }
    if (!DecodeString(run_end, decoded)) return StringRead::kFailed;
    *view = *decoded;
    return StringRead::kDecoded;
  }

  // ParseString once a byte that needs attention was found at `run_end`.
  bool DecodeString(size_t run_end, std::string* out) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text_);
    // Decoding only shrinks the text (bar replacements), so the raw length up
    // to the closing quotation mark is room enough.
    out->reserve(RawStringEnd(run_end) - pos_);
    for (;;) {
      out->append(text_ + pos_, run_end - pos_);
      pos_ = run_end;
      if (pos_ >= size_) return false;
      const unsigned char c = bytes[pos_];
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c == '\\') {
        ++pos_;
        if (!ParseEscape(out)) return false;
      } else if (c < 0x20) {
        if (!raw_line_breaks_ || (c != '\r' && c != '\n')) return false;
        out->push_back(static_cast<char>(c));
        ++pos_;
      } else {
        // An ill-formed sequence: ScanVerbatim stops only there.
        const Utf8Step step = StepUtf8(bytes + pos_, size_ - pos_);
        if (!Invalid(out)) return false;
        pos_ += step.length;
      }
      run_end = ScanVerbatim(pos_);
    }
  }

  const char* text_;
  size_t size_;
  size_t pos_ = 0;
  const size_t depth_limit_;
  const bool trailing_commas_;
  const bool replace_invalid_;
  const bool comments_;
  const bool vertical_tab_;
  const bool hex_escapes_;
  const bool raw_line_breaks_;
  bool comment_error_ = false;
  std::vector<base::Value> pending_;

  // A member of an object being read out of key order: its key in the text,
  // or decoded into `decoded`.
  struct WaitingMember {
    std::string_view key;
    std::string decoded;
    bool is_decoded = false;
    base::Value value;
    std::string_view Key() const { return is_decoded ? std::string_view(decoded) : key; }
  };
  // Objects with fewer members take keys in any order straight into the tree.
  static constexpr size_t kSortedObjectSize = 16;
  static constexpr size_t kNotWaiting = static_cast<size_t>(-1);
  std::vector<WaitingMember> waiting_;  // shared by all nesting levels, like `pending_`
  struct SortEntry {
    uint64_t prefix;  // the key's first eight bytes, big-endian: compared first
    uint32_t index;   // into `waiting_`
  };
  std::vector<SortEntry> sort_order_;
};

}  // namespace

void AppendUtf8CodePoint(uint32_t cp, std::string* out) {
  char buffer[4];
  out->append(buffer, EncodeUtf8(buffer, cp));
}

std::optional<base::Value> ParseJson(std::string_view text, int options, size_t depth_limit) {
  return JsonParser(text, options, depth_limit).Run();
}

std::optional<base::DictValue> ParseJsonDict(std::string_view text, int options,
                                             size_t depth_limit) {
  std::optional<base::Value> root = ParseJson(text, options, depth_limit);
  if (!root || root->kind() != base::Value::Kind::kDict) return std::nullopt;
  return root->TakeDict();
}

}  // namespace ixo_client
