#include "ixo_url_rule_rows.h"

#include "ixo_i18n.h"
#include "ixo_rule_text.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

const char* const kUrlRuleMatchTypeLabelKeys[5] = {
    "sidebar.urlRulesEditor.matchType.domainSuffix",
    "sidebar.urlRulesEditor.matchType.domain",
    "sidebar.urlRulesEditor.matchType.domainContains",
    "sidebar.urlRulesEditor.matchType.url",
    "sidebar.urlRulesEditor.matchType.app",
};

const char* const kUrlRuleMatchTypePlaceholderKeys[5] = {
    "sidebar.urlRulesEditor.matchValue.domainSuffixPlaceholder",
    "sidebar.urlRulesEditor.matchValue.domainPlaceholder",
    "sidebar.urlRulesEditor.matchValue.domainContainsPlaceholder",
    "sidebar.urlRulesEditor.matchValue.urlPlaceholder",
    "sidebar.urlRulesEditor.matchValue.appPlaceholder",
};

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

bool WrappedInStars(const std::string& host, size_t minimum) {
  return host.size() >= minimum && host.front() == '*' && host.back() == '*';
}

std::string TrimBlanks(const std::string& text) {
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

}  // namespace

UrlRuleMatchType MatchTypeOfRule(const std::string& host, const std::string& pathPrefix) {
  if (!pathPrefix.empty()) return Url;
  if (IsAppRuleHost(host)) return App;
  if (WrappedInStars(host, 3)) return DomainContains;
  if (host.size() >= 2 && StartsWith(host, "*.")) return DomainSuffix;
  return Domain;
}

std::string UrlRuleDisplayText(const std::string& host, const std::string& pathPrefix) {
  if (!pathPrefix.empty()) return host + pathPrefix;
  if (IsAppRuleHost(host)) return host.substr(4);
  if (host.size() > 2 && WrappedInStars(host, 3)) return host.substr(1, host.size() - 2);
  if (host.size() <= 1) return host;
  if (StartsWith(host, "*.")) return host.substr(2);
  return host;
}

std::vector<UrlRuleTargetOption> UrlRuleTargetOptions(const IxoSpaceManagerService& spaces,
                                                      const ProfileNameLookup& profileName) {
  std::vector<UrlRuleTargetOption> options;
  for (const SpaceSummary& space : spaces.VisibleSpaces()) {
    std::wstring label = Utf8ToWide(space.name);
    const std::string profile = profileName ? profileName(space.profile_id) : std::string();
    if (!profile.empty()) label += L" \x2014 " + Utf8ToWide(profile);
    options.push_back({space.id, std::move(label)});
  }
  options.push_back({kIncognitoRuleTarget, I18nString("spaces.builtIn.incognito.routingTargetName")});
  options.push_back({kKioskRuleTarget, I18nString("sidebar.urlRulesEditor.target.kioskOption")});
  return options;
}

std::wstring UrlRuleTargetLabel(const UrlRuleRow& row,
                                const std::vector<UrlRuleTargetOption>& options) {
  if (row.ask) return I18nString("sidebar.urlRulesEditor.target.askEveryTimeOption");
  for (const UrlRuleTargetOption& option : options) {
    if (option.id == row.targetSpaceId) return option.label;
  }
  return I18nString("sidebar.urlRulesEditor.target.unavailablePlaceholder");
}

std::string UrlRuleRowsSignature(const std::vector<UrlRuleRow>& rows) {
  std::string signature;
  for (const UrlRuleRow& row : rows) {
    signature += std::to_string(row.id) + "|" + (row.ask ? "1" : "0") + "|" + row.targetSpaceId +
                 "|" + std::to_string(static_cast<int>(row.matchType)) + "|" + row.pattern + "\n";
  }
  return signature;
}

std::string StripPortSuffix(const std::string& text) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 >= text.size()) return text;
  for (size_t i = colon + 1; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return text;
  }
  return text.substr(0, colon);
}

void ParseUrlRuleRow(UrlRuleMatchType matchType, const std::string& input, std::string* host,
                     std::string* pathPrefix) {
  host->clear();
  pathPrefix->clear();
  std::string text = TrimBlanks(input);
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (text.size() > 2) {
    if (const size_t scheme = text.find("://"); scheme != std::string::npos) {
      text.erase(0, scheme + 3);
    }
  }
  if (matchType == Url) {
    const size_t slash = text.find('/');
    std::string hostPart = slash == std::string::npos ? text : text.substr(0, slash);
    const std::string pathPart = slash == std::string::npos ? std::string() : text.substr(slash);
    if (hostPart.size() > 1 && StartsWith(hostPart, "*.")) hostPart.erase(0, 2);
    *host = StripPortSuffix(hostPart);
    *pathPrefix = NormalizeRulePathText(pathPart);
    return;
  }
  if (const size_t slash = text.find('/'); slash != std::string::npos) text.resize(slash);
  text = StripPortSuffix(text);
  switch (matchType) {
    case DomainSuffix:
      if (text.size() >= 2 && StartsWith(text, "*.")) text.erase(0, 2);
      if (!text.empty()) *host = "*." + text;
      break;
    case Domain:
      if (text.size() >= 2 && StartsWith(text, "*.")) text.erase(0, 2);
      *host = text;
      break;
    case DomainContains: {
      const size_t first = text.find_first_not_of('*');
      if (first == std::string::npos) break;
      const size_t last = text.find_last_not_of('*');
      *host = "*" + text.substr(first, last - first + 1) + "*";
      break;
    }
    case App:
      if (IsAppRuleHost(text)) text.erase(0, 4);
      if (!text.empty() && text.find(':') == std::string::npos) *host = "app:" + text;
      break;
    case Url:
      break;
  }
}

std::string ResolveRowTarget(const UrlRuleRow& row,
                             const std::vector<UrlRuleTargetOption>& options) {
  bool known = false;
  for (const UrlRuleTargetOption& option : options) known = known || option.id == row.targetSpaceId;
  if (!row.ask) return known ? row.targetSpaceId : std::string();
  if (known && row.targetSpaceId != kKioskRuleTarget) return row.targetSpaceId;
  for (const UrlRuleTargetOption& option : options) {
    if (option.id != kKioskRuleTarget) return option.id;
  }
  return std::string();
}

UrlRuleBuildResult BuildUrlRules(std::vector<UrlRuleRow>& rows,
                                 const std::vector<UrlRuleTargetOption>& options) {
  UrlRuleBuildResult result;
  for (size_t i = 0; i < rows.size(); ++i) {
    UrlRuleRow& row = rows[i];
    row.invalid = false;
    const std::string target = ResolveRowTarget(row, options);
    const std::string folded = FoldRuleText(row.pattern);
    std::string host;
    std::string pathPrefix;
    if (!folded.empty()) ParseUrlRuleRow(row.matchType, folded, &host, &pathPrefix);
    // Without an id: the rule list gives every saved rule a new one.
    IxoUrlRule rule{target, host, pathPrefix, row.ask, ""};
    // A host of only "*" and "." would match every page; the list refuses
    // it, so the row is shown as invalid instead of silently dropped.
    if (host.empty() || target.empty() || !IsUsableUrlRule(NormalizeUrlRule(rule))) {
      row.invalid = true;
      if (!result.firstInvalid) result.firstInvalid = static_cast<int>(i);
      continue;
    }
    result.rules.push_back(std::move(rule));
  }
  if (result.firstInvalid) result.rules.clear();
  return result;
}

std::vector<UrlRuleRow> RowsFromUrlRules(const std::vector<IxoUrlRule>& rules, int* nextRowId) {
  std::vector<UrlRuleRow> rows;
  for (const IxoUrlRule& rule : rules) {
    UrlRuleRow row;
    row.id = (*nextRowId)++;
    row.matchType = MatchTypeOfRule(rule.host, rule.pathPrefix);
    row.pattern = UrlRuleDisplayText(rule.host, rule.pathPrefix);
    row.targetSpaceId = rule.spaceId;
    row.ask = rule.ask;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace ixo_client
