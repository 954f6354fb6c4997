// Arguments of the automation verbs the shell window runs itself, written
// with the JSON writer: Space ids come from synced data and may hold any text.
#pragma once

#include <cstdint>
#include <string>

namespace ixo_client {

// {"spaceId":…,"windowId":…} for "agentSpace.spaces.switch".
std::string SpaceSwitchVerbJson(int64_t windowId, const std::string& spaceId);

}  // namespace ixo_client
