// Line breaking for GDI-drawn text: WrapTextForWidth inserts line feeds at
// DirectWrite's break opportunities for text whose characters GDI wraps
// badly, and WordBreakForEdit gives EDIT controls the same word boundaries.
// User-interface thread only; no locks. Failures give an empty result, which
// means "draw the text unchanged"; nothing is logged.
#pragma once

#include "ixo_windows.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ixo_client {

// The text with line feeds inserted so each line fits `width` pixels in the
// font selected into `dc`, or empty when the caller should draw it as is
// (plain ASCII or East Asian text, text that fits, any failure).
// `max_lines` <= 0 means no limit; at the limit the rest stays unbroken.
std::wstring WrapTextForWidth(HDC dc, std::wstring_view text, int32_t width, int32_t max_lines);

// Makes WordBreakForEdit the word-break procedure of an EDIT control.
void SetEditWordBreakProc(HWND edit);

// EDITWORDBREAKPROCW: action 0 left, 1 right, 2 is-delimiter.
int CALLBACK WordBreakForEdit(LPWSTR text, int current, int length, int action) noexcept;

// True when a word may begin at `position` (1 to length - 1).
bool IsWordBoundary(const wchar_t* text, int length, int position);

size_t WrapCacheSizeForTesting();

}  // namespace ixo_client
