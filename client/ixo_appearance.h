// The user's appearance choice (system, light, dark) and what Windows prefers
// right now: the apps light/dark setting and high contrast. Stateless; every
// call reads the system afresh and any failure counts as light / off.
#pragma once

#include "ixo_windows.h"

#include <string>

namespace ixo_client {

inline constexpr int kAppearanceSystem = 0;
inline constexpr int kAppearanceLight = 1;
inline constexpr int kAppearanceDark = 2;

// "light" for 1, "dark" for 2, "system" for everything else.
const char* AppearanceName(int appearance);
// Exact, case-sensitive names; false leaves *out untouched.
[[nodiscard]] bool ParseAppearance(const std::string& text, int* out);
// True only when AppsUseLightTheme reads as a DWORD equal to 0.
bool SystemPrefersDark();
bool IsHighContrast();

}  // namespace ixo_client
