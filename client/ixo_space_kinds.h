// What a Space id says about its Space: agent Spaces and incognito Spaces are
// not the user's own and are never remembered as where the user was.
#pragma once

#include <string_view>

namespace ixo_client {

inline constexpr std::string_view kAgentSpacePrefix = "agentspace-";
inline constexpr std::string_view kIncognitoSpacePrefix = "space.incognito.";

inline bool IsAgentSpaceId(std::string_view id) {
  return id.substr(0, kAgentSpacePrefix.size()) == kAgentSpacePrefix;
}

// "space.incognito" itself is a user Space; only ids under the prefix are not.
inline bool IsIncognitoSpaceId(std::string_view id) {
  return id.substr(0, kIncognitoSpacePrefix.size()) == kIncognitoSpacePrefix;
}

}  // namespace ixo_client
