/*
 * Runs a modal prompt that turns a key press into a shortcut chord. IxoPromptShortcut builds the
 * prompt and passes its messages to ShortcutKeyFilter, which reads the held modifiers and asks
 * JudgeShortcutKey for a verdict. The two share a ShortcutRecording: a refusal only changes the
 * label and recording goes on, while accepting, clearing or cancelling finishes the prompt. The
 * answer is read from the recording after the modal loop returns.
 */
#include "ixo_shortcut_recorder.h"

#include "ixo_i18n.h"

namespace ixo_client {

namespace {

// The high bit of GetKeyState means down, as of the last message this thread took from its queue,
// so it fits the key message being filtered.
bool Held(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

bool IsModifierKey(uint32_t vk) {
  switch (vk) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_LSHIFT: case VK_RSHIFT:
    case VK_LCONTROL: case VK_RCONTROL: case VK_LMENU: case VK_RMENU: case VK_LWIN:
    case VK_RWIN:
      return true;
    default:
      return false;
  }
}

bool IsFunctionKey(uint32_t vk) { return vk >= 0x70 && vk <= 0x87; }

void SetLabel(const ShortcutRecording& recording, const std::wstring& text) {
  if (recording.label) SetWindowTextW(recording.label, text.c_str());
}

}  // namespace

std::wstring ModifierPreview(const std::wstring& placeholder) {
  std::wstring text;
  if (Held(VK_CONTROL)) text += L"Ctrl+";
  if (Held(VK_MENU)) text += L"Alt+";
  if (Held(VK_SHIFT)) text += L"Shift+";
  return text.empty() ? placeholder : text + L"\x2026";
}

// The order of the tests decides. Modifiers come first, so pressing Ctrl alone is a preview; then
// Esc, Backspace and Delete act as commands before the modifier rule could refuse them. Shift
// alone does not satisfy that rule: Shift+K is refused, Shift+F5 accepted.
ShortcutVerdict JudgeShortcutKey(uint32_t vk, const ShortcutModifiers& m, bool mapsToChar) {
  if (IsModifierKey(vk)) return ShortcutVerdict::kPreview;
  if (vk == VK_ESCAPE && !m.ctrl && !m.alt) return ShortcutVerdict::kCancel;
  if ((vk == VK_BACK || vk == VK_DELETE) && !m.ctrl && !m.alt) return ShortcutVerdict::kClear;
  if (!m.ctrl && !m.alt && !IsFunctionKey(vk)) return ShortcutVerdict::kNeedsModifier;
  if (m.ctrl && !m.alt &&
      (vk == 'A' || vk == 'C' || vk == 'V' || vk == 'X' || vk == 'Y' || vk == 'Z')) {
    return ShortcutVerdict::kReservedForEditing;
  }
  // Windows reports AltGr as Ctrl+Alt, so such a chord could swallow a typed character. Ctrl+Alt+E
  // is refused, while Ctrl+Alt+F5 passes because F5 maps to no character.
  if (m.ctrl && m.alt && mapsToChar && vk != VK_BACK && vk != VK_TAB && vk != VK_RETURN &&
      vk != VK_SPACE) {
    return ShortcutVerdict::kReservedForAltGr;
  }
  return ShortcutVerdict::kAccept;
}

bool ShortcutKeyFilter(ShortcutRecording* recording, MSG* msg) {
  if (!recording || !msg) return false;
  const UINT message = msg->message;
  if (message != WM_KEYDOWN && message != WM_KEYUP && message != WM_SYSKEYDOWN &&
      message != WM_SYSKEYUP) {
    return false;
  }
  const uint32_t vk = static_cast<uint32_t>(msg->wParam);
  if (message == WM_KEYUP || message == WM_SYSKEYUP) {
    // Releasing any other key leaves the label alone, so a refusal stays readable.
    if (IsModifierKey(vk)) SetLabel(*recording, ModifierPreview(recording->placeholder));
    return true;
  }
  const ShortcutModifiers m{Held(VK_CONTROL), Held(VK_SHIFT), Held(VK_MENU)};
  const bool mapsToChar = MapVirtualKeyW(vk, MAPVK_VK_TO_CHAR) != 0;
  const IxoShortcutChord chord{static_cast<int>(vk), m.ctrl, m.shift, m.alt};
  switch (JudgeShortcutKey(vk, m, mapsToChar)) {
    case ShortcutVerdict::kPreview:
      SetLabel(*recording, ModifierPreview(recording->placeholder));
      break;
    case ShortcutVerdict::kCancel:
      if (recording->prompt) recording->prompt->Finish(0);
      break;
    case ShortcutVerdict::kClear:
      // A cleared shortcut counts as accepted with vk 0, which lets the caller tell it from a
      // cancel.
      recording->chord = IxoShortcutChord();
      recording->accepted = true;
      if (recording->prompt) recording->prompt->Finish(-1);
      break;
    case ShortcutVerdict::kNeedsModifier:
      SetLabel(*recording, I18nString("prompt.shortcut.needsModifier"));
      break;
    case ShortcutVerdict::kReservedForEditing:
      SetLabel(*recording,
               I18nFormat("prompt.shortcut.reservedForEditing", {FormatShortcutChord(chord)}));
      break;
    case ShortcutVerdict::kReservedForAltGr:
      SetLabel(*recording,
               I18nFormat("prompt.shortcut.reservedForAltGr", {FormatShortcutChord(chord)}));
      break;
    case ShortcutVerdict::kAccept:
      recording->chord = chord;
      recording->accepted = true;
      if (recording->prompt) recording->prompt->Finish(-1);
      break;
  }
  return true;
}

bool IxoPromptShortcut(HWND owner, const wchar_t* title, const wchar_t* message,
                       IxoShortcutChord* out) {
  IxoPromptSpec spec;
  spec.title = title ? title : L"";
  spec.message = message ? message : L"";
  spec.body = IxoPromptBody::kLabel;
  spec.label = I18nString("prompt.shortcut.placeholder");
  spec.buttons = {{I18nString("prompt.cancel"), kPromptButtonSecondary}};
  spec.defaultIndex = -1;
  spec.cancelIndex = 0;
  ShortcutRecording recording;
  // Copied before spec is moved into the prompt.
  recording.placeholder = spec.label;
  IxoPrompt prompt(owner, std::move(spec));
  if (!prompt.Create()) return false;
  recording.prompt = &prompt;
  recording.label = prompt.body_control();
  prompt.RunModal([&recording](MSG* msg) { return ShortcutKeyFilter(&recording, msg); });
  if (recording.accepted && out) *out = recording.chord;
  return recording.accepted;
}

}  // namespace ixo_client
