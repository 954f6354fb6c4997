// The split drop cards overlay.
#include "ixo_split_drop_cards.h"

#include <objidl.h>

#include <gdiplus.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "ixo_layer_window.h"
#include "ixo_layered.h"
#include "ixo_text_draw.h"

namespace ixo_client {

namespace {

int Px(int value, int dpi) { return MulDiv(value, dpi > 0 ? dpi : 96, 96); }

Gdiplus::Color ColorOf(COLORREF c, BYTE alpha) {
  return Gdiplus::Color(alpha, GetRValue(c), GetGValue(c), GetBValue(c));
}

void RoundedPath(Gdiplus::GraphicsPath* path, const RECT& r, int radius) {
  AddRoundedRectPath(path, static_cast<float>(r.left), static_cast<float>(r.top),
                     static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top),
                     static_cast<float>(radius));
}

bool HasArea(const RECT& r) { return r.right > r.left && r.bottom > r.top; }

RECT Local(RECT r, const RECT& area) {
  OffsetRect(&r, -area.left, -area.top);
  return r;
}

RECT Highlight(const SplitDropCardsState& s) {
  const RECT& a = s.area;
  if (s.splitMode) {
    if (s.zone == kSplitZoneInsert) return SplitInsertionRect(s, s.paneIndex);
    if (s.zone == kSplitZonePane) {
      const std::vector<RECT> panes = SplitPaneRects(s);
      if (s.paneIndex >= 0 && s.paneIndex < static_cast<int>(panes.size())) return panes[s.paneIndex];
    }
    return {};
  }
  const int halfW = (a.right - a.left) / 2;
  const int halfH = (a.bottom - a.top) / 2;
  switch (s.zone) {
    case kSplitZoneLeft:
      return {a.left, a.top, a.left + halfW, a.bottom};
    case kSplitZoneRight:
      return {a.right - halfW, a.top, a.right, a.bottom};
    case kSplitZoneTop:
      return {a.left, a.top, a.right, a.top + halfH};
    case kSplitZoneBottom:
      return {a.left, a.bottom - halfH, a.right, a.bottom};
    default:
      return {};
  }
}

// The filled part of card i's icon.
Gdiplus::RectF IconPart(const Gdiplus::RectF& icon, int card, bool fifth, int panes, bool stacked,
                        float band) {
  if (fifth) return {icon.X, icon.Y, icon.Width, band};
  if (panes < 2) {
    switch (card) {
      case 0:
        return {icon.X, icon.Y, icon.Width / 2, icon.Height};
      case 1:
        return {icon.X + icon.Width / 2, icon.Y, icon.Width / 2, icon.Height};
      case 2:
        return {icon.X, icon.Y, icon.Width, icon.Height / 2};
      default:
        return {icon.X, icon.Y + icon.Height / 2, icon.Width, icon.Height / 2};
    }
  }
  if (stacked) {
    const float h = icon.Height / panes;
    return {icon.X, icon.Y + h * card, icon.Width, h};
  }
  const float w = icon.Width / panes;
  return {icon.X + w * card, icon.Y, w, icon.Height};
}

void PaintCards(Gdiplus::Graphics& g, const SplitDropCardsState& s, const IxoPalette& p, int dpi) {
  g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  g.Clear(Gdiplus::Color(0, 0, 0, 0));
  RECT highlight = Highlight(s);
  if (HasArea(highlight)) {
    highlight = Local(highlight, s.area);
    InflateRect(&highlight, -Px(8, dpi), -Px(8, dpi));
    if (HasArea(highlight)) {
      Gdiplus::GraphicsPath path;
      RoundedPath(&path, highlight, Px(8, dpi));
      Gdiplus::SolidBrush fill(ColorOf(p.accent, 36));
      g.FillPath(&fill, &path);
      Gdiplus::Pen pen(ColorOf(p.accent, 230), static_cast<float>(Px(2, dpi)));
      g.DrawPath(&pen, &path);
    }
  }
  const int panes = s.splitMode ? static_cast<int>(SplitPaneRects(s).size()) : 0;
  const SplitCards cards = SplitCardLayout(s, dpi, panes);
  const RECT strip = Local(cards.strip, s.area);
  {
    Gdiplus::GraphicsPath path;
    RoundedPath(&path, strip, Px(8, dpi));
    Gdiplus::SolidBrush fill(ColorOf(p.popupBackground, 247));
    g.FillPath(&fill, &path);
    Gdiplus::Pen pen(ColorOf(p.borderStrong, 255), 1.0f);
    g.DrawPath(&pen, &path);
  }
  const RECT fifthCard = Local(cards.cards[4], s.area);
  if (HasArea(fifthCard)) {
    const float x = static_cast<float>(fifthCard.left - Px(8, dpi) / 2);
    Gdiplus::Pen line(ColorOf(p.divider, 255), 1.0f);
    g.DrawLine(&line, x, static_cast<float>(strip.top + Px(8, dpi)), x,
               static_cast<float>(strip.bottom - Px(8, dpi)));
  }
  for (int i = 0; i < 5; ++i) {
    const RECT card = Local(cards.cards[i], s.area);
    if (!HasArea(card)) continue;
    const bool fifth = i == 4;
    const bool selected = s.splitMode && !fifth
                              ? s.zone == kSplitZonePane && i == s.paneIndex
                              : s.zone >= kSplitZoneLeft && s.zone <= kSplitZoneWhole &&
                                    i == s.zone - 1;
    Gdiplus::GraphicsPath path;
    RoundedPath(&path, card, Px(6, dpi));
    COLORREF iconColour = p.textSecondary;
    BYTE iconAlpha = 128;
    if (selected) {
      Gdiplus::SolidBrush fill(ColorOf(p.accent, 41));
      g.FillPath(&fill, &path);
      Gdiplus::Pen pen(ColorOf(p.accent, 255), 1.0f);
      g.DrawPath(&pen, &path);
      iconColour = p.accent;
      iconAlpha = 230;
    }
    const float iw = static_cast<float>(Px(28, dpi));
    const float ih = static_cast<float>(Px(20, dpi));
    const Gdiplus::RectF icon(card.left + (card.right - card.left - iw) * 0.5f,
                              card.top + (card.bottom - card.top - ih) * 0.5f, iw, ih);
    const Gdiplus::RectF part =
        IconPart(icon, i, fifth, panes, s.stacked, static_cast<float>(Px(5, dpi)));
    Gdiplus::Pen outline(ColorOf(iconColour, 255), 1.0f);
    Gdiplus::SolidBrush partFill(ColorOf(iconColour, iconAlpha));
    if (fifth) {
      g.DrawRectangle(&outline, icon);
      g.FillRectangle(&partFill, part);
    } else {
      g.FillRectangle(&partFill, part);
      g.DrawRectangle(&outline, icon);
    }
  }
}

class SplitDropCardsWindow final : public IxoLayerWindow {
 public:
  SplitDropCardsWindow(HWND shell, const IxoPalette& palette) : shell_(shell), palette_(palette) {}
  ~SplitDropCardsWindow() override {
    if (Hwnd()) Destroy();
  }

  void OnLayeredPaint() override { Repaint(); }
  void OnDpiChanged(int) override { Repaint(); }

  void Repaint() {
    if (!Hwnd()) return;
    const PixelImage image = RenderSplitDropCards(state, palette_, dpi());
    if (image.empty()) return;
    if (!ChildPerPixelAlphaShows()) {
      if (Shape(image)) ++paints;
      return;
    }
    DibCanvas canvas;
    CreateDibCanvas(&canvas, image.width, image.height);
    if (canvas.pixels && canvas.ByteSize() == image.bytes.size()) {
      std::memcpy(canvas.pixels, image.bytes.data(), image.bytes.size());
      (void)canvas.PushToLayeredWindow(Hwnd(), nullptr, 255);
      ++paints;
    }
    ReleaseDibCanvas(&canvas);
  }

  // A child cannot show per-pixel alpha in place here (it would show at the
  // screen's corner): its covered pixels become its region and paint opaque.
  bool Shape(const PixelImage& image) {
    const auto* pixels = reinterpret_cast<const uint32_t*>(image.bytes.data());
    picture_.assign(pixels, pixels + static_cast<size_t>(image.width) * image.height);
    width_ = image.width;
    height_ = image.height;
    const std::vector<uint32_t>& picture = picture_;
    const int w = width_;
    return ShapeChildWindow(Hwnd(), width_, height_, [&picture, w](double x, double y) {
      const size_t i = static_cast<size_t>(static_cast<int>(y)) * w + static_cast<int>(x);
      return i < picture.size() ? (picture[i] >> 24) / 255.0 : 0.0;
    });
  }

  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override {
    if ((message == WM_PAINT || message == WM_PRINTCLIENT) && !picture_.empty()) {
      PaintClient(Hwnd(), message, wParam,
                  [this](HDC dc) { PaintPictureOpaque(dc, picture_, width_, height_); });
      *handled = true;
      return 0;
    }
    return IxoLayerWindow::OnMessage(message, wParam, lParam, handled);
  }

  HWND shell_;
  IxoPalette palette_;
  std::vector<uint32_t> picture_;
  int width_ = 0;
  int height_ = 0;
  SplitDropCardsState state;
  bool shown = false;
  int paints = 0;
};

SplitDropCardsWindow* g_cards = nullptr;

}  // namespace

PixelImage RenderSplitDropCards(const SplitDropCardsState& state, const IxoPalette& palette,
                                int dpi) {
  const int w = state.area.right - state.area.left;
  const int h = state.area.bottom - state.area.top;
  PixelImage out;
  if (w <= 0 || h <= 0 || !GdiplusStartupOnce()) return out;
  out.width = w;
  out.height = h;
  out.bytes.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
  {
    Gdiplus::Bitmap bitmap(w, h, w * 4, PixelFormat32bppPARGB, out.bytes.data());
    Gdiplus::Graphics g(&bitmap);
    PaintCards(g, state, palette, dpi);
  }
  return out;
}

bool SameSplitDropCards(const SplitDropCardsState& a, const SplitDropCardsState& b) {
  if (!EqualRect(&a.area, &b.area) || a.splitMode != b.splitMode || a.stacked != b.stacked ||
      a.canAddPane != b.canAddPane || a.zone != b.zone || a.paneIndex != b.paneIndex ||
      a.fractions.size() != b.fractions.size() || a.paneRects.size() != b.paneRects.size()) {
    return false;
  }
  for (size_t i = 0; i < a.fractions.size(); ++i) {
    if (!(a.fractions[i] == b.fractions[i])) return false;  // NaN never equals
  }
  for (size_t i = 0; i < a.paneRects.size(); ++i) {
    if (!EqualRect(&a.paneRects[i], &b.paneRects[i])) return false;
  }
  return true;
}

void ShowSplitDropCards(HWND shell, const IxoPalette& palette, const SplitDropCardsState& state) {
  if (!shell || !IsWindow(shell)) return;
  // Another shell's overlay, or one whose window went with its shell.
  if (g_cards && (g_cards->shell_ != shell || !g_cards->Hwnd())) HideSplitDropCards();
  if (!g_cards) {
    auto cards = std::make_unique<SplitDropCardsWindow>(shell, palette);
    WindowClassSpec cls;
    cls.className = kSplitDropCardsClass;
    IxoLayerOptions options;
    options.exStyle = WS_EX_NOPARENTNOTIFY;
    options.layered = true;
    options.clickThrough = true;
    if (!cards->Create(cls, shell, RECT{0, 0, 0, 0}, options)) return;
    g_cards = cards.release();
  }
  g_cards->palette_ = palette;
  const bool unchanged = g_cards->shown && SameSplitDropCards(g_cards->state, state);
  g_cards->state = state;
  if (unchanged) return;
  g_cards->SetBounds(state.area);
  g_cards->Show();
  g_cards->shown = true;
  g_cards->Repaint();
}

void HideSplitDropCards() {
  SplitDropCardsWindow* cards = g_cards;
  g_cards = nullptr;
  delete cards;
}

HWND SplitDropCardsWindowForTesting() { return g_cards ? g_cards->Hwnd() : nullptr; }
int SplitDropCardsPaintsForTesting() { return g_cards ? g_cards->paints : 0; }

}  // namespace ixo_client
