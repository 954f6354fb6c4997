// A shell window the coordinator made over the stand-in engine, driven by real
// input: a caption double click or the maximize button maximizes it to its
// monitor's work area with the caption buttons, the bottom bar and the page on
// screen, and the same again restores it; a prompt it opens sits over its
// scrim and Escape cancels it.
#include <gtest/gtest.h>

#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_app_menu.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_prompt.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_menus.h"
#include "ixo_space_manager.h"
#include "ixo_themed_menu.h"

namespace ixo_client {
namespace {


bool Contains(const RECT& outer, const RECT& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

RECT ToScreen(HWND hwnd, RECT r) {
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

class CoordinatorShellWindowStateTest : public CoordinatorWorkShellTest {
 protected:
  void SetUp() override {
    CoordinatorWorkShellTest::SetUp();
    if (HasFatalFailure()) return;
    shell_->SetLayoutMode(kIxoShellLayoutBalanced);
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }

  void TearDown() override {
    SetPromptObserverForTesting(nullptr, nullptr);
    if (hwnd_ && IsWindow(hwnd_) && IsZoomed(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
  }

  IxoShellLayout Layout() {
    IxoShellLayout layout;
    shell_->ComputeLayout(&layout, false);
    return layout;
  }

  // A screen point of the title band that the window itself calls caption.
  bool CaptionPoint(POINT* out) {
    const IxoShellLayout layout = Layout();
    const RECT band = layout.titleBand;
    for (int y = band.top + 4; y < band.bottom; y += 4) {
      for (int x = band.right - 8; x > band.left; x -= 12) {
        POINT p{x, y};
        ClientToScreen(hwnd_, &p);
        if (WindowFromPoint(p) != hwnd_) continue;
        if (SendMessageW(hwnd_, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)) == HTCAPTION) {
          *out = p;
          return true;
        }
      }
    }
    return false;
  }

  void Press(const POINT& p, bool twice) {
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(p.x) + L" " +
                                           std::to_wstring(p.y) +
                                           (twice ? L" click --repeat 2 --delay 60 1" : L" click 1")));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }

  // The way a person toggles the window: a caption double click, or a click
  // on the maximize button where the window draws it now.
  void Toggle(bool button) {
    const bool zoomed = IsZoomed(hwnd_) != FALSE;
    PressToggle(button);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ixo_test::WaitForState([&] { return (IsZoomed(hwnd_) != FALSE) != zoomed; },
                                       zoomed ? "the window to restore" : "the window to maximize"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
  void PressToggle(bool button) {
    if (button) {
      const RECT r = Layout().maximize;
      POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      ClientToScreen(hwnd_, &p);
      ASSERT_EQ(SendMessageW(hwnd_, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), HTMAXBUTTON);
      Press(p, false);
      return;
    }
    POINT p{};
    ASSERT_TRUE(CaptionPoint(&p)) << "no caption point in the title band";
    Press(p, true);
  }
};

// The engine learns the Space of the browser a shell window was made for, as
// it does for every browser the window takes in later.
TEST_F(CoordinatorWorkShellTest, TheEngineKnowsTheSpaceOfTheBrowserTheWindowWasMadeFor) {
  const auto* model = engine_->FindWindow(window_);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->space_id, space_);
}

TEST_F(CoordinatorShellWindowStateTest, MaximizeFillsTheWorkAreaAndRestoreGivesTheFrameBack) {
  const struct {
    const char* way;
    bool button;
  } ways[] = {{"caption double click", false}, {"maximize button", true}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    RECT before{};
    GetWindowRect(hwnd_, &before);
    Toggle(way.button);
    ASSERT_TRUE(IsZoomed(hwnd_));

    MONITORINFO monitor{sizeof(monitor)};
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor));
    RECT client{};
    GetClientRect(hwnd_, &client);
    const RECT onScreen = ToScreen(hwnd_, client);
    // The whole client area is the work area: nothing hangs off the screen.
    EXPECT_TRUE(EqualRect(&onScreen, &monitor.rcWork))
        << onScreen.left << "," << onScreen.top << "," << onScreen.right << "," << onScreen.bottom;

    const IxoShellLayout layout = Layout();
    const struct {
      const char* name;
      RECT rect;
    } parts[] = {{"close", layout.close},       {"maximize", layout.maximize},
                 {"minimize", layout.minimize}, {"bottom bar", layout.bottomBar},
                 {"content", layout.content}};
    for (const auto& part : parts) {
      SCOPED_TRACE(part.name);
      EXPECT_FALSE(IsRectEmpty(&part.rect));
      EXPECT_TRUE(Contains(monitor.rcWork, ToScreen(hwnd_, part.rect)));
    }
    // The engine's page window covers the content rectangle on screen.
    HWND page = nullptr;
    if (const auto* w = engine_->FindWindow(window_)) page = w->top;
    ASSERT_NE(page, nullptr);
    RECT pageRect{};
    GetWindowRect(page, &pageRect);
    const RECT content = ToScreen(hwnd_, layout.content);
    EXPECT_TRUE(EqualRect(&pageRect, &content));
    if (!way.button) {
      UpdateWindow(hwnd_);
      ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
      EXPECT_TRUE(ixo_test::SaveScreenAreaPng(monitor.rcMonitor, nullptr,
                                              ixo_test::ExeDir() + L"\\shell_maximized.png"));
    }

    // Input lands where the maximized window draws it: the same way restores.
    Toggle(way.button);
    EXPECT_FALSE(IsZoomed(hwnd_));
    RECT after{};
    GetWindowRect(hwnd_, &after);
    EXPECT_TRUE(EqualRect(&after, &before))
        << after.left << "," << after.top << "," << after.right << "," << after.bottom;
  }
}

struct PromptWatch {
  IxoPrompt* prompt = nullptr;
  HWND hwnd = nullptr;
  HWND scrim = nullptr;
  bool promptAboveScrim = false;
  COLORREF cardPixel = 0;
  COLORREF scrimPixel = 0;
  bool escapeSent = false;
  bool forced = false;
  UINT_PTR fallbackTimer = 0;
};

PromptWatch* g_watch = nullptr;

int Brightness(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); }

// Runs inside the prompt's own loop once it has flown in and faded up (until
// then the screen shows the scrim where the card will be).
void CALLBACK WhilePromptRuns(HWND, UINT, UINT_PTR id, DWORD) {
  PromptWatch* w = g_watch;
  if (w && w->prompt && (!IsWindowVisible(w->hwnd) || IsRevealing(w->hwnd))) return;
  if (!w || !w->prompt) {
    KillTimer(nullptr, id);
    return;
  }
  w->scrim = w->prompt->scrim();
  // Z-order walks from the top: the prompt comes before its scrim. A late
  // restack from the X server can put the scrim on top until the prompt's
  // loop handles its next message and puts it back, so wait for that; the
  // stuck-prompt fallback ends the wait if it never comes.
  for (HWND h = GetWindow(w->hwnd, GW_HWNDNEXT); h; h = GetWindow(h, GW_HWNDNEXT)) {
    if (h == w->scrim) {
      w->promptAboveScrim = true;
      break;
    }
  }
  if (!w->promptAboveScrim) return;
  RECT area{};
  GetWindowRect(w->hwnd, &area);
  InflateRect(&area, 60, 60);
  UpdateWindow(w->scrim);
  UpdateWindow(w->hwnd);
  // A point of the prompt's card beside its title, and one of the owner
  // around it, as the screen shows them. A loaded machine can show the
  // scrim's picture a tick after its window, so read again until it does;
  // the stuck-prompt fallback ends the wait (and the test fails) if never.
  const RECT title = w->prompt->layout().title;
  POINT card{title.left - 8, (title.top + title.bottom) / 2};
  ClientToScreen(w->hwnd, &card);
  HDC dc = GetDC(nullptr);
  w->cardPixel = GetPixel(dc, card.x, card.y);
  w->scrimPixel = GetPixel(dc, area.left + 20, area.top + 20);
  ReleaseDC(nullptr, dc);
  if (Brightness(w->cardPixel) <= Brightness(w->scrimPixel) + 150) return;
  KillTimer(nullptr, id);
  ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\shell_prompt_scrim.png");
  w->escapeSent = ixo_test::RunXdotool(L"key Escape");
}

// Ends a prompt Escape did not end, so a failure cannot hang the run.
void CALLBACK EndStuckPrompt(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (g_watch && g_watch->prompt && !g_watch->prompt->done()) {
    g_watch->forced = true;
    g_watch->prompt->Finish(0);
  }
}

void WatchPrompt(IxoPrompt* prompt, void* context) {
  auto* w = static_cast<PromptWatch*>(context);
  w->prompt = prompt;
  w->hwnd = prompt->Hwnd();
  SetTimer(nullptr, 0, 100, &WhilePromptRuns);
  w->fallbackTimer = SetTimer(nullptr, 0, 8000, &EndStuckPrompt);
}

TEST_F(CoordinatorShellWindowStateTest, RenamePromptIsOverItsScrimAndEscapeCancelsIt) {
  const std::string space = space_;
  IxoSpaceManager* manager = manager_;
  const IxoSpace* record = manager->FindSpace(space);
  ASSERT_NE(record, nullptr);
  const std::string name = record->name;

  PromptWatch watch;
  g_watch = &watch;
  SetPromptObserverForTesting(&WatchPrompt, &watch);
  shell_->menus()->commands().RenameSpaceDialog(space);
  g_watch = nullptr;
  // A fallback left running would end the next prompt of this thread.
  if (watch.fallbackTimer) KillTimer(nullptr, watch.fallbackTimer);

  ASSERT_NE(watch.prompt, nullptr);
  EXPECT_NE(watch.scrim, nullptr);
  EXPECT_TRUE(watch.promptAboveScrim);
  // The screen shows the prompt's card, not the scrim over it, and the
  // owner around it dimmed by the scrim.
  EXPECT_GT(Brightness(watch.cardPixel), Brightness(watch.scrimPixel) + 150)
      << std::hex << watch.cardPixel << " " << watch.scrimPixel;
  EXPECT_TRUE(watch.escapeSent);
  // Escape ended it: the fallback did not, and the name stays.
  EXPECT_FALSE(watch.forced);
  record = manager->FindSpace(space);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->name, name);
  EXPECT_TRUE(IsWindowEnabled(hwnd_));
}

// Keys a person presses in the Rename prompt's field once it is up: the caret
// moved to the end first, so only Ctrl+A can select the old name.
struct RenameKeys {
  IxoPrompt* prompt = nullptr;
  bool sent = false;
  std::wstring typed;  // the field's text once it ends in what was typed
  UINT_PTR fallbackTimer = 0;
};

RenameKeys* g_rename = nullptr;

// Types once the prompt is up, then, once the field holds what was typed,
// takes the picture and presses Return; all from the prompt's own loop.
void CALLBACK TypeIntoRenamePrompt(HWND, UINT, UINT_PTR id, DWORD) {
  RenameKeys* r = g_rename;
  if (!r || !r->prompt) {
    KillTimer(nullptr, id);
    return;
  }
  HWND hwnd = r->prompt->Hwnd();
  if (!r->sent) {
    if (!IsWindowVisible(hwnd) || IsRevealing(hwnd) || GetForegroundWindow() != hwnd) return;
    r->sent = ixo_test::RunXdotool(L"key End ctrl+a type --delay 30 'Office'");
    return;
  }
  HWND field = GetFocus();
  wchar_t text[64] = {};
  if (!field || !IsChild(hwnd, field)) return;
  GetWindowTextW(field, text, 64);
  r->typed = text;
  if (r->typed.size() < 6 || r->typed.substr(r->typed.size() - 6) != L"Office") return;
  KillTimer(nullptr, id);
  RECT area{};
  GetWindowRect(hwnd, &area);
  ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\shell_rename_typed.png");
  ixo_test::RunXdotool(L"key Return");
}

void CALLBACK EndStuckRename(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (g_rename && g_rename->prompt && !g_rename->prompt->done()) g_rename->prompt->Finish(-1);
}

void WatchRename(IxoPrompt* prompt, void* context) {
  auto* r = static_cast<RenameKeys*>(context);
  r->prompt = prompt;
  SetTimer(nullptr, 0, 100, &TypeIntoRenamePrompt);
  r->fallbackTimer = SetTimer(nullptr, 0, 15000, &EndStuckRename);
}

TEST_F(CoordinatorShellWindowStateTest, CtrlAInTheRenamePromptSelectsTheNameSoTypingReplacesIt) {
  const std::string space = space_;
  ASSERT_NE(manager_->FindSpace(space), nullptr);
  ASSERT_NE(manager_->FindSpace(space)->name, "Office");
  RenameKeys keys;
  g_rename = &keys;
  SetPromptObserverForTesting(&WatchRename, &keys);
  shell_->menus()->commands().RenameSpaceDialog(space);
  g_rename = nullptr;
  if (keys.fallbackTimer) KillTimer(nullptr, keys.fallbackTimer);
  ASSERT_TRUE(keys.sent);
  EXPECT_EQ(keys.typed, L"Office") << "typing added to the old name";
  const IxoSpace* record = manager_->FindSpace(space);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->name, "Office");
}

}  // namespace
}  // namespace ixo_client
