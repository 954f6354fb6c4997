// The eight built-in colour themes, the palette record every custom-painted
// window takes its colours from, and the pure builders and colour utilities
// around them. Stateless apart from the theme table, built once; usable on any
// thread, meant for the user-interface thread. No failures: unknown ids fall
// back to the first theme.
#pragma once

#include "ixo_text_util.h"
#include "ixo_windows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ixo_client {

struct ThemeColors {
  COLORREF tint;
  COLORREF base;
  COLORREF accent;
};

struct IxoTheme {
  const char* id;
  const char* name;
  ThemeColors light;
  ThemeColors dark;
};

struct IxoPalette {
  COLORREF background = 0;
  COLORREF backgroundStrong = 0;
  COLORREF card = 0;
  COLORREF raised = 0;
  COLORREF hover = 0;
  COLORREF pressed = 0;
  COLORREF surfaceHover = 0;
  COLORREF surfacePressed = 0;
  COLORREF text = 0;
  COLORREF textSecondary = 0;
  COLORREF textTertiary = 0;
  COLORREF border = 0;
  COLORREF divider = 0;
  COLORREF surface = 0;
  COLORREF accent = 0;
  COLORREF ink = 0;
  COLORREF frameBackground = 0;
  COLORREF onAccent = 0;
  COLORREF accentHover = 0;
  COLORREF danger = 0;
  COLORREF dangerHover = 0;
  COLORREF warning = 0;
  COLORREF error = 0;
  COLORREF shade = 0;
  COLORREF popupBackground = 0;
  COLORREF sunken = 0;
  COLORREF borderStrong = 0;
  COLORREF accentWash = 0;
  COLORREF hoverAlt = 0;
  COLORREF pressedAlt = 0;
  COLORREF gradient[3] = {0, 0, 0};
  int32_t stopCount = 1;
  double noise = 0.0;
  bool dark = false;

  // Background at vertical position t (0 top, 1 bottom).
  COLORREF BackgroundAt(double t) const;
};

// The Windows system colours a high-contrast palette is built from.
struct SystemColours {
  COLORREF window;
  COLORREF windowText;
  COLORREF highlight;
  COLORREF highlightText;
  COLORREF hotLight;
  COLORREF grayText;
  COLORREF buttonFace;
};

struct HsvColor {
  double hue;
  double saturation;
  double value;
};

struct NoisePair {
  uint8_t intensity;
  bool lighten;
};

const std::vector<IxoTheme>& BuiltinThemes();
// Exact id match; the first theme ("pure") otherwise.
const IxoTheme& FindTheme(const std::string& id);
// Id or display name, ASCII case ignored; empty when none matches.
std::string ThemeIdForName(const std::string& name);
std::string NearestThemeId(COLORREF colour);
std::string ThemeTintHex(const std::string& id);
// Optional '#' and exactly six hex digits (RRGGBB); false leaves *out alone.
[[nodiscard]] bool ParseHexColor(const std::string& text, COLORREF* out);

void MakePalette(IxoPalette* out, const IxoTheme& theme, int appearance, int saturation);
void BuildPalette(IxoPalette* out, const ThemeColors& colours, bool dark, int tintWeight,
                  int strongTintWeight);
void MakePopoverPalette(IxoPalette* out, const IxoPalette& source);
void PaletteOnBackground(IxoPalette* out, const IxoPalette& source, COLORREF background);
void HighContrastPalette(IxoPalette* out, const SystemColours& colours);
// Reads the seven system colours with GetSysColor.
SystemColours ReadSystemColours();

double RelativeLuminance(COLORREF colour);
double ContrastRatio(COLORREF a, COLORREF b);
HsvColor RgbToHsv(COLORREF colour);
HsvColor RgbToHsvWrapped(COLORREF colour);
COLORREF HsvToRgb(const HsvColor& hsv);
// The same colour as red, green and blue in 0..1, before rounding to bytes.
void HsvToUnitRgb(const HsvColor& hsv, double rgb[3]);
COLORREF HsvToRgb(double h, double s, double v);
double HueOf(COLORREF colour);
COLORREF SampleGradient(const COLORREF stops[3], int count, double t);

// The fixed 128 x 128 white-noise table, row-major.
const uint32_t* NoiseTexture();
NoisePair LookupPairTable(int x, int y);

}  // namespace ixo_client
