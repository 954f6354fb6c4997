/*
 * Covers the pictures that follow the pointer during a sidebar drag, in two layers. The first
 * tests render tile and row previews into memory and probe single pixels, with a fixed palette at
 * known scales. The window tests create the real drag image, start the visuals, send pointer moves
 * through a fake host and read back the mode, size and position. The host's counters persist over
 * a whole test, so they show when a preview or card was reused and when it was built again.
 */
#include "ixo_sidebar_drag_visuals.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ixo_pixel_images.h"
#include "ixo_popup_owner.h"

namespace ixo_client {
namespace {

using ixo_sidebar_test::Solid;

// The colour without alpha.
uint32_t At(const PixelImage& image, int x, int y) {
  // Alpha is masked off, so expected colours are written as six digits, 0xRRGGBB.
  return ixo_sidebar_test::At(image, x, y) & 0x00ffffffu;
}

void Set(PixelImage* image, int x, int y, uint32_t bgra) {
  // The row is widened to size_t before the multiplication, and 4 bytes are copied per pixel.
  // There is no bounds check, so the caller must pass a point inside the image.
  std::memcpy(&image->bytes[(static_cast<size_t>(y) * image->width + x) * 4], &bgra, 4);
}

SidebarPixels Icon(int side, uint32_t bgra) {
  SidebarPixels icon;
  icon.width = side;
  icon.height = side;
  icon.pixels.assign(static_cast<size_t>(side) * side, bgra);
  return icon;
}

// The colours are greys with equal channels, so a fill reads the same in RGB and BGR order: 235
// becomes 0xebebeb.
IxoPalette Palette() {
  IxoPalette palette;
  palette.hover = RGB(235, 235, 235);
  palette.border = RGB(150, 150, 150);
  palette.text = RGB(20, 20, 20);
  palette.textSecondary = RGB(90, 90, 90);
  palette.surface = RGB(250, 250, 250);
  return palette;
}

TEST(SidebarDragVisualsTest, UniformImagesAreTheOnesWhoseSamplesShareAColour) {
  // The pixel at (10, 5) differs by a single step of blue. The image must then count as not
  // uniform, so the comparison has no tolerance.
  PixelImage sampleOff = Solid(240, 120, 0xff102030u);
  // (5, 2) is the first sample point of a 240 x 120 image (x = 240 / 24).
  Set(&sampleOff, 10, 5, 0xff102031u);
  PixelImage between = Solid(240, 120, 0xff102030u);
  // Black is as far from the fill as can be, yet (11, 6) lies off the sample grid and must go
  // unnoticed.
  Set(&between, 11, 6, 0xff000000u);
  PixelImage alphaOnly = Solid(240, 120, 0xff102030u);
  // This hits the same sample point as sampleOff but changes alpha alone, which the comparison has
  // to ignore.
  Set(&alphaOnly, 10, 5, 0x00102030u);
  struct Case {
    const char* name;
    PixelImage image;
    bool uniform;
  } cases[] = {
      {"empty", PixelImage{}, true},
      {"solid", Solid(64, 64, 0xff336699u), true},
      {"a sample differs", sampleOff, false},
      {"between samples", between, true},
      {"alpha only", alphaOnly, true},
      {"one pixel", Solid(1, 1, 0xff000000u), true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUniformImage(c.image), c.uniform) << c.name;
}

TEST(SidebarDragVisualsTest, TilePreviewWidthIsAThirdOfTheColumnHeldInBounds) {
  struct Case {
    int column;
    bool split;
    int cell;
    int dpi;
    int width;
  } cases[] = {
      {248, false, 100, 96, 72},   // (248 - 32) / 3
      {248, true, 200, 96, 144},   // doubled for a split
      {248, true, 120, 96, 120},   // no wider than the cell
      {140, false, 100, 96, 44},   // at least 44 px
      {496, false, 200, 192, 144}, // scaled margins: (496 - 64) / 3
  };
  for (const Case& c : cases) {
    // The order of the steps shows in the numbers: a split doubles 72 to 144 before the cell caps
    // it at 120, and (140 - 32) / 3 = 36 is raised to 44.
    EXPECT_EQ(TilePreviewWidth(c.column, c.split, c.cell, c.dpi), c.width) << c.column;
  }
}

TEST(SidebarDragVisualsTest, TilePreviewsDrawTheFaviconsOrTheFirstLetter) {
  SidebarDragVisualItem item;
  item.found = true;
  item.title = L"Mail";
  item.favicon = Icon(16, 0xff2050e0u);
  const PixelImage single = RenderTilePreview(item, 72, 40, Palette(), nullptr, 96);
  ASSERT_EQ(single.width, 72);
  ASSERT_EQ(single.height, 40);
  // Drawn at its own size in the centred 18 px box: 16 px centred.
  EXPECT_EQ(At(single, 36, 20), 0x2050e0u);
  // The 16 px icon covers x 28 to 43 in a 72 px tile, so 28 is its first column, and 26 lies
  // outside even the 18 px box.
  EXPECT_EQ(At(single, 28, 20), 0x2050e0u);
  EXPECT_NE(At(single, 26, 20), 0x2050e0u);
  EXPECT_EQ(At(single, 10, 20), 0xebebebu);  // the tile fill (BGR of 235)

  item.split = true;
  item.faviconB = Icon(16, 0xffe05020u);
  const PixelImage split = RenderTilePreview(item, 144, 40, Palette(), nullptr, 96);
  // First box ends 2 px left of the centre, the second starts 2 px right.
  EXPECT_EQ(At(split, 72 - 3, 20), 0x2050e0u);
  // Pixels 69 and 74 are the inner edges of the two icons. Pixel 72 falls in the 4 px between them
  // and shows the tile fill.
  EXPECT_EQ(At(split, 72 + 2, 20), 0xe05020u);
  EXPECT_EQ(At(split, 72, 20), 0xebebebu);

  SidebarDragVisualItem bare;
  bare.found = true;
  bare.title = L"Wiki";
  const PixelImage letter = RenderTilePreview(bare, 72, 40, Palette(), nullptr, 96);
  // Counts the pixels that differ from the fill in the middle 20 x 20 square. A low threshold
  // keeps the check independent of the font's exact shapes.
  int ink = 0;
  for (int y = 10; y < 30; ++y) {
    for (int x = 26; x < 46; ++x) ink += At(letter, x, y) != 0xebebebu;
  }
  EXPECT_GT(ink, 10) << "no letter in the middle";
  // An item with nothing set, or a width of zero, must give an empty image, not a blank tile.
  EXPECT_TRUE(RenderTilePreview(SidebarDragVisualItem{}, 72, 40, Palette(), nullptr, 96).empty());
  EXPECT_TRUE(RenderTilePreview(item, 0, 40, Palette(), nullptr, 96).empty());
}

TEST(SidebarDragVisualsTest, RowPreviewsDrawTheIconThenTheTitle) {
  SidebarDragVisualItem item;
  item.found = true;
  item.title = L"Calendar";
  item.favicon = Icon(14, 0xff20a040u);
  const PixelImage row = RenderRowPreview(item, 200, 32, Palette(), nullptr, 96);
  ASSERT_EQ(row.width, 200);
  // The 14 px box starts at 6 + 1 and is centred vertically.
  EXPECT_EQ(At(row, 7, 16), 0x20a040u);
  // The icon's columns run from 7 to 20, so 20 is the last one in its colour and 22 is already
  // past it.
  EXPECT_EQ(At(row, 20, 16), 0x20a040u);
  EXPECT_NE(At(row, 22, 16), 0x20a040u);
  int ink = 0;
  for (int y = 4; y < 28; ++y) {
    // The scan starts at x 30, clear of the icon, so whatever differs from the fill here comes
    // from the title.
    for (int x = 30; x < 196; ++x) ink += At(row, x, y) != 0xebebebu;
  }
  EXPECT_GT(ink, 20) << "no title after the icon";
}

// Records what the choice asked for; the picture is the real process-wide one.
class FakeVisualHost : public SidebarDragVisualHost {
 public:
  // The fixed shift of 100 lets a test tell client from screen coordinates: a pointer at client x
  // 60 must place the picture around screen x 160.
  POINT VisualToScreen(POINT client) override { return {client.x + 100, client.y + 100}; }
  bool IsOverSidebar(POINT client) override { return client.x < 200; }
  bool TilePreviewSize(int, int* width, int* height) override {
    // Returning false says there is no room for a tile, and the output sizes are left untouched.
    if (!tiles) return false;
    *width = tileWidth;
    *height = 40;
    return true;
  }
  bool RowPreviewSize(int* width, int* height) override {
    *width = 180;
    *height = 32;
    return true;
  }
  PixelImage TilePreview(int width, int height) override {
    ++tileRenders;
    return Solid(width, height, 0xff808080u);
  }
  PixelImage RowPreview(int width, int height) override {
    ++rowRenders;
    return Solid(width, height, 0xff808080u);
  }
  bool InTabStrip(POINT) override { return false; }
  void PlaceInStrip(POINT) override {}
  DragCard BuildDragCard(bool* sourceIsActiveTab) override {
    ++cardBuilds;
    // Visibility is read during the call, since the picture may be shown again by the time the
    // test can look.
    cardBuiltWhileShown = IsWindowVisible(DragImageWindowForTesting()) != FALSE;
    *sourceIsActiveTab = activeTab;
    DragCard card;
    card.first.title = L"Page";
    return card;
  }
  DragCard NewTabCard() override {
    ++newTabCards;
    DragCard card;
    card.first.title = L"New Tab";
    return card;
  }
  IxoPalette VisualPalette() override { return Palette(); }
  // Scaling is one to one, so the sizes the tests expect are plain pixels.
  int VisualScale(int value) override { return value; }

  bool tiles = true;
  int tileWidth = 72;
  bool activeTab = false;
  int tileRenders = 0;
  int rowRenders = 0;
  int cardBuilds = 0;
  int newTabCards = 0;
  // Starts as true so that a card that was never built cannot pass for one built with the picture
  // hidden.
  bool cardBuiltWhileShown = true;
};

// Gives each test a live 180 x 32 drag image with its own owner window, host and visuals. The
// order matters: the image must exist before Start, and it is destroyed before the window that
// owns it.
class SidebarDragVisualsWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    owner_ = ixo_sidebar_test::CreatePopupOwner();
    ASSERT_TRUE(owner_);
    CreateDragImage(owner_, 96, Solid(180, 32, 0xff336699u), 6, {20, 10}, {150, 150});
    ASSERT_TRUE(IsDragImageLive());
    visuals_.Start();
  }
  void TearDown() override {
    DestroyDragImage();
    DestroyWindow(owner_);
  }
  void Move(DragSourceKind source, DropBand band, POINT p) {
    // Goes through the same entry point for source, band and position, so a test reads as a
    // sequence of pointer moves.
    visuals_.Update(host_, source, band, 0, p);
  }
  // Measures the real window, not the rendered image, so it also catches a picture that was
  // rendered but never put on show.
  static SIZE Shown() {
    RECT r{};
    GetWindowRect(DragImageWindowForTesting(), &r);
    return {r.right - r.left, r.bottom - r.top};
  }

  HWND owner_ = nullptr;
  FakeVisualHost host_;
  SidebarDragVisuals visuals_;
};

TEST_F(SidebarDragVisualsWindowTest, ATabShowsAsATileOverThePinsAndAsACardAwayFromTheSidebar) {
  Move(DragSourceKind::kTab, DropBand::kTabs, {50, 50});
  // The modes seen in these tests are 0 for the picture the drag started with, 1 for a tile or row
  // preview, 2 for the page's card and 3 for the new tab card.
  EXPECT_EQ(DragImageModeForTesting(), 0);
  Move(DragSourceKind::kTab, DropBand::kPins, {50, 20});
  EXPECT_EQ(DragImageModeForTesting(), 1);
  EXPECT_EQ(Shown().cx, 72);
  // The same preview is only moved; another width renders it again.
  Move(DragSourceKind::kTab, DropBand::kPins, {60, 22});
  EXPECT_EQ(host_.tileRenders, 1);
  RECT r{};
  GetWindowRect(DragImageWindowForTesting(), &r);
  // Client x 60 is screen x 160, and half of the 72 px tile is 36, so the left edge is at 124.
  EXPECT_EQ(r.left, 160 - 36);  // centred on the pointer
  // The pointer stays where it was on the next move, so the changed width alone has to cause the
  // second render.
  host_.tileWidth = 144;
  Move(DragSourceKind::kTab, DropBand::kPins, {60, 22});
  EXPECT_EQ(host_.tileRenders, 2);
  EXPECT_EQ(Shown().cx, 144);
  // Back over the list: the row again.
  Move(DragSourceKind::kTab, DropBand::kTabs, {50, 80});
  EXPECT_EQ(DragImageModeForTesting(), 0);
  EXPECT_EQ(Shown().cx, 180);
  // Away from the sidebar: the card, built once with the picture hidden.
  Move(DragSourceKind::kTab, DropBand::kOutside, {400, 80});
  EXPECT_EQ(DragImageModeForTesting(), 2);
  EXPECT_EQ(host_.cardBuilds, 1);
  EXPECT_FALSE(host_.cardBuiltWhileShown);
  GetWindowRect(DragImageWindowForTesting(), &r);
  EXPECT_EQ(r.left + (r.right - r.left) / 2, 500);
  // The pointer at client (400, 80) is screen (500, 180). The card is centred on it across and has
  // it three quarters of the way down.
  EXPECT_EQ(r.top + (r.bottom - r.top) * 3 / 4, 180);
  Move(DragSourceKind::kTab, DropBand::kTabs, {50, 80});
  // The card comes back after a detour over the list without a second build. This tab is not the
  // active one, so the page area shows its own card too.
  Move(DragSourceKind::kTab, DropBand::kContent, {420, 90});
  EXPECT_EQ(DragImageModeForTesting(), 2);
  EXPECT_EQ(host_.cardBuilds, 1);
  EXPECT_EQ(host_.newTabCards, 0);
}

TEST_F(SidebarDragVisualsWindowTest, TheActiveTabOverThePageShowsTheNewTabCard) {
  // The host reports this flag when the card is built, so it has to be set before the first move
  // away from the sidebar.
  host_.activeTab = true;
  Move(DragSourceKind::kTab, DropBand::kContent, {400, 80});
  EXPECT_EQ(DragImageModeForTesting(), 3);
  EXPECT_TRUE(visuals_.newTabCardShown());
  Move(DragSourceKind::kTab, DropBand::kContent, {410, 85});
  EXPECT_EQ(DragImageModeForTesting(), 3);
  // On to the outside of the window: the page's card.
  Move(DragSourceKind::kTab, DropBand::kOutside, {600, 85});
  EXPECT_EQ(DragImageModeForTesting(), 2);
  EXPECT_FALSE(visuals_.newTabCardShown());
  Move(DragSourceKind::kTab, DropBand::kContent, {400, 85});
  EXPECT_EQ(DragImageModeForTesting(), 3);
  // Switching between both cards three times must not ask for the page's card again.
  EXPECT_EQ(host_.cardBuilds, 1);
}

TEST_F(SidebarDragVisualsWindowTest, APinShowsAsARowOverTheListsAndBookmarksNeverAsTiles) {
  Move(DragSourceKind::kPin, DropBand::kPins, {50, 20});
  // Over its own band a pin keeps the picture it was picked up with.
  EXPECT_EQ(DragImageModeForTesting(), 0);
  Move(DragSourceKind::kPin, DropBand::kTabs, {50, 80});
  EXPECT_EQ(DragImageModeForTesting(), 1);
  EXPECT_EQ(host_.rowRenders, 1);
  EXPECT_EQ(Shown().cx, 180);
  Move(DragSourceKind::kPin, DropBand::kBookmarks, {50, 120});
  // Going from the tab list to the bookmarks keeps the same row preview, so the count stays at 1.
  EXPECT_EQ(host_.rowRenders, 1);
  // A new drag of a bookmark: without room for a tile the row stays.
  CreateDragImage(owner_, 96, Solid(180, 32, 0xff336699u), 6, {20, 10}, {150, 150});
  // Start has to follow the new image, as in SetUp, so that the second drag does not go on from
  // the pin's state.
  visuals_.Start();
  host_.tiles = false;
  Move(DragSourceKind::kBookmark, DropBand::kPins, {50, 20});
  EXPECT_EQ(DragImageModeForTesting(), 0);
  Move(DragSourceKind::kBookmark, DropBand::kTabs, {50, 80});
  EXPECT_EQ(DragImageModeForTesting(), 0);
  // The counters span both drags: the single row render belongs to the pin, and the bookmark added
  // none.
  EXPECT_EQ(host_.tileRenders, 0);
  EXPECT_EQ(host_.rowRenders, 1);
}

}  // namespace
}  // namespace ixo_client
