// The translucent picture that follows the pointer while a sidebar item is
// dragged: the dragged row rounded, or a card of the page the drop would
// open, in one click-through, always-on-top layered popup per process. A
// drag that ends without a drop slides it back to its row in 250 ms. UI
// thread only.
#pragma once

#include "ixo_theme.h"
#include "ixo_windows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Gdiplus {
class GraphicsPath;
}

namespace ixo_client {

inline constexpr wchar_t kDragImageClass[] = L"IxoDragImage";
inline constexpr BYTE kDragImageAlpha = 217;
inline constexpr int kDragImageSlideMs = 250;

// 32-bit BGRA, rows top-down.
struct PixelImage {
  std::vector<uint8_t> bytes;
  int32_t width = 0;
  int32_t height = 0;
  bool empty() const {
    return width <= 0 || height <= 0 ||
           bytes.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  }
};

struct DragCardPane {
  PixelImage thumbnail;
  PixelImage icon;
  std::wstring title;
};

struct DragCard {
  bool split = false;
  bool stacked = false;
  double ratio = 0.5;
  DragCardPane first;
  DragCardPane second;
  PixelImage capture;
};

// A plain rectangle when twice the radius does not fit; else four arcs.
void AddRoundedRectPath(Gdiplus::GraphicsPath* path, float x, float y, float width,
                        float height, float radius);
// The pixels read as opaque, with rounded corners, premultiplied.
PixelImage RoundOpaquePixels(const PixelImage& source, int radius);
// The card: 220 x 160 px (split 280 x 160, stacked 160 x 280), rounded 12 px.
PixelImage RenderDragCard(const DragCard& card, const IxoPalette& palette, int dpi);
// The two panes of a split card and its 2 px divider (scaled), in card pixels.
void SplitCardRects(const DragCard& card, int width, int height, int dpi, RECT* first,
                    RECT* divider, RECT* second);
// The size a favicon is drawn at in an icon box: its own when it nearly
// fills the box, else the box.
int CardIconSize(const PixelImage& icon, int box);

// The count of a dragged selection in a circle at the row picture's right
// end ("99+" from 100); nothing below 2 or on a picture too small for it.
void DrawDragCountBadge(PixelImage* image, int count, int dpi, HFONT font, COLORREF fill,
                        COLORREF text);
// The badge's square in the picture; empty when it does not fit.
RECT DragCountBadgeRect(int width, int height, int dpi);

void CreateDragImage(HWND owner, int dpi, const PixelImage& row, int radius, POINT grabOffset,
                     POINT screen);
void DestroyDragImage();
void DestroyDragImageOf(HWND owner);
bool IsDragImageLive();
void ShowDragRowImage(POINT screen);
void ShowDragCardImage(const DragCard& card, const IxoPalette& palette, POINT screen);
// The item in the shape it would take where it lands, rounded, centred on
// the pointer; empty pixels fall back to the row.
void ShowDragPreviewImage(const PixelImage& preview, int radius, POINT screen);
// The card of the blank page a drop on the content would open; rendered once.
void ShowDragNewTabCardImage(const DragCard& card, const IxoPalette& palette, POINT screen);
// Puts the picture's top-left corner exactly there (strip snapping).
void PlaceDragImage(POINT topLeft);
void MoveDragImage(POINT screen);
void HideDragImage();
void SlideBackDragImage(const RECT& target);

// For tests: the window, its mode (0 row, 1 preview, 2 card, 3 new-tab
// card) and the sliding flag.
HWND DragImageWindowForTesting();
int DragImageModeForTesting();
// The row picture as taken at the drag's start.
PixelImage DragImageRowForTesting();
// The page card as rendered for the drag, empty before.
PixelImage DragImageCardForTesting();
// The new-tab card as rendered for the drag, empty before.
PixelImage DragImageNewTabCardForTesting();
bool DragImageSlidingForTesting();
// e = 1 - (1 - t)^3 of the slide-back.
double DragImageSlideEase(double t);

}  // namespace ixo_client
