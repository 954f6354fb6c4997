#include "ixo_json_reader.h"

#include "ixo_json_scan.h"
#include "ixo_text_conversion.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

namespace ixo_client {

// The reader gives a null value its container in place.
struct JsonTreeBuilder {
  static base::DictValue& MakeDict(base::Value& value) {
    new (&value.dict_) base::DictValue();
    value.kind_ = base::Value::Kind::kDict;
    return value.dict_;
  }
  static base::ListValue& MakeList(base::Value& value) {
    new (&value.list_) base::ListValue();
    value.kind_ = base::Value::Kind::kList;
    return value.list_;
  }
  // A member with a null value at the end of the index, whatever its key: the
  // reader puts the members in order once the object is read.
  template <typename Key>
  static base::DictMember* AppendMember(base::DictValue& dict, Key&& key) {
    base::DictMember* member = new (base::internal::AllocateMemberBlock())
        base::DictMember(std::piecewise_construct, std::forward_as_tuple(std::forward<Key>(key)),
                         std::forward_as_tuple());
    if (dict.size_ < dict.capacity_) {
      dict.members()[dict.size_++] = member;
    } else {
      dict.OpenSlot(dict.size_);  // grows the index
      dict.members()[dict.size_ - 1] = member;
    }
    return member;
  }
  static base::DictMember** Members(base::DictValue& dict) { return dict.members(); }
  // Keeps the first `count` members; the others were moved or freed.
  static void Truncate(base::DictValue& dict, uint32_t count) { dict.size_ = count; }
};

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

// The value of each hexadecimal digit, -1 for every other byte.
struct HexTable {
  signed char value[256] = {};
  constexpr HexTable() {
    for (int c = 0; c < 256; ++c) value[c] = -1;
    for (int c = '0'; c <= '9'; ++c) value[c] = static_cast<signed char>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) value[c] = static_cast<signed char>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) value[c] = static_cast<signed char>(c - 'A' + 10);
  }
};
constexpr HexTable kHex;

int HexDigitValue(char c) { return kHex.value[static_cast<unsigned char>(c)]; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// A stack kept in blocks of a few dozen KB: growing never moves what it
// holds, and the heap keeps blocks of that size and hands them out again. One
// array of a large document's elements, doubled as it grows, was mapped,
// faulted in and unmapped again at every step of every read.
template <typename T>
class BlockStack {
 public:
  BlockStack() = default;
  BlockStack(const BlockStack&) = delete;
  BlockStack& operator=(const BlockStack&) = delete;
  ~BlockStack() {
    Shrink(0);
    for (T* block : blocks_) ::operator delete(block);
  }

  size_t size() const { return size_; }
  T& operator[](size_t i) { return blocks_[i / kPerBlock][i % kPerBlock]; }
  const T& operator[](size_t i) const { return blocks_[i / kPerBlock][i % kPerBlock]; }

  template <typename... Args>
  T& Emplace(Args&&... args) {
    if (size_ == blocks_.size() * kPerBlock) {
      blocks_.push_back(static_cast<T*>(::operator new(kPerBlock * sizeof(T))));
    }
    T* slot = &(*this)[size_];
    new (slot) T(std::forward<Args>(args)...);
    ++size_;
    return *slot;
  }

  // Destroys the elements from `count` on; the blocks stay for reuse.
  void Shrink(size_t count) {
    while (size_ > count) (*this)[--size_].~T();
  }

 private:
  static constexpr size_t kPerBlock = std::bit_floor(size_t{32 * 1024} / sizeof(T));
  std::vector<T*> blocks_;
  size_t size_ = 0;
};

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
    base::Value root;
    if (!ParseValue(root, /*depth=*/1)) return std::nullopt;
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

  // Reads one value into `out`, which is null: every value is built where it
  // stays (a member's node, a slot of the element stack), so no container is
  // moved from level to level. False on failure; `out` then holds what was
  // read so far, for its owner to drop.
  bool ParseValue(base::Value& out, size_t depth) {
    if (pos_ >= size_) return false;
    switch (text_[pos_]) {
      case '"': {
        ++pos_;
        std::string_view view;
        std::string decoded;
        switch (ParseString(&view, &decoded)) {
          case StringRead::kVerbatim:
            Emplace(out, view);
            return true;
          case StringRead::kDecoded:
            Emplace(out, std::move(decoded));
            return true;
          case StringRead::kFailed:
            break;
        }
        return false;
      }
      case '[':
        return ParseArray(out, depth);
      case '{':
        return ParseObject(out, depth);
      case 't':
        if (!ConsumeLiteral("true")) return false;
        Emplace(out, true);
        return true;
      case 'f':
        if (!ConsumeLiteral("false")) return false;
        Emplace(out, false);
        return true;
      case 'n':
        return ConsumeLiteral("null");
      default: {
        if (text_[pos_] != '-' && !IsDigit(text_[pos_])) return false;
        bool ok = true;
        Emplace(out, ParseNumber(&ok));
        return ok;
      }
    }
  }

  // A null value owns nothing, so the new one is made over it.
  template <typename... Args>
  static void Emplace(base::Value& out, Args&&... args) {
    new (&out) base::Value(std::forward<Args>(args)...);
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

  bool ParseArray(base::Value& out, size_t depth) {
    if (depth >= depth_limit_) return false;
    ++pos_;  // '['
    base::ListValue& list = JsonTreeBuilder::MakeList(out);
    SkipWhitespaceAndComments();
    if (comment_error_) return false;
    if (pos_ < size_ && text_[pos_] == ']') {
      ++pos_;
      return true;
    }
    // Elements wait on a stack shared by all nesting levels, so each list is
    // allocated once at its final size instead of growing.
    const size_t first = pending_.size();
    for (;;) {
      if (!ParseValue(pending_.Emplace(), depth + 1)) return false;
      SkipWhitespaceAndComments();
      if (comment_error_ || pos_ >= size_) return false;
      const char c = text_[pos_++];
      if (c == ']') break;
      if (c != ',') return false;
      SkipWhitespaceAndComments();
      if (comment_error_) return false;
      if (pos_ < size_ && text_[pos_] == ']' && trailing_commas_) {
        ++pos_;
        break;
      }
    }
    list.reserve(pending_.size() - first);
    for (size_t i = first; i < pending_.size(); ++i) list.Append(std::move(pending_[i]));
    pending_.Shrink(first);
    return true;
  }

  bool ParseObject(base::Value& out, size_t depth) {
    if (depth >= depth_limit_) return false;
    ++pos_;  // '{'
    base::DictValue& dict = JsonTreeBuilder::MakeDict(out);
    SkipWhitespaceAndComments();
    if (comment_error_) return false;
    if (pos_ < size_ && text_[pos_] == '}') {
      ++pos_;
      return true;
    }
    // Keys mostly come in ascending order; once one does not, the members
    // are sorted when the object is complete.
    bool ascending = true;
    for (;;) {
      if (pos_ >= size_ || text_[pos_] != '"') return false;
      ++pos_;
      std::string_view key;
      std::string decoded_key;
      const StringRead read = ParseString(&key, &decoded_key);
      if (read == StringRead::kFailed) return false;
      SkipWhitespaceAndComments();
      if (comment_error_ || pos_ >= size_ || text_[pos_] != ':') return false;
      ++pos_;
      SkipWhitespaceAndComments();
      if (comment_error_) return false;
      if (ascending && !dict.empty() &&
          !base::internal::KeyLess::Less(std::prev(dict.end())->first, key)) {
        ascending = false;
      }
      base::DictMember* member = read == StringRead::kDecoded
                                     ? JsonTreeBuilder::AppendMember(dict, std::move(decoded_key))
                                     : JsonTreeBuilder::AppendMember(dict, key);
      if (!ParseValue(member->second, depth + 1)) return false;
      SkipWhitespaceAndComments();
      if (comment_error_ || pos_ >= size_) return false;
      const char c = text_[pos_++];
      if (c == '}') break;
      if (c != ',') return false;
      SkipWhitespaceAndComments();
      if (comment_error_) return false;
      if (pos_ < size_ && text_[pos_] == '}' && trailing_commas_) {
        ++pos_;
        break;
      }
    }
    if (!ascending) SortMembers(dict);
    return true;
  }

  struct SortEntry {
    uint64_t prefix;  // the key's first eight bytes, big-endian: compared first
    uint32_t index;   // into the object's index as read
  };

  static uint64_t KeyPrefix(std::string_view key) {
    uint64_t prefix = 0;
    for (size_t b = 0; b < 8; ++b) {
      prefix = (prefix << 8) | (b < key.size() ? static_cast<unsigned char>(key[b]) : 0u);
    }
    return prefix;
  }

  // Puts an object's members, appended as the text gave them, in key order;
  // of a repeated key the member read last stays and the others are freed.
  void SortMembers(base::DictValue& dict) {
    base::DictMember** const members = JsonTreeBuilder::Members(dict);
    const uint32_t count = static_cast<uint32_t>(dict.size());
    if (count < kSmallSortSize) {
      // A few members: an insertion sort, which keeps equal keys in text order.
      for (uint32_t i = 1; i < count; ++i) {
        base::DictMember* const moving = members[i];
        uint32_t j = i;
        for (; j > 0 && base::internal::KeyLess::Less(moving->first, members[j - 1]->first); --j) {
          members[j] = members[j - 1];
        }
        members[j] = moving;
      }
      // Equal keys are neighbours now, the last read last.
      uint32_t kept = 0;
      for (uint32_t i = 0; i < count; ++i) {
        if (i + 1 < count && members[i]->first == members[i + 1]->first) {
          DropMember(members[i]);
          continue;
        }
        members[kept++] = members[i];
      }
      JsonTreeBuilder::Truncate(dict, kept);
      return;
    }
    std::vector<SortEntry>& order = sort_order_;
    order.clear();
    order.reserve(count);
    for (uint32_t i = 0; i < count; ++i) order.push_back({KeyPrefix(members[i]->first), i});
    SortByKey(members, &order);
    // Equal keys are neighbours now, the last read last. Only entries with
    // the same prefix have their keys compared: a large object's members,
    // visited in key order, are far apart in memory.
    std::vector<base::DictMember*>& sorted = sort_members_;
    sorted.clear();
    sorted.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      base::DictMember* const member = members[order[i].index];
      if (i + 1 < count && order[i].prefix == order[i + 1].prefix &&
          member->first == members[order[i + 1].index]->first) {
        DropMember(member);
        continue;
      }
      sorted.push_back(member);
    }
    std::memcpy(members, sorted.data(), sorted.size() * sizeof(base::DictMember*));
    JsonTreeBuilder::Truncate(dict, static_cast<uint32_t>(sorted.size()));
  }

  static void DropMember(base::DictMember* member) {
    std::destroy_at(member);
    base::internal::FreeMemberBlock(member);
  }

  // Orders the entries by key, equal keys in text order. A large object's
  // entries are first spread by their keys' first two bytes, each then sorted
  // among the few sharing them: a comparison sort of them all cost more than
  // reading them.
  void SortByKey(base::DictMember* const* members, std::vector<SortEntry>* entries) {
    std::vector<SortEntry>& order = *entries;
    const size_t count = order.size();
    const auto less = [members](const SortEntry& a, const SortEntry& b) {
      if (a.prefix != b.prefix) return a.prefix < b.prefix;
      const std::string_view x = members[a.index]->first;
      const std::string_view y = members[b.index]->first;
      if (x != y) return base::internal::KeyLess::Less(x, y);
      return a.index < b.index;
    };
    if (count < kSpreadSortSize) {
      std::sort(order.begin(), order.end(), less);
      return;
    }
    std::vector<uint32_t>& starts = sort_starts_;
    starts.assign(kSpreadBuckets + 1, 0);
    for (const SortEntry& e : order) ++starts[(e.prefix >> 48) + 1];
    for (size_t d = 1; d <= kSpreadBuckets; ++d) starts[d] += starts[d - 1];
    std::vector<SortEntry>& spread = sort_spare_;
    spread.resize(count);
    std::vector<uint32_t>& next = sort_next_;
    next.assign(starts.begin(), starts.end() - 1);
    for (const SortEntry& e : order) spread[next[e.prefix >> 48]++] = e;
    order.swap(spread);
    for (size_t d = 0; d < kSpreadBuckets; ++d) {
      if (starts[d + 1] - starts[d] > 1) {
        std::sort(order.begin() + starts[d], order.begin() + starts[d + 1], less);
      }
    }
  }

  base::Value ParseNumber(bool* ok) {
    // A local cursor: the text's bytes may alias the parser's members, so
    // stepping `pos_` itself would store and reload it at every digit.
    const char* const first = text_ + pos_;
    const char* const end = text_ + size_;
    const char* p = first;
    const bool negative = *p == '-';
    if (negative) ++p;
    if (p == end) return Fail(ok);
    const char* const integer_begin = p;
    bool nonzero_digit = false;
    // The digits' value, gathered as they are scanned; it wraps past 19
    // significant digits, where only the general conversion is used.
    uint64_t digits_value = 0;
    if (*p == '0') {
      ++p;
      if (p < end && IsDigit(*p)) return Fail(ok);  // leading zero
    } else if (IsDigit(*p)) {
      nonzero_digit = true;
      for (; p < end && IsDigit(*p); ++p) digits_value = digits_value * 10 + (*p - '0');
    } else {
      return Fail(ok);
    }
    const char* const integer_end = p;
    const char* fraction_begin = p;
    bool has_fraction = false;
    if (p < end && *p == '.') {
      ++p;
      if (p == end || !IsDigit(*p)) return Fail(ok);
      fraction_begin = p;
      for (; p < end && IsDigit(*p); ++p) {
        nonzero_digit |= *p != '0';
        digits_value = digits_value * 10 + (*p - '0');
      }
      has_fraction = true;
    }
    const char* const fraction_end = has_fraction ? p : fraction_begin;
    bool has_exponent = false;
    bool exponent_negative = false;
    int exponent = 0;
    // Set when the exponent's digits went past what `exponent` keeps.
    bool exponent_capped = false;
    if (p < end && (*p == 'e' || *p == 'E')) {
      ++p;
      if (p < end && (*p == '+' || *p == '-')) {
        exponent_negative = *p == '-';
        ++p;
      }
      if (p == end || !IsDigit(*p)) return Fail(ok);
      for (; p < end && IsDigit(*p); ++p) {
        if (exponent < 100000) {
          exponent = exponent * 10 + (*p - '0');
        } else {
          exponent_capped = true;
        }
      }
      has_exponent = true;
    }
    const char* const last = p;
    pos_ = static_cast<size_t>(last - text_);

    if (!has_fraction && !has_exponent) {
      if (last - first == 2 && negative && first[1] == '0') {
        return base::Value(-0.0);
      }
      // Up to 19 digits cannot overflow 64 unsigned bits; longer ones go to
      // the general conversion.
      const size_t digits = static_cast<size_t>(integer_end - integer_begin);
      if (digits <= 19) {
        const uint64_t magnitude = digits_value;
        if (magnitude <= uint64_t{std::numeric_limits<int>::max()}) {
          const int value = static_cast<int>(magnitude);
          return base::Value(negative ? -value : value);
        }
        if (negative && magnitude == uint64_t{std::numeric_limits<int>::max()} + 1) {
          return base::Value(std::numeric_limits<int>::min());
        }
        // Versions and times: the conversion of a 64-bit integer rounds
        // correctly, as the general one would.
        const double value = static_cast<double>(magnitude);
        return base::Value(negative ? -value : value);
      }
    }

    // Digits that a double holds exactly, times or over a power of ten that
    // it holds exactly: one rounding, so the nearest double, as the general
    // conversion gives. Zeros before the first significant digit add nothing
    // to the mantissa, only to the count of fraction digits.
    if (!nonzero_digit) return base::Value(negative ? -0.0 : 0.0);
    const bool integer_zero = *integer_begin == '0';
    const char* significant = integer_zero ? fraction_begin : integer_begin;
    while (*significant == '0') ++significant;  // stops at a non-zero digit
    const ptrdiff_t significant_digits =
        (fraction_end - significant) - (significant < integer_end ? 1 : 0) * has_fraction;
    // A capped exponent is not the token's: only the general conversion
    // reads it whole.
    if (significant_digits <= kFastMantissaDigits && !exponent_capped) {
      // Zeros before the first significant digit added nothing to it.
      const uint64_t mantissa = digits_value;
      const ptrdiff_t power =
          (exponent_negative ? -exponent : exponent) - (fraction_end - fraction_begin);
      if (mantissa <= kFastMantissaLimit && power >= -kFastPowerLimit &&
          power <= kFastPowerLimit) {
        double value = static_cast<double>(mantissa);
        value = power < 0 ? value / kExactPowers[-power] : value * kExactPowers[power];
        return base::Value(negative ? -value : value);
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

  // Where decoded bytes go: straight into the string's own buffer, which is
  // sized before decoding starts (see DecodeString), so an escape costs a
  // store rather than a call to append.
  struct Output {
    char* at;
  };

  // Writes U+FFFD under kReplaceInvalid, else fails.
  bool Invalid(Output& out) {
    if (!replace_invalid_) return false;
    std::memcpy(out.at, kReplacement, 3);
    out.at += 3;
    return true;
  }

  bool ReadHex4(uint32_t* unit) {
    if (size_ - pos_ < 4) return false;
    const char* h = text_ + pos_;
    const int a = HexDigitValue(h[0]);
    const int b = HexDigitValue(h[1]);
    const int c = HexDigitValue(h[2]);
    const int d = HexDigitValue(h[3]);
    // Any digit that is not one makes the whole negative.
    if ((a | b | c | d) < 0) return false;
    pos_ += 4;
    *unit = static_cast<uint32_t>((a << 12) | (b << 8) | (c << 4) | d);
    return true;
  }

  // After "\u": one code unit or a surrogate pair.
  bool ParseUnicodeEscape(Output& out) {
    uint32_t unit;
    if (!ReadHex4(&unit)) return false;
    if (unit < 0xD800 || unit > 0xDFFF) {
      out.at = EncodeUtf8(out.at, unit);
      return true;
    }
    if (unit >= 0xDC00) return Invalid(out);  // low surrogate on its own
    if (size_ - pos_ < 2 || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') return Invalid(out);
    pos_ += 2;
    uint32_t low;
    if (!ReadHex4(&low)) return false;
    // A second escape that is not a low surrogate is consumed with the first.
    if (low < 0xDC00 || low > 0xDFFF) return Invalid(out);
    out.at = EncodeUtf8(out.at, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    return true;
  }

  // After the backslash.
  bool ParseEscape(Output& out) {
    if (pos_ >= size_) return false;
    const char c = text_[pos_++];
    char decoded;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        decoded = c;
        break;
      case 'b':
        decoded = '\b';
        break;
      case 'f':
        decoded = '\f';
        break;
      case 'n':
        decoded = '\n';
        break;
      case 'r':
        decoded = '\r';
        break;
      case 't':
        decoded = '\t';
        break;
      case 'u':
        return ParseUnicodeEscape(out);
      case 'v':
        if (!vertical_tab_) return false;
        decoded = '\v';
        break;
      case 'x': {
        if (!hex_escapes_ || size_ - pos_ < 2) return false;
        const int hi = HexDigitValue(text_[pos_]);
        const int lo = HexDigitValue(text_[pos_ + 1]);
        if (hi < 0 || lo < 0) return false;
        pos_ += 2;
        out.at = EncodeUtf8(out.at, static_cast<uint32_t>(hi * 16 + lo));
        return true;
      }
      default:
        return false;
    }
    *out.at++ = decoded;
    return true;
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
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text_);
    size_t i = from;
    while (i < size_) {
      const size_t q = FindJsonByte(bytes, size_, i, '"');
      if (q == size_) return size_;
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
  // Decoded text is never longer than its raw bytes up to the closing
  // quotation mark, bar replacements of ill-formed bytes (one byte gives at
  // most three). A short string decodes on the stack, room for the worst
  // case, and is then copied once, so a short result stays inside the
  // string object; a longer one decodes straight into the string, sized to
  // its raw bytes and grown only before a replacement.
  bool DecodeString(size_t run_end, std::string* text) {
    const size_t raw_end = RawStringEnd(run_end);
    const size_t raw = raw_end - pos_;
    if (raw <= kShortRaw) {
      char buffer[kShortRoom];
      size_t length = 0;
      if (!DecodeInto(run_end, raw_end, buffer, sizeof(buffer), nullptr, &length)) return false;
      text->assign(buffer, length);
      return true;
    }
    text->resize(raw + kCopyOverrun);
    size_t length = 0;
    if (!DecodeInto(run_end, raw_end, text->data(), text->size(), text, &length)) return false;
    text->resize(length);
    return true;
  }

  // Decodes from `pos_` (plain bytes up to `run_end`) to just after the
  // closing quotation mark into `begin`, `capacity` bytes; `owner` is the
  // string `begin` belongs to, null when the room suffices whatever comes.
  bool DecodeInto(size_t run_end, size_t raw_end, char* begin, size_t capacity,
                  std::string* owner, size_t* length) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text_);
    Output out{begin};
    std::memcpy(out.at, text_ + pos_, run_end - pos_);
    out.at += run_end - pos_;
    pos_ = run_end;
    for (;;) {
      if (pos_ >= size_) return false;
      const unsigned char c = bytes[pos_];
      if (c == '"') {
        ++pos_;
        *length = static_cast<size_t>(out.at - begin);
        return true;
      }
      if (c == '\\') {
        ++pos_;
        if (!ParseEscape(out)) return false;
      } else if (c < 0x20) {
        if (!raw_line_breaks_ || (c != '\r' && c != '\n')) return false;
        *out.at++ = static_cast<char>(c);
        ++pos_;
      } else {
        // Not ASCII: kept when well formed, else replaced.
        const Utf8Step step = StepUtf8(bytes + pos_, size_ - pos_);
        if (step.ok) {
          std::memcpy(out.at, text_ + pos_, step.length);
          out.at += step.length;
        } else {
          if (!replace_invalid_) return false;
          const size_t written = static_cast<size_t>(out.at - begin);
          const size_t rest = raw_end > pos_ ? raw_end - pos_ : 0;
          const size_t needed = written + rest + sizeof(kReplacement) + kCopyOverrun;
          if (owner && capacity < needed) {
            owner->resize(std::max(needed, 2 * capacity));
            begin = owner->data();
            capacity = owner->size();
            out.at = begin + written;
          }
          Invalid(out);
        }
        pos_ += step.length;
      }
      // The next run of plain bytes, copied as it is found.
      size_t i = CopyPlainJsonBlocks(bytes, size_, pos_, size_, '"', &out.at);
      while (i < size_ && kPlain.plain[bytes[i]]) *out.at++ = static_cast<char>(bytes[i++]);
      pos_ = i;
    }
  }

  // What CopyPlainJsonBlocks may store past the bytes it passes.
  static constexpr size_t kCopyOverrun = 16;
  // Strings of up to this many raw bytes decode on the stack, in room for
  // three bytes out for every byte in and the overrun.
  static constexpr size_t kShortRaw = 64;
  static constexpr size_t kShortRoom = 3 * kShortRaw + sizeof(kReplacement) + kCopyOverrun;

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
  BlockStack<base::Value> pending_;

  // The fast conversion of a number: at most this many significant digits,
  // a mantissa below 2^53 and a power of ten up to 10^22, all held exactly.
  static constexpr int kFastMantissaDigits = 19;
  static constexpr uint64_t kFastMantissaLimit = uint64_t{1} << 53;
  static constexpr int kFastPowerLimit = 22;
  static constexpr double kExactPowers[kFastPowerLimit + 1] = {
      1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // Objects read out of order with fewer members are sorted in place.
  static constexpr uint32_t kSmallSortSize = 16;
  std::vector<SortEntry> sort_order_;
  std::vector<base::DictMember*> sort_members_;
  // The spread of SortByKey: entries by their first two bytes, where each
  // such pair's entries start, and where the next one goes.
  std::vector<SortEntry> sort_spare_;
  std::vector<uint32_t> sort_starts_;
  std::vector<uint32_t> sort_next_;
  static constexpr size_t kSpreadBuckets = size_t{1} << 16;
  // From this many members a large object's entries are spread first.
  static constexpr size_t kSpreadSortSize = 4096;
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
