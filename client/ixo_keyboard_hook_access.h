// The keyboard accelerator hook as the coordinator reaches it, the host it
// asks about the focus, and the neighbours its commands reach. UI thread.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <memory>
#include <string>

#include "ixo_framework.h"

namespace ixo_client {

class IxoPreferences;

// What the hook asks of the coordinator, in slot order.
class KeyboardHookHost {
 public:
  virtual ~KeyboardHookHost() = default;
  // 1: the root of the focused window when it is a shell window's, else null.
  virtual HWND FocusedShellHwnd() = 0;
  // 2: the engine window of the peek inside `root` that holds the focus; 0 none.
  virtual ixo_framework::WindowId FocusedFindBrowser(HWND root) const = 0;
  // 3: the focus is in an engine window that wants the key (`flag` unused).
  virtual bool FocusedWindowTakesKeys(HWND shell, bool flag) = 0;
  // 4: the shell window takes the Escape key: a popup, overlay or peek of it
  // closes from a message it posts.
  virtual bool EscapeOnShellWindow(HWND shell) = 0;
};

// The tab switcher, screenshot windows, Library, sidebar and application
// menu as the hook's commands reach them.
class KeyCommandTargets {
 public:
  virtual bool IsTabSwitcherOpen() = 0;
  // A Ctrl key when the switcher opened with Ctrl, an Alt key when with Alt.
  virtual bool IsTabSwitcherModifier(int virtual_key) = 0;
  // The work these ask for runs from a call they post: the hook decides at
  // once whether it uses the key, and what that does follows outside it.
  virtual void CloseTabSwitcher() = 0;
  // True when Escape cancels an open switcher.
  virtual bool TabSwitcherHandleKeyDown(int virtual_key) = 0;
  virtual bool ScreenshotWindowHasFocus() = 0;
  // True when the Library overlay over that shell window closes.
  virtual bool DismissLibraryOnEscape(HWND shell) = 0;
  // True when the shell window's sidebar has a multi-selection to clear.
  virtual bool ClearSidebarSelection(HWND shell) = 0;
  // Has the window's application menu run the command once the key's message
  // arrives (PostAttributedAccelerator); `context` is the engine window a
  // find-on-page key is meant for. False when the window has no application
  // menu or posting failed.
  virtual bool RunAcceleratorCommand(HWND window, int command, int64_t context) = 0;

 protected:
  ~KeyCommandTargets() = default;
};

class IxoKeyboardHookAccess {
 public:
  virtual ~IxoKeyboardHookAccess() = default;
  // Replaces an earlier hook; true when a WH_KEYBOARD hook is installed. Host
  // and preferences (not owned) outlive the hook.
  virtual bool Install(KeyboardHookHost* host, const IxoPreferences& preferences) = 0;
  virtual void Uninstall() = 0;
  // A click came between: a pending Alt tap no longer opens the menu.
  virtual void CancelAltTap() = 0;
  // True when the key was an accelerator the hook ran (delegate slot 41).
  virtual bool OnEngineKey(int32_t virtual_key, bool ctrl, bool shift, bool alt) = 0;
  // A page context-menu command (delegate slot 53); false when not run.
  virtual bool OnPageMenuCommand(const std::string& command) = 0;
};

// The tab switcher, the shell windows' sidebars and application menus as the
// hook reaches them.
class IxoShellKeyCommandTargets final : public KeyCommandTargets {
 public:
  bool IsTabSwitcherOpen() override;
  bool IsTabSwitcherModifier(int virtual_key) override;
  void CloseTabSwitcher() override;
  bool TabSwitcherHandleKeyDown(int virtual_key) override;
  bool ScreenshotWindowHasFocus() override;
  bool DismissLibraryOnEscape(HWND shell) override;
  bool ClearSidebarSelection(HWND shell) override;
  bool RunAcceleratorCommand(HWND window, int command, int64_t context) override;
};

}  // namespace ixo_client
