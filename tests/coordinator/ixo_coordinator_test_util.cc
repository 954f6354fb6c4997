#include "ixo_coordinator_test_util.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "ixo_agent_space_manager.h"
#include "ixo_coordinator.h"
#include "ixo_menu.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_toast.h"
#include "ixo_wait_for_shell.h"
#include "ixo_windows_controller.h"

namespace ixo_client {

ScopedLogCapture::ScopedLogCapture() : path_(dir_.Child(L"capture.log")) {
  LoggingSettings settings;
  settings.destinations = kLogToFile;
  settings.log_file_path = path_;
  InitLogging(settings);
  SetMinLogLevel(kLogInfo);
}

ScopedLogCapture::~ScopedLogCapture() { RestoreTestLogging(); }

std::string ScopedLogCapture::Text() const {
  if (!ixo_test::FileExists(path_)) return std::string();
  return ixo_test::ReadFileBytes(path_);
}

void RestoreTestLogging() {
  LoggingSettings settings;
  settings.destinations = kLogToStderr;
  InitLogging(settings);
  SetMinLogLevel(kLogInfo);
  SetLogItems(false, false, false);
}

std::string AreaChromiumAddress() {
  const char* dir = std::getenv("IXO_TEST_CHROMIUM_DIR");
  if (!dir || !*dir) return {};
  std::wstring path = L"Z:";
  for (const char* c = dir; *c; ++c) path.push_back(*c == '/' ? L'\\' : static_cast<wchar_t>(*c));
  path += L"\\address";
  if (!ixo_test::FileExists(path)) return {};
  std::string text = ixo_test::ReadFileBytes(path);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

void ClickShellPage(IxoCoordinator& coordinator, IxoShellWindow* shell) {
  const HWND window = shell->window_handle();
  const RECT page = shell->content_rect();
  POINT at{(page.left + page.right) / 2, (page.top + page.bottom) / 2};
  ClientToScreen(window, &at);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(at.x) + L" " +
                                         std::to_wstring(at.y) + L" click 1"));
  ASSERT_TRUE(ixo_test::WaitForForeground(window));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        wchar_t name[16] = {};
        GetClassNameW(GetFocus(), name, 16);
        return coordinator.windows().FocusedShellHwnd() == window && _wcsicmp(name, L"Edit") != 0;
      },
      "the window's page to hold the keyboard focus"));
}

bool PassSignInGate(IxoCoordinator& coordinator) {
  coordinator.set_access_mode_for_testing(2);
  return coordinator.services().onboarding() == nullptr;
}

namespace {

std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }

}  // namespace

bool WaitForToastTitled(const std::wstring& title, int ms, std::wstring* shown) {
  const uint64_t end = GetTickCount64() + ms;
  auto showing = [&] {
    Toast* toast = CurrentToast();
    if (shown) *shown = toast ? toast->title() : std::wstring();
    return toast && !toast->closing() && toast->title() == title;
  };
  while (!showing() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return showing();
}

std::string ClickAndPickMenuEntry(POINT at, int button, const std::wstring& label) {
  return ClickAndPickMenuPath(at, button, {label});
}

namespace {

// The open menu (or submenu) that holds an entry labelled `label`, found
// within 20 s (a page's menu comes after a round trip through its browser,
// which a loaded machine slows); "" when found, else what went wrong.
// `first_shown` receives the first menu seen open.
std::string FindOpenEntry(const std::wstring& label, HMENU* menu, int* index,
                          HMENU* first_shown = nullptr) {
  *menu = nullptr;
  *index = -1;
  HMENU first = nullptr;
  const uint64_t end = GetTickCount64() + 20000;
  while (*index < 0 && GetTickCount64() < end) {
    for (HWND popup = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); popup;
         popup = FindWindowExW(nullptr, popup, L"#32768", nullptr)) {
      if (!IsWindowVisible(popup)) continue;
      HMENU m = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
      if (m && GetMenuItemCount(m) > 0 && !first) first = m;
      for (int i = 0; m && i < GetMenuItemCount(m); ++i) {
        const MenuItemData* item = MenuItemDataAt(m, i);
        if (item && item->label == label) {
          *menu = m;
          *index = i;
        }
      }
    }
    if (*index < 0) Sleep(30);
  }
  if (first_shown) *first_shown = first;
  if (!first) return "no menu opened";
  return *index < 0 ? "no such entry in the menu" : "";
}

// Whether the 16-pixel icon square of the menu row `row` (screen pixels, 96
// dpi) shows anything but the row's fill, seen left of the hover inset;
// `pixels` is the X server's picture of `area`, row by row.
bool IconSquareShowsInk(const std::vector<COLORREF>& pixels, const RECT& area, const RECT& row) {
  const int w = area.right - area.left;
  const int h = area.bottom - area.top;
  if (pixels.size() != static_cast<size_t>(w) * h || row.left < area.left ||
      row.left + 28 > area.right || row.bottom - row.top < 16) {
    return false;
  }
  auto at = [&](int x, int y) {
    return pixels[static_cast<size_t>(y - area.top) * w + (x - area.left)];
  };
  const int middle = (row.top + row.bottom) / 2;
  if (middle - 8 < area.top || middle + 8 > area.bottom) return false;
  const COLORREF ground = at(row.left + 1, middle);
  for (int y = middle - 8; y < middle + 8; ++y) {
    for (int x = row.left + 12; x < row.left + 28; ++x) {
      const COLORREF c = at(x, y);
      const int d = std::abs(GetRValue(c) - GetRValue(ground)) +
                    std::abs(GetGValue(c) - GetGValue(ground)) +
                    std::abs(GetBValue(c) - GetBValue(ground));
      if (d > 90) return true;
    }
  }
  return false;
}

// Whether `menu`'s window is on screen at full opacity within 5 s.
bool WaitUntilMenuShownWhole(HMENU menu) {
  HWND popup = ixo_test::MenuWindowOf(menu);
  return popup && ixo_test::WaitUntilShownWhole(popup);
}

// The colour at the free right end of `menu`'s last entry and a picture of
// it, once its window has no painting left to do (the menu's loop on the
// caller's thread answers the paint it is sent).
void LookAtMenu(HMENU menu, COLORREF* colour, const std::wstring& shot) {
  for (HWND popup = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); popup;
       popup = FindWindowExW(nullptr, popup, L"#32768", nullptr)) {
    if (reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0)) != menu) continue;
    UpdateWindow(popup);
    ixo_test::WaitUntilShownWhole(popup);
    RECT shown{};
    if (!shot.empty() && GetWindowRect(popup, &shown)) ixo_test::SaveXScreenAreaPng(shown, shot);
  }
  RECT last{};
  const int count = GetMenuItemCount(menu);
  if (colour && count > 0 && GetMenuItemRect(nullptr, menu, count - 1, &last)) {
    HDC screen = GetDC(nullptr);
    *colour = GetPixel(screen, last.right - 6, (last.top + last.bottom) / 2);
    ReleaseDC(nullptr, screen);
  }
}

// The real click at `at`, then real clicks on each entry of `path` in the
// menu the one before it opened; "" when done. Runs on a thread of its own
// while the menu's loop runs on the caller's.
std::string ClickThroughMenus(POINT at, int button, const std::vector<std::wstring>& path,
                              COLORREF* first_menu_colour = nullptr,
                              const std::wstring& first_menu_shot = L"") {
  ixo_test::RunXdotool(L"mousemove " + At(at) + L" click " + std::to_wstring(button));
  for (const std::wstring& label : path) {
    HMENU menu = nullptr;
    HMENU first_shown = nullptr;
    int index = -1;
    RECT entry{};
    const std::string failure = FindOpenEntry(label, &menu, &index, &first_shown);
    if (!first_shown) return failure;
    if ((first_menu_colour || !first_menu_shot.empty()) && &label == &path.front()) {
      // The menu that holds the entry, else the one that opened.
      LookAtMenu(menu ? menu : first_shown, first_menu_colour, first_menu_shot);
    }
    if (!failure.empty()) return failure;
    // The pointer goes onto the entry once the menu is shown whole: moved
    // there while the menu was still appearing, on a loaded machine, the
    // entry was seen never to light.
    if (!WaitUntilMenuShownWhole(menu)) return "the menu never showed whole";
    if (!GetMenuItemRect(nullptr, menu, index, &entry)) return "no such entry in the menu";
    // The click goes in once the menu's loop has lit the entry under the
    // pointer: before that it may still take the click for another row. The
    // loop also runs the rest of the thread's messages (a shell window's first
    // paint, the start's posted work), which a loaded machine stretches past 5 s.
    if (!ixo_test::PointAtMenuEntryUntilLit(menu, index, entry, 20000)) {
      return "the entry never lit under the pointer";
    }
    ixo_test::RunXdotool(L"click 1");
  }
  return "";
}

}  // namespace

std::string WhileMenusRun(const std::function<std::string()>& user) {
  static std::atomic<bool> give_up{false};
  give_up = false;
  const UINT_PTR guard = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
    if (give_up) EndMenu();
  });
  std::atomic<bool> done{false};
  std::string failure;
  std::thread person([&] {
    failure = user();
    give_up = true;
    done = true;
  });
  const uint64_t end = GetTickCount64() + 40000;
  while (!done && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  give_up = true;
  person.join();
  KillTimer(nullptr, guard);
  const ::testing::AssertionResult closed = ixo_test::WaitForMenusClosed();
  if (!closed && failure.empty()) failure = closed.message();
  // A press on a menu's button right after the menu closed is taken for the
  // one that closed it; the next menu is opened by a press of its own. The
  // guard compares the press's message time, which Wine takes from the X
  // server's clock, so the next press keeps well clear of its window.
  ixo_test::PumpMessagesFor(4 * static_cast<int>(MenuDismissGuard::kWindowMs));
  return failure;
}

std::string ClickAndPickMenuPath(POINT at, int button, const std::vector<std::wstring>& path,
                                 COLORREF* first_menu_colour,
                                 const std::wstring& first_menu_shot) {
  return WhileMenusRun(
      [&] { return ClickThroughMenus(at, button, path, first_menu_colour, first_menu_shot); });
}

std::string MenuEntryStateOnPath(POINT at, int button, const std::vector<std::wstring>& submenus,
                                 const std::wstring& label, UINT* state, std::wstring* line,
                                 const std::wstring& shot) {
  *state = 0;
  if (line) line->clear();
  return WhileMenusRun([&] {
    if (std::string failure = ClickThroughMenus(at, button, submenus); !failure.empty())
      return failure;
    HMENU menu = nullptr;
    int index = -1;
    if (std::string failure = FindOpenEntry(label, &menu, &index); !failure.empty())
      return failure;
    *state = GetMenuState(menu, index, MF_BYPOSITION);
    if (line) *line = MenuItemDataAt(menu, index)->subtitle;
    if (!shot.empty()) LookAtMenu(menu, nullptr, shot);
    return std::string();
  });
}

std::string MenuHoldsEntryOnPath(POINT at, int button, const std::vector<std::wstring>& submenus,
                                 const std::wstring& sibling, const std::wstring& label,
                                 bool* holds) {
  std::vector<MenuEntryShown> entries;
  const std::string failure = MenuEntriesOnPath(at, button, submenus, sibling, &entries);
  *holds = false;
  for (const MenuEntryShown& entry : entries) *holds = *holds || entry.label == label;
  return failure;
}

std::string MenuEntriesOnPath(POINT at, int button, const std::vector<std::wstring>& submenus,
                              const std::wstring& sibling, std::vector<MenuEntryShown>* entries) {
  entries->clear();
  return WhileMenusRun([&] {
    if (std::string failure = ClickThroughMenus(at, button, submenus); !failure.empty())
      return failure;
    HMENU menu = nullptr;
    int index = -1;
    if (std::string failure = FindOpenEntry(sibling, &menu, &index); !failure.empty())
      return failure;
    // A menu is filled before it shows, so the sibling's menu is complete.
    RECT area{};
    std::vector<COLORREF> pixels;
    if (WaitUntilMenuShownWhole(menu) && GetWindowRect(ixo_test::MenuWindowOf(menu), &area)) {
      pixels = ixo_test::XScreenAreaPixels(area);
    }
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      const MenuItemData* item = MenuItemDataAt(menu, i);
      if (!item || item->isSeparator) continue;
      entries->push_back({item->label, item->shortcut, GetMenuState(menu, i, MF_BYPOSITION),
                          item->iconRef.empty() ? item->iconText : item->iconRef});
      RECT row{};
      if (GetMenuItemRect(nullptr, menu, static_cast<UINT>(i), &row)) {
        entries->back().iconShows = IconSquareShowsInk(pixels, area, row);
      }
    }
    return std::string();
  });
}

int64_t OpenAgentTaskWindow(IxoCoordinator& coordinator, const std::string& task_id,
                            const std::string& agent_name) {
  auto* agents = dynamic_cast<IxoAgentSpaceManager*>(&coordinator.services().agent_spaces());
  if (!agents) return 0;
  WindowRequest request;
  request.task_id = task_id;
  request.agent_name = agent_name;
  if (coordinator.window_hosting().RequestBrowser(WindowRequestKind::kAgentTask, "Default", false,
                                                  0, std::move(request)) == 0) {
    return 0;
  }
  int64_t shell_id = 0;
  const uint64_t end = GetTickCount64() + 8000;
  auto hosted = [&] {
    const AgentSpaceRecord* task = agents->FindTask(task_id);
    shell_id = task ? coordinator.shell_table().IdForKey(task->windowId).value_or(0) : 0;
    return shell_id > 0 && coordinator.shell_table().IsAgent(shell_id);
  };
  while (!hosted() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return hosted() ? shell_id : 0;
}

int64_t WatchNewAgentTaskIn(IxoCoordinator& coordinator, IxoShellWindow* shell,
                            const std::string& task_id) {
  const int64_t task_window = OpenAgentTaskWindow(coordinator, task_id, "codex");
  if (task_window == 0 || !shell) return 0;
  const std::string task_space = coordinator.shell_table().Find(task_window)->CurrentSpaceId();
  IxoAgentSpacesAccess& agents = coordinator.services().agent_spaces();
  coordinator.agents().WatchTask(task_id, coordinator.agents().ShellIdOf(shell));
  const bool shown = ixo_test::WaitForState(
      [&] { return agents.WatchHandedOver() && shell->CurrentSpaceId() == task_space; },
      "the task's browser to be handed into the window");
  return shown ? task_window : 0;
}

bool WatchEndedInto(IxoCoordinator& coordinator, const IxoShellWindow* shell,
                    const std::string& own_space, int64_t task_window) {
  const bool back = ixo_test::WaitForState(
      [&] {
        const IxoHostedShell* holder = coordinator.shell_table().FindByKey(task_window);
        return holder && holder->IsAgentShell();
      },
      "the agent's browser to go back to the agent's window");
  return back && shell->CurrentSpaceId() == own_space && shell->HandedOverTask().empty() &&
         coordinator.services().agent_spaces().WatchedTaskId().empty();
}

IxoShellWindow* AwaitIncognitoWindow(IxoCoordinator& coordinator, const IxoShellWindow* besides) {
  IxoShellWindow* found = nullptr;
  auto shown = [&] {
    for (const auto& [id, entry] : coordinator.shell_table().shells()) {
      auto* shell = dynamic_cast<IxoShellWindow*>(entry.shell.get());
      if (shell && shell != besides && shell->window_handle() && shell->params().incognito &&
          shell->ActiveBrowserId() > 0 && IsWindowVisible(shell->window_handle())) {
        found = shell;
        return true;
      }
    }
    return false;
  };
  const uint64_t end = GetTickCount64() + 10000;
  while (!shown() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return found;
}

IxoShellWindow* ShellInFront(IxoCoordinator& coordinator, int64_t window) {
  IxoShellWindow* shell = nullptr;
  if (!WaitForShellOf(coordinator, window, &shell)) return nullptr;
  const HWND hwnd = shell->window_handle();
  SetWindowPos(hwnd, HWND_TOP, 40, 30, 1000, 640, SWP_SHOWWINDOW);
  SetForegroundWindow(hwnd);
  return ixo_test::WaitForForeground(hwnd) ? shell : nullptr;
}

IxoShellWindow* AwaitIncognitoWindowInFront(IxoCoordinator& coordinator,
                                            const IxoShellWindow* besides) {
  IxoShellWindow* shell = AwaitIncognitoWindow(coordinator, besides);
  if (!shell) return nullptr;
  const HWND hwnd = shell->window_handle();
  SetWindowPos(hwnd, HWND_TOP, 60, 50, 1100, 700, SWP_SHOWWINDOW);
  SetForegroundWindow(hwnd);
  return ixo_test::WaitForForeground(hwnd) ? shell : nullptr;
}

}  // namespace ixo_client
