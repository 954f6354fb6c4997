/*
 * Normalises and vets URL rules and edits the ordered list that holds them. Text arriving through
 * add, update and replace is folded first and judged afterwards, because the host checks expect
 * folded text; Load stores its rules unchecked. Edits address a rule by its index and advance the
 * revision when they succeed. Entries passes that revision and the index on to name a rule without
 * an id, so such a reference belongs to one state of the list.
 */
#include "ixo_url_rule.h"

#include <utility>

#include "ixo_local_store.h"
#include "ixo_rule_text.h"
#include "ixo_url_rule_host.h"

namespace ixo_client {

IxoUrlRule NormalizeUrlRule(const IxoUrlRule& rule) {
  IxoUrlRule out;
  out.spaceId = rule.spaceId;
  out.host = FoldRuleText(rule.host);
  out.pathPrefix = NormalizeRulePathText(rule.pathPrefix);
  out.ask = rule.ask;
  out.id = rule.id;
  return out;
}

bool IsUsableRuleHost(std::string_view host) {
  return !host.empty() && !IsWildcardOnlyRuleHost(host) &&
         (IsAppRuleHost(host) || UrlRuleHostFitsDns(host));
}

bool IsUsableUrlRule(const IxoUrlRule& rule) {
  return !rule.spaceId.empty() && IsUsableRuleHost(rule.host);
}

void IxoUrlRuleList::Load(std::vector<IxoUrlRule> rules) {
  rules_ = std::move(rules);
  revision_ = 1;
}

bool IxoUrlRuleList::AddUrlRule(const std::string& space_id, const std::string& host,
                                const std::string& path_prefix, bool ask) {
  IxoUrlRule rule = NormalizeUrlRule({space_id, host, path_prefix, ask, std::string()});
  if (!IsUsableUrlRule(rule)) return false;
  rule.id = NewUuidString();
  rules_.push_back(std::move(rule));
  ++revision_;
  return true;
}

bool IxoUrlRuleList::UpdateUrlRuleMatch(int index, const std::string& host,
                                        const std::string& path_prefix) {
  const std::string folded = FoldRuleText(host);
  // Both checks stand before the first write, so a refused edit leaves the rule and the revision
  // as they were.
  if (!InRange(index) || !IsUsableRuleHost(folded)) return false;
  IxoUrlRule& rule = rules_[static_cast<size_t>(index)];
  rule.host = folded;
  rule.pathPrefix = NormalizeRulePathText(path_prefix);
  ++revision_;
  return true;
}

bool IxoUrlRuleList::ReplaceUrlRules(const std::vector<IxoUrlRule>& rules) {
  std::vector<IxoUrlRule> result;
  result.reserve(rules.size());
  for (const IxoUrlRule& given : rules) {
    // An unusable rule is dropped without failing the call, so input with no usable rule empties a
    // filled list.
    IxoUrlRule rule = NormalizeUrlRule(given);
    if (IsUsableUrlRule(rule)) result.push_back(std::move(rule));
  }
  // Compared before new ids are handed out: a rule stored and given without an id still counts as
  // equal here, while a fresh UUID would make every such list look changed.
  if (result == rules_) return false;
  for (IxoUrlRule& rule : result) {
    if (rule.id.empty()) rule.id = NewUuidString();
  }
  rules_ = std::move(result);
  ++revision_;
  return true;
}

void IxoUrlRuleList::NameUnnamedRules() {
  for (IxoUrlRule& rule : rules_) {
    // From here on Entries answers this id in place of the positional reference.
    if (rule.id.empty()) rule.id = NewUuidString();
  }
}

bool IxoUrlRuleList::SetRuleTarget(int index, const std::string& space_id, bool ask) {
  if (!InRange(index) || space_id.empty()) return false;
  IxoUrlRule& rule = rules_[static_cast<size_t>(index)];
  rule.spaceId = space_id;
  rule.ask = ask;
  ++revision_;
  return true;
}

bool IxoUrlRuleList::RemoveRule(int index) {
  if (!InRange(index)) return false;
  // Later rules move down by one: after removing index 1 of three, the former index 2 is index 1.
  rules_.erase(rules_.begin() + index);
  ++revision_;
  return true;
}

void IxoUrlRuleList::RemoveRulesOfSpace(const std::string& space_id) {
  std::erase_if(rules_, [&](const IxoUrlRule& rule) { return rule.spaceId == space_id; });
  ++revision_;
}

std::vector<IxoUrlRuleEntry> IxoUrlRuleList::Entries() const {
  std::vector<IxoUrlRuleEntry> entries;
  entries.reserve(rules_.size());
  for (size_t i = 0; i < rules_.size(); ++i) {
    const IxoUrlRule& rule = rules_[i];
    entries.push_back({rule.id.empty() ? UrlRulePositionalId(revision_, static_cast<unsigned>(i))
                                       : rule.id,
                       rule});
  }
  return entries;
}

}  // namespace ixo_client
