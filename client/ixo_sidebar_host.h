// The shell window as its sidebar view and the view's tab-drag sessions see
// it: geometry, scale, fonts, palette and model answers for painting and
// hit-testing, the view's layout inputs, its hit rectangles and the two menus
// of the sidebar's own buttons. Slots in this order. UI thread only; the view
// and its sessions hold the pointer without owning it.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_theme.h"
#include "ixo_window.h"

namespace ixo_client {

class IxoShellWindow;
class IxoSpacesStrip;

// The sidebar's part of the shell layout, in client pixels.
struct IxoSidebarRects {
  RECT sidebar{};
  RECT titleBand{};
  RECT content{};
  RECT pinnedGrid{};
  RECT band{};
  RECT pinnedArea{};
  RECT separatorRow{};
  RECT newTabRow{};
  bool newTabRowAtBottom = false;
  RECT bottomBar{};
  RECT stripRow{};
  // The update button while the tabs run horizontally and it is laid out,
  // else the search-tabs button.
  RECT headerButton{};
  int tabsLeft = 0;
  int tabsTop = 0;
  int tabsLimit = 0;
  bool headerButtonIsUpdate = false;
  bool stripWide = false;
};

// 32-bit top-down BGRA pixels, 4 bytes each, top row first; empty = none.
struct IxoChromeImage {
  std::vector<uint8_t> pixels;
  int width = 0;
  int height = 0;
};

class IxoSidebarHost {
 public:
  // The floating sidebar's window during a drag that began there, else the
  // shell window.
  virtual HWND SidebarWindow() = 0;
  virtual IxoShellWindow* Shell() = 0;
  virtual int Scale(int value) = 0;
  virtual int Dpi() = 0;
  // DIPs.
  virtual int SidebarWidth() = 0;
  virtual IxoSidebarRects SidebarRects() = 0;
  // Stored for the next layout; neither relays out.
  virtual void SetLayoutRows(int pinnedRows, int bandRows) = 0;
  virtual void SetLayoutDropAreas(bool dropAreaA, bool dropAreaB) = 0;
  virtual void RefreshMetrics() = 0;
  virtual IxoPalette Palette() = 0;
  virtual int64_t ActiveBrowserId() = 0;
  virtual std::string SpaceId() = 0;
  virtual std::wstring SpaceTitle() = 0;
  virtual bool WindowSnapshot(int64_t windowId, ixo_framework::WindowSnapshot* out) = 0;
  virtual bool TabItemFlag(int tabId) = 0;
  // The panes of the active tab's split, empty unless every one is laid out.
  virtual std::vector<RECT> SplitPaneRects(int reservedA, int reservedB) = 0;
  virtual HFONT GlyphFont() = 0;
  virtual HFONT SemiboldFont() = 0;
  virtual HFONT TextFont() = 0;
  // The hot item in the sidebar's numbering: 1 to 5 the view's elements,
  // 7 a shell button, 8 the new-tab row, 9 the clear-tabs button, 0 none.
  virtual int HighlightedElementKind() = 0;
  virtual int HighlightedElementIndex() = 0;
  virtual bool IsOverRowAction() = 0;
  virtual void SitePreviewState(int* state, const std::string& url) = 0;
  virtual bool SitePreviewsEnabled() = 0;
  // The row's site activity as the sidebar shows it under the title; empty for none.
  virtual std::wstring SitePreviewActivityLabel(const std::string& /*url*/) { return {}; }
  // An agent works in the tab; it is held for one on a long lease.
  virtual bool AgentTracksTab(int /*tabId*/) { return false; }
  virtual bool AgentTabLeased(int /*tabId*/) { return false; }
  virtual bool ItemIcon(int tabId, std::vector<uint8_t>* pixels, int* width, int* height) = 0;
  virtual IxoSpacesStrip* SpacesStrip() = 0;
  virtual void InvalidateModel() = 0;
  virtual void SyncPaneChrome() = 0;
  // Region in client coordinates; an empty image when nothing can be drawn.
  virtual IxoChromeImage RenderChrome(const RECT& region) = 0;
  virtual HWND ContentWindow() = 0;
  virtual void NewTab() = 0;
  virtual void ShowSpaceAreaMenuAt(const RECT& anchor) = 0;
  virtual void ShowPinnedOverflowMenu(const RECT& anchor) = 0;
  // Takes the list over; the shell appends its bottom-bar buttons.
  virtual void SetHitRects(std::vector<HitRect> rects) = 0;
  // UI Automation learns which entry of the list has the keyboard focus
  // (-1: none); `raise` sends the focus event.
  virtual void NotifyFocusedRect(int index, bool raise) = 0;

 protected:
  ~IxoSidebarHost() = default;
};

}  // namespace ixo_client
