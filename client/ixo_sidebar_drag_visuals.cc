// The drag picture's choice between row, preview and card, and the previews.
#include "ixo_sidebar_drag_visuals.h"

#include <algorithm>
#include <cstring>

#include "ixo_shapes.h"
#include "ixo_text_draw.h"

namespace ixo_client {

namespace {

// Chooses what the drag picture shows as the pointer moves, and draws the previews. Start resets
// the state for a new drag; each Update then compares the pointer's side of the sidebar edge, the
// preview mode and its width with what was last shown, redraws on a change and otherwise just
// moves the picture. Previews are drawn on an off-screen canvas and copied out, while the card's
// content comes from the host and is built once per drag.
int Px(int value, int dpi) { return MulDiv(value, dpi > 0 ? dpi : 96, 96); }

// A w x h 32-bit top-down canvas; the bytes are the image once drawn.
class Canvas {
 public:
  // The negative height puts the top row first in memory. Creation can fail at several steps, so
  // ok() must be checked before drawing.
  Canvas(int w, int h) : w_(w), h_(h) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB};
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (dc_ && bitmap_) old_ = SelectObject(dc_, bitmap_);
  }
  ~Canvas() {
    // A bitmap cannot be deleted while selected into a DC, so the previous one goes back first.
    if (old_) SelectObject(dc_, old_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  bool ok() const { return dc_ && bitmap_ && bits_ && old_; }
  HDC dc() const { return dc_; }
  PixelImage Take() {
    PixelImage out;
    if (!ok()) return out;
    // GDI may batch its calls; without the flush the bits could be read before the last drawing
    // has reached them.
    GdiFlush();
    out.width = w_;
    out.height = h_;
    const auto* bytes = static_cast<const uint8_t*>(bits_);
    out.bytes.assign(bytes, bytes + static_cast<size_t>(w_) * static_cast<size_t>(h_) * 4);
    return out;
  }

 private:
  int w_;
  int h_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  void* bits_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// Own size, centred, when the icon nearly fills the box; else scaled into it.
bool DrawFitted(HDC dc, const RECT& box, const SidebarPixels& icon) {
  if (icon.empty() ||
      icon.pixels.size() != static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height)) {
    return false;
  }
  const int bw = box.right - box.left;
  const int bh = box.bottom - box.top;
  RECT target = box;
  // Nearly filling means at least seven eighths on both sides, which spares such icons a blurring
  // stretch. In a 16 px box a 14 px icon passes (112 >= 112) and sits 1 px in; a 13 px one (104)
  // is scaled up.
  if (icon.width <= bw && icon.height <= bh && 8 * icon.width >= 7 * bw &&
      8 * icon.height >= 7 * bh) {
    target.left = box.left + (bw - icon.width) / 2;
    target.top = box.top + (bh - icon.height) / 2;
    target.right = target.left + icon.width;
    target.bottom = target.top + icon.height;
  }
  return DrawPixelsScaled(dc, &target, icon.pixels.data(), icon.width, icon.height);
}

std::wstring FirstLetter(const std::wstring& title) {
  return title.empty() ? std::wstring(L"?") : title.substr(0, 1);
}

void DrawLetter(HDC dc, const std::wstring& title, RECT box, HFONT font, COLORREF colour) {
  const std::wstring letter = FirstLetter(title);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  IxoDrawText(dc, letter.c_str(), static_cast<int>(letter.size()), &box,
              DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  if (old) SelectObject(dc, old);
}

void FillAndOutline(HDC dc, int w, int h, const IxoPalette& palette, int dpi) {
  const RECT all{0, 0, w, h};
  FillSolidRect(dc, &all, palette.hover);
  StrokeRoundRect(dc, &all, Px(6, dpi), palette.border, 1);
}

}  // namespace

// Samples the centres of a 12 x 12 grid and compares three colour bytes, leaving alpha out. At a
// width of 240 the columns are 10, 30 and so on to 230. Detail lying between the samples does not
// count, and an empty image is uniform.
bool IsUniformImage(const PixelImage& image) {
  if (image.empty()) return true;
  bool first = true;
  uint8_t colour[3] = {0, 0, 0};
  for (int i = 0; i < 12; ++i) {
    for (int j = 0; j < 12; ++j) {
      const int x = image.width * (2 * j + 1) / 24;
      const int y = image.height * (2 * i + 1) / 24;
      const size_t at = (static_cast<size_t>(y) * image.width + x) * 4;
      if (x >= image.width || y >= image.height || at + 3 > image.bytes.size()) continue;
      if (first) {
        std::memcpy(colour, image.bytes.data() + at, 3);
        first = false;
      } else if (std::memcmp(colour, image.bytes.data() + at, 3) != 0) {
        return false;
      }
    }
  }
  return true;
}

// At 96 dpi a 240 px column gives (240 - 32) / 3 = 69, or 138 for a split. The cell's width is
// applied last, so it wins over the 44 px minimum: a 40 px cell gives 40.
int TilePreviewWidth(int columnWidth, bool split, int cellWidth, int dpi) {
  int w = (columnWidth - 2 * (Px(8, dpi) + Px(8, dpi))) / 3;
  if (split) w *= 2;
  return std::min(std::max(w, Px(44, dpi)), cellWidth);
}

PixelImage RenderTilePreview(const SidebarDragVisualItem& item, int w, int h,
                             const IxoPalette& palette, HFONT letterFont, int dpi) {
  if (w <= 0 || h <= 0 || !item.found) return {};
  Canvas canvas(w, h);
  if (!canvas.ok()) return {};
  HDC dc = canvas.dc();
  FillAndOutline(dc, w, h, palette, dpi);
  bool drawn = false;
  if (item.split) {
    const int box = Px(16, dpi);
    const int top = (h - box) / 2;
    const RECT first{w / 2 - Px(2, dpi) - box, top, w / 2 - Px(2, dpi), top + box};
    const RECT second{w / 2 + Px(2, dpi), top, w / 2 + Px(2, dpi) + box, top + box};
    drawn = DrawFitted(dc, first, item.favicon);
    // The call stands before the || so that the second icon is drawn even when the first
    // succeeded. One drawn icon is enough to leave out the letter.
    drawn = DrawFitted(dc, second, item.faviconB) || drawn;
  } else {
    const int box = Px(18, dpi);
    const RECT r{(w - box) / 2, (h - box) / 2, (w - box) / 2 + box, (h - box) / 2 + box};
    drawn = DrawFitted(dc, r, item.favicon);
  }
  if (!drawn) DrawLetter(dc, item.title, RECT{0, 0, w, h}, letterFont, palette.text);
  return canvas.Take();
}

PixelImage RenderRowPreview(const SidebarDragVisualItem& item, int w, int h,
                            const IxoPalette& palette, HFONT rowFont, int dpi) {
  if (w <= 0 || h <= 0 || !item.found) return {};
  Canvas canvas(w, h);
  if (!canvas.ok()) return {};
  HDC dc = canvas.dc();
  FillAndOutline(dc, w, h, palette, dpi);
  const int box = Px(14, dpi);
  // Centres the 14 px icon in a 16 px slot that starts at 6, so it begins at 7 at 96 dpi. The
  // fallback letter uses the whole slot, and the title starts 8 px after it, at 30.
  const int left = Px(6, dpi) + (Px(16, dpi) - box) / 2;
  const RECT icon{left, (h - box) / 2, left + box, (h - box) / 2 + box};
  if (!DrawFitted(dc, icon, item.favicon)) {
    DrawLetter(dc, item.title, RECT{Px(6, dpi), h / 2 - Px(8, dpi), Px(22, dpi), h / 2 + Px(8, dpi)},
               rowFont, palette.textSecondary);
  }
  HGDIOBJ old = rowFont ? SelectObject(dc, rowFont) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, palette.text);
  RECT text{Px(6 + 16 + 8, dpi), 0, w - Px(4, dpi), h};
  IxoDrawText(dc, item.title.c_str(), static_cast<int>(item.title.size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  if (old) SelectObject(dc, old);
  return canvas.Take();
}

PixelImage CaptureWindowPixels(HWND content, HWND sidebarWindow, int dpi) {
  if (!content || !IsWindowVisible(content) || !sidebarWindow || IsIconic(sidebarWindow)) {
    return {};
  }
  RECT r{};
  GetWindowRect(content, &r);
  MONITORINFO monitor{sizeof(monitor)};
  // Null means the window lies off every monitor. Otherwise only the part on the monitor it
  // overlaps most is captured.
  HMONITOR on = MonitorFromRect(&r, MONITOR_DEFAULTTONULL);
  if (!on || !GetMonitorInfoW(on, &monitor)) return {};
  RECT visible{};
  if (!IntersectRect(&visible, &r, &monitor.rcMonitor)) return {};
  const int vw = visible.right - visible.left;
  const int vh = visible.bottom - visible.top;
  if (vw < Px(32, dpi) || vh < Px(32, dpi)) return {};
  // Limits the longer side to 880 px at 96 dpi and never enlarges: 1760 x 1100 is halved to 880 x
  // 550.
  const double scale = std::min(1.0, static_cast<double>(Px(880, dpi)) / std::max(vw, vh));
  const int tw = std::max(1, static_cast<int>(vw * scale));
  const int th = std::max(1, static_cast<int>(vh * scale));
  Canvas canvas(tw, th);
  if (!canvas.ok()) return {};
  HDC screen = GetDC(nullptr);
  SetStretchBltMode(canvas.dc(), HALFTONE);
  // HALFTONE stretching requires the brush origin to be set again after the mode, or the brush
  // pattern may be misaligned.
  SetBrushOrgEx(canvas.dc(), 0, 0, nullptr);
  StretchBlt(canvas.dc(), 0, 0, tw, th, screen, visible.left, visible.top, vw, vh, SRCCOPY);
  ReleaseDC(nullptr, screen);
  PixelImage out = canvas.Take();
  // The screen copy carries no usable alpha, so each pixel is made opaque.
  for (size_t i = 3; i < out.bytes.size(); i += 4) out.bytes[i] = 255;
  if (IsUniformImage(out)) return {};
  return out;
}

// A drag begins with the row picture inside the sidebar, so that is the state the first Update
// compares against.
void SidebarDragVisuals::Start() {
  pointerInSidebar_ = true;
  lastPreviewMode_ = 0;
  lastPreviewWidth_ = 0;
  cardBuilt_ = false;
  card_ = DragCard();
  sourceIsActiveTab_ = false;
  newTabCardShown_ = false;
}

void SidebarDragVisuals::Update(SidebarDragVisualHost& host, DragSourceKind source,
                                DropBand band, int gapSlot, POINT client) {
  if (!IsDragImageLive()) return;
  const POINT screen = host.VisualToScreen(client);
  const bool inside = host.IsOverSidebar(client);
  int w = 0;
  int h = 0;
  // Mode 1 is a pinned tile, 2 a list row, and 0 the row picture inside or a card outside. The
  // host's size query comes last in each test, so its refusal falls back to 0.
  int mode = 0;
  if (inside && band == DropBand::kPins &&
      (source == DragSourceKind::kTab || source == DragSourceKind::kBookmark) &&
      host.TilePreviewSize(gapSlot, &w, &h)) {
    mode = 1;
  } else if (inside && source == DragSourceKind::kPin &&
             (band == DropBand::kTabs || band == DropBand::kBookmarks) &&
             host.RowPreviewSize(&w, &h)) {
    mode = 2;
  }
  const bool plain = mode == 0;
  const bool strip = inside && source == DragSourceKind::kTab && host.InTabStrip(client);
  // sourceIsActiveTab_ is known only once ShowCard has built the card, so the first step outside
  // goes through the change of side below; this flag catches later moves on or off the content
  // band.
  const bool newTab = !inside && sourceIsActiveTab_ && band == DropBand::kContent;
  const bool sameWidth = plain || w == lastPreviewWidth_;
  if (inside == pointerInSidebar_ && mode == lastPreviewMode_ && sameWidth &&
      (inside || newTab == newTabCardShown_)) {
    if (strip) {
      host.PlaceInStrip(client);
    } else {
      MoveDragImage(screen);
    }
    return;
  }
  if (inside != pointerInSidebar_ || mode != lastPreviewMode_) {
    pointerInSidebar_ = inside;
    lastPreviewMode_ = mode;
    newTabCardShown_ = false;
    if (!plain) {
      ShowPreview(host, mode, w, h, screen);
    } else if (inside) {
      ShowDragRowImage(screen);
      // The row image is first shown at the pointer, then moved onto the strip's line.
      if (strip) host.PlaceInStrip(client);
    } else {
      ShowCard(host, band, screen);
    }
    return;
  }
  newTabCardShown_ = false;
  // A differing width is possible only in a preview mode, as when another slot has a wider cell.
  // Otherwise the pointer is outside and the card must switch between the item's own and the new
  // tab one.
  if (!sameWidth) {
    ShowPreview(host, mode, w, h, screen);
  } else {
    ShowCard(host, band, screen);
  }
}

void SidebarDragVisuals::ShowPreview(SidebarDragVisualHost& host, int mode, int w, int h,
                                     POINT screen) {
  // Storing the width lets later updates of the same mode and width move the picture without
  // rendering it again.
  lastPreviewWidth_ = w;
  const PixelImage picture = mode == 1 ? host.TilePreview(w, h) : host.RowPreview(w, h);
  ShowDragPreviewImage(picture, host.VisualScale(6), screen);
}

void SidebarDragVisuals::ShowCard(SidebarDragVisualHost& host, DropBand band, POINT screen) {
  if (!cardBuilt_) {
    cardBuilt_ = true;
    // Building may capture the screen: the picture must not be in it.
    HideDragImage();
    card_ = host.BuildDragCard(&sourceIsActiveTab_);
  }
  // Read after the build, which sets the flag. Dragging the active tab over the content shows a
  // new tab card; on another band the item's own card returns.
  if (sourceIsActiveTab_ && band == DropBand::kContent) {
    newTabCardShown_ = true;
    ShowDragNewTabCardImage(host.NewTabCard(), host.VisualPalette(), screen);
  } else {
    ShowDragCardImage(card_, host.VisualPalette(), screen);
  }
}

}  // namespace ixo_client
