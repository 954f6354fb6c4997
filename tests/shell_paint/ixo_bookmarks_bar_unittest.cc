/*
 * Paints the bookmarks bar into a memory bitmap and checks both the returned hit list and chosen
 * pixels. Each test runs once per palette, with the test parameter as the index into
 * ThreePalettes(). Input() joins the fixture's bar rectangle and font with that palette and the
 * caller's entries; the test may then add a page colour before it paints. The font is made and
 * deleted around each test, so no paint call may happen outside that span.
 */
#include <gtest/gtest.h>

#include "ixo_bookmarks_bar.h"
#include "ixo_fonts.h"
#include "ixo_shell_paint_fixture.h"

namespace ixo_client {
namespace {

class BookmarksBarTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { font_ = CreateUiFont(96, 13, FW_NORMAL); }
  void TearDown() override { DeleteObject(font_); }
  // Hands on the address of the caller's vector, so the vector must stay alive until painting is
  // done.
  BookmarksBarInput Input(const std::vector<BookmarkBarEntry>* entries) const {
    BookmarksBarInput in;
    in.bar = bar_;
    in.palette = ThreePalettes()[GetParam()].palette;
    in.font = font_;
    in.entries = entries;
    return in;
  }
  // Right and bottom are exclusive, and an empty rectangle gives false. The comparison goes
  // through Colour(), so a difference in alpha alone does not count.
  bool AnyPixelDiffers(const MemoryDib& dib, const RECT& r, COLORREF fill) const {
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        if (dib.Colour(x, y) != fill) return true;
      }
    }
    return false;
  }
  HFONT font_ = nullptr;
  // 760 px wide and 28 px high; its right edge meets the edge of the 1000 px bitmaps used below.
  const RECT bar_{240, 44, 1000, 72};
};

// The index is appended to keep titles distinct: Entries(3, L"Top ") gives "Top 0", "Top 1" and
// "Top 2". All other fields keep their defaults.
std::vector<BookmarkBarEntry> Entries(int count, const std::wstring& title) {
  std::vector<BookmarkBarEntry> entries(count);
  for (int i = 0; i < count; ++i) entries[i].title = title + std::to_wstring(i);
  return entries;
}

TEST_P(BookmarksBarTest, ChipsThatDoNotFitEndWithTheChevron) {
  const auto entries = Entries(8, L"A bookmark with a long enough title number ");
  MemoryDib dib(1000, 100);
  const IxoPalette palette = ThreePalettes()[GetParam()].palette;
  dib.Fill(palette.background);
  BookmarksBarInput in = Input(&entries);
  in.pageColor = RGB(30, 90, 160);
  const BookmarksBarResult result = PaintBookmarksBar(dib.dc(), in);
  // At least one chip and the chevron are needed; stopping here keeps back() from running on an
  // empty list.
  ASSERT_GE(result.hits.size(), 2u);
  const BookmarkBarHit& chevron = result.hits.back();
  const int chips = static_cast<int>(result.hits.size()) - 1;
  EXPECT_TRUE(chevron.overflow);
  // The chevron carries the index of the first entry that has no chip: with chips 0 to 2 shown it
  // would be 3.
  EXPECT_EQ(chevron.index, chips);
  EXPECT_LT(chips, 8);
  EXPECT_EQ(chevron.rect.right, bar_.right - 8);
  EXPECT_EQ(chevron.rect.left, bar_.right - 32);
  // Every chip: capped at 196 px, 24 px high, 8 px apart, left of the chevron.
  int x = bar_.left + 8;
  // x follows the expected left edge. The first chip starts at 248; if it is 196 px wide it ends
  // at 444 and the next must start at 452.
  for (int i = 0; i < chips; ++i) {
    const BookmarkBarHit& hit = result.hits[i];
    EXPECT_FALSE(hit.overflow);
    EXPECT_EQ(hit.index, i);
    EXPECT_EQ(hit.rect.left, x);
    EXPECT_LE(hit.rect.right - hit.rect.left, 196);
    EXPECT_EQ(hit.rect.bottom - hit.rect.top, 24);
    EXPECT_LE(hit.rect.right, chevron.rect.left);
    x = hit.rect.right + 8;
  }
  // Filled with the page colour; the chevron's glyph is drawn on it.
  EXPECT_EQ(dib.Colour(bar_.right - 2, bar_.top + 1), RGB(30, 90, 160));
  EXPECT_TRUE(AnyPixelDiffers(dib, chevron.rect, RGB(30, 90, 160)));
  EXPECT_EQ(result.pageColor, std::optional<COLORREF>(RGB(30, 90, 160)));
}

TEST_P(BookmarksBarTest, EverythingFitsWithoutChevronAndDeeperEntriesAreSkipped) {
  auto entries = Entries(3, L"Top ");
  // The last field is the depth, here 1. The vector becomes Top 0, Nested, Top 1, Top 2, so the
  // hits carry 0, 2 and 3: an index counts positions in the full vector, not visible chips.
  entries.insert(entries.begin() + 1, BookmarkBarEntry{L"Nested", false, "", {}, 0, 0, 1});
  MemoryDib dib(1000, 100);
  const BookmarksBarResult result = PaintBookmarksBar(dib.dc(), Input(&entries));
  ASSERT_EQ(result.hits.size(), 3u);
  EXPECT_EQ(result.hits[0].index, 0);
  EXPECT_EQ(result.hits[1].index, 2);
  EXPECT_EQ(result.hits[2].index, 3);
  for (const BookmarkBarHit& hit : result.hits) EXPECT_FALSE(hit.overflow);
  // No page colour was put in, so none may come out.
  EXPECT_FALSE(result.pageColor.has_value());
}

TEST_P(BookmarksBarTest, NoTopLevelBookmarkShowsTheHintAndNoHits) {
  const std::vector<BookmarkBarEntry> entries;
  MemoryDib dib(1000, 100);
  const IxoPalette palette = ThreePalettes()[GetParam()].palette;
  dib.Fill(palette.background);
  const BookmarksBarResult result = PaintBookmarksBar(dib.dc(), Input(&entries));
  EXPECT_TRUE(result.hits.empty());
  EXPECT_TRUE(AnyPixelDiffers(dib, RECT{bar_.left + 12, bar_.top, bar_.left + 200, bar_.bottom},
                              palette.background));
  // Nothing left of the text's start.
  EXPECT_FALSE(AnyPixelDiffers(dib, RECT{bar_.left, bar_.top, bar_.left + 11, bar_.bottom},
                               palette.background));
}

TEST_P(BookmarksBarTest, EmptyBarPaintsNothing) {
  const auto entries = Entries(2, L"x");
  MemoryDib dib(100, 100);
  // The fill differs from the page colour RGB(1, 1, 1) set below, so a stray background fill would
  // show at the probed pixel.
  dib.Fill(0x010203);
  BookmarksBarInput in = Input(&entries);
  in.bar = RECT{};
  in.pageColor = RGB(1, 1, 1);
  EXPECT_TRUE(PaintBookmarksBar(dib.dc(), in).hits.empty());
  EXPECT_EQ(dib.Colour(50, 50), 0x010203u);
}

// The values must stay within the size of ThreePalettes(). The palette name becomes the test's
// suffix, so it has to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Palettes, BookmarksBarTest, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return ThreePalettes()[info.param].name;
                         });

}  // namespace
}  // namespace ixo_client
