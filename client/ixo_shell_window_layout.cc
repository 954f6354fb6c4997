// The shell window's live geometry: the layout input from the window's state,
// the cached calculation with the sidecar and the page-icon rule, and moving
// the hosted engine window into the content rectangle.
#include "ixo_shell_window.h"
#include "ixo_shell_window_pane_chrome.h"

#include "ixo_agent_overlay.h"
#include "ixo_library_overlay.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_pane_chrome.h"
#include "ixo_screenshot_editor.h"
#include "ixo_shell_layout_preferences.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_pane_chrome.h"
#include "ixo_space_kinds.h"

namespace ixo_client {

bool IxoShellWindow::IsIncognito() const {
  return params_.incognito || IsIncognitoSpaceId(host_.current_space());
}

void IxoShellWindow::FillLayoutInput(ShellLayoutInput* out, bool allowFloating) const {
  *out = ShellLayoutInput{};
  out->layoutMode = layout_mode_;
  RECT client{};
  if (hwnd_ && GetClientRect(hwnd_, &client)) {
    out->clientWidth = client.right;
    out->clientHeight = client.bottom;
  } else {
    out->clientWidth = 0;
    out->clientHeight = 0;
  }
  out->dpi = dpi_;
  out->sidebarWidth = sidebar_width_;
  out->sidebarHidden = sidebar_hidden_;
  // The engine's contents fill the whole window; a fullscreen window alone
  // keeps its chrome.
  out->contentFullscreen = host_.content_fullscreen();
  out->bookmarkBar = chrome_metrics_.bookmarkBar;
  out->readerButton = chrome_metrics_.readerButton;
  out->spaceLabelWidth = chrome_metrics_.spaceLabelWidth;
  out->agentPillWidth = chrome_metrics_.agentPill.width;
  out->updateButtonWidth = chrome_metrics_.updateButtonWidth;
  out->agentPillHere =
      !chrome_metrics_.agentPill.otherSpace && !chrome_metrics_.agentPill.title.empty();
  out->incognitoLook = host_.IsPresentedBrowserMarked() || IsIncognito();
  out->floating = false;
  out->mediaCard = media_card_ ? media_card_->LayoutValue() : 0;
  ShellLayoutWindowState window;
  window.maximized = hwnd_ && IsZoomed(hwnd_);
  // No margin while the page fills the window, either way.
  window.fullscreen = host_.window_fullscreen() || host_.content_fullscreen();
  FillLayoutPreferences(params_.preferences, window, out);
  out->shelfItemCount = ShelfShownCount();
  out->chatExtension = ChatAvailable();
  if (hosts_) hosts_->FillLayoutInput(out, allowFloating);
}

void IxoShellWindow::ComputeLayout(IxoShellLayout* out, bool allowFloating) const {
  // The parts a paint calls on ask for the layout many times; it holds still.
  if (painting_layout_ && (!allowFloating || !hosts_ || !hosts_->PaintsFloatingPanel())) {
    *out = *painting_layout_;
    return;
  }
  ShellLayoutInput input;
  FillLayoutInput(&input, allowFloating);
  ShellSidecarState sidecar = sidecar_;
  if (hosts_) sidecar.widthDip = hosts_->SidecarWidthDip(sidecar.widthDip);
  if (sidecar.widthDip <= 0) sidecar.widthDip = 400;
  ShellPageIconState icon;
  icon.incognito = IsIncognito();
  icon.securityKnown = security_known_;
  // Only then does the icon follow the field. The page icon sits in the
  // field, so a partial repaint that misses the field keeps the last answers.
  if (!icon.incognito && icon.securityKnown) {
    if (!field_state_read_ || !PaintMisses(layout_cache_.Get(input).urlField)) {
      field_focused_ = AddressFieldFocused();
      field_empty_ = AddressFieldEmpty();
      field_state_read_ = true;
    }
    icon.addressFocused = field_focused_;
    icon.addressEmpty = field_empty_;
  }
  ComputeShellLayout(&layout_cache_, input, sidecar, icon, out);
}

RECT IxoShellWindow::ContentInsets(int clientWidth, int clientHeight) const {
  ShellLayoutInput input;
  FillLayoutInput(&input, false);
  input.clientWidth = clientWidth;
  input.clientHeight = clientHeight;
  // A throwaway calculation: the window's cache keeps its own input.
  const IxoShellLayout layout = ShellLayoutCalculator{}(input);
  return RECT{layout.content.left, layout.content.top, clientWidth - layout.content.right,
              clientHeight - layout.content.bottom};
}

RECT IxoShellWindow::content_rect() const {
  IxoShellLayout layout;
  ComputeLayout(&layout, false);
  return layout.content;
}

void IxoShellWindow::ContentBounds(RECT* out) { *out = content_rect(); }

bool IxoShellWindow::PaneRectOfTab(ixo_framework::TabId tab, RECT* out) {
  if (!hosts_ || !out || tab <= 0) return false;
  for (const SplitPaneInfo& pane : hosts_->access().SplitPanes()) {
    if (pane.tabId != tab) continue;
    *out = pane.rect;
    return true;
  }
  return false;
}

void IxoShellWindow::WindowBounds(RECT* out) {
  IxoShellLayout layout;
  ComputeLayout(&layout, false);
  *out = layout.window;
}

void IxoShellWindow::SidecarBounds(RECT* out) {
  IxoShellLayout layout;
  ComputeLayout(&layout, false);
  *out = layout.sidecar;
}

int IxoShellWindow::ContentCornerMask(int* radius) {
  *radius = MulDiv(8, dpi_, 96);
  if (host_.window_fullscreen() || host_.content_fullscreen()) return 0;
  IxoShellLayout layout;
  ComputeLayout(&layout, false);
  const bool performance = layout_mode_ == kIxoShellLayoutPerformance;
  const bool inset = layout.content.right < layout.window.right;
  if (backdrop_active()) {
    // Over the glass the card's edges that touch the frame stay square.
    int mask = 4;
    if (performance && layout.content.left > layout.window.left) mask |= 1;
    if (performance && inset) mask |= 2;
    if (inset || layout.content.bottom < layout.window.bottom) mask |= 8;
    return mask;
  }
  if (performance) return 3 | (inset ? 12 : 0);
  return 4;
}

void IxoShellWindow::WindowStateValues(ShellWindowStateValues* out) const {
  *out = ShellWindowStateValues{};
  IxoShellLayout fixed, floating;
  ComputeLayout(&fixed, false);
  ComputeLayout(&floating, true);
  out->content = fixed.content;
  out->pane = fixed.pane;
  out->pageMargin = fixed.pageMargin;
  out->urlField = floating.urlField;
  out->back = floating.back;
  out->forward = floating.forward;
  out->reader = floating.reader;
  out->sidebarToggle = floating.sidebarToggle;
  out->update = floating.update;
  out->bottomBar = floating.bottomBar;
  out->feedback = floating.feedback;
  out->chat = floating.chat;
  out->tabsTop = floating.tabsTop;
  if (IxoSpacesStrip* strip = hosts_ ? hosts_->strip() : nullptr) {
    out->spaceBounces = strip->bounceCount();
  }
  out->rowHeight = MulDiv(36, dpi_, 96);
  out->rowGap = MulDiv(2, dpi_, 96);
  out->titleBar = MulDiv(layout_mode_ == kIxoShellLayoutComfortable ? 40 : 44, dpi_, 96);
  out->sidebarWidth = MulDiv(sidebar_width_, dpi_, 96);
  out->contentMargin = 0;
  BackdropName(&out->backdrop);
  RECT window{};
  POINT origin{0, 0};
  if (hwnd_ && GetWindowRect(hwnd_, &window) && ClientToScreen(hwnd_, &origin)) {
    out->frameOffset = POINT{origin.x - window.left, origin.y - window.top};
  }
}

HWND IxoShellWindow::AddressEditHwnd() const {
  HWND edit = omnibox_session_ ? omnibox_session_->MainField() : nullptr;
  return edit && IsWindow(edit) ? edit : nullptr;
}

void IxoShellWindow::SetSidecar(bool open, int widthDip) {
  if (sidecar_.open == open && sidecar_.widthDip == widthDip) return;
  sidecar_.open = open;
  sidecar_.widthDip = widthDip;
  ApplyLayout();
}

void IxoShellWindow::SetSidebarHidden(bool hidden) {
  // The hosts close the sidebar's popups and dock the floating panel first.
  if (hosts_) return hosts_->SetSidebarHidden(hidden);
  if (sidebar_hidden_ == hidden) return;
  sidebar_hidden_ = hidden;
  ApplyLayout();
}

void IxoShellWindow::ApplyLayout() {
  if (closing_ || destroying_) return;
  if (hosts_ && hosts_->width_drags().HoldsPlacement()) return;
  if (window_handle() && IsIconic(hwnd_)) return;
  // Under a sizing cover the surfaces wait until the real windows show again.
  const bool coverUp = hosts_ && hosts_->width_drags().cover_for_sizing();
  if (!coverUp) NoteContentLayoutChanged();
  if (!window_handle()) return;
  RefreshChromeMetrics();
  InvalidateModel();
  InvalidateRect(hwnd_, nullptr, FALSE);
  // The page speaks again once it is in its new place.
  bubble_->SetText(std::wstring());
  // The popup hangs under the field's old place.
  if (omnibox_session_) omnibox_session_->HidePopup();
  IxoShellLayout layout;
  ComputeLayout(&layout, false);
  if (omnibox_session_) omnibox_session_->LayoutField();
  ApplyWindowAppearance();
  PlaceCreateSpaceForm();
  SyncAddressFieldShown();
  PlaceBrowser(layout);
  if (hosts_) hosts_->width_drags().RenderCoverForLayout();
  if (hosts_) hosts_->SyncWindowColors();
  if (hosts_) hosts_->KeepFloatingSidebar(layout);
  RememberChromeShown();
}

void IxoShellWindow::NoteContentLayoutChanged() {
  // The side surfaces over this window follow its new geometry.
  if (ShellSurfaceServices* surfaces = params_.services.surfaces) {
    surfaces->NoteContentLayoutChanged(params_.shell_id);
  }
}

bool IxoShellWindow::AddressFieldWanted() const {
  // A fullscreen window keeps its chrome, the field with it.
  if (host_.content_fullscreen()) return false;
  if (layout_mode_ == kIxoShellLayoutPerformance && sidebar_hidden_) return false;
  if (!hosts_) return true;
  if (IxoSpacesStrip* strip = hosts_->strip(); strip && strip->panelOpen()) return false;
  FolderPreviewController* preview = hosts_->folder_preview();
  return !preview || !preview->IsOpen();
}

void IxoShellWindow::SyncAddressFieldShown() {
  HWND field = omnibox_session_ ? omnibox_session_->MainField() : nullptr;
  if (!field) return;
  IxoShellLayout layout;
  ComputeLayout(&layout, false);
  // The edit control draws through layers over it (it paints with its
  // parent's clipping), so the Library's dimming hides it instead.
  const bool shown = AddressFieldWanted() && !IsRectEmpty(&layout.urlField) &&
                     !LibraryDimsRect(this, layout.urlField);
  if (shown != (IsWindowVisible(field) != FALSE)) omnibox_session_->ShowField(shown);
}

void IxoShellWindow::PlaceBrowser(const IxoShellLayout& layout) {
  // A width drag paints from its snapshot or cover until it ends.
  if (hosts_ && hosts_->width_drags().HoldsPlacement()) return;
  last_content_ = layout.content;
  host_.Place(layout.content, layout_mode_ == kIxoShellLayoutPerformance,
              IsSlideActive() ? slide_new_browser_ : nullptr);
  HostedGeometry geometry;
  geometry.content = layout.content;
  // Over a system backdrop the card is square: the glass rounds the window.
  geometry.cornerRadius = backdrop_active() ? 0 : MulDiv(8, dpi_, 96);
  geometry.cardTopRounded = layout_mode_ == kIxoShellLayoutPerformance;
  geometry.roundBottomRight = layout.content.right < layout.window.right;
  geometry.contentFullscreen = host_.content_fullscreen();
  RememberPlacement();
  // A page that rose in the z-order since the last restack would cover the
  // bubble; the caps' own layout lifts them again.
  bubble_->Raise();
  caps_->Raise();
  caps_->Layout(geometry);
  if (PaneChrome* panes = pane_chrome()) panes->Relayout();
  if (pane_chrome_) pane_chrome_->RelayoutBookmarkManager();
  if (pane_chrome_) pane_chrome_->PlaceHistoryPage();
  LayoutLibraryOverlay(this);
  RelayoutAgentOverlay();
  ScreenshotEditorRelayout(this);
  // The island holding the window controls comes, goes or takes the new look
  // with every placement.
  if (hosts_) hosts_->caption().Update();
}

void IxoShellWindow::OnContentsChanged(ixo_framework::WindowId window) {
  // Without an engine window the report names 0, which ActiveBrowserId answers.
  if (window == ActiveBrowserId()) RefreshLayout();
}

void IxoShellWindow::RefreshLayout() {
  if (!window_handle()) return;
  // The appearance or theme may have changed under a create-Space preview.
  if (IxoSpacesStrip* strip = hosts_ ? hosts_->strip() : nullptr) strip->RefreshPreviewPalette();
  ApplyWindowAppearance();
  IxoShellLayout layout;
  ComputeLayout(&layout, false);
  PlaceBrowser(layout);
  // A resize during border sizing comes this way too.
  if (hosts_) hosts_->width_drags().RenderCoverForLayout();
  RefreshChildren();
  // The address field and the internal pages are child windows the client
  // area's repaint leaves alone: they take a new theme or appearance here.
  if (IxoOmniboxSessionAccess* session = omnibox_session()) {
    session->LayoutField();
    if (HWND field = session->MainField()) InvalidateRect(field, nullptr, TRUE);
  }
  RefreshPaneColors();
  PlaceCreateSpaceForm();
  if (hosts_) {
    hosts_->SyncWindowColors();
    hosts_->PushThemeToPages();
  }
  RememberChromeShown();
}

}  // namespace ixo_client
