// The plaintext of one sealed sync payload: exactly one of the synced
// settings or the four item messages, with unknown fields kept. Decoders
// answer false on malformed input and the caller drops what they filled.
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "ixo_sync_entities.h"
#include "ixo_sync_wire.h"

namespace ixo_client {

struct SyncedSettings {
  // Preference key to stamped value, in key byte order.
  std::map<std::string, SyncFieldValue> values;
  std::string unrecognised;
  // Fields of a key's entry this build does not know, by key.
  std::map<std::string, std::string> entryUnrecognised;
  // Unknown fields of the payload that carried the map; kept beside it,
  // never inside the map's own encoding.
  std::string payloadUnrecognised;

  bool Equals(const SyncedSettings& other) const;
};

enum EntityPayloadCase : int32_t {
  kPayloadNone = 0,
  kPayloadSettings = 1,
  kPayloadSpace = 2,
  kPayloadBookmark = 3,
  kPayloadPinTab = 4,
  kPayloadUrlRule = 5,
};

struct EntityPayload {
  int32_t payloadCase = kPayloadNone;
  SyncedSettings settings;
  SpaceEntity space;
  BookmarkEntity bookmark;
  PinTabEntity pinTab;
  UrlRuleEntity urlRule;
  std::string unrecognised;
};

[[nodiscard]] bool SettingsMapDecode(std::string_view bytes, SyncedSettings& settings);
std::string SettingsMapEncode(const SyncedSettings& settings);

[[nodiscard]] bool DecodeEntityPayload(std::string_view bytes, EntityPayload& payload);
std::string EncodeEntityPayload(const EntityPayload& payload);

}  // namespace ixo_client
