// The reader view's settings record and the rules by which a JSON object
// changes it. Pure; never fails.
#pragma once

#include <string>

#include "ixo_json_value.h"

namespace ixo_client {

struct ReaderSettings {
  int font_size = 19;
  std::string width = "normal";
  std::string theme = "matchBrowser";
  std::string typeface = "serif";
  std::string line_height = "normal";
  std::string letter_spacing = "normal";
  bool shows_images = true;
  bool highlights_links = true;

  bool operator==(const ReaderSettings&) const = default;

  // Applies the members it accepts ("fontSize" clamped to 15..39, the string
  // members from their fixed sets, the two booleans) and keeps the rest.
  void ApplyDict(const base::DictValue& dict);
};

}  // namespace ixo_client
