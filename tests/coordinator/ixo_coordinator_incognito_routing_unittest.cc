// A regular window that a person switches to an incognito Space with its chord
// (real keys through the coordinator's keyboard hook) is the one the engine's
// routing document names for the incognito target. A navigation the engine
// routes to a Space that only a second window shows opens in a new browser of
// that Space in the window it happened in; the second window keeps its page.
// An incognito Space two windows show goes from both when it is closed, each
// window going back to the Space it showed before. A regular window on an
// incognito Space closed with its chord takes that Space with it. A Space
// both windows show, bound to another profile, opens again in the first with
// its pages under that profile and leaves the second.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/ixo_test_util.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_json_reader.h"
#include "ixo_shell_window.h"
#include "ixo_space_kinds.h"
#include "ixo_space_undo_controller.h"
#include "ixo_windows_controller.h"

namespace ixo_client {
namespace {

using IncognitoRoutingTest = CoordinatorWorkShellTest;

// A second window, of the default profile, showing a new Space "Trip" with a
// browser of its own.
class SecondWindowTest : public CoordinatorWorkShellTest {
 protected:
  void SetUp() override {
    CoordinatorWorkShellTest::SetUp();
    if (HasFatalFailure()) return;
    trip_ = AddDefaultProfileSpace("Trip");
    ASSERT_FALSE(trip_.empty());
    other_ = OpenDefaultProfileWindow(&second_);
    ASSERT_NE(other_, nullptr);
    other_->SwitchSpace(trip_);
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] { return other_->CurrentSpaceId() == trip_ && other_->ActiveBrowserId() > 0; }, 10000))
        << "the second window shows the Space";
  }
  // A rule sends trip.test to Trip; the page navigated in the first window
  // is routed there by the engine.
  void RouteTripPage(const std::string& url) {
    coordinator_->services().url_rule_router().AddRule(trip_, "trip.test", "", false);
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] { return engine_->url_rules_json().find("trip.test") != std::string::npos; }, 5000))
        << engine_->url_rules_json();
    ASSERT_EQ(engine_->NavigateForTesting(window_, url), trip_);
  }
  std::string trip_;
  ixo_framework::WindowId second_ = 0;
  IxoShellWindow* other_ = nullptr;
};

using SecondWindowRoutingTest = SecondWindowTest;
using TwoWindowIncognitoTest = SecondWindowTest;

// The engine window the last routing document names for the incognito
// target; 0 when it names none.
double NamedIncognitoWindow(const std::string& document) {
  const std::optional<base::DictValue> parsed = ParseJsonDict(document, 0, 200);
  const base::DictValue* windows = parsed ? parsed->FindDict("spaceWindows") : nullptr;
  const std::optional<double> window =
      windows ? windows->FindDouble("space.incognito") : std::nullopt;
  return window.value_or(0.0);
}

// The fixture's window brought to the front, and Ctrl+Alt+N typed into it:
// the window shows a new incognito Space in a browser of its own.
::testing::AssertionResult OpenIncognitoSpaceByChord(IxoShellWindow* shell) {
  const HWND hwnd = shell->window_handle();
  if (!ixo_test::RunXdotool(L"mousemove 1 1")) return ::testing::AssertionFailure() << "xdotool";
  SetForegroundWindow(hwnd);
  if (!ixo_test::PumpMessagesUntil([&] { return GetForegroundWindow() == hwnd; }, 3000)) {
    return ::testing::AssertionFailure() << "the window never came to the front";
  }
  if (!ixo_test::RunXdotool(L"key ctrl+alt+n")) return ::testing::AssertionFailure() << "xdotool";
  if (!ixo_test::PumpMessagesUntil(
          [&] { return IsIncognitoSpaceId(shell->CurrentSpaceId()) && shell->ActiveBrowserId() > 0; },
          10000)) {
    return ::testing::AssertionFailure() << "the chord opened no incognito Space in the window";
  }
  return ::testing::AssertionSuccess();
}

TEST_F(IncognitoRoutingTest, TheRegularWindowShowingAnIncognitoSpaceIsNamedToTheEngine) {
  ASSERT_EQ(NamedIncognitoWindow(engine_->url_rules_json()), 0.0) << engine_->url_rules_json();
  ASSERT_TRUE(OpenIncognitoSpaceByChord(shell_));
  const ixo_framework::WindowId browser = shell_->ActiveBrowserId();
  ASSERT_NE(browser, window_);
  EXPECT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return NamedIncognitoWindow(engine_->url_rules_json()) == static_cast<double>(browser); },
      5000))
      << engine_->url_rules_json();
}

// Whether the engine window shows a tab at `url`.
bool HasTabAt(const ixo_engine::IxoStandInFramework& engine, ixo_framework::WindowId window,
              const std::string& url) {
  const auto* model = engine.FindWindow(window);
  if (!model) return false;
  for (const auto& tab : model->tabs) {
    if (tab.url == url) return true;
  }
  return false;
}

TEST_F(SecondWindowRoutingTest, ARouteToASpaceOnlyAnotherWindowShowsOpensInTheSourceWindow) {
  const std::string& tripId = trip_;
  IxoShellWindow* other = other_;
  const ixo_framework::WindowId otherTrip = other->ActiveBrowserId();
  ASSERT_FALSE(shell_->HostsSpace(tripId));

  const std::string url = "https://trip.test/page";
  ASSERT_NO_FATAL_FAILURE(RouteTripPage(url));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] {
        return shell_->CurrentSpaceId() == tripId && shell_->ActiveBrowserId() > 0 &&
               HasTabAt(*engine_, shell_->ActiveBrowserId(), url);
      },
      10000))
      << "the page opened in a browser of the Space in the window it was navigated in";
  EXPECT_NE(shell_->ActiveBrowserId(), otherTrip);
  EXPECT_FALSE(HasTabAt(*engine_, otherTrip, url)) << "the second window took the page";
  EXPECT_EQ(other->CurrentSpaceId(), tripId);
}

TEST_F(TwoWindowIncognitoTest, ClosingAnIncognitoSpaceTwoWindowsShowSendsEachBackToItsOwnSpace) {
  const std::string& tripId = trip_;
  IxoShellWindow* other = other_;
  const ixo_framework::WindowId second = second_;
  ASSERT_TRUE(OpenIncognitoSpaceByChord(shell_));
  const std::string incognito = shell_->CurrentSpaceId();

  // The second window is switched to it as its Space strip does.
  coordinator_->windows().SwitchWindowToSpace(coordinator_->space_undo().ShellIdOfWindow(second),
                                              incognito);
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return other->CurrentSpaceId() == incognito && other->ActiveBrowserId() > 0; },
      10000))
      << "the second window shows the incognito Space too";

  coordinator_->windows().CloseIncognitoSpace(incognito);
  EXPECT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return shell_->CurrentSpaceId() == space_ && other->CurrentSpaceId() == tripId; },
      10000))
      << "first window on '" << shell_->CurrentSpaceId() << "', second on '"
      << other->CurrentSpaceId() << "'";
  std::string profile;
  EXPECT_FALSE(coordinator_->services().space_manager().FindSpace(incognito, &profile));
  // The windows let their browsers of the Space go as their posted release runs.
  EXPECT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return !shell_->HostsSpace(incognito) && !other->HostsSpace(incognito); }, 10000))
      << "a window kept its browser of the closed Space";
}

TEST_F(TwoWindowIncognitoTest, ClosingTheRegularWindowOnAnIncognitoSpaceEndsTheSpace) {
  ASSERT_TRUE(OpenIncognitoSpaceByChord(shell_));
  const std::string incognito = shell_->CurrentSpaceId();
  const int64_t first = coordinator_->space_undo().ShellIdOfWindow(window_);
  ASSERT_GT(first, 0);

  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+w"));
  std::string profile;
  EXPECT_TRUE(ixo_test::PumpMessagesUntil(
      [&] {
        return coordinator_->shell_table().Find(first) == nullptr &&
               !coordinator_->services().space_manager().FindSpace(incognito, &profile);
      },
      10000))
      << "the window or its incognito Space stayed";
  EXPECT_EQ(other_->CurrentSpaceId(), trip_) << "the other window left its Space";
}

// Both windows show Trip, the first with a page the engine routed there; the
// Space commands re-bind it to a third profile. The first window opens
// Trip again in a new browser of that profile with the same page; the second
// lets it go and stays on a Space of its own.
TEST_F(SecondWindowRoutingTest, ARebindReopensTheSpaceInTheFirstWindowWithItsPages) {
  const std::string url = "https://trip.test/page";
  ASSERT_NO_FATAL_FAILURE(RouteTripPage(url));
  ixo_framework::WindowId before = 0;
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] {
        before = shell_->ActiveBrowserId();
        const ixo_framework::WindowSnapshot* cached = coordinator_->window_cache().Find(before);
        if (shell_->CurrentSpaceId() != trip_ || before < 1 || !cached) return false;
        for (const auto& tab : cached->tabs) {
          if (tab.url == url) return true;
        }
        return false;
      },
      10000))
      << "the routed page to open in a browser of Trip in the first window";
  ASSERT_TRUE(other_->HostsSpace(trip_));

  // A third profile of the engine's, numbered as its folders are.
  engine_->CreateProfile("Home");
  const std::string home = "Profile 1";
  ASSERT_TRUE(coordinator_->space_operations_host().RebindSpaceToProfile(trip_, home));
  const IxoSpace* trip = manager_->FindSpace(trip_);
  ASSERT_NE(trip, nullptr);
  EXPECT_EQ(trip->profileId, home);
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] {
        const ixo_framework::WindowId now = shell_->ActiveBrowserId();
        const auto* model = engine_->FindWindow(now);
        return shell_->CurrentSpaceId() == trip_ && now > 0 && now != before && model &&
               model->profile == home && HasTabAt(*engine_, now, url);
      },
      10000))
      << "the first window to open Trip again under the new profile with its page";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(other_->HostsSpace(trip_)) << "the second window kept Trip";
  EXPECT_NE(other_->CurrentSpaceId(), trip_);
  EXPECT_FALSE(other_->CurrentSpaceId().empty());
}

}  // namespace
}  // namespace ixo_client
