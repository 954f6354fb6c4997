// A regular window that a person switches to an incognito Space with its chord
// (real keys through the coordinator's keyboard hook) is the one the engine's
// routing document names for the incognito target.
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

}  // namespace
}  // namespace ixo_client
