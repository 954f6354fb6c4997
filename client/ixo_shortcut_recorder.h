// The shortcut recorder: a prompt that waits for a key chord, refusing chords
// that need no modifier or that editing and AltGr typing use. User-interface
// thread. False means cancelled or not shown.
#pragma once

#include "ixo_prompt.h"
#include "ixo_shortcut_chord.h"
#include "ixo_shortcut_text.h"

#include <cstdint>
#include <string>

namespace ixo_client {

bool IxoPromptShortcut(HWND owner, const wchar_t* title, const wchar_t* message,
                       IxoShortcutChord* out);
std::wstring ModifierPreview(const std::wstring& placeholder);

// One recording: what the key filter reads and writes.
struct ShortcutRecording {
  HWND label = nullptr;
  std::wstring placeholder;
  IxoPrompt* prompt = nullptr;  // Not owned.
  IxoShortcutChord chord;
  bool accepted = false;
};

// The modifier states a key-down is judged with.
struct ShortcutModifiers {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
};

enum class ShortcutVerdict {
  kPreview,
  kCancel,
  kClear,
  kNeedsModifier,
  kReservedForEditing,
  kReservedForAltGr,
  kAccept,
};

// The decision for a key-down; mapsToChar is whether the layout types a
// character for vk.
ShortcutVerdict JudgeShortcutKey(uint32_t vk, const ShortcutModifiers& modifiers,
                                 bool mapsToChar);
// The message filter of a recording; true consumes the message.
bool ShortcutKeyFilter(ShortcutRecording* recording, MSG* msg);

}  // namespace ixo_client
