// The shell window as its sidebar view sees it: the sidebar's rectangles,
// fonts and palette, the presented browser and Space, the hover highlight, and
// the few commands the view runs on the window (new tab, the Space-area and
// pinned-overflow menus). One part of IxoShellWindowHosts. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_sidebar_host.h"

namespace ixo_client {

class IxoShellWindow;
class IxoShellWindowHosts;

class IxoShellSidebarHost final : public IxoSidebarHost {
 public:
  IxoShellSidebarHost(IxoShellWindowHosts& hosts, IxoShellWindow& shell)
      : hosts_(hosts), shell_(shell) {}
  IxoShellSidebarHost(const IxoShellSidebarHost&) = delete;
  IxoShellSidebarHost& operator=(const IxoShellSidebarHost&) = delete;

  HWND SidebarWindow() override;
  IxoShellWindow* Shell() override { return &shell_; }
  int Scale(int value) override;
  int Dpi() override;
  int SidebarWidth() override;
  IxoSidebarRects SidebarRects() override;
  void SetLayoutRows(int pinnedRows, int bandRows) override;
  void SetLayoutDropAreas(bool dropAreaA, bool dropAreaB) override;
  void RefreshMetrics() override;
  IxoPalette Palette() override;
  int64_t ActiveBrowserId() override;
  std::string SpaceId() override;
  std::wstring SpaceTitle() override;
  bool WindowSnapshot(int64_t windowId, ixo_framework::WindowSnapshot* out) override;
  bool TabItemFlag(int tabId) override;
  std::vector<RECT> SplitPaneRects(int, int) override;
  HFONT GlyphFont() override;
  HFONT SemiboldFont() override;
  HFONT TextFont() override;
  int HighlightedElementKind() override;
  int HighlightedElementIndex() override;
  bool IsOverRowAction() override;
  void SitePreviewState(int* state, const std::string& url) override;
  bool SitePreviewsEnabled() override;
  std::wstring SitePreviewActivityLabel(const std::string& url) override;
  bool AgentTracksTab(int tabId) override;
  bool AgentTabLeased(int tabId) override;
  bool ItemIcon(int tabId, std::vector<uint8_t>* pixels, int* width, int* height) override;
  IxoSpacesStrip* SpacesStrip() override;
  void InvalidateModel() override;
  void SyncPaneChrome() override;
  IxoChromeImage RenderChrome(const RECT& region) override;
  HWND ContentWindow() override;
  void NewTab() override;
  void ShowSpaceAreaMenuAt(const RECT& anchor) override;
  void ShowPinnedOverflowMenu(const RECT& anchor) override;
  void SetHitRects(std::vector<HitRect> rects) override;
  void NotifyFocusedRect(int index, bool raise) override;

 private:
  IxoShellWindowHosts& hosts_;
  IxoShellWindow& shell_;
};

}  // namespace ixo_client
