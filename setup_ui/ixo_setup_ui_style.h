// Style texts of the installer plug-in ("text.title/card!r",
// "btn.pri", "glyph:E73E/warn") and the light and dark palettes.
// Pure functions: no window, no state. A malformed style text is answered
// with a status, never read past its length.
#pragma once

#include <windows.h>

#include <string_view>

namespace ixo_setup_ui {

enum class ControlKind : int {
  kOther = 0,
  kText = 1,
  kField = 2,
  kEdit = 3,
  kMark = 4,
  kCard = 5,
  kChevron = 6,
  kToggle = 7,
  kCheck = 8,
  kProgress = 9,
  kInfobarWarn = 10,
  kOkCircle = 11,
  kBlockCircle = 12,
  kGlyph = 13,
  kSeparator = 14,
  kButtonPrimary = 15,
  kButtonSecondary = 16,
  kButtonDanger = 17,
  kButtonSmall = 18,
  kLink = 19,
};

enum class FontRole : int { kBody, kBodyStrong, kSmall, kDisplay, kDisplaySmall };

enum class ColourRole : int {
  kWindowBackground, kCardBackground, kControlFill, kControlFillHover, kEditBackground,
  kTitleText, kPrimaryText, kSecondaryText, kCardBorder, kFieldBorder, kSeparator,
  kAccent, kAccentHover, kAccentPressed, kTextOnAccent, kDanger, kDangerHover, kTextOnDanger,
  kDisabledFill, kDisabledText, kProgressTrack, kSuccess, kSuccessBackground,
  kWarningBackground, kWarningText, kWarningBorder, kPressedFill, kHoverFill, kLink,
  kCount,
};

struct Palette {
  COLORREF colour[static_cast<int>(ColourRole::kCount)];
  COLORREF operator[](ColourRole role) const { return colour[static_cast<int>(role)]; }
};

const Palette& PaletteFor(bool dark);

// 0 window, 1 card, 2 warning.
enum class Background : int { kWindow = 0, kCard = 1, kWarning = 2 };
ColourRole BackgroundColour(Background background);

struct StyleSpec {
  ControlKind kind = ControlKind::kOther;
  Background background = Background::kWindow;
  FontRole font = FontRole::kBody;
  ColourRole colour = ColourRole::kPrimaryText;
  unsigned code_point = 0;
  bool right_aligned = false;  // "!r" anywhere in the style text
};

// Only the first 63 characters of `spec` count, and a terminator inside them
// ends it. Every text is a style: an empty or unknown kind name gives kOther,
// and "glyph:" with anything but hexadecimal digits gives code point 0.
StyleSpec ParseStyleSpec(std::wstring_view spec);

bool IsButtonKind(ControlKind kind);  // chevron, toggle, check, buttons, link

}  // namespace ixo_setup_ui
