// The shell window's paint path: the back buffer, the chrome of one frame and
// the backdrop pass under it.
#include "ixo_shell_window.h"

#include "ixo_app_icon.h"
#include "ixo_app_menu.h"
#include "ixo_appearance.h"
#include "ixo_content_slide.h"
#include "ixo_engine_window_cache.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_shapes.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_press.h"
#include "ixo_shell_window_site_menu.h"
#include "ixo_sidebar_badges.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_space_kinds.h"

namespace ixo_client {
namespace {

// The slide while it holds a frame (armed or running); tests' stand-ins have none.
IxoContentSlide* FramedSlide(IxoContentSlideAccess* slide) {
  auto* content = dynamic_cast<IxoContentSlide*>(slide);
  return content && content->FrameDC() ? content : nullptr;
}

}  // namespace

COLORREF IxoShellWindow::SurfaceFill() {
  // White when the window has no Space services to ask.
  return params_.services.operations ? SpacePalette().surface : RGB(255, 255, 255);
}

void IxoShellWindow::UpdateStripHoverCard(HDC dc) {
  if (IxoSpacesStrip* strip = hosts_ ? hosts_->strip() : nullptr) strip->UpdateHoverCard(dc);
}

std::optional<COLORREF> IxoShellWindow::PageColor() {
  IxoPalette palette;
  CurrentPalette(&palette);
  return page_fade_.PageColor(palette.surface);
}

bool IxoShellWindow::PaintMisses(const RECT& rect) const {
  RECT touched{};
  return paint_rect_.left < paint_rect_.right && !IntersectRect(&touched, &paint_rect_, &rect);
}

IxoShellLayout IxoShellWindow::PaintLayout() const {
  IxoShellLayout layout;
  ComputeLayout(&layout, false);
  return layout;
}

ShellPaintInput IxoShellWindow::PaintInputFor(const IxoShellLayout& layout,
                                              const IxoPalette& palette) {
  ShellPaintInput in;
  in.layout = &layout;
  in.palette = palette;
  in.dpi = dpi_;
  in.pageColor = PageColor();
  in.hasPageColor = page_fade_.has_page_color();
  in.readerShown = page_fade_.reader_shown();
  in.pageAmount = page_fade_.Amount();
  in.incognito = params_.incognito;
  in.spaceId = host_.current_space();
  in.highContrast = IsHighContrast();
  in.fonts = paint_fonts_.For(dpi_);
  // The chip's text is drawn in the font it was measured with.
  in.fonts.notSecure = hosts_ ? hosts_->SemiboldFont() : nullptr;
  in.pinnedExtensions = PinnedExtensionIcons();
  in.appIconPixels = &AppIconPixels256();
  in.hasMediaCard = media_card_ && media_card_->LayoutValue() > 0;
  in.parts = &chrome_parts_;
  // Back and forward follow the presented page's history.
  if (const ixo_framework::WindowSnapshot* page =
          params_.cache ? params_.cache->Find(ActiveBrowserId()) : nullptr) {
    in.address.canGoBack = page->can_go_back;
    in.address.canGoForward = page->can_go_forward;
    in.address.loading = page->loading;
  }
  if (hosts_) {
    // The element under the pointer is drawn highlighted.
    in.hoverKind = hosts_->HighlightedElementKind();
    in.hoverIndex = hosts_->HighlightedElementIndex();
  }
  in.sidebarHidden = sidebar_hidden();
  in.presentedMarked = host_.IsPresentedBrowserMarked();
  // The focus shows only in the field.
  if (!field_state_read_ || !PaintMisses(layout.urlField)) field_focused_ = AddressFieldFocused();
  in.address.hasFocus = field_focused_;
  // The field's text shows only in the field.
  if (!PaintMisses(layout.urlField) || !PaintMisses(layout.pageIcon)) {
    in.address.displayText = AddressFieldText();
  }
  if (omnibox_session_) {
    in.address.loading = in.address.loading || omnibox_session_->IsActiveTabLoading();
    in.address.pointerOverField = omnibox_session_->PointerOverField();
    in.address.linkCopied = omnibox_session_->LinkCopied();
    in.address.keywordMode = omnibox_session_->KeywordMode();
    in.address.leadingChipWidth = omnibox_session_->LeadingChipWidth();
    in.address.trailingChipWidth = omnibox_session_->TrailingChipWidth();
  }
  in.securityCue = site_security_.security().insecure;
  in.danger = site_security_.security().https;
  in.notSecureChip = NotSecureChipRect(layout);
  if (const WindowSnapshotTab* tab =
          params_.cache ? params_.cache->ActiveTab(ActiveBrowserId()) : nullptr) {
    in.readerPanelShown = tab->reader_surface;
  }
  if (menus_) {
    in.appMenuOpen = menus_->app_menu().showing();
    in.siteInfoOpen = menus_->site_menu().open();
  }
  // The pill's agent of this Space is the one its tabs belong to; an agent
  // the window cannot name is only the fallback (until the control server
  // identifies agent programs, every one is).
  const AgentPill& pill = chrome_metrics_.agentPill;
  if (!pill.otherSpace && !pill.title.empty()) {
    in.agentName = pill.title;
    in.agentFallback = !pill.identified;
  }
  if (params_.commands && layout.profile.left < layout.profile.right) {
    in.avatarSize = Scale(24);
    in.avatarPixels = params_.commands->Avatar(in.avatarSize);
  }
  // A partial repaint away from the bar, laid out where the last paint drew
  // it, keeps its chips: whatever changes a chip repaints the bar.
  in.bookmarksBarKept =
      SameRect(layout.bookmarksBar, painted_bookmarks_bar_) && PaintMisses(layout.bookmarksBar);
  if (!in.bookmarksBarKept) FillBookmarkBarEntries(layout, &in.bookmarks);
  return in;
}

void IxoShellWindow::FillBookmarkBarEntries(const IxoShellLayout& layout,
                                            std::vector<BookmarkBarEntry>* out) {
  out->clear();
  IxoSidebarViewAccess* view = hosts_ ? hosts_->sidebar_view() : nullptr;
  if (!view || layout.bookmarksBar.left >= layout.bookmarksBar.right) return;
  // The sidebar's bookmark rows, one entry each: a chip's index is its row's.
  for (SidebarBookmarkEntry& e : view->BookmarkEntries()) {
    BookmarkBarEntry entry;
    entry.title = std::move(e.title);
    entry.folder = e.folder;
    entry.iconRef = std::move(e.iconRef);
    entry.favicon = std::move(e.favicon);
    entry.faviconWidth = e.faviconWidth;
    entry.faviconHeight = e.faviconHeight;
    entry.depth = e.depth;
    out->push_back(std::move(entry));
  }
}

void IxoShellWindow::ChromeParts::DrawIconRef(HDC dc, const RECT& box,
                                             const std::string& icon_ref, COLORREF colour) {
  DrawSidebarFolderIcon(dc, box, icon_ref, colour, false);
}

void IxoShellWindow::ChromeParts::PaintTopBarExtras(HDC dc, bool paintButtons) {
  if (shell_.hosts_) {
    shell_.hosts_->caption().PaintTopBarExtras(dc, paintButtons);
  } else if (paintButtons) {
    // Without the hosts only the frame's own buttons are drawn.
    shell_.frame_.PaintButtons(dc, shell_.style_);
  }
}

void IxoShellWindow::ChromeParts::UpdateCaption() {
  if (shell_.hosts_) shell_.hosts_->caption().Update();
}

void IxoShellWindow::ChromeParts::PaintStrip(HDC dc, const IxoShellLayout&,
                                             const IxoPalette& palette) {
  if (shell_.hosts_) shell_.hosts_->PaintStrip(dc, palette);
}

void IxoShellWindow::ChromeParts::PaintSidebar(HDC dc, const IxoShellLayout&,
                                               const IxoPalette& palette,
                                               const IxoPalette* pagePalette) {
  IxoSidebarViewAccess* view = shell_.hosts_ ? shell_.hosts_->sidebar_view() : nullptr;
  if (!view) return;
  view->SetPagePalette(pagePalette);
  shell_.hosts_->PaintSidebarView(dc, palette);
}

void IxoShellWindow::ChromeParts::PaintExtensionShelf(HDC dc, const IxoShellLayout& layout,
                                                      const IxoPalette& palette) {
  shell_.PaintExtensionShelfOver(dc, layout, palette);
}

RECT IxoShellWindow::ChromeParts::NewTabRect() const {
  const IxoSidebarViewAccess* view = shell_.hosts_ ? shell_.hosts_->sidebar_view() : nullptr;
  return view ? view->NewTabButtonRect() : RECT{};
}

RECT IxoShellWindow::PaintFloatingChrome(HDC dc, const IxoPalette& palette) {
  IxoShellLayout layout;
  ComputeLayout(&layout, true);
  ShellPaintInput in = PaintInputFor(layout, palette);
  in.paintAddressText = true;
  // The panel's header carries the toggle that docks the sidebar again.
  in.sidebarHidden = true;
  in.sidebarRouted = true;
  return PaintShellChrome(dc, in).avatarRect;
}

void IxoShellWindow::PaintWindow(HDC dc, const IxoPalette& palette) {
  // During a slide the chrome is the incoming frame's, which then moves in
  // over the old content's picture.
  IxoContentSlide* slide = FramedSlide(slide_.get());
  HDC target = slide ? slide->FrameDC() : dc;
  if (slide) {
    RECT client{};
    GetClientRect(hwnd_, &client);
    FillSolidRect(target, &client, SurfaceFill());
  }
  const IxoShellLayout own = painting_layout_ ? IxoShellLayout{} : PaintLayout();
  const IxoShellLayout& layout = painting_layout_ ? *painting_layout_ : own;
  ShellPaintInput in = PaintInputFor(layout, palette);
  in.resizeSnapshot = hosts_ && hosts_->width_drags().has_snapshot();
  // A slide frame and the drag's snapshot are pictures without the address
  // field's own window: the chrome draws its text.
  in.paintAddressText = slide || in.resizeSnapshot;
  // The caption buttons stay put over a moving frame.
  in.paintCaptionButtons = !slide;
  if (!slide) in.paintRect = paint_rect_;
  BookmarksBarResult kept;
  if (in.bookmarksBarKept) kept = std::move(chrome_.bookmarks);
  chrome_ = PaintShellChrome(target, in);
  if (in.bookmarksBarKept) {
    chrome_.bookmarks = std::move(kept);
  } else {
    painted_bookmarks_bar_ = layout.bookmarksBar;
  }
  if (!slide) {
    // The drag's snapshot shows the chrome alone.
    if (!in.resizeSnapshot) PaintAfterChrome(target);
    return;
  }
  // The page's own picture, when the engine gave one, where the page goes.
  slide->DrawIncomingImage();
  slide->Paint(dc);
  if (hosts_) hosts_->caption().PaintButtons(dc);
}

void IxoShellWindow::PaintChrome(HDC dc) {
  if (!window_handle()) return;
  RECT client{};
  GetClientRect(hwnd_, &client);
  IxoPalette palette;
  CurrentPalette(&palette);
  FillSolidRect(dc, &client, SurfaceFill());
  // While the floating panel routes input (a drag lifting one of its rows)
  // its chrome is the one painted, laid out for it.
  IxoShellLayout layout;
  ComputeLayout(&layout, true);
  ShellPaintInput in = PaintInputFor(layout, palette);
  in.sidebarRouted = hosts_ && hosts_->PaintsFloatingPanel();
  // The painted result (hit lists, chip places) stays the last paint's.
  PaintShellChrome(dc, in);
  PaintAfterChrome(dc);
}

HBITMAP IxoShellWindow::TakeResizeSnapshot() {
  if (!window_handle() || IsIconic(hwnd_) || !IsWindowVisible(hwnd_)) return nullptr;
  RECT client{};
  GetClientRect(hwnd_, &client);
  if (client.right <= 0 || client.bottom <= 0) return nullptr;
  HDC screen = GetDC(nullptr);
  if (!screen) return nullptr;
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = memory ? CreateCompatibleBitmap(screen, client.right, client.bottom) : nullptr;
  if (!bitmap) {
    if (memory) DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(memory, bitmap);
  FillSolidRect(memory, &client, SurfaceFill());
  IxoShellLayout layout;
  ComputeLayout(&layout, true);
  IxoPalette palette;
  CurrentPalette(&palette);
  ShellPaintInput in = PaintInputFor(layout, palette);
  // An image: the address field's own window is not in it, and the caption
  // buttons stay their own window above whatever shows the picture.
  in.paintAddressText = true;
  in.paintCaptionButtons = false;
  PaintShellChrome(memory, in);
  const RECT& content = layout.content;
  if (!IsRectEmpty(&content)) {
    // The page as the engine last drew it.
    POINT at{content.left, content.top};
    ClientToScreen(hwnd_, &at);
    BitBlt(memory, content.left, content.top, content.right - content.left,
           content.bottom - content.top, screen, at.x, at.y, SRCCOPY);
  }
  GdiFlush();
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

void IxoShellWindow::PaintSlideFrameNow() {
  IxoContentSlide* slide = FramedSlide(slide_.get());
  if (!slide || !window_handle() || closing_ || destroying_) return;
  // The frame is the whole window's picture, over its children too; the
  // layout at the slide's end draws the corner caps again.
  HDC dc = GetDCEx(hwnd_, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
  if (!dc) return;
  RECT client{};
  GetClientRect(hwnd_, &client);
  // The frame was composed by the last paint; a step only moves it.
  if (HDC buffer = back_buffer_.Ensure(dc, client.right, client.bottom)) {
    slide->Paint(buffer);
    if (hosts_) hosts_->caption().PaintButtons(buffer);
    IxoPalette palette;
    CurrentPalette(&palette);
    ComposeBackdrop(palette);
    BitBlt(dc, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
  } else {
    slide->Paint(dc);
    if (hosts_) hosts_->caption().PaintButtons(dc);
  }
  ReleaseDC(hwnd_, dc);
}

void IxoShellWindow::ComposeBackdrop(const IxoPalette& palette) {
  if (!back_buffer_.bits()) return;
  const IxoShellLayout own = painting_layout_ ? IxoShellLayout{} : PaintLayout();
  const IxoShellLayout& layout = painting_layout_ ? *painting_layout_ : own;
  BackdropInput in;
  in.layout = &layout;
  in.palette = palette;
  in.dpi = dpi_;
  in.translucent = translucent_;
  in.headerTinted = header_tinted_;
  in.slideFrame = FramedSlide(slide_.get()) != nullptr;
  in.sidebarFloats = hosts_ && hosts_->floating().window();
  in.floorAlpha = overlay_floor_alpha();
  in.paintRect = paint_rect_;
  in.avatarRect = chrome_.avatarRect;
  in.pageAmount = chrome_.pageAmount;
  in.chromePageColor = chrome_.pageColor;
  in.barPageColor = chrome_.bookmarks.pageColor;
  ComposeShellBackdrop(back_buffer_.bits(), back_buffer_.width(), back_buffer_.height(), in);
}

// The sidebar drag's insertion line goes over the chips and cells.
void IxoShellWindow::PaintAfterChrome(HDC dc) {
  if (IxoSidebarViewAccess* view = hosts_ ? hosts_->sidebar_view() : nullptr) {
    view->PaintAfterChrome(dc);
  }
}

void IxoShellWindow::Paint() {
  // Every hover and fade step repaints the window: its shapes stay on the
  // processor, a few milliseconds a frame.
  const ScopedSoftwareShapes software;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  RECT client{};
  GetClientRect(hwnd_, &client);
  IxoPalette palette;
  CurrentPalette(&palette);
  HDC buffer = back_buffer_.Ensure(dc, client.right, client.bottom);
  const bool sliding = FramedSlide(slide_.get()) != nullptr;
  if (!buffer) {
    PaintWindow(dc, palette);
    UpdateStripHoverCard(dc);
    EndPaint(hwnd_, &ps);
    return;
  }
  // A slide frame moves the whole client area.
  const bool snapshot = hosts_ && hosts_->width_drags().has_snapshot();
  const bool partial = !sliding && !snapshot && !SameRect(ps.rcPaint, client) &&
                       ps.rcPaint.left < ps.rcPaint.right;
  const int saved = SaveDC(buffer);
  if (partial) {
    IntersectClipRect(buffer, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right,
                      ps.rcPaint.bottom);
    paint_rect_ = ps.rcPaint;
  }
  FillSolidRect(buffer, &client, SurfaceFill());
  // Nothing between the chrome and the backdrop moves the layout.
  const IxoShellLayout layout = PaintLayout();
  painting_layout_ = &layout;
  PaintWindow(buffer, palette);
  ComposeBackdrop(palette);
  paint_rect_ = RECT{};
  // The page area of a sidebar-width drag, stretched over the finished chrome.
  if (hosts_) hosts_->width_drags().PaintResizeSnapshot(buffer);
  painting_layout_ = nullptr;
  RestoreDC(buffer, saved);
  const RECT& r = partial ? ps.rcPaint : client;
  BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, buffer, r.left, r.top, SRCCOPY);
  // The card follows what this paint showed of the strip.
  UpdateStripHoverCard(dc);
  EndPaint(hwnd_, &ps);
}

}  // namespace ixo_client
