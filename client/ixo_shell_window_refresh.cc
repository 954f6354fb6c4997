// The refresh pass that brings everything derived from the window's model in
// line after a change, and the window's tab most-recently-used map.
#include "ixo_shell_window.h"

#include "ixo_engine_window_cache.h"
#include "ixo_shell_window_hosts.h"

namespace ixo_client {
namespace {

constexpr UINT_PTR kTimerSplitHover = 1318;
constexpr UINT kSplitHoverMs = 60;
constexpr size_t kMaxRecentTabs = 4096;
constexpr uint64_t kRecentTabsKept = 2048;

}  // namespace

int IxoShellWindow::CurrentTabId() const {
  const ixo_framework::WindowId browser = host_.current_browser();
  if (browser < 1 || !params_.cache) return 0;
  const WindowSnapshotTab* tab = params_.cache->ActiveTab(browser);
  return tab ? static_cast<int>(tab->tab_id) : 0;
}

void IxoShellWindow::NoteTabActivated(int tab) {
  if (tab <= 0) return;
  tab_recency_[tab] = ++tab_recency_counter_;
  last_noted_tab_ = tab;
  if (tab_recency_.size() <= kMaxRecentTabs) return;
  for (auto it = tab_recency_.begin(); it != tab_recency_.end();) {
    if (it->second + kRecentTabsKept < tab_recency_counter_) {
      it = tab_recency_.erase(it);
    } else {
      ++it;
    }
  }
}

uint64_t IxoShellWindow::TabLastActiveTick(int tab) const {
  auto it = tab_recency_.find(tab);
  return it == tab_recency_.end() ? 0 : it->second;
}

void IxoShellWindow::ScheduleSplitHover() {
  if (!window_handle()) return;
  const ixo_framework::WindowId browser = host_.current_browser();
  const int tab = CurrentTabId();
  if (browser != 0 && params_.cache && tab > 0 &&
      params_.cache->FindEntryForTab(browser, tab)) {
    // The active tab is in a split: its chip follows the pointer.
    SetTimer(hwnd_, kTimerSplitHover, kSplitHoverMs, nullptr);
    return;
  }
  KillTimer(hwnd_, kTimerSplitHover);
  HideSplitChrome();
}

void IxoShellWindow::SyncChildWindows() {
  RefreshChromeMetrics();
  ScheduleSplitHover();
  if (media_card_) media_card_->Refresh();
  RefreshSidebarView();
  RefreshExtensionShelf();
  // Spaces may have come, gone or been renamed since the strip was laid out.
  if (IxoSpacesStrip* strip = hosts_ ? hosts_->strip() : nullptr) strip->Rebuild();
  if (address_field_) address_field_->Sync();
  model_dirty_ = false;
  ScheduleSplitHover();
  const int tab = CurrentTabId();
  if (tab > 0 && tab != last_noted_tab_) NoteTabActivated(tab);
  SyncPageColor();
  if (hosts_) hosts_->SyncSitePreviewWatch();
  IxoShellLayout layout;
  ComputeLayout(&layout, true);
  if (layout.stripWide != last_strip_wide_) {
    last_strip_wide_ = layout.stripWide;
    ApplyLayout();
  }
  if (!IsRectEmpty(&last_content_)) {
    ComputeLayout(&layout, false);
    // The model moved the page (a bar came or went): place it again.
    if (!EqualRect(&layout.content, &last_content_)) ApplyLayout();
  }
  RefreshWindowTitle();
}

}  // namespace ixo_client
