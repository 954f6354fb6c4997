// The built-in surface service behind a real coordinator and the stand-in
// engine: sidecar toggles from a shell window and from the sidebar extension.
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
#include "ixo_wait_for_shell.h"
#include "ixo_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_frame_clock.h"
#include "ixo_i18n.h"
#include "ixo_preferences.h"
#include "ixo_shell_hover.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_new_tab_url.h"
#include "ixo_peek_panel.h"
#include "ixo_reader_panel.h"
#include "ixo_stand_in_framework.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_shell_window.h"
#include "ixo_prompt_variants.h"
#include "ixo_surface_coordinator.h"
#include "ixo_surface_service.h"
#include "ixo_text_conversion.h"
#include "ixo_toast.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return done();
}

class CoordinatorSurfacesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(built_.started()); }
  size_t Refusals(const std::string& op) const {
    size_t n = 0;
    for (const std::string& e : engine_->events()) {
      if (e.find("\"refused\"") != std::string::npos &&
          e.find("\"op\":\"" + op + "\"") != std::string::npos) {
        ++n;
      }
    }
    return n;
  }

  // A signed-in window on "https://start.test/" and its shell.
  void OpenStartShell(WindowId* window, IxoShellWindow** shell) {
    coordinator_->set_access_mode_for_testing(2);
    *window = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "Start",
                                            "https://start.test/");
    ASSERT_GT(*window, 0);
    ASSERT_TRUE(WaitForShellOf(*coordinator_, *window, shell));
    ASSERT_NE(*shell, nullptr);
  }

  // That window placed and in front; `tab` its active tab.
  void OpenStartShellInFront(WindowId* window, HWND* hwnd, TabId* tab) {
    IxoShellWindow* shell = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenStartShell(window, &shell));
    *hwnd = shell->window_handle();
    SetWindowPos(*hwnd, HWND_TOP, 30, 30, 1000, 640, SWP_SHOWWINDOW);
    SetForegroundWindow(*hwnd);
    ASSERT_TRUE(ixo_test::WaitForForeground(*hwnd));
    *tab = coordinator_->window_cache().ActiveTab(*window)->tab_id;
  }

  // That window in front with a peek over its page.
  void OpenPeekOverStart(WindowId* window, IxoShellWindow** shell, WindowId* peek) {
    ASSERT_NO_FATAL_FAILURE(OpenStartShell(window, shell));
    HWND hwnd = (*shell)->window_handle();
    SetWindowPos(hwnd, HWND_TOP, 30, 30, 1000, 640, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd);
    const TabId tab = coordinator_->window_cache().ActiveTab(*window)->tab_id;
    *peek = engine_->OpenSurfaceWindowForTesting(ixo_framework::kPeek, *window, tab, "Peeked",
                                                 "https://peeked.test/");
    ASSERT_GT(*peek, 0);
    ASSERT_NE(engine_->FindWindow(*peek), nullptr);
  }

  // The engine turns the tab's reader page into a panel window opened from
  // the tab; the panel lies in the shell window `hwnd`.
  void OpenReaderPanelFor(WindowId window, TabId tab, HWND hwnd, const std::string& title,
                          WindowId* reader) {
    std::string url = "chrome-extension://";
    url.append(kCompanionExtensionId).append("/reader.html#tab=").append(std::to_string(tab));
    *reader = engine_->OpenSurfaceWindowForTesting(ixo_framework::kReaderPanel, window, tab,
                                                   title, url);
    ASSERT_GT(*reader, 0);
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return FindWindowExW(hwnd, nullptr, kReaderPanelClass, nullptr) != nullptr; },
        "the reader panel in the shell window"));
  }

  // The user goes on from `hwnd`: signs out, so that it goes behind the gate,
  // or clicks another window of theirs (opened on `url`) to the front.
  void GoOnFrom(HWND hwnd, bool signOut, const std::string& url, HWND* other) {
    *other = nullptr;
    if (signOut) {
      coordinator_->account().SignOut();
      ASSERT_TRUE(ixo_test::WaitForState([&] { return !IsWindowVisible(hwnd); },
                                         "the window to go behind the gate"));
      return;
    }
    const WindowId second =
        engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "Other", url);
    ASSERT_GT(second, 0);
    IxoShellWindow* otherShell = nullptr;
    ASSERT_TRUE(WaitForShellOf(*coordinator_, second, &otherShell));
    *other = otherShell->window_handle();
    SetWindowPos(*other, HWND_TOP, 300, 140, 900, 600, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    ASSERT_TRUE(ixo_test::WaitForPainted(*other));
    // The real pointer clicks the other window's top band, clear of the first.
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 1000 150 click 1"));
    ASSERT_TRUE(ixo_test::WaitForForeground(*other));
  }

  // Neither the front nor the keys went back to `hwnd`; the clicked window,
  // when there is one, still has them.
  static void ExpectKeysLeftElsewhere(HWND hwnd, HWND other) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &info));
    EXPECT_NE(info.hwndActive, hwnd) << "the surface activated its window";
    EXPECT_FALSE(info.hwndFocus && (info.hwndFocus == hwnd || IsChild(hwnd, info.hwndFocus)))
        << "the keys went to the surface's window";
    if (other) {
      EXPECT_EQ(info.hwndActive, other) << "the clicked window lost the front";
    }
  }

  // Waits for the peek's panel to be registered and shown; `panel` its window.
  static ::testing::AssertionResult WaitForShownPeek(IxoSurfaceService& service, WindowId peek,
                                                     HWND* panel, const char* what) {
    return ixo_test::WaitForState(
        [&] {
          IxoSurface* s = service.coordinator()->FindSurface(peek);
          *panel = s ? s->Hwnd() : nullptr;
          return *panel && IsWindowVisible(*panel);
        },
        what);
  }

  BuiltInCoordinator built_;
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_engine::IxoStandInFramework* engine_ = &built_.engine();
};

TEST_F(CoordinatorSurfacesTest, ASidecarTheEngineCannotPanelLeavesNoStrayPageTab) {
  const WindowId window = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "Page",
                                                        "https://example.test/");
  ASSERT_GT(window, 0);
  IxoHostedShell* made = nullptr;
  ASSERT_TRUE(WaitForShellOf(*coordinator_, window, &made));
  const ixo_framework::WindowSnapshotTab* active = coordinator_->window_cache().ActiveTab(window);
  ASSERT_NE(active, nullptr);
  const TabId tab = active->tab_id;
  const size_t tabs = engine_->FindWindow(window)->tabs.size();

  // An engine that makes no panel window: the sidecar's page tab opens and is
  // closed again, and the page the user had stays.
  engine_->RefuseOperationForTesting("OpenTabAsPanel", 100);
  coordinator_->sidebar_model_host().ToggleSidecar(window, tab);
  EXPECT_EQ(Refusals("OpenTabAsPanel"), 1u);
  EXPECT_EQ(engine_->FindWindow(window)->tabs.size(), tabs);
  EXPECT_EQ(coordinator_->services().surfaces().SurfaceCount(), 0u);
  ASSERT_NE(coordinator_->window_cache().ActiveTab(window), nullptr);
}

TEST_F(CoordinatorSurfacesTest, SidecarMessagesReachTheSurfacesAndStrangersAreRefused) {
  const WindowId window = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "Page",
                                                        "https://example.test/");
  ASSERT_GT(window, 0);
  IxoHostedShell* made = nullptr;
  ASSERT_TRUE(WaitForShellOf(*coordinator_, window, &made));
  const std::string payload = "{\"windowId\":" + std::to_string(window) + "}";
  // The engine's refusals show which toggles reached it, and which answers:
  // the reply handle 5 is none it gave out.
  engine_->RefuseOperationForTesting("OpenTabAsPanel", 100);
  // A stranger's toggle is dropped unanswered; the sidebar extension's is taken.
  coordinator_->engine_events().ExtensionMessage(5, "aaaabbbbccccddddeeeeffffgggghhhh",
                                                 "toggleChatSidebar", payload);
  EXPECT_EQ(Refusals("ReplyToExtension"), 0u);
  EXPECT_EQ(Refusals("OpenTabAsPanel"), 0u);
  coordinator_->engine_events().ExtensionMessage(0, std::string(kSidebarExtensionId),
                                                 "toggleChatSidebar", payload);
  EXPECT_EQ(Refusals("OpenTabAsPanel"), 1u);
  // A payload nested 40 deep is still read.
  const std::string deep = "{\"windowId\":" + std::to_string(window) + ",\"more\":" +
                           std::string(40, '[') + std::string(40, ']') + "}";
  coordinator_->engine_events().ExtensionMessage(5, std::string(kSidebarExtensionId),
                                                 "toggleChatSidebar", deep);
  EXPECT_EQ(Refusals("OpenTabAsPanel"), 2u);
  EXPECT_EQ(Refusals("ReplyToExtension"), 0u) << "a toggle is never answered";
}

// The engine's per-window flag notice: set on a peek's window it closes the
// peek; a value whose low byte is clear leaves it open.
TEST_F(CoordinatorSurfacesTest, TheEnginesFlagOnAPeekWindowClosesThatPeek) {
  const WindowId window = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "Start",
                                                        "https://start.test/");
  ASSERT_GT(window, 0);
  IxoHostedShell* made = nullptr;
  ASSERT_TRUE(WaitForShellOf(*coordinator_, window, &made));
  TabId second = 0;
  engine_->OpenTab(&second, window, "https://second.test/");
  ASSERT_GT(second, 0);
  const TabId first = engine_->FindWindow(window)->tabs.front().id;
  ASSERT_TRUE(PumpUntil([&] { return coordinator_->window_cache().FindTab(window, second); }));
  const WindowId kept = engine_->OpenSurfaceWindowForTesting(ixo_framework::kPeek, window, first,
                                                             "Kept", "https://kept.test/");
  const WindowId closed = engine_->OpenSurfaceWindowForTesting(ixo_framework::kPeek, window,
                                                               second, "Closed", "https://closed.test/");
  ASSERT_GT(kept, 0);
  ASSERT_GT(closed, 0);
  ASSERT_TRUE(PumpUntil([&] { return coordinator_->services().surfaces().SurfaceCount() == 2u; }));
  coordinator_->delegate()->OnWindowBusyChanged(kept, 0x100);
  coordinator_->delegate()->OnWindowBusyChanged(closed, 1);
  // The closes are posted in order: once the second is done the first's would be.
  EXPECT_TRUE(PumpUntil([&] { return engine_->FindWindow(closed) == nullptr; }))
      << "the flagged peek stayed open";
  EXPECT_NE(engine_->FindWindow(kept), nullptr) << "a clear flag closed a peek";
  EXPECT_EQ(coordinator_->services().surfaces().SurfaceCount(), 1u);
}

// Back or forward on a pane of a split closes the peek the other pane opened;
// the panes stay as they were.
TEST_F(CoordinatorSurfacesTest, BackOrForwardOnASplitPaneClosesThePartnerPanesPeek) {
  coordinator_->set_access_mode_for_testing(2);
  const WindowId window = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "Left",
                                                        "https://left.test/");
  ASSERT_GT(window, 0);
  ASSERT_TRUE(PumpUntil([&] { return coordinator_->shell_table().FindByKey(window); }));
  auto* shell = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window));
  ASSERT_NE(shell, nullptr);
  HWND hwnd = shell->window_handle();
  SetWindowPos(hwnd, HWND_TOP, 30, 30, 1000, 640, SWP_SHOWWINDOW);
  SetForegroundWindow(hwnd);
  TabId right = 0;
  engine_->OpenTab(&right, window, "https://right.test/");
  ASSERT_GT(right, 0);
  const TabId left = engine_->FindWindow(window)->tabs.front().id;
  ASSERT_NE(engine_->CreateSplit(window, left, right, "vertical"), nullptr);
  ASSERT_TRUE(engine_->ActivateTab(window, right));
  ASSERT_TRUE(PumpUntil([&] {
    const auto* tab = coordinator_->window_cache().ActiveTab(window);
    return tab && tab->tab_id == right && !tab->split_id.empty();
  })) << "the split's right pane is not the active tab";
  const IxoShellLayout layout = shell->hosts()->ComputeLayout(false);
  auto clickOn = [&](const RECT& r) {
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(hwnd, &p);
    return L"mousemove " + std::to_wstring(p.x) + L" " + std::to_wstring(p.y) + L" click 1";
  };
  struct Case {
    const char* name;
    std::wstring input;
  };
  const Case cases[] = {
      {"the back button", clickOn(layout.back)},
      {"the forward button", clickOn(layout.forward)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowId peek = engine_->OpenSurfaceWindowForTesting(ixo_framework::kPeek, window, left,
                                                               "Peeked", "https://peeked.test/");
    ASSERT_GT(peek, 0);
    ASSERT_TRUE(PumpUntil([&] { return coordinator_->services().surfaces().HasOpenPeek(); }));
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == hwnd; })) << "the shell is not in front";
    ASSERT_TRUE(ixo_test::RunXdotool(c.input));
    EXPECT_TRUE(PumpUntil([&] { return engine_->FindWindow(peek) == nullptr; }))
        << "the left pane's peek stayed open";
    EXPECT_FALSE(coordinator_->services().surfaces().HasOpenPeek());
    EXPECT_EQ(engine_->FindWindow(window)->tabs.size(), 2u);
  }
  // The closed peeks' cards fly off, and the panes are drawn again.
  ASSERT_TRUE(ixo_test::WaitUntilShownWhole(hwnd)) << "a closing peek's card still flies";
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));
  RECT area{};
  GetWindowRect(hwnd, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\surfaces-split-back.png"));
}

TEST_F(CoordinatorSurfacesTest, AReaderRequestWaitsForItsAnswerWhenItsTabOrWindowCloses) {
  engine_->SetExtensionMessagesDeliveredForTesting(true);
  const WindowId window = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "Page",
                                                        "https://example.test/");
  const WindowId other = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "Other",
                                                       "https://other.test/");
  ASSERT_GT(window, 0);
  ASSERT_GT(other, 0);
  TabId closed = 0, moved = 0, kept = 0;
  engine_->OpenTab(&closed, window, "https://closed.test/");
  engine_->OpenTab(&moved, window, "https://moved.test/");
  engine_->OpenTab(&kept, window, "https://kept.test/");
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  auto* service = dynamic_cast<IxoSurfaceService*>(&coordinator_->services().surfaces());
  ASSERT_NE(service, nullptr);
  IxoReaderBridge& reader = service->reader();
  ASSERT_TRUE(reader.RequestExtract(closed, 1, true));
  ASSERT_TRUE(reader.RequestExtract(moved, 2, true));
  ASSERT_TRUE(reader.RequestExtract(kept, 3, true));
  // The companion reported the reader view open for the tab.
  reader.HandleMessage(0, kCompanionExtensionId, "reader.state",
                       "{\"tabId\":" + std::to_string(closed) + ",\"active\":true}");
  ASSERT_TRUE(reader.IsActive(closed));

  // A request stays until its answer comes (or the verb's own time-out): a
  // closed tab forgets its reader state, not its requests.
  ASSERT_TRUE(engine_->MoveTab(window, moved, other));
  ASSERT_TRUE(engine_->CloseTab(window, closed));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(reader.pending_extracts(), 3u);
  EXPECT_FALSE(reader.IsActive(closed));

  engine_->CloseWindow(window);
  ASSERT_TRUE(ixo_test::WaitForState([&] { return !coordinator_->shell_table().FindByKey(window); },
                                     "the shell window to close"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(engine_->FindWindow(window), nullptr);
  EXPECT_EQ(reader.pending_extracts(), 3u);
}

RECT RectIn(HWND window, HWND host) {
  RECT r{};
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST_F(CoordinatorSurfacesTest, AReaderPanelLiesOverTheShellWindowsPageUntilItsWindowCloses) {
  const WindowId window = engine_->OpenWindowForTesting(
      ixo_framework::kUser, "Default", "Rivers and their deltas", "https://rivers.test/deltas");
  ASSERT_GT(window, 0);
  IxoHostedShell* shell = nullptr;
  ASSERT_TRUE(WaitForShellOf(*coordinator_, window, &shell));
  ASSERT_NE(shell, nullptr);
  HWND shell_window = shell->window_handle();
  HWND page = engine_->FindWindow(window)->top;
  ASSERT_EQ(GetParent(page), shell_window);
  // This engine keeps its windows hidden; shown, the shell shows too.
  ShowWindow(page, SW_SHOWNA);
  ShowWindow(shell_window, SW_SHOWNORMAL);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_TRUE(IsWindowVisible(shell_window));
  ASSERT_TRUE(IsWindowVisible(page));
  const TabId tab = coordinator_->window_cache().ActiveTab(window)->tab_id;

  WindowId reader = 0;
  ASSERT_NO_FATAL_FAILURE(
      OpenReaderPanelFor(window, tab, shell_window, "Reader: Rivers and their deltas", &reader));
  EXPECT_EQ(coordinator_->services().surfaces().SurfaceCount(), 1u);
  HWND panel = FindWindowExW(shell_window, nullptr, kReaderPanelClass, nullptr);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(IsWindowVisible(panel));
  // Over the whole page of the shell window, with the reader page filling it.
  RECT page_rect = RectIn(page, shell_window);
  RECT panel_rect = RectIn(panel, shell_window);
  EXPECT_TRUE(EqualRect(&panel_rect, &page_rect))
      << panel_rect.left << "," << panel_rect.top << "," << panel_rect.right << ","
      << panel_rect.bottom << " over " << page_rect.left << "," << page_rect.top << ","
      << page_rect.right << "," << page_rect.bottom;
  HWND reader_page = engine_->FindWindow(reader)->top;
  EXPECT_EQ(GetParent(reader_page), panel);
  ShowWindow(reader_page, SW_SHOWNA);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  RECT reader_rect = RectIn(reader_page, panel);
  RECT panel_client{};
  GetClientRect(panel, &panel_client);
  EXPECT_TRUE(EqualRect(&reader_rect, &panel_client));
  // Drawn above the page it reads: the point at the content's centre is the panel's.
  POINT centre{(page_rect.left + page_rect.right) / 2, (page_rect.top + page_rect.bottom) / 2};
  ClientToScreen(shell_window, &centre);
  HWND top = WindowFromPoint(centre);
  EXPECT_TRUE(top == panel || IsChild(panel, top));
  RECT area{};
  GetWindowRect(shell_window, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\ixo_shell_reader_panel.png"));

  // The reader's window closes: the panel goes and the page shows again.
  engine_->CloseWindow(reader);
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return FindWindowExW(shell_window, nullptr, kReaderPanelClass, nullptr) == nullptr; },
      "the reader panel to go"));
  EXPECT_EQ(coordinator_->services().surfaces().SurfaceCount(), 0u);
  EXPECT_EQ(FindWindowExW(shell_window, nullptr, kReaderPanelClass, nullptr), nullptr);
  EXPECT_FALSE(IsWindow(panel));
  top = WindowFromPoint(centre);
  EXPECT_TRUE(top == page || IsChild(page, top));
}

// A tab with a peek open shows the peeked page's favicon in its sidebar row.
TEST_F(CoordinatorSurfacesTest, APeekedTabsRowShowsThePeekedPagesFavicon) {
  WindowId window = 0;
  IxoShellWindow* shell = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenStartShell(&window, &shell));
  HWND hwnd = shell->window_handle();
  SetWindowPos(hwnd, HWND_TOP, 30, 30, 1000, 640, SWP_SHOWWINDOW);
  const TabId tab = coordinator_->window_cache().ActiveTab(window)->tab_id;
  const WindowId peek = engine_->OpenSurfaceWindowForTesting(ixo_framework::kPeek, window, tab,
                                                             "Peeked", "https://peeked.test/");
  ASSERT_GT(peek, 0);
  const TabId peeked = engine_->FindWindow(peek)->tabs.at(0).id;
  // A pure red 16 x 16 favicon, premultiplied BGRA.
  ASSERT_TRUE(engine_->SetTabFaviconForTesting(peek, peeked, 16, 16,
                                               std::vector<uint32_t>(256, 0xFFFF0000u)));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  shell->InvalidateModel();
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());

  std::vector<uint8_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(shell->hosts()->sidebar_host().ItemIcon(tab, &pixels, &width, &height))
      << "the row asks for the peeked page's icon";
  EXPECT_EQ(width, 16);
  EXPECT_EQ(height, 16);
  ASSERT_EQ(pixels.size(), 16u * 16u * 4u);
  EXPECT_EQ(pixels[2], 0xFF) << "red";
  EXPECT_EQ(pixels[1], 0x00);

  // The row as drawn: its badge carries the red icon.
  RECT row{};
  for (const SidebarTabRow& r : shell->hosts()->sidebar_view()->TabRows()) {
    if (r.key == SidebarItemKey::Tab(tab)) row = r.rect;
  }
  ASSERT_FALSE(IsRectEmpty(&row));
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&row), 2);
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));
  RECT area{};
  GetWindowRect(hwnd, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\surfaces-peek-badge.png"));
  HDC screen = GetDC(nullptr);
  int red = 0;
  for (int y = row.top; y < row.bottom; ++y) {
    for (int x = row.left; x < row.right; ++x) {
      const COLORREF c = GetPixel(screen, x, y);
      if (GetRValue(c) > 200 && GetGValue(c) < 60 && GetBValue(c) < 60) ++red;
    }
  }
  ReleaseDC(nullptr, screen);
  EXPECT_GT(red, 20) << "no red icon in the tab's row";
}

// A peek over the page is what the address field is about: the field shows
// the peek's address, and an address typed into it loads in the peek while
// the page under it stays where it was.
TEST_F(CoordinatorSurfacesTest, TheAddressFieldShowsAndLoadsThePeekOverThePage) {
  WindowId window = 0, peek = 0;
  IxoShellWindow* shell = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenPeekOverStart(&window, &shell, &peek));
  // A limit, not a wait: a loaded machine can take seconds to type and load.
  auto until = [&](const std::function<bool()>& done) {
    const ULONGLONG end = GetTickCount64() + 20000;
    while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
    return done();
  };
  HWND field = shell->omnibox_session() ? shell->omnibox_session()->MainField() : nullptr;
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(until([&] {
    shell->InvalidateModel();
    ixo_test::PumpMessagesFor(30);
    return ReadControlText(field).find(L"peeked.test") != std::wstring::npos;
  })) << "the field shows " << WideToUtf8(ReadControlText(field));
  // The peek takes the keys once it is presented; the click comes after.
  HWND peekHwnd = engine_->FindWindow(peek)->top;
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return GetFocus() && (GetFocus() == peekHwnd || IsChild(peekHwnd, GetFocus())); },
      "the peek's focus"));

  RECT r{};
  GetWindowRect(field, &r);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring((r.left + r.right) / 2) + L" " +
                                   std::to_wstring((r.top + r.bottom) / 2) + L" click 1"));
  // The field, or the address bar a click on it opens, takes the keys.
  ASSERT_TRUE(until([&] {
    wchar_t name[16] = {};
    GetClassNameW(GetFocus(), name, 16);
    return _wcsicmp(name, L"Edit") == 0;
  }));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+a"));
  ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 30 'https://typed.test/'"));
  ASSERT_TRUE(until([&] { return ReadControlText(GetFocus()) == L"https://typed.test/"; }))
      << "the field holds " << WideToUtf8(ReadControlText(GetFocus()));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Return"));
  EXPECT_TRUE(until([&] {
    const auto* p = engine_->FindWindow(peek);
    return p && !p->tabs.empty() && p->tabs[p->active].url == "https://typed.test/";
  })) << "the peek did not load the address";
  const auto* w = engine_->FindWindow(window);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->tabs[w->active].url, "https://start.test/") << "the page under the peek moved";
}

// Text typed over a peek is about the peek: when the peek closes under it,
// the edit is dropped, the field shows the page's address again and the
// keys go back to the page.
TEST_F(CoordinatorSurfacesTest, AnEditOverAPeekIsDroppedWhenThePeekCloses) {
  WindowId window = 0, peek = 0;
  IxoShellWindow* shell = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenPeekOverStart(&window, &shell, &peek));
  // A click on the field focuses it here rather than opening the floating bar.
  shell->SetLayoutMode(kIxoShellLayoutBalanced);
  HWND hwnd = shell->window_handle();
  HWND field = shell->omnibox_session() ? shell->omnibox_session()->MainField() : nullptr;
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return ReadControlText(field).find(L"peeked.test") != std::wstring::npos; },
      "the field to show the peek"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return GetForegroundWindow() == hwnd; },
                                     "the window in front"));
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));
  // The peek takes the keys once it is presented; the click comes after.
  const auto* peeked = engine_->FindWindow(peek);
  ASSERT_NE(peeked, nullptr);
  HWND peekHwnd = peeked->top;
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return GetFocus() && (GetFocus() == peekHwnd || IsChild(peekHwnd, GetFocus())); },
      "the peek's focus"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());

  RECT r{};
  GetWindowRect(field, &r);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring((r.left + r.right) / 2) + L" " +
                                   std::to_wstring((r.top + r.bottom) / 2) + L" click 1"));
  wchar_t focused[32] = {};
  ASSERT_TRUE(ixo_test::WaitForState([&] { return GetFocus() == field; }, "the field's focus"))
      << "the keys went to " << (GetClassNameW(GetFocus(), focused, 32), WideToUtf8(focused));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+a"));
  ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 30 'half typed'"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return ReadControlText(field) == L"half typed"; },
                                     "the typed text"))
      << "the field holds " << WideToUtf8(ReadControlText(field));

  ScopedLogCapture log;
  engine_->CloseWindow(peek);
  EXPECT_TRUE(ixo_test::WaitForState([&] { return GetFocus() != field; }, "the page's focus"))
      << "the field kept the keys";
  EXPECT_EQ(ReadControlText(field), L"start.test") << "the edit over the gone peek stayed";
  EXPECT_NE(log.Text().find("omnibox: page target moved to browser " + std::to_string(window) +
                            " under the field"),
            std::string::npos)
      << log.Text();
  RECT area{};
  GetWindowRect(hwnd, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
      area, nullptr, ixo_test::ExeDir() + L"\\surfaces-peek-closed-under-edit.png"));
}

// The comfortable layout's chat button and Ctrl+Shift+S open the chat bar (the
// sidebar extension's page beside the tab) and close it again, and the button's
// tooltip is its name; without that extension there is no button and the
// shortcut opens nothing.
TEST_F(CoordinatorSurfacesTest, TheChatButtonAndItsShortcutToggleTheChatBarOnlyWithItsExtension) {
  coordinator_->set_access_mode_for_testing(2);
  coordinator_->settings_controller().shell_preferences().SetLayoutMode(kIxoShellLayoutComfortable);
  coordinator_->settings_controller().shell_preferences().SetBottomBarShows(kBottomBarTopBarChat, true);
  auto until = [](const std::function<bool()>& done) {
    const ULONGLONG end = GetTickCount64() + 5000;
    while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
    return done();
  };
  struct Case {
    const char* name;
    bool installed;
  };
  int n = 0;
  for (const Case& c : {Case{"with the extension", true}, Case{"without it", false}}) {
    SCOPED_TRACE(c.name);
    engine_->SetExtensionsJsonForTesting(
        c.installed ? "[{\"id\":\"" + std::string(kSidebarExtensionId) +
                          "\",\"name\":\"Ixo\",\"version\":\"1\",\"pinned\":false}]"
                    : "[]");
    const WindowId window = engine_->OpenWindowForTesting(
        ixo_framework::kUser, "Default", "Page", "https://chat" + std::to_string(++n) + ".test/");
    ASSERT_GT(window, 0);
    IxoShellWindow* shell = nullptr;
    ASSERT_TRUE(until([&] {
      shell = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window));
      return shell && shell->window_handle();
    }));
    HWND hwnd = shell->window_handle();
    SetWindowPos(hwnd, HWND_TOP, 30, 30, 1000, 640, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd);
    ASSERT_TRUE(until([&] {
      shell->InvalidateModel();
      ixo_test::PumpMessagesFor(30);
      return shell->ChatAvailable() == c.installed && GetForegroundWindow() == hwnd;
    }));
    auto surfaces = [&] { return coordinator_->services().surfaces().SurfaceCount(); };
    const RECT chat = shell->hosts()->ComputeLayout(false).chat;
    if (!c.installed) {
      EXPECT_GE(chat.left, chat.right) << "a chat button without the extension that serves it";
      const size_t before = surfaces();
      ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+shift+s"));
      // A chat the shortcut opened would have been posted before this.
      ASSERT_TRUE(ixo_test::WaitForPostedMessages());
      EXPECT_EQ(surfaces(), before) << "a chat opened";
      continue;
    }
    ASSERT_LT(chat.left, chat.right) << "the comfortable layout shows the chat button";
    POINT p{(chat.left + chat.right) / 2, (chat.top + chat.bottom) / 2};
    ClientToScreen(hwnd, &p);
    const std::wstring at = std::to_wstring(p.x) + L" " + std::to_wstring(p.y);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + at));
    const std::wstring chatLabel = TooltipLabel("sidebar.chat");
    ASSERT_FALSE(chatLabel.empty());
    EXPECT_TRUE(until([&] { return shell->hosts()->tooltip_text() == chatLabel; }))
        << "the tooltip reads " << WideToUtf8(shell->hosts()->tooltip_text());
    const size_t before = surfaces();
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"click 1"));
    EXPECT_TRUE(until([&] { return surfaces() == before + 1; })) << "the press opened no chat bar";
    SetForegroundWindow(hwnd);
    ASSERT_TRUE(until([&] { return GetForegroundWindow() == hwnd; }));
    ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+s"));
    EXPECT_TRUE(until([&] { return surfaces() == before; }))
        << "the shortcut left the chat bar open";
    RECT area{};
    GetWindowRect(hwnd, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                            ixo_test::ExeDir() + L"\\surfaces-chat-closed.png"));
  }
}

// The frame clock stands still while the test acts during a peek's appear:
// on a loaded machine one pump can take longer than the whole flight.
double FrozenFrameTime() { return 1000.0; }

struct FrozenFrameClock {
  FrozenFrameClock() { IxoFrameClock::SetTimeSourceForTesting(&FrozenFrameTime); }
  ~FrozenFrameClock() { IxoFrameClock::SetTimeSourceForTesting(nullptr); }
};

// How the user goes on from a window while its surface is on its way.
struct GoingOn {
  const char* what;
  bool signOut;
};
constexpr GoingOn kGoingOn[] = {{"another window clicked in front", false}, {"a sign-out", true}};

// A peek lands where its window is: when another of the user's windows was
// clicked to the front while the card flew, or the window went behind the
// sign-in gate, the landing leaves the keys where they are.
TEST_F(CoordinatorSurfacesTest, APeekLandingBehindAnotherWindowLeavesItTheKeys) {
  auto* service = dynamic_cast<IxoSurfaceService*>(&coordinator_->services().surfaces());
  ASSERT_NE(service, nullptr);
  int n = 0;
  for (const GoingOn& c : kGoingOn) {
    SCOPED_TRACE(c.what);
    std::optional<FrozenFrameClock> frozen(std::in_place);
    WindowId window = 0, peek = 0;
    IxoShellWindow* shell = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenPeekOverStart(&window, &shell, &peek));
    HWND hwnd = shell->window_handle();
    IxoPeekPanel* panel = nullptr;
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          panel = dynamic_cast<IxoPeekPanel*>(service->coordinator()->FindSurface(peek));
          return panel && panel->flight_id() != 0;
        },
        "the peek's card to fly"));
    HWND panelHwnd = panel->Hwnd();
    HWND other = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        GoOnFrom(hwnd, c.signOut, "https://other" + std::to_string(++n) + ".test/", &other));
    const size_t heard = engine_->events().size();
    frozen.reset();
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          auto* still = dynamic_cast<IxoPeekPanel*>(service->coordinator()->FindSurface(peek));
          return still != panel || panel->flight_id() == 0;
        },
        "the peek's card to land"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    ASSERT_NO_FATAL_FAILURE(ExpectKeysLeftElsewhere(hwnd, other));
    const std::string focusedPeek = "\"op\":\"NotifyWindowFocus\",\"window\":" +
                                    std::to_string(peek) + ",\"focused\":true";
    const std::vector<std::string>& events = engine_->events();
    for (size_t i = heard; i < events.size(); ++i) {
      EXPECT_EQ(events[i].find(focusedPeek), std::string::npos)
          << "the engine was told the peek has the keys";
    }
    if (other) {
      EXPECT_TRUE(IsWindow(panelHwnd) && IsWindowVisible(panelHwnd))
          << "the peek did not show over its own window";
    }
  }
}

// The windows a thread hook saw the product activate.
struct ActivationLog {
  static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_ACTIVATE && current) current->activated.push_back(reinterpret_cast<HWND>(wp));
    return CallNextHookEx(nullptr, code, wp, lp);
  }
  ActivationLog() {
    current = this;
    hook = SetWindowsHookExW(WH_CBT, &Hook, nullptr, GetCurrentThreadId());
  }
  ~ActivationLog() {
    if (hook) UnhookWindowsHookEx(hook);
    current = nullptr;
  }
  static inline ActivationLog* current = nullptr;
  HHOOK hook = nullptr;
  std::vector<HWND> activated;
};

// A reader panel the engine reports after the user went on leaves the keys
// where they are: another of the user's windows was clicked in front, or the
// window went behind the sign-in gate.
TEST_F(CoordinatorSurfacesTest, AReaderPanelArrivingBehindAnotherWindowLeavesItTheKeys) {
  int n = 0;
  for (const GoingOn& c : kGoingOn) {
    SCOPED_TRACE(c.what);
    WindowId window = 0;
    HWND hwnd = nullptr;
    TabId tab = 0;
    ASSERT_NO_FATAL_FAILURE(OpenStartShellInFront(&window, &hwnd, &tab));
    HWND other = nullptr;
    ASSERT_NO_FATAL_FAILURE(GoOnFrom(
        hwnd, c.signOut, "https://reader-other" + std::to_string(++n) + ".test/", &other));
    ActivationLog log;
    WindowId reader = 0;
    ASSERT_NO_FATAL_FAILURE(OpenReaderPanelFor(window, tab, hwnd, "Reader: Start", &reader));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    for (HWND activated : log.activated) {
      EXPECT_NE(activated, hwnd) << "the reader panel activated its window";
    }
    ASSERT_NO_FATAL_FAILURE(ExpectKeysLeftElsewhere(hwnd, other));
  }
}

// The reader view asked for with its chord, and the companion's refusal
// coming back through the engine: in front it is told in a toast over the
// window; once a sign-out hid the window, no toast stands over the gate.
TEST_F(CoordinatorSurfacesTest, AReaderRefusalLandingBehindTheGateRaisesNoToast) {
  engine_->SetExtensionMessagesDeliveredForTesting(true);
  auto* service = dynamic_cast<IxoSurfaceService*>(&coordinator_->services().surfaces());
  ASSERT_NE(service, nullptr);
  const auto shown = [] { return CurrentToast() && IsWindowVisible(CurrentToast()->Hwnd()); };
  struct Case {
    const char* what;
    bool signOut;
  };
  for (const Case& c : {Case{"in front", false}, Case{"behind the gate", true}}) {
    SCOPED_TRACE(c.what);
    if (Toast* toast = CurrentToast()) toast->Destroy();
    WindowId window = 0;
    HWND hwnd = nullptr;
    TabId tab = 0;
    ASSERT_NO_FATAL_FAILURE(OpenStartShellInFront(&window, &hwnd, &tab));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+alt+r"));
    ASSERT_TRUE(PumpUntil([&] { return service->reader().OpenPending(tab); }))
        << "the chord asked the companion for the reader view";
    HWND other = nullptr;
    if (c.signOut) {
      ASSERT_NO_FATAL_FAILURE(GoOnFrom(hwnd, true, "", &other));
    }
    const std::string refusal = "{\"tabId\":" + std::to_string(tab) +
                                ",\"active\":false,\"error\":\"no_article_detected\"}";
    coordinator_->delegate()->OnExtensionMessage(0, std::string(kCompanionExtensionId).c_str(),
                                                 "reader.state", refusal.c_str());
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    if (c.signOut) {
      EXPECT_FALSE(shown()) << "a toast stands over the gate";
      continue;
    }
    ASSERT_TRUE(PumpUntil(shown)) << "the refusal is told";
    EXPECT_EQ(CurrentToast()->title(), I18nString("browser.readerView.noArticleFound"));
    EXPECT_EQ(GetWindow(CurrentToast()->Hwnd(), GW_OWNER), hwnd);
  }
}

// A peek belongs to the Space whose page it was opened over: switching the
// window to another Space with the keys hides it, and switching back shows it
// over its page again.
TEST_F(CoordinatorSurfacesTest, APeekHidesWhileTheWindowShowsAnotherSpace) {
  auto* service = dynamic_cast<IxoSurfaceService*>(&coordinator_->services().surfaces());
  ASSERT_NE(service, nullptr);
  WindowId window = 0;
  HWND hwnd = nullptr;
  TabId tab = 0;
  ASSERT_NO_FATAL_FAILURE(OpenStartShellInFront(&window, &hwnd, &tab));
  auto* shell = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window));
  ASSERT_NE(shell, nullptr);
  const std::string first = shell->CurrentSpaceId();
  coordinator_->windows().CreateNumberedSpace(shell->shell_id(), false);
  ASSERT_TRUE(ixo_test::WaitForState([&] { return shell->CurrentSpaceId() != first; },
                                     "the window to show the new Space"));
  const std::string second = shell->CurrentSpaceId();
  auto presents = [&](const std::string& space) {
    return shell->CurrentSpaceId() == space && !shell->IsSpaceTransitionActive();
  };
  ASSERT_TRUE(ixo_test::WaitForState([&] { return presents(second); }, "the slide to end"));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+alt+Left"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return presents(first); },
                                     "the keys to bring the first Space back"));

  const WindowId peek = engine_->OpenSurfaceWindowForTesting(ixo_framework::kPeek, window, tab,
                                                             "Peeked", "https://peeked.test/");
  ASSERT_GT(peek, 0);
  HWND panel = nullptr;
  ASSERT_TRUE(WaitForShownPeek(*service, peek, &panel, "the peek over the first Space's page"));

  SetForegroundWindow(hwnd);
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+alt+Right"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return presents(second); },
                                     "the keys to switch to the second Space"));
  EXPECT_TRUE(ixo_test::WaitForState([&] { return !IsWindowVisible(panel); },
                                     "the peek to hide with its Space"));
  RECT area{};
  GetWindowRect(hwnd, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\surfaces-peek-other-space.png"));

  SetForegroundWindow(hwnd);
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+alt+Left"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return presents(first); },
                                     "the keys to switch back"));
  EXPECT_TRUE(ixo_test::WaitForState([&] { return IsWindow(panel) && IsWindowVisible(panel); },
                                     "the peek to show again over its page"));
}

// A tab moved to another window takes no peek along: the peek opened over it
// closes once its tab has left the window it lay over.
TEST_F(CoordinatorSurfacesTest, APeekClosesWhenItsTabMovesToAnotherWindow) {
  auto* service = dynamic_cast<IxoSurfaceService*>(&coordinator_->services().surfaces());
  ASSERT_NE(service, nullptr);
  WindowId window = 0, peek = 0;
  IxoShellWindow* shell = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenPeekOverStart(&window, &shell, &peek));
  const TabId tab = coordinator_->window_cache().ActiveTab(window)->tab_id;
  // The window keeps a tab of its own once the peeked one has gone.
  TabId stays = 0;
  engine_->OpenTab(&stays, window, "https://stays.test/");
  ASSERT_GT(stays, 0);
  ASSERT_TRUE(engine_->ActivateTab(window, tab));
  HWND panel = nullptr;
  ASSERT_TRUE(WaitForShownPeek(*service, peek, &panel, "the peek over the page"));

  const WindowId second =
      engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "Other", "https://other.test/");
  ASSERT_GT(second, 0);
  IxoShellWindow* otherShell = nullptr;
  ASSERT_TRUE(WaitForShellOf(*coordinator_, second, &otherShell));
  ASSERT_TRUE(coordinator_->windows().MoveTabsBetweenWindows(shell->shell_id(), tab, 0,
                                                             otherShell->shell_id()));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] { return coordinator_->window_cache().FindTab(second, tab) != nullptr; },
      "the tab in the other window"));
  EXPECT_TRUE(ixo_test::WaitForState(
      [&] {
        return engine_->FindWindow(peek) == nullptr &&
               service->coordinator()->FindSurface(peek) == nullptr;
      },
      "the peek to close"));
  EXPECT_FALSE(IsWindow(panel) && IsWindowVisible(panel));
}

// The real side buttons pressed over a peek whose page has history, or over
// the page beside it: back and forward move the peek's page, and the page
// under the peek stays where it is.
TEST(CoordinatorPeekSideButtonsTest, BackAndForwardOverAPeekMoveThePeeksPageAlone) {
  ixo_engine::IxoStandInFramework::Options options = BuiltInCoordinator::HiddenEngineWindows();
  options.pageless_history = true;
  BuiltInCoordinator built(options);
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  ixo_engine::IxoStandInFramework& engine = built.engine();
  coordinator.set_access_mode_for_testing(2);
  const WindowId window =
      engine.OpenWindowForTesting(ixo_framework::kUser, "Default", "Start", "https://start.test/");
  IxoShellWindow* shell = ShellInFront(coordinator, window);
  ASSERT_NE(shell, nullptr) << "the window's shell did not come in front";
  const HWND hwnd = shell->window_handle();
  const TabId tab = coordinator.window_cache().ActiveTab(window)->tab_id;
  const WindowId peek = engine.OpenSurfaceWindowForTesting(ixo_framework::kPeek, window, tab,
                                                           "Peeked", "https://peeked.test/");
  ASSERT_GT(peek, 0);
  auto* service = dynamic_cast<IxoSurfaceService*>(&coordinator.services().surfaces());
  ASSERT_NE(service, nullptr);
  HWND panel = nullptr;
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        IxoSurface* s = service->coordinator()->FindSurface(peek);
        panel = s ? s->Hwnd() : nullptr;
        return panel && IsWindowVisible(panel);
      },
      "the peek over the page"));
  auto urlOf = [&](WindowId w) {
    const auto* model = engine.FindWindow(w);
    return model && !model->tabs.empty() ? model->tabs[model->active].url : std::string();
  };
  auto cachedUrl = [&](WindowId w) {
    const auto* cached = coordinator.window_cache().Find(w);
    return cached ? cached->url : std::string();
  };
  RECT r{};
  GetWindowRect(panel, &r);
  struct Case {
    const char* name;
    POINT at;
  };
  // The page's own part of the content area, beside the peek's left edge.
  for (const Case& c : {Case{"over the peek", {(r.left + r.right) / 2, (r.top + r.bottom) / 2}},
                        Case{"over the page beside it", {r.left - 8, (r.top + r.bottom) / 2}}}) {
    SCOPED_TRACE(c.name);
    RECT content{};
    shell->ContentBounds(&content);
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&content), 2);
    ASSERT_TRUE(PtInRect(&content, c.at)) << "the press lies outside the content area";
    const std::string before = cachedUrl(peek);
    const std::string next = before + "next/";
    engine.NavigateWindow(peek, next.c_str());
    ASSERT_TRUE(ixo_test::WaitForState([&] { return cachedUrl(peek) == next; },
                                       "the peek's next page"));
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(c.at.x) + L" " +
                                     std::to_wstring(c.at.y) + L" click 8"));
    EXPECT_TRUE(ixo_test::WaitForState([&] { return cachedUrl(peek) == before; },
                                       "the peek to go back"));
    ASSERT_TRUE(ixo_test::RunXdotool(L"click 9"));
    EXPECT_TRUE(ixo_test::WaitForState([&] { return cachedUrl(peek) == next; },
                                       "the peek to go forward"));
  }
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(urlOf(window), "https://start.test/") << "the page under the peek moved";
  EXPECT_TRUE(IsWindowVisible(panel)) << "a side button closed the peek";
}

// Real presses while a peek lies over the page: inside the peek, on the
// window's sidebar and in another window of the Space the peek stays; a press
// on the page beside it closes it.
TEST_F(CoordinatorSurfacesTest, APressClosesThePeekOnlyOnItsOwnWindowsPageBesideIt) {
  auto* service = dynamic_cast<IxoSurfaceService*>(&coordinator_->services().surfaces());
  ASSERT_NE(service, nullptr);
  WindowId window = 0, peek = 0;
  IxoShellWindow* shell = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenPeekOverStart(&window, &shell, &peek));
  HWND panel = nullptr;
  ASSERT_TRUE(WaitForShownPeek(*service, peek, &panel, "the peek over the page"));
  const HWND hwnd = shell->window_handle();
  const WindowId second =
      engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "Other", "https://other.test/");
  IxoShellWindow* otherShell = nullptr;
  ASSERT_TRUE(WaitForShellOf(*coordinator_, second, &otherShell));
  ASSERT_EQ(otherShell->CurrentSpaceId(), shell->CurrentSpaceId());
  const HWND other = otherShell->window_handle();
  SetWindowPos(other, HWND_TOP, 600, 120, 640, 520, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  ASSERT_TRUE(ixo_test::WaitForPainted(other));
  RECT peekRect{};
  GetWindowRect(panel, &peekRect);
  RECT otherContent{};
  otherShell->ContentBounds(&otherContent);
  MapWindowPoints(other, nullptr, reinterpret_cast<POINT*>(&otherContent), 2);
  RECT frame{};
  GetWindowRect(hwnd, &frame);
  RECT ownContent{};
  shell->ContentBounds(&ownContent);
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&ownContent), 2);
  // On the other window's page, over where this window's page lies below it.
  const POINT onOther{otherContent.left + 20, (otherContent.top + otherContent.bottom) / 2};
  ASSERT_TRUE(PtInRect(&ownContent, onOther)) << "the other window's page misses this one's";
  struct Case {
    const char* name;
    HWND front;
    POINT at;
    bool closes;
  };
  const int middle = (peekRect.top + peekRect.bottom) / 2;
  for (const Case& c : {
           Case{"inside the peek", hwnd, {(peekRect.left + peekRect.right) / 2, middle}, false},
           Case{"on the sidebar", hwnd, {frame.left + 120, frame.top + 460}, false},
           Case{"in another window of the Space", other, onOther, false},
           Case{"on the page beside it", hwnd, {peekRect.left - 8, middle}, true}}) {
    SCOPED_TRACE(c.name);
    SetWindowPos(c.front, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(c.front);
    ASSERT_TRUE(ixo_test::WaitForForeground(c.front));
    ASSERT_TRUE(ixo_test::WaitForPainted(c.front));
    ASSERT_EQ(GetAncestor(WindowFromPoint(c.at), GA_ROOT), c.front) << "the press misses its window";
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(c.at.x) + L" " +
                                     std::to_wstring(c.at.y) + L" click 1"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    auto gone = [&] {
      return engine_->FindWindow(peek) == nullptr &&
             service->coordinator()->FindSurface(peek) == nullptr;
    };
    if (c.closes) {
      EXPECT_TRUE(ixo_test::WaitForState(gone, "the peek to close"));
    } else {
      EXPECT_FALSE(gone()) << "the press closed the peek";
      EXPECT_TRUE(IsWindowVisible(panel)) << "the press hid the peek";
    }
  }
}


// A surface opened or closed over a tab of a second window marks the tab's
// sidebar row at once, with nothing else asking that row to paint again: the
// reader view toggled with its chord, a peek the engine opens and closes.
TEST_F(CoordinatorSurfacesTest, ATabsRowShowsItsSurfaceBadgeAsTheSurfaceComesAndGoes) {
  WindowId first = 0;
  IxoShellWindow* firstShell = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenStartShell(&first, &firstShell));
  const WindowId window = engine_->OpenWindowForTesting(
      ixo_framework::kUser, "Default", "Rivers and their deltas", "https://rivers.test/deltas");
  ASSERT_GT(window, 0);
  IxoShellWindow* shell = nullptr;
  ASSERT_TRUE(WaitForShellOf(*coordinator_, window, &shell));
  const HWND hwnd = shell->window_handle();
  SetWindowPos(hwnd, HWND_TOP, 60, 40, 1000, 640, SWP_SHOWWINDOW);
  SetForegroundWindow(hwnd);
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd));
  const TabId tab = coordinator_->window_cache().ActiveTab(window)->tab_id;
  engine_->SetReaderArticleForTesting(
      tab, R"({"ok":true,"title":"Rivers and their deltas","contentHtml":"<p>Silt.</p>"})");
  RECT content{};
  shell->ContentBounds(&content);
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&content), 2);
  // The pointer rests on the page, clear of every row.
  ASSERT_TRUE(ixo_test::SendInputAndWait(
      L"mousemove " + std::to_wstring((content.left + content.right) / 2) + L" " +
      std::to_wstring(content.bottom - 40)));
  auto* service = dynamic_cast<IxoSurfaceService*>(&coordinator_->services().surfaces());
  ASSERT_NE(service, nullptr);
  auto rowOnScreen = [&] {
    RECT row{};
    for (const SidebarTabRow& r : shell->hosts()->sidebar_view()->TabRows()) {
      if (r.key == SidebarItemKey::Tab(tab)) row = r.rect;
    }
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&row), 2);
    return row;
  };
  WindowId peek = 0;
  struct Case {
    const wchar_t* name;
    std::function<void()> open;
    std::function<void()> close;
  };
  const Case cases[] = {
      {L"reader",
       [&] { ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+alt+r")); },
       [&] { ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+alt+r")); }},
      {L"peek",
       [&] {
         peek = engine_->OpenSurfaceWindowForTesting(ixo_framework::kPeek, window, tab, "Peeked",
                                                     "https://peeked.test/");
         ASSERT_GT(peek, 0);
       },
       [&] { engine_->CloseWindow(peek); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.name));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd));
    const RECT row = rowOnScreen();
    ASSERT_FALSE(IsRectEmpty(&row)) << "the tab has no row in the sidebar";
    const std::vector<uint32_t> plain = ixo_test::ScreenAreaPixels(row);

    ASSERT_NO_FATAL_FAILURE(c.open());
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return service->SurfaceKindsByTab(window).count(tab) != 0; },
        "a surface over the tab"));
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] { return ixo_test::ScreenAreaPixels(row) != plain; },
        "the tab's row to show the surface's badge"));
    RECT area{};
    GetWindowRect(hwnd, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(
        area, nullptr, ixo_test::ExeDir() + L"\\surfaces-row-badge-" + c.name + L".png"));

    ASSERT_NO_FATAL_FAILURE(c.close());
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return service->SurfaceKindsByTab(window).count(tab) == 0; },
        "the surface to close"));
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] { return ixo_test::ScreenAreaPixels(row) == plain; },
        "the tab's row to lose the surface's badge"));
  }
}

}  // namespace
}  // namespace ixo_client
