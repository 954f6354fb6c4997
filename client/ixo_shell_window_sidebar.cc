// The shell window's sidebar view, built over the coordinator's sidebar model
// host, and the incognito Space that its last tab's close ends.
#include "ixo_dispatched_calls.h"
#include "ixo_engine_window_cache.h"
#include "ixo_incognito_close.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_factory.h"

namespace ixo_client {

void IxoShellWindow::CreateSidebarView() {
  if (!hosts_ || !params_.sidebar_model) return;
  sidebar_actions_ =
      std::make_unique<IxoSidebarActionsAdapter>(*params_.sidebar_model, params_.preferences);
  SidebarViewParams view;
  view.slotId = params_.shell_id;
  view.framework = params_.framework;
  view.cache = params_.cache;
  view.agent = params_.agent;
  view.incognito = params_.incognito;
  view.dragWindows = params_.drag_windows;
  view.spaceOrder = params_.space_order;
  if (SpaceOperationsHost* operations = params_.services.operations) {
    view.windowPalette = [operations](int64_t window) {
      return operations->PaletteForWindow(window);
    };
  }
  hosts_->SetSidebarView(SidebarViewFactoryFor(sidebar_actions_.get())(hosts_->sidebar_host(), view));
  RefreshSidebarView();
}

void IxoShellWindow::RefreshSidebarView() {
  IxoSidebarViewAccess* view = hosts_ ? hosts_->sidebar_view() : nullptr;
  if (!view) return;
  view->Refresh();
  hosts_->HoverRowsRefreshed();
  // The hidden sidebar's rows are drawn on the floating panel.
  if (HWND panel = hosts_->floating().window()) InvalidateRect(panel, nullptr, FALSE);
}

bool IxoShellWindow::ClearSidebarSelection() {
  IxoSidebarViewAccess* view = hosts_ ? hosts_->sidebar_view() : nullptr;
  if (!view || !view->MultiSelection().any) return false;
  // Asked from the keyboard hook: the rows repaint once the posted call runs.
  const HWND window = hwnd_;
  auto clear = [window] {
    IxoShellWindow* shell = IxoShellWindow::FromHwnd(window);
    IxoSidebarViewAccess* view = shell && shell->hosts_ ? shell->hosts_->sidebar_view() : nullptr;
    if (view) (void)view->ClearMultiSelection();
  };
  if (!ixo_win::PostDispatchedCall(clear)) clear();
  return true;
}

base::ListValue IxoShellWindow::SidebarRowsJson() const {
  IxoSidebarViewAccess* view = hosts_ ? hosts_->sidebar_view() : nullptr;
  return view ? view->LayoutSnapshotJson() : base::ListValue();
}

base::DictValue IxoShellWindow::SidebarDragJson() const {
  IxoSidebarViewAccess* view = hosts_ ? hosts_->sidebar_view() : nullptr;
  return view ? view->DragStateJson() : base::DictValue();
}

bool IxoShellWindow::CloseIncognitoIfLastTab() {
  IncognitoTabCloseContext context;
  context.incognitoWindow = params_.incognito;
  context.agentWindow = params_.agent;
  context.currentSpaceId = CurrentSpaceId();
  const ixo_framework::WindowId browser = ActiveBrowserId();
  const WindowSnapshot* snapshot =
      params_.cache && browser > 0 ? params_.cache->Find(browser) : nullptr;
  if (snapshot) context.tabCount = static_cast<int>(snapshot->tabs.size());
  // The user is asked first: the Space's tabs are thrown away with it.
  return CloseLastIncognitoTab(hwnd_, hosts_ ? hosts_->incognito_services() : nullptr, context);
}

void IxoShellWindow::CloseCurrentIncognitoSpace() {
  if (params_.incognito || params_.agent) return;
  ConfirmCloseIncognitoSpace(hwnd_, hosts_ ? hosts_->incognito_services() : nullptr,
                             CurrentSpaceId());
}

}  // namespace ixo_client
