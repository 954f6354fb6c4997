// Helpers of the coordinator tests: logging captured into a file, the
// default test logging put back afterwards, the area's Chromium, the sign-in
// gate passed and real picks from a menu.
#pragma once

#include "ixo_windows.h"

#include <functional>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_logging.h"
#include "ixo_tracked_event.h"

namespace ixo_client {

class IxoCoordinator;
class IxoShellWindow;

// A tracked event as one line, "module/event properties", for comparisons.
inline std::string TrackedEventLine(const TrackedEvent& tracked) {
  return tracked.module + "/" + tracked.event + " " + tracked.properties;
}

// Every tracked event as its line, oldest first.
template <typename Events>
std::vector<std::string> TrackedEventLines(const Events& events) {
  std::vector<std::string> lines;
  for (const TrackedEvent& tracked : events) lines.push_back(TrackedEventLine(tracked));
  return lines;
}

// Sends every log line from INFO up to a file while it lives.
class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  std::string Text() const;

 private:
  ixo_test::TempDir dir_;
  std::wstring path_;
};

// Standard error only, everything from INFO, no prefix items.
void RestoreTestLogging();

// The DevTools address of the area's headless Chromium; empty when it is not
// running.
std::string AreaChromiumAddress();

// Passes the sign-in gate of a fresh profile before its first-run window
// opens (the ready sequence only posts the open): a person has finished the
// first run before using a browser window, and that window would otherwise
// take the focus from the one a test types into. False when the first-run
// window is up already.
[[nodiscard]] bool PassSignInGate(IxoCoordinator& coordinator);

// A real click in the middle of `shell`'s page, which nothing covers there:
// the window comes to the front with the keyboard focus on its page, out of
// any text field. Fails the test (fatally) on the step that did not happen.
void ClickShellPage(IxoCoordinator& coordinator, IxoShellWindow* shell);

// Pumps until the toast on screen, not fading out, is titled `title`; false
// after `ms`, *shown (may be null) then holding the title on screen.
bool WaitForToastTitled(const std::wstring& title, int ms, std::wstring* shown = nullptr);

// A real click of `button` (1 left, 3 right) at the screen point, then a real
// click on the entry labelled `label` of the menu that opens; "" when it was
// clicked, else what went wrong. Pumps the caller's messages meanwhile.
std::string ClickAndPickMenuEntry(POINT at, int button, const std::wstring& label);
// The same through submenus: each label of `path` in the menu the one before
// it opened. `first_menu_colour`, when given, receives the colour shown at
// the free right end of the first menu's last entry, and a picture of that
// menu goes to `first_menu_shot` when one is named.
std::string ClickAndPickMenuPath(POINT at, int button, const std::vector<std::wstring>& path,
                                 COLORREF* first_menu_colour = nullptr,
                                 const std::wstring& first_menu_shot = L"");
// The state (MF_GRAYED, MF_CHECKED, ...) of the entry labelled `label` as the
// open menu shows it after a real click at `at` and real clicks through the
// entries of `submenus`; the menu is then closed. "" when read, else what
// went wrong. `line` (may be null) gets the line under its label, and a
// picture of the menu that holds it goes to `shot` when one is named.
std::string MenuEntryStateOnPath(POINT at, int button, const std::vector<std::wstring>& submenus,
                                 const std::wstring& label, UINT* state,
                                 std::wstring* line = nullptr, const std::wstring& shot = L"");
// Whether the open menu holding the entry `sibling`, reached as
// MenuEntryStateOnPath reaches its menu, also holds an entry labelled `label`;
// "" when read, else what went wrong.
std::string MenuHoldsEntryOnPath(POINT at, int button, const std::vector<std::wstring>& submenus,
                                 const std::wstring& sibling, const std::wstring& label,
                                 bool* holds);
// One entry of an open menu as it shows it: its label, the shortcut text
// beside it and its state (MF_GRAYED, MF_CHECKED, ...).
struct MenuEntryShown {
  std::wstring label;
  std::wstring shortcut;
  UINT state = 0;
  std::wstring icon;       // the entry's icon text
  bool iconShows = false;  // its icon square shows ink on the X server's picture
};
// The entries, in order, of the open menu holding the entry `sibling`,
// reached as MenuEntryStateOnPath reaches its menu; "" when read, else what
// went wrong.
std::string MenuEntriesOnPath(POINT at, int button, const std::vector<std::wstring>& submenus,
                              const std::wstring& sibling, std::vector<MenuEntryShown>* entries);
// Runs `user` (real input, then reading what it opened) on a thread of its
// own while this thread runs its messages, and with them the menus' loops,
// which end once `user` returns; answers what `user` answered.
std::string WhileMenusRun(const std::function<std::string()>& user);

// Asks the engine for an agent's task window and pumps until the coordinator
// hosts it as an agent window: its shell window id, 0 when none came.
int64_t OpenAgentTaskWindow(IxoCoordinator& coordinator, const std::string& task_id,
                            const std::string& agent_name);

// Starts the agent's task `task_id` in a window of its own and hands its
// browser into `shell` to watch, as the agents' pill does: the task's shell
// window id, 0 when it never came or the window never showed the task.
int64_t WatchNewAgentTaskIn(IxoCoordinator& coordinator, IxoShellWindow* shell,
                            const std::string& task_id);
// Whether the watch `shell` held ended: it shows `own_space` again and holds
// no task, no watch runs, and the task's browser went back to its own window
// (waited for).
bool WatchEndedInto(IxoCoordinator& coordinator, const IxoShellWindow* shell,
                    const std::string& own_space, int64_t task_window);

// The shell window of engine window `window`, once made, placed at (40, 30)
// 1000 by 640 and brought to the front; null when none came or it never
// took the front.
IxoShellWindow* ShellInFront(IxoCoordinator& coordinator, int64_t window);

// Pumps until a window opened incognito, other than `besides`, is shown with
// its browser: that shell window, null when none came.
IxoShellWindow* AwaitIncognitoWindow(IxoCoordinator& coordinator, const IxoShellWindow* besides);
// The same, then that window placed at (60, 50) 1100 by 700 and brought to
// the front; null when none came or it never took the front.
IxoShellWindow* AwaitIncognitoWindowInFront(IxoCoordinator& coordinator,
                                            const IxoShellWindow* besides);

}  // namespace ixo_client
