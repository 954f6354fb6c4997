// Record-level operations on synced Spaces and URL rules: field-wise merges
// that every device reaches whatever order it saw the versions in, the test
// that keeps agent-made Spaces out of the local model, and the ordering of
// rule signatures. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>

#include "ixo_sync_entities.h"
#include "ixo_sync_wire.h"

namespace ixo_client {

SpaceEntity MergeSpaceEntity(const SpaceEntity& a, const SpaceEntity& b);
// Spaces an agent made for itself (robot icon with its colours) never join
// the local model.
bool LooksLikeAgentSpace(const SpaceEntity& space);

// host NUL prefix NUL flag, stamped with the host's stamp: the fields that
// decide what a rule matches travel together.
SyncFieldValue UrlRuleMatchKey(const UrlRuleEntity& rule);
std::string UrlRuleContentSignature(const UrlRuleEntity& rule);
UrlRuleEntity MergeUrlRuleEntity(const UrlRuleEntity& a, const UrlRuleEntity& b);

// What a URL rule matches (folded host, normalised prefix) and the owner
// key of the Space it sends the page to.
struct RuleSignature {
  std::string host;
  std::optional<std::string> pathPrefix;
  std::string owner;
  bool operator==(const RuleSignature&) const = default;
};
bool operator<(const RuleSignature& a, const RuleSignature& b);

}  // namespace ixo_client
