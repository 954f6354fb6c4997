#include "ixo_appearance.h"

#include "ixo_system_helpers.h"

namespace ixo_client {

const char* AppearanceName(int appearance) {
  switch (appearance) {
    case kAppearanceLight:
      return "light";
    case kAppearanceDark:
      return "dark";
    default:
      return "system";
  }
}

bool ParseAppearance(const std::string& text, int* out) {
  int value;
  if (text == "system") {
    value = kAppearanceSystem;
  } else if (text == "light") {
    value = kAppearanceLight;
  } else if (text == "dark") {
    value = kAppearanceDark;
  } else {
    return false;
  }
  if (out) *out = value;
  return true;
}

bool SystemPrefersDark() {
  const RegKey key = RegKey::Open(
      HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
      KEY_READ);
  if (!key.is_open()) return false;
  DWORD value = 1;
  // A string or any other kind stored under the name means light.
  return key.ReadValueDW(L"AppsUseLightTheme", &value) == ERROR_SUCCESS && value == 0;
}

bool IsHighContrast() {
  HIGHCONTRASTW contrast{};
  contrast.cbSize = sizeof(contrast);
  if (!SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0)) return false;
  return (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

}  // namespace ixo_client
