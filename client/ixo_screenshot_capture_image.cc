/*
 * Plans the clip of a page capture, decodes and checks the PNG, and hands its bytes unchanged to
 * the clipboard or a file. PlanCaptureClip and InspectPng share kPixelLimit, so an image planned
 * within that area is not refused for its area later. InspectPng reads only the header and the
 * tail and decompresses nothing. Nothing is kept between calls except the looked-up save dialog
 * function.
 */
#include "ixo_screenshot_capture_image.h"

#include <commdlg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ixo_i18n.h"
#include "ixo_shell_window.h"
#include "ixo_toast.h"

namespace ixo_client {
namespace {

constexpr double kSideLimit = 16384;
constexpr double kSideTarget = 16383;
constexpr int64_t kPixelLimit = 64000000;
constexpr size_t kFileBufferChars = 1040;

// Each byte passes through uint8_t first, since a signed char of 0x80 or more would spread its
// sign over the higher bits. The caller makes sure at + 3 is inside the string.
uint32_t BigEndian32(const std::string& b, size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3]));
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

using GetSaveFileNameFn = BOOL(WINAPI*)(LPOPENFILENAMEW);

}  // namespace

CaptureClipPlan PlanCaptureClip(double x, double y, double width, double height,
                                double devicePixelRatio) {
  CaptureClipPlan plan;
  // The ratio is tested only as !(ratio > 0), a form that refuses NaN too. The plan returned here
  // still has ok false.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height) ||
      !(width > 0) || !(height > 0) || !(devicePixelRatio > 0)) {
    return plan;
  }
  // Rounding outwards keeps partly covered CSS pixels: x 10.4 with width 5.2 ends at 15.6 and
  // becomes 10 to 16, so w is 6.
  const double x0 = std::floor(x), y0 = std::floor(y);
  const double x1 = std::ceil(x + width), y1 = std::ceil(y + height);
  const double w = x1 - x0, h = y1 - y0;
  if (!(w > 0) || !(h > 0)) return plan;
  const double pw = devicePixelRatio * w, ph = devicePixelRatio * h;
  double s = 1.0;
  // With ratio 2, a 1000 by 10000 clip is 2000 by 20000 device pixels; s becomes 16383 / 20000 =
  // 0.819 and the image 1639 by 16383. The 1e-9 in sides keeps floating-point noise from adding a
  // pixel.
  if (pw > kSideLimit) s = std::min(kSideTarget / pw, 1.0);
  if (ph > kSideLimit) s = std::min(kSideTarget / ph, s);
  auto sides = [&](int64_t* e, int64_t* f) {
    *e = static_cast<int64_t>(std::ceil(s * pw - 1e-9));
    *f = static_cast<int64_t>(std::ceil(s * ph - 1e-9));
  };
  int64_t e = 0, f = 0;
  sides(&e, &f);
  if (e * f > kPixelLimit) {
    // Adding 1 to both sides allows for the rounding up in sides: 10000 by 10000 at ratio 1 gives
    // s = 8000 / 10001 and an image of 8000 by 8000. If rounding still exceeds the limit, the loop
    // lowers s in small steps.
    s = std::min(std::sqrt(static_cast<double>(kPixelLimit) / ((pw + 1) * (ph + 1))), s);
    sides(&e, &f);
    for (int i = 0; i < 64 && e * f > kPixelLimit; ++i) {
      s *= 0.999;
      sides(&e, &f);
    }
  }
  plan.x = x0;
  plan.y = y0;
  plan.width = w;
  plan.height = h;
  plan.scale = s;
  plan.pixelWidth = std::max<int64_t>(e, 1);
  plan.pixelHeight = std::max<int64_t>(f, 1);
  plan.ok = true;
  return plan;
}

bool DecodeBase64(const std::string& text, std::string* bytes) {
  bytes->clear();
  bytes->reserve(text.size() / 4 * 3);
  uint32_t bits = 0;
  int count = 0;
  int padding = 0;
  for (char c : text) {
    if (c == '\n' || c == '\r' || c == ' ') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const int v = Base64Value(c);
    if (v < 0 || padding > 0) return false;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    // A byte is ready once 8 bits wait, and count is how many stay behind. In "TWFu", T and W make
    // 12 bits: the top 8 give 'M' and 4 wait for F.
    if (count >= 8) {
      count -= 8;
      bytes->push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  // Bits left over at the end are dropped and padding may be absent: "TQ" and "TQ==" both give
  // "M".
  return padding < 3;
}

PngInfo InspectPng(const std::string& bytes) {
  static const unsigned char kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  static const unsigned char kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  PngInfo info;
  // 45 is 8 bytes of signature, 25 of IHDR chunk and 12 of closing chunk. Past this check the
  // fixed offsets and the tail comparison stay inside the string.
  if (bytes.size() < 45 || std::memcmp(bytes.data(), kSignature, 8) != 0) {
    info.error = "not_png";
    return info;
  }
  if (BigEndian32(bytes, 8) != 13 || bytes.compare(12, 4, "IHDR") != 0) {
    info.error = "no_ihdr";
    return info;
  }
  const uint32_t width = BigEndian32(bytes, 16), height = BigEndian32(bytes, 20);
  if (width == 0 || height == 0 || width > 32768 || height > 32768 ||
      static_cast<uint64_t>(width) * height > static_cast<uint64_t>(kPixelLimit)) {
    info.error = "too_large";
    return info;
  }
  if (std::memcmp(bytes.data() + bytes.size() - 12, kEnd, 12) != 0) {
    info.error = "no_iend";
    return info;
  }
  info.ok = true;
  info.width = static_cast<int32_t>(width);
  info.height = static_cast<int32_t>(height);
  return info;
}

bool PublishCaptureToClipboard(HWND owner, const std::string& png, const BgraImage& image) {
  const UINT pngFormat = RegisterClipboardFormatW(L"PNG");
  if (!OpenClipboard(owner)) return false;
  if (!EmptyClipboard()) {
    CloseClipboard();
    return false;
  }
  if (pngFormat != 0) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, png.size());
    void* data = block ? GlobalLock(block) : nullptr;
    if (!data) {
      if (block) GlobalFree(block);
      CloseClipboard();
      return false;
    }
    std::memcpy(data, png.data(), png.size());
    GlobalUnlock(block);
    // On success the system owns the block, so it must not be freed here; only a failed call
    // leaves it to this function.
    if (!SetClipboardData(pngFormat, block)) {
      GlobalFree(block);
      CloseClipboard();
      return false;
    }
  }
  const size_t w = static_cast<size_t>(std::max(image.width, 0));
  const size_t h = static_cast<size_t>(std::max(image.height, 0));
  const size_t rowBytes = w * 4;
  if (w > 0 && h > 0 && image.pixels.size() >= rowBytes * h) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + rowBytes * h);
    auto* data = block ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr;
    if (data) {
      BITMAPINFOHEADER header{};
      header.biSize = sizeof(BITMAPINFOHEADER);
      header.biWidth = image.width;
      header.biHeight = image.height;
      header.biPlanes = 1;
      header.biBitCount = 32;
      header.biCompression = BI_RGB;
      header.biSizeImage = static_cast<DWORD>(rowBytes * h);
      std::memcpy(data, &header, sizeof(header));
      uint8_t* rows = data + sizeof(header);
      for (size_t i = 0; i < h; ++i) {
        // A positive biHeight means the bottom row comes first, so rows are read from the last one
        // up.
        const uint8_t* src = image.pixels.data() + (h - 1 - i) * rowBytes;
        uint8_t* dst = rows + i * rowBytes;
        for (size_t x = 0; x < w; ++x, src += 4, dst += 4) {
          const unsigned a = src[3];
          // Dividing by alpha undoes premultiplication: 64 at alpha 128 becomes 127. Zero alpha
          // leaves first to avoid a division by zero, and min caps a colour larger than its alpha.
          if (a == 0) {
            dst[0] = dst[1] = dst[2] = dst[3] = 0;
            continue;
          }
          for (int c = 0; c < 3; ++c) dst[c] = static_cast<uint8_t>(std::min(src[c] * 255u / a, 255u));
          dst[3] = static_cast<uint8_t>(a);
        }
      }
      GlobalUnlock(block);
      if (!SetClipboardData(CF_DIB, block)) GlobalFree(block);
    } else if (block) {
      GlobalFree(block);
    }
  }
  CloseClipboard();
  return true;
}

bool ToastCanStandOver(HWND owner) {
  if (!owner || !IsWindowVisible(owner)) return false;
  const IxoShellWindow* shell = IxoShellWindow::FromHwnd(owner);
  return !shell || !shell->hold_hidden();
}

void SaveCaptureAs(HWND owner, const std::string& png, const std::wstring& title) {
  // comdlg32 is loaded on first use: the save dialogs are its only callers.
  static const auto save = reinterpret_cast<GetSaveFileNameFn>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"comdlg32.dll"), "GetSaveFileNameW")));
  if (!save) return;
  const std::wstring name =
      SuggestedFileName(title, I18nString("browser.screenshot.fileName"), L"png");
  std::vector<wchar_t> file(kFileBufferChars, L'\0');
  // The last character stays zero, so a long name is cut but still terminated.
  std::copy_n(name.begin(), std::min(name.size(), kFileBufferChars - 1), file.begin());
  static const wchar_t kFilter[] = L"PNG\0*.png\0";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = kFilter;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(kFileBufferChars);
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
  ofn.lpstrDefExt = L"png";
  // Cancelling the dialog also answers false, so it ends here with no toast.
  if (!save(&ofn)) return;
  std::string error;
  if (SaveScreenshotFile(png, file.data(), &error)) return;
  // The dialog may have outlasted a sign-out: no toast over the gate.
  if (!ToastCanStandOver(owner)) return;
  IxoPalette palette;
  if (IxoShellWindow* shell = IxoShellWindow::FromHwnd(owner)) palette = shell->ContentPalette();
  ShowToast(owner, &palette, I18nString("browser.screenshot.saveFailed"), std::wstring(), 3000);
}

std::string FormatScrollDelta(double value) {
  if (!std::isfinite(value)) value = 0;
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%.3f", value);
  return buffer;
}

}  // namespace ixo_client
