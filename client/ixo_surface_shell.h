// What a side surface and the surface flows ask of the shell window that shows
// their origin tab. The shell window answers through an adapter that looks the
// window up by handle on every call, so a panel that outlives its shell sees a
// shell without a window instead of a dangling object. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <memory>

#include "ixo_framework.h"
#include "ixo_theme.h"

namespace ixo_client {

class IxoSurfaceShell {
 public:
  virtual ~IxoSurfaceShell() = default;
  // Null once the shell window is gone.
  virtual HWND Window() const = 0;
  virtual int Scale(int dip) const = 0;
  // The engine window the shell presents; 0 when none.
  virtual ixo_framework::WindowId ActiveWindowId() const = 0;
  virtual void InvalidateModel() = 0;
  virtual void CurrentPalette(IxoPalette* out) = 0;
  // The palette of the Space the shell shows, without a theme preview or a
  // Space switch's cross-fade in between.
  virtual void SpacePalette(IxoPalette* out) = 0;
  // Client coordinates of the shell window.
  virtual RECT ContentBounds() = 0;
  virtual int ContentCornerRadius() = 0;
  virtual bool HasRoundedContent() = 0;
  // Bits 1, 2, 4, 8 of the rectangle's corners that lie at rounded content corners.
  virtual int ContentCornerMask(const RECT& rect) = 0;
  virtual bool PaneRectOfTab(ixo_framework::TabId tab, RECT* out) = 0;
  virtual bool IsOnCaptionIsland(POINT screen) = 0;
  // Empty when the shell shows no sidecar column.
  virtual RECT SidecarRect() = 0;
  virtual bool SidecarDocked() = 0;
  // Alpha in the high byte.
  virtual uint32_t SidecarBackdropColor() = 0;
  virtual bool TranslucentBackdrop() = 0;
  virtual void BeginSidecarResize(int client_x) = 0;
  virtual void SetSidecarShown(bool shown) = 0;
  virtual void RequestRestack() = 0;
  virtual void RevealOpenedTab(ixo_framework::WindowId window, ixo_framework::TabId tab) = 0;
  // False when no split was made.
  virtual bool SplitWithTab(ixo_framework::WindowId window, ixo_framework::TabId origin,
                            ixo_framework::TabId other) = 0;
};

// The shell's palette; without a live shell the built-in "pure" light one.
void SurfaceShellPalette(IxoSurfaceShell* shell, IxoPalette* out);
// The palette of the Space the shell shows; without a live shell as above.
void SurfaceSpacePalette(IxoSurfaceShell* shell, IxoPalette* out);

// The adapter over the product's shell window behind `window` (IxoShellWindow).
std::shared_ptr<IxoSurfaceShell> MakeShellWindowSurfaceShell(HWND window);

}  // namespace ixo_client
