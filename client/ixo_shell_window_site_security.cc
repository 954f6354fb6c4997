// The address field's site-security cue: the engine's site information for
// the presented tab, the "Not secure" chip it earns and the address state the
// page icon follows.
#include "ixo_shell_window.h"

#include "ixo_engine_window_cache.h"
#include "ixo_i18n.h"
#include "ixo_omnibox_host.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_pane_chrome.h"

namespace ixo_client {

bool IxoShellWindow::AddressFieldFocused() const {
  if (!omnibox_session_ || !omnibox_session_->HasFocus()) return false;
  // With the keys in a new tab page's own field, the docked field keeps its
  // unfocused look, as its text box does.
  return !(pane_chrome_ && pane_chrome_->chrome().FocusedPanePage());
}

std::wstring IxoShellWindow::AddressFieldText() const {
  HWND field = omnibox_session_ ? omnibox_session_->MainField() : nullptr;
  if (!field || !IsWindow(field)) return std::wstring();
  const int length = GetWindowTextLengthW(field);
  if (length <= 0) return std::wstring();
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(field, text.data(), length + 1)));
  return text;
}

bool IxoShellWindow::AddressFieldEmpty() const {
  HWND field = omnibox_session_ ? omnibox_session_->MainField() : nullptr;
  return !field || !IsWindow(field) || GetWindowTextLengthW(field) <= 0;
}

void IxoShellWindow::RefreshSiteSecurity(int64_t window_id, int64_t tab_id) {
  // The tab's address and page stamp bring a navigation in place (https to
  // http in the same tab) to the engine again.
  std::string url;
  uint64_t stamp = 0;
  if (const WindowSnapshot* page =
          params_.cache && window_id > 0 ? params_.cache->Find(window_id) : nullptr) {
    url = page->url;
    stamp = page->page_stamp;
    for (const WindowSnapshotTab& tab : page->tabs) {
      if (tab.tab_id == tab_id) url = tab.url;
    }
  }
  ixo_framework::IxoFramework* framework = params_.framework;
  IxoSiteSecurityTracker::Query query;
  if (framework) {
    query = [framework, tab_id](int64_t window) {
      return framework->GetSiteInfoJson(window, static_cast<ixo_framework::TabId>(tab_id));
    };
  }
  const bool was_known = site_security_.known();
  const bool changed = site_security_.Refresh(query, window_id, tab_id, url, stamp);
  security_known_ = site_security_.known();
  if ((!changed && security_known_ == was_known) || !window_handle()) return;
  IxoShellLayout layout;
  ComputeLayout(&layout, false);
  RECT field = layout.urlField;
  if (field.left < field.right) {
    InflateRect(&field, Scale(2), Scale(2));
    InvalidateRect(hwnd_, &field, FALSE);
  }
  // The chip takes room from the text: the field is laid out again, but not
  // while the floating sidebar paints or a width drag shows its snapshot.
  ShellLayoutInput input;
  FillLayoutInput(&input, true);
  const bool snapshot = hosts_ && hosts_->width_drags().has_snapshot();
  if (!input.floating && !snapshot && omnibox_session_) omnibox_session_->LayoutField();
}

RECT IxoShellWindow::NotSecureChipRect(const IxoShellLayout& layout) {
  if (!site_security_.security().insecure || AddressFieldFocused() ||
      site_security_.url().empty() || layout.pageIcon.right <= layout.pageIcon.left) {
    return RECT{};
  }
  HFONT font = hosts_ ? hosts_->SemiboldFont() : nullptr;
  if (!font) return RECT{};
  const std::wstring text = I18nString("addressBar.notSecure");
  if (not_secure_dpi_ != dpi_ || not_secure_text_ != text) {
    HDC dc = hwnd_ ? GetDC(hwnd_) : nullptr;
    if (!dc) return RECT{};
    HGDIOBJ old = SelectObject(dc, font);
    SIZE extent{};
    const bool measured =
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent) != FALSE;
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    if (!measured) return RECT{};
    not_secure_width_ = extent.cx;
    not_secure_dpi_ = dpi_;
    not_secure_text_ = text;
  }
  return ::ixo_client::NotSecureChipRect(layout.urlField, not_secure_width_, dpi_);
}

bool IxoShellWindow::SecurityCueShown() {
  return site_security_.security().insecure && !AddressFieldFocused() &&
         !AddressFieldEmpty();
}

RECT IxoShellWindow::SecurityCueRect() {
  if (!SecurityCueShown()) return RECT{};
  IxoShellLayout layout;
  ComputeLayout(&layout, false);
  return ::ixo_client::SecurityCueRect(true, false, AddressFieldText(), layout.pageIcon,
                                       NotSecureChipRect(layout));
}

bool IxoShellWindow::SecurityCueDanger() {
  return SecurityCueShown() && site_security_.security().https;
}

}  // namespace ixo_client
