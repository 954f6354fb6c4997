#include "ixo_neighbour_services.h"

#include "ixo_windows.h"

#include "ixo_fonts.h"
#include "ixo_modal_loop.h"

namespace ixo_client {

void IxoBuiltInWindowToolkit::SetModalFramework(ixo_framework::IxoFramework* framework) {
  ixo_client::SetModalFramework(framework);
}

void IxoBuiltInWindowToolkit::AddPrivateFonts() { ixo_client::AddPrivateFonts(); }

void IxoBuiltInWindowToolkit::SetMenuAppearance(bool dark) {
  if (menu_dark_ == (dark ? 1 : 0)) return;
  menu_dark_ = dark ? 1 : 0;
  // The theme library exports the menu mode only by ordinal: 135 sets the
  // preferred mode (2 dark, 3 light), 136 drops the cached menu themes. Systems
  // without them keep light menus.
  HMODULE uxtheme = LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!uxtheme) return;
  using SetModeFn = int(WINAPI*)(int);
  using FlushFn = void(WINAPI*)();
  auto set_mode = reinterpret_cast<SetModeFn>(
      reinterpret_cast<void*>(GetProcAddress(uxtheme, MAKEINTRESOURCEA(135))));
  auto flush = reinterpret_cast<FlushFn>(
      reinterpret_cast<void*>(GetProcAddress(uxtheme, MAKEINTRESOURCEA(136))));
  if (set_mode) set_mode(dark ? 2 : 3);
  if (flush) flush();
  // The library stays loaded: the mode lives in it.
}

}  // namespace ixo_client
