// Turns the bytes of the sync server's event stream into invalidation
// events: the line framing of server-sent events, the "ready" and
// "invalidate" events with the flat JSON they carry, and the checks an
// invalidation must pass. Anything else is a malformed stream, which ends the
// connection. One parser per connection, on the stream's reader thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ixo_client {

enum class InvalidationEventKind : int32_t { kReady = 0, kInvalidate = 1, kComment = 2 };

struct InvalidationEvent {
  InvalidationEventKind kind = InvalidationEventKind::kComment;
  std::string ns;
  std::vector<int32_t> dataTypes;
  std::string sourceClientId;
};

class EventStreamParser {
 public:
  // Appends the events completed in this chunk; false once the stream is
  // malformed (the parser is then done).
  [[nodiscard]] bool Feed(std::string_view chunk, std::vector<InvalidationEvent>* events);

 private:
  bool ProcessLine(std::vector<InvalidationEvent>* events);
  bool Dispatch(std::vector<InvalidationEvent>* events);

  std::string line_;
  std::string event_type_;
  std::vector<std::string> data_lines_;
  size_t event_bytes_ = 0;
  bool last_was_cr_ = false;
  bool first_line_ = true;
};

// Exactly the JSON shapes the events carry: an object of strings and integer
// arrays, other values skipped.
class FlatJsonReader {
 public:
  explicit FlatJsonReader(std::string_view text) : text_(text) {}
  [[nodiscard]] bool ReadObject(std::map<std::string, std::string>* strings,
                                std::map<std::string, std::vector<int64_t>>* integer_arrays);
  [[nodiscard]] bool ReadString(std::string* out);
  [[nodiscard]] bool SkipValue(int depth);

 private:
  void SkipWhitespace();
  bool ReadInteger(int64_t* value);
  bool Consume(char c);
  bool AtEnd() const { return pos_ >= text_.size(); }

  std::string_view text_;
  size_t pos_ = 0;
};

bool IsValidInvalidation(const InvalidationEvent& event);
// The name after "chromium:", except for the product's own "chromium:ixo".
std::optional<std::string> ChromiumNamespaceSuffix(std::string_view ns);

}  // namespace ixo_client
