// IxoReaderPanel: an engine browser window of a tab's side surface hosted in a
// plain panel of the shell window. As a reader it lies exactly over the origin
// tab's split pane or the whole content area; as a sidecar it docks in the
// shell's sidecar column with a resize strip on its left edge. A reader whose
// page leaves the reader page hands the address over to open as a tab. The
// surface coordinator owns it; UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <memory>
#include <string>

#include "ixo_layer_window.h"
#include "ixo_surface_coordinator.h"

namespace ixo_client {

class IxoSurfaceShell;

inline constexpr wchar_t kReaderPanelClass[] = L"IxoReaderPanel";

class IxoReaderPanel final : public IxoSurface, public IxoLayerWindow {
 public:
  IxoReaderPanel(ixo_framework::WindowId window, HWND engine,
                 ixo_framework::WindowId origin_window, ixo_framework::TabId origin_tab,
                 std::shared_ptr<IxoSurfaceShell> shell, ixo_framework::IxoFramework* framework,
                 EngineWindowCache* cache, IxoSurfaceCoordinator* surfaces, bool sidecar);
  ~IxoReaderPanel() override;

  SidebarSurface Kind() const override {
    return sidecar_ ? SidebarSurface::kSidecar : SidebarSurface::kReader;
  }
  ixo_framework::WindowId Id() const override { return windowId_; }
  ixo_framework::WindowId OriginWindow() const override { return originWindow_; }
  ixo_framework::TabId OriginTab() const override { return originTab_; }
  HWND Hwnd() const override { return IxoLayerWindow::Hwnd(); }
  void Reposition() override;
  void SetShown(bool shown) override;
  void OnWindowChanged(ixo_framework::WindowId window) override;
  void Raise() override;
  void SetPanelTab(ixo_framework::TabId tab) override { panelTab_ = tab; }
  void SetOriginTab(ixo_framework::TabId tab) override;
  ixo_framework::TabId PanelTab() const override { return panelTab_; }
  HWND ContentWindow() const override { return engine_; }

  void Paint(HDC dc, const RECT& dirty) override;
  void OnSize(int width, int height) override;
  void ResolvePalette(IxoPalette* out) override;
  void RefreshPalette() override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;

  bool expanded() const { return expanded_; }
  bool over_pane() const { return overPane_; }
  bool sidecar_docked() const { return sidecarDocked_; }
  // How many backdrop colours were sent to the engine.
  int backdrops_sent() const { return backdropsSent_; }

 private:
  void PlaceEngineWindow();
  void UpdateCorners();
  int StripWidth() const { return std::max(Scale(4), 1); }
  bool InStrip(POINT client) const;

  ixo_framework::WindowId windowId_;
  HWND engine_;
  ixo_framework::WindowId originWindow_;
  ixo_framework::TabId originTab_;
  std::shared_ptr<IxoSurfaceShell> shell_;
  ixo_framework::IxoFramework* framework_;  // Not owned.
  bool backdropSent_ = false;
  uint32_t lastBackdrop_ = 0;
  int backdropsSent_ = 0;
  EngineWindowCache* cache_;         // Not owned.
  IxoSurfaceCoordinator* surfaces_;  // Not owned.
  std::wstring address_;
  ixo_framework::TabId panelTab_ = 0;
  bool expanded_ = false;
  bool overPane_ = false;
  bool sidecar_;
  bool sidecarDocked_ = false;
  RECT paneRect_{};
};

}  // namespace ixo_client
