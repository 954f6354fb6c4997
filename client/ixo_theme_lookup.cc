/*
 * Looks up a theme by id, fills a small palette from it, and spells out keyboard chords for
 * display. MakePalette takes the theme FindTheme returns and consults the registry only when the
 * appearance follows the system. FormatShortcutChord stands apart and shares no state with them.
 */
#include "ixo_theme_lookup.h"

#include <algorithm>
#include <iterator>

#include "ixo_preferences.h"

namespace ixo_client {
namespace {

// The first entry doubles as the fallback for unknown ids.
constexpr IxoTheme kThemes[] = {
    {"pure", RGB(0x6B, 0x6B, 0x6B)},  {"mint", RGB(0x3E, 0xB4, 0x89)},
    {"mist", RGB(0x7A, 0x8C, 0xA3)},  {"aqua", RGB(0x2A, 0x9D, 0xD8)},
    {"iris", RGB(0x6C, 0x5C, 0xE7)},  {"petal", RGB(0xE0, 0x6C, 0xA8)},
    {"coral", RGB(0xF0, 0x6E, 0x5A)}, {"amber", RGB(0xF2, 0xA5, 0x2B)},
};

bool SystemUsesDarkApps() {
  DWORD value = 1;
  DWORD size = sizeof(value);
  LSTATUS status = RegGetValueW(
      HKEY_CURRENT_USER,
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
      L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
  // A missing value, or one that is not a DWORD, fails the call and counts as light.
  return status == ERROR_SUCCESS && value == 0;
}

// Percent 0 gives base and 100 gives tint. Division truncates towards zero: 243 to 62 at 50
// percent is 243 - 90 = 153.
COLORREF Blend(COLORREF base, COLORREF tint, int percent) {
  auto mix = [percent](int a, int b) { return a + (b - a) * percent / 100; };
  return RGB(mix(GetRValue(base), GetRValue(tint)),
             mix(GetGValue(base), GetGValue(tint)),
             mix(GetBValue(base), GetBValue(tint)));
}

}  // namespace

const IxoTheme& FindTheme(std::string_view id) {
  for (const IxoTheme& theme : kThemes) {
    if (id == theme.id) return theme;
  }
  return kThemes[0];
}

// The palette must not be null. Appearance 0 follows the system, 2 is dark and other values are
// light; saturation affects only the sidebar.
void MakePalette(IxoPalette* palette, const IxoTheme& theme, int appearance,
                 int saturation) {
  bool dark = appearance == 2 || (appearance == 0 && SystemUsesDarkApps());
  int percent = std::clamp(saturation, 0, 100);
  palette->dark = dark;
  palette->accent = theme.accent;
  palette->background = dark ? RGB(0x1E, 0x1E, 0x1E) : RGB(0xFF, 0xFF, 0xFF);
  palette->text = dark ? RGB(0xF2, 0xF2, 0xF2) : RGB(0x1A, 0x1A, 0x1A);
  palette->sidebar = Blend(dark ? RGB(0x2A, 0x2A, 0x2A) : RGB(0xF3, 0xF3, 0xF3),
                           theme.accent, percent);
}

std::wstring FormatShortcutChord(const IxoShortcutChord& chord) {
  // An unset chord shows an em dash, whatever its modifiers.
  if (chord.vk == 0) return std::wstring(1, L'\x2014');
  std::wstring text;
  if (chord.ctrl) text += L"Ctrl+";
  if (chord.alt) text += L"Alt+";
  if (chord.shift) text += L"Shift+";
  int vk = chord.vk;
  // Virtual-key codes of letters and digits equal their character codes, so Ctrl, Shift and 'K'
  // give "Ctrl+Shift+K".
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
  // Must precede the character mapping below, which would turn keys such as Tab and Backspace into
  // control characters.
  for (const Named& named : kNames) {
    if (named.vk == vk) return text + named.name;
  }
  if (vk >= VK_F1 && vk <= VK_F24) {
    return text + L"F" + std::to_wstring(vk - VK_F1 + 1);
  }
  // The mask drops the high bit that marks dead keys and keeps the character. A key without one
  // shows its decimal code, such as "Key173".
  UINT ch = MapVirtualKeyW(static_cast<UINT>(vk), MAPVK_VK_TO_CHAR) & 0xFFFF;
  if (ch != 0) return text + static_cast<wchar_t>(ch);
  return text + L"Key" + std::to_wstring(vk);
}

}  // namespace ixo_client
