// The profile card's style: palette, foil texture and seal ornament, their
// stored names, the stored map form kept per account, the random style, the
// coupling of palette and window theme, and the backdrop of an exported card.
// Plain values and free functions; none of them fails.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <map>
#include <string>

namespace ixo_client {

using CardPalette = uint32_t;   // 0..7
using CardTexture = uint32_t;   // 0..5
using CardOrnament = uint32_t;  // 0..5, 5 = none

constexpr CardPalette kCardPaletteCount = 8;
constexpr CardTexture kCardTextureCount = 6;
constexpr CardOrnament kCardOrnamentCount = 6;
constexpr CardOrnament kCardOrnamentNone = 5;

struct ProfileCardStyle {
  CardPalette palette = 0;
  CardTexture texture = 0;
  CardOrnament ornament = 0;
};

inline bool operator==(const ProfileCardStyle& a, const ProfileCardStyle& b) {
  return a.palette == b.palette && a.texture == b.texture && a.ornament == b.ornament;
}
inline bool operator!=(const ProfileCardStyle& a, const ProfileCardStyle& b) {
  return !(a == b);
}

using CardStyleMap = std::map<std::string, std::string>;

// The three colours of a palette as Windows colour values (red low byte).
struct CardPaletteColors {
  COLORREF colour1;
  COLORREF colour2;
  COLORREF colour3;
};

const char* CardPaletteName(CardPalette palette);
const char* CardTextureName(CardTexture texture);
const char* CardOrnamentName(CardOrnament ornament);
CardPaletteColors PaletteColors(CardPalette palette);

// Index of the first of `count` names equal to `text`, 0 when none is.
uint32_t IndexOfStyleName(const char* const* names, int count, const std::string& text);
std::string StyleMapValue(const CardStyleMap& map, const std::string& key);

CardStyleMap ProfileCardStyleToMap(const ProfileCardStyle& style);
ProfileCardStyle ProfileCardStyleFromMap(const CardStyleMap& map);
ProfileCardStyle RandomProfileCardStyle();
// The style that a generator seeded with `seed` draws; RandomProfileCardStyle
// seeds it from the operating system's random source.
ProfileCardStyle ProfileCardStyleFromSeed(uint32_t seed);

CardPalette CardPaletteForTheme(const std::string& theme_id);
const char* ThemeForCardPalette(CardPalette palette);
COLORREF CardExportBackdrop(const ProfileCardStyle& style);

}  // namespace ixo_client
