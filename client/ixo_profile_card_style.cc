#include "ixo_profile_card_style.h"

#include "ixo_theme.h"

#include <random>

namespace ixo_client {
namespace {

const char* const kPaletteNames[kCardPaletteCount] = {
    "silver", "green", "aqua", "blue", "violet", "pink", "coral", "gold"};
const char* const kTextureNames[kCardTextureCount] = {
    "arcs", "waves", "guilloche", "brushed", "diamond", "stardust"};
const char* const kOrnamentNames[kCardOrnamentCount] = {
    "lace", "lotus", "periodic", "modulated", "epicycloid", "none"};
const char* const kThemeIds[kCardPaletteCount] = {
    "pure", "mint", "aqua", "mist", "iris", "petal", "coral", "amber"};

constexpr COLORREF Hex(uint32_t rgb) {
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

const CardPaletteColors kPaletteColors[kCardPaletteCount] = {
    {Hex(0xBFC3C9), Hex(0xE8EAEC), Hex(0x929AA6)},
    {Hex(0x8DDA83), Hex(0xEBDD87), Hex(0x43BFC5)},
    {Hex(0x72D9DF), Hex(0xB5E9A1), Hex(0x8980E5)},
    {Hex(0x63CFFD), Hex(0x83E4C5), Hex(0xA777E8)},
    {Hex(0x887EFA), Hex(0xE3A0D7), Hex(0x54C8DE)},
    {Hex(0xDB79E5), Hex(0xF5B98D), Hex(0x818CEB)},
    {Hex(0xF9857B), Hex(0xF5D781), Hex(0xBF75D4)},
    {Hex(0xF6D879), Hex(0xA6DFBB), Hex(0xE88B9E)},
};

// The unbiased bounded draw of the standard uniform integer distribution:
// the high half of output x range, redrawn while the low half falls in the
// short band.
uint32_t UniformBelow(std::mt19937& generator, uint32_t range) {
  const uint32_t threshold = static_cast<uint32_t>(-range) % range;
  for (;;) {
    const uint64_t product = static_cast<uint64_t>(generator()) * range;
    if (static_cast<uint32_t>(product) >= threshold) {
      return static_cast<uint32_t>(product >> 32);
    }
  }
}

}  // namespace

const char* CardPaletteName(CardPalette palette) {
  return kPaletteNames[palette < kCardPaletteCount ? palette : 0];
}
const char* CardTextureName(CardTexture texture) {
  return kTextureNames[texture < kCardTextureCount ? texture : 0];
}
const char* CardOrnamentName(CardOrnament ornament) {
  return kOrnamentNames[ornament < kCardOrnamentCount ? ornament : 0];
}
CardPaletteColors PaletteColors(CardPalette palette) {
  return kPaletteColors[palette < kCardPaletteCount ? palette : 0];
}

uint32_t IndexOfStyleName(const char* const* names, int count, const std::string& text) {
  for (int i = 0; i < count; ++i) {
    if (text == names[i]) return static_cast<uint32_t>(i);
  }
  return 0;
}

std::string StyleMapValue(const CardStyleMap& map, const std::string& key) {
  const auto it = map.find(key);
  return it == map.end() ? std::string() : it->second;
}

CardStyleMap ProfileCardStyleToMap(const ProfileCardStyle& style) {
  return {{"palette", CardPaletteName(style.palette)},
          {"texture", CardTextureName(style.texture)},
          {"ornament", CardOrnamentName(style.ornament)}};
}

ProfileCardStyle ProfileCardStyleFromMap(const CardStyleMap& map) {
  ProfileCardStyle style;
  style.palette = IndexOfStyleName(kPaletteNames, kCardPaletteCount, StyleMapValue(map, "palette"));
  style.texture = IndexOfStyleName(kTextureNames, kCardTextureCount, StyleMapValue(map, "texture"));
  style.ornament =
      IndexOfStyleName(kOrnamentNames, kCardOrnamentCount, StyleMapValue(map, "ornament"));
  return style;
}

ProfileCardStyle ProfileCardStyleFromSeed(uint32_t seed) {
  std::mt19937 generator(seed);
  ProfileCardStyle style;
  style.palette = generator() >> 29;
  style.texture = UniformBelow(generator, kCardTextureCount);
  // "none" is never drawn: a random card always carries a seal.
  style.ornament = UniformBelow(generator, kCardOrnamentCount - 1);
  return style;
}

ProfileCardStyle RandomProfileCardStyle() {
  std::random_device source;
  return ProfileCardStyleFromSeed(static_cast<uint32_t>(source()));
}

CardPalette CardPaletteForTheme(const std::string& theme_id) {
  return IndexOfStyleName(kThemeIds, kCardPaletteCount, theme_id);
}

const char* ThemeForCardPalette(CardPalette palette) {
  return kThemeIds[palette < kCardPaletteCount ? palette : 0];
}

COLORREF CardExportBackdrop(const ProfileCardStyle& style) {
  if (style.palette == 0 || style.palette >= kCardPaletteCount) return 0;
  return HsvToRgb(HueOf(PaletteColors(style.palette).colour1), 0.65, 0.28);
}

}  // namespace ixo_client
