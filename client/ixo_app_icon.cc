/*
 * Finds the icon file from the running module's path and decodes it once into a pixel buffer for
 * painting. AppIconPixels256 builds on LoadAppIcon and keeps its result, even an empty one, for
 * the life of the process.
 */
#include "ixo_app_icon.h"

#include <string>

namespace ixo_client {

HICON LoadAppIcon(int size) {
  wchar_t module[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
  // A length of MAX_PATH means the path was cut off.
  if (length == 0 || length >= MAX_PATH) return nullptr;
  std::wstring path(module, length);
  const size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos) return nullptr;
  path.resize(slash + 1);
  path += L"resources\\ixo.ico";
  return static_cast<HICON>(
      LoadImageW(nullptr, path.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE));
}

const std::vector<uint8_t>& AppIconPixels256() {
  static const std::vector<uint8_t>* pixels = [] {
    auto* out = new std::vector<uint8_t>();
    HICON icon = LoadAppIcon(256);
    if (!icon) return out;
    ICONINFO info{};
    if (GetIconInfo(icon, &info)) {
      BITMAPINFO bmi{};
      bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
      bmi.bmiHeader.biWidth = 256;
      // Negative height asks for top-down rows.
      bmi.bmiHeader.biHeight = -256;
      bmi.bmiHeader.biPlanes = 1;
      bmi.bmiHeader.biBitCount = 32;
      bmi.bmiHeader.biCompression = BI_RGB;
      std::vector<uint8_t> bits(256 * 256 * 4);
      HDC dc = GetDC(nullptr);
      const int rows = (dc && info.hbmColor)
                           ? GetDIBits(dc, info.hbmColor, 0, 256, bits.data(), &bmi,
                                       DIB_RGB_COLORS)
                           : 0;
      if (dc) ReleaseDC(nullptr, dc);
      // Only a complete read is kept; otherwise the result stays empty.
      if (rows == 256) {
        for (size_t i = 0; i < bits.size(); i += 4) {
          const unsigned alpha = bits[i + 3];
          // Premultiplies colour by alpha: 200 at alpha 128 becomes 100.
          for (size_t c = 0; c < 3; ++c) bits[i + c] = static_cast<uint8_t>(bits[i + c] * alpha / 255);
        }
        *out = std::move(bits);
      }
      // GetIconInfo hands over bitmap copies, which the caller must delete.
      if (info.hbmColor) DeleteObject(info.hbmColor);
      if (info.hbmMask) DeleteObject(info.hbmMask);
    }
    DestroyIcon(icon);
    return out;
  }();
  return *pixels;
}

}  // namespace ixo_client
