/*
 * Answers the four URL rule verbs by turning call arguments into router calls, and router entries
 * into JSON. Add and update check their arguments before they touch the router, so a refused call
 * leaves the rules as they were. Update and delete share one method, which resolves the caller's
 * id to an index in a fresh snapshot of the entries and then acts on that index.
 */
#include "ixo_verbs_url_rules.h"

#include <utility>
#include <vector>

#include "ixo_neighbour_services.h"
#include "ixo_rule_text.h"
#include "ixo_string_util.h"
#include "ixo_url_rule.h"
#include "ixo_verbs_spaces.h"

namespace ixo_client {
namespace {

// A host is matched as a name; a path or query belongs in the prefix.
bool HostHasPathCharacters(const std::string& host) {
  return host.find_first_of("/?#") != std::string::npos;
}

IxoVerbResult UnknownRule() { return IxoVerbResult::ErrorNamed("unknown_rule"); }

}  // namespace

void IxoUrlRuleVerbs::RegisterAll(IxoControlDispatcher& dispatcher, const IxoUrlRuleVerbs& verbs) {
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.urlRules.list",
                             [verbs](const IxoVerbContext& c) { return verbs.VerbUrlRulesList(c); });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.urlRules.add",
                             [verbs](const IxoVerbContext& c) { return verbs.VerbUrlRulesAdd(c); });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.urlRules.update", [verbs](const IxoVerbContext& c) {
    return verbs.VerbUrlRulesUpdate(c, /*remove=*/false);
  });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.urlRules.delete", [verbs](const IxoVerbContext& c) {
    return verbs.VerbUrlRulesUpdate(c, /*remove=*/true);
  });
}

IxoVerbResult IxoUrlRuleVerbs::VerbUrlRulesList(const IxoVerbContext&) const {
  base::ListValue rules;
  int position = 0;
  for (const IxoUrlRuleEntry& entry : services_->url_rule_router().RuleEntries()) {
    base::DictValue rule;
    rule.Set("id", entry.ref);
    rule.Set("spaceId", entry.rule.spaceId);
    rule.Set("host", entry.rule.host);
    // The key is present in each rule: without a prefix it holds a default-constructed value
    // instead of an empty string.
    if (entry.rule.pathPrefix.empty()) {
      rule.Set("pathPrefix", base::Value());
    } else {
      rule.Set("pathPrefix", entry.rule.pathPrefix);
    }
    rule.Set("ask", entry.rule.ask);
    // Counts entries in router order, so the first rule gets 0; the same numbering is the index
    // the update verb works with.
    rule.Set("sortOrder", position++);
    rules.Append(std::move(rule));
  }
  base::DictValue data;
  data.Set("rules", std::move(rules));
  return IxoVerbResult::Ok(std::move(data));
}

IxoVerbResult IxoUrlRuleVerbs::VerbUrlRulesAdd(const IxoVerbContext& context) const {
  const std::string target = context.args.GetString("spaceId");
  if (!spaces_->IsKnownSpaceId(target)) return IxoVerbResult::ErrorNamed("unknown_space");
  const std::string host = context.args.GetString("host");
  if (HostHasPathCharacters(host)) return IxoVerbResult::Error(IxoVerbErrorCode::kInvalidPayload);
  services_->url_rule_router().AddRule(target, ToLowerAscii(host),
                                                     context.args.GetString("pathPrefix"),
                                                     context.args.GetBool("ask", false));
  return IxoVerbResult::Ok();
}

IxoVerbResult IxoUrlRuleVerbs::VerbUrlRulesUpdate(const IxoVerbContext& context,
                                                  bool remove) const {
  const std::string* id = context.args.FindString("id");
  if (!id) return IxoVerbResult::ErrorNamed("invalid_payload");
  IxoUrlRuleRouterService& router = services_->url_rule_router();
  const std::vector<IxoUrlRuleEntry> entries = router.RuleEntries();
  int index = -1;
  for (size_t i = 0; i < entries.size(); ++i) {
    // A rule without an id of its own is skipped, or an empty id argument would match the first
    // such rule.
    if (!entries[i].rule.id.empty() && entries[i].rule.id == *id) {
      index = static_cast<int>(i);
      break;
    }
  }
  // No rule carries this id, so it is tried as a positional one, read against the list's current
  // revision. The position must also fall inside the snapshot: with three entries 2 is accepted
  // and 3 is answered as unknown_rule.
  if (index < 0) {
    const IxoUrlRuleList* list = services_->space_manager().url_rules();
    int parsed = -1;
    if (!list || !ParseUrlRulePositionalId(*id, list->revision(), &parsed) || parsed < 0 ||
        static_cast<size_t>(parsed) >= entries.size()) {
      return UnknownRule();
    }
    index = parsed;
  }
  if (remove) {
    router.RemoveRule(index);
    return IxoVerbResult::Ok();
  }

  const IxoUrlRule& current = entries[static_cast<size_t>(index)].rule;
  // Start from the current values, so a field missing from the call keeps what it had. No router
  // call is made until each given field has passed its check.
  std::string host = current.host;
  std::string prefix = current.pathPrefix;
  std::string target = current.spaceId;
  bool ask = current.ask;
  if (const std::string* given = context.args.FindString("host")) {
    if (HostHasPathCharacters(*given)) {
      return IxoVerbResult::Error(IxoVerbErrorCode::kInvalidPayload);
    }
    // An empty host is passed on; the router refuses it and the pattern stays.
    host = ToLowerAscii(*given);
  }
  // Presence decides here, so an empty prefix that is given replaces the old one.
  if (context.args.Has("pathPrefix")) prefix = context.args.GetString("pathPrefix");
  if (const std::string* given = context.args.FindString("spaceId")) {
    if (!spaces_->IsKnownSpaceId(*given)) return IxoVerbResult::ErrorNamed("unknown_space");
    target = *given;
  }
  ask = context.args.GetBool("ask", ask);
  router.UpdateRuleMatch(index, host, prefix);
  router.SetRuleTarget(index, target, ask);
  return IxoVerbResult::Ok();
}

}  // namespace ixo_client
