// The host slots Folio and the surface coordinator get from the coordinator,
// answered from its shell table, its window cache and the stand-in engine.
#include <string>
#include <vector>

#include "coordinator/ixo_coordinator_fixture.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

// Adds a second profile to the inherited engine so that answers can differ by profile. Tests open
// engine windows first and then put shells over them, because a shell is tied to a window by the
// id the engine returned.
class IxoCoordinatorFolioHostTest : public IxoCoordinatorWithWindowTest {
 protected:
  // The base set-up goes first, as engine_ is inherited from it. A failed ASSERT here keeps the
  // test body from running without the Work profile.
  void SetUp() override {
    IxoCoordinatorWithWindowTest::SetUp();
    std::string error;
    ASSERT_TRUE(engine_->RunControlCommand(R"({"cmd":"addProfile","id":"Work"})", &error));
  }
  // Opens the window as not hosted, so no shell stands over it until the test adds one.
  WindowId Window(const std::string& profile, const std::string& url) {
    return engine_->OpenWindowForTesting(ixo_framework::kNotHosted, profile, "", url);
  }
  IxoFolioHost& host() { return coordinator_->folio_host(); }
};

// Three windows over two profiles: home and again share Default, so the list keeps home and work
// and leaves again out.
TEST_F(IxoCoordinatorFolioHostTest, WindowsAreNamedOncePerProfileAndTheFirstIsActive) {
  const WindowId home = Window("Default", "https://home.example/");
  const WindowId work = Window("Work", "https://work.example/");
  const WindowId again = Window("Default", "https://again.example/");
  AddTestShellOver(*coordinator_, engine_.get(), 1, nullptr, home, "s1");
  AddTestShellOver(*coordinator_, engine_.get(), 2, nullptr, work, "s1");
  AddTestShellOver(*coordinator_, engine_.get(), 3, nullptr, again, "s1");
  EXPECT_EQ(host().WindowsPerProfile(), (std::vector<WindowId>{home, work}));
  EXPECT_EQ(host().ActiveWindowId(), home) << "no shell window in front: the first";
  EXPECT_EQ(host().WindowProfileId(work), "Work");
  EXPECT_EQ(host().WindowProfileId(0), "");
  EXPECT_EQ(host().WindowProfileId(again + 100), "") << "the engine answers nothing";

  // The tab is taken from work, not from the active window home, so a record that merely named the
  // active window would fail.
  const TabId tab = engine_->FindWindow(work)->tabs.front().id;
  const std::optional<IxoFolioHost::TabRecord> info = host().TabInfo(tab);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->window, work);
  EXPECT_EQ(info->url, "https://work.example/");
  EXPECT_FALSE(host().TabInfo(tab + 100));

  // OpenTab is given no window, so the tab lands in the active one, home, as its last tab.
  host().OpenTab("https://folio.example/");
  EXPECT_EQ(engine_->FindWindow(home)->tabs.back().url, "https://folio.example/");
  // Comparing addresses proves that the host hands out the coordinator's own preferences object,
  // not an equal copy.
  EXPECT_EQ(&host().Preferences(), &coordinator_->preferences());
}

TEST_F(IxoCoordinatorFolioHostTest, IncognitoComesFromTheWindowTheShellOrTheSpaceItShows) {
  // All three windows use the Default profile, so the profile cannot be what tells them apart.
  const WindowId plain = Window("Default", "https://plain.example/");
  const WindowId secret = Window("Default", "https://secret.example/");
  const WindowId closed_off = Window("Default", "https://closed.example/");
  AddTestShellOver(*coordinator_, engine_.get(), 1, nullptr, plain, "s1");
  AddTestShellOver(*coordinator_, engine_.get(), 2, nullptr, secret, "space.incognito.4");
  // This shell shows the ordinary space s1, so only the flag passed to Add can mark it incognito.
  // Its browsers are filled in before the move, which leaves the local pointer null.
  auto shell = std::make_unique<TestShell>();
  shell->browsers["s1"] = closed_off;
  coordinator_->shell_table().Add(3, std::move(shell), nullptr, false, /*incognito=*/true);
  coordinator_->shell_table().Link(closed_off, 3);
  EXPECT_FALSE(host().IsIncognitoWindow(plain));
  EXPECT_TRUE(host().IsIncognitoWindow(secret));
  EXPECT_TRUE(host().IsIncognitoWindow(closed_off));
  EXPECT_FALSE(host().IsIncognitoWindow(plain + 100)) << "no shell window hosts it";
}

TEST_F(IxoCoordinatorFolioHostTest, ToastsAnchorToTheWindowsShellOrAreDropped) {
  const WindowId headless = Window("Default", "https://headless.example/");
  // The shell exists but has a null HWND, so the toast is dropped and its callback never sets ran.
  AddTestShellOver(*coordinator_, engine_.get(), 1, nullptr, headless, "s1");
  bool ran = false;
  host().ShowToast(headless, L"Saved", L"", 3000, L"Open", [&] { ran = true; });
  EXPECT_EQ(CurrentToast(), nullptr) << "no window to show it on";
  EXPECT_EQ(host().ShellHwndForWindow(headless), nullptr);

  const WindowId shown = Window("Default", "https://shown.example/");
  AddTestShellOver(*coordinator_, engine_.get(), 2, hwnd_, shown, "s1");
  EXPECT_EQ(host().ShellHwndForWindow(shown), hwnd_);
  host().ShowToast(shown, L"Saved", L"", 3000, L"Open", [&] { ran = true; });
  ASSERT_NE(CurrentToast(), nullptr);
  EXPECT_EQ(GetWindow(CurrentToast()->Hwnd(), GW_OWNER), hwnd_);
  // The handler is called directly, so the click needs no message loop.
  CurrentToast()->OnLButtonUp(0, POINT{});
  EXPECT_TRUE(ran);
}

TEST_F(IxoCoordinatorFolioHostTest, ATabBelongsToAShellOnlyWhileItsWindowIsPresented) {
  const WindowId front = Window("Default", "https://front.example/");
  const WindowId behind = Window("Default", "https://behind.example/");
  TestShell* shell = AddTestShellOver(*coordinator_, engine_.get(), 1, nullptr, front, "s1");
  shell->browsers["s2"] = behind;
  shell->order.push_back("s2");
  // Linking and caching the window behind makes it known to the coordinator, so the null answer
  // below comes from its not being presented.
  coordinator_->shell_table().Link(behind, 1);
  coordinator_->window_cache().Refresh(engine_.get(), behind);
  const TabId front_tab = engine_->FindWindow(front)->tabs.front().id;
  const TabId behind_tab = engine_->FindWindow(behind)->tabs.front().id;
  EXPECT_EQ(coordinator_->surface_host().ShellForTab(front_tab), shell);
  EXPECT_EQ(coordinator_->surface_host().ShellForTab(behind_tab), nullptr);
  coordinator_->surface_host().InvalidateShellForTab(front_tab);
  coordinator_->surface_host().InvalidateShellForTab(behind_tab);
  // Two requests leave one call in the log: the front tab's reaches the shell, the other is
  // dropped.
  EXPECT_EQ(std::count(shell->calls.begin(), shell->calls.end(), "invalidate"), 1);
}

}  // namespace
}  // namespace ixo_client
