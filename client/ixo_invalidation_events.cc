#include "ixo_invalidation_events.h"

#include <utility>

namespace ixo_client {

namespace {

constexpr size_t kMaxLine = 16384;
constexpr size_t kMaxEventBytes = 16384;
constexpr int kMaxDepth = 32;
constexpr int64_t kLastSafeValue = 922337203685477579;  // before one more digit
constexpr char kPrefix[] = "chromium:";
constexpr size_t kPrefixLength = sizeof(kPrefix) - 1;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool EventStreamParser::Feed(std::string_view chunk, std::vector<InvalidationEvent>* events) {
  for (char c : chunk) {
    if (last_was_cr_) {
      last_was_cr_ = false;
      if (c == '\n') continue;  // CR LF ends one line
    }
    if (c != '\r' && c != '\n') {
      if (line_.size() >= kMaxLine) return false;
      line_.push_back(c);
      continue;
    }
    if (!ProcessLine(events)) return false;
    last_was_cr_ = c == '\r';
  }
  return true;
}

bool EventStreamParser::ProcessLine(std::vector<InvalidationEvent>* events) {
  std::string line = std::move(line_);
  line_.clear();
  if (first_line_) {
    first_line_ = false;
    // Byte by byte: a compare of the moved string reads as uninitialized to the compiler.
    if (line.size() > 2 && line[0] == '\xEF' && line[1] == '\xBB' && line[2] == '\xBF')
      line.erase(0, 3);
  }
  if (line.empty()) return Dispatch(events);
  if (line[0] == ':') {
    events->push_back(InvalidationEvent{});
    return true;
  }
  event_bytes_ += line.size();
  if (event_bytes_ > kMaxEventBytes) return false;
  const size_t colon = line.find(':');
  const std::string name = line.substr(0, colon);
  std::string value;
  if (colon != std::string::npos) {
    value = line.substr(colon + 1);
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
  }
  if (name == "data") {
    data_lines_.push_back(std::move(value));
  } else if (name == "event") {
    event_type_ = std::move(value);
  }
  return true;
}

bool EventStreamParser::Dispatch(std::vector<InvalidationEvent>* events) {
  const std::string type = std::move(event_type_);
  std::vector<std::string> lines = std::move(data_lines_);
  event_type_.clear();
  data_lines_.clear();
  event_bytes_ = 0;
  if (lines.empty()) return true;
  std::string data;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) data.push_back('\n');
    data += lines[i];
  }
  std::map<std::string, std::string> strings;
  std::map<std::string, std::vector<int64_t>> arrays;
  if (type == "invalidate") {
    if (!FlatJsonReader(data).ReadObject(&strings, &arrays)) return false;
    InvalidationEvent event;
    event.kind = InvalidationEventKind::kInvalidate;
    event.ns = strings["namespace"];
    event.sourceClientId = strings["source_client_id"];
    for (int64_t type_id : arrays["data_types"]) {
      if (type_id < 1 || type_id > 2147483647) return false;
      event.dataTypes.push_back(static_cast<int32_t>(type_id));
    }
    if (!IsValidInvalidation(event)) return false;
    events->push_back(std::move(event));
  } else if (type == "ready") {
    if (!FlatJsonReader(data).ReadObject(&strings, &arrays)) return false;
    InvalidationEvent event;
    event.kind = InvalidationEventKind::kReady;
    events->push_back(std::move(event));
  }
  return true;
}

void FlatJsonReader::SkipWhitespace() {
  while (!AtEnd() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' ||
                      text_[pos_] == '\r')) {
    ++pos_;
  }
}

bool FlatJsonReader::Consume(char c) {
  if (AtEnd() || text_[pos_] != c) return false;
  ++pos_;
  return true;
}

bool FlatJsonReader::ReadInteger(int64_t* value) {
  const bool negative = Consume('-');
  if (AtEnd() || !IsDigit(text_[pos_])) return false;
  int64_t v = 0;
  while (!AtEnd() && IsDigit(text_[pos_])) {
    if (v > kLastSafeValue) return false;
    v = v * 10 + (text_[pos_++] - '0');
  }
  if (!AtEnd() && (text_[pos_] == '.' || text_[pos_] == 'e' || text_[pos_] == 'E')) return false;
  *value = negative ? -v : v;
  return true;
}

bool FlatJsonReader::ReadString(std::string* out) {
  if (!Consume('"')) return false;
  out->clear();
  while (!AtEnd()) {
    const char c = text_[pos_++];
    if (c == '"') return true;
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    if (AtEnd()) return false;
    const char e = text_[pos_++];
    switch (e) {
      case '"': case '/': case '\\': out->push_back(e); break;
      case 'b': out->push_back('\b'); break;
      case 'f': out->push_back('\f'); break;
      case 'n': out->push_back('\n'); break;
      case 'r': out->push_back('\r'); break;
      case 't': out->push_back('\t'); break;
      case 'u':
        if (text_.size() - pos_ < 4) return false;
        pos_ += 4;  // the code point is not needed: only names are read
        out->push_back('?');
        break;
      default:
        return false;
    }
  }
  return false;
}

bool FlatJsonReader::SkipValue(int depth) {
  if (depth >= kMaxDepth) return false;
  SkipWhitespace();
  if (AtEnd()) return false;
  const char c = text_[pos_];
  if (c == '"') {
    std::string ignored;
    return ReadString(&ignored);
  }
  if (c == '{' || c == '[') {
    const char closer = c == '{' ? '}' : ']';
    ++pos_;
    SkipWhitespace();
    if (Consume(closer)) return true;
    for (;;) {
      if (c == '{') {
        SkipWhitespace();
        std::string name;
        if (!ReadString(&name)) return false;
        SkipWhitespace();
        if (!Consume(':')) return false;
      }
      if (!SkipValue(depth + 1)) return false;
      SkipWhitespace();
      if (Consume(',')) continue;
      return Consume(closer);
    }
  }
  for (std::string_view word : {"true", "false", "null"}) {
    if (text_.substr(pos_, word.size()) == word) {
      pos_ += word.size();
      return true;
    }
  }
  int64_t ignored = 0;
  return ReadInteger(&ignored);
}

bool FlatJsonReader::ReadObject(std::map<std::string, std::string>* strings,
                                std::map<std::string, std::vector<int64_t>>* integer_arrays) {
  SkipWhitespace();
  if (!Consume('{')) return false;
  SkipWhitespace();
  if (!Consume('}')) {
    for (;;) {
      SkipWhitespace();
      std::string name;
      if (!ReadString(&name)) return false;
      SkipWhitespace();
      if (!Consume(':')) return false;
      SkipWhitespace();
      if (Consume('[')) {
        std::vector<int64_t> values;
        SkipWhitespace();
        if (!Consume(']')) {
          for (;;) {
            SkipWhitespace();
            int64_t value = 0;
            if (!ReadInteger(&value)) return false;
            values.push_back(value);
            SkipWhitespace();
            if (Consume(',')) continue;
            if (Consume(']')) break;
            return false;
          }
        }
        (*integer_arrays)[name] = std::move(values);
      } else if (!AtEnd() && text_[pos_] == '"') {
        std::string value;
        if (!ReadString(&value)) return false;
        (*strings)[name] = std::move(value);
      } else if (!SkipValue(0)) {
        return false;
      }
      SkipWhitespace();
      if (Consume(',')) continue;
      if (Consume('}')) break;
      return false;
    }
  }
  SkipWhitespace();
  return AtEnd();
}

bool IsValidInvalidation(const InvalidationEvent& event) {
  if (event.ns.size() < kPrefixLength || event.ns.compare(0, kPrefixLength, kPrefix) != 0) {
    return false;
  }
  const std::string_view suffix = std::string_view(event.ns).substr(kPrefixLength);
  if (suffix.empty() || suffix.size() > 64) return false;
  for (char c : suffix) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '.' ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  if (event.dataTypes.empty() || event.dataTypes.size() > 64) return false;
  for (int32_t type : event.dataTypes) {
    if (type <= 0) return false;
  }
  return event.sourceClientId.size() <= 256;
}

std::optional<std::string> ChromiumNamespaceSuffix(std::string_view ns) {
  if (ns.size() < kPrefixLength || ns.substr(0, kPrefixLength) != kPrefix) return std::nullopt;
  if (ns == "chromium:ixo") return std::nullopt;
  return std::string(ns.substr(kPrefixLength));
}

}  // namespace ixo_client
