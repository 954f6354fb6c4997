/*
 * Turns control requests for tab groups and split views into calls on the engine framework, and
 * turns the results into JSON answers. One shared TabGroupVerbs object serves the handlers; the
 * registration loops bind an operation name to each, and the family's method branches on that
 * name. Changes go straight to the framework, while the token and split listings, as well as the
 * pane count that split updates are checked against, come from the window cache. An operation that
 * returns only a bool from the engine is answered without details of what failed.
 */
#include "ixo_verbs_tab_groups.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ixo_coordinator_context.h"
#include "ixo_engine_window_cache.h"
#include "ixo_framework.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_verb_registry.h"

namespace ixo_client {
namespace {

using ixo_framework::IxoFramework;

std::string TextOf(const char* text) { return text ? std::string(text) : std::string(); }

// The number is an index into the table, 0 for grey up to 8 for orange. Anything above, such as 9,
// reads as grey, so the lookup stays within the nine names.
const char* ColorName(uint8_t color) {
  static const char* const kNames[] = {"grey", "blue",   "red",  "yellow", "green",
                                       "pink", "purple", "cyan", "orange"};
  return color <= 8 ? kNames[color] : "grey";
}

// A failure that RunVerb completes with the target's error, else invalid_payload.
IxoVerbResult Fails() { return IxoVerbResult::Make(false); }
IxoVerbResult Answer(bool ok) { return IxoVerbResult::Make(ok); }

// The engine window of the tabGroups and splitView families, or the refusal.
bool EngineWindowOf(const IxoVerbContext& context, IxoFramework* framework, int64_t* window,
                    IxoVerbResult* refusal) {
  *window = context.target.browserId;
  // A target that resolved without error but has no positive id, or a missing framework, is
  // refused as space_not_open; a target error is passed on under its own name. `refusal` is
  // written only when the result is false.
  if (context.target.error.empty() && *window > 0 && framework) return true;
  *refusal = IxoVerbResult::ErrorNamed(context.target.error.empty() ? "space_not_open"
                                                                    : context.target.error);
  return false;
}

// Keeps nothing between calls except the context reference. The framework pointer is read from the
// context on each call, so it may still be null when the verbs are registered; the methods check
// it before use.
class TabGroupVerbs {
 public:
  explicit TabGroupVerbs(IxoCoordinatorContext& context) : context_(context) {}

  // The payload must carry a nonzero windowId, yet the engine is asked about the resolved target's
  // browserId, not about the payload number itself.
  IxoVerbResult GroupsList(const IxoVerbContext& context) {
    if (!context.target.error.empty()) return IxoVerbResult::ErrorNamed(context.target.error);
    IxoFramework* framework = context_.framework;
    if (context.args.GetInt64("windowId", 0) == 0 || !framework) return Fails();
    base::DictValue answer;
    const std::string text = TextOf(framework->ListTabGroupsJson(context.target.browserId));
    // Engine text that is null, empty or not JSON leaves "groups" out of an answer that still
    // succeeds, so a caller has to allow for the missing key.
    if (std::optional<base::Value> groups = ParseJson(text, 0, kJsonDepthLimit)) {
      answer.Set("groups", std::move(*groups));
    }
    return IxoVerbResult::Ok(std::move(answer));
  }

  // Handles the family that addresses a group by groupId. A missing window, framework or group id
  // fails before any engine call. Absent arguments have defaults: an empty title or color, and
  // collapsed as false, so a collapse request without the flag expands the group.
  IxoVerbResult GroupsOp(const IxoVerbContext& context, const std::string& op) {
    IxoFramework* framework = context_.framework;
    const std::string group = context.args.GetString("groupId");
    if (context.args.GetInt64("windowId", 0) == 0 || !framework || group.empty()) return Fails();
    const int64_t window = context.target.browserId;
    if (op == "rename") {
      return Answer(framework->SetTabGroupTitle(window, group.c_str(),
                                                context.args.GetString("title").c_str()));
    }
    if (op == "color") {
      return Answer(framework->SetTabGroupColor(window, group.c_str(),
                                                context.args.GetString("color").c_str()));
    }
    if (op == "collapse") {
      return Answer(framework->SetTabGroupCollapsed(window, group.c_str(),
                                                    context.args.GetBool("collapsed", false)));
    }
    if (op == "ungroup") return Answer(framework->UngroupTabGroup(window, group.c_str()));
    // "close" is the one registered name left at this point. A name added to the registration loop
    // without a branch of its own above would close the group.
    return Answer(framework->CloseTabGroup(window, group.c_str()));
  }

  IxoVerbResult TabGroupsOp(const IxoVerbContext& context, const std::string& op) {
    IxoFramework* framework = context_.framework;
    int64_t window = 0;
    IxoVerbResult refusal;
    if (!EngineWindowOf(context, framework, &window, &refusal)) return refusal;
    const std::string token = context.args.GetString("token");
    // An absent tabIds, or a list that cannot be written as JSON, reaches the engine as an empty
    // list rather than as empty text.
    std::string tab_ids = "[]";
    if (const base::ListValue* list = context.args.FindList("tabIds")) {
      tab_ids = WriteJsonToString(*list, kJsonDepthLimit).value_or("[]");
    }
    if (op == "list") return IxoVerbResult::Ok(GroupListOf(window));
    if (op == "create") {
      const std::string made = TextOf(framework->CreateTabGroup(window, tab_ids.c_str()));
      if (made.empty()) return IxoVerbResult::ErrorNamed("create_failed");
      // The group must exist before it can be named or colored, since both calls need its token.
      // Their results are dropped: once the group is made, the caller gets its token even if the
      // title or color was not accepted.
      if (const std::string* title = context.args.FindString("title")) {
        (void)framework->SetTabGroupTitle(window, made.c_str(), title->c_str());
      }
      if (const std::string* color = context.args.FindString("color")) {
        (void)framework->SetTabGroupColor(window, made.c_str(), color->c_str());
      }
      base::DictValue answer;
      answer.Set("token", made);
      return IxoVerbResult::Ok(std::move(answer));
    }
    if (op == "update") {
      // Only the fields present in the payload are applied, and a failure of one does not stop the
      // next. The answer is true when each applied field succeeded, and also when the payload
      // names none.
      bool ok = true;
      if (const std::string* title = context.args.FindString("title")) {
        ok = framework->SetTabGroupTitle(window, token.c_str(), title->c_str());
      }
      if (const std::string* color = context.args.FindString("color")) {
        // The engine call stands to the left of `&& ok` so that it runs even after a failed title;
        // the other order would skip the color.
        ok = framework->SetTabGroupColor(window, token.c_str(), color->c_str()) && ok;
      }
      if (std::optional<bool> collapsed = context.args.GetOptionalBool("collapsed")) {
        if (!framework->SetTabGroupCollapsed(window, token.c_str(), *collapsed)) ok = false;
      }
      return Answer(ok);
    }
    if (op == "addTabs") {
      return Answer(framework->AddTabsToGroup(window, token.c_str(), tab_ids.c_str()));
    }
    // Tabs are taken out by their ids alone, so this operation does not use the token.
    if (op == "removeTabs") return Answer(framework->RemoveTabsFromGroup(window, tab_ids.c_str()));
    if (op == "ungroup") return Answer(framework->UngroupTabGroup(window, token.c_str()));
    return Answer(framework->CloseTabGroup(window, token.c_str()));
  }

  IxoVerbResult SplitViewOp(const IxoVerbContext& context, const std::string& op) {
    IxoFramework* framework = context_.framework;
    int64_t window = 0;
    IxoVerbResult refusal;
    if (!EngineWindowOf(context, framework, &window, &refusal)) return refusal;
    if (op == "list") return IxoVerbResult::Ok(SplitListOf(window));
    if (op == "create") return CreateSplit(context, *framework, window);
    // Read only here because "list" and "create" have returned by now and need no existing split.
    const std::string split = context.args.GetString("splitId");
    if (op == "swap") return Answer(framework->SwapSplit(window, split.c_str()));
    if (op == "update") return UpdateSplit(context, *framework, window, split);
    // Reached for "remove", the last registered name; any name without its own branch would remove
    // the split.
    return Answer(framework->RemoveSplit(window, split.c_str()));
  }

 private:
  // Builds the list from the cached snapshot without asking the engine. A window absent from the
  // cache gives an empty list, the same answer as a window without groups.
  base::DictValue GroupListOf(int64_t window) {
    base::ListValue groups;
    if (const ixo_framework::WindowSnapshot* cached = context_.window_cache.Find(window)) {
      for (const ixo_framework::WindowSnapshotGroup& group : cached->groups) {
        base::DictValue entry;
        entry.Set("token", group.group_token);
        entry.Set("title", group.title);
        entry.Set("color", ColorName(group.color));
        entry.Set("collapsed", group.collapsed);
        base::ListValue tabs;
        for (const ixo_framework::WindowSnapshotTab& tab : cached->tabs) {
          // Tabs carry their group's token, so membership is found by scanning the window's tabs
          // for each group. Tabs 1, 2 and 3 with tokens A, B and A give group A the ids 1 and 3,
          // in snapshot order.
          if (tab.group_token == group.group_token) tabs.Append(static_cast<int>(tab.tab_id));
        }
        entry.Set("tabIds", std::move(tabs));
        groups.Append(std::move(entry));
      }
    }
    base::DictValue answer;
    answer.Set("groups", std::move(groups));
    return answer;
  }

  base::DictValue SplitListOf(int64_t window) {
    base::ListValue splits;
    if (const ixo_framework::WindowSnapshot* cached = context_.window_cache.Find(window)) {
      for (const ixo_framework::WindowSnapshotSplit& split : cached->splits) {
        base::DictValue entry;
        entry.Set("splitId", split.split_id);
        // Layout 1 is horizontal; every other value is reported as vertical.
        entry.Set("layout", split.layout == 1 ? "horizontal" : "vertical");
        entry.Set("ratio", split.ratio);
        entry.Set("primaryTabId", static_cast<int>(split.primary_tab));
        entry.Set("secondaryTabId", static_cast<int>(split.secondary_tab));
        entry.Set("paneCount", static_cast<int>(split.pane_tabs.size()));
        base::ListValue tabs;
        for (int32_t tab : split.pane_tabs) tabs.Append(static_cast<int>(tab));
        entry.Set("tabIds", std::move(tabs));
        base::ListValue fractions;
        for (double fraction : split.fractions) fractions.Append(fraction);
        entry.Set("fractions", std::move(fractions));
        splits.Append(std::move(entry));
      }
    }
    base::DictValue answer;
    answer.Set("splits", std::move(splits));
    return answer;
  }

  // The engine creates a split from two tabs, so a larger one grows step by step: tabIds 5, 7, 9
  // creates a split of 5 and 7, then adds 9 with the same layout. Without tabIds the pair comes
  // from primaryTabId and secondaryTabId.
  IxoVerbResult CreateSplit(const IxoVerbContext& context, IxoFramework& framework,
                            int64_t window) {
    std::vector<int32_t> ids;
    if (const base::ListValue* list = context.args.FindList("tabIds")) {
      std::set<int32_t> seen;
      for (const base::Value& element : *list) {
        // The kind is tested first, so GetInt runs on integers only. `insert` reports false for an
        // id already seen, which refuses a list such as 4, 4 before the engine is touched.
        if (element.kind() != base::Value::Kind::kInt || !seen.insert(element.GetInt()).second) {
          return IxoVerbResult::ErrorNamed("invalid_payload");
        }
        ids.push_back(element.GetInt());
      }
      // The lower bound also guarantees that ids[0] and ids[1] exist below; the pair form fills
      // both by construction.
      if (ids.size() < 2 || ids.size() > 4) return IxoVerbResult::ErrorNamed("invalid_payload");
    } else {
      ids = {context.args.GetInt("primaryTabId", -1), context.args.GetInt("secondaryTabId", -1)};
    }
    const std::string layout = context.args.GetString("layout");
    // TextOf copies the id, so the engine calls that follow do not depend on the returned pointer
    // staying valid. A null or empty id means no split was made.
    const std::string split = TextOf(framework.CreateSplit(window, ids[0], ids[1], layout.c_str()));
    if (split.empty()) return IxoVerbResult::ErrorNamed("create_failed");
    // Starts at the third tab, so a pair skips the loop. If a later tab cannot join, the partly
    // built split is removed, and the caller gets create_failed instead of a split with fewer
    // panes than requested.
    for (size_t i = 2; i < ids.size(); ++i) {
      if (!framework.AddTabToSplitWithLayout(window, split.c_str(), ids[i], layout.c_str())) {
        (void)framework.RemoveSplit(window, split.c_str());
        return IxoVerbResult::ErrorNamed("create_failed");
      }
    }
    base::DictValue answer;
    answer.Set("splitId", split);
    return IxoVerbResult::Ok(std::move(answer));
  }

  IxoVerbResult UpdateSplit(const IxoVerbContext& context, IxoFramework& framework,
                            int64_t window, const std::string& split) {
    const ixo_framework::WindowSnapshotSplit* cached =
        context_.window_cache.FindSplit(window, split);
    // A split the cache does not know counts as zero panes: fractions sent for it are refused as a
    // mismatch, while a ratio or layout change passes on to the engine.
    const size_t panes = cached ? cached->pane_tabs.size() : 0;
    const std::string layout = context.args.GetString("layout");
    if (const base::ListValue* list = context.args.FindList("fractions")) {
      std::vector<double> fractions;
      for (const base::Value& element : *list) {
        std::optional<double> number = element.GetIfDouble();
        if (!number) return IxoVerbResult::ErrorNamed("invalid_payload");
        fractions.push_back(*number);
      }
      // There must be one fraction for each cached pane, so a three-pane split takes exactly
      // three. The engine receives a bare pointer and a count, and this check makes `panes` the
      // true length of the array.
      if (fractions.size() != panes) return IxoVerbResult::ErrorNamed("fraction_count_mismatch");
      bool ok = framework.SetSplitFractions(window, split.c_str(), fractions.data(),
                                            static_cast<int32_t>(panes));
      // The layout follows only if the fractions were accepted and a layout was named. The ratio
      // passed is -1.0, the same value used below when the payload has no ratio; a ratio sent
      // along with fractions is not read.
      if (ok && !layout.empty()) ok = framework.UpdateSplit(window, split.c_str(), layout.c_str(), -1.0);
      return Answer(ok);
    }
    // One ratio can divide only two panes. With three or four the caller has to send fractions,
    // which the branch above has already handled.
    if (panes > 2 && context.args.Has("ratio")) {
      return IxoVerbResult::ErrorNamed("ratio_requires_pair");
    }
    return Answer(framework.UpdateSplit(window, split.c_str(), layout.c_str(),
                                        context.args.GetDouble("ratio", -1.0)));
  }

  IxoCoordinatorContext& context_;
};

}  // namespace

void RegisterTabGroupVerbs(IxoControlDispatcher& dispatcher, IxoCoordinatorContext& context) {
  // Lives as long as the process's dispatchers: the handlers share it.
  auto verbs = std::make_shared<TabGroupVerbs>(context);
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.groups.list",
                             [verbs](const IxoVerbContext& c) { return verbs->GroupsList(c); });
  // `op` points to a string literal, which lives as long as the program, so the handlers can keep
  // the bare pointer after the loop ends.
  for (const char* op : {"rename", "color", "collapse", "ungroup", "close"}) {
    (void)RegisterRegistryVerb(dispatcher, std::string("agentSpace.groups.") + op,
                               [verbs, op](const IxoVerbContext& c) {
                                 return verbs->GroupsOp(c, op);
                               });
  }
  // "ungroup" and "close" exist in this family and the one above, but here the group is named by
  // `token` rather than `groupId`.
  for (const char* op : {"list", "create", "update", "addTabs", "removeTabs", "ungroup", "close"}) {
    (void)RegisterRegistryVerb(dispatcher, std::string("agentSpace.tabGroups.") + op,
                               [verbs, op](const IxoVerbContext& c) {
                                 return verbs->TabGroupsOp(c, op);
                               });
  }
  for (const char* op : {"list", "create", "update", "swap", "remove"}) {
    (void)RegisterRegistryVerb(dispatcher, std::string("agentSpace.splitView.") + op,
                               [verbs, op](const IxoVerbContext& c) {
                                 return verbs->SplitViewOp(c, op);
                               });
  }
}

}  // namespace ixo_client
