// A real window under the X server hosting a sidebar view: the shell's side
// of the view (geometry at 96 dpi, fonts, palette, snapshots of the engine
// window) and its mouse and keys handed over as the shell window does.
#pragma once

#include "ixo_engine_window_cache.h"
#include "ixo_shapes.h"
#include "ixo_sidebar_view.h"
#include "ixo_window.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ixo_sidebar_test {

using namespace ixo_client;

inline uint32_t Opaque(COLORREF c) {
  return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

class SidebarTestWindow : public IxoWindow, public IxoSidebarHost {
 public:
  explicit SidebarTestWindow(RECT bounds = RECT{100, 80, 360, 680}) {
    palette_.background = RGB(244, 242, 238);
    palette_.raised = RGB(255, 255, 255);
    palette_.hover = RGB(230, 227, 221);
    palette_.pressed = RGB(214, 210, 203);
    palette_.text = RGB(30, 30, 30);
    palette_.textSecondary = RGB(100, 100, 100);
    palette_.textTertiary = RGB(150, 150, 150);
    palette_.border = RGB(205, 200, 192);
    palette_.divider = RGB(220, 216, 210);
    palette_.surface = RGB(255, 255, 255);
    palette_.accent = RGB(30, 100, 230);
    // Dark against the light page, so a popup over it is told apart.
    palette_.popupBackground = RGB(44, 44, 44);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    font_ = CreateFontIndirectW(&metrics.lfMessageFont);
    WindowClassSpec spec;
    spec.className = L"IxoSidebarTestWindow";
    Create(spec, 0, WS_POPUP | WS_VISIBLE, bounds, nullptr, L"sidebar");
    size_ = SIZE{bounds.right - bounds.left, bounds.bottom - bounds.top};
  }
  ~SidebarTestWindow() override {
    view.reset();
    Destroy();
    DeleteObject(font_);
  }

  void Paint(HDC dc, const RECT&) override {
    // The whole client area, also once a test has widened the window.
    RECT all{0, 0, size_.cx, size_.cy};
    RECT client{};
    if (Hwnd() && GetClientRect(Hwnd(), &client)) UnionRect(&all, &all, &client);
    FillSolidRect(dc, &all, palette_.background);
    // As the shell does, the view paints with the text font selected.
    HGDIOBJ old = SelectObject(dc, font_);
    if (view) view->Paint(dc, rects_, palette_);
    SelectObject(dc, old);
  }
  // Presses, moves with the button down and releases reach the view as the
  // shell window hands them over.
  void OnLButtonDown(int, POINT point) override {
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    if (view && !view->OnPinnedAreaPress(point, ctrl, shift, alt)) {
      view->OnTabListPress(point, ctrl, shift, alt);
    }
  }
  void OnLButtonUp(int, POINT) override {
    if (view) view->EndDrag();
  }
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override {
    if (message == WM_MOUSEMOVE) {
      lastMove = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    }
    if (message == WM_MOUSEMOVE && view && (wParam & MK_LBUTTON)) {
      view->DragTo({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
    }
    return IxoWindow::OnMessage(message, wParam, lParam, handled);
  }
  bool OnKeyDown(UINT key) override {
    keys.push_back(key);
    if (view && view->OnKey(key)) return true;
    return IxoWindow::OnKeyDown(key);
  }

  HWND SidebarWindow() override { return Hwnd(); }
  IxoShellWindow* Shell() override { return nullptr; }
  int Scale(int value) override { return value; }
  int Dpi() override { return 96; }
  int SidebarWidth() override { return rects_.stripWide ? 0 : 260; }
  IxoSidebarRects SidebarRects() override { return rects_; }
  void SetLayoutRows(int pinnedRows, int bandRows) override {
    reportedRows = {pinnedRows, bandRows};
  }
  void SetLayoutDropAreas(bool, bool) override {}
  void RefreshMetrics() override {}
  IxoPalette Palette() override { return palette_; }
  int64_t ActiveBrowserId() override { return engineWindow; }
  std::string SpaceId() override { return "space-home"; }
  std::wstring SpaceTitle() override { return L"Home"; }
  bool WindowSnapshot(int64_t windowId, ixo_framework::WindowSnapshot* out) override {
    // As the shell asks: the engine's own current answer, kept in the cache.
    if (engine) {
      if (!GetEngineWindowSnapshot(engine, windowId, out)) return false;
      if (cache) cache->Update(*out);
      return true;
    }
    const auto* cached = cache ? cache->Find(windowId) : nullptr;
    if (!cached) return false;
    *out = *cached;
    return true;
  }
  bool TabItemFlag(int) override { return false; }
  std::vector<RECT> SplitPaneRects(int, int) override { return {}; }
  HFONT GlyphFont() override { return font_; }
  HFONT SemiboldFont() override { return font_; }
  HFONT TextFont() override { return font_; }
  int HighlightedElementKind() override { return 0; }
  int HighlightedElementIndex() override { return -1; }
  bool IsOverRowAction() override { return false; }
  void SitePreviewState(int* state, const std::string&) override { *state = 0; }
  bool SitePreviewsEnabled() override { return false; }
  bool ItemIcon(int, std::vector<uint8_t>*, int*, int*) override { return false; }
  IxoSpacesStrip* SpacesStrip() override { return nullptr; }
  // The shell posts one refresh pass for these; the tests run it themselves.
  void InvalidateModel() override { ++refreshRequests; }
  void SyncPaneChrome() override { ++paneChromeSyncs; }
  // The region as the window paints it.
  IxoChromeImage RenderChrome(const RECT& region) override {
    IxoChromeImage image;
    const int w = region.right - region.left;
    const int h = region.bottom - region.top;
    if (w <= 0 || h <= 0) return image;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), size_.cx, -size_.cy, 1, 32, BI_RGB};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) {
      DeleteDC(dc);
      return image;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    Paint(dc, RECT{0, 0, size_.cx, size_.cy});
    GdiFlush();
    image.width = w;
    image.height = h;
    image.pixels.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
      memcpy(image.pixels.data() + static_cast<size_t>(y) * w * 4,
             static_cast<uint8_t*>(bits) + ((region.top + y) * size_.cx + region.left) * 4,
             static_cast<size_t>(w) * 4);
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return image;
  }
  HWND ContentWindow() override { return nullptr; }
  void NewTab() override {}
  void ShowSpaceAreaMenuAt(const RECT& anchor) override {
    spaceMenus.push_back(anchor);
    if (whileSpaceMenuOpen) whileSpaceMenuOpen();
  }
  void ShowPinnedOverflowMenu(const RECT&) override {}
  void SetHitRects(std::vector<HitRect> rects) override {
    ClearHitRects();
    for (HitRect& r : rects) {
      AddHitRect(r.bounds, r.id, r.name, r.role, r.selected, r.enabled, r.indeterminate);
    }
  }
  void NotifyFocusedRect(int index, bool raise) override {
    focusReports.push_back({index, raise});
  }
  std::vector<std::pair<int, bool>> focusReports;

  IxoSidebarRects rects_ = [] {
    IxoSidebarRects r;
    r.sidebar = RECT{0, 0, 260, 600};
    r.titleBand = RECT{0, 0, 260, 36};
    r.pinnedGrid = RECT{0, 36, 260, 96};
    r.band = RECT{0, 104, 260, 258};
    r.pinnedArea = RECT{0, 36, 260, 258};
    r.separatorRow = RECT{8, 258, 252, 270};
    r.newTabRow = RECT{8, 556, 252, 592};
    r.tabsLeft = 8;
    r.tabsTop = 272;
    r.tabsLimit = 552;
    return r;
  }();
  std::unique_ptr<IxoSidebarViewAccess> view;
  EngineWindowCache* cache = nullptr;
  // Set: snapshots come fresh from the engine.
  ixo_framework::IxoFramework* engine = nullptr;
  int64_t engineWindow = 0;
  std::vector<RECT> spaceMenus;
  // Runs as though the Space menu were open, before it closes.
  std::function<void()> whileSpaceMenuOpen;
  std::pair<int, int> reportedRows{-1, -1};
  int paneChromeSyncs = 0;
  int refreshRequests = 0;
  std::vector<UINT> keys;
  // Where the pointer last moved over the window, in client coordinates.
  POINT lastMove{-1, -1};

 private:
  IxoPalette palette_;
  HFONT font_ = nullptr;
  SIZE size_{};
};

}  // namespace ixo_sidebar_test
