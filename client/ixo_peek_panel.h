// IxoPeekPanel: a link opened in a floating rounded panel over the page it
// came from. It hosts the engine's peek browser window as a child, dims the
// content area behind it through a click-through shadow layer, and offers
// open-as-tab, open-as-split and close in its toolbar. It flies in from the
// click point and, closed by its close button, flies back out. The surface
// coordinator owns it; UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ixo_card_flight.h"
#include "ixo_layer_window.h"
#include "ixo_surface_coordinator.h"
#include "ixo_theme.h"

namespace ixo_client {

class IxoSurfaceShell;

inline constexpr wchar_t kPeekPanelClass[] = L"IxoPeekPanel";
inline constexpr wchar_t kPeekShadowClass[] = L"IxoPeekShadow";

// The process-wide peek size ("large", "medium" or "small"; anything else is large).
void SetPeekPanelSize(const std::string& size);
const std::string& PeekPanelSize();

// The peek's rectangle inside content bounds `content` (shell client
// coordinates) at `dpi` for a size value.
RECT PeekPanelBounds(const RECT& content, int dpi, const std::string& size);

struct PeekShadowParams {
  int width = 0, height = 0;
  RECT panel{};  // relative to the canvas
  int radius = 0;
  double softness = 1.0;
  int offset = 0;
  double shadowOpacity = 0.0;
  double scrimOpacity = 0.0;
  int contentRadius = 0;
  bool operator==(const PeekShadowParams& o) const {
    return width == o.width && height == o.height && EqualRect(&panel, &o.panel) &&
           radius == o.radius && softness == o.softness && offset == o.offset &&
           shadowOpacity == o.shadowOpacity && scrimOpacity == o.scrimOpacity &&
           contentRadius == o.contentRadius;
  }
};
// The panel roles of a palette: the panel fill, the toolbar and the edge.
COLORREF SurfacePanelColour(const IxoPalette& palette);
COLORREF SurfaceChromeColour(const IxoPalette& palette);
COLORREF SurfaceEdgeColour(const IxoPalette& palette);

// Alpha-only (black) premultiplied pixels of the dimming and drop shadow.
void RenderPeekShadowPixels(uint32_t* pixels, const PeekShadowParams& p);

class IxoPeekShadow final : public IxoLayerWindow {
 public:
  ~IxoPeekShadow() override;
  // Renders again only when a parameter changed; pushes with the current alpha.
  void Update(const PeekShadowParams& params);
  void SetAlpha(double alpha);
  BYTE alpha() const { return alpha_; }
  const PeekShadowParams& params() const { return params_; }
  void OnLayeredPaint() override { Push(); }

 private:
  void Push();
  DibCanvas canvas_{};
  PeekShadowParams params_{};
  BYTE alpha_ = 255;
};

class IxoPeekPanel final : public IxoSurface, public IxoLayerWindow {
 public:
  enum Button { kClose = 0, kExpand = 1, kSplit = 2 };

  IxoPeekPanel(ixo_framework::WindowId window, HWND engine, ixo_framework::WindowId origin_window,
               ixo_framework::TabId origin_tab, std::shared_ptr<IxoSurfaceShell> shell,
               ixo_framework::IxoFramework* framework, EngineWindowCache* cache,
               IxoSurfaceCoordinator* surfaces);
  ~IxoPeekPanel() override;

  // IxoSurface.
  SidebarSurface Kind() const override { return SidebarSurface::kPeek; }
  ixo_framework::WindowId Id() const override { return windowId_; }
  ixo_framework::WindowId OriginWindow() const override { return originWindow_; }
  ixo_framework::TabId OriginTab() const override { return originTab_; }
  HWND Hwnd() const override { return IxoLayerWindow::Hwnd(); }
  bool DismissesAtPoint(POINT point) const override;
  void Reposition() override;
  void SetShown(bool shown) override;
  void OnWindowChanged(ixo_framework::WindowId window) override;
  void Raise() override;
  ixo_framework::TabId PanelTab() const override { return panelTab_; }
  void NoteCloseReason(const char* reason) override;
  HWND ContentWindow() const override { return engine_; }

  // IxoWindow.
  void Paint(HDC dc, const RECT& dirty) override;
  void OnSize(int width, int height) override;
  void ResolvePalette(IxoPalette* out) override;
  void RefreshPalette() override;
  void OnHoverChanged(int newIndex, int oldIndex) override;
  void OnLButtonUp(int hitIndex, POINT point) override;

  // Runs the button's action as a click does.
  void PressButton(int button);
  const char* close_reason() const { return closeReason_; }
  uint64_t opened_at() const { return openedAt_; }
  const std::wstring& address() const { return address_; }
  int flight_id() const { return flightId_; }
  IxoPeekShadow* shadow() const { return shadow_.get(); }
  // The toolbar rectangles at the current size.
  RECT ButtonRect(int button) const;
  RECT AddressRect() const;

 private:
  void HostEngineWindow();
  void PlaceEngineWindow();
  void RebuildHitRects();
  void UpdateShadow();
  void StartAppearFlight();
  void FinishAppear();
  void ShowShadow();
  void FlyOut();
  IxoCardFlight::Look FlightLook(bool scrim);

  ixo_framework::WindowId windowId_;
  HWND engine_;
  ixo_framework::WindowId originWindow_;
  ixo_framework::TabId originTab_;
  std::shared_ptr<IxoSurfaceShell> shell_;
  ixo_framework::IxoFramework* framework_;  // Not owned.
  EngineWindowCache* cache_;                // Not owned.
  IxoSurfaceCoordinator* surfaces_;         // Not owned.
  std::unique_ptr<IxoPeekShadow> shadow_;
  int flightId_ = 0;
  IxoCardFlight::Anchor appearAnchor_{};
  bool shownWanted_ = true;
  std::wstring address_;
  ixo_framework::TabId panelTab_ = 0;
  std::vector<uint8_t> favicon_;
  int faviconWidth_ = 0;
  int faviconHeight_ = 0;
  int hoveredButton_ = -1;
  const char* closeReason_ = nullptr;
  uint64_t openedAt_ = 0;
};

// Clears the frame styles of an engine window and makes it a child of `parent`.
void HostSurfaceEngineWindow(HWND engine, HWND parent);

// Whether a surface coming up in `panel` may take the keys: it shows, and no
// other window of ours came in front of its window meanwhile (another window
// clicked, or the sign-in gate over a hidden one).
bool SurfaceMayTakeKeys(HWND panel);

}  // namespace ixo_client
