/*
 * Animates the agent's pointer and its click, typing and scroll effects on the overlay's sprite
 * window. The entry points convert a verb into MoveCursor or AddEffect, which store state in
 * pixels with a start time, then start the ticking and draw once. Each frame recomputes everything
 * from the age of that state, so nothing is advanced step by step and a late frame does no harm.
 * All times must come from GetTickCount64, since start times and drawing times are subtracted from
 * each other.
 */
#include "ixo_agent_cursor.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cmath>

#include "ixo_agent_overlay_layers.h"
#include "ixo_animator.h"
#include "ixo_layer_window.h"
#include "ixo_shell_window.h"
#include "ixo_text_draw.h"

namespace ixo_client {
namespace {

// Each lifetime must outlast its drawing, or the effect is cut off: the second click ring ends at
// 140 + 500 = 640 ms, the typing box has faded at 1600 + 250 = 1850 ms, and the last scroll
// chevron ends at 240 + 550 = 790 ms.
constexpr uint64_t kClickLifetimeMs = 700;
constexpr uint64_t kTypeLifetimeMs = 1950;
constexpr uint64_t kScrollLifetimeMs = 850;

// The design point just inside the pointer's rounded tip, and the design
// height the pointer's 27-DIP size refers to.
constexpr float kTipX = 1.40089f;
constexpr float kTipY = 1.7592f;
constexpr float kDesignHeight = 15.9927f;

// The clamp comes before the cast because a value outside a byte's range would not convert to a
// meaningful alpha.
Gdiplus::Color Argb(double alpha, COLORREF c) {
  const BYTE a = static_cast<BYTE>(std::clamp(alpha, 0.0, 255.0));
  return Gdiplus::Color(a, GetRValue(c), GetGValue(c), GetBValue(c));
}

// Here t is the share of the way to white: a channel of 100 with t = 0.72 becomes 100 + 155 *
// 0.72, rounded to 212.
COLORREF Lighten(COLORREF c, double t) {
  const auto mix = [t](int v) { return static_cast<int>(v + (255 - v) * t + 0.5); };
  return RGB(mix(GetRValue(c)), mix(GetGValue(c)), mix(GetBValue(c)));
}

// Here t is the share that is kept, not the share removed: a channel of 200 with t = 0.35 becomes
// 70.
COLORREF Darken(COLORREF c, double t) {
  const auto mix = [t](int v) { return static_cast<int>(v * t + 0.5); };
  return RGB(mix(GetRValue(c)), mix(GetGValue(c)), mix(GetBValue(c)));
}

void RoundedRectPath(Gdiplus::GraphicsPath* path, float x, float y, float w, float h, float r) {
  // Capping the diameter at both sides keeps the arcs from overlapping; a radius of half the
  // height gives a capsule. GDI+ joins successive arcs with straight lines, which form the edges.
  const float d = std::min({2 * r, w, h});
  path->AddArc(x, y, d, d, 180, 90);
  path->AddArc(x + w - d, y, d, d, 270, 90);
  path->AddArc(x + w - d, y + h - d, d, d, 0, 90);
  path->AddArc(x, y + h - d, d, d, 90, 90);
  path->CloseFigure();
}

// The arrow pointer in design units (about 14 wide, 16 tall), tip rounded.
void PointerPath(Gdiplus::GraphicsPath* path) {
  path->StartFigure();
  path->AddBezier(0.9f, 2.9f, 0.9f, 1.7f, 1.9f, 1.2f, 2.7f, 1.9f);
  path->AddLine(2.7f, 1.9f, 13.1f, 10.8f);
  path->AddBezier(13.1f, 10.8f, 13.9f, 11.5f, 13.5f, 12.8f, 12.4f, 12.8f);
  path->AddLine(12.4f, 12.8f, 7.9f, 12.7f);
  path->AddLine(7.9f, 12.7f, 3.3f, 15.9f);
  path->AddBezier(3.3f, 15.9f, 2.4f, 16.6f, 1.1f, 16.1f, 1.0f, 15.0f);
  path->CloseFigure();
}

void DrawClick(Gdiplus::Graphics& g, const AgentEffect& e, double elapsed, float k,
               COLORREF accent) {
  if (elapsed <= 349) {
    Gdiplus::SolidBrush dot(Argb((1 - elapsed / 350) * 255, accent));
    const float r = 4 * k;
    g.FillEllipse(&dot, e.x - r, e.y - r, 2 * r, 2 * r);
  }
  // The second ring runs the same course 140 ms later. At 200 ms the first has h = 0.4, so it is
  // at 0.8 of its full strength and 0.73 of its 18-unit radius, while the second has h = 0.12 and
  // is still brightening.
  const double hs[2] = {elapsed / 500, (elapsed - 140) / 500};
  const double radii[2] = {18, 26};
  for (int i = 0; i < 2; ++i) {
    const double h = hs[i];
    if (h < 0 || h > 1) continue;
    // Brightens over the first quarter of the ring's life and fades evenly over the rest; the
    // radius below grows fast at first and then slows.
    const double f = h < 0.25 ? 4 * h : 1 - (h - 0.25) / 0.75;
    const float r =
        static_cast<float>(radii[i] * k * (0.25 + 0.75 * (1 - (1 - h) * (1 - h))));
    Gdiplus::Pen ring(Argb(0.85 * 255 * f, accent), 2.5f * k);
    g.DrawEllipse(&ring, e.x - r, e.y - r, 2 * r, 2 * r);
  }
}

void DrawTyping(Gdiplus::Graphics& g, const AgentEffect& e, double elapsed, int dpi, float k,
                COLORREF accent) {
  const double fade = elapsed <= 1600 ? 1 : std::max(0.0, 1 - (elapsed - 1600) / 250);
  double bw = 0;
  double bh = 0;
  AgentTypingBoxSize(e.width, e.height, dpi, &bw, &bh);
  const float left = static_cast<float>(e.x - bw / 2);
  const float top = static_cast<float>(e.y - bh / 2);
  Gdiplus::GraphicsPath box;
  RoundedRectPath(&box, left, top, static_cast<float>(bw), static_cast<float>(bh), 7 * k);
  Gdiplus::SolidBrush fill(Argb(fade * 17.85, accent));
  g.FillPath(&fill, &box);
  // A triangle wave of 800 ms: at 600 ms r is 1.5 and v is 0.5, so the outline has 0.725 of its
  // full alpha. It never falls below 0.45 of it before the fade.
  const double r = std::fmod(elapsed / 400, 2.0);
  const double v = r < 1 ? r : 2 - r;
  Gdiplus::Pen outline(Argb((1 - 0.55 * v) * 255 * fade, accent), 2 * k);
  g.DrawPath(&outline, &box);
  const float right = left + static_cast<float>(bw);
  const float cy = top + static_cast<float>(bh) + 9 * k;
  const float offsets[3] = {30, 19, 8};
  for (int i = 0; i < 3; ++i) {
    // Each dot starts 150 ms after the one to its left, so the light travels rightwards. At 450 ms
    // the levels are 0.6, 1.0 and 0.6. Before its start and after 1799 ms a dot rests at 0.2.
    const double t = elapsed - 150.0 * i;
    double level = 0.2;
    if (t >= 0 && t <= 1799) {
      const double p = std::fmod(t / 600, 1.0);
      level = p < 0.5 ? 0.2 + 1.6 * p : 1 - 1.6 * (p - 0.5);
    }
    Gdiplus::SolidBrush dot(Argb(std::clamp(level, 0.0, 1.0) * 255 * fade, accent));
    const float rr = 2.5f * k;
    const float cx = right - offsets[i] * k;
    g.FillEllipse(&dot, cx - rr, cy - rr, 2 * rr, 2 * rr);
  }
}

void DrawScroll(Gdiplus::Graphics& g, const AgentEffect& e, double elapsed, float k,
                COLORREF accent) {
  // The sign turns both the chevron and its path, so one set of numbers serves both directions.
  // Scrolling down, each chevron moves from 17 units above the point to 34 below it.
  const float s = e.down ? 1.0f : -1.0f;
  for (int i = 0; i < 3; ++i) {
    const double t = (elapsed - 120.0 * i) / 550;
    if (t < 0 || t > 1) continue;
    // Alpha peaks at 35 percent of the run and is zero at both ends, so chevrons neither pop in
    // nor vanish abruptly.
    const double alpha = 0.9 * 255 * (t < 0.35 ? t / 0.35 : 1 - (t - 0.35) / 0.65);
    const float y = e.y + (-17 * s + 51 * s * static_cast<float>(t)) * k;
    Gdiplus::Pen pen(Argb(alpha, accent), 3 * k);
    pen.SetStartCap(Gdiplus::LineCapRound);
    pen.SetEndCap(Gdiplus::LineCapRound);
    pen.SetLineJoin(Gdiplus::LineJoinRound);
    const Gdiplus::PointF v[3] = {{e.x - 10 * k, y - 5 * s * k},
                                  {e.x, y + 5 * s * k},
                                  {e.x + 10 * k, y - 5 * s * k}};
    g.DrawLines(&pen, v, 3);
  }
}

void DrawPointer(Gdiplus::Graphics& g, float qx, float qy, int dpi, const IxoPalette& palette,
                 const std::wstring& title) {
  const float k = (27.0f * dpi / 96) / kDesignHeight;
  Gdiplus::GraphicsPath path;
  PointerPath(&path);
  Gdiplus::Matrix place;
  // GDI+ puts each new step in front of the earlier ones, so the points meet these calls in
  // reverse: the tip goes to the origin, the shape is scaled about it, and the tip then lands
  // exactly on (qx, qy).
  place.Translate(qx, qy);
  place.Scale(k, k);
  place.Translate(-kTipX, -kTipY);
  path.Transform(&place);
  // The path is already in pixels, so a pen width of k equals one design unit at every DPI.
  Gdiplus::Pen outline(palette.dark ? Gdiplus::Color(255, 255, 255, 255)
                                    : Argb(255, Darken(palette.accent, 0.35)),
                       k);
  outline.SetLineJoin(Gdiplus::LineJoinRound);
  if (palette.dark) {
    Gdiplus::SolidBrush fill(Argb(255, palette.accent));
    g.FillPath(&fill, &path);
  } else {
    // Taken after the transform, so the gradient spans the pointer where it is actually drawn.
    Gdiplus::RectF bounds;
    path.GetBounds(&bounds);
    Gdiplus::LinearGradientBrush fill(bounds, Argb(255, Lighten(palette.accent, 0.72)),
                                      Argb(255, palette.accent),
                                      Gdiplus::LinearGradientModeVertical);
    g.FillPath(&fill, &path);
  }
  g.DrawPath(&outline, &path);
  if (title.empty()) return;
  Gdiplus::FontFamily segoe(L"Segoe UI");
  // Where the face is missing, the system's sans-serif face.
  const Gdiplus::FontFamily* family =
      segoe.GetLastStatus() == Gdiplus::Ok ? &segoe : Gdiplus::FontFamily::GenericSansSerif();
  // The size is given in pixels and scaled by hand, so it follows the overlay's DPI and not the
  // resolution of the bitmap.
  Gdiplus::Font font(family, 11.0f * dpi / 96, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
  Gdiplus::RectF measured;
  g.MeasureString(title.c_str(), static_cast<INT>(title.size()), &font,
                  Gdiplus::PointF(0, 0), &measured);
  const float s = dpi / 96.0f;
  const float lx = qx + 16 * s;
  const float ly = qy + 18 * s;
  const float lw = measured.Width + 12 * s;
  const float lh = measured.Height + 6 * s;
  Gdiplus::GraphicsPath label;
  RoundedRectPath(&label, lx, ly, lw, lh, lh / 2);
  Gdiplus::SolidBrush capsule(Argb(255, palette.accent));
  g.FillPath(&capsule, &label);
  g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
  Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
  g.DrawString(title.c_str(), static_cast<INT>(title.size()), &font,
               Gdiplus::PointF(lx + 6 * s, ly + 3 * s), &white);
}

}  // namespace

// At rest, or once the glide is over, this is the target; before the glide's start it is the
// starting point. It changes no state, so it can be asked at any time.
void AgentCursorPosition(const AgentCursorState& cursor, uint64_t now, float* x, float* y) {
  *x = cursor.targetX;
  *y = cursor.targetY;
  if (cursor.glideStart == 0 || cursor.glideDuration == 0 || now < cursor.glideStart) {
    if (cursor.glideStart != 0 && now < cursor.glideStart) {
      *x = cursor.startX;
      *y = cursor.startY;
    }
    return;
  }
  // The first test has ruled out a zero duration, so the division is sound.
  const double u = static_cast<double>(now - cursor.glideStart) / cursor.glideDuration;
  if (u >= 1) return;
  // Eases in and out: a quarter of the time covers about 0.16 of the way, half the time covers
  // half of it.
  const double s = 3 * u * u - 2 * u * u * u;
  *x = static_cast<float>(cursor.startX + s * (cursor.targetX - cursor.startX));
  *y = static_cast<float>(cursor.startY + s * (cursor.targetY - cursor.startY));
}

// One millisecond for each DIP of distance, held between 180 and 450. At 144 DPI, 300 pixels are
// 200 DIP and take 200 ms; a move of less than 2 DIP does not glide at all.
uint32_t AgentCursorGlideMs(double distance, int dpi) {
  if (distance < 2.0 * dpi / 96) return 0;
  return static_cast<uint32_t>(std::clamp(distance * 96 / dpi, 180.0, 450.0));
}

uint64_t AgentEffectLifetimeMs(int32_t kind) {
  if (kind == 1) return kTypeLifetimeMs;
  if (kind == 2) return kScrollLifetimeMs;
  return kClickLifetimeMs;
}

// Sizes are in pixels, and zero or less means unknown. At 96 DPI an input of 0 by 20 gives 168 by
// 30: the default 160 plus 8, and the minimum 22 plus 8.
void AgentTypingBoxSize(double width, double height, int dpi, double* box_width,
                        double* box_height) {
  const double k = dpi / 96.0;
  const double w = width > 0 ? width : 160 * k;
  const double h = height > 0 ? height : 32 * k;
  *box_width = std::max(40 * k, w) + 8 * k;
  *box_height = std::max(22 * k, h) + 8 * k;
}

// --- Overlay's cursor and effects -------------------------------------------------

void Overlay::MoveCursor(double x, double y, uint64_t now) {
  const float px = static_cast<float>(x * dpi_ / 96);
  const float py = static_cast<float>(y * dpi_ / 96);
  // The first placement has no earlier position to glide from, so the pointer appears at its
  // target with glideStart left at zero.
  if (!cursor_.placed) {
    cursor_ = AgentCursorState{};
    cursor_.placed = true;
    cursor_.startX = cursor_.targetX = px;
    cursor_.startY = cursor_.targetY = py;
  } else {
    float cx = 0;
    float cy = 0;
    // Must be read before the targets are overwritten: a move that arrives in mid-glide then
    // continues from where the pointer is seen, without a jump.
    AgentCursorPosition(cursor_, now, &cx, &cy);
    cursor_.startX = cx;
    cursor_.startY = cy;
    cursor_.targetX = px;
    cursor_.targetY = py;
    const uint32_t glide = AgentCursorGlideMs(std::hypot(px - cx, py - cy), dpi_);
    cursor_.glideStart = glide ? now : 0;
    cursor_.glideDuration = glide;
  }
  StartTicking();
  // A pointer that does not glide may start no ticking at all, so this direct drawing is what
  // shows it.
  RenderSprite();
}

void Overlay::AddEffect(int32_t kind, bool has_point, double x, double y, double width,
                        double height, double dy, uint64_t now) {
  // A new typing effect replaces the old one, so boxes do not pile up while text is entered;
  // clicks and scrolls may overlap.
  if (kind == 1) {
    effects_.erase(std::remove_if(effects_.begin(), effects_.end(),
                                  [](const AgentEffect& e) { return e.kind == 1; }),
                   effects_.end());
  }
  AgentEffect e;
  e.kind = kind;
  if (has_point) {
    e.x = static_cast<float>(x * dpi_ / 96);
    e.y = static_cast<float>(y * dpi_ / 96);
  } else if (cursor_.placed) {
    // Without a point the effect appears where the pointer is at this moment, even in mid-glide.
    // If no pointer was placed either, it stays at the record's default position.
    AgentCursorPosition(cursor_, now, &e.x, &e.y);
  }
  e.width = static_cast<float>(width * dpi_ / 96);
  e.height = static_cast<float>(height * dpi_ / 96);
  // A dy of zero counts as down.
  e.down = dy >= 0;
  e.start = now;
  effects_.push_back(e);
  StartTicking();
  RenderSprite();
}

void Overlay::DropExpiredEffects(uint64_t now) {
  effects_.erase(std::remove_if(effects_.begin(), effects_.end(),
                                [now](const AgentEffect& e) {
                                  return now - e.start >= AgentEffectLifetimeMs(e.kind);
                                }),
                 effects_.end());
}

// Replaces the window's running animation with one long enough for whatever ends last: a click
// that began 100 ms ago needs 600 ms more, so it outweighs a fresh glide of 180 ms.
void Overlay::StartTicking() {
  HWND window = sprite_window();
  if (!window) return;
  const uint64_t now = GetTickCount64();
  int64_t remaining = 0;
  if (cursor_.glideStart != 0) {
    remaining = static_cast<int64_t>(cursor_.glideStart + cursor_.glideDuration) -
                static_cast<int64_t>(now);
  }
  for (const AgentEffect& e : effects_) {
    remaining = std::max(remaining, static_cast<int64_t>(e.start + AgentEffectLifetimeMs(e.kind)) -
                                        static_cast<int64_t>(now));
  }
  IxoAnimator& animator = IxoAnimator::Current();
  animator.CancelForWindow(window);
  if (remaining <= 0) return;
  // The frame goes by the tick count and ignores the animator's own progress, which merely sets
  // the pace.
  const auto frame = [this] {
    DropExpiredEffects(GetTickCount64());
    RenderSprite();
  };
  // The animator's clock can end the run a moment before the tick count passes an
  // effect's end; ticking again then keeps that effect from staying on screen.
  animator.Start(window, static_cast<int>(remaining), static_cast<EaseKind>(0),
                 [frame](double, RECT*) { frame(); },
                 [this, frame] {
                   frame();
                   // glideStart stays set after a glide has ended, so what stops the repetition is
                   // the early return once no time remains.
                   if (!effects_.empty() || cursor_.glideStart != 0) StartTicking();
                 });
}

void Overlay::RenderSprite() {
  HWND window = sprite_window();
  if (!window || !shell_ || !GdiplusStartupOnce()) return;
  RECT client{};
  GetClientRect(window, &client);
  DibCanvas canvas;
  CreateDibCanvas(&canvas, client.right, client.bottom);
  if (!canvas.pixels) {
    ReleaseDibCanvas(&canvas);
    return;
  }
  const uint64_t now = GetTickCount64();
  const IxoPalette palette = shell_->CurrentPalette();
  const float k = dpi_ / 96.0f;
  {
    // The bitmap draws straight into the canvas's pixels without a copy. The inner scope destroys
    // it and the graphics object before the canvas is presented and released.
    Gdiplus::Bitmap bitmap(canvas.width, canvas.height, canvas.width * 4,
                           PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(canvas.pixels));
    Gdiplus::Graphics g(&bitmap);
    // Starts fully transparent, so only the pointer and the effects cover what lies beneath.
    g.Clear(Gdiplus::Color(0, 0, 0, 0));
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    for (const AgentEffect& e : effects_) {
      const double elapsed = static_cast<double>(now - e.start);
      if (e.kind == 0) DrawClick(g, e, elapsed, k, palette.accent);
      if (e.kind == 1) DrawTyping(g, e, elapsed, dpi_, k, palette.accent);
      if (e.kind == 2) DrawScroll(g, e, elapsed, k, palette.accent);
    }
    // Effects are drawn whoever is in control, the pointer only while the agent is. Coming last,
    // it lies on top of them.
    if (cursor_.placed && agent_in_control_) {
      float qx = 0;
      float qy = 0;
      AgentCursorPosition(cursor_, now, &qx, &qy);
      DrawPointer(g, qx, qy, dpi_, palette, title_);
    }
    // Waits until pending drawing has reached the pixels, which Present reads next.
    g.Flush(Gdiplus::FlushIntentionSync);
  }
  (void)sprite_->Present(canvas);
  ReleaseDibCanvas(&canvas);
}

// --- The verbs' entry points ------------------------------------------------------

void MoveAgentCursor(const std::string& task_id, double x, double y) {
  Overlay* overlay = CurrentAgentOverlay();
  // Only one overlay is current, so a verb for a task other than the one it shows is dropped.
  if (!overlay || overlay->task_id() != task_id) return;
  overlay->MoveCursor(x, y, GetTickCount64());
}

void AddAgentEffect(const std::string& task_id, const std::string& kind, bool has_point, double x,
                    double y, double width, double height, double dy) {
  Overlay* overlay = CurrentAgentOverlay();
  if (!overlay || overlay->task_id() != task_id) return;
  // The codes are those that RenderSprite and AgentEffectLifetimeMs tell apart: 0 for a click, 1
  // for typing, 2 for a scroll. An unknown kind is ignored and not shown as a click.
  int32_t code = 0;
  if (kind == "type") {
    code = 1;
  } else if (kind == "scroll") {
    code = 2;
  } else if (kind != "click") {
    return;
  }
  overlay->AddEffect(code, has_point, x, y, width, height, dy, GetTickCount64());
}

}  // namespace ixo_client
