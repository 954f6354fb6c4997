#include "ixo_builtin_icons.h"

#include "ixo_glyphs.h"
#include "ixo_shapes.h"
#include "ixo_text_draw.h"

#include <algorithm>
#include <cstring>

namespace ixo_client {
namespace {

struct FilledDib {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint8_t* bits = nullptr;

  bool Make(int px, uint8_t fill) {
    uint32_t* raw = nullptr;
    bitmap = CreateTopDownDib(px, px, &raw);
    if (!bitmap) return false;
    bits = reinterpret_cast<uint8_t*>(raw);
    std::memset(bits, fill, static_cast<size_t>(px) * px * 4);
    dc = CreateCompatibleDC(nullptr);
    if (!dc) return false;
    old = SelectObject(dc, bitmap);
    return true;
  }
  // Releases the DC; the bitmap too unless `keep`.
  void Release(bool keep) {
    if (dc) {
      if (old) SelectObject(dc, old);
      DeleteDC(dc);
    }
    if (bitmap && !keep) DeleteObject(bitmap);
    dc = nullptr;
    bitmap = keep ? bitmap : nullptr;
  }
};

void DrawTextWithFont(HDC dc, RECT box, const std::wstring& text, int px, const wchar_t* face,
                      COLORREF colour, UINT format) {
  LOGFONTW wanted{};
  wanted.lfHeight = -px;
  wanted.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&wanted);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, format);
  if (old) SelectObject(dc, old);
  if (font) DeleteObject(font);
}

void DrawGlyphForBitmap(HDC dc, int px, const std::wstring& glyph, COLORREF colour) {
  const RECT square{0, 0, px, px};
  if (DrawGlyphMask(dc, square, glyph, px, colour)) return;
  const int size = std::max(px * 13 / 16, 1);
  const bool private_use = IsPrivateUseGlyph(glyph);
  if (!private_use && DrawTextRunD2D(dc, &square, glyph, size, colour)) return;
  DrawTextWithFont(dc, square, glyph, size, private_use ? IconFontFace() : L"Segoe UI Emoji",
                   colour, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

}  // namespace

const CoverageMask* LookupBuiltinIcon(const std::string& name) {
  static const MaskSet* set = new MaskSet(BuiltinIconTable());
  return set->Find(name);
}

COLORREF GlyphTileColour(int style, const IxoPalette& palette, COLORREF colour) {
  switch (style) {
    case kGlyphTileTinted: return BlendRgb(colour, palette.background, 191);
    case kGlyphTileMuted: return BlendRgb(colour, palette.background, 92);
    case kGlyphTileAccent: return palette.accent;
    default: return colour;
  }
}

void FillGlyphTile(HDC dc, const RECT& tile, int style, const IxoPalette& palette, int radius) {
  if (tile.left >= tile.right || tile.top >= tile.bottom) return;
  switch (style) {
    case kGlyphTilePlain: FillRoundRect(dc, &tile, radius, palette.hover); break;
    case kGlyphTileTinted: FillRoundRect(dc, &tile, radius, palette.pressedAlt); break;
    case kGlyphTileAccent: FillRoundRect(dc, &tile, radius, palette.accentWash); break;
    default: break;
  }
}

void DrawGlyphTile(HDC dc, const RECT& tile, const wchar_t* text, int style,
                   const IxoPalette& palette, COLORREF colour, int px, int radius) {
  if (tile.left >= tile.right || tile.top >= tile.bottom || !text) return;
  FillGlyphTile(dc, tile, style, palette, radius);
  const COLORREF ink = GlyphTileColour(style, palette, colour);
  const std::wstring glyph(text);
  if (DrawGlyph(dc, &tile, glyph, px, ink)) return;
  DrawTextWithFont(dc, tile, glyph, px, IconFontFace(), ink,
                   DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

void CombineBlackWhitePixels(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* pa = a + i * 4;
    const uint8_t* pb = b + i * 4;
    uint8_t* pc = out + i * 4;
    const int d = (pb[0] + pb[1] + pb[2]) - (pa[0] + pa[1] + pa[2]);
    const int alpha = d <= 0 ? 255 : 255 - d / 3;
    pc[0] = static_cast<uint8_t>(std::min(alpha, static_cast<int>(pa[0])));
    pc[1] = static_cast<uint8_t>(std::min(alpha, static_cast<int>(pa[1])));
    pc[2] = static_cast<uint8_t>(std::min(alpha, static_cast<int>(pa[2])));
    pc[3] = static_cast<uint8_t>(alpha);
  }
}

HBITMAP RenderGlyphBitmapWithAlpha(const std::wstring& glyph, int px, COLORREF colour) {
  if (px <= 0 || glyph.empty()) return nullptr;
  FilledDib black, white, result;
  if (!black.Make(px, 0) || !white.Make(px, 255) || !result.Make(px, 0)) {
    black.Release(false);
    white.Release(false);
    result.Release(false);
    return nullptr;
  }
  DrawGlyphForBitmap(black.dc, px, glyph, colour);
  DrawGlyphForBitmap(white.dc, px, glyph, colour);
  GdiFlush();
  CombineBlackWhitePixels(black.bits, white.bits, result.bits, static_cast<size_t>(px) * px);
  black.Release(false);
  white.Release(false);
  result.Release(true);
  return result.bitmap;
}

void SetMenuItemBitmap(HMENU menu, UINT commandId, HBITMAP bitmap) {
  if (!menu || !bitmap) return;
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_BITMAP;
  info.hbmpItem = bitmap;
  SetMenuItemInfoW(menu, commandId, FALSE, &info);
}

}  // namespace ixo_client
