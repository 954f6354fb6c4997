/*
 * Updates the settings record one member at a time, so a missing or unaccepted value leaves its
 * own field alone and does not stop the others.
 */
#include "ixo_reader_settings.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace ixo_client {
namespace {

// The comparison is exact, case included: "wide" is stored as the width, while "Wide" matches
// nothing and the field keeps its value.
void ApplyChoice(const base::DictValue& dict, const char* key,
                 std::initializer_list<std::string_view> allowed,
                 std::string* field) {
  const std::string* value = dict.FindString(key);
  if (!value) return;
  for (std::string_view candidate : allowed) {
    if (*value == candidate) {
      *field = *value;
      return;
    }
  }
}

}  // namespace

void ReaderSettings::ApplyDict(const base::DictValue& dict) {
  if (std::optional<int> size = dict.FindInt("fontSize")) {
    // A size out of range is moved to the nearer bound, not ignored: 50 becomes 39 and 10 becomes
    // 15.
    font_size = std::clamp(*size, 15, 39);
  }
  ApplyChoice(dict, "width", {"narrow", "normal", "wide", "full"}, &width);
  ApplyChoice(dict, "theme",
              {"dim", "blue", "dark", "light", "sepia", "yellow", "contrast",
               "matchBrowser"},
              &theme);
  ApplyChoice(dict, "typeface", {"sans", "book", "mono", "serif", "rounded"},
              &typeface);
  ApplyChoice(dict, "lineHeight", {"tight", "normal", "relaxed", "loose"},
              &line_height);
  ApplyChoice(dict, "letterSpacing", {"normal", "wide", "wider"},
              &letter_spacing);
  // The condition tests whether a value is present, so an explicit false is applied too.
  if (std::optional<bool> b = dict.FindBool("showsImages")) shows_images = *b;
  if (std::optional<bool> b = dict.FindBool("highlightsLinks")) {
    highlights_links = *b;
  }
}

}  // namespace ixo_client
