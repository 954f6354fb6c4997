// The screenshot editor's canvas under its chrome, kept as pixels: the
// background, the image's shadow, the image and its annotations at the
// current zoom and origin, copied into every frame with GDI, so that frames
// in which only the selection, the marquee, the crop frame or the toolbar
// change compose nothing.
//
// The pixels are layers put together by this file's own code: a base (the
// background, the shadow and the image scaled here, bilinear) and one
// premultiplied tile per annotation, drawn alone through Direct2D at the
// current zoom and sub-pixel position. An edit draws again only the tiles
// whose drawing changed and puts together only the rectangle that the
// changed tiles covered before and cover now, from the base and the tiles in
// stacking order. Since a tile's pixels depend only on its annotation, the
// zoom and its position within a pixel, and the layers are put together the
// same way wherever the rectangle lies, a partial update gives the pixels of
// a whole one. A moved annotation whose position within a pixel stays keeps
// its tile; a scroll by whole pixels keeps them all. After a zoom, tiles
// whose drawing is unchanged stand in scaled (nearest pixel) until they are
// drawn again, as many a frame as fit in its budget; until then the cache
// is not settled, and a settled cache holds the pixels of a whole update.
//
// Owned by the editor window; UI thread only. Without Direct2D, Update
// answers false.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "ixo_screenshot_document.h"

struct ID2D1Bitmap;
struct ID2D1DCRenderTarget;
struct ID2D1RenderTarget;

namespace ixo_client {

class AnnotationRenderer;

// How the canvas shows the document.
struct SceneView {
  int width = 0;  // the window's client size
  int height = 0;
  double zoom = 1;
  PointD origin;  // where the image's top-left lands, in client pixels
  // The image and its annotations show only inside it; the shadow reaches
  // 4 pixels past it. Client pixels.
  RECT canvas{};
  COLORREF background = 0;
  uint64_t excludedId = 0;  // the annotation being edited in place, not drawn
};

class ScreenshotSceneCache {
 public:
  ScreenshotSceneCache() = default;
  ScreenshotSceneCache(const ScreenshotSceneCache&) = delete;
  ScreenshotSceneCache& operator=(const ScreenshotSceneCache&) = delete;
  ~ScreenshotSceneCache();

  // Brings the pixels up to `document` seen through `view`; false when they
  // could not be drawn (then the next Update draws them all).
  bool Update(const AnnotationRenderer* renderer, const ScreenshotDocument& document,
              const SceneView& view);
  // How long an update may take before it stops drawing tiles that wait
  // (after a zoom, or in the look-ahead past the canvas).
  void set_budget_ms(double ms) { budgetMs_ = ms; }
  // Every tile shows its drawing at the current view; otherwise the next
  // Update draws more of them again.
  bool settled() const { return standIns_ == 0; }
  // A memory DC holding the pixels, or null before a successful Update.
  HDC dc() const { return dc_; }
  // The window-sized pixels, top row first, BGRX; null before an Update.
  const uint8_t* pixels() const { return static_cast<const uint8_t*>(bits_); }
  // `rect` of the pixels as a bitmap of `target`, or null; the caller
  // releases it.
  ID2D1Bitmap* CopyForTarget(ID2D1RenderTarget* target, const RECT& rect) const;
  // What the last Update put together, in client pixels; empty when it
  // changed nothing.
  const RECT& last_drawn() const { return lastDrawn_; }
  // How many tiles the last Update drew through Direct2D.
  int last_tiles_drawn() const { return lastTilesDrawn_; }
  // The last Update failed because the device was lost; the next starts over.
  bool lost_device() const { return lostDevice_; }
  // Lets go of the pixels and every Direct2D object (a lost device).
  void Release();

 private:
  // One annotation's drawing at the view's zoom. Its tile-local pixel of an
  // image point p is (p - reference) * zoom + shift; everything here but
  // `left`, `top` and `pixels` decides what the pixels hold.
  struct Tile {
    uint64_t id = 0;
    // The annotation moved by -reference (a blur, which samples the image
    // where it lies, is kept where it is, with the image it sampled).
    ScreenshotAnnotation drawing;
    const BgraImage* image = nullptr;
    double zoom = 0;
    double shiftX = 0, shiftY = 0;
    int width = 0, height = 0;
    // Where the tile's top-left pixel lands, client pixels.
    int left = 0, top = 0;
    // Its pixels are another zoom's, scaled, until it is drawn again.
    bool standIn = false;
    std::vector<uint32_t> pixels;  // premultiplied BGRA, `width` a row
    // A stand-in out of sight: its last drawing (zoom, shifts, size and
    // pixels), scaled into `pixels` once it shows.
    std::shared_ptr<Tile> source;
  };

  // The tile `annotation` needs under `view` (without pixels); false when
  // nothing of it lies within the look-ahead, or with `keepOnly`, when it is
  // not drawn whole or lies past the reach of kept tiles.
  bool PlanTile(const ScreenshotAnnotation& annotation, const BgraImage& image,
                const SceneView& view, bool keepOnly, Tile* tile) const;
  static bool SamePixels(const Tile& a, const Tile& b);
  // Some of the tile shows.
  bool InSight(const Tile& tile) const;
  bool DrawTile(const AnnotationRenderer* renderer, const BgraImage& image, Tile* tile);
  // A stand-in's scaling: the pixel of `from` under each column and row of
  // `to`, or -1.
  struct Scale {
    const Tile* from = nullptr;
    Tile* to = nullptr;
    std::vector<int> columns, rows;
  };
  // Sizes `to`'s pixels (clear) and plans its scaling from `from`.
  static void PlanScale(const Tile& from, Tile* to, Scale* scale);
  static void ScaleRows(const Scale& scale, int top, int bottom);
  static void ScaleAll(const std::vector<Scale>& scales);
  // The base's pixels in `area` (inside the window); `banded`, in row bands
  // side by side.
  void DrawBase(const BgraImage& image, const SceneView& view, const RECT& area, bool banded);
  // Moves the pixels of the base and of the composed scene inside `inside`
  // by (dx, dy); those moved from outside it are left as they were.
  void ShiftInside(const RECT& inside, int dx, int dy);
  void Compose(const RECT& area, bool banded);
  // `tile` over rows [top, bottom) of `part`.
  void ComposeRows(const Tile& tile, const RECT& part, int top, int bottom);

  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  void* bits_ = nullptr;
  // Direct2D draws one tile at a time into the top-left of this bitmap.
  HDC scratchDc_ = nullptr;
  HBITMAP scratchBitmap_ = nullptr;
  HGDIOBJ oldScratchBitmap_ = nullptr;
  uint32_t* scratchBits_ = nullptr;
  int scratchWidth_ = 0, scratchHeight_ = 0;
  ID2D1DCRenderTarget* tileTarget_ = nullptr;
  // What the pixels show; `valid_` false when they show nothing known.
  bool valid_ = false;
  SceneView view_;
  PointD origin_;  // the view's origin on the grid tiles are placed on
  RECT imageClip_{};  // canvas pixels whose centre lies on the image
  RECT tileClip_{};  // the same within the canvas grown by the look-ahead
  RECT keepClip_{};  // and within the reach of tiles kept past it
  std::shared_ptr<const BgraImage> image_;
  std::vector<uint32_t> base_;  // window-sized, opaque
  std::vector<Tile> tiles_;  // stacking order, bottom first
  RECT lastDrawn_{};
  int lastTilesDrawn_ = 0;
  int standIns_ = 0;
  // Leaves the rest of a 16 ms frame for putting the layers together and
  // copying them out.
  double budgetMs_ = 4;
  bool lostDevice_ = false;
};

}  // namespace ixo_client
