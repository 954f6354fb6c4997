// The sidebar's media card of a coordinator-made shell window over the
// stand-in engine, with a real page of the area's Chromium playing sound in
// a tab that is not on screen: a drag on the timeline seeks the page, a drag
// on the volume slider sets its volume, a swipe across the card with three
// songs playing shows the source beside the shown one, and after each release
// the window holds the mouse no longer. An agent's own window keeps its card
// off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_agent_space_manager.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_encoding.h"
#include "ixo_floating_sidebar.h"
#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_media_card.h"
#include "ixo_preferences.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_spaces_strip.h"
#include "ixo_text_conversion.h"
#include "ixo_window.h"
#include "ixo_window_request.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

constexpr double kSeconds = 30;

bool PumpUntil(const std::function<bool()>& done, int ms = ixo_test::kStateWaitMs) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return done();
}

// A quiet mono 8-bit WAV of `seconds`, as the page's audio element plays it.
std::string QuietWav(double seconds) {
  const uint32_t rate = 4000;
  const uint32_t samples = static_cast<uint32_t>(seconds * rate);
  std::string wav;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) wav.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto u16 = [&](uint16_t v) {
    wav.push_back(static_cast<char>(v & 0xFF));
    wav.push_back(static_cast<char>(v >> 8));
  };
  wav += "RIFF";
  u32(36 + samples);
  wav += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate);
  u16(1);
  u16(8);
  wav += "data";
  u32(samples);
  wav.append(samples, static_cast<char>(0x80));
  return wav;
}

ixo_engine::IxoStandInFramework::Options ChromiumEngine() {
  ixo_engine::IxoStandInFramework::Options options = BuiltInCoordinator::HiddenEngineWindows();
  options.chromium_address = AreaChromiumAddress();
  return options;
}

class CoordinatorMediaCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(AreaChromiumAddress().empty()) << "the area's Chromium is not running";
    ASSERT_TRUE(built_.started());
    ASSERT_NE(engine_->chromium(), nullptr) << engine_->plain_pages_reason();
    server_ = &ixo_test::TestServer::Get();
    ASSERT_TRUE(server_->ok());
    server_->Reset();
    coordinator_->set_access_mode_for_testing(2);
    // Expanded: the card shows its timeline whether hovered or not.
    coordinator_->preferences().SetSidebarMediaPlayer(true, Mode());
    // A page of its own for every test: no cached copy stands in for it.
    static int serial = 0;
    const std::string song = "/song-" + std::to_string(++serial);
    server_->SetRoute(
        song, "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
        "<!doctype html><title>Quiet Song</title><audio loop autoplay src=\"data:audio/wav;base64," +
            Base64Encode(QuietWav(kSeconds)) + "\"></audio>");
    server_->SetRoute("/other",
                      "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
                      "<!doctype html><title>Other</title><h1>Other</h1>");
    window_ = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "",
                                            server_->HttpUrl(song));
    ASSERT_GT(window_, 0);
    ASSERT_TRUE(PumpUntil([&] { return coordinator_->shell_table().FindByKey(window_); }));
    shell_ = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window_));
    ASSERT_NE(shell_, nullptr);
    card_ = dynamic_cast<IxoMediaCard*>(shell_->media_card());
    ASSERT_NE(card_, nullptr) << "the window's card is the real one";
    hwnd_ = shell_->window_handle();
    surface_ = hwnd_;
    SetWindowPos(hwnd_, HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(PumpUntil([&] { return Session() && Session()->playing; }, 20000))
        << "the page plays: " << engine_->GetMediaSessionsJson();
    song_ = Session()->tabId;
    // The song's page leaves the screen: the card shows it.
    TabId other = 0;
    engine_->OpenTab(&other, window_, server_->HttpUrl("/other").c_str());
    ASSERT_GT(other, 0);
    ASSERT_TRUE(PumpUntil([&] {
      return card_->shown() && card_->shown()->tabId == song_ && card_->shown()->hasDuration &&
             card_->target_height() == TargetHeight() && !card_->timer_running(IxoMediaCard::Timer::kHeight);
    }, 10000))
        << "the card shows the song";
  }

  virtual const char* Mode() const { return "alwaysExpanded"; }
  virtual int TargetHeight() const { return IxoMediaCard::kExpandedDip; }

  // The engine's session of the song's page, as it reports it now.
  std::optional<MediaSession> Session() {
    for (const MediaSession& s : ParseMediaSessions(engine_->GetMediaSessionsJson(), 0)) {
      if (s.windowId == window_) return s;
    }
    return std::nullopt;
  }

  // The card where it is seen: in the docked sidebar, or in the floating
  // panel's own coordinates while the panel shows the sidebar.
  MediaCardLayout CardLayout() {
    IxoShellLayout layout;
    IxoShellWindowHosts::FloatingLayoutScope panel(surface_ != hwnd_ ? shell_->hosts() : nullptr);
    shell_->ComputeLayout(&layout, true);
    return card_->Layout(layout.miniPlayer);
  }

  // The point at `fraction` of `r`'s width on its middle line, on the screen.
  std::wstring At(const RECT& r, double fraction) {
    POINT p{r.left + static_cast<int>((r.right - r.left) * fraction), (r.top + r.bottom) / 2};
    ClientToScreen(surface_, &p);
    return std::to_wstring(p.x) + L" " + std::to_wstring(p.y);
  }

  // The sidebar hidden and its floating panel brought in the way a person
  // does, the pointer resting at the window's left edge: the card is the panel's.
  void ShowCardInFloatingPanel() {
    shell_->SetSidebarHidden(true);
    IxoFloatingSidebar& floating = shell_->hosts()->floating();
    ASSERT_TRUE(PumpUntil([&] { return floating.window() != nullptr; }));
    RECT client{};
    GetClientRect(hwnd_, &client);
    POINT edge{2, (client.top + client.bottom) / 2};
    ClientToScreen(hwnd_, &edge);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(edge.x) + L" " +
                                     std::to_wstring(edge.y)));
    ASSERT_TRUE(PumpUntil([&] {
      return floating.revealed() && !floating.sliding() && IsWindowVisible(floating.window());
    })) << "the panel slides in";
    surface_ = floating.window();
    ASSERT_TRUE(PumpUntil([&] {
      const RECT card = CardLayout().card;
      return !IsRectEmpty(&card);
    })) << "the panel has the card";
  }

  // A person's drag across `track` from one fraction of it to another.
  void Drag(const RECT& track, double from, double to) {
    ASSERT_FALSE(IsRectEmpty(&track));
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(track, from) + L" mousedown 1"));
    for (int step = 1; step <= 4; ++step) {
      const double f = from + (to - from) * step / 4;
      ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(track, f)));
    }
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  }

  void Screenshot(const std::wstring& name) {
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
    RECT area{};
    GetWindowRect(hwnd_, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }

  BuiltInCoordinator built_{ChromiumEngine()};
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_engine::IxoStandInFramework* engine_ = &built_.engine();
  ixo_test::TestServer* server_ = nullptr;
  WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
  IxoMediaCard* card_ = nullptr;
  HWND hwnd_ = nullptr;
  // The window the card is seen in: the shell window or its floating panel.
  HWND surface_ = nullptr;
  TabId song_ = 0;
};

// Where a person meets the card: the docked sidebar, then the floating panel
// of a hidden sidebar.
struct Place {
  const char* name;
  bool panel;
};
constexpr Place kPlaces[] = {{"docked sidebar", false}, {"floating panel", true}};

TEST_F(CoordinatorMediaCardTest, ATimelineDragSeeksWherePointerWasReleasedAndFreesTheMouse) {
  Screenshot(L"media-card-shown.png");
  // The window's automation state carries the card's.
  const base::DictValue states = shell_->ComponentStatesJson();
  const base::DictValue* card = states.FindDict("miniPlayer");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->FindBool("visible"), std::optional<bool>(true));
  ASSERT_NE(card->FindString("title"), nullptr);
  EXPECT_EQ(*card->FindString("title"), "Quiet Song");
  struct Case {
    double from, to;
  };
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(place.name);
    if (place.panel) ShowCardInFloatingPanel();
    if (HasFatalFailure()) return;
    for (const Case& c : {Case{0.1, 0.8}, Case{0.7, 0.3}}) {
      SCOPED_TRACE(c.to);
      Drag(CardLayout().timeline, c.from, c.to);
      EXPECT_NE(GetCapture(), hwnd_) << "the window still holds the mouse after the release";
      EXPECT_NE(GetCapture(), surface_) << "the panel still holds the mouse after the release";
      EXPECT_EQ(card_->drag(), MediaCardDrag::kNone);
      // The song plays on from where the pointer let go.
      EXPECT_TRUE(PumpUntil([&] {
        std::optional<MediaSession> s = Session();
        return s && s->hasCurrentTime && std::abs(s->currentTime - c.to * kSeconds) < 2.5;
      })) << "the page is at " << (Session() ? Session()->currentTime : -1) << " s";
    }
  }
}

// The song's page split beside the page in front is on screen again: the
// card lets it go, also when the engine names a split of two panes by its
// first and second pane alone.
TEST_F(CoordinatorMediaCardTest, ASongSplitBesideThePageInFrontLeavesTheCard) {
  engine_->SetTwoPaneListsOmittedForTesting(true);
  const ixo_framework::WindowSnapshotTab* front = coordinator_->window_cache().ActiveTab(window_);
  ASSERT_NE(front, nullptr);
  const TabId page = front->tab_id;
  ASSERT_NE(page, song_);
  ASSERT_NE(engine_->CreateSplit(window_, page, song_, "vertical"), nullptr);
  ASSERT_TRUE(PumpUntil([&] {
    const auto* split = coordinator_->window_cache().FindEntryForTab(window_, song_);
    return split && split->pane_tabs.empty();
  })) << "the split reached the window";
  ASSERT_EQ(coordinator_->window_cache().ActiveTab(window_)->tab_id, page);
  EXPECT_TRUE(PumpUntil([&] { return !card_->shown(); })) << "the card still shows the song";
  Screenshot(L"media-card-song-split-beside.png");
}

TEST_F(CoordinatorMediaCardTest, AVolumeDragSetsThePagesVolumeAndFreesTheMouse) {
  const RECT button = CardLayout().volume;
  ASSERT_FALSE(IsRectEmpty(&button));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(button, 0.5) + L" click 1"));
  ASSERT_TRUE(PumpUntil([&] { return card_->volume_open(); })) << "the slider opens";
  ASSERT_TRUE(PumpUntil([&] {
    const RECT track = CardLayout().volumeTrack;
    return !IsRectEmpty(&track);
  }));
  Screenshot(L"media-card-volume.png");
  for (double to : {0.25, 0.75}) {
    SCOPED_TRACE(to);
    Drag(CardLayout().volumeTrack, 0.5, to);
    EXPECT_NE(GetCapture(), hwnd_) << "the window still holds the mouse after the release";
    EXPECT_TRUE(PumpUntil([&] {
      std::optional<MediaSession> s = Session();
      return s && std::abs(s->volume - to) < 0.08;
    })) << "the page's volume is " << (Session() ? Session()->volume : -1);
  }
}

// A window watching an agent's task hands the agent's browser back when asked
// to close; its own Space's browser refuses the close, so the window stays.
// It shows its own Space again, not an empty page area under the agent's
// Space name: the song's tab is in front there, on screen, and off the card.
TEST_F(CoordinatorMediaCardTest, AVetoedCloseOfAWindowWatchingATaskShowsItsOwnSpaceAgain) {
  // Ctrl+W closes the page in front: the song's tab is in front, on screen,
  // and leaves the card.
  SetForegroundWindow(hwnd_);
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+w"));
  ASSERT_TRUE(PumpUntil([&] {
    const ixo_framework::WindowSnapshotTab* front = coordinator_->window_cache().ActiveTab(window_);
    return front && front->tab_id == song_ && !card_->shown();
  })) << "the song's tab did not come to the front and leave the card";

  const std::string own_space = shell_->CurrentSpaceId();
  coordinator_->preferences().SetCdpAgentAccessEnabled(true);
  auto* agents = dynamic_cast<IxoAgentSpaceManager*>(&coordinator_->services().agent_spaces());
  ASSERT_NE(agents, nullptr);
  WindowRequest request;
  request.task_id = "song-watch";
  request.agent_name = "codex";
  ASSERT_NE(coordinator_->window_hosting().RequestBrowser(WindowRequestKind::kAgentTask, "Default",
                                                          false, 0, std::move(request)),
            0);
  ASSERT_TRUE(PumpUntil([&] { return agents->FindTask("song-watch") != nullptr; }));
  coordinator_->agents().WatchTask("song-watch", coordinator_->agents().ShellIdOf(shell_));
  ASSERT_TRUE(PumpUntil([&] {
    return agents->WatchHandedOver() && shell_->HandedOverTask() == "song-watch";
  })) << "the agent's browser was not handed into the window";
  // The agent's page is in front: the song is off screen and on the card.
  ASSERT_TRUE(PumpUntil([&] { return card_->shown() && card_->shown()->tabId == song_; }))
      << "the card does not show the song while the agent's page is in front";

  std::string error;
  ASSERT_TRUE(engine_->RunControlCommand(R"({"cmd":"setCloseBehaviour","window":)" +
                                             std::to_string(window_) + R"(,"mode":"refuse"})",
                                         &error))
      << error;
  SetForegroundWindow(hwnd_);
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key alt+F4"));
  ASSERT_TRUE(PumpUntil([&] { return engine_->Op177(window_) == 2; }))
      << "the window's own browser was not asked to close, or did not refuse";
  ASSERT_TRUE(PumpUntil([&] { return !shell_->closing(); }, 10000)) << "the close was not vetoed";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(shell_->HandedOverTask().empty()) << "the agent's browser did not go back";
  EXPECT_EQ(shell_->CurrentSpaceId(), own_space);
  EXPECT_EQ(shell_->host().presented_handle(), shell_->host().HandleOf(window_))
      << "the window's own browser is not in front";
  EXPECT_TRUE(PumpUntil([&] { return !card_->shown(); })) << "the song on screen stayed on the card";
  EXPECT_TRUE(PumpUntil([&] {
    return !shell_->IsSlideActive() && shell_->hosts()->strip()->swapStart() == 0;
  })) << "the switch to the window's own Space did not end";
  Screenshot(L"media-card-after-vetoed-close.png");
  ASSERT_TRUE(engine_->RunControlCommand(R"({"cmd":"setCloseBehaviour","window":)" +
                                             std::to_string(window_) + R"(,"mode":"allow"})",
                                         &error))
      << error;
}

// An agent's own window keeps its card off: a song playing in its tab behind
// the agent's page stays off that window's card, while the user's window
// goes on showing its own song.
TEST_F(CoordinatorMediaCardTest, AnAgentsOwnWindowShowsNoCardForASongOffItsScreen) {
  server_->SetRoute(
      "/agent-song", "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
      "<!doctype html><title>Agent Song</title><audio loop autoplay src=\"data:audio/wav;base64," +
          Base64Encode(QuietWav(kSeconds)) + "\"></audio>");
  coordinator_->preferences().SetCdpAgentAccessEnabled(true);
  const int64_t agentShellId = OpenAgentTaskWindow(*coordinator_, "song-agent", "codex");
  ASSERT_GT(agentShellId, 0) << "no agent task with its browser";
  auto* agentShell = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().Find(agentShellId));
  ASSERT_NE(agentShell, nullptr);
  auto* agentCard = dynamic_cast<IxoMediaCard*>(agentShell->media_card());
  ASSERT_NE(agentCard, nullptr) << "the agent's window has the real card";
  const WindowId agent = agentShell->ActiveBrowserId();
  ASSERT_GT(agent, 0);
  const TabId agentPage = coordinator_->window_cache().ActiveTab(agent)->tab_id;
  TabId agentSong = 0;
  engine_->OpenTab(&agentSong, agent, server_->HttpUrl("/agent-song").c_str());
  ASSERT_GT(agentSong, 0);
  ASSERT_TRUE(engine_->ActivateTab(agent, agentPage));
  ASSERT_TRUE(PumpUntil([&] {
    for (const MediaSession& s : ParseMediaSessions(engine_->GetMediaSessionsJson(), 0)) {
      if (s.tabId == agentSong && s.playing) return true;
    }
    return false;
  }, 20000)) << "the agent's song does not play: " << engine_->GetMediaSessionsJson();
  ASSERT_TRUE(PumpUntil([&] {
    const auto* front = coordinator_->window_cache().ActiveTab(agent);
    return front && front->tab_id == agentPage;
  })) << "the agent's page is not in front";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(agentCard->enabled());
  EXPECT_FALSE(agentCard->shown().has_value()) << "the agent's window shows the song";
  EXPECT_EQ(agentCard->ReservedHeightDip(), 0);
  EXPECT_TRUE(card_->shown() && card_->shown()->tabId == song_)
      << "the user's window lost its own song";
}

// The pointer resting on a control of the card shows that control's tooltip.
TEST_F(CoordinatorMediaCardTest, EachControlOfTheCardShowsItsTooltip) {
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(place.name);
    if (place.panel) ShowCardInFloatingPanel();
    if (HasFatalFailure()) return;
    const MediaCardLayout l = CardLayout();
    const struct {
      RECT rect;
      const char* key;
    } controls[] = {{l.playPause, "sidebar.media.pause"},
                    {l.next, "sidebar.media.nextTrack"},
                    {l.timeline, "sidebar.media.progress"}};
    for (const auto& control : controls) {
      SCOPED_TRACE(control.key);
      ASSERT_FALSE(IsRectEmpty(&control.rect));
      ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == hwnd_; }));
      ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(control.rect, 0.5)));
      EXPECT_TRUE(PumpUntil([&] {
        HWND tip = TooltipWindowForTesting();
        return tip && IsWindowVisible(tip) &&
               shell_->hosts()->tooltip_text() == I18nString(control.key);
      })) << "the tooltip says " << WideToUtf8(shell_->hosts()->tooltip_text());
    }
    Screenshot(place.panel ? L"media-card-tooltip-floating.png" : L"media-card-tooltip.png");
  }
}

// Three songs play in tabs off the screen: a swipe across the card's body
// shows the source before the shown one (to the right) or after it (to the
// left), in the card's order of sources; a short swipe or one more downward
// than sideways keeps the song, and every release frees the mouse.
class CoordinatorMediaCardSourcesTest : public CoordinatorMediaCardTest {
 protected:
  void SetUp() override {
    CoordinatorMediaCardTest::SetUp();
    if (HasFatalFailure()) return;
    const ixo_framework::WindowSnapshotTab* front = coordinator_->window_cache().ActiveTab(window_);
    ASSERT_NE(front, nullptr);
    const TabId page = front->tab_id;
    static int serial = 0;
    for (const char* name : {"Second Song", "Third Song"}) {
      const std::string path = "/more-song-" + std::to_string(++serial);
      server_->SetRoute(
          path, "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
          std::string("<!doctype html><title>") + name +
              "</title><audio loop autoplay src=\"data:audio/wav;base64," +
              Base64Encode(QuietWav(kSeconds)) + "\"></audio>");
      TabId tab = 0;
      engine_->OpenTab(&tab, window_, server_->HttpUrl(path).c_str());
      ASSERT_GT(tab, 0);
    }
    // The page in front again: every song is off the screen.
    ASSERT_TRUE(engine_->ActivateTab(window_, page));
    ASSERT_TRUE(PumpUntil([&] {
      const auto* now = coordinator_->window_cache().ActiveTab(window_);
      return now && now->tab_id == page && card_->candidate_count() == 3 && card_->shown();
    }, 20000)) << "three songs are sources: " << engine_->GetMediaSessionsJson();
  }

  // The card's sources in its order: tabs last on screen first, the rest in
  // the engine's order.
  std::vector<int32_t> Sources() const {
    std::vector<int32_t> songs;
    for (const MediaSession& s : card_->sessions()) {
      if (s.windowId == window_ && s.playing) songs.push_back(s.tabId);
    }
    std::vector<int32_t> order;
    for (int32_t tab : card_->recent_tabs()) {
      if (std::find(songs.begin(), songs.end(), tab) != songs.end()) order.push_back(tab);
    }
    for (int32_t tab : songs) {
      if (std::find(order.begin(), order.end(), tab) == order.end()) order.push_back(tab);
    }
    return order;
  }
};

TEST_F(CoordinatorMediaCardSourcesTest, ASwipeAcrossTheCardShowsTheNeighbouringSource) {
  const struct {
    const char* name;
    int dx, dy;
    // -1 the source before, +1 the one after, 0 the same.
    int step;
  } swipes[] = {{"to the right", 60, 0, -1},
                {"to the left", -60, 0, 1},
                {"short of forty", 39, 0, 0},
                {"more down than sideways", 45, 50, 0},
                {"to the right again", 60, 0, -1}};
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(place.name);
    if (place.panel) ShowCardInFloatingPanel();
    if (HasFatalFailure()) return;
    if (!place.panel) Screenshot(L"media-card-sources.png");
    for (const auto& swipe : swipes) {
      SCOPED_TRACE(swipe.name);
      const std::vector<int32_t> sources = Sources();
      ASSERT_EQ(sources.size(), 3u);
      const auto at = std::find(sources.begin(), sources.end(), card_->shown()->tabId);
      ASSERT_NE(at, sources.end());
      const int n = static_cast<int>(sources.size());
      const int32_t expected = sources[(at - sources.begin() + swipe.step + n) % n];
      // On the title line: the card's body, no control.
      const RECT title = CardLayout().title;
      ASSERT_FALSE(IsRectEmpty(&title));
      POINT from{swipe.dx > 0 ? title.left + 4 : title.right - 4, (title.top + title.bottom) / 2};
      ClientToScreen(surface_, &from);
      auto point = [&](int step) {
        return std::to_wstring(from.x + swipe.dx * step / 4) + L" " +
               std::to_wstring(from.y + swipe.dy * step / 4);
      };
      ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + point(0) + L" mousedown 1"));
      ASSERT_EQ(card_->drag(), MediaCardDrag::kSwipe) << "the press on the body starts no swipe";
      for (int step = 1; step <= 4; ++step) {
        ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + point(step)));
      }
      ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
      ASSERT_TRUE(PumpUntil([&] { return card_->drag() == MediaCardDrag::kNone; }));
      EXPECT_NE(GetCapture(), hwnd_) << "the window still holds the mouse after the release";
      EXPECT_NE(GetCapture(), surface_) << "the panel still holds the mouse after the release";
      EXPECT_TRUE(PumpUntil([&] { return card_->shown() && card_->shown()->tabId == expected; }))
          << "the card shows tab " << (card_->shown() ? card_->shown()->tabId : 0) << ", not "
          << expected;
    }
  }
}

// Signed out while the timeline or the volume slider is being dragged: the
// window goes behind the gate and the drag ends with it, as a lost capture
// ends it. The mouse is free, and the moves and the release that follow
// neither seek the page nor set its volume.
struct GateDrag {
  const char* name;
  bool volume;
};

class CoordinatorMediaCardGateTest : public CoordinatorMediaCardTest,
                                     public ::testing::WithParamInterface<GateDrag> {};

TEST_P(CoordinatorMediaCardGateTest, ASignOutDuringADragEndsItWithNothingSent) {
  const bool volume = GetParam().volume;
  std::optional<MediaSession> before = Session();
  ASSERT_TRUE(before);
  const std::string token = before->token;
  // Paused, the page stays where it is unless something moves it.
  ASSERT_TRUE(engine_->MediaSessionAction(song_, 1, token.c_str(), 0));
  ASSERT_TRUE(PumpUntil([&] {
    before = Session();
    return before && !before->playing && card_->shown() && !card_->shown()->playing;
  })) << "the page did not pause";
  if (volume) {
    const RECT button = CardLayout().volume;
    ASSERT_FALSE(IsRectEmpty(&button));
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(button, 0.5) + L" click 1"));
    ASSERT_TRUE(PumpUntil([&] {
      const RECT track = CardLayout().volumeTrack;
      return card_->volume_open() && !IsRectEmpty(&track);
    })) << "the slider did not open";
  }
  const RECT track = volume ? CardLayout().volumeTrack : CardLayout().timeline;
  ASSERT_FALSE(IsRectEmpty(&track));
  // Far from where the page stands: a seek there would show.
  const double position = before->currentTime;
  const double held = volume ? 0.3 : 0.5;
  const double released = volume ? 0.9 : (position < kSeconds / 2 ? 0.9 : 0.1);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(track, 0.5) + L" mousedown 1"));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(track, held)));
  ASSERT_EQ(card_->drag(), volume ? MediaCardDrag::kVolume : MediaCardDrag::kSeek);
  if (volume) {
    ASSERT_TRUE(PumpUntil([&] {
      std::optional<MediaSession> s = Session();
      return s && std::abs(s->volume - held) < 0.08;
    })) << "the drag did not set the volume";
  }
  ASSERT_EQ(GetCapture(), hwnd_);

  coordinator_->SignOut();
  ASSERT_EQ(coordinator_->access_mode(), 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(hwnd_); })) << "the window stayed out";
  EXPECT_EQ(card_->drag(), MediaCardDrag::kNone) << "the drag went on behind the gate";
  EXPECT_NE(GetCapture(), hwnd_) << "the hidden window holds the mouse";

  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(track, released)));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(card_->drag(), MediaCardDrag::kNone);
  // Muted by the engine itself, behind anything the card sent: once the page
  // reports it, it has reported what came before too.
  engine_->SetMediaMuted(song_, true, token.c_str());
  std::optional<MediaSession> after;
  ASSERT_TRUE(PumpUntil([&] {
    after = Session();
    return after && after->muted;
  })) << "the page did not mute";
  if (volume) {
    EXPECT_NEAR(after->volume, held, 0.08) << "the page's volume was set behind the gate";
  } else {
    EXPECT_NEAR(after->currentTime, position, 1.0) << "the page was sought behind the gate";
  }
}

constexpr GateDrag kGateDrags[] = {{"timeline", false}, {"volume", true}};

INSTANTIATE_TEST_SUITE_P(Controls, CoordinatorMediaCardGateTest, ::testing::ValuesIn(kGateDrags),
                         [](const ::testing::TestParamInfo<GateDrag>& info) {
                           return std::string(info.param.name);
                         });

// In the automatic mode the card grows while the pointer rests on it and
// shrinks once the pointer has left the window.
class CoordinatorDynamicMediaCardTest : public CoordinatorMediaCardTest {
 protected:
  const char* Mode() const override { return "dynamic"; }
  int TargetHeight() const override { return IxoMediaCard::kCompactDip; }
};

TEST_F(CoordinatorDynamicMediaCardTest, TheCardGrowsUnderThePointerAndShrinksWhenItLeaves) {
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(place.name);
    if (place.panel) ShowCardInFloatingPanel();
    if (HasFatalFailure()) return;
    ASSERT_FALSE(card_->expanded());
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(CardLayout().card, 0.5)));
    EXPECT_TRUE(PumpUntil([&] { return card_->expanded(); })) << "the card did not grow";
    if (!place.panel) Screenshot(L"media-card-hover.png");
    // Out of the window altogether.
    RECT window{};
    GetWindowRect(hwnd_, &window);
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(window.right + 60) + L" " +
                                     std::to_wstring(window.bottom + 40)));
    EXPECT_TRUE(PumpUntil([&] { return !card_->expanded(); })) << "the card stayed large";
  }
}

TEST_F(CoordinatorDynamicMediaCardTest, TheCompactCardShowsItsControlsBeforeAnyHover) {
  ASSERT_FALSE(card_->expanded());
  // Each control of the card's row carries its glyph on the screen.
  const MediaCardLayout l = CardLayout();
  const struct {
    RECT rect;
    const char* name;
  } controls[] = {{l.previous, "previous"}, {l.playPause, "pause"}, {l.next, "next"},
                  {l.volume, "volume"}};
  RECT card = l.card;
  MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&card), 2);
  for (const auto& control : controls) {
    SCOPED_TRACE(control.name);
    ASSERT_FALSE(IsRectEmpty(&control.rect));
    RECT r = control.rect;
    MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&r), 2);
    // The card's own fill, inside its edge beside the row's first control.
    const POINT fill{card.left + 4, (card.top + card.bottom) / 2};
    int ink = 0;
    EXPECT_TRUE(PumpUntil([&] {
      ink = ixo_test::InkPixels(r, fill, 150);
      return ink >= 12;
    })) << ink << " pixels of glyph on the card";
  }
  Screenshot(L"media-card-compact.png");
}

// Media the engine lists outside any tab (a tab id of 0 or below) in a
// window of the shell takes its card like any other, but its controls send
// the engine nothing: a click on play or pause, on the volume button, or a
// drag along the timeline reaches no engine call.
class CoordinatorMediaCardOutsideTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(built_.started());
    coordinator_->set_access_mode_for_testing(2);
    coordinator_->preferences().SetSidebarMediaPlayer(true, "alwaysExpanded");
    window_ = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "Page",
                                            "https://page.example/");
    ASSERT_GT(window_, 0);
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          shell_ = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window_));
          return shell_ && shell_->window_handle();
        },
        "the window's shell window"));
    card_ = dynamic_cast<IxoMediaCard*>(shell_->media_card());
    ASSERT_NE(card_, nullptr) << "the window's card is the real one";
    hwnd_ = shell_->window_handle();
    SetWindowPos(hwnd_, HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
  }

  MediaCardLayout CardLayout() {
    IxoShellLayout layout;
    shell_->ComputeLayout(&layout, true);
    return card_->Layout(layout.miniPlayer);
  }

  std::wstring At(const RECT& r, double fraction) {
    POINT p{r.left + static_cast<int>((r.right - r.left) * fraction), (r.top + r.bottom) / 2};
    ClientToScreen(hwnd_, &p);
    return std::to_wstring(p.x) + L" " + std::to_wstring(p.y);
  }

  // The engine's answers to `op` refused since event `from`: the stand-in
  // refuses every media call for a page it does not have.
  int CallsSince(size_t from, const std::string& op) const {
    int calls = 0;
    const std::vector<std::string>& events = engine_->events();
    for (size_t i = from; i < events.size(); ++i) {
      if (events[i].find("\"op\":\"" + op + "\"") != std::string::npos) ++calls;
    }
    return calls;
  }

  BuiltInCoordinator built_;
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_engine::IxoStandInFramework* engine_ = &built_.engine();
  WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
  IxoMediaCard* card_ = nullptr;
  HWND hwnd_ = nullptr;
};

TEST_F(CoordinatorMediaCardOutsideTabTest, ItsControlsSendTheEngineNothing) {
  for (int tab : {0, -1}) {
    SCOPED_TRACE(tab);
    const std::string id = std::to_string(tab);
    engine_->SetExtraMediaSessionForTesting(
        R"({"windowId":)" + std::to_string(window_) + R"(,"tabId":)" + id +
        R"(,"token":"outside)" + id + R"(","sourceToken":"outside-source)" + id +
        R"(","title":"Outside","artist":"Engine","playing":true,"canPlay":true,)"
        R"("canPause":true,"canSetMute":true,"canSetVolume":true,"volume":0.5,)"
        R"("currentTime":5,"duration":60,"canSeek":true})");
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] {
          return card_->shown() && card_->shown()->tabId == tab &&
                 card_->target_height() == IxoMediaCard::kExpandedDip &&
                 !card_->timer_running(IxoMediaCard::Timer::kHeight);
        },
        "the card to show the media"));
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
    const MediaCardLayout l = CardLayout();
    const struct {
      const char* name;
      RECT rect;
      MediaCardPart part;
      bool drag;
      const char* op;
    } controls[] = {
        {"play or pause", l.playPause, MediaCardPart::kPlayPause, false, "MediaSessionAction"},
        {"volume", l.volume, MediaCardPart::kVolume, false, "RequestMediaVolume"},
        {"timeline", l.timeline, MediaCardPart::kTimeline, true, "MediaSessionAction"},
    };
    for (const auto& control : controls) {
      SCOPED_TRACE(control.name);
      ASSERT_FALSE(IsRectEmpty(&control.rect));
      ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(control.rect, 0.5)));
      ASSERT_TRUE(ixo_test::WaitForState([&] { return card_->hot_part() == control.part; },
                                         "the pointer over the control"));
      const size_t from = engine_->events().size();
      if (control.drag) {
        ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousedown 1"));
        ASSERT_EQ(card_->drag(), MediaCardDrag::kSeek);
        ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(control.rect, 0.8)));
        ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
        ASSERT_EQ(card_->drag(), MediaCardDrag::kNone);
      } else {
        ASSERT_TRUE(ixo_test::SendInputAndWait(L"click 1"));
      }
      ASSERT_TRUE(ixo_test::WaitForPostedMessages());
      EXPECT_EQ(CallsSince(from, control.op), 0) << "the engine was sent " << control.op;
      EXPECT_TRUE(card_->shown() && card_->shown()->tabId == tab);
    }
  }
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  RECT area{};
  GetWindowRect(hwnd_, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\media-card-outside-tab.png"));
}

}  // namespace
}  // namespace ixo_client
