/*
 * Works out which tabs a "close others" or "close on one side" command may take, from a window's
 * tabs in snapshot order. Everything rests on two sets: the tabs that may be closed at all, and
 * the reference tabs widened to whole splits, so that a split is never closed in part. The menu
 * flags come from the same side computation that yields the tab lists, so an item is enabled
 * exactly when its list is not empty.
 */
#include "ixo_menu_directional_close.h"

#include "ixo_i18n.h"

namespace ixo_client {

using ixo_framework::WindowSnapshotTab;

// Two passes are needed because a held tab may come after its split partner. With tab 1 in split
// "s" and tab 2 in "s" with a tag, the first pass records "s" and the second then leaves out tab 1
// as well.
std::set<int> ClosableTabIds(const std::vector<WindowSnapshotTab>& tabs) {
  std::set<std::string> heldSplits;
  for (const WindowSnapshotTab& tab : tabs) {
    if ((!tab.tag.empty() || tab.reader_surface) && !tab.split_id.empty()) {
      heldSplits.insert(tab.split_id);
    }
  }
  std::set<int> closable;
  for (const WindowSnapshotTab& tab : tabs) {
    if (!tab.tag.empty() || tab.reader_surface) continue;
    if (!tab.split_id.empty() && heldSplits.count(tab.split_id)) continue;
    closable.insert(tab.tab_id);
  }
  return closable;
}

std::set<int> ExpandToWholeSplits(const std::vector<WindowSnapshotTab>& tabs,
                                  const std::set<int>& ids) {
  std::set<std::string> splits;
  for (const WindowSnapshotTab& tab : tabs) {
    if (ids.count(tab.tab_id) && !tab.split_id.empty()) splits.insert(tab.split_id);
  }
  // One round is enough, since a tab carries a single split id. Ids that match no tab are kept in
  // the result.
  std::set<int> expanded = ids;
  for (const WindowSnapshotTab& tab : tabs) {
    if (!tab.split_id.empty() && splits.count(tab.split_id)) expanded.insert(tab.tab_id);
  }
  return expanded;
}

std::vector<int32_t> OtherTabIds(const std::vector<WindowSnapshotTab>& tabs,
                                 const std::set<int32_t>& kept) {
  std::vector<int32_t> others;
  // Without this check an empty kept set would make every closable tab an "other" one.
  if (kept.empty()) return others;
  const std::set<int> closable = ClosableTabIds(tabs);
  const std::set<int> keptWhole =
      ExpandToWholeSplits(tabs, std::set<int>(kept.begin(), kept.end()));
  for (const WindowSnapshotTab& tab : tabs) {
    if (closable.count(tab.tab_id) && !keptWhole.count(tab.tab_id)) others.push_back(tab.tab_id);
  }
  return others;
}

std::vector<int> TabsBesideSelection(const std::vector<WindowSnapshotTab>& tabs,
                                     const std::set<int>& reference, bool after) {
  std::vector<int> beside;
  const std::set<int> closable = ClosableTabIds(tabs);
  // A single reference tab that must stay open rules out both sides.
  for (int id : reference) {
    if (!closable.count(id)) return beside;
  }
  // With tabs 10, 11, 12, 13, where 11 and 12 share a split, and reference {11}, the widened set
  // is {11, 12}, so first is 1 and last is 2: tab 10 lies before and tab 13 after.
  const std::set<int> expanded = ExpandToWholeSplits(tabs, reference);
  int first = -1;
  int last = -1;
  for (size_t i = 0; i < tabs.size(); ++i) {
    if (!expanded.count(tabs[i].tab_id)) continue;
    if (first < 0) first = static_cast<int>(i);
    last = static_cast<int>(i);
  }
  // Reached with -1 when the reference is empty or none of its tabs is in the list.
  if (first < 0) return beside;
  for (size_t i = 0; i < tabs.size(); ++i) {
    const int position = static_cast<int>(i);
    // Unselected tabs between first and last belong to neither side.
    if (after ? position <= last : position >= first) continue;
    const int id = tabs[i].tab_id;
    if (closable.count(id) && !expanded.count(id)) beside.push_back(id);
  }
  return beside;
}

DirectionalCloseFlags ComputeDirectionalCloseFlags(const ixo_framework::WindowSnapshot* snapshot,
                                                   const std::set<int>& reference, bool show,
                                                   bool horizontal, bool agentDriven) {
  DirectionalCloseFlags flags;
  flags.show = show;
  flags.horizontal = horizontal;
  // An agent-driven window still shows the pair, but with both items disabled.
  if (snapshot && show && !agentDriven) {
    flags.hasBefore = !TabsBesideSelection(snapshot->tabs, reference, false).empty();
    flags.hasAfter = !TabsBesideSelection(snapshot->tabs, reference, true).empty();
  }
  return flags;
}

void AppendDirectionalCloseItems(const DirectionalCloseFlags& flags, const char* idBefore,
                                 const char* idAfter, const char* keyBefore, const char* keyAfter,
                                 std::vector<IxoMenuItem>* items) {
  if (!flags.show) return;
  IxoMenuItem before(idBefore, I18nString(keyBefore));
  before.enabled = flags.hasBefore;
  items->push_back(std::move(before));
  IxoMenuItem after(idAfter, I18nString(keyAfter));
  after.enabled = flags.hasAfter;
  items->push_back(std::move(after));
}

}  // namespace ixo_client
