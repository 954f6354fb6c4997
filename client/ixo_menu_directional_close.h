// Closing the tabs on one side of a tab, split or group, in the engine's tab
// order of a cached window snapshot: the flags that show and enable the item
// pair, the pair itself, and the tabs each side would close. Pure functions;
// tabs bound to sidebar items, side-surface tabs and their splits stay open.
#pragma once

#include <set>
#include <vector>

#include "ixo_framework.h"
#include "ixo_menu_model.h"

namespace ixo_client {

struct DirectionalCloseFlags {
  bool show = false;
  bool horizontal = false;
  bool hasBefore = false;
  bool hasAfter = false;
};

// Tabs not bound to a sidebar item, hosting no side surface and sharing no
// split with such a tab.
std::set<int> ClosableTabIds(const std::vector<ixo_framework::WindowSnapshotTab>& tabs);
// The ids plus every tab sharing a split with one of them.
std::set<int> ExpandToWholeSplits(const std::vector<ixo_framework::WindowSnapshotTab>& tabs,
                                  const std::set<int>& ids);
// Closable tabs outside the kept set and its splits, in tab order; empty
// when nothing is kept.
std::vector<int32_t> OtherTabIds(const std::vector<ixo_framework::WindowSnapshotTab>& tabs,
                                 const std::set<int32_t>& kept);
std::vector<int> TabsBesideSelection(const std::vector<ixo_framework::WindowSnapshotTab>& tabs,
                                     const std::set<int>& reference, bool after);

// `snapshot` may be null (nothing enabled); `show` is the preference.
DirectionalCloseFlags ComputeDirectionalCloseFlags(const ixo_framework::WindowSnapshot* snapshot,
                                                   const std::set<int>& reference, bool show,
                                                   bool horizontal, bool agentDriven);

void AppendDirectionalCloseItems(const DirectionalCloseFlags& flags, const char* idBefore,
                                 const char* idAfter, const char* keyBefore, const char* keyAfter,
                                 std::vector<IxoMenuItem>* items);

}  // namespace ixo_client
