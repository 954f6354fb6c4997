/*
 * Turns tab closes into records that can be undone, redone and archived. ClearAllTabs and
 * CloseTabs build a record from the window's snapshot before they ask the engine to close
 * anything. A later snapshot passed to NoteClearedTabs shows which of those tabs are gone; that
 * report feeds the tab archive and, for a user's action, the Space undo. Undo takes the record
 * out, withdraws its archive entries and sends the engine a restore request, while redo closes
 * again under a new record. These steps share clearing_, and engine or archive calls may change it
 * midway, so ids and records are copied and state is looked up again after such calls.
 */
#include "ixo_tab_clearing_controller.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "ixo_coordinator_context.h"
#include "ixo_coordinator_toast_palette.h"
#include "ixo_engine_window_cache.h"
#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"
#include "ixo_neighbour_services.h"
#include "ixo_shell_table.h"
#include "ixo_space_kinds.h"
#include "ixo_space_undo.h"
#include "ixo_toast.h"

namespace ixo_client {

using ixo_framework::TabId;
using ixo_framework::WindowId;
using ixo_framework::WindowSnapshot;
using ixo_framework::WindowSnapshotTab;

namespace {

// The deadline ends a restore that no report has ended. An undo at tick 10000 sets it to 13000:
// tick 12999 still counts as restoring, tick 13000 does not, even though the flag is still set.
bool IsRestoring(const TabClearing& clearing, WindowId window, uint64_t now) {
  auto it = clearing.clearStates.find(window);
  return it != clearing.clearStates.end() && it->second.restoring &&
         now < it->second.restoreDeadline;
}

// Unbound tabs that are no reader surface, outside splits that hold one of those.
std::vector<const WindowSnapshotTab*> ClearableTabs(const WindowSnapshot& snapshot) {
  // Needs a pass of its own, because the pane that keeps a split may come after its partner in tab
  // order. With panes A (unbound) and B (bound) in one split, A is held back too, so a clear does
  // not tear the split apart.
  std::set<std::string> kept_splits;
  for (const WindowSnapshotTab& tab : snapshot.tabs) {
    if (!tab.split_id.empty() && (!tab.tag.empty() || tab.reader_surface)) {
      kept_splits.insert(tab.split_id);
    }
  }
  // The pointers lead into the snapshot's own tab list, so they are valid only while that snapshot
  // stays unchanged.
  std::vector<const WindowSnapshotTab*> out;
  for (const WindowSnapshotTab& tab : snapshot.tabs) {
    if (!tab.tag.empty() || tab.reader_surface) continue;
    if (!tab.split_id.empty() && kept_splits.count(tab.split_id)) continue;
    out.push_back(&tab);
  }
  return out;
}

// A split counts once, however many panes it has.
size_t ClearableUnits(const std::vector<const WindowSnapshotTab*>& tabs) {
  // A lone split of two panes gives 0 + 1 = 1, which CanClearTabs turns down; the same split plus
  // one loose tab gives 1 + 1 = 2 and passes.
  size_t singles = 0;
  std::set<std::string> splits;
  for (const WindowSnapshotTab* tab : tabs) {
    if (tab->split_id.empty()) {
      ++singles;
    } else {
      splits.insert(tab->split_id);
    }
  }
  return singles + splits.size();
}

// The restore request names a closed tab by its old id as text, and RestoreClosedTabs looks up the
// engine's answer under the same text. Both sides must keep using this one form.
std::string Key(TabId tab) { return std::to_string(tab); }

// A null text becomes an empty string, since building a std::wstring from a null pointer is
// undefined.
std::wstring Localized(const char* key) {
  const wchar_t* text = I18nString(key);
  return text ? std::wstring(text) : std::wstring();
}

// If writing fails, the list goes out as an empty array, so that part of the request is still
// valid JSON.
std::string ToJson(const base::ListValue& list) {
  std::string out;
  if (!WriteJson(list, &out)) out = "[]";
  return out;
}

}  // namespace

// Ids of 0 or below count as no tab, so the result can hold one pane or none. Callers that use
// std::all_of test for empty first, because it returns true on an empty list.
std::vector<TabId> SplitPanesOf(const ixo_framework::WindowSnapshotSplit& split) {
  if (split.pane_tabs.size() >= 2) return split.pane_tabs;
  std::vector<TabId> panes;
  if (split.primary_tab > 0) panes.push_back(split.primary_tab);
  if (split.secondary_tab > 0) panes.push_back(split.secondary_tab);
  return panes;
}

// A split without a usable pane list counts as two panes. With ratio 0.6 and no stored fractions
// the result is {0.6, 0.4}.
std::vector<double> SplitFractionsOf(const ixo_framework::WindowSnapshotSplit& split) {
  const size_t panes = split.pane_tabs.size() >= 2 ? split.pane_tabs.size() : 2;
  if (split.fractions.size() >= 2 && split.fractions.size() == panes) return split.fractions;
  return {split.ratio, 1.0 - split.ratio};
}

ClearRecord BuildClearRecord(const WindowSnapshot& snapshot, const std::set<TabId>& tabs) {
  ClearRecord record;
  // Every tab starts as pending; NoteClearedTabs moves it to closedTabIds once a report no longer
  // lists it.
  record.pendingTabIds = tabs;
  std::set<std::string> tokens;
  for (const WindowSnapshotTab& tab : snapshot.tabs) {
    // Comes before the filter on purpose: tabs that stay open are recorded too, as they fix the
    // places of the closed ones on restore.
    record.tabOrder.push_back(tab.tab_id);
    if (!tabs.count(tab.tab_id)) continue;
    record.closedTabs.push_back({tab.tab_id, tab.url, tab.title, tab.group_token, tab.tag});
    if (!tab.group_token.empty()) tokens.insert(tab.group_token);
  }
  for (const ixo_framework::WindowSnapshotGroup& group : snapshot.groups) {
    // One closing member is enough to keep the group's title, color and state, since the group may
    // vanish with its last tab.
    if (tokens.count(group.group_token)) record.groups.push_back(group);
  }
  for (const ixo_framework::WindowSnapshotSplit& split : snapshot.splits) {
    const std::vector<TabId> panes = SplitPanesOf(split);
    // Only a split whose panes all close is kept for rebuilding. If panes 4 and 5 share a split
    // and only 4 closes, the split is not recorded.
    if (!panes.empty() && std::all_of(panes.begin(), panes.end(),
                                      [&](TabId pane) { return tabs.count(pane) > 0; })) {
      record.splits.push_back(split);
    }
  }
  return record;
}

RestoreRequestJson BuildRestoreRequest(const ClearRecord& record, const WindowSnapshot& current) {
  std::map<TabId, const ClosedTab*> closed;
  for (const ClosedTab& tab : record.closedTabs) {
    // Tabs that are still pending are left out here. As long as the window lists them, they enter
    // the request below as open tabs and are not opened a second time.
    if (record.closedTabIds.count(tab.tabId)) closed[tab.tabId] = &tab;
  }
  std::set<TabId> present;
  std::set<std::string> live_groups;
  for (const WindowSnapshotTab& tab : current.tabs) present.insert(tab.tab_id);
  for (const ixo_framework::WindowSnapshotGroup& group : current.groups) {
    live_groups.insert(group.group_token);
  }

  base::ListValue tabs;
  // Walks the old order and mixes reopened and open tabs. With order 5, 7, 9, where 7 was closed
  // by this record and 9 has since gone some other way, the list is {tabId 5}, {key "7", url,
  // title}; 9 is dropped.
  for (TabId id : record.tabOrder) {
    base::DictValue entry;
    if (auto it = closed.find(id); it != closed.end()) {
      entry.Set("key", Key(id));
      entry.Set("url", it->second->url.empty() ? std::string("about:blank") : it->second->url);
      entry.Set("title", it->second->title);
    } else if (present.count(id)) {
      entry.Set("tabId", static_cast<int>(id));
    } else {
      continue;
    }
    tabs.Append(std::move(entry));
  }

  base::ListValue groups;
  for (const ixo_framework::WindowSnapshotGroup& group : record.groups) {
    base::ListValue keys;
    for (const auto& [id, tab] : closed) {  // ascending tab id
      if (tab->groupToken == group.group_token) keys.Append(Key(id));
    }
    // The record may hold a group whose closing tabs have not been reported gone yet; with no key
    // to put in it, the group is skipped.
    if (keys.empty()) continue;
    base::DictValue entry;
    entry.Set("keys", std::move(keys));
    // A group that still exists is named by its token. One that is gone is described by title,
    // color and collapsed state instead.
    if (live_groups.count(group.group_token)) {
      entry.Set("id", group.group_token);
    } else {
      entry.Set("title", group.title);
      entry.Set("color", TabGroupColorName(group.color));
      entry.Set("collapsed", group.collapsed);
    }
    groups.Append(std::move(entry));
  }

  base::ListValue splits;
  for (const ixo_framework::WindowSnapshotSplit& split : record.splits) {
    const std::vector<TabId> panes = SplitPanesOf(split);
    // Checked again although BuildClearRecord did so, because that test used the tabs asked to
    // close and this one uses those reported gone. A split with a pane still open is not rebuilt.
    if (panes.empty() || !std::all_of(panes.begin(), panes.end(),
                                      [&](TabId pane) { return closed.count(pane) > 0; })) {
      continue;
    }
    base::ListValue keys;
    for (TabId pane : panes) keys.Append(Key(pane));
    base::ListValue fractions;
    for (double fraction : SplitFractionsOf(split)) fractions.Append(fraction);
    base::DictValue entry;
    entry.Set("keys", std::move(keys));
    entry.Set("fractions", std::move(fractions));
    entry.Set("primaryKey", Key(split.primary_tab));
    entry.Set("secondaryKey", Key(split.secondary_tab));
    entry.Set("layout", split.layout == 1 ? "horizontal" : "vertical");
    entry.Set("ratio", split.ratio);
    splits.Append(std::move(entry));
  }
  return {ToJson(tabs), ToJson(groups), ToJson(splits)};
}

namespace {

// Records the action under a new id; earlier actions of the window that the
// engine refused are dropped. One it took but has not reported yet stays: its
// undo and archive entries come with the report.
uint64_t AppendClearRecord(TabClearing& clearing, WindowId window, ClearRecord record,
                           ClearKind kind, bool from_undo_redo) {
  record.kind = kind;
  // Incremented before use, so the first id is 1 and 0 can stand for "no record" in CloseTabs and
  // NoteClearedTabs.
  record.id = ++clearing.clearCounter;
  record.undoable = from_undo_redo;
  // A redo already has its undo entry, so its record stays out of confirmPending. PushClearUndo
  // then adds no second entry, and no toast appears.
  if (!from_undo_redo) clearing.confirmPending.insert(record.id);
  ClearState& state = clearing.clearStates[window];
  std::erase_if(state.records, [&](const ClearRecord& r) {
    if (r.undoable || !r.refused) return false;
    clearing.confirmPending.erase(r.id);
    return true;
  });
  state.records.push_back(std::move(record));
  // The 51st record pushes out the oldest. An undo entry that still names the dropped record finds
  // nothing, and UndoClearRecord returns false.
  if (state.records.size() > kMaxClearRecords) state.records.erase(state.records.begin());
  return state.records.back().id;
}

// True when an earlier action of the window that the engine has not reported
// yet closes the tab: the tab belongs to that action's record alone.
bool ClosingAlready(const TabClearing& clearing, WindowId window, TabId tab) {
  auto it = clearing.clearStates.find(window);
  if (it == clearing.clearStates.end()) return false;
  for (const ClearRecord& record : it->second.records) {
    // A refused record does not claim its tabs: they stay open and may be closed under a new
    // record.
    if (!record.refused && record.pendingTabIds.count(tab)) return true;
  }
  return false;
}

}  // namespace

// Callbacks that can outlive the controller, such as the toast action, hold a weak reference to
// alive_ instead of a bare this.
IxoTabClearingController::IxoTabClearingController(IxoCoordinatorContext& context,
                                                   IxoTabClearingHost& host)
    : context_(context), host_(host), alive_(std::make_shared<IxoTabClearingController*>(this)) {}

// Someone may hold a locked copy of the pointer at this moment; the null tells them the controller
// is gone.
IxoTabClearingController::~IxoTabClearingController() { *alive_ = nullptr; }

bool IxoTabClearingController::CanClearTabs(WindowId window) {
  const WindowSnapshot* snapshot = context_.window_cache.Find(window);
  if (!snapshot || ClearableUnits(ClearableTabs(*snapshot)) <= 1) return false;
  return !IsRestoring(clearing_, window, host_.ClearingTickNow());
}

bool IxoTabClearingController::IsRestoringTabs(WindowId window) {
  return IsRestoring(clearing_, window, host_.ClearingTickNow());
}

void IxoTabClearingController::ClearAllTabs(WindowId window, bool from_undo_redo) {
  const WindowSnapshot* snapshot = context_.window_cache.Find(window);
  if (!snapshot || !context_.framework || !CanClearTabs(window)) return;
  bool any_active = false;
  std::set<std::string> active_splits;
  for (const WindowSnapshotTab& tab : snapshot->tabs) {
    if (!tab.active) continue;
    any_active = true;
    if (!tab.split_id.empty()) active_splits.insert(tab.split_id);
  }
  // The active tab is what a clear leaves behind. With none reported, every clearable tab would be
  // closed, so nothing is done.
  if (!any_active) return;
  std::vector<TabId> order;
  for (const WindowSnapshotTab* tab : ClearableTabs(*snapshot)) {
    // The active tab's split partners stay with it. If tab 3 is active and split with 4, both are
    // kept and only the other clearable tabs go.
    if (tab->active || (!tab->split_id.empty() && active_splits.count(tab->split_id))) continue;
    if (ClosingAlready(clearing_, window, tab->tab_id)) continue;
    order.push_back(tab->tab_id);
  }
  if (order.empty()) return;
  // The record must be stored before the first close, because the engine may report the window
  // from inside CloseTab and NoteClearedTabs has to find it then.
  const uint64_t id =
      AppendClearRecord(clearing_, window,
                        BuildClearRecord(*snapshot, std::set<TabId>(order.begin(), order.end())),
                        ClearKind::kClearAll, from_undo_redo);
  // The engine may report the window inside each call: only the copied ids are used.
  bool taken = false;
  for (TabId tab : order) {
    // Tested before each call, so the loop stops if the framework goes away along the way.
    if (!context_.framework) break;
    // The |= runs CloseTab for every tab; a short-circuiting || would stop calling it after the
    // first yes. One accepted close is enough to keep the record from counting as refused.
    taken |= context_.framework->CloseTab(window, tab);
  }
  if (!taken) NoteRefusedClear(window, id);
}

// Looks the record up by id because the engine calls may have moved or removed it. The record is
// only marked here; the next AppendClearRecord for the window drops it unless it is undoable.
void IxoTabClearingController::NoteRefusedClear(WindowId window, uint64_t record_id) {
  auto state = clearing_.clearStates.find(window);
  if (state == clearing_.clearStates.end()) return;
  for (ClearRecord& record : state->second.records) {
    if (record.id == record_id) record.refused = true;
  }
}

void IxoTabClearingController::CloseTabs(WindowId window, const std::vector<TabId>& tabs,
                               bool from_undo_redo) {
  if (!context_.framework || tabs.empty()) return;
  bool partial_split = false;
  uint64_t record_id = 0;
  // Without a cached snapshot the tabs are still closed, but no record is made, so this close
  // cannot be undone.
  if (const WindowSnapshot* snapshot = context_.window_cache.Find(window)) {
    const std::set<TabId> given(tabs.begin(), tabs.end());
    std::set<TabId> present;
    for (const WindowSnapshotTab& tab : snapshot->tabs) {
      // A tab that an earlier unreported action is closing stays in that record alone. It is still
      // part of the list sent to the engine below.
      if (given.count(tab.tab_id) && !ClosingAlready(clearing_, window, tab.tab_id)) {
        present.insert(tab.tab_id);
      }
    }
    for (const ixo_framework::WindowSnapshotSplit& split : snapshot->splits) {
      const std::vector<TabId> panes = SplitPanesOf(split);
      const size_t closing = static_cast<size_t>(
          std::count_if(panes.begin(), panes.end(), [&](TabId pane) { return given.count(pane); }));
      // With panes 4 and 5 in a split, closing only 4 gives 1 of 2 and forces single closes;
      // closing both gives 2 of 2 and allows the list call.
      if (closing > 0 && closing < panes.size()) partial_split = true;
    }
    // A close during a restore goes ahead without a record, and record_id stays 0.
    if (!present.empty() && !IsRestoring(clearing_, window, host_.ClearingTickNow())) {
      record_id = AppendClearRecord(clearing_, window, BuildClearRecord(*snapshot, present),
                                    ClearKind::kCloseTabs, from_undo_redo);
    }
  }
  const std::vector<TabId> ids = tabs;  // the caller's list may change under the engine's reports
  // If the engine turns the list down, the tabs are tried one at a time below, as for a partly
  // closed split.
  if (!partial_split &&
      context_.framework->CloseTabList(window, ids.data(), static_cast<int32_t>(ids.size()))) {
    return;
  }
  bool taken = false;
  for (TabId tab : ids) {
    if (!context_.framework) return;
    taken |= context_.framework->CloseTab(window, tab);
  }
  if (!taken && record_id != 0) NoteRefusedClear(window, record_id);
}

void IxoTabClearingController::NoteClearedTabs(const WindowSnapshot& snapshot) {
  auto found = clearing_.clearStates.find(snapshot.window_id);
  if (found == clearing_.clearStates.end()) return;
  ClearState& state = found->second;
  // Any report for the window ends the restore, usually well before the deadline does.
  state.restoring = false;
  std::set<TabId> present;
  for (const WindowSnapshotTab& tab : snapshot.tabs) present.insert(tab.tab_id);
  // Every action the report shows carried out, oldest first: two closes the
  // engine reports together are two undo steps.
  std::vector<uint64_t> carried;
  for (ClearRecord& record : state.records) {
    if (record.pendingTabIds.empty()) continue;
    // Marks the first report in which a tab of the record is gone; only that one creates an undo
    // step. If 3 and 4 are closing and a report lacks just 3, the step is pushed then. A later
    // report lacking 4 only adds it to the same record.
    const bool none_before = record.closedTabIds.empty();
    for (auto it = record.pendingTabIds.begin(); it != record.pendingTabIds.end();) {
      if (present.count(*it)) {
        ++it;
        continue;
      }
      record.closedTabIds.insert(*it);
      it = record.pendingTabIds.erase(it);
    }
    if (none_before && !record.closedTabIds.empty()) {
      record.undoable = true;
      carried.push_back(record.id);
    }
  }
  // The list runs oldest first, so this is the newest carried out action, the only one that may
  // get a toast.
  const uint64_t carried_out = carried.empty() ? 0 : carried.back();
  ClearKind kind = ClearKind::kCloseTabs;
  // The archive may run engine code: the records are copied first.
  const std::vector<ClearRecord> records = state.records;
  for (const ClearRecord& record : records) {
    // Called for every record on every report, since tabs can disappear over several reports. The
    // ids noted in the record's ArchiveLink keep tabs already dealt with from being saved on each
    // pass.
    ArchiveClosedTabs(snapshot.window_id, record);
    if (record.id == carried_out) kind = record.kind;
  }
  std::set<uint64_t> live;
  // archiveLinks is shared by all windows, so the records of every window must be collected before
  // any link is dropped as orphaned.
  for (const auto& [window, other] : clearing_.clearStates) {
    for (const ClearRecord& record : other.records) live.insert(record.id);
  }
  std::erase_if(clearing_.archiveLinks, [&](const auto& link) { return !live.count(link.first); });
  if (carried_out == 0) return;
  // Must be read before the loop below, because PushClearUndo removes the id from confirmPending.
  const bool confirm = clearing_.confirmPending.count(carried_out) > 0;
  const WindowId window = snapshot.window_id;
  for (uint64_t id : carried) PushClearUndo(window, id);
  if (confirm && kind == ClearKind::kClearAll) ShowClearedToast(window, carried_out);
}

// The toast's action undoes the clear while it is still the newest entry.
void IxoTabClearingController::ShowClearedToast(WindowId window, uint64_t record_id) {
  IxoHostedShell* shell = context_.shell_table.FindByKey(window);
  HWND owner = shell ? shell->window_handle() : nullptr;
  if (!owner || !IsWindow(owner)) return;
  const IxoPalette palette = ShellToastPalette(context_.services, context_.preferences, *shell);
  // The toast can stay up for ten seconds and the controller may be destroyed in that time, so the
  // action holds no owning reference.
  std::weak_ptr<IxoTabClearingController*> alive = alive_;
  ShowToastWithAction(
      owner, &palette, I18nFormat("tabs.clearAll.confirmation", {L"Ctrl+Z"}), std::wstring(),
      kClearToastMs, Localized("tabs.clearAll.undoFallback"), [alive, window, record_id] {
        std::shared_ptr<IxoTabClearingController*> self = alive.lock();
        if (!self || !*self) return;
        IxoTabClearingHost& host = (*self)->host_;
        const int64_t shell_id = host.ShellIdOfWindow(window);
        const IxoSpaceUndo::State* undo = host.SpaceUndo().FindState(shell_id);
        // Apply undoes the newest entry, whatever it is. If the user has done something else
        // since, this test makes the button do nothing rather than undo that other action.
        if (!undo || undo->undo.empty() || undo->undo.back().clearRecordId != record_id) return;
        host.SpaceUndo().Apply(shell_id, /*redo=*/false);
      });
}

void IxoTabClearingController::PushClearUndo(WindowId window, uint64_t record_id) {
  // The erase is both test and claim: it succeeds once per record, so repeated reports cannot push
  // a second entry, and a redo's id was never in the set.
  if (clearing_.confirmPending.erase(record_id) == 0) return;
  const int64_t shell_id = host_.ShellIdOfWindow(window);
  IxoHostedShell* shell = context_.shell_table.Find(shell_id);
  auto state = clearing_.clearStates.find(window);
  if (!shell || shell->closing() || state == clearing_.clearStates.end()) return;
  const auto record = std::find_if(state->second.records.begin(), state->second.records.end(),
                                   [&](const ClearRecord& r) { return r.id == record_id; });
  if (record == state->second.records.end()) return;
  SpaceUndoSnapshot entry;
  entry.label = record->kind == ClearKind::kClearAll ? "tabs.clearAll.title"
                : record->closedTabs.size() == 1     ? "spaceUndo.action.closeTab"
                                                     : "spaceUndo.action.closeTabs";
  entry.spaceId = shell->CurrentSpaceId();
  entry.windowId = window;
  entry.clearRecordId = record_id;
  entry.clearedAll = record->kind == ClearKind::kClearAll;
  host_.SpaceUndo().PushEntry(shell_id, std::move(entry));
}

// Handles a closed tab that came back by some way other than the Space undo. It acts only when the
// newest undo entry is a close of exactly one tab in this window. The caller must pass the tab ids
// from before the reopening, as the new tab is recognized by not being among them.
void IxoTabClearingController::ForgetReopenedTabClose(WindowId window,
                                                      const std::vector<TabId>& before) {
  const int64_t shell = host_.ShellIdOfWindow(window);
  const IxoSpaceUndo::State* undo = shell ? host_.SpaceUndo().FindState(shell) : nullptr;
  if (!undo || undo->undo.empty()) return;
  const SpaceUndoSnapshot& newest = undo->undo.back();
  if (!newest.clearRecordId || newest.clearedAll || newest.windowId != window) return;
  auto state = clearing_.clearStates.find(window);
  if (state == clearing_.clearStates.end()) return;
  std::vector<ClearRecord>& records = state->second.records;
  const auto record = std::find_if(records.begin(), records.end(), [&](const ClearRecord& r) {
    return r.id == newest.clearRecordId;
  });
  if (record == records.end() || record->kind != ClearKind::kCloseTabs ||
      record->closedTabs.size() != 1) {
    return;
  }
  // The cached snapshot may predate the reopened tab, so it is refreshed before the search.
  if (context_.framework) context_.window_cache.Refresh(context_.framework, window);
  const WindowSnapshot* snapshot = context_.window_cache.Find(window);
  if (!snapshot) return;
  const std::set<TabId> old(before.begin(), before.end());
  // A new id alone is not enough, since any tab may have opened meanwhile; the address must match
  // the closed one as well.
  const auto back =
      std::find_if(snapshot->tabs.begin(), snapshot->tabs.end(), [&](const auto& tab) {
        return !old.count(tab.tab_id) && tab.url == record->closedTabs.front().url;
      });
  if (back == snapshot->tabs.end()) return;
  // Undo would open the page a second time; the archive no longer keeps it.
  const TabId closed = record->closedTabs.front().tabId;
  UnarchiveClosedTabs(record->id);
  records.erase(record);
  // The older records place their tabs among this one under its new id.
  for (ClearRecord& older : records) {
    // If an older record has order 1, 2, 3 and tab 2 came back as 9, its order becomes 1, 9, 3.
    // BuildRestoreRequest would otherwise find 2 neither closed nor present and lose that
    // position.
    std::replace(older.tabOrder.begin(), older.tabOrder.end(), closed, back->tab_id);
  }
  host_.SpaceUndo().DropNewestEntry(shell);
  LOG(INFO) << "[IxoClient] the reopened tab of window " << window << " spent its undo entry";
}

void IxoTabClearingController::EraseClearState(WindowId window) {
  clearing_.clearStates.erase(window);
}

bool IxoTabClearingController::UndoClearRecord(SpaceUndoSnapshot& entry, SpaceUndoIdMap& ids) {
  auto state = clearing_.clearStates.find(entry.windowId);
  if (state == clearing_.clearStates.end()) return false;
  std::vector<ClearRecord>& records = state->second.records;
  auto found = std::find_if(records.begin(), records.end(),
                            [&](const ClearRecord& r) { return r.id == entry.clearRecordId; });
  if (found == records.end()) return false;
  // The record is taken out before the engine runs, so reports arriving during the restore no
  // longer see it. It is used up even if nothing reopens.
  const ClearRecord record = std::move(*found);
  records.erase(found);
  // Set before the engine call: until a report or the deadline ends it, CanClearTabs says no and
  // CloseTabs makes no records.
  state->second.restoring = true;
  state->second.restoreDeadline = host_.ClearingTickNow() + kClearRestoreMs;
  const WindowId window = entry.windowId;
  const std::vector<std::pair<TabId, TabId>> reopened = RestoreClosedTabs(window, record);
  // The engine may have closed the window meanwhile: look the state up again.
  if (auto again = clearing_.clearStates.find(window);
      again != clearing_.clearStates.end() && reopened.empty()) {
    again->second.restoring = false;
  }
  if (reopened.empty()) return false;
  entry.reopenedTabIds.clear();
  // The reopened tabs have new ids. The map receives each old and new pair, and the entry keeps
  // the new ids so that a redo knows what to close.
  for (const auto& [old_id, new_id] : reopened) {
    ids.RecordTabId(old_id, new_id);
    entry.reopenedTabIds.push_back(new_id);
  }
  return true;
}

bool IxoTabClearingController::RedoClearRecord(SpaceUndoSnapshot& entry) {
  if (!context_.framework || !context_.window_cache.Find(entry.windowId)) return false;
  // ClearAllTabs and CloseTabs return nothing, so a changed counter is the sign that a record was
  // made. If it has not moved, the redo failed and the entry keeps its old record id.
  const uint64_t before = clearing_.clearCounter;
  // Redoing a clear works out the clearable tabs afresh from the window as it is now, while
  // redoing a close is limited to the tabs the undo reopened and that are still there.
  if (entry.clearedAll) {
    ClearAllTabs(entry.windowId, /*from_undo_redo=*/true);
  } else {
    std::vector<TabId> present;
    for (TabId tab : entry.reopenedTabIds) {
      if (context_.window_cache.FindTab(entry.windowId, tab)) present.push_back(tab);
    }
    if (present.empty()) return false;
    CloseTabs(entry.windowId, present, /*from_undo_redo=*/true);
  }
  if (clearing_.clearCounter == before) return false;
  entry.clearRecordId = clearing_.clearCounter;
  entry.reopenedTabIds.clear();
  return true;
}

// --- The tab archive and the engine's restore ----------------------------------------

void IxoTabClearingController::ArchiveClosedTabs(WindowId window, const ClearRecord& record) {
  if (record.closedTabs.empty()) return;
  ArchiveLink& link = clearing_.archiveLinks[record.id];
  // Marks the tabs as dealt with without saving them, so later reports do not archive them either.
  auto leave_out = [&] {
    link.archivedTabIds.insert(record.closedTabIds.begin(), record.closedTabIds.end());
  };
  const WindowSnapshot* snapshot = context_.window_cache.Find(window);
  const std::optional<int64_t> shell_id = context_.shell_table.IdForKey(window);
  if ((snapshot && snapshot->incognito) ||
      (shell_id && context_.shell_table.IsIncognito(*shell_id))) {
    return leave_out();
  }
  std::string space_id;
  if (const IxoHostedShell* shell = context_.shell_table.FindByKey(window)) {
    space_id = SpaceShownIn(*shell, window);
  }
  std::optional<SpaceSummary> space;
  for (SpaceSummary& summary : context_.services.space_manager().AllSpaces()) {
    if (!space_id.empty() && summary.id == space_id) space = std::move(summary);
  }
  // A space that cannot be found is treated like an incognito or agent one: nothing is archived.
  if (!space || IsIncognitoSpaceId(space->id) || IsAgentSpaceId(space->id)) return leave_out();

  std::map<TabId, const ClosedTab*> closed;
  for (const ClosedTab& tab : record.closedTabs) closed[tab.tabId] = &tab;
  auto fresh = [&] {
    IxoTabArchiveRecord entry;
    entry.profileId = space->profile_id;
    entry.spaceId = space->id;
    entry.spaceName = space->name;
    return entry;
  };
  std::vector<IxoTabArchiveRecord> entries;
  std::set<TabId> handled;
  // Splits come before single tabs, so that a split closed as a whole becomes one entry with
  // several members instead of one entry per pane.
  for (const ixo_framework::WindowSnapshotSplit& split : record.splits) {
    const std::vector<TabId> panes = SplitPanesOf(split);
    if (panes.empty()) continue;
    const bool all_closed = std::all_of(panes.begin(), panes.end(), [&](TabId pane) {
      return record.closedTabIds.count(pane) > 0;
    });
    const bool one_new = std::any_of(panes.begin(), panes.end(),
                                     [&](TabId pane) { return !link.archivedTabIds.count(pane); });
    if (!all_closed || !one_new) continue;
    link.archivedTabIds.insert(panes.begin(), panes.end());
    handled.insert(panes.begin(), panes.end());
    const bool whole = std::all_of(panes.begin(), panes.end(), [&](TabId pane) {
      auto it = closed.find(pane);
      return it != closed.end() && it->second->binding.empty();
    });
    if (!whole) continue;
    IxoTabArchiveRecord entry = fresh();
    for (TabId pane : panes) entry.members.push_back({closed[pane]->url, closed[pane]->title});
    entry.splitLayout = split.layout == 1 ? "horizontal" : "vertical";
    entry.splitRatio = split.ratio;
    // Two panes are fully described by the ratio; only a split of three or more stores separate
    // fractions.
    if (panes.size() > 2) entry.splitFractions = SplitFractionsOf(split);
    entries.push_back(std::move(entry));
  }
  for (const ClosedTab& tab : record.closedTabs) {
    if (!record.closedTabIds.count(tab.tabId) || link.archivedTabIds.count(tab.tabId) ||
        handled.count(tab.tabId)) {
      continue;
    }
    // Noted before the binding test, so a bound tab counts as dealt with although no entry is made
    // for it.
    link.archivedTabIds.insert(tab.tabId);
    if (!tab.binding.empty()) continue;
    IxoTabArchiveRecord entry = fresh();
    entry.members.push_back({tab.url, tab.title});
    entries.push_back(std::move(entry));
  }
  if (entries.empty()) return;
  std::vector<std::string> ids = context_.services.tab_archive().SaveClosed(std::move(entries));
  // The archive may have run engine or window code: take the link again by id.
  ArchiveLink& again = clearing_.archiveLinks[record.id];
  again.archiveIds.insert(again.archiveIds.end(), ids.begin(), ids.end());
}

// Moves the ids out and erases the link before calling the archive, so no iterator is held across
// that call. A record without a link, or with nothing archived, needs no removal.
void IxoTabClearingController::UnarchiveClosedTabs(uint64_t record_id) {
  auto link = clearing_.archiveLinks.find(record_id);
  if (link == clearing_.archiveLinks.end()) return;
  const std::vector<std::string> ids = std::move(link->second.archiveIds);
  clearing_.archiveLinks.erase(link);
  if (!ids.empty()) context_.services.tab_archive().Remove(ids);
}

std::vector<std::pair<TabId, TabId>> IxoTabClearingController::RestoreClosedTabs(
    WindowId window, const ClearRecord& record) {
  UnarchiveClosedTabs(record.id);
  const WindowSnapshot* snapshot = context_.window_cache.Find(window);
  if (!snapshot || !context_.framework) return {};
  const RestoreRequestJson request = BuildRestoreRequest(record, *snapshot);
  const char* answer = context_.framework->RestoreTabsJson(window, request.tabs.c_str(),
                                                   request.groups.c_str(), request.splits.c_str());
  std::optional<base::DictValue> reopened =
      ParseJsonDict(answer ? std::string_view(answer) : std::string_view(), 0, 200);
  if (!reopened) return {};
  std::vector<std::pair<TabId, TabId>> out;
  // Pairs come out in the old tab order. An answer of {"7": 12} gives the pair (7, 12); tabs
  // without a key in the answer are passed over.
  for (TabId old_id : record.tabOrder) {
    const std::optional<int> new_id = reopened->FindInt(Key(old_id));
    if (!new_id) continue;
    out.emplace_back(old_id, *new_id);
  }
  LOG(INFO) << "[IxoClient] restored " << out.size() << " tab(s) of record " << record.id
            << " in window " << window;
  return out;
}

}  // namespace ixo_client
