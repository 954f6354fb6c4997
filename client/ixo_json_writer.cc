#include "ixo_json_writer.h"
#include "ixo_string_util.h"
#include "ixo_text_conversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ixo_client {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// What every byte becomes inside a string, as eight little-endian bytes
// copied whole and the count of them that stand: itself, or its escape for
// '"', '\', '<' and the control characters. Bytes of non-ASCII text stand
// for themselves once the automaton below has accepted them.
struct EscapeTable {
  uint64_t text[256] = {};
  unsigned char length[256] = {};
  constexpr EscapeTable() {
    for (int c = 0; c < 256; ++c) {
      text[c] = static_cast<uint64_t>(c);
      length[c] = 1;
    }
    for (int c = 0; c < 0x20; ++c) Set(c, {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]});
    Set('\b', {'\\', 'b'});
    Set('\t', {'\\', 't'});
    Set('\n', {'\\', 'n'});
    Set('\f', {'\\', 'f'});
    Set('\r', {'\\', 'r'});
    Set('"', {'\\', '"'});
    Set('\\', {'\\', '\\'});
    Set('<', {'\\', 'u', '0', '0', '3', 'C'});
  }
  constexpr void Set(int c, std::initializer_list<char> escape) {
    uint64_t packed = 0;
    int shift = 0;
    for (char e : escape) {
      packed |= uint64_t{static_cast<unsigned char>(e)} << shift;
      shift += 8;
    }
    text[c] = packed;
    length[c] = static_cast<unsigned char>(escape.size());
  }
};
constexpr EscapeTable kEscapes;

// Writes byte `c` as it goes out inside a string; `o` has room for eight.
inline char* PutEscaped(char* o, unsigned char c) {
  std::memcpy(o, &kEscapes.text[c], 8);
  return o + kEscapes.length[c];
}

// Accepts well-formed UTF-8 other than U+2028 and U+2029 (which must be
// escaped) and the rare lead byte F4: a shift automaton, whose state is a
// bit offset into the row of the next byte, where six bits give the state
// that follows. A byte costs a load and a shift and no branch on its value,
// which matters in text where every other character is not ASCII.
// What it refuses goes one character at a time through StepUtf8.
struct Utf8Automaton {
  static constexpr unsigned kError = 0;
  static constexpr unsigned kAccept = 6;
  static constexpr unsigned kTail1 = 12;
  static constexpr unsigned kTail2 = 18;
  static constexpr unsigned kTail3 = 24;
  static constexpr unsigned kAfterE0 = 30;
  static constexpr unsigned kAfterED = 36;
  static constexpr unsigned kAfterF0 = 42;
  static constexpr unsigned kAfterE2 = 48;
  static constexpr unsigned kAfterE280 = 54;
  struct Move {
    unsigned from;
    int first, last;  // the bytes that take it
    unsigned to;
  };
  static constexpr Move kMoves[] = {
      {kAccept, 0x00, 0x7F, kAccept},     {kAccept, 0xC2, 0xDF, kTail1},
      {kAccept, 0xE0, 0xE0, kAfterE0},    {kAccept, 0xE1, 0xE1, kTail2},
      {kAccept, 0xE2, 0xE2, kAfterE2},    {kAccept, 0xE3, 0xEC, kTail2},
      {kAccept, 0xED, 0xED, kAfterED},    {kAccept, 0xEE, 0xEF, kTail2},
      {kAccept, 0xF0, 0xF0, kAfterF0},    {kAccept, 0xF1, 0xF3, kTail3},
      {kTail1, 0x80, 0xBF, kAccept},      {kTail2, 0x80, 0xBF, kTail1},
      {kTail3, 0x80, 0xBF, kTail2},
      {kAfterE0, 0xA0, 0xBF, kTail1},  // no overlong forms
      {kAfterED, 0x80, 0x9F, kTail1},  // no encoded surrogates
      {kAfterF0, 0x90, 0xBF, kTail2},  // no overlong forms
      {kAfterE2, 0x80, 0x80, kAfterE280}, {kAfterE2, 0x81, 0xBF, kTail1},
      {kAfterE280, 0x80, 0xA7, kAccept},  {kAfterE280, 0xAA, 0xBF, kAccept},
  };
  uint64_t row[256] = {};
  constexpr Utf8Automaton() {
    for (const Move& move : kMoves) {
      for (int b = move.first; b <= move.last; ++b) row[b] |= uint64_t{move.to} << move.from;
    }
  }
};
constexpr Utf8Automaton kUtf8;

// Whether the `n` < 16 bytes at `p` are all ASCII, tested as two overlapping
// halves.
inline bool ShortRunIsAscii(const unsigned char* p, size_t n) {
  if (n >= 8) {
    uint64_t head, tail;
    std::memcpy(&head, p, 8);
    std::memcpy(&tail, p + n - 8, 8);
    return ((head | tail) & 0x8080808080808080ull) == 0;
  }
  if (n >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, p, 4);
    std::memcpy(&tail, p + n - 4, 4);
    return ((head | tail) & 0x80808080u) == 0;
  }
  unsigned high = 0;
  for (size_t k = 0; k < n; ++k) high |= p[k];
  return (high & 0x80) == 0;
}

// The end of the longest run from `i` up to `end` that the automaton
// accepts, always between two characters. ASCII between characters is passed
// sixteen bytes at a time.
size_t AcceptedEnd(const unsigned char* bytes, size_t i, size_t end) {
  uint64_t state = Utf8Automaton::kAccept;
  size_t accepted = i;
  for (;;) {
    if ((state & 63) == Utf8Automaton::kAccept) {
#if defined(__SSE2__)
      while (end - i >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        if (const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v))) {
          i += static_cast<size_t>(__builtin_ctz(high));
          break;
        }
        i += 16;
      }
#endif
      if (end - i < 16 && ShortRunIsAscii(bytes + i, end - i)) return end;
      accepted = i;
    }
    const size_t stop = i + std::min<size_t>(end - i, 16);
    for (; i < stop; ++i) {
      // The shift takes the low six bits of `state`, as the hardware does.
      state = kUtf8.row[bytes[i]] >> (state & 63);
      if ((state & 63) == Utf8Automaton::kAccept) accepted = i + 1;
    }
    if (i == end || (state & 63) == Utf8Automaton::kError) return accepted;
  }
}

// One bit for each of the sixteen bytes at `p` that needs an escape.
inline unsigned EscapedBytes(const unsigned char* p) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
  const __m128i stop = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')), control));
  return static_cast<unsigned>(_mm_movemask_epi8(stop));
#else
  unsigned mask = 0;
  for (int k = 0; k < 16; ++k) mask |= unsigned{kEscapes.length[p[k]] != 1} << k;
  return mask;
#endif
}

// Copies the `n` bytes at `p`, 4 <= n < 16, to `o` as two overlapping
// halves, and tells whether any of them needs an escape.
inline bool CopyShortRun(const unsigned char* p, size_t n, char* o) {
  unsigned char block[16];
  if (n >= 8) {
    std::memcpy(block, p, 8);
    std::memcpy(block + 8, p + n - 8, 8);
    std::memcpy(o, block, 8);
    std::memcpy(o + n - 8, block + 8, 8);
  } else {
    std::memcpy(block, p, 4);
    std::memcpy(block + 4, p + n - 4, 4);
    std::memcpy(o, block, 4);
    std::memcpy(o + n - 4, block + 4, 4);
    std::memcpy(block + 8, block, 8);
  }
  return EscapedBytes(block) != 0;
}

// Collects output in a fixed buffer, then in chunks from the heap, and appends
// it all to the string once at the end, at its final size: most pieces of
// JSON are a few bytes long, and appending each one to the string on its own
// costs far more than the bytes. A string grown by doubling copied the text
// again at every step, into fresh memory the system had to fault in each
// time: large writes ran a fifth to a half longer.
class Sink {
 public:
  explicit Sink(std::string* out) : out_(*out) {}
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  ~Sink() { Finish(); }

  void Put(char c) {
    if (p_ == end_) NextChunk();
    *p_++ = c;
  }
  void Put(const char* s, size_t n) {
    while (n > static_cast<size_t>(end_ - p_)) {
      const size_t step = static_cast<size_t>(end_ - p_);
      std::memcpy(p_, s, step);
      p_ += step;
      s += step;
      n -= step;
      NextChunk();
    }
    CopySmall(p_, s, n);
    p_ += n;
  }
  template <size_t N>
  void PutLiteral(const char (&s)[N]) {
    Put(s, N - 1);
  }
  void PutSpaces(size_t n) {
    while (n > 0) {
      if (p_ == end_) NextChunk();
      const size_t step = std::min(n, static_cast<size_t>(end_ - p_));
      std::memset(p_, ' ', step);
      p_ += step;
      n -= step;
    }
  }
  // Room for `n` bytes (at most kSize) written through the returned pointer,
  // then committed with Commit.
  char* Reserve(size_t n) {
    if (n > static_cast<size_t>(end_ - p_)) NextChunk();
    return p_;
  }
  void Commit(char* until) { p_ = until; }

  static constexpr size_t kSize = 16 * 1024;

 private:
  static constexpr size_t kChunkSize = 64 * 1024;
  static_assert(kChunkSize >= kSize);

  struct Chunk {
    char* bytes;
    size_t used;
  };

  // Short copies are done inline: a call to the C library's memcpy costs more
  // than a key or a number.
  static void CopySmall(char* to, const char* from, size_t n) {
    if (n >= 8 && n <= 16) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n < 4) {
      for (size_t i = 0; i < n; ++i) to[i] = from[i];
    } else {
      std::memcpy(to, from, n);
    }
  }

  // The bytes written so far stay where they are; writing goes on in a new
  // chunk.
  void NextChunk() {
    if (chunks_.empty()) {
      buf_used_ = static_cast<size_t>(p_ - buf_);
    } else {
      chunks_.back().used = static_cast<size_t>(p_ - chunks_.back().bytes);
    }
    char* bytes = static_cast<char*>(::operator new(kChunkSize));
    chunks_.push_back({bytes, 0});
    p_ = bytes;
    end_ = bytes + kChunkSize;
  }

  void Finish() {
    if (chunks_.empty()) {
      out_.append(buf_, static_cast<size_t>(p_ - buf_));
      return;
    }
    chunks_.back().used = static_cast<size_t>(p_ - chunks_.back().bytes);
    size_t total = buf_used_;
    for (const Chunk& chunk : chunks_) total += chunk.used;
    out_.reserve(out_.size() + total);
    out_.append(buf_, buf_used_);
    for (const Chunk& chunk : chunks_) {
      out_.append(chunk.bytes, chunk.used);
      ::operator delete(chunk.bytes);
    }
  }

  std::string& out_;
  char buf_[kSize];
  size_t buf_used_ = 0;
  std::vector<Chunk> chunks_;
  char* p_ = buf_;
  char* end_ = buf_ + kSize;
};

// Input bytes escaped in one stretch of the sink's buffer, and the room they
// need there: a byte gives at most six, each written as eight, and a block
// is stored whole before it is looked at.
constexpr size_t kEscapeStretch = 2048;
constexpr size_t EscapeRoom(size_t stretch) { return 6 * stretch + 16; }
static_assert(EscapeRoom(kEscapeStretch) <= Sink::kSize);

// Escapes [i, end), which the automaton accepted. A block of sixteen with
// nothing to escape is copied as it is; any other goes through the table
// byte by byte, whatever it holds, so text dense with escapes costs no branch
// per character.
void EscapeAccepted(const unsigned char* bytes, size_t i, size_t end, Sink& out) {
  if (i == end) return;
  char* o = out.Reserve(EscapeRoom(end - i));
  while (end - i >= 16) {
    std::memcpy(o, bytes + i, 16);
    if (EscapedBytes(bytes + i) == 0) {
      o += 16;
    } else {
      for (size_t k = 0; k < 16; ++k) o = PutEscaped(o, bytes[i + k]);
    }
    i += 16;
  }
  const size_t rest = end - i;
  if (rest >= 4 && !CopyShortRun(bytes + i, rest, o)) {
    o += rest;
  } else {
    for (; i < end; ++i) o = PutEscaped(o, bytes[i]);
  }
  out.Commit(o);
}

// The character at `i` that the automaton refused: ill-formed bytes become
// U+FFFD, U+2028 and U+2029 (E2 80 A8 / E2 80 A9), which end lines in
// JavaScript, their escapes, and any other well-formed one stays as it is.
// Returns the index after it.
size_t PutRefused(const unsigned char* bytes, size_t i, size_t n, Sink& out) {
  char* o = out.Reserve(8);
  const Utf8Step step = StepUtf8(bytes + i, n - i);
  if (!step.ok) {
    std::memcpy(o, "\xEF\xBF\xBD", 3);
    o += 3;
  } else if (step.length == 3 && bytes[i] == 0xE2 && bytes[i + 1] == 0x80 &&
             (bytes[i + 2] & 0xFE) == 0xA8) {
    std::memcpy(o, bytes[i + 2] == 0xA8 ? "\\u2028" : "\\u2029", 6);
    o += 6;
  } else {
    std::memcpy(o, bytes + i, step.length);
    o += step.length;
  }
  out.Commit(o);
  return i + step.length;
}

// Each stretch is checked as UTF-8 and then escaped while it is still in the
// cache. A character cut by the stretch's end goes out on its own.
void EscapeInto(std::string_view text, Sink& out) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  out.Put('"');
  if (n >= 4 && n < 16) {
    // Most keys and short values: plain ASCII, copied and tested in one go.
    char* o = out.Reserve(16);
    if (!CopyShortRun(bytes, n, o) && ShortRunIsAscii(bytes, n)) {
      out.Commit(o + n);
      out.Put('"');
      return;
    }
  }
  size_t i = 0;
  while (i < n) {
    const size_t limit = i + std::min(n - i, kEscapeStretch);
    const size_t accepted = AcceptedEnd(bytes, i, limit);
    EscapeAccepted(bytes, i, accepted, out);
    i = accepted < limit ? PutRefused(bytes, accepted, n, out) : limit;
  }
  out.Put('"');
}

// Strings, lists and objects keep their contents apart from the value:
// asked for ahead, they are in the cache when the writer gets there.
void PrefetchPayload(const base::Value& value) {
  if (const std::string* text = value.GetIfString()) {
    __builtin_prefetch(text->data());
  } else if (const base::ListValue* list = value.GetIfList(); list && !list->empty()) {
    __builtin_prefetch(&*list->begin());
  }
}

// The texts of the first strings of a list whose elements are in the cache.
void PrefetchInner(const base::Value& value) {
  const base::ListValue* list = value.GetIfList();
  if (!list) return;
  int count = 0;
  for (auto it = list->begin(); it != list->end() && count < 4; ++it, ++count) {
    if (const std::string* text = it->GetIfString()) __builtin_prefetch(text->data());
  }
}

// An array or object is written only while its own depth (the root's is 1)
// is below the limit: the reader accepts exactly that much at the same limit,
// so written text always reads back.
bool ContainerFits(size_t depth, size_t depth_limit) { return depth < depth_limit; }

class JsonWriter {
 public:
  JsonWriter(int options, size_t depth_limit, std::string* output)
      : skip_binary_(options & JsonWriteOptions::kSkipBinary),
        integral_as_integers_(options & JsonWriteOptions::kIntegralDoublesAsIntegers),
        pretty_(options & JsonWriteOptions::kPrettyPrint),
        depth_limit_(depth_limit),
        out_(output) {}

  bool Write(const base::ValueView& view) {
    bool ok;
    if (view.value()) {
      ok = WriteValue(*view.value(), 0);
    } else if (view.dict()) {
      ok = WriteDict(*view.dict(), 0);
    } else {
      ok = WriteList(*view.list(), 0);
    }
    if (ok && pretty_) out_.PutLiteral("\r\n");
    return ok;
  }

 private:
  void Indent(size_t level) { out_.PutSpaces(3 * level); }

  bool WriteValue(const base::Value& value, size_t level) {
    using Kind = base::Value::Kind;
    switch (value.kind()) {
      case Kind::kNull:
        out_.PutLiteral("null");
        return true;
      case Kind::kBool:
        if (value.GetBool()) {
          out_.PutLiteral("true");
        } else {
          out_.PutLiteral("false");
        }
        return true;
      case Kind::kInt: {
        char* p = out_.Reserve(16);
        out_.Commit(std::to_chars(p, p + 16, value.GetInt()).ptr);
        return true;
      }
      case Kind::kDouble:
        WriteDouble(value.GetDouble());
        return true;
      case Kind::kString:
        EscapeInto(value.GetString(), out_);
        return true;
      // Under kSkipBinary containers leave binary members out before they get
      // here; a binary root is then written as nothing at all.
      case Kind::kBinary:
        return skip_binary_;
      case Kind::kDict:
        return WriteDict(value.GetDict(), level);
      case Kind::kList:
        return WriteList(value.GetList(), level);
    }
    return false;
  }

  void WriteDouble(double d) {
    // 2^63 as a double; the range is half-open so every value fits int64_t.
    constexpr double kTwo63 = 9223372036854775808.0;
    char* p = out_.Reserve(48);
    if (integral_as_integers_ && std::trunc(d) == d && d >= -kTwo63 && d < kTwo63) {
      out_.Commit(std::to_chars(p, p + 48, static_cast<int64_t>(d)).ptr);
      return;
    }
    char* end = FormatDouble(d, p);
    // The text must read back as a double, never as an integer.
    if (std::find_if(p, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
      *end++ = '.';
      *end++ = '0';
    }
    out_.Commit(end);
  }

  bool WriteDict(const base::DictValue& dict, size_t level) {
    if (!ContainerFits(open_ + 1, depth_limit_)) return false;
    ++open_;
    bool ok = true;
    out_.Put('{');
    if (pretty_) out_.PutLiteral("\r\n");
    bool first = true;
    // Eight members ahead the member itself is asked for (the index names
    // it), four ahead its key and payload, two ahead what that payload points
    // to: each has arrived by the time it is looked into.
    const auto end = dict.end();
    for (auto it = dict.begin(); it != end; ++it) {
      if (end - it > 8) __builtin_prefetch(&it[8]);
      if (end - it > 4) {
        __builtin_prefetch(it[4].first.data());
        PrefetchPayload(it[4].second);
      }
      if (end - it > 2) PrefetchInner(it[2].second);
      const std::string& key = it->first;
      const base::Value& member = it->second;
      if (skip_binary_ && member.kind() == base::Value::Kind::kBinary) continue;
      if (!first) {
        if (pretty_) {
          out_.PutLiteral(",\r\n");
        } else {
          out_.Put(',');
        }
      }
      first = false;
      if (pretty_) Indent(level + 1);
      EscapeInto(key, out_);
      if (pretty_) {
        out_.PutLiteral(": ");
      } else {
        out_.Put(':');
      }
      // A failing member does not stop the others.
      if (!WriteValue(member, level + 1)) ok = false;
    }
    if (pretty_) {
      if (!first) out_.PutLiteral("\r\n");
      Indent(level);
    }
    out_.Put('}');
    --open_;
    return ok;
  }

  bool WriteList(const base::ListValue& list, size_t level) {
    if (!ContainerFits(open_ + 1, depth_limit_)) return false;
    ++open_;
    bool ok = true;
    if (pretty_) {
      out_.PutLiteral("[ ");
    } else {
      out_.Put('[');
    }
    bool first = true;
    for (auto it = list.begin(); it != list.end(); ++it) {
      const base::Value& element = *it;
      if (it + 1 != list.end()) PrefetchPayload(it[1]);
      if (skip_binary_ && element.kind() == base::Value::Kind::kBinary) continue;
      if (!first) {
        if (pretty_) {
          out_.PutLiteral(", ");
        } else {
          out_.Put(',');
        }
      }
      first = false;
      if (!WriteValue(element, level)) ok = false;
    }
    if (pretty_) {
      out_.PutLiteral(" ]");
    } else {
      out_.Put(']');
    }
    --open_;
    return ok;
  }

  const bool skip_binary_;
  const bool integral_as_integers_;
  const bool pretty_;
  const size_t depth_limit_;
  size_t open_ = 0;
  Sink out_;
};

}  // namespace

void EscapeJsonString(std::string_view text, std::string* output) {
  Sink sink(output);
  EscapeInto(text, sink);
}

bool WriteJsonWithOptionsAndDepth(const base::ValueView& value, int options,
                                  size_t depth_limit, std::string* output) {
  // The text grows as it is written: a walk over the value to size it first
  // cost more than the string's few doublings.
  output->clear();
  return JsonWriter(options, depth_limit, output).Write(value);
}

bool WriteJson(const base::ValueView& value, std::string* output) {
  return WriteJsonWithOptionsAndDepth(value, 0, kJsonDepthLimit, output);
}

bool WriteJsonWithOptions(const base::ValueView& value, int options, std::string* output) {
  return WriteJsonWithOptionsAndDepth(value, options, kJsonDepthLimit, output);
}

std::optional<std::string> WriteJsonToString(const base::ValueView& value, size_t depth_limit) {
  return WriteJsonWithOptionsToString(value, 0, depth_limit);
}

std::optional<std::string> WriteJsonWithOptionsToString(const base::ValueView& value,
                                                        int options, size_t depth_limit) {
  std::string out;
  if (!WriteJsonWithOptionsAndDepth(value, options, depth_limit, &out)) return std::nullopt;
  return out;
}

}  // namespace ixo_client
