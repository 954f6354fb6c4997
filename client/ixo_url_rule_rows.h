// The rows of the URL rules editor: how a stored rule shows as an editable
// row (match type and text), how a row becomes a rule again, which rows are
// invalid, the target choices and the signature that tells whether anything
// changed. Pure logic on the UI thread; invalid input yields an empty host or
// an invalid mark, never an error.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ixo_space_manager_service.h"
#include "ixo_url_rule.h"

namespace ixo_client {

enum UrlRuleMatchType : int {
  DomainSuffix = 0,
  Domain = 1,
  DomainContains = 2,
  Url = 3,
  App = 4,
};

// Indexed by UrlRuleMatchType.
extern const char* const kUrlRuleMatchTypeLabelKeys[5];
extern const char* const kUrlRuleMatchTypePlaceholderKeys[5];

struct UrlRuleRow {
  int id = 0;
  UrlRuleMatchType matchType = DomainSuffix;
  std::string pattern;
  std::string targetSpaceId;
  bool ask = false;
  bool invalid = false;
};

struct UrlRuleTargetOption {
  std::string id;
  std::wstring label;
};

// Answers an engine profile's name, "" for none.
using ProfileNameLookup = std::function<std::string(const std::string& profile_id)>;

UrlRuleMatchType MatchTypeOfRule(const std::string& host, const std::string& pathPrefix);
std::string UrlRuleDisplayText(const std::string& host, const std::string& pathPrefix);
// The visible Spaces, then the incognito and kiosk targets; never empty.
std::vector<UrlRuleTargetOption> UrlRuleTargetOptions(const IxoSpaceManagerService& spaces,
                                                      const ProfileNameLookup& profileName);
std::wstring UrlRuleTargetLabel(const UrlRuleRow& row,
                                const std::vector<UrlRuleTargetOption>& options);
std::string UrlRuleRowsSignature(const std::vector<UrlRuleRow>& rows);
std::string StripPortSuffix(const std::string& text);
// An empty host means the row cannot become a rule.
void ParseUrlRuleRow(UrlRuleMatchType matchType, const std::string& text, std::string* host,
                     std::string* pathPrefix);
std::string ResolveRowTarget(const UrlRuleRow& row,
                             const std::vector<UrlRuleTargetOption>& options);

struct UrlRuleBuildResult {
  std::vector<IxoUrlRule> rules;
  // Index of the first invalid row; absent when every row became a rule.
  std::optional<int> firstInvalid;
};
// Updates every row's invalid mark.
UrlRuleBuildResult BuildUrlRules(std::vector<UrlRuleRow>& rows,
                                 const std::vector<UrlRuleTargetOption>& options);

// One row per rule in list order; `nextRowId` advances once per row.
std::vector<UrlRuleRow> RowsFromUrlRules(const std::vector<IxoUrlRule>& rules, int* nextRowId);

}  // namespace ixo_client
