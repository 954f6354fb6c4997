#include <gtest/gtest.h>

#include "ixo_width_drag.h"

namespace ixo_client {
namespace {

using Action = SidebarDragStep::Action;

TEST(WidthDragTest, SidebarWidthClampsAndHidesAt96And144Dpi) {
  const struct { int x; int grab; int dpi; int current; bool hidden; Action action; int width; } cases[] = {
      {100, 0, 96, 240, false, Action::kApply, 193},
      {600, 0, 96, 240, false, Action::kApply, 500},
      {500, 0, 96, 240, false, Action::kApply, 500},
      {193, 0, 96, 240, false, Action::kApply, 193},
      {240, 0, 96, 240, false, Action::kNone, 0},
      {95, 0, 96, 240, false, Action::kHide, 260},
      {96, 0, 96, 240, false, Action::kApply, 193},
      {95, 0, 96, 240, true, Action::kNone, 0},
      {300, 0, 96, 240, true, Action::kDock, 300},
      {290, 10, 96, 240, false, Action::kApply, 300},
      {150, 0, 144, 240, false, Action::kApply, 193},   // 100 DIP
      {900, 0, 144, 240, false, Action::kApply, 500},   // 600 DIP
      {450, 0, 144, 240, false, Action::kApply, 300},
      {143, 0, 144, 240, false, Action::kHide, 260},    // 95 DIP
      {144, 0, 144, 240, false, Action::kApply, 193},   // 96 DIP
  };
  for (const auto& c : cases) {
    const SidebarDragStep step = MoveSidebarDrag(c.x, c.grab, c.dpi, c.current, 260, c.hidden);
    EXPECT_EQ(step.action, c.action) << c.x << " at " << c.dpi;
    if (c.action != Action::kNone) {
      EXPECT_EQ(step.width, c.width) << c.x << " at " << c.dpi;
    }
  }
}

TEST(WidthDragTest, SidecarWidthFollowsThePointer) {
  EXPECT_EQ(SidecarDragWidth(600, 1000, 1030, 144), 380);
  EXPECT_EQ(SidecarDragWidth(400, 1000, 1000, 96), 400);
  EXPECT_EQ(SidecarDragWidth(400, 1000, 800, 96), 600);
  EXPECT_EQ(SidecarDragWidth(400, 1000, 500, 96), 600);
  EXPECT_EQ(SidecarDragWidth(400, 1000, 1200, 96), 300);
  EXPECT_EQ(SidecarDragWidth(400, 1000, 1010, 96), 390);
}

}  // namespace
}  // namespace ixo_client
