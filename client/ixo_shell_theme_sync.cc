/*
 * Turns a palette into the two forms sent outward, a colour record for an engine window and a JSON
 * theme message, and holds back repeats. ThemeSampleT yields the position at which WindowColorsFor
 * reads the backdrop, and PushColors takes such a record. PushTheme takes a finished text such as
 * the one from ThemeJsonFor. Both pushes compare with the value cached for the window and store
 * the new one before sending.
 */
#include "ixo_shell_theme_sync.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ixo_json_value.h"
#include "ixo_json_writer.h"
#include "ixo_overlay_color.h"

namespace ixo_client {
namespace {

// COLORREF holds red in its low byte, so the channels are reordered: RGB(0x12, 0x34, 0x56) with
// alpha 255 becomes 0xFF123456.
uint32_t Argb(COLORREF color, uint32_t alpha) {
  return (alpha << 24) | (static_cast<uint32_t>(GetRValue(color)) << 16) |
         (static_cast<uint32_t>(GetGValue(color)) << 8) | GetBValue(color);
}

// Premultiplied 0xAARRGGBB to straight alpha.
uint32_t Unpremultiply(uint32_t argb) {
  const uint32_t a = argb >> 24;
  // Adding a / 2 rounds to nearest, the cap keeps a channel within its byte, and alpha 0 gives 0
  // instead of a division by zero. 0x80402010 becomes 0x80804020, as 64 at alpha 128 is (64 * 255
  // + 64) / 128 = 128.
  auto channel = [a](uint32_t c) { return a ? std::min<uint32_t>((c * 255 + a / 2) / a, 255) : 0; };
  return (a << 24) | (channel((argb >> 16) & 0xFF) << 16) | (channel((argb >> 8) & 0xFF) << 8) |
         channel(argb & 0xFF);
}

}  // namespace

std::string ThemeColorText(COLORREF color) {
  char text[8];
  std::snprintf(text, sizeof(text), "#%02x%02x%02x", GetRValue(color), GetGValue(color),
                GetBValue(color));
  return text;
}

std::string ThemeJsonFor(const IxoPalette& p, int64_t windowId) {
  base::DictValue theme;
  theme.Set("accent", ThemeColorText(p.accent));
  theme.Set("appearance", p.dark ? "dark" : "light");
  theme.Set("border", ThemeColorText(p.border));
  theme.Set("contentBackground", ThemeColorText(p.card));
  theme.Set("contentForeground", ThemeColorText(p.text));
  theme.Set("foreground", ThemeColorText(p.text));
  base::ListValue stops;
  // Keeps to one to three stops: a stopCount of 0 still gives one, and 5 gives three.
  const int count = std::clamp(p.stopCount, 1, 3);
  for (int i = 0; i < count; ++i) stops.Append(ThemeColorText(p.gradient[i]));
  theme.Set("navigationColors", std::move(stops));
  theme.Set("surfaceScrimOpacity", 0.8);
  theme.Set("textPrimary", ThemeColorText(p.text));
  theme.Set("textSecondary", ThemeColorText(p.textSecondary));
  theme.Set("windowBackground", ThemeColorText(p.background));
  base::DictValue root;
  root.Set("selectionTintEnabled", false);
  root.Set("theme", std::move(theme));
  root.Set("windowId", static_cast<double>(windowId));
  std::string json;
  WriteJson(root, &json);
  return json;
}

double ThemeSampleT(int contentBottom, int clientHeight, int dpi) {
  // At 96 dpi, with the content ending at 792 in a client height of 801, this is (792 - 4) / 800 =
  // 0.985. The minimum of 1 keeps a height of 0 or 1 from dividing by zero.
  const double t = (contentBottom - MulDiv(8, dpi, 96) * 0.5) / std::max(clientHeight - 1, 1);
  return std::clamp(t, 0.0, 1.0);
}

ixo_framework::WindowColors WindowColorsFor(const IxoPalette& p, double t, bool translucent,
                                            bool highContrast) {
  ixo_framework::WindowColors colors{};
  const COLORREF c = p.BackgroundAt(t);
  if (translucent) {
    const COLORREF base = p.dark ? RGB(0, 0, 0) : RGB(255, 255, 255);
    colors.argb[0] = Unpremultiply(OverlayColorFor(Argb(c, 0), Argb(base, 0)));
  } else {
    colors.argb[0] = Argb(c, 255);
  }
  // High contrast is tested first, so it overrides both the dark and the light hairline.
  if (highContrast) {
    colors.argb[1] = Argb(p.border, 255);
    colors.argb[4] = Argb(p.background, 255);
  } else if (p.dark) {
    colors.argb[1] = Argb(RGB(255, 255, 255), 15);
    colors.argb[4] = Argb(p.background, 255);
  } else {
    colors.argb[1] = Argb(RGB(0, 0, 0), 10);
    colors.argb[4] = Argb(RGB(0xFA, 0xFA, 0xFA), 255);
  }
  colors.argb[2] = Argb(p.accent, 255);
  colors.argb[3] = 0;
  return colors;
}

bool IxoThemeSyncCache::PushColors(ixo_framework::IxoFramework* framework,
                                   ixo_framework::WindowId window,
                                   const ixo_framework::WindowColors& colors) {
  if (!framework || window <= 0) return false;
  auto it = colors_.find(window);
  if (it != colors_.end() && std::memcmp(it->second.argb, colors.argb, sizeof(colors.argb)) == 0) {
    return false;
  }
  colors_[window] = colors;
  framework->SetWindowColors(window, &colors);
  return true;
}

bool IxoThemeSyncCache::PushTheme(ixo_framework::IxoFramework* framework,
                                  ixo_framework::WindowId window, const std::string& json) {
  if (!framework || window <= 0) return false;
  auto it = themes_.find(window);
  if (it != themes_.end() && it->second == json) return false;
  themes_[window] = json;
  // The call takes no window, so only a windowId inside the text, as ThemeJsonFor writes it, tells
  // which one is meant.
  framework->SendToExtension("windowThemechanged", json.c_str());
  return true;
}

}  // namespace ixo_client
