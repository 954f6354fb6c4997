/*
 * Drives IxoSurfaceCoordinator and checks what it asks of a recording engine, host and surfaces. A
 * test registers fake surfaces, feeds window snapshots to the cache where tabs or panes matter,
 * calls the coordinator and reads the lists the fakes filled. A close either reaches the engine at
 * once or is deferred: the surface is hidden, the host gets a post, and the engine hears nothing
 * until RunDeferred. The fake engine merely records a close, so a closed surface stays registered
 * until Unregister. The press tests add real windows, since they depend on parentage, visibility
 * and focus.
 */
#include "ixo_surface_coordinator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "common/ixo_state_waits.h"
#include "ixo_engine_window_cache.h"
#include "ixo_new_tab_url.h"
#include "ixo_surface_fakes.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

class SurfaceCoordinatorTest : public ::testing::Test {
 protected:
  void SetUp() override { coordinator_.SetFramework(&engine_); }
  // The coordinator takes ownership, so the raw pointer is read before the move empties the
  // unique_ptr. Tests use it to inspect a surface that is still registered.
  FakeSurface* Add(SidebarSurface kind, WindowId id, WindowId window, TabId tab,
                   HWND hwnd = nullptr) {
    auto surface = std::make_unique<FakeSurface>(kind, id, window, tab, hwnd);
    FakeSurface* raw = surface.get();
    coordinator_.Register(std::move(surface));
    return raw;
  }

  // Declared before the coordinator, as are the host and the engine: members are destroyed in
  // reverse order, so the coordinator goes first and its pointers to them stay valid throughout
  // its life.
  EngineWindowCache cache_;
  HostCalls host_;
  EngineCalls engine_;
  IxoSurfaceCoordinator coordinator_{&cache_, &host_};
};

TEST_F(SurfaceCoordinatorTest, QueriesSeparateSidecarsFromOtherKinds) {
  Add(SidebarSurface::kSidecar, 10, 1, 5);
  FakeSurface* peek = Add(SidebarSurface::kPeek, 11, 1, 5);
  Add(SidebarSurface::kReader, 12, 1, 5);
  Add(SidebarSurface::kPeek, 13, 1, 6);
  Add(SidebarSurface::kPeek, 14, 2, 7);
  // The sidecar of tab 5 was registered first, yet a kAny lookup passes over it and finds the
  // peek. Closing with kAny, further down, does include the sidecar.
  EXPECT_EQ(coordinator_.FindSurfaceForTab(5, SidebarSurface::kAny), peek);
  EXPECT_EQ(coordinator_.FindSurfaceForTab(0, SidebarSurface::kAny), nullptr);
  // Tab 7 has a peek too, but in window 2, so window 1's map leaves it out.
  EXPECT_EQ(coordinator_.SurfaceKindsByTab(1), (std::map<TabId, int32_t>{{5, 2}, {6, 1}}));
  EXPECT_EQ(coordinator_.SurfacesOfWindow(2).size(), 1u);
  EXPECT_TRUE(coordinator_.AnyPeekOpen());

  // Closing every kind includes the sidecar; the registry waits for the engine.
  coordinator_.CloseSurfacesForOrigin(5, SidebarSurface::kAny, "closed", false);
  // Surfaces 13 and 14 hang on tabs 6 and 7 and are left open.
  EXPECT_EQ(engine_.closed, (std::vector<WindowId>{10, 11, 12}));
  EXPECT_EQ(peek->reason, "closed");
  EXPECT_FALSE(peek->activateOriginOnClose);
  EXPECT_EQ(coordinator_.size(), 5u);

  // The record carries the flag that the close set to false, so whoever handles the window's end
  // still knows not to select the origin tab. A second Unregister of the same id yields nothing.
  auto record = coordinator_.Unregister(11);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->kind, SidebarSurface::kPeek);
  EXPECT_EQ(record->originTab, 5);
  EXPECT_FALSE(record->activateOriginOnClose);
  EXPECT_FALSE(coordinator_.Unregister(11).has_value());
}

TEST_F(SurfaceCoordinatorTest, DeferredCloseHidesAtOncePostsOnceAndDropsUnregistered) {
  FakeSurface* sidecar = Add(SidebarSurface::kSidecar, 20, 1, 5);
  Add(SidebarSurface::kPeek, 21, 1, 5);
  cache_.Update(WindowWith(1, {5, 6}, 5));
  ASSERT_EQ(coordinator_.FindSidecarForTab(1, 5), sidecar);

  coordinator_.DeferCloseSurfacesForOrigin(5, SidebarSurface::kSidecar, "closed", true);
  coordinator_.DeferCloseSurfacesForOrigin(5, SidebarSurface::kSidecar, "closed", true);
  // The second request finds the sidecar already pending: it adds no post and no second hide.
  EXPECT_EQ(host_.deferredPosts, 1);
  EXPECT_EQ(sidecar->shownCalls, (std::vector<bool>{false}));
  EXPECT_TRUE(engine_.closed.empty());
  // Pending counts as gone, so a toggle now would open a new sidecar.
  EXPECT_EQ(coordinator_.FindSidecarForTab(1, 5), nullptr);

  // A different surface, so its deferral posts again even though the first post has not run yet.
  coordinator_.DeferCloseSurfacesForOrigin(5, SidebarSurface::kPeek, "replaced", false);
  EXPECT_EQ(host_.deferredPosts, 2);
  EXPECT_EQ(coordinator_.VisiblePeekOfWindow(1), 0);
  // The peek's window is gone before the deferred work runs. Its pending close must be dropped,
  // which leaves 20 as the one id sent to the engine.
  coordinator_.Unregister(21);
  coordinator_.RunDeferred();
  EXPECT_EQ(engine_.closed, (std::vector<WindowId>{20}));
  // The first run emptied the pending list, so 20 is not closed twice, although it is still
  // registered.
  coordinator_.RunDeferred();
  EXPECT_EQ(engine_.closed.size(), 1u);
}

TEST_F(SurfaceCoordinatorTest, SplitPartnersAndVisibleSurfacesFollowTheActivePane) {
  cache_.Update(WindowWith(1, {5, 6, 7, 8, 9}, 6, {{5, 6}, {7, 8, 9}}));
  // Partners are the other panes of the tab's split in pane order: 8 in {7, 8, 9} gives {7, 9}.
  // Tab 0 and tab 4, which the window does not have, give an empty list.
  struct Case {
    TabId tab;
    std::vector<TabId> partners;
  } cases[] = {{5, {6}}, {6, {5}}, {8, {7, 9}}, {9, {7, 8}}, {0, {}}, {4, {}}};
  for (const Case& c : cases) EXPECT_EQ(coordinator_.SplitPartners(1, c.tab), c.partners);

  Add(SidebarSurface::kPeek, 30, 1, 5);
  FakeSurface* sidecar = Add(SidebarSurface::kSidecar, 31, 1, 5);
  // The active pane 6 has no peek of its own: its partner's is shown.
  EXPECT_EQ(coordinator_.VisiblePeekOfWindow(1), 30);
  // A sidecar is found from either pane of its split, here from 6 for a sidecar opened on 5. Tab 7
  // is in another split and finds none.
  EXPECT_EQ(coordinator_.FindSidecarForTab(1, 6), sidecar);
  EXPECT_EQ(coordinator_.FindSidecarForTab(1, 7), nullptr);
  // An invisible sidecar is not the visible one.
  EXPECT_EQ(coordinator_.VisibleSidecarOfWindow(1), 0);
}

TEST_F(SurfaceCoordinatorTest, FlagOnASurfaceWindowClosesItThroughTheControlWindow) {
  Add(SidebarSurface::kReader, 40, 1, 5);
  // The flag itself closes nothing; it posts to the host, and the engine is called when
  // CloseSurfaceNow runs for that id. A cleared flag or an id that is no surface answers false and
  // posts nothing.
  EXPECT_TRUE(coordinator_.OnWindowFlag(40, true));
  EXPECT_FALSE(coordinator_.OnWindowFlag(40, false));
  EXPECT_FALSE(coordinator_.OnWindowFlag(41, true));
  EXPECT_EQ(host_.closePosts, (std::vector<WindowId>{40}));
  // An id that is not registered is ignored, so a post that arrives late for a vanished surface
  // does no harm.
  coordinator_.CloseSurfaceNow(41);
  coordinator_.CloseSurfaceNow(40);
  EXPECT_EQ(engine_.closed, (std::vector<WindowId>{40}));
}

TEST_F(SurfaceCoordinatorTest, WithoutFrameworkNothingReachesTheEngine) {
  // Shares the fixture's host but is never given a framework. Even the deferred path must stay
  // quiet, hence the check that no post was counted.
  IxoSurfaceCoordinator idle(&cache_, &host_);
  auto surface = std::make_unique<FakeSurface>(SidebarSurface::kPeek, 50, 1, 5);
  idle.Register(std::move(surface));
  idle.CloseSurfacesForOrigin(5, SidebarSurface::kAny, "closed", true);
  idle.DeferCloseSurfacesForOrigin(5, SidebarSurface::kAny, "closed", true);
  idle.RunDeferred();
  EXPECT_TRUE(engine_.closed.empty());
  EXPECT_EQ(host_.deferredPosts, 0);
}

// Press routing over real windows: a shell frame with a peek child over it.
class SurfacePressTest : public SurfaceCoordinatorTest {
 protected:
  void SetUp() override {
    // The base fixture connects the engine; without this call the press tests would record no
    // closes or activations.
    SurfaceCoordinatorTest::SetUp();
    shell_ = CreateWindowExW(0, L"STATIC", L"shell", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400,
                             nullptr, nullptr, nullptr, nullptr);
    content_ = Child(shell_, 0, 40, 600, 360);
    // Covers x 100 to 400 and y 60 to 260 of the shell, beside content_ as a sibling. Its inner
    // child lets tests press on a descendant of the surface's window instead of on the window
    // itself.
    peekWindow_ = Child(shell_, 100, 60, 300, 200);
    peekInner_ = Child(peekWindow_, 10, 10, 50, 50);
  }
  // Destroying the shell destroys its child windows with it.
  void TearDown() override { DestroyWindow(shell_); }
  static HWND Child(HWND parent, int x, int y, int w, int h) {
    return CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, x, y, w, h, parent,
                           nullptr, nullptr, nullptr);
  }
  HWND shell_ = nullptr;
  HWND content_ = nullptr;
  HWND peekWindow_ = nullptr;
  HWND peekInner_ = nullptr;
};

TEST_F(SurfacePressTest, PressOutsideAPeekClosesItAndPressesInsideOrOnChromeKeepIt) {
  FakeSurface* peek = Add(SidebarSurface::kPeek, 60, 1, 5, peekWindow_);
  peek->chromeBottom = 40;  // Presses above y 40 are on the shell's own chrome.
  const POINT onChrome{20, 10};
  const POINT onContent{20, 300};
  // The point alone would dismiss the peek, as 300 is below the chrome; the pressed window lies
  // inside the peek, and that keeps it open.
  EXPECT_FALSE(coordinator_.DismissPeeksForShell(shell_, peekInner_, &onContent));
  // Here the window would allow the dismissal, but y 10 is above 40, so the surface refuses the
  // point.
  EXPECT_FALSE(coordinator_.DismissPeeksForShell(shell_, content_, &onChrome));
  EXPECT_FALSE(coordinator_.DismissPeeksForShell(nullptr, content_, &onContent));
  EXPECT_TRUE(engine_.closed.empty());
  EXPECT_TRUE(coordinator_.DismissPeeksForShell(shell_, content_, &onContent));
  EXPECT_EQ(engine_.closed, (std::vector<WindowId>{60}));
  EXPECT_EQ(peek->reason, "closed");

  // The side button goes by the pressed window and not by the point: a chrome point still counts
  // when the window is inside the peek. Once the peek is hidden the same window no longer
  // qualifies.
  EXPECT_TRUE(coordinator_.PeekTakesSideButton(peekInner_, onChrome));
  EXPECT_FALSE(coordinator_.PeekTakesSideButton(content_, onChrome));
  ShowWindow(peekWindow_, SW_HIDE);
  EXPECT_FALSE(coordinator_.PeekTakesSideButton(peekInner_, onContent));
}

TEST_F(SurfacePressTest, PressOnAReaderOfAnInactivePaneSelectsThatPaneOnly) {
  // Tab 6 is active and the reader belongs to pane 5, so a press inside the reader has a pane to
  // switch to.
  cache_.Update(WindowWith(1, {5, 6}, 6, {{5, 6}}));
  Add(SidebarSurface::kReader, 70, 1, 5, peekWindow_);
  coordinator_.ActivatePaneUnderPress(content_);
  EXPECT_TRUE(engine_.activated.empty());
  coordinator_.ActivatePaneUnderPress(peekInner_);
  ASSERT_EQ(engine_.activated.size(), 1u);
  EXPECT_EQ(engine_.activated[0], (std::pair<WindowId, TabId>{1, 5}));
  // Already the active pane: nothing changes.
  cache_.Update(WindowWith(1, {5, 6}, 5, {{5, 6}}));
  coordinator_.ActivatePaneUnderPress(peekInner_);
  EXPECT_EQ(engine_.activated.size(), 1u);
}

// The page inside a sidecar takes the focus from a press only while the
// sidecar's own frame is in front, and only for a press on that page.
TEST_F(SurfacePressTest, PressOnASidecarsPageFocusesItOnlyWhileItsFrameIsInFront) {
  FakeSurface* sidecar = Add(SidebarSurface::kSidecar, 90, 1, 5, peekWindow_);
  sidecar->content = peekInner_;
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 650, 0, 200, 200,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(other);
  // Gone however the test ends, so that no later test finds it in front.
  const std::unique_ptr<std::remove_pointer_t<HWND>, decltype(&DestroyWindow)> otherGuard(
      other, &DestroyWindow);
  SetForegroundWindow(other);
  // Foreground changes can lag or be refused, so the test stops here if the window never gets in
  // front; the checks below would mean nothing.
  ASSERT_TRUE(ixo_test::WaitForForeground(other));
  coordinator_.FocusSidecarUnderPress(peekInner_);
  EXPECT_TRUE(engine_.focusNotices.empty()) << "a sidecar behind another window";
  EXPECT_NE(GetFocus(), peekInner_);

  SetForegroundWindow(shell_);
  ASSERT_TRUE(ixo_test::WaitForForeground(shell_));
  // Gives the focus a known place, so that the refused presses can be told from one that moved it.
  SetFocus(content_);
  coordinator_.FocusSidecarUnderPress(content_);
  coordinator_.FocusSidecarUnderPress(peekWindow_);  // the panel around the page
  EXPECT_TRUE(engine_.focusNotices.empty());
  EXPECT_EQ(GetFocus(), content_);

  coordinator_.FocusSidecarUnderPress(peekInner_);
  EXPECT_EQ(GetFocus(), peekInner_);
  // Exactly one notice, carrying the surface's own id and not that of its origin window 1.
  EXPECT_EQ(engine_.focusNotices, (std::vector<WindowId>{90}));
}

TEST_F(SurfacePressTest, RaiseAndRepositionReachTheirSurfaces) {
  // RaiseReaderPanels takes a host slot, not a window id: slot 100 is window 1, so the reader of
  // window 2 stays put. Peeks and sidecars of the slot are raised alike.
  host_.slots = {{1, 100}, {2, 200}};
  FakeSurface* peek = Add(SidebarSurface::kPeek, 80, 1, 5);
  FakeSurface* sidecar = Add(SidebarSurface::kSidecar, 81, 1, 6);
  FakeSurface* other = Add(SidebarSurface::kReader, 82, 2, 7);
  coordinator_.RaiseReaderPanels(100);
  coordinator_.RepositionPeeks();
  EXPECT_EQ(peek->raises, 1);
  EXPECT_EQ(sidecar->raises, 1);
  EXPECT_EQ(other->raises, 0);
  EXPECT_EQ(peek->repositions, 1);
  EXPECT_EQ(sidecar->repositions, 0);
}

TEST_F(SurfaceCoordinatorTest, SidecarTogglesAreTakenOnlyFromTheSidebarExtensionForShownWindows) {
  host_.slots = {{1, 100}};
  cache_.Update(WindowWith(1, {5}, 5));
  cache_.Update(WindowWith(2, {9}, 9));
  Add(SidebarSurface::kSidecar, 90, 1, 5);
  Add(SidebarSurface::kSidecar, 91, 2, 9);
  const std::string sidebar(kSidebarExtensionId);
  struct Case {
    std::string sender;
    std::string payload;
  } refused[] = {
      {"aaaabbbbccccddddeeeeffffgggghhhh", R"({"windowId":1,"show":false})"},
      {"", R"({"windowId":1,"show":false})"},
      // Window 2 is known to the engine but shown by no shell window.
      {sidebar, R"({"windowId":2,"show":false})"},
      {sidebar, R"({"windowId":1e300,"show":false})"},
      {sidebar, R"({"windowId":-1,"show":false})"},
      {sidebar, R"({"show":false})"},
      {sidebar, "not json"},
  };
  for (const Case& c : refused) {
    // A refused toggle still answers true: the message type is recognised and consumed, even if
    // nothing comes of it.
    EXPECT_TRUE(coordinator_.HandleExtensionMessage(7, c.sender, "toggleChatSidebar", c.payload));
  }
  EXPECT_EQ(host_.deferredPosts, 0);
  EXPECT_EQ(engine_.replies.size(), 0u) << "a refused toggle is answered";
  EXPECT_NE(coordinator_.FindSidecarForTab(1, 5), nullptr);
  EXPECT_NE(coordinator_.FindSidecarForTab(2, 9), nullptr);

  // The id is truncated, so 1.7 means window 1. Its sidecar is open and "show" is false, which
  // gives a deferred close.
  EXPECT_TRUE(coordinator_.HandleExtensionMessage(0, sidebar, "toggleChatSidebar",
                                                  R"({"windowId":1.7,"show":false})"));
  EXPECT_EQ(host_.deferredPosts, 1);
  EXPECT_EQ(coordinator_.FindSidecarForTab(1, 5), nullptr);
  EXPECT_FALSE(coordinator_.HandleExtensionMessage(0, sidebar, "reader.state", "{}"));
}

TEST(WindowIdFromJsonNumberTest, OnlyFiniteInRangeValuesBecomeIds) {
  // Fractions are cut toward zero. The first refused value is 2^63, one more than an int64 can
  // hold; the next double below it, 2^63 - 1024, still fits. The range has to be checked before
  // the conversion, because casting a double that is out of range, infinite or NaN is undefined
  // behaviour in C++.
  struct Case {
    double value;
    std::optional<WindowId> id;
  } cases[] = {
      {3.0, 3},
      {3.9, 3},
      {-2.5, -2},
      {9.2233720368547758e18, std::nullopt},
      {9.2233720368547748e18, 9223372036854774784},
      {-9.3e18, std::nullopt},
      {1e300, std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
      {std::nan(""), std::nullopt},
      {9.007199254740992e15, 9007199254740992},
  };
  for (const Case& c : cases) EXPECT_EQ(WindowIdFromJsonNumber(c.value), c.id) << c.value;
}

}  // namespace
}  // namespace ixo_client
