// Frame style: the small colour record of framed windows and their standard
// controls, derived from a light/dark flag and an accent; the default style that
// follows the application's palette; owner-drawn push buttons in four kinds;
// rounded input frames, DPI fonts and control theming. User-interface thread.
#pragma once

#include "ixo_windows.h"

#include <string>

namespace ixo_client {

struct IxoPalette;

struct IxoFrameStyle {
  bool dark = false;
  COLORREF background = 0;
  COLORREF ink = 0;
  COLORREF text = 0;
  COLORREF title = 0;
  COLORREF textSecondary = 0;
  COLORREF textTertiary = 0;
  COLORREF card = 0;
  COLORREF border = 0;
  COLORREF divider = 0;
  COLORREF buttonHover = 0;
  COLORREF buttonPressed = 0;
  COLORREF accent = 0;
  COLORREF accentHover = 0;
  COLORREF face = 0;
  COLORREF faceHover = 0;
  COLORREF danger = 0;
  COLORREF dangerHover = 0;
  COLORREF warning = 0;
  COLORREF error = 0;
};

enum ButtonKind : int {
  kButtonPrimary = 0,
  kButtonSecondary = 1,
  kButtonDanger = 2,
  kButtonLink = 3,
};

inline constexpr UINT_PTR kOwnerButtonSubclassId = 20553;

void MakeFrameStyle(IxoFrameStyle* out, bool dark, COLORREF accent);
void DefaultFrameStyle(IxoFrameStyle* out);
// The palette must outlive every later DefaultFrameStyle call.
void SetFrameStyleSource(const IxoPalette* palette);
// Per channel (a * alpha + b * (255 - alpha)) / 255; alpha must lie in 0..255.
COLORREF BlendColor(COLORREF a, COLORREF b, int alpha);

void MakeOwnerDrawButton(HWND button, int kind);
bool DrawOwnerButton(const DRAWITEMSTRUCT* item, const IxoFrameStyle& style, HFONT font);
void PaintButton(HDC dc, const RECT& rect, const std::wstring& label, int kind, bool hot,
                 bool pressed, bool enabled, const IxoFrameStyle& style, HFONT font, int dpi);
void DrawInputFrame(HDC dc, const RECT& rect, const IxoFrameStyle& style, int dpi);
void FillStrokeRoundRect(HDC dc, const RECT& rect, COLORREF fill, COLORREF stroke, int radius,
                         int width);
HFONT CreateDpiFont(int dpi, int pixelSize, int weight);
// The caller owns and deletes the font.
HFONT CreateCaptionGlyphFont(int dpi);
void ApplyControlTheme(HWND control, bool dark);

}  // namespace ixo_client
