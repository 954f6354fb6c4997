// A shell window's native pages over its content (the pane chrome and its
// new tab pages), and the window as those pages see it: content bounds,
// corners, palette, the pane's tab and the omnibox session their address
// fields belong to. Owned by the shell window and released before its
// window goes. UI thread only.
#pragma once

#include <memory>

#include "ixo_bookmark_manager.h"
#include "ixo_history_page.h"
#include "ixo_new_tab_page.h"
#include "ixo_pane_chrome.h"

namespace ixo_client {

class IxoShellWindow;

class IxoShellPaneChrome final : public IxoNewTabPageHost {
 public:
  IxoShellPaneChrome(IxoShellWindow& shell, IxoShellAccess& access)
      : shell_(shell), access_(access), chrome_(&access, this) {}
  ~IxoShellPaneChrome();
  IxoShellPaneChrome(const IxoShellPaneChrome&) = delete;
  IxoShellPaneChrome& operator=(const IxoShellPaneChrome&) = delete;

  PaneChrome& chrome() { return chrome_; }

  // The bookmark manager shows over the page area while the active tab
  // shows the bookmarks address; made on first need. Unwanted, it closes
  // when it is visible, or whatever it shows while `syncing` (the other
  // pages are being brought into step).
  void SyncBookmarkManager(bool syncing);
  // The manager's visibility differs from what the window wants.
  bool BookmarkManagerNeedsChange() const;
  void RelayoutBookmarkManager();
  // With `closing` the manager's opening ends as a Close does; otherwise
  // (the shell object itself goes) nobody is told.
  void ReleaseBookmarkManager(bool closing);
  // The coordinator lets the shell go while it runs: the opening ends now.
  void EndBookmarkOpening() {
    if (bookmarks_) bookmarks_->EndOpening();
  }
  IxoBookmarkManager* bookmark_manager() const { return bookmarks_.get(); }
  // The history page shows while the pane's address is a history address;
  // made on first need, kept (with its state) while hidden. Unwanted, it
  // hides as the manager closes (`syncing` as there).
  void SyncHistoryPage(bool syncing);
  // The history page's visibility differs from what the window wants.
  bool HistoryPageNeedsChange() const;
  void PlaceHistoryPage();
  void ReleaseHistoryPage() { history_.reset(); }
  // The shown pages paint again in the window's current palette.
  void RefreshColors();
  IxoHistoryPage* history_page() { return history_.get(); }

  // IxoNewTabPageHost.
  HWND ShellHwnd() override;
  void ShellPalette(IxoPalette* out) override;
  bool ShellIncognito() override;
  RECT ShellContentBounds() override;
  int ShellContentCornerMask(const RECT& rect) override;
  int ShellContentCornerRadius() override;
  bool ShellHasPageMargin() override;
  void ActivatePaneTab(int tabId) override;
  void AttachAddressField(HWND field) override;
  void OnAddressFieldChanged(HWND field) override;

 private:
  bool HistoryPageWithheld() const;

  IxoShellWindow& shell_;  // Owns this.
  IxoShellAccess& access_;  // Not owned; outlives this.
  PaneChrome chrome_;
  std::unique_ptr<IxoBookmarkManager> bookmarks_;
  std::unique_ptr<IxoHistoryPage> history_;
};

}  // namespace ixo_client
