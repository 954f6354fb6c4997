// The shell window's back buffer and the backdrop pass over it: the chrome is
// painted over the palette's flat background, then each chrome pixel is laid
// over the palette's gradient and grain, and for a window with a translucent
// system backdrop turned into premultiplied pixels with alpha (alpha 0 where
// the engine's page shows). Integer maths in place on the DIB bits; UI thread;
// owned by its shell window. A buffer that cannot be made answers null.
#pragma once

#include "ixo_shell_layout.h"
#include "ixo_theme.h"
#include "ixo_windows.h"

#include <cstdint>
#include <optional>

namespace ixo_client {

struct BackdropInput {
  const IxoShellLayout* layout = nullptr;  // Not owned.
  IxoPalette palette;
  int dpi = 96;
  bool translucent = false;   // a system backdrop material shows behind the sidebar
  bool headerTinted = false;  // the header row carries the page colour as an overlay
  bool slideFrame = false;    // the buffer holds a content-slide frame
  bool sidebarFloats = false;  // the hidden sidebar has its floating panel
  RECT paintRect{};  // rows (and columns) to visit; empty = all
  RECT avatarRect{};
  double pageAmount = 0;
  std::optional<COLORREF> chromePageColor;
  std::optional<COLORREF> barPageColor;
  int floorAlpha = 128;  // the overlay floor of the window's transparency
};

// The palette has no gradient and no grain.
bool IsFlatPalette(const IxoPalette& palette);

// The grain of the palette at (x, y) applied to a BGRA pixel.
uint32_t ApplyGrain(uint32_t pixel, double grain, int x, int y);

// The overlay colour that composites over `base` to `target` (both COLORREF),
// its alpha at least floor + amount x (255 - floor) / 255 (a dark base raises a
// floor below 205 to 204). 0xAARRGGBB, premultiplied.
uint32_t OverlayColorWithFloor(COLORREF target, COLORREF base, int amount, int floorAlpha);

// The backdrop pass over a top-down BGRA buffer of the client size.
void ComposeShellBackdrop(uint32_t* bits, int width, int height, const BackdropInput& in);

// The floating sidebar's image after its chrome was painted over the flat
// background: nothing for a flat palette on an opaque window; otherwise rows
// of the gradient (mixed with the panel base when translucent), grain and the
// re-tint of every painted pixel up to `clientWidth`, opaque inside the avatar.
void ComposeFloatingSidebarImage(uint32_t* bits, int width, int height, int clientWidth,
                                 const IxoPalette& palette, bool translucent, int floorAlpha,
                                 const RECT& avatarRect);

// The 32-bit top-down DIB the window paints into, re-made on size change.
class IxoShellBackBuffer {
 public:
  IxoShellBackBuffer() = default;
  ~IxoShellBackBuffer();
  IxoShellBackBuffer(const IxoShellBackBuffer&) = delete;
  IxoShellBackBuffer& operator=(const IxoShellBackBuffer&) = delete;

  // A memory DC with the buffer selected, or null; sizes below 1 count as 1.
  HDC Ensure(HDC reference, int width, int height);
  uint32_t* bits() const { return bits_; }
  int width() const { return width_; }
  int height() const { return height_; }
  HDC dc() const { return dc_; }

 private:
  void Release();

  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  uint32_t* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace ixo_client
