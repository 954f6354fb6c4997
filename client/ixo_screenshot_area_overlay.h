// The area selection overlay: a dimmed layer over a shell window's page in
// which the user drags the rectangle to capture, the page scrolling at the
// edges and with the wheel. It converts between its pixels and the page's
// CSS document coordinates and answers the capture that opened it through
// its AreaSelectionHost. One overlay in the process; UI thread.
#pragma once

#include "ixo_windows.h"

#include <string>

#include "ixo_json_value.h"
#include "ixo_page_screenshot.h"
#include "ixo_screenshot_geometry.h"

namespace ixo_client {

class IxoShellWindow;

// `face`, or the family the system draws in its place when DirectWrite has
// no such family (it knows no substitutes of its own); decided once per face.
std::wstring DirectWriteFamilyFor(const wchar_t* face);

// Per axis: the overlay point clamped into the page area, in CSS pixels of
// the document; and back, unclamped.
PointD OverlayToPage(const IxoScreenshotViewport& viewport, PointD p);
PointD PageToOverlay(const IxoScreenshotViewport& viewport, PointD q);
// CSS pixels per 30 ms tick for a pointer within `margin` of an edge (full
// speed outside the page area); zero elsewhere.
PointD EdgeScrollVelocity(const IxoScreenshotViewport& viewport, PointD pointer, double margin,
                          double maxSpeed);

// `pane` in the shell window's client coordinates; false when no overlay opened.
bool OpenAreaOverlay(IxoShellWindow* window, const RECT& pane,
                     const IxoScreenshotViewport& viewport, AreaSelectionHost* host);
// Destroys the overlay without telling its host.
void CloseAreaOverlay();
void CloseAreaOverlayForWindow(IxoShellWindow* window);
void AreaOverlayOnScrolled(const IxoScreenshotViewport& viewport);
bool AreaOverlayHasFocus();
// The overlay or the screenshot editor holds the keyboard focus: the
// keyboard hook then leaves every key to it.
bool ScreenshotWindowHasFocus();
void RestackAreaOverlay(IxoShellWindow* window);
bool IsAreaOverlayOpen(IxoShellWindow* window);
bool FocusAreaOverlay(IxoShellWindow* window);
base::DictValue AreaOverlayStateJson();
// The overlay's window, null when none is open.
HWND AreaOverlayWindowForTesting();

}  // namespace ixo_client
