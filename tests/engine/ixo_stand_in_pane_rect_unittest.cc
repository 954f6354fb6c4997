// The stand-in engine's pane rectangles: the page window cut along the
// split's axis by its ratio or fractions, in screen coordinates.
#include "ixo_stand_in_framework.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ixo_engine {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

// Each test starts with one hidden window of three tabs and no split. page_ holds that window's
// page area in screen coordinates, the measure for all pane edges.
class StandInPaneRectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IxoStandInFramework::Options options;
    options.show_windows = false;
    // No delegate is given: these tests read the engine's model and rectangles directly.
    fw_ = std::make_unique<IxoStandInFramework>(options, nullptr);
    ASSERT_TRUE(fw_->Start());
    window_ = fw_->OpenWindowForTesting(0, "Default", "One", "https://one.example/");
    ASSERT_NE(window_, 0);
    // The window opens with one tab, and two more make the three that the splits below draw on.
    for (int i = 0; i < 2; ++i) {
      std::string error;
      ASSERT_TRUE(fw_->RunControlCommand(
          "{\"cmd\":\"openTab\",\"window\":" + std::to_string(window_) + ",\"title\":\"t\"}", &error))
          << error;
    }
    const auto* w = fw_->FindWindow(window_);
    ASSERT_EQ(w->tabs.size(), 3u);
    for (const auto& t : w->tabs) tabs_.push_back(t.id);
    // Away from the screen origin, client and screen coordinates differ, so a pane reported in the
    // wrong ones would miss page_.
    SetWindowPos(w->top, nullptr, 50, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetClientRect(w->page, &page_);
    // A RECT is passed as its two corner points, hence the count of 2; the null target window
    // means the screen.
    MapWindowPoints(w->page, nullptr, reinterpret_cast<POINT*>(&page_), 2);
    ASSERT_GT(page_.right - page_.left, 100);
  }
  RECT Pane(TabId tab, bool* ok) {
    // The outputs start at -1, so the zeros expected after a refused call must have been written
    // by that call.
    int32_t l = -1, t = -1, r = -1, b = -1;
    *ok = fw_->GetTabPaneRect(window_, tab, &l, &t, &r, &b);
    return RECT{l, t, r, b};
  }
  std::string SplitId() { return fw_->FindWindow(window_)->splits.at(0).id; }

  std::unique_ptr<IxoStandInFramework> fw_;
  WindowId window_ = 0;
  std::vector<TabId> tabs_;
  RECT page_{};
};

TEST_F(StandInPaneRectTest, SideBySideFollowsTheRatioAndStackedSplitsTheHeight) {
  ASSERT_NE(fw_->CreateSplit(window_, tabs_[0], tabs_[1], "vertical"), nullptr);
  // The null layout leaves the split vertical and changes the ratio alone. A page 800 pixels wide
  // would give panes of 200 and 600.
  ASSERT_TRUE(fw_->UpdateSplit(window_, SplitId().c_str(), nullptr, 0.25));
  const int width = page_.right - page_.left;
  bool ok = false;
  const RECT a = Pane(tabs_[0], &ok);
  ASSERT_TRUE(ok);
  const RECT b = Pane(tabs_[1], &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(a.left, page_.left);
  EXPECT_EQ(a.top, page_.top);
  EXPECT_EQ(a.bottom, page_.bottom);
  // One pixel of slack covers rounding: a width of 801 gives 200 here, while the exact quarter is
  // 200.25. The shared edge below has no slack, so panes may neither overlap nor leave a gap.
  EXPECT_NEAR(a.right - a.left, width / 4, 1);
  EXPECT_EQ(b.left, a.right);
  EXPECT_EQ(b.right, page_.right);

  ASSERT_TRUE(fw_->UpdateSplit(window_, SplitId().c_str(), "horizontal", 0.5));
  const RECT top = Pane(tabs_[0], &ok);
  const RECT bottom = Pane(tabs_[1], &ok);
  EXPECT_EQ(top.left, page_.left);
  EXPECT_EQ(top.right, page_.right);
  EXPECT_EQ(top.bottom, bottom.top);
  EXPECT_EQ(bottom.bottom, page_.bottom);
  EXPECT_NEAR(top.bottom - top.top, bottom.bottom - bottom.top, 1);
}

TEST_F(StandInPaneRectTest, ThreePanesFollowTheirFractionsInPaneOrder) {
  ASSERT_NE(fw_->CreateSplit(window_, tabs_[0], tabs_[1], "vertical"), nullptr);
  ASSERT_TRUE(fw_->AddTabToSplit(window_, SplitId().c_str(), tabs_[2], 0));
  // The fractions go by pane order, not tab order. With tabs_[2] inserted at index 0 the order is
  // 2, 0, 1, so on a page 800 wide tabs_[2] gets 400 pixels and the others 200 each.
  const double fractions[] = {0.5, 0.25, 0.25};
  ASSERT_TRUE(fw_->SetSplitFractions(window_, SplitId().c_str(), fractions, 3));
  const int width = page_.right - page_.left;
  bool ok = false;
  const RECT first = Pane(tabs_[2], &ok);  // inserted at the front
  ASSERT_TRUE(ok);
  const RECT second = Pane(tabs_[0], &ok);
  const RECT third = Pane(tabs_[1], &ok);
  EXPECT_EQ(first.left, page_.left);
  EXPECT_NEAR(first.right - first.left, width / 2, 1);
  EXPECT_EQ(second.left, first.right);
  EXPECT_EQ(third.left, second.right);
  EXPECT_EQ(third.right, page_.right);
}

TEST_F(StandInPaneRectTest, TabsOutsideASplitAndUnknownWindowsHaveNoPane) {
  // Starts as true, so the false expected below can only come from the call.
  bool ok = true;
  RECT r = Pane(tabs_[0], &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.bottom, 0);
  ASSERT_NE(fw_->CreateSplit(window_, tabs_[0], tabs_[1], "vertical"), nullptr);
  // The window has a split now, but this tab is not in it, so it still has no pane.
  Pane(tabs_[2], &ok);
  EXPECT_FALSE(ok);
  int32_t l = 0, t = 0, rr = 0, b = 0;
  EXPECT_FALSE(fw_->GetTabPaneRect(window_ + 100, tabs_[0], &l, &t, &rr, &b));
  // Null outputs are allowed.
  EXPECT_TRUE(fw_->GetTabPaneRect(window_, tabs_[0], nullptr, nullptr, nullptr, nullptr));
}

}  // namespace
}  // namespace ixo_engine
