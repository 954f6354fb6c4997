#include <gtest/gtest.h>

#include <string>

#include "common/ixo_stand_in_address_field.h"
#include "ixo_engine_window_cache.h"
#include "ixo_i18n.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_fixture.h"
#include "ixo_test_sidebar_model_host.h"
#include "shell_hosts/ixo_test_sidebar_view.h"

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

// A shell presenting Space "space-a" over window a_, with "space-b" over b_
// in the background, on the window cache the coordinator keeps.
class ShellWindowRecencyTest : public ShellWindowTest {
 protected:
  void MakeTwoSpaceShell() {
    a_ = OpenEngineWindow();
    b_ = OpenEngineWindow();
    ASSERT_TRUE(cache_.Refresh(engine_.get(), a_));
    ASSERT_TRUE(cache_.Refresh(engine_.get(), b_));
    // The sidebar lists the tabs, as in the product: its active tab is stamped.
    MakeShell(a_, "space-a", [this](ShellWindowParams* p) {
      p->cache = &cache_;
      p->sidebar_model = &sidebar_;
    });
    shell_->AttachSpaceBrowserInBackground("space-b", b_, TopOf(b_));
    shell_->SyncChildWindows();
  }
  EngineWindowCache cache_;
  TestSidebarModelHost sidebar_;
  WindowId a_ = 0, b_ = 0;
};

// Model changes that come before the refresh has run are taken up by one
// refresh; a change after it posts the next.
TEST_F(ShellWindowTest, ModelChangesBeforeTheRefreshRunsPostOneRefresh) {
  MakeShell(OpenEngineWindow(), "space-a");
  HWND hwnd = shell_->window_handle();
  Pump();
  const auto take_refreshes = [&] {
    int posted = 0;
    MSG msg{};
    while (PeekMessageW(&msg, hwnd, kMsgModelRefresh, kMsgModelRefresh, PM_REMOVE)) {
      ++posted;
      DispatchMessageW(&msg);
    }
    return posted;
  };
  EXPECT_EQ(take_refreshes(), 0);
  shell_->InvalidateModel();
  shell_->InvalidateModel();
  shell_->InvalidateModel();
  EXPECT_EQ(take_refreshes(), 1);
  shell_->InvalidateModel();
  EXPECT_EQ(take_refreshes(), 1) << "the refresh that ran lets the next change post again";
}

TEST_F(ShellWindowRecencyTest, TheRefreshPassStampsTheActiveTabOnceAndTheSwitchTheTabLeft) {
  MakeTwoSpaceShell();
  const int tab_a = static_cast<int>(cache_.ActiveTab(a_)->tab_id);
  const int tab_b = static_cast<int>(cache_.ActiveTab(b_)->tab_id);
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

// A reader standing for a tab is the engine's active tab while the sidebar
// shows the tab it reads as active: that tab stays the most recent when a new
// tab arrives, and counts as the one left when the window switches Space.
TEST_F(ShellWindowRecencyTest, TheTabAReaderStandsForIsTheRecentOne) {
  MakeTwoSpaceShell();
  ixo_framework::WindowSnapshot snapshot = *cache_.Find(a_);
  ASSERT_FALSE(snapshot.tabs.empty());
  ixo_framework::WindowSnapshotTab& page = snapshot.tabs[0];
  const int pageTab = static_cast<int>(page.tab_id);
  ASSERT_TRUE(page.active);
  page.active = false;
  ixo_framework::WindowSnapshotTab reader = page;
  reader.tab_id = pageTab + 1000;
  reader.index = static_cast<int32_t>(snapshot.tabs.size());
  reader.active = true;
  reader.reader_surface = true;
  reader.owner_tab = pageTab;
  ixo_framework::WindowSnapshotTab arrived = page;
  arrived.tab_id = pageTab + 2000;
  arrived.index = reader.index + 1;
  snapshot.tabs.push_back(reader);
  snapshot.tabs.push_back(arrived);
  cache_.Update(snapshot);
  shell_->SyncChildWindows();
  ASSERT_EQ(shell_->hosts()->sidebar_view()->ActiveTabId(), pageTab);
  EXPECT_NE(shell_->TabLastActiveTick(pageTab + 2000), 0u) << "the new tab is stamped";
  EXPECT_GT(shell_->TabLastActiveTick(pageTab), shell_->TabLastActiveTick(pageTab + 2000));

  const uint64_t before = shell_->TabLastActiveTick(pageTab);
  shell_->SwitchSpace("space-b");
  EXPECT_GT(shell_->TabLastActiveTick(pageTab), before) << "the tab left behind";
}

// The active tab of `window` in the cache given a title and address.
void SetActiveTab(EngineWindowCache* cache, WindowId window, const std::string& title,
                  const std::string& url) {
  ixo_framework::WindowSnapshot snapshot = *cache->Find(window);
  for (ixo_framework::WindowSnapshotTab& tab : snapshot.tabs) {
    if (!tab.active) continue;
    tab.title = title;
    tab.url = url;
  }
  cache->Update(snapshot);
}

std::wstring TextOf(HWND hwnd) {
  wchar_t text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  return text;
}

TEST_F(ShellWindowTest, TheWindowTitleFollowsTheActiveTabOfThePresentedSpace) {
  EngineWindowCache cache;
  const WindowId a = OpenEngineWindow();
  const WindowId b = OpenEngineWindow();
  ASSERT_TRUE(cache.Refresh(engine_.get(), a));
  ASSERT_TRUE(cache.Refresh(engine_.get(), b));
  SetActiveTab(&cache, a, "Alpha \xC3\xA9t\xC3\xA9", "https://alpha.test/");
  SetActiveTab(&cache, b, "", "https://beta.test/page");
  MakeShell(a, "space-a", [&cache](ShellWindowParams* p) { p->cache = &cache; });
  shell_->AttachSpaceBrowserInBackground("space-b", b, TopOf(b));
  HWND hwnd = shell_->window_handle();
  shell_->SyncChildWindows();
  EXPECT_EQ(TextOf(hwnd), L"Alpha \u00e9t\u00e9");
  EXPECT_EQ(shell_->window_title(), L"Alpha \u00e9t\u00e9");

  // Another Space: its page names the window; without a title, its short
  // address.
  shell_->SwitchSpace("space-b");
  shell_->SyncChildWindows();
  EXPECT_EQ(TextOf(hwnd), L"beta.test/page");
  // The browser's own pages by their names, whatever their titles say.
  SetActiveTab(&cache, b, "chrome://bookmarks", "chrome://bookmarks/?id=2");
  shell_->SyncChildWindows();
  EXPECT_EQ(TextOf(hwnd), L"Bookmarks");
  SetActiveTab(&cache, b, "Recent pages", "chrome://history/");
  shell_->SyncChildWindows();
  EXPECT_EQ(TextOf(hwnd), I18nString("history.tab.title"));
  SetActiveTab(&cache, b, "", "chrome://settings/");
  shell_->SyncChildWindows();
  EXPECT_EQ(TextOf(hwnd), L"ixo://settings");

  // A busy page or a new-tab page falls back to the catalogue's name; the
  // mark and its end rename the window at once.
  shell_->OnBusyChanged(b, 1);
  EXPECT_EQ(TextOf(hwnd), L"Ixo");
  shell_->SyncChildWindows();
  EXPECT_EQ(TextOf(hwnd), L"Ixo");
  shell_->OnBusyChanged(b, 0);
  EXPECT_EQ(TextOf(hwnd), L"ixo://settings");
  SetActiveTab(&cache, b, "New Tab", "ixo://newtab");
  shell_->SyncChildWindows();
  EXPECT_EQ(TextOf(hwnd), L"Ixo");
  SetActiveTab(&cache, b, "Beta", "https://beta.test/");
  shell_->SyncChildWindows();
  EXPECT_EQ(TextOf(hwnd), L"Beta");
}

TEST_F(ShellWindowTest, AnIncognitoWindowWithoutAPageTitleIsNamedByTheCatalogue) {
  const WindowId a = OpenEngineWindow();
  MakeShell(a, "space.incognito.1", [](ShellWindowParams* p) { p->incognito = true; });
  shell_->SyncChildWindows();
  EXPECT_EQ(TextOf(shell_->window_handle()), L"New Incognito Tab");
}

TEST_F(ShellWindowTest, TheRefreshPassKeepsTheAddressFieldInLine) {
  const WindowId a = OpenEngineWindow();
  MakeShell(a, "space-a");
  auto field = std::make_unique<IxoStandInAddressField>();
  IxoStandInAddressField* seen = field.get();
  shell_->SetAddressField(std::move(field));
  shell_->SyncChildWindows();
  shell_->SyncChildWindows();
  EXPECT_EQ(seen->syncs(), 2);
}

}  // namespace
}  // namespace ixo_client
