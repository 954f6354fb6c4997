// The shell window's side of creating a Space and of editing a Space's theme:
// the create-Space surfaces its strip opens, the inline panel's results and
// previews handed on to the strip, new profiles asked for by the forms, and
// the Space theme panel opened from its menus.
#include "ixo_shell_window.h"

#include "ixo_create_space_profiles.h"
#include "ixo_create_space_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_space_commands.h"

namespace ixo_client {
namespace {

IxoSpacesStrip* StripOf(IxoShellWindowHosts* hosts) { return hosts ? hosts->strip() : nullptr; }

}  // namespace

bool IxoShellWindow::PressStripAddButton(POINT client) {
  IxoSpacesStrip* strip = StripOf(hosts_.get());
  // A hidden sidebar shows its strip only on the floating panel.
  if (!strip || (sidebar_hidden() && !hosts_->PaintsFloatingPanel())) return false;
  const RECT button = strip->addButtonRect();
  if (!PtInRect(&button, client)) return false;
  // A second press while the inline panel is open changes nothing.
  if (strip->panelOpen()) return true;
  // The overflowing strip's button opens the menu of all Spaces.
  if (strip->overflow()) {
    if (menus_) menus_->spaces().ShowSpaceMenu(POINT{button.left, button.bottom}, true);
    if (hosts_) hosts_->ArmPressGuard(button);
    return true;
  }
  strip->StartFade(true);
  strip->OpenCreateSpaceFlyout();
  return true;
}

void IxoShellWindow::PlaceCreateSpaceForm() {
  IxoSpacesStrip* strip = StripOf(hosts_.get());
  if (!strip || !strip->panelOpen()) return;
  if (layout_mode_ == kIxoShellLayoutComfortable || sidebar_hidden_) {
    strip->CancelCreateSpace(/*animate=*/true);
  } else {
    strip->RepositionCreatePanel();
  }
}

void IxoShellWindow::CancelCreateSpaceForm() {
  if (IxoSpacesStrip* strip = StripOf(hosts_.get())) strip->CancelCreateSpace(/*animate=*/false);
}

void IxoShellWindow::EndCreateSpacePreview() {
  // Only a submitted form's colours: an open form keeps previewing.
  IxoSpacesStrip* strip = StripOf(hosts_.get());
  if (strip && strip->createPending()) strip->EndCreateSpacePreview();
}

void IxoShellWindow::CloseCreateSpaceSurfaces() {
  CloseCreateSpaceFlyoutOf(this);
  CloseCreateSpaceWindowOf(this);
}

IxoPalette IxoShellWindow::CurrentPalette() {
  // What the window paints with, a previewed theme included.
  IxoPalette palette;
  CurrentPalette(&palette);
  return palette;
}

IxoNewSpaceThemeEditors* IxoShellWindow::NewSpaceThemeEditors() { return this; }

IxoPopover* IxoShellWindow::OpenNewSpaceThemePanel(HWND owner, const RECT& anchor_screen,
                                                   NewSpaceThemeRequest request) {
  return ::ixo_client::OpenNewSpaceThemePanel(this, owner, anchor_screen, std::move(request));
}

void IxoShellWindow::CreateProfile(const std::string& name_utf8) {
  if (params_.profiles && !name_utf8.empty()) {
    params_.profiles->CreateProfileForWindow(params_.shell_id, name_utf8);
  }
}

void IxoShellWindow::ContinueWithProfile(const std::string& profile_id) {
  if (profile_id.empty()) return;
  if (IxoSpacesStrip* strip = StripOf(hosts_.get())) strip->SelectProfile(profile_id);
  SelectProfileInCreateSpaceFlyout(this, profile_id);
  SelectProfileInCreateSpaceWindow(this, profile_id);
}

void IxoShellWindow::SubmitCreateSpace(const NewSpaceRequest& request) {
  if (IxoSpacesStrip* strip = StripOf(hosts_.get())) strip->SubmitCreateSpace(request);
}

void IxoShellWindow::CancelCreateSpace() {
  if (IxoSpacesStrip* strip = StripOf(hosts_.get())) strip->CancelCreateSpace(/*animate=*/true);
}

void IxoShellWindow::PreviewCreateSpaceTheme(const std::string& theme_id, int32_t saturation) {
  if (IxoSpacesStrip* strip = StripOf(hosts_.get())) strip->PreviewTheme(theme_id, saturation);
}

void IxoShellWindow::PreviewCreateSpacePalette(const std::string& theme_id,
                                               const SpaceTheme& theme) {
  if (IxoSpacesStrip* strip = StripOf(hosts_.get())) strip->PreviewCustomTheme(theme_id, theme);
}

void IxoShellWindow::PreviewCreateSpaceIcon(const std::string& icon_ref) {
  if (IxoSpacesStrip* strip = StripOf(hosts_.get())) strip->PreviewIcon(icon_ref);
}

void IxoShellWindow::ShowCurrentSpaceTheme() {
  const std::string space = host_.current_space();
  if (!hwnd_ || space.empty()) return;
  RECT window{};
  GetWindowRect(hwnd_, &window);
  // Along the window's top edge, from its left to its right. The menu's
  // command opens it also while an agent drives what the window shows.
  IxoShowSpaceThemePanel(this, RECT{window.left, window.top, window.right, window.top}, space);
}

void IxoShellWindow::ShowSpaceThemeAt(const RECT& anchor, const std::string& space_id) {
  if (!hwnd_ || space_id.empty()) return;
  IxoShowSpaceThemePanel(this, anchor, space_id);
}

}  // namespace ixo_client
