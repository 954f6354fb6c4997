#include "ixo_sync_owners.h"

#include <memory>

#include "ixo_encoding.h"

namespace ixo_client {

namespace {

std::optional<std::string> Find(const std::map<std::string, std::string>& map,
                                const std::string& key) {
  auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

bool IsUntranslatedOwner(const std::string& id) {
  return id == kSyncIncognitoOwner || id == kSyncAppOwner;
}

}  // namespace

OwnerResolver OwnedOwnerMaps::Resolver() const {
  auto maps = std::make_shared<const OwnedOwnerMaps>(*this);
  OwnerResolver r;
  r.globalSpaceOf = [maps](const std::string& id) { return Find(maps->spaceGlobalByLocal, id); };
  r.localSpaceOf = [maps](const std::string& id) { return Find(maps->spaceLocalByGlobal, id); };
  r.isLiveOwner = [maps](const std::string& id) {
    return IsUntranslatedOwner(id) || maps->liveSpaceGlobals.count(id) > 0;
  };
  r.globalProfileOf = [maps](const std::string& id) -> std::optional<std::string> {
    if (IsUntranslatedOwner(id)) return id;
    return Find(maps->profileGlobalByLocal, id);
  };
  r.localProfileOf = [maps](const std::string& id) -> std::optional<std::string> {
    if (IsUntranslatedOwner(id)) return id;
    return Find(maps->profileLocalByGlobal, id);
  };
  r.profileOfSpace = [maps](const std::string& id) { return Find(maps->profileBySpace, id); };
  return r;
}

std::string SpaceEntityKey(std::string_view id) { return "ixo-space:" + std::string(id); }

std::string UrlRuleEntityKey(std::string_view id) { return "ixo-urlrule:" + std::string(id); }

std::string PinEntityKey(std::string_view id_part, std::string_view scope_part) {
  std::string key = "ixo-pin:";
  key.append(id_part);
  key += ':';
  key.append(scope_part);
  return key;
}

std::string PinEntityKeyFromTableKey(std::string_view table_key) {
  const size_t colon = table_key.find(':');
  std::string id(table_key.substr(0, colon));
  const std::string_view scope =
      colon == std::string_view::npos ? std::string_view() : table_key.substr(colon + 1);
  for (char& c : id) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return PinEntityKey(id, scope);
}

std::string ClientTagHash(std::string_view entity_key) {
  std::string input("\x82\x7d\x00", 3);
  input.append(entity_key);
  return Base64Encode(Sha1Digest(input));
}

}  // namespace ixo_client
