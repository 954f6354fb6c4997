// Where tabs go when they open or arrive in a shell window, and which tabs
// opened from links join a group with their opener. The decisions are pure
// functions of the engine's window snapshot; the callers carry them out
// through the framework. UI thread for the stateful parts.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "ixo_framework.h"

namespace ixo_client {

// The two tab preferences a shell window reads.
class ShellTabPreferences {
 public:
  virtual bool NewTabsAtTop() = 0;
  virtual bool GroupTabsOpenedFromLinks() = 0;

 protected:
  ~ShellTabPreferences() = default;
};

// Bound: tied to a pinned tile or bookmark. Surface: shown as a side surface.
bool IsBoundTab(const ixo_framework::WindowSnapshotTab& tab);
bool IsSurfaceTab(const ixo_framework::WindowSnapshotTab& tab);
bool IsNormalTab(const ixo_framework::WindowSnapshotTab& tab);

// The engine request that places a tab: before (Op109) or after (Op110)
// the anchor.
struct TabPlacement {
  ixo_framework::TabId tab = 0;
  ixo_framework::TabId anchor = 0;
  bool before = false;
};

// An arriving tab goes before the first or after the last normal tab (never
// its own split's panes); nothing without such a tab.
std::optional<TabPlacement> PlanArrivingTab(const ixo_framework::WindowSnapshot& snapshot,
                                            ixo_framework::TabId tab, bool newTabsAtTop);

// A new tab at index `index` moves before the first normal tab (Op147) when
// it is itself normal and not first already.
std::optional<TabPlacement> PlanNewTabAtTop(const ixo_framework::WindowSnapshot& snapshot,
                                            int index);

// What grouping a tab opened from a link asks of the engine.
struct LinkGroupPlan {
  // Empty groupId: create a group of `tabList` titled `title`; otherwise add
  // `tabList` to that group.
  std::string groupId;
  std::string tabList;  // "[1,2,3]"
  std::string title;
  // Bound openers keep their group in the link-group memory.
  bool rememberForOpener = false;
};

// Groups a tab opened from a link with its opener. `linkGroups` maps bound
// openers to the group their links went to; entries whose opener or group
// left the snapshot are dropped here.
class IxoLinkGrouper {
 public:
  std::optional<LinkGroupPlan> Plan(const ixo_framework::WindowSnapshot& snapshot,
                                    ixo_framework::TabId newTab, ixo_framework::TabId opener,
                                    const std::string& groupName);
  // Records the group the engine created for a bound opener.
  void Remember(ixo_framework::TabId opener, const std::string& groupId);
  // Runs a plan against the engine; the created (or joined) group id, empty on failure.
  std::string Apply(ixo_framework::IxoFramework* framework, ixo_framework::WindowId window,
                    ixo_framework::TabId opener, const LinkGroupPlan& plan);

  const std::map<ixo_framework::TabId, std::string>& link_groups() const { return linkGroups_; }

 private:
  std::map<ixo_framework::TabId, std::string> linkGroups_;
};

}  // namespace ixo_client
