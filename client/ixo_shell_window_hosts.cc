#include "ixo_shell_window_hosts.h"

#include <cwchar>

#include <windowsx.h>

#include <algorithm>

#include "ixo_animator.h"
#include "ixo_appearance.h"
#include "ixo_engine_window_cache.h"
#include "ixo_fonts.h"
#include "ixo_i18n.h"
#include "ixo_menu.h"
#include "ixo_modal_loop.h"
#include "ixo_preferences.h"
#include "ixo_shell_address_field.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_press.h"
#include "ixo_sidebar_drag_session.h"
#include "ixo_space_kinds.h"
#include "ixo_space_manager.h"
#include "ixo_tab_preview.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_themed_menu.h"

namespace ixo_client {
namespace {

bool In(const RECT& r, POINT p) { return PtInRect(&r, p) != FALSE; }

void Fill(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

}  // namespace

IxoShellWindowHosts::IxoShellWindowHosts(IxoShellWindow& shell, const ShellWindowParams& params)
    : shell_(shell),
      params_(params),
      caption_(*this),
      floating_(*this),
      drags_(shell),
      omnibox_(shell, *this),
      tracker_([this](int kind, int index) { return HoverItemRect(kind, index); },
               [this](const RECT& r) {
                 if (hwnd_) InvalidateRect(hwnd_, &r, FALSE);
               }),
      tooltip_(GetDoubleClickTime()) {
  drags_.set_preferences(params.width_preferences);
  tabPreferences_ = params.tab_preferences;
  ApplyTheme();
  if (params_.spaces) {
    strip_ = std::make_unique<IxoSpacesStrip>(this, params_.spaces, params_.appearance,
                                              params_.agent_spaces,
                                              shell_.create_space_surfaces());
  }
}

IxoShellWindowHosts::~IxoShellWindowHosts() {
  IxoAnimator::Current().Cancel(clearTabsAnimation_);
  folderPreview_.reset();
  if (hwnd_) ReleaseTooltipFor(hwnd_);
  floating_.Destroy();
  if (strip_) strip_->Shutdown();
  strip_.reset();
  view_.reset();
  FreeFonts();
}

void IxoShellWindowHosts::Attach(HWND shell) {
  hwnd_ = shell;
  const UINT dpi = shell ? GetDpiForWindow(shell) : 0;
  if (dpi) dpi_ = static_cast<int>(dpi);
  RefreshMetrics();
  BuildFonts();
  caption_.SetParentWindow(shell);
  if (strip_) strip_->Rebuild();
  SyncWindowColors();
  PushThemeToPages();
  if (!cards_ && shell) cards_ = MakeShellHoverCards(*this);
}

void IxoShellWindowHosts::BuildFonts() {
  FreeFonts();
  textFont_ = CreateUiFont(dpi_, 13, FW_NORMAL);
  semiboldFont_ = CreateUiFont(dpi_, 13, FW_SEMIBOLD);
  smallFont_ = CreateUiFont(dpi_, 11, FW_NORMAL);
  largeTextFont_ = CreateUiFont(dpi_, 14, FW_NORMAL);
  glyphFont_ = CreateIconFont(dpi_, 10);
  mediumGlyphFont_ = CreateIconFont(dpi_, 13);
  largeGlyphFont_ = CreateIconFont(dpi_, 14);
}

void IxoShellWindowHosts::FreeFonts() {
  for (HFONT* f : {&textFont_, &semiboldFont_, &smallFont_, &largeTextFont_, &glyphFont_,
                   &mediumGlyphFont_, &largeGlyphFont_}) {
    if (*f) DeleteObject(*f);
    *f = nullptr;
  }
}

IxoShellLayout IxoShellWindowHosts::ComputeLayout(bool allowFloating) {
  IxoShellLayout layout;
  shell_.ComputeLayout(&layout, allowFloating);
  return layout;
}

IxoShellLayout IxoShellWindowHosts::FloatingLayout() {
  ++floatingNesting_;
  const IxoShellLayout layout = ComputeLayout(true);
  --floatingNesting_;
  return layout;
}

void IxoShellWindowHosts::FillLayoutInput(ShellLayoutInput* in, bool allowFloating) const {
  in->pinnedRows = pinnedRows_;
  in->bandRows = bandRows_;
  in->dropAreaA = dropAreaA_;
  in->dropAreaB = dropAreaB_;
  // The strip gets its own sidebar row whenever the window lists Spaces.
  in->stripWide = strip_ != nullptr;
  if (allowFloating && floatingNesting_ > 0 && floating_.window()) {
    RECT f{};
    GetClientRect(floating_.window(), &f);
    in->floating = true;
    in->sidebarHidden = false;
    in->clientHeight = f.bottom;
    in->pageMargin = 0;
  }
}

int IxoShellWindowHosts::SidecarWidthDip(int requested) {
  if (drags_.sidecar_width() > 0) return drags_.sidecar_width();
  return requested > 0 ? requested : drags_.StoredSidecarWidth();
}

bool IxoShellWindowHosts::sidebar_hidden() const { return shell_.sidebar_hidden(); }

int IxoShellWindowHosts::SidebarWidth() { return shell_.sidebar_width(); }

void IxoShellWindowHosts::SyncWindowColors() {
  if (!params_.framework || params_.agent || !hwnd_) return;
  const IxoShellLayout layout = ComputeLayout(false);
  RECT client{};
  GetClientRect(hwnd_, &client);
  const double t = ThemeSampleT(layout.content.bottom, client.bottom, dpi_);
  const IxoPalette palette = CurrentPalette();
  const auto colors = WindowColorsFor(palette, t, HasBackdrop(), IsHighContrast());
  for (const auto& [space, browser] : shell_.host().spaces()) {
    if (browser > 0) themeSync_.PushColors(params_.framework, browser, colors);
  }
}

void IxoShellWindowHosts::PushThemeToPages() {
  if (!params_.framework || params_.agent) return;
  const IxoPalette palette = CurrentPalette();
  for (const auto& [space, browser] : shell_.host().spaces()) {
    if (browser > 0) themeSync_.PushTheme(params_.framework, browser, ThemeJsonFor(palette, browser));
  }
}

// --- Hover, tooltips and input ------------------------------------------------

RECT IxoShellWindowHosts::HoverItemRect(int kind, int index) {
  RECT r{};
  if (kind >= kSidebarElementTabRow && kind <= kSidebarElementGroupHeader) {
    if (view_) r = view_->ElementRect(kind, index);
  } else if (kind == kHoverPip) {
    if (strip_) r = strip_->PipRect(index);
  } else if (kind == kHoverChromeButton) {
    r = ChromeButtonRect(ComputeLayout(true), index);
  } else if (kind == kHoverNewTabRow) {
    if (view_) r = view_->NewTabRowRect();
  } else if (kind == kHoverActiveArrow) {
    if (view_) r = view_->ActiveArrowRect();
  } else if (kind == kHoverAddSpace) {
    if (strip_) r = strip_->addButtonRect();
  } else if (kind == kHoverShelfIcon) {
    r = ShelfIconRect(ComputeLayout(true), index, shell_.ShelfShownCount());
  }
  if (!IsRectEmpty(&r)) InflateRect(&r, Scale(2), Scale(2));
  return r;
}

void IxoShellWindowHosts::SetHoveredItem(int kind, int index) {
  const bool pipBefore = tracker_.target().kind == kHoverPip;
  if (!tracker_.Set({kind, index})) return;
  if (strip_) {
    if (pipBefore || kind == kHoverPip) {
      const RECT r = StripInvalidRect();
      if (hwnd_) InvalidateRect(hwnd_, &r, FALSE);
    }
    strip_->SetHoveredPip(kind == kHoverPip ? index : -1);
  }
  UpdateHoverPreviews();
}

void IxoShellWindowHosts::UpdateHover(POINT p) {
  const IxoShellLayout layout = ComputeLayout(true);
  HoverScene scene;
  scene.layout = &layout;
  scene.sidebarLive = !sidebar_hidden() || floatingNesting_ > 0;
  scene.view = view_.get();
  scene.shelfEntries = shell_.ShelfShownCount();
  if (strip_) {
    scene.pipAt = [this](POINT q) { return strip_->PipAt(q); };
    scene.addSpaceButton = strip_->addButtonRect();
    RECT row = layout.stripRow;
    row.left += Scale(8);
    row.right -= Scale(8);
    strip_->StartFade(scene.sidebarLive && !IsRectEmpty(&scene.addSpaceButton) && In(row, p));
  }
  const HoverTarget target = HoverHitTest(scene, p);
  const bool targetChanged = !(tracker_.target() == target);
  SetHoveredItem(target.kind, target.index);
  if (targetChanged) UpdateFolderPreview(target);
  bool overAction = false;
  if (view_ && target.kind >= kSidebarElementTabRow && target.kind <= kSidebarElementBookmarkRow) {
    RECT action{};
    if (target.kind == kSidebarElementTabRow && target.index < static_cast<int>(view_->TabRows().size())) {
      action = view_->TabRows()[target.index].actionRect;
    } else if (target.kind == kSidebarElementPinnedTile &&
               target.index < static_cast<int>(view_->PinnedTiles().size())) {
      action = view_->PinnedTiles()[target.index].actionRect;
    } else if (target.kind == kSidebarElementBookmarkRow &&
               target.index < static_cast<int>(view_->BookmarkRows().size())) {
      action = view_->BookmarkRows()[target.index].actionRect;
    }
    overAction = !IsRectEmpty(&action) && In(action, p);
  }
  if (overAction != overRowAction_) {
    overRowAction_ = overAction;
    const RECT r = HoverItemRect(target.kind, target.index);
    if (hwnd_ && !IsRectEmpty(&r)) InvalidateRect(hwnd_, &r, FALSE);
  }
  lastPointer_ = p;
  UpdateClearTabsButton();
  UpdateAltHoverRow(GetKeyState(VK_MENU) < 0);
}

bool IxoShellWindowHosts::RouteDragTimer(HWND window, UINT_PTR id) {
  if (id == kMakeWayTimerId) {
    // The drag animation is stepped until it reports done.
    if (!view_ || !view_->DragStep()) KillTimer(window, kMakeWayTimerId);
    return true;
  }
  if (id == kHoverOpenTimerId) {
    KillTimer(window, kHoverOpenTimerId);
    if (view_) view_->DragDelayedAction();
    return true;
  }
  return false;
}

void IxoShellWindowHosts::ClearClientHover() {
  overRowAction_ = false;
  if (strip_) strip_->StartFade(false);
  SetHoveredItem(kHoverNone, -1);
  lastPointer_ = POINT{-1, -1};
  UpdateClearTabsButton();
  UpdateAltHoverRow(false);
}

void IxoShellWindowHosts::SetTooltipText(const std::wstring& text) {
  if (!hwnd_ || !tooltip_.SetText(text, GetTickCount64())) return;
  KillTimer(hwnd_, kTimerTooltip);
  HideTooltipFor(hwnd_);
  if (!text.empty()) SetTimer(hwnd_, kTimerTooltip, tooltip_.delay(), nullptr);
}

void IxoShellWindowHosts::RefreshTooltip() {
  POINT cursor{};
  if (!hwnd_ || !GetCursorPos(&cursor) || WindowFromPoint(cursor) != hwnd_) {
    SetTooltipText(L"");
    return;
  }
  POINT p = cursor;
  ScreenToClient(hwnd_, &p);
  const LRESULT code = SendMessageW(hwnd_, WM_NCHITTEST, 0, MAKELPARAM(cursor.x, cursor.y));
  if (code != HTCLIENT) {
    SetTooltipText(CaptionButtonTooltip(static_cast<int>(code), IsZoomed(hwnd_) != FALSE));
    return;
  }
  TooltipContext context;
  context.captionHit = caption_.HitTest(p);
  context.maximized = IsZoomed(hwnd_) != FALSE;
  context.incognitoWindow = params_.incognito;
  context.spaceId = shell_.CurrentSpaceId();
  context.hitRects = &hitRects_;
  SetTooltipText(TooltipTextAt(ComputeLayout(true), p, context));
}

bool IxoShellWindowHosts::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (!hwnd_) return false;
  if (drags_.HandleMessage(hwnd_, msg, wp, lp, result)) return true;
  const POINT client{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  switch (msg) {
    case WM_NCCALCSIZE:
      if (!wp) return false;
      return caption_.OnNcCalcSize(hwnd_, wp, &reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0],
                                   result);
    case WM_NCHITTEST:
      return caption_.OnNcHitTest(hwnd_, lp, result);
    case WM_NCMOUSEMOVE: {
      POINT p = client;
      ScreenToClient(hwnd_, &p);
      caption_.OnNcMouseMove(static_cast<int>(wp), p);
      if (wp == HTLEFT && sidebar_hidden() && !floating_.revealed() &&
          p.y >= ComputeLayout(false).titleBand.bottom) {
        floating_.Create();
        floating_.SetRevealed(true, true);
      }
      RefreshTooltip();
      // Non-client tracking replaces the client one; the next client move re-arms it.
      TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE | TME_NONCLIENT, hwnd_, 0};
      TrackMouseEvent(&track);
      tracking_ = false;
      return false;
    }
    case WM_NCLBUTTONDOWN:
      if (caption_.OnNcButtonDown(static_cast<int>(wp))) {
        *result = 0;
        return true;
      }
      return false;
    case WM_NCLBUTTONUP:
      if (caption_.OnNcButtonUp(hwnd_, static_cast<int>(wp))) {
        *result = 0;
        return true;
      }
      return false;
    case WM_NCMOUSELEAVE:
      caption_.OnNcMouseLeave();
      RefreshTooltip();
      return false;
    case WM_MOUSEMOVE:
      caption_.OnMouseMove(client);
      UpdateHover(client);
      RefreshTooltip();
      if (!tracking_) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd_, 0};
        tracking_ = TrackMouseEvent(&track) != FALSE;
      }
      return false;
    case WM_MOUSELEAVE:
      tracking_ = false;
      caption_.OnMouseLeave();
      ClearClientHover();
      SetTooltipText(L"");
      return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (menuGuard_.armed && menuGuard_.Swallows(client, static_cast<DWORD>(GetMessageTime()))) {
        *result = 0;
        return true;
      }
      if (floating_.revealed()) floating_.Dismiss();
      if (folderPreview_) folderPreview_->Close();
      if (ClearTabsPressed(client)) {
        *result = 0;
        return true;
      }
      if (caption_.OnButtonDown(client)) {
        KillTimer(hwnd_, kTimerTooltip);
        tooltip_.Cancel();
        *result = 0;
        return true;
      }
      if (msg == WM_LBUTTONDOWN && shell_.PressStripAddButton(client)) {
        *result = 0;
        return true;
      }
      return false;
    case WM_LBUTTONUP:
      if (caption_.OnButtonUp(client)) {
        *result = 0;
        return true;
      }
      return false;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
      caption_.CancelPress();
      return false;
    case WM_TIMER:
      if (wp == kTimerTooltip) {
        KillTimer(hwnd_, kTimerTooltip);
        const std::wstring text = tooltip_.Due(GetTickCount64());
        if (!text.empty()) {
          const IxoPalette palette = CurrentPalette();
          ShowTooltipText(hwnd_, text, &palette);
        } else if (tooltip_.pending()) {
          SetTimer(hwnd_, kTimerTooltip, 10, nullptr);  // the timer came early
        }
        *result = 0;
        return true;
      }
      if (wp == kTimerPendingTab) {
        omnibox_.PendingTabTick(GetTickCount64());
        *result = 0;
        return true;
      }
      if (wp == kSpaceHoverCardTimer && strip_) {
        strip_->OnHoverTimer();
        *result = 0;
        return true;
      }
      if (RouteDragTimer(hwnd_, wp)) {
        *result = 0;
        return true;
      }
      return false;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (wp == VK_MENU) UpdateAltHoverRow(msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN);
      return false;
    case kMsgAltKey:
      // The keyboard hook's word on Alt, also while a page has the focus.
      UpdateAltHoverRow(wp != 0);
      *result = 0;
      return true;
    case kSpaceSwapFinishedMessage:
      if (strip_) strip_->OnSwapFinished();
      *result = 0;
      return true;
    case WM_SETTINGCHANGE: {
      // The system's text metrics changed: the chrome's fonts are made again.
      const auto* text = reinterpret_cast<const wchar_t*>(lp);
      if (wp == SPI_SETNONCLIENTMETRICS || (text && wcscmp(text, L"WindowMetrics") == 0)) {
        BuildFonts();
      }
      return false;
    }
    case WM_DPICHANGED:
      dpi_ = HIWORD(wp) ? HIWORD(wp) : dpi_;
      BuildFonts();
      if (strip_) strip_->Rebuild();
      return false;
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE && floating_.revealed()) floating_.SetRevealed(false, true);
      if (LOWORD(wp) == WA_INACTIVE) shell_.RememberPlacement();
      return false;
    case WM_ENTERSIZEMOVE:
      shell_.set_in_size_move(true);
      return false;
    case WM_EXITSIZEMOVE:
      shell_.set_in_size_move(false);
      shell_.RememberPlacement();
      return false;
    case WM_CLOSE:
      shell_.RememberPlacement();
      return false;
    case WM_SIZE:
    case WM_MOVE:
      if (sidebar_hidden() && shell_.layout_mode() != kIxoShellLayoutComfortable) {
        floating_.Create();
        floating_.Place();
      }
      if (strip_ && msg == WM_SIZE) strip_->Rebuild();
      if (msg == WM_SIZE) SyncWindowColors();
      if (msg == WM_MOVE) shell_.RememberPlacement();
      if (shell_.living_downloads()) shell_.living_downloads()->Layout();
      caption_.Update();
      return false;
    default:
      return false;
  }
}

void IxoShellWindowHosts::SetSidebarHidden(bool hidden) {
  const IxoShellLayout layout = ComputeLayout(true);
  if (layout.horizontalTabs || hidden == sidebar_hidden()) return;
  CloseSidebarPopups();
  if (view_) view_->ClearMultiSelection();
  shell_.set_sidebar_hidden(hidden);
  if (hidden) {
    floating_.Create();
    floating_.Place();
  } else {
    floating_.Destroy();
  }
  if (strip_) strip_->Rebuild();
  shell_.InvalidateModel();
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
  shell_.RefreshLayout();
}

// --- Painting -----------------------------------------------------------------

void IxoShellWindowHosts::PaintOver(HDC dc) {
  drags_.PaintResizeSnapshot(dc);
  if (view_ && !sidebar_hidden()) view_->Paint(dc, SidebarRects(), CurrentPalette());
  if (strip_ && !sidebar_hidden()) strip_->Paint(dc, StripLayout(), CurrentPalette());
  caption_.PaintTopBarExtras(dc, true);
}

void IxoShellWindowHosts::PaintImage(HDC dc, const RECT& client) {
  ++floatingNesting_;
  const IxoPalette palette = CurrentPalette();
  Fill(dc, client, palette.background);
  // The header's buttons (the toggle among them), then the strip and rows.
  shell_.PaintFloatingChrome(dc, palette);
  if (strip_) {
    // The pips are laid out for the panel while it paints and routes input.
    strip_->Rebuild();
    strip_->Paint(dc, StripLayout(), palette);
  }
  if (view_) view_->Paint(dc, SidebarRects(), palette);
  --floatingNesting_;
}

IxoChromeImage IxoShellWindowHosts::RenderChrome(const RECT& region) {
  IxoChromeImage image;
  if (!hwnd_) return image;
  RECT client{}, area{};
  GetClientRect(hwnd_, &client);
  if (!IntersectRect(&area, &region, &client) || client.right <= 0 || client.bottom <= 0) {
    return image;
  }
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = bitmap ? CreateCompatibleDC(nullptr) : nullptr;
  if (!dc) {
    if (bitmap) DeleteObject(bitmap);
    return image;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  Fill(dc, client, shell_.SpacePalette().surface);
  PaintOver(dc);
  GdiFlush();
  image.width = area.right - area.left;
  image.height = area.bottom - area.top;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height * 4);
  const auto* src = static_cast<const uint8_t*>(bits);
  for (int y = 0; y < image.height; ++y) {
    const size_t from = (static_cast<size_t>(area.top + y) * client.right + area.left) * 4;
    std::copy_n(src + from, static_cast<size_t>(image.width) * 4,
                image.pixels.begin() + static_cast<size_t>(y) * image.width * 4);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return image;
}

// --- IxoSidebarHost ------------------------------------------------------------

HWND IxoShellWindowHosts::SidebarWindow() {
  return hwnd_;
}

IxoSidebarRects IxoShellWindowHosts::SidebarRects() {
  // While the docked sidebar is hidden its rows live on the floating panel,
  // laid out for it whoever asks.
  const bool onPanel = floatingNesting_ == 0 && sidebar_hidden() && floating_.window();
  const IxoShellLayout l = onPanel ? FloatingLayout() : ComputeLayout(true);
  // The page stays where the window placed it.
  const RECT content = onPanel ? ComputeLayout(true).content : l.content;
  IxoSidebarRects r;
  r.sidebar = l.sidebar;
  r.titleBand = l.titleBand;
  r.content = content;
  r.pinnedGrid = l.pinnedGrid;
  r.band = l.band;
  r.pinnedArea = l.pinnedArea;
  r.separatorRow = l.separatorRow;
  r.newTabRow = l.newTabRow;
  r.newTabRowAtBottom = l.newTabRowAtBottom;
  r.bottomBar = l.bottomBar;
  r.stripRow = l.stripRow;
  r.headerButtonIsUpdate = !IsRectEmpty(&l.update) && l.horizontalTabs;
  r.headerButton = r.headerButtonIsUpdate ? l.update : l.searchTabs;
  r.tabsLeft = l.tabsLeft;
  r.tabsTop = l.tabsTop;
  r.tabsLimit = l.tabsLimit;
  // What the sidebar reads from this flag: its tabs run as a horizontal strip.
  r.stripWide = l.horizontalTabs;
  return r;
}

void IxoShellWindowHosts::SetLayoutRows(int pinnedRows, int bandRows) {
  pinnedRows_ = pinnedRows;
  bandRows_ = bandRows;
}

void IxoShellWindowHosts::SetLayoutDropAreas(bool dropAreaA, bool dropAreaB) {
  dropAreaA_ = dropAreaA;
  dropAreaB_ = dropAreaB;
}

void IxoShellWindowHosts::RefreshMetrics() {
  int width = shell_.sidebar_width();
  // A running width drag owns the width until it ends.
  if (params_.preferences && !drags_.sidebar_resizing()) {
    width = params_.preferences->LastKnownSidebarWidth();
  }
  shell_.set_sidebar_width(std::clamp(width, 193, 500));
}

int64_t IxoShellWindowHosts::ActiveBrowserId() { return shell_.ActiveBrowserId(); }

std::string IxoShellWindowHosts::SpaceId() { return shell_.CurrentSpaceId(); }

std::wstring IxoShellWindowHosts::SpaceTitle() {
  if (params_.spaces) {
    const std::string id = shell_.CurrentSpaceId();
    for (const SpaceListEntry& e : params_.spaces->ListSpaces()) {
      if (e.id == id) return Utf8ToWide(e.name);
    }
  }
  return I18nString("appMenu.bookmarks");
}

bool IxoShellWindowHosts::WindowSnapshot(int64_t windowId, ixo_framework::WindowSnapshot* out) {
  if (windowId <= 0) return false;
  return GetEngineWindowSnapshot(params_.framework, windowId, out);
}

bool IxoShellWindowHosts::TabItemFlag(int tabId) {
  const int64_t active = ActiveBrowserId();
  if (active == 0 || !params_.cache || tabId <= 0) return false;
  const WindowSnapshotSplit* entry = params_.cache->FindEntryForTab(active, tabId);
  return entry && entry->layout == 1;
}

std::vector<RECT> IxoShellWindowHosts::SplitPaneRects(int, int) {
  std::vector<RECT> rects;
  for (const SplitPaneInfo& pane : SplitPanes()) {
    if (IsRectEmpty(&pane.rect)) return {};
    rects.push_back(pane.rect);
  }
  return rects.size() >= 2 ? rects : std::vector<RECT>();
}

int IxoShellWindowHosts::HighlightedElementKind() { return tracker_.target().kind; }

int IxoShellWindowHosts::HighlightedElementIndex() {
  return tracker_.target().kind != kHoverNone ? tracker_.target().index : -1;
}

void IxoShellWindowHosts::SitePreviewState(int* state, const std::string& url) {
  if (!state) return;
  *state = sitePreviews_ ? sitePreviews_->State(url, CurrentSpaceProfile()) : 0;
}

bool IxoShellWindowHosts::ItemIcon(int, std::vector<uint8_t>*, int*, int*) {
  // Favicons come from the surface services, which this window is not given.
  return false;
}

void IxoShellWindowHosts::InvalidateModel() { shell_.InvalidateModel(); }

HWND IxoShellWindowHosts::ContentWindow() { return shell_.host().presented_handle(); }

void IxoShellWindowHosts::NewTab() {
  const int64_t active = ActiveBrowserId();
  if (!params_.framework || active <= 0) return;
  ixo_framework::TabId tab = 0;
  params_.framework->OpenTab(&tab, active, "");
}

void IxoShellWindowHosts::ShowSpaceAreaMenuAt(const RECT& anchor) {
  ShowSpaceAreaMenu(POINT{anchor.left, anchor.bottom + Scale(4)}, false, std::string(), true);
}

void IxoShellWindowHosts::ShowPinnedOverflowMenu(const RECT& anchor) {
  if (!view_ || !hwnd_ || view_->PinnedTiles().empty()) return;
  HMENU menu = CreatePopupMenu();
  std::vector<const SidebarItemRow*> picks;
  for (const SidebarItemRow& tile : view_->PinnedTiles()) {
    if (tile.position < view_->VisiblePinnedCount()) continue;
    std::wstring label = tile.title.empty() ? Utf8ToWide(tile.url) : tile.title;
    picks.push_back(&tile);
    AppendMenuW(menu, MF_STRING, picks.size(), EscapeMenuText(label).c_str());
  }
  if (picks.empty()) {
    DestroyMenu(menu);
    return;
  }
  POINT p{anchor.left, anchor.bottom + Scale(4)};
  ClientToScreen(hwnd_, &p);
  const UINT pick = static_cast<UINT>(TrackThemedPopupMenu(
      menu, TPM_RETURNCMD | TPM_NONOTIFY, p.x, p.y, 0, hwnd_, nullptr));
  DestroyMenu(menu);
  menuGuard_.Arm(anchor, GetTickCount());
  if (pick >= 1 && pick <= picks.size()) view_->RevealRow(picks[pick - 1]->itemId, picks[pick - 1]->url);
}

void IxoShellWindowHosts::SetHitRects(std::vector<HitRect> rects) {
  hitRects_ = std::move(rects);
  const IxoShellLayout l = ComputeLayout(false);
  const bool archive = !params_.incognito && !IsIncognitoSpaceId(shell_.CurrentSpaceId());
  const struct { const RECT* rect; int id; const char* key; bool enabled; } buttons[] = {
      {&l.profile, 0x5000, "profile.button.accessibilityLabel", true},
      {&l.downloads, 0x5001, "app.downloads", true},
      {&l.archive, 0x5004, "app.historyMenu.viewArchive", archive},
      {&l.chat, 0x5002, "sidebar.chat", true},
      {&l.feedback, 0x5003, "appMenu.reportIssue", true},
  };
  for (const auto& b : buttons) {
    RECT overlap{};
    if (IsRectEmpty(b.rect) || !IntersectRect(&overlap, b.rect, &l.bottomBar)) continue;
    HitRect hit;
    hit.bounds = *b.rect;
    hit.id = b.id;
    hit.name = TooltipLabel(b.key);
    hit.role = 1;
    hit.enabled = b.enabled;
    hitRects_.push_back(std::move(hit));
  }
  shell_.NoteHitRectsChanged();
}

void IxoShellWindowHosts::NotifyFocusedRect(int index, bool raise) {
  shell_.NotifySidebarFocus(index, raise);
}

// --- IxoSpacesStripHost --------------------------------------------------------

IxoHostedShell* IxoShellWindowHosts::OwnerWindow() { return &shell_; }

SpacesStripLayout IxoShellWindowHosts::StripLayout() {
  const IxoShellLayout l = ComputeLayout(true);
  SpacesStripLayout s;
  if (hwnd_) GetClientRect(hwnd_, &s.clientRect);
  if (floatingNesting_ > 0 && floating_.window()) GetClientRect(floating_.window(), &s.clientRect);
  s.stripRect = l.stripRow;
  s.paintRect = l.stripRow;
  // The sidebar's rows, which the inline create-Space panel covers (not the page).
  s.contentRect = l.sidebar;
  s.addButtonRect = l.stripButton;
  if (l.stripItemSize > 0) s.pipSize = MulDiv(l.stripItemSize, 96, dpi_);
  s.rowLeft = l.stripLeft;
  s.rowTop = l.stripTop;
  s.rowRight = l.stripRight;
  s.visible = !IsRectEmpty(&l.stripRow) && (!sidebar_hidden() || floatingNesting_ > 0);
  s.atBottom = l.stripAtBottom;
  s.panelTop = l.stripAtBottom ? l.pinnedGrid.top : l.stripRow.bottom;
  return s;
}

const std::string& IxoShellWindowHosts::CurrentSpaceId() { return shell_.host().current_space(); }

bool IxoShellWindowHosts::HostsSpace(const SpaceListEntry& entry) {
  return shell_.host().spaces().count(entry.id) != 0;
}

IxoPalette IxoShellWindowHosts::CurrentPalette() { return shell_.CurrentPalette(); }

int32_t IxoShellWindowHosts::HoveredPipIndex() {
  return tracker_.target().kind == kHoverPip ? tracker_.target().index : -1;
}

RECT IxoShellWindowHosts::StripInvalidRect() {
  RECT r = strip_ ? strip_->addButtonRect() : RECT{};
  if (!IsRectEmpty(&r)) InflateRect(&r, Scale(2), Scale(2));
  RECT row = ComputeLayout(true).stripRow;
  UnionRect(&r, &r, &row);
  return r;
}

void IxoShellWindowHosts::RefreshHoverTarget() {
  POINT p{};
  if (!hwnd_ || !GetCursorPos(&p)) return;
  ScreenToClient(hwnd_, &p);
  UpdateHover(p);
}

void IxoShellWindowHosts::RefreshLayout() { shell_.RefreshLayout(); }

void IxoShellWindowHosts::RepaintAddressField() {
  if (!hwnd_) return;
  IxoShellLayout layout;
  shell_.ComputeLayout(&layout, false);
  InvalidateRect(hwnd_, &layout.urlField, FALSE);
}

// The field follows the strip's panel as it does the active tab.
void IxoShellWindowHosts::SyncAddressField(bool) { shell_.address_field().Sync(); }

bool IxoShellWindowHosts::HasBackdrop() { return shell_.HasTranslucentBackdrop(); }

void IxoShellWindowHosts::ApplyTheme() {
  // The palette is read from the Space at each paint; here it only spreads.
  if (!hwnd_) return;
  InvalidateRect(hwnd_, nullptr, FALSE);
  SyncWindowColors();
  PushThemeToPages();
  caption_.Update();
}

void IxoShellWindowHosts::FocusBrowser() {
  if (HWND page = shell_.host().presented_handle()) SetFocus(page);
}

void IxoShellWindowHosts::CompleteSpaceSwitch() {
  shell_.RefreshLayout();
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void IxoShellWindowHosts::SwapSidebarSnapshots() {
  if (view_) view_->SwapStagedRows();
}

void IxoShellWindowHosts::ClearSidebarSnapshot() {
  if (view_) view_->DropStagedRows();
}

int32_t IxoShellWindowHosts::SpaceTabCount(const std::string& spaceId) {
  const auto& spaces = shell_.host().spaces();
  auto it = spaces.find(spaceId);
  if (it == spaces.end() || it->second <= 0 || !params_.cache) return 0;
  const auto* snapshot = params_.cache->Find(it->second);
  return snapshot ? static_cast<int32_t>(snapshot->tabs.size()) : 0;
}

bool IxoShellWindowHosts::CanShowInlinePanel(const RECT& bounds) {
  if (params_.incognito || params_.agent || floatingNesting_ > 0 || sidebar_hidden() ||
      shell_.layout_mode() == kIxoShellLayoutComfortable) {
    return false;
  }
  return bounds.right - bounds.left > Scale(120) && bounds.bottom - bounds.top > Scale(200);
}

bool IxoShellWindowHosts::FlyoutAnchor(RECT* out) {
  if (!out || !hwnd_) return false;
  RECT r = ComputeLayout(false).stripRow;
  if (IsRectEmpty(&r)) return false;
  MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&r), 2);
  *out = r;
  return true;
}

// --- IxoCaptionHost ------------------------------------------------------------

IxoPalette* IxoShellWindowHosts::CaptionPalette(IxoPalette* out) {
  *out = CurrentPalette();
  return out;
}

ShellCaptionLayout* IxoShellWindowHosts::CaptionLayout(ShellCaptionLayout* out) {
  *out = CaptionLayoutFrom(ComputeLayout(false), dpi_);
  return out;
}

bool IxoShellWindowHosts::IsInteractivePoint(POINT p) {
  if (strip_ && (strip_->PipAt(p) >= 0 || In(ComputeLayout(false).stripRow, p))) return true;
  if (!view_) return false;
  HoverScene scene;
  const IxoShellLayout layout = ComputeLayout(false);
  scene.layout = &layout;
  scene.sidebarLive = !sidebar_hidden();
  scene.view = view_.get();
  const HoverTarget t = HoverHitTest(scene, p);
  return t.kind >= kSidebarElementTabRow && t.kind <= kSidebarElementGroupHeader;
}

bool IxoShellWindowHosts::IsFullscreen() { return shell_.host().window_fullscreen(); }

// --- IxoFloatingSidebar::Host --------------------------------------------------

int IxoShellWindowHosts::TopInset() {
  return shell_.host().window_fullscreen() ? 0 : Scale(44);
}

bool IxoShellWindowHosts::HoldsRevealed() {
  return (view_ && view_->IsDragActive()) || (hwnd_ && IsInModalLoop(hwnd_) > 0);
}

void IxoShellWindowHosts::CloseSidebarPopups() {
  ClearClientHover();
  SetTooltipText(L"");
}

void IxoShellWindowHosts::OnPanelMouseMove(POINT client) {
  ++floatingNesting_;
  if (strip_) strip_->Rebuild();
  UpdateHover(client);
  --floatingNesting_;
  if (floating_.window()) InvalidateRect(floating_.window(), nullptr, FALSE);
}

void IxoShellWindowHosts::OnPanelButtonDown(POINT client) {
  ++floatingNesting_;
  if (ClearTabsPressed(client)) {
    --floatingNesting_;
    return;
  }
  if (strip_) {
    strip_->Rebuild();
    const int pip = strip_->PipAt(client);
    if (pip >= 0 && pip < static_cast<int>(strip_->pips().size())) {
      const std::string id = strip_->pips()[pip].id;
      --floatingNesting_;
      shell_.PresentSpace(id);
      return;
    }
  }
  // The header's buttons, the toggle among them, as on the docked sidebar.
  IxoShellWindowMenus* menus = shell_.menus();
  const bool pressed = menus && menus->press().OnChromePress(client.x, client.y);
  --floatingNesting_;
  if (pressed) return;
  // What the button and the strip left goes to the rows, as on the docked sidebar.
  const WPARAM keys = MK_LBUTTON | (GetKeyState(VK_CONTROL) < 0 ? MK_CONTROL : 0) |
                      (GetKeyState(VK_SHIFT) < 0 ? MK_SHIFT : 0);
  OnPanelSidebarMouse(WM_LBUTTONDOWN, keys, MAKELPARAM(client.x, client.y));
}

void IxoShellWindowHosts::OnPanelMouseLeave() { ClearClientHover(); }

bool IxoShellWindowHosts::OnPanelWheel(POINT client, int delta) {
  KillTimer(hwnd_, kTimerTooltip);
  HideTooltipFor(hwnd_);
  tooltip_.Cancel();
  ++floatingNesting_;
  const bool scrolled = view_ && view_->ScrollBy(client, delta);
  if (scrolled) {
    tracker_.Reset();
    UpdateHover(client);
  }
  --floatingNesting_;
  if (scrolled && floating_.window()) InvalidateRect(floating_.window(), nullptr, FALSE);
  return scrolled;
}

void IxoShellWindowHosts::OnPanelSideButton(bool forward) {
  if (shell_.layout_mode() != kIxoShellLayoutComfortable) shell_.SwitchSpaceBy(forward ? 1 : -1);
}

}  // namespace ixo_client
