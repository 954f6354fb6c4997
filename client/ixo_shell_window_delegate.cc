// The shell window as the browser host's delegate and the media card's host:
// thin answers from the window's state.
#include "ixo_shell_window.h"

#include "ixo_appearance.h"
#include "ixo_engine_window_cache.h"
#include "ixo_fonts.h"
#include "ixo_new_tab_page.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_pane_chrome.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_spaces_strip_host.h"
#include "ixo_text_conversion.h"
#include "ixo_theme.h"

namespace ixo_client {

namespace {

// The built-in "pure" look at saturation 10: light for windows without Space
// services, dark for incognito windows whatever their Space.
const IxoPalette& PurePalette(int appearance) {
  static const IxoPalette light = [] {
    IxoPalette p;
    MakePalette(&p, FindTheme("pure"), kAppearanceLight, 10);
    return p;
  }();
  static const IxoPalette dark = [] {
    IxoPalette p;
    MakePalette(&p, FindTheme("pure"), kAppearanceDark, 10);
    return p;
  }();
  return appearance == kAppearanceDark ? dark : light;
}

}  // namespace

IxoPalette IxoShellWindow::SpacePalette() {
  if (SpaceOperationsHost* operations = params_.services.operations) {
    return operations->PaletteForSpace(host_.current_space());
  }
  // Without the Space manager the window follows the appearance preferences
  // when it has them.
  if (IxoAppearanceSource* appearance = params_.appearance) {
    IxoPalette palette;
    MakePalette(&palette, FindTheme(appearance->CurrentThemeId()), appearance->AppearanceChoice(),
                appearance->Saturation());
    return palette;
  }
  return PurePalette(kAppearanceLight);
}

IxoPalette IxoShellWindow::ShownSpacePalette() {
  return IsIncognito() ? PurePalette(kAppearanceDark) : SpacePalette();
}

void IxoShellWindow::CurrentPalette(IxoPalette* out) {
  if (params_.incognito) {
    *out = PurePalette(kAppearanceDark);
    return;
  }
  // A theme preview or a Space switch's cross-fade runs in the strip, also
  // into or out of an incognito Space shown in a regular window.
  const IxoPalette target = SpacePalette();
  IxoSpacesStrip* strip = hosts_ ? hosts_->strip() : nullptr;
  *out = strip ? strip->PaletteFor(target) : target;
}

IxoPalette IxoShellWindow::ContentPalette() {
  IxoPalette current;
  CurrentPalette(&current);
  const std::optional<COLORREF> page =
      layout_mode() != kIxoShellLayoutPerformance ? PageColor() : std::nullopt;
  if (!page) return current;
  IxoPalette out;
  PaletteOnBackground(&out, current, *page);
  return out;
}

HFONT IxoShellWindow::UiFont() {
  // The small text font, 11 px at 96 DPI, made again when the DPI changes.
  if (!ui_font_ || ui_font_dpi_ != dpi_) {
    if (HFONT font = CreateUiFont(dpi_, 11, FW_NORMAL)) {
      if (ui_font_) DeleteObject(ui_font_);
      ui_font_ = font;
      ui_font_dpi_ = dpi_;
    }
  }
  return ui_font_;
}

void IxoShellWindow::RefreshChildren() {
  ScheduleSplitHover();
  model_dirty_ = true;
  SyncChildWindows();
  if (window_handle()) InvalidateRect(hwnd_, nullptr, FALSE);
}

void IxoShellWindow::CompleteStripSwap() {
  // A swap whose slide already ended waits for the browser; it is in place now.
  IxoSpacesStrip* strip = hosts_ ? hosts_->strip() : nullptr;
  if (strip && strip->commitPending()) strip->OnSwapFinished();
}

void IxoShellWindow::ResetAddressField() {
  // The field reads the browser about to be shown.
  if (address_field_) address_field_->Sync();
}

void IxoShellWindow::InvalidateAddressField() {
  if (hosts_) hosts_->strip_host().RepaintAddressField();
  if (HWND field = omnibox_session_ ? omnibox_session_->MainField() : nullptr) {
    InvalidateRect(field, nullptr, TRUE);
  }
}

bool IxoShellWindow::FocusPaneChrome() {
  // A new tab page of the active pane keeps the focus in its own field; a
  // bare one or a cover has none to take it, so the engine page does.
  PaneChrome* panes = pane_chrome();
  if (!panes || !panes->IsActiveFieldUsable()) return false;
  panes->FocusActiveField();
  return true;
}

int64_t IxoShellWindow::OnWindowValue(ixo_framework::WindowId window, int32_t value) {
  host_.SetContentFullscreen(window, value);
  return 0;
}

bool IxoShellWindow::RefreshMediaCard() {
  if (!media_card_) return false;
  media_card_->Refresh();
  InvalidateCard();
  return true;
}

void IxoShellWindow::ApplyMediaPlayerSettings(bool enabled, const std::string& mode) {
  // An agent's window plays nothing to the user.
  if (media_card_) media_card_->Configure(enabled && !params_.agent, MediaCardModeFromText(mode));
}

void IxoShellWindow::HostedBrowserIds(std::vector<int64_t>* out) {
  out->clear();
  // The Space map is ordered by Space id, whatever order the window shows.
  for (const auto& [space, browser] : host_.spaces()) out->push_back(browser);
}

void IxoShellWindow::ShownTabIds(std::vector<int>* out) {
  out->clear();
  const ixo_framework::WindowId browser = host_.current_browser();
  if (browser < 1 || !params_.cache) return;
  if (hold_hidden_) return;
  const WindowSnapshotTab* active = params_.cache->ActiveTab(browser);
  if (!active) return;
  out->push_back(static_cast<int>(active->tab_id));
  const WindowSnapshotSplit* split = params_.cache->FindEntryForTab(browser, active->tab_id);
  if (!split) return;
  // The engine lists the panes of larger splits only; two panes are the pair.
  if (split->pane_tabs.size() >= 2) {
    for (int32_t tab : split->pane_tabs) {
      if (tab != active->tab_id) out->push_back(tab);
    }
    return;
  }
  const int32_t other =
      split->primary_tab == active->tab_id ? split->secondary_tab : split->primary_tab;
  if (other > 0) out->push_back(other);
}

void IxoShellWindow::TabTitle(std::wstring* out, int64_t browser_id, int tab_id) {
  out->clear();
  if (!params_.cache) return;
  if (const WindowSnapshotTab* tab = params_.cache->FindTab(browser_id, tab_id)) {
    *out = Utf8ToWide(tab->title);
  }
}

void IxoShellWindow::InvalidateSidebar() {
  if (!window_handle() || destroying_) return;
  InvalidateModel();
  IxoShellLayout layout;
  ComputeLayout(&layout, false);
  InvalidateRect(hwnd_, &layout.sidebar, FALSE);
  InvalidateFloatingPanel();
}

void IxoShellWindow::InvalidateFloatingPanel() {
  // The hidden sidebar's card is drawn on the floating panel.
  if (HWND panel = hosts_ ? hosts_->floating().window() : nullptr) {
    InvalidateRect(panel, nullptr, FALSE);
  }
}

void IxoShellWindow::InvalidateCard() {
  if (!window_handle() || destroying_) return;
  IxoShellLayout layout;
  ComputeLayout(&layout, false);
  RECT card = layout.miniPlayer;
  if (card.top < card.bottom) {
    card.top -= MulDiv(6, dpi_, 96);
    InvalidateRect(hwnd_, &card, FALSE);
  }
  InvalidateFloatingPanel();
}

void IxoShellWindow::ActivateMediaTab(int64_t browser_id, int tab_id) {
  if (!params_.framework) return;
  if (params_.framework->Op83(tab_id) && params_.services.app) {
    params_.services.app->ShowBrowserSpace(browser_id);
  }
}

void IxoShellWindow::SetCapture(bool capture) {
  if (!window_handle()) return;
  // A press on the floating panel's card is tracked by the panel.
  HWND panel = hosts_ ? hosts_->floating().window() : nullptr;
  if (capture) {
    ::SetCapture(panel && hosts_->PaintsFloatingPanel() ? panel : hwnd_);
    return;
  }
  const HWND holder = GetCapture();
  // Another window's capture is not ours to end.
  if (holder && (holder == hwnd_ || holder == panel)) ReleaseCapture();
}

}  // namespace ixo_client
