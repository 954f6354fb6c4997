// One local Space as the Space model reports it to sync, and as sync hands
// it back to create a Space. Plain value; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ixo_client {

struct LocalSpace {
  std::string id;         // "default-space" for the default Space
  std::string profileId;  // the local engine profile the Space is bound to
  std::string name;
  std::string colorHex;   // "#RRGGBB"
  std::string iconName;
  int64_t order = 0;        // position in the Space list, visible Spaces first
  int64_t createdDate = 0;  // ms since 1970; below 1: no time
  std::optional<std::string> themeId;  // set only when not empty
  std::optional<double> lightOverlayOpacity;  // 0.0 to 1.0
  std::optional<double> darkOverlayOpacity;
};

}  // namespace ixo_client
