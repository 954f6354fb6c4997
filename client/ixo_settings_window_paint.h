// The settings window's look: its colour roles, worked out once per paint
// from the theme's dark flag and accent only, and the small browser pictures
// drawn inside the choice tiles. Pure functions of their inputs; painting is
// for the user-interface thread.
#pragma once

#include <string>

#include "ixo_windows.h"

namespace ixo_client {

struct IxoPalette;

// X over Y at w: the per-channel blend (X * w + Y * (255 - w)) / 255.
COLORREF SettingsBlend(COLORREF x, COLORREF y, int w);

// The colours the settings window paints with. The window keeps its own
// surfaces in either look and takes only the accent and danger colours from
// the theme.
struct SettingsLook {
  bool dark = false;
  COLORREF ink = 0;
  COLORREF windowBackground = 0;
  COLORREF surface = 0;
  COLORREF accent = 0;
  COLORREF dangerColor = 0;
  COLORREF textColor = 0;
  COLORREF disabledText = 0;
  COLORREF secondaryText = 0;
  COLORREF dimText = 0;
  COLORREF hoverFill = 0;
  COLORREF railSelectedFill = 0;
  COLORREF controlBorder = 0;
  COLORREF cardBorder = 0;
  COLORREF strongText = 0;
  COLORREF accentInk = 0;

  COLORREF Disabled(COLORREF x) const { return SettingsBlend(x, windowBackground, 120); }
};

SettingsLook SettingsLookFor(const IxoPalette& palette);

// One choice tile's picture: `box` is where the 122 x 72 drawing is
// anchored, `area` what is filled and clipped to, at `dpi`.
struct ChoicePreviewContext {
  HDC dc = nullptr;
  RECT box{};
  int dpi = 96;
  std::string option;  // the tile's `arg`
};

void PaintChoicePreview(const ChoicePreviewContext& context, const RECT& area,
                        COLORREF background, COLORREF ink);

}  // namespace ixo_client
