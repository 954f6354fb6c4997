// For tests of real windows: running the message loop for a while, and
// screenshots of a screen area into a PNG file, with a per-pixel layered
// window drawn in from its own painting (Xvfb has no compositor, so such
// windows never reach the screen under Wine). For areas that link the client
// library.
#pragma once

#include "ixo_placement.h"
#include "ixo_text_draw.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/ixo_shown_whole.h"
#include "common/ixo_test_util.h"

namespace ixo_test {

// Dispatches this thread's messages for `ms` milliseconds.
inline void PumpMessagesFor(int ms) {
  const ULONGLONG until = GetTickCount64() + ms;
  while (GetTickCount64() < until) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

// Dispatches messages until `done` answers true, at most `ms` milliseconds;
// answers whether it did. For waits on what a slow machine shows late.
template <typename Done>
inline bool PumpMessagesUntil(Done done, int ms) {
  const ULONGLONG until = GetTickCount64() + ms;
  for (;;) {
    if (done()) return true;
    if (GetTickCount64() >= until) return false;
    PumpMessagesFor(10);
  }
}

// False when the file could not be written. `layered` may be null; `probe`,
// when given, receives the captured pixel at the screen point `probeAt`.
inline bool SaveScreenAreaPng(const RECT& area, HWND layered, const std::wstring& path,
                              COLORREF* probe = nullptr, POINT probeAt = {}) {
  const int w = area.right - area.left;
  const int h = area.bottom - area.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, area.left, area.top, SRCCOPY | CAPTUREBLT);
  if (layered) {
    RECT r{};
    GetWindowRect(layered, &r);
    HDC dc = CreateCompatibleDC(memory);
    HBITMAP layer = CreateCompatibleBitmap(memory, r.right - r.left, r.bottom - r.top);
    HGDIOBJ old_layer = SelectObject(dc, layer);
    // The window's pixels are blended over what the screen shows beneath it:
    // a new bitmap is black, which its clear corners would show.
    BitBlt(dc, 0, 0, r.right - r.left, r.bottom - r.top, memory, r.left - area.left,
           r.top - area.top, SRCCOPY);
    SendMessageW(layered, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    BitBlt(memory, r.left - area.left, r.top - area.top, r.right - r.left, r.bottom - r.top, dc,
           0, 0, SRCCOPY);
    SelectObject(dc, old_layer);
    DeleteObject(layer);
    DeleteDC(dc);
  }
  if (probe) *probe = GetPixel(memory, probeAt.x - area.left, probeAt.y - area.top);
  SelectObject(memory, old);
  ReleaseDC(nullptr, screen);
  DeleteDC(memory);
  bool saved = false;
  CLSID png{};
  if (ixo_client::GdiplusStartupOnce() && ixo_client::FindPngEncoder(&png)) {
    Gdiplus::GpBitmap* image = nullptr;
    if (Gdiplus::DllExports::GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &image) ==
        Gdiplus::Ok) {
      saved = Gdiplus::DllExports::GdipSaveImageToFile(image, path.c_str(), &png, nullptr) ==
              Gdiplus::Ok;
      Gdiplus::DllExports::GdipDisposeImage(image);
    }
  }
  DeleteObject(bitmap);
  return saved;
}

// The colour the screen shows at a client point of a window.
inline COLORREF ScreenPixelAt(HWND window, POINT client) {
  ClientToScreen(window, &client);
  HDC screen = GetDC(nullptr);
  const COLORREF pixel = GetPixel(screen, client.x, client.y);
  ReleaseDC(nullptr, screen);
  return pixel;
}

// The pixel of a PNG file at (x, y); CLR_INVALID when it cannot be read.
inline COLORREF PngPixel(const std::wstring& path, int x, int y) {
  if (!ixo_client::GdiplusStartupOnce()) return CLR_INVALID;
  Gdiplus::GpBitmap* image = nullptr;
  if (Gdiplus::DllExports::GdipCreateBitmapFromFile(path.c_str(), &image) != Gdiplus::Ok) {
    return CLR_INVALID;
  }
  Gdiplus::ARGB argb = 0;
  const bool read = Gdiplus::DllExports::GdipBitmapGetPixel(image, x, y, &argb) == Gdiplus::Ok;
  Gdiplus::DllExports::GdipDisposeImage(image);
  if (!read) return CLR_INVALID;
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// Every pixel of a PNG file, rows top first; empty when it cannot be read.
inline std::vector<COLORREF> PngPixels(const std::wstring& path, int* width, int* height) {
  std::vector<COLORREF> pixels;
  if (!ixo_client::GdiplusStartupOnce()) return pixels;
  Gdiplus::GpBitmap* image = nullptr;
  if (Gdiplus::DllExports::GdipCreateBitmapFromFile(path.c_str(), &image) != Gdiplus::Ok) {
    return pixels;
  }
  UINT w = 0, h = 0;
  Gdiplus::DllExports::GdipGetImageWidth(image, &w);
  Gdiplus::DllExports::GdipGetImageHeight(image, &h);
  pixels.reserve(static_cast<size_t>(w) * h);
  for (UINT y = 0; y < h; ++y) {
    for (UINT x = 0; x < w; ++x) {
      Gdiplus::ARGB argb = 0;
      Gdiplus::DllExports::GdipBitmapGetPixel(image, static_cast<INT>(x), static_cast<INT>(y),
                                              &argb);
      pixels.push_back(RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
    }
  }
  Gdiplus::DllExports::GdipDisposeImage(image);
  if (width) *width = static_cast<int>(w);
  if (height) *height = static_cast<int>(h);
  return pixels;
}

// What the X server shows in `area` (screen coordinates) as a PNG at `path`:
// the screen as a person sees it, including a window that Wine shows somewhere
// else than Windows reports. False when the capture failed.
inline bool SaveXScreenAreaPng(const RECT& area, const std::wstring& path) {
  static int shots = 0;
  const std::wstring unix_path = L"/tmp/ixo-xshot-" + ProcessTag() +
                                 L"-" + std::to_wstring(++shots) + L".png";
  const std::wstring crop = std::to_wstring(area.right - area.left) + L"x" +
                            std::to_wstring(area.bottom - area.top) + L"+" +
                            std::to_wstring(area.left) + L"+" + std::to_wstring(area.top);
  if (!RunUnixShell(L"/usr/bin/import -window root -crop " + crop + L" +repage png:" + unix_path)) {
    return false;
  }
  std::wstring windows_path = L"Z:" + unix_path;
  for (wchar_t& c : windows_path) {
    if (c == L'/') c = L'\\';
  }
  const bool moved = MoveFileExW(windows_path.c_str(), path.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != FALSE;
  if (!moved) DeleteFileW(windows_path.c_str());
  return moved;
}

// What the X server shows in `area`, row by row from its top left; empty
// when the capture failed.
inline std::vector<COLORREF> XScreenAreaPixels(const RECT& area) {
  std::vector<COLORREF> out;
  const int w = area.right - area.left;
  const int h = area.bottom - area.top;
  const std::wstring path = ExeDir() + L"\\ixo-xpixels-" + ProcessTag() + L".png";
  if (w <= 0 || h <= 0 || !SaveXScreenAreaPng(area, path) || !ixo_client::GdiplusStartupOnce())
    return out;
  Gdiplus::GpBitmap* image = nullptr;
  if (Gdiplus::DllExports::GdipCreateBitmapFromFile(path.c_str(), &image) == Gdiplus::Ok) {
    UINT width = 0, height = 0;
    Gdiplus::DllExports::GdipGetImageWidth(image, &width);
    Gdiplus::DllExports::GdipGetImageHeight(image, &height);
    const Gdiplus::GpRect whole(0, 0, w, h);
    Gdiplus::BitmapData data{};
    if (static_cast<int>(width) == w && static_cast<int>(height) == h &&
        Gdiplus::DllExports::GdipBitmapLockBits(image, &whole, Gdiplus::ImageLockModeRead,
                                                PixelFormat32bppARGB, &data) == Gdiplus::Ok) {
      out.reserve(static_cast<size_t>(w) * h);
      for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(data.Scan0) +
                                                            static_cast<ptrdiff_t>(y) * data.Stride);
        for (int x = 0; x < w; ++x)
          out.push_back(RGB((row[x] >> 16) & 0xFF, (row[x] >> 8) & 0xFF, row[x] & 0xFF));
      }
      Gdiplus::DllExports::GdipBitmapUnlockBits(image, &data);
    }
    Gdiplus::DllExports::GdipDisposeImage(image);
  }
  DeleteFileW(path.c_str());
  return out;
}

// The screen's pixels of `area` as 0x00RRGGBB, top row first; empty when
// the area is empty.
inline std::vector<uint32_t> ScreenAreaPixels(const RECT& area) {
  const int w = area.right - area.left;
  const int h = area.bottom - area.top;
  std::vector<uint32_t> pixels;
  if (w <= 0 || h <= 0) return pixels;
  pixels.resize(static_cast<size_t>(w) * h);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, area.left, area.top, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  GetDIBits(memory, bitmap, 0, h, pixels.data(), &info, DIB_RGB_COLORS);
  for (uint32_t& p : pixels) p &= 0xFFFFFFu;
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// How many pixels of the screen's `area` stand out from the colour at the
// screen point `groundAt`: their three channels differ from it by more than
// `threshold` in all. For glyphs and icons drawn on a plain fill.
inline int InkPixels(const RECT& area, POINT groundAt, int threshold) {
  const std::vector<uint32_t> ground = ScreenAreaPixels(
      RECT{groundAt.x, groundAt.y, groundAt.x + 1, groundAt.y + 1});
  if (ground.empty()) return 0;
  int ink = 0;
  for (uint32_t p : ScreenAreaPixels(area)) {
    int d = 0;
    for (int shift : {0, 8, 16}) {
      d += std::abs(static_cast<int>((p >> shift) & 0xFF) -
                    static_cast<int>((ground[0] >> shift) & 0xFF));
    }
    if (d > threshold) ++ink;
  }
  return ink;
}

}  // namespace ixo_test
