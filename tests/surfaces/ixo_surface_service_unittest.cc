// The surface service the coordinator holds: ids that wait for the control
// window's messages, close reasons kept as literals, windows taken out with
// their surfaces, and the shell windows' questions.
#include "ixo_surface_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ixo_engine_window_cache.h"
#include "ixo_surface_fakes.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

struct ServiceHost final : IxoSurfaceCoordinatorService::Host {
  IxoHostedShell* ShellForTab(TabId) override { return nullptr; }
  void InvalidateShellForTab(TabId) override {}
  int64_t ShellIdForWindow(int64_t window) override { return window == 1 ? 100 : 0; }
  ReaderSettings SetReaderSettings(const ReaderSettings& settings) override { return settings; }
  bool PendingCallFlags(int64_t, bool*, bool*) override { return false; }
  void CompletePendingReply(int64_t, std::string) override {}
  void PostRunDeferredForTab(int32_t) override { posts.push_back("expand"); }
  void PostRefreshTabSurface(int32_t) override { posts.push_back("close"); }
  void PostRunDeferredCloses() override { posts.push_back("deferred"); }
  std::vector<std::string> posts;
};

class SurfaceServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service_.Bind(&cache_, &host_);
    service_.SetFramework(&engine_);
    cache_.Update(WindowWith(1, {5, 6}, 5));
  }
  FakeSurface* Add(SidebarSurface kind, WindowId id, TabId tab) {
    auto surface = std::make_unique<FakeSurface>(kind, id, 1, tab);
    FakeSurface* raw = surface.get();
    service_.coordinator()->Register(std::move(surface));
    return raw;
  }

  EngineWindowCache cache_;
  ServiceHost host_;
  EngineCalls engine_;
  IxoSurfaceService service_;
};

TEST_F(SurfaceServiceTest, SurfaceIdsWaitForTheirControlMessages) {
  Add(SidebarSurface::kReader, 40, 5);
  Add(SidebarSurface::kReader, 41, 6);
  // A set flag on a surface window closes it once its message arrives.
  EXPECT_TRUE(service_.coordinator()->OnWindowFlag(40, true));
  EXPECT_EQ(host_.posts, (std::vector<std::string>{"close"}));
  EXPECT_TRUE(engine_.closed.empty());
  service_.RefreshTabSurface(0);
  EXPECT_EQ(engine_.closed, (std::vector<WindowId>{40}));
  service_.RefreshTabSurface(0);
  EXPECT_EQ(engine_.closed.size(), 1u) << "each id is used once";

  service_.coordinator()->ExpandSurfaceIntoTab(41, "https://away.test/");
  EXPECT_EQ(host_.posts.back(), "expand");
  service_.RunDeferredForTab(0);
  EXPECT_EQ(engine_.opened.back(), (std::pair<WindowId, std::string>{1, "https://away.test/"}));
  EXPECT_EQ(engine_.closed.back(), 41);
}

TEST_F(SurfaceServiceTest, CloseReasonsReachSurfacesAsLiterals) {
  FakeSurface* peek = Add(SidebarSurface::kPeek, 42, 5);
  FakeSurface* sidecar = Add(SidebarSurface::kSidecar, 43, 6);
  struct Case {
    TabId tab;
    int kind;
    std::string reason;
    FakeSurface* surface;
    const char* noted;
  } cases[] = {
      {5, 1, "replaced", peek, "replaced"},
      {5, 0, "no such reason", peek, "closed"},
      {6, 9, "opened_as_tab", sidecar, "opened_as_tab"},  // an unknown kind is every kind
  };
  for (const Case& c : cases) {
    service_.CloseSurfacesForOrigin(c.tab, c.kind, c.reason, true);
    EXPECT_EQ(c.surface->reason, c.noted) << c.reason;
  }
}

TEST_F(SurfaceServiceTest, AClosingWindowTakesItsSurfacesAndWhatWasRememberedForIt) {
  Add(SidebarSurface::kPeek, 44, 5);
  Add(SidebarSurface::kSidecar, 45, 5);
  service_.ReconcileWindowSurfaces(1);
  EXPECT_EQ(service_.coordinator()->remembered_windows(), 1u);
  EXPECT_EQ(service_.TakeSurfacesOver(1), (std::vector<WindowId>{44, 45}));
  EXPECT_EQ(service_.SurfaceCount(), 0u);
  EXPECT_EQ(service_.coordinator()->remembered_windows(), 0u);
  EXPECT_EQ(service_.coordinator()->remembered_partners(), 0u);
}

TEST_F(SurfaceServiceTest, ShellWindowsSeeThePeekAsTheSurfaceAndDismissIt) {
  FakeSurface* peek = Add(SidebarSurface::kPeek, 46, 5);
  ShellSurfaceServices* shells = service_.shell_surfaces();
  ASSERT_NE(shells, nullptr);
  EXPECT_EQ(shells->FocusedSurfaceWindow(1), 46);
  EXPECT_EQ(shells->VisiblePanelWindowFor(1), 0) << "no sidecar";
  EXPECT_EQ(shells->VisiblePanelHwndFor(1), nullptr);
  EXPECT_TRUE(shells->DismissSurface(46));
  EXPECT_EQ(peek->reason, "closed");
  EXPECT_EQ(engine_.closed, (std::vector<WindowId>{46}));
  EXPECT_FALSE(shells->DismissSurface(99));

  // A peek arriving without a shell window is still registered, with no window.
  EXPECT_FALSE(service_.AttachSurface(ixo_framework::kUser, 50, nullptr, 1, 5, nullptr));
  EXPECT_TRUE(service_.AttachSurface(ixo_framework::kPeek, 51, nullptr, 1, 6, nullptr));
  std::string reason = "untouched";
  uint64_t opened = 0;
  EXPECT_TRUE(service_.PeekCloseFacts(51, &reason, &opened));
  EXPECT_EQ(reason, "");
  EXPECT_GT(opened, 0u);
  WindowId opener = 0;
  TabId openerTab = 0;
  EXPECT_TRUE(service_.SurfaceOpener(51, &opener, &openerTab));
  EXPECT_EQ(openerTab, 6);
  bool reselect = false;
  EXPECT_TRUE(service_.ReleaseSurfaceWindow(51, &reselect));
  EXPECT_TRUE(reselect);
  EXPECT_FALSE(service_.PeekCloseFacts(51, &reason, &opened));
}

}  // namespace
}  // namespace ixo_client
