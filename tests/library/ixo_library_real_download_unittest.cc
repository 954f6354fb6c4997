// A real download listed by the Library: in a shell window the coordinator
// made over the stand-in engine with a headless Chromium behind it, a click
// on a page's link downloads a file the local web server sends; a real
// click on the downloads button opens the popover, and its footer opens the
// Library's Downloads section, which lists the finished file under today.
// A running download's row, with the pointer resting on it, keeps showing its
// received and total sizes and its speed while the list refreshes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_downloads_popover.h"
#include "ixo_i18n.h"
#include "ixo_library_overlay.h"
#include "ixo_library_view.h"
#include "ixo_living_downloads.h"
#include "ixo_text_conversion.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_menus.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

// Upper limit for waits that depend on Chromium, such as a page load or a transfer. Waits on the
// client's own windows mostly take 3 to 10 seconds. A long limit costs a passing run nothing,
// since PumpUntil returns as soon as its condition holds.
constexpr int kPageTimeoutMs = 40000;

// Checks `done` between 20 ms slices of message pumping, so windows on this thread keep handling
// input, timers and paints while a test waits. `done` runs many times, so a predicate that writes
// to a captured variable must bear being run again.
bool PumpUntil(const std::function<bool()>& done, int ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  // Asked once more after the loop, so a condition that came true during the last slice still
  // counts. After an early exit it has to hold on this second call too.
  return done();
}

// Gives the two numbers the `mousemove` command takes, parted by a space: {580, 380} becomes "580
// 380".
std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }
// Stays in the coordinates of `r`, so a client rectangle has to be mapped to the screen before its
// middle goes to Click. A window at 30,30 sized 1100 by 700 spans 30..1130 and 30..730, and its
// middle is 580,380.
POINT Middle(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Takes screen coordinates. A failed ASSERT here leaves Click alone, not the test that called it:
// the failure is recorded and the test runs on into its next wait.
void Click(POINT screen) {
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(screen) + L" click 1"));
}

// Fixture for a client with a real Chromium behind its engine. Each test sets its routes on the
// local server, opens a window on one of them, clicks the link with real input and then follows
// the download from the engine's list to the Library's view.
class LibraryRealDownloadTest : public ::testing::Test {
 protected:
  // Static because it runs while the members are still being initialised: its result is the
  // constructor argument of `built_`.
  static ixo_engine::IxoStandInFramework::Options Engine(const std::wstring& profile) {
    ixo_engine::IxoStandInFramework::Options options = BuiltInCoordinator::HiddenEngineWindows();
    options.chromium_address = BuiltInCoordinator::ChromiumAddress();
    options.profile_dir = profile;
    return options;
  }
  // A fatal failure here keeps the test body from running, while TearDown still runs. The members
  // are constructed before this point, so these checks judge an engine that has already tried to
  // start.
  void SetUp() override {
    ASSERT_FALSE(BuiltInCoordinator::ChromiumAddress().empty()) << "the area's Chromium is not running";
    ASSERT_TRUE(built_.started());
    ASSERT_NE(engine_->chromium(), nullptr) << engine_->plain_pages_reason();
    ASSERT_FALSE(engine_->download_folder().empty());
    server_ = &ixo_test::TestServer::Get();
    ASSERT_TRUE(server_->ok());
    server_->Reset();
  }
  // Also runs after a test that stopped at a failed ASSERT, so an open Library or popover is
  // closed while the coordinator and its shell windows still exist; `built_` is destroyed later,
  // with the fixture.
  void TearDown() override {
    CloseLibraryOverlay();
    if (IxoDownloadsPopover* open = IxoDownloadsPopover::Current()) open->Dismiss();
  }

  // The shell window of `window`, placed in front once its page has `title`;
  // null when either never comes.
  IxoShellWindow* ShellShowing(ixo_framework::WindowId window, const std::string& title) {
    // The id is checked first, so a window that failed to open returns null at once and does not
    // use up the five seconds.
    if (window <= 0 ||
        !PumpUntil([&] { return coordinator_->shell_table().FindByKey(window); }, 5000)) {
      return nullptr;
    }
    // The table holds hosted shells of the base type, so the cast gives null for an entry that is
    // not an IxoShellWindow.
    auto* shell = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window));
    if (!shell) return nullptr;
    // The window is placed and raised before the wait for the title, so when the page does not
    // load in time the caller gets null but the window stays on screen.
    SetWindowPos(shell->window_handle(), HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(shell->window_handle());
    const bool shown = PumpUntil([&] {
      const auto& tabs = engine_->FindWindow(window)->tabs;
      return tabs.size() == 1 && tabs[0].title == title;
    }, kPageTimeoutMs);
    return shown ? shell : nullptr;
  }
  // A page of `body` with a link filling the page (`#hit`).
  void Page(const std::string& path, const std::string& title, const std::string& body) {
    // The fixed, inset style stretches `#hit` over the whole viewport, so a click in the middle of
    // the page window meets the link whatever the window's size. The header is escaped because it
    // travels as a value inside the route's query string.
    server_->SetRoute(path,
                      "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
                      "<!doctype html><title>" + title + "</title><style>html,body{margin:0;"
                      "height:100%}#hit{position:fixed;inset:0;display:block;font-size:40px}"
                      "</style>" + body);
  }

  // The order of these members matters. `profile_` must exist before `built_` reads its path, and
  // `coordinator_` and `engine_` point into `built_`. Destruction goes in reverse, so the engine
  // is gone before its profile folder is.
  ixo_test::TempDir profile_;
  BuiltInCoordinator built_{Engine(profile_.path())};
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_engine::IxoStandInFramework* engine_ = &built_.engine();
  ixo_test::TestServer* server_ = nullptr;
};

// The file is 300000 bytes in pieces of 65536, so four full pieces and one of 37856, 20 ms apart:
// done in a moment. The attachment header makes Chromium download the link's target instead of
// showing it, and its file name is what the later checks look for.
TEST_F(LibraryRealDownloadTest, APageDownloadIsListedUnderTodayFromThePopoversFooter) {
  const std::string file = server_->HttpUrl(
      "/fixed?len=300000&piece=65536&drip_ms=20&header=" +
      ixo_test::QueryEscape("Content-Disposition:attachment; filename=library-real.bin"));
  server_->SetRoute("/start",
                    "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
                    "<!doctype html><title>Library start</title><style>html,body{margin:0;"
                    "height:100%}#hit{position:fixed;inset:0;display:block;font-size:40px}"
                    "</style><a id=hit href=\"" + file + "\">download</a>");
  const ixo_framework::WindowId window = engine_->OpenWindowForTesting(
      ixo_framework::kUser, "Default", "", server_->HttpUrl("/start"));
  ASSERT_GT(window, 0);
  ASSERT_TRUE(PumpUntil([&] { return coordinator_->shell_table().FindByKey(window); }, 5000));
  auto* shell = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window));
  ASSERT_NE(shell, nullptr);
  HWND hwnd = shell->window_handle();
  SetWindowPos(hwnd, HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
  SetForegroundWindow(hwnd);
  ASSERT_TRUE(PumpUntil([&] {
    const auto& tabs = engine_->FindWindow(window)->tabs;
    return tabs.size() == 1 && tabs[0].title == "Library start";
  }, kPageTimeoutMs));

  // GetWindowRect already answers in screen coordinates, so this rectangle goes to Click unmapped,
  // unlike the button and footer rectangles below.
  RECT page{};
  GetWindowRect(engine_->FindWindow(window)->page, &page);
  Click(Middle(page));
  ASSERT_TRUE(PumpUntil([&] {
    for (const auto& d : engine_->downloads()) {
      if (d.name == "library-real.bin" && d.state == "complete") return true;
    }
    return false;
  }, kPageTimeoutMs)) << "the page's link downloaded nothing";

  // Layout() answers in the shell's client coordinates. MapWindowPoints treats the RECT as two
  // points, hence the count of 2, and the null target means the screen.
  RECT button = shell->menus()->Layout().downloads;
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&button), 2);
  Click(Middle(button));
  ASSERT_TRUE(PumpUntil([&] { return IxoDownloadsPopover::Current() != nullptr; }, 5000));
  IxoDownloadsPopover* popover = IxoDownloadsPopover::Current();
  // The footer's place is read and clicked once the popover is shown whole, so the click does not
  // depend on a popover that is still appearing.
  ASSERT_TRUE(ixo_test::WaitUntilShownWhole(popover->Hwnd()));
  RECT footer = popover->FooterButtonRect();
  MapWindowPoints(popover->Hwnd(), nullptr, reinterpret_cast<POINT*>(&footer), 2);
  Click(Middle(footer));
  ASSERT_TRUE(PumpUntil([&] { return LibraryOverlayViewHwnd(shell) != nullptr; }, 5000))
      << "the popover's footer opened no Library";
  LibraryView* view = ActiveLibraryOverlay()->view();
  EXPECT_EQ(view->section(), kLibraryDownloads);
  // visible() holds indexes into records(), so the first listed row is records()[visible()[0]].
  // Waiting for a row first keeps that lookup within range.
  ASSERT_TRUE(PumpUntil([&] { return !view->visible().empty(); }, 3000));
  const DownloadItem& listed = view->records()[view->visible()[0]];
  EXPECT_EQ(listed.name, L"library-real.bin");
  EXPECT_EQ(listed.state, "complete");
  EXPECT_EQ(listed.total, 300000);
  // The profile is new for each test and this one downloads a single file, so there is exactly one
  // date group. Its header is compared through I18nString, which keeps the check independent of
  // the interface language.
  ASSERT_EQ(view->groups().size(), 1u);
  EXPECT_EQ(view->groups()[0].header, I18nString("downloads.item.completedTime.today"));
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));
  RECT area{};
  GetWindowRect(hwnd, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\library_real_download.png"));
}

// At 131072 bytes per piece, 25165824 bytes make 192 pieces, and 100 ms apart they take about 19
// seconds. The popover, the Library's opening and the four refreshes below must all fit in that
// time, or the row is no longer "in_progress".
TEST_F(LibraryRealDownloadTest, AHoveredRunningRowKeepsShowingItsSizesAndSpeed) {
  // 24 MB at 128 KB every 100 ms: far from done while the row is looked at.
  const std::string file = server_->HttpUrl(
      "/fixed?len=25165824&piece=131072&drip_ms=100&header=" +
      ixo_test::QueryEscape("Content-Disposition:attachment; filename=library-running.bin"));
  server_->SetRoute("/running",
                    "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
                    "<!doctype html><title>Library running</title><style>html,body{margin:0;"
                    "height:100%}#hit{position:fixed;inset:0;display:block;font-size:40px}"
                    "</style><a id=hit href=\"" + file + "\">download</a>");
  const ixo_framework::WindowId window = engine_->OpenWindowForTesting(
      ixo_framework::kUser, "Default", "", server_->HttpUrl("/running"));
  ASSERT_GT(window, 0);
  ASSERT_TRUE(PumpUntil([&] { return coordinator_->shell_table().FindByKey(window); }, 5000));
  auto* shell = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window));
  ASSERT_NE(shell, nullptr);
  HWND hwnd = shell->window_handle();
  SetWindowPos(hwnd, HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
  SetForegroundWindow(hwnd);
  ASSERT_TRUE(PumpUntil([&] {
    const auto& tabs = engine_->FindWindow(window)->tabs;
    return tabs.size() == 1 && tabs[0].title == "Library running";
  }, kPageTimeoutMs));
  // The click waits until the shell's download cue has taken its first look, so the download
  // starts after that look and is not counted among those already there.
  ASSERT_TRUE(PumpUntil([&] { return shell->download_cue().seen; }, kPageTimeoutMs));
  RECT page{};
  GetWindowRect(engine_->FindWindow(window)->page, &page);
  Click(Middle(page));
  // Any received byte is enough here. Waiting for "complete" would leave no running row to hover.
  ASSERT_TRUE(PumpUntil([&] {
    for (const auto& d : engine_->downloads()) {
      if (d.name == "library-running.bin" && d.received > 0) return true;
    }
    return false;
  }, kPageTimeoutMs)) << "the page's link downloaded nothing";

  RECT button = shell->menus()->Layout().downloads;
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&button), 2);
  Click(Middle(button));
  ASSERT_TRUE(PumpUntil([&] { return IxoDownloadsPopover::Current() != nullptr; }, 5000));
  ASSERT_TRUE(ixo_test::WaitUntilShownWhole(IxoDownloadsPopover::Current()->Hwnd()));
  RECT footer = IxoDownloadsPopover::Current()->FooterButtonRect();
  MapWindowPoints(IxoDownloadsPopover::Current()->Hwnd(), nullptr,
                  reinterpret_cast<POINT*>(&footer), 2);
  Click(Middle(footer));
  ASSERT_TRUE(PumpUntil([&] { return LibraryOverlayViewHwnd(shell) != nullptr; }, 5000));
  LibraryView* view = ActiveLibraryOverlay()->view();
  ASSERT_TRUE(PumpUntil([&] { return !view->rows().empty(); }, 3000));
  // A reference into the view's records, good for the check right below. Later lines read
  // records() afresh, because the list is refreshed whenever messages are pumped.
  const std::string& state = view->records()[view->visible()[0]].state;
  ASSERT_EQ(state, "in_progress");

  // The pointer rests on the row's text while the transfer goes on; the row
  // is where the settled view answers for it.
  RECT row{};
  // Finds the first download row (item 0) and stores its bounds in the view's client coordinates.
  // It returns false while no such row exists, so PumpUntil tries again. It must not run after
  // `row` is mapped to the screen, as it would overwrite the mapped values.
  auto row_rect = [&] {
    for (const HitRect& h : view->HitRects()) {
      if (LibraryHitKindOf(h.id) == static_cast<int>(LibraryHitKind::kDownloadRow) &&
          LibraryHitItemOf(h.id) == 0) {
        row = h.bounds;
        return true;
      }
    }
    return false;
  };
  // The opening animation and the paint come first, because a rectangle read while the view is
  // still moving would send the pointer to a place the row has left.
  ASSERT_TRUE(PumpUntil([&] { return !view->animating(); }, ixo_test::kStateWaitMs))
      << "the Library's opening ends";
  ASSERT_TRUE(ixo_test::WaitForPainted(view->Hwnd()));
  ASSERT_TRUE(PumpUntil(row_rect, 3000));
  MapWindowPoints(view->Hwnd(), nullptr, reinterpret_cast<POINT*>(&row), 2);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(POINT{row.left + 120, row.top + 10})));
  // hover_index() is a position in HitRects(), not a row number, so it is range-checked and then
  // translated through the hit's id. Hovering nothing, or a hit of another kind, gives -1, which
  // cannot be mistaken for row 0.
  auto hovered_row = [&] {
    const int index = view->hover_index();
    if (index < 0 || index >= static_cast<int>(view->HitRects().size())) return -1;
    const int id = view->HitRects()[index].id;
    return LibraryHitKindOf(id) == static_cast<int>(LibraryHitKind::kDownloadRow)
               ? LibraryHitItemOf(id)
               : -1;
  };
  auto rects = [&] {
    std::string out;
    for (const HitRect& h : view->HitRects())
      out += " [" + std::to_string(h.id >> 24) + " " + std::to_string(h.bounds.left) + "," +
             std::to_string(h.bounds.top) + "," + std::to_string(h.bounds.right) + "," +
             std::to_string(h.bounds.bottom) + "]";
    return out;
  };
  // Text for a failed hover wait. The streamed part of an ASSERT is evaluated on failure only, so
  // it tells the state after the wait ran out: the cursor on the screen and in the view, the
  // window under it and the hit rectangles.
  auto where = [&] {
    POINT c{};
    GetCursorPos(&c);
    POINT local = c;
    ScreenToClient(view->Hwnd(), &local);
    wchar_t cls[64] = L"";
    GetClassNameW(WindowFromPoint(c), cls, 64);
    return "cursor " + std::to_string(c.x) + "," + std::to_string(c.y) + " hit " +
           std::to_string(view->HitTest(local)) + " hover " +
           std::to_string(view->hover_index()) + " under " + WideToUtf8(cls) + " row " +
           std::to_string(row.left) + "," + std::to_string(row.top) + " local " +
           std::to_string(local.x) + "," + std::to_string(local.y) + rects();
  };
  ASSERT_TRUE(PumpUntil([&] { return hovered_row() == 0; }, 3000)) << where();
  // Four refreshes of the running list later the row is still the hovered one.
  const double received = view->records()[view->visible()[0]].received;
  // A refresh is counted by its effect: each pass reads the received size and waits for a larger
  // one. Going from 131072 to 393216 is one pass, even though two pieces arrived.
  for (int refresh = 0; refresh < 4; ++refresh) {
    const double before = view->records()[view->visible()[0]].received;
    ASSERT_TRUE(PumpUntil([&] { return view->records()[view->visible()[0]].received > before; },
                          ixo_test::kStateWaitMs))
        << "refresh " << refresh << " of the running list";
  }
  ASSERT_GT(view->records()[view->visible()[0]].received, received) << "the list moved on";
  // Still running at the end, so the hover was kept through live refreshes and not by a list that
  // had come to rest.
  EXPECT_EQ(view->records()[view->visible()[0]].state, "in_progress");
  EXPECT_EQ(hovered_row(), 0) << "the refresh dropped the row's hover";
  RECT area{};
  GetWindowRect(view->Hwnd(), &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
      area, nullptr, ixo_test::ExeDir() + L"\\library_running_row_hovered.png"));
  // Stops the transfer, which would otherwise still be writing when the fixture takes the engine
  // and the profile folder down.
  engine_->RunDownloadAction(window, view->records()[view->visible()[0]].id, "cancel");
}


// A window opened incognito downloads into its own profile: its living
// download stands at its page and its Library lists the file, while the
// regular window beside it shows neither.
TEST_F(LibraryRealDownloadTest, AWindowOpenedIncognitoListsItsDownloadInItsOwnLibraryAlone) {
  const std::string file = server_->HttpUrl(
      "/fixed?len=300000&piece=65536&drip_ms=20&header=" +
      ixo_test::QueryEscape("Content-Disposition:attachment; filename=private-real.bin"));
  Page("/private", "Private start", "<a id=hit href=\"" + file + "\">download</a>");
  Page("/regular", "Regular start", "<p>regular");
  const ixo_framework::WindowId window = engine_->OpenWindowForTesting(
      ixo_framework::kUser, "Default", "", server_->HttpUrl("/regular"));
  IxoShellWindow* regular = ShellShowing(window, "Regular start");
  ASSERT_NE(regular, nullptr);
  const HWND regularHwnd = regular->window_handle();
  // Ctrl+Shift+N is real keyboard input and goes to the foreground window, so the regular shell
  // has to hold the foreground before the key is sent.
  ASSERT_TRUE(ixo_test::WaitForForeground(regularHwnd));

  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+shift+n"));
  IxoShellWindow* made = nullptr;
  // The new shell is told from the regular one by pointer and by IsIncognito(). A positive browser
  // id is required too, since a shell can be in the table before it has a browser to navigate.
  ASSERT_TRUE(PumpUntil([&] {
    for (IxoHostedShell* hosted : coordinator_->shell_table().All()) {
      auto* shell = dynamic_cast<IxoShellWindow*>(hosted);
      if (shell && shell != regular && shell->IsIncognito() && shell->ActiveBrowserId() > 0) {
        made = shell;
      }
    }
    return made != nullptr;
  }, 10000)) << "Ctrl+Shift+N opened no incognito window";
  const HWND hwnd = made->window_handle();
  const ixo_framework::WindowId browser = made->ActiveBrowserId();
  ASSERT_NE(browser, window);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(hwnd) != FALSE; }, 5000));
  // Set 30 pixels right and 20 down from the regular window, so a card placed at the regular
  // window's page would miss the corner checked below.
  SetWindowPos(hwnd, HWND_TOP, 60, 50, 1100, 700, SWP_SHOWWINDOW);
  SetForegroundWindow(hwnd);
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd));
  engine_->NavigateWindow(browser, server_->HttpUrl("/private").c_str());
  ASSERT_TRUE(PumpUntil([&] {
    const auto* w = engine_->FindWindow(browser);
    return w && !w->tabs.empty() && w->tabs[0].title == "Private start";
  }, kPageTimeoutMs));
  // Downloads there before the watch's first look get no living window.
  ASSERT_TRUE(PumpUntil([&] {
    return made->download_cue().seen && made->living_downloads() != nullptr;
  }, kPageTimeoutMs));

  RECT page{};
  GetWindowRect(engine_->FindWindow(browser)->page, &page);
  Click(Middle(page));
  // Looks the entry up anew on each call, since the entries can change while messages are pumped.
  // Null means the shell has no living downloads or none of this name.
  auto living = [](IxoShellWindow* shell) -> const LivingDownloadEntry* {
    IxoLivingDownloads* downloads = shell->living_downloads();
    if (!downloads) return nullptr;
    for (const LivingDownloadEntry& entry : downloads->entries()) {
      if (entry.record.name == L"private-real.bin") return &entry;
    }
    return nullptr;
  };
  // An entry can be listed before its window is made or shown, so each step is checked before the
  // handle is used below.
  ASSERT_TRUE(PumpUntil([&] {
    const LivingDownloadEntry* e = living(made);
    return e && e->window && e->window->Hwnd() && IsWindowVisible(e->window->Hwnd());
  }, kPageTimeoutMs)) << "the incognito window's download got no living window";
  const HWND card = living(made)->window->Hwnd();
  EXPECT_EQ(GetWindow(card, GW_OWNER), hwnd) << "owned by another window";
  const int dpi = living(made)->window->dpi();
  RECT placed{};
  GetWindowRect(card, &placed);
  // The gap is 16 pixels at 96 DPI, scaled by the card's own DPI: at 144 it is 24. `page` was read
  // before the click and still holds, as the window has not been moved since.
  EXPECT_EQ(placed.right, page.right - MulDiv(16, dpi, 96)) << "not at the incognito page";
  EXPECT_EQ(placed.bottom, page.bottom - MulDiv(16, dpi, 96));
  // The transfer is finished before the regular window is checked, so that window has had the
  // whole download's time in which to show it.
  ASSERT_TRUE(PumpUntil([&] {
    for (const auto& d : engine_->downloads()) {
      if (d.name == "private-real.bin" && d.state == "complete") return true;
    }
    return false;
  }, kPageTimeoutMs)) << "the page's link downloaded nothing";
  EXPECT_EQ(living(regular), nullptr) << "the regular window shows the private download";

  // The incognito window's Library, from its own downloads popover's footer.
  auto openLibrary = [&](IxoShellWindow* shell) -> LibraryView* {
    // A popover left open would satisfy the wait for Current() below at once, and the footer
    // clicked could then belong to the other window.
    if (IxoDownloadsPopover* open = IxoDownloadsPopover::Current()) open->Dismiss();
    // Ctrl+J reaches whichever window is in the foreground, so the caller brings `shell` forward
    // first. The checks in this lambda are EXPECTs and null returns because a gtest ASSERT cannot
    // be used in a function that returns a value; callers assert on the result.
    EXPECT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+j"));
    if (!PumpUntil([&] { return IxoDownloadsPopover::Current() != nullptr; }, 5000)) return nullptr;
    IxoDownloadsPopover* popover = IxoDownloadsPopover::Current();
    EXPECT_EQ(popover->window_id(), shell->ActiveBrowserId()) << "another window's downloads";
    if (!ixo_test::WaitUntilShownWhole(popover->Hwnd())) return nullptr;
    RECT footer = popover->FooterButtonRect();
    MapWindowPoints(popover->Hwnd(), nullptr, reinterpret_cast<POINT*>(&footer), 2);
    Click(Middle(footer));
    if (!PumpUntil([&] { return LibraryOverlayViewHwnd(shell) != nullptr; }, 5000)) return nullptr;
    return ActiveLibraryOverlay()->view();
  };
  LibraryView* view = openLibrary(made);
  ASSERT_NE(view, nullptr) << "the incognito window's footer opened no Library over it";
  EXPECT_EQ(view->section(), kLibraryDownloads);
  // Goes through visible() and not all of records(), so a record that is held but not shown does
  // not count as listed.
  auto lists = [](LibraryView* v) {
    for (int index : v->visible()) {
      if (v->records()[index].name == L"private-real.bin") return true;
    }
    return false;
  };
  ASSERT_TRUE(PumpUntil([&] { return lists(view); }, 3000))
      << "the incognito window's Library lacks its download";
  ASSERT_TRUE(PumpUntil([&] { return !view->animating(); }, ixo_test::kStateWaitMs));
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));
  RECT area{};
  GetWindowRect(hwnd, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
      area, nullptr, ixo_test::ExeDir() + L"\\library_incognito_window_download.png"));

  // The regular window's Library, opened the same way, lists it not.
  SetForegroundWindow(regularHwnd);
  ASSERT_TRUE(ixo_test::WaitForForeground(regularHwnd));
  LibraryView* other = openLibrary(regular);
  ASSERT_NE(other, nullptr) << "the regular window's footer opened no Library over it";
  // Opening the Library over the regular window has closed the one over the incognito window, so
  // `view` is not to be used from here on.
  EXPECT_EQ(LibraryOverlayViewHwnd(made), nullptr) << "the first Library stayed open";
  EXPECT_FALSE(lists(other)) << "the regular window's Library lists the private download";
}

}  // namespace
}  // namespace ixo_client
