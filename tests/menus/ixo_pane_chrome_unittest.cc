// The pane chrome's decisions as tables: which panes show a new tab page,
// how a tab's page shows, and which corners of a content layer are rounded.
#include "ixo_pane_chrome.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ixo_new_tab_url.h"

namespace ixo_client {
namespace {

TEST(IxoPaneChromeTest, NewTabKindIsNativeUnlessTheSidebarPageCanShow) {
  // Starts from facts that allow the engine's page. Setting coverFlag on top turns the answer into
  // kCover, and breaking one condition then drops it to kNative.
  NewTabKindFacts ready;
  ready.sidebarExtensionPresent = true;
  ready.signedInOrOnboarding = true;
  ready.hasActiveEngineWindow = true;
  ready.tabCached = true;
  EXPECT_EQ(NewTabKindFor(5, ready), NewTabKind::kEngine);
  NewTabKindFacts cover = ready;
  cover.coverFlag = true;
  EXPECT_EQ(NewTabKindFor(5, cover), NewTabKind::kCover);
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*change)(NewTabKindFacts*);
  };
  const Case natives[] = {
      {"incognito", [](NewTabKindFacts* f) { f->incognito = true; }},
      {"agent", [](NewTabKindFacts* f) { f->agentTaskWindow = true; }},
      {"no sidebar extension", [](NewTabKindFacts* f) { f->sidebarExtensionPresent = false; }},
      {"signed out", [](NewTabKindFacts* f) { f->signedInOrOnboarding = false; }},
      {"no engine window", [](NewTabKindFacts* f) { f->hasActiveEngineWindow = false; }},
      {"not cached", [](NewTabKindFacts* f) { f->tabCached = false; }},
  };
  for (const Case& c : natives) {
    // A fresh copy per case, so that one broken condition does not carry over into the next. It
    // starts from cover, which shows that the cover flag does not override a failed condition.
    NewTabKindFacts f = cover;
    c.change(&f);
    EXPECT_EQ(NewTabKindFor(5, f), NewTabKind::kNative) << c.name;
  }
  // Tab id 0 is native even with facts that give tab 5 a cover.
  EXPECT_EQ(NewTabKindFor(0, cover), NewTabKind::kNative);
}

// Builds facts whose kind lookup is a table. The map is captured by value because the lambda
// outlives the parameter. A tab left out answers kEngine, which shows no native page, so a test
// has to list the tabs it wants shown.
PaneChromeFacts Facts(std::map<int, NewTabKind> kinds) {
  PaneChromeFacts f;
  f.newTabKind = [kinds](int tab) {
    auto it = kinds.find(tab);
    return it == kinds.end() ? NewTabKind::kEngine : it->second;
  };
  return f;
}

TEST(IxoPaneChromeTest, ASingleTabShowsPaneZeroByItsAddressAndKind) {
  PaneChromeFacts f = Facts({{7, NewTabKind::kNative}, {8, NewTabKind::kCover}});
  f.activeTabUrl = "chrome://newtab/";
  f.activeTabId = 7;
  auto s = ComputePaneStates(f);
  // Outside a split, slot 0 stands for the whole content: it carries no rectangle, and its tab id
  // stays 0 although tab 7 is active.
  EXPECT_TRUE(s[0].show);
  EXPECT_FALSE(s[0].cover);
  EXPECT_FALSE(s[0].hasRect);
  EXPECT_EQ(s[0].tabId, 0);
  EXPECT_FALSE(s[1].show);

  f.activeTabId = 8;
  s = ComputePaneStates(f);
  EXPECT_TRUE(s[0].show);
  EXPECT_TRUE(s[0].cover);

  // The engine's own page: no native page.
  f.activeTabId = 9;
  EXPECT_FALSE(ComputePaneStates(f)[0].show);

  // Another address shows nothing, unless the window is busy (no kind asked).
  f.activeTabUrl = "https://example.com/";
  EXPECT_FALSE(ComputePaneStates(f)[0].show);
  // Both the address and the kind of tab 9 (kEngine by default) speak against a page here, yet a
  // busy window shows one, and without cover.
  f.activeWindowBusy = true;
  s = ComputePaneStates(f);
  EXPECT_TRUE(s[0].show);
  EXPECT_FALSE(s[0].cover);

  // An agent task window or suppressed chrome never shows one.
  f.agentTaskWindow = true;
  EXPECT_FALSE(ComputePaneStates(f)[0].show);
  f.agentTaskWindow = false;
  f.chromeSuppressed = true;
  EXPECT_FALSE(ComputePaneStates(f)[0].show);
}

TEST(IxoPaneChromeTest, SplitsShowOnlyTheirNewTabPanesAndNoFifth) {
  PaneChromeFacts f = Facts({{1, NewTabKind::kNative},
                             {2, NewTabKind::kNative},
                             {3, NewTabKind::kCover},
                             {5, NewTabKind::kNative}});
  f.activeTabUrl = "https://a.example/";
  f.activeTabId = 1;
  // Slots follow pane order: slot 0 has an ordinary address, slot 1 is native and slot 2 is a
  // cover. Tab 4 is missing from the kinds and so counts as kEngine. Tab 5 is native on purpose:
  // if it slipped into slot 3, that slot would show.
  f.panes = {{1, "https://a.example/", RECT{0, 0, 100, 100}},
             {2, "chrome://new-tab-page", RECT{100, 0, 200, 100}},
             {3, "ixo://newtab", RECT{0, 100, 100, 200}},
             {4, "chrome://newtab", RECT{100, 100, 200, 200}},
             {5, "chrome://newtab", RECT{200, 0, 300, 200}}};
  const auto s = ComputePaneStates(f);
  EXPECT_FALSE(s[0].show);
  EXPECT_TRUE(s[1].show);
  EXPECT_EQ(s[1].tabId, 2);
  EXPECT_TRUE(s[1].hasRect);
  EXPECT_EQ(s[1].rect.left, 100);
  EXPECT_FALSE(s[1].cover);
  EXPECT_TRUE(s[2].show);
  EXPECT_TRUE(s[2].cover);
  // Tab 4's page is the engine's; tab 5 is a fifth pane.
  EXPECT_FALSE(s[3].show);
}

TEST(IxoPaneChromeTest, SidebarNewTabAddressesAreNewTabPages) {
  const std::string base = "chrome-extension://" + std::string(kSidebarExtensionId) + "/index.html";
  // A bare address, an empty fragment and "#/" count as the new tab page; the longer fragment "#x"
  // below does not.
  for (const std::string& url : {base, base + "#", base + "#/"}) {
    PaneChromeFacts f = Facts({{3, NewTabKind::kNative}});
    f.activeTabUrl = url;
    f.activeTabId = 3;
    EXPECT_TRUE(ComputePaneStates(f)[0].show) << url;
  }
  PaneChromeFacts f = Facts({{3, NewTabKind::kNative}});
  f.activeTabUrl = base + "#x";
  f.activeTabId = 3;
  EXPECT_FALSE(ComputePaneStates(f)[0].show);
}

TEST(IxoPaneChromeTest, ContentCornersFollowLayoutAndMaximizedState) {
  ContentCornerFacts f;
  // The content touches the right and bottom edges of the client and is inset by 240 px on the
  // left and 44 px at the top.
  f.client = RECT{0, 0, 1000, 700};
  f.content = RECT{240, 44, 1000, 700};
  const RECT layer = f.content;
  struct Case {
    bool performance;
    bool maximized;
    bool afterSwitch;
    int mask;
  };
  // The mask bits are 1 for top left, 2 for top right, 4 for bottom left and 8 for bottom right.
  // With the content against the right edge, the performance layout rounds 1, 4 and 8, and
  // maximizing drops 8. The other layout leaves out the top left as well. After a space switch the
  // performance layout gives the same mask as the other one.
  for (const Case& c : {Case{true, false, false, 1 | 4 | 8}, Case{true, true, false, 1 | 4},
                        Case{false, false, false, 4 | 8}, Case{false, true, false, 4},
                        Case{true, false, true, 4 | 8}}) {
    f.performanceLayout = c.performance;
    f.maximized = c.maximized;
    f.afterSpaceSwitch = c.afterSwitch;
    EXPECT_EQ(ContentCornerMask(layer, f), c.mask)
        << c.performance << c.maximized << c.afterSwitch;
  }
  // A content area inset from the right edge rounds the top right too; a
  // layer in the middle of the content touches no corner.
  f.performanceLayout = true;
  f.maximized = false;
  f.afterSpaceSwitch = false;
  // Leaves a 10 px gap to the client's right edge at 1000, which brings in bit 2.
  f.content.right = 990;
  EXPECT_EQ(ContentCornerMask(f.content, f), 1 | 2 | 4 | 8);
  EXPECT_EQ(ContentCornerMask(RECT{400, 200, 600, 400}, f), 0);
  // Within the 2 px tolerance.
  EXPECT_EQ(ContentCornerMask(RECT{242, 46, 988, 698}, f), 1 | 2 | 4 | 8);
  // The left edge is now 3 px from 240, one more than allowed, so both left corners (1 and 4) drop
  // out and the right ones stay.
  EXPECT_EQ(ContentCornerMask(RECT{243, 46, 988, 698}, f), 2 | 8);
  // An empty layer touches no corner, and suppressed chrome clears the mask even for a layer that
  // fills the content.
  EXPECT_EQ(ContentCornerMask(RECT{}, f), 0);
  f.chromeSuppressed = true;
  EXPECT_EQ(ContentCornerMask(f.content, f), 0);
}

}  // namespace
}  // namespace ixo_client
