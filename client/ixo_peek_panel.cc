/*
 * Shows a browser window inside a rounded child panel over the shell's content area, with a
 * dimming layer behind it. Reposition turns the shell's content bounds into the panel rectangle,
 * then places the engine window, hit rectangles and shadow from it. A flight card stands in for
 * the panel while it appears, and flightId_ tells the other methods so: while it is nonzero the
 * layer has no drop shadow and showing waits for FinishAppear. Clicks go through the hit
 * rectangles to PressButton, which notes a reason before it asks the framework to close the
 * window.
 */
#include "ixo_peek_panel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ixo_engine_pixels.h"
#include "ixo_engine_window_cache.h"
#include "ixo_i18n.h"
#include "ixo_layered.h"
#include "ixo_logging.h"
#include "ixo_placement.h"
#include "ixo_shapes.h"
#include "ixo_surface_shell.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_text_util.h"
#include "ixo_url_display.h"

namespace ixo_client {

using ixo_framework::TabId;
using ixo_framework::WindowId;

namespace {

// A function-local static, so it is built on first use. A new value moves no open panel by itself;
// Reposition reads it the next time it runs.
std::string& PeekSizeValue() {
  static std::string size = "large";
  return size;
}

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Rounds to nearest after clamping: 0.22 gives 56, 0.36 gives 92 and anything above 1 gives 255.
BYTE AlphaByte(double a) { return static_cast<BYTE>(Clamp01(a) * 255.0 + 0.5); }

bool Alive(HWND window) { return window && IsWindow(window); }

}  // namespace

COLORREF SurfacePanelColour(const IxoPalette& palette) { return palette.card; }
COLORREF SurfaceChromeColour(const IxoPalette& palette) {
  return palette.dark ? RGB(0x2C, 0x2C, 0x2C) : RGB(0xF9, 0xF9, 0xF9);
}
COLORREF SurfaceEdgeColour(const IxoPalette& palette) {
  return BlendRgb(palette.ink, palette.background, palette.dark ? 41 : 23);
}

void SetPeekPanelSize(const std::string& size) { PeekSizeValue() = size; }
const std::string& PeekPanelSize() { return PeekSizeValue(); }

// The side margin depends on the size value, the top and bottom margin is 24 DIP for all of them.
// At 96 dpi, content 1210 x 800 gives "large" a side margin of 40 and a panel of 1130 x 752.
// Content without area gives an empty rectangle.
RECT PeekPanelBounds(const RECT& content, int dpi, const std::string& size) {
  const int W = content.right - content.left;
  const int H = content.bottom - content.top;
  if (W < 1 || H < 1) return RECT{};
  // The scale is rounded to thousandths: 144 dpi gives 1.5.
  const double g = MulDiv(1000, dpi, 96) / 1000.0;
  auto px = [g](double dip) { return static_cast<int>(dip * g + 0.5); };
  const int m0 = static_cast<int>((W >= px(900) ? 40 : 24) * g + 0.5);
  int m = m0;
  if (size == "small" || size == "medium") {
    const double f = size == "small" ? 0.68 : 0.8;
    const int byWidth = (W - px(480)) / 2;
    const int byFraction = static_cast<int>(((1.0 - f) * W) * 0.5);
    // The smaller of two margins wins, so the panel keeps 480 DIP of width where the content has
    // it, but never goes below the large margin. For "small" at 96 dpi, 1210 wide gives min(365,
    // 193) = 193 and a panel of 824; 600 wide gives min(60, 96) = 60 and a panel of 480. Below 480
    // the first term is negative and m0 takes over.
    m = std::max({std::min(byWidth, byFraction), m0, px(24)});
  }
  const int v = MulDiv(24, dpi, 96);
  // The max with 0 keeps right and bottom from crossing left and top when the margins exceed the
  // content.
  return RECT{content.left + m, content.top + v, content.left + m + std::max(W - 2 * m, 0),
              content.top + v + std::max(H - 2 * v, 0)};
}

// Works in three passes: the scrim everywhere, the four rounded corners, then the drop shadow
// blended over the scrim around the panel. `pixels` must hold width * height values. The colour is
// black, so a premultiplied pixel is just its alpha in the top byte.
void RenderPeekShadowPixels(uint32_t* pixels, const PeekShadowParams& p) {
  if (!pixels || p.width <= 0 || p.height <= 0) return;
  const double scrim = Clamp01(p.scrimOpacity);
  const uint32_t base = static_cast<uint32_t>(AlphaByte(scrim)) << 24;
  std::fill(pixels, pixels + static_cast<size_t>(p.width) * p.height, base);
  // The content area's rounded corners stay clear of the scrim.
  const double R = p.contentRadius;
  // Only the top left corner is computed; each value is mirrored into the other three. A radius of
  // 0 leaves the loops empty and the corners square.
  const int n = static_cast<int>(std::ceil(R));
  const int rows = std::min(n, p.height);
  const int cols = std::min(n, p.width);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      const double dx = R - (x + 0.5);
      const double dy = R - (y + 0.5);
      if (dx <= 0 || dy <= 0) continue;
      const double dist = std::sqrt(dx * dx + dy * dy);
      // Coverage falls from 1 to 0 over one pixel across the arc, which smooths the edge. With R =
      // 8, pixel (0,0) lies 10.6 from the arc's centre and becomes clear, while (0,7) lies 7.5
      // away and keeps about 98% of the scrim.
      const uint32_t a = static_cast<uint32_t>(AlphaByte(Clamp01(R - dist + 0.5) * scrim)) << 24;
      pixels[static_cast<size_t>(y) * p.width + x] = a;
      pixels[static_cast<size_t>(y) * p.width + (p.width - 1 - x)] = a;
      pixels[static_cast<size_t>(p.height - 1 - y) * p.width + x] = a;
      pixels[static_cast<size_t>(p.height - 1 - y) * p.width + (p.width - 1 - x)] = a;
    }
  }
  const double s = p.shadowOpacity;
  if (s <= 0) return;
  const double softness = std::max(p.softness, 1.0);
  // The falloff reaches half the softness outwards, so this border encloses it; beyond it the
  // scrim pixels stand as they are.
  const int grow = static_cast<int>(std::ceil(softness)) + 2;
  // Pixels deeper inside than this are skipped in the loop below. With radius 8 and softness 20
  // that is 30, which is more than the shadow's offset of 6, so the skipped part lies wholly under
  // the panel.
  const int inner = static_cast<int>(std::ceil(p.radius + softness)) + 2;
  RECT panel = p.panel;
  OffsetRect(&panel, 0, p.offset);
  const int left = std::max<int>(0, panel.left - grow);
  const int top = std::max<int>(0, panel.top - grow);
  const int right = std::min<int>(p.width, panel.right + grow);
  const int bottom = std::min<int>(p.height, panel.bottom + grow);
  const double cx = (panel.left + panel.right) / 2.0;
  const double cy = (panel.top + panel.bottom) / 2.0;
  const double halfW = (panel.right - panel.left) / 2.0;
  const double halfH = (panel.bottom - panel.top) / 2.0;
  // The radius may not exceed half the shorter side, or the corner arcs would overlap in a very
  // small panel.
  const double r = std::min<double>(p.radius, std::min(halfW, halfH));
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (x >= panel.left + inner && x < panel.right - inner && y >= panel.top + inner &&
          y < panel.bottom - inner) {
        continue;
      }
      const double d = RoundRectDistance(x + 0.5 - (cx - halfW), y + 0.5 - (cy - halfH),
                                         2 * halfW, 2 * halfH, r);
      // M runs from 1 at half the softness inside the edge to 0 at half the softness outside it,
      // and is 0.5 on the edge itself.
      const double M = Clamp01(0.5 - d / softness);
      // A smoothstep of M scaled by the shadow's opacity, then composited with the scrim, so the
      // result is never lighter than the scrim. On the edge in the light theme: 0.5 * 0.44 * 0.78
      // + 0.22 = 0.39, alpha 100.
      const double a = Clamp01(M * M * (3 - 2 * M) * s * (1 - scrim) + scrim);
      pixels[static_cast<size_t>(y) * p.width + x] = static_cast<uint32_t>(AlphaByte(a)) << 24;
    }
  }
}

bool SurfaceMayTakeKeys(HWND panel) {
  if (!panel || !IsWindowVisible(panel)) return false;
  HWND active = GetActiveWindow();
  // No active window on this thread counts as no rival. Otherwise the active window is followed
  // through its owners, so a popup owned by the panel's top-level window does not block the focus.
  return !active || GetAncestor(active, GA_ROOTOWNER) == GetAncestor(panel, GA_ROOT);
}

// The style bits change before SetParent because that call does not switch between popup and child
// itself. Does nothing when either window is gone.
void HostSurfaceEngineWindow(HWND engine, HWND parent) {
  if (!Alive(engine) || !Alive(parent)) return;
  LONG_PTR style = GetWindowLongPtrW(engine, GWL_STYLE);
  style &= ~static_cast<LONG_PTR>(WS_POPUP | WS_CHILD | WS_MINIMIZE | WS_MAXIMIZE |
                                  WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                  WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  SetWindowLongPtrW(engine, GWL_STYLE, style | WS_CHILD | WS_CLIPSIBLINGS);
  LONG_PTR ex = GetWindowLongPtrW(engine, GWL_EXSTYLE);
  ex &= ~static_cast<LONG_PTR>(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE |
                               WS_EX_STATICEDGE | WS_EX_APPWINDOW);
  SetWindowLongPtrW(engine, GWL_EXSTYLE, ex);
  SetParent(engine, parent);
  // Moves and sizes nothing: SWP_FRAMECHANGED makes the system recompute the frame, without which
  // the removed caption and borders could remain in the cached metrics.
  SetWindowPos(engine, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// --- IxoPeekShadow ---------------------------------------------------------------

IxoPeekShadow::~IxoPeekShadow() {
  ReleaseDibCanvas(&canvas_);
  Destroy();
}

void IxoPeekShadow::Update(const PeekShadowParams& params) {
  // The pixel test matters as much as the comparison: after a failed canvas creation the same
  // parameters must try again.
  if (canvas_.pixels && params == params_) return;
  ReleaseDibCanvas(&canvas_);
  params_ = params;
  CreateDibCanvas(&canvas_, params.width, params.height);
  if (!canvas_.pixels) return;
  RenderPeekShadowPixels(canvas_.pixels, params);
  Push();
}

void IxoPeekShadow::Push() {
  if (canvas_.pixels && Hwnd()) (void)canvas_.PushToLayeredWindow(Hwnd(), nullptr, alpha_);
}

// The value is kept even without a window, so the next Push uses it.
void IxoPeekShadow::SetAlpha(double alpha) {
  const BYTE byte = AlphaByte(alpha);
  if (byte == alpha_) return;
  alpha_ = byte;
  if (!Hwnd()) return;
  // With no source DC only the constant alpha changes and the pixels stay, which spares each
  // flight step a full upload. If the call fails, for instance before any pixels were pushed, Push
  // sends everything.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, byte, AC_SRC_ALPHA};
  if (!UpdateLayeredWindow(Hwnd(), nullptr, nullptr, nullptr, nullptr, nullptr, 0, &blend,
                           ULW_ALPHA)) {
    Push();
  }
}

// --- IxoPeekPanel ----------------------------------------------------------------

IxoPeekPanel::IxoPeekPanel(WindowId window, HWND engine, WindowId origin_window, TabId origin_tab,
                           std::shared_ptr<IxoSurfaceShell> shell,
                           ixo_framework::IxoFramework* framework, EngineWindowCache* cache,
                           IxoSurfaceCoordinator* surfaces)
    : windowId_(window),
      engine_(engine),
      originWindow_(origin_window),
      originTab_(origin_tab),
      shell_(std::move(shell)),
      framework_(framework),
      cache_(cache),
      surfaces_(surfaces),
      openedAt_(GetTickCount64()) {
  // Without a host or a window of its own the object still exists, but Hwnd() is null; the methods
  // that need the window test for that.
  HWND host = shell_ ? shell_->Window() : nullptr;
  if (!host) {
    LOG(ERROR) << "[IxoClient] peek has no opener shell";
    return;
  }
  shadow_ = std::make_unique<IxoPeekShadow>();
  IxoLayerOptions shadowOptions;
  shadowOptions.exStyle = WS_EX_NOPARENTNOTIFY;
  shadowOptions.layered = true;
  shadowOptions.clickThrough = true;
  if (!shadow_->Create(WindowClassSpec{kPeekShadowClass, 0, nullptr}, host, RECT{},
                       shadowOptions)) {
    // The dimming is optional: the panel carries on without it, and each later use checks the
    // pointer.
    shadow_.reset();
  }
  IxoLayerOptions options;
  options.style = WS_CLIPCHILDREN;
  if (!Create(WindowClassSpec{kPeekPanelClass, CS_HREDRAW | CS_VREDRAW, IDC_ARROW}, host, RECT{},
              options)) {
    LOG(ERROR) << "[IxoClient] peek CreateWindowEx failed err=" << GetLastError();
    return;
  }
  // The engine window must be a child before Reposition, which places it in the panel's client
  // coordinates. The flight comes last because it reads the finished window rectangle.
  HostSurfaceEngineWindow(engine_, Hwnd());
  Reposition();
  OnWindowChanged(windowId_);
  StartAppearFlight();
}

// The flight's callbacks hold this object, so a running flight is cancelled first. Destroying the
// panel would destroy its child windows too, which is why the engine window has to leave before
// Destroy.
IxoPeekPanel::~IxoPeekPanel() {
  if (flightId_ != 0) IxoCardFlight::Cancel(flightId_);
  flightId_ = 0;
  // The engine window outlives the panel: it goes back to the desktop first.
  if (Alive(engine_)) ParkDetachedWindow(engine_);
  shadow_.reset();
  Destroy();
}

// `point` is in screen coordinates. A caption island never dismisses, even where it overlaps the
// content area; with no shell window left, any point does.
bool IxoPeekPanel::DismissesAtPoint(POINT point) const {
  HWND host = shell_ ? shell_->Window() : nullptr;
  if (!host) return true;
  if (shell_->IsOnCaptionIsland(point)) return false;
  RECT content = shell_->ContentBounds();
  MapWindowPoints(host, nullptr, reinterpret_cast<POINT*>(&content), 2);
  return PtInRect(&content, point) != FALSE;
}

// Laid out from the right edge: close, split, expand. At 96 dpi and 600 wide, close spans 568 to
// 596, split 536 to 564 and expand 504 to 532, all from y 4 to 32. An unknown button gets an empty
// rectangle.
RECT IxoPeekPanel::ButtonRect(int button) const {
  RECT client{};
  if (Hwnd()) GetClientRect(Hwnd(), &client);
  const int W = client.right;
  const int T = Scale(36), B = Scale(28), G = Scale(4);
  const int c = T / 2, y0 = c - B / 2, y1 = c + B / 2;
  const int x1 = W - (G + B + G);
  const int x2 = x1 - B - G - B;
  switch (button) {
    case kClose:
      return RECT{W - G - B, y0, W - G, y1};
    case kSplit:
      return RECT{x1 - B, y0, x1, y1};
    case kExpand:
      return RECT{x2, y0, x1 - B - G, y1};
    default:
      return RECT{};
  }
}

// The space between the icon and the expand button; in the same 600 wide panel it runs from 36 to
// 496.
RECT IxoPeekPanel::AddressRect() const {
  const RECT expand = ButtonRect(kExpand);
  return RECT{Scale(12) + Scale(16) + Scale(8), 0, expand.left - Scale(8), Scale(36)};
}

void IxoPeekPanel::PlaceEngineWindow() {
  if (!Alive(engine_) || !Hwnd()) return;
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const int T = Scale(36);
  // Leaves the toolbar on top and one pixel on the other sides for the edge line: a 600 x 400
  // client gives 598 x 363 at (1, 36). The lower limits keep width and height from going negative.
  const RECT r{1, T, std::max<int>(client.right - 1, 1), std::max<int>(client.bottom - 1, T)};
  SetWindowPos(engine_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void IxoPeekPanel::RebuildHitRects() {
  ClearHitRects();
  // Indexed by the Button value, so the order must follow the enum.
  static const char* const kTooltips[] = {"peek.panel.closeButtonTooltip",
                                          "peek.panel.expandButtonTooltip",
                                          "peek.panel.splitButtonTooltip"};
  for (int button : {kClose, kExpand, kSplit}) {
    AddHitRect(ButtonRect(button), button, I18nString(kTooltips[button]), 1,
               false, true, false);
  }
}

void IxoPeekPanel::Reposition() {
  HWND host = shell_ ? shell_->Window() : nullptr;
  if (!Hwnd() || !host) return;
  // Comes before any measuring, since Scale and dpi() feed everything below.
  SyncDpi();
  const RECT content = shell_->ContentBounds();
  // Content without area keeps the last bounds instead of collapsing the panel.
  if (content.right - content.left < 1 || content.bottom - content.top < 1) return;
  SetBounds(PeekPanelBounds(content, dpi(), PeekPanelSize()));
  RECT client{};
  GetClientRect(Hwnd(), &client);
  if (!IsRectEmpty(&client)) SetRoundedCorners(Scale(8), 15, SurfaceEdgeColour(palette()));
  // Called here as well as from OnSize: a new dpi can change the toolbar height while the panel's
  // size stays the same, and then no size message arrives.
  PlaceEngineWindow();
  RebuildHitRects();
  UpdateShadow();
  Invalidate();
}

void IxoPeekPanel::UpdateShadow() {
  HWND host = shell_ ? shell_->Window() : nullptr;
  if (!shadow_ || !shadow_->Hwnd() || !Hwnd() || !host) return;
  RECT panel{};
  GetWindowRect(Hwnd(), &panel);
  MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&panel), 2);
  const RECT content = shell_->ContentBounds();
  if (IsRectEmpty(&content)) return;
  shadow_->SetBounds(content);
  // From host client to canvas coordinates: a panel at (240, 74) in content starting at (200, 50)
  // lies at (40, 24) on the canvas.
  OffsetRect(&panel, -content.left, -content.top);
  const bool dark = palette().dark;
  PeekShadowParams p;
  p.width = content.right - content.left;
  p.height = content.bottom - content.top;
  p.panel = panel;
  p.radius = Scale(8);
  p.softness = std::max(Scale(20), 1);
  p.offset = Scale(6);
  // The flying card draws its own shadow, so a second one here would show at the panel's final
  // place before the card gets there.
  p.shadowOpacity = flightId_ != 0 ? 0.0 : (dark ? 0.6 : 0.44);
  p.scrimOpacity = dark ? 0.36 : 0.22;
  p.contentRadius = shell_->ContentCornerRadius();
  shadow_->Update(p);
}

// Radius, softness, offset and opacities repeat those in UpdateShadow; if they differ, the look
// jumps when card and panel change places.
IxoCardFlight::Look IxoPeekPanel::FlightLook(bool scrim) {
  const IxoPalette& colours = palette();
  IxoCardFlight::Look look;
  look.cornerRadius = Scale(8);
  look.fillColor = SurfaceChromeColour(colours);
  look.edgeColor = SurfaceEdgeColour(colours);
  look.shadowExtent = Scale(24);
  look.shadowSoftness = std::max(Scale(20), 1);
  look.shadowOffsetY = Scale(6);
  look.shadowOpacity = colours.dark ? 0.6 : 0.44;
  look.durationMs = 200;
  look.topmost = false;
  HWND host = shell_ ? shell_->Window() : nullptr;
  // Only the flight out carries the scrim, because FlyOut hides the dimming layer at once. On the
  // way in that layer fades up by itself. The card wants screen coordinates.
  if (scrim && host) {
    RECT content = shell_->ContentBounds();
    MapWindowPoints(host, nullptr, reinterpret_cast<POINT*>(&content), 2);
    look.scrimRect = content;
    look.scrimOpacity = colours.dark ? 0.36 : 0.22;
    look.scrimCornerRadius = shell_->ContentCornerRadius();
  }
  return look;
}

void IxoPeekPanel::StartAppearFlight() {
  if (!Hwnd()) return;
  RECT target{};
  GetWindowRect(Hwnd(), &target);
  POINT cursor{};
  appearAnchor_ = IxoCardFlight::Anchor{};
  // The card grows from the pointer only when it lies over the panel; otherwise the default anchor
  // serves. FlyOut uses the same anchor again.
  if (GetCursorPos(&cursor) && PtInRect(&target, cursor)) {
    appearAnchor_.kind = 1;
    appearAnchor_.point = cursor;
    appearAnchor_.size = Scale(44);
  }
  // Alpha goes to 0 before the layer is shown, so the dimming fades in rather than flashing at
  // full strength.
  if (shadow_) shadow_->SetAlpha(0.0);
  ShowShadow();
  const int id = IxoCardFlight::FlyIn(
      shell_->Window(), target, appearAnchor_, FlightLook(false), [this] { FinishAppear(); },
      [this](double progress) {
        if (shadow_) shadow_->SetAlpha(progress);
      });
  flightId_ = id;
  // Runs after flightId_ is set, so that the drop shadow is left out during the flight. An id of 0
  // means no flight started, and the panel is shown at once.
  UpdateShadow();
  if (id == 0) FinishAppear();
}

void IxoPeekPanel::ShowShadow() {
  // Where a child window's per-pixel alpha does not show (Wine), the dimming
  // layer would cover the page with its black canvas once the window resizes.
  if (shadow_ && ChildPerPixelAlphaShows()) shadow_->Show();
}

void IxoPeekPanel::FinishAppear() {
  // Cleared before UpdateShadow, which draws the drop shadow only while no flight is running.
  flightId_ = 0;
  if (shadow_) shadow_->SetAlpha(1.0);
  UpdateShadow();
  if (!shownWanted_ || !Hwnd()) return;
  ShowShadow();
  Show();
  // The card flew while the user may have gone on.
  if (Alive(engine_) && SurfaceMayTakeKeys(Hwnd())) SetFocus(engine_);
  if (framework_ && GetForegroundWindow() == GetAncestor(Hwnd(), GA_ROOT)) {
    framework_->NotifyWindowFocus(windowId_, true);
  }
}

void IxoPeekPanel::SetShown(bool shown) {
  if (!Hwnd()) return;
  shownWanted_ = shown;
  if (flightId_ != 0) {
    // The finished flight shows the panel; hiding stops the flight for good.
    if (shown) return;
    IxoCardFlight::Cancel(flightId_);
    flightId_ = 0;
    // The cancelled flight no longer raises the alpha, so it is set to full here; otherwise the
    // next showing would keep the half-faded dimming.
    if (shadow_) shadow_->SetAlpha(1.0);
    UpdateShadow();
    Hide();
    if (shadow_) shadow_->Hide();
    return;
  }
  if (shown) {
    ShowShadow();
    Show();
  } else {
    Hide();
    if (shadow_) shadow_->Hide();
  }
}

// The argument is ignored and the panel's own window is read, from the cache first and then from
// the engine. When neither knows it, the old address and tab stay.
void IxoPeekPanel::OnWindowChanged(WindowId) {
  ixo_framework::WindowSnapshot fresh;
  const ixo_framework::WindowSnapshot* snapshot = cache_ ? cache_->Find(windowId_) : nullptr;
  if (!snapshot && framework_ && GetEngineWindowSnapshot(framework_, windowId_, &fresh)) {
    snapshot = &fresh;
  }
  if (snapshot) {
    address_ = Utf8ToWide(snapshot->url);
    if (!snapshot->tabs.empty()) panelTab_ = snapshot->tabs.front().tab_id;
  }
  // Cleared before the query, so a page without a usable icon gets the fallback glyph instead of
  // the previous page's icon.
  favicon_.clear();
  faviconWidth_ = faviconHeight_ = 0;
  if (framework_ && panelTab_ > 0) {
    int32_t w = 0, h = 0;
    const uint32_t* pixels = framework_->GetTabFaviconPixels(windowId_, panelTab_, &w, &h);
    if (CopyEnginePixels(pixels, w, h, &favicon_)) {
      faviconWidth_ = w;
      faviconHeight_ = h;
    }
  }
  Invalidate();
}

void IxoPeekPanel::Raise() {
  if (!IsVisible()) return;
  ShowShadow();
  BringToFront();
}

// Keeps the pointer, not a copy, so the text must outlive the panel; the callers here pass
// literals. Only "closed" flies out, and it must be noted before the window closes, while there is
// still a visible rectangle to fly from.
void IxoPeekPanel::NoteCloseReason(const char* reason) {
  closeReason_ = reason;
  if (reason && std::strcmp(reason, "closed") == 0) FlyOut();
}

void IxoPeekPanel::FlyOut() {
  if (!Hwnd() || !IsVisible() || flightId_ != 0) return;
  RECT rect{};
  GetWindowRect(Hwnd(), &rect);
  HWND host = shell_ ? shell_->Window() : nullptr;
  // No completion callback and no stored id: the card flies on its own, and the panel may be
  // destroyed meanwhile.
  IxoCardFlight::FlyOut(host, rect, appearAnchor_, FlightLook(host != nullptr), nullptr);
  Hide();
  if (shadow_) shadow_->Hide();
}

void IxoPeekPanel::PressButton(int button) {
  if (button == kClose) {
    NoteCloseReason("closed");
    if (framework_) framework_->CloseWindow(windowId_);
    return;
  }
  // The coordinator gets the first try at a split; only if it declines does the page open as a new
  // tab and get split with the origin tab below.
  if (button == kSplit && surfaces_ && surfaces_->OpenPeekFromSplitOrigin(windowId_)) return;
  if (button != kExpand && button != kSplit) return;
  if (!framework_) return;
  if (address_.empty()) {
    // Nothing to open: the peek still goes, with the outcome the button names.
    NoteCloseReason(button == kSplit ? "opened_as_split" : "opened_as_tab");
    framework_->CloseWindow(windowId_);
    return;
  }
  TabId tab = 0;
  framework_->OpenTab(&tab, originWindow_, WideToUtf8(address_).c_str());
  if (tab <= 0) {
    // The page would be lost with the peek: it stays open.
    LOG(WARNING) << "[IxoClient] peek " << windowId_ << ": could not open its page as a tab";
    return;
  }
  bool split = false;
  if (button == kSplit && originTab_ > 0) {
    // The shell makes the split while its window exists, otherwise the framework is asked
    // directly. If neither succeeds, the page stays an ordinary tab and the reason says
    // "opened_as_tab".
    if (shell_ && shell_->Window()) {
      split = shell_->SplitWithTab(originWindow_, originTab_, tab);
    } else {
      const char* made = framework_->CreateSplit(originWindow_, originTab_, tab, "vertical");
      split = made && *made;
    }
  }
  if (button == kExpand && shell_) shell_->RevealOpenedTab(originWindow_, tab);
  NoteCloseReason(split ? "opened_as_split" : "opened_as_tab");
  framework_->CloseWindow(windowId_);
}

void IxoPeekPanel::OnLButtonUp(int hitIndex, POINT) {
  const std::vector<HitRect>& hits = HitRects();
  // The index counts hit rectangles and can be -1 for none; the button is the rectangle's id, not
  // its index.
  if (hitIndex < 0 || hitIndex >= static_cast<int>(hits.size())) return;
  PressButton(hits[hitIndex].id);
}

void IxoPeekPanel::OnSize(int, int) {
  PlaceEngineWindow();
  RebuildHitRects();
}

void IxoPeekPanel::ResolvePalette(IxoPalette* out) { SurfaceSpacePalette(shell_.get(), out); }

void IxoPeekPanel::RefreshPalette() {
  IxoLayerWindow::RefreshPalette();
  RECT client{};
  if (Hwnd() && GetClientRect(Hwnd(), &client) && !IsRectEmpty(&client)) {
    SetRoundedCorners(Scale(8), 15, SurfaceEdgeColour(palette()));
  }
  // The shadow depends on the palette only through dark or light, so Update skips rendering when
  // that has not changed.
  UpdateShadow();
}

void IxoPeekPanel::OnHoverChanged(int newIndex, int) {
  const std::vector<HitRect>& hits = HitRects();
  hoveredButton_ =
      newIndex >= 0 && newIndex < static_cast<int>(hits.size()) ? hits[newIndex].id : -1;
  RECT client{};
  GetClientRect(Hwnd(), &client);
  // Only the toolbar shows hover, so just its strip is repainted.
  InvalidateRect(RECT{0, 0, client.right, Scale(36)});
}

void IxoPeekPanel::Paint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const IxoPalette& c = palette();
  FillSolidRect(dc, &client, SurfacePanelColour(c));
  const int T = Scale(36);
  const RECT toolbar{0, 0, client.right, T};
  FillSolidRect(dc, &toolbar, SurfaceChromeColour(c));
  const RECT line{0, T - 1, client.right, T};
  FillSolidRect(dc, &line, c.divider);

  const int P = Scale(12), F = Scale(16), center = T / 2;
  const RECT icon{P, center - F / 2, P + F, center + F / 2};
  // Filtered as it is scaled: a large favicon keeps its shapes at 16 DIP.
  if (favicon_.empty() ||
      !DrawPixelsScaled(dc, &icon, favicon_.data(), faviconWidth_, faviconHeight_)) {
    DrawGlyph(dc, &icon, L"\uE774", Scale(16), c.textSecondary);
  }

  // Scheme and user information dropped; the host and port in the text
  // colour (its start gives way, never its end), the path after it in grey.
  // An address whose scheme has no host is split at its first "/" as it
  // stands, so a "://" inside its text names no host.
  std::wstring host;
  std::wstring path;
  const std::optional<std::wstring> authority = HostAndPortOfUrl(address_);
  if (authority && address_.find(L"://") != std::wstring::npos) {
    host = *authority;
    path = UrlAfterAuthority(address_);
  } else {
    const size_t slash = address_.find(L'/');
    // Without a slash, substr takes the whole text: "about:blank" is drawn entirely in the text
    // colour, with no path.
    host = address_.substr(0, slash);
    if (slash != std::wstring::npos) path = address_.substr(slash);
  }
  if (path == L"/") path.clear();
  RECT text = AddressRect();
  HGDIOBJ old = SelectObject(dc, fonts().GetUiFont(12, FW_NORMAL));
  SetBkMode(dc, TRANSPARENT);
  const UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
  RECT hostRect = text;
  // The host takes the width it needs, up to all of it. With 36 to 496 free and a host 100 wide,
  // the path starts at 136; a host that fills the space leaves no path.
  hostRect.right = std::min<LONG>(text.right, text.left + SingleLineTextWidth(dc, host));
  SetTextColor(dc, c.text);
  if (!host.empty()) DrawHostText(dc, host, &hostRect, DT_VCENTER);
  if (!path.empty() && hostRect.right < text.right) {
    RECT pathRect{hostRect.right, text.top, text.right, text.bottom};
    SetTextColor(dc, c.textSecondary);
    IxoDrawText(dc, path.c_str(), static_cast<int>(path.size()), &pathRect, format);
  }
  SelectObject(dc, old);

  for (int button : {kClose, kExpand, kSplit}) {
    const RECT r = ButtonRect(button);
    if (button == hoveredButton_) FillRoundRect(dc, &r, Scale(4), c.hover);
    if (button == kExpand) DrawGlyph(dc, &r, L"\uE8A7", Scale(16), c.text);
    if (button == kClose) DrawGlyph(dc, &r, L"\uE711", Scale(16), c.text);
    if (button == kSplit) {
      const RECT box{r.left + Scale(8), r.top + Scale(9), r.right - Scale(8),
                     r.bottom - Scale(9)};
      HPEN pen = CreatePen(PS_SOLID, std::max(Scale(1), 1), c.text);
      HGDIOBJ oldPen = SelectObject(dc, pen);
      // The hollow brush keeps Rectangle from filling over the hover colour.
      HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
      Rectangle(dc, box.left, box.top, box.right, box.bottom);
      const int mid = (box.left + box.right) / 2;
      MoveToEx(dc, mid, box.top, nullptr);
      LineTo(dc, mid, box.bottom);
      SelectObject(dc, oldBrush);
      // The pen must be out of the DC before it is deleted, since GDI does not delete a selected
      // pen.
      SelectObject(dc, oldPen);
      DeleteObject(pen);
    }
  }
  // Drawn last, so the edge lies over the toolbar and the panel fill.
  StrokeRoundRect(dc, &client, Scale(8), SurfaceEdgeColour(c), 1);
}

}  // namespace ixo_client
