/*
 * Places four small child windows over the content corners and draws in each the window background
 * outside the rounded card. Layout creates, moves and shows them, then tries a layered image
 * through Render; a cap for which that fails loses its layered style, gets a window region and is
 * drawn by Paint instead. Both ways take their colours from Colours. Render caches its result per
 * cap, so repeated layouts are cheap.
 */
#include "ixo_shell_corner_caps.h"

#include "ixo_layered.h"
#include "ixo_pass_through_child.h"
#include "ixo_shapes.h"
#include "ixo_theme.h"

namespace ixo_client {
namespace {

ATOM RegisterCapClass() {
  // Registered once per process; a failed registration is remembered too, and Layout then creates
  // no caps.
  static const ATOM atom =
      RegisterPassThroughClass(kCornerCapClass, &PassThroughChildProc<IxoCornerCaps>);
  return atom;
}

int Mix(int a, int b, int y, int h) { return a + (b - a) * y / h; }

}  // namespace

COLORREF CornerCapFill(COLORREF top, COLORREF bottom, int y, int height) {
  // Avoids a division by zero for a window without height. With tones 200 and 100, y 50 and height
  // 200, a channel becomes 175.
  const int h = height >= 2 ? height : 1;
  return RGB(Mix(GetRValue(top), GetRValue(bottom), y, h),
             Mix(GetGValue(top), GetGValue(bottom), y, h),
             Mix(GetBValue(top), GetBValue(bottom), y, h));
}

void IxoCornerCaps::Destroy() {
  for (int i = 0; i < 4; ++i) {
    if (caps_[i] && IsWindow(caps_[i])) DestroyWindow(caps_[i]);
    caps_[i] = nullptr;
    // The cache is keyed by window handle, and Windows can reuse a handle, so an old entry must
    // not outlive its window.
    cache_[i] = CacheEntry{};
  }
}

void IxoCornerCaps::Colours(int index, int size, COLORREF* fill, COLORREF* edge) {
  IxoPalette palette;
  host_.CurrentPalette(&palette);
  RECT content{}, window{};
  host_.ContentBounds(&content);
  host_.WindowBounds(&window);
  // Gives the same top edge that Layout uses for the cap, so its fill matches the background
  // beside it.
  const int y = index < 2 ? content.top : content.bottom - size;
  *fill = CornerCapFill(palette.background, palette.backgroundStrong, y, window.bottom);
  *edge = palette.border;
}

void IxoCornerCaps::Layout(const HostedGeometry& g) {
  const int r = g.cornerRadius;
  HWND shell = host_.Hwnd();
  if (r <= 0 || !shell) {
    Destroy();
    return;
  }
  if (!RegisterCapClass()) return;
  const RECT& c = g.content;
  // The order follows the Corner enum; shows, kCircles and the rings in Paint use the same
  // indices.
  const POINT at[4] = {{c.left, c.top}, {c.right - r, c.top}, {c.left, c.bottom - r},
                       {c.right - r, c.bottom - r}};
  const bool shows[4] = {g.cardTopRounded, g.cardTopRounded, true, g.roundBottomRight};
  for (int i = 0; i < 4; ++i) {
    if (!caps_[i]) {
      caps_[i] = CreateWindowExW(WS_EX_LAYERED, kCornerCapClass, L"", WS_CHILD, 0, 0, r, r, shell,
                                 nullptr, GetModuleHandleW(nullptr), this);
      // A cap that could not be created is tried again at the next layout.
      if (!caps_[i]) continue;
    }
    const UINT flags = SWP_NOACTIVATE | ((shows[i] && !g.contentFullscreen) ? SWP_SHOWWINDOW
                                                                            : SWP_HIDEWINDOW);
    // Sizing comes before Render, which reads the cap's size from its client rectangle.
    SetWindowPos(caps_[i], HWND_TOP, at[i].x, at[i].y, r, r, flags);
    const LONG_PTR ex = GetWindowLongPtrW(caps_[i], GWL_EXSTYLE);
    if (ex & WS_EX_LAYERED) {
      if (Render(i)) continue;
      // Layering failed once: this cap is region-shaped from now on.
      SetWindowLongPtrW(caps_[i], GWL_EXSTYLE, ex & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    }
    // In units of the radius, each circle is centred on the cap's inner corner. For the top left
    // cap and radius 12 it spans 0 to 24, and subtracting it leaves the part outside the curve.
    static const RECT kCircles[4] = {{0, 0, 2, 2}, {-1, 0, 1, 2}, {0, -1, 2, 1}, {-1, -1, 1, 1}};
    const RECT& e = kCircles[i];
    HRGN square = CreateRectRgn(0, 0, r + 1, r + 1);
    HRGN circle = CreateEllipticRgn(e.left * r, e.top * r, e.right * r, e.bottom * r);
    CombineRgn(square, square, circle, RGN_DIFF);
    DeleteObject(circle);
    // After success the system owns the region, so it is deleted only on failure.
    if (!SetWindowRgn(caps_[i], square, TRUE)) DeleteObject(square);
    InvalidateRect(caps_[i], nullptr, TRUE);
  }
}

bool IxoCornerCaps::Render(int index) {
  if (index < 0 || index > 3 || !caps_[index] || !IsWindow(caps_[index])) return false;
  RECT client{};
  GetClientRect(caps_[index], &client);
  const int s = client.right;
  if (s <= 0 || s != client.bottom) return false;
  COLORREF fill = 0, edge = 0;
  Colours(index, s, &fill, &edge);
  CacheEntry& cached = cache_[index];
  // A hit also repeats an earlier failure. A move that changes the fill misses the cache and draws
  // again.
  if (cached.window == caps_[index] && cached.size == s && cached.fill == fill &&
      cached.edge == edge) {
    return cached.drawn;
  }
  ++renders_;
  const bool drawn = RenderCornerFringeWindow(caps_[index], index, s, fill, edge);
  cached = CacheEntry{caps_[index], s, fill, edge, drawn};
  return drawn;
}

void IxoCornerCaps::Repaint() {
  for (int i = 0; i < 4; ++i) {
    if (!caps_[i] || !IsWindow(caps_[i])) continue;
    const bool layered = (GetWindowLongPtrW(caps_[i], GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
    // Region-shaped caps, and layered ones whose rendering failed, are left to an ordinary paint.
    if (!layered || !Render(i)) InvalidateRect(caps_[i], nullptr, TRUE);
  }
}

void IxoCornerCaps::Raise() {
  for (HWND cap : caps_) {
    if (cap && IsWindow(cap)) {
      SetWindowPos(cap, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
}

void IxoCornerCaps::Paint(HWND cap, HDC dc) {
  int index = -1;
  for (int i = 0; i < 4; ++i) {
    if (caps_[i] == cap) index = i;
  }
  if (index < 0) return;
  RECT client{};
  GetClientRect(cap, &client);
  const int s = client.right;
  COLORREF fill = 0, edge = 0;
  Colours(index, client.bottom, &fill, &edge);
  HBRUSH brush = CreateSolidBrush(fill);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  // One pixel larger on each side than the circle cut out in Layout, so the edge line falls on the
  // part that remains: -1 to 25 for size 12 at the top left.
  const RECT rings[4] = {{-1, -1, 2 * s + 1, 2 * s + 1},
                         {-s - 1, -1, s + 1, 2 * s + 1},
                         {-1, -s - 1, 2 * s + 1, s + 1},
                         {-s - 1, -s - 1, s + 1, s + 1}};
  StrokeEllipse(dc, &rings[index], edge, 1);
}

}  // namespace ixo_client
