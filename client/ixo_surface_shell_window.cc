// The surface shell over IxoShellWindow. Each call looks the window up again,
// so a panel that outlives its shell window gets neutral answers.
#include "ixo_surface_shell.h"

#include "ixo_caption_island.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"

namespace ixo_client {

using ixo_framework::TabId;
using ixo_framework::WindowId;

namespace {

// Adapter that keeps nothing but a window handle and forwards its calls to the shell found behind
// it. Shell() can return null at any call, so an override must cope with that; what it then gives
// back (null, 0, false, an empty rectangle, the fixed palette) is what callers see once the window
// is gone.
class ShellWindowSurfaceShell final : public IxoSurfaceShell {
 public:
  explicit ShellWindowSurfaceShell(HWND window) : window_(window) {}

  // Null doubles as the sign that the shell is gone: SurfaceShellPalette and SurfaceSpacePalette
  // test it before they ask this object for colours.
  HWND Window() const override { return Shell() ? window_ : nullptr; }
  int Scale(int dip) const override {
    IxoShellWindow* shell = Shell();
    return shell ? shell->Scale(dip) : dip;
  }
  WindowId ActiveWindowId() const override {
    IxoShellWindow* shell = Shell();
    return shell ? shell->ActiveBrowserId() : 0;
  }
  void InvalidateModel() override {
    if (IxoShellWindow* shell = Shell()) shell->InvalidateModel();
  }
  void CurrentPalette(IxoPalette* out) override {
    if (IxoShellWindow* shell = Shell()) {
      shell->CurrentPalette(out);
    } else {
      // A null shell selects the fixed theme palette at once, so out is filled on this path too.
      SurfaceShellPalette(nullptr, out);
    }
  }
  void SpacePalette(IxoPalette* out) override {
    if (IxoShellWindow* shell = Shell()) {
      *out = shell->ShownSpacePalette();
    } else {
      SurfaceShellPalette(nullptr, out);
    }
  }
  RECT ContentBounds() override {
    RECT r{};
    if (IxoShellWindow* shell = Shell()) shell->ContentBounds(&r);
    return r;
  }
  int ContentCornerRadius() override { return Scale(8); }
  bool HasRoundedContent() override {
    IxoShellWindow* shell = Shell();
    int radius = 0;
    return shell && shell->ContentCornerMask(&radius) != 0;
  }
  // Bits: 1 top left, 2 top right, 4 bottom left, 8 bottom right. A corner is reported when both
  // its edges lie within the radius of the content's edges and the shell rounds that corner. With
  // radius 8 and a content left edge of 100, a left edge of 108 matches and 109 does not.
  int ContentCornerMask(const RECT& rect) override {
    IxoShellWindow* shell = Shell();
    if (!shell || IsRectEmpty(&rect)) return 0;
    int radius = 0;
    const int rounded = shell->ContentCornerMask(&radius);
    const RECT c = ContentBounds();
    // A corner of the rectangle counts when it lies within the rounding of a
    // rounded content corner.
    auto within = [radius](LONG a, LONG b) { return a - b <= radius && b - a <= radius; };
    int mask = 0;
    if (within(rect.left, c.left) && within(rect.top, c.top)) mask |= 1;
    if (within(rect.right, c.right) && within(rect.top, c.top)) mask |= 2;
    if (within(rect.left, c.left) && within(rect.bottom, c.bottom)) mask |= 4;
    if (within(rect.right, c.right) && within(rect.bottom, c.bottom)) mask |= 8;
    // The shell's mask is read with the same bits, so a rectangle that meets all four corners (15)
    // over content rounded only at the top (3) gives 3.
    return mask & rounded;
  }
  bool PaneRectOfTab(TabId tab, RECT* out) override {
    IxoShellWindow* shell = Shell();
    ixo_framework::IxoFramework* framework = shell ? shell->Framework() : nullptr;
    const WindowId window = ActiveWindowId();
    if (!framework || window <= 0 || tab <= 0) return false;
    int32_t l = 0, t = 0, r = 0, b = 0;
    if (!framework->GetTabPaneRect(window, tab, &l, &t, &r, &b)) return false;
    RECT pane{l, t, r, b};
    // The pane is taken as screen coordinates: a null source window maps it from the screen to
    // this window's client area. A RECT is laid out as two POINTs, hence the count of 2.
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&pane), 2);
    *out = pane;
    return true;
  }
  bool IsOnCaptionIsland(POINT screen) override {
    IxoShellWindow* shell = Shell();
    return shell && shell->hosts() && shell->hosts()->caption().IsPointOnNotch(screen);
  }
  RECT SidecarRect() override {
    RECT r{};
    IxoShellWindow* shell = Shell();
    if (shell && shell->sidecar_state().open) shell->SidecarBounds(&r);
    return r;
  }
  bool SidecarDocked() override { return Shell() != nullptr; }
  uint32_t SidecarBackdropColor() override {
    if (IxoShellWindow* shell = Shell()) return shell->CardBackdropColor();
    IxoPalette palette;
    CurrentPalette(&palette);
    const COLORREF c = palette.surface;
    // COLORREF keeps red in its low byte, while this value wants red above green and blue, under
    // an opaque alpha. Red 0x11, green 0x22 and blue 0x33, held as 0x00332211, become 0xFF112233.
    return 0xFF000000u | (static_cast<uint32_t>(GetRValue(c)) << 16) |
           (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
  }
  bool TranslucentBackdrop() override {
    IxoShellWindow* shell = Shell();
    return shell && shell->backdrop_active();
  }
  void BeginSidecarResize(int client_x) override {
    IxoShellWindow* shell = Shell();
    if (shell && shell->hosts()) shell->hosts()->width_drags().BeginSidecarResize(client_x);
  }
  void SetSidecarShown(bool shown) override {
    if (IxoShellWindow* shell = Shell()) shell->SetSurfaceOpen(shown);
  }
  void RequestRestack() override {
    // Posted, not sent: the call returns without waiting for the window to handle the restack.
    if (Shell()) PostMessageW(window_, kMsgRestack, 0, 0);
  }
  void RevealOpenedTab(WindowId window, TabId tab) override {
    IxoShellWindow* shell = Shell();
    if (shell && shell->hosts() && window > 0 && tab > 0) {
      shell->hosts()->RevealOpenedTab(window, tab);
    }
  }
  bool SplitWithTab(WindowId window, TabId origin, TabId other) override {
    IxoShellWindow* shell = Shell();
    ixo_framework::IxoFramework* framework = shell ? shell->Framework() : nullptr;
    if (!framework || window <= 0 || origin <= 0 || other <= 0) return false;
    const char* split = framework->CreateSplit(window, origin, other, "vertical");
    // Null and an empty string both count as no split made.
    return split && *split;
  }

 private:
  IxoShellWindow* Shell() const { return IxoShellWindow::FromHwnd(window_); }

  HWND window_;
};

}  // namespace

void SurfaceShellPalette(IxoSurfaceShell* shell, IxoPalette* out) {
  if (shell && shell->Window()) {
    shell->CurrentPalette(out);
  } else {
    MakePalette(out, FindTheme("pure"), 1, 10);
  }
}

void SurfaceSpacePalette(IxoSurfaceShell* shell, IxoPalette* out) {
  if (shell && shell->Window()) {
    shell->SpacePalette(out);
  } else {
    SurfaceShellPalette(nullptr, out);
  }
}

std::shared_ptr<IxoSurfaceShell> MakeShellWindowSurfaceShell(HWND window) {
  return std::make_shared<ShellWindowSurfaceShell>(window);
}

}  // namespace ixo_client
