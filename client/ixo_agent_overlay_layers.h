// The four layer windows of the agent overlay, shared by the overlay and the
// cursor renderer. Children of the shell window, user-interface thread; each
// object deletes itself after its window is gone.
#pragma once

#include <cstdint>
#include <vector>

#include "ixo_layer_window.h"

namespace ixo_client {

class Overlay;

// Dims the page and swallows the mouse while the agent has control.
class FogLayer final : public IxoLayerWindow {
 public:
  void Paint(HDC dc, const RECT& dirty) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
};

// A click-through layer that shows a premultiplied picture: per-pixel alpha
// where the system shows it for a child window, else a window region of the
// picture's covered pixels, painted opaque.
class PictureLayer : public IxoLayerWindow {
 public:
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  // Takes the canvas's pixels; false when nothing could be shown.
  bool Present(const DibCanvas& canvas);
  bool shaped() const { return shaped_; }

 private:
  void PaintShaped(HDC dc);

  bool shaped_ = false;
  int shaped_width_ = 0;
  int shaped_height_ = 0;
  std::vector<uint32_t> picture_;  // premultiplied BGRA, shaped_width_ x shaped_height_
};

class RingLayer final : public PictureLayer {
 public:
  explicit RingLayer(Overlay& overlay) : overlay_(overlay) {}
  void OnLayeredPaint() override;

 private:
  Overlay& overlay_;  // Not owned; outlives the window.
};

class SpriteLayer final : public PictureLayer {
 public:
  explicit SpriteLayer(Overlay& overlay) : overlay_(overlay) {}
  void OnLayeredPaint() override;

 private:
  Overlay& overlay_;  // Not owned; outlives the window.
};

class PillLayer final : public IxoLayerWindow {
 public:
  explicit PillLayer(Overlay& overlay) : overlay_(overlay) {}
  void Paint(HDC dc, const RECT& dirty) override;
  void GetShapes(int width, int height, std::vector<LayerShape>* out) override;
  // Clicks outside the pill's rounded shape reach the page under it.
  bool UsesShapeHitTest() const override { return true; }
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnSize(int width, int height) override;
  void OnLButtonUp(int hitIndex, POINT point) override;

 private:
  Overlay& overlay_;  // Not owned; outlives the window.
  bool entered_ = false;
};

}  // namespace ixo_client
