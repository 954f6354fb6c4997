// A keyboard chord: the preferences store them, the recorder makes them and
// menus and settings show them.
#pragma once

namespace ixo_client {

struct IxoShortcutChord {
  int vk = 0;  // Windows virtual-key code; 0 = no key.
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool operator==(const IxoShortcutChord&) const = default;
};

}  // namespace ixo_client
