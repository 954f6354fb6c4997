// The coordinator's window commands as a shell window test sees them: tab
// clearing answers what the test sets and is recorded; everything else does
// nothing.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ixo_keyboard_hook_access.h"
#include "ixo_shell_window_host_interfaces.h"

namespace ixo_client {

// These doubles let window code run without a real coordinator or an installed keyboard hook. A
// test passes a TestShellCommands to the code, sets canClear if it wants a refusal, and afterwards
// reads the recorded window ids and the count in the hook. Install answers false and no key is
// taken, so keyboard input stays with the caller.
class TestKeyboardHook final : public IxoKeyboardHookAccess {
 public:
  bool Install(KeyboardHookHost*, const IxoPreferences&) override { return false; }
  void Uninstall() override {}
  void CancelAltTap() override { ++altTapsCancelled; }
  bool OnEngineKey(int32_t, bool, bool, bool) override { return false; }
  bool OnPageMenuCommand(const std::string&) override { return false; }
  int altTapsCancelled = 0;
};

// Questions are answered with no, zero or empty, apart from CanClearTabs, so code under test takes
// its quiet path. Methods with output pointers leave them unwritten; a caller must look at the
// returned value first.
class TestShellCommands final : public ShellCommandsHost {
 public:
  void NewWindowFromSlot(int64_t) override {}
  void RevealEngineWindow(WindowId) override {}
  // Hands out the member hook, never null and valid as long as this object lives. The call itself
  // counts nothing: altTapsCancelled rises when the caller goes on to call CancelAltTap on the
  // result.
  IxoKeyboardHookAccess* CancelLoneAlt() override { return &hook; }
  void NoteSpaceSwitched() override {}
  void OpenImportWindow(HWND) override {}
  void OpenBrowserMigration(HWND) override {}
  bool IsArcMigrationRunning() override { return false; }
  bool CanStartArcMigration() override { return false; }
  // The question is logged even when the answer is no, so a test can tell a refused clear (asked
  // filled, cleared empty) from one that was never tried.
  bool CanClearTabs(WindowId window) override {
    asked.push_back(window);
    return canClear;
  }
  void ClearAllTabs(WindowId window) override { cleared.push_back(window); }
  bool CanUndo(int64_t) override { return false; }
  bool CanRedo(int64_t) override { return false; }
  void Undo(int64_t) override {}
  void Redo(int64_t) override {}
  void CloseTabs(WindowId, const std::vector<TabId>&) override {}
  bool OpenTabInSpaceWithUndo(WindowId, TabId) override { return false; }
  std::pair<int, int> UndoRedoCounts(int64_t) override { return {0, 0}; }
  std::wstring UndoRedoMenuLabel(int64_t, bool) override { return {}; }
  std::vector<std::string> UndoRedoLabels(int64_t, bool) override { return {}; }
  void TrackDict(const std::string&, const std::string&, base::DictValue) override {}
  void OpenSettings() override {}
  void QuitForExit() override {}
  int32_t DisplayIdentity(std::string*, std::string*) override { return 0; }
  bool IsGuestMode() override { return false; }
  bool HasFeedbackIdentity() override { return false; }
  std::vector<uint8_t> Avatar(int) override { return {}; }
  void RequestSignIn() override {}
  void OpenUrlRules(HWND) override {}
  void RequestAbout(HWND) override {}
  void OpenFeedbackForWindow(int64_t, const std::string&) override {}
  int64_t ShellWindowAtPoint(POINT, int64_t) override { return 0; }
  bool MoveTabsBetweenWindows(int64_t, TabId, TabId, int64_t) override { return false; }
  void StashHandOverValue(int64_t) override {}
  bool TakeHandOverValue(int64_t*) override { return false; }
  // Keeps the window and drops the tab ids, so a test can check where tabs were reopened but not
  // which.
  void ClosedTabReopened(WindowId window, const std::vector<TabId>&) override {
    reopenedIn.push_back(window);
  }
  bool IsImportRunning() override { return false; }

  bool canClear = true;
  std::vector<WindowId> asked;
  std::vector<WindowId> cleared;
  std::vector<WindowId> reopenedIn;
  TestKeyboardHook hook;
};

}  // namespace ixo_client
