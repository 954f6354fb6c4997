// The pieces around the image a page capture receives: the clip plan that
// keeps the image within its pixel limits, base64 decoding, a structural
// PNG check made before any decoding, publishing on the clipboard as "PNG"
// and CF_DIB, the toast's save action and the scroll delta text. Stateless
// free functions; UI thread. Failures answer through the results.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <string>

#include "ixo_screenshot_export.h"

namespace ixo_client {

// CSS pixels, whole numbers; the expected image size in device pixels.
struct CaptureClipPlan {
  bool ok = false;
  double x = 0, y = 0, width = 0, height = 0;
  double scale = 1.0;
  int64_t pixelWidth = 0, pixelHeight = 0;
};

struct PngInfo {
  bool ok = false;
  int32_t width = 0, height = 0;
  std::string error;  // "not_png", "no_ihdr", "too_large", "no_iend"
};

CaptureClipPlan PlanCaptureClip(double x, double y, double width, double height,
                                double devicePixelRatio);
// RFC 4648 base64 (not URL-safe); line feeds, returns and spaces skipped.
bool DecodeBase64(const std::string& text, std::string* bytes);
PngInfo InspectPng(const std::string& bytes);
// True when the "PNG" format was placed (or had no id and the clipboard was
// emptied); the DIB beside it is best effort.
bool PublishCaptureToClipboard(HWND owner, const std::string& png, const BgraImage& image);
// False for a window the sign-in gate holds or one not shown: a toast there
// would stand alone over the gate.
bool ToastCanStandOver(HWND owner);
// Asks for a path and writes the PNG unchanged; a failure shows a toast.
void SaveCaptureAs(HWND owner, const std::string& png, const std::wstring& title);
// "%.3f"; a value that is not finite is 0.
std::string FormatScrollDelta(double value);

}  // namespace ixo_client
