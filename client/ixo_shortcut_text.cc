/*
 * Builds a chord's display text from modifier prefixes and a key name, tried in turn as letter or
 * digit, fixed name, F-key, layout character and raw code.
 */
#include "ixo_shortcut_text.h"

#include "ixo_preferences.h"
#include "ixo_windows.h"

namespace ixo_client {

std::wstring FormatShortcutChord(const IxoShortcutChord& chord) {
  if (chord.vk == 0) return std::wstring(1, L'\x2014');
  std::wstring text;
  if (chord.ctrl) text += L"Ctrl+";
  if (chord.alt) text += L"Alt+";
  if (chord.shift) text += L"Shift+";
  int vk = chord.vk;
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
    text += static_cast<wchar_t>(vk);
    return text;
  }
  struct Named {
    int vk;
    const wchar_t* name;
  };
  static constexpr Named kNames[] = {
      {VK_BACK, L"Backspace"}, {VK_TAB, L"Tab"},     {VK_RETURN, L"Enter"},
      {VK_SPACE, L"Space"},    {VK_PRIOR, L"PageUp"}, {VK_NEXT, L"PageDown"},
      {VK_END, L"End"},        {VK_HOME, L"Home"},   {VK_LEFT, L"Left"},
      {VK_UP, L"Up"},          {VK_RIGHT, L"Right"}, {VK_DOWN, L"Down"},
      {VK_INSERT, L"Insert"},  {VK_DELETE, L"Delete"}, {0xBB, L"+"},
      {0xBD, L"-"},
  };
  // Looked up before the layout mapping, which would give control characters for Backspace, Tab
  // and Enter.
  for (const Named& named : kNames) {
    if (named.vk == vk) return text + named.name;
  }
  if (vk >= VK_F1 && vk <= VK_F24) {
    // VK_F5 gives 0x74 - 0x70 + 1 = 5, so "F5".
    return text + L"F" + std::to_wstring(vk - VK_F1 + 1);
  }
  // The mask drops the top bit that marks a dead key and keeps the character.
  UINT ch = MapVirtualKeyW(static_cast<UINT>(vk), MAPVK_VK_TO_CHAR) & 0xFFFF;
  if (ch != 0) return text + static_cast<wchar_t>(ch);
  return text + L"Key" + std::to_wstring(vk);
}

}  // namespace ixo_client
