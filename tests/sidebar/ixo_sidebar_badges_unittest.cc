// The icons the sidebar paints on items, drawn into memory DIBs and sampled:
// the surface badge by kind and hover, folder icons by name, the pane icons
// of a saved split tile and the label of a split bookmark row.
#include "ixo_builtin_icons.h"
#include "ixo_folder_icon_picker.h"
#include "ixo_layer_window.h"
#include "ixo_sidebar_badges.h"
#include "ixo_sidebar_cell_icons.h"

#include <gtest/gtest.h>

#include <vector>

namespace ixo_sidebar_test {
namespace {

using namespace ixo_client;

// Gives each test a 64 x 64 red canvas and a palette whose colours differ from each other and from
// the red, so a sampled pixel tells what was painted there. Px and CountOf read the bitmap memory
// directly and need a GdiFlush() after drawing; Pixels() flushes by itself.
class SidebarBadgeTest : public testing::Test {
 protected:
  SidebarBadgeTest() {
    CreateDibCanvas(&canvas_, 64, 64);
    palette_.background = RGB(250, 250, 250);
    palette_.raised = RGB(255, 255, 255);
    palette_.card = RGB(252, 252, 245);
    palette_.pressed = RGB(150, 160, 170);
    palette_.text = RGB(20, 20, 20);
    palette_.textSecondary = RGB(90, 90, 90);
    palette_.ink = RGB(0, 0, 0);
    Clear(RGB(200, 0, 0));
  }
  ~SidebarBadgeTest() override { ReleaseDibCanvas(&canvas_); }

  void Clear(COLORREF colour) {
    RECT all{0, 0, canvas_.width, canvas_.height};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(canvas_.dc, &all, brush);
    DeleteObject(brush);
  }
  COLORREF Px(int x, int y) const {
    // The bitmap keeps red in bits 16 to 23 and COLORREF keeps it lowest, so the channels are
    // reordered: 0xFF1E46A0 becomes RGB(0x1E, 0x46, 0xA0).
    const uint32_t v = canvas_.pixels[y * canvas_.width + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  std::vector<uint32_t> Pixels() const {
    GdiFlush();
    return std::vector<uint32_t>(canvas_.pixels, canvas_.pixels + canvas_.width * canvas_.height);
  }
  int CountOf(COLORREF colour, const RECT& area) const {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) count += Px(x, y) == colour;
    }
    return count;
  }

  DibCanvas canvas_;
  IxoPalette palette_;
};

// The square covers pixels 20 to 39, so row 40 is the first one below it. The expected red there
// is a fixed-point product: 200 * 1899821 >> 21 = 181.
TEST_F(SidebarBadgeTest, BadgeIsARoundedSquareOfItsSizeWithAShadow) {
  const RECT box{10, 10, 50, 50};  // centre 30: a 20 px badge spans 20..40
  PaintSurfaceBadge(canvas_.dc, box, SidebarBadge{kSurfaceReader, false, RGB(200, 0, 0), nullptr, 20},
                    palette_, 96, nullptr);
  GdiFlush();
  EXPECT_EQ(Px(22, 30), palette_.card);  // inside, left of the glyph: the panel colour
  EXPECT_EQ(Px(18, 30), RGB(200, 0, 0));   // outside the square
  EXPECT_EQ(Px(30, 12), RGB(200, 0, 0));
  // The shadow one pixel under the square: the colour below, darkened.
  EXPECT_EQ(Px(30, 40), RGB(200 * 1899821 >> 21, 0, 0));
  // The reader glyph is drawn in the text colour at the centre.
  EXPECT_GE(CountOf(palette_.text, RECT{22, 22, 38, 38}), 5);
}

TEST_F(SidebarBadgeTest, AHoveredBadgeFillsPressedAndNoneDrawsNothing) {
  const RECT box{10, 10, 50, 50};
  PaintSurfaceBadge(canvas_.dc, box, SidebarBadge{kSurfacePeek, true, RGB(200, 0, 0), nullptr, 18},
                    palette_, 96, nullptr);
  GdiFlush();
  // An 18 px badge in this box covers 21 to 38, so x = 23 is inside it but well away from the
  // centre.
  EXPECT_EQ(Px(23, 30), palette_.pressed);
  Clear(RGB(200, 0, 0));
  const std::vector<uint32_t> before = Pixels();
  PaintSurfaceBadge(canvas_.dc, box, SidebarBadge{kSurfaceNone, false, 0, nullptr, 18}, palette_,
                    96, nullptr);
  PaintSurfaceBadge(canvas_.dc, RECT{}, SidebarBadge{kSurfacePeek, false, 0, nullptr, 18},
                    palette_, 96, nullptr);
  // One comparison covers both calls: neither the kind kSurfaceNone nor an empty rectangle may
  // change a single pixel.
  EXPECT_EQ(Pixels(), before);
}

TEST_F(SidebarBadgeTest, APeekBadgeShowsTheSurfacesFavicon) {
  // A single opaque colour survives scaling unchanged, so the centre can be compared exactly.
  SidebarPixels favicon{std::vector<uint32_t>(12 * 12, 0xFF1E46A0u), 12, 12};
  PaintSurfaceBadge(canvas_.dc, RECT{10, 10, 50, 50},
                    SidebarBadge{kSurfacePeek, false, RGB(200, 0, 0), &favicon, 18}, palette_, 96,
                    nullptr);
  GdiFlush();
  EXPECT_EQ(Px(30, 30), RGB(0x1E, 0x46, 0xA0));
}

TEST_F(SidebarBadgeTest, FolderIconsFollowTheirNames) {
  const RECT rect{8, 8, 40, 40};
  // Starts from white each time, so two results can differ only through the icon.
  auto draw = [&](const std::string& name, bool open) {
    Clear(RGB(255, 255, 255));
    DrawSidebarFolderIcon(canvas_.dc, rect, name, RGB(0, 0, 0), open);
    return Pixels();
  };
  const std::vector<uint32_t> plain = draw("default", false);
  EXPECT_NE(plain, draw("", true)) << "an open folder differs from a closed one";
  EXPECT_EQ(draw("no-such-icon", false), plain);
  Clear(RGB(255, 255, 255));
  // If nothing were drawn at all, the equality for the unknown name would hold too; this rules
  // that out.
  EXPECT_NE(plain, Pixels()) << "the plain folder draws something";
  std::string chosen;
  // Takes the first choice that isn't the default and has a built-in icon, since a name without
  // one could end up as the plain folder.
  for (const FolderIconChoice& choice : FolderIconChoices()) {
    if (choice.name != DefaultFolderIconName() && LookupBuiltinIcon(choice.name)) {
      chosen = choice.name;
      break;
    }
  }
  ASSERT_FALSE(chosen.empty());
  EXPECT_NE(draw(chosen, false), plain);
}

// The icons are centred on x = 50. Two of 16 px with a gap of 4 are 36 wide and start at 32; three
// of 14 with gaps of 3 start at 26; four of 12 with gaps of 2 start at 23. Seven panes still give
// four boxes.
TEST(SidebarCellIconsTest, TileIconsStandInOneCentredRow) {
  const RECT tile{0, 0, 100, 40};  // centre (50, 20)
  struct Case {
    int panes;
    bool strip;
    std::vector<LONG> lefts;
    int size;
  } cases[] = {
      {1, false, {41}, 18},
      {1, true, {42}, 16},
      {2, false, {32, 52}, 16},
      {3, false, {26, 43, 60}, 14},
      {4, false, {23, 37, 51, 65}, 12},
      {7, false, {23, 37, 51, 65}, 12},
  };
  for (const Case& c : cases) {
    const std::vector<RECT> boxes = PinnedTileIconBoxes(tile, c.panes, c.strip, 96);
    // Stops the test on a wrong count, because the loop below indexes both lists.
    ASSERT_EQ(boxes.size(), c.lefts.size()) << c.panes;
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_EQ(boxes[i].left, c.lefts[i]) << c.panes << " pane " << i;
      EXPECT_EQ(boxes[i].right - boxes[i].left, c.size);
      EXPECT_EQ(boxes[i].top, 20 - c.size / 2);
      EXPECT_EQ(boxes[i].bottom, 20 + c.size / 2);
    }
  }
  // Scaled at 144 dpi: two 24 px icons 30 apart.
  const std::vector<RECT> big = PinnedTileIconBoxes(tile, 2, false, 144);
  // At 144 dpi sizes grow by 1.5: the 20 px step becomes 30 and the 16 px icon 24.
  EXPECT_EQ(big[1].left - big[0].left, 30);
  EXPECT_EQ(big[0].right - big[0].left, 24);
}

TEST(SidebarCellIconsTest, SplitRowLabelsJoinThePaneTitles) {
  auto row = [](std::wstring title, std::string urlB, std::wstring titleB,
                std::vector<std::wstring> more) {
    SidebarCellRecord r;
    r.title = std::move(title);
    r.urlB = std::move(urlB);
    r.titleB = std::move(titleB);
    for (auto& t : more) r.panes.push_back(SidebarCellPane{"https://x/", t});
    return r;
  };
  struct Case {
    SidebarCellRecord record;
    std::wstring label;
  } cases[] = {
      {row(L"Mail", "", L"", {}), L"Mail"},
      {row(L"Mail", "https://cal.example/", L"Calendar", {}), L"Mail \u2022 Calendar"},
      {row(L"Mail", "https://www.cal.example/week/3?x", L"", {}), L"Mail \u2022 cal.example"},
      {row(L"Mail", "https://cal.example/", L"Cal", {L"Docs", L"", L"Chat"}),
       L"Mail \u2022 Cal \u2022 Docs \u2022 Chat"},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitRowLabel(c.record), c.label);
}

}  // namespace
}  // namespace ixo_sidebar_test
