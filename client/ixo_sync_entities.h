// The four synced item messages inside a sealed payload: a Space, a
// bookmark, a pinned tab and a URL rule. Most fields are stamped registers so
// two versions merge field by field; unknown fields are kept and written back
// after the known ones. Decoders answer false on malformed input. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ixo_sync_wire.h"

namespace ixo_client {

struct SpaceEntity {
  std::string id;
  OptionalSyncFieldValue name;
  OptionalSyncFieldValue iconName;
  OptionalSyncFieldValue colorHex;
  OptionalSyncFieldValue rank;
  OptionalSyncFieldValue profileUuid;
  OptionalSyncFieldValue themeId;
  OptionalSyncFieldValue lightOverlayOpacity;
  OptionalSyncFieldValue darkOverlayOpacity;
  int64_t createdAtMs = 0;
  std::string unrecognised;

  bool Equals(const SpaceEntity& other) const;
};

struct BookmarkEntity {
  std::string id;
  OptionalSyncFieldValue spaceUuid;
  OptionalSyncFieldValue parentId;
  OptionalSyncFieldValue rank;
  bool isFolder = false;
  OptionalSyncFieldValue title;
  OptionalSyncFieldValue url;
  OptionalSyncFieldValue secondaryUrl;
  OptionalSyncFieldValue secondaryTitle;
  int32_t source = 0;
  int64_t createdAtMs = 0;
  std::string unrecognised;
  // Fields of the payload around the bookmark this build does not know:
  // another client wrote them, so they go out again with the bookmark.
  std::string payloadUnrecognised;

  bool Equals(const BookmarkEntity& other) const;
};

enum class PinScopeKind : int32_t { kApp = 0, kSpace = 1, kProfile = 2 };

struct PinTabEntity {
  std::string id;
  PinScopeKind scopeKind = PinScopeKind::kApp;
  std::string scopeId;
  OptionalSyncFieldValue rank;
  OptionalSyncFieldValue title;
  OptionalSyncFieldValue url;
  OptionalSyncFieldValue splitPartnerId;
  int32_t source = 0;
  int64_t createdAtMs = 0;
  std::string unrecognised;
};

struct UrlRuleEntity {
  std::string id;
  OptionalSyncFieldValue host;
  OptionalSyncFieldValue pathPrefix;
  OptionalSyncFieldValue askBeforeRouting;
  OptionalSyncFieldValue targetSpaceUuid;
  OptionalSyncFieldValue rank;
  int64_t createdAtMs = 0;
  int32_t source = 0;
  std::string unrecognised;
};

// Decode into an existing message (a repeated payload case merges).
[[nodiscard]] bool SpaceEntityDecode(std::string_view bytes, SpaceEntity& entity);
[[nodiscard]] bool BookmarkEntityDecode(std::string_view bytes, BookmarkEntity& entity);
[[nodiscard]] bool PinTabEntityDecode(std::string_view bytes, PinTabEntity& entity);
[[nodiscard]] bool UrlRuleEntityDecode(std::string_view bytes, UrlRuleEntity& entity);

std::string SpaceEntityEncode(const SpaceEntity& entity);
std::string BookmarkEntityEncode(const BookmarkEntity& entity);
std::string PinTabEntityEncode(const PinTabEntity& entity);
std::string UrlRuleEntityEncode(const UrlRuleEntity& entity);

}  // namespace ixo_client
