// The shell window as its caption island and its floating sidebar panel see
// it: the caption's palette, layout and interactive points, and the panel's
// painting and input, routed back into the window's chrome. Two parts of
// IxoShellWindowHosts. UI thread only.
#pragma once

#include "ixo_windows.h"

#include "ixo_caption_host.h"
#include "ixo_floating_sidebar.h"

namespace ixo_client {

class IxoShellWindow;
class IxoShellWindowHosts;

class IxoShellCaptionHost final : public IxoCaptionHost {
 public:
  IxoShellCaptionHost(IxoShellWindowHosts& hosts, IxoShellWindow& shell)
      : hosts_(hosts), shell_(shell) {}
  IxoShellCaptionHost(const IxoShellCaptionHost&) = delete;
  IxoShellCaptionHost& operator=(const IxoShellCaptionHost&) = delete;

  HWND Hwnd() override;
  int Scale(int px) override;
  int Dpi() override;
  HFONT GlyphFont() override;
  IxoPalette* CaptionPalette(IxoPalette* out) override;
  ShellCaptionLayout* CaptionLayout(ShellCaptionLayout* out) override;
  bool IsInteractivePoint(POINT client) override;
  void OnPointerOverTopBar() override;
  bool IsFullscreen() override;
  bool HasBackdrop() override;

 private:
  IxoShellWindowHosts& hosts_;
  IxoShellWindow& shell_;
};

class IxoShellFloatingHost final : public IxoFloatingSidebar::Host {
 public:
  IxoShellFloatingHost(IxoShellWindowHosts& hosts, IxoShellWindow& shell)
      : hosts_(hosts), shell_(shell) {}
  IxoShellFloatingHost(const IxoShellFloatingHost&) = delete;
  IxoShellFloatingHost& operator=(const IxoShellFloatingHost&) = delete;

  HWND ShellWindow() override;
  int Dpi() override;
  int SidebarWidthDip() override;
  int TopInset() override;
  void PaintImage(HDC dc, const RECT& client) override;
  bool HoldsRevealed() override;
  void OnPanelDismissed() override;
  void CloseSidebarPopups() override;
  void OnPanelMouseMove(POINT client) override;
  void OnPanelButtonDown(POINT client, bool doubleClick, WPARAM keys) override;
  void OnPanelMouseLeave() override;
  void OnPanelWheel(POINT client, int delta, bool horizontal, WPARAM keys) override;
  void OnPanelSideButton(bool forward) override;
  // The shell's context menu for the panel point.
  void OnPanelRightClick(POINT client) override;
  void OnPanelDragTimer(HWND window, UINT_PTR id) override;
  // The sidebar view's share of the panel's mouse (ixo_shell_window_sidebar_input.cc).
  bool OnPanelSidebarMouse(UINT msg, WPARAM wp, LPARAM lp) override;
  int ShellPaintCount() override;
  void ClearTooltip() override;
  bool DragFromPanel() override;

 private:
  IxoShellWindowHosts& hosts_;
  IxoShellWindow& shell_;
};

}  // namespace ixo_client
