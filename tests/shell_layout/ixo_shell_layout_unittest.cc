#include "ixo_shell_layout.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ixo_client {
namespace {

std::string RectText(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
         std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

// A 1440 x 900 window at 96 DPI, sidebar 240, two Spaces in the strip.
ShellLayoutInput BaseInput(int mode) {
  ShellLayoutInput in;
  in.layoutMode = mode;
  in.clientWidth = 1440;
  in.clientHeight = 900;
  in.stripWide = true;
  return in;
}

struct RectCheck {
  const char* field;
  RECT IxoShellLayout::*member;
  RECT expected;
};

struct IntCheck {
  const char* field;
  std::function<int(const IxoShellLayout&)> value;
  int expected;
};

struct LayoutCase {
  const char* name;
  int mode;
  std::function<void(ShellLayoutInput*)> adjust;
  std::vector<RectCheck> rects;
  std::vector<IntCheck> ints;
};

#define R(field, l, t, r, b) RectCheck{#field, &IxoShellLayout::field, RECT{l, t, r, b}}
#define EMPTY(field) R(field, 0, 0, 0, 0)
#define I(name, expr, expected) \
  IntCheck{name, [](const IxoShellLayout& L) { return static_cast<int>(expr); }, expected}

int Width(const RECT& r) { return r.right - r.left; }

const std::vector<LayoutCase>& Cases() {
  static const std::vector<LayoutCase> cases = {
      {"balanced", kIxoShellLayoutBalanced, nullptr,
       {R(minimize, 1302, 0, 1348, 44), R(maximize, 1348, 0, 1394, 44),
        R(close, 1394, 0, 1440, 44), R(contentHeader, 240, 0, 1440, 44),
        R(content, 240, 44, 1440, 900), R(back, 248, 6, 280, 38),
        R(urlField, 360, 6, 1210, 38), R(extensions, 1218, 6, 1250, 38),
        R(appMenu, 1254, 6, 1286, 38), R(captionSeparator, 1294, 14, 1295, 30),
        R(stripRow, 0, 44, 240, 88), R(separatorRow, 8, 88, 232, 116),
        R(newTabRow, 8, 116, 232, 152), R(bottomBar, 0, 860, 240, 900),
        R(profile, 8, 864, 40, 896), R(feedback, 194, 868, 232, 892), EMPTY(pinnedExtensions),
        EMPTY(chat), R(pinnedGrid, 0, 88, 240, 88)},
       {I("tabsTop", L.tabsTop, 154), I("tabsLimit", L.tabsLimit, 856),
        I("horizontalTabs", L.horizontalTabs, 0)}},
      {"performance", kIxoShellLayoutPerformance, nullptr,
       {R(minimize, 1302, 0, 1348, 36), R(maximize, 1348, 0, 1394, 36),
        R(close, 1394, 0, 1440, 36), R(content, 240, 0, 1440, 900),
        R(sidebarToggle, 8, 6, 40, 38), R(appMenu, 200, 6, 232, 38),
        R(urlField, 8, 94, 232, 126), R(extensions, 204, 98, 228, 122), EMPTY(contentHeader),
        EMPTY(searchTabs)},
       {I("tabsTop", L.tabsTop, 198)}},
      {"performance floating has no caption buttons", kIxoShellLayoutPerformance,
       [](ShellLayoutInput* in) { in->floating = true; },
       {EMPTY(minimize), EMPTY(maximize), EMPTY(close)},
       {}},
      {"comfortable", kIxoShellLayoutComfortable, nullptr,
       {R(titleBand, 0, 0, 1440, 40), R(close, 1394, 0, 1440, 40),
        R(searchTabs, 1254, 7, 1286, 39), R(contentHeader, 0, 40, 1440, 80),
        R(urlField, 120, 44, 1356, 76), R(content, 0, 80, 1440, 900), EMPTY(sidebar),
        EMPTY(newTabRow), EMPTY(bottomBar), EMPTY(stripRow)},
       {I("stripRight", L.stripRight, 36), I("tabsLeft", L.tabsLeft, 44),
        I("tabsLimit", L.tabsLimit, 1214), I("horizontalTabs", L.horizontalTabs, 1)}},
      {"balanced shelf of 30 at 1440", kIxoShellLayoutBalanced,
       [](ShellLayoutInput* in) { in->shelfItemCount = 30; },
       {R(pinnedExtensions, 556, 8, 1214, 36), R(urlField, 360, 6, 548, 38)},
       {I("shown icons", L.pinnedExtensionCount, 22), I("icon size", L.pinnedExtensionSize, 28)}},
      {"balanced shelf of 30 at 1000", kIxoShellLayoutBalanced,
       [](ShellLayoutInput* in) {
         in->shelfItemCount = 30;
         in->clientWidth = 1000;
       },
       {},
       {I("shown icons", L.pinnedExtensionCount, 7), I("field width", Width(L.urlField), 198)}},
      {"narrow performance grid", kIxoShellLayoutPerformance,
       [](ShellLayoutInput* in) { in->shelfItemCount = 3; },
       {R(extensionGrid, 0, 132, 240, 176), EMPTY(pinnedExtensions)},
       {I("narrow", L.narrowSidebar, 1), I("cells", L.extensionCells.size(), 3),
        I("cell0.left", L.extensionCells.at(0).left, 8),
        I("cell0.right", L.extensionCells.at(0).right, 77),
        I("cell1.left", L.extensionCells.at(1).left, 85),
        I("cell1.right", L.extensionCells.at(1).right, 154),
        I("cell2.left", L.extensionCells.at(2).left, 162),
        I("cell2.right", L.extensionCells.at(2).right, 232),
        I("cell2.top", L.extensionCells.at(2).top, 140),
        I("cell2.bottom", L.extensionCells.at(2).bottom, 168)}},
      {"performance one shelf item sits in the field", kIxoShellLayoutPerformance,
       [](ShellLayoutInput* in) { in->shelfItemCount = 1; },
       {EMPTY(extensionGrid), R(pinnedExtensions, 178, 98, 202, 122)},
       {I("narrow", L.narrowSidebar, 0), I("count", L.pinnedExtensionCount, 1),
        I("size", L.pinnedExtensionSize, 24)}},
      {"narrow incognito has no grid", kIxoShellLayoutPerformance,
       [](ShellLayoutInput* in) {
         in->shelfItemCount = 3;
         in->incognitoLook = true;
       },
       {EMPTY(extensionGrid)},
       {I("narrow", L.narrowSidebar, 1), I("cells", L.extensionCells.size(), 0)}},
      {"narrow balanced keeps 24 pixels", kIxoShellLayoutBalanced,
       [](ShellLayoutInput* in) { in->clientWidth = 500; },
       {},
       {I("field width", Width(L.urlField), 24), I("field left", L.urlField.left, 360)}},
      {"pinned cap at 900", kIxoShellLayoutBalanced,
       [](ShellLayoutInput* in) { in->pinnedRows = 30; },
       {R(pinnedArea, 0, 88, 240, 640), R(pinnedGrid, 0, 88, 240, 88 + 30 * 44 + 29 * 8 + 16),
        R(separatorRow, 8, 640, 232, 668)},
       {}},
      {"pinned cap at 600", kIxoShellLayoutBalanced,
       [](ShellLayoutInput* in) {
         in->pinnedRows = 30;
         in->clientHeight = 600;
       },
       {R(pinnedArea, 0, 88, 240, 340)},
       {}},
      {"120 dpi with page margin", kIxoShellLayoutBalanced,
       [](ShellLayoutInput* in) {
         in->dpi = 120;
         in->pageMargin = 8;
       },
       {R(close, 1440 - 10 - 58, 10, 1430, 65), R(maximize, 1430 - 116, 10, 1430 - 58, 65),
        R(titleBand, 0, 0, 1440, 65), R(content, 300, 65, 1430, 890)},
       {I("pageMargin", L.pageMargin, 10)}},
      {"fullscreen", kIxoShellLayoutBalanced,
       [](ShellLayoutInput* in) {
         in->contentFullscreen = true;
         in->pageMargin = 8;
       },
       {R(content, 0, 0, 1440, 900), R(window, 0, 0, 1440, 900), EMPTY(close),
        EMPTY(titleBand), EMPTY(sidebar), EMPTY(urlField), EMPTY(newTabRow), EMPTY(pane)},
       {I("pageMargin", L.pageMargin, 0), I("stripWide", L.stripWide, 1),
        I("horizontalTabs", L.horizontalTabs, 0)}},
      {"balanced sidebar hidden", kIxoShellLayoutBalanced,
       [](ShellLayoutInput* in) { in->sidebarHidden = true; },
       {R(sidebarToggle, 8, 6, 40, 38), R(searchTabs, 44, 6, 76, 38), R(back, 84, 6, 116, 38),
        R(urlField, 196, 6, 1210, 38), R(content, 0, 44, 1440, 900), EMPTY(appIcon),
        EMPTY(newTabRow), R(sidebar, 0, 0, 240, 900)},
       {I("tabsLimit - tabsTop", L.tabsLimit - L.tabsTop, 0)}},
      {"balanced agent pill and toolbar chat", kIxoShellLayoutBalanced,
       [](ShellLayoutInput* in) {
         in->agentPillWidth = 100;
         in->chatExtension = true;
       },
       {R(agentStatus, 360, 8, 460, 36), R(chat, 1228, 10, 1286, 34),
        R(appMenu, 1188, 6, 1220, 38), R(urlField, 468, 6, 1144, 38)},
       {}},
      {"footer archive takes the next left slot", kIxoShellLayoutBalanced,
       [](ShellLayoutInput* in) {
         in->bottomDownloads = true;
         in->bottomArchive = true;
         in->bottomChat = true;
       },
       {R(downloads, 44, 864, 76, 896), R(archive, 80, 864, 112, 896), EMPTY(auxButton)},
       {}},
      {"performance footer chat pushes feedback", kIxoShellLayoutPerformance,
       [](ShellLayoutInput* in) {
         in->chatExtension = true;
         in->bottomChat = true;
       },
       {R(chat, 174, 868, 232, 892), R(feedback, 132, 868, 170, 892)},
       {}},
      {"balanced strip at the bottom under a mini player", kIxoShellLayoutBalanced,
       [](ShellLayoutInput* in) {
         in->stripAtBottom = true;
         in->mediaCard = 60;
         in->newTabsAtBottom = true;
         in->bandRows = 2;
         in->agentPillHere = true;
       },
       {R(stripRow, 0, 820, 240, 860), EMPTY(stripButton), R(miniPlayer, 0, 760, 240, 820),
        R(pinnedGrid, 0, 44, 240, 44), R(band, 8, 44, 232, 120), R(pinnedArea, 0, 44, 240, 120),
        R(separatorRow, 8, 120, 232, 148), R(agentTitle, 16, 148, 224, 176),
        R(newTabRow, 8, 720, 232, 756)},
       {I("stripAtBottom", L.stripAtBottom, 1), I("stripLeft", L.stripLeft, 10),
        I("stripTop", L.stripTop, 820), I("stripRight", L.stripRight, 230),
        I("tabsLimit", L.tabsLimit, 756), I("tabsTop", L.tabsTop, 176),
        I("newTabRowAtBottom", L.newTabRowAtBottom, 1)}},
      {"balanced strip button, drop areas and update button", kIxoShellLayoutBalanced,
       [](ShellLayoutInput* in) {
         in->dropAreaA = true;
         in->dropAreaB = true;
         in->updateButtonWidth = 60;
         in->topBarChat = true;
       },
       {R(stripButton, 204, 52, 232, 80), R(searchTabs, 164, 6, 196, 38),
        R(update, 100, 10, 160, 34), R(pinnedGrid, 0, 88, 240, 188), R(band, 8, 196, 232, 234),
        R(pinnedArea, 0, 88, 240, 234), R(separatorRow, 8, 234, 232, 262), EMPTY(chat),
        R(appMenu, 1254, 6, 1286, 38)},
       {I("stripLeft", L.stripLeft, 8), I("stripTop", L.stripTop, 52),
        I("stripRight", L.stripRight, 200), I("stripAtBottom", L.stripAtBottom, 0)}},
      {"balanced update button needs a sidebar over 225", kIxoShellLayoutBalanced,
       [](ShellLayoutInput* in) {
         in->sidebarWidth = 220;
         in->updateButtonWidth = 60;
       },
       {EMPTY(update), R(searchTabs, 144, 6, 176, 38)},
       {}},
      {"comfortable update button and top-bar chat", kIxoShellLayoutComfortable,
       [](ShellLayoutInput* in) {
         in->updateButtonWidth = 60;
         in->chatExtension = true;
         in->topBarChat = true;
       },
       {R(update, 1190, 11, 1250, 35), R(chat, 1374, 48, 1432, 72),
        R(appMenu, 1334, 44, 1366, 76)},
       {I("tabsLimit", L.tabsLimit, 1150)}},
      {"comfortable top-bar chat turned off", kIxoShellLayoutComfortable,
       [](ShellLayoutInput* in) { in->chatExtension = true; },
       {EMPTY(chat), R(urlField, 120, 44, 1356, 76)},
       {}},
      {"comfortable top-bar chat chosen where no chat can open", kIxoShellLayoutComfortable,
       [](ShellLayoutInput* in) { in->topBarChat = true; },
       {EMPTY(chat), R(urlField, 120, 44, 1356, 76)},
       {}},
  };
  return cases;
}

TEST(IxoShellLayoutTest, WorkedExamplesMatchTheirRectangles) {
  for (const LayoutCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    ShellLayoutInput in = BaseInput(c.mode);
    if (c.adjust) c.adjust(&in);
    const IxoShellLayout layout = ShellLayoutCalculator{}(in);
    for (const RectCheck& check : c.rects) {
      EXPECT_EQ(RectText(layout.*(check.member)), RectText(check.expected)) << check.field;
    }
    for (const IntCheck& check : c.ints) {
      EXPECT_EQ(check.value(layout), check.expected) << check.field;
    }
  }
}

TEST(IxoShellLayoutTest, MinimumWidthGivesA200DipFieldInBalancedOnly) {
  for (int dpi : {96, 144}) {
    ShellLayoutInput in = BaseInput(kIxoShellLayoutBalanced);
    in.dpi = dpi;
    in.shelfItemCount = 12;
    in.agentPillWidth = 90;
    const int minimum = ShellLayoutCalculator::MinimumShellWidth(in);
    ASSERT_GT(minimum, 0) << dpi;
    in.clientWidth = minimum;
    in.shelfItemCount = 1;
    in.agentPillWidth = 0;
    const IxoShellLayout layout = ShellLayoutCalculator{}(in);
    EXPECT_EQ(Width(layout.urlField), ScaleDip(200, dpi)) << dpi;
  }
  ShellLayoutInput in = BaseInput(kIxoShellLayoutPerformance);
  EXPECT_EQ(ShellLayoutCalculator::MinimumShellWidth(in), 0);
  in.layoutMode = kIxoShellLayoutComfortable;
  EXPECT_EQ(ShellLayoutCalculator::MinimumShellWidth(in), 0);
  in.layoutMode = kIxoShellLayoutBalanced;
  in.contentFullscreen = true;
  EXPECT_EQ(ShellLayoutCalculator::MinimumShellWidth(in), 0);
}

TEST(IxoShellLayoutTest, ScaleRoundsHalfAwayFromZero) {
  EXPECT_EQ(ScaleDip(46, 120), 58);  // 57.5
  EXPECT_EQ(ScaleDip(44, 120), 55);
  EXPECT_EQ(ScaleDip(1, 144), 2);    // 1.5
  EXPECT_EQ(ScaleDip(-1, 144), -2);
  EXPECT_EQ(ScaleDip(28, 96), 28);
}

TEST(IxoShellLayoutTest, ModeNamesRoundTripAndRejectOtherText) {
  for (IxoShellLayoutMode mode :
       {kIxoShellLayoutPerformance, kIxoShellLayoutBalanced, kIxoShellLayoutComfortable}) {
    IxoShellLayoutMode parsed = kIxoShellLayoutBalanced;
    ASSERT_TRUE(ParseShellLayoutMode(ShellLayoutModeName(mode), &parsed));
    EXPECT_EQ(parsed, mode);
  }
  IxoShellLayoutMode kept = kIxoShellLayoutComfortable;
  EXPECT_FALSE(ParseShellLayoutMode("Balanced", &kept));
  EXPECT_EQ(kept, kIxoShellLayoutComfortable);
  EXPECT_STREQ(ShellLayoutModeName(static_cast<IxoShellLayoutMode>(7)), "performance");
}

}  // namespace
}  // namespace ixo_client
