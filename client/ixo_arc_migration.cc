#include "ixo_arc_migration.h"

#include "ixo_encoding.h"
#include "ixo_string_util.h"

namespace ixo_client {

std::string StableMigrationId(std::string_view migrationNamespace, std::string_view item) {
  std::string name = "ixo.arc-migration/";
  name.append(migrationNamespace);
  name.push_back('/');
  name.append(item);
  std::string digest = Sha1Digest(name);
  digest.resize(20);
  auto b = [&](int i) { return static_cast<unsigned>(static_cast<unsigned char>(digest[i])); };
  digest[6] = static_cast<char>((b(6) & 0x0F) | 0x50);
  digest[8] = static_cast<char>((b(8) & 0x3F) | 0x80);
  return StringPrintf("%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b(0),
                      b(1), b(2), b(3), b(4), b(5), b(6), b(7), b(8), b(9), b(10), b(11), b(12),
                      b(13), b(14), b(15));
}

std::string SpaceNamespace(std::string_view profileId) {
  return "space/" + std::string(profileId);
}

std::string BookmarkNamespace(std::string_view spaceId) {
  return "bookmark/" + std::string(spaceId);
}

std::string PinNamespace(int32_t scope, std::string_view profileId, std::string_view spaceId,
                         std::string_view arcProfile, bool secondPane) {
  std::string out = secondPane ? "pin-b/" : "pin/";
  if (scope == 0) {
    out += "space/";
    out.append(spaceId);
  } else if (scope == 1) {
    out += "profile/";
    out.append(profileId);
  } else {
    out += "app";
  }
  out.push_back('/');
  out.append(arcProfile);
  return out;
}

}  // namespace ixo_client
