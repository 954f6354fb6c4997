// The shell window as the built-in coordinator makes it over the stand-in
// engine, when the program goes to the background and comes back and when a
// person uses the mouse's side buttons over the sidebar: leaving the
// foreground forgets a held Alt and drops the foreground-only look, coming
// back gives the focus by how the window is brought back, and a side-button
// click that switched the Space is not also sent on as the page's back command.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_keyboard_hook.h"
#include "ixo_library_overlay.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_pane_chrome.h"
#include "ixo_screenshot_editor.h"
#include "ixo_screenshot_export.h"
#include "ixo_shell_appearance.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

bool PumpUntil(const std::function<bool()>& done, ULONGLONG ms) {
  const ULONGLONG until = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < until) ixo_test::PumpMessagesFor(20);
  return done();
}

// Until `other` is in front and the shell window's own thread has handled
// losing the front: a window shown on another thread can take the front by
// itself, and the deactivation it then sends waits in this thread's queue;
// brought back before that, the window was never left.
::testing::AssertionResult WaitUntilLeftFor(HWND shell, HWND other) {
  return ixo_test::WaitForState(
      [&] { return GetForegroundWindow() == other && GetActiveWindow() != shell; },
      "the shell window to lose the front to " + ixo_test::WindowName(other));
}

// Answers as a system without a backdrop would, and records the calls.
class RecordingDwm final : public IxoShellAppearance::Host {
 public:
  bool SetDarkMode(bool) override { return true; }
  bool SetSystemBackdrop(int) override { return false; }
  bool SetAccentAcrylic(bool enable, bool) override {
    calls.push_back(enable ? "accent on" : "accent off");
    return true;
  }
  bool ExtendFrame(int) override { return true; }
  bool SetCaptionColor(COLORREF) override { return true; }
  void SetSystemMenu(bool) override {}
  std::vector<std::string> calls;
};

// A window of another program's thread that can take the foreground.
class OtherThreadWindow {
 public:
  OtherThreadWindow() {
    thread_ = CreateThread(nullptr, 0, &OtherThreadWindow::Run, this, 0, &thread_id_);
    PumpUntil([this] { return window_.load() != nullptr; }, 4000);
  }
  ~OtherThreadWindow() {
    if (HWND w = window_.load()) PostMessageW(w, WM_CLOSE, 0, 0);
    if (thread_) {
      WaitForSingleObject(thread_, 4000);
      CloseHandle(thread_);
    }
  }
  HWND window() const { return window_.load(); }

 private:
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(w, m, wp, lp);
  }
  static DWORD WINAPI Run(void* param) {
    auto* self = static_cast<OtherThreadWindow*>(param);
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"IxoOtherProgramWindow";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, wc.lpszClassName, L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                             700, 300, 300, 200, nullptr, nullptr, wc.hInstance, nullptr);
    self->window_.store(w);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return 0;
  }
  HANDLE thread_ = nullptr;
  DWORD thread_id_ = 0;
  std::atomic<HWND> window_{nullptr};
};

// The messages sent or posted to one window on this thread.
class SentMessages {
 public:
  explicit SentMessages(HWND window) {
    window_ = window;
    hook_ = SetWindowsHookExW(WH_CALLWNDPROC, &Hook, nullptr, GetCurrentThreadId());
    posted_ = SetWindowsHookExW(WH_GETMESSAGE, &Posted, nullptr, GetCurrentThreadId());
  }
  ~SentMessages() {
    if (hook_) UnhookWindowsHookEx(hook_);
    if (posted_) UnhookWindowsHookEx(posted_);
    window_ = nullptr;
    seen_.clear();
  }
  bool Saw(UINT message) const {
    return std::find(seen_.begin(), seen_.end(), message) != seen_.end();
  }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lp);
    if (code == HC_ACTION && sent && sent->hwnd == window_) seen_.push_back(sent->message);
    return CallNextHookEx(nullptr, code, wp, lp);
  }
  static LRESULT CALLBACK Posted(int code, WPARAM wp, LPARAM lp) {
    const auto* msg = reinterpret_cast<const MSG*>(lp);
    if (code == HC_ACTION && wp == PM_REMOVE && msg && msg->hwnd == window_) {
      seen_.push_back(msg->message);
    }
    return CallNextHookEx(nullptr, code, wp, lp);
  }
  static inline HWND window_ = nullptr;
  static inline std::vector<UINT> seen_;
  HHOOK hook_ = nullptr;
  HHOOK posted_ = nullptr;
};

class ShellActivationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(built_.started());
    built_.coordinator().set_access_mode_for_testing(2);
    window_ = built_.engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "Page",
                                                   "https://first.test/");
    ASSERT_TRUE(PumpUntil([&] { return Shell() && Shell()->window_handle(); }, 4000));
    HWND h = Shell()->window_handle();
    SetWindowPos(h, HWND_TOP, 40, 40, 1000, 640, SWP_SHOWWINDOW);
    SetForegroundWindow(h);
    UpdateWindow(h);
    ASSERT_TRUE(ixo_test::WaitForForeground(h));
    ASSERT_TRUE(keys_.Install(&built_.coordinator().windows(),
                              built_.coordinator().preferences()));
  }
  void TearDown() override {
    EXPECT_TRUE(ixo_test::SendInputAndWait(L"keyup alt"));
    keys_.Uninstall();
  }
  IxoShellWindow* Shell() {
    return dynamic_cast<IxoShellWindow*>(built_.coordinator().shell_table().FindByKey(window_));
  }
  // A point of the shell window's client area on the screen, and its size.
  POINT OnScreen(POINT client) {
    ClientToScreen(Shell()->window_handle(), &client);
    return client;
  }
  int ClientWidth() {
    RECT client{};
    GetClientRect(Shell()->window_handle(), &client);
    return client.right;
  }
  int ClientHeight() {
    RECT client{};
    GetClientRect(Shell()->window_handle(), &client);
    return client.bottom;
  }

  BuiltInCoordinator built_;
  IxoBuiltInKeyboardHook keys_;
  WindowId window_ = 0;
};

// Alt held down here and the program left for another one (as Alt+Tab does):
// the Alt is no lone tap any more, the acrylic that only shows in the
// foreground is dropped, and the page hears it lost the focus.
TEST_F(ShellActivationTest, LeavingTheForegroundForgetsTheHeldAltAndTheForegroundLook) {
  RecordingDwm dwm;
  Shell()->set_appearance_host_for_testing(&dwm);
  Shell()->RefreshLayout();
  ASSERT_NE(std::find(dwm.calls.begin(), dwm.calls.end(), "accent on"), dwm.calls.end())
      << "in front, the acrylic stands in for the missing backdrop";
  dwm.calls.clear();

  ASSERT_TRUE(ixo_test::SendInputAndWait(L"keydown alt"));
  ASSERT_NE(keys_.hook(), nullptr);
  ASSERT_TRUE(keys_.hook()->alt_tap_pending()) << "a lone Alt is pending";

  const size_t events_before = built_.engine().events().size();
  OtherThreadWindow other;
  ASSERT_NE(other.window(), nullptr);
  SetForegroundWindow(other.window());
  EXPECT_TRUE(PumpUntil([&] { return !keys_.hook()->alt_tap_pending(); }, 2000))
      << "the Alt held when the program left stays a pending tap";
  EXPECT_NE(std::find(dwm.calls.begin(), dwm.calls.end(), "accent off"), dwm.calls.end())
      << "the foreground-only acrylic stays on in the background";
  bool page_told = false;
  const std::vector<std::string>& events = built_.engine().events();
  for (size_t i = events_before; i < events.size(); ++i) {
    page_told = page_told || events[i].find("\"NotifyWindowFocus\"") != std::string::npos;
  }
  EXPECT_TRUE(page_told) << "the page never heard that it lost the focus";
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"keyup alt"));
  Shell()->set_appearance_host_for_testing(nullptr);
}

// Another program in front, then the window brought back from the keyboard
// (as Alt+Tab does, an activation that is no click): the page takes the
// focus again and the engine hears that it has it and should focus its
// contents, as it heard that it lost it.
TEST_F(ShellActivationTest, ComingBackFromTheKeyboardGivesThePageTheFocusAgain) {
  HWND h = Shell()->window_handle();
  const auto ops_since = [&](size_t from, const std::string& op) {
    const std::vector<std::string>& events = built_.engine().events();
    int n = 0;
    for (size_t i = from; i < events.size(); ++i) {
      n += events[i].find("\"" + op + "\"") != std::string::npos ? 1 : 0;
    }
    return n;
  };
  HWND page = Shell()->host().presented_handle();
  ASSERT_NE(page, nullptr);
  const auto page_focused = [&] { return GetFocus() == page || IsChild(page, GetFocus()); };
  // The person clicks into the page first: it holds the focus when they leave.
  RECT content = Shell()->content_rect();
  POINT inside{(content.left + content.right) / 2, (content.top + content.bottom) / 2};
  ClientToScreen(h, &inside);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(inside.x) + L" " +
                                   std::to_wstring(inside.y) + L" click 1"));
  ASSERT_TRUE(PumpUntil(page_focused, 4000)) << "the click did not focus the page";
  OtherThreadWindow other;
  ASSERT_NE(other.window(), nullptr);
  SetForegroundWindow(other.window());
  ASSERT_TRUE(WaitUntilLeftFor(h, other.window()));
  const size_t before = built_.engine().events().size();
  SetForegroundWindow(h);
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == h; }, 4000));
  EXPECT_TRUE(PumpUntil(page_focused, 4000))
      << "the page did not take the focus back";
  EXPECT_TRUE(PumpUntil([&] { return ops_since(before, "FocusWindowContents") > 0; }, 4000))
      << "the engine was not asked to focus the page's contents";
  EXPECT_GT(ops_since(before, "NotifyWindowFocus"), 0)
      << "the engine never heard the page has the focus again";
}

// Another program in front, then the window brought back, with the focus
// where it was when the window left and perhaps a screenshot editor over the
// page. An open editor takes the focus; otherwise a click activation gives
// it to the page, also when the address field had it, without asking the
// engine to focus the page's contents (which the keyboard's return of the
// page does, above). From the keyboard the page takes the focus also when
// nothing was clicked since the window opened (the first case, before any
// click), and the engine is asked to focus its contents.
TEST_F(ShellActivationTest, ComingBackGivesTheFocusByHowTheWindowIsBroughtBack) {
  enum class Before { kNothingClicked, kPageClicked, kFieldByF6, kNewTabPageField };
  enum class Back { kKeyboard, kClickOnSidebar };
  enum class Gets { kPage, kField, kEditor, kNewTabPageField };
  const struct {
    const char* name;
    Before before;
    bool editor;
    Back back;
    Gets gets;
    bool contents;  // the engine is asked to focus the page's contents
  } cases[] = {
      {"nothing clicked since the window opened, from the keyboard", Before::kNothingClicked,
       false, Back::kKeyboard, Gets::kPage, true},
      {"an editor open, from the keyboard", Before::kPageClicked, true, Back::kKeyboard,
       Gets::kEditor, false},
      {"an editor open, by a click", Before::kPageClicked, true, Back::kClickOnSidebar,
       Gets::kEditor, false},
      {"the field after F6, by a click", Before::kFieldByF6, false, Back::kClickOnSidebar,
       Gets::kPage, false},
      {"the page, by a click", Before::kPageClicked, false, Back::kClickOnSidebar, Gets::kPage,
       false},
      // Last: the new tab stays. Its page's own field is no address field of
      // the window, so the keys go back to that page, not to the window's field.
      {"the new tab page's field, from the keyboard", Before::kNewTabPageField, false,
       Back::kKeyboard, Gets::kNewTabPageField, false},
  };
  HWND h = Shell()->window_handle();
  HWND page = Shell()->host().presented_handle();
  ASSERT_NE(page, nullptr);
  IxoOmniboxSessionAccess* field = Shell()->omnibox_session();
  ASSERT_NE(field, nullptr);
  const auto click = [&](POINT client) {
    ClientToScreen(h, &client);
    return ixo_test::RunXdotool(L"mousemove " + std::to_wstring(client.x) + L" " +
                                std::to_wstring(client.y) + L" click 1");
  };
  const auto middle = [](const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  const auto focused = [&](Gets where) {
    const HWND focus = GetFocus();
    switch (where) {
      case Gets::kPage:
        return focus == page || IsChild(page, focus);
      case Gets::kField:
        return field->HasFocus();
      case Gets::kEditor:
        return IsScreenshotEditorFocused();
      case Gets::kNewTabPageField: {
        PaneChrome* panes = Shell()->pane_chrome();
        const HWND ntp = panes ? panes->AddressFieldHwnd() : nullptr;
        return ntp && focus == ntp;
      }
    }
    return false;
  };
  const auto asked = [&](size_t from, const std::string& op) {
    const std::vector<std::string>& events = built_.engine().events();
    for (size_t i = from; i < events.size(); ++i) {
      if (events[i].find("\"" + op + "\"") != std::string::npos) return true;
    }
    return false;
  };
  auto image = std::make_shared<BgraImage>();
  image->width = 64;
  image->height = 48;
  image->pixels.assign(static_cast<size_t>(image->width) * image->height * 4, 0x80);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetForegroundWindow(h);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == h; }, 4000));
    // The page clicked first; F6 goes on from it to the field.
    if (c.before != Before::kNothingClicked) {
      ASSERT_TRUE(click(middle(Shell()->content_rect())));
      ASSERT_TRUE(PumpUntil([&] { return focused(Gets::kPage); }, 4000))
          << "the click did not focus the page";
    }
    if (c.editor) {
      ASSERT_TRUE(OpenScreenshotEditor(Shell(), image, L"shot", 1.0));
      ASSERT_TRUE(PumpUntil([&] { return IsScreenshotEditorFocused(); }, 4000));
    }
    if (c.before == Before::kNewTabPageField) {
      ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+t"));
      ASSERT_TRUE(PumpUntil([&] { return focused(Gets::kNewTabPageField); }, 4000))
          << "Ctrl+T did not give the new tab page's field the focus";
    }
    if (c.before == Before::kFieldByF6) {
      ASSERT_TRUE(ixo_test::RunXdotool(L"key F6"));
      ASSERT_TRUE(PumpUntil([&] { return focused(Gets::kField); }, 4000))
          << "F6 did not give the field the focus";
    }
    {
      OtherThreadWindow other;
      ASSERT_NE(other.window(), nullptr);
      SetForegroundWindow(other.window());
      ASSERT_TRUE(WaitUntilLeftFor(h, other.window()));
      const size_t before = built_.engine().events().size();
      if (c.back == Back::kKeyboard) {
        SetForegroundWindow(h);
      } else {
        // An empty part of the sidebar's list, where a press moves no focus.
        const RECT sidebar = Shell()->hosts()->sidebar_host().SidebarRects().sidebar;
        ASSERT_GT(sidebar.bottom, sidebar.top);
        ASSERT_TRUE(click(POINT{(sidebar.left + sidebar.right) / 2,
                                sidebar.top + (sidebar.bottom - sidebar.top) / 2}));
      }
      ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == h; }, 4000));
      EXPECT_TRUE(PumpUntil([&] { return focused(c.gets); }, 4000))
          << "the focus went to " << GetFocus();
      EXPECT_EQ(asked(before, "FocusWindowContents"), c.contents);
      if (c.gets == Gets::kPage) {
        EXPECT_TRUE(asked(before, "NotifyWindowFocus"))
            << "the engine never heard the page has the focus again";
      }
    }
    if (c.editor) {
      ASSERT_TRUE(CloseScreenshotEditor(true));
      ASSERT_TRUE(PumpUntil([&] { return !IsScreenshotEditorOpenFor(Shell()); }, 4000));
    }
  }
}

// The sidebar hidden and its floating panel brought out by the pointer, held
// out by a tool window of the window's own that the person clicked; then a
// second window clicked to the front. The panel goes in and the tool window
// holds it no more: brought out again, it goes once the pointer leaves. With
// a page filling the window, the page is to have the keys back, but the front
// stays with the window the person clicked.
TEST_F(ShellActivationTest, ASecondWindowClickedToTheFrontTakesTheFloatingPanelIn) {
  const struct {
    const char* name;
    bool pageFillsWindow;
  } cases[] = {
      {"a page in the window", false},
      {"a page filling the window", true},
  };
  HWND h = Shell()->window_handle();
  IxoShellWindowHosts* hosts = Shell()->hosts();
  SetWindowPos(h, HWND_TOP, 220, 40, 800, 640, SWP_SHOWWINDOW);
  const WindowId second_id = built_.engine().OpenWindowForTesting(
      ixo_framework::kUser, "Default", "Page", "https://second.test/");
  IxoShellWindow* second = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    second = dynamic_cast<IxoShellWindow*>(
        built_.coordinator().shell_table().FindByKey(second_id));
    return second && second->window_handle() && IsWindowVisible(second->window_handle());
  }, 4000));
  HWND other = second->window_handle();
  SetWindowPos(other, nullptr, 700, 100, 560, 600, SWP_NOZORDER | SWP_NOACTIVATE);
  hosts->SetSidebarHidden(true);
  ASSERT_TRUE(PumpUntil([&] { return hosts->floating().window() != nullptr; }, 4000));
  // Left of the window, within the reach that keeps a panel the pointer was in.
  HWND holder = CreateWindowExW(WS_EX_TOOLWINDOW, L"BUTTON", L"hold", WS_POPUP | WS_BORDER, 20,
                                300, 160, 60, h, nullptr, nullptr, nullptr);
  ASSERT_NE(holder, nullptr);
  const auto move_to = [](POINT screen, bool click) {
    return ixo_test::RunXdotool(L"mousemove " + std::to_wstring(screen.x) + L" " +
                                std::to_wstring(screen.y) + (click ? L" click 1" : L""));
  };
  const POINT edge = OnScreen(POINT{3, ClientHeight() / 2});
  const POINT page = OnScreen(POINT{ClientWidth() - 120, ClientHeight() / 2});
  const auto bring_out = [&] {
    ASSERT_TRUE(move_to(page, false));
    ASSERT_TRUE(PumpUntil([&] { return !hosts->floating().revealed(); }, 4000));
    ASSERT_TRUE(move_to(edge, false));
    ASSERT_TRUE(PumpUntil([&] { return hosts->floating().revealed(); }, 4000))
        << "the pointer resting at the left edge did not bring the panel out";
    // Into the panel: from there the pointer may go a little way outside.
    const POINT inside{edge.x + 60, edge.y};
    ASSERT_TRUE(move_to(inside, false));
    ASSERT_TRUE(PumpUntil([&] {
      POINT cursor{};
      GetCursorPos(&cursor);
      return cursor.x == inside.x && cursor.y == inside.y;
    }, 4000));
    hosts->floating().HoverTick();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetForegroundWindow(h);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == h; }, 4000));
    HWND page_window = Shell()->host().presented_handle();
    ASSERT_NE(page_window, nullptr);
    Shell()->host().SetContentFullscreen(Shell()->ActiveBrowserId(), c.pageFillsWindow ? 1 : 0);
    ASSERT_EQ(Shell()->host().content_fullscreen(), c.pageFillsWindow);
    ASSERT_NO_FATAL_FAILURE(bring_out());

    ShowWindow(holder, SW_SHOWNOACTIVATE);
    RECT held{};
    GetWindowRect(holder, &held);
    ASSERT_TRUE(move_to(POINT{(held.left + held.right) / 2, (held.top + held.bottom) / 2}, true));
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == holder; }, 4000));
    ASSERT_TRUE(PumpUntil([&] { return hosts->floating().owned_popup() == holder; }, 4000))
        << "the tool window taking the front did not hold the panel";
    ASSERT_TRUE(hosts->floating().revealed());
    SetForegroundWindow(h);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == h; }, 4000));
    ASSERT_TRUE(hosts->floating().revealed()) << "the tool window holds the panel out";

    SentMessages sent(h);
    RECT behind{};
    GetWindowRect(other, &behind);
    ASSERT_TRUE(move_to(POINT{behind.right - 120, (behind.top + behind.bottom) / 2}, true));
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == other; }, 4000))
        << "the click did not bring the second window to the front";
    EXPECT_TRUE(PumpUntil([&] { return !hosts->floating().revealed(); }, 4000))
        << "the panel stayed out behind the second window";
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_EQ(sent.Saw(kMsgFocusCycle), c.pageFillsWindow)
        << "the page was (not) to take the keys back from the panel";
    EXPECT_EQ(GetForegroundWindow(), other) << "the window took the front back";
    EXPECT_EQ(hosts->floating().owned_popup(), nullptr);

    // Back in front, brought out again: nothing holds it now.
    SetForegroundWindow(h);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == h; }, 4000));
    if (c.pageFillsWindow) {
      EXPECT_TRUE(PumpUntil([&] {
        const HWND focus = GetFocus();
        return focus == page_window || IsChild(page_window, focus);
      }, 4000)) << "the page did not have the keys when the window came back";
    }
    ASSERT_NO_FATAL_FAILURE(bring_out());
    ASSERT_TRUE(move_to(page, false));
    EXPECT_TRUE(PumpUntil([&] { return !hosts->floating().revealed(); }, 4000))
        << "the tool window still held the panel out once the pointer left";
    ShowWindow(holder, SW_HIDE);
    Shell()->host().SetContentFullscreen(Shell()->ActiveBrowserId(), 0);
  }
  DestroyWindow(holder);
}

// The back side button clicked over the sidebar: the press goes to the Space
// gesture, and its release is not passed on as the page's back command.
TEST_F(ShellActivationTest, ASideButtonClickOverTheSidebarIsNotAlsoThePagesBack) {
  HWND h = Shell()->window_handle();
  const RECT sidebar = Shell()->hosts()->sidebar_host().SidebarRects().sidebar;
  ASSERT_GT(sidebar.right, sidebar.left);
  POINT over{(sidebar.left + sidebar.right) / 2, sidebar.bottom - 60};
  ClientToScreen(h, &over);
  SentMessages sent(h);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(over.x) + L" " +
                                         std::to_wstring(over.y) + L" click 8"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_TRUE(sent.Saw(WM_XBUTTONUP)) << "the side button reached the window";
  EXPECT_FALSE(sent.Saw(WM_APPCOMMAND)) << "the release went on as a back command";
}

// The picture a sidebar-width drag takes of the window to show while it runs
// is the window's chrome as painted, not an empty (black) client area.
TEST_F(ShellActivationTest, TheWindowsSnapshotShowsItsChrome) {
  HWND h = Shell()->window_handle();
  InvalidateRect(h, nullptr, FALSE);
  UpdateWindow(h);
  ASSERT_TRUE(ixo_test::WaitForPainted(h));
  const RECT sidebar = Shell()->hosts()->sidebar_host().SidebarRects().sidebar;
  ASSERT_GT(sidebar.right, sidebar.left);
  const POINT at{(sidebar.left + sidebar.right) / 2, sidebar.bottom - 40};
  HDC window_dc = GetDC(h);
  const COLORREF shown = GetPixel(window_dc, at.x, at.y);
  ReleaseDC(h, window_dc);
  HBITMAP snapshot = Shell()->TakeResizeSnapshot();
  ASSERT_NE(snapshot, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, snapshot);
  const COLORREF pictured = GetPixel(dc, at.x, at.y);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(snapshot);
  EXPECT_NE(pictured, RGB(0, 0, 0)) << "the snapshot of the sidebar is empty";
  EXPECT_EQ(pictured, shown) << "the snapshot differs from the painted sidebar";
}

// With the sidebar hidden and the Library open over the page (its real
// chord), the pointer resting at the window's left edge still brings the
// floating sidebar out, above the Library's dimming, and moving over the page
// takes it in again while the Library stays open.
TEST_F(ShellActivationTest, TheFloatingSidebarComesOutOverAnOpenLibrary) {
  HWND h = Shell()->window_handle();
  IxoShellWindowHosts* hosts = Shell()->hosts();
  SetWindowPos(h, HWND_TOP, 220, 40, 900, 640, SWP_SHOWWINDOW);
  ASSERT_TRUE(ixo_test::WaitForForeground(h));
  hosts->SetSidebarHidden(true);
  ASSERT_TRUE(PumpUntil([&] { return hosts->floating().window() != nullptr; }, 4000));
  const auto move_to = [](POINT screen) {
    return ixo_test::RunXdotool(L"mousemove " + std::to_wstring(screen.x) + L" " +
                                std::to_wstring(screen.y));
  };
  const POINT edge = OnScreen(POINT{3, ClientHeight() / 2});
  const POINT page = OnScreen(POINT{ClientWidth() - 120, ClientHeight() / 2});
  ASSERT_TRUE(move_to(page));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+l"));
  ASSERT_TRUE(PumpUntil([&] {
    HWND view = LibraryOverlayViewHwnd(Shell());
    return view && IsWindowVisible(view);
  }, 10000)) << "the chord opened no Library over the window";
  ASSERT_FALSE(hosts->floating().revealed());

  ASSERT_TRUE(move_to(edge));
  HWND panel = hosts->floating().window();
  const RECT out = hosts->floating().PanelRect(true);
  const POINT onPanel{(out.left + out.right) / 2, (out.top + out.bottom) / 2};
  EXPECT_TRUE(PumpUntil([&] {
    return hosts->floating().revealed() && panel && WindowFromPoint(onPanel) == panel;
  }, 4000)) << "the pointer resting at the left edge brought no panel out over the Library";
  RECT window{};
  GetWindowRect(h, &window);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(
      window, ixo_test::ExeDir() + L"\\floating_sidebar_over_library.png"));

  ASSERT_TRUE(move_to(page));
  EXPECT_TRUE(PumpUntil([&] { return !hosts->floating().revealed(); }, 4000))
      << "the panel stayed out with the pointer over the page";
  HWND view = LibraryOverlayViewHwnd(Shell());
  EXPECT_TRUE(view && IsWindowVisible(view)) << "the panel took the Library away";
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  EXPECT_TRUE(PumpUntil([&] { return !IsLibraryOverlayOpen() && ClosingLibraryOverlays().empty(); },
                        10000)) << "Escape left the Library open";
}

// A window opened incognito (a real Ctrl+Shift+N) with its sidebar hidden
// brings its floating sidebar out for the pointer resting at its left edge
// too, drawn in the window's dark palette as its docked sidebar was.
TEST_F(ShellActivationTest, AWindowOpenedIncognitoBringsItsFloatingSidebarOut) {
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+n"));
  IxoShellWindow* incognito = AwaitIncognitoWindowInFront(built_.coordinator(), Shell());
  ASSERT_NE(incognito, nullptr) << "no incognito window came to the front";
  HWND h = incognito->window_handle();
  IxoShellWindowHosts* hosts = incognito->hosts();
  IxoPalette palette;
  incognito->CurrentPalette(&palette);
  ASSERT_TRUE(palette.dark) << "a window opened incognito paints dark";
  hosts->SetSidebarHidden(true);
  ASSERT_TRUE(PumpUntil([&] { return hosts->floating().window() != nullptr; }, 4000));
  RECT client{};
  GetClientRect(h, &client);
  POINT edge{3, client.bottom / 2};
  ClientToScreen(h, &edge);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(edge.x) + L" " +
                                   std::to_wstring(edge.y)));
  HWND panel = hosts->floating().window();
  const RECT out = hosts->floating().PanelRect(true);
  const POINT low{(out.left + out.right) / 2, out.bottom - 120};
  ASSERT_TRUE(PumpUntil([&] {
    RECT at{};
    return hosts->floating().revealed() && WindowFromPoint(low) == panel &&
           GetWindowRect(panel, &at) && at.left == out.left;
  }, 4000)) << "the pointer resting at the left edge brought no panel out";
  // An empty place of the panel's sidebar, below its rows.
  ASSERT_TRUE(ixo_test::WaitForPainted(panel));
  HDC screen = GetDC(nullptr);
  const COLORREF shown = GetPixel(screen, low.x, low.y);
  ReleaseDC(nullptr, screen);
  EXPECT_LT(GetRValue(shown) + GetGValue(shown) + GetBValue(shown), 384)
      << "the panel is drawn light: " << std::hex << shown;
  RECT window{};
  GetWindowRect(h, &window);
  EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(
      window, ixo_test::ExeDir() + L"\\floating_sidebar_incognito_window.png"));
}

}  // namespace
}  // namespace ixo_client
