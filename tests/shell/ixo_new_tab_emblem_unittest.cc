// The empty page's emblem masks, expanded from their stored runs.
#include <gtest/gtest.h>

#include <vector>

#include "ixo_new_tab_emblem.h"

namespace ixo_client {
namespace {

constexpr size_t kPixels = 192 * 192;

TEST(IxoNewTabEmblemTest, RunsExpandToExactlyOneMask) {
  struct Case {
    std::vector<uint8_t> runs;
    size_t covered;  // leading bytes of value 255
  } cases[] = {
      {{3, 255}, 3},                  // short: filled up with transparent bytes
      {{0, 255, 2, 255}, 2},          // a count of 0 adds nothing
      {{2, 255, 7}, 2},               // a trailing single byte is ignored
      {{}, 0},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> mask = ExpandRunLengthMask(c.runs.data(), c.runs.size());
    ASSERT_EQ(mask.size(), kPixels);
    for (size_t i = 0; i < c.covered; ++i) EXPECT_EQ(mask[i], 255);
    EXPECT_EQ(mask[c.covered], 0);
    EXPECT_EQ(mask.back(), 0);
  }
  // Too long: cut at the mask's end.
  std::vector<uint8_t> runs;
  for (int i = 0; i < 200; ++i) {
    runs.push_back(255);
    runs.push_back(static_cast<uint8_t>(i % 2 ? 9 : 200));
  }
  const std::vector<uint8_t> cut = ExpandRunLengthMask(runs.data(), runs.size());
  ASSERT_EQ(cut.size(), kPixels);
  EXPECT_EQ(cut[kPixels - 1], (kPixels - 1) / 255 % 2 ? 9 : 200);
}

TEST(IxoNewTabEmblemTest, MasksAreTheEmblemAndItsIncognitoVariant) {
  const EmblemMask& regular = NewTabEmblemMask();
  const EmblemMask& incognito = NewTabIncognitoEmblemMask();
  EXPECT_EQ(&regular, &NewTabEmblemMask()) << "expanded once";
  for (const EmblemMask* m : {&regular, &incognito}) {
    ASSERT_EQ(m->width, 192);
    ASSERT_EQ(m->height, 192);
    ASSERT_NE(m->pixels, nullptr);
    EXPECT_EQ(m->pixels[0], 0) << "corners are transparent";
    EXPECT_EQ(m->pixels[kPixels - 1], 0);
    EXPECT_EQ(m->pixels[140 * 192 + 96], 255) << "the drop's body is covered";
  }
  // The incognito emblem wears a mask across the drop, with two eye holes.
  EXPECT_EQ(regular.pixels[112 * 192 + 96], 255);
  EXPECT_EQ(incognito.pixels[112 * 192 + 96], 0);
  EXPECT_EQ(incognito.pixels[115 * 192 + 76], 255);
  EXPECT_EQ(incognito.pixels[115 * 192 + 116], 255);
  EXPECT_EQ(incognito.pixels[140 * 192 + 96], 255);
}

}  // namespace
}  // namespace ixo_client
