// The built-in icon set (34 named 48 x 48 masks), glyph tiles in four palette
// styles, and glyph bitmaps with alpha for standard Win32 menus. The icon set
// is decoded once; drawing runs on the user-interface thread.
#pragma once

#include "ixo_glyph_masks.h"
#include "ixo_theme.h"

#include "ixo_windows.h"

#include <string>

namespace ixo_client {

enum GlyphTileStyle : int {
  kGlyphTilePlain = 1,
  kGlyphTileTinted = 2,
  kGlyphTileMuted = 3,
  kGlyphTileAccent = 4,
};

const CoverageMask* LookupBuiltinIcon(const std::string& name);
COLORREF GlyphTileColour(int style, const IxoPalette& palette, COLORREF colour);
void FillGlyphTile(HDC dc, const RECT& tile, int style, const IxoPalette& palette, int radius);
void DrawGlyphTile(HDC dc, const RECT& tile, const wchar_t* text, int style,
                   const IxoPalette& palette, COLORREF colour, int px, int radius);
// Caller owns the bitmap (DeleteObject once no menu shows it); null on failure.
HBITMAP RenderGlyphBitmapWithAlpha(const std::wstring& glyph, int px, COLORREF colour);
void SetMenuItemBitmap(HMENU menu, UINT commandId, HBITMAP bitmap);

// Premultiplied alpha from the same glyph drawn over black (a) and over white
// (b), one BGRA pixel each; the result goes to out.
void CombineBlackWhitePixels(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t pixels);

}  // namespace ixo_client
