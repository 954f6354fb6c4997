#include "ixo_frame_style.h"

#include "ixo_appearance.h"
#include "ixo_fonts.h"
#include "ixo_shapes.h"
#include "ixo_text_draw.h"
#include "ixo_theme.h"
#include "ixo_window_boundary.h"
#include "ixo_window_subclass.h"

#include <commctrl.h>
#include <uxtheme.h>
#include <wchar.h>

#include <algorithm>

namespace ixo_client {
namespace {

const IxoPalette* g_source = nullptr;  // Not owned; outlives every call.

struct OwnerButtonData {
  int32_t kind = kButtonSecondary;
  bool hot = false;
};

LRESULT CALLBACK OwnerButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                 DWORD_PTR refData) noexcept {
  return CatchAtWindowBoundary(
      "IxoFrameStyle", message,
      [&]() -> LRESULT {
        auto* data = reinterpret_cast<OwnerButtonData*>(refData);
        switch (message) {
          case WM_ERASEBKGND:
            return 1;
          case WM_SETCURSOR:
            if (data && data->kind == kButtonLink) {
              SetCursor(LoadCursorW(nullptr, IDC_HAND));
              return 1;
            }
            break;
          case WM_MOUSEMOVE:
            if (data && !data->hot) {
              data->hot = true;
              TRACKMOUSEEVENT track{};
              track.cbSize = sizeof(track);
              track.dwFlags = TME_LEAVE;
              track.hwndTrack = hwnd;
              TrackMouseEvent(&track);
              InvalidateRect(hwnd, nullptr, FALSE);
            }
            break;
          case WM_MOUSELEAVE:
            if (data && data->hot) {
              data->hot = false;
              InvalidateRect(hwnd, nullptr, FALSE);
            }
            break;
          case WM_NCDESTROY:
            IxoRemoveWindowSubclass(hwnd, &OwnerButtonProc, id);
            delete data;
            return IxoDefSubclassProc(hwnd, message, wParam, lParam);
          default:
            break;
        }
        return IxoDefSubclassProc(hwnd, message, wParam, lParam);
      },
      [&] { return IxoDefSubclassProc(hwnd, message, wParam, lParam); });
}

void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

}  // namespace

COLORREF BlendColor(COLORREF a, COLORREF b, int alpha) {
  auto channel = [alpha](int x, int y) { return (x * alpha + y * (255 - alpha)) / 255; };
  return RGB(channel(GetRValue(a), GetRValue(b)), channel(GetGValue(a), GetGValue(b)),
             channel(GetBValue(a), GetBValue(b)));
}

void MakeFrameStyle(IxoFrameStyle* out, bool dark, COLORREF accent) {
  if (!out) return;
  IxoFrameStyle s;
  s.dark = dark;
  s.background = dark ? 0x202020 : 0xF3F3F3;
  s.ink = dark ? 0xFFFFFF : 0x000000;
  const COLORREF bg = s.background;
  s.text = BlendColor(s.ink, bg, dark ? 230 : 222);
  s.title = s.ink;
  s.textSecondary = BlendColor(s.ink, bg, 158);
  s.textTertiary = BlendColor(s.ink, bg, 107);
  s.card = dark ? 0x2B2B2B : 0xFFFFFF;
  s.border = BlendColor(s.ink, bg, dark ? 20 : 23);
  s.divider = BlendColor(s.ink, bg, 18);
  s.buttonHover = BlendColor(s.ink, bg, dark ? 15 : 11);
  s.buttonPressed = s.buttonHover;
  s.accent = accent;
  s.accentHover = BlendColor(accent, dark ? 0xFFFFFF : 0x000000, 229);
  s.face = dark ? 0x333333 : 0xFBFBFB;
  s.faceHover = dark ? 0x3A3A3A : 0xF6F6F6;
  s.danger = dark ? 0x3A46E0 : 0x1C2BC4;
  s.dangerHover = BlendColor(s.danger, bg, 209);
  s.warning = dark ? 0x0AD6FF : 0x0080B0;
  s.error = dark ? 0x6B6BFF : 0x1E1EC0;
  *out = s;
}

void SetFrameStyleSource(const IxoPalette* palette) { g_source = palette; }

void DefaultFrameStyle(IxoFrameStyle* out) {
  if (g_source) {
    MakeFrameStyle(out, g_source->dark, g_source->accent);
    return;
  }
  const bool dark = SystemPrefersDark();
  MakeFrameStyle(out, dark, dark ? 0x99701E : 0xD5A43A);
}

void MakeOwnerDrawButton(HWND button, int kind) {
  if (!button) return;
  auto* data = new OwnerButtonData{kind, false};
  if (!IxoSetWindowSubclass(button, &OwnerButtonProc, kOwnerButtonSubclassId,
                            reinterpret_cast<DWORD_PTR>(data))) {
    delete data;
    return;
  }
  const LONG_PTR style = GetWindowLongPtrW(button, GWL_STYLE);
  SetWindowLongPtrW(button, GWL_STYLE, (style & ~static_cast<LONG_PTR>(0xF)) | BS_OWNERDRAW);
}

void PaintButton(HDC dc, const RECT& rect, const std::wstring& label, int kind, bool hot,
                 bool pressed, bool enabled, const IxoFrameStyle& style, HFONT font, int dpi) {
  if (!dc) return;
  const int radius = MulDiv(4, dpi, 96);
  COLORREF fill = style.face;
  COLORREF textColour = style.text;
  switch (kind) {
    case kButtonPrimary:
      fill = hot ? style.accentHover : style.accent;
      // White wins ties.
      textColour = ContrastRatio(0x000000, fill) > ContrastRatio(0xFFFFFF, fill) ? 0x000000
                                                                                : 0xFFFFFF;
      break;
    case kButtonDanger:
      fill = hot ? style.dangerHover : style.danger;
      textColour = 0xFFFFFF;
      break;
    case kButtonLink:
      fill = style.background;
      textColour = style.accent;
      break;
    default:
      if (hot) fill = style.faceHover;
      break;
  }
  if (!enabled) {
    fill = BlendColor(fill, style.background, 140);
    textColour = BlendColor(textColour, style.background, 140);
  } else if (pressed) {
    fill = BlendColor(fill, style.background, 199);
  }
  FillSolid(dc, rect, style.background);
  if (kind == kButtonPrimary || kind == kButtonDanger) {
    FillRoundRect(dc, &rect, radius, fill);
  } else if (kind != kButtonLink) {
    FillRoundRect(dc, &rect, radius, fill);
    StrokeRoundRect(dc, &rect, radius, style.border, 1);
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, textColour);
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  RECT text = rect;
  IxoDrawText(dc, label.c_str(), static_cast<int>(label.size()), &text,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (kind == kButtonLink && hot && enabled) {
    RECT measure = rect;
    IxoDrawText(dc, label.c_str(), static_cast<int>(label.size()), &measure,
                DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    const int textWidth = measure.right - measure.left;
    const int textHeight = measure.bottom - measure.top;
    const int left = (rect.left + rect.right - textWidth) / 2;
    const int bottom = (rect.top + rect.bottom + textHeight) / 2;
    FillSolid(dc, RECT{left, bottom - 1, left + textWidth, bottom}, textColour);
  }
  if (font) SelectObject(dc, oldFont);
}

bool DrawOwnerButton(const DRAWITEMSTRUCT* item, const IxoFrameStyle& style, HFONT font) {
  if (!item || item->CtlType != ODT_BUTTON) return false;
  int kind = kButtonSecondary;
  bool hot = false;
  DWORD_PTR ref = 0;
  if (IxoGetWindowSubclass(item->hwndItem, &OwnerButtonProc, kOwnerButtonSubclassId, &ref) &&
      ref) {
    const auto* data = reinterpret_cast<const OwnerButtonData*>(ref);
    kind = data->kind;
    hot = data->hot;
  }
  wchar_t label[256] = {};
  GetWindowTextW(item->hwndItem, label, 256);
  if (!font) font = reinterpret_cast<HFONT>(SendMessageW(item->hwndItem, WM_GETFONT, 0, 0));
  int dpi = static_cast<int>(GetDpiForWindow(item->hwndItem));
  if (!dpi) dpi = 96;
  const bool disabled = (item->itemState & ODS_DISABLED) != 0;
  PaintButton(item->hDC, item->rcItem, label, kind, hot, (item->itemState & ODS_SELECTED) != 0,
              !disabled, style, font, dpi);
  if ((item->itemState & ODS_FOCUS) && !disabled && !(item->itemState & ODS_NOFOCUSRECT)) {
    const int w = std::max(1, MulDiv(1, dpi, 96));
    RECT ring = item->rcItem;
    InflateRect(&ring, -2 * w, -2 * w);
    StrokeRoundRect(item->hDC, &ring, 2 * w, 0x000000, w);
    InflateRect(&ring, -w, -w);
    StrokeRoundRect(item->hDC, &ring, w, 0xFFFFFF, w);
  }
  return true;
}

void FillStrokeRoundRect(HDC dc, const RECT& rect, COLORREF fill, COLORREF stroke, int radius,
                         int width) {
  FillRoundRect(dc, &rect, radius, fill);
  StrokeRoundRect(dc, &rect, radius, stroke, width);
}

void DrawInputFrame(HDC dc, const RECT& rect, const IxoFrameStyle& style, int dpi) {
  FillStrokeRoundRect(dc, rect, style.card, style.border, MulDiv(8, dpi, 96), 1);
}

HFONT CreateDpiFont(int dpi, int pixelSize, int weight) {
  return CreateUiFont(dpi, pixelSize, weight);
}

HFONT CreateCaptionGlyphFont(int dpi) {
  LOGFONTW lf{};
  lf.lfHeight = -MulDiv(10, dpi ? dpi : 96, 96);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = CLEARTYPE_QUALITY;
  const wchar_t* face = IconFontFace();
  wcsncpy(lf.lfFaceName, face ? face : L"", 31);
  lf.lfFaceName[31] = 0;
  return CreateFontIndirectW(&lf);
}

void ApplyControlTheme(HWND control, bool dark) {
  if (!control) return;
  SetWindowTheme(control, dark ? L"DarkMode_Explorer" : L"Explorer", nullptr);
}

}  // namespace ixo_client
