#include "ixo_shell_omnibox_host.h"

#include <optional>

#include "ixo_command_ids.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_shell_surface_services.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_site_menu.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_hosts.h"

namespace ixo_client {
namespace {

constexpr int kNewTabCommand = ToInt(IxoCommand::kNewTab);
constexpr int kOpenLocationCommand = ToInt(IxoCommand::kOpenLocation);
constexpr int kCloseTabCommand = ToInt(IxoCommand::kCloseTab);

bool ToScreen(HWND window, RECT* r) {
  return MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(r), 2) != 0 ||
         GetLastError() == 0;
}

}  // namespace

HWND IxoShellOmniboxHost::Hwnd() { return shell_.window_handle(); }

void IxoShellOmniboxHost::WatchPendingTab(int tabId) {
  if (tabId <= 0) return;
  pendingTab_ = tabId;
  pendingDeadline_ = GetTickCount64() + kPendingTabWatchMs;
  if (HWND hwnd = Hwnd()) SetTimer(hwnd, kTimerPendingTab, 100, nullptr);
}

void IxoShellOmniboxHost::PendingTabTick(uint64_t now) {
  HWND hwnd = Hwnd();
  const int active = hosts_.access().SidebarActiveTabId();
  if (pendingTab_ > 0 && active > 0 && active != pendingTab_) {
    if (hwnd) KillTimer(hwnd, kTimerPendingTab);
    const int pending = pendingTab_;
    pendingTab_ = 0;
    if (IxoSidebarViewAccess* view = hosts_.sidebar_view()) {
      view->MoveSplitPane(shell_.ActiveBrowserId(), pending, active);
    }
    return;
  }
  if (pendingTab_ > 0 && now < pendingDeadline_) return;
  if (hwnd) KillTimer(hwnd, kTimerPendingTab);
  pendingTab_ = 0;
}

bool IxoShellOmniboxHost::IsClosing() { return shell_.closing(); }

int IxoShellOmniboxHost::Scale(int px) { return MulDiv(px, shell_.Dpi(), 96); }

HFONT IxoShellOmniboxHost::TextFont() { return hosts_.TextFont(); }

HFONT IxoShellOmniboxHost::MediumGlyphFont() { return hosts_.IconFont(); }

HFONT IxoShellOmniboxHost::SemiboldFont() { return hosts_.SemiboldFont(); }

HFONT IxoShellOmniboxHost::SmallTextFont() { return hosts_.SmallUiFont(); }

void IxoShellOmniboxHost::Palette(IxoPalette* out) { *out = hosts_.CurrentPalette(); }

void IxoShellOmniboxHost::ContentPalette(IxoPalette* out) {
  // On a card the field sits on the page's own colour once that is known.
  *out = shell_.ContentPalette();
}

int IxoShellOmniboxHost::LayoutMode() { return shell_.layout_mode(); }

bool IxoShellOmniboxHost::AlwaysShowUrlPath() {
  ShellPreferencesHost* preferences = shell_.params().services.preferences;
  return preferences && preferences->AlwaysShowUrlPath();
}

bool IxoShellOmniboxHost::NewTabOpensAddressField() {
  // The second Ctrl+T mode: a new tab starts in the address field rather
  // than on the new tab page.
  ShellPreferencesHost* preferences = shell_.params().services.preferences;
  return preferences && preferences->CtrlTModeIsOne();
}

int IxoShellOmniboxHost::CommandForKey(UINT key) {
  ShellPreferencesHost* preferences = shell_.params().services.preferences;
  if (!preferences) return 0;
  return preferences->CommandForKeys(static_cast<int>(key), GetKeyState(VK_CONTROL) < 0,
                                     GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_MENU) < 0);
}

bool IxoShellOmniboxHost::IsNewOrCloseTabKey(UINT key) {
  const int command = CommandForKey(key);
  return command == kNewTabCommand || command == kCloseTabCommand;
}

bool IxoShellOmniboxHost::IsOpenLocationKey(UINT key) {
  return CommandForKey(key) == kOpenLocationCommand;
}

void IxoShellOmniboxHost::FieldGeometry(OmniboxFieldGeometry* out) {
  *out = OmniboxFieldGeometry{};
  IxoShellLayout layout;
  shell_.ComputeLayout(&layout, false);
  out->field = layout.urlField;
  out->pageIcon = layout.pageIcon;
  out->extensions = layout.pinnedExtensions;
  out->trailing = layout.extensions;
  out->chip = shell_.NotSecureChipRect(layout);
  // The in-field buttons take their room while they can be used: the pointer
  // is over the address area, the copied-link mark shows or the site menu is
  // open; otherwise only an open reader view keeps its button.
  IxoOmniboxSessionAccess* session = shell_.omnibox_session();
  IxoShellWindowMenus* menus = shell_.menus();
  const bool inUse = (session && (session->PointerOverField() || session->LinkCopied())) ||
                     (menus && menus->site_menu().open());
  if (!IsBusy() && inUse) {
    out->reader = layout.reader;
    out->copyLink = layout.copyLink;
    out->siteInfo = layout.siteInfo;
    return;
  }
  IxoSidebarViewAccess* view = hosts_.sidebar_view();
  ShellSurfaceServices* surfaces = shell_.params().services.surfaces;
  const ixo_framework::TabId tab = view ? view->ActiveTabId() : 0;
  if (shell_.Framework() && surfaces && tab > 0 && surfaces->IsReaderTab(tab, view->CurrentUrl())) {
    out->reader = layout.reader;
  }
}

ixo_framework::IxoFramework* IxoShellOmniboxHost::Framework() { return shell_.Framework(); }

int64_t IxoShellOmniboxHost::ActiveBrowserId() { return shell_.ActiveBrowserId(); }

void IxoShellOmniboxHost::FocusedWindowId(int64_t* out) {
  // A focused peek over the page is what the address field shows and
  // submits to.
  *out = shell_.FocusedSurfaceId();
}

bool IxoShellOmniboxHost::IsBusy() { return shell_.host().IsPresentedBrowserMarked(); }

void IxoShellOmniboxHost::PlaceNewTab(ixo_framework::WindowId window, int tabIndex) {
  hosts_.PlaceNewTab(window, tabIndex);
}

bool IxoShellOmniboxHost::NoteOpenedTab(ixo_framework::WindowId window,
                                        ixo_framework::TabId tab) {
  ShellCommandsHost* commands = shell_.commands();
  if (!commands) return false;
  // The Space's undo list gets an "open tab" step for it.
  if (window > 0 && tab > 0) return commands->OpenTabInSpaceWithUndo(window, tab);
  return true;
}

bool IxoShellOmniboxHost::DismissActiveTabSurface() { return shell_.DismissActiveTabSurface(); }

void IxoShellOmniboxHost::FocusPage() { shell_.FocusPage(); }

void IxoShellOmniboxHost::NoteFieldFocused() { shell_.NoteFieldFocused(); }

bool IxoShellOmniboxHost::ContentScreenRect(RECT* out) {
  HWND hwnd = Hwnd();
  if (!hwnd || !out) return false;
  IxoShellLayout layout;
  shell_.ComputeLayout(&layout, false);
  RECT r = layout.content;
  if (IsRectEmpty(&r)) GetClientRect(hwnd, &r);
  SetLastError(0);
  if (!ToScreen(hwnd, &r)) return false;
  *out = r;
  return true;
}

bool IxoShellOmniboxHost::FloatingFieldAnchor(RECT* field, RECT* client) {
  HWND hwnd = Hwnd();
  if (!field || !client || !hwnd || IsIconic(hwnd) ||
      shell_.layout_mode() != kIxoShellLayoutPerformance || shell_.sidebar_hidden() ||
      shell_.host().content_fullscreen()) {
    return false;
  }
  // The create-Space form holds the field's place while it is open.
  if (IxoSpacesStrip* strip = hosts_.strip(); strip && strip->panelOpen()) return false;
  if (IxoContentSlideAccess* slide = shell_.content_slide(); slide && slide->running()) {
    return false;
  }
  IxoShellLayout layout;
  shell_.ComputeLayout(&layout, false);
  RECT f = layout.urlField, c{};
  GetClientRect(hwnd, &c);
  if (IsRectEmpty(&f) || IsRectEmpty(&c)) return false;
  SetLastError(0);
  if (!ToScreen(hwnd, &f) || !ToScreen(hwnd, &c)) return false;
  *field = f;
  *client = c;
  return true;
}

void IxoShellWindow::RefreshAddressText() {
  if (IxoOmniboxSessionAccess* session = omnibox_session()) session->RefreshText();
}

}  // namespace ixo_client
