// The About window through the coordinator's own neighbours: chosen from the
// real app menu, one window however often it is asked for, its links opening
// tabs in the browser window, Escape or a sign-out closing it; and the rules
// that cut the acknowledgements into links and lines. Screenshots land beside
// the test program as coordinator-about*.png.
#include "ixo_about_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_agent_spaces_access.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_i18n.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

TEST(IxoAboutTextTest, PlaceholdersBecomeLinksAndOtherBracesStayText) {
  const std::vector<AboutLink> links = {{L"Zero", "a"}, {L"One", "b"}, {L"Two", "c"}};
  struct Case {
    std::wstring text;
    std::vector<std::pair<std::wstring, int>> runs;
  };
  const std::vector<Case> cases = {
      {L"By {0} and {2}.", {{L"By ", -1}, {L"Zero", 0}, {L" and ", -1}, {L"Two", 2}, {L".", -1}}},
      {L"{1}", {{L"One", 1}}},
      {L"{3} {a} {12} {1", {{L"{", -1}, {L"3} {", -1}, {L"a} {", -1}, {L"12} {", -1}, {L"1", -1}}},
  };
  for (const Case& c : cases) {
    const std::vector<AboutRun> runs = AboutTextRuns(c.text, links);
    std::vector<std::pair<std::wstring, int>> got;
    for (const AboutRun& r : runs) got.emplace_back(r.text, r.link);
    EXPECT_EQ(got, c.runs);
  }
}

TEST(IxoAboutTextTest, WordsKeepTheirSpacesAndEachCjkCharacterStandsAlone) {
  EXPECT_EQ(AboutTextTokens(L"made  by \x4E2D\x6587ok"),
            (std::vector<std::wstring>{L"made ", L" ", L"by ", L"\x4E2D", L"\x6587", L"ok"}));
  EXPECT_TRUE(AboutTokenStaysOnLine(L","));
  EXPECT_TRUE(AboutTokenStaysOnLine(L"\x3002"));
  EXPECT_TRUE(AboutTokenStaysOnLine(L").more"));
  EXPECT_FALSE(AboutTokenStaysOnLine(L"word"));
  EXPECT_FALSE(AboutTokenStaysOnLine(L""));
}

class IxoCoordinatorAboutTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (IxoAboutWindow* open = IxoAboutWindow::Current()) DestroyWindow(open->Hwnd());
    EXPECT_TRUE(ixo_test::WaitForPostedMessages());
  }
  IxoShellWindow* ForegroundShell(BuiltInCoordinator& built) {
    window_ = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "Page",
                                                  "https://page.test/");
    IxoShellWindow* shell = nullptr;
    PumpUntil([&] {
      shell = dynamic_cast<IxoShellWindow*>(built.coordinator().shell_table().FindByKey(window_));
      return shell && shell->window_handle();
    }, 15000);
    if (!shell || !shell->window_handle()) return nullptr;
    SetWindowPos(shell->window_handle(), HWND_TOP, 20, 20, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(shell->window_handle());
    if (!PumpUntil([&] { return GetForegroundWindow() == shell->window_handle(); })) return nullptr;
    return shell;
  }
  bool PumpUntil(const std::function<bool()>& done, ULONGLONG ms = 5000) {
    const ULONGLONG until = GetTickCount64() + ms;
    while (!done() && GetTickCount64() < until) ixo_test::PumpMessagesFor(30);
    return done();
  }
  static POINT ScreenCentre(HWND window, const RECT& r) {
    POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(window, &at);
    return at;
  }
  static void Screenshot(HWND window, const wchar_t* name) {
    ASSERT_TRUE(ixo_test::WaitForPainted(window));
    RECT area{};
    GetWindowRect(window, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }
  // Help > About picked with real clicks in the application menu of a shell
  // window in front; the About window once it shows, else null.
  IxoAboutWindow* OpenFromMenu(BuiltInCoordinator& built, IxoShellWindow** shell_out) {
    EXPECT_TRUE(built.started());
    IxoShellWindow* shell = ForegroundShell(built);
    *shell_out = shell;
    return shell ? PickAboutIn(shell) : nullptr;
  }
  // Help > About picked with real clicks in the application menu of `shell`,
  // in front; the About window once it shows, else null.
  IxoAboutWindow* PickAboutIn(IxoShellWindow* shell) {
    const IxoShellLayout layout = shell->hosts()->ComputeLayout(false);
    EXPECT_EQ(ClickAndPickMenuPath(ScreenCentre(shell->window_handle(), layout.appMenu), 1,
                                   {I18nString("appMenu.help"), I18nString("appMenu.about")}),
              "");
    PumpUntil([] {
      return IxoAboutWindow::Current() && IsWindowVisible(IxoAboutWindow::Current()->Hwnd());
    });
    return IxoAboutWindow::Current();
  }
  // The window's texts that are not links, top to bottom.
  static std::vector<std::wstring> PlainTexts(const IxoAboutWindow& about) {
    std::vector<std::wstring> texts;
    for (const AboutTextItem& item : about.items()) {
      if (item.link < 0) texts.push_back(item.text);
    }
    return texts;
  }
  static const AboutTextItem* ItemOfLink(const IxoAboutWindow& about, int link) {
    for (const AboutTextItem& item : about.items()) {
      if (item.link == link) return &item;
    }
    return nullptr;
  }

  // The real pointer over the first link, once the window shows it hovered.
  bool HoverFirstLink(IxoAboutWindow* about) {
    const AboutTextItem* link = ItemOfLink(*about, 0);
    if (!link) return false;
    const POINT at = ScreenCentre(about->Hwnd(), link->rect);
    return ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " +
                                std::to_wstring(at.y)) &&
           PumpUntil([&] { return about->hovered_link() == 0; });
  }

  WindowId window_ = 0;
};

TEST_F(IxoCoordinatorAboutTest, TheMenuOpensOneAboutWindowWhoseLinksOpenTabs) {
  BuiltInCoordinator built;
  IxoShellWindow* shell = nullptr;
  IxoAboutWindow* about = OpenFromMenu(built, &shell);
  ASSERT_NE(about, nullptr);
  const std::vector<std::wstring> texts = PlainTexts(*about);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts[0], L"Ixo Browser");
  EXPECT_EQ(texts[1], L"Version 0.12.0 (Build 39)");
  EXPECT_EQ(texts[2], L"Chromium Unknown") << "no engine library in this process";
  EXPECT_NE(texts[3].find(std::to_wstring(now.wYear)), std::wstring::npos) << texts[3];
  ASSERT_EQ(about->links().size(), 3u);
  EXPECT_EQ(about->links()[1].url, "chrome://credits");
  RECT client{};
  GetClientRect(about->Hwnd(), &client);
  EXPECT_EQ(client.right, about->dpi() * 290 / 96);
  EXPECT_GE(client.bottom - about->CaptionHeight(), about->dpi() * 392 / 96 - 1)
      << "the shortest window";
  for (const AboutTextItem& item : about->items()) {
    EXPECT_GE(item.rect.top, about->CaptionHeight()) << "below the caption";
    EXPECT_LE(item.rect.bottom, client.bottom);
  }
  Screenshot(about->Hwnd(), L"coordinator-about.png");

  // Asking again raises the same window.
  built.coordinator().RequestAbout(shell->window_handle());
  // A second window would have been made before this.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(IxoAboutWindow::Current(), about);
  EXPECT_EQ(FindWindowExW(nullptr, about->Hwnd(), L"IxoAboutWindow", nullptr), nullptr)
      << "no second About window";

  // The engine project's link, hovered and clicked, opens in a new tab.
  ASSERT_TRUE(HoverFirstLink(about)) << "the engine project's link did not light up";
  Screenshot(about->Hwnd(), L"coordinator-about-hover.png");
  ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
  const std::string url = about->links()[0].url;
  ASSERT_TRUE(PumpUntil([&] {
    std::vector<WindowId> windows = {window_};
    for (const auto& [space, browser] : shell->SpaceBrowsers()) windows.push_back(browser);
    for (WindowId id : windows) {
      const auto* model = built.engine().FindWindow(id);
      if (!model) continue;
      for (const auto& tab : model->tabs) {
        if (tab.url == url) return true;
      }
    }
    return false;
  })) << "the link opened a tab of the browser window";

  // Escape closes it.
  SetForegroundWindow(about->Hwnd());
  ASSERT_TRUE(ixo_test::WaitForForeground(about->Hwnd()));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  EXPECT_TRUE(PumpUntil([] { return IxoAboutWindow::Current() == nullptr; }));
}

// About opened over a window watching an agent's task, which shows the task's
// lent browser: its link is the person's and opens in the window's own Space,
// which the window shows again, not in the agent's browser.
TEST_F(IxoCoordinatorAboutTest, ALinkOverAWindowWatchingATaskOpensInTheWindowsOwnSpace) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  coordinator.preferences().SetCdpAgentAccessEnabled(true);
  coordinator.set_access_mode_for_testing(2);
  IxoShellWindow* shell = ForegroundShell(built);
  ASSERT_NE(shell, nullptr);
  const std::string own_space = shell->CurrentSpaceId();
  const WindowId task_window = OpenAgentTaskWindow(coordinator, "about-task", "codex");
  ASSERT_GT(task_window, 0) << "the agent's task window did not come";
  const std::string task_space = coordinator.shell_table().Find(task_window)->CurrentSpaceId();
  IxoAgentSpacesAccess& agents = coordinator.services().agent_spaces();
  coordinator.agents().WatchTask("about-task", coordinator.agents().ShellIdOf(shell));
  ASSERT_TRUE(PumpUntil(
      [&] { return agents.WatchHandedOver() && shell->CurrentSpaceId() == task_space; }))
      << "the task's browser was not handed into the window";
  SetForegroundWindow(shell->window_handle());
  ASSERT_TRUE(ixo_test::WaitForForeground(shell->window_handle()));
  IxoAboutWindow* about = PickAboutIn(shell);
  ASSERT_NE(about, nullptr);

  ASSERT_TRUE(HoverFirstLink(about)) << "the engine project's link did not light up";
  ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
  const std::string url = about->links()[0].url;
  const auto shows_link = [&](WindowId window) {
    const auto* model = built.engine().FindWindow(window);
    return model && std::any_of(model->tabs.begin(), model->tabs.end(),
                                [&](const auto& tab) { return tab.url == url; });
  };
  ASSERT_TRUE(PumpUntil([&] { return shows_link(window_) || shows_link(task_window); }))
      << "the link opened no tab";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(shows_link(window_)) << "the link is not in the window's own browser";
  EXPECT_FALSE(shows_link(task_window)) << "the link opened in the agent's browser";
  EXPECT_EQ(shell->CurrentSpaceId(), own_space) << "the window still shows the agent's Space";
  EXPECT_TRUE(agents.WatchedTaskId().empty()) << "the watch went on over the link";
}

// Signed out of an account while About is open: it has no owner to hide
// with, so it closes with the session rather than stand over the gate.
TEST_F(IxoCoordinatorAboutTest, ASignOutClosesTheAboutWindow) {
  BuiltInCoordinator built;
  IxoShellWindow* shell = nullptr;
  IxoAboutWindow* about = OpenFromMenu(built, &shell);
  ASSERT_NE(about, nullptr);
  const HWND hwnd = about->Hwnd();
  built.coordinator().set_access_mode_for_testing(2);
  built.coordinator().account().SignOut();
  ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(shell->window_handle()); }))
      << "the window went behind the gate";
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); })) << "About stayed over the gate";
  EXPECT_EQ(IxoAboutWindow::Current(), nullptr);
}

// The engine's library names the Chromium it runs on: the stand-in's pages
// are those of this machine's Chromium, so About shows that one's version.
TEST_F(IxoCoordinatorAboutTest, WithTheEngineLibraryLoadedAboutNamesItsChromiumVersion) {
  // The version of the Chromium the stand-in's pages come from.
  const std::wstring unix_file = L"/tmp/ixo-about-chromium-" + ixo_test::ProcessTag();
  ASSERT_TRUE(ixo_test::RunUnixShell(L"${IXO_CHROMIUM:-chromium} --version > " + unix_file));
  std::wstring dos_file = L"Z:" + unix_file;
  for (wchar_t& c : dos_file)
    if (c == L'/') c = L'\\';
  std::string reported = ixo_test::ReadIfThere(dos_file);
  ixo_test::RunUnixShell(L"rm -f " + unix_file);
  std::smatch version;
  ASSERT_TRUE(std::regex_search(reported, version, std::regex(R"(\d+\.\d+\.\d+\.\d+)")))
      << "\"" << reported << "\"";

  // The launcher loads the engine's library from the installation tree.
  const std::wstring library = ixo_test::ExeDir() + L"\\..\\..\\Ixo\\framework\\chrome.dll";
  HMODULE engine = LoadLibraryW(library.c_str());
  ASSERT_NE(engine, nullptr) << GetLastError();
  BuiltInCoordinator built;
  IxoShellWindow* shell = nullptr;
  IxoAboutWindow* about = OpenFromMenu(built, &shell);
  ASSERT_NE(about, nullptr);
  const std::vector<std::wstring> texts = PlainTexts(*about);
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[2], L"Chromium " + Utf8ToWide(version.str()));
  Screenshot(about->Hwnd(), L"coordinator-about-engine.png");
  DestroyWindow(about->Hwnd());
  EXPECT_TRUE(ixo_test::WaitForPostedMessages());
  FreeLibrary(engine);
}

}  // namespace
}  // namespace ixo_client
