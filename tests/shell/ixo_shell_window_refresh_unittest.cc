#include <gtest/gtest.h>

#include <string>

#include "ixo_engine_window_cache.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_fixture.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

TEST_F(ShellWindowTest, TheRecentTabMapStampsTabsAndKeepsOnlyTheNewestHalfWhenFull) {
  const WindowId a = OpenEngineWindow();
  MakeShell(a, "space-a");
  shell_->NoteTabActivated(0);
  shell_->NoteTabActivated(-5);
  EXPECT_EQ(shell_->recent_tab_count(), 0u);
  // 4,097 distinct tabs: the last one prunes every stamp 2,048 behind it.
  for (int tab = 1; tab <= 4096; ++tab) shell_->NoteTabActivated(tab);
  EXPECT_EQ(shell_->recent_tab_count(), 4096u);
  shell_->NoteTabActivated(4097);
  EXPECT_EQ(shell_->recent_tab_count(), 2049u);
  EXPECT_EQ(shell_->TabLastActiveTick(2048), 0u);
  EXPECT_EQ(shell_->TabLastActiveTick(2049), 2049u);
  EXPECT_EQ(shell_->TabLastActiveTick(4097), 4097u);
  // Active again: a newer stamp.
  shell_->NoteTabActivated(2049);
  EXPECT_EQ(shell_->TabLastActiveTick(2049), 4098u);
}

TEST_F(ShellWindowTest, TheRefreshPassStampsTheActiveTabOnceAndTheSwitchTheTabLeft) {
  EngineWindowCache cache;
  const WindowId a = OpenEngineWindow();
  const WindowId b = OpenEngineWindow();
  ASSERT_TRUE(cache.Refresh(engine_.get(), a));
  ASSERT_TRUE(cache.Refresh(engine_.get(), b));
  const int tab_a = static_cast<int>(cache.ActiveTab(a)->tab_id);
  const int tab_b = static_cast<int>(cache.ActiveTab(b)->tab_id);
  MakeShell(a, "space-a", [&cache](ShellWindowParams* p) { p->cache = &cache; });
  shell_->AttachSpaceBrowserInBackground("space-b", b, TopOf(b));
  shell_->SyncChildWindows();
  const uint64_t stamped = shell_->TabLastActiveTick(tab_a);
  EXPECT_NE(stamped, 0u);
  shell_->SyncChildWindows();
  shell_->InvalidateModel();
  Pump();
  EXPECT_EQ(shell_->TabLastActiveTick(tab_a), stamped);

  shell_->SwitchSpace("space-b");
  shell_->SyncChildWindows();
  EXPECT_GT(shell_->TabLastActiveTick(tab_b), shell_->TabLastActiveTick(tab_a));
  EXPECT_GT(shell_->TabLastActiveTick(tab_a), stamped);
}

}  // namespace
}  // namespace ixo_client
