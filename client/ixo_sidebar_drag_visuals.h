// What the picture under the pointer shows during a sidebar drag: the row
// over the sidebar, a preview of the shape the item would take where it
// lands (a row over the pinned grid as a tile, a tile over a list as a row),
// and a card of the page away from the sidebar, or of a new tab when the
// window's own active tab is dropped on its page. Re-rendered only when that
// choice changes; every other move only moves the picture. UI thread only.
#pragma once

#include "ixo_drag_image.h"
#include "ixo_sidebar_drag_drop.h"
#include "ixo_sidebar_records.h"
#include "ixo_theme.h"
#include "ixo_windows.h"

#include <string>

namespace ixo_client {

// The dragged item as its previews and card draw it.
struct SidebarDragVisualItem {
  bool found = false;
  std::wstring title;
  SidebarPixels favicon;
  bool split = false;
  std::wstring titleB;
  SidebarPixels faviconB;
};

// True for an empty image or one whose 12 x 12 samples all share a colour.
bool IsUniformImage(const PixelImage& image);
// A tile preview's width for a sidebar column: a third of the column less
// its two 16 px margins, doubled for a split, at least 44 px, at most the
// cell it would get. Lengths scaled.
int TilePreviewWidth(int columnWidth, bool split, int cellWidth, int dpi);
// The dragged row drawn as a pinned tile of w x h: favicons (two for a split)
// or the title's first letter.
PixelImage RenderTilePreview(const SidebarDragVisualItem& item, int w, int h,
                             const IxoPalette& palette, HFONT letterFont, int dpi);
// A dragged tile drawn as a list row of w x h: icon, then the title.
PixelImage RenderRowPreview(const SidebarDragVisualItem& item, int w, int h,
                            const IxoPalette& palette, HFONT rowFont, int dpi);
// The content window's pixels as shown on screen, at most 880 px on the
// longer side; empty when hidden, under 32 x 32 visible px or one colour.
PixelImage CaptureWindowPixels(HWND content, HWND sidebarWindow, int dpi);

// The sidebar's side of the choice; points are client pixels of the
// sidebar window.
class SidebarDragVisualHost {
 public:
  virtual POINT VisualToScreen(POINT client) = 0;
  virtual bool IsOverSidebar(POINT client) = 0;
  virtual bool TilePreviewSize(int gapSlot, int* width, int* height) = 0;
  virtual bool RowPreviewSize(int* width, int* height) = 0;
  virtual PixelImage TilePreview(int width, int height) = 0;
  virtual PixelImage RowPreview(int width, int height) = 0;
  // The horizontal strip is laid out and the point lies in it.
  virtual bool InTabStrip(POINT client) = 0;
  virtual void PlaceInStrip(POINT client) = 0;
  // Built once per drag; sets whether the item is the window's active,
  // unsplit tab.
  virtual DragCard BuildDragCard(bool* sourceIsActiveTab) = 0;
  virtual DragCard NewTabCard() = 0;
  virtual IxoPalette VisualPalette() = 0;
  virtual int VisualScale(int value) = 0;

 protected:
  ~SidebarDragVisualHost() = default;
};

class SidebarDragVisuals {
 public:
  // A new picture: it shows the row and counts as over the sidebar.
  void Start();
  // A cancelled drag's picture slides back from the sidebar.
  void NoteCancelled() { pointerInSidebar_ = true; }
  void Update(SidebarDragVisualHost& host, DragSourceKind source, DropBand band, int gapSlot,
              POINT client);

  // Whether the pointer was over the sidebar at the last update: it decides the slide-back.
  bool pointerInSidebar() const { return pointerInSidebar_; }
  int lastPreviewMode() const { return lastPreviewMode_; }
  bool cardBuilt() const { return cardBuilt_; }
  bool newTabCardShown() const { return newTabCardShown_; }
  bool sourceIsActiveTab() const { return sourceIsActiveTab_; }

 private:
  void ShowCard(SidebarDragVisualHost& host, DropBand band, POINT screen);
  void ShowPreview(SidebarDragVisualHost& host, int mode, int w, int h, POINT screen);

  bool pointerInSidebar_ = true;
  int lastPreviewMode_ = 0;
  int lastPreviewWidth_ = 0;
  bool cardBuilt_ = false;
  DragCard card_;
  bool sourceIsActiveTab_ = false;
  bool newTabCardShown_ = false;
};

}  // namespace ixo_client
