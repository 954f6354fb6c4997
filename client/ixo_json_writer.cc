#include "ixo_json_writer.h"
#include "ixo_json_scan.h"
#include "ixo_string_util.h"
#include "ixo_text_conversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ixo_client {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Bytes 0x20..0x7F that go out unchanged (everything but '"', '\' and '<').
struct PassTable {
  bool pass[256] = {};
  constexpr PassTable() {
    for (int c = 0x20; c < 0x80; ++c) pass[c] = c != '"' && c != '\\' && c != '<';
  }
};
constexpr PassTable kPass;

// The escape of every ASCII byte that cannot go out as it is, padded to
// eight bytes so it is copied whole.
struct EscapeTable {
  struct Escape {
    char text[8];
    unsigned char length;
  };
  Escape escape[128] = {};
  constexpr EscapeTable() {
    for (int c = 0; c < 0x20; ++c) {
      const char unicode[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      for (int i = 0; i < 6; ++i) escape[c].text[i] = unicode[i];
      escape[c].length = 6;
    }
    Short('\b', 'b');
    Short('\t', 't');
    Short('\n', 'n');
    Short('\f', 'f');
    Short('\r', 'r');
    Short('"', '"');
    Short('\\', '\\');
    const char less[] = "\\u003C";
    for (int i = 0; i < 6; ++i) escape['<'].text[i] = less[i];
    escape['<'].length = 6;
  }
  constexpr void Short(char c, char letter) {
    Escape& e = escape[static_cast<unsigned char>(c)];
    e.text[0] = '\\';
    e.text[1] = letter;
    for (int i = 2; i < 8; ++i) e.text[i] = 0;
    e.length = 2;
  }
};
constexpr EscapeTable kEscapes;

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
// need there: a byte gives at most six (a control character), a sequence
// that ends past the stretch three bytes more, and a plain block copied
// whole sixteen more.
constexpr size_t kEscapeStretch = 2048;
constexpr size_t EscapeRoom(size_t stretch) { return 6 * (stretch + 3) + 16; }
static_assert(EscapeRoom(kEscapeStretch) <= Sink::kSize);

// Plain ASCII and well-formed UTF-8 other than U+2028 and U+2029 are copied
// as they are, scanned and copied together a block at a time; every other
// byte stops the copy and is escaped or replaced straight into the buffer.
void EscapeInto(std::string_view text, Sink& out) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  out.Put('"');
  size_t i = 0;
  while (i < n) {
    const size_t limit = i + std::min(n - i, kEscapeStretch);
    char* o = out.Reserve(EscapeRoom(limit - i));
    while (i < limit) {
      i = CopyPlainJsonBlocks(bytes, n, i, limit, '<', &o);
      // Only the last few bytes are left untested.
      if (n - i < 4) {
        while (i < limit && kPass.pass[bytes[i]]) *o++ = static_cast<char>(bytes[i++]);
      }
      if (i >= limit) break;
      const unsigned char c = bytes[i];
      if (c < 0x80) {
        // Only bytes that stop a run get here, and each has its escape.
        const EscapeTable::Escape& e = kEscapes.escape[c];
        std::memcpy(o, e.text, sizeof(e.text));
        o += e.length;
        ++i;
        continue;
      }
      const Utf8Step step = StepUtf8(bytes + i, n - i);
      if (!step.ok) {
        std::memcpy(o, "\xEF\xBF\xBD", 3);
        o += 3;
        i += step.length;
        continue;
      }
      // U+2028 and U+2029 (E2 80 A8 / E2 80 A9) end lines in JavaScript.
      if (step.length == 3 && c == 0xE2 && bytes[i + 1] == 0x80 && (bytes[i + 2] & 0xFE) == 0xA8) {
        std::memcpy(o, bytes[i + 2] == 0xA8 ? "\\u2028" : "\\u2029", 6);
        o += 6;
        i += 3;
        continue;
      }
      if (n - i >= 4) {
        std::memcpy(o, bytes + i, 4);
      } else {
        for (size_t k = 0; k < step.length; ++k) o[k] = static_cast<char>(bytes[i + k]);
      }
      o += step.length;
      i += step.length;
    }
    out.Commit(o);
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
      // here; a binary root has no JSON text to give.
      case Kind::kBinary:
        return false;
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
