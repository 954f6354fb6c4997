// The create-Space flyout (a popover by a shell window's Spaces strip) and
// the standalone create-Space window: each hosts one create-Space form for
// one shell window, exists at most once per process, owns itself (deleted
// with its window) and closes after Submit whatever the outcome. UI thread.
#pragma once

#include "ixo_create_space_panel.h"
#include "ixo_framed_window.h"
#include "ixo_popover.h"

#include <cstdint>
#include <string>

namespace ixo_client {

class IxoCreateSpaceFlyout final : public IxoPopover, public IxoCreateSpaceHost {
 public:
  IxoCreateSpaceFlyout(IxoCreateSpaceShell* shell, const RECT& anchor);
  ~IxoCreateSpaceFlyout() override;

  void Paint(HDC dc, const RECT& dirty) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnDpiChanged(int oldDpi) override;
  void ResolvePalette(IxoPalette* out) override;
  void RefreshPalette() override;
  void OnDestroy() override;

  void Submit(const NewSpaceRequest& request) override;
  void Cancel() override;
  COLORREF BackgroundColor() override;
  // A flyout previews no theme on its window and draws the panel flat.
  void PreviewTheme(const std::string&, const SpaceTheme*, int32_t) override {}
  bool CardStyle(COLORREF*, int32_t*) override { return false; }
  void FrameEdge(HDC dc, const RECT& client) override { OutlineWhenSquare(dc, client); }

  void FitToPanel();
  IxoCreateSpaceShell* shell() const { return shell_; }
  IxoCreateSpacePanel* panel() const { return panel_; }
  const IxoPopupAnchor& anchor() const { return anchor_; }
  void set_panel(IxoCreateSpacePanel* panel) { panel_ = panel; }

 private:
  IxoCreateSpaceShell* shell_;  // Not owned.
  IxoPopupAnchor anchor_;
  IxoCreateSpacePanel* panel_ = nullptr;  // Owned.
};

class IxoCreateSpaceWindow final : public IxoFramedWindow, public IxoCreateSpaceHost {
 public:
  explicit IxoCreateSpaceWindow(IxoCreateSpaceShell* shell);
  ~IxoCreateSpaceWindow() override;

  void Paint(HDC dc, const RECT& dirty) override;
  void OnDpiChanged(int oldDpi) override;
  void OnEscape() override;
  void OnDestroy() override;
  void OnFrameStyleChanged() override;
  void GetFrameStyle(IxoFrameStyle* out) override;
  LRESULT OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;

  void Submit(const NewSpaceRequest& request) override;
  void Cancel() override;
  COLORREF BackgroundColor() override;
  // The window previews no theme on a shell window and draws the panel flat.
  void PreviewTheme(const std::string&, const SpaceTheme*, int32_t) override {}
  bool CardStyle(COLORREF*, int32_t*) override { return false; }
  // The window's frame is its edge.
  void FrameEdge(HDC, const RECT&) override {}

  [[nodiscard]] bool CreateSpace(const std::string& profileId, const std::string& currentThemeId,
                                 int32_t saturation, HWND owner);
  void FitToPanel();
  void CloseSoon();
  IxoCreateSpaceShell* shell() const { return shell_; }
  IxoCreateSpacePanel* panel() const { return panel_; }
  bool closing() const { return closing_; }

 private:
  IxoCreateSpaceShell* shell_;  // Not owned.
  IxoCreateSpacePanel* panel_ = nullptr;  // Owned.
  HBRUSH background_ = nullptr;
  bool closing_ = false;
};

void ShowCreateSpaceFlyout(IxoCreateSpaceShell* shell, const RECT& anchor,
                           const std::string& profileId, const std::string& currentThemeId,
                           int32_t saturation);
void CloseCreateSpaceFlyoutOf(IxoCreateSpaceShell* shell);
void SelectProfileInCreateSpaceFlyout(IxoCreateSpaceShell* shell, const std::string& profileId);
void OpenCreateSpaceWindow(IxoCreateSpaceShell* shell, const std::string& profileId,
                           const std::string& currentThemeId, int32_t saturation, HWND owner);
void CloseCreateSpaceWindow();
void CloseCreateSpaceWindowOf(IxoCreateSpaceShell* shell);
void SelectProfileInCreateSpaceWindow(IxoCreateSpaceShell* shell, const std::string& profileId);
// The current ones, or null.
IxoCreateSpaceFlyout* CurrentCreateSpaceFlyout();
IxoCreateSpaceWindow* CurrentCreateSpaceWindow();

// The real surfaces of the Spaces strip: the inline panel, flyout and window,
// for owners that are create-Space shells; others get nothing.
class IxoCreateSpaceSurfacesImpl final : public IxoCreateSpaceSurfaces {
 public:
  std::unique_ptr<IxoCreateSpacePanelAccess> CreatePanel(IxoHostedShell* owner) override;
  void ShowFlyout(IxoHostedShell* owner, const RECT& anchor, const std::string& profileId,
                  const std::string& currentThemeId, int32_t saturation) override;
  void OpenWindow(IxoHostedShell* owner, const std::string& profileId,
                  const std::string& currentThemeId, int32_t saturation) override;
};

}  // namespace ixo_client
