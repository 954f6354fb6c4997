// The text of a keyboard chord, as menus and the settings window show it. UI
// thread; never fails.
#pragma once

#include <string>

namespace ixo_client {

struct IxoShortcutChord;

// "Ctrl+Alt+Shift+Key"; a chord with vk 0 is a single em dash.
std::wstring FormatShortcutChord(const IxoShortcutChord& chord);

}  // namespace ixo_client
