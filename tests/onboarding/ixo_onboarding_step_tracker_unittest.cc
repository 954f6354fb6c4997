// The first run's step timing and its telemetry events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ixo_json_writer.h"
#include "ixo_onboarding_step_tracker.h"

namespace ixo_client {
namespace {

struct Recorded {
  std::string name;
  std::string properties;
};

class StepTrackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tracker_.set_sink([this](const OnboardingEvent& event) {
      std::string json;
      WriteJson(OnboardingEventProperties(event), &json);
      events_.push_back({event.name, json});
    });
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Recorded& e : events_) names.push_back(e.name);
    return names;
  }
  OnboardingStepTracker tracker_;
  std::vector<Recorded> events_;
};

TEST_F(StepTrackerTest, ViewingAndCompletingStepsReportsTheirNamesIndicesAndDurations) {
  tracker_.StepViewed(kStepLogin, 100.0);
  tracker_.StepViewed(kStepLogin, 101.0);  // the same step again: nothing
  tracker_.StepCompleted(103.5);
  tracker_.StepCompleted(104.0);  // nothing runs: nothing
  tracker_.StepViewed(kStepGuestPrivacy, 104.0);
  ASSERT_EQ(events_.size(), 3u);
  EXPECT_EQ(events_[0].name, "oobe_step_viewed");
  EXPECT_EQ(events_[0].properties, R"({"is_guest":false,"step":"login","step_index":1})");
  EXPECT_EQ(events_[1].name, "oobe_step_completed");
  EXPECT_EQ(events_[1].properties,
            R"({"duration_seconds":3.5,"is_guest":false,"step":"login","step_index":1})");
  EXPECT_EQ(events_[2].properties,
            R"({"is_guest":true,"step":"guest_privacy","step_index":2})");
}

TEST_F(StepTrackerTest, LeavingAStepUncompletedCountsItsTimeButSendsNoCompletion) {
  tracker_.StepViewed(kStepSetName, 10.0);
  tracker_.StepViewed(kStepSetTheme, 14.0);
  tracker_.StepViewed(kStepLayoutSelection, 15.0);
  tracker_.Finished(false, std::nullopt, 17.0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"oobe_step_viewed", "oobe_step_viewed",
                                               "oobe_step_viewed", "oobe_step_completed",
                                               "oobe_finished"}));
  // 4 + 1 + 2 seconds; the last viewed step "layout_selection" counts 4 steps.
  EXPECT_EQ(events_.back().properties,
            R"({"is_guest":false,"steps_completed":4,"total_duration_seconds":7.0})");
  tracker_.StepViewed(kStepNextStep, 18.0);
  tracker_.Interrupted(false, 19.0);
  EXPECT_EQ(events_.size(), 5u) << "nothing is reported after the first run finished";
}

TEST_F(StepTrackerTest, InterruptionNamesTheLastStepAndTheReasonOnce) {
  tracker_.Interrupted(false, 1.0);
  EXPECT_TRUE(events_.empty()) << "no step was viewed";
  tracker_.StepViewed(kStepSetName, 2.0);
  tracker_.Interrupted(true, 1.0);  // a clock that went back counts 0
  tracker_.Interrupted(false, 9.0);
  ASSERT_EQ(Names(), (std::vector<std::string>{"oobe_step_viewed", "oobe_interrupted"}));
  EXPECT_EQ(events_[1].properties,
            R"({"is_guest":false,"last_step":"set_name","reason":"app_terminated",)"
            R"("step_index":2,"total_duration_seconds":0.0})");
}

TEST_F(StepTrackerTest, FinishingCountsStepsFromTheLastViewedStepUnlessGivenACount) {
  const struct {
    int step;
    int expected;
  } cases[] = {{kStepLogin, 1},           {kStepSetName, 2}, {kStepSetTheme, 3},
               {kStepLayoutSelection, 4}, {kStepPasswordManager, 5}, {kStepNextStep, 6},
               {kStepGuestPrivacy, 2},    {-1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    OnboardingStepTracker tracker;
    int steps = -1;
    tracker.set_sink([&steps](const OnboardingEvent& e) {
      if (std::string(e.name) == "oobe_finished") steps = e.stepsCompleted;
    });
    if (c.step >= 0) tracker.StepViewed(c.step, 1.0);
    tracker.Finished(false, std::nullopt, 2.0);
    EXPECT_EQ(steps, c.expected);
    EXPECT_TRUE(tracker.finished());
  }
  tracker_.StepViewed(kStepGuestPrivacy, 1.0);
  tracker_.Finished(true, 2, 3.0);
  EXPECT_EQ(events_.back().properties,
            R"({"is_guest":true,"steps_completed":2,"total_duration_seconds":2.0})");
}

}  // namespace
}  // namespace ixo_client
