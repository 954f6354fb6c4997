// The four corner caps of a shell window: small child windows over the corners
// of the content rectangle that show the window background outside a quarter
// circle, so the engine's square page looks like a rounded card. Layered where
// the system allows it, else region-shaped and GDI-painted. Owned by the shell
// window; transparent to the mouse; UI thread only.
#pragma once

#include "ixo_windows.h"

#include "ixo_browser_host_delegate.h"

namespace ixo_client {

inline constexpr wchar_t kCornerCapClass[] = L"IxoCornerCap";

// Where the caps go: the content rectangle, the radius (0 removes the caps)
// and which corners are rounded.
struct HostedGeometry {
  RECT content{};
  int cornerRadius = 0;
  bool cardTopRounded = false;
  bool roundBottomRight = false;
  bool contentFullscreen = false;
};

// The fill of a cap whose top is at `y` in a window `height` high: the two
// background tones mixed by the vertical position, channel by channel.
COLORREF CornerCapFill(COLORREF top, COLORREF bottom, int y, int height);

class IxoCornerCaps {
 public:
  enum Corner { kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3 };

  explicit IxoCornerCaps(IxoBrowserHostDelegate& host) : host_(host) {}
  ~IxoCornerCaps() { Destroy(); }
  IxoCornerCaps(const IxoCornerCaps&) = delete;
  IxoCornerCaps& operator=(const IxoCornerCaps&) = delete;

  void Layout(const HostedGeometry& geometry);
  // True when the layered image was applied.
  bool Render(int index);
  void Repaint();
  // Lifts every cap above the engine window again.
  void Raise();
  void Paint(HWND cap, HDC dc);
  void Destroy();

  HWND cap(int index) const { return caps_[index]; }
  // Layered renderings actually drawn, for tests of the cache.
  int renders_for_testing() const { return renders_; }

 private:
  struct CacheEntry {
    HWND window = nullptr;
    int size = 0;
    COLORREF fill = 0;
    COLORREF edge = 0;
    bool drawn = false;
  };
  void Colours(int index, int size, COLORREF* fill, COLORREF* edge);

  IxoBrowserHostDelegate& host_;  // The shell window; outlives the caps.
  HWND caps_[4] = {};
  CacheEntry cache_[4];
  int renders_ = 0;
};

}  // namespace ixo_client
