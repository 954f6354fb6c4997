// The page tools on a real page of a headless Chromium in a shell window the
// coordinator made over the stand-in engine, each reached with real keys and
// real menu clicks: find on page (Ctrl+F), zoom (Ctrl+=, Ctrl+-, Ctrl+0),
// full screen (F11, Esc), print to a PDF file, save page as, the page's
// source (Ctrl+U) and the developer tools, the last four also from the page's
// own menu. What each did is read back from the page and the files.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_shown_whole.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_bookmark_manager.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_history_page.h"
#include "ixo_i18n.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_pane_chrome.h"
#include "ixo_json_reader.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_stand_in_chromium.h"
#include "ixo_text_conversion.h"
#include "ixo_toast.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

// Generous: a loaded machine starves the headless browser's renderers.
constexpr int kPageTimeoutMs = 40000;

ixo_engine::IxoStandInFramework::Options ChromiumEngine() {
  ixo_engine::IxoStandInFramework::Options options =
      BuiltInCoordinator::HiddenEngineWindows();
  options.chromium_address = AreaChromiumAddress();
  return options;
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return done();
}

std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }

std::string ReadFileText(const std::wstring& path) {
  std::string text;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return text;
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) text.append(buffer, read);
  CloseHandle(file);
  return text;
}

// Three matches of "kiwi", each a screen apart, so that each is scrolled to.
std::string FindPage() {
  std::string html =
      "<!doctype html><title>Fruit page</title><style>body{margin:20px;font:20px sans-serif}"
      ".gap{height:1500px}</style>";
  for (int i = 1; i <= 3; ++i) {
    html += "<p id=m" + std::to_string(i) + ">Match " + std::to_string(i) + ": kiwi</p>";
    if (i < 3) html += "<div class=gap></div>";
  }
  return html + "<p>Apples and pears</p>";
}

class CoordinatorPageToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(AreaChromiumAddress().empty()) << "the area's Chromium is not running";
    ASSERT_TRUE(built_.started());
    ASSERT_TRUE(PassSignInGate(*coordinator_));
    ASSERT_NE(engine_->chromium(), nullptr) << engine_->plain_pages_reason();
    server_ = &ixo_test::TestServer::Get();
    ASSERT_TRUE(server_->ok());
    server_->Reset();
    // The files the tools write go to a folder of this run's own.
    unix_dir_ = L"/tmp/ixo-page-tools-" + ixo_test::ProcessTag();
    ASSERT_TRUE(ixo_test::RunUnixShell(L"rm -rf " + unix_dir_ + L"; mkdir -p " + unix_dir_));
    dir_ = L"Z:" + unix_dir_;
    for (wchar_t& c : dir_)
      if (c == L'/') c = L'\\';
  }
  void TearDown() override { ixo_test::RunUnixShell(L"rm -rf " + unix_dir_); }

  std::string Serve(const std::string& path, const std::string& html) {
    server_->SetRoute(
        path, "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"), html);
    return server_->HttpUrl(path);
  }

  // A user window at `url`, hosted by the coordinator's own shell window, in
  // front once its page has its title, with the page focused by a click.
  void OpenShell(const std::string& url, const std::string& title) {
    window_ = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "", url);
    ASSERT_GT(window_, 0);
    ASSERT_TRUE(PumpUntil([&] { return coordinator_->shell_table().FindByKey(window_); }, 5000));
    shell_ = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window_));
    ASSERT_NE(shell_, nullptr);
    hwnd_ = shell_->window_handle();
    SetWindowPos(hwnd_, HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(PumpUntil([&] { return Tabs().size() == 1 && Tabs()[0].title == title; },
                          kPageTimeoutMs))
        << "title \"" << (Tabs().empty() ? "" : Tabs()[0].title) << "\"";
    ClickPage();
  }

  const ixo_engine::IxoStandInFramework::WindowModel& Engine() {
    return *engine_->FindWindow(window_);
  }
  const std::vector<ixo_engine::IxoStandInFramework::TabModel>& Tabs() { return Engine().tabs; }
  TabId ActiveTab() { return Tabs().at(Engine().active).id; }

  RECT Content() {
    RECT r{};
    GetWindowRect(Engine().page, &r);
    return r;
  }

  void ClickPage() {
    const RECT c = Content();
    ASSERT_TRUE(
        ixo_test::SendInputAndWait(L"mousemove " + At({c.left + 40, c.bottom - 40}) + L" click 1"));
  }

  void Keys(const std::wstring& keys) { ASSERT_TRUE(ixo_test::SendInputAndWait(L"key " + keys)); }

  // The value of `expression` in the active tab's page, as JSON text.
  std::string PageValue(const std::string& expression, TabId tab = 0) {
    // Shared with the callback: an answer after the wait gave up must not
    // write into this returned frame.
    auto value = std::make_shared<std::optional<std::string>>();
    engine_->chromium()->Evaluate(tab ? tab : ActiveTab(), expression,
                                  [value](bool ok, const std::string& v) {
                                    *value = ok ? v : "(failed: " + v + ")";
                                  });
    PumpUntil([&] { return value->has_value(); }, 10000);
    return value->value_or("(no answer)");
  }
  // The page's element `id` is inside the viewport.
  bool InView(const std::string& id) {
    return PageValue("(() => { const r = document.getElementById('" + id +
                     "').getBoundingClientRect(); return r.top >= 0 && r.bottom <= innerHeight;"
                     " })()") == "true";
  }

  // A new tab, the new tab page's, active in the window in front.
  void OpenNewTabPage() {
    TabId fresh = 0;
    engine_->OpenTab(&fresh, window_, "");
    ASSERT_GT(fresh, 0);
    ASSERT_TRUE(PumpUntil([&] { return ActiveTab() == fresh; }, 5000));
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == hwnd_; }, 5000));
  }

  // Ctrl+L moving the keys to the address field after what went before shows
  // the window handled that first.
  void AwaitKeysHandled() {
    IxoOmniboxSessionAccess* omnibox = shell_->omnibox_session();
    ASSERT_NE(omnibox, nullptr);
    ASSERT_FALSE(omnibox->HasFocus());
    Keys(L"ctrl+l");
    ASSERT_TRUE(PumpUntil([&] { return omnibox->HasFocus(); }, 5000))
        << "the address field took the keys";
  }

  // Opens the application menu with a real click and picks the entries of
  // `path` (labels by string key) with real clicks; "" when picked.
  std::string PickFromAppMenu(const std::vector<const char*>& keys) {
    const IxoShellLayout layout = shell_->hosts()->ComputeLayout(false);
    POINT at{(layout.appMenu.left + layout.appMenu.right) / 2,
             (layout.appMenu.top + layout.appMenu.bottom) / 2};
    ClientToScreen(hwnd_, &at);
    std::vector<std::wstring> path;
    for (const char* key : keys) path.push_back(I18nString(key));
    return ClickAndPickMenuPath(at, 1, path);
  }

  // A real click and right click on the page below its text (what an earlier
  // case selected is let go) and a real click on the entry `label` of the
  // page's menu, a picture of which goes to `shot`; "" when picked.
  std::string PickFromPageMenu(const wchar_t* label, const std::wstring& shot) {
    ClickPage();
    const RECT c = Content();
    return ClickAndPickMenuPath({c.left + 40, c.bottom - 40}, 3, {label}, nullptr,
                                ixo_test::ExeDir() + L"\\" + shot);
  }

  void Screenshot(const std::wstring& name) {
    RECT area{};
    GetWindowRect(hwnd_, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }

  // Runs `trigger` while a person waits for the engine's file dialog titled
  // `title`, types the path into its file name field and confirms it with
  // real keys. The dialog's own loop runs on this thread (inside the
  // trigger's message pumping), so the person is another thread; a dialog
  // that does not close is cancelled, so that the test fails rather than hangs.
  // The dialog opens centred over the shell window.
  void AnswerSaveDialog(const wchar_t* title, const std::wstring& path,
                        const std::function<void()>& trigger) {
    std::atomic<bool> done{false};
    std::atomic<bool> found{false};
    std::atomic<bool> closed{false};
    RECT placed{};
    std::thread user([&] {
      HWND dialog = nullptr;
      const uint64_t end = GetTickCount64() + 15000;
      while (GetTickCount64() < end &&
             !((dialog = FindWindowW(L"#32770", title)) && IsWindowVisible(dialog)))
        Sleep(50);
      found = dialog != nullptr;
      if (found) {
        const DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
        // Typed keys go to the dialog only once it is in front with its name field.
        auto focused = [thread] {
          GUITHREADINFO info{};
          info.cbSize = sizeof(info);
          return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
        };
        const uint64_t ready_by = GetTickCount64() + 15000;
        while (GetTickCount64() < ready_by &&
               !(GetForegroundWindow() == dialog && focused() && ixo_test::IsShownWhole(dialog)))
          Sleep(20);
        GetWindowRect(dialog, &placed);
        RECT shown{};
        GetWindowRect(hwnd_, &shown);
        UnionRect(&shown, &shown, &placed);
        std::wstring shot = std::wstring(L"file_dialog_") + title + L".png";
        std::replace(shot.begin(), shot.end(), L' ', L'_');
        ixo_test::SaveScreenAreaPng(shown, nullptr, ixo_test::ExeDir() + L"\\" + shot);
        ixo_test::RunXdotool(L"key ctrl+a");
        ixo_test::RunXdotool(L"type --delay 20 '" + path + L"'");
        // Return only once the field holds every typed key.
        const uint64_t typed_by = GetTickCount64() + 10000;
        auto typed = [&] {
          wchar_t text[MAX_PATH * 2] = L"";
          HWND field = focused();
          return field && GetWindowTextW(field, text, MAX_PATH * 2) > 0 && path == text;
        };
        while (GetTickCount64() < typed_by && !typed()) Sleep(20);
        ixo_test::RunXdotool(L"key Return");
        const uint64_t gone = GetTickCount64() + 10000;
        while (GetTickCount64() < gone && IsWindow(dialog) && IsWindowVisible(dialog)) Sleep(50);
        closed = !IsWindow(dialog) || !IsWindowVisible(dialog);
        if (!closed) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      }
      done = true;
    });
    trigger();
    PumpUntil([&] { return done.load(); }, 40000);
    user.join();
    EXPECT_TRUE(found) << "the dialog opened";
    EXPECT_TRUE(closed) << "and closed";
    RECT window{};
    GetWindowRect(hwnd_, &window);
    const auto where = [&] {
      return "dialog at " + std::to_string(placed.left) + "," + std::to_string(placed.top) +
             ", window at " + std::to_string(window.left) + "," + std::to_string(window.top);
    };
    EXPECT_LE(std::abs((placed.left + placed.right) - (window.left + window.right)), 80) << where();
    EXPECT_LE(std::abs((placed.top + placed.bottom) - (window.top + window.bottom)), 80) << where();
  }

  // The output of a command of this machine's own.
  std::string Unix(const std::wstring& command) {
    const std::wstring out = unix_dir_ + L"/command-output.txt";
    EXPECT_TRUE(ixo_test::RunUnixShell(command + L" > " + out + L" 2>&1"));
    std::wstring dos = L"Z:" + out;
    for (wchar_t& c : dos)
      if (c == L'/') c = L'\\';
    return ReadFileText(dos);
  }

  BuiltInCoordinator built_{ChromiumEngine()};
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_engine::IxoStandInFramework* engine_ = &built_.engine();
  ixo_test::TestServer* server_ = nullptr;
  WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
  HWND hwnd_ = nullptr;
  std::wstring unix_dir_;
  std::wstring dir_;
};

TEST_F(CoordinatorPageToolsTest, FindOnPageCountsTheMatchesAndStepsThroughThem) {
  struct Case {
    const char* name;
    bool menu;
  };
  for (const Case& c : {Case{"Ctrl+F", false}, Case{"the menu's find on page", true}}) {
    SCOPED_TRACE(c.name);
    OpenShell(Serve(std::string("/find-") + (c.menu ? "menu" : "key"), FindPage()), "Fruit page");
    if (c.menu) {
      ASSERT_EQ(PickFromAppMenu({"appMenu.findOnPage"}), "");
    } else {
      Keys(L"ctrl+f");
    }
    const auto* bar = engine_->find_bar(window_);
    ASSERT_TRUE(PumpUntil([&] {
      bar = engine_->find_bar(window_);
      return bar && bar->bar && IsWindowVisible(bar->bar);
    }, 5000)) << "the find bar opened";
    EXPECT_EQ(GetFocus(), bar->field) << "and took the keys";

    // Ctrl+A selects what was typed, so that the next word replaces it.
    ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 40 pear"));
    ASSERT_TRUE(PumpUntil([&] { return bar->query == "pear" && bar->answered == bar->generation; },
                          10000));
    EXPECT_EQ(bar->matches, 1);
    Keys(L"ctrl+a");
    ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 40 KIWI"));
    ASSERT_TRUE(PumpUntil([&] { return bar->query == "KIWI" && bar->answered == bar->generation; },
                          10000)) << "query \"" << bar->query << "\"";
    EXPECT_EQ(bar->matches, 3) << "case is ignored";
    EXPECT_EQ(bar->active, 1);
    wchar_t count[32] = {};
    GetWindowTextW(bar->count, count, 32);
    EXPECT_EQ(std::wstring(count), L"1/3");
    EXPECT_EQ(PageValue("CSS.highlights.get('ixo-find') ? CSS.highlights.get('ixo-find').size : 0"),
              "3") << "every match is marked in the page";
    EXPECT_TRUE(InView("m1"));

    // Enter goes on to the next match, and the page scrolls to it.
    Keys(L"Return");
    ASSERT_TRUE(PumpUntil([&] { return bar->active == 2; }, 10000)) << bar->active;
    EXPECT_TRUE(PumpUntil([&] { return InView("m2") && !InView("m1"); }, 5000));
    GetWindowTextW(bar->count, count, 32);
    EXPECT_EQ(std::wstring(count), L"2/3");
    Screenshot(c.menu ? L"coordinator_find_bar_menu.png" : L"coordinator_find_bar.png");
    // Shift+Enter goes back; past the first it wraps to the last.
    Keys(L"shift+Return");
    ASSERT_TRUE(PumpUntil([&] { return bar->active == 1; }, 10000));
    Keys(L"shift+Return");
    ASSERT_TRUE(PumpUntil([&] { return bar->active == 3; }, 10000));
    EXPECT_TRUE(PumpUntil([&] { return InView("m3"); }, 5000));

    // Esc closes the bar; the marks go and the active match stays selected.
    Keys(L"Escape");
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(bar->bar); }, 5000));
    EXPECT_TRUE(PumpUntil([&] {
      return PageValue("CSS.highlights.size") == "0" &&
             PageValue("getSelection().toString() + '@' +"
                       " getSelection().anchorNode.parentElement.id") == "\"kiwi@m3\"";
    }, 5000)) << PageValue("getSelection().toString()");
    engine_->CloseWindow(window_);
    PumpUntil([&] { return !coordinator_->shell_table().FindByKey(window_); }, 5000);
  }
}

// A word split by inline markup is found whole, typed at the keyboard's own
// pace; text of two paragraphs does not run together into one.
TEST_F(CoordinatorPageToolsTest, FindMatchesAcrossInlineElementsButNotAcrossParagraphs) {
  OpenShell(Serve("/find-inline",
                  "<!doctype html><title>Inline page</title><style>body{font:24px serif}"
                  "</style><p id=split>By the river<b>side</b> path</p><p>a river</p>"
                  "<p>side walk and <i>moun</i><span>tain</span></p>"),
            "Inline page");
  Keys(L"ctrl+f");
  const auto* bar = engine_->find_bar(window_);
  ASSERT_TRUE(PumpUntil([&] {
    bar = engine_->find_bar(window_);
    return bar && bar->bar && IsWindowVisible(bar->bar);
  }, 5000)) << "the find bar opened";
  struct Case {
    const char* query;
    int matches;
    const char* marked;  // every marked range's text, joined by commas
  };
  for (const Case& c : {Case{"riverside", 1, "riverside"}, Case{"mountain", 1, "mountain"},
                        Case{"river", 2, "river,river"}, Case{"side", 2, "side,side"}}) {
    SCOPED_TRACE(c.query);
    Keys(L"ctrl+a");
    ASSERT_TRUE(ixo_test::RunXdotool(L"type " + Utf8ToWide(c.query)));
    ASSERT_TRUE(PumpUntil([&] { return bar->query == c.query && bar->answered == bar->generation; },
                          10000)) << "query \"" << bar->query << "\"";
    EXPECT_EQ(bar->matches, c.matches);
    EXPECT_EQ(PageValue("[...(CSS.highlights.get('ixo-find') || [])].map(r => r.toString())"
                        ".join(',')"),
              std::string("\"") + c.marked + "\"");
    if (std::string(c.query) == "riverside") Screenshot(L"find_across_inline.png");
  }
}

TEST_F(CoordinatorPageToolsTest, ZoomKeysAndMenuChangeThePagesZoomAndShowIt) {
  // A red block 400 CSS pixels wide at the page's top left.
  OpenShell(Serve("/zoom", "<!doctype html><title>Zoom page</title><body style=margin:0>"
                           "<div style='width:400px;height:300px;background:rgb(200,0,0)'>"
                           "Zoomed text</div>"),
            "Zoom page");
  // 460 pixels in: inside the block at 125%, beyond it at 100% or 110%.
  auto red = [](COLORREF pixel) {
    return GetRValue(pixel) > 150 && GetGValue(pixel) < 60 && GetBValue(pixel) < 60;
  };
  // The page's last frame: a zoomed page sends frames of its CSS size, which
  // the window scales up, so 460 pixels in is 460 / zoom in the frame.
  SIZE frame_size{};
  auto frame_red_at_460 = [&](double zoom, bool* red_there) {
    ixo_engine::ChromiumFrame frame;
    const RECT c = Content();
    frame_size = SIZE{};
    if (!engine_->chromium()->LatestFrame(ActiveTab(), &frame)) return false;
    frame_size = SIZE{frame.width, frame.height};
    const int x = static_cast<int>(460 / zoom), y = static_cast<int>(150 / zoom);
    if (std::abs(frame.width - (c.right - c.left) / zoom) > 2 ||
        std::abs(frame.height - (c.bottom - c.top) / zoom) > 2 || frame.width <= x ||
        frame.height <= y)
      return false;
    const uint32_t bgra = frame.pixels[y * static_cast<size_t>(frame.width) + x];
    *red_there = red(RGB((bgra >> 16) & 0xFF, (bgra >> 8) & 0xFF, bgra & 0xFF));
    return true;
  };
  auto red_at_460 = [&] {
    const RECT c = Content();
    ixo_test::PumpMessagesFor(100);
    UpdateWindow(Engine().page);
    HDC dc = GetDC(nullptr);
    const COLORREF pixel = GetPixel(dc, c.left + 460, c.top + 150);
    ReleaseDC(nullptr, dc);
    return red(pixel);
  };
  const double width = Content().right - Content().left;
  // A starved renderer lets an evaluation time out: no number yet, so the
  // waits go on rather than end the test.
  auto number = [](const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? std::nan("") : value;
  };
  auto page_zoom = [&] { return PageValue("devicePixelRatio"); };
  auto page_width = [&] { return number(PageValue("innerWidth")); };
  struct Step {
    const char* name;
    std::wstring keys;  // empty: the menu entry of `menu`
    const char* menu;
    std::string zoom;  // devicePixelRatio the page reports after it
  };
  const std::vector<Step> steps = {
      {"Ctrl+=", L"ctrl+equal", nullptr, "1.1"},
      {"Ctrl+= again", L"ctrl+equal", nullptr, "1.25"},
      {"Ctrl+-", L"ctrl+minus", nullptr, "1.1"},
      {"the menu's zoom in", L"", "appMenu.zoomIn", "1.25"},
      {"Ctrl+0", L"ctrl+0", nullptr, "1"},
      {"the menu's zoom out", L"", "appMenu.zoomOut", "0.9"},
      {"the menu's actual size", L"", "appMenu.actualSize", "1"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.keys.empty()) {
      ASSERT_EQ(PickFromAppMenu({"appMenu.zoom", s.menu}), "");
    } else {
      ClickPage();
      Keys(s.keys);
    }
    // The page reports its scale in single precision.
    EXPECT_TRUE(PumpUntil([&] { return std::abs(number(page_zoom()) - std::stod(s.zoom)) < 1e-4; },
                          kPageTimeoutMs)) << page_zoom();
    // The page lays out in fewer CSS pixels as it grows.
    const double want = width / std::stod(s.zoom);
    EXPECT_TRUE(PumpUntil([&] { return std::abs(page_width() - want) <= 2; }, kPageTimeoutMs))
        << page_width() << " for " << want;
    // The page sends a frame of the zoomed page, and the window shows it.
    const bool wide = std::stod(s.zoom) > 1.2;
    bool frame_wide = !wide;
    EXPECT_TRUE(PumpUntil(
        [&] { return frame_red_at_460(std::stod(s.zoom), &frame_wide) && frame_wide == wide; },
        kPageTimeoutMs))
        << "the page's last frame (" << frame_size.cx << "x" << frame_size.cy
        << ") is not of " << s.zoom << " in a page of " << Content().right - Content().left << "x"
        << Content().bottom - Content().top;
    EXPECT_TRUE(PumpUntil([&] { return red_at_460() == wide; }, kPageTimeoutMs))
        << (wide ? "the block reaches past 460 pixels" : "the block ends before 460 pixels");
    if (s.zoom == "1.25" && !s.keys.empty()) Screenshot(L"coordinator_zoom_125.png");
  }
}

TEST_F(CoordinatorPageToolsTest, F11FillsTheScreenWithThePageAndEscOrF11ReturnsTheWindow) {
  OpenShell(Serve("/full", "<!doctype html><title>Full page</title><body style=background:#3a7>"),
            "Full page");
  const RECT before = [&] {
    RECT r{};
    GetWindowRect(hwnd_, &r);
    return r;
  }();
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  struct Case {
    const char* name;
    const wchar_t* leave;
    bool picture;
  };
  for (const Case& c :
       {Case{"F11, then Esc", L"Escape", true}, Case{"F11, then F11", L"F11", false}}) {
    SCOPED_TRACE(c.name);
    const std::wstring leave = c.leave;
    ClickPage();
    Keys(L"F11");
    EXPECT_TRUE(PumpUntil([&] {
      RECT r{};
      GetWindowRect(hwnd_, &r);
      return EqualRect(&r, &screen);
    }, 5000)) << "the window fills the screen";
    EXPECT_TRUE(PumpUntil([&] {
      const RECT c = Content();
      return EqualRect(&c, &screen);
    }, 5000)) << "and the page fills the window: no sidebar, no address field";
    if (c.picture) Screenshot(L"coordinator_page_fullscreen.png");

    Keys(leave);
    EXPECT_TRUE(PumpUntil([&] {
      RECT r{};
      GetWindowRect(hwnd_, &r);
      return EqualRect(&r, &before);
    }, 5000)) << "the window is back where it was";
    const RECT page = Content();
    EXPECT_GT(page.left, before.left) << "and the sidebar is back beside the page";
  }
  Screenshot(L"coordinator_page_fullscreen_left.png");
}

TEST_F(CoordinatorPageToolsTest, PrintAndSavePageAsWriteTheFileTheUserChose) {
  const std::string url =
      Serve("/print", "<!doctype html><title>Print page</title><h1>Printed kiwi</h1>");
  OpenShell(url, "Print page");
  struct Case {
    const char* name;
    std::wstring keys;               // else the page's menu entry, else the menu path
    const wchar_t* page_menu;
    std::vector<const char*> menu;
    const wchar_t* dialog;
    const wchar_t* file;
  };
  const std::vector<Case> cases = {
      {"Ctrl+P", L"ctrl+p", nullptr, {}, L"Print to PDF", L"printed.pdf"},
      {"the menu's print", L"", nullptr, {"appMenu.print"}, L"Print to PDF", L"from-menu.pdf"},
      {"the page's menu's print", L"", L"Print\x2026", {}, L"Print to PDF", L"from-page.pdf"},
      {"save page as, single file", L"", nullptr, {"appMenu.moreTools", "appMenu.savePageAs"},
       L"Save Page As", L"saved.mhtml"},
      {"save page as, HTML only", L"", nullptr, {"appMenu.moreTools", "appMenu.savePageAs"},
       L"Save Page As", L"saved.html"},
      {"the page's menu's save as", L"", L"Save as\x2026", {}, L"Save Page As",
       L"from-page.mhtml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring path = dir_ + L"\\" + c.file;
    AnswerSaveDialog(c.dialog, path, [&] {
      if (c.page_menu) {
        EXPECT_EQ(PickFromPageMenu(c.page_menu, std::wstring(L"page_tools_menu_") + c.file + L".png"),
                  "");
      } else if (c.keys.empty()) {
        EXPECT_EQ(PickFromAppMenu(c.menu), "");
      } else {
        ClickPage();
        Keys(c.keys);
      }
    });
    ASSERT_TRUE(PumpUntil([&] { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; },
                          20000)) << "the file was written";
    // Read once it is written to its end, as each kind of file ends.
    const std::wstring file(c.file);
    std::string text;
    EXPECT_TRUE(PumpUntil([&] {
      text = ReadFileText(path);
      if (file.ends_with(L".pdf")) return text.find("%%EOF") != std::string::npos;
      if (file.ends_with(L".mhtml")) {
        const size_t end = text.find_last_not_of("\r\n");
        return end != std::string::npos && end >= 1 && text.compare(end - 1, 2, "--") == 0;
      }
      return text.find("</html>") != std::string::npos;
    }, 20000)) << "the file was written to its end: " << text.substr(0, 300);
    const std::wstring unix_path = unix_dir_ + L"/" + c.file;
    if (std::wstring(c.file).ends_with(L".pdf")) {
      const std::string info = Unix(L"pdfinfo " + unix_path);
      EXPECT_NE(info.find("Pages:"), std::string::npos) << info;
      const size_t title = info.find("Title:");
      EXPECT_NE(title, std::string::npos) << info;
      EXPECT_NE(info.substr(title, info.find('\n', title) - title).find("Print page"),
                std::string::npos) << info;
      EXPECT_NE(Unix(L"pdftotext " + unix_path + L" -").find("Printed kiwi"), std::string::npos);
    } else if (std::wstring(c.file).ends_with(L".mhtml")) {
      EXPECT_NE(text.find("Snapshot-Content-Location: " + url), std::string::npos)
          << text.substr(0, 300);
      EXPECT_NE(text.find("Subject: Print page"), std::string::npos) << text.substr(0, 300);
      EXPECT_NE(text.find("kiwi"), std::string::npos) << "the page's text is in the archive";
    } else {
      EXPECT_EQ(text.rfind("<!DOCTYPE html>", 0), 0u) << text.substr(0, 100);
      EXPECT_NE(text.find("<h1>Printed kiwi</h1>"), std::string::npos) << text;
      EXPECT_EQ(text.find("Snapshot-Content-Location"), std::string::npos);
    }
  }
}

// Ctrl+O and More Tools > Open File ask for a file and open it in a tab
// beside the page, in front, showing the file.
TEST_F(CoordinatorPageToolsTest, OpenFileShowsTheFileTheUserChoseInATabBesideThePage) {
  OpenShell(Serve("/first", "<!doctype html><title>First page</title><h1>Kiwi</h1>"),
            "First page");
  const struct {
    const char* name;
    const wchar_t* keys;  // else the menu path
    const wchar_t* file;
  } cases[] = {{"Ctrl+O", L"ctrl+o", L"opened by key.html"},
               {"the menu's open file", nullptr, L"opened-from-menu.html"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring stem = std::wstring(c.file).substr(0, std::wstring(c.file).find(L'.'));
    const std::string title = "Local " + WideToUtf8(stem);
    const std::wstring path = dir_ + L"\\" + c.file;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const std::string html = "<!doctype html><title>" + title + "</title><p>Papaya on disk</p>";
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, html.data(), static_cast<DWORD>(html.size()), &written, nullptr));
    CloseHandle(file);
    ClickPage();
    const TabId page = ActiveTab();
    AnswerSaveDialog(L"Open File", path, [&] {
      if (c.keys) {
        Keys(c.keys);
      } else {
        EXPECT_EQ(PickFromAppMenu({"appMenu.moreTools", "appMenu.openFile"}), "");
      }
    });
    ASSERT_TRUE(PumpUntil(
        [&] { return ActiveTab() != page && Tabs()[Engine().active].title == title; },
        kPageTimeoutMs))
        << "the file's tab is in front";
    const auto& tabs = Tabs();
    const size_t at = Engine().active;
    ASSERT_GT(at, 0u);
    EXPECT_EQ(tabs[at - 1].id, page) << "beside the page it was opened from";
    EXPECT_EQ(tabs[at].url.rfind("file://", 0), 0u) << tabs[at].url;
    EXPECT_EQ(PageValue("document.body.innerText"), "\"Papaya on disk\"");
    Screenshot(std::wstring(L"open_file_") + stem + L".png");
    ASSERT_TRUE(engine_->ActivateTab(window_, page));
    ASSERT_TRUE(PumpUntil([&] { return ActiveTab() == page; }, 5000));
  }
}

// Ctrl+O pressed on the new tab page while its address field has the focus
// opens the file in a tab of its own, and the address field shows the file's
// address there, with the focus left in the field and after it moved to the
// page.
TEST_F(CoordinatorPageToolsTest, OpenFileFromTheNewTabPagesFocusedFieldShowsTheFilesAddress) {
  OpenShell(Serve("/open-from-new-tab", "<!doctype html><title>Start page</title><h1>Kiwi</h1>"),
            "Start page");
  ASSERT_NO_FATAL_FAILURE(OpenNewTabPage());
  const TabId newTab = ActiveTab();
  PaneChrome* panes = shell_->pane_chrome();
  ASSERT_NE(panes, nullptr);
  HWND pageField = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    pageField = panes->AddressFieldHwnd();
    return pageField && IsWindowVisible(pageField);
  }, 5000)) << "the new tab page shows its address field";
  RECT r{};
  GetWindowRect(pageField, &r);
  const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(middle) + L" click 1"));
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == pageField; }, 5000))
      << "the field has the focus";

  const std::wstring path = dir_ + L"\\from-new-tab.html";
  const std::string title = "Local from new tab";
  const std::string html = "<!doctype html><title>" + title + "</title><p>Papaya on disk</p>";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, html.data(), static_cast<DWORD>(html.size()), &written, nullptr));
  CloseHandle(file);
  AnswerSaveDialog(L"Open File", path, [&] { Keys(L"ctrl+o"); });
  ASSERT_TRUE(PumpUntil(
      [&] { return ActiveTab() != newTab && Tabs()[Engine().active].title == title; },
      kPageTimeoutMs))
      << "the file's tab is in front";

  IxoOmniboxSessionAccess* omnibox = shell_->omnibox_session();
  ASSERT_NE(omnibox, nullptr);
  HWND field = omnibox->MainField();
  ASSERT_NE(field, nullptr);
  auto fieldText = [&] {
    wchar_t text[1024] = {};
    GetWindowTextW(field, text, 1024);
    return std::wstring(text);
  };
  auto showsFile = [&] { return fieldText().find(L"from-new-tab.html") != std::wstring::npos; };
  EXPECT_TRUE(PumpUntil(showsFile, 5000))
      << "the field shows \"" << WideToUtf8(fieldText()) << "\"";
  Screenshot(L"open_file_from_new_tab_page.png");
  ClickPage();
  EXPECT_NE(GetFocus(), field);
  EXPECT_TRUE(PumpUntil(showsFile, 5000))
      << "once the page has the focus the field shows \"" << WideToUtf8(fieldText()) << "\"";
}

// Ctrl+P on the new tab page, which has nothing of the engine's to print,
// prints no blank page and shows no notice.
TEST_F(CoordinatorPageToolsTest, PrintOnTheNewTabPagePrintsNothing) {
  OpenShell(Serve("/print", "<!doctype html><title>Print page</title><h1>Kiwi</h1>"),
            "Print page");
  ASSERT_NO_FATAL_FAILURE(OpenNewTabPage());
  // A print dialog for the blank page would hold the test in its loop: it is
  // cancelled and counted.
  std::atomic<bool> dialog{false};
  std::atomic<bool> watching{true};
  std::thread watcher([&] {
    while (watching) {
      if (HWND d = FindWindowW(nullptr, L"Print to PDF")) {
        dialog = true;
        PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
      }
      Sleep(50);
    }
  });
  ClickPage();
  Keys(L"ctrl+p");
  AwaitKeysHandled();
  watching = false;
  watcher.join();
  EXPECT_FALSE(dialog) << "a blank page went to print";
  EXPECT_EQ(CurrentToast(), nullptr) << "no notice";
  RECT area{};
  GetWindowRect(hwnd_, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\print_new_tab_page.png"));
}

// Find on the new tab page, which shows none of the engine's text, opens no
// engine bar out of sight under it and shows no notice.
TEST_F(CoordinatorPageToolsTest, FindOnTheNewTabPageOpensNoHiddenBar) {
  OpenShell(Serve("/find-new-tab", FindPage()), "Fruit page");
  ASSERT_NO_FATAL_FAILURE(OpenNewTabPage());
  struct Case {
    const char* name;
    bool menu;
  };
  for (const Case& c : {Case{"Ctrl+F", false}, Case{"the menu's find on page", true}}) {
    SCOPED_TRACE(c.name);
    if (Toast* toast = CurrentToast()) toast->Destroy();
    ClickPage();
    if (c.menu) {
      ASSERT_EQ(PickFromAppMenu({"appMenu.findOnPage"}), "");
    } else {
      Keys(L"ctrl+f");
    }
    ASSERT_NO_FATAL_FAILURE(AwaitKeysHandled());
    EXPECT_EQ(CurrentToast(), nullptr) << "no notice";
    const auto* bar = engine_->find_bar(window_);
    EXPECT_FALSE(bar && bar->bar && IsWindowVisible(bar->bar)) << "a find bar opened unseen";
    Screenshot(c.menu ? L"find_new_tab_page_menu.png" : L"find_new_tab_page.png");
  }
}

// Find on the browser's own history page and bookmark manager, which cover
// the engine's page, searches with their own search field.
TEST_F(CoordinatorPageToolsTest, FindOnHistoryAndBookmarksSearchesInTheirOwnField) {
  OpenShell(Serve("/find-own-pages", FindPage()), "Fruit page");
  struct Case {
    const char* name;
    const char* url;
    std::function<HWND()> field;
  };
  const Case cases[] = {
      {"history", "chrome://history", [&] {
         IxoHistoryPage* page = shell_->history_page();
         return page ? page->search_field() : nullptr;
       }},
      {"bookmarks", "chrome://bookmarks/", [&] {
         IxoBookmarkManager* manager = shell_->bookmark_manager();
         return manager ? manager->search_field() : nullptr;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TabId tab = 0;
    engine_->OpenTab(&tab, window_, c.url);
    ASSERT_GT(tab, 0);
    ASSERT_TRUE(PumpUntil([&] {
      HWND field = c.field();
      return ActiveTab() == tab && field && IsWindowVisible(field);
    }, 10000)) << "the page shows over the content";
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == hwnd_; }, 5000));
    ClickPage();
    Keys(L"ctrl+f");
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == c.field(); }, 5000))
        << "the page's search field took the keys";
    ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 40 kiwi"));
    EXPECT_TRUE(PumpUntil([&] {
      wchar_t text[32] = {};
      GetWindowTextW(c.field(), text, 32);
      return std::wstring(text) == L"kiwi";
    }, 5000));
    const auto* bar = engine_->find_bar(window_);
    EXPECT_FALSE(bar && bar->bar && IsWindowVisible(bar->bar)) << "a find bar opened unseen";
    Screenshot(std::wstring(L"find_own_page_") + Utf8ToWide(c.name) + L".png");
  }
}

TEST_F(CoordinatorPageToolsTest, ViewSourceOpensThePagesSourceInATabBesideIt) {
  const std::string url = Serve(
      "/source", "<!doctype html><title>Source page</title><p class=marked>Seen text</p>");
  OpenShell(url, "Source page");
  struct Case {
    const char* name;
    std::wstring keys;  // else the page's menu entry, else the menu's
    const wchar_t* page_menu;
  };
  for (const Case& c : {Case{"Ctrl+U", L"ctrl+u", nullptr},
                        Case{"the menu's view source", L"", nullptr},
                        Case{"the page's menu's view page source", L"", L"View page source"}}) {
    SCOPED_TRACE(c.name);
    engine_->ActivateTab(window_, Tabs()[0].id);
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    const size_t before = Tabs().size();
    if (c.page_menu) {
      ASSERT_EQ(PickFromPageMenu(c.page_menu, L"page_tools_menu_source.png"), "");
    } else if (c.keys.empty()) {
      ASSERT_EQ(PickFromAppMenu({"appMenu.moreTools", "appMenu.viewSource"}), "");
    } else {
      ClickPage();
      Keys(c.keys);
    }
    ASSERT_TRUE(PumpUntil([&] { return Tabs().size() == before + 1; }, 5000));
    EXPECT_TRUE(PumpUntil([&] { return Tabs()[1].url == "view-source:" + url; }, kPageTimeoutMs))
        << "beside its page: " << Tabs()[1].url;
    EXPECT_EQ(ActiveTab(), Tabs()[1].id);
    EXPECT_TRUE(PumpUntil([&] {
      return PageValue("document.body.innerText").find("<p class=marked>Seen text</p>") !=
             std::string::npos;
    }, kPageTimeoutMs)) << PageValue("document.body.innerText");
    // Titled with its own address, in the engine and in the sidebar's row.
    EXPECT_EQ(Tabs()[1].title, "view-source:" + url);
    IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(PumpUntil([&] {
      view->Refresh();
      for (const SidebarTabRow& row : view->TabRows()) {
        if (!row.panes.empty() && row.panes[0].tabId == Tabs()[1].id)
          return row.panes[0].title == Utf8ToWide("view-source:" + url);
      }
      return false;
    }, 5000)) << Tabs()[1].title;
  }
  Screenshot(L"coordinator_view_source.png");
}

TEST_F(CoordinatorPageToolsTest, DeveloperToolsOpenTheFrontEndConnectedToThePage) {
  const std::string url =
      Serve("/inspected", "<!doctype html><title>Inspected page</title><p>Inspect me</p>");
  OpenShell(url, "Inspected page");
  struct Case {
    const char* name;
    std::wstring keys;  // else the page's menu entry, else the menu's
    const char* menu;
    const char* panel;  // in the front-end's address; null for none
    const wchar_t* page_menu;
  };
  const std::vector<Case> cases = {
      {"Ctrl+Shift+I", L"ctrl+shift+i", nullptr, nullptr, nullptr},
      {"the menu's JavaScript console", L"", "appMenu.javascriptConsole", "panel=console",
       nullptr},
      {"the page's menu's inspect", L"", nullptr, nullptr, L"Inspect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine_->ActivateTab(window_, Tabs()[0].id);
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    const TabId page = Tabs()[0].id;
    const std::string target = engine_->chromium()->TargetOf(page);
    ASSERT_FALSE(target.empty());
    const size_t before = Tabs().size();
    if (c.page_menu) {
      ASSERT_EQ(PickFromPageMenu(c.page_menu, L"page_tools_menu_inspect.png"), "");
    } else if (c.keys.empty()) {
      ASSERT_EQ(PickFromAppMenu({"appMenu.moreTools", c.menu}), "");
    } else {
      ClickPage();
      Keys(c.keys);
    }
    ASSERT_TRUE(PumpUntil([&] { return Tabs().size() == before + 1; }, 5000));
    PumpUntil([&] { return Tabs()[1].url.rfind("devtools:", 0) == 0; }, kPageTimeoutMs);
    const std::string front_end = Tabs()[1].url;
    EXPECT_EQ(front_end.rfind("devtools://devtools/bundled/inspector.html?ws=", 0), 0u)
        << front_end;
    EXPECT_NE(front_end.find("/devtools/page/" + target), std::string::npos) << front_end;
    if (c.panel) {
      EXPECT_NE(front_end.find(c.panel), std::string::npos) << front_end;
    }
    EXPECT_EQ(ActiveTab(), Tabs()[1].id);
    // The front-end in that tab really reached the page's own target.
    EXPECT_TRUE(PumpUntil([&] { return engine_->devtools_connected_targets().count(target) > 0; },
                          kPageTimeoutMs));
    EXPECT_TRUE(PumpUntil([&] { return PageValue("document.readyState", Tabs()[1].id) == "\"complete\""; },
                          kPageTimeoutMs))
        << "the front-end's load never ended";
    if (!c.panel) Screenshot(L"coordinator_devtools_tab.png");
  }
}

}  // namespace
}  // namespace ixo_client
