// The caption island's child windows of the performance layout: the island
// that holds the caption buttons and the drag notch that moves the window.
#include "ixo_caption_island.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "ixo_layered.h"
#include "ixo_overlay_color.h"
#include "ixo_shapes.h"
#include "ixo_text_util.h"
#include "ixo_window_boundary.h"

namespace ixo_client {
namespace {

constexpr const wchar_t kIslandClass[] = L"IxoCaptionIsland";
constexpr const wchar_t kNotchClass[] = L"IxoDragNotch";
// The first two timers run on the island window, the other two on the notch window.
constexpr UINT_PTR kRevealTimer = 1;
constexpr UINT_PTR kCollapseTimer = 2;
constexpr UINT_PTR kNotchPollTimer = 3;
constexpr UINT_PTR kNotchAnimationTimer = 4;
// A double, so that dividing elapsed ticks by it in RevealTick gives a fraction and not a whole
// number.
constexpr double kRevealMs = 140;
constexpr uint64_t kNotchHoverMs = 150;
constexpr uint64_t kNotchAbsentMs = 300;

bool ClientAnimation() {
  BOOL on = TRUE;
  // If the setting cannot be read, animation is taken to be on.
  if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &on, 0)) return true;
  return on != FALSE;
}

// Null while CreateWindowExW is still running and again once the destructor has cleared the slot;
// the window procedures then fall back to DefWindowProcW.
IxoCaptionIsland* IslandOf(HWND window) {
  return reinterpret_cast<IxoCaptionIsland*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

}  // namespace

IxoCaptionIsland::~IxoCaptionIsland() {
  for (HWND* w : {&island_, &notch_}) {
    if (*w) {
      // DestroyWindow sends messages synchronously. Clearing the pointer first keeps them from
      // reaching an object that is being destroyed.
      SetWindowLongPtrW(*w, GWLP_USERDATA, 0);
      DestroyWindow(*w);
    }
    *w = nullptr;
  }
}

HWND IxoCaptionIsland::CreateChild(const wchar_t* cls, const wchar_t* name, WNDPROC proc) {
  if (!shell_) return nullptr;
  WNDCLASSEXW wc{sizeof(wc)};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = cls;
  RegisterClassExW(&wc);  // fails harmlessly once registered
  // Created hidden and with no size; PlaceIsland or PlaceNotch gives it bounds and shows it.
  // WS_EX_NOACTIVATE keeps a click from taking the focus away from the page.
  HWND window = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED, cls, name, WS_CHILD, 0, 0, 0,
                                0, shell_, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return window;
}

LRESULT CALLBACK IxoCaptionIsland::IslandProc(HWND window, UINT msg, WPARAM wp,
                                             LPARAM lp) noexcept {
  return CatchAtWindowBoundary(
      "IxoCaptionIsland", msg,
      [&]() -> LRESULT {
        IxoCaptionIsland* self = IslandOf(window);
        if (self) return self->IslandMessage(window, msg, wp, lp);
        return DefWindowProcW(window, msg, wp, lp);
      },
      [&] { return DefWindowProcW(window, msg, wp, lp); });
}

LRESULT CALLBACK IxoCaptionIsland::NotchProc(HWND window, UINT msg, WPARAM wp,
                                            LPARAM lp) noexcept {
  return CatchAtWindowBoundary(
      "IxoCaptionIsland", msg,
      [&]() -> LRESULT {
        IxoCaptionIsland* self = IslandOf(window);
        if (self) return self->NotchMessage(window, msg, wp, lp);
        return DefWindowProcW(window, msg, wp, lp);
      },
      [&] { return DefWindowProcW(window, msg, wp, lp); });
}

// --- Island -------------------------------------------------------------------

COLORREF IxoCaptionIsland::IslandBackground(const IxoPalette& palette) {
  // Without a backdrop there is nothing to blend for, and the plain palette colour is used.
  if (!host_.HasBackdrop()) return palette.background;
  // As opaque as the window's transparency asks; over a dark backdrop at
  // least 80 %, so the glyphs stay readable.
  int w = std::clamp(MinimumOverlayAlpha(), 0, 255);
  if (palette.dark) w = std::max(w, 204);
  // Mixes one colour channel with weight w out of 255, and 127 rounds to nearest. With w = 204, a
  // = 32 and b = 72 the sum is 6528 + 3672 = 10200, which gives 40.
  auto channel = [&](int shift) {
    const int a = (palette.background >> shift) & 0xFF;
    const int b = (palette.popupBackground >> shift) & 0xFF;
    return static_cast<COLORREF>((a * w + b * (255 - w) + 127) / 255) << shift;
  };
  return channel(0) | channel(8) | channel(16);
}

void IxoCaptionIsland::PaintIsland(HDC dc, const ShellCaptionLayout& l, int width, int height) {
  IxoPalette palette;
  host_.CaptionPalette(&palette);
  const COLORREF background = IslandBackground(palette);
  const RECT all{0, 0, width, height};
  HBRUSH brush = CreateSolidBrush(background);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  SetBkMode(dc, TRANSPARENT);
  POINT old{};
  // PaintButtons works in shell client coordinates. Moving the origin puts the minimize button's
  // top left corner at 0,0 of the island, and the old origin is restored before the grip is drawn.
  SetViewportOrgEx(dc, -l.minimize.left, -l.minimize.top, &old);
  PaintButtons(dc);
  SetViewportOrgEx(dc, old.x, old.y, nullptr);
  // The collapsed island shows just its bottom sliver, so the grip is centred there. At a scale of
  // 1 and a height of 32, the sliver is rows 24 to 32 and the grip takes rows 27 to 30.
  if (!revealed_) {
    const int s = std::min(host_.Scale(8), height);
    const int t = std::max(host_.Scale(3), 2);
    const int gw = host_.Scale(28);
    const int top = height - (t + s) / 2;
    const RECT grip{(width - gw) / 2, top, (width - gw) / 2 + gw, top + t};
    FillRoundRect(dc, &grip, t / 2, palette.accent);
  }
}

void IxoCaptionIsland::Render(bool onlyIfChanged) {
  if (!island_) return;
  const ShellCaptionLayout l = Layout();
  const int width = l.close.right - l.minimize.left;
  const int height = l.close.bottom - l.minimize.top;
  if (width <= 0 || height <= 0) return;
  IxoPalette palette;
  host_.CaptionPalette(&palette);
  const int sliver = std::min(host_.Scale(8), height);
  const bool zoomed = shell_ && IsZoomed(shell_);
  // Holds the values the picture depends on. Anything new that PaintIsland or PaintButtons reads
  // must be added here too, or Render(true) will keep showing a stale picture.
  std::vector<uint64_t> signature = {
      static_cast<uint64_t>(l.minimize.left), static_cast<uint64_t>(l.minimize.top),
      static_cast<uint64_t>(width), static_cast<uint64_t>(height), palette.background,
      palette.hover, palette.text, palette.accent, palette.ink, palette.popupBackground,
      palette.dark, IslandBackground(palette), static_cast<uint64_t>(sliver),
      static_cast<uint64_t>(host_.Scale(8)), zoomed, revealed_,
      reinterpret_cast<uint64_t>(host_.GlyphFont()), static_cast<uint64_t>(hot_),
      static_cast<uint64_t>(pressed_), host_.HasBackdrop(),
  };
  for (const RECT* r : {&l.minimize, &l.maximize, &l.close}) {
    // Packs both edges into one entry. The casts through uint32_t stop a negative right edge from
    // sign-extending over the left one.
    signature.push_back(static_cast<uint64_t>(static_cast<uint32_t>(r->left)) << 32 |
                        static_cast<uint32_t>(r->right));
  }
  if (onlyIfChanged && signature == renderSignature_) return;
  renderSignature_ = std::move(signature);
  // The corner radius never exceeds the sliver, so the rounding fits in the part that stays
  // visible when collapsed.
  const double radius = std::min<double>(sliver, host_.Scale(8));
  auto coverage = [&](double x, double y) {
    return RoundRectCoverage(x, y, width, height, radius, 4);
  };
  // When the layered drawing does not succeed, the window is cut to the same outline as a region,
  // and WM_PAINT supplies its content.
  if (!RenderLayeredWindow(
          island_, width, height, [&](HDC dc) { PaintIsland(dc, l, width, height); }, coverage,
          255)) {
    ShapeChildWindow(island_, width, height, coverage);
  }
}

void IxoCaptionIsland::PlaceIsland(bool show) {
  if (!island_) return;
  const ShellCaptionLayout l = Layout();
  const int h = l.close.bottom - l.minimize.top;
  const int hidden = h - std::min(host_.Scale(8), h);
  // With a height of 32 and a sliver of 8, 24 rows are hidden. Progress 0 puts the island 24
  // pixels above its place, 0.5 puts it 12 above, and 1 exactly on it.
  const int y = l.minimize.top - static_cast<int>(std::floor((1 - revealProgress_) * hidden + 0.5));
  // The stacking stays: the restack lifts the island, and a layer over it
  // (the Library) keeps it under.
  SetWindowPos(island_, nullptr, l.minimize.left, y, l.close.right - l.minimize.left, h,
               (show ? SWP_SHOWWINDOW : 0) | SWP_NOACTIVATE | SWP_NOZORDER);
}

void IxoCaptionIsland::Raise() {
  if (island_) {
    SetWindowPos(island_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

void IxoCaptionIsland::Update() {
  // Runs before the early returns below, because the notch has its own conditions and must also be
  // disarmed when the island is not wanted.
  UpdateNotch();
  if (!shell_) return;
  const ShellCaptionLayout l = Layout();
  const bool wanted =
      l.mode == kIxoShellLayoutPerformance && !IsRectEmpty(&l.close) && !host_.IsFullscreen();
  if (!wanted) {
    if (island_) ShowWindow(island_, SW_HIDE);
    // A pinned island was held open by the layout and not by the pointer, so it starts collapsed
    // when it is next wanted.
    if (pinned_) {
      revealed_ = pinned_ = false;
      revealProgress_ = 0;
    }
    return;
  }
  if (!island_) {
    island_ = CreateChild(kIslandClass, L"Window controls", &IslandProc);
    if (!island_) return;
    // A new child starts under its siblings, the page among them.
    Raise();
  }
  if (l.islandPinned != pinned_) {
    pinned_ = l.islandPinned;
    // Losing the pin does not pull the island away from under the pointer or out of a press in
    // progress; the mouse-leave timer collapses it later.
    if (pinned_ || (!IsCursorOverIsland() && !pressed_)) SetRevealed(pinned_);
  }
  // Drawn before it is placed, so the island does not appear without its picture.
  Render(true);
  PlaceIsland(/*show=*/true);
}

void IxoCaptionIsland::SetRevealed(bool revealed) {
  // Comes before the equality test: asking for the state it already has still cancels a pending
  // collapse.
  if (island_) KillTimer(island_, kCollapseTimer);
  if (revealed == revealed_) return;
  revealed_ = revealed;
  // Set directly and not through SetHot, since the Render below redraws anyway.
  if (!revealed) hot_ = 0;
  Render(false);
  if (island_ && ClientAnimation()) {
    // Starts from the current position, so a slide reversed halfway turns round without a jump.
    revealStartValue_ = revealProgress_;
    revealStartTime_ = GetTickCount64();
    SetTimer(island_, kRevealTimer, 10, nullptr);
    return;
  }
  revealProgress_ = revealed ? 1 : 0;
  // Only Update shows the island: a slide it no longer wants stays hidden.
  PlaceIsland(/*show=*/false);
}

void IxoCaptionIsland::RevealTick() {
  const double t = std::min((GetTickCount64() - revealStartTime_) / kRevealMs, 1.0);
  // Cubic ease-out: after 70 of the 140 ms, t is 0.5 and e is 1 - 0.125 = 0.875, so most of the
  // way is already covered.
  const double e = 1 - std::pow(1 - t, 3);
  const double target = revealed_ ? 1 : 0;
  revealProgress_ = revealStartValue_ + (target - revealStartValue_) * e;
  if (e >= 1) {
    // Lands exactly on 0 or 1 whatever the rounding of the steps before.
    revealProgress_ = target;
    KillTimer(island_, kRevealTimer);
  }
  PlaceIsland(/*show=*/false);
}

bool IxoCaptionIsland::IsCursorOverIsland() {
  POINT cursor{};
  if (!island_ || !shell_ || !IsWindowVisible(island_) || !GetCursorPos(&cursor)) return false;
  RECT island{}, client{};
  GetWindowRect(island_, &island);
  GetClientRect(shell_, &client);
  MapWindowPoints(shell_, nullptr, reinterpret_cast<POINT*>(&client), 2);
  RECT both{};
  // The window rectangle includes the rows slid out above the shell. Clipping to the shell's
  // client area makes only the visible part count.
  return IntersectRect(&both, &island, &client) && PtInRect(&both, cursor);
}

POINT IxoCaptionIsland::IslandToShell(LPARAM lp) {
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  // The mapping includes the current slide offset, so during a slide a button is hit where it is
  // drawn.
  MapWindowPoints(island_, shell_, &p, 1);
  return p;
}

LRESULT IxoCaptionIsland::IslandMessage(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_NCHITTEST:
      // Everything here is client area, so all three buttons, maximize included, work through the
      // client messages below.
      return HTCLIENT;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_PRINTCLIENT:
    case WM_PAINT: {
      const ShellCaptionLayout l = Layout();
      PaintClient(window, msg, wp, [&](HDC dc) {
        PaintIsland(dc, l, l.close.right - l.minimize.left, l.close.bottom - l.minimize.top);
      });
      return 0;
    }
    case WM_MOUSEMOVE: {
      TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window, 0};
      // Leave tracking ends after one WM_MOUSELEAVE, so it is requested again on every move.
      TrackMouseEvent(&track);
      // The move that reveals the island may be the pointer's last: one
      // resting at the top edge is over a button once the island is in.
      if (!revealed_) SetRevealed(true);
      // SetRevealed is skipped when the island is already out, so a collapse started by a brief
      // exit has to be cancelled here.
      KillTimer(window, kCollapseTimer);
      const int code = HitTest(IslandToShell(lp));
      if (pressed_) {
        SetHot(code == pressed_ ? pressed_ : 0);
      } else {
        SetHot(IsButton(code) ? code : 0);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A click on the collapsed sliver just opens the island; no command runs from a button the
      // user could not yet see.
      if (!revealed_) {
        SetRevealed(true);
        return 0;
      }
      const int code = HitTest(IslandToShell(lp));
      if (IsButton(code)) {
        pressed_ = code;
        SetHot(code);
        SetCapture(window);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      if (!pressed_) return 0;
      // ReleaseCapture sends WM_CAPTURECHANGED, whose handler zeroes pressed_, so the code is
      // saved first.
      const int code = std::exchange(pressed_, 0);
      if (GetCapture() == window) ReleaseCapture();
      const bool same = HitTest(IslandToShell(lp)) == code;
      SetHot(same ? code : 0);
      if (same) RunCommand(code);
      return 0;
    }
    case WM_CAPTURECHANGED:
      pressed_ = 0;
      return 0;
    case WM_MOUSELEAVE:
      if (!pressed_ && hot_) SetHot(0);
      // The pause lets the pointer slip off and come back; the timer handler checks the pointer,
      // the press and the pin again before it collapses.
      if (revealed_ && !pinned_) SetTimer(window, kCollapseTimer, 450, nullptr);
      return 0;
    case WM_TIMER:
      if (wp == kRevealTimer) {
        RevealTick();
      } else if (wp == kCollapseTimer) {
        // Window timers repeat, so this one is stopped by hand to fire once.
        KillTimer(window, kCollapseTimer);
        if (!IsCursorOverIsland() && !pressed_ && !pinned_) SetRevealed(false);
      }
      return 0;
    default:
      return DefWindowProcW(window, msg, wp, lp);
  }
}

// --- Drag notch ---------------------------------------------------------------

void IxoCaptionIsland::UpdateNotch() {
  const RECT zone = NotchZone();
  if (IsRectEmpty(&zone) || !shell_) {
    // Already disarmed, so the timers are stopped and the notch is hidden just once per change.
    if (!notchArmed_) return;
    notchArmed_ = false;
    notchHoverSince_ = notchAbsentSince_ = 0;
    if (notch_) {
      KillTimer(notch_, kNotchPollTimer);
      KillTimer(notch_, kNotchAnimationTimer);
      notchShown_ = false;
      notchProgress_ = 0;
      PlaceNotch();
    }
    return;
  }
  if (!notch_) {
    notch_ = CreateChild(kNotchClass, L"Move window", &NotchProc);
    if (!notch_) return;
  }
  if (!EqualRect(&zone, &notchZone_)) {
    notchZone_ = zone;
    // A visible notch would sit at the old zone's centre, so it goes at once without a slide.
    // During a drag it stays, since hiding it would take away the window being held.
    if (notchShown_ && !notchDragging_) SetNotchShown(false, false);
  }
  if (!notchArmed_) {
    notchArmed_ = true;
    SetTimer(notch_, kNotchPollTimer, 40, nullptr);
  }
  // Covers theme and scale changes while the notch is at least partly out; a hidden one is drawn
  // when it is next shown.
  if (notchProgress_ > 0) {
    RenderNotch();
    PlaceNotch();
  }
}

void IxoCaptionIsland::PollNotch() {
  // Polled because the hidden notch gets no mouse messages and the pointer is over the page's
  // windows. A drag suspends the poll, so the notch cannot time out while the window moves.
  if (!notchArmed_ || notchDragging_ || !shell_) return;
  const uint64_t now = GetTickCount64();
  POINT cursor{};
  RECT zone = notchZone_;
  MapWindowPoints(shell_, nullptr, reinterpret_cast<POINT*>(&zone), 2);
  HWND under = nullptr;
  bool inZone = IsWindowVisible(shell_) && !IsIconic(shell_) && GetCursorPos(&cursor) &&
                PtInRect(&zone, cursor);
  if (inZone) {
    under = WindowFromPoint(cursor);
    // The island may overlap the zone, and a pointer on the caption buttons must not call up the
    // notch.
    inZone = under != island_;
  }
  // Another application's window, or a separate top-level one, lying over the zone has a different
  // root and counts as absence.
  if (inZone && under && GetAncestor(under, GA_ROOT) == GetAncestor(shell_, GA_ROOT)) {
    notchAbsentSince_ = 0;
    if (notchShown_) return;
    // GetAsyncKeyState reports physical buttons, so with swapped buttons the primary one is the
    // right.
    const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    if (GetAsyncKeyState(button) < 0) {
      // Holding the button restarts the wait, so a text selection or drag passing through the zone
      // does not bring the notch out.
      notchHoverSince_ = 0;
    } else if (!notchHoverSince_) {
      notchHoverSince_ = now;
    } else if (now - notchHoverSince_ >= kNotchHoverMs) {
      SetNotchShown(true, true);
    }
    return;
  }
  notchHoverSince_ = 0;
  if (!notchShown_) return;
  // Zero means no absence is being timed. Returning to the zone resets it, so only an unbroken
  // absence hides the notch.
  if (!notchAbsentSince_) {
    notchAbsentSince_ = now;
  } else if (now - notchAbsentSince_ >= kNotchAbsentMs) {
    SetNotchShown(false, true);
  }
}

void IxoCaptionIsland::SetNotchShown(bool shown, bool animate) {
  notchHoverSince_ = notchAbsentSince_ = 0;
  if (!notch_) return;
  if (shown != notchShown_) {
    notchShown_ = shown;
    // Drawn on showing only; sliding out reuses the picture it already has.
    if (shown) RenderNotch();
  }
  if (animate && ClientAnimation()) {
    notchStartValue_ = notchProgress_;
    notchStartTime_ = GetTickCount64();
    SetTimer(notch_, kNotchAnimationTimer, 10, nullptr);
  } else {
    KillTimer(notch_, kNotchAnimationTimer);
    notchProgress_ = shown ? 1 : 0;
  }
  PlaceNotch();
}

void IxoCaptionIsland::NotchTick() {
  const double duration = notchShown_ ? 200 : 140;
  const double t = std::min((GetTickCount64() - notchStartTime_) / duration, 1.0);
  // Eases out when appearing and in when leaving: at t = 0.5, e is 0.875 on the way in and 0.125
  // on the way out.
  const double e = notchShown_ ? 1 - std::pow(1 - t, 3) : t * t * t;
  const double target = notchShown_ ? 1 : 0;
  notchProgress_ = notchStartValue_ + (target - notchStartValue_) * e;
  if (e >= 1) {
    notchProgress_ = target;
    KillTimer(notch_, kNotchAnimationTimer);
  }
  PlaceNotch();
}

void IxoCaptionIsland::PlaceNotch() {
  if (!notch_) return;
  // A shown notch at progress 0 is still placed, because its slide is about to begin.
  if (notchProgress_ <= 0 && !notchShown_) {
    ShowWindow(notch_, SW_HIDE);
    return;
  }
  const int w = host_.Scale(96) + 2 * host_.Scale(4);
  const int h = host_.Scale(18);
  const int x = (notchZone_.left + notchZone_.right - w) / 2;
  // At a scale of 1 the notch is 18 high, so progress 0 puts it 19 pixels above the zone, one more
  // than its height, and progress 1 flush with the zone's top.
  const int y = notchZone_.top - static_cast<int>(std::floor((1 - notchProgress_) * (h + 1) + 0.5));
  SetWindowPos(notch_, HWND_TOP, x, y, w, h, SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

void IxoCaptionIsland::PaintNotch(HDC dc, int width, int) {
  IxoPalette palette;
  host_.CaptionPalette(&palette);
  const RECT all{0, 0, width, host_.Scale(18)};
  HBRUSH brush = CreateSolidBrush(BlendRgb(palette.accent, palette.surface, 64));
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  const int gh = std::max(host_.Scale(3), 2);
  // Must match the grip in RenderNotch, which makes exactly this rectangle opaque.
  const RECT grip{width / 2 - host_.Scale(14), host_.Scale(7), width / 2 + host_.Scale(14),
                  host_.Scale(7) + gh};
  FillRoundRect(dc, &grip, gh / 2, palette.text);
}

void IxoCaptionIsland::RenderNotch() {
  if (!notch_) return;
  const int w = host_.Scale(96) + 2 * host_.Scale(4);
  const int h = host_.Scale(18);
  const double i = host_.Scale(4);
  const double radius = std::min<double>(h, host_.Scale(8));
  const int gh = std::max(host_.Scale(3), 2);
  const RECT grip{w / 2 - host_.Scale(14), host_.Scale(7), w / 2 + host_.Scale(14),
                  host_.Scale(7) + gh};
  auto shape = [&](double x, double y) {
    // The body is inset by i on both sides; the strips left over hold the fillets.
    double c = RoundRectCoverage(x - i, y, w - 2 * i, h, radius, 12);
    // Concave fillets flare the body into the top edge.
    const double d = std::min(x, w - x);
    // Fills what lies outside a circle of radius i centred on the side edge at depth i. With i =
    // 4, the point 3,1 is 4.24 from the centre and gets 0.74, while 0.5,3.5 gets 0.
    if (y < i && d < i) c = std::max(c, Clamp01(std::hypot(d, y - i) - i + 0.5));
    return c;
  };
  auto coverage = [&](double x, double y) {
    const bool inGrip = x >= grip.left && x < grip.right && y >= grip.top && y < grip.bottom;
    // The body is 72 % opaque and the grip fully so, which keeps the grip distinct over any page.
    return shape(x, y) * (inGrip ? 1.0 : 0.72);
  };
  // A region has no translucency: the shaped notch is its opaque body.
  if (!RenderLayeredWindow(notch_, w, h, [&](HDC dc) { PaintNotch(dc, w, h); }, coverage, 255)) {
    ShapeChildWindow(notch_, w, h, shape);
  }
}

void IxoCaptionIsland::BeginNotchDrag(POINT screen) {
  const uint64_t now = GetTickCount64();
  // The double click is recognised by hand, since the first press already goes to the move loop.
  // The system metrics give the full width and height of the tolerance box, hence the halves.
  if (lastNotchClick_ && now - lastNotchClick_ <= GetDoubleClickTime() &&
      std::abs(screen.x - lastNotchPoint_.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
      std::abs(screen.y - lastNotchPoint_.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2) {
    // Forgotten after use, so a third quick click starts a new drag and does not toggle the window
    // again.
    lastNotchClick_ = 0;
    RunCommand(HTMAXBUTTON);
    return;
  }
  lastNotchClick_ = now;
  lastNotchPoint_ = screen;
  const bool was = std::exchange(notchDragging_, true);
  // The system's move loop takes the mouse itself, so any capture held here has to be given up
  // first.
  ReleaseCapture();
  // The system move loop runs inside this call.
  SendMessageW(shell_, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
  // Reached after the move has ended, as the send is synchronous; the earlier value is put back in
  // case the calls were nested.
  notchDragging_ = was;
}

bool IxoCaptionIsland::IsPointOnNotch(POINT screen) {
  if (!notchArmed_ || !notch_) return false;
  // During a drag any point counts, since the pointer can run ahead of the moving window.
  if (notchDragging_) return true;
  RECT r{};
  return notchShown_ && IsWindowVisible(notch_) && GetWindowRect(notch_, &r) &&
         PtInRect(&r, screen);
}

LRESULT IxoCaptionIsland::NotchMessage(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_MOUSEACTIVATE:
      // With the shell already in front, the click leaves activation and focus alone; otherwise
      // the default handling lets it bring the shell forward.
      if (GetForegroundWindow() == GetAncestor(shell_, GA_ROOT)) return MA_NOACTIVATE;
      return DefWindowProcW(window, msg, wp, lp);
    case WM_PRINTCLIENT:
    case WM_PAINT: {
      PaintClient(window, msg, wp, [&](HDC dc) {
        PaintNotch(dc, host_.Scale(96) + 2 * host_.Scale(4), host_.Scale(18));
      });
      return 0;
    }
    case WM_TIMER:
      if (wp == kNotchPollTimer) PollNotch();
      if (wp == kNotchAnimationTimer) NotchTick();
      return 0;
    case WM_LBUTTONDOWN: {
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      // Screen coordinates are what WM_NCLBUTTONDOWN expects, and they keep two clicks comparable
      // when the window has moved in between.
      ClientToScreen(window, &p);
      BeginNotchDrag(p);
      return 0;
    }
    default:
      return DefWindowProcW(window, msg, wp, lp);
  }
}

}  // namespace ixo_client
