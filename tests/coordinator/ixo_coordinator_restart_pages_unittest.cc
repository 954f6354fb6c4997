// Real pages across a restart and a reopened tab: the coordinator's shell
// window over the stand-in engine and its headless Chromium, on one user-data
// directory for both runs. A tab's back and forward entries come back after a
// restart and with Ctrl+Shift+T, and the downloads list outlives the run.
// Pages are followed by real clicks, keys and toolbar buttons (xdotool).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_download_items.h"
#include "ixo_downloads_popover.h"
#include "ixo_i18n.h"
#include "ixo_modal_loop.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_stand_in_engine.h"
#include "ixo_stand_in_framework.h"
#include "ixo_switches.h"
#include "ixo_text_conversion.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_engine::IxoStandInFramework;

// Checks that tab history, scroll positions and the downloads list survive a closed tab or a
// restart, using real clicks and keys on pages shown in Chromium. Each ProductRun starts a
// coordinator and an engine on the test's directory; destroying one and building another on that
// directory is the restart. TakeShell() must succeed before the input helpers are used, because it
// finds the shell and its engine window. Tests then alternate one input with a PumpUntil() on the
// engine's tab state, since pages load while messages are pumped. QuitAfterSessionIsKept() ends a
// run whose state the next one has to find.
constexpr int kPageTimeoutMs = 40000;

// The condition is tested before the first pump and again after the loop, so one that already
// holds costs no wait. A condition that pumps messages itself, as the scroll checks do, can carry
// the wait past ms.
bool PumpUntil(const std::function<bool()>& done, int ms) {
  const ULONGLONG until = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < until) ixo_test::PumpMessagesFor(20);
  return done();
}

std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }
// Keeps the coordinate system of its input: a window at (40, 40) to (1140, 740) gives (590, 390).
POINT Middle(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// One run of the product on `dir`: the coordinator and the stand-in engine
// started as the engine starts its browser process, its pages in Chromium.
class ProductRun {
 public:
  // The coordinator has to exist first, because the engine is started with its delegate.
  ProductRun(const std::wstring& dir, const std::string& start_url)
      : coordinator_(std::make_unique<IxoCoordinator>()),
        session_file_(dir + L"\\StandInSession.jsonl") {
    ixo_engine::StandInRunOptions options;
    options.user_data_dir = WideToUtf8(dir);
    options.startup_url = start_url;
    IxoStandInFramework::Options fw = BuiltInCoordinator::HiddenEngineWindows();
    // The tests assert that chromium() is not null after the start, and print plain_pages_reason()
    // when it is.
    fw.chromium_address = BuiltInCoordinator::ChromiumAddress();
    engine_ = ixo_engine::StartStandInEngine(coordinator_->delegate(), options, fw);
  }
  // Members would otherwise be destroyed in reverse order of declaration, the engine first. The
  // explicit resets take the coordinator down while its engine still exists and clear the modal
  // loop's framework pointer in between. The process-wide settings come last, as another run may
  // follow in the same process.
  ~ProductRun() {
    coordinator_.reset();
    SetModalFramework(nullptr);
    engine_.reset();
    RestoreTestLogging();
    ReparseProcessSwitchesForTesting();
  }
  ProductRun(const ProductRun&) = delete;
  ProductRun& operator=(const ProductRun&) = delete;

  IxoCoordinator& coordinator() { return *coordinator_; }
  IxoStandInFramework* engine() { return engine_.get(); }

  // The first shell window with its engine window, placed and in front.
  bool TakeShell() {
    // The shell appears only while messages are pumped, so it is awaited for up to ten seconds.
    if (!PumpUntil([&] { return FirstShell() != nullptr; }, 10000)) return false;
    shell_ = FirstShell();
    hwnd_ = shell_->window_handle();
    // The engine window that belongs to this shell is the one whose top window has the shell's
    // window as its root ancestor. If none matches, window_ stays 0 and the method returns false.
    for (ixo_framework::WindowId id : engine_->window_ids()) {
      const auto* w = engine_->FindWindow(id);
      if (w && w->top && GetAncestor(w->top, GA_ROOT) == hwnd_) window_ = id;
    }
    SetWindowPos(hwnd_, HWND_TOP, 40, 40, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd_);
    EXPECT_TRUE(ixo_test::WaitForForeground(hwnd_));
    return window_ != 0;
  }
  IxoShellWindow* shell() { return shell_; }
  ixo_framework::WindowId window() { return window_; }
  const IxoStandInFramework::WindowModel* Engine() { return engine_->FindWindow(window_); }
  // The index is clamped to the last tab, so with two tabs an active index of 2 gives tab 1. The
  // pointer leads into the engine's own tab list: fetch it again after pumping instead of keeping
  // it.
  const IxoStandInFramework::TabModel* ActiveTab() {
    const auto* w = Engine();
    return w && !w->tabs.empty() ? &w->tabs[std::min(w->active, w->tabs.size() - 1)] : nullptr;
  }
  // All four facts must hold at the same moment. The URL alone could match while the page is still
  // loading or before the back and forward flags have caught up.
  bool ActiveIs(const std::string& url, bool back, bool forward) {
    const auto* t = ActiveTab();
    return t && t->url == url && !t->loading && t->can_go_back == back &&
           t->can_go_forward == forward;
  }
  // Describes the same facts as ActiveIs() for failure messages: page b between a and c reads as
  // its URL followed by " back forward".
  std::string ActiveText() {
    const auto* t = ActiveTab();
    if (!t) return "(no tab)";
    return t->url + (t->loading ? " loading" : "") + (t->can_go_back ? " back" : "") +
           (t->can_go_forward ? " forward" : "");
  }

  // Takes screen coordinates. A failed ASSERT here leaves only this helper, and the test goes on
  // to its next wait.
  void ClickScreen(POINT p) {
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(p) + L" click 1"));
  }
  // Takes a rectangle in the shell's client coordinates, as Layout() gives for the toolbar
  // buttons, and converts its middle to the screen.
  void ClickClient(const RECT& r) {
    POINT p = Middle(r);
    ClientToScreen(hwnd_, &p);
    ClickScreen(p);
  }
  // A click in the middle of the page.
  void ClickPage() {
    RECT r{};
    // GetWindowRect already answers in screen coordinates, so the point goes to ClickScreen() and
    // not through ClickClient().
    GetWindowRect(Engine()->page, &r);
    ClickScreen(Middle(r));
  }
  // The shell is brought to the front each time, because the keys go to the focused window.
  // Several keys separated by spaces are pressed one after the other.
  void Keys(const wchar_t* keys) {
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
    ASSERT_TRUE(ixo_test::SendInputAndWait(std::wstring(L"key ") + keys));
  }
  IxoShellLayout Layout() { return shell_->hosts()->ComputeLayout(false); }
  RECT DownloadsButton() {
    RECT button = shell_->menus()->Layout().downloads;
    // The rectangle is mapped as two corner points from the shell's client area to the screen, so
    // the result belongs in ClickScreen().
    MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&button), 2);
    return button;
  }
  void Screenshot(const wchar_t* name) {
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
    RECT area{};
    GetWindowRect(hwnd_, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }
  // The engine keeps a state once it has held for a second; then the user quits.
  void QuitAfterSessionIsKept() {
    // The file must equal the engine's present state before quitting; otherwise the next run could
    // start from an earlier one, for instance from before the last step back.
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] { return ixo_test::ReadIfThere(session_file_) == engine_->SessionFileText(); },
        "the engine to keep the windows' state in its session file"));
    coordinator_->window_lifecycle().Quit("test");
    // The windows close while messages are pumped, so the run may be destroyed only after the
    // engine's list has emptied.
    EXPECT_TRUE(PumpUntil([&] { return engine_->window_ids().empty(); }, 8000));
  }

 private:
  // Entries that hold another kind of shell, or one whose window does not exist yet, are passed
  // over; null means to keep waiting.
  IxoShellWindow* FirstShell() {
    for (const auto& [id, entry] : coordinator_->shell_table().shells()) {
      auto* shell = dynamic_cast<IxoShellWindow*>(entry.shell.get());
      if (shell && shell->window_handle()) return shell;
    }
    return nullptr;
  }

  std::unique_ptr<IxoCoordinator> coordinator_;
  std::unique_ptr<IxoStandInFramework> engine_;
  std::wstring session_file_;
  // Borrowed from the coordinator's shell table and null until TakeShell() finds it.
  IxoShellWindow* shell_ = nullptr;
  HWND hwnd_ = nullptr;
  ixo_framework::WindowId window_ = 0;
};

class CoordinatorRestartPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp() keeps the test body from running, so a missing browser is
    // reported here and not as a page timeout.
    ASSERT_FALSE(BuiltInCoordinator::ChromiumAddress().empty())
        << "the area's Chromium is not running";
    // The server object is shared, so it is reset before a test adds its own routes.
    server_ = &ixo_test::TestServer::Get();
    ASSERT_TRUE(server_->ok());
    server_->Reset();
    // Past the first-run window, as a returning user is.
    ixo_test::WriteFileBytes(dir_.Child(L"IxoPreferences.json"),
                             R"({"schema":1,"skipOnboarding":true})");
  }

  // A page that is one big link to `href`.
  std::string LinkPage(const std::string& path, const std::string& title,
                       const std::string& href) {
    // The link is fixed to all four edges of the page, so ClickPage() follows it wherever the
    // middle falls. The title and href go into the markup unescaped and must be plain text.
    server_->SetRoute(path,
                      "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
                      "<!doctype html><title>" + title +
                          "</title><style>html,body{margin:0;height:100%;background:#f0e8d8}"
                          "#hit{position:fixed;inset:0;display:block;font-size:48px}</style>"
                          "<a id=hit href=\"" + href + "\">" + title + "</a>");
    return server_->HttpUrl(path);
  }
  // A small file sent as an attachment.
  std::string Attachment(const std::string& name, int bytes) {
    // The attachment header makes the browser download the file instead of showing it, so the page
    // with the link stays in the tab and can be clicked again.
    return server_->HttpUrl(
        "/fixed?len=" + std::to_string(bytes) + "&header=" +
        ixo_test::QueryEscape("Content-Disposition:attachment; filename=" + name));
  }
  // A page of two links side by side, to `left` and to `right`.
  std::string TwoLinkPage(const std::string& path, const std::string& left,
                          const std::string& right) {
    // Each link covers one half of the page at full height, so a click near the left or right edge
    // picks the file.
    server_->SetRoute(path,
                      "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
                      "<!doctype html><title>Two files</title><style>html,body{margin:0;"
                      "height:100%;background:#e8f0e8}a{position:fixed;top:0;bottom:0;"
                      "width:50%;font-size:40px}#l{left:0}#r{right:0;background:#e0e8f0}"
                      "</style><a id=l href=\"" + left + "\">left</a><a id=r href=\"" + right +
                          "\">right</a>");
    return server_->HttpUrl(path);
  }
  // Pages a, b and c, each a link to the next.
  void ThreePages() {
    // The links are paths, so a page may point at a route that is set later. The members hold full
    // URLs, which is what ActiveIs() compares with the tab's URL.
    c_ = LinkPage("/c", "Page C", "/a");
    b_ = LinkPage("/b", "Page B", "/c");
    a_ = LinkPage("/a", "Page A", "/b");
  }

  ixo_test::TempDir dir_;
  ixo_test::TestServer* server_ = nullptr;
  std::string a_, b_, c_;
};

// The two flags show where the tab stands in its history: a alone is (false, false), b and then c
// are (true, false), and b after one step back is (true, true).
TEST_F(CoordinatorRestartPagesTest, ATabsBackAndForwardComeBackAfterARestart) {
  ThreePages();
  {
    // The inner scope destroys the first run completely before the second one starts on the same
    // directory.
    ProductRun run(dir_.path(), a_);
    ASSERT_NE(run.engine(), nullptr);
    ASSERT_NE(run.engine()->chromium(), nullptr) << run.engine()->plain_pages_reason();
    ASSERT_TRUE(run.TakeShell());
    ASSERT_TRUE(PumpUntil([&] { return run.ActiveIs(a_, false, false); }, kPageTimeoutMs))
        << run.ActiveText();
    // The user follows two links, then steps back once: c lies ahead.
    run.ClickPage();
    ASSERT_TRUE(PumpUntil([&] { return run.ActiveIs(b_, true, false); }, kPageTimeoutMs))
        << run.ActiveText();
    run.ClickPage();
    ASSERT_TRUE(PumpUntil([&] { return run.ActiveIs(c_, true, false); }, kPageTimeoutMs))
        << run.ActiveText();
    run.ClickClient(run.Layout().back);
    ASSERT_TRUE(PumpUntil([&] { return run.ActiveIs(b_, true, true); }, kPageTimeoutMs))
        << run.ActiveText();
    run.QuitAfterSessionIsKept();
  }
  // Read between the runs, so that failure messages show what the second run was given, whatever
  // it writes later.
  const std::string session = ixo_test::ReadFileBytes(dir_.Child(L"StandInSession.jsonl"));

  // The start page is a again, so a run that ignored the session would show a with no history.
  // Only a restored tab can be at b with entries on both sides.
  ProductRun again(dir_.path(), a_);
  ASSERT_NE(again.engine(), nullptr);
  ASSERT_NE(again.engine()->chromium(), nullptr);
  ASSERT_TRUE(again.TakeShell()) << session;
  // The tab is back at b, with a behind it and c ahead.
  ASSERT_TRUE(PumpUntil([&] { return again.ActiveIs(b_, true, true); }, 2 * kPageTimeoutMs))
      << again.ActiveText() << "\n" << session;
  EXPECT_EQ(again.ActiveTab()->title, "Page B");
  again.Screenshot(L"coordinator_restart_back_and_forward.png");
  // The toolbar's buttons walk the entries as before the restart.
  again.ClickClient(again.Layout().back);
  // a is the first entry, so back must now be off and forward on.
  EXPECT_TRUE(PumpUntil([&] { return again.ActiveIs(a_, false, true); }, kPageTimeoutMs))
      << again.ActiveText();
  EXPECT_EQ(again.ActiveTab()->title, "Page A");
  again.ClickClient(again.Layout().forward);
  EXPECT_TRUE(PumpUntil([&] { return again.ActiveIs(b_, true, true); }, kPageTimeoutMs))
      << again.ActiveText();
  again.ClickClient(again.Layout().forward);
  // c is the last entry again: forward is off, so the restart neither dropped an entry nor added
  // one at the end.
  EXPECT_TRUE(PumpUntil([&] { return again.ActiveIs(c_, true, false); }, kPageTimeoutMs))
      << again.ActiveText();
  again.Screenshot(L"coordinator_restart_forward_to_the_last.png");
}

TEST_F(CoordinatorRestartPagesTest, AReopenedTabKeepsItsBackAndForward) {
  ThreePages();
  // This page stays open in the first tab, so closing and reopening the second one shows as a tab
  // count of 1 and then 2.
  const std::string other = LinkPage("/other", "Other page", "/other");
  ProductRun run(dir_.path(), other);
  ASSERT_NE(run.engine(), nullptr);
  ASSERT_NE(run.engine()->chromium(), nullptr) << run.engine()->plain_pages_reason();
  ASSERT_TRUE(run.TakeShell());
  ASSERT_TRUE(PumpUntil([&] { return run.ActiveIs(other, false, false); }, kPageTimeoutMs))
      << run.ActiveText();
  // A second tab at a, followed to c and stepped back to b.
  ixo_framework::TabId tab = 0;
  run.engine()->OpenTab(&tab, run.window(), a_.c_str());
  // The id starts at 0, so a value above 0 shows that the engine filled it in.
  ASSERT_GT(tab, 0);
  ASSERT_TRUE(PumpUntil([&] { return run.ActiveIs(a_, false, false); }, kPageTimeoutMs))
      << run.ActiveText();
  run.ClickPage();
  ASSERT_TRUE(PumpUntil([&] { return run.ActiveIs(b_, true, false); }, kPageTimeoutMs))
      << run.ActiveText();
  run.ClickPage();
  ASSERT_TRUE(PumpUntil([&] { return run.ActiveIs(c_, true, false); }, kPageTimeoutMs))
      << run.ActiveText();
  run.ClickClient(run.Layout().back);
  ASSERT_TRUE(PumpUntil([&] { return run.ActiveIs(b_, true, true); }, kPageTimeoutMs))
      << run.ActiveText();

  run.Keys(L"ctrl+w");
  // The tab was already at b with both flags set before it was closed. Waiting for the count to
  // fall, and for the other page to show, keeps the check after reopening from passing on the old
  // state.
  ASSERT_TRUE(PumpUntil([&] { return run.Engine()->tabs.size() == 1; }, 5000));
  EXPECT_TRUE(PumpUntil([&] { return run.ActiveIs(other, false, false); }, 5000))
      << run.ActiveText();
  run.Keys(L"ctrl+shift+t");
  ASSERT_TRUE(PumpUntil([&] { return run.Engine()->tabs.size() == 2; }, 5000));
  ASSERT_TRUE(PumpUntil([&] { return run.ActiveIs(b_, true, true); }, 2 * kPageTimeoutMs))
      << run.ActiveText();
  run.Screenshot(L"coordinator_reopened_tab_back_and_forward.png");
  run.ClickClient(run.Layout().back);
  EXPECT_TRUE(PumpUntil([&] { return run.ActiveIs(a_, false, true); }, kPageTimeoutMs))
      << run.ActiveText();
  // Both clicks must count: from a, the first leads to b and only the second to c.
  run.ClickClient(run.Layout().forward);
  run.ClickClient(run.Layout().forward);
  EXPECT_TRUE(PumpUntil([&] { return run.ActiveIs(c_, true, false); }, kPageTimeoutMs))
      << run.ActiveText();
}

// A closed tab reopens where its page was scrolled to, whether it shows the
// first page it opened at or one it was followed to.
TEST_F(CoordinatorRestartPagesTest, AReopenedTabComesBackWhereItWasScrolled) {
  // Four blocks of 1000 pixels make a page 4000 pixels high in a window of 700, so two presses of
  // Page Down have room to move it. It has no link, so a click in it does not leave the page.
  server_->SetRoute("/tall",
                    "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
                    "<!doctype html><title>Tall page</title><style>body{margin:0}div{height:"
                    "1000px;background:#d8e0f0}div+div{background:#f0d8d8}</style>"
                    "<div></div><div></div><div></div><div></div>");
  const std::string tall = server_->HttpUrl("/tall");
  const std::string other = LinkPage("/other", "Other page", "/other");
  const std::string to_tall = LinkPage("/to-tall", "To tall", "/tall");
  ProductRun run(dir_.path(), other);
  ASSERT_NE(run.engine(), nullptr);
  ASSERT_NE(run.engine()->chromium(), nullptr) << run.engine()->plain_pages_reason();
  ASSERT_TRUE(run.TakeShell());
  ASSERT_TRUE(PumpUntil([&] { return run.ActiveIs(other, false, false); }, kPageTimeoutMs))
      << run.ActiveText();
  // The answer comes through a callback while messages are pumped. The shared pointer keeps its
  // storage alive even if the answer arrives after the ten-second wait. Failure and silence come
  // back as text in parentheses, which cannot be taken for a number.
  auto scroll_y = [&] {
    auto value = std::make_shared<std::optional<std::string>>();
    run.engine()->chromium()->Evaluate(run.ActiveTab()->id, "scrollY",
                                       [value](bool ok, const std::string& v) {
                                         *value = ok ? v : "(failed: " + v + ")";
                                       });
    PumpUntil([&] { return value->has_value(); }, 10000);
    return value->value_or("(no answer)");
  };
  // opened_at refers to the URL strings above, which outlive the loop. back also serves as the
  // expected back flag once the tall page shows.
  struct Case {
    const char* name;
    const std::string& opened_at;
    bool back;  // the tall page was followed to from the first
  };
  for (const Case& c : {Case{"opened at the page", tall, false},
                        Case{"followed to the page", to_tall, true}}) {
    SCOPED_TRACE(c.name);
    ixo_framework::TabId tab = 0;
    run.engine()->OpenTab(&tab, run.window(), c.opened_at.c_str());
    ASSERT_GT(tab, 0);
    ASSERT_TRUE(PumpUntil([&] { return run.ActiveIs(c.opened_at, false, false); },
                          kPageTimeoutMs))
        << run.ActiveText();
    if (c.back) {
      run.ClickPage();
      ASSERT_TRUE(PumpUntil([&] { return run.ActiveIs(tall, true, false); }, kPageTimeoutMs))
          << run.ActiveText();
    }
    // The user clicks into the page and pages down through it.
    run.ClickPage();
    // Next is the X key name for Page Down; the click before it puts the focus in the page.
    run.Keys(L"Next Next");
    std::string scrolled;
    ASSERT_TRUE(PumpUntil(
        [&] {
          // Only a number other than "0" counts as scrolled: "612.5" passes, while "(no answer)"
          // fails on its first character.
          scrolled = scroll_y();
          return scrolled != "0" && scrolled.find_first_not_of("0123456789.") ==
                                        std::string::npos;
        },
        10000))
        << scrolled;
    // It has settled where the keys took it.
    std::string settled;
    while (PumpUntil([&] { return (settled = scroll_y()) != scrolled; }, 1000)) scrolled = settled;
    // The loop above ends only when the offset has stayed the same for about a second, so scrolled
    // now holds the resting position and not one from the middle of the movement.
    run.Keys(L"ctrl+w");
    ASSERT_TRUE(PumpUntil([&] { return run.Engine()->tabs.size() == 1; }, 5000));
    run.Keys(L"ctrl+shift+t");
    ASSERT_TRUE(PumpUntil([&] { return run.Engine()->tabs.size() == 2; }, 5000));
    // The tall page is the last entry in both cases, so forward is off; back is on only where a
    // link led to it.
    ASSERT_TRUE(PumpUntil([&] { return run.ActiveIs(tall, c.back, false); }, 2 * kPageTimeoutMs))
        << run.ActiveText();
    // The scroll position may come back after loading has ended, so it is polled and not read
    // once. The two offsets are compared as text and must match exactly.
    EXPECT_TRUE(PumpUntil([&] { return scroll_y() == scrolled; }, 10000))
        << scroll_y() << " not " << scrolled;
    run.Screenshot(L"coordinator_reopened_tab_scrolled.png");
    // Closing the reopened tab brings the window back to one tab, which the count checks of the
    // next case rely on.
    run.Keys(L"ctrl+w");
    ASSERT_TRUE(PumpUntil([&] { return run.Engine()->tabs.size() == 1; }, 5000));
  }
}

// Returns the first item with that name, or null. The pointer leads into the given list and is
// good only while that list is unchanged.
const DownloadItem* Named(const std::vector<DownloadItem>& items, const std::wstring& name) {
  for (const DownloadItem& item : items)
    if (item.name == name) return &item;
  return nullptr;
}

TEST_F(CoordinatorRestartPagesTest, TheDownloadsListComesBackAfterARestartWithRemovedFilesShown) {
  const std::string page = TwoLinkPage("/files", Attachment("kept.bin", 300000),
                                       Attachment("removed.bin", 200000));
  // Kept outside the scope because the files are checked and deleted after the first run's engine
  // is gone.
  std::wstring folder;
  {
    ProductRun run(dir_.path(), page);
    ASSERT_NE(run.engine(), nullptr);
    ASSERT_NE(run.engine()->chromium(), nullptr) << run.engine()->plain_pages_reason();
    ASSERT_FALSE(run.engine()->download_folder().empty());
    folder = run.engine()->download_folder();
    ASSERT_TRUE(run.TakeShell());
    ASSERT_TRUE(PumpUntil([&] { return run.ActiveIs(page, false, false); }, kPageTimeoutMs))
        << run.ActiveText();
    ASSERT_TRUE(PumpUntil([&] { return run.shell()->download_cue().seen; }, kPageTimeoutMs));
    RECT content{};
    GetWindowRect(run.Engine()->page, &content);
    // Asks the engine's own list; a file that is listed but still in progress does not count as
    // complete.
    auto complete = [&](const char* name) {
      for (const auto& d : run.engine()->downloads())
        if (d.name == name && d.state == "complete") return true;
      return false;
    };
    // The point lies 80 pixels inside the edge, well within that link's half. On a page from x =
    // 300 to 1140 the clicks fall at 380 and 1060, either side of the middle at 720.
    run.ClickScreen(POINT{content.left + 80, (content.top + content.bottom) / 2});
    ASSERT_TRUE(PumpUntil([&] { return complete("kept.bin"); }, kPageTimeoutMs));
    run.ClickScreen(POINT{content.right - 80, (content.top + content.bottom) / 2});
    ASSERT_TRUE(PumpUntil([&] { return complete("removed.bin"); }, kPageTimeoutMs));
    run.QuitAfterSessionIsKept();
  }
  // One file is gone from the disk before the next start.
  ASSERT_TRUE(ixo_test::FileExists(folder + L"\\kept.bin"));
  // Deleted while neither run is alive, so the second run can find out only by looking at the
  // disk.
  ASSERT_TRUE(DeleteFileW((folder + L"\\removed.bin").c_str()));

  ProductRun again(dir_.path(), page);
  ASSERT_NE(again.engine(), nullptr);
  ASSERT_NE(again.engine()->chromium(), nullptr);
  ASSERT_TRUE(again.TakeShell());
  ASSERT_TRUE(PumpUntil([&] { return again.shell()->download_cue().seen; }, kPageTimeoutMs));
  // A real click on the downloads button opens the list of the last run's files.
  again.ClickScreen(Middle(again.DownloadsButton()));
  ASSERT_TRUE(PumpUntil([&] { return IxoDownloadsPopover::Current() != nullptr; }, 5000));
  IxoDownloadsPopover* popover = IxoDownloadsPopover::Current();
  // The popover may exist before its items have arrived, so both files are awaited before either
  // is looked up.
  ASSERT_TRUE(PumpUntil([&] { return popover->items().size() >= 2; }, 5000))
      << "the downloads list is empty after the restart";
  // Both pointers lead into the popover's list. Look the items up again if messages are ever
  // pumped between here and the checks below.
  const DownloadItem* kept = Named(popover->items(), L"kept.bin");
  const DownloadItem* removed = Named(popover->items(), L"removed.bin");
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(kept->state, "complete");
  EXPECT_TRUE(kept->exists);
  EXPECT_TRUE(CanOpenDownload(*kept));
  EXPECT_GT(kept->endTime, 0);
  // The size matches the 300000 bytes requested for this link, so the entry kept its details as
  // well as its name.
  EXPECT_EQ(kept->total, 300000);
  EXPECT_EQ(kept->path, folder + L"\\kept.bin");
  // The removed file is listed as deleted: struck through, not to be opened.
  EXPECT_EQ(removed->state, "complete");
  // The state remains "complete" because the download did finish; exists is the separate fact that
  // tells a deleted file from one that can be opened.
  EXPECT_FALSE(removed->exists);
  EXPECT_TRUE(IsDownloadUnavailable(*removed));
  // The key is optional, so its presence is asserted before the next line dereferences it.
  ASSERT_TRUE(DownloadStatusKey(*removed).has_value());
  EXPECT_STREQ(*DownloadStatusKey(*removed), "downloads.item.status.deleted");
  RECT placed{};
  GetWindowRect(popover->Hwnd(), &placed);
  ASSERT_TRUE(ixo_test::WaitForPainted(popover->Hwnd()));
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
      placed, nullptr, ixo_test::ExeDir() + L"\\coordinator_downloads_after_restart.png"));
  // Closed while the run that opened it is still alive; the run is destroyed when the test
  // returns.
  popover->Dismiss();
}

}  // namespace
}  // namespace ixo_client
