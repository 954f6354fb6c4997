// The shell window's title (what the taskbar and the window switcher show),
// the split chrome the refresh pass hides, and the address field it keeps in
// line.
#include "ixo_shell_window.h"

#include "ixo_engine_window_cache.h"
#include "ixo_i18n.h"
#include "ixo_internal_pages.h"
#include "ixo_new_tab_url.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_space_manager.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

void IxoShellWindow::RefreshWindowTitle() {
  if (!window_handle()) return;
  std::wstring title;
  const ixo_framework::WindowId browser = ActiveBrowserId();
  const WindowSnapshotTab* tab =
      browser > 0 && params_.cache ? params_.cache->ActiveTab(browser) : nullptr;
  IxoSidebarViewAccess* view = hosts_ ? hosts_->sidebar_view() : nullptr;
  const std::string url = view ? view->CurrentUrl() : (tab ? tab->url : std::string());
  // A busy page or a new tab has no title of its own worth showing.
  if (tab && !host_.IsPresentedBrowserMarked() && !IsNewTabPageUrl(url)) {
    // Internal pages by their own names, an untitled page by its short address.
    title = Utf8ToWide(
        InternalPageTitle(tab->title, tab->url, params_.cache->WindowText(browser, tab->tab_id)));
  }
  // The incognito title is a window opened incognito's; an incognito Space in
  // a regular window goes by its name.
  if (title.empty() && params_.incognito) {
    title = I18nString("common.newTabPage.incognitoTitle");
  }
  if (title.empty() && params_.spaces) {
    const std::string& space = host_.current_space();
    for (const SpaceListEntry& entry : params_.spaces->ListSpaces()) {
      if (entry.id == space) {
        title = Utf8ToWide(entry.name);
        break;
      }
    }
  }
  if (title.empty()) title = L"Ixo";
  if (title == window_title_) return;
  window_title_ = title;
  SetWindowTextW(hwnd_, window_title_.c_str());
}

void IxoShellWindow::SetAddressField(std::unique_ptr<IxoShellAddressField> field) {
  if (field) address_field_ = std::move(field);
}

}  // namespace ixo_client
