// The agent activity tracker on a test clock: who is told about which tab,
// what the claim list becomes, and what the sweep forgets.
#include <gtest/gtest.h>

#include <vector>

#include "ixo_agent_activity_tracker.h"

namespace ixo_client {
namespace {

class IxoAgentActivityTrackerTest : public ::testing::Test {
 protected:
  IxoAgentActivityTrackerTest() : tracker_([this] { return now_; }) {
    tracker_.SetCallbacks([this](int32_t tab) { told_.push_back(tab); },
                          [this](const std::vector<int32_t>& tabs) { claims_.push_back(tabs); });
  }
  uint64_t now_ = 1'000;
  std::vector<int32_t> told_;
  std::vector<std::vector<int32_t>> claims_;
  AgentActivityTracker tracker_;
};

TEST_F(IxoAgentActivityTrackerTest, AnActivityMovedToAnotherTabTellsTheOldTabThenTheNew) {
  tracker_.NoteActivity(5, nullptr, 1);
  tracker_.NoteActivity(5, nullptr, 1);
  EXPECT_EQ(told_, (std::vector<int32_t>{5}));
  tracker_.NoteActivity(6, nullptr, 1);
  EXPECT_EQ(told_, (std::vector<int32_t>{5, 5, 6}));
  EXPECT_FALSE(tracker_.IsActive(5));
  EXPECT_TRUE(tracker_.IsActive(6));
  tracker_.NoteActivity(0, nullptr, 2);
  EXPECT_FALSE(tracker_.IsActive(0));
  tracker_.EndActivity(1);
  EXPECT_FALSE(tracker_.IsActive(6));
  EXPECT_EQ(told_.back(), 6);
  tracker_.EndActivity(99);
  EXPECT_EQ(told_.size(), 4u);
}

TEST_F(IxoAgentActivityTrackerTest, TouchingFromAnotherTabDoesNotKeepTheActivityAlive) {
  tracker_.NoteActivity(5, nullptr, 1);
  now_ += 20'000;
  tracker_.TouchActivity(6, nullptr, 1);
  now_ += 10'001;
  tracker_.Sweep();
  EXPECT_FALSE(tracker_.IsActive(5));
  // A touch from the entry's own tab does.
  tracker_.NoteActivity(5, nullptr, 2);
  now_ += 20'000;
  tracker_.TouchActivity(5, nullptr, 2);
  now_ += 20'000;
  tracker_.Sweep();
  EXPECT_TRUE(tracker_.IsActive(5));
}

TEST_F(IxoAgentActivityTrackerTest, AClaimKeepsQuietActivityUntilReleased) {
  tracker_.NoteActivity(5, nullptr, 1);
  tracker_.NoteActivity(5, nullptr, 3);
  tracker_.Claim(5);
  EXPECT_EQ(claims_.back(), (std::vector<int32_t>{5}));
  now_ += 60'000;
  tracker_.Sweep();
  EXPECT_TRUE(tracker_.IsActive(5));
  tracker_.EndActivity(3);
  EXPECT_TRUE(tracker_.IsActive(5)) << "another entry still names the tab";
  tracker_.Release(5);
  EXPECT_TRUE(claims_.back().empty());
  tracker_.Sweep();
  EXPECT_FALSE(tracker_.IsActive(5));
  const size_t published = claims_.size();
  const size_t told = told_.size();
  tracker_.Release(5);
  EXPECT_EQ(claims_.size(), published);
  EXPECT_EQ(told_.size(), told);
}

TEST_F(IxoAgentActivityTrackerTest, ClaimsAgeOutFromTheirFirstClaimAndPublishOnceAscending) {
  tracker_.Claim(9);
  tracker_.Claim(4);
  EXPECT_EQ(claims_.back(), (std::vector<int32_t>{4, 9}));
  now_ += 1'000'000;
  tracker_.Claim(9);  // no renewal
  now_ += 800'001;
  const size_t published = claims_.size();
  told_.clear();
  tracker_.Sweep();
  EXPECT_EQ(claims_.size(), published + 1);
  EXPECT_TRUE(claims_.back().empty());
  EXPECT_EQ(told_, (std::vector<int32_t>{4, 9}));
  tracker_.Claim(0);
  EXPECT_FALSE(tracker_.IsClaimed(0));
}

}  // namespace
}  // namespace ixo_client
