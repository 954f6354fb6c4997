// IxoWindowsController: the shell windows as the rest of the client finds
// them and moves things between them. It answers which window is in front,
// which engine window a shell window presents, its Space, live address and
// active tab, the window under a point or hosting a Space; it brings an engine
// window's shell window forward, presents a Space in a window, moves tabs
// between windows and into Spaces, and keeps the value and the tear-off point
// one window hands to the next. It is the sidebar tab drag's view of the other
// windows, and runs the Space operations the shell windows ask for
// (switching, creating and closing Spaces, further windows). It answers the
// keyboard hook's questions about the focus and closes what Escape closes in
// a shell window. Shell windows
// are created, hosted and released by the window hosting controller. Owned by
// the coordinator, which answers IxoWindowsControllerHost; UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ixo_framework.h"
#include "ixo_keyboard_hook_access.h"
#include "ixo_sidebar_drag_drop.h"
#include "ixo_window_request.h"

namespace ixo_client {

class IxoHostedShell;
class IxoSpaceUndo;
struct IxoCoordinatorContext;
struct NewSpaceFields;
struct PendingProfileCreation;
struct SpaceSummary;

// What the windows ask of the rest of the client; answered over the
// coordinator's public side (ixo_coordinator_windows.cc).
class IxoWindowsControllerHost {
 public:
  // The monotonic tick the hand-over value and the tear-off point age on.
  virtual uint64_t HandOverTickNow() = 0;
  // The window the Escape key's closing is posted to; null before it exists.
  virtual HWND control_window() const = 0;
  // The per-window undo of Space edits; a drag's move is one step of it.
  virtual IxoSpaceUndo& SpaceUndo() = 0;
  // A shell window started showing the Space.
  virtual void NoteActiveSpace(const std::string& space_id) = 0;
  virtual void PublishSpacesAndRules() = 0;
  // A Space browser for the request's slot and Space; false when none is on
  // its way (the requester was answered).
  virtual bool RequestSpaceBrowser(WindowRequest request, bool* on_its_way) = 0;
  // --- What the window and tab verbs ask of other areas.
  // A new window of its own; 0 when the engine refused.
  virtual uint64_t RequestBrowser(WindowRequestKind kind, const std::string& profile_id,
                                  bool incognito, ixo_framework::WindowId anchor,
                                  WindowRequest request) = 0;
  // Opens a default shell window when the restore left none.
  virtual void RepairColdStart(const char* reason) = 0;
  // A profile the engine is asked to create; the kind says what follows.
  virtual void QueueProfileCreation(PendingProfileCreation&& request) = 0;
  // The two tabs saved as one split row of the window's Space.
  virtual void SaveSplitAsRow(int64_t shell_window_id, ixo_framework::TabId tab_a,
                              ixo_framework::TabId tab_b, bool as_bookmark, int32_t index,
                              bool bind) = 0;

 protected:
  ~IxoWindowsControllerHost() = default;
};

class IxoWindowsController final : public SidebarDragWindows,
                                  public SidebarSpaceOrder,
                                  public KeyboardHookHost {
 public:
  using WindowId = ixo_framework::WindowId;
  using TabId = ixo_framework::TabId;

  IxoWindowsController(IxoCoordinatorContext& context, IxoWindowsControllerHost& host)
      : context_(context), host_(host) {}
  IxoWindowsController(const IxoWindowsController&) = delete;
  IxoWindowsController& operator=(const IxoWindowsController&) = delete;

  IxoCoordinatorContext& context() { return context_; }
  IxoWindowsControllerHost& host() { return host_; }

  // --- Finding windows (ixo_windows_controller_lookups.cc).
  // The live shell window that is the foreground window, else the first live
  // one; null when none is live.
  IxoHostedShell* ForegroundShellWindow() const;
  // Its handle; null without a live shell window.
  HWND ForegroundShellHwnd() const;
  // The first live shell window with a window handle; null when none.
  IxoHostedShell* FirstWindowedShell() const;
  // Any listed shell window's handle, live or closing; null when none.
  HWND AnyShellWindowHandle() const;
  // The shell window presenting the tab's engine window; null when the tab's
  // window is not the one its shell window shows.
  IxoHostedShell* ShellForTab(TabId tab) const;
  // The visible shell window notification cards sit over: the foreground
  // one, else the first live one; null when that one is hidden.
  HWND CardAnchor() const;
  // The shell window under the screen point, not the excluded one; 0 when none.
  int64_t ShellWindowAtPoint(POINT screen_point, int64_t excluded_shell_id) const;
  // The first live shell window hosting the Space, else the first live one; 0 none.
  int64_t ShellWindowForSpace(const std::string& space_id) const;
  // The engine window of the Space in the first listed shell window that has
  // one (any kind of window, closing ones too); 0 none.
  WindowId EngineWindowForSpace(const std::string& space_id) const;
  // The first live shell window's Space unless incognito, else the default Space.
  std::string CurrentUserSpaceId() const;
  // False (outputs untouched) for an unknown, incognito or 0 window and for an
  // incognito Space; a Space the manager does not know keeps "Default".
  bool SpaceAndProfileOfWindow(int64_t shell_window_id, std::string* profile_id,
                               std::string* space_id) const;
  // The presented engine window, else the first positive one in Space order; 0 none.
  WindowId EngineWindowOfShell(int64_t shell_window_id) const;
  // As above, or `id` itself when no shell window resolves or hosts one.
  WindowId EngineWindowOfShellOr(int64_t id) const;
  std::string LiveUrlOfWindow(int64_t shell_window_id) const;
  TabId ActiveTabOfWindow(WindowId window) const;
  // Base64 of the active tab's favicon pixels; "" with 0 x 0 when none.
  std::string ActiveFaviconOfWindow(int64_t shell_window_id, int32_t* width,
                                    int32_t* height) const;

  // --- Presenting (ixo_windows_controller.cc).
  // Brings the engine window's shell window to the front, showing its Space.
  void RevealEngineWindow(WindowId window);
  // Presents the Space in the shell window (0: the first live one), or asks
  // for its browser there (joining a pending request); false when the window
  // or Space is missing, the window is incognito or closing, or nothing is on
  // its way. The flags may be null. With a `request`, a new browser opens
  // with its pages even where the window holds one.
  bool ShowSpaceInWindow(int64_t shell_window_id, const std::string& space_id,
                         bool* joined_request, bool* requested, const WindowRequest* request);

  // --- Moving tabs between windows and into Spaces.
  // Moves the tab, the second tab and the tab's split partners; false when a
  // window is missing, only one is incognito, or a move failed.
  bool MoveTabsBetweenWindows(int64_t from_shell_id, TabId tab, TabId second_tab,
                              int64_t to_shell_id);
  // Tabs into a Space: moved (or copied) into the Space's window, else opened
  // there through the URL rule router. Nothing for the Space already shown,
  // nor from an incognito window into a normal Space. True when at least one
  // tab went (or its page was handed on). `into`, when positive, is the
  // Space's browser to take the tabs, else the first window's that has one.
  bool MoveTabToSpace(int64_t shell_window_id, TabId tab, const std::string& space_id,
                      bool move);
  bool MoveTabsToSpace(int64_t shell_window_id, const std::vector<TabId>& tabs,
                       const std::string& space_id, bool move, WindowId into = 0);

  // --- Space operations the shell windows ask for
  // (ixo_windows_controller_spaces.cc). A window id of 0 means the first live
  // shell window.
  std::vector<SpaceSummary> AllSpaces() const;
  void SwitchWindowToSpace(int64_t shell_window_id, const std::string& space_id);
  void CreateNumberedSpace(int64_t shell_window_id, bool with_new_profile);
  void OpenIncognitoSpace(int64_t shell_window_id);
  void CloseIncognitoSpace(const std::string& space_id);
  void CreateProfileForWindow(int64_t shell_window_id, const std::string& name);
  // The new Space's id, or "" when the verb refused.
  std::string CreateSpaceAndSwitch(int64_t shell_window_id, const NewSpaceFields& fields,
                                   const char* surface);
  std::string CreateSpaceInBackground(int64_t shell_window_id, const NewSpaceFields& fields,
                                      const char* surface);
  // A new window beside the shell window's engine window, or the cold-start
  // repair when it has none.
  void NewWindowFromSlot(int64_t shell_window_id);
  // The create-Space window of the foreground shell window (else the first),
  // seeded with its Space's colour and the profile; false without a window
  // (ixo_windows_controller_panels.cc).
  bool OpenCreateSpacePanel(const std::string& profile_id, HWND owner);
  // The Space's theme panel beside `anchor` (screen), owned by `owner`, for
  // the foreground shell window (else the first); false when none opened.
  bool OpenSpaceThemePanel(const std::string& space_id, HWND owner, const RECT& anchor);

  // --- Pages and the settings window (ixo_windows_controller_openers.cc).
  // The URL as a new tab of the shell window; nothing before the engine is ready.
  void OpenUrlInShellWindow(int64_t shell_window_id, const std::string& url);
  // The URL as a new tab of the first live shell window.
  void OpenUrlInFirstLiveShell(const std::string& url);
  // "chrome://settings" in the first live shell window.
  void OpenEngineSettingsPage();
  // The settings window over the front shell window: as it was, on a
  // section, or on the Spaces page with that Space chosen.
  void OpenSettingsWindow();
  void OpenSettingsAtSection(const std::string& section);
  // No menu or command opens a Space's settings today; kept for the next one that does.
  void OpenSettingsAtSpace(const std::string& space_id);

  // --- What one window hands to the next.
  void StashHandOverValue(int64_t value);
  // Once, within 4000 ms of the stash.
  bool TakeHandOverValue(int64_t* out);
  // The noted point, once, while it is at most 4 s old: the window the
  // tear-off opens is placed around it.
  std::optional<POINT> TakeNewWindowPoint();
  // The point of the last tear-off and when it was noted; tick 0 when none.
  POINT new_window_point() const { return new_window_point_; }
  uint64_t new_window_point_tick() const { return new_window_point_tick_; }

  // --- SidebarDragWindows
  int64_t WindowUnderPoint(POINT screen, int64_t excludeShell) override;
  // Into the Space the target window shows, as one undo step; false when a
  // window is missing, only one is incognito or nothing moved.
  bool MoveTabsToShell(int64_t fromShell, int32_t firstTab, int32_t secondTab,
                       int64_t targetShell) override;
  void NoteNewWindowPoint(POINT screen) override;

  // --- SidebarSpaceOrder
  bool MoveSpace(const std::string& space_id, int index) override;

  // --- KeyboardHookHost (ixo_windows_controller_keys.cc)
  HWND FocusedShellHwnd() override;
  WindowId FocusedFindBrowser(HWND root) const override;
  bool FocusedWindowTakesKeys(HWND shell, bool flag) override;
  bool EscapeOnShellWindow(HWND shell) override;
  // What the Escape key it took does, from the control window's message: the
  // popup, else the overlay, else the peeks of the shell window close.
  void RunShellEscape(HWND shell);

 private:
  std::string CreateSpaceFromFields(int64_t shell_window_id, const NewSpaceFields& fields,
                                    const char* surface, bool switch_to_it);
  bool TransferTab(IxoHostedShell* source_shell, WindowId source, TabId tab,
                   const std::string& space_id, bool move, WindowId into = 0);

  // Not owned; the coordinator outlives this.
  IxoCoordinatorContext& context_;
  IxoWindowsControllerHost& host_;
  // The hand-over slot between two windows; tick 0 when empty.
  int64_t hand_over_value_ = 0;
  uint64_t hand_over_tick_ = 0;
  POINT new_window_point_{};
  uint64_t new_window_point_tick_ = 0;
};

}  // namespace ixo_client
