#include "ixo_shell_table.h"
#include "ixo_space_manager.h"
#include "ixo_verbs_spaces.h"

namespace ixo_client {

namespace {

constexpr char kIncognitoRouteTarget[] = "space.incognito";
constexpr char kKioskRouteTarget[] = "__ixo_kiosk__";

}  // namespace

bool IxoSpaceVerbs::IsKnownSpaceId(const std::string& space_id) {
  if (space_id == kIncognitoRouteTarget || space_id == kKioskRouteTarget) return true;
  const IxoSpaceManager* manager = host_.SpaceManager();
  if (!manager) return false;
  for (const IxoSpace& space : manager->spaces) {
    if (space.id == space_id) return true;
  }
  return false;
}

bool IxoSpaceVerbs::ResolveProfileSpace(const std::string& profile_id, std::string* out_profile,
                                        std::string* out_space) {
  if (profile_id.empty()) {
    const int64_t shell = host_.ForegroundShellId();
    return shell != 0 && host_.SpaceAndProfileOfWindow(shell, out_profile, out_space);
  }
  *out_profile = profile_id;
  out_space->clear();
  const IxoSpaceManager* manager = host_.SpaceManager();
  if (!manager) return true;
  auto profile_of = [manager](const std::string& space_id) -> const std::string* {
    for (const IxoSpace& space : manager->spaces) {
      if (space.id == space_id) return &space.profileId;
    }
    return nullptr;
  };
  for (const auto& [id, entry] : host_.Shells().shells()) {
    if (entry.agent || !entry.shell) continue;
    const std::string shown = entry.shell->CurrentSpaceId();
    const std::string* profile = profile_of(shown);
    if (profile && *profile == profile_id) {
      *out_space = shown;
      return true;
    }
  }
  for (const IxoSpace& space : manager->spaces) {
    if (space.profileId == profile_id) {
      *out_space = space.id;
      break;
    }
  }
  return true;
}

}  // namespace ixo_client
