// Who owns a synced item: the per-round table between local Space and
// profile ids and the account-wide uuids, a cheap read-only resolver over a
// frozen copy of it, and the keys entities are tagged with on the server.
// Built and used on the sync worker thread; a resolver may be kept and copied.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace ixo_client {

inline constexpr char kSyncDefaultSpaceId[] = "default-space";
inline constexpr char kSyncIncognitoOwner[] = "incognito-space";
inline constexpr char kSyncAppOwner[] = "app";

struct OwnerResolver {
  using Lookup = std::function<std::optional<std::string>(const std::string&)>;
  Lookup globalSpaceOf;
  Lookup localSpaceOf;
  std::function<bool(const std::string&)> isLiveOwner;
  Lookup globalProfileOf;
  Lookup localProfileOf;
  Lookup profileOfSpace;
};

struct OwnedOwnerMaps {
  std::map<std::string, std::string> spaceGlobalByLocal;
  std::map<std::string, std::string> spaceLocalByGlobal;
  std::set<std::string> liveSpaceGlobals;
  std::map<std::string, std::string> profileGlobalByLocal;
  std::map<std::string, std::string> profileLocalByGlobal;
  std::map<std::string, std::string> profileBySpace;

  // Freezes a copy of the maps; later changes to this object do not reach it.
  OwnerResolver Resolver() const;
};

std::string SpaceEntityKey(std::string_view id);
std::string UrlRuleEntityKey(std::string_view id);
std::string PinEntityKey(std::string_view id_part, std::string_view scope_part);
// "<id>:<scope...>": the id is lower-cased (ASCII), the rest kept.
std::string PinEntityKeyFromTableKey(std::string_view table_key);
// Base64 of SHA-1 over the empty specifics of data type 2000 and the key:
// the protocol's client tag hash, always 28 characters.
std::string ClientTagHash(std::string_view entity_key);

}  // namespace ixo_client
