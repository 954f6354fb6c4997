// The page colour the chrome takes from the active tab: read from the engine
// window cache on every model refresh, faded in by timer 1322.
#include "ixo_shell_window.h"

#include "ixo_engine_window_cache.h"
#include "ixo_group_overview.h"
#include "ixo_library_overlay.h"
#include "ixo_omnibox_session_access.h"

namespace ixo_client {

ixo_framework::WindowId IxoShellWindow::PageBrowserId() const {
  // Without a presented Space the first hosted one stands for the page.
  if (host_.current_browser() > 0) return host_.current_browser();
  for (const std::string& space : host_.order()) {
    auto it = host_.spaces().find(space);
    if (it != host_.spaces().end() && it->second > 0) return it->second;
  }
  return 0;
}

bool IxoShellWindow::ActivePageThemeColor(COLORREF* out) {
  // A marked page is hidden behind the shell's own new-tab-like state.
  if (!params_.cache || host_.IsPresentedBrowserMarked()) return false;
  // Over the whole window the group overview or the Library stands for the page.
  const IxoGroupOverview* overview = OpenGroupOverview();
  if ((overview && overview->shell() == this) || LibraryOverlayViewHwnd(this)) return false;
  const ixo_framework::WindowId browser = PageBrowserId();
  if (browser < 1) return false;
  const int active = SidebarActiveTabId();
  const WindowSnapshotTab* tab = active > 0 ? params_.cache->FindTab(browser, active) : nullptr;
  if (!tab || !tab->has_theme_color) return false;
  // The cache keeps the colour as 0xRRGGBB.
  const uint32_t rgb = tab->theme_color;
  *out = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  return true;
}

void IxoShellWindow::SyncPageColor(int tab, bool readerShown) {
  COLORREF colour = 0;
  std::optional<COLORREF> page;
  if (ActivePageThemeColor(&colour)) page = colour;
  IxoPalette palette;
  CurrentPalette(&palette);
  // Only a change on the tab already shown fades; another tab's colour
  // arrives at once.
  const bool fades = tab > 0 && tab == page_color_tab_ && hwnd_ && IsWindowVisible(hwnd_);
  const bool changed = page_fade_.Update(page, readerShown, fades, palette.surface);
  if (!changed && tab != page_color_tab_) page_fade_.StopFade();
  if (hwnd_) {
    if (page_fade_.fading()) {
      if (changed) SetTimer(hwnd_, kTimerPageColor, kPageColorTickMs, nullptr);
    } else {
      KillTimer(hwnd_, kTimerPageColor);
    }
  }
  page_color_tab_ = tab;
}

void IxoShellWindow::PageColorTick() {
  if (!hwnd_) return;
  if (page_fade_.Tick()) KillTimer(hwnd_, kTimerPageColor);
  IxoShellLayout layout;
  ComputeLayout(&layout, true);
  for (const RECT* r : {&layout.titleBand, &layout.contentHeader, &layout.bookmarksBar}) {
    if (r->left < r->right && r->top < r->bottom) InvalidateRect(hwnd_, r, FALSE);
  }
  // The address field sits in the header: it is laid out again with it.
  if (omnibox_session_) omnibox_session_->LayoutField();
}

}  // namespace ixo_client
