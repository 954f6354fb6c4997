// The pane chrome controller over a stand-in shell window: its check posts
// one sync message, the sync brings real new tab page windows into state.
#include "ixo_pane_chrome.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "ixo_menus_test_window.h"
#include "ixo_theme.h"

namespace ixo_client {
namespace {

// Stands in for both interfaces that the controller takes. The public fields are the inputs: a
// test changes them between calls, and the overrides read them afresh. The two counters record how
// often the controller called back.
class FakeShellAccess final : public IxoShellAccess, public IxoNewTabPageHost {
 public:
  // IxoShellAccess.
  HWND Hwnd() override { return hwnd; }
  IxoShellWindow* Shell() override { return nullptr; }
  bool IsIncognito() override { return false; }
  bool IsAgentWindow() override { return agent; }
  bool IsContentFullscreen() override { return false; }
  bool IsBusy() override { return busy; }
  bool NewTabOpensAddressField() override { return true; }
  bool IsSpaceSlidePending() override { return switchPending; }
  const std::string* SidebarUrl() override { return &url; }
  int SidebarActiveTabId() override { return activeTab; }
  std::vector<SplitPaneInfo> SplitPanes() override { return panes; }
  // Counts its calls, so a test can tell one restack from none or from several.
  int Restack() override { return ++restacks; }
  int FocusPresentedContents() override { return ++pageFocus; }
  bool HoldsParkedFocus() override { return GetFocus() == hwnd; }
  HWND PresentedWindow() override { return nullptr; }
  bool ActiveTabFieldFlag() override { return false; }
  // A tab missing from the map answers kNative, so a test that sets just a new tab address gets a
  // native page without filling in kinds. The kind crosses this interface as an int, hence the
  // cast.
  int SidebarExtensionState(int tab) override {
    auto it = kinds.find(tab);
    return static_cast<int>(it == kinds.end() ? NewTabKind::kNative : it->second);
  }
  // IxoNewTabPageHost.
  HWND ShellHwnd() override { return hwnd; }
  void ShellPalette(IxoPalette* out) override {
    MakePalette(out, FindTheme("pure"), /*appearance=*/1, /*saturation=*/10);
  }
  bool ShellIncognito() override { return false; }
  // Lies inside the 640 by 440 owner window. A page outside a split is expected to span this area,
  // from left 10 to right 610.
  RECT ShellContentBounds() override { return RECT{10, 10, 610, 410}; }
  int ShellContentCornerMask(const RECT&) override { return 0; }
  int ShellContentCornerRadius() override { return 8; }
  bool ShellHasPageMargin() override { return false; }
  void ActivatePaneTab(int) override {}
  void AttachAddressField(HWND) override {}
  void OnAddressFieldChanged(HWND) override {}

  HWND hwnd = nullptr;
  bool agent = false;
  bool busy = false;
  bool switchPending = false;
  std::string url;
  int activeTab = 1;
  std::vector<SplitPaneInfo> panes;
  std::map<int, NewTabKind> kinds;
  int restacks = 0;
  int pageFocus = 0;
};

// The shell handle is set in SetUp because chrome_ is constructed earlier, while shell_.hwnd is
// still null.
class IxoPaneChromeControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_.hwnd = owner_.hwnd();
    owner_.ShowInFront();
    PumpPending();
  }
  // Runs the check; true when it asked for a sync (the message is taken).
  bool RefreshAsksForSync() {
    // Refresh reports through a posted message rather than a return value, so the queue is read
    // back here. The filter takes just that one message, and the loop drains it so that a leftover
    // cannot answer the next call. The message is removed without being dispatched, which is why
    // tests call Sync themselves.
    chrome_.Refresh();
    MSG msg;
    bool posted = false;
    while (PeekMessageW(&msg, owner_.hwnd(), kMsgPaneChromeSync, kMsgPaneChromeSync, PM_REMOVE)) {
      posted = true;
    }
    return posted;
  }
  // Child bounds in the owner's client coordinates. The count of 2 maps the RECT as two points.
  RECT ChildRect(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, owner_.hwnd(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  MenusTestWindow owner_{640, 440};
  FakeShellAccess shell_;
  // Declared last so that it is destroyed first, while the shell it points to and the owner window
  // still exist. The same object is passed twice, once for each interface.
  PaneChrome chrome_{&shell_, &shell_};
};

TEST_F(IxoPaneChromeControllerTest, ANewTabAddressShowsPaneZeroAndLeavingItHidesIt) {
  // With an ordinary address and no page yet, shown state and wanted state already agree, so no
  // message is posted and slot 0 stays null.
  shell_.url = "https://example.com/";
  EXPECT_FALSE(RefreshAsksForSync());
  EXPECT_EQ(chrome_.pane_page(0), nullptr);

  shell_.url = "chrome://newtab/";
  ASSERT_TRUE(RefreshAsksForSync());
  chrome_.Sync();
  IxoNewTabPage* page = chrome_.pane_page(0);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(chrome_.IsNewTabPageOpen());
  EXPECT_TRUE(page->IsVisible());
  EXPECT_FALSE(page->chrome_hidden());
  EXPECT_EQ(chrome_.AddressFieldHwnd(), page->address_field());
  EXPECT_TRUE(chrome_.IsActiveFieldUsable());
  // The first Refresh and the sync that showed the page add up to exactly one restack.
  EXPECT_EQ(shell_.restacks, 1);
  const RECT bounds = ChildRect(page->Hwnd());
  EXPECT_EQ(bounds.left, 10);
  EXPECT_EQ(bounds.right, 610);
  // In step: nothing more to do.
  EXPECT_FALSE(RefreshAsksForSync());
  // PageWindowCovering is given screen coordinates, so the client rectangle is mapped back first.
  RECT screen = bounds;
  MapWindowPoints(owner_.hwnd(), nullptr, reinterpret_cast<POINT*>(&screen), 2);
  EXPECT_EQ(chrome_.PageWindowCovering(screen), page->Hwnd());

  shell_.url = "https://example.com/";
  ASSERT_TRUE(RefreshAsksForSync());
  chrome_.Sync();
  // The old pointer may still be used here because hiding keeps the page object; the last step
  // below finds the same pointer in the slot.
  EXPECT_FALSE(page->IsVisible());
  EXPECT_FALSE(chrome_.IsNewTabPageOpen());
  EXPECT_EQ(chrome_.AddressFieldHwnd(), nullptr);
  // Shown and hidden, never made twice.
  shell_.url = "ixo://newtab";
  // Sync is called without a Refresh before it: it works from the current shell state and does not
  // depend on a message having been taken.
  chrome_.Sync();
  EXPECT_EQ(chrome_.pane_page(0), page);
  EXPECT_TRUE(page->IsVisible());
}

TEST_F(IxoPaneChromeControllerTest, ASplitShowsOnlyItsNewTabPaneInsideThatPane) {
  shell_.url = "https://a.example/";
  shell_.activeTab = 1;
  // The slot follows the pane's position, not its tab id: tab 2 is the second pane, so its page is
  // in slot 1, while the panes with ordinary addresses leave slots 0 and 2 null.
  shell_.panes = {{1, "https://a.example/", RECT{10, 10, 210, 410}},
                  {2, "chrome://new-tab-page", RECT{210, 10, 410, 410}},
                  {3, "https://c.example/", RECT{410, 10, 610, 410}}};
  ASSERT_TRUE(RefreshAsksForSync());
  chrome_.Sync();
  EXPECT_EQ(chrome_.pane_page(0), nullptr);
  EXPECT_EQ(chrome_.pane_page(2), nullptr);
  IxoNewTabPage* page = chrome_.pane_page(1);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->tab_id(), 2);
  const RECT bounds = ChildRect(page->Hwnd());
  // The page is inset 2 px from its pane on each side: 210 + 2 = 212 and 10 + 2 = 12, then 410 - 2
  // = 408 for both right and bottom.
  EXPECT_EQ(bounds.left, 212);
  EXPECT_EQ(bounds.top, 12);
  EXPECT_EQ(bounds.right, 408);
  EXPECT_EQ(bounds.bottom, 408);
  // The pane of another tab is not the active page.
  EXPECT_EQ(chrome_.ActivePanePage(), nullptr);
  // The active page is looked up at call time, so changing the active tab is enough, with no Sync
  // between. The pages shown stay the same, so the check asks for nothing.
  shell_.activeTab = 2;
  EXPECT_EQ(chrome_.ActivePanePage(), page);
  EXPECT_FALSE(RefreshAsksForSync());
}

TEST_F(IxoPaneChromeControllerTest, ACoverTabShowsBareAndTheEnginePageHidesIt) {
  shell_.url = "chrome://newtab";
  shell_.activeTab = 5;
  shell_.kinds[5] = NewTabKind::kCover;
  ASSERT_TRUE(RefreshAsksForSync());
  chrome_.Sync();
  IxoNewTabPage* page = chrome_.pane_page(0);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->IsVisible());
  // A cover page is a visible window with its own chrome hidden, so its address field does not
  // count as usable.
  EXPECT_TRUE(page->chrome_hidden());
  EXPECT_TRUE(page->cover());
  EXPECT_FALSE(chrome_.IsActiveFieldUsable());
  EXPECT_FALSE(RefreshAsksForSync());

  // The address is unchanged; a different kind for the same tab is enough to put the state out of
  // step.
  shell_.kinds[5] = NewTabKind::kEngine;
  ASSERT_TRUE(RefreshAsksForSync());
  chrome_.Sync();
  EXPECT_FALSE(page->IsVisible());
}

TEST_F(IxoPaneChromeControllerTest, AgentWindowsAndPendingSpaceSwitchesLeavePagesAlone) {
  shell_.url = "chrome://newtab";
  shell_.agent = true;
  EXPECT_FALSE(RefreshAsksForSync());
  chrome_.Sync();
  EXPECT_EQ(chrome_.pane_page(0), nullptr);

  shell_.agent = false;
  // A pending switch does not silence the check, which still posts; it is Sync that holds back and
  // makes no page. ApplyShown goes ahead despite the pending switch.
  shell_.switchPending = true;
  ASSERT_TRUE(RefreshAsksForSync());
  chrome_.Sync();
  EXPECT_EQ(chrome_.pane_page(0), nullptr);
  // Applied explicitly before the switch is presented.
  chrome_.ApplyShown();
  ASSERT_NE(chrome_.pane_page(0), nullptr);
  EXPECT_TRUE(chrome_.pane_page(0)->IsVisible());

  // Without a shell window the check does nothing.
  shell_.switchPending = false;
  // The page is still showing while the new address wants it hidden, so there is work to ask for,
  // and the null handle is what holds it back.
  shell_.url = "https://x.example/";
  shell_.hwnd = nullptr;
  EXPECT_FALSE(RefreshAsksForSync());
  // The handle is put back before ReleaseAll, which empties the slot.
  shell_.hwnd = owner_.hwnd();
  chrome_.ReleaseAll();
  EXPECT_EQ(chrome_.pane_page(0), nullptr);
}

}  // namespace
}  // namespace ixo_client
