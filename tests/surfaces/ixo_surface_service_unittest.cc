// The surface service the coordinator holds: ids that wait for the control
// window's messages, close reasons kept as literals, windows taken out with
// their surfaces, and the shell windows' questions.
#include "ixo_surface_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ixo_engine_window_cache.h"
#include "ixo_json_writer.h"
#include "ixo_surface_fakes.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

// Stands in for the service's host and records each posted message, reply, stored setting and
// event in order. Posts are not delivered: a test calls the matching service method itself, which
// lets it look at the state between the post and its arrival.
struct ServiceHost final : IxoSurfaceCoordinatorService::Host {
  IxoHostedShell* ShellForTab(TabId) override { return nullptr; }
  void InvalidateShellForTab(TabId) override {}
  int64_t ShellIdForWindow(int64_t window) override { return window == 1 ? 100 : 0; }
  // The preferences keep at most 30 points.
  ReaderSettings SetReaderSettings(const ReaderSettings& settings) override {
    // Keeps and returns the capped copy, so a request for 36 is stored as 30 and the service
    // learns the value actually kept.
    stored.push_back(settings);
    stored.back().font_size = std::min(settings.font_size, 30);
    return stored.back();
  }
  bool PendingCallFlags(int64_t call, bool* document, bool* include_html) override {
    auto it = waiting.find(call);
    // For a call that nobody registered both outputs stay unwritten, so the caller must look at
    // the result before reading them.
    if (it == waiting.end()) return false;
    *document = it->second.first;
    *include_html = it->second.second;
    return true;
  }
  void CompletePendingReply(int64_t call, std::string reply) override {
    answers.push_back({call, std::move(reply)});
  }
  void Track(const std::string& module, const std::string& event,
             base::DictValue&& properties) override {
    std::string json;
    (void)WriteJson(properties, &json);
    // Flattens an event to one string, such as reader/reader_view_opened
    // {"entry_point":"context_menu"}, so tests can compare whole lists.
    events.push_back(module + "/" + event + " " + json);
  }
  void PostRunDeferredForTab(int32_t) override { posts.push_back("expand"); }
  void PostRefreshTabSurface(int32_t) override { posts.push_back("close"); }
  void PostRunDeferredCloses() override { posts.push_back("deferred"); }
  std::vector<std::string> posts;
  std::vector<ReaderSettings> stored;
  std::map<int64_t, std::pair<bool, bool>> waiting;  // call -> {document, includeHTML}
  std::vector<std::pair<int64_t, std::string>> answers;
  std::vector<std::string> events;
};

// Binds a real service to a fake host and engine, with window 1 holding tabs 5 and 6 in the cache.
// Surfaces are fakes, so no real windows are created here.
class SurfaceServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service_.Bind(&cache_, &host_);
    service_.SetFramework(&engine_);
    cache_.Update(WindowWith(1, {5, 6}, 5));
  }
  // The coordinator takes ownership. The returned pointer is for reading the surface afterwards
  // and is valid only while the surface stays registered. Every surface added here has window 1 as
  // its opener.
  FakeSurface* Add(SidebarSurface kind, WindowId id, TabId tab) {
    auto surface = std::make_unique<FakeSurface>(kind, id, 1, tab);
    FakeSurface* raw = surface.get();
    service_.coordinator()->Register(std::move(surface));
    return raw;
  }

  EngineWindowCache cache_;
  ServiceHost host_;
  EngineCalls engine_;
  // Declared last so that it is destroyed first, while the cache, host and engine it was given
  // pointers to still exist.
  IxoSurfaceService service_;
};

TEST_F(SurfaceServiceTest, SurfaceIdsWaitForTheirControlMessages) {
  Add(SidebarSurface::kReader, 40, 5);
  Add(SidebarSurface::kReader, 41, 6);
  // A set flag on a surface window closes it once its message arrives.
  EXPECT_TRUE(service_.coordinator()->OnWindowFlag(40, true));
  EXPECT_EQ(host_.posts, (std::vector<std::string>{"close"}));
  // The flag only posts a message; the engine must not be asked to close anything until that
  // message is handled.
  EXPECT_TRUE(engine_.closed.empty());
  // The argument does not name the surface: id 40 was put aside when the flag arrived, and this
  // call takes it. The repeat below finds nothing left to close.
  service_.RefreshTabSurface(0);
  EXPECT_EQ(engine_.closed, (std::vector<WindowId>{40}));
  service_.RefreshTabSurface(0);
  EXPECT_EQ(engine_.closed.size(), 1u) << "each id is used once";

  service_.coordinator()->ExpandSurfaceIntoTab(41, "https://away.test/");
  EXPECT_EQ(host_.posts.back(), "expand");
  // Opens the address in window 1, where surface 41 came from, and closes the surface's own window
  // as well.
  service_.RunDeferredForTab(0);
  EXPECT_EQ(engine_.opened.back(), (std::pair<WindowId, std::string>{1, "https://away.test/"}));
  EXPECT_EQ(engine_.closed.back(), 41);
}

TEST_F(SurfaceServiceTest, CloseReasonsReachSurfacesAsLiterals) {
  FakeSurface* peek = Add(SidebarSurface::kPeek, 42, 5);
  FakeSurface* sidecar = Add(SidebarSurface::kSidecar, 43, 6);
  struct Case {
    TabId tab;
    // The reason arrives as a run-time string but is noted from a fixed set, so "no such reason"
    // turns into "closed".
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
    // The first two cases share the peek, so the second also shows that a later close request
    // replaces the reason noted before.
    EXPECT_EQ(c.surface->reason, c.noted) << c.reason;
  }
}

TEST_F(SurfaceServiceTest, AClosingWindowTakesItsSurfacesAndWhatWasRememberedForIt) {
  Add(SidebarSurface::kPeek, 44, 5);
  Add(SidebarSurface::kSidecar, 45, 5);
  // Makes the coordinator remember something about window 1; without it the zero counts at the end
  // would prove nothing.
  service_.ReconcileWindowSurfaces(1);
  EXPECT_EQ(service_.coordinator()->remembered_windows(), 1u);
  // Returns the ids of the surfaces that were over the window, here peek 44 and sidecar 45, and
  // removes them from the registry in the same call.
  EXPECT_EQ(service_.TakeSurfacesOver(1), (std::vector<WindowId>{44, 45}));
  EXPECT_EQ(service_.SurfaceCount(), 0u);
  EXPECT_EQ(service_.coordinator()->remembered_windows(), 0u);
  EXPECT_EQ(service_.coordinator()->remembered_partners(), 0u);
}

TEST_F(SurfaceServiceTest, ShellWindowsSeeThePeekAsTheSurfaceAndDismissIt) {
  FakeSurface* peek = Add(SidebarSurface::kPeek, 46, 5);
  ShellSurfaceServices* shells = service_.shell_surfaces();
  ASSERT_NE(shells, nullptr);
  // The two questions differ: a peek counts as the focused surface, while the visible panel is the
  // sidecar, so a peek alone gives 0 and a null handle.
  EXPECT_EQ(shells->FocusedSurfaceWindow(1), 46);
  EXPECT_EQ(shells->VisiblePanelWindowFor(1), 0) << "no sidecar";
  EXPECT_EQ(shells->VisiblePanelHwndFor(1), nullptr);
  EXPECT_TRUE(shells->DismissSurface(46));
  EXPECT_EQ(peek->reason, "closed");
  EXPECT_EQ(engine_.closed, (std::vector<WindowId>{46}));
  // An id that belongs to no surface is reported as false.
  EXPECT_FALSE(shells->DismissSurface(99));

  // A peek arriving without a shell window is still registered, with no window.
  EXPECT_FALSE(service_.AttachSurface(ixo_framework::kUser, 50, nullptr, 1, 5, nullptr));
  EXPECT_TRUE(service_.AttachSurface(ixo_framework::kPeek, 51, nullptr, 1, 6, nullptr));
  // Starts with text so that the empty result shows the call really wrote it: a peek that is not
  // closing has an empty reason.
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
  // Drops the surface from the registry, and for this peek also asks for its origin to be selected
  // again. Afterwards its close facts can no longer be read.
  EXPECT_TRUE(service_.ReleaseSurfaceWindow(51, &reselect));
  EXPECT_TRUE(reselect);
  EXPECT_FALSE(service_.PeekCloseFacts(51, &reason, &opened));
}

TEST_F(SurfaceServiceTest, ReaderMessagesReachTheBridgeAndItsOutcomesTheRegistry) {
  const std::string companion(kCompanionExtensionId);
  // The engine's reader context menu asks the companion to open the tab's reader.
  service_.OnReaderContextMenu(1, 5);
  // The tab id from the menu call goes out in the message body, which is how the companion knows
  // which tab to open.
  EXPECT_EQ(engine_.toExtension, (std::vector<std::string>{"reader.open {\"tabId\":5}"}));

  // The companion reports the reader active: the open counts for the menu entry.
  EXPECT_TRUE(service_.HandleExtensionMessage(7, companion, "reader.state",
                                              "{\"tabId\":5,\"active\":true}"));
  ASSERT_FALSE(engine_.replies.empty());
  // The reply carries the id of the message it answers, 7, with an empty object as its body.
  EXPECT_EQ(engine_.replies.back(), (std::pair<int64_t, std::string>{7, "{}"}));
  // The entry point comes from the earlier menu call: the service keeps it until the companion
  // confirms, and reports the opening then.
  EXPECT_EQ(host_.events,
            (std::vector<std::string>{"reader/reader_view_opened {\"entry_point\":\"context_menu\"}"}));
  service_.OnReaderContextMenu(1, 5);
  EXPECT_EQ(engine_.toExtension.size(), 1u) << "an active reader is not asked for again";

  // Inactive again: the tab's reader panel closes.
  Add(SidebarSurface::kReader, 40, 5);
  EXPECT_TRUE(service_.HandleExtensionMessage(8, companion, "reader.state",
                                              "{\"tabId\":5,\"active\":false}"));
  // Turning inactive closes the panel whose origin is tab 5, found by tab because the message
  // names no window.
  EXPECT_EQ(engine_.closed, (std::vector<WindowId>{40}));

  // A style change is stored, and what the preferences kept is broadcast.
  EXPECT_TRUE(service_.HandleExtensionMessage(9, companion, "reader.setStyle",
                                              "{\"fontSize\":36}"));
  ASSERT_EQ(host_.stored.size(), 1u);
  // The companion asked for 36 and the host kept 30. The service's own style and the broadcast
  // must both show 30, or open readers would differ from what is stored.
  EXPECT_EQ(host_.stored[0].font_size, 30);
  EXPECT_EQ(service_.reader().style().font_size, 30);
  // Matches just the start of the message, so other style fields may follow the size.
  EXPECT_NE(engine_.toExtension.back().find("reader.styleChanged {\"fontSize\":30"),
            std::string::npos)
      << engine_.toExtension.back();

  // Messages of neither the registry nor the reader stay with the coordinator.
  EXPECT_FALSE(service_.HandleExtensionMessage(10, companion, "other.thing", "{}"));
}

TEST_F(SurfaceServiceTest, ReaderTabsArePanelledOnlyWhileTheirReaderIsWanted) {
  // Tab 10 reads tab 6, which asked for nothing: the stray reader tab goes.
  cache_.Update(WindowWith(1, {5, 6, 10, 9}, 5, {}, {{9, 5}, {10, 6}}));
  // This is what marks tab 5's reader as wanted, and it has to come before the reconcile:
  // otherwise reader tab 9 would have no request behind it.
  service_.OnReaderContextMenu(1, 5);
  service_.ReconcileWindowSurfaces(1);
  EXPECT_EQ(engine_.closedTabs, (std::vector<std::pair<WindowId, TabId>>{{1, 10}}));
  // Tab 9 reads tab 5, whose reader was asked for: it is kept.
  cache_.Update(WindowWith(1, {5, 6, 9}, 5, {}, {{9, 5}}));
  service_.ReconcileWindowSurfaces(1);
  // The count still stands at the one closing from before, so this second reconcile closed
  // nothing.
  EXPECT_EQ(engine_.closedTabs.size(), 1u);
}

TEST_F(SurfaceServiceTest, ExtractedArticlesAnswerTheirWaitingRequests) {
  // The pairs are {document, includeHTML}: call 12 wants the article with its HTML, 13 wants a
  // document, and 15 wants the article without HTML. Call 14 is left out on purpose.
  host_.waiting[12] = {false, true};
  host_.waiting[13] = {true, true};
  host_.waiting[15] = {false, false};
  // The engine's own extraction.
  const std::string article =
      "{\"ok\":true,\"title\":\"Tides\",\"contentHTML\":\"<p>Moon</p>\"}";
  service_.OnReaderArticle(12, article);
  service_.OnReaderArticle(13, article);
  service_.OnReaderArticle(14, article);  // nobody waits for it
  // Three articles came in and two were answered; the one for call 14 is dropped without a reply.
  ASSERT_EQ(host_.answers.size(), 2u);
  EXPECT_EQ(host_.answers[0].first, 12);
  EXPECT_NE(host_.answers[0].second.find("\"contentHTML\":\""), std::string::npos);
  EXPECT_NE(host_.answers[0].second.find("Moon"), std::string::npos) << host_.answers[0].second;
  EXPECT_EQ(host_.answers[1].first, 13);
  // The document form adds a file name built from the title, so the check looks for its beginning,
  // Tides, and leaves the ending open.
  EXPECT_NE(host_.answers[1].second.find("\"suggestedFileName\":\"Tides"), std::string::npos);

  // The companion's extraction, asked through the bridge.
  ASSERT_TRUE(service_.reader().RequestExtract(5, 15, true));
  // The bridge makes up its own request id, and the number after it starts at 1. The result must
  // repeat this id, as that is what leads back to waiting call 15.
  EXPECT_NE(engine_.toExtension.back().find("\"requestId\":\"ixo-extract-1\""),
            std::string::npos);
  EXPECT_TRUE(service_.HandleExtensionMessage(
      16, std::string(kCompanionExtensionId), "reader.extractResult",
      "{\"requestId\":\"ixo-extract-1\",\"ok\":true,\"article\":{\"title\":\"Ebb\"}}"));
  ASSERT_EQ(host_.answers.size(), 3u);
  // The answer goes to 15, the call that asked, and not to 16, which is merely the id of the
  // message that brought the result.
  EXPECT_EQ(host_.answers[2].first, 15);
  EXPECT_NE(host_.answers[2].second.find("\"title\":\"Ebb\""), std::string::npos);
  EXPECT_EQ(host_.answers[2].second.find("contentHTML"), std::string::npos)
      << "asked without the HTML";
}

}  // namespace
}  // namespace ixo_client
