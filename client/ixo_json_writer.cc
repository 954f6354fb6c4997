#include "ixo_json_writer.h"
#include "ixo_json_scan.h"
#include "ixo_string_util.h"
#include "ixo_text_conversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// Length of the well-formed UTF-8 sequence at p (n > 0 bytes left), or 0 with
// *bad set to the length of the maximal ill-formed part.
size_t Utf8SequenceLength(const unsigned char* p, size_t n, size_t* bad) {
  const Utf8Step step = StepUtf8(p, n);
  if (step.ok) return step.length;
  *bad = step.length;
  return 0;
}

// Index of the first byte at or after `from` that must be escaped or
// replaced; plain ASCII and well-formed UTF-8 other than U+2028 and U+2029 are
// copied as they are.
size_t ScanVerbatim(const unsigned char* bytes, size_t n, size_t from) {
  size_t i = from;
  for (;;) {
    i = SkipPlainJsonBlocks(bytes, n, i, '<');
    while (i < n && kPass.pass[bytes[i]]) ++i;
    if (i >= n || bytes[i] < 0x80) return i;
    size_t bad = 0;
    const size_t len = Utf8SequenceLength(bytes + i, n - i, &bad);
    if (len == 0) return i;
    // U+2028 and U+2029 (E2 80 A8 / E2 80 A9) end lines in JavaScript.
    if (len == 3 && bytes[i] == 0xE2 && bytes[i + 1] == 0x80 && (bytes[i + 2] & 0xFE) == 0xA8) {
      return i;
    }
    i += len;
  }
}

// Collects output in a fixed buffer and appends it to the string in large
// pieces: most pieces of JSON are a few bytes long, and appending each one to
// the string on its own costs far more than the bytes.
class Sink {
 public:
  explicit Sink(std::string* out) : out_(*out) {}
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  ~Sink() { Flush(); }

  void Put(char c) {
    if (p_ == end_) Flush();
    *p_++ = c;
  }
  void Put(const char* s, size_t n) {
    if (n > static_cast<size_t>(end_ - p_)) {
      Flush();
      if (n > kSize) {
        out_.append(s, n);
        return;
      }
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
      if (p_ == end_) Flush();
      const size_t step = std::min(n, static_cast<size_t>(end_ - p_));
      std::memset(p_, ' ', step);
      p_ += step;
      n -= step;
    }
  }
  // Room for `n` bytes (at most the buffer's size) written through the
  // returned pointer, then committed with Commit.
  char* Reserve(size_t n) {
    if (n > static_cast<size_t>(end_ - p_)) Flush();
    return p_;
  }
  void Commit(char* until) { p_ = until; }

 private:
  static constexpr size_t kSize = 16 * 1024;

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

  void Flush() {
    out_.append(buf_, static_cast<size_t>(p_ - buf_));
    p_ = buf_;
  }

  std::string& out_;
  char buf_[kSize];
  char* p_ = buf_;
  char* const end_ = buf_ + kSize;
};

void EscapeInto(std::string_view text, Sink& out) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  out.Put('"');
  size_t i = 0;
  while (i < n) {
    const size_t run = i;
    i = ScanVerbatim(bytes, n, i);
    out.Put(text.data() + run, i - run);
    if (i >= n) break;
    const unsigned char c = bytes[i];
    if (c < 0x80) {
      // Only bytes that stop a run get here, and each has its escape.
      const EscapeTable::Escape& e = kEscapes.escape[c];
      char* p = out.Reserve(sizeof(e.text));
      std::memcpy(p, e.text, sizeof(e.text));
      out.Commit(p + e.length);
      ++i;
      continue;
    }
    size_t bad = 0;
    const size_t len = Utf8SequenceLength(bytes + i, n - i, &bad);
    if (len == 0) {
      out.PutLiteral("\xEF\xBF\xBD");
      i += bad;
      continue;
    }
    // Only U+2028 and U+2029 stop a verbatim run while well-formed.
    if (bytes[i + 2] == 0xA8) {
      out.PutLiteral("\\u2028");
    } else {
      out.PutLiteral("\\u2029");
    }
    i += len;
  }
  out.Put('"');
}

// An array or object is written only while its own depth (the root's is 1)
// is below the limit: the reader accepts exactly that much at the same limit,
// so written text always reads back.
bool ContainerFits(size_t depth, size_t depth_limit) { return depth < depth_limit; }

// About the size of the text, from one walk over the value without escaping
// or formatting: the output is reserved once, so a large document is not
// copied and its pages not touched again at every doubling. Nesting beyond
// the limit is not walked, so the walk is as shallow as the write; the write
// fails there anyway. `level` is the indentation, `depth` the nesting (the
// root at 1), which arrays raise and indentation does not.
class SizeEstimate {
 public:
  SizeEstimate(bool pretty, size_t depth_limit) : pretty_(pretty), depth_limit_(depth_limit) {}

  size_t Of(const base::ValueView& view) {
    if (view.value()) return OfValue(*view.value(), 0, 1);
    if (view.dict()) return OfDict(*view.dict(), 0, 1);
    return OfList(*view.list(), 0, 1);
  }

 private:
  size_t OfValue(const base::Value& value, size_t level, size_t depth) {
    using Kind = base::Value::Kind;
    switch (value.kind()) {
      case Kind::kNull:
      case Kind::kBool:
        return 5;
      case Kind::kInt:
        return 11;
      case Kind::kDouble:
        return 24;
      case Kind::kString:
        return value.GetString().size() + 2;
      case Kind::kBinary:
        return 0;
      case Kind::kDict:
        return OfDict(value.GetDict(), level, depth);
      case Kind::kList:
        return OfList(value.GetList(), level, depth);
    }
    return 0;
  }

  size_t OfDict(const base::DictValue& dict, size_t level, size_t depth) {
    if (!ContainerFits(depth, depth_limit_)) return 0;
    size_t total = 2 + (pretty_ ? 2 + 3 * level : 0);
    const size_t per_member = 2 + (pretty_ ? 4 + 3 * (level + 1) : 0);
    for (const auto& [key, member] : dict) {
      total += key.size() + 2 + per_member + OfValue(member, level + 1, depth + 1);
    }
    return total;
  }

  size_t OfList(const base::ListValue& list, size_t level, size_t depth) {
    if (!ContainerFits(depth, depth_limit_)) return 0;
    size_t total = pretty_ ? 4 : 2;
    for (const base::Value& element : list) {
      total += (pretty_ ? 2 : 1) + OfValue(element, level, depth + 1);
    }
    return total;
  }

  const bool pretty_;
  const size_t depth_limit_;
};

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
    for (const auto& [key, member] : dict) {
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
    for (const base::Value& element : list) {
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
  output->clear();
  const size_t estimate =
      SizeEstimate((options & JsonWriteOptions::kPrettyPrint) != 0, depth_limit).Of(value);
  // A little slack for escapes and long numbers.
  output->reserve(estimate + estimate / 16 + 16);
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
