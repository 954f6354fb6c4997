// IxoSpaceUndoController: the owner of each shell window's undo and redo
// history of Space edits (IxoSpaceUndo, made on first use) and its host. It
// resolves an engine window to its shell window, tells the history what a
// shell window is, moves tabs between a window's Spaces, refreshes the shell
// windows and shows the undo toast; deleting a Space goes through it so the
// deletion can be undone. The shell windows' undo commands, the window verbs,
// the sidebar, the tab clearing and the saved rows all reach it. Owned by the
// coordinator, which answers IxoSpaceUndoControllerHost; UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ixo_framework.h"
#include "ixo_space_undo.h"

namespace ixo_client {

class IxoCoordinatorReactions;
class IxoTabClearingController;
class IxoWindowsController;
struct IxoCoordinatorContext;

// What the Space undo asks of the rest of the client; answered over the
// coordinator's public side (ixo_coordinator_shell_hosts.cc).
class IxoSpaceUndoControllerHost {
 public:
  // Tells the coordinator's listeners (kEventSavedRows).
  virtual void NotifyListeners(uint32_t event) = 0;
  virtual void Track(const std::string& module, const std::string& event,
                     const std::string& properties_json) = 0;

 protected:
  ~IxoSpaceUndoControllerHost() = default;
};

class IxoSpaceUndoController final : public IxoSpaceUndo::Host {
 public:
  using WindowId = ixo_framework::WindowId;
  using TabId = ixo_framework::TabId;

  // All not owned; they outlive this. Recreated Spaces are reported to
  // `reactions` as the Space manager would.
  IxoSpaceUndoController(IxoCoordinatorContext& context, IxoSpaceUndoControllerHost& host,
                         IxoWindowsController& windows, IxoCoordinatorReactions& reactions,
                         IxoTabClearingController& clearing)
      : context_(context),
        host_(host),
        windows_(windows),
        reactions_(reactions),
        clearing_(clearing) {}
  IxoSpaceUndoController(const IxoSpaceUndoController&) = delete;
  IxoSpaceUndoController& operator=(const IxoSpaceUndoController&) = delete;

  // The history, made on first use over the local store, the window cache and
  // the Space manager.
  IxoSpaceUndo& history();

  // --- Recording, by shell window.
  // True when a group level opened; prefer IxoSpaceUndo::GroupScope.
  bool BeginGroup(int64_t shell, const char* label, const std::vector<std::string>& space_ids);
  void EndGroup(int64_t shell);
  bool RecordOpenedTab(WindowId window, TabId tab);
  // A fresh snapshot settles the address of the window's opened-tab entries.
  void NoteOpenedTabUrls(const ixo_framework::WindowSnapshot& snapshot);
  // The shell window closed: its history goes.
  void ForgetShell(int64_t shell);
  // Another account's data opens: every window's history goes.
  void ForgetAllShells();
  // The Space was deleted: no window can undo or redo into it any more.
  void ForgetSpace(const std::string& space_id);

  // --- The history of the engine window's shell window; an engine window no
  // shell window hosts has none.
  bool CanUndo(WindowId window);
  bool CanRedo(WindowId window);
  void Undo(WindowId window);
  void Redo(WindowId window);
  // (undo, redo) entries.
  std::pair<int, int> Depths(WindowId window);
  std::vector<std::string> Labels(WindowId window, bool redo);
  std::wstring MenuLabel(WindowId window, bool redo);

  // Deletes the Space; the focused shell window can undo it. An incognito
  // Space is closed instead, with nothing to undo or report.
  bool DeleteSpace(const std::string& space_id);

  // --- IxoSpaceUndo::Host
  ixo_framework::IxoFramework* UndoFramework() override;
  std::optional<IxoSpaceUndo::ShellFacts> FindShell(int64_t shell) override;
  int64_t ShellIdOfWindow(WindowId window) override;
  int64_t FocusedOrFirstLiveShell() override;
  WindowId EngineWindowForSpace(const std::string& space_id) override;
  void ShowSpaceInWindow(int64_t shell, const std::string& space_id) override;
  void MoveTabToSpace(int64_t shell, WindowId window, TabId tab,
                      const std::string& space_id) override;
  void NotifyRowsChanged() override;
  void NotifyShells() override;
  std::string CreateSpaceInBackground(int64_t shell, const NewSpaceFields& fields) override;
  void AddUrlRule(const std::string& space_id, const SpaceUrlRuleRecord& rule) override;
  void SpacesRecreated() override;
  void ShowUndoToast(int64_t shell, const std::wstring& title, int duration_ms) override;
  bool UndoClearRecord(SpaceUndoSnapshot& entry, SpaceUndoIdMap& ids) override;
  bool RedoClearRecord(SpaceUndoSnapshot& entry) override;
  bool IsRestoringTabs(WindowId window) override;

 private:
  IxoCoordinatorContext& context_;
  IxoSpaceUndoControllerHost& host_;
  IxoWindowsController& windows_;
  IxoCoordinatorReactions& reactions_;
  IxoTabClearingController& clearing_;
  std::unique_ptr<IxoSpaceUndo> history_;
};

}  // namespace ixo_client
