// Just enough JSON for the stand-in engine: one flat object per control line
// (strings, numbers, booleans, null, arrays of numbers or of strings) and
// escaping for answers.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ixo_engine {

struct FlatJsonValue {
  enum class Type { kNull, kBool, kNumber, kString, kNumberArray, kStringArray };
  Type type = Type::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<double> numbers;
  std::vector<std::string> texts;
};

using FlatJsonObject = std::map<std::string, FlatJsonValue>;

// The object, or nothing (with *error) when the text is not one flat object.
std::optional<FlatJsonObject> ParseFlatJsonObject(std::string_view text, std::string* error);

// "text" with JSON escapes, quotes included.
std::string JsonQuote(std::string_view text);

// UTF-16 <-> UTF-8 for paths and texts at the Windows calls.
std::string Utf8Of(std::wstring_view text);
std::wstring WideOf(std::string_view text);

}  // namespace ixo_engine
