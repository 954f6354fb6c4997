// IxoSpaceUndo: each shell window's undo and redo history of Space edits. An
// edit bracketed by an undo group is captured before and after and the
// difference kept; opened tabs and deleted Spaces have entries of their own.
// Undo and redo write through the same LocalStore row operations and engine
// tab operations as the edits. Owned by the coordinator; UI thread only. It
// never throws out; a failed undo or redo drops its entry and shows a toast.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ixo_engine_window_cache.h"
#include "ixo_framework.h"
#include "ixo_local_store.h"
#include "ixo_new_space_fields.h"
#include "ixo_space_manager_service.h"
#include "ixo_space_state_diff.h"
#include "ixo_space_undo_id_map.h"

namespace ixo_client {

inline constexpr size_t kMaxSpaceUndoEntries = 50;
inline constexpr int kUndoToastMs = 3000;

// One undo entry. Its kind follows from its fields, tested in this order:
// opened tab (openedTabId; once undone, the close is its clearRecordId),
// cleared or closed tabs (clearRecordId), deletion (deletedSpace), change.
struct SpaceUndoSnapshot {
  std::string label;
  std::string spaceId;
  ixo_framework::WindowId windowId = 0;
  SpaceUndoIdSets change;
  std::optional<SpaceRestoreRecord> deletedSpace;
  int spaceIndex = -1;
  std::vector<SpaceUrlRuleRecord> spaceRules;
  std::string restoredSpaceId;
  int32_t openedTabId = 0;
  std::string openedTabUrl;
  // The tab clearing's record of tabs it cleared or closed in windowId; after
  // an undo, the tabs it reopened (redo closes those again).
  uint64_t clearRecordId = 0;
  bool clearedAll = false;
  std::vector<int32_t> reopenedTabIds;
};

// What an undo or redo did: operations performed and those that could not be.
struct SpaceUndoCounts {
  int applied = 0;
  int missed = 0;
};

class IxoSpaceUndo {
 public:
  // What undo reads of a shell window.
  struct ShellFacts {
    bool closing = false;
    bool incognito = false;
    bool agentDriven = false;
    std::string currentSpaceId;
    // The engine window of the current Space; 0 when none.
    ixo_framework::WindowId engineWindow = 0;
    HWND hwnd = nullptr;
    // Space id -> the engine window that shows it in this shell window.
    std::map<std::string, ixo_framework::WindowId> spaceBrowsers;
  };

  class Host {
   public:
    // Null until the engine is ready.
    virtual ixo_framework::IxoFramework* UndoFramework() = 0;
    virtual std::optional<ShellFacts> FindShell(int64_t shell) = 0;
    // 0 when no shell window hosts the engine window.
    virtual int64_t ShellIdOfWindow(ixo_framework::WindowId window) = 0;
    // The shell window with the keyboard focus, else the first live one; 0: none.
    virtual int64_t FocusedOrFirstLiveShell() = 0;
    // The engine window showing the Space; 0 or less when none.
    virtual ixo_framework::WindowId EngineWindowForSpace(const std::string& space_id) = 0;
    virtual void ShowSpaceInWindow(int64_t shell, const std::string& space_id) = 0;
    // Moves the engine tab into the browser of that Space in the shell window.
    virtual void MoveTabToSpace(int64_t shell, ixo_framework::WindowId window,
                                ixo_framework::TabId tab, const std::string& space_id) = 0;
    // Pinned or bookmark rows changed: the sidebars and listeners are told.
    virtual void NotifyRowsChanged() = 0;
    // Tabs changed: every shell window refreshes.
    virtual void NotifyShells() = 0;
    // Creates a Space as the create-Space forms do, without showing it in the
    // window; "" when refused.
    virtual std::string CreateSpaceInBackground(int64_t shell, const NewSpaceFields& fields) = 0;
    // A rule through the router, which saves it and hands it to the engine.
    virtual void AddUrlRule(const std::string& space_id, const SpaceUrlRuleRecord& rule) = 0;
    // A deleted Space was created again.
    virtual void SpacesRecreated() = 0;
    // A toast on the shell window, for the given time.
    virtual void ShowUndoToast(int64_t shell, const std::wstring& title, int duration_ms) = 0;
    // Cleared or closed tabs: undo reopens them in their places (filling
    // reopenedTabIds and noting each new id in `ids`); redo clears or closes
    // them again (a new clearRecordId). False when nothing could be done.
    virtual bool UndoClearRecord(SpaceUndoSnapshot& entry, SpaceUndoIdMap& ids) = 0;
    virtual bool RedoClearRecord(SpaceUndoSnapshot& entry) = 0;
    // The engine window is being restored: undo and redo wait.
    virtual bool IsRestoringTabs(ixo_framework::WindowId window) = 0;

   protected:
    ~Host() = default;
  };

  struct State {
    std::deque<SpaceUndoSnapshot> undo;
    std::deque<SpaceUndoSnapshot> redo;
    SpaceUndoIdMap ids;
    int depth = 0;
    std::string label;
    std::string startSpaceId;
    std::set<std::string> spaceIds;
    std::set<ixo_framework::WindowId> windowIds;
    SpaceStateSnapshot before;
    bool applying = false;
  };

  // Opens an undo group for its lifetime: every return path closes what it
  // opened, so an early return never leaves the window unable to undo.
  class GroupScope {
   public:
    GroupScope(IxoSpaceUndo& undo, int64_t shell, const char* label,
               const std::vector<std::string>& space_ids);
    ~GroupScope();
    GroupScope(const GroupScope&) = delete;
    GroupScope& operator=(const GroupScope&) = delete;

   private:
    IxoSpaceUndo& undo_;  // Not owned; outlives this.
    int64_t shell_;
    bool opened_;
  };

  // All not owned; they outlive this.
  IxoSpaceUndo(Host& host, LocalStore& store, EngineWindowCache& cache,
               IxoSpaceManagerService& spaces);
  IxoSpaceUndo(const IxoSpaceUndo&) = delete;
  IxoSpaceUndo& operator=(const IxoSpaceUndo&) = delete;

  // --- Recording.
  // True when a group level was opened; only then does EndGroup close one.
  bool BeginGroup(int64_t shell, const char* label, const std::vector<std::string>& space_ids);
  void EndGroup(int64_t shell);
  // False when nothing was recorded (no tab, a window that records none, a
  // group open or an undo applying).
  bool RecordOpenedTab(ixo_framework::WindowId window, ixo_framework::TabId tab);
  // Fills in the settled URL of pending opened-tab entries of that window.
  void NoteOpenedTabUrls(const ixo_framework::WindowSnapshot& snapshot);
  std::optional<SpaceUndoSnapshot> MakeDeleteSpaceUndo(const std::string& space_id);
  void PushDeleteSpaceUndo(SpaceUndoSnapshot entry);
  // The newest undo entry of the shell window; its redo history is dropped.
  void PushEntry(int64_t shell, SpaceUndoSnapshot entry);
  // Takes off the newest undo entry, which something else already carried out.
  void DropNewestEntry(int64_t shell);
  // Deletes the Space through the manager; a deletion that succeeded can be undone.
  bool DeleteSpaceRecorded(const std::string& space_id);
  // The shell window closed: its history goes with it.
  void ForgetShell(int64_t shell);
  // Another account's data opened: no window's history applies to it.
  void ForgetAllShells();
  // The Space was deleted: every window's undo and redo entries of that Space
  // go, the others keep their order.
  void RemoveSpace(const std::string& space_id);

  // --- Queries and commands, by shell window id.
  bool CanApply(int64_t shell, bool redo);
  void Apply(int64_t shell, bool redo);
  std::pair<int, int> Depths(int64_t shell) const;
  std::vector<std::string> Labels(int64_t shell, bool redo) const;
  std::wstring MenuLabel(int64_t shell, bool redo);
  const State* FindState(int64_t shell) const;

  // --- Applying (exposed for the coordinator's own operations and tests).
  // Walks the change backwards (undo) or forwards (redo); the counts tell
  // what it did. Without the framework nothing is done and one miss is counted.
  SpaceUndoCounts ApplyChange(const SpaceUndoIdSets& change, bool redo, SpaceUndoIdMap& ids);
  bool UndoOpenedTab(SpaceUndoSnapshot& entry, SpaceUndoIdMap& ids);
  bool RedoOpenedTab(SpaceUndoSnapshot& entry, SpaceUndoIdMap& ids);
  bool UndoDeleteSpace(int64_t shell, SpaceUndoSnapshot& entry, SpaceUndoIdMap& ids);
  bool RedoDeleteSpace(SpaceUndoSnapshot& entry);
  // Deletes the local row and unbinds the engine tabs bound to it.
  bool RemoveRow(const std::string& row_id);
  // (engine window, tab, pane index) of every cached tab bound to the row.
  std::vector<std::tuple<ixo_framework::WindowId, ixo_framework::TabId, int>> TabsBoundToItem(
      const std::string& row_id) const;

 private:
  // Why a recorder starts nothing; the facts when it may.
  std::optional<ShellFacts> RecordableShell(int64_t shell);
  State& StateOf(int64_t shell) { return states_[shell]; }
  SpaceStateSnapshot Capture(const std::set<std::string>& space_ids,
                             const std::set<ixo_framework::WindowId>& window_ids);
  void Push(std::deque<SpaceUndoSnapshot>& stack, SpaceUndoSnapshot entry);
  void Refresh(ixo_framework::WindowId window);
  void SetTabBinding(ixo_framework::WindowId window, ixo_framework::TabId tab,
                     const std::string& item_id);
  bool RunEntry(int64_t shell, SpaceUndoSnapshot& entry, bool redo, State& state);

  Host& host_;                       // Not owned; outlives this.
  LocalStore& store_;                // Not owned; outlives this.
  EngineWindowCache& cache_;         // Not owned; outlives this.
  IxoSpaceManagerService& spaces_;   // Not owned; outlives this.
  std::map<int64_t, State> states_;
};

// "[1,2,3]"; "[]" for none.
std::string TabIdListJson(const std::vector<int32_t>& ids);
// "grey" .. "orange" by colour index; above 8 "grey".
const char* TabGroupColorName(uint8_t color);

}  // namespace ixo_client
