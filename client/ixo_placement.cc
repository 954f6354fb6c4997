#include "ixo_placement.h"

#include "ixo_text_draw.h"

#include <gdiplus.h>

#include <algorithm>
#include <vector>

namespace ixo_client {

#ifndef PW_RENDERFULLCONTENT
#define PW_RENDERFULLCONTENT 0x00000002
#endif

RECT MonitorWorkArea(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (monitor && GetMonitorInfoW(monitor, &info)) return info.rcWork;
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

RECT PlacePopupRect(const RECT& anchor, int width, int height, const RECT& workArea,
                    const PopupPlacement& p) {
  int x = anchor.left;
  int y = anchor.top;
  if (p.side == 0 || p.side == 1) {
    const int anchor_width = anchor.right - anchor.left;
    if (p.alignment == 1) {
      x = (anchor.left + anchor.right) / 2 - width / 2;
    } else if (p.alignment == 2 && width < anchor_width) {
      x = anchor.left + (anchor_width - width) / 2;
    }
    const int below = anchor.bottom + p.gap;
    const int above = anchor.top - (height + p.gap);
    const bool below_fits = below + height <= workArea.bottom - p.margin;
    const bool above_fits = above >= workArea.top + p.margin;
    if (!p.flip) {
      y = p.side == 0 ? below : above;
    } else if (p.side == 0) {
      y = below_fits ? below : ((p.keepSide && !above_fits) ? below : above);
    } else {
      y = above_fits ? above : ((p.keepSide && !below_fits) ? above : below);
    }
  } else if (p.side == 2) {
    y = anchor.top;
    const int right = anchor.right + p.gap;
    if (!p.flip || right + width <= workArea.right - p.margin) {
      x = right;
    } else {
      x = anchor.left - width - p.gap;
      if (p.keepSide && x < workArea.left + p.margin) x = right;
    }
  }
  if (p.clamp) {
    const int min_x = static_cast<int>(workArea.left) + p.margin;
    const int min_y = static_cast<int>(workArea.top) + p.margin;
    x = std::min(std::max(x, min_x), std::max(static_cast<int>(workArea.right) - p.margin - width, min_x));
    y = std::min(std::max(y, min_y), std::max(static_cast<int>(workArea.bottom) - p.margin - height, min_y));
  }
  return RECT{x, y, x + width, y + height};
}

double Ease(EaseKind kind, double t) {
  if (t > 1.0) t = 1.0;
  if (!(t >= 0.0)) t = 0.0;
  switch (kind) {
    case kEaseIn: return t * t;
    case kEaseOut: return 1.0 - (1.0 - t) * (1.0 - t);
    case kEaseInOut: return t < 0.5 ? 2.0 * t * t : 1.0 - 2.0 * (1.0 - t) * (1.0 - t);
    default: return t;
  }
}

int Lerp(int a, int b, double t) {
  const double d = static_cast<double>(b) - a;
  return a + static_cast<int>(b >= a ? d * t + 0.5 : d * t - 0.5);
}

bool FindPngEncoder(CLSID* out) {
  if (!out || !GdiplusStartupOnce()) return false;
  UINT count = 0;
  UINT size = 0;
  if (Gdiplus::DllExports::GdipGetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0)
    return false;
  std::vector<unsigned char> buffer(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::DllExports::GdipGetImageEncoders(count, size, codecs) != Gdiplus::Ok)
    return false;
  for (UINT i = 0; i < count; ++i) {
    if (codecs[i].MimeType && wcscmp(codecs[i].MimeType, L"image/png") == 0) {
      *out = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

bool CaptureWindowToPng(HWND window, const RECT& overlayRect,
                        const std::wstring& overlayImagePath, const std::wstring& outputPath) {
  using namespace Gdiplus::DllExports;
  if (!window || !IsWindow(window) || outputPath.empty() || !GdiplusStartupOnce()) return false;
  RECT client{};
  if (!GetClientRect(window, &client)) return false;
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  if (width <= 1 || height <= 1) return false;

  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = memory ? CreateCompatibleBitmap(screen, width, height) : nullptr;
  ReleaseDC(nullptr, screen);
  bool ok = false;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    bool printed = PrintWindow(window, memory, PW_CLIENTONLY | PW_RENDERFULLCONTENT) ||
                   PrintWindow(window, memory, PW_CLIENTONLY);
    if (printed && !overlayImagePath.empty()) {
      Gdiplus::GpImage* overlay = nullptr;
      if (GdipLoadImageFromFile(overlayImagePath.c_str(), &overlay) == Gdiplus::Ok && overlay) {
        const int ow = overlayRect.right - overlayRect.left;
        const int oh = overlayRect.bottom - overlayRect.top;
        Gdiplus::GpGraphics* graphics = nullptr;
        if (ow > 0 && oh > 0 && GdipCreateFromHDC(memory, &graphics) == Gdiplus::Ok) {
          Gdiplus::GpSolidFill* white = nullptr;
          if (GdipCreateSolidFill(0xFFFFFFFF, &white) == Gdiplus::Ok) {
            GdipFillRectangleI(graphics, white, overlayRect.left, overlayRect.top, ow, oh);
            GdipDeleteBrush(white);
          }
          GdipSetInterpolationMode(graphics, Gdiplus::InterpolationModeHighQualityBicubic);
          GdipDrawImageRectI(graphics, overlay, overlayRect.left, overlayRect.top, ow, oh);
          GdipDeleteGraphics(graphics);
        }
        GdipDisposeImage(overlay);
      }
    }
    SelectObject(memory, old);
    CLSID png{};
    if (printed && FindPngEncoder(&png)) {
      Gdiplus::GpBitmap* image = nullptr;
      if (GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &image) == Gdiplus::Ok && image) {
        ok = GdipSaveImageToFile(image, outputPath.c_str(), &png, nullptr) == Gdiplus::Ok;
        GdipDisposeImage(image);
      }
    }
    DeleteObject(bitmap);
  }
  if (memory) DeleteDC(memory);
  return ok;
}

void ParkDetachedWindow(HWND child) {
  if (!child || !IsWindow(child)) return;
  ShowWindow(child, SW_HIDE);
  LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
  style = (style & ~static_cast<LONG_PTR>(WS_CHILD | WS_POPUP)) | WS_POPUP;
  SetWindowLongPtrW(child, GWL_STYLE, style);
  SetParent(child, nullptr);
  SetWindowPos(child, nullptr, -32000, -32000, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

}  // namespace ixo_client
