/*
 * Tests the media card from the engine's JSON up to the commands it sends back. Parsing is checked
 * on its own first; the other tests script the engine and host, call Refresh and look at the
 * session shown, the height, the timers and the recorded calls. The card reads its time from a
 * variable of the fixture and timers are fired by hand, so delays and animations take no real
 * time.
 */
#include "ixo_media_card.h"

#include <gtest/gtest.h>

#include "ixo_media_card_fakes.h"

namespace ixo_client {
namespace {

// Only the entries for tabs 1 and 8 survive. The others fall out for a tab id written as 3.0, an
// empty token, a window id outside the 64-bit range, a missing window id, or not being an object.
// A fractional window id is cut, 12.9 becoming 12.
TEST(MediaSessionParseTest, RequiredKeysAndValueRulesAreApplied) {
  const std::string text = R"([
    {"windowId":12.9,"tabId":1,"token":"a","sourceToken":"s","volume":1.5,"canSetVolume":true,
     "duration":0,"currentTime":-4,"canSeek":true,"playing":"yes","playbackRate":2},
    {"windowId":12,"tabId":3.0,"token":"b","sourceToken":"s"},
    {"windowId":12,"tabId":4,"token":"","sourceToken":"s"},
    {"windowId":1e300,"tabId":5,"token":"c","sourceToken":"s"},
    {"windowId":-9.3e18,"tabId":6,"token":"c","sourceToken":"s"},
    {"tabId":7,"token":"c","sourceToken":"s"},
    {"windowId":3,"tabId":8,"token":"d","sourceToken":"s","volume":-0.0,"canSetVolume":true,
     "duration":30,"currentTime":10,"canSeek":true,"canExitPictureInPicture":true,
     "title":"Caf\u00e9"},
    7
  ])";
  const auto sessions = ParseMediaSessions(text, 500);
  ASSERT_EQ(sessions.size(), 2u);
  const MediaSession& a = sessions[0];
  EXPECT_EQ(a.windowId, 12);
  // A volume of 1.5 is out of range and counts as absent, which also takes away the right to set
  // it.
  EXPECT_FALSE(a.hasVolume);
  EXPECT_FALSE(a.canSetVolume);
  EXPECT_FALSE(a.hasDuration);
  EXPECT_TRUE(a.hasCurrentTime);
  // A negative position is raised to 0, while a duration of 0 counts as unknown and so rules out
  // seeking.
  EXPECT_DOUBLE_EQ(a.currentTime, 0.0);
  EXPECT_FALSE(a.canSeek);
  // Only a JSON boolean counts; the string "yes" does not make the session playing.
  EXPECT_FALSE(a.playing);
  EXPECT_EQ(a.receivedAt, 500u);
  const MediaSession& b = sessions[1];
  EXPECT_EQ(b.tabId, 8);
  // The -0.0 in the text is a valid volume of zero and is not taken for a negative one.
  EXPECT_TRUE(b.hasVolume);
  EXPECT_TRUE(b.canSetVolume);
  EXPECT_TRUE(b.canSeek);
  // The permission alone is not enough: the entry has it set, and it still comes out false.
  EXPECT_FALSE(b.canExitPictureInPicture);
  EXPECT_EQ(b.title, L"Caf\u00e9");
  EXPECT_TRUE(ParseMediaSessions("{}", 0).empty());
  EXPECT_TRUE(ParseMediaSessions("not json", 0).empty());
}

TEST(MediaSessionParseTest, EstimatedPositionRunsWithPlaybackAndStopsAtTheEnd) {
  auto sessions = ParseMediaSessions(
      "[" + SessionJson(1, "s", true, R"(,"currentTime":10,"duration":12,"playbackRate":0.5)") +
          "]",
      1000);
  ASSERT_EQ(sessions.size(), 1u);
  // Received at 1000, so 2 s have passed by 3000; at rate 0.5 that adds 1 to the position 10. By
  // 99000 it would be 59, which is cut to the duration of 12.
  EXPECT_DOUBLE_EQ(*sessions[0].EstimatedPosition(3000), 11.0);
  EXPECT_DOUBLE_EQ(*sessions[0].EstimatedPosition(99000), 12.0);
  sessions[0].hasCurrentTime = false;
  EXPECT_FALSE(sessions[0].EstimatedPosition(3000).has_value());
}

class MediaCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.framework = &engine_;
    card_.SetPresentation(true, MediaPresentationMode::kAlwaysCompact);
  }
  // Replaces the engine's whole session list and refreshes the card, so an empty vector means that
  // all media has gone.
  void Sessions(const std::vector<std::string>& entries) {
    std::string json = "[";
    for (size_t i = 0; i < entries.size(); ++i) json += (i ? "," : "") + entries[i];
    engine_.json = json + "]";
    card_.Refresh();
  }
  // 0 stands for an empty card; the tests use tab ids from 1 up.
  int ShownTab() const { return card_.shown() ? card_.shown()->tabId : 0; }

  uint64_t now_ = 10000;
  MediaEngine engine_;
  MediaHost host_;
  // Declared last because it uses host_ and reads now_ through the lambda; a test moves the card's
  // clock by changing now_.
  IxoMediaCard card_{host_, [this] { return now_; }};
};

TEST_F(MediaCardTest, ChoosesAPlayingSessionOfAHiddenTabMostRecentlyOnScreenFirst) {
  // Tab 1 is on screen and needs no card, which leaves 2 and 3 as candidates; neither was on
  // screen before, so the engine's order decides.
  host_.visible = {1};
  Sessions({SessionJson(1, "a", true), SessionJson(2, "b", true), SessionJson(3, "c", true)});
  EXPECT_EQ(ShownTab(), 2);
  EXPECT_EQ(card_.candidate_count(), 2);
  EXPECT_EQ(card_.ReservedHeightDip(), IxoMediaCard::kCompactDip);
  // The user moves to tab 3: the tab just left comes first.
  host_.visible = {3};
  card_.Refresh();
  EXPECT_EQ(ShownTab(), 1);
  EXPECT_EQ(card_.recent_tabs(), (std::vector<int32_t>{3, 1}));
  // Sessions of other shell windows never show.
  host_.windows = {99};
  card_.Refresh();
  EXPECT_EQ(ShownTab(), 0);
  EXPECT_EQ(card_.ReservedHeightDip(), 0);
}

TEST_F(MediaCardTest, PausedAndSilentSessionsShowOnlyWhileTheyAreAlreadyOnTheCard) {
  struct Case {
    std::string name;
    std::vector<std::string> first;
    std::vector<std::string> then;
    int expected;
  } cases[] = {
      {"paused other tab never takes the card", {}, {SessionJson(2, "b", false)}, 0},
      {"shown source stays when paused", {SessionJson(2, "b", true)},
       {SessionJson(2, "b", false)}, 2},
      {"muted other tab is not shown", {}, {SessionJson(2, "b", true, R"(,"muted":true)")}, 0},
      {"shown source stays when muted", {SessionJson(2, "b", true)},
       {SessionJson(2, "b", true, R"(,"volume":0)")}, 2},
      {"a new source of the shown tab is shown", {SessionJson(2, "b", true)},
       {SessionJson(2, "b2", true)}, 2},
  };
  for (const Case& c : cases) {
    // Turning the card off empties it, so no case inherits a shown source from the one before.
    card_.SetPresentation(false, MediaPresentationMode::kAlwaysCompact);
    card_.SetPresentation(true, MediaPresentationMode::kAlwaysCompact);
    Sessions(c.first);
    Sessions(c.then);
    EXPECT_EQ(ShownTab(), c.expected) << c.name;
  }
}

TEST_F(MediaCardTest, DismissHidesTheSourceUntilItChangesAndReenablingForgetsIt) {
  Sessions({SessionJson(2, "b", true)});
  card_.Activate(MediaCardPart::kDismiss, false);
  EXPECT_EQ(ShownTab(), 0);
  // The same source token stays hidden through a refresh; only the new token "b-next" brings the
  // tab back.
  card_.Refresh();
  EXPECT_EQ(ShownTab(), 0);
  Sessions({SessionJson(2, "b-next", true)});
  EXPECT_EQ(ShownTab(), 2);
  card_.Activate(MediaCardPart::kDismiss, false);
  host_.visible = {5};
  card_.Refresh();
  card_.SetPresentation(false, MediaPresentationMode::kAlwaysCompact);
  EXPECT_EQ(ShownTab(), 0);
  host_.visible = {};
  card_.SetPresentation(true, MediaPresentationMode::kAlwaysCompact);
  EXPECT_EQ(ShownTab(), 2);
  // Turning the card off and on forgets the dismissed source but keeps the list of recently
  // visible tabs.
  EXPECT_EQ(card_.recent_tabs(), (std::vector<int32_t>{5}));
}

TEST_F(MediaCardTest, SwipeCyclesThroughCandidatesAndTheChoiceSticks) {
  Sessions({SessionJson(1, "a", true), SessionJson(2, "b", true), SessionJson(3, "c", true)});
  ASSERT_EQ(ShownTab(), 1);
  // The candidates form a ring: one step back from the first, tab 1, lands on the last, tab 3, and
  // a step forward from there returns to tab 1.
  card_.CycleSource(-1);
  EXPECT_EQ(ShownTab(), 3);
  card_.Refresh();
  EXPECT_EQ(ShownTab(), 3);
  card_.CycleSource(+1);
  EXPECT_EQ(ShownTab(), 1);
  card_.CycleSource(+1);
  EXPECT_EQ(ShownTab(), 2);
}

TEST_F(MediaCardTest, CommandsReachTheEngineOnlyWhenAllowed) {
  using Action = std::tuple<TabId, int32_t, std::string, double>;
  const std::string caps =
      R"(,"canPause":true,"canPlay":true,"canNextTrack":true,"canEnterPictureInPicture":true)";
  Sessions({SessionJson(2, "b", true, caps)});
  card_.Activate(MediaCardPart::kPlayPause, false);
  card_.Activate(MediaCardPart::kPrevious, false);  // cannot go back
  card_.Activate(MediaCardPart::kPictureInPicture, false);
  EXPECT_EQ(engine_.actions, (std::vector<Action>{{2, 1, "t2", 0.0}, {2, 3, "t2", 0.0}}));

  // The engine refuses the command, so the card must not begin to wait for a new track.
  engine_.acceptActions = false;
  card_.Activate(MediaCardPart::kNext, false);
  EXPECT_FALSE(card_.track_change_pending());
  engine_.acceptActions = true;
  card_.Activate(MediaCardPart::kNext, false);
  EXPECT_TRUE(card_.track_change_pending());
  EXPECT_TRUE(card_.timer_running(IxoMediaCard::Timer::kTrackChange));
  // While the change is pending the controls are refused and the session,
  // gone for a moment, stays on the card.
  const size_t sent = engine_.actions.size();
  card_.Activate(MediaCardPart::kPlayPause, false);
  EXPECT_EQ(engine_.actions.size(), sent);
  Sessions({});
  EXPECT_EQ(ShownTab(), 2);
  // A new source token on the same tab is the sign that the track has changed, and it ends the
  // wait.
  Sessions({SessionJson(2, "b-next", true, caps)});
  EXPECT_FALSE(card_.track_change_pending());
  EXPECT_EQ(card_.shown()->sourceToken, "b-next");

  card_.Activate(MediaCardPart::kSourceTab, false);
  EXPECT_EQ(host_.opened, (std::vector<std::pair<int64_t, int>>{{12, 2}}));
  card_.set_seek_preview(42.5);
  card_.CommitSeek();
  EXPECT_EQ(engine_.actions.back(), (Action{2, 2, "t2", 42.5}));
  // -1 means that no seek is being previewed; the commit sends the value and then clears it.
  EXPECT_DOUBLE_EQ(card_.seek_preview(), -1);
}

TEST_F(MediaCardTest, VolumeButtonOpensThePanelOrTogglesMute) {
  Sessions({SessionJson(2, "b", true, R"(,"volume":0.5,"canSetVolume":true,"canSetMute":true)")});
  card_.Activate(MediaCardPart::kVolume, false);
  EXPECT_TRUE(card_.volume_open());
  EXPECT_EQ(card_.target_height(), IxoMediaCard::kCompactDip + IxoMediaCard::kVolumeDip);
  engine_.acceptVolume = false;
  card_.SetVolume(0.8);
  // A refused volume leaves the card at the old value. An accepted one shows at once, without a
  // refresh, while the engine's JSON still says 0.5.
  EXPECT_DOUBLE_EQ(card_.shown()->volume, 0.5);
  engine_.acceptVolume = true;
  card_.SetVolume(0.8);
  EXPECT_DOUBLE_EQ(card_.shown()->volume, 0.8);
  card_.Activate(MediaCardPart::kVolume, false);
  EXPECT_FALSE(card_.volume_open());
  // With Alt held, the button sends the opposite mute state and leaves the panel closed.
  card_.Activate(MediaCardPart::kVolume, /*alt_down=*/true);
  EXPECT_EQ(engine_.mutes, (std::vector<std::pair<TabId, bool>>{{2, true}}));
  EXPECT_FALSE(card_.volume_open());
  // The panel opens only if the engine accepts the volume request.
  engine_.acceptVolumeRequest = false;
  card_.Activate(MediaCardPart::kVolume, false);
  EXPECT_FALSE(card_.volume_open());
}

TEST_F(MediaCardTest, HeightJumpsInAndOutAndAnimatesBetweenShownHeights) {
  card_.SetPresentation(true, MediaPresentationMode::kDynamic);
  Sessions({SessionJson(2, "b", true)});
  EXPECT_EQ(card_.ReservedHeightDip(), IxoMediaCard::kCompactDip);
  // The first appearance goes straight from 0 to the compact height, with no animation running.
  EXPECT_FALSE(card_.timer_running(IxoMediaCard::Timer::kHeight));
  card_.ScheduleExpand(true);
  ASSERT_TRUE(card_.timer_running(IxoMediaCard::Timer::kHover));
  card_.FireTimerForTesting(IxoMediaCard::Timer::kHover);
  EXPECT_TRUE(card_.expanded());
  ASSERT_TRUE(card_.timer_running(IxoMediaCard::Timer::kHeight));
  // 50 of 200 ms have passed. With the compact height 48 and the expanded 134, the card stands at
  // 48 + 86 * 0.125 = 58.75.
  now_ += 50;  // f = 0.25: eased 0.125
  card_.FireTimerForTesting(IxoMediaCard::Timer::kHeight);
  EXPECT_DOUBLE_EQ(card_.height(), 48 + (134 - 48) * 0.125);
  now_ += 150;
  card_.FireTimerForTesting(IxoMediaCard::Timer::kHeight);
  EXPECT_EQ(card_.ReservedHeightDip(), IxoMediaCard::kExpandedDip);
  EXPECT_FALSE(card_.timer_running(IxoMediaCard::Timer::kHeight));
  // Losing the last session drops the height to 0 at once, the same jump as on the way in.
  Sessions({});
  EXPECT_EQ(card_.ReservedHeightDip(), 0);
}

TEST_F(MediaCardTest, ASpaceSwitchHoldsBackAVideoThatMayGoIntoPictureInPicture) {
  host_.visible = {2};
  Sessions({SessionJson(2, "b", true, R"(,"canEnterPictureInPicture":true)")});
  EXPECT_EQ(ShownTab(), 0);
  // Tab 2 leaves the screen together with a change of the presented window. Its video may enter
  // picture-in-picture, so the card waits for the grace timer before showing it.
  host_.visible = {7};
  host_.presented = 13;
  card_.Refresh();
  EXPECT_EQ(ShownTab(), 0);
  EXPECT_TRUE(card_.timer_running(IxoMediaCard::Timer::kGrace));
  now_ += 300;
  card_.FireTimerForTesting(IxoMediaCard::Timer::kGrace);
  EXPECT_EQ(ShownTab(), 2);
  EXPECT_FALSE(card_.timer_running(IxoMediaCard::Timer::kGrace));
}

TEST_F(MediaCardTest, WithoutFrameworkNothingIsShownOrSent) {
  // Refresh and Activate must both cope with a null framework; the engine behind the fixture
  // records no call.
  host_.framework = nullptr;
  card_.Refresh();
  EXPECT_EQ(ShownTab(), 0);
  card_.Activate(MediaCardPart::kPlayPause, false);
  EXPECT_TRUE(engine_.actions.empty());
}

}  // namespace
}  // namespace ixo_client
