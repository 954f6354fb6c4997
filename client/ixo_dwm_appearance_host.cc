#include "ixo_dwm_appearance_host.h"

#include "ixo_window_effects.h"

#include <dwmapi.h>

namespace ixo_client {

namespace {

// Windows 11 attributes that mingw-w64's dwmapi.h does not name.
constexpr DWORD kDwmwaCaptionColor = 35;
constexpr DWORD kDwmwaSystemBackdropType = 38;

bool SetAttribute(HWND window, DWORD attribute, const void* value, DWORD size) {
  return window && SUCCEEDED(DwmSetWindowAttribute(window, attribute, value, size));
}

// Wine answers every DWM attribute with success but composes no material
// behind a window (its ntdll exports its version; Windows' never does).
bool MaterialsCompose() {
  static const bool composes =
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr;
  BOOL composed = FALSE;
  return composes && SUCCEEDED(DwmIsCompositionEnabled(&composed)) && composed;
}

}  // namespace

bool IxoDwmAppearanceHost::SetDarkMode(bool dark) {
  const BOOL value = dark ? TRUE : FALSE;
  return SetAttribute(window_, ixo_win::kDwmwaUseImmersiveDarkMode, &value, sizeof(value));
}

bool IxoDwmAppearanceHost::SetSystemBackdrop(int type) {
  // Without a composed material the window stays opaque rather than showing
  // its see-through pixels over nothing.
  if (type != 1 && !MaterialsCompose()) return false;
  return SetAttribute(window_, kDwmwaSystemBackdropType, &type, sizeof(type));
}

bool IxoDwmAppearanceHost::SetAccentAcrylic(bool enable, bool dark) {
  if (enable && !MaterialsCompose()) return false;
  return SetAcrylicBackdrop(window_, enable, dark);
}

bool IxoDwmAppearanceHost::ExtendFrame(int margin) {
  const MARGINS margins{margin, margin, margin, margin};
  return window_ && SUCCEEDED(DwmExtendFrameIntoClientArea(window_, &margins));
}

bool IxoDwmAppearanceHost::SetCaptionColor(COLORREF color) {
  return SetAttribute(window_, kDwmwaCaptionColor, &color, sizeof(color));
}

void IxoDwmAppearanceHost::SetSystemMenu(bool present) {
  if (!window_) return;
  LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
  style = present ? (style | WS_SYSMENU) : (style & ~static_cast<LONG_PTR>(WS_SYSMENU));
  SetWindowLongPtrW(window_, GWL_STYLE, style);
  SetWindowPos(window_, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
}

bool ForegroundIsOnThisThread() {
  const HWND foreground = GetForegroundWindow();
  return foreground && GetWindowThreadProcessId(foreground, nullptr) == GetCurrentThreadId();
}

}  // namespace ixo_client
