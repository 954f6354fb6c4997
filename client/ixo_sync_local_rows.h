// The local rows the bookmark and pinned-tab accesses hand to the sync
// kinds: only the fields the record operations read. Times are milliseconds
// since 1970.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ixo_shared_string.h"

namespace ixo_client {

struct LocalBookmark {
  OptionalSharedString syncId;
  std::string guid;
  std::string spaceId;
  std::string profileId;
  OptionalSharedString parentGuid;  // absent for a child of the Space's root
  int32_t idx = 0;
  bool isFolder = false;
  std::string title;
  std::string url;
  OptionalSharedString secondaryUrl;
  OptionalSharedString secondaryTitle;
  int32_t source = 0;
  int64_t createdDate = 0;
  std::optional<int64_t> contentUpdatedDate;
  std::optional<int64_t> locationUpdatedDate;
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
