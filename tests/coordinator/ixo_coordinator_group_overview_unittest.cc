// A double click on a tab group's header in the vertical sidebar of a shell
// window the coordinator made opens the group's overview over the page, and
// the header is outlined while it is open; keys and the wheel scroll the
// overview, and a click elsewhere closes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_engine_window_cache.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_group_overview.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"

namespace ixo_client {
namespace {

bool PumpUntil(const std::function<bool()>& done, int ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return done();
}

// The shell window the coordinator makes for a new engine window, placed at
// the given height in the balanced layout and brought to the front.
IxoShellWindow* OpenBalancedShell(BuiltInCoordinator& built, ixo_framework::WindowId* window,
                                  int height) {
  *window = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "",
                                                "https://one.example/");
  IxoShellWindow* shell = nullptr;
  if (*window <= 0 || !PumpUntil(
                          [&] {
                            shell = dynamic_cast<IxoShellWindow*>(
                                built.coordinator().shell_table().FindByKey(*window));
                            return shell != nullptr;
                          },
                          5000)) {
    return nullptr;
  }
  SetWindowPos(shell->window_handle(), HWND_TOP, 30, 30, 1100, height, SWP_SHOWWINDOW);
  SetForegroundWindow(shell->window_handle());
  shell->SetLayoutMode(kIxoShellLayoutBalanced);
  return shell;
}

// A double click on the sidebar's first group header, as a person does it.
void DoubleClickFirstHeader(HWND hwnd, IxoSidebarViewAccess* view) {
  RECT screen = view->GroupHeaders().front().rect;
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&screen), 2);
  const POINT at{screen.left + (screen.right - screen.left) * 2 / 3,
                 (screen.top + screen.bottom) / 2};
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " +
                                   std::to_wstring(at.y) + L" click --repeat 2 --delay 80 1"));
}

// Waits until the sidebar's first group header stays where it is, in the
// window that has the foreground.
bool HeaderSettled(IxoShellWindow* shell, IxoSidebarViewAccess* view) {
  RECT last{};
  return PumpUntil(
      [&] {
        shell->InvalidateModel();
        view->Refresh();
        if (view->GroupHeaders().empty()) return false;
        const RECT now = view->GroupHeaders().front().rect;
        const bool settled =
            EqualRect(&now, &last) && GetForegroundWindow() == shell->window_handle();
        last = now;
        return settled;
      },
      5000);
}

// A balanced shell window of three tabs whose first two form a group.
struct GroupedWindow {
  ixo_framework::WindowId window = 0;
  IxoShellWindow* shell = nullptr;
  ixo_framework::TabId first = 0, second = 0, outside = 0;
  std::string group;
  IxoSidebarViewAccess* view = nullptr;
};

void OpenGroupedWindow(BuiltInCoordinator& built, GroupedWindow* out) {
  auto& engine = built.engine();
  out->shell = OpenBalancedShell(built, &out->window, 700);
  ASSERT_NE(out->shell, nullptr);
  out->first = engine.FindWindow(out->window)->tabs[0].id;
  engine.OpenTab(&out->second, out->window, "https://two.example/");
  engine.OpenTab(&out->outside, out->window, "https://three.example/");
  ASSERT_EQ(engine.FindWindow(out->window)->tabs.size(), 3u);
  const std::string ids =
      "[" + std::to_string(out->first) + "," + std::to_string(out->second) + "]";
  const char* made = engine.CreateTabGroup(out->window, ids.c_str());
  ASSERT_NE(made, nullptr);
  out->group = made;
  out->view = out->shell->hosts()->sidebar_view();
  ASSERT_NE(out->view, nullptr);
}

TEST(CoordinatorGroupOverviewTest, ADoubleClickOnAGroupHeaderOpensItsOverviewAndEscapeClosesIt) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  GroupedWindow grouped;
  ASSERT_NO_FATAL_FAILURE(OpenGroupedWindow(built, &grouped));
  IxoShellWindow* shell = grouped.shell;
  HWND hwnd = shell->window_handle();
  const std::string group = grouped.group;
  IxoSidebarViewAccess* view = grouped.view;
  ASSERT_TRUE(PumpUntil(
      [&] {
        shell->InvalidateModel();
        view->Refresh();
        return !view->GroupHeaders().empty();
      },
      5000))
      << "the sidebar lists the group";
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));
  SidebarGroupHeaderInfo header = view->GroupHeaders().front();
  ASSERT_EQ(header.groupId, group);
  RECT screen = header.rect;
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&screen), 2);
  EXPECT_FALSE(IsGroupOverviewOpen());

  const POINT at{screen.left + (screen.right - screen.left) * 2 / 3,
                 (screen.top + screen.bottom) / 2};
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " +
                                   std::to_wstring(at.y) + L" click --repeat 2 --delay 80 1"));
  ASSERT_TRUE(PumpUntil(IsGroupOverviewOpen, 3000)) << "the double click opens the overview";
  EXPECT_EQ(OpenGroupOverviewGroupId(), group);
  IxoGroupOverview* overview = OpenGroupOverview();
  ASSERT_NE(overview, nullptr);
  EXPECT_EQ(overview->cards().size(), 3u) << "two tabs of the group and the add card";
  ASSERT_TRUE(ixo_test::WaitUntilShownWhole(overview->Hwnd(), ixo_test::kStateWaitMs));
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));
  // Wherever the two presses left the header; a header in the list draws no
  // outline for its open overview (the Spaces strip's chips do).
  header = view->GroupHeaders().front();
  UpdateWindow(hwnd);
  RECT area{};
  GetWindowRect(hwnd, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\coordinator_group_dblclick.png"));

  // Escape closes it; the header stays where it was.
  SetFocus(overview->Hwnd());
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  EXPECT_TRUE(PumpUntil([] { return !IsGroupOverviewOpen(); }, 3000));
  ASSERT_FALSE(view->GroupHeaders().empty());
  EXPECT_TRUE(EqualRect(&view->GroupHeaders().front().rect, &header.rect));
  ixo_test::RunXdotool(L"mousemove 1 1");
}

TEST(CoordinatorGroupOverviewTest, KeysAndTheWheelScrollTheOverviewAndAClickElsewhereClosesIt) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  auto& engine = built.engine();
  ixo_framework::WindowId window = 0;
  // Low enough that the group's cards need three rows and scroll.
  IxoShellWindow* shell = OpenBalancedShell(built, &window, 480);
  ASSERT_NE(shell, nullptr);
  HWND hwnd = shell->window_handle();
  const ixo_framework::TabId first = engine.FindWindow(window)->tabs[0].id;
  std::string ids = "[" + std::to_string(first);
  for (int i = 2; i <= 7; ++i) {
    ixo_framework::TabId tab = 0;
    engine.OpenTab(&tab, window, ("https://t" + std::to_string(i) + ".example/").c_str());
    ids += "," + std::to_string(tab);
  }
  ids += "]";
  // The first tab active keeps the group's header in view at the list's top.
  engine.ActivateTab(window, first);
  ASSERT_NE(engine.CreateTabGroup(window, ids.c_str()), nullptr);
  IxoSidebarViewAccess* view = shell->hosts()->sidebar_view();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(HeaderSettled(shell, view));
  DoubleClickFirstHeader(hwnd, view);
  ASSERT_TRUE(PumpUntil(IsGroupOverviewOpen, 3000)) << "the double click opens the overview";
  IxoGroupOverview* overview = OpenGroupOverview();
  ASSERT_NE(overview, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == overview->Hwnd(); }, 3000));

  RECT client{};
  GetClientRect(overview->Hwnd(), &client);
  const int count = static_cast<int>(overview->cards().size());
  ASSERT_EQ(count, 8) << "seven tabs and the add card";
  const int rows = (count + overview->columns() - 1) / overview->columns();
  const int content = rows * 190 + 64 + (rows - 1) * 20;
  const int most = content - client.bottom;
  ASSERT_GT(most, 210) << "the cards must scroll by more than a row";
  const int page = std::max(static_cast<int>(client.bottom) - 210, 210);
  const struct {
    const wchar_t* input;
    int step;
  } cases[] = {
      {L"key Down", 210},        {L"key Up", -210},          {L"key End", content},
      {L"key Home", -content},   {L"key Next", page},        {L"key Prior", -page},
      {L"key space", page},      {L"click 5", 60},           {L"click 4", -60},
      {L"key Home", -content},
  };
  POINT middle{client.right / 2, client.bottom / 2};
  ClientToScreen(overview->Hwnd(), &middle);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(middle.x) + L" " +
                                   std::to_wstring(middle.y)));
  int expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    expected = std::clamp(expected + c.step, 0, most);
    ASSERT_TRUE(ixo_test::RunXdotool(c.input));
    EXPECT_TRUE(PumpUntil([&] { return overview->scroll() == expected; }, 3000))
        << "scroll " << overview->scroll() << ", expected " << expected;
    EXPECT_EQ(overview->cards()[0].cardRect.top, 32 - expected);
    ASSERT_TRUE(IsGroupOverviewOpen());
  }

  // A click into the address field takes the keys, and the overview goes.
  HWND field = shell->omnibox_session() ? shell->omnibox_session()->MainField() : nullptr;
  ASSERT_NE(field, nullptr);
  RECT at{};
  GetWindowRect(field, &at);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring((at.left + at.right) / 2) +
                                   L" " + std::to_wstring((at.top + at.bottom) / 2) + L" click 1"));
  EXPECT_TRUE(PumpUntil([] { return !IsGroupOverviewOpen(); }, 3000))
      << "the overview stays open after losing the keys";
  ixo_test::RunXdotool(L"mousemove 1 1");
}


// Clicks on the cards themselves: a card's body switches to its tab, its
// close button closes the tab and keeps the overview, the add card opens a
// tab into the group, and a group left without tabs takes the overview away.
TEST(CoordinatorGroupOverviewTest, ClicksOnTheCardsSwitchCloseAndAddTabsOfTheGroup) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  auto& engine = built.engine();
  GroupedWindow grouped;
  ASSERT_NO_FATAL_FAILURE(OpenGroupedWindow(built, &grouped));
  const ixo_framework::WindowId window = grouped.window;
  IxoShellWindow* shell = grouped.shell;
  HWND hwnd = shell->window_handle();
  const ixo_framework::TabId first = grouped.first, second = grouped.second;
  const ixo_framework::TabId outside = grouped.outside;
  const std::string group = grouped.group;
  IxoSidebarViewAccess* view = grouped.view;
  const auto active = [&] {
    const auto* model = engine.FindWindow(window);
    return model ? model->tabs[model->active].id : 0;
  };
  const auto groupTabs = [&] {
    std::vector<ixo_framework::TabId> in;
    for (const auto& tab : engine.FindWindow(window)->tabs) {
      if (tab.group_token == group) in.push_back(tab.id);
    }
    return in;
  };
  const auto open = [&] {
    ASSERT_TRUE(HeaderSettled(shell, view)) << "the sidebar lists the group";
    DoubleClickFirstHeader(hwnd, view);
    ASSERT_TRUE(PumpUntil(IsGroupOverviewOpen, 3000)) << "the double click opens the overview";
    ASSERT_TRUE(ixo_test::WaitUntilShownWhole(OpenGroupOverview()->Hwnd(), ixo_test::kStateWaitMs));
  };
  // A real click at a point of the open overview's client area.
  const auto click = [](POINT p) {
    ClientToScreen(OpenGroupOverview()->Hwnd(), &p);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(p.x) + L" " +
                                     std::to_wstring(p.y) + L" click 1"));
  };
  const auto body = [](const GroupOverviewCard& card) {
    return POINT{(card.cardRect.left + card.cardRect.right) / 2,
                 (card.cardRect.top + card.cardRect.bottom) / 2};
  };
  const auto closeButton = [](const GroupOverviewCard& card) {
    return POINT{(card.closeRect.left + card.closeRect.right) / 2,
                 (card.closeRect.top + card.closeRect.bottom) / 2};
  };

  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_EQ(OpenGroupOverview()->cards().size(), 3u);
  ASSERT_EQ(active(), outside);
  ASSERT_EQ(OpenGroupOverview()->cards()[0].tabId, first);
  ASSERT_NO_FATAL_FAILURE(click(body(OpenGroupOverview()->cards()[0])));
  EXPECT_TRUE(PumpUntil([&] { return active() == first && !IsGroupOverviewOpen(); }, 3000))
      << "a card's body switches to its tab and closes the overview";

  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_EQ(OpenGroupOverview()->cards().size(), 3u);
  ASSERT_NO_FATAL_FAILURE(click(closeButton(OpenGroupOverview()->cards()[0])));
  ASSERT_TRUE(PumpUntil([&] { return groupTabs() == std::vector<ixo_framework::TabId>{second}; },
                        3000))
      << "the close button closes the card's tab";
  // Still open once the shell has read the window without the tab again.
  const auto cachedTab = [&](ixo_framework::TabId id) {
    const ixo_framework::WindowSnapshot* cached = shell->params().cache->Find(window);
    return cached && std::any_of(cached->tabs.begin(), cached->tabs.end(),
                                 [id](const auto& tab) { return tab.tab_id == id; });
  };
  ASSERT_TRUE(PumpUntil([&] { return !cachedTab(first); }, 3000));
  shell->InvalidateModel();
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const IxoGroupOverview* kept = OpenGroupOverview();
  ASSERT_NE(kept, nullptr) << "the shell's refresh closed an overview whose group has a tab";
  ASSERT_EQ(kept->cards().size(), 2u) << "the group's other tab and the add card";
  EXPECT_EQ(kept->cards()[0].tabId, second);
  ASSERT_TRUE(ixo_test::WaitForPainted(OpenGroupOverview()->Hwnd()));
  RECT area{};
  GetWindowRect(hwnd, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\coordinator_group_closed_card.png"));

  const size_t before = engine.FindWindow(window)->tabs.size();
  ASSERT_TRUE(OpenGroupOverview()->cards().back().isAddCard);
  ASSERT_NO_FATAL_FAILURE(click(body(OpenGroupOverview()->cards().back())));
  EXPECT_TRUE(PumpUntil(
      [&] {
        return engine.FindWindow(window)->tabs.size() == before + 1 && groupTabs().size() == 2 &&
               !IsGroupOverviewOpen();
      },
      3000))
      << "the add card opens a tab into the group and closes the overview";

  // Every tab of the group closed from its card: the next refresh finds the
  // group gone and the overview goes with it.
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_EQ(OpenGroupOverview()->cards().size(), 3u);
  ASSERT_NO_FATAL_FAILURE(click(closeButton(OpenGroupOverview()->cards()[0])));
  ASSERT_TRUE(PumpUntil([&] { return groupTabs().size() == 1; }, 3000));
  ASSERT_TRUE(PumpUntil(
      [&] {
        shell->InvalidateModel();
        return OpenGroupOverview() && OpenGroupOverview()->cards().size() == 2;
      },
      3000));
  ASSERT_NO_FATAL_FAILURE(click(closeButton(OpenGroupOverview()->cards()[0])));
  EXPECT_TRUE(PumpUntil(
      [&] {
        shell->InvalidateModel();
        return groupTabs().empty() && !IsGroupOverviewOpen();
      },
      3000))
      << "a group without tabs leaves no overview";
  EXPECT_EQ(engine.FindWindow(window)->tabs.size(), 1u) << "only the tab outside the group";
  ixo_test::RunXdotool(L"mousemove 1 1");
}

}  // namespace
}  // namespace ixo_client
