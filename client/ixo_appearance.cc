#include "ixo_appearance.h"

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
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER,
                    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", 0,
                    KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  DWORD type = 0;
  DWORD value = 1;
  DWORD size = sizeof(value);
  const LONG status =
      RegQueryValueExW(key, L"AppsUseLightTheme", nullptr, &type,
                       reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // A string or any other kind stored under the name means light.
  return status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value) && value == 0;
}

bool IsHighContrast() {
  HIGHCONTRASTW contrast{};
  contrast.cbSize = sizeof(contrast);
  if (!SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0)) return false;
  return (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

}  // namespace ixo_client
