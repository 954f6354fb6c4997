// Side surfaces in the windows fixtures seldom reach, through the real
// coordinator over the stand-in engine and real input: a peek over the page
// of a window opened incognito (Ctrl+Shift+N) and of an incognito Space in a
// regular window (Ctrl+Alt+N) lies in that window and goes on Escape or a
// click on the page; the chat bar opens by its shortcut beside an incognito
// Space, takes the keys on a click and goes and comes back with its Space,
// while a window opened incognito has none; a second window showing the same
// Space neither shows the first window's peek nor closes it; a reader panel of
// a split pane lies over that pane, a press on it selects the pane and a peek
// over the other pane hides it; an agent's window layout names the surfaces;
// an incognito Space its last tab's Ctrl+W ends takes its surfaces along.
#include <gtest/gtest.h>
#include <cstdlib>

#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_shown_whole.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_reader_bridge.h"
#include "ixo_control_dispatcher.h"
#include "ixo_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_json_reader.h"
#include "ixo_new_tab_url.h"
#include "ixo_reader_panel.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_space_kinds.h"
#include "ixo_stand_in_framework.h"
#include "ixo_surface_coordinator.h"
#include "ixo_surface_service.h"
#include "ixo_wait_for_shell.h"
#include "ixo_windows_controller.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

// The engine's extension list with the sidebar extension, whose chat bar
// Ctrl+Shift+S opens.
std::string SidebarExtensionJson() {
  std::string json = "[{\"id\":\"";
  json.append(kSidebarExtensionId)
      .append("\",\"name\":\"Ixo\",\"version\":\"1\",\"pinned\":false}]");
  return json;
}

std::wstring ScreenPoint(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }

// Where the peek's window is: the kind of window, and the keys that bring it.
struct PeekWindowCase {
  const char* name;
  const wchar_t* keys;  // typed into the regular window; none for the regular window itself
  bool ownWindow;       // the keys open a window of its own
  const wchar_t* shot;
};

constexpr PeekWindowCase kPeekWindows[] = {
    {"a regular window", nullptr, false, L"surfaces-peek-regular.png"},
    {"a window opened incognito", L"key ctrl+shift+n", true, L"surfaces-peek-incognito-window.png"},
    {"an incognito Space in a regular window", L"key ctrl+alt+n", false,
     L"surfaces-peek-incognito-space.png"},
};

class CoordinatorSurfaceWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(built_.started());
    coordinator_->set_access_mode_for_testing(2);
    service_ = dynamic_cast<IxoSurfaceService*>(&coordinator_->services().surfaces());
    ASSERT_NE(service_, nullptr);
  }

  // A regular window on `url`, placed and in front.
  IxoShellWindow* OpenRegularInFront(const std::string& url, WindowId* window) {
    *window = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "Page", url);
    IxoShellWindow* shell = nullptr;
    if (*window <= 0 || !WaitForShellOf(*coordinator_, *window, &shell) || !shell) return nullptr;
    HWND hwnd = shell->window_handle();
    SetWindowPos(hwnd, HWND_TOP, 30, 30, 1000, 640, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd);
    return ixo_test::WaitForForeground(hwnd) ? shell : nullptr;
  }

  // The window a case is about, its browser and that browser's active tab,
  // and the Space the regular window showed first.
  struct CaseWindow {
    IxoShellWindow* shell = nullptr;
    WindowId browser = 0;
    TabId tab = 0;
    std::string regular_space;
  };
  // A regular window in front, then, as the case asks, a window opened
  // incognito from it or an incognito Space in it.
  void OpenWindowOf(const PeekWindowCase& c, CaseWindow* out) {
    WindowId regular = 0;
    IxoShellWindow* const first = OpenRegularInFront("https://start.test/", &regular);
    ASSERT_NE(first, nullptr) << "no regular window in front";
    out->shell = first;
    out->regular_space = first->CurrentSpaceId();
    if (c.keys) {
      ASSERT_TRUE(ixo_test::RunXdotool(c.keys));
    }
    if (c.keys && c.ownWindow) {
      out->shell = AwaitIncognitoWindowInFront(*coordinator_, first);
      ASSERT_NE(out->shell, nullptr) << "no window opened incognito came in front";
    } else if (c.keys) {
      ASSERT_TRUE(ixo_test::WaitForState(
          [&] {
            return IsIncognitoSpaceId(first->CurrentSpaceId()) && first->ActiveBrowserId() > 0 &&
                   first->ActiveBrowserId() != regular && !first->IsSpaceTransitionActive();
          },
          "the window to show a new incognito Space"));
    }
    out->browser = out->shell->ActiveBrowserId();
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return coordinator_->window_cache().ActiveTab(out->browser) != nullptr; },
        "the window's page in the cache"));
    out->tab = coordinator_->window_cache().ActiveTab(out->browser)->tab_id;
  }

  // The window lists the sidebar extension, whose chat bar Ctrl+Shift+S opens.
  static ::testing::AssertionResult ListsTheChat(IxoShellWindow* shell) {
    return ixo_test::WaitForState(
        [&] {
          shell->InvalidateModel();
          ixo_test::PumpMessagesFor(30);
          return shell->ChatAvailable();
        },
        "the window to list the sidebar extension");
  }

  // The chat bar Ctrl+Shift+S opens beside `tab`: its id and its shown panel.
  ::testing::AssertionResult OpenChatBarBy(IxoShellWindow* shell, TabId tab, WindowId* bar,
                                           HWND* panel) {
    ::testing::AssertionResult typed = ixo_test::SendInputAndWait(L"key ctrl+shift+s");
    if (!typed) return typed;
    return ixo_test::WaitForState(
        [&] {
          IxoSurface* s = service_->coordinator()->FindSurfaceForTab(tab, SidebarSurface::kSidecar);
          *bar = s ? s->Id() : 0;
          *panel = s ? s->Hwnd() : nullptr;
          return *panel && IsWindowVisible(*panel) && shell->sidecar_state().open;
        },
        "the chat bar beside the page");
  }

  static ::testing::AssertionResult BringToFront(HWND hwnd) {
    if (!ixo_test::RunXdotool(L"mousemove 1 1")) return ::testing::AssertionFailure() << "xdotool";
    SetForegroundWindow(hwnd);
    return ixo_test::WaitForForeground(hwnd);
  }

  // A peek the engine opens over `tab` of `browser`; `panel` its shown window.
  ::testing::AssertionResult OpenPeek(WindowId browser, TabId tab, WindowId* peek, HWND* panel) {
    *peek = engine_->OpenSurfaceWindowForTesting(ixo_framework::kPeek, browser, tab, "Peeked",
                                                 "https://peeked.test/");
    if (*peek <= 0) return ::testing::AssertionFailure() << "the engine opened no peek";
    return ixo_test::WaitForState(
        [&] {
          IxoSurface* s = service_->coordinator()->FindSurface(*peek);
          *panel = s ? s->Hwnd() : nullptr;
          return *panel && IsWindowVisible(*panel);
        },
        "the peek's panel to show");
  }

  bool SurfaceGone(WindowId surface) const {
    return engine_->FindWindow(surface) == nullptr &&
           service_->coordinator()->FindSurface(surface) == nullptr;
  }

  // A point on the shell's page, clear of the panel lying over it.
  static POINT PageBeside(IxoShellWindow* shell, HWND panel) {
    RECT content = shell->hosts()->ComputeLayout(false).content;
    MapWindowPoints(shell->window_handle(), nullptr, reinterpret_cast<POINT*>(&content), 2);
    RECT over{};
    GetWindowRect(panel, &over);
    const int y = (content.top + content.bottom) / 2;
    if (over.left - content.left > 24) return POINT{content.left + 10, y};
    if (content.right - over.right > 24) return POINT{content.right - 10, y};
    return POINT{(content.left + content.right) / 2, content.bottom - 6};
  }

  // The window's layout as an agent reads it.
  base::DictValue Layout(WindowId browser) {
    const std::string text = coordinator_->services().control_dispatcher().RunVerbText(
        "agentSpace.window.layout", "{\"windowId\":" + std::to_string(browser) + "}", 0, 0);
    std::optional<base::DictValue> dict = ParseJsonDict(text, 0, 200);
    EXPECT_TRUE(dict && dict->FindBool("ok").value_or(false)) << text;
    return dict ? std::move(*dict) : base::DictValue();
  }
  std::string SurfacesNamed(WindowId browser) {
    base::DictValue layout = Layout(browser);
    const base::DictValue* surfaces = layout.FindDict("surfaces");
    if (!surfaces) return "<none>";
    std::string out;
    for (const auto& member : *surfaces) {
      const std::string* kind = member.second.GetIfString();
      out += member.first + "=" + (kind ? *kind : std::string("?")) + ";";
    }
    return out;
  }

  static void Screenshot(HWND hwnd, const std::wstring& name) {
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));
    RECT area{};
    GetWindowRect(hwnd, &area);
    // From the X screen: the desktop's own copy leaves layered layers black.
    EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(area, ixo_test::ExeDir() + L"\\" + name));
  }

  BuiltInCoordinator built_;
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_engine::IxoStandInFramework* engine_ = &built_.engine();
  IxoSurfaceService* service_ = nullptr;
};

// A peek lies in the window whose page it was opened over, whatever kind of
// window or Space that is; Escape typed there and a click on the page beside
// it each close it, and the agent's layout of the window names it while it
// is open.
TEST_F(CoordinatorSurfaceWindowsTest,
       APeekLiesInItsOwnWindowAndGoesOnEscapeOrAClickOnThePage) {
  for (const PeekWindowCase& c : kPeekWindows) {
    SCOPED_TRACE(c.name);
    CaseWindow w;
    ASSERT_NO_FATAL_FAILURE(OpenWindowOf(c, &w));
    IxoShellWindow* const shell = w.shell;
    const HWND hwnd = shell->window_handle();
    const WindowId browser = w.browser;
    const TabId tab = w.tab;

    WindowId peek = 0;
    HWND panel = nullptr;
    ASSERT_TRUE(OpenPeek(browser, tab, &peek, &panel));
    EXPECT_EQ(GetAncestor(panel, GA_ROOT), hwnd) << "the peek lies in another window";
    EXPECT_EQ(SurfacesNamed(browser), std::to_string(tab) + "=peek;");
    ASSERT_TRUE(ixo_test::WaitUntilShownWhole(hwnd)) << "the peek's card still flies";
    Screenshot(hwnd, c.shot);

    ASSERT_TRUE(BringToFront(hwnd));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Escape"));
    EXPECT_TRUE(
        ixo_test::WaitForState([&] { return SurfaceGone(peek); }, "Escape to close the peek"));
    EXPECT_EQ(SurfacesNamed(browser), "");

    ASSERT_TRUE(OpenPeek(browser, tab, &peek, &panel));
    ASSERT_TRUE(ixo_test::WaitUntilShownWhole(hwnd)) << "the peek's card still flies";
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + ScreenPoint(PageBeside(shell, panel)) +
                                     L" click 1"));
    EXPECT_TRUE(ixo_test::WaitForState([&] { return SurfaceGone(peek); },
                                       "a click on the page beside it to close the peek"));
    EXPECT_EQ(shell->ActiveBrowserId(), browser) << "the window left what it showed";
  }
}

// A window resized under its peek still shows its page beside the panel as
// it did before, never a dark box where the dimming cannot blend.
TEST_F(CoordinatorSurfaceWindowsTest, AWindowResizedUnderItsPeekStillShowsThePageBesideIt) {
  for (const PeekWindowCase& c : kPeekWindows) {
    SCOPED_TRACE(c.name);
    CaseWindow w;
    ASSERT_NO_FATAL_FAILURE(OpenWindowOf(c, &w));
    const HWND hwnd = w.shell->window_handle();
    WindowId peek = 0;
    HWND panel = nullptr;
    ASSERT_TRUE(OpenPeek(w.browser, w.tab, &peek, &panel));
    ASSERT_TRUE(ixo_test::WaitUntilShownWhole(hwnd)) << "the peek's card still flies";
    auto pageBeside = [&] {
      const POINT at = PageBeside(w.shell, panel);
      return ixo_test::XScreenAreaPixels(RECT{at.x, at.y, at.x + 1, at.y + 1}).at(0);
    };
    const COLORREF page = pageBeside();
    RECT before{};
    GetWindowRect(panel, &before);
    RECT frame{};
    GetWindowRect(hwnd, &frame);
    SetWindowPos(hwnd, nullptr, frame.left, frame.top, frame.right - frame.left + 160,
                 frame.bottom - frame.top + 80, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          RECT now{};
          GetWindowRect(panel, &now);
          return now.right - now.left > before.right - before.left;
        },
        "the peek to follow the window's new size"));
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] {
          const COLORREF now = pageBeside();
          return std::abs(GetRValue(now) - GetRValue(page)) < 24 &&
                 std::abs(GetGValue(now) - GetGValue(page)) < 24 &&
                 std::abs(GetBValue(now) - GetBValue(page)) < 24;
        },
        "the page beside the resized peek to show as before"));
    Screenshot(hwnd, std::wstring(L"resized-") + c.shot);
    engine_->CloseWindow(peek);
    ASSERT_TRUE(ixo_test::WaitForState([&] { return SurfaceGone(peek); }, "the peek to close"));
  }
}

// The chat bar of the sidebar extension, by its shortcut: beside the page of
// a regular window and of an incognito Space in a regular window, where it
// goes with its Space and comes back with it; a window opened incognito has
// none.
TEST_F(CoordinatorSurfaceWindowsTest,
       TheChatShortcutOpensABarBesideAnIncognitoSpaceButNotAWindowOpenedIncognito) {
  engine_->SetExtensionsJsonForTesting(SidebarExtensionJson());
  for (const PeekWindowCase& c : kPeekWindows) {
    SCOPED_TRACE(c.name);
    CaseWindow w;
    ASSERT_NO_FATAL_FAILURE(OpenWindowOf(c, &w));
    auto sidecar = [&]() -> IxoSurface* {
      return service_->coordinator()->FindSurfaceForTab(w.tab, SidebarSurface::kSidecar);
    };
    IxoShellWindow* const shell = w.shell;
    const HWND hwnd = shell->window_handle();
    ASSERT_TRUE(BringToFront(hwnd));
    if (c.ownWindow) {
      ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+shift+s"));
      ASSERT_TRUE(ixo_test::WaitForPostedMessages());
      EXPECT_EQ(sidecar(), nullptr) << "a chat bar in a window opened incognito";
      EXPECT_FALSE(shell->sidecar_state().open);
      continue;
    }
    ASSERT_TRUE(ListsTheChat(shell));
    WindowId bar = 0;
    HWND panel = nullptr;
    ASSERT_TRUE(OpenChatBarBy(shell, w.tab, &bar, &panel));
    EXPECT_EQ(GetAncestor(panel, GA_ROOT), hwnd);
    // A click on the bar's page gives it the keys, and the engine hears so.
    HWND content = engine_->FindWindow(bar)->top;
    ASSERT_EQ(GetParent(content), panel);
    // This engine keeps its windows hidden; the product's engine shows them.
    ShowWindow(content, SW_SHOWNA);
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));
    ASSERT_TRUE(BringToFront(hwnd));
    const size_t before = engine_->events().size();
    RECT on{};
    GetWindowRect(content, &on);
    ASSERT_TRUE(ixo_test::RunXdotool(
        L"mousemove " + ScreenPoint(POINT{(on.left + on.right) / 2, (on.top + on.bottom) / 2}) +
        L" click 1"));
    const std::string told = "\"window\":" + std::to_string(bar) + ",\"focused\":true";
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] {
          HWND focus = GetFocus();
          bool heard = false;
          for (size_t i = before; i < engine_->events().size(); ++i) {
            heard |= engine_->events()[i].find(told) != std::string::npos;
          }
          return heard && focus && (focus == content || IsChild(content, focus));
        },
        "the click to give the chat bar the keys"))
        << "the keys are on " << ixo_test::WindowName(GetFocus());
    Screenshot(hwnd, std::wstring(L"surfaces-chat-") + (c.keys ? L"incognito-space" : L"regular") +
                         L".png");
    if (c.keys) {
      // The window goes back to its regular Space: the bar goes with the
      // incognito one, and comes back with it.
      const std::string incognito = shell->CurrentSpaceId();
      coordinator_->windows().SwitchWindowToSpace(shell->shell_id(), w.regular_space);
      ASSERT_TRUE(ixo_test::WaitForState(
          [&] {
            return shell->CurrentSpaceId() == w.regular_space && !shell->IsSpaceTransitionActive();
          },
          "the window to show its regular Space"));
      EXPECT_TRUE(ixo_test::WaitForState(
          [&] { return !IsWindowVisible(panel) && !shell->sidecar_state().open; },
          "the chat bar to go with its Space"));
      Screenshot(hwnd, L"surfaces-chat-incognito-space-left.png");
      coordinator_->windows().SwitchWindowToSpace(shell->shell_id(), incognito);
      ASSERT_TRUE(ixo_test::WaitForState(
          [&] { return shell->CurrentSpaceId() == incognito && !shell->IsSpaceTransitionActive(); },
          "the window to show the incognito Space again"));
      EXPECT_TRUE(ixo_test::WaitForState(
          [&] { return IsWindow(panel) && IsWindowVisible(panel) && shell->sidecar_state().open; },
          "the chat bar to come back with its Space"));
    }
    ASSERT_TRUE(BringToFront(hwnd));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+shift+s"));
    EXPECT_TRUE(ixo_test::WaitForState([&] { return sidecar() == nullptr; },
                                       "the shortcut to close the chat bar"));
  }
}

// Ctrl+W on the only tab of an incognito Space, the question turned off,
// ends the Space: a peek or the chat bar open over its page goes with it, and
// the window's regular Space has its page back at full width.
TEST_F(CoordinatorSurfaceWindowsTest, AnIncognitoSpaceClosedByItsLastTabTakesItsSurfacesAlong) {
  engine_->SetExtensionsJsonForTesting(SidebarExtensionJson());
  coordinator_->preferences().SetSuppressCloseIncognitoSpaceWarning(true);
  const PeekWindowCase& space_case = kPeekWindows[2];
  struct Case {
    const char* name;
    bool chat;
  };
  for (const Case& c : {Case{"a peek", false}, Case{"the chat bar", true}}) {
    SCOPED_TRACE(c.name);
    CaseWindow w;
    ASSERT_NO_FATAL_FAILURE(OpenWindowOf(space_case, &w));
    IxoShellWindow* const shell = w.shell;
    const HWND hwnd = shell->window_handle();
    const RECT plain = shell->hosts()->ComputeLayout(false).content;
    WindowId surface = 0;
    HWND panel = nullptr;
    if (c.chat) {
      ASSERT_TRUE(ListsTheChat(shell));
      ASSERT_TRUE(BringToFront(hwnd));
      ASSERT_TRUE(OpenChatBarBy(shell, w.tab, &surface, &panel));
    } else {
      ASSERT_TRUE(OpenPeek(w.browser, w.tab, &surface, &panel));
      ASSERT_TRUE(ixo_test::WaitUntilShownWhole(hwnd));
    }
    ASSERT_EQ(engine_->FindWindow(w.browser)->tabs.size(), 1u);
    ASSERT_TRUE(BringToFront(hwnd));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+w"));
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          return shell->CurrentSpaceId() == w.regular_space && !shell->IsSpaceTransitionActive() &&
                 engine_->FindWindow(w.browser) == nullptr;
        },
        "the Space to end and the window to show its regular Space"));
    EXPECT_TRUE(ixo_test::WaitForState([&] { return SurfaceGone(surface); },
                                       "the surface to end with its Space"));
    EXPECT_FALSE(IsWindow(panel) && IsWindowVisible(panel)) << "its panel stays on the screen";
    EXPECT_TRUE(ixo_test::WaitForState([&] { return !shell->sidecar_state().open; },
                                       "the chat bar's column to go"));
    const RECT after = shell->hosts()->ComputeLayout(false).content;
    EXPECT_EQ(after.right, plain.right) << "the page lost width to a column no one fills";
    EXPECT_EQ(GetForegroundWindow(), hwnd) << "the window lost the front";
    // The picture once the colours have crossed over to the regular Space's.
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] {
          IxoPalette now;
          shell->CurrentPalette(&now);
          const IxoPalette shown = shell->ShownSpacePalette();
          return now.dark == shown.dark && now.background == shown.background &&
                 now.text == shown.text;
        },
        "the window's colours to settle"));
    Screenshot(hwnd, std::wstring(L"surfaces-incognito-space-closed-") +
                         (c.chat ? L"chat" : L"peek") + L".png");
  }
}

// Two windows show one Space, each with a browser of its own: the peek over
// the first window's page stays in the first window, and what is typed or
// clicked in the second leaves it open.
TEST_F(CoordinatorSurfaceWindowsTest,
       ASecondWindowOnTheSameSpaceLeavesTheFirstWindowsPeekAlone) {
  engine_->SetExtensionsJsonForTesting(SidebarExtensionJson());
  WindowId first = 0;
  IxoShellWindow* shell = OpenRegularInFront("https://start.test/", &first);
  ASSERT_NE(shell, nullptr);
  const std::string space = shell->CurrentSpaceId();
  const TabId tab = coordinator_->window_cache().ActiveTab(first)->tab_id;
  WindowId peek = 0;
  HWND panel = nullptr;
  ASSERT_TRUE(OpenPeek(first, tab, &peek, &panel));

  const WindowId other_window = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default",
                                                              "Other", "https://other.test/");
  IxoShellWindow* other = nullptr;
  ASSERT_TRUE(other_window > 0 && WaitForShellOf(*coordinator_, other_window, &other) && other &&
              other != shell);
  HWND other_hwnd = other->window_handle();
  // Over the first window's page: a press on the second lands where the
  // first window's page is too.
  SetWindowPos(other_hwnd, HWND_TOP, 300, 140, 900, 600, SWP_SHOWWINDOW);
  if (other->CurrentSpaceId() != space) {
    coordinator_->windows().SwitchWindowToSpace(other->shell_id(), space);
  }
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        return other->CurrentSpaceId() == space && other->ActiveBrowserId() > 0 &&
               !other->IsSpaceTransitionActive();
      },
      "the second window to show the Space"));
  const WindowId other_browser = other->ActiveBrowserId();
  ASSERT_NE(other_browser, first) << "the two windows share one browser";
  ASSERT_EQ(shell->ActiveBrowserId(), first) << "the first window left its browser";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(IsWindow(panel) && IsWindowVisible(panel))
      << "the peek hid when the Space showed twice";
  EXPECT_EQ(FindWindowExW(other_hwnd, nullptr, L"IxoPeekPanel", nullptr), nullptr)
      << "a peek panel in the second window";
  EXPECT_EQ(SurfacesNamed(other_browser), "");
  EXPECT_EQ(SurfacesNamed(first), std::to_string(tab) + "=peek;");

  ASSERT_TRUE(BringToFront(other_hwnd));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Escape"));
  RECT content = other->hosts()->ComputeLayout(false).content;
  MapWindowPoints(other_hwnd, nullptr, reinterpret_cast<POINT*>(&content), 2);
  ASSERT_TRUE(ixo_test::SendInputAndWait(
      L"mousemove " +
      ScreenPoint(POINT{(content.left + content.right) / 2, (content.top + content.bottom) / 2}) +
      L" click 1"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(SurfaceGone(peek)) << "input in the second window closed the first window's peek";
  EXPECT_TRUE(IsWindow(panel) && IsWindowVisible(panel));
  Screenshot(shell->window_handle(), L"surfaces-peek-space-twice.png");

  // The chat bar the second window opens is its own, beside its own page.
  ASSERT_TRUE(ListsTheChat(other));
  ASSERT_TRUE(BringToFront(other_hwnd));
  const TabId other_tab = coordinator_->window_cache().ActiveTab(other_browser)->tab_id;
  WindowId bar = 0;
  HWND bar_panel = nullptr;
  ASSERT_TRUE(OpenChatBarBy(other, other_tab, &bar, &bar_panel));
  EXPECT_EQ(GetAncestor(bar_panel, GA_ROOT), other_hwnd) << "the chat bar opened elsewhere";
  EXPECT_FALSE(shell->sidecar_state().open) << "the first window made room for it";
  EXPECT_FALSE(SurfaceGone(peek));
  Screenshot(other_hwnd, L"surfaces-chat-space-twice.png");
}

// The reader of one pane of a split lies over that pane, a little inside it;
// a press on it selects its pane; while a peek is open over the other pane it
// hides, and it shows again once that peek is gone.
TEST_F(CoordinatorSurfaceWindowsTest,
       ASplitPanesReaderLiesOverItsPaneAndAPressOnItSelectsThePane) {
  WindowId window = 0;
  IxoShellWindow* shell = OpenRegularInFront("https://left.test/", &window);
  ASSERT_NE(shell, nullptr);
  HWND hwnd = shell->window_handle();
  // The page and a second tab side by side, the second one in front.
  const TabId left = coordinator_->window_cache().ActiveTab(window)->tab_id;
  TabId right = 0;
  engine_->OpenTab(&right, window, "https://right.test/");
  ASSERT_GT(right, 0);
  ASSERT_NE(engine_->CreateSplit(window, left, right, "vertical"), nullptr);
  ASSERT_TRUE(engine_->ActivateTab(window, right));
  RECT pane{};
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        const auto* tab = coordinator_->window_cache().ActiveTab(window);
        return tab && tab->tab_id == right && !tab->split_id.empty() &&
               shell->PaneRectOfTab(left, &pane) && !IsRectEmpty(&pane);
      },
      "the split with its right pane active"));

  std::string url = "chrome-extension://";
  url.append(kCompanionExtensionId).append("/reader.html#tab=").append(std::to_string(left));
  const WindowId reader = engine_->OpenSurfaceWindowForTesting(ixo_framework::kReaderPanel, window,
                                                               left, "Reader: Left", url);
  ASSERT_GT(reader, 0);
  HWND panel = nullptr;
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        IxoSurface* s = service_->coordinator()->FindSurface(reader);
        panel = s ? s->Hwnd() : nullptr;
        return panel && IsWindowVisible(panel);
      },
      "the reader panel over the left pane"));
  ASSERT_TRUE(shell->PaneRectOfTab(left, &pane));
  RECT expected = pane;
  InflateRect(&expected, -2, -2);
  RECT placed{};
  GetWindowRect(panel, &placed);
  MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_TRUE(EqualRect(&placed, &expected))
      << placed.left << "," << placed.top << "," << placed.right << "," << placed.bottom
      << " over the pane " << pane.left << "," << pane.top << "," << pane.right << ","
      << pane.bottom;
  EXPECT_EQ(SurfacesNamed(window), std::to_string(left) + "=reader;");
  ShowWindow(engine_->FindWindow(reader)->top, SW_SHOWNA);
  Screenshot(hwnd, L"surfaces-reader-over-pane.png");

  // A press on the reader selects its pane.
  ASSERT_TRUE(BringToFront(hwnd));
  RECT on{};
  GetWindowRect(panel, &on);
  ASSERT_TRUE(ixo_test::RunXdotool(
      L"mousemove " + ScreenPoint(POINT{(on.left + on.right) / 2, (on.top + on.bottom) / 2}) +
      L" click 1"));
  EXPECT_TRUE(ixo_test::WaitForState(
      [&] {
        const auto* tab = coordinator_->window_cache().ActiveTab(window);
        return tab && tab->tab_id == left;
      },
      "the press to select the reader's pane"));
  // A peek over the other pane, and that pane selected: the reader hides
  // while the peek is open, and shows again once it is gone.
  WindowId peek = 0;
  HWND peek_panel = nullptr;
  ASSERT_TRUE(OpenPeek(window, right, &peek, &peek_panel));
  ASSERT_TRUE(engine_->ActivateTab(window, right));
  EXPECT_TRUE(ixo_test::WaitForState([&] { return !IsWindowVisible(panel); },
                                     "the reader to hide under the other pane's peek"));
  ASSERT_TRUE(ixo_test::WaitUntilShownWhole(hwnd));
  Screenshot(hwnd, L"surfaces-reader-under-peek.png");
  engine_->CloseWindow(peek);
  EXPECT_TRUE(ixo_test::WaitForState([&] { return IsWindow(panel) && IsWindowVisible(panel); },
                                     "the reader to show again"));
}


}  // namespace
}  // namespace ixo_client
