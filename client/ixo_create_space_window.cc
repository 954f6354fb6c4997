// The create-Space flyout and standalone window, the process-wide pointers
// that keep each single, and the strip's real create-Space surfaces.
#include "ixo_create_space_window.h"

#include "ixo_frame_style.h"
#include "ixo_hosted_shell.h"
#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_spaces_strip_host.h"

namespace ixo_client {
namespace {

// Hosts the create-Space panel in a popover flyout and in a framed standalone window. Opening
// either one creates the window, puts a panel inside, sizes the window from the panel's preferred
// height and focuses the name field. A submitted request comes back through the host interface,
// goes on to the shell's Spaces host, and then the window closes. Each global pointer is set after
// creation succeeds and cleared in OnDestroy, so code that may have lost its window compares the
// pointer with this before touching a member.
IxoCreateSpaceFlyout* g_flyout = nullptr;
IxoCreateSpaceWindow* g_window = nullptr;

// Both widths are unscaled, in units of 96 dpi. The flyout scales its own in FitToPanel; the
// window hands its width to WindowSizeForClient.
constexpr int kFlyoutWidth = 300;
constexpr int kWindowClientWidth = 320;

// Accepts null, and also rejects an object whose native window is missing or already gone.
bool Alive(IxoWindow* window) { return window && window->Hwnd() && IsWindow(window->Hwnd()); }

}  // namespace

// Null while no flyout is open. The object goes away with its window, so callers should fetch it
// afresh and not store it.
IxoCreateSpaceFlyout* CurrentCreateSpaceFlyout() { return g_flyout; }
IxoCreateSpaceWindow* CurrentCreateSpaceWindow() { return g_window; }

// The anchor is kept as a member because FitToPanel positions against it again whenever the height
// or the DPI changes.
IxoCreateSpaceFlyout::IxoCreateSpaceFlyout(IxoCreateSpaceShell* shell, const RECT& anchor)
    : shell_(shell) {
  anchor_.rect = anchor;
  anchor_.side = 0;
  anchor_.alignment = 0;
  anchor_.gap = 4;
  anchor_.margin = 8;
  anchor_.flip = true;
  anchor_.keepSide = false;
  anchor_.clamp = true;
  anchor_.useOwnerMonitor = false;
}

// The panel given to set_panel belongs to the flyout from then on.
IxoCreateSpaceFlyout::~IxoCreateSpaceFlyout() {
  delete panel_;
  panel_ = nullptr;
}

void IxoCreateSpaceFlyout::Paint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  HBRUSH brush = CreateSolidBrush(palette().background);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
}

LRESULT IxoCreateSpaceFlyout::OnMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                        bool* handled) {
  // The popover is opened to dismiss itself on deactivation. Swallowing the message keeps it open
  // when focus moves to a window whose owner chain leads back here: for a prompt owned by the
  // theme panel, the walk visits prompt, panel, flyout. A null lParam names no window and goes to
  // the base class.
  if (message == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE && lParam) {
    HWND other = reinterpret_cast<HWND>(lParam);
    // The theme panel and the profile prompt are owned by this flyout.
    for (HWND w = other; w; w = GetWindow(w, GW_OWNER)) {
      if (w == Hwnd()) {
        *handled = true;
        return 0;
      }
    }
  }
  // There is no panel yet while Open creates the window, so early size messages pass straight
  // through.
  if (message == WM_SIZE && panel_) {
    RECT client{};
    GetClientRect(Hwnd(), &client);
    panel_->SetBounds(client);
  }
  return IxoPopover::OnMessage(message, wParam, lParam, handled);
}

void IxoCreateSpaceFlyout::OnDpiChanged(int) { FitToPanel(); }

void IxoCreateSpaceFlyout::ResolvePalette(IxoPalette* out) {
  if (shell_) {
    *out = shell_->CurrentPalette();
    return;
  }
  MakePalette(out, FindTheme("pure"), 0, 10);
}

// The flyout's palette is renewed first, because the panel asks its host for the background colour
// when it repaints.
void IxoCreateSpaceFlyout::RefreshPalette() {
  IxoPopover::RefreshPalette();
  if (panel_) panel_->RefreshColors();
}

void IxoCreateSpaceFlyout::OnDestroy() {
  if (g_flyout == this) g_flyout = nullptr;
  IxoPopover::OnDestroy();
}

void IxoCreateSpaceFlyout::FitToPanel() {
  if (!Hwnd() || !panel_) return;
  const int h = panel_->PreferredHeight();
  // The height is already in device pixels, so only the width is scaled. A height of zero or less
  // leaves the window as it is, but the panel still gets its bounds, since no WM_SIZE arrives when
  // the size stays the same.
  if (h > 0) Reposition(anchor_, SIZE{Scale(kFlyoutWidth), h});
  RECT client{};
  GetClientRect(Hwnd(), &client);
  panel_->SetBounds(client);
}

void IxoCreateSpaceFlyout::Submit(const NewSpaceRequest& request) {
  // The shell pointer and the request are copied to locals, as the call below can destroy this
  // object together with the panel the request came from.
  IxoCreateSpaceShell* shell = shell_;
  const NewSpaceRequest kept = request;
  IxoSpacesHost* spaces = shell ? shell->SpacesHost() : nullptr;
  if (spaces) spaces->CreateSpaceAndSwitch(shell->ShellId(), kept, "sidebar");
  // The switch to the new Space may have closed this flyout already.
  if (g_flyout == this) Dismiss();
}

void IxoCreateSpaceFlyout::Cancel() { Dismiss(); }

COLORREF IxoCreateSpaceFlyout::BackgroundColor() { return palette().background; }

void ShowCreateSpaceFlyout(IxoCreateSpaceShell* shell, const RECT& anchor,
                           const std::string& profileId, const std::string& currentThemeId,
                           int32_t saturation) {
  if (!shell) return;
  if (Alive(g_flyout)) {
    // A second call from the same shell brings the open form forward with whatever was typed in
    // it; the new profile, theme and saturation are ignored.
    if (g_flyout->shell() == shell) {
      SetForegroundWindow(g_flyout->Hwnd());
      if (g_flyout->panel()) g_flyout->panel()->FocusNameField();
      return;
    }
    // Runs synchronously, so OnDestroy has cleared g_flyout before the replacement is built.
    DestroyWindow(g_flyout->Hwnd());
  }
  auto* flyout = new IxoCreateSpaceFlyout(shell, anchor);
  HWND owner = shell->ShellHwnd();
  if (!owner) {
    delete flyout;
    return;
  }
  WindowClassSpec spec;
  spec.className = L"IxoCreateSpaceFlyout";
  spec.classStyle = CS_DBLCLKS;
  spec.cursor = IDC_ARROW;
  IxoPopoverOptions options;
  options.activate = true;
  options.topmost = false;
  options.layered = false;
  options.roundedCorners = true;
  options.dismissOnDeactivate = true;
  options.dismissOnEscape = true;
  options.graceMs = 500;
  options.clickThrough = false;
  options.setForeground = true;
  options.fadeIn = true;
  // The height of 600 is provisional until FitToPanel measures the panel. On failure the object is
  // deleted by hand, because deleteOnDestroy is not set until the window exists.
  if (!flyout->Open(spec, owner, SIZE{kFlyoutWidth, 600}, flyout->anchor(), options)) {
    delete flyout;
    return;
  }
  flyout->deleteOnDestroy = true;
  g_flyout = flyout;
  auto* panel = new IxoCreateSpacePanel(shell, flyout->Hwnd(), flyout);
  flyout->set_panel(panel);
  RECT client{};
  GetClientRect(flyout->Hwnd(), &client);
  // The order matters: the panel needs its contents before its height can be measured, and the
  // flyout is shown after that so it does not appear at the provisional height. Focus comes last,
  // with the window on screen.
  panel->Show(client, profileId, currentThemeId, saturation);
  flyout->FitToPanel();
  flyout->Show();
  panel->FocusNameField();
}

// The flyout holds a bare pointer to its shell, so it has to be gone before the shell is. A flyout
// of another shell is left alone.
void CloseCreateSpaceFlyoutOf(IxoCreateSpaceShell* shell) {
  if (Alive(g_flyout) && g_flyout->shell() == shell) DestroyWindow(g_flyout->Hwnd());
}

// A new profile arrives some time after it was asked for; by then the flyout may be closed or
// belong to another shell, and the id is dropped.
void SelectProfileInCreateSpaceFlyout(IxoCreateSpaceShell* shell, const std::string& profileId) {
  if (Alive(g_flyout) && g_flyout->shell() == shell && g_flyout->panel()) {
    g_flyout->panel()->SelectProfile(profileId);
  }
}

IxoCreateSpaceWindow::IxoCreateSpaceWindow(IxoCreateSpaceShell* shell) : shell_(shell) {}

IxoCreateSpaceWindow::~IxoCreateSpaceWindow() {
  delete panel_;
  panel_ = nullptr;
  if (background_) DeleteObject(background_);
}

void IxoCreateSpaceWindow::Paint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  // The brush is null until OnFrameStyleChanged has run once.
  if (background_) FillRect(dc, &client, background_);
  PaintCaption(dc, L"");
}

void IxoCreateSpaceWindow::OnDpiChanged(int) { FitToPanel(); }

void IxoCreateSpaceWindow::OnEscape() { Destroy(); }

void IxoCreateSpaceWindow::OnDestroy() {
  if (g_window == this) g_window = nullptr;
  IxoFramedWindow::OnDestroy();
}

void IxoCreateSpaceWindow::GetFrameStyle(IxoFrameStyle* out) {
  IxoFramedWindow::GetFrameStyle(out);
  // The form paints in its shell window's colours: round the dark ones of an
  // incognito Space a light frame would leave its light text unreadable.
  if (!out || !shell_) return;
  const bool dark = shell_->CurrentPalette().dark;
  // Only the darkness follows the shell; the accent of the frame style is passed on unchanged.
  if (dark != out->dark) MakeFrameStyle(out, dark, out->accent);
}

// Also called directly by CreateSpace to make the first brush, at which point there is no panel.
// The panel refreshes after the brush, as it reads the same frame style through BackgroundColor.
void IxoCreateSpaceWindow::OnFrameStyleChanged() {
  if (background_) DeleteObject(background_);
  background_ = CreateSolidBrush(frame_style().background);
  if (panel_) panel_->RefreshColors();
}

LRESULT IxoCreateSpaceWindow::OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                              bool* handled) {
  if (message == WM_CLOSE) {
    Destroy();
    *handled = true;
    return 0;
  }
  if (message == WM_SIZE && Hwnd() && panel_) {
    RECT content{};
    // The content rectangle is used and not the client one, which also holds the caption this
    // window paints itself.
    ContentRect(&content);
    panel_->SetBounds(content);
  }
  return IxoFramedWindow::OnClientMessage(message, wParam, lParam, handled);
}

// Hides at once but destroys later through a posted WM_CLOSE. Submit and Cancel are called by the
// panel, which is deleted with the window, so destroying here would free it while its own code is
// still on the stack. The closing_ flag stops a second post and tells OpenCreateSpaceWindow not to
// reuse this window.
void IxoCreateSpaceWindow::CloseSoon() {
  if (closing_ || !Hwnd()) return;
  closing_ = true;
  ShowWindow(Hwnd(), SW_HIDE);
  PostMessageW(Hwnd(), WM_CLOSE, 0, 0);
}

void IxoCreateSpaceWindow::Submit(const NewSpaceRequest& request) {
  IxoCreateSpaceShell* shell = shell_;
  const NewSpaceRequest kept = request;
  IxoSpacesHost* spaces = shell ? shell->SpacesHost() : nullptr;
  if (spaces) spaces->CreateSpaceAndSwitch(shell->ShellId(), kept, "standalone_window");
  // As the flyout: the switch may have destroyed this window already.
  if (g_window == this) CloseSoon();
}

void IxoCreateSpaceWindow::Cancel() { CloseSoon(); }

COLORREF IxoCreateSpaceWindow::BackgroundColor() { return frame_style().background; }

void IxoCreateSpaceWindow::FitToPanel() {
  if (!Hwnd() || !panel_) return;
  const int h = panel_->PreferredHeight();
  if (h > 0) {
    SIZE size{};
    // Turns device pixels back into 96 dpi units, rounding up: 701 at 144 dpi becomes 468, which
    // scales to 702. Rounding down would give 467 and cut off the last pixel row.
    frame().WindowSizeForClient(&size, kWindowClientWidth, (h * 96 + dpi() - 1) / dpi());
    SetWindowPos(Hwnd(), nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT content{};
  ContentRect(&content);
  panel_->SetBounds(content);
}

// Returns false when the native window cannot be created, and the caller must then delete the
// object. The first size is a placeholder for laying out the panel; FitToPanel sets the real one.
bool IxoCreateSpaceWindow::CreateSpace(const std::string& profileId,
                                       const std::string& currentThemeId, int32_t saturation,
                                       HWND owner) {
  WindowClassSpec spec;
  spec.className = L"IxoCreateSpaceWindow";
  spec.cursor = IDC_ARROW;
  IxoFrameOptions options;
  options.captionButtons = 1;
  options.captionHeight = 32;
  options.dimWhenInactive = true;
  options.dialogKeys = 0;
  if (!IxoFramedWindow::Create(spec, 0, WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                               RECT{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + 100,
                                    CW_USEDEFAULT + 100},
                               nullptr, I18nString("sidebar.createSpace.title"), options)) {
    LOG(ERROR) << "[CreateSpace] CreateWindowEx failed err=" << GetLastError();
    return false;
  }
  OnFrameStyleChanged();
  SIZE size{};
  frame().WindowSizeForClient(&size, kWindowClientWidth, 600);
  SetWindowPos(Hwnd(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  delete panel_;
  panel_ = new IxoCreateSpacePanel(shell_, Hwnd(), this);
  RECT content{};
  ContentRect(&content);
  panel_->Show(content, profileId, currentThemeId, saturation);
  FitToPanel();
  // Comes after FitToPanel so that placement works with the final size. A missing or dead owner
  // falls back to the shell's window.
  PlaceOnOwnerMonitor(owner && IsWindow(owner) ? owner : shell_->ShellHwnd());
  return true;
}

void OpenCreateSpaceWindow(IxoCreateSpaceShell* shell, const std::string& profileId,
                           const std::string& currentThemeId, int32_t saturation, HWND owner) {
  if (!shell) return;
  // A window that is hidden and waiting for its WM_CLOSE is destroyed now, otherwise the pending
  // close would take the form away just after it was shown again.
  if (Alive(g_window) && (g_window->shell() != shell || g_window->closing())) {
    DestroyWindow(g_window->Hwnd());
  }
  // Checked again because the destruction above clears g_window. A live window of the same shell
  // skips this block and keeps its contents.
  if (!Alive(g_window)) {
    auto* window = new IxoCreateSpaceWindow(shell);
    if (!window->CreateSpace(profileId, currentThemeId, saturation, owner)) {
      delete window;
      return;
    }
    window->deleteOnDestroy = true;
    g_window = window;
  }
  HWND hwnd = g_window->Hwnd();
  ShowWindow(hwnd, IsIconic(hwnd) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(hwnd);
  if (g_window->panel()) g_window->panel()->FocusNameField();
}

// Takes the delayed route whichever shell owns the window, whereas CloseCreateSpaceWindowOf
// destroys at once and just for the given shell.
void CloseCreateSpaceWindow() {
  if (g_window && g_window->Hwnd()) g_window->CloseSoon();
}

void CloseCreateSpaceWindowOf(IxoCreateSpaceShell* shell) {
  if (Alive(g_window) && g_window->shell() == shell) DestroyWindow(g_window->Hwnd());
}

void SelectProfileInCreateSpaceWindow(IxoCreateSpaceShell* shell, const std::string& profileId) {
  if (Alive(g_window) && g_window->shell() == shell && g_window->panel()) {
    g_window->panel()->SelectProfile(profileId);
  }
}

std::unique_ptr<IxoCreateSpacePanelAccess> IxoCreateSpaceSurfacesImpl::CreatePanel(
    IxoHostedShell* owner) {
  // A cross-cast between two interfaces of one object; it gives null for a null owner or a shell
  // without create-Space support.
  auto* shell = dynamic_cast<IxoCreateSpaceShell*>(owner);
  if (!shell) return nullptr;
  // Null parent and null host make this the inline panel: it lives in the shell's window and
  // reports to the shell directly.
  return std::make_unique<IxoCreateSpacePanel>(shell, nullptr, nullptr);
}

void IxoCreateSpaceSurfacesImpl::ShowFlyout(IxoHostedShell* owner, const RECT& anchor,
                                            const std::string& profileId,
                                            const std::string& currentThemeId,
                                            int32_t saturation) {
  // A failed cast passes null, which ShowCreateSpaceFlyout ignores; OpenWindow below relies on the
  // same check.
  ShowCreateSpaceFlyout(dynamic_cast<IxoCreateSpaceShell*>(owner), anchor, profileId,
                        currentThemeId, saturation);
}

void IxoCreateSpaceSurfacesImpl::OpenWindow(IxoHostedShell* owner, const std::string& profileId,
                                            const std::string& currentThemeId,
                                            int32_t saturation) {
  OpenCreateSpaceWindow(dynamic_cast<IxoCreateSpaceShell*>(owner), profileId, currentThemeId,
                        saturation, nullptr);
}

}  // namespace ixo_client
