// The text of a keyboard chord, as menus and the settings window show it. UI
// thread; never fails.
#pragma once

#include <string>

#include "ixo_shortcut_chord.h"

namespace ixo_client {

// "Ctrl+Alt+Shift+Key"; a chord with vk 0 is a single em dash.
std::wstring FormatShortcutChord(const IxoShortcutChord& chord);

}  // namespace ixo_client
