// The shell window's system look: the Space palette's dark flag, the system
// backdrop (or the accent acrylic) and frame from the preferences, and the
// answers that follow from it (the backdrop's name, the colour behind the
// page card, whether the pointer is over the sidebar).
#include "ixo_shell_window.h"

#include <algorithm>

#include "ixo_dwm_appearance_host.h"
#include "ixo_engine_window_cache.h"
#include "ixo_overlay_color.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"

namespace ixo_client {

namespace {

bool HighContrastOn() {
  HIGHCONTRASTW contrast{sizeof(contrast)};
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
         (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

uint32_t OpaqueArgb(COLORREF color) {
  return 0xFF000000u | (static_cast<uint32_t>(GetRValue(color)) << 16) |
         (static_cast<uint32_t>(GetGValue(color)) << 8) | GetBValue(color);
}

}  // namespace

void IxoShellWindow::set_appearance_host_for_testing(IxoShellAppearance::Host* host) {
  appearance_.reset();
  if (host) appearance_ = std::make_unique<IxoShellAppearance>(*host);
}

void IxoShellWindow::ApplyWindowAppearance() {
  if (!window_handle() || closing_ || destroying_) return;
  if (!appearance_) {
    dwm_host_ = std::make_unique<IxoDwmAppearanceHost>(hwnd_);
    appearance_ = std::make_unique<IxoShellAppearance>(*dwm_host_);
  }
  page_themed_ = ActiveTabInEntry(PageBrowserId());
  ShellPreferencesHost* preferences = params_.services.preferences;
  IxoShellAppearance::State state;
  state.highContrast = HighContrastOn();
  state.pageFullscreen = host_.content_fullscreen();
  state.transparency = preferences ? preferences->SidebarTransparency() : 50;
  // The frame follows the Space the window shows, not a cross-fade or
  // preview; an incognito Space in a regular window too.
  IxoPalette palette;
  if (params_.incognito || !params_.services.operations) {
    CurrentPalette(&palette);
  } else {
    palette = SpacePalette();
  }
  state.dark = palette.dark;
  state.mica = preferences && preferences->WindowMaterialIsMica();
  state.foreground = foreground_override_ ? *foreground_override_
                     : app_active_known_   ? app_active_
                                           : ForegroundIsOnThisThread();
  state.translucentFramePreference = preferences && preferences->TranslucentFrame();
  appearance_->Apply(state);
  SetMinimumOverlayAlpha(appearance_->overlay_floor_alpha());
  translucent_ = appearance_->backdrop_active();
  // The card layouts carry the page's colour in the header row over the glass.
  header_tinted_ = translucent_ && layout_mode_ != kIxoShellLayoutPerformance;
}

bool IxoShellWindow::ActiveTabInEntry(ixo_framework::WindowId browser) const {
  if (host_.content_fullscreen() || !params_.cache) return false;
  // The tab the sidebar shows as active, as its last refresh knew it.
  const int tab = SidebarActiveTabId();
  return browser != 0 && tab > 0 && params_.cache->FindEntryForTab(browser, tab) != nullptr;
}

void IxoShellWindow::BackdropName(std::string* out) const {
  ShellPreferencesHost* preferences = params_.services.preferences;
  const bool mica = preferences && preferences->WindowMaterialIsMica();
  if (appearance_) {
    appearance_->BackdropName(mica, out);
  } else {
    *out = "none";
  }
}

uint32_t IxoShellWindow::CardBackdropColor() {
  IxoPalette palette;
  CurrentPalette(&palette);
  if (layout_mode_ != kIxoShellLayoutPerformance) return OpaqueArgb(palette.surface);
  const COLORREF c = palette.BackgroundAt(0.5);
  if (!backdrop_active()) return OpaqueArgb(c);
  const uint32_t base = palette.dark ? 0x000000u : 0xFFFFFFu;
  const uint32_t overlay =
      OverlayColorFor(OpaqueArgb(c) & 0x00FFFFFFu, base);  // premultiplied 0xAARRGGBB
  const uint32_t a = overlay >> 24;
  if (a == 0) return 0;
  auto channel = [a](uint32_t v) { return std::min<uint32_t>((v * 255 + a / 2) / a, 255); };
  return (a << 24) | (channel((overlay >> 16) & 0xFF) << 16) |
         (channel((overlay >> 8) & 0xFF) << 8) | channel(overlay & 0xFF);
}

bool IxoShellWindow::IsCursorOverSidebar() {
  if (!window_handle() || sidebar_hidden()) return false;
  POINT cursor{};
  if (!GetCursorPos(&cursor)) return false;
  HWND under = WindowFromPoint(cursor);
  if (!under || GetAncestor(under, GA_ROOT) != hwnd_) return false;
  ScreenToClient(hwnd_, &cursor);
  IxoShellLayout layout;
  ComputeLayout(&layout, true);
  return PtInRect(&layout.sidebar, cursor) != FALSE;
}

}  // namespace ixo_client
