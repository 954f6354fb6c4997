// Font routines for windows that create fonts themselves: the user-interface
// face (with detection of the variable Segoe UI family), user-interface and
// icon fonts at a DPI, the process-private fonts of resources\fonts, and the
// Latin-only text test. Font creators are stateless; callers own the HFONTs.
#pragma once

#include "ixo_windows.h"

#include <string>

namespace ixo_client {

bool IsUiVariableFontInstalled();
const wchar_t* UiFontFace(bool display);
// The LOGFONT CreateUiFont / CreateIconFont ask for.
LOGFONTW UiLogFont(int dpi, int px, int weight);
LOGFONTW IconLogFont(int dpi, int px);
HFONT CreateUiFont(int dpi, int px, int weight);
HFONT CreateIconFont(int dpi, int px);
// The system's message font for the DPI (its non-client metrics); false when
// the system answers none.
bool MessageLogFont(int dpi, LOGFONTW* out);
void AddPrivateFonts();
// Adds the four private files from `directory` (ending in a backslash);
// answers how many loaded. AddPrivateFonts uses it once.
int AddPrivateFontsFrom(const std::wstring& directory);
bool IsLatinOnlyText(const std::wstring& text);

}  // namespace ixo_client
