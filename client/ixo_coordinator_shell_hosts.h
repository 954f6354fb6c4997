// The coordinator's Space operations and shell commands interfaces, and the
// services bundle a shell window is created with, each a sub-object of the
// coordinator (ixo_coordinator_shell_hosts.cc); the shell preferences are the
// settings controller's. Slots whose
// window or component is not in this build answer as a stopped service
// (nothing done; false, 0 or empty) and log once.
#pragma once

#include <set>
#include <string>

#include "ixo_agent_overlay.h"
#include "ixo_shell_services.h"
#include "ixo_shell_window_host_interfaces.h"

namespace ixo_client {

// The forward declaration is enough because this header only stores and passes IxoCoordinator by
// reference. An inline body here that called into the coordinator would need the full class, so
// such bodies belong in the source file.
class IxoCoordinator;

// Logs the first call of each named slot that has nothing to reach.
class StoppedSlotLog {
 public:
  // Slots are told apart by their text, since the set below holds strings, so two call sites that
  // pass the same name count as one slot. The name must not be null, because a std::string cannot
  // be built from a null pointer.
  void Note(const char* slot);

 private:
  // Holds its own copies of the names, so a caller's buffer need not outlive the call. The set
  // belongs to one StoppedSlotLog object, so "first" means first for that object, not for the
  // process. No lock guards it, so calls must not overlap.
  std::set<std::string> logged_;
};

// Has no state of its own beyond the coordinator reference, so what it knows about a Space has to
// come from the coordinator or what it reaches. Keep it that way: a value cached here could
// disagree with the Space records after a rename, move or delete.
class IxoCoordinatorSpaceOperations final : public SpaceOperationsHost {
 public:
  // Only binds the reference and calls nothing on it, so this sub-object can be built while the
  // coordinator itself is still under construction. The coordinator has to outlive it.
  explicit IxoCoordinatorSpaceOperations(IxoCoordinator& c) : c_(c) {}
  std::vector<SpaceSummary> AllSpaces() override;
  void SwitchWindowToSpace(int64_t shell, const std::string& space_id) override;
  void CreateNumberedSpace(int64_t shell, bool with_new_profile) override;
  void OpenIncognitoSpace(int64_t shell) override;
  void CloseIncognitoSpace(const std::string& space_id) override;
  void NoteSpaceShownInWindow(const std::string& space_id, WindowId window) override;
  void NoteActiveSpaceAndCapture(const std::string& space_id) override;
  void RecordWindowClose(const std::vector<WindowId>& windows, WindowId front) override;
  void TakeBackWindowClose(const std::vector<WindowId>& windows, WindowId front) override;
  void MoveSpace(const std::string& space_id, int index) override;
  IxoPalette PaletteForWindow(int64_t shell) override;
  IxoPalette PaletteForSpace(const std::string& space_id) override;
  std::string SpaceColor(const std::string& space_id) override;
  void SetSpaceColor(const std::string& space_id, const std::string& color) override;
  int SpaceSaturation(const std::string& space_id) override;
  void SetSpaceSaturation(const std::string& space_id, int percent) override;
  // The optional keeps "no custom palette" apart from a palette whose fields hold default values.
  // The theme panel reads through here too, by way of IxoCoordinatorShellSources::SpaceThemeOf, so
  // a change to what this returns reaches that panel as well.
  std::optional<SpaceTheme> SpaceCustomPalette(const std::string& space_id) override;
  void SetSpaceCustomPalette(const std::string& space_id, const SpaceTheme& parameters) override;
  void PreviewSpaceTheme(const std::string& space_id, const SpaceTheme& parameters) override;
  std::vector<SpaceTheme> SavedThemePalettes() override;
  void SetSavedThemePalettes(const std::vector<SpaceTheme>& list) override;
  bool RenameSpace(const std::string& space_id, const std::string& name) override;
  bool DeleteSpace(const std::string& space_id) override;
  std::string DefaultSpaceId() override;
  bool CanDeleteSpace(const std::string& space_id) override;
  bool RebindSpaceToProfile(const std::string& space_id, const std::string& profile_id) override;
  bool DeleteProfile(const std::string& profile_id) override;
  void OpenSettingsAtSection(const std::string& section) override;
  void SetSpaceIcon(const std::string& space_id, const std::string& icon) override;
  std::vector<std::string> ProfileLines() override;
  void CreateProfileForWindow(int64_t shell, const std::string& name) override;
  // IxoCoordinatorShellSources has a method of the same name that does not come through this one:
  // it converts its request to NewSpaceFields and calls the coordinator's windows() directly. A
  // rule added only in this override is therefore not sure to hold for Spaces created from there.
  std::string CreateSpaceAndSwitch(int64_t shell, const NewSpaceFields& fields,
                                   const char* surface) override;
  std::string CreateSpaceInBackground(int64_t shell, const NewSpaceFields& fields,
                                      const char* surface) override;

 private:
  IxoCoordinator& c_;
};

// Unlike the Space operations class, this one keeps state of its own, the log of stopped slots, so
// its single instance should serve every window; a second instance would log the same slots again.
class IxoCoordinatorShellCommands final : public ShellCommandsHost {
 public:
  explicit IxoCoordinatorShellCommands(IxoCoordinator& c) : c_(c) {}
  void NewWindowFromSlot(int64_t shell) override;
  void RevealEngineWindow(WindowId window) override;
  IxoKeyboardHookAccess* CancelLoneAlt() override;
  void NoteSpaceSwitched() override;
  void OpenImportWindow(HWND owner) override;
  void OpenBrowserMigration(HWND owner) override;
  bool IsArcMigrationRunning() override;
  bool CanStartArcMigration() override;
  bool CanClearTabs(WindowId window) override;
  void ClearAllTabs(WindowId window) override;
  bool CanUndo(int64_t shell) override;
  bool CanRedo(int64_t shell) override;
  void Undo(int64_t shell) override;
  void Redo(int64_t shell) override;
  void CloseTabs(WindowId window, const std::vector<TabId>& tabs) override;
  bool OpenTabInSpaceWithUndo(WindowId window, TabId tab) override;
  std::pair<int, int> UndoRedoCounts(int64_t shell) override;
  std::wstring UndoRedoMenuLabel(int64_t shell, bool redo) override;
  std::vector<std::string> UndoRedoLabels(int64_t shell, bool redo) override;
  void TrackDict(const std::string& module, const std::string& event,
                 base::DictValue properties) override;
  void OpenSettings() override;
  void QuitForExit() override;
  int32_t DisplayIdentity(std::string* name, std::string* email) override;
  bool IsGuestMode() override;
  bool HasFeedbackIdentity() override;
  std::vector<uint8_t> Avatar(int size) override;
  void RequestSignIn() override;
  void OpenUrlRules(HWND owner) override;
  void RequestAbout(HWND owner) override;
  void OpenFeedbackForWindow(int64_t shell, const std::string& prefill) override;
  int64_t ShellWindowAtPoint(POINT point, int64_t excluded_shell) override;
  bool MoveTabsBetweenWindows(int64_t from_shell, TabId tab, TabId second_tab,
                              int64_t to_shell) override;
  void StashHandOverValue(int64_t value) override;
  // Whether there was a value is told by the result and not by the value, because any int64_t, 0
  // included, could have been stashed. Callers should test the result before they use out.
  bool TakeHandOverValue(int64_t* out) override;
  void ClosedTabReopened(WindowId window, const std::vector<TabId>& before) override;
  bool IsImportRunning() override;

 private:
  IxoCoordinator& c_;
  StoppedSlotLog stopped_;
};

// The services a shell window is created with, over the two interfaces above
// and the settings controller's shell preferences; the agent task presentation goes to the coordinator's agent tasks.
class IxoCoordinatorShellServices final : public ShellSpaceServices,
                                          public ShellPresentationServices,
                                          public ShellAppServices,
                                          public IxoAgentPillHost {
 public:
  // Takes the two interfaces and not their concrete classes, so the services can use only what
  // SpaceOperationsHost and ShellCommandsHost declare. All three references are stored, not
  // copied, and nothing is called on them here; the objects behind them must outlive this one.
  IxoCoordinatorShellServices(SpaceOperationsHost& spaces, ShellCommandsHost& commands,
                              IxoCoordinator& c)
      : spaces_(spaces), commands_(commands), c_(c) {}
  // The same object goes in three times, converted each time to the interface that the field
  // expects. The bundle owns nothing: each copy of it points back here and is of no use once this
  // object is destroyed. IxoAgentPillHost is not in the bundle, so code that needs that interface
  // has to be given this object separately.
  ShellServices Bundle() { return ShellServices{this, this, this}; }

  void ListSpaceIds(std::vector<std::string>* out) override;
  void RequestSpaceSwitch(int64_t slot_id, const std::string& space_id) override;
  void SaveSpace(const std::string& space_id) override;
  void NoteSpaceBrowser(const std::string& space_id, int64_t browser_id) override;
  void OpenItemInUserWindow(const std::string& space_id, const std::string& item_id,
                            const std::string& url) override;
  void AgentSummaries(std::vector<AgentSpaceSummary>* out, int64_t window_filter) override;
  void WatchAgentSpace(const AgentSpaceSummary& summary, int64_t slot_id) override;
  int SwitchFromAgentSpace(const std::string& space_id) override;
  void HandOverSpaceWindow(const std::string& space_id, HWND engine_window) override;
  void FinishAgentTask(const std::string& task_id) override;
  // IxoAgentPillHost.
  void TakeAgentControl(const std::string& task_id) override;
  // Takes the task id directly, while IxoCoordinatorShellSources::HandBackToAgent starts from a
  // tab id and has to look the task up first.
  void HandBackAgentControl(const std::string& task_id) override;
  // The pill host and the shell services each declare their own call for finishing a task.
  // Forwarding one to the other keeps a single implementation, so both routes end a task in the
  // same way.
  void FinishAgentPillTask(const std::string& task_id) override { FinishAgentTask(task_id); }
  void TrackSpaceSwitched() override;
  void ShowBrowserSpace(int64_t browser_id) override;
  // An empty result means there is no anchor. The point (0, 0) is a valid screen position and
  // cannot stand for that.
  std::optional<POINT> TakeNewWindowAnchor() override;
  void NoteAppActivation(bool active) override;
  // The form goes over the shell window of that id (none when it is gone).
  void OpenFeedback(int64_t shell_id, const std::string& page) override;
  bool HasUserAccount() override;

 private:
  SpaceOperationsHost& spaces_;
  ShellCommandsHost& commands_;
  IxoCoordinator& c_;
};

}  // namespace ixo_client
