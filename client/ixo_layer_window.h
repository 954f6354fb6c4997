// IxoLayerWindow: child surfaces floating over a host window's content,
// optionally layered (constant alpha, or per-pixel alpha from shapes), kept in
// a per-host z-order (LayerStack), with anti-aliased rounded corners drawn by
// four companion fringe windows. DibCanvas is the 32-bit surface that feeds
// layered windows. User-interface thread; failures answer false, nothing listed.
#pragma once

#include "ixo_window.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace ixo_client {

// BGRA, top-down; premultiplied when it feeds a layered window.
struct DibCanvas {
  int width = 0;
  int height = 0;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  uint32_t* pixels = nullptr;

  size_t ByteSize() const { return static_cast<size_t>(width) * height * 4; }
  [[nodiscard]] bool PushToLayeredWindow(HWND window, const POINT* screenPosition,
                                         BYTE alpha) const;
};

void CreateDibCanvas(DibCanvas* out, int width, int height);
void ReleaseDibCanvas(DibCanvas* canvas);

struct IxoLayerOptions {
  int style = 0;
  int exStyle = 0;
  bool layered = false;
  bool perPixelAlpha = false;
  bool clickThrough = false;
  bool managedZOrder = true;
};

struct LayerShape {
  RECT rect{};
  int radius = 0;
};

// Coverage of a pixel sample point (client coordinates) by one shape: 0..1.
double LayerShapeCoverage(const LayerShape& shape, double x, double y);
double MaxShapeCoverage(const std::vector<LayerShape>& shapes, double x, double y);

// The premultiplied pixels of one corner fringe (0 TL, 1 TR, 2 BL, 3 BR) of a
// w x h layer; an empty canvas when the fringe side is 0.
void RenderCornerFringePixels(DibCanvas* out, int corner, int w, int h, int radius, int mask,
                              COLORREF colour);

class LayerStack {
 public:
  static std::vector<HWND>& ListFor(HWND host);
  static void Erase(HWND host);
  static void Restack(std::vector<HWND>& list);
  static bool Has(HWND host);
};

class IxoCornerFringe;
struct CornerFringeSet;

class IxoLayerWindow : public IxoWindow {
 public:
  IxoLayerWindow();
  ~IxoLayerWindow() override;

  // Layers draw in OnLayeredPaint, which updates the layered window.
  void Paint(HDC, const RECT&) override {}
  virtual void OnLayeredPaint() {}
  virtual void GetShapes(int width, int height, std::vector<LayerShape>* out);
  virtual bool UsesShapeHitTest() const { return false; }

  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnDestroy() override;

  [[nodiscard]] bool Create(const WindowClassSpec& spec, HWND host, const RECT& rect,
                            const IxoLayerOptions& options);
  void SetBounds(const RECT& rect);
  void SetBoundsClipped(const RECT& rect);
  void SetRoundedCorners(int radius, int cornerMask, COLORREF colour);
  void ClearRoundedCorners();
  void Show();
  void Hide();
  bool IsVisible() const;
  void BringToFront();
  // For the host's own restacking (its answer to WM_APP + 7): the same lift
  // without the notice, which would have the host restack again, forever.
  void RaiseWithinHost();
  void SyncDpi();

  // Paints and applies the shapes' coverage into a fresh canvas of the client
  // size: what a per-pixel layer pushes to the screen. Empty when no client area.
  void RenderLayerPixels(DibCanvas* out);

  HWND host() const { return host_; }
  const IxoLayerOptions& options() const { return options_; }
  bool host_clipped() const { return hostClipped_; }
  // Fringe window of corner i (0 TL, 1 TR, 2 BL, 3 BR), or null.
  HWND FringeWindowForTesting(int corner) const;
  int fringe_side_for_testing() const;

 private:
  friend struct CornerFringeSet;
  void RenderPerPixel();

  HWND host_ = nullptr;
  IxoLayerOptions options_;
  std::unique_ptr<CornerFringeSet> fringes_;
  bool hostClipped_ = false;
};

class IxoCornerFringe final : public IxoLayerWindow {
 public:
  ~IxoCornerFringe() override { Destroy(); }
};

}  // namespace ixo_client
