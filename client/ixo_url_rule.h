// URL rules: the record that sends navigations of a host (and optionally a
// path prefix) to a Space, the incognito target or the kiosk target, and the
// ordered rule list with its revision. The Space manager owns the one list;
// the router edits it through these operations. UI thread; the list
// operations answer whether the list changed and never fail otherwise.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ixo_client {

// The two targets that are not Spaces.
inline constexpr char kIncognitoRuleTarget[] = "space.incognito";
inline constexpr char kKioskRuleTarget[] = "__ixo_kiosk__";

struct IxoUrlRule {
  std::string spaceId;
  // After FoldRuleText; "*.", "*...*" and "app:" forms as the editor writes them.
  std::string host;
  // After NormalizeRulePathText; "" for none.
  std::string pathPrefix;
  bool ask = false;
  // Upper-case UUID; "" for a rule that arrived without one.
  std::string id;

  bool operator==(const IxoUrlRule&) const = default;
};

// A rule with the text that names it: its id, else its positional reference.
struct IxoUrlRuleEntry {
  std::string ref;
  IxoUrlRule rule;
};

// Host folded, path normalised; the other fields copied.
IxoUrlRule NormalizeUrlRule(const IxoUrlRule& rule);

// True for a folded host a rule may hold: not empty, not only "*" and label
// separators, and (unless an application rule) within DNS limits.
bool IsUsableRuleHost(std::string_view host);
// True when a normalised rule may stand in the list: a target and a usable host.
bool IsUsableUrlRule(const IxoUrlRule& rule);

class IxoUrlRuleList {
 public:
  IxoUrlRuleList() = default;
  IxoUrlRuleList(const IxoUrlRuleList&) = delete;
  IxoUrlRuleList& operator=(const IxoUrlRuleList&) = delete;

  const std::vector<IxoUrlRule>& rules() const { return rules_; }
  int revision() const { return revision_; }

  // As loaded from the store, kept as given; the revision restarts at 1.
  void Load(std::vector<IxoUrlRule> rules);

  // Appends the normalised rule with a new id.
  bool AddUrlRule(const std::string& space_id, const std::string& host,
                  const std::string& path_prefix, bool ask);
  // Sets host and path of the rule at the index; target, ask and id stay.
  bool UpdateUrlRuleMatch(int index, const std::string& host, const std::string& path_prefix);
  // Replaces the whole list with the normalised usable rules. Every given id
  // is kept, so a rule edited in place stays the same rule; only rules without
  // one get a new id. An equal list changes nothing, the revision included.
  bool ReplaceUrlRules(const std::vector<IxoUrlRule>& rules);
  // Gives each rule without an id a new one where it stands; nothing else
  // changes, the revision included (the save names rules loaded without one).
  void NameUnnamedRules();
  // The target is not checked against the Spaces.
  bool SetRuleTarget(int index, const std::string& space_id, bool ask);
  bool RemoveRule(int index);
  // Advances the revision also when no rule named the Space.
  void RemoveRulesOfSpace(const std::string& space_id);

  // One entry per rule in list order.
  std::vector<IxoUrlRuleEntry> Entries() const;

 private:
  bool InRange(int index) const { return index >= 0 && static_cast<size_t>(index) < rules_.size(); }

  std::vector<IxoUrlRule> rules_;
  int revision_ = 1;
};

}  // namespace ixo_client
