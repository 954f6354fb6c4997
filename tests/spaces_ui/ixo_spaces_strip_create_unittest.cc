// Creating a Space from the strip: the inline panel or the flyout and window,
// the placeholder slot, the theme and icon preview, submit and cancel.
#include "ixo_emoji.h"
#include "ixo_glyphs.h"
#include "ixo_spaces_strip_fixture.h"

#include <gtest/gtest.h>

namespace ixo_client {
namespace {

// Makes no panel and opens nothing.
class IxoStandInCreateSpaceSurfaces final : public IxoCreateSpaceSurfaces {
 public:
  // A null panel here stands for surfaces that can't build one; the strip must then stay closed
  // rather than count the panel as open.
  std::unique_ptr<IxoCreateSpacePanelAccess> CreatePanel(IxoHostedShell*) override {
    return nullptr;
  }
  void ShowFlyout(IxoHostedShell*, const RECT&, const std::string&, const std::string&,
                  int32_t) override {}
  void OpenWindow(IxoHostedShell*, const std::string&, const std::string&, int32_t) override {}
};

// No window is made here: host.hwnd stays null and the tests call the strip directly, then read
// what it asked for from host.calls, surfaces.calls and spaces.created. The strip gets no clock,
// unlike the one in the paint tests.
class SpacesStripCreateTest : public ::testing::Test, public ixo_test::StripTestBed {
 protected:
  // Space s1 is the current one and differs from its neighbours in profile and theme, so "work
  // forest" in a recorded call proves that the values came from the current Space and not from the
  // defaults "Default" and "pure".
  SpacesStripCreateTest() : strip(&host, &spaces, &appearance, &agents, &surfaces) {
    host.strip = &strip;
    for (int i = 0; i < 3; ++i) spaces.Add("s" + std::to_string(i), "Space " + std::to_string(i));
    spaces.entries[1].profileId = "work";
    spaces.themes["s1"] = "forest";
    host.current = "s1";
    host.SetSidebar(/*sidebarWidth=*/300, /*top=*/8, /*atBottom=*/false);
    // Set after SetSidebar, which replaces the whole layout. The area is 300 wide and 456 high,
    // above the 120 and 200 that CanShowInlinePanel asks for at 96 dpi.
    host.layout.contentRect = RECT{0, 44, 300, 500};
    host.layout.panelTop = 60;
    strip.Rebuild();
  }

  IxoSpacesStrip strip;
};

TEST_F(SpacesStripCreateTest, RoomyTallSidebarOpensTheInlinePanelWithAPlaceholderAfterTheCurrent) {
  strip.OpenCreateSpaceFlyout();
  ASSERT_TRUE(strip.panelOpen());
  // The whole list is compared, so order counts: the panel is created, shown, then focused. Its
  // top is panelTop (60), not the content top (44), and 50 is the saturation from FakeAppearance.
  EXPECT_EQ(surfaces.calls,
            (std::vector<std::string>{"panel", "show 0,60,300,500 work forest 50", "focus"}));
  EXPECT_EQ(host.Count("address hide"), 1);
  EXPECT_EQ(host.Count("invalidateModel"), 1);
  // The fake InvalidateModel only logs, so the test has to rebuild the row itself before the slot
  // has a place in it.
  strip.Rebuild();
  // The placeholder is kept apart from the pips, so their number stays at three.
  ASSERT_EQ(strip.pips().size(), 3u);
  // The slot follows s1; s2 moves one place right.
  EXPECT_EQ(strip.placeholderRect().left, strip.pips()[1].rect.right + 4);
  EXPECT_EQ(strip.pips()[2].rect.left, strip.placeholderRect().right + 4);
  // A second click only returns the focus.
  surfaces.calls.clear();
  strip.OpenCreateSpaceFlyout();
  EXPECT_EQ(surfaces.calls, std::vector<std::string>{"focus"});
  // Scrolling the compact row is off while the panel is open.
  strip.ScrollBy(1);
  EXPECT_EQ(strip.scrollIndex(), 0);
}

TEST_F(SpacesStripCreateTest, NarrowSidebarOpensTheFlyoutOrTheWindowAndKeepsNoState) {
  host.layout.contentRect.right = 120;  // Not wider than 120 px.
  strip.OpenCreateSpaceFlyout();
  EXPECT_FALSE(strip.panelOpen());
  // 11 is the left edge of the fixed rectangle that FlyoutAnchor hands out. Without an anchor, as
  // in the next step, the window is used instead.
  EXPECT_EQ(surfaces.calls, std::vector<std::string>{"flyout 11 work forest"});
  host.flyoutAnchor = false;
  host.current = "agentspace-shown";  // Not in the list: the default profile.
  appearance.themeId = "ocean";
  strip.OpenCreateSpaceFlyout();
  // No entry has the current id, so neither "work" nor "forest" applies and the theme comes from
  // the appearance source.
  EXPECT_EQ(surfaces.calls.back(), "window Default ocean");
  strip.Rebuild();
  EXPECT_TRUE(IsRectEmpty(&strip.placeholderRect()));
}

TEST_F(SpacesStripCreateTest, SubmitKeepsThePreviewUntilTheNewSpaceIsPresented) {
  strip.OpenCreateSpaceFlyout();
  strip.PreviewTheme("forest", 70);
  ASSERT_TRUE(strip.previewActive());
  // Cleared so that the counts below start at the submit and leave out what opening the panel
  // logged.
  host.calls.clear();
  NewSpaceRequest request;
  request.name = "Garden";
  strip.SubmitCreateSpace(request);
  EXPECT_FALSE(strip.panelOpen());
  EXPECT_TRUE(strip.createPending());
  // 7 is the host's windowId, followed by the requested name and the surface the strip reports.
  EXPECT_EQ(spaces.created, std::vector<std::string>{"7|Garden|sidebar"});
  EXPECT_EQ(surfaces.calls.back(), "hide");
  EXPECT_TRUE(strip.previewActive());  // No flash back to the old colours.
  EXPECT_EQ(host.Count("focusBrowser"), 1);
  // Called by the test in place of the switch to the new Space; until then both the preview and
  // the pending state have to last.
  strip.EndCreateSpacePreview();
  EXPECT_FALSE(strip.previewActive());
  EXPECT_FALSE(strip.createPending());
  EXPECT_EQ(host.Count("refreshLayout"), 1);
  strip.SubmitCreateSpace(request);  // Panel closed: nothing.
  EXPECT_EQ(spaces.created.size(), 1u);
}

TEST_F(SpacesStripCreateTest, FailedCreationEndsThePreviewAtOnce) {
  // An empty id is how the fake source answers that no Space was made. With nothing to wait for,
  // the preview must not outlive the submit.
  spaces.createAnswer.clear();
  strip.OpenCreateSpaceFlyout();
  strip.PreviewTheme("forest", 70);
  strip.SubmitCreateSpace(NewSpaceRequest{});
  EXPECT_FALSE(strip.previewActive());
  EXPECT_FALSE(strip.createPending());
}

TEST_F(SpacesStripCreateTest, ThemePreviewRecoloursTheWindowAndCancelRestoresIt) {
  // A copy taken before any preview, used as the palette handed to PaletteFor: during a preview it
  // is replaced, afterwards it must come back unchanged.
  const IxoPalette own = host.palette;
  strip.PreviewTheme("forest", 70);  // Panel closed: ignored.
  EXPECT_FALSE(strip.previewActive());
  strip.OpenCreateSpaceFlyout();
  strip.PreviewTheme("forest", 100);
  ASSERT_TRUE(strip.previewActive());
  IxoPalette expected;
  // Builds the expected colours with the same theme, appearance choice and saturation that the
  // preview should use.
  MakePalette(&expected, FindTheme("forest"), appearance.appearance, 100);
  EXPECT_EQ(strip.PaletteFor(own).background, expected.background);
  EXPECT_EQ(surfaces.calls.back(), "colors");
  SpaceTheme custom = SpaceTheme::Make(200, 0.6, 0.8, kHarmonySingle, 0.5, 1.0);
  strip.PreviewCustomTheme("forest", custom);
  MakeSpacePalette(&expected, FindTheme("forest"), appearance.appearance, custom);
  EXPECT_EQ(strip.PaletteFor(own).background, expected.background);
  host.calls.clear();
  strip.CancelCreateSpace(/*animate=*/true);
  EXPECT_EQ(surfaces.calls.back(), "hide animated");
  EXPECT_FALSE(strip.previewActive());
  EXPECT_EQ(strip.PaletteFor(own).background, own.background);
  EXPECT_EQ(host.Count("address show"), 1);
  EXPECT_EQ(host.Count("applyTheme"), 1);
}

TEST_F(SpacesStripCreateTest, IconPreviewShowsTheChosenIconInThePlaceholder) {
  strip.OpenCreateSpaceFlyout();
  const GlyphEntry& glyph = GlyphTable::Get()[3];
  strip.PreviewIcon("ixo:" + glyph.name);
  EXPECT_EQ(strip.pendingIcon(), std::wstring(1, glyph.codePoint));
  // Text that names no icon clears the earlier choice instead of leaving it in the slot.
  strip.PreviewIcon("nonsense");
  EXPECT_TRUE(strip.pendingIcon().empty());
  strip.SelectProfile("work");
  EXPECT_EQ(surfaces.calls.back(), "profile work");
}

TEST_F(SpacesStripCreateTest, RepositionFollowsAFreshLayout) {
  strip.RepositionCreatePanel();  // Closed: nothing.
  strip.OpenCreateSpaceFlyout();
  // Changed behind the strip's back: only the reposition call makes it read the layout again and
  // pass the new top to the panel.
  host.layout.panelTop = 90;
  strip.RepositionCreatePanel();
  EXPECT_EQ(surfaces.calls.back(), "bounds 90");
}

TEST_F(SpacesStripCreateTest, WithoutRealSurfacesTheAddButtonOpensNothing) {
  IxoStandInCreateSpaceSurfaces standIn;
  IxoSpacesStrip bare(&host, &spaces, &appearance, nullptr, &standIn);
  bare.OpenCreateSpaceFlyout();
  EXPECT_FALSE(bare.panelOpen());
  // The first strip reports to standIn, so an empty surfaces.calls speaks for this one alone,
  // which has no Space source.
  IxoSpacesStrip noSpaces(&host, nullptr, &appearance, nullptr, &surfaces);
  noSpaces.OpenCreateSpaceFlyout();
  EXPECT_TRUE(surfaces.calls.empty());
}

}  // namespace
}  // namespace ixo_client
