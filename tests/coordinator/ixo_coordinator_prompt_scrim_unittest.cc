// The scrim under a prompt of a shell window the coordinator made over the
// stand-in engine, opened with the window's own chord through the real
// keyboard hook (xdotool): the window behind the prompt stays in sight,
// dimmed, on a desktop that composes translucency and on one that does not.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_owner_moved_under_prompt.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_i18n.h"
#include "ixo_menu.h"
#include "ixo_prompt.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_window_hosts.h"

namespace ixo_client {
namespace {

struct ScrimWatch {
  // Lives only while its loop runs: the prompt is a local of the command.
  IxoPrompt* prompt = nullptr;
  bool finished = false;
  HWND scrim = nullptr;
  std::vector<POINT> points;  // screen points outside the prompt
  std::vector<COLORREF> during;
  bool forced = false;
};

ScrimWatch* g_watch = nullptr;

COLORREF ScreenPixel(POINT p) {
  HDC dc = GetDC(nullptr);
  const COLORREF pixel = GetPixel(dc, p.x, p.y);
  ReleaseDC(nullptr, dc);
  return pixel;
}

// Runs inside the prompt's own loop once it shows.
void CALLBACK WhilePromptRuns(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  ScrimWatch* w = g_watch;
  if (!w || !w->prompt) return;
  w->scrim = w->prompt->scrim();
  if (w->scrim) UpdateWindow(w->scrim);
  UpdateWindow(w->prompt->Hwnd());
  RECT area{};
  if (w->scrim) GetWindowRect(w->scrim, &area);
  ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\prompt_scrim_over_window.png");
  for (POINT p : w->points) w->during.push_back(ScreenPixel(p));
  w->prompt->Finish(w->prompt->spec().cancelIndex);
  w->finished = true;
}

void CALLBACK EndStuckPrompt(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (g_watch && g_watch->prompt && !g_watch->finished) {
    g_watch->forced = true;
    g_watch->prompt->Finish(0);
    g_watch->finished = true;
  }
}

void WatchPrompt(IxoPrompt* prompt, void* context) {
  auto* w = static_cast<ScrimWatch*>(context);
  w->prompt = prompt;
  SetTimer(nullptr, 0, 700, &WhilePromptRuns);
  SetTimer(nullptr, 0, 8000, &EndStuckPrompt);
}

int Brightness(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); }

class IxoPromptScrimTest : public IxoCoordinatorRealShellTest {
 protected:
  void SetUp() override {
    IxoCoordinatorRealShellTest::SetUp();
    MakeShell();
  }
  void TearDown() override {
    SetPromptObserverForTesting(nullptr, nullptr);
    g_watch = nullptr;
    IxoCoordinatorRealShellTest::TearDown();
  }
};

TEST_F(IxoPromptScrimTest, TheWindowBehindAPromptShowsThroughItsScrimDimmed) {
  OpenTab("https://second.example/");
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove 1 1"));
  UpdateWindow(shell_->window_handle());
  ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
  // Points across the window, near its corners, where no prompt sits.
  RECT client{};
  GetClientRect(shell_->window_handle(), &client);
  ScrimWatch watch;
  for (POINT p : {POINT{12, 12}, POINT{client.right / 2, 30}, POINT{client.right - 40, client.bottom - 30},
                  POINT{30, client.bottom - 30}, POINT{client.right / 2, client.bottom - 20}}) {
    ClientToScreen(shell_->window_handle(), &p);
    watch.points.push_back(p);
  }
  std::vector<COLORREF> before;
  for (POINT p : watch.points) before.push_back(ScreenPixel(p));
  ScreenshotWindow(L"prompt_scrim_before.png");

  g_watch = &watch;
  SetPromptObserverForTesting(&WatchPrompt, &watch);
  SetForegroundWindow(shell_->window_handle());
  ASSERT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
  // "Bookmark All Tabs" asks for the folder's name.
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+d"));
  ASSERT_TRUE(PumpUntil([&] { return watch.finished; }, 10000))
      << "the prompt came and went";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  SetPromptObserverForTesting(nullptr, nullptr);
  g_watch = nullptr;

  ASSERT_NE(watch.scrim, nullptr) << "the prompt dims its owner";
  EXPECT_FALSE(watch.forced);
  ASSERT_EQ(watch.during.size(), before.size());
  int bright = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    const COLORREF was = before[i];
    const COLORREF now = watch.during[i];
    SCOPED_TRACE(testing::Message() << "point " << i << " before " << std::hex << was << " during " << now);
    if (Brightness(was) < 120) continue;
    ++bright;
    // Darker than the window, but the window: each channel about seven
    // tenths of what it was, never black.
    EXPECT_LT(Brightness(now), Brightness(was));
    EXPECT_GT(Brightness(now), Brightness(was) / 2);
    for (int shift : {0, 8, 16}) {
      const int a = (was >> shift) & 0xFF;
      const int b = (now >> shift) & 0xFF;
      EXPECT_NEAR(b, a * 178 / 255, 24) << "channel " << shift;
    }
  }
  EXPECT_GE(bright, 2) << "the window shows light points to compare";
}

bool Inside(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The visible popup menus of this thread, first opened first.
std::vector<HWND> OpenMenus() {
  std::vector<HWND> menus;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM lp) -> BOOL {
        wchar_t cls[16]{};
        GetClassNameW(hwnd, cls, 16);
        if (IsWindowVisible(hwnd) && std::wstring(cls) == L"#32768") {
          reinterpret_cast<std::vector<HWND>*>(lp)->insert(
              reinterpret_cast<std::vector<HWND>*>(lp)->begin(), hwnd);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&menus));
  return menus;
}

bool MoveTo(const RECT& item, const wchar_t* then) {
  return ixo_test::RunXdotool(L"mousemove " + std::to_wstring((item.left + item.right) / 2) +
                              L" " + std::to_wstring((item.top + item.bottom) / 2) + then);
}

struct DimWatch {
  IxoPrompt* prompt = nullptr;
  RECT window{};                     // the shell's client area on the screen
  std::vector<uint32_t> before;      // its pixels before the menu opened
  std::vector<RECT> menus;           // where the menus were
  double menuMismatch = 1.0;         // of the pixels where the menus were
  double windowMismatch = 1.0;       // of every pixel the prompt leaves in sight
  bool matched = false;
  bool finished = false;
  ULONGLONG giveUpAt = 0;
  UINT_PTR timer = 0;
};

DimWatch* g_dim = nullptr;

// Compares the screen with the dimmed window of before, each tick, until they
// agree or time runs out; then answers the prompt as Escape would.
void CALLBACK CompareWhilePromptRuns(HWND, UINT, UINT_PTR, DWORD) {
  DimWatch* w = g_dim;
  if (!w || !w->prompt || w->finished) return;
  HWND prompt = w->prompt->Hwnd();
  if (prompt && IsWindowVisible(prompt) && w->prompt->scrim() && OpenMenus().empty()) {
    RECT card{};
    GetWindowRect(prompt, &card);
    InflateRect(&card, 12, 12);  // its frame and shadow
    const std::vector<uint32_t> now = ixo_test::ScreenAreaPixels(w->window);
    const int width = w->window.right - w->window.left;
    int menuAll = 0, menuOff = 0, all = 0, off = 0;
    for (size_t i = 0; i < now.size() && i < w->before.size(); ++i) {
      const int x = w->window.left + static_cast<int>(i) % width;
      const int y = w->window.top + static_cast<int>(i) / width;
      if (Inside(card, x, y)) continue;
      bool differs = false;
      for (int shift : {0, 8, 16}) {
        const int expected = static_cast<int>((w->before[i] >> shift) & 0xFF) * 178 / 255;
        const int seen = static_cast<int>((now[i] >> shift) & 0xFF);
        if (std::abs(seen - expected) > 14) differs = true;
      }
      ++all;
      off += differs ? 1 : 0;
      for (const RECT& menu : w->menus) {
        if (!Inside(menu, x, y)) continue;
        ++menuAll;
        menuOff += differs ? 1 : 0;
        break;
      }
    }
    w->windowMismatch = all ? static_cast<double>(off) / all : 1.0;
    w->menuMismatch = menuAll ? static_cast<double>(menuOff) / menuAll : 1.0;
    w->matched = menuAll > 0 && w->windowMismatch < 0.01 && w->menuMismatch < 0.01;
  }
  if (w->matched || GetTickCount64() >= w->giveUpAt) {
    RECT area = w->window;
    ixo_test::SaveScreenAreaPng(area, nullptr,
                                ixo_test::ExeDir() + L"\\prompt_scrim_after_menu.png");
    KillTimer(nullptr, w->timer);
    w->finished = true;
    w->prompt->Finish(w->prompt->spec().cancelIndex);
  }
}

void WatchDimming(IxoPrompt* prompt, void* context) {
  auto* w = static_cast<DimWatch*>(context);
  w->prompt = prompt;
  w->giveUpAt = GetTickCount64() + 6000;
  w->timer = SetTimer(nullptr, 0, 50, &CompareWhilePromptRuns);
}

// Clicks through the open app menu to a command of one of its submenus, one
// step a tick, so the menu's own loop takes each click.
struct MenuPath {
  int command = 0;
  std::wstring submenuLabel;
  std::vector<RECT>* menus = nullptr;  // where the open menus were
  int step = 0;
  HMENU submenu = nullptr;
  bool clicked = false;
  ULONGLONG clickedAt = 0;
  std::string trail;  // how far it got, for a failure message
  ULONGLONG giveUpAt = 0;
  UINT_PTR timer = 0;
};

MenuPath* g_path = nullptr;

void CALLBACK StepThroughMenus(HWND, UINT, UINT_PTR, DWORD) {
  MenuPath* p = g_path;
  if (!p) return;
  const std::vector<HWND> open = OpenMenus();
  if (p->clicked) {
    // A click the menu did not take must not leave it open for ever.
    if (!open.empty() && GetTickCount64() >= p->clickedAt + 3000) {
      p->trail += "the menus stayed open after the click; ";
      p->clicked = false;
      p->giveUpAt = 0;
      EndMenu();
    }
    return;
  }
  if (GetTickCount64() >= p->giveUpAt) {
    if (!open.empty()) p->trail += "gave up with the menus open; ";
    EndMenu();
    return;
  }
  if (p->step == 0 && open.size() == 1) {
    if (!ixo_test::IsShownWhole(open[0])) return;  // Clicked once it shows whole.
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(open[0], MN_GETHMENU, 0, 0));
    p->trail += "menu of " + std::to_string(GetMenuItemCount(menu)) + " items; ";
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      MENUITEMINFOW info{};
      info.cbSize = sizeof(info);
      info.fMask = MIIM_DATA;
      GetMenuItemInfoW(menu, i, TRUE, &info);
      const auto* row = reinterpret_cast<const MenuItemData*>(info.dwItemData);
      HMENU sub = GetSubMenu(menu, i);
      if (!sub || !row || row->tag != kMenuItemTag || row->label.rfind(p->submenuLabel, 0) != 0) {
        continue;
      }
      RECT item{};
      if (GetMenuItemRect(nullptr, menu, i, &item) && MoveTo(item, L" click 1")) {
        p->submenu = sub;
        p->step = 1;
        p->trail += "submenu clicked; ";
      }
      return;
    }
    p->trail += "no submenu; ";
    EndMenu();
  } else if (p->step == 1 && open.size() >= 2) {
    for (HWND m : open) {
      RECT r{};
      GetWindowRect(m, &r);
      p->menus->push_back(r);
    }
    for (int k = 0; k < GetMenuItemCount(p->submenu); ++k) {
      RECT item{};
      if (GetMenuItemID(p->submenu, k) == static_cast<UINT>(p->command) &&
          GetMenuItemRect(nullptr, p->submenu, k, &item)) {
        p->trail += "command state " + std::to_string(GetMenuState(p->submenu, k, MF_BYPOSITION)) +
                    "; ";
        p->clicked = MoveTo(item, L" click 1");
        p->clickedAt = GetTickCount64();
        return;
      }
    }
    p->trail += "no command in the submenu; ";
    EndMenu();
  }
}

TEST_F(IxoPromptScrimTest, APromptFromAMenuDimsTheWindowAsItWasWithoutTheClosedMenu) {
  ASSERT_TRUE(coordinator_->local_store().AddSpace("extra", "Default", "Extra", "#000000", "", 1));
  services_->spaces_deletable = true;
  OpenTab("https://second.example/");
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
  HWND shell = shell_->window_handle();
  const struct {
    int command;
    const char* what;
  } cases[] = {{1053, "rename the Space"}, {1056, "delete the Space"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetForegroundWindow(shell);
    RedrawWindow(shell, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    DimWatch watch;
    GetClientRect(shell, &watch.window);
    MapWindowPoints(shell, nullptr, reinterpret_cast<POINT*>(&watch.window), 2);
    // The window as it stands, once two reads in a row agree.
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] {
          std::vector<uint32_t> now = ixo_test::ScreenAreaPixels(watch.window);
          const bool same = !now.empty() && now == watch.before;
          watch.before = std::move(now);
          return same;
        },
        5000));

    // The app menu, then its Spaces submenu, then the command, all clicked.
    const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
    RECT button = layout.appMenu;
    MapWindowPoints(shell, nullptr, reinterpret_cast<POINT*>(&button), 2);
    MenuPath path;
    path.command = c.command;
    path.submenuLabel = I18nString("appMenu.spaces");
    path.menus = &watch.menus;
    path.giveUpAt = GetTickCount64() + 10000;
    g_path = &path;
    path.timer = SetTimer(nullptr, 0, 40, &StepThroughMenus);
    g_dim = &watch;
    SetPromptObserverForTesting(&WatchDimming, &watch);
    const bool pressed = MoveTo(button, L" click 1");
    const bool done = pressed && PumpUntil([&] { return watch.finished; }, 15000);
    SetPromptObserverForTesting(nullptr, nullptr);
    g_dim = nullptr;
    KillTimer(nullptr, path.timer);
    g_path = nullptr;
    ASSERT_TRUE(pressed);
    ASSERT_TRUE(path.clicked) << "the command was in the Spaces submenu: " << path.trail;
    ASSERT_TRUE(done) << "the prompt came and went";
    EXPECT_TRUE(watch.matched) << "of the pixels where the menus were, " << watch.menuMismatch
                               << " differ from the dimmed window; of all in sight, "
                               << watch.windowMismatch;
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
    PumpUntil([&] { return IsWindowEnabled(shell) != FALSE; });
  }
}

// The window behind an open prompt is moved or given another size (each with
// the window's own SetWindowPos, where a drag or a maximise ends too): the
// dimming goes with it, over exactly its new client area, and nothing dimmed
// stays where the window was.
TEST_F(IxoPromptScrimTest, TheScrimFollowsItsWindowMovedOrResizedUnderThePrompt) {
  ASSERT_TRUE(coordinator_->local_store().AddSpace("extra", "Default", "Extra", "#000000", "", 1));
  services_->spaces_deletable = true;
  OpenTab("https://second.example/");
  HWND shell = shell_->window_handle();
  const RECT start{20, 20, 1120, 720};
  const struct {
    int command;
    RECT target;
    const char* what;
  } cases[] = {
      {1053, RECT{180, 80, 1280, 780}, "rename, the window moved"},
      {1056, RECT{16, 16, 1120, 720}, "delete, the window widened at its left and top edges"},
      {1053, RECT{20, 20, 960, 600}, "rename, the window narrowed at its right and bottom edges"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
    SetForegroundWindow(shell);
    ixo_test::OwnerMovedUnderPrompt watch;
    ASSERT_TRUE(watch.Prepare(shell, start, c.target));
    watch.screenshot = ixo_test::ExeDir() + L"\\prompt_scrim_followed_" +
                       std::to_wstring(c.command) + L"_" + std::to_wstring(c.target.left) + L".png";

    // The app menu, then its Spaces submenu, then the command, all clicked.
    const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
    RECT button = layout.appMenu;
    MapWindowPoints(shell, nullptr, reinterpret_cast<POINT*>(&button), 2);
    std::vector<RECT> menus;
    MenuPath path;
    path.command = c.command;
    path.submenuLabel = I18nString("appMenu.spaces");
    path.menus = &menus;
    path.giveUpAt = GetTickCount64() + 10000;
    g_path = &path;
    path.timer = SetTimer(nullptr, 0, 40, &StepThroughMenus);
    SetPromptObserverForTesting(&ixo_test::WatchOwnerMove, &watch);
    const bool pressed = MoveTo(button, L" click 1");
    const bool done = pressed && PumpUntil([&] { return watch.finished; }, 20000);
    SetPromptObserverForTesting(nullptr, nullptr);
    ixo_test::CurrentOwnerMove() = nullptr;
    KillTimer(nullptr, path.timer);
    g_path = nullptr;
    ASSERT_TRUE(pressed);
    ASSERT_TRUE(path.clicked) << "the command was in the Spaces submenu: " << path.trail;
    ASSERT_TRUE(done) << "the prompt came and went";
    EXPECT_TRUE(watch.moved);
    EXPECT_TRUE(watch.matched) << "the scrim at (" << watch.scrimAt.left << "," << watch.scrimAt.top
                               << ")-(" << watch.scrimAt.right << "," << watch.scrimAt.bottom
                               << "), the client area at (" << watch.clientAt.left << ","
                               << watch.clientAt.top << ")-(" << watch.clientAt.right << ","
                               << watch.clientAt.bottom << "); of the pixels the move changed, "
                               << watch.bandMismatch << " differ from the window dimmed at its new "
                               << "place, of all, " << watch.mismatch << ", within ("
                               << watch.offAt.left << "," << watch.offAt.top << ")-("
                               << watch.offAt.right << "," << watch.offAt.bottom << ")";
    PumpUntil([&] { return IsWindowEnabled(shell) != FALSE; });
    SetWindowPos(shell, nullptr, start.left, start.top, start.right - start.left,
                 start.bottom - start.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// A person clicks the dimmed window behind a prompt, then the prompt's
// button: the click on the scrim must leave the prompt in front (above the
// scrim where the display stacks them too), so the button's click answers it.
struct ScrimClick {
  std::atomic<HWND> prompt{nullptr};
  std::atomic<HWND> button{nullptr};
  std::atomic<HWND> scrim{nullptr};
  std::atomic<bool> scrim_clicked{false};  // its button-up reached the loop
};
ScrimClick* g_scrim_click = nullptr;

bool PromptInFront(HWND prompt) {
  BYTE alpha = 255;
  DWORD flags = 0;
  if ((GetWindowLongPtrW(prompt, GWL_EXSTYLE) & WS_EX_LAYERED) &&
      GetLayeredWindowAttributes(prompt, nullptr, &alpha, &flags) && (flags & LWA_ALPHA) &&
      alpha != 255) {
    return false;
  }
  return IsWindowVisible(prompt) && GetForegroundWindow() == prompt;
}

bool Above(HWND upper, HWND lower) {
  for (HWND h = GetWindow(lower, GW_HWNDPREV); h; h = GetWindow(h, GW_HWNDPREV)) {
    if (h == upper) return true;
  }
  return false;
}

LRESULT CALLBACK SeeScrimClicks(int code, WPARAM wparam, LPARAM lparam) {
  const auto* mouse = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lparam);
  if (code == HC_ACTION && g_scrim_click && mouse && wparam == WM_LBUTTONUP &&
      mouse->hwnd && mouse->hwnd == g_scrim_click->scrim.load()) {
    g_scrim_click->scrim_clicked = true;
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// Runs inside the prompt's loop, where its scrim exists.
void CALLBACK NoteScrim(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  HWND prompt = g_scrim_click ? g_scrim_click->prompt.load() : nullptr;
  if (!prompt) return;
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
    wchar_t name[32] = {};
    if (GetClassNameW(h, name, 32) && wcscmp(name, L"IxoDialogScrim") == 0 &&
        GetWindow(h, GW_OWNER) == GetWindow(prompt, GW_OWNER)) {
      g_scrim_click->scrim = h;
    }
  }
}

void WatchScrimClick(IxoPrompt* prompt, void* context) {
  auto* c = static_cast<ScrimClick*>(context);
  c->button = prompt->button(prompt->spec().cancelIndex);
  c->prompt = prompt->Hwnd();
  SetTimer(nullptr, 0, 10, &NoteScrim);
}

// Polled from the person's thread while the test's thread runs the prompt.
bool WaitFromPerson(const std::function<bool()>& state) {
  const ULONGLONG until = GetTickCount64() + 15000;
  while (!state() && GetTickCount64() < until) Sleep(20);
  return state();
}

void ClickAt(POINT at) {
  ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " + std::to_wstring(at.y) +
                       L" click 1");
}

// Presses Bookmark All Tabs, which asks for the folder's name, in the window
// in front; once its prompt is in front over a scrim, `person` acts on it from
// a thread of its own and answers what went wrong (empty when nothing did).
std::string AsAPersonAtTheBookmarkPrompt(ScrimClick& c,
                                         const std::function<std::string(HWND)>& person) {
  g_scrim_click = &c;
  SetPromptObserverForTesting(&WatchScrimClick, &c);
  std::string failure;
  std::atomic<bool> done{false};
  std::thread user([&] {
    HWND prompt = nullptr;
    if (!WaitFromPerson([&] { return c.scrim.load() && PromptInFront(c.prompt.load()); })) {
      failure = c.prompt.load() ? "the prompt never came to the front over a scrim" : "no prompt";
    } else {
      prompt = c.prompt.load();
      failure = person(prompt);
    }
    // A prompt left up is closed, so the test fails instead of hanging in its loop.
    if (prompt && IsWindowVisible(prompt)) PostMessageW(prompt, WM_CLOSE, 0, 0);
    done = true;
  });
  if (!ixo_test::RunXdotool(L"key ctrl+shift+d")) failure = "the chord was not pressed";
  const ULONGLONG until = GetTickCount64() + 60000;
  while (!(done && (!c.prompt.load() || !IsWindowVisible(c.prompt.load()))) &&
         GetTickCount64() < until) {
    ixo_test::PumpMessagesFor(20);
  }
  user.join();
  SetPromptObserverForTesting(nullptr, nullptr);
  g_scrim_click = nullptr;
  return failure;
}

// The prompt hides when its loop ends; one still up never got the click.
std::string ClickToAnswer(HWND prompt, HWND button) {
  RECT b{};
  GetWindowRect(button, &b);
  ClickAt(POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
  return WaitFromPerson([&] { return !IsWindowVisible(prompt); })
             ? ""
             : "the click on the prompt's button did not answer it";
}

TEST_F(IxoPromptScrimTest, AClickOnTheScrimLeavesThePromptAnsweringItsButtons) {
  ScrimClick c;
  HHOOK hook = SetWindowsHookExW(WH_MOUSE, &SeeScrimClicks, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  SetForegroundWindow(shell_->window_handle());
  ASSERT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
  const std::string failure = AsAPersonAtTheBookmarkPrompt(c, [&](HWND prompt) -> std::string {
    RECT scrim{}, box{}, b{};
    GetWindowRect(c.scrim.load(), &scrim);
    GetWindowRect(prompt, &box);
    GetWindowRect(c.button.load(), &b);
    // On the dimmed window, left of the prompt.
    ClickAt(POINT{(scrim.left + box.left) / 2, (box.top + box.bottom) / 2});
    if (!WaitFromPerson([&] { return c.scrim_clicked.load(); })) {
      return "the click on the scrim never reached it";
    }
    if (!WaitFromPerson([&] { return PromptInFront(prompt) && Above(prompt, c.scrim.load()); })) {
      return "the prompt lost the front to its scrim";
    }
    if (WindowFromPoint(POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2}) !=
        c.button.load()) {
      return "the button is not under its own centre";
    }
    return ClickToAnswer(prompt, c.button.load());
  });
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(failure, "");
}

// A prompt of the second of two windows: only that window is disabled and
// dimmed, a real click in the first window brings it to the front while the
// prompt waits, and the prompt's own button, clicked there, answers it and
// gives the front back to its window, enabled again.
TEST_F(IxoPromptScrimTest, APromptOfTheSecondWindowLeavesTheFirstUsableAndReturnsToItsOwner) {
  IxoShellWindow* first_shell = shell_;
  const ixo_framework::WindowId second_id = engine_->OpenWindowForTesting(
      ixo_framework::kUser, "Default", "Second", "https://second.example/");
  Pump();
  ASSERT_NE(shell_, first_shell) << "the coordinator made the second window";
  ixo_framework::TabId tab = 0;
  engine_->OpenTab(&tab, second_id, "https://third.example/");
  Pump();
  const HWND first = first_shell->window_handle();
  const HWND second = shell_->window_handle();
  ASSERT_NE(second, nullptr);
  // Side by side, so the prompt centred on the second covers nothing of the first.
  SetWindowPos(first, nullptr, 0, 0, 640, 600, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(second, HWND_TOP, 640, 0, 640, 600, SWP_SHOWWINDOW);
  UpdateWindow(first);
  UpdateWindow(second);
  SetForegroundWindow(second);
  ASSERT_TRUE(ixo_test::WaitForForeground(second));

  ScrimClick c;
  const std::string failure = AsAPersonAtTheBookmarkPrompt(c, [&](HWND prompt) -> std::string {
    RECT scrim{}, client{}, box{}, first_box{};
    GetWindowRect(c.scrim.load(), &scrim);
    GetClientRect(second, &client);
    MapWindowPoints(second, nullptr, reinterpret_cast<POINT*>(&client), 2);
    GetWindowRect(prompt, &box);
    GetWindowRect(first, &first_box);
    if (GetWindow(prompt, GW_OWNER) != second) return "the prompt is not the second window's";
    if (!EqualRect(&scrim, &client)) return "the scrim is not over the second window's client area";
    if (IsWindowEnabled(second) || !IsWindowEnabled(first)) {
      return "not only the prompt's own window is disabled";
    }
    if (box.left < first_box.right) return "the prompt overlaps the first window";
    ClickAt(POINT{(first_box.left + first_box.right) / 2, (first_box.top + first_box.bottom) / 2});
    if (!WaitFromPerson([&] { return GetAncestor(GetForegroundWindow(), GA_ROOT) == first; })) {
      return "the click did not bring the first window to the front";
    }
    if (!IsWindowVisible(prompt)) return "the click in the first window ended the prompt";
    return ClickToAnswer(prompt, c.button.load());
  });
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(PumpUntil([&] { return IsWindowEnabled(second) != FALSE; }))
      << "the prompt's window stayed disabled";
  EXPECT_TRUE(ixo_test::WaitForForeground(second));
  EXPECT_FALSE(FindWindowW(L"IxoDialogScrim", nullptr)) << "a scrim stayed";
}

// Posts the thread's quit from inside the prompt's own loop.
void CALLBACK QuitWhilePromptRuns(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  PostQuitMessage(7);
}

void QuitOnceShown(IxoPrompt*, void* context) {
  *static_cast<bool*>(context) = true;
  SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &QuitWhilePromptRuns);
}

TEST_F(IxoPromptScrimTest, AQuitEndsThePromptOverTheWindowAndIsNotPostedAgain) {
  OpenTab("https://second.example/");
  HWND shell = shell_->window_handle();
  bool asked = false;
  SetPromptObserverForTesting(&QuitOnceShown, &asked);
  SetForegroundWindow(shell);
  ASSERT_TRUE(ixo_test::WaitForForeground(shell));
  // "Bookmark All Tabs" asks for the folder's name.
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+d"));
  // The test's own pump, so a quit posted again is seen, not dispatched.
  bool quitSeen = false;
  auto drain = [&] {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quitSeen = true;
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  };
  const ULONGLONG until = GetTickCount64() + 15000;
  auto ended = [&] {
    return asked && IsWindowEnabled(shell) && !FindWindowW(L"IxoDialogScrim", nullptr);
  };
  while (!ended() && GetTickCount64() < until) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    drain();
  }
  SetPromptObserverForTesting(nullptr, nullptr);
  ASSERT_TRUE(asked) << "the chord asked nothing";
  ASSERT_TRUE(ended()) << "the quit did not end the prompt";
  drain();
  EXPECT_FALSE(quitSeen) << "the prompt posted the quit again";
  HWND prompt = FindWindowW(L"IxoPrompt", nullptr);
  EXPECT_TRUE(!prompt || !IsWindowVisible(prompt)) << "the prompt stayed in sight";
  EXPECT_TRUE(ixo_test::WaitForForeground(shell));
}

}  // namespace
}  // namespace ixo_client
