// Drawing an extension's action for the popover and the shelf: the icon
// greyed out or shrunk to its cell, and the badge at the icon's lower right.
// UI thread (the badge draws into a DC); the pixel helpers are pure.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_extension_shelf_model.h"

namespace ixo_client {

// Premultiplied BGRA, greyed and lightened a fifth towards white; alpha kept.
std::vector<uint8_t> GrayscaleIconPixels(const std::vector<uint8_t>& bgra);

// The source shrunk to size x size by area averaging (each channel the
// truncated mean of its box); empty for a bad source.
std::vector<uint8_t> ShrinkIconPixels(const uint8_t* bgra, int width, int height, int size);

// At most the first four characters, a surrogate pair counting as one.
std::wstring BadgeLabel(const std::wstring& text);

// The badge's rectangle for the icon and the measured label (the label's
// extent in pixels); its lower right corner 4 px (scaled) beyond the icon's.
RECT BadgeRect(const RECT& iconRect, SIZE label, int dpi);

// Nothing for an empty badge text; the DC's text colour, background mode and
// font are restored.
void DrawExtensionBadge(HDC dc, const RECT& iconRect, const ExtensionActionState& action,
                        HFONT badgeFont, int dpi);

}  // namespace ixo_client
