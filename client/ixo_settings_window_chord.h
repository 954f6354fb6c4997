// Asks for a key chord in the shortcut recorder's prompt. User-interface
// thread; false when cancelled.
#pragma once

#include <string>

#include "ixo_windows.h"

namespace ixo_client {

struct RecordedChord {
  int vk = 0;  // 0 clears the shortcut
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
};

bool RecordSettingsChord(HWND owner, const std::wstring& title, const std::wstring& message,
                         RecordedChord* out);

}  // namespace ixo_client
