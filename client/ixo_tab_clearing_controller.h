// IxoTabClearingController: clearing and closing tabs for the shell windows
// and the Space undo. Each action is recorded per engine window; the engine's
// next reports tell which tabs really went, those are archived, and the action
// becomes an undo entry (a user's clear-all also shows a toast). Undo asks the
// engine to reopen the tabs in their places, with their groups and splits.
// Owned by the coordinator, which answers IxoTabClearingHost; UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "ixo_framework.h"
#include "ixo_tab_clearing.h"

namespace ixo_client {

class IxoSpaceUndo;
struct IxoCoordinatorContext;
struct SpaceUndoIdMap;
struct SpaceUndoSnapshot;

// What the tab clearing asks of the rest of the client; answered over the
// coordinator's public side (ixo_coordinator_shell_hosts.cc).
class IxoTabClearingHost {
 public:
  // The monotonic tick a restore's deadline runs on.
  virtual uint64_t ClearingTickNow() = 0;
  // 0 when no shell window hosts the engine window.
  virtual int64_t ShellIdOfWindow(ixo_framework::WindowId window) = 0;
  // A carried-out action becomes an entry of its shell window's history.
  virtual IxoSpaceUndo& SpaceUndo() = 0;

 protected:
  ~IxoTabClearingHost() = default;
};

class IxoTabClearingController {
 public:
  using WindowId = ixo_framework::WindowId;
  using TabId = ixo_framework::TabId;

  IxoTabClearingController(IxoCoordinatorContext& context, IxoTabClearingHost& host);
  IxoTabClearingController(const IxoTabClearingController&) = delete;
  IxoTabClearingController& operator=(const IxoTabClearingController&) = delete;
  ~IxoTabClearingController();

  // `from_undo_redo` marks the Space undo redoing an action: no confirmation
  // toast and no new undo entry.
  bool CanClearTabs(WindowId window);
  void ClearAllTabs(WindowId window, bool from_undo_redo);
  void CloseTabs(WindowId window, const std::vector<TabId>& tabs, bool from_undo_redo);
  // A restore of the window runs: undo and redo wait.
  bool IsRestoringTabs(WindowId window);
  // Every fresh snapshot of a window: the tabs really gone are archived, and a
  // carried-out action gets its undo entry (and, for a user's clear-all, its toast).
  void NoteClearedTabs(const ixo_framework::WindowSnapshot& snapshot);
  // The engine's own reopen brought back a tab of the window (`before`: its
  // tabs until then). When that is the one tab the newest undo entry closed,
  // the entry and its record are spent.
  void ForgetReopenedTabClose(WindowId window, const std::vector<TabId>& before);
  // The engine window closed: its records go.
  void EraseClearState(WindowId window);
  // The Space undo's entries of cleared or closed tabs: undo reopens them
  // (filling reopenedTabIds), redo clears or closes them again.
  bool UndoClearRecord(SpaceUndoSnapshot& entry, SpaceUndoIdMap& ids);
  bool RedoClearRecord(SpaceUndoSnapshot& entry);
  const TabClearing& state() const { return clearing_; }

 private:
  void NoteRefusedClear(WindowId window, uint64_t record_id);
  void PushClearUndo(WindowId window, uint64_t record_id);
  void ShowClearedToast(WindowId window, uint64_t record_id);
  void ArchiveClosedTabs(WindowId window, const ClearRecord& record);
  // The record's tabs are open again: the archive drops what it kept of them.
  void UnarchiveClosedTabs(uint64_t record_id);
  // Asks the engine to reopen the record's closed tabs in their places; answers
  // the new tab ids in the window's old order.
  // (old id, new id) of every tab reopened, in the record's tab order.
  std::vector<std::pair<TabId, TabId>> RestoreClosedTabs(WindowId window,
                                                         const ClearRecord& record);

  // Not owned; the coordinator outlives this.
  IxoCoordinatorContext& context_;
  IxoTabClearingHost& host_;
  TabClearing clearing_;
  // Cleared by the destructor: a toast's undo action may outlive this.
  std::shared_ptr<IxoTabClearingController*> alive_;
};

}  // namespace ixo_client
