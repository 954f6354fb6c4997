// A shell window the coordinator made over the stand-in engine tells the
// engine, as when the address field takes the keys, that its page's popups
// should close whenever the window moves, changes size or takes a press of
// its own: a popup of the page would otherwise hang where the page was.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/ixo_test_util.h"
#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_shell_layout.h"

namespace ixo_client {
namespace {

class ShellPagePopupsTest : public IxoCoordinatorRealShellTest {
 protected:
  void TearDown() override {
    ixo_test::RunXdotool(L"mousemove 1 1");
    IxoCoordinatorRealShellTest::TearDown();
  }
  // A click of `button` on the sidebar below its rows, as a person makes it.
  void ClickBelowTheRows(int button) {
    IxoShellLayout layout{};
    shell_->ComputeLayout(&layout, false);
    const RECT& s = layout.sidebar;
    ASSERT_FALSE(IsRectEmpty(&s));
    const POINT p{s.left + 12, s.top + (s.bottom - s.top) * 2 / 3};
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(p)));
    ASSERT_TRUE(ixo_test::RunXdotool(L"click " + std::to_wstring(button)));
  }
  // How often the engine was told since event `from`.
  size_t ToldSince(size_t from) const {
    size_t told = 0;
    const auto& events = engine_->events();
    for (size_t i = from; i < events.size(); ++i) {
      if (events[i].find("\"op\":\"Op90\"") != std::string::npos) ++told;
    }
    return told;
  }
};

TEST_F(ShellPagePopupsTest, AMoveAResizeAndAPressOfEachButtonTellTheEngine) {
  MakeShell();
  HWND hwnd = shell_->window_handle();
  const struct {
    const char* name;
    std::function<void()> act;
  } cases[] = {
      {"a move",
       [&] { SetWindowPos(hwnd, nullptr, 60, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); }},
      {"a resize",
       [&] { SetWindowPos(hwnd, nullptr, 0, 0, 1050, 680, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE); }},
      {"a middle press on the sidebar below its rows", [&] { ClickBelowTheRows(2); }},
      {"a press on the sidebar below its rows", [&] { ClickBelowTheRows(1); }},
      // Its menu is closed as soon as it shows.
      {"a right click on the sidebar below its rows", [&] { ClickBelowTheRows(3); }},
  };
  const UINT_PTR closer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pump();
    const size_t before = engine_->events().size();
    c.act();
    EXPECT_TRUE(PumpUntil([&] { return ToldSince(before) > 0; })) << "the engine was not told";
  }
  KillTimer(nullptr, closer);
  EXPECT_EQ(Engine().tabs.size(), 1u) << "the presses closed nothing";
}

}  // namespace
}  // namespace ixo_client
