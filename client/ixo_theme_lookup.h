// The built-in themes, the palette that windows paint with, and the text of a
// keyboard chord. UI thread; pure lookups that never fail.
#pragma once

#include "ixo_windows.h"

#include <string>
#include <string_view>

namespace ixo_client {

struct IxoShortcutChord;

struct IxoTheme {
  const char* id;
  COLORREF accent;
};

// Colours of one theme in one appearance.
struct IxoPalette {
  bool dark = false;
  COLORREF accent = 0;
  COLORREF background = 0;
  COLORREF text = 0;
  COLORREF sidebar = 0;
};

// The built-in theme whose id equals `id` exactly, else the first one
// ("pure").
const IxoTheme& FindTheme(std::string_view id);

// appearance: 0 follows the Windows light/dark setting at the time of the
// call, 1 light, 2 dark; saturation 0..100 blends the accent into the
// sidebar.
void MakePalette(IxoPalette* palette, const IxoTheme& theme, int appearance,
                 int saturation);

// "Ctrl+Alt+Shift+Key"; a chord with vk 0 is a single em dash.
std::wstring FormatShortcutChord(const IxoShortcutChord& chord);

}  // namespace ixo_client
