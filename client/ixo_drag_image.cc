// The drag image: GDI+ rendering of the rounded row and the page card, and
// the layered popup that carries them.
#include "ixo_drag_image.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "ixo_animator.h"
#include "ixo_shapes.h"
#include "ixo_text_draw.h"
#include "ixo_window.h"

namespace ixo_client {

namespace {

using Gdiplus::REAL;

// Scales a size given for 96 DPI, rounding to the nearest pixel: 12 becomes 18 at 144 DPI. A DPI
// of 0 or less counts as 96.
int Px(int value, int dpi) { return MulDiv(value, dpi > 0 ? dpi : 96, 96); }

Gdiplus::Color ColorOf(COLORREF c, BYTE alpha = 255) {
  return Gdiplus::Color(alpha, GetRValue(c), GetGValue(c), GetBValue(c));
}

// Copies the pixels into a tightly packed top-down buffer of 4 bytes per pixel. If the lock fails
// the result stays empty, which callers treat as no picture.
PixelImage BytesOf(Gdiplus::Bitmap& bitmap) {
  PixelImage out;
  const int w = static_cast<int>(bitmap.GetWidth());
  const int h = static_cast<int>(bitmap.GetHeight());
  Gdiplus::Rect all(0, 0, w, h);
  Gdiplus::BitmapData data;
  if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) !=
      Gdiplus::Ok) {
    return out;
  }
  out.width = w;
  out.height = h;
  out.bytes.resize(static_cast<size_t>(w) * h * 4);
  // Copied row by row because the bitmap's Stride can differ from width * 4, while the target has
  // no padding between rows.
  for (int y = 0; y < h; ++y) {
    std::memcpy(out.bytes.data() + static_cast<size_t>(y) * w * 4,
                static_cast<const uint8_t*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
                static_cast<size_t>(w) * 4);
  }
  bitmap.UnlockBits(&data);
  return out;
}

// A premultiplied buffer with rounded corners and, when asked, an outline.
PixelImage RoundPremultiplied(const PixelImage& source, int radius, bool outline,
                              COLORREF outlineColour) {
  if (source.empty() || !GdiplusStartupOnce()) return {};
  // The GDI+ bitmap below works directly on this memory instead of copying it, so the buffer must
  // outlive `src`. Being declared first, it is destroyed last.
  std::vector<uint8_t> bytes = source.bytes;
  Gdiplus::Bitmap src(source.width, source.height, source.width * 4, PixelFormat32bppPARGB,
                      bytes.data());
  Gdiplus::Bitmap out(source.width, source.height, PixelFormat32bppPARGB);
  {
    // The Graphics lives in its own block so that it is gone, and its drawing finished, before
    // BytesOf locks the bitmap.
    Gdiplus::Graphics g(&out);
    g.Clear(Gdiplus::Color(0, 0, 0, 0));
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    // The picture is filled in as a texture rather than clipped to the path, because GDI+ smooths
    // the edge of a filled path but not that of a clip region.
    Gdiplus::TextureBrush brush(&src);
    Gdiplus::GraphicsPath path;
    AddRoundedRectPath(&path, 0, 0, static_cast<REAL>(source.width),
                       static_cast<REAL>(source.height), static_cast<REAL>(radius));
    g.FillPath(&brush, &path);
    if (outline) {
      Gdiplus::GraphicsPath edge;
      // The half-pixel inset puts the 1-pixel pen on whole pixels: its line is centred on 0.5 and
      // so covers 0 to 1. On the edge itself, half of it would fall outside the bitmap.
      AddRoundedRectPath(&edge, 0.5f, 0.5f, static_cast<REAL>(source.width - 1),
                         static_cast<REAL>(source.height - 1), static_cast<REAL>(radius));
      Gdiplus::Pen pen(ColorOf(outlineColour, 140), 1.0f);
      g.DrawPath(&pen, &edge);
    }
  }
  return BytesOf(out);
}

// Scales the picture to fill `rect` without distortion and crops the overhang evenly. A 400 x 200
// picture in 220 x 160 takes the larger factor, max(0.55, 0.8) = 0.8, becomes 320 x 160 and loses
// 50 pixels at the left and right. ResetClip also drops a clip the caller may have set.
void DrawCover(Gdiplus::Graphics& g, const PixelImage& picture, const Gdiplus::RectF& rect) {
  if (picture.empty() || rect.Width <= 0 || rect.Height <= 0) return;
  std::vector<uint8_t> bytes = picture.bytes;
  Gdiplus::Bitmap bitmap(picture.width, picture.height, picture.width * 4,
                         PixelFormat32bppPARGB, bytes.data());
  const REAL scale = std::max(rect.Width / picture.width, rect.Height / picture.height);
  const REAL w = picture.width * scale;
  const REAL h = picture.height * scale;
  g.SetClip(rect);
  g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
  g.DrawImage(&bitmap, rect.X + (rect.Width - w) / 2, rect.Y + (rect.Height - h) / 2, w, h);
  g.ResetClip();
}

// A thumbnail fills the pane and ends the matter; otherwise the icon with the title below it is
// centred as one group.
void DrawPane(Gdiplus::Graphics& g, const DragCardPane& pane, const RECT& r,
              const IxoPalette& palette, int dpi) {
  const Gdiplus::RectF rect(static_cast<REAL>(r.left), static_cast<REAL>(r.top),
                            static_cast<REAL>(r.right - r.left),
                            static_cast<REAL>(r.bottom - r.top));
  if (!pane.thumbnail.empty()) {
    DrawCover(g, pane.thumbnail, rect);
    return;
  }
  const int box = Px(28, dpi);
  const int margin = Px(12, dpi);
  const int gap = Px(10, dpi);
  Gdiplus::FontFamily face(L"Segoe UI");
  const Gdiplus::FontFamily* family =
      face.IsAvailable() ? &face : Gdiplus::FontFamily::GenericSansSerif();
  Gdiplus::Font font(family, static_cast<REAL>(Px(12, dpi)), Gdiplus::FontStyleRegular,
                     Gdiplus::UnitPixel);
  Gdiplus::StringFormat format;
  format.SetAlignment(Gdiplus::StringAlignmentCenter);
  format.SetLineAlignment(Gdiplus::StringAlignmentNear);
  format.SetTrimming(Gdiplus::StringTrimmingEllipsisWord);
  format.SetFormatFlags(Gdiplus::StringFormatFlagsLineLimit);
  const REAL w = std::max<REAL>(rect.Width - 2 * margin, 0);
  REAL h = 0;
  if (font.GetLastStatus() == Gdiplus::Ok && !pane.title.empty() && w > 0) {
    const REAL line = font.GetHeight(&g);
    Gdiplus::RectF measured;
    g.MeasureString(pane.title.c_str(), static_cast<INT>(pane.title.size()), &font,
                    Gdiplus::RectF(0, 0, w, 8 * line), &format, &measured);
    // The text is measured with room for eight lines and then held to two: at a line height of 16,
    // a one-line title keeps 16 and a four-line one gets 32. Without a title, a usable font or any
    // width, h stays 0 and only the icon is placed.
    h = std::min(2 * line, measured.Height);
  }
  // In a pane 160 high with a 28 box, a gap of 10 and a title of 32, the group is 70 high; the
  // icon starts at 45 and the title at 83.
  const REAL group = h > 0 ? box + gap + h : static_cast<REAL>(box);
  const REAL x = rect.X + (rect.Width - box) / 2;
  const REAL y = rect.Y + (rect.Height - group) / 2;
  if (!pane.icon.empty()) {
    const int size = CardIconSize(pane.icon, box);
    std::vector<uint8_t> bytes = pane.icon.bytes;
    Gdiplus::Bitmap icon(pane.icon.width, pane.icon.height, pane.icon.width * 4,
                         PixelFormat32bppPARGB, bytes.data());
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
    // An icon drawn smaller than the box is centred in it, so the title keeps its place.
    g.DrawImage(&icon, x + (box - size) / 2.0f, y + (box - size) / 2.0f,
                static_cast<REAL>(size), static_cast<REAL>(size));
  } else {
    Gdiplus::Font glyphs(IconFontFace(), 0.8f * box, Gdiplus::FontStyleRegular,
                         Gdiplus::UnitPixel);
    Gdiplus::StringFormat centred;
    centred.SetAlignment(Gdiplus::StringAlignmentCenter);
    centred.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    Gdiplus::SolidBrush ink(ColorOf(palette.textSecondary));
    g.DrawString(L"\xE774", 1, &glyphs,
                 Gdiplus::RectF(x, y, static_cast<REAL>(box), static_cast<REAL>(box)), &centred,
                 &ink);
  }
  if (h > 0) {
    Gdiplus::SolidBrush ink(ColorOf(palette.text));
    g.DrawString(pane.title.c_str(), static_cast<INT>(pane.title.size()), &font,
                 Gdiplus::RectF(rect.X + margin, y + box + gap, w, h), &format, &ink);
  }
}

class DragImageWindow;
// Owns the window object: CreateDragImage releases the new object into it and DestroyDragImage
// deletes it. Declared before the class because OnDestroy compares against it.
DragImageWindow* g_image = nullptr;

class DragImageWindow final : public IxoWindow {
 public:
  DragImageWindow(HWND owner, int dpi) : owner_(owner), dpi_(dpi) {
    WindowClassSpec spec;
    spec.className = kDragImageClass;
    // The rectangle is empty because Push sets size and position with the pixels. With
    // WS_EX_LAYERED and WS_EX_TRANSPARENT the mouse goes through to the windows below, so the
    // image under the pointer does not hide the drop target. A failed creation shows as a null
    // Hwnd(), which CreateDragImage checks.
    Create(spec,
           WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST,
           WS_POPUP, RECT{}, owner, L"");
  }
  ~DragImageWindow() override {
    // A running slide holds the window handle, so it is cancelled while that handle still exists,
    // before Destroy.
    if (Hwnd()) IxoAnimator::Current().CancelForWindow(Hwnd());
    Destroy();
  }
  // Its pixels are pushed as a layered window (Push), never painted.
  void Paint(HDC, const RECT&) override {}
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override {
    if (message == WM_PRINTCLIENT && !shown_.empty()) {
      // Layered pixels never pass through WM_PAINT; printing shows them.
      const RECT box{0, 0, shown_.width, shown_.height};
      BlendPixels(reinterpret_cast<HDC>(wParam), &box, shown_.bytes.data(), shown_.width,
                  shown_.height);
      *handled = true;
      return 0;
    }
    return IxoWindow::OnMessage(message, wParam, lParam, handled);
  }
  void OnDestroy() override {
    // DestroyDragImage has already cleared the pointer when it gets here. This covers a window
    // destroyed another way, such as together with its owner.
    if (g_image == this) g_image = nullptr;
  }

  // Shows `image` with its top-left corner at `at`, both in screen pixels. It also makes a hidden
  // window visible again. The result tells whether the pixels reached the window.
  bool Push(const PixelImage& image, POINT at) {
    if (!Hwnd() || image.empty()) return false;
    BITMAPINFO info{};
    // The negative height makes the bitmap top-down like PixelImage. Rows of 32-bit pixels need no
    // padding, so one memcpy is enough.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), image.width, -image.height, 1, 32, BI_RGB};
    HDC screen = GetDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool pushed = false;
    if (bitmap && bits) {
      std::memcpy(bits, image.bytes.data(), image.bytes.size());
      HDC memory = CreateCompatibleDC(screen);
      HGDIOBJ old = SelectObject(memory, bitmap);
      SIZE size{image.width, image.height};
      POINT origin{0, 0};
      // The image's own premultiplied alpha is multiplied by kDragImageAlpha, so the whole image
      // is faded while its rounded corners stay clear.
      BLENDFUNCTION blend{AC_SRC_OVER, 0, kDragImageAlpha, AC_SRC_ALPHA};
      // Position, size and pixels change in a single call, so switching between row, card and
      // preview shows no frame with the new size and the old picture.
      pushed = UpdateLayeredWindow(Hwnd(), screen, &at, &size, memory, &origin, 0, &blend,
                                   ULW_ALPHA) != FALSE;
      SelectObject(memory, old);
      DeleteDC(memory);
    }
    if (bitmap) DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
    SetWindowPos(Hwnd(), HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Kept for WM_PRINTCLIENT, since layered pixels cannot be painted again on request.
    shown_ = image;
    return pushed;
  }
  const PixelImage& Shown() const { return shown_; }

  // Top-left corner for the pointer in the current mode.
  POINT Anchor(POINT p) const {
    // A preview is centred on the pointer; a card has the pointer at its middle, three quarters
    // down. For a 220 x 160 card and a pointer at (500, 400) the corner is (390, 280). If the
    // picture of the current mode is empty, the row's grab offset is used instead.
    if (mode == 1 && !preview.empty()) return {p.x - preview.width / 2, p.y - preview.height / 2};
    const PixelImage& image = mode == 3 ? newTabCard : card;
    if ((mode == 2 || mode == 3) && !image.empty()) {
      return {p.x - image.width / 2, p.y - image.height * 3 / 4};
    }
    return {p.x - grab.x, p.y - grab.y};
  }

  // Glides the row from the window's present place to the top-left corner of `target` and then
  // removes the image.
  void SlideBack(const RECT& target) {
    RECT r{};
    GetWindowRect(Hwnd(), &r);
    POINT start{r.left, r.top};
    // A card or preview turns back into the row first, at the same corner, so it is the row that
    // returns to its place.
    if (mode != 0) {
      Push(row, start);
      mode = 0;
    }
    // From here on Live() gives null, so calls to show, move or hide the image no longer disturb
    // the slide. DestroyDragImage and a new CreateDragImage still end it.
    sliding = true;
    ShowWindow(Hwnd(), SW_SHOWNOACTIVATE);
    const POINT end{target.left, target.top};
    HWND window = Hwnd();
    // The animator runs linearly and the easing is applied in the frame: at t = 0.5 the eased
    // value is 0.875, so a slide from x = 100 to 300 is already at 275. The frame captures the
    // handle and the points rather than `this`, and the completion deletes this object.
    IxoAnimator::Current().Start(
        window, kDragImageSlideMs, kLinear,
        [window, start, end](double t, RECT*) {
          const double e = DragImageSlideEase(t);
          SetWindowPos(window, HWND_TOPMOST, static_cast<int>(std::lround(start.x + (end.x - start.x) * e)),
                       static_cast<int>(std::lround(start.y + (end.y - start.y) * e)), 0, 0,
                       SWP_NOSIZE | SWP_NOACTIVATE);
        },
        [] { DestroyDragImage(); });
  }

  HWND owner_;
  int dpi_;
  // Which picture is shown: 0 the row, 1 the preview, 2 the card, 3 the new-tab card. Anchor
  // depends on it, so it has to be set before Anchor is called for a Push.
  int mode = 0;
  PixelImage row;
  PixelImage card;
  PixelImage newTabCard;
  PixelImage preview;
  // The pointer's offset from the row's top-left corner when the image was created; it keeps the
  // row hanging where it was grabbed.
  POINT grab{};
  bool sliding = false;

 private:
  PixelImage shown_;
};

// The image that may still be changed, or null if there is none, its window is gone or it is
// sliding back.
DragImageWindow* Live() { return g_image && !g_image->sliding && g_image->Hwnd() ? g_image : nullptr; }

}  // namespace

void AddRoundedRectPath(Gdiplus::GraphicsPath* path, float x, float y, float width,
                        float height, float radius) {
  const float d = 2 * radius;
  // Corners that do not fit give a plain rectangle. With radius 12 the arcs need 24, so a box 24
  // wide stays square and one 25 wide is rounded.
  if (d <= 0 || width <= d || height <= d) {
    path->AddRectangle(Gdiplus::RectF(x, y, width, height));
    return;
  }
  // Angles run clockwise from the right, so the arcs go from top left round to bottom left. GDI+
  // joins consecutive arcs with straight lines, which form the sides; another order would cross
  // them.
  path->AddArc(x, y, d, d, 180, 90);
  path->AddArc(x + width - d, y, d, d, 270, 90);
  path->AddArc(x + width - d, y + height - d, d, d, 0, 90);
  path->AddArc(x, y + height - d, d, d, 90, 90);
  path->CloseFigure();
}

PixelImage RoundOpaquePixels(const PixelImage& source, int radius) {
  if (source.empty()) return {};
  PixelImage opaque = source;
  // Every fourth byte is the alpha. It is set to 255 before the rounding, which then makes the
  // corners transparent; afterwards it would fill them again.
  for (size_t i = 3; i < opaque.bytes.size(); i += 4) opaque.bytes[i] = 255;
  return RoundPremultiplied(opaque, radius, false, 0);
}

// Divides the card into pane, divider and pane without gap or overlap. At 96 DPI, a width of 280
// and ratio 0.5 give c = 0.5 * 278 = 139: the panes span 0-139 and 141-280. The ratio is held to
// 0.05..0.95, so neither pane disappears on a normal card.
void SplitCardRects(const DragCard& card, int width, int height, int dpi, RECT* first,
                    RECT* divider, RECT* second) {
  const int line = Px(2, dpi);
  const double ratio = std::clamp(card.ratio, 0.05, 0.95);
  if (card.stacked) {
    const int c = static_cast<int>(ratio * std::max(height - line, 0));
    *first = {0, 0, width, c};
    *divider = {0, c, width, c + line};
    *second = {0, c + line, width, height};
  } else {
    const int c = static_cast<int>(ratio * std::max(width - line, 0));
    *first = {0, 0, c, height};
    *divider = {c, 0, c + line, height};
    *second = {c + line, 0, width, height};
  }
}

// An icon that nearly fills the box keeps its size and is not resampled; others are scaled to the
// box. For a box of 28, sizes 25 to 28 stay, while 24 (8 * 24 = 192, below 196) and 32 become 28.
int CardIconSize(const PixelImage& icon, int box) {
  const int s = std::max(icon.width, icon.height);
  return box >= s && 8 * s >= 7 * box ? s : box;
}

PixelImage RenderDragCard(const DragCard& card, const IxoPalette& palette, int dpi) {
  if (!GdiplusStartupOnce()) return {};
  int width = Px(220, dpi);
  int height = Px(160, dpi);
  if (card.split) {
    width = Px(card.stacked ? 160 : 280, dpi);
    height = Px(card.stacked ? 280 : 160, dpi);
  }
  Gdiplus::Bitmap canvas(width, height, PixelFormat32bppPARGB);
  if (canvas.GetLastStatus() != Gdiplus::Ok) return {};
  {
    Gdiplus::Graphics g(&canvas);
    // The popover surface, not the sidebar's panel colour.
    g.Clear(ColorOf(palette.popupBackground));
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    // A capture covers the whole card, even a split one; the panes are drawn only without it.
    if (!card.capture.empty()) {
      DrawCover(g, card.capture,
                Gdiplus::RectF(0, 0, static_cast<REAL>(width), static_cast<REAL>(height)));
    } else if (card.split) {
      RECT first, divider, second;
      SplitCardRects(card, width, height, dpi, &first, &divider, &second);
      DrawPane(g, card.first, first, palette, dpi);
      DrawPane(g, card.second, second, palette, dpi);
      Gdiplus::SolidBrush line(ColorOf(palette.divider));
      g.FillRectangle(&line, static_cast<INT>(divider.left), static_cast<INT>(divider.top),
                      static_cast<INT>(divider.right - divider.left),
                      static_cast<INT>(divider.bottom - divider.top));
    } else {
      DrawPane(g, card.first, {0, 0, width, height}, palette, dpi);
    }
  }
  // The card is drawn with square corners and rounded at the end, so captures and panes are cut by
  // the same curve.
  return RoundPremultiplied(BytesOf(canvas), Px(12, dpi), true, palette.border);
}

// A square at the right edge, centred vertically. At 96 DPI, an image of 200 x 36 gives 174-192
// across and 9-27 down. If the image is too small the rectangle is empty, and DrawDragCountBadge
// then draws nothing.
RECT DragCountBadgeRect(int width, int height, int dpi) {
  const int h = Px(18, dpi);
  const int m = Px(8, dpi);
  if (height < h || width < h + m) return {};
  const int top = (height - h) / 2;
  return {width - h - m, top, width - m, top + h};
}

void DrawDragCountBadge(PixelImage* image, int count, int dpi, HFONT font, COLORREF fill,
                        COLORREF text) {
  // A single item gets no badge.
  if (!image || image->empty() || count < 2) return;
  const RECT box = DragCountBadgeRect(image->width, image->height, dpi);
  if (box.right <= box.left) return;
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), image->width, -image->height, 1, 32, BI_RGB};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(dc);
    return;
  }
  std::memcpy(bits, image->bytes.data(), image->bytes.size());
  HGDIOBJ old = SelectObject(dc, bitmap);
  FillEllipse(dc, &box, fill);
  // 99 is still written out; from 100 on the label is "99+", so it never grows beyond three
  // characters.
  const std::wstring label = count >= 100 ? L"99+" : std::to_wstring(count);
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, text);
  RECT textBox = box;
  DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &textBox,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (oldFont) SelectObject(dc, oldFont);
  // GDI may hold drawing calls back in a batch; the bitmap's memory must not be read before they
  // are carried out.
  GdiFlush();
  // What the badge changed is made opaque; the rest keeps its alpha.
  const uint8_t* drawn = static_cast<const uint8_t*>(bits);
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) {
      const size_t at = (static_cast<size_t>(y) * image->width + x) * 4;
      // Only the three colour bytes are compared, because GDI drawing does not maintain alpha. A
      // pixel that already had the badge's colour is skipped and keeps its alpha.
      if (std::memcmp(drawn + at, image->bytes.data() + at, 3) == 0) continue;
      std::memcpy(image->bytes.data() + at, drawn + at, 3);
      image->bytes[at + 3] = 255;
    }
  }
  // The bitmap must be out of the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

void CreateDragImage(HWND owner, int dpi, const PixelImage& row, int radius, POINT grabOffset,
                     POINT screen) {
  if (!owner || row.empty() || !GdiplusStartupOnce()) return;
  // Comes after the argument checks, so a call that cannot succeed leaves an existing image alone,
  // and before the new window, so there is one image at a time.
  DestroyDragImage();
  auto image = std::make_unique<DragImageWindow>(owner, dpi);
  if (!image->Hwnd()) return;
  // Ownership passes from the unique_ptr to the global; a window that could not be created was
  // freed by the return above.
  g_image = image.release();
  g_image->row = RoundOpaquePixels(row, radius);
  g_image->grab = grabOffset;
  g_image->mode = 0;
  g_image->Push(g_image->row, g_image->Anchor(screen));
}

void DestroyDragImage() {
  DragImageWindow* image = g_image;
  // Cleared before the delete, so that nothing reached from the destructor finds the
  // half-destroyed object through the global. Deleting null is harmless, so the call needs no
  // image.
  g_image = nullptr;
  delete image;
}

void DestroyDragImageOf(HWND owner) {
  // Looks at g_image and not Live(), so an image that is still sliding back goes with its owner
  // too.
  if (g_image && g_image->owner_ == owner) DestroyDragImage();
}

bool IsDragImageLive() { return Live() != nullptr; }

void ShowDragRowImage(POINT screen) {
  DragImageWindow* image = Live();
  if (!image) return;
  image->mode = 0;
  image->Push(image->row, image->Anchor(screen));
}

void ShowDragCardImage(const DragCard& card, const IxoPalette& palette, POINT screen) {
  DragImageWindow* image = Live();
  if (!image) return;
  // Rendered once per drag image: later calls show the first picture even if `card` or `palette`
  // has changed. If rendering fails, the row is shown and the next call tries again.
  if (image->card.empty()) image->card = RenderDragCard(card, palette, image->dpi_);
  image->mode = image->card.empty() ? 0 : 2;
  image->Push(image->mode == 2 ? image->card : image->row, image->Anchor(screen));
}

void ShowDragPreviewImage(const PixelImage& preview, int radius, POINT screen) {
  DragImageWindow* image = Live();
  if (!image) return;
  // Unlike the cards, the preview is replaced on each call. An empty one returns to the row.
  image->preview = preview.empty() ? PixelImage() : RoundOpaquePixels(preview, radius);
  image->mode = image->preview.empty() ? 0 : 1;
  image->Push(image->mode == 1 ? image->preview : image->row, image->Anchor(screen));
}

void ShowDragNewTabCardImage(const DragCard& card, const IxoPalette& palette, POINT screen) {
  DragImageWindow* image = Live();
  if (!image) return;
  if (image->newTabCard.empty()) image->newTabCard = RenderDragCard(card, palette, image->dpi_);
  // Here a failed rendering leaves the present picture and mode as they are, instead of going back
  // to the row.
  if (image->newTabCard.empty()) return;
  image->mode = 3;
  image->Push(image->newTabCard, image->Anchor(screen));
}

// Puts the corner exactly at `topLeft`, without the pointer offset that MoveDragImage applies.
void PlaceDragImage(POINT topLeft) {
  DragImageWindow* image = Live();
  if (!image) return;
  SetWindowPos(image->Hwnd(), HWND_TOPMOST, topLeft.x, topLeft.y, 0, 0,
               SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE);
}

void MoveDragImage(POINT screen) {
  DragImageWindow* image = Live();
  if (!image) return;
  // Moves the window without pushing pixels again. SWP_SHOWWINDOW brings back an image that
  // HideDragImage had hidden.
  const POINT at = image->Anchor(screen);
  SetWindowPos(image->Hwnd(), HWND_TOPMOST, at.x, at.y, 0, 0,
               SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE);
}

void HideDragImage() {
  if (DragImageWindow* image = Live()) ShowWindow(image->Hwnd(), SW_HIDE);
}

void SlideBackDragImage(const RECT& target) {
  DragImageWindow* image = Live();
  // Without a row there is nothing to slide, and the image stays as it is.
  if (!image || image->row.empty()) return;
  image->SlideBack(target);
}

// These read g_image directly, so they still answer during the slide, when Live() is null.
HWND DragImageWindowForTesting() { return g_image ? g_image->Hwnd() : nullptr; }
int DragImageModeForTesting() { return g_image ? g_image->mode : -1; }
PixelImage DragImageRowForTesting() { return g_image ? g_image->row : PixelImage{}; }
PixelImage DragImageCardForTesting() { return g_image ? g_image->card : PixelImage{}; }
PixelImage DragImageNewTabCardForTesting() { return g_image ? g_image->newTabCard : PixelImage{}; }
bool DragImageSlidingForTesting() { return g_image && g_image->sliding; }

// Fast at first and slow at the end: 0 gives 0, 0.5 gives 1 - 0.125 = 0.875 and 1 gives 1. Values
// outside 0..1 are clamped, so the slide cannot overshoot its target.
double DragImageSlideEase(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return 1 - (1 - t) * (1 - t) * (1 - t);
}

}  // namespace ixo_client
