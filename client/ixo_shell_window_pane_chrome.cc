// The shell window's pane chrome: made with the window, checked on every
// refresh pass, synced on its own message, laid out with the content and
// released before the window's children go.
#include "ixo_shell_window_pane_chrome.h"

#include "ixo_bookmark_manager.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_engine_window_cache.h"
#include "ixo_layered.h"
#include "ixo_library_overlay.h"
#include "ixo_new_tab_page.h"
#include "ixo_omnibox_session.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"

namespace ixo_client {
namespace {

// The shell's address field is the omnibox session's main field: the refresh
// pass hands it the page under it and its place in the layout.
class SessionAddressField final : public IxoShellAddressField {
 public:
  explicit SessionAddressField(IxoShellWindow& shell) : shell_(shell) {}
  void Sync() override {
    IxoOmniboxSessionAccess* session = shell_.omnibox_session();
    if (!session) return;
    int64_t target = 0;
    shell_.hosts()->omnibox_host().FocusedWindowId(&target);
    EngineWindowCache* cache = shell_.params().cache;
    const ixo_framework::WindowSnapshot* page = cache && target > 0 ? cache->Find(target) : nullptr;
    const WindowSnapshotTab* tab = cache && target > 0 ? cache->ActiveTab(target) : nullptr;
    // A focused side surface the cache holds no record of is asked for one.
    ixo_framework::WindowSnapshot fetched;
    if (!page && target > 0 && target != shell_.ActiveBrowserId() &&
        GetEngineWindowSnapshot(shell_.params().framework, target, &fetched)) {
      page = &fetched;
      for (const WindowSnapshotTab& t : fetched.tabs) {
        if (t.active) {
          tab = &t;
          break;
        }
      }
    }
    shell_.RefreshSiteSecurity(target, tab ? tab->tab_id : 0);
    session->SetPageState(page ? &page->url : nullptr, target, page && page->loading);
    session->LayoutField();
  }
  void BeginEdit() override {
    if (IxoOmniboxSessionAccess* session = shell_.omnibox_session()) session->BeginEdit();
  }

 private:
  IxoShellWindow& shell_;
};

}  // namespace

HWND IxoShellPaneChrome::ShellHwnd() { return shell_.window_handle(); }

void IxoShellPaneChrome::ShellPalette(IxoPalette* out) { shell_.CurrentPalette(out); }

bool IxoShellPaneChrome::ShellIncognito() { return shell_.IsIncognito(); }

RECT IxoShellPaneChrome::ShellContentBounds() { return shell_.content_rect(); }

int IxoShellPaneChrome::ShellContentCornerMask(const RECT& rect) {
  return shell_.ContentCornerMask(rect);
}

int IxoShellPaneChrome::ShellContentCornerRadius() { return shell_.ContentCornerRadius(); }

bool IxoShellPaneChrome::ShellHasPageMargin() { return shell_.HasPageMargin(); }

void IxoShellPaneChrome::ActivatePaneTab(int tabId) { shell_.ActivatePaneTab(tabId); }

void IxoShellPaneChrome::AttachAddressField(HWND field) { shell_.AttachAddressField(field); }

void IxoShellPaneChrome::OnAddressFieldChanged(HWND field) {
  shell_.OnAddressFieldChanged(field);
}

IxoShellPaneChrome::~IxoShellPaneChrome() = default;

void IxoShellPaneChrome::SyncBookmarkManager(bool syncing) {
  const std::string* url = access_.SidebarUrl();
  // The manager lists the user's saved rows: never in a private window.
  if (access_.IsIncognito() || !url || !IsBookmarksUrl(*url)) {
    // A manager out of sight (its window hidden behind the gate) is no change
    // of its own, but a pass that brings the other pages into step closes it.
    if (bookmarks_ && (syncing || bookmarks_->IsVisible())) bookmarks_->Close();
    return;
  }
  if (!bookmarks_) bookmarks_ = std::make_unique<IxoBookmarkManager>(&shell_);
  if (bookmarks_->IsVisible()) {
    // Every refresh pass lands here; the rows are read again (nothing tells
    // the manager of changes), the layer moves only when the page area did.
    RECT bounds{};
    GetWindowRect(bookmarks_->Hwnd(), &bounds);
    MapWindowPoints(nullptr, shell_.window_handle(), reinterpret_cast<POINT*>(&bounds), 2);
    const RECT content = shell_.content_rect();
    if (!EqualRect(&bounds, &content)) bookmarks_->Reposition();
    bookmarks_->Refresh();
  } else {
    bookmarks_->Open();
  }
}

bool IxoShellPaneChrome::BookmarkManagerNeedsChange() const {
  const bool visible = bookmarks_ && bookmarks_->IsVisible();
  if (access_.IsIncognito()) return visible;
  const std::string* url = access_.SidebarUrl();
  return visible != (url && IsBookmarksUrl(*url));
}

void IxoShellPaneChrome::RelayoutBookmarkManager() {
  if (bookmarks_ && bookmarks_->IsVisible()) bookmarks_->Reposition();
}

void IxoShellPaneChrome::ReleaseBookmarkManager(bool closing) {
  if (!bookmarks_) return;
  // The coordinator tears its shells down after its services; the event
  // of an edited opening goes out only while the window closes normally.
  if (closing) {
    bookmarks_->Close();
  } else {
    bookmarks_->Abandon();
  }
  bookmarks_.reset();
}

bool IxoShellPaneChrome::HistoryPageWithheld() const {
  return access_.IsAgentWindow() || access_.IsContentFullscreen();
}

bool IxoShellPaneChrome::HistoryPageNeedsChange() const {
  const bool visible = history_ && history_->IsVisible();
  if (HistoryPageWithheld()) return visible;
  const std::string* url = access_.SidebarUrl();
  return visible != (url && IsHistoryUrl(*url));
}

void IxoShellPaneChrome::SyncHistoryPage(bool syncing) {
  const std::string* url = shell_.hosts() ? shell_.hosts()->access().SidebarUrl() : nullptr;
  // An agent's window keeps the user's history to itself, and a page filling
  // the window keeps it covered.
  const bool withheld = HistoryPageWithheld();
  if (withheld || !url || !IsHistoryUrl(*url)) {
    // Out of sight behind the gate, as the manager above.
    if (history_ && (syncing || history_->IsVisible())) history_->Hide();
    return;
  }
  if (!history_) history_ = std::make_unique<IxoHistoryPage>(&shell_);
  const int tab = shell_.hosts()->access().SidebarActiveTabId();
  history_->Show(IsArchivedHistoryUrl(*url), tab);
}

void IxoShellPaneChrome::PlaceHistoryPage() {
  if (history_ && history_->IsVisible()) history_->Place();
}

void IxoShellPaneChrome::RefreshColors() {
  // The pages are child windows the shell's own repaint leaves alone: a page
  // painted during a Space switch would otherwise keep the palette the
  // switch started from.
  if (history_ && history_->IsVisible()) {
    history_->OnThemeChanged();
    // Its search fields take their colours when they paint.
    RedrawWindow(history_->Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  }
  if (bookmarks_ && bookmarks_->IsVisible()) RefreshWindowPalette(bookmarks_.get());
  chrome().Repaint();
}

// --- The shell window's side.

void IxoShellWindow::CreatePaneChrome() {
  if (!hosts_ || pane_chrome_) return;
  if (!omnibox_session_) {
    omnibox_session_ = std::make_unique<IxoOmniboxSession>(hosts_->omnibox_host());
    omnibox_session_->CreateField();
    address_field_ = std::make_unique<SessionAddressField>(*this);
  }
  pane_chrome_ = std::make_unique<IxoShellPaneChrome>(*this, hosts_->access());
}

void IxoShellWindow::ReleasePaneChrome() {
  // The pages' fields belong to the session: the pages go first.
  if (pane_chrome_) {
    pane_chrome_->ReleaseHistoryPage();
    pane_chrome_->chrome().ReleaseAll();
    pane_chrome_->ReleaseBookmarkManager(/*closing=*/false);
  }
  pane_chrome_.reset();
  omnibox_session_.reset();
}

PaneChrome* IxoShellWindow::pane_chrome() {
  return pane_chrome_ ? &pane_chrome_->chrome() : nullptr;
}

IxoBookmarkManager* IxoShellWindow::bookmark_manager() {
  return pane_chrome_ ? pane_chrome_->bookmark_manager() : nullptr;
}

IxoHistoryPage* IxoShellWindow::history_page() {
  return pane_chrome_ ? pane_chrome_->history_page() : nullptr;
}

bool IxoShellWindow::ShowsInternalPage() {
  if (!pane_chrome_) return false;
  const auto shown = [](const IxoLayerWindow* page) {
    return page && page->Hwnd() && IsWindowVisible(page->Hwnd());
  };
  return pane_chrome_->chrome().IsNewTabPageOpen() || shown(pane_chrome_->bookmark_manager()) ||
         shown(pane_chrome_->history_page());
}

void IxoShellWindow::WillBeReleased() {
  if (pane_chrome_) pane_chrome_->EndBookmarkOpening();
}

void IxoShellWindow::RefreshPaneColors() {
  if (pane_chrome_) pane_chrome_->RefreshColors();
}

void IxoShellWindow::RefreshPaneChrome() {
  if (!pane_chrome_ || destroying_) return;
  pane_chrome_->chrome().Refresh();
  // Either page differing from its address brings both into step.
  const bool bookmarks = pane_chrome_->BookmarkManagerNeedsChange();
  const bool history = pane_chrome_->HistoryPageNeedsChange();
  pane_chrome_->SyncBookmarkManager(history);
  pane_chrome_->SyncHistoryPage(bookmarks);
}

bool IxoShellWindow::HandlePaneChromeMessage(UINT msg) {
  if (!pane_chrome_) return false;
  switch (msg) {
    case kMsgPaneChromeSync:
      // A sidebar-width drag paints from its snapshot; its end posts this again.
      if (!destroying_ && !(hosts_ && hosts_->width_drags().has_snapshot())) {
        pane_chrome_->chrome().Sync();
        pane_chrome_->SyncBookmarkManager(/*syncing=*/true);
        pane_chrome_->SyncHistoryPage(/*syncing=*/true);
        pane_chrome_->chrome().Relayout();
      }
      return true;
    case kMsgRestack:
      // Not taken: the shell restacks its own layers too.
      // The history page is in the shell's layer stack, which restacks it;
      // bringing it forward here would post this message again.
      pane_chrome_->chrome().RestackPanePages();
      return false;
    case WM_DESTROY:
      // The pages are children: they go while the window still exists.
      pane_chrome_->ReleaseHistoryPage();
      pane_chrome_->chrome().ReleaseAll();
      pane_chrome_->ReleaseBookmarkManager(/*closing=*/!destroying_);
      return false;
    default:
      return false;
  }
}

void IxoShellWindow::SetOmniboxSession(std::unique_ptr<IxoOmniboxSessionAccess> session) {
  // Fields already attached stay with the session they were given to.
  if (pane_chrome_) pane_chrome_->chrome().ReleaseAll();
  omnibox_session_ = std::move(session);
  RefreshPaneChrome();
}

void IxoShellWindow::ActivatePaneTab(int tab) {
  const ixo_framework::WindowId browser = ActiveBrowserId();
  if (!params_.framework || tab <= 0 || browser <= 0) return;
  if (hosts_ && hosts_->access().SidebarActiveTabId() == tab) return;
  params_.framework->ActivateTab(browser, tab);
}

void IxoShellWindow::AttachAddressField(HWND edit) {
  if (omnibox_session_) omnibox_session_->AttachField(edit);
}

void IxoShellWindow::OnAddressFieldChanged(HWND edit) {
  if (omnibox_session_) omnibox_session_->OnFieldChanged(edit);
}

void IxoShellWindow::OnSuggestionsText(ixo_framework::WindowId window, const std::string& text) {
  if (omnibox_session_) omnibox_session_->OnSuggestions(window, text);
}

int32_t IxoShellWindow::FocusAddressField(ixo_framework::WindowId) {
  // The active pane's field is the new tab page's; without one the panes are
  // brought up to date, which shows and focuses a page the tab now wants.
  PaneChrome* panes = pane_chrome();
  if (!panes) return 0;
  const bool hadPage = panes->ActivePanePage() != nullptr;
  panes->FocusAddressField();
  if (hadPage) return 1;
  const IxoNewTabPage* page = panes->ActivePanePage();
  return page && page->address_field() && GetFocus() == page->address_field() ? 1 : 0;
}

void IxoShellWindow::ChromeParts::LayoutAddressField() {
  IxoOmniboxSessionAccess* session = shell_.omnibox_session();
  HWND field = session ? session->MainField() : nullptr;
  if (!field) return;
  // A slide moves pictures of the chrome: the live field would stand still
  // over them. Without an address area (fullscreen, no sidebar) it goes too.
  IxoShellLayout layout;
  shell_.ComputeLayout(&layout, false);
  const bool shown = !shell_.IsSlideActive() && !IsRectEmpty(&layout.urlField) &&
                     shell_.AddressFieldWanted() && !LibraryDimsRect(&shell_, layout.urlField);
  // A repaint away from the field leaves it where the last one put it: what
  // moves the field repaints the field's place too.
  if (shown && !shell_.PaintMisses(layout.urlField)) session->LayoutField();
  if (shown != (IsWindowVisible(field) != FALSE)) session->ShowField(shown);
}

void IxoShellWindow::ChromeParts::PaintAddressChips(HDC dc) {
  auto* session = dynamic_cast<IxoOmniboxSession*>(shell_.omnibox_session());
  if (session && session->MainField()) session->PaintFieldDecorations(dc, session->MainField());
}

bool IxoShellWindow::HandleOmniboxMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  return omnibox_session_ && !destroying_ &&
         omnibox_session_->HandleShellMessage(msg, wp, lp, result);
}

int IxoShellWindow::ContentCornerRadius() const { return MulDiv(8, dpi_, 96); }

bool IxoShellWindow::HasPageMargin() const {
  IxoShellLayout layout;
  ComputeLayout(&layout, false);
  return layout.pageMargin > 0;
}

int IxoShellWindow::ContentCornerMask(const RECT& rect) const {
  if (!window_handle()) return 0;
  IxoShellLayout layout;
  ComputeLayout(&layout, false);
  ContentCornerFacts facts;
  facts.content = layout.content;
  GetClientRect(hwnd_, &facts.client);
  facts.performanceLayout = layout_mode_ == kIxoShellLayoutPerformance;
  facts.afterSpaceSwitch = pane_refresh_pending_;
  // Where the desktop rounds no window corner (Wine), the window's own
  // bottom-right corner is square: a rounded layer there would uncover the
  // engine's page outside its arc, as when maximised.
  facts.maximized = IsZoomed(hwnd_) != FALSE || !DesktopComposes();
  facts.chromeSuppressed = host_.window_fullscreen();
  facts.dpi = dpi_;
  return ixo_client::ContentCornerMask(rect, facts);
}

// --- The hosts' share.

void IxoShellSidebarHost::SyncPaneChrome() { shell_.RefreshPaneChrome(); }

bool IxoShellAccessHost::ActiveTabFieldFlag() {
  // Only the tab whose field was focused carries the session's flag.
  if (SidebarActiveTabId() != hosts_.field_focused_tab()) return false;
  IxoOmniboxSessionAccess* session = shell_.omnibox_session();
  return session && session->IsActiveTabLoading();
}

}  // namespace ixo_client

// --- The omnibox host's share: the field of the focused or active new tab page.

namespace ixo_client {

HWND IxoShellOmniboxHost::PaneFieldWindow() {
  PaneChrome* panes = shell_.pane_chrome();
  return panes ? panes->AddressFieldHwnd() : nullptr;
}

bool IxoShellOmniboxHost::PaneFieldRect(RECT* out) {
  PaneChrome* panes = shell_.pane_chrome();
  return panes && panes->AddressFieldScreenRect(out);
}

bool IxoShellOmniboxHost::DismissPanePage() {
  PaneChrome* panes = shell_.pane_chrome();
  return panes && panes->HideActivePageField();
}

bool IxoShellOmniboxHost::FocusPaneField() {
  PaneChrome* panes = shell_.pane_chrome();
  if (!panes || !panes->IsActiveFieldUsable()) return false;
  panes->FocusActiveField();
  hosts_.set_field_focused_tab(hosts_.access().SidebarActiveTabId());
  return true;
}

}  // namespace ixo_client
