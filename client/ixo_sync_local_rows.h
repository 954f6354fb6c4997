// The local rows the bookmark and pinned-tab accesses hand to the sync
// kinds: only the fields the record operations read. Times are milliseconds
// since 1970.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ixo_shared_string.h"

namespace ixo_client {

// The texts share the blocks of the store row they come from.
struct LocalBookmark {
  OptionalSharedString syncId;
  SharedString guid;
  SharedString spaceId;
  SharedString profileId;
  OptionalSharedString parentGuid;  // absent for a child of the Space's root
  SharedString title;
  SharedString url;
  OptionalSharedString secondaryUrl;
  OptionalSharedString secondaryTitle;
  int64_t createdDate = 0;
  std::optional<int64_t> contentUpdatedDate;
  std::optional<int64_t> locationUpdatedDate;
  int32_t idx = 0;
  int32_t source = 0;
  bool isFolder = false;
};

struct LocalPinTab {
  std::string lineageId;
  std::string guid;
  std::optional<std::string> spaceId;
  std::optional<std::string> profileId;
  int32_t idx = 0;
  std::string title;
  std::string url;
  std::optional<std::string> splitPartnerLineage;
  int32_t source = 0;
  int64_t createdDate = 0;
  std::optional<int64_t> contentUpdatedDate;
  bool isPinnedTabDormant = false;
};

}  // namespace ixo_client
