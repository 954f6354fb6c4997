/*
 * Tests the card style, three small numbers for palette, texture and ornament, and what is derived
 * from it. A style is stored per account as a map of names, so the tests convert it to names and
 * back, both directly and through preferences saved on disk. Unknown names fall back to the value
 * 0 instead of failing. The remaining tests cover random styles, the pairing of palettes with
 * themes, and the background colour for exports.
 */
#include "ixo_profile_card_style.h"

#include "ixo_account_storage.h"
#include "ixo_preferences.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/ixo_test_util.h"

namespace ixo_client {
namespace {

TEST(ProfileCardStyleTest, EveryStyleSurvivesTheAccountStorageRoundTrip) {
  ixo_test::TempDir base;
  IxoPreferences prefs([] {});
  prefs.Load(base.path());
  // Walks through all 8 x 6 x 6 = 288 combinations, each overwriting the one before under the same
  // account.
  for (CardPalette p = 0; p < kCardPaletteCount; ++p) {
    for (CardTexture t = 0; t < kCardTextureCount; ++t) {
      for (CardOrnament o = 0; o < kCardOrnamentCount; ++o) {
        const ProfileCardStyle style{p, t, o};
        ASSERT_TRUE(prefs.SetProfileCardStyleFor("account-1", ProfileCardStyleToMap(style)));
        const CardStyleMap stored = prefs.ProfileCardStyleFor("account-1");
        ASSERT_EQ(stored.size(), 3u);
        EXPECT_EQ(ProfileCardStyleFromMap(stored), style) << p << " " << t << " " << o;
      }
    }
  }
  // A second preferences object reads what the first stored on disk.
  IxoPreferences reread([] {});
  reread.Load(base.path());
  // The loops above end with the highest value of each part, so 7, 5, 5 is the style left on disk.
  EXPECT_EQ(ProfileCardStyleFromMap(reread.ProfileCardStyleFor("account-1")),
            (ProfileCardStyle{7, 5, 5}));
  EXPECT_TRUE(reread.ProfileCardStyleFor("never-stored").empty());
  // A style cannot be stored without an account id, so the empty one is refused.
  EXPECT_FALSE(prefs.SetProfileCardStyleFor("", ProfileCardStyleToMap({1, 1, 1})));
}

TEST(ProfileCardStyleTest, StoredNamesMatchExactlyAndFallBackToTheFirstValue) {
  struct Case {
    CardStyleMap map;
    ProfileCardStyle expected;
  };
  // Each part is looked up by itself, so one bad name does not spoil the others: in the last case
  // " blue" falls back to 0, while brushed and periodic still give 3 and 2. Case and spaces count,
  // and unknown keys such as color are ignored.
  const Case cases[] = {
      {{}, {0, 0, 0}},
      {{{"palette", "gold"}, {"texture", "stardust"}, {"ornament", "epicycloid"}}, {7, 5, 4}},
      {{{"palette", "Gold"}}, {0, 0, 0}},
      {{{"texture", "waves "}}, {0, 0, 0}},
      {{{"ornament", "NONE"}}, {0, 0, 0}},
      {{{"ornament", "none"}}, {0, 0, 5}},
      {{{"palette", "coral"}, {"texture", "diamond"}, {"ornament", "lotus"}, {"color", "x"}},
       {6, 4, 1}},
      {{{"palette", " blue"}, {"texture", "brushed"}, {"ornament", "periodic"}}, {0, 3, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProfileCardStyleFromMap(c.map), c.expected)
        << StyleMapValue(c.map, "palette") << "/" << StyleMapValue(c.map, "texture") << "/"
        << StyleMapValue(c.map, "ornament");
  }
  const CardStyleMap map = ProfileCardStyleToMap({3, 2, 4});
  EXPECT_EQ(map, (CardStyleMap{{"palette", "blue"}, {"texture", "guilloche"},
                               {"ornament", "epicycloid"}}));
}

TEST(ProfileCardStyleTest, RandomStylesReachEveryValueButNeverTheBareOrnament) {
  std::set<CardPalette> palettes;
  std::set<CardTexture> textures;
  std::set<CardOrnament> ornaments;
  // With at most eight values per part, 2000 draws make it practically impossible to miss one by
  // chance.
  for (int i = 0; i < 2000; ++i) {
    const ProfileCardStyle style = RandomProfileCardStyle();
    ASSERT_LT(style.palette, kCardPaletteCount);
    ASSERT_LT(style.texture, kCardTextureCount);
    // Strictly below none, which is the last ornament, so a random card always gets a seal.
    ASSERT_LT(style.ornament, kCardOrnamentNone);
    palettes.insert(style.palette);
    textures.insert(style.texture);
    ornaments.insert(style.ornament);
  }
  EXPECT_EQ(palettes, (std::set<CardPalette>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(textures, (std::set<CardTexture>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(ornaments, (std::set<CardOrnament>{0, 1, 2, 3, 4}));
  // The palette is the top three bits of the generator's first output: seed
  // 5489 (the generator's default) first yields 3499211612 = 0b110...
  EXPECT_EQ(ProfileCardStyleFromSeed(5489).palette, 3499211612u >> 29);
  EXPECT_EQ(ProfileCardStyleFromSeed(77), ProfileCardStyleFromSeed(77));
}

TEST(ProfileCardStyleTest, PalettesFollowThemesBothWays) {
  const char* themes[] = {"pure", "mint", "aqua", "mist", "iris", "petal", "coral", "amber"};
  for (CardPalette p = 0; p < kCardPaletteCount; ++p) {
    EXPECT_STREQ(ThemeForCardPalette(p), themes[p]);
    EXPECT_EQ(CardPaletteForTheme(themes[p]), p);
  }
  // An unknown theme gives palette 0, the same answer as for pure, so callers cannot tell the two
  // apart. The match is case sensitive.
  EXPECT_EQ(CardPaletteForTheme("no-such-theme"), 0u);
  EXPECT_EQ(CardPaletteForTheme("Amber"), 0u);
}

TEST(ProfileCardStyleTest, ExportBackdropIsADarkPaletteHueAndBlackForSilver) {
  // Every colour but the black has 0x47 as its highest channel and 0x19 as its lowest, so these
  // backdrops are equally dark and saturated and differ only in hue.
  const COLORREF expected[] = {RGB(0, 0, 0),          RGB(0x1E, 0x47, 0x19),
                               RGB(0x19, 0x45, 0x47), RGB(0x19, 0x3A, 0x47),
                               RGB(0x1D, 0x19, 0x47), RGB(0x43, 0x19, 0x47),
                               RGB(0x47, 0x1D, 0x19), RGB(0x47, 0x3C, 0x19)};
  for (CardPalette p = 0; p < kCardPaletteCount; ++p) {
    // The first and last texture must give the same colour, as only the palette may decide it.
    for (CardTexture t : {0u, 5u}) {
      EXPECT_EQ(CardExportBackdrop({p, t, 2}), expected[p]) << "palette " << p;
    }
  }
}

}  // namespace
}  // namespace ixo_client
