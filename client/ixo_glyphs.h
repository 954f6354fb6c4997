// The product's 158 named glyphs (name, short alias, 16-bit code point), their
// 48 x 48 masks, the lookup from a drawn character to its mask, and the two
// routines that draw a glyph mask scaled and coloured. Table, mask set and
// ink-bounds cache are built on first use and kept; drawing is for the
// user-interface thread. False means nothing was drawn: callers draw text.
#pragma once

#include "ixo_glyph_masks.h"

#include "ixo_windows.h"

#include <string>
#include <vector>

namespace ixo_client {

struct GlyphEntry {
  std::string name;
  std::string alias;
  wchar_t codePoint;
};

class GlyphTable {
 public:
  static const std::vector<GlyphEntry>& Get();
};

struct InkBox {
  int minX;
  int minY;
  int maxX;
  int maxY;
};

// Masks for characters no glyph-table row knows (the agent logos); the
// owner of those logos installs it once.
using AgentGlyphMaskProvider = const CoverageMask* (*)(const std::wstring& glyph);
void SetAgentGlyphMaskProvider(AgentGlyphMaskProvider provider);

const MaskSet& GlyphMasks();
std::string GlyphText(const std::string& name);
bool IsPrivateUseGlyph(const std::wstring& text);
const CoverageMask* GlyphMaskForText(const std::wstring& text);
const InkBox& InkBounds(const CoverageMask& mask);
bool DrawGlyphMask(HDC dc, const RECT& cell, const std::wstring& glyph, int size,
                   COLORREF colour);
bool DrawCroppedGlyph(HDC dc, const RECT& cell, const std::wstring& glyph, int size,
                      COLORREF colour);
// The image side DrawCroppedGlyph uses for this glyph, mask and size.
int CroppedGlyphSize(const std::wstring& glyph, const CoverageMask& mask, int size);

}  // namespace ixo_client
