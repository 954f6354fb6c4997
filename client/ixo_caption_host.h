// The shell window as its caption island sees it; slots in this order.
// UI thread only; the shell window outlives its island.
#pragma once

#include "ixo_windows.h"

#include "ixo_shell_layout.h"
#include "ixo_theme.h"

namespace ixo_client {

// The caption's part of the shell layout, in shell client coordinates.
struct ShellCaptionLayout {
  int mode = kIxoShellLayoutBalanced;
  RECT titleBand{};
  RECT minimize{};
  RECT maximize{};
  RECT close{};
  RECT captionSeparator{};
  RECT back{};
  RECT forward{};
  RECT reload{};
  RECT searchTabs{};
  RECT appMenu{};
  RECT chat{};
  RECT update{};
  RECT sidebarToggle{};
  RECT urlField{};
  RECT agentStatus{};
  RECT pinnedExtensions{};
  RECT extensions{};
  RECT stripRow{};
  RECT pane{};
  // Its right edge cut back to the content's left edge where that is further left.
  RECT sidebar{};
  RECT content{};
  int pageMargin = 0;
  // Performance layout with the sidecar open: the island stays revealed.
  bool islandPinned = false;
  int comfortableToolbarOffset = 0;
  bool horizontalTabs = false;
};

// Copies the caption's fields from a computed layout.
ShellCaptionLayout CaptionLayoutFrom(const IxoShellLayout& layout, int dpi);

class IxoCaptionHost {
 public:
  virtual HWND Hwnd() = 0;
  virtual int Scale(int px) = 0;
  virtual int Dpi() = 0;
  virtual HFONT GlyphFont() = 0;
  virtual IxoPalette* CaptionPalette(IxoPalette* out) = 0;
  virtual ShellCaptionLayout* CaptionLayout(ShellCaptionLayout* out) = 0;
  // A sidebar or Spaces-strip control that may sit inside the caption area.
  virtual bool IsInteractivePoint(POINT client) = 0;
  virtual void OnPointerOverTopBar() = 0;
  virtual bool IsFullscreen() = 0;
  virtual bool HasBackdrop() = 0;

 protected:
  ~IxoCaptionHost() = default;
};

}  // namespace ixo_client
