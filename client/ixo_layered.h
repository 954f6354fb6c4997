// Per-pixel translucent layered windows: the caller paints an opaque picture
// with GDI and supplies a coverage function; the picture is multiplied by the
// coverage and handed to UpdateLayeredWindow. Thread that owns the window;
// failures answer false and leave the window's previous picture. No logging.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace ixo_client {

// A non-owning reference to a callable (context pointer + function pointer),
// valid for the duration of one call.
template <typename Signature>
class CallbackRef;

template <typename R, typename... Args>
class CallbackRef<R(Args...)> {
 public:
  template <typename F,
            typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, CallbackRef>>>
  CallbackRef(F&& f)  // NOLINT: implicit by design, like a function reference.
      : context_(const_cast<void*>(static_cast<const void*>(&f))),
        call_([](void* context, Args... args) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(context))(
              std::forward<Args>(args)...);
        }) {}
  R operator()(Args... args) const { return call_(context_, std::forward<Args>(args)...); }

 private:
  void* context_;
  R (*call_)(void*, Args...);
};

using LayeredPaint = CallbackRef<void(HDC)>;
using LayeredCoverage = CallbackRef<double(double, double)>;

// Multiplies an opaque BGRA picture by the coverage, in place (the picture's
// own alpha bytes are ignored).
void ApplyCoverage(uint32_t* pixels, int width, int height, LayeredCoverage coverage);

// False without a picture shown, among others for a child window where
// children cannot show per-pixel alpha in place (ChildPerPixelAlphaShows).
bool RenderLayeredWindow(HWND window, int width, int height, LayeredPaint paint,
                         LayeredCoverage coverage, BYTE constantAlpha);

// False where a child window updated with per-pixel alpha would not show inside
// its parent: Wine gives such a child an X window of its own, placed on the
// screen at the child's client coordinates. Such children are shaped by a
// window region instead and paint in WM_PAINT.
bool ChildPerPixelAlphaShows();

// False where no compositor blends top-level windows: Wine's X11 desktop shows
// a layered window's see-through pixels opaque and draws no DWM corners or
// borders, although DWM answers every request with success.
bool DesktopComposes();

// What `window` itself shows in `area` (its client coordinates, children
// included) with `tint` laid over it at `alpha`: the picture a see-through
// window of that colour would show there. Read from the window's own pixels,
// not the screen's, so windows above it stay out. Null when unreadable.
HBITMAP TintedPictureOf(HWND window, const RECT& area, COLORREF tint, BYTE alpha);

// The fallback shape of a layered child: drops WS_EX_LAYERED, gives the window
// the region of the pixels at least half covered and asks for a repaint. False
// when the region could not be set.
bool ShapeChildWindow(HWND window, int width, int height, LayeredCoverage coverage);

// Paints a premultiplied BGRA picture at the DC's origin with every pixel
// opaque in its own colour: what a region-shaped child shows of it.
void PaintPictureOpaque(HDC dc, const std::vector<uint32_t>& picture, int width, int height);

// Answers WM_PAINT through a memory bitmap (a region-shaped child then does not
// flicker) and WM_PRINTCLIENT straight into the DC in `wparam`; for windows
// that paint their whole client area.
void PaintClient(HWND window, UINT message, WPARAM wparam, LayeredPaint paint);
bool RenderCornerFringeWindow(HWND window, int corner, int size, COLORREF fill,
                              COLORREF border);

// The picture and coverage of a corner fringe, for rendering into any DC.
void PaintCornerFringe(HDC dc, int corner, int size, COLORREF fill, COLORREF border);
double CornerFringeCoverage(int corner, int size, double x, double y);

}  // namespace ixo_client
