/*
 * Reads flat JSON objects, quotes strings for JSON output and converts between UTF-8 and UTF-16.
 * Reading moves a single cursor forward through the text: each step either consumes what it
 * recognises or returns false, and the object level turns that into an error message and an empty
 * result. Values may be strings, numbers, booleans, null, or arrays of only numbers or only
 * strings; a nested object is refused. The writing side builds no objects, so callers join the
 * quoted pieces themselves.
 */
#include "ixo_stand_in_json.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace ixo_engine {
namespace {

// Good for one parse, as the cursor is never reset. It holds only a view, so the text must outlive
// it.
class Parser {
 public:
  explicit Parser(std::string_view t) : t_(t) {}

  std::optional<FlatJsonObject> Object(std::string* error) {
    FlatJsonObject out;
    Skip();
    if (!Eat('{')) return Fail(error, "expected an object");
    Skip();
    if (Eat('}')) return End(out, error);
    while (true) {
      // A comma leads back here and a key must follow, so {"a":1,} fails with "expected a key".
      Skip();
      std::string key;
      if (!String(&key)) return Fail(error, "expected a key");
      Skip();
      if (!Eat(':')) return Fail(error, "expected ':'");
      Skip();
      FlatJsonValue v;
      if (!Value(&v)) return Fail(error, "bad value for \"" + key + "\"");
      // When a key is repeated, the last value wins.
      out[key] = std::move(v);
      Skip();
      if (Eat(',')) continue;
      if (Eat('}')) return End(out, error);
      return Fail(error, "expected ',' or '}'");
    }
  }

 private:
  // Only whitespace may follow the closing brace. out is a reference, so the explicit move is what
  // avoids copying the map.
  std::optional<FlatJsonObject> End(FlatJsonObject& out, std::string* error) {
    Skip();
    if (p_ != t_.size()) return Fail(error, "text after the object");
    return std::move(out);
  }
  static std::optional<FlatJsonObject> Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return std::nullopt;
  }
  void Skip() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t' || t_[p_] == '\r' || t_[p_] == '\n'))
      ++p_;
  }
  bool Eat(char c) {
    if (p_ < t_.size() && t_[p_] == c) {
      ++p_;
      return true;
    }
    return false;
  }
  // The cursor moves only on a full match, which lets Value try one word after another. Near the
  // end substr is merely shorter and does not match.
  bool Literal(std::string_view word) {
    if (t_.substr(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }
  // Writes one code point as one to four bytes. U+00E9 takes the second branch: 0xC0 | 3 gives C3
  // and 0x80 | 0x29 gives A9.
  static void AppendUtf8(std::string* out, unsigned cp) {
    if (cp < 0x80) {
      out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  // Needs four hex digits of either case. The cursor may stop midway on a bad digit, which does no
  // harm because the failure ends the whole parse.
  bool Hex4(unsigned* cp) {
    if (p_ + 4 > t_.size()) return false;
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = t_[p_++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= c - '0';
      else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
      else return false;
    }
    *cp = v;
    return true;
  }
  // Appends to out, so callers pass an empty string. Text that ends before the closing quote is a
  // failure.
  bool String(std::string* out) {
    if (!Eat('"')) return false;
    while (p_ < t_.size()) {
      char c = t_[p_++];
      if (c == '"') return true;
      // Raw control characters must come escaped. The unsigned cast keeps UTF-8 bytes from 0x80
      // up, which may be negative as char, from being taken for them; they are copied unchanged.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out->push_back(c);
        continue;
      }
      if (p_ >= t_.size()) return false;
      char e = t_[p_++];
      switch (e) {
        case '"': out->push_back('"'); break;
        case '\\': out->push_back('\\'); break;
        case '/': out->push_back('/'); break;
        case 'b': out->push_back('\b'); break;
        case 'f': out->push_back('\f'); break;
        case 'n': out->push_back('\n'); break;
        case 'r': out->push_back('\r'); break;
        case 't': out->push_back('\t'); break;
        case 'u': {
          unsigned cp;
          if (!Hex4(&cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00) {
            unsigned lo;
            if (!Literal("\\u") || !Hex4(&lo) || lo < 0xDC00 || lo >= 0xE000) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          } else if (cp >= 0xDC00 && cp < 0xE000) {
            return false;
          }
          AppendUtf8(out, cp);
          break;
        }
        default: return false;
      }
    }
    return false;
  }
  // Collects the run of number-like characters and lets strtod judge it: "1-2" is refused because
  // strtod stops at the second sign. The copy supplies the terminator that strtod needs and a view
  // lacks.
  bool Number(double* out) {
    size_t start = p_;
    if (p_ < t_.size() && t_[p_] == '-') ++p_;
    while (p_ < t_.size() && ((t_[p_] >= '0' && t_[p_] <= '9') || t_[p_] == '.' ||
                              t_[p_] == 'e' || t_[p_] == 'E' || t_[p_] == '+' || t_[p_] == '-'))
      ++p_;
    if (p_ == start) return false;
    std::string n(t_.substr(start, p_ - start));
    char* end = nullptr;
    *out = std::strtod(n.c_str(), &end);
    return end && *end == '\0';
  }
  // The first character picks the kind. Whatever matches nothing else is tried as a number, and
  // that is where a nested object fails.
  bool Value(FlatJsonValue* v) {
    if (p_ >= t_.size()) return false;
    char c = t_[p_];
    if (c == '"') {
      v->type = FlatJsonValue::Type::kString;
      return String(&v->text);
    }
    if (Literal("true")) {
      v->type = FlatJsonValue::Type::kBool;
      v->boolean = true;
      return true;
    }
    if (Literal("false")) {
      v->type = FlatJsonValue::Type::kBool;
      return true;
    }
    // Leaves v as it was constructed, so null sets no type of its own.
    if (Literal("null")) return true;
    if (c == '[') {
      ++p_;
      // An empty array keeps this type, so code expecting strings also meets kNumberArray for [].
      v->type = FlatJsonValue::Type::kNumberArray;
      Skip();
      if (Eat(']')) return true;
      // The first element fixes the type for the rest: ["a",1] fails at the 1.
      if (p_ < t_.size() && t_[p_] == '"') {
        v->type = FlatJsonValue::Type::kStringArray;
        while (true) {
          Skip();
          std::string text;
          if (!String(&text)) return false;
          v->texts.push_back(std::move(text));
          Skip();
          if (Eat(',')) continue;
          return Eat(']');
        }
      }
      while (true) {
        Skip();
        double d;
        if (!Number(&d)) return false;
        v->numbers.push_back(d);
        Skip();
        if (Eat(',')) continue;
        return Eat(']');
      }
    }
    v->type = FlatJsonValue::Type::kNumber;
    return Number(&v->number);
  }

  std::string_view t_;
  size_t p_ = 0;
};

}  // namespace

std::optional<FlatJsonObject> ParseFlatJsonObject(std::string_view text, std::string* error) {
  return Parser(text).Object(error);
}

// The result includes the surrounding quotes. Bytes from 0x80 up pass through as they are, so
// UTF-8 input stays UTF-8.
std::string JsonQuote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out.push_back(c);
    }
  }
  out += '"';
  return out;
}

// The first call measures and the second fills. The length is passed explicitly, so no terminator
// is counted; empty text returns early because the API treats a zero length as an error. A failed
// measurement gives an empty string.
std::string Utf8Of(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
}

// The reverse of Utf8Of, with the same two calls; n counts UTF-16 units, so a character beyond
// U+FFFF takes two.
std::wstring WideOf(std::string_view text) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(n > 0 ? n : 0, L'\0');
  if (n > 0)
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

}  // namespace ixo_engine
