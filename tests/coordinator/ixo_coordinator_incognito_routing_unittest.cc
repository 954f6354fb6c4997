// A regular window that a person switches to an incognito Space with its chord
// (real keys through the coordinator's keyboard hook) is the one the engine's
// routing document names for the incognito target. A navigation the engine
// routes to a Space that only a second window shows opens in a new browser of
// that Space in the window it happened in; the second window keeps its page.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/ixo_test_util.h"
#include "ixo_coordinator_shell_window_fixture.h"
#include "ixo_json_reader.h"
#include "ixo_shell_window.h"
#include "ixo_space_kinds.h"

namespace ixo_client {
namespace {

using IncognitoRoutingTest = CoordinatorWorkShellTest;
using SecondWindowRoutingTest = CoordinatorWorkShellTest;

// The engine window the last routing document names for the incognito
// target; 0 when it names none.
double NamedIncognitoWindow(const std::string& document) {
  const std::optional<base::DictValue> parsed = ParseJsonDict(document, 0, 200);
  const base::DictValue* windows = parsed ? parsed->FindDict("spaceWindows") : nullptr;
  const std::optional<double> window =
      windows ? windows->FindDouble("space.incognito") : std::nullopt;
  return window.value_or(0.0);
}

TEST_F(IncognitoRoutingTest, TheRegularWindowShowingAnIncognitoSpaceIsNamedToTheEngine) {
  ASSERT_EQ(NamedIncognitoWindow(engine_->url_rules_json()), 0.0) << engine_->url_rules_json();
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1 1"));
  SetForegroundWindow(hwnd_);
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return GetForegroundWindow() == hwnd_; }, 3000));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+alt+n"));
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return IsIncognitoSpaceId(shell_->CurrentSpaceId()) && shell_->ActiveBrowserId() > 0; },
      10000))
      << "the chord opened an incognito Space in the window";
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
  const std::string tripId = AddDefaultProfileSpace("Trip");
  ASSERT_FALSE(tripId.empty());
  ixo_framework::WindowId second = 0;
  IxoShellWindow* other = OpenDefaultProfileWindow(&second);
  ASSERT_NE(other, nullptr);
  other->SwitchSpace(tripId);
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return other->CurrentSpaceId() == tripId && other->ActiveBrowserId() > 0; }, 10000))
      << "the second window shows the Space";
  const ixo_framework::WindowId otherTrip = other->ActiveBrowserId();
  ASSERT_FALSE(shell_->HostsSpace(tripId));

  coordinator_->services().url_rule_router().AddRule(tripId, "trip.test", "", false);
  ASSERT_TRUE(ixo_test::PumpMessagesUntil(
      [&] { return engine_->url_rules_json().find("trip.test") != std::string::npos; }, 5000))
      << engine_->url_rules_json();

  const std::string url = "https://trip.test/page";
  ASSERT_EQ(engine_->NavigateForTesting(window_, url), tripId);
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

}  // namespace
}  // namespace ixo_client
