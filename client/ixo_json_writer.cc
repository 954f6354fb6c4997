#include "ixo_json_writer.h"
#include "ixo_text_conversion.h"

#include "ixo_string_util.h"

#include <charconv>
#include <cmath>
#include <cstdint>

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

// Length of the well-formed UTF-8 sequence at p (n > 0 bytes left), or 0 with
// *bad set to the length of the maximal ill-formed part.
size_t Utf8SequenceLength(const unsigned char* p, size_t n, size_t* bad) {
  const Utf8Step step = StepUtf8(p, n);
  if (step.ok) return step.length;
  *bad = step.length;
  return 0;
}

class JsonWriter {
 public:
  JsonWriter(int options, size_t depth_limit, std::string* output)
      : skip_binary_(options & JsonWriteOptions::kSkipBinary),
        integral_as_integers_(options & JsonWriteOptions::kIntegralDoublesAsIntegers),
        pretty_(options & JsonWriteOptions::kPrettyPrint),
        depth_limit_(depth_limit),
        out_(*output) {}

  bool Write(const base::ValueView& view) {
    bool ok;
    if (view.value()) {
      ok = WriteValue(*view.value(), 0);
    } else if (view.dict()) {
      ok = WriteDict(*view.dict(), 0);
    } else {
      ok = WriteList(*view.list(), 0);
    }
    if (ok && pretty_) out_ += "\r\n";
    return ok;
  }

 private:
  void Indent(size_t level) { out_.append(3 * level, ' '); }

  bool WriteValue(const base::Value& value, size_t level) {
    using Kind = base::Value::Kind;
    switch (value.kind()) {
      case Kind::kNull:
        out_ += "null";
        return true;
      case Kind::kBool:
        out_ += value.GetBool() ? "true" : "false";
        return true;
      case Kind::kInt: {
        char buf[16];
        auto r = std::to_chars(buf, buf + sizeof(buf), value.GetInt());
        out_.append(buf, r.ptr);
        return true;
      }
      case Kind::kDouble:
        WriteDouble(value.GetDouble());
        return true;
      case Kind::kString:
        EscapeJsonString(value.GetString(), &out_);
        return true;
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
    if (integral_as_integers_ && std::trunc(d) == d && d >= -kTwo63 && d < kTwo63) {
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof(buf), static_cast<int64_t>(d));
      out_.append(buf, r.ptr);
      return;
    }
    // The text must read back as a double, never as an integer.
    const std::string text = DoubleToString(d);
    out_ += text;
    if (text.find_first_of(".eE") == std::string::npos) out_ += ".0";
  }

  bool WriteDict(const base::DictValue& dict, size_t level) {
    if (open_ >= depth_limit_) return false;
    ++open_;
    bool ok = true;
    out_ += '{';
    if (pretty_) out_ += "\r\n";
    bool first = true;
    for (const auto& [key, member] : dict) {
      if (skip_binary_ && member.kind() == base::Value::Kind::kBinary) continue;
      if (!first) out_ += pretty_ ? ",\r\n" : ",";
      first = false;
      if (pretty_) Indent(level + 1);
      EscapeJsonString(key, &out_);
      out_ += pretty_ ? ": " : ":";
      // A failing member does not stop the others.
      if (!WriteValue(member, level + 1)) ok = false;
    }
    if (pretty_) {
      if (!first) out_ += "\r\n";
      Indent(level);
    }
    out_ += '}';
    --open_;
    return ok;
  }

  bool WriteList(const base::ListValue& list, size_t level) {
    if (open_ >= depth_limit_) return false;
    ++open_;
    bool ok = true;
    out_ += pretty_ ? "[ " : "[";
    bool first = true;
    for (const base::Value& element : list) {
      if (skip_binary_ && element.kind() == base::Value::Kind::kBinary) continue;
      if (!first) out_ += pretty_ ? ", " : ",";
      first = false;
      if (!WriteValue(element, level)) ok = false;
    }
    out_ += pretty_ ? " ]" : "]";
    --open_;
    return ok;
  }

  const bool skip_binary_;
  const bool integral_as_integers_;
  const bool pretty_;
  const size_t depth_limit_;
  size_t open_ = 0;
  std::string& out_;
};

}  // namespace

void EscapeJsonString(std::string_view text, std::string* output) {
  std::string& out = *output;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  out.push_back('"');
  size_t i = 0;
  while (i < n) {
    const size_t run = i;
    while (i < n && kPass.pass[bytes[i]]) ++i;
    out.append(text.data() + run, i - run);
    if (i >= n) break;
    const unsigned char c = bytes[i];
    if (c < 0x80) {
      switch (c) {
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '<': out += "\\u003C"; break;
        default:
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
          break;
      }
      ++i;
      continue;
    }
    size_t bad = 0;
    const size_t len = Utf8SequenceLength(bytes + i, n - i, &bad);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      i += bad;
      continue;
    }
    // U+2028 and U+2029 (E2 80 A8 / E2 80 A9) end lines in JavaScript.
    if (len == 3 && c == 0xE2 && bytes[i + 1] == 0x80 && (bytes[i + 2] & 0xFE) == 0xA8) {
      out += bytes[i + 2] == 0xA8 ? "\\u2028" : "\\u2029";
    } else {
      out.append(text.data() + i, len);
    }
    i += len;
  }
  out.push_back('"');
}

bool WriteJsonWithOptionsAndDepth(const base::ValueView& value, int options,
                                  size_t depth_limit, std::string* output) {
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
