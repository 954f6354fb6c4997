// The Arc migration's stable ids: every Space and row it makes from an Arc
// item is named from inputs that do not change between runs, so a run after
// an interruption finds what an earlier run made instead of making it twice.
// Pure functions, any thread; they never fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ixo_client {

// 36 upper-case characters laid out as a version-5 UUID. The prefix is part
// of the hashed name and no namespace UUID is used, so ids stored by earlier
// runs only match this exact construction.
std::string StableMigrationId(std::string_view migrationNamespace, std::string_view item);

// The client Space made from an Arc Space of the profile.
std::string SpaceNamespace(std::string_view profileId);
// A bookmark or folder row made from an Arc item of the Space.
std::string BookmarkNamespace(std::string_view spaceId);
// A pinned row made from an Arc favourite. The pinned-tab scope (0 per Space,
// 1 per profile, anything else the whole application) decides which pins
// count as the same pin across Spaces and profiles.
std::string PinNamespace(int32_t scope, std::string_view profileId, std::string_view spaceId,
                         std::string_view arcProfile, bool secondPane);

}  // namespace ixo_client
