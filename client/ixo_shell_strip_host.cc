#include "ixo_shell_strip_host.h"

#include "ixo_engine_window_cache.h"
#include "ixo_preferences.h"
#include "ixo_shell_address_field.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_space_manager.h"

namespace ixo_client {

HWND IxoShellStripHost::Hwnd() { return hosts_.Hwnd(); }

int64_t IxoShellStripHost::WindowId() { return hosts_.params_.shell_id; }

bool IxoShellStripHost::IsIncognitoWindow() { return hosts_.params_.incognito; }

bool IxoShellStripHost::IsAgentWindow() { return hosts_.params_.agent; }

int32_t IxoShellStripHost::Scale(int32_t px) { return hosts_.Scale(px); }

bool IxoShellStripHost::IsSidebarBusy() { return hosts_.view_ && hosts_.view_->IsDragActive(); }

bool IxoShellStripHost::IsAddButtonHovered() {
  return hosts_.tracker_.target().kind == kHoverAddSpace;
}

void IxoShellStripHost::ClearHoverTarget() { hosts_.tracker_.Reset(); }

void IxoShellStripHost::InvalidateModel() { shell_.InvalidateModel(); }

HFONT IxoShellStripHost::UiFont() { return hosts_.TextFont(); }

HFONT IxoShellStripHost::SmallUiFont() { return hosts_.SmallUiFont(); }

HFONT IxoShellStripHost::EmojiFont() { return hosts_.EmojiFont(); }

HFONT IxoShellStripHost::IconFont() { return hosts_.IconFont(); }

HFONT IxoShellStripHost::LargeIconFont() { return hosts_.LargeIconFont(); }

HFONT IxoShellStripHost::LargeEmojiFont() { return hosts_.LargeEmojiFont(); }

HFONT IxoShellStripHost::LargeUiFont() { return hosts_.LargeUiFont(); }

HWND IxoShellStripHost::ModalOwner() { return hosts_.Hwnd(); }

IxoHostedShell* IxoShellStripHost::OwnerWindow() { return &shell_; }

SpacesStripLayout IxoShellStripHost::StripLayout() {
  const IxoShellLayout l = hosts_.ComputeLayout(true);
  SpacesStripLayout s;
  if (hosts_.hwnd_) GetClientRect(hosts_.hwnd_, &s.clientRect);
  if (hosts_.floatingNesting_ > 0 && hosts_.floating_.window())
    GetClientRect(hosts_.floating_.window(), &s.clientRect);
  s.stripRect = l.stripRow;
  s.paintRect = l.stripRow;
  // The sidebar's rows, which the inline create-Space panel covers (not the page).
  s.contentRect = l.sidebar;
  s.addButtonRect = l.stripButton;
  if (l.stripItemSize > 0) s.pipSize = MulDiv(l.stripItemSize, 96, hosts_.dpi_);
  s.rowLeft = l.stripLeft;
  s.rowTop = l.stripTop;
  s.rowRight = l.stripRight;
  s.visible =
      !IsRectEmpty(&l.stripRow) && (!hosts_.sidebar_hidden() || hosts_.floatingNesting_ > 0);
  // The row's place is the preference's even while the layout leaves the row
  // out (one Space), as the window's snapshot reports it.
  IxoPreferencesInterface* preferences = hosts_.params_.preferences;
  s.atBottom = l.stripAtBottom ||
               (preferences && preferences->SpaceStripAtBottom() &&
                shell_.layout_mode() != kIxoShellLayoutComfortable);
  s.panelTop = l.stripAtBottom ? l.pinnedGrid.top : l.stripRow.bottom;
  if (l.horizontalTabs) {
    // Without a sidebar the title band carries the current Space as one chip
    // in the box the layout keeps before the tabs.
    const int size = hosts_.Scale(l.stripItemSize > 0 ? l.stripItemSize : 28);
    s.stripRect = RECT{l.stripLeft, l.stripTop, l.stripRight, l.stripTop + size};
    s.paintRect = l.titleBand;
    s.addButtonRect = RECT{};
    s.singleSpace = true;
    s.visible = l.stripRight > l.stripLeft;
  }
  return s;
}

const std::string& IxoShellStripHost::CurrentSpaceId() { return shell_.host().current_space(); }

bool IxoShellStripHost::HostsSpace(const SpaceListEntry& entry) {
  return shell_.host().spaces().count(entry.id) != 0;
}

IxoPalette IxoShellStripHost::CurrentPalette() { return hosts_.CurrentPalette(); }

int32_t IxoShellStripHost::HoveredPipIndex() {
  return hosts_.tracker_.target().kind == kHoverPip ? hosts_.tracker_.target().index : -1;
}

RECT IxoShellStripHost::StripInvalidRect() {
  RECT r = hosts_.strip_ ? hosts_.strip_->addButtonRect() : RECT{};
  if (!IsRectEmpty(&r)) InflateRect(&r, hosts_.Scale(2), hosts_.Scale(2));
  RECT row = hosts_.ComputeLayout(true).stripRow;
  UnionRect(&r, &r, &row);
  return r;
}

void IxoShellStripHost::RefreshHoverTarget() {
  POINT p{};
  if (!hosts_.hwnd_ || !GetCursorPos(&p)) return;
  ScreenToClient(hosts_.hwnd_, &p);
  hosts_.UpdateHover(p);
}

void IxoShellStripHost::RefreshLayout() { shell_.RefreshLayout(); }

void IxoShellStripHost::RepaintAddressField() {
  if (!hosts_.hwnd_) return;
  IxoShellLayout layout;
  shell_.ComputeLayout(&layout, false);
  // The field's own window too: its text takes the colours as its box does.
  RedrawWindow(hosts_.hwnd_, &layout.urlField, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// The field follows the strip's panel as it does the active tab.
void IxoShellStripHost::SyncAddressField(bool resync) {
  if (IxoShellAddressField* field = shell_.address_field(); field && resync) field->Sync();
  // The inline form takes the field's place while it is open.
  shell_.SyncAddressFieldShown();
}

void IxoShellStripHost::ApplyTheme() { hosts_.ApplyTheme(); }

void IxoShellStripHost::FocusBrowser() {
  // Focusing a page activates its window: a window behind stays behind.
  if (!hosts_.hwnd_ || GetForegroundWindow() != hosts_.hwnd_) return;
  if (HWND page = shell_.host().presented_handle()) SetFocus(page);
}

void IxoShellStripHost::CompleteSpaceSwitch() {
  // The page the strip's slide held back comes in; a content slide settles
  // its own windows when it ends.
  IxoContentSlideAccess* slide = shell_.content_slide();
  if (!slide || !(slide->armed() || slide->running())) {
    shell_.FinishSpaceSlide();
    return;
  }
  shell_.RefreshLayout();
  if (hosts_.hwnd_) InvalidateRect(hosts_.hwnd_, nullptr, FALSE);
}

void IxoShellStripHost::SwapSidebarSnapshots() {
  if (hosts_.view_) hosts_.view_->SwapStagedRows();
}

void IxoShellStripHost::ClearSidebarSnapshot() {
  if (hosts_.view_) hosts_.view_->DropStagedRows();
}

int32_t IxoShellStripHost::SpaceTabCount(const std::string& spaceId) {
  const auto& spaces = shell_.host().spaces();
  auto it = spaces.find(spaceId);
  if (it == spaces.end() || it->second <= 0 || !hosts_.params_.cache) return 0;
  const auto* snapshot = hosts_.params_.cache->Find(it->second);
  return snapshot ? static_cast<int32_t>(snapshot->tabs.size()) : 0;
}

bool IxoShellStripHost::CanShowInlinePanel(const RECT& bounds) {
  if (hosts_.params_.incognito || hosts_.params_.agent || hosts_.floatingNesting_ > 0 ||
      hosts_.sidebar_hidden() || shell_.layout_mode() == kIxoShellLayoutComfortable) {
    return false;
  }
  return bounds.right - bounds.left > hosts_.Scale(120) &&
         bounds.bottom - bounds.top > hosts_.Scale(200);
}

bool IxoShellStripHost::FlyoutAnchor(RECT* out) {
  if (hosts_.params_.incognito || hosts_.params_.agent) return false;
  return SpaceAnchorRect(out);
}

bool IxoShellStripHost::SpaceAnchorRect(RECT* out) {
  if (!out || shell_.closing() || !hosts_.hwnd_ || !IsWindow(hosts_.hwnd_) || !hosts_.strip_) {
    return false;
  }
  const bool floating = hosts_.floatingNesting_ > 0;
  const IxoShellLayout layout = hosts_.ComputeLayout(true);
  RECT r{};
  if (!hosts_.sidebar_hidden() || floating) {
    r = layout.stripRow;
    if (IsRectEmpty(&r)) {
      // The current Space's pip; a window without one points at the last
      // pip that stands for no Space.
      const std::string& current = CurrentSpaceId();
      for (const SpacePip& pip : hosts_.strip_->pips()) {
        if (pip.id == current) r = pip.rect;
      }
    }
  }
  // Without a strip on screen the popup points at the button that shows it.
  if (IsRectEmpty(&r)) r = layout.sidebarToggle;
  if (IsRectEmpty(&r)) r = layout.appMenu;
  if (IsRectEmpty(&r)) return false;
  const POINT a = hosts_.ClientPointToScreen(POINT{r.left, r.top});
  const POINT b = hosts_.ClientPointToScreen(POINT{r.right, r.bottom});
  *out = RECT{a.x, a.y, b.x, b.y};
  return true;
}

}  // namespace ixo_client
