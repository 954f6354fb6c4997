/*
 * Gives windows soft edges by drawing with GDI and then setting alpha from a coverage function
 * sampled at pixel centres. RenderLayeredWindow paints, flushes, applies the coverage and pushes
 * the result. Where child windows cannot show per-pixel alpha it refuses, and the substitute is a
 * region of the pixels at least half covered (ShapeChildWindow) filled with opaque colours
 * (PaintPictureOpaque). The remaining helpers draw corner fringes, take a tinted picture of a
 * window and buffer ordinary client painting.
 */
#include "ixo_layered.h"

#include "ixo_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace ixo_client {
namespace {

double Clamp01(double x) {
  // Written as a negated comparison so that NaN also gives 0.
  if (!(x >= 0.0)) return 0.0;
  return std::min(x, 1.0);
}

// The centre of the arc lies at the fringe's inner corner: with size 8, corner 0 (top left) has it
// at (8, 8) and corner 3 (bottom right) at (0, 0).
void FringeCentre(int corner, int size, double* cx, double* cy) {
  *cx = (corner == 1 || corner == 3) ? 0.0 : size;
  *cy = (corner == 0 || corner == 1) ? size : 0.0;
}

}  // namespace

// Expects plain colours and leaves premultiplied ones, so a second pass over the same pixels would
// darken the edges. The old alpha byte is ignored.
void ApplyCoverage(uint32_t* pixels, int width, int height, LayeredCoverage coverage) {
  for (int y = 0; y < height; ++y) {
    uint32_t* row = pixels + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      const uint32_t a =
          static_cast<uint32_t>(Clamp01(coverage(x + 0.5, y + 0.5)) * 255.0 + 0.5);
      const uint32_t p = row[x];
      if (a == 0) {
        // The colour must go as well: in premultiplied form a pixel with alpha 0 and colour left
        // would add light to what is beneath.
        row[x] = 0;
      } else if (a == 255) {
        row[x] = (p & 0x00FFFFFF) | 0xFF000000;
      } else {
        // Coverage 0.25 gives a = 64, and a channel of 240 becomes 60.
        const uint32_t b = (p & 0xFF) * a / 255;
        const uint32_t g = ((p >> 8) & 0xFF) * a / 255;
        const uint32_t r = ((p >> 16) & 0xFF) * a / 255;
        row[x] = b | (g << 8) | (r << 16) | (a << 24);
      }
    }
  }
}

void PaintPictureOpaque(HDC dc, const std::vector<uint32_t>& picture, int width, int height) {
  if (picture.empty() || width <= 0 || height <= 0) return;
  // Starts out all zero, so fully transparent pixels stay black; the window's region is what hides
  // them. The picture must hold width * height pixels.
  std::vector<uint32_t> opaque(picture.size());
  for (size_t i = 0; i < picture.size(); ++i) {
    const uint32_t p = picture[i];
    const uint32_t a = p >> 24;
    if (a == 0) continue;
    // Undoes the premultiplication: 100 at alpha 128 returns to 199. The limit keeps a channel
    // larger than its alpha from spilling into the next one.
    const auto un = [a](uint32_t c) { return std::min<uint32_t>(255, c * 255 / a); };
    opaque[i] = un(p & 0xFF) | un((p >> 8) & 0xFF) << 8 | un((p >> 16) & 0xFF) << 16;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height marks the rows as running from top to bottom.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, opaque.data(), &info,
                    DIB_RGB_COLORS);
}

bool ChildPerPixelAlphaShows() {
  // Wine exports its version from ntdll; Windows never does.
  static const bool shows =
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr;
  return shows;
}

bool DesktopComposes() { return ChildPerPixelAlphaShows(); }

HBITMAP TintedPictureOf(HWND window, const RECT& area, COLORREF tint, BYTE alpha) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  if (!window || width <= 0 || height <= 0) return nullptr;
  uint32_t* pixels = nullptr;
  HBITMAP picture = CreateTopDownDib(width, height, &pixels);
  if (!picture) return nullptr;
  // What was under a closed menu or popup is painted now, children included.
  RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  // DCX_CLIPCHILDREN is left out so that the pixels of child windows are copied too.
  HDC source = GetDCEx(window, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
  HDC memory = source ? CreateCompatibleDC(source) : nullptr;
  bool read = false;
  if (memory) {
    HGDIOBJ old = SelectObject(memory, picture);
    read = BitBlt(memory, 0, 0, width, height, source, area.left, area.top, SRCCOPY) != FALSE;
    GdiFlush();
    // The bitmap must leave this DC before the caller, who owns it from here on, can select it
    // elsewhere.
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  if (source) ReleaseDC(window, source);
  if (!read) {
    DeleteObject(picture);
    return nullptr;
  }
  // Each channel is a weighted mean of picture and tint: with alpha 64 and a black tint, 200
  // becomes 200 * 191 / 255 = 149.
  const uint32_t keep = 255 - alpha;
  const uint32_t r = GetRValue(tint) * alpha, g = GetGValue(tint) * alpha,
                 b = GetBValue(tint) * alpha;
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
    const uint32_t p = pixels[i];
    pixels[i] = ((((p >> 16) & 0xFF) * keep + r) / 255) << 16 |
                ((((p >> 8) & 0xFF) * keep + g) / 255) << 8 | (((p & 0xFF) * keep + b) / 255);
  }
  return picture;
}

bool RenderLayeredWindow(HWND window, int width, int height, LayeredPaint paint,
                         LayeredCoverage coverage, BYTE constantAlpha) {
  if (!window || !IsWindow(window) || width <= 0 || height <= 0) return false;
  // Refused before anything is drawn, so that a caller can turn to a shaped window instead.
  if ((GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) && !ChildPerPixelAlphaShows()) {
    return false;
  }
  uint32_t* bits = nullptr;
  HBITMAP dib = CreateTopDownDib(width, height, &bits);
  if (!dib) return false;
  HDC screen = GetDC(nullptr);
  HDC memory = screen ? CreateCompatibleDC(screen) : nullptr;
  if (!memory) {
    if (screen) ReleaseDC(nullptr, screen);
    DeleteObject(dib);
    return false;
  }
  HGDIOBJ old = SelectObject(memory, dib);
  paint(memory);
  // ApplyCoverage touches the bits directly, so GDI's pending drawing has to finish first.
  GdiFlush();
  ApplyCoverage(bits, width, height, coverage);
  SIZE size{width, height};
  POINT source{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, constantAlpha, AC_SRC_ALPHA};
  const bool ok = UpdateLayeredWindow(window, nullptr, nullptr, &size, memory, &source, 0,
                                      &blend, ULW_ALPHA) != FALSE;
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  DeleteObject(dib);
  return ok;
}

void PaintCornerFringe(HDC dc, int corner, int size, COLORREF fill, COLORREF border) {
  const RECT all{0, 0, size, size};
  FillSolidRect(dc, &all, fill);
  double cx, cy;
  FringeCentre(corner, size, &cx, &cy);
  std::vector<uint32_t> arc(static_cast<size_t>(size) * size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // The border is a line one pixel wide whose middle lies half a pixel outside the radius.
      // With size 8, a distance of 8.5 gives full strength, 8 gives half and 9.5 none.
      const double l = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      arc[static_cast<size_t>(y) * size + x] =
          PremultipliedPixel(border, Clamp01(1.0 - std::fabs(l - size - 0.5)));
    }
  }
  BlendPixels(dc, &all, arc.data(), size, size);
}

double CornerFringeCoverage(int corner, int size, double x, double y) {
  double cx, cy;
  FringeCentre(corner, size, &cx, &cy);
  // Covers the outside of the quarter circle, the reverse of a rounded shape: with size 8,
  // distance 7.5 gives 0, 8 gives 0.5 and 8.5 gives 1.
  return Clamp01(std::hypot(x - cx, y - cy) - size + 0.5);
}

bool RenderCornerFringeWindow(HWND window, int corner, int size, COLORREF fill,
                              COLORREF border) {
  if (corner < 0 || corner > 3 || size <= 0) return false;
  return RenderLayeredWindow(
      window, size, size, [&](HDC dc) { PaintCornerFringe(dc, corner, size, fill, border); },
      [&](double x, double y) { return CornerFringeCoverage(corner, size, x, y); }, 255);
}

bool ShapeChildWindow(HWND window, int width, int height, LayeredCoverage coverage) {
  if (!window || !IsWindow(window) || width <= 0 || height <= 0) return false;
  const LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
  // A layered window shows only what is pushed to it or set through its attributes; without the
  // style, ordinary WM_PAINT drawing appears.
  if (ex & WS_EX_LAYERED) {
    SetWindowLongPtrW(window, GWL_EXSTYLE, ex & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
  }
  // One rectangle per run of covered pixels in a row.
  std::vector<RECT> runs;
  for (int y = 0; y < height; ++y) {
    int start = -1;
    // Runs one step past the last column so that a run touching the right edge is closed too; the
    // test of x keeps coverage from being called there.
    for (int x = 0; x <= width; ++x) {
      const bool in = x < width && coverage(x + 0.5, y + 0.5) >= 0.5;
      if (in && start < 0) start = x;
      if (!in && start >= 0) {
        runs.push_back(RECT{start, y, x, y + 1});
        start = -1;
      }
    }
  }
  // The rectangles follow the header in one block, the layout ExtCreateRegion reads, so the region
  // is made in one call instead of by many unions.
  std::vector<BYTE> data(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
  auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
  header->dwSize = sizeof(RGNDATAHEADER);
  header->iType = RDH_RECTANGLES;
  header->nCount = static_cast<DWORD>(runs.size());
  header->nRgnSize = static_cast<DWORD>(runs.size() * sizeof(RECT));
  header->rcBound = RECT{0, 0, width, height};
  if (!runs.empty()) {
    memcpy(data.data() + sizeof(RGNDATAHEADER), runs.data(), runs.size() * sizeof(RECT));
  }
  HRGN region = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()),
                                reinterpret_cast<const RGNDATA*>(data.data()));
  if (!region) return false;
  if (!SetWindowRgn(window, region, TRUE)) {
    // The system takes over the region only when SetWindowRgn succeeds; after a failure it is
    // still ours to delete.
    DeleteObject(region);
    return false;
  }
  InvalidateRect(window, nullptr, FALSE);
  return true;
}

void PaintClient(HWND window, UINT message, WPARAM wparam, LayeredPaint paint) {
  if (message != WM_PAINT) {
    // For WM_PRINTCLIENT, wparam is the caller's DC: it is drawn on directly and neither released
    // nor validated here.
    paint(reinterpret_cast<HDC>(wparam));
    return;
  }
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  if (!dc) return;
  RECT client{};
  GetClientRect(window, &client);
  HDC memory = CreateCompatibleDC(dc);
  // At least 1 x 1, so that an empty client area still gets a usable bitmap.
  HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<LONG>(client.right, 1),
                                          std::max<LONG>(client.bottom, 1));
  if (memory && bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    paint(memory);
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
  } else {
    // Without the buffer the painting goes straight to the window, which may flicker but is still
    // complete.
    paint(dc);
  }
  if (bitmap) DeleteObject(bitmap);
  if (memory) DeleteDC(memory);
  EndPaint(window, &ps);
}

}  // namespace ixo_client
