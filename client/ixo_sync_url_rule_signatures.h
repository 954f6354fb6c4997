// When two URL rules are one rule: the owner key a rule is named by on the
// server, its signature (folded host, normalised prefix, owner), the entity
// a local rule becomes with the stamps that make later edits win, and the
// sets planning and landing build from them. Pure; sync worker thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ixo_sync_entities.h"
#include "ixo_sync_owned_table.h"
#include "ixo_sync_owners.h"
#include "ixo_sync_payload.h"
#include "ixo_sync_space_ops.h"
#include "ixo_sync_url_rule_ops.h"

namespace ixo_client::sync {

inline constexpr char kIncognitoSpaceId[] = "space.incognito";

struct RuleHostPath {
  std::string host;
  std::optional<std::string> pathPrefix;
  bool operator==(const RuleHostPath&) const = default;
};

std::optional<std::string> OwnerKeyForRule(const LocalUrlRule& rule, const OwnerResolver& resolver);
std::optional<RuleSignature> MakeRuleSignature(const std::string& host,
                                               const std::optional<std::string>& path_prefix,
                                               const std::string& owner,
                                               const OwnerResolver& resolver);
std::optional<RuleSignature> SignatureOfLocalRule(const LocalUrlRule& rule,
                                                  const OwnerResolver& resolver);
std::optional<RuleSignature> SignatureOfEntity(const UrlRuleEntity& entity,
                                               const OwnerResolver& resolver);
// The signature of the rule as the server last confirmed it.
std::optional<RuleSignature> SignatureOfReconciled(const std::string& sync_id,
                                                   const std::map<std::string, OwnedTableRow>& rows,
                                                   const OwnerResolver& resolver);
RuleHostPath MakeRuleHostPath(std::string_view host, const std::optional<std::string>& path_prefix);

std::optional<UrlRuleEntity> EntityFromLocalRule(const LocalUrlRule& rule,
                                                 const OwnerResolver& resolver);
// Stamps the outgoing entity so that the later edit wins on every device.
UrlRuleEntity StampRuleEntity(const UrlRuleEntity& base, const std::optional<UrlRuleEntity>& previous,
                              const LocalUrlRule& rule, const std::string& rank, int64_t rank_time,
                              int64_t floor, int64_t clock_offset);

bool IsSettledRule(const LocalUrlRule& rule, const OwnedTableRow* row, const OwnerResolver& resolver,
                   const std::set<std::string>& excluded);
std::set<std::string> PendingEditIdsWithSignature(const std::vector<LocalUrlRule>& rules,
                                                  const OwnerResolver& resolver);
// For rules whose server identity collides with another settled rule: the
// rule they should merge with. A rule merged into one that was merged away
// in turn is led along the pointers to the settled survivor.
std::map<std::string, std::string> PartnersBySignature(
    const std::vector<LocalUrlRule>& rules, const std::map<std::string, OwnedTableRow>& rows,
    const OwnerResolver& resolver, const std::set<std::string>& excluded);

EntityPayload MakeUrlRulePayload(const UrlRuleEntity& entity);
std::optional<UrlRuleEntity> DecodeUrlRulePayload(const std::string& bytes);

}  // namespace ixo_client::sync
