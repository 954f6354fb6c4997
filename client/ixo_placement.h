// Shared free functions of the window toolkit: the placement rule of every
// popup, the easing curves of all animations, integer interpolation, capture of
// a window's client area to a PNG file and the parking of a hosted window
// before its host dies. User-interface thread; failures answer false.
#pragma once

#include "ixo_windows.h"

#include <string>

namespace ixo_client {

struct PopupPlacement {
  int side = 0;       // 0 below, 1 above, 2 right of the anchor, 3 at its top-left
  int alignment = 0;  // sides 0 and 1: 0 start, 1 centre, 2 centred when narrower
  int gap = 0;
  int margin = 0;
  bool flip = false;
  bool keepSide = false;
  bool clamp = false;
};

enum EaseKind : int {
  kLinear = 0,
  kEaseIn = 1,
  kEaseOut = 2,
  kEaseInOut = 3,
};

RECT PlacePopupRect(const RECT& anchor, int width, int height, const RECT& workArea,
                    const PopupPlacement& placement);
// The monitor's work area; the primary one when the monitor is null or unknown.
RECT MonitorWorkArea(HMONITOR monitor);
double Ease(EaseKind kind, double t);
int Lerp(int a, int b, double t);
bool CaptureWindowToPng(HWND window, const RECT& overlayRect,
                        const std::wstring& overlayImagePath, const std::wstring& outputPath);
bool FindPngEncoder(CLSID* out);
void ParkDetachedWindow(HWND child);

}  // namespace ixo_client
