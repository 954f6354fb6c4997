/*
 * Draws text runs, emoji, icon glyphs and scaled images onto a GDI device context through Direct2D
 * and DirectWrite, and wraps DrawTextW for ordinary text. The GDI target, the brushes, the text
 * formats, the ink measurements and the icon face live in the shared DrawingState, so routines
 * first make sure it is filled and then borrow from it. Emoji pass through DrawEmoji, which
 * corrects their size before DrawTextRunD2D draws them; icons pass through DrawGlyph, which tints
 * cached coverage. IxoDrawText tries its own wrapping, then the icon route, then plain DrawTextW.
 * When EndDraw fails, the target is released, so that a later call does not draw on a broken one.
 */
#include "ixo_text_draw.h"

#include "ixo_glyph_masks.h"
#include "ixo_text_wrap.h"
#include "ixo_url_display.h"

#include <d2d1_1.h>
#include <d2d1helper.h>
#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace ixo_client {
namespace {

constexpr wchar_t kFluentIcons[] = L"Segoe Fluent Icons";
constexpr wchar_t kMdl2Assets[] = L"Segoe MDL2 Assets";
constexpr wchar_t kEmojiFamily[] = L"Segoe UI Emoji";

// A null rectangle counts as empty, so callers may dereference the pointer once this has answered
// false.
bool IsEmptyRect(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

D2D1_COLOR_F ColourF(COLORREF c) {
  return D2D1::ColorF(GetRValue(c) / 255.0f, GetGValue(c) / 255.0f, GetBValue(c) / 255.0f, 1.0f);
}

// CLR_INVALID is what SampleBackgroundColor gives when no pixel could be read; white stands in for
// it. Without this the marker would be taken apart as if it were a colour.
D2D1_COLOR_F OpaqueF(COLORREF c) {
  if (c == CLR_INVALID) c = 0xFFFFFF;
  return ColourF(c);
}

// Being called at all proves that a matching family exists. Returning 0 ends the enumeration after
// the first one.
int CALLBACK StopAtFirstFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// Icon face of the system collection, made once.
IDWriteFontFace* IconFace() {
  // The DirectWrite factory must exist by now. DrawGlyph sees to that by calling EnsureGdiTarget
  // first.
  DrawingState& state = GetDrawingState();
  if (state.iconFace || state.iconFaceFailed) return state.iconFace;
  // Set before the attempt, so each early return leaves the failure recorded and the collection is
  // searched only once. Success clears it at the end.
  state.iconFaceFailed = true;
  IDWriteFontCollection* fonts = nullptr;
  if (FAILED(state.dwriteFactory->GetSystemFontCollection(&fonts, FALSE)) || !fonts)
    return nullptr;
  UINT32 index = 0;
  BOOL exists = FALSE;
  IDWriteFontFamily* family = nullptr;
  IDWriteFont* font = nullptr;
  // The chain stops at the first failure, leaving the later pointers null for the conditional
  // releases below. The face holds its own reference and outlives the font, family and collection
  // it came from.
  if (SUCCEEDED(fonts->FindFamilyName(IconFontFace(), &index, &exists)) && exists &&
      SUCCEEDED(fonts->GetFontFamily(index, &family)) && family &&
      SUCCEEDED(family->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                             DWRITE_FONT_STYLE_NORMAL, &font)) &&
      font && SUCCEEDED(font->CreateFontFace(&state.iconFace)) && state.iconFace) {
    state.iconFaceFailed = false;
  } else {
    state.iconFace = nullptr;
  }
  if (font) font->Release();
  if (family) family->Release();
  fonts->Release();
  return state.iconFace;
}

// Colour glyphs use their own palette; other glyphs take the brush colour. No clip option is
// passed, so ink may reach beyond the layout rectangle.
void DrawRun(ID2D1RenderTarget* target, ID2D1Brush* brush, IDWriteTextFormat* format,
             const std::wstring& text, const D2D1_RECT_F& layout) {
  target->DrawText(text.data(), static_cast<UINT32>(text.size()), format, layout, brush,
                   D2D1_DRAW_TEXT_OPTIONS_ENABLE_COLOR_FONT, DWRITE_MEASURING_MODE_NATURAL);
}

}  // namespace

// The first result is kept, a failure included. The token is not stored, so GDI+ is never shut
// down from here.
bool GdiplusStartupOnce() {
  static const bool started = [] {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  }();
  return started;
}

const wchar_t* IconFontFace() {
  static const wchar_t* const face = [] {
    HDC screen = GetDC(nullptr);
    if (!screen) return kMdl2Assets;
    LOGFONTW wanted{};
    // With a face name set, DEFAULT_CHARSET enumerates that face in whatever character sets it
    // has, so a symbol font is found too.
    wanted.lfCharSet = DEFAULT_CHARSET;
    wcscpy_s(wanted.lfFaceName, kFluentIcons);
    bool found = false;
    EnumFontFamiliesExW(screen, &wanted, StopAtFirstFamily, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found ? kFluentIcons : kMdl2Assets;
  }();
  return face;
}

// Creates the DC target and its brush together: when this returns true, both are usable. A
// creation failure is remembered and not tried again, whereas a target dropped by ReleaseGdiTarget
// is rebuilt on the next call.
bool EnsureGdiTarget() {
  if (!EnsureD2DFactories()) return false;
  DrawingState& state = GetDrawingState();
  if (state.gdiTarget) return true;
  if (state.gdiTargetFailed) return false;
  // At 96 DPI one Direct2D unit is one pixel, so pixel rectangles can be used unconverted. Alpha
  // is ignored because this target writes straight onto the caller's DC.
  const D2D1_RENDER_TARGET_PROPERTIES props = D2D1::RenderTargetProperties(
      D2D1_RENDER_TARGET_TYPE_SOFTWARE,
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE), 96.0f, 96.0f,
      D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE, D2D1_FEATURE_LEVEL_DEFAULT);
  if (FAILED(state.d2dFactory->CreateDCRenderTarget(&props, &state.gdiTarget)) ||
      !state.gdiTarget ||
      FAILED(state.gdiTarget->CreateSolidColorBrush(D2D1::ColorF(0, 0, 0, 1), &state.gdiBrush))) {
    // The target may exist although the brush failed. Nulling the brush lets ReleaseGdiTarget free
    // just the target.
    state.gdiBrush = nullptr;
    ReleaseGdiTarget();
    state.gdiTargetFailed = true;
    return false;
  }
  return true;
}

// Clearing the pointers makes a second call harmless and lets EnsureGdiTarget start afresh. The
// failure flag is left alone.
void ReleaseGdiTarget() {
  DrawingState& state = GetDrawingState();
  if (state.gdiBrush) state.gdiBrush->Release();
  if (state.gdiTarget) state.gdiTarget->Release();
  state.gdiBrush = nullptr;
  state.gdiTarget = nullptr;
}

// One format per pixel size, owned by the state: callers must not release it. A failed creation is
// not cached, so the next call tries again.
IDWriteTextFormat* EmojiTextFormat(int size) {
  DrawingState& state = GetDrawingState();
  if (auto it = state.textFormats.find(size); it != state.textFormats.end()) return it->second;
  if (!EnsureD2DFactories()) return nullptr;
  IDWriteTextFormat* format = nullptr;
  if (FAILED(state.dwriteFactory->CreateTextFormat(
          kEmojiFamily, nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
          DWRITE_FONT_STRETCH_NORMAL, static_cast<float>(size), L"", &format)) ||
      !format) {
    return nullptr;
  }
  // Centring both ways is what lets MeasureTextInk express its offsets as a distance from the
  // middle of the box.
  format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
  format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
  state.textFormats.emplace(size, format);
  return format;
}

// Lays the text out centred in a box four times the size and reads how far the ink overshoots each
// edge; negative values mean it stays inside. With size 20 the box is 80: left -28 and right -32
// give an ink width of 80 - 28 - 32 = 20 and an offset of (-28 + 32) / 2 = 2, which moves ink
// spanning 28..48 to the middle.
TextInk MeasureTextInk(const std::wstring& text, int size) {
  DrawingState& state = GetDrawingState();
  const auto key = std::make_pair(size, text);
  if (auto it = state.inks.find(key); it != state.inks.end()) return it->second;
  TextInk ink;
  IDWriteTextFormat* format = EmojiTextFormat(size);
  IDWriteTextLayout* layout = nullptr;
  const float box = 4.0f * size;
  if (format && SUCCEEDED(state.dwriteFactory->CreateTextLayout(
                    text.data(), static_cast<UINT32>(text.size()), format, box, box, &layout)) &&
      layout) {
    DWRITE_OVERHANG_METRICS m{};
    if (SUCCEEDED(layout->GetOverhangMetrics(&m))) {
      const float half = size / 2.0f;
      // The shift is held to half the size either way, so unusual metrics cannot push the text far
      // from its place.
      ink.offsetX = std::clamp((m.left - m.right) / 2, -half, half);
      ink.offsetY = std::clamp((m.top - m.bottom) / 2, -half, half);
      ink.inkWidth = std::max(box + m.left + m.right, 0.0f);
      ink.inkHeight = std::max(box + m.top + m.bottom, 0.0f);
    }
    layout->Release();
  }
  // Stored even when measuring failed, so the same text and size are not laid out again; the ink
  // then keeps its initial values.
  state.inks.emplace(key, ink);
  return ink;
}

// Picks the middle of the rectangle, or the pixel one step inside its top left corner, then moves
// the point into the clip box, because GetPixel answers CLR_INVALID outside the clipping region.
// With a clip box ending at 100, x = 150 becomes 99. In a complex region the point may still fall
// into a gap, and then the result is CLR_INVALID.
COLORREF SampleBackgroundColor(HDC dc, const RECT* rect, bool centre) {
  if (!rect) return CLR_INVALID;
  int x = centre ? (rect->left + rect->right) / 2 : rect->left + 1;
  int y = centre ? (rect->top + rect->bottom) / 2 : rect->top + 1;
  RECT box{};
  const int kind = GetClipBox(dc, &box);
  if ((kind == SIMPLEREGION || kind == COMPLEXREGION) && box.right > box.left &&
      box.bottom > box.top) {
    x = std::max(std::min(x, static_cast<int>(box.right) - 1), static_cast<int>(box.left));
    y = std::max(std::min(y, static_cast<int>(box.bottom) - 1), static_cast<int>(box.top));
  }
  return GetPixel(dc, x, y);
}

// Tries two routes. The first draws on a transparent scratch canvas and blends it over what the DC
// already shows; the second draws directly on the DC over a filled background.
bool DrawTextRunD2D(HDC dc, const RECT* rect, const std::wstring& text, int size,
                    COLORREF colour) {
  if (text.empty() || IsEmptyRect(rect)) return false;
  if (!EnsureGdiTarget()) return false;
  // A rectangle wholly clipped away counts as drawn, so callers do not start a fallback for
  // something that cannot show.
  if (!RectVisible(dc, rect)) return true;
  IDWriteTextFormat* format = EmojiTextFormat(size);
  if (!format) return false;
  DrawingState& state = GetDrawingState();
  const TextInk ink = MeasureTextInk(text, size);
  const int w = rect->right - rect->left;
  const int h = rect->bottom - rect->top;
  // The layout is shifted, not resized: both edges move by the same offset, so centring still
  // works on the full width and height.
  const D2D1_RECT_F layout = D2D1::RectF(ink.offsetX, ink.offsetY, w + ink.offsetX, h + ink.offsetY);

  ID2D1DCRenderTarget* target = EnsurePremultipliedTarget();
  ScratchCanvas* canvas = target ? AcquireScratchCanvas(w, h) : nullptr;
  if (target && canvas) {
    const RECT bind{0, 0, w, h};
    if (SUCCEEDED(target->BindDC(canvas->dc, &bind))) {
      state.premultipliedBrush->SetColor(ColourF(colour));
      target->BeginDraw();
      // Starts from full transparency, so only the pixels the text touches carry alpha into the
      // blend.
      target->Clear(D2D1::ColorF(0, 0, 0, 0));
      target->SetTransform(D2D1::Matrix3x2F::Identity());
      // ClearType keeps separate coverage for red, green and blue, which one alpha per pixel
      // cannot hold. Greyscale smoothing gives the single value the blend needs.
      target->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
      DrawRun(target, state.premultipliedBrush, format, text, layout);
      target->SetTransform(D2D1::Matrix3x2F::Identity());
      if (SUCCEEDED(target->EndDraw())) {
        // Finishes batched GDI work on the canvas before its pixels are read.
        GdiFlush();
        // The constant alpha of 255 leaves the per-pixel alpha in sole control, and AC_SRC_ALPHA
        // expects colours already multiplied by it, as a premultiplied target delivers.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        if (GdiAlphaBlend(dc, rect->left, rect->top, w, h, canvas->dc, 0, 0, w, h, blend))
          return true;
      } else {
        // EndDraw reports errors of the whole drawing sequence. The target is given up and the
        // opaque route below takes over; a failed blend also ends there but keeps the target.
        ReleasePremultipliedTarget();
      }
    } else {
      ReleasePremultipliedTarget();
    }
  }

  // The opaque route fills the whole rectangle with one colour, so that colour must be read before
  // the target clears it.
  const COLORREF bg = SampleBackgroundColor(dc, rect, /*centre=*/true);
  if (!EnsureGdiTarget()) return false;
  ID2D1DCRenderTarget* opaque = state.gdiTarget;
  if (FAILED(opaque->BindDC(dc, rect))) return false;
  state.gdiBrush->SetColor(ColourF(colour));
  opaque->BeginDraw();
  opaque->Clear(OpaqueF(bg));
  DrawRun(opaque, state.gdiBrush, format, text, layout);
  if (FAILED(opaque->EndDraw())) {
    ReleaseGdiTarget();
    return false;
  }
  return true;
}

// Ink grows in proportion to the font size, so size * size / m is the size whose ink measures
// about `size`. At size 20 with ink 25 wide, 400 / 25 gives 16. Ink of half a pixel or less says
// nothing useful and leaves the size alone; tiny ink is capped, so size 20 with ink 2 gives 80
// rather than 200.
int FittedEmojiSize(int size, const TextInk& ink) {
  const double m = std::max(ink.inkWidth, ink.inkHeight);
  if (m <= 0.5) return size;
  const int e = static_cast<int>(std::round(static_cast<double>(size) * size / m));
  return std::min(4 * size, std::max(1, e));
}

namespace {

// Whether some installed font draws `text`: rendered once off screen and kept.
// Without the off-screen target the answer is yes, as before it existed.
bool EmojiShowsInk(const std::wstring& text) {
  // Keyed by the text alone, since the probe uses one fixed size. The map has no lock and relies
  // on the single user-interface thread. Whatever answer comes out is kept, including the yes
  // given when the probe could not run.
  static auto* answers = new std::map<std::wstring, bool>();
  if (auto it = answers->find(text); it != answers->end()) return it->second;
  constexpr int kProbe = 32;
  bool ink = true;
  IDWriteTextFormat* format = EmojiTextFormat(kProbe);
  ID2D1DCRenderTarget* target = format ? EnsurePremultipliedTarget() : nullptr;
  ScratchCanvas* canvas = target ? AcquireScratchCanvas(2 * kProbe, 2 * kProbe) : nullptr;
  const RECT bind{0, 0, 2 * kProbe, 2 * kProbe};
  if (canvas && canvas->pixels && SUCCEEDED(target->BindDC(canvas->dc, &bind))) {
    DrawingState& state = GetDrawingState();
    state.premultipliedBrush->SetColor(ColourF(RGB(0, 0, 0)));
    target->BeginDraw();
    target->Clear(D2D1::ColorF(0, 0, 0, 0));
    target->SetTransform(D2D1::Matrix3x2F::Identity());
    DrawRun(target, state.premultipliedBrush, format, text,
            D2D1::RectF(0, 0, 2.0f * kProbe, 2.0f * kProbe));
    if (SUCCEEDED(target->EndDraw())) {
      GdiFlush();
      ink = false;
      for (int y = 0; y < 2 * kProbe && !ink; ++y) {
        // Rows are canvas->width pixels apart, which need not equal the probe's 64. The top byte
        // of a pixel is its alpha, and the first one above zero ends both loops.
        const uint32_t* row = canvas->pixels + static_cast<size_t>(y) * canvas->width;
        for (int x = 0; x < 2 * kProbe && !ink; ++x) ink = (row[x] >> 24) != 0;
      }
    } else {
      ReleasePremultipliedTarget();
    }
  }
  answers->emplace(text, ink);
  return ink;
}

// The product's own marks that are emoji, drawn from masks of ours where no
// installed font has them.
const CoverageMask* MaskForEmoji(const std::wstring& text) {
  std::wstring bare;
  for (wchar_t c : text) {
    // U+FE0F only asks for the colour form of the character before it, so text with and without it
    // must find the same mask.
    if (c != 0xFE0F) bare.push_back(c);
  }
  if (bare == L"\U0001F977") return IncognitoGlyphMask();
  return nullptr;
}

}  // namespace

// Sizes the emoji by its ink rather than by its font size, so that different emoji look equally
// large. False tells the caller to draw something else.
bool DrawEmoji(HDC dc, const RECT* rect, const std::wstring& text, int size, COLORREF colour) {
  if (size <= 0 || text.empty() || !rect || !EnsureGdiTarget()) return false;
  if (!EmojiShowsInk(text)) {
    // Nothing would show: callers draw a letter instead, unless it is one of ours.
    const CoverageMask* mask = MaskForEmoji(text);
    if (!mask) return false;
    const std::vector<uint8_t> image = ScaleGlyphMask(*mask, colour, size);
    // Centres the square mask. A 24 pixel mask in a 40 pixel wide rectangle starts 8 pixels in; a
    // mask larger than the rectangle sticks out on both sides.
    const int left = rect->left + (static_cast<int>(rect->right - rect->left) - size) / 2;
    const int top = rect->top + (static_cast<int>(rect->bottom - rect->top) - size) / 2;
    const RECT target{left, top, left + size, top + size};
    return !image.empty() && BlendPixels(dc, &target, image.data(), size, size);
  }
  // Two measurements are involved: the one here at the requested size yields the fitted size, and
  // DrawTextRunD2D measures again at that size for its offsets.
  return DrawTextRunD2D(dc, rect, text, FittedEmojiSize(size, MeasureTextInk(text, size)),
                        colour);
}

namespace {

// One icon glyph's coverage in a box of one size, as the rasterizer made it.
struct GlyphCoverage {
  RECT bounds{};               // inside the box
  std::vector<uint8_t> alpha;  // 0-255, one per pixel of `bounds`
};

// Rasterizes `code` of `face` centred in a w x h box at `size` px; false when
// the face lacks it or the rasterizer fails.
bool RasterizeGlyph(IDWriteFontFace* face, UINT32 code, int size, int w, int h,
                    GlyphCoverage* out) {
  UINT16 glyph = 0;
  // Glyph index 0 is the font's missing-glyph shape, so it counts as not having the character.
  if (FAILED(face->GetGlyphIndices(&code, 1, &glyph)) || glyph == 0) return false;
  DWRITE_FONT_METRICS fm{};
  face->GetMetrics(&fm);
  if (fm.designUnitsPerEm == 0) return false;
  DWRITE_GLYPH_METRICS gm{};
  if (FAILED(face->GetDesignGlyphMetrics(&glyph, 1, &gm, FALSE))) return false;
  // Pixels per design unit. With 2048 units per em and size 16, an advance of 2048 units becomes
  // 16 pixels.
  const float k = static_cast<float>(size) / fm.designUnitsPerEm;
  const float advance = gm.advanceWidth * k;
  const float ascent = fm.ascent * k;
  const float descent = fm.descent * k;
  // `ox` is the left edge and `oy` the baseline, not the top. In a 24 x 24 box, an advance of 16
  // gives ox = 4; ascent 14 and descent 2 give oy = (24 - 16) / 2 + 14 = 18.
  const float ox = (w - advance) / 2;
  const float oy = (h - (ascent + descent)) / 2 + ascent;

  DWRITE_GLYPH_RUN run{};
  run.fontFace = face;
  run.fontEmSize = static_cast<float>(size);
  run.glyphCount = 1;
  run.glyphIndices = &glyph;
  IDWriteGlyphRunAnalysis* analysis = nullptr;
  if (FAILED(GetDrawingState().dwriteFactory->CreateGlyphRunAnalysis(
          &run, 1.0f, nullptr, DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC,
          DWRITE_MEASURING_MODE_NATURAL, ox, oy, &analysis)) ||
      !analysis) {
    return false;
  }
  RECT bounds{};
  bool ok = false;
  if (SUCCEEDED(analysis->GetAlphaTextureBounds(DWRITE_TEXTURE_CLEARTYPE_3x1, &bounds))) {
    // Clipped to the box, so the stored bounds never reach outside it. A glyph without ink there
    // leaves no area and the function answers false.
    bounds.left = std::max(bounds.left, 0L);
    bounds.top = std::max(bounds.top, 0L);
    bounds.right = std::min(bounds.right, static_cast<LONG>(w));
    bounds.bottom = std::min(bounds.bottom, static_cast<LONG>(h));
    const int bw = bounds.right - bounds.left;
    const int bh = bounds.bottom - bounds.top;
    if (bw > 0 && bh > 0) {
      // The ClearType texture has three bytes per pixel, one for each horizontal third.
      std::vector<BYTE> alpha(static_cast<size_t>(bw) * bh * 3);
      if (SUCCEEDED(analysis->CreateAlphaTexture(DWRITE_TEXTURE_CLEARTYPE_3x1, &bounds,
                                                 alpha.data(),
                                                 static_cast<UINT32>(alpha.size())))) {
        out->bounds = bounds;
        out->alpha.resize(static_cast<size_t>(bw) * bh);
        for (size_t i = 0; i < out->alpha.size(); ++i) {
          // Averages the three samples into one grey coverage, which avoids coloured fringes.
          // Adding 1 rounds to the nearest value: a sum of 2 becomes 1, a sum of 1 becomes 0, and
          // 765 stays 255.
          out->alpha[i] = static_cast<uint8_t>(
              (alpha[i * 3] + alpha[i * 3 + 1] + alpha[i * 3 + 2] + 1) / 3);
        }
        ok = true;
      }
    }
  }
  analysis->Release();
  return ok;
}

// The coverage of glyphs drawn before, so a repaint only tints and blends
// them; null when the glyph cannot be drawn.
const GlyphCoverage* CachedGlyph(IDWriteFontFace* face, UINT32 code, int size, int w, int h) {
  // The box belongs to the key because the coverage is positioned inside it. The colour does not,
  // as it is applied only when drawing.
  struct Key {
    IDWriteFontFace* face;
    UINT32 code;
    int size, w, h;
    bool operator<(const Key& o) const {
      return std::tie(face, code, size, w, h) < std::tie(o.face, o.code, o.size, o.w, o.h);
    }
  };
  // Kept for the thread's life and never destroyed: this runtime would run a
  // thread_local's destructor after freeing its storage.
  static thread_local auto* glyphs = new std::map<Key, GlyphCoverage>();
  auto& cache = *glyphs;
  const Key key{face, code, size, w, h};
  auto it = cache.find(key);
  if (it != cache.end()) return &it->second;
  GlyphCoverage coverage;
  // Failures are not cached, so a glyph the face lacks is looked up again on each request.
  if (!RasterizeGlyph(face, code, size, w, h, &coverage)) return nullptr;
  // Icons come in a few sizes; a bound keeps odd boxes from piling up.
  if (cache.size() >= 512) cache.clear();
  return &cache.emplace(key, std::move(coverage)).first->second;
}

}  // namespace

// Draws only the first character of `text`. A false result, for instance for a glyph the icon face
// lacks, lets IxoDrawText continue with DrawTextW.
bool DrawGlyph(HDC dc, const RECT* rect, const std::wstring& text, int size, COLORREF colour) {
  if (size <= 0 || text.empty() || IsEmptyRect(rect) || !EnsureGdiTarget()) return false;
  if (!RectVisible(dc, rect)) return true;
  IDWriteFontFace* face = IconFace();
  if (!face) return false;
  UINT32 code = text[0];
  // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
  // 0x1F600.
  if (text.size() >= 2 && IS_HIGH_SURROGATE(text[0]) && IS_LOW_SURROGATE(text[1]))
    code = 0x10000 + ((text[0] - 0xD800) << 10) + (text[1] - 0xDC00);
  const GlyphCoverage* glyph =
      CachedGlyph(face, code, size, rect->right - rect->left, rect->bottom - rect->top);
  if (!glyph) return false;
  const RECT& bounds = glyph->bounds;
  const int bw = bounds.right - bounds.left;
  const int bh = bounds.bottom - bounds.top;
  std::vector<uint32_t> pixels(glyph->alpha.size());
  for (size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = PremultipliedPixel(colour, glyph->alpha[i] / 255.0);
  }
  // The bounds are relative to the box, so the rectangle's corner is added to reach DC
  // coordinates.
  const RECT place{rect->left + bounds.left, rect->top + bounds.top, rect->left + bounds.right,
                   rect->top + bounds.bottom};
  return BlendPixels(dc, &place, pixels.data(), bw, bh);
}

// Expects tightly packed rows of 32-bit BGRA, 4 * width bytes each, with colours already
// multiplied by alpha.
bool DrawPixelsScaled(HDC dc, const RECT* rect, const void* pixels, int width, int height) {
  if (width <= 0 || height <= 0 || !pixels || IsEmptyRect(rect)) return false;
  if (!EnsureGdiTarget()) return false;
  if (!RectVisible(dc, rect)) return true;
  const COLORREF bg = SampleBackgroundColor(dc, rect, /*centre=*/false);
  DrawingState& state = GetDrawingState();
  ID2D1DCRenderTarget* target = state.gdiTarget;
  if (FAILED(target->BindDC(dc, rect))) return false;
  ID2D1Bitmap* bitmap = nullptr;
  const D2D1_BITMAP_PROPERTIES props = D2D1::BitmapProperties(
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96.0f, 96.0f);
  if (FAILED(target->CreateBitmap(D2D1::SizeU(width, height), pixels, 4 * width, &props,
                                  &bitmap)) ||
      !bitmap) {
    return false;
  }
  const float w = static_cast<float>(rect->right - rect->left);
  const float h = static_cast<float>(rect->bottom - rect->top);
  target->BeginDraw();
  // The target ignores alpha, so transparent parts of the image show this sampled colour instead
  // of what the DC held.
  target->Clear(OpaqueF(bg));
  const D2D1_RECT_F destination = D2D1::RectF(0, 0, w, h);
  ID2D1DeviceContext* context = nullptr;
  // The device context interface comes with Direct2D 1.1 and offers cubic filtering; without it
  // the bitmap is scaled linearly. QueryInterface adds a reference, hence the release.
  if (SUCCEEDED(target->QueryInterface(__uuidof(ID2D1DeviceContext),
                                       reinterpret_cast<void**>(&context))) &&
      context) {
    context->DrawBitmap(bitmap, &destination, 1.0f, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC,
                        nullptr, nullptr);
    context->Release();
  } else {
    target->DrawBitmap(bitmap, destination, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
  }
  const HRESULT hr = target->EndDraw();
  bitmap->Release();
  if (FAILED(hr)) {
    ReleaseGdiTarget();
    return false;
  }
  return true;
}

// A result of 0 means wrapping without a limit. DT_NOPREFIX is required because the line breaker
// measures with that flag, and ampersand prefixes would make its widths differ from the drawn
// ones.
int PreWrapLineLimit(HDC dc, const RECT* rect, UINT format) {
  if (!rect || !(format & DT_WORDBREAK) || !(format & DT_NOPREFIX) || (format & DT_SINGLELINE))
    return -1;
  int limit = 0;
  TEXTMETRICW tm{};
  if ((format & DT_END_ELLIPSIS) && !(format & DT_CALCRECT) && GetTextMetricsW(dc, &tm) &&
      tm.tmHeight > 0) {
    // Whole lines that fit, and at least one: a height of 50 with 16 pixel lines gives 3.
    // Measuring calls keep 0, so they see the full height.
    limit = std::max(static_cast<int>(rect->bottom - rect->top) / static_cast<int>(tm.tmHeight), 1);
  }
  return limit;
}

// DT_LEFT and DT_TOP are zero and cannot be tested, so they are what remains in the else branches.
// For a rectangle 0..100 and s = 16, right alignment gives 84..100 and left gives 0..16; centring
// keeps the full span, since DrawGlyph centres in its box. The box never leaves the rectangle.
RECT IconGlyphBox(const RECT& rect, UINT format, int s) {
  RECT box = rect;
  if (format & DT_RIGHT) {
    box.left = std::max(box.right - s, box.left);
  } else if (!(format & DT_CENTER)) {
    box.right = std::min(box.left + s, box.right);
  }
  if (format & DT_BOTTOM) {
    box.top = std::max(box.bottom - s, box.top);
  } else if (!(format & DT_VCENTER)) {
    box.bottom = std::min(box.top + s, box.bottom);
  }
  return box;
}

// The rectangle is a copy, so changes made to it while drawing do not reach the caller. The text
// colour stays set on the DC afterwards.
void DrawTextInFont(HDC dc, std::wstring_view text, RECT rect, HFONT font, COLORREF colour,
                    UINT format) {
  if (text.empty() || rect.right <= rect.left) return;
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, colour);
  IxoDrawText(dc, text.data(), static_cast<int>(text.size()), &rect, format);
  SelectObject(dc, old);
}

int IxoDrawText(HDC dc, const wchar_t* text, int length, RECT* rect, UINT format) {
  if (!text) return DrawTextW(dc, text, length, rect, format);
  const int n = length < 0 ? static_cast<int>(wcslen(text)) : length;
  // A limit of 0 or more also implies that `rect` is not null, which the lines below depend on.
  const int line_limit = PreWrapLineLimit(dc, rect, format);
  if (line_limit >= 0) {
    const std::wstring wrapped = WrapTextForWidth(
        dc, std::wstring_view(text, static_cast<size_t>(n)),
        static_cast<int32_t>(rect->right - rect->left), line_limit);
    // An empty result means there is nothing to break or the wrapping failed; the text then goes
    // on unchanged.
    if (!wrapped.empty())
      return DrawTextW(dc, wrapped.c_str(), static_cast<int>(wrapped.size()), rect, format);
  }
  // Icon fonts keep their symbols in the private use area E000..F8FF. A lone character from it is
  // drawn as a glyph, but only if an icon font is selected, since in other fonts the code means
  // something else.
  if (!(format & DT_CALCRECT) && rect && n == 1 && text[0] >= 0xE000 && text[0] <= 0xF8FF) {
    LOGFONTW font{};
    HGDIOBJ current = GetCurrentObject(dc, OBJ_FONT);
    if (current && GetObjectW(current, sizeof(font), &font) &&
        (wcscmp(font.lfFaceName, kFluentIcons) == 0 || wcscmp(font.lfFaceName, kMdl2Assets) == 0) &&
        font.lfHeight != 0) {
      // lfHeight is negative when it gives the character height, so the sign is dropped. The same
      // number is returned as the drawn height, which is what DrawTextW would report.
      const int s = std::abs(static_cast<int>(font.lfHeight));
      const RECT box = IconGlyphBox(*rect, format, s);
      if (DrawGlyph(dc, &box, std::wstring(1, text[0]), s, GetTextColor(dc))) return s;
    }
  }
  return DrawTextW(dc, text, length, rect, format);
}

int SingleLineTextWidth(HDC dc, std::wstring_view text) {
  RECT measure{0, 0, 0, 0};
  // DT_CALCRECT only measures: it widens the empty rectangle to the text and draws nothing. It
  // also keeps IxoDrawText off the icon route.
  IxoDrawText(dc, text.data(), static_cast<int>(text.size()), &measure,
              DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
  return measure.right - measure.left;
}

namespace {

constexpr UINT kEllipsisFlags = DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS;

// The text was already shortened to fit. An ellipsis added by DrawTextW could cut off the very end
// that has to stay visible, so those flags are removed.
void DrawFitted(HDC dc, const std::wstring& text, RECT* rect, UINT format) {
  IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), rect,
              (format & ~kEllipsisFlags) | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace

void DrawHostText(HDC dc, const std::wstring& host, RECT* rect, UINT format) {
  // Measures in the font currently selected into the DC, which must therefore be the one the text
  // is drawn with.
  const TextWidthFn width = [dc](std::wstring_view t) { return SingleLineTextWidth(dc, t); };
  DrawFitted(dc, ElideHostStart(host, rect->right - rect->left, width), rect, format);
}

void DrawUrlText(HDC dc, const std::wstring& url, RECT* rect, UINT format) {
  const TextWidthFn width = [dc](std::wstring_view t) { return SingleLineTextWidth(dc, t); };
  DrawFitted(dc, ElideUrlKeepingHost(url, rect->right - rect->left, width), rect, format);
}

}  // namespace ixo_client
