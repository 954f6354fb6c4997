/*
 * Child windows that float over a host paint into a 32-bit DIB, have their alpha set from shape
 * coverage and are pushed with UpdateLayeredWindow, while a list per host fixes their stacking
 * order. Rounded corners take another route: the layer's window region drops the corner pixels
 * that are not fully covered, and small sibling windows beneath it draw the partial ones. Moves,
 * resizes and visibility changes reach those siblings through WM_WINDOWPOSCHANGED, which runs
 * their layout again. The lists are shared by the whole process and have no lock, so everything
 * here belongs on the user-interface thread.
 */
#include "ixo_layer_window.h"

#include "ixo_layered.h"
#include "ixo_shapes.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace ixo_client {
namespace {

constexpr UINT kHostRestackMessage = WM_APP + 7;

// The map is allocated once and never freed, so a layer destroyed during static teardown still
// finds it alive. Each list runs from bottom to top. A reference to one stays valid while other
// hosts come and go, but not after its own host is erased.
std::map<HWND, std::vector<HWND>>& Stacks() {
  static auto* stacks = new std::map<HWND, std::vector<HWND>>();
  return *stacks;
}

}  // namespace

// --- DibCanvas ------------------------------------------------------------------

void CreateDibCanvas(DibCanvas* out, int width, int height) {
  if (!out) return;
  *out = DibCanvas();
  // Any failure leaves the canvas in its reset state, so callers test `pixels` instead of a
  // result. Handles already held in `*out` are overwritten, not freed; release a used canvas
  // before creating into it again.
  if (width <= 0 || height <= 0) return;
  HDC screen = GetDC(nullptr);
  if (!screen) return;
  HDC dc = CreateCompatibleDC(screen);
  uint32_t* bits = nullptr;
  HBITMAP bitmap = dc ? CreateTopDownDib(width, height, &bits) : nullptr;
  ReleaseDC(nullptr, screen);
  if (!dc || !bitmap) {
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
    return;
  }
  out->width = width;
  out->height = height;
  out->dc = dc;
  out->bitmap = bitmap;
  // The DC's original bitmap is kept because a bitmap cannot be deleted while it is selected;
  // ReleaseDibCanvas puts the old one back first.
  out->previous = SelectObject(dc, bitmap);
  out->pixels = bits;
}

void ReleaseDibCanvas(DibCanvas* canvas) {
  if (!canvas) return;
  if (canvas->dc) {
    if (canvas->previous) SelectObject(canvas->dc, canvas->previous);
    DeleteDC(canvas->dc);
  }
  // By now the DC that held the bitmap is gone. The reset that follows makes a second release do
  // nothing.
  if (canvas->bitmap) DeleteObject(canvas->bitmap);
  *canvas = DibCanvas();
}

bool DibCanvas::PushToLayeredWindow(HWND window, const POINT* screenPosition, BYTE alpha) const {
  if (!dc || !pixels || width <= 0 || height <= 0 || !window || !IsWindow(window)) return false;
  // GDI may still hold batched drawing calls; the pixels are complete only after the flush.
  GdiFlush();
  SIZE size{width, height};
  POINT source{0, 0};
  POINT position = screenPosition ? *screenPosition : POINT{};
  // The constant alpha multiplies the alpha of each pixel. AC_SRC_ALPHA expects premultiplied
  // colours, so a channel must not exceed its pixel's alpha.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
  return UpdateLayeredWindow(window, nullptr, screenPosition ? &position : nullptr, &size, dc,
                             &source, 0, &blend, ULW_ALPHA) != FALSE;
}

// --- Shapes -----------------------------------------------------------------------

double LayerShapeCoverage(const LayerShape& shape, double px, double py) {
  const double w = shape.rect.right - shape.rect.left;
  const double h = shape.rect.bottom - shape.rect.top;
  // A shape less than one pixel wide or high keeps this huge distance and so has coverage 0.
  double d = 1e9;
  if (w >= 1 && h >= 1) {
    const double x = px - shape.rect.left;
    const double y = py - shape.rect.top;
    // Limiting the radius to half the shorter side also keeps r <= w - r and r <= h - r, which
    // std::clamp requires of its bounds.
    const double r = std::max(0.0, std::min(std::min(w, h) * 0.5, static_cast<double>(shape.radius)));
    // The sample is measured from the nearest point of the rectangle left after shrinking the
    // shape by r. For a 20 x 20 shape with radius 8, sample (2.5, 2.5) is compared with (8, 8):
    // the distance is 7.78, d is -0.22 and the coverage 0.72.
    const double dx = x - std::clamp(x, r, w - r);
    const double dy = y - std::clamp(y, r, h - r);
    // Along the straight parts d is minus the distance to the nearest edge. A pixel centre half a
    // pixel inside gives d = -0.5 and coverage 1, so edges on whole pixels stay sharp.
    if ((dx == 0 || dy == 0) && x >= 0 && x <= w && y >= 0 && y <= h) {
      d = -std::min(std::min(x, w - x), std::min(y, h - y));
    } else {
      d = std::sqrt(dx * dx + dy * dy) - r;
    }
  }
  return std::clamp(0.5 - d, 0.0, 1.0);
}

double MaxShapeCoverage(const std::vector<LayerShape>& shapes, double x, double y) {
  // Overlapping shapes take the larger coverage, not the sum, so they show no seam or excess. With
  // no shapes the result is 0, which makes a per-pixel layer fully transparent.
  double best = 0.0;
  for (const LayerShape& shape : shapes) {
    best = std::max(best, LayerShapeCoverage(shape, x, y));
    if (best >= 1.0) break;
  }
  return best;
}

// --- LayerStack -------------------------------------------------------------------

std::vector<HWND>& LayerStack::ListFor(HWND host) { return Stacks()[host]; }

void LayerStack::Erase(HWND host) { Stacks().erase(host); }

// Asks without creating an entry, unlike ListFor, whose operator[] adds an empty list for an
// unknown host.
bool LayerStack::Has(HWND host) { return Stacks().count(host) != 0; }

void LayerStack::Restack(std::vector<HWND>& list) {
  // Each visible window goes to the top in turn, so the last in the list ends up highest. Hidden
  // ones keep their place in the list; dead handles are dropped afterwards.
  for (HWND window : list) {
    if (IsWindow(window) && IsWindowVisible(window)) {
      SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
  list.erase(std::remove_if(list.begin(), list.end(), [](HWND w) { return !IsWindow(w); }),
             list.end());
}

// --- Corner fringes ---------------------------------------------------------------

// Where a child cannot show per-pixel alpha in place (it would show at the
// screen's corner), a fringe is shaped by a region of its mostly covered
// pixels and paints this picture opaque.
struct FringePicture {
  // Holds side * side premultiplied pixels. A window property points at this struct, so it must
  // stay at one address for as long as the property is set.
  std::vector<uint32_t> pixels;
  int side = 0;
};
// The presence of this property is what makes OnMessage paint the stored picture and answer hit
// tests with HTTRANSPARENT.
constexpr wchar_t kFringePictureProperty[] = L"IxoFringePicture";

// The rounded corners of one layer: settings, the size they were last built for and the fringe
// windows. Corner i is bit i of `mask` and index i of both arrays.
struct CornerFringeSet {
  IxoLayerWindow* layer = nullptr;  // Not owned; owns this.
  HWND host = nullptr;
  int radius = 0;
  int mask = 0;
  COLORREF colour = 0;
  // The client size that the region and pictures were made for; -1 makes the next Layout rebuild
  // them.
  int builtWidth = -1;
  int builtHeight = -1;
  // Set while Layout or ClearRoundedCorners runs, because changing a region or position can send
  // WM_WINDOWPOSCHANGED, which calls Layout again.
  bool busy = false;
  FringePicture pictures[4];  // Declared before the fringes, which go first.
  std::unique_ptr<IxoCornerFringe> fringe[4];

  ~CornerFringeSet() {
    for (auto& f : fringe) {
      if (f && f->Hwnd()) RemovePropW(f->Hwnd(), kFringePictureProperty);
    }
  }

  bool Built() const { return builtWidth != -1; }
  // A corner square never passes the middle of the layer: 100 x 30 with radius 20 gives a side of
  // 15.
  int Side(int w, int h) const { return std::max(0, std::min(std::min(w, h) / 2, radius)); }
  double Coverage(double x, double y, int w, int h) const {
    return RoundRectCoverage(x, y, w, h, radius, static_cast<unsigned>(mask));
  }

  void EnsureFringes() {
    for (auto& f : fringe) {
      if (f && f->Hwnd()) continue;
      f = std::make_unique<IxoCornerFringe>();
      // The fringes are children of the host, not of the layer, since the layer's region would
      // clip its own children at the very corners they must fill. They stay out of the managed
      // stack because Layout places them right beneath the layer.
      WindowClassSpec spec;
      spec.className = L"IxoCornerFringe";
      IxoLayerOptions options;
      options.exStyle = WS_EX_NOPARENTNOTIFY;
      options.layered = true;
      options.clickThrough = true;
      options.perPixelAlpha = false;
      options.managedZOrder = false;
      // A slot that fails stays null, and PaintFringe and Layout pass over it.
      if (!f->Create(spec, host, RECT{0, 0, 0, 0}, options)) f.reset();
    }
  }

  void RebuildRegion(int w, int h) {
    if (w < 1 || h < 1) return;
    const int c = Side(w, h);
    HRGN region = CreateRectRgn(0, 0, w, h);
    auto cut = [&](int left, int y, int right) {
      if (right <= left) return;
      HRGN row = CreateRectRgn(left, y, right, y + 1);
      CombineRgn(region, region, row, RGN_DIFF);
      DeleteObject(row);
    };
    for (int y = 0; y < h; ++y) {
      // Only the top and bottom c rows can meet a curve; the rows between keep their full width.
      if (y >= c && y < h - c) continue;
      int left = 0;
      while (left < c && Coverage(left + 0.5, y + 0.5, w, h) < 1.0) ++left;
      int right = 0;
      while (right < c && Coverage(w - 1 - right + 0.5, y + 0.5, w, h) < 1.0) ++right;
      // The counts run from each edge inward to the first fully covered pixel. With w = 100 and
      // right = 3, columns 97 to 99 are cut. Partly covered pixels go too, since a region can only
      // show or hide a pixel and the fringe draws them blended.
      cut(0, y, left);
      cut(w - right, y, w);
    }
    // The system owns the region from here on.
    SetWindowRgn(layer->Hwnd(), region, TRUE);
  }

  void PaintFringe(int i, int w, int h) {
    if (!fringe[i] || !fringe[i]->Hwnd()) return;
    DibCanvas canvas;
    RenderCornerFringePixels(&canvas, i, w, h, radius, mask, colour);
    if (!canvas.pixels) return;
    if (ChildPerPixelAlphaShows()) {
      (void)canvas.PushToLayeredWindow(fringe[i]->Hwnd(), nullptr, 255);
    } else {
      // The pixels are copied because the canvas is released below, while later WM_PAINT messages
      // still need them.
      FringePicture& picture = pictures[i];
      picture.side = canvas.width;
      picture.pixels.assign(canvas.pixels,
                            canvas.pixels + static_cast<size_t>(canvas.width) * canvas.height);
      HWND window = fringe[i]->Hwnd();
      // A see-through sibling clips nothing beneath it: the engine's page
      // would paint over the fringe. Hit testing keeps it click-through.
      const LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
      if (ex & WS_EX_TRANSPARENT) {
        SetWindowLongPtrW(window, GWL_EXSTYLE, ex & ~static_cast<LONG_PTR>(WS_EX_TRANSPARENT));
      }
      SetPropW(window, kFringePictureProperty, &picture);
      const std::vector<uint32_t>& pixels = picture.pixels;
      const int side = picture.side;
      (void)ShapeChildWindow(window, side, side, [&pixels, side](double x, double y) {
        // Samples arrive at pixel centres, so truncation gives the index: x = 2.5 is column 2.
        // ShapeChildWindow keeps samples of at least 0.5, which means alpha 128 and up.
        const size_t at = static_cast<size_t>(static_cast<int>(y)) * side + static_cast<int>(x);
        return at < pixels.size() ? (pixels[at] >> 24) / 255.0 : 0.0;
      });
    }
    ReleaseDibCanvas(&canvas);
  }

  void Layout() {
    HWND hwnd = layer->Hwnd();
    if (busy || !hwnd || !IsWindow(hwnd)) return;
    busy = true;
    RECT client{};
    GetClientRect(hwnd, &client);
    const int w = client.right;
    const int h = client.bottom;
    // A move or a visibility change only places the fringes again; the region and pictures depend
    // on size alone once the settings are fixed.
    if (w != builtWidth || h != builtHeight) {
      builtWidth = w;
      builtHeight = h;
      RebuildRegion(w, h);
      for (int i = 0; i < 4; ++i) PaintFringe(i, w, h);
    }
    POINT origin{0, 0};
    // The fringes are positioned in the host's client coordinates, so the layer's origin is
    // converted first.
    MapWindowPoints(hwnd, host, &origin, 1);
    const int c = Side(w, h);
    const POINT at[4] = {{origin.x, origin.y},
                         {origin.x + w - c, origin.y},
                         {origin.x, origin.y + h - c},
                         {origin.x + w - c, origin.y + h - c}};
    const bool visible = IsWindowVisible(hwnd) != FALSE;
    for (int i = 0; i < 4; ++i) {
      if (!fringe[i] || !fringe[i]->Hwnd()) continue;
      const bool show = visible && c > 0 && (mask & (1 << i));
      // Passing the layer as the insert-after window puts each fringe directly below it, where it
      // shows through the corners cut from the region. SWP_NOZORDER is left out so that the
      // fringes follow when the layer is raised.
      SetWindowPos(fringe[i]->Hwnd(), hwnd, at[i].x, at[i].y, c, c,
                   SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    }
    busy = false;
  }
};

void RenderCornerFringePixels(DibCanvas* out, int corner, int w, int h, int radius, int mask,
                              COLORREF colour) {
  if (!out) return;
  *out = DibCanvas();
  // Must stay the same formula as CornerFringeSet::Side, or the picture would not match the square
  // that Layout gives the window.
  const int c = std::max(0, std::min(std::min(w, h) / 2, radius));
  if (c <= 0 || corner < 0 || corner > 3) return;
  CreateDibCanvas(out, c, c);
  if (!out->pixels) return;
  // The fringe's origin in layer coordinates.
  const int ox = (corner == 1 || corner == 3) ? w - c : 0;
  const int oy = (corner == 2 || corner == 3) ? h - c : 0;
  for (int y = 0; y < c; ++y) {
    for (int x = 0; x < c; ++x) {
      // Coverage is sampled in the layer's coordinates at pixel centres, as in RebuildRegion, so
      // the fringe draws the same pixels that the region cuts away.
      const double a = RoundRectCoverage(ox + x + 0.5, oy + y + 0.5, w, h, radius,
                                         static_cast<unsigned>(mask));
      // Fully covered pixels are the layer's own; the fringe shows the rest.
      const uint32_t alpha = a >= 1.0 ? 0 : static_cast<uint32_t>(a * 255 + 0.5);
      // The channels are premultiplied: coverage 0.5 gives alpha 128, and a red of 200 becomes
      // 100.
      const uint32_t r = GetRValue(colour) * alpha / 255;
      const uint32_t g = GetGValue(colour) * alpha / 255;
      const uint32_t b = GetBValue(colour) * alpha / 255;
      out->pixels[y * c + x] = (alpha << 24) | (r << 16) | (g << 8) | b;
    }
  }
  GdiFlush();
}

// --- IxoLayerWindow ---------------------------------------------------------------

IxoLayerWindow::IxoLayerWindow() = default;

// Defined here, where CornerFringeSet is a complete type, as its unique_ptr needs for deletion.
IxoLayerWindow::~IxoLayerWindow() { fringes_.reset(); }

void IxoLayerWindow::GetShapes(int width, int height, std::vector<LayerShape>* out) {
  if (out) out->push_back(LayerShape{RECT{0, 0, width, height}, 0});
}

bool IxoLayerWindow::Create(const WindowClassSpec& spec, HWND host, const RECT& rect,
                            const IxoLayerOptions& options) {
  if (!host || !IsWindow(host)) return false;
  // Both are stored before the window is created, so a message handled during creation already
  // sees them.
  host_ = host;
  options_ = options;
  DWORD exStyle = static_cast<DWORD>(options_.exStyle);
  if (options_.layered || options_.perPixelAlpha) exStyle |= WS_EX_LAYERED;
  if (options_.clickThrough) exStyle |= WS_EX_TRANSPARENT;
  const DWORD style = static_cast<DWORD>(options_.style) | WS_CHILD | WS_CLIPSIBLINGS;
  if (!IxoWindow::Create(spec, exStyle, style, rect, host, L"")) {
    host_ = nullptr;
    return false;
  }
  if (options_.managedZOrder) {
    auto& list = LayerStack::ListFor(host_);
    // A new layer joins at the top end of its host's list; the search keeps it from being listed
    // twice.
    if (std::find(list.begin(), list.end(), Hwnd()) == list.end()) list.push_back(Hwnd());
  }
  SetTooltipsEnabled(true);
  return true;
}

void IxoLayerWindow::RenderLayerPixels(DibCanvas* out) {
  if (!out) return;
  *out = DibCanvas();
  if (!Hwnd()) return;
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const int w = client.right;
  const int h = client.bottom;
  if (w <= 0 || h <= 0) return;
  std::vector<LayerShape> shapes;
  GetShapes(w, h, &shapes);
  CreateDibCanvas(out, w, h);
  if (!out->pixels) return;
  // GDI drawing does not maintain the alpha byte. Paint therefore comes first, and ApplyCoverage
  // then writes alpha and premultiplies the colours. The caller releases the canvas.
  Paint(out->dc, RECT{0, 0, w, h});
  GdiFlush();
  ApplyCoverage(out->pixels, w, h,
                [&shapes](double x, double y) { return MaxShapeCoverage(shapes, x, y); });
}

void IxoLayerWindow::RenderPerPixel() {
  DibCanvas canvas;
  RenderLayerPixels(&canvas);
  if (canvas.pixels) (void)canvas.PushToLayeredWindow(Hwnd(), nullptr, 255);
  ReleaseDibCanvas(&canvas);
}

LRESULT IxoLayerWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  if (message == WM_PAINT || message == WM_PRINTCLIENT) {
    // This test must come before the switch: a fringe is created with `layered` set, so the
    // general WM_PAINT branch would validate it without drawing the picture.
    if (const auto* picture =
            static_cast<const FringePicture*>(GetPropW(Hwnd(), kFringePictureProperty))) {
      PaintClient(Hwnd(), message, wParam, [picture](HDC dc) {
        PaintPictureOpaque(dc, picture->pixels, picture->side, picture->side);
      });
      *handled = true;
      return 0;
    }
  }
  if (message == WM_NCHITTEST && GetPropW(Hwnd(), kFringePictureProperty)) {
    *handled = true;
    return HTTRANSPARENT;
  }
  switch (message) {
    case WM_PAINT:
      if (options_.layered || options_.perPixelAlpha) {
        PAINTSTRUCT ps{};
        // The empty paint pair only validates the update region; without it WM_PAINT would keep
        // coming back. The content itself travels through UpdateLayeredWindow.
        BeginPaint(Hwnd(), &ps);
        EndPaint(Hwnd(), &ps);
        if (options_.perPixelAlpha) {
          RenderPerPixel();
        } else {
          OnLayeredPaint();
        }
        *handled = true;
        return 0;
      }
      break;
    case WM_NCHITTEST:
      if (options_.perPixelAlpha && UsesShapeHitTest()) {
        RECT client{};
        GetClientRect(Hwnd(), &client);
        std::vector<LayerShape> shapes;
        GetShapes(client.right, client.bottom, &shapes);
        // The signed macros matter on monitors left of or above the primary one, where screen
        // coordinates are negative.
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(Hwnd(), &point);
        *handled = true;
        // Where the pixel is less than half covered, the mouse passes to the windows beneath.
        return MaxShapeCoverage(shapes, point.x + 0.5, point.y + 0.5) >= 0.5 ? HTCLIENT
                                                                            : HTTRANSPARENT;
      }
      break;
    case WM_WINDOWPOSCHANGED:
      if (fringes_) fringes_->Layout();
      break;
    case WM_DPICHANGED_AFTERPARENT:
      // Child windows are told of a new DPI by this message, not by WM_DPICHANGED; SyncDpi turns
      // it into the latter.
      SyncDpi();
      *handled = true;
      return 0;
    default:
      break;
  }
  return IxoWindow::OnMessage(message, wParam, lParam, handled);
}

void IxoLayerWindow::OnDestroy() {
  // The fringes go first, while the layer and its host are still known.
  fringes_.reset();
  if (options_.managedZOrder && host_) {
    // Without this check ListFor would create an entry for a host that has none.
    if (LayerStack::Has(host_)) {
      auto& list = LayerStack::ListFor(host_);
      list.erase(std::remove(list.begin(), list.end(), Hwnd()), list.end());
      if (list.empty()) LayerStack::Erase(host_);
    }
  }
  host_ = nullptr;
  IxoWindow::OnDestroy();
}

void IxoLayerWindow::SetBounds(const RECT& rect) {
  if (!Hwnd()) return;
  const int w = std::max<int>(0, rect.right - rect.left);
  const int h = std::max<int>(0, rect.bottom - rect.top);
  SetWindowPos(Hwnd(), nullptr, rect.left, rect.top, w < 1 ? 0 : w, h < 1 ? 0 : h,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// Clipping by the host and rounded corners exclude each other, and the later call wins: this one
// drops the fringes and sets the flag, SetRoundedCorners clears it even for radius 0.
void IxoLayerWindow::SetBoundsClipped(const RECT& rect) {
  SetBounds(rect);
  ClearRoundedCorners();
  hostClipped_ = true;
}

void IxoLayerWindow::SetRoundedCorners(int radius, int cornerMask, COLORREF colour) {
  if (!Hwnd()) return;
  hostClipped_ = false;
  if (radius <= 0 || (cornerMask & 15) == 0) {
    ClearRoundedCorners();
    return;
  }
  if (!fringes_) {
    fringes_ = std::make_unique<CornerFringeSet>();
    fringes_->layer = this;
    fringes_->host = host_;
  }
  CornerFringeSet& set = *fringes_;
  // Unchanged settings need no work, since size changes are picked up by Layout.
  if (set.radius == radius && set.mask == cornerMask && set.colour == colour && set.Built()) return;
  set.radius = radius;
  set.mask = cornerMask;
  set.colour = colour;
  // Forces a rebuild even though the layer's size may be the same as before.
  set.builtWidth = -1;
  set.builtHeight = -1;
  set.EnsureFringes();
  set.Layout();
}

void IxoLayerWindow::ClearRoundedCorners() {
  if (fringes_) {
    // Keeps a Layout set off by the region change from working on a set that is about to be
    // destroyed.
    fringes_->busy = true;
    if (Hwnd() && IsWindow(Hwnd())) SetWindowRgn(Hwnd(), nullptr, TRUE);
    fringes_.reset();
    return;
  }
  RECT box{};
  // ERROR means the window has no region, so the call and its redraw are skipped.
  if (Hwnd() && GetWindowRgnBox(Hwnd(), &box) != ERROR) SetWindowRgn(Hwnd(), nullptr, TRUE);
}

void IxoLayerWindow::Show() {
  if (!Hwnd()) return;
  // Shown without taking activation, and before the raise, because Restack passes over windows
  // that are not visible.
  ShowWindow(Hwnd(), SW_SHOWNA);
  BringToFront();
}

void IxoLayerWindow::Hide() {
  if (Hwnd()) ShowWindow(Hwnd(), SW_HIDE);
}

bool IxoLayerWindow::IsVisible() const { return Hwnd() && IsWindowVisible(Hwnd()); }

void IxoLayerWindow::BringToFront() {
  RaiseWithinHost();
  if (Hwnd() && options_.managedZOrder && host_ && hostClipped_) {
    // Posted, not sent, so the host restacks only after the current call has unwound.
    PostMessageW(host_, kHostRestackMessage, 0, 0);
  }
}

void IxoLayerWindow::RaiseWithinHost() {
  if (!Hwnd()) return;
  if (options_.managedZOrder && host_) {
    auto& list = LayerStack::ListFor(host_);
    list.erase(std::remove(list.begin(), list.end(), Hwnd()), list.end());
    list.push_back(Hwnd());
    // The whole list is raised again, not just this window, which also lifts the other visible
    // layers above the host's remaining children.
    LayerStack::Restack(list);
    return;
  }
  SetWindowPos(Hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void IxoLayerWindow::SyncDpi() {
  if (!Hwnd()) return;
  const UINT current = GetDpiForWindow(Hwnd());
  if (current && static_cast<int>(current) != dpi()) {
    // The message carries no suggested rectangle: lParam is 0.
    SendMessageW(Hwnd(), WM_DPICHANGED, MAKEWPARAM(current, current), 0);
  }
}

HWND IxoLayerWindow::FringeWindowForTesting(int corner) const {
  if (!fringes_ || corner < 0 || corner > 3 || !fringes_->fringe[corner]) return nullptr;
  return fringes_->fringe[corner]->Hwnd();
}

int IxoLayerWindow::fringe_side_for_testing() const {
  if (!fringes_ || !Hwnd()) return -1;
  RECT client{};
  GetClientRect(Hwnd(), &client);
  return fringes_->Side(client.right, client.bottom);
}

}  // namespace ixo_client
