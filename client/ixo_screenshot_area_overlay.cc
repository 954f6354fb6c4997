/*
 * Lets the user drag out a rectangle over a page, scrolling it when the pointer nears an edge or
 * the wheel turns, and hands the result to a host in page coordinates. One overlay is current at a
 * time, held in a static slot that the free functions at the end consult. The drag's start is kept
 * in page coordinates and the pointer in window coordinates, so the selection stretches as the
 * page moves beneath. Scrolling is a round trip: after asking the host for a step, the overlay
 * asks for no other until AreaOverlayOnScrolled brings the new position.
 */
#include "ixo_screenshot_area_overlay.h"

#include <d2d1.h>
#include <dwrite.h>
#include <imm.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "ixo_engine_window_cache.h"
#include "ixo_framework.h"
#include "ixo_i18n.h"
#include "ixo_layer_window.h"
#include "ixo_layered.h"
#include "ixo_logging.h"
#include "ixo_screenshot_editor.h"
#include "ixo_shapes.h"
#include "ixo_shell_window.h"

namespace ixo_client {
namespace {

constexpr wchar_t kOverlayClass[] = L"IxoScreenshotArea";
constexpr UINT kMsgFocusCheck = WM_APP + 0x3D;
constexpr UINT kAutoScrollMs = 30;
// Edge scrolling pauses this long after a wheel turn, so the two do not pull the page in opposite
// directions.
constexpr uint64_t kWheelHoldMs = 220;
// Page units for one full wheel notch (a delta of 120).
constexpr double kWheelStep = 3 * 40;
// Page units per timer tick. At one tick every 30 ms that is at most about 933 units a second,
// less when the host is slow, because ticks during a pending scroll are skipped.
constexpr double kEdgeMaxSpeed = 28.0;
// Where the page cannot show through a child layer, the overlay paints the
// page's last frame under its dimming; refreshed this long after a scroll.
constexpr UINT kBackdropRefreshMs = 120;

const std::wstring& LabelFamily() {
  static const std::wstring family = DirectWriteFamilyFor(L"Segoe UI");
  return family;
}

// Clamps p to the span o..o+s, then scales it to page units and adds the scroll offset c. With o =
// 100, s = 800, v = 400 and c = 50, p = 300 gives 50 + 200 * 400 / 800 = 150; p = 20 counts as 100
// and gives 50. The caller must rule out s = 0.
double AxisToPage(double p, double o, double s, double v, double c) {
  return c + (std::min(std::max(p, o), o + s) - o) * v / s;
}

class IxoScreenshotArea;
// Returns a reference so that callers can empty the slot and take the overlay in one
// std::exchange.
IxoScreenshotArea*& CurrentOverlay() {
  static IxoScreenshotArea* current = nullptr;
  return current;
}

// Once its window is created, the object is freed by Destroy. Cancel and Finish can both end that
// way, and ScrollBy and OnScrolled can reach Finish, so no member may be touched after calling any
// of them.
class IxoScreenshotArea final : public IxoLayerWindow {
 public:
  IxoScreenshotArea(IxoShellWindow* window, const IxoScreenshotViewport& viewport,
                    AreaSelectionHost* host)
      : window_(window), host_(host), viewport_(viewport), autoScrollTimer_(this),
        backdropTimer_(this) {}

  IxoShellWindow* window() const { return window_; }
  AreaSelectionHost* selection_host() const { return host_; }
  const IxoScreenshotViewport& viewport() const { return viewport_; }
  bool selecting() const { return selecting_; }

  bool Open(const RECT& pane) {
    WindowClassSpec spec;
    spec.className = kOverlayClass;
    spec.cursor = IDC_CROSS;
    IxoLayerOptions options;
    options.layered = ChildPerPixelAlphaShows();
    options.perPixelAlpha = false;
    options.clickThrough = false;
    options.managedZOrder = true;
    if (!Create(spec, window_->window_handle(), pane, options)) return false;
    // Set only once the window exists. Until then DestroyOverlay frees the object with a plain
    // delete.
    deleteOnDestroy = true;
    // Detaches the input method, so that keys such as Escape arrive as plain key messages and do
    // not feed a composition.
    ImmAssociateContextEx(Hwnd(), nullptr, 0);
    // Taken before Show, so the first paint already has the page's frame to draw.
    TakeBackdrop();
    Show();
    SetFocus(Hwnd());
    Repaint();
    return true;
  }

  RectD SelectionInPage() const {
    if (!selecting_) return RectD{};
    return NormalizeRect(anchor_, OverlayToPage(viewport_, pointer_));
  }
  // Worked back from the page rectangle, so it follows scrolling. It is not clamped: an anchor
  // that has scrolled out of view lies outside the window, and the selection still counts at its
  // full size.
  RectD SelectionInWindow() const {
    const RectD page = SelectionInPage();
    return NormalizeRect(PageToOverlay(viewport_, {page.left, page.top}),
                         PageToOverlay(viewport_, {page.right, page.bottom}));
  }

  // Completes the round trip begun in ScrollBy. Only the scroll offset and page size are taken
  // over; the view's place and scale stay as they were when the overlay opened.
  void OnScrolled(const IxoScreenshotViewport& fresh) {
    viewport_.scrollX = fresh.scrollX;
    viewport_.scrollY = fresh.scrollY;
    viewport_.pageWidth = fresh.pageWidth;
    viewport_.pageHeight = fresh.pageHeight;
    scrollInFlight_ = false;
    // Starting again on each scroll puts the refresh off until the page has had time to produce a
    // new frame.
    if (!options().layered) backdropTimer_.Start(kBackdropRefreshMs, false);
    Repaint();
    if (pendingDx_ != 0 || pendingDy_ != 0) {
      // Adds nothing, but sends on what piled up while the last scroll was under way. If that
      // comes to no movement and the button is already up, ScrollBy finishes the selection itself.
      ScrollBy(0, 0);
    } else if (released_) {
      Finish();
    }
  }

  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override {
    switch (message) {
      case WM_LBUTTONDOWN:
        *handled = true;
        SetFocus(Hwnd());
        mouseCapture_ = MouseCapture(this);
        pointer_ = PointerOf(lParam);
        // Fixed in page coordinates at the press, so later scrolling does not shift the starting
        // corner.
        anchor_ = OverlayToPage(viewport_, pointer_);
        selecting_ = true;
        released_ = false;
        autoScrollTimer_.Start(kAutoScrollMs, false);
        Repaint();
        return 0;
      case WM_MOUSEMOVE:
        if (!selecting_) break;
        *handled = true;
        pointer_ = PointerOf(lParam);
        Repaint();
        return 0;
      case WM_LBUTTONUP:
        if (!selecting_) break;
        *handled = true;
        pointer_ = PointerOf(lParam);
        autoScrollTimer_.Stop();
        released_ = true;
        // While a scroll is pending the viewport is out of date and would give the wrong page
        // corner, so OnScrolled or ScrollBy finishes later.
        if (!scrollInFlight_ && pendingDx_ == 0 && pendingDy_ == 0) Finish();
        return 0;
      case WM_RBUTTONDOWN:
        *handled = true;
        Cancel();
        return 0;
      case WM_MOUSEWHEEL:
      case WM_MOUSEHWHEEL: {
        *handled = true;
        // The wheel is swallowed even when no drag is under way, so the page cannot move unless a
        // selection is being made.
        if (!selecting_ || released_) return 0;
        autoScrollHoldUntil_ = GetTickCount64() + kWheelHoldMs;
        // The cast to short restores the sign: a notch towards the user is -120, which HIWORD
        // alone would give as 65416. That notch makes d = -120 and scrolls down by 120 page units.
        const double d = static_cast<short>(HIWORD(wParam)) / 120.0 * kWheelStep;
        if (message == WM_MOUSEHWHEEL) {
          ScrollBy(d, 0);
        } else if (GET_KEYSTATE_WPARAM(wParam) & MK_SHIFT) {
          ScrollBy(-d, 0);
        } else {
          ScrollBy(0, -d);
        }
        return 0;
      }
      case WM_KILLFOCUS:
        if (reinterpret_cast<HWND>(wParam) == Hwnd()) break;
        *handled = true;
        // Focus is still changing hands here, so the decision is posted. Focus that has come back
        // by the time the message is handled keeps the overlay open, and the object is not deleted
        // inside the focus change.
        PostMessageW(Hwnd(), kMsgFocusCheck, 0, 0);
        return 0;
      case kMsgFocusCheck:
        *handled = true;
        if (GetFocus() != Hwnd()) Cancel();
        return 0;
      default:
        break;
    }
    return IxoLayerWindow::OnMessage(message, wParam, lParam, handled);
  }

  bool OnKeyDown(UINT virtualKey) override {
    if (virtualKey == VK_ESCAPE) Cancel();
    // Escape may have deleted the object by now, so only a constant may be returned.
    return true;
  }

  void OnTimerFired(UINT_PTR id) override {
    if (id == backdropTimer_.id()) {
      // One refresh is enough for each scroll, so the timer is stopped by hand when it fires.
      backdropTimer_.Stop();
      TakeBackdrop();
      Repaint();
      return;
    }
    // Skipping ticks while a scroll is pending keeps edge steps from piling up and running on
    // after the pointer has left the edge.
    if (id != autoScrollTimer_.id() || !selecting_ || scrollInFlight_ ||
        GetTickCount64() < autoScrollHoldUntil_) {
      return;
    }
    const PointD v = EdgeScrollVelocity(viewport_, pointer_, Scale(32), kEdgeMaxSpeed);
    if (v.x != 0 || v.y != 0) ScrollBy(v.x, v.y);
  }

  void OnCaptureLost() override {
    // Losing the capture does not cancel by itself; the posted check cancels only if the focus has
    // gone too.
    if (selecting_ && !released_ && Hwnd()) PostMessageW(Hwnd(), kMsgFocusCheck, 0, 0);
  }

  void OnDestroy() override {
    if (CurrentOverlay() == this) CurrentOverlay() = nullptr;
    IxoLayerWindow::OnDestroy();
  }

  void OnLayeredPaint() override {
    DibCanvas canvas;
    if (!Render(&canvas)) return;
    (void)canvas.PushToLayeredWindow(Hwnd(), nullptr, 255);
    ReleaseDibCanvas(&canvas);
  }

  // The page's frame with the overlay's picture blended over it.
  void Paint(HDC dc, const RECT&) override {
    RECT client{};
    GetClientRect(Hwnd(), &client);
    // The base for the dimming when no frame could be taken.
    FillSolidRect(dc, &client, RGB(255, 255, 255));
    if (!backdrop_.empty()) {
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      info.bmiHeader.biWidth = backdropWidth_;
      // A negative height marks the rows as running top to bottom.
      info.bmiHeader.biHeight = -backdropHeight_;
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = BI_RGB;
      SetStretchBltMode(dc, HALFTONE);
      StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, backdropWidth_, backdropHeight_,
                    backdrop_.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    }
    DibCanvas canvas;
    if (!Render(&canvas)) return;
    // The canvas is premultiplied, as AC_SRC_ALPHA requires, so its dimming and its nearly clear
    // selection blend correctly over the frame.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, 0, 0, canvas.width, canvas.height, canvas.dc, 0, 0, canvas.width,
               canvas.height, blend);
    ReleaseDibCanvas(&canvas);
  }

  void Cancel() {
    // Copied first, because Destroy frees the object that holds it. The slot is emptied before the
    // host is called, so the host may open a new overlay from AreaCancelled.
    AreaSelectionHost* host = host_;
    if (CurrentOverlay() == this) CurrentOverlay() = nullptr;
    Destroy();  // deletes this
    if (host) host->AreaCancelled();
  }

 private:
  static PointD PointerOf(LPARAM lParam) {
    return PointD{static_cast<double>(GET_X_LPARAM(lParam)),
                  static_cast<double>(GET_Y_LPARAM(lParam))};
  }

  void Repaint() {
    if (!Hwnd()) return;
    if (options().layered) {
      OnLayeredPaint();
    } else {
      Invalidate();
    }
  }

  // Copies the active tab's pixels for the non-layered mode. When no frame is available the
  // previous copy stays in use.
  void TakeBackdrop() {
    if (options().layered) return;
    ixo_framework::IxoFramework* framework = window_->Framework();
    const ixo_framework::WindowId browser = window_->ActiveBrowserId();
    EngineWindowCache* cache = window_->params().cache;
    const ixo_framework::WindowSnapshot* snapshot = cache ? cache->Find(browser) : nullptr;
    ixo_framework::TabId tab = 0;
    if (snapshot) {
      for (const auto& t : snapshot->tabs)
        if (t.active) tab = t.tab_id;
    }
    if (!framework || tab <= 0) return;
    int32_t w = 0, h = 0;
    const uint32_t* pixels = framework->GetTabImagePixels(browser, tab, &w, &h);
    if (!pixels || w <= 0 || h <= 0) return;
    backdrop_.assign(pixels, pixels + static_cast<size_t>(w) * h);
    backdropWidth_ = w;
    backdropHeight_ = h;
  }

  // Adds to the waiting distance and, if no scroll is pending, sends it as one step cut to the
  // page's range. With scrollY = 950, a view of 800 and a page of 1800, the limit is 1000, so 120
  // becomes a step of 50 and the other 70 is dropped.
  void ScrollBy(double dx, double dy) {
    pendingDx_ += dx;
    pendingDy_ += dy;
    if (scrollInFlight_ || (pendingDx_ == 0 && pendingDy_ == 0)) return;
    const double maxX = std::max(viewport_.pageWidth - viewport_.viewWidth, 0.0);
    const double maxY = std::max(viewport_.pageHeight - viewport_.viewHeight, 0.0);
    const double stepX =
        std::min(std::max(viewport_.scrollX + pendingDx_, 0.0), maxX) - viewport_.scrollX;
    const double stepY =
        std::min(std::max(viewport_.scrollY + pendingDy_, 0.0), maxY) - viewport_.scrollY;
    pendingDx_ = pendingDy_ = 0;
    // At the page's end no scroll is requested, since waiting for one that moves nothing could
    // leave a released selection unfinished.
    if (std::fabs(stepX) < 0.5 && std::fabs(stepY) < 0.5) {
      if (released_) Finish();
      return;
    }
    // Set before the call, so that an answer arriving from inside AreaScroll can clear it. Such an
    // answer may also finish the selection, so nothing follows the call.
    scrollInFlight_ = true;
    host_->AreaScroll(stepX, stepY);
  }

  // Reports the selection, or treats one under two scaled pixels in either direction as a stray
  // click and leaves the overlay open for another drag.
  void Finish() {
    const RectD r = SelectionInWindow();
    if (r.right - r.left < Scale(2) || r.bottom - r.top < Scale(2)) {
      selecting_ = released_ = false;
      mouseCapture_.Release();
      Repaint();
      return;
    }
    // Area and host are copied out before Destroy frees the object.
    const RectD area = SelectionInPage();
    if (CurrentOverlay() != this) return;
    CurrentOverlay() = nullptr;
    AreaSelectionHost* host = host_;
    Destroy();  // deletes this
    host->AreaChosen(area);
  }

  // Draws the dimming, selection and labels into a new canvas. On true the caller must release the
  // canvas; on false it has already been released or was never made.
  bool Render(DibCanvas* canvas) {
    RECT client{};
    GetClientRect(Hwnd(), &client);
    if (client.right < 1 || client.bottom < 1) return false;
    CreateDibCanvas(canvas, client.right, client.bottom);
    if (!canvas->pixels) return false;
    ID2D1DCRenderTarget* target = EnsurePremultipliedTarget();
    ID2D1SolidColorBrush* brush = GetDrawingState().premultipliedBrush;
    if (!target || !brush || FAILED(target->BindDC(canvas->dc, &client))) {
      ReleaseDibCanvas(canvas);
      return false;
    }
    target->BeginDraw();
    target->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
    target->Clear(D2D1::ColorF(0, 0, 0, 92.0f / 255.0f));
    const RectD r = SelectionInWindow();
    if (selecting_ && r.left < r.right && r.top < r.bottom) {
      const D2D1_RECT_F box = D2D1::RectF(static_cast<float>(r.left), static_cast<float>(r.top),
                                          static_cast<float>(r.right), static_cast<float>(r.bottom));
      target->PushAxisAlignedClip(box, D2D1_ANTIALIAS_MODE_ALIASED);
      // An alpha of 1 rather than 0: in a layered window a fully transparent pixel lets mouse
      // input through to the window below. The clip confines this Clear to the selection.
      target->Clear(D2D1::ColorF(0, 0, 0, 1.0f / 255.0f));
      target->PopAxisAlignedClip();
      // A dark line just outside the white border keeps the selection visible on a white page.
      brush->SetColor(D2D1::ColorF(0, 0, 0, 0.45f));
      target->DrawRectangle(D2D1::RectF(box.left - 1, box.top - 1, box.right + 1, box.bottom + 1),
                            brush, 1.0f);
      brush->SetColor(D2D1::ColorF(1, 1, 1, 1));
      target->DrawRectangle(box, brush, static_cast<float>(Scale(1)));
      const RectD page = SelectionInPage();
      // Measured in page units, not window pixels: a selection of 149.6 by 80.2 reads 150 × 80.
      const std::wstring size = std::to_wstring(std::lround(page.right - page.left)) +
                                L" \x00D7 " + std::to_wstring(std::lround(page.bottom - page.top));
      DrawPillLabel(target, brush, size, static_cast<float>(r.left),
                    static_cast<float>(r.bottom + Scale(6)), client.right, client.bottom);
    }
    DrawPillLabel(target, brush, I18nString("browser.screenshot.areaHint"), -1,
                  static_cast<float>(Scale(14)), client.right, client.bottom);
    const bool drawn = SUCCEEDED(target->EndDraw());
    // Makes GDI complete its batched work before the bitmap's pixels are used.
    GdiFlush();
    if (!drawn) ReleaseDibCanvas(canvas);
    return drawn;
  }

  // Draws text on a rounded background that is kept inside the window. A negative x asks for
  // horizontal centring.
  void DrawPillLabel(ID2D1RenderTarget* target, ID2D1SolidColorBrush* brush,
                     const std::wstring& text, float x, float y, int clientWidth,
                     int clientHeight) {
    IDWriteFactory* dwrite = GetDrawingState().dwriteFactory;
    if (!dwrite || text.empty()) return;
    IDWriteTextFormat* format = nullptr;
    if (FAILED(dwrite->CreateTextFormat(LabelFamily().c_str(), nullptr, DWRITE_FONT_WEIGHT_SEMI_BOLD,
                                        DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                        static_cast<float>(Scale(12)), L"", &format))) {
      return;
    }
    IDWriteTextLayout* layout = nullptr;
    if (SUCCEEDED(dwrite->CreateTextLayout(text.c_str(), static_cast<UINT32>(text.size()), format,
                                           static_cast<float>(clientWidth), 100.0f, &layout))) {
      DWRITE_TEXT_METRICS metrics{};
      layout->GetMetrics(&metrics);
      const float pillW = metrics.width + 2.0f * Scale(10);
      const float pillH = metrics.height + 2.0f * Scale(5);
      if (x < 0) x = (clientWidth - pillW) / 2;
      x = std::min(std::max(x, 0.0f), std::max(clientWidth - pillW, 0.0f));
      // A label that would run off the bottom moves up into view. At scale 1 with a height of 800,
      // y = 790 and a pill of 26, it lands at 800 - 26 - 6 = 768.
      if (y + pillH > clientHeight) y = std::max(clientHeight - pillH - Scale(6), 0.0f);
      brush->SetColor(D2D1::ColorF(0.10f, 0.10f, 0.12f, 0.82f));
      target->FillRoundedRectangle(
          D2D1::RoundedRect(D2D1::RectF(x, y, x + pillW, y + pillH), pillH / 2, pillH / 2), brush);
      brush->SetColor(D2D1::ColorF(1, 1, 1, 1));
      // Subtracting metrics.left cancels the layout's own offset, so the padding is equal on both
      // sides.
      target->DrawTextLayout(D2D1::Point2F(x + Scale(10) - metrics.left, y + Scale(5)), layout,
                             brush);
      layout->Release();
    }
    format->Release();
  }

  IxoShellWindow* window_;   // Not owned.
  AreaSelectionHost* host_;  // Not owned; the capture.
  IxoScreenshotViewport viewport_;
  WindowTimer autoScrollTimer_;
  WindowTimer backdropTimer_;
  MouseCapture mouseCapture_;
  bool selecting_ = false;
  bool released_ = false;
  bool scrollInFlight_ = false;
  // Distance in page units asked for but not yet sent to the host.
  double pendingDx_ = 0, pendingDy_ = 0;
  uint64_t autoScrollHoldUntil_ = 0;
  PointD anchor_;
  PointD pointer_;
  std::vector<uint32_t> backdrop_;
  int backdropWidth_ = 0, backdropHeight_ = 0;
};

// An overlay with a window frees itself through Destroy; one whose window was never made has to be
// deleted here. The host is not told in either case.
void DestroyOverlay(IxoScreenshotArea* overlay) {
  if (!overlay) return;
  if (overlay->Hwnd()) {
    overlay->Destroy();
  } else {
    delete overlay;
  }
}

}  // namespace

// Finds a family name DirectWrite knows for a GDI face name. If the system collection lacks the
// name, GDI is asked which font it really selects, and that font's family is used. Results are
// cached without a lock, so calls must come from one thread.
std::wstring DirectWriteFamilyFor(const wchar_t* face) {
  static std::map<std::wstring, std::wstring> resolved;
  const std::wstring wanted = face ? face : L"";
  if (auto it = resolved.find(wanted); it != resolved.end()) return it->second;
  std::wstring name = wanted;
  IDWriteFontCollection* fonts = nullptr;
  UINT32 index = 0;
  BOOL exists = FALSE;
  IDWriteFactory* dwrite = GetDrawingState().dwriteFactory;
  if (dwrite && SUCCEEDED(dwrite->GetSystemFontCollection(&fonts, FALSE)) && fonts) {
    fonts->FindFamilyName(name.c_str(), &index, &exists);
    fonts->Release();
  }
  if (!exists) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                             0, 0, name.c_str());
    if (dc && font) {
      HGDIOBJ old = SelectObject(dc, font);
      // The first call only asks for the size, since the name strings follow the structure. It
      // returns 0 for a font that is not an outline font, and the name then stays as given.
      if (UINT size = GetOutlineTextMetricsW(dc, 0, nullptr)) {
        std::vector<char> buffer(size);
        auto* metrics = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
        if (GetOutlineTextMetricsW(dc, size, metrics)) {
          // otmpFamilyName holds a byte offset from the start of the structure, despite its
          // pointer type.
          name = reinterpret_cast<const wchar_t*>(
              buffer.data() + reinterpret_cast<uintptr_t>(metrics->otmpFamilyName));
        }
      }
      // The font must be out of the device context before it can be deleted.
      SelectObject(dc, old);
    }
    if (font) DeleteObject(font);
    if (dc) DeleteDC(dc);
  }
  resolved[wanted] = name;
  return name;
}

// Points outside the view are clamped to its edge, so a drag beyond it selects no further than
// what is visible. An empty view gives the scroll position.
PointD OverlayToPage(const IxoScreenshotViewport& v, PointD p) {
  if (v.width <= 0 || v.height <= 0) return PointD{v.scrollX, v.scrollY};
  return PointD{AxisToPage(p.x, v.left, v.width, v.viewWidth, v.scrollX),
                AxisToPage(p.y, v.top, v.height, v.viewHeight, v.scrollY)};
}

// The inverse of OverlayToPage, but without clamping. With left = 100, width = 800, viewWidth =
// 400 and scrollX = 50, page x = 150 gives 100 / 0.5 + 100 = 300.
PointD PageToOverlay(const IxoScreenshotViewport& v, PointD q) {
  if (v.width <= 0 || v.height <= 0 || v.viewWidth <= 0 || v.viewHeight <= 0)
    return PointD{v.left, v.top};
  return PointD{(q.x - v.scrollX) / (v.viewWidth / v.width) + v.left,
                (q.y - v.scrollY) / (v.viewHeight / v.height) + v.top};
}

// Speed grows evenly from 0 at the margin to maxSpeed at the edge and stays there beyond it. With
// a margin of 32 and a maximum of 28, a pointer 8 pixels inside the left edge gives -(1 - 0.25) *
// 28 = -21. In a view narrower than two margins the left or top edge wins.
PointD EdgeScrollVelocity(const IxoScreenshotViewport& v, PointD p, double margin,
                          double maxSpeed) {
  if (!(v.width > 0 && v.height > 0 && v.viewWidth > 0 && v.viewHeight > 0 && margin > 0))
    return PointD{};
  auto axis = [&](double at, double o, double s) {
    const double dn = at - o, df = o + s - at;
    if (dn < margin) return -(1 - std::max(dn / margin, 0.0)) * maxSpeed;
    if (df < margin) return (1 - std::max(df / margin, 0.0)) * maxSpeed;
    return 0.0;
  };
  return PointD{axis(p.x, v.left, v.width), axis(p.y, v.top, v.height)};
}

bool OpenAreaOverlay(IxoShellWindow* window, const RECT& pane,
                     const IxoScreenshotViewport& viewport, AreaSelectionHost* host) {
  // Comes before the argument check, so even a call that fails closes the overlay already open.
  DestroyOverlay(std::exchange(CurrentOverlay(), nullptr));
  if (!window || !host) return false;
  auto* overlay = new IxoScreenshotArea(window, viewport, host);
  if (!overlay->Open(pane) || !overlay->Hwnd()) {
    DestroyOverlay(overlay);
    return false;
  }
  CurrentOverlay() = overlay;
  return true;
}

// The slot is emptied first, and the host gets neither AreaChosen nor AreaCancelled.
void CloseAreaOverlay() { DestroyOverlay(std::exchange(CurrentOverlay(), nullptr)); }

void CloseAreaOverlayForWindow(IxoShellWindow* window) {
  if (CurrentOverlay() && CurrentOverlay()->window() == window) CloseAreaOverlay();
}

void AreaOverlayOnScrolled(const IxoScreenshotViewport& viewport) {
  if (IxoScreenshotArea* overlay = CurrentOverlay()) overlay->OnScrolled(viewport);
}

bool AreaOverlayHasFocus() {
  IxoScreenshotArea* overlay = CurrentOverlay();
  return overlay && overlay->Hwnd() && GetFocus() == overlay->Hwnd();
}

bool ScreenshotWindowHasFocus() { return AreaOverlayHasFocus() || IsScreenshotEditorFocused(); }

void RestackAreaOverlay(IxoShellWindow* window) {
  IxoScreenshotArea* overlay = CurrentOverlay();
  if (overlay && overlay->window() == window && overlay->Hwnd()) overlay->BringToFront();
}

bool IsAreaOverlayOpen(IxoShellWindow* window) {
  IxoScreenshotArea* overlay = CurrentOverlay();
  return overlay && overlay->window() == window && overlay->Hwnd();
}

bool FocusAreaOverlay(IxoShellWindow* window) {
  if (!IsAreaOverlayOpen(window)) return false;
  SetFocus(CurrentOverlay()->Hwnd());
  return true;
}

// When closed, only "open" is set. Before a drag the rectangle is all zeros. "cssPerPx" is the
// page units per window pixel, for example 400 / 800 = 0.5.
base::DictValue AreaOverlayStateJson() {
  base::DictValue state;
  IxoScreenshotArea* overlay = CurrentOverlay();
  state.Set("open", overlay != nullptr);
  if (!overlay) return state;
  const RectD r = overlay->SelectionInPage();
  base::DictValue rect;
  rect.Set("x", r.left);
  rect.Set("y", r.top);
  rect.Set("width", r.right - r.left);
  rect.Set("height", r.bottom - r.top);
  const IxoScreenshotViewport& v = overlay->viewport();
  state.Set("selecting", overlay->selecting());
  state.Set("rect", std::move(rect));
  state.Set("scrollX", v.scrollX);
  state.Set("scrollY", v.scrollY);
  state.Set("cssPerPx", v.width > 0 ? v.viewWidth / v.width : 0.0);
  return state;
}

HWND AreaOverlayWindowForTesting() {
  return CurrentOverlay() ? CurrentOverlay()->Hwnd() : nullptr;
}

}  // namespace ixo_client
