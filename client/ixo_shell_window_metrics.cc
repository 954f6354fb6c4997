// The shell window's header metrics and chrome flags, re-read on each model
// refresh: the bookmarks bar and reader button wanted, the Space name label
// of the comfortable layout, the update button and the agent pill.
#include <algorithm>

#include "ixo_engine_window_cache.h"
#include "ixo_i18n.h"
#include "ixo_preferences.h"
#include "ixo_shell_reader_state.h"
#include "ixo_shell_services.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_space_manager.h"
#include "ixo_text_conversion.h"
#include "ixo_updater.h"

namespace ixo_client {

bool ActiveRowDistillable(IxoShellWindow& shell) {
  const IxoSidebarViewAccess* view = shell.hosts() ? shell.hosts()->sidebar_view() : nullptr;
  if (!view) return false;
  for (const SidebarTabRow& row : view->TabRows()) {
    if (row.active) return !row.panes.empty() && shell.IsTabDistillable(row.panes.front().tabId);
  }
  return false;
}

std::optional<int> IxoShellWindow::MeasurePillText(const std::wstring& text) {
  if (!hwnd_ || text.empty()) return std::nullopt;
  HFONT font = pill_font_.For(dpi_);
  HDC dc = GetDC(hwnd_);
  if (!dc || !font) {
    if (dc) ReleaseDC(hwnd_, dc);
    return std::nullopt;
  }
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  const bool measured =
      GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size) != FALSE;
  SelectObject(dc, old);
  ReleaseDC(hwnd_, dc);
  return measured ? std::optional<int>(size.cx) : std::nullopt;
}

void IxoShellWindow::RefreshChromeMetrics() {
  // A running width drag owns the width until it ends.
  ShellPreferencesHost* preferences = params_.services.preferences;
  if (preferences && !(hosts_ && hosts_->width_drags().sidebar_resizing())) {
    sidebar_width_ = std::clamp(preferences->SidebarWidth(), 193, 500);
  }
  ShellChromeMetrics metrics;
  IxoSidebarViewAccess* view = hosts_ ? hosts_->sidebar_view() : nullptr;
  const ixo_framework::WindowId browser = ActiveBrowserId();
  std::string url = view ? view->CurrentUrl() : std::string();
  if (params_.cache && browser > 0) {
    const WindowSnapshot* shown = params_.cache->Find(browser);
    // A tab the engine lists without an address goes by the one it remembers.
    if (url.empty() && view) url = params_.cache->WindowText(browser, view->ActiveTabId());
    // Right after a Space switch the sidebar still holds the other Space's
    // tabs: the address is then the one of the browser shown now.
    const bool ours = shown && !url.empty() &&
                      (url != view->CurrentUrl() ||
                       std::any_of(shown->tabs.begin(), shown->tabs.end(),
                                   [&](const WindowSnapshotTab& tab) { return tab.url == url; }));
    if (!ours) {
      if (const WindowSnapshotTab* tab = params_.cache->ActiveTab(browser)) url = tab->url;
    }
  }
  BookmarkBarInputs bar;
  bar.hasPreferences = params_.preferences != nullptr;
  bar.incognito = IsIncognito();
  bar.contentFullscreen = host_.content_fullscreen();
  bar.comfortable = layout_mode_ == kIxoShellLayoutComfortable;
  bar.alwaysShow = params_.preferences && params_.preferences->AlwaysShowBookmarkBar();
  bar.showOnNewTabPage =
      params_.preferences && params_.preferences->ShowBookmarkBarOnNewTabPage();
  bar.busy = host_.IsPresentedBrowserMarked();
  bar.activeUrl = url;
  metrics.bookmarkBar = WantsBookmarkBar(bar);

  if (view) {
    const bool distillable = ActiveRowDistillable(*this);
    const int tab = view->ActiveTabId();
    const std::string url = view->CurrentUrl();
    ShellSurfaceServices* surfaces = params_.services.surfaces;
    const bool asks = tab > 0 && surfaces;
    metrics.readerButton =
        WantsReaderButton(tab, url, distillable, asks && surfaces->IsReaderOfferable(tab, url),
                          asks && surfaces->IsReaderTab(tab, url));
  }

  if (layout_mode_ == kIxoShellLayoutComfortable && params_.spaces && hwnd_) {
    std::optional<int> measured;
    const std::string current = host_.current_space();
    const std::vector<SpaceListEntry> spaces = params_.spaces->ListSpaces();
    auto it = std::find_if(spaces.begin(), spaces.end(),
                           [&](const SpaceListEntry& e) { return e.id == current; });
    if (it != spaces.end()) measured = MeasurePillText(Utf8ToWide(it->name));
    metrics.spaceLabelWidth = SpaceLabelWidth(measured, dpi_);
  }

  if (hwnd_ && IsUpdateAvailable()) {
    metrics.updateButtonWidth = UpdateButtonWidth(
        MeasurePillText(I18nString("sidebar.updateReminder.updateButton")), dpi_);
  }

  ShellPresentationServices* presentation = params_.services.presentation;
  // A regular window showing an incognito Space still points at its agents'
  // tasks elsewhere.
  if (presentation && !params_.incognito && hwnd_) {
    std::vector<AgentSpaceSummary> summaries;
    presentation->AgentSummaries(&summaries, params_.agent ? 0 : params_.shell_id);
    const std::string current = host_.current_space();
    if (const AgentSpaceSummary* pick = PickAgentPillSummary(summaries, current)) {
      AgentPill pill = AgentPillFor(*pick, current);
      const std::optional<int> title = MeasurePillText(pill.title);
      const std::optional<int> status = MeasurePillText(pill.statusLabel);
      pill.width = AgentPillWidth(pill.otherSpace, hwnd_ != nullptr, title, status, dpi_);
      metrics.agentPill = std::move(pill);
    }
  }
  chrome_metrics_ = std::move(metrics);
}

}  // namespace ixo_client
