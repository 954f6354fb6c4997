/*
 * Shows one download as a small popover with an icon, a name, a status line and action buttons.
 * Update stores a fresh record and calls Layout when the shape has changed; Layout derives the
 * buttons and registers their hit rectangles, which painting, clicks and ButtonsJson then share.
 * Painting goes straight to the window, or through a DIB canvas whose alpha is rewritten when the
 * acrylic backdrop is on. Hover changes and button verbs go to the controller, which decides what
 * happens to the download.
 */
#include "ixo_living_download.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "ixo_downloads_popover.h"
#include "ixo_i18n.h"
#include "ixo_living_downloads.h"
#include "ixo_overlay_color.h"
#include "ixo_shapes.h"
#include "ixo_text_draw.h"
#include "ixo_text_conversion.h"
#include "ixo_text_util.h"
#include "ixo_window_effects.h"

namespace ixo_client {
namespace {

constexpr int kWidth = 320;
constexpr int kMargin = 12;
constexpr int kIcon = 40;
constexpr int kHeight = kIcon + 2 * kMargin;
// COLORREF stores blue in the high byte, so 0x008AF0 is red F0, green 8A, blue 00.
constexpr COLORREF kOrange = 0x008AF0;
constexpr COLORREF kRed = 0x363EE0;
constexpr double kPi = 3.14159265358979323846;

// These are also the conditions under which LivingDownloadButtons returns a single cancel button,
// so ring mode draws exactly one ring.
bool RingMode(const DownloadItem& record) {
  return record.state == "in_progress" && record.danger == "normal";
}

const std::wstring& NameOrUrl(const DownloadItem& record) {
  return record.name.empty() ? record.url : record.name;
}

}  // namespace

// Danger is tested before state, so a complete download with a warning offers keep and discard,
// not show. The order of the list is the order from left to right, and a state matched by no test
// gets a lone dismiss button.
std::vector<LivingDownloadButton> LivingDownloadButtons(const DownloadItem& item) {
  if (item.danger == "warning") {
    return {{"keep", 0xE73E, "downloads.livingItem.safetyWarning.keepButtonTooltip"},
            {"discard", 0xE74D, "downloads.livingItem.safetyWarning.discardButtonTooltip"}};
  }
  if (item.danger == "blocked" || item.danger == "policyBlocked") {
    return {{"discard", 0xE74D, "downloads.livingItem.blocked.discardButtonTooltip"}};
  }
  if (item.danger == "scanning") {
    return {{"cancel", 0xE74D, "downloads.livingItem.safetyScan.cancelButtonTooltip"}};
  }
  if (item.state == "complete") {
    return {{"copy", 0xE71B, "downloads.livingItem.copyLinkButtonTooltip"},
            {"show", 0xE838, "downloads.item.showInFolderButtonTooltip"},
            {"dismiss", 0xE711, "downloads.livingItem.completed.dismissButtonTooltip"}};
  }
  if (item.state == "in_progress") {
    return {{"cancel", 0xE711, "downloads.item.cancelButtonTooltip"}};
  }
  if (item.state == "interrupted") {
    return {{"resume", 0xE72C, "downloads.livingItem.retryButtonTooltip"},
            {"dismiss", 0xE711, "downloads.livingItem.interrupted.dismissButtonTooltip"}};
  }
  return {{"dismiss", 0xE711, "downloads.livingItem.cancelled.dismissButtonTooltip"}};
}

std::vector<uint32_t> ProgressRingPixels(int n, double thickness, double fraction,
                                         COLORREF colour) {
  // The size is clamped before the cast, because a negative n would turn into a huge size_t.
  std::vector<uint32_t> pixels(static_cast<size_t>(std::max(n, 0)) * std::max(n, 0), 0);
  const double f = std::clamp(fraction, 0.0, 1.0);
  if (n <= 0 || f <= 0) return pixels;
  // Each pixel is sampled on a 4 by 4 grid, and the number of samples inside the arc becomes its
  // alpha, which smooths the edges.
  static constexpr double kOffsets[4] = {0.125, 0.375, 0.625, 0.875};
  const double outer = n / 2.0;
  const double inner = outer - thickness;
  const double sweep = 2 * kPi * f;
  const uint32_t r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      int k = 0;
      for (double a : kOffsets) {
        for (double c : kOffsets) {
          const double dx = x + a - outer, dy = y + c - outer;
          const double d = std::sqrt(dx * dx + dy * dy);
          if (d < inner || d > outer) continue;
          // Swapping the arguments and negating dy puts angle zero at the top and makes it grow
          // clockwise. The rightmost point has dx > 0 and dy = 0, which gives pi / 2, so a
          // fraction of 0.25 fills the top right quarter.
          double theta = std::atan2(dx, -dy);
          if (theta < 0) theta += 2 * kPi;
          if (theta <= sweep) ++k;
        }
      }
      if (k == 0) continue;
      // Colours are premultiplied by alpha. With 8 of 16 samples alpha is 127, and a red of 240 is
      // stored as 240 * 127 / 255 = 119.
      const uint32_t alpha = static_cast<uint32_t>(k) * 255 / 16;
      pixels[static_cast<size_t>(y) * n + x] =
          (alpha << 24) | ((r * alpha / 255) << 16) | ((g * alpha / 255) << 8) | (b * alpha / 255);
    }
  }
  return pixels;
}

void ComposeAcrylicPixels(uint32_t* pixels, size_t count, COLORREF surface, bool dark) {
  // The surface shows the blur through; what is drawn on it stays opaque.
  const uint32_t s = (GetRValue(surface) << 16) | (GetGValue(surface) << 8) | GetBValue(surface);
  const uint32_t o = OverlayColorFor(s, dark ? 0x000000 : 0xFFFFFF);
  for (size_t i = 0; i < count; ++i) {
    // The high byte is masked off so that only the colour decides whether a pixel is bare surface.
    const uint32_t p = pixels[i] & 0x00FFFFFF;
    pixels[i] = p == s ? o : OverlayColorForTinted(p, s, o, 0);
  }
}

IxoLivingDownload::IxoLivingDownload(IxoLivingDownloads* controller, int32_t id)
    : controller_(controller), id_(id) {}

IxoLivingDownload::~IxoLivingDownload() { ReleaseDibCanvas(&canvas_); }

void IxoLivingDownload::Update(const DownloadItem& record, bool acrylic) {
  SetMaterial(acrylic);
  // Compared before record_ is overwritten. Progress figures are left out on purpose of the test,
  // so a change in bytes received only repaints; empty hit rectangles mean Layout has not run yet.
  const bool sameShape = record.state == record_.state && record.danger == record_.danger &&
                         record.name == record_.name && record.paused == record_.paused;
  record_ = record;
  if (sameShape && !HitRects().empty()) {
    Invalidate();
    return;
  }
  Layout();
  // The hover follows the new buttons.
  POINT cursor{};
  RECT client{};
  if (Hwnd() && GetCursorPos(&cursor) && ScreenToClient(Hwnd(), &cursor) &&
      GetClientRect(Hwnd(), &client) && PtInRect(&client, cursor)) {
    // The pointer may now rest on a different button without having moved, so a move is posted to
    // have the hover worked out again.
    PostMessageW(Hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(cursor.x, cursor.y));
  }
  Invalidate();
}

void IxoLivingDownload::SetMaterial(bool acrylic) {
  const bool dark = palette().dark;
  // The dark flag matters only while acrylic is on. After a failed attempt acrylic_ stays false,
  // so the next call asking for acrylic tries again.
  if (acrylic_ == acrylic && (!acrylic || dark == acrylicDark_)) return;
  const bool ok = Hwnd() && SetAcrylicBackdrop(Hwnd(), acrylic, dark);
  acrylic_ = acrylic && ok;
  acrylicDark_ = dark;
  if (!acrylic_) {
    ReleaseDibCanvas(&canvas_);
    // Clears whatever a failed attempt left.
    if (acrylic && Hwnd()) SetAcrylicBackdrop(Hwnd(), false, dark);
  }
  Invalidate();
}

// Works in client pixels from the current record and dpi. At 96 dpi the card is 320 by 64 and the
// icon spans 12 to 52. Three 28 pixel buttons start at 216, 248 and 280, which leaves the name and
// status from 64 to 204.
void IxoLivingDownload::Layout() {
  buttons_ = LivingDownloadButtons(record_);
  const int m = Scale(RingMode(record_) ? 32 : 28);
  const int w = Scale(kWidth), h = Scale(kHeight), margin = Scale(kMargin);
  iconRect_ = RECT{margin, margin, margin + Scale(kIcon), margin + Scale(kIcon)};
  ClearHitRects();
  // The body covers the whole card, buttons included. Its id must stay below the first button id,
  // since the other methods tell buttons apart by subtracting that id.
  AddHitRect(RECT{0, 0, w, h}, kLivingDownloadBodyHitId, NameOrUrl(record_), 3, false, true,
             false);
  std::vector<RECT> rects(buttons_.size());
  int x = w - margin;
  // Buttons are placed from the right edge inwards, so the last one always sits at the margin.
  // Testing before the decrement keeps the unsigned index from wrapping.
  for (size_t i = buttons_.size(); i-- > 0;) {
    rects[i] = RECT{x - m, h / 2 - m / 2, x, h / 2 - m / 2 + m};
    x -= m + Scale(4);
  }
  for (size_t k = 0; k < buttons_.size(); ++k) {
    AddHitRect(rects[k], kLivingDownloadFirstButtonHitId + static_cast<int>(k),
               I18nString(buttons_[k].tooltipKey), 1, false, true, false);
  }
  const int left = iconRect_.right + margin;
  const int right = rects.empty() ? w - margin : rects.front().left - margin;
  nameRect_ = RECT{left, margin, right, h / 2 - Scale(2)};
  statusRect_ = RECT{left, h / 2 + Scale(2), right, h - margin};
  size_ = SIZE{w, h};
}

// Gives an empty rectangle when there is no such button.
RECT IxoLivingDownload::ButtonRect(int k) const {
  const HitRect* hit = FindHitRect(kLivingDownloadFirstButtonHitId + k);
  return hit ? hit->bounds : RECT{};
}

base::ListValue IxoLivingDownload::ButtonsJson() const {
  base::ListValue list;
  for (const HitRect& hit : HitRects()) {
    // The id offset is the index into buttons_; the body falls outside the range and is skipped.
    const int k = hit.id - kLivingDownloadFirstButtonHitId;
    if (k < 0 || k >= static_cast<int>(buttons_.size())) continue;
    base::DictValue button;
    button.Set("verb", buttons_[k].verb);
    button.Set("name", WideToUtf8(hit.name));
    button.Set("x", static_cast<int>(hit.bounds.left));
    button.Set("y", static_cast<int>(hit.bounds.top));
    button.Set("width", static_cast<int>(hit.bounds.right - hit.bounds.left));
    button.Set("height", static_cast<int>(hit.bounds.bottom - hit.bounds.top));
    list.Append(base::Value(std::move(button)));
  }
  return list;
}

void IxoLivingDownload::Paint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const int w = client.right - client.left, h = client.bottom - client.top;
  if (!acrylic_ || w <= 0 || h <= 0) {
    PaintContent(dc);
    return;
  }
  // The canvas is kept between paints and rebuilt only when the client size changes or no pixels
  // exist.
  if (canvas_.width != w || canvas_.height != h || !canvas_.pixels) {
    ReleaseDibCanvas(&canvas_);
    CreateDibCanvas(&canvas_, w, h);
  }
  // Without a canvas the card is still painted, just opaque.
  if (!canvas_.pixels) {
    PaintContent(dc);
    return;
  }
  PaintContent(canvas_.dc);
  // GDI may batch its drawing, so it has to be flushed before the pixels are read directly.
  GdiFlush();
  ComposeAcrylicPixels(canvas_.pixels, static_cast<size_t>(w) * h, palette().popupBackground,
                       palette().dark);
  BitBlt(dc, 0, 0, w, h, canvas_.dc, 0, 0, SRCCOPY);
}

void IxoLivingDownload::PaintContent(HDC dc) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const IxoPalette& p = palette();
  FillSolidRect(dc, &client, p.popupBackground);
  SetBkMode(dc, TRANSPARENT);
  icons_.Draw(dc, iconRect_, record_.path.empty() ? record_.name : record_.path, Scale(kIcon));
  DrawDownloadLine(dc, NameOrUrl(record_), nameRect_, fonts().GetUiFont(13, 500), p.text,
           DT_PATH_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_BOTTOM);
  const UINT statusFormat = DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE;
  HFONT statusFont = fonts().GetUiFont(11, 400);
  // A download with a danger shows its status text in place of the host: orange while scanning or
  // warning, red for the rest.
  if (record_.danger != "normal") {
    const std::optional<const char*> key = DownloadStatusKey(record_);
    const COLORREF colour =
        record_.danger == "scanning" || record_.danger == "warning" ? kOrange : kRed;
    if (key) DrawDownloadLine(dc, I18nString(*key), statusRect_, statusFont, colour, statusFormat);
  } else if (!record_.host.empty()) {
    DrawDownloadLine(dc, I18nFormat("downloads.item.sourceHostLabel", {record_.host}), statusRect_,
             statusFont, p.textSecondary, statusFormat);
  }
  const bool ring = RingMode(record_);
  const std::vector<HitRect>& rects = HitRects();
  for (int i = 0; i < static_cast<int>(rects.size()); ++i) {
    const int k = rects[i].id - kLivingDownloadFirstButtonHitId;
    if (k < 0 || k >= static_cast<int>(buttons_.size())) continue;
    // hover_index counts hit rectangles, body included, so it is compared with i and not with the
    // button index k.
    const bool hovered = i == hover_index();
    const RECT& r = rects[i].bounds;
    if (ring) {
      DrawProgressRing(dc, r, hovered);
    } else if (hovered) {
      FillRoundRect(dc, &r, Scale(6), p.pressed);
    }
    DrawDownloadLine(dc, std::wstring(1, buttons_[k].glyph), r,
             fonts().Get(FontKey{ring ? 10 : 12, 400, IconFontFace()}),
             hovered ? p.text : p.textSecondary,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  if (!rounded_applied()) StrokeDownloadSurfaceBorder(dc, client, p.border);
}

void IxoLivingDownload::DrawProgressRing(HDC dc, const RECT& r, bool hovered) {
  const IxoPalette& p = palette();
  const COLORREF c = record_.paused ? kOrange : p.accent;
  // The ring is 2.5 pixels thick at 96 dpi and 3.75 at 144. The track needs whole pixels and
  // rounds that to 4, while the arc keeps the fraction.
  const double t = dpi() * 2.5 / 96;
  if (hovered) FillEllipse(dc, &r, p.pressed);
  StrokeEllipse(dc, &r, static_cast<COLORREF>(BlendRgb(c, p.popupBackground, 38)),
                std::max(1, static_cast<int>(std::lround(t))));
  // With no known total there is no fraction to show, so only the faint track remains.
  if (record_.total <= 0) return;
  const double f = std::clamp(record_.received / record_.total, 0.0, 1.0);
  if (f <= 0) return;
  // Layout makes the buttons square, so the width serves for both dimensions.
  const int n = r.right - r.left;
  const std::vector<uint32_t> pixels = ProgressRingPixels(n, t, f, c);
  BlendPixels(dc, &r, pixels.data(), n, n);
}

LRESULT IxoLivingDownload::OnMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                     bool* handled) {
  // hovered_ lets through only the first move after entering, so the controller hears of each
  // change once. Both messages still go on to the base class.
  if (message == WM_MOUSEMOVE && !hovered_) {
    hovered_ = true;
    controller_->MarkHovered(id_);
  } else if (message == WM_MOUSELEAVE && hovered_) {
    hovered_ = false;
    controller_->SetHovered(id_, false);
  }
  return IxoPopover::OnMessage(message, wParam, lParam, handled);
}

void IxoLivingDownload::OnLButtonUp(int hitIndex, POINT point) {
  const std::vector<HitRect>& rects = HitRects();
  if (hitIndex < 0 || hitIndex >= static_cast<int>(rects.size())) return;
  const int id = rects[hitIndex].id;
  if (id >= kLivingDownloadFirstButtonHitId) {
    const int k = id - kLivingDownloadFirstButtonHitId;
    if (k >= static_cast<int>(buttons_.size())) return;
    // The action may retire this window: it is destroyed on a later tick.
    controller_->RunAction(id_, buttons_[k].verb);
    return;
  }
  const uint64_t now = GetTickCount64();
  // Double clicks are detected here from two releases on the body, close in time and position.
  // With a 500 ms limit, releases at 1000 and 1300 open the file.
  if (lastClick_ != 0 && now - lastClick_ <= GetDoubleClickTime() &&
      std::abs(point.x - lastPoint_.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
      std::abs(point.y - lastPoint_.y) <= GetSystemMetrics(SM_CYDOUBLECLK)) {
    // Zero means no pending click, so a third quick release starts a new pair instead of opening
    // the file again.
    lastClick_ = 0;
    lastPoint_ = point;
    if (CanOpenDownload(record_)) controller_->RunAction(id_, "open");
    return;
  }
  lastClick_ = now;
  lastPoint_ = point;
}

void IxoLivingDownload::OnDpiChanged(int) {
  // Icons are drawn at a dpi-scaled size, so those held for the old dpi are dropped. This window
  // is laid out before the controller, so size_ is already current when the controller runs its
  // own layout.
  icons_.Clear();
  Layout();
  controller_->Layout();
}

// The Space's own colours; the window fills with its popover surface.
void IxoLivingDownload::ResolvePalette(IxoPalette* out) { *out = controller_->Palette(); }

}  // namespace ixo_client
