/*
 * Keeps at most one agent overlay for the process and builds it from four child windows of the
 * shell's host: fog, ring, sprite and pill, from bottom to top. ShowAgentOverlay creates or reuses
 * the overlay, then Update stores the new state and calls Layout, which places, stacks and redraws
 * the layers. Mouse and timer messages on the pill come back to the Overlay, which changes the
 * collapsed state itself and passes button clicks to the shell's pill host. That host may close
 * the overlay during the call, so the click path must not touch the object afterwards.
 */
#include "ixo_agent_overlay.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "ixo_agent_overlay_layers.h"
#include "ixo_agent_overlay_raise.h"
#include "ixo_animator.h"
#include "ixo_frame_style.h"
#include "ixo_glyphs.h"
#include "ixo_layered.h"
#include "ixo_shapes.h"
#include "ixo_shell_services.h"
#include "ixo_shell_window.h"
#include "ixo_text_draw.h"

namespace ixo_client {
namespace {

constexpr wchar_t kAgentGlyph[] = L"\xE99A";

// Returns a reference so that callers can empty or fill the slot in place; null means no overlay
// is up.
Overlay*& CurrentOverlaySlot() {
  static Overlay* overlay = nullptr;
  return overlay;
}

// The negative height asks for a character height rather than a cell height: 13 at 144 dpi becomes
// -20. The caller owns the font and must delete it.
HFONT OverlayFont(int px, int weight, int dpi) {
  return CreateFontW(-MulDiv(px, dpi, 96), 0, 0, 0, weight, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                     DEFAULT_PITCH, L"Segoe UI");
}

void CenteredText(HDC dc, const std::wstring& text, RECT rect, HFONT font, COLORREF colour,
                  UINT extra) {
  DrawTextInFont(dc, text, rect, font, colour,
                 DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS | extra);
}

// Clears the caller's pointer before anything is torn down, so code reached during the destruction
// finds null and not a dying layer. A layer that never got a window receives no WM_NCDESTROY, so
// it is deleted directly.
template <typename T>
void DestroyLayer(T*& layer) {
  T* gone = std::exchange(layer, nullptr);
  if (!gone) return;
  if (gone->Hwnd()) {
    gone->Destroy();  // deletes the object after WM_NCDESTROY
  } else {
    delete gone;
  }
}

// The window starts empty; Layout gives it its real bounds. After success the window owns the
// object, so it must go through DestroyLayer and not a plain delete.
template <typename T>
bool CreateLayer(T* layer, const wchar_t* class_name, const wchar_t* cursor, HWND host,
                 const IxoLayerOptions& options) {
  WindowClassSpec spec;
  spec.className = class_name;
  spec.cursor = cursor;
  layer->deleteOnDestroy = true;
  return layer->Create(spec, host, RECT{0, 0, 0, 0}, options);
}

}  // namespace

// Matches the exact status text, so a change of wording elsewhere must be made here too.
// "Running", an empty status and unknown words all give the last colour, green.
COLORREF AgentStatusColour(const std::wstring& status) {
  if (status == L"Error") return RGB(0xE0, 0x46, 0x3A);
  if (status == L"Waiting for you") return RGB(0xF0, 0xA0, 0x20);
  if (status == L"Idle" || status == L"You have control") return RGB(0x8E, 0x8E, 0x93);
  return RGB(0x1E, 0x9E, 0x4A);
}

// The pill rectangle is in the coordinates of `content`, but the chevron and buttons are relative
// to the pill itself, as its paint and click code expect. For content 1000 x 800 at 96 dpi, the
// expanded pill is 440 x 44 at left 536, top 740, and the chevron spans 408 to 430 inside it.
AgentPillLayout ComputeAgentPillLayout(const RECT& content, int dpi, bool collapsed,
                                       bool agent_in_control, int title_width) {
  const auto s = [dpi](int v) { return MulDiv(v, dpi, 96); };
  const int content_width = content.right - content.left;
  int width = 0;
  int height = 0;
  if (collapsed) {
    height = s(36);
    // A negative width means the title could not be measured, and 80 stands in. The sum must match
    // the gaps PaintPill uses when collapsed: 10 + 16 + 6 + 7 + 6 + 12 = 57, so an 80-pixel title
    // gives a pill 137 wide at 96 dpi.
    const int title = title_width >= 0 ? title_width : s(80);
    width = std::min(content_width - s(32), s(6 + 7 + 10 + 16 + 6 + 12) + title);
  } else {
    height = s(44);
    width = std::min(content_width - s(32), s(440));
  }
  // Content narrower than the margins would give a negative width: 20 - 32 = -12 becomes 0.
  width = std::max(width, 0);
  AgentPillLayout l;
  l.pill.right = content.right - s(24);
  l.pill.left = l.pill.right - width;
  l.pill.bottom = content.bottom - s(16);
  l.pill.top = l.pill.bottom - height;
  l.chevron = RECT{width - s(32), height / 2 - s(14), width - s(10), height / 2 + s(14)};
  if (collapsed) return l;
  // Buttons are laid out leftwards from this edge. In the 440-pixel pill it is 402: "Take control"
  // spans 298 to 402, or "Finish" spans 330 to 402 with "Hand back" from 230 to 322.
  const int b = width - s(32) - s(6);
  if (agent_in_control) {
    l.main = RECT{b - s(104), l.chevron.top, b, l.chevron.bottom};
  } else {
    l.finish = RECT{b - s(72), l.chevron.top, b, l.chevron.bottom};
    l.main = RECT{b - s(72) - s(8) - s(92), l.chevron.top, b - s(72) - s(8), l.chevron.bottom};
  }
  return l;
}

std::wstring AgentPillHeadline(const std::wstring& title, const std::wstring& status) {
  if (status == L"Running") return title + L" is working";
  if (!status.empty()) return title + L" \x00B7 " + status;
  return title;
}

// Answers null when the shell is null or its presentation service does not implement the pill
// host.
IxoAgentPillHost* AgentPillHostOf(IxoShellWindow* shell) {
  if (!shell) return nullptr;
  return dynamic_cast<IxoAgentPillHost*>(shell->params().services.presentation);
}

// --- Layers -----------------------------------------------------------------------

void FogLayer::Paint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  // Painted opaque; the see-through effect comes from the window-wide alpha that Update sets.
  FillSolidRect(dc, &client, RGB(16, 18, 24));
}

// The mouse messages listed here end at the fog instead of reaching the default handling, and a
// click neither activates the window nor is delivered.
LRESULT FogLayer::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
      *handled = true;
      return 0;
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, IDC_NO));
      *handled = true;
      return TRUE;
    case WM_MOUSEACTIVATE:
      *handled = true;
      return MA_NOACTIVATEANDEAT;
    default:
      return IxoLayerWindow::OnMessage(message, wParam, lParam, handled);
  }
}

LRESULT PictureLayer::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  switch (message) {
    case WM_NCHITTEST:
      *handled = true;
      // Lets the hit test go on to the windows beneath, so the ring and the sprite never catch the
      // mouse.
      return HTTRANSPARENT;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      // Until a picture has been turned into a region, the base class handles painting.
      if (!shaped_) break;
      PaintClient(Hwnd(), message, wParam, [this](HDC dc) { PaintShaped(dc); });
      *handled = true;
      return 0;
    default:
      break;
  }
  return IxoLayerWindow::OnMessage(message, wParam, lParam, handled);
}

// Shows a premultiplied picture in one of two ways: pushed to the layered window, or cut out as a
// window region and painted opaque. Once the second way has been taken, shaped_ keeps the layer on
// it.
bool PictureLayer::Present(const DibCanvas& canvas) {
  if (!Hwnd() || !canvas.pixels) return false;
  if (!shaped_ && ChildPerPixelAlphaShows()) {
    return canvas.PushToLayeredWindow(Hwnd(), nullptr, 255);
  }
  // A child cannot show per-pixel alpha in place here: its covered pixels
  // become its region and paint opaque.
  GdiFlush();
  // GDI may batch drawing calls, so the flush above must come before the pixels are read directly.
  std::vector<uint32_t> picture(canvas.pixels, canvas.pixels + canvas.ByteSize() / 4);
  // An identical picture needs neither a new region nor a repaint.
  if (shaped_ && canvas.width == shaped_width_ && canvas.height == shaped_height_ &&
      picture == picture_) {
    return true;
  }
  // The picture is stored before the window is shaped, because both the coverage callback and
  // PaintShaped read it from the members.
  shaped_ = true;
  shaped_width_ = canvas.width;
  shaped_height_ = canvas.height;
  picture_ = std::move(picture);
  const int w = shaped_width_;
  const std::vector<uint32_t>& pixels = picture_;
  return ShapeChildWindow(Hwnd(), shaped_width_, shaped_height_, [&pixels, w](double x, double y) {
    // Sample positions are cut down to whole pixels, and the top byte is the alpha: 0x80 gives 128
    // / 255, about 0.5. An index past the end counts as uncovered.
    const size_t i = static_cast<size_t>(static_cast<int>(y)) * w + static_cast<int>(x);
    return i < pixels.size() ? (pixels[i] >> 24) / 255.0 : 0.0;
  });
}

void PictureLayer::PaintShaped(HDC dc) {
  if (shaped_width_ <= 0 || shaped_height_ <= 0) return;
  PaintPictureOpaque(dc, picture_, shaped_width_, shaped_height_);
}

void RingLayer::OnLayeredPaint() {
  RECT client{};
  if (!Hwnd() || !GetClientRect(Hwnd(), &client) || client.right <= 0 || client.bottom <= 0) {
    return;
  }
  DibCanvas canvas;
  CreateDibCanvas(&canvas, client.right, client.bottom);
  if (!canvas.pixels) return;
  // One colour everywhere; only the coverage varies.
  const COLORREF colour = overlay_.ring_colour();
  // Only a band along the edges can be covered; the fresh canvas is clear.
  const int band = overlay_.RingBand();
  for (int y = 0; y < client.bottom; ++y) {
    const bool edge_row = y < band || y >= client.bottom - band;
    for (int x = 0; x < client.right; ++x) {
      // Jumps over the clear middle of a row: with width 1000 and band 10, only x 0 to 9 and 990
      // to 999 are computed. The second test stops a backward jump in a narrow window; at width
      // 16, x would go from 10 back to 6 forever.
      if (!edge_row && x == band && client.right - band > band) x = client.right - band;
      const double a = overlay_.RingCoverage(x + 0.5, y + 0.5, client.right, client.bottom);
      canvas.pixels[static_cast<size_t>(y) * client.right + x] = PremultipliedPixel(colour, a);
    }
  }
  (void)Present(canvas);
  ReleaseDibCanvas(&canvas);
}

void SpriteLayer::OnLayeredPaint() { overlay_.RenderSprite(); }

void PillLayer::Paint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  overlay_.PaintPill(dc, client.right, client.bottom);
}

void PillLayer::GetShapes(int width, int height, std::vector<LayerShape>* out) {
  // A corner radius of half the height makes the ends full half circles.
  if (out) out->push_back(LayerShape{RECT{0, 0, width, height}, height / 2});
}

// The region depends on the size, so it is cut again whenever the pill collapses, expands or is
// otherwise resized.
void PillLayer::OnSize(int width, int height) {
  if (options().perPixelAlpha || width <= 0 || height <= 0) return;
  // Without per-pixel alpha the capsule is the window's region.
  const LayerShape shape{RECT{0, 0, width, height}, height / 2};
  ShapeChildWindow(Hwnd(), width, height,
                   [&shape](double x, double y) { return LayerShapeCoverage(shape, x, y); });
}

LRESULT PillLayer::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  switch (message) {
    case WM_MOUSEACTIVATE:
      *handled = true;
      // Unlike the fog, the pill still receives the click; it only declines activation, so
      // pressing a button does not take activation from the current window.
      return MA_NOACTIVATE;
    case WM_MOUSEMOVE:
      // Only the first move after entering counts; otherwise each move would restart the expand
      // timer. It also means that collapsing with the chevron does not reopen the pill under a
      // resting pointer: the pointer must leave and come back first.
      if (!entered_) {
        entered_ = true;
        overlay_.OnPillEntered();
      }
      break;
    case WM_MOUSELEAVE:
      entered_ = false;
      overlay_.OnPillLeft();
      break;
    case WM_TIMER:
      if (wParam == Overlay::kExpandTimer || wParam == Overlay::kCollapseTimer) {
        // Window timers repeat, so this one is stopped to make it fire once. Stopping it before
        // the call keeps a timer that the handler might start.
        KillTimer(wParam);
        overlay_.OnPillTimer(wParam);
        *handled = true;
        return 0;
      }
      break;
    default:
      break;
  }
  return IxoLayerWindow::OnMessage(message, wParam, lParam, handled);
}

void PillLayer::OnLButtonUp(int, POINT point) {
  // The answer may close the overlay and this window: nothing after it.
  overlay_.OnPillClick(point);
}

// --- Overlay ----------------------------------------------------------------------

Overlay::Overlay(IxoShellWindow* shell, HWND host, const std::string& task_id)
    : shell_(shell), host_(host), task_id_(task_id) {
  const UINT dpi = GetDpiForWindow(host_);
  // GetDpiForWindow answers 0 for an invalid window; 96 means no scaling.
  dpi_ = dpi ? static_cast<int>(dpi) : 96;

  IxoLayerOptions fog;
  fog.exStyle = WS_EX_NOPARENTNOTIFY | WS_EX_LAYERED;
  fog_ = new FogLayer();
  // A layer that cannot be created becomes null and the overlay runs without it, which is why the
  // other methods test each layer pointer before use.
  if (!CreateLayer(fog_, L"IxoAgentFog", IDC_NO, host_, fog)) DestroyLayer(fog_);

  IxoLayerOptions ring;
  ring.exStyle = WS_EX_NOPARENTNOTIFY;
  ring.layered = true;
  ring.clickThrough = true;
  ring_ = new RingLayer(*this);
  if (!CreateLayer(ring_, L"IxoAgentRing", IDC_ARROW, host_, ring)) DestroyLayer(ring_);

  // The sprite takes the ring's options, so it is layered and click-through as well.
  IxoLayerOptions sprite = ring;
  sprite_ = new SpriteLayer(*this);
  if (!CreateLayer(sprite_, L"IxoAgentSprite", nullptr, host_, sprite)) DestroyLayer(sprite_);

  IxoLayerOptions pill;
  pill.exStyle = WS_EX_NOPARENTNOTIFY;
  // Where a child cannot show per-pixel alpha the capsule becomes its region.
  pill.perPixelAlpha = ChildPerPixelAlphaShows();
  pill_ = new PillLayer(*this);
  if (!CreateLayer(pill_, L"IxoAgentPill", IDC_ARROW, host_, pill)) DestroyLayer(pill_);

  title_font_ = OverlayFont(13, 600, dpi_);
  subtitle_font_ = OverlayFont(12, 400, dpi_);
}

// The layers refer back to this object, so they must be gone before it is. The sprite's animations
// are cancelled first, while its window handle is still valid.
Overlay::~Overlay() {
  if (title_font_) DeleteObject(title_font_);
  if (subtitle_font_) DeleteObject(subtitle_font_);
  title_font_ = subtitle_font_ = nullptr;
  effects_.clear();
  if (sprite_ && sprite_->Hwnd()) IxoAnimator::Current().CancelForWindow(sprite_->Hwnd());
  DestroyLayer(pill_);
  DestroyLayer(sprite_);
  DestroyLayer(fog_);
  DestroyLayer(ring_);
}

HWND Overlay::fog_window() const { return fog_ ? fog_->Hwnd() : nullptr; }
HWND Overlay::ring_window() const { return ring_ ? ring_->Hwnd() : nullptr; }
HWND Overlay::sprite_window() const { return sprite_ ? sprite_->Hwnd() : nullptr; }
HWND Overlay::pill_window() const { return pill_ ? pill_->Hwnd() : nullptr; }

// The new state must be stored before Layout runs, since Layout derives the ring colour, the title
// width and the buttons from it.
void Overlay::Update(const std::wstring& title, const std::wstring& subtitle,
                     bool agent_in_control, const std::wstring& mark, const std::wstring& status,
                     bool needs_attention) {
  title_ = title;
  subtitle_ = subtitle;
  mark_ = mark;
  status_ = status;
  const bool control_changed = std::exchange(agent_in_control_, agent_in_control) != agent_in_control;
  // Only the change to needing attention opens the pill. If the user collapses it while attention
  // is still needed, later updates leave it collapsed. A pending collapse timer is stopped so that
  // it cannot close the pill again.
  if (needs_attention && !needs_attention_) {
    collapsed_ = false;
    if (pill_) pill_->KillTimer(kCollapseTimer);
  }
  needs_attention_ = needs_attention;
  Layout();
  if (control_changed) RenderSprite();
  if (agent_in_control_) {
    if (fog_) {
      fog_->Show();
      // Alpha 13 of 255 is about 5 percent, a faint tint. A window with the layered style does not
      // appear until its attributes have been set.
      SetLayeredWindowAttributes(fog_->Hwnd(), 0, 13, LWA_ALPHA);
    }
    if (ring_) ring_->Show();
  } else {
    if (fog_) fog_->Hide();
    if (ring_) ring_->Hide();
  }
  // Showing a layer lifts it to the top: the cursor stays above the fog.
  if (sprite_) sprite_->BringToFront();
  // Handled last so that the pill ends up above the sprite and stays clickable.
  if (pill_) {
    pill_->Show();
    pill_->Invalidate();
  }
}

// Measures with the font PaintPill uses for the collapsed title, since the collapsed pill's width
// is built on the result. Answers -1 when there is no window, font or device context.
int Overlay::TitleWidth() const {
  if (!pill_ || !pill_->Hwnd() || !title_font_) return -1;
  HDC dc = GetDC(pill_->Hwnd());
  if (!dc) return -1;
  HGDIOBJ old = SelectObject(dc, title_font_);
  const int width = SingleLineTextWidth(dc, title_);
  SelectObject(dc, old);
  ReleaseDC(pill_->Hwnd(), dc);
  return width;
}

// Safe to repeat after any change of state or bounds, and does nothing once the host window is
// gone. The layers are lifted one after another, so the order of the blocks is the stacking order.
void Overlay::Layout() {
  if (!shell_ || !host_ || !IsWindow(host_)) return;
  RECT content{};
  shell_->ContentBounds(&content);
  if (fog_) {
    fog_->SetBounds(content);
    fog_->BringToFront();
  }
  // The ring's paint reads these four members, so they are set before OnLayeredPaint is called
  // below.
  ring_colour_ = StatusColour();
  ring_thickness_ = Scale(2);
  ring_corner_mask_ = shell_->ContentCornerMask(content);
  ring_radius_ = shell_->ContentCornerRadius();
  if (ring_) {
    ring_->SetBounds(content);
    ring_->BringToFront();
    ring_->OnLayeredPaint();
  }
  if (sprite_) {
    // The sprite is shown whoever has control, unlike the fog and the ring.
    sprite_->SetBounds(content);
    sprite_->Show();
    RenderSprite();
  }
  pill_layout_ = ComputeAgentPillLayout(content, dpi_, collapsed_, agent_in_control_,
                                        TitleWidth());
  if (pill_) {
    pill_->SetBounds(pill_layout_.pill);
    pill_->BringToFront();
    pill_->Invalidate();
  }
}

// The point is in pill coordinates, like the button rectangles. Without a pill host every click is
// ignored, even one that would only expand or collapse.
void Overlay::OnPillClick(POINT point) {
  IxoAgentPillHost* host = AgentPillHostOf(shell_);
  if (!host) return;
  // On a collapsed pill a click anywhere only expands it, so no button can be hit before it is
  // visible.
  if (collapsed_) {
    collapsed_ = false;
    Layout();
    return;
  }
  if (PtInRect(&pill_layout_.chevron, point)) {
    collapsed_ = true;
    Layout();
    return;
  }
  // The manager answers with a new picture; it may close this overlay.
  const std::string task = task_id_;
  if (PtInRect(&pill_layout_.main, point)) {
    // The host gets a local copy of the id, because task_id_ dies with the overlay if the call
    // closes it.
    if (agent_in_control_) {
      host->TakeAgentControl(task);
    } else {
      host->HandBackAgentControl(task);
    }
    return;
  }
  if (!IsRectEmpty(&pill_layout_.finish) && PtInRect(&pill_layout_.finish, point)) {
    host->FinishAgentPillTask(task);
  }
}

// Coming back cancels a pending collapse. A collapsed pill opens only after the pointer has rested
// 300 ms, so a pass across it does nothing.
void Overlay::OnPillEntered() {
  if (!pill_) return;
  pill_->KillTimer(kCollapseTimer);
  if (collapsed_) pill_->SetTimer(kExpandTimer, 300, false);
}

void Overlay::OnPillLeft() {
  if (!pill_) return;
  pill_->KillTimer(kExpandTimer);
  // The pill folds itself 6 seconds after the pointer leaves, but stays open while attention is
  // needed.
  if (!collapsed_ && !needs_attention_) pill_->SetTimer(kCollapseTimer, 6000, false);
}

// The state is tested again because it may have changed while the timer ran: if a click opened the
// pill within the 300 ms, the expand timer finds it open and does nothing.
void Overlay::OnPillTimer(UINT_PTR id) {
  if (id == kCollapseTimer && !collapsed_ && !needs_attention_) {
    collapsed_ = true;
    Layout();
  } else if (id == kExpandTimer && collapsed_) {
    collapsed_ = false;
    Layout();
  }
}

// Draws from pill_layout_, so Layout must have run for the current state; otherwise the picture
// and the click areas would disagree.
void Overlay::PaintPill(HDC dc, int width, int height) {
  if (!shell_) return;
  const IxoPalette palette = shell_->CurrentPalette();
  const COLORREF raised = palette.dark ? RGB(0x2C, 0x2C, 0x2C) : RGB(0xF9, 0xF9, 0xF9);
  const COLORREF control = BlendColor(palette.ink, palette.background, palette.dark ? 15 : 11);
  const COLORREF divider = BlendColor(palette.ink, palette.background, 18);
  const RECT client{0, 0, width, height};
  FillSolidRect(dc, &client, raised);
  const int old_mode = SetBkMode(dc, TRANSPARENT);
  const int mid = height / 2;
  const int x = collapsed_ ? Scale(10) : Scale(12);
  const RECT mark{x, mid - Scale(8), x + Scale(16), mid + Scale(8)};
  // Falls back to the general agent glyph, in the same square, when there is no mark or its mask
  // cannot be drawn.
  if (mark_.empty() || !DrawCroppedGlyph(dc, mark, mark_, Scale(14), palette.text)) {
    DrawGlyph(dc, &mark, kAgentGlyph, Scale(14), palette.text);
  }
  if (collapsed_) {
    // At 96 dpi the mark ends at 26, the dot spans 32 to 39 and the title starts at 45; in a pill
    // 137 wide it ends at 125, exactly the 80 pixels allowed for it.
    const RECT dot{mark.right + Scale(6), mid - Scale(3) - 1, mark.right + Scale(6) + Scale(7),
                   mid + Scale(4)};
    FillEllipse(dc, &dot, StatusColour());
    CenteredText(dc, title_, RECT{dot.right + Scale(6), 0, width - Scale(12), height},
                 title_font_, palette.text, DT_VCENTER | DT_LEFT);
    SetBkMode(dc, old_mode);
    return;
  }
  const RECT& main = pill_layout_.main;
  const int text_left = mark.right + Scale(10);
  const int text_right = main.left - Scale(16);
  DrawTextInFont(dc, AgentPillHeadline(title_, status_),
                 RECT{text_left, Scale(6), text_right, mid + 1}, title_font_, palette.text,
                 DT_SINGLELINE | DT_BOTTOM | DT_NOPREFIX | DT_END_ELLIPSIS);
  // In a narrow pill the buttons can leave no room, and the subtitle is then skipped. At 440
  // pixels with the agent in control, the text runs from 38 to 282.
  if (text_left < text_right) {
    DrawTextInFont(dc, subtitle_, RECT{text_left, mid + 1, text_right, height - Scale(6)},
                   subtitle_font_, palette.textSecondary,
                   DT_SINGLELINE | DT_TOP | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  const RECT bar{main.left - Scale(10), mid - Scale(10), main.left - Scale(10) + 1,
                 mid + Scale(10)};
  FillSolidRect(dc, &bar, divider);
  FillRoundRect(dc, &main, Scale(6), palette.accent);
  CenteredText(dc, agent_in_control_ ? L"Take control" : L"Hand back", main, title_font_,
               RGB(0xFF, 0xFF, 0xFF), DT_VCENTER | DT_CENTER);
  const RECT& finish = pill_layout_.finish;
  // The finish rectangle is filled only while the user has control, so an empty one means there is
  // no such button.
  if (!IsRectEmpty(&finish)) {
    FillRoundRect(dc, &finish, Scale(6), control);
    CenteredText(dc, L"Finish", finish, title_font_, palette.text, DT_VCENTER | DT_CENTER);
  }
  const RECT& chevron = pill_layout_.chevron;
  const int cx = (chevron.left + chevron.right) / 2;
  const int cy = (chevron.top + chevron.bottom) / 2;
  HPEN pen = CreatePen(PS_SOLID, std::max(1, Scale(2)), palette.textSecondary);
  HGDIOBJ old_pen = SelectObject(dc, pen);
  const POINT v[3] = {{cx - Scale(4), cy - Scale(2)},
                      {cx, cy + Scale(2)},
                      {cx + Scale(4) + 1, cy - Scale(2) - 1}};
  Polyline(dc, v, 3);
  // The pen must be selected out before it is deleted, as GDI does not delete an object still in
  // use by a device context.
  SelectObject(dc, old_pen);
  DeleteObject(pen);
  SetBkMode(dc, old_mode);
}

// The ring is the outer rounded rectangle minus the same shape inset by t. With t = 2 and r = 8,
// the inner radius is 6, which keeps the line equally thick around corners. A point 1 pixel from a
// straight edge gives 1 - 0 = 1, and the centre gives 1 - 1 = 0. With no rounded corners the
// radius is 0.
double Overlay::RingCoverage(double x, double y, int width, int height) const {
  const double r = ring_corner_mask_ != 0 ? ring_radius_ : 0;
  const double t = std::max(1, ring_thickness_);
  const unsigned mask = static_cast<unsigned>(ring_corner_mask_);
  const double outer = RoundRectCoverage(x, y, width, height, r, mask);
  const double inner =
      RoundRectCoverage(x - t, y - t, width - 2 * t, height - 2 * t, std::max(r - t, 0.0), mask);
  return std::clamp(outer - inner, 0.0, 1.0);
}

// --- The process-wide overlay -----------------------------------------------------

void ShowAgentOverlay(IxoShellWindow* shell, const std::string& task_id,
                      const std::wstring& title, const std::wstring& subtitle,
                      bool agent_in_control, const std::wstring& mark,
                      const std::wstring& status, bool needs_attention) {
  if (!shell || !shell->window_handle()) return;
  Overlay*& slot = CurrentOverlaySlot();
  // One overlay serves one shell and one task. The same pair is updated in place, which keeps its
  // collapsed state and timers; any other pair replaces it.
  if (slot && (slot->shell() != shell || slot->task_id() != task_id)) {
    delete std::exchange(slot, nullptr);
  }
  if (!slot) slot = new Overlay(shell, shell->window_handle(), task_id);
  slot->Update(title, subtitle, agent_in_control, mark, status, needs_attention);
}

// The slot is emptied before the delete runs, so a lookup made during destruction finds no
// overlay. With an empty slot this does nothing.
void CloseAgentOverlay() { delete std::exchange(CurrentOverlaySlot(), nullptr); }

void CloseAgentOverlayForShell(IxoShellWindow* shell) {
  Overlay*& slot = CurrentOverlaySlot();
  // An overlay that belongs to another shell is left alone.
  if (slot && slot->shell() == shell) delete std::exchange(slot, nullptr);
}

void RelayoutAgentOverlay() {
  if (Overlay* overlay = CurrentOverlaySlot()) overlay->Layout();
}

void RaiseAgentOverlayOver(IxoShellWindow* shell) {
  Overlay* overlay = CurrentOverlaySlot();
  if (!overlay || overlay->shell() != shell || !overlay->host()) return;
  // Runs inside the shell's restack: lifted in the host's stack, no restack posted.
  std::vector<HWND>& stack = LayerStack::ListFor(overlay->host());
  // Each layer moves to the end of the list, which is the top, in bottom-to-top order: {fog, ring,
  // sprite, pill, other} becomes {other, fog, ring, sprite, pill}. A layer missing from the list
  // is skipped, not added.
  for (HWND layer : {overlay->fog_window(), overlay->ring_window(), overlay->sprite_window(),
                     overlay->pill_window()}) {
    auto at = std::find(stack.begin(), stack.end(), layer);
    if (!layer || at == stack.end()) continue;
    stack.erase(at);
    stack.push_back(layer);
  }
  LayerStack::Restack(stack);
}

// The pointer may be null, and it is good only until the overlay is closed or replaced, so callers
// should not keep it.
Overlay* CurrentAgentOverlay() { return CurrentOverlaySlot(); }

}  // namespace ixo_client
