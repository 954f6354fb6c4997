// The drop badge: a GDI+ pill pushed to a layered popup.
#include "ixo_drop_badge.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cmath>

#include "ixo_shapes.h"
#include "ixo_text_draw.h"
#include "ixo_window_boundary.h"

namespace ixo_client {

namespace {

struct BadgeState {
  HWND window = nullptr;
  std::wstring shown;
  // What the window shows, for WM_PRINTCLIENT.
  DropBadgePixels image;
  int renders = 0;
};

BadgeState& State() {
  static BadgeState state;
  return state;
}

Gdiplus::Color Opaque(COLORREF c) {
  return Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c));
}

int Px(int value, int dpi) { return MulDiv(value, dpi > 0 ? dpi : 96, 96); }

HWND EnsureWindow(HWND owner) {
  BadgeState& state = State();
  if (state.window && IsWindow(state.window)) return state.window;
  WNDCLASSEXW wc{sizeof(wc)};
  wc.lpfnWndProc = DropBadgeWndProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kDropBadgeClass;
  RegisterClassExW(&wc);
  state.window = CreateWindowExW(
      WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST,
      kDropBadgeClass, L"", WS_POPUP, 0, 0, 1, 1, owner, nullptr, wc.hInstance, nullptr);
  state.shown.clear();
  return state.window;
}

bool Push(HWND window, const DropBadgePixels& image, POINT at) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = image.width;
  info.bmiHeader.biHeight = -image.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  HDC screen = GetDC(nullptr);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool pushed = false;
  if (bitmap && bits) {
    memcpy(bits, image.pixels.data(), image.pixels.size());
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SIZE size{image.width, image.height};
    POINT origin{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    pushed = UpdateLayeredWindow(window, screen, &at, &size, memory, &origin, 0, &blend,
                                 ULW_ALPHA) != FALSE;
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  if (bitmap) DeleteObject(bitmap);
  ReleaseDC(nullptr, screen);
  return pushed;
}

}  // namespace

DropBadgePixels RenderDropBadge(const std::wstring& text, int dpi, const IxoPalette& palette) {
  DropBadgePixels out;
  if (!GdiplusStartupOnce()) return out;
  Gdiplus::FontFamily face(L"Segoe UI");
  const Gdiplus::FontFamily* family =
      face.IsAvailable() ? &face : Gdiplus::FontFamily::GenericSansSerif();
  Gdiplus::Font font(family, static_cast<Gdiplus::REAL>(Px(11, dpi)), Gdiplus::FontStyleBold,
                     Gdiplus::UnitPixel);
  Gdiplus::RectF measured;
  {
    Gdiplus::Bitmap probe(1, 1, PixelFormat32bppPARGB);
    Gdiplus::Graphics g(&probe);
    g.MeasureString(text.c_str(), static_cast<INT>(text.size()), &font,
                    Gdiplus::PointF(0, 0), &measured);
  }
  const int pad = Px(8, dpi);
  const int width = static_cast<int>(std::ceil(measured.Width)) + 2 * pad + 2;
  const int height = Px(22, dpi);
  Gdiplus::Bitmap canvas(width, height, PixelFormat32bppPARGB);
  if (canvas.GetLastStatus() != Gdiplus::Ok) return out;
  {
    Gdiplus::Graphics g(&canvas);
    g.Clear(Gdiplus::Color(0, 0, 0, 0));
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    const Gdiplus::REAL d = static_cast<Gdiplus::REAL>(height);
    Gdiplus::GraphicsPath pill;
    pill.AddArc(0.5f, 0.5f, d, d, 90, 180);
    pill.AddArc(static_cast<Gdiplus::REAL>(width - 1 - height), 0.5f, d, d, 270, 180);
    pill.CloseFigure();
    Gdiplus::SolidBrush fill(Opaque(palette.raised));
    g.FillPath(&fill, &pill);
    Gdiplus::Pen outline(Opaque(palette.border), 1.0f);
    g.DrawPath(&outline, &pill);
    Gdiplus::SolidBrush ink(Opaque(palette.text));
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    const Gdiplus::RectF box(static_cast<Gdiplus::REAL>(pad), 0,
                             static_cast<Gdiplus::REAL>(width - pad), d);
    g.DrawString(text.c_str(), static_cast<INT>(text.size()), &font, box, &format, &ink);
  }
  Gdiplus::Rect all(0, 0, width, height);
  Gdiplus::BitmapData data;
  if (canvas.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) !=
      Gdiplus::Ok) {
    return out;
  }
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    memcpy(out.pixels.data() + static_cast<size_t>(y) * width * 4,
           static_cast<const uint8_t*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
           static_cast<size_t>(width) * 4);
  }
  canvas.UnlockBits(&data);
  return out;
}

void ShowDropBadge(HWND owner, int dpi, POINT screen, const std::wstring& text,
                   const IxoPalette& palette) {
  if (text.empty()) {
    HideDropBadge();
    return;
  }
  if (!owner) return;
  HWND window = EnsureWindow(owner);
  if (!window) return;
  BadgeState& state = State();
  const POINT at{screen.x + Px(16, dpi), screen.y + Px(20, dpi)};
  if (text == state.shown) {
    SetWindowPos(window, HWND_TOPMOST, at.x, at.y, 0, 0,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE);
    return;
  }
  state.shown = text;
  const DropBadgePixels image = RenderDropBadge(text, dpi, palette);
  if (image.pixels.empty()) return;
  ++state.renders;
  Push(window, image, at);
  state.image = image;
  SetWindowPos(window, HWND_TOPMOST, at.x, at.y, image.width, image.height,
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

void HideDropBadge() {
  BadgeState& state = State();
  // Emptied first, so the same text renders again after a hide.
  state.shown.clear();
  if (state.window && IsWindow(state.window)) ShowWindow(state.window, SW_HIDE);
}

LRESULT CALLBACK DropBadgeWndProc(HWND window, UINT message, WPARAM wparam,
                                  LPARAM lparam) noexcept {
  return CatchAtWindowBoundary(
      "IxoDropBadge", message,
      [&]() -> LRESULT {
        if (message == WM_NCHITTEST) return HTTRANSPARENT;
        if (message == WM_PRINTCLIENT) {
          // A layered window has no painting of its own; this one prints its pill.
          const DropBadgePixels& image = State().image;
          const RECT box{0, 0, image.width, image.height};
          if (!image.pixels.empty()) {
            BlendPixels(reinterpret_cast<HDC>(wparam), &box, image.pixels.data(), image.width,
                        image.height);
          }
          return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
      },
      [&] { return DefWindowProcW(window, message, wparam, lparam); });
}

HWND DropBadgeWindowForTesting() { return State().window; }
int DropBadgeRenderCountForTesting() { return State().renders; }

}  // namespace ixo_client
