/*
 * Works out from a window snapshot where a tab should go and which group a tab opened from a link
 * should join. The two placement planners only name a tab and its anchor; the caller makes the
 * move. Grouping takes two steps: Plan reads the snapshot, then Apply sends the request to the
 * engine. The one state kept between calls is the grouper's map from bound openers to groups,
 * through which a second link from the same bound tab joins the group made for the first.
 */
#include "ixo_shell_tab_placement.h"

#include <algorithm>

#include "ixo_sidebar_snapshot_tabs.h"
#include "ixo_url_display.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowSnapshot;
using ixo_framework::WindowSnapshotTab;

// Ids 4 and 7 give "[4,7]", and no ids give "[]".
std::string TabList(const std::vector<TabId>& ids) {
  std::string list = "[";
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) list += ",";
    list += std::to_string(ids[i]);
  }
  return list + "]";
}

}  // namespace

bool IsBoundTab(const WindowSnapshotTab& tab) { return !tab.tag.empty(); }
bool IsSurfaceTab(const WindowSnapshotTab& tab) { return tab.reader_surface; }
// A tab in a group or a split still counts as normal; code that needs a loose tab must test
// group_token and split_id as well.
bool IsNormalTab(const WindowSnapshotTab& tab) { return !IsBoundTab(tab) && !IsSurfaceTab(tab); }

// With a bound tab 3, normal tabs 5 and 8 and the arriving tab 9, the result is before 5 at the
// top and otherwise after 8. A tab not yet in the snapshot is placed too, only without a split to
// skip.
std::optional<TabPlacement> PlanArrivingTab(const WindowSnapshot& snapshot, TabId tab,
                                            bool newTabsAtTop) {
  const WindowSnapshotTab* self = FindSnapshotTab(snapshot, tab);
  const std::string split = self ? self->split_id : std::string();
  const WindowSnapshotTab* first = nullptr;
  const WindowSnapshotTab* last = nullptr;
  for (const auto& candidate : snapshot.tabs) {
    if (candidate.tab_id == tab || !IsNormalTab(candidate)) continue;
    if (!split.empty() && candidate.split_id == split) continue;
    if (!first) first = &candidate;
    last = &candidate;
  }
  // `first` and `last` are set together, so this one test also covers the use of `last` below.
  if (!first) return std::nullopt;
  if (newTabsAtTop) return TabPlacement{tab, first->tab_id, true};
  return TabPlacement{tab, last->tab_id, false};
}

std::optional<TabPlacement> PlanNewTabAtTop(const WindowSnapshot& snapshot, int index) {
  if (index < 0) return std::nullopt;
  const WindowSnapshotTab* self = nullptr;
  for (const auto& tab : snapshot.tabs) {
    if (tab.index == index) self = &tab;
  }
  if (!self || IsBoundTab(*self) || !self->group_token.empty() || !self->split_id.empty()) {
    return std::nullopt;
  }
  // Walks in snapshot order, and meeting the tab itself first means no normal tab stands before
  // it. With bound 2, normal 6 and new 9 the tab goes before 6; in the order 2, 9, 6 it stays.
  for (const auto& tab : snapshot.tabs) {
    if (&tab == self) return std::nullopt;
    if (IsNormalTab(tab)) return TabPlacement{self->tab_id, tab.tab_id, true};
  }
  return std::nullopt;
}

std::optional<LinkGroupPlan> IxoLinkGrouper::Plan(const WindowSnapshot& snapshot, TabId newTab,
                                                  TabId opener, const std::string& groupName) {
  // A tab given as its own opener counts as having none, so it gets no plan.
  const WindowSnapshotTab* from = opener != newTab ? FindSnapshotTab(snapshot, opener) : nullptr;
  const WindowSnapshotTab* tab = FindSnapshotTab(snapshot, newTab);
  if (!from || !tab || !IsNormalTab(*tab) || !tab->group_token.empty() ||
      !tab->split_id.empty() || IsSurfaceTab(*from)) {
    return std::nullopt;
  }
  LinkGroupPlan plan;
  plan.title = groupName;
  if (plan.title.empty()) plan.title = from->title;
  if (plan.title.empty()) plan.title = HostForGroupName(from->url);
  // A bound opener stays out of the group, so the list holds the new tab alone. Stale entries are
  // dropped before the lookup; otherwise a link could be sent to a group that no longer exists.
  if (IsBoundTab(*from)) {
    for (auto it = linkGroups_.begin(); it != linkGroups_.end();) {
      const bool group_present =
          std::any_of(snapshot.groups.begin(), snapshot.groups.end(),
                      [&](const auto& g) { return g.group_token == it->second; });
      if (!FindSnapshotTab(snapshot, it->first) || !group_present) {
        it = linkGroups_.erase(it);
      } else {
        ++it;
      }
    }
    plan.tabList = TabList({newTab});
    auto known = linkGroups_.find(opener);
    if (known != linkGroups_.end()) {
      plan.groupId = known->second;
    } else {
      plan.rememberForOpener = true;
    }
    return plan;
  }
  if (!from->group_token.empty()) return std::nullopt;
  std::vector<TabId> ids;
  // A split opener brings all its panes along: panes 4 and 5 with new tab 11 give "[4,5,11]". If
  // the snapshot doesn't list the split, the opener goes alone.
  const bool split_known =
      !from->split_id.empty() &&
      std::any_of(snapshot.splits.begin(), snapshot.splits.end(),
                  [&](const auto& s) { return s.split_id == from->split_id; });
  if (split_known) {
    for (const auto& split : snapshot.splits) {
      if (split.split_id != from->split_id) continue;
      if (!split.pane_tabs.empty()) {
        ids.insert(ids.end(), split.pane_tabs.begin(), split.pane_tabs.end());
      } else {
        if (split.primary_tab > 0) ids.push_back(split.primary_tab);
        if (split.secondary_tab > 0) ids.push_back(split.secondary_tab);
      }
    }
  } else {
    ids.push_back(opener);
  }
  ids.push_back(newTab);
  plan.tabList = TabList(ids);
  return plan;
}

void IxoLinkGrouper::Remember(TabId opener, const std::string& groupId) {
  if (!groupId.empty()) linkGroups_[opener] = groupId;
}

// Only a newly created group gets the title; one that is joined keeps its own.
std::string IxoLinkGrouper::Apply(ixo_framework::IxoFramework* framework,
                                  ixo_framework::WindowId window, TabId opener,
                                  const LinkGroupPlan& plan) {
  if (!framework) return {};
  if (!plan.groupId.empty()) {
    return framework->AddTabsToGroup(window, plan.groupId.c_str(), plan.tabList.c_str())
               ? plan.groupId
               : std::string();
  }
  const char* created = framework->CreateTabGroup(window, plan.tabList.c_str());
  // Copied at once, so the calls below don't depend on how long the returned pointer stays valid.
  std::string id = created ? created : "";
  if (id.empty()) return {};
  if (!plan.title.empty()) framework->SetTabGroupTitle(window, id.c_str(), plan.title.c_str());
  if (plan.rememberForOpener) Remember(opener, id);
  return id;
}

}  // namespace ixo_client
