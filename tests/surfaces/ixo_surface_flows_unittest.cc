// The surface flows against a recording engine and a real window cache: the
// sidecar pane, reader tabs, the reconciliation of a window's surfaces, and
// peeks or panel links turned into tabs and splits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ixo_engine_window_cache.h"
#include "ixo_new_tab_url.h"
#include "ixo_surface_coordinator.h"
#include "ixo_surface_fakes.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

class SurfaceFlowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    surfaces_.SetFramework(&engine_);
    host_.slots = {{1, 100}};
  }
  FakeSurface* Add(SidebarSurface kind, WindowId id, WindowId window, TabId tab) {
    auto surface = std::make_unique<FakeSurface>(kind, id, window, tab);
    FakeSurface* raw = surface.get();
    surfaces_.Register(std::move(surface));
    return raw;
  }
  // The engine reports the panel window while OpenTabAsPanel runs, as a real
  // engine does; the coordinator builds a sidecar when the origin is pending.
  void PanelAs(WindowId id) {
    engine_.onPanel = [this, id](WindowId window, TabId, TabId origin) -> int64_t {
      const bool sidecar = surfaces_.pending_sidecar_origin() == origin;
      Add(sidecar ? SidebarSurface::kSidecar : SidebarSurface::kReader, id, window, origin);
      return id;
    };
  }

  EngineWindowCache cache_;
  HostCalls host_;
  EngineCalls engine_;
  IxoSurfaceCoordinator surfaces_{&cache_, &host_};
};

TEST_F(SurfaceFlowsTest, SidecarToggleOpensThePagePanelsItAndKeepsTheOriginSelected) {
  cache_.Update(WindowWith(1, {5, 6}, 5, {{5, 6}}));
  host_.presentedTabs = {{5, true}, {6, true}};
  PanelAs(70);
  surfaces_.ToggleSidecarPane(5);
  ASSERT_EQ(engine_.opened.size(), 1u);
  EXPECT_EQ(engine_.opened[0].second, "chrome-extension://" + std::string(kSidebarExtensionId) +
                                          "/index.html?is_sidebar=1&tabId=5");
  IxoSurface* sidecar = surfaces_.FindSurface(70);
  ASSERT_NE(sidecar, nullptr);
  EXPECT_EQ(sidecar->Kind(), SidebarSurface::kSidecar);
  EXPECT_EQ(sidecar->PanelTab(), 500);
  EXPECT_EQ(surfaces_.pending_sidecar_origin(), 0);
  EXPECT_EQ(engine_.forgotten, (std::vector<WindowId>{70}));
  EXPECT_EQ(engine_.activated.back(), (std::pair<WindowId, TabId>{1, 5}));
  EXPECT_EQ(host_.shell.invalidations, 1);

  // One sidecar serves the split: toggling it from the other pane closes it.
  surfaces_.ToggleSidecarPane(6);
  EXPECT_EQ(engine_.closed, (std::vector<WindowId>{70}));
  EXPECT_EQ(engine_.opened.size(), 1u);
}

TEST_F(SurfaceFlowsTest, SidecarFailuresLeaveNoStrayPage) {
  cache_.Update(WindowWith(1, {5}, 5));
  host_.presentedTabs = {{5, true}};
  // The page tab is refused: nothing is panelled.
  engine_.openResults = {0};
  surfaces_.ToggleSidecarPane(5);
  EXPECT_TRUE(engine_.panelled.empty());
  // The panel is refused: the page tab is closed again.
  surfaces_.ToggleSidecarPane(5);
  EXPECT_EQ(engine_.closedTabs, (std::vector<std::pair<WindowId, TabId>>{{1, 500}}));
  EXPECT_TRUE(engine_.forgotten.empty());
  EXPECT_EQ(surfaces_.size(), 0u);
}

TEST_F(SurfaceFlowsTest, ExtensionTogglesFollowTheWantedState) {
  cache_.Update(WindowWith(1, {5}, 5));
  host_.presentedTabs = {{5, true}};
  const std::string sidebar(kSidebarExtensionId);
  PanelAs(71);
  // "show" equal to the state changes nothing; without it, it flips.
  surfaces_.HandleExtensionMessage(0, sidebar, "toggleChatSidebar", R"({"windowId":1,"show":false})");
  EXPECT_TRUE(engine_.opened.empty());
  surfaces_.HandleExtensionMessage(0, sidebar, "toggleChatSidebar", R"({"windowId":1})");
  ASSERT_NE(surfaces_.FindSurface(71), nullptr);
  surfaces_.HandleExtensionMessage(0, sidebar, "toggleChatSidebar", R"({"windowId":1,"show":true})");
  EXPECT_EQ(engine_.opened.size(), 1u);
  // From inside the sidecar: its own window id closes it, deferred.
  surfaces_.HandleExtensionMessage(0, sidebar, "toggleChatSidebar", R"({"windowId":71})");
  EXPECT_EQ(host_.deferredPosts, 1);
  surfaces_.RunDeferred();
  EXPECT_EQ(engine_.closed, (std::vector<WindowId>{71}));
}

TEST_F(SurfaceFlowsTest, StrayReaderTabsArePanelledWhenWantedElseClosed) {
  // Tab 9 is the reader page of tab 5.
  cache_.Update(WindowWith(1, {5, 9}, 5, {}, {{9, 5}}));
  host_.presentedTabs = {{5, true}};
  // Without a reader bridge stray tabs are left alone.
  surfaces_.SyncWindowSurfaces(1);
  EXPECT_TRUE(engine_.closedTabs.empty());

  bool wanted = false;
  surfaces_.SetReaderActivity([&wanted](TabId) { return wanted; });
  surfaces_.SyncWindowSurfaces(1);
  EXPECT_EQ(engine_.closedTabs, (std::vector<std::pair<WindowId, TabId>>{{1, 9}}));

  wanted = true;
  PanelAs(72);
  surfaces_.SyncWindowSurfaces(1);
  EXPECT_EQ(engine_.panelled.back(), (std::pair<WindowId, TabId>{1, 9}));
  IxoSurface* reader = surfaces_.FindSurfaceForTab(5, SidebarSurface::kReader);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->PanelTab(), 9);
  EXPECT_EQ(engine_.closedTabs.size(), 1u);
}

TEST_F(SurfaceFlowsTest, SidecarFollowsARecentSplitPartnerAndOtherwiseCloses) {
  host_.presentedTabs = {{5, true}, {6, true}, {7, true}};
  FakeSurface* sidecar = Add(SidebarSurface::kSidecar, 80, 1, 5);
  cache_.Update(WindowWith(1, {5, 6}, 5, {{5, 6}}));
  surfaces_.SyncWindowSurfaces(1);
  EXPECT_EQ(sidecar->shownCalls.back(), true);
  EXPECT_EQ(host_.shell.sidecarShown.back(), true);
  // Tab 5 closes one sync after the split was seen: the sidecar moves to 6.
  cache_.Update(WindowWith(1, {6}, 6));
  surfaces_.SyncWindowSurfaces(1);
  EXPECT_EQ(sidecar->OriginTab(), 6);
  EXPECT_TRUE(engine_.closed.empty());

  // A split dissolved two syncs earlier is no longer followed.
  FakeSurface* other = Add(SidebarSurface::kSidecar, 81, 2, 7);
  host_.slots[2] = 200;
  cache_.Update(WindowWith(2, {7, 8}, 7, {{7, 8}}));
  surfaces_.SyncWindowSurfaces(2);
  cache_.Update(WindowWith(2, {7, 8}, 7));
  surfaces_.SyncWindowSurfaces(2);
  surfaces_.SyncWindowSurfaces(2);
  surfaces_.SyncWindowSurfaces(2);
  cache_.Update(WindowWith(2, {8}, 8));
  surfaces_.SyncWindowSurfaces(2);
  EXPECT_EQ(other->OriginTab(), 7);
  EXPECT_EQ(other->reason, "opener_closed");
  EXPECT_EQ(engine_.closed, (std::vector<WindowId>{81}));

  // A closed window forgets its remembered partners.
  EXPECT_GT(surfaces_.remembered_windows(), 0u);
  surfaces_.ForgetWindow(1);
  surfaces_.ForgetWindow(2);
  EXPECT_EQ(surfaces_.remembered_partners(), 0u);
  EXPECT_EQ(surfaces_.remembered_windows(), 0u);
}

TEST_F(SurfaceFlowsTest, OneSidecarPerSplitAndPeeksHideThePaneReaders) {
  host_.presentedTabs = {{5, true}, {6, true}};
  cache_.Update(WindowWith(1, {5, 6}, 6, {{5, 6}}));
  FakeSurface* first = Add(SidebarSurface::kSidecar, 90, 1, 5);
  FakeSurface* second = Add(SidebarSurface::kSidecar, 91, 1, 6);
  FakeSurface* reader = Add(SidebarSurface::kReader, 92, 1, 6);
  FakeSurface* peek = Add(SidebarSurface::kPeek, 93, 1, 6);
  surfaces_.SyncWindowSurfaces(1);
  // The active pane's sidecar stays; the other closes without reselecting.
  EXPECT_EQ(first->shownCalls.back(), false);
  EXPECT_FALSE(first->activateOriginOnClose);
  EXPECT_EQ(second->shownCalls.back(), true);
  EXPECT_EQ(host_.deferredPosts, 1);
  // A peek of the active pane of a split hides that pane's reader.
  EXPECT_EQ(peek->shownCalls.back(), true);
  EXPECT_EQ(reader->shownCalls.back(), false);

  // A window no shell presents hides all and repositions nothing.
  host_.presentedTabs.clear();
  const int before = second->repositions;
  surfaces_.SyncWindowSurfaces(1);
  EXPECT_EQ(second->shownCalls.back(), false);
  EXPECT_EQ(peek->shownCalls.back(), false);
  EXPECT_EQ(second->repositions, before);
}

// The peek's page must exist as a tab before the peek closes; then the link's
// tab, when it opened, is selected, and the peek goes as opened as a split
// whatever the engine made of the two tabs.
TEST_F(SurfaceFlowsTest, PeekBecomesASplitOrATabOnlyOnceItsPageHasATab) {
  struct Case {
    const char* name;
    std::deque<TabId> openResults;  // the peek page's tab, then the link's
    bool refuseSplit;
    bool closed;
    const char* reason;
    std::vector<std::pair<WindowId, TabId>> closedTabs;
    std::vector<std::pair<WindowId, TabId>> activated;
  } cases[] = {
      {"both tabs and the split", {}, false, true, "opened_as_split", {}, {{1, 501}}},
      {"the split refused", {}, true, true, "opened_as_split", {}, {{1, 501}}},
      {"the link's tab refused", {601, 0}, false, true, "opened_as_split", {}, {}},
      {"the page's tab refused", {0, 600}, false, false, "", {{1, 600}}, {}},
      {"both refused", {0, 0}, false, false, "", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine_ = EngineCalls{};
    engine_.openResults = c.openResults;
    engine_.refuseSplit = c.refuseSplit;
    surfaces_.Unregister(40);
    FakeSurface* peek = Add(SidebarSurface::kPeek, 40, 1, 5);
    ixo_framework::WindowSnapshot page = WindowWith(40, {41}, 41);
    page.url = "https://peek.test/page";
    cache_.Update(page);
    const bool made = surfaces_.OpenPeekAsSplit(*peek, "https://link.test/", false);
    EXPECT_EQ(made, c.closed);
    EXPECT_EQ(!engine_.closed.empty(), c.closed);
    EXPECT_EQ(peek->reason, c.reason);
    EXPECT_EQ(engine_.closedTabs, c.closedTabs);
    EXPECT_EQ(engine_.activated, c.activated);
  }
}

TEST_F(SurfaceFlowsTest, SplitButtonFromASplitOriginFallsBackToATabAndKeepsTheLostPage) {
  Add(SidebarSurface::kPeek, 40, 1, 5);
  ixo_framework::WindowSnapshot page = WindowWith(40, {41}, 41);
  page.url = "https://peek.test/page";
  cache_.Update(page);
  // Not in a split: answered false, nothing done.
  cache_.Update(WindowWith(1, {5, 6}, 5));
  EXPECT_FALSE(surfaces_.OpenPeekFromSplitOrigin(40));
  EXPECT_TRUE(engine_.opened.empty());

  cache_.Update(WindowWith(1, {5, 6}, 5, {{5, 6}}));
  // Every tab refused: the peek stays and the panel hears of it.
  engine_.openResults = {0, 0, 0};
  EXPECT_FALSE(surfaces_.OpenPeekFromSplitOrigin(40));
  EXPECT_TRUE(engine_.closed.empty());
  // Only the fallback tab opens: the peek closes as a tab.
  engine_.openResults = {0, 0, 700};
  EXPECT_TRUE(surfaces_.OpenPeekFromSplitOrigin(40));
  EXPECT_EQ(engine_.closed, (std::vector<WindowId>{40}));
  EXPECT_EQ(static_cast<FakeSurface*>(surfaces_.FindSurface(40))->reason, "opened_as_tab");
}

TEST_F(SurfaceFlowsTest, ExpandedReaderClosesOnlyOnceItsTabExists) {
  Add(SidebarSurface::kReader, 50, 1, 5);
  surfaces_.ExpandSurfaceIntoTab(50, "https://away.test/");
  surfaces_.ExpandSurfaceIntoTab(99, "https://nobody.test/");
  EXPECT_EQ(host_.expands, (std::vector<WindowId>{50}));
  engine_.openResults = {0};
  surfaces_.OpenExpandedSurface(50);
  EXPECT_TRUE(engine_.closed.empty());
  // The URL was used up; a second notice finds nothing.
  surfaces_.OpenExpandedSurface(50);
  EXPECT_EQ(engine_.opened.size(), 1u);
  surfaces_.ExpandSurfaceIntoTab(50, "https://away.test/");
  surfaces_.OpenExpandedSurface(50);
  EXPECT_EQ(engine_.opened.back(), (std::pair<WindowId, std::string>{1, "https://away.test/"}));
  EXPECT_EQ(engine_.closed, (std::vector<WindowId>{50}));
}

TEST_F(SurfaceFlowsTest, LinksOfAPanelReplaceThePartnerPaneOrOpenASplit) {
  Add(SidebarSurface::kReader, 60, 1, 5);
  FakeSurface* partnerPeek = Add(SidebarSurface::kPeek, 61, 1, 6);
  cache_.Update(WindowWith(1, {5, 6}, 5, {{5, 6}}));
  surfaces_.QueueSplitFromSurface(60, "https://link.test/a");
  surfaces_.QueueSplitFromSurface(98, "https://link.test/b");
  EXPECT_EQ(host_.deferredPosts, 1);
  surfaces_.RunDeferred();
  EXPECT_EQ(partnerPeek->reason, "closed");
  EXPECT_EQ(engine_.activated.back(), (std::pair<WindowId, TabId>{1, 6}));
  EXPECT_EQ(engine_.navigated, (std::vector<std::pair<WindowId, std::string>>{
                                   {1, "https://link.test/a"}}));

  cache_.Update(WindowWith(1, {5, 6}, 5));
  surfaces_.QueueSplitFromSurface(60, "https://link.test/c");
  surfaces_.RunDeferred();
  ASSERT_EQ(engine_.splits.size(), 1u);
  EXPECT_EQ(engine_.splits[0].second, (std::vector<TabId>{5, 500}));
  EXPECT_EQ(engine_.activated.back(), (std::pair<WindowId, TabId>{1, 500}));
}

TEST_F(SurfaceFlowsTest, BackOrForwardOnAPaneClosesThePartnersPeek) {
  cache_.Update(WindowWith(1, {5, 6}, 5, {{5, 6}}));
  FakeSurface* peek = Add(SidebarSurface::kPeek, 62, 1, 6);
  EXPECT_TRUE(surfaces_.BackForwardOnPane(1, 5));
  EXPECT_EQ(engine_.closed, (std::vector<WindowId>{62}));
  EXPECT_FALSE(peek->activateOriginOnClose);
  // The pane's own peek takes the navigation itself.
  EXPECT_FALSE(surfaces_.BackForwardOnPane(1, 6));
}

}  // namespace
}  // namespace ixo_client
