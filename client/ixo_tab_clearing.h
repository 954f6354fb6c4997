// What the tab clearing remembers of the tabs it cleared or closed for a
// window: one record per action, from which the Space undo reopens the tabs
// in their places and the tab archive keeps those really gone. Plain data,
// owned by IxoTabClearingController; UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ixo_framework.h"

namespace ixo_client {

inline constexpr size_t kMaxClearRecords = 50;
inline constexpr uint64_t kClearRestoreMs = 3000;
inline constexpr int kClearToastMs = 10000;

enum class ClearKind : uint8_t {
  kClearAll = 0,
  kCloseTabs = 1,
};

struct ClosedTab {
  ixo_framework::TabId tabId = 0;
  std::string url;
  std::string title;
  std::string groupToken;
  std::string binding;
};

struct ClearRecord {
  uint64_t id = 0;
  ClearKind kind = ClearKind::kClearAll;
  std::vector<ClosedTab> closedTabs;
  // Every tab of the window before the action, in order.
  std::vector<ixo_framework::TabId> tabOrder;
  std::vector<ixo_framework::WindowSnapshotGroup> groups;
  std::vector<ixo_framework::WindowSnapshotSplit> splits;
  // Tabs being closed that the engine still reports, and those it no longer does.
  std::set<ixo_framework::TabId> pendingTabIds;
  std::set<ixo_framework::TabId> closedTabIds;
  bool undoable = false;
  // The engine answered no to every close of the action: it will not happen.
  bool refused = false;
};

struct ClearState {
  std::vector<ClearRecord> records;  // oldest first
  bool restoring = false;
  uint64_t restoreDeadline = 0;
};

struct ArchiveLink {
  std::set<ixo_framework::TabId> archivedTabIds;
  std::vector<std::string> archiveIds;
};

// Everything the tab clearing keeps, by engine window and record.
struct TabClearing {
  std::map<ixo_framework::WindowId, ClearState> clearStates;
  uint64_t clearCounter = 0;
  // Records of a user's action that still await the engine's confirmation.
  std::set<uint64_t> confirmPending;
  std::map<uint64_t, ArchiveLink> archiveLinks;
};

// The panes of a split: its pane list, or its primary and secondary tab when
// the list has fewer than two entries.
std::vector<ixo_framework::TabId> SplitPanesOf(const ixo_framework::WindowSnapshotSplit& split);
// The stored fractions when there is one per pane (at least two), else the
// ratio and its complement.
std::vector<double> SplitFractionsOf(const ixo_framework::WindowSnapshotSplit& split);
// The record of closing `tabs` (given ids) of the window as the snapshot shows it.
ClearRecord BuildClearRecord(const ixo_framework::WindowSnapshot& snapshot,
                             const std::set<ixo_framework::TabId>& tabs);
// The three lists of the engine's restore request for the record against the
// window's current snapshot, each as JSON text: tabs, groups, splits.
struct RestoreRequestJson {
  std::string tabs;
  std::string groups;
  std::string splits;
};
RestoreRequestJson BuildRestoreRequest(const ClearRecord& record,
                                       const ixo_framework::WindowSnapshot& current);

}  // namespace ixo_client
