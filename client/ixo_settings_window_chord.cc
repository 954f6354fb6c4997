// The shortcuts page's chord recording.
#include "ixo_settings_window_chord.h"

#include "ixo_shortcut_recorder.h"

namespace ixo_client {

bool RecordSettingsChord(HWND owner, const std::wstring& title, const std::wstring& message,
                         RecordedChord* out) {
  IxoShortcutChord chord;
  if (!IxoPromptShortcut(owner, title.c_str(), message.c_str(), &chord)) return false;
  out->vk = static_cast<int>(chord.vk);
  out->ctrl = chord.ctrl;
  out->shift = chord.shift;
  out->alt = chord.alt;
  return true;
}

}  // namespace ixo_client
