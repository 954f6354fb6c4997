#include "ixo_shell_window_hosts.h"

#include <cwchar>

#include <windowsx.h>

#include <algorithm>
#include <utility>

#include "ixo_animator.h"
#include "ixo_appearance.h"
#include "ixo_downloads_popover.h"
#include "ixo_engine_window_cache.h"
#include "ixo_fonts.h"
#include "ixo_i18n.h"
#include "ixo_menu.h"
#include "ixo_modal_loop.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_preferences.h"
#include "ixo_shapes.h"
#include "ixo_shell_address_field.h"
#include "ixo_shell_backdrop.h"
#include "ixo_shell_window.h"
#include "ixo_shell_app_menu_host.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_press.h"
#include "ixo_sidebar_drag_session.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_space_kinds.h"
#include "ixo_space_manager.h"
#include "ixo_tab_preview.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_themed_menu.h"

namespace ixo_client {
namespace {

bool In(const RECT& r, POINT p) { return PtInRect(&r, p) != FALSE; }

// The previous font, null when none was selected.
HGDIOBJ SelectFontIfAny(HDC dc, HFONT font) { return font ? SelectObject(dc, font) : nullptr; }

void Fill(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

}  // namespace

IxoShellWindowHosts::IxoShellWindowHosts(IxoShellWindow& shell, const ShellWindowParams& params)
    : shell_(shell),
      params_(params),
      sidebarHost_(*this, shell),
      stripHost_(*this, shell),
      captionHost_(*this, shell),
      floatingHost_(*this, shell),
      previewHosts_(*this, shell),
      access_(*this, shell),
      caption_(captionHost_),
      floating_(floatingHost_),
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
    strip_ = std::make_unique<IxoSpacesStrip>(&stripHost_, params_.spaces, params_.appearance,
                                              params_.agent_spaces,
                                              shell_.create_space_surfaces());
  }
}

IxoShellWindowHosts::~IxoShellWindowHosts() {
  IxoAnimator::Current().Cancel(clearTabsAnimation_);
  if (watchedBrowser_ != 0) {
    if (IxoShellSitePreviewStore* store = SitePreviews()) store->Unwatch(watchedBrowser_);
  }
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
  sidebarHost_.RefreshMetrics();
  BuildFonts();
  caption_.SetParentWindow(shell);
  if (strip_) strip_->Rebuild();
  SyncWindowColors();
  PushThemeToPages();
  if (!cards_ && shell) cards_ = MakeShellHoverCards(*this);
}

void IxoShellWindowHosts::BuildFonts() {
  if (textFont_ && fontsDpi_ == dpi_) return;
  // The chrome's text follows the system's message font at the window's DPI.
  LOGFONTW message{};
  if (!MessageLogFont(dpi_, &message)) return;
  auto make = [&](int px, LONG weight, const wchar_t* face) {
    LOGFONTW font = message;
    font.lfHeight = -MulDiv(px, dpi_, 96);
    if (weight) font.lfWeight = weight;
    if (face) {
      wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
      font.lfFaceName[LF_FACESIZE - 1] = L'\0';
    }
    return CreateFontIndirectW(&font);
  };
  // A font that cannot be made keeps the one it would replace.
  auto replace = [](HFONT* slot, HFONT font) {
    if (!font) return;
    if (*slot) DeleteObject(*slot);
    *slot = font;
  };
  HFONT text = make(13, 0, nullptr);
  if (!text) return;
  replace(&textFont_, text);
  fontsDpi_ = dpi_;
  if (IxoOmniboxSessionAccess* session = shell_.omnibox_session()) {
    if (HWND field = session->MainField()) {
      SendMessageW(field, WM_SETFONT, reinterpret_cast<WPARAM>(textFont_), TRUE);
    }
  }
  const bool segoe = wcscmp(message.lfFaceName, L"Segoe UI") == 0;
  replace(&semiboldFont_, make(13, 600, segoe ? L"Segoe UI Semibold" : nullptr));
  replace(&smallFont_, make(11, 0, nullptr));
  replace(&emojiFont_, make(13, 0, L"Segoe UI Emoji"));
  replace(&glyphFont_, make(10, 0, IconFontFace()));
  replace(&mediumGlyphFont_, make(13, 0, IconFontFace()));
  replace(&largeGlyphFont_, make(14, 0, IconFontFace()));
  replace(&largeEmojiFont_, make(14, 0, L"Segoe UI Emoji"));
  replace(&largeTextFont_, make(14, 0, nullptr));
}

void IxoShellWindowHosts::FreeFonts() {
  for (HFONT* f : {&textFont_, &semiboldFont_, &smallFont_, &largeTextFont_, &glyphFont_,
                   &mediumGlyphFont_, &largeGlyphFont_, &emojiFont_, &largeEmojiFont_}) {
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
  // A single Space needs no row of Spaces, unless a new one is being made.
  in->stripWide = strip_ && (strip_->PipCount() > 1 || strip_->panelOpen());
  if (allowFloating && floatingNesting_ > 0 && floating_.window()) {
    RECT f{};
    GetClientRect(floating_.window(), &f);
    in->floating = true;
    in->sidebarHidden = false;
    in->contentFullscreen = false;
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

IxoPalette IxoShellWindowHosts::PaletteOfSpace(const std::string& spaceId) {
  // An incognito window is dark whatever Space it shows; in a regular window
  // an incognito Space has its own colours and the Spaces behind it theirs.
  if (params_.incognito) return CurrentPalette();
  if (SpaceOperationsHost* operations = params_.services.operations) {
    if (!spaceId.empty()) return operations->PaletteForSpace(spaceId);
  }
  return shell_.SpacePalette();
}

void IxoShellWindowHosts::SyncWindowColors() {
  if (!params_.framework || params_.agent || !hwnd_) return;
  // While the strip cross-fades a Space switch every page follows the blend.
  const bool blending = !params_.incognito && strip_ && strip_->paletteStart() != 0;
  const IxoPalette blend = blending ? CurrentPalette() : IxoPalette{};
  const IxoShellLayout layout = ComputeLayout(false);
  RECT client{};
  GetClientRect(hwnd_, &client);
  const double t = ThemeSampleT(layout.content.bottom, client.bottom, dpi_);
  const bool highContrast = IsHighContrast();
  for (const auto& [space, browser] : shell_.host().spaces()) {
    if (browser <= 0) continue;
    const IxoPalette palette = blending ? blend : PaletteOfSpace(space);
    themeSync_.PushColors(params_.framework, browser,
                          WindowColorsFor(palette, t, shell_.HasTranslucentBackdrop(), highContrast));
  }
}

std::string IxoShellWindowHosts::ThemeJson(ixo_framework::WindowId browserId,
                                           ixo_framework::WindowId windowId) {
  std::string spaceId = shell_.host().current_space();
  for (const auto& [space, browser] : shell_.host().spaces()) {
    if (browser == browserId) {
      spaceId = space;
      break;
    }
  }
  return ThemeJsonFor(PaletteOfSpace(spaceId), windowId ? windowId : browserId);
}

void IxoShellWindowHosts::PushThemeToPages() {
  if (!params_.framework || params_.agent) return;
  ShellSurfaceServices* surfaces = params_.services.surfaces;
  std::vector<ixo_framework::WindowId> windows;
  for (const auto& [space, browser] : shell_.host().spaces()) {
    if (browser <= 0) continue;
    windows.assign(1, browser);
    // The browser's side surfaces show its pages too, in its Space's colours.
    if (surfaces) {
      std::vector<ixo_framework::WindowId> more;
      surfaces->SurfaceWindowsOf(browser, &more);
      windows.insert(windows.end(), more.begin(), more.end());
    }
    for (ixo_framework::WindowId window : windows) {
      themeSync_.PushTheme(params_.framework, window, ThemeJson(browser, window));
    }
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
    r = ChromeButtonRect(ComputeLayout(true), index, view_.get());
  } else if (kind == kHoverNewTabRow) {
    if (view_) r = view_->NewTabRowRect();
  } else if (kind == kHoverActiveArrow) {
    if (view_) r = view_->ActiveArrowRect();
  } else if (kind == kHoverClearTabs) {
    if (view_) r = view_->ClearTabsRect();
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
      // The row of the expanded strip starts its card afresh for each pip.
      if (strip_->expanded()) strip_->ResetHover("");
      // The dot under the pointer opens into an icon.
      if (strip_->dots()) strip_->Rebuild();
      const RECT r = stripHost_.StripInvalidRect();
      if (hwnd_) InvalidateRect(hwnd_, &r, FALSE);
    }
    strip_->SetHoveredPip(kind == kHoverPip ? index : -1);
  }
  UpdateHoverPreviews();
  UpdateFolderPreview(tracker_.target());
}

void IxoShellWindowHosts::UpdateHover(POINT p) {
  const IxoShellLayout layout = ComputeLayout(true);
  // The media card follows the pointer first; while it drags a slider or a
  // swipe the rest of the chrome keeps its hover.
  if (IxoMediaCardAccess* card = shell_.media_card()) {
    const bool dragging = card->IsDragging();
    card->OnMouseMove(layout.miniPlayer, p);
    if (dragging) return;
  }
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
  // The clear-tabs button shows for the pointer in the sidebar before the rows
  // and buttons under it are looked for: a pointer arriving on its place finds it.
  const RECT sidebar = sidebarHost_.SidebarRects().sidebar;
  pointerInSidebar_ = scene.sidebarLive && In(sidebar, p);
  UpdateClearTabsButton();
  const HoverTarget target = HoverHitTest(scene, p);
  // The field's hover fill and in-field buttons follow the pointer over the
  // whole address area, not only over the edit.
  if (IxoOmniboxSessionAccess* session = shell_.omnibox_session()) {
    session->UpdateHover(In(layout.urlField, p));
  }
  SetHoveredItem(target.kind, target.index);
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
  UpdateAltHoverRow(GetKeyState(VK_MENU) < 0);
}

bool IxoShellWindowHosts::RouteDragTimer(HWND window, UINT_PTR id) {
  if (id != kMakeWayTimerId && id != kHoverOpenTimerId) return false;
  // On the panel the drag's points are the panel's.
  const bool panel = window && window == floating_.window();
  if (panel) ++floatingNesting_;
  if (id == kMakeWayTimerId) {
    // The drag animation is stepped until it reports done.
    if (!view_ || !view_->DragStep()) KillTimer(window, kMakeWayTimerId);
  } else {
    KillTimer(window, kHoverOpenTimerId);
    if (view_) view_->DragDelayedAction();
  }
  if (panel) EndPanelRouting();
  return true;
}

void IxoShellWindowHosts::ClearClientHover() {
  if (IxoMediaCardAccess* card = shell_.media_card()) card->OnMouseLeave();
  overRowAction_ = false;
  // The Space card goes before the add button starts fading out.
  if (strip_) {
    strip_->ResetHover("");
    strip_->StartFade(false);
  }
  if (cards_) cards_->HideTabCard();
  SetHoveredItem(kHoverNone, -1);
  lastPointer_ = POINT{-1, -1};
  UpdateAltHoverRow(false);
  // The pointer may have left the client area for the top band over the
  // sidebar: it is still over the sidebar there.
  pointerInSidebar_ = shell_.IsCursorOverSidebar();
  UpdateClearTabsButton();
  if (IxoOmniboxSessionAccess* session = shell_.omnibox_session()) session->UpdateHover(false);
}

void IxoShellWindowHosts::SetTooltipText(const std::wstring& text) {
  if (!hwnd_ || !tooltip_.SetText(text, GetTickCount64())) return;
  KillTimer(hwnd_, kTimerTooltip);
  HideTooltipFor(hwnd_);
  if (!text.empty()) SetTimer(hwnd_, kTimerTooltip, tooltip_.delay(), nullptr);
}

void IxoShellWindowHosts::DismissBeforePress() {
  if (cards_) cards_->HideTabCardNow();
  CancelTooltip();
  shell_.NotifyFieldFocus();
  if (folderPreview_) folderPreview_->Close();
  if (cards_) cards_->DismissSiteCard();
}

void IxoShellWindowHosts::CancelTooltip() {
  if (!hwnd_) return;
  KillTimer(hwnd_, kTimerTooltip);
  tooltip_.Cancel();
  HideTooltipFor(hwnd_);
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
  SetTooltipText(TooltipAt(p));
}

std::wstring IxoShellWindowHosts::TooltipAt(POINT p) {
  TooltipContext context;
  context.captionHit = caption_.HitTest(p);
  context.maximized = IsZoomed(hwnd_) != FALSE;
  context.incognitoWindow = params_.incognito;
  context.spaceId = shell_.CurrentSpaceId();
  context.hitRects = &hitRects_;
  const IxoShellLayout layout = ComputeLayout(true);
  // The media card is painted into its band, so the shell asks it for the
  // tooltip of its own parts.
  if (IxoMediaCardAccess* card = shell_.media_card();
      card && card->LayoutValue() > 0 && In(layout.miniPlayer, p)) {
    // An empty answer leaves the chrome's own tooltip.
    std::wstring text = card->TooltipAt(layout.miniPlayer, p);
    if (!text.empty()) return text;
  }
  return TooltipTextAt(layout, p, context);
}

bool IxoShellWindowHosts::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (!hwnd_) return false;
  // A press on the frame closes the pages' popups and the tooltip.
  if (msg == WM_NCLBUTTONDOWN || msg == WM_NCRBUTTONDOWN || msg == WM_NCMBUTTONDOWN) {
    shell_.NotifyFieldFocus();
    CancelTooltip();
  }
  if (drags_.HandleMessage(hwnd_, msg, wp, lp, result)) return true;
  // Wine raises the window it makes active again (its Space's engine window
  // taken in) over the menu it runs, at times after the menu's loop has seen
  // it active: the menu goes back in front then and whenever that loop idles.
  if (msg == WM_ACTIVATE && LOWORD(wp) != WA_INACTIVE) KeepMenusInFront(hwnd_, /*idle=*/false);
  if (msg == WM_ENTERIDLE && wp == MSGF_MENU) KeepMenusInFront(hwnd_, /*idle=*/true);
  if (msg != 0 && msg == HeldMenuCancelMessage()) {
    WeighHeldMenuCancel(hwnd_);
    *result = 0;
    return true;
  }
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
      const IxoShellLayout layout = ComputeLayout(false);
      if (wp == HTLEFT && sidebar_hidden() && !floating_.revealed() && !layout.horizontalTabs &&
          shell_.layout_mode() != kIxoShellLayoutComfortable && p.y >= layout.titleBand.bottom) {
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
      // From the top band straight into the page the pointer is no longer
      // over the sidebar, and no client leave says so.
      if (pointerInSidebar_ && !shell_.IsCursorOverSidebar()) {
        pointerInSidebar_ = false;
        UpdateClearTabsButton();
      }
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
      RefreshTooltip();
      return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      IxoShellWindowMenus* menus = shell_.menus();
      if (menus) menus->press().BeforeChromePress(msg, wp, client);
      // Every transient surface goes before the press acts, also for a press
      // the guard swallows: the tab card, the tooltip (what it said has been
      // acted on, and it would cover what the press opens), the page's popups
      // (as on the frame), the folder preview, the site card and the floating
      // sidebar; then the address field's keys go back to the page.
      DismissBeforePress();
      if (menus && floating_.revealed()) menus->press().HideFloatingSidebar(true);
      if (menus) menus->press().ReturnFieldKeysToPage(client);
      if (SwallowsGuardedPress(client)) {
        *result = 0;
        return true;
      }
      if (ClearTabsPressed(client)) {
        *result = 0;
        return true;
      }
      if (caption_.OnButtonDown(client)) {
        CancelTooltip();
        *result = 0;
        return true;
      }
      if (msg == WM_LBUTTONDOWN && shell_.PressStripAddButton(client)) {
        *result = 0;
        return true;
      }
      return false;
    }
    case WM_LBUTTONUP:
      if (caption_.OnButtonUp(client)) {
        *result = 0;
        return true;
      }
      return false;
    case WM_CANCELMODE:
      caption_.CancelPress();
      // A Space's engine window passing the focus on its way in would end
      // the menu a right click on its pip opens.
      if (HoldMenuCancel(hwnd_)) {
        *result = 0;
        return true;
      }
      return false;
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
    case WM_DPICHANGED:
      dpi_ = HIWORD(wp) ? HIWORD(wp) : dpi_;
      BuildFonts();
      if (strip_) strip_->Rebuild();
      return false;
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE && floating_.window()) {
        // A tool window of ours taking the activation keeps the panel out.
        HWND next = reinterpret_cast<HWND>(lp);
        const bool ownedTool = next && GetAncestor(next, GA_ROOTOWNER) == hwnd_ &&
                               (GetWindowLongPtrW(next, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
        if (ownedTool && floating_.revealed()) {
          floating_.HoldForPopup(next);
        } else {
          floating_.Retract(true);
        }
      }
      if (LOWORD(wp) == WA_INACTIVE) {
        shell_.RememberPlacement();
        // A tooltip of this window stays out of the way of the one taking over.
        SetTooltipText(L"");
      }
      // An agent's window keeps no site of the user's to ask for again.
      if (LOWORD(wp) != WA_INACTIVE && !params_.agent) NoteSitePreviewWindowActivated();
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
      shell_.NotifyFieldFocus();
      // A resize re-lays the window out, which places the panel; a move only
      // carries it along.
      if (msg == WM_MOVE) floating_.Place();
      if (strip_ && msg == WM_SIZE) {
        // The hover card belongs to the old geometry.
        strip_->ResetHover("");
        // A resize stops a running swap: the switch completes at once.
        if (strip_->swapStart() != 0 || strip_->commitPending() || strip_->paletteStart() != 0) {
          strip_->CancelSwap();
        }
        strip_->Rebuild();
      }
      // The slide's pictures have the old size: the switch completes at once.
      // The layout the window then applies hides the suggestions, pushes the
      // colours and moves the caption buttons.
      if (msg == WM_SIZE) {
        drags_.StopContentSlide();
        return false;
      }
      caption_.Update();
      if (shell_.living_downloads()) shell_.living_downloads()->Layout();
      shell_.RememberPlacement();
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
  // The rows a drag moves over leave the person's sight (or come back laid out
  // anew): the drag ends without a drop. The panel's rows would otherwise keep
  // it going, out of sight.
  CancelSidebarDrag();
  shell_.set_sidebar_hidden(hidden);
  if (!hidden) DestroyFloatingSidebar();
  if (strip_) strip_->Rebuild();
  // For a hidden sidebar the layout makes and parks the floating panel.
  shell_.ApplyLayout();
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void IxoShellWindowHosts::KeepFloatingSidebar(const IxoShellLayout& layout) {
  if (!sidebar_hidden() || layout.horizontalTabs || shell_.hold_hidden()) {
    DestroyFloatingSidebar();
    return;
  }
  if (!floating_.window() && floating_.Create()) {
    // The panel's rows are laid out for its own height.
    shell_.SyncChildWindows();
  }
  floating_.Place();
}

void IxoShellWindowHosts::DestroyFloatingSidebar() {
  if (!floating_.window()) return;
  if (std::exchange(dragFromFloating_, false) && view_) view_->DropDragState();
  floating_.Destroy();
  if (!shell_.destroying()) CloseSidebarPopups();
  shell_.InvalidateModel();
}

// --- Painting -----------------------------------------------------------------

void IxoShellWindowHosts::PaintStrip(HDC dc, const IxoPalette& palette) {
  if (!strip_) return;
  // The pips are laid out for the panel while it paints and routes input.
  if (PaintsFloatingPanel()) strip_->Rebuild();
  const SpacesStripLayout strip = stripHost_.StripLayout();
  // The strip draws within its own band; a repaint elsewhere skips it.
  const RECT drawn = strip_->CompactPaintBounds(strip);
  if (!strip_->expanded() && !IsRectEmpty(&drawn) && !RectVisible(dc, &drawn)) return;
  // Titles the strip draws in the DC's font are in the chrome's.
  HGDIOBJ oldFont = SelectFontIfAny(dc, shell_.chrome_font());
  strip_->Paint(dc, strip, palette);
  if (oldFont) SelectObject(dc, oldFont);
}

void IxoShellWindowHosts::PaintSidebarView(HDC dc, const IxoPalette& palette) {
  if (!view_) return;
  // Titles the sidebar draws in the DC's font are in the chrome's.
  HGDIOBJ oldFont = SelectFontIfAny(dc, shell_.chrome_font());
  view_->Paint(dc, sidebarHost_.SidebarRects(), palette);
  if (oldFont) SelectObject(dc, oldFont);
}

void IxoShellWindowHosts::PaintFloatingImage(HDC dc, const RECT& client) {
  ++floatingNesting_;
  const IxoPalette palette = CurrentPalette();
  const IxoShellLayout layout = ComputeLayout(true);
  const int clientWidth = client.right - client.left;
  const int width = std::max<int>(1, std::min<int>(clientWidth, layout.window.right - layout.window.left));
  const int height = std::max<int>(1, layout.window.bottom - layout.window.top);
  // The image is made whole, with the backdrop under its chrome, then shown.
  uint32_t* bits = nullptr;
  HBITMAP image = CreateTopDownDib(width, height, &bits);
  HDC memory = image ? CreateCompatibleDC(dc) : nullptr;
  if (!memory) {
    if (image) DeleteObject(image);
    --floatingNesting_;
    return;
  }
  HGDIOBJ previous = SelectObject(memory, image);
  Fill(memory, RECT{0, 0, width, height}, palette.background);
  // The chrome laid out for the panel, its strip and rows among it.
  const RECT avatar = shell_.PaintFloatingChrome(memory, palette);
  if (view_) view_->PaintAfterChrome(memory);
  --floatingNesting_;
  ComposeFloatingSidebarImage(bits, width, height, clientWidth, palette,
                              shell_.HasTranslucentBackdrop(), shell_.overlay_floor_alpha(),
                              avatar);
  BitBlt(dc, client.left, client.top, clientWidth, client.bottom - client.top, memory, 0, 0,
         SRCCOPY);
  SelectObject(memory, previous);
  DeleteDC(memory);
  DeleteObject(image);
  // A hairline frame round the panel, as round the downloads surfaces.
  StrokeDownloadSurfaceBorder(dc, client, palette.borderStrong);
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
  // The whole chrome on the Space's surface, as the window prints itself.
  shell_.PaintChrome(dc);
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

// --- What the parts share --------------------------------------------------------

IxoPalette IxoShellWindowHosts::CurrentPalette() { return shell_.CurrentPalette(); }

int64_t IxoShellWindowHosts::ActiveBrowserId() { return shell_.ActiveBrowserId(); }

// The pinned tile or bookmark row of the open site card, while the pointer is
// on the card and no longer on the row.
static bool SiteCardElement(IxoShellHoverCards* cards, const IxoSidebarViewAccess* view,
                            int* kind, int* index) {
  const SitePreviewRequest* shown = cards ? cards->ShownSiteCard() : nullptr;
  if (!shown || !view) return false;
  const std::vector<SidebarItemRow>& rows = shown->pinned ? view->PinnedTiles() : view->BookmarkRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].itemId != shown->itemId) continue;
    *kind = shown->pinned ? kSidebarElementPinnedTile : kSidebarElementBookmarkRow;
    *index = static_cast<int>(i);
    return true;
  }
  return false;
}

// The row whose folder the open folder preview shows: the Space's root row,
// or the first bookmark row of that folder.
static bool FolderPreviewElement(const FolderPreviewController* preview,
                                 const IxoSidebarViewAccess* view, int* kind, int* index) {
  if (!preview || !preview->IsOpen() || !view) return false;
  const FolderPreviewRequest& shown = preview->shown();
  if (shown.kind == 1) {
    if (!view->HasRootRow()) return false;
    *kind = kSidebarElementRootRow;
    *index = -1;
    return true;
  }
  const std::vector<SidebarItemRow>& rows = view->BookmarkRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].itemId != shown.folderId) continue;
    *kind = kSidebarElementBookmarkRow;
    *index = static_cast<int>(i);
    return true;
  }
  return false;
}

bool IxoShellWindowHosts::HighlightedElement(int* kind, int* index) const {
  *kind = tracker_.target().kind;
  *index = tracker_.target().index;
  if (*kind != kHoverNone) return true;
  return FolderPreviewElement(folderPreview_.get(), view_.get(), kind, index) ||
         SiteCardElement(cards_.get(), view_.get(), kind, index);
}

int IxoShellWindowHosts::HighlightedElementKind() const {
  int kind = kHoverNone, index = -1;
  return HighlightedElement(&kind, &index) ? kind : kHoverNone;
}

int IxoShellWindowHosts::HighlightedElementIndex() const {
  int kind = kHoverNone, index = -1;
  return HighlightedElement(&kind, &index) ? index : tracker_.target().index;
}

void IxoShellWindowHosts::ApplyTheme() {
  // The palette is read from the Space at each paint; here it only spreads.
  if (!hwnd_) return;
  InvalidateRect(hwnd_, nullptr, FALSE);
  shell_.RefreshPaneColors();
  // The caps show the chrome's colour under them: through a Space switch's
  // blend to its end, not the colour of the last layout.
  shell_.corner_caps().Repaint();
  SyncWindowColors();
  // The island is a layered window of its own: it takes the blend only when
  // rendered again, and the crossfade outlasts the layout at the switch's end.
  caption_.Update();
}

void IxoShellWindowHosts::CloseSidebarPopups() {
  ClearSidebarHover();
  if (cards_) cards_->HideTabCardNow();
}

void IxoShellWindowHosts::ClearSidebarHover() {
  ClearClientHover();
  if (cards_) cards_->DismissSiteCard();
  SetTooltipText(L"");
}

bool IxoShellWindowHosts::CloseOpenSidebarPopup() {
  bool closed = false;
  if (folderPreview_ && folderPreview_->IsOpen()) {
    folderPreview_->Close();
    closed = true;
  }
  if (DismissFloatingSidebar()) closed = true;
  if (closed) CloseSidebarPopups();
  return closed;
}

bool IxoShellWindowHosts::HasOpenSidebarPopup() const {
  return (folderPreview_ && folderPreview_->IsOpen()) || (floating_.window() && floating_.revealed());
}

POINT IxoShellWindowHosts::ClientPointToScreen(POINT client) {
  HWND from = floatingNesting_ > 0 && floating_.window() ? floating_.window() : hwnd_;
  if (from) ClientToScreen(from, &client);
  return client;
}

}  // namespace ixo_client
