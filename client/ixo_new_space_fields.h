// What the shell windows and the Space undo fill in to create a Space. A plain
// value.
#pragma once

#include <optional>
#include <string>

#include "ixo_new_space_request.h"
#include "ixo_space_theme.h"

namespace ixo_client {

struct NewSpaceFields {
  std::string name;
  // "" means "Default".
  std::string profile_id;
  // "ixo:" glyph or "emoji:" code point.
  std::string icon_name;
  std::string theme_id;
  int saturation = 0;
  std::optional<SpaceTheme> palette;
  // "#" and six hexadecimal digits.
  std::string color_hex;
  // The Space the new one is placed after; "" leaves it where it was made.
  std::string place_after;
};

// The fields of a Space a create-Space form asked for.
inline NewSpaceFields NewSpaceFieldsFromRequest(const NewSpaceRequest& request) {
  NewSpaceFields fields;
  fields.name = request.name;
  fields.profile_id = request.profileId;
  fields.icon_name = request.icon;
  fields.theme_id = request.themeId;
  fields.saturation = request.saturation;
  if (request.hasCustomTheme) fields.palette = request.customTheme;
  fields.color_hex = request.colorHex;
  fields.place_after = request.afterSpaceId;
  return fields;
}

}  // namespace ixo_client
