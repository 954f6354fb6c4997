// Text, emoji, icon-glyph and scaled-image drawing beyond what GDI does: text
// runs and colour emoji through Direct2D/DirectWrite, anti-aliased icon glyphs
// at any size, premultiplied images scaled with high-quality filtering, and the
// IxoDrawText wrapper of DrawTextW. User-interface thread only; every routine
// answers false (IxoDrawText 0) so callers can fall back; nothing logs.
#pragma once

#include "ixo_shapes.h"

#include "ixo_windows.h"

#include <string>
#include <string_view>

namespace ixo_client {

bool EnsureGdiTarget();
void ReleaseGdiTarget();
bool GdiplusStartupOnce();
// "Segoe Fluent Icons" when installed, else "Segoe MDL2 Assets"; decided once.
const wchar_t* IconFontFace();

bool DrawTextRunD2D(HDC dc, const RECT* rect, const std::wstring& text, int size,
                    COLORREF colour);
bool DrawEmoji(HDC dc, const RECT* rect, const std::wstring& text, int size, COLORREF colour);
bool DrawGlyph(HDC dc, const RECT* rect, const std::wstring& text, int size, COLORREF colour);
bool DrawPixelsScaled(HDC dc, const RECT* rect, const void* pixels, int width, int height);
int IxoDrawText(HDC dc, const wchar_t* text, int length, RECT* rect, UINT format);
// IxoDrawText of `text` in `font` and `colour`; nothing for an empty text or
// rectangle. The DC's font is restored.
void DrawTextInFont(HDC dc, std::wstring_view text, RECT rect, HFONT font, COLORREF colour,
                    UINT format);
// The width of one line of `text` in the DC's font, as IxoDrawText lays it out.
int SingleLineTextWidth(HDC dc, std::wstring_view text);
// A host drawn in one line: when it is too wide its start gives way ("…" and
// its end), never its end. `format` takes alignment flags; ellipsis flags
// are ignored.
void DrawHostText(HDC dc, const std::wstring& host, RECT* rect, UINT format);
// An address drawn in one line, shortened so that its host's end shows.
void DrawUrlText(HDC dc, const std::wstring& url, RECT* rect, UINT format);
COLORREF SampleBackgroundColor(HDC dc, const RECT* rect, bool centre);
IDWriteTextFormat* EmojiTextFormat(int size);
TextInk MeasureTextInk(const std::wstring& text, int size);

// The emoji size that makes the larger side of the ink about `size` pixels,
// given the ink measured at `size`.
int FittedEmojiSize(int size, const TextInk& ink);
// The line limit IxoDrawText hands the line breaker, or -1 when the format
// asks for no wrapping of ours.
int PreWrapLineLimit(HDC dc, const RECT* rect, UINT format);
// The box a single icon-font character of pixel size s is drawn in.
RECT IconGlyphBox(const RECT& rect, UINT format, int s);

}  // namespace ixo_client
